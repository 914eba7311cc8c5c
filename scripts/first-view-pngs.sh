#!/usr/bin/env bash
# Writes PNGs of a timeline's first view as it opens: a new one from "Basic", and an example
# without a saved view, taken through WebKitWebDriver under Xvfb: scripts/first-view-pngs.sh
# [out-dir]. Builds the program in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/first-view-pngs}")"
cmake --build "$build" -j2 --target OrvelTimeline2
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/tools/webdriver/first_view_pngs.py" "$program" "$out"
