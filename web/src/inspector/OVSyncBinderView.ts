// The sync panel beside the timeline: the outside project's binder, its warnings and the
// timeline's events, each as a tree, with counters, a filter, a progress line, an error area, an
// item status popover, a list for linking an item to an event, drag and drop to and from the
// timeline and a context menu whose entries native code chooses. Every action is one bridge
// call; the answer comes back as new binder data.
import $ from "jquery";
import "jstree";
import type ProgressBar from "progressbar.js";
import { OVContextMenu, menuItem, menuSeparator, type OVMenuItem } from "../toolbar/OVMenuWidget";
import { OVSearchableContextMenu } from "../controls/OVSearchableContextMenu";
import { OVOpenPanels } from "../controls/OVOpenPanels";
import { sendToNative } from "../dialogs/OVPromptView";
import { escapeHtml } from "../utilities/OVUtilities";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { OVEscapeKey } from "../controls/OVEscapeKey";
import {
  canDropInTree,
  canDropOnCanvas,
  contextMenuStatus,
  emptyOpenNodes,
  isLinkedStatus,
  itemStatusBodyHtml,
  kFixedFolderTypes,
  kNodeIcons,
  kTreeKeys,
  linkCandidates,
  openNodesFromExpandedItems,
  pruneTree,
  selectionStatus,
  syncButtonTitle,
  syncCounters,
  type OVSyncBinderData,
  type OVSyncEventLike,
  type OVSyncItemStatus,
  type OVSyncNode,
} from "./OVSyncBinderModel";

export const kMinimumWidth = 250;
export const kMaximumWidth = 400;
export const kEditRowHeight = 24;

// The only markup a sync error message may carry.
const kLineBreak = "<br />";

const kTemplate =
  '<div id="syncBinderResizeGrabber"></div>' +
  '<div class="syncBinderTopRow">' +
  '<i class="fa fa-cog syncBinderSettings" title="Settings"></i>' +
  '<i class="fa fa-times-circle syncBinderClose" title="Close"></i>' +
  '<i id="syncBinderSyncButton" class="fa fa-refresh" title="Update All"></i>' +
  '<div id="syncBinderTitle"></div>' +
  '<div class="syncBinderProgress"></div>' +
  "</div>" +
  '<ul class="syncBinderTabs">' +
  '<li class="syncBinderTab active" data-tab="0">Binder</li>' +
  '<li class="syncBinderTab" data-tab="1">Warnings <span id="syncBinderWarningsCount"></span></li>' +
  '<li class="syncBinderTab" data-tab="2">Events <span id="syncBinderEventsCount"></span></li>' +
  "</ul>" +
  '<div class="syncBinderTrees"></div>' +
  '<div class="syncBinderError" style="display: none"><div id="syncBinderErrorMessage"></div>' +
  '<button type="button" class="btn btn-default syncBinderTryAgain">Try Again</button></div>' +
  '<div class="syncBinderBottomRow">' +
  '<div class="syncBinderFilter"><i class="fa fa-search"></i><input type="text" class="syncBinderFilterField" placeholder="Filter"><i class="fa fa-times-circle syncBinderFilterClear"></i></div>' +
  '<div class="syncBinderShow">Show: <label><input type="checkbox" class="syncBinderShowUnchanged" checked> Unchanged</label>' +
  '<label><input type="checkbox" class="syncBinderShowIgnored" checked> Ignored</label></div>' +
  "</div>" +
  '<div id="syncBinderLinkEventSearch"></div>';

interface PageGlobals {
  mainApp?: {
    defaultRangeString?: () => string;
    selectAndScrollToEvents?: (ids: string) => void;
    resizeSyncBinder?: (width: number) => void;
    signalPopoverOpened?: () => void;
    signalPopoverClosed?: () => void;
    currentView?: () => { dropSyncItem?: (ids: string, x: number, y: number) => void };
  } | null;
}

interface TreeNode {
  id: string;
  type: string;
  parent: string;
  data?: { status?: string; eventId?: string };
  original?: OVSyncNode;
  state?: { opened?: boolean };
}

// The tree control's instance, typed loosely: only the calls made here.
type Tree = Record<string, (...args: any[]) => any> & { settings: any };

// Each tab keeps a tree of its own in a list of its own, laid out while hidden, so that showing
// a tab again costs no rebuild and no layout when its data did not change.
interface TabTree {
  container: HTMLElement;
  element: HTMLElement;
  tree: Tree | null;
  // The nodes last drawn, and what they were drawn from: the tab's part of the data, and its
  // open nodes. An empty source (the show switches changed) means a rebuild before it shows.
  nodes: OVSyncNode[];
  source: string;
  open: string;
  searchTerm: string;
  refreshing: boolean;
  // The ids the elements of a hidden tree keep aside.
  hiddenIds: [HTMLElement, string][];
  reportingOpenNodes: boolean;
}

// The open nodes as a set, whatever their order.
function openKey(ids: readonly string[] | undefined): string {
  return JSON.stringify([...(ids ?? [])].sort());
}

function mainApp(): NonNullable<PageGlobals["mainApp"]> | null {
  return (window as unknown as PageGlobals).mainApp ?? null;
}

function defaultRangeText(): string {
  return mainApp()?.defaultRangeString?.() ?? "";
}

