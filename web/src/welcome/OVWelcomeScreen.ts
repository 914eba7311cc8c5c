// The welcome screen of a window without a document: recent files and examples on the left,
// the standard and the user's own templates on the right, and the toolbar with only what makes
// sense without a document. Each choice goes to native code, which opens or creates the
// document in this window. Names, paths and descriptions are model text and enter as text.
import { ensureToolbar, toolbarCommandIdentifiers } from "../toolbar/OVToolbarEntry";
import { OVTooltip } from "../utilities/OVTooltip";
import { decodeBase64Json } from "../utilities/OVUtilities";

export enum OVNavigationMode {
  TEMPLATES = 0,
  CUSTOM = 1,
  EXAMPLES = 2,
  RECENT = 3,
}

interface OVWelcomeEntry {
  name: string;
  icon: string;
  description: string;
  url: string;
  mode: OVNavigationMode;
}

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId: number;
  appToolbar?: unknown;
}

function page(): PageGlobals {
  return window as unknown as PageGlobals;
}

// Nothing is sent when the page has no bridge.
function send(name: string, ...args: unknown[]): void {
  const bridge = page().ApplicationInterface;
  const call = bridge ? bridge[name] : undefined;
  if (typeof call === "function") call.call(bridge, page().timelineDocumentId, ...args);
}

const kNone = -99;
const kHelpMenuId = "help";
const kFileMenuId = "file";
const kFileEntriesWithoutDocument = ["newDoc", "openDoc", "openRecent", "checkUpdates", "preferences", "exit"];
const kMenusWithoutDocument = ["edit", "view", "timeline", "sync"];

