import { dom, installBridge, base64 } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import type { OVNewParentView } from "../../src/dialogs/OVNewParentView";
import type { OVSearchDropdown } from "../../src/controls/OVSearchDropdown";
import type { OVDropdown } from "../../src/controls/OVDropdown";
import { OVRangeConversion } from "../../src/timeline/OVRangeConversion";
import { formPlacement } from "../../src/inspector/OVInspectorPopoverForm";
import { OVInspectorListView } from "../../src/inspector/OVInspectorListView";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";
import { pageCalendar } from "./dateTextSupport";

const page = dom.window as any;
const doc = dom.window.document;
const source = process.env.ORVEL_SOURCE_DIR ?? path.resolve(__dirname, "../../../..");

// The inspector data the native inspector-data code writes for one event (its golden file), and
// a template view model of the same template as the page receives it.
const golden = JSON.parse(fs.readFileSync(path.join(source, "viewmodel/tests/fixtures/inspector_page_event.json"), "utf8"));
const template = JSON.parse(fs.readFileSync(path.join(source, "web/tests/page/fixtures/inspector_template.json"), "utf8"));
const kDate = "A0000000-0000-4000-8000-000000000001";
const kNotes = "B0000000-0000-4000-8000-000000000001";
const kDone = "b0000000-0000-4000-8000-000000000003";
const kBudget = "b0000000-0000-4000-8000-000000000004";
const kProgress = "b0000000-0000-4000-8000-000000000005";
const kMood = "b0000000-0000-4000-8000-000000000006";
const kWitness = "F0000000-0000-4000-8000-000000000001";

// Every bridge call, whatever its name, in order.
let calls: unknown[][] = [];
function callsTo(name: string): unknown[][] {
  return calls.filter((c) => c[0] === name).map((c) => c.slice(1));
}

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  calls = [];
  page.ApplicationInterface = new Proxy({}, { get: (_t, name) => (...args: unknown[]) => calls.push([String(name), ...args]) });
  page.isOrvelWebExport = false;
  page.mainApp = null;
  page.welcomeScreen = null;
});
afterEach(() => mock.timers.reset());

type Rec = Record<string, any>;

// Events of the page's copy: [id, display id, title, parent or "", predecessors, successors].
type Row = [string, string, string, string, string[], string[]];

function eventRecords(rows: Row[]): Rec[] {
  const records = new Map<string, Rec>();
  const top: Rec[] = [];
  for (const [id, displayId, title, parent, predecessors, successors] of rows) {
    const record: Rec = { id, displayId, title, startTS: 0, endTS: 0, dependencies: Object.fromEntries(predecessors.map((p) => [p, {}])), successors, childUpdates: [] };
    records.set(id, record);
    if (parent) records.get(parent)!.childUpdates.push(record);
    else top.push(record);
  }
  return top;
}

function app(rows: Row[] = [["E1", "1", "One", "", [], []]]): OVMainTimelineApp {
  page.setTimelineDocumentId(3);
  page.buildApp();
  page.mainApp.setForWindows();
  const main = page.mainApp as OVMainTimelineApp;
  main.loadNewData(base64({ timelineType: "number", eventUpdates: eventRecords(rows) }));
  main.setInspectorTemplate(base64(template));
  calls = [];
  return main;
}

function setData(main: OVMainTimelineApp, data: Rec): void {
  main.setInspectorData(base64(data));
}

function oneEvent(overrides: Rec = {}): Rec {
  return { ...structuredClone(golden), ...overrides };
}

function withIds(ids: string[], overrides: Rec = {}): Rec {
  return oneEvent({ eventIds: ids, displayEventIds: ids.map((_, i) => String(i + 1)), ...overrides });
}

function inspector(main: OVMainTimelineApp) {
  return main.inspectorView;
}

function blur(element: HTMLElement): void {
  element.dispatchEvent(new dom.window.FocusEvent("blur"));
}

function type(field: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  field.focus();
  field.value = text;
  field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

function key(element: Element, name: string, shiftKey = false): void {
  element.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: name, shiftKey, bubbles: true, cancelable: true }));
}

// Opens a searchable drop-down, types the query and picks the first match.
function pickSearch(dropdown: OVSearchDropdown, query: string): void {
  dropdown.element.click();
  const search = dropdown.element.querySelector(".bselect-search") as HTMLInputElement;
  search.value = query;
  search.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
  key(search, "Enter");
}

