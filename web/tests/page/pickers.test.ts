import { dom, installBridge } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVDatePicker } from "../../src/controls/OVDatePicker";
import { OVDurationPicker } from "../../src/controls/OVDurationPicker";
import { OVRangeControlManager } from "../../src/controls/OVRangeControlManager";
import { OVCalendarPicker } from "../../src/controls/OVCalendarPicker";
import { OVRangeConversion } from "../../src/timeline/OVRangeConversion";
import { OVDate, OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { OVTimeSpan } from "../../src/timeline/model/OVTimeSpan";
import { pageCalendar } from "./dateTextSupport";

const doc = dom.window.document;
// The shared tables' calendar: "%d %b %Y", no day names in natural texts.
const calendar = pageCalendar();
const dates = new OVRangeConversion("date", calendar);
const numbers = new OVRangeConversion("integer", null);

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

function day(year: number, month: number, d: number, hour = 0): OVDate {
  return calendar.dateWithComponents(1, year, month, d, hour, 0, 0, hour === 0 ? OVTimeUnit.DAY : OVTimeUnit.HOUR);
}

// Seconds between two days by Node's own calendar, independent of the page's.
function daysApart(a: OVDate, b: OVDate): number {
  return (b.timestamp - a.timestamp) / 86400;
}

function key(field: Element, name: string, shiftKey = false): boolean {
  return field.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: name, shiftKey, bubbles: true, cancelable: true }));
}