function element(tag: string, className = "", text?: string): HTMLElement {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function icon(symbol: string): SVGElement {
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.setAttribute("class", "navIcon");
  const use = document.createElementNS("http://www.w3.org/2000/svg", "use");
  use.setAttribute("href", "#" + symbol);
  svg.appendChild(use);
  return svg;
}

function entriesFrom(list: unknown, mode: OVNavigationMode): OVWelcomeEntry[] {
  if (!Array.isArray(list)) return [];
  return list.map((item: Record<string, unknown>) => ({
    name: String(item?.name ?? ""),
    icon: String(item?.icon ?? ""),
    description: String(item?.description ?? ""),
    url: String(item?.url ?? ""),
    mode,
  }));
}

// One template tooltip at a time (the group "templateInfo").
let shownInfoTooltip: OVTooltip | null = null;

export class OVWelcomeScreen {
  navigationMode = OVNavigationMode.RECENT;
  standardTemplates: OVWelcomeEntry[] = [];
  customTemplates: OVWelcomeEntry[] = [];
  exampleFiles: OVWelcomeEntry[] = [];
  recentFiles: OVWelcomeEntry[] = [];
  clicked = { mode: kNone, index: kNone };

  bounds: HTMLElement;
  fileList: HTMLElement;
  navItemRecent: HTMLElement;
  navItemExamples: HTMLElement;
  standardCollection: HTMLElement;
  customCollection: HTMLElement;

  constructor() {
    document.body.classList.add("welcomeScreen");
    document.body.classList.remove("mainApp", "loaded");
    this.bounds = document.getElementById("bounds") ?? document.body.appendChild(element("div"));
    this.bounds.textContent = "";

    const nav = element("div");
    nav.id = "welcomeNav";
    const appIcon = document.createElement("img");
    appIcon.src = "images/orvelIcon.png";
    appIcon.alt = "";
    // No broken-image frame while the resources lack the icon.
    appIcon.addEventListener("error", () => (appIcon.style.visibility = "hidden"));
    this.navItemRecent = this.navItem("navItemRecent", "clock", "Recent", OVNavigationMode.RECENT);
    this.navItemExamples = this.navItem("navItemExamples", "folder", "Examples", OVNavigationMode.EXAMPLES);
    this.navItemRecent.classList.add("selected");
    const navItems = element("div", "navItems");
    navItems.append(this.navItemRecent, this.navItemExamples);
    this.fileList = element("div");
    this.fileList.id = "fileListRecent";
    const openButton = element("button", "", "Open Existing File...");
    openButton.id = "openFileButton";
    openButton.addEventListener("click", () => send("openFile"));
    nav.append(appIcon, navItems, this.fileList, openButton);

    const right = element("div");
    right.id = "right";
    right.appendChild(element("h1", "", "Create New Timeline"));
    this.standardCollection = this.collectionBlock("standardCollection", "Standard Templates");
    this.customCollection = this.collectionBlock("customCollection", "Custom Templates");
    right.append(this.standardCollection, this.customCollection);

    this.bounds.append(nav, right);
    this.redraw();
  }

  private navItem(id: string, symbol: string, text: string, mode: OVNavigationMode): HTMLElement {
    const item = element("div", "navItem");
    item.id = id;
    item.append(icon(symbol), element("span", "", text));
    item.addEventListener("click", () => this.setNavigationMode(mode));
    return item;
  }

  private collectionBlock(id: string, heading: string): HTMLElement {
    const block = element("div", "collectionBlock");
    block.id = id;
    block.append(element("h2", "", heading), element("div", "collection"));
    return block;
  }

  // Lists from native code.

  setStandardTemplates(json: string): void {
    this.standardTemplates = entriesFrom(JSON.parse(json), OVNavigationMode.TEMPLATES);
    this.redraw();
  }

  setCustomTemplates(json: string): void {
    this.customTemplates = entriesFrom(JSON.parse(json), OVNavigationMode.CUSTOM);
    this.redraw();
  }

  setExampleFiles(json: string): void {
    this.exampleFiles = entriesFrom(JSON.parse(json), OVNavigationMode.EXAMPLES);
    this.redraw();
  }

  setRecentFiles(data: string): void {
    const list = decodeBase64Json(data);
    this.recentFiles = entriesFrom(list, OVNavigationMode.RECENT);
    this.redraw();
    const toolbar = page().appToolbar as { updateOptionsForIdentifier(id: string, options: unknown[]): void } | undefined;
    toolbar?.updateOptionsForIdentifier(
      "openRecent",
      this.recentFiles.map((file, index) => ({ identifier: "openRecent_" + index, text: file.name })),
    );
  }

  // Toolbar.

  createToolbar(): void {
    const toolbar = ensureToolbar(false);
    this.bounds.classList.add("underToolbar");
    toolbar.setDisabled(toolbarCommandIdentifiers(toolbar.toolbarCommands), true);
    const menu = (id: string) => toolbar.menuCommands.find((command) => command.identifier === id)?.options ?? [];
    toolbar.setDisabled(toolbarCommandIdentifiers(menu(kFileMenuId)), true);
    toolbar.setDisabled(kFileEntriesWithoutDocument, false);
    toolbar.setDisabled(kMenusWithoutDocument.flatMap((id) => toolbarCommandIdentifiers(menu(id))), true);
    toolbar.setDisabled(toolbarCommandIdentifiers(menu(kHelpMenuId)), false);
  }

  enableToolbarItem(identifier: string): void {
    const toolbar = page().appToolbar as { setDisabled(ids: string[], disabled: boolean): void } | undefined;
    if (!toolbar) {
      console.log("enableToolbarItem FAILED because toolbar does not exist yet");
      return;
    }
    toolbar.setDisabled([identifier], false);
  }

  disableToolbarItem(identifier: string): void {
    const toolbar = page().appToolbar as { setDisabled(ids: string[], disabled: boolean): void } | undefined;
    if (!toolbar) {
      console.log("disableToolbarItem FAILED because toolbar does not exist yet");
      return;
    }
    toolbar.setDisabled([identifier], true);
  }

  // Drawing.

  setNavigationMode(mode: OVNavigationMode): void {
    if (mode === this.navigationMode) return;
    this.navigationMode = mode;
    this.navItemRecent.classList.toggle("selected", mode === OVNavigationMode.RECENT);
    this.navItemExamples.classList.toggle("selected", mode === OVNavigationMode.EXAMPLES);
    this.redraw();
  }

  redraw(): void {
    this.drawFileList();
    this.drawCollection(this.standardCollection, this.standardTemplates);
    this.drawCollection(this.customCollection, this.customTemplates);
    this.customCollection.classList.toggle("hidden", this.customTemplates.length === 0);
  }

  private drawFileList(): void {
    const mode = this.navigationMode;
    const files = mode === OVNavigationMode.EXAMPLES ? this.exampleFiles : this.recentFiles;
    this.fileList.textContent = "";
    for (const file of files) {
      const wrapper = element("div", "fileListItemWrapper");
      const item = element("div", "fileListItem", file.name);
      item.title = file.url;
      item.addEventListener("click", () => send("chooseFile", mode, file.url));
      wrapper.appendChild(item);
      this.fileList.appendChild(wrapper);
    }
  }

  // Entries are matched by name when redrawn, so an open tooltip or a running animation stays.
  private drawCollection(block: HTMLElement, entries: OVWelcomeEntry[]): void {
    const collection = block.querySelector(".collection") as HTMLElement;
    const old = new Map<string, HTMLElement>();
    for (const child of [...collection.children] as HTMLElement[]) old.set(child.dataset.name ?? "", child);
    collection.textContent = "";
    entries.forEach((entry, index) => {
      const key = entry.name;
      const tile = old.get(key) ?? this.createTile(entry);
      old.delete(key);
      this.bindTile(tile, entry, index);
      const clicked = this.clicked.mode === entry.mode && this.clicked.index === index;
      tile.classList.toggle("clicked", clicked);
      collection.appendChild(tile);
    });
  }

  private createTile(entry: OVWelcomeEntry): HTMLElement {
    const tile = element("div", "templateItem");
    tile.dataset.name = entry.name;
    const iconArea = element("div", "templateIcon");
    const glyph = element("i", "fa");
    if (entry.icon) glyph.classList.add(...entry.icon.split(/\s+/).filter(Boolean));
    iconArea.appendChild(glyph);
    const label = element("div", "templateLabel", entry.name);
    const actions = element("div", "templateActions");
    actions.append(element("span", "templateChoose", "Choose"), element("span", "templateCustomise", "Customise"), element("span", "templateCancel", "Cancel"));
    tile.append(iconArea, label, actions);
    if (entry.mode === OVNavigationMode.TEMPLATES) {
      // The icon is the page's own symbol; a font glyph beside it would draw a second one.
      const info = element("span", "templateInfo");
      info.appendChild(icon("info"));
      tile.appendChild(info);
    } else {
      const remove = element("span", "templateDelete");
      remove.title = "Delete";
      remove.appendChild(icon("trash"));
      tile.appendChild(remove);
    }
    return tile;
  }

  // Handlers see the entry as it is now: a redraw may give a kept tile a new index.
  private bindTile(tile: HTMLElement, entry: OVWelcomeEntry, index: number): void {
    const state = tile as HTMLElement & { welcomeEntry?: { entry: OVWelcomeEntry; index: number }; bound?: boolean };
    state.welcomeEntry = { entry, index };
    if (state.bound) return;
    state.bound = true;
    const current = () => state.welcomeEntry!;
    const stop = (selector: string, action: () => void) => {
      const target = tile.querySelector(selector);
      target?.addEventListener("click", (event) => {
        event.stopPropagation();
        action();
      });
      target?.addEventListener("dblclick", (event) => event.stopPropagation());
    };
    tile.addEventListener("click", () => {
      this.clicked = { mode: current().entry.mode, index: current().index };
      this.redraw();
    });
    tile.addEventListener("dblclick", () => send("chooseTemplate", current().entry.mode, current().entry.name, false));
    stop(".templateChoose", () => send("chooseTemplate", current().entry.mode, current().entry.name, false));
    stop(".templateCustomise", () => send("chooseTemplate", current().entry.mode, current().entry.name, true));
    stop(".templateCancel", () => {
      this.clicked = { mode: kNone, index: kNone };
      this.redraw();
    });
    stop(".templateDelete", () => send("deleteCustomTemplate", current().entry.name));
    const info = tile.querySelector(".templateInfo") as HTMLElement | null;
    if (info) {
      stop(".templateInfo", () => {});
      let tooltip: OVTooltip | null = null;
      info.addEventListener("mouseenter", () => {
        shownInfoTooltip?.hide();
        tooltip = new OVTooltip(info, current().entry.description, { style: "welcomeTooltipStyle" });
        tooltip.show();
        shownInfoTooltip = tooltip;
      });
      info.addEventListener("mouseleave", () => {
        tooltip?.hide();
        if (shownInfoTooltip === tooltip) shownInfoTooltip = null;
      });
    }
  }
}
