// The drop-down that stands in for a native select box: a label, a chevron button and a list
// that slides open, driven from the keyboard. Raises "change" when the user picks an option.
import { OVEventSource } from "./OVEventSource";
import { OVEscapeKey } from "./OVEscapeKey";

export interface OVDropdownOption {
  name: string;
  value?: string;
}

export const kSlideMilliseconds = 250;
// Below this many pixels under the control the list opens upwards.
export const kFlipSpace = 250;
// Lists longer than this build their items when first opened.
export const kItemsBuiltAtOnce = 100;

let nextControlNumber = 1;

// Element ids carry the option's value with white space, "[", "]" and ":" made safe.
export function cleanedValue(value: string): string {
  return String(value).replace(/[\s[\]:]/g, "_-_");
}

export function keyName(event: KeyboardEvent): string {
  switch (event.key) {
    case "Up":
      return "ArrowUp";
    case "Down":
      return "ArrowDown";
    case "Esc":
      return "Escape";
  }
  if (event.key) return event.key;
  const codes: Record<number, string> = { 9: "Tab", 13: "Enter", 27: "Escape", 38: "ArrowUp", 40: "ArrowDown" };
  return codes[event.keyCode] ?? "";
}

// Enter on a closed list submits the form around the control, as it would from a select box.
export function submitSurroundingForm(element: HTMLElement): void {
  const form = element.closest("form");
  // The event class of the element's own window, so a page in a frame gets one it accepts.
  const view = element.ownerDocument.defaultView;
  if (form && view) form.dispatchEvent(new view.Event("submit", { bubbles: true, cancelable: true }));
}

export class OVDropdown extends OVEventSource {
  element: HTMLElement;
  protected label: HTMLElement;
  protected chevron: HTMLElement;
  protected list: HTMLElement;
  protected options: OVDropdownOption[] = [];
  protected selectedIndex = -1;
  protected highlightIndex = -1;
  protected placeholder = "\u00a0";
  protected disabled = false;
  protected idPrefix: string;
  private cleanedToValue = new Map<string, string>();
  private listBuilt = false;
  private slideTimer: ReturnType<typeof setTimeout> | null = null;
  isOpen = false;

  // Built on a select element, the drop-down takes its options, selection and class and takes
  // its place in the page.
  constructor(select?: HTMLSelectElement | null, options: OVDropdownOption[] = []) {
    super();
    this.idPrefix = (select?.id || "ovDropdown" + nextControlNumber++) + "_";
    this.element = document.createElement("div");
    this.element.className = "bselect";
    this.element.tabIndex = 0;
    this.label = document.createElement("span");
    this.label.className = "bselect-label";
    this.chevron = document.createElement("button");
    this.chevron.setAttribute("type", "button");
    this.chevron.tabIndex = -1;
    this.chevron.className = "bselect-button";
    this.list = document.createElement("ul");
    this.list.className = "bselect-list";
    this.list.style.display = "none";
    this.element.append(this.label, this.chevron, this.list);

    let selected: string | null = null;
    if (select) {
      for (const cls of Array.from(select.classList)) this.element.classList.add(cls);
      options = Array.from(select.options).map((o) => ({ name: o.text, value: o.value || o.text }));
      const chosen = select.options[select.selectedIndex];
      if (chosen) selected = chosen.value || chosen.text;
      select.replaceWith(this.element);
    }
    this.setOptions(options);
    if (selected !== null) this.setValue(selected);

    this.element.addEventListener("click", (event) => this.clicked(event));
    this.element.addEventListener("keydown", (event) => this.keyDown(event));
    this.element.addEventListener("focusout", (event) => {
      if (!this.element.contains(event.relatedTarget as Node | null)) this.close();
    });
  }

  static optionValue(option: OVDropdownOption): string {
    return option.value ?? option.name;
  }

  protected displayText(option: OVDropdownOption): string {
    return option.name;
  }

  // Options.

  setOptions(options: OVDropdownOption[]): void {
    const previous = this.getValue();
    this.options = options.map((o) => ({ ...o }));
    this.cleanedToValue.clear();
    for (const option of this.options) this.cleanedToValue.set(cleanedValue(OVDropdown.optionValue(option)), OVDropdown.optionValue(option));
    this.selectedIndex = previous === null ? -1 : this.options.findIndex((o) => OVDropdown.optionValue(o) === previous);
    this.highlightIndex = -1;
    this.renderList();
    this.renderLabel();
  }

  optionId(option: OVDropdownOption): string {
    return this.idPrefix + cleanedValue(OVDropdown.optionValue(option));
  }

  // The option's value for the cleaned form an element id carries.
  valueForCleanedValue(cleaned: string): string | null {
    return this.cleanedToValue.get(cleaned) ?? null;
  }

  setValue(value: string | null): void {
    this.selectedIndex = value === null ? -1 : this.options.findIndex((o) => OVDropdown.optionValue(o) === value);
    this.renderLabel();
    this.renderHighlight();
  }

  getValue(): string | null {
    const option = this.options[this.selectedIndex];
    return option ? OVDropdown.optionValue(option) : null;
  }

  getText(): string {
    const option = this.options[this.selectedIndex];
    return option ? option.name : "";
  }

