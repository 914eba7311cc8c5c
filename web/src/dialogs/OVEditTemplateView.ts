// "Timeline Settings": edits a private copy of the timeline's template (range properties,
// properties, entity types with their roles, colours). OK sends the whole copy back as one
// edit; "Save As Custom Template..." sends the same copy to be stored under a name.
import $ from "jquery";
import { v1 as timeUuid } from "uuid";
import { OVDropdown } from "../controls/OVDropdown";
import { OVIconPickerControl } from "../controls/OVIconPickerControl";
import { OVPopover } from "../controls/OVPopover";
import { calendarFromObject } from "../timeline/model/OVTimeline";
import { OVCalendar } from "../timeline/model/OVCalendar";
import { OVTimeUnit, type OVDate } from "../timeline/model/OVCalendarParts";
import { OVRangeConversion } from "../timeline/OVRangeConversion";
import { OVEditPropertyOptionListView } from "./OVEditPropertyOptionListView";
import { OVEditRoleListView } from "./OVEditRoleListView";
import { checkbox, element, field, OVGroupedEditorView, symbolIcon, textInput, type OVEditorGroup, type OVRecord } from "./OVGroupedEditorView";
import { sendToNative } from "./OVPromptView";
import {
  calculationModes,
  entityIconChoices,
  kCalendarStyleChoices,
  kDateFormatChoices,
  kFadingPropertyTypes,
  kPropertyTypeChoices,
  kReservedNames,
  kSwatches,
  kSwatchesPerRow,
  kTextPropertyTypes,
  kTimeFormatChoices,
  kUnitScaleChoices,
  swatchColor,
  type OVChoice,
} from "./OVTemplateEditorData";

// What the editor asks of the page frame: the prompts and the calendar editor it stacks over
// itself.
export interface OVTemplateEditorFrame {
  showSaveCustomTemplateModal(callback: (name: string) => void): void;
  showZeroDateModal(callback: (...args: any[]) => void, validator: (value: any, calendar: any) => boolean, rangeConversion: unknown, timestamp: number, precision: unknown, above: string, below: string): void;
  showEditCalendarModal(model: unknown, callback: (...args: any[]) => void): void;
}

export const kEditCalendarNote = "Note: Calendars can only be edited for empty timelines.";
const kNameEmpty = "The string entered is empty.";
const kInvalidCharacter = "Invalid character detected";
const kNameUsed = "The name is already used.";
const kInvalidCharacters = /[<>{}[\]]/;

const kGroups: OVEditorGroup[] = [
  { key: "rangeProperties", title: "Range", icon: "flag", singular: "Range" },
  { key: "properties", title: "Properties", icon: "flag", singular: "Property" },
  { key: "types", title: "Entity Types", icon: "user", singular: "Entity Type" },
  { key: "colors", title: "Colors", icon: "squareSmall", singular: "Color" },
];

// A field whose control is taller than a line keeps its label at the top.
function tall(row: HTMLElement): HTMLElement {
  row.classList.add("tallField");
  return row;
}

function deepCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value ?? {}));
}

function dropdown(choices: OVChoice[], value: string | null, changed: (value: string) => void, className: string): OVDropdown {
  const control = new OVDropdown(null, choices);
  control.element.classList.add(className);
  control.setValue(value);
  control.on("change", (picked: string) => changed(picked));
  return control;
}

export class OVEditTemplateView extends OVGroupedEditorView {
  template: OVRecord = {};
  allowEditCalendar = false;
  frame: OVTemplateEditorFrame | null = null;
  iconPopover: OVPopover | null = null;
  roleList: OVEditRoleListView | null = null;
  optionList: OVEditPropertyOptionListView | null = null;
  private saveButton: HTMLButtonElement;

