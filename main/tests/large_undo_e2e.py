#!/usr/bin/python3
"""Undo and redo of a large import end to end, through WebKitWebDriver: large_undo_e2e.py <program>

A comma-separated file of 3,000 rows is imported into a "Basic" timeline through the File menu's
"Import > CSV/Text..." and the two pages of its dialog (the file chosen through a scripted file
dialog, the columns with the mouse). Ctrl+Z, pressed on the display's keyboard as a user presses
it, takes every imported event away in one step while the window keeps answering, and the page
keeps no selection of events that are gone; Ctrl+Y brings the same events back.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.by import By  # noqa: E402

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

ROWS = 3000
WINDOW_TITLE = "Orvel Timeline 2 - Untitled"
# Long enough for a sanitized build to import, undo and redo the rows; an undo that freezes the
# window for minutes, as one did, fails here.
STEP = 120

EVENTS = "return window.mainApp.timeline.flattenedEventList().map((e) => [e.get('id'), e.get('title')]);"


def rows_file(path):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("Title,Start\r\n")
        for row in range(ROWS):
            out.write(f"Row {row},{1 + row % 28} Jan {1900 + row // 28}\r\n")


class LargeUndo(unittest.TestCase):
    def test_ctrl_z_and_ctrl_y_take_a_large_import_away_and_back(self):
        session = ProgramSession(PROGRAM, own_display=True)
        script = os.path.join(session.run_dir, "dialogs.txt")
        session.arguments.append("--dialog-script=" + script)
        path = os.path.join(session.run_dir, "rows.csv")
        rows_file(path)
        with session:
            try:
                session.driver.set_window_size(1280, 800)
                session.wait_for_welcome()
                session.click_template("Basic")
                self.assertEqual(session.run(EVENTS), [])

                with open(script, "a", encoding="utf-8") as answers:
                    answers.write(path + "\n")
                session.click_menu_item("File", "import")
                session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 2", "the Import submenu")
                session.driver.find_element(By.CSS_SELECTOR, '.ovMenuPopup [data-id="importCsv"]').click()
                session.wait_for("!!document.querySelector('#importCsvModal.in .delimiterSelect')", "the first page")
                session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .headerRowBox").click()
                session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .nextButton").click()
                session.wait_for("document.querySelectorAll('#importCsvModal .csvColumnRow').length === 2", "the columns")
                session.choose_csv_columns(("Title", "Start"))
                session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .nextButton").click()
                imported = wait_until(
                    lambda: (lambda events: events if len(events) == ROWS else None)(session.run(EVENTS)),
                    STEP,
                    f"the {ROWS} rows as events",
                )
                self.assertEqual(sorted(title for _, title in imported), sorted(f"Row {row}" for row in range(ROWS)))
                session.wait_for("!document.querySelector('#importCsvModal.in')", "the dialog closed")
                session.wait_for(
                    f"window.mainApp.timeline.selectedEvents.length === {ROWS}", "the imported events selected"
                )

                session.press_in_window(WINDOW_TITLE, "Control_L", "z", limit=STEP)
                wait_until(lambda: session.run(EVENTS) == [], STEP, "every imported event gone after Ctrl+Z")
                self.assertEqual(session.run("return window.mainApp.timeline.selectedEvents.length;"), 0)

                session.press_in_window(WINDOW_TITLE, "Control_L", "y", limit=STEP)
                back = wait_until(
                    lambda: (lambda events: events if len(events) == ROWS else None)(session.run(EVENTS)),
                    STEP,
                    "the imported events back after Ctrl+Y",
                )
                self.assertEqual(sorted(back), sorted(imported), "the same events, with their ids and titles")
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(LargeUndo))
    sys.exit(0 if result.wasSuccessful() else 1)
