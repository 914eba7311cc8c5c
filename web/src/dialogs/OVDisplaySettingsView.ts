// "Display Settings": skin, size, scrolling, layout, four display options, and which items an
// expanded event shows in its two columns. It edits the frame's settings object in place and
// sends it whole.
import { escapeHtml } from "../utilities/OVUtilities";
import { mainAppSource, OVDocumentSource } from "./OVAddEventView";
import { OVPromptView, sendToNative } from "./OVPromptView";

type Settings = Record<string, any>;

export interface OVDisplayItem {
  name: string;
  type: string;
  show: boolean;
  innerHtml: string;
  optionId?: string;
}

type Column = "left" | "right";

const kChoices: { key: string; label: string; fallback: string; options: [string, string][] }[] = [
  { key: "skin", label: "Skin", fallback: "dark", options: [["dark", "Dark"], ["light", "Light"], ["writer", "Writer"], ["ocean", "Ocean"], ["borealis", "Borealis"], ["print", "Print"]] },
  { key: "size", label: "Size", fallback: "100", options: ["80", "90", "100", "110", "120", "130", "150"].map((n) => [n, n + "%"]) },
  {
    key: "scrollingBehaviour",
    label: "Scrolling",
    fallback: "bounce",
    options: [
      ["free", "Do not constrain scrolling"],
      ["bounce", "Bounce once at first/last event, then continue"],
      ["restrict", "Restrict scrolling to first/last event"],
    ],
  },
  {
    key: "layout",
    label: "Layout",
    fallback: "cascade",
    options: [
      ["compact", "Use minimum space possible"],
      ["waterfall", "Cascade unbroken groups from top"],
      ["cascade", "Only return to top when clear of all previous"],
    ],
  },
];

const kOptions: [string, string][] = [
  ["showEventId", "Show event IDs on timeline"],
  ["showEventDate", "Show event dates"],
  ["showTodayLine", "Indicate Today"],
  ["showDurationInTitle", "Show duration in title"],
];

const kFixedItems: [string, string][] = [
  ["Image", "image"],
  ["Tags", "tags"],
  ["Attachments", "attachments"],
  ["Links", "links"],
];

// The two sample lines under a preview's heading, by kind; fixed markup.
function sampleLines(type: string): string {
  switch (type) {
    case "image":
      return '<div class="previewImage"></div>';
    case "tags":
      return '<span class="previewTag">tag one</span> <span class="previewTag">tag two</span>';
    case "attachments":
      return '<div class="previewLine">document.pdf</div><div class="previewLine">notes.txt</div>';
    case "links":
      return '<div class="previewLine">https://example.org/</div><div class="previewLine">Linked event</div>';
    case "percentage":
      return '<div class="previewLine">45%</div>';
    case "multitext":
    case "richtext":
      return '<div class="previewParagraph">Lorem ipsum dolor sit amet, consectetur adipiscing elit.</div><div class="previewParagraph">Sed do eiusmod tempor.</div>';
    case "number":
    case "currency":
    case "decimal":
      return '<div class="previewLine">1,234.56</div>';
    case "boolean":
      return '<div class="previewLine">Yes</div>';
    default:
      return '<div class="previewLine">Sample text</div><div class="previewLine">More text</div>';
  }
}

// A preview: the sample heading (the item's name) and, for a role, entries named after the
// entity type; names go in as text.
export function previewHtml(name: string, type: string, entityType = ""): string {
  const heading = '<div class="previewHeading">' + escapeHtml(name) + "</div>";
  if (type === "role") {
    const entity = escapeHtml(entityType);
    return heading + '<div class="previewLine">' + entity + " 1</div>" + '<div class="previewLine">' + entity + " 2</div>";
  }
  return heading + sampleLines(type);
}

