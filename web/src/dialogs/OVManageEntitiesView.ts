// "Manage Entities": the timeline's entities grouped by type, one edited at a time. It keeps no
// copy of its own: every edit goes to native code at once and the lists are redrawn only from
// the entity lists the document pushes back.
import { OVDatePicker } from "../controls/OVDatePicker";
import { OVDropdown } from "../controls/OVDropdown";
import { OVSearchDropdown } from "../controls/OVSearchDropdown";
import type { OVRangeConversion, OVRangeValue } from "../timeline/OVRangeConversion";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { entitiesOfType, eventOptions, mainAppSource, OVDocumentSource, OVEntityDetails, OVTemplateType } from "./OVAddEventView";
import { kNoEvent, kReservedEntityNames, kZeroOffset } from "./OVAddEntityView";
import { element, field, OVGroupedEditorView, symbolIcon, textInput, type OVRecord } from "./OVGroupedEditorView";
import { sendToNative } from "./OVPromptView";
import { kSwatches, kSwatchesPerRow, swatchColor } from "./OVTemplateEditorData";

export const kNewEntityName = "New Entity";
export const kNoSelectionColor = "#8c8c8c";
const kInvalidNameCharacters = /[<>{}[\]]/;
const kFocusMilliseconds = 100;

// One lifetime end: the creation or the destruction of an entity.
interface LifetimeFields {
  positionKey: "createPosition" | "destroyPosition";
  eventKey: "createEvent" | "destroyEvent";
  setPosition: string;
  setEvent: string;
  removeEvent: string;
  section: HTMLElement;
  event: OVSearchDropdown;
  offset: HTMLInputElement;
  side: OVDropdown;
  date: OVDatePicker;
}

export class OVManageEntitiesView extends OVGroupedEditorView {
  source: () => OVDocumentSource | null = mainAppSource;
  private types: OVTemplateType[] = [];
  private selectedId: string | null = null;
  private pendingName: string | null = null;
  private conversion: OVRangeConversion | null = null;
  // Drawing the fields from the lists sends nothing back.
  private drawing = false;
  private sortButton: HTMLButtonElement;
  nameField: HTMLInputElement;
  notesField: HTMLTextAreaElement;
  colorButton: HTMLButtonElement;
  palette: HTMLElement;
  lifetimes: LifetimeFields[];
  private lifetimeHolder: HTMLElement;

  constructor(element_: HTMLElement) {
    const done = element("button", "btn btn-primary doneButton", "Done");
    done.type = "button";
    done.setAttribute("data-dismiss", "modal");
    super(element_, "Manage Entities", [], [done]);
    this.element.classList.add("ovManageEntities");
    this.addButton.style.display = "none";
    this.removeButton.title = "Delete entity";
    this.sortButton = element("button", "btn btn-default btn-xs sortButton", "Sort");
    this.sortButton.type = "button";
    this.sortButton.title = "Sort";
    this.sortButton.addEventListener("click", () => this.sortOpenType());
    this.removeButton.parentElement!.append(this.sortButton);

    this.nameField = textInput("", "nameField");
    this.nameField.addEventListener("input", () => this.nameField.classList.toggle("invalid", !this.isValidName(this.nameField.value)));
    this.nameField.addEventListener("change", () => this.commitName());
    this.colorButton = element("button", "btn btn-default colorButton");
    this.colorButton.type = "button";
    this.colorButton.append(element("span", "colorSwatch"));
    this.palette = element("div", "entityColorPalette");
    this.palette.style.display = "none";
    kSwatches.forEach(([name, color], index) => {
      if (index % kSwatchesPerRow === 0) this.palette.append(element("div", "paletteRow"));
      const swatch = element("button", "paletteSwatch");
      swatch.type = "button";
      swatch.dataset.swatch = name;
      swatch.title = name;
      swatch.style.backgroundColor = color;
      swatch.addEventListener("click", () => this.colorPicked(name));
      this.palette.lastElementChild!.append(swatch);
    });
    this.colorButton.addEventListener("click", () => (this.palette.style.display = this.palette.style.display === "none" ? "" : "none"));
    const colorHolder = element("div", "colorHolder");
    colorHolder.append(this.colorButton, this.palette);
    this.notesField = element("textarea", "form-control notesField");
    this.notesField.addEventListener("change", () => this.sendForSelected("setEntityNotes", this.notesField.value));
    this.lifetimeHolder = element("div", "lifetimeHolder");
    this.lifetimes = [this.makeLifetime("Birth / Creation", "create"), this.makeLifetime("Death / Destruction", "destroy")];
    for (const lifetime of this.lifetimes) this.lifetimeHolder.append(lifetime.section);
    const notesRow = field("Notes", this.notesField);
    notesRow.classList.add("tallField");
    this.details.append(field("Name", this.nameField), field("Color", colorHolder), notesRow, this.lifetimeHolder);

    const model = (window as any).mainApp?.inspectorModel;
    model?.on?.("change:entitiesByType change:template", () => this.updateDetailFields());
  }

