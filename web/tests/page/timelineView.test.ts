import { dom, installBridge, sent, sentTo, base64, bridgeArguments } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import { dropValueBetweenRows } from "../../src/timeline/view/OVRelationshipView";
import { kMaximumUnitScale } from "../../src/timeline/view/OVTimelineView";
import { OVDisplayConstants } from "../../src/timeline/view/OVDisplayConstants";
import { OVSelectColumnsView, safeGroupName } from "../../src/timeline/view/OVSelectColumnsView";
import { OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { readJson, sourcePath } from "./calendarSupport";
import { readFileSync } from "node:fs";
import { cssColor } from "../../src/timeline/view/OVSwatchColors";
import type { OVAddEventView } from "../../src/dialogs/OVAddEventView";
import type { OVEnterNameView } from "../../src/dialogs/OVEnterNameView";

const page = dom.window as any;
const doc = dom.window.document;
const kEmpty = "00000000-0000-0000-0000-000000000000";
const kDay = 86400;
const calendars = readJson("calendar", "tests", "fixtures", "shared_calendar", "arithmetic.json").calendars;
const calendar = calendars[0].calendar;
// 1 January 2000 in the default calendar, computed apart from the page: days from 1 January of
// year 1 (proleptic Gregorian, as Python's date.toordinal counts) times a day's seconds.
const kJan2000 = (730120 - 1) * kDay;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "Date"], now: 1000000 });
  installBridge();
  const bridge = page.ApplicationInterface;
  // Every bridge call the views make lands in `sent`, whatever its name.
  page.ApplicationInterface = new Proxy(bridge, {
    get(target, name: string) {
      if (name in target) return target[name];
      return (...args: unknown[]) => sent.push([name, ...bridgeArguments(args)]);
    },
  });
  page.isOrvelWebExport = false;
  page.mainApp = null;
  doc.body.className = "dark windows";
});

afterEach(() => mock.timers.reset());

function event(id: string, title: string, startDays: number, lengthDays: number, displayId: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    title,
    displayId,
    startTS: kJan2000 + startDays * kDay,
    endTS: kJan2000 + (startDays + lengthDays) * kDay,
    precision: OVTimeUnit.DAY,
    dateString: "day " + startDays,
    color: "blue",
    ...extra,
  };
}

const kSettings = { layout: "cascade", scrollingBehaviour: "bounce", showEventId: false, showEventDate: false, showTodayLine: false, skin: "dark", size: 100, moreInfoLeftColumn: [], moreInfoRightColumn: [] };

// A date timeline of three events in the one lane for events without an entity, at one day per
// pixel, opened as native code opens it.
function openTimeline(extra: Record<string, unknown> = {}): OVMainTimelineApp {
  page.setTimelineDocumentId(3);
  page.buildApp();
  page.mainApp.setForWindows();
  page.createToolbar();
  const app = page.mainApp as OVMainTimelineApp;
  app.loadNewData(
    base64({
      timelineType: "date",
      calendar,
      unitScale: kDay,
      startPixel: kJan2000 / kDay - 100,
      displayTemplate: kSettings,
      lanes: { [kEmpty]: false },
      laneTypeName: "None",
      eventUpdates: [event("e1", "Meeting (draft)", 0, 2, "1"), event("e2", "Launch", 30, 1, "2"), event("e3", "Review", 200, 3, "3")],
      ...extra,
    }),
  );
  mock.timers.tick(0);
  sent.length = 0;
  return app;
}

// Twenty Person lanes, "Crew 0" to "Crew 19", all expanded; crew1 adds to Crew 1's entity.
function twentyCrew(crew1: Record<string, unknown> = {}) {
  const entities = Array.from({ length: 20 }, (_, i) => ({
    id: "p" + i,
    name: "Crew " + i,
    type: "Person",
    color: "red",
    sortOrder: i + 1,
    visibleAsColumn: true,
    relUpdates: {},
    ...(i === 1 ? crew1 : {}),
  }));
  const lanes = Object.fromEntries([[kEmpty, false], ...entities.map((entity) => [entity.id, false])]);
  return { entities, lanes };
}

// The twenty lanes with e1 ("Meeting", day 0) followed by e2 ("Launch", day 30) by a dependency;
// `first` and `second` add to each event's record.
function openCrewWithArrow(crew1: Record<string, unknown>, first: Record<string, unknown>, second: Record<string, unknown>): OVMainTimelineApp {
  const { entities, lanes } = twentyCrew(crew1);
  return openTimeline({
    laneTypeName: "Person",
    lanes,
    entityUpdates: entities,
    eventUpdates: [event("e1", "Meeting", 0, 2, "1", first), event("e2", "Launch", 30, 1, "2", { ...second, dependencies: { e1: true } })],
  });
}

function wrapper(id: string): HTMLElement {
  const element = doc.querySelector(`.eventDivWrapper[data-id="${id}"]`) as HTMLElement | null;
  assert.ok(element, "the event " + id + " is drawn");
  return element;
}

// Where an event's marker lies on the canvas (which starts at the page's corner in jsdom).
function pointOf(app: OVMainTimelineApp, id: string): { x: number; y: number } {
  const view = app.timelineView;
  for (const lane of app.timelineViewModel.displayLanes) {
    for (const node of lane.nodes) {
      if (node.id !== id) continue;
      return { x: node.startPixel - view.origin.x + 2, y: lane.top + node.totalRect.origin.y + 10 - view.origin.y };
    }
  }
  throw new Error("no node " + id);
}

function mouse(target: EventTarget, type: string, x: number, y: number, init: Record<string, unknown> = {}): void {
  target.dispatchEvent(new dom.window.MouseEvent(type, { clientX: x, clientY: y, bubbles: true, button: 0, ...init }));
}

function wheel(target: EventTarget, init: Record<string, unknown>): void {
  target.dispatchEvent(new dom.window.WheelEvent("wheel", { bubbles: true, cancelable: true, clientX: 400, clientY: 100, ...init }));
}

// A point of an element within root, through the SVG transforms and the blocks' places and
// transforms of every element above it.
function placedIn(root: Element, element: Element, x: number, y: number): string {
  let point = [x, y];
  for (let node: Element | null = element; node && node !== root; node = node.parentElement) {
    const steps = [...(node.getAttribute("transform") ?? "").matchAll(/(translate|scale)\(([^)]*)\)/g)].reverse();
    for (const [, name, args] of steps) {
      const [a, b = name === "scale" ? a : 0] = args.split(/[\s,]+/).map(Number);
      point = name === "scale" ? [point[0] * a, point[1] * b] : [point[0] + a, point[1] + b];
    }
    const style = (node as HTMLElement).style;
    const moved = /translate\((-?[\d.e+-]+)px, (-?[\d.e+-]+)px\)/.exec(style?.transform ?? "");
    if (moved) point = [point[0] + Number(moved[1]), point[1] + Number(moved[2])];
    point = [point[0] + (parseFloat(style?.left ?? "") || 0), point[1] + (parseFloat(style?.top ?? "") || 0)];
  }
  return point.map((value) => Math.round(value * 1000) / 1000).join(",");
}

// Records the changes made under `roots`: `take` gives those made since the last take, the ones
// still queued included; `stop` ends the watch.
function watchChanges(roots: Node[], options: MutationObserverInit): { take: () => MutationRecord[]; stop: () => void } {
  const seen: MutationRecord[] = [];
  const observer = new dom.window.MutationObserver((records: MutationRecord[]) => seen.push(...records));
  for (const root of roots) observer.observe(root, options);
  return {
    take: () => {
      seen.push(...observer.takeRecords());
      return seen.splice(0);
    },
    stop: () => observer.disconnect(),
  };
}

function canvas(): HTMLElement {
  return doc.getElementById("timelineContentUnderHeader") as HTMLElement;
}

describe("unit scale", () => {
  test("a scale of 0 gives 100, one above the maximum the maximum, a text that is no number nothing", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const cases: [unknown, number][] = [
      [0, 100],
      [1e16, 3162240000000000],
      [-5, 100],
      [250, 250],
    ];
    for (const [value, expected] of cases) {
      assert.equal(view.setUnitScale(value), expected, String(value));
      assert.equal(app.getUnitScale(), expected, String(value));
    }
    assert.equal(kMaximumUnitScale, 3162240000000000);
    view.setUnitScale(777);
    assert.equal(view.setUnitScale("x"), 777, "a text that is no number leaves the scale");
    assert.equal(app.getUnitScale(), 777);
  });

  test("the today line refreshes after at most a minute, one timer at a time", () => {
    const app = openTimeline({ displayTemplate: { ...kSettings, showTodayLine: true } });
    const view = app.timelineView;
    view.holdRendering();
    view.setUnitScale(3e6);
    view.releaseRendering();
    assert.equal(view.todayRefreshDelay(), 60000);
    const before = view.todayRefreshCount;
    // Renders in between schedule no second timer.
    for (let i = 0; i < 5; i++) {
      view.setRenderFlag("viewport");
      view.renderIfRequired();
    }
    for (let minute = 0; minute < 3; minute++) mock.timers.tick(60000);
    assert.equal(view.todayRefreshCount - before, 3, "one refresh a minute, not a loop");
    view.setUnitScale(10);
    assert.equal(view.todayRefreshDelay(), 10000, "1000 x unit scale below the limit");
  });
});

describe("search", () => {
  test("typed text matches titles as text without regard to case", () => {
    const app = openTimeline();
    const cases: [string, string[]][] = [
      ["(", ["e1"]],
      ["MEETING (D", ["e1"]],
      ["launch", ["e2"]],
      ["[", []],
      [".*", []],
    ];
    for (const [text, selected] of cases) {
      app.timeline.clearSelection();
      app.findFirst(text);
      assert.deepEqual(app.timeline.selectedEvents, selected, text);
      assert.equal(app.timelineView.painter.highlightString, text);
    }
  });

  test("a search that finds nothing leaves the view where it stands", () => {
    for (const relationship of [false, true]) {
      const app = openTimeline();
      if (relationship) app.switchToRelationshipView();
      const view = app.currentView();
      const origin = { ...view.origin };
      const centre = app.timelineView.centerTimestamp();
      app.findFirst("no such title");
      for (let i = 0; i < 1100; i++) mock.timers.tick(1);
      assert.deepEqual(app.timeline.selectedEvents, []);
      assert.deepEqual(view.origin, origin, relationship ? "the relationship view" : "the timeline view");
      assert.ok(Math.abs(app.timelineView.centerTimestamp() - centre) < 1, `the centre stays at day ${centre / kDay}: ${app.timelineView.centerTimestamp() / kDay}`);
    }
  });

  test("next and previous walk the matches in order", () => {
    const app = openTimeline({ eventUpdates: [event("e4", "Review (b)", 300, 1, "4"), event("e5", "Review (c)", 310, 1, "5")] });
    app.findFirst("review (");
    assert.deepEqual(app.timeline.selectedEvents, ["e4"]);
    app.timelineView.findNext();
    assert.deepEqual(app.timeline.selectedEvents, ["e5"]);
    app.timelineView.findPrevious();
    assert.deepEqual(app.timeline.selectedEvents, ["e4"]);
  });
});

describe("selection", () => {
  test("selecting all and then one: each is heard once by native code and the toolbar, and the blocks follow", () => {
    const app = openTimeline({ eventUpdates: [event("e1", "Meeting", 0, 2, "1"), event("e2", "Launch", 30, 1, "2"), event("e3", "Review", 200, 3, "3"), event("e4", "Later", 300, 1, "4"), event("e5", "Later still", 310, 1, "5")] });
    const toolbar = mock.method(app, "enableToolbarItemsForSelection");
    const ids = ["e1", "e2", "e3", "e4", "e5"];
    const steps: [string, () => void, string[]][] = [
      ["select all", () => app.timelineViewModel.selectAll(true), ids],
      [
        "click one",
        () => {
          const p = pointOf(app, "e2");
          mouse(wrapper("e2"), "mousedown", p.x, p.y);
          mouse(doc, "mouseup", p.x, p.y);
        },
        ["e2"],
      ],
    ];
    for (const [name, step, selected] of steps) {
      sent.length = 0;
      toolbar.mock.resetCalls();
      step();
      assert.deepEqual(sentTo("selectionChanged"), [[3, selected.join(",")]], name);
      assert.equal(toolbar.mock.callCount(), 1, name);
      for (const id of ids) assert.equal(wrapper(id).classList.contains("selected"), selected.includes(id), name + ": " + id);
    }
  });
});

describe("dragging events", () => {
  test("a drag of 4 pixels is a click: only that event stays selected and nothing is sent", () => {
    const app = openTimeline();
    app.timeline.selectEventsWithIDs(["e2"]);
    sent.length = 0;
    const p = pointOf(app, "e1");
    mouse(wrapper("e1"), "mousedown", p.x, p.y);
    mouse(doc, "mousemove", p.x + 3, p.y + 1);
    mouse(doc, "mouseup", p.x + 3, p.y + 1);
    assert.deepEqual(app.timeline.selectedEvents, ["e1"]);
    assert.deepEqual(
      sent.filter(([name]) => name !== "selectionChanged"),
      [],
    );
  });

  test("a drag of 100 pixels sends one move by a span of seven texts", () => {
    const app = openTimeline();
    const p = pointOf(app, "e1");
    mouse(wrapper("e1"), "mousedown", p.x, p.y);
    mouse(doc, "mousemove", p.x + 50, p.y);
    const tooltip = doc.querySelector(".eventDragTooltipStyle");
    assert.ok(tooltip && /^Shift event by .+ to /.test(tooltip.textContent ?? ""), tooltip?.textContent ?? "no tooltip");
    mouse(doc, "mousemove", p.x + 100, p.y);
    mouse(doc, "mouseup", p.x + 100, p.y);
    const moves = sentTo("moveEventsWithIdsBySpan");
    assert.equal(moves.length, 1);
    const [documentId, ids, ...texts] = moves[0];
    assert.equal(documentId, 3);
    assert.equal(ids, "e1");
    assert.equal(texts.length, 7);
    for (const text of texts) assert.match(String(text), /^-?\d+$/);
    // Years, months, weeks and days of the span cover the 100 days dragged, give or take the
    // rounding to the scale's unit (a month at most).
    const [years, months, weeks, days] = texts.map(Number);
    const approximateDays = years * 365.25 + months * 30.44 + weeks * 7 + days;
    assert.ok(Math.abs(approximateDays - 100) <= 31, `span of about 100 days, got ${texts.join(" ")}`);
    assert.deepEqual(sentTo("markSuggestions"), [[3, "drag_event"]]);
    assert.equal(doc.querySelector(".eventDragTooltipStyle"), null, "the tooltip goes with the drop");
  });

  test("a start dragged within 5 pixels of another event's start snaps to it", () => {
    const app = openTimeline();
    const p = pointOf(app, "e1");
    mouse(wrapper("e1"), "mousedown", p.x, p.y);
    mouse(doc, "mousemove", p.x + 28, p.y);
    const tooltip = doc.querySelector(".eventDragTooltipStyle .tooltipNormal") as HTMLElement;
    assert.match(tooltip.textContent ?? "", /^Snap to start of \u201CLaunch\u201DNew date: /);
    assert.equal(tooltip.querySelectorAll("br").length, 1);
    assert.ok(doc.querySelector("#ui_drawing_svg .dragEventLine"), "a guide line at the snap point");
    mouse(doc, "mouseup", p.x + 28, p.y);
    assert.deepEqual(sentTo("moveEventWithIdToTimestamp"), [[3, "e1", String(kJan2000 + 30 * kDay), OVTimeUnit.DAY]]);
    assert.deepEqual(sentTo("moveEventsWithIdsBySpan"), []);
  });

  test("near the canvas's right edge a dragged event scrolls the view by 5 pixels every 15 ms", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const p = pointOf(app, "e1");
    const x0 = view.origin.x;
    mouse(wrapper("e1"), "mousedown", p.x, p.y);
    mouse(doc, "mousemove", 760, p.y);
    for (let i = 0; i < 149; i++) mock.timers.tick(1);
    assert.equal(view.origin.x - x0, 45, "nine steps in 149 ms");
    mouse(doc, "mousemove", 400, p.y);
    const scrolled = view.origin.x - x0;
    for (let i = 0; i < 60; i++) mock.timers.tick(1);
    assert.equal(view.origin.x - x0, scrolled, "away from the edge it stops");
    mouse(doc, "mouseup", 400, p.y);
    const [, , ...texts] = sentTo("moveEventsWithIdsBySpan")[0];
    const [years, months, weeks, days] = texts.map(Number);
    const approximateDays = years * 365.25 + months * 30.44 + weeks * 7 + days;
    assert.ok(Math.abs(approximateDays - (400 - p.x + scrolled)) <= 31, "the scrolled distance counts: " + texts.join(" "));
  });

  test("a dependent event is not moved and says why", () => {
    const app = openTimeline({ eventUpdates: [event("e2", "Launch", 30, 1, "2", { dependencies: { e1: true } })] });
    const p = pointOf(app, "e2");
    mouse(wrapper("e2"), "mousedown", p.x, p.y);
    mouse(doc, "mousemove", p.x + 60, p.y);
    assert.equal(doc.querySelector(".eventDragTooltipStyle .tooltipError")?.textContent, "Cannot drag dependent events. Move its predecessor instead.");
    mouse(doc, "mouseup", p.x + 60, p.y);
    assert.deepEqual(sentTo("moveEventsWithIdsBySpan"), []);
  });

  // Where the engine draws each event block: it keeps an element's left on a grid of 1/64 pixel
  // and moves the container by its exact transform. A block still offset by a drag shows its offset.
  function drawnXs(): Record<string, number | string> {
    const container = doc.querySelector(".eventLayerContent") as HTMLElement;
    const shift = Number(/translate\((-?[\d.e+-]+)px/.exec(container.style.transform)![1]);
    const xs: Record<string, number | string> = {};
    for (const element of doc.querySelectorAll<HTMLElement>(".eventDivWrapper")) {
      xs[element.dataset.id!] = element.style.transform || Math.trunc(parseFloat(element.style.left) * 64) / 64 + shift;
    }
    return xs;
  }

  test("an event dragged, put back by Undo and unselected is drawn where it was, whichever of the update and the selection comes first", () => {
    const moveE1 = (days: number) => base64({ eventUpdates: [{ id: "e1", startTS: kJan2000 + days * kDay, endTS: kJan2000 + (days + 2) * kDay, dateString: "day " + days }], selectedEvents: ["e1"] });
    const cases: { order: "update first" | "selection first"; apart: boolean }[] = [
      { order: "update first", apart: false },
      { order: "update first", apart: true },
      { order: "selection first", apart: false },
      { order: "selection first", apart: true },
    ];
    for (const { order, apart } of cases) {
      const what = `${order}, ${apart ? "frames apart" : "one turn"}`;
      const app = openTimeline();
      const view = app.timelineView;
      // Drawn at a fractional origin, as a zoom that keeps the centre leaves it, then scrolled
      // inside the drawn band to a whole pixel.
      const origin = view.origin.x + 20;
      const collections = view.collectionCount;
      view.scrollTopLeftToPoint(origin + 5000, 0);
      view.scrollTopLeftToPoint(origin + 0.37, 0);
      view.scrollTopLeftToPoint(origin, 0);
      assert.equal(view.collectionCount, collections + 2, what + ": the last scroll stays inside the band");
      assert.equal(origin, Math.round(origin), what);
      const before = drawnXs();
      const p = pointOf(app, "e1");
      mouse(wrapper("e1"), "mousedown", p.x, p.y);
      for (let step = 1; step <= 10; step++) {
        mouse(doc, "mousemove", p.x + 10 * step, p.y);
        if (apart) mock.timers.tick(16);
      }
      mouse(doc, "mouseup", p.x + 100, p.y);
      assert.equal(sentTo("moveEventsWithIdsBySpan").length, 1, what);
      app.loadNewData(moveE1(100));
      if (apart) mock.timers.tick(16);
      const undo = () => {
        app.loadNewData(moveE1(0));
        if (apart) mock.timers.tick(16);
      };
      const unselect = () => {
        app.timeline.clearSelection();
        if (apart) mock.timers.tick(16);
      };
      if (order === "update first") {
        undo();
        unselect();
      } else {
        unselect();
        undo();
        unselect();
      }
      mock.timers.tick(16);
      assert.equal(view.origin.x, origin, what);
      const after = drawnXs();
      assert.deepEqual(after, before, what);
      openTimeline().timelineView.scrollTopLeftToPoint(origin, 0);
      assert.deepEqual(drawnXs(), after, what + ": as a freshly opened view draws them");
    }
  });
});

