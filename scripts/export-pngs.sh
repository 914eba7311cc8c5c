#!/usr/bin/env bash
# Runs the export end-to-end test, keeps what it wrote (PNG, PDF, web copy, printed PDF) in an
# output folder, turns the printed sheets into PNGs ("printed-<n>.png") and photographs the web
# copy's page opened from its folder in a WebKitGTK view:
# scripts/export-pngs.sh [out-folder]   (default build/export-output)
# Builds the program in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/export-output}")"
cmake --build "$build" -j2 --target OrvelTimeline2
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 ORVEL_EXPORT_KEEP="$out"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/main/tests/export_e2e.py" "$program"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$root/tools/webdriver/web_copy_png.py" "$out/web" "$out/web-copy.png"
pdftoppm -png -r 40 "$out/printed.pdf" "$out/printed"
echo "$out/timeline.png $out/timeline.pdf $out/web-copy.png" "$out"/printed-*.png
