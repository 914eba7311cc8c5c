#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them (all, or those named).
# "page" runs the page timings instead: the program under Xvfb, driven through WebKitWebDriver
# (tools/webdriver/page_bench.py; generated timelines are kept in build/release/page-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_TESTS=OFF >/dev/null
# ORVEL_JOBS caps the build's parallel jobs on a shared machine.
jobs="${ORVEL_JOBS:-$(nproc)}"
if [ "${1:-}" = page ]; then
  # The page timings need only the program and the tool that writes their updates.
  cmake --build build/release -j "$jobs" --target OrvelTimeline2 timeline-tool
  program=build/release/main/OrvelTimeline2
  [ -x "$program" ] || { echo "the program was not built: $program" >&2; exit 1; }
  mkdir -p build/release/page-bench
  exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- /usr/bin/python3 tools/webdriver/page_bench.py \
    "$program" build/release/tools/timeline-tool build/release/page-bench
fi
cmake --build build/release -j "$jobs"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd bench && ls *_bench.cpp | sed 's/\.cpp$//'))
for n in "${names[@]}"; do build/release/bench/"$n"; done