export interface OVSyncTimelineLike {
  events(): { models: any[] } | any[];
}

export class OVSyncBinderView {
  element: HTMLElement | null;
  timeline: unknown;
  currentWidth = 350;
  activeTab = 0;
  openNodeIdsPerTab: Record<string, string[]> = emptyOpenNodes();
  syncDataStr = "";
  syncData: OVSyncBinderData = {};
  jsonTreeData: OVSyncNode[] = [];
  showUnchangedItems = true;
  showIgnoredItems = true;
  binderSearchTerm = "";
  progressShowing = false;
  disableClose = false;
  settingsButtonsEnabled = false;
  syncProjectIsLoading = false;
  errorMsg = "";
  errorIsLoading = false;
  dropOnlyInFolder = false;
  draggedEventsToCreate: { parent: string; position: number; eventIds: string[] } | null = null;
  itemStatusData: OVSyncItemStatus | null = null;
  editItemAfterRefresh: string | null = null;
  waitingForRefresh = false;
  currentScrollTop = 0;
  contextMenu = new OVContextMenu();
  linkEventMenu: OVSearchableContextMenu | null = null;
  readonly treeElements: HTMLElement[] = [];
  private tabTrees: TabTree[] = [];
  private progressBar: InstanceType<typeof ProgressBar.Line> | null = null;
  private progressValue = 0;
  private progressLoading = false;
  private popover: HTMLElement | null = null;
  private backdrop: HTMLElement | null = null;
  private contextPoint = { x: 0, y: 0 };
  private pendingDrag: (() => void) | null = null;
  private linkItemId = "";
  // Each tab's part of the data as text, made once for each data.
  private sources: (string | null)[] = kTreeKeys.map(() => null);
  private preparing = false;

  constructor(element: HTMLElement | null, timeline: unknown) {
    this.element = element;
    this.timeline = timeline;
    this.contextMenu.onChoose = (id) => sendToNative("syncContextMenuItemClicked", id);
    if (element) this.render(element);
  }

  private get tree(): Tree | null {
    return this.tabTrees[this.activeTab]?.tree ?? null;
  }

  private get treeElement(): HTMLElement | null {
    return this.tabTrees[this.activeTab]?.element ?? null;
  }

  private get scroller(): HTMLElement | null {
    return this.tabTrees[this.activeTab]?.container ?? null;
  }

  get openNodeIds(): string[] {
    return (this.openNodeIdsPerTab[String(this.activeTab)] ??= []);
  }

  currentWidthWhenOpen(): number {
    return this.currentWidth;
  }

  setWidthWhenOpen(width: number): void {
    this.currentWidth = width;
  }

  resize(): void {}

  private find<T extends HTMLElement = HTMLElement>(selector: string): T {
    return this.element!.querySelector(selector) as T;
  }

  private render(element: HTMLElement): void {
    element.classList.add("syncBinder");
    element.innerHTML = kTemplate;
    this.find(".syncBinderSettings").addEventListener("click", () => {
      if (this.settingsButtonsEnabled && !this.syncProjectIsLoading) sendToNative("showSyncSettings");
    });
    this.find(".syncBinderClose").addEventListener("click", () => {
      if (!this.disableClose) sendToNative("closeSyncBinder");
    });
    this.find("#syncBinderSyncButton").addEventListener("click", (event) => {
      const button = event.currentTarget as HTMLElement;
      if (!button.classList.contains("disabled") && !this.syncProjectIsLoading) sendToNative("syncUpdateAll");
    });
    this.find("#syncBinderTitle").addEventListener("click", () => sendToNative("revealExternalLink", this.syncData.projectPath ?? ""));
    this.find(".syncBinderTryAgain").addEventListener("click", () => sendToNative("reloadSyncBinder"));
    for (const tab of Array.from(element.querySelectorAll<HTMLElement>(".syncBinderTab"))) {
      tab.addEventListener("click", () => {
        if (!tab.classList.contains("disabled")) this.selectTab(Number(tab.dataset.tab));
      });
    }
    const unchanged = this.find<HTMLInputElement>(".syncBinderShowUnchanged");
    unchanged.addEventListener("change", () => {
      this.showUnchangedItems = unchanged.checked;
      this.redraw();
    });
    const ignored = this.find<HTMLInputElement>(".syncBinderShowIgnored");
    ignored.addEventListener("change", () => {
      this.showIgnoredItems = ignored.checked;
      this.redraw();
    });
    const filter = this.find<HTMLInputElement>(".syncBinderFilterField");
    filter.addEventListener("input", () => this.setFilter(filter.value));
    this.find(".syncBinderFilterClear").addEventListener("click", () => {
      filter.value = "";
      this.setFilter("");
    });
    this.find("#syncBinderResizeGrabber").addEventListener("mousedown", (event) => this.startResize(event as MouseEvent));
    const container = this.find(".syncBinderTrees");
    container.addEventListener("contextmenu", (event) => this.rightClicked(event));
    container.addEventListener("dblclick", (event) => this.doubleClicked(event));
    container.addEventListener("click", (event) => this.clicked(event), true);
    $(document).on("dnd_move.vakata.syncBinder", (_e: unknown, data: any) => this.dragMoved(data));
    $(document).on("dnd_stop.vakata.syncBinder", (_e: unknown, data: any) => this.dragStopped(data));
    for (let tab = 0; tab < kTreeKeys.length; tab++) {
      const entry = this.createTree(tab);
      this.tabTrees.push(entry);
      container.append(entry.container);
      if (tab !== this.activeTab) this.hideTree(entry);
    }
  }

