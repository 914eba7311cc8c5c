#!/usr/bin/env python3
"""A test program built from several test files runs only one file's tests under "--tests-of".

    tests_of_test.py FIXTURE_PROGRAM BUILD_DIR SOURCE_DIR

1. The fixture program (fixtures/FirstTests.cpp and fixtures/SecondTests.cpp in one program):
   each case's listing is written out by hand below; the second file's tests fail, so running
   the first file's tests also proves none of the second's ran.
2. Every CTest entry of the build that runs a program with "--tests-of=<File>.cpp" lists exactly
   the tests that the file's source declares, read here from its TEST, TEST_F and TEST_P lines:
   no test of a grouped file is lost, and none runs under two names.
"""

import json
import os
import re
import subprocess
import sys
from pathlib import Path

FIRST = {"FirstSuite.A", "FirstSuite.B", "SharedSuite.One"}
SECOND = {"SharedSuite.Two", "Values/ParamSuite.Case/0", "Values/ParamSuite.Case/1"}

# (arguments, tests listed; None where the program must refuse)
CASES = [
    ([], FIRST | SECOND),
    (["--tests-of=FirstTests.cpp"], FIRST),
    (["--tests-of=SecondTests.cpp"], SECOND),
    (["--tests-of=FirstTests.cpp", "--gtest_filter=*.B:SharedSuite.*"], {"FirstSuite.B", "SharedSuite.One"}),
    (["--tests-of=FirstTests.cpp", "--gtest_filter=-FirstSuite.A"], {"FirstSuite.B", "SharedSuite.One"}),
    (["--gtest_filter=SharedSuite.*", "--tests-of=SecondTests.cpp"], {"SharedSuite.Two"}),
    (["--tests-of=MissingTests.cpp"], None),
    (["--tests-of=fixtures/FirstTests.cpp"], None),
]


# A listing runs no test code, so the leak check at its exit can find nothing the listing is
# about; it is a third of each sanitized program's start, and this runs one start per entry.
# The programs' own runs keep it.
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

    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                           check=True)
    checked = 0
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command", [])
        chosen = [a[len("--tests-of="):] for a in command if a.startswith("--tests-of=")]
        if not chosen:
            continue
        folder = test["name"].split(".")[0]
        file = Path(source) / folder / "tests" / chosen[0]
        want = declared(file)
        tests, errors = listed(command)
        got = {plain(t) for t in tests} if tests is not None else None
        if got != want:
            failures.append(f"{test['name']}: listed {sorted(got) if got is not None else errors!r}, "
                            f"{file} declares {sorted(want)}")
        checked += 1
    print(f"{len(CASES)} fixture cases, {checked} grouped test entries checked")

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
