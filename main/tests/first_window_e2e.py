#!/usr/bin/python3
"""The first window end to end, through WebKitWebDriver.

    first_window_e2e.py edit <program>          one edit from the page to the document and back
    first_window_e2e.py second-start <program>  two plain starts under one session bus

"edit" runs under the test command's display and session bus. "second-start" needs a session bus
of its own (ctest runs it under dbus-run-session) so that no other test's program answers it.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

import program_session  # noqa: E402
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
        with ProgramSession(PROGRAM) as session:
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


def xwindows():
    """Top-level X windows, topmost first, as (id, name) of the viewable ones."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    windows = []
    for line in out.splitlines():
        parts = line.strip().split(None, 1)
        if not parts or not parts[0].startswith("0x"):
            continue
        state = subprocess.run(["xwininfo", "-id", parts[0]], capture_output=True, text=True).stdout
        if "IsViewable" in state:
            windows.append((parts[0], parts[1] if len(parts) > 1 else ""))
    return windows


def window_pid(window):
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], capture_output=True, text=True).stdout
    value = out.rsplit("=", 1)[-1].strip()
    return int(value) if value.isdigit() else None


def stacking(pid, cover_name):
    """(position of the topmost window of process `pid`, position of the cover), topmost 0."""
    windows = xwindows()
    mine = [i for i, (w, _) in enumerate(windows) if window_pid(w) == pid]
    cover = [i for i, (_, name) in enumerate(windows) if f'"{cover_name}"' in name]
    return (mine[0] if mine else None, cover[0] if cover else None)


class SecondStart(unittest.TestCase):
    def test_second_start_exits_1_and_brings_the_first_window_forward(self):
        started = time.monotonic()
        with tempfile.TemporaryDirectory(prefix="orvel-second-") as run_dir:
            first = program_session.start_plain(PROGRAM, run_dir)
            cover = None
            try:
                wait_until(lambda: stacking(first.pid, "orvel-cover")[0] is not None, 120, "the first window")
                # Another window over it, so that coming forward can be seen in the stacking order.
                cover = subprocess.Popen(
                    ["xmessage", "-name", "orvel-cover", "-geometry", "1200x900+0+0", "cover"],
                    stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL,
                )
                wait_until(
                    lambda: (lambda s: s[1] is not None and s[0] > s[1])(stacking(first.pid, "orvel-cover")),
                    60,
                    "the cover over the first window",
                )

                second = program_session.start_plain(PROGRAM, run_dir)
                self.assertEqual(second.wait(timeout=120), 1, "the second start's exit status")
                wait_until(
                    lambda: (lambda s: s[0] is not None and s[1] is not None and s[0] < s[1])(
                        stacking(first.pid, "orvel-cover")
                    ),
                    60,
                    "the first window in front of the cover",
                )
                self.assertIsNone(first.poll(), "the first program keeps running")
            finally:
                if cover:
                    cover.kill()
                    cover.wait()
                if first.poll() is None:
                    first.terminate()
                    try:
                        first.wait(timeout=60)
                    except subprocess.TimeoutExpired:
                        first.kill()
                        first.wait()
        print(f"second start: {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("edit", "second-start"):
        sys.exit(__doc__)
    PROGRAM = sys.argv[2]
    case = FirstWindowEdit if sys.argv[1] == "edit" else SecondStart
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    sys.exit(0 if result.wasSuccessful() else 1)
