// What the sync binder panel computes from the binder data, apart from drawing: counters, the
// pruned trees, selection statuses, the status popover's markup and the event search list.
import { escapeHtml } from "../utilities/OVUtilities";

export interface OVSyncNode {
  id: string;
  itemId?: string;
  text?: string;
  type?: string;
  li_attr?: { class?: string; title?: string };
  data?: { status?: string; eventId?: string };
  children?: OVSyncNode[];
  state?: { opened?: boolean };
}

export interface OVSyncBinderData {
  binderTree?: OVSyncNode[];
  warningsTree?: OVSyncNode[];
  eventsTree?: OVSyncNode[];
  linkedEvents?: string[];
  projectName?: string;
  projectType?: string;
  projectPath?: string;
  expandedItems?: unknown;
}

export const kTreeKeys = ["binderTree", "warningsTree", "eventsTree"] as const;
export const kFolderTypes = ["folder", "draft", "research", "trash", "icloud", "onmymac"];
export const kFixedFolderTypes = ["draft", "research", "trash"];

export const kNodeIcons: Record<string, string> = {
  default: "fa fa-file-text-o",
  document: "fa fa-file-text-o",
  folder: "fa fa-folder",
  draft: "fa fa-book",
  research: "fa fa-newspaper-o",
  trash: "fa fa-trash-o",
  image: "fa fa-file-image-o",
  pdf: "fa fa-file-pdf-o",
  media: "fa fa-movie",
  web: "fa fa-file-archive-o",
  icloud: "fa fa-cloud",
  onmymac: "fa fa-hdd-o",
  conflicts: "fa fa-exclamation-triangle",
  deletedEvents: "fa fa-minus-circle",
  newItems: "fa fa-question-circle",
  deletedItems: "fa fa-minus-circle",
  newEvents: "fa fa-question-circle",
};

export function emptyOpenNodes(): Record<string, string[]> {
  return { "0": [], "1": [], "2": [] };
}

// The stored "expandedItems": an object of tab number to ids. Without a project it is an array,
// which holds no tabs.
export function openNodesFromExpandedItems(expanded: unknown): Record<string, string[]> {
  const result = emptyOpenNodes();
  if (!expanded || typeof expanded !== "object" || Array.isArray(expanded)) return result;
  for (const [tab, ids] of Object.entries(expanded as Record<string, unknown>)) {
    if (Array.isArray(ids)) result[tab] = ids.map(String);
  }
  return result;
}

// How many "status" members of a tree carry each class, in one walk of the tree.
export function statusCounts(tree: unknown): Map<string, number> {
  const counts = new Map<string, number>();
  const stack: unknown[] = [tree];
  while (stack.length) {
    const value = stack.pop();
    if (Array.isArray(value)) {
      for (let i = 0; i < value.length; i++) stack.push(value[i]);
    } else if (value && typeof value === "object") {
      const record = value as Record<string, unknown>;
      for (const key in record) {
        if (!Object.prototype.hasOwnProperty.call(record, key)) continue;
        const member = record[key];
        if (key === "status" && typeof member === "string") counts.set(member, (counts.get(member) ?? 0) + 1);
        else if (typeof member === "object") stack.push(member);
      }
    }
  }
  return counts;
}

// How many "status" members of a tree carry the class.
export function countStatus(tree: unknown, status: string): number {
  return statusCounts(tree).get(status) ?? 0;
}

export interface OVSyncCounters {
  conflicts: number;
  deleted: number;
  warnings: number;
  events: number;
  itemsDeleted: number;
}

export function syncCounters(data: OVSyncBinderData): OVSyncCounters {
  const warningsTree = statusCounts(data.warningsTree ?? []);
  const eventsTree = statusCounts(data.eventsTree ?? []);
  const count = (counts: Map<string, number>, status: string) => counts.get(status) ?? 0;
  const conflicts = count(warningsTree, "syncStatusConflict");
  const deleted = count(warningsTree, "syncStatusEventDeleted");
  const warnings = conflicts + deleted + count(warningsTree, "syncStatusNewItem");
  const itemsDeleted = count(eventsTree, "syncStatusItemDeleted");
  const events = itemsDeleted + count(eventsTree, "syncStatusNewEvent");
  return { conflicts, deleted, warnings, events, itemsDeleted };
}