  private makeLifetime(title: string, which: "create" | "destroy"): LifetimeFields {
    const Which = which === "create" ? "Create" : "Destroy";
    const section = element("div", "lifetimeSection " + which + "Section");
    const event = new OVSearchDropdown();
    event.setWordByWordSearch(true);
    event.setPlaceholder("No Event");
    const offset = textInput("", "offsetField");
    const side = new OVDropdown(null, [
      { name: "from start", value: "start" },
      { name: "from end", value: "end" },
    ]);
    const dateInput = textInput("", "dateField");
    const offsetRow = field("Offset", offset);
    offsetRow.append(side.element);
    section.append(element("h5", "ovDetailsHeading", title), field("Event", event.element), offsetRow, field("Date", dateInput));
    const date = new OVDatePicker(dateInput);
    const lifetime: LifetimeFields = {
      positionKey: which === "create" ? "createPosition" : "destroyPosition",
      eventKey: which === "create" ? "createEvent" : "destroyEvent",
      setPosition: "setEntity" + Which + "Position",
      setEvent: "setEntity" + Which + "Event",
      removeEvent: "removeEntity" + Which + "Event",
      section,
      event,
      offset,
      side,
      date,
    };
    event.on("change", () => this.lifetimeEventChanged(lifetime));
    offset.addEventListener("change", () => this.lifetimeEventChanged(lifetime));
    side.on("change", () => this.lifetimeEventChanged(lifetime));
    date.setChangeCallback(() => this.sendForSelected(lifetime.setPosition, date.text()));
    // A text that is no date clears the position rather than keeping a stale one.
    date.setResetCallback(() => {
      date.setValue(null);
      this.sendForSelected(lifetime.setPosition, "");
    });
    // An emptied field is no change to the picker; to the entity it is a cleared position.
    date.field.addEventListener("blur", () => {
      if (date.field.value.trim() !== "" || date.getValue() === null || date.field.disabled) return;
      date.setValue(null);
      this.sendForSelected(lifetime.setPosition, "");
    });
    return lifetime;
  }

  setRangeConversion(conversion: unknown): void {
    if (!conversion) return;
    this.conversion = conversion as OVRangeConversion;
    for (const lifetime of this.lifetimes) lifetime.date.setRangeConversion(this.conversion);
  }

  // The lists.

  private byType(): Record<string, OVEntityDetails[]> {
    return this.source()?.entitiesByType ?? {};
  }

  protected items(group: string): OVRecord[] {
    const type = this.types.find((t) => t.typeId === group);
    return type ? entitiesOfType(this.byType(), type.name) : [];
  }

  protected itemIcon(_group: string, item: OVRecord): string {
    return String(item.icon || "star");
  }

  protected override tintIcon(_group: string, item: OVRecord, icon: SVGSVGElement): void {
    icon.style.color = swatchColor(String(item.color ?? "")) ?? "";
  }

  protected controlsShown(group: string | null): boolean {
    return group !== null;
  }

  protected canAdd(): boolean {
    return false;
  }

  protected canRemove(): boolean {
    return true;
  }

  openType(): OVTemplateType | null {
    return this.types.find((t) => t.typeId === this.openGroup) ?? null;
  }

  selectedEntity(): OVEntityDetails | null {
    return (this.selectedItem() as OVEntityDetails | null) ?? null;
  }

