#!/usr/bin/env bash
# The one test command (CI runs exactly this). Stages, each timed:
#   setup   install what is missing (scripts/setup.sh)
#   format  every C++ file must be as clang-format writes it
#   build   warnings as errors, AddressSanitizer + UndefinedBehaviorSanitizer, the program and its
#           tests built twice, with GCC and with clang (each compiler's sanitizers see faults the
#           other compiles into something harmless); fuzz targets with clang; each library's sources
#           and each folder's test files compiled in groups (ORVEL_GROUPED_SOURCES,
#           ORVEL_GROUPED_TESTS, cmake/OrvelTargets.cmake); the benchmarks, in GCC's tree only,
#           compiled without sanitizers, in groups and linked into a few programs (ORVEL_PLAIN_BENCH,
#           bench/CMakeLists.txt)
#   fuzz    every fuzz target, in parallel, within one wall-clock budget
#   tests   the whole suite twice, side by side, each in shuffled order: in the C locale built with
#           clang, and under a comma-decimal locale (de_DE.UTF-8) built with GCC; both runs start, at
#           the lowest priority, in the fuzz stage's last wave, where that leaves cores idle
# Settings: ORVEL_FUZZ_BUDGET (seconds of wall time for all fuzzing, default 180),
#           ORVEL_FUZZ_SEED (the fuzzers' seed, default 1), ORVEL_JOBS (parallel jobs, default the
#           number of cores), ORVEL_TEST_JOBS (tests at a time, both runs together, default twice ORVEL_JOBS).
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${ORVEL_JOBS:-$(nproc)}
# Many tests spend much of their time waiting on a display, a web process or a timer: with one test
# a core, a two-core run left about a quarter of its processor time unused (its C-locale stage took
# 728 s with 2 tests at a time, 508 s with 4, and 6 gained little more).
test_jobs=${ORVEL_TEST_JOBS:-$((jobs * 2))}
budget=${ORVEL_FUZZ_BUDGET:-180}
# A fixed seed makes the stage repeatable: a slower machine runs a prefix of the same inputs, and
# a finding reproduces. Exploring further is done with another seed, outside this gate.
seed=${ORVEL_FUZZ_SEED:-1}
build=build/asan
clangbuild=build/asan-clang
fuzzbuild=build/fuzz
status=0
fuzz_failed=()
stage_names=()
stage_seconds=()
stage_cpu=()
stage_start=0
stage_cpu_start=0

