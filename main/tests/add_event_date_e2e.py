#!/usr/bin/python3
"""The date Add Event opens with, end to end, through WebKitWebDriver: add_event_date_e2e.py <program>

Add Event opened without a date starts at the date at the centre of the timeline view, or of the
first row shown at the top of the relationship view. On a "Basic" timeline: events added with
Add Event (clicks and typing) far from where the view stands are drawn in the view once it has
moved to them; Ctrl+N, pressed on the display's keyboard while the view is still moving there,
opens Add Event at the date where the view stops, and the view stays there under the dialog. A
date typed into the search field and Add Event clicked at once do the same; after a scroll by the
wheel and a zoom by the toolbar's button, at rest, Ctrl+N opens it at the centre's date. In the
relationship view, scrolled by the wheel, Ctrl+N opens Add Event at the start of the first row
drawn below the column header.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import run_in_program, wait_until  # noqa: E402

PROGRAM = None

WINDOW_TITLE = "Orvel Timeline 2 - Untitled"

# Notes where the timeline view stood each time Add Event was asked to open, before it opened:
# a view still moving then stands elsewhere once all is still.
WATCH_OPENING = """
const app = window.mainApp;
window.e2eOpenedAt = [];
if (!app.__watched) {
  const show = app.showAddEventModal;
  app.showAddEventModal = function (...args) {
    window.e2eOpenedAt.push(app.timelineView.origin.x);
    return show.apply(this, args);
  };
  app.__watched = true;
}
"""

# Once all is still: the dialog's start, the date at the view's centre (both as timestamps), where
# the view stands and whether the event is drawn inside the canvas.
READ = """
const app = window.mainApp;
const view = app.timelineView;
const start = app.dialogView("addEventModal").startPicker.getValue();
const event = app.timeline.flattenedEventList().find((e) => e.get("title") === arguments[0]);
const block = event && document.querySelector('.eventDivWrapper[data-id="' + event.id + '"] .markerSvg');
const canvas = document.getElementById("timelineContentUnderHeader").getBoundingClientRect();
const rect = block ? block.getBoundingClientRect() : null;
return {
  start: start ? start.timestamp : null,
  centre: view.centerTimestamp(),
  originX: view.origin.x,
  openedAt: window.e2eOpenedAt,
  drawn: !!rect && rect.width > 0 && rect.left >= canvas.left && rect.right <= canvas.right,
  field: document.querySelector("#addEventModal .startField").value,
};
"""

# The relationship view's rows drawn below the column header, top down: title, start, and the top
# and bottom in the rows' layer, which begins under the header.
ROWS_SHOWN = """
const layer = document.getElementById("relationship_event_layer").getBoundingClientRect();
return [...document.querySelectorAll("#relationship_event_layer .relationshipEventDiv")]
  .map((row) => {
    const rect = row.getBoundingClientRect();
    const event = window.mainApp.timeline.findEvent(row.dataset.id);
    return { title: event.get("title"), start: event.get("startTS"), top: rect.top - layer.top, bottom: rect.bottom - layer.top };
  })
  .filter((row) => row.bottom > 0 && row.top < layer.height)
  .sort((a, b) => a.top - b.top);
