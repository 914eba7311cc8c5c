// "Add Event": a new event with a title, colour, parent, start, duration and end, and the
// entities it starts with in each role. Keys typed while it opens land in the title.
import { OVColorDropdown, OVColorRecord } from "../controls/OVColorDropdown";
import { OVDatePicker } from "../controls/OVDatePicker";
import { OVDropdown } from "../controls/OVDropdown";
import { OVDurationPicker } from "../controls/OVDurationPicker";
import { OVRangeControlManager } from "../controls/OVRangeControlManager";
import { OVSearchableContextMenu } from "../controls/OVSearchableContextMenu";
import { OVSearchDropdown, OVSearchOption } from "../controls/OVSearchDropdown";
import type { OVEvent } from "../timeline/model/OVEvent";
import type { OVTimeline } from "../timeline/model/OVTimeline";
import { OVTimeSpan } from "../timeline/model/OVTimeSpan";
import type { OVRangeConversion, OVRangeValue } from "../timeline/OVRangeConversion";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { versionNumberParts, versionPartsCompare } from "../utilities/OVUtilities";
import { OVPromptView, sendToNative } from "./OVPromptView";

export const kNoParent = "(No Parent)";
const kNone = "None";

export interface OVTemplateRole {
  roleId: string;
  name: string;
  multiplePerEvent?: boolean;
  sortOrder?: number;
}

export interface OVTemplateType {
  typeId: string;
  name: string;
  persistent?: boolean;
  sortOrder?: number;
  roles?: OVTemplateRole[];
}

export interface OVEntityDetails {
  entityId: string;
  name: string;
  [key: string]: unknown;
}

// What the content dialogs read of the document: the page's timeline mirror and the inspector
// model's template and entity lists.
export interface OVDocumentSource {
  timeline: OVTimeline;
  template: { colors?: OVColorRecord[]; types?: OVTemplateType[]; [key: string]: unknown } | null;
  entitiesByType: Record<string, OVEntityDetails[]>;
}

export function mainAppSource(): OVDocumentSource | null {
  const app = (window as any).mainApp;
  if (!app?.timeline) return null;
  return { timeline: app.timeline, template: app.inspectorModel?.get?.("template") ?? null, entitiesByType: app.inspectorModel?.get?.("entitiesByType") ?? {} };
}

// The entity list of a type; the lists are keyed by type name without regard to case.
export function entitiesOfType(byType: Record<string, OVEntityDetails[]>, typeName: string): OVEntityDetails[] {
  const key = Object.keys(byType ?? {}).find((name) => name.toLowerCase() === typeName.toLowerCase());
  return key ? (byType[key] ?? []) : [];
}

// Every event, in dotted display-id order, as the inspector's parent list offers them.
export function eventsInDisplayOrder(timeline: OVTimeline): OVEvent[] {
  const all: OVEvent[] = [];
  const pending = [...timeline.events().models];
  while (pending.length > 0) {
    const event = pending.pop()!;
    all.push(event);
    pending.push(...event.children.models);
  }
  const keyed = all.map((event) => ({ event, parts: versionNumberParts(String(event.get("displayId") ?? "")) }));
  keyed.sort((a, b) => versionPartsCompare(a.parts, b.parts));
  return keyed.map((entry) => entry.event);
}

export function eventOptions(timeline: OVTimeline | undefined, first: string): OVSearchOption[] {
  const options: OVSearchOption[] = [{ value: OVEmptyGuidString, label: first }];
  if (timeline) for (const event of eventsInDisplayOrder(timeline)) options.push({ value: String(event.id), label: event.get("displayId") + ". " + (event.get("title") ?? "") });
  return options;
}

