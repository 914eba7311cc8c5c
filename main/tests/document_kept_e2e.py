#!/usr/bin/python3
"""The document outlives what the page does, end to end through WebKitWebDriver:
document_kept_e2e.py <program>

A second template choice never replaces a timeline (nor breaks undo), and a page that starts
again (reload, a frame of the program's own page inside it, its bundle announcing itself twice,
its web process killed) ends up showing the events the document holds.
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

# The page model's events as [id, title] pairs, or null while there is no main app.
EVENTS = """
const app = window.mainApp;
if (!app || !app.timeline || !document.body.classList.contains('loaded')) return null;
return app.timeline.flattenedEventList().map((e) => [e.get("id"), e.get("title")]);
"""

ADD_EVENT = (
    "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
    "'1 Jan 2000', '1 day', '{}');"
)
CHOOSE_TEMPLATE = "ApplicationInterface.chooseTemplate(window.timelineDocumentId, arguments[0], arguments[1], false);"
TOOLBAR = "ApplicationInterface.toolbarItemClick(window.timelineDocumentId, arguments[0], false);"


def web_processes(pid):
    """The WebKitWebProcess descendants of the process `pid`."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as text:
                stat = text.read()
        except OSError:
            continue
        # The command name may hold spaces and brackets; the fields after it do not.
        parents[int(entry)] = int(stat[stat.rfind(")") + 2 :].split()[1])
    found = []
    for candidate in parents:
        ancestor = parents.get(candidate)
        while ancestor and ancestor != pid:
            ancestor = parents.get(ancestor)
        if ancestor != pid:
            continue
        try:
            with open(f"/proc/{candidate}/cmdline", "rb") as text:
                command = text.read().split(b"\0")[0]
        except OSError:
            continue
        if os.path.basename(command) == b"WebKitWebProcess":
            found.append(candidate)
    return found


class DocumentKept(unittest.TestCase):
    def run_session(self, steps):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.wait_for_welcome()
                session.choose_template("Basic")
                steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0, "the program's exit status once its window closed")
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"{self.id()}: {time.monotonic() - started:.1f} s")

    # The page's events, once they are what `expected` holds (titles, in any order); their
    # [id, title] pairs sorted by title.
    def wait_events(self, session, titles, what):
        want = sorted(titles)

        def shown():
            events = session.run(EVENTS)
            if events is None or sorted(title for _, title in events) != want:
                return None
            # In a list of its own, so that no events is a true value too.
            return [sorted(events, key=lambda pair: pair[1])]

        try:
            return wait_until(shown, 60, what)[0]
        except AssertionError:
            raise AssertionError(f"{what}: the page shows {session.run(EVENTS)}, not {want}") from None

    def add_event(self, session, title, events):
        session.run(ADD_EVENT, title)
        titles = [t for _, t in events] + [title]
        return self.wait_events(session, titles, f'"{title}" added')

    def test_a_second_template_choice_keeps_the_timeline_and_its_undo(self):
        def steps(session):
            first = self.add_event(session, "E1", [])

            # The second choice is ignored: undo still reaches the event, and redo brings the
            # same event back.
            session.run(CHOOSE_TEMPLATE, 0, "Basic")
            session.run(TOOLBAR, "undo")
            self.wait_events(session, [], "the event undone after a second template choice")
            session.run(TOOLBAR, "redo")
            self.assertEqual(self.wait_events(session, ["E1"], "the event redone"), first)

            # Calls are handled in order, so once E2 shows, the choice before it has been handled.
            session.run(CHOOSE_TEMPLATE, 0, "Basic")
            both = self.add_event(session, "E2", first)
            self.assertEqual([pair for pair in both if pair[1] == "E1"], first, "the first event kept its id")

            # A template that does not read leaves the timeline as it is.
            session.run(CHOOSE_TEMPLATE, 2, "x")
            three = self.add_event(session, "E3", both)
            session.run(TOOLBAR, "undo")
            self.assertEqual(self.wait_events(session, ["E1", "E2"], "the third event undone"), both)

            # What the page shows is what the document holds: a page loaded afresh gets it all.
            session.run("setTimeout(() => location.reload(), 0);")
            self.assertEqual(self.wait_events(session, ["E1", "E2"], "the events after a reload"), both)
            self.assertEqual(len(three), 3)

        self.run_session(steps)

    def test_a_page_that_starts_again_gets_the_whole_document(self):
        def steps(session):
            events = self.add_event(session, "E1", [])
            events = self.add_event(session, "E2", events)

            def restart_by_killing_the_web_process():
                pid = session.program_pid()
                self.assertIsNotNone(pid, "the program's process id")
                killed = web_processes(pid)
                self.assertTrue(killed, "the program has a web process")
                for process in killed:
                    os.kill(process, signal.SIGKILL)
                # The page is back once a web process other than the killed ones shows it. The
                # engine ends a WebDriver session whose page's process dies; a new one looks.
                wait_until(lambda: set(web_processes(pid)) - set(killed), 60, "a new web process")
                session.reconnect()

            def restart_by_a_frame():
                session.run(
                    "const frame = document.createElement('iframe'); frame.src = location.href; "
                    "document.body.appendChild(frame);"
                )
                session.wait_for(
                    "frames.length === 1 && frames[0].location.href === location.href && "
                    "frames[0].document.readyState === 'complete'",
                    "the frame loaded",
                )
                # Only the top frame may reach the program.
                self.assertEqual(session.run("return typeof frames[0].ApplicationInterface;"), "undefined")

            restarts = [
                ("reload", lambda: session.run("setTimeout(() => location.reload(), 0);")),
                ("a frame of the program's own page", restart_by_a_frame),
                ("readyForData again", lambda: session.run("window.checkApplicationReady();")),
                ("the web process killed", restart_by_killing_the_web_process),
            ]
            for number, (name, restart) in enumerate(restarts):
                with self.subTest(restart=name):
                    restart()
                    titles = [title for _, title in events]
                    self.assertEqual(self.wait_events(session, titles, f"the events after {name}"), events)
                    # The next edit applies to the page's copy as it does to the document.
                    events = self.add_event(session, f"after {number}", events)

        self.run_session(steps)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(DocumentKept))
    sys.exit(0 if result.wasSuccessful() else 1)
