#!/usr/bin/python3
"""The document window's menu and toolbar commands end to end, through WebKitWebDriver:
window_commands_e2e.py <program>

A search typed into the toolbar's field finds and selects an event and enables the find steps;
the Edit menu's Cut and Paste move the selected event out and back; the View menu's inspector
toggle and the toolbar's inspector button agree; clearing the search disables the find steps.
A timeline saved as a file (the save dialog answering from a script file) and closed from the
File menu leaves a new window on the welcome screen, whose first recent file opens it again.
"""

import os
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.common.exceptions import NoSuchWindowException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

EVENT_TITLES = "window.mainApp.timeline.flattenedEventList().map((e) => e.get('title')).sort().join(',')"
SELECTED = "window.mainApp.timeline.selectedEvents.length"


def button(session, identifier):
    return session.driver.find_element(By.CSS_SELECTOR, f'#toolbarDiv [data-id="{identifier}"]')


def is_disabled(element):
    return "disabled" in (element.get_attribute("class") or "").split()


class ScriptedDialogSession(ProgramSession):
    """A program run whose file dialogs answer from "dialogs.txt" in the run's folder."""

    def __init__(self, program):
        super().__init__(program)
        self.dialog_script = os.path.join(self.run_dir, "dialogs.txt")
        self.arguments.append("--dialog-script=" + self.dialog_script)

    def answer_dialog(self, path):
        with open(self.dialog_script, "a", encoding="utf-8") as out:
            out.write(path + "\n")


class WindowCommands(unittest.TestCase):
    def test_search_edit_menu_and_inspector_commands(self):
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.driver.set_window_size(1280, 800)
                session.wait_for_welcome()
                session.choose_template("Basic")
                session.wait_for("!document.getElementById('toolbarText-search-input').disabled", "the toolbar")
                self.search_and_edit(session)
                self.inspector(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_closing_the_last_window_leaves_one_that_reopens_the_file(self):
        with ScriptedDialogSession(PROGRAM) as session:
            try:
                session.driver.set_window_size(1280, 800)
                session.wait_for_welcome()
                session.choose_template("Basic")
                session.run(
                    "ApplicationInterface.addEvent(window.timelineDocumentId, 'Launch', 'Blue', '', false, "
                    "'1 Jan 2000', '2 days', '{}');"
                )
                session.wait_for(EVENT_TITLES + " === 'Launch'", "the event")
                path = os.path.join(session.run_dir, "Plan.orvelzip")
                session.answer_dialog(path)
                first = session.driver.current_window_handle
                session.driver.find_element(By.CSS_SELECTOR, "#bounds").click()
                self.choose(session, "File", "saveAsDoc")
                wait_until(lambda: os.path.isfile(path), 60, "the saved file")
                with zipfile.ZipFile(path) as archive:
                    self.assertIsNone(archive.testzip())

                # Close from the File menu: the window goes and a new one shows the welcome screen.
                self.choose(session, "File", "closeDoc")
                other = wait_until(
                    lambda: [h for h in session.driver.window_handles if h != first] or None,
                    60,
                    "a new window after closing the last one",
                )
                self.assertEqual(len(other), 1)
                wait_until(lambda: first not in session.driver.window_handles, 60, "the closed window gone")
                session.driver.switch_to.window(other[0])
                session.wait_for_welcome()

                # File > Open Recent > its first entry opens the saved timeline in this window.
                session.wait_for("window.welcomeScreen.recentFiles.length === 1", "the recent file listed")
                self.choose(session, "File", "openRecent", submenu_entry="openRecent_0")
                session.wait_for(
                    "!!window.mainApp && document.body.classList.contains('loaded')", "the recent file opened"
                )
                session.wait_for(EVENT_TITLES + " === 'Launch'", "the saved event back")
                self.assertEqual(session.driver.window_handles, other)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def choose(self, session, menu_title, identifier, submenu_entry=None):
        titles = session.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle")
        [title] = [t for t in titles if t.text == menu_title]
        title.click()
        session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", f"the {menu_title} menu open")
        entry = session.driver.find_element(By.CSS_SELECTOR, f'.ovMenuPopup [data-id="{identifier}"]')
        self.assertFalse(is_disabled(entry), identifier)
        try:
            entry.click()
        except NoSuchWindowException:
            # Closing may take the window away before the click's reply; the caller checks it went.
            if identifier != "closeDoc":
                raise
        if submenu_entry is not None:
            session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 2", f"the {identifier} submenu")
            item = session.driver.find_element(By.CSS_SELECTOR, f'.ovMenuPopup [data-id="{submenu_entry}"]')
            item.click()

    def search_and_edit(self, session):
        for title, date in (("Launch", "1 Jan 2000"), ("Landing", "9 Jan 2000")):
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
                "arguments[1], '2 days', '{}');",
                title,
                date,
            )
        session.wait_for(EVENT_TITLES + " === 'Landing,Launch'", "the two events")
        session.driver.find_element(By.CSS_SELECTOR, "#bounds").click()
        self.assertTrue(is_disabled(button(session, "findNext")), "no search yet")

        # The search field, typed into: native code searches and the page selects what it found.
        search = session.driver.find_element(By.ID, "toolbarText-search-input")
        search.click()
        search.send_keys("Launch" + Keys.ENTER)
        wait_until(lambda: not is_disabled(button(session, "findNext")), 60, "Find Next enabled by the search")
        self.assertFalse(is_disabled(button(session, "findPrevious")))
        session.wait_for(SELECTED + " === 1", "the found event selected")
        found = session.run(
            "const t = window.mainApp.timeline; return t.findEvent(t.selectedEvents[0]).get('title');"
        )
        self.assertEqual(found, "Launch")

        # Cut from the Edit menu takes the selected event out; Paste brings it back. The search
        # field gives up the focus first (a click on the timeline's empty space would deselect).
        session.run("document.activeElement.blur();")
        self.choose(session, "Edit", "cut")
        session.wait_for(EVENT_TITLES + " === 'Landing'", "the found event cut")
        session.run("document.activeElement.blur();")
        self.choose(session, "Edit", "paste")
        session.wait_for(EVENT_TITLES + " === 'Landing,Launch'", "the event pasted back")

        # Clearing the field clears the search and disables the find steps again.
        search.click()
        search.send_keys(Keys.ESCAPE)
        wait_until(lambda: is_disabled(button(session, "findNext")), 60, "Find Next disabled without a search")
        self.assertTrue(is_disabled(button(session, "findPrevious")))

    def inspector(self, session):
        state = "window.appToolbar.getState('inspector')"
        opened = session.run("return " + state + ";")
        session.driver.find_element(By.CSS_SELECTOR, "#bounds").click()
        self.choose(session, "View", "toggleInspector")
        session.wait_for(state + " === " + ("false" if opened else "true"), "the inspector toggled from the menu")
        # The toolbar's button turns it back, and the menu's toggle follows the document's state.
        button(session, "inspector").click()
        session.wait_for(state + " === " + ("true" if opened else "false"), "the inspector toggled by its button")
        self.choose(session, "View", "toggleInspector")
        session.wait_for(state + " === " + ("false" if opened else "true"), "the menu toggling it once more")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(WindowCommands))
    sys.exit(0 if result.wasSuccessful() else 1)
