#!/usr/bin/python3
"""The web copy's page as the build writes it from "template.html": the window's page without the
welcome screen's and Font Awesome's style sheets, with the data script right after the bundle.
web_copy_page_test.py <source root> <page build folder> <cmake>"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = BUILT = CMAKE = None
DROPPED = [
    '<link rel="stylesheet" href="css/orvelwelcome.css">',
    '<link rel="stylesheet" href="font-awesome-4.6.3/css/font-awesome.min.css">',
]
BUNDLE = '<script src="js/orveltimeline_bundle.js"></script>'
DATA = '<script src="orveltimeline_data.js"></script>'


def expected_page(template):
    """The page written line by line, apart from the build's string edits."""
    lines = []
    for line in template.splitlines(keepends=True):
        if line.rstrip("\n") in DROPPED:
            continue
        lines.append(line)
        if line.rstrip("\n") == BUNDLE:
            lines.append(DATA + "\n")
    return "".join(lines)


def write_page(template_text, folder):
    template = os.path.join(folder, "template.html")
    output = os.path.join(folder, "orveltimeline.html")
    with open(template, "w", encoding="utf-8") as text:
        text.write(template_text)
    result = subprocess.run([CMAKE, "-DINPUT=" + template, "-DOUTPUT=" + output, "-P",
                             os.path.join(SOURCE, "web/tools/web_copy_page.cmake")],
                            capture_output=True, text=True)
    return result, output


class WebCopyPage(unittest.TestCase):
    def read(self, path):
        with open(path, encoding="utf-8") as text:
            return text.read()

    def test_built_page_is_the_template_for_the_copy(self):
        template = self.read(os.path.join(SOURCE, "web/template.html"))
        built = self.read(os.path.join(BUILT, "orveltimeline.html"))
        self.assertEqual(built, expected_page(template))
        # What the copy needs, stated directly: the page's own style sheet, the bundle, then the data.
        self.assertIn('<link rel="stylesheet" href="css/orveltimeline.css">', built)
        self.assertLess(built.index(BUNDLE), built.index(DATA))
        for line in DROPPED:
            self.assertNotIn(line, built)

    def test_template_without_an_expected_line_fails(self):
        template = self.read(os.path.join(SOURCE, "web/template.html"))
        cases = [("no welcome style sheet", DROPPED[0]), ("no Font Awesome style sheet", DROPPED[1]),
                 ("no bundle", BUNDLE)]
        for name, missing in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                result, output = write_page(template.replace(missing + "\n", ""), folder)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("web copy:", result.stderr)
                self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: web_copy_page_test.py <source root> <page build folder> <cmake>")
    SOURCE, BUILT, CMAKE = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
