#!/usr/bin/python3
"""A value taken away from a scene leaves its details, end to end, through WebKitWebDriver:
values_taken_away_e2e.py <program>

On a "Fiction" timeline with two scenes, Storm and Calm, both with their details open and the
yes/no property "Complete" added to the details' left column in Display Settings (dragged there
with the display's pointer), a note is typed into Storm's Summary in the inspector, or Complete
is ticked, and the field or box left by a click on the scene; then Ctrl+Z, pressed on the
display's keyboard, takes the value away again. Storm's details must then read as Calm's, which
never had a value: no note left behind, "No" for Complete. Ctrl+Y brings the value back into the
details.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import drag_on_display, run_in_program, wait_until  # noqa: E402

PROGRAM = None

WINDOW_TITLE = "Orvel Timeline 2 - Untitled"
# "Fiction"'s multi-line "Summary" and yes/no "Complete".
SUMMARY = "47672450-D415-4E2A-B6B2-769C7F216A90"
COMPLETE = "B496E829-6C14-4E85-A506-76A442F19708"

# What the inspector shows for a property of the selected scene: the field's text or its tick.
FIELD = """
const row = [...document.querySelectorAll("#inspector .ovInspectorProperty")].find((r) => (r.dataset.propertyId || "").toUpperCase() === arguments[0]);
const input = row && row.querySelector("textarea, input");
return input ? (input.type === "checkbox" ? input.checked : input.value) : null;
"""

# A scene's details as drawn: each item's label and what it shows, in order.
DETAILS = """
const block = document.querySelector(`.eventDivWrapper[data-id="${arguments[0]}"] .expandedWrapper`);
if (!block) return null;
return [...block.querySelectorAll(".moreInfoItem")].map((item) => {
  const label = item.querySelector(".moreInfoLabel");
  const fill = item.querySelector(".progressBarFill");
  const shown = fill ? "bar " + fill.style.width : item.textContent.slice(label ? label.textContent.length : 0);
  return (label ? label.textContent : "") + ": " + shown.trim();
});
"""


class ValuesTakenAway(unittest.TestCase):
    def test_an_undone_value_leaves_the_details_as_they_were(self):
        run_in_program(self, PROGRAM, self.steps)

    def steps(self, session):
        self.session = session
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.click_template("Fiction")
        storm = self.add_scene(session, "Storm", "3 Mar 2001")
        calm = self.add_scene(session, "Calm", "20 Mar 2001")
        self.show_complete_in_details(session)
        for scene in (storm, calm):
            self.open_details(session, scene)
        never = self.details(session, calm)
        self.assertIn("Summary: ", never)
        self.assertIn("Complete: No", never)
        self.assertEqual(self.details(session, storm), never, "before any edit")

        # Each round gives Storm a first value for the property, leaves the field or the box by a
        # click on the scene, and checks what the details show with it, after Ctrl+Z and after
        # Ctrl+Y.
        def undo():
            self.press("Control_L", "z")

        def redo():
            self.press("Control_L", "y")

        rounds = (
            ("the note", SUMMARY, lambda: self.type_summary(session, "Rain all day."), "", "Summary: Rain all day."),
            ("the tick", COMPLETE, lambda: self.tick_complete(session), False, "Complete: Yes"),
        )
        for what, property_id, give, empty, shown in rounds:
            self.click_scene(session, storm)
            give()
            self.click_scene(session, storm)
            self.wait_details(session, storm, lambda d, s=shown: s in d, f"{what} in Storm's details")

            undo()
            self.wait_field(session, property_id, empty, f"{what} undone in the inspector")
            session.wait_until_still()
            self.assertEqual(self.details(session, storm), never, f"Storm's details after {what} was undone")

            redo()
            self.wait_details(session, storm, lambda d, s=shown: s in d, f"{what} redone in Storm's details")
            undo()
            self.wait_details(session, storm, lambda d: d == never, f"{what} undone again")

    # A user's actions.

    def add_scene(self, session, title, start):
        """Add Event from the toolbar, the title and start typed; the new scene's id."""
        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for("document.getElementById('addEventModal').style.display === 'block'", "Add Event open")
        session.wait_for("document.activeElement === document.querySelector('#addEventModal .titleField')", "the title field")
        session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .titleField").send_keys(title)
        field = session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .startField")
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(start, Keys.TAB)
        session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
        session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .addEventButton").click()
        find = (
            "const e = window.mainApp.timeline.flattenedEventList().find((x) => x.get('title') === arguments[0]);"
            "return e ? String(e.id) : null;"
        )
        scene = wait_until(lambda: session.run(find, title), 60, f"{title} added")
        session.wait_until_still()
        return scene

    def show_complete_in_details(self, session):
        """Display Settings from the toolbar; "Complete" dragged from Other to the end of the left
        column with the display's pointer; Save."""
        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="displaySettings"]').click()
        session.wait_for("document.getElementById('displaySettingsModal').style.display === 'block'", "Display Settings open")
        session.wait_until_still()
        [item] = [
            e
            for e in session.driver.find_elements(By.CSS_SELECTOR, "#displaySettingsModal .otherItems .displayItem")
            if e.text.strip() == "Complete"
        ]
        target = session.driver.find_element(By.CSS_SELECTOR, "#displaySettingsModal .leftColumn .dropTarget")
        drag_on_display(self.on_screen(session, item), self.on_screen(session, target))
        session.wait_for(
            "[...document.querySelectorAll('#displaySettingsModal .leftColumn .displayItemName')].some((n) => n.textContent === 'Complete')",
            "Complete in the left column",
        )
        session.driver.find_element(By.CSS_SELECTOR, "#displaySettingsModal .saveButton").click()
        session.wait_for("document.getElementById('displaySettingsModal').style.display !== 'block'", "Display Settings closed")
        session.wait_for(
            "(window.mainApp.displaySettings.moreInfoLeftColumn || []).some((c) => c.name === 'Complete')",
            "the settings saved",
        )

    def open_details(self, session, scene):
        """The pointer over the scene, where its + shows, then a click on the +."""
        wrapper = f'.eventDivWrapper[data-id="{scene}"]'

        def click():
            title = session.driver.find_element(By.CSS_SELECTOR, wrapper + " .eventTitle")
            more = session.driver.find_element(By.CSS_SELECTOR, wrapper + " .showMoreSpan")
            ActionChains(session.driver).move_to_element(title).move_to_element(more).click().perform()
            return True

        wait_until(click, 60, "a click on the scene's +")
        self.wait_details(session, scene, lambda d: len(d) > 0, "the details open")

    def click_scene(self, session, scene):
        # The view draws its events again with each update; a block replaced between finding and
        # clicking is found again.
        selector = f'.eventDivWrapper[data-id="{scene}"] .eventTitle'
        wait_until(lambda: session.driver.find_element(By.CSS_SELECTOR, selector).click() or True, 60, "a click on the scene")
        session.wait_for(f"window.mainApp.timeline.selectedEvents.join() === '{scene}'", "the scene selected")

    def values_tab(self, session):
        session.driver.find_element(By.CSS_SELECTOR, '#inspector .ovInspectorTab[data-tab="values"]').click()

    def type_summary(self, session, text):
        self.values_tab(session)
        field = session.driver.find_element(By.CSS_SELECTOR, f'#inspector .ovInspectorProperty[data-property-id="{SUMMARY}"] textarea')
        field.click()
        field.send_keys(text)
        self.assertEqual(field.get_property("value"), text)

    def tick_complete(self, session):
        self.values_tab(session)
        session.driver.find_element(By.CSS_SELECTOR, f'#inspector .ovInspectorProperty[data-property-id="{COMPLETE}"] input').click()
        self.wait_field(session, COMPLETE, True, "Complete ticked")

    def press(self, *keys):
        self.session.press_in_window(WINDOW_TITLE, *keys)

    def on_screen(self, session, element):
        """The centre of `element` on the display."""
        [window] = wait_until(lambda: session.windows_titled(WINDOW_TITLE), 60, "the document window")
        x, y = session.run("const r = arguments[0].getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];", element)
        return window["x"] + x, window["y"] + y

    # Checks.

    def details(self, session, scene):
        return session.run(DETAILS, scene)

    def wait_details(self, session, scene, condition, what):
        last = {}

        def check():
            last["details"] = self.details(session, scene)
            return last["details"] is not None and condition(last["details"])

        try:
            wait_until(check, 60, what)
        except AssertionError as error:
            raise AssertionError(f"{error}; the details last read {last.get('details')}") from None

    def wait_field(self, session, property_id, value, what):
        wait_until(lambda: session.run(FIELD, property_id) == value, 60, what)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(ValuesTakenAway))
    sys.exit(0 if result.wasSuccessful() else 1)
