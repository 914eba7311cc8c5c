// The frame the template and calendar editors share: a master list of collapsible groups on the
// left, with add, remove and move controls for the open group, and the selected item's details
// on the right. Names go into the page as text.
import { OVModalDialog } from "../frame/OVModalDialog";
import type { OVDialogView } from "./OVDialogView";

export type OVRecord = Record<string, any>;

export interface OVEditorGroup {
  key: string;
  title: string;
  icon: string;
  singular: string;
}

// Each row of the open group is at least this high; the list's height follows the row count.
export const kRowHeight = 23;
export const kExpandMilliseconds = 250;

const kSvg = "http://www.w3.org/2000/svg";

export function symbolIcon(symbol: string, extraClass = ""): SVGSVGElement {
  const svg = document.createElementNS(kSvg, "svg");
  svg.setAttribute("class", ("ovEditorIcon " + extraClass).trim());
  const use = document.createElementNS(kSvg, "use");
  use.setAttribute("href", "#" + symbol);
  svg.append(use);
  return svg;
}

export function element<K extends keyof HTMLElementTagNameMap>(tag: K, className = "", text?: string): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// A labelled row of the details pane.
export function field(label: string, control: HTMLElement, after?: string): HTMLElement {
  const row = element("div", "form-group ovEditorField");
  row.append(element("label", "", label), control);
  if (after !== undefined) row.append(element("span", "ovFieldUnit", after));
  return row;
}

export function checkbox(label: string, checked: boolean, changed: (checked: boolean) => void, className = ""): { row: HTMLElement; box: HTMLInputElement } {
  const row = element("div", ("checkbox " + className).trim());
  const text = element("label");
  const box = element("input");
  box.type = "checkbox";
  box.checked = checked;
  box.addEventListener("change", () => changed(box.checked));
  text.append(box, document.createTextNode(" " + label));
  row.append(text);
  return { row, box };
}

export function textInput(value: string, className: string): HTMLInputElement {
  const input = element("input", "form-control " + className);
  input.type = "text";
  input.autocomplete = "off";
  input.value = value;
  return input;
}

export abstract class OVGroupedEditorView implements OVDialogView {
  element: HTMLElement;
  form: HTMLFormElement;
  openGroup: string | null = null;
  selectedIndex = -1;
  protected groups: OVEditorGroup[];
  private drawnOpenGroup: string | null = null;
  protected groupList: HTMLElement;
  details: HTMLElement;
  protected addButton: HTMLButtonElement;
  protected removeButton: HTMLButtonElement;
  protected upButton: HTMLButtonElement;
  protected downButton: HTMLButtonElement;

  constructor(element: HTMLElement, title: string, groups: OVEditorGroup[], footer: HTMLElement[]) {
    this.element = element;
    this.groups = groups;
    element.replaceChildren();
    const dialog = element.appendChild(this.make("div", "modal-dialog ovEditorDialog"));
    this.form = dialog.appendChild(this.make("form", "modal-content")) as HTMLFormElement;
    this.form.noValidate = true;
    const header = this.form.appendChild(this.make("div", "modal-header"));
    const close = header.appendChild(this.make("button", "close")) as HTMLButtonElement;
    close.type = "button";
    close.setAttribute("data-dismiss", "modal");
    close.setAttribute("aria-label", "Close");
    close.textContent = "\u00d7";
    header.append(element.ownerDocument.createElement("h4"));
    header.lastElementChild!.className = "modal-title";
    header.lastElementChild!.textContent = title;

    const body = this.form.appendChild(this.make("div", "modal-body ovEditorBody"));
    const master = body.appendChild(this.make("div", "ovEditorMaster"));
    this.groupList = master.appendChild(this.make("div", "ovEditorGroups"));
    const controls = master.appendChild(this.make("div", "ovEditorListControls"));
    this.addButton = this.controlButton(controls, "addItemButton", "plus", "Add", () => this.addItem());
    this.removeButton = this.controlButton(controls, "removeItemButton", "minus", "Remove", () => this.removeItem());
    this.upButton = this.controlButton(controls, "moveUpButton", "up", "Move Up", () => this.moveItem(-1));
    this.downButton = this.controlButton(controls, "moveDownButton", "down", "Move Down", () => this.moveItem(1));
    this.details = body.appendChild(this.make("div", "ovEditorDetails"));

    const foot = this.form.appendChild(this.make("div", "modal-footer"));
    foot.append(...footer);
    this.form.addEventListener("submit", (event) => {
      event.preventDefault();
      this.submit();
    });
  }

  private make(tag: string, className: string): HTMLElement {
    const made = this.element.ownerDocument.createElement(tag);
    made.className = className;
    return made;
  }

  private controlButton(holder: HTMLElement, className: string, symbol: string, title: string, action: () => void): HTMLButtonElement {
    const button = element("button", "btn btn-default btn-xs " + className);
    button.type = "button";
    button.title = title;
    button.append(symbolIcon(symbol));
    button.addEventListener("click", action);
    holder.append(button);
    return button;
  }

