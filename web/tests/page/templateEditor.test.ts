import { dom, installBridge, sentTo, sent } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { readJson } from "./calendarSupport";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVEditTemplateView, kEditCalendarNote, type OVTemplateEditorFrame } from "../../src/dialogs/OVEditTemplateView";
import { entityIconChoices, kSwatches } from "../../src/dialogs/OVTemplateEditorData";
import { OVDate } from "../../src/timeline/model/OVCalendarParts";

const doc = dom.window.document;
const page = dom.window as any;

// The template view model as the document sends it: two range properties (date and integer),
// four properties, two entity types of equal sortOrder, three colours; upper-case ids.
function fixtureTemplate(): any {
  return readJson("web", "tests", "page", "fixtures", "template_view_model.json");
}

interface FrameCall {
  name: string;
  args: any[];
}

// The page frame as the editor sees it: records each prompt it is asked to open.
function fakeFrame(): OVTemplateEditorFrame & { calls: FrameCall[] } {
  const calls: FrameCall[] = [];
  const record =
    (name: string) =>
    (...args: any[]) =>
      calls.push({ name, args });
  return { calls, showSaveCustomTemplateModal: record("showSaveCustomTemplateModal"), showZeroDateModal: record("showZeroDateModal"), showEditCalendarModal: record("showEditCalendarModal") };
}

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 3;
  page.ApplicationInterface.updateTemplate = (...args: unknown[]) => sent.push(["updateTemplate", ...args]);
  page.ApplicationInterface.saveCustomTemplate = (...args: unknown[]) => sent.push(["saveCustomTemplate", ...args]);
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

function openEditor(allowCalendar = true, template: any = fixtureTemplate()) {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new OVEditTemplateView(element);
  const frame = fakeFrame();
  view.frame = frame;
  view.grabInitialTemplate(template);
  view.setAllowEditCalendar(allowCalendar);
  modal.show();
  return { view, modal, frame, template };
}

function q<T extends Element = HTMLElement>(root: Element, selector: string): T {
  const found = root.querySelector(selector);
  assert.ok(found, "no element " + selector);
  return found as unknown as T;
}

function click(target: Element): void {
  target.dispatchEvent(new dom.window.MouseEvent("click", { bubbles: true, cancelable: true }));
}

function commit(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
  input.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
}

function heading(view: OVEditTemplateView, group: string): HTMLElement {
  return q(view.element, `.ovEditorGroup[data-group="${group}"] .ovEditorGroupHeading`);
}

function openGroup(view: OVEditTemplateView, group: string): void {
  if (view.openGroup !== group) click(heading(view, group));
}

function itemNames(view: OVEditTemplateView): string[] {
  return Array.from(view.element.querySelectorAll(".ovEditorGroup.open .ovEditorItemName")).map((n) => n.textContent ?? "");
}

function selectItem(view: OVEditTemplateView, group: string, name: string): void {
  openGroup(view, group);
  const index = itemNames(view).indexOf(name);
  assert.ok(index >= 0, name + " is listed");
  click(view.element.querySelectorAll(".ovEditorGroup.open .ovEditorItem")[index]);
}

function nameField(view: OVEditTemplateView): HTMLInputElement {
  return q<HTMLInputElement>(view.details, ".nameField");
}

function pickDropdown(root: Element, className: string, optionName: string): void {
  const control = q(root, ".bselect." + className);
  click(control);
  const option = Array.from(control.querySelectorAll("li")).find((li) => li.textContent === optionName);
  assert.ok(option, optionName + " is offered");
  click(option!);
}

function dropdownTexts(root: Element, className: string): string[] {
  return Array.from(q(root, ".bselect." + className).querySelectorAll("li")).map((li) => li.textContent ?? "");
}

function submit(view: OVEditTemplateView): void {
  view.form.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
}

function sentTemplate(): any {
  const calls = sentTo("updateTemplate");
  assert.equal(calls.length, 1, "one updateTemplate");
  assert.equal(calls[0][0], 3, "the document id first");
  return JSON.parse(String(calls[0][1]));
}

