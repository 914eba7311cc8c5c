#!/usr/bin/python3
"""Writes PNGs of the "Export to Image or PDF" and "Print Options" dialogs on a new "Basic"
timeline, driven through WebKitWebDriver: export_dialogs_pngs.py <program> <out folder>. Needs a
display (scripts/export-dialogs-pngs.sh provides one).

- export-image.png: the export dialog as it opens, on "Current Window";
- export-image-all.png: the same on "Entire Timeline";
- print-current.png: the print dialog as it opens, on "Current Window", its preview one row of
  sheets;
- print.png: the print dialog at 150% on "Entire Timeline" with the skin "Ocean", its preview the
  sheets the ten events' range is tiled into.
"""

import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

from program_session import ProgramSession

SETTLE = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)


def shoot(session, path):
    session.run_async(SETTLE)
    if not session.screenshot(path):
        sys.exit("no screenshot was taken: " + path)
    print(path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        session.wait_for("!!window.mainApp && !!window.mainApp.timelineView", "the timeline in the page")
        for n in range(10):
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
                "arguments[1], '1 day', '{}');",
                "Event %d" % (n + 1),
                "%d Jan 2000" % (n * 3 + 1),
            )
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'zoomToFit', false);")
        session.wait_for(
            "window.mainApp.getLatestEventPixel() - window.mainApp.getEarliestEventPixel() < 4000",
            "the events zoomed to fit",
        )
        # What native code runs for the "exportImage" menu command.
        session.run("window.mainApp.showExportImage();")
        session.wait_for("document.querySelector('#exportImageModal').style.display === 'block'", "export dialog open")
        shoot(session, os.path.join(out, "export-image.png"))
        session.driver.find_element(By.CSS_SELECTOR, '#exportImageModal input[value="All"]').click()
        shoot(session, os.path.join(out, "export-image-all.png"))
        session.driver.find_element(By.CSS_SELECTOR, "#exportImageModal .close").click()
        session.wait_for("document.querySelector('#exportImageModal').style.display !== 'block'", "export dialog closed")

        session.run("window.mainApp.showPrint();")
        session.wait_for("document.querySelector('#printModal').style.display === 'block'", "print dialog open")
        shoot(session, os.path.join(out, "print-current.png"))
        session.driver.find_element(By.CSS_SELECTOR, '#printModal input[value="All"]').click()
        Select(session.driver.find_element(By.CSS_SELECTOR, "#printModal .printSize")).select_by_value("150")
        Select(session.driver.find_element(By.CSS_SELECTOR, "#printModal .printSkin")).select_by_value("ocean")
        shoot(session, os.path.join(out, "print.png"))
        # OK hands the request to native code and closes the dialog.
        session.driver.find_element(By.CSS_SELECTOR, "#printModal .okButton").click()
        session.wait_for("document.querySelector('#printModal').style.display !== 'block'", "print dialog closed by OK")
        session.quit_session()


if __name__ == "__main__":
    main()
