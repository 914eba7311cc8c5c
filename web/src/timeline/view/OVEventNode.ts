// One event as a lane shows it: its pixels at the current unit scale, its marker and the boxes
// the layout places. The geometry here is pure arithmetic over the event's timestamps and the
// text sizes measured for it, so it runs the same in the page and under Node.
import { OVNodeBox, OVPoint, OVRect, OVSize } from "../../utilities/OVGeometry";
import { OVFilterResult, OVUuidIntMap } from "../../utilities/OVIds";
import { asText, versionNumberCompare, versionNumberParts, versionPartsCompare } from "../../utilities/OVUtilities";
import type { OVEvent } from "../model/OVEvent";
import { OVDisplayConstants as K } from "./OVDisplayConstants";
import type { OVEntityLane } from "./OVEntityLane";

// What the rectangles depend on outside the node: the date line setting and whether markers
// are drawn for export (where no marker is shortened).
export interface OVNodeGeometrySettings {
  showEventDate: boolean;
  isExport: boolean;
}

interface BridgeGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId?: number;
}

function callBridge(name: string, ...args: unknown[]): void {
  const page = (typeof window === "undefined" ? globalThis : window) as unknown as BridgeGlobals;
  const bridge = page.ApplicationInterface;
  const call = bridge?.[name];
  if (typeof call === "function") call.call(bridge, page.timelineDocumentId ?? 0, ...args);
}

// Display ids compare as dotted numbers part by part, so "2.10" follows "2.9".
export function eventNodeOrder(a: OVEventNode, b: OVEventNode): number {
  const first = a.event.attributes;
  const second = b.event.attributes;
  const difference = (first.startTS ?? 0) - (second.startTS ?? 0);
  if (difference !== 0) return difference < 0 ? -1 : 1;
  return versionNumberCompare(String(first.displayId ?? ""), String(second.displayId ?? ""));
}

// eventNodeOrder over the keys a list read before sorting, the display id's numbers read at the
// first tie.
function sortedNodeOrder(a: OVEventNode, b: OVEventNode): number {
  const difference = ((a.sortedStart as number) ?? 0) - ((b.sortedStart as number) ?? 0);
  if (difference !== 0) return difference < 0 ? -1 : 1;
  a.sortParts ??= versionNumberParts(String(a.sortedDisplayId ?? ""));
  b.sortParts ??= versionNumberParts(String(b.sortedDisplayId ?? ""));
  return versionPartsCompare(a.sortParts, b.sortParts);
}

// Lists shorter than this sort with the comparison alone.
const kFewNodes = 64;

// Sorts a long list as sortedNodeOrder would, in place, the comparison called only between nodes
// of one start: the nodes are ordered by start keeping list order among equal starts, and each run
// of one start sorts by display id. A stable sort's result is the only one when the order is
// consistent, which it is when every start is a finite number and in each run the display ids are
// all one text or all dotted numbers; otherwise (an empty or lettered part compares equal to any
// number) the result depends on the comparisons made, and false leaves the list to the sort it
// always had. A list of a hundred thousand nodes called the comparison some two million times.
function sortByBuckets(nodes: OVEventNode[]): boolean {
  const count = nodes.length;
  const keys = new Float64Array(count);
  for (let i = 0; i < count; i++) {
    const start = nodes[i].sortedStart ?? 0;
    if (typeof start !== "number" || !Number.isFinite(start)) return false;
    keys[i] = start;
  }
  // The distinct starts in order (the engine's own sort of numbers), each one's place found in a
  // table of them (which holds -0 and 0 as one).
  const starts = keys.slice().sort();
  const placeOf = new Map<number, number>();
  let distinct = 0;
  for (let i = 0; i < count; i++) if (i === 0 || starts[i] !== starts[i - 1]) placeOf.set(starts[i], distinct++);
  const bucket = new Int32Array(count);
  const begins = new Int32Array(distinct + 1);
  for (let i = 0; i < count; i++) {
    const place = placeOf.get(keys[i]) as number;
    bucket[i] = place;
    begins[place + 1]++;
  }
  for (let b = 0; b < distinct; b++) begins[b + 1] += begins[b];
  const next = begins.slice(0, distinct);
  const sorted: OVEventNode[] = new Array(count);
  for (let i = 0; i < count; i++) sorted[next[bucket[i]]++] = nodes[i];
  for (let b = 0; b < distinct; b++) {
    if (begins[b + 1] - begins[b] >= 2 && !sortRun(sorted, begins[b], begins[b + 1])) return false;
  }
  for (let i = 0; i < count; i++) nodes[i] = sorted[i];
  return true;
}