describe("Timeline Settings: opening and sending", () => {
  test("opens on the first range property; OK sends the copy once with the group icons filled in, and closes", () => {
    const { view, modal } = openEditor();
    assert.equal(view.openGroup, "rangeProperties");
    assert.deepEqual(itemNames(view), ["Date", "Chapter"]);
    assert.equal(q(view.details, ".ovDetailsHeading").textContent, "Range Type: Date");
    assert.equal(nameField(view).value, "Date");
    submit(view);
    assert.equal(modal.isShown, false);
    const sentCopy = sentTemplate();
    assert.deepEqual(
      sentCopy.rangeProperties.map((r: any) => r.icon),
      ["flag", "flag"],
    );
    assert.deepEqual(
      sentCopy.colors.map((c: any) => c.icon),
      ["squareSmall", "squareSmall", "squareSmall"],
    );
    assert.equal(sentCopy.properties[0].icon, "flag", "an empty icon takes the group's");
    assert.deepEqual(
      sentCopy.types.map((t: any) => t.icon),
      ["person", "book"],
      "icons that are set stay",
    );
    // Apart from the icons, nothing changed: ids as given, upper-case.
    const expected = fixtureTemplate();
    for (const r of expected.rangeProperties) r.icon = "flag";
    for (const c of expected.colors) c.icon = "squareSmall";
    expected.properties[0].icon = "flag";
    assert.deepEqual(sentCopy, expected);
  });

  test("the editor works on a copy: Cancel sends nothing and the inspector's template is untouched", () => {
    const template = fixtureTemplate();
    const { view, modal } = openEditor(true, template);
    openGroup(view, "properties");
    click(q(view.element, ".addItemButton"));
    click(q(view.element, ".modal-footer .cancelButton"));
    assert.equal(modal.isShown, false);
    assert.deepEqual(sentTo("updateTemplate"), []);
    assert.equal(template.properties.length, 4);
  });

  test("Save As Custom Template... asks for a name and sends the edited copy with it; an empty name sends nothing", () => {
    const { view, frame, modal } = openEditor();
    openGroup(view, "properties");
    click(q(view.element, ".addItemButton"));
    click(q(view.element, ".saveCustomTemplateButton"));
    assert.deepEqual(
      frame.calls.map((c) => c.name),
      ["showSaveCustomTemplateModal"],
    );
    const callback = frame.calls[0].args[0] as (name: string) => void;
    callback("");
    assert.deepEqual(sentTo("saveCustomTemplate"), []);
    callback("My Plot");
    const calls = sentTo("saveCustomTemplate");
    assert.equal(calls.length, 1);
    assert.equal(calls[0][0], 3);
    assert.equal(calls[0][2], "My Plot");
    const saved = JSON.parse(String(calls[0][1]));
    assert.deepEqual(
      saved.properties.map((p: any) => p.name),
      ["Location", "Priority", "Done", "Progress", "New Property"],
      "unsaved edits go with it",
    );
    assert.equal(modal.isShown, true, "the editor stays open");
    assert.deepEqual(sentTo("updateTemplate"), []);
  });

  // Every object of the page's fixture has exactly the keys the document writes, so the editor
  // is tested on the shape it really gets.
  test("the fixture has the keys of the document's own view model, and that view model comes back unchanged but for icons", () => {
    const golden = readJson("document", "tests", "fixtures", "template_view_model.json");
    const mine = fixtureTemplate();
    const shape = (value: any): any => {
      if (Array.isArray(value)) return value.length ? shape(value[0]) : [];
      if (value && typeof value === "object") return Object.fromEntries(Object.keys(value).sort().map((key) => [key, shape(value[key])]));
      return typeof value;
    };
    assert.deepEqual(shape(mine), shape(golden));
    assert.deepEqual(mine.validPropertyTypes, golden.validPropertyTypes);
    assert.deepEqual(mine.validRangeTypes, golden.validRangeTypes);

    const { view } = openEditor(true, golden);
    submit(view);
    const back = sentTemplate();
    const expected = readJson("document", "tests", "fixtures", "template_view_model.json");
    for (const r of expected.rangeProperties) r.icon = "flag";
    for (const c of expected.colors) c.icon = "squareSmall";
    assert.deepEqual(back, expected);
  });

  test("names go into the page as text", () => {
    const template = fixtureTemplate();
    template.properties[0].name = "<img src=x onerror=alert(1)>";
    const { view } = openEditor(true, template);
    openGroup(view, "properties");
    assert.equal(view.element.querySelector("img"), null);
    assert.equal(itemNames(view)[0], "<img src=x onerror=alert(1)>");
  });
});

