#!/usr/bin/python3
"""Writes PNGs of the first view of a timeline, as it opens: first_view_pngs.py <program> <out-dir>.

"first-view-new.png" is a new timeline from "Basic"; "first-view-example.png" is the example
"App Development Plan" chosen on the welcome page, a file that carries no saved zoom or scroll
position. Both are taken as the page first draws them, before anything scrolls or zooms. Needs a
display (scripts/first-view-pngs.sh provides one).
"""

import json
import os
import sys

from program_session import ProgramSession

EXAMPLE = "App Development Plan"

# What the view shows: its scale, and which events' markers lie inside the canvas.
VIEW_STATE = """
const app = window.mainApp;
const view = app.timelineView;
const left = view.origin.x;
const right = left + view.viewport.width;
const events = app.timeline.flattenedEventList();
const inside = events.filter((e) => {
  const start = e.get("startTS") / view.unitScale;
  const stop = e.get("endTS") / view.unitScale;
  return stop >= left && start <= right;
});
return { unitScale: view.unitScale, events: events.length, inView: inside.length };
"""


def drawn(session):
    # Two frames after "loaded", so what the page drew is on the screen.
    session.run_async(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(true), 300)));"
    )


def shoot(session, path):
    drawn(session)
    if not session.screenshot(path):
        sys.exit("no screenshot was taken: " + path)
    print(path, json.dumps(session.run(VIEW_STATE)))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, out_dir = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(out_dir, exist_ok=True)
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        shoot(session, os.path.join(out_dir, "first-view-new.png"))
        session.quit_session()
        session.wait_for_exit()
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.driver.find_element("id", "navItemExamples").click()
        find = "[...document.querySelectorAll('.fileListItem')].find((item) => item.textContent === " + json.dumps(EXAMPLE) + ")"
        session.wait_for("!!" + find, f'the example "{EXAMPLE}" on the welcome page')
        session.driver.execute_script("return " + find + ";").click()
        session.wait_for("!!window.mainApp && document.body.classList.contains('loaded')", f'"{EXAMPLE}" loaded in the page')
        session.wait_for("window.mainApp.timeline.flattenedEventList().length > 0", f'the events of "{EXAMPLE}"')
        shoot(session, os.path.join(out_dir, "first-view-example.png"))
        session.quit_session()
        session.wait_for_exit()


if __name__ == "__main__":
    main()