function typeInto(field: HTMLInputElement, text: string): void {
  field.focus();
  field.value = text;
  field.setSelectionRange(text.length, text.length);
  field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

function datePicker(conversion = dates): OVDatePicker {
  const picker = new OVDatePicker();
  doc.body.append(picker.element);
  picker.setRangeConversion(conversion);
  return picker;
}

function selection(field: HTMLInputElement): [number, number] {
  return [field.selectionStart!, field.selectionEnd!];
}

describe("date picker", () => {
  test("Up and Down step the part under the cursor and leave it selected", () => {
    const picker = datePicker();
    picker.setDate(day(2013, 5, 1));
    assert.equal(picker.text(), "1 May 2013");
    const field = picker.field;
    const cases: [string, number, string, [number, number]][] = [
      ["ArrowUp", 0, "2 May 2013", [0, 1]],
      ["ArrowDown", 0, "1 May 2013", [0, 1]],
      // "May" is both the name and the short name: the month steps to the full name.
      ["ArrowUp", 3, "1 June 2013", [2, 6]],
      ["ArrowDown", 8, "1 June 2012", [7, 11]],
    ];
    field.focus();
    for (const [name, cursor, text, selected] of cases) {
      field.setSelectionRange(cursor, cursor);
      key(field, name);
      assert.equal(field.value, text, name + " at " + cursor);
      assert.deepEqual(selection(field), selected, name + " at " + cursor);
    }
    const seen: unknown[][] = [];
    picker.setChangeCallback((value, precision) => seen.push([value, precision]));
    field.blur();
    assert.deepEqual(seen, [], "the change callback current when the value was recorded is called");
  });

  test("leaving the field reports the recorded value with the callbacks current when it was typed", () => {
    const picker = datePicker();
    const seen: unknown[][] = [];
    picker.setChangeCallback((value, precision) => seen.push(["change", value, precision]));
    picker.setManagerCallback((value) => seen.push(["manager", value]));
    typeInto(picker.field, "3 may 2013");
    picker.setChangeCallback(() => seen.push(["too late"]));
    picker.field.blur();
    const expected = day(2013, 5, 3);
    assert.deepEqual(seen, [["change", expected.timestamp, OVTimeUnit.DAY], ["manager", expected.timestamp]]);
    assert.equal(picker.text(), "3 May 2013", "the field shows the value's own text again");
    picker.field.blur();
    assert.equal(seen.length, 2, "the recording is cleared");
  });

  test("Tab walks the date's parts and leaves from the last; Shift+Tab walks back", () => {
    const picker = datePicker();
    picker.setDate(day(2013, 5, 1));
    const field = picker.field;
    field.focus();
    field.setSelectionRange(0, 0);
    assert.equal(key(field, "Tab"), false);
    assert.deepEqual(selection(field), [2, 5]);
    assert.equal(key(field, "Tab"), false);
    assert.deepEqual(selection(field), [6, 10]);
    assert.equal(key(field, "Tab"), true, "the last part lets the key leave the field");
    assert.equal(key(field, "Tab", true), false);
    assert.deepEqual(selection(field), [2, 5]);
  });

  test("invalid texts: '12a' on a number line, unreadable dates, and empty fields where empties are not allowed", () => {
    const number = datePicker(numbers);
    typeInto(number.field, "12a");
    assert.equal(number.getValidity(), false);
    assert.equal(number.field.classList.contains("invalid"), true);
    typeInto(number.field, "12");
    assert.equal(number.getValidity(), true);
    assert.equal(number.getValue(), 12);

    const start = datePicker();
    start.setDate(day(2013, 5, 1));
    start.setAllowEmpty(false);
    let resets = 0;
    start.setResetCallback(() => resets++);
    typeInto(start.field, "");
    assert.equal(start.getValidity(), false);
    start.field.blur();
    assert.equal(resets, 1);
    assert.equal(start.text(), "1 May 2013", "the last value is restored");
    assert.equal(start.getValidity(), true);

    // Typed a key at a time, "14:00" passes the year 14 on the way; the value the field had
    // before comes back, and the year is never reported.
    const reported: number[] = [];
    start.setChangeCallback((value) => reported.push(value));
    for (const text of ["14:00", "5:30am"]) {
      for (let n = 1; n <= text.length; n++) typeInto(start.field, text.substring(0, n));
      assert.equal(start.getValidity(), false, text);
      assert.equal(start.field.classList.contains("invalid"), true, text);
      start.field.blur();
      assert.equal(start.text(), "1 May 2013", text);
      assert.equal((start.getValue() as OVDate).timestamp, day(2013, 5, 1).timestamp, text);
    }
    assert.deepEqual(reported, []);
    // After a reported change, that change is what comes back.
    typeInto(start.field, "3 May 2013");
    start.field.blur();
    for (let n = 1; n <= 5; n++) typeInto(start.field, "14:00".substring(0, n));
    start.field.blur();
    assert.equal(start.text(), "3 May 2013");
    assert.deepEqual(reported, [day(2013, 5, 3).timestamp]);

    const loose = datePicker();
    typeInto(loose.field, "");
    assert.equal(loose.getValidity(), true, "empty values are allowed by default");
    typeInto(loose.field, "3 May 2013 banana");
    assert.equal(loose.getValidity(), false);
  });

  test("an end at midnight after its start shows the calendar on the period it closes", () => {
    const start = datePicker();
    const end = datePicker();
    end.setAsEndPickerOf(start);
    start.setDate(day(2013, 5, 1));
    const june = calendar.dateWithComponents(1, 2013, 6, 1, 0, 0, 0, OVTimeUnit.MONTH);
    const cases: [OVDate, [number, number]][] = [
      [day(2013, 5, 4), [5, 3]],
      // At month precision the previous month, not the last second of it.
      [june, [5, 1]],
      [day(2013, 5, 4, 12), [5, 4]],
      [day(2013, 5, 1), [5, 1]],
    ];
    for (const [value, [month, d]] of cases) {
      end.setDate(value);
      const shown = end.calendarDate()!;
      assert.deepEqual([shown.month, shown.day], [month, d], value.toString());
    }
    // Typed as an end, a day ends at the next midnight and the calendar shows the day typed.
    typeInto(end.field, "3 May 2013");
    assert.equal(daysApart(day(2013, 5, 1), end.getValue() as OVDate), 3);
    assert.equal(end.calendarDate()!.day, 3);
  });

  test("typing completes the month; after Backspace it does not; Enter leaves and submits the form", () => {
    const form = doc.createElement("form");
    doc.body.append(form);
    const picker = new OVDatePicker();
    form.append(picker.element);
    picker.setRangeConversion(dates);
    typeInto(picker.field, "3 ma");
    assert.equal(picker.field.value, "3 March");
    assert.deepEqual(selection(picker.field), [4, 7]);
    key(picker.field, "Backspace");
    typeInto(picker.field, "3 m");
    assert.equal(picker.field.value, "3 m");
    let submitted = 0;
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      submitted++;
    });
    typeInto(picker.field, "3 May 2013");
    key(picker.field, "Enter");
    assert.equal(submitted, 1);
    assert.notEqual(doc.activeElement, picker.field);
    assert.equal(picker.text(), "3 May 2013");
  });

  test("disabling ends the edit as leaving does", () => {
    const picker = datePicker();
    const seen: unknown[] = [];
    picker.setChangeCallback((value) => seen.push(value));
    typeInto(picker.field, "3 May 2013");
    picker.setDisabled(true);
    assert.deepEqual(seen, [day(2013, 5, 3).timestamp]);
    assert.equal(picker.field.disabled, true);
  });
});

