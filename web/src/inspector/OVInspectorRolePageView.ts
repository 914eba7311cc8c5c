// The "Roles" tab: one field per role of every entity type. A role that allows several entities
// per event is a list with an add button whose searchable menu also takes a typed new name; a
// role with one entity is a drop-down of "None" and the type's entities.
import { OVDropdown } from "../controls/OVDropdown";
import { OVSearchableContextMenu } from "../controls/OVSearchableContextMenu";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { el, memberById, sendToNative } from "./OVInspectorBridge";
import { OVInspectorListView } from "./OVInspectorListView";
import type { OVInspectorModel, OVRecord } from "./OVInspectorModel";

// Names the filter language and the page reserve for themselves.
export const kReservedEntityNames = ["Event", "Entity", "Tag", "Color", "Parent", "Link", "Any", "All", "Timeline"];

interface RoleField {
  role: OVRecord;
  type: OVRecord;
  list?: OVInspectorListView;
  dropdown?: OVDropdown;
}

function bySortOrder(a: OVRecord, b: OVRecord): number {
  return (a.sortOrder ?? 0) - (b.sortOrder ?? 0);
}

export class OVInspectorRolePageView {
  element: HTMLElement;
  fields = new Map<string, RoleField>();
  menu: OVSearchableContextMenu;
  private menuRoleId = "";
  private menuIds = "";

  constructor(private model: OVInspectorModel) {
    this.element = el("div", "ovInspectorPage ovInspectorRolePage");
    this.menu = new OVSearchableContextMenu();
    this.menu.setAllowNewItems(true);
    this.menu.on("change", () => this.menuPicked());
  }

  private ids(): string {
    return this.model.eventIds().join(",");
  }

  private entitiesOf(type: OVRecord): OVRecord[] {
    const byType: OVRecord = this.model.get("entitiesByType") ?? {};
    const list = byType[type.name] ?? byType[type.typeId] ?? [];
    return Array.isArray(list) ? list : [];
  }

  rebuild(): void {
    this.fields.clear();
    const rows: HTMLElement[] = [];
    const types: OVRecord[] = [...(this.model.template().types ?? [])].sort(bySortOrder);
    for (const type of types) {
      for (const role of [...(type.roles ?? [])].sort(bySortOrder)) {
        const roleId = String(role.roleId);
        const row = el("div", "ovInspectorField ovInspectorRole");
        row.dataset.roleId = roleId;
        row.append(el("label", "ovInspectorLabel", role.name));
        const field: RoleField = { role, type };
        if (role.multiplePerEvent) {
          field.list = new OVInspectorListView(
            roleId,
            "regular",
            {
              remove: (_l, entityId) => sendToNative("selectedEventsRemoveRelationship", this.ids(), entityId),
              add: (listId, _id, button) => this.openMenu(listId, button),
            },
            { addButton: true },
          );
          row.append(field.list.element);
        } else {
          field.dropdown = new OVDropdown(null, []);
          field.dropdown.on("change", (value: string) => sendToNative("selectedEventsAddRelationship", this.ids(), value || OVEmptyGuidString, roleId, 1));
          row.append(field.dropdown.element);
        }
        this.fields.set(roleId, field);
        rows.push(row);
      }
    }
    this.element.replaceChildren(...rows);
    this.refresh();
  }

  refresh(): void {
    const data = this.model.eventData();
    const enabled = data.enabled === true;
    const related: OVRecord = data.relationshipsPerRole ?? {};
    for (const [roleId, field] of this.fields) {
      const found = memberById<OVRecord[]>(related, roleId);
      const entries: OVRecord[] = Array.isArray(found) ? found : [];
      if (field.list) {
        field.list.setItems(entries.map((e) => ({ id: String(e.entityId), title: String(e.entityName ?? ""), extra: e.entityAge ? String(e.entityAge) : undefined })));
        field.list.setDisabled(!enabled);
      } else if (field.dropdown) {
        const options = [{ name: "None", value: OVEmptyGuidString }, ...this.entitiesOf(field.type).map((e) => ({ name: String(e.name), value: String(e.entityId) }))];
        field.dropdown.setOptions(options);
        field.dropdown.setValue(entries.length ? String(entries[0].entityId) : OVEmptyGuidString);
        field.dropdown.setDisabled(!enabled);
      }
    }
  }

  openMenu(roleId: string, anchor: HTMLElement): void {
    const field = this.fields.get(roleId);
    if (!field) return;
    this.menuRoleId = roleId;
    this.menuIds = this.ids();
    const relatedList = memberById<OVRecord[]>(this.model.eventData().relationshipsPerRole, roleId);
    const related = new Set((Array.isArray(relatedList) ? relatedList : []).map((e: OVRecord) => String(e.entityId).toUpperCase()));
    this.menu.setOptions(this.entitiesOf(field.type).filter((e) => !related.has(String(e.entityId).toUpperCase())).map((e) => ({ value: String(e.entityId), label: String(e.name) })));
    this.menu.setValue(null);
    this.menu.clearNewItemText();
    this.menu.showAt(anchor);
  }

  // A name is refused when any entity of any type has it, or the page reserves it; exact case.
  isNameTaken(name: string): boolean {
    if (kReservedEntityNames.includes(name)) return true;
    const byType: OVRecord = this.model.get("entitiesByType") ?? {};
    return Object.values(byType).some((list) => Array.isArray(list) && list.some((e: OVRecord) => String(e.name) === name));
  }

  private menuPicked(): void {
    const roleId = this.menuRoleId;
    const chosen = this.menu.getValue();
    if (chosen) {
      sendToNative("selectedEventsAddRelationship", this.menuIds, chosen, roleId, 1);
      return;
    }
    const name = this.menu.getNewItemText();
    if (name === "") return;
    if (this.isNameTaken(name)) sendToNative("showMessageDialog", "Cannot create an entity with the name " + name + ".");
    else sendToNative("selectedEventsAddRelationshipToNewEntity", this.menuIds, name, roleId, 1);
  }
}
