#!/usr/bin/env bash
# Writes PNGs of the timeline view in the dark and light skins and of the relationship view with its
# offsets shown and hidden, with a search standing and after Page Down, and a large generated
# timeline after a pan, taken through WebKitWebDriver under Xvfb: scripts/timeline-view-pngs.sh
# [out-dir]. Builds the program and the timeline tool in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/timeline-view-pngs}")"
cmake --build "$build" -j2 --target OrvelTimeline2 timeline-tool
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
tool="$build/tools/timeline-tool"
[ -x "$tool" ] || { echo "timeline-tool was not built in $build" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/tools/webdriver/timeline_view_pngs.py" "$program" "$out" "$tool"
