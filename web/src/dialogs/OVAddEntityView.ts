// "Add Entity": a new entity of one type, with a unique name and, for a type that is not
// persistent, its birth or creation given by a date or by an event plus an offset.
import { OVDatePicker } from "../controls/OVDatePicker";
import { OVDropdown } from "../controls/OVDropdown";
import { OVSearchDropdown } from "../controls/OVSearchDropdown";
import type { OVRangeConversion } from "../timeline/OVRangeConversion";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { eventOptions, mainAppSource, OVDocumentSource } from "./OVAddEventView";
import { OVPromptView, sendToNative } from "./OVPromptView";

export const kReservedEntityNames = ["Event", "Entity", "Tag", "Color", "Parent", "Link", "Any", "All", "Timeline"];
export const kNoEvent = "(No Event)";
export const kZeroOffset = "0 seconds";

export class OVAddEntityView extends OVPromptView {
  private name: HTMLInputElement;
  private ok: HTMLButtonElement;
  private creation: HTMLElement;
  eventDropdown: OVSearchDropdown;
  offsetField: HTMLInputElement;
  sideDropdown: OVDropdown;
  datePicker: OVDatePicker;
  private typeId = OVEmptyGuidString;
  source: () => OVDocumentSource | null = mainAppSource;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Name</label><input type="text" class="form-control nameField" placeholder="Enter Name..." autocomplete="off"></div>' +
        '<div class="creationSection"><h5>Birth / Creation</h5>' +
        '<div class="form-group"><label>Event</label><div class="eventHolder"></div></div>' +
        '<div class="form-group"><label>Offset</label><input type="text" class="form-control offsetField" autocomplete="off"><select class="sideSelect"><option value="start">from start</option><option value="end">from end</option></select></div>' +
        '<div class="form-group"><label>Date</label><input type="text" class="form-control dateField"></div></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.setWindowTitle("Add Entity");
    this.find(".modal-dialog").classList.add("ovEditorDialog", "ovFormDialog");
    this.name = this.find(".nameField");
    this.ok = this.find(".okButton");
    this.creation = this.find(".creationSection");
    this.eventDropdown = new OVSearchDropdown();
    this.eventDropdown.setWordByWordSearch(true);
    this.eventDropdown.setPlaceholder("No Event");
    this.find(".eventHolder").append(this.eventDropdown.element);
    this.offsetField = this.find(".offsetField");
    this.sideDropdown = new OVDropdown(this.find<HTMLSelectElement>(".sideSelect"));
    this.datePicker = new OVDatePicker(this.find<HTMLInputElement>(".dateField"));
    this.name.addEventListener("input", () => this.validate());
    this.eventDropdown.on("change", () => this.eventChosen());
  }

  protected mainField(): HTMLInputElement {
    return this.name;
  }

  setTypeId(typeId: string): void {
    this.typeId = typeId;
  }

  setRangeConversion(conversion: unknown): void {
    if (conversion) this.datePicker.setRangeConversion(conversion as OVRangeConversion);
  }

  private isPersistent(): boolean {
    const types = this.source()?.template?.types ?? [];
    return !!types.find((type) => type.typeId.toLowerCase() === this.typeId.toLowerCase())?.persistent;
  }

  isCreationShown(): boolean {
    return this.creation.style.display !== "none";
  }

  isOkEnabled(): boolean {
    return !this.ok.disabled;
  }

  resetForm(): void {
    this.submitted = false;
    this.creation.style.display = this.isPersistent() ? "none" : "";
    this.name.value = "";
    this.eventDropdown.setOptions(eventOptions(this.source()?.timeline, kNoEvent));
    this.eventDropdown.setValue(OVEmptyGuidString);
    this.datePicker.setValue(null);
    this.datePicker.setDisabled(false);
    this.offsetField.value = "";
    this.offsetField.disabled = true;
    this.sideDropdown.setValue("start");
    this.sideDropdown.setDisabled(true);
    this.ok.disabled = true;
    this.startTypeAheadCatcher();
  }

  protected override takeTypedAhead(text: string, moveFocus: boolean): void {
    this.name.value = text;
    if (moveFocus) {
      this.name.focus();
      this.name.setSelectionRange(text.length, text.length);
    }
    this.validate();
  }

  isValidName(name: string): boolean {
    if (!name || kReservedEntityNames.includes(name)) return false;
    if (this.validator) return this.validator(name);
    const timeline = this.source()?.timeline;
    return !timeline || !timeline.entities().models.some((entity) => entity.get("name") === name);
  }

  private validate(): boolean {
    const valid = this.isValidName(this.name.value);
    this.ok.disabled = !valid;
    this.name.classList.toggle("invalid", !valid);
    this.name.closest(".form-group")?.classList.toggle("has-error", !valid);
    return valid;
  }

  private eventChosen(): void {
    const eventId = this.eventDropdown.getValue() ?? OVEmptyGuidString;
    if (eventId !== OVEmptyGuidString) {
      if (this.offsetField.value === "") {
        this.offsetField.value = kZeroOffset;
        this.sideDropdown.setValue("start");
      }
      this.datePicker.setDisabled(true);
      this.offsetField.disabled = false;
      this.sideDropdown.setDisabled(false);
    } else {
      this.datePicker.setDisabled(false);
      this.offsetField.value = "";
      this.offsetField.disabled = true;
      this.sideDropdown.setDisabled(true);
    }
  }

  protected submit(): void {
    this.datePicker.commit();
    const valid = this.validate();
    if (!valid) return;
    this.close();
    if (this.submitted) return;
    this.submitted = true;
    if (this.isPersistent()) {
      sendToNative("addEntity", this.name.value, this.typeId, "", "", false, "");
      return;
    }
    sendToNative("addEntity", this.name.value, this.typeId, this.eventDropdown.getValue() ?? OVEmptyGuidString, this.offsetField.value, this.sideDropdown.getValue() === "start", this.datePicker.textToSend());
  }
}
