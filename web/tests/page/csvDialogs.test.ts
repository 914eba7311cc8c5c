import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVImportCsvView, columnElementId, mappingError } from "../../src/dialogs/OVImportCsvView";
import { OVExportCSVView } from "../../src/dialogs/OVExportCSVView";

const doc = dom.window.document;
const page = dom.window as any;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 9;
  for (const name of ["importCsvFirstModal", "importCsvSecondModal", "exportCsv"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

function open<V>(View: new (element: HTMLElement) => V): { view: V; modal: OVModalDialog } {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new View(element);
  modal.show();
  return { view, modal };
}

function submit(element: HTMLElement): void {
  element.querySelector("form")!.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
}

function choose(select: HTMLSelectElement, value: string): void {
  select.value = value;
  select.dispatchEvent(new dom.window.Event("change"));
}

const template = {
  properties: [{ name: "Summary" }],
  types: [{ name: "Character", roles: [{ name: "Participant" }] }],
};

describe("Import CSV File", () => {
  test("the error line follows the rules' order of precedence", () => {
    const cases: [string[], string][] = [
      [["Ignore this column", "Ignore this column"], "A column for Title must be selected."],
      [["Start", "Ignore this column"], "A column for Title must be selected."],
      [["Title", "End"], "A column for Start Date must be selected."],
      [["Title", "Title", "Start"], 'Error: Duplicate copies of: "Title".'],
      [["Title", "Start", "Tags", "Start", "Tags", "Tags"], 'Error: Duplicate copies of: "Start", "Tags".'],
      [["Title", "Start", "Ignore this column", "Ignore this column"], ""],
    ];
    for (const [chosen, error] of cases) assert.equal(mappingError(chosen), error, chosen.join(","));
  });

  test("page 1 sends the delimiter and header flags and stays open", () => {
    const { view, modal } = open(OVImportCsvView);
    view.configureAsPage1();
    assert.equal((view.element.querySelector(".previousButton") as HTMLButtonElement).disabled, true);
    submit(view.element);
    choose(view.element.querySelector(".delimiterSelect")!, "tab");
    (view.element.querySelector(".headerRowBox") as HTMLInputElement).checked = true;
    submit(view.element);
    assert.deepEqual(sentTo("importCsvFirstModal"), [
      [9, true, false],
      [9, false, true],
    ]);
    assert.equal(modal.isShown, true);
  });

  test("page 2 offers the choices, ids from headers, validates, and sends headers as written", () => {
    const cases: [string, boolean, boolean][] = [
      ["either", true, true],
      ["comma", true, false],
      ["pipe", false, true],
    ];
    for (const [internal, comma, pipe] of cases) {
      sent.length = 0;
      doc.body.replaceChildren();
      const { view, modal } = open(OVImportCsvView);
      view.configureAsPage1();
      choose(view.element.querySelector(".internalSelect")!, internal);
      view.configureAsPage2(["Date (UTC)", "Name <b>", "Notes"], template);
      const ids = view.columns.map((c) => c.dropdown.element.id);
      assert.ok(ids[0].endsWith("Date__UTC_"), ids[0]);
      assert.equal(doc.getElementById(columnElementId("Date (UTC)")), view.columns[0].dropdown.element);
      assert.equal(view.element.querySelector(".csvColumnRow b"), null, "headers are text");
      assert.deepEqual([...view.columns[0].dropdown.element.querySelectorAll("li")].map((li) => li.textContent), ["Ignore this column", "Unique ID", "Title", "Start", "Duration", "End", "Parent", "Color", "Tags", "Links", "Summary", "Participant"]);
      assert.equal(view.errorText(), "A column for Title must be selected.");
      assert.equal(view.isImportEnabled(), false);
      const set = (index: number, value: string) => {
        view.columns[index].dropdown.setValue(value);
        view.columns[index].dropdown.trigger("change", value);
      };
      set(1, "Title");
      set(2, "Title");
      set(0, "Start");
      assert.equal(view.errorText(), 'Error: Duplicate copies of: "Title".');
      assert.equal(view.isImportEnabled(), false);
      submit(view.element);
      assert.deepEqual(sentTo("importCsvSecondModal"), []);
      set(2, "Ignore this column");
      assert.equal(view.errorText(), "");
      submit(view.element);
      submit(view.element);
      assert.deepEqual(sentTo("importCsvSecondModal"), [[9, JSON.stringify([{ header: "Date (UTC)", option: "Start" }, { header: "Name <b>", option: "Title" }]), comma, pipe]], internal);
      assert.equal(modal.isShown, false);
    }
  });

  test("Previous on page 2 draws page 1 afresh", () => {
    const { view } = open(OVImportCsvView);
    view.configureAsPage1();
    choose(view.element.querySelector(".delimiterSelect")!, "tab");
    view.configureAsPage2(["A"], template);
    (view.element.querySelector(".previousButton") as HTMLButtonElement).click();
    assert.equal(view.page, 1);
    assert.equal((view.element.querySelector(".delimiterSelect") as HTMLSelectElement).value, "comma");
    assert.equal((view.element.querySelector(".internalSelect") as HTMLSelectElement).value, "either");
    assert.equal(view.element.querySelector(".nextButton")!.textContent, "Next");
  });
});

describe("Export to CSV", () => {
  test("OK sends the comma flag, the date format index and the 24-hour flag, once per opening", () => {
    const cases: [string, string, string, [boolean, number, boolean]][] = [
      ["comma", "0", "0", [true, 0, false]],
      ["tab", "3", "1", [false, 3, true]],
      ["comma", "1", "1", [true, 1, true]],
    ];
    const { view, modal } = open(OVExportCSVView);
    for (const [delimiter, date, time, expected] of cases) {
      sent.length = 0;
      view.resetForm();
      modal.show();
      choose(view.element.querySelector(".delimiterSelect")!, delimiter);
      choose(view.element.querySelector(".dateFormatSelect")!, date);
      choose(view.element.querySelector(".timeFormatSelect")!, time);
      submit(view.element);
      submit(view.element);
      assert.deepEqual(sentTo("exportCsv"), [[9, ...expected]]);
      assert.equal(modal.isShown, false);
    }
    assert.deepEqual([...view.element.querySelectorAll(".timeFormatSelect option")].map((o) => o.textContent), ["5:43PM", "17:43"]);
  });
});
