// A text field for a position on the timeline's range: typed dates are read and completed as
// they are typed, Up and Down step the part under the cursor, and a calendar popover picks
// dates by clicking. A change is reported when the field is left.
import $ from "jquery";
import "./OVBootstrap";
import { OVRangeConversion, type OVRangeValue } from "../timeline/OVRangeConversion";
import { OVCalendarType, OVDate, OVTimeUnit } from "../timeline/model/OVCalendarParts";
import { OVTimeSpan } from "../timeline/model/OVTimeSpan";
import { OVCalendarPicker, OVCalendarComponents } from "./OVCalendarPicker";
import { keyName, submitSurroundingForm } from "./OVDropdown";
import { OVOpenPanels } from "./OVOpenPanels";
import { OVEscapeKey } from "./OVEscapeKey";

export type OVDateChangeCallback = (value: number, precision: OVTimeUnit | 0) => void;

// The calendar popover's height in page pixels, and the room kept around it.
const kCalendarHeight = 312;
const kCalendarMargin = 50;

interface Recorded {
  value: number;
  precision: OVTimeUnit | 0;
  change: OVDateChangeCallback | null;
  manager: OVDateChangeCallback | null;
}

export class OVDatePicker {
  element: HTMLElement;
  field: HTMLInputElement;
  icon: HTMLElement;
  rangeConversion: OVRangeConversion | null = null;
  value: OVRangeValue | null = null;
  // The value the field was given or last reported on leaving: what an invalid text falls back
  // to. The value follows every valid prefix typed on the way ("14" on the way to "14:00").
  private settled: OVRangeValue | null = null;
  valid = true;
  allowEmpty = true;
  startPicker: OVDatePicker | null = null;
  physicalScaleFactor = 1;
  private recorded: Recorded | null = null;
  private complete = true;
  private changeCallback: OVDateChangeCallback | null = null;
  private managerCallback: OVDateChangeCallback | null = null;
  private continuousCallback: OVDateChangeCallback | null = null;
  private validityCallback: ((valid: boolean) => void) | null = null;
  private resetCallback: (() => void) | null = null;
  private calendarPicker: OVCalendarPicker | null = null;
  private popoverBackdrop: HTMLElement | null = null;

  constructor(field?: HTMLInputElement) {
    this.element = document.createElement("div");
    this.element.className = "ovDatePicker";
    this.field = field ?? document.createElement("input");
    this.field.type = "text";
    this.field.classList.add("ovDateField");
    this.field.autocomplete = "off";
    if (field) field.replaceWith(this.element);
    this.icon = document.createElement("button");
    this.icon.setAttribute("type", "button");
    this.icon.className = "ovCalendarIcon";
    this.icon.tabIndex = -1;
    this.icon.style.display = "none";
    this.element.append(this.field, this.icon);
    this.icon.addEventListener("click", (event) => {
      event.preventDefault();
      if (this.calendarPicker) this.hideCalendar();
      else this.showCalendar();
    });
    this.field.addEventListener("keydown", (event) => this.keyDown(event));
    this.field.addEventListener("input", () => this.typed());
    this.field.addEventListener("blur", () => {
      if (!this.calendarPicker) this.finishEditing();
    });
  }

  // Settings.

  setRangeConversion(conversion: OVRangeConversion): void {
    this.rangeConversion = conversion;
    const calendar = conversion.isDate() ? conversion.calendar : null;
    this.icon.style.display = calendar && calendar.calendarType === OVCalendarType.CALENDAR_TYPE_DATE_TIME ? "" : "none";
    this.render();
  }

  setTimestamp(ts: number | null, precision?: OVTimeUnit): void {
    if (ts === null || ts === undefined || !this.rangeConversion) this.setValue(null);
    else this.setValue(this.rangeConversion.valueFromTimestamp(ts, precision));
  }

  setDate(date: OVDate | null): void {
    this.setValue(date);
  }

  setValue(value: OVRangeValue | null): void {
    this.value = value;
    this.settled = value;
    this.recorded = null;
    this.setValidity(true);
    this.render();
  }

  getValue(): OVRangeValue | null {
    return this.value;
  }

  getPrecision(): OVTimeUnit | 0 {
    return this.value !== null && typeof this.value !== "number" ? this.value.precision : 0;
  }

  getValidity(): boolean {
    return this.valid;
  }

  setAllowEmpty(allow: boolean): void {
    this.allowEmpty = allow;
  }

  setChangeCallback(callback: OVDateChangeCallback | null): void {
    this.changeCallback = callback;
  }

  setManagerCallback(callback: OVDateChangeCallback | null): void {
    this.managerCallback = callback;
  }

  setContinuousChangeCallback(callback: OVDateChangeCallback | null): void {
    this.continuousCallback = callback;
  }

  setValidityCallback(callback: ((valid: boolean) => void) | null): void {
    this.validityCallback = callback;
  }

  setResetCallback(callback: (() => void) | null): void {
    this.resetCallback = callback;
  }

