// The vertical placement of nodes in a lane by the three layout modes, and the display records
// the painters draw. Pure geometry over the nodes' rectangles: no page, no measuring.
import { OVPoint, OVRect, OVSize, liftAccessors, type OVNodeBox } from "../../utilities/OVGeometry";
import { OVDisplayConstants as K } from "./OVDisplayConstants";
import type { OVEntityLane } from "./OVEntityLane";
import { kNoChildRect, takeSpareNumbers } from "./OVEventNode";
import type { OVEventNode } from "./OVEventNode";

export type OVLayoutMode = "cascade" | "compact" | "waterfall";

// "cascade" and "compact" name their modes; every other word, the default among them, is waterfall.
export function layoutModeFromSetting(layout: unknown): OVLayoutMode {
  return layout === "cascade" ? "cascade" : layout === "compact" ? "compact" : "waterfall";
}

// The display record of a node: where the layout placed it (its lane's state and the top of its
// open parent), with the node's geometry and the event's texts and files read from them when the
// painter asks. The node changes its geometry only while a layout makes it, which then places
// the node and refreshes its record, so a record reads what it would have copied: a layout of
// many nodes copies none, and a first layout makes one small record a node.
// Fields are set in the constructor, in this order, rather than declared with initial values:
// the page's engine makes a record faster with plain stores. It sizes a record by the stores its
// constructor makes, so whether the lane was collapsed and the open parent's top, which most
// records leave at false and 0, come from the prototype and are stored only when they differ.
// Its marker is read from the node, as the rest of its geometry is: two stores (and no getters
// on its own prototype, see liftAccessors) keep a record at 32 bytes, where four took 48.
export class OVDisplayNode {
  declare original: OVEventNode;
  declare isLaneCollapsed: boolean;
  declare startYPosition: number;
  // A record's adjustments are 0 and it is always visible (hidden nodes get none), which the
  // prototype answers; a copy drawn with another marker (withMarker) has its own.
  declare visible: boolean;
  declare widthAdjustToOptimise: number;
  declare positionAdjustToOptimise: number;
  declare translateMarkerX: number;
  // Where the last layout left the node's arrow ends: its top in the lane (NaN until a layout has
  // placed it). Its pixels are not kept: they change only when its geometry is made again, which
  // tells the arrows of the node itself.
  declare placedTop: number;

  constructor(node: OVEventNode, placedTop = NaN) {
    this.original = node;
    this.placedTop = placedTop;
  }

  refresh(isLaneCollapsed: boolean, startYPosition: number): void {
    if (this.isLaneCollapsed !== isLaneCollapsed) this.isLaneCollapsed = isLaneCollapsed;
    if (this.startYPosition !== startYPosition) this.startYPosition = startYPosition;
  }

  // The node's polygons, or on a copy drawn with another marker that marker's: given one, a record
  // keeps it as its own.
  get markerPoints(): string[] {
    return this.original.markerPoints;
  }

  set markerPoints(points: string[]) {
    Object.defineProperty(this, "markerPoints", { value: points, writable: true, enumerable: true, configurable: true });
  }

  get id(): string {
    return this.original.id;
  }
  get laneId(): string {
    return this.original.laneId;
  }
  get color(): unknown {
    return this.original.color;
  }
  get isParent(): boolean {
    return this.original.isParent;
  }
  get startPixel(): number {
    return this.original.startPixel;
  }
  get stopPixel(): number {
    return this.original.stopPixel;
  }
  get scale(): number {
    return this.original.scale;
  }
  get markerRect(): OVRect {
    return this.original.markerRect;
  }
  get bulletPos(): OVPoint {
    return this.original.bulletPos;
  }
  get textSize(): OVSize {
    return this.original.textSize;
  }
  // The node's own rectangles: moving the node moves its record.
  get totalRect(): OVNodeBox {
    return this.original.totalRect;
  }
  get childRect(): OVRect {
    return this.original.childRect;
  }
  get showMore(): boolean {
    return this.original.showMore;
  }
  get showChildNodes(): boolean {
    return this.original.showChildNodes;
  }

  // The event's number, read when asked for: numbering every node as it was laid out cost more
  // than the rest of its record.
  get fastId(): number {
    return this.original.fastId;
  }
  get displayTitle(): string {
    return this.original.displayTitle;
  }
  get selected(): boolean {
    return this.original.selected;
  }
  get contentHTML(): string {
    return String(this.original.event.get("contentHTML") ?? "");
  }
  get dateString(): string {
    return String(this.original.event.get("dateString") ?? "");
  }
  get isFaded(): boolean {
    return Boolean(this.original.event.get("isFaded"));
  }
  get imagePath(): unknown {
    return this.original.event.get("imagePath");
  }
  get fullImagePath(): unknown {
    return this.original.event.get("fullImagePath");
  }
  get links(): unknown {
    return this.original.event.get("links");
  }
  get attachments(): unknown {
    return this.original.event.get("attachments");
  }

