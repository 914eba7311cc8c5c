#!/usr/bin/python3
"""Writes PNGs of the timeline and relationship views:
timeline_view_pngs.py <program> <out-dir> [<timeline-tool>].

A timeline from "Basic" gets events, two people and their relationships through bridge calls, as
a user's edits would send them; then the timeline view is taken in the dark and the light skin,
with an event's details shown from the View menu, the context bar after the view was panned until
the bar scrolled under its lens, the view after a search found an event inside a closed parent from
far away, the relationship view with its offsets shown and hidden, with a search for "bruno"
standing and after the search field's clear button, and, with a month of days more than the window
shows, after Home and Page Down pressed on the display's keyboard. With the timeline tool, also the
large timeline the page bench pans (20,000 generated events over the 50 lanes of type Person) after
wheel steps sideways and down.
Needs a display (scripts/timeline-view-pngs.sh provides one).
"""

import json
import os
import sys
import time
from xml.etree import ElementTree

import page_bench
from program_session import SOURCE_DIR, ProgramSession, wait_until
from selenium.webdriver.common.keys import Keys

EVENTS = [
    ("Harbour opens", "Blue", "3 Jan 2000", "20 days"),
    ("First ship (the Wren)", "Red", "10 Jan 2000", "2 days"),
    ("Storm season", "Green", "1 Feb 2000", "45 days"),
    ("Lighthouse repairs", "Orange", "8 Feb 2000", "6 days"),
    ("Market day", "Purple", "20 Feb 2000", "1 day"),
    ("Ferry service begins", "Yellow", "5 Mar 2000", "3 days"),
]
PEOPLE = ["Anna", "Mary"]
# Titles the relationship view's picture searches for "bruno".
SEARCHED = [("\u0130stanbul: Bruno lands", "12 Jan 2000"), ("Bruno meets bruno", "14 Feb 2000")]
# "Basic"'s multi-line property "Summary", and what "Storm season" holds in it.
SUMMARY = "47672450-D415-4E2A-B6B2-769C7F216A90"
STORM_SUMMARY = "Six weeks of gales. The ferry stops, the market moves indoors and the lighthouse keeper logs every ship that runs for the harbour."
# An event inside "Lighthouse repairs", which starts closed.
CHILD = ("Lamp replaced", "Lighthouse repairs", "10 Feb 2000", "2 days")

PAGE_STATE = """
const app = window.mainApp;
return {
  events: app.timeline.flattenedEventList().length,
  entities: app.timeline.entities().map((e) => [e.get("name"), String(e.id)]),
  ids: app.timeline.flattenedEventList().map((e) => [e.get("title"), String(e.id)]),
  settings: app.displaySettings,
};
"""


# The first event a little right of the view's left edge, without an animation.
SCROLL_TO_FIRST = """
const view = window.mainApp.timelineView;
const first = window.mainApp.timeline.flattenedEventList()[0];
view.scrollTopLeftToPoint(first.get("startTS") / view.unitScale - 120, 0);
"""


# Wheel steps to the right until the lens has reached the context bar's right margin and the bar
# has scrolled on under it, then back to the left, as a user's wheel would send them.
PAN_PAST_THE_MARGIN = """
const done = arguments[arguments.length - 1];
const view = window.mainApp.timelineView;
const canvas = document.getElementById("timelineContentUnderHeader");
const rect = canvas.getBoundingClientRect();
// View pixels for one pixel of the bar.
const perBarPixel = view.viewport.width / 120;
const margin = view.viewport.width - 20 - 120;
const steps = [];
const right = Math.ceil(((margin - view.contextLeftLensPixel + 100) * perBarPixel) / 100);
for (let i = 0; i < right; i++) steps.push(100);
for (let i = 0; i < Math.ceil((300 * perBarPixel) / 100); i++) steps.push(-100);
let pinned = false;
const step = () => {
  if (!steps.length) {
    done(pinned);
    return;
  }
  canvas.dispatchEvent(new WheelEvent("wheel", { clientX: rect.left + rect.width / 2, clientY: rect.top + 100, deltaX: steps.shift(), bubbles: true, cancelable: true }));
  pinned = pinned || Math.abs(view.contextRightLensPixel - (view.viewport.width - 20)) < 0.5;
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
"""


