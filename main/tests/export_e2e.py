#!/usr/bin/python3
"""Image, PDF and web export end to end, through WebKitWebDriver: export_e2e.py <program>

The file dialogs answer from a script file (the program's "--dialog-script="). A "Basic"
timeline gets ten events through the bridge; the page's "exportImage" call then writes a
2000 x 800 PNG, read back with Python's zlib (size, and more than one colour), and a 960 x 600
range as PDF, whose page size pdfinfo reads. The menu command "exportWeb" writes the web copy
into a folder; its listing is checked here. Last, the export dialog is used as a user does
(Export > Image/PDF, "All", OK) and the chosen PDF is written. Then the timeline is printed as a
user prints it (Print, "Current Window" at 150%, OK), the print dialog answered with GTK print
settings that choose the print-to-file printer on A5 at 150 dpi; pdfinfo counts the pages against
a separate model of the tiling and reads their size. At the end an event 15,000 pixels long is
exported as a PDF, and the pixels pdftoppm renders of it show its bar reaching its end. Each
export starts once the last one's hidden browser has closed, seen as the end of its page process. With
ORVEL_EXPORT_KEEP set, the written files are copied there (scripts/export-pngs.sh photographs the
web copy). A second test exports, through the menus, the web copy of a document whose skin name
climbs out of the skins' folder, opens the copy in a WebKitGTK view and checks every file it asks
for against the copy's folder.
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import unittest
import urllib.parse
import zipfile
import zlib

WEBDRIVER_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver")
sys.path.insert(0, WEBDRIVER_TOOLS)

from selenium.webdriver.common.by import By  # noqa: E402

from program_session import ProgramSession, program_environment, wait_until  # noqa: E402

PROGRAM = None

# Writes the whole screen as a PNG (argument 1).
SCREEN_PNG = """
import sys, gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
root = Gdk.get_default_root_window()
Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height()).savev(sys.argv[1], "png", [], [])
"""
LIMIT = 120


def web_processes(session):
    """The program's page processes: one for the window's page, and one for an export's hidden
    browser until the program has closed that browser."""
    listing = subprocess.run(
        ["ps", "-o", "pid=,comm=", "--ppid", str(session.program_pid())], capture_output=True, text=True
    ).stdout
    return {int(pid) for pid, name in (line.split(None, 1) for line in listing.splitlines()) if "WebKitWebProc" in name}


def read_png(path):
    """Width, height and the rows of RGBA (or RGB) pixels of a non-interlaced 8-bit PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and interlace == 0
    channels = {2: 3, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


class Export(unittest.TestCase):
    def test_png_pdf_and_web_copy(self):
        session = ProgramSession(PROGRAM, own_display=True)
        self.script = os.path.join(session.run_dir, "dialogs.txt")
        self.out = os.path.join(session.run_dir, "out")
        os.makedirs(self.out)
        session.arguments.append("--dialog-script=" + self.script)
        with session:
            try:
                session.driver.set_window_size(1280, 800)
                session.wait_for_welcome()
                session.choose_template("Basic")
                for n in range(10):
                    session.run(
                        "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
                        "arguments[1], '1 day', '{}');",
                        "Event %d" % (n + 1),
                        "%d Jan 2000" % (n * 3 + 1),
                    )
                # The window's own page process; each export adds one until its browser is closed.
                self.window_processes = web_processes(session)
                self.assertTrue(self.window_processes)
                self.png(session)
                self.pdf(session)
                self.web(session)
                self.through_the_dialog(session)
                self.print_to_file(session)
                self.long_event_pdf(session)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_a_web_copy_asks_for_nothing_outside_its_folder_whatever_skin_the_document_names(self):
        """A document from elsewhere may name any skin (the display settings offer only six): the
        example saved with a skin name that climbs out of the skins' folder is exported as a user
        does it (File > Export > Web), and its copy, opened from its folder as a user opens it, asks
        for its files inside that folder only, the lens from the default skin's."""
        example = os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "..", "web", "The Quiet Harbour.orvelzip")
        session = ProgramSession(PROGRAM, own_display=True)
        self.script = os.path.join(session.run_dir, "dialogs.txt")
        session.arguments.append("--dialog-script=" + self.script)
        document = os.path.join(session.run_dir, "Harbour.orvelzip")
        with zipfile.ZipFile(example) as source, zipfile.ZipFile(document, "w", zipfile.ZIP_DEFLATED) as target:
            for item in source.infolist():
                data = source.read(item)
                if item.filename == "timeline.json":
                    timeline = json.loads(data)
                    timeline["uiState"]["DisplaySkin"] = "../../escaped"
                    data = json.dumps(timeline).encode()
                target.writestr(item, data)
        session.arguments.append(document)
        folder = os.path.join(session.run_dir, "out", "level", "web")
        os.makedirs(folder)
        with session:
            try:
                session.wait_for(
                    "!!window.mainApp && document.body.classList.contains('loaded')", "the example loaded in the page"
                )
                self.answer_next_dialog(folder)
                titles = session.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle")
                [title] = [t for t in titles if t.text == "File"]
                title.click()
                session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", "the File menu open")
                session.driver.find_element(By.CSS_SELECTOR, '.ovMenuPopup [data-id="export"]').click()
                session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 2", "the Export submenu")
                session.driver.find_element(By.CSS_SELECTOR, '.ovMenuPopup [data-id="exportWeb"]').click()
                wait_until(lambda: os.path.exists(os.path.join(folder, "orveltimeline_data.js")), LIMIT, "the web copy")
                with open(os.path.join(folder, "orveltimeline_data.js"), encoding="utf-8") as data:
                    self.assertIn("loadTimelineData", data.read())
                self.assertEqual(sorted(os.listdir(os.path.dirname(folder))), ["web"], "nothing beside the copy")
                # Opened as the program's pages are, off the accessibility bus (program_environment).
                opened = subprocess.run(
                    [sys.executable, os.path.join(WEBDRIVER_TOOLS, "web_copy_requests.py"), folder],
                    capture_output=True,
                    text=True,
                    timeout=LIMIT,
                    env=program_environment(session.run_dir),
                )
                self.assertEqual(opened.returncode, 0, opened.stderr)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        requested = [uri for uri in opened.stdout.split() if uri.startswith("file:")]
        inside = "file://" + urllib.parse.quote(os.path.abspath(folder)) + "/"
        self.assertIn(inside + "skins/dark/lens-middle.png", requested, "the lens is drawn from the default skin")
        self.assertEqual([uri for uri in requested if not uri.startswith(inside)], [], "asked for outside the copy")

    def answer_next_dialog(self, path, selected_type=None):
        with open(self.script, "a", encoding="utf-8") as script:
            script.write(path + ("" if selected_type is None else "\t%d" % selected_type) + "\n")

    def wait_for_export_closed(self, session):
        """A new export is refused while the last one's hidden browser is open: it closes a second
        after the export finished, and its page process ends with it."""
        wait_until(lambda: web_processes(session) <= self.window_processes, LIMIT, "the last export's browser closed")

    def export(self, session, width, height):
        session.run(
            "ApplicationInterface.exportImage(window.timelineDocumentId, '0', '0', arguments[0], arguments[1], "
            "String(window.mainApp.getUnitScale()));",
            width,
            height,
        )

    def png(self, session):
        path = os.path.join(self.out, "timeline.png")
        self.answer_next_dialog(path, 1)
        self.export(session, 2000, 800)
        if os.environ.get("ORVEL_EXPORT_KEEP"):
            # The screen while the export runs: the progress dialog over the window.
            time.sleep(1)
            subprocess.run([sys.executable, "-c", SCREEN_PNG, os.path.join(self.out, "progress.png")], check=False)
        wait_until(lambda: os.path.exists(path), LIMIT, "the PNG written")
        width, height, channels, rows = read_png(path)
        self.assertEqual((width, height), (2000, 800))
        pixels = set()
        for row in rows[::20]:
            for x in range(0, len(row), channels * 25):
                pixels.add(row[x : x + 3])
        self.assertGreater(len(pixels), 1, "the image is not one colour")
        sys.stderr.write("PNG colours sampled: %d\n" % len(pixels))

    def pdf(self, session):
        path = os.path.join(self.out, "timeline.pdf")
        self.wait_for_export_closed(session)
        self.answer_next_dialog(path, 0)
        self.export(session, 960, 600)
        # The PDF appears only whole: read at once, a file still being written would not open.
        wait_until(lambda: os.path.exists(path), LIMIT, "the PDF written")
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
        found = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
        self.assertIsNotNone(found, info)
        # 960 x 25000 / 96 = 250000 um wide; 600 x 25000 / 96 + 400 = 156650 um high.
        self.assertAlmostEqual(float(found.group(1)), 250000 / 25400 * 72, delta=1)
        self.assertAlmostEqual(float(found.group(2)), 156650 / 25400 * 72, delta=1)

    def web(self, session):
        folder = os.path.join(self.out, "web")
        os.makedirs(folder)
        self.answer_next_dialog(folder)
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'exportWeb', false);")
        wait_until(lambda: os.path.exists(os.path.join(folder, "orveltimeline_data.js")), LIMIT, "the web copy")
        for name in ["orveltimeline.html", "js/orveltimeline_bundle.js", "css/orveltimeline.css", "attachments"]:
            self.assertTrue(os.path.exists(os.path.join(folder, name)), name)
        with open(os.path.join(folder, "orveltimeline_data.js"), encoding="utf-8") as data:
            self.assertIn("loadTimelineData", data.read())
        # Kept for looking at (scripts/export-pngs.sh) when asked.
        keep = os.environ.get("ORVEL_EXPORT_KEEP")
        if keep:
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(self.out, keep)

    def through_the_dialog(self, session):
        """As a user does it: Export > Image/PDF, "All", OK, then the file dialog."""
        path = os.path.join(self.out, "from-dialog.pdf")
        self.wait_for_export_closed(session)
        self.answer_next_dialog(path, 0)
        # At the zoom a new timeline opens with, four weeks of events are wider than any export
        # (the dialog says so and keeps OK off): the user zooms to fit first.
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'zoomToFit', false);")
        session.wait_for(
            "window.mainApp.getLatestEventPixel() - window.mainApp.getEarliestEventPixel() < 4000",
            "the events zoomed to fit",
        )
        time.sleep(1)
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'exportImage', false);")
        session.wait_for(
            "document.querySelector('#exportImageModal') && "
            "document.querySelector('#exportImageModal').style.display === 'block'",
            "the export dialog open",
        )
        session.driver.find_element(By.CSS_SELECTOR, '#exportImageModal input[value="All"]').click()
        session.driver.find_element(By.CSS_SELECTOR, "#exportImageModal .okButton").click()
        wait_until(lambda: os.path.exists(path), LIMIT, "the PDF from the dialog")
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
        self.assertRegex(info, r"Pages:\s+1\b")

    def print_to_file(self, session):
        """Print > "Current Window" at 150% > OK, printed to a PDF on A5 with 10 mm margins at 150 dpi."""
        path = os.path.join(self.out, "printed.pdf")
        settings = os.path.join(self.out, "print-settings.ini")
        # GTK's key-file form of print settings and page set-up.
        with open(settings, "w", encoding="utf-8") as f:
            f.write(
                "[Print Settings]\nprinter=Print to File\noutput-file-format=pdf\noutput-uri=file://%s\n"
                "resolution=150\nresolution-x=150\nresolution-y=150\n\n"
                "[Page Setup]\nPPDName=A5\nDisplayName=A5\nWidth=148\nHeight=210\n"
                "MarginTop=10\nMarginBottom=10\nMarginLeft=10\nMarginRight=10\nOrientation=portrait\n" % path
            )
        self.wait_for_export_closed(session)
        self.answer_next_dialog(settings)
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'print', false);")
        session.wait_for(
            "document.querySelector('#printModal') && document.querySelector('#printModal').style.display === 'block'",
            "the print dialog open",
        )
        driver = session.driver
        driver.find_element(By.CSS_SELECTOR, '#printModal input[value="Current"]').click()
        driver.find_element(By.CSS_SELECTOR, "#printModal .printSize").click()
        driver.find_element(By.CSS_SELECTOR, '#printModal .printSize option[value="150"]').click()
        view = session.run(
            "const v = window.mainApp.timelineView; return [v.viewport.width, v.viewport.height, "
            "v.physicalScaleFactor || 1];"
        )
        preview = driver.find_element(By.CSS_SELECTOR, "#printModal .printPreviewText").text
        driver.find_element(By.CSS_SELECTOR, "#printModal .okButton").click()

        def printed():
            done = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
            return done.stdout if done.returncode == 0 else None

        wait_until(lambda: os.path.exists(path) and printed(), LIMIT, "the printed PDF")
        info = printed()
        # The tiling, modelled apart: the sheet's printable part in printer pixels, passed through
        # screen pixels (96 dpi at the page's scale) and back; the window's viewport less the 55
        # pixels of its bars, at 150%, scaled by printer dpi over screen dpi.
        width, height, scale = view
        screen = int(96 * scale)

        def sheets(printable_width_inches, printable_height_inches, dpi):
            ratio = struct.unpack("f", struct.pack("f", dpi / screen))[0]
            sheet_w = int(int(int(printable_width_inches * dpi) * screen / dpi) * ratio)
            sheet_h = int(int(int(printable_height_inches * dpi) * screen / dpi) * ratio)
            across = -(-int(width * 1.5 * ratio) // sheet_w)
            down = -(-int((height - 55) * 1.5 * ratio) // sheet_h)
            return across, down

        across, down = sheets(128 / 25.4, 190 / 25.4, 150)
        sys.stderr.write("printed %s: %d x %d sheets\n" % (view, across, down))
        self.assertRegex(info, r"Pages:\s+%d\b" % (across * down))
        self.assertGreater(across * down, 1)
        found = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
        self.assertIsNotNone(found, info)
        self.assertAlmostEqual(float(found.group(1)), 148 / 25.4 * 72, delta=1)
        self.assertAlmostEqual(float(found.group(2)), 210 / 25.4 * 72, delta=1)
        # The dialog's preview tiles on A4 at 300 dpi inside GTK's default margins (6.35 mm, at
        # the bottom 14.224 mm), the sheet a print dialog starts with.
        across, down = sheets((210 - 12.7) / 25.4, (297 - 6.35 - 14.224) / 25.4, 300)
        count = across * down
        self.assertEqual(preview, "%d page%s on A4: %d across, %d down" % (count, "" if count == 1 else "s", across, down))
        # Page 1 holds the timeline, not a blank sheet.
        picture = os.path.join(self.out, "printed-1")
        subprocess.run(["pdftoppm", "-png", "-r", "20", "-f", "1", "-l", "1", "-singlefile", path, picture], check=True)
        _, _, channels, rows = read_png(picture + ".png")
        colours = {row[x : x + 3] for row in rows for x in range(0, len(row), channels)}
        self.assertGreater(len(colours), 2, "page 1 is not blank")
        keep = os.environ.get("ORVEL_EXPORT_KEEP")
        if keep:
            shutil.copy(path, keep)



    def long_event_pdf(self, session):
        """An event 15,000 pixels long, exported as a PDF 100 pixels either side of it: drawn to its end."""
        session.run(
            "ApplicationInterface.addEvent(window.timelineDocumentId, 'Era', 'Blue', '', false, '1 Mar 2001', "
            "'300 days', '{}');"
        )
        session.wait_for(
            "window.mainApp.timeline.flattenedEventList().some((e) => e.get('title') === 'Era')", "the long event"
        )
        start, end = session.run(
            "const e = window.mainApp.timeline.flattenedEventList().find((e) => e.get('title') === 'Era');"
            "return [e.get('startTS'), e.get('endTS')];"
        )
        scale = (end - start) / 15000
        path = os.path.join(self.out, "long-event.pdf")
        self.wait_for_export_closed(session)
        self.answer_next_dialog(path, 0)
        session.run(
            "ApplicationInterface.exportImage(window.timelineDocumentId, arguments[0], '0', 15200, 300, arguments[1]);",
            repr(start / scale - 100),
            repr(scale),
        )
        wait_until(lambda: os.path.exists(path), LIMIT, "the long event's PDF")
        # Rendered 1520 pixels wide, a tenth of the export: the bar runs from 10 to 1510.
        picture = os.path.join(self.out, "long-event")
        subprocess.run(
            ["pdftoppm", "-png", "-scale-to-x", "1520", "-scale-to-y", "-1", "-singlefile", path, picture], check=True
        )
        width, _, channels, rows = read_png(picture + ".png")
        self.assertEqual(width, 1520)

        def blue(pixel):
            red, green, blue = pixel[:3]
            return blue > 150 and blue > red + 80 and blue > green + 30

        columns = [
            x for row in rows for x in range(width) if blue(row[x * channels : x * channels + channels])
        ]
        self.assertTrue(columns, "the bar is drawn")
        sys.stderr.write("long event's bar from %d to %d of %d\n" % (min(columns), max(columns), width))
        self.assertLess(abs(min(columns) - 10), 6)
        self.assertLess(abs(max(columns) - 1510), 6)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(Export))
    sys.exit(0 if result.wasSuccessful() else 1)
