#!/usr/bin/env bash
# Sets up, builds with warnings as errors under AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test twice: once in the C locale, once under a comma-decimal locale.
# Before that, builds the fuzz targets with clang and runs each for a fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11

# Tests that need a display or a session bus get one; the rest ignore it.
run_ctest() {
  xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 "$@"
}

status=0

# Fuzzing first, so the run ends with the test summary.
if ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  fuzzbuild=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_FUZZ=ON -DORVEL_WERROR=ON >/dev/null
  cmake --build "$fuzzbuild" -j "$jobs"
  fuzzed=0 fuzzfailed=0
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    corpus=$(mktemp -d)
    cp -r "fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
    echo "== fuzzing $name for ${ORVEL_FUZZ_SECONDS:-60} s"
    if "$fuzzbuild/fuzz/$name" -max_total_time="${ORVEL_FUZZ_SECONDS:-60}" -max_len=65536 \
         -rss_limit_mb=2048 -print_final_stats=0 "$corpus" > "$fuzzbuild/$name.log" 2>&1; then
      fuzzed=$((fuzzed + 1))
    else
      tail -n 60 "$fuzzbuild/$name.log"; fuzzfailed=$((fuzzfailed + 1)); status=1
    fi
    rm -rf "$corpus"
  done
  echo "fuzz targets: $fuzzed clean, $fuzzfailed with findings"
fi

LC_ALL=C.UTF-8 run_ctest || status=1
echo "== again under LC_ALL=de_DE.UTF-8"
LC_ALL=de_DE.UTF-8 run_ctest || status=1

exit $status