// The keys of the last long sort, of no more use once it has returned. A lane's cascade follows
// the sort of its list and fills arrays of the list's length: it takes this one rather than make
// one more in fresh memory.
let spareKeys: Float64Array | null = null;

// An array of numbers of this length, whose every number the caller writes before reading it.
export function takeSpareNumbers(length: number): Float64Array {
  const spare = spareKeys;
  spareKeys = null;
  return spare !== null && spare.length === length ? spare : new Float64Array(length);
}

// The long list sorted as sortByBuckets sorts it, in one walk that also takes each node's start
// and display id, when every start is a whole number small enough; null otherwise (or when the
// display ids do not order consistently). Each start becomes start x 2^b + the node's place (b
// bits hold every place), exact below 2^53, and these numbers' order, which the engine sorts
// natively with no call per comparison, is the order of the starts with ties in list order. A
// fresh engine ran each walk of a first layout's long list at a fraction of its later speed, so
// the walks are few.
function sortWholeStarts(nodes: OVEventNode[]): OVEventNode[] | null {
  const count = nodes.length;
  let scale = 1;
  while (scale < count) scale *= 2;
  const limit = Number.MAX_SAFE_INTEGER / scale - 1;
  const packed = new Float64Array(count);
  // Whether every node has one display id (most timelines show none): ties then keep list order,
  // and the nodes need no second look in the order's walk.
  const firstId = count > 0 ? nodes[0].event.attributes.displayId : undefined;
  let allOneId = true;
  for (let i = 0; i < count; i++) {
    const node = nodes[i];
    const attributes = node.event.attributes;
    const start = attributes.startTS;
    node.sortedStart = start;
    const displayId = attributes.displayId;
    if (node.sortedDisplayId !== displayId) node.sortedDisplayId = displayId;
    if (displayId !== firstId) allOneId = false;
    const key = start ?? 0;
    if (typeof key !== "number" || key !== Math.floor(key) || !(Math.abs(key) < limit)) return null;
    // -0 comes out 0: one start, as to the buckets.
    packed[i] = key * scale + i;
  }
  packed.sort();
  const sorted: OVEventNode[] = new Array(count);
  if (allOneId) {
    for (let i = 0; i < count; i++) {
      const value = packed[i];
      sorted[i] = nodes[value - Math.floor(value / scale) * scale];
    }
    spareKeys = packed;
    return sorted;
  }
  // The run of one start being read, and whether its display ids are all one.
  let begin = 0;
  let runStart = NaN;
  let runId: unknown = undefined;
  let oneId = true;
  for (let i = 0; i < count; i++) {
    const value = packed[i];
    const start = Math.floor(value / scale);
    const node = nodes[value - start * scale];
    sorted[i] = node;
    if (start !== runStart) {
      if (!oneId && !sortRunOnce(sorted, begin, i)) return null;
      begin = i;
      runStart = start;
      runId = node.sortedDisplayId;
      oneId = true;
    } else if (node.sortedDisplayId !== runId) {
      oneId = false;
    }
  }
  if (!oneId && !sortRunOnce(sorted, begin, count)) return null;
  spareKeys = packed;
  return sorted;
}

// A short list sorted by start when every start is a finite number and no two are equal: the
// comparison then orders by start alone, as any sort would, and the display ids are not read. Null
// otherwise, the list left as it was. A first layout sorts the children of every parent, each
// list a call of the engine's sort with a comparison called for each pair it compares.
function sortDistinctStarts(nodes: OVEventNode[]): OVEventNode[] | null {
  const count = nodes.length;
  const sorted: OVEventNode[] = new Array(count);
  for (let i = 0; i < count; i++) {
    const node = nodes[i];
    if (!Number.isFinite(node.sortedStart)) return null;
    const start = node.sortedStart as number;
    let k = i;
    for (; k > 0; k--) {
      const before = sorted[k - 1].sortedStart as number;
      if (before === start) return null;
      if (before < start) break;
      sorted[k] = sorted[k - 1];
    }
    sorted[k] = node;
  }
  return sorted;
}

