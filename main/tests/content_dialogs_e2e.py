#!/usr/bin/python3
"""Add Event and Manage Entities end to end, through WebKitWebDriver: content_dialogs_e2e.py <program>

On a "Basic" timeline: Add Event opened from the toolbar takes "Battle" typed at once (every key
reaches the typing-ahead catcher), sends `addEvent` once with that title, and the page's copy of
the document holds the event after the update. Manage Entities adds "New Entity" to "Person"
with its + button; the list shows it once the document pushes the lists back, and grouping by
"Person" gives it a lane. A reminder added in the Notifications panel, ticked and cleared sends
`deleteTodos` with its id and leaves the list.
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

# Counts the calls of the named bridge functions on their way to native code, and notes where
# each key goes.
INSTRUMENT = """
window.e2eCalls = {};
for (const name of arguments[0]) {
  const call = ApplicationInterface[name];
  window.e2eCalls[name] = [];
  ApplicationInterface[name] = function (...args) {
    window.e2eCalls[name].push(args.slice(1));
    return call.apply(this, args);
  };
}
// An element is named by its id, or by its first two classes: the title field adds "invalid" to
// its classes while it is empty.
const nameOf = (element) => element.id || [...element.classList].slice(0, 2).join(" ");
window.e2eKeys = [];
document.addEventListener("keydown", (e) => window.e2eKeys.push(nameOf(e.target)), true);
// Each call that moves the focus, with how many keys had come before it. The calls are counted, not
// the focus events: the engine holds those back while its window is not the active one.
window.e2eFocus = [];
const focus = HTMLElement.prototype.focus;
HTMLElement.prototype.focus = function (...args) {
  window.e2eFocus.push([nameOf(this), window.e2eKeys.length]);
  return focus.apply(this, args);
};
"""

EVENT_TITLES = "return window.mainApp.timeline.events().models.map((e) => e.get('title'));"


class ContentDialogs(unittest.TestCase):
    def test_add_event_and_manage_entities(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"content dialogs: {time.monotonic() - started:.1f} s")

    def css(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)

    def steps(self, session):
        session.driver.set_window_size(1280, 900)
        session.wait_for_welcome()
        session.choose_template("Basic")
        session.run(INSTRUMENT, ["addEvent", "addEntity", "toolbarItemClick", "deleteTodos"])

        # Add Event: "Battle" typed as soon as the dialog has opened.
        self.css(session, '#toolbarDiv [data-id="addEvent"]').click()
        # The catcher holds the focus for half a second only, which a slow poll can miss: wait for
        # the call that gave it the focus instead.
        session.wait_for(
            "document.getElementById('addEventModal').style.display === 'block' && window.e2eFocus.some(([target]) => target === 'modalInputCatcher')",
            "Add Event open with the catcher focused",
        )
        ActionChains(session.driver).send_keys("Battle").perform()
        # The engine may hand the page the last keys after WebDriver's call returns.
        session.wait_for("window.e2eKeys.length >= 6", "the six keys reaching the page")
        keys = session.run("return window.e2eKeys;")
        focus_calls = session.run("return window.e2eFocus;")
        # Keys go to the catcher until its half second ends, then to the title field; on a loaded
        # machine the last ones may come after it. None is lost either way (the title below).
        caught = keys.count("modalInputCatcher")
        if caught == 0:
            # WebDriver's first key can come after the half second on a loaded machine; then the
            # title field must already have taken the focus before any key came.
            handovers = [before for target, before in focus_calls if target == "form-control titleField"]
            self.assertEqual(handovers[:1], [0], f"the first key reaches the catcher while it holds the focus: keys {keys}, focus {focus_calls}")
        self.assertEqual(keys, ["modalInputCatcher"] * caught + ["form-control titleField"] * (6 - caught), focus_calls)
        session.wait_for("document.querySelector('#addEventModal .titleField').value === 'Battle'", "the title taking the typed text")
        button = self.css(session, "#addEventModal .addEventButton")
        session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
        button.click()
        session.wait_for("document.getElementById('addEventModal').style.display === 'none'", "Add Event closed")
        calls = session.run("return window.e2eCalls.addEvent;")
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(calls[0][0], "Battle")
        self.assertEqual(calls[0][3], False)
        self.assertEqual(calls[0][5], "0")
        session.wait_for("window.mainApp.timeline.events().models.some((e) => e.get('title') === 'Battle')", "the page's copy holding Battle")
        self.assertEqual(session.run(EVENT_TITLES).count("Battle"), 1)

        # Manage Entities: + on "Person".
        self.css(session, '#toolbarDiv [data-id="manageEntities"]').click()
        session.wait_for("document.getElementById('manageEntitiesModal').style.display === 'block'", "Manage Entities open")
        headings = [h for h in session.driver.find_elements(By.CSS_SELECTOR, "#manageEntitiesModal .ovEditorGroupHeading") if h.text.strip().startswith("Person")]
        self.assertEqual(len(headings), 1)
        headings[0].click()
        self.css(session, "#manageEntitiesModal .addEntityButton").click()
        session.wait_for(
            "[...document.querySelectorAll('#manageEntitiesModal .ovEditorGroup.open .ovEditorItem.selected .ovEditorItemName')].map((n) => n.textContent).join() === 'New Entity'",
            "New Entity listed and selected",
        )
        added = session.run("return window.e2eCalls.addEntity;")
        self.assertEqual([c[0] for c in added], ["New Entity"])
        session.wait_for(
            "document.activeElement === document.querySelector('#manageEntitiesModal .nameField')",
            "the name field focused",
        )
        entity_id = session.wait_for(
            "(window.mainApp.timeline.entities().models.find((e) => e.get('name') === 'New Entity') || {}).id",
            "the page's copy holding New Entity",
        )
        self.css(session, "#manageEntitiesModal .doneButton").click()
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'lanePerson', false);")
        session.wait_for(
            f"window.mainApp.timeline.get('laneTypeName') === 'Person' && Object.keys(window.mainApp.timeline.get('laneIds') || {{}}).map((k) => k.toUpperCase()).includes('{entity_id}'.toUpperCase())",
            "a Person lane for New Entity",
        )

        # A reminder: added, ticked, cleared.
        self.css(session, '#toolbarDiv [data-id="notifications"]').click()
        session.wait_for("window.mainApp.notificationManager && window.mainApp.notificationManager.isShown", "the Notifications panel")
        entry = self.css(session, ".ovNotifications .todoEntry")
        entry.click()
        entry.send_keys("Check the tide tables", Keys.ENTER)
        todo_id = session.wait_for(
            "(window.mainApp.timeline.get('todos').find((t) => t.text === 'Check the tide tables') || {}).id",
            "the reminder in the page's copy",
        )
        session.wait_for(f"!!document.querySelector('.ovNotifications .todoRow[data-id=\"{todo_id}\"]')", "the reminder listed")
        self.css(session, f'.ovNotifications .todoRow[data-id="{todo_id}"] .todoComplete').click()
        session.wait_for("!!document.querySelector('.ovNotifications .clearCompletedButton')", "Clear completed offered")
        self.css(session, ".ovNotifications .clearCompletedButton").click()
        session.wait_for("window.mainApp.timeline.get('todos').length === 0", "the reminder gone")
        self.assertEqual(session.run("return window.e2eCalls.deleteTodos;"), [[todo_id]])
        session.wait_for("!document.querySelector('.ovNotifications .todoRow')", "the list empty")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(ContentDialogs))
    sys.exit(0 if result.wasSuccessful() else 1)
