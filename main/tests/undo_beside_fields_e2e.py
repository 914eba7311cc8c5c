#!/usr/bin/python3
"""Undo and redo beside a field being typed in, end to end, through WebKitWebDriver:
undo_beside_fields_e2e.py <program>

On a "Fiction" timeline, a scene's colour is set to Green in the inspector and a note typed into
its Summary. Edit > Undo, chosen with the mouse while the note is still in the field, takes the
note back and keeps the colour, and Redo is offered and brings the note back: the field is left,
sending the note, before the undo runs. A click on another scene, on the empty timeline or on
the relationship view's rows leaves the field the same way, so Ctrl+Z and Ctrl+Y pressed on the
display's keyboard then undo and redo the note in the document, not the typing in the field.

A ticked yes/no box has no text to undo: Ctrl+Z and Ctrl+Y pressed while it still has the focus
undo and redo the tick, Space still ticks it, and a click on another scene leaves it, so Space no
longer ticks that scene's box and the next Ctrl+Z undoes the tick.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import run_in_program, wait_until  # noqa: E402

PROGRAM = None

WINDOW_TITLE = "Orvel Timeline 2 - Untitled"
# "Fiction"'s multi-line property "Summary" and yes/no property "Complete".
SUMMARY = "47672450-D415-4E2A-B6B2-769C7F216A90"
COMPLETE = "B496E829-6C14-4E85-A506-76A442F19708"

ADD_SCENE = (
    "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Red', '', false, "
    "arguments[1], '1 day', '{}');"
)

# What the inspector shows of the selected scene and what the document offers to undo and redo.
SHOWN = """
const data = window.mainApp.inspectorModel.get("eventData") || {};
const values = data.values || {};
const value = (id) => {
  const key = Object.keys(values).find((k) => k.toUpperCase() === id);
  return key === undefined ? "" : String(values[key].value ?? "");
};
const row = (id) => [...document.querySelectorAll("#inspector .ovInspectorProperty")].find((r) => (r.dataset.propertyId || "").toUpperCase() === id);
const summary = row(arguments[0]);
const box = row(arguments[1]);
const toolbar = window.appToolbar;
return {
  ids: data.eventIds || [],
  color: data.color || null,
  summary: value(arguments[0]),
  field: summary ? summary.querySelector("textarea").value : null,
  complete: value(arguments[1]),
  ticked: box ? box.querySelector("input").checked : null,
  undo: toolbar.isIdentifierEnabled("undo"),
  redo: toolbar.isIdentifierEnabled("redo"),
};
"""

# The element the page's keyboard focus is in, described.
FOCUSED = "const f = document.activeElement; return f ? f.tagName + '.' + f.className : null;"


class UndoBesideFields(unittest.TestCase):
    def test_edit_undo_takes_back_the_note_being_typed_and_keeps_the_colour(self):
        run_in_program(self, PROGRAM, self.menu_steps)

    def test_a_click_on_the_views_leaves_the_field_so_ctrl_z_and_ctrl_y_reach_the_document(self):
        run_in_program(self, PROGRAM, self.click_steps)

    def test_ctrl_z_and_ctrl_y_undo_and_redo_a_tick_in_the_box_and_after_a_click_beside_it(self):
        run_in_program(self, PROGRAM, self.box_steps)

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

    def click_steps(self, session):
        storm, calm = self.open_scenes(session)
        self.select_scene(session, storm, "Storm")
        self.choose_colour(session, "Green")

        def relationship_view():
            session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="relationshipView"]').click()
            session.wait_for("window.mainApp.isRelationshipView", "the relationship view")
            session.wait_until_still()

        # Where the click goes, what the view is first made, the note typed before it, and the
        # selection the click leaves.
        rounds = (
            ("another scene", None, "Rain all day.", lambda: self.click_scene(session, calm), [calm]),
            ("the empty timeline", None, "Rain, then sun.", lambda: self.click_empty_timeline(session), []),
            ("a row of the relationship view", relationship_view, "Storm at dusk.", lambda: self.click_row(session, calm), [calm]),
        )
        before = ""
        for place, prepare, note, click, selected in rounds:
            if prepare:
                prepare()
            self.type_summary(session, note)
            click()
            self.assert_field_left(session, place)
            self.wait_selected(session, selected, f"the selection after a click on {place}")
            # The note goes to Storm, and the keys reach the document: one Ctrl+Z undoes the
            # note alone.
            self.press("Control_L", "z")
            self.select_scene(session, storm, "Storm")
            undone = self.wait_shown(session, lambda s, text=before: s["summary"] == text, f"Ctrl+Z after {place} undoing the note")
            self.assertEqual(undone["color"], "Green", f"{place}: {undone}")
            self.assertTrue(undone["redo"], f"{place}: {undone}")
            self.press("Control_L", "y")
            self.wait_shown(session, lambda s, text=note: s["summary"] == text, f"Ctrl+Y after {place} redoing the note")
            before = note

    def box_steps(self, session):
        storm, calm = self.open_scenes(session)
        self.select_scene(session, storm, "Storm")
        session.driver.find_element(By.CSS_SELECTOR, '#inspector .ovInspectorTab[data-tab="values"]').click()
        box = session.driver.find_element(By.CSS_SELECTOR, f'#inspector .ovInspectorProperty[data-property-id="{COMPLETE}"] input')
        box.click()
        self.wait_shown(session, lambda s: s["complete"] == "1" and s["ticked"], "Complete ticked")
        self.assert_focus_in_box(session, "after the tick")

        # At once, with the focus still in the box: the box has no text of its own to undo.
        self.press("Control_L", "z")
        undone = self.wait_shown(session, lambda s: s["complete"] == "" and not s["ticked"], "Ctrl+Z in the box undoing the tick")
        self.assertTrue(undone["redo"], f"{undone}")
        self.press("Control_L", "y")
        self.wait_shown(session, lambda s: s["complete"] == "1" and s["ticked"], "Ctrl+Y in the box redoing the tick")
        self.assert_focus_in_box(session, "after Ctrl+Z and Ctrl+Y")

        # Space is still the box's own key, and its tick is undone the same way.
        self.press("space")
        self.wait_shown(session, lambda s: s["complete"] == "0" and not s["ticked"], "Space taking the tick away")
        self.press("Control_L", "z")
        self.wait_shown(session, lambda s: s["complete"] == "1" and s["ticked"], "Ctrl+Z undoing the Space")

        # A click on another scene leaves the box: Space no longer ticks the box, now Calm's, and
        # the next Ctrl+Z undoes Storm's tick.
        self.click_scene(session, calm)
        self.wait_selected(session, [calm], "Calm selected")
        focused = session.run(FOCUSED)
        self.assertTrue(focused.startswith("BODY"), f"a click on Calm leaves the box; the focus is in {focused}")
        self.press("space")
        session.wait_until_still()
        calm_shown = session.run(SHOWN, SUMMARY, COMPLETE)
        self.assertEqual((calm_shown["ids"], calm_shown["complete"], calm_shown["ticked"]), ([calm], "", False), f"{calm_shown}")
        self.press("Control_L", "z")
        self.select_scene(session, storm, "Storm")
        self.wait_shown(session, lambda s: s["complete"] == "" and not s["ticked"], "Ctrl+Z after the click undoing the tick")
        self.press("Control_L", "y")
        self.wait_shown(session, lambda s: s["complete"] == "1" and s["ticked"], "Ctrl+Y after the click redoing the tick")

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
        self.session = session
        return ids

    def select_scene(self, session, event_id, title):
        if session.run("return window.mainApp.isRelationshipView;"):
            self.click_row(session, event_id)
        else:
            self.click_scene(session, event_id)
        session.wait_for(
            f"document.querySelector('#inspector .ovInspectorTitle').value === '{title}'", f"the inspector showing {title}"
        )

    def click_scene(self, session, event_id):
        # The view draws its events again with each update; a block replaced between finding and
        # clicking is found again.
        selector = f'.eventDivWrapper[data-id="{event_id}"] .eventTitle'
        wait_until(lambda: session.driver.find_element(By.CSS_SELECTOR, selector).click() or True, 60, "a click on the scene")

    def click_row(self, session, event_id):
        """A click on the event's title in its row of the relationship view. The view takes the
        presses on its rows through the layer above them, so the pointer goes where the title is
        drawn and presses whatever lies on top, as a user's does."""
        selector = f'.relationshipEventDiv[data-id="{event_id}"] .eventTitle'
        wait_until(
            lambda: ActionChains(session.driver).move_to_element(session.driver.find_element(By.CSS_SELECTOR, selector)).click().perform() or True,
            60,
            "a click on the row",
        )

    def click_empty_timeline(self, session):
        """A click on the timeline's canvas where no event, lane header or bar lies."""
        canvas = session.driver.find_element(By.ID, "timelineContentUnderHeader")
        spot = session.run(
            "const r = arguments[0].getBoundingClientRect();"
            "for (let y = r.bottom - 40; y > r.top + 40; y -= 20) {"
            "  const x = r.left + r.width * 0.6; const hit = document.elementFromPoint(x, y);"
            "  if (hit && arguments[0].contains(hit) && !hit.closest('.eventDivWrapper, .laneHeaderDiv, .laneNavigation'))"
            "    return { dx: x - (r.left + r.width / 2), dy: y - (r.top + r.height / 2) };"
            "}"
            "return null;",
            canvas,
        )
        self.assertIsNotNone(spot, "an empty spot on the timeline")
        ActionChains(session.driver).move_to_element_with_offset(canvas, int(spot["dx"]), int(spot["dy"])).click().perform()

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

    def press(self, *keys):
        self.session.press_in_window(WINDOW_TITLE, *keys)

    # Checks.

    def assert_focus_in_box(self, session, when):
        focused = session.run(FOCUSED)
        self.assertTrue(focused.startswith("INPUT.ovInspectorCheckbox"), f"{when} the box keeps the focus; it is in {focused}")

    def assert_field_left(self, session, place):
        focused = session.run(FOCUSED)
        self.assertFalse(focused.startswith("TEXTAREA"), f"a click on {place} leaves Summary; the focus is in {focused}")

    def wait_selected(self, session, ids, what):
        """Waits until the page's selection is `ids` and the document's updates have come back: the
        selection then holds, whatever the update of the note that the click sent carried."""
        session.wait_for(f"window.mainApp.timeline.selectedEvents.join() === '{','.join(ids)}'", what)
        session.wait_until_still()
        self.assertEqual(session.run("return window.mainApp.timeline.selectedEvents;"), ids, what)

    def wait_shown(self, session, condition, what):
        last = {}

        def check():
            last["shown"] = session.run(SHOWN, SUMMARY, COMPLETE)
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