// sortRun, the display ids' numbers it read dropped again.
function sortRunOnce(sorted: OVEventNode[], begin: number, end: number): boolean {
  const consistent = sortRun(sorted, begin, end);
  for (let k = begin; k < end; k++) if (sorted[k].sortParts !== null) sorted[k].sortParts = null;
  return consistent;
}

// Sorts the nodes of one start from begin to end by display id; false when the ids do not order
// consistently.
function sortRun(sorted: OVEventNode[], begin: number, end: number): boolean {
  const text = String(sorted[begin].sortedDisplayId ?? "");
  let oneText = true;
  for (let k = begin + 1; k < end && oneText; k++) oneText = String(sorted[k].sortedDisplayId ?? "") === text;
  // One text compares equal throughout: the run keeps list order.
  if (oneText) return true;
  for (let k = begin; k < end; k++) {
    const node = sorted[k];
    const parts = (node.sortParts ??= versionNumberParts(String(node.sortedDisplayId ?? "")));
    for (const part of parts) if (Number.isNaN(part)) return false;
  }
  const run = sorted.slice(begin, end).sort(sortedNodeOrder);
  for (let k = begin; k < end; k++) sorted[k] = run[k - begin];
  return true;
}

// The marker polygon with pointed ends, its points on half pixels so its edges fall on whole
// device pixels.
function hexagon(n: number, r: number): string {
  const p = (x: number, y: number) => x + 0.5 + "," + (y + 0.5);
  return [p(0, r), p(r, 0), p(Math.round(n - r), 0), p(Math.round(n), r), p(Math.round(n - r), 2 * r), p(r, 2 * r)].join(" ");
}

const kNoSize = Object.freeze(new OVSize(0, 0)) as OVSize;

// The child area of a node without one, 10 left of the node. The layout replaces it rather than
// change it (it is frozen).
export const kNoChildRect: OVRect = (() => {
  const rect = new OVRect(-K.eventChildRectPaddingLeft, 0, 0, 0);
  Object.freeze(rect.origin);
  Object.freeze(rect.size);
  return Object.freeze(rect);
})();
const kNoPoints: string[] = Object.freeze([]) as unknown as string[];
// The bullet of a node without children, which has none: a parent gets its own point.
const kNoBullet: OVPoint = Object.freeze(new OVPoint(0, 0)) as OVPoint;

// Most markers share a handful of widths (every point is the smallest): their polygons are made
// once. The cache is bounded, since a zoom through many scales meets many widths.
const kHexagonCacheSize = 4096;
const hexagons = new Map<number, string[]>();

function cachedHexagon(n: number, r: number): string[] {
  let points = hexagons.get(n);
  if (!points) {
    if (hexagons.size >= kHexagonCacheSize) hexagons.clear();
    points = [hexagon(n, r)];
    hexagons.set(n, points);
  }
  return points;
}

// A frozen rectangle: one shared by many nodes must not be changed in place.
function frozenRect(x: number, y: number, width: number, height: number): OVRect {
  const rect = new OVRect(x, y, width, height);
  Object.freeze(rect.origin);
  Object.freeze(rect.size);
  return Object.freeze(rect);
}

// A node's marker: its rectangle and its polygons, held as one so that a node keeps one field for
// both. The polygons are made when first drawn: a first layout meets every width of a large
// timeline, and the page draws the few markers in view.
class OVNodeMarker {
  declare readonly rect: OVRect;
  declare private readonly width: number;
  declare private made: string[] | null;

  constructor(rect: OVRect, width: number, points: string[] | null) {
    this.rect = rect;
    this.width = width;
    this.made = points;
  }

  get points(): string[] {
    return (this.made ??= cachedHexagon(Math.min(this.width, K.eventOptimiseMaxPolygonWidth), K.eventMarkerCornerRadius));
  }
}

// A marker depends only on its width and whether the node has children, and most markers share a
// handful of widths: nodes share the markers, made once a width (bounded like the polygons).
const kNoMarker = new OVNodeMarker(frozenRect(0, 0, 0, 0), 0, kNoPoints);
const markers = new Map<number, OVNodeMarker>();
const parentMarkers = new Map<number, OVNodeMarker>();