describe("Timeline Settings: the list", () => {
  test("adding two properties names them New Property and New Property 1, selected, the name focused 100 ms later", () => {
    const { view } = openEditor();
    openGroup(view, "properties");
    click(q(view.element, ".addItemButton"));
    click(q(view.element, ".addItemButton"));
    assert.deepEqual(itemNames(view).slice(-2), ["New Property", "New Property 1"]);
    assert.equal(view.selectedIndex, 5);
    const added = view.template.properties[5];
    assert.equal(added.type, "text");
    assert.equal(added.calcFromChildren, false);
    assert.equal(added.calculationMode, "all");
    assert.deepEqual(added.options, []);
    assert.match(added.propertyId, /^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/, "a time-based id");
    assert.notEqual(added.propertyId, view.template.properties[4].propertyId);
    assert.notEqual(doc.activeElement, nameField(view));
    mock.timers.tick(100);
    assert.equal(doc.activeElement, nameField(view));
    assert.equal(nameField(view).selectionStart, 0);
    assert.equal(nameField(view).selectionEnd, "New Property 1".length);
  });

  test("the range group has no add, remove or move; the others do", () => {
    const { view } = openEditor();
    const shown = (selector: string) => q(view.element, selector).style.display !== "none";
    assert.equal(shown(".addItemButton"), false);
    assert.equal(shown(".removeItemButton"), false);
    assert.equal(shown(".moveUpButton"), false);
    openGroup(view, "colors");
    assert.equal(q(view.element, ".ovEditorGroup.open .ovEditorItems").style.height, 3 * 23 + "px", "the open list is 23 pixels a row");
    assert.equal(q(view.element, '.ovEditorGroup[data-group="rangeProperties"] .ovEditorItems').style.height, "0px");
    assert.equal(shown(".addItemButton"), true);
    assert.equal(shown(".moveDownButton"), true);
    click(heading(view, "colors"));
    assert.equal(view.openGroup, null, "a click on the open group closes it");
    assert.equal(shown(".addItemButton"), false);
  });

  test("the last colour cannot be removed; removing selects the item now at that place, else the last", () => {
    const { view } = openEditor();
    selectItem(view, "colors", "Blue");
    const remove = q<HTMLButtonElement>(view.element, ".removeItemButton");
    click(remove);
    assert.deepEqual(itemNames(view), ["Red", "Green"]);
    assert.equal(nameField(view).value, "Green", "the item now at the same place");
    click(remove);
    assert.equal(nameField(view).value, "Red", "else the last one");
    assert.equal(remove.disabled, true, "the last colour's remove is disabled");
    click(remove);
    assert.deepEqual(itemNames(view), ["Red"]);
    submit(view);
    assert.equal(sentTemplate().colors.length, 1);
  });

  test("moving changes the sortOrder by 1.5 and numbers the list again from 0", () => {
    const { view } = openEditor();
    selectItem(view, "colors", "Green");
    click(q(view.element, ".moveUpButton"));
    click(q(view.element, ".moveUpButton"));
    assert.deepEqual(itemNames(view), ["Green", "Red", "Blue"]);
    assert.deepEqual(
      view.template.colors.map((c: any) => c.sortOrder),
      [0, 1, 2],
    );
    assert.equal(nameField(view).value, "Green", "the moved item stays selected");
    click(q(view.element, ".moveUpButton"));
    assert.deepEqual(itemNames(view), ["Green", "Red", "Blue"], "the first stays first");
    click(q(view.element, ".moveDownButton"));
    assert.deepEqual(itemNames(view), ["Red", "Green", "Blue"]);
  });

  test("a new item comes last and moves one place at a time, whatever sortOrders the template had", () => {
    // The standard templates number colours from 1, and two entity types may share one.
    const { view } = openEditor();
    openGroup(view, "colors");
    click(q(view.element, ".addItemButton"));
    assert.equal(view.template.colors[3].sortOrder, 4, "after the highest");
    click(q(view.element, ".moveUpButton"));
    assert.deepEqual(itemNames(view), ["Red", "Blue", "New Color", "Green"]);
    selectItem(view, "types", "Arc");
    click(q(view.element, ".moveUpButton"));
    assert.deepEqual(itemNames(view), ["Arc", "Person"]);
    assert.deepEqual(
      view.template.types.map((t: any) => t.sortOrder),
      [0, 1],
    );
  });
});

