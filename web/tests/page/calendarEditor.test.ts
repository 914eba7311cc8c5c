import { dom } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVEditCalendarView, cleanedCalendarName } from "../../src/dialogs/OVEditCalendarView";
import { readJson } from "./calendarSupport";

const doc = dom.window.document;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

// The date range's calendar of the template fixture: eras BC and AD, twelve months, seven
// weekdays with Monday at zero.
function fixtureCalendar(): any {
  return readJson("web", "tests", "page", "fixtures", "template_view_model.json").rangeProperties[0].calendar;
}

function openEditor(calendar: any = fixtureCalendar()) {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new OVEditCalendarView(element);
  const results: any[] = [];
  view.grabInitialCalendar(calendar);
  view.setCompletionCallback((copy) => results.push(copy));
  modal.show();
  return { view, modal, results, calendar };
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
  input.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
}

function openGroup(view: OVEditCalendarView, group: string): void {
  if (view.openGroup !== group) click(q(view.element, `.ovEditorGroup[data-group="${group}"] .ovEditorGroupHeading`));
}

function names(view: OVEditCalendarView): string[] {
  return Array.from(view.element.querySelectorAll(".ovEditorGroup.open .ovEditorItemName")).map((n) => n.textContent ?? "");
}

function select(view: OVEditCalendarView, group: string, index: number): void {
  openGroup(view, group);
  click(view.element.querySelectorAll(".ovEditorGroup.open .ovEditorItem")[index]);
}

function button(view: OVEditCalendarView, name: string): HTMLButtonElement {
  return q<HTMLButtonElement>(view.element, "." + name);
}

describe("Edit Calendar: eras", () => {
  test("adding inserts Era, then Era1, between BC and AD, selected", () => {
    const { view } = openEditor();
    assert.equal(view.openGroup, "eras");
    assert.deepEqual(names(view), ["BC", "AD"]);
    click(button(view, "addItemButton"));
    click(button(view, "addItemButton"));
    assert.deepEqual(names(view), ["BC", "Era", "Era1", "AD"]);
    assert.equal(view.selectedIndex, 2);
    assert.deepEqual(view.calendar.eras[1], { index: 1, name: "Era", shortName: "Era", duration: 1, isBackwards: false, hasLeap: false });
  });

  test("the first and last era can be renamed and given leap years, not removed, moved or given a duration", () => {
    const { view } = openEditor();
    click(button(view, "addItemButton"));
    click(button(view, "addItemButton"));
    for (const index of [0, 3]) {
      select(view, "eras", index);
      assert.equal(button(view, "removeItemButton").disabled, true, `era ${index}`);
      click(button(view, "removeItemButton"));
      click(button(view, "moveUpButton"));
      click(button(view, "moveDownButton"));
      assert.deepEqual(names(view), ["BC", "Era", "Era1", "AD"], `era ${index} stays in place`);
      assert.equal(q<HTMLInputElement>(view.details, ".durationField").disabled, true);
      assert.equal(q<HTMLInputElement>(view.details, ".backwardsBox input").disabled, true);
      q<HTMLInputElement>(view.details, ".leapBox input").click();
    }
    assert.equal(view.calendar.eras[0].hasLeap, true);
    assert.equal(view.calendar.eras[3].hasLeap, false);
    select(view, "eras", 3);
    commit(q<HTMLInputElement>(view.details, ".nameField"), "Common Era");
    assert.deepEqual(names(view), ["BC", "Era", "Era1", "Common Era"]);
  });

  test("inner eras move only among the inner places", () => {
    const { view } = openEditor();
    click(button(view, "addItemButton"));
    click(button(view, "addItemButton"));
    select(view, "eras", 1);
    click(button(view, "moveUpButton"));
    assert.deepEqual(names(view), ["BC", "Era", "Era1", "AD"]);
    click(button(view, "moveDownButton"));
    assert.deepEqual(names(view), ["BC", "Era1", "Era", "AD"]);
    assert.equal(view.selectedIndex, 2);
    click(button(view, "moveDownButton"));
    assert.deepEqual(names(view), ["BC", "Era1", "Era", "AD"]);
    assert.deepEqual(
      view.calendar.eras.map((e: any) => e.index),
      [0, 1, 2, 3],
    );
  });

  test("a committed duration is a whole number of at least 1", () => {
    const { view } = openEditor();
    click(button(view, "addItemButton"));
    const cases: [string, number][] = [
      ["250", 250],
      ["0", 1],
      ["-5", 1],
      ["many", 1],
      ["12.7", 12],
    ];
    for (const [text, stored] of cases) {
      const field = q<HTMLInputElement>(view.details, ".durationField");
      commit(field, text);
      assert.equal(view.calendar.eras[1].duration, stored, `"${text}"`);
      assert.equal(field.value, String(stored));
    }
  });
});