function markerRectFor(width: number, parent: boolean): OVRect {
  const extraWidth = parent ? K.eventMarkerSvgParentExtraWidth : K.eventMarkerSvgNormalExtraWidth;
  const extraHeight = parent ? K.eventMarkerSvgParentExtraHeight : K.eventMarkerSvgNormalExtraHeight;
  return frozenRect(K.eventMarkerOffsetFromBoundsLeft, K.eventMarkerOffsetFromBoundsTop, width + extraWidth, 2 * K.eventMarkerCornerRadius + extraHeight);
}

function markerFor(width: number, parent: boolean): OVNodeMarker {
  const cache = parent ? parentMarkers : markers;
  let marker = cache.get(width);
  if (!marker) {
    if (cache.size >= kHexagonCacheSize) cache.clear();
    marker = new OVNodeMarker(markerRectFor(width, parent), width, null);
    cache.set(width, marker);
  }
  return marker;
}

// A marker too wide for one polygon (the engine drops polygons past about 10,000 pixels), cut
// into pieces none wider than the limit less the two points: the first keeps the pointed left
// end, the last the pointed right end.
export function exportMarkerPieces(n: number, r: number = K.eventMarkerCornerRadius, limit: number = K.eventOptimiseMaxPolygonWidth): string[] {
  if (n <= limit) return [hexagon(n, r)];
  const p = (x: number, y: number) => x + 0.5 + "," + (y + 0.5);
  const widest = limit - 2 * r;
  const pieces: string[] = [];
  let at = Math.round(Math.min(n / 2, widest));
  pieces.push([p(0, r), p(r, 0), p(at, 0), p(at, 2 * r), p(r, 2 * r)].join(" "));
  let remaining = n - at;
  while (remaining > widest) {
    const width = Math.min(widest, remaining - widest);
    const next = Math.round(at + width);
    pieces.push([p(at, 0), p(next, 0), p(next, 2 * r), p(at, 2 * r)].join(" "));
    remaining -= next - at;
    at = next;
  }
  pieces.push([p(at, 0), p(Math.round(n - r), 0), p(Math.round(n), r), p(Math.round(n - r), 2 * r), p(at, 2 * r)].join(" "));
  return pieces;
}

// Measured sizes repeat across a timeline (a width in the engine's 64ths of a pixel and one or two
// line heights), so one size object serves every event measured alike, and one dated size every
// node of it: a first layout makes a few thousand sizes rather than two a node. The tables are
// bounded, since sizes met once stay otherwise; dropping them costs only the sharing.
const kMostSizes = 65536;
let sizesByHeight = new Map<number, Map<number, OVSize>>();
let sizeCount = 0;
let datedSizes = new Map<OVSize, OVSize>();

export function sharedTextSize(width: number, height: number): OVSize {
  let byWidth = sizesByHeight.get(height);
  let size = byWidth?.get(width);
  if (size) return size;
  if (sizeCount >= kMostSizes) {
    sizesByHeight = new Map();
    sizeCount = 0;
    byWidth = undefined;
  }
  if (!byWidth) {
    byWidth = new Map();
    sizesByHeight.set(height, byWidth);
  }
  size = new OVSize(width, height);
  byWidth.set(width, size);
  sizeCount++;
  return size;
}

// The size with the date line under it.
function datedTextSize(size: OVSize): OVSize {
  let dated = datedSizes.get(size);
  if (!dated) {
    if (datedSizes.size >= kMostSizes) datedSizes = new Map();
    dated = new OVSize(size.width, size.height + K.eventDateTextHeight);
    datedSizes.set(size, dated);
  }
  return dated;
}

// The nodes of one predecessor an arrow may start from, and whether it counts from their end.
export interface OVDependencySource {
  fromEnd: boolean;
  candidates: OVEventNode[];
}

