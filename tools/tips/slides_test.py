#!/usr/bin/python3
"""The tips slides: slides_test.py <source folder>

Every slide file in web/ is a row of the resource table and a slide the table describes; all
decode at one size as 8-bit palette PNGs; the whole set stays under 20 MB; a slide row either
has its file or waits on the pending list. A slide whose caption speaks of events, entities or
the inspector is made after steps that open a document with them (and select an event, for the
inspector), and its picture is not mostly blank.
"""
import json
import os
import re
import struct
import sys
import unittest
import zlib

SOURCE = None
# Captions that speak of what only a document with events shows, and of what only a selection
# fills.
NEEDS_CONTENT = re.compile(
    r"\b(events?|entit(y|ies)|characters?|nested|parents?|tags?|dependenc(y|ies)|lanes?|rows?|columns?|"
    r"marks?|relationships?|inspector)\b",
    re.IGNORECASE,
)
NEEDS_SELECTION = re.compile(r"\b(inspector|selected|selection)\b", re.IGNORECASE)
# The caption bar along the bottom of every slide (tools/webdriver/tips_slides.py draws it).
CAPTION_ROWS = 49
# Pictures of an empty program compress to about 1 to 2 % of their pixel count, flat colour
# being most of them; a timeline with its events, a list or a dialog to well over 3 %.
MIN_DETAIL = 0.025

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


def palette_indices(path):
    """The rows of an 8-bit palette PNG as bytes of palette indices. The slides are written
    unfiltered (libpng's way with palette pictures), which is checked rather than decoded."""
    with open(path, "rb") as data:
        png = data.read()
    width, height = struct.unpack(">II", png[16:24])
    compressed = bytearray()
    at = 8
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at : at + 8])
        if kind == b"IDAT":
            compressed += png[at + 8 : at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(bytes(compressed))
    lines = [raw[y * (width + 1) : (y + 1) * (width + 1)] for y in range(height)]
    if any(line[0] != 0 for line in lines):
        raise ValueError(f"{path} has filtered rows")
    return [line[1:] for line in lines]


def detail(path):
    """How much the picture above its caption bar holds: its indices' compressed size per pixel."""
    body = b"".join(palette_indices(path)[:-CAPTION_ROWS])
    return len(zlib.compress(body, 9)) / len(body)


def content_slides(slides):
    """The numbers of the slides whose captions need a document with events, each with a fault
    when its steps (and those before it) do not make one: an example opened, and an event
    selected after it where the inspector or a selection is spoken of."""
    opened = selected = False
    for number, slide in enumerate(slides, start=1):
        for step in slide["steps"]:
            if "example" in step:
                opened, selected = True, False
            # A click on an event's row (the relationship view's) selects it as "select" does.
            if step.get("select") or "eventdiv" in step.get("click", "").lower():
                selected = opened
        fault = None
        if not opened:
            fault = "no example is open"
        elif NEEDS_SELECTION.search(slide["caption"]) and not selected:
            fault = "no event is selected"
        if NEEDS_CONTENT.search(slide["caption"]):
            yield number, fault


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

    def test_slides_about_events_are_made_on_a_document_with_them(self):
        with open(os.path.join(SOURCE, "tools/tips/slides.json"), encoding="utf-8") as text:
            described = json.load(text)
        for name in SETS:
            slides = described[name]["slides"]
            for number, fault in content_slides(slides):
                with self.subTest(f"{name} slide {number}: {slides[number - 1]['caption']}"):
                    self.assertIsNone(fault)

    def test_pictures_of_slides_about_events_are_not_mostly_blank(self):
        with open(os.path.join(SOURCE, "tools/tips/slides.json"), encoding="utf-8") as text:
            described = json.load(text)
        for name in SETS:
            for number, _ in content_slides(described[name]["slides"]):
                path = os.path.join(SOURCE, "web", name, f"Teardown.{number:03d}.png")
                if not os.path.isfile(path):
                    continue
                with self.subTest(f"{name}/Teardown.{number:03d}.png"):
                    self.assertGreaterEqual(detail(path), MIN_DETAIL)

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
