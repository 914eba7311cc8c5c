#!/usr/bin/python3
"""Moving about the relationship view, end to end, through WebKitWebDriver:
relationship_navigation_e2e.py <program>

On a "Basic" timeline with thirty one-day events, "Day 1" to "Day 30" (1 to 30 April 1850), the
toolbar's Relationship View button shows the view in a window of the smallest height, which shows
fewer than half the rows. Page Down, pressed on the display's keyboard, goes on from the last row
shown whole, with no row hidden under the column header (but at the end of the rows, where the view
can go no further), down to the last row; Page Up goes back the same way to the first row, below
its lane's bar. A date typed into the search field puts the row the date falls in (the last starting
before it) first below the header. A bookmark added with the bookmark bar's "Add" after a Page Down
shows in the bar and, clicked after Home, brings back the row that was first; that row, right below
the header, takes a click on its title.
"""

import datetime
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
DAYS = [datetime.datetime(1850, 4, day) for day in range(1, 31)]
TITLES = [f"Day {day.day}" for day in DAYS]

# The rows as the engine lays them out, top down: title and top and bottom in the rows' layer,
# which begins right below the column header and ends above the horizontal scroll bar.
ROWS = """
const layer = document.getElementById("relationship_event_layer").getBoundingClientRect();
const rows = [...document.querySelectorAll("#relationship_event_layer .relationshipEventDiv")]
  .map((row) => {
    const rect = row.getBoundingClientRect();
    return { title: window.mainApp.timeline.findEvent(row.dataset.id).get("title"), top: rect.top - layer.top, bottom: rect.bottom - layer.top };
  })
  .sort((a, b) => a.top - b.top);
const view = window.mainApp.relationshipView;
return {
  rows,
  height: layer.height,
  atStart: view.origin.y <= view.verticalRange.min + 0.5,
  atEnd: view.origin.y >= view.verticalRange.max - view.viewport.height - 0.5,
};
"""


class Shown:
    """What the rows' layer shows: the rows drawn whole, the row cut by the header (if any) and
    the row a reader takes first (the first showing below the lane bar's 24 pixels)."""

    def __init__(self, seen):
        rows = seen["rows"]
        self.titles = [row["title"] for row in rows]
        self.whole = [row["title"] for row in rows if row["top"] >= -0.5 and row["bottom"] <= seen["height"] + 0.5]
        self.under = [row["title"] for row in rows if row["top"] < -0.5 and row["bottom"] > 0.5]
        self.reading = next(row["title"] for row in rows if row["bottom"] > 24)
        self.at_start = seen["atStart"]
        self.at_end = seen["atEnd"]
        self.first = self.whole[0]
        self.last = self.whole[-1]

    def __repr__(self):
        return f"{self.first} to {self.last}, under the header: {self.under}"


def at(title):
    return TITLES.index(title)