describe("calendar popover", () => {
  test("below when it fits, else above, else left with room, else right; scaled by the view", () => {
    const height = dom.window.innerHeight;
    const cases: [number, number, number, string][] = [
      // top, left, scale, placement; the calendar needs 312 px x scale + 50 px.
      [height - 362 - 20, 200, 1, "bottom"],
      [height - 361 - 20, 200, 1, "top"],
      [300, 200, 2, "left"],
      [300, 50, 2, "right"],
    ];
    for (const [top, left, scale, expected] of cases) {
      const picker = datePicker();
      picker.physicalScaleFactor = scale;
      (picker.field as any).getBoundingClientRect = () => ({ top, left, bottom: top + 20, right: left + 100, width: 100, height: 20 });
      assert.equal(picker.calendarPlacement(), expected, `${top} ${left} ${scale}`);
    }
  });

  test("a typed year: a date sets year and era, a whole number the year, anything else nothing", () => {
    const picker = new OVCalendarPicker(calendar);
    const picked: unknown[] = [];
    picker.onChange = (c) => picked.push([c.era, c.year, c.precision]);
    picker.setComponents({ era: 1, year: 2013, month: 5, day: 3, precision: OVTimeUnit.MONTH });
    picker.typedYear("44 BC");
    picker.typedYear("5");
    picker.typedYear("soon");
    // The calendar reads a bare "5" as a date too: the year 5 of the current era.
    assert.deepEqual(picked, [[0, 44, OVTimeUnit.DAY], [1, 5, OVTimeUnit.DAY]]);
    picker.stepYear(-1);
    assert.equal(picker.headerText(), "0004 AD");
    picker.setComponents({ era: 0, year: 1 });
    picker.stepYear(1);
    assert.equal(picker.headerText(), "0001 AD", "the year after 1 BC is 1 AD");
  });
});

describe("calendar picker", () => {
  test("header, month rows, weekday columns and the first weekday of the month", () => {
    const picker = new OVCalendarPicker(calendar);
    picker.setComponents({ era: 1, year: 5, month: 1, day: 1, precision: OVTimeUnit.YEAR });
    assert.equal((picker.element.querySelector(".ovCalendarYear") as HTMLInputElement).value, "0005 AD");
    const rows = picker.element.querySelectorAll(".ovCalendarMonthRow");
    assert.deepEqual(Array.from(rows).map((r) => r.children.length), [6, 6]);
    assert.equal(picker.element.querySelector(".ovCalendarDays"), null, "no day table at year precision");

    picker.setComponents({ year: 2013, month: 5, day: 3, precision: OVTimeUnit.DAY });
    const heads = Array.from(picker.element.querySelectorAll(".ovCalendarDays th")).map((c) => c.textContent);
    assert.deepEqual(heads, ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]);
    const firstRow = picker.element.querySelector(".ovCalendarDays tbody tr")!;
    const blanks = Array.from(firstRow.children).filter((c) => c.textContent === "").length;
    assert.equal(blanks, new Date(Date.UTC(2013, 4, 1)).getUTCDay());
    assert.equal(picker.element.querySelector(".ovCalendarDay.selected")!.textContent, "3");
    assert.equal(picker.element.querySelector(".ovCalendarMonth.selected")!.textContent, "May");
  });

  test("February has its leap length in a leap year; a month click from 31 January lowers the day", () => {
    for (const year of [2012, 2013, 1900, 2000]) {
      const picker = new OVCalendarPicker(calendar);
      const picked: unknown[] = [];
      picker.onChange = (c) => picked.push(c);
      picker.setComponents({ era: 1, year, month: 1, day: 31, precision: OVTimeUnit.DAY });
      (picker.element.querySelectorAll(".ovCalendarMonth")[1] as HTMLElement).click();
      const length = new Date(Date.UTC(year, 2, 0)).getUTCDate();
      assert.equal(picker.element.querySelectorAll(".ovCalendarDay").length, length, String(year));
      assert.deepEqual(picked, [{ era: 1, year, month: 2, day: length, precision: OVTimeUnit.DAY }]);
    }
  });

  test("clicks hand components to the date picker, which rewrites its text", () => {
    const picker = datePicker();
    picker.setDate(day(2013, 5, 3));
    picker.showCalendar();
    const calendarPicker = picker.calendar()!;
    (calendarPicker.element.querySelector(".ovCalendarNext") as HTMLElement).click();
    assert.equal(picker.text(), "3 May 2014");
    (Array.from(calendarPicker.element.querySelectorAll(".ovCalendarDay")).find((c) => c.textContent === "9") as HTMLElement).click();
    assert.equal(picker.text(), "9 May 2014");
    (calendarPicker.element.querySelector(".ovCalendarMonthYearOnly") as HTMLElement).click();
    assert.equal(picker.text(), "May 2014");
    (calendarPicker.element.querySelector(".ovCalendarYearOnly") as HTMLElement).click();
    assert.equal(picker.text(), "2014");
    const seen: unknown[] = [];
    picker.setChangeCallback((value, precision) => seen.push(precision));
    picker.setManagerCallback(() => seen.push("manager"));
    (doc.querySelector(".iosPopoverBackdrop") as HTMLElement).click();
    assert.equal(picker.calendar(), null);
    assert.deepEqual(seen, [], "the callbacks current when the value was recorded are the ones called");
    assert.equal((picker.getValue() as OVDate).precision, OVTimeUnit.YEAR);
  });
});

