// "Enter Duration": a span typed with completion, handed to the callback as typed.
import { OVDurationPicker } from "../controls/OVDurationPicker";
import type { OVRangeConversion } from "../timeline/OVRangeConversion";
import { OVPromptView } from "./OVPromptView";

export class OVEnterDurationView extends OVPromptView {
  picker: OVDurationPicker;
  private ok: HTMLButtonElement;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Duration</label><input type="text" class="form-control durationField"></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.picker = new OVDurationPicker(this.find<HTMLInputElement>(".durationField"));
    this.ok = this.find(".okButton");
    this.picker.setContinuousChangeCallback((text) => this.validate(text));
  }

  protected mainField(): HTMLInputElement {
    return this.picker.field;
  }

  setRangeConversion(conversion: unknown): void {
    if (conversion) this.picker.setRangeConversion(conversion as OVRangeConversion);
  }

  private validate(text: string): void {
    this.ok.disabled = this.validator ? !this.validator(text) : false;
  }

  resetForm(): void {
    this.picker.field.value = "";
    this.submitted = false;
    this.validate("");
    this.startTypeAheadCatcher();
  }

  protected override takeTypedAhead(text: string, moveFocus: boolean): void {
    if (text) this.picker.setText(text);
    if (moveFocus) this.picker.field.focus();
    this.validate(this.picker.field.value);
  }

  protected submit(): void {
    const text = this.picker.field.value;
    if (this.ok.disabled) return;
    this.close();
    if (this.submitted) return;
    this.submitted = true;
    this.callback?.(text);
  }
}
