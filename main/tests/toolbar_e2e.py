#!/usr/bin/python3
"""The page's menus and toolbar end to end, through WebKitWebDriver: toolbar_e2e.py <program>

The welcome screen's toolbar offers only what needs no document; a document's toolbar follows
the selection; a menu entry chosen with the mouse and a shortcut typed on the keyboard reach
the document and come back; the zoom slider zooms the view.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

EVENT_COUNT = "window.mainApp.timeline.flattenedEventList().length"


def button(session, identifier):
    return session.driver.find_element(By.CSS_SELECTOR, f'#toolbarDiv [data-id="{identifier}"]')


def is_disabled(element):
    return "disabled" in (element.get_attribute("class") or "").split()


class ToolbarMainPath(unittest.TestCase):
    def test_menus_toolbar_and_shortcuts_reach_the_document(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.driver.set_window_size(1280, 800)
                self.welcome_steps(session)
                self.document_steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0, "the program's exit status once its window closed")
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"toolbar: {time.monotonic() - started:.1f} s")

    def open_menu(self, session, title):
        titles = session.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle")
        [element] = [t for t in titles if t.text == title]
        element.click()
        session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", f"the {title} menu open")
        return session.driver.find_element(By.CSS_SELECTOR, ".ovMenuPopup")

    def welcome_steps(self, session):
        session.wait_for_welcome()
        session.wait_for("!!window.appToolbar", "the welcome screen's toolbar")
        for identifier in ("addEvent", "delete", "search", "zoom", "inspector"):
            with self.subTest(toolbar_item=identifier):
                self.assertTrue(is_disabled(button(session, identifier)), "no toolbar command works without a document")
        menu = self.open_menu(session, "File")
        rows = {row.get_attribute("data-id"): is_disabled(row) for row in menu.find_elements(By.CSS_SELECTOR, ".ovMenuEntry")}
        self.assertEqual(
            sorted(identifier for identifier, disabled in rows.items() if not disabled),
            sorted(["newDoc", "openDoc", "openRecent", "preferences", "exit"]),
        )
        ActionChains(session.driver).send_keys(Keys.ESCAPE).perform()
        session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 0", "Escape closing the menu")

    def document_steps(self, session):
        session.choose_template("Basic")
        session.wait_for("!document.getElementById('toolbarText-search-input').disabled", "the document's toolbar")
        self.assertFalse(is_disabled(button(session, "addEvent")))
        self.assertTrue(is_disabled(button(session, "findNext")), "find next waits for a search")
        self.assertTrue(is_disabled(button(session, "delete")), "nothing is selected in a new timeline")
        before = session.run("return " + EVENT_COUNT + ";")

        session.run(
            "ApplicationInterface.addEvent(window.timelineDocumentId, 'Launch', 'Blue', '', false, "
            "'1 Jan 2000', '1 day', '{}');"
        )
        session.wait_for(EVENT_COUNT + " === " + str(before + 1), "the added event in the page")
        wait_until(lambda: not is_disabled(button(session, "delete")), 60, "Delete enabled by the new selection")

        # Undo with the mouse, through the Edit menu.
        menu = self.open_menu(session, "Edit")
        undo = menu.find_element(By.CSS_SELECTOR, '[data-id="undo"]')
        self.assertFalse(is_disabled(undo), "the document has something to undo")
        undo.click()
        session.wait_for(EVENT_COUNT + " === " + str(before), "the event undone from the menu")
        wait_until(lambda: is_disabled(button(session, "delete")), 60, "Delete disabled once nothing is selected")

        # Redo with the keyboard.
        session.driver.find_element(By.CSS_SELECTOR, "#bounds").click()
        ActionChains(session.driver).key_down(Keys.CONTROL).send_keys("y").key_up(Keys.CONTROL).perform()
        session.wait_for(EVENT_COUNT + " === " + str(before + 1), "the event redone by Ctrl+Y")

        # The zoom slider zooms the view to a finite scale above 0.
        scale = session.run("return window.mainApp.getUnitScale();")
        slider = session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="zoom"] input')
        session.run("arguments[0].focus();", slider)
        ActionChains(session.driver).send_keys(Keys.ARROW_LEFT * 10).perform()
        changed = wait_until(
            lambda: (lambda s: s if s != scale else None)(session.run("return window.mainApp.getUnitScale();")),
            60,
            "the unit scale changed by the slider",
        )
        self.assertTrue(0 < changed < float("inf"), changed)
        self.assertGreater(changed, scale, "moving the slider left zooms out")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(ToolbarMainPath))
    sys.exit(0 if result.wasSuccessful() else 1)
