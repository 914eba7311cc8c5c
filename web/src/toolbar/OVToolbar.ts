// The page's menu bar and toolbar, built from the command tables, with the keyboard shortcuts.
// Every click, chosen entry or shortcut goes to native code as toolbarItemClick 10 ms later;
// native code enables, disables and sets the state of items through the main app.
import { Mousetrap } from "./OVKeys";
import { OVMenuBar, OVMenuItem, OVPopupMenu, closeOpenMenus, menuItem, menuSeparator } from "./OVMenuWidget";
import type { OVCommand } from "./OVToolbarCommands";
import { armTypeAheadCatcher, commandOpensTypingDialog } from "../dialogs/OVTypeAheadCatcher";
import { keepsDocumentKeys, leaveFocusedField } from "../controls/OVFieldFocus";

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId: number;
  isOrvelWebExport: boolean;
  mainApp?: {
    formInputHasFocus(): boolean;
    setUnitScale(value: unknown): void;
    zoomIn(): void;
    zoomOut(): void;
    findFirst(text: string): void;
    bindKeys(): void;
    timelineView: Record<string, any>;
  } | null;
}

function page(): PageGlobals {
  return window as unknown as PageGlobals;
}

function bridgeFunction(name: string): ((...args: unknown[]) => void) | null {
  const bridge = page().ApplicationInterface;
  const call = bridge ? bridge[name] : undefined;
  return typeof call === "function" ? call.bind(bridge) : null;
}

function send(name: string, ...args: unknown[]): void {
  bridgeFunction(name)?.(page().timelineDocumentId, ...args);
}

const kClickDelayMilliseconds = 10;
const kDocumentHistoryCommands = ["undo", "redo"];
const kGapPixels = 25;
const kSliderPositions = 100;
const kDefaultSliderWidth = 250;
// The maker's home page, which "Powered by Orvel Timeline" opens in the web copy.
export const kHomePage = ORVEL_MAKER_ORIGIN + "/";

// The page's icon symbols stand in for a toolbar image the resources do not hold yet.
const kImageSymbols: Record<string, string> = {
  "AddEvent.png": "add",
  "AddEntity.png": "person",
  "Delete.png": "trash",
  "Cog.png": "cog",
  "Entities.png": "organisation",
  "Paintbrush.png": "eye",
  "FindPrevious.png": "left",
  "FindNext.png": "right",
  "ZoomOut.png": "minus",
  "ZoomIn.png": "plus",
  "TimelineView.png": "calendar",
  "RelationshipView.png": "grid",
  "Lane.png": "basic",
  "Filter.png": "filter",
  "Bell.png": "notificationsEmpty",
  "Inspector.png": "info",
  "orvelIcon.png": "clock",
};

export type OVToolbarItemKind = "button" | "buttonSelect" | "buttonTwoState" | "input" | "slider" | "separator" | "spacer" | "gap";

export interface OVToolbarItem {
  id: string;
  kind: OVToolbarItemKind;
  command: OVCommand | null;
  element: HTMLElement;
  enabled: boolean;
  state: boolean;
  options: OVMenuItem[];
  field: HTMLInputElement | null;
  slider: HTMLInputElement | null;
}

// Key texts as the key library reads them: lower case, "+" between the keys ("Ctrl-Backspace"
// is written with a hyphen in the tables).
export function keyTextForBinding(text: string): string {
  return text.toLowerCase().replace(/(ctrl|shift|alt|meta)-(?=.)/g, "$1+");
}

function shortcutTexts(command: OVCommand): string[] {
  if (command.shortcut === undefined) return [];
  return Array.isArray(command.shortcut) ? command.shortcut : [command.shortcut];
}

function firstShortcut(command: OVCommand): string {
  return shortcutTexts(command)[0] ?? "";
}

function optionItems(options: OVCommand[] | undefined, nextSeparatorId: () => string): OVMenuItem[] {
  return (options ?? []).map((option) =>
    option.identifier === "-" ? menuSeparator(nextSeparatorId()) : { ...menuItem(option.identifier, option.text ?? "", firstShortcut(option)), children: optionItems(option.options, nextSeparatorId) },
  );
}

