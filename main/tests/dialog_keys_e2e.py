#!/usr/bin/python3
"""The page's dialogs from the keyboard end to end, through WebKitWebDriver: dialog_keys_e2e.py <program>

On a "Fiction" timeline: a title typed straight after Ctrl+N, with no wait for Add Event to open,
reaches the title whole. Escape closes the topmost of what is open in Add Event, one at a time:
the Parent list, the Color list, the calendar of the Start field, a role's entity menu, and last
the dialog itself, which sends nothing. Escape closes Add Entity and Find And Replace without
sending either.
"""

import json
import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import run_in_program  # noqa: E402

PROGRAM = None

SHOWN = "(document.getElementById(arguments[0]) || {style: {}}).style.display === 'block'"
ADD_EVENT_OPEN = "document.getElementById('addEventModal').style.display === 'block'"


# Whether a click at the middle of the element the selector names reaches it.
REACHABLE = (
    "(() => { const e = document.querySelector(%s); if (!e) return false;"
    " const r = e.getBoundingClientRect(); const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
    " return !!at && (at === e || e.contains(at)); })()"
)

# What opens over Add Event: its name, what is clicked, and the page expression that says it is open.
OVER_ADD_EVENT = [
    (
        "the Parent list",
        "#addEventModal .parentHolder .bselect",
        "document.querySelector('#addEventModal .parentHolder .bselect').classList.contains('open')",
    ),
    (
        "the Color list",
        "#addEventModal .colorHolder .bselect",
        "document.querySelector('#addEventModal .colorHolder .bselect').classList.contains('open')",
    ),
    ("the Start field's calendar", "#addEventModal .ovCalendarIcon", "!!document.querySelector('.popover .ovCalendarPicker')"),
    (
        "a role's entity menu",
        "#addEventModal .addRoleEntityButton",
        "[...document.querySelectorAll('.ovSearchableContextMenu')].some((m) => m.style.display === 'block')",
    ),
]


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
        def on_fiction(session):
            session.driver.set_window_size(1366, 768)
            session.wait_for_welcome()
            session.choose_template("Fiction")
            session.wait_until_still()
            session.count_calls(["addEvent", "addEntity", "findAndReplace"])
            steps(session)

        run_in_program(self, PROGRAM, on_fiction)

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
        # Each opened over the dialog, then Escape: it closes, the dialog stays.
        for what, opener, is_open in OVER_ADD_EVENT:
            # The list just closed may still cover the next opener for a moment on a busy machine:
            # the click waits until it would reach the opener, as a user's would.
            session.wait_for(REACHABLE % json.dumps(opener), f"the opener of {what} uncovered")
            self.css(session, opener).click()
            session.wait_for(is_open, f"{what} open")
            self.escape(session)
            session.wait_for(f"!({is_open})", f"{what} closed by Escape")
            self.assertTrue(session.run("return " + ADD_EVENT_OPEN + ";"), f"Escape closed only {what}")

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
