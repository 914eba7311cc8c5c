import { dom, installBridge, sent, base64, bridgeArguments } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import { OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { readJson, sourcePath } from "./calendarSupport";
import { readFileSync } from "node:fs";
import { OVSwatchColors, cssColor } from "../../src/timeline/view/OVSwatchColors";
import { OVRenderLevel } from "../../src/timeline/view/OVTimelineViewPainter";
import { kSwatches } from "../../src/dialogs/OVTemplateEditorData";
import { OVRelationshipViewPainter } from "../../src/timeline/view/OVRelationshipViewPainter";

const page = dom.window as any;
const doc = dom.window.document;
const kEmpty = "00000000-0000-0000-0000-000000000000";
const kDay = 86400;
const kJan2000 = (730120 - 1) * kDay;
const calendar = readJson("calendar", "tests", "fixtures", "shared_calendar", "arithmetic.json").calendars[0].calendar;
const kHostile = '<img src=x onerror="window.__ran=1">';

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
  page.__ran = 0;
  doc.body.className = "dark windows";
});

afterEach(() => mock.timers.reset());

function event(id: string, title: string, startDays: number, lengthDays: number, displayId: string, extra: Record<string, unknown> = {}) {
  return { id, title, displayId, startTS: kJan2000 + startDays * kDay, endTS: kJan2000 + (startDays + lengthDays) * kDay, precision: OVTimeUnit.DAY, dateString: "day " + startDays, color: "blue", ...extra };
}

const kSettings = { layout: "cascade", scrollingBehaviour: "bounce", showEventId: false, showEventDate: true, showTodayLine: true, skin: "light", size: 100, moreInfoLeftColumn: [], moreInfoRightColumn: [] };

function open(update: Record<string, unknown>): OVMainTimelineApp {
  page.setTimelineDocumentId(3);
  page.buildApp();
  page.mainApp.setForWindows();
  page.createToolbar();
  const app = page.mainApp as OVMainTimelineApp;
  app.loadNewData(base64({ timelineType: "date", calendar, unitScale: kDay, startPixel: kJan2000 / kDay - 100, displayTemplate: kSettings, laneTypeName: "Person", ...update }));
  mock.timers.tick(0);
  return app;
}

// A parent with a child, a plain event and an entity lane of its own.
function parentUpdate(collapsedPerson = false) {
  return {
    lanes: { [kEmpty]: false, p1: collapsedPerson },
    entityUpdates: [{ id: "p1", name: "Ann", type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: { e2: "Lead", e3: "Lead" } }],
    eventUpdates: [
      event("e1", "Voyage", 0, 20, "1", { childUpdates: [event("c1", "Landfall", 5, 1, "1.1")] }),
      event("e2", "Launch", 30, 1, "2", { relationships: [{ entityId: "p1", entityName: "Ann", role: "Lead", age: "", shortAge: "", color: "red", percent: 1 }] }),
      event("e3", "Review", 40, 1, "3", { relationships: [{ entityId: "p1", entityName: "Ann", role: "Lead", age: "", shortAge: "", color: "red", percent: 1 }] }),
    ],
  };
}

