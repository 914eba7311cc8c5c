import { dom, installBridge, sent, sentTo, base64 } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import type { OVFilterBarView } from "../../src/filterbar/OVFilterBarView";
import type { OVAutoSuggestField } from "../../src/filterbar/OVAutoSuggestField";
import type { OVEnterNameView } from "../../src/dialogs/OVEnterNameView";
import { closeOpenMenus } from "../../src/toolbar/OVMenuWidget";

const page = dom.window as any;
const doc = dom.window.document;
const kEvil = "<img src=x onerror=window.__ran=1>";

const template = {
  colors: [{ name: "Red" }, { name: "Blue" }],
  types: [
    { typeId: "t1", name: "Character", roles: [{ name: "Character" }, { name: "Mentor" }] },
    { typeId: "t2", name: "Place", roles: [{ name: "Place" }] },
  ],
  properties: [
    { name: "Done", type: "boolean", options: [] },
    { name: "Stage", type: "list", options: [{ uuid: "a", name: "Draft" }, { uuid: "b", name: "Final" }] },
    { name: "Notes", type: "text", options: [] },
    { name: "apple", type: "text", options: [] },
  ],
  rangeProperties: [{ name: "Date" }],
};

const entities = [
  { id: "n2", name: "Bob", type: "Character" },
  { id: "n1", name: "Ann", type: "Character" },
  { id: "p1", name: "Harbour", type: "Place" },
];

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  for (const name of ["addFilterItem", "removeFilterItemWithId", "manageFilters", "loadSavedFilter", "deleteSavedFilter"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  page.mainApp = null;
  for (const backdrop of doc.querySelectorAll(".filterBackdrop")) backdrop.remove();
});

afterEach(() => {
  closeOpenMenus();
  mock.timers.reset();
});

function filterBar(filters: unknown[] = []): { app: OVMainTimelineApp; bar: OVFilterBarView } {
  page.setTimelineDocumentId(3);
  page.buildApp();
  page.mainApp.setForWindows();
  page.createToolbar();
  const app = page.mainApp as OVMainTimelineApp;
  app.loadNewData(base64({ timelineType: "number", entityUpdates: entities, filters }));
  app.setInspectorTemplate(base64(template));
  app.setInspectorTags(base64(["urgent", "later"]));
  sent.length = 0;
  return { app, bar: app.filterBarView };
}

