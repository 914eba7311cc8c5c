#!/usr/bin/python3
"""The relationship view's search marks end to end, through WebKitWebDriver:
relationship_view_e2e.py <program>

On a timeline from "Basic" with three events, the toolbar's Relationship View button shows the
view; "bruno" typed into the search field and Enter mark, in each row whose title holds it, just
those letters (both in a title starting with "İ", whose lower case is one character longer), inside
the title's one line, and the rest of the title and the date stay drawn in the row. The field's
clear button takes every mark away and leaves the titles whole.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import run_in_program  # noqa: E402

PROGRAM = None

EVENTS = [
    ("Bruno arrives", "3 Jan 2000"),
    ("\u0130stanbul: Bruno and bruno", "10 Jan 2000"),
    ("Harbour opens", "20 Jan 2000"),
]
# The marked letters each title should show, in order.
MARKED = {"Bruno arrives": ["Bruno"], "\u0130stanbul: Bruno and bruno": ["Bruno", "bruno"], "Harbour opens": []}

# Each row as the engine lays it out: the title's pieces (text and marks) and the date's text with
# the boxes of their letters on the screen, the row's box, and the row's title and date as the view
# has them.
ROWS = """
const view = window.mainApp.relationshipView;
const known = new Map();
for (const lane of view.lanes) for (const row of lane.rows) known.set(row.id, row);
const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
const boxes = (node) => {
  const range = document.createRange();
  range.selectNodeContents(node);
  return [...range.getClientRects()].filter((r) => r.width > 0).map(box);
};
return [...document.querySelectorAll(".relationshipEventDiv")].map((element) => {
  const row = known.get(element.dataset.id);
  const event = window.mainApp.timeline.findEvent(element.dataset.id);
  const title = element.querySelector(".eventTitle");
  const date = element.querySelector(".eventDate");
  const pieces = [...title.childNodes].map((node) => {
    const marked = node.nodeType === 1 && node.classList.contains("searchHighlight");
    return { text: node.textContent, marked, background: marked ? getComputedStyle(node).backgroundColor : null, boxes: boxes(node) };
  });
  return {
    event: event.get("title"),
    displayTitle: row.displayTitle,
    dateString: row.dateString,
    pieces,
    date: date ? date.textContent : null,
    dateBoxes: date ? boxes(date) : [],
    row: box(element.getBoundingClientRect()),
  };
});
"""

MARKS = "document.querySelectorAll('.relationshipEventDiv .searchHighlight').length"
# Longer than any pause between two steps of the view's animations.
QUIET_MS = 1500


class RelationshipViewSearch(unittest.TestCase):
    def test_search_marks_the_letters_in_the_rows_and_the_clear_button_takes_them_away(self):
        run_in_program(self, PROGRAM, self.steps)

    def steps(self, session):
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        for title, start in EVENTS:
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, arguments[1], '1 day', '{}');",
                title,
                start,
            )
        session.wait_for(f"window.mainApp.timeline.flattenedEventList().length === {len(EVENTS)}", "the events")

        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="relationshipView"]').click()
        session.wait_for(
            f"window.mainApp.isRelationshipView && document.querySelectorAll('.relationshipEventDiv').length === {len(EVENTS)}",
            "the relationship view's rows",
        )
        search = session.driver.find_element(By.ID, "toolbarText-search-input")
        search.click()
        search.send_keys("bruno", Keys.ENTER)
        session.wait_for(MARKS + " > 0", "the search's marks in the rows")
        # The view at rest: the context lens slides back half a second after the found event was
        # scrolled to, and each of its steps draws the view showing again.
        session.wait_until_still(QUIET_MS)
        rows = session.run(ROWS)
        self.assertEqual(sorted(row["event"] for row in rows), sorted(MARKED))
        for row in rows:
            with self.subTest(row["event"]):
                self.assertEqual([piece["text"] for piece in row["pieces"] if piece["marked"]], MARKED[row["event"]])
                for piece in row["pieces"]:
                    if piece["marked"]:
                        self.assertNotIn(piece["background"], ("transparent", "rgba(0, 0, 0, 0)"), "a mark is painted")
                self.assert_drawn_whole(row)

        session.wait_until_still(QUIET_MS)
        session.driver.find_element(By.ID, "toolbarText-search-clear").click()
        session.wait_for(MARKS + " === 0", "no mark after the clear button", limit=10)
        self.assertEqual(search.get_attribute("value"), "")
        for row in session.run(ROWS):
            with self.subTest("cleared " + row["event"]):
                self.assertEqual([piece["marked"] for piece in row["pieces"]], [False])
                self.assert_drawn_whole(row)

    def assert_drawn_whole(self, row):
        """The row draws its whole title on one line, the pieces side by side in order, and its date
        on a line below the title, inside the row."""
        self.assertEqual("".join(piece["text"] for piece in row["pieces"]), row["displayTitle"])
        self.assertTrue(row["displayTitle"].endswith(row["event"]), row)
        line = None
        right = None
        for piece in row["pieces"]:
            self.assertEqual(len(piece["boxes"]), 1, f"one box per piece, on one line: {row}")
            [piece_box] = piece["boxes"]
            if line is None:
                line = piece_box
            self.assertAlmostEqual(piece_box["top"], line["top"], delta=1, msg=f"{row}")
            self.assertAlmostEqual(piece_box["bottom"], line["bottom"], delta=1, msg=f"{row}")
            if right is not None:
                self.assertAlmostEqual(piece_box["left"], right, delta=1.5, msg=f"pieces side by side: {row}")
            right = piece_box["right"]
        self.assertLessEqual(right, row["row"]["right"], f"{row}")
        self.assertEqual(row["date"], row["dateString"])
        self.assertTrue(row["dateString"], row)
        self.assertEqual(len(row["dateBoxes"]), 1, f"the date on one line: {row}")
        [date] = row["dateBoxes"]
        self.assertGreaterEqual(date["top"], line["bottom"] - 1, f"the date below the title: {row}")
        self.assertLessEqual(date["bottom"], row["row"]["bottom"], f"the date inside the row: {row}")
        self.assertLessEqual(date["right"], row["row"]["right"], f"the date inside the row: {row}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(RelationshipViewSearch))
    sys.exit(0 if result.wasSuccessful() else 1)