interface Binding {
  keys: string;
  global: boolean;
  identifier: string;
  run: () => void;
}

export class OVToolbar {
  element: HTMLElement;
  menuBar: OVMenuBar;
  isWeb: boolean;
  toolbarCommands: OVCommand[] = [];
  menuCommands: OVCommand[] = [];
  // Every menu entry identifier, at any depth, separators excluded.
  menuIdentifiers: string[] = [];
  items: OVToolbarItem[] = [];
  // Slider positions run 0 to 100; the unit-scale range (minimum, maximum) maps onto them.
  sliderRange: { minimum: number; maximum: number; step: number } | null = null;

  private left: HTMLElement;
  private right: HTMLElement;
  private group: HTMLElement;
  private separatorCount = 0;
  private spacerCount = 0;
  private gapCount = 0;
  private menuSeparatorCount = 0;
  private optionSeparatorCount = 0;
  private globalKeys: string[] = [];
  private openList: OVPopupMenu | null = null;

  constructor(toolbarElement: HTMLElement, menuElement: HTMLElement | null, isWeb = false) {
    this.isWeb = isWeb;
    this.element = toolbarElement;
    this.element.classList.add("ovToolbar");
    this.element.textContent = "";
    this.left = document.createElement("div");
    this.left.className = "ovToolbarGroup ovToolbarLeft";
    this.right = document.createElement("div");
    this.right.className = "ovToolbarGroup ovToolbarRight";
    this.element.append(this.left, this.right);
    this.group = this.left;
    this.menuBar = new OVMenuBar(menuElement ?? document.createElement("div"));
    this.menuBar.onChoose = (id) => this.itemClick(id);
    window.addEventListener("resize", () => this.resize());
  }

  // Building.

  setMenuCommands(commands: OVCommand[]): void {
    closeOpenMenus();
    this.menuBar.clear();
    this.menuSeparatorCount = 0;
    this.menuCommands = commands;
    this.menuIdentifiers = [];
    const build = (command: OVCommand): OVMenuItem => {
      this.menuIdentifiers.push(command.identifier);
      const item = menuItem(command.identifier, command.text ?? "", firstShortcut(command));
      item.children = (command.options ?? []).map((child) => (child.identifier === "-" ? menuSeparator(this.nextMenuSeparatorId()) : build(child)));
      return item;
    };
    this.menuBar.setItems(commands.map(build));
    this.mapAllShortcuts();
    this.resize();
  }

  private nextMenuSeparatorId(): string {
    return "sep" + ++this.menuSeparatorCount;
  }

  setToolbarCommands(commands: OVCommand[]): void {
    this.closeList();
    this.left.textContent = "";
    this.right.textContent = "";
    this.group = this.left;
    this.items = [];
    this.separatorCount = this.spacerCount = this.gapCount = 0;
    this.toolbarCommands = commands;
    let afterGap = false;
    commands.forEach((command, index) => {
      if (!command.type) {
        this.addItem("gap" + ++this.gapCount, "gap", null);
        afterGap = true;
        return;
      }
      if (index > 0 && !command.noSep && !afterGap) this.addItem("sep" + ++this.separatorCount, "separator", null);
      afterGap = false;
      this.addItem(command.identifier, command.type, command);
      if (command.center) {
        this.addItem("spacer" + ++this.spacerCount, "spacer", null);
        this.group = this.right;
      }
    });
    this.mapAllShortcuts();
    this.resize();
  }

  // The identifiers of the toolbar's items in order, generated ones included.
  itemIdentifiers(): string[] {
    return this.items.map((item) => item.id);
  }

  item(identifier: string): OVToolbarItem | null {
    return this.items.find((item) => item.id === identifier && item.command !== null) ?? null;
  }

