// A text field for a span on the timeline's range ("2 days", or a number on a number line),
// completed as it is typed. A change is reported, with the text as typed, when the field is left.
import type { OVRangeConversion, OVSpanValue } from "../timeline/OVRangeConversion";
import { OVTimeUnit } from "../timeline/model/OVCalendarParts";
import { OVSpanComponent, OVTimeSpan } from "../timeline/model/OVTimeSpan";
import { keyName } from "./OVDropdown";

export type OVDurationChangeCallback = (text: string) => void;

interface Recorded {
  text: string;
  change: OVDurationChangeCallback | null;
  manager: OVDurationChangeCallback | null;
}

const kUnitsFinestFirst = [OVTimeUnit.SECOND, OVTimeUnit.MINUTE, OVTimeUnit.HOUR, OVTimeUnit.DAY, OVTimeUnit.WEEK, OVTimeUnit.MONTH];

export class OVDurationPicker {
  field: HTMLInputElement;
  rangeConversion: OVRangeConversion | null = null;
  value: OVSpanValue | null = null;
  private recorded: Recorded | null = null;
  private complete = true;
  private changeCallback: OVDurationChangeCallback | null = null;
  private managerCallback: OVDurationChangeCallback | null = null;
  private continuousCallback: OVDurationChangeCallback | null = null;

  constructor(field?: HTMLInputElement) {
    this.field = field ?? document.createElement("input");
    this.field.type = "text";
    this.field.classList.add("ovDurationField");
    this.field.autocomplete = "off";
    this.field.addEventListener("keydown", (event) => this.keyDown(event));
    this.field.addEventListener("input", () => this.typed());
    this.field.addEventListener("blur", () => this.finishEditing());
  }

  get element(): HTMLInputElement {
    return this.field;
  }

  setRangeConversion(conversion: OVRangeConversion): void {
    this.rangeConversion = conversion;
  }

  setChangeCallback(callback: OVDurationChangeCallback | null): void {
    this.changeCallback = callback;
  }

  setManagerCallback(callback: OVDurationChangeCallback | null): void {
    this.managerCallback = callback;
  }

  setContinuousChangeCallback(callback: OVDurationChangeCallback | null): void {
    this.continuousCallback = callback;
  }

  private isDate(): boolean {
    return !!this.rangeConversion && this.rangeConversion.isDate();
  }

  // Components from the inspector's data: on a date range an empty list clears the field.
  setDurationComponents(components: OVSpanComponent[]): void {
    this.recorded = null;
    if (this.isDate()) {
      if (components.length === 0) {
        if (!this.field.disabled) this.field.value = "";
        this.value = new OVTimeSpan();
        return;
      }
      this.value = OVTimeSpan.fromComponents(components);
      this.field.value = this.value.toString();
      return;
    }
    this.value = components.length > 0 ? components[0].value : 0;
    this.field.value = String(this.value);
  }

  // A span all of whose counts are zero shows an empty field on a date range.
  setValue(value: OVSpanValue): void {
    this.recorded = null;
    this.value = value;
    if (typeof value === "number") this.field.value = String(value);
    else this.field.value = value.isZero() ? "" : value.toString();
  }

  setText(text: string): void {
    this.field.value = text;
    this.typed(false);
  }

  getValue(): OVSpanValue | null {
    return this.value;
  }

  // The finest unit the span counts in; number lines have none.
  getPrecision(): OVTimeUnit | 0 {
    if (!this.isDate()) return 0;
    const span = this.value;
    if (!(span instanceof OVTimeSpan)) return OVTimeUnit.YEAR;
    return kUnitsFinestFirst.find((unit) => span.countOf(unit) !== 0) ?? OVTimeUnit.YEAR;
  }

  // Disabling or enabling ends the edit; a disabled field does not show a zero span.
  setDisabled(disabled: boolean): void {
    this.finishEditing();
    if (document.activeElement === this.field) this.field.blur();
    this.field.disabled = disabled;
    if (disabled && (this.field.value === "0" || this.field.value === "0 seconds")) this.field.value = "";
  }

  commit(): void {
    if (this.recorded) this.finishEditing();
  }

  private typed(complete = this.complete): void {
    this.complete = true;
    const conversion = this.rangeConversion;
    if (!conversion) return;
    const text = this.field.value;
    const cursor = this.field.selectionStart ?? text.length;
    const result = conversion.spanValueForPartialString(text, cursor, complete && conversion.isDate());
    if (complete && conversion.isDate() && result.selection && result.string !== text) {
      this.field.value = result.string;
      this.field.setSelectionRange(result.selection.location, result.selection.location + result.selection.length);
    }
    this.value = result.value as OVSpanValue | null;
    this.recorded = { text: this.field.value, change: this.changeCallback, manager: this.managerCallback };
    this.continuousCallback?.(this.field.value);
  }

  private keyDown(event: KeyboardEvent): void {
    const key = keyName(event);
    if (key === "Backspace" || key === "Delete") {
      this.complete = false;
      return;
    }
    if (key === "Tab") {
      const start = this.field.selectionStart ?? 0;
      const end = this.field.selectionEnd ?? 0;
      // A completion is selected: Tab accepts it and stays.
      if (end > start && !(start === 0 && end === this.field.value.length)) {
        event.preventDefault();
        this.field.setSelectionRange(end, end);
      }
      return;
    }
    if (key === "Enter") {
      event.preventDefault();
      this.field.blur();
    }
  }

  finishEditing(): void {
    const recorded = this.recorded;
    this.recorded = null;
    if (!recorded) return;
    if (this.isDate()) {
      if (recorded.text === "") return;
    } else {
      const number = recorded.text.trim();
      if (number !== "" && !Number.isFinite(Number(number))) return;
      if (number === "") this.field.value = "0";
    }
    recorded.change?.(recorded.text);
    recorded.manager?.(recorded.text);
  }
}
