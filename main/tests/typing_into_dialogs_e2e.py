#!/usr/bin/python3
"""A field chosen while a dialog opens keeps what is typed into it, end to end, through
WebKitWebDriver: typing_into_dialogs_e2e.py <program>

On a "Basic" timeline: Ctrl+N, a click into Add Event's Start field within 200 ms of the dialog's
opening, then a date typed a key every 50 ms. Keys typed in the first half second after a dialog
opens are kept for its title; a click into another field before then must keep the focus there,
so every key reaches Start and the title holds none of them; the event then added starts at that
date (Python's datetime gives the page's timestamp).

The page notes when the dialog opened, where and when the click came and where each key went. A
run whose click came before the dialog was there, or 200 ms or more after it opened, proves
nothing: it is tried again with the pause before the click made shorter or longer, and the test
fails after a few such runs.
"""

import datetime
import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import run_in_program  # noqa: E402

PROGRAM = None

TYPED = "12 Jun 2027 5:30am"
# The page's timestamp of that date: seconds from 1 January of the year 1.
TYPED_AT = (datetime.datetime(2027, 6, 12, 5, 30) - datetime.datetime(1, 1, 1)) // datetime.timedelta(seconds=1)
KEY_SECONDS = 0.05
# How soon after the dialog opens the click must come, and when the title would take the keys.
CLICK_WITHIN_MS = 200
HAND_OVER_MS = 500
ATTEMPTS = 6

ADD_EVENT_OPEN = "document.getElementById('addEventModal').style.display === 'block'"

# Notes the times (the page's clock) at which Add Event opens, each press of the mouse and each
# key, with the element it reached.
INSTRUMENT = """
const nameOf = (e) => (e === document.body ? "body" : e.id || [...e.classList].slice(0, 2).join(" "));
const modal = document.getElementById("addEventModal");
window.e2eLog = { opened: [], downs: [], keys: [] };
let shown = false;
new MutationObserver(() => {
  const now = modal.style.display === "block";
  if (now && !shown) window.e2eLog.opened.push(performance.now());
  shown = now;
}).observe(modal, { attributes: true, attributeFilter: ["style"] });
document.addEventListener("mousedown", (e) => window.e2eLog.downs.push([performance.now(), nameOf(e.target)]), true);
document.addEventListener("keydown", (e) => window.e2eLog.keys.push([performance.now(), nameOf(e.target), e.key]), true);
"""
CLEAR_LOG = "window.e2eLog.opened = []; window.e2eLog.downs = []; window.e2eLog.keys = [];"

START = "form-control startField"
TITLE = "form-control titleField"


class TypingIntoDialogs(unittest.TestCase):
    def test_a_field_clicked_while_add_event_opens_keeps_the_date_typed(self):
        def steps(session):
            session.driver.set_window_size(1280, 900)
            session.wait_for_welcome()
            session.choose_template("Basic")
            session.wait_until_still()
            session.run(INSTRUMENT)
            self.typed_into_start(session)

        run_in_program(self, PROGRAM, steps)

    def ctrl_n(self, chain):
        return chain.key_down(Keys.CONTROL).send_keys("n").key_up(Keys.CONTROL)

    def close_add_event(self, session):
        while session.run("return " + ADD_EVENT_OPEN + ";"):
            ActionChains(session.driver).send_keys(Keys.ESCAPE).perform()
            session.wait_until_still()

    def typed_into_start(self, session):
        # Where Start lies, and how long Ctrl+N takes to open the dialog here.
        self.css(session, "#bounds").click()
        self.ctrl_n(ActionChains(session.driver)).perform()
        session.wait_for(ADD_EVENT_OPEN, "Add Event open")
        box = session.run("return document.querySelector('#addEventModal .startField').getBoundingClientRect().toJSON();")
        log = session.run("return window.e2eLog;")
        ctrl_n_at = [at for at, _, key in log["keys"] if key.lower() == "n"][-1]
        opening_ms = log["opened"][-1] - ctrl_n_at
        self.close_add_event(session)
        x, y = int(box["x"] + box["width"] / 2), int(box["y"] + box["height"] / 2)

        pause_ms = opening_ms + 60
        tries = []
        for _ in range(ATTEMPTS):
            session.run(CLEAR_LOG)
            chain = self.ctrl_n(ActionChains(session.driver, duration=0)).pause(pause_ms / 1000)
            chain.w3c_actions.pointer_action.move_to_location(x, y)
            chain.w3c_actions.key_action.pause()
            # The field's date is replaced: Ctrl+A selects it, as a user would, then the keys.
            chain.click().key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL)
            for key in TYPED:
                chain.send_keys(key).pause(KEY_SECONDS)
            chain.perform()
            # Control and N, Control and A, then the date.
            session.wait_for(f"window.e2eLog.keys.length >= {len(TYPED) + 4}", "every key reaching the page")
            session.wait_for(f"window.e2eLog.opened.length > 0 && performance.now() - window.e2eLog.opened[0] > {HAND_OVER_MS + 200}", "the half second over")
            log = session.run("return window.e2eLog;")
            opened = log["opened"][0] if log["opened"] else None
            down_at, down_on = log["downs"][-1]
            since_open = None if opened is None else down_at - opened
            tries.append((round(pause_ms), None if since_open is None else round(since_open), down_on))
            if since_open is not None and 0 <= since_open < CLICK_WITHIN_MS and down_on == START:
                break
            # Too soon: the click reached the page under the dialog; too late: try a shorter pause.
            pause_ms = pause_ms + 50 if since_open is None or since_open < 0 or down_on != START else max(0, pause_ms - (since_open - CLICK_WITHIN_MS / 2))
            self.close_add_event(session)
        else:
            self.fail(f"no run clicked Start within {CLICK_WITHIN_MS} ms of the dialog opening (pause ms, click ms after opening, clicked): {tries}")

        keys = [(round(at - opened), target) for at, target, _ in log["keys"] if at > down_at][2:]
        print(f"clicked Start {since_open:.0f} ms after Add Event opened (runs: {tries}); keys at (ms after opening, field): {keys}")
        self.assertTrue(any(at > HAND_OVER_MS for at, _ in keys), "some keys came after the half second")
        self.assertEqual([target for _, target in keys], [START] * len(TYPED), "every key reached Start")
        title = "document.querySelector('#addEventModal .titleField')"
        self.assertEqual(session.run(f"return {title}.value;"), "", "the title holds nothing of the date")
        self.assertEqual(session.run("return document.activeElement.className;").split()[:2], START.split())

        # Start holds the date as typed, and the event added with a title starts there.
        self.assertEqual(session.run("return document.querySelector('#addEventModal .startField').value;"), TYPED)
        self.css(session, "#addEventModal .titleField").click()
        ActionChains(session.driver).send_keys("Launch").perform()
        session.wait_for(f"{title}.value === 'Launch'", "the title typed")
        session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
        self.css(session, "#addEventModal .addEventButton").click()
        start = session.wait_for(
            "window.mainApp.timeline.flattenedEventList().filter((e) => e.get('title') === 'Launch').map((e) => e.get('startTS'))[0]",
            "the event in the page's copy",
        )
        self.assertEqual(start, TYPED_AT)

    def css(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(TypingIntoDialogs))
    sys.exit(0 if result.wasSuccessful() else 1)