  private addItem(id: string, kind: OVToolbarItemKind, command: OVCommand | null): void {
    const element = document.createElement("div");
    element.dataset.id = id;
    const item: OVToolbarItem = { id, kind, command, element, enabled: true, state: false, options: [], field: null, slider: null };
    switch (kind) {
      case "separator":
        element.className = "ovToolbarSeparator";
        break;
      case "gap":
        element.className = "ovToolbarGap";
        element.style.width = kGapPixels + "px";
        break;
      case "spacer":
        element.className = "ovToolbarSpacer";
        break;
      case "input":
        this.buildInput(item);
        break;
      case "slider":
        this.buildSlider(item);
        break;
      default:
        this.buildButton(item);
    }
    this.items.push(item);
    // The spacer is the flexible space between the two groups.
    if (kind === "spacer") this.element.insertBefore(element, this.right);
    else this.group.appendChild(element);
  }

  private buildButton(item: OVToolbarItem): void {
    const command = item.command!;
    const element = item.element;
    element.className = "ovToolbarButton";
    element.classList.add(item.kind === "buttonSelect" ? "ovToolbarSelect" : item.kind === "buttonTwoState" ? "ovToolbarTwoState" : "ovToolbarPlain");
    element.tabIndex = -1;
    element.title = command.text ?? "";
    if (command.image) {
      const image = document.createElement("img");
      image.className = "ovToolbarImage";
      image.alt = "";
      image.addEventListener("error", () => this.showSymbolFor(element, command.image!), { once: true });
      element.appendChild(image);
    }
    if (this.isWeb && command.text) {
      const label = document.createElement("span");
      label.className = "ovToolbarLabel";
      label.textContent = command.text;
      element.appendChild(label);
    }
    if (item.kind === "buttonSelect") {
      const arrow = document.createElement("span");
      arrow.className = "ovToolbarArrow";
      element.appendChild(arrow);
      item.options = optionItems(command.options, () => "optionSep" + ++this.optionSeparatorCount);
    }
    element.addEventListener("mousedown", (event) => event.preventDefault());
    element.addEventListener("click", () => this.buttonClicked(item));
    this.updateButtonImage(item);
  }

  // A missing image shows the page's own symbol for it, so the button keeps its face.
  private showSymbolFor(element: HTMLElement, image: string): void {
    const symbol = kImageSymbols[image];
    const old = element.querySelector(".ovToolbarImage");
    if (!symbol || !old) return;
    const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
    svg.setAttribute("class", "ovToolbarImage ovToolbarSymbol");
    const use = document.createElementNS("http://www.w3.org/2000/svg", "use");
    use.setAttribute("href", "#" + symbol);
    svg.appendChild(use);
    old.replaceWith(svg);
  }

  private updateButtonImage(item: OVToolbarItem): void {
    const command = item.command;
    const image = item.element.querySelector("img.ovToolbarImage") as HTMLImageElement | null;
    if (!command || !image) return;
    const file = !item.enabled && command.disabledImage ? command.disabledImage : command.image;
    const src = "images/" + file;
    if (image.getAttribute("src") !== src) image.setAttribute("src", src);
  }

  private buildInput(item: OVToolbarItem): void {
    const command = item.command!;
    const element = item.element;
    element.className = "toolbarSearch";
    element.id = "toolbarText-" + command.identifier;
    element.title = command.text ?? "";
    const icon = document.createElement("span");
    icon.className = "toolbarSearchIcon";
    const field = document.createElement("input");
    field.type = "text";
    field.id = "toolbarText-" + command.identifier + "-input";
    field.placeholder = command.placeholder ?? "";
    field.autocomplete = "off";
    field.spellcheck = false;
    const clear = document.createElement("span");
    clear.id = "toolbarText-" + command.identifier + "-clear";
    clear.className = "toolbarSearchClear searchClearHidden";
    clear.textContent = "×";
    element.append(icon, field, clear);
    item.field = field;

    const sendText = (text: string) => this.textInput(command.identifier, text);
    const clearError = () => field.classList.remove("searchError");
    const showClear = () => clear.classList.toggle("searchClearHidden", field.value === "");
    field.addEventListener("focus", () => field.select());
    field.addEventListener("keydown", (event) => {
      if (event.keyCode === 13 || event.key === "Enter") {
        sendText(field.value);
        field.select();
      } else if (event.keyCode === 27 || event.key === "Escape") {
        field.value = "";
        showClear();
        field.blur();
        sendText("");
        clearError();
      }
    });
    field.addEventListener("input", () => {
      clearError();
      showClear();
      if (field.value === "") sendText("");
    });
    field.addEventListener("blur", () => {
      if (field.value !== "") return;
      sendText("");
      clearError();
    });
    clear.addEventListener("mousedown", (event) => event.preventDefault());
    clear.addEventListener("click", () => {
      field.value = "";
      showClear();
      field.blur();
      sendText("");
      clearError();
    });
  }