  // A copy drawn with another marker (long markers cut to the drawn band).
  withMarker(markerPoints: string[], translateMarkerX: number, widthAdjustToOptimise: number): OVDisplayNode {
    const copy = Object.assign(Object.create(OVDisplayNode.prototype), this) as OVDisplayNode;
    copy.markerPoints = markerPoints;
    copy.translateMarkerX = translateMarkerX;
    copy.positionAdjustToOptimise = translateMarkerX;
    copy.widthAdjustToOptimise = widthAdjustToOptimise;
    return copy;
  }
}

OVDisplayNode.prototype.isLaneCollapsed = false;
OVDisplayNode.prototype.startYPosition = 0;
OVDisplayNode.prototype.visible = true;
OVDisplayNode.prototype.widthAdjustToOptimise = 0;
OVDisplayNode.prototype.positionAdjustToOptimise = 0;
OVDisplayNode.prototype.translateMarkerX = 0;
// The getters and defaults sit above the prototype, so that a record is its four stores.
liftAccessors(OVDisplayNode.prototype);

// A node keeps one record across layouts; each layout refreshes it (a layout of many nodes makes
// no new ones).
export function displayRecord(node: OVEventNode, isLaneCollapsed: boolean, startYPosition: number): OVDisplayNode {
  const record = node.displayRecord as OVDisplayNode | null;
  if (!record) {
    const made = new OVDisplayNode(node);
    if (isLaneCollapsed) made.isLaneCollapsed = true;
    if (startYPosition !== 0) made.startYPosition = startYPosition;
    node.displayRecord = made;
    return made;
  }
  record.refresh(isLaneCollapsed, startYPosition);
  return record;
}