  constructor(element_: HTMLElement) {
    const save = element("button", "btn btn-default saveCustomTemplateButton", "Save As Custom Template...");
    save.type = "button";
    const cancel = element("button", "btn btn-default cancelButton", "Cancel");
    cancel.type = "button";
    cancel.setAttribute("data-dismiss", "modal");
    const ok = element("button", "btn btn-primary okButton", "OK");
    ok.type = "submit";
    super(element_, "Timeline Settings", kGroups, [save, cancel, ok]);
    this.element.classList.add("ovEditTemplate");
    this.saveButton = save;
    this.saveButton.addEventListener("click", () => this.saveAsCustomTemplate());
  }

  private pageFrame(): OVTemplateEditorFrame | null {
    return this.frame ?? ((window as unknown as { mainApp?: OVTemplateEditorFrame }).mainApp ?? null);
  }

  // Opening.

  grabInitialTemplate(template: unknown): void {
    this.template = deepCopy(template) as OVRecord;
    for (const group of kGroups) if (!Array.isArray(this.template[group.key])) this.template[group.key] = [];
    this.openGroupWithFirstItem("rangeProperties");
  }

  setAllowEditCalendar(allow: boolean): void {
    this.allowEditCalendar = allow;
    this.renderDetails();
  }

  // The list.

  protected items(group: string): OVRecord[] {
    return this.template[group] ?? [];
  }

  protected itemIcon(group: string, item: OVRecord): string {
    const icon = group === "types" ? String(item.icon) : kGroups.find((g) => g.key === group)!.icon;
    // The page draws the people group's "user" with its person symbol.
    return icon === "user" ? "person" : icon;
  }

  protected override tintIcon(group: string, item: OVRecord, icon: SVGSVGElement): void {
    if (group === "types" && item.color) icon.classList.add(String(item.color));
    if (group === "colors") icon.style.color = swatchColor(String(item.color)) ?? "";
  }

  // Items without an icon take their group's, in the copy itself, so what is sent carries it.
  protected override beforeListDrawn(): void {
    for (const group of kGroups) {
      for (const item of this.items(group.key)) if (!item.icon) item.icon = group.icon;
    }
  }

  protected controlsShown(group: string | null): boolean {
    return group !== null && group !== "rangeProperties";
  }

  protected canAdd(group: string): boolean {
    return group !== "rangeProperties";
  }

  // The last colour stays: every timeline's template keeps a colour for its events.
  protected canRemove(group: string, _index: number): boolean {
    return !(group === "colors" && this.items(group).length <= 1);
  }

  // Names.

  allNames(): string[] {
    const names: string[] = [];
    for (const group of kGroups) for (const item of this.items(group.key)) names.push(String(item.name ?? ""));
    for (const type of this.items("types")) for (const role of type.roles ?? []) names.push(String(role.name ?? ""));
    return names;
  }

  // Why a name may not be used, or null when it may.
  nameProblem(name: string): string | null {
    if (!name) return kNameEmpty;
    if (kInvalidCharacters.test(name)) return kInvalidCharacter;
    if (kReservedNames.includes(name)) return kNameUsed;
    if (this.allNames().includes(name)) return kNameUsed;
    return null;
  }

  isTaken(name: string): boolean {
    return this.nameProblem(name) !== null;
  }

  // An entity type may take the name of one of its own roles.
  private mayTake(group: string, item: OVRecord, name: string): boolean {
    if (!this.isTaken(name)) return true;
    return group === "types" && !this.nameProblemBesidesNames(name) && (item.roles ?? []).some((r: OVRecord) => r.name === name) && !this.usedOutsideRoles(item, name);
  }

  private nameProblemBesidesNames(name: string): boolean {
    return !name || kInvalidCharacters.test(name) || kReservedNames.includes(name);
  }

  // Whether any object other than the type's own roles has the name.
  private usedOutsideRoles(type: OVRecord, name: string): boolean {
    for (const group of kGroups) for (const item of this.items(group.key)) if (item.name === name) return true;
    for (const other of this.items("types")) {
      if (other === type) continue;
      if ((other.roles ?? []).some((r: OVRecord) => r.name === name)) return true;
    }
    return false;
  }

