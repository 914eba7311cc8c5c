// "Enter Name": one name, checked by the caller's validator (by default: not empty).
import { OVPromptView } from "./OVPromptView";

export class OVEnterNameView extends OVPromptView {
  private field: HTMLInputElement;
  private ok: HTMLButtonElement;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Name</label><input type="text" class="form-control nameField" placeholder="Enter Name..." autocomplete="off"></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.field = this.find(".nameField");
    this.ok = this.find(".okButton");
    this.field.addEventListener("input", () => this.validate());
  }

  protected mainField(): HTMLInputElement {
    return this.field;
  }

  private isValid(): boolean {
    const name = this.field.value;
    return this.validator ? !!this.validator(name) : name.length > 0;
  }

  private validate(): void {
    this.ok.disabled = !this.isValid();
  }

  resetForm(): void {
    this.field.value = "";
    this.ok.disabled = true;
    this.submitted = false;
    this.startTypeAheadCatcher();
  }

  // A second submission (Enter pressed twice) only closes.
  protected submit(): void {
    if (this.submitted) {
      this.close();
      return;
    }
    if (!this.isValid()) return;
    this.submitted = true;
    this.callback?.(this.field.value);
    this.close();
  }
}
