#!/usr/bin/env bash
# One picture of every image the build draws: the toolbar images and their disabled forms, the
# skins' lens images, the program's and the documents' icons, as contact-sheet.png in the folder
# given (default: build/asan/screenshots).
#   bash scripts/contact-sheet.sh [folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/asan"
out="${1:-$build/screenshots}"
mkdir -p "$out"
cmake --build "$build" -j 2 --target artwork-tool web desktop_icons
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
web="$build/web"
icons="$build/main/icons/hicolor"
"$build/tools/artwork-tool" contact-sheet "$out/contact-sheet.png" \
  "$web"/images/*.png "$web"/skins/*/lens-*.png \
  "$icons"/{16x16,32x32,48x48,128x128}/apps/*.png "$icons"/48x48/mimetypes/*.png
echo "Contact sheet: $out/contact-sheet.png"
