// "Enter Date": a date picker, with "OK" enabled only while the caller's validator accepts the
// picked date.
import { OVDatePicker } from "../controls/OVDatePicker";
import type { OVCalendar } from "../timeline/model/OVCalendar";
import { OVTimeUnit } from "../timeline/model/OVCalendarParts";
import type { OVRangeConversion } from "../timeline/OVRangeConversion";
import { OVPromptView } from "./OVPromptView";

export class OVEnterDateView extends OVPromptView {
  picker: OVDatePicker;
  private ok: HTMLButtonElement;
  private timestamp: number | null = null;
  private precision: OVTimeUnit | undefined;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Date</label><input type="text" class="form-control dateField"></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.picker = new OVDatePicker(this.find<HTMLInputElement>(".dateField"));
    this.ok = this.find(".okButton");
    this.picker.setContinuousChangeCallback(() => this.validate());
    this.picker.setValidityCallback(() => this.validate());
    this.picker.setChangeCallback(() => this.validate());
  }

  protected mainField(): HTMLInputElement {
    return this.picker.field;
  }

  setRangeConversion(conversion: unknown): void {
    if (conversion) this.picker.setRangeConversion(conversion as OVRangeConversion);
  }

  setTimestamp(timestamp: number, precision?: unknown): void {
    this.timestamp = timestamp;
    this.precision = precision as OVTimeUnit | undefined;
  }

  private calendar(): OVCalendar | null {
    return this.picker.rangeConversion?.calendar ?? null;
  }

  private validate(): void {
    const value = this.picker.getValue();
    const valid = this.picker.getValidity() && value !== null;
    this.ok.disabled = !valid || (this.validator ? !this.validator(value, this.calendar()) : false);
  }

  resetForm(): void {
    this.submitted = false;
    this.picker.setTimestamp(this.timestamp, this.precision);
    this.validate();
    this.startTypeAheadCatcher();
  }

  protected override takeTypedAhead(text: string, moveFocus: boolean): void {
    if (text) this.picker.setText(text);
    if (moveFocus) this.picker.focusAndSelect();
    this.validate();
  }

  protected submit(): void {
    this.picker.commit();
    this.validate();
    if (this.ok.disabled) return;
    this.close();
    if (this.submitted) return;
    this.submitted = true;
    this.callback?.(this.picker.getValue());
  }
}
