// "Select Columns" of the relationship view: one group per entity type, each entity with a check
// box saying whether it shows as a column, a group check box and fold toggle, and "All" and
// "None". Every change is one bridge call with the ids to show and to hide.
import { OVBaseView } from "../../controls/OVBaseView";

export interface OVColumnChoiceGroup {
  name: string;
  entities: { id: string; name: string; visibleAsColumn: boolean }[];
}

// Group names become parts of element names: white space and "/" are spelt out.
export function safeGroupName(name: string): string {
  return name.replace(/\s/g, "__space__").replace(/\//g, "__slash__");
}

export class OVSelectColumnsView extends OVBaseView {
  groups: OVColumnChoiceGroup[] = [];
  folded = new Set<string>();

  constructor(private readonly send: (show: string[], hide: string[]) => void) {
    super();
  }

  protected override className(): string {
    return "selectColumnsView";
  }

  setGroups(groups: OVColumnChoiceGroup[]): void {
    this.groups = groups;
  }

  override render(): this {
    const doc = this.el.ownerDocument;
    this.el.className = "selectColumnsView";
    this.el.replaceChildren();
    const title = doc.createElement("div");
    title.className = "selectColumnsTitle";
    title.textContent = "Select Columns";
    const buttons = doc.createElement("div");
    buttons.className = "selectColumnsButtons";
    const all = doc.createElement("button");
    all.textContent = "All";
    all.className = "selectColumnsAll";
    all.addEventListener("click", () => this.choose(this.allIds(), []));
    const none = doc.createElement("button");
    none.textContent = "None";
    none.className = "selectColumnsNone";
    none.addEventListener("click", () => this.choose([], this.allIds()));
    buttons.append(all, none);
    this.el.append(title, buttons);
    for (const group of this.groups) {
      const safe = safeGroupName(group.name);
      const block = doc.createElement("div");
      block.className = "selectColumnsGroup";
      block.dataset.group = safe;
      const header = doc.createElement("label");
      header.className = "selectColumnsGroupHeader";
      const groupBox = doc.createElement("input");
      groupBox.type = "checkbox";
      groupBox.name = "group_" + safe;
      groupBox.checked = group.entities.length > 0 && group.entities.every((entity) => entity.visibleAsColumn);
      groupBox.addEventListener("change", () => {
        const ids = group.entities.map((entity) => entity.id);
        this.choose(groupBox.checked ? ids : [], groupBox.checked ? [] : ids);
      });
      const name = doc.createElement("span");
      name.textContent = group.name;
      const fold = doc.createElement("span");
      fold.className = "selectColumnsFold";
      fold.textContent = this.folded.has(group.name) ? "\u25B8" : "\u25BE";
      fold.addEventListener("click", (event) => {
        event.preventDefault();
        if (this.folded.has(group.name)) this.folded.delete(group.name);
        else this.folded.add(group.name);
        this.render();
      });
      header.append(groupBox, name, fold);
      block.appendChild(header);
      if (!this.folded.has(group.name)) {
        for (const entity of group.entities) {
          const row = doc.createElement("label");
          row.className = "selectColumnsEntity";
          const box = doc.createElement("input");
          box.type = "checkbox";
          box.name = safe + "_" + entity.id;
          box.checked = entity.visibleAsColumn;
          box.addEventListener("change", () => this.choose(box.checked ? [entity.id] : [], box.checked ? [] : [entity.id]));
          const label = doc.createElement("span");
          label.textContent = entity.name;
          row.append(box, label);
          block.appendChild(row);
        }
      }
      this.el.appendChild(block);
    }
    this.trigger("view:resize", this);
    return this;
  }

  private allIds(): string[] {
    return this.groups.flatMap((group) => group.entities.map((entity) => entity.id));
  }

  private choose(show: string[], hide: string[]): void {
    const shown = new Set(show);
    const hidden = new Set(hide);
    for (const group of this.groups) {
      for (const entity of group.entities) {
        if (shown.has(entity.id)) entity.visibleAsColumn = true;
        if (hidden.has(entity.id)) entity.visibleAsColumn = false;
      }
    }
    this.send(show, hide);
    this.render();
  }
}