  // The tabs hold nodes of the same ids, and the page finds a node by its id: a hidden tree's
  // elements keep theirs aside until it shows again.
  private hideTree(entry: TabTree): void {
    entry.container.classList.add("syncBinderHiddenTab");
    // A hidden tree still lies under the shown one: the keyboard and screen readers must not
    // reach it. A blurred tree is the one stop of its tree, so that stop is all to take away.
    const active = entry.container.ownerDocument.activeElement as HTMLElement | null;
    if (active && entry.container.contains(active)) active.blur();
    entry.element.setAttribute("tabindex", "-1");
    entry.container.setAttribute("aria-hidden", "true");
    const elements = entry.element.querySelectorAll<HTMLElement>("[id]");
    // Ids kept aside before stay so while their elements are still in the tree.
    entry.hiddenIds = entry.hiddenIds.filter(([element]) => entry.element.contains(element));
    for (let i = 0; i < elements.length; i++) {
      entry.hiddenIds.push([elements[i], elements[i].id]);
      elements[i].removeAttribute("id");
    }
  }

  private showTree(entry: TabTree): void {
    for (const [element, id] of entry.hiddenIds) element.id = id;
    entry.hiddenIds = [];
    entry.element.setAttribute("tabindex", "0");
    entry.container.removeAttribute("aria-hidden");
    entry.container.classList.remove("syncBinderHiddenTab");
  }

  // Tree.

  private createTree(tab: number): TabTree {
    const container = document.createElement("div");
    container.className = "syncBinderTreeContainer";
    const element = document.createElement("div");
    element.className = "syncBinderTree";
    element.dataset.tab = String(tab);
    container.append(element);
    this.treeElements.push(element);
    const entry: TabTree = { container, element, tree: null, nodes: [], source: "", open: "", searchTerm: "", refreshing: false, hiddenIds: [], reportingOpenNodes: true };
    const $tree = $(element) as any;
    if (!$tree.jstree) return entry;
    const plugins = ["wholerow", "dnd", "types", "search"];
    if (($ as any).jstree.plugins.syncBinderStatus) plugins.unshift("syncBinderStatus");
    const types: Record<string, { icon: string }> = {};
    for (const [type, icon] of Object.entries(kNodeIcons)) types[type] = { icon };
    $tree.jstree({
      core: {
        data: [],
        // The tree reads its data in the page's own thread: the page starts no threads, and a
        // worker for each rebuild would cost its start and two copies of the data.
        worker: false,
        // Titles come from other people's files: they are text.
        force_text: true,
        dblclick_toggle: false,
        themes: { dots: false },
        check_callback: (operation: string, node: TreeNode, parent: TreeNode, position: number, more: any) => this.checkOperation(tab, operation, node, parent, position, more),
      },
      plugins,
      types,
      search: { show_only_matches: true, show_only_matches_children: true },
      dnd: {
        is_draggable: (nodes: TreeNode[]) => tab === 0 && this.activeTab === 0 && nodes.every((n) => !kFixedFolderTypes.includes(n.type)),
        copy: false,
      },
    });
    entry.tree = $tree.jstree(true) as Tree;
    $tree.on("refresh.jstree", () => this.refreshed(tab));
    $tree.on("open_node.jstree close_node.jstree", () => this.openNodesChanged(tab));
    $tree.on("changed.jstree", (_e: unknown, data: any) => {
      if (tab !== this.activeTab) return;
      if (data?.action === "select_node" || data?.action === "deselect_node" || data?.action === "deselect_all") this.sendSelection();
    });
    $tree.on("move_node.jstree", (_e: unknown, data: any) => sendToNative("moveSyncItemsToParent", data.node.id, data.parent === "#" ? "" : data.parent, data.position));
    $tree.on("rename_node.jstree", (_e: unknown, data: any) => sendToNative("renameSyncItem", data.node.id, data.text));
    return entry;
  }

  private checkOperation(tab: number, operation: string, node: TreeNode, parent: TreeNode, position: number, more: any): boolean {
    if (operation !== "move_node" && operation !== "copy_node") return true;
    const fromOutside = operation === "copy_node" || (more && more.is_foreign);
    const parentNode = parent.id === "#" ? { id: "#", type: "" } : { id: parent.id, type: parent.type };
    const ok = canDropInTree(
      { dropOnlyInFolder: this.dropOnlyInFolder, binderTabShown: tab === 0 && this.activeTab === 0, linkedEvents: this.syncData.linkedEvents ?? [] },
      fromOutside ? "copy_node" : "move_node",
      { id: node.id, type: node.type, eventId: node.data?.eventId },
      parentNode,
    );
    if (!ok || !fromOutside) return ok;
    // While the drag moves the answer is yes, so that the tree shows where the events would go
    // and acts at the drop. There they are never copied into the tree: their ids are kept and
    // sent once the drop ends.
    if (!(more && more.core)) return true;
    if (!this.draggedEventsToCreate) this.draggedEventsToCreate = { parent: parentNode.id === "#" ? "" : parentNode.id, position, eventIds: [] };
    if (!this.draggedEventsToCreate.eventIds.includes(node.id)) this.draggedEventsToCreate.eventIds.push(node.id);
    return false;
  }

