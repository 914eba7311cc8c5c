// A list of touch-style rows: titles and texts, editable fields, selection, switches, segments,
// deleting and moving by drag.
import { OVBaseView } from "./OVBaseView";

export interface OVRowSegment {
  text: string;
  selected?: boolean;
}

export interface OVRow {
  id?: string;
  title?: string;
  text?: string;
  subtext?: string;
  placeholder?: string;
  replaceableText?: string;
  editable?: boolean;
  editableOnHighlight?: boolean;
  numeric?: boolean;
  integerOnly?: boolean;
  multiline?: boolean;
  selectable?: boolean;
  selected?: boolean;
  selectableStyle?: string;
  fadeSelected?: boolean;
  moveable?: boolean;
  deletable?: boolean;
  disabled?: boolean;
  faded?: boolean;
  color?: string;
  colorDot?: string;
  icon?: string;
  iconColor?: string;
  leftDecoration?: string;
  listOrdinal?: number;
  imageRow?: boolean;
  image?: string;
  switch?: boolean;
  switchVal?: boolean;
  segmented?: boolean;
  segments?: OVRowSegment[];
  decoration?: string;
  clickableDecorator?: boolean;
  separateDecorators?: boolean;
  extraClasses?: string;
  leaveCursorAtTapLocation?: boolean;
  [other: string]: unknown;
}

export interface OVValidation {
  valid: boolean;
  errorMsg?: string;
}

// What decides whether a row's element can be reused for a new row in its place.
const kKinds = ["editable", "numeric", "multiline", "selectable", "moveable", "deletable", "switch", "segmented", "imageRow", "editableOnHighlight"] as const;

function sameKind(a: OVRow, b: OVRow): boolean {
  return a.id === b.id && kKinds.every((k) => !!a[k] === !!b[k]) && (a.segments?.length ?? 0) === (b.segments?.length ?? 0);
}

// Numeric fields take digits and, unless integer-only, one decimal point.
export function acceptsNumericText(text: string, integerOnly: boolean): boolean {
  return integerOnly ? /^\d*$/.test(text) : /^\d*\.?\d*$/.test(text);
}