export function displayItems(template: any): OVDisplayItem[] {
  const items: OVDisplayItem[] = kFixedItems.map(([name, type]) => ({ name, type, show: true, innerHtml: previewHtml(name, type), optionId: "" }));
  for (const property of template?.properties ?? []) items.push({ name: String(property.name), type: String(property.type), show: true, innerHtml: previewHtml(String(property.name), String(property.type)) });
  for (const type of template?.types ?? [])
    for (const role of type.roles ?? []) items.push({ name: String(role.name), type: "role", show: true, innerHtml: previewHtml(String(role.name), "role", String(type.name)) });
  return items;
}

export class OVDisplaySettingsView extends OVPromptView {
  settings: Settings = {};
  items: OVDisplayItem[] = [];
  left: OVDisplayItem[] = [];
  right: OVDisplayItem[] = [];
  private dragging: string | null = null;
  private lists: Record<Column | "other", HTMLElement>;
  source: () => OVDocumentSource | null = mainAppSource;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="displayChoices"></div>' +
        '<h5 class="displayContentsHeading">Display contents for expanded events</h5>' +
        '<div class="displayColumns">' +
        '<div class="displayColumn" data-column="left"><ul class="displayList leftColumn"></ul></div>' +
        '<div class="displayColumn" data-column="right"><ul class="displayList rightColumn"></ul></div>' +
        '<div class="displayColumn" data-column="other"><h6>Other</h6><ul class="displayList otherItems"></ul></div>' +
        "</div>",
      '<button type="button" class="btn btn-default applyButton">Apply</button><button type="submit" class="btn btn-primary saveButton">Save</button>',
    );
    this.setWindowTitle("Display Settings");
    this.find(".modal-dialog").classList.add("ovEditorDialog", "ovFormDialog", "ovDisplaySettings");
    const choices = this.find(".displayChoices");
    for (const choice of kChoices) {
      const group = document.createElement("div");
      group.className = "form-group";
      const label = document.createElement("label");
      label.textContent = choice.label;
      const select = document.createElement("select");
      select.className = "form-control " + choice.key + "Select";
      for (const [value, text] of choice.options) {
        const option = document.createElement("option");
        option.value = value;
        option.textContent = text;
        select.append(option);
      }
      select.addEventListener("change", () => (this.settings[choice.key] = choice.key === "size" ? Number(select.value) : select.value));
      group.append(label, select);
      choices.append(group);
    }
    for (const [key, text] of kOptions) {
      const row = document.createElement("div");
      row.className = "checkbox";
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.className = key + "Box";
      box.addEventListener("change", () => (this.settings[key] = box.checked));
      label.append(box, document.createTextNode(" " + text));
      row.append(label);
      choices.append(row);
    }
    this.lists = { left: this.find(".leftColumn"), right: this.find(".rightColumn"), other: this.find(".otherItems") };
    for (const column of this.element.querySelectorAll<HTMLElement>(".displayColumn")) this.makeDropTarget(column, () => this.dropOn(column.dataset.column as Column | "other", null));
    this.find(".applyButton").addEventListener("click", () => this.send());
  }

  protected mainField(): null {
    return null;
  }

  setDisplayTemplateSettings(settings: unknown): void {
    this.submitted = false;
    this.settings = (settings ?? {}) as Settings;
    for (const choice of kChoices) {
      const select = this.find<HTMLSelectElement>("." + choice.key + "Select");
      const stored = this.settings[choice.key];
      select.value = stored === undefined || stored === null || stored === "" ? choice.fallback : String(stored);
      if (select.selectedIndex < 0) select.value = choice.fallback;
    }
    for (const [key] of kOptions) this.find<HTMLInputElement>("." + key + "Box").checked = !!this.settings[key];
    this.items = displayItems(this.source()?.template);
    const matched = (entries: unknown): OVDisplayItem[] => {
      const result: OVDisplayItem[] = [];
      for (const entry of Array.isArray(entries) ? entries : []) {
        const item = this.items.find((i) => i.name === (entry as any)?.name);
        if (item && !result.includes(item)) result.push(item);
      }
      return result;
    };
    this.left = matched(this.settings.moreInfoLeftColumn);
    this.right = matched(this.settings.moreInfoRightColumn).filter((item) => !this.left.includes(item));
    this.redraw();
  }

  selectedText(key: string): string {
    const select = this.find<HTMLSelectElement>("." + key + "Select");
    return select.options[select.selectedIndex]?.textContent ?? "";
  }

  others(): OVDisplayItem[] {
    return this.items.filter((item) => !this.left.includes(item) && !this.right.includes(item));
  }

  // Moves an item into a column before another item, at its end (before null), or out of both
  // columns (into "other").
  moveItem(name: string, to: Column | "other", beforeName: string | null): void {
    const item = this.items.find((i) => i.name === name);
    if (!item) return;
    this.left = this.left.filter((i) => i !== item);
    this.right = this.right.filter((i) => i !== item);
    if (to !== "other") {
      const column = to === "left" ? this.left : this.right;
      const index = beforeName === null ? -1 : column.findIndex((i) => i.name === beforeName);
      if (index < 0) column.push(item);
      else column.splice(index, 0, item);
    }
    this.storeColumns();
    this.redraw();
  }

  private storeColumns(): void {
    this.settings.moreInfoLeftColumn = this.left;
    this.settings.moreInfoRightColumn = this.right;
  }

  private makeDropTarget(target: HTMLElement, drop: () => void): void {
    target.addEventListener("dragover", (event) => {
      if (this.dragging === null) return;
      event.preventDefault();
      if ((event as DragEvent).dataTransfer) (event as DragEvent).dataTransfer!.dropEffect = "move";
      target.classList.add("dropHighlight");
    });
    target.addEventListener("dragleave", () => target.classList.remove("dropHighlight"));
    target.addEventListener("drop", (event) => {
      event.preventDefault();
      event.stopPropagation();
      target.classList.remove("dropHighlight");
      drop();
    });
  }

  private dropOn(column: Column | "other", beforeName: string | null): void {
    const name = this.dragging;
    this.dragging = null;
    if (name !== null) this.moveItem(name, column, beforeName);
  }

  private renderItem(item: OVDisplayItem, column: Column | "other"): HTMLElement {
    const row = document.createElement("li");
    row.className = "displayItem";
    row.draggable = true;
    row.dataset.name = item.name;
    const name = document.createElement("span");
    name.className = "displayItemName";
    name.textContent = item.name;
    row.append(name);
    if (column !== "other") {
      const remove = document.createElement("button");
      remove.type = "button";
      remove.className = "close removeDisplayItem";
      remove.textContent = "\u00d7";
      remove.addEventListener("click", () => this.moveItem(item.name, "other", null));
      row.append(remove);
      this.makeDropTarget(row, () => this.dropOn(column, item.name));
    }
    row.addEventListener("dragstart", (event) => {
      this.dragging = item.name;
      const transfer = (event as DragEvent).dataTransfer;
      if (transfer) {
        transfer.effectAllowed = "move";
        transfer.setData("text/plain", item.name);
      }
    });
    row.addEventListener("dragend", () => (this.dragging = null));
    return row;
  }

  private redraw(): void {
    for (const column of ["left", "right"] as Column[]) {
      const list = this.lists[column];
      list.replaceChildren(...(column === "left" ? this.left : this.right).map((item) => this.renderItem(item, column)));
      const target = document.createElement("li");
      target.className = "dropTarget";
      target.textContent = "DROP TO ADD AN ITEM";
      list.append(target);
    }
    this.lists.other.replaceChildren(...this.others().map((item) => this.renderItem(item, "other")));
  }

  columnNames(column: Column | "other"): string[] {
    return [...this.lists[column].querySelectorAll(".displayItemName")].map((n) => n.textContent ?? "");
  }

  private send(): void {
    this.storeColumns();
    sendToNative("updateDisplaySettings", JSON.stringify(this.settings));
  }

  protected submit(): void {
    this.close();
    if (this.submitted) return;
    this.submitted = true;
    this.send();
  }
}
