#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them (all, or those named).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd bench && ls *_bench.cpp | sed 's/\.cpp$//'))
for n in "${names[@]}"; do build/release/bench/"$n"; done
