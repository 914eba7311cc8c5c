#!/usr/bin/python3
"""Undo and redo beside a field being typed in, end to end, through WebKitWebDriver:
undo_beside_fields_e2e.py <program>

On a "Fiction" timeline, a scene's colour is set to Green in the inspector and a note typed into
its Summary. Edit > Undo, chosen with the mouse while the note is still in the field, takes the
note back and keeps the colour, and Redo is offered and brings the note back: the field is left,
sending the note, before the undo runs.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import run_in_program, wait_until  # noqa: E402

PROGRAM = None

# "Fiction"'s multi-line property "Summary".
SUMMARY = "47672450-D415-4E2A-B6B2-769C7F216A90"

ADD_SCENE = (
    "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Red', '', false, "
    "arguments[1], '1 day', '{}');"
)

# What the inspector shows of the selected scene and what the document offers to undo and redo.
SHOWN = """
const data = window.mainApp.inspectorModel.get("eventData") || {};
const values = data.values || {};
const key = Object.keys(values).find((k) => k.toUpperCase() === arguments[0]);
const row = [...document.querySelectorAll("#inspector .ovInspectorProperty")].find((r) => (r.dataset.propertyId || "").toUpperCase() === arguments[0]);
const toolbar = window.appToolbar;
return {
  ids: data.eventIds || [],
  color: data.color || null,
  summary: key === undefined ? "" : String(values[key].value ?? ""),
  field: row ? row.querySelector("textarea").value : null,
  undo: toolbar.isIdentifierEnabled("undo"),
  redo: toolbar.isIdentifierEnabled("redo"),
};
"""


class UndoBesideFields(unittest.TestCase):
    def test_edit_undo_takes_back_the_note_being_typed_and_keeps_the_colour(self):
        run_in_program(self, PROGRAM, self.menu_steps)

    # Steps.

    def menu_steps(self, session):
        storm, _ = self.open_scenes(session)
        self.select_scene(session, storm, "Storm")
        self.choose_colour(session, "Green")
        self.type_summary(session, "Rain all day.")

        session.click_menu_item("Edit", "undo")
        undone = self.wait_shown(session, lambda s: s["summary"] == "" and s["field"] == "", "the note undone")
        self.assertEqual(undone["color"], "Green", f"the colour change stays: {undone}")
        self.assertTrue(undone["redo"], f"Redo is offered: {undone}")

        session.click_menu_item("Edit", "redo")
        redone = self.wait_shown(session, lambda s: s["summary"] == "Rain all day.", "the note redone")
        self.assertEqual(redone["color"], "Green", f"{redone}")
        self.assertEqual(redone["field"], "Rain all day.")

    # A user's actions.

    def open_scenes(self, session):
        """A "Fiction" timeline with the scenes Storm and Calm, both red, and the inspector open;
        their ids."""
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.click_template("Fiction")
        ids = []
        for title, date in (("Storm", "3 Mar 2001"), ("Calm", "20 Mar 2001")):
            session.run(ADD_SCENE, title, date)
            ids.append(
                wait_until(
                    lambda: session.run(
                        "const e = window.mainApp.timeline.flattenedEventList().find((x) => x.get('title') === arguments[0]);"
                        "return e ? String(e.id) : null;",
                        title,
                    ),
                    60,
                    f"{title} added",
                )
            )
        if session.run("return !window.mainApp.canvasManager.isInspectorVisible;"):
            session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="inspector"]').click()
        session.wait_for("parseFloat(document.getElementById('inspector').style.width) >= 200", "the inspector open")
        session.wait_until_still()
        return ids

    def select_scene(self, session, event_id, title):
        self.click_scene(session, event_id)
        session.wait_for(
            f"document.querySelector('#inspector .ovInspectorTitle').value === '{title}'", f"the inspector showing {title}"
        )

    def click_scene(self, session, event_id):
        # The view draws its events again with each update; a block replaced between finding and
        # clicking is found again.
        selector = f'.eventDivWrapper[data-id="{event_id}"] .eventTitle'
        wait_until(lambda: session.driver.find_element(By.CSS_SELECTOR, selector).click() or True, 60, "a click on the scene")

    def choose_colour(self, session, name):
        session.driver.find_element(By.CSS_SELECTOR, "#inspector .ovInspectorColorRow .bselect").click()
        [colour] = [li for li in session.driver.find_elements(By.CSS_SELECTOR, "#inspector .ovInspectorColorRow li") if li.text.strip() == name]
        colour.click()
        self.wait_shown(session, lambda s: s["color"] == name, f"the colour {name}")
        session.wait_for(
            "getComputedStyle(document.querySelector('#inspector .ovInspectorColorRow .bselect-list')).display === 'none'",
            "the colour list closed",
        )

    def type_summary(self, session, text):
        """The Values tab, then `text` typed into Summary in place of what it held; the field keeps
        the focus."""
        session.driver.find_element(By.CSS_SELECTOR, '#inspector .ovInspectorTab[data-tab="values"]').click()
        field = session.run(
            "return [...document.querySelectorAll('#inspector .ovInspectorProperty')]"
            ".find((r) => (r.dataset.propertyId || '').toUpperCase() === arguments[0]).querySelector('textarea');",
            SUMMARY,
        )
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)
        session.wait_for("document.activeElement.tagName === 'TEXTAREA'", "the typing in Summary")
        self.assertEqual(field.get_property("value"), text)

    # Checks.

    def wait_shown(self, session, condition, what):
        last = {}

        def check():
            last["shown"] = session.run(SHOWN, SUMMARY)
            return last["shown"] if condition(last["shown"]) else None

        try:
            return wait_until(check, 60, what)
        except AssertionError as error:
            raise AssertionError(f"{error}; the inspector last showed {last.get('shown')}") from None


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(UndoBesideFields))
    sys.exit(0 if result.wasSuccessful() else 1)