describe("painter", () => {
  test("the elements carry the class names the style sheet is written against", () => {
    open(parentUpdate());
    const classes = [
      "laneG",
      "bgBoundsStart",
      "bgBoundsEnd",
      "laneDivWrapper",
      "laneHeaderDiv",
      "laneDivArrow",
      "laneDivLabel",
      "eventDivWrapper",
      "markerSvg",
      "parentStack1",
      "parentStack2",
      "childRectDiv",
      "eventContentWrapper",
      "eventTitle",
      "eventDate",
      "showMoreSpan",
      "parentBulletSpan",
      "dependencyG",
      "timeHdrG",
      "timeHdr",
      "timeHdrBottomLine",
      "timeHdrLabel",
      "timeHdrLine",
      "timeHdrNowG",
      "timeHdrNowRect",
      "timeHdrNowLabel",
      "timeHdrNowLine",
      "contextBarG",
      "contextBar",
      "contextBarDot",
      "contextLensImage",
      "scrollTrack",
      "scrollknob",
    ];
    const missing = classes.filter((name) => !doc.querySelector("." + name));
    assert.deepEqual(missing, []);
    assert.equal(doc.querySelector(".timeHdrNowLabel")?.textContent, "NOW");
    const lens = [...doc.querySelectorAll(".contextLensImage")].map((image) => image.getAttribute("href"));
    assert.deepEqual(lens, ["skins/light/lens-left-arrow.png", "skins/light/lens-middle.png", "skins/light/lens-right-arrow.png"]);
    assert.ok(doc.querySelector('.eventDivWrapper.parent[data-id="e1"]'), "a parent is marked");
    assert.ok(doc.body.classList.contains("light") && !doc.body.classList.contains("dark"), "exactly the skin's class");
  });

  test("a skin named by a hostile document draws the default skin's lens, never images outside the skins", () => {
    for (const skin of ["../../escaped", "dark/../../../escaped", "/etc", "C:\\x"]) {
      open({ ...parentUpdate(), displayTemplate: { ...kSettings, skin } });
      const lens = [...doc.querySelectorAll(".contextLensImage")].map((image) => image.getAttribute("href"));
      assert.deepEqual(lens, ["skins/dark/lens-left-arrow.png", "skins/dark/lens-middle.png", "skins/dark/lens-right-arrow.png"], skin);
    }
  });

  test("the context bar covers each dot's rectangle, in one path per colour, colours in the order first used", () => {
    const app = open(parentUpdate());
    const view = app.timelineView as any;
    // Unordered colours, a colour coming back after others, no colour, dots shorter than 2 pixels
    // and of no length, places and lengths that are not whole, dots overlapping, touching and
    // apart, one inside another, and (blue) overlapping dots out of order.
    const dots = [
      { start: 10.25, stop: 30.5, color: "red" },
      { start: -4, stop: -4, color: null },
      { start: 12, stop: 12.5, color: "red" },
      { start: 1 / 3, stop: 100.1, color: "blue" },
      { start: 50, stop: 70, color: null },
      { start: 60, stop: 61 + 1 / 7, color: "red" },
      { start: 61 + 1 / 7, stop: 80, color: "red" },
      { start: 90, stop: 90, color: "red" },
      { start: 91, stop: 95, color: "red" },
      { start: 92, stop: 93, color: "red" },
      { start: -3, stop: 0.5, color: "blue" },
      { start: 200, stop: 201, color: "blue" },
      { start: 150, stop: 199.5, color: "blue" },
    ];
    // Sorts and joins intervals: the region a colour's rectangles cover, however they were drawn.
    const union = (intervals: number[][]) => {
      const sorted = intervals.map((i) => [...i]).sort((a, b) => a[0] - b[0]);
      const joined: number[][] = [];
      for (const [a, b] of sorted) {
        const last = joined[joined.length - 1];
        if (last && a <= last[1] + 1e-9) last[1] = Math.max(last[1], b);
        else joined.push([a, b]);
      }
      return joined;
    };
    for (const factor of [1, 2, 1.5]) {
      // Handed over as the view does: numbers in arrays, each colour by its rank among the colours.
      const colours = [...new Set(dots.map((dot) => dot.color))];
      const contextDots = {
        count: dots.length,
        starts: Float64Array.from(dots, (dot) => dot.start),
        stops: Float64Array.from(dots, (dot) => dot.stop),
        ranks: Int32Array.from(dots, (dot) => colours.indexOf(dot.color)),
        colours,
      };
      view.painter.paint({ ...view.paintState(), level: OVRenderLevel.DATA, physicalScaleFactor: factor, contextDots });
      // Each dot from 5 to 13 pixels down the bar, at least 2 pixels wide.
      const expected = new Map<string, number[][]>();
      for (const dot of dots) {
        const x = dot.start * factor;
        const w = Math.max(2, dot.stop - dot.start) * factor;
        const key = dot.color ?? "";
        expected.set(key, [...(expected.get(key) ?? []), [x, x + w]]);
      }
      const paths = [...doc.querySelectorAll("#contextLayer path.contextBarDot")] as SVGPathElement[];
      assert.deepEqual(
        paths.map((path) => path.style.fill),
        [...expected.keys()].map((colour) => (colour ? fillOf(colour) : "")),
        `factor ${factor}: one path per colour in order`,
      );
      paths.forEach((path, index) => {
        const colour = [...expected.keys()][index];
        const drawn: number[][] = [];
        const d = path.getAttribute("d")!;
        // Every rectangle drawn clockwise: across, down, back the same width.
        const rectangle = /M([^,]+),([^h]+)h([^v]+)v([^h]+)h([^z]+)z/g;
        let length = 0;
        for (const m of d.matchAll(rectangle)) {
          const [x, y, w, h, back] = m.slice(1).map(Number);
          assert.deepEqual([y, h, back], [5 * factor, 8 * factor, -w], `factor ${factor} ${colour}: ${m[0]}`);
          drawn.push([x, x + w]);
          length += m[0].length;
        }
        assert.equal(length, d.length, `factor ${factor} ${colour}: nothing but rectangles`);
        const want = union(expected.get(colour)!);
        const got = union(drawn);
        assert.equal(got.length, want.length, `factor ${factor} ${colour}: ${JSON.stringify(got)} for ${JSON.stringify(want)}`);
        got.forEach(([a, b], k) => {
          assert.ok(Math.abs(a - want[k][0]) < 1e-9 && Math.abs(b - want[k][1]) < 1e-9, `factor ${factor} ${colour}: ${a}..${b}`);
        });
        if (colour === "red") {
          // Dots that come together in start order, as the view hands them, and overlap or touch
          // make one rectangle; a dot after another colour starts its own, and a lone dot is
          // written as it always was.
          assert.equal(drawn.length, 4, `factor ${factor}: ${d}`);
          assert.ok(d.startsWith("M" + 10.25 * factor + "," + 5 * factor + "h" + 20.25 * factor + "v"), d);
          assert.ok(d.includes("M" + 12 * factor + "," + 5 * factor + "h" + 2 * factor + "v"), d);
        }
      });
    }
  });

  test("a collapsed lane keeps only the events' markers", () => {
    open(parentUpdate(true));
    const lane = doc.querySelector('.laneDivWrapper[data-lane-id="p1"]') as HTMLElement;
    assert.ok(lane.classList.contains("collapsed"));
    // Markers touching on the collapsed row join one run; apart, each keeps its event element.
    assert.equal(lane.querySelectorAll(".markerSvg").length >= 1, true, "markers stay");
    assert.equal(lane.querySelector(".eventContentWrapper, .eventTitle, .showMoreSpan, .eventDate"), null, "no contents");
    const open_ = doc.querySelector(`.laneDivWrapper[data-lane-id="${kEmpty}"] .eventDivWrapper .eventTitle`);
    assert.ok(open_, "an expanded lane keeps its titles");
    assert.equal(doc.querySelector('.laneHeaderDiv[data-lane-id="p1"] .laneDivArrow')?.textContent, "\u25BE", "chevron down when collapsed");
  });

  test("a faded event is drawn faded by the style sheet, a plain one fully", () => {
    const sheet = doc.createElement("style");
    sheet.textContent = readFileSync(sourcePath("web", "css", "orveltimeline.css"), "utf8");
    doc.head.appendChild(sheet);
    try {
      open({ lanes: { [kEmpty]: false }, eventUpdates: [event("e1", "Kept", 0, 5, "1"), event("e2", "Filtered out", 10, 5, "2", { isFaded: true })] });
      const opacity = (id: string) => page.getComputedStyle(doc.querySelector(`.eventDivWrapper[data-id="${id}"]`)).opacity;
      assert.equal(opacity("e2"), "0.45");
      // jsdom leaves a property no rule sets empty; the engine reads it as fully opaque.
      assert.ok(["", "1"].includes(opacity("e1")), opacity("e1"));
    } finally {
      sheet.remove();
    }
  });

  test("a title, a lane name and an entity name that look like markup create no element anywhere", () => {
    const app = open({
      lanes: { [kEmpty]: false, p1: false, p2: false },
      entityUpdates: [
        { id: "p1", name: kHostile, type: "Person", color: "red", sortOrder: 1, visibleAsColumn: true, relUpdates: { e1: "Lead" } },
        { id: "p2", name: "Bo " + kHostile, type: "Person", color: "red", sortOrder: 2, visibleAsColumn: true, relUpdates: {} },
      ],
      eventUpdates: [event("e1", kHostile, 0, 2, "1"), event("e2", "Plain", 10, 2, "2")],
    });
    const view = app.timelineView;
    assert.equal(doc.querySelectorAll('img[src="x"], [onerror]').length, 0);
    assert.ok([...doc.querySelectorAll(".eventTitle")].some((title) => title.textContent === kHostile), "the title shows as text");
    assert.ok([...doc.querySelectorAll(".laneDivLabel")].some((label) => label.textContent === kHostile), "the lane name shows as text");
    const empty = doc.querySelector('.laneDivWrapper[data-lane-id="p2"] .laneDivEmptyState') as HTMLElement;
    assert.ok(empty.textContent!.includes("You have no events allocated to Bo " + kHostile));
    assert.equal(empty.querySelectorAll("br").length, 1, "only the fixed break is markup");
    // The drag tooltip over another lane names that lane's entity.
    const lane = app.timelineViewModel.displayLanes.find((one) => one.id === "p2")!;
    const node = app.timelineViewModel.displayLanes.find((one) => one.id === kEmpty)!.nodes[0];
    const own = app.timelineViewModel.displayLanes.find((one) => one.id === kEmpty)!;
    const x = node.startPixel - view.origin.x + 2;
    const y = own.top + node.totalRect.origin.y + 10 - view.origin.y;
    const element = doc.querySelector(`.laneDivWrapper[data-lane-id="${kEmpty}"] .eventDivWrapper[data-id="${node.id}"]`) as HTMLElement;
    element.dispatchEvent(new dom.window.MouseEvent("mousedown", { clientX: x, clientY: y, bubbles: true, button: 0 }));
    doc.dispatchEvent(new dom.window.MouseEvent("mousemove", { clientX: x, clientY: lane.top + 30 - view.origin.y, bubbles: true }));
    const tooltip = doc.querySelector(".eventDragTooltipStyle") as HTMLElement;
    assert.equal(tooltip.textContent, "Add relationship to Bo " + kHostile);
    assert.equal(doc.querySelectorAll('img[src="x"], [onerror]').length, 0);
    doc.dispatchEvent(new dom.window.MouseEvent("mouseup", { clientX: x, clientY: lane.top + 30 - view.origin.y, bubbles: true }));
    assert.equal(page.__ran, 0);
  });

  test("details markup is cleaned: a script handler in an event's details never reaches the page", () => {
    const app = open({
      lanes: { [kEmpty]: false },
      displayTemplate: { ...kSettings, moreInfoLeftColumn: [{ id: "n", name: "Notes", show: true, type: "text" }] },
      eventUpdates: [event("e1", "One", 0, 2, "1", { valueUpdates: { Notes: kHostile } })],
    });
    const block = () => doc.querySelector('.eventDivWrapper[data-id="e1"]') as HTMLElement;
    assert.equal(block().className, "eventDivWrapper");
    app.timelineView.toggleMoreEventInfo("e1", kEmpty);
    // The block is marked open: the style sheet shows its toggle while it is.
    assert.equal(block().className, "eventDivWrapper expanded");
    const details = doc.querySelector(".expandedWrapper") as HTMLElement;
    assert.ok(details, "the details show");
    assert.ok(details.textContent!.includes(kHostile), "the value shows as text");
    assert.equal(doc.querySelectorAll('img[src="x"], [onerror]').length, 0);
    assert.equal(doc.querySelectorAll("[onerror]").length, 0);
  });
});