// Overlap with area: rectangles that only touch stay apart, since the spacing is already part
// of each rectangle.
function overlapsStrictly(a: OVRect, b: OVRect): boolean {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// The child area, relative to the node, always 10 left of it; changed in place, as a layout of
// many nodes should make no garbage. A node keeps the shared empty area until it has one of its own.
function setChildRect(node: OVEventNode, y: number, width: number, height: number): void {
  if (node.childRect === kNoChildRect) {
    if (y === 0 && width === 0 && height === 0) return;
    node.childRect = new OVRect(-K.eventChildRectPaddingLeft, y, width, height);
    return;
  }
  const rect = node.childRect;
  rect.origin.x = -K.eventChildRectPaddingLeft;
  rect.origin.y = y;
  rect.size.width = width;
  rect.size.height = height;
}

function setTop(node: OVEventNode, y: number): void {
  node.totalRect.y = y;
  node.smallTotalRect.y = y;
}

// Hidden children sit at their parent's top, out of the way of hit tests and arrows. Most of them
// have no children of their own: only those that do wait for a second look.
function placeHidden(nodes: OVEventNode[], y: number): void {
  let parents: OVEventNode[] | null = null;
  let list = nodes;
  for (;;) {
    for (let k = 0; k < list.length; k++) {
      const node = list[k];
      setTop(node, y);
      if (node.childNodes.nodes.length > 0) (parents ??= []).push(node);
    }
    if (parents === null || parents.length === 0) return;
    list = (parents.pop() as OVEventNode).childNodes.nodes;
  }
}

function shiftShownTree(node: OVEventNode, dy: number): void {
  if (dy === 0) return;
  const pending = [node];
  while (pending.length) {
    const current = pending.pop() as OVEventNode;
    current.totalRect.y += dy;
    if (current.smallTotalRect !== current.totalRect) current.smallTotalRect.y += dy;
    if (current.showChildNodes) pending.push(...current.childNodes.nodes);
  }
}

export interface OVLayoutContext {
  mode: OVLayoutMode;
  collapsed: boolean;
}

// Lays out one group of sibling nodes from y0 and appends their display records. Returns the
// group's bottom.
export function layoutGroup(nodes: OVEventNode[], y0: number, out: OVDisplayNode[], ctx: OVLayoutContext, startYPosition = 0): number {
  if (ctx.collapsed) {
    for (const node of nodes) {
      if (!node.visible) continue;
      setTop(node, y0);
      // A collapsed lane shows markers only: an open parent's area from when it was expanded goes.
      setChildRect(node, 0, 0, 0);
      placeHidden(node.childNodes.nodes, y0);
      out.push(displayRecord(node, true, startYPosition));
    }
    return 0;
  }
  if (ctx.mode === "cascade") return cascade(nodes, y0, out, ctx, null, startYPosition).bottom;
  return twoPass(nodes, y0, out, ctx, startYPosition).bottom;
}

// Cascade: each node below the one before, back to the top once a node starts clear of
// everything before it.
interface CascadeState {
  right: number;
  below: number;
  bottom: number;
  placed: boolean;
}

function cascade(nodes: OVEventNode[], y0: number, out: OVDisplayNode[], ctx: OVLayoutContext, parent: OVRect | null, startYPosition: number): { bottom: number; right: number } {
  const state: CascadeState = { right: -Infinity, below: y0, bottom: 0, placed: false };
  for (const node of nodes) {
    if (node.visible) cascadeNode(node, y0, state, out, ctx, startYPosition);
  }
  if (parent) {
    if (!state.placed) state.bottom = parent.bottom() + 20;
    parent.size.height = state.bottom - parent.origin.y;
    if (state.placed) parent.size.width = Math.max(parent.size.width, state.right - parent.origin.x);
  }
  return { bottom: state.bottom, right: state.right };
}

// Places one visible node (and its open children) after those the state has seen.
function cascadeNode(node: OVEventNode, y0: number, state: CascadeState, out: OVDisplayNode[], ctx: OVLayoutContext, startYPosition: number): void {
  const x = node.totalRect.x;
  let y: number;
  if (!state.placed) {
    y = y0;
    state.right = x;
    state.placed = true;
  } else if (x > state.right + K.eventXOffsetFromPreviousEvent) {
    y = y0;
  } else {
    y = state.below + K.eventYOffsetFromPreviousEvent;
  }
  setTop(node, y);
  let extentRight = node.totalRect.right();
  if (node.childNodes.length > 0) {
    node.childNodes.sort();
    if (node.showChildNodes) {
      const u = node.totalRect.deepCopy();
      cascade(node.childNodes.nodes, u.bottom() + K.eventYOffsetFromOwnParentEvent, out, ctx, u, u.origin.y);
      setChildRect(
        node,
        node.markerRect.centerY(),
        u.size.width + K.eventChildRectPaddingLeft + K.eventChildRectPaddingRight,
        u.size.height - node.markerRect.size.height / 2 + K.eventChildRectPaddingBottom,
      );
      state.below = u.top() + node.childRect.size.height + K.eventYOffsetFromPreviousParentEvent;
      extentRight = u.right();
    } else {
      placeHidden(node.childNodes.nodes, y);
      setChildRect(node, 0, node.totalRect.width, 0);
      state.below = node.totalRect.bottom();
    }
  } else {
    setChildRect(node, 0, 0, 0);
    state.below = node.totalRect.bottom();
  }
  state.right = Math.max(state.right, extentRight);
  state.bottom = Math.max(state.bottom, state.below);
  // The children's records came first, then the node's.
  out.push(displayRecord(node, false, startYPosition));
}

// What a lane's cascade left behind: for each of its nodes in order the state before it, where
// its records start and the reach below it. A layout after a change starts again at the first
// changed node and, past the last one, stops as soon as the state is what it was: every node
// from there on lies where it lay. Of the state only the right edge is kept: the reach before a
// node is that of the last shown node before it (a hidden node's is -Infinity), which is also
// whether one was placed, and the lowest bottom is the lowest of those reaches. Kept, the bottom
// went stale past where a layout stopped (a node before there may have shrunk), and the next
// layout starting there left the lane as tall as before.
// The numbers are kept in typed arrays the length of the list: a lane of many nodes grows no
// arrays and leaves the collector nothing to scan.
export interface OVCascadeTrace {
  list: OVEventNode[];
  sortCount: number;
  y0: number;
  right: Float64Array;
  belowAfter: Float64Array;
  // Indexes in a list, which never holds 2^32 records: half the memory of the other numbers.
  recordStart: Uint32Array;
  out: OVDisplayNode[];
  total: number;
}

// Lays out a lane's nodes by cascade; with the last layout's trace and the nodes changed since
// (null when unknown), only from the first changed one on. `placed` is the range of records placed
// again; the others lie as before.
export interface OVCascadeResult {
  out: OVDisplayNode[];
  bottom: number;
  trace: OVCascadeTrace;
  placed: [number, number];
}

// With notePlaces, each record placed again keeps its node's place as noteMovedNodes would for a
// lane that moved, as the node is placed: a first layout walks its records once.
export function cascadeLane(list: OVEventNode[], sortCount: number, y0: number, ctx: OVLayoutContext, last: OVCascadeTrace | null, changed: OVEventNode[] | null, notePlaces = false): OVCascadeResult {
  let first = Infinity;
  let lastChanged = -1;
  let usable = last !== null && changed !== null && last.list === list && last.sortCount === sortCount && last.y0 === y0 && last.list.length === last.right.length;
  if (usable && last && changed) {
    for (const node of changed) {
      let top = node;
      while (top.parentNode) top = top.parentNode;
      // The node's place in the last cascade, where the list still holds it there.
      const at = top.cascadeIndex;
      if (at < 0 || last.list[at] !== top) {
        usable = false;
        break;
      }
      first = Math.min(first, at);
      lastChanged = Math.max(lastChanged, at);
    }
  }
  if (!usable || !last) return cascadeLaneFrom(list, sortCount, y0, ctx, null, 0, -1, notePlaces);
  if (lastChanged < 0) return { out: last.out, bottom: last.total, trace: last, placed: [0, 0] };
  return cascadeLaneFrom(list, sortCount, y0, ctx, last, first, lastChanged, notePlaces);
}

// The lowest bottom of the nodes before `end`, as the cascade reached it there (a hidden node's
// reach is -Infinity).
function bottomBefore(trace: OVCascadeTrace, end: number): number {
  const belowAfter = trace.belowAfter;
  let bottom = 0;
  for (let k = 0; k < end; k++) bottom = Math.max(bottom, belowAfter[k]);
  return bottom;
}

function cascadeLaneFrom(list: OVEventNode[], sortCount: number, y0: number, ctx: OVLayoutContext, last: OVCascadeTrace | null, from: number, lastChanged: number, notePlaces: boolean): OVCascadeResult {
  const n = list.length;
  const trace: OVCascadeTrace = last ?? {
    list,
    sortCount,
    y0,
    right: takeSpareNumbers(n),
    belowAfter: new Float64Array(n),
    recordStart: new Uint32Array(n),
    out: [],
    total: 0,
  };
  // The last layout's reach before the node at hand and whether it had placed one, for the stop;
  // before the first changed node it is this layout's too.
  let lastBelow = y0;
  let lastPlaced = false;
  if (last) {
    for (let k = from - 1; k >= 0; k--) {
      if (last.belowAfter[k] === -Infinity) continue;
      lastBelow = last.belowAfter[k];
      lastPlaced = true;
      break;
    }
  }
  const state: CascadeState = last ? { right: last.right[from], below: lastBelow, bottom: bottomBefore(last, from), placed: lastPlaced } : { right: -Infinity, below: y0, bottom: 0, placed: false };
  // A first layout fills a list made at the lane's length by place (the page's engine grows a list
  // filled by push through a copy at each doubling); a parent's records come through parentRecords.
  const out: OVDisplayNode[] = last ? last.out.slice(0, last.recordStart[from]) : new Array(n);
  let count = last ? out.length : 0;
  const parentRecords: OVDisplayNode[] = [];
  const placedFrom = count;
  // The state in locals: a node without children (most of them) is placed here as cascadeNode
  // would place it, and only a parent goes through cascadeNode with the state written back. A
  // first layout of a large lane runs this loop in a fresh engine, where each call and property
  // store a node counts.
  let { right, below, bottom, placed: anyPlaced } = state;
  const apart = K.eventXOffsetFromPreviousEvent;
  const under = K.eventYOffsetFromPreviousEvent;
  const { right: rightBefore, belowAfter, recordStart } = trace;
  let i = from;
  for (; i < n; i++) {
    if (last && i > lastChanged && right === last.right[i] && below === lastBelow && anyPlaced === lastPlaced) break;
    // The last layout's reach after this node, read before this one's replaces it.
    const lastReach = last ? belowAfter[i] : -Infinity;
    if (lastReach !== -Infinity) {
      lastBelow = lastReach;
      lastPlaced = true;
    }
    rightBefore[i] = right;
    recordStart[i] = count;
    const node = list[i];
    if (!last) node.cascadeIndex = i;
    // Whether the node is shown, as its geometry made just before the layout counted it (an update
    // that shows or hides a node makes its geometry again): read from the node, which the loop
    // reads anyway, where its event's filter result lies elsewhere in memory for each node of a
    // large lane.
    if (!node.countedInExtent) {
      belowAfter[i] = -Infinity;
      continue;
    }
    if (node.childNodes.nodes.length === 0) {
      const box = node.totalRect;
      const x = box.x;
      let y: number;
      if (!anyPlaced) {
        y = y0;
        right = x;
        anyPlaced = true;
      } else if (x > right + apart) {
        y = y0;
      } else {
        y = below + under;
      }
      box.y = y;
      if (node.smallTotalRect !== box) node.smallTotalRect.y = y;
      if (node.childRect !== kNoChildRect) setChildRect(node, 0, 0, 0);
      below = y + box.height;
      right = Math.max(right, x + box.width);
      bottom = Math.max(bottom, below);
      const record = node.displayRecord as OVDisplayNode | null;
      if (!notePlaces) {
        out[count++] = displayRecord(node, false, 0);
      } else if (record === null) {
        // A first layout's record, made with its place.
        out[count++] = node.displayRecord = new OVDisplayNode(node, y);
      } else {
        record.refresh(false, 0);
        record.placedTop = y;
        out[count++] = record;
      }
    } else {
      state.right = right;
      state.below = below;
      state.bottom = bottom;
      state.placed = anyPlaced;
      parentRecords.length = 0;
      cascadeNode(node, y0, state, parentRecords, ctx, 0);
      if (notePlaces) noteMovedNodes(parentRecords, 0, parentRecords.length, null);
      for (let k = 0; k < parentRecords.length; k++) out[count++] = parentRecords[k];
      ({ right, below, bottom, placed: anyPlaced } = state);
    }
    belowAfter[i] = below;
  }
  out.length = count;
  const placed: [number, number] = [placedFrom, count];
  if (last && i < n) {
    // The rest lies as before: its records follow, and its reach still counts.
    const shift = out.length - last.recordStart[i];
    for (let k = last.recordStart[i]; k < last.out.length; k++) out.push(last.out[k]);
    for (let k = i; k < n; k++) {
      trace.recordStart[k] += shift;
      if (trace.belowAfter[k] > bottom) bottom = trace.belowAfter[k];
    }
  }
  trace.out = out;
  trace.total = bottom;
  return { out, bottom, trace, placed };
}

interface Band {
  x: number;
  y: number;
  isLong: boolean;
}

const band = (y: number) => Math.floor(y / 10);

// Records a node in the bands from `from` to its bottom band: full bands end at their 10-pixel
// boundary, the last at the node's exact bottom.
function fillBands(bands: Band[], from: number, bottom: number, x: number, isLong: boolean): void {
  const last = band(bottom);
  // A node moved below the last band leaves the bands between empty, so that band k stays the
  // k-th ten pixels.
  while (bands.length < from) bands.push({ x: -Infinity, y: 10 * (bands.length + 1), isLong: false });
  for (let k = from; k <= last; k++) {
    const y = k < last ? 10 * (k + 1) : bottom;
    if (k < bands.length) {
      const entry = bands[k];
      entry.x = x;
      entry.y = y;
      entry.isLong = isLong;
    } else {
      bands.push({ x, y, isLong });
    }
  }
}

function compactFirstPass(nodes: OVEventNode[], y0: number): void {
  const bands: Band[] = [];
  for (const node of nodes) {
    const rect = node.smallTotalRect;
    const x = rect.x;
    const height = rect.height;
    const next = rect.right() + K.eventXOffsetFromPreviousEvent;
    let p = 0;
    for (;;) {
      if (p >= bands.length) {
        const y = p > 0 ? bands[p - 1].y + K.eventYOffsetFromPreviousEvent : y0;
        setTop(node, y);
        fillBands(bands, bands.length, y + height, next, false);
        break;
      }
      if (x >= bands[p].x) {
        const y = p > 0 ? bands[p - 1].y + K.eventYOffsetFromPreviousEvent : y0;
        const last = band(y + height);
        let fits = true;
        for (let k = p; k <= last && k < bands.length; k++) {
          if (x < bands[k].x) {
            fits = false;
            break;
          }
        }
        if (fits) {
          setTop(node, y);
          fillBands(bands, p, y + height, next, false);
          break;
        }
        p = Math.min(last + 1, bands.length);
        continue;
      }
      p += 1;
    }
  }
}

function waterfallFirstPass(nodes: OVEventNode[], y0: number): void {
  const bands: Band[] = [];
  const n = nodes.length;
  let firstRestart = 0;
  let below = y0;
  const isLong = (node: OVEventNode) => node.markerRect.size.width > K.longEventMinWidth;
  for (let h = 0; h < n; h++) {
    const node = nodes[h];
    const rect = node.smallTotalRect;
    const height = rect.height;

    // Would the nodes from here stack from the top again without meeting an earlier short node?
    let restart = false;
    if (h >= firstRestart) {
      restart = true;
      let p = y0;
      let g = h;
      let simulated = 0;
      simulate: while (g < n && simulated < bands.length) {
        const gx = nodes[g].smallTotalRect.x;
        const gHeight = nodes[g].smallTotalRect.height;
        if (band(p) >= bands.length) break;
        const last = Math.min(band(p + gHeight), bands.length - 1);
        for (let k = band(p); k <= last; k++) {
          if (gx < bands[k].x) {
            if (bands[k].isLong) {
              p = bands[k].y + K.eventYOffsetFromPreviousEvent;
              continue simulate;
            }
            restart = false;
            let d = g + 1;
            while (d < n && !(nodes[d].smallTotalRect.x > bands[k].x)) d++;
            let t = 0;
            while (d > 0 && t <= 10 * k) {
              d -= 1;
              t += nodes[d].smallTotalRect.height + K.eventYOffsetFromPreviousEvent;
            }
            firstRestart = d + 1;
            break simulate;
          }
        }
        p += gHeight + K.eventYOffsetFromPreviousEvent;
        g += 1;
        simulated += 1;
      }
    }

    let y = restart ? y0 : below;
    // A node starting before the reach of an earlier one in its bands goes below it: long
    // markers are barriers even to a restart, and a node stacked under the one before must not
    // land on an earlier, deeper one either. Every band of the new position is looked at again,
    // so no band the node covers is left reaching past its start.
    for (;;) {
      const last = Math.min(band(y + height + K.eventYOffsetFromPreviousEvent), bands.length - 1);
      let target = y;
      for (let k = band(y); k <= last; k++) {
        const b = bands[k];
        if (rect.x >= b.x) continue;
        if (b.isLong) target = Math.max(target, b.y + K.eventYOffsetFromPreviousEvent);
        // A short occupant counts only where the box itself meets its band; the band ends at
        // its y, which already holds the spacing below it.
        else if (10 * k < y + height && b.y > y) target = Math.max(target, b.y);
      }
      if (target <= y) break;
      y = target;
    }
    setTop(node, y);
    below = y + height + K.eventYOffsetFromPreviousEvent;
    // A node back at the top owns every band above it; one moved down keeps the bands above it
    // for the nodes recorded there, long barriers among them.
    fillBands(bands, y === y0 ? 0 : band(y), below, rect.right() + K.eventXOffsetFromPreviousEvent, isLong(node));
  }
}

interface Group {
  bounds: OVRect;
  rects: OVRect[];
}

// The second pass when no node shows details or children: nothing moves, so each node keeps
// its first-pass top and only the bounds are gathered (the same sums as the general pass, without
// its rectangles).
function plainSecondPass(ordered: OVEventNode[], out: OVDisplayNode[], startYPosition: number): { bottom: number; right: number } {
  let bottom = 0;
  let right = -Infinity;
  for (const node of ordered) {
    const box = node.totalRect;
    box.y = node.smallTotalRect.y;
    let left = box.x;
    let width = box.width;
    let height = box.height;
    if (node.childNodes.length > 0) {
      node.childNodes.sort();
      placeHidden(node.childNodes.nodes, box.y);
      left -= K.eventChildRectPaddingLeft;
      height += K.eventChildRectPaddingBottom;
      width += K.eventChildRectPaddingLeft + K.eventChildRectPaddingRight;
      setChildRect(node, 0, width, 0);
    } else {
      setChildRect(node, 0, 0, 0);
    }
    bottom = Math.max(bottom, box.y + height + K.eventYOffsetFromPreviousEvent);
    right = Math.max(right, left + width + K.eventXOffsetFromPreviousEvent);
    out.push(displayRecord(node, false, startYPosition));
  }
  return { bottom, right };
}


function settleBelow(c: OVRect, plains: OVRect[], groups: Group[]): void {
  for (let moved = true; moved; ) {
    moved = false;
    for (const rect of plains) {
      if (overlapsStrictly(c, rect)) {
        c.origin.y = rect.bottom();
        moved = true;
      }
    }
    for (const group of groups) {
      if (!overlapsStrictly(c, group.bounds)) continue;
      for (const rect of group.rects) {
        if (overlapsStrictly(c, rect)) {
          c.origin.y = rect.bottom();
          moved = true;
        }
      }
    }
  }
}

// Compact and waterfall: a first pass places the small boxes (no details), a second makes room
// for the nodes that show details or children.
function twoPass(nodes: OVEventNode[], y0: number, out: OVDisplayNode[], ctx: OVLayoutContext, startYPosition: number): { bottom: number; right: number } {
  const visible = nodes.filter((node) => node.visible);
  if (ctx.mode === "compact") compactFirstPass(visible, y0);
  else waterfallFirstPass(visible, y0);

  const ordered = [...visible].sort((a, b) => a.smallTotalRect.y - b.smallTotalRect.y || a.smallTotalRect.x - b.smallTotalRect.x);
  if (!ordered.some((node) => node.showMore || (node.showChildNodes && node.childNodes.length > 0))) return plainSecondPass(ordered, out, startYPosition);
  const groups: Group[] = [];
  const plains: OVRect[] = [];
  let bottom = 0;
  let right = -Infinity;
  for (const node of ordered) {
    node.totalRect.y = node.smallTotalRect.y;
    let c = node.totalRect.deepCopy();
    const childRecords: OVDisplayNode[] = [];
    const opened = node.showChildNodes && node.childNodes.length > 0;
    if (node.childNodes.length > 0) {
      node.childNodes.sort();
      if (opened) {
        const inner = twoPass(node.childNodes.nodes, c.bottom() + K.eventYOffsetFromOwnParentEvent, childRecords, ctx, c.origin.y);
        if (childRecords.length) c = c.union(new OVRect(c.origin.x, c.origin.y, Math.max(0, inner.right - c.origin.x), Math.max(0, inner.bottom - c.origin.y)));
      } else {
        placeHidden(node.childNodes.nodes, c.origin.y);
      }
      c.origin.x -= K.eventChildRectPaddingLeft;
      c.size.height += K.eventChildRectPaddingBottom;
      c.size.width += K.eventChildRectPaddingLeft + K.eventChildRectPaddingRight;
      if (opened) setChildRect(node, node.markerRect.centerY(), c.size.width, c.size.height - node.markerRect.size.height / 2);
      else setChildRect(node, 0, c.size.width, 0);
    } else {
      setChildRect(node, 0, 0, 0);
    }
    c.size.height += K.eventYOffsetFromPreviousEvent;
    c.size.width += K.eventXOffsetFromPreviousEvent;

    const before = c.origin.y;
    let touched: Group | null = null;
    for (const group of groups) {
      if (!overlapsStrictly(c, group.bounds)) continue;
      for (const rect of group.rects) if (overlapsStrictly(c, rect)) c.origin.y = rect.bottom();
      touched = group;
    }
    // Moved down, a box may now lie on a plain box or another group's: it goes on down until
    // it is clear of all of them.
    if (touched && c.origin.y !== before) settleBelow(c, plains, groups);
    if (touched) {
      touched.rects.push(c);
      touched.rects.sort((a, b) => a.origin.y - b.origin.y || a.origin.x - b.origin.x);
      touched.bounds = touched.bounds.union(c);
    } else if (node.showMore || opened) {
      for (const rect of plains) if (overlapsStrictly(c, rect)) c.origin.y = rect.bottom();
      if (c.origin.y !== before) settleBelow(c, plains, groups);
      groups.push({ bounds: c.deepCopy(), rects: [c] });
    } else {
      plains.push(c);
    }
    shiftShownTree(node, c.origin.y - before);
    bottom = Math.max(bottom, c.bottom());
    right = Math.max(right, c.right());
    out.push(displayRecord(node, false, startYPosition), ...childRecords);
  }
  return { bottom, right };
}

// The display record of a lane.
export interface OVDisplayLane {
  original: OVEntityLane;
  id: string;
  entityName: string;
  marginForLane: number;
  lifetimeMarks: unknown[];
  lifetimeBounds: { hasStart: boolean; start: number; hasStop: boolean; stop: number };
  nodes: OVDisplayNode[];
  collapsed: boolean;
  odd: boolean;
  empty: boolean;
  // The text as one line with its fixed break; emptyTextLines holds the same text split at the
  // break, for painters that insert each line as text.
  emptyText: string;
  emptyTextLines: string[];
  top: number;
  height: number;
}

export interface OVNavigationLane {
  id: string;
  entityName: string;
  top: number;
  height: number;
}

export const kEmptyTextBreak = "<br />";

export interface OVEmptyTextContext {
  timelineHasEvents: boolean;
  // The filter bar shows and the timeline has filters.
  filtered: boolean;
}

// The text an expanded lane without nodes shows. Names are the user's text; only the fixed
// break between the two sentences of an entity lane's text is markup.
export function emptyLaneTextLines(lane: { isUnallocated: boolean; entityName: string }, ctx: OVEmptyTextContext): string[] {
  const f = ctx.filtered ? " matching the current filter" : "";
  if (!ctx.timelineHasEvents) return ["You have no events in your timeline. Use the button in the " + "toolbar" + " to add your first event."];
  if (lane.isUnallocated) {
    if (lane.entityName === "All Events") return ["You have no events" + f + "."];
    return ["There are no unallocated events" + f + ". All events are allocated to at least one " + lane.entityName.substring(3) + "."];
  }
  return ["You have no events allocated to " + lane.entityName + f + ".", "Add an event with the button in the " + "toolbar" + ", or assign existing events to this entity."];
}

export interface OVLaneLayoutResult {
  displayLanes: OVDisplayLane[];
  navigationLanes: OVNavigationLane[];
  totalHeight: number;
  // What may have moved since the last layout: lanes with a new top, a new collapsed state or no
  // layout before (every node in them), and in the other lanes laid out again the nodes placed
  // elsewhere than before.
  movedLanes: OVEntityLane[];
  movedNodes: OVEventNode[];
}

// Notes the nodes of records placed again whose top differs from the last layout's (a node whose
// pixels changed was noted when its geometry was made). In a lane that moved (or had no layout
// before) every node counts as moved already: their places are only kept for the next layout.
function noteMovedNodes(records: OVDisplayNode[], from: number, to: number, moved: OVEventNode[] | null): void {
  if (moved === null) {
    for (let i = from; i < to; i++) {
      const record = records[i];
      record.placedTop = record.original.totalRect.y;
    }
    return;
  }
  for (let i = from; i < to; i++) {
    const record = records[i];
    const node = record.original;
    const top = node.totalRect.y;
    if (record.placedTop === top) continue;
    record.placedTop = top;
    moved.push(node);
  }
}

// Lays out every lane from the top: each lane is its content plus 20, at least three collapsed
// lanes high, or exactly one when collapsed.
export function layoutLanes(lanes: OVEntityLane[], mode: OVLayoutMode, unitScale: number, emptyCtx: OVEmptyTextContext): OVLaneLayoutResult {
  const displayLanes: OVDisplayLane[] = [];
  const navigationLanes: OVNavigationLane[] = [];
  const movedLanes: OVEntityLane[] = [];
  const movedNodes: OVEventNode[] = [];
  let t = 0;
  lanes.forEach((lane, index) => {
    const entity = lane.entity;
    // A lane nothing changed in keeps its last layout: its nodes sit relative to the lane.
    const last = lane.laidOut;
    const kept = !lane.layoutRequired && last && last.mode === mode && last.collapsed === lane.collapsed;
    const laneMoved = !last || last.collapsed !== lane.collapsed || lane.top !== t;
    if (laneMoved) movedLanes.push(lane);
    let nodes: OVDisplayNode[];
    let b: number;
    // The records placed again.
    let placed: [number, number] = [0, 0];
    if (kept) {
      nodes = last.nodes;
      b = last.bottom;
    } else if (mode === "cascade" && !lane.collapsed) {
      lane.nodes.sort();
      const laid = cascadeLane(lane.nodes.nodes, lane.nodes.sortCount, K.eventOffsetFromTopOfLane, { mode, collapsed: false }, lane.cascadeTrace, lane.layoutChanges, laneMoved);
      nodes = laid.out;
      b = laid.bottom;
      // A lane that moved had its records' places kept as they were placed.
      placed = laneMoved ? [0, 0] : laid.placed;
      lane.cascadeTrace = laid.trace;
      lane.laidOut = { nodes, bottom: b, mode, collapsed: lane.collapsed };
    } else {
      lane.nodes.sort();
      nodes = [];
      b = layoutGroup(lane.nodes.nodes, lane.collapsed ? K.eventOffsetFromTopOfCollapsedLane : K.eventOffsetFromTopOfLane, nodes, { mode, collapsed: lane.collapsed });
      lane.cascadeTrace = null;
      lane.laidOut = { nodes, bottom: b, mode, collapsed: lane.collapsed };
      placed = [0, nodes.length];
    }
    lane.layoutChanges = [];
    noteMovedNodes(nodes, placed[0], placed[1], laneMoved ? null : movedNodes);
    b += 20;
    b = Math.max(b, K.minimumExpandedLaneHeight);
    if (lane.collapsed) b = K.collapsedLaneHeight;
    lane.top = t;
    lane.height = b;
    lane.layoutRequired = false;
    t += b;
    const lines = emptyLaneTextLines(lane, emptyCtx);
    displayLanes.push({
      original: lane,
      id: lane.id,
      entityName: lane.entityName,
      marginForLane: K.laneLabelOffsetX + lane.nameWidth + 10,
      lifetimeMarks: [],
      lifetimeBounds: {
        hasStart: Boolean(entity.get("hasStart")),
        start: entity.get("hasStart") ? Number(entity.get("startTS") ?? 0) / unitScale : 0,
        hasStop: Boolean(entity.get("hasStop")),
        stop: entity.get("hasStop") ? Number(entity.get("stopTS") ?? 0) / unitScale : 0,
      },
      nodes,
      collapsed: lane.collapsed,
      odd: index % 2 === 1,
      empty: nodes.length === 0,
      emptyText: lines.join(kEmptyTextBreak),
      emptyTextLines: lines,
      top: lane.top,
      height: lane.height,
    });
    navigationLanes.push({ id: lane.id, entityName: lane.entityName, top: lane.top, height: lane.height });
  });
  return { displayLanes, navigationLanes, totalHeight: t, movedLanes, movedNodes };
}