  private selectTab(tab: number): void {
    if (tab === this.activeTab) return;
    const left = this.tabTrees[this.activeTab];
    const shown = this.tabTrees[tab];
    this.activeTab = tab;
    for (const element of Array.from(this.element!.querySelectorAll<HTMLElement>(".syncBinderTab"))) element.classList.toggle("active", Number(element.dataset.tab) === tab);
    if (!left || !shown) return;
    // The list shows the new tab where the old one was scrolled.
    this.currentScrollTop = left.container.scrollTop;
    this.hideTree(left);
    this.showTree(shown);
    if (shown.container.scrollTop !== this.currentScrollTop) shown.container.scrollTop = this.currentScrollTop;
    this.waitingForRefresh = shown.refreshing;
    if (this.isCurrent(tab)) {
      // Drawn from the same data: shown as it was left, with its selection and open nodes.
      this.jsonTreeData = shown.nodes;
      if (!shown.refreshing) this.afterDraw();
    } else {
      this.drawActiveTab(false);
    }
  }

  // What a tab's tree is drawn from, as text: its part of the data.
  private sourceOf(tab: number): string {
    return (this.sources[tab] ??= JSON.stringify(this.syncData[kTreeKeys[tab]] ?? []));
  }

  // Whether a tab's tree shows the stored data, its open nodes and the show switches. An empty
  // source (the switches changed) never does.
  private isCurrent(tab: number): boolean {
    const entry = this.tabTrees[tab];
    if (!entry?.source) return false;
    return entry.source === this.sourceOf(tab) && entry.open === openKey(this.openNodeIdsPerTab[String(tab)]);
  }

  // Redraws the active tab from the stored data; the others follow when the page is idle.
  redraw(): void {
    for (const entry of this.tabTrees) entry.source = "";
    this.drawActiveTab();
  }

  // The scroll position is read here unless a tab switch read it before the tree changed.
  private drawActiveTab(readScroll = true): void {
    const data = this.syncData;
    if (!this.progressShowing) this.setTitle(data.projectName ? "Project: " + data.projectName : "Project");
    this.dropOnlyInFolder = data.projectType === "Ulysses";
    const scroller = this.scroller;
    if (scroller && readScroll) this.currentScrollTop = scroller.scrollTop;
    this.jsonTreeData = this.drawTab(this.activeTab);
    if (this.tabTrees[this.activeTab]?.tree) this.waitingForRefresh = true;
  }

  // Rebuilds a tab's tree from the stored data; gives the nodes drawn.
  private drawTab(tab: number): OVSyncNode[] {
    const nodes = (this.syncData[kTreeKeys[tab]] ?? []) as OVSyncNode[];
    const open = (this.openNodeIdsPerTab[String(tab)] ??= []);
    const pruned = pruneTree(nodes, this.showUnchangedItems, this.showIgnoredItems, new Set(open));
    const entry = this.tabTrees[tab];
    if (!entry?.tree) return pruned;
    entry.nodes = pruned;
    entry.source = this.sourceOf(tab);
    entry.open = openKey(open);
    entry.searchTerm = "";
    entry.refreshing = true;
    entry.reportingOpenNodes = false;
    entry.tree.settings.core.data = pruned;
    entry.tree.refresh(true, true);
    // The tree draws its rows at once; a hidden one's must not lend the page their ids.
    if (tab !== this.activeTab) this.hideTree(entry);
    return pruned;
  }

  // After the shown tree has been painted, the hidden tabs whose trees are out of date are
  // rebuilt, one tab a task, each after the frame that follows the last, so that a switch finds
  // its tree ready and a click waits for one tab's rebuild at most. A switch to a tab not yet
  // rebuilt rebuilds it at once. Each task reads the data stored when it runs.
  private prepareHiddenTabs(): void {
    if (this.preparing) return;
    this.preparing = true;
    const frame = (then: () => void) => (typeof window.requestAnimationFrame === "function" ? window.requestAnimationFrame(then) : window.setTimeout(then, 16));
    frame(() =>
      frame(() =>
        window.setTimeout(() => {
          this.preparing = false;
          this.prepareNextHiddenTab();
        }, 0),
      ),
    );
  }

  private prepareNextHiddenTab(): void {
    if (!this.element?.isConnected || this.errorMsg || this.waitingForRefresh) return;
    for (let step = 1; step < this.tabTrees.length; step++) {
      const tab = (this.activeTab + step) % this.tabTrees.length;
      const entry = this.tabTrees[tab];
      if (!entry.tree || entry.refreshing || this.isCurrent(tab)) continue;
      // Its refresh, once done, asks for the next.
      this.drawTab(tab);
      return;
    }
  }

  private refreshed(tab: number): void {
    const entry = this.tabTrees[tab];
    entry.refreshing = false;
    entry.reportingOpenNodes = true;
    // A tree left while it was rebuilt, or rebuilt while hidden, is done; its new rows hide
    // their ids.
    if (tab !== this.activeTab) {
      this.hideTree(entry);
      this.prepareHiddenTabs();
      return;
    }
    this.waitingForRefresh = false;
    this.afterDraw();
    this.prepareHiddenTabs();
  }

