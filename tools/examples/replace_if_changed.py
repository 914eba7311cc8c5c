#!/usr/bin/python3
"""Moves a freshly written example document over the last one only when it holds something new:
replace_if_changed.py <new> <target>

A package is a zip whose entries carry the time they were written, so two writes of the same
content differ in bytes; packages are compared entry by entry (names and contents), other files
byte for byte. An unchanged example keeps its file and time, so the program's resources, and every
program that carries them, are not rebuilt. A package that is moved in has every entry's times set to
one fixed time first, so each clone writes the same bytes and a compiler cache shared between clones
serves the resources that carry it.
"""
import os
import struct
import sys
import zipfile

# 1980-01-01 00:00:00 UTC, the first time a zip entry's DOS date can hold.
FIXED_UNIX_TIME = 315532800
FIXED_DOS_DATE = (0 << 9) | (1 << 5) | 1
FIXED_DOS_TIME = 0
EXTENDED_TIME = 0x5455


def pin_extra_times(data, start, length):
    """Sets the times of an extended-time block in the extra field at data[start:start + length]."""
    end = start + length
    while start + 4 <= end:
        block_id, size = struct.unpack_from("<HH", data, start)
        body = start + 4
        if body + size > end:
            return
        if block_id == EXTENDED_TIME and size >= 1:
            for at in range(body + 1, body + size - 3, 4):
                struct.pack_into("<I", data, at, FIXED_UNIX_TIME)
        start = body + size


def pin_entry_times(path):
    """Sets every entry's DOS time and extended times, in its local and central headers, to the fixed
    time. Names, data and CRCs are untouched. An archive this does not understand is left as it is."""
    with open(path, "rb") as package:
        data = bytearray(package.read())
    end = data.rfind(b"PK\x05\x06")
    if end < 0 or end + 22 > len(data):
        return
    count, size, offset = struct.unpack_from("<HII", data, end + 10)
    if count == 0xFFFF or offset == 0xFFFFFFFF or offset + size > end:
        return
    patches = []
    at = offset
    for _ in range(count):
        if at + 46 > end or data[at:at + 4] != b"PK\x01\x02":
            return
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        if local + 30 > offset or data[local:local + 4] != b"PK\x03\x04":
            return
        local_name, local_extra = struct.unpack_from("<HH", data, local + 26)
        patches.append((at + 12, at + 46 + name_length, extra_length))
        patches.append((local + 10, local + 30 + local_name, local_extra))
        at += 46 + name_length + extra_length + comment_length
    for time_at, extra_at, extra_length in patches:
        struct.pack_into("<HH", data, time_at, FIXED_DOS_TIME, FIXED_DOS_DATE)
        pin_extra_times(data, extra_at, extra_length)
    with open(path, "wb") as package:
        package.write(data)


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
        return
    if zipfile.is_zipfile(new):
        pin_entry_times(new)
    os.replace(new, target)


if __name__ == "__main__":
    main()