describe("Timeline Settings: names", () => {
  const refused: [string, string][] = [
    ["a reserved name", "Tag"],
    ["another reserved name", "None"],
    ["a colour's name", "Blue"],
    ["an entity type's name", "Person"],
    ["a role's name", "Narrator"],
    ["a range property's name", "Chapter"],
    ["a bracket", "[x"],
    ["an angle bracket", "a<b"],
    ["a brace", "x}"],
    ["the empty name", ""],
  ];
  for (const [what, text] of refused) {
    test(`renaming a property to ${what} marks the field and reverts on commit`, () => {
      const { view } = openEditor();
      selectItem(view, "properties", "Location");
      const input = nameField(view);
      input.value = text;
      input.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
      assert.equal(input.validity.valid, false, "marked invalid while typing");
      input.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
      assert.equal(input.value, "Location");
      assert.equal(view.template.properties[0].name, "Location");
      assert.equal(itemNames(view)[0], "Location");
    });
  }

  test("an accepted name renames the item and redraws the list", () => {
    const { view } = openEditor();
    selectItem(view, "properties", "Location");
    commit(nameField(view), "Place");
    assert.equal(view.template.properties[0].name, "Place");
    assert.equal(itemNames(view)[0], "Place");
    assert.equal(nameField(view).validity.valid, true);
  });

  test("an entity type may take its own role's name, not another type's role's", () => {
    const { view } = openEditor();
    selectItem(view, "types", "Person");
    commit(nameField(view), "Arc");
    assert.equal(view.template.types[0].name, "Person", "Arc is the other type's name and role");
    commit(nameField(view), "Participant");
    assert.equal(view.template.types[0].name, "Participant");
  });

  test("a colour's name follows the same check", () => {
    const { view } = openEditor();
    selectItem(view, "colors", "Red");
    commit(nameField(view), "Location");
    assert.equal(view.template.colors[0].name, "Red");
    commit(nameField(view), "Crimson");
    assert.equal(view.template.colors[0].name, "Crimson");
  });
});

