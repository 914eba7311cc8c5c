#!/usr/bin/python3
"""The timeline view end to end, through WebKitWebDriver: timeline_view_e2e.py <program>

On a timeline from "Basic" with events added by bridge calls, dragging an event 100 pixels with the
mouse sends exactly one move by a span, the page's copy of the event starts later and its dot in the
context bar moves as far, and one Undo puts both back; a finger held on the event and moved as far
moves it the same way; Ctrl with the wheel zooms in by 1.2 keeping the date under the pointer; a new
title then leaves the context bar's dots as they were, and ticking "Complete" on the other event
draws it faded. Searching
for an event inside a closed parent opens the parent, zooms in and brings the event into view; a
selection rectangle held near the canvas's right edge scrolls the view; a finger pans it. An event's
details shown from the View menu, in each layout chosen in Display Settings, lie inside their lane,
clear of every other event, with the next lane below them, and hidden again give the lanes back.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, run_in_program, wait_until  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402
from timeline_view_pngs import person_type  # noqa: E402

PROGRAM = None

# Counts the page's bridge calls by name on their way to native code, passing each one on.
COUNT_CALLS = """
const bridge = window.ApplicationInterface;
window.__calls = {};
for (const name of Object.keys(bridge)) {
  const call = bridge[name];
  if (typeof call !== "function" || call.__counted) continue;
  const counted = function (...args) { window.__calls[name] = (window.__calls[name] || 0) + 1; return call.apply(this, args); };
  counted.__counted = true;
  bridge[name] = counted;
}
"""

# The event's start in the page model, and where its marker is on the screen.
EVENT = """
const app = window.mainApp;
const event = app.timeline.flattenedEventList().find((e) => e.get("title") === arguments[0]);
const element = document.querySelector('.eventDivWrapper[data-id="' + event.id + '"] .markerSvg');
const rect = element ? element.getBoundingClientRect() : null;
return { id: String(event.id), start: event.get("startTS"), x: rect && rect.left, y: rect && rect.top, w: rect && rect.width, h: rect && rect.height };
"""

# The context bar's dots as drawn: each rectangle's left edge in the bar's pixels, by colour, and
# how often the view has read the events behind them.
CONTEXT_DOTS = """
const layer = document.getElementById("contextLayer");
const shift = Number((/translate\\(([^,]+),/.exec(layer.getAttribute("transform") || "") || [0, 0])[1]);
const lefts = [...layer.querySelectorAll("path.contextBarDot")].map((path) =>
  [...(path.getAttribute("d") || "").matchAll(/M([^,]+),/g)].map((m) => Number(m[1]) + shift));
const view = window.mainApp.timelineView;
return { lefts, scale: view.contextUnitScale, reads: view.contextSourceCount };
"""

VIEW = """
const view = window.mainApp.timelineView;
const canvas = document.getElementById("timelineContentUnderHeader").getBoundingClientRect();
return { unitScale: view.unitScale, originX: view.origin.x, left: canvas.left, top: canvas.top, width: canvas.width };
"""


# Where the event's block is on the screen (null while it is not drawn), whether it is selected,
# and whether its parent's node shows its children.
REVEALED = """
const app = window.mainApp;
const event = app.timeline.flattenedEventList().find((e) => e.get("title") === arguments[0]);
const element = document.querySelector('.eventDivWrapper[data-id="' + event.id + '"]');
const rect = element ? element.getBoundingClientRect() : null;
const parentId = String(event.get("parentId"));
const parent = app.timelineViewModel.allNodes().find((node) => node.id === parentId);
return {
  x: rect && rect.left, y: rect && rect.top, selected: app.timeline.selectedEvents.includes(String(event.id)),
  open: !!(parent && parent.showChildNodes), unitScale: app.timelineView.unitScale,
  parentSpan: parent ? parent.event.get("endTS") - parent.event.get("startTS") : null,
};
"""

# A touch pointer's down (on the element under it), moves and up where the finger goes;
# WebKitWebDriver turns touch actions into mouse events on this platform, so the engine's own
# events are dispatched.
FINGER = """
const [kind, x, y] = arguments;
const target = kind === "pointerdown" ? document.elementFromPoint(x, y) : document;
target.dispatchEvent(new PointerEvent(kind, { pointerId: 7, pointerType: "touch", isPrimary: true, clientX: x, clientY: y, bubbles: true, cancelable: true }));
"""

# The opacity the engine draws an event's block with.
OPACITY = """
const element = document.querySelector('.eventDivWrapper[data-id="' + arguments[0] + '"]');
return element ? getComputedStyle(element).opacity : null;
"""

# "Basic"'s Yes/No property "Complete", which fades the events it is ticked on.
COMPLETE = "B496E829-6C14-4E85-A506-76A442F19708"


class TimelineViewDrag(unittest.TestCase):
    def test_drag_moves_once_and_undo_restores_then_ctrl_wheel_zooms_at_the_pointer(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"timeline view: {time.monotonic() - started:.1f} s")

    def event(self, session, title):
        return session.run(EVENT, title)

    def steps(self, session):
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        for title, start in (("Dragged", "10 Jan 2000"), ("Other", "20 Feb 2000")):
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, arguments[1], '2 days', '{}');",
                title,
                start,
            )
        wait_until(lambda: session.run("return window.mainApp.timeline.flattenedEventList().length") == 2, 60, "two events")
        # A day a pixel, the dragged event a little right of the left edge.
        session.run(
            "const app = window.mainApp; app.setUnitScale(86400); app.timeline.clearSelection();"
            "const first = app.timeline.flattenedEventList()[0];"
            "app.timelineView.scrollTopLeftToPoint(first.get('startTS') / 86400 - 150, 0);"
        )
        before = wait_until(lambda: (lambda e: e if e["x"] is not None else None)(self.event(session, "Dragged")), 60, "the event drawn")
        session.wait_until_still()
        dots = session.run(CONTEXT_DOTS)
        self.assertEqual(len(dots["lefts"]), 1, f"one colour of dots: {dots}")
        self.assertEqual(len(dots["lefts"][0]), 2, f"a dot for each event: {dots}")
        session.run(COUNT_CALLS)

        marker = session.driver.find_element("css selector", f'.eventDivWrapper[data-id="{before["id"]}"] .markerSvg')
        actions = ActionChains(session.driver)
        actions.move_to_element(marker).click_and_hold()
        for _ in range(10):
            actions.move_by_offset(10, 0)
        actions.release().perform()

        moved = wait_until(
            lambda: (lambda e: e if e["start"] != before["start"] else None)(self.event(session, "Dragged")),
            60,
            "the page model's start after the drag",
        )
        calls = session.run("return window.__calls;")
        self.assertEqual(calls.get("moveEventsWithIdsBySpan"), 1, f"one move by span, calls: {calls}")
        # 100 pixels at a day a pixel, rounded to the scale's unit: about 100 days later.
        days = (moved["start"] - before["start"]) / 86400
        self.assertTrue(80 <= days <= 120, f"moved by {days} days")
        # The dragged event's dot (the earlier one) moved as far in the bar's scale, now past the
        # other, which stayed.
        session.wait_until_still()
        dragged = session.run(CONTEXT_DOTS)
        shift = (moved["start"] - before["start"]) / dots["scale"]
        self.assertEqual(dragged["scale"], dots["scale"])
        # The bar may lay its band out around a new origin between two readings (every dot then
        # shifts alike), so the dots are measured against each other: the other event's stayed.
        expected = sorted([dots["lefts"][0][0] + shift, dots["lefts"][0][1]])
        self.assertEqual(len(dragged["lefts"][0]), 2, f"{dragged}")
        first, second = sorted(dragged["lefts"][0])
        self.assertAlmostEqual(second - first, expected[1] - expected[0], delta=1e-6, msg=f"{dragged} against {expected}")

        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'undo', false);")
        restored = wait_until(
            lambda: (lambda e: e if e["start"] == before["start"] else None)(self.event(session, "Dragged")),
            60,
            "the start back after one Undo",
        )
        self.assertEqual(restored["start"], before["start"])
        session.wait_until_still()
        undone = session.run(CONTEXT_DOTS)
        self.assertEqual(len(undone["lefts"][0]), 2, f"{undone}")
        first, second = sorted(undone["lefts"][0])
        self.assertAlmostEqual(second - first, abs(dots["lefts"][0][1] - dots["lefts"][0][0]), delta=1e-6, msg=f"{undone} against {dots}")


        # A finger held on the event, then moved 100 pixels, moves it as the mouse did, and the
        # view stays where it is.
        session.run("window.mainApp.timeline.clearSelection();")
        last = {}

        def drawn_back():
            last["event"] = self.event(session, "Dragged")
            return last["event"] if last["event"]["x"] == before["x"] else None

        try:
            drawn = wait_until(drawn_back, 60, "the event drawn back in its place")
        except AssertionError as error:
            raise AssertionError(f"{error}: before {before}, last {last.get('event')}") from None
        session.run(COUNT_CALLS)
        origin = session.run(VIEW)["originX"]
        x, y = drawn["x"] + drawn["w"] / 2, drawn["y"] + drawn["h"] / 2
        session.run(FINGER, "pointerdown", x, y)
        time.sleep(0.5)  # longer than the hold before a finger drags an unselected event
        for step in range(1, 11):
            session.run(FINGER, "pointermove", x + 10 * step, y)
        session.run(FINGER, "pointerup", x + 100, y)
        touched = wait_until(
            lambda: (lambda e: e if e["start"] != before["start"] else None)(self.event(session, "Dragged")),
            60,
            "the page model's start after the finger's drag",
        )
        calls = session.run("return window.__calls;")
        self.assertEqual(calls.get("moveEventsWithIdsBySpan"), 1, f"one move by span, calls: {calls}")
        self.assertEqual(touched["start"], moved["start"], "the same move as the mouse's")
        self.assertEqual(session.run(VIEW)["originX"], origin, "the view did not pan")
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'undo', false);")
        wait_until(lambda: self.event(session, "Dragged")["start"] == before["start"], 60, "the start back after Undo")

        view = session.run(VIEW)
        pointer_x = 300
        date_before = (view["originX"] + pointer_x) * view["unitScale"]
        # WebKitWebDriver's wheel actions carry no held modifier keys, so the Ctrl+wheel the user
        # makes is dispatched at the pointer by the page's own event machinery.
        session.run(
            "const canvas = document.getElementById('timelineContentUnderHeader');"
            "canvas.dispatchEvent(new WheelEvent('wheel', { clientX: arguments[0], clientY: arguments[1], deltaY: -120, ctrlKey: true, bubbles: true, cancelable: true }));",
            view["left"] + pointer_x,
            view["top"] + 100,
        )
        after = wait_until(
            lambda: (lambda v: v if v["unitScale"] != view["unitScale"] else None)(session.run(VIEW)),
            60,
            "the zoom after Ctrl+wheel",
        )
        self.assertAlmostEqual(after["unitScale"], view["unitScale"] / 1.2, delta=view["unitScale"] * 1e-9)
        date_after = (after["originX"] + pointer_x) * after["unitScale"]
        self.assertLess(abs(date_after - date_before), after["unitScale"] * 1.5, "the date under the pointer stays")

        # A new title moves no dot: the bar keeps its dots without reading the events again.
        session.run("window.mainApp.timeline.selectEventsWithIDs([arguments[0]]);", before["id"])
        session.wait_until_still()
        shown = session.run(CONTEXT_DOTS)
        session.run("ApplicationInterface.setSelectedEventsTitle(window.timelineDocumentId, arguments[0], 'Renamed');", before["id"])
        wait_until(
            lambda: session.run("return window.mainApp.timeline.findEvent(arguments[0]).get('title') === 'Renamed';", before["id"]),
            60,
            "the new title in the page model",
        )
        session.wait_until_still()
        renamed = session.run(CONTEXT_DOTS)
        self.assertIsInstance(shown["reads"], int)
        self.assertEqual(renamed["reads"], shown["reads"], "the events behind the dots were not read again")
        self.assertEqual(renamed["lefts"], shown["lefts"])

        # Ticking "Complete" (the template's property that fades events) draws the event faded.
        other = self.event(session, "Other")
        session.run(
            "ApplicationInterface.selectedEventsValueChanged(window.timelineDocumentId, arguments[0], '1', arguments[1]);",
            other["id"],
            COMPLETE,
        )
        wait_until(lambda: session.run(OPACITY, other["id"]) == "0.45", 60, "the complete event drawn faded")
        self.assertEqual(session.run(OPACITY, before["id"]), "1")


class TimelineViewReveal(unittest.TestCase):
    def test_search_reveals_a_child_and_edges_and_fingers_scroll(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"timeline view reveal: {time.monotonic() - started:.1f} s")

    def add(self, session, title, parent, start, duration):
        session.run(
            "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', arguments[1], false, arguments[2], arguments[3], '{}');",
            title,
            parent,
            start,
            duration,
        )

    def steps(self, session):
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        self.add(session, "Voyage", "", "10 Jan 2000", "30 days")
        self.add(session, "Later", "", "1 Jan 2004", "2 days")
        voyage = wait_until(
            lambda: session.run("const e = window.mainApp.timeline.flattenedEventList().find((x) => x.get('title') === 'Voyage'); return e ? String(e.id) : null;"),
            60,
            "the parent",
        )
        self.add(session, "Landfall (north)", voyage, "20 Jan 2000", "2 days")
        wait_until(lambda: session.run("return window.mainApp.timeline.flattenedEventList().length") == 3, 60, "three events")
        # A month a pixel, looking at the later event: the parent is far off and closed.
        session.run(
            "const app = window.mainApp; app.setUnitScale(30 * 86400); app.timeline.clearSelection();"
            "const later = app.timeline.flattenedEventList().find((e) => e.get('title') === 'Later');"
            "app.timelineView.scrollTopLeftToPoint(later.get('startTS') / (30 * 86400) - 300, 0);"
        )
        hidden = wait_until(lambda: (lambda r: r if r["unitScale"] == 30 * 86400 else None)(session.run(REVEALED, "Landfall (north)")), 60, "the month zoom")
        self.assertIsNone(hidden["x"], "the child is not drawn inside its closed parent")
        session.run(COUNT_CALLS)

        field = session.driver.find_element("id", "toolbarText-search-input")
        field.click()
        field.send_keys("landfall (n", Keys.ENTER)
        # The parent (its span now that of its one child) ends up 250 pixels wide.
        shown = wait_until(
            lambda: (lambda r: r if r["selected"] and r["open"] and r["x"] is not None and r["unitScale"] == r["parentSpan"] / 250 else None)(
                session.run(REVEALED, "Landfall (north)")
            ),
            60,
            "the child selected, its parent open and the view zoomed in",
        )
        view = wait_until(
            lambda: (lambda v, r: (v, r) if v["left"] <= r["x"] <= v["left"] + v["width"] else None)(session.run(VIEW), session.run(REVEALED, "Landfall (north)")),
            60,
            "the child inside the canvas",
        )[0]
        calls = session.run("return window.__calls;")
        self.assertEqual(calls.get("setParentExpandedState"), 1, f"the parent's state reaches native code once, calls: {calls}")
        self.assertLess(shown["unitScale"], 30 * 86400)

        # A selection rectangle drawn from empty canvas to 10 pixels inside its right edge.
        session.run("window.mainApp.timeline.clearSelection();")
        origin = session.run(VIEW)["originX"]
        canvas = session.driver.find_element("id", "timelineContentUnderHeader")
        actions = ActionChains(session.driver)
        actions.move_to_element_with_offset(canvas, 0, 60).click_and_hold()
        actions.move_by_offset(view["width"] // 2 - 10, 0).pause(0.5).release().perform()
        scrolled = session.run(VIEW)["originX"] - origin
        self.assertGreater(scrolled, 0, "the view scrolled right while the rectangle was held at the edge")
        time.sleep(0.2)
        self.assertEqual(session.run(VIEW)["originX"] - origin, scrolled, "and stopped with the release")

        # One finger dragged 200 pixels to the left pans the view 200 pixels to the right.
        origin = session.run(VIEW)["originX"]
        x, y = view["left"] + 600, view["top"] + 300
        session.run(FINGER, "pointerdown", x, y)
        for step in range(1, 11):
            session.run(FINGER, "pointermove", x - 20 * step, y)
        panned = session.run(VIEW)["originX"] - origin
        self.assertAlmostEqual(panned, 200, delta=1e-6)
        time.sleep(0.3)
        session.run(FINGER, "pointerup", x - 200, y)


# The event's details block (its title, date and details as drawn), each other event's block and
# marker, each lane's fill by lane, and the lanes' headers, all on the screen.
DETAILS_GEOMETRY = """
const app = window.mainApp;
const id = arguments[0];
const rect = (element) => { const r = element.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
const fills = {};
const headers = {};
for (const lane of app.timelineViewModel.displayLanes) {
  const fill = [...document.querySelectorAll("#lane_bg_layer rect.laneBg")].find((r) => Number(r.getAttribute("y")) === lane.top);
  fills[lane.entityName] = fill ? rect(fill) : null;
  headers[lane.entityName] = rect(document.querySelector('.laneHeaderDiv[data-lane-id="' + lane.id + '"]'));
}
const others = [...document.querySelectorAll(".eventDivWrapper[data-id]")].filter((e) => e.dataset.id !== id).map((e) => ({
  title: e.querySelector(".eventTitle").textContent,
  parts: [...e.querySelectorAll(".eventContentWrapper, .markerSvg")].map(rect),
}));
const shown = document.querySelector('.eventDivWrapper[data-id="' + id + '"] .eventContentWrapper');
return { shown: shown && rect(shown), details: !!(shown && shown.querySelector(".expandedWrapper")), others, fills, headers };
"""

# The "Basic" template's multi-line property "Summary".
SUMMARY = "47672450-D415-4E2A-B6B2-769C7F216A90"


def overlaps(a, b):
    return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]


class TimelineViewDetails(unittest.TestCase):
    def test_details_shown_from_the_menu_take_room_in_their_lane_in_every_layout(self):
        run_in_program(self, PROGRAM, self.steps)

    def choose_layout(self, session, layout):
        """View > Display Settings, the layout chosen in its list, then Save."""
        session.click_menu_item("View", "displaySettings")
        session.wait_for("!!document.querySelector('.ovDisplaySettings select.layoutSelect') && document.querySelector('.ovDisplaySettings').offsetParent !== null", "Display Settings open")
        Select(session.driver.find_element(By.CSS_SELECTOR, ".ovDisplaySettings select.layoutSelect")).select_by_value(layout)
        session.driver.find_element(By.CSS_SELECTOR, ".ovDisplaySettings .saveButton").click()
        session.wait_for(f"window.mainApp.displaySettings.layout === '{layout}'", f"the layout {layout}")
        session.wait_until_still()

    def steps(self, session):
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        # Three short scenes two days apart, stacked in Anna's lane, and one without a person below.
        for title, start in (("Dawn", "10 Jan 2000"), ("Storm", "12 Jan 2000"), ("Calm", "14 Jan 2000"), ("Later", "20 Jan 2000")):
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, arguments[1], '1 day', '{}');",
                title,
                start,
            )
        wait_until(lambda: session.run("return window.mainApp.timeline.flattenedEventList().length") == 4, 60, "four events")
        ids = dict(session.run("return window.mainApp.timeline.flattenedEventList().map((e) => [e.get('title'), String(e.id)]);"))
        type_id, role = person_type()
        session.run("ApplicationInterface.addEntity(window.timelineDocumentId, 'Anna', arguments[0], '', '', false, '');", type_id)
        anna = wait_until(
            lambda: session.run("const a = window.mainApp.timeline.entities().find((e) => e.get('name') === 'Anna'); return a ? String(a.id) : null;"),
            60,
            "Anna in the page",
        )
        for title in ("Dawn", "Storm", "Calm"):
            session.run("ApplicationInterface.selectedEventsAddRelationship(window.timelineDocumentId, arguments[0], arguments[1], arguments[2], 1);", ids[title], anna, role)
        # A summary long enough to wrap in the details' column.
        session.run(
            "ApplicationInterface.selectedEventsValueChanged(window.timelineDocumentId, arguments[0], arguments[1], arguments[2]);",
            ids["Storm"],
            "The storm comes in from the west at dusk. Boats run for the harbour, the lamps go out along the quay and the sea is over the wall by midnight.",
            SUMMARY,
        )
        # Group by Person, from the toolbar.
        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="lane"]').click()
        [person] = wait_until(
            lambda: [e for e in session.driver.find_elements(By.CSS_SELECTOR, ".ovMenuPopup .ovMenuEntry") if e.text.strip().startswith("Group by Person")],
            60,
            "Group by Person in the list",
        )
        person.click()
        session.wait_for("window.mainApp.timelineViewModel.displayLanes.map((l) => l.entityName).join() === 'Anna,No Person'", "Anna's lane and the lane without a person")
        # A day a pixel, the first event a little right of the left edge.
        session.run(
            "const app = window.mainApp; app.setUnitScale(86400); app.timeline.clearSelection();"
            "const first = app.timeline.flattenedEventList()[0];"
            "app.timelineView.scrollTopLeftToPoint(first.get('startTS') / 86400 - 150, 0);"
        )
        session.wait_until_still()
        storm = ids["Storm"]
        for layout in ("cascade", "compact", "waterfall"):
            with self.subTest(layout=layout):
                self.choose_layout(session, layout)
                before = session.run(DETAILS_GEOMETRY, storm)
                session.driver.find_element(By.CSS_SELECTOR, f'.eventDivWrapper[data-id="{storm}"] .eventTitle').click()
                session.wait_for(f"window.mainApp.timeline.selectedEvents.join() === '{storm}'", "Storm selected")
                session.click_menu_item("View", "showDetails")
                session.wait_for(f"!!document.querySelector('.eventDivWrapper[data-id=\"{storm}\"] .expandedWrapper')", "Storm's details")
                session.wait_until_still()
                shown = session.run(DETAILS_GEOMETRY, storm)
                block, fill, below = shown["shown"], shown["fills"]["Anna"], shown["fills"]["No Person"]
                self.assertTrue(shown["details"], f"{layout}: the details show")
                # The summary wraps into several lines: the block is far taller than title and date.
                self.assertGreater(block["bottom"] - block["top"], 100, f"{layout}: {block}")
                self.assertLessEqual(block["bottom"], fill["bottom"], f"{layout}: the details lie inside Anna's lane: {shown}")
                self.assertAlmostEqual(below["top"], fill["bottom"], delta=0.5, msg=f"{layout}: the next lane starts where Anna's ends")
                self.assertGreaterEqual(shown["headers"]["No Person"]["top"], block["bottom"], f"{layout}: the next lane's header lies below the details")
                for other in shown["others"]:
                    for part in other["parts"]:
                        self.assertFalse(overlaps(part, block), f"{layout}: {other['title']} is drawn over Storm's details: {part} and {block}")
                session.click_menu_item("View", "hideDetails")
                session.wait_for(f"!document.querySelector('.eventDivWrapper[data-id=\"{storm}\"] .expandedWrapper')", "Storm's details hidden")
                session.wait_until_still()
                hidden = session.run(DETAILS_GEOMETRY, storm)
                self.assertEqual(hidden["fills"], before["fills"], f"{layout}: the lanes' fills as before the details showed")
                self.assertEqual(hidden["headers"], before["headers"], f"{layout}: the headers as before")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    suite = unittest.TestSuite()
    for case in (TimelineViewDrag, TimelineViewReveal, TimelineViewDetails):
        suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
