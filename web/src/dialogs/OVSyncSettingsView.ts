// "Project Sync Settings": for every timeline field, the outside project's field it is kept in
// step with, and whether items that are not text are ignored. Two rows may not share a field,
// except the choices that make or map nothing.
import { OVDropdown } from "../controls/OVDropdown";
import { OVPromptView, sendToNative } from "./OVPromptView";

export interface OVSyncSettingsOption {
  value: string;
  displayName: string;
}

export interface OVSyncSettingsRow {
  name: string;
  displayName: string;
  type: number;
  value?: string;
  options?: OVSyncSettingsOption[];
}

export interface OVSyncSettings {
  fields?: OVSyncSettingsRow[];
  dateFormat?: number;
  autoIgnoreNonText?: boolean;
}

const kNone = "None";
const kNewCustomField = "New Custom Field";

const kEncodings: [RegExp, string, string][] = [
  [/\s/g, "__space__", " "],
  [/\[/g, "__opensq__", "["],
  [/\]/g, "__closesq__", "]"],
  [/:/g, "__colon__", ":"],
  [/\//g, "__slash__", "/"],
];

// Field ids become element ids and option values in a form the page's selectors take.
export function encodeSyncFieldId(id: string): string {
  let text = String(id);
  for (const [pattern, code] of kEncodings) text = text.replace(pattern, code);
  return text;
}

export function decodeSyncFieldId(text: string): string {
  let id = String(text);
  for (const [, code, original] of kEncodings) id = id.split(code).join(original);
  return id;
}

interface Row {
  field: OVSyncSettingsRow;
  dropdown: OVDropdown;
  // The original id of each encoded option value, so an id comes back exactly as it came.
  originals: Map<string, string>;
}

export class OVSyncSettingsView extends OVPromptView {
  settings: OVSyncSettings = {};
  private rows: Row[] = [];
  private valid = true;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="checkbox"><label><input type="checkbox" id="syncSettingsAutoIgnoreNonText"> Automatically ignore all non-text items (folders, PDFs, media, etc.)</label></div>' +
        "<p>Sync timeline event fields with project properties:</p>" +
        '<div class="syncSettingsRows"></div>' +
        '<p id="errorFieldScrivener" class="text-danger"></p>',
      '<button type="submit" class="btn btn-primary syncSettingsOk">OK</button>',
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.setWindowTitle("Project Sync Settings");
    this.checkbox().addEventListener("change", () => {
      this.settings.autoIgnoreNonText = this.checkbox().checked;
    });
  }

  protected mainField(): null {
    return null;
  }

  private checkbox(): HTMLInputElement {
    return this.find<HTMLInputElement>("#syncSettingsAutoIgnoreNonText");
  }

  setScrivenerFields(settings: unknown): void {
    this.settings = settings && typeof settings === "object" && !Array.isArray(settings) ? { ...(settings as OVSyncSettings) } : {};
    this.render();
  }

  private render(): void {
    this.checkbox().checked = this.settings.autoIgnoreNonText === true;
    const holder = this.find(".syncSettingsRows");
    holder.replaceChildren();
    this.rows = [];
    for (const field of Array.isArray(this.settings.fields) ? this.settings.fields : []) {
      const group = document.createElement("div");
      group.className = "form-group syncSettingsRow";
      const label = document.createElement("label");
      label.textContent = String(field.displayName ?? "");
      const select = document.createElement("select");
      const id = "syncSettingsOption" + encodeSyncFieldId(String(field.name ?? ""));
      select.id = id;
      group.append(label, select);
      holder.append(group);
      const originals = new Map<string, string>();
      const options = (Array.isArray(field.options) ? field.options : []).map((option) => {
        const encoded = encodeSyncFieldId(String(option.value ?? ""));
        originals.set(encoded, String(option.value ?? ""));
        return { name: String(option.displayName ?? ""), value: encoded };
      });
      const dropdown = new OVDropdown(select);
      dropdown.setOptions(options);
      dropdown.element.id = id;
      const mapped = field.value ? encodeSyncFieldId(field.value) : kNone;
      dropdown.setValue(originals.has(mapped) ? mapped : kNone);
      dropdown.on("change", () => this.validate());
      this.rows.push({ field, dropdown, originals });
    }
    this.validate();
  }

  private chosen(row: Row): string {
    const value = row.dropdown.getValue();
    if (value === null) return kNone;
    return row.originals.get(value) ?? decodeSyncFieldId(value);
  }

  // A field chosen by two rows makes the form invalid; the error line names each such field once.
  validate(): boolean {
    const seen = new Map<string, number>();
    const texts = new Map<string, string>();
    for (const row of this.rows) {
      const value = this.chosen(row);
      if (value === kNone || value === kNewCustomField) continue;
      seen.set(value, (seen.get(value) ?? 0) + 1);
      texts.set(value, row.dropdown.getText());
    }
    const duplicates = [...seen].filter(([, count]) => count > 1).map(([value]) => '"' + texts.get(value) + '"');
    this.valid = duplicates.length === 0;
    this.find("#errorFieldScrivener").textContent = this.valid ? "" : "Error: Duplicate copies of: " + duplicates.join(", ") + ".";
    this.find<HTMLButtonElement>(".syncSettingsOk").disabled = !this.valid;
    return this.valid;
  }

  protected submit(): void {
    if (!this.validate()) return;
    const answer = {
      dateFormat: 0,
      autoIgnoreNonText: this.checkbox().checked,
      fields: this.rows.map((row) => ({ name: row.field.name, displayName: row.field.displayName, type: row.field.type, value: this.chosen(row) })),
    };
    this.close();
    sendToNative("updateSyncSettings", JSON.stringify(answer));
  }

  dropdownFor(name: string): OVDropdown | null {
    return this.rows.find((row) => row.field.name === name)?.dropdown ?? null;
  }
}
