#!/usr/bin/python3
"""The user manual beside the built program: a PDF with one page for each menu of the document
window, in the menu bar's order, each page naming every item of its menu as the menu shows it.

The menus are read from the page's own command table (web/src/toolbar/OVToolbarCommands.ts) and
the PDF with Python's zlib alone, so neither side is taken from the manual's source.

Usage: user_manual_test.py <program folder> <source checkout>
"""

import os
import re
import sys
import unittest
import zlib

PROGRAM_DIR = sys.argv[1] if len(sys.argv) > 1 else "."
SOURCE_DIR = sys.argv[2] if len(sys.argv) > 2 else "."
MANUAL = os.path.join(PROGRAM_DIR, "Orvel Timeline 2 User Manual.pdf")
COMMANDS = os.path.join(SOURCE_DIR, "web/src/toolbar/OVToolbarCommands.ts")


def menus():
    """(menu text, [item texts]) for each menu of the menu bar, in order; a submenu's own text
    and its items' texts all count as items of the top menu."""
    with open(COMMANDS, encoding="utf-8") as source:
        text = source.read()
    body = text[text.index("export function mainMenuCommands"):text.index("export function webToolbarCommands")]
    tops = list(re.finditer(r'^    submenu\("(\w+)", "([^"]+)"', body, re.M))
    result = []
    for index, top in enumerate(tops):
        end = tops[index + 1].start() if index + 1 < len(tops) else len(body)
        part = body[top.end():end]
        items = re.findall(r'(?:entry|submenu)\("\w+", "([^"]+)"', part)
        result.append((top.group(2), items))
    return result


def pdf_objects(data):
    return {int(m.group(1)): m.group(2) for m in re.finditer(rb"(\d+) 0 obj(.*?)endobj", data, re.S)}


def page_texts(data):
    """The text each page shows, in page order, without white space (word spaces are moves)."""
    objects = pdf_objects(data)
    root = re.search(rb"/Root (\d+) 0 R", data)
    catalog = objects[int(root.group(1))]
    pages = objects[int(re.search(rb"/Pages (\d+) 0 R", catalog).group(1))]
    kids = [int(k) for k in re.findall(rb"(\d+) 0 R", re.search(rb"/Kids \[(.*?)\]", pages, re.S).group(1))]
    texts = []
    for kid in kids:
        page = objects[kid]
        contents = re.search(rb"/Contents \[?(.*?)\]?\s*/", page, re.S).group(1)
        shown = b""
        for ref in re.findall(rb"(\d+) 0 R", contents):
            stream = re.search(rb"stream\r?\n(.*?)endstream", objects[int(ref)], re.S).group(1)
            if b"/FlateDecode" in objects[int(ref)].split(b"stream")[0]:
                stream = zlib.decompress(stream)
            # Every string operand, escapes undone, in drawing order.
            for piece in re.findall(rb"\(((?:\\.|[^\\)])*)\)", stream):
                shown += re.sub(rb"\\(.)", rb"\1", piece)
        texts.append(re.sub(r"\s+", "", shown.decode("latin-1")))
    return texts


def squeeze(text):
    return re.sub(r"\s+", "", text)


class UserManualTest(unittest.TestCase):
    def test_one_page_per_menu_naming_each_item(self):
        self.assertTrue(os.path.isfile(MANUAL), MANUAL)
        with open(MANUAL, "rb") as manual:
            data = manual.read()
        self.assertTrue(data.startswith(b"%PDF-"))
        self.assertIn(b"%%EOF", data[-32:])
        table = menus()
        self.assertEqual([name for name, _ in table], ["File", "Edit", "View", "Timeline", "Sync", "Help"])
        texts = page_texts(data)
        self.assertEqual(len(texts), len(table))
        for (name, items), page in zip(table, texts):
            with self.subTest(menu=name):
                self.assertIn(squeeze("The %s menu" % name), page)
                self.assertGreater(len(items), 3)
                for item in items:
                    self.assertIn(squeeze(item), page, "%s is missing from the %s page" % (item, name))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