function div(className: string, text?: string): HTMLElement {
  const element = document.createElement("div");
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

// slip.js, loaded only where rows can move: it needs a document when it loads.
type SlipClass = new (element: HTMLElement) => { detach(): void };
function slipClass(): SlipClass {
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  return require("slipjs") as SlipClass;
}

export class OVRowControl extends OVBaseView {
  rows: OVRow[] = [];
  private rowElements: HTMLElement[] = [];
  private listEl: HTMLElement | null = null;
  private editing: { index: number; field: HTMLInputElement | HTMLTextAreaElement; old: string; accepted: string; valid: boolean } | null = null;
  private highlighted = -1;
  private slip: { detach(): void } | null = null;

  protected override defaults(): Record<string, any> {
    return { heading: "", placeholder: "", footer: "", validate: null, allowDOMUpdate: true, highlightText: false, wholeRowSelect: false };
  }

  protected override className(): string {
    return "iosRowControl";
  }

  protected override afterTemplate(): void {
    if (this.settings.heading) this.el.append(div("iosRowHeading", String(this.settings.heading)));
    this.listEl = div("iosRowList");
    this.el.append(this.listEl);
    if (this.settings.footer) {
      const footer = div("iosRowFooter", String(this.settings.footer));
      footer.addEventListener("click", () => this.trigger("footer:click"));
      this.el.append(footer);
    }
    this.renderRows();
  }

  setRows(rows: OVRow[], copy = false): void {
    const next = copy ? rows.map((r) => ({ ...r, segments: r.segments?.map((s) => ({ ...s })) })) : rows;
    const inPlace = this.settings.allowDOMUpdate && this.listEl && next.length === this.rows.length && next.length > 0 && next.every((row, i) => sameKind(row, this.rows[i]));
    this.rows = next;
    if (inPlace) {
      this.rows.forEach((row, i) => this.fillRow(this.rowElements[i], row, i));
      return;
    }
    if (!this.listEl) this.render();
    else this.renderRows();
  }

  private renderRows(): void {
    if (!this.listEl) return;
    this.slip?.detach();
    this.slip = null;
    this.editing = null;
    this.rowElements = this.rows.map((row, i) => {
      const element = div("iosRowItem");
      this.fillRow(element, row, i);
      element.addEventListener("click", (event) => this.rowClicked(Number(element.dataset.index), event));
      return element;
    });
    this.listEl.replaceChildren(...this.rowElements);
    if (this.rows.length === 0 && this.settings.placeholder) this.listEl.append(div("iosRowPlaceholder", String(this.settings.placeholder)));
    if (this.rows.filter((r) => r.moveable).length >= 2) this.installMoving();
  }

  private fillRow(element: HTMLElement, row: OVRow, index: number): void {
    element.dataset.index = String(index);
    element.className = [
      "iosRowItem",
      row.selected ? "selected" : "",
      row.selectable ? "selectable" : "",
      row.selectableStyle === "square" ? "square" : "",
      row.fadeSelected && row.selected ? "fadeSelected" : "",
      row.disabled ? "disabled" : "",
      row.faded ? "faded" : "",
      row.editable ? "editable" : "",
      index === this.highlighted ? "highlight" : "",
      row.extraClasses ?? "",
    ]
      .filter(Boolean)
      .join(" ");
    if (row.color) element.style.color = row.color;
    element.replaceChildren();
    if (row.listOrdinal !== undefined) element.append(div("iosRowOrdinal", String(row.listOrdinal)));
    if (row.leftDecoration) element.append(div("iosRowLeftDecoration", row.leftDecoration));
    if (row.colorDot) {
      const dot = div("iosRowColorDot");
      dot.style.backgroundColor = row.colorDot;
      element.append(dot);
    }
    if (row.icon) {
      const icon = div("iosRowIcon " + (row.iconColor ?? ""));
      icon.dataset.icon = row.icon;
      icon.addEventListener("click", (event) => {
        event.stopPropagation();
        this.trigger("row:iconClick", row);
      });
      element.append(icon);
    }
    if (row.imageRow && row.image) {
      const image = document.createElement("img");
      image.src = row.image;
      element.append(image);
    }
    if (row.title !== undefined) element.append(div("iosRowTitle", row.title));
    const shown = row.text === undefined || row.text === "" ? row.placeholder ?? "" : row.text;
    const text = div("iosRowText" + (row.text ? "" : " placeholder"), shown);
    element.append(text);
    if (row.subtext) element.append(div("iosRowSubtext", row.subtext));
    if (row.decoration) element.append(div("iosRowDecoration" + (row.clickableDecorator ? " clickable" : ""), row.decoration));
    if (row.switch) {
      const toggle = document.createElement("input");
      toggle.type = "checkbox";
      toggle.className = "iosSwitch";
      toggle.checked = !!row.switchVal;
      toggle.disabled = !!row.disabled;
      toggle.addEventListener("click", (event) => event.stopPropagation());
      toggle.addEventListener("change", () => {
        row.switchVal = toggle.checked;
        this.trigger("row:edit", row, toggle.checked);
      });
      element.append(toggle);
    }
    if (row.segmented && row.segments) {
      const group = div("iosSegments");
      for (const segment of row.segments) {
        const button = div("iosSegment" + (segment.selected ? " selected" : ""), segment.text);
        button.addEventListener("click", (event) => {
          event.stopPropagation();
          for (const s of row.segments!) s.selected = s === segment;
          for (const b of Array.from(group.children)) b.classList.toggle("selected", b === button);
          this.trigger("row:edit", row, segment.text);
        });
        group.append(button);
      }
      element.append(group);
    }
    if (row.deletable) {
      const remove = div("iosRowDelete");
      remove.addEventListener("click", (event) => {
        event.stopPropagation();
        this.trigger("row:delete", row);
      });
      element.append(remove);
    }
    if (row.moveable) element.append(div("iosRowMoveBar"));
    element.append(div("iosRowError"));
  }

  private installMoving(): void {
    const list = this.listEl!;
    this.slip = new (slipClass())(list);
    // Only the move bars of moveable rows start a drag; a swipe does nothing.
    list.addEventListener("slip:beforereorder", (event) => {
      const target = event.target as HTMLElement;
      const item = target.closest(".iosRowItem") as HTMLElement | null;
      if (!item || !target.classList.contains("iosRowMoveBar") || !this.rows[Number(item.dataset.index)]?.moveable) event.preventDefault();
    });
    list.addEventListener("slip:beforeswipe", (event) => event.preventDefault());
    list.addEventListener("slip:beforewait", (event) => {
      if ((event.target as HTMLElement).classList.contains("iosRowMoveBar")) event.preventDefault();
    });
    list.addEventListener("slip:reorder", (event) => {
      const detail = (event as CustomEvent).detail as { spliceIndex: number; originalIndex: number };
      this.moveRow(detail.originalIndex, detail.spliceIndex);
    });
  }

  // Moves a row as a drop does: "row:move" carries the row, the row it now stands before (null
  // at the end), and both indexes.
  moveRow(from: number, to: number): void {
    const row = this.rows[from];
    if (!row || from === to) return;
    this.rows.splice(from, 1);
    this.rows.splice(to, 0, row);
    const target = this.rows[to + 1] ?? null;
    this.renderRows();
    this.trigger("row:move", row, target, from, to);
  }

  // Selection and highlight.

  selectRow(index: number, selected = true): void {
    const row = this.rows[index];
    if (!row) return;
    row.selected = selected;
    this.fillRow(this.rowElements[index], row, index);
    this.trigger(selected ? "row:select" : "row:deselect", row);
  }

  selectedRows(): OVRow[] {
    return this.rows.filter((r) => r.selected);
  }

  highlightRow(index: number): void {
    this.highlighted = index;
    this.rowElements.forEach((element, i) => element.classList.toggle("highlight", i === index));
  }

  currentInputValid(): boolean {
    return this.editing ? this.editing.valid : true;
  }

  rowElement(index: number): HTMLElement | null {
    return this.rowElements[index] ?? null;
  }

  private rowClicked(index: number, event: MouseEvent): void {
    const row = this.rows[index];
    if (!row || !this.currentInputValid()) return;
    if (this.editing?.index === index) return;
    if ((event.target as HTMLElement).closest("input, textarea")) return;
    if (row.disabled) return;
    if (row.editable || (row.editableOnHighlight && this.highlighted === index)) {
      this.startEditingRow(index);
      return;
    }
    if (this.settings.wholeRowSelect || row.selectable) {
      this.selectRow(index, !row.selected);
      return;
    }
    this.trigger("row:click", row);
  }

  // Editing.

  startEditingRow(index: number): void {
    const row = this.rows[index];
    const element = this.rowElements[index];
    if (!row || !element) return;
    const old = row.text ?? "";
    let field: HTMLInputElement | HTMLTextAreaElement;
    if (row.multiline) field = document.createElement("textarea");
    else {
      field = document.createElement("input");
      field.type = "text";
    }
    field.className = "iosRowInput";
    field.value = row.replaceableText !== undefined && old === row.replaceableText ? "" : old;
    if (row.placeholder) field.placeholder = row.placeholder;
    const text = element.querySelector(".iosRowText") as HTMLElement;
    text.replaceChildren(field);
    this.editing = { index, field, old, accepted: field.value, valid: true };
    this.trigger("row:focus", row);
    field.addEventListener("input", () => this.edited());
    field.addEventListener("keydown", (event: Event) => {
      if ((event as KeyboardEvent).key === "Enter" && !row.multiline) {
        event.preventDefault();
        field.blur();
      }
    });
    field.addEventListener("blur", () => this.finishEditing());
    field.focus();
    if (!row.leaveCursorAtTapLocation) field.select();
  }

  private edited(): void {
    const editing = this.editing;
    if (!editing) return;
    const row = this.rows[editing.index];
    let value = editing.field.value;
    if (row.numeric && !acceptsNumericText(value, !!row.integerOnly)) {
      editing.field.value = editing.accepted;
      value = editing.accepted;
    }
    editing.accepted = value;
    const check: OVValidation = typeof this.settings.validate === "function" ? this.settings.validate(row, value) : { valid: true };
    editing.valid = check.valid;
    const error = this.rowElements[editing.index].querySelector(".iosRowError") as HTMLElement;
    error.textContent = check.valid ? "" : check.errorMsg ?? "";
    this.rowElements[editing.index].classList.toggle("invalid", !check.valid);
    this.trigger("row:input", row, value, check.valid);
  }

  private finishEditing(): void {
    const editing = this.editing;
    if (!editing) return;
    this.editing = null;
    const row = this.rows[editing.index];
    const value = editing.valid ? editing.field.value : editing.old;
    row.text = value;
    this.fillRow(this.rowElements[editing.index], row, editing.index);
    this.trigger("row:edit", row, value);
  }
}
