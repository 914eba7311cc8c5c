#!/usr/bin/python3
"""The program's face on the desktop, through WebKitWebDriver: desktop_identity_e2e.py <program>

Under the test command's X display: the window's class is the program's name (what the desktop
entry's StartupWMClass names), the window carries the program's icon, and the page shows the icon
and the toolbar images from the compiled-in resources.

Every font of the resource table loads in the engine from the page's own origin, and draws.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, wait_until, x_window_tree  # noqa: E402

PROGRAM = None

# Natural sizes of images in the page; 0 for one that did not load.
IMAGE_SIZES = """
return Array.from(document.querySelectorAll(arguments[0])).map(
  (i) => [i.getAttribute("src"), i.complete ? i.naturalWidth : -1, i.complete ? i.naturalHeight : -1]);
"""


# Each font file loaded as a face of its own from the page's origin, then checked as drawable.
LOAD_FONTS = """
const done = arguments[arguments.length - 1];
Promise.all(arguments[0].map((url, i) => {
  const face = new FontFace("rowFont" + i, "url(" + url + ")");
  return face.load().then(() => { document.fonts.add(face); return document.fonts.check("16px rowFont" + i) ? "drawn" : "not drawn"; },
                          (e) => String(e));
})).then(done);
"""

FONT_ROWS = [
    "font-face/Roboto-Regular.ttf", "font-face/Roboto-Medium.ttf", "font-face/Roboto-Bold.ttf",
    "font-face/Roboto-Black.ttf", "font-face/Roboto-Light.ttf", "font-face/Roboto-Italic.ttf",
    "font-face/Roboto-Regular-webfont.woff", "font-face/Roboto-Medium-webfont.woff",
    "font-face/Roboto-Bold-webfont.woff", "font-face/Roboto-Black-webfont.woff",
    "font-face/Roboto-Light-webfont.woff", "font-face/Roboto-Italic-webfont.woff", "font-face/entypo.woff",
    "font-awesome-4.6.3/fonts/fontawesome-webfont.woff2", "font-awesome-4.6.3/fonts/fontawesome-webfont.woff",
    "font-face/glyphicons-halflings-regular.woff2", "font-face/glyphicons-halflings-regular.woff",
]


def x_windows_of(pid):
    """The X windows whose _NET_WM_PID is the program's: (id, WM_CLASS text, _NET_WM_ICON text)."""
    tree = x_window_tree()
    found = []
    for window in re.findall(r"^\s*(0x[0-9a-f]+) ", tree, re.MULTILINE):
        props = subprocess.run(
            ["xprop", "-id", window, "_NET_WM_PID", "WM_CLASS"], capture_output=True, text=True
        ).stdout
        if re.search(r"_NET_WM_PID\(CARDINAL\) = %d\b" % pid, props):
            icon = subprocess.run(["xprop", "-id", window, "_NET_WM_ICON"], capture_output=True, text=True).stdout
            found.append((window, props, icon))
    return found


class DesktopIdentity(unittest.TestCase):
    def test_window_class_icon_and_page_images(self):
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.wait_for_welcome()
                windows = wait_until(
                    lambda: [w for w in x_windows_of(session.program_pid()) if "WM_CLASS(STRING)" in w[1]] or None,
                    60,
                    "the program's window on the X display",
                )
                for window, props, _ in windows:
                    self.assertIn('WM_CLASS(STRING) = "OrvelTimeline2", "OrvelTimeline2"', props, window)
                # xprop draws each icon the property holds under its size; GDK's hidden leader
                # window has none.
                sizes = [re.findall(r"Icon \((\d+) x (\d+)\)", icon) for _, _, icon in windows]
                self.assertIn([("128", "128")], sizes, "the document window's icon")

                icons = session.wait_for(
                    "Array.from(document.querySelectorAll('img')).filter((i) => /orvelIcon/.test(i.src) && i.complete && i.naturalWidth > 0).length",
                    "the welcome screen's icon",
                )
                self.assertGreater(icons, 0)
                for src, width, height in session.run(IMAGE_SIZES, "img[src$='orvelIcon.png']"):
                    self.assertEqual((width, height), (128, 128), src)

                loaded = session.run_async(LOAD_FONTS, FONT_ROWS)
                self.assertEqual(dict(zip(FONT_ROWS, loaded)), {row: "drawn" for row in FONT_ROWS})

                # The tips viewer's first slide comes from the resources as a PNG.
                slide = session.run_async(
                    "const done = arguments[arguments.length - 1];"
                    "fetch('GettingStarted/Teardown.001.png').then((r) => r.arrayBuffer())"
                    ".then((a) => createImageBitmap(new Blob([a])).then((i) => done("
                    "[Array.from(new Uint8Array(a, 1, 3), (c) => String.fromCharCode(c)).join(''), i.width, i.height])))"
                    ".catch((e) => done([String(e)]));")
                self.assertEqual(slide[0], "PNG", slide)
                self.assertGreater(slide[1], 0)

                session.choose_template("Basic")
                images = wait_until(
                    lambda: (lambda found: found if found and all(w >= 0 for _, w, _ in found) else None)(
                        session.run(IMAGE_SIZES, "img.ovToolbarImage")
                    ),
                    60,
                    "the toolbar's images loaded",
                )
                self.assertGreaterEqual(len(images), 10, "the toolbar shows images, not the page's symbols")
                for src, width, height in images:
                    self.assertEqual((width, height), (36, 36), src)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # Started under another file name, so the class comes from the program, not from its file.
    link_dir = tempfile.mkdtemp(prefix="orvel_identity")
    PROGRAM = os.path.join(link_dir, "renamed-program")
    os.symlink(os.path.abspath(sys.argv[1]), PROGRAM)
    try:
            result = unittest.TextTestRunner(verbosity=2).run(
            unittest.defaultTestLoader.loadTestsFromTestCase(DesktopIdentity))
    finally:
        shutil.rmtree(link_dir, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)