function pickOption(dropdown: OVDropdown, name: string): void {
  dropdown.element.click();
  const item = Array.from(dropdown.element.querySelectorAll("li")).find((li) => li.textContent === name) as HTMLElement;
  assert.ok(item, "option " + name);
  item.click();
}

describe("the panel", () => {
  test("the header names the selection, with linked ids for one to five events only", () => {
    const main = app();
    const cases: [number, string, number][] = [
      [0, "Events: None selected", 0],
      [1, "Event: 1", 1],
      [2, "Events: 1, 2", 2],
      [5, "Events: 1, 2, 3, 4, 5", 5],
      [6, "Events: (Multiple)", 0],
    ];
    for (const [count, text, links] of cases) {
      const ids = Array.from({ length: count }, (_, i) => "E" + (i + 1));
      setData(main, count ? withIds(ids) : { enabled: false });
      const header = inspector(main).header;
      assert.equal(header.textContent, text, count + " events");
      assert.equal(header.querySelectorAll("a").length, links, count + " events");
    }
  });

  test("a header id reveals its event in the timeline view", () => {
    const main = app([
      ["E1", "1", "One", "", [], []],
      ["E2", "2", "Two", "", [], []],
    ]);
    setData(main, withIds(["E1", "E2"]));
    (inspector(main).header.querySelectorAll("a")[1] as HTMLElement).click();
    assert.deepEqual(main.timelineView.callsTo("scrollToEventsIfOffScreen").slice(-1), [[["E2"]]]);
  });

  test("labels, names, descriptions and paths go into the page as text", () => {
    const main = app([["E1", "1", "<img src=x onerror=alert(1)>", "", [], []]]);
    const data = oneEvent({ title: "<b>T</b>" });
    data.rangeValues[kDate].predecessors[0].predecessorTitle = "<i>P</i>";
    data.externalLinks[0].description = "<script>x</script>";
    data.externalLinks[0].filepath = "/a/<u>b</u>";
    data.relationshipsPerRole[kWitness][0].entityName = "<em>Ada</em>";
    setData(main, data);
    const root = inspector(main).root;
    assert.equal(root.querySelectorAll("b, i, script, u, em, img:not(.ovInspectorThumbnail)").length, 0);
    assert.equal(inspector(main).titleInput.value, "<b>T</b>");
    const texts = Array.from(root.querySelectorAll(".ovInspectorListTitle, .ovInspectorListExtra")).map((e) => e.textContent);
    for (const expected of ["<i>P</i>", "<script>x</script>", "/a/<u>b</u>", "<em>Ada</em>"]) assert.ok(texts.includes(expected), expected);
    assert.ok(inspector(main).parentDropdown.optionLabels().includes("1. <img src=x onerror=alert(1)>"));
  });

  test("an emptied title restores the old one when left and sends nothing; Enter sends a typed one once", () => {
    const main = app();
    setData(main, oneEvent());
    const title = inspector(main).titleInput;
    type(title, "");
    assert.ok(title.classList.contains("invalid"));
    blur(title);
    assert.equal(title.value, golden.title);
    assert.ok(!title.classList.contains("invalid"));
    type(title, "Abfahrt");
    key(title, "Enter");
    blur(title);
    assert.deepEqual(callsTo("setSelectedEventsTitle"), [[3, golden.eventIds[0], "Abfahrt"]]);
  });

  test("a pending title goes to the events it was typed for before new inspector data is shown", () => {
    const main = app();
    setData(main, withIds(["E1", "E2"], { title: "Old" }));
    type(inspector(main).titleInput, "New");
    setData(main, withIds(["E3"], { title: "Third" }));
    assert.deepEqual(callsTo("setSelectedEventsTitle"), [[3, "E1,E2", "New"]]);
    assert.equal(inspector(main).titleInput.value, "Third");
  });

  test("a colour choice sends its name; the template's colours are offered in their order", () => {
    const main = app();
    setData(main, oneEvent());
    const colours = inspector(main).colorDropdown;
    assert.equal(colours.getValue(), "Red");
    pickOption(colours, "Blue");
    assert.deepEqual(callsTo("setSelectedEventsColor"), [[3, golden.eventIds[0], "Blue"]]);
  });

  test("the parent list leaves out the selection and what lies below it, in dotted id order", () => {
    const main = app([
      ["P2", "2", "Two", "", [], []],
      ["P1", "1", "One", "", [], []],
      ["C10", "1.10", "Ten", "P1", [], []],
      ["C2", "1.2", "Second", "P1", [], []],
      ["S", "3", "Selected", "", [], []],
      ["SC", "3.1", "Below", "S", [], []],
      ["SCC", "3.1.1", "Further", "SC", [], []],
    ]);
    setData(main, withIds(["S"]));
    assert.deepEqual(inspector(main).parentDropdown.optionLabels(), ["(No Parent)", "1. One", "1.2. Second", "1.10. Ten", "2. Two"]);
  });

  test("a parent without children asks the New Parent question, whose answer is the last argument", () => {
    const main = app([
      ["A", "1", "Alone", "", [], []],
      ["P", "2", "Holder", "", [], []],
      ["C", "2.1", "Child", "P", [], []],
      ["S", "3", "Selected", "", [], []],
    ]);
    setData(main, withIds(["S"]));
    const parent = inspector(main).parentDropdown;
    pickSearch(parent, "holder");
    assert.deepEqual(callsTo("setSelectedEventsParent"), [[3, "S", "P", false]], "a parent with children: false at once");
    pickSearch(parent, "alone");
    assert.deepEqual(callsTo("setSelectedEventsParent").length, 1, "waits for the answer");
    const question = main.dialogView<OVNewParentView>("newParentModal")!;
    assert.equal(question.windowTitle(), "Convert 'Alone' to Parent");
    ((question as any).find(".yesButton") as HTMLElement).click();
    assert.deepEqual(callsTo("setSelectedEventsParent")[1], [3, "S", "A", true]);
    pickSearch(parent, "(no");
    assert.deepEqual(callsTo("setSelectedEventsParent")[2], [3, "S", OVEmptyGuidString, false]);
  });

  test("dragging the grabber clamps the width to 200..400; the layout stacks below 280 x size / 100", () => {
    const main = app();
    main.showInspector(0);
    const view = inspector(main);
    const grabber = view.root.querySelector(".ovInspectorGrabber") as HTMLElement;
    const drag = (from: number, to: number) => {
      grabber.dispatchEvent(new dom.window.MouseEvent("mousedown", { clientX: from, bubbles: true }));
      doc.dispatchEvent(new dom.window.MouseEvent("mousemove", { clientX: to, bubbles: true }));
      doc.dispatchEvent(new dom.window.MouseEvent("mouseup", { clientX: to, bubbles: true }));
    };
    const cases: [number, number, number][] = [
      [500, 400, 400],
      [500, 530, 370],
      [500, 0, 400],
      [100, 700, 200],
      [300, 270, 230],
    ];
    for (const [from, to, width] of cases) {
      drag(from, to);
      assert.equal(doc.getElementById("inspector")!.style.width, width + "px", from + " to " + to);
      assert.equal(view.currentWidthWhenOpen(), width);
    }
    assert.deepEqual(callsTo("setInspectorWidth").map((c) => c[1]), [400, 370, 400, 200, 230]);

    const stacked: [number, number, boolean][] = [
      [279, 100, true],
      [280, 100, false],
      [400, 150, true],
      [279, 99, false],
    ];
    for (const [width, size, expected] of stacked) {
      main.displaySettings = { size };
      main.resizeInspector(width);
      assert.equal(view.root.classList.contains("stacked"), expected, width + " at " + size);
    }
  });

  test("nothing can be edited while the data is not enabled", () => {
    const main = app();
    main.inspectorView.setRangeConversion(new OVRangeConversion("date", pageCalendar()));
    for (const enabled of [true, false]) {
      setData(main, oneEvent({ enabled, allowEditStart: true }));
      const view = inspector(main);
      const state = {
        title: view.titleInput.disabled,
        colour: view.colorDropdown.element.classList.contains("disabled"),
        parent: view.parentDropdown.element.classList.contains("disabled"),
        start: view.rangePage.startPicker.field.disabled,
        end: view.rangePage.endPicker.field.disabled,
        duration: view.rangePage.durationPicker.field.disabled,
        predecessors: view.rangePage.predecessorList.isDisabled(),
        notes: (view.propertyPage.fields.get("b0000000-0000-4000-8000-000000000001")!.input as HTMLInputElement).disabled,
        mood: view.propertyPage.fields.get(kMood)!.dropdown!.element.classList.contains("disabled"),
        witness: view.rolePage.fields.get("f0000000-0000-4000-8000-000000000001")!.list!.isDisabled(),
        links: view.linkPage.linkList.isDisabled(),
      };
      for (const [name, disabled] of Object.entries(state)) assert.equal(disabled, !enabled, name + (enabled ? " enabled" : " disabled"));
    }
  });
});
