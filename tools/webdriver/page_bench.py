#!/usr/bin/python3
"""Page timings read through WebDriver, with the page's own clock (performance.now()):

    page_bench.py <program> <timeline-tool> <work folder> [binder | pan | delta | first]

("binder" runs the sync panel's figures alone, "pan" times the panning alone, "delta" the deltas
on the 10,000 events alone, "first" the two first updates alone.)

- a title edit from the bridge call until the page model shows it (on a "Basic" timeline);
- natural texts of 100,000 dates and of 100,000 ranges in the page calendar;
- the first update of the generated 10,000-event timeline until the body has the class "loaded",
  in five fresh pages (the figures are the run whose ratio to its floor is the middle one, and
  every run is listed); then, in a page that has it, the 100 single-title deltas the view model
  made for it, one after the other;
- the same first update of the 100,000-event timeline in three fresh pages (the figures are the
  middle run's, as above), with its text size, and the resident memory of the web process that
  serves the page once it has loaded (the most of the three);
- beside each first update its floor, JSON.parse(atob(...)) of the same text in the same page
  right after it (sent again once the memory is read), and the ratio of the two;
- the searchable drop-down of Add New Parent Event on the 10,000 events: opening it, and each
  keystroke of a two-word search (word by word), layout included.
- panning the timeline view at 1600 x 1000: 200 horizontal then 200 vertical wheel steps, one a
  frame, turning back every 40 steps, from the earliest event at the left edge, so that the view
  stays over the events; over 2,000 events in one lane and over 20,000 events in 50 lanes, three
  pans in the page, the first right after the load, in the compact layout; each frame's time
  from the engine's frame clock against the idle frame (the floor: the empty canvas, as large as
  the pans', moved a pixel a frame before the load; beside it the canvas as the last pan left
  it, moved the same way without the view's script), frames in which the view
  collected its band again counted apart, and the number of event elements within the canvas at
  each frame (a pan that shows fewer than AT_LEAST fails), the script time of each step, and the
  CPU time per frame of the program, its web process and the X server, beside the same for the
  floor. The same for the 2,000 events zoomed to fit (Zoom to Fit, in the document's own layout),
  then 100 wheel steps of 12 pixels to the right, three times in the page, each from the fitted
  view;
- a title edit from the bridge call until the event's block on the canvas shows it, one frame
  later; and on the 10,000 events, a title delta as native code sends it for an event on the
  canvas, from the update until its block shows it, one frame later;
- the timeline view model's layout (calculateNodes) of 10,000 events (a fifth of them parents
  of three) in one lane, in each layout mode; and of the same events over 50 lanes at 12 zoom
  steps from a decade to a day across 1600 pixels, each step one new unit scale and one layout.
  Text sizes are injected as the page's measuring pass gives them (8 + 7 pixels a character of
  the title, 15 high), so the figures are the layout's own.
- the inspector on the 10,000 events: one event selected, all selected, the predecessor form;
- Add Event and Manage Entities on a generated "Basic" timeline of 10,000 events and 2,000
  entities (half people, half categories): each dialog from the call that opens it until it is
  laid out, Add Event with its parent list of every event, Manage Entities with the entity lists
  the document would push; then the first group of Manage Entities opened by a click;
- the sync panel with the binder of a 2,000-document project (20 chapters of 100 scenes, each
  with a warning or an event row in the other tabs): from setSyncData until the tree has been
  painted (the frame after it has begun), and, a second later as a person would click and once
  the page is still, each switch between the three tabs until the new tab has been painted
  (after its tree was rebuilt, when it was), with the web process's CPU time for each; then new
  data for every tab and a switch in the frame its tree was painted; and the web process's
  resident memory before the data and after the switches.

The updates are the texts the view model makes for the generated timeline (timeline-tool
page-updates), handed to a freshly built main app as the window hands them: the text as the one
argument of window.mainApp.loadNewData, never parsed as script. (How long the engine takes to
carry the text from the program into the page is bench/host_bridge_bench's figure.) Run by
scripts/bench.sh page; a benchmark, not a test.
"""

import base64
import hashlib
import json
import os
import subprocess
import sys
import time

from program_session import ProgramSession

# The view model benchmark's workloads (seed 26, "Fiction"): 90% top events, 10% below them over
# three levels, 60 entities with about three relationships an event, 20 tags, two an event,
# five values an event, 200 chains of ten dependencies.
WORKLOADS = {
    "10k": ["--shape", "9000,10,10", "--parents", "90,10", "--relationships", "500"],
    "100k": ["--shape", "90000,10,10", "--parents", "900,100", "--relationships", "5000"],
}
COMMON = ["--seed", "26", "--values", "5", "--tags", "20", "--tags-per-event", "2", "--entities", "60",
          "--chains", "200", "--chain-length", "11"]

# WebDriver carries the update text in pieces of this size into the page.
CHUNK = 4 << 20

LIMITS = {
    "first update 10k until loaded (ms)": 2000,
    "first update 100k until loaded (ms)": 15000,
    "first update 10k, times its floor": 2,
    "first update 100k, times its floor": 2,
    "web process resident after the 100k update (MB)": 1200,
    "title delta 10k, mean of 100 (ms)": 16,
    "title edit, bridge call to page model, worst of 20 (ms)": 50,
    "natural texts of 100,000 dates (ms)": 300,
    "natural texts of 100,000 ranges (ms)": 300,
    "searchable drop-down of 10k labels, open (ms)": 100,
    "searchable drop-down of 10k labels, worst keystroke (ms)": 30,
    "title edit, bridge call to repainted event, worst of 20 (ms)": 50,
    "title delta 10k, update to repainted event, worst of 20 (ms)": 50,
    "sync binder of 2,000 documents, data to drawn tree (ms)": 1000,
    "sync binder of 2,000 documents, worst tab switch (ms)": 300,
    "panning 2k, mean frame (ms)": 17.5,
    "panning 2k, 95th percentile frame (ms)": 25,
    "panning 20k, mean frame without a new collection (ms)": 17.5,
    "panning 20k, 95th percentile frame without a new collection (ms)": 25,
    "panning 20k, 95th percentile frame with a new collection (ms)": 50,
    "panning 20k, event elements": 4000,
    "panning 2k, mean frame, times the idle frame": 1.05,
    "panning 2k zoomed to fit, mean frame (ms)": 17.5,
    "panning 2k zoomed to fit, 95th percentile frame (ms)": 25,
    "panning 2k zoomed to fit, mean frame, times the idle frame": 1.05,
    "panning 20k, mean frame, times the idle frame": 1.05,
    "panning 20k, first round after the load, mean frame, times the idle frame": 1.05,
    "panning 20k, first round after the load, 95th percentile frame (ms)": 25,
    "layout of 10k in one lane, waterfall (ms)": 300,
    "layout of 10k over 50 lanes, worst of 12 zoom steps (ms)": 100,
    "inspector, one event's data until painted (ms)": 50,
    "inspector, all 10k events' data until painted (ms)": 300,
    "inspector, all 10k selected, from the selection until painted (ms)": 300,
    "inspector, predecessor form opened (ms)": 100,
    "Add Event on 10k events, opened with its parent list (ms)": 200,
    "Manage Entities with 2,000 entities, opened (ms)": 300,
}

# Figures that must reach their number: fewer event elements within the canvas than this in a
# frame of a pan means the view was not over the events, and its frame times say nothing of
# drawing them. Over the events the compact layout at 1600 x 834 shows 84 to 140 of the 2,000 in
# one lane and 17 to 21 of the 20,000 in 50 lanes (rows of 36 to 54 pixels, labels about 300
# wide); zoomed to fit, the 2,000 in their own layout (cascade, the view at its top) show about
# 17 at first, and none once the steps to the right have left the earliest; an empty view shows
# none.
AT_LEAST = {
    "panning 2k, fewest event elements in a frame": 50,
    "panning 20k, fewest event elements in a frame": 10,
    "panning 2k zoomed to fit, fewest event elements in the fitted view": 10,
}

# The layout workloads, on "Basic" (lane type Person): 4,000 top events of which 2,000 have three
# children; spans of 0 to 29 days over ten years. Entities alternate between Person and Category,
# so 100 entities make 50 person lanes (and the lane of events without a person).
LAYOUT_WORKLOADS = {
    "layout-1": ["--seed", "26", "--shape", "4000,3", "--parents", "2000", "--values", "0", "--tags", "0",
                 "--tags-per-event", "0", "Basic"],
    "layout-50": ["--seed", "26", "--shape", "4000,3", "--parents", "2000", "--values", "0", "--tags", "0",
                  "--tags-per-event", "0", "--entities", "100", "--relationships", "200", "Basic"],
}

# The dialogs' workload: the 10k shape on "Basic" with 2,000 entities, alternating between
# Person and Category, so the dialogs list the template's own types.
DIALOG_WORKLOAD = ["--seed", "26", "--shape", "9000,10,10", "--parents", "90,10", "--values", "0", "--tags", "0",
                   "--tags-per-event", "0", "--entities", "2000", "--relationships", "500", "Basic"]

