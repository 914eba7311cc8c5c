#!/usr/bin/env python3
"""A test program built from several test files runs only one file's tests under "--tests-of".

    tests_of_test.py FIXTURE_PROGRAM BUILD_DIR SOURCE_DIR

1. The fixture program (fixtures/FirstTests.cpp and fixtures/SecondTests.cpp in one program):
   each case's listing is written out by hand below; the second file's tests fail, so running
   the first file's tests also proves none of the second's ran.
2. Every CTest entry of the build that runs a program with "--tests-of=<File>.cpp" lists exactly
   the tests that the file's source declares, read here from its TEST, TEST_F and TEST_P lines:
   no test of a grouped file is lost, and none runs under two names.

A program is started twice, not once per entry: once to list all its tests with the file that wrote
each, and once with its first entry's "--tests-of". What each entry keeps is worked out from the
first list the way cmake/TestMain.cpp filters (a file's tests, less every name another file writes
too), and the worked-out answer for the first entry must equal what the program itself kept. A
start of a sanitized program is its costly part, and a program serves up to some tens of entries.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

FIRST = {"FirstSuite.A", "FirstSuite.B", "SharedSuite.One"}
SECOND = {"SharedSuite.Two", "Values/ParamSuite.Case/0", "Values/ParamSuite.Case/1"}
# Written by both files: neither file's run keeps it.
BOTH = {"Twice.Written"}

# (arguments, tests listed; None where the program must refuse)
CASES = [
    ([], FIRST | SECOND | BOTH),
    (["--tests-of=FirstTests.cpp"], FIRST),
    (["--tests-of=SecondTests.cpp"], SECOND),
    (["--tests-of=FirstTests.cpp", "--gtest_filter=*.B:SharedSuite.*"], {"FirstSuite.B", "SharedSuite.One"}),
    (["--tests-of=FirstTests.cpp", "--gtest_filter=-FirstSuite.A"], {"FirstSuite.B", "SharedSuite.One"}),
    (["--gtest_filter=SharedSuite.*", "--tests-of=SecondTests.cpp"], {"SharedSuite.Two"}),
    (["--tests-of=MissingTests.cpp"], None),
    (["--tests-of=fixtures/FirstTests.cpp"], None),
]


# A listing runs no test code, so the leak check at its exit can find nothing the listing is
# about; it is a third of each sanitized program's start. The programs' own runs keep it.
LISTING_ENV = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


def listed(command):
    """The tests a program would run, as "Suite.Name", from --gtest_list_tests."""
    result = subprocess.run(command + ["--gtest_list_tests"], capture_output=True, text=True, env=LISTING_ENV)
    if result.returncode != 0:
        return None, result.stderr
    tests = set()
    suite = None
    for line in result.stdout.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            tests.add(suite + line.split("#")[0].strip())
    return tests, result.stderr


def listed_with_files(command):
    """Every test the command would run as "Suite.Name" -> the base names of the files that wrote
    it (a listing in JSON names each test's file, but leaves out what a filter drops, so this is
    for a command without "--tests-of"); (None, errors) when the program refuses."""
    with tempfile.TemporaryDirectory() as folder:
        report = Path(folder) / "tests.json"
        tests, errors = listed(command + [f"--gtest_output=json:{report}"])
        if tests is None:
            return None, errors
        if not report.exists():
            return None, "no list of the program's tests written"
        suites = json.loads(report.read_text(encoding="utf-8"))["testsuites"]
    files = {}
    for suite in suites:
        for test in suite["testsuite"]:
            name = suite["name"] + "." + test["name"]
            # A name written twice is kept by neither file's filter: mark it as written by both.
            files.setdefault(name, set()).add(Path(test["file"]).name)
    if set(files) != tests:
        return None, f"the JSON list {sorted(files)} is not the listing {sorted(tests)}"
    return files, ""


def kept_of(files, file):
    """What "--tests-of=<file>" keeps of a program whose tests were written by `files`: the file's
    own tests, less any name another file writes too (the filter excludes by name)."""
    return {name for name, writers in files.items() if writers == {file}}


def declared(source):
    """(suite, name) of each TEST, TEST_F and TEST_P in a source file."""
    text = Path(source).read_text(encoding="utf-8")
    return {(m.group(1), m.group(2)) for m in re.finditer(r"^\s*TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", text, re.M)}


def plain(test):
    """"Prefix/Suite.Name/3" of a parameterised test as (Suite, Name)."""
    suite, name = test.split(".", 1)
    return suite.split("/")[-1], name.split("/")[0]


def main():
    program, build, source = sys.argv[1:4]
    failures = []

    for arguments, expected in CASES:
        tests, errors = listed([program] + arguments)
        if tests != expected:
            failures.append(f"{arguments}: listed {sorted(tests) if tests is not None else errors!r}, "
                            f"expected {sorted(expected) if expected is not None else 'a refusal'}")
    run = subprocess.run([program, "--tests-of=FirstTests.cpp"], capture_output=True, text=True)
    if run.returncode != 0 or "[  PASSED  ] 3 tests" not in run.stdout:
        failures.append("running the first file's tests:\n" + run.stdout + run.stderr)

    # The worked-out filter, against the fixture's files written out by hand.
    files, errors = listed_with_files([program])
    if files is None:
        failures.append(f"listing the fixture with its files: {errors}")
    else:
        for file, expected in (("FirstTests.cpp", FIRST), ("SecondTests.cpp", SECOND)):
            if kept_of(files, file) != expected:
                failures.append(f"worked out for {file}: {sorted(kept_of(files, file))}, expected {sorted(expected)}")

    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                           check=True)
    # Entries by program: the command without its "--tests-of".
    programs = {}
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command", [])
        chosen = [a[len("--tests-of="):] for a in command if a.startswith("--tests-of=")]
        if not chosen:
            continue
        rest = tuple(a for a in command if not a.startswith("--tests-of="))
        programs.setdefault(rest, []).append((test["name"], chosen[0], command))
    checked = 0
    for rest, entries in programs.items():
        first_name, first_file, first_command = entries[0]
        files, errors = listed_with_files(list(rest))
        tests, refusal = listed(first_command)
        if files is None or tests is None:
            failures.append(f"{first_name}: {errors if files is None else refusal!r}")
            continue
        if tests != kept_of(files, first_file):
            failures.append(f"{first_name}: the program kept {sorted(tests)}, "
                            f"worked out {sorted(kept_of(files, first_file))}")
        for name, file, _ in entries:
            path = Path(source) / name.split(".")[0] / "tests" / file
            want = declared(path)
            got = {plain(t) for t in kept_of(files, file)}
            if got != want:
                failures.append(f"{name}: keeps {sorted(got)}, {path} declares {sorted(want)}")
            checked += 1
    print(f"{len(CASES)} fixture cases, {checked} grouped test entries of {len(programs)} programs checked")

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