  private buildSlider(item: OVToolbarItem): void {
    const command = item.command!;
    const element = item.element;
    element.className = "ovToolbarSlider";
    element.title = command.text ?? "";
    const slider = document.createElement("input");
    slider.type = "range";
    slider.min = String(command.minValue ?? 0);
    slider.max = String(command.maxValue ?? kSliderPositions);
    slider.step = "1";
    slider.value = "50";
    slider.style.width = (command.maxWidth ?? kDefaultSliderWidth) + "px";
    slider.addEventListener("input", () => this.applySliderPosition(Number(slider.value)));
    element.appendChild(slider);
    item.slider = slider;
  }

  // Clicks.

  private buttonClicked(item: OVToolbarItem): void {
    if (!item.enabled) return;
    if (item.kind === "buttonTwoState") {
      this.setItemState(item, !item.state);
      send("toolbarItemStateChange", item.id, item.state);
    } else if (item.kind === "buttonSelect") {
      this.openOptions(item);
    } else {
      this.itemClick(item.id);
    }
  }

  private openOptions(item: OVToolbarItem): void {
    if (this.openList?.isOpen() && this.openList.items === item.options) {
      this.closeList();
      return;
    }
    this.closeList();
    item.element.classList.add("open");
    const list = new OVPopupMenu(
      item.options,
      (id) => {
        if (item.command?.selectable) this.markChosenOption(item, id);
        this.itemClick(id);
      },
      () => item.element.classList.remove("open"),
    );
    list.owners = [item.element];
    this.openList = list;
    const box = item.element.getBoundingClientRect();
    list.openAt(box.left + window.scrollX, box.bottom + window.scrollY);
  }

  private closeList(): void {
    this.openList?.close();
    this.openList = null;
  }

  // A toolbar click, menu choice, drop-down choice or shortcut.
  itemClick(identifier: string): void {
    const app = page().mainApp;
    const formHadFocus = app ? app.formInputHasFocus() : false;
    const click = bridgeFunction("toolbarItemClick");
    if (click) {
      const documentId = page().timelineDocumentId;
      if (commandOpensTypingDialog(identifier)) armTypeAheadCatcher();
      // Undo and redo act on the document. A field being edited is left first: what was typed
      // into it then goes before the undo, as the change it undoes, rather than after it as a new
      // change that would empty the redo list.
      if (kDocumentHistoryCommands.includes(identifier)) leaveFocusedField();
      setTimeout(() => click(documentId, identifier, formHadFocus), kClickDelayMilliseconds);
    } else if (page().isOrvelWebExport) {
      this.webItemClick(identifier);
    }
  }

  // The web copy has no native side: its few commands run in the page.
  private webItemClick(identifier: string): void {
    const app = page().mainApp;
    if (!app) return;
    const view = app.timelineView;
    switch (identifier) {
      case "zoomIn":
        return app.zoomIn();
      case "zoomOut":
        return app.zoomOut();
      case "findPrevious":
        return view.findPrevious();
      case "findNext":
        return view.findNext();
      case "expandAllLanes":
        return view.expandAllLanes();
      case "collapseAllLanes":
        return view.collapseAllLanes();
      case "hideAllDetails":
        return view.hideAllEventDetails(false);
      case "orvelLink":
        return view.openURL(kHomePage);
    }
  }

