#!/usr/bin/python3
"""The page's dialogs from the keyboard end to end, through WebKitWebDriver: dialog_keys_e2e.py <program>

On a "Fiction" timeline: a title typed straight after Ctrl+N, with no wait for Add Event to open,
reaches the title whole. Escape closes the topmost of what is open in Add Event, one at a time:
the Parent list, the Color list, the calendar of the Start field, a role's entity menu, and last
the dialog itself, which sends nothing. Escape closes Add Entity and Find And Replace without
sending either.
"""

import os
import sys
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession  # noqa: E402

PROGRAM = None

# Counts the calls of the named bridge functions on their way to native code.
COUNT_CALLS = """
window.e2eCalls = {};
for (const name of arguments[0]) {
  const call = ApplicationInterface[name];
  window.e2eCalls[name] = [];
  ApplicationInterface[name] = function (...args) {
    window.e2eCalls[name].push(args.slice(1));
    return call.apply(this, args);
  };
}
"""

SHOWN = "(document.getElementById(arguments[0]) || {style: {}}).style.display === 'block'"
ADD_EVENT_OPEN = "document.getElementById('addEventModal').style.display === 'block'"


def shown(modal):
    return SHOWN.replace("arguments[0]", repr(modal))


class DialogKeys(unittest.TestCase):
    def test_a_title_typed_at_once_after_ctrl_n(self):
        self.run_steps(self.typing_ahead)

    def test_escape_closes_the_topmost_without_acting(self):
        def steps(session):
            self.escape_in_add_event(session)
            self.escape_in_other_dialogs(session)
            self.assertEqual(session.run("return window.e2eCalls;"), {"addEvent": [], "addEntity": [], "findAndReplace": []})

        self.run_steps(steps)

    def run_steps(self, steps):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.driver.set_window_size(1366, 768)
                session.wait_for_welcome()
                session.choose_template("Fiction")
                session.wait_until_still()
                session.run(COUNT_CALLS, ["addEvent", "addEntity", "findAndReplace"])
                steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"{self.id()}: {time.monotonic() - started:.1f} s")

    def css(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)

    def keys(self, session, *keys):
        ActionChains(session.driver).send_keys(*keys).perform()

    def escape(self, session):
        self.keys(session, Keys.ESCAPE)

    def typing_ahead(self, session):
        self.css(session, "#bounds").click()
        # The shortcut and the title in one go: nothing waits for the dialog.
        ActionChains(session.driver).key_down(Keys.CONTROL).send_keys("n").key_up(Keys.CONTROL).send_keys("Bruno arrives").perform()
        session.wait_for(ADD_EVENT_OPEN, "Add Event open")
        title = "document.querySelector('#addEventModal .titleField')"
        session.wait_for(f"document.activeElement === {title}", "the title taking the focus")
        self.assertEqual(session.run(f"return {title}.value;"), "Bruno arrives")

    def escape_in_add_event(self, session):
        self.css(session, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for(ADD_EVENT_OPEN, "Add Event open")
        # The Parent list (searchable), then Escape: the list closes, the dialog stays.
        self.css(session, "#addEventModal .parentHolder .bselect").click()
        parent_open = "document.querySelector('#addEventModal .parentHolder .bselect').classList.contains('open')"
        session.wait_for(parent_open, "the Parent list open")
        self.escape(session)
        session.wait_for("!" + parent_open, "the Parent list closed by Escape")
        self.assertTrue(session.run("return " + ADD_EVENT_OPEN + ";"), "Escape closed only the list")

        # The Color list, opened from the keyboard.
        self.css(session, "#addEventModal .colorHolder .bselect").click()
        color_open = "document.querySelector('#addEventModal .colorHolder .bselect').classList.contains('open')"
        session.wait_for(color_open, "the Color list open")
        self.escape(session)
        session.wait_for("!" + color_open, "the Color list closed by Escape")
        self.assertTrue(session.run("return " + ADD_EVENT_OPEN + ";"), "Escape closed only the Color list")

        # The Start field's calendar.
        self.css(session, "#addEventModal .ovCalendarIcon").click()
        calendar_open = "!!document.querySelector('.popover .ovCalendarPicker')"
        session.wait_for(calendar_open, "the calendar open")
        self.escape(session)
        session.wait_for("!" + calendar_open, "the calendar closed by Escape")
        self.assertTrue(session.run("return " + ADD_EVENT_OPEN + ";"), "Escape closed only the calendar")

        # A role's entity menu.
        self.css(session, "#addEventModal .addRoleEntityButton").click()
        menu_open = "[...document.querySelectorAll('.ovSearchableContextMenu')].some((m) => m.style.display === 'block')"
        session.wait_for(menu_open, "the entity menu open")
        self.escape(session)
        session.wait_for("!" + menu_open, "the entity menu closed by Escape")
        self.assertTrue(session.run("return " + ADD_EVENT_OPEN + ";"), "Escape closed only the menu")

        # Nothing else is open: Escape closes the dialog without adding the event.
        self.escape(session)
        session.wait_for("!(" + ADD_EVENT_OPEN + ")", "Add Event closed by Escape")

    def escape_in_other_dialogs(self, session):
        # Add Entity, from the toolbar's list of entity types.
        self.css(session, '#toolbarDiv [data-id="addEntity"]').click()
        session.wait_for("document.querySelectorAll('.ovMenuPopup [data-id^=\"addEntity\"]').length > 0", "the entity types listed")
        self.css(session, '.ovMenuPopup [data-id^="addEntity"]').click()
        session.wait_for(shown("addEntityModal"), "Add Entity open")
        session.wait_for("document.activeElement === document.querySelector('#addEntityModal .nameField')", "the name taking the focus")
        self.keys(session, "Harbour master")
        self.escape(session)
        session.wait_for("!(" + shown("addEntityModal") + ")", "Add Entity closed by Escape")

        # Find And Replace, a prompt, from its shortcut.
        self.css(session, "#bounds").click()
        ActionChains(session.driver).key_down(Keys.CONTROL).send_keys("h").key_up(Keys.CONTROL).perform()
        session.wait_for(shown("findReplaceModal"), "Find And Replace open")
        self.escape(session)
        session.wait_for("!(" + shown("findReplaceModal") + ")", "Find And Replace closed by Escape")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(DialogKeys))
    sys.exit(0 if result.wasSuccessful() else 1)