// Fields are set in the constructor rather than declared with initial values: the page's engine
// makes a node faster with plain stores than with field definitions, and a large first update
// makes one node an event. The engine sizes a node by the stores its constructor makes, so the
// fields most nodes leave as they start (a parent, children and their area, a bullet, a scale
// other than 1, being open or showing details, the relationship view's box, a sort's numbers)
// take their first values from the prototype and a node stores them only when they change: a
// node of 29 stores took half as much memory again as one of 18. The engine's sizes step from 12
// stores to 18 by half as much again, so a node keeps to 12: the marker's rectangle and polygons
// are one field, the box without details is the total box unless the node has its own, and the
// geometry flags share one number with the node's place in its lane's cascade.
export class OVEventNode {
  declare readonly id: string;
  declare event: OVEvent;
  declare lane: OVEntityLane;
  declare role: string;
  declare parentNode: OVEventNode | null;
  declare startPixel: number;
  declare stopPixel: number;
  declare scale: number;
  declare showChildNodes: boolean;
  declare showMore: boolean;
  // Text sizes: textSize is the title (and date) as measured; smallTextSize adds the date line
  // and parentTextSize is the title alone, both read from it; bigTextSize holds the shown
  // details. Each is replaced,
  // never changed in place, so nodes share the sizes they are given (and start with one empty
  // size).
  declare textSize: OVSize;
  declare bigTextSize: OVSize;
  // Shared with the nodes whose markers look alike (frozen); markerRect and markerPoints read it.
  declare marker: OVNodeMarker;
  // Shared and frozen until the node has children.
  declare bulletPos: OVPoint;
  declare totalRect: OVNodeBox;
  // The box without details (smallTotalRect). It lies where the total box lies and differs from
  // it only in the size of a node showing details, so it is the total box itself until a node
  // first shows them: a layout of many nodes makes a third of the boxes it would.
  declare private ownSmallTotalRect: OVNodeBox | null;
  // Most nodes never hold children: they share one empty list (frozen), and the lane gives a node
  // its own list when a child joins it.
  declare childNodes: OVEventNodeList;
  // The open children's area; most nodes have none and share the one empty area.
  declare childRect: OVRect;
  // Set by the relationship view's layout; most nodes never show there.
  declare private ownRelationshipRect: OVRect | null;
  // The layout's record of this node, kept from one layout to the next.
  declare displayRecord: unknown;
  // The start and display id the node was last sorted by: an update that changes neither
  // leaves its list in order. Most events have no display id: a node stores one only when it
  // differs from the empty one it starts with.
  declare sortedStart: unknown;
  declare sortedDisplayId: unknown;
  // The display id's numbers while its list sorts (many events share a start, and reading them at
  // every comparison made arrays by the million); null otherwise.
  declare sortParts: number[] | null;
  // geometryStale (bit 0), countedInExtent (bit 1) and one more than cascadeIndex (the bits
  // above), in one number.
  declare private layoutState: number;

  constructor(event: OVEvent, lane: OVEntityLane, role: string, parentNode: OVEventNode | null = null) {
    this.id = asText(event.id);
    this.event = event;
    this.lane = lane;
    this.role = role;
    this.startPixel = 0;
    this.stopPixel = 0;
    // An event measured before its node was made gives the node its size at once (an empty
    // size leaves the node as it was, as the layout's check would).
    const size = event.nodeTextSize;
    this.textSize = size !== undefined && (size.width !== 0 || size.height !== 0) ? size : kNoSize;
    this.marker = kNoMarker;
    this.totalRect = new OVNodeBox(0, 0, 0, 0);
    this.displayRecord = null;
    this.sortedStart = undefined;
    // Stale, not counted, in no cascade.
    this.layoutState = 1;
    // A child's parent is stored last, past the fields every node has: stored among them, it put
    // the later ones at other places in a child than in a top-level node, and each read of them
    // met two layouts of a node.
    if (parentNode !== null) setParentNode(this, parentNode);
  }

  get markerRect(): OVRect {
    return this.marker.rect;
  }

  get markerPoints(): string[] {
    return this.marker.points;
  }

  get smallTotalRect(): OVNodeBox {
    return this.ownSmallTotalRect ?? this.totalRect;
  }

  // Its pixels and rectangles must be made again (the lane lists it as stale).
  get geometryStale(): boolean {
    return (this.layoutState & 1) !== 0;
  }

  set geometryStale(flag: boolean) {
    this.layoutState = flag ? this.layoutState | 1 : this.layoutState & ~1;
  }

  // Whether its lane's horizontal range last counted it: an update that hides it changes the
  // range as much as one that moves it.
  get countedInExtent(): boolean {
    return (this.layoutState & 2) !== 0;
  }

  set countedInExtent(flag: boolean) {
    this.layoutState = flag ? this.layoutState | 2 : this.layoutState & ~2;
  }

  // Its place in its lane's last cascade, or -1: kept on the node rather than in a table of every
  // node, and good while the lane's list holds the node there. A list never holds 2^29 nodes.
  get cascadeIndex(): number {
    return (this.layoutState >> 2) - 1;
  }

  set cascadeIndex(index: number) {
    this.layoutState = ((index + 1) << 2) | (this.layoutState & 3);
  }

