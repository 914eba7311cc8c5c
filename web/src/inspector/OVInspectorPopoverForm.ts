// A small form shown in a popover next to the icon that opened it (the dependency form and the
// link form): a title, a close icon, a transparent backdrop; the close icon, a click on the
// backdrop and Escape close it, and Tab cycles through its visible fields.
import { OVOpenPanels } from "../controls/OVOpenPanels";
import { el } from "./OVInspectorBridge";
import { inspectorIcon } from "./OVInspectorIcons";
import { OVEscapeKey } from "../controls/OVEscapeKey";

// The form's height in page pixels, and the room kept around it.
export const kFormHeight = 312;
export const kFormMargin = 50;

export type OVFormPlacement = "bottom" | "top" | "left" | "right";

// Below the anchor when the form fits under it, else above, else left when there is room to
// its left, else right.
export function formPlacement(anchor: DOMRect, windowHeight: number, physicalScaleFactor: number): OVFormPlacement {
  const needed = kFormHeight * physicalScaleFactor + kFormMargin;
  if (windowHeight - anchor.bottom >= needed) return "bottom";
  if (anchor.top >= needed) return "top";
  return anchor.left > kFormMargin ? "left" : "right";
}

export class OVInspectorPopoverForm {
  element: HTMLElement;
  body: HTMLFormElement;
  private titleElement: HTMLElement;
  private backdrop: HTMLElement;
  placement: OVFormPlacement = "bottom";
  isShown = false;
  onClose: (() => void) | null = null;

  constructor(className: string) {
    this.element = el("div", "ovInspectorPopover " + className);
    this.element.style.display = "none";
    const header = el("div", "ovInspectorPopoverHeader");
    this.titleElement = el("span", "ovInspectorPopoverTitle");
    const close = el("button", "ovInspectorPopoverClose");
    close.setAttribute("type", "button");
    close.title = "Close";
    close.append(inspectorIcon("clear"));
    close.addEventListener("click", () => this.hide());
    header.append(this.titleElement, close);
    this.body = el("form", "ovInspectorPopoverBody");
    this.body.addEventListener("submit", (event) => event.preventDefault());
    this.element.append(header, this.body);
    this.element.addEventListener("keydown", (event) => this.keyDown(event));
    this.backdrop = el("div", "ovInspectorPopoverBackdrop");
    this.backdrop.addEventListener("click", () => this.hide());
  }

  setTitle(text: string): void {
    this.titleElement.textContent = text;
  }

  showAt(anchor: HTMLElement, physicalScaleFactor: number): void {
    if (!this.element.isConnected) document.body.append(this.element);
    document.body.insertBefore(this.backdrop, this.element);
    const rect = anchor.getBoundingClientRect();
    this.placement = formPlacement(rect, window.innerHeight, physicalScaleFactor);
    this.element.className = this.element.className.replace(/ placement-\w+/g, "") + " placement-" + this.placement;
    this.element.style.display = "block";
    const width = this.element.offsetWidth || 280;
    const height = this.element.offsetHeight || kFormHeight;
    const centreX = rect.left + rect.width / 2;
    const centreY = rect.top + rect.height / 2;
    let left = centreX - width / 2;
    let top = rect.bottom + 6;
    if (this.placement === "top") top = rect.top - height - 6;
    if (this.placement === "left" || this.placement === "right") {
      top = centreY - height / 2;
      left = this.placement === "left" ? rect.left - width - 6 : rect.right + 6;
    }
    this.element.style.left = Math.max(4, Math.min(left, window.innerWidth - width - 4)) + "px";
    this.element.style.top = Math.max(4, top) + "px";
    if (!this.isShown) OVOpenPanels.opened();
    this.isShown = true;
    OVEscapeKey.opened(this.element, () => this.hide());
    this.visibleFields()[0]?.focus();
  }

  hide(): void {
    if (!this.isShown) return;
    this.isShown = false;
    this.element.style.display = "none";
    this.backdrop.remove();
    OVOpenPanels.closed();
    OVEscapeKey.closed(this.element);
    this.onClose?.();
  }

  visibleFields(): HTMLElement[] {
    const all = Array.from(this.element.querySelectorAll<HTMLElement>("input, textarea, button, select, [tabindex='0']"));
    return all.filter((field) => !field.closest("[hidden]") && field.style.display !== "none" && !(field as HTMLInputElement).disabled && !field.closest(".bselect-dropdown") && !field.classList.contains("ovInspectorPopoverClose") && field.tabIndex >= 0);
  }

  private keyDown(event: KeyboardEvent): void {
    // An open list in the form takes its Escape first and keeps the form open.
    if (event.key === "Escape") {
      if (event.defaultPrevented) return;
      event.preventDefault();
      this.hide();
      return;
    }
    if (event.key !== "Tab" || event.defaultPrevented) return;
    const fields = this.visibleFields();
    if (!fields.length) return;
    const at = fields.indexOf(document.activeElement as HTMLElement);
    const next = event.shiftKey ? (at <= 0 ? fields.length - 1 : at - 1) : at === fields.length - 1 || at < 0 ? 0 : at + 1;
    event.preventDefault();
    fields[next].focus();
  }
}
