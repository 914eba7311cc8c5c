#!/usr/bin/env bash
# Sets up, builds everything in release mode and starts the program once it exists.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/app/OrvelTimeline2 ]; then
  exec build/release/app/OrvelTimeline2 "$@"
fi
echo "Built. The program itself does not exist yet; the libraries and benchmarks are in build/release."