describe("Edit Calendar: names", () => {
  test("names lose the pattern characters and are refused when empty, used, or with an isolated number", () => {
    const { view } = openEditor();
    select(view, "weekdays", 2);
    const cases: [string, string, string][] = [
      ["name", "Day 2", "Tuesday"],
      ["name", "Day2", "Day2"],
      ["name", "  ", "Day2"],
      ["name", "Monday", "Day2"],
      ["name", "(Mars)", "Mars"],
      ["name", "a<b", "Mars"],
      ["name", "Sol 10 b", "Mars"],
      ["shortName", "Mon", "Tue"],
      ["shortName", "Ma.", "Ma"],
    ];
    for (const [key, text, stored] of cases) {
      const field = q<HTMLInputElement>(view.details, key === "name" ? ".nameField" : ".shortNameField");
      commit(field, text);
      assert.equal(view.calendar.weekdays[2][key], stored, `${key} "${text}"`);
      assert.equal(field.value, stored);
    }
    assert.equal(names(view)[2], "Mars", "the list shows the new name");
  });

  test("a short name Jan. is stored as Jan; a month name loses its brackets", () => {
    const { view } = openEditor();
    select(view, "months", 0);
    commit(q<HTMLInputElement>(view.details, ".shortNameField"), "Ja.");
    commit(q<HTMLInputElement>(view.details, ".shortNameField"), "Jan.");
    assert.equal(view.calendar.months[0].shortName, "Jan");
    commit(q<HTMLInputElement>(view.details, ".nameField"), "First [month]");
    assert.equal(view.calendar.months[0].name, "First month");
  });

  test("the characters removed are the ones native code strips", () => {
    assert.equal(cleanedCalendarName(" a-[b]{c}(d)*e+f?g.h,i\\j^k$l|m#n "), "abcdefghijklmn");
  });
});

