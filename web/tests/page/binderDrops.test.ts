import { dom, installBridge, sent, sentTo, base64, bridgeArguments } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import $ from "jquery";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import { OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { readJson } from "./calendarSupport";

// Binder items dropped on the timeline become events where they are dropped; timeline events
// dragged out to the left become the binder's drag.
const page = dom.window as any;
const doc = dom.window.document;
const kEmpty = "00000000-0000-0000-0000-000000000000";
const kDay = 86400;
const calendar = readJson("calendar", "tests", "fixtures", "shared_calendar", "arithmetic.json").calendars[0].calendar;
// 1 January 2000 in the default calendar: days from 1 January of year 1 (proleptic Gregorian, as
// Python's date.toordinal counts) times a day's seconds.
const kJan2000 = (730120 - 1) * kDay;
const kMonths = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

// The page's text for the day that many days after 1 January 2000, worked out by JavaScript's own
// calendar rather than the page's.
function dayText(daysAfter: number): string {
  const date = new Date(Date.UTC(2000, 0, 1) + daysAfter * kDay * 1000);
  return date.getUTCDate() + " " + kMonths[date.getUTCMonth()] + " " + date.getUTCFullYear();
}

// At one day per pixel the timeline view rounds a pixel's date down to its week, which the
// default calendar starts on Sunday.
function weekText(daysAfter: number): string {
  const weekday = new Date(Date.UTC(2000, 0, 1) + daysAfter * kDay * 1000).getUTCDay();
  return dayText(daysAfter - weekday);
}

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "Date"], now: 1000000 });
  installBridge();
  const bridge = page.ApplicationInterface;
  page.ApplicationInterface = new Proxy(bridge, {
    get(target, name: string) {
      if (name in target) return target[name];
      return (...args: unknown[]) => sent.push([name, ...bridgeArguments(args)]);
    },
  });
  page.isOrvelWebExport = false;
  page.mainApp = null;
});
afterEach(() => mock.timers.reset());

function event(id: string, title: string, startDays: number, displayId: string) {
  return { id, title, displayId, startTS: kJan2000 + startDays * kDay, endTS: kJan2000 + (startDays + 1) * kDay, precision: OVTimeUnit.DAY, dateString: "day " + startDays, color: "blue" };
}

function openTimeline(): OVMainTimelineApp {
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
      displayTemplate: { layout: "cascade", scrollingBehaviour: "bounce", showEventId: false, showEventDate: false, showTodayLine: false, skin: "dark", size: 100, moreInfoLeftColumn: [], moreInfoRightColumn: [] },
      lanes: { [kEmpty]: false },
      laneTypeName: "None",
      eventUpdates: [event("e1", "Meeting", 0, "1"), event("e2", "Launch", 30, "2"), event("e3", "Review", 200, "3")],
    }),
  );
  mock.timers.tick(0);
  sent.length = 0;
  return app;
}

function binderNode(id: string, status: string, type = "document") {
  return { id, itemId: id, text: id, type, li_attr: { class: status, title: "" }, data: { status }, children: [] };
}

const kBinder = {
  binderTree: [binderNode("new1", "syncStatusNewItem"), binderNode("new2", "syncStatusIgnored", "folder"), binderNode("same", "syncStatusUnchanged"), binderNode("research", "syncStatusNewItem", "research")],
  warningsTree: [],
  eventsTree: [],
  linkedEvents: [],
  projectName: "Harbour",
  projectType: "Scrivener",
};

// Opens the binder beside the timeline and waits until its tree has drawn.
async function openBinder(app: OVMainTimelineApp): Promise<any> {
  const treeElement = doc.querySelector("#syncBinder .syncBinderTree")!;
  mock.timers.reset();
  const drawn = new Promise<void>((resolve) => $(treeElement).one("refresh.jstree", () => resolve()));
  app.showSyncBinder(0, 300, base64(kBinder), "", 0);
  await drawn;
  sent.length = 0;
  return ($(treeElement) as any).jstree(true);
}

function createCalls(): unknown[][] {
  return sentTo("createEventsFromSyncItems");
}

describe("binder items dropped on the timeline view", () => {
  test("the date under the pointer and the lane under it, or no lane below every lane", () => {
    const app = openTimeline();
    const view = app.timelineView;
    const lane = app.timelineViewModel.displayLanes[0];
    // The canvas starts at the window's corner in this page; one pixel is one day.
    const cases = [
      { x: 150, y: lane.top + 10, date: weekText(view.origin.x + 150 - kJan2000 / kDay), lane: kEmpty },
      { x: 400, y: lane.top + lane.height - 1, date: weekText(view.origin.x + 400 - kJan2000 / kDay), lane: kEmpty },
      { x: 150, y: lane.top + lane.height + 200, date: weekText(view.origin.x + 150 - kJan2000 / kDay), lane: "" },
    ];
    for (const c of cases) {
      sent.length = 0;
      view.dropSyncItem("new1,new2", c.x, c.y);
      assert.deepEqual(createCalls(), [[3, "new1,new2", c.date, c.lane]], JSON.stringify(c));
    }
  });
});

