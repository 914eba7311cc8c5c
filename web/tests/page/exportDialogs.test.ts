import { dom, installBridge, sent } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVExportImageView } from "../../src/dialogs/OVExportImageView";
import { OVPrintView } from "../../src/dialogs/OVPrintView";
import type { OVExportRangeView } from "../../src/dialogs/OVExportRangeForm";
import { OVRangeConversion } from "../../src/timeline/OVRangeConversion";

const doc = dom.window.document;
const page = dom.window as any;

// The part of the main app the dialogs read, with a timeline view and a relationship view.
function fakeApp(overrides: Record<string, unknown> = {}) {
  const app = {
    isRelationshipView: false,
    timelineView: { origin: { x: 300, y: 40 }, viewport: { width: 800, height: 600 }, physicalScaleFactor: 1 },
    relationshipView: { origin: { x: 5, y: 6 }, viewport: { width: 700, height: 500 }, horizontalRange: { min: -50, max: 950 } },
    earliest: 100,
    latest: 2100,
    exportHeight: 900,
    exportSize: { width: 800, height: 708 },
    unitScale: 0.5,
    getEarliestEventPixel() {
      return this.isRelationshipView ? this.relationshipView.horizontalRange.min : this.earliest - 20;
    },
    getLatestEventPixel() {
      return this.isRelationshipView ? this.relationshipView.horizontalRange.max : this.latest + 20;
    },
    getTimelineHeightForExport() {
      return this.exportHeight;
    },
    getViewportSizeAsSizeForExport() {
      return this.exportSize;
    },
    getUnitScale() {
      return this.unitScale;
    },
    ...overrides,
  };
  page.mainApp = app;
  return app;
}

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 4;
  for (const name of ["exportImage", "printWithSettings"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  doc.body.replaceChildren();
});
afterEach(() => {
  mock.timers.reset();
  page.mainApp = null;
});

// Shown as the main app shows it: created, given the conversion, range calculated, shown.
function show<V extends OVExportRangeView>(View: new (element: HTMLElement) => V): { view: V; modal: OVModalDialog } {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new View(element);
  view.setRangeConversion(new OVRangeConversion("integer", null));
  view.calculateRangeOnShow();
  modal.show();
  return { view, modal };
}

function q<T extends HTMLElement = HTMLElement>(view: { element: HTMLElement }, selector: string): T {
  const found = view.element.querySelector(selector);
  assert.ok(found, "no element " + selector);
  return found as T;
}

function choose(view: { element: HTMLElement }, range: string): void {
  const radio = q<HTMLInputElement>(view, `input[name="exportRange"][value="${range}"]`);
  radio.checked = true;
  radio.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
}

function submit(view: { element: HTMLElement }): void {
  view.element.querySelector("form")!.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
}

function typeDate(field: HTMLInputElement, text: string): void {
  field.focus();
  field.value = text;
  field.setSelectionRange(text.length, text.length);
  field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
  field.blur();
}

