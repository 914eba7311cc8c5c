#!/usr/bin/python3
"""The page's fonts as the build packs them: fonts_test.py <page build folder> <source folder>

Every font row opens with fontTools as the font it names, the WOFF rows are the TrueType fonts
they come from, and making a WOFF again gives the build's bytes.
"""
import os
import subprocess
import sys
import tempfile
import unittest

from fontTools.ttLib import TTFont

BUILT = None
SOURCE = None
ROBOTO = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"

# Row path, container flavour (None for TrueType), family, full name, weight class.
FONTS = [
    ("font-face/Roboto-Regular.ttf", None, "Roboto", "Roboto", 400),
    ("font-face/Roboto-Medium.ttf", None, "Roboto Medium", "Roboto Medium", 500),
    ("font-face/Roboto-Bold.ttf", None, "Roboto", "Roboto Bold", 700),
    ("font-face/Roboto-Black.ttf", None, "Roboto Black", "Roboto Black", 900),
    ("font-face/Roboto-Light.ttf", None, "Roboto Light", "Roboto Light", 300),
    ("font-face/Roboto-Italic.ttf", None, "Roboto", "Roboto Italic", 400),
    ("font-face/Roboto-Regular-webfont.woff", "woff", "Roboto", "Roboto", 400),
    ("font-face/Roboto-Medium-webfont.woff", "woff", "Roboto Medium", "Roboto Medium", 500),
    ("font-face/Roboto-Bold-webfont.woff", "woff", "Roboto", "Roboto Bold", 700),
    ("font-face/Roboto-Black-webfont.woff", "woff", "Roboto Black", "Roboto Black", 900),
    ("font-face/Roboto-Light-webfont.woff", "woff", "Roboto Light", "Roboto Light", 300),
    ("font-face/entypo.woff", "woff", "Entypo", None, None),
    ("font-face/glyphicons-halflings-regular.woff", "woff", "GLYPHICONS Halflings", None, None),
    ("font-face/glyphicons-halflings-regular.woff2", "woff2", "GLYPHICONS Halflings", None, None),
    ("font-awesome-4.6.3/fonts/fontawesome-webfont.woff", "woff", "FontAwesome", None, None),
    ("font-awesome-4.6.3/fonts/fontawesome-webfont.woff2", "woff2", "FontAwesome", None, None),
]


class PageFonts(unittest.TestCase):
    def test_every_font_opens_as_the_font_it_names(self):
        for path, flavor, family, full, weight in FONTS:
            with self.subTest(path):
                font = TTFont(os.path.join(BUILT, path))
                self.assertEqual(font.flavor, flavor)
                self.assertEqual(font["name"].getDebugName(1), family)
                if full is not None:
                    self.assertEqual(font["name"].getDebugName(4), full)
                    self.assertEqual(font["OS/2"].usWeightClass, weight)
                self.assertGreater(len(font.getGlyphOrder()), 100)

    def test_webfonts_carry_the_glyphs_of_their_truetype_fonts(self):
        for weight in ["Regular", "Medium", "Bold", "Black", "Light"]:
            with self.subTest(weight):
                woff = TTFont(os.path.join(BUILT, f"font-face/Roboto-{weight}-webfont.woff"))
                ttf = TTFont(os.path.join(BUILT, f"font-face/Roboto-{weight}.ttf"))
                self.assertEqual(woff.getGlyphOrder(), ttf.getGlyphOrder())
                self.assertEqual(woff.getBestCmap(), ttf.getBestCmap())
                self.assertEqual(woff["head"].modified, ttf["head"].modified)
                self.assertLess(os.path.getsize(woff.reader.file.name), os.path.getsize(ttf.reader.file.name))

    def test_making_a_webfont_again_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as temp:
            for weight in ["Regular", "Italic"]:
                with self.subTest(weight):
                    first = os.path.join(temp, weight + "-1.woff")
                    second = os.path.join(temp, weight + "-2.woff")
                    for out in (first, second):
                        subprocess.run(
                            ["/usr/bin/python3", os.path.join(SOURCE, "web/tools/woff.py"),
                             os.path.join(ROBOTO, f"Roboto-{weight}.ttf"), out],
                            check=True,
                        )
                    with open(first, "rb") as a, open(second, "rb") as b:
                        self.assertEqual(a.read(), b.read())
            with open(os.path.join(temp, "Regular-1.woff"), "rb") as again, open(
                os.path.join(BUILT, "font-face/Roboto-Regular-webfont.woff"), "rb"
            ) as built:
                self.assertEqual(again.read(), built.read())


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    BUILT, SOURCE = sys.argv[1], sys.argv[2]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(PageFonts))
    sys.exit(0 if result.wasSuccessful() else 1)
