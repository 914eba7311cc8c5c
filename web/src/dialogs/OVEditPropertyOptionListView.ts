// The options of a list property in the "Timeline Settings" editor: one name field each, with
// add and remove. An option's name must be unique within its property.
import { v1 as timeUuid } from "uuid";
import { element, symbolIcon, textInput, type OVRecord } from "./OVGroupedEditorView";
import { kReservedNames } from "./OVTemplateEditorData";

export class OVEditPropertyOptionListView {
  el: HTMLElement;
  private property: OVRecord;
  private enabled: boolean;

  constructor(property: OVRecord, enabled: boolean) {
    this.property = property;
    this.enabled = enabled;
    this.el = element("div", "ovOptionList");
    if (!Array.isArray(property.options)) property.options = [];
    this.render();
  }

  options(): OVRecord[] {
    return this.enabled ? this.property.options : [];
  }

  isValidName(name: string, option: OVRecord | null): boolean {
    if (!name || kReservedNames.includes(name)) return false;
    return !this.property.options.some((other: OVRecord) => other !== option && other.name === name);
  }

  // "Option", then "Option 2", "Option 3" while the name is used in this property.
  nextName(): string {
    const used = (name: string) => this.property.options.some((o: OVRecord) => o.name === name);
    if (!used("Option")) return "Option";
    let n = 2;
    while (used("Option " + n)) n++;
    return "Option " + n;
  }

  add(): void {
    if (!this.enabled) return;
    this.property.options.push({ uuid: timeUuid(), name: this.nextName() });
    this.render();
    const fields = this.el.querySelectorAll<HTMLInputElement>(".optionName");
    const last = fields[fields.length - 1];
    last?.focus();
    last?.select();
  }

  remove(option: OVRecord): void {
    this.property.options = this.property.options.filter((o: OVRecord) => o !== option);
    this.render();
  }

  render(): void {
    const list = element("ul", "ovOptionRows");
    list.classList.toggle("disabled", !this.enabled);
    for (const option of this.options()) {
      const row = element("li", "ovOptionRow");
      const remove = element("button", "btn btn-default btn-xs removeOptionButton");
      remove.type = "button";
      remove.title = "Remove Option";
      remove.append(symbolIcon("minus"));
      remove.addEventListener("click", () => this.remove(option));
      const name = textInput(String(option.name ?? ""), "optionName");
      name.addEventListener("input", () => {
        const text = name.value;
        name.setCustomValidity(text !== option.name && !this.isValidName(text, option) ? "Invalid option name" : "");
      });
      name.addEventListener("change", () => {
        if (this.isValidName(name.value, option)) option.name = name.value;
        else name.value = option.name;
        name.setCustomValidity("");
      });
      row.append(remove, name);
      list.append(row);
    }
    const add = element("button", "btn btn-default btn-xs addOptionButton");
    add.type = "button";
    add.title = "Add Option";
    add.disabled = !this.enabled;
    add.append(symbolIcon("plus"));
    add.addEventListener("click", () => this.add());
    this.el.replaceChildren(list, add);
  }
}