describe("Timeline Settings: range properties", () => {
  test("an integer range shows Range Type: Numeric with number inputs; text that is not a number is ignored", () => {
    const { view } = openEditor();
    selectItem(view, "rangeProperties", "Chapter");
    assert.equal(q(view.details, ".ovDetailsHeading").textContent, "Range Type: Numeric");
    const from = q<HTMLInputElement>(view.details, ".minZoomField");
    const to = q<HTMLInputElement>(view.details, ".maxZoomField");
    assert.equal(from.type, "number");
    assert.equal(from.min, "0.025");
    assert.equal(from.step, "any");
    assert.equal(from.placeholder, "Minimum Zoom");
    assert.equal(to.placeholder, "Maximum Zoom");
    assert.equal(from.value, "10");
    assert.equal(to.value, "1000");
    assert.equal(view.details.querySelector(".styleDropdown"), null);
    const range = view.template.rangeProperties[1];
    const cases: [HTMLInputElement, string, string, unknown][] = [
      [from, "abc", "minUnitScale", "10.000000"],
      [from, "", "minUnitScale", "10.000000"],
      [from, "2.5", "minUnitScale", 2.5],
      [to, "50000", "maxUnitScale", 50000],
    ];
    for (const [input, text, key, expected] of cases) {
      // A number input gives an empty value for text it cannot read, so the text is set directly.
      input.value = text;
      input.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
      assert.equal(range[key], expected, `${key} after "${text}"`);
    }
  });

  test("the range type heading: Date, Hierarchy, and Numeric for anything else", () => {
    const cases: [string, string][] = [
      ["date", "Date"],
      ["hierarchy", "Hierarchy"],
      ["integer", "Numeric"],
      ["numeric", "Numeric"],
    ];
    for (const [type, shown] of cases) assert.equal(OVEditTemplateView.rangeTypeHeading(type), shown, type);
  });

  test("a date range offers its style, zoom limits and formats as specified and stores the choices", () => {
    const { view } = openEditor();
    assert.deepEqual(dropdownTexts(view.details, "styleDropdown"), ["Regular Dates", "Weekly (Week 1, Week 2)", "Daily (Day 1, Day 2)", "Time (2:25:30)"]);
    assert.deepEqual(dropdownTexts(view.details, "minZoomDropdown"), ["Seconds", "Minutes", "Hours", "Days", "Weeks", "Months", "Years", "Ten Years", "Hundred Years", "Thousand Years", "Million Years", "Billion Years"]);
    assert.deepEqual(dropdownTexts(view.details, "dateFormatDropdown"), ["Short (5/7/1993)", "Medium (12 Apr 1991)", "Long (23 September 1994)"]);
    assert.deepEqual(dropdownTexts(view.details, "timeFormatDropdown"), ["24 hour", "12 hour"]);
    assert.equal(q(view.details, ".minZoomDropdown .bselect-label").textContent, "Hours");
    assert.equal(q(view.details, ".dateFormatDropdown .bselect-label").textContent, "Medium (12 Apr 1991)");
    pickDropdown(view.details, "maxZoomDropdown", "Million Years");
    pickDropdown(view.details, "timeFormatDropdown", "12 hour");
    const range = view.template.rangeProperties[0];
    assert.equal(range.maxUnitScale, "million");
    assert.equal(range.calendar.timeFormatEnum, 1);
  });

  test("a style change asks for a zero date; Cancel keeps the type, OK sets type and zero date", () => {
    const { view, frame } = openEditor();
    const calendar = view.template.rangeProperties[0].calendar;
    pickDropdown(view.details, "styleDropdown", "Weekly (Week 1, Week 2)");
    assert.equal(frame.calls.length, 1);
    const [callback, validator, conversion, timestamp, , above, below] = frame.calls[0].args;
    assert.equal(above, 'Position "zero" in the relative timeline at date:');
    assert.equal(below, "Date must be at start of week (Sunday)");
    assert.equal(timestamp, 63460972800);
    assert.equal(conversion.calendar.zeroDateTS, 0, "the prompt's calendar has its zero date at 0");
    // Cancel: the prompt never calls back.
    assert.equal(calendar.calendarType, 0);
    assert.equal(q(view.details, ".styleDropdown .bselect-label").textContent, "Regular Dates");

    // Week starts are Sundays (Python's datetime: 3 March 2024 is a Sunday), seconds from 1 Jan AD 1.
    const weekCases: [number, boolean, string][] = [
      [63845020800, true, "Sunday 3 March 2024 00:00"],
      [63845107200, false, "Monday 4 March 2024 00:00"],
      [63845024400, false, "Sunday 3 March 2024 01:00"],
      [62872502400, true, "Sunday 9 May 1993 00:00"],
    ];
    for (const [ts, accepted, what] of weekCases) {
      const date = new OVDate();
      date.timestamp = ts;
      assert.equal(validator(date, conversion.calendar), accepted, what);
    }
    const chosen = new OVDate();
    chosen.timestamp = 63845020800;
    callback(chosen);
    assert.equal(calendar.calendarType, 1);
    assert.equal(calendar.zeroDateTS, 63845020800);
    assert.equal(q(view.details, ".styleDropdown .bselect-label").textContent, "Weekly (Week 1, Week 2)");
  });

  test("the zero date's note and check follow the old and the new style", () => {
    const { view, frame } = openEditor();
    const cases: [string, string, number, boolean][] = [
      ["Daily (Day 1, Day 2)", "Date can be any day (no time component)", 63845107200, true],
      ["Daily (Day 1, Day 2)", "Date can be any day (no time component)", 63845110800, false],
      ["Time (2:25:30)", "Date must be at start of an hour", 63845110800, true],
      ["Time (2:25:30)", "Date must be at start of an hour", 63845110860, false],
    ];
    for (const [style, note, ts, accepted] of cases) {
      frame.calls.length = 0;
      pickDropdown(view.details, "styleDropdown", style);
      const [, validator, conversion, , , , below] = frame.calls[0].args;
      assert.equal(below, note, style);
      const date = new OVDate();
      date.timestamp = ts;
      assert.equal(validator(date, conversion.calendar), accepted, `${style} at ${ts}`);
    }
    pickDropdown(view.details, "styleDropdown", "Regular Dates");
    assert.equal(frame.calls.length, 1, "the style it has asks nothing");
  });

  test("with events Edit Calendar is disabled with its note; without, it opens the calendar and its OK replaces the calendar", () => {
    const locked = openEditor(false);
    const button = q<HTMLButtonElement>(locked.view.details, ".editCalendarButton");
    assert.equal(button.disabled, true);
    assert.equal(q(locked.view.details, ".editCalendarNote").textContent, kEditCalendarNote);
    click(button);
    assert.deepEqual(locked.frame.calls, []);

    const { view, frame } = openEditor(true);
    assert.equal(view.details.querySelector(".editCalendarNote"), null);
    click(q(view.details, ".editCalendarButton"));
    assert.equal(frame.calls[0].name, "showEditCalendarModal");
    const [model, callback] = frame.calls[0].args;
    assert.deepEqual(model, view.template.rangeProperties[0].calendar);
    assert.notEqual(model, view.template.rangeProperties[0].calendar, "the calendar editor gets a copy");
    callback({ ...model, hoursInDay: 10 });
    submit(view);
    assert.equal(sentTemplate().rangeProperties[0].calendar.hoursInDay, 10);
  });
});