describe("auto-scroll while drawing a selection or dragging a lane", () => {
  test("a selection rectangle scrolls by 10 within 70 of the left and 30 of the right, first after 5 ms", () => {
    // The view starts 900 pixels left of the first event, so there is room on both sides.
    const cases: [string, number, number][] = [
      ["within 30 of the right", 790, 10],
      ["40 from the right: still", 760, 0],
      ["within 70 of the left", 60, -10],
    ];
    for (const [name, x, step] of cases) {
      const app = openTimeline();
      const view = app.timelineView;
      const lane = app.timelineViewModel.displayLanes[0];
      view.scrollTopLeftToPoint(kJan2000 / kDay - 900, 0);
      const x0 = view.origin.x;
      mouse(canvas(), "mousedown", 400, lane.top + 20);
      mouse(doc, "mousemove", x, lane.top + 60);
      assert.ok(doc.querySelector(".dragBox"), name + ": the rectangle is drawn");
      mock.timers.tick(4);
      assert.equal(view.origin.x, x0, name + ": nothing before 5 ms");
      mock.timers.tick(1);
      assert.equal(view.origin.x - x0, step, name + ": the first step after 5 ms");
      for (let i = 0; i < 45; i++) mock.timers.tick(1);
      assert.equal(view.origin.x - x0, 4 * step, name + ": then one every 15 ms");
    }
  });

  test("the rectangle grows with the scrolling, so events that scrolled in are selected", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const lane = app.timelineViewModel.displayLanes[0];
    view.scrollTopLeftToPoint(kJan2000 / kDay - 900, 0);
    mouse(canvas(), "mousedown", 400, lane.top + 20);
    mouse(doc, "mousemove", 790, lane.top + 60);
    // 20 steps: the first at 5 ms, then every 15.
    for (let i = 0; i < 5 + 19 * 15; i++) mock.timers.tick(1);
    assert.equal(view.origin.x, kJan2000 / kDay - 700);
    mouse(doc, "mouseup", 790, lane.top + 60);
    // The rectangle's right edge is 90 pixels past the first event's start: "Launch" starts 30
    // days (pixels) after it, "Review" 200.
    assert.deepEqual(app.timeline.selectedEvents, ["e1", "e2"]);
    mock.timers.tick(100);
    assert.equal(view.origin.x, kJan2000 / kDay - 700, "the scrolling stops with the drop");
  });

  test("a dragged lane scrolls by 10 within 70 of the top and 30 of the bottom, never sideways, and drops on the lane now under the pointer", () => {
    const { entities, lanes } = twentyCrew();
    const cases: [string, number, number][] = [
      ["within 30 of the bottom", 590, 10],
      ["40 from the bottom: still", 560, 0],
      ["within 70 of the top", 50, -10],
    ];
    for (const [name, y, step] of cases) {
      const app = openTimeline({ laneTypeName: "Person", lanes, entityUpdates: entities });
      const view = app.timelineView;
      const all = app.timelineViewModel.displayLanes;
      assert.ok(view.rangeY.max > 2 * view.viewport.height, "the lanes are taller than the canvas");
      view.scrollTopLeftToPoint(view.origin.x, 300);
      const x0 = view.origin.x;
      const y0 = view.origin.y;
      const dragged = all.find((one) => one.top >= y0 + 100)!;
      const header = doc.querySelector(`.laneHeaderDiv[data-lane-id="${dragged.id}"] .laneDivLabel`) as HTMLElement;
      mouse(header, "mousedown", 790, dragged.top - y0 + 5);
      mouse(doc, "mousemove", 790, y);
      for (let i = 0; i < 60; i++) mock.timers.tick(1);
      assert.equal(view.origin.y - y0, 4 * step, name + ": four steps in 60 ms");
      assert.equal(view.origin.x, x0, name + ": never sideways");
      mouse(doc, "mouseup", 790, y);
      // The lane under the pointer now, found from the lanes' tops.
      const pageY = view.origin.y + y;
      const under = all.find((one) => one.top <= pageY && pageY < one.top + one.height)!;
      const expected = under.id === dragged.id ? [] : [[3, dragged.id, under.id]];
      assert.deepEqual(sentTo("moveEntityToPositionOfEntity"), expected, name);
      sent.length = 0;
      mock.timers.tick(100);
      assert.equal(view.origin.y - y0, 4 * step, name + ": the scrolling stops with the drop");
    }
  });
});

describe("touch", () => {
  function finger(type: string, id: number, x: number, y: number): void {
    const target = type === "pointerdown" ? canvas() : doc;
    target.dispatchEvent(new dom.window.PointerEvent(type, { pointerId: id, pointerType: "touch", clientX: x, clientY: y, bubbles: true }));
  }

  // One finger down at x = 400, then moves of dx pixels every dt ms, then up where it last was
  // after `hold` ms more.
  function swipe(moves: [number, number][], hold = 0): number {
    let x = 400;
    finger("pointerdown", 1, x, 100);
    for (const [dt, dx] of moves) {
      mock.timers.tick(dt);
      x += dx;
      finger("pointermove", 1, x, 100);
    }
    mock.timers.tick(hold);
    finger("pointerup", 1, x, 100);
    return x - 400;
  }

  test("one finger moves the view with it", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const x0 = view.origin.x;
    finger("pointerdown", 1, 400, 100);
    for (const [x, expected] of [
      [430, -30],
      [380, 20],
      [300, 100],
    ]) {
      mock.timers.tick(20);
      finger("pointermove", 1, x, 100);
      assert.equal(view.origin.x - x0, expected, "finger at " + x);
    }
    // A mouse's pointer events are the mouse handlers' business.
    const x1 = view.origin.x;
    canvas().dispatchEvent(new dom.window.PointerEvent("pointerdown", { pointerId: 9, pointerType: "mouse", clientX: 100, clientY: 100, bubbles: true }));
    doc.dispatchEvent(new dom.window.PointerEvent("pointermove", { pointerId: 9, pointerType: "mouse", clientX: 300, clientY: 100, bubbles: true }));
    assert.equal(view.origin.x, x1);
  });

  test("touch events pan as pointer events do, and a finger reported both ways counts once", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const x0 = view.origin.x;
    const touch = (type: string, x: number) => canvas().dispatchEvent(new dom.window.TouchEvent(type, { bubbles: true, cancelable: true, changedTouches: [{ identifier: 4, clientX: x, clientY: 100 }] as any }));
    touch("touchstart", 400);
    finger("pointerdown", 4, 400, 100);
    mock.timers.tick(20);
    touch("touchmove", 350);
    finger("pointermove", 4, 350, 100);
    assert.equal(view.origin.x - x0, 50);
    mock.timers.tick(300);
    touch("touchend", 350);
    finger("pointerup", 4, 350, 100);
    mock.timers.tick(1100);
    assert.equal(view.origin.x - x0, 50, "a slow finger does not fling");
  });

  test("a fast finger flings the view on by 800 times the slower of its last and overall speeds", () => {
    // Speeds in pixels per millisecond; the expected amplitudes are worked out by hand.
    const cases: [string, [number, number][], number, number][] = [
      ["steady flick, 20 px every 16 ms", [[16, 20], [16, 20], [16, 20], [16, 20]], 0, 800 * (20 / 16)],
      ["slowing flick: the last interval is slower", [[16, 40], [16, 40], [16, 40], [16, 10]], 0, 800 * (10 / 16)],
      ["speeding up: the speed over the kept samples is slower", [[16, 5], [16, 5], [16, 5], [16, 45]], 0, 800 * (60 / 64)],
      ["too slow: 1 px every 16 ms gives 50, not above 60", [[16, 1], [16, 1], [16, 1], [16, 1]], 0, 0],
      ["held still before lifting", [[16, 20], [16, 20], [16, 20], [16, 20]], 200, 0],
      ["turned back at the end", [[16, 30], [16, 30], [16, 30], [16, -10]], 0, 0],
      ["to the left", [[16, -20], [16, -20], [16, -20], [16, -20]], 0, -800 * (20 / 16)],
    ];
    for (const [name, moves, hold, amplitude] of cases) {
      const app = openTimeline();
      const view = app.timelineView;
      const x0 = view.origin.x;
      const panned = swipe(moves, hold);
      const released = view.origin.x;
      assert.equal(released - x0, -panned, name + ": the view followed the finger");
      mock.timers.tick(200);
      if (amplitude !== 0) {
        const share = (released - view.origin.x) / amplitude;
        assert.ok(share > 0.6 && share < 1, name + ": most of the way after a fifth of the time, " + share);
      }
      for (let i = 0; i < 900; i++) mock.timers.tick(1);
      assert.ok(Math.abs(released - view.origin.x - amplitude) < 1e-6, name + ": flung " + (released - view.origin.x) + ", expected " + amplitude);
    }
  });

  test("a new touch stops a fling", () => {
    const app = openTimeline();
    const view = app.timelineView;
    swipe([[16, 20], [16, 20], [16, 20]]);
    mock.timers.tick(100);
    finger("pointerdown", 2, 500, 100);
    const stopped = view.origin.x;
    for (let i = 0; i < 1000; i++) mock.timers.tick(1);
    assert.equal(view.origin.x, stopped);
  });

  test("two fingers zoom by their change of distance, 0.75 to 1.5 a step, about their midpoint", () => {
    const cases: [string, number, number][] = [
      ["apart from 200 to 260", 560, 260 / 200],
      ["apart from 200 to 600: at most 1.5", 900, 1.5],
      ["together from 200 to 100: at least 0.75", 400, 0.75],
    ];
    for (const [name, secondX, factor] of cases) {
      const app = openTimeline();
      const view = app.timelineView;
      finger("pointerdown", 1, 300, 150);
      finger("pointerdown", 2, 500, 150);
      const before = view.unitScale;
      // The timestamp under the new midpoint before the step, from the view's own edge and scale.
      const midX = (300 + secondX) / 2;
      const timestamp = (view.origin.x + midX) * before;
      mock.timers.tick(16);
      finger("pointermove", 2, secondX, 150);
      assert.ok(Math.abs(view.unitScale - before / factor) < 1e-9 * before, name + ": scale " + view.unitScale);
      assert.ok(Math.abs((view.origin.x + midX) * view.unitScale - timestamp) < 1e-6 * before, name + ": the midpoint's date stays");
      finger("pointerup", 1, 300, 150);
      finger("pointerup", 2, secondX, 150);
    }
  });

  test("after a pinch step the remaining finger pans only 100 ms later, and nothing flings", () => {
    const app = openTimeline();
    const view = app.timelineView;
    finger("pointerdown", 1, 300, 150);
    finger("pointerdown", 2, 500, 150);
    mock.timers.tick(16);
    finger("pointermove", 2, 560, 150);
    finger("pointerup", 1, 300, 150);
    const x0 = view.origin.x;
    mock.timers.tick(50);
    finger("pointermove", 2, 500, 150);
    assert.equal(view.origin.x, x0, "50 ms after the pinch step: still");
    mock.timers.tick(60);
    finger("pointermove", 2, 440, 150);
    assert.equal(view.origin.x - x0, 60, "110 ms after it the view follows, from where the finger was");
    mock.timers.tick(16);
    finger("pointermove", 2, 380, 150);
    finger("pointerup", 2, 380, 150);
    const released = view.origin.x;
    for (let i = 0; i < 1100; i++) mock.timers.tick(1);
    assert.equal(view.origin.x, released, "a gesture that pinched does not fling");
  });
});