  private nameField(group: string, item: OVRecord): HTMLInputElement {
    const input = textInput(String(item.name ?? ""), "nameField");
    input.addEventListener("input", () => {
      const text = input.value;
      const invalid = text !== item.name && !this.mayTake(group, item, text);
      input.setCustomValidity(invalid ? (this.nameProblem(text) ?? kNameUsed) : "");
    });
    input.addEventListener("change", () => {
      const text = input.value;
      input.setCustomValidity("");
      if (text === item.name) return;
      if (!this.mayTake(group, item, text)) {
        input.value = item.name;
        return;
      }
      item.name = text;
      this.renderList();
    });
    return input;
  }

  // Adding, removing, moving.

  private nextName(singular: string): string {
    const base = "New " + singular;
    if (!this.isTaken(base)) return base;
    let n = 1;
    while (this.isTaken(base + " " + n)) n++;
    return base + " " + n;
  }

  protected addItem(): void {
    const group = this.openGroup;
    if (group === null || !this.canAdd(group)) return;
    const list = this.items(group);
    const name = this.nextName(kGroups.find((g) => g.key === group)!.singular);
    const sortOrder = list.reduce((highest, each) => Math.max(highest, Number(each.sortOrder) + 1 || 0), list.length);
    if (group === "properties") {
      list.push({ propertyId: timeUuid(), name, type: "text", icon: "flag", sortOrder, calcFromChildren: false, calculationMode: "all", useForFadingEvents: false, options: [] });
    } else if (group === "types") {
      const role = { roleId: timeUuid(), name, icon: "circle", multiplePerEvent: true, percentAllocated: false, sortOrder: 0 };
      list.push({ typeId: timeUuid(), name, icon: "star", color: "iconRed", persistent: false, sortOrder, roles: [role] });
    } else if (group === "colors") {
      list.push({ colorId: timeUuid(), name, color: "mono", icon: "squareSmall", sortOrder });
    }
    this.selectedIndex = list.length - 1;
    this.redraw();
    this.focusNameSoon();
  }

  protected removeItem(): void {
    const group = this.openGroup;
    if (group === null || !this.controlsShown(group) || this.selectedIndex < 0) return;
    if (!this.canRemove(group, this.selectedIndex)) return;
    const index = this.selectedIndex;
    this.items(group).splice(index, 1);
    this.selectAfterRemoval(index);
    this.redraw();
  }

  // The item moves past one neighbour: its sortOrder changes by 1.5, then the list is sorted
  // and numbered again from 0.
  protected moveItem(step: number): void {
    const group = this.openGroup;
    if (group === null || !this.controlsShown(group)) return;
    const list = this.items(group);
    const item = list[this.selectedIndex];
    if (!item) return;
    // The list shows the items in array order; sortOrders as sent may start at 1 or repeat.
    list.forEach((each, index) => (each.sortOrder = index));
    item.sortOrder += step * 1.5;
    list.sort((a, b) => a.sortOrder - b.sortOrder);
    list.forEach((each, index) => (each.sortOrder = index));
    this.selectedIndex = list.indexOf(item);
    this.redraw();
  }

  // Details.

  protected renderDetails(): void {
    this.iconPopover?.hide();
    this.roleList = null;
    this.optionList = null;
    const item = this.selectedItem();
    this.details.replaceChildren();
    if (!item || this.openGroup === null) return;
    switch (this.openGroup) {
      case "rangeProperties":
        this.renderRange(item);
        break;
      case "properties":
        this.renderProperty(item);
        break;
      case "types":
        this.renderType(item);
        break;
      case "colors":
        this.renderColor(item);
        break;
    }
  }

  private heading(text: string): HTMLElement {
    return element("h5", "ovDetailsHeading", text);
  }

  static rangeTypeHeading(type: string): string {
    if (type === "date") return "Date";
    if (type === "hierarchy") return "Hierarchy";
    return "Numeric";
  }

