#!/usr/bin/python3
"""replace_if_changed.py keeps an example document whose content is unchanged and replaces one that
changed: replace_if_changed_test.py <source root>"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = None


PINNED_DATE_TIME = (1980, 1, 1, 0, 0, 0)
PINNED_UNIX_TIME = 315532800


def write_zip(path, entries, date_time, unix_time=None):
    """Writes entries with one DOS time; with unix_time, each also carries an extended-time block of
    three times, as the program's packages do."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time)
            if unix_time is not None:
                info.extra = struct.pack("<HHBIII", 0x5455, 13, 7, unix_time, unix_time + 1, unix_time + 2)
            archive.writestr(info, data)


def entry_times(path):
    """Each entry's DOS time and extended times, read from its central header and, with its own
    reading of the bytes, from its local header."""
    times = []
    with open(path, "rb") as package:
        data = package.read()
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            extended = []
            if info.extra[:2] == struct.pack("<H", 0x5455):
                size = struct.unpack_from("<H", info.extra, 2)[0]
                extended = list(struct.unpack_from("<%dI" % ((size - 1) // 4), info.extra, 5))
            at = info.header_offset
            local_time, local_date = struct.unpack_from("<HH", data, at + 10)
            name_length, extra_length = struct.unpack_from("<HH", data, at + 26)
            local_extra = data[at + 30 + name_length:at + 30 + name_length + extra_length]
            local_extended = list(struct.unpack_from("<3I", local_extra, 5)) if local_extra else []
            local_date_time = (1980 + (local_date >> 9), (local_date >> 5) & 15, local_date & 31,
                               local_time >> 11, (local_time >> 5) & 63, (local_time & 31) * 2)
            times.append((info.date_time, local_date_time, extended, local_extended))
    return times


def entries_of(path):
    with zipfile.ZipFile(path) as archive:
        return [(name, archive.read(name)) for name in archive.namelist()]


def run(new, target):
    subprocess.run([sys.executable, SCRIPT, new, target], check=True)


class ReplaceIfChanged(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.new = os.path.join(self.folder.name, "new.orvelzip")
        self.target = os.path.join(self.folder.name, "Example.orvelzip")

    def tearDown(self):
        self.folder.cleanup()

    def test_packages(self):
        entries = [("timeline.json", b'{"a": 1}'), ("Attachments/x.txt", b"x")]
        cases = [
            # name, the new package's entries, whether the target is replaced
            ("same entries, written later", entries, False),
            ("one entry's content changed", [entries[0], ("Attachments/x.txt", b"y")], True),
            ("an entry more", entries + [("Attachments/y.txt", b"y")], True),
            ("entries in another order", list(reversed(entries)), True),
        ]
        for name, new_entries, replaced in cases:
            with self.subTest(name):
                write_zip(self.target, entries, (2020, 1, 1, 0, 0, 0))
                os.utime(self.target, (1000000000, 1000000000))
                write_zip(self.new, new_entries, (2024, 6, 1, 12, 0, 0))
                with open(self.new, "rb") as text:
                    new_bytes = text.read()
                run(self.new, self.target)
                self.assertFalse(os.path.exists(self.new))
                with open(self.target, "rb") as text:
                    target_bytes = text.read()
                if replaced:
                    self.assertEqual(entries_of(self.target), new_entries)
                    self.assertNotEqual(target_bytes, new_bytes)
                    for central, local, _, _ in entry_times(self.target):
                        self.assertEqual((central, local), (PINNED_DATE_TIME, PINNED_DATE_TIME))
                else:
                    self.assertNotEqual(target_bytes, new_bytes)
                    self.assertEqual(os.stat(self.target).st_mtime, 1000000000)

    def test_plain_files_compare_bytes(self):
        for name, old, new, replaced in [("same", b"<a/>", b"<a/>", False), ("changed", b"<a/>", b"<b/>", True)]:
            with self.subTest(name):
                with open(self.target, "wb") as text:
                    text.write(old)
                os.utime(self.target, (1000000000, 1000000000))
                with open(self.new, "wb") as text:
                    text.write(new)
                run(self.new, self.target)
                with open(self.target, "rb") as text:
                    self.assertEqual(text.read(), new)
                self.assertEqual(os.stat(self.target).st_mtime != 1000000000, replaced)
                self.assertFalse(os.path.exists(self.new))

    def test_packages_written_at_other_times_come_out_the_same(self):
        entries = [("timeline.json", b'{"a": 1}' * 50), ("Attachments/x.txt", b"x")]
        targets = []
        for index, (date_time, unix_time) in enumerate([((2024, 6, 1, 12, 0, 0), 1717243200),
                                                        ((2026, 12, 15, 9, 30, 4), 1797327004)]):
            target = os.path.join(self.folder.name, "copy%d.orvelzip" % index)
            write_zip(self.new, entries, date_time, unix_time)
            run(self.new, target)
            targets.append(target)
        with open(targets[0], "rb") as first, open(targets[1], "rb") as second:
            self.assertEqual(first.read(), second.read())
        with zipfile.ZipFile(targets[0]) as archive:
            self.assertIsNone(archive.testzip())
        self.assertEqual(entries_of(targets[0]), entries)
        pinned = [PINNED_UNIX_TIME] * 3
        for central, local, extended, local_extended in entry_times(targets[0]):
            self.assertEqual((central, local), (PINNED_DATE_TIME, PINNED_DATE_TIME))
            self.assertEqual((extended, local_extended), (pinned, pinned))

    def test_missing_target_is_written(self):
        write_zip(self.new, [("timeline.json", b"{}")], (2024, 6, 1, 12, 0, 0))
        run(self.new, self.target)
        with zipfile.ZipFile(self.target) as archive:
            self.assertEqual(archive.read("timeline.json"), b"{}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: replace_if_changed_test.py <source root>")
    SCRIPT = os.path.join(sys.argv.pop(1), "tools/examples/replace_if_changed.py")
    unittest.main()