describe("binder items dropped on the relationship view", () => {
  test("above the first row a unit before it, below the last a unit after it, outside the lanes the default date", () => {
    const app = openTimeline();
    app.switchToRelationshipView();
    mock.timers.tick(10);
    const view = app.relationshipView;
    const [lane] = view.lanes;
    const rows = lane.rows;
    // Window y of a content y: the rows start below the entity header, which the origin holds.
    const at = (contentY: number) => contentY - view.origin.y;
    const cases = [
      { y: at(lane.top + rows[0].rect.y + 2), date: dayText(-1), lane: kEmpty },
      { y: at(lane.top + rows[2].rect.y + rows[2].rect.height - 1), date: dayText(201), lane: kEmpty },
      { y: at(lane.top + lane.height + 300), date: app.defaultRangeString(), lane: "" },
    ];
    for (const c of cases) {
      sent.length = 0;
      view.dropSyncItem("new1", 300, c.y);
      assert.deepEqual(createCalls(), [[3, "new1", c.date, c.lane]], JSON.stringify(c));
    }
  });
});

describe("a binder drag over the page", () => {
  // jstree's drag reports: over an element, with the nodes of the binder's tree.
  function dragOver(tree: any, nodes: string[], target: Element, x: number, y: number) {
    const helper = $('<div class="jstree-default"><i class="jstree-icon jstree-er"></i>x</div>');
    const data = { data: { jstree: true, origin: tree, nodes }, event: { target, pageX: x, pageY: y, clientX: x, clientY: y }, helper };
    $(doc).trigger("dnd_move.vakata", [data]);
    return { helper, data };
  }

  test("the helper says yes over the canvas only for new or ignored items outside the fixed folders", async () => {
    const app = openTimeline();
    const tree = await openBinder(app);
    const canvas = doc.getElementById("timelineContentUnderHeader") ?? doc.getElementById("mainTimelineContentDiv")!;
    const cases = [
      { nodes: ["new1"], target: canvas, ok: true },
      { nodes: ["new1", "new2"], target: canvas, ok: true },
      { nodes: ["new1", "same"], target: canvas, ok: false },
      { nodes: ["research"], target: canvas, ok: false },
      { nodes: ["new1"], target: doc.querySelector("#syncBinder .syncBinderTree")!, ok: false },
    ];
    for (const c of cases) {
      const { helper } = dragOver(tree, c.nodes, c.target, 500, 40);
      const icon = helper.find(".jstree-icon");
      assert.equal(icon.hasClass("jstree-ok"), c.ok, JSON.stringify(c.nodes));
      assert.equal(icon.hasClass("jstree-er"), !c.ok, JSON.stringify(c.nodes));
    }
  });

  test("a drop on the canvas goes to the view of the current mode, which makes the events", async () => {
    const app = openTimeline();
    const tree = await openBinder(app);
    const viewCases = [
      { relationship: false, content: "mainTimelineContentDiv" },
      { relationship: true, content: "relationshipContentDiv" },
    ];
    for (const c of viewCases) {
      if (c.relationship) app.switchToRelationshipView();
      mock.timers.reset();
      const timeline: string[] = [];
      const relationship: string[] = [];
      const keepT = app.timelineView.dropSyncItem;
      const keepR = app.relationshipView.dropSyncItem;
      app.timelineView.dropSyncItem = (ids: string, x: number, y: number) => void timeline.push([ids, x, y].join());
      app.relationshipView.dropSyncItem = (ids: string, x: number, y: number) => void relationship.push([ids, x, y].join());
      const target = doc.getElementById(c.content)!;
      const { data } = dragOver(tree, ["new1", "new2"], target, 520, 70);
      $(doc).trigger("dnd_stop.vakata", [data]);
      // Refused items make nothing.
      const refused = dragOver(tree, ["same"], target, 520, 70);
      $(doc).trigger("dnd_stop.vakata", [refused.data]);
      app.timelineView.dropSyncItem = keepT;
      app.relationshipView.dropSyncItem = keepR;
      assert.deepEqual(c.relationship ? relationship : timeline, ["new1,new2,520,70"], "relationship mode " + c.relationship);
      assert.deepEqual(c.relationship ? timeline : relationship, []);
    }
  });

  test("a drop in the timeline view sends the items with the date under the pointer", async () => {
    const app = openTimeline();
    const tree = await openBinder(app);
    const view = app.timelineView;
    const lane = app.timelineViewModel.displayLanes[0];
    const x = 120;
    const { data } = dragOver(tree, ["new2"], doc.getElementById("mainTimelineContentDiv")!, x, lane.top + 5);
    $(doc).trigger("dnd_stop.vakata", [data]);
    assert.deepEqual(createCalls(), [[3, "new2", weekText(view.origin.x + x - kJan2000 / kDay), kEmpty]]);
  });
});