describe("Edit Calendar: months and weekdays", () => {
  test("a new month has 31 days in both years; day counts may be 0 but not negative", () => {
    const { view } = openEditor();
    openGroup(view, "months");
    click(button(view, "addItemButton"));
    const month: any = view.calendar.months[12];
    assert.deepEqual(month, { index: 12, name: "Month", shortName: "Month", normalDuration: 31, leapDuration: 31 });
    const cases: [string, string, string, number][] = [
      [".normalDurationField", "normalDuration", "0", 0],
      [".normalDurationField", "normalDuration", "-1", 1],
      [".leapDurationField", "leapDuration", "x", 1],
      [".leapDurationField", "leapDuration", "30", 30],
    ];
    for (const [selector, key, text, stored] of cases) {
      commit(q<HTMLInputElement>(view.details, selector), text);
      assert.equal((month as Record<string, unknown>)[key], stored, `${key} "${text}"`);
    }
  });

  test("hours in day of 0 or less, or not a number, is stored as 1", () => {
    const { view } = openEditor();
    select(view, "weekdays", 0);
    const cases: [string, number][] = [
      ["0", 1],
      ["-4", 1],
      ["ten", 1],
      ["10", 10],
    ];
    for (const [text, stored] of cases) {
      commit(q<HTMLInputElement>(view.details, ".hoursInDayField"), text);
      assert.equal(view.calendar.hoursInDay, stored, `"${text}"`);
    }
  });

  test("removing the last weekday while it is at zero moves zero to the new last", () => {
    const calendar = fixtureCalendar();
    calendar.weekdayIndexAtZero = 6;
    const { view } = openEditor(calendar);
    select(view, "weekdays", 6);
    assert.equal(q<HTMLInputElement>(view.details, ".zeroWeekdayRadio").checked, true);
    click(button(view, "removeItemButton"));
    assert.equal(view.calendar.weekdays.length, 6);
    assert.equal(view.calendar.weekdayIndexAtZero, 5);
    assert.equal(view.selectedIndex, 5, "the new last is selected");
    assert.equal(q<HTMLInputElement>(view.details, ".zeroWeekdayRadio").checked, true);
  });

  test("removing a weekday keeps the weekday at zero the same weekday", () => {
    const cases: [number, number, string][] = [
      [0, 0, "Monday"],
      [3, 1, "Monday"],
      [1, 1, "Tuesday"],
    ];
    for (const [removed, zero, name] of cases) {
      const { view } = openEditor();
      select(view, "weekdays", removed);
      click(button(view, "removeItemButton"));
      assert.equal(view.calendar.weekdayIndexAtZero, zero, `removing ${removed}`);
      assert.equal(view.calendar.weekdays[zero].name, name);
    }
  });

  test("moving a weekday keeps zero on the same weekday; the radio makes a weekday zero", () => {
    const { view } = openEditor();
    select(view, "weekdays", 1);
    click(button(view, "moveDownButton"));
    assert.equal(view.calendar.weekdays[2].name, "Monday");
    assert.equal(view.calendar.weekdayIndexAtZero, 2);
    select(view, "weekdays", 3);
    click(button(view, "moveUpButton"));
    assert.equal(view.calendar.weekdays[3].name, "Monday");
    assert.equal(view.calendar.weekdayIndexAtZero, 3, "the neighbour at zero shifts by one");
    select(view, "weekdays", 0);
    click(button(view, "moveUpButton"));
    assert.equal(view.calendar.weekdays[0].name, "Sunday", "the first does not move up");
    const radio = q<HTMLInputElement>(view.details, ".zeroWeekdayRadio");
    radio.click();
    assert.equal(view.calendar.weekdayIndexAtZero, 0);
  });

  test("a list of one cannot lose it", () => {
    const calendar = fixtureCalendar();
    calendar.months = [calendar.months[0]];
    const { view } = openEditor(calendar);
    select(view, "months", 0);
    assert.equal(button(view, "removeItemButton").disabled, true);
    click(button(view, "removeItemButton"));
    assert.equal(view.calendar.months.length, 1);
  });
});

describe("Edit Calendar: closing", () => {
  test("OK hands over the edited copy and closes; Cancel hands over nothing", () => {
    const original = fixtureCalendar();
    const { view, modal, results } = openEditor(original);
    click(button(view, "addItemButton"));
    view.form.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
    assert.equal(modal.isShown, false);
    assert.equal(results.length, 1);
    assert.deepEqual(
      results[0].eras.map((e: any) => e.name),
      ["BC", "Era", "AD"],
    );
    assert.equal(original.eras.length, 2, "the caller's calendar is not touched");

    const second = openEditor();
    click(button(second.view, "addItemButton"));
    click(q(second.view.element, ".modal-footer .cancelButton"));
    assert.equal(second.modal.isShown, false);
    assert.deepEqual(second.results, []);
  });

  test("names go into the page as text", () => {
    const calendar = fixtureCalendar();
    calendar.eras[0].name = "<b>Before</b>";
    const { view } = openEditor(calendar);
    assert.equal(view.element.querySelector(".ovEditorItemName b"), null);
    assert.equal(names(view)[0], "<b>Before</b>");
  });
});