# The panning workloads, on "Basic": 2,000 events in the one lane of all events (the generated
# documents name no lane type), and 20,000 (5,000 with three children) with 100 entities, spread
# over the 50 lanes of type Person in the page.
PAN_WORKLOADS = {
    "pan-2k": ["--seed", "26", "--shape", "2000", "--values", "0", "--tags", "0", "--tags-per-event", "0", "Basic"],
    "pan-20k": ["--seed", "26", "--shape", "5000,3", "--parents", "5000", "--values", "0", "--tags", "0",
                "--tags-per-event", "0", "--entities", "100", "--relationships", "400", "Basic"],
}

DAY = 86400
DECADE_SCALE = 3650 * DAY / 1600
DAY_SCALE = DAY / 1600

# The generated timelines have no lane type, and their relationships are drawn at random: choosing
# the type sends its entities as lanes, and each top event goes with its children to one of them
# in turn, so every event is in exactly one of the 50 lanes. The deltas are those the document
# sends for such edits.
SPREAD_OVER_LANES = """
const spreadOverLanes = (timeline, laneType) => {
  const people = timeline.entities().models.filter((entity) => entity.get("type") === laneType);
  const lanes = { "00000000-0000-0000-0000-000000000000": false };
  for (const entity of people) lanes[entity.id] = false;
  const related = people.map(() => ({}));
  const record = (event, p) => {
    related[p][event.id] = laneType;
    return { id: event.id, relationships: [{ entityId: people[p].id, role: laneType }], childUpdates: event.children.models.map((child) => record(child, p)) };
  };
  const eventUpdates = timeline.events().models.map((event, i) => record(event, i % people.length));
  const entityUpdates = people.map((entity, p) => ({ id: entity.id, relDeletes: Object.keys(entity.get("relationships") ?? {}), relUpdates: related[p] }));
  timeline.update({ laneTypeName: laneType, lanes, entityUpdates, eventUpdates });
};
"""

# The start of a pan: with a lane type the events first spread over its lanes, then the compact
# layout at the given scale, the view's left edge at the earliest event and its top at the top.
PAN_START = SPREAD_OVER_LANES + """
const startPan = (app, scale, laneType) => {
  const view = app.timelineView;
  if (laneType) {
    spreadOverLanes(app.timeline, laneType);
    view.setDataChanged();
    view.setLayoutChanged();
    view.renderIfRequired();
  }
  app.timelineViewModel.setDisplaySettings({ layout: "compact" });
  view.setLayoutChanged();
  app.setUnitScale(scale);
  let earliest = Infinity;
  for (const event of app.timeline.flattenedEventList()) earliest = Math.min(earliest, event.get("startTS"));
  view.scrollTopLeftToPoint(earliest / view.unitScale, 0);
};
"""

# Layout timings in the page. Each figure is the best of three layouts after one to warm up.
LAYOUT_TIMES = SPREAD_OVER_LANES + """
const modes = arguments[0];
const scales = arguments[1];
const laneType = arguments[2];
const vm = window.mainApp.timelineViewModel;
const timeline = window.mainApp.timeline;
if (laneType) spreadOverLanes(timeline, laneType);
vm.updateNodesIfRequired();
for (const event of vm.eventsNeedingTextSize()) {
  const title = String(event.get("displayTitle") ?? event.get("title") ?? "");
  vm.setEventTextSize(String(event.id), { width: 8 + 7 * title.length, height: 15 });
}
const time = (f) => { const start = performance.now(); f(); return performance.now() - start; };
// The view model keeps the geometry and layout of whatever nothing changed, so each timed layout
// is at a unit scale one part in 10^9 off the last: every node is made and placed again.
let nudge = 0;
const whole = () => {
  nudge += 1;
  vm.unitScale = scales[0] * (1 + (nudge % 2) * 1e-9);
  return time(() => vm.calculateNodes());
};
const best = () => { whole(); return Math.min(whole(), whole(), whole()); };
const result = { lanes: vm.lanes.length, nodes: vm.allNodes().length, modes: {}, steps: [] };
vm.unitScale = scales[0];
for (const mode of modes) {
  vm.setDisplaySettings({ layout: mode, showEventDate: false });
  result.modes[mode] = best();
}
vm.setDisplaySettings({ layout: "waterfall", showEventDate: false });
vm.calculateNodes();
for (const scale of scales.slice(1)) {
  vm.unitScale = scale;
  result.steps.push(time(() => vm.calculateNodes()));
}
result.height = vm.verticalRange.max;
return result;
"""

# Wheel steps one a frame over the middle of the canvas, each frame timed by the engine's frame
# clock; a frame in which the view collected its band again is counted apart. The view starts with
# its left edge at the earliest event and its top at the top, in the compact layout, and the wheel
# turns back every `leg` steps, so that the view stays over the events (which span the canvas's
# width at a decade): in the waterfall layout each event has a row of its own, and a horizontal pan
# leaves their diagonal within a few pixels. The event elements within the canvas are counted at
# every frame (the page keeps the band's elements around the canvas whether or not any is in it).
# With a lane type the events are first spread over its lanes, as the view draws them after the
# document's update. Without a scale the view stays where it is (zoomed to fit, FIT_VIEW) and the
# layout the document's; without `vertical` only the horizontal steps are taken.
PAN_FRAMES = PAN_START + """
const done = arguments[arguments.length - 1];
const [scale, steps, delta, leg, laneType, vertical] = arguments;
const app = window.mainApp;
const view = app.timelineView;
if (scale !== null) startPan(app, scale, laneType);
const canvas = document.getElementById("timelineContentUnderHeader");
const rect = canvas.getBoundingClientRect();
const plan = [];
const turned = (i) => (Math.floor(i / leg) % 2 === 0 ? delta : -delta);
for (let i = 0; i < steps; i++) plan.push([turned(i), 0]);
if (vertical) for (let i = 0; i < steps; i++) plan.push([0, turned(i)]);
const frames = [];
const collecting = [];
let k = 0;
let last = null;
let collections = view.collectionCount;
// The steps that moved the view (past a scroll limit a step may not).
let moved = 0;
// The event elements within the canvas at each frame of the pan (the first, before any step,
// apart).
const drawn = [];
const countDrawn = () => {
  let within = 0;
  for (const element of document.querySelectorAll("#event_layer .eventDivWrapper, #event_layer .eventMarkerRun")) {
    const box = element.getBoundingClientRect();
    if (box.width > 0 && box.right > rect.left && box.left < rect.right && box.bottom > rect.top && box.top < rect.bottom) within++;
  }
  return within;
};
const atStart = countDrawn();
// Script time of each step, the wheel event's handling (the view renders inside it), and the
// painter's share of it: steadier than frame times on a loaded machine.
const script = [];
const painted = [];
let paintMs = 0;
const paint = view.painter.paint;
view.painter.paint = function (...args) {
  const begin = performance.now();
  try {
    return paint.apply(this, args);
  } finally {
    paintMs += performance.now() - begin;
  }
};
const step = (now) => {
  if (last !== null) {
    frames.push(now - last);
    collecting.push(view.collectionCount !== collections);
    drawn.push(countDrawn());
  }
  last = now;
  collections = view.collectionCount;
  if (k === plan.length) {
    view.painter.paint = paint;
    done({ frames, collecting, drawn, atStart, script, painted, moved, viewport: [view.viewport.width, view.viewport.height], origin: view.origin, lanes: app.timelineViewModel.displayLanes.length, events: app.timeline.flattenedEventList().length });
    return;
  }
  const [dx, dy] = plan[k++];
  paintMs = 0;
  const [x, y] = [view.origin.x, view.origin.y];
  const begin = performance.now();
  canvas.dispatchEvent(new WheelEvent("wheel", { clientX: rect.left + rect.width / 2, clientY: rect.top + 100, deltaX: dx, deltaY: dy, bubbles: true, cancelable: true }));
  script.push(performance.now() - begin);
  if (view.origin.x !== x || view.origin.y !== y) moved++;
  painted.push(paintMs);
  requestAnimationFrame(step);
};
setTimeout(() => requestAnimationFrame(step), 500);
"""

# A title edit until the event's block on the canvas shows it, and one frame more for it to be
# painted.
TITLE_REPAINT = """
const done = arguments[arguments.length - 1];
const title = arguments[0];
const timeline = window.mainApp.timeline;
const id = timeline.selectedEvents[0];
const start = performance.now();
const check = () => {
  const shown = document.querySelector('#event_layer .eventDivWrapper[data-id="' + id + '"] .eventTitle');
  if (shown && shown.textContent.endsWith(title)) requestAnimationFrame(() => done(performance.now() - start));
  else setTimeout(check, 0);
};
ApplicationInterface.setSelectedEventsTitle(window.timelineDocumentId, id, title);
check();
"""


