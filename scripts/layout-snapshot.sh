#!/usr/bin/env bash
# Writes a picture of the main window as the document sequence and a canned first update lay it
# out, from the program's own resources, under Xvfb: scripts/layout-snapshot.sh [out.png]
# Needs a configured build in build/asan (or BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/main-layout.png}")"
source "$root/scripts/test-program.sh"
mapfile -t command < <(test_program "$build" host.OVWKMainLayoutTests)
cmake --build "$build" -j3 --target "$(basename "${command[0]}")"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 ORVEL_LAYOUT_PNG="$out"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "${command[@]}"
echo "$out"