  private renderRange(range: OVRecord): void {
    const box = this.details;
    box.append(this.heading("Range Type: " + OVEditTemplateView.rangeTypeHeading(String(range.type))));
    box.append(field("Name", this.nameField("rangeProperties", range)));
    if (range.type !== "date") {
      box.append(element("h5", "ovDetailsHeading", "Zoom Limits"));
      box.append(field("From", this.zoomInput(range, "minUnitScale", "Minimum Zoom")), field("To", this.zoomInput(range, "maxUnitScale", "Maximum Zoom")));
      return;
    }
    const calendar: OVRecord = range.calendar ?? (range.calendar = {});
    const style = dropdown(kCalendarStyleChoices, String(calendar.calendarType ?? 0), (value) => this.styleChanged(range, style, Number(value)), "styleDropdown");
    box.append(field("Style", style.element));
    box.append(element("h5", "ovDetailsHeading", "Zoom Limits"));
    box.append(
      field("From", dropdown(kUnitScaleChoices, String(range.minUnitScale), (value) => (range.minUnitScale = value), "minZoomDropdown").element),
      field("To", dropdown(kUnitScaleChoices, String(range.maxUnitScale), (value) => (range.maxUnitScale = value), "maxZoomDropdown").element),
    );
    box.append(element("h5", "ovDetailsHeading", "Date Formatting"));
    box.append(
      field("Date", dropdown(kDateFormatChoices, String(calendar.dateFormatEnum ?? 0), (value) => (calendar.dateFormatEnum = Number(value)), "dateFormatDropdown").element),
      field("Time", dropdown(kTimeFormatChoices, String(calendar.timeFormatEnum ?? 0), (value) => (calendar.timeFormatEnum = Number(value)), "timeFormatDropdown").element),
    );
    const edit = element("button", "btn btn-default editCalendarButton", "Edit Calendar");
    edit.type = "button";
    edit.disabled = !this.allowEditCalendar;
    edit.addEventListener("click", () => this.editCalendar(range));
    box.append(edit);
    if (!this.allowEditCalendar) box.append(element("p", "editCalendarNote", kEditCalendarNote));
  }

  private zoomInput(range: OVRecord, key: "minUnitScale" | "maxUnitScale", placeholder: string): HTMLInputElement {
    const input = element("input", "form-control " + (key === "minUnitScale" ? "minZoomField" : "maxZoomField"));
    input.type = "number";
    input.min = "0.025";
    input.step = "any";
    input.placeholder = placeholder;
    const shown = Number(range[key]);
    input.value = Number.isFinite(shown) ? String(shown) : "";
    input.addEventListener("change", () => {
      const text = input.value.trim();
      const value = Number(text);
      if (text === "" || !Number.isFinite(value)) return;
      range[key] = value;
    });
    return input;
  }

  // The page calendar the zero date is read with: this calendar's parts, zero date 0.
  static promptCalendar(calendar: OVRecord): OVCalendar {
    const parts = calendarFromObject({ ...calendar, zeroDateTS: 0, calendarType: 0 });
    return parts;
  }

  static zeroDateNote(calendar: OVRecord, oldType: number, newType: number): string {
    if (oldType === 1 || newType === 1) return "Date must be at start of week (" + String(calendar.weekdays?.[0]?.name ?? "") + ")";
    if (oldType === 2 || newType === 2) return "Date can be any day (no time component)";
    return "Date must be at start of an hour";
  }

  // Whether a timestamp starts a week (Weekly), a day (Daily) or an hour on the prompt's calendar.
  static acceptsZeroDate(pageCalendar: OVCalendar, oldType: number, newType: number, timestamp: number): boolean {
    if (typeof timestamp !== "number" || !Number.isFinite(timestamp)) return false;
    const unit = oldType === 1 || newType === 1 ? OVTimeUnit.WEEK : oldType === 2 || newType === 2 ? OVTimeUnit.DAY : OVTimeUnit.HOUR;
    return pageCalendar.dateWithTimestamp(timestamp, unit).timestamp === timestamp;
  }