// The fill a path of this colour gets, as the page's style reads it back.
function fillOf(colour: string): string {
  const probe = doc.createElementNS("http://www.w3.org/2000/svg", "path") as SVGPathElement;
  const css = cssColor(colour);
  if (css) probe.style.fill = css;
  return probe.style.fill;
}

// The marked parts of a drawn title as [offset, text].
function marksOf(title: Element): [number, string][] {
  const seen: [number, string][] = [];
  let offset = 0;
  for (const node of title.childNodes) {
    const text = node.textContent ?? "";
    if ((node as Element).classList?.contains("searchHighlight")) seen.push([offset, text]);
    offset += text.length;
  }
  return seen;
}

describe("search highlights in a drawn title", () => {
  // Each row: a title, the search text, and the marked parts as [offset, text]. Matches are taken
  // left to right without regard to case and never overlap: in "aaa" the search "aa" marks the
  // first two letters and leaves the last one plain.
  const rows: [string, string, [number, string][]][] = [
    ["Battle", "bat", [[0, "Bat"]]],
    ["Combat", "BAT", [[3, "bat"]]],
    ["Battles", "battle", [[0, "Battle"]]],
    ["Xs", "x", [[0, "X"]]],
    ["X", "y", []],
    ["X", "x", [[0, "X"]]],
    ["aaa", "aa", [[0, "aa"]]],
    ["aaaa", "AA", [[0, "aa"], [2, "aa"]]],
    ["Tea at two", "t", [[0, "T"], [5, "t"], [7, "t"]]],
    ["Ba-ba-ba!", "ba", [[0, "Ba"], [3, "ba"], [6, "ba"]]],
    ["Café ÉCLAIR", "é", [[3, "é"], [5, "É"]]],
    // Characters whose caseless form is longer than they are: the marks stay on the letters
    // named, and never cover part of one character.
    ["İstanbul: Bruno", "bruno", [[10, "Bruno"]]],
    ["İSTANBUL and İstanbul", "İstanbul", [[0, "İSTANBUL"], [13, "İstanbul"]]],
    ["İi", "i", [[1, "i"]]],
    ["Straße or STRASSE", "strasse", [[0, "Straße"], [10, "STRASSE"]]],
    ["ﬁsh and FISH", "fish", [[0, "ﬁsh"], [8, "FISH"]]],
    ["ΟΔΟΣ οδος", "οδοσ", [[0, "ΟΔΟΣ"], [5, "οδος"]]],
  ];
  for (const [title, search, marked] of rows) {
    test(`${JSON.stringify(title)} searched for ${JSON.stringify(search)}`, () => {
      const app = open({ lanes: { [kEmpty]: false }, eventUpdates: [event("e1", title, 0, 1, "1")] });
      app.findFirst(search);
      mock.timers.tick(0);
      const element = doc.querySelector('.eventDivWrapper[data-id="e1"] .eventTitle')!;
      assert.equal(element.textContent, title, "the whole title is drawn");
      assert.deepEqual(marksOf(element), marked);
    });
  }
});