describe("Timeline Settings: properties", () => {
  test("the type offers its eight choices; a change picks the first mode and clears what the type cannot have", () => {
    const { view } = openEditor();
    selectItem(view, "properties", "Done");
    assert.deepEqual(dropdownTexts(view.details, "typeDropdown"), ["Single-line Text", "Multi-line Text", "List of options", "Integer Number", "Decimal Number", "Percentage", "Currency", "Yes / No"]);
    assert.deepEqual(dropdownTexts(view.details, "modeDropdown"), ["All", "Any"]);
    const property = view.template.properties[2];
    const cases: [string, string, string[], string, boolean][] = [
      ["Integer Number", "number", ["Sum", "Average", "Maximum", "Minimum"], "sum", true],
      ["Percentage", "percentage", ["Weighted Percentage"], "weightedPercentage", true],
      ["Multi-line Text", "multitext", [], "", false],
    ];
    for (const [label, type, modes, first, calc] of cases) {
      pickDropdown(view.details, "typeDropdown", label);
      assert.equal(property.type, type);
      assert.deepEqual(dropdownTexts(view.details, "modeDropdown"), modes, label);
      assert.equal(property.calculationMode, first, label);
      assert.equal(property.calcFromChildren, calc, label);
      assert.equal(q<HTMLInputElement>(view.details, ".calcFromChildrenBox input").disabled, !calc);
    }
  });

  test("the mode is enabled only while the calculate box is ticked, and never for text types", () => {
    const { view } = openEditor();
    selectItem(view, "properties", "Done");
    const box = q<HTMLInputElement>(view.details, ".calcFromChildrenBox input");
    const mode = () => q(view.details, ".modeDropdown").classList.contains("disabled");
    assert.equal(mode(), false);
    box.click();
    assert.equal(view.template.properties[2].calcFromChildren, false);
    assert.equal(mode(), true);
    box.click();
    assert.equal(mode(), false);
    selectItem(view, "properties", "Location");
    assert.equal(q<HTMLInputElement>(view.details, ".calcFromChildrenBox input").disabled, true);
    assert.equal(mode(), true);
  });

  test("the fade box is enabled for Yes / No and percentages only, and at most one property fades", () => {
    const { view } = openEditor();
    selectItem(view, "properties", "Location");
    assert.equal(q<HTMLInputElement>(view.details, ".fadeBox input").disabled, true);
    selectItem(view, "properties", "Done");
    const fade = q<HTMLInputElement>(view.details, ".fadeBox input");
    assert.equal(fade.disabled, false);
    fade.click();
    assert.deepEqual(
      view.template.properties.map((p: any) => p.useForFadingEvents),
      [false, false, true, false],
      "Progress no longer fades",
    );
    pickDropdown(view.details, "typeDropdown", "Currency");
    assert.equal(view.template.properties[2].useForFadingEvents, false, "a type that cannot fade clears it");
  });

  test("options: only lists have them; Option, Option 2; a duplicate or reserved name reverts", () => {
    const { view } = openEditor();
    selectItem(view, "properties", "Location");
    assert.equal(q<HTMLButtonElement>(view.details, ".addOptionButton").disabled, true);
    assert.equal(view.details.querySelectorAll(".optionName").length, 0);
    selectItem(view, "properties", "Priority");
    const options = () => view.template.properties[1].options.map((o: any) => o.name);
    click(q(view.details, ".addOptionButton"));
    click(q(view.details, ".addOptionButton"));
    assert.deepEqual(options(), ["High", "Low", "Option", "Option 2"]);
    assert.equal(doc.activeElement, view.details.querySelectorAll(".optionName")[3]);
    const fields = () => view.details.querySelectorAll<HTMLInputElement>(".optionName");
    for (const text of ["High", "All", ""]) {
      commit(fields()[2], text);
      assert.equal(fields()[2].value, "Option", `"${text}" reverts`);
    }
    commit(fields()[2], "Medium");
    click(fields()[1].parentElement!.querySelector(".removeOptionButton")!);
    assert.deepEqual(options(), ["High", "Medium", "Option 2"]);
    submit(view);
    const sentOptions = sentTemplate().properties[1].options;
    assert.deepEqual(
      sentOptions.slice(0, 1),
      [{ uuid: "A1B2", name: "High" }],
      "an existing option keeps its uuid",
    );
  });
});

