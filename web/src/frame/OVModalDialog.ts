// A dialog element shown over the page with a static backdrop (a click beside it does not close
// it). Hiding it announces "hidden.bs.modal" on the element once the hide has finished, as the
// dialog views expect.
import $ from "jquery";
import { OVEscapeKey } from "../controls/OVEscapeKey";

export class OVModalDialog {
  element: HTMLElement;
  isShown = false;
  private backdrop: HTMLElement | null = null;
  private static byElement = new WeakMap<HTMLElement, OVModalDialog>();

  // The dialog on an element, so a dialog view can close itself.
  static forElement(element: HTMLElement): OVModalDialog | null {
    return OVModalDialog.byElement.get(element) ?? null;
  }

  constructor(element: HTMLElement) {
    this.element = element;
    OVModalDialog.byElement.set(element, this);
    // A close button of the dialog's own markup.
    element.addEventListener("click", (event) => {
      if ((event.target as HTMLElement).closest?.('[data-dismiss="modal"]')) this.hide();
    });
    element.classList.add("modal");
    element.setAttribute("data-backdrop", "static");
    element.setAttribute("tabindex", "-1");
    element.style.display = "none";
  }

  // A question that must be answered: no Escape closes it, and no other dialog takes its place
  // (what waits for the answer would be lost). Its view marks its element so.
  get mustBeAnswered(): boolean {
    return this.element.hasAttribute("data-must-answer");
  }

  show(): void {
    if (this.isShown) return;
    this.isShown = true;
    this.backdrop = document.createElement("div");
    this.backdrop.className = "modal-backdrop in";
    this.element.parentNode?.insertBefore(this.backdrop, this.element);
    this.element.style.display = "block";
    this.element.classList.add("in");
    OVEscapeKey.opened(this.element, this.mustBeAnswered ? null : () => this.hide());
    $(this.element).trigger("shown.bs.modal");
  }

  hide(): void {
    if (!this.isShown) return;
    this.isShown = false;
    OVEscapeKey.closed(this.element);
    this.backdrop?.remove();
    this.backdrop = null;
    this.element.style.display = "none";
    this.element.classList.remove("in");
    // After the current turn, as a transition's end would be: whoever hid it finishes first.
    setTimeout(() => $(this.element).trigger("hidden.bs.modal"), 0);
  }
}
