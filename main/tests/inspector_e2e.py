#!/usr/bin/python3
"""The inspector end to end, through WebKitWebDriver: inspector_e2e.py <program>

On a "Basic" timeline: a title typed into the inspector and left with Tab reaches the document
once; a predecessor added with "From: Start" is stored as counted from the predecessor's start
(read back from the autosave copy's timeline JSON with Python's zipfile) and listed as
"from start"; a colour chosen from the drop-down reaches the document once.
"""

import glob
import json
import os
import sys
import time
import unittest
import zipfile

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

ADD_EVENT = (
    "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
    "arguments[1], '1 day', '{}');"
)

SELECTED = """
const timeline = window.mainApp.timeline;
return timeline.selectedEvents.map((id) => [id, timeline.findEvent(id).get("title")]);
"""

NEW_TITLE = "Arrival \u2014 Caf\u00e9"


class InspectorEdits(unittest.TestCase):
    def test_title_predecessor_and_colour_reach_the_document(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"inspector: {time.monotonic() - started:.1f} s")

    def css(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)

    def add_event(self, session, title, date):
        session.run(ADD_EVENT, title, date)
        return wait_until(
            lambda: (lambda s: s[0][0] if len(s) == 1 and s[0][1] == title else None)(session.run(SELECTED)),
            60,
            f"{title} added and selected",
        )

    def select(self, session, event_id, title):
        session.run("window.mainApp.selectAndScrollToEvents(arguments[0]);", event_id)
        session.wait_for(
            f"document.querySelector('#inspector .ovInspectorTitle').value === {json.dumps(title)}",
            f"the inspector showing {title}",
        )

    def steps(self, session):
        session.driver.set_window_size(1280, 900)
        session.wait_for_welcome()
        session.choose_template("Basic")
        if session.run("return !window.mainApp.canvasManager.isInspectorVisible;"):
            self.css(session, '#toolbarDiv [data-id="inspector"]').click()
        session.wait_for("parseFloat(document.getElementById('inspector').style.width) >= 200", "the inspector open")

        before = self.add_event(session, "Before", "1 Jan 2000")
        after = self.add_event(session, "After", "1 Mar 2000")
        # The second event's inspector data must have arrived before typing: data that comes in
        # mid-word sends the pending title first, as it should.
        session.wait_for(
            "document.querySelector('#inspector .ovInspectorHeader').textContent.startsWith('Event:') && "
            "document.querySelector('#inspector .ovInspectorTitle').value === 'After'",
            "the inspector showing the added event",
        )
        session.count_calls(["setSelectedEventsTitle", "setSelectedEventsColor", "selectedEventsAddPredecessor"])

        # The title: typed, then Tab.
        title = self.css(session, "#inspector .ovInspectorTitle")
        title.click()
        title.send_keys(Keys.CONTROL, "a")
        title.send_keys(NEW_TITLE)
        title.send_keys(Keys.TAB)
        session.wait_for(
            f"window.mainApp.timeline.findEvent({json.dumps(after)}).get('title') === {json.dumps(NEW_TITLE)}",
            "the page model holding the new title",
        )
        self.assertEqual(session.run("return window.e2eCalls.setSelectedEventsTitle;"), [[after, NEW_TITLE]])

        # A predecessor counted from the start of "Before".
        self.css(session, "#inspector .ovInspectorPredecessors .ovInspectorListAdd").click()
        session.wait_for("document.querySelector('.ovDependencyForm').style.display === 'block'", "the dependency form")
        self.css(session, ".ovDependencyForm .ovDependencyEvent .bselect").click()
        search = self.css(session, ".ovDependencyForm .bselect-search")
        search.send_keys("before")
        search.send_keys(Keys.ENTER)
        session.wait_for("window.mainApp.inspectorView.rangePage.eventDropdown.getValue() !== null", "the event chosen")
        self.css(session, ".ovDependencyForm .ovDependencyFrom .bselect").click()
        start = [li for li in session.driver.find_elements(By.CSS_SELECTOR, ".ovDependencyForm .ovDependencyFrom li") if li.text == "Start"]
        self.assertEqual(len(start), 1)
        start[0].click()
        # The list slides shut before the button under it takes clicks.
        session.wait_for(
            "getComputedStyle(document.querySelector('.ovDependencyForm .ovDependencyFrom .bselect-list')).display === 'none'",
            "the From list closed",
        )
        self.css(session, ".ovDependencyForm .ovInspectorOk").click()
        self.assertEqual(
            session.run("return window.e2eCalls.selectedEventsAddPredecessor.map((c) => [c[0], c[1], c[3]]);"),
            [[after, before, True]],
        )
        listed = session.wait_for(
            "(document.querySelector('#inspector .ovInspectorPredecessors .ovInspectorListExtra') || {}).textContent",
            "the predecessor listed",
        )
        self.assertTrue(listed.endswith(" from start"), listed)
        stored = wait_until(lambda: self.stored_dependency(session, before, after), 60, "the dependency in the autosave copy")
        self.assertIs(stored["addToEnd"], False, stored)

        # A colour.
        self.css(session, "#inspector .ovInspectorColorRow .bselect").click()
        names = [li for li in session.driver.find_elements(By.CSS_SELECTOR, "#inspector .ovInspectorColorRow li") if li.text.strip()]
        current = session.run("return window.mainApp.inspectorView.colorDropdown.getValue();")
        other = [li for li in names if li.text.strip() != current][0]
        chosen = other.text.strip()
        other.click()
        session.wait_for(
            "getComputedStyle(document.querySelector('#inspector .ovInspectorColorRow .bselect-list')).display === 'none'",
            "the colour list closed",
        )
        session.wait_for(
            f"window.mainApp.inspectorModel.get('eventData').color === {json.dumps(chosen)}",
            "the inspector data naming the new colour",
        )
        self.assertEqual(session.run("return window.e2eCalls.setSelectedEventsColor;"), [[after, chosen]])

    def stored_dependency(self, session, predecessor, successor):
        """The dependency as the autosave copy's timeline JSON stores it, once it is there."""
        pattern = os.path.join(session.run_dir, "xdg_data_home", "**", "Autosave", "*")
        for archive in glob.glob(pattern, recursive=True):
            if not zipfile.is_zipfile(archive):
                continue
            try:
                with zipfile.ZipFile(archive) as package:
                    names = [n for n in package.namelist() if n.endswith("timeline.json")]
                    if not names:
                        continue
                    timeline = json.loads(package.read(names[0]).decode("utf-8"))
            except (OSError, zipfile.BadZipFile, ValueError):
                continue
            for dependency in timeline.get("dependencies", []):
                if dependency.get("predecessor", "").upper() == predecessor.upper() and dependency.get("successor", "").upper() == successor.upper():
                    return dependency
        return None


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(InspectorEdits))
    sys.exit(0 if result.wasSuccessful() else 1)
