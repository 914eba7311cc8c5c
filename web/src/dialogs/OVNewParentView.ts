// The New Parent question: asked before an event without children becomes a parent, whether
// to keep its start and end as new child events.
import { OVPromptView } from "./OVPromptView";

export class OVNewParentView extends OVPromptView {
  constructor(element: HTMLElement) {
    super(
      element,
      "<p>You are converting this event to a parent container. The start and end positions of parent container events are determined by their child positions.</p>" +
        "<p>Do you wish to create new start and end child events to preserve the current start and end positions of this event?</p>",
      '<button type="button" class="btn btn-default noButton">No</button><button type="button" class="btn btn-primary yesButton">Yes</button>',
      false,
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    // The event being added or moved waits for the answer: the question has no close button,
    // and Escape does not close it.
    element.setAttribute("data-must-answer", "");
    this.find(".noButton").addEventListener("click", () => this.answer(false));
    this.find(".yesButton").addEventListener("click", () => this.answer(true));
  }

  setParentEventTitle(title: string): void {
    this.setWindowTitle("Convert '" + title + "' to Parent");
  }

  protected mainField(): null {
    return null;
  }

  protected submit(): void {}

  // The caller hears the answer while the dialog is still open.
  private answer(yes: boolean): void {
    const callback = this.callback;
    this.callback = null;
    callback?.(yes);
    this.close();
  }
}
