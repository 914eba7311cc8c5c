#!/usr/bin/env bash
# Writes a PNG of the first window after "Basic" was chosen on the welcome page, taken through
# WebKitWebDriver under Xvfb: scripts/first-window-png.sh [out.png] [WIDTHxHEIGHT]
# With a screen size ("1366x768") the program runs on a screen of that size and keeps the size it
# first opens at; the welcome page and the whole screen are written beside the PNG as well
# ("<name>-welcome.png", "<name>-screen.png"). Without one the window is set to 1280 x 800.
# Builds the program in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/first-window.png}")"
screen=()
if [ $# -ge 2 ]; then
    [[ "$2" =~ ^[0-9]+x[0-9]+$ ]] || { echo "the screen size is WIDTHxHEIGHT, as 1366x768" >&2; exit 2; }
    screen=("$2")
fi
cmake --build "$build" -j3 --target OrvelTimeline2
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/tools/webdriver/first_window_png.py" "$program" "$out" "${screen[@]}"