describe("dragging events by touch", () => {
  function finger(target: EventTarget, type: string, id: number, x: number, y: number): void {
    target.dispatchEvent(new dom.window.PointerEvent(type, { pointerId: id, pointerType: "touch", clientX: x, clientY: y, bubbles: true }));
  }

  // The same drag of e1 by the mouse on a fresh timeline, held as long before moving: what native
  // code hears and what ends up selected.
  function byMouse(selected: string[], path: [number, number][], wait: number): { calls: unknown[][]; selection: string[] } {
    const app = openTimeline();
    app.timeline.selectEventsWithIDs(selected);
    sent.length = 0;
    const p = pointOf(app, "e1");
    mouse(wrapper("e1"), "mousedown", p.x, p.y);
    mock.timers.tick(wait);
    for (const [dx, dy] of path) mouse(doc, "mousemove", p.x + dx, p.y + dy);
    const [dx, dy] = path[path.length - 1];
    mouse(doc, "mouseup", p.x + dx, p.y + dy);
    return { calls: edits(), selection: [...app.timeline.selectedEvents] };
  }

  // What was sent beyond the view's reports of its place and zoom (the place is reported on a
  // timer, so its order against the selection depends on when the drag began; the tests check
  // place and zoom on their own).
  function edits(): unknown[][] {
    return sent.filter(([name]) => name !== "setScrollPosition" && name !== "setUnitScale");
  }

  test("a finger held on an event, or put on a selected one, drags it as the mouse does", () => {
    // [name, selected before, ms before the first move, the finger's path from e1's marker]
    const cases: [string, string[], number, [number, number][]][] = [
      ["held 300 ms, then moved 100 px: one move by a span", [], 300, [[50, 0], [100, 0]]],
      ["held with a 3 px tremble, then moved onto Launch's start: it snaps", [], 300, [[2, 1], [28, 0]]],
      ["already selected with another: both move at once, no hold", ["e1", "e3"], 0, [[50, 0], [100, 0]]],
      ["held, then moved 4 px: a click that leaves only e1 selected", ["e2"], 300, [[3, 1]]],
    ];
    for (const [name, selected, wait, path] of cases) {
      const expected = byMouse(selected, path, wait);
      const app = openTimeline();
      const view = app.timelineView;
      app.timeline.selectEventsWithIDs(selected);
      sent.length = 0;
      const x0 = view.origin.x;
      const p = pointOf(app, "e1");
      finger(wrapper("e1"), "pointerdown", 1, p.x, p.y);
      // The tremble comes during the hold.
      const [first, ...rest] = path;
      if (Math.abs(first[0]) + Math.abs(first[1]) <= 5 && rest.length > 0) {
        mock.timers.tick(wait / 2);
        finger(doc, "pointermove", 1, p.x + first[0], p.y + first[1]);
        mock.timers.tick(wait / 2);
      } else {
        mock.timers.tick(wait);
        finger(doc, "pointermove", 1, p.x + first[0], p.y + first[1]);
      }
      for (const [dx, dy] of rest) {
        mock.timers.tick(20);
        finger(doc, "pointermove", 1, p.x + dx, p.y + dy);
      }
      const [dx, dy] = path[path.length - 1];
      finger(doc, "pointerup", 1, p.x + dx, p.y + dy);
      assert.ok(expected.calls.some(([call]) => call !== "selectionChanged") || path.length === 1, name + ": the mouse's drag sent an edit");
      assert.deepEqual(edits(), expected.calls, name + ": the same calls as the mouse");
      assert.deepEqual(app.timeline.selectedEvents, expected.selection, name + ": the same selection");
      // A 3 px tremble before the hold pans the view by those pixels, as any finger does.
      const trembled = wait > 0 && rest.length > 0 && Math.abs(first[0]) + Math.abs(first[1]) <= 5 ? first[0] : 0;
      assert.equal(x0 - view.origin.x, trembled, name + ": the view did not follow the dragging finger");
      mock.timers.tick(1100);
      assert.equal(x0 - view.origin.x, trembled, name + ": and nothing flings after it");
    }
  });

  test("a second finger during a drag changes nothing: the drop is the first finger's", () => {
    const expected = byMouse([], [[50, 0], [100, 0]], 300);
    // The engine reports fingers as pointer events or as touch events; a touch event goes to the
    // element the finger went down on.
    const sources: [string, (start: EventTarget, phase: "down" | "move" | "up", id: number, x: number, y: number) => void][] = [
      ["pointer events", (start, phase, id, x, y) => finger(phase === "down" ? start : doc, "pointer" + phase, id, x, y)],
      [
        "touch events",
        (start, phase, id, x, y) => {
          const type = { down: "touchstart", move: "touchmove", up: "touchend" }[phase];
          start.dispatchEvent(new dom.window.TouchEvent(type, { bubbles: true, cancelable: true, changedTouches: [{ identifier: id, clientX: x, clientY: y, target: start }] as any }));
        },
      ],
    ];
    for (const [name, send] of sources) {
      const app = openTimeline();
      const view = app.timelineView;
      const scale = view.unitScale;
      const p = pointOf(app, "e1");
      const event = wrapper("e1");
      send(event, "down", 1, p.x, p.y);
      mock.timers.tick(300);
      send(event, "move", 1, p.x + 50, p.y);
      send(canvas(), "down", 2, 600, 300);
      send(event, "move", 1, p.x + 100, p.y);
      // The second finger moves and lifts last, where nothing could be dropped.
      send(canvas(), "move", 2, 700, 300);
      send(canvas(), "up", 2, 700, 300);
      send(event, "up", 1, p.x + 100, p.y);
      assert.equal(view.unitScale, scale, name);
      assert.deepEqual(edits(), expected.calls, name);
    }
  });

  test("a drag the engine cancels puts the event back and sends nothing", () => {
    const expected = byMouse(["e1"], [[100, 0]], 0);
    const app = openTimeline();
    const p = pointOf(app, "e1");
    finger(wrapper("e1"), "pointerdown", 1, p.x, p.y);
    mock.timers.tick(300);
    finger(doc, "pointermove", 1, p.x + 100, p.y);
    assert.notEqual(wrapper("e1").style.transform, "", "the event follows the finger");
    assert.ok(doc.querySelector(".eventDragTooltipStyle"));
    finger(doc, "pointercancel", 1, p.x + 100, p.y);
    assert.equal(wrapper("e1").style.transform, "");
    assert.equal(doc.querySelector(".eventDragTooltipStyle"), null);
    assert.deepEqual(
      edits().filter(([name]) => name !== "selectionChanged"),
      [],
    );
    // The next finger starts afresh: on e1, which the hold selected, it drags at once.
    sent.length = 0;
    finger(wrapper("e1"), "pointerdown", 2, p.x, p.y);
    finger(doc, "pointermove", 2, p.x + 100, p.y);
    finger(doc, "pointerup", 2, p.x + 100, p.y);
    assert.deepEqual(edits(), expected.calls);
  });

  test("a finger that moves or lifts before the hold, or is joined by a second, drags nothing", () => {
    // [name, what happens between the finger going down on e1 and the hold running out]
    const cases: [string, (p: { x: number; y: number }) => void, (view: any, x0: number, scale: number, p: { x: number; y: number }) => void][] = [
      [
        "moved 6 px after 100 ms, then held still: it pans",
        (p) => {
          mock.timers.tick(100);
          finger(doc, "pointermove", 1, p.x - 6, p.y);
          mock.timers.tick(400);
          finger(doc, "pointermove", 1, p.x - 60, p.y);
          finger(doc, "pointerup", 1, p.x - 60, p.y);
        },
        (view, x0) => assert.equal(view.origin.x - x0, 60),
      ],
      [
        "lifted after 200 ms",
        (p) => {
          mock.timers.tick(200);
          finger(doc, "pointerup", 1, p.x, p.y);
          mock.timers.tick(400);
        },
        (view, x0) => assert.equal(view.origin.x, x0),
      ],
      [
        "a second finger after 100 ms: the two pinch, and the first goes on panning once the second lifts",
        (p) => {
          mock.timers.tick(100);
          finger(canvas(), "pointerdown", 2, p.x + 200, p.y);
          mock.timers.tick(16);
          finger(doc, "pointermove", 2, p.x + 260, p.y);
          finger(doc, "pointerup", 2, p.x + 260, p.y);
          mock.timers.tick(400);
          finger(doc, "pointermove", 1, p.x - 40, p.y);
          finger(doc, "pointerup", 1, p.x - 40, p.y);
        },
        (view, x0, scale, p) => {
          assert.ok(Math.abs(view.unitScale - scale / 1.3) < 1e-9 * scale, "zoomed by 260 / 200: " + view.unitScale);
          // The pinch keeps the date under the fingers' new midpoint; the pan adds 40.
          const mid = p.x + 130;
          const zoomed = ((x0 + mid) * scale) / view.unitScale - mid;
          assert.ok(Math.abs(view.origin.x - zoomed - 40) < 1e-6, "panned by 40 after the zoom: " + (view.origin.x - zoomed));
        },
      ],
    ];
    for (const [name, gesture, check] of cases) {
      const app = openTimeline();
      const view = app.timelineView;
      const x0 = view.origin.x;
      const scale = view.unitScale;
      const p = pointOf(app, "e1");
      finger(wrapper("e1"), "pointerdown", 1, p.x, p.y);
      gesture(p);
      check(view, x0, scale, p);
      assert.equal(doc.querySelector(".eventDragTooltipStyle"), null, name + ": no drag tooltip");
      // A mouse moving afterwards finds no drag of the finger's left over.
      mouse(doc, "mousemove", p.x + 100, p.y);
      mouse(doc, "mouseup", p.x + 100, p.y);
      assert.deepEqual(edits(), [], name + ": nothing sent");
      assert.deepEqual(app.timeline.selectedEvents, [], name + ": nothing selected");
    }
  });
});

describe("revealing a child", () => {
  // A voyage of 30 days holds a leg of 10 days, which holds a landfall of 2; all closed. A
  // review far later keeps the view away from them.
  function nested(legEnd: number = kJan2000 + 15 * kDay) {
    const landfall = event("g", "Landfall", 8, 2, "1.1.1");
    const leg = event("c", "Leg", 5, 10, "1.1", { endTS: legEnd, childUpdates: [landfall] });
    return { eventUpdates: [event("p", "Voyage", 0, 30, "1", { childUpdates: [leg] }), event("r", "Review", 400, 1, "2")] };
  }

  function onScreen(app: OVMainTimelineApp, id: string): boolean {
    const view = app.timelineView;
    for (const lane of app.timelineViewModel.displayLanes) {
      for (const node of lane.nodes) {
        if (node.id !== id) continue;
        const top = lane.top + node.totalRect.origin.y;
        const across = node.stopPixel >= view.origin.x && node.startPixel <= view.origin.x + view.viewport.width;
        return across && top >= view.origin.y && top <= view.origin.y + view.viewport.height;
      }
    }
    return false;
  }

  test("opens the collapsed ancestors from the top, zooms to the shortest over a second, then scrolls there", () => {
    const app = openTimeline(nested());
    const view = app.timelineView;
    view.scrollTopLeftToPoint((kJan2000 + 400 * kDay) / kDay, 0);
    assert.equal(onScreen(app, "g"), false, "the landfall is hidden inside its parents");
    view.revealChildNode({ nodeId: "g", laneId: kEmpty });
    assert.deepEqual(sentTo("setParentExpandedState"), [
      [3, "p", kEmpty, true],
      [3, "c", kEmpty, true],
    ]);
    mock.timers.tick(500);
    assert.ok(view.unitScale < kDay && view.unitScale > 3456, "half way through the zoom: " + view.unitScale);
    for (let i = 0; i < 600; i++) mock.timers.tick(1);
    // The leg, 10 days long, is 250 pixels wide.
    assert.equal(view.unitScale, (10 * kDay) / 250);
    for (let i = 0; i < 1100; i++) mock.timers.tick(1);
    assert.ok(onScreen(app, "g"), "the landfall is in view");
  });

  test("the zoom goes to the shortest collapsed ancestor's length over 250 pixels, and only inwards", () => {
    const cases: [string, number | undefined, number, string[], number][] = [
      ["two closed ancestors, the leg the shorter", undefined, kDay, ["p", "c"], (10 * kDay) / 250],
      ["a leg of no length counts as the current scale", kJan2000 + 5 * kDay, kDay, ["p", "c"], (30 * kDay) / 250],
      ["already closer in: no zoom", undefined, 1000, ["p", "c"], 1000],
      ["the voyage open already: only the leg counts", undefined, kDay, ["c"], (10 * kDay) / 250],
      ["never below one unit a pixel", kJan2000 + 5 * kDay + 100, kDay, ["p", "c"], 1],
    ];
    for (const [name, legEnd, scale, opened, expected] of cases) {
      const app = openTimeline(nested(legEnd));
      const view = app.timelineView;
      view.setUnitScale(scale);
      view.renderIfRequired();
      if (!opened.includes("p")) view.setShowChildNodes("p", kEmpty, true, false);
      sent.length = 0;
      view.revealChildNode({ nodeId: "g", laneId: kEmpty });
      for (let i = 0; i < 2300; i++) mock.timers.tick(1);
      assert.deepEqual(
        sentTo("setParentExpandedState").map(([, id]) => id),
        opened,
        name,
      );
      assert.equal(view.unitScale, expected, name);
      assert.ok(onScreen(app, "g"), name + ": the landfall is in view");
    }
  });
});