describe("timeline events dragged out to the left", () => {
  function mouse(target: EventTarget, type: string, x: number, y: number): void {
    target.dispatchEvent(new dom.window.MouseEvent(type, { clientX: x, clientY: y, bubbles: true, button: 0 }));
  }

  // Where an event's marker lies in the window.
  function pointOf(app: OVMainTimelineApp, id: string): { x: number; y: number } {
    const view = app.timelineView;
    const left = doc.getElementById("timelineContentUnderHeader")!.getBoundingClientRect().left;
    for (const lane of app.timelineViewModel.displayLanes) {
      for (const node of lane.nodes) if (node.id === id) return { x: left + node.startPixel - view.origin.x + 2, y: lane.top + node.totalRect.origin.y + 10 - view.origin.y };
    }
    throw new Error("no node " + id);
  }

  const cases = [
    { name: "one event carries its title", selected: ["e2"], binder: true, label: "Launch" },
    { name: "two events are counted", selected: ["e1", "e2"], binder: true, label: "Sync 2 new events" },
    { name: "without the binder the drag stays the view's", selected: ["e2"], binder: false, label: null },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const app = openTimeline();
      if (c.binder) await openBinder(app);
      const received: { nodes: string[]; label: string }[] = [];
      app.syncBinderView!.receiveDrag = (_event: Event, data: any, label: string) => void received.push({ nodes: data.nodes.map((n: { id: string }) => n.id), label });
      app.timeline.selectEventsWithIDs(c.selected);
      // Laid out as the window lays it out: the canvas starts right of the binder.
      const canvas = doc.getElementById("timelineContentUnderHeader")!;
      const left = c.binder ? 300 : 0;
      canvas.getBoundingClientRect = () => ({ left, top: 0, right: left + 800, bottom: 600, width: 800, height: 600, x: left, y: 0, toJSON() {} }) as DOMRect;
      const p = pointOf(app, "e2");
      const wrapper = doc.querySelector('.eventDivWrapper[data-id="e2"]')!;
      mouse(wrapper, "mousedown", p.x, p.y);
      mouse(doc, "mousemove", p.x - 20, p.y);
      mouse(doc, "mousemove", left - 10, p.y);
      mouse(doc, "mouseup", left - 10, p.y);
      if (c.label === null) {
        assert.deepEqual(received, []);
        return;
      }
      assert.deepEqual(received, [{ nodes: c.selected, label: c.label }]);
      // The view's own drag ended there: nothing moved.
      assert.deepEqual(sent.filter(([name]) => String(name).startsWith("move") || String(name).startsWith("copy")), []);
    });
  }
});

describe("relationship rows dragged out to the left", () => {
  test("the selected event goes to the binder's drag with its title", async () => {
    const app = openTimeline();
    await openBinder(app);
    app.switchToRelationshipView();
    mock.timers.reset();
    const view = app.relationshipView;
    const received: { nodes: string[]; label: string }[] = [];
    app.syncBinderView!.receiveDrag = (_event: Event, data: any, label: string) => void received.push({ nodes: data.nodes.map((n: { id: string }) => n.id), label });
    // Laid out as the window lays it out: the rows start right of the binder.
    const element = view.element!;
    element.getBoundingClientRect = () => ({ left: 300, top: 0, right: 1100, bottom: 600, width: 800, height: 600, x: 300, y: 0, toJSON() {} }) as DOMRect;
    const [lane] = view.lanes;
    const row = lane.rows.find((one) => one.id === "e2")!;
    const y = lane.top + row.rect.y + row.rect.height / 2 - view.origin.y;
    element.dispatchEvent(new dom.window.MouseEvent("mousedown", { clientX: 300 + row.rect.x + 5, clientY: y, bubbles: true, button: 0 }));
    assert.deepEqual(app.timeline.selectedEvents, ["e2"]);
    doc.dispatchEvent(new dom.window.MouseEvent("mousemove", { clientX: 290, clientY: y, bubbles: true, button: 0 }));
    doc.dispatchEvent(new dom.window.MouseEvent("mouseup", { clientX: 290, clientY: y, bubbles: true, button: 0 }));
    assert.deepEqual(received, [{ nodes: ["e2"], label: "Launch" }]);
    assert.deepEqual(sentTo("moveEventWithIdToTimestamp"), []);
  });
});
