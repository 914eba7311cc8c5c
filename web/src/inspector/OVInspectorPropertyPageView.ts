// The "Values" tab: the selection's tags as tokens, completed from every tag of the timeline, and
// one field per template property. Fields send what was typed when they are left; boxes and
// drop-downs send at once.
import $ from "jquery";
import { OVDropdown } from "../controls/OVDropdown";
import { kNoTypingClass } from "../controls/OVFieldFocus";
import { loadTokenfield } from "../controls/OVTokenfield";
import { el, memberById, sendToNative } from "./OVInspectorBridge";
import type { OVInspectorModel, OVRecord } from "./OVInspectorModel";

let autocompleteLoaded = false;

// jQuery UI's widgets find jQuery as a global; the page's one jQuery must be the one they extend.
function loadAutocomplete(): void {
  if (autocompleteLoaded) return;
  const globals = globalThis as any;
  globals.jQuery ??= $;
  globals.$ ??= $;
  /* eslint-disable @typescript-eslint/no-require-imports */
  require("jquery-ui/ui/version");
  require("jquery-ui/ui/keycode");
  require("jquery-ui/ui/position");
  require("jquery-ui/ui/unique-id");
  require("jquery-ui/ui/widget");
  require("jquery-ui/ui/widgets/menu");
  require("jquery-ui/ui/widgets/autocomplete");
  /* eslint-enable @typescript-eslint/no-require-imports */
  autocompleteLoaded = true;
}

export const kMinimumLastBoxHeight = 120;

interface Pending {
  propertyId: string;
  text: string;
  ids: string;
  // What the field showed before the typing: the value every event of the selection holds.
  before: string;
}

interface PropertyField {
  property: OVRecord;
  type: string;
  input?: HTMLInputElement | HTMLTextAreaElement;
  dropdown?: OVDropdown;
  // The text the field was last filled with from the inspector data.
  shown: string;
}

// A value as the field shows it.
export function shownValue(type: string, value: unknown): string {
  if (value === undefined || value === null || value === "") return "";
  const text = String(value);
  if (type === "number" || type === "percentage") {
    const n = parseInt(text, 10);
    return Number.isNaN(n) ? "" : String(n);
  }
  if (type === "currency") {
    const n = parseFloat(text);
    return Number.isNaN(n) ? "" : n.toFixed(2);
  }
  return text;
}

export class OVInspectorPropertyPageView {
  element: HTMLElement;
  tagInput: HTMLInputElement;
  private tagHolder: HTMLElement;
  private fieldsElement: HTMLElement;
  fields = new Map<string, PropertyField>();
  pending: Pending | null = null;
  // Token events raised while the page fills the field itself send nothing.
  private filling = false;
  private tagsShown: string[] = [];

  constructor(private model: OVInspectorModel) {
    this.element = el("div", "ovInspectorPage ovInspectorPropertyPage");
    const tags = el("div", "ovInspectorField ovInspectorTags");
    tags.append(el("label", "ovInspectorLabel", "Tags"));
    this.tagHolder = el("div", "ovInspectorTagHolder");
    this.tagInput = el("input", "ovInspectorTagInput");
    this.tagInput.type = "text";
    this.tagHolder.append(this.tagInput);
    tags.append(this.tagHolder);
    this.fieldsElement = el("div", "ovInspectorPropertyFields");
    this.element.append(tags, this.fieldsElement);
    this.buildTokenfield();
  }

  private ids(): string {
    return this.model.eventIds().join(",");
  }

  private data(): OVRecord {
    return this.model.eventData();
  }

  private buildTokenfield(): void {
    loadTokenfield();
    const $input = $(this.tagInput) as any;
    $input.on("tokenfield:createdtoken", (event: any) => {
      if (this.filling) return;
      const value = String(event.attrs?.value ?? "");
      if (value !== "") sendToNative("selectedEventsAddTags", this.ids(), value);
    });
    $input.on("tokenfield:removedtoken", (event: any) => {
      if (this.filling) return;
      const attrs = Array.isArray(event.attrs) ? event.attrs : [event.attrs];
      for (const one of attrs) if (one && one.value !== undefined) sendToNative("selectedEventsRemoveTag", this.ids(), String(one.value));
    });
    // An edited token: its old text goes now; the new text comes back as a created token.
    $input.on("tokenfield:edittoken", (event: any) => {
      if (this.filling) return;
      sendToNative("selectedEventsRemoveTag", this.ids(), String(event.attrs?.value ?? ""));
    });
    $input.tokenfield({ createTokensOnBlur: true });
    $input.data("bs.tokenfield").$copyHelper.addClass(kNoTypingClass);
    // Completion is attached when the tag field is first used: each instance listens on the whole
    // document, and a panel that is never typed in needs none.
    const typed = $input.data("bs.tokenfield").$input;
    typed.one("focus", () => {
      loadAutocomplete();
      typed.autocomplete({ source: (request: { term: string }, respond: (list: string[]) => void) => respond(this.completions(request.term)), delay: 0, minLength: 1 });
    });
  }

