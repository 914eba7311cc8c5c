// Keeps a start picker, a duration picker and an end picker consistent: a new start or duration
// moves the end, a new end changes the duration, and an end never lies before the start.
import type { OVRangeConversion, OVRangeValue } from "../timeline/OVRangeConversion";
import type { OVDatePicker } from "./OVDatePicker";
import type { OVDurationPicker } from "./OVDurationPicker";

function position(value: OVRangeValue): number {
  return typeof value === "number" ? value : value.timestamp;
}

export class OVRangeControlManager {
  constructor(
    public startPicker: OVDatePicker,
    public durationPicker: OVDurationPicker,
    public endPicker: OVDatePicker,
  ) {
    endPicker.setAsEndPickerOf(startPicker);
    startPicker.setManagerCallback(() => this.startOrDurationChanged());
    durationPicker.setManagerCallback(() => this.startOrDurationChanged());
    endPicker.setManagerCallback(() => this.endChanged());
  }

  setRangeConversion(conversion: OVRangeConversion): void {
    this.startPicker.setRangeConversion(conversion);
    this.durationPicker.setRangeConversion(conversion);
    this.endPicker.setRangeConversion(conversion);
  }

  private conversion(): OVRangeConversion | null {
    return this.startPicker.rangeConversion;
  }

  startOrDurationChanged(): void {
    const conversion = this.conversion();
    const start = this.startPicker.getValue();
    const span = this.durationPicker.getValue();
    if (!conversion || start === null || span === null) return;
    let end = conversion.valueByAddingSpanToValue(start, span);
    if (end === null) return;
    if (position(end) < position(start)) end = start;
    this.endPicker.setValue(end);
  }

  endChanged(): void {
    const conversion = this.conversion();
    const start = this.startPicker.getValue();
    let end = this.endPicker.getValue();
    if (!conversion || start === null || end === null) return;
    if (position(end) < position(start)) {
      end = start;
      this.endPicker.setValue(end);
    }
    this.durationPicker.setValue(conversion.spanBetweenValues(start, end));
  }
}