// The window's answer to the search field, as its text handler gives it: an emptied field clears
// the search; otherwise the first event whose title holds the text (letters A to Z compared
// without case, as the native search does) is found, or nothing.
function answerSearchesAsTheWindow(app: OVMainTimelineApp): void {
  page.ApplicationInterface.toolbarItemTextInput = (_id: unknown, identifier: unknown, text: unknown) => {
    sent.push(["toolbarItemTextInput", identifier, text]);
    setTimeout(() => {
      const typed = String(text);
      if (typed === "") return app.applySearchResult("", false);
      const ascii = (value: string) => value.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
      const found = app.timeline.flattenedEventList().find((one) => ascii(String(one.get("title"))).includes(ascii(typed)));
      app.applySearchResult(found ? base64({ scrollPosition: -1, selectEventId: String(found.id), highlightString: typed }) : "", !found);
    }, 0);
  };
}

// Types the text into the toolbar's search field and presses Enter; the window answers.
function searchFor(text: string): void {
  const input = doc.getElementById("toolbarText-search-input") as HTMLInputElement;
  input.focus();
  input.value = text;
  input.dispatchEvent(new page.Event("input", { bubbles: true }));
  input.dispatchEvent(new page.KeyboardEvent("keydown", { bubbles: true, keyCode: 13, which: 13 }));
  mock.timers.tick(0);
}