describe("wheel", () => {
  test('"bounce" holds 200 pixels past the limit and returns to it', () => {
    const app = openTimeline();
    const view = app.timelineView;
    const limit = view.bounceRangeX.min;
    assert.ok(Number.isFinite(limit));
    view.scrollTopLeftToPoint(limit + view.viewport.width / 4, 0);
    for (let i = 0; i < 20; i++) {
      wheel(canvas(), { deltaX: -100 });
      mock.timers.tick(20);
    }
    assert.equal(view.origin.x, limit - 200, "held at 200 pixels past the limit");
    wheel(canvas(), { deltaX: -100 });
    assert.equal(view.origin.x, limit - 200, "further wheel steps of the gesture are ignored");
    // The return lasts as long as the wheel went on past the edge (here 0.4 s), at least 0.5 s.
    mock.timers.tick(79);
    assert.equal(view.origin.x, limit - 200);
    mock.timers.tick(1);
    // Timers that the animation sets from inside a timer run only on later ticks.
    for (let i = 0; i < 501; i++) mock.timers.tick(1);
    assert.equal(view.origin.x, limit, "back at the limit within about half a second");
  });

  test("the limits follow an update that moves the first and the last event, at a day a pixel", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const before = view.bounceRangeX;
    app.loadNewData(base64({ eventUpdates: [{ id: "e1", startTS: kJan2000 - 40 * kDay }, { id: "e3", startTS: kJan2000 + 260 * kDay, endTS: kJan2000 + 263 * kDay }] }));
    mock.timers.tick(16);
    const after = view.bounceRangeX;
    assert.equal(after.min - before.min, -40);
    assert.equal(after.max - before.max, 60);
  });

  test("a gesture that starts near the limit does not bounce there", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const limit = view.bounceRangeX.min;
    view.scrollTopLeftToPoint(limit + 10, 0);
    wheel(canvas(), { deltaX: -100 });
    assert.equal(view.origin.x, limit - 90, "moves freely past the limit");
  });

  test("Ctrl+wheel zooms by 1.2 keeping the date under the pointer; with Shift too, nothing is swapped", () => {
    const cases: [string, Record<string, unknown>, number][] = [
      ["Ctrl, wheel up", { ctrlKey: true, deltaY: -120 }, 1 / 1.2],
      ["Ctrl, wheel down", { ctrlKey: true, deltaY: 120 }, 1 / 0.8],
      ["Ctrl+Shift, wheel up", { ctrlKey: true, shiftKey: true, deltaY: -120 }, 1 / 1.2],
    ];
    for (const [name, init, ratio] of cases) {
      const app = openTimeline();
      const view = app.timelineView;
      const before = view.unitScale;
      const pointerTs = (view.origin.x + 300) * before;
      const y = view.origin.y;
      wheel(canvas(), { clientX: 300, clientY: 100, ...init });
      assert.ok(Math.abs(view.unitScale - before * ratio) < 1e-6 * before, name);
      assert.ok(Math.abs((view.origin.x + 300) * view.unitScale - pointerTs) < 1e-3 * view.unitScale, name + ": the date under the pointer stays");
      assert.equal(view.origin.y, y, name);
    }
  });

  test("Shift+wheel scrolls sideways once, whether or not the engine swapped the axes", () => {
    const cases: [string, Record<string, unknown>][] = [
      ["vertical delta only", { shiftKey: true, deltaY: 50 }],
      ["already horizontal", { shiftKey: true, deltaX: 50 }],
    ];
    for (const [name, init] of cases) {
      const app = openTimeline();
      const view = app.timelineView;
      const x = view.origin.x;
      wheel(canvas(), init);
      assert.equal(view.origin.x, x + 50, name);
      assert.equal(view.origin.y, 0, name);
    }
  });

  test("panning inside the collected band adds or removes no element", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const layer = doc.getElementById("event_layer") as HTMLElement;
    const count = layer.querySelectorAll(".eventDivWrapper").length;
    assert.ok(count >= 2);
    const collections = view.collectionCount;
    const watch = watchChanges([layer.querySelector(".eventLayerContent") as Node], { childList: true, subtree: true });
    for (let i = 0; i < 10; i++) {
      wheel(canvas(), { deltaX: 30 });
      mock.timers.tick(700);
    }
    const changes = watch.take();
    watch.stop();
    assert.equal(view.collectionCount, collections, "no new collection");
    assert.deepEqual(
      changes.filter((record) => record.type === "childList"),
      [],
    );
    assert.equal(layer.querySelectorAll(".eventDivWrapper").length, count);
    assert.match((layer.querySelector(".eventLayerContent") as HTMLElement).style.transform, /translate/);
  });

  test("a step up or down leaves the time header untouched, a step sideways the lane scroll bar, and nothing is written unchanged", () => {
    // Twenty lanes, taller together than the canvas, so the view can move up and down.
    const { entities, lanes } = twentyCrew();
    const app = openTimeline({ laneTypeName: "Person", lanes, entityUpdates: entities });
    const view = app.timelineView;
    assert.ok(view.rangeY.max > 2 * view.viewport.height, "the lanes are taller than the canvas");
    const header = doc.querySelector("svg.header") as SVGSVGElement;
    const navigation = doc.querySelector("svg.laneNavigation") as SVGSVGElement;
    const content = header.parentElement as HTMLElement;
    const labels = (doc.querySelector(".timeHdrLabel") as SVGTextElement).parentElement as Element;
    const labelLayer = labels.closest(".timeHdrLabelLayer") ?? header;
    // Each label's text and tick where they show, within the content the header tops.
    const labelsShown = () =>
      [...labels.querySelectorAll(".timeHdrLabel, .timeHdrLine")].map((item) =>
        item.textContent + "@" + placedIn(content, item, Number(item.getAttribute("x") ?? item.getAttribute("x1")), Number(item.getAttribute("y") ?? item.getAttribute("y1"))),
      );
    assert.ok(labelsShown().length > 2, "the header shows labels");
    const watch = watchChanges([header, labelLayer, navigation], { attributes: true, childList: true, subtree: true, attributeOldValue: true });
    const describeRecord = (record: MutationRecord) => {
      const target = record.target as Element;
      const name = record.attributeName ?? "";
      return [navigation.contains(target) ? "scroll bar" : "header", target.getAttribute("class") ?? target.id ?? target.nodeName, record.type, name, record.oldValue, name ? target.getAttribute(name) : ""].join(" ");
    };
    const cases: [string, Record<string, unknown>, "header" | "scroll bar"][] = [
      ["down", { deltaY: 45 }, "header"],
      ["down past a lane", { deltaY: 100 }, "header"],
      ["up", { deltaY: -20 }, "header"],
      ["sideways", { deltaX: 30 }, "scroll bar"],
      ["sideways back", { deltaX: -50 }, "scroll bar"],
    ];
    for (const [name, init, untouched] of cases) {
      const before = { x: view.origin.x, y: view.origin.y, labels: labelsShown() };
      wheel(canvas(), init);
      const records = watch.take();
      assert.equal(view.origin.x - before.x, Number(init.deltaX ?? 0), name + ": moved sideways as asked");
      assert.equal(view.origin.y - before.y, Number(init.deltaY ?? 0), name + ": moved up or down as asked");
      const seen = records.map(describeRecord);
      assert.deepEqual(seen.filter((line) => line.startsWith(untouched)), [], name + ": the " + untouched + " is not touched");
      // An attribute written with the value it had makes the engine repaint for nothing (the
      // knob's inline style excepted: the engine drops an unchanged declaration).
      const unchanged = records.filter((record) => record.type === "attributes" && record.attributeName !== "style" && record.oldValue === (record.target as Element).getAttribute(record.attributeName!));
      assert.deepEqual(unchanged.map(describeRecord), [], name + ": nothing written unchanged");
      if (init.deltaX) {
        // The labels still follow the view, by the step, and nothing holding them is written: a
        // transform on an SVG group makes the engine lay out each text under it again.
        const shifted = before.labels.map((label) => {
          const [text, at] = label.split("@");
          const [x, y] = at.split(",").map(Number);
          return text + "@" + [x - Number(init.deltaX), y].join(",");
        });
        assert.deepEqual(labelsShown(), shifted, name + ": the labels moved with the view");
        const svgWritten = records.filter((record) => (record.target as Element).namespaceURI === "http://www.w3.org/2000/svg" && !navigation.contains(record.target));
        assert.deepEqual(svgWritten.map(describeRecord), [], name + ": nothing in the header's SVG is written");
      } else {
        assert.ok(seen.some((line) => line.startsWith("scroll bar scrollknob attributes y")), name + ": the knob moved");
      }
      mock.timers.tick(700);
      watch.take();
    }
    watch.stop();
  });

  test("an arrow is drawn while the band holds any of it, and left out while it lies wholly above or below", () => {
    // Twenty lanes, taller together than the canvas, and below them the lane of events with no
    // one. The view starts at the top, then goes down to the bottom, where it collects a new band.
    const crew1 = { relationships: [{ entityId: "p1", role: "Person" }] };
    const cases: [string, Record<string, unknown>, Record<string, unknown>, number, number][] = [
      ["both ends in the last lane", {}, {}, 0, 1],
      ["from Crew 1 down to the last lane", crew1, {}, 1, 1],
      ["both ends in Crew 1's lane", crew1, crew1, 1, 0],
    ];
    for (const [name, first, second, atTop, atBottom] of cases) {
      const held = Object.fromEntries([["e1", first], ["e2", second]].filter(([, extra]) => extra === crew1).map(([id]) => [id, "Person"]));
      const app = openCrewWithArrow({ relUpdates: held }, first, second);
      const view = app.timelineView;
      const arrows = () => canvas().querySelectorAll(".dependencyG path.dependencyPath").length;
      assert.ok(view.rangeY.max > 2 * view.viewport.height, name + ": the lanes are taller than two canvases");
      assert.equal(arrows(), atTop, name + ": drawn at the top");
      const collections = view.collectionCount;
      wheel(canvas(), { deltaY: view.rangeY.max });
      mock.timers.tick(700);
      assert.ok(view.collectionCount > collections, name + ": a new band was collected");
      assert.equal(arrows(), atBottom, name + ": drawn at the bottom");
    }
  });

  test("lifetime marks and dependency arrows move with the events while panning, written nowhere", () => {
    // Twenty lanes, taller together than the canvas; Crew 1 is born 40 days before day 0, so its
    // marks lie along the band; e1 leads to e2 by a dependency, both in Crew 1's lane.
    const inCrew1 = { relationships: [{ entityId: "p1", role: "Person" }] };
    const app = openCrewWithArrow({ hasStart: true, startTS: kJan2000 - 40 * kDay, relUpdates: { e1: "Person", e2: "Person" } }, inCrew1, inCrew1);
    const view = app.timelineView;
    assert.ok(view.rangeY.max > 2 * view.viewport.height, "the lanes are taller than the canvas");
    const under = canvas();
    const onCanvas = (element: Element, x: number, y: number): string => placedIn(under, element, x, y);
    const marks = () => [...under.querySelectorAll(".lifetimeMarkerSpan")].map((mark) => mark.textContent + "@" + onCanvas(mark, Number(mark.getAttribute("x")), Number(mark.getAttribute("y"))));
    const arrow = () => {
      const path = under.querySelector(".dependencyG path.dependencyPath") as SVGPathElement;
      const [x, y] = /^M(-?[\d.e+-]+),(-?[\d.e+-]+)/.exec(path.getAttribute("d") ?? "")!.slice(1).map(Number);
      return onCanvas(path, x, y);
    };
    // Where the layout puts the arrow's start, on the canvas.
    const arrowWanted = () => {
      const start = app.timelineViewModel.dependencyPaths[0].start;
      return [start.x - view.origin.x, start.y - view.origin.y].join(",");
    };
    assert.ok(marks().length > 1, "Crew 1 shows its marks");
    assert.equal(arrow(), arrowWanted(), "the arrow starts where the layout puts it");
    const watch = watchChanges([under], { attributes: true, subtree: true, attributeOldValue: true });
    const cases: [string, Record<string, unknown>][] = [
      ["sideways", { deltaX: 30 }],
      ["down", { deltaY: 45 }],
      ["sideways back", { deltaX: -50 }],
      ["up", { deltaY: -20 }],
    ];
    for (const [name, init] of cases) {
      const before = marks();
      const collections = view.collectionCount;
      wheel(under, init);
      mock.timers.tick(700);
      const changes = watch.take();
      assert.equal(view.collectionCount, collections, name + ": the view stays inside its band");
      const dx = -Number(init.deltaX ?? 0);
      const dy = -Number(init.deltaY ?? 0);
      const shifted = before.map((mark) => {
        const [text, at] = mark.split("@");
        const [x, y] = at.split(",").map(Number);
        return text + "@" + [x + dx, y + dy].join(",");
      });
      assert.deepEqual(marks(), shifted, name + ": the marks moved by the step");
      assert.equal(arrow(), arrowWanted(), name + ": the arrow stays where the layout puts it");
      // Writing an SVG group's transform makes the engine lay out each text under it again.
      const written = changes.filter((record) => (record.target as Element).namespaceURI === "http://www.w3.org/2000/svg" && (record.target as Element).querySelector(".lifetimeMarkerSpan, .dependencyPath"));
      assert.deepEqual(
        written.map((record) => [(record.target as Element).id || (record.target as Element).getAttribute("class"), record.attributeName, record.oldValue].join(" ")),
        [],
        name + ": nothing above the marks and arrows is written",
      );
    }
    watch.stop();
  });

  test("lane fills and lifetime shading show where the lanes are; a step sideways moves no fill, and a step up or down writes no rectangle", () => {
    // Twenty lanes, taller together than the canvas; Crew 1 lives from day 10 to day 60, both ends
    // in sight at first (the canvas starts 100 days before day 0, at a day a pixel).
    const { entities, lanes } = twentyCrew({ hasStart: true, startTS: kJan2000 + 10 * kDay, hasStop: true, stopTS: kJan2000 + 60 * kDay });
    const app = openTimeline({ laneTypeName: "Person", lanes, entityUpdates: entities });
    const view = app.timelineView;
    const { width, height } = view.viewport;
    assert.ok(view.rangeY.max > 2 * height, "the lanes are taller than the canvas");
    const under = canvas();

    // A rectangle's box on the canvas through the transforms and places of everything above it,
    // cut to the canvas; null when nothing of it shows.
    const shown = (rect: Element): number[] | null => {
      const [x, y, w, h] = ["x", "y", "width", "height"].map((name) => Number(rect.getAttribute(name) ?? 0));
      const [x0, y0] = placedIn(under, rect, x, y).split(",").map(Number);
      const [x1, y1] = placedIn(under, rect, x + w, y + h).split(",").map(Number);
      const [left, top, right, bottom] = [Math.max(0, x0), Math.max(0, y0), Math.min(width, x1), Math.min(height, y1)];
      return right > left && bottom > top ? [left, top, right, bottom] : null;
    };
    const drawn = (selector: string, withOdd = false): string[] =>
      [...under.querySelectorAll(selector)]
        .map((rect) => {
          const box = shown(rect);
          return box ? box.join(",") + (withOdd ? (rect.closest(".laneG")?.classList.contains("odd") ? " odd" : " even") : "") : null;
        })
        .filter((box): box is string => box !== null)
        .sort();
    // The same drawn from the lanes' tops and heights and the lifetime's days.
    const cut = (value: number, limit: number) => Math.max(0, Math.min(limit, value));
    const expected = () => {
      const fills: string[] = [];
      const shading: string[] = [];
      app.timelineViewModel.displayLanes.forEach((lane, index) => {
        const top = cut(lane.top - view.origin.y, height);
        const bottom = cut(lane.top + lane.height - view.origin.y, height);
        if (bottom <= top) return;
        fills.push([0, top, width, bottom].join(",") + (index % 2 === 1 ? " odd" : " even"));
        if (lane.id !== "p1") return;
        const start = cut(kJan2000 / kDay + 10 - view.origin.x, width);
        const stop = cut(kJan2000 / kDay + 60 - view.origin.x, width);
        if (start > 0) shading.push([0, top, start, bottom].join(","));
        if (stop < width) shading.push([stop, top, width, bottom].join(","));
      });
      return { fills: fills.sort(), shading: shading.sort() };
    };

    const fills = () => [...under.querySelectorAll(".laneBg")];
    // Crew 1's fill and shading, found by where its fill starts.
    const crew1 = () => {
      const top = app.timelineViewModel.displayLanes.find((lane) => lane.id === "p1")!.top;
      return fills().find((fill) => Number(fill.getAttribute("y")) === top)!.closest(".laneG")!;
    };
    const watch = watchChanges([under], { attributes: true, subtree: true, attributeOldValue: true });
    // Steps within the band, then steps past it, each way, which collect the band again.
    const cases: [string, Record<string, unknown>][] = [
      ["sideways, both lifetime ends in sight", { deltaX: 30 }],
      ["sideways, the start gone past the left", { deltaX: 100 }],
      ["sideways, back", { deltaX: -60 }],
      ["down", { deltaY: 45 }],
      ["down past a lane", { deltaY: 100 }],
      ["up", { deltaY: -20 }],
      ["sideways after scrolling down", { deltaX: 40 }],
      ["down, Crew 1 out of sight", { deltaY: 150 }],
      ["sideways, Crew 1 out of sight", { deltaX: -30 }],
      ["up, Crew 1 in sight again", { deltaY: -150 }],
      ["down past the band", { deltaY: height + 50 }],
      ["sideways past the band, the lifetime out of sight", { deltaX: width + 50 }],
      ["back sideways past the band", { deltaX: -width - 50 }],
      ["up past the band", { deltaY: -height - 50 }],
    ];
    for (const [name, init] of cases) {
      const x = view.origin.x;
      const y = view.origin.y;
      const collections = view.collectionCount;
      wheel(canvas(), init);
      mock.timers.tick(700);
      const changes = watch.take();
      assert.equal(view.origin.x - x, Number(init.deltaX ?? 0), name + ": the view moved sideways as asked");
      assert.equal(view.origin.y - y, Number(init.deltaY ?? 0), name + ": the view moved up or down as asked");
      const want = expected();
      assert.deepEqual(drawn(".laneBg", true), want.fills, name + ": lane fills");
      assert.deepEqual(drawn(".bgBoundsStart, .bgBoundsEnd"), want.shading, name + ": lifetime shading");
      if (view.collectionCount !== collections) assert.ok(name.includes("past the band"), name + ": collected again");
      // The engine repaints all that a moved element reaches, and the fills reach across the
      // canvas: a step sideways moves nothing that holds a fill and writes only the shading of the
      // lane whose lifetime edge is in sight, while that lane is (or, collecting the band again,
      // every lane's). A step up or down moves the lanes' drawing by its transform and writes no
      // rectangle (cut to the canvas, every lane in sight had its three rewritten) but the shading
      // of a lane that comes into sight after steps sideways.
      const line = (record: MutationRecord) => [(record.target as Element).getAttribute("class") ?? (record.target as Element).id, record.attributeName, record.oldValue, (record.target as Element).getAttribute(record.attributeName!)].join(" ");
      const holding = changes.filter((record) => fills().some((fill) => (record.target as Element).contains(fill)));
      const rectangles = changes.filter((record) => (record.target as Element).matches?.(".laneBg, .bgBoundsStart, .bgBoundsEnd"));
      const crew1Lane = app.timelineViewModel.displayLanes.find((lane) => lane.id === "p1")!;
      const crew1InSight = crew1Lane.top < view.origin.y + height && crew1Lane.top + crew1Lane.height > view.origin.y;
      const crew1Shading = (record: MutationRecord) => (record.target as Element).matches(".bgBoundsStart, .bgBoundsEnd") && (record.target as Element).closest(".laneG") === crew1();
      if (init.deltaX) {
        assert.deepEqual(holding.map(line), [], name + ": nothing holding a fill is written");
        // A new collection places every lane's shading.
        const collected = view.collectionCount !== collections;
        const shading = (record: MutationRecord) => (record.target as Element).matches(".bgBoundsStart, .bgBoundsEnd");
        const others = rectangles.filter((record) => !(collected ? shading(record) : crew1Shading(record) && crew1InSight));
        assert.deepEqual(others.map(line), [], name + ": only Crew 1's shading is written, while it is in sight");
      } else {
        const surface = fills()[0].closest("svg")!;
        assert.deepEqual(
          holding.map((record) => [record.target, record.attributeName]),
          [[surface, "style"]],
          name + ": only the lanes' drawing is moved",
        );
        const written = rectangles.filter((record) => !crew1Shading(record) || !name.includes("in sight again"));
        assert.deepEqual(written.map(line), [], name + ": no rectangle is written");
        if (name.includes("in sight again")) assert.ok(rectangles.length > 0, name + ": Crew 1's shading is placed as it comes into sight");
      }
    }
    watch.stop();
  });

  test("a lane header stays at its lane's top, or in sight while the lane scrolls under the top, and a step up or down writes only the headers it moves", () => {
    const { entities, lanes } = twentyCrew();
    const app = openTimeline({ laneTypeName: "Person", lanes, entityUpdates: entities });
    const view = app.timelineView;
    const under = canvas();
    const headerHeight = OVDisplayConstants.collapsedLaneHeight;
    const header = (id: string) => doc.querySelector(`.laneHeaderDiv[data-lane-id="${id}"]`) as HTMLElement;
    // Where each header shows against where its lane is: at the lane's top, held at the canvas's
    // top while the lane is under it, and never lower than the lane's bottom less one header.
    const check = (name: string) => {
      for (const lane of app.timelineViewModel.displayLanes) {
        const top = lane.top - view.origin.y;
        const bottom = top + lane.height;
        const want = top >= 0 ? top : Math.max(top, Math.min(0, bottom - headerHeight));
        assert.equal(placedIn(under, header(lane.id), 0, 0), "0," + want, name + ": " + lane.entityName);
      }
    };
    check("at the top");
    const watch = watchChanges([under], { attributes: true, subtree: true, attributeFilter: ["style"] });
    const heights = app.timelineViewModel.displayLanes.map((lane) => lane.height);
    const step = Math.min(...heights);
    const cases: [string, number][] = [
      ["down a little", 10],
      ["down by a lane", step],
      ["down past two lanes", 2 * step + 7],
      ["up a little", -5],
      ["up past a lane", -step - 3],
    ];
    for (const [name, dy] of cases) {
      const before = view.origin.y;
      wheel(canvas(), { deltaY: dy });
      mock.timers.tick(700);
      const after = view.origin.y;
      assert.equal(after - before, dy, name + ": moved as asked");
      check(name);
      // A header under a lane that stays below the canvas's top, or that was and stays wholly
      // past it, keeps its place in the layer.
      const still = app.timelineViewModel.displayLanes.filter((lane) => lane.top >= Math.max(before, after) || lane.top + lane.height - headerHeight <= Math.min(before, after));
      assert.ok(still.length > 10, name + ": most lanes stay");
      const written = watch.take().map((record) => (record.target as HTMLElement).dataset?.laneId).filter((id) => id !== undefined);
      assert.deepEqual(written.filter((id) => still.some((lane) => lane.id === id)), [], name + ": headers written");
    }
    watch.stop();
  });
});