  selectFirst(): void {
    this.selectedIndex = this.options.length > 0 ? 0 : -1;
    this.renderLabel();
  }

  setDisabled(disabled: boolean): void {
    this.disabled = disabled;
    this.element.classList.toggle("disabled", disabled);
    if (disabled) this.close();
  }

  setPlaceholder(text: string): void {
    this.placeholder = text;
    this.renderLabel();
  }

  // Drawing.

  protected renderLabel(): void {
    const option = this.options[this.selectedIndex];
    this.label.textContent = option ? this.displayText(option) : this.placeholder;
  }

  protected renderItem(option: OVDropdownOption): HTMLElement {
    const item = document.createElement("li");
    item.id = this.optionId(option);
    item.textContent = this.displayText(option);
    return item;
  }

  // A long list's items are made when it first opens after a change of the options: a form
  // with several lists of a thousand entities would otherwise build them all to show labels.
  protected renderList(): void {
    this.listBuilt = false;
    this.list.replaceChildren();
    if (this.isOpen || this.options.length <= kItemsBuiltAtOnce) this.buildList();
  }

  private buildList(): void {
    const fragment = document.createDocumentFragment();
    this.options.forEach((option, index) => {
      const item = this.renderItem(option);
      item.dataset.index = String(index);
      fragment.append(item);
    });
    this.list.replaceChildren(fragment);
    this.listBuilt = true;
    this.renderHighlight();
  }

  protected items(): HTMLElement[] {
    return Array.from(this.list.children) as HTMLElement[];
  }

  protected renderHighlight(): void {
    this.items().forEach((item, index) => {
      item.classList.toggle("highlight", index === this.highlightIndex);
      item.classList.toggle("active", index === this.selectedIndex);
    });
  }

  // Opening and closing.

  toggle(): void {
    if (this.isOpen) this.close();
    else this.open();
  }

  open(): void {
    if (this.isOpen || this.disabled) return;
    this.isOpen = true;
    if (!this.listBuilt) this.buildList();
    const below = window.innerHeight - this.element.getBoundingClientRect().bottom;
    this.element.classList.toggle("flipped", below < kFlipSpace);
    this.element.classList.add("open");
    this.list.style.display = "";
    this.slide("opening");
    OVEscapeKey.opened(this.element, () => this.close());
    this.highlightIndex = this.selectedIndex;
    this.renderHighlight();
    this.scrollHighlightIntoMiddle();
  }

  close(): void {
    if (!this.isOpen) return;
    this.isOpen = false;
    OVEscapeKey.closed(this.element);
    this.element.classList.remove("open");
    this.highlightIndex = -1;
    this.renderHighlight();
    this.slide("closing", () => {
      if (!this.isOpen) this.list.style.display = "none";
    });
  }

  private slide(phase: string, done?: () => void): void {
    if (this.slideTimer) clearTimeout(this.slideTimer);
    this.element.classList.remove("opening", "closing");
    this.element.classList.add(phase);
    this.slideTimer = setTimeout(() => {
      this.slideTimer = null;
      this.element.classList.remove(phase);
      done?.();
    }, kSlideMilliseconds);
  }

  protected scrollHighlightIntoMiddle(): void {
    const item = this.items()[this.highlightIndex];
    if (!item) return;
    const top = item.offsetTop;
    const visible = top >= this.list.scrollTop && top + item.offsetHeight <= this.list.scrollTop + this.list.clientHeight;
    if (!visible) this.list.scrollTop = Math.max(0, top - (this.list.clientHeight - item.offsetHeight) / 2);
  }

  // Picking.

  protected pick(index: number): void {
    if (!this.options[index]) return;
    this.selectedIndex = index;
    this.renderLabel();
    this.close();
    this.trigger("change", this.getValue());
  }

  private clicked(event: MouseEvent): void {
    const item = (event.target as HTMLElement).closest("li");
    if (item && this.list.contains(item)) {
      this.pick(Number(item.dataset.index));
      return;
    }
    if (this.disabled) return;
    this.toggle();
  }

  protected moveHighlight(step: number): void {
    const count = this.items().length;
    if (count === 0) return;
    if (this.highlightIndex < 0) this.highlightIndex = step > 0 ? 0 : count - 1;
    else this.highlightIndex = Math.min(count - 1, Math.max(0, this.highlightIndex + step));
    this.renderHighlight();
    this.items()[this.highlightIndex]?.scrollIntoView?.({ block: "nearest" });
  }

  private keyDown(event: KeyboardEvent): void {
    const key = keyName(event);
    switch (key) {
      case "ArrowUp":
      case "ArrowDown":
        event.preventDefault();
        if (!this.isOpen) this.open();
        else this.moveHighlight(key === "ArrowUp" ? -1 : 1);
        return;
      case "Enter":
        event.preventDefault();
        if (!this.isOpen) submitSurroundingForm(this.element);
        else if (this.highlightIndex >= 0) this.pick(this.highlightIndex);
        else this.close();
        return;
      case "Tab":
        if (this.isOpen && this.highlightIndex >= 0) this.pick(this.highlightIndex);
        return;
      case "Escape":
        if (this.isOpen) {
          event.preventDefault();
          this.close();
        }
        return;
    }
  }
}