# On the 10k timeline, whose document native code does not hold: the delta native code sends for
# a title edit (the event's record with its title, dependencies and successors) of a top-level
# event drawn on the canvas, from the update until its block shows the title, one frame later.
# Beside it where the time went: the script that applies the update, and within it each part
# without the parts called inside it (decoding, the page model, the layout and within it the
# dependency arrows, text measuring, the scroll limits, the band's collection, the context bar,
# the painter, and the rest of the view's drawing). Its floor ("floor" true) is the same script
# that makes the update and then waits one frame without applying it.
TITLE_DELTA_REPAINT = """
const done = arguments[arguments.length - 1];
const title = arguments[0];
const floor = arguments[1];
const app = window.mainApp;
const view = app.timelineView;
const drawn = [...document.querySelectorAll('#event_layer .eventDivWrapper[data-id]')].map((e) => e.getAttribute("data-id"));
const event = drawn.map((id) => app.timeline.events().get(id)).find((e) => e);
if (!event) { done({ error: "no top-level event is drawn" }); return; }
const id = String(event.id);
const record = { _class: "OVEventUpdates", id, title, dependencies: event.get("dependencies"), successors: event.get("successors") };
const bytes = new TextEncoder().encode(JSON.stringify({ _class: "OVTimelineUpdates", entityDeletes: [], entityUpdates: [], eventDeletes: [], eventUpdates: [record] }));
let text = "";
for (const byte of bytes) text += String.fromCharCode(byte);
const data = btoa(text);
const parts = { decode: 0, model: 0, layout: 0, arrows: 0, measure: 0, scrollLimits: 0, collect: 0, contextBar: 0, paint: 0, view: 0 };
const inner = [];
const undo = [];
const timed = (object, name, part) => {
  const own = Object.prototype.hasOwnProperty.call(object, name);
  const call = object[name];
  object[name] = function (...args) {
    const begin = performance.now();
    inner.push(0);
    try {
      return call.apply(this, args);
    } finally {
      const spent = performance.now() - begin;
      parts[part] += spent - inner.pop();
      if (inner.length) inner[inner.length - 1] += spent;
    }
  };
  undo.push(() => { if (own) object[name] = call; else delete object[name]; });
};
timed(window, "atob", "decode");
timed(JSON, "parse", "decode");
timed(app.timeline, "update", "model");
timed(view, "renderIfRequired", "view");
timed(view, "releaseRendering", "view");
timed(view.layout(), "calculateNodes", "layout");
timed(view.layout(), "calculateDependencyPaths", "arrows");
timed(view.eventTextCalculator, "measure", "measure");
timed(view, "updateScrollLimits", "scrollLimits");
timed(view, "collectVisibleData", "collect");
timed(view, "updateContextBar", "contextBar");
timed(view.painter, "paint", "paint");
const finish = (result) => {
  for (const one of undo.reverse()) one();
  done(result);
};
const start = performance.now();
let scriptMs = 0;
if (floor) {
  requestAnimationFrame(() => finish({ ms: performance.now() - start, script: 0, parts }));
  return;
}
const check = () => {
  const shown = document.querySelector('#event_layer .eventDivWrapper[data-id="' + id + '"] .eventTitle');
  if (shown && shown.textContent.endsWith(title)) requestAnimationFrame(() => finish({ ms: performance.now() - start, script: scriptMs, parts }));
  else setTimeout(check, 0);
};
try {
  app.loadNewData(data);
} catch (error) {
  finish({ error: String(error) });
  return;
}
scriptMs = performance.now() - start;
check();
"""


