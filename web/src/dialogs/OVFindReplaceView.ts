// "Find And Replace": two texts and the kinds of text to change. The boxes keep their state
// from one opening to the next.
import { OVPromptView, sendToNative } from "./OVPromptView";

const kKinds = ["Titles", "Properties", "Tags", "Entities", "Bookmarks"];

export class OVFindReplaceView extends OVPromptView {
  private find_: HTMLInputElement;
  private replace: HTMLInputElement;
  private boxes: HTMLInputElement[];
  private replaceAll: HTMLButtonElement;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Find:</label><input type="text" class="form-control findField" placeholder="Enter Text..." autocomplete="off"></div>' +
        '<div class="form-group"><label>Replace:</label><input type="text" class="form-control replaceField" placeholder="Enter Text..." autocomplete="off"></div>' +
        '<div class="form-group includeBoxes"><label>Include:</label>' +
        kKinds.map((kind) => `<label class="checkbox-inline"><input type="checkbox" name="${kind}" checked> ${kind}</label>`).join("") +
        "</div>",
      '<button type="button" class="btn btn-default" data-dismiss="modal">Cancel</button><button type="submit" class="btn btn-primary replaceAllButton">Replace All</button>',
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.setWindowTitle("Find And Replace");
    this.find_ = this.find(".findField");
    this.replace = this.find(".replaceField");
    this.boxes = Array.from(this.element.querySelectorAll(".includeBoxes input"));
    this.replaceAll = this.find(".replaceAllButton");
    for (const input of [this.find_, this.replace, ...this.boxes]) {
      input.addEventListener("input", () => this.validate());
      input.addEventListener("change", () => this.validate());
    }
  }

  protected mainField(): HTMLInputElement {
    return this.find_;
  }

  private isValid(): boolean {
    return this.find_.value !== "" && this.replace.value !== "" && this.boxes.some((box) => box.checked);
  }

  private validate(): void {
    this.replaceAll.disabled = !this.isValid();
  }

  resetForm(): void {
    this.find_.value = "";
    this.replace.value = "";
    this.validate();
    this.startTypeAheadCatcher();
  }

  protected submit(): void {
    if (!this.isValid()) return;
    sendToNative("findAndReplace", this.find_.value, this.replace.value, ...this.boxes.map((box) => box.checked));
    this.close();
  }
}