  // The event's number (an id keeps one for the life of the page), read when asked for.
  get fastId(): number {
    return this.event.fastId ?? OVUuidIntMap.intForUuid(this.id);
  }

  get parentTextSize(): OVSize {
    return this.textSize;
  }

  // Made when asked: most timelines hide the date line, and a first layout would otherwise look
  // up a dated size for every node.
  get smallTextSize(): OVSize {
    return this.textSize === kNoSize ? kNoSize : datedTextSize(this.textSize);
  }

  get relationshipTotalRect(): OVRect {
    return (this.ownRelationshipRect ??= new OVRect(0, 0, 0, 0));
  }

  set relationshipTotalRect(rect: OVRect) {
    this.ownRelationshipRect = rect;
  }

  get laneId(): string {
    return this.lane.id;
  }

  // Its place in its list may have changed since the list was sorted.
  get sortKeyChanged(): boolean {
    const attributes = this.event.attributes;
    return attributes.startTS !== this.sortedStart || attributes.displayId !== this.sortedDisplayId;
  }

  // Its pixels and rectangles are made again at the next layout, and its lane laid out.
  markGeometryStale(): void {
    this.lane.layoutRequired = true;
    if (this.geometryStale) return;
    this.geometryStale = true;
    this.lane.staleNodes.push(this);
  }

  get isParent(): boolean {
    return this.childNodes.length > 0;
  }

  get color(): unknown {
    return this.event.attributes.color;
  }

  get selected(): boolean {
    return Boolean(this.event.get("selected"));
  }

  get displayTitle(): string {
    return String(this.event.get("displayTitle") ?? this.event.get("title") ?? "");
  }

  get visible(): boolean {
    return this.event.attributes.filterResult !== OVFilterResult.NO_MATCH;
  }

  // The node with this id here or below, depth first.
  findNode(id: string): OVEventNode | null {
    if (this.id === id) return this;
    return this.childNodes.findNode(id);
  }

  setShowMore(flag: boolean, notify = true): void {
    if (this.showMore === flag) return;
    this.showMore = flag;
    // The lane lists the few nodes that show details, whose blocks the view measures.
    if (flag) (this.lane.detailNodes ??= new Set()).add(this);
    else this.lane.detailNodes?.delete(this);
    this.markGeometryStale();
    if (notify) callBridge("setEventNodeShowMoreState", this.id, this.laneId, flag);
  }

  setShowChildNodes(flag: boolean, notify = true): void {
    // Only an event with children can open them.
    if (flag && this.childNodes.length === 0) return;
    if (this.showChildNodes === flag) return;
    this.showChildNodes = flag;
    this.markGeometryStale();
    if (notify) callBridge("setParentExpandedState", this.id, this.laneId, flag);
    if (flag) {
      this.setShowMore(false, notify);
    } else {
      for (const child of this.childNodes.nodes) child.hideChildrenDeeply(notify);
    }
  }

  private hideChildrenDeeply(notify: boolean): void {
    const pending: OVEventNode[] = [this];
    while (pending.length) {
      const node = pending.pop() as OVEventNode;
      node.setShowChildNodes(false, notify);
      pending.push(...node.childNodes.nodes);
    }
  }

  // The measured title (and date) block; the other sizes follow from it.
  setTextSize(size: OVSize): void {
    this.markGeometryStale();
    this.textSize = size;
  }

  setBigTextSize(size: OVSize): void {
    this.markGeometryStale();
    this.bigTextSize = size;
  }

  // Pixels at a unit scale (timestamp units per pixel).
  calculatePixels(unitScale: number): void {
    // Read straight from the attributes: this runs for every node at every zoom step.
    const attributes = this.event.attributes;
    const start = attributes.startTS ?? 0;
    this.startPixel = start / unitScale;
    this.stopPixel = (attributes.endTS ?? start) / unitScale;
    const maxScale = Number(attributes.maxScale ?? -1);
    const m = attributes.filterResult !== OVFilterResult.NO_MATCH ? maxScale : 0;
    const scale = m < 0 || m > unitScale ? 1 : m / unitScale;
    if (this.scale !== scale) this.scale = scale;
  }

