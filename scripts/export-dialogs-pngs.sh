#!/usr/bin/env bash
# Writes PNGs of the export-image and print dialogs (with its preview of the printed sheets) on a
# new "Basic" timeline with ten events, taken through
# WebKitWebDriver under Xvfb: scripts/export-dialogs-pngs.sh [folder]
# Builds the program in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/export-dialogs-pngs}")"
cmake --build "$build" -j2 --target OrvelTimeline2
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/tools/webdriver/export_dialogs_pngs.py" "$program" "$out"