  // What follows the drawing of the shown tab, rebuilt or shown again.
  private afterDraw(): void {
    // Writing the position lays all the new rows out at once, in this task; at the top there is
    // nothing to put back, and the rows are laid out with the next frame.
    const scroller = this.scroller;
    if (scroller && this.currentScrollTop !== 0) scroller.scrollTop = this.currentScrollTop;
    if (this.editItemAfterRefresh) {
      const id = this.editItemAfterRefresh;
      this.editItemAfterRefresh = null;
      this.editItemInBinder(id);
    }
    if (this.itemStatusData?.itemId) sendToNative("showSyncItemStatus", this.itemStatusData.itemId);
    const drag = this.pendingDrag;
    this.pendingDrag = null;
    drag?.();
    this.sendSelection();
    this.applyFilter();
    this.setSyncBinderIsLoading(this.syncProjectIsLoading);
  }

  private openNodesChanged(tab: number): void {
    const entry = this.tabTrees[tab];
    if (!entry?.tree || !entry.reportingOpenNodes) return;
    const open: string[] = [];
    const all = entry.tree.get_json("#", { flat: true }) as { id: string; state: { opened: boolean } }[];
    for (const node of all) if (node.state.opened) open.push(node.id);
    this.openNodeIdsPerTab[String(tab)] = open;
    entry.open = openKey(open);
    sendToNative("expandedSyncItemsChanged", open.join(","), tab);
  }

  private setFilter(text: string): void {
    this.binderSearchTerm = text;
    this.applyFilter(true);
  }

  // Searches the shown tree for the filter text, unless it shows that search already.
  private applyFilter(again = false): void {
    const entry = this.tabTrees[this.activeTab];
    if (!entry?.tree) return;
    const text = this.binderSearchTerm;
    if (!again && entry.searchTerm === text) return;
    entry.searchTerm = text;
    if (text) entry.tree.search(text);
    else entry.tree.clear_search();
  }

  private selectedNodes(): TreeNode[] {
    return this.tree ? (this.tree.get_selected(true) as TreeNode[]) : [];
  }

  private statusOf(node: TreeNode): string {
    return node.data?.status ?? "";
  }

  private sendSelection(): void {
    const nodes = this.selectedNodes();
    sendToNative("changeSyncItemSelection", nodes.map((n) => n.id).join(","), this.activeTab === 0, this.activeTab === 2, selectionStatus(nodes.map((n) => this.statusOf(n))));
  }

  private nodeAt(target: EventTarget | null): TreeNode | null {
    const li = (target as HTMLElement | null)?.closest?.("li.jstree-node");
    if (!li || !this.tree) return null;
    return (this.tree.get_node(li.id) as TreeNode) || null;
  }

  private rightClicked(event: MouseEvent): void {
    event.preventDefault();
    const node = this.nodeAt(event.target);
    if (!node || !this.tree || this.syncProjectIsLoading) return;
    this.contextPoint = { x: event.clientX, y: event.clientY };
    if (!this.tree.is_selected(node)) {
      this.tree.deselect_all(true);
      this.tree.select_node(node, true);
    }
    const nodes = this.selectedNodes();
    sendToNative("showSyncContextMenu", nodes.map((n) => n.id).join(","), this.activeTab === 0, this.activeTab === 2, contextMenuStatus(nodes.map((n) => this.statusOf(n))), defaultRangeText());
  }

  private doubleClicked(event: MouseEvent): void {
    const node = this.nodeAt(event.target);
    if (!node || !this.tree) return;
    if ((event.target as HTMLElement).closest(".jstree-anchor")) this.tree.edit(node);
    else this.tree.toggle_node(node);
  }

  private clicked(event: MouseEvent): void {
    const target = event.target as HTMLElement;
    if (!target.classList?.contains("syncBinder-item-status")) return;
    const node = this.nodeAt(target);
    if (!node) return;
    event.stopPropagation();
    if (this.activeTab === 2) {
      mainApp()?.selectAndScrollToEvents?.(node.id);
    } else {
      this.statusTarget = target;
      sendToNative("showSyncItemStatus", node.id);
    }
  }

  private statusTarget: HTMLElement | null = null;

  // Entry points of native script calls.

