// The inspector's list control: items drawn with one of five templates, each with an id, a
// title, optional extra text and optional buttons. A button calls the callback it was given with
// (list id, item id, button element); a disabled list, or a button marked disabled, does nothing.
import { el } from "./OVInspectorBridge";
import { inspectorIcon } from "./OVInspectorIcons";

export type OVInspectorListKind = "regular" | "displayOnly" | "attachment" | "externalLink" | "syncLink";
export type OVInspectorListButton = "edit" | "remove" | "quicklook" | "reveal" | "open";

export interface OVInspectorListItem {
  id: string;
  title: string;
  extra?: string;
  // The buttons the item shows; by default those of the list's template.
  buttons?: OVInspectorListButton[];
  // Buttons shown but refusing clicks.
  disabledButtons?: OVInspectorListButton[];
  // Drawn before the title (a dependency's edit icon sits there).
  leadingButton?: OVInspectorListButton;
}

export type OVInspectorListCallback = (listId: string, itemId: string, button: HTMLElement) => void;

export interface OVInspectorListCallbacks {
  edit?: OVInspectorListCallback;
  remove?: OVInspectorListCallback;
  quicklook?: OVInspectorListCallback;
  reveal?: OVInspectorListCallback;
  open?: OVInspectorListCallback;
  add?: OVInspectorListCallback;
  // A click on an item's title.
  title?: OVInspectorListCallback;
}

export interface OVInspectorListOptions {
  addButton?: boolean;
  emptyText?: string;
}

const kTemplateButtons: Record<OVInspectorListKind, OVInspectorListButton[]> = {
  regular: ["remove"],
  displayOnly: [],
  attachment: ["quicklook", "open", "remove"],
  externalLink: ["edit", "quicklook", "reveal", "open"],
  syncLink: ["quicklook", "open", "remove"],
};

const kSymbols: Record<OVInspectorListButton | "add", string> = {
  edit: "edit",
  remove: "delete",
  quicklook: "ovInspectorEye",
  reveal: "ovInspectorFolder",
  open: "ovInspectorOpen",
  add: "add",
};

export class OVInspectorListView {
  element: HTMLElement;
  private list: HTMLElement;
  private addButton: HTMLElement | null = null;
  private empty: HTMLElement | null = null;
  private disabled = false;
  items: OVInspectorListItem[] = [];

  constructor(
    public listId: string,
    public kind: OVInspectorListKind,
    private callbacks: OVInspectorListCallbacks = {},
    options: OVInspectorListOptions = {},
  ) {
    this.element = el("div", "ovInspectorList ovInspectorList-" + kind);
    this.element.dataset.listId = listId;
    this.list = el("ul", "ovInspectorListItems");
    this.element.append(this.list);
    if (options.emptyText !== undefined) {
      this.empty = el("div", "ovInspectorListEmpty", options.emptyText);
      this.element.append(this.empty);
    }
    if (options.addButton) {
      this.addButton = this.makeButton("add", "");
      this.addButton.classList.add("ovInspectorListAdd");
      this.element.append(this.addButton);
    }
    this.element.addEventListener("click", (event) => this.clicked(event));
    this.render();
  }

  static buttonTitle(button: OVInspectorListButton | "add", kind: OVInspectorListKind): string {
    switch (button) {
      case "edit":
        return "Edit/Delete";
      case "remove":
        return kind === "syncLink" ? "Remove Link" : "Delete";
      case "add":
        return "Add";
      case "quicklook":
        return "Quicklook Document";
      case "reveal":
        return "Open Folder Location";
      case "open":
        return "Open Document";
    }
  }

  setItems(items: OVInspectorListItem[]): void {
    this.items = items.slice();
    this.render();
  }

  setDisabled(disabled: boolean): void {
    this.disabled = disabled;
    this.element.classList.toggle("disabled", disabled);
  }

  isDisabled(): boolean {
    return this.disabled;
  }

  button(itemId: string, button: OVInspectorListButton): HTMLElement | null {
    const row = Array.from(this.list.children).find((child) => (child as HTMLElement).dataset.itemId === itemId);
    return (row?.querySelector(`[data-button="${button}"]`) as HTMLElement | null) ?? null;
  }

  addElement(): HTMLElement | null {
    return this.addButton;
  }

  private makeButton(button: OVInspectorListButton | "add", itemId: string): HTMLElement {
    const element = el("button", "ovInspectorListButton ovInspectorListButton-" + button);
    element.setAttribute("type", "button");
    element.dataset.button = button;
    element.dataset.itemId = itemId;
    element.title = OVInspectorListView.buttonTitle(button, this.kind);
    element.append(inspectorIcon(kSymbols[button]));
    return element;
  }

  private render(): void {
    const rows = this.items.map((item) => {
      const row = el("li", "ovInspectorListItem");
      row.dataset.itemId = item.id;
      if (item.leadingButton) row.append(this.makeButton(item.leadingButton, item.id));
      const text = el("div", "ovInspectorListText");
      const title = el("span", "ovInspectorListTitle", item.title);
      title.dataset.itemId = item.id;
      text.append(title);
      if (item.extra) text.append(el("span", "ovInspectorListExtra", item.extra));
      row.append(text);
      const buttons = el("span", "ovInspectorListButtons");
      for (const name of item.buttons ?? kTemplateButtons[this.kind]) {
        const button = this.makeButton(name, item.id);
        if (item.disabledButtons?.includes(name)) {
          button.classList.add("disabled");
          button.setAttribute("aria-disabled", "true");
        }
        buttons.append(button);
      }
      row.append(buttons);
      return row;
    });
    this.list.replaceChildren(...rows);
    if (this.empty) this.empty.style.display = this.items.length ? "none" : "";
  }

  private clicked(event: Event): void {
    if (this.disabled) return;
    const target = event.target as Element | null;
    const button = target?.closest("[data-button]") as HTMLElement | null;
    if (button && this.element.contains(button)) {
      event.preventDefault();
      if (button.classList.contains("disabled")) return;
      const name = button.dataset.button as keyof OVInspectorListCallbacks;
      this.callbacks[name]?.(this.listId, button.dataset.itemId ?? "", button);
      return;
    }
    const title = target?.closest(".ovInspectorListTitle") as HTMLElement | null;
    if (title && this.callbacks.title) this.callbacks.title(this.listId, title.dataset.itemId ?? "", title);
  }
}
