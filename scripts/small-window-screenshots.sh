#!/usr/bin/env bash
# Pictures of the About, Tips, Preferences and Update windows as the window tests open them under
# Xvfb (the Tips window on the first Getting Started slide): about.png, tips.png, preferences.png
# and the update window's three presentations, update-prompt.png, update-downloading.png and
# update-ready.png, in the folder given (default: build/asan/screenshots).
#   bash scripts/small-window-screenshots.sh [folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/asan"
out="${1:-$build/screenshots}"
mkdir -p "$out"
source "$root/scripts/test-program.sh"
mapfile -t command < <(test_program "$build" window.OVWKWindowFactoryTests)
cmake --build "$build" -j 3 --target "$(basename "${command[0]}")"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
ORVEL_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  "${command[@]}" --gtest_filter='WindowFactoryTest.SmallWindowsShowTheirPages:WindowFactoryTest.UpdateWindowShowsItsThreePresentations'
echo "Pictures in $out"