  calculateRectangles(settings: OVNodeGeometrySettings): void {
    const r = K.eventMarkerCornerRadius;
    if (this.showChildNodes && this.showMore) this.showMore = false;

    const span = this.stopPixel - this.startPixel;
    const width = Math.max(Math.round(span), 2 * r);
    // The boxes are changed in place: a layout of many nodes makes no garbage of them.
    const parent = this.childNodes.length > 0;
    const marker = markerFor(width, parent);
    // An exported marker is cut into pieces of its own.
    this.marker = settings.isExport ? new OVNodeMarker(marker.rect, width, exportMarkerPieces(width, r)) : marker;
    if (parent) {
      // The bullet sits by the marker's polygon, before the drawing's extra width.
      const left = K.eventMarkerOffsetFromBoundsLeft;
      if (this.bulletPos === kNoBullet) this.bulletPos = new OVPoint(0, 0);
      this.bulletPos.x = Math.max(left + width / 2 - 4.5, left + width - K.eventParentExpandSpanOffsetFromRight);
      this.bulletPos.y = K.eventMarkerOffsetFromBoundsTop + (2 * r) / 2 - 5;
    } else if (this.bulletPos !== kNoBullet) {
      this.bulletPos = kNoBullet;
    }

    let x = this.startPixel - K.eventMarkerOffsetFromBoundsLeft;
    if (span < 2 * r) x -= r;

    // An open parent shows its title alone; otherwise the date line, when shown, goes under it.
    const small = settings.showEventDate && !this.showChildNodes ? this.smallTextSize : this.textSize;
    const total = !this.showChildNodes && this.showMore ? this.bigTextSize : small;
    this.boxAround(this.totalRect, x, total);
    let smallBox = this.ownSmallTotalRect;
    if (smallBox === null) {
      if (small === total) return;
      const box = this.totalRect;
      smallBox = this.ownSmallTotalRect = new OVNodeBox(box.x, box.y, box.width, box.height);
    }
    this.boxAround(smallBox, x, small);
  }

  // The box of marker and text: text under a long marker (or an open parent's), else beside it.
  // Its top stays where the last layout put it.
  private boxAround(box: OVNodeBox, x: number, text: OVSize): void {
    const marker = this.markerRect;
    box.x = x;
    if (marker.size.width > K.minEventWidthToDropText || this.showChildNodes) {
      box.width = Math.max(marker.size.width + 10 + 15, text.width) + K.eventBoxUnderneathWidthAdjust;
      box.height = marker.size.height + text.height + K.eventBoxUnderneathHeightAdjust;
    } else {
      box.width = marker.size.width + text.width + K.eventBoxSideBySideWidthAdjust;
      box.height = text.height + K.eventBoxSideBySideHeightAdjust;
    }
  }
}

// Most nodes have no children: their lists share one empty array and make their id map only
// when a node joins.
const kNoNodes: OVEventNode[] = Object.freeze([]) as unknown as OVEventNode[];

// Nodes in start order, ties by display id.
export class OVEventNodeList {
  nodes: OVEventNode[] = kNoNodes;
  private byId: Map<string, OVEventNode> | null = null;
  private sorted = true;
  // Counts the sorts that ran, so that a layout kept from before one is known to be out of order.
  sortCount = 0;

  get length(): number {
    return this.nodes.length;
  }

  get(id: string): OVEventNode | undefined {
    return this.nodes.length ? this.idMap().get(id) : undefined;
  }

  add(node: OVEventNode): void {
    const byId = this.idMap();
    if (byId.has(node.id)) return;
    byId.set(node.id, node);
    if (this.nodes === kNoNodes) this.nodes = [];
    this.nodes.push(node);
    this.sorted = false;
  }

  // Adds a node whose id the list does not hold (the caller has looked): a list being filled
  // makes its id map only when first asked.
  addNew(node: OVEventNode): void {
    this.byId?.set(node.id, node);
    if (this.nodes === kNoNodes) this.nodes = [];
    this.nodes.push(node);
    this.sorted = false;
  }

  // Adds nodes whose ids the list does not hold and that hold no id twice (the caller has seen to
  // both), taking the array as the list's own when the list is empty.
  addAllNew(nodes: OVEventNode[]): void {
    if (nodes.length === 0) return;
    if (this.nodes.length === 0 && this.byId === null) this.nodes = nodes;
    else for (const node of nodes) this.addNew(node);
    this.sorted = false;
  }