  private styleChanged(range: OVRecord, style: OVDropdown, newType: number): void {
    const calendar = range.calendar as OVRecord;
    const oldType = Number(calendar.calendarType ?? 0);
    if (newType === oldType) return;
    // The style changes only once a zero date is chosen; until then, and on Cancel, the old one stands.
    style.setValue(String(oldType));
    const frame = this.pageFrame();
    if (!frame) return;
    const pageCalendar = OVEditTemplateView.promptCalendar(calendar);
    frame.showZeroDateModal(
      (date: OVDate) => {
        calendar.zeroDateTS = date.timestamp;
        calendar.calendarType = newType;
        this.renderDetails();
      },
      (date: OVDate | null) => date !== null && OVEditTemplateView.acceptsZeroDate(pageCalendar, oldType, newType, date.timestamp),
      new OVRangeConversion("date", pageCalendar),
      Number(calendar.zeroDateTS ?? 0),
      OVTimeUnit.HOUR,
      'Position "zero" in the relative timeline at date:',
      OVEditTemplateView.zeroDateNote(calendar, oldType, newType),
    );
  }

  private editCalendar(range: OVRecord): void {
    if (!this.allowEditCalendar) return;
    this.pageFrame()?.showEditCalendarModal(deepCopy(range.calendar), (calendar: OVRecord) => {
      range.calendar = calendar;
      this.renderDetails();
    });
  }

  private renderProperty(property: OVRecord): void {
    const box = this.details;
    box.append(field("Name", this.nameField("properties", property)));
    const type = dropdown(kPropertyTypeChoices, String(property.type), (value) => this.propertyTypeChanged(property, value), "typeDropdown");
    box.append(field("Type", type.element));
    const textType = kTextPropertyTypes.includes(property.type);
    const modes = calculationModes(String(property.type));
    const mode = dropdown(modes, String(property.calculationMode ?? ""), (value) => (property.calculationMode = value), "modeDropdown");
    mode.setDisabled(textType || !property.calcFromChildren);
    const calc = checkbox(
      "Automatically calculate parent's value from children.",
      Boolean(property.calcFromChildren),
      (checked) => {
        property.calcFromChildren = checked;
        mode.setDisabled(!checked || kTextPropertyTypes.includes(property.type));
      },
      "calcFromChildrenBox",
    );
    calc.box.disabled = textType;
    box.append(calc.row, field("Mode", mode.element));
    const fade = checkbox(
      "Fade events based on this property",
      Boolean(property.useForFadingEvents),
      (checked) => {
        // At most one property fades events.
        if (checked) for (const other of this.items("properties")) other.useForFadingEvents = false;
        property.useForFadingEvents = checked;
      },
      "fadeBox",
    );
    fade.box.disabled = !kFadingPropertyTypes.includes(property.type);
    box.append(fade.row);
    this.optionList = new OVEditPropertyOptionListView(property, property.type === "list");
    box.append(tall(field("Options", this.optionList.el)));
  }

  private propertyTypeChanged(property: OVRecord, type: string): void {
    property.type = type;
    property.calculationMode = calculationModes(type)[0]?.value ?? "";
    if (kTextPropertyTypes.includes(type)) property.calcFromChildren = false;
    if (!kFadingPropertyTypes.includes(type)) property.useForFadingEvents = false;
    this.renderDetails();
  }

  private renderType(type: OVRecord): void {
    const box = this.details;
    const iconButton = element("button", "btn btn-default typeIconButton");
    iconButton.type = "button";
    iconButton.title = "Icon";
    iconButton.append(symbolIcon(String(type.icon), String(type.color ?? "")));
    iconButton.addEventListener("click", () => this.showTypeIcons(type, iconButton));
    const name = field("Name", this.nameField("types", type));
    name.append(iconButton);
    box.append(name);
    box.append(element("h5", "ovDetailsHeading", "Bounds"));
    box.append(checkbox("Allow start/end events and age calculations", !type.persistent, (checked) => (type.persistent = !checked), "boundsBox").row);
    box.append(element("h5", "ovDetailsHeading", "Roles"));
    this.roleList = new OVEditRoleListView(type, (text) => this.isTaken(text));
    box.append(this.roleList.el);
  }