describe("context bar", () => {
  interface Dot {
    start: number;
    end: number;
    color: string;
    filtered: boolean;
  }

  // A small generator, so a failing sequence can be replayed.
  function random(seed: number): () => number {
    let state = seed;
    return () => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state / 2147483648;
    };
  }

  const kColours = ["blue", "red", "green", ""];

  // Top-level events over about fifty years, from instants to decades, some filtered out.
  function openWithDots(next: () => number): { app: OVMainTimelineApp; dots: Map<string, Dot> } {
    const dots = new Map<string, Dot>();
    const records = [];
    const lengths = [0, 0, 1, 5, 30, 400, 3000];
    for (let i = 0; i < 80; i++) {
      const startDays = Math.floor(next() * 18000) - 3000;
      const lengthDays = lengths[i % lengths.length];
      const color = kColours[Math.floor(next() * kColours.length)];
      const filtered = next() < 0.15;
      dots.set("d" + i, { start: kJan2000 + startDays * kDay, end: kJan2000 + (startDays + lengthDays) * kDay, color, filtered });
      records.push(event("d" + i, "Dot " + i, startDays, lengthDays, String(i + 1), { color, filterResult: filtered ? 0 : 2 }));
    }
    const app = openTimeline({ eventUpdates: records });
    return { app, dots };
  }

  // What a person sees of the dots: for each top-level event the filter keeps, the stretch from
  // its start, at least 2 pixels long, inside the bar; by fill, and the fills' stacking order.
  function expectedDots(app: OVMainTimelineApp, dots: Map<string, Dot>): { byFill: Map<string, number[][]>; order: string[] } {
    const view = app.timelineView;
    const width = view.viewport.width;
    const from = view.contextLeftTS;
    const scale = view.contextUnitScale;
    const byFill = new Map<string, number[][]>();
    const firstUse: string[] = [];
    // The colours stack in the order the events first use them, wherever the bar is.
    for (const model of app.timeline.events().models) {
      const dot = dots.get(String(model.id));
      if (!dot || dot.filtered) continue;
      const fill = fillOf(dot.color);
      if (!firstUse.includes(fill)) firstUse.push(fill);
      const left = (dot.start - from) / scale;
      const right = left + Math.max(2, (dot.end - dot.start) / scale);
      const a = Math.max(0, left);
      const b = Math.min(width, right);
      if (b - a < 1e-6) continue;
      byFill.set(fill, [...(byFill.get(fill) ?? []), [a, b]]);
    }
    return { byFill, order: firstUse.filter((fill) => byFill.has(fill)) };
  }

  function fillOf(colour: string): string {
    const probe = doc.createElementNS("http://www.w3.org/2000/svg", "path") as SVGPathElement;
    const css = cssColor(colour);
    if (css) probe.style.fill = css;
    return probe.style.fill;
  }

  function layerShift(): number {
    const layer = doc.getElementById("contextLayer") as Element;
    const match = /^translate\(([^,]+), 0\)$/.exec(layer.getAttribute("transform") ?? "translate(0, 0)");
    assert.ok(match, "the layer is only moved sideways");
    return Number(match[1]);
  }

  function drawnDots(width: number): { byFill: Map<string, number[][]>; order: string[] } {
    const shift = layerShift();
    const byFill = new Map<string, number[][]>();
    const order: string[] = [];
    for (const path of doc.querySelectorAll("#contextLayer path.contextBarDot")) {
      const fill = (path as SVGPathElement).style.fill;
      const d = path.getAttribute("d") ?? "";
      const parts = [...d.matchAll(/M([^,]+),([^h]+)h([^v]+)v([^h]+)h([^z]+)z/g)];
      assert.equal(parts.map((m) => m[0]).join(""), d, "the path is only rectangles");
      for (const m of parts) {
        const a = Math.max(0, Number(m[1]) + shift);
        const b = Math.min(width, Number(m[1]) + Number(m[3]) + shift);
        if (b - a < 1e-6) continue;
        byFill.set(fill, [...(byFill.get(fill) ?? []), [a, b]]);
      }
      if (byFill.has(fill) && !order.includes(fill)) order.push(fill);
    }
    return { byFill, order };
  }

  // The bar's labels from scratch over the window alone, as the time header's library gives them.
  function expectedLabels(app: OVMainTimelineApp): { x: number; text: string }[] {
    const view = app.timelineView;
    const rc = app.timeline.rangeConversion!;
    const scale = view.contextUnitScale;
    const from = view.contextLeftTS;
    const spacing = rc.calculateMarkerSpacing(scale, 200);
    return rc
      .labelsBetweenBounds(from, from + view.viewport.width * scale, scale, spacing.mainMarkerSpacing, spacing.mainMarkerFormat)
      .map((label) => ({ x: label.xPosition - from / scale, text: label.text }));
  }

  function drawnLabels(): { x: number; text: string }[] {
    const shift = layerShift();
    const ticks = [...doc.querySelectorAll("#contextLayer line.contextBarLine")];
    const texts = [...doc.querySelectorAll("#contextLayer text.contextBarLabel")];
    assert.equal(ticks.length, texts.length);
    return ticks.map((tick, i) => ({ x: Number(tick.getAttribute("x1")) + shift, text: texts[i].textContent ?? "" }));
  }

  function near(a: number, b: number): boolean {
    return Math.abs(a - b) < 1e-6;
  }

  function checkBar(app: OVMainTimelineApp, dots: Map<string, Dot>, step: string): void {
    const view = app.timelineView;
    const width = view.viewport.width;
    const expected = expectedDots(app, dots);
    const drawn = drawnDots(width);
    assert.deepEqual(drawn.order, expected.order, step + ": the colours' stacking");
    for (const [fill, spans] of expected.byFill) {
      // The region each colour covers: dots that overlap or touch may be drawn as one rectangle.
      const joined = (list: number[][]) => {
        const out: number[][] = [];
        for (const [a, b] of [...list].sort((p, q) => p[0] - q[0] || p[1] - q[1])) {
          const last = out[out.length - 1];
          if (last && a <= last[1] + 1e-6) last[1] = Math.max(last[1], b);
          else out.push([a, b]);
        }
        return out;
      };
      const want = joined(spans);
      const got = joined(drawn.byFill.get(fill) ?? []);
      assert.equal(got.length, want.length, `${step}: dots of ${fill || "no colour"}`);
      got.forEach((span, i) => assert.ok(near(span[0], want[i][0]) && near(span[1], want[i][1]), `${step}: ${span} against ${want[i]}`));
    }
    const labels = expectedLabels(app);
    assert.ok(labels.length > 0, step);
    const first = Math.min(...labels.map((label) => label.x));
    const shown = drawnLabels().filter((label) => label.x >= first - 1e-6 && label.x <= width + 1e-6);
    assert.deepEqual(
      shown.map((label) => label.text),
      labels.map((label) => label.text),
      step + ": labels",
    );
    shown.forEach((label, i) => assert.ok(near(label.x, labels[i].x), `${step}: label ${label.text} at ${label.x}, not ${labels[i].x}`));
    // The lens shows the view's window, inside the bar's margins.
    const lensLeft = (view.origin.x * view.unitScale - view.contextLeftTS) / view.contextUnitScale;
    assert.ok(near(view.contextLeftLensPixel, lensLeft), step);
    assert.ok(lensLeft >= 20 - 1e-6 && lensLeft + 120 <= width - 20 + 1e-6, step + ": the lens within the margins");
    const middle = doc.querySelectorAll("#contextLens image")[1];
    assert.ok(near(Number(middle.getAttribute("x")), lensLeft), step + ": the lens drawn there");
  }

  test("the dots, labels and lens follow pans, zooms, edits and resizing as a drawing from scratch would", () => {
    const next = random(48);
    const { app, dots } = openWithDots(next);
    const view = app.timelineView;
    checkBar(app, dots, "opened");
    let added = 0;
    const bands = { kept: 0, made: 0 };
    for (let k = 0; k < 160; k++) {
      const choice = next();
      const bandsBefore = view.contextBandCount;
      let step: string;
      if (choice < 0.45) {
        const delta = Math.round((next() - 0.5) * 1800);
        step = "pan " + delta;
        wheel(canvas(), { deltaX: delta });
        mock.timers.tick(16);
      } else if (choice < 0.5) {
        const delta = next() < 0.5 ? -9000 : 9000;
        step = "long pan " + delta;
        wheel(canvas(), { deltaX: delta });
        mock.timers.tick(16);
      } else if (choice < 0.55) {
        step = "vertical pan";
        wheel(canvas(), { deltaY: 40 });
        mock.timers.tick(16);
      } else if (choice < 0.62) {
        // The lens slides back to the middle half a second after the view stops.
        step = "pause";
        for (let i = 0; i < 60 + Math.floor(next() * 60); i++) mock.timers.tick(16);
      } else if (choice < 0.7) {
        const up = next() < 0.5;
        step = "zoom " + (up ? "in" : "out");
        wheel(canvas(), { ctrlKey: true, deltaY: up ? -120 : 120, clientX: 50 + Math.floor(next() * 700) });
        mock.timers.tick(16);
      } else if (choice < 0.74) {
        const width = view.viewport.width === 800 ? 640 : 800;
        step = "width " + width;
        view.viewport = { width, height: 600 };
        view.resizeWindow();
      } else {
        const ids = [...dots.keys()];
        const id = ids[Math.floor(next() * ids.length)];
        const dot = dots.get(id)!;
        const what = next();
        let record: Record<string, unknown>;
        if (what < 0.3) {
          const shift = Math.round((next() - 0.5) * 4000) * kDay;
          dot.start += shift;
          dot.end += shift + (next() < 0.3 ? 700 * kDay : 0);
          step = "move " + id;
          record = { id, startTS: dot.start, endTS: dot.end };
        } else if (what < 0.5) {
          dot.color = kColours[(kColours.indexOf(dot.color) + 1) % kColours.length];
          step = "recolour " + id;
          record = { id, color: dot.color };
        } else if (what < 0.7) {
          dot.filtered = !dot.filtered;
          step = (dot.filtered ? "filter out " : "filter in ") + id;
          record = { id, filterResult: dot.filtered ? 0 : 2 };
        } else if (what < 0.85) {
          const newId = "n" + added++;
          const startDays = Math.floor(next() * 18000) - 3000;
          const color = kColours[Math.floor(next() * kColours.length)];
          dots.set(newId, { start: kJan2000 + startDays * kDay, end: kJan2000 + (startDays + 3) * kDay, color, filtered: false });
          step = "add " + newId;
          record = event(newId, "New " + newId, startDays, 3, "n" + added, { color });
        } else {
          dots.delete(id);
          step = "delete " + id;
          app.loadNewData(base64({ eventDeletes: [id] }));
          mock.timers.tick(16);
          checkBar(app, dots, k + ": " + step);
          continue;
        }
        app.loadNewData(base64({ eventUpdates: [record] }));
        mock.timers.tick(16);
      }
      checkBar(app, dots, k + ": " + step);
      if (/^(long )?pan/.test(step)) bands[view.contextBandCount === bandsBefore ? "kept" : "made"]++;
    }
    // Both ways were taken: pans that only moved the layer, and pans that made a new band.
    assert.ok(bands.kept > 20, "pans inside the band: " + bands.kept);
    assert.ok(bands.made > 0, "pans out of the band: " + bands.made);
  });

  test("an update reads the events behind the dots again only when it can move a dot, and the dots then are those drawn from scratch", () => {
    // Top-level events in three colours and none, one hidden by the filter, one with a child.
    const fixture = (): Record<string, any>[] => [
      event("c1", "One", 0, 2, "1"),
      event("c2", "Two", 30, 1, "2", { color: "red" }),
      event("c3", "Three", 200, 3, "3", { childUpdates: [event("c3a", "Three A", 210, 5, "3.1")] }),
      event("c4", "Four", 400, 10, "4", { color: "green", filterResult: 0 }),
      event("c5", "Five", -500, 50, "5", { color: "" }),
    ];
    const day = (days: number) => kJan2000 + days * kDay;
    // Another calendar: the bar's labels at the same place read otherwise.
    const otherCalendar = calendars[1].calendar;
    const cases: { name: string; update: Record<string, unknown>; rebuilds: boolean; edit?: (dots: Map<string, Dot>) => void }[] = [
      { name: "a title", update: { eventUpdates: [{ id: "c2", title: "Renamed" }] }, rebuilds: false },
      { name: "a child's title", update: { eventUpdates: [{ id: "c3", childUpdates: [{ id: "c3a", title: "Renamed" }] }] }, rebuilds: false },
      { name: "a child's start", update: { eventUpdates: [{ id: "c3", childUpdates: [{ id: "c3a", startTS: day(-900), endTS: day(-800) }] }] }, rebuilds: false },
      {
        name: "a start",
        update: { eventUpdates: [{ id: "c2", startTS: day(330), endTS: day(331) }] },
        rebuilds: true,
        edit: (dots) => Object.assign(dots.get("c2")!, { start: day(330), end: day(331) }),
      },
      { name: "an end", update: { eventUpdates: [{ id: "c1", endTS: day(150) }] }, rebuilds: true, edit: (dots) => (dots.get("c1")!.end = day(150)) },
      {
        name: "a title, then a start in the same update",
        update: { eventUpdates: [{ id: "c1", title: "Renamed" }, { id: "c5", startTS: day(-1500) }] },
        rebuilds: true,
        edit: (dots) => (dots.get("c5")!.start = day(-1500)),
      },
      { name: "an event hidden", update: { eventUpdates: [{ id: "c2", filterResult: 0 }] }, rebuilds: true, edit: (dots) => (dots.get("c2")!.filtered = true) },
      { name: "an event shown", update: { eventUpdates: [{ id: "c4", filterResult: 2 }] }, rebuilds: true, edit: (dots) => (dots.get("c4")!.filtered = false) },
      { name: "a colour", update: { eventUpdates: [{ id: "c2", color: "green" }] }, rebuilds: true, edit: (dots) => (dots.get("c2")!.color = "green") },
      {
        name: "an event added",
        update: { eventUpdates: [event("c6", "Six", 600, 40, "6", { color: "red" })] },
        rebuilds: true,
        edit: (dots) => dots.set("c6", { start: day(600), end: day(640), color: "red", filtered: false }),
      },
      { name: "an event removed", update: { eventDeletes: ["c2"] }, rebuilds: true, edit: (dots) => dots.delete("c2") },
      // No dot moves, but the bar's labels are those of the new calendar.
      { name: "the calendar", update: { calendar: otherCalendar }, rebuilds: false },
    ];
    for (const one of cases) {
      const app = openTimeline({ eventUpdates: fixture() });
      const dots = new Map<string, Dot>();
      for (const record of fixture()) {
        dots.set(record.id, { start: record.startTS, end: record.endTS, color: record.color, filtered: record.filterResult === 0 });
      }
      const view = app.timelineView;
      checkBar(app, dots, one.name + ", before");
      const made = view.contextSourceCount;
      app.loadNewData(base64(one.update));
      mock.timers.tick(16);
      one.edit?.(dots);
      checkBar(app, dots, one.name);
      assert.equal(view.contextSourceCount - made, one.rebuilds ? 1 : 0, one.name + ": the events read again");
    }
  });

  test("panning with the lens held at the bar's edge moves the dots and makes nothing again", () => {
    const { app, dots } = openWithDots(random(7));
    const view = app.timelineView;
    // To the right edge of the bar first, then on: the bar now scrolls under the lens.
    for (let i = 0; i < 12; i++) {
      wheel(canvas(), { deltaX: 300 });
      mock.timers.tick(16);
    }
    assert.ok(near(view.contextRightLensPixel, view.viewport.width - 20), "the lens is at the margin");
    const layer = doc.getElementById("contextLayer") as Element;
    const bands = view.contextBandCount;
    const shift = layerShift();
    const watch = watchChanges([layer], { childList: true, subtree: true, attributes: true, attributeFilter: ["d"] });
    const paths = [...layer.querySelectorAll("path")];
    for (let i = 0; i < 30; i++) {
      wheel(canvas(), { deltaX: 20 });
      mock.timers.tick(16);
    }
    const changes = watch.take();
    watch.stop();
    assert.equal(view.contextBandCount, bands, "no new band");
    assert.deepEqual(changes, [], "no dot or label made again");
    assert.deepEqual([...layer.querySelectorAll("path")], paths);
    // 30 steps of 20 pixels at 120 / 800 of the view's scale.
    assert.ok(near(layerShift(), shift - (30 * 20 * 120) / 800), "the layer moved with the bar");
    checkBar(app, dots, "after the pans");
  });
});

describe("text measuring", () => {
  // jsdom lays nothing out: a measured line is 7 pixels a character wide and 17 high, so each
  // event's size follows from its title alone (the events have no date line).
  const elementProto = page.HTMLElement.prototype;
  const original = elementProto.getBoundingClientRect;
  beforeEach(() => {
    elementProto.getBoundingClientRect = function (this: HTMLElement) {
      const width = 7 * (this.textContent ?? "").length;
      return { x: 0, y: 0, left: 0, top: 0, width, height: 17, right: width, bottom: 17 };
    };
  });
  afterEach(() => (elementProto.getBoundingClientRect = original));

  const sizeFor = (title: string) => ({ width: 7 * title.length + OVDisplayConstants.eventTextWrapSafetyBuffer, height: 17 });
  const nodeSize = (app: OVMainTimelineApp, id: string) => {
    const nodes = app.timelineViewModel.nodesForEvent(id);
    assert.equal(nodes.length, 1, id);
    return { width: nodes[0].textSize.width, height: nodes[0].textSize.height };
  };
  const undated = { dateString: "" };

  test("every node takes the size measured for its event's title, at the first update and after a new title", () => {
    const titles: Record<string, string> = { e1: "Meeting (draft)", e2: "Launch", e3: "Review of the year" };
    const app = openTimeline({
      eventUpdates: [event("e1", titles.e1, 0, 2, "1", undated), event("e2", titles.e2, 30, 1, "2", undated), event("e3", titles.e3, 200, 3, "3", undated)],
    });
    for (const id of Object.keys(titles)) assert.deepEqual(nodeSize(app, id), sizeFor(titles[id]), id);
    app.loadNewData(base64({ eventUpdates: [{ id: "e2", title: "Launch of the second ship" }] }));
    mock.timers.tick(16);
    assert.deepEqual(nodeSize(app, "e2"), sizeFor("Launch of the second ship"));
    assert.deepEqual(nodeSize(app, "e1"), sizeFor(titles.e1), "an event left alone keeps its size");
  });
});