  override toggleGroup(key: string): void {
    super.toggleGroup(key);
    this.selectedId = this.selectedEntity()?.entityId ?? null;
  }

  override select(index: number): void {
    this.commitName();
    this.selectedIndex = index;
    this.selectedId = this.selectedEntity()?.entityId ?? null;
    this.redrawSelection();
  }

  // Everything is drawn again from the document's lists, keeping the selection by id, or
  // selecting a just-added entity by its name.
  updateDetailFields(): void {
    const template = this.source()?.template;
    this.types = [...(template?.types ?? [])].sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
    this.groups = this.types.map((type) => ({ key: type.typeId, title: type.name, icon: "star", singular: "Entity" }));
    if (this.openGroup !== null && !this.openType()) this.openGroup = null;
    const items = this.openGroup !== null ? (this.items(this.openGroup) as OVEntityDetails[]) : [];
    let focus = false;
    if (this.pendingName !== null) {
      const added = items.findIndex((e) => e.name === this.pendingName);
      if (added >= 0) {
        this.selectedId = items[added].entityId;
        this.pendingName = null;
        focus = true;
      }
    }
    this.selectedIndex = this.selectedId === null ? -1 : items.findIndex((e) => e.entityId === this.selectedId);
    if (this.selectedIndex < 0) this.selectedId = null;
    this.redraw();
    if (focus) this.focusNameSoon();
  }

  immediateUpdateExpandedGroupHeight(): void {
    const list = this.groupList.querySelector<HTMLElement>(".ovEditorGroup.open .ovEditorItems");
    if (list) list.style.height = list.children.length * 23 + "px";
  }

  override renderList(): void {
    super.renderList();
    // The open type's heading carries the add button.
    const heading = this.groupList.querySelector(".ovEditorGroup.open .ovEditorGroupHeading");
    if (!heading) return;
    const add = element("button", "btn btn-default btn-xs addEntityButton");
    add.type = "button";
    add.title = "Add";
    add.append(symbolIcon("plus"));
    add.addEventListener("click", (event) => {
      event.stopPropagation();
      this.addItem();
    });
    heading.append(add);
  }

  // The details.

  protected renderDetails(): void {
    this.drawing = true;
    try {
      this.drawDetails();
    } finally {
      this.drawing = false;
    }
  }

  private drawDetails(): void {
    const entity = this.selectedEntity();
    const type = this.openType();
    const none = entity === null;
    this.nameField.value = entity ? String(entity.name ?? "") : "";
    this.nameField.classList.remove("invalid");
    this.notesField.value = entity ? String(entity.notes ?? "") : "";
    const color = entity ? (swatchColor(String(entity.color ?? "")) ?? kNoSelectionColor) : kNoSelectionColor;
    (this.colorButton.firstElementChild as HTMLElement).style.backgroundColor = color;
    this.colorButton.dataset.color = color;
    this.palette.style.display = "none";
    for (const control of [this.nameField, this.notesField, this.colorButton]) control.disabled = none;
    this.lifetimeHolder.style.display = type?.persistent ? "none" : "";
    const events = eventOptions(this.source()?.timeline, kNoEvent);
    for (const lifetime of this.lifetimes) this.renderLifetime(lifetime, entity, events);
  }

  private renderLifetime(lifetime: LifetimeFields, entity: OVEntityDetails | null, events: { value: string; label: string }[]): void {
    lifetime.event.setOptions(events);
    const reference = (entity?.[lifetime.eventKey] ?? null) as OVRecord | null;
    const eventId = reference && reference.eventId && String(reference.eventId) !== OVEmptyGuidString ? String(reference.eventId) : null;
    lifetime.date.setValue(null);
    if (entity === null) {
      lifetime.event.setValue(OVEmptyGuidString);
      lifetime.offset.value = "";
      lifetime.side.setValue("start");
      for (const disable of [lifetime.event, lifetime.side, lifetime.date]) disable.setDisabled(true);
      lifetime.offset.disabled = true;
      return;
    }
    const position = String(entity[lifetime.positionKey] ?? "");
    if (position !== "" && this.conversion) {
      const read = this.conversion.valueForPartialString(position, position.length, false);
      lifetime.date.setValue(read.matchFound ? (read.value as OVRangeValue) : null);
    }
    lifetime.event.setDisabled(false);
    if (eventId) {
      lifetime.event.setValue(eventId);
      lifetime.date.setDisabled(true);
      lifetime.offset.value = String(reference!.offsetString ?? "");
      lifetime.offset.disabled = false;
      lifetime.side.setValue(String(reference!.baseString ?? "start") === "end" ? "end" : "start");
      lifetime.side.setDisabled(false);
    } else {
      lifetime.event.setValue(OVEmptyGuidString);
      lifetime.date.setDisabled(false);
      lifetime.offset.value = "";
      lifetime.offset.disabled = true;
      lifetime.side.setValue("start");
      lifetime.side.setDisabled(true);
    }
  }

