#!/usr/bin/env bash
# Makes the tips slides from tools/tips/slides.json: pictures of the program, each slide's steps
# run in its page and its caption shown, written as palette PNGs into web/<set>/ (checked in).
#   bash scripts/tips-slides.sh                 every slide the table describes
#   bash scripts/tips-slides.sh GettingStarted:4-9   some slides of one set
# A slide made here must leave web/resources-pending.list. Builds the program in build/asan first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/asan}"
cmake --build "$build" -j 2 --target OrvelTimeline2 artwork-tool
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  /usr/bin/python3 "$root/tools/webdriver/tips_slides.py" "$build/main/OrvelTimeline2" "$build/tools/artwork-tool" \
  "$root/tools/tips/slides.json" "$root/web" "$@"