  showTypeIcons(type: OVRecord, target: HTMLElement): void {
    const picker = new OVIconPickerControl();
    picker.setIconOptions(entityIconChoices().map((choice) => ({ id: choice.id, src: "#" + choice.icon, color: choice.color, selected: choice.icon === type.icon && choice.color === type.color })));
    const popover = new OVPopover({ width: "21.6rem", placement: "bottom" });
    popover.setView(picker);
    picker.on("icon:select", (id: string) => {
      const choice = entityIconChoices().find((c) => c.id === id);
      if (choice) {
        type.icon = choice.icon;
        type.color = choice.color;
      }
      popover.hide();
      this.redraw();
    });
    this.iconPopover = popover;
    popover.showAtElement(target);
  }

  private renderColor(color: OVRecord): void {
    const box = this.details;
    box.append(field("Name", this.nameField("colors", color)));
    const input = element("input", "colorField");
    input.type = "text";
    const holder = element("div", "colorPalette");
    holder.append(input);
    box.append(tall(field("Color", holder)));
    this.attachPalette(color, input, holder);
  }

  // spectrum's palette-only picker shows the swatch table; a click on a swatch stores its name.
  // The click is read by position, since two swatches ("mono", "pureWhite") show one colour.
  private attachPalette(color: OVRecord, input: HTMLInputElement, holder: HTMLElement): void {
    loadSpectrum();
    const thumbs = () => Array.from(holder.querySelectorAll(".sp-palette .sp-palette-row:not(.sp-palette-row-selection) .sp-thumb-el"));
    // spectrum marks every swatch of the picked colour; only the stored one is meant.
    const markStored = () => thumbs().forEach((thumb, index) => thumb.classList.toggle("sp-thumb-active", kSwatches[index]?.[0] === color.color));
    const rows: string[][] = [];
    for (let i = 0; i < kSwatches.length; i += kSwatchesPerRow) rows.push(kSwatches.slice(i, i + kSwatchesPerRow).map(([, shown]) => shown));
    ($(input) as any).spectrum({
      flat: true,
      showPaletteOnly: true,
      showPalette: true,
      showButtons: false,
      showInput: false,
      showInitial: false,
      showSelectionPalette: false,
      allowEmpty: false,
      palette: rows,
      color: swatchColor(String(color.color)) ?? undefined,
      move: markStored,
    });
    markStored();
    holder.addEventListener(
      "click",
      (event) => {
        const thumb = (event.target as HTMLElement).closest?.(".sp-palette .sp-thumb-el");
        if (!thumb) return;
        const swatch = kSwatches[thumbs().indexOf(thumb)];
        if (!swatch) return;
        color.color = swatch[0];
        this.renderList();
      },
      true,
    );
  }

  // Closing.

  protected submit(): void {
    sendToNative("updateTemplate", JSON.stringify(this.template));
    this.close();
  }

  saveAsCustomTemplate(): void {
    this.pageFrame()?.showSaveCustomTemplateModal((name: string) => {
      if (name) sendToNative("saveCustomTemplate", JSON.stringify(this.template), name);
    });
  }
}

let spectrumLoaded = false;

// spectrum 1.8.1 extends the jQuery it requires (the page's one) and publishes its colour
// parser on `window` while reading it as a global; where the global object is not the page's
// window (a page under Node's test runner) the parser is made visible as a global too.
function loadSpectrum(): void {
  if (spectrumLoaded) return;
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  require("spectrum-colorpicker");
  const globals = globalThis as any;
  globals.tinycolor ??= (window as any).tinycolor;
  spectrumLoaded = true;
}