describe("bridge calls", () => {
  const bound = new Set([...readFileSync(sourcePath("host", "BridgeTable.h"), "utf8").matchAll(/^\s+"(\w+)",$/gm)].map((match) => match[1]));

  test("filters: turning the bar on and removing a condition by its chip", () => {
    const app = openTimeline();
    app.timelineView.addFilter();
    app.timelineView.removeFilter({ uniqueId: "chip-7" });
    assert.deepEqual(sent, [
      ["toolbarItemStateChange", 3, "filter", true],
      ["removeFilterItemWithId", 3, "chip-7"],
    ]);
  });

  test("the views call only names the bridge binds", () => {
    assert.equal(bound.size, 156);
    const app = openTimeline({
      laneTypeName: "Person",
      lanes: { [kEmpty]: false, p1: false },
      entityUpdates: [{ id: "p1", name: "Ann", type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: { e2: "Lead" } }],
    });
    const view = app.timelineView;
    // Drag, resize, another lane, context menu, lanes, details, filters.
    const p = pointOf(app, "e1");
    mouse(wrapper("e1"), "mousedown", p.x, p.y);
    mouse(doc, "mousemove", p.x + 110, p.y);
    mouse(doc, "mouseup", p.x + 110, p.y);
    mouse(wrapper("e1"), "mousedown", p.x, p.y, { altKey: true });
    mouse(doc, "mousemove", p.x + 20, p.y, { altKey: true });
    mouse(doc, "mouseup", p.x + 20, p.y, { altKey: true });
    const q = pointOf(app, "e3");
    const annLane = app.timelineViewModel.displayLanes.find((lane) => lane.id === "p1")!;
    mouse(wrapper("e3"), "mousedown", q.x, q.y);
    mouse(doc, "mousemove", q.x, annLane.top + 30 - view.origin.y);
    mouse(doc, "mouseup", q.x, annLane.top + 30 - view.origin.y);
    canvas().dispatchEvent(new dom.window.MouseEvent("contextmenu", { bubbles: true, clientX: 10, clientY: 10 }));
    view.renderJsContextMenuWithItems(JSON.stringify([{ name: "Copy", disabled: false }, { name: "-" }]));
    (doc.querySelector(".ovPopupMenu [data-id='Copy'], .ovMenuItem") as HTMLElement | null)?.click();
    view.toggleLane(kEmpty);
    view.toggleLane(kEmpty);
    view.toggleMoreEventInfo("e1", kEmpty);
    view.addFilter();
    view.removeFilter({ uniqueId: 1 });
    view.manageFilters();
    const rel = app.relationshipView;
    rel.chooseFlattened(true);
    rel.toggleOffsets();
    rel.roleChosen("e1", "p1", kEmpty);
    rel.roleChosen("e1", "p1", "r1");
    const names = new Set(sent.map(([name]) => String(name)));
    for (const name of ["moveEventsWithIdsBySpan", "resizeEventsWithIdsBySpan", "copyEventsWithIdsToLane", "showDefaultContextMenu", "setLaneCollapsedState", "setEventNodeShowMoreState", "selectedEventsRemoveRelationship"]) {
      assert.ok(names.has(name), name + " was exercised");
    }
    const unbound = [...names].filter((name) => !bound.has(name));
    assert.deepEqual(unbound, []);
  });
});

describe("bars and lane headers", () => {
  test("bookmarks show by name, go to their place and are removed by their id", () => {
    const app = openTimeline({ bookmarks: [{ id: "b1", name: "<b>Here</b>", timestamp: kJan2000 + 200 * kDay, scale: kDay }] });
    const item = doc.querySelector('#bookmarks .bookmarkItem[data-id="b1"]') as HTMLElement;
    assert.equal(item.querySelector(".bookmarkName")!.textContent, "<b>Here</b>");
    assert.equal(item.querySelector("b"), null);
    (item.querySelector(".bookmarkName") as HTMLElement).click();
    for (let i = 0; i < 1100; i++) mock.timers.tick(1);
    const view = app.timelineView;
    assert.equal(Math.round(view.centerTimestamp() / kDay), Math.round((kJan2000 + 200 * kDay) / kDay), "the bookmark's date is in the middle");
    (item.querySelector(".bookmarkItemRemove") as HTMLElement).click();
    assert.deepEqual(sentTo("removeBookmark"), [[3, "b1"]]);
  });

  test("dragging a lane header onto another lane moves its entity there; the lane of events without one stays", () => {
    const app = openTimeline({
      laneTypeName: "Person",
      lanes: { [kEmpty]: false, p1: false, p2: false },
      entityUpdates: [
        { id: "p1", name: "Ann", type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: {} },
        { id: "p2", name: "Bo", type: "Person", color: "red", sortOrder: 2, visibleAsColumn: true, relUpdates: {} },
      ],
    });
    const lanes = app.timelineViewModel.displayLanes;
    const bo = lanes.find((lane) => lane.id === "p2")!;
    const header = (id: string) => doc.querySelector(`.laneHeaderDiv[data-lane-id="${id}"] .laneDivLabel`) as HTMLElement;
    mouse(header("p1"), "mousedown", 40, 5);
    mouse(doc, "mousemove", 40, bo.top + 30);
    assert.ok(doc.querySelector(".dragLaneLine"), "a line shows where the lane goes");
    mouse(doc, "mouseup", 40, bo.top + 30);
    assert.deepEqual(sentTo("moveEntityToPositionOfEntity"), [[3, "p1", "p2"]]);
    const own = lanes.find((lane) => lane.id === kEmpty)!;
    mouse(header(kEmpty), "mousedown", 40, own.top + 5);
    mouse(doc, "mousemove", 40, 30);
    mouse(doc, "mouseup", 40, 30);
    assert.equal(sentTo("moveEntityToPositionOfEntity").length, 1);
    // The arrow toggles the lane.
    mouse(doc.querySelector('.laneHeaderDiv[data-lane-id="p2"] .laneDivArrow') as HTMLElement, "mousedown", 5, bo.top + 5);
    assert.deepEqual(sentTo("setLaneCollapsedState"), [[3, "p2", true]]);
  });
});

describe("an event shown with its details", () => {
  // jsdom lays nothing out: a line of text is 7 pixels a character wide and 17 high, and an event's
  // block is as many lines high as it holds texts (title, date, each label and value), as wide as
  // the longest. The lanes below then follow what the layout's rules give for those sizes.
  const elementProto = page.HTMLElement.prototype;
  const original = elementProto.getBoundingClientRect;
  beforeEach(() => {
    elementProto.getBoundingClientRect = function (this: HTMLElement) {
      // Only the measuring blocks' texts: the canvas keeps its own size.
      if (!this.closest(".contentMeasurement, .desktopMeasureDiv")) return original.call(this);
      const leaves = this.classList.contains("eventContentWrapper") ? [...this.querySelectorAll("*")].filter((child) => child.children.length === 0 && child.textContent) : [this];
      const width = 7 * Math.max(...leaves.map((leaf) => (leaf.textContent ?? "").length));
      const height = 17 * leaves.length;
      return { x: 0, y: 0, left: 0, top: 0, width, height, right: width, bottom: height };
    };
  });
  afterEach(() => (elementProto.getBoundingClientRect = original));

  // Three short events a few days apart in Ann's lane, stacked; the middle one has a note, which
  // its details show. Another event lies in the lane of events without a person, below.
  const note = "Rain all day and into the night";
  const related = { relationships: [{ entityId: "p1", entityName: "Ann", role: "Lead", age: "", shortAge: "", color: "red", percent: 1 }] };
  function openStack(layout: string): OVMainTimelineApp {
    return openTimeline({
      displayTemplate: { ...kSettings, layout, moreInfoLeftColumn: [{ name: "Notes", type: "text", show: true }] },
      laneTypeName: "Person",
      lanes: { [kEmpty]: false, p1: false },
      entityUpdates: [{ id: "p1", name: "Ann", type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: { a1: "Lead", a2: "Lead", a3: "Lead" } }],
      eventUpdates: [
        event("a1", "Dawn", 0, 2, "1", related),
        event("a2", "Storm", 5, 2, "2", { ...related, valueUpdates: { Notes: note } }),
        event("a3", "Calm", 10, 2, "3", related),
        event("n1", "Later", 100, 2, "4"),
      ],
    });
  }

  // What the layout gives, worked out apart: a 2-day event at a day a pixel has a 10-pixel marker,
  // too short for its text to go under it, so its box is as high as its text: the title's line,
  // or shown with details, its title, date, "Notes" and the note. Each box stacks 12 below the one
  // before; a lane ends 20 below its lowest box (in the two-pass layouts the lowest box counts the
  // 12 of spacing below it), at least 72 high.
  const kLine = 17;
  const shownHeight = 4 * kLine;
  function expected(layout: string, shown: boolean) {
    const a1 = 28;
    const a2 = a1 + kLine + 12;
    const a3 = a2 + (shown ? shownHeight : kLine) + 12;
    const spacing = layout === "cascade" ? 0 : 12;
    const ann = Math.max(72, a3 + kLine + spacing + 20);
    const other = Math.max(72, 28 + kLine + spacing + 20);
    return { a1, a2, a3, a2Height: shown ? shownHeight : kLine, ann, other };
  }

  // The blocks and lane drawings as the page holds them: each event's box (lane coordinates), each
  // lane's fill and header, and the lanes' blocks.
  function drawn() {
    const box = (id: string) => ({ top: parseFloat(wrapper(id).style.top), height: parseFloat(wrapper(id).style.height) });
    const fills = [...doc.querySelectorAll("#lane_bg_layer > g.laneG > rect.laneBg")].map((rect) => ({ y: Number(rect.getAttribute("y")), height: Number(rect.getAttribute("height")) }));
    const header = (id: string) => parseFloat((doc.querySelector(`.laneHeaderDiv[data-lane-id="${id}"]`) as HTMLElement).style.top);
    const laneTop = (id: string) => parseFloat((doc.querySelector(`.laneDivWrapper[data-lane-id="${id}"]`) as HTMLElement).style.top);
    return { a1: box("a1"), a2: box("a2"), a3: box("a3"), fills, headers: [header("p1"), header(kEmpty)], laneTops: [laneTop("p1"), laneTop(kEmpty)] };
  }

  for (const layout of ["cascade", "compact", "waterfall"]) {
    test(`${layout}: the box takes in its details, the boxes after it move down and the lanes grow and shrink with it`, () => {
      const app = openStack(layout);
      for (const shown of [true, false]) {
        // The box's own toggle, as a user clicks it.
        (wrapper("a2").querySelector(".showMoreSpan") as HTMLElement).click();
        mock.timers.tick(16);
        const model = expected(layout, shown);
        const what = `${layout}, details ${shown ? "shown" : "hidden"}`;
        assert.equal(app.timelineViewModel.nodesForEvent("a2")[0].showMore, shown, what);
        const now = drawn();
        assert.deepEqual(
          [now.a1.top, now.a2.top, now.a2.height, now.a3.top],
          [model.a1, model.a2, model.a2Height, model.a3],
          `${what}: the boxes' tops and the shown box's height`,
        );
        assert.ok(now.a2.top + now.a2.height + 12 <= now.a3.top, `${what}: the next box lies clear below`);
        assert.deepEqual(
          app.timelineViewModel.displayLanes.map((lane) => [lane.id, lane.top, lane.height]),
          [
            ["p1", 0, model.ann],
            [kEmpty, model.ann, model.other],
          ],
          `${what}: the lanes`,
        );
        assert.deepEqual(now.fills, [
          { y: 0, height: model.ann },
          { y: model.ann, height: model.other },
        ], `${what}: each lane's fill covers the lane`);
        assert.deepEqual(now.headers, [0, model.ann], `${what}: the headers`);
        assert.deepEqual(now.laneTops, [0, model.ann], `${what}: the lanes' blocks`);
      }
    });
  }

  test("a box measured again when its details change: a longer note widens it, and hiding and showing again keeps its size", () => {
    const app = openStack("cascade");
    const node = app.timelineViewModel.nodesForEvent("a2")[0];
    (wrapper("a2").querySelector(".showMoreSpan") as HTMLElement).click();
    mock.timers.tick(16);
    // The widest line is the note, with the spacing every text size carries.
    assert.deepEqual({ ...node.bigTextSize }, { width: 7 * note.length + OVDisplayConstants.eventTextWrapSafetyBuffer, height: shownHeight });
    const longer = note + " with hail";
    app.loadNewData(base64({ eventUpdates: [{ id: "a2", valueUpdates: { Notes: longer } }] }));
    mock.timers.tick(16);
    assert.equal(node.bigTextSize.width, 7 * longer.length + OVDisplayConstants.eventTextWrapSafetyBuffer);
    assert.equal(parseFloat(wrapper("a2").style.width), 13 + node.bigTextSize.width + 29, "the box is as wide as its text beside its marker");
    const measured = app.timelineView.eventDetailsCalculator.measureCount;
    app.timelineView.setShowMoreEventInfo("a2", "p1", false, true);
    app.timelineView.setShowMoreEventInfo("a2", "p1", true, true);
    mock.timers.tick(16);
    assert.equal(app.timelineView.eventDetailsCalculator.measureCount, measured, "nothing changed in what it shows");
    assert.equal(parseFloat(wrapper("a2").style.height), shownHeight);
  });
});

describe("Add Event's date", () => {
  // Mock time in 1 ms steps: animations set timers from inside timers.
  function advance(milliseconds: number): void {
    for (let i = 0; i < milliseconds; i++) mock.timers.tick(1);
  }

  function dialogStart(app: OVMainTimelineApp): number {
    const value = app.dialogView<OVAddEventView>("addEventModal")!.startPicker.getValue() as { timestamp: number };
    return value.timestamp;
  }

  const kBookmark = { id: "b1", name: "Far", timestamp: kJan2000 + 900 * kDay, scale: 4 * kDay };
  // 1 January 1900: 36524 days before 1 January 2000 (Python's date(2000, 1, 1) - date(1900, 1, 1)).
  const kJan1900 = kJan2000 - 36524 * kDay;
  // Each move, how long after it starts the dialog opens (the view is then still on its way), and
  // the date a move to a given date must give to the second.
  const moves: [string, (app: OVMainTimelineApp) => void, number, number?][] = [
    ["an added event, far off, that the view moves to", (app) => app.loadNewData(base64({ eventUpdates: [event("e4", "Far", 2000, 1, "4")], selectedEvents: ["e4"] })), 300],
    [
      "a date typed into the search field, at a scale of no whole seconds a pixel",
      (app) => {
        app.timelineView.zoomToScale(78892.38);
        app.findFirst("1 Jan 1900");
      },
      300,
      kJan1900,
    ],
    ["a bookmark at another scale: a zoom, then a scroll", () => (doc.querySelector('#bookmarks .bookmarkItem[data-id="b1"] .bookmarkName') as HTMLElement).click(), 300, kBookmark.timestamp],
    ["zoom to fit: a scroll, then a zoom", (app) => app.timelineView.animatedZoomToFit(), 300],
    [
      "a wheel past the first event, before the view bounces back",
      (app) => {
        const view = app.timelineView;
        view.scrollTopLeftToPoint(view.bounceRangeX.min + view.viewport.width / 4, 0);
        for (let i = 0; i < 20; i++) {
          wheel(canvas(), { deltaX: -100 });
          mock.timers.tick(20);
        }
      },
      10,
    ],
  ];
  for (const [name, move, after, exact] of moves) {
    test(`opened while the view moves (${name}), it takes the date where the view stops, and the view stays there`, () => {
      const alone = openTimeline({ bookmarks: [kBookmark] });
      move(alone);
      advance(5000);
      const resting = alone.timelineView.centerTimestamp();

      const app = openTimeline({ bookmarks: [kBookmark] });
      const view = app.timelineView;
      move(app);
      advance(after);
      assert.ok(Math.abs(view.centerTimestamp() - resting) > 20 * kDay, "the view is still on its way");
      app.showAddEventModal();
      const shown = view.centerTimestamp();
      assert.ok(Math.abs(shown - resting) < 1, `the view stands where it would have stopped: ${shown} against ${resting}`);
      assert.ok(Math.abs(dialogStart(app) - resting) < 1, `the date at the centre to the second: ${dialogStart(app)} against ${resting}`);
      if (exact !== undefined) assert.equal(dialogStart(app), exact, "the date gone to, not the second before it");
      advance(5000);
      assert.ok(Math.abs(view.centerTimestamp() - shown) < 1, "the view does not move on under the dialog");
    });
  }

  test("at rest after a scroll and a zoom by the wheel, it takes the date at the centre", () => {
    const app = openTimeline();
    const view = app.timelineView;
    view.scrollTopLeftToPoint(kJan2000 / kDay + 40 - view.viewport.width / 2, 0);
    wheel(canvas(), { ctrlKey: true, deltaY: -120, clientX: 100 });
    const centre = view.centerTimestamp();
    assert.notEqual(Math.round(centre / kDay), Math.round(kJan2000 / kDay) + 40, "the zoom at the pointer moved the centre");
    app.showAddEventModal();
    assert.ok(Math.abs(dialogStart(app) - centre) < 1);
  });

  test("in the relationship view it takes the start of the first row shown below the entity header", () => {
    const events = Array.from({ length: 40 }, (_, i) => event("r" + i, "Row " + i, i, 1, String(i + 1)));
    const app = openTimeline({ eventUpdates: events });
    app.switchToRelationshipView();
    const view = app.relationshipView;
    const element = doc.getElementById("relationshipContentDiv") as HTMLElement;
    const layer = doc.getElementById("relationship_event_layer") as HTMLElement;
    // The rows as drawn: their tops in the rows' layer, which starts right below the header.
    const firstShown = () => {
      const moved = /translate\((-?[\d.e+-]+)px, (-?[\d.e+-]+)px\)/.exec((layer.querySelector(".relationshipEventContent") as HTMLElement).style.transform)!;
      const rows = [...layer.querySelectorAll(".relationshipEventDiv")].map((row) => {
        const style = (row as HTMLElement).style;
        const top = parseFloat(style.top) + Number(moved[2]);
        return { id: (row as HTMLElement).dataset.id!, top, bottom: top + parseFloat(style.height) };
      });
      // Below the lane's bar, 24 pixels high, at the top.
      return rows.find((row) => row.bottom > 24)!;
    };
    for (const deltaY of [0, 300, 777]) {
      element.dispatchEvent(new dom.window.WheelEvent("wheel", { bubbles: true, cancelable: true, clientX: 200, clientY: 300, deltaY }));
      const row = firstShown();
      assert.ok(view.origin.y > -OVDisplayConstants.relationshipViewEntityHeaderHeight || deltaY === 0, "the rows scrolled");
      app.showAddEventModal();
      assert.equal(dialogStart(app), Number(app.timeline.findEvent(row.id)!.get("startTS")), `after a wheel of ${deltaY}: ${row.id}`);
      app.modalFor("addEventModal")!.hide();
      mock.timers.tick(0);
    }
  });
});

