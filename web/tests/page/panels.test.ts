import { dom, installBridge, sent } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVBaseView } from "../../src/controls/OVBaseView";
import { OVModal } from "../../src/controls/OVModal";
import { OVOpenPanels } from "../../src/controls/OVOpenPanels";
import { OVPopover, popoverPlacement } from "../../src/controls/OVPopover";
import { OVRowControl, OVRow } from "../../src/controls/OVRowControl";
import { OVPageCollectionView } from "../../src/controls/OVPageCollectionView";
import { OVIconPickerControl } from "../../src/controls/OVIconPickerControl";
import { OVCursorBugFix } from "../../src/controls/OVCursorBugFix";

const doc = dom.window.document;
const page = dom.window as any;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "Date"], now: 1_000_000 });
  installBridge();
  page.timelineDocumentId = 4;
  OVOpenPanels.count = 0;
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

function panelCalls(): unknown[][] {
  return sent.filter((c) => c[0] === "modalOpened" || c[0] === "lastModalClosed");
}

function consoleLines(run: () => void): string[] {
  const lines: string[] = [];
  const original = console.log;
  console.log = (...args: unknown[]) => lines.push(args.join(" "));
  try {
    run();
  } finally {
    console.log = original;
  }
  return lines;
}

function type(field: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  field.value = text;
  field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

class TextView extends OVBaseView {
  committed = 0;
  protected override template(): string {
    return '<div class="slot"></div>';
  }
  override commitChanges(): void {
    this.committed++;
  }
}

describe("open-panel accounting", () => {
  test("two popovers shown and hidden in turn leave the count at 0, one lastModalClosed per return to 0", () => {
    const target = doc.createElement("button");
    doc.body.append(target);
    const first = new OVPopover();
    const second = new OVPopover();
    first.setView(new TextView());
    second.setView(new TextView());
    first.showAtElement(target);
    first.hide();
    second.showAtElement(target);
    second.hide();
    assert.equal(OVOpenPanels.count, 0);
    assert.deepEqual(panelCalls(), [["modalOpened", 4], ["lastModalClosed", 4], ["modalOpened", 4], ["lastModalClosed", 4]]);

    first.showAtElement(target);
    second.showAtElement(target);
    first.hide();
    assert.equal(OVOpenPanels.count, 1);
    second.hide();
    assert.equal(panelCalls().filter((c) => c[0] === "lastModalClosed").length, 3, "only the hide that reaches 0 announces");
    first.hide();
    assert.equal(OVOpenPanels.count, 0, "a second hide changes nothing");
  });

  test("a popover over one of the main app's dialogs leaves the last close to the dialog", () => {
    const target = doc.createElement("button");
    doc.body.append(target);
    const popover = new OVPopover();
    page.mainApp = { modalStack: [{}] };
    try {
      popover.showAtElement(target);
      popover.hide();
      assert.deepEqual(panelCalls(), [["modalOpened", 4]]);
    } finally {
      page.mainApp = null;
    }
  });

  test("a close without an open resets the count to 0 and announces", () => {
    OVOpenPanels.closed();
    assert.equal(OVOpenPanels.count, 0);
    assert.deepEqual(panelCalls(), [["lastModalClosed", 4]]);
  });

  test("a modal shows 10 ms after its backdrop is attached and detaches 500 ms after hiding unless shown again", () => {
    const modal = new OVModal({ heading: "<i>Head</i>" });
    const view = new TextView();
    modal.setMainView(view);
    const shown: unknown[] = [];
    modal.on("modal:shown", () => shown.push("shown")).on("modal:hidden", () => shown.push("hidden"));
    modal.show();
    assert.ok(modal.el.isConnected);
    assert.equal(modal.el.classList.contains("showing"), false);
    mock.timers.tick(10);
    assert.equal(modal.el.classList.contains("showing"), true);
    assert.equal(modal.el.querySelector(".iosModalHeading")!.textContent, "<i>Head</i>");
    modal.el.click();
    assert.equal(modal.isShown, true, "the backdrop does not hide it by default");
    modal.hide();
    assert.equal(view.committed, 1);
    mock.timers.tick(499);
    modal.show();
    mock.timers.tick(600);
    assert.ok(modal.el.isConnected, "shown again before the detach");
    modal.hide();
    mock.timers.tick(500);
    assert.equal(modal.el.isConnected, false);
    assert.deepEqual(shown, ["shown", "shown", "hidden"]);
    assert.deepEqual(panelCalls().map((c) => c[0]), ["modalOpened", "lastModalClosed", "modalOpened", "lastModalClosed"]);
    const closable = new OVModal({ hideOnBackdropClick: true });
    closable.show();
    closable.el.click();
    assert.equal(closable.isShown, false);
  });
});

describe("popover", () => {
  test("a backdrop click within 200 ms of showing is ignored; later it hides and commits the view", () => {
    const target = doc.createElement("button");
    doc.body.append(target);
    const popover = new OVPopover();
    const view = new TextView();
    popover.setView(view);
    popover.showAtElement(target);
    const backdrop = doc.querySelector(".iosPopoverBackdrop") as HTMLElement;
    mock.timers.tick(199);
    backdrop.click();
    assert.equal(popover.isShown, true);
    mock.timers.tick(1);
    backdrop.click();
    assert.equal(popover.isShown, false);
    assert.equal(view.committed, 1);
    assert.equal(doc.querySelector(".iosPopoverBackdrop"), null);
    assert.match(popover.el.id, /^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/, "a time-based id");
  });

  test("placement by the third of the window the target's centre lies in", () => {
    const viewport = { width: 900, height: 900 };
    const at = (x: number, y: number) => ({ left: x - 5, top: y - 5, width: 10, height: 10 });
    const cases: [string, number, number, string][] = [
      ["right", 450, 100, "rightTop"],
      ["right", 450, 450, "right"],
      ["left", 450, 800, "leftBottom"],
      ["in right", 450, 299, "rightTop"],
      ["bottom", 100, 450, "bottomLeft"],
      ["top", 800, 450, "topRight"],
      ["bottom", 450, 450, "bottom"],
    ];
    for (const [requested, x, y, expected] of cases) assert.equal(popoverPlacement(requested, at(x, y), viewport), expected, `${requested} ${x},${y}`);
  });
});

describe("base view and page collection", () => {
  test("assigning a sub-view without a selector changes nothing and says so", () => {
    const view = new TextView();
    const child = new TextView();
    const lines = consoleLines(() => view.assignSubview(child));
    assert.deepEqual(lines, ["ERROR: Cannot assignSubview without selector... if you want a child under the main el, call insertSubviews"]);
    assert.equal(view.subviews.size, 0);
    view.assignSubview(child, ".slot");
    let resized = 0;
    view.on("view:resize", () => resized++);
    view.render();
    assert.equal(view.el.querySelector(".slot")!.firstElementChild, child.el);
    assert.equal(resized, 1);
  });

  function collection(settings: Record<string, unknown> = {}): OVPageCollectionView {
    const pages = new OVPageCollectionView(settings);
    pages.setPages([
      { id: "a", title: "Alpha" },
      { id: "b", title: "Beta" },
      { id: "c", title: "Gamma", backText: "Return" },
    ]);
    return pages;
  }

  test("moving forward and back; the back text falls back to the previous page's title", () => {
    const pages = collection();
    const events: string[] = [];
    pages.on("page:forward", (id: string) => events.push("forward " + id)).on("page:back", (id: string) => events.push("back " + id));
    pages.moveForward("b");
    assert.equal(pages.backText(), "Alpha");
    pages.moveForward("c");
    assert.equal(pages.backText(), "Return");
    const classes = ["a", "b", "c"].map((id) => (pages.el.querySelector(`[data-page="${id}"]`) as HTMLElement).className);
    assert.deepEqual(classes, ["iosPage history", "iosPage history", "iosPage current"]);
    pages.moveBack();
    pages.moveBack();
    assert.equal(pages.currentPageId(), "a");
    assert.deepEqual(events, ["forward b", "forward c", "back b", "back a"]);
    const lines = consoleLines(() => pages.moveBack());
    assert.deepEqual(lines, ["Error: moveBack called on first page without cancel enabled"]);
    assert.equal(pages.currentPageId(), "a");
  });

  test("back on the first page cancels when back acts as cancel; disabled navigation stays put", () => {
    const pages = collection({ showBackAsCancel: true, showDone: true });
    let cancelled = 0;
    let done = 0;
    pages.on("page:cancel", () => cancelled++).on("page:done", () => done++);
    pages.moveBack();
    assert.equal(cancelled, 1);
    pages.customize({ enableNavigation: false });
    pages.moveForward("b");
    assert.equal(pages.currentPageId(), "a");
    pages.done();
    assert.equal(done, 0, "Done follows navigation when enableDone is not set");
    pages.customize({ enableDone: true });
    pages.done();
    assert.equal(done, 1);
    pages.updatePage({ id: "a", enableNavigation: true });
    pages.moveForward("b");
    assert.equal(pages.currentPageId(), "b", "the page's own setting wins");
  });

  test("the caret fix runs every 25 ms for 600 ms after a page change", () => {
    const pages = collection();
    let runs = 0;
    const original = OVCursorBugFix.apply;
    OVCursorBugFix.apply = () => void runs++;
    try {
      pages.moveForward("b");
      mock.timers.tick(600);
      assert.equal(runs, 24);
      mock.timers.tick(100);
      assert.equal(runs, 24);
    } finally {
      OVCursorBugFix.apply = original;
    }
  });
});

describe("row control", () => {
  function rowControl(rows: OVRow[], settings: Record<string, unknown> = {}): OVRowControl {
    const control = new OVRowControl(settings);
    doc.body.append(control.render().el);
    control.setRows(rows);
    return control;
  }

  test("an invalid edit is reverted when the row loses focus and row:edit carries the old text", () => {
    const control = rowControl([{ id: "r", text: "Good", editable: true }, { id: "plain", title: "Plain" }], {
      validate: (_row: OVRow, text: string) => (text.length > 2 ? { valid: true } : { valid: false, errorMsg: "Too short" }),
    });
    const seen: unknown[][] = [];
    control.on("row:input", (row: OVRow, text: string, valid: boolean) => seen.push(["input", text, valid]));
    control.on("row:edit", (row: OVRow, text: string) => seen.push(["edit", text]));
    control.rowElement(0)!.click();
    const field = control.el.querySelector("input") as HTMLInputElement;
    type(field, "No");
    assert.equal(control.currentInputValid(), false);
    assert.equal(control.el.querySelector(".iosRowError")!.textContent, "Too short");
    field.blur();
    assert.deepEqual(seen, [["input", "No", false], ["edit", "Good"]]);
    assert.equal(control.rows[0].text, "Good");
    assert.equal(control.el.querySelector(".iosRowText")!.textContent, "Good");

    control.rowElement(0)!.click();
    const again = control.el.querySelector("input") as HTMLInputElement;
    type(again, "X");
    let clicks = 0;
    control.on("row:click", () => clicks++);
    control.rowElement(1)?.click();
    assert.equal(control.currentInputValid(), false, "no click is taken while the input is invalid");
    type(again, "Better");
    again.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    assert.deepEqual(seen.at(-1), ["edit", "Better"]);
    assert.equal(clicks, 0);
  });

  test("numeric rows take digits and one point, integer-only rows no point", () => {
    const control = rowControl([
      { id: "i", text: "", editable: true, numeric: true, integerOnly: true },
      { id: "d", text: "", editable: true, numeric: true },
    ]);
    const cases: [number, string[], string][] = [
      [0, ["1", "1.5"], "1"],
      [1, ["1", "1.5", "1.5.2"], "1.5"],
      [0, ["1a"], "1"],
    ];
    for (const [index, typed, expected] of cases) {
      control.rowElement(index)!.click();
      const field = control.el.querySelector("input") as HTMLInputElement;
      for (const text of typed) type(field, text);
      assert.equal(field.value, expected, typed.join(" then "));
      field.blur();
    }
  });

  test("rows of the same identity and kinds update in place; others re-render", () => {
    const control = rowControl([{ id: "a", title: "A", text: "one" }, { id: "b", title: "B", text: "<two>" }]);
    const before = control.rowElement(1);
    control.setRows([{ id: "a", title: "A", text: "uno" }, { id: "b", title: "B2", text: "dos" }]);
    assert.equal(control.rowElement(1), before);
    assert.equal(before!.querySelector(".iosRowTitle")!.textContent, "B2");
    control.setRows([{ id: "a", title: "A", text: "uno" }, { id: "b", title: "B2", text: "dos", editable: true }]);
    assert.notEqual(control.rowElement(1), before);
    control.setRows([]);
    assert.equal(control.el.querySelector(".iosRowPlaceholder"), null, "no placeholder set");
    const empty = rowControl([], { placeholder: "No rows" });
    assert.equal(empty.el.querySelector(".iosRowPlaceholder")!.textContent, "No rows");
  });

  test("clicks select, raise row:click, and switches and segments report their state", () => {
    const control = rowControl([
      { id: "s", title: "Pick", selectable: true },
      { id: "p", title: "Plain" },
      { id: "w", title: "Switch", switch: true, switchVal: false },
      { id: "g", title: "Seg", segmented: true, segments: [{ text: "Day", selected: true }, { text: "Week" }] },
    ]);
    const seen: unknown[][] = [];
    for (const name of ["row:select", "row:click", "row:edit"]) control.on(name, (row: OVRow, value?: unknown) => seen.push([name, row.id, value]));
    control.rowElement(0)!.click();
    control.rowElement(1)!.click();
    (control.rowElement(2)!.querySelector("input") as HTMLInputElement).click();
    (control.rowElement(3)!.querySelectorAll(".iosSegment")[1] as HTMLElement).click();
    assert.deepEqual(seen, [["row:select", "s", undefined], ["row:click", "p", undefined], ["row:edit", "w", true], ["row:edit", "g", "Week"]]);
    assert.deepEqual(control.selectedRows().map((r) => r.id), ["s"]);
  });

  test("a moved row reports the row it now stands before and both indexes", () => {
    const control = rowControl([{ id: "a", moveable: true }, { id: "b", moveable: true }, { id: "c", moveable: true }]);
    const moves: unknown[][] = [];
    control.on("row:move", (row: OVRow, target: OVRow | null, from: number, to: number) => moves.push([row.id, target?.id ?? null, from, to]));
    const list = control.el.querySelector(".iosRowList")!;
    list.dispatchEvent(new dom.window.CustomEvent("slip:reorder", { detail: { spliceIndex: 0, originalIndex: 2 } }));
    assert.deepEqual(moves, [["c", "a", 2, 0]]);
    assert.deepEqual(control.rows.map((r) => r.id), ["c", "a", "b"]);
  });
});

describe("icon picker", () => {
  test("a click selects exactly one icon; with allow-multiple it toggles", () => {
    const picker = new OVIconPickerControl();
    picker.setIconOptions([{ id: "a", src: "#a" }, { id: "b", src: "#b", selected: true }], true);
    const seen: string[] = [];
    picker.on("icon:select", (id: string) => seen.push("+" + id)).on("icon:unselect", (id: string) => seen.push("-" + id));
    (picker.el.querySelector('[data-id="a"]') as HTMLElement).click();
    assert.deepEqual(picker.selectedIcons().map((i) => i.id), ["a"]);
    picker.customize({ allowMultiple: true });
    (picker.el.querySelector('[data-id="b"]') as HTMLElement).click();
    (picker.el.querySelector('[data-id="a"]') as HTMLElement).click();
    assert.deepEqual(seen, ["+a", "+b", "-a"]);
  });
});
