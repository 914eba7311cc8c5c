#!/usr/bin/python3
"""The tips slides: slides_test.py <source folder>

Every slide file in web/ is a row of the resource table and a slide the table describes; all
decode at one size as 8-bit palette PNGs; the whole set stays under 20 MB; a slide row either
has its file or waits on the pending list.
"""
import json
import os
import re
import struct
import sys
import unittest
import zlib

SOURCE = None
SETS = {"GettingStarted": (44, 21000), "NavigatingTips": (25, 22000), "RelationshipView": (25, 23000),
        "TimelineSettings": (50, 24000), "Syncing": (49, 25000)}


def png_header(path):
    """Width, height, bit depth and colour type, read from the IHDR chunk, with its CRC checked."""
    with open(path, "rb") as data:
        head = data.read(33)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError(f"{path} is no PNG")
    if zlib.crc32(head[12:29]) != struct.unpack(">I", head[29:33])[0]:
        raise ValueError(f"{path} has a damaged header")
    width, height, depth, color = struct.unpack(">IIBB", head[16:26])
    return width, height, depth, color


def rows(name):
    with open(os.path.join(SOURCE, "web", name), encoding="utf-8") as text:
        return {line.rstrip("\n") for line in text if line[:1].isdigit()}


class TipsSlides(unittest.TestCase):
    def slide_files(self):
        found = []
        for name in SETS:
            folder = os.path.join(SOURCE, "web", name)
            if os.path.isdir(folder):
                found += [(name, f) for f in sorted(os.listdir(folder))]
        return found

    def test_slide_files_are_rows_and_described_slides(self):
        table = rows("resources.list")
        with open(os.path.join(SOURCE, "tools/tips/slides.json"), encoding="utf-8") as text:
            described = json.load(text)
        for name, file in self.slide_files():
            with self.subTest(f"{name}/{file}"):
                match = re.fullmatch(r"Teardown\.(\d{3})\.png", file)
                self.assertIsNotNone(match)
                number = int(match.group(1))
                count, base = SETS[name]
                self.assertIn(f"{base + number} {name}/{file}", table)
                self.assertLessEqual(number, len(described[name]["slides"]))
        for name, (count, _) in SETS.items():
            self.assertEqual(described[name]["count"], count, name)
            self.assertLessEqual(len(described[name]["slides"]), count, name)

    def test_slides_share_one_size_as_palette_pngs_under_the_budget(self):
        sizes = set()
        total = 0
        for name, file in self.slide_files():
            path = os.path.join(SOURCE, "web", name, file)
            with self.subTest(f"{name}/{file}"):
                width, height, depth, color = png_header(path)
                self.assertEqual((depth, color), (8, 3), "8-bit palette")
                sizes.add((width, height))
                total += os.path.getsize(path)
        self.assertLessEqual(len(sizes), 1, sizes)
        self.assertLess(total, 20 * 1024 * 1024)

    def test_each_slide_row_has_its_file_or_is_pending(self):
        pending = rows("resources-pending.list")
        for name, (count, base) in SETS.items():
            for number in range(1, count + 1):
                row = f"{base + number} {name}/Teardown.{number:03d}.png"
                present = os.path.isfile(os.path.join(SOURCE, "web", name, f"Teardown.{number:03d}.png"))
                with self.subTest(row):
                    self.assertNotEqual(present, row in pending)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    SOURCE = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(TipsSlides))
    sys.exit(0 if result.wasSuccessful() else 1)