describe("Timeline Settings: entity types and colours", () => {
  test("a new type has one role of its name that cannot be removed; roles get New Role, New Role 2", () => {
    const { view } = openEditor();
    openGroup(view, "types");
    click(q(view.element, ".addItemButton"));
    const type = view.template.types[2];
    assert.equal(type.name, "New Entity Type");
    assert.equal(type.icon, "star");
    assert.equal(type.color, "iconRed");
    assert.equal(type.persistent, false);
    assert.equal(type.roles.length, 1);
    assert.equal(type.roles[0].name, "New Entity Type");
    assert.equal(type.roles[0].icon, "circle");
    assert.equal(type.roles[0].multiplePerEvent, true);
    const remove = q<HTMLButtonElement>(view.details, ".removeRoleButton");
    assert.equal(remove.disabled, true);
    view.roleList!.remove(type.roles[0]);
    assert.equal(type.roles.length, 1, "the only role stays");
    click(q(view.details, ".addRoleButton"));
    click(q(view.details, ".addRoleButton"));
    assert.deepEqual(
      type.roles.map((r: any) => r.name),
      ["New Entity Type", "New Role", "New Role 2"],
    );
    click(view.details.querySelectorAll(".removeRoleButton")[0]);
    assert.deepEqual(
      type.roles.map((r: any) => r.name),
      ["New Role", "New Role 2"],
    );
  });

  test("a role may take its own type's name; otherwise the name check holds", () => {
    const { view } = openEditor();
    selectItem(view, "types", "Person");
    const roles = () => view.template.types[0].roles.map((r: any) => r.name);
    const field = () => view.details.querySelectorAll<HTMLInputElement>(".roleName")[1];
    const cases: [string, string][] = [
      ["Person", "Person"],
      ["Arc", "Person"],
      ["Tag", "Person"],
      ["Voice", "Voice"],
    ];
    for (const [text, kept] of cases) {
      commit(field(), text);
      assert.equal(roles()[1], kept, `"${text}"`);
      assert.equal(field().value, kept);
    }
  });

  test("the bounds box is ticked exactly when the type is not persistent", () => {
    const { view } = openEditor();
    selectItem(view, "types", "Arc");
    const box = q<HTMLInputElement>(view.details, ".boundsBox input");
    assert.equal(box.checked, false);
    box.click();
    assert.equal(view.template.types[1].persistent, false);
    selectItem(view, "types", "Person");
    assert.equal(q<HTMLInputElement>(view.details, ".boundsBox input").checked, true);
  });

  test("the icon popover offers the 90 choices icon by icon; a choice sets icon and colour", () => {
    const { view } = openEditor();
    selectItem(view, "types", "Person");
    click(q(view.details, ".typeIconButton"));
    const icons = Array.from(doc.querySelectorAll(".iosIconPicker .iosIcon")) as HTMLElement[];
    assert.equal(icons.length, 90);
    assert.deepEqual(
      icons.slice(0, 6).map((i) => i.dataset.id),
      ["star_iconRed", "star_iconOrange", "star_iconPurple", "star_iconYellow", "star_iconGreen", "person_iconRed"],
    );
    assert.deepEqual(
      icons.filter((i) => i.classList.contains("selected")).map((i) => i.dataset.id),
      ["person_iconRed"],
    );
    assert.equal(entityIconChoices().length, 90);
    click(icons.find((i) => i.dataset.id === "house_iconGreen")!);
    assert.equal(view.template.types[0].icon, "house");
    assert.equal(view.template.types[0].color, "iconGreen");
    assert.equal(view.iconPopover!.isShown, false);
    assert.equal(q(view.element, ".ovEditorGroup.open .ovEditorItem use").getAttribute("href"), "#house", "the list shows the new icon");
  });

  test("a role's icon comes from the eight role icons", () => {
    const { view } = openEditor();
    selectItem(view, "types", "Person");
    click(view.details.querySelectorAll(".roleIconButton")[0]);
    const icons = Array.from(doc.querySelectorAll(".iosIconPicker .iosIcon")) as HTMLElement[];
    assert.deepEqual(
      icons.map((i) => i.dataset.id),
      ["circle", "square", "circle filled", "square filled", "circle text", "square text", "circle filled text", "square filled text"],
    );
    click(icons[5]);
    assert.equal(view.template.types[0].roles[0].icon, "square text");
    assert.equal(q(view.details, ".roleIconButton use").getAttribute("href"), "#square-text");
  });

  test("the palette shows the 128 swatches eight to a row; a click stores the swatch's name, by its place", () => {
    const { view } = openEditor();
    selectItem(view, "colors", "Blue");
    const thumbs = () => Array.from(view.details.querySelectorAll(".sp-palette .sp-palette-row:not(.sp-palette-row-selection) .sp-thumb-el"));
    assert.equal(thumbs().length, 128);
    assert.equal(view.details.querySelectorAll(".sp-palette-row-0 .sp-thumb-el").length, 8);
    // [swatch, the colour spectrum draws, the colour of the list's icon]
    const cases: [string, string, string][] = [
      ["pureWhite", "rgb(255, 255, 255)", "rgb(255, 255, 255)"],
      ["mono", "rgb(255, 255, 255)", "white"],
      ["lightTeal", "rgb(47, 194, 134)", "rgb(47, 194, 134)"],
    ];
    for (const [name, shown, listed] of cases) {
      const index = kSwatches.findIndex(([swatch]) => swatch === name);
      const thumb = thumbs()[index];
      assert.equal(thumb.getAttribute("data-color"), shown, name);
      click(thumb.querySelector(".sp-thumb-inner")!);
      assert.equal(view.template.colors[1].color, name);
      assert.equal(q(view.element, ".ovEditorItem.selected svg").style.color, listed, "the list shows the colour");
      const active = thumbs().flatMap((t, i) => (t.classList.contains("sp-thumb-active") ? [kSwatches[i][0]] : []));
      assert.deepEqual(active, [name], "only the stored swatch is marked");
    }
  });
});
