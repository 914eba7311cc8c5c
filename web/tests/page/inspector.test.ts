import { dom, installBridge, base64, bridgeArguments } from "./pageDom";
import "./viewCallRecorder";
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
import { closeOpenMenus } from "../../src/toolbar/OVMenuWidget";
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
  page.ApplicationInterface = new Proxy({}, { get: (_t, name) => (...args: unknown[]) => calls.push([String(name), ...bridgeArguments(args)]) });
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

// Seconds since 1 January of the year 1, by Node's own calendar: independent of the page's.
function secondsSinceYearOne(year: number, month: number, day: number): number {
  return Date.UTC(year, month - 1, day) / 1000 + 62135596800;
}

const kDateTemplateId = "a0000000-0000-4000-8000-000000000001";
const E = (n: number) => "E0000000-0000-4000-8000-" + n.toString(16).toUpperCase().padStart(12, "0");

function dateApp(rows: Row[]): OVMainTimelineApp {
  const main = app(rows);
  main.inspectorView.setRangeConversion(new OVRangeConversion("date", pageCalendar()));
  return main;
}

describe("the range page", () => {
  test("with nothing selected, start, duration and end are empty, whatever was shown before", () => {
    const main = dateApp([]);
    setData(main, oneEvent());
    const range = inspector(main).rangePage;
    const fields = () => [range.startPicker.field.value, range.durationPicker.field.value, range.endPicker.field.value];
    assert.ok(fields().every((text) => text !== ""), "the event's range is shown: " + fields().join(" | "));
    setData(main, { enabled: false });
    assert.deepEqual(fields(), ["", "", ""]);
  });

  // P 1 ─ A 1.1 (selected; depends on D; followed by B); B 2 ─ B1 2.1; B followed by C 3 and by
  // Z1 7.1 inside Z 7; P followed by Y 6; X 5 and Z2 7.2 stand apart.
  const chain: Row[] = [
    ["P", "1", "P", "", [], ["Y"]],
    ["A", "1.1", "A", "P", ["D"], ["B"]],
    ["B", "2", "B", "", ["A"], ["C", "Z1"]],
    ["B1", "2.1", "B1", "B", [], []],
    ["C", "3", "C", "", ["B"], []],
    ["D", "4", "D", "", [], ["A"]],
    ["X", "5", "X", "", [], []],
    ["Y", "6", "Y", "", ["P"], []],
    ["Z", "7", "Z", "", [], []],
    ["Z1", "7.1", "Z1", "Z", ["B"], []],
    ["Z2", "7.2", "Z2", "Z", [], []],
  ];
  // The same with C leading back to A: a cycle such as a damaged file can hold.
  const cycle: Row[] = chain.map((row) => (row[0] === "C" ? ["C", "3", "C", "", ["B"], ["A"]] : row[0] === "A" ? ["A", "1.1", "A", "P", ["D", "C"], ["B"]] : row));

  for (const [name, rows, editable] of [
    ["a chain", chain, ["4. D"]],
    ["a cycle", cycle, ["4. D", "3. C"]],
  ] as [string, Row[], string[]][]) {
    test("the predecessor form offers no successor, ancestor or existing predecessor, on " + name, () => {
      const main = dateApp(rows);
      const predecessors = editable.map((label) => ({ predecessorId: label.slice(3), predecessorTitle: label, offset: [], addToEnd: true }));
      setData(main, withIds(["A"], { allowEditStart: true, rangeValues: { [kDate]: { ...golden.rangeValues[kDate], predecessors, successors: [] } } }));
      const range = inspector(main).rangePage;
      range.openForm(null, range.predecessorList.addElement()!);
      assert.deepEqual(range.eventDropdown.optionLabels(), ["2.1. B1", "5. X", "7.2. Z2"]);
      range.form.hide();
      for (const label of editable) {
        const edit = range.predecessorList.button(label.slice(3), "edit")!;
        edit.click();
        assert.equal(range.form.isShown, true);
        const offered = range.eventDropdown.optionLabels();
        assert.deepEqual(offered, ["2.1. B1", label, "5. X", "7.2. Z2"].sort((a, b) => parseFloat(a) - parseFloat(b)), "editing " + label);
        range.form.hide();
      }
    });
  }

  test("a dependency lists as offset from start or end; editing sends the old and the new event, From Start as true", () => {
    const main = dateApp([
      [E(1), "1", "Ankunft", "", [E(12)], [E(13)]],
      [E(12), "10", "Second front", "", [], [E(1)]],
      [E(13), "11", "Return", "", [E(1)], []],
      ["N", "12", "Newcomer", "", [], []],
    ]);
    setData(main, oneEvent());
    const range = inspector(main).rangePage;
    const texts = (list: OVInspectorListView) => Array.from(list.element.querySelectorAll(".ovInspectorListItem")).map((row) => [row.querySelector(".ovInspectorListTitle")!.textContent, row.querySelector(".ovInspectorListExtra")!.textContent]);
    assert.deepEqual(texts(range.predecessorList), [["10. Second front", "2 days from start"]]);
    assert.deepEqual(texts(range.successorList), [["11. Return", "3 days from end"]]);
    assert.equal(range.successorList.element.querySelectorAll("button").length, 0, "followers are display only");

    range.predecessorList.button(E(12), "edit")!.click();
    assert.equal(range.form.element.querySelector(".ovInspectorPopoverTitle")!.textContent, "Edit Predecessor");
    assert.equal(range.eventDropdown.getValue(), E(12));
    assert.equal(range.offsetPicker.field.value, "2 days");
    assert.equal(range.fromDropdown.getText(), "Start");
    assert.notEqual(range.deleteButton.style.display, "none");
    pickSearch(range.eventDropdown, "newcomer");
    range.okButton.click();
    assert.deepEqual(callsTo("selectedEventsEditPredecessor"), [[3, E(1), E(12), "N", "2 days", true, kDateTemplateId]]);
    assert.equal(range.form.isShown, false);

    range.predecessorList.button(E(12), "edit")!.click();
    range.deleteButton.click();
    assert.deepEqual(callsTo("selectedEventsRemovePredecessor"), [[3, E(1), E(12), kDateTemplateId]]);
  });

  test("a new dependency starts at 0 from the end and sends nothing until an event is chosen", () => {
    for (const [conversion, zero] of [
      [new OVRangeConversion("date", pageCalendar()), "0 seconds"],
      [new OVRangeConversion("integer", null), "0"],
    ] as [OVRangeConversion, string][]) {
      calls = [];
      const main = app([
        [E(1), "1", "Ankunft", "", [], []],
        ["N", "2", "Newcomer", "", [], []],
      ]);
      main.inspectorView.setRangeConversion(conversion);
      setData(main, oneEvent({ rangeValues: { [kDate]: { ...golden.rangeValues[kDate], predecessors: [], successors: [] } } }));
      const range = inspector(main).rangePage;
      range.predecessorList.addElement()!.click();
      assert.equal(range.form.element.querySelector(".ovInspectorPopoverTitle")!.textContent, "Add Predecessor");
      assert.equal(range.offsetPicker.field.value, zero);
      assert.equal(range.fromDropdown.getText(), "End");
      assert.equal(range.deleteButton.style.display, "none");
      range.okButton.click();
      assert.deepEqual(callsTo("selectedEventsAddPredecessor"), [], "no event chosen");
      range.predecessorList.addElement()!.click();
      pickSearch(range.eventDropdown, "newcomer");
      key(range.form.element, "Escape");
      assert.equal(range.form.isShown, false);
      range.predecessorList.addElement()!.click();
      pickSearch(range.eventDropdown, "newcomer");
      range.okButton.click();
      assert.deepEqual(callsTo("selectedEventsAddPredecessor"), [[3, E(1), "N", zero, false, kDateTemplateId]], zero);
    }
  });

  test("an end typed before the start is sent as typed; the pickers then show the end at the start", () => {
    const main = dateApp([[E(1), "1", "Ankunft", "", [], []]]);
    setData(main, oneEvent({ allowEditStart: true }));
    const range = inspector(main).rangePage;
    const start = secondsSinceYearOne(2000, 1, 1);
    assert.equal((range.startPicker.getValue() as any).timestamp, start);
    assert.equal((range.endPicker.getValue() as any).timestamp, secondsSinceYearOne(2000, 2, 1));
    type(range.endPicker.field, "1 Dec 1999");
    blur(range.endPicker.field);
    const sent = callsTo("selectedEventsRangeEndPositionChanged");
    assert.equal(sent.length, 1);
    // An end typed as a day closes that day: it lies at the next midnight.
    assert.deepEqual([sent[0][1], sent[0][2], sent[0][4]], [E(1), String(secondsSinceYearOne(1999, 12, 2)), kDateTemplateId]);
    assert.equal((range.endPicker.getValue() as any).timestamp, start);
    assert.equal(range.durationPicker.field.value, "");

    type(range.durationPicker.field, "3 days");
    blur(range.durationPicker.field);
    assert.deepEqual(callsTo("selectedEventsRangeSpanChanged"), [[3, E(1), "3 days", kDateTemplateId]]);
    assert.equal((range.endPicker.getValue() as any).timestamp, start + 3 * 86400);
  });

  test("an emptied or unreadable start goes back to the data's value when left, sending nothing", () => {
    const main = dateApp([[E(1), "1", "Ankunft", "", [], []]]);
    setData(main, oneEvent({ allowEditStart: true }));
    const start = inspector(main).rangePage.startPicker;
    const shown = start.field.value;
    for (const text of ["", "no date"]) {
      type(start.field, text);
      assert.equal(start.getValidity(), false, JSON.stringify(text));
      blur(start.field);
      assert.equal(start.field.value, shown, JSON.stringify(text));
    }
    assert.deepEqual(callsTo("selectedEventsRangePositionChanged"), []);
  });

  test("Tab and Shift+Tab cycle through the form's visible fields", () => {
    const main = dateApp([[E(1), "1", "Ankunft", "", [], []]]);
    setData(main, oneEvent());
    const range = inspector(main).rangePage;
    range.predecessorList.addElement()!.click();
    const fields = range.form.visibleFields();
    assert.deepEqual(fields.map((f) => f.className.split(" ")[0]), ["bselect", "ovDurationField", "bselect", "ovInspectorButton"], "Delete is hidden when adding");
    fields[fields.length - 1].focus();
    key(fields[fields.length - 1], "Tab");
    assert.equal(doc.activeElement, fields[0]);
    key(fields[0], "Tab", true);
    assert.equal(doc.activeElement, fields[fields.length - 1]);
  });

  test("the form opens below, above, left or right of its icon by the room it needs", () => {
    const rect = (top: number, bottom: number, left: number) => ({ top, bottom, left, right: left + 10, width: 10, height: bottom - top, x: left, y: top }) as DOMRect;
    const cases: [DOMRect, number, string][] = [
      [rect(380, 406, 100), 1, "bottom"],
      [rect(390, 407, 100), 1, "top"],
      [rect(30, 50, 100), 2, "bottom"],
      [rect(80, 100, 60), 2, "left"],
      [rect(80, 100, 50), 2, "right"],
    ];
    for (const [anchor, scale, placement] of cases) assert.equal(formPlacement(anchor, 768, scale), placement, JSON.stringify([anchor.top, anchor.bottom, anchor.left, scale]));
  });

  test("clicking a listed title selects that event alone and reveals it", () => {
    const main = dateApp([
      [E(1), "1", "Ankunft", "", [E(12)], [E(13)]],
      [E(12), "10", "Second front", "", [], [E(1)]],
      [E(13), "11", "Return", "", [E(1)], []],
    ]);
    main.timeline.selectEventsWithIDs([E(1)]);
    setData(main, oneEvent());
    const range = inspector(main).rangePage;
    const lookups = mock.method(main.timelineViewModel, "nodeForEventId");
    (range.successorList.element.querySelector(".ovInspectorListTitle") as HTMLElement).click();
    assert.deepEqual(main.timeline.selectedEvents, [E(13)]);
    assert.deepEqual(lookups.mock.calls.slice(-1).map((call) => call.arguments), [[E(13)]], "reveals that event");
    assert.deepEqual(callsTo("selectionChanged").slice(-1), [[3, E(13)]]);
  });
});

