#!/usr/bin/env python3
"""scripts/ubsan.supp leaves unchecked exactly the false report it names.

    ubsan_suppressions_test.py CXX SOURCE_DIR

WebKit's libraries are built without RTTI; when one releases a shared pointer through the copy of
libstdc++'s release path that a sanitized program exports, the vptr check reports an object it
cannot read. The fixture builds that situation small: a library without RTTI and a sanitized
program (the test command's sanitizer flags). Without the suppressions the report must appear, so
the fixture still shows the fault; with them the program must run clean; and a real type
confusion in the program's own code must still be reported with them.
"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

SANITIZE = ["-fsanitize=address,undefined", "-fno-sanitize-recover=undefined", "-fno-omit-frame-pointer"]


def build(compiler, fixtures, folder):
    library = folder / "libnortti.so"
    program = folder / "program"
    subprocess.run([compiler, "-std=c++20", "-O2", "-fno-rtti", "-fPIC", "-shared",
                    str(fixtures / "no_rtti_library.cpp"), "-o", str(library)], check=True)
    subprocess.run([compiler, "-std=c++20", "-g1", *SANITIZE, "-no-pie", str(fixtures / "program.cpp"),
                    "-L", str(folder), "-lnortti", f"-Wl,-rpath,{folder}", "-o", str(program)], check=True)
    return program


def run(program, suppressions, *args):
    options = "print_stacktrace=1:halt_on_error=1"
    if suppressions:
        options += f":suppressions={suppressions}"
    env = dict(os.environ, UBSAN_OPTIONS=options, ASAN_OPTIONS="detect_leaks=0")
    result = subprocess.run([str(program), *args], capture_output=True, text=True, env=env)
    return result.returncode, result.stderr


def main():
    compiler, source = sys.argv[1], Path(sys.argv[2])
    suppressions = source / "scripts" / "ubsan.supp"
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        program = build(compiler, source / "cmake" / "tests" / "fixtures" / "ubsan", Path(scratch))
        code, errors = run(program, None)
        if code == 0 or "invalid vptr" not in errors:
            failures.append(f"without suppressions the library's release was not reported (exit {code})")
        code, errors = run(program, suppressions)
        if code != 0 or "runtime error" in errors:
            failures.append(f"with the suppressions the library's release was still reported:\n{errors}")
        code, errors = run(program, suppressions, "confused")
        if code == 0 or "runtime error" not in errors:
            failures.append(f"with the suppressions a type confusion in our own code went unreported (exit {code})")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