  private stateChange(identifier: string, state?: boolean): void {
    if (state === undefined) send("toolbarItemStateChange", identifier);
    else send("toolbarItemStateChange", identifier, state);
  }

  private textInput(identifier: string, text: string): void {
    const textSend = bridgeFunction("toolbarItemTextInput");
    if (textSend) textSend(page().timelineDocumentId, identifier, text);
    else if (page().isOrvelWebExport) page().mainApp?.findFirst(text);
  }

  // Shortcuts.

  mapAllShortcuts(): void {
    for (const keys of this.globalKeys) Mousetrap.unbindGlobal(keys);
    this.globalKeys = [];
    Mousetrap.reset();
    const bindings: Binding[] = [];
    const add = (command: OVCommand, global: boolean, run: () => void) => {
      for (const text of shortcutTexts(command)) bindings.push({ keys: keyTextForBinding(text), global, identifier: command.identifier, run });
    };
    for (const command of this.toolbarCommands) {
      if (!command.type) continue;
      if (command.type === "buttonTwoState") add(command, false, () => this.stateChange(command.identifier));
      else add(command, false, () => this.itemClick(command.identifier));
    }
    for (const command of this.toolbarCommands) {
      if (command.type !== "buttonSelect") continue;
      const item = this.item(command.identifier);
      const options = item ? this.optionCommands(item) : (command.options ?? []);
      for (const option of options) if (option.identifier !== "-") add(option, Boolean(command.global), () => this.itemClick(option.identifier));
    }
    const addMenu = (commands: OVCommand[]) => {
      for (const command of commands) {
        if (command.identifier === "-") continue;
        add(command, Boolean(command.global), () => this.itemClick(command.identifier));
        addMenu(command.options ?? []);
      }
    };
    addMenu(this.menuCommandsNow());
    for (const binding of bindings) this.bind(binding);
    page().mainApp?.bindKeys();
  }

  // Every shortcut is bound past the key library's own rule, which leaves the keys to any input
  // or list, a ticked box or a slider too, where Ctrl+Z would then do nothing at all. The handler
  // leaves a shortcut that is not global to the control only where the control keeps that key (a
  // text field, with its own undo). A later binding of the same keys replaces an earlier one, its
  // global mark included.
  private bind(binding: Binding): void {
    const handler = (event: KeyboardEvent) => {
      if (!binding.global && keepsDocumentKeys(event.target, kDocumentHistoryCommands.includes(binding.identifier))) return true;
      // A disabled entry's key goes on to the page.
      if (!this.isIdentifierEnabled(binding.identifier)) return true;
      binding.run();
      return false;
    };
    Mousetrap.bindGlobal(binding.keys, handler);
    this.globalKeys.push(binding.keys);
  }

  // The option lists as they are now, since native code replaces them at run time.
  private optionCommands(item: OVToolbarItem): OVCommand[] {
    return item.options.map((option) => (option.separator ? { identifier: "-" } : { identifier: option.id, text: option.text, shortcut: option.shortcutText || undefined }));
  }

  private menuCommandsNow(): OVCommand[] {
    const toCommands = (items: OVMenuItem[], source: OVCommand[]): OVCommand[] =>
      items.map((item) => {
        if (item.separator) return { identifier: "-" };
        const original = source.find((command) => command.identifier === item.id);
        const command: OVCommand = original ? { ...original } : { identifier: item.id, text: item.text, shortcut: item.shortcutText || undefined };
        command.options = toCommands(item.children, original?.options ?? []);
        return command;
      });
    return toCommands(this.menuBar.items, this.menuCommands);
  }

  // A menu entry is enabled when it and every menu above it are; else a toolbar command by the
  // toolbar; else a drop-down option by its list.
  isIdentifierEnabled(identifier: string): boolean {
    const path = this.menuPath(this.menuBar.items, identifier);
    if (path) return path.every((item) => item.enabled);
    const item = this.item(identifier);
    if (item) return item.enabled;
    for (const owner of this.items) {
      const option = owner.options.find((o) => o.id === identifier && !o.separator);
      if (option) return option.enabled && owner.enabled;
    }
    return true;
  }