const entities = {
  Person: [
    { entityId: "EE000000-0000-4000-8000-000000000001", name: "Ada" },
    { entityId: "EE000000-0000-4000-8000-000000000002", name: "Bo" },
    { entityId: "EE000000-0000-4000-8000-000000000003", name: "Cy" },
  ],
  Place: [{ entityId: "PL000000-0000-4000-8000-000000000001", name: "Harbour" }],
};

describe("the values, roles and links pages", () => {
  function valuesApp(values: Rec, allow: Rec = {}): OVMainTimelineApp {
    const main = app([[E(1), "1", "Ankunft", "", [], []]]);
    const all = Object.fromEntries(template.properties.map((p: Rec) => [p.propertyId.toUpperCase(), true]));
    setData(main, oneEvent({ values, allowEditProperty: { ...all, ...allow } }));
    return main;
  }
  const input = (main: OVMainTimelineApp, id: string) => inspector(main).propertyPage.fields.get(id)!.input as HTMLInputElement;

  test("values show by their type: whole numbers, two decimals for currency, nothing when absent", () => {
    const cases: [string, string | undefined, string][] = [
      [kBudget, "12.5", "12.50"],
      [kProgress, "33.7", "33"],
      ["b0000000-0000-4000-8000-000000000002", "7.9", "7"],
      ["b0000000-0000-4000-8000-000000000001", "Same notes", "Same notes"],
      ["b0000000-0000-4000-8000-000000000007", "two\nlines", "two\nlines"],
      [kBudget, undefined, ""],
    ];
    for (const [id, value, shown] of cases) {
      const main = valuesApp(value === undefined ? {} : { [id.toUpperCase()]: { value } });
      assert.equal(input(main, id).value, shown, id + " " + value);
    }
    const main = valuesApp({});
    assert.equal(input(main, kDone).checked, false);
    assert.equal(inspector(main).propertyPage.fields.get(kMood)!.dropdown!.getText(), "None");
  });

  test("a typed value goes when the field is left, for the events it was typed for; boxes and lists send at once", () => {
    const main = valuesApp({ [kDone.toUpperCase()]: { value: "0" } });
    const notes = input(main, "b0000000-0000-4000-8000-000000000001");
    type(notes, "Neu");
    key(notes, "Enter");
    blur(notes);
    const box = input(main, kDone);
    box.click();
    box.click();
    const mood = inspector(main).propertyPage.fields.get(kMood)!.dropdown!;
    pickOption(mood, "Tense");
    pickOption(mood, "None");
    assert.deepEqual(callsTo("selectedEventsValueChanged"), [
      [3, E(1), "Neu", "b0000000-0000-4000-8000-000000000001"],
      [3, E(1), "1", kDone],
      [3, E(1), "0", kDone],
      [3, E(1), "0d000000-0000-4000-8000-000000000002", kMood],
      [3, E(1), "", kMood],
    ]);
  });

  test("a text typed back to what the field showed is not sent when left: it would change nothing", () => {
    const main = valuesApp({ ["B0000000-0000-4000-8000-000000000001"]: { value: "Same notes" }, [kProgress.toUpperCase()]: { value: "33.7" } });
    const cases: [string, HTMLInputElement | HTMLTextAreaElement, string][] = [
      ["the title", inspector(main).titleInput, golden.title],
      ["a text value", input(main, "b0000000-0000-4000-8000-000000000001"), "Same notes"],
      ["a percentage, as shown", input(main, kProgress), "33"],
      ["an empty multi-line value", input(main, "b0000000-0000-4000-8000-000000000007"), ""],
    ];
    for (const [name, field, shown] of cases) {
      assert.equal(field.value, shown, name);
      type(field, shown + "x");
      type(field, shown);
      blur(field);
    }
    assert.deepEqual(callsTo("setSelectedEventsTitle").concat(callsTo("selectedEventsValueChanged")), []);
    // Typed on past what was shown, the text goes.
    type(inspector(main).titleInput, golden.title + "!");
    blur(inspector(main).titleInput);
    assert.deepEqual(callsTo("setSelectedEventsTitle"), [[3, E(1), golden.title + "!"]]);
  });

  test("a property not allowed for editing is read-only while its list still works", () => {
    const main = valuesApp({}, { ["B0000000-0000-4000-8000-000000000001"]: false, [kMood.toUpperCase()]: false, [kDone.toUpperCase()]: false });
    assert.equal(input(main, "b0000000-0000-4000-8000-000000000001").disabled, true);
    assert.equal(input(main, kDone).disabled, true);
    assert.equal(input(main, kBudget).disabled, false);
    const mood = inspector(main).propertyPage.fields.get(kMood)!.dropdown!;
    pickOption(mood, "Calm");
    assert.deepEqual(callsTo("selectedEventsValueChanged"), [[3, E(1), "0d000000-0000-4000-8000-000000000001", kMood]]);
  });

  test("tags: the page's own filling sends nothing; created, removed and edited tokens send one call each", () => {
    const main = valuesApp({});
    main.setInspectorTags(base64(["a", "b", "c", "delta", "dune"]));
    const page_ = inspector(main).propertyPage;
    assert.deepEqual(page_.tokens(), ["a", "b", "c"]);
    setData(main, oneEvent({ tags: ["b"] }));
    assert.deepEqual(page_.tokens(), ["b"]);
    assert.deepEqual(callsTo("selectedEventsAddTags").concat(callsTo("selectedEventsRemoveTag")), [], "filling sends nothing");
    assert.deepEqual(page_.completions("d"), ["delta", "dune"]);
    assert.deepEqual(page_.completions("b"), [], "tags already shown are not offered");
    const $ = require("jquery");
    const typing = page_.tagTypingField();
    typing.dispatchEvent(new dom.window.FocusEvent("focus"));
    $(typing).autocomplete("search", "d");
    assert.deepEqual(
      Array.from(doc.querySelectorAll(".ui-autocomplete li")).map((li) => li.textContent),
      ["delta", "dune"],
      "the completion list offers them",
    );
    $(page_.tagInput).tokenfield("createToken", "who?");
    const tokens = () => Array.from(page_.element.querySelectorAll(".token")) as HTMLElement[];
    (tokens()[0].querySelector(".close") as HTMLElement).click();
    $(tokens()[0]).trigger("dblclick");
    assert.deepEqual(callsTo("selectedEventsAddTags"), [[3, E(1), "who?"]]);
    assert.deepEqual(callsTo("selectedEventsRemoveTag"), [
      [3, E(1), "b"],
      [3, E(1), "who?"],
    ]);
  });

  test("the last multi-line box reaches the panel's bottom and is never lower than 120 pixels", () => {
    const main = valuesApp({});
    const view = inspector(main);
    const boxes = Array.from(view.propertyPage.element.querySelectorAll("textarea")) as HTMLTextAreaElement[];
    assert.equal(boxes.length, 2);
    const panel = doc.getElementById("inspector")!;
    for (const [bottom, top, height] of [
      [900, 300, "588px"],
      [400, 300, "120px"],
    ] as [number, number, string][]) {
      panel.getBoundingClientRect = () => ({ bottom }) as DOMRect;
      boxes[1].getBoundingClientRect = () => ({ top }) as DOMRect;
      view.showTab("values");
      assert.equal(boxes[1].style.height, height);
      assert.equal(boxes[0].style.height, "");
    }
  });

  test("roles: an entity is chosen or a new name typed; names in use or reserved are refused with the message", () => {
    const main = app([[E(1), "1", "Ankunft", "", [], []]]);
    main.setInspectorEntities(base64(entities));
    setData(main, oneEvent());
    const roles = inspector(main).rolePage;
    const witness = roles.fields.get("f0000000-0000-4000-8000-000000000001")!.list!;
    assert.deepEqual(
      Array.from(witness.element.querySelectorAll(".ovInspectorListItem")).map((row) => row.textContent),
      ["Ada30 years old", "Bo"],
    );
    const typeInMenu = (text: string) => {
      witness.addElement()!.click();
      const search = roles.menu.element.querySelector("input") as HTMLInputElement;
      search.value = text;
      search.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
      key(search, "Enter");
    };
    typeInMenu("cy");
    typeInMenu("Harbour");
    typeInMenu("Timeline");
    typeInMenu("ada");
    assert.deepEqual(callsTo("selectedEventsAddRelationship"), [[3, E(1), "EE000000-0000-4000-8000-000000000003", "f0000000-0000-4000-8000-000000000001", 1]]);
    assert.deepEqual(callsTo("showMessageDialog"), [[3, "Cannot create an entity with the name Harbour."], [3, "Cannot create an entity with the name Timeline."]]);
    assert.deepEqual(callsTo("selectedEventsAddRelationshipToNewEntity"), [[3, E(1), "ada", "f0000000-0000-4000-8000-000000000001", 1]]);
    (witness.button("EE000000-0000-4000-8000-000000000002", "remove") as HTMLElement).click();
    assert.deepEqual(callsTo("selectedEventsRemoveRelationship"), [[3, E(1), "EE000000-0000-4000-8000-000000000002"]]);

    const narrator = roles.fields.get("f0000000-0000-4000-8000-000000000002")!.dropdown!;
    assert.equal(narrator.getText(), "None");
    pickOption(narrator, "Bo");
    pickOption(narrator, "None");
    assert.deepEqual(callsTo("selectedEventsAddRelationship").slice(1), [
      [3, E(1), "EE000000-0000-4000-8000-000000000002", "f0000000-0000-4000-8000-000000000002", 1],
      [3, E(1), OVEmptyGuidString, "f0000000-0000-4000-8000-000000000002", 1],
    ]);
  });

  test("links: a path alone is its own title; web links cannot be revealed; quick look sends the whole list", () => {
    const main = app([[E(1), "1", "Ankunft", "", [], []]]);
    const data = oneEvent();
    data.externalLinks.push({ linkId: "L3", description: "Local", filepath: "/doc/local.txt", isWebLink: false });
    setData(main, data);
    const links = inspector(main).linkPage;
    links.linkList.addElement()!.click();
    assert.equal(links.form.element.querySelector(".ovInspectorPopoverTitle")!.textContent, "Add External Link");
    assert.equal(links.deleteButton.style.display, "none");
    links.okButton.click();
    links.linkList.addElement()!.click();
    links.linkInput.value = "https://example.org/x";
    links.okButton.click();
    links.linkList.button("L3", "edit")!.click();
    assert.equal(links.titleInput.value, "Local");
    links.titleInput.value = "Local copy";
    links.okButton.click();
    assert.deepEqual(callsTo("selectedEventsAddExternalLink"), [[3, E(1), "https://example.org/x", "https://example.org/x"]]);
    assert.deepEqual(callsTo("selectedEventsEditExternalLink"), [[3, E(1), "L3", "/doc/local.txt", "Local copy"]]);

    const web = golden.externalLinks[0].linkId;
    assert.ok(links.linkList.button(web, "reveal")!.classList.contains("disabled"));
    links.linkList.button(web, "reveal")!.click();
    links.linkList.button("L3", "reveal")!.click();
    assert.deepEqual(callsTo("revealExternalLink"), [[3, "/doc/local.txt"]]);
    links.linkList.button("L3", "quicklook")!.click();
    assert.deepEqual(callsTo("quicklookExternalLinkGroup"), [[3, JSON.stringify(data.externalLinks), 2]]);
    links.linkList.button(web, "open")!.click();
    links.attachmentList.button(golden.attachments[1].linkId, "open")!.click();
    assert.deepEqual(callsTo("openExternalLink"), [
      [3, golden.externalLinks[0].filepath, true],
      [3, golden.attachments[1].filepath, false],
    ]);
  });

  test("sync links: a remove marked disabled does nothing; quick look and open use the item's paths", () => {
    const main = app([[E(1), "1", "Ankunft", "", [], []]]);
    setData(main, oneEvent());
    const sync = inspector(main).linkPage.syncList;
    assert.deepEqual(
      Array.from(sync.element.querySelectorAll(".ovInspectorListTitle")).map((t) => t.textContent),
      golden.syncItems.map((s: Rec) => s.itemName),
    );
    sync.button("1", "remove")!.click();
    sync.button("0", "remove")!.click();
    sync.button("0", "quicklook")!.click();
    sync.button("0", "open")!.click();
    assert.deepEqual(callsTo("selectedEventsRemoveSyncLinkForProject"), [[3, E(1), "proj-novel"]]);
    assert.deepEqual(callsTo("quicklookSingleFile"), [[3, "file:///q/7.rtf", ""]]);
    assert.deepEqual(callsTo("openExternalLink"), [[3, "app://open/7", true]]);
    setData(main, oneEvent({ syncItems: [] }));
    assert.equal((sync.element.querySelector(".ovInspectorListEmpty") as HTMLElement).style.display, "");
    assert.equal(sync.element.querySelector(".ovInspectorListEmpty")!.textContent, "Not linked to any items");
  });

  test("the list control: titles, callbacks with list and item ids, and no response while disabled", () => {
    const seen: string[][] = [];
    const list = new OVInspectorListView("L", "externalLink", { edit: (l, i) => seen.push(["edit", l, i]), open: (l, i) => seen.push(["open", l, i]), add: (l) => seen.push(["add", l]) }, { addButton: true });
    doc.body.append(list.element);
    list.setItems([{ id: "1", title: "One", extra: "/one", disabledButtons: ["open"] }, { id: "2", title: "Two" }]);
    assert.deepEqual(
      Array.from(list.element.querySelectorAll("li:first-child button")).map((b) => (b as HTMLElement).title),
      ["Edit/Delete", "Quicklook Document", "Open Folder Location", "Open Document"],
    );
    list.button("1", "open")!.click();
    list.button("2", "open")!.click();
    list.button("1", "edit")!.click();
    list.addElement()!.click();
    list.setDisabled(true);
    list.button("2", "edit")!.click();
    list.addElement()!.click();
    assert.deepEqual(seen, [["open", "L", "2"], ["edit", "L", "1"], ["add", "L"]]);
  });
});

