import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVSyncSettingsView, decodeSyncFieldId, encodeSyncFieldId } from "../../src/dialogs/OVSyncSettingsView";
import { OVProjectManagerView } from "../../src/dialogs/OVProjectManagerView";
import { OVInspectorListView } from "../../src/inspector/OVInspectorListView";
import { OVInspectorModel } from "../../src/inspector/OVInspectorModel";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";

const doc = dom.window.document;
const page = dom.window as any;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 7;
  for (const name of ["updateSyncSettings", "forgetSyncProject", "quicklookSingleFile", "revealExternalLink", "openExternalLink"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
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

const oddId = "Custom: A/B [x] y";
const options = [
  { value: "None", displayName: "None" },
  { value: "New Custom Field", displayName: "New Custom Field" },
  { value: "title", displayName: "Title" },
  { value: oddId, displayName: "Odd Field" },
  { value: "synopsis", displayName: "Synopsis" },
];
const settings = {
  dateFormat: 0,
  autoIgnoreNonText: true,
  fields: [
    { displayName: "Title", name: "title", type: 0, value: "title", options },
    { displayName: "Notes: main", name: "P/1 [a]", type: 4, value: oddId, options },
    { displayName: "Tags", name: "tags", type: 10, options },
  ],
};

// Picks an option of a row's drop-down as the user does: open it, click the entry.
function choose(view: OVSyncSettingsView, name: string, text: string): void {
  const dropdown = view.dropdownFor(name)!;
  dropdown.element.click();
  const entry = Array.from(dropdown.element.querySelectorAll("li")).find((li) => li.textContent === text) as HTMLElement;
  assert.ok(entry, "option " + text);
  entry.click();
}

describe("Project Sync Settings", () => {
  test("the ids encode to the element-safe form and back", () => {
    const cases = [
      { id: "Custom: A/B [x] y", encoded: "Custom__colon____space__A__slash__B__space____opensq__x__closesq____space__y" },
      { id: "title", encoded: "title" },
    ];
    for (const c of cases) {
      assert.equal(encodeSyncFieldId(c.id), c.encoded);
      assert.equal(decodeSyncFieldId(c.encoded), c.id);
    }
  });

  test("rows show their mapping; an odd field id survives; an unmapped row sends None", () => {
    const { view, modal } = open(OVSyncSettingsView);
    view.setScrivenerFields(settings);
    assert.equal(view.element.querySelector(".modal-title")!.textContent, "Project Sync Settings");
    assert.equal((view.element.querySelector("#syncSettingsAutoIgnoreNonText") as HTMLInputElement).checked, true);
    assert.ok(doc.getElementById("syncSettingsOption" + encodeSyncFieldId("P/1 [a]")));
    assert.deepEqual(["title", "P/1 [a]", "tags"].map((n) => view.dropdownFor(n)!.getText()), ["Title", "Odd Field", "None"]);
    const box = view.element.querySelector("#syncSettingsAutoIgnoreNonText") as HTMLInputElement;
    box.click();
    submit(view.element);
    assert.equal(modal.isShown, false);
    const calls = sentTo("updateSyncSettings");
    assert.equal(calls.length, 1);
    assert.deepEqual(JSON.parse(calls[0][1] as string), {
      dateFormat: 0,
      autoIgnoreNonText: false,
      fields: [
        { name: "title", displayName: "Title", type: 0, value: "title" },
        { name: "P/1 [a]", displayName: "Notes: main", type: 4, value: oddId },
        { name: "tags", displayName: "Tags", type: 10, value: "None" },
      ],
    });
  });

  test("two rows on one field disable OK and name it once; New Custom Field twice is allowed", () => {
    const { view } = open(OVSyncSettingsView);
    view.setScrivenerFields(settings);
    const ok = view.element.querySelector(".syncSettingsOk") as HTMLButtonElement;
    const error = doc.getElementById("errorFieldScrivener")!;
    assert.equal(ok.disabled, false);
    choose(view, "tags", "Odd Field");
    assert.equal(error.textContent, 'Error: Duplicate copies of: "Odd Field".');
    assert.equal(ok.disabled, true);
    choose(view, "title", "Odd Field");
    assert.equal(error.textContent, 'Error: Duplicate copies of: "Odd Field".', "three rows, one name");
    submit(view.element);
    assert.deepEqual(sentTo("updateSyncSettings"), []);
    for (const name of ["title", "P/1 [a]", "tags"]) choose(view, name, "New Custom Field");
    assert.equal(error.textContent, "");
    assert.equal(ok.disabled, false);
    submit(view.element);
    const sentFields = JSON.parse(sentTo("updateSyncSettings")[0][1] as string).fields.map((f: { value: string }) => f.value);
    assert.deepEqual(sentFields, ["New Custom Field", "New Custom Field", "New Custom Field"]);
  });

  test("labels and choices are text", () => {
    const { view } = open(OVSyncSettingsView);
    view.setScrivenerFields({ fields: [{ displayName: "<b>T</b>", name: "t", type: 0, options: [{ value: "None", displayName: "<img src=x>" }] }] });
    assert.equal(view.element.querySelector("b"), null);
    assert.equal(view.element.querySelector("img"), null);
    assert.equal(view.dropdownFor("t")!.getText(), "<img src=x>");
  });
});

describe("Project Sync Settings and the template", () => {
  afterEach(() => {
    page.mainApp = null;
  });

  test("a new template draws the rows again from the stored settings", () => {
    const model = new OVInspectorModel(new OVTimeline());
    page.mainApp = { inspectorModel: model };
    const { view } = open(OVSyncSettingsView);
    view.setScrivenerFields(settings);
    choose(view, "title", "Synopsis");
    assert.equal(view.dropdownFor("title")!.getValue(), "synopsis");
    const before = view.element.querySelector(".syncSettingsRow");
    model.set("template", { ...model.get("template"), name: "Changed" });
    assert.notEqual(view.element.querySelector(".syncSettingsRow"), before, "the rows are new");
    assert.equal(view.dropdownFor("title")!.getValue(), "title");
    assert.equal(view.dropdownFor("P/1 [a]")!.getValue(), encodeSyncFieldId(oddId));
  });

  test("both dialogs take the form dialogs' layout", () => {
    for (const View of [OVSyncSettingsView, OVProjectManagerView]) {
      const { view } = open(View as new (element: HTMLElement) => { element: HTMLElement });
      assert.ok(view.element.querySelector(".modal-dialog")!.classList.contains("ovFormDialog"), View.name);
    }
  });
});

describe("Manage Sync Projects", () => {
  const projects = [
    { id: 5, name: "Harbour", fullPath: "/p/Harbour.scriv", openDisabled: false },
    { id: 9, name: "<i>Second</i>", fullPath: "/p/Second.scrivx", openDisabled: true },
  ];

  test("each button sends its call for its row; removing the second sends its id", () => {
    const { view } = open(OVProjectManagerView);
    view.setProjects(projects);
    // The inspector's list of sync links draws the rows.
    assert.ok(view.list instanceof OVInspectorListView);
    assert.equal(view.list.kind, "syncLink");
    const rows = Array.from(view.element.querySelectorAll<HTMLElement>(".ovInspectorList-syncLink .ovInspectorListItem"));
    assert.equal(rows.length, 2);
    assert.equal(rows[1].querySelector(".ovInspectorListTitle")!.textContent, "<i>Second</i>");
    assert.equal(rows[1].querySelector(".ovInspectorListExtra")!.textContent, "/p/Second.scrivx");
    assert.deepEqual(Array.from(rows[0].querySelectorAll("button")).map((b) => b.title), ["Remove Link", "Quicklook Document", "Open Folder Location", "Open Document"]);
    const click = (row: number, kind: string) => (rows[row].querySelector('[data-button="' + kind + '"]') as HTMLElement).click();
    click(1, "remove");
    click(0, "quicklook");
    click(0, "reveal");
    click(0, "open");
    click(1, "open");
    assert.deepEqual(sent, [
      ["forgetSyncProject", 7, 9],
      ["quicklookSingleFile", 7, "/p/Harbour.scriv", ""],
      ["revealExternalLink", 7, "/p/Harbour.scriv"],
      ["openExternalLink", 7, "/p/Harbour.scriv", false],
    ]);
  });

  test("an empty list says so", () => {
    const { view } = open(OVProjectManagerView);
    view.setProjects(projects);
    view.setProjects([]);
    assert.equal(view.element.querySelectorAll(".ovInspectorListItem").length, 0);
    const empty = view.element.querySelector<HTMLElement>(".ovInspectorListEmpty")!;
    assert.equal(empty.textContent, "Not linked to any items");
    assert.notEqual(empty.style.display, "none");
  });
});