export function syncButtonTitle(conflicts: number): string {
  if (conflicts <= 0) return "Update All";
  return conflicts + " conflict" + (conflicts === 1 ? "" : "s") + " must be resolved";
}

function statusOf(node: OVSyncNode): string {
  return node.data?.status ?? node.li_attr?.class ?? "";
}

// The nodes shown: a node stays when a child of it stays, or unless it is hidden by its status.
// Open nodes are marked open, so the tree draws them so at once.
export function pruneTree(nodes: OVSyncNode[], showUnchanged: boolean, showIgnored: boolean, openIds: ReadonlySet<string> = new Set()): OVSyncNode[] {
  const result: OVSyncNode[] = [];
  for (const node of nodes) {
    const children = pruneTree(node.children ?? [], showUnchanged, showIgnored, openIds);
    const status = statusOf(node);
    const hidden = (!showIgnored && status === "syncStatusIgnored") || (!showUnchanged && status === "syncStatusUnchanged");
    if (children.length === 0 && hidden) continue;
    const copy: OVSyncNode = { ...node, children };
    if (openIds.has(node.id)) copy.state = { ...node.state, opened: true };
    result.push(copy);
  }
  return result;
}

// The common status of the selected nodes, for the selection report.
export function selectionStatus(statuses: string[]): string {
  if (statuses.length === 0) return "syncStatusVariable";
  return statuses.every((s) => s === statuses[0]) ? statuses[0] : "syncStatusVariable";
}

const kChangedStatuses = ["syncStatusChangedEvent", "syncStatusChangedItem", "syncStatusChangedBoth", "syncStatusUnchanged"];

// The status the context menu is asked for: every linked, changed or unchanged item counts as
// changed on both sides.
export function contextMenuStatus(statuses: string[]): string {
  return selectionStatus(statuses.map((s) => (kChangedStatuses.includes(s) ? "syncStatusChangedBoth" : s)));
}

export function popoverIcon(status: string): string {
  switch (status) {
    case "loading":
      return "fa-spinner fa-spin";
    case "conflict":
      return "fa-exclamation-triangle";
    case "itemDeleted":
    case "eventDeleted":
      return "fa-minus-circle";
    case "unchanged":
      return "fa-check-circle";
    case "changedEvent":
    case "changedItem":
    case "changedBoth":
      return "fa-exclamation-circle";
    default:
      return "fa-question-circle";
  }
}

// A side of a compared field as markup. The text comes from other people's files, so it is
// escaped first; only then do the change markers and line breaks become markup.
export function fieldTextHtml(text: unknown, singleLine: boolean): string {
  const value = String(text ?? "");
  if (value === "") return "&nbsp;";
  const open = singleLine ? '<p class="singleLine">' : "<p>";
  const marked = escapeHtml(value)
    .replace(/\[orvel-insert\]/g, '<span class="new">')
    .replace(/\[orvel-delete\]/g, '<span class="old">')
    .replace(/\[\/orvel-insert\]|\[\/orvel-delete\]/g, "</span>")
    .replace(/\n/g, "</p>" + open);
  return open + marked + "</p>";
}

export interface OVSyncFieldState {
  displayName?: string;
  status?: string;
  resolution?: string;
  itemVal?: string;
  eventVal?: string;
  singleLine?: boolean;
}

export interface OVSyncItemStatus {
  itemId?: string;
  itemName?: string;
  eventName?: string;
  eventDisplayId?: string;
  status?: string;
  displayStatus?: string;
  fields?: Record<string, OVSyncFieldState>;
}

const kUnlinkedStatuses = ["new", "ignored", "eventDeleted"];

export function isLinkedStatus(status: string): boolean {
  return status !== "loading" && !kUnlinkedStatuses.includes(status);
}