  private menuPath(items: OVMenuItem[], identifier: string): OVMenuItem[] | null {
    for (const item of items) {
      if (item.separator) continue;
      if (item.id === identifier) return [item];
      const inner = this.menuPath(item.children, identifier);
      if (inner) return [item, ...inner];
    }
    return null;
  }

  // Enabling and state.

  setDisabled(identifiers: string[], disabled: boolean): void {
    for (const identifier of identifiers) {
      if (identifier === "-") continue;
      this.forEachMenuItem(identifier, (entry) => (entry.enabled = !disabled));
      const item = this.item(identifier);
      if (item) this.setItemEnabled(item, !disabled);
    }
    this.refreshMenus();
  }

  private forEachMenuItem(identifier: string, action: (item: OVMenuItem) => void): void {
    const visit = (items: OVMenuItem[]) => {
      for (const item of items) {
        if (!item.separator && item.id === identifier) action(item);
        visit(item.children);
      }
    };
    visit(this.menuBar.items);
  }

  private setItemEnabled(item: OVToolbarItem, enabled: boolean): void {
    item.enabled = enabled;
    item.element.classList.toggle("disabled", !enabled);
    if (item.field) item.field.disabled = !enabled;
    if (item.slider) item.slider.disabled = !enabled;
    this.updateButtonImage(item);
  }

  private refreshMenus(): void {
    this.menuBar.items.forEach((item, index) => this.menuBar.titleElement(index)?.classList.toggle("disabled", !item.enabled));
  }

  setSelectionCount(count: number): void {
    for (const item of this.items) {
      const minimum = item.command?.minSelectionCount;
      if (minimum !== undefined) this.setItemEnabled(item, count >= minimum);
      if (item.kind === "buttonSelect") {
        const commands = item.command?.options ?? [];
        for (const option of item.options) {
          if (option.separator) continue;
          const required = commands.find((c) => c.identifier === option.id)?.minSelectionCount;
          option.enabled = required === undefined || required <= count;
        }
      }
    }
    const visit = (commands: OVCommand[]) => {
      for (const command of commands) {
        if (command.minSelectionCount !== undefined) this.forEachMenuItem(command.identifier, (entry) => (entry.enabled = count >= command.minSelectionCount!));
        visit(command.options ?? []);
      }
    };
    visit(this.menuCommands);
    this.refreshMenus();
  }

  setState(identifier: string, state: boolean): void {
    const item = this.item(identifier);
    if (item) {
      this.setItemState(item, state);
      return;
    }
    if (!state) return;
    for (const owner of this.items) {
      if (owner.options.some((option) => option.id === identifier && !option.separator)) this.markChosenOption(owner, identifier);
    }
  }

  private setItemState(item: OVToolbarItem, state: boolean): void {
    item.state = state;
    item.element.classList.toggle("pressed", state);
  }

  private markChosenOption(item: OVToolbarItem, identifier: string): void {
    for (const option of item.options) option.checked = option.id === identifier;
  }

  getState(identifier: string): boolean {
    return this.item(identifier)?.state ?? false;
  }

  setValue(identifier: string, value: unknown): void {
    const item = this.item(identifier);
    if (item?.field) {
      item.field.value = String(value ?? "");
      item.element.querySelector(".toolbarSearchClear")?.classList.toggle("searchClearHidden", item.field.value === "");
    } else if (item?.slider) {
      item.slider.value = String(value);
    }
  }

  focusTextItem(identifier: string): void {
    this.item(identifier)?.field?.focus();
  }

  markErrorTextItem(identifier: string, error: boolean): void {
    this.item(identifier)?.field?.classList.toggle("searchError", error);
  }