"""

VIEW = "const view = window.mainApp.timelineView; return { originX: view.origin.x, unitScale: view.unitScale };"
CENTRE = "return window.mainApp.timelineView.centerTimestamp();"

DIALOG_SHOWN = "document.getElementById('addEventModal').style.display === 'block'"
DIALOG_HIDDEN = "document.getElementById('addEventModal').style.display === 'none'"


class AddEventDate(unittest.TestCase):
    def run_steps(self, steps):
        """steps(session) on a new "Basic" timeline at rest, in a program of its own."""

        def on_new_timeline(session):
            session.driver.set_window_size(1280, 900)
            session.wait_for_welcome()
            session.click_template("Basic")
            session.wait_until_still()
            steps(session)

        run_in_program(self, PROGRAM, on_new_timeline)

    def css(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)

    def ctrl_n(self, session):
        session.press_in_window(WINDOW_TITLE, "Control_L", "n")

    def close_dialog(self, session):
        self.css(session, "#addEventModal .close").click()
        session.wait_for(DIALOG_HIDDEN, "Add Event closed")

    def add_event(self, session, title, start):
        """Add Event from the toolbar, the title and start typed, then its button; returns once the
        page's copy holds the event."""
        self.css(session, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for(DIALOG_SHOWN, "Add Event open")
        session.wait_for("document.activeElement === document.querySelector('#addEventModal .titleField')", "the title field")
        self.css(session, "#addEventModal .titleField").send_keys(title)
        field = self.css(session, "#addEventModal .startField")
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(start, Keys.TAB)
        session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
        self.css(session, "#addEventModal .addEventButton").click()
        # The view starts moving to the event with the update that brings it.
        has = "return window.mainApp.timeline.flattenedEventList().some((e) => e.get('title') === arguments[0]);"
        wait_until(lambda: session.run(has, title), 60, f'"{title}" in the page')

    def check_opened_where_the_view_stops(self, session, title, what, drawn=True):
        """After Add Event opened: it starts at the date at the centre of the view at rest, the view
        does not move on under it, and (with `drawn`) the event `title` is drawn in it. True when
        the view was still moving as the dialog was asked to open."""
        session.wait_for(DIALOG_SHOWN, "Add Event open")
        session.wait_until_still()
        seen = session.run(READ, title)
        self.assertIsNotNone(seen["start"], what)
        self.assertLess(abs(seen["start"] - seen["centre"]), 1, f"{what}: Start {seen['field']!r} is the date at the centre: {seen}")
        if drawn:
            self.assertTrue(seen["drawn"], f'{what}: "{title}" is drawn in the view: {seen}')
        return seen["openedAt"][-1] != seen["originX"]

    def test_ctrl_n_while_the_view_moves_to_an_added_event(self):
        def steps(session):
            session.run(WATCH_OPENING)
            caught = False
            # Each event lies far from the last, so the view moves for a second after each add.
            for title, start in (("Harbour opens", "3 May 1850"), ("Coronation", "2 Jun 1953"), ("Landing", "20 Jul 1969")):
                self.add_event(session, title, start)
                self.ctrl_n(session)
                caught = self.check_opened_where_the_view_stops(session, title, f"Ctrl+N after {title}") or caught
                self.close_dialog(session)
                if caught:
                    break
            self.assertTrue(caught, "Ctrl+N came while the view was still moving, at least once in three")

        self.run_steps(steps)

    def test_add_event_after_the_wheel_a_zoom_and_going_to_a_date(self):
        def steps(session):
            session.run(WATCH_OPENING)
            self.add_event(session, "Harbour opens", "3 May 1850")
            session.wait_until_still()

            # At rest after a scroll by the wheel and a zoom by the toolbar's button.
            before = session.run(VIEW)
            canvas = self.css(session, "#timelineContentUnderHeader")
            ActionChains(session.driver).scroll_from_origin(ScrollOrigin.from_element(canvas, -200, 0), 100, 0).perform()
            self.css(session, '#toolbarDiv [data-id="zoomIn"]').click()
            session.wait_until_still()
            after = session.run(VIEW)
            self.assertNotEqual(after["originX"], before["originX"], "the view scrolled")
            self.assertLess(after["unitScale"], before["unitScale"], "the view zoomed in")
            self.ctrl_n(session)
            self.check_opened_where_the_view_stops(session, "Harbour opens", "Ctrl+N after the wheel and a zoom", drawn=False)
            self.close_dialog(session)

            # A date typed into the search field: the view goes there; Add Event clicked at once.
            centre = session.run(CENTRE)
            search = self.css(session, "#toolbarText-search-input")
            search.click()
            search.send_keys("1 Jan 1900", Keys.ENTER)
            wait_until(lambda: session.run(CENTRE) != centre, 60, "the view on its way to 1 Jan 1900")
            self.css(session, '#toolbarDiv [data-id="addEvent"]').click()
            self.check_opened_where_the_view_stops(session, "Harbour opens", "Add Event after going to 1 Jan 1900", drawn=False)
            field = session.run("return document.querySelector('#addEventModal .startField').value;")
            self.assertEqual(field, "1 Jan 1900 0:00:00", "the date gone to, not the second before it")

        self.run_steps(steps)

    def test_ctrl_n_in_the_relationship_view_scrolled_by_the_wheel(self):
        def steps(session):
            # The rows: thirty events a day apart, added through the bridge as a document would hold them.
            for day in range(1, 31):
                session.run(
                    "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, arguments[1], '1 day', '{}');",
                    f"Day {day}",
                    f"{day} Apr 1850",
                )
            session.wait_for("window.mainApp.timeline.events().length === 30", "the thirty events")
            self.css(session, '#toolbarDiv [data-id="relationshipView"]').click()
            session.wait_for("window.mainApp.isRelationshipView", "the relationship view")
            layer = self.css(session, "#relationship_event_layer")
            ActionChains(session.driver).scroll_from_origin(ScrollOrigin.from_element(layer), 0, -5000).perform()
            for delta in (150, 150):
                ActionChains(session.driver).scroll_from_origin(ScrollOrigin.from_element(layer), 0, delta).perform()
                session.wait_until_still()
                rows = session.run(ROWS_SHOWN)
                origin = session.run("return window.mainApp.relationshipView.origin.y;")
                self.assertGreater(origin, -120, "the rows scrolled")
                # The first row that shows below the lane's bar (24 pixels) under the header.
                first = [row for row in rows if row["bottom"] > 24][0]
                self.ctrl_n(session)
                session.wait_for(DIALOG_SHOWN, "Add Event open")
                start = session.run("return window.mainApp.dialogView('addEventModal').startPicker.getValue().timestamp;")
                field = session.run("return document.querySelector('#addEventModal .startField').value;")
                self.assertEqual(start, first["start"], f"Start {field!r} is the start of {first['title']}, the first row shown: {rows[:3]}")
                self.close_dialog(session)

        self.run_steps(steps)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(AddEventDate))
    sys.exit(0 if result.wasSuccessful() else 1)