# The engine's own pace on this machine: frames that move the canvas by one pixel, with no script
# of the page's in them. Before the load ("empty" true) it is the floor under the panning figures:
# the empty canvas at the size the pans have, the side panels closed as the loaded timeline has
# them (with the template's inspector open the canvas was a fifth narrower, and the engine
# repaints the whole canvas in every frame of either, so its cost goes with its area). After a
# pan it is the same drawing the pan leaves, moved without the view's script.
FRAME_FLOOR = """
const done = arguments[arguments.length - 1];
const empty = arguments[0];
if (empty) {
  window.mainApp.hideInspector(false);
  window.mainApp.hideSyncBinder(false);
}
const canvas = document.getElementById("timelineContentUnderHeader");
const box = canvas.getBoundingClientRect();
const frames = [];
let last = null;
let k = 0;
const step = (now) => {
  if (last !== null) frames.push(now - last);
  last = now;
  if (k++ === 200) {
    canvas.style.transform = "";
    done({ frames, canvas: [box.width, box.height] });
    return;
  }
  canvas.style.transform = "translateX(" + (k % 2) + "px)";
  requestAnimationFrame(step);
};
// One frame for the closed panels to be laid out and painted.
requestAnimationFrame(() => requestAnimationFrame(step));
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def display_server_pid():
    """The X server this run draws on (xvfb-run's Xvfb for $DISPLAY), or None."""
    display = os.environ.get("DISPLAY", "").encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as text:
                words = text.read().split(b"\0")
        except OSError:
            continue
        if words and os.path.basename(words[0]).startswith(b"X") and display in words:
            return int(entry)
    return None


def frame_cpu(session):
    """CPU time (ms) run so far by the program, its web processes and the X server, by role."""
    program = session.program_pid()
    roles = {"program": [program], "web process": [], "X server": []}
    for child in children_of(program):
        try:
            with open(f"/proc/{child}/comm", encoding="ascii", errors="replace") as name:
                if name.read().startswith("WebKitWebProces"):
                    roles["web process"].append(child)
        except OSError:
            continue
    server = display_server_pid()
    if server:
        roles["X server"].append(server)
    spent = {}
    for role, pids in roles.items():
        spent[role] = 0
        for pid in pids:
            try:
                spent[role] += web_process_cpu_ms(pid)
            except OSError:
                continue
    return spent


def cpu_per_frame(before, after, frames):
    return {role: (after[role] - before[role]) / max(1, frames) for role in after}


# Pans one after another in the page, the first right after the load: the first is the one that
# meets whatever the load left behind (the engine's garbage, styles and layout not yet warm).
PAN_ROUNDS = 3


def frames_with_cost(session, script, *args):
    """The frames of a script that answers {frames, ...}, with the CPU time per frame by process
    ("cpu") and the fresh pages the page's web process touched per frame ("pages"): the engine
    paints each frame into new memory as large as what it repaints, so the pages say how much of
    the window a frame repainted, whatever else runs on the machine."""
    web = web_process_memory(session)[2]
    before, faults = frame_cpu(session), minor_faults(web)
    result = session.run_async(script, *args)
    frames = max(1, len(result["frames"]))
    result["cpu"] = cpu_per_frame(before, frame_cpu(session), frames)
    result["pages"] = (minor_faults(web) - faults) / frames
    return result


# Zoom to Fit as the menu does it, once the view has stood still for a second (a pan past the
# scroll limit springs back), until it has again (the zoom and its scroll are animated), with
# the event elements within the canvas then.
FIT_VIEW = """
const done = arguments[arguments.length - 1];
const view = window.mainApp.timelineView;
const where = () => view.unitScale + "," + view.origin.x + "," + view.origin.y;
const settle = (then) => {
  let last = where();
  let since = performance.now();
  const look = (now) => {
    if (where() !== last) {
      last = where();
      since = now;
    }
    if (now - since >= 1000) then();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
};
settle(() => {
  window.mainApp.zoomToFit();
  settle(() => done({ unitScale: view.unitScale }));
});
"""

# The zoomed-to-fit pan, each round from the fitted view: this many wheel steps of FIT_STEP
# pixels to the right, one way, as reading on along the timeline. The last steps pass the scroll
# limit, where the view goes on by a quarter of each step.
FIT_STEPS = 100
FIT_STEP = 12


def pan_times(program, first, scale, lane_type, fit=False):
    """The idle frames before the load ("floor"), PAN_ROUNDS pans ("rounds"), then the drawn canvas
    moved without script ("drawn"). With `fit` the pans are FIT_STEPS horizontal steps after Zoom
    to Fit, in the document's own layout."""
    session = basic_session(program, 1600, 1000)
    try:
        # CPU per frame by process beside the frame times: steadier than wall time under load,
        # and it says which process a frame's time goes to.
        floor = frames_with_cost(session, FRAME_FLOOR, True)
        load_first(session, first)
        fitted = None
        if fit:
            rounds = []
            for _ in range(PAN_ROUNDS):
                fitted = session.run_async(FIT_VIEW)["unitScale"]
                rounds.append(frames_with_cost(session, PAN_FRAMES, None, FIT_STEPS, FIT_STEP, FIT_STEPS, None, False))
        else:
            # The events are spread over the lanes once; each pan waits half a second before its
            # first step, and that idle time is left in.
            rounds = [frames_with_cost(session, PAN_FRAMES, scale, 200, 20, 40, lane_type if k == 0 else None, True) for k in range(PAN_ROUNDS)]
        if [round(v) for v in floor["canvas"]] != [round(v) for v in rounds[0]["viewport"]]:
            sys.exit(f"the idle frame was timed on a canvas of {floor['canvas']}, the pans on {rounds[0]['viewport']}")
        drawn = frames_with_cost(session, FRAME_FLOOR, False)
        return {"floor": floor["frames"], "floor cpu": floor["cpu"], "floor pages": floor["pages"], "rounds": rounds, "drawn": drawn, "fitted": fitted}
    finally:
        session.close()


# The floor: decoding the same text as the update carries it, nothing kept. It runs after the
# update, so that neither the update's time nor the memory read after it carries the floor's
# garbage.
FLOOR = """
const text = window.benchFloorText;
window.benchFloorText = null;
const start = performance.now();
const value = JSON.parse(atob(text));
const ms = performance.now() - start;
return { ms, kind: typeof value };
"""

# One copy of the text, the pieces let go at once, made before the timed part (and before the
# page faults counted for it).
JOIN_TEXT = """
const pieces = window.benchText;
window.benchText = [];
window[arguments[0]] = pieces.join("");
pieces.length = 0;
"""

LOAD_FIRST = """
const done = arguments[arguments.length - 1];
const text = window.benchFirstText;
window.benchFirstText = null;
const result = { textBytes: text.length, parts: { model: 0, render: 0, layout: 0, measure: 0, atob: 0, parse: 0 } };
// Where the time goes: the page model's update, the view's drawing, its layout and its text
// measuring, and the decoding (base64, then JSON), the rest being what else the update does.
// Each part counts without the parts called inside it.
const inner = [];
const timed = (object, name, part) => {
  const call = object[name];
  object[name] = function (...args) {
    const begin = performance.now();
    inner.push(0);
    try {
      return call.apply(this, args);
    } finally {
      const spent = performance.now() - begin;
      result.parts[part] += spent - inner.pop();
      if (inner.length) inner[inner.length - 1] += spent;
    }
  };
};
timed(window.mainApp.timeline, "update", "model");
timed(window.mainApp.timelineView, "renderIfRequired", "render");
timed(window.mainApp.timelineView, "releaseRendering", "render");
timed(window.mainApp.timelineView.layout(), "calculateNodes", "layout");
timed(window.mainApp.timelineView.eventTextCalculator, "measure", "measure");
const atob = window.atob;
const parse = JSON.parse;
timed(window, "atob", "atob");
timed(JSON, "parse", "parse");
const unwrap = () => {
  window.atob = atob;
  JSON.parse = parse;
};
const observer = new MutationObserver(() => {
  if (document.body.classList.contains("loaded")) {
    observer.disconnect();
    unwrap();
    result.loaded = performance.now() - result.start;
    result.events = window.mainApp.timeline.flattenedEventList().length;
    done(result);
  }
});
observer.observe(document.body, { attributes: true, attributeFilter: ["class"] });
result.start = performance.now();
try {
  // As the program calls it: the text is the argument.
  window.mainApp.loadNewData(text);
} catch (error) {
  observer.disconnect();
  unwrap();
  done({ error: String(error) + " " + error.stack });
  return;
}
result.returned = performance.now() - result.start;
"""

# Each delta as its own call, the next one a turn later so that what the page put off runs in
# between (and is counted in the turn's time when it runs before the next delta starts).
APPLY_DELTAS = """
const done = arguments[arguments.length - 1];
const deltas = window.benchDeltas;
const times = [];
let k = 0;
const next = () => {
  if (k === deltas.length) { done(times); return; }
  const start = performance.now();
  window.mainApp.loadNewData(deltas[k++]);
  times.push(performance.now() - start);
  setTimeout(next, 0);
};
next();
"""

TITLE_EDIT = """
const done = arguments[arguments.length - 1];
const title = arguments[0];
const timeline = window.mainApp.timeline;
const id = timeline.selectedEvents[0];
const start = performance.now();
const check = () => {
  const event = timeline.findEvent(id);
  if (event && event.get("title") === title) done(performance.now() - start);
  else setTimeout(check, 0);
};
ApplicationInterface.setSelectedEventsTitle(window.timelineDocumentId, id, title);
check();
"""

# Dates spread over four thousand years with their hours, and ranges from an hour to decades, so
# that every form of the text (same day, month, year, or none) is made. A seeded generator keeps
# the runs alike.
NATURAL_TEXTS = """
const calendar = window.mainApp.timeline.rangeConversion.calendar;
let seed = 26;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
const zero = calendar.dateWithTimestamp(0).timestamp;
const dates = [];
const ends = [];
const spans = [3600, 86400, 30 * 86400, 365 * 86400, 40 * 365 * 86400];
for (let i = 0; i < 100000; i++) {
  const ts = zero + Math.floor((random() - 0.5) * 4000 * 365 * 86400);
  dates.push(calendar.dateWithTimestamp(ts));
  ends.push(calendar.dateWithTimestamp(ts + Math.floor(random() * spans[i % spans.length])));
}
for (let i = 0; i < 1000; i++) { calendar.naturalStringFromDate(dates[i], false); calendar.naturalStringFromDateRange(dates[i], ends[i]); }
let length = 0;
let start = performance.now();
for (let i = 0; i < dates.length; i++) length += calendar.naturalStringFromDate(dates[i], false).length;
const datesMs = performance.now() - start;
start = performance.now();
for (let i = 0; i < dates.length; i++) length += calendar.naturalStringFromDateRange(dates[i], ends[i]).length;
const rangesMs = performance.now() - start;
return { datesMs, rangesMs, sample: [calendar.naturalStringFromDate(dates[0], false), calendar.naturalStringFromDateRange(dates[1], ends[1])], length };
"""


# The parent drop-down of Add New Parent Event lists every event when nothing is selected. The
# dialog focuses its title 500 ms after opening, so the timing starts after that. Each step reads
# the layout, so the time includes laying out the list.
SEARCH_DROPDOWN = """
const done = arguments[arguments.length - 1];
window.mainApp.timeline.clearSelection(true);
window.mainApp.showEmbedInNewParentModal();
const dropdown = window.mainApp.dialogView("embedInNewParentModal").parentDropdown;
const labels = dropdown.optionLabels();
setTimeout(() => {
  let start = performance.now();
  dropdown.open();
  void dropdown.element.offsetHeight;
  const openMs = performance.now() - start;
  const shownAtOpen = dropdown.visibleLabels().length;
  const words = labels[Math.floor(labels.length / 2)].split(" ").slice(1, 3);
  const query = words.map((w) => w.slice(0, 3)).join(" ");
  const search = dropdown.element.querySelector(".bselect-search");
  const times = [];
  for (let i = 1; i <= query.length; i++) {
    search.value = query.slice(0, i);
    start = performance.now();
    search.dispatchEvent(new Event("input", { bubbles: true }));
    void dropdown.element.offsetHeight;
    times.push(performance.now() - start);
  }
  const shown = dropdown.visibleLabels().length;
  dropdown.close();
  window.mainApp.removeExistingModal();
  done({ labels: labels.length, shownAtOpen, openMs, times, query, shown });
}, 600);
"""


# The inspector on the 10k timeline: the inspector data of one event (the first with a
# predecessor, with its dependencies, as native code sends it, base64 made beforehand) and of all
# events, each from the selection until the panel is laid out; then the predecessor form of the
# one event opened, its candidates listed. The candidate sets are computed when the data arrives,
# so that part is in the selection's time; it is also given on its own.
INSPECTOR = """
const app = window.mainApp;
const timeline = app.timeline;
app.showInspector(0);
const all = timeline.flattenedEventList();
const withPredecessor = all.find((e) => Object.keys(e.get("dependencies") || {}).length > 0) || all[0];
const rangeId = app.inspectorModel.firstRangePropertyId();
const base64 = (value) => {
  const bytes = new TextEncoder().encode(JSON.stringify(value));
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(text);
};
const dependency = (id) => ({ predecessorId: id, predecessorTitle: (timeline.findEvent(id)?.get("title")) || "", offset: [{ precision: 5, value: 1 }], addToEnd: true });
const one = {
  enabled: true, eventIds: [withPredecessor.id], displayEventIds: [withPredecessor.get("displayId")],
  title: withPredecessor.get("title"), color: withPredecessor.get("color"), parentId: withPredecessor.get("parentId"),
  allowEditStart: false, allowEditDuration: true, allowAddPredecessor: true, allowEditProperty: {},
  rangeValues: { [rangeId]: { position: { value: withPredecessor.get("startTS"), precision: 5 }, endPosition: { value: withPredecessor.get("endTS"), precision: 5 }, span: [{ precision: 5, value: 1 }],
    predecessors: Object.keys(withPredecessor.get("dependencies") || {}).map(dependency), successors: (withPredecessor.get("successors") || []).map((id) => ({ ...dependency(id), successorId: id, successorTitle: dependency(id).predecessorTitle })) } },
  values: {}, tags: [], relationshipsPerRole: {}, attachments: [], externalLinks: [], syncItems: [],
};
const many = { ...one, eventIds: all.map((e) => e.id), displayEventIds: all.map((e) => e.get("displayId")), title: "", color: "" };
const oneText = base64(one);
const manyText = base64(many);
const panel = document.getElementById("inspector");
const idle = base64({ enabled: false });
// The page model's selection first, then the inspector data until the panel is laid out: the
// first is the timeline model's, the second the inspector's. Between two runs the inspector is
// emptied, so that equal data still counts as a change.
const timed = (ids, text) => {
  app.setInspectorData(idle);
  let start = performance.now();
  timeline.selectEventsWithIDs(ids);
  const selection = performance.now() - start;
  start = performance.now();
  app.setInspectorData(text);
  void panel.offsetHeight;
  return { inspector: performance.now() - start, selection };
};
const warm = timed(one.eventIds, oneText);
const oneRun = timed(one.eventIds, oneText);
const manyRun = timed(many.eventIds, manyText);
const back = timed(one.eventIds, oneText);
const range = app.inspectorView.rangePage;
let start = performance.now();
range.setEventIndex(app.inspectorView.index);
const candidatesMs = performance.now() - start;
start = performance.now();
range.openForm(null, range.predecessorList.addElement());
void range.form.element.offsetHeight;
const formMs = performance.now() - start;
const offered = range.eventDropdown.optionLabels().length;
range.form.hide();
return { oneMs: oneRun.inspector, manyMs: manyRun.inspector, oneSelection: oneRun.selection, manySelection: manyRun.selection, warm: warm.inspector, back: back.inspector, candidatesMs, formMs, offered, events: all.length, predecessors: one.rangeValues[rangeId].predecessors.length };
"""

# Add Event and Manage Entities opened on the loaded timeline, each until laid out; the first
# opening builds the dialog, so each is opened three times and the worst is the figure. The page
# was rebuilt for the update: it gets back the template the document sent, and the entity lists
# the document would send for the timeline's entities.
DIALOGS = """
const app = window.mainApp;
const timeline = app.timeline;
app.inspectorModel.set("template", window.benchTemplate);
const noEvent = { eventId: "00000000-0000-0000-0000-000000000000", eventLabel: "", offsetString: "", baseString: "start" };
const byType = {};
for (const entity of timeline.entities().models) {
  const type = String(entity.get("type"));
  (byType[type] = byType[type] || []).push({ entityId: entity.id, name: entity.get("name"), notes: "", color: entity.get("color") || "red",
    icon: "star", createPosition: "", destroyPosition: "", createEvent: noEvent, destroyEvent: noEvent });
}
const bytes = new TextEncoder().encode(JSON.stringify(byType));
let text = "";
for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
app.setInspectorEntities(btoa(text));
const opened = (show, id) => {
  const start = performance.now();
  show();
  const element = document.getElementById(id);
  void element.offsetHeight;
  const ms = performance.now() - start;
  return { ms, element };
};
const close = (element) => element.querySelector(".close").click();
const result = { events: timeline.flattenedEventList().length, entities: timeline.entities().length, addEvent: [], manage: [] };
for (let k = 0; k < 3; k++) {
  const run = opened(() => app.showAddEventModal(), "addEventModal");
  result.addEvent.push(run.ms);
  result.parents = app.dialogs.get("addEventModal").view.parentDropdown.optionLabels().length;
  close(run.element);
}
for (let k = 0; k < 3; k++) {
  const run = opened(() => app.showManageEntitiesModal(), "manageEntitiesModal");
  result.manage.push(run.ms);
  if (k === 2) {
    const heading = run.element.querySelector(".ovEditorGroupHeading");
    const start = performance.now();
    heading.click();
    void run.element.offsetHeight;
    result.group = performance.now() - start;
    result.groupItems = run.element.querySelectorAll(".ovEditorGroup.open .ovEditorItem").length;
    result.groups = [...run.element.querySelectorAll(".ovEditorGroupHeading")].map((h) => h.textContent.trim());
  }
  close(run.element);
}
return result;
"""


def kept_updates(tool, out):
    """Whether `out` holds updates the current tool wrote. They are kept between runs to save the
    generating, but a rebuilt tool may write other timelines or updates, so a stamp of the tool's
    bytes goes with them; the caller writes new ones when this is false."""
    with open(tool, "rb") as program:
        stamp = hashlib.sha256(program.read()).hexdigest()
    stamp_path = os.path.join(out, "tool.sha256")
    try:
        with open(stamp_path, encoding="ascii") as kept:
            if kept.read() == stamp and os.path.exists(os.path.join(out, "first.txt")):
                return True
    except FileNotFoundError:
        pass
    # Gone before the new stamp, so that a run stopped while writing leaves nothing kept.
    if os.path.exists(os.path.join(out, "first.txt")):
        os.remove(os.path.join(out, "first.txt"))
    with open(stamp_path, "w", encoding="ascii") as kept:
        kept.write(stamp)
    return False


def dialog_times(program, tool, folder):
    out = os.path.join(folder, "dialogs")
    os.makedirs(out, exist_ok=True)
    timeline = os.path.join(out, "timeline.json")
    if not kept_updates(tool, out):
        subprocess.run([tool, "generate", *DIALOG_WORKLOAD[:-1], DIALOG_WORKLOAD[-1], timeline], check=True)
        subprocess.run([tool, "page-updates", "--deltas", "0", timeline, out], check=True)
    with open(os.path.join(out, "first.txt"), encoding="ascii") as text:
        first = text.read()
    session = basic_session(program)
    try:
        session.run("window.benchTemplate = window.mainApp.inspectorModel.get('template');")
        load_first(session, first)
        return session.run(DIALOGS)
    finally:
        session.close()


def make_updates(tool, folder, name, deltas):
    out = os.path.join(folder, name)
    os.makedirs(out, exist_ok=True)
    timeline = os.path.join(out, "timeline.json")
    if not kept_updates(tool, out):
        subprocess.run([tool, "generate", *COMMON, *WORKLOADS[name], "Fiction", timeline], check=True)
        subprocess.run([tool, "page-updates", "--deltas", str(deltas), timeline, out], check=True)
    with open(os.path.join(out, "first.txt"), encoding="ascii") as text:
        first = text.read()
    with open(os.path.join(out, "deltas.txt"), encoding="ascii") as text:
        lines = [line for line in text.read().split("\n") if line]
    return first, lines


def make_layout_update(tool, folder, name, workloads=LAYOUT_WORKLOADS):
    out = os.path.join(folder, name)
    os.makedirs(out, exist_ok=True)
    timeline = os.path.join(out, "timeline.json")
    if not kept_updates(tool, out):
        args = workloads[name]
        subprocess.run([tool, "generate", *args[:-1], args[-1], timeline], check=True)
        subprocess.run([tool, "page-updates", "--deltas", "0", timeline, out], check=True)
    with open(os.path.join(out, "first.txt"), encoding="ascii") as text:
        return text.read()


def layout_times(program, first, modes, scales, lane_type=None):
    session = basic_session(program)
    try:
        load_first(session, first)
        return session.run(LAYOUT_TIMES, modes, scales, lane_type)
    finally:
        session.close()


def send_text(session, text):
    session.run("window.benchText = [];")
    for begin in range(0, len(text), CHUNK):
        session.run("window.benchText.push(arguments[0]);", text[begin : begin + CHUNK])


def describe(name, loaded):
    parts = loaded["parts"]
    rest = loaded["returned"] - sum(parts.values())
    return (
        f"{name}: {loaded['events']} events, text {loaded['textBytes'] / 1e6:.1f} MB "
        f"({loaded['textBytes']} bytes); loadNewData returned after {loaded['returned']:.0f} ms: "
        f"page model {parts['model']:.0f} ms, view layout {parts['layout']:.0f} ms, text measuring "
        f"{parts['measure']:.0f} ms, drawing {parts['render']:.0f} ms, decoding {parts['atob']:.0f} ms "
        f"base64 and {parts['parse']:.0f} ms JSON, the rest {rest:.0f} ms; "
        f"until loaded {loaded['loaded']:.0f} ms, floor {loaded['floor']:.0f} ms; minor page faults "
        f"of the web process {loaded['faults']}, in the floor {loaded['floor faults']}"
    )


def load_first(session, text, after=None):
    """The first update until "loaded", then `after` (the memory read) if given, then its floor."""
    started = time.monotonic()
    send_text(session, text)
    session.run(JOIN_TEXT, "benchFirstText")
    session.run("window.buildApp();")
    web = web_process_memory(session)[2]
    faults = minor_faults(web)
    result = session.run_async(LOAD_FIRST)
    result["faults"] = minor_faults(web) - faults
    if "error" in result:
        sys.exit("the page failed on the first update: " + result["error"])
    result["wall"] = time.monotonic() - started
    if after:
        result["after"] = after(session)
    send_text(session, text)
    session.run(JOIN_TEXT, "benchFloorText")
    faults = minor_faults(web)
    result["floor"] = session.run(FLOOR)["ms"]
    result["floor faults"] = minor_faults(web) - faults
    session.run("window.benchText = [];")
    return result


def minor_faults(pid):
    """The minor page faults of a process so far, all its threads: each is a fresh page of memory
    the process touched."""
    with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
        # The name may hold spaces and parentheses: the fields after its last ")".
        return int(stat.read().rsplit(")", 1)[1].split()[7])


def children_of(pid):
    """Every process below pid, from the parent ids in /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                # The name may hold spaces and parentheses: the fields after its last ")".
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents.setdefault(int(fields[1]), []).append(int(entry))
    found, pending = [], [pid]
    while pending:
        for child in parents.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def web_process_memory(session):
    """Resident and high-water memory (MB) of the web process that serves the page: of the web
    processes the program started, the one holding the most (the page holds the timeline), with
    its id."""
    best = None
    for pid in children_of(session.program_pid()):
        try:
            # The command line, not "comm", which the kernel cuts to 15 characters.
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if os.path.basename(cmdline.read().split(b"\0")[0]) != b"WebKitWebProcess":
                    continue
            with open(f"/proc/{pid}/status", encoding="ascii") as status:
                values = dict(line.split(":", 1) for line in status.read().splitlines() if ":" in line)
        except OSError:
            continue
        rss = int(values["VmRSS"].split()[0]) / 1024
        hwm = int(values["VmHWM"].split()[0]) / 1024
        if best is None or rss > best[0]:
            best = (rss, hwm, pid)
    if best is None:
        sys.exit("no web process found below the program")
    return best


# The engine collects the decoding's garbage and hands freed memory back some time after the
# update, on its own timers: resident memory is read once it has stopped falling.
SETTLE_STEP = 0.5
SETTLE_QUIET = 4.0
SETTLE_LIMIT = 60.0


def settled_memory(session):
    """The web process's memory once it has not fallen for SETTLE_QUIET seconds: (resident,
    high-water, id, resident right after the update, seconds waited)."""
    first = web_process_memory(session)
    lowest, quiet, waited = first, 0.0, 0.0
    while quiet < SETTLE_QUIET and waited < SETTLE_LIMIT:
        time.sleep(SETTLE_STEP)
        waited += SETTLE_STEP
        now = web_process_memory(session)
        if now[0] < lowest[0] - 1:
            lowest, quiet = now, 0.0
        else:
            quiet += SETTLE_STEP
    return lowest[0], max(lowest[1], first[1]), lowest[2], first[0], waited


def basic_session(program, width=None, height=None):
    session = ProgramSession(program, script_limit=600).start()
    if width:
        # The window's outer size: the canvas is what the panels and bars leave of it.
        session.driver.set_window_size(width, height)
    session.wait_for_welcome()
    session.choose_template("Basic")
    return session


def binder_node(node_id, text, kind, status, children=()):
    return {"id": node_id, "itemId": node_id, "text": text, "type": kind,
            "li_attr": {"class": status, "title": ""}, "data": {"status": status}, "children": list(children)}


def binder_of(documents, per_chapter=100, shift=0):
    """A binder as the document writes it: a draft of chapters of scenes, a research folder, the
    three warning groups and the two event groups. Another shift gives every scene another
    status, and so every tab other rows."""
    statuses = ["syncStatusUnchanged", "syncStatusChangedItem", "syncStatusNewItem", "syncStatusChangedEvent", "syncStatusConflict"]
    chapters, conflicts, new_items = [], [], []
    for c in range(documents // per_chapter):
        scenes = []
        for k in range(per_chapter):
            n = c * per_chapter + k
            status = statuses[(n + shift) % len(statuses)]
            scene = binder_node(f"S{n:05d}", f"Scene {n + 1}", "document", status)
            scenes.append(scene)
            if status == "syncStatusConflict":
                conflicts.append(dict(scene, children=[]))
            elif status == "syncStatusNewItem":
                new_items.append(dict(scene, children=[]))
        chapters.append(binder_node(f"C{c:03d}", f"Chapter {c + 1}", "folder", "syncStatusUnchanged", scenes))
    tree = [binder_node("Draft", "Draft", "draft", "syncStatusUnchanged", chapters),
            binder_node("Research", "Research", "research", "syncStatusUnchanged")]
    group = lambda name, label, nodes: {"id": name, "itemId": "", "text": f"{label} ({len(nodes)})", "type": name,
                                        "li_attr": {"class": "warning", "title": ""}, "data": {"status": "warning"}, "children": nodes}
    events = [binder_node(f"E{n:05d}", f"Event {n}", "event", "syncStatusNewEvent") for n in range(shift, shift + documents // 10)]
    return {
        "binderTree": tree,
        "warningsTree": [group("conflicts", "Conflicts", conflicts), group("deletedEvents", "Deleted Events", []), group("newItems", "New Documents", new_items)],
        "eventsTree": [group("deletedItems", "Deleted Documents", []), group("newEvents", "New Events", events)],
        "linkedEvents": [], "projectName": "Generated", "projectType": "Scrivener", "projectPath": "/tmp/Generated.scriv",
        "expandedItems": {"0": ["Draft"] + [f"C{c:03d}" for c in range(documents // per_chapter)], "1": ["conflicts", "newItems"], "2": ["newEvents"]},
    }


BINDER_STEPS = """
const binder = window.mainApp.syncBinderView;
// One tree for each tab, or one for all.
const shownTree = () => binder.treeElements ? binder.treeElements[binder.activeTab] : document.querySelector('#syncBinder .syncBinderTree');
// A frame's callbacks run before its style, layout and paint, so the tree is on screen only
// when the callbacks of the frame after it run. Stopping at the first would leave the painting
// of one step to be counted in the next. A tab whose tree is rebuilt is drawn once the rebuild
// ends; one shown again, at once.
const drawn = () => new Promise((resolve) => {
  const painted = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
  if (binder.waitingForRefresh) $(shownTree()).one('refresh.jstree', painted);
  else painted();
});
const click = async (tab) => {
  const t0 = performance.now();
  document.querySelector('#syncBinder .syncBinderTab[data-tab="' + tab + '"]').click();
  const script = performance.now() - t0;
  return [(await drawn()) - t0, script];
};
window.binderBench = {
  // The floor: two frames of the page with nothing changed.
  floor: async () => {
    const floor = [];
    for (let k = 0; k < 5; k++) {
      const t0 = performance.now();
      floor.push((await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now()))))) - t0);
    }
    return floor;
  },
  load: async (text) => {
    const start = performance.now();
    binder.setSyncData(text);
    return [(await drawn()) - start, shownTree().querySelectorAll('li.jstree-node').length];
  },
  click,
  // New data, and a switch in the frame its tree is painted.
  hurried: async (text, tab) => {
    binder.setSyncData(text);
    await drawn();
    return click(tab);
  },
};
"""

# How long the bench waits, as a person would, between the drawn tree and the first tab switch.
BINDER_PAUSE_S = 1.0


def web_process_cpu_ms(pid):
    """CPU time (ms) the process's threads have run, from the scheduler's own count."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat", encoding="ascii") as stat:
                total += int(stat.read().split()[0])
        except OSError:
            continue
    return total / 1e6


