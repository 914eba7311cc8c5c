#!/usr/bin/python3
"""Copy and paste between two running programs, through WebKitWebDriver: clipboard_e2e.py <program>

Events copied in one program's window reach another program's window through the display's
clipboard, under the program's own format only: a reader of plain text finds nothing there.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

# The program's clipboard format; other programs see only this target.
FORMAT = "com.fernwicklabs.orveltimeline2"

# The titles of the page model's events, and the selected ones.
EVENTS = """
const timeline = window.mainApp.timeline;
const title = (id) => { const e = timeline.findEvent(id); return e ? e.get("title") : null; };
return {
  titles: timeline.flattenedEventList().map((e) => e.get("title")).sort(),
  selected: timeline.selectedEvents.map(title),
};
"""

# Asks the program for its default context menu, as a right-click does, and answers whether its
# "Paste" is enabled (the menu itself is not drawn).
PASTE_OFFERED = """
const app = window.mainApp;
const done = arguments[arguments.length - 1];
const render = app.renderDefaultContextMenu;
app.renderDefaultContextMenu = function (items) {
  app.renderDefaultContextMenu = render;
  const paste = JSON.parse(items).find((item) => item.name === "Paste");
  done(!!paste && !paste.disabled);
};
ApplicationInterface.showDefaultContextMenu(window.timelineDocumentId, 0);
"""

# Another program on the same display reading the clipboard: the plain text it finds (None for
# none) and the targets on offer.
PLAIN_READER = """
import json
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
ok, targets = clipboard.wait_for_targets()
print(json.dumps({"text": clipboard.wait_for_text(), "targets": [t.name() for t in targets] if ok and targets else []}))
"""


def read_as_plain_text():
    import json

    done = subprocess.run(
        ["/usr/bin/python3", "-c", PLAIN_READER], capture_output=True, text=True, timeout=60, check=True
    )
    return json.loads(done.stdout.strip().splitlines()[-1])


class ClipboardBetweenPrograms(unittest.TestCase):
    def test_copied_events_paste_in_another_program_and_nowhere_as_text(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as source, ProgramSession(PROGRAM, own_display=True) as target:
            try:
                self.steps(source, target)
            except Exception:
                sys.stderr.write(source.log_tail() + target.log_tail())
                raise
        print(f"clipboard: {time.monotonic() - started:.1f} s")

    def add_event(self, session, title, parent_id):
        """Adds an event (the page selects it) and returns its id."""
        session.run(
            "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', arguments[1], false, "
            "'1 Jan 2000', '1 day', '{}');",
            title,
            parent_id,
        )

        def added():
            ids = session.run("return window.mainApp.timeline.selectedEvents.slice();")
            return ids[0] if len(ids) == 1 and session.run(EVENTS)["selected"] == [title] else None

        return wait_until(added, 60, f'"{title}" added and selected')

    def context_item(self, session, item):
        session.run("ApplicationInterface.defaultContextMenuItemClicked(window.timelineDocumentId, arguments[0]);", item)

    def steps(self, source, target):
        for session in (source, target):
            session.wait_for_welcome()
            session.choose_template("Basic")
        before = target.run(EVENTS)["titles"]

        parent = self.add_event(source, "Copied parent", "")
        self.add_event(source, "Copied child", parent)
        # The document copies what it holds as selected, as the page reports it.
        source.run("ApplicationInterface.selectionChanged(window.timelineDocumentId, arguments[0]);", parent)
        self.context_item(source, "Copy")

        offered = wait_until(
            lambda: (lambda r: r if FORMAT in r["targets"] else None)(read_as_plain_text()),
            60,
            "the program's format on the clipboard",
        )
        self.assertIsNone(offered["text"], "a reader of plain text finds nothing")

        # A program hears of the clipboard's new owner through an event of its own, which a loaded
        # machine may deliver after the test's next step: paste once its menu offers "Paste", as a
        # user would.
        wait_until(lambda: target.run_async(PASTE_OFFERED), 60, '"Paste" offered in the other program')
        self.context_item(target, "Paste")
        seen = []

        def pasted_parent_selected():
            seen[:] = [target.run(EVENTS)]
            return seen[0] if seen[0]["selected"] == ["Copied parent"] else None

        try:
            pasted = wait_until(pasted_parent_selected, 60, "the pasted parent selected in the other program")
        except AssertionError:
            # What the other program held when the wait ended tells a paste that never came from
            # one that came with another selection.
            sys.stderr.write(f"the other program held: {seen[0] if seen else None}\n")
            raise
        self.assertEqual(pasted["titles"], sorted(before + ["Copied parent", "Copied child"]))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(ClipboardBetweenPrograms)
    )
    sys.exit(0 if result.wasSuccessful() else 1)
