#!/usr/bin/env python3
"""No C or C++ source of ours calls a C library function whose sanitizer check the test stages turn off.

    unintercepted_calls_test.py SOURCE_DIR

The test stages of scripts/test.sh run with some of AddressSanitizer's interceptors turned off
("intercept_<name>=0" in the options it gives its test runs): GTK's style sheet parser calls them on
every start, and with strict string checks each call measures the rest of the sheet. That gives up
no check on our own code only while our code never calls those functions; this keeps it so.

1. The scan itself, against a table of lines whose answer is written out by hand.
2. The options read from scripts/test.sh: every interceptor turned off there must be one this knows
   the functions of.
3. Every C and C++ file of the checkout outside the build folders and the page's modules: none names
   a function of an interceptor turned off.
"""

import os
import re
import sys
from pathlib import Path

# The functions each interceptor flag covers (the sanitizer's own flag descriptions).
FUNCTIONS_OF = {
    "strspn": ("strspn", "strcspn"),
    "strpbrk": ("strpbrk",),
}

SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl"}
SKIPPED_DIRS = {".git", "build", "node_modules"}


def turned_off(script_text):
    """The interceptor flags the test stages set to 0, from the lines of the test script that set
    ASAN_OPTIONS (comments left out)."""
    flags = set()
    for line in script_text.splitlines():
        code = line.split("#", 1)[0]
        if "ASAN_OPTIONS" in code:
            flags.update(re.findall(r"\bintercept_(\w+)=0\b", code))
    return flags


def pattern_for(functions):
    names = "|".join(sorted(functions))
    # A call through std:: or :: or the compiler's builtin is the same call; a longer name is not.
    return re.compile(r"(?<![A-Za-z0-9_])(?:__builtin_)?(" + names + r")(?![A-Za-z0-9_])")


def named(text, functions):
    """The functions of `functions` that `text` names, in order of appearance."""
    return [match.group(1) for match in pattern_for(functions).finditer(text)]


# (line, functions not intercepted, names the scan must find)
CASES = [
    ('size_t n = strspn(text, " \\t");', {"strspn", "strcspn"}, ["strspn"]),
    ("return std::strcspn(a, b);", {"strspn", "strcspn"}, ["strcspn"]),
    ("auto* f = &::strspn;", {"strspn", "strcspn"}, ["strspn"]),
    ("n = __builtin_strcspn(a, b) + strspn(a, c);", {"strspn", "strcspn"}, ["strcspn", "strspn"]),
    ("p = strpbrk(text, \",;\");", {"strspn", "strcspn", "strpbrk"}, ["strpbrk"]),
    ("p = strpbrk(text, \",;\");", {"strspn", "strcspn"}, []),
    ("n = wcsspn(a, b) + my_strspn(a) + strspnLength + Strcspn(a);", {"strspn", "strcspn"}, []),
    ("n = xstrspn(a, b);", {"strspn", "strcspn"}, []),
]


def check_cases():
    failures = []
    for line, functions, expected in CASES:
        found = named(line, functions)
        if found != expected:
            failures.append(f"scan of {line!r}: found {found}, expected {expected}")
    script = 'export ASAN_OPTIONS="a=1:intercept_strspn=0:intercept_strstr=1"\n# intercept_strpbrk=0 not set\n'
    if turned_off(script) != {"strspn"}:
        failures.append(f"options read as {sorted(turned_off(script))}, expected ['strspn']")
    return failures


def our_sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        for name in sorted(files):
            if Path(name).suffix in SUFFIXES:
                yield Path(folder) / name


def main():
    root = Path(sys.argv[1])
    failures = check_cases()
    flags = turned_off((root / "scripts" / "test.sh").read_text())
    functions = set()
    for flag in sorted(flags):
        if flag not in FUNCTIONS_OF:
            failures.append(f"scripts/test.sh turns off intercept_{flag}, whose functions this test does not know")
            continue
        functions.update(FUNCTIONS_OF[flag])
    scanned = 0
    if functions:
        for path in our_sources(root):
            scanned += 1
            text = path.read_text(errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                for name in named(line, functions):
                    failures.append(
                        f"{path.relative_to(root)}:{number}: calls {name}, which the test stages run unchecked")
    for failure in failures:
        print(failure)
    print(f"{len(CASES)} scan cases, {scanned} sources scanned for {', '.join(sorted(functions)) or 'nothing'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
