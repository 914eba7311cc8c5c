#!/usr/bin/env bash
# Writes PNGs of the "Error Opening File: " box over the welcome window, for a missing file and for
# a text file named ".orvelzip" given on the command line, on a 1366 x 768 screen:
# scripts/open-error-png.sh [out.png] (the text file's box is "<name>-text.png" beside it).
# Builds the program in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/open-error.png}")"
cmake --build "$build" -j3 --target OrvelTimeline2
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/tools/webdriver/open_error_png.py" "$program" "$out"
