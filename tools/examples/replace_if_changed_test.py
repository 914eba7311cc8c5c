#!/usr/bin/python3
"""replace_if_changed.py keeps an example document whose content is unchanged and replaces one that
changed: replace_if_changed_test.py <source root>"""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = None


def write_zip(path, entries, date_time):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(zipfile.ZipInfo(name, date_time), data)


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
                    self.assertEqual(target_bytes, new_bytes)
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