def binder_times(program, documents=2000):
    session = basic_session(program, 1600, 1000)
    try:
        empty = base64.b64encode(b'{"binderTree": []}').decode("ascii")
        session.run("window.mainApp.showSyncBinder(0, 350, arguments[0], '', false);", empty)
        session.wait_until_still()
        before = settled_memory(session)
        pid = before[2]
        session.run(BINDER_STEPS)
        step = lambda call, *args: session.run_async("window.binderBench." + call + ".then(arguments[arguments.length - 1]);", *args)
        result = {"floor": step("floor()")}
        cpu = web_process_cpu_ms(pid)
        result["load"], result["rows"] = step("load(arguments[0])", json.dumps(binder_of(documents)))
        result["load_cpu"] = web_process_cpu_ms(pid) - cpu
        # A person looks at the tree before choosing a tab; the page has come to rest by then.
        time.sleep(BINDER_PAUSE_S)
        result["still"] = session.wait_until_still()
        result["tabs"], result["clicks"], result["cpu"] = [], [], []
        for tab in (1, 2, 0, 2, 1, 0):
            cpu = web_process_cpu_ms(pid)
            took, script = step("click(arguments[0])", tab)
            result["cpu"].append(web_process_cpu_ms(pid) - cpu)
            result["tabs"].append(took)
            result["clicks"].append(script)
        time.sleep(BINDER_PAUSE_S)
        result["hurried"], result["hurried_script"] = step("hurried(arguments[0], 1)", json.dumps(binder_of(documents, shift=1)))
        result["memory"] = (before[0], settled_memory(session)[0])
        return result
    finally:
        session.close()