  // What each editor supplies.
  protected abstract items(group: string): OVRecord[];
  protected abstract itemIcon(group: string, item: OVRecord): string;
  protected abstract renderDetails(): void;
  protected abstract addItem(): void;
  protected abstract removeItem(): void;
  protected abstract moveItem(step: number): void;
  protected abstract submit(): void;
  protected abstract controlsShown(group: string | null): boolean;
  protected abstract canAdd(group: string): boolean;
  protected abstract canRemove(group: string, index: number): boolean;

  protected beforeListDrawn(): void {}

  // An item's icon may show the item's own colour.
  protected tintIcon(_group: string, _item: OVRecord, _icon: SVGSVGElement): void {}

  selectedItem(): OVRecord | null {
    if (this.openGroup === null) return null;
    return this.items(this.openGroup)[this.selectedIndex] ?? null;
  }

  // A click on a heading opens its group and selects its first item; on the open one, closes it.
  toggleGroup(key: string): void {
    this.openGroup = this.openGroup === key ? null : key;
    this.selectedIndex = this.openGroup !== null && this.items(this.openGroup).length > 0 ? 0 : -1;
    this.redraw();
  }

  openGroupWithFirstItem(key: string): void {
    this.openGroup = key;
    this.selectedIndex = this.items(key).length > 0 ? 0 : -1;
    this.redraw();
  }

  select(index: number): void {
    this.selectedIndex = index;
    this.redrawSelection();
  }

  // A new selection in the open list marks its row; the rows are not made again (a type may list
  // a thousand entities).
  protected redrawSelection(): void {
    const rows = this.groupList.querySelectorAll<HTMLElement>(".ovEditorGroup.open .ovEditorItem");
    const count = this.openGroup === null ? 0 : this.items(this.openGroup).length;
    if (this.drawnOpenGroup !== this.openGroup || rows.length !== count) {
      this.redraw();
      return;
    }
    rows.forEach((row, index) => row.classList.toggle("selected", index === this.selectedIndex));
    this.renderControls();
    this.renderDetails();
  }

  // After a removal the item now at the same position is selected, else the last one.
  protected selectAfterRemoval(index: number): void {
    const count = this.openGroup === null ? 0 : this.items(this.openGroup).length;
    this.selectedIndex = index < count ? index : count - 1;
  }

  redraw(): void {
    this.renderList();
    this.renderDetails();
  }

  renderList(): void {
    this.beforeListDrawn();
    const fragment = document.createDocumentFragment();
    let grow: (() => void) | null = null;
    for (const group of this.groups) {
      const holder = element("div", "ovEditorGroup");
      holder.dataset.group = group.key;
      const open = this.openGroup === group.key;
      holder.classList.toggle("open", open);
      const heading = element("div", "ovEditorGroupHeading", group.title);
      heading.addEventListener("click", () => this.toggleGroup(group.key));
      const list = element("ul", "ovEditorItems");
      const items = this.items(group.key);
      if (open) {
        items.forEach((item, index) => {
          const row = element("li", "ovEditorItem");
          row.classList.toggle("selected", index === this.selectedIndex);
          const icon = symbolIcon(this.itemIcon(group.key, item));
          this.tintIcon(group.key, item, icon);
          row.append(icon, element("span", "ovEditorItemName", String(item.name ?? "")));
          row.addEventListener("click", () => this.select(index));
          list.append(row);
        });
      }
      const height = (open ? items.length * kRowHeight : 0) + "px";
      // A group opening now grows from nothing; the style sheet animates the height.
      const opening = open && this.drawnOpenGroup !== group.key;
      list.style.height = opening ? "0px" : height;
      if (opening) grow = () => (list.style.height = height);
      holder.append(heading, list);
      fragment.append(holder);
    }
    this.groupList.replaceChildren(fragment);
    if (grow) {
      void this.groupList.offsetHeight;
      grow();
    }
    this.drawnOpenGroup = this.openGroup;
    this.renderControls();
  }

  protected renderControls(): void {
    const group = this.openGroup;
    const shown = this.controlsShown(group);
    for (const button of [this.addButton, this.removeButton, this.upButton, this.downButton]) button.style.display = shown ? "" : "none";
    if (group === null || !shown) return;
    this.addButton.style.display = this.canAdd(group) ? "" : "none";
    this.removeButton.disabled = this.selectedIndex < 0 || !this.canRemove(group, this.selectedIndex);
  }

  // A newly added item's name field takes the focus with its text selected.
  protected focusNameSoon(): void {
    setTimeout(() => {
      const name = this.details.querySelector<HTMLInputElement>(".nameField");
      if (!name) return;
      name.focus();
      name.select();
    }, 100);
  }

  close(): void {
    OVModalDialog.forElement(this.element)?.hide();
  }
}
