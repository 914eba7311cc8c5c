#!/usr/bin/env bash
# Writes PNGs of the sync panel (binder, warnings, item status, error) on a new "Basic" timeline,
# and of a generated project chosen, dropped from and in conflict (main/tests/sync_project_e2e.py),
# taken through WebKitWebDriver under Xvfb: scripts/sync-binder-pngs.sh [folder]
# Builds the program in build/asan (or BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
out="$(realpath -m "${1:-$root/build/sync-binder-pngs}")"
cmake --build "$build" -j2 --target OrvelTimeline2
program="$(find "$build" -name OrvelTimeline2 -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "OrvelTimeline2 was not built in $build" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/tools/webdriver/sync_binder_pngs.py" "$program" "$out"
# A generated project chosen from the Sync menu: its binder with the settings dialog, a document
# dropped on the timeline, and a conflict on the warnings tab.
ORVEL_SYNC_PNGS="$out" xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$root/main/tests/sync_project_e2e.py" "$program"