describe("the export form", () => {
  // Markers drawn for an event, as the points of their polygons.
  function markerXs(app: OVMainTimelineApp, id: string): number[] {
    const node = app.timelineViewModel.allNodes().find((n) => n.id === id)!;
    return node.markerPoints.flatMap((polygon) => polygon.split(" ").map((point) => Number(point.split(",")[0])));
  }

  test("an event longer than one polygon is drawn to its end, as in the window it is cut at 10,000", () => {
    // 25,000 days at one day a pixel: the marker is 25,000 pixels long.
    const cases = [
      { form: "window", right: 10000.5 },
      { form: "export", right: 25000.5 },
    ];
    for (const c of cases) {
      page.setTimelineDocumentId(3);
      page.buildApp();
      page.mainApp.setForWindows();
      if (c.form === "export") page.mainApp.setForExport();
      const app = page.mainApp as OVMainTimelineApp;
      app.loadNewData(
        base64({
          timelineType: "date",
          calendar,
          unitScale: kDay,
          startPixel: kJan2000 / kDay - 100,
          displayTemplate: kSettings,
          lanes: { [kEmpty]: false },
          laneTypeName: "None",
          eventUpdates: [event("long", "Age", 0, 25000, "1")],
        }),
      );
      mock.timers.tick(0);
      const xs = markerXs(app, "long");
      assert.equal(Math.min(...xs), 0.5, c.form);
      assert.equal(Math.max(...xs), c.right, c.form);
    }
  });
});

describe("the context bar after a move", () => {
  test("an export puts the lens in the middle at once; a window slides it there over a second", () => {
    const cases = [
      { form: "window", centredAt500: false },
      { form: "export", centredAt500: true },
    ];
    for (const c of cases) {
      const app = openTimeline();
      if (c.form === "export") app.setForExport();
      const view = app.timelineView;
      const middle = (view.viewport.width - 120) / 2;
      app.setScrollPosition(view.origin.x + 3000, view.origin.y);
      const lensLeft = () => view.contextLeftLensPixel;
      assert.notEqual(lensLeft(), middle, c.form + ": the move leaves the lens off the middle");
      mock.timers.tick(500);
      assert.equal(Math.abs(lensLeft() - middle) < 1e-6, c.centredAt500, c.form + " at 500 ms: " + lensLeft() + " of " + middle);
      for (let i = 0; i < 1100; i += 16) mock.timers.tick(16);
      assert.ok(Math.abs(lensLeft() - middle) < 1e-6, c.form + " after the slide: " + lensLeft() + " of " + middle);
    }
  });
});

describe("relationship view", () => {
  const app = () => openTimeline();

  test("a drop above the first row is its start less one unit; next to the dragged event nothing", () => {
    const rc = app().timeline.rangeConversion!;
    const rows = [
      { id: "a", start: kJan2000 + 10 * kDay, precision: OVTimeUnit.DAY },
      { id: "b", start: kJan2000 + 20 * kDay, precision: OVTimeUnit.DAY },
      { id: "c", start: kJan2000 + 20 * kDay, precision: OVTimeUnit.DAY },
    ];
    const cases: [string, number, string, number | null][] = [
      ["above the first row", 0, "x", kJan2000 + 9 * kDay],
      ["below the last row", 3, "x", kJan2000 + 21 * kDay],
      ["between, at the midpoint's day", 1, "x", kJan2000 + 15 * kDay],
      ["equal starts keep that start", 2, "x", kJan2000 + 20 * kDay],
      ["right above the dragged event", 0, "a", null],
      ["right below the dragged event", 1, "a", null],
    ];
    for (const [name, index, dragged, expected] of cases) {
      const value = dropValueBetweenRows(rc, rows, index, dragged);
      assert.equal(value === null ? null : value.timestamp, expected, name);
    }
  });

  test("between rows a day apart the precision refines to hours", () => {
    const rc = app().timeline.rangeConversion!;
    const rows = [
      { id: "a", start: kJan2000, precision: OVTimeUnit.DAY },
      { id: "b", start: kJan2000 + kDay, precision: OVTimeUnit.DAY },
    ];
    assert.deepEqual(dropValueBetweenRows(rc, rows, 1, "x"), { timestamp: kJan2000 + 12 * 3600, precision: OVTimeUnit.HOUR });
  });

  test('"None" at a crossing removes the relationship, a role adds it', () => {
    const main = openTimeline();
    const view = main.relationshipView;
    const row = { id: "e1", laneId: kEmpty, displayTitle: "x", rect: { x: 80, y: 0, width: 565, height: 30 }, lineY: 19, intersections: [] };
    view.inspectorModel = { get: () => ({ types: [{ typeId: "Person", name: "Person", roles: [{ roleId: "r1", name: "Lead" }] }] }) };
    view.openRoleMenu(row, { id: "p1", name: "Ann", type: "Person", xPixel: 685 }, { x: 700, y: 200 });
    const items = [...doc.querySelectorAll(".ovIconContextMenu li")].map((item) => item.textContent);
    assert.deepEqual(items, ["None", "LLead"]);
    (doc.querySelector(".ovIconContextMenu li[data-value='" + kEmpty + "']") as HTMLElement).click();
    assert.deepEqual(sentTo("selectedEventsRemoveRelationship"), [[3, "e1", "p1"]]);
    mock.timers.tick(250);
    assert.equal(doc.querySelector(".ovIconContextMenu"), null, "the menu slides away");
    view.openRoleMenu(row, { id: "p1", name: "Ann", type: "Person", xPixel: 685 }, { x: 700, y: 200 });
    (doc.querySelector(".ovIconContextMenu li[data-value='r1']") as HTMLElement).click();
    assert.deepEqual(sentTo("selectedEventsAddRelationship"), [[3, "e1", "p1", "r1", 1]]);
  });

  test("Select Columns sends the ids to show and to hide", () => {
    const main = openTimeline({
      laneTypeName: "Person",
      lanes: { [kEmpty]: false },
      entityUpdates: [
        { id: "p1", name: "Ann", type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: {} },
        { id: "p2", name: "Bo", type: "Person", color: "red", sortOrder: 2, visibleAsColumn: false, relUpdates: {} },
        { id: "c1", name: "Harbour", type: "Place / Port", color: "red", sortOrder: 3, visibleAsColumn: true, relUpdates: {} },
      ],
    });
    const groups = main.relationshipView.columnChoices();
    assert.deepEqual(
      groups.map((group) => [group.name, group.entities.map((entity) => [entity.id, entity.visibleAsColumn])]),
      [
        ["Person", [["p1", true], ["p2", false]]],
        ["Place / Port", [["c1", true]]],
      ],
    );
    const calls: [string[], string[]][] = [];
    const view = new OVSelectColumnsView((show, hide) => calls.push([show, hide]));
    view.setGroups(groups);
    doc.body.appendChild(view.render().el);
    const box = (name: string) => view.el.querySelector(`input[name="${name}"]`) as HTMLInputElement;
    const tick = (input: HTMLInputElement) => {
      input.checked = !input.checked;
      input.dispatchEvent(new dom.window.Event("change"));
    };
    tick(box("Person_p2"));
    tick(box("Place__space____slash____space__Port_c1"));
    (view.el.querySelector(".selectColumnsAll") as HTMLElement).click();
    tick(box("group_Person"));
    assert.deepEqual(calls, [
      [["p2"], []],
      [[], ["c1"]],
      [["p1", "p2", "c1"], []],
      [[], ["p1", "p2"]],
    ]);
    view.el.remove();
    const names: [string, string][] = [
      ["Person", "Person"],
      ["Place / Port", "Place__space____slash____space__Port"],
      ["a\tb", "a__space__b"],
    ];
    for (const [name, safe] of names) assert.equal(safeGroupName(name), safe, name);
  });

  test("dragging a row above the first row moves the event to that row's start less a day; onto its own place, nothing", () => {
    const main = openTimeline();
    main.switchToRelationshipView();
    const view = main.relationshipView;
    const lane = view.lanes[0];
    const [first, , third] = lane.rows;
    const start = (id: string) => Number(main.timeline.findEvent(id)!.get("startTS"));
    // View coordinates of a row coordinate (the view's element is at the page's corner in jsdom).
    const at = (y: number) => y - view.origin.y;
    const element = doc.getElementById("relationshipContentDiv") as HTMLElement;
    const drag = (row: typeof first, toY: number) => {
      mouse(element, "mousedown", 200, at(lane.top + row.rect.y + 5));
      mouse(doc, "mousemove", 200, at(toY));
      mouse(doc, "mouseup", 200, at(toY));
    };
    drag(third, lane.top + first.rect.y + 2);
    assert.deepEqual(sentTo("moveEventWithIdToTimestamp"), [[3, third.id, String(start(first.id) - kDay), OVTimeUnit.DAY]]);
    assert.deepEqual(main.timeline.selectedEvents, [third.id]);
    drag(first, lane.top + first.rect.y + 2);
    assert.equal(sentTo("moveEventWithIdToTimestamp").length, 1, "beside the dragged event nothing is sent");
  });

  test("a click at a crossing opens the role menu there, and its \"None\" removes the relationship", () => {
    const main = openTimeline({
      laneTypeName: "None",
      entityUpdates: [{ id: "p1", name: "Ann", type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: { e2: "Lead" } }],
    });
    main.switchToRelationshipView();
    const view = main.relationshipView;
    const lane = view.lanes[0];
    const row = lane.rows.find((one) => one.id === "e2")!;
    const column = view.groups[0].columns[0];
    const element = doc.getElementById("relationshipContentDiv") as HTMLElement;
    const x = column.xPixel - 20 - view.origin.x;
    const y = lane.top + row.rect.y + row.rect.height / 2 - view.origin.y;
    mouse(element, "mousedown", x, y);
    const items = [...doc.querySelectorAll(".ovIconContextMenu li")].map((item) => item.textContent);
    assert.equal(items[0], "None");
    (doc.querySelector(".ovIconContextMenu li") as HTMLElement).click();
    assert.deepEqual(sentTo("selectedEventsRemoveRelationship"), [[3, "e2", "p1"]]);
  });

  test("a column header dropped on another column of its group moves the entity there; a group name moves its type", () => {
    const main = openTimeline({
      laneTypeName: "None",
      entityUpdates: [
        { id: "p1", name: "Ann", type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: {} },
        { id: "p2", name: "Bo", type: "Person", color: "red", sortOrder: 2, visibleAsColumn: true, relUpdates: {} },
        { id: "c1", name: "Harbour", type: "Place", color: "red", sortOrder: 3, visibleAsColumn: true, relUpdates: {} },
      ],
    });
    main.switchToRelationshipView();
    const view = main.relationshipView;
    const [people, places] = view.groups;
    assert.deepEqual(people.columns.map((column) => column.id), ["p1", "p2"]);
    const name = (selector: string) => doc.querySelector(selector) as HTMLElement;
    const drag = (target: HTMLElement, toX: number) => {
      mouse(target, "mousedown", 10, 60);
      mouse(doc, "mouseup", toX - view.origin.x, 60);
    };
    drag(name('.relationshipEntityName[data-entity-id="p1"]'), people.columns[1].xPixel - 20);
    drag(name('.relationshipEntityName[data-entity-id="p2"]'), places.columns[0].xPixel - 20);
    drag(name('.relationshipColumnGroupName[data-group="Place"]'), people.xPixel - 20);
    assert.deepEqual(sentTo("moveEntityToPositionOfEntity"), [[3, "p1", "p2"]], "a column stays in its group");
    assert.deepEqual(sentTo("moveEntityTypeToPositionOfEntityType"), [[3, "Place", "Person"]]);
  });
});

