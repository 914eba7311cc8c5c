#!/usr/bin/python3
"""The page's controls driven by keys in the main page, through WebKitWebDriver:
page_controls_e2e.py <program>

A drop-down and a searchable drop-down of the Add New Parent Event dialog, and the date picker of
the Enter Date dialog, each driven by key presses as a user types them.
"""

import base64
import json
import os
import sys
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

# Twelve events, so that display ids reach two digits: the third is "Battle" and the twelfth
# "Battle of Hampton".
TITLES = ["Harbour", "Market", "Battle"] + [f"Watch {n}" for n in range(4, 12)] + ["Battle of Hampton"]

EMBED = "window.mainApp.dialogView('embedInNewParentModal')"

# The template's colours as the inspector's template carries them; handed to the page the way
# native code sends the template (the document does not send its colours yet).
COLORS = [
    {"colorId": "C1", "name": "Red", "color": "red", "sortOrder": 1},
    {"colorId": "C2", "name": "Blue", "color": "blue", "sortOrder": 2},
    {"colorId": "C3", "name": "Green", "color": "green", "sortOrder": 3},
]


class PageControls(unittest.TestCase):
    def test_controls_follow_the_keys(self):
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.steps(session)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def add_events(self, session):
        for number, title in enumerate(TITLES, start=1):
            # One day apart, so display ids follow the order of TITLES.
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
                "arguments[1], '1 day', '{}');",
                title,
                f"{number} Jan 2000",
            )
            session.wait_for(f"window.mainApp.timeline.flattenedEventList().length === {number}", f"event {number}")
        # Nothing selected, so every event may become the new parent.
        session.run("window.mainApp.timeline.clearSelection();")

    def steps(self, session):
        session.wait_for_welcome()
        session.choose_template("Basic")
        self.add_events(session)
        driver = session.driver
        template = session.run("return window.mainApp.inspectorModel.get('template') || {};")
        if not template.get("colors"):
            template["colors"] = COLORS
            data = base64.b64encode(json.dumps(template).encode("utf-8")).decode("ascii")
            session.run("window.mainApp.setInspectorTemplate(arguments[0]);", data)

        session.run("window.mainApp.showEmbedInNewParentModal();")
        # The dialog focuses its title once the typing-ahead time is over; the keys come after.
        wait_until(lambda: session.run("return document.activeElement && document.activeElement.classList.contains('titleField');"),
                   10, "the title focused")
        colors = session.run(f"return Array.from({EMBED}.colorDropdown.element.querySelectorAll('li')).map((li) => li.textContent);")
        self.assertGreaterEqual(len(colors), 2, "the template has at least two colours")
        with self.subTest(control="drop-down"):
            self.assertEqual(session.run(f"return {EMBED}.colorDropdown.getValue();"), colors[0])
            dropdown = driver.find_element(By.CSS_SELECTOR, "#embedInNewParentModal .colorHolder .bselect")
            session.run("arguments[0].focus();", dropdown)
            driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
            self.assertEqual(session.run(f"return {EMBED}.colorDropdown.getValue();"), colors[1])
            self.assertTrue(session.run("return document.getElementById('embedInNewParentModal').classList.contains('in');"),
                            "Enter on the open list picks; it does not submit the dialog")

        with self.subTest(control="searchable drop-down"):
            # The colour list slides shut over the parent field first.
            wait_until(lambda: session.run(f"return {EMBED}.colorDropdown.element.querySelector('.bselect-list').style.display === 'none';"),
                       10, "the colour list shut")
            driver.find_element(By.CSS_SELECTOR, "#embedInNewParentModal .parentHolder .bselect-label").click()
            wait_until(lambda: session.run("return document.activeElement.classList.contains('bselect-search');"), 10,
                       "the search field focused")
            driver.switch_to.active_element.send_keys("bat ham", Keys.ENTER)
            label = session.run(f"return {EMBED}.parentDropdown.element.querySelector('.bselect-label').textContent;")
            self.assertEqual(label, "12. Battle of Hampton")
            picked = session.run(f"const id = {EMBED}.parentDropdown.getValue(); "
                                 "const e = window.mainApp.timeline.findEvent(id); return e ? e.get('title') : null;")
            self.assertEqual(picked, "Battle of Hampton")
        session.run("window.mainApp.removeExistingModal();")

        with self.subTest(control="date picker"):
            session.run(
                "const rc = window.mainApp.timeline.rangeConversion;"
                "const ts = rc.calendar.dateWithComponents(1, 2020, 1, 1, 0, 0, 0).timestamp;"
                "window.mainApp.showZeroDateModal(function () {}, null, rc, ts, 5, '', '');"
            )
            field = driver.find_element(By.CSS_SELECTOR, "#enterDateModal .dateField")
            # The dialog hands the focus to the field once the typing-ahead time is over.
            wait_until(lambda: session.run("return document.activeElement === arguments[0];", field), 10, "the date field focused")
            field.send_keys(Keys.CONTROL, "a")
            field.send_keys("3 may 2013")
            self.assertEqual(field.get_attribute("value").lower(), "3 may 2013")
            field.send_keys(Keys.HOME, Keys.ARROW_UP)
            self.assertEqual(field.get_attribute("value").lower(), "4 may 2013")
            self.assertEqual(session.run("return [arguments[0].selectionStart, arguments[0].selectionEnd];", field), [0, 1],
                             "the day stays selected")
            session.run("arguments[0].blur();", field)
            self.assertEqual(field.get_attribute("value"), "4 May 2013", "the picked date's own text once the field is left")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(PageControls))
    sys.exit(0 if result.wasSuccessful() else 1)