  private lifetimeEventChanged(lifetime: LifetimeFields): void {
    if (this.drawing) return;
    const entity = this.selectedEntity();
    if (!entity) return;
    const eventId = lifetime.event.getValue() ?? OVEmptyGuidString;
    if (eventId === OVEmptyGuidString) {
      sendToNative(lifetime.removeEvent, entity.entityId);
      return;
    }
    if (lifetime.offset.value === "") {
      lifetime.offset.value = kZeroOffset;
      lifetime.side.setValue("start");
    }
    lifetime.date.setDisabled(true);
    lifetime.offset.disabled = false;
    lifetime.side.setDisabled(false);
    sendToNative(lifetime.setEvent, eventId, lifetime.offset.value, lifetime.side.getValue() === "start", entity.entityId);
  }

  private sendForSelected(name: string, value: unknown): void {
    if (this.drawing) return;
    const entity = this.selectedEntity();
    if (entity) sendToNative(name, value, entity.entityId);
  }

  private colorPicked(swatch: string): void {
    this.palette.style.display = "none";
    this.sendForSelected("setEntityColor", swatch);
  }

  // Names: unique across every type, none of the reserved words, and no markup brackets.
  isValidName(name: string): boolean {
    if (!name || kReservedEntityNames.includes(name) || kInvalidNameCharacters.test(name)) return false;
    const own = this.selectedEntity()?.entityId;
    return !Object.values(this.byType()).some((list) => (list ?? []).some((e) => e.name === name && e.entityId !== own));
  }

  private commitName(): void {
    const entity = this.selectedEntity();
    if (!entity || this.nameField.value === String(entity.name ?? "")) return;
    if (!this.isValidName(this.nameField.value)) this.nameField.value = String(entity.name ?? "");
    this.nameField.classList.remove("invalid");
    sendToNative("setEntityName", this.nameField.value, entity.entityId);
  }

  // The list's buttons.

  private allNames(): Set<string> {
    const names = new Set<string>();
    for (const list of Object.values(this.byType())) for (const e of list ?? []) names.add(e.name);
    return names;
  }

  newEntityName(): string {
    const names = this.allNames();
    if (!names.has(kNewEntityName)) return kNewEntityName;
    let number = 1;
    while (names.has(kNewEntityName + " " + number)) number++;
    return kNewEntityName + " " + number;
  }

  protected addItem(): void {
    const type = this.openType();
    if (!type) return;
    const name = this.newEntityName();
    this.pendingName = name;
    sendToNative("addEntity", name, type.typeId, OVEmptyGuidString, "", false, "");
  }

  protected removeItem(): void {
    const entity = this.selectedEntity();
    if (!entity || this.openGroup === null) return;
    const items = this.items(this.openGroup) as OVEntityDetails[];
    const index = this.selectedIndex;
    const next = items[index + 1] ?? items[index - 1] ?? null;
    this.selectedId = next ? next.entityId : null;
    sendToNative("removeEntity", entity.entityId);
  }

  protected moveItem(step: number): void {
    const entity = this.selectedEntity();
    if (!entity || this.openGroup === null) return;
    const neighbour = (this.items(this.openGroup) as OVEntityDetails[])[this.selectedIndex + step];
    if (!neighbour) return;
    sendToNative("moveEntityToPositionOfEntity", entity.entityId, neighbour.entityId);
  }

  private sortOpenType(): void {
    const type = this.openType();
    if (type) sendToNative("sortEntitiesOfType", type.typeId);
  }

  protected submit(): void {
    this.commitName();
  }
}