  // The text field of the tag tokens, where tags are typed.
  tagTypingField(): HTMLInputElement {
    return ($(this.tagInput) as any).data("bs.tokenfield").$input[0];
  }

  completions(term: string): string[] {
    const all: unknown[] = this.model.get("tags") ?? [];
    const text = term.toLowerCase();
    return all.map(String).filter((tag) => tag.toLowerCase().startsWith(text) && !this.tagsShown.includes(tag));
  }

  tokens(): string[] {
    return (($(this.tagInput) as any).tokenfield("getTokens") as { value: string }[]).map((t) => t.value);
  }

  // The template's properties, in template order.
  rebuild(): void {
    this.commitPending();
    this.fields.clear();
    const properties: OVRecord[] = [...(this.model.template().properties ?? [])].sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
    const rows = properties.map((property) => this.buildField(property));
    this.fieldsElement.replaceChildren(...rows);
    this.refresh();
  }

  private buildField(property: OVRecord): HTMLElement {
    const id = String(property.propertyId);
    const type = String(property.type ?? "text");
    const row = el("div", "ovInspectorField ovInspectorProperty ovInspectorProperty-" + type);
    row.dataset.propertyId = id;
    row.append(el("label", "ovInspectorLabel", property.name));
    const field: PropertyField = { property, type, shown: "" };
    if (type === "list") {
      const options = [{ name: "None", value: "" }, ...((property.options ?? []) as OVRecord[]).map((o) => ({ name: String(o.name), value: String(o.uuid) }))];
      const dropdown = new OVDropdown(null, options);
      dropdown.on("change", (value: string) => sendToNative("selectedEventsValueChanged", this.ids(), value ?? "", id));
      field.dropdown = dropdown;
      row.append(dropdown.element);
    } else if (type === "boolean") {
      const box = el("input", "ovInspectorCheckbox");
      box.type = "checkbox";
      box.addEventListener("change", () => sendToNative("selectedEventsValueChanged", this.ids(), box.checked ? "1" : "0", id));
      field.input = box;
      row.append(box);
    } else {
      const multiline = type === "multitext" || type === "richtext";
      const input = multiline ? el("textarea", "ovInspectorMultiline") : el("input", "ovInspectorInput");
      if (!multiline) {
        const single = input as HTMLInputElement;
        const numeric = ["number", "percentage", "decimal", "currency"].includes(type);
        single.type = numeric ? "number" : "text";
        if (type === "decimal" || type === "currency") single.step = "any";
        single.addEventListener("keydown", (event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            single.blur();
          }
        });
      }
      input.addEventListener("input", () => (this.pending = { propertyId: id, text: input.value, ids: this.ids(), before: field.shown }));
      input.addEventListener("blur", () => this.commitPending());
      field.input = input;
      row.append(input);
    }
    this.fields.set(id, field);
    return row;
  }

  // A text typed back to what the field showed changes nothing: sending it would still record a
  // change, one that an Undo then takes back without a visible effect and that empties the redo
  // list.
  commitPending(): void {
    const pending = this.pending;
    this.pending = null;
    if (pending && pending.text !== pending.before) sendToNative("selectedEventsValueChanged", pending.ids, pending.text, pending.propertyId);
  }

  // The selection's values and tags.
  refresh(): void {
    this.commitPending();
    const data = this.data();
    const enabled = data.enabled === true;
    const values: OVRecord = data.values ?? {};
    const allow: OVRecord = data.allowEditProperty ?? {};
    for (const [id, field] of this.fields) {
      const value = memberById<OVRecord>(values, id)?.value;
      const editable = enabled && memberById(allow, id) === true;
      if (field.dropdown) {
        field.dropdown.setValue(value === undefined || value === null ? "" : String(value));
        field.dropdown.setDisabled(!enabled);
      } else if (field.input && field.input.type === "checkbox") {
        (field.input as HTMLInputElement).checked = value === "1" || value === 1 || value === true || value === "true";
        field.input.disabled = !editable;
      } else if (field.input) {
        field.shown = shownValue(field.type, value);
        field.input.value = field.shown;
        field.input.disabled = !editable;
        field.input.readOnly = !editable;
      }
    }
    this.showTags(Array.isArray(data.tags) ? data.tags.map(String) : [], enabled);
  }

  private showTags(tags: string[], enabled: boolean): void {
    const $input = $(this.tagInput) as any;
    this.filling = true;
    try {
      this.tagsShown = tags;
      $input.tokenfield("setTokens", tags.map((tag) => ({ value: tag, label: tag })));
      $input.tokenfield(enabled ? "enable" : "disable");
    } finally {
      this.filling = false;
    }
  }

  // The last multi-line box reaches the bottom of the panel, never below its minimum height.
  resizeLastBox(panelBottom: number): void {
    const boxes = this.fieldsElement.querySelectorAll<HTMLTextAreaElement>("textarea");
    const last = boxes[boxes.length - 1];
    if (!last) return;
    const top = last.getBoundingClientRect().top;
    last.style.height = Math.max(kMinimumLastBoxHeight, Math.floor(panelBottom - top - 12)) + "px";
  }
}