describe("search marks in the relationship view's rows", () => {
  // Each row: a title, the search typed, and the marked parts as [offset, text], written out by
  // hand. The row draws the whole title and its date ("day 0") with the marks inside the title's
  // line.
  const rows: [string, string, [number, string][]][] = [
    ["Bruno arrives", "bruno", [[0, "Bruno"]]],
    ["Ann meets Bruno here", "BRUNO", [[10, "Bruno"]]],
    ["Letter from bruno", "Bruno", [[12, "bruno"]]],
    ["Bruno and bruno", "bruno", [[0, "Bruno"], [10, "bruno"]]],
    ["İstanbul: Bruno", "bruno", [[10, "Bruno"]]],
    ["Straße and STRASSE", "straße", [[0, "Straße"], [11, "STRASSE"]]],
  ];
  for (const [title, search, marked] of rows) {
    test(`${JSON.stringify(title)} searched for ${JSON.stringify(search)}`, () => {
      const app = open({ lanes: { [kEmpty]: false }, eventUpdates: [event("e1", title, 0, 1, "1")] });
      answerSearchesAsTheWindow(app);
      app.switchToRelationshipView();
      searchFor(search);
      const row = doc.querySelector('.relationshipEventDiv[data-id="e1"]')!;
      const titleElement = row.querySelector(".eventTitle")!;
      assert.equal(row.textContent, title + "day 0", "the whole title and the date are drawn");
      assert.equal(row.querySelector(".eventDate")?.textContent, "day 0");
      for (const mark of row.querySelectorAll(".searchHighlight")) {
        assert.equal(mark.parentElement, titleElement);
        assert.equal(page.getComputedStyle(mark).display, "inline", "a mark lies in the title's line");
      }
      assert.deepEqual(marksOf(titleElement), marked);
    });
  }

  for (const view of ["timeline", "relationship"]) {
    test(`the search field's clear button takes the marks out of the ${view} view`, () => {
      const app = open({ lanes: { [kEmpty]: false }, eventUpdates: [event("e1", "Bruno arrives", 0, 1, "1")] });
      answerSearchesAsTheWindow(app);
      if (view === "relationship") app.switchToRelationshipView();
      const selector = view === "relationship" ? '.relationshipEventDiv[data-id="e1"] .eventTitle' : '.eventDivWrapper[data-id="e1"] .eventTitle';
      searchFor("bruno");
      assert.deepEqual(marksOf(doc.querySelector(selector)!), [[0, "Bruno"]]);
      sent.length = 0;
      (doc.getElementById("toolbarText-search-clear") as HTMLElement).click();
      mock.timers.tick(0);
      assert.equal((doc.getElementById("toolbarText-search-input") as HTMLInputElement).value, "");
      assert.deepEqual(sent.at(-1), ["toolbarItemTextInput", "search", ""]);
      const title = doc.querySelector(selector)!;
      assert.equal(title.textContent, "Bruno arrives");
      assert.deepEqual(marksOf(title), [], "no mark is left");
    });
  }
});