function sortedColors(colors: OVColorRecord[] | undefined): OVColorRecord[] {
  return [...(colors ?? [])].sort((a: any, b: any) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
}

// One role's field: a list of chosen entities for a role that takes many, else a drop-down.
interface RoleField {
  role: OVTemplateRole;
  type: OVTemplateType;
  chosen: OVEntityDetails[];
  dropdown: OVDropdown | null;
  list: HTMLElement | null;
}

export class OVAddEventView extends OVPromptView {
  private title: HTMLInputElement;
  private addButton: HTMLButtonElement;
  colorDropdown: OVColorDropdown;
  parentDropdown: OVSearchDropdown;
  startPicker: OVDatePicker;
  durationPicker: OVDurationPicker;
  endPicker: OVDatePicker;
  private rangeManager: OVRangeControlManager;
  private rolesHolder: HTMLElement;
  private roleFields: RoleField[] = [];
  private menu: OVSearchableContextMenu;
  private menuField: RoleField | null = null;
  source: () => OVDocumentSource | null = mainAppSource;
  // Asks whether a childless parent keeps its start and end; the frame's question by default.
  askNewParent: (parentId: string, answer: (yes: boolean) => void) => void = (parentId, answer) => {
    const app = (window as any).mainApp;
    if (app?.showNewParentPromptIfNeeded) app.showNewParentPromptIfNeeded(parentId, answer);
    else answer(false);
  };

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Title</label><input type="text" class="form-control titleField" placeholder="Title" autocomplete="off"></div>' +
        '<div class="form-group"><label>Color</label><div class="colorHolder"></div></div>' +
        '<div class="form-group"><label>Parent</label><div class="parentHolder"></div></div>' +
        '<div class="form-group"><label>Start</label><input type="text" class="form-control startField"></div>' +
        '<div class="form-group"><label>Duration</label><input type="text" class="form-control durationField"></div>' +
        '<div class="form-group"><label>End</label><input type="text" class="form-control endField"></div>' +
        '<div class="rolesHolder"></div>',
      '<button type="submit" class="btn btn-primary addEventButton">Add Event</button>',
    );
    this.element.classList.add("ovAddEventModal");
    this.setWindowTitle("Add Event");
    this.find(".modal-dialog").classList.add("ovEditorDialog", "ovFormDialog");
    this.title = this.find(".titleField");
    this.addButton = this.find(".addEventButton");
    this.colorDropdown = new OVColorDropdown();
    this.find(".colorHolder").append(this.colorDropdown.element);
    this.parentDropdown = new OVSearchDropdown();
    this.parentDropdown.setWordByWordSearch(true);
    this.parentDropdown.setPlaceholder(kNoParent);
    this.find(".parentHolder").append(this.parentDropdown.element);
    this.startPicker = new OVDatePicker(this.find<HTMLInputElement>(".startField"));
    this.durationPicker = new OVDurationPicker(this.find<HTMLInputElement>(".durationField"));
    this.endPicker = new OVDatePicker(this.find<HTMLInputElement>(".endField"));
    this.startPicker.setAllowEmpty(false);
    this.endPicker.setAllowEmpty(false);
    this.rangeManager = new OVRangeControlManager(this.startPicker, this.durationPicker, this.endPicker);
    this.startPicker.setValidityCallback(() => this.validate());
    this.endPicker.setValidityCallback(() => this.validate());
    this.title.addEventListener("input", () => this.validate());
    this.rolesHolder = this.find(".rolesHolder");
    this.menu = new OVSearchableContextMenu();
    this.menu.setAllowNewItems(false);
    this.menu.on("change", (value: string | null) => this.entityChosen(value));
    document.body.append(this.menu.element);
  }

  protected mainField(): HTMLInputElement {
    return this.title;
  }

  setRangeConversion(conversion: unknown): void {
    if (conversion) this.rangeManager.setRangeConversion(conversion as OVRangeConversion);
  }

  titleText(): string {
    return this.title.value;
  }

  isAddEnabled(): boolean {
    return !this.addButton.disabled;
  }

  resetForm(date?: unknown, parentId: string = OVEmptyGuidString, entityId: string = OVEmptyGuidString): void {
    this.submitted = false;
    const source = this.source();
    this.title.value = "New Event";
    this.colorDropdown.setColors(sortedColors(source?.template?.colors));
    this.colorDropdown.selectFirst();
    const start = (date ?? null) as OVRangeValue | null;
    this.startPicker.setValue(start);
    this.endPicker.setValue(start);
    const conversion = this.startPicker.rangeConversion;
    this.durationPicker.setValue(conversion && conversion.isDate() ? new OVTimeSpan() : 0);
    this.durationPicker.field.value = "0";
    this.parentDropdown.setOptions(eventOptions(source?.timeline, kNoParent));
    this.parentDropdown.setValue(parentId || OVEmptyGuidString);
    this.buildRoles(source, entityId || OVEmptyGuidString);
    // Until the catcher hands over, the title holds only what was typed.
    this.title.value = "";
    this.validate();
    this.startTypeAheadCatcher();
  }

  protected override takeTypedAhead(text: string, moveFocus: boolean): void {
    this.title.value = text;
    if (moveFocus) {
      this.title.focus();
      this.title.setSelectionRange(text.length, text.length);
    }
    this.validate();
  }

  private validate(): void {
    const titled = this.title.value !== "";
    this.title.classList.toggle("invalid", !titled);
    this.title.closest(".form-group")?.classList.toggle("has-error", !titled);
    this.addButton.disabled = !titled || !this.startPicker.getValidity() || !this.endPicker.getValidity() || this.startPicker.getValue() === null || this.endPicker.getValue() === null;
  }

  private buildRoles(source: OVDocumentSource | null, entityId: string): void {
    this.rolesHolder.replaceChildren();
    this.roleFields = [];
    const types = [...(source?.template?.types ?? [])].sort((a: any, b: any) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
    const givenEntity = entityId !== OVEmptyGuidString ? source?.timeline.entities().get(entityId) : undefined;
    for (const type of types) {
      const mirrorEntities = source ? source.timeline.entities().models.filter((e) => String(e.get("type") ?? "").toLowerCase() === type.name.toLowerCase()) : [];
      const givenBelongs = !!givenEntity && String(givenEntity.get("type") ?? "").toLowerCase() === type.name.toLowerCase();
      const roles = [...(type.roles ?? [])].sort((a: any, b: any) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
      roles.forEach((role, index) => {
        const group = document.createElement("div");
        group.className = "form-group roleField";
        const label = document.createElement("label");
        label.textContent = role.name;
        group.append(label);
        const field: RoleField = { role, type, chosen: [], dropdown: null, list: null };
        if (role.multiplePerEvent) {
          if (index === 0 && givenBelongs) field.chosen.push({ entityId, name: String(givenEntity!.get("name") ?? "") });
          field.list = document.createElement("ul");
          field.list.className = "roleEntityList";
          const add = document.createElement("button");
          add.type = "button";
          add.className = "btn btn-default addRoleEntityButton";
          add.textContent = "+";
          add.addEventListener("click", () => this.openMenu(field, add));
          group.append(field.list, add);
          this.renderChosen(field);
        } else {
          field.dropdown = new OVDropdown(null, [{ name: kNone, value: OVEmptyGuidString }, ...mirrorEntities.map((e) => ({ name: String(e.get("name") ?? ""), value: String(e.id) }))]);
          const chosen = mirrorEntities.some((e) => String(e.id) === entityId) ? entityId : OVEmptyGuidString;
          field.dropdown.setValue(chosen);
          group.append(field.dropdown.element);
        }
        this.roleFields.push(field);
        this.rolesHolder.append(group);
      });
    }
  }

  private renderChosen(field: RoleField): void {
    if (!field.list) return;
    field.list.replaceChildren();
    for (const entity of field.chosen) {
      const item = document.createElement("li");
      const name = document.createElement("span");
      name.className = "roleEntityName";
      name.textContent = entity.name;
      const remove = document.createElement("button");
      remove.type = "button";
      remove.className = "close removeRoleEntityButton";
      remove.textContent = "\u00d7";
      remove.addEventListener("click", () => {
        field.chosen = field.chosen.filter((e) => e !== entity);
        this.renderChosen(field);
      });
      item.append(name, remove);
      field.list.append(item);
    }
  }

  private openMenu(field: RoleField, target: HTMLElement): void {
    const source = this.source();
    const taken = new Set(field.chosen.map((e) => e.entityId));
    const offered = entitiesOfType(source?.entitiesByType ?? {}, field.type.name).filter((e) => !taken.has(e.entityId));
    this.menuField = field;
    this.menu.setValue(null);
    this.menu.setOptions(offered.map((e) => ({ value: e.entityId, label: e.name })));
    this.menu.showAt(target);
  }

  private entityChosen(value: string | null): void {
    const field = this.menuField;
    if (!field || !value || field.chosen.some((e) => e.entityId === value)) return;
    const entity = entitiesOfType(this.source()?.entitiesByType ?? {}, field.type.name).find((e) => e.entityId === value);
    if (!entity) return;
    field.chosen.push({ entityId: entity.entityId, name: entity.name });
    this.renderChosen(field);
  }

  // The entities that would be sent for each role: role id to entity ids.
  relationships(): Record<string, string[]> {
    const result: Record<string, string[]> = {};
    for (const field of this.roleFields) {
      if (field.dropdown) {
        const value = field.dropdown.getValue();
        if (value && value !== OVEmptyGuidString) result[field.role.roleId] = [value];
      } else if (field.chosen.length > 0) {
        result[field.role.roleId] = field.chosen.map((e) => e.entityId);
      }
    }
    return result;
  }

  roleEntityNames(roleId: string): string[] {
    const field = this.roleFields.find((f) => f.role.roleId === roleId);
    if (!field) return [];
    if (field.dropdown) return [field.dropdown.getText()];
    return field.chosen.map((e) => e.name);
  }

  protected submit(): void {
    this.startPicker.commit();
    this.durationPicker.commit();
    this.endPicker.commit();
    this.validate();
    if (this.addButton.disabled) return;
    this.close();
    if (this.submitted) return;
    this.submitted = true;
    const title = this.title.value;
    const color = this.colorDropdown.getValue() ?? "";
    const parentId = this.parentDropdown.getValue() ?? OVEmptyGuidString;
    const startText = this.startPicker.textToSend();
    const durationText = this.durationPicker.field.value;
    const relationships = JSON.stringify(this.relationships());
    const send = (answer: boolean) => sendToNative("addEvent", title, color, parentId, answer, startText, durationText, relationships);
    const parent = parentId !== OVEmptyGuidString ? this.source()?.timeline.findEvent(parentId) : undefined;
    if (parent && parent.children.length === 0) this.askNewParent(parentId, send);
    else send(false);
  }
}
