// The roles of an entity type in the "Timeline Settings" editor: per role a remove button, its
// name, its icon (chosen in a popover) and "Allow multiple per event". A type keeps at least one
// role.
import { v1 as timeUuid } from "uuid";
import { OVIconPickerControl } from "../controls/OVIconPickerControl";
import { OVPopover } from "../controls/OVPopover";
import { checkbox, element, symbolIcon, textInput, type OVRecord } from "./OVGroupedEditorView";
import { kRoleIcons, roleIconSymbol } from "./OVTemplateEditorData";

export class OVEditRoleListView {
  el: HTMLElement;
  popover: OVPopover | null = null;
  private type: OVRecord;
  // The editor's name check: true when a name may not be used.
  private isTaken: (name: string) => boolean;

  constructor(type: OVRecord, isTaken: (name: string) => boolean) {
    this.type = type;
    this.isTaken = isTaken;
    if (!Array.isArray(type.roles)) type.roles = [];
    this.el = element("div", "ovRoleList");
    this.render();
  }

  roles(): OVRecord[] {
    return this.type.roles;
  }

  // A role may share its own type's name; any other name must pass the editor's check.
  isValidName(name: string): boolean {
    return name === this.type.name || !this.isTaken(name);
  }

  nextName(): string {
    if (!this.isTaken("New Role")) return "New Role";
    let n = 2;
    while (this.isTaken("New Role " + n)) n++;
    return "New Role " + n;
  }

  add(): void {
    this.type.roles.push({ roleId: timeUuid(), name: this.nextName(), icon: "circle", multiplePerEvent: true, percentAllocated: false, sortOrder: this.type.roles.length });
    this.render();
  }

  remove(role: OVRecord): void {
    if (this.type.roles.length <= 1) return;
    this.type.roles = this.type.roles.filter((r: OVRecord) => r !== role);
    this.render();
  }

  showIconPicker(role: OVRecord, target: HTMLElement): void {
    const picker = new OVIconPickerControl();
    picker.setIconOptions(kRoleIcons.map(([word, symbol]) => ({ id: word, src: "#" + symbol, selected: word === role.icon })));
    const popover = new OVPopover({ width: "17.6rem", placement: "bottom" });
    popover.setView(picker);
    picker.on("icon:select", (id: string) => {
      role.icon = id;
      popover.hide();
      this.render();
    });
    this.popover = popover;
    popover.showAtElement(target);
  }

  render(): void {
    const list = element("ul", "ovRoleRows");
    const single = this.type.roles.length <= 1;
    for (const role of this.type.roles) {
      const row = element("li", "ovRoleRow");
      const remove = element("button", "btn btn-default btn-xs removeRoleButton");
      remove.type = "button";
      remove.title = "Remove Role";
      remove.disabled = single;
      remove.append(symbolIcon("minus"));
      remove.addEventListener("click", () => this.remove(role));
      const name = textInput(String(role.name ?? ""), "roleName");
      name.addEventListener("input", () => {
        name.setCustomValidity(name.value !== role.name && !this.isValidName(name.value) ? "The name is already used." : "");
      });
      name.addEventListener("change", () => {
        if (name.value !== role.name && this.isValidName(name.value)) role.name = name.value;
        else name.value = role.name;
        name.setCustomValidity("");
      });
      const icon = element("button", "btn btn-default btn-xs roleIconButton");
      icon.type = "button";
      icon.title = "Role Icon";
      icon.append(symbolIcon(roleIconSymbol(role.icon)));
      icon.addEventListener("click", () => this.showIconPicker(role, icon));
      const multiple = checkbox("Allow multiple per event", Boolean(role.multiplePerEvent), (checked) => (role.multiplePerEvent = checked), "roleMultiple");
      row.append(remove, name, icon, multiple.row);
      list.append(row);
    }
    const add = element("button", "btn btn-default btn-xs addRoleButton");
    add.type = "button";
    add.title = "Add Role";
    add.append(symbolIcon("plus"));
    add.addEventListener("click", () => this.add());
    this.el.replaceChildren(list, add);
  }
}