  // An end picker writes its text against its start, leaving out what both share.
  setAsEndPickerOf(start: OVDatePicker): void {
    this.startPicker = start;
    this.render();
  }

  // Disabling or enabling ends any edit as leaving the field does.
  setDisabled(disabled: boolean): void {
    this.hideCalendar();
    this.finishEditing();
    this.field.disabled = disabled;
    this.element.classList.toggle("disabled", disabled);
  }

  commit(): void {
    if (this.recorded) this.finishEditing();
  }

  text(): string {
    return this.field.value;
  }

  // The text a dialog sends for the field's date, which the document reads back. A whole hour on
  // a 24-hour clock shows as "8:00", which reads back as minutes; it goes as "8am", the one way of
  // writing a time that reads back as an hour.
  textToSend(): string {
    const text = this.field.value;
    const conversion = this.rangeConversion;
    const value = this.value;
    if (!conversion?.isDate() || value === null || typeof value === "number" || value.precision !== OVTimeUnit.HOUR) return text;
    const calendar = conversion.calendar!;
    if (calendar.timeFormat.includes("%I") || calendar.hoursInDay % 2 !== 0 || text !== this.textForValue()) return text;
    const halfDayClock = Object.assign(Object.create(calendar), { timeFormat: "%I:%M:%S%p" }) as typeof calendar;
    return this.textForValue(new OVRangeConversion(conversion.type, halfDayClock));
  }

  setText(text: string): void {
    this.field.value = text;
    this.typed(false);
  }

  focusAndSelect(): void {
    this.field.focus();
    this.field.select();
  }

  // Texts.

  private isDate(): boolean {
    return !!this.rangeConversion && this.rangeConversion.isDate();
  }

  textForValue(conversion = this.rangeConversion): string {
    if (this.value === null || !conversion) return "";
    if (!conversion.isDate()) return String(this.value);
    const start = this.startPicker?.value;
    if (start !== null && start !== undefined) return conversion.naturalStringFromEndValue(this.value, start);
    return conversion.naturalStringFromValue(this.value);
  }

  private render(): void {
    this.field.value = this.textForValue();
  }

  private setValidity(valid: boolean): void {
    this.valid = valid;
    this.field.classList.toggle("invalid", !valid);
    this.field.setCustomValidity?.(valid ? "" : "Error");
    this.validityCallback?.(valid);
  }

  private record(value: number, precision: OVTimeUnit | 0): void {
    this.recorded = { value, precision, change: this.changeCallback, manager: this.managerCallback };
    this.continuousCallback?.(value, precision);
  }

  // Typing.

  private typed(complete = this.complete): void {
    this.complete = true;
    const conversion = this.rangeConversion;
    if (!conversion) return;
    const text = this.field.value;
    if (text.trim() === "") {
      this.hideCalendar();
      this.recorded = null;
      this.setValidity(this.allowEmpty);
      return;
    }
    if (!conversion.isDate()) {
      const number = Number(text.trim());
      if (!/^\s*[-+]?(\d+\.?\d*|\.\d+)\s*$/.test(text) || !Number.isFinite(number)) {
        this.setValidity(false);
        return;
      }
      this.value = Math.trunc(number);
      this.setValidity(true);
      this.record(this.value, 0);
      return;
    }
    const cursor = this.field.selectionStart ?? text.length;
    const calendar = conversion.calendar!;
    const start = this.startPicker?.value;
    const startDate = start !== null && start !== undefined && typeof start !== "number" ? start : null;
    const result = calendar.dateWithPartialString(text, cursor, complete, !!this.startPicker, startDate);
    if (!result.validDate || !result.date || result.errorRanges.length > 0) {
      this.setValidity(false);
      return;
    }
    this.value = result.date;
    this.setValidity(true);
    if (complete && result.text !== text) {
      this.field.value = result.text;
      const selection = result.selection;
      if (selection) this.field.setSelectionRange(selection.location, selection.location + selection.length);
    }
    if (this.calendarPicker) this.updateCalendar();
    this.record(result.date.timestamp, result.date.precision);
  }

  // Keys.

  private keyDown(event: KeyboardEvent): void {
    const key = keyName(event);
    if (key === "Backspace" || key === "Delete") {
      this.complete = false;
      return;
    }
    const conversion = this.rangeConversion;
    if (!conversion) return;
    if (key === "Tab") {
      if (!conversion.isDate() || this.field.value.trim() === "") return;
      const cursor = event.shiftKey ? this.field.selectionStart ?? 0 : this.field.selectionEnd ?? 0;
      const step = event.shiftKey ? conversion.previousComponentInString(this.field.value, cursor) : conversion.nextComponentInString(this.field.value, cursor);
      const selection = step.selection;
      const same = selection && selection.location === this.field.selectionStart && selection.location + selection.length === this.field.selectionEnd;
      // From the last (or first) part the key leaves the field as usual.
      if (!selection || selection.length === 0 || same) return;
      event.preventDefault();
      this.field.setSelectionRange(selection.location, selection.location + selection.length);
      return;
    }
    if (key === "ArrowUp" || key === "ArrowDown") {
      event.preventDefault();
      const cursor = this.field.selectionStart ?? 0;
      const step = conversion.incrementString(this.field.value, cursor, key === "ArrowUp" ? 1 : -1);
      this.field.value = step.string;
      const selection = step.selection;
      if (selection) this.field.setSelectionRange(selection.location, selection.location + selection.length);
      this.typed(false);
      if (selection) this.field.setSelectionRange(selection.location, selection.location + selection.length);
      return;
    }
    if (key === "Enter") {
      event.preventDefault();
      this.field.blur();
      submitSurroundingForm(this.element);
    }
  }