class RelationshipNavigation(unittest.TestCase):
    def test_page_keys_dates_and_bookmarks(self):
        run_in_program(self, PROGRAM, self.steps)

    def shown(self, session):
        session.wait_until_still(500)
        shown = Shown(session.run(ROWS))
        self.assertEqual(shown.titles, TITLES, "every row drawn, in date order")
        if not shown.at_end:
            self.assertEqual(shown.under, [], f"no row under the header: {shown}")
        return shown

    def press(self, session, *keys):
        session.press_in_window(WINDOW_TITLE, *keys)
        return self.shown(session)

    def steps(self, session):
        session.driver.set_window_size(1280, 600)
        session.wait_for_welcome()
        session.click_template("Basic")
        for title, day in zip(TITLES, DAYS):
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, arguments[1], '1 day', '{}');",
                title,
                day.strftime("%d %b %Y"),
            )
        session.wait_for(f"window.mainApp.timeline.events().length === {len(TITLES)}", "the events")
        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="relationshipView"]').click()
        session.wait_for(f"window.mainApp.isRelationshipView && document.querySelectorAll('.relationshipEventDiv').length === {len(TITLES)}", "the rows")
        # A click on the empty band below the rows leaves the keys to the window.
        session.driver.find_element(By.CSS_SELECTOR, "#relationshipContentDiv .xScroll").click()

        before = self.press(session, "Home")
        self.assertEqual(before.first, "Day 1")
        self.assertLess(len(before.whole), len(TITLES) // 2, f"more than two pages: {before}")
        pages = 0
        while before.last != TITLES[-1]:
            pages += 1
            self.assertLess(pages, 5, "Page Down reaches the last row in a few pages")
            after = self.press(session, "Next")
            where = f"Page Down from {before}: {after}"
            self.assertLessEqual(at(after.first), at(before.last) + 1, f"{where}: no row skipped")
            self.assertTrue(at(after.first) >= at(before.last) or after.at_end, f"{where}: at most the last row again")
            self.assertGreater(at(after.last), at(before.last), where)
            before = after
        self.assertGreaterEqual(pages, 2, "two pages down at least")
        while not before.at_start:
            pages -= 1
            self.assertGreaterEqual(pages, -1, "Page Up reaches the first row as fast")
            after = self.press(session, "Prior")
            where = f"Page Up from {before}: {after}"
            self.assertGreaterEqual(at(after.last), at(before.first) - 1, f"{where}: no row skipped")
            self.assertTrue(at(after.last) <= at(before.first) or after.at_start, f"{where}: at most the first row again")
            before = after
        self.assertEqual(before.first, "Day 1")

        # A date typed: the row before the first starting at or after it, first below the header.
        field = session.driver.find_element(By.ID, "toolbarText-search-input")
        for text, moment in (("12 Apr 1850", datetime.datetime(1850, 4, 12)), ("15 Apr 1850 9:00", datetime.datetime(1850, 4, 15, 9))):
            later = [i for i, day in enumerate(DAYS) if day >= moment]
            expected = TITLES[max(0, later[0] - 1)] if later else TITLES[-1]
            field.click()
            field.send_keys(Keys.CONTROL, "a")
            field.send_keys(text, Keys.ENTER)
            wait_until(lambda: Shown(session.run(ROWS)).first == expected, 30, f"{expected} first after {text!r}")
            self.assertEqual(self.shown(session).first, expected)

        # A bookmark at the second page comes back after Home.
        session.driver.find_element(By.CSS_SELECTOR, "#relationshipContentDiv .xScroll").click()
        self.press(session, "Home")
        marked = self.press(session, "Next")
        session.driver.find_element(By.CSS_SELECTOR, "#bookmarks .bookmarkAdd").click()
        session.wait_for("document.getElementById('enterNameModal').style.display === 'block'", "Add Bookmark")
        session.wait_for("document.activeElement === document.querySelector('#enterNameModal .nameField')", "the name field")
        session.driver.find_element(By.CSS_SELECTOR, "#enterNameModal .nameField").send_keys("Second page", Keys.ENTER)
        name = wait_until(lambda: session.driver.find_elements(By.CSS_SELECTOR, "#bookmarks .bookmarkName"), 30, "the bookmark in the bar")[0]
        self.assertEqual(name.text, "Second page")
        session.driver.find_element(By.CSS_SELECTOR, "#relationshipContentDiv .xScroll").click()
        self.assertEqual(self.press(session, "Home").first, "Day 1")
        name.click()
        wait_until(lambda: Shown(session.run(ROWS)).reading == marked.reading, 30, f"{marked.reading} back first")
        self.assertEqual(self.shown(session).first, marked.first)

        # That row, right below the header, takes a click on its title.
        row = session.run("return window.mainApp.timeline.flattenedEventList().find((e) => e.get('title') === arguments[0]).id;", marked.first)
        title = session.driver.find_element(By.CSS_SELECTOR, f'#relationship_event_layer .relationshipEventDiv[data-id="{row}"] .eventTitle')
        ActionChains(session.driver).move_to_element(title).click().perform()
        session.wait_for(f"window.mainApp.timeline.selectedEvents.join() === {row!r}", f"{marked.first} selected by a click on its title")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(RelationshipNavigation))
    sys.exit(0 if result.wasSuccessful() else 1)
