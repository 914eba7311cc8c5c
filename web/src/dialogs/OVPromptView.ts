// The frame of the page's small dialogs: a title, an optional message above and below the main
// field, a callback, an optional validator, and the typing-ahead catcher that keeps what the
// user types while the dialog opens.
import { OVModalDialog } from "../frame/OVModalDialog";
import type { OVDialogView } from "./OVDialogView";
import { handOverCaught, startCatching } from "./OVTypeAheadCatcher";

export function html(strings: TemplateStringsArray, ...values: never[]): string {
  return String.raw(strings, ...values);
}

export abstract class OVPromptView implements OVDialogView {
  element: HTMLElement;
  form: HTMLFormElement;
  callback: ((...args: any[]) => void) | null = null;
  validator: ((...args: any[]) => boolean) | null = null;
  protected submitted = false;
  private stopCatching: (() => void) | null = null;

  constructor(element: HTMLElement, body: string, footer: string, closeButton = true) {
    this.element = element;
    element.innerHTML =
      '<div class="modal-dialog ovPromptDialog"><form class="modal-content" novalidate>' +
      '<div class="modal-header">' +
      (closeButton ? '<button type="button" class="close" data-dismiss="modal" aria-label="Close">&times;</button>' : "") +
      '<h4 class="modal-title"></h4></div>' +
      '<div class="modal-body"><p class="aboveMessage"></p>' +
      body +
      '<p class="belowMessage"></p></div>' +
      '<div class="modal-footer">' +
      footer +
      "</div></form></div>";
    this.form = element.querySelector("form")!;
    this.form.addEventListener("submit", (event) => {
      event.preventDefault();
      this.submit();
    });
    this.setWindowAboveMessage("");
    this.setWindowBelowMessage("");
  }

  protected find<T extends HTMLElement>(selector: string): T {
    return this.element.querySelector(selector) as T;
  }

  setCallback(callback: (...args: any[]) => void): void {
    this.callback = callback;
  }

  setValidatorFunction(validator: ((...args: any[]) => boolean) | null): void {
    this.validator = validator;
  }

  setWindowTitle(title: string): void {
    this.find(".modal-title").textContent = title;
  }

  windowTitle(): string {
    return this.find(".modal-title").textContent ?? "";
  }

  setWindowAboveMessage(text: string): void {
    this.setMessage(".aboveMessage", text);
  }

  setWindowBelowMessage(text: string): void {
    this.setMessage(".belowMessage", text);
  }

  private setMessage(selector: string, text: string): void {
    const element = this.find(selector);
    element.textContent = text;
    element.style.display = text ? "" : "none";
  }

  // The dialog's main field, which takes what was typed ahead.
  protected abstract mainField(): HTMLInputElement | null;
  protected abstract submit(): void;

  // The main field takes what was typed ahead, and the focus unless the user chose a field.
  protected takeTypedAhead(text: string, moveFocus: boolean): void {
    const field = this.mainField();
    if (!field) return;
    if (text) field.value = text;
    if (moveFocus) field.focus();
    field.dispatchEvent(new (field.ownerDocument.defaultView!.Event)("input", { bubbles: true }));
  }

  // While the dialog opens, keys go to a hidden field; 500 ms later, or when the user clicks
  // into a field before then, the main field takes them.
  protected startTypeAheadCatcher(): void {
    startCatching();
    this.stopCatching?.();
    this.stopCatching = handOverCaught(this.element, (caught, moveFocus) => {
      this.stopCatching = null;
      this.takeTypedAhead(caught, moveFocus);
    });
  }

  close(): void {
    OVModalDialog.forElement(this.element)?.hide();
  }
}

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId?: number;
}

// One bridge call with the document id first.
export function sendToNative(name: string, ...args: unknown[]): void {
  const page = window as unknown as PageGlobals;
  const call = page.ApplicationInterface?.[name];
  if (typeof call === "function") call.call(page.ApplicationInterface, page.timelineDocumentId ?? 0, ...args);
}