def binder_figures(program, figures, notes):
    binder = binder_times(program)
    figures["sync binder of 2,000 documents, data to drawn tree (ms)"] = binder["load"]
    figures["sync binder of 2,000 documents, worst tab switch (ms)"] = max(binder["tabs"])
    notes.append(
        f"sync binder: {binder['rows']} rows drawn on the binder tab, the web process's CPU {binder['load_cpu']:.0f} ms; "
        f"tab switches {BINDER_PAUSE_S:.0f} s after it was drawn and {binder['still']} ms more until the page was still: "
        + ", ".join(f"{t:.0f}" for t in binder["tabs"]) + " ms, of which the click's own script "
        + ", ".join(f"{t:.0f}" for t in binder["clicks"]) + " ms; the web process's CPU "
        + ", ".join(f"{t:.0f}" for t in binder["cpu"]) + " ms; the floor (two frames with nothing changed) "
        + ", ".join(f"{t:.0f}" for t in binder["floor"]) + " ms; web process resident "
        + f"{binder['memory'][0]:.0f} MB before the data, {binder['memory'][1]:.0f} MB after the switches"
    )
    notes.append(
        f"sync binder: new data for every tab, then a switch to Warnings in the frame the tree was painted: "
        f"{binder['hurried']:.0f} ms, of which the click's own script {binder['hurried_script']:.0f} ms"
    )