  setSyncData(data: unknown): void {
    // A reload answer without data changes nothing.
    if (data === null || data === undefined || data === "") return;
    let text: string;
    let parsed: unknown;
    if (typeof data === "string") {
      text = data;
      try {
        parsed = data ? JSON.parse(data) : {};
      } catch {
        parsed = {};
      }
    } else {
      parsed = data ?? {};
      text = JSON.stringify(parsed);
    }
    this.syncDataStr = text;
    this.syncData = parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as OVSyncBinderData) : {};
    this.sources = kTreeKeys.map(() => null);
    this.hideError();
    this.settingsButtonsEnabled = true;
    this.find(".syncBinderSettings")?.classList.remove("disabled");
    if ("expandedItems" in this.syncData) this.openNodeIdsPerTab = openNodesFromExpandedItems(this.syncData.expandedItems);
    // The other tabs follow once this one has been painted, if their part of the data changed.
    this.drawActiveTab();
    this.updateCounters();
  }

  private updateCounters(): void {
    if (!this.element) return;
    const counters = syncCounters(this.syncData);
    const sync = this.find("#syncBinderSyncButton");
    sync.classList.toggle("disabled", counters.conflicts > 0);
    sync.title = syncButtonTitle(counters.conflicts);
    const warnings = this.find("#syncBinderWarningsCount");
    warnings.textContent = String(counters.warnings);
    warnings.classList.toggle("conflictCount", counters.conflicts > 0);
    warnings.classList.toggle("warningCount", counters.conflicts === 0 && counters.deleted > 0);
    const events = this.find("#syncBinderEventsCount");
    events.textContent = String(counters.events);
    events.classList.toggle("warningCount", counters.itemsDeleted > 0);
  }

  private hideError(): void {
    this.errorMsg = "";
    this.find(".syncBinderError").style.display = "none";
    this.find(".syncBinderTrees").style.display = "";
  }

  // The message may break its lines with "<br />"; everything else in it is text (it can hold
  // a chosen file's name).
  setErrorMessage(message: string, isLoading: boolean): void {
    if (!this.element) return;
    if (!message) {
      this.hideError();
      return;
    }
    this.errorMsg = message;
    this.errorIsLoading = isLoading;
    this.find("#syncBinderErrorMessage").innerHTML = String(message).split(kLineBreak).map(escapeHtml).join(kLineBreak);
    this.find(".syncBinderError").style.display = "";
    this.find(".syncBinderTrees").style.display = "none";
    this.find(".syncBinderTryAgain").style.display = isLoading ? "none" : "";
    this.settingsButtonsEnabled = false;
    this.find(".syncBinderSettings").classList.add("disabled");
    this.find("#syncBinderSyncButton").classList.add("disabled");
    this.setSyncBinderIsLoading(isLoading);
    this.jsonTreeData = [];
    const entry = this.tabTrees[this.activeTab];
    if (entry?.tree) {
      entry.nodes = [];
      entry.source = "";
      entry.refreshing = true;
      entry.tree.settings.core.data = [];
      entry.tree.refresh(true, true);
    }
  }

  setSyncBinderIsLoading(flag: unknown = true): void {
    const loading = flag !== false && flag !== 0;
    this.syncProjectIsLoading = loading;
    if (!this.element) return;
    const sync = this.find("#syncBinderSyncButton");
    sync.classList.toggle("fa-spinner", loading);
    sync.classList.toggle("fa-spin", loading);
    sync.classList.toggle("fa-refresh", !loading);
    sync.classList.toggle("loading", loading);
    this.find(".syncBinderSettings").classList.toggle("loading", loading);
    for (const box of Array.from(this.element.querySelectorAll<HTMLInputElement>(".syncBinderShow input"))) box.disabled = loading;
    for (const tab of Array.from(this.element.querySelectorAll(".syncBinderTab"))) tab.classList.toggle("disabled", loading);
    if (this.popover) {
      for (const button of Array.from(this.popover.querySelectorAll<HTMLButtonElement>(".syncPopoverFooter button"))) button.disabled = loading || button.dataset.disabled === "true";
      for (const spinner of Array.from(this.popover.querySelectorAll<HTMLElement>(".syncPopoverSpinner"))) spinner.style.display = loading ? "" : "none";
    }
  }

  private setTitle(text: string): void {
    if (this.element) this.find("#syncBinderTitle").textContent = text;
  }

  setRemoteProgress(progress: { show?: boolean; disableClose?: boolean; label?: string; progress?: number }): void {
    if (!this.element) return;
    this.progressShowing = progress.show === true;
    this.disableClose = progress.disableClose === true;
    this.find(".syncBinderTopRow").classList.toggle("progressShowing", this.progressShowing);
    this.find(".syncBinderClose").classList.toggle("disabled", this.disableClose);
    if (this.progressShowing) {
      this.setTitle(String(progress.label ?? ""));
      this.progressValue = Math.min(1, Math.max(0, Number(progress.progress) || 0));
      this.showProgressLine();
    } else {
      this.setTitle(this.syncData.projectName ? "Project: " + this.syncData.projectName : "Project");
    }
  }

  // The line's library starts an animation loop when it loads, so it loads with the first
  // progress shown rather than with the page.
  private showProgressLine(): void {
    if (this.progressBar) {
      this.progressBar.set(this.progressValue);
      return;
    }
    if (this.progressLoading) return;
    this.progressLoading = true;
    void import("progressbar.js").then((module) => {
      const Library = (module.default ?? module) as typeof ProgressBar;
      this.progressBar = new Library.Line(this.find(".syncBinderProgress"), { strokeWidth: 2, color: "#038ED9", trailColor: "#ddd", trailWidth: 2 });
      this.progressBar.set(this.progressValue);
    });
  }

  expandItemInBinder(ids: string): void {
    this.openOrClose(ids, true);
  }

  collapseItemInBinder(ids: string): void {
    this.openOrClose(ids, false);
  }

  private openOrClose(ids: string, open: boolean): void {
    const entry = this.tabTrees[this.activeTab];
    if (!this.tree || !entry) return;
    entry.reportingOpenNodes = false;
    for (const id of String(ids).split(",").filter(Boolean)) {
      const node = this.tree.get_node(id);
      if (!node) continue;
      if (open) this.tree.open_all(node, 0);
      else this.tree.close_all(node, 0);
    }
    entry.reportingOpenNodes = true;
    this.openNodesChanged(this.activeTab);
  }

  editItemInBinder(id: string): void {
    if (!this.tree) return;
    if (this.waitingForRefresh) {
      this.editItemAfterRefresh = id;
      return;
    }
    const node = this.tree.get_node(id);
    if (!node) return;
    this.tree.edit(node);
    const field = this.treeElement?.querySelector<HTMLInputElement>("input.jstree-rename-input");
    if (field) field.style.height = kEditRowHeight + "px";
  }

  showLinkEventPopoverForItem(itemId: string): void {
    if (!this.tree) return;
    const anchor = document.getElementById(itemId + "_anchor") ?? this.treeElement!.querySelector<HTMLElement>('[id="' + CSS.escape(itemId) + '_anchor"]');
    const menu = (this.linkEventMenu ??= this.createLinkEventMenu());
    this.linkItemId = itemId;
    menu.setOptions(linkCandidates(this.timelineEvents(), this.syncData.linkedEvents ?? []));
    menu.setValue(null);
    menu.showAt(anchor ?? this.find("#syncBinderLinkEventSearch"));
  }

  private createLinkEventMenu(): OVSearchableContextMenu {
    const menu = new OVSearchableContextMenu();
    menu.setAllowNewItems(false);
    this.find("#syncBinderLinkEventSearch").append(menu.element);
    menu.on("change", (value: unknown) => {
      if (typeof value === "string" && value) sendToNative("linkEventAndSyncItem", value, this.linkItemId);
    });
    return menu;
  }

  // Every event of the page model, descendants included.
  private timelineEvents(): OVSyncEventLike[] {
    const timeline = this.timeline as { events?: () => unknown } | null;
    const top = timeline?.events?.();
    const list: any[] = Array.isArray(top) ? top : ((top as { models?: any[] } | undefined)?.models ?? []);
    const result: OVSyncEventLike[] = [];
    const stack = list.slice().reverse();
    const seen = new Set<unknown>();
    while (stack.length) {
      const event = stack.pop();
      if (!event || seen.has(event)) continue;
      seen.add(event);
      const get = (key: string) => (typeof event.get === "function" ? event.get(key) : event[key]);
      result.push({ id: String(get("id") ?? event.id ?? ""), displayId: String(get("displayId") ?? ""), title: String(get("title") ?? "") });
      const children = get("children");
      const kids: any[] = Array.isArray(children) ? children : (children?.models ?? []);
      for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
    }
    return result;
  }

  // The context menu's entries come from native code; "-" separates.
  renderJsContextMenuWithItems(entries: unknown): void {
    const items: OVMenuItem[] = [];
    let separators = 0;
    for (const entry of String(entries ?? "").split(",")) {
      if (entry === "") continue;
      if (entry === "-") items.push(menuSeparator("-" + separators++));
      else items.push(menuItem(entry, entry));
    }
    this.contextMenu.items = items;
    if (items.length) this.contextMenu.showAt(this.contextPoint.x, this.contextPoint.y, this.element ? [this.element] : []);
  }

  // Item status popover.

  showItemStatusPopover(state: unknown): void {
    const data = (state && typeof state === "object" ? state : {}) as OVSyncItemStatus;
    if (!data.itemId) return;
    const reopening = this.popover !== null;
    this.closePopover(false);
    this.itemStatusData = data;
    const status = String(data.status ?? "");
    const backdrop = document.createElement("div");
    backdrop.className = "syncPopoverBackdrop";
    backdrop.addEventListener("click", () => this.closePopover());
    const popover = document.createElement("div");
    popover.className = "syncItemStatusPopover";
    const title = document.createElement("div");
    title.className = "syncPopoverTitle";
    const titleText = document.createElement("span");
    titleText.textContent = "Document: " + String(data.itemName ?? "");
    const close = document.createElement("i");
    close.className = "fa fa-times syncPopoverClose";
    close.addEventListener("click", () => this.closePopover());
    title.append(titleText, close);
    const body = document.createElement("div");
    body.className = "syncPopoverBody";
    body.innerHTML = itemStatusBodyHtml(data);
    const footer = document.createElement("div");
    footer.className = "syncPopoverFooter";
    const button = (text: string, call: () => void, disabled = false) => {
      const b = document.createElement("button");
      b.type = "button";
      b.className = "btn btn-default syncPopoverButton";
      b.textContent = text;
      b.dataset.disabled = String(disabled);
      b.disabled = disabled;
      b.addEventListener("click", () => {
        if (!this.syncProjectIsLoading && !b.disabled) call();
      });
      const spinner = document.createElement("i");
      spinner.className = "fa fa-spinner fa-spin syncPopoverSpinner";
      spinner.style.display = "none";
      b.prepend(spinner);
      footer.append(b);
    };
    const id = data.itemId;
    if (isLinkedStatus(status)) {
      button("Break Link", () => sendToNative("unlinkSyncItems", id));
      button("Sync Now", () => sendToNative("updateSyncItems", id), status === "conflict");
    } else {
      button("Move to Trash", () => {
        this.closePopover();
        sendToNative("trashSyncItems", id);
      });
      if (status !== "ignored") button("Ignore", () => sendToNative("ignoreSyncItems", id));
      button("Create Event", () => sendToNative("createEventsFromSyncItems", id, defaultRangeText(), OVEmptyGuidString), status === "loading");
    }
    body.addEventListener("click", (event) => {
      const choose = (event.target as HTMLElement).closest<HTMLElement>(".sync-choose");
      const row = choose?.closest<HTMLElement>("tr");
      if (!choose || !row || this.syncProjectIsLoading) return;
      sendToNative("chooseSyncItemResolution", choose.dataset.side === "item" ? "keepItem" : "keepEvent", row.dataset.field ?? "", id);
    });
    popover.append(title, body, footer);
    document.body.append(backdrop, popover);
    this.popover = popover;
    this.backdrop = backdrop;
    OVEscapeKey.opened(popover, () => this.closePopover());
    this.placePopover(popover, id);
    if (!reopening) {
      OVOpenPanels.count++;
      mainApp()?.signalPopoverOpened?.();
    }
    this.setSyncBinderIsLoading(this.syncProjectIsLoading);
  }

  // To the right of the node's status icon, aligned by the third of the window it sits in.
  private placePopover(popover: HTMLElement, itemId: string): void {
    const node = this.treeElement ? document.getElementById(itemId) : null;
    const target = (this.statusTarget?.isConnected ? this.statusTarget : null) ?? node?.querySelector<HTMLElement>(".syncBinder-item-status") ?? null;
    const rect = target?.getBoundingClientRect() ?? { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };
    const centre = rect.top + rect.height / 2;
    const third = window.innerHeight / 3;
    const placement = centre < third ? "rightTop" : centre > 2 * third ? "rightBottom" : "right";
    popover.classList.add(placement);
    popover.style.position = "fixed";
    popover.style.left = rect.right + "px";
    if (placement === "rightBottom") popover.style.bottom = window.innerHeight - rect.bottom + "px";
    else popover.style.top = (placement === "rightTop" ? rect.top : centre) + "px";
  }

  closePopover(announce = true): void {
    if (!this.popover) return;
    OVEscapeKey.closed(this.popover);
    this.popover.remove();
    this.backdrop?.remove();
    this.popover = null;
    this.backdrop = null;
    if (announce) {
      this.itemStatusData = null;
      OVOpenPanels.count = Math.max(0, OVOpenPanels.count - 1);
      mainApp()?.signalPopoverClosed?.();
    }
  }

  popoverElement(): HTMLElement | null {
    return this.popover;
  }

  // Drags.

  // A drag of timeline events into the tree: the binder tab shows first.
  receiveDrag(event: Event, data: unknown, label: string): void {
    const start = () => {
      const vakata = ($ as any).vakata;
      vakata?.dnd?.start(event, data, '<div class="jstree-default"><i class="jstree-icon jstree-er"></i>' + escapeHtml(label) + "</div>");
    };
    this.draggedEventsToCreate = null;
    if (this.activeTab !== 0) {
      this.pendingDrag = start;
      this.selectTab(0);
    } else {
      start();
    }
  }

  private overCanvas(target: EventTarget | null): boolean {
    const element = target as HTMLElement | null;
    return !!element?.closest?.(".contentDiv") && !this.element?.contains(element);
  }

  private draggedNodes(data: any): TreeNode[] {
    if (!this.tree || !data?.data?.nodes) return [];
    return (data.data.nodes as string[]).map((id) => this.tree!.get_node(id) as TreeNode).filter(Boolean);
  }

  private dragMoved(data: any): void {
    if (!data?.data?.jstree || data.data.origin !== this.tree) return;
    if (!this.overCanvas(data.event?.target ?? null)) return;
    const nodes = this.draggedNodes(data);
    const ok = canDropOnCanvas(nodes.map((n) => ({ type: n.type, status: this.statusOf(n) })));
    const icon = data.helper?.find?.(".jstree-icon");
    icon?.removeClass?.("jstree-ok jstree-er")?.addClass?.(ok ? "jstree-ok" : "jstree-er");
  }

  private dragStopped(data: any): void {
    const pending = this.draggedEventsToCreate;
    this.draggedEventsToCreate = null;
    if (pending && pending.eventIds.length) {
      sendToNative("createSyncItemsFromEvents", pending.eventIds.join(","), pending.parent, pending.position);
      return;
    }
    if (!data?.data?.jstree || data.data.origin !== this.tree) return;
    const target = data.event?.target ?? null;
    if (!this.overCanvas(target)) return;
    const nodes = this.draggedNodes(data);
    if (!canDropOnCanvas(nodes.map((n) => ({ type: n.type, status: this.statusOf(n) })))) return;
    mainApp()?.currentView?.()?.dropSyncItem?.(nodes.map((n) => n.id).join(","), data.event.pageX, data.event.pageY);
  }

  // Resize.

  private startResize(down: MouseEvent): void {
    down.preventDefault();
    const startWidth = this.element?.getBoundingClientRect().width || this.currentWidth;
    const startX = down.clientX;
    const move = (event: MouseEvent) => this.resizeTo(startWidth + event.clientX - startX);
    const up = () => {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  }

  resizeTo(width: number): void {
    const clamped = Math.min(kMaximumWidth, Math.max(kMinimumWidth, width));
    this.currentWidth = clamped;
    mainApp()?.resizeSyncBinder?.(clamped);
    sendToNative("setSyncBinderWidth", clamped);
  }
}
