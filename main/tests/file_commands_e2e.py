#!/usr/bin/python3
"""Saving and opening documents end to end, through WebKitWebDriver: file_commands_e2e.py <program>

The file dialogs answer from a script file (the program's "--dialog-script=", honoured only
under "--automation"). A timeline from the "Fiction" template is saved through the File menu's
"Save As..." as "Plan", which the dialog's type makes "Plan.orvelzip": the window's title names
it and Python's zipfile reads the archive. Closing the last window opens a new one on the welcome
screen, and the saved file leads the recent list it offers. An example document opened and closed
unchanged closes without asking about unsaved changes. A comma-separated file imported through
the File menu's "Import > CSV/Text..." and the two pages of its dialog (the columns chosen with
the mouse) becomes events; a file with a field past the import's limit (1 MiB) leaves the dialog
on its first page, as an unreadable file does, and adds nothing.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.by import By  # noqa: E402

from program_session import ProgramSession, wait_until, x_window_tree  # noqa: E402

PROGRAM = None

# The recent files the page offers in its File menu, by name.
RECENT_NAMES = """
const toolbar = window.appToolbar;
const find = (items) => {
  for (const item of items || []) {
    if (item.id === "openRecent") return item;
    const found = find(item.children);
    if (found) return found;
  }
  return null;
};
const recent = toolbar ? find(toolbar.menuBar.items) : null;
return recent && recent.children.length ? recent.children.map((o) => [o.id, o.text]) : null;
"""


def window_titles(pid, everything=False):
    """The titles (_NET_WM_NAME) of the program's document windows (GDK's hidden leader window,
    titled with the program's name, left out), and with `everything` its dialogs' as well."""
    tree = x_window_tree()
    titles = []
    for window in re.findall(r"^\s*(0x[0-9a-f]+) ", tree, re.MULTILINE):
        props = subprocess.run(
            ["xprop", "-id", window, "_NET_WM_PID", "_NET_WM_NAME"], capture_output=True, text=True
        ).stdout
        if re.search(r"_NET_WM_PID\(CARDINAL\) = %d\b" % pid, props):
            found = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', props)
            if not found:
                continue
            title = found.group(1)
            if title.startswith("Orvel Timeline 2") or (everything and title != "OrvelTimeline2"):
                titles.append(title)
    return titles


class FileCommands(unittest.TestCase):
    def test_save_as_then_close_the_last_window(self):
        session = ProgramSession(PROGRAM, own_display=True)
        self.script = os.path.join(session.run_dir, "dialogs.txt")
        self.folder = os.path.join(session.run_dir, "documents")
        os.makedirs(self.folder)
        session.arguments.append("--dialog-script=" + self.script)
        with session:
            try:
                session.driver.set_window_size(1280, 800)
                session.wait_for_welcome()
                session.choose_template("Fiction")
                path = self.save_as(session)
                self.close_and_offer_recent(session, path)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_csv_import_through_the_menu_and_a_refused_file(self):
        session = ProgramSession(PROGRAM, own_display=True)
        self.script = os.path.join(session.run_dir, "dialogs.txt")
        session.arguments.append("--dialog-script=" + self.script)
        good = os.path.join(session.run_dir, "events.csv")
        with open(good, "w", encoding="utf-8", newline="") as out:
            out.write("Title,Start,Notes\r\nLanding,1 Jan 2000,first\r\nHarvest,1 Mar 2000,\"two\nlines\"\r\n")
        refused = os.path.join(session.run_dir, "long note.csv")
        with open(refused, "w", encoding="utf-8", newline="") as out:
            out.write("Title,Start,Notes\r\nFlood,1 May 2000," + "n" * ((1 << 20) + 1) + "\r\n")
        with session:
            try:
                session.driver.set_window_size(1280, 800)
                session.wait_for_welcome()
                session.choose_template("Basic")
                self.import_csv(session, good)
                self.import_refused(session, refused)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def titles(self, session):
        return sorted(session.run("return window.mainApp.timeline.flattenedEventList().map((e) => e.get('title'));"))

    def open_import(self, session, path):
        self.answer_next_dialog(path)
        self.choose(session, "File", "import", "importCsv")
        session.wait_for(
            "!!document.querySelector('#importCsvModal.in .delimiterSelect')", "the import dialog on its first page"
        )
        self.assertEqual(os.path.getsize(self.script), 0, "the dialog took its answer")

    def import_csv(self, session, path):
        self.open_import(session, path)
        session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .headerRowBox").click()
        session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .nextButton").click()
        session.wait_for("document.querySelectorAll('#importCsvModal .csvColumnRow').length === 3", "the second page")
        session.choose_csv_columns(("Title", "Start"))
        button = session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .nextButton")
        self.assertEqual(button.text, "Import")
        self.assertTrue(button.is_enabled(), "Title and Start chosen, the import may run")
        button.click()
        wait_until(lambda: self.titles(session) == ["Harvest", "Landing"], 60, "the two rows as events")

    def import_refused(self, session, path):
        self.open_import(session, path)
        session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .headerRowBox").click()
        session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .nextButton").click()
        # The refusal is the second page not coming: give the program time to read the file and
        # answer, as it answered the first file at once.
        deadline = time.monotonic() + 8
        while time.monotonic() < deadline:
            self.assertFalse(
                session.run("return document.querySelectorAll('#importCsvModal .csvColumnRow').length > 0;"),
                "the dialog stays on its first page",
            )
            time.sleep(0.25)
        self.assertTrue(session.run("return !!document.querySelector('#importCsvModal.in .delimiterSelect');"))
        self.assertEqual(session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal .nextButton").text, "Next")
        session.driver.find_element(By.CSS_SELECTOR, "#importCsvModal [data-dismiss='modal']").click()
        session.wait_for("!document.querySelector('#importCsvModal.in')", "the dialog closed")
        self.assertEqual(self.titles(session), ["Harvest", "Landing"], "nothing imported")

    def test_an_example_opened_and_closed_unchanged_asks_nothing(self):
        # The build's example holds no display ids, as the conversion tool writes it: the view's
        # first numbering must not count as an edit.
        example = os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "..", "web", "The Quiet Harbour.orvelzip")
        session = ProgramSession(PROGRAM, own_display=True)
        path = os.path.join(session.run_dir, "Harbour.orvelzip")
        shutil.copyfile(example, path)
        session.arguments.append(path)
        with session:
            try:
                session.wait_for(
                    "!!window.mainApp && document.body.classList.contains('loaded')", "the example loaded in the page"
                )
                numbered = session.run(
                    "return window.mainApp.timeline.flattenedEventList().map((e) => e.get('displayId'));"
                )
                self.assertTrue(numbered and all(numbered), "every event shown with a display id")
                pid = session.program_pid()
                session.run(
                    "setTimeout(() => ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'closeDoc', false));"
                )
                seen = []
                wait_until(
                    lambda: seen.append(window_titles(pid, everything=True))
                    or "Unsaved Changes" in seen[-1]
                    or seen[-1] == ["Orvel Timeline 2 - Select Template"],
                    60,
                    "the window closed, or a question about it",
                )
                self.assertNotIn("Unsaved Changes", seen[-1], "a document closed unchanged asks nothing")
                os.kill(pid, signal.SIGTERM)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def answer_next_dialog(self, path, selected_type=None):
        with open(self.script, "a", encoding="utf-8") as script:
            script.write(path + ("" if selected_type is None else "\t%d" % selected_type) + "\n")

    def choose(self, session, menu_title, identifier, submenu_entry=None):
        titles = session.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle")
        [title] = [t for t in titles if t.text == menu_title]
        title.click()
        session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", f"the {menu_title} menu open")
        session.driver.find_element(By.CSS_SELECTOR, f'.ovMenuPopup [data-id="{identifier}"]').click()
        if submenu_entry is not None:
            session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 2", f"the {identifier} submenu")
            session.driver.find_element(By.CSS_SELECTOR, f'.ovMenuPopup [data-id="{submenu_entry}"]').click()

    def save_as(self, session):
        # The name without an extension: the dialog's one type gives it ".orvelzip".
        self.answer_next_dialog(os.path.join(self.folder, "Plan"), 0)
        self.choose(session, "File", "saveAsDoc")
        path = os.path.join(self.folder, "Plan.orvelzip")
        pid = session.program_pid()
        wait_until(lambda: "Orvel Timeline 2 - Plan" in window_titles(pid), 60, 'the title "Orvel Timeline 2 - Plan"')
        self.assertEqual(os.path.getsize(self.script), 0, "the dialog took its answer")
        with zipfile.ZipFile(path) as archive:
            self.assertIsNone(archive.testzip(), "every entry's CRC matches")
            names = archive.namelist()
            [timeline] = [n for n in names if n.endswith("timeline.json")]
            data = json.loads(archive.read(timeline).decode("utf-8"))
        self.assertIsInstance(data, dict)
        # The template the timeline was made from travels with it.
        self.assertIn("Character", json.dumps(data), "the Fiction template's entity types are saved")
        return path

    def close_and_offer_recent(self, session, path):
        pid = session.program_pid()
        # The close takes the page running the script with it, and the engine answers a script
        # whose page went before its result came back with an error: the close is asked for once
        # the script has returned.
        session.run("setTimeout(() => ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'closeDoc', false));")
        wait_until(
            lambda: window_titles(pid) == ["Orvel Timeline 2 - Select Template"],
            60,
            "one new window on the welcome screen in place of the closed one",
        )
        # The saved file leads the recent list that the new window's welcome screen and File menu
        # offer as "openRecent_0".
        recent = os.path.join(session.run_dir, "xdg_data_home", "Fernwick Labs", "Orvel Timeline 2", "RecentFiles.xml")
        with open(recent, encoding="utf-8") as text:
            first = re.search(r"<RecentFile>(.*?)</RecentFile>", text.read())
        self.assertIsNotNone(first)
        self.assertEqual(first.group(1), path)
        # The page that was driven went with its window, and the session with it; the program
        # goes on with the new window until it is told to end.
        os.kill(pid, signal.SIGTERM)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(FileCommands))
    sys.exit(0 if result.wasSuccessful() else 1)