  // Leaving the field reports what was recorded, or lets the caller restore an invalid text.
  finishEditing(): void {
    if (!this.valid) {
      this.resetCallback?.();
      if (!this.valid) this.setValue(this.settled);
      return;
    }
    const recorded = this.recorded;
    this.recorded = null;
    if (!recorded) return;
    this.settled = this.value;
    recorded.change?.(recorded.value, recorded.precision);
    recorded.manager?.(recorded.value, recorded.precision);
    this.render();
  }

  // The calendar popover.

  // The date the calendar shows: an end at midnight that differs from its start is shown in the
  // period it closes (the previous day, month or year).
  calendarDate(): OVDate | null {
    const conversion = this.rangeConversion;
    if (!conversion || !conversion.isDate() || this.value === null || typeof this.value === "number") return null;
    const calendar = conversion.calendar!;
    const date = this.value;
    const start = this.startPicker?.value;
    if (this.startPicker && start !== null && start !== undefined && date.isMidnight() && (typeof start === "number" ? start : start.timestamp) !== date.timestamp) {
      const unit = Math.min(date.precision, OVTimeUnit.DAY) as OVTimeUnit;
      const shown = calendar.dateByAddingTimespanToDate(date, OVTimeSpan.forUnit(unit, -1));
      shown.precision = date.precision;
      return shown;
    }
    return date;
  }

  private updateCalendar(): void {
    const date = this.calendarDate();
    if (!this.calendarPicker || !date) return;
    this.calendarPicker.setComponents({ era: date.eraIndex, year: date.year, month: date.month, day: date.day, precision: Math.min(date.precision, OVTimeUnit.DAY) as OVTimeUnit });
  }

  calendarPlacement(): string {
    const rect = this.field.getBoundingClientRect();
    const needed = kCalendarHeight * this.physicalScaleFactor + kCalendarMargin;
    if (window.innerHeight - rect.bottom >= needed) return "bottom";
    if (rect.top >= needed) return "top";
    return rect.left > kCalendarMargin ? "left" : "right";
  }

  showCalendar(): void {
    const conversion = this.rangeConversion;
    if (!conversion || !conversion.isDate() || this.calendarPicker) return;
    const picker = new OVCalendarPicker(conversion.calendar!);
    picker.onChange = (components) => this.picked(components);
    this.calendarPicker = picker;
    this.updateCalendar();
    if (!this.calendarDate()) picker.render();
    this.popoverBackdrop = document.createElement("div");
    this.popoverBackdrop.className = "iosPopoverBackdrop";
    this.popoverBackdrop.addEventListener("click", () => {
      this.hideCalendar();
      this.finishEditing();
    });
    document.body.append(this.popoverBackdrop);
    const $field = $(this.field) as any;
    $field.popover({ container: "body", placement: this.calendarPlacement(), html: true, trigger: "manual", content: picker.element });
    $field.popover("show");
    OVOpenPanels.opened();
    // Escape leaves the text as the calendar made it, to be typed on or left.
    OVEscapeKey.opened(this.element, () => {
      this.hideCalendar();
      this.field.focus();
    });
  }

  hideCalendar(): void {
    if (!this.calendarPicker) return;
    this.calendarPicker = null;
    OVEscapeKey.closed(this.element);
    this.popoverBackdrop?.remove();
    this.popoverBackdrop = null;
    ($(this.field) as any).popover("destroy");
    OVOpenPanels.closed();
  }

  calendar(): OVCalendarPicker | null {
    return this.calendarPicker;
  }

  // A click in the calendar rewrites the text from the chosen components.
  private picked(components: OVCalendarComponents): void {
    const conversion = this.rangeConversion;
    if (!conversion) return;
    const month = components.precision >= OVTimeUnit.MONTH ? components.month : -1;
    const day = components.precision >= OVTimeUnit.DAY ? components.day : -1;
    const text = this.field.value.trim() === "" ? conversion.naturalStringFromValue(conversion.calendar!.dateWithComponents(components.era, components.year, 1, 1, 0, 0, 0, OVTimeUnit.DAY)) : this.field.value;
    const edit = conversion.updateStringWithComponents(text, 0, { era: components.era, year: components.year, month, day });
    this.field.value = edit.string;
    this.typed(false);
  }
}
