#!/usr/bin/env python3
"""What the sanitized program shows the shared libraries it loads.

    exported_symbols_test.py PROGRAM ARCHIVE...

ARCHIVE names each of our static libraries the program is linked from. No symbol of them may be
exported: the web engine would bind its own copies of inline library code to ours. Every
allocation function the program itself defines (a sanitizer runtime linked in as an archive)
must be exported: otherwise the shared libraries allocate with the C library's malloc what the
program frees with the runtime's, and the first string a library hands over ends the program.
"""

import subprocess
import sys

ALLOCATION = {"malloc", "calloc", "realloc", "free", "_Znwm", "_Znam", "_ZdlPv", "_ZdaPv"}


def defined(arguments):
    """The names of the defined symbols nm lists."""
    result = subprocess.run(["nm", "--defined-only", *arguments], capture_output=True, text=True, check=True)
    names = set()
    for line in result.stdout.splitlines():
        fields = line.split()
        # "address type name"; the archive's member headers and blank lines have fewer fields.
        if len(fields) == 3:
            names.add(fields[2])
    return names


def demangled(names):
    result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


def main():
    program, archives = sys.argv[1], sys.argv[2:]
    if not archives:
        print("FAIL no archives named")
        return 1
    exported = defined(["-D", program])
    failures = []

    ours = defined(["-g", *archives])
    leaked = sorted(exported & ours)
    if leaked:
        shown = "\n    ".join(demangled(leaked[:10]))
        failures.append(f"{len(leaked)} symbols of our libraries exported, among them:\n    {shown}")

    hidden = sorted((defined([program]) & ALLOCATION) - exported)
    if hidden:
        failures.append(f"allocation functions defined but not exported: {', '.join(hidden)}")

    print(f"{len(exported)} symbols exported, {len(ours)} in {len(archives)} archives")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