def delta_figures(session, deltas, figures, notes):
    """The 100 generated deltas on the loaded 10k timeline, then 20 title deltas until repainted."""
    session.run("window.benchDeltas = arguments[0];", deltas)
    times = session.run_async(APPLY_DELTAS)
    figures["title delta 10k, mean of 100 (ms)"] = sum(times) / len(times)
    notes.append(
        f"10k deltas: {len(times)}, worst {max(times):.1f} ms, "
        f"mean text {sum(len(d) for d in deltas) / len(deltas) / 1e3:.1f} KB"
    )
    # CPU time is steadier than the page's clock on a loaded machine: the web process's, and its
    # main thread's (the page's script), over the 20 deltas.
    web = web_process_memory(session)[2]

    def cpu():
        return (cpu_seconds(f"/proc/{web}/stat"), cpu_seconds(f"/proc/{web}/task/{web}/stat"))

    floor_before = cpu()
    floors = [session.run_async(TITLE_DELTA_REPAINT, f"Floor {k}", True)["ms"] for k in range(20)]
    cpu_before = cpu()
    repaints = []
    for k in range(20):
        result = session.run_async(TITLE_DELTA_REPAINT, f"Repainted delta {k}", False)
        if "error" in result:
            sys.exit("title delta on 10k: " + result["error"])
        repaints.append(result)
    cpu_after = cpu()
    totals = [r["ms"] for r in repaints]
    figures["title delta 10k, update to repainted event, worst of 20 (ms)"] = max(totals)
    worst = max(repaints, key=lambda r: r["ms"])
    mean = lambda values: sum(values) / len(values)
    notes.append(
        f"title delta 10k repainted: mean {mean(totals):.1f} ms, best {min(totals):.1f} ms; "
        f"the update's script mean {mean([r['script'] for r in repaints]):.1f} ms, worst {max(r['script'] for r in repaints):.1f} ms"
    )
    parts = ["decode", "model", "layout", "arrows", "measure", "scrollLimits", "collect", "contextBar", "paint", "view"]
    notes.append(
        "  its parts, mean (worst delta's): "
        + ", ".join(f"{part} {mean([r['parts'][part] for r in repaints]):.2f} ({worst['parts'][part]:.2f})" for part in parts)
        + f"; the worst delta's script {worst['script']:.1f} of {worst['ms']:.1f} ms"
    )
    per_delta = [(after - before) * 1000 / len(repaints) for before, after in zip(cpu_before, cpu_after)]
    per_floor = [(after - before) * 1000 / len(floors) for before, after in zip(floor_before, cpu_before)]
    notes.append(
        f"  web process CPU a delta, the WebDriver round trip included: {per_delta[0]:.1f} ms, its main thread "
        f"{per_delta[1]:.1f} ms; the floor (the same script and frame, no update) {per_floor[0]:.1f} and "
        f"{per_floor[1]:.1f} ms CPU, {mean(floors):.1f} ms mean and {max(floors):.1f} ms worst on the page's clock"
    )


def cpu_seconds(stat_path):
    """User and system CPU seconds from a /proc stat file."""
    with open(stat_path, encoding="ascii", errors="replace") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def delta_only(program, tool, folder, figures, notes):
    first10k, deltas10k = make_updates(tool, folder, "10k", 100)
    session = basic_session(program)
    try:
        notes.append(describe("10k", load_first(session, first10k)))
        delta_figures(session, deltas10k, figures, notes)
    finally:
        session.close()


def mean(values):
    return sum(values) / max(1, len(values))


# The pans: workload, label, lane type, zoomed to fit (else at a decade across the canvas).
PAN_CASES = (
    ("pan-2k", "panning 2k", None, False),
    ("pan-20k", "panning 20k", "Person", False),
    ("pan-2k", "panning 2k zoomed to fit", None, True),
)


def pan_case(program, tool, folder, case):
    """One of PAN_CASES in a fresh page, as pan_times gives it."""
    name, _, lane_type, fit = case
    return pan_times(program, make_layout_update(tool, folder, name, PAN_WORKLOADS), DECADE_SCALE, lane_type, fit)


def sideways_steps(pan_round, fit):
    """How many of a round's first steps go sideways: half of them, the second half going up and
    down; zoomed to fit, all."""
    steps = len(pan_round["script"])
    return steps if fit else steps // 2


def fewest_event_elements(rounds, fit):
    """The fewest event elements within the canvas over the rounds: in any frame, or zoomed to fit,
    in the fitted view at the start (the steps to the right leave the earliest events it shows)."""
    return min(r["atStart"] for r in rounds) if fit else min(min(r["drawn"]) for r in rounds)


def pan_figures(program, tool, folder, figures, notes):
    """Each figure is the worst of the rounds; the 20k pan's first round after the load has goals of
    its own. Fewer event elements than AT_LEAST in any frame means the view was not over the
    events, and fails the bench."""
    for case in PAN_CASES:
        name, label, _, fit = case
        pan = pan_case(program, tool, folder, case)
        idle = mean(pan["floor"])
        rounds = pan["rounds"]
        for r in rounds:
            r["plain"] = [t for t, c in zip(r["frames"], r["collecting"]) if not c]
            r["collected"] = [t for t, c in zip(r["frames"], r["collecting"]) if c]
        fewest = ", fewest event elements in the fitted view" if fit else ", fewest event elements in a frame"
        figures[label + fewest] = fewest_event_elements(rounds, fit)
        if name == "pan-20k":
            # Frames with a new collection have a goal of their own; the others that of 2,000 events.
            figures[label + ", mean frame without a new collection (ms)"] = max(mean(r["plain"]) for r in rounds)
            figures[label + ", 95th percentile frame without a new collection (ms)"] = max(percentile(r["plain"] or [0], 0.95) for r in rounds)
            figures[label + ", 95th percentile frame with a new collection (ms)"] = max(percentile(r["collected"] or [0], 0.95) for r in rounds)
            figures[label + ", event elements"] = max(max(r["drawn"]) for r in rounds)
            figures[label + ", first round after the load, mean frame, times the idle frame"] = mean(rounds[0]["frames"]) / idle
            figures[label + ", first round after the load, 95th percentile frame (ms)"] = percentile(rounds[0]["frames"], 0.95)
        else:
            figures[label + ", mean frame (ms)"] = max(mean(r["frames"]) for r in rounds)
            figures[label + ", 95th percentile frame (ms)"] = max(percentile(r["frames"], 0.95) for r in rounds)
        figures[label + ", mean frame, times the idle frame"] = max(mean(r["frames"]) for r in rounds) / idle
        r = rounds[0]
        notes.append(
            f"{label}: {r['events']} events in {r['lanes']} lanes, canvas {r['viewport'][0]:.0f} x {r['viewport'][1]:.0f}"
            + (f", zoomed to fit ({pan['fitted'] / DAY:.2f} days a pixel) before each round, then steps of {FIT_STEP} px to the right" if fit else "")
            + f", {len(rounds)} rounds of {len(r['frames'])} frames; the engine's idle frame here (the empty canvas "
            f"moved a pixel a frame) mean {idle:.1f} ms, 95th {percentile(pan['floor'], 0.95):.1f} ms"
        )
        drawn = pan["drawn"]
        notes.append(
            f"{label}, the canvas as the last pan left it moved a pixel a frame, no script: mean {mean(drawn['frames']):.1f} ms "
            f"({mean(drawn['frames']) / idle:.2f}x idle), 95th {percentile(drawn['frames'], 0.95):.1f} ms; fresh pages per frame "
            f"{drawn['pages']:.0f}; CPU per frame " + ", ".join(f"{role} {drawn['cpu'][role]:.1f} ms" for role in drawn["cpu"])
        )
        for k, r in enumerate(rounds):
            notes.append(
                f"{label}, round {k + 1}{' (right after the load)' if k == 0 else ''}: mean {mean(r['frames']):.1f} ms "
                f"({mean(r['frames']) / idle:.2f}x idle), 95th {percentile(r['frames'], 0.95):.1f} ms, worst "
                f"{max(r['frames']):.1f} ms; without a new collection mean {mean(r['plain']):.1f} ms, "
                f"{len(r['collected'])} frames with one, worst {max(r['collected'] or [0]):.1f} ms; event elements "
                f"{r['atStart']} at the start, {min(r['drawn'])} to {max(r['drawn'])} during the pan; "
                f"{r['moved']} of {len(r['script'])} steps moved the view"
            )
            notes.append(
                f"{label}, round {k + 1}, CPU per frame by process, panning (the idle frame): "
                + ", ".join(f"{role} {r['cpu'][role]:.1f} ({pan['floor cpu'][role]:.1f}) ms" for role in r["cpu"])
                + f"; fresh pages of the web process (what a frame repainted) {r['pages']:.0f} ({pan['floor pages']:.0f})"
            )
            half = sideways_steps(r, fit)
            parts = [("horizontal", r["script"][:half], r["painted"][:half])]
            if not fit:
                parts.append(("vertical", r["script"][half:], r["painted"][half:]))
            for part, script, painted in parts:
                notes.append(
                    f"{label}, round {k + 1}, script time per {part} step: mean {mean(script):.2f} ms, "
                    f"95th {percentile(script, 0.95):.2f} ms, of which the painter mean {mean(painted):.2f} ms"
                )


# The 10k first update is timed in this many fresh pages, the 100k one in the second number. One
# run swings by half on a shared machine, its floor as much, and not always together; the middle
# run of several is the figure.
FIRST_10K_RUNS = 5
FIRST_100K_RUNS = 3


