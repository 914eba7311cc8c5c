// The filter bar over the timeline: the document's filter as a row of conditions, an inline
// editor that adds one (logic, negation, field and value, the last two completed from lists),
// and the menu of saved filters. Native code holds and applies the filter; the bar sends the
// user's changes and redraws when an update brings a new "filters" list.
import type { OVInspectorModel } from "../inspector/OVInspectorModel";
import { OVContextMenu, OVMenuItem, menuItem } from "../toolbar/OVMenuWidget";
import { OVAutoSuggestField, OVSuggestLookup } from "./OVAutoSuggestField";

type Record_ = Record<string, any>;

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId: number;
  mainApp?: { adjustFilterBar(animated: boolean): void; showSaveFilterModal(): void } | null;
}

function page(): PageGlobals {
  return window as unknown as PageGlobals;
}

function send(name: string, ...args: unknown[]): void {
  const bridge = page().ApplicationInterface;
  const call = bridge ? bridge[name] : undefined;
  if (typeof call === "function") call.call(bridge, page().timelineDocumentId, ...args);
}

const kFixedFields = ["Title", "Color", "Entity", "Tag", "Duration"];
const kDefaultControlHeight = 31;

function element(tag: string, attributes: Record<string, string> = {}, text?: string): HTMLElement {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

function firstMatch(list: string[], text: string): string | null {
  if (text === "") return null;
  const lower = text.toLowerCase();
  return list.find((entry) => entry.toLowerCase().startsWith(lower)) ?? null;
}

// A selector of two words (AND/OR, HAS/NOT): the shown word opens a list of both.
class OVWordSelector {
  element: HTMLElement;
  shown: HTMLElement;
  list: HTMLElement;
  value: string;
  private words: string[];
  onOpen: () => void = () => {};

  constructor(id: string, words: string[]) {
    this.words = words;
    this.value = words[0];
    this.element = element("div", { id, class: "filterBarSelector" });
    this.shown = element("span", { class: "filterBarSelectorValue", tabindex: "0" }, this.value);
    this.list = element("ul", { class: "filterBarSelectorList" });
    this.list.style.display = "none";
    for (const word of words) {
      const item = element("li", {}, word);
      item.addEventListener("mousedown", (event) => {
        event.preventDefault();
        this.choose(word);
      });
      this.list.appendChild(item);
    }
    this.element.append(this.shown, this.list);
    this.shown.addEventListener("mousedown", (event) => event.preventDefault());
    this.shown.addEventListener("click", () => (this.isOpen() ? this.close() : this.open()));
  }

  isOpen(): boolean {
    return this.list.style.display !== "none";
  }

  open(): void {
    this.onOpen();
    for (const item of this.list.children) {
      const current = item.textContent === this.value;
      item.classList.toggle("active", current);
      item.classList.toggle("highlight", current);
    }
    // Over the page, since the bar clips what leaves it.
    const box = this.shown.getBoundingClientRect();
    this.list.style.left = box.left + "px";
    this.list.style.top = box.bottom + "px";
    this.list.style.display = "";
    this.list.classList.add("open");
  }

  close(): void {
    this.list.style.display = "none";
    this.list.classList.remove("open");
  }

  choose(word: string): void {
    this.set(word);
    this.close();
  }

  set(word: string): void {
    this.value = this.words.includes(word) ? word : this.words[0];
    this.shown.textContent = this.value;
  }
}

export class OVFilterBarView {
  element: HTMLElement | null;
  inspectorModel: OVInspectorModel;
  control: HTMLElement;
  items: HTMLElement;
  editor: HTMLElement;
  form: HTMLFormElement;
  manageIcon: HTMLElement;
  clearIcon: HTMLElement;
  addButton: HTMLElement;
  logicSelector: OVWordSelector;
  negateSelector: OVWordSelector;
  scopeField: OVAutoSuggestField;
  valueField: OVAutoSuggestField;
  manageMenu: OVContextMenu | null = null;
  savedFilterNames: string[] = [];
  backdrop: HTMLElement | null = null;
  private cachedScopeList: string[] | null = null;

  constructor(container: HTMLElement | null, inspectorModel: OVInspectorModel) {
    this.element = container;
    this.inspectorModel = inspectorModel;

    this.control = element("div", { class: "filterControl" });
    this.manageIcon = element("i", { class: "fa fa-cog filterIcon manageFilterIcon", title: "Saved Filters" });
    const wrapper = element("div", { class: "filterBarWrapper" });
    this.items = element("div", { id: "filterBarItems" });
    this.editor = element("div", { id: "filterBarInlineAdd" });
    this.form = element("form", { id: "filterBarInlineAddForm", autocomplete: "off" }) as HTMLFormElement;
    this.logicSelector = new OVWordSelector("filterBarInlineAddLogic", ["AND", "OR"]);
    this.negateSelector = new OVWordSelector("filterBarInlineAddNegate", ["HAS", "NOT"]);
    const scope = element("div", { id: "filterBarInlineAddScope" });
    const value = element("div", { id: "filterBarInlineAddValue" });
    this.addButton = element("button", { id: "filterBarInlineAddButton", type: "button", class: "fa fa-plus-circle", title: "Add" });
    const submit = element("input", { type: "submit", class: "hiddenSubmit" });
    submit.style.display = "none";
    this.form.append(this.logicSelector.element, this.negateSelector.element, scope, element("span", { class: "filterBarColon" }, ":"), value, this.addButton, submit);
    this.editor.appendChild(this.form);
    wrapper.append(this.items, this.editor);
    this.clearIcon = element("i", { class: "fa fa-times-circle filterIcon filterClear clearFilterIcon", title: "Clear Filter" });
    this.control.append(this.manageIcon, wrapper, this.clearIcon);
    container?.appendChild(this.control);

    this.scopeField = new OVAutoSuggestField(scope);
    this.valueField = new OVAutoSuggestField(value);
    this.scopeField.setPlaceholderText("", "Field");
    this.valueField.setPlaceholderText("", "Value");
    this.scopeField.setLookupFunction((text) => this.scopeLookup(text));
    this.valueField.setLookupFunction((text) => this.valueLookup(text));
    this.scopeField.setOnGoToNextField(() => this.valueField.frontInput.focus());
    this.valueField.setOnGoToNextField(() => this.addButton.focus());
    this.scopeField.setOnFocus(() => {
      this.valueField.hideList();
      this.closeSelectors();
      this.scopeField.setOptions(this.scopeList());
    });
    this.valueField.setOnFocus(() => {
      this.scopeField.hideList();
      this.closeSelectors();
      this.valueField.setOptions(this.createValueList(this.scopeField.values().suggestion));
    });
    this.logicSelector.onOpen = () => this.closeListsBesides(this.logicSelector);
    this.negateSelector.onOpen = () => this.closeListsBesides(this.negateSelector);

    this.editor.addEventListener("focusin", () => this.enterEditor());
    this.logicSelector.shown.addEventListener("click", () => this.enterEditor());
    this.negateSelector.shown.addEventListener("click", () => this.enterEditor());
    this.addButton.addEventListener("click", () => this.addCondition());
    this.form.addEventListener("submit", (event) => {
      event.preventDefault();
      this.addCondition();
    });
    this.clearIcon.addEventListener("click", () => {
      for (const item of this.filters()) send("removeFilterItemWithId", item.uniqueId);
    });
    this.manageIcon.addEventListener("click", () => this.manageClicked());

    const timeline = inspectorModel.timeline;
    timeline?.on("change:filters", () => {
      this.renderItems();
      this.adjust();
    });
    inspectorModel.on("change:template", () => (this.cachedScopeList = null));
    this.renderItems();
  }

  // The outer height of the filter control, which the bar's height follows.
  controlOuterHeight(): number {
    return this.control.offsetHeight || kDefaultControlHeight;
  }

  filters(): Record_[] {
    return (this.inspectorModel.timeline?.get("filters") as Record_[] | undefined) ?? [];
  }

  private adjust(): void {
    page().mainApp?.adjustFilterBar(false);
  }

  // Items.

  renderItems(): void {
    this.items.textContent = "";
    this.filters().forEach((filter, index) => {
      if (index > 0) this.items.appendChild(element("span", { class: "filterBarLogic" }, String(filter.logic ?? "")));
      const item = element("span", { class: "filterBarItem" });
      if (filter.negate) item.appendChild(element("span", { class: "filterNegate" }, String(filter.negate)));
      item.appendChild(element("span", { class: "filterScope" }, String(filter.scope ?? "")));
      item.appendChild(element("span", { class: "filterValue" }, String(filter.value ?? "")));
      const remove = element("a", { class: "remove", tabindex: "-1" }, "×");
      remove.addEventListener("click", () => send("removeFilterItemWithId", filter.uniqueId));
      item.appendChild(remove);
      this.items.appendChild(item);
    });
    this.updateLogicVisibility();
  }

  // The first condition has nothing to join to.
  private updateLogicVisibility(): void {
    this.logicSelector.element.style.display = this.filters().length === 0 ? "none" : "";
  }

  // Field names and values.

  template(): Record_ {
    return (this.inspectorModel.get("template") as Record_ | undefined) ?? {};
  }

  scopeList(): string[] {
    if (this.cachedScopeList) return this.cachedScopeList;
    const template = this.template();
    const names = [...kFixedFields];
    for (const property of template.properties ?? []) names.push(String(property.name));
    for (const type of template.types ?? []) {
      names.push(String(type.name));
      for (const role of type.roles ?? []) if (role.name !== type.name) names.push(String(role.name));
    }
    for (const range of template.rangeProperties ?? []) names.push(String(range.name));
    // Plain text order: by UTF-16 code units, as the engine's own sort compares.
    names.sort();
    this.cachedScopeList = names;
    return names;
  }

  private entityNames(typeName?: string): string[] {
    const entities = this.inspectorModel.timeline?.entities();
    if (!entities) return [];
    return entities.models.filter((entity) => typeName === undefined || entity.get("type") === typeName).map((entity) => String(entity.get("name") ?? ""));
  }

  createValueList(field: string): string[] {
    const template = this.template();
    if (field === "Color") return (template.colors ?? []).map((color: Record_) => String(color.name));
    if (field === "Entity") return [...this.entityNames(), "None"];
    if (field === "Tag") return ((this.inspectorModel.get("tags") as unknown[] | undefined) ?? []).map(String);
    const type = (template.types ?? []).find((t: Record_) => t.name === field || (t.roles ?? []).some((role: Record_) => role.name === field));
    if (type) return [...this.entityNames(String(type.name)), "None"];
    const property = (template.properties ?? []).find((p: Record_) => p.name === field);
    if (property?.type === "boolean") return ["Yes", "No"];
    if (property?.type === "list") return [...(property.options ?? []).map((option: Record_) => String(option.name)), "None"];
    return [];
  }

  scopeLookup(text: string): OVSuggestLookup {
    const list = this.scopeList();
    return { match: firstMatch(list, text), list };
  }

  valueLookup(text: string): OVSuggestLookup {
    const list = this.createValueList(this.scopeField.values().suggestion);
    // A field without a list (a text property) takes any value.
    if (list.length === 0) return { match: text, list: [text] };
    return { match: firstMatch(list, text), list };
  }

  // Adding a condition.

  addCondition(): void {
    const scope = this.scopeField.values();
    const value = this.valueField.values();
    const logic = this.logicSelector.value + (this.negateSelector.value === "NOT" ? " NOT" : "");
    if (scope.valid && value.valid) {
      send("addFilterItem", scope.suggestion, value.suggestion, logic);
      this.leaveEditor();
      this.scopeField.clear();
      this.valueField.clear();
      this.logicSelector.set("AND");
      this.negateSelector.set("HAS");
      return;
    }
    const invalid = scope.valid ? this.valueField : this.scopeField;
    invalid.frontInput.classList.add("error");
    invalid.frontInput.focus();
  }

  // The editor: focus marks it and lays a backdrop over the page; leaving closes every list.

  enterEditor(): void {
    this.editor.classList.add("focus");
    this.updateLogicVisibility();
    if (!this.backdrop) {
      this.backdrop = element("div", { class: "filterBackdrop" });
      this.backdrop.addEventListener("mousedown", (event) => {
        event.preventDefault();
        this.leaveEditor();
      });
      document.body.appendChild(this.backdrop);
    }
    this.adjust();
  }

  leaveEditor(): void {
    this.editor.classList.remove("focus");
    this.backdrop?.remove();
    this.backdrop = null;
    this.scopeField.hideList();
    this.valueField.hideList();
    this.closeSelectors();
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && this.editor.contains(focused)) focused.blur();
    this.adjust();
  }

  private closeSelectors(): void {
    this.logicSelector.close();
    this.negateSelector.close();
  }

  private closeListsBesides(selector: OVWordSelector): void {
    this.scopeField.hideList();
    this.valueField.hideList();
    (selector === this.logicSelector ? this.negateSelector : this.logicSelector).close();
  }

  // Saved filters.

  configureManageFilterMenu(names: unknown): void {
    const list = typeof names === "string" ? (JSON.parse(names) as unknown) : names;
    this.savedFilterNames = Array.isArray(list) ? list.map(String) : [];
    this.manageMenu ??= this.createManageMenu();
    this.manageMenu.hide();
    const entries = (prefix: string) => this.savedFilterNames.map((name, index) => menuItem(prefix + index, name));
    const load: OVMenuItem = { ...menuItem("loadMenu", "Load"), children: entries("load"), enabled: this.savedFilterNames.length > 0 };
    const remove: OVMenuItem = { ...menuItem("deleteMenu", "Delete"), children: entries("delete"), enabled: this.savedFilterNames.length > 0 };
    this.manageMenu.items = [menuItem("save", "Save..."), load, remove];
  }

  private createManageMenu(): OVContextMenu {
    const menu = new OVContextMenu();
    menu.onChoose = (id) => this.manageMenuChosen(id);
    return menu;
  }

  private manageMenuChosen(id: string): void {
    if (id === "save") {
      page().mainApp?.showSaveFilterModal();
      return;
    }
    const entry = this.manageMenu?.find(id);
    if (!entry) return;
    if (/^load\d+$/.test(id)) send("loadSavedFilter", entry.text);
    else if (/^delete\d+$/.test(id)) send("deleteSavedFilter", entry.text);
  }

  manageClicked(): void {
    const menu = this.manageMenu;
    if (!menu) {
      // Native code answers with the saved names, which create the menu.
      send("manageFilters");
      return;
    }
    const save = menu.find("save");
    if (save) save.enabled = this.filters().length > 0;
    setTimeout(() => {
      const box = this.manageIcon.getBoundingClientRect();
      menu.showAt(box.left + window.scrollX, box.bottom + window.scrollY, [this.manageIcon]);
    }, 0);
  }

  // The manage icon's "left right bottom top", or empty when it is not laid out.
  boundsForManageIcon(): string {
    const box = this.manageIcon.getBoundingClientRect();
    if (!box.width && !box.height) return "";
    return [box.left, box.right, box.bottom, box.top].join(" ");
  }
}