describe("Export to Image or PDF", () => {
  test("sizes are device pixels rounded up to a multiple of 4", () => {
    const cases = [
      { size: { width: 1001, height: 601 }, scale: 1, expected: [1004, 604] },
      { size: { width: 1000, height: 600 }, scale: 1, expected: [1000, 600] },
      { size: { width: 1001, height: 601 }, scale: 2, expected: [2004, 1204] },
      { size: { width: 333, height: 3 }, scale: 1.5, expected: [500, 8] },
    ];
    for (const c of cases) {
      fakeApp({ exportSize: c.size, timelineView: { origin: { x: 12, y: 34 }, viewport: { width: 1, height: 1 }, physicalScaleFactor: c.scale } });
      sent.length = 0;
      const { view, modal } = show(OVExportImageView);
      assert.equal(q(view, ".exportWidth").textContent, String(c.expected[0]));
      assert.equal(q(view, ".exportHeight").textContent, String(c.expected[1]));
      assert.equal(q<HTMLButtonElement>(view, ".okButton").disabled, false);
      submit(view);
      assert.deepEqual(sent, [["exportImage", 4, "12", "34", c.expected[0], c.expected[1], "0.5"]], JSON.stringify(c));
      assert.equal(modal.isShown, false);
    }
  });

  test("65536 device pixels or more is refused with the message and OK off", () => {
    const cases = [
      { earliest: 20, latest: 32768 - 20, scale: 2, refused: true, width: "65536" },
      { earliest: 20, latest: 32766 - 20, scale: 2, refused: false, width: "65532" },
      { earliest: 20, latest: 65532 - 20, scale: 1, refused: false, width: "65532" },
      { earliest: 20, latest: 65533 - 20, scale: 1, refused: true, width: "65536" },
    ];
    for (const c of cases) {
      fakeApp({ earliest: c.earliest, latest: c.latest, timelineView: { origin: { x: 0, y: 0 }, viewport: { width: 800, height: 600 }, physicalScaleFactor: c.scale } });
      sent.length = 0;
      const { view } = show(OVExportImageView);
      choose(view, "All");
      assert.equal(q(view, ".exportWidth").textContent, c.width);
      assert.equal(view.validSize, !c.refused, JSON.stringify(c));
      assert.equal(q<HTMLButtonElement>(view, ".okButton").disabled, c.refused);
      assert.equal(q(view, ".exportWarning").textContent, c.refused ? "Error: Dimensions too large to export (Max width/height: 65536 pixels)" : "");
      submit(view);
      assert.equal(sent.length, c.refused ? 0 : 1);
    }
  });

  test("Entire Timeline spans the events with 20 pixels each side and the export height", () => {
    fakeApp();
    const { view } = show(OVExportImageView);
    choose(view, "All");
    assert.deepEqual(view.exportViewport, { x: 80, y: 0, width: 2040, height: 900 });
    assert.equal(q<HTMLInputElement>(view, ".startDateField").disabled, true);
    submit(view);
    assert.deepEqual(sent, [["exportImage", 4, "80", "0", 2040, 900, "0.5"]]);
  });

  test("Between Dates takes timestamp ÷ unit scale; an end before the start keeps the range", () => {
    fakeApp();
    const { view } = show(OVExportImageView);
    choose(view, "Interval");
    assert.equal(q<HTMLInputElement>(view, ".startDateField").disabled, false);
    typeDate(view.startPicker.field, "100");
    typeDate(view.endPicker.field, "400");
    assert.deepEqual(view.exportViewport, { x: 200, y: 0, width: 600, height: 900 });
    typeDate(view.endPicker.field, "50");
    assert.deepEqual(view.exportViewport, { x: 200, y: 0, width: 600, height: 900 });
  });
});

describe("Print Options", () => {
  test("Current Window at 150% prints 1.5 × width and 1.5 × (height − 55), collapsed groups kept", () => {
    fakeApp();
    const { view, modal } = show(OVPrintView);
    const box = q<HTMLInputElement>(view, ".omitCollapsedLanes");
    assert.equal(box.disabled, true);
    assert.equal(box.checked, false);
    const size = q<HTMLSelectElement>(view, ".printSize");
    assert.deepEqual(Array.from(size.options).map((o) => o.value), ["50", "60", "70", "80", "90", "100", "110", "120", "130", "150", "175", "200"]);
    assert.equal(size.value, "100");
    assert.equal(q<HTMLSelectElement>(view, ".printSkin").value, "print");
    size.value = "150";
    size.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
    submit(view);
    assert.deepEqual(sent, [["printWithSettings", 4, "300", "40", 1200, 817.5, "0.5", "print", 150, false, false]]);
    assert.equal(modal.isShown, false);
  });

  test("Entire Timeline checks the box and asks for the resize pass; the box is sent as shown", () => {
    fakeApp();
    const { view } = show(OVPrintView);
    choose(view, "All");
    const box = q<HTMLInputElement>(view, ".omitCollapsedLanes");
    assert.equal(box.disabled, false);
    assert.equal(box.checked, true);
    const skin = q<HTMLSelectElement>(view, ".printSkin");
    skin.value = "ocean";
    skin.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
    box.checked = false;
    box.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
    submit(view);
    assert.deepEqual(sent, [["printWithSettings", 4, "80", "0", 2040, 900, "0.5", "ocean", 100, false, true]]);
  });
  test("Between Dates checks the box once; a box the user cleared stays cleared while the dates change", () => {
    fakeApp();
    const { view } = show(OVPrintView);
    choose(view, "Interval");
    const box = q<HTMLInputElement>(view, ".omitCollapsedLanes");
    assert.equal(box.disabled, false);
    assert.equal(box.checked, true);
    box.checked = false;
    box.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
    typeDate(view.startPicker.field, "100");
    assert.equal(box.checked, false);
    typeDate(view.endPicker.field, "4000");
    assert.equal(box.checked, false);
    // The preview still follows the dates: 200 to 8000 pixels is 7800 wide, 11 A4 sheets across.
    assert.match(q(view, ".printPreviewText").textContent ?? "", /11 across/);
    submit(view);
    assert.deepEqual(sent, [["printWithSettings", 4, "200", "0", 7800, 900, "0.5", "print", 100, false, true]]);
  });
});