describe("duration picker and range manager", () => {
  function range(): { start: OVDatePicker; duration: OVDurationPicker; end: OVDatePicker; manager: OVRangeControlManager } {
    const start = new OVDatePicker();
    const duration = new OVDurationPicker();
    const end = new OVDatePicker();
    doc.body.append(start.element, duration.field, end.element);
    const manager = new OVRangeControlManager(start, duration, end);
    manager.setRangeConversion(dates);
    start.setDate(day(2013, 5, 1));
    end.setDate(day(2013, 5, 2));
    duration.setValue(new OVTimeSpan(0, 0, 0, 1));
    return { start, duration, end, manager };
  }

  test("'2 days' moves the end two days after the start, and the change callback gets the text", () => {
    const { duration, end } = range();
    const seen: string[] = [];
    duration.setChangeCallback((text) => seen.push(text));
    typeInto(duration.field, "2 days");
    duration.field.blur();
    assert.deepEqual(seen, ["2 days"]);
    assert.equal(daysApart(day(2013, 5, 1), end.getValue() as OVDate), 2);
  });

  test("an end before the start becomes the start; an end change recomputes the duration", () => {
    const { start, duration, end } = range();
    typeInto(end.field, "3 May 2013");
    end.field.blur();
    assert.equal(duration.field.value, "3 days");
    end.setDate(day(2013, 4, 20));
    end.commit();
    typeInto(end.field, "20 Apr 2013");
    end.field.blur();
    assert.equal((end.getValue() as OVDate).timestamp, (start.getValue() as OVDate).timestamp);
    assert.equal(duration.field.value, "", "a zero span shows an empty field");
    typeInto(duration.field, "-5 days");
    duration.field.blur();
    assert.equal((end.getValue() as OVDate).timestamp, (start.getValue() as OVDate).timestamp, "a negative span cannot put the end first");
  });

  test("typing completes the unit; Tab accepts a completion and stays", () => {
    const duration = new OVDurationPicker();
    doc.body.append(duration.field);
    duration.setRangeConversion(dates);
    typeInto(duration.field, "3 d");
    assert.equal(duration.field.value, "3 days");
    assert.deepEqual(selection(duration.field), [3, 6]);
    assert.equal(key(duration.field, "Tab"), false);
    assert.deepEqual(selection(duration.field), [6, 6]);
    assert.equal(key(duration.field, "Tab"), true);
    assert.equal(duration.getPrecision(), OVTimeUnit.DAY);
  });

  test("number lines: empty passes on empty and shows 0; a non-number is not reported", () => {
    const duration = new OVDurationPicker();
    doc.body.append(duration.field);
    duration.setRangeConversion(numbers);
    const seen: string[] = [];
    duration.setChangeCallback((text) => seen.push(text));
    typeInto(duration.field, "");
    duration.field.blur();
    assert.equal(duration.field.value, "0");
    typeInto(duration.field, "4x");
    duration.field.blur();
    typeInto(duration.field, "7");
    duration.field.blur();
    assert.deepEqual(seen, ["", "7"]);
    assert.equal(duration.getPrecision(), 0);
  });

  test("components, and disabling a field that holds a zero span empties it", () => {
    const duration = new OVDurationPicker();
    doc.body.append(duration.field);
    duration.setRangeConversion(dates);
    duration.setDurationComponents([{ precision: OVTimeUnit.WEEK, value: 2 }, { precision: OVTimeUnit.HOUR, value: 1 }]);
    assert.equal(duration.field.value, "2 weeks, 1 hour");
    assert.equal(duration.getPrecision(), OVTimeUnit.HOUR);
    const cases = ["0 seconds", "0", "1 day"];
    for (const text of cases) {
      duration.field.disabled = false;
      duration.field.value = text;
      duration.setDisabled(true);
      assert.equal(duration.field.value, text === "1 day" ? "1 day" : "", text);
    }
    duration.setDurationComponents([]);
    assert.equal(duration.field.value, "1 day", "a disabled field keeps its text when cleared");
  });
});

