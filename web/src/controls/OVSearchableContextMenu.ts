// A searchable menu shown at an element: filters its options by the typed text and, when new
// items are allowed, ends with an entry that creates one from that text. Raises "change" when
// the user picks an entry; the caller then asks for the value and, when it is none, for the
// new item's text.
import { OVSearchList, OVSearchOption } from "./OVSearchDropdown";
import { OVEscapeKey } from "./OVEscapeKey";

export const kMenuFocusLossMilliseconds = 200;
// How far the menu keeps from the window's right edge, and how near the bottom it may reach
// before it opens upwards instead.
export const kRightMargin = 5;
export const kBottomMargin = 10;
const kCreateNew = "Create New";

interface MenuEntry extends OVSearchOption {
  createNew?: boolean;
}

export class OVSearchableContextMenu extends OVSearchList<MenuEntry> {
  private options: OVSearchOption[] = [];
  private allowNewItems = true;
  private value: string | null = null;
  private newItemText = "";
  private typed = "";

  constructor() {
    super("ovSearchableContextMenu");
    this.element.style.position = "fixed";
    this.element.style.display = "none";
    this.element.append(this.search, this.list);
    this.search.addEventListener("blur", () => this.focusLost());
    this.setAllowNewItems(true);
  }

  protected focusLossMilliseconds(): number {
    return kMenuFocusLossMilliseconds;
  }

  setOptions(options: OVSearchOption[]): void {
    this.options = options.slice();
    if (this.isOpen) this.filter();
  }

  setAllowNewItems(allow: boolean): void {
    this.allowNewItems = allow;
    this.search.placeholder = "Search" + (allow ? " or create new" : "") + "...";
  }

  setValue(value: string | null): void {
    this.value = value;
  }

  getValue(): string | null {
    return this.value;
  }

  getNewItemText(): string {
    return this.newItemText;
  }

  clearNewItemText(): void {
    this.newItemText = "";
    this.typed = "";
  }

  protected matches(query: string): MenuEntry[] {
    this.typed = query;
    const text = query.toLowerCase();
    const entries: MenuEntry[] = text === "" ? this.options.slice() : this.options.filter((o) => o.label.toLowerCase().includes(text));
    if (this.allowNewItems) {
      const label = query === "" ? kCreateNew : kCreateNew + ": '" + query + "'";
      entries.push({ value: "", label, createNew: true });
    }
    return entries;
  }

  // Below the element, or at an offset from its top left; kept inside the window's right edge,
  // and opening upwards from the element where it would reach the window's bottom.
  showAt(target: HTMLElement, offset?: { x: number; y: number }): void {
    if (!this.element.isConnected) document.body.append(this.element);
    const rect = target.getBoundingClientRect();
    this.isOpen = true;
    this.element.style.display = "block";
    this.search.value = "";
    this.filter();
    const size = this.element.getBoundingClientRect();
    let left = rect.left + (offset ? offset.x : 0);
    let top = offset ? rect.top + offset.y : rect.bottom;
    if (left + size.width > window.innerWidth - kRightMargin) left = window.innerWidth - kRightMargin - size.width;
    const flipped = top + size.height > window.innerHeight - kBottomMargin;
    if (flipped) top = (offset ? rect.top + offset.y : rect.top) - size.height;
    this.element.classList.toggle("flipped", flipped);
    this.element.style.left = Math.max(0, left) + "px";
    this.element.style.top = top + "px";
    this.slide("opening");
    OVEscapeKey.opened(this.element, () => this.hide());
    this.search.focus();
  }

  hide(): void {
    if (!this.isOpen) return;
    this.isOpen = false;
    OVEscapeKey.closed(this.element);
    this.cancelFocusLoss();
    this.slide("closing", () => {
      if (!this.isOpen) this.element.style.display = "none";
    });
  }

  protected picked(entry: MenuEntry | null): void {
    this.hide();
    if (!entry) return;
    this.value = entry.createNew ? null : entry.value;
    this.newItemText = entry.createNew ? this.typed : "";
    this.trigger("change", this.value);
  }
}