// The body of the item status popover.
export function itemStatusBodyHtml(state: OVSyncItemStatus): string {
  const status = String(state.status ?? "");
  const oneColumn = kUnlinkedStatuses.includes(status);
  let html =
    '<div class="syncStatusLine">Sync Status: <i class="fa ' +
    popoverIcon(status) +
    ' syncStatusIcon"></i> <span class="syncDisplayStatus">' +
    escapeHtml(state.displayStatus ?? "") +
    "</span></div>";
  html += '<table class="syncComparison"><thead><tr><th></th>';
  html += oneColumn ? '<th colspan="2">Document Contents</th>' : "<th>Document</th><th>Timeline Event</th>";
  html += "</tr></thead><tbody>";
  for (const [key, field] of Object.entries(state.fields ?? {})) {
    const resolution = String(field.resolution ?? "");
    const singleLine = field.singleLine === true;
    html += '<tr data-field="' + escapeHtml(key) + '"><td class="comp-cell-label' + (resolution === "conflict" ? " comp-cell-label-conflict" : "") + '">' + escapeHtml(field.displayName ?? "") + "</td>";
    if (resolution === "unchanged") {
      html += '<td class="comp-cell unchanged" colspan="2">' + fieldTextHtml(field.itemVal, singleLine) + "</td>";
    } else {
      const itemClasses = ["comp-cell", "comp-cell-item"];
      const eventClasses = ["comp-cell", "comp-cell-event"];
      if (resolution === "conflict") {
        itemClasses.push("conflict");
        eventClasses.push("conflict");
      }
      if (resolution === "keepItem" || resolution === "merged") itemClasses.push("selected");
      if (resolution === "keepEvent" || resolution === "merged") eventClasses.push("selected");
      const choose = (side: string) => '<button type="button" class="btn btn-default btn-xs sync-choose" id="' + escapeHtml("sync-choose-" + key + "-" + side) + '" data-side="' + side + '">Choose</button>';
      html += '<td class="' + itemClasses.join(" ") + '">' + fieldTextHtml(field.itemVal, singleLine) + choose("item") + "</td>";
      html += '<td class="' + eventClasses.join(" ") + '">' + fieldTextHtml(field.eventVal, singleLine) + choose("event") + "</td>";
    }
    html += "</tr>";
  }
  html += "</tbody></table>";
  return html;
}

export interface OVSyncEventLike {
  id: string;
  displayId: string;
  title: string;
}

// Display ids compared part by part as integers; on equal parts the shorter id first.
export function compareDisplayIds(a: string, b: string): number {
  const left = a.split(".");
  const right = b.split(".");
  for (let i = 0; i < Math.min(left.length, right.length); i++) {
    const diff = (parseInt(left[i], 10) || 0) - (parseInt(right[i], 10) || 0);
    if (diff !== 0) return diff;
  }
  return left.length - right.length;
}

// The events an item may be linked to: every event not linked yet, by display id.
export function linkCandidates(events: OVSyncEventLike[], linked: string[]): { value: string; label: string }[] {
  const taken = new Set(linked.map((id) => id.toUpperCase()));
  return events
    .filter((e) => !taken.has(e.id.toUpperCase()))
    .sort((a, b) => compareDisplayIds(a.displayId, b.displayId))
    .map((e) => ({ value: e.id, label: e.displayId + ". " + e.title }));
}

export interface OVDropCheck {
  dropOnlyInFolder: boolean;
  binderTabShown: boolean;
  linkedEvents: string[];
}

// Whether a node may go under a parent: linked events never enter the tree, a project that
// keeps documents in folders only takes them in folders, and only the binder tab moves its own
// movable nodes.
export function canDropInTree(check: OVDropCheck, operation: "move_node" | "copy_node", node: { id: string; type?: string; eventId?: string }, parent: { id: string; type?: string }): boolean {
  const eventId = node.eventId ?? (operation === "copy_node" ? node.id : "");
  if (eventId && check.linkedEvents.some((id) => id.toUpperCase() === eventId.toUpperCase())) return false;
  if (check.dropOnlyInFolder && !kFolderTypes.includes(parent.type ?? "")) return false;
  if (!check.binderTabShown) return false;
  if (operation === "move_node" && kFixedFolderTypes.includes(node.type ?? "")) return false;
  return true;
}

// Whether dragged binder nodes may become events on the canvas.
export function canDropOnCanvas(nodes: { type?: string; status?: string }[]): boolean {
  return nodes.length > 0 && nodes.every((n) => (n.status === "syncStatusNewItem" || n.status === "syncStatusIgnored") && !kFixedFolderTypes.includes(n.type ?? ""));
}
