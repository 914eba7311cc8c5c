#!/usr/bin/python3
"""Moves a freshly written example document over the last one only when it holds something new:
replace_if_changed.py <new> <target>

A package is a zip whose entries carry the time they were written, so two writes of the same
content differ in bytes; packages are compared entry by entry (names and contents), other files
byte for byte. An unchanged example keeps its file and time, so the program's resources, and every
program that carries them, are not rebuilt.
"""
import os
import sys
import zipfile


def same_zip(a, b):
    with zipfile.ZipFile(a) as first, zipfile.ZipFile(b) as second:
        names = first.namelist()
        if names != second.namelist():
            return False
        return all(first.read(name) == second.read(name) for name in names)


def same(a, b):
    if not os.path.isfile(b):
        return False
    if zipfile.is_zipfile(a) and zipfile.is_zipfile(b):
        return same_zip(a, b)
    with open(a, "rb") as first, open(b, "rb") as second:
        return first.read() == second.read()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: replace_if_changed.py <new> <target>")
    new, target = sys.argv[1:]
    if same(new, target):
        os.remove(new)
    else:
        os.replace(new, target)


if __name__ == "__main__":
    main()