# The page bench's large timeline as its pan leaves it after the load: the events spread over the
# lanes, the compact layout at a decade across the canvas from the earliest event, then wheel steps
# sideways and down, one a frame, until the second lane's top is two fifths down the canvas: the first
# lane's header then rides at the top, over the lane scrolled under it.
PAN_LARGE = page_bench.PAN_START + """
const done = arguments[arguments.length - 1];
const [scale, laneType] = arguments;
const app = window.mainApp;
const view = app.timelineView;
startPan(app, scale, laneType);
const canvas = document.getElementById("timelineContentUnderHeader");
const rect = canvas.getBoundingClientRect();
const steps = [];
for (let i = 0; i < 30; i++) steps.push([20, 0]);
const down = app.timelineViewModel.displayLanes[1].top - 0.4 * view.viewport.height;
for (let i = 0; i < Math.round(down / 20); i++) steps.push([0, 20]);
const step = () => {
  if (!steps.length) {
    done({ x: view.origin.x, y: view.origin.y });
    return;
  }
  const [deltaX, deltaY] = steps.shift();
  canvas.dispatchEvent(new WheelEvent("wheel", { clientX: rect.left + rect.width / 2, clientY: rect.top + 100, deltaX, deltaY, bubbles: true, cancelable: true }));
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
"""


def large_panned(program, tool, out_dir):
    first = page_bench.make_layout_update(tool, os.path.join(out_dir, "large-timeline"), "pan-20k", page_bench.PAN_WORKLOADS)
    session = page_bench.basic_session(program, 1280, 960)
    try:
        page_bench.load_first(session, first)
        session.run_async(PAN_LARGE, page_bench.DECADE_SCALE, "Person")
        # The lens slides back to the bar's middle half a second after the last step.
        time.sleep(2.5)
        shoot(session, os.path.join(out_dir, "timeline-large-panned.png"))
    finally:
        session.close()


def person_type():
    """The "Person" type of the "Basic" template and its one role, as the template file gives them."""
    root = ElementTree.parse(os.path.join(SOURCE_DIR, "web", "Basic.xml")).getroot()
    for kind in root.iter("Type"):
        if kind.findtext("Name") == "Person":
            return kind.findtext("GUID"), kind.find("Roles/Role").findtext("GUID")
    sys.exit('"Basic" has no type "Person"')


def frames(session):
    session.run_async(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(true), 300)));"
    )


def shoot(session, path):
    frames(session)
    if not session.screenshot(path):
        sys.exit("no screenshot was taken: " + path)
    print(path)


def call(session, name, *args):
    session.run("ApplicationInterface[arguments[0]](window.timelineDocumentId, ...arguments[1]);", name, list(args))


