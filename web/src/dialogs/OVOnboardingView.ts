// The tips dialog: pages through one category of tips, with a link to the category's help page.
// "Done" on the last page tells native code the category was read to its end.
import { kTipCategories, OVTipCategory } from "../notifications/OVOnboardSuggestions";
import { OVPromptView, sendToNative } from "./OVPromptView";

export function helpAddress(path: string): string {
  return ORVEL_MAKER_ORIGIN + path;
}

export class OVOnboardingView extends OVPromptView {
  category = "";
  index = 0;
  private tips: OVTipCategory | null = null;
  private heading: HTMLElement;
  private content: HTMLElement;
  private previous: HTMLButtonElement;
  private next: HTMLButtonElement;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="tipBody"></div>',
      '<button type="button" class="btn btn-default onlineHelpButton">Online Help</button>' +
        '<button type="button" class="btn btn-default previousButton">Previous</button>' +
        '<button type="submit" class="btn btn-primary nextButton">Next</button>',
    );
    this.find(".modal-dialog").classList.add("ovEditorDialog", "ovFormDialog", "ovTipsDialog");
    this.heading = this.find(".modal-title");
    this.content = this.find(".tipBody");
    this.previous = this.find(".previousButton");
    this.next = this.find(".nextButton");
    this.previous.addEventListener("click", () => this.showPage(this.index - 1));
    this.find(".onlineHelpButton").addEventListener("click", () => {
      // The link group goes as JSON text, as the inspector's and the view's link groups do.
      if (this.tips) sendToNative("quicklookExternalLinkGroup", JSON.stringify([{ filepath: helpAddress(this.tips.helpPath) }]), 0);
    });
  }

  protected mainField(): null {
    return null;
  }

  pageCount(): number {
    return this.tips?.pages.length ?? 0;
  }

  headingText(): string {
    return this.heading.textContent ?? "";
  }

  configureForCategory(category: unknown): void {
    this.category = String(category ?? "");
    this.tips = Object.prototype.hasOwnProperty.call(kTipCategories, this.category) ? kTipCategories[this.category] : null;
    this.showPage(0);
  }

  showPage(index: number): void {
    const pages = this.tips?.pages ?? [];
    if (pages.length === 0) {
      this.index = 0;
      this.heading.textContent = "";
      this.content.replaceChildren();
      this.previous.disabled = true;
      this.next.disabled = true;
      return;
    }
    this.index = Math.max(0, Math.min(index, pages.length - 1));
    const page = pages[this.index];
    this.heading.textContent = this.tips!.title + " " + (this.index + 1) + "/" + pages.length + ": " + page.title;
    // The bodies are the program's own fixed guidance markup.
    this.content.innerHTML = page.body;
    this.previous.disabled = this.index === 0;
    this.next.disabled = false;
    this.next.textContent = this.index === pages.length - 1 ? "Done" : "Next";
  }

  protected submit(): void {
    if (!this.tips) return;
    if (this.index < this.tips.pages.length - 1) {
      this.showPage(this.index + 1);
      return;
    }
    sendToNative("onboardingSequenceComplete", this.category);
    this.close();
  }
}