def first_runs(program, text, count, after=None):
    """The first update in `count` fresh pages, each with its floor, and the place of the run
    whose ratio is the middle one."""
    runs = []
    for _ in range(count):
        session = basic_session(program)
        try:
            runs.append(load_first(session, text, after))
        finally:
            session.close()
    ratios = sorted((run["loaded"] / run["floor"], k) for k, run in enumerate(runs))
    return runs, ratios[len(ratios) // 2][1]


def each_run(name, runs):
    return f"{name} first update in each fresh page, until loaded / floor: " + ", ".join(
        f"{run['loaded']:.0f} / {run['floor']:.0f} ms ({run['loaded'] / run['floor']:.2f}x)" for run in runs
    )


def first_100k_figures(program, first100k, figures, notes):
    """The 100k first update in FIRST_100K_RUNS fresh pages, with the web process's memory once it
    settled: the times are the middle run's by ratio, the memory the most any page held."""
    runs, middle = first_runs(program, first100k, FIRST_100K_RUNS, settled_memory)
    loaded = runs[middle]
    figures["first update 100k until loaded (ms)"] = loaded["loaded"]
    figures["first update 100k, times its floor"] = loaded["loaded"] / loaded["floor"]
    notes.append(describe("100k", loaded) + f"; {loaded['wall']:.0f} s with the transfer (the middle of {len(runs)} runs by ratio)")
    notes.append(each_run("100k", runs))
    most = max(runs, key=lambda run: run["after"][0])
    rss, hwm, pid, at_once, waited = most["after"]
    figures["web process resident after the 100k update (MB)"] = rss
    notes.append(
        f"web process {pid} after the 100k update, the most of {len(runs)} pages: resident {rss:.0f} MB after "
        f"{waited:.0f} s ({at_once:.0f} MB at once), high-water {hwm:.0f} MB, {rss * 1024 / most['events']:.1f} KB "
        "an event; the others "
        + ", ".join(f"{run['after'][0]:.0f} MB" for run in runs if run is not most)
    )


def first_10k_figures(program, first10k, figures, notes):
    """The 10k first update in FIRST_10K_RUNS fresh pages, each with its floor; the figures are the
    run whose ratio is the middle one, and every run is listed."""
    runs, middle = first_runs(program, first10k, FIRST_10K_RUNS)
    figures["first update 10k until loaded (ms)"] = runs[middle]["loaded"]
    figures["first update 10k, times its floor"] = runs[middle]["loaded"] / runs[middle]["floor"]
    notes.append(describe("10k", runs[middle]) + f" (the middle of {len(runs)} runs by ratio)")
    notes.append(each_run("10k", runs))


def first_update_figures(program, first10k, first100k, figures, notes):
    """The two first updates alone, each in fresh pages."""
    first_10k_figures(program, first10k, figures, notes)
    first_100k_figures(program, first100k, figures, notes)


def report(figures, notes):
    over = 0
    for name, value in figures.items():
        if name in AT_LEAST:
            least = AT_LEAST[name]
            short = value < least
            over += short
            print(f"{name:58} {value:10.1f}   least {least:>6}   {'SHORT' if short else 'ok'}")
            continue
        limit = LIMITS[name]
        verdict = "ok" if value < limit else "OVER"
        over += value >= limit
        print(f"{name:58} {value:10.2f}   limit {limit:>6}   {verdict}")
    for note in notes:
        print("  " + note)
    with open("/proc/loadavg", encoding="ascii") as load:
        print(f"  load average {' '.join(load.read().split()[:3])} on {os.cpu_count()} cores")
    return over


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[4:] not in ([], ["binder"], ["pan"], ["delta"], ["first"]):
        sys.exit(__doc__)
    program, tool, folder = sys.argv[1], sys.argv[2], sys.argv[3]
    figures = {}
    notes = []
    if sys.argv[4:] == ["binder"]:
        binder_figures(program, figures, notes)
        sys.exit(1 if report(figures, notes) else 0)
    if sys.argv[4:] == ["pan"]:
        pan_figures(program, tool, folder, figures, notes)
        sys.exit(1 if report(figures, notes) else 0)
    if sys.argv[4:] == ["delta"]:
        delta_only(program, tool, folder, figures, notes)
        sys.exit(1 if report(figures, notes) else 0)

    first10k, deltas10k = make_updates(tool, folder, "10k", 100)
    first100k, _ = make_updates(tool, folder, "100k", 0)
    if sys.argv[4:] == ["first"]:
        first_update_figures(program, first10k, first100k, figures, notes)
        sys.exit(1 if report(figures, notes) else 0)

    session = basic_session(program)
    try:
        session.run(
            "ApplicationInterface.addEvent(window.timelineDocumentId, 'Timed', 'Blue', '', false, "
            "'1 Jan 2000', '1 day', '{}');"
        )
        session.wait_for("window.mainApp.timeline.selectedEvents.length === 1", "the added event")
        # The view animates to the added event for about a second and shows edits when it ends:
        # the figures are of edits, so they start once the page is still.
        session.wait_until_still()
        edits = [session.run_async(TITLE_EDIT, f"Timed edit {k}") for k in range(20)]
        figures["title edit, bridge call to page model, worst of 20 (ms)"] = max(edits)
        notes.append(f"title edit: mean {sum(edits) / len(edits):.1f} ms, best {min(edits):.1f} ms")
        repaints = [session.run_async(TITLE_REPAINT, f"Repainted edit {k}") for k in range(20)]
        figures["title edit, bridge call to repainted event, worst of 20 (ms)"] = max(repaints)
        notes.append(f"title edit repainted: mean {sum(repaints) / len(repaints):.1f} ms, best {min(repaints):.1f} ms")

        texts = session.run(NATURAL_TEXTS)
        figures["natural texts of 100,000 dates (ms)"] = texts["datesMs"]
        figures["natural texts of 100,000 ranges (ms)"] = texts["rangesMs"]
        notes.append(f"natural texts, e.g. {texts['sample'][0]!r} and {texts['sample'][1]!r}")

        # The deltas need the 10k timeline in this page; the first update's figures come from fresh
        # pages below, each with nothing before it.
        notes.append(describe("10k after the edits above", load_first(session, first10k)))
        delta_figures(session, deltas10k, figures, notes)

        search = session.run_async(SEARCH_DROPDOWN)
        figures["searchable drop-down of 10k labels, open (ms)"] = search["openMs"]
        figures["searchable drop-down of 10k labels, worst keystroke (ms)"] = max(search["times"])
        notes.append(
            f"searchable drop-down: {search['labels']} labels, {search['shownAtOpen']} shown at opening; "
            f"{search['query']!r} typed, {search['shown']} shown, keystrokes "
            + ", ".join(f"{t:.1f}" for t in search["times"])
            + " ms"
        )

        inspector = session.run(INSPECTOR)
        figures["inspector, one event's data until painted (ms)"] = inspector["oneMs"]
        figures["inspector, all 10k events' data until painted (ms)"] = inspector["manyMs"]
        figures["inspector, all 10k selected, from the selection until painted (ms)"] = inspector["manySelection"] + inspector["manyMs"]
        figures["inspector, predecessor form opened (ms)"] = inspector["formMs"]
        notes.append(
            f"inspector: {inspector['events']} events; one event with {inspector['predecessors']} predecessors "
            f"{inspector['oneMs']:.1f} ms (first time {inspector['warm']:.1f} ms, again after all "
            f"{inspector['back']:.1f} ms); the page model's selection before it: one event "
            f"{inspector['oneSelection']:.1f} ms, all {inspector['manySelection']:.1f} ms; "
            f"blocked predecessors alone {inspector['candidatesMs']:.1f} ms; "
            f"the form offers {inspector['offered']} events"
        )
    finally:
        session.close()

    first_update_figures(program, first10k, first100k, figures, notes)

    pan_figures(program, tool, folder, figures, notes)

    dialogs = dialog_times(program, tool, folder)
    figures["Add Event on 10k events, opened with its parent list (ms)"] = max(dialogs["addEvent"])
    figures["Manage Entities with 2,000 entities, opened (ms)"] = max(dialogs["manage"])
    notes.append(
        f"dialogs on {dialogs['events']} events and {dialogs['entities']} entities: Add Event opened in "
        + ", ".join(f"{t:.1f}" for t in dialogs["addEvent"])
        + f" ms ({dialogs['parents']} parents listed); Manage Entities opened in "
        + ", ".join(f"{t:.1f}" for t in dialogs["manage"])
        + f" ms, groups {dialogs['groups']}, the first opened by a click in {dialogs['group']:.1f} ms "
        f"showing {dialogs['groupItems']} entities"
    )

    binder_figures(program, figures, notes)

    modes = ["cascade", "compact", "waterfall"]
    one = layout_times(program, make_layout_update(tool, folder, "layout-1"), modes, [DECADE_SCALE])
    figures["layout of 10k in one lane, waterfall (ms)"] = one["modes"]["waterfall"]
    notes.append(
        f"layout of {one['nodes']} nodes in {one['lanes']} lane at a decade across 1600 px: "
        + ", ".join(f"{mode} {one['modes'][mode]:.1f} ms" for mode in modes)
        + f" ({one['height']:.0f} px high in waterfall)"
    )
    scales = [DECADE_SCALE * (DAY_SCALE / DECADE_SCALE) ** (k / 12) for k in range(13)]
    many = layout_times(program, make_layout_update(tool, folder, "layout-50"), modes, scales, "Person")
    figures["layout of 10k over 50 lanes, worst of 12 zoom steps (ms)"] = max(many["steps"])
    notes.append(
        f"layout of {many['nodes']} nodes in {many['lanes']} lanes, a decade: "
        + ", ".join(f"{mode} {many['modes'][mode]:.1f} ms" for mode in modes)
        + "; zoom steps to a day (waterfall): "
        + ", ".join(f"{t:.1f}" for t in many["steps"])
        + " ms"
    )

    sys.exit(1 if report(figures, notes) else 0)

if __name__ == "__main__":
    main()