describe("undo and redo beside a field being edited", () => {
  afterEach(() => {
    closeOpenMenus();
    delete page.appToolbar;
  });

  const kCost = "b0000000-0000-4000-8000-000000000002";
  const kSummary = "b0000000-0000-4000-8000-000000000007";
  const kNotesId = "b0000000-0000-4000-8000-000000000001";

  // A dated event whose every field is editable, with the window's menu bar.
  function editingApp(): OVMainTimelineApp {
    const main = dateApp([[E(1), "1", "Ankunft", "", [], []]]);
    page.createToolbar();
    const all = Object.fromEntries(template.properties.map((p: Rec) => [p.propertyId.toUpperCase(), true]));
    setData(main, oneEvent({ allowEditStart: true, allowEditProperty: all }));
    calls = [];
    return main;
  }

  // An Edit menu entry chosen with the mouse, and the 10 ms after which its click goes out; then
  // whatever field still has the focus is left, as the user's next click would leave it. The menu
  // keeps the focus where it was, as the engine does for its presses. The element that had the
  // focus when the click went out.
  function chooseFromEditMenu(identifier: string): Element | null {
    const edit = Array.from(doc.querySelectorAll("#menuDiv .ovMenuTitle")).find((title) => title.textContent === "Edit") as HTMLElement;
    edit.click();
    const entry = doc.querySelector(`.ovMenuPopup [data-id="${identifier}"]`) as HTMLElement;
    assert.ok(entry && !entry.classList.contains("disabled"), identifier + " offered");
    entry.click();
    mock.timers.tick(10);
    const focused = doc.activeElement;
    (focused as HTMLElement | null)?.blur();
    return focused;
  }

  type Field = (main: OVMainTimelineApp) => HTMLInputElement | HTMLTextAreaElement;
  const property: (id: string) => Field = (id) => (main) => inspector(main).propertyPage.fields.get(id)!.input!;
  const range = (main: OVMainTimelineApp) => inspector(main).rangePage;
  // Each field that sends what was typed when it is left: what is typed, and the call that goes
  // (its leading arguments).
  const kFields: [string, Field, string, unknown[]][] = [
    ["the title", (main) => inspector(main).titleInput, "Abfahrt", ["setSelectedEventsTitle", 3, E(1), "Abfahrt"]],
    ["a text value", property(kNotesId), "Neu", ["selectedEventsValueChanged", 3, E(1), "Neu", kNotesId]],
    ["a number value", property(kCost), "42", ["selectedEventsValueChanged", 3, E(1), "42", kCost]],
    ["a multi-line value", property(kSummary), "Regen\nden ganzen Tag", ["selectedEventsValueChanged", 3, E(1), "Regen\nden ganzen Tag", kSummary]],
    ["a new tag", (main) => inspector(main).propertyPage.tagTypingField(), "Sturm", ["selectedEventsAddTags", 3, E(1), "Sturm"]],
    ["the start", (main) => range(main).startPicker.field, "1 Dec 1999", ["selectedEventsRangePositionChanged", 3, E(1), String(secondsSinceYearOne(1999, 12, 1))]],
    ["the duration", (main) => range(main).durationPicker.field, "3 days", ["selectedEventsRangeSpanChanged", 3, E(1), "3 days", kDateTemplateId]],
    // An end typed as a day closes that day: it lies at the next midnight.
    ["the end", (main) => range(main).endPicker.field, "1 Mar 2000", ["selectedEventsRangeEndPositionChanged", 3, E(1), String(secondsSinceYearOne(2000, 3, 2))]],
  ];

  for (const command of ["undo", "redo"]) {
    test(`Edit > ${command} leaves the field first: what was typed goes before the command`, () => {
      const main = editingApp();
      for (const [name, field, text, call] of kFields) {
        calls = [];
        const element = field(main);
        type(element, text);
        assert.deepEqual(callsTo(call[0] as string), [], name + ": nothing goes while typing");
        const focused = chooseFromEditMenu(command);
        assert.equal(focused, doc.body, name + " is left before the command goes");
        assert.deepEqual(
          calls.map((c) => c[0]),
          [call[0], "toolbarItemClick"],
          name,
        );
        assert.deepEqual(calls[0].slice(0, call.length), call, name);
        assert.deepEqual(calls[1], ["toolbarItemClick", 3, command, true], name);
      }
    });
  }

  test("with tag tokens selected Ctrl+Z and Ctrl+Y reach the document; the tokens keep Ctrl+C for their text", () => {
    const main = editingApp();
    const tags = inspector(main).propertyPage;
    const token = tags.element.querySelector(".token") as HTMLElement;
    const ctrl = (keyCode: number) => doc.activeElement!.dispatchEvent(new dom.window.KeyboardEvent("keydown", { keyCode, which: keyCode, ctrlKey: true, bubbles: true, cancelable: true } as any));
    for (const [name, keyCode, sends] of [["undo", 90, true], ["redo", 89, true], ["copy", 67, false]] as [string, number, boolean][]) {
      token.click();
      assert.ok(token.classList.contains("active"), name + ": the token is selected");
      calls = [];
      ctrl(keyCode);
      mock.timers.tick(10);
      assert.deepEqual(callsTo("toolbarItemClick"), sends ? [[3, name, true]] : [], name);
    }
  });

  test("a field only focused sends nothing beside the undo; a box keeps the focus", () => {
    // Each focused element, and whether it still has the focus when the undo goes.
    const cases: [string, Field, boolean][] = [
      ["the title", (main) => inspector(main).titleInput, false],
      ["a multi-line value", property(kSummary), false],
      ["the start", (main) => range(main).startPicker.field, false],
      ["the tags", (main) => inspector(main).propertyPage.tagTypingField(), false],
      ["a yes/no box", property(kDone), true],
    ];
    const main = editingApp();
    for (const [name, field, keeps] of cases) {
      calls = [];
      const element = field(main);
      element.focus();
      const focused = chooseFromEditMenu("undo");
      // The flag tells native code that a text field had the focus: a box has no text of its own.
      assert.deepEqual(calls, [["toolbarItemClick", 3, "undo", !keeps]], name);
      assert.equal(focused, keeps ? element : doc.body, name);
    }
  });
});