  private idMap(): Map<string, OVEventNode> {
    if (!this.byId) {
      this.byId = new Map();
      for (const node of this.nodes) if (!this.byId.has(node.id)) this.byId.set(node.id, node);
    }
    return this.byId;
  }

  remove(id: string): void {
    if (!this.nodes.length || !this.idMap().delete(id)) return;
    this.nodes = this.nodes.filter((node) => node.id !== id);
  }

  // Keeps only the nodes whose ids are in the set.
  retain(ids: Set<string>): void {
    if (this.nodes.every((node) => ids.has(node.id))) return;
    this.nodes = this.nodes.filter((node) => ids.has(node.id));
    this.byId = null;
  }

  // Keeps none.
  clear(): void {
    if (this.nodes.length === 0) return;
    this.nodes = kNoNodes;
    this.byId = null;
  }

  setNeedsSort(): void {
    this.sorted = false;
  }

  // In eventNodeOrder, each node's start and display id read once rather than at every comparison.
  sort(): void {
    if (this.sorted) return;
    const wholeStarts = this.nodes.length >= kFewNodes ? sortWholeStarts(this.nodes) : null;
    if (wholeStarts) {
      this.nodes = wholeStarts;
      this.sorted = true;
      this.sortCount++;
      return;
    }
    for (const node of this.nodes) {
      const attributes = node.event.attributes;
      node.sortedStart = attributes.startTS;
      if (node.sortedDisplayId !== attributes.displayId) node.sortedDisplayId = attributes.displayId;
    }
    if (this.nodes.length > 1) {
      const distinct = this.nodes.length < kFewNodes ? sortDistinctStarts(this.nodes) : null;
      if (distinct) {
        this.nodes = distinct;
      } else {
        if (this.nodes.length < kFewNodes || !sortByBuckets(this.nodes)) this.nodes.sort(sortedNodeOrder);
        for (const node of this.nodes) if (node.sortParts !== null) node.sortParts = null;
      }
    }
    this.sorted = true;
    this.sortCount++;
  }

  findNode(id: string): OVEventNode | null {
    const own = this.get(id);
    if (own) return own;
    for (const node of this.nodes) {
      const found = node.childNodes.findNode(id);
      if (found) return found;
    }
    return null;
  }

  // Every node with its descendants, each parent before its children, without a list of them
  // (a lane's top level is walked in place, not copied onto the stack).
  forEachNode(visit: (node: OVEventNode) => void): void {
    const pending: OVEventNode[] = [];
    const nodes = this.nodes;
    for (let k = 0; k < nodes.length; k++) {
      visit(nodes[k]);
      const children = nodes[k].childNodes.nodes;
      if (children.length === 0) continue;
      for (let i = children.length - 1; i >= 0; i--) pending.push(children[i]);
      while (pending.length) {
        const node = pending.pop() as OVEventNode;
        visit(node);
        const below = node.childNodes.nodes;
        for (let i = below.length - 1; i >= 0; i--) pending.push(below[i]);
      }
    }
  }

  // Every node with its descendants, each parent before its children.
  appendAll(list: OVEventNode[]): void {
    this.forEachNode((node) => list.push(node));
  }
}

const kNoChildNodes: OVEventNodeList = Object.freeze(new OVEventNodeList()) as OVEventNodeList;

// Outside the constructor, so that the store does not count towards every node's size.
function setParentNode(node: OVEventNode, parent: OVEventNode): void {
  node.parentNode = parent;
}
OVEventNode.prototype.parentNode = null;
OVEventNode.prototype.scale = 1;
OVEventNode.prototype.bulletPos = kNoBullet;
OVEventNode.prototype.childNodes = kNoChildNodes;
OVEventNode.prototype.childRect = kNoChildRect;
OVEventNode.prototype.showChildNodes = false;
OVEventNode.prototype.showMore = false;
OVEventNode.prototype.bigTextSize = kNoSize;
OVEventNode.prototype.sortParts = null;
OVEventNode.prototype.sortedDisplayId = "";
(OVEventNode.prototype as unknown as { ownRelationshipRect: OVRect | null }).ownRelationshipRect = null;
(OVEventNode.prototype as unknown as { ownSmallTotalRect: OVNodeBox | null }).ownSmallTotalRect = null;

// The node's children list, its own from now on.
export function ownChildNodes(node: OVEventNode): OVEventNodeList {
  if (node.childNodes === kNoChildNodes) node.childNodes = new OVEventNodeList();
  return node.childNodes;
}