describe("Print Options preview", () => {
  // Sheets across (or down) a range, counted by laying A4 sheets side by side: 210 × 297 mm less
  // GTK's default margins of 6.35 mm, 14.224 mm at the bottom, at 96 pixels an inch times the scale.
  function sheetsOver(extent: number, sheetMm: number, scale: number): number {
    const sheet = (sheetMm / 25.4) * 96 * scale;
    let count = 0;
    for (let covered = 0; covered < extent || count === 0; covered += sheet) ++count;
    return count;
  }

  function choosePrintSize(view: { element: HTMLElement }, size: number): void {
    const select = q<HTMLSelectElement>(view, ".printSize");
    select.value = String(size);
    select.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
  }

  // The pages shown, read back as the user sees them: label, column and row from their places.
  function shownPages(view: { element: HTMLElement }): { label: string; left: number; top: number }[] {
    return Array.from(view.element.querySelectorAll<HTMLElement>(".printPreviewPage")).map((page) => ({
      label: page.textContent ?? "",
      left: parseFloat(page.style.left),
      top: parseFloat(page.style.top),
    }));
  }

  test("the sheets shown follow the range, the print size and the scale", () => {
    const cases = [
      { range: "Current", size: 100, scale: 1, width: 800, height: 600 - 55 },
      { range: "Current", size: 50, scale: 1, width: 800, height: 600 - 55 },
      { range: "All", size: 100, scale: 1, width: 2040, height: 900 },
      { range: "All", size: 150, scale: 1, width: 2040, height: 900 },
      { range: "All", size: 200, scale: 1, width: 2040, height: 900 },
      { range: "All", size: 100, scale: 2, width: 2040, height: 900 },
      { range: "All", size: 50, scale: 1, width: 2040, height: 900 },
    ];
    for (const c of cases) {
      fakeApp({ timelineView: { origin: { x: 300, y: 40 }, viewport: { width: 800, height: 600 }, physicalScaleFactor: c.scale } });
      const { view } = show(OVPrintView);
      choose(view, c.range);
      choosePrintSize(view, c.size);
      const across = sheetsOver((c.width * c.size) / 100, 210 - 2 * 6.35, c.scale);
      const down = sheetsOver((c.height * c.size) / 100, 297 - 6.35 - 14.224, c.scale);
      const label = JSON.stringify(c);
      const pages = shownPages(view);
      assert.equal(pages.length, across * down, label);
      assert.equal(new Set(pages.map((p) => p.left)).size, across, label);
      assert.equal(new Set(pages.map((p) => p.top)).size, down, label);
      const count = across * down;
      assert.equal(q(view, ".printPreviewText").textContent, `${count} ${count === 1 ? "page" : "pages"} on A4: ${across} across, ${down} down`, label);
    }
  });

  test("sheets are numbered row by row and the range covers only its part of the last column and row", () => {
    fakeApp();
    const { view } = show(OVPrintView);
    choose(view, "All");
    choosePrintSize(view, 150);
    // 3060 × 1350 pixels over sheets of about 746 × 1045: five across, two down.
    const pages = shownPages(view);
    const ordered = [...pages].sort((a, b) => a.top - b.top || a.left - b.left);
    assert.deepEqual(ordered.map((p) => p.label), ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]);
    const sheet = q(view, ".printPreviewPage");
    const range = q(view, ".printPreviewRange");
    const sheetWidth = parseFloat(sheet.style.width);
    const sheetHeight = parseFloat(sheet.style.height);
    // The range reaches 3060 / 745.7 = 4.10 sheets across and 1350 / 1044.8 = 1.29 down.
    assert.ok(Math.abs(parseFloat(range.style.width) / sheetWidth - 4.1) < 0.05, range.style.width);
    assert.ok(Math.abs(parseFloat(range.style.height) / sheetHeight - 1.29) < 0.05, range.style.height);
    // Back at the window's own range the preview shrinks with it.
    choose(view, "Current");
    assert.equal(shownPages(view).length, 2);
  });
});

describe("Both dialogs in the relationship view", () => {
  for (const View of [OVExportImageView, OVPrintView] as (new (element: HTMLElement) => OVExportRangeView)[]) {
    test(View.name + " opens on Entire Timeline with y −120 and the other ranges off", () => {
      const app = fakeApp();
      const { view } = show(View);
      choose(view, "Interval");
      app.isRelationshipView = true;
      view.calculateRangeOnShow();
      assert.equal(view.selectedRange(), "All");
      assert.deepEqual(view.exportViewport, { x: -50, y: -120, width: 1000, height: 900 });
      assert.equal(q<HTMLInputElement>(view, 'input[value="Current"]').disabled, true);
      assert.equal(q<HTMLInputElement>(view, 'input[value="Interval"]').disabled, true);
      app.isRelationshipView = false;
      view.calculateRangeOnShow();
      assert.equal(q<HTMLInputElement>(view, 'input[value="Current"]').disabled, false);
      assert.equal(q<HTMLInputElement>(view, 'input[value="Interval"]').disabled, false);
    });
  }
});