  updateOptionsForIdentifier(identifier: string, options: OVCommand[]): void {
    const item = this.item(identifier);
    if (item && item.kind === "buttonSelect" && item.command) {
      if (this.openList?.items === item.options) this.closeList();
      item.command = { ...item.command, options };
      item.options = optionItems(options, () => "optionSep" + ++this.optionSeparatorCount);
    }
    const replace = (entry: OVMenuItem) => {
      entry.children = optionItems(options, () => this.nextMenuSeparatorId());
    };
    for (const top of this.menuBar.items) {
      if (top.id === identifier) replace(top);
      for (const child of top.children) if (!child.separator && child.id === identifier) replace(child);
    }
    this.mapAllShortcuts();
  }

  // The zoom slider.

  sliderItem(identifier: string): OVToolbarItem | null {
    const item = this.item(identifier);
    return item?.slider ? item : null;
  }

  sliderPosition(identifier: string): number | null {
    const item = this.sliderItem(identifier);
    return item ? Number(item.slider!.value) : null;
  }

  // A range that is not two finite numbers above 0 with the maximum above the minimum would turn
  // every position into NaN or 0, so the previous range stays.
  setSliderPositionRange(minimum: number, maximum: number): void {
    const valid = (x: number) => typeof x === "number" && Number.isFinite(x) && x > 0;
    if (!valid(minimum) || !valid(maximum) || !(maximum > minimum)) return;
    this.sliderRange = { minimum, maximum, step: Math.pow(maximum / minimum, 1 / kSliderPositions) };
  }

  positionToUnitScale(position: number): number | null {
    const range = this.sliderRange;
    if (!range) return null;
    return range.minimum * Math.pow(range.step, kSliderPositions - position);
  }

  unitScaleToPosition(unitScale: number): number | null {
    const range = this.sliderRange;
    if (!range || !Number.isFinite(unitScale) || unitScale <= 0) return null;
    return kSliderPositions - Math.round(Math.log(unitScale / range.minimum) / Math.log(range.step));
  }

  setItemSliderValue(identifier: string, unitScale: number): void {
    const item = this.sliderItem(identifier);
    const position = this.unitScaleToPosition(unitScale);
    if (item && position !== null) item.slider!.value = String(position);
  }

  adjustItemSliderValue(identifier: string, delta: number): void {
    const item = this.sliderItem(identifier);
    if (!item) return;
    const position = Math.min(kSliderPositions, Math.max(1, Number(item.slider!.value) + delta));
    item.slider!.value = String(position);
    this.applySliderPosition(position);
  }

  private applySliderPosition(position: number): void {
    const unitScale = this.positionToUnitScale(position);
    if (unitScale === null || !Number.isFinite(unitScale) || unitScale <= 0) return;
    page().mainApp?.setUnitScale(unitScale);
  }

  // Layout: inputs and sliders at their widest; when the two groups do not fit, inputs at their
  // narrowest, then sliders too.

  measure(): { left: number; right: number; leftHeight: number; rightHeight: number; width: number; height: number } {
    const box = (element: HTMLElement) => element.getBoundingClientRect();
    const bar = box(this.element);
    return {
      left: this.left.scrollWidth,
      right: this.right.scrollWidth,
      leftHeight: box(this.left).height,
      rightHeight: box(this.right).height,
      width: bar.width,
      height: bar.height,
    };
  }

  private fits(): boolean {
    const m = this.measure();
    return m.left + m.right <= m.width - 20 && m.leftHeight <= m.height && m.rightHeight <= m.height;
  }

  private setWidths(kind: "input" | "slider", which: "minWidth" | "maxWidth"): void {
    for (const item of this.items) {
      if (item.kind !== kind || !item.command) continue;
      const width = item.command[which] ?? (kind === "slider" ? kDefaultSliderWidth : undefined);
      if (width === undefined) continue;
      (item.field ?? item.slider)!.style.width = width + "px";
    }
  }

  resize(): void {
    this.setWidths("input", "maxWidth");
    this.setWidths("slider", "maxWidth");
    if (this.fits()) return;
    this.setWidths("input", "minWidth");
    if (this.fits()) return;
    this.setWidths("slider", "minWidth");
  }
}
