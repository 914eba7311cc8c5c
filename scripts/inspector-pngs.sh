#!/usr/bin/env bash
# Writes PNGs of the main window with the inspector open on a selected event, one per tab and one
# after Edit > Undo beside a note being typed, and one of the details after a note was undone with
# Ctrl+Z, taken through WebKitWebDriver under Xvfb:
# scripts/inspector-pngs.sh [out folder]
# Builds the program in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/inspector-pngs}")"
cmake --build "$build" -j2 --target OrvelTimeline2
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/tools/webdriver/inspector_pngs.py" "$program" "$out"