describe("marks against a comparison written apart from the painters", () => {
  // Letters whose caseless forms are longer than they are, or shared with other letters.
  const kLetters = ["a", "b", "s", "S", "ß", "ẞ", "i", "I", "İ", "ı", "f", "F", "ﬁ", "σ", "ς", "Σ", "é", "É", " "];
  // A slice of a title matches the search when both read the same in upper case after lower case
  // (Node's own case mappings on the whole slice). Slices are cut between characters only; the
  // first match from the left is taken, and the next is looked for after it.
  function expectedMarks(title: string, search: string): [number, string][] {
    const caseless = (text: string) => text.toLowerCase().toUpperCase();
    const cuts = [0];
    for (const character of title) cuts.push(cuts[cuts.length - 1] + character.length);
    const marks: [number, string][] = [];
    for (let i = 0; i < cuts.length - 1; ) {
      const j = cuts.findIndex((cut, k) => k > i && caseless(title.slice(cuts[i], cut)) === caseless(search));
      if (j < 0) i++;
      else {
        marks.push([cuts[i], title.slice(cuts[i], cuts[j])]);
        i = j;
      }
    }
    return marks;
  }

  test("random titles and searches mark what the comparison finds, in the relationship view's rows", () => {
    let seed = 20240917;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const text = (length: number) => Array.from({ length }, () => kLetters[Math.floor(random() * kLetters.length)]).join("");
    const root = doc.createElement("div");
    doc.body.appendChild(root);
    const painter = new OVRelationshipViewPainter(root);
    let compared = 0;
    for (let round = 0; round < 60; round++) {
      const search = text(1 + Math.floor(random() * 3));
      const titles = Array.from({ length: 30 }, () => text(Math.floor(random() * 12)));
      const rows = titles.map((title, index) => ({ id: "r" + index, laneId: "L", displayTitle: title, dateString: "date", rect: { x: 0, y: 40 * index, width: 500, height: 40 }, lineY: 0, intersections: [] }));
      painter.paint({ origin: { x: 0, y: 0 }, viewport: { width: 800, height: 600 }, physicalScaleFactor: 1, groups: [], lanes: [{ id: "L", entityName: "", top: 0, height: 1200, collapsed: false, rows }], showOffsets: false, highlightString: search });
      titles.forEach((title, index) => {
        const drawn = root.querySelector(`.relationshipEventDiv[data-id="r${index}"] .eventTitle`)!;
        assert.equal(drawn.textContent, title);
        const expected = expectedMarks(title, search);
        compared += expected.length;
        assert.deepEqual(marksOf(drawn), expected, `${JSON.stringify(title)} searched for ${JSON.stringify(search)}`);
      });
    }
    assert.ok(compared > 200, `enough marks to compare (${compared})`);
    root.remove();
  });
});