# Processor seconds (user and system) of this script and every process it has waited for: on a
# shared machine a stage's wall time says little, its processor time what it costs.
clock_ticks=$(getconf CLK_TCK)
cpu_seconds() {
    local stat
    stat=$(</proc/$$/stat)
    set -- ${stat##*) }
    echo $(((${12} + ${13} + ${14} + ${15}) / clock_ticks))
}

begin_stage() {
    echo "== $1"
    stage_names+=("$1")
    stage_start=$SECONDS
    stage_cpu_start=$(cpu_seconds)
}
end_stage() {
    stage_seconds+=($((SECONDS - stage_start)))
    stage_cpu+=($(($(cpu_seconds) - stage_cpu_start)))
}

begin_stage setup
bash scripts/setup.sh || exit 1
end_stage

begin_stage format
# Tracked files in a checkout; every C++ file of the tree otherwise.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t sources < <(find . -path ./build -prune -o -path ./node_modules -prune -o -path ./web/node_modules -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# clang-format names each file it would change in its "code should be clang-formatted" errors.
mapfile -t unformatted < <(printf '%s\0' "${sources[@]}" |
    xargs -0 -r -n 16 -P "$jobs" clang-format --dry-run --Werror 2>&1 |
    sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "not formatted (run: clang-format -i FILE):"
    printf '  %s\n' "${unformatted[@]}"
    status=1
fi
end_stage

begin_stage build
# The benchmarks are only compiled and linked here, never run, so their own sources are built plain.
# Line tables are all the debug information the sanitizers' reports need to name file and line.
# Programs are linked at a fixed address: a sanitized test program starts about a quarter faster
# without the million relocations a position-independent one applies at every start.
sanitized=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_WERROR=ON
    -DORVEL_GROUPED_TESTS=ON -DORVEL_GROUPED_SOURCES=ON
    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_EXE_LINKER_FLAGS=-no-pie)
fuzz_targets=()
for src in fuzz/*_fuzz.cpp; do
    [ -f "$src" ] && fuzz_targets+=("$(basename "$src" .cpp)")
done
# The trees are configured and built side by side, each with a job a core. Built one after the
# other, each build's last minute was a few long compiles on an otherwise idle machine. GCC's tree
# takes the cores first; clang's and the fuzz tree's jobs run at lower priorities, so they take
# what it leaves idle (while it configures, in its last compiles) rather than slowing it, and the
# fuzz tree's what clang's leaves. A job waiting for a core holds its memory: the largest sanitized
# compile takes about 1.1 GB, so three trees of eight jobs stay well within a machine of this kind.
tree_dir=$(mktemp -d)
configure_and_build() {
    local name=$1 tree=$2 priority=$3
    shift 3
    if ! "$@" >"$tree_dir/$name.configure.log" 2>&1; then
        echo configure >"$tree_dir/$name.failed"
        return
    fi
    nice -n "$priority" cmake --build "$tree" -j "$jobs" >"$tree_dir/$name.build.log" 2>&1 ||
        echo build >"$tree_dir/$name.failed"
}
trees=(gcc clang)
configure_and_build gcc "$build" 0 env CC=gcc CXX=g++ cmake -S . -B "$build" "${sanitized[@]}" -DORVEL_PLAIN_BENCH=ON &
configure_and_build clang "$clangbuild" 15 env CC=clang CXX=clang++ cmake -S . -B "$clangbuild" "${sanitized[@]}" \
    -DORVEL_BENCH=OFF -DORVEL_ENGINE_TESTS_FIRST=ON &
if [ ${#fuzz_targets[@]} -gt 0 ]; then
    trees+=(fuzz)
    configure_and_build fuzz "$fuzzbuild" 19 env CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_FUZZ=ON -DORVEL_WERROR=ON -DORVEL_GROUPED_SOURCES=ON \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" &
fi
wait
build_failed=0
for name in "${trees[@]}"; do
    echo "-- the $name tree"
    if [ "$(cat "$tree_dir/$name.failed" 2>/dev/null)" = configure ]; then
        echo "configuring the $name tree failed:"
        cat "$tree_dir/$name.configure.log"
        build_failed=1
        continue
    fi
    cat "$tree_dir/$name.build.log"
    [ ! -f "$tree_dir/$name.failed" ] || build_failed=1
done
rm -rf "$tree_dir"
[ "$build_failed" = 0 ] || exit 1
end_stage

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# No accessibility bus: the web engine asks the session bus for it, synchronously, whenever it
# starts a web process, and every test shares that one bus, which on a loaded machine stalled
# starts for 25 s at a time. Nothing listens at this address, and web processes get none.
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/orvel-no-accessibility-bus WEBKIT_A11Y_BUS_ADDRESS=

# Tests that need a display or a session bus get one; the rest ignore it. Every program runs its
# tests in a new random order (the seed is printed), so no test leans on another having run.
# The test runs leave out the sanitizer's own strspn/strcspn check: GTK's style sheet parser calls
# them all through the default theme at every start, and with strict string checks each call
# measures the rest of the sheet, seconds of every GTK test program and program start. Our code
# calls neither (cmake.UninterceptedCalls keeps it so); the fuzz stage keeps the check.
passed_total=0
failed_total=0
# run_ctest <name> <first display number> <tree> <priority> [ctest arguments]: the suite of one tree, its
# output kept in $run_dir/<name>.log and its exit status in $run_dir/<name>.rc. Each run has a home,
# a temporary folder and a runtime folder of its own, and its own display numbers, so that it can
# run beside the other tree's run of the same tests.
run_ctest() {
    local name=$1 display=$2 tree=$3 priority=$4 home
    shift 4
    home="$run_dir/$name-home"
    mkdir -p "$home/tmp" "$home/runtime"
    # Open to every user as /tmp is: tests that drop to another user to make a write fail reach
    # their files through it.
    chmod 755 "$run_dir" "$home"
    chmod 1777 "$home/tmp"
    chmod 700 "$home/runtime"
    HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/runtime" \
        ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strspn=0" GTEST_SHUFFLE=1 \
        nice -n "$priority" xvfb-run -a -n "$display" -s "-screen 0 1280x1024x24" dbus-run-session -- \
        ctest --test-dir "$tree" -j "$test_jobs" --output-on-failure --timeout 600 "$@" >"$run_dir/$name.log" 2>&1
    echo $? >"$run_dir/$name.rc"
}
# Counts the passed and failed tests of a run's log into the totals; a run without its summary
# line counts as one failure.
count_run() {
    local summary failed total
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1)
    if [ -n "$summary" ]; then
        failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
        total=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$summary")
        passed_total=$((passed_total + total - failed))
        failed_total=$((failed_total + failed))
    else
        failed_total=$((failed_total + 1))
    fi
}

# The two runs of the whole suite go side by side: the C locale in clang's tree, and a
# comma-decimal locale (de_DE.UTF-8) in GCC's, the build's own tools' tests too (they read no
# locale, but judge the compiler they are given), so each compiler's tree runs every test once.
# One after the other, each run's last minutes were a few long tests on an otherwise idle
# machine; side by side each fills the other's end (on six cores the stage took 70 s less; on
# eight, bound by processor time, the same). Each run has half the test slots: with all of them
# each, every test only took longer and the stage no less. The tests that drive the program's
# web engine mostly wait: clang's tree starts them first and GCC's last (ORVEL_ENGINE_TESTS_FIRST),
# so that one run's waiting lies beside the other's computing.
run_dir=$(mktemp -d)
test_jobs=$(((test_jobs + 1) / 2))
declare -A run_seconds
runs_started=""
# start_test_runs <priority>: both runs, in the background.
start_test_runs() {
    runs_started=$SECONDS
    ( LC_ALL=C.UTF-8 run_ctest tests 100 "$clangbuild" "$1"; echo $((SECONDS - runs_started)) >"$run_dir/tests.seconds" ) &
    tests_pid=$!
    ( LC_ALL=de_DE.UTF-8 run_ctest locale 200 "$build" "$1"; echo $((SECONDS - runs_started)) >"$run_dir/locale.seconds" ) &
    locale_pid=$!
}

begin_stage fuzz
# The budget is wall time for all targets together: with more targets than cores each gets a
# smaller share, so the stage never grows with the number of readers.
if [ ${#fuzz_targets[@]} -gt 0 ]; then
    count=${#fuzz_targets[@]}
    slots=$((jobs < count ? jobs : count))
    waves=$(((count + slots - 1) / slots))
    share=$((budget / waves))
    [ "$share" -ge 5 ] || share=5
    findings="$PWD/$fuzzbuild/findings"
    rm -rf "$findings"
    mkdir -p "$findings"
    echo "$count targets, $slots at a time, $share s each"
    fuzz_one() {
        local name=$1 corpus
        corpus=$(mktemp -d)
        cp -r "fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
        if "$fuzzbuild/fuzz/$name" -seed="$seed" -max_total_time="$share" -max_len=65536 -rss_limit_mb=2048 \
            -print_final_stats=0 -artifact_prefix="$findings/$name-" "$corpus" >"$fuzzbuild/$name.log" 2>&1; then
            echo "  $name: clean"
            rm -rf "$corpus"
            return 0
        fi
        tail -n 60 "$fuzzbuild/$name.log"
        for artifact in "$findings/$name"-*; do
            [ -f "$artifact" ] || continue
            echo "  $name: finding $artifact"
            echo "  reproduce: $fuzzbuild/fuzz/$name $artifact"
        done
        rm -rf "$corpus"
        return 1
    }
    pids=()
    names=()
    for name in "${fuzz_targets[@]}"; do
        fuzz_one "$name" &
        pids+=($!)
        names+=("$name")
        if [ ${#pids[@]} -ge "$slots" ]; then
            wait "${pids[0]}" || fuzz_failed+=("${names[0]}")
            pids=("${pids[@]:1}")
            names=("${names[@]:1}")
        fi
    done
    # The last wave's few targets leave the other cores idle (on eight cores, 3 targets for a
    # minute): the test runs start now, at the lowest priority, so that they take those cores and
    # the fuzzers keep theirs.
    if [ $((count % slots)) -ne 0 ]; then
        start_test_runs 19
    fi
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || fuzz_failed+=("${names[$i]}")
    done
    failed=${#fuzz_failed[@]}
    echo "fuzz targets: $((count - failed)) clean, $failed with findings"
    [ "$failed" -eq 0 ] || status=1
fi
end_stage

begin_stage tests
early=0
if [ -n "$runs_started" ]; then
    early=$((SECONDS - runs_started))
else
    start_test_runs 0
fi
wait "$tests_pid" "$locale_pid"
for name in tests locale; do
    echo "== $name ($( [ "$name" = tests ] && echo "C locale, clang" || echo "de_DE.UTF-8, GCC"))"
    cat "$run_dir/$name.log"
    count_run "$run_dir/$name.log"
    [ "$(cat "$run_dir/$name.rc" 2>/dev/null)" = 0 ] || status=1
    run_seconds[$name]=$(cat "$run_dir/$name.seconds" 2>/dev/null || echo "?")
done
rm -rf "$run_dir"
end_stage

echo
echo "time per stage (wall, and processor time used):"
for i in "${!stage_names[@]}"; do
    printf '  %-8s %5d s  %6d s cpu\n' "${stage_names[$i]}" "${stage_seconds[$i]}" "${stage_cpu[$i]}"
done
if [ -n "${run_seconds[tests]:-}" ]; then
    echo "  (the C-locale run took ${run_seconds[tests]} s, the de_DE run ${run_seconds[locale]} s)"
    [ "$early" = 0 ] || echo "  (the test runs began $early s before the tests stage, in the fuzz stage's last wave)"
fi
[ ${#unformatted[@]} -eq 0 ] || echo "format: ${#unformatted[@]} files not formatted"
# The end of the output is what a CI summary shows: name every fuzz finding here again, with the
# first lines of its report.
for name in "${fuzz_failed[@]}"; do
    echo "fuzz finding in $name:"
    grep -m 4 -E '_fuzz: |runtime error|ERROR: |SUMMARY: ' "$fuzzbuild/$name.log" | sed 's/^/    /'
    grep -E '#[0-9]+ 0x' "$fuzzbuild/$name.log" | grep -v -E 'libc|fuzzer::|sanitizer|_start' | head -n 8 | sed 's/^/    /'
    for artifact in "$fuzzbuild/findings/$name"-*; do
        [ -f "$artifact" ] || continue
        echo "    input $(basename "$artifact"), $(stat -c %s "$artifact") bytes, base64 of the first 3000:"
        head -c 3000 "$artifact" | base64 -w 0 | sed 's/^/    /'
        echo
    done
done
echo "tests: $passed_total passed, $failed_total failed"
exit $status