describe("relationship view navigation", () => {
  // Rows a day apart in three lanes, each lane's dates after the last lane's, so that the rows
  // top down are in date order: Ann's 14 (days 0 to 13), Bo's 14 (days 20 to 33), then 12 events
  // with no person (days 40 to 51), in the lane of events without one.
  const kLanes: [string | null, string, number, number][] = [
    ["p1", "Ann", 14, 0],
    ["p2", "Bo", 14, 20],
    [null, "None", 12, 40],
  ];
  const kHeader = 120;
  const kScrollBar = 24;
  const titles = kLanes.flatMap(([, name, count]) => Array.from({ length: count }, (_, i) => `${name} ${i + 1}`));
  const startOf = (title: string) => {
    const [, , , first] = kLanes.find(([, name]) => title.startsWith(name + " "))!;
    return kJan2000 + (first + Number(title.split(" ")[1]) - 1) * kDay;
  };

  function openRows(): OVMainTimelineApp {
    const events: Record<string, unknown>[] = [];
    const entities: Record<string, unknown>[] = [];
    for (const [person, name, count, first] of kLanes) {
      const relUpdates: Record<string, string> = {};
      for (let i = 0; i < count; i++) {
        const id = "r" + (events.length + 1);
        events.push(event(id, `${name} ${i + 1}`, first + i, 1, String(events.length + 1), person ? { relationships: [{ entityId: person, role: "Lead" }] } : {}));
        if (person) relUpdates[id] = "Lead";
      }
      if (person) entities.push({ id: person, name, type: "Person", color: "red", sortOrder: entities.length + 1, visibleAsColumn: true, relUpdates });
    }
    const app = openTimeline({ laneTypeName: "Person", lanes: { [kEmpty]: false, p1: false, p2: false }, entityUpdates: entities, eventUpdates: events });
    app.switchToRelationshipView();
    // A window 400 pixels high: the rows show in 256 of them.
    app.relationshipView.viewport = { width: 800, height: 400 };
    app.relationshipView.scrollTopToPoint(-kHeader);
    return app;
  }

  // Where the painter drew a block of a layer, from the top of that layer: the layers of rows and
  // lane bars start right below the column header and end above the horizontal scroll bar.
  function drawnTop(layerId: string, block: Element): number {
    const content = doc.getElementById(layerId)!.firstElementChild as HTMLElement;
    const moved = /translate\((-?[\d.e+-]+)px, (-?[\d.e+-]+)px\)/.exec(content.style.transform)!;
    return parseFloat((block as HTMLElement).style.top) + Number(moved[2]);
  }

  // The rows as drawn, top down; `whole` those drawn wholly between the header and the scroll
  // bar, `under` one cut by the header.
  function seen(app: OVMainTimelineApp) {
    const area = app.relationshipView.viewport.height - kHeader - kScrollBar;
    const rows = [...doc.querySelectorAll("#relationship_event_layer .relationshipEventDiv")]
      .map((block) => {
        const top = drawnTop("relationship_event_layer", block);
        return { title: String(app.timeline.findEvent((block as HTMLElement).dataset.id!)!.get("title")), top, bottom: top + parseFloat((block as HTMLElement).style.height) };
      })
      .sort((a, b) => a.top - b.top);
    assert.deepEqual(
      rows.map((row) => row.title),
      titles,
      "every row drawn, in order",
    );
    const whole = rows.filter((row) => row.top >= -0.01 && row.bottom <= area + 0.01);
    const view = app.relationshipView;
    return {
      whole: whole.map((row) => row.title),
      first: whole[0].title,
      last: whole[whole.length - 1].title,
      under: rows.find((row) => row.top < -0.01 && row.bottom > 0.01)?.title,
      // The row a reader takes as the first: the first whose bottom shows below the lane bar's
      // 24 pixels under the header.
      reading: rows.find((row) => row.bottom > 24)!.title,
      // Below the first row, rows past the bottom.
      below: rows.find((row) => row.bottom > area + 0.01)?.title,
      atEnd: view.origin.y >= view.verticalRange.max - view.viewport.height - 0.01,
      atStart: view.origin.y <= view.verticalRange.min + 0.01,
    };
  }

  type Seen = ReturnType<typeof seen>;
  const at = (title: string) => titles.indexOf(title);

  function press(key: string, keyCode: number): void {
    doc.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key, keyCode, which: keyCode, bubbles: true } as any));
  }

  function bar(name: string): void {
    (doc.querySelector("#bookmarks ." + name) as HTMLElement).click();
  }

  function wheelRows(deltaY: number): void {
    doc.getElementById("relationshipContentDiv")!.dispatchEvent(new dom.window.WheelEvent("wheel", { bubbles: true, cancelable: true, clientX: 200, clientY: 300, deltaY }));
  }

  // What native code sends for a date typed into the search field.
  function goToDate(app: OVMainTimelineApp, timestamp: number): void {
    app.applySearchResult(JSON.stringify({ highlightString: "", selectEventId: kEmpty, scrollPosition: timestamp }), true, false);
  }

  test("Page Down and Page Up go on from the last whole row and back to the first, with no row under the header", () => {
    for (const [keys, down, up] of [
      ["keys", () => press("PageDown", 34), () => press("PageUp", 33)],
      ["the bar's Next and Previous", () => bar("bookmarkNext"), () => bar("bookmarkPrevious")],
    ] as [string, () => void, () => void][]) {
      const app = openRows();
      let before: Seen = seen(app);
      assert.equal(before.first, "Ann 1");
      let steps = 0;
      while (before.last !== titles.at(-1) && steps++ < 10) {
        down();
        const after = seen(app);
        const where: string = `${keys}, down from ${before.first} to ${before.last}: ${after.first} to ${after.last}`;
        assert.equal(after.under, undefined, `${where}: no row under the header`);
        assert.ok(at(after.first) <= at(before.last) + 1, `${where}: no row skipped`);
        assert.ok(at(after.first) >= at(before.last) || after.atEnd, `${where}: at most the last row again`);
        assert.ok(at(after.last) > at(before.last), `${where}: rows further down`);
        before = after;
      }
      assert.equal(before.last, titles.at(-1), `${keys}: down to the last row`);
      assert.ok(steps >= 3, `${keys}: a page at a time, ${steps} pages`);
      steps = 0;
      while (!before.atStart && steps++ < 10) {
        up();
        const after = seen(app);
        const where: string = `${keys}, up from ${before.first} to ${before.last}: ${after.first} to ${after.last}`;
        assert.equal(after.under, undefined, `${where}: no row under the header`);
        assert.ok(at(after.last) >= at(before.first) - 1, `${where}: no row skipped`);
        assert.ok(at(after.last) <= at(before.first) || after.atStart, `${where}: at most the first row again`);
        before = after;
      }
      assert.ok(before.atStart && before.first === "Ann 1", `${keys}: back up to the first lane's bar: ${before.first}`);
    }
  });

  test("going somewhere puts its row first below the header, or in sight at the end", () => {
    const cases: [string, (app: OVMainTimelineApp) => void, string | ((before: Seen) => string)][] = [
      ["a date between two rows' starts: the row before", (app) => goToDate(app, startOf("Bo 5") + 12 * 3600), "Bo 5"],
      ["a date at a row's start: the row before that one", (app) => goToDate(app, startOf("Bo 9")), "Bo 8"],
      ["a date between two lanes", (app) => goToDate(app, startOf("None 1") - 3 * kDay), "Bo 14"],
      ["a date before every row", (app) => goToDate(app, startOf("Ann 1") - kDay), "Ann 1"],
      ["a date after every row: the last", (app) => goToDate(app, startOf("None 12") + kDay), "None 12"],
      ["First", () => bar("bookmarkFirst"), "Ann 1"],
      ["Last", () => bar("bookmarkLast"), "None 12"],
      ["Next: the first row not shown whole", () => bar("bookmarkNext"), (before) => before.below!],
      ["Bo's lane", (app) => app.relationshipView.scrollToLane("p2"), "Bo 1"],
    ];
    for (const [name, go, expected] of cases) {
      const app = openRows();
      // Somewhere in Ann's rows, one cut by the header.
      wheelRows(133);
      const before = seen(app);
      assert.ok(before.under, "a row under the header to begin with");
      go(app);
      const after = seen(app);
      const row = typeof expected === "string" ? expected : expected(before);
      assert.equal(after.under, undefined, `${name}: no row under the header`);
      if (after.atEnd) assert.ok(after.whole.includes(row), `${name}: ${row} in sight at the end: ${after.whole}`);
      else assert.equal(after.first, row, `${name}: ${row} first below the header`);
      if (name === "First" || name === "Bo's lane") {
        const lane = doc.querySelector(`#relationship_lane_layer .laneHeaderDiv[data-lane-id="${name === "First" ? "p1" : "p2"}"]`)!;
        assert.equal(drawnTop("relationship_lane_layer", lane), 0, `${name}: its lane's bar right below the header`);
      }
    }
  });

  test("a bookmark made here brings back the row read first; one made in the timeline view its date's row", () => {
    const app = openRows();
    const view = app.relationshipView;
    const made: [string, number][] = [];
    for (const move of [() => press("PageDown", 34), () => wheelRows(45), () => wheelRows(7), () => wheelRows(150)]) {
      move();
      const here = seen(app).reading;
      app.showAddBookmarkModal();
      app.dialogView<OVEnterNameView>("enterNameModal")!.callback!(here);
      const [[, name, timestamp]] = sentTo("addBookmark").slice(-1) as [number, string, number][];
      assert.equal(timestamp, startOf(here), `the bookmark at ${here} holds its start, the date the timeline view centres`);
      assert.equal(Math.round(app.defaultTimestamp()), startOf(here), `Add Event's date is the same row's: ${here}`);
      made.push([name, timestamp]);
    }
    // A bookmark made in the timeline view holds the date at its centre.
    app.switchToTimelineView();
    app.timelineView.scrollTopLeftToPoint((startOf("Bo 3") + 6 * 3600) / kDay - app.timelineView.viewport.width / 2, 0);
    app.showAddBookmarkModal();
    app.dialogView<OVEnterNameView>("enterNameModal")!.callback!("Bo 3");
    const [[, , centre]] = sentTo("addBookmark").slice(-1) as [number, string, number][];
    made.push(["Bo 3", centre]);
    app.switchToRelationshipView();
    view.viewport = { width: 800, height: 400 };
    app.loadNewData(base64({ bookmarks: made.map(([name, timestamp], i) => ({ id: "b" + i, name, timestamp, scale: kDay })) }));
    for (const [i, [name]] of made.entries()) {
      press("Home", 36);
      (doc.querySelector(`#bookmarks .bookmarkItem[data-id="b${i}"] .bookmarkName`) as HTMLElement).click();
      const after = seen(app);
      assert.equal(after.under, undefined, `${name}: no row under the header`);
      assert.equal(after.first, name, `the bookmark "${name}" brings ${name} first below the header`);
    }
    // And the timeline view centres a bookmark made here at its row's date.
    app.switchToTimelineView();
    (doc.querySelector('#bookmarks .bookmarkItem[data-id="b1"] .bookmarkName') as HTMLElement).click();
    for (let i = 0; i < 1100; i++) mock.timers.tick(1);
    assert.ok(Math.abs(app.timelineView.centerTimestamp() - made[1][1]) < kDay / 2, "the timeline view centres its date");
  });

  test("in the flattened tree, Select Next and Previous Event go down and up the rows as drawn", () => {
    // The display ids run against the rows (the last row has id 1), so an order by id would walk
    // them backwards.
    const events: Record<string, unknown>[] = [];
    const relUpdates: Record<string, Record<string, string>> = { p1: {}, p2: {} };
    for (const [person, name, count, first] of kLanes) {
      for (let i = 0; i < count; i++) {
        const id = "r" + (events.length + 1);
        events.push(event(id, `${name} ${i + 1}`, first + i, 1, String(100 - events.length), person ? { relationships: [{ entityId: person, role: "Lead" }] } : {}));
        if (person) relUpdates[person][id] = "Lead";
      }
    }
    const entities = ["p1", "p2"].map((id, index) => ({ id, name: kLanes[index][1], type: "Person", color: "red", sortOrder: index + 1, visibleAsColumn: true, relUpdates: relUpdates[id] }));
    const app = openTimeline({ laneTypeName: "Person", lanes: { [kEmpty]: false, p1: false, p2: false }, entityUpdates: entities, eventUpdates: events });
    app.switchToRelationshipView();
    app.setRelationshipViewTreeFlattened(true);
    app.relationshipView.viewport = { width: 800, height: 4000 };
    app.relationshipView.scrollTopToPoint(-kHeader);
    const titleOf = (id: string) => String(app.timeline.findEvent(id)!.get("title"));
    // The rows top down as the painter drew them.
    const drawn = [...doc.querySelectorAll("#relationship_event_layer .relationshipEventDiv")]
      .map((block) => ({ title: titleOf((block as HTMLElement).dataset.id!), top: drawnTop("relationship_event_layer", block) }))
      .sort((a, b) => a.top - b.top)
      .map((row) => row.title);
    assert.deepEqual(drawn, titles);
    const walk = (step: () => void) => {
      const order = [titleOf(app.timeline.selectedEvents[0])];
      for (let k = 1; k < titles.length; k++) {
        step();
        order.push(titleOf(app.timeline.selectedEvents[0]));
      }
      return order;
    };
    app.timeline.selectEventsWithIDs([String(events[0].id)]);
    assert.deepEqual(walk(() => app.selectNextEvent()), titles);
    assert.deepEqual(walk(() => app.selectPreviousEvent()), [...titles].reverse());
  });

  test("rows that shrink under a view at their end leave it at their new end, not past it", () => {
    const app = openRows();
    press("End", 35);
    // View > Collapse All Groups: three lane bars are left, each 24 pixels high.
    app.collapseAllLanes();
    const bars = [...doc.querySelectorAll("#relationship_lane_layer .laneHeaderDiv")].map((block) => drawnTop("relationship_lane_layer", block));
    assert.deepEqual(bars, [0, 24, 48], "the lane bars right below the header");
  });

  test("the first row below the header takes a click on its top line", () => {
    const app = openRows();
    press("PageDown", 34);
    const first = seen(app).first;
    // 5 pixels into the row, right below the header (the view's element is at the page's corner).
    const element = doc.getElementById("relationshipContentDiv")!;
    mouse(element, "mousedown", 200, kHeader + 5);
    mouse(doc, "mouseup", 200, kHeader + 5);
    assert.deepEqual(
      app.timeline.selectedEvents.map((id) => app.timeline.findEvent(id)!.get("title")),
      [first],
    );
    // The header itself still only clears the selection.
    mouse(element, "mousedown", 200, kHeader - 5);
    mouse(doc, "mouseup", 200, kHeader - 5);
    assert.deepEqual(app.timeline.selectedEvents, []);
  });

  test("an event chosen elsewhere is brought whole into sight, also from under the header; one in sight stays put", () => {
    const cases: [string, string, (app: OVMainTimelineApp, id: string) => void][] = [
      ["found by the search, far below", "None 3", (app, id) => app.applySearchResult(JSON.stringify({ highlightString: "None", selectEventId: id }), true, false)],
      ["found by the search, under the header", "Ann 6", (app, id) => app.applySearchResult(JSON.stringify({ highlightString: "Ann", selectEventId: id }), true, false)],
      ["selected by native code, under the header", "Ann 6", (app, id) => app.loadNewData(base64({ selectedEvents: [id] }))],
      [
        "Select Next Event from the last whole row",
        "Bo 4",
        (app) => {
          app.timeline.selectEventsWithIDs([idOf(app, "Bo 3")]);
          app.selectNextEvent();
        },
      ],
      ["found by the search, in sight", "Ann 12", (app, id) => app.applySearchResult(JSON.stringify({ highlightString: "Ann", selectEventId: id }), true, false)],
    ];
    function idOf(app: OVMainTimelineApp, title: string): string {
      return String(app.timeline.flattenedEventList().find((one) => one.get("title") === title)!.id);
    }
    for (const [name, title, choose] of cases) {
      const app = openRows();
      // Ann 6 under the header, Ann 12 in sight, Bo 3 the last whole row, Bo 4 cut by the bottom.
      wheelRows(133);
      const before = seen(app);
      assert.deepEqual([before.under, before.last, before.below], ["Ann 6", "Bo 3", "Bo 4"]);
      const origin = app.relationshipView.origin.y;
      choose(app, idOf(app, title));
      const after = seen(app);
      assert.ok(after.whole.includes(title), `${name}: ${title} whole in sight: ${after.whole}`);
      if (before.whole.includes(title)) assert.equal(app.relationshipView.origin.y, origin, `${name}: the view stays`);
    }
  });
});

describe("a field being edited beside the views", () => {
  // The inspector's title for "Launch", typed into and not yet left, with "Launch" selected.
  function typeTitle(app: OVMainTimelineApp): void {
    app.timeline.selectEventsWithIDs(["e2"]);
    app.setInspectorData(base64({ enabled: true, eventIds: ["e2"], displayEventIds: ["2"], title: "Launch" }));
    const title = app.inspectorView.titleInput;
    title.focus();
    title.value = "Launch day";
    title.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
    sent.length = 0;
  }

  const presses: [string, (app: OVMainTimelineApp) => void][] = [
    [
      "an event",
      (app) => {
        const p = pointOf(app, "e1");
        mouse(wrapper("e1"), "mousedown", p.x, p.y);
        mouse(doc, "mouseup", p.x, p.y);
      },
    ],
    [
      "the empty canvas",
      (app) => {
        const y = app.timelineViewModel.displayLanes[0].top + 300;
        mouse(canvas(), "mousedown", 700, y);
        mouse(doc, "mouseup", 700, y);
      },
    ],
    [
      "a row of the relationship view",
      (app) => {
        app.switchToRelationshipView();
        const view = app.relationshipView;
        view.element!.getBoundingClientRect = () => ({ left: 0, top: 0, right: 800, bottom: 600, width: 800, height: 600, x: 0, y: 0, toJSON() {} }) as DOMRect;
        const [lane] = view.lanes;
        const row = lane.rows.find((one) => one.id === "e1")!;
        const y = lane.top + row.rect.y + row.rect.height / 2 - view.origin.y;
        mouse(view.element!, "mousedown", row.rect.x + 5, y);
        mouse(doc, "mouseup", row.rect.x + 5, y);
      },
    ],
  ];

  test("a click on the views leaves it once the press ends, after the view changed the selection", () => {
    for (const [name, press] of presses) {
      const app = openTimeline();
      typeTitle(app);
      press(app);
      assert.equal(doc.activeElement, doc.body, name + ": the field is left");
      const names = sent.map(([call]) => call);
      const selection = names.indexOf("selectionChanged");
      assert.ok(selection >= 0, name + ": the selection changed: " + JSON.stringify(names));
      // Its update carries the selection native code knows, which must be the new one.
      assert.deepEqual(sentTo("setSelectedEventsTitle"), [[3, "e2", "Launch day"]], name + ": the text goes to the event it was typed for");
      assert.ok(names.indexOf("setSelectedEventsTitle") > selection, name + ": the text goes after the selection: " + JSON.stringify(names));
    }
  });

  // The inspector of "Launch" with a yes/no property and a list property.
  function inspectorControls(app: OVMainTimelineApp): void {
    const properties = [
      { propertyId: "p1", name: "Complete", type: "boolean", sortOrder: 1 },
      { propertyId: "p2", name: "Mood", type: "list", sortOrder: 2, options: [{ name: "Calm", uuid: "o1" }] },
    ];
    app.setInspectorTemplate(base64({ properties }));
    app.timeline.selectEventsWithIDs(["e2"]);
    app.setInspectorData(base64({ enabled: true, eventIds: ["e2"], displayEventIds: ["2"], title: "Launch", allowEditProperty: { p1: true, p2: true } }));
    sent.length = 0;
  }

  test("a click on the views leaves a box, a list or a button that has the focus, once the press ends", () => {
    const controls: [string, (app: OVMainTimelineApp) => HTMLElement][] = [
      ["a yes/no box", (app) => app.inspectorView.propertyPage.fields.get("p1")!.input!],
      ["a list of options", (app) => app.inspectorView.propertyPage.fields.get("p2")!.dropdown!.element],
      ["the colour list", (app) => app.inspectorView.colorDropdown.element],
      ["the parent list", (app) => app.inspectorView.parentDropdown.element],
      ["a tab of the inspector", (app) => app.inspectorView.tabButtons.get("values")!],
    ];
    for (const [place, press] of presses) {
      for (const [name, control] of controls) {
        const app = openTimeline();
        inspectorControls(app);
        const element = control(app);
        element.focus();
        assert.equal(doc.activeElement, element, name + " has the focus");
        press(app);
        assert.equal(doc.activeElement, doc.body, `a click on ${place} leaves ${name}`);
        assert.ok(sentTo("selectionChanged").length > 0, `a click on ${place} still selects`);
      }
    }
  });

  test("while the press is held the field keeps the focus and sends nothing", () => {
    const app = openTimeline();
    typeTitle(app);
    const p = pointOf(app, "e1");
    mouse(wrapper("e1"), "mousedown", p.x, p.y);
    assert.equal(doc.activeElement, app.inspectorView.titleInput);
    assert.deepEqual(sentTo("setSelectedEventsTitle"), []);
    mouse(doc, "mouseup", p.x, p.y);
    assert.equal(doc.activeElement, doc.body);
    assert.equal(sentTo("setSelectedEventsTitle").length, 1);
  });
});