describe("the now line", () => {
  test("is an element of its own over the canvas that follows the time axis, outside the header's moving labels", () => {
    const app = open(parentUpdate());
    const view = app.timelineView as any;
    const line = doc.querySelector("#timelineContentUnderHeader > div.timeHdrNowLine") as HTMLElement;
    assert.ok(line, "the line is the canvas's own element");
    assert.equal(doc.querySelector(".timeHdrNowG .timeHdrNowLine, #event_layer .timeHdrNowLine"), null, "nothing of it moves with the labels or the events");
    const shift = () => Number(/translateX\((-?[\d.e+-]+)px\)/.exec(line.style.transform)![1]);
    const expected = () => view.visibleData.nowX - view.origin.x - 0.5;
    assert.equal(line.style.display, "");
    assert.equal(line.style.top, "7px");
    assert.equal(shift(), expected());
    const before = shift();
    for (const dx of [100, 250, -40]) {
      view.scrollTopLeftToPoint(view.origin.x + dx, view.origin.y);
      assert.equal(shift(), expected(), `moved ${dx}`);
    }
    assert.equal(shift(), before - 310);
    // Hidden when the setting turns it off.
    app.loadNewData(base64({ displayTemplate: { ...kSettings, showTodayLine: false } }));
    mock.timers.tick(0);
    assert.equal(line.style.display, "none");
  });
});

describe("arrows after an update", () => {
  test("an event that moves redraws the arrows into and out of it as a fresh page draws them, and keeps the others' elements", () => {
    const chain = (start2: number) => ({
      lanes: { [kEmpty]: false },
      eventUpdates: [
        event("e1", "One", 0, 20, "1"),
        event("e2", "Two", start2, 1, "2", { dependencies: { e1: true } }),
        event("e3", "Three", 60, 1, "3", { dependencies: { e2: false } }),
        event("e4", "Four", 70, 1, "4", { dependencies: { e3: true } }),
      ],
    });
    const arrows = () => [...doc.querySelectorAll(".dependencyG path.dependencyPath")] as SVGPathElement[];
    const app = open(chain(30));
    const before = arrows();
    const drawnBefore = before.map((path) => path.getAttribute("d"));
    assert.equal(before.length, 3);
    app.loadNewData(base64({ eventUpdates: [{ id: "e2", startTS: kJan2000 + 40 * kDay, endTS: kJan2000 + 41 * kDay }] }));
    mock.timers.tick(0);
    const after = arrows();
    const drawn = after.map((path) => path.getAttribute("d"));
    // Arrows are in the order of the events they lead to: into and out of e2 changed, e3 to e4
    // kept its element and its place.
    assert.equal(drawn[0], drawnBefore[0]);
    assert.notEqual(drawn[1], drawnBefore[1]);
    assert.notEqual(drawn[2], drawnBefore[2]);
    assert.equal(after[0], before[0]);
    open(chain(40));
    assert.deepEqual(drawn, arrows().map((path) => path.getAttribute("d")));
  });
});

