#!/usr/bin/python3
"""The first window end to end, through WebKitWebDriver: first_window_e2e.py <program>

One edit goes from the page to the document and back, under the test command's display and
session bus; ending the session ends the program with 0.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

# What the page model says about the selection: the selected ids and each one's title.
SELECTION = """
const timeline = window.mainApp.timeline;
return {
  ids: timeline.selectedEvents.slice(),
  titles: timeline.selectedEvents.map((id) => { const e = timeline.findEvent(id); return e ? e.get("title") : null; }),
  count: timeline.flattenedEventList().length,
};
"""

# Beyond ASCII: a dash and letters with marks, which the bridge, the JSON and the base64 of the
# update all have to carry unchanged.
NEW_TITLE = "Who? \u2014 \u00dcn\u00efcode"
OLD_TITLE = "First event"


class FirstWindowEdit(unittest.TestCase):
    def test_event_retitled_undone_and_redone_then_session_end_quits(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.edit_steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0, "the program's exit status once its window closed")
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"edit: {time.monotonic() - started:.1f} s")

    def selection(self, session):
        return session.run(SELECTION)

    def wait_selection(self, session, check, what):
        return wait_until(lambda: (lambda s: s if check(s) else None)(self.selection(session)), 60, what)

    def edit_steps(self, session):
        session.wait_for_welcome()
        session.choose_template("Basic")
        before = self.selection(session)
        self.assertEqual(before["ids"], [], "nothing is selected in a new timeline")

        session.run(
            "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
            "'1 Jan 2000', '1 day', '{}');",
            OLD_TITLE,
        )
        added = self.wait_selection(session, lambda s: len(s["ids"]) == 1, "the added event selected in the page")
        self.assertEqual(added["titles"], [OLD_TITLE])
        self.assertEqual(added["count"], before["count"] + 1, "exactly one event was added")
        event_id = added["ids"][0]

        session.run(
            "ApplicationInterface.setSelectedEventsTitle(window.timelineDocumentId, arguments[0], arguments[1]);",
            event_id,
            NEW_TITLE,
        )
        # Steps whose result is the title the page model shows for the one selected event.
        steps = [
            ("new title", None, NEW_TITLE),
            ("undo", "undo", OLD_TITLE),
            ("redo", "redo", NEW_TITLE),
        ]
        for name, command, title in steps:
            with self.subTest(step=name):
                if command:
                    session.run(
                        "ApplicationInterface.toolbarItemClick(window.timelineDocumentId, arguments[0], false);",
                        command,
                    )
                shown = self.wait_selection(
                    session, lambda s, t=title: s["titles"] == [t], f'the title "{title}" after {name}'
                )
                self.assertEqual(shown["ids"], [event_id], "the same event stays selected")
                self.assertEqual(shown["count"], added["count"])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(FirstWindowEdit))
    sys.exit(0 if result.wasSuccessful() else 1)
