#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them (all, or those named).
# "page" runs the page timings instead: the program under Xvfb, driven through WebKitWebDriver
# (tools/webdriver/page_bench.py; generated timelines are kept in build/release/page-bench; "page pan"
# times the panning alone, "page binder" the sync panel alone, "page delta" the deltas on 10,000
# events alone, "page first" the 10k and 100k first updates alone). "page pan-against <program>
# [runs]" times the pans of this tree's program and of another build (its release program, in a
# git work tree of its own) side by side, alternated, with this tree's script
# (tools/webdriver/pan_compare.py; 6 runs unless given).
# "export" runs the export and print timings of the whole 10,000-event timeline through the
# program's export browser the same way (tools/webdriver/export_bench.py, files kept in
# build/release/export-bench).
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
  if [ "${2:-}" = pan-against ]; then
    other="${3:?the program of the other build}"
    [ -x "$other" ] || { echo "not a program: $other" >&2; exit 1; }
    # Each build by its commit, this tree's marked when it has changes.
    here="$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo +changes)"
    there="$(git -C "$(dirname "$other")" rev-parse --short HEAD)"
    exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- /usr/bin/python3 tools/webdriver/pan_compare.py \
      build/release/tools/timeline-tool build/release/page-bench "${4:-6}" "$there=$other" "$here=$program"
  fi
  exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- /usr/bin/python3 tools/webdriver/page_bench.py \
    "$program" build/release/tools/timeline-tool build/release/page-bench "${@:2}"
fi
if [ "${1:-}" = export ]; then
  cmake --build build/release -j "$jobs" --target OrvelTimeline2 timeline-tool export_writers_bench
  program=build/release/main/OrvelTimeline2
  [ -x "$program" ] || { echo "the program was not built: $program" >&2; exit 1; }
  mkdir -p build/release/export-bench
  # The floor in the same run: the writers alone on a frame of the same size, and cairo's PDF
  # pages at A4 300 dpi.
  build/release/bench/export_writers_bench
  exec xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- /usr/bin/python3 tools/webdriver/export_bench.py \
    "$program" build/release/tools/timeline-tool build/release/export-bench
fi
cmake --build build/release -j "$jobs"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd bench && ls *_bench.cpp | sed 's/\.cpp$//'))
for n in "${names[@]}"; do build/release/bench/"$n"; done
