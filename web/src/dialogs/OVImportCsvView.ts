// "Import CSV File": page 1 chooses the delimiters and whether the first row names the columns;
// page 2, filled from the file's headers and the template, says what each column holds.
import { OVDropdown } from "../controls/OVDropdown";
import { OVPromptView, sendToNative } from "./OVPromptView";

export const kIgnoreColumn = "Ignore this column";
const kFixedChoices = [kIgnoreColumn, "Unique ID", "Title", "Start", "Duration", "End", "Parent", "Color", "Tags", "Links"];

// A column's drop-down id: the header with every character outside [A-Za-z0-9_] made "_".
export function columnElementId(header: string): string {
  return "csvColumn_" + header.replace(/\W/g, "_");
}

export function columnChoices(template: any): string[] {
  const choices = [...kFixedChoices];
  for (const property of template?.properties ?? []) choices.push(String(property.name));
  for (const type of template?.types ?? []) for (const role of type.roles ?? []) choices.push(String(role.name));
  return choices;
}

// The error line for a set of chosen column meanings, or "" when they make a valid import.
export function mappingError(chosen: string[]): string {
  if (!chosen.includes("Title")) return "A column for Title must be selected.";
  if (!chosen.includes("Start")) return "A column for Start Date must be selected.";
  const seen = new Set<string>();
  const duplicated: string[] = [];
  for (const choice of chosen) {
    if (choice === kIgnoreColumn) continue;
    if (seen.has(choice) && !duplicated.includes(choice)) duplicated.push(choice);
    seen.add(choice);
  }
  if (duplicated.length > 0) return "Error: Duplicate copies of: " + duplicated.map((d) => '"' + d + '"').join(", ") + ".";
  return "";
}

export class OVImportCsvView extends OVPromptView {
  page = 1;
  private body: HTMLElement;
  private previous: HTMLButtonElement;
  private next: HTMLButtonElement;
  private delimiter: HTMLSelectElement | null = null;
  private internal: HTMLSelectElement | null = null;
  private headerRow: HTMLInputElement | null = null;
  private comma = true;
  private pipe = true;
  columns: { header: string; dropdown: OVDropdown }[] = [];
  errorLine: HTMLElement | null = null;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="csvBody"></div>',
      '<button type="button" class="btn btn-default" data-dismiss="modal">Cancel</button>' +
        '<button type="button" class="btn btn-default previousButton">Previous</button>' +
        '<button type="submit" class="btn btn-primary nextButton">Next</button>',
    );
    this.setWindowTitle("Import CSV File");
    this.find(".modal-dialog").classList.add("ovEditorDialog", "ovFormDialog");
    this.body = this.find(".csvBody");
    this.previous = this.find(".previousButton");
    this.next = this.find(".nextButton");
    this.previous.addEventListener("click", () => {
      if (this.page === 2) this.configureAsPage1();
    });
  }

  protected mainField(): null {
    return null;
  }

  private radioGroup(title: string, name: string, choices: [string, string][], chosen: string): HTMLElement {
    const group = document.createElement("div");
    group.className = "form-group";
    const label = document.createElement("label");
    label.textContent = title;
    const select = document.createElement("select");
    select.className = "form-control " + name;
    for (const [value, text] of choices) {
      const option = document.createElement("option");
      option.value = value;
      option.textContent = text;
      option.selected = value === chosen;
      select.append(option);
    }
    group.append(label, select);
    return group;
  }

  configureAsPage1(): void {
    this.page = 1;
    this.submitted = false;
    this.columns = [];
    this.errorLine = null;
    this.body.replaceChildren(
      this.radioGroup("Delimiter", "delimiterSelect", [["comma", "Comma"], ["tab", "Tab"]], "comma"),
      this.radioGroup("Internal Delimiter", "internalSelect", [["comma", "Comma"], ["pipe", "Pipe (|)"], ["either", "Either"]], "either"),
    );
    const headers = document.createElement("div");
    headers.className = "form-group";
    headers.innerHTML = '<label>Headers</label><div class="checkbox"><label><input type="checkbox" class="headerRowBox"> First row of CSV file contains column names</label></div>';
    this.body.append(headers);
    this.delimiter = this.find<HTMLSelectElement>(".delimiterSelect");
    this.internal = this.find<HTMLSelectElement>(".internalSelect");
    this.headerRow = this.find<HTMLInputElement>(".headerRowBox");
    this.previous.disabled = true;
    this.next.textContent = "Next";
    this.next.disabled = false;
  }

  // Page 2 keeps page 1's internal delimiter choice for the import call.
  configureAsPage2(headers: unknown, template: unknown): void {
    if (this.page === 1 && this.internal) {
      this.comma = this.internal.value !== "pipe";
      this.pipe = this.internal.value !== "comma";
    }
    this.page = 2;
    this.submitted = false;
    const intro = document.createElement("p");
    intro.textContent = "For each column in your CSV file, specify what you want to do with the data. At a minimum, you must specify Start and Title.";
    this.body.replaceChildren(intro);
    const choices = columnChoices(template).map((name) => ({ name, value: name }));
    this.columns = [];
    for (const header of Array.isArray(headers) ? headers.map(String) : []) {
      const row = document.createElement("div");
      row.className = "form-group csvColumnRow";
      const label = document.createElement("label");
      label.textContent = header;
      const dropdown = new OVDropdown(null, choices);
      dropdown.element.id = columnElementId(header);
      dropdown.setValue(kIgnoreColumn);
      dropdown.on("change", () => this.validate());
      row.append(label, dropdown.element);
      this.body.append(row);
      this.columns.push({ header, dropdown });
    }
    this.errorLine = document.createElement("p");
    this.errorLine.className = "csvError text-danger";
    this.body.append(this.errorLine);
    this.previous.disabled = false;
    this.next.textContent = "Import";
    this.validate();
  }

  private validate(): void {
    const error = mappingError(this.columns.map((c) => c.dropdown.getValue() ?? kIgnoreColumn));
    if (this.errorLine) this.errorLine.textContent = error;
    this.next.disabled = error !== "";
  }

  errorText(): string {
    return this.errorLine?.textContent ?? "";
  }

  isImportEnabled(): boolean {
    return this.page === 2 && !this.next.disabled;
  }

  protected submit(): void {
    if (this.page === 1) {
      sendToNative("importCsvFirstModal", this.delimiter?.value !== "tab", !!this.headerRow?.checked);
      return;
    }
    if (this.next.disabled) return;
    this.close();
    if (this.submitted) return;
    this.submitted = true;
    const mapping = this.columns.filter((c) => c.dropdown.getValue() !== kIgnoreColumn).map((c) => ({ header: c.header, option: c.dropdown.getValue() }));
    sendToNative("importCsvSecondModal", JSON.stringify(mapping), this.comma, this.pipe);
  }
}