def populate(session):
    for title, colour, start, duration in EVENTS:
        call(session, "addEvent", title, colour, "", False, start, duration, "{}")
    wait_until(lambda: session.run(PAGE_STATE)["events"] == len(EVENTS), 60, "the events in the page")
    type_id, role = person_type()
    for name in PEOPLE:
        call(session, "addEntity", name, type_id, "", "", False, "")
    state = wait_until(
        lambda: (lambda s: s if len(s["entities"]) >= len(PEOPLE) else None)(session.run(PAGE_STATE)),
        60,
        "the people in the page",
    )
    entities = dict(state["entities"])
    ids = dict(state["ids"])
    call(session, "addEvent", CHILD[0], "Red", ids[CHILD[1]], False, CHILD[2], CHILD[3], "{}")
    wait_until(lambda: session.run(PAGE_STATE)["events"] == len(EVENTS) + 1, 60, "the child event in the page")
    links = [("Anna", "Harbour opens"), ("Anna", "Storm season"), ("Mary", "First ship (the Wren)"), ("Mary", "Market day"), ("Anna", "Ferry service begins")]
    for who, what in links:
        call(session, "selectedEventsAddRelationship", ids[what], entities[who], role, 1)
    return state


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    program, out_dir = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(out_dir, exist_ok=True)
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        state = populate(session)
        # Day-sized zoom around the events.
        session.run("window.mainApp.setUnitScale(20000); window.mainApp.timeline.clearSelection();")
        for skin in ("dark", "light"):
            settings = dict(state["settings"] or {})
            settings["skin"] = skin
            call(session, "updateDisplaySettings", json.dumps(settings))
            session.wait_for(f"document.body.classList.contains('{skin}')", f"the {skin} skin")
            session.run(SCROLL_TO_FIRST)
            shoot(session, os.path.join(out_dir, f"timeline-{skin}.png"))
        # "Storm season" with a summary shown with its details, chosen from the View menu: the
        # events after it move down and its lane takes the details in; then hidden again.
        ids = dict(state["ids"])
        call(session, "selectedEventsValueChanged", ids["Storm season"], STORM_SUMMARY, SUMMARY)
        session.run("window.mainApp.timeline.selectEventsWithIDs([arguments[0]]);", ids["Storm season"])
        session.click_menu_item("View", "showDetails")
        session.wait_for(f"!!document.querySelector('.eventDivWrapper[data-id=\"{ids['Storm season']}\"] .expandedWrapper')", "the details shown")
        session.wait_until_still()
        shoot(session, os.path.join(out_dir, "timeline-details.png"))
        session.click_menu_item("View", "hideDetails")
        session.wait_for("!document.querySelector('.expandedWrapper')", "the details hidden")
        session.run("window.mainApp.timeline.clearSelection();")
        # The context bar after it scrolled under the lens: once the view stops, the lens slides
        # back to the middle, and the events' dots lie left of it by the distance panned.
        if not session.run_async(PAN_PAST_THE_MARGIN):
            sys.exit("the lens never reached the context bar's margin")
        time.sleep(2.5)
        shoot(session, os.path.join(out_dir, "timeline-context-bar.png"))
        # A month a pixel, years away: the search finds the child, opens its parent and zooms in.
        session.run(
            "const app = window.mainApp; app.setUnitScale(30 * 86400); app.timeline.clearSelection();"
            "app.timelineView.scrollTopLeftToPoint(app.timelineView.origin.x + 2000, 0);"
        )
        field = session.driver.find_element("id", "toolbarText-search-input")
        field.click()
        field.send_keys("lamp repl", Keys.ENTER)
        session.wait_for(
            "(() => { const v = window.mainApp.timelineView; const e = document.querySelector('.eventDivWrapper.selected');"
            " const c = document.getElementById('timelineContentUnderHeader').getBoundingClientRect();"
            " if (!e || v.unitScale >= 30 * 86400) return false; const r = e.getBoundingClientRect();"
            " return r.left >= c.left && r.right <= c.right; })()",
            "the found event in view",
        )
        time.sleep(1.2)
        shoot(session, os.path.join(out_dir, "timeline-revealed.png"))
        # Native code does not switch views from the toolbar yet: the page's entry point does.
        session.run("window.mainApp.switchToRelationshipView();")
        session.wait_for("window.mainApp.isRelationshipView", "the relationship view")
        session.run("window.mainApp.setRelationshipViewShowOffsets(true);")
        shoot(session, os.path.join(out_dir, "relationship-offsets-shown.png"))
        session.driver.find_element("id", "relationshipOffsetButton").click()
        session.wait_for("!window.mainApp.relationshipView.showOffsets", "the offsets hidden")
        shoot(session, os.path.join(out_dir, "relationship-offsets-hidden.png"))
        # A search standing in the relationship view: every title holding "bruno" (one after a
        # letter whose lower case is longer, one twice) marks those letters; the field's clear
        # button takes the marks away.
        session.driver.find_element("id", "relationshipOffsetButton").click()
        session.wait_for("window.mainApp.relationshipView.showOffsets", "the offsets shown")
        for title, start in SEARCHED:
            call(session, "addEvent", title, "Blue", "", False, start, "1 day", "{}")
        wait_until(lambda: session.run(PAGE_STATE)["events"] == len(EVENTS) + 1 + len(SEARCHED), 60, "the searched events in the page")
        # The field still holds the timeline view's search.
        session.driver.find_element("id", "toolbarText-search-clear").click()
        field.click()
        field.send_keys("bruno", Keys.ENTER)
        session.wait_for("document.querySelectorAll('.relationshipEventDiv .searchHighlight').length === 3", "the marks in the rows")
        shoot(session, os.path.join(out_dir, "relationship-search.png"))
        session.driver.find_element("id", "toolbarText-search-clear").click()
        session.wait_for("document.querySelectorAll('.relationshipEventDiv .searchHighlight').length === 0", "the marks gone")
        shoot(session, os.path.join(out_dir, "relationship-search-cleared.png"))
        # A page down a month of days: the rows go on below the header from the last whole row.
        before = session.run(PAGE_STATE)["events"]
        for day in range(1, 31):
            call(session, "addEvent", f"Day {day}", "Blue", "", False, f"{day} Apr 2000", "1 day", "{}")
        wait_until(lambda: session.run(PAGE_STATE)["events"] == before + 30, 60, "the days in the page")
        # A click below the rows leaves the search field, so the window's keys reach the view.
        session.driver.find_element("css selector", "#relationshipContentDiv .xScroll").click()
        for key in ("Home", "Next"):
            session.press_in_window("Orvel Timeline 2 - Untitled", key)
            session.wait_until_still(500)
        shoot(session, os.path.join(out_dir, "relationship-page-down.png"))
        session.quit_session()
        session.wait_for_exit()
    if len(sys.argv) == 4:
        large_panned(program, os.path.abspath(sys.argv[3]), out_dir)


if __name__ == "__main__":
    main()
