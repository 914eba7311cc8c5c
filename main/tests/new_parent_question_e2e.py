#!/usr/bin/python3
"""The New Parent question must be answered, end to end, through WebKitWebDriver:
new_parent_question_e2e.py <program>

On a "Basic" timeline with "Phase 2" (three days, no parent): Ctrl+N, the title "Copy-edit",
Parent "Phase 2", Add Event. Add Event closes and the question "Convert 'Phase 2' to Parent"
stands over the page, the new event waiting for its answer. Escape, a click beside the question
and a second Ctrl+N each leave it as it is, with Add Event not opened over it; "No" then adds
"Copy-edit" under "Phase 2" and nothing else. With "Phase 3", "Review" and "Yes", the question
keeps Phase 3's start and end as the children "Start of Phase 3" and "End of Phase 3" beside
"Review". Escape and Ctrl+N are pressed on the display's keyboard (XTest), as a user's are, so
they pass through the window before the page.
"""

import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import run_in_program, wait_until  # noqa: E402

PROGRAM = None

WINDOW_TITLE = "Orvel Timeline 2 - Untitled"
ADD_EVENT_OPEN = "document.getElementById('addEventModal').style.display === 'block'"
QUESTION_OPEN = "document.getElementById('newParentModal').style.display === 'block'"

# Notes each key the page gets and each time native code opens Add Event, and counts the calls of
# addEvent on their way to native code.
INSTRUMENT = """
window.e2eKeys = [];
document.addEventListener("keydown", (e) => window.e2eKeys.push(e.key), true);
window.e2eAddEventOpened = 0;
const show = window.mainApp.showAddEventModal;
window.mainApp.showAddEventModal = function (...args) {
  window.e2eAddEventOpened += 1;
  return show.apply(this, args);
};
window.e2eAdded = [];
const add = ApplicationInterface.addEvent;
ApplicationInterface.addEvent = function (...args) {
  window.e2eAdded.push(args.slice(1));
  return add.apply(this, args);
};
"""

# The titles of an event's children, by the event's title.
CHILDREN = """
const parent = window.mainApp.timeline.flattenedEventList().find((e) => e.get('title') === arguments[0]);
return parent ? parent.children.models.map((e) => e.get('title')).sort() : null;
"""


class NewParentQuestion(unittest.TestCase):
    def test_the_question_waits_for_its_answer(self):
        def steps(session):
            session.driver.set_window_size(1366, 768)
            session.wait_for_welcome()
            session.choose_template("Basic")
            session.wait_until_still()
            session.run(INSTRUMENT)
            self.answered(session, "Phase 2", "Copy-edit", ".noButton", ["Copy-edit"], unanswered_ways=True)
            self.answered(session, "Phase 3", "Review", ".yesButton", ["End of Phase 3", "Review", "Start of Phase 3"])

        run_in_program(self, PROGRAM, steps)

    def css(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)

    def keys(self, session, *keys):
        ActionChains(session.driver).send_keys(*keys).perform()

    def press(self, session, *keys):
        """The keys pressed together on the display's keyboard, in the document window; returns
        once the page has the last of them."""
        before = session.run("return window.e2eKeys.length;")
        session.press_in_window(WINDOW_TITLE, *keys)
        session.wait_for(f"window.e2eKeys.length >= {before + len(keys)}", f"{'+'.join(keys)} reaching the page")

    def add_event(self, session, title, duration=None, parent=None):
        """Add Event from the toolbar: the title, a duration and a parent chosen as a user does."""
        self.css(session, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for(ADD_EVENT_OPEN, "Add Event open")
        session.wait_for("document.activeElement === document.querySelector('#addEventModal .titleField')", "the title taking the focus")
        self.keys(session, title)
        if duration:
            self.css(session, "#addEventModal .durationField").click()
            ActionChains(session.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).send_keys(duration, Keys.TAB).perform()
        if parent:
            self.css(session, "#addEventModal .parentHolder .bselect").click()
            session.wait_for("document.querySelector('#addEventModal .parentHolder .bselect').classList.contains('open')", "the Parent list open")
            self.keys(session, parent, Keys.ENTER)
            session.wait_for(f"document.querySelector('#addEventModal .parentHolder .bselect-label').textContent.endsWith({parent!r})", f"{parent} chosen")
        session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
        self.css(session, "#addEventModal .addEventButton").click()

    def answered(self, session, parent, title, answer, children, unanswered_ways=False):
        self.add_event(session, parent, duration="3 days")
        session.wait_for(f"window.mainApp.timeline.flattenedEventList().some((e) => e.get('title') === {parent!r})", f"{parent} added")
        session.wait_until_still()
        added = len(session.run("return window.e2eAdded;"))

        self.add_event(session, title, parent=parent)
        session.wait_for(QUESTION_OPEN, "the New Parent question")
        self.assertEqual(self.css(session, "#newParentModal .modal-title").text, f"Convert '{parent}' to Parent")
        self.assertFalse(session.run("return " + ADD_EVENT_OPEN + ";"), "Add Event closed before the question")

        self.press(session, "Escape")
        session.wait_until_still()
        self.assertTrue(session.run("return " + QUESTION_OPEN + ";"), "Escape leaves the question open")

        if unanswered_ways:
            # A click beside the question, on what covers the page around it.
            beside = session.run(
                "const e = document.elementFromPoint(5, window.innerHeight - 5);"
                "return e === document.getElementById('newParentModal') || e.classList.contains('modal-backdrop');"
            )
            self.assertTrue(beside, "the question covers the page")
            chain = ActionChains(session.driver, duration=0)
            chain.w3c_actions.pointer_action.move_to_location(5, session.run("return window.innerHeight;") - 5)
            chain.w3c_actions.key_action.pause()
            chain.click().perform()
            session.wait_until_still()
            self.assertTrue(session.run("return " + QUESTION_OPEN + ";"), "a click beside leaves the question open")

            # Ctrl+N again: native code answers with Add Event, which must not take the question's place.
            opened = session.run("return window.e2eAddEventOpened;")
            self.press(session, "Control_L", "n")
            session.wait_for(f"window.e2eAddEventOpened > {opened}", "native code opening Add Event again")
            session.wait_until_still()
            self.assertTrue(session.run("return " + QUESTION_OPEN + ";"), "a second Ctrl+N leaves the question open")
            self.assertFalse(session.run("return " + ADD_EVENT_OPEN + ";"), "Add Event waits for the answer")

        self.assertEqual(session.run("return window.e2eAdded;")[added:], [], "nothing is added before the answer")
        self.css(session, "#newParentModal " + answer).click()
        session.wait_for("!(" + QUESTION_OPEN + ")", "the question answered")
        wait_until(lambda: len(session.run(CHILDREN, parent) or []) >= len(children), 60, f"the children of {parent}")
        self.assertEqual(session.run(CHILDREN, parent), children)
        calls = session.run("return window.e2eAdded;")[added:]
        self.assertEqual([(call[0], call[3]) for call in calls], [(title, answer == ".yesButton")])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(NewParentQuestion))
    sys.exit(0 if result.wasSuccessful() else 1)