describe("event blocks after an update", () => {
  test("an event whose drawn values change is drawn as a fresh page draws it", () => {
    const events = (changed: Record<string, unknown>, shown: Record<string, unknown> = {}) => ({
      lanes: { [kEmpty]: false },
      eventUpdates: [event("e1", "One", 0, 20, "1"), event("e2", "Two", 30, 1, "2", { ...shown, ...changed })],
    });
    const block = () => (doc.querySelector('.eventDivWrapper[data-id="e2"]') as HTMLElement).outerHTML;
    // The second event showing its details, a column of one value.
    const details = {
      displayTemplate: { ...kSettings, moreInfoLeftColumn: [{ id: "n", name: "Notes", show: true, type: "text" }] },
      showMoreNodes: [{ nodeId: "e2", laneId: kEmpty }],
    };
    const cases: { name: string; changed: Record<string, unknown>; shown?: Record<string, unknown>; update?: Record<string, unknown> }[] = [
      { name: "title", changed: { title: "Second" } },
      { name: "date text", changed: { dateString: "the next day" } },
      { name: "colour", changed: { color: "red" } },
      { name: "length", changed: { endTS: kJan2000 + 90 * kDay } },
      { name: "details shown", changed: { valueUpdates: { Notes: "after" } }, shown: { valueUpdates: { Notes: "before" } }, update: details },
    ];
    for (const c of cases) {
      const app = open({ ...events({}, c.shown), ...c.update });
      const before = block();
      app.loadNewData(base64({ eventUpdates: [{ id: "e2", ...c.changed }] }));
      mock.timers.tick(0);
      const after = block();
      assert.notEqual(after, before, c.name + ": the block changed");
      open({ ...events(c.changed, c.shown), ...c.update });
      assert.equal(after, block(), c.name);
    }
  });
});

describe("colours", () => {
  test("swatch names are the palette native code chooses from", () => {
    const source = readFileSync(sourcePath("foundation", "Color.cpp"), "utf8");
    const native = new Map<string, string>();
    for (const [, name, value] of source.matchAll(/\{"(\w+)", "(#[0-9A-Fa-f]{6})"\}/g)) native.set(name, value);
    const shades = [...source.matchAll(/kMaterialShades\[\] = \{([^}]*)\}/g)][0][1].match(/"(\w+)"/g)!.map((text) => text.slice(1, -1));
    for (const [, family, values] of source.matchAll(/\{"(\w+)", \{((?:"#[0-9A-Fa-f]{6}",? ?)+)\}\}/g)) {
      values.match(/#[0-9A-Fa-f]{6}/g)!.forEach((value, i) => native.set(family + shades[i], value));
    }
    assert.equal(native.size, 104);
    assert.deepEqual(new Map([...OVSwatchColors].sort()), new Map([...native].sort()));
  });

  test("a marker is drawn in its event's colour; markup in a colour name is refused", () => {
    open({ lanes: { [kEmpty]: false }, eventUpdates: [event("e1", "One", 0, 2, "1", { color: "midBlue" }), event("e2", "Two", 5, 2, "2", { color: "red;background:url(x)" })] });
    const fill = (id: string) => (doc.querySelector(`.eventDivWrapper[data-id="${id}"] polygon.marker`) as SVGElement).style.fill;
    assert.match(fill("e1"), /^(#00a2ef|rgb\(0, 162, 239\))$/);
    assert.equal(fill("e2"), "");
    assert.equal(cssColor(""), null);
  });

  test("swatches the template editors offer beyond native's palette draw in the editors' colour", () => {
    const beyond = kSwatches.filter(([name]) => !OVSwatchColors.has(name));
    assert.equal(beyond.length, 24);
    for (const [name, shown] of beyond) assert.equal(cssColor(name), shown, name);
    assert.equal(cssColor("pureBlue"), "#0000ff");
  });
});

describe("relationship painter", () => {
  test("rows, columns and crossings carry their class names; hiding offsets moves the columns 70 to the left", () => {
    const app = open(parentUpdate());
    app.inspectorModel.set("template", { types: [{ typeId: "Person", name: "Person", roles: [{ roleId: "r1", name: "Lead" }] }] });
    app.switchToRelationshipView();
    const view = app.relationshipView;
    view.setShowOffsets(true);
    const shown = view.groups[0].columns[0].xPixel;
    for (const name of ["relationshipEventDot", "relationshipEventLeftLineDiv", "relationshipEventLineDiv", "relationshipEntityName", "relationshipEntityLine", "relationshipEntityNameLine", "relationshipColumnGroupName", "relationshipEventIntersectionDiv"]) {
      assert.ok(doc.querySelector("." + name), name);
    }
    assert.ok(doc.querySelector(".relationshipEventOffsetLabel"), "offsets show between rows");
    view.setShowOffsets(false);
    assert.equal(view.groups[0].columns[0].xPixel, shown - 70);
    assert.equal(doc.querySelector(".relationshipEventOffsetLabel"), null);
  });
});