// Typing as the user does: the text, the caret at its end, then the input event.
function type(field: OVAutoSuggestField, text: string): void {
  const input = field.frontInput;
  input.focus();
  input.value = text;
  input.setSelectionRange(text.length, text.length);
  input.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

function key(field: OVAutoSuggestField, keyCode: number): KeyboardEvent {
  const event = new dom.window.KeyboardEvent("keydown", { bubbles: true, cancelable: true, keyCode, which: keyCode } as any);
  field.frontInput.dispatchEvent(event);
  return event;
}

function click(element: Element): void {
  element.dispatchEvent(new dom.window.MouseEvent("mousedown", { bubbles: true, cancelable: true }));
  (element as HTMLElement).click();
}

describe("field and value completion", () => {
  test('"ti" suggests "Title" and takes its case', () => {
    const { bar } = filterBar();
    type(bar.scopeField, "ti");
    assert.equal(bar.scopeField.behindInput.value, "Title");
    assert.equal(bar.scopeField.frontInput.value, "Ti");
    assert.ok(bar.scopeField.isInputValid());
    assert.ok(!bar.scopeField.frontInput.classList.contains("error"));
  });

  test("field names: the fixed five, properties, types with their other roles, range properties, in code-unit order", () => {
    const { bar } = filterBar();
    assert.deepEqual(bar.scopeList(), ["Character", "Color", "Date", "Done", "Duration", "Entity", "Mentor", "Notes", "Place", "Stage", "Tag", "Title", "apple"]);
  });

  const valueCases: [string, string[]][] = [
    ["Color", ["Red", "Blue"]],
    ["Entity", ["Ann", "Bob", "Harbour", "None"]],
    ["Tag", ["urgent", "later"]],
    ["Character", ["Ann", "Bob", "None"]],
    ["Mentor", ["Ann", "Bob", "None"]],
    ["Place", ["Harbour", "None"]],
    ["Done", ["Yes", "No"]],
    ["Stage", ["Draft", "Final", "None"]],
    ["Notes", []],
    ["Title", []],
  ];
  for (const [field, values] of valueCases) {
    test(`values for ${field}`, () => {
      const { bar } = filterBar();
      assert.deepEqual(bar.createValueList(field), values);
    });
  }

  test("a field without a list takes any value as typed; a field with one refuses others", () => {
    const { bar } = filterBar();
    type(bar.scopeField, "notes");
    type(bar.valueField, "anything at all?");
    assert.deepEqual(bar.valueField.values(), { valid: true, original: "anything at all?", suggestion: "anything at all?" });
    type(bar.scopeField, "sta");
    type(bar.valueField, "x");
    assert.equal(bar.valueField.isInputValid(), false);
    assert.ok(bar.valueField.frontInput.classList.contains("error"));
    type(bar.valueField, "f");
    assert.equal(bar.valueField.values().suggestion, "Final");
  });

  test("focus opens the list 50 ms later; Up and Down move and wrap; Enter chooses and moves on", () => {
    const { bar } = filterBar();
    const field = bar.valueField;
    type(bar.scopeField, "Stage");
    key(bar.scopeField, 13);
    assert.equal(doc.activeElement, field.frontInput, "choosing a field goes on to the value");
    mock.timers.tick(49);
    assert.equal(field.isListOpen(), false);
    mock.timers.tick(1);
    assert.equal(field.isListOpen(), true);
    assert.deepEqual(field.matchingOptions, ["Draft", "Final", "None"]);
    const steps: [number, number][] = [
      [40, 1],
      [40, 2],
      [40, 0],
      [38, 0],
    ];
    for (const [keyCode, highlighted] of steps) {
      assert.ok(key(field, keyCode).defaultPrevented);
      assert.equal(field.highlightedIndex, highlighted, String(keyCode));
    }
    assert.equal(field.list.querySelector(".highlight")!.textContent, "Draft");
    key(field, 40);
    key(field, 13);
    assert.equal(field.values().suggestion, "Final");
    assert.equal(doc.activeElement, bar.addButton);
  });

  test("Up or Down in an empty list does nothing", () => {
    const { bar } = filterBar();
    type(bar.scopeField, "zz");
    assert.deepEqual(bar.scopeField.matchingOptions, []);
    key(bar.scopeField, 38);
    key(bar.scopeField, 40);
    assert.equal(bar.scopeField.highlightedIndex, -1);
    assert.equal(bar.scopeField.frontInput.value, "zz");
  });

  test("pressing the mouse on an option chooses it", () => {
    const { bar } = filterBar();
    type(bar.scopeField, "c");
    assert.deepEqual(bar.scopeField.matchingOptions, ["Character", "Color"]);
    bar.scopeField.list.children[1].dispatchEvent(new dom.window.MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    assert.equal(bar.scopeField.values().suggestion, "Color");
  });
});

describe("adding a condition", () => {
  test("NOT with OR sends the logic text OR NOT; the editor then resets", () => {
    const { bar } = filterBar([{ uniqueId: "f1", logic: "", negate: "", scope: "Title", value: "a" }]);
    click(bar.logicSelector.shown);
    click(bar.logicSelector.list.children[1]);
    click(bar.negateSelector.shown);
    assert.deepEqual([...bar.negateSelector.list.children].map((li) => li.className), ["active highlight", ""]);
    click(bar.negateSelector.list.children[1]);
    type(bar.scopeField, "ti");
    type(bar.valueField, "Launch");
    click(bar.addButton);
    assert.deepEqual(sent, [["addFilterItem", 3, "Title", "Launch", "OR NOT"]]);
    assert.deepEqual([bar.scopeField.frontInput.value, bar.valueField.frontInput.value], ["", ""]);
    assert.deepEqual([bar.logicSelector.value, bar.negateSelector.value], ["AND", "HAS"]);
    assert.ok(!bar.editor.classList.contains("focus"));
    assert.equal(doc.querySelector(".filterBackdrop"), null);
  });

  test("an invalid field takes the focus and the error mark, and nothing is sent", () => {
    const { bar } = filterBar();
    type(bar.scopeField, "nothing");
    type(bar.valueField, "x");
    click(bar.addButton);
    assert.deepEqual(sent, []);
    assert.equal(doc.activeElement, bar.scopeField.frontInput);
    assert.ok(bar.scopeField.frontInput.classList.contains("error"));
    type(bar.scopeField, "Title");
    bar.valueField.clear();
    bar.form.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
    assert.deepEqual(sent, []);
    assert.equal(doc.activeElement, bar.valueField.frontInput);
  });

  test("the editor's focus hides the logic of a first condition and lays one backdrop; the backdrop leaves", () => {
    const { app, bar } = filterBar();
    bar.scopeField.frontInput.focus();
    assert.ok(bar.editor.classList.contains("focus"));
    assert.equal(bar.logicSelector.element.style.display, "none");
    bar.valueField.frontInput.focus();
    assert.equal(doc.querySelectorAll(".filterBackdrop").length, 1);
    doc.querySelector(".filterBackdrop")!.dispatchEvent(new dom.window.MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    assert.ok(!bar.editor.classList.contains("focus"));
    assert.equal(doc.querySelector(".filterBackdrop"), null);
    app.loadNewData(base64({ filters: [{ uniqueId: "f1", logic: "", negate: "", scope: "Title", value: "a" }] }));
    assert.equal(bar.logicSelector.element.style.display, "");
  });
});

describe("conditions shown, removed and cleared", () => {
  const filters = [
    { uniqueId: "f1", logic: "", negate: "", scope: "Title", value: "Launch" },
    { uniqueId: "f2", logic: "OR", negate: "NOT", scope: "Color", value: "Blue" },
  ];

  test("the items show their logic, negation, field and value", () => {
    const { bar } = filterBar(filters);
    const shown = [...bar.items.children].map((child) => `${child.className}:${[...child.children].map((c) => c.textContent).join("|") || child.textContent}`);
    assert.deepEqual(shown, ["filterBarItem:Title|Launch|×", "filterBarLogic:OR", "filterBarItem:NOT|Color|Blue|×"]);
    assert.equal(bar.items.querySelector("a.remove")!.getAttribute("tabindex"), "-1");
  });

  test("remove sends the item's id; clear sends every id", () => {
    const { bar } = filterBar(filters);
    click(bar.items.querySelectorAll("a.remove")[1]);
    assert.deepEqual(sent, [["removeFilterItemWithId", 3, "f2"]]);
    sent.length = 0;
    click(bar.clearIcon);
    assert.deepEqual(sent, [
      ["removeFilterItemWithId", 3, "f1"],
      ["removeFilterItemWithId", 3, "f2"],
    ]);
  });
});

describe("saved filters", () => {
  function openManageMenu(bar: OVFilterBarView): HTMLElement {
    click(bar.manageIcon);
    mock.timers.tick(0);
    const popup = doc.querySelector(".ovMenuPopup") as HTMLElement;
    assert.ok(popup, "the menu opens below the icon");
    return popup;
  }

  test("the first manage click asks native code for the names", () => {
    const { bar } = filterBar();
    click(bar.manageIcon);
    mock.timers.tick(0);
    assert.deepEqual(sent, [["manageFilters", 3]]);
    assert.equal(doc.querySelector(".ovMenuPopup"), null);
  });

  test("without saved names Load and Delete are disabled; Save needs a condition", () => {
    const { app, bar } = filterBar();
    app.configureManageFilterMenu(base64([]));
    let popup = openManageMenu(bar);
    const disabled = () => [...popup.querySelectorAll(".ovMenuEntry")].map((row) => `${(row as HTMLElement).dataset.id}:${row.classList.contains("disabled")}`);
    assert.deepEqual(disabled(), ["save:true", "loadMenu:true", "deleteMenu:true"]);
    closeOpenMenus();
    app.loadNewData(base64({ filters: [{ uniqueId: "f1", logic: "", negate: "", scope: "Title", value: "a" }] }));
    app.configureManageFilterMenu(base64(["Mine"]));
    popup = openManageMenu(bar);
    assert.deepEqual(disabled(), ["save:false", "loadMenu:false", "deleteMenu:false"]);
    assert.deepEqual(sentTo("manageFilters"), []);
  });

  test("Load and Delete send the chosen name; Save opens the prompt", () => {
    const { app, bar } = filterBar([{ uniqueId: "f1", logic: "", negate: "", scope: "Title", value: "a" }]);
    app.configureManageFilterMenu(base64(["First", kEvil]));
    const choose = (parentId: string, id: string) => {
      const popup = openManageMenu(bar);
      popup.querySelector(`[data-id="${parentId}"]`)!.dispatchEvent(new dom.window.MouseEvent("mouseenter"));
      const sub = doc.querySelectorAll(".ovMenuPopup")[1] as HTMLElement;
      assert.equal(sub.querySelectorAll("img").length, 0);
      (sub.querySelector(`[data-id="${id}"]`) as HTMLElement).click();
    };
    choose("loadMenu", "load1");
    choose("deleteMenu", "delete0");
    assert.deepEqual(sent, [
      ["loadSavedFilter", 3, kEvil],
      ["deleteSavedFilter", 3, "First"],
    ]);
    (openManageMenu(bar).querySelector('[data-id="save"]') as HTMLElement).click();
    assert.equal(app.dialogView<OVEnterNameView>("enterNameModal")!.windowTitle(), "Save Filter As...");
    assert.equal(page.__ran, undefined);
  });
});

test("names that look like markup stay text in the bar and its lists", () => {
  const { app, bar } = filterBar([{ uniqueId: "f1", logic: kEvil, negate: kEvil, scope: kEvil, value: kEvil }, { uniqueId: "f2", logic: kEvil, negate: "", scope: "Title", value: "x" }]);
  app.setInspectorTemplate(base64({ ...template, types: [{ typeId: "t", name: kEvil, roles: [] }] }));
  app.loadNewData(base64({ entityUpdates: [{ id: "e", name: kEvil, type: kEvil }] }));
  type(bar.scopeField, "<");
  assert.deepEqual(bar.scopeField.matchingOptions, [kEvil]);
  key(bar.scopeField, 13);
  bar.valueField.frontInput.focus();
  mock.timers.tick(50);
  assert.ok(bar.valueField.matchingOptions.includes(kEvil));
  assert.equal(bar.control.querySelectorAll("img").length, 0);
  assert.ok(bar.items.textContent!.includes(kEvil));
  assert.equal(page.__ran, undefined);
});
