// The timeline canvas: the viewport over the laid-out lanes, the zoom, scrolling with its limits
// and elastic bounce, the context bar, rendering control and the pointer interactions (selection,
// dragging events and lanes, the context menu, search, the details and child toggles). Every
// change to the document goes to native code as one bridge call; the page repaints from the
// update that answers it.
import { OVContextMenu, menuItem, menuSeparator } from "../../toolbar/OVMenuWidget";
import { OVBounds } from "../../utilities/OVGeometry";
import { OVEmptyGuidString } from "../../utilities/OVIds";
import { escapeHtml } from "../../utilities/OVUtilities";
import { animateNumber, type OVAnimation } from "../../frame/OVAnimate";
import type { OVEvent, OVEventChanges, OVEventList } from "../model/OVEvent";
import type { OVTimeline } from "../model/OVTimeline";
import { OVTimeSpan } from "../model/OVTimeSpan";
import type { OVRangeConversion, OVRangeValue } from "../OVRangeConversion";
import { OVDisplayConstants as C, applySkinClass } from "./OVDisplayConstants";
import { OVEventTextCalculator } from "./OVEventTextCalculator";
import { OVEventDetailsCalculator } from "./OVEventDetailsCalculator";
import type { OVRelationshipView } from "./OVRelationshipView";
import { containsSearch } from "./OVSearchHighlight";
import type { OVNodeRef, OVTimelineViewModel } from "./OVTimelineViewModel";
import type { OVEventNode } from "./OVEventNode";
import { OVRenderLevel, OVTimelineViewPainter, appendTextWithBreaks, type OVPaintState } from "./OVTimelineViewPainter";
import { box, type OVLaneRecord, type OVNodeRecord, type OVVisibleData, type OVVisibleLane } from "./OVViewData";
import { OVRect } from "../../utilities/OVGeometry";
import { collectVisibleData, collectionBand, type OVCollectionCache } from "./OVVisibleData";
import { OVTouchGestures, type OVTouchTarget } from "./OVTouchGestures";
import { contextDotSource, contextDotSourceHolds, contextDotsBetween, kNoContextDots, type OVContextDots, type OVContextDotSource } from "./OVContextDots";

export enum OVViewMode {
  TIMELINE = 1,
  RELATIONSHIP = 2,
}

export const kMaximumRangeTS = 6324480000000000000;
export const kMaximumUnitScale = 3162240000000000;
export const kMinimumUnitScale = 1;
export const kMinMarkerSeparation = 200;
export const kScrollBounceMaxOver = 200;
export const kScrollBounceTreacleFactor = 4;
// The "now" line moves about a pixel per refresh, but timers past 2^31 - 1 ms fire at once, so the
// refresh waits at most a minute.
export const kTodayRefreshLimitMilliseconds = 60000;
const kGesturePauseMilliseconds = 600;
const kBounceReturnDelay = 80;
const kBounceReturnMinimum = 500;
const kDragThreshold = 5;
const kWheelLineHeight = 40;
const kNearestLaneToggleDistance = 20;
const kAutoScrollInterval = 15;
const kAutoScroll: Record<"event" | "background" | "lane", { step: number; nearStart: number; nearEnd: number; firstDelay: number; horizontal: boolean }> = {
  event: { step: 5, nearStart: 70, nearEnd: 70, firstDelay: kAutoScrollInterval, horizontal: true },
  background: { step: 10, nearStart: 70, nearEnd: 30, firstDelay: 5, horizontal: true },
  lane: { step: 10, nearStart: 70, nearEnd: 30, firstDelay: kAutoScrollInterval, horizontal: false },
};
const kFlingMilliseconds = 1000;
function easeOutExponential(t: number): number {
  return t >= 1 ? 1 : 1 - Math.pow(2, -10 * t);
}
// A revealed child's shortest collapsed ancestor is drawn at least this many pixels wide.
const kRevealPixelsPerParent = 250;

type RenderFlag = "viewport" | "data" | "selection" | "calculate" | "zoom" | "size" | "position";

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId?: number;
  isOrvelWebExport?: boolean;
  mainApp?: any;
}

function page(): PageGlobals {
  return (typeof window === "undefined" ? globalThis : window) as unknown as PageGlobals;
}

// One bridge call with the document id first.
export function sendToNative(name: string, ...args: unknown[]): void {
  const bridge = page().ApplicationInterface;
  const call = bridge ? bridge[name] : undefined;
  if (typeof call === "function") call.call(bridge, page().timelineDocumentId ?? 0, ...args);
}

// Events dragged out of a view to the left, where the sync binder shows, become the binder's
// drag: its tree decides where they may go and makes documents of them. False when the binder
// is hidden or nothing is selected, and the view's own drag goes on.
export function handEventsToSyncBinder(timeline: OVTimeline, event: MouseEvent): boolean {
  const app = page().mainApp;
  const binder = app?.syncBinderView;
  if (!binder || !app?.canvasManager?.isSyncBinderVisible) return false;
  const ids: string[] = timeline?.selectedEvents ?? [];
  if (!ids.length) return false;
  const events = ids.map((id) => timeline.findEvent?.(id)).filter(Boolean) as OVEvent[];
  const label = ids.length === 1 ? String(events[0]?.get("title") ?? "") : "Sync " + ids.length + " new events";
  const nodes = events.map((one) => ({ id: String(one.id), text: String(one.get("title") ?? ""), type: "event" }));
  binder.receiveDrag(event, { jstree: true, nodes }, label);
  return true;
}

// What the view needs of the view model beyond what the frame declares.
export type OVLayoutFace = OVTimelineViewModel;

interface DragState {
  kind: "event" | "background" | "lane";
  startClientX: number;
  startClientY: number;
  startPageX: number;
  startPageY: number;
  counted: boolean;
  record?: OVNodeRecord;
  lane?: OVLaneRecord;
  wasSelected?: boolean;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  action?: "measure" | "end" | "child" | "lane" | "move" | "none";
  targetRecord?: OVNodeRecord | null;
  targetLane?: OVLaneRecord | null;
  snap?: { timestamp: number; precision: number; which: "start" | "end"; title: string; pixel: number } | null;
  dx: number;
  dy: number;
  endDrag: boolean;
  draggable: boolean;
}

export class OVTimelineView implements OVTouchTarget {
  element: HTMLElement | null;
  viewModel: OVTimelineViewModel;
  relationshipView: OVRelationshipView | null = null;
  painter: OVTimelineViewPainter;
  eventTextCalculator: OVEventTextCalculator;
  eventDetailsCalculator: OVEventDetailsCalculator;

  viewMode: OVViewMode = OVViewMode.TIMELINE;
  origin = { x: 0, y: 0 };
  viewport = { width: 800, height: 600 };
  physicalScaleFactor = 1;
  rangeX = new OVBounds(-kMaximumRangeTS / 1000000, kMaximumRangeTS / 1000000);
  rangeY = new OVBounds(0, 350);
  // Made from the laid-out nodes when first read after a layout: only a wheel gesture and the
  // "restrict" behaviour need it, and reading every node on each update slowed a one-event edit.
  private bounceRange: OVBounds | null = new OVBounds(-Infinity, Infinity);
  minUnitScale = kMinimumUnitScale;
  maxUnitScale = kMaximumUnitScale;
  holdRenderingCount = 1;
  renderFlags = new Set<RenderFlag>();
  isExport = false;
  // The frame's hold count under the stand-in's name.
  get holdCount(): number {
    return this.holdRenderingCount;
  }

  // Display settings.
  displaySettings: Record<string, any> = {};
  showTodayLine = false;
  scrollingBehaviour = "";
  skin = "dark";
  private leftColumn: any[] = [];
  private rightColumn: any[] = [];
  private columnsShown = "[[],[]]";

  // Context bar.
  contextUnitScale = 1;
  contextLeftTS = 0;
  contextLeftLensPixel = 0;
  contextRightLensPixel = 0;
  private contextReturn: OVAnimation | null = null;
  // The dots and labels are made over a band of the bar three windows wide, in pixels from the
  // band's left edge; while the window stays inside it they only move. The events behind the dots
  // are read again only after an update added or removed events or changed the dot of one; the
  // known events updates changed since are checked against the source at the next drawing.
  private contextSource: OVContextDotSource | null = null;
  private contextSourceList: unknown = null;
  private contextChanged = new Set<OVEvent>();
  private contextBand = { from: 0, to: -1, unitScale: 0 };
  private contextDots: OVContextDots = kNoContextDots;
  private contextLabelList: { xPosition: number; text: string }[] = [];
  // Where the band's left edge lies in the bar's pixels.
  contextBandOffset = 0;
  // Bands made since the view was built (a new one each time the window leaves the last).
  contextBandCount = 0;
  // Times the events behind the dots were read since the view was built.
  contextSourceCount = 0;

  // Visible data and its band.
  visibleData: OVVisibleData = emptyData();
  private bandTop = 0;
  private bandBottom = -1;
  collectionCount = 0;
  renderCount = 0;

  // Timers.
  private todayTimer: ReturnType<typeof setTimeout> | null = null;
  private loadingTimer: ReturnType<typeof setTimeout> | null = null;
  private scrollAnimation: OVAnimation | null = null;
  private zoomAnimation: OVAnimation | null = null;

  // Wheel gesture and bounce.
  private lastWheelTime = -Infinity;
  private gesture = { canLeft: false, canRight: false, held: false, crossedAt: 0 };
  private bounceTimer: ReturnType<typeof setTimeout> | null = null;
  private bounceReturn: (() => void) | null = null;
  private pinchUntil = 0;

  // Search.
  private searchText = "";
  private searchOrder: ((a: OVEvent, b: OVEvent) => number) | null = null;
  private searchResultId: string | null = null;

  private drag: DragState | null = null;
  private tooltip: HTMLDivElement | null = null;
  private contextMenu = new OVContextMenu();
  private contextMenuPoint = { x: 0, y: 0 };
  private lastPointerY: number | null = null;
  private zoomLaneTop: { laneId: string; offset: number } | null = null;

  constructor(element: HTMLElement | null, viewModel: OVTimelineViewModel) {
    this.element = element;
    this.viewModel = viewModel;
    const root = element ?? document.createElement("div");
    this.painter = new OVTimelineViewPainter(root);
    this.eventTextCalculator = new OVEventTextCalculator();
    this.eventDetailsCalculator = new OVEventDetailsCalculator();
    this.painter.onEventMouseDown = (record, event) => this.eventMouseDown(record, event);
    this.painter.onShowMoreClick = (record) => this.toggleMoreEventInfo(record.id, record.laneId);
    this.painter.onParentToggleClick = (record) => this.toggleShowChildNodes(record.id, record.laneId);
    this.painter.onLinkClick = (record, kind, index) => this.openLinks(record, kind, index);
    this.painter.onLaneHeaderMouseDown = (lane, event) => this.laneHeaderMouseDown(lane, event);
    this.contextMenu.onChoose = (id) => sendToNative("defaultContextMenuItemClicked", id);
    if (element) this.bindPointer(element);
    const timeline = this.layout().timeline;
    timeline?.on?.("selectionChanged", () => {
      this.setRenderFlag("selection");
      this.renderIfRequired();
    });
    timeline?.on?.("nodeLayoutRequired", () => this.eventsUpdated(timeline.lastChanges));
    // The bar's labels are the calendar's.
    timeline?.on?.("rangeConversionChanged", () => (this.contextBand.unitScale = 0));
  }

  layout(): OVLayoutFace {
    return this.viewModel;
  }

  get timeline(): OVTimeline {
    return this.layout().timeline;
  }

  get unitScale(): number {
    return this.layout().unitScale;
  }

  get rangeConversion(): OVRangeConversion | null {
    return this.timeline?.rangeConversion ?? null;
  }

  // The frame's names for the limits.
  get horizontalRange(): OVBounds {
    return this.rangeX;
  }

  get verticalRange(): OVBounds {
    return this.rangeY;
  }

  set verticalRange(value: { min: number; max: number }) {
    this.rangeY = new OVBounds(value.min, value.max);
  }

  setRelationshipView(view: OVRelationshipView): void {
    this.relationshipView = view;
  }

  configureForDesktop(): void {
    this.resizeWindow();
  }

  setExportMode(): void {
    this.isExport = true;
    this.painter.isExport = true;
    // The layout draws long markers whole in export, not cut at one polygon's width.
    this.viewModel.isExport = true;
    this.scrollingBehaviour = "restrict";
  }

  // A range the frame sets (a number line of positive values only) holds over the default one.
  private fixedRangeX = false;

  setHorizontalRange(min: number, max: number): void {
    this.fixedRangeX = true;
    this.rangeX = new OVBounds(min, max);
  }

  // Rendering control.

  holdRendering(): void {
    this.holdRenderingCount++;
  }

  releaseRendering(): void {
    this.holdRenderingCount = Math.max(0, this.holdRenderingCount - 1);
    if (this.holdRenderingCount > 0) return;
    this.calculateIfRequired();
    if (this.renderFlags.size > 0) this.render();
    this.renderFlags.clear();
    if (this.loadingTimer === null) {
      this.loadingTimer = setTimeout(() => {
        this.loadingTimer = null;
        document.getElementById("loadingDiv")?.classList.add("done");
      }, 200);
    }
  }

  setRenderFlag(flag: RenderFlag): void {
    this.renderFlags.add(flag);
  }

  private eventsUpdated(changes: OVEventChanges | null): void {
    if (!changes || changes.treeChanged) {
      this.contextSource = null;
      this.contextChanged.clear();
    } else if (this.contextSource) for (const event of changes.updated) this.contextChanged.add(event);
  }

  setDataChanged(): void {
    this.setRenderFlag("data");
    this.setRenderFlag("calculate");
  }

  setLayoutChanged(): void {
    this.setRenderFlag("calculate");
  }

  renderIfRequired(): void {
    if (this.holdRenderingCount > 0) return;
    this.calculateIfRequired();
    if (this.renderFlags.size === 0) return;
    this.render();
    this.renderFlags.clear();
  }

  calculateIfRequired(): void {
    if (!this.renderFlags.has("calculate")) return;
    this.renderFlags.delete("calculate");
    this.measureText();
    if (this.viewMode === OVViewMode.RELATIONSHIP) this.relationshipView?.calculateIfRequired();
    else this.layout().calculateNodes();
    this.updateScrollLimits();
    this.renderFlags.add("data");
    setTimeout(() => page().mainApp?.sendAllDimensionsToAppInterface?.(), 1);
  }

  // Queued titles and every node still without a size are measured in one pass; the layout takes
  // the sizes by event.
  private measureText(): void {
    const model = this.layout();
    for (const event of model.eventsNeedingTextSize()) this.eventTextCalculator.addEvent(event);
    this.eventTextCalculator.physicalScaleFactor = this.physicalScaleFactor;
    // Only the timeline's events are queued (here and by OVEventDisplay.textMeasurer); each takes
    // the size the pass left on it.
    model.setEventTextSizes(this.eventTextCalculator.measure() as OVEvent[]);
    // A node showing its details is as large as its title, date and details together, measured
    // as drawn; the layout makes room for it with that size.
    this.eventDetailsCalculator.physicalScaleFactor = this.physicalScaleFactor;
    this.eventDetailsCalculator.measure(model.nodesShowingDetails());
  }

  private level(): OVRenderLevel {
    const f = this.renderFlags;
    if (f.has("data") || f.has("calculate")) return OVRenderLevel.DATA;
    if (f.has("zoom")) return OVRenderLevel.ZOOM;
    if (f.has("size")) return OVRenderLevel.SIZE;
    if (f.has("viewport")) return OVRenderLevel.VIEWPORT;
    if (f.has("position")) return OVRenderLevel.POSITION;
    return OVRenderLevel.SELECTION;
  }

  render(): void {
    if (this.viewMode === OVViewMode.RELATIONSHIP) {
      this.relationshipView?.render();
      this.paintBookmarks();
      return;
    }
    const vh = this.viewport.height;
    const y = this.origin.y;
    if (y + vh > this.rangeY.max && y > this.rangeY.min && y !== Math.max(this.rangeY.min, this.rangeY.max - vh)) {
      this.scrollTopLeftToPoint(this.origin.x, Math.max(this.rangeY.min, this.rangeY.max - vh));
      return;
    }
    if (y < this.rangeY.min) {
      this.scrollTopLeftToPoint(this.origin.x, this.rangeY.min);
      return;
    }
    this.renderCount++;
    const level = this.level();
    if (level >= OVRenderLevel.ZOOM || this.leftBand()) this.collectVisibleData();
    this.updateContextBar();
    this.painter.showEventDate = Boolean(this.displaySettings.showEventDate);
    this.painter.paint({
      ...this.paintState(),
      level: this.leftBandAfterCollect ? OVRenderLevel.DATA : level,
    });
    this.leftBandAfterCollect = false;
    this.paintBookmarks();
    this.scheduleTodayRefresh();
  }

  private paintState(): OVPaintState {
    return {
      level: OVRenderLevel.VIEWPORT,
      origin: this.origin,
      viewport: this.viewport,
      physicalScaleFactor: this.physicalScaleFactor,
      data: this.visibleData,
      contextLeftLensPixel: this.contextLeftLensPixel,
      contextRightLensPixel: this.contextRightLensPixel,
      contextDots: this.contextDots,
      contextLabels: this.contextLabelList,
      contextBandOffset: this.contextBandOffset,
      rangeY: this.rangeY,
      skin: this.skin,
      showLaneNavigation: this.showLaneNavigation(),
    };
  }

  private leftBandAfterCollect = false;
  // Each lane's last collection, taken again while its layout and the band stay.
  private collectionCache: OVCollectionCache = new Map();
  todayRefreshCount = 0;
  // Event elements of the last collection: one per node and one per marker run.
  elementCount = 0;

  // The bookmarks bar: one item per bookmark of the timeline (click: go there), each with its
  // remove button; redrawn only when the list changes.
  private bookmarksShown: unknown = null;

  private paintBookmarks(): void {
    const bar = this.element?.ownerDocument.getElementById("bookmarks");
    const group = bar?.querySelector(".bookmarkGroup");
    const bookmarks = (this.timeline?.get?.("bookmarks") ?? []) as { id: string; name: string; timestamp: number; scale: number }[];
    if (!group || bookmarks === this.bookmarksShown) return;
    this.bookmarksShown = bookmarks;
    const doc = group.ownerDocument;
    group.replaceChildren();
    for (const bookmark of bookmarks) {
      const item = doc.createElement("div");
      item.className = "bookmarkItem";
      item.dataset.id = String(bookmark.id);
      const name = doc.createElement("span");
      name.className = "bookmarkName";
      name.textContent = String(bookmark.name ?? "");
      name.addEventListener("click", () => this.shownView().bookmarkClick({ timestamp: Number(bookmark.timestamp), scale: Number(bookmark.scale) }));
      const remove = doc.createElement("span");
      remove.className = "bookmarkItemRemove";
      remove.textContent = "\u00D7";
      remove.title = "Remove";
      remove.addEventListener("click", () => sendToNative("removeBookmark", String(bookmark.id)));
      item.append(name, remove);
      group.appendChild(item);
    }
  }

  // The "now" line is drawn again after min(1000 x unitScale, 60 s); one timer at a time.
  todayRefreshDelay(): number {
    return Math.min(1000 * this.unitScale, kTodayRefreshLimitMilliseconds);
  }

  private scheduleTodayRefresh(): void {
    if (!this.showTodayLine || this.todayTimer !== null) return;
    this.todayTimer = setTimeout(() => {
      this.todayTimer = null;
      this.todayRefreshCount++;
      this.setRenderFlag("viewport");
      this.renderIfRequired();
    }, this.todayRefreshDelay());
  }

  // Visible data.

  private leftBand(): boolean {
    const d = this.visibleData;
    const vw = this.viewport.width;
    if (d.bandRight <= d.bandLeft) return true;
    if (this.origin.x < d.bandLeft || this.origin.x + vw > d.bandRight) return true;
    if (this.origin.y < this.bandTop || this.origin.y + this.viewport.height > this.bandBottom) return true;
    return false;
  }

  showLaneNavigation(): boolean {
    const lanes = this.layout().displayLanes ?? [];
    return lanes.length > 1 && this.rangeY.max - this.rangeY.min > this.viewport.height;
  }

  // Collects the lanes, nodes, dependencies and header labels over the viewport widened by one
  // viewport on each side; panning inside that band only moves the painted containers.
  collectVisibleData(): void {
    this.collectionCount++;
    this.leftBandAfterCollect = true;
    const vw = this.viewport.width;
    const vh = this.viewport.height;
    const band = collectionBand(new OVRect(this.origin.x, this.origin.y, vw, vh));
    const bandLeft = band.left();
    const bandRight = band.right();
    this.bandTop = band.top();
    this.bandBottom = band.bottom();
    const navigation = this.showLaneNavigation();
    C.scrollTrackThickness = navigation ? C.scrollTrackDefaultThickness : C.scrollTrackNoLaneNavThickness;
    C.scrollKnobXPosition = navigation ? C.scrollKnobDefaultXPosition : C.scrollKnobNoLaneNavXPosition;

    const collected = collectVisibleData(this.layout().displayLanes ?? [], band, this.isExport, this.collectionCache);
    this.elementCount = collected.elementCount;
    const lanes: OVVisibleLane[] = [];
    const collapsedLanes = new Set<string>();
    const rc = this.rangeConversion;
    const spacing = rc ? rc.calculateMarkerSpacing(this.unitScale, C.lifetimeLabelMinGap) : null;
    const u = this.unitScale;
    for (const one of collected.lanes) {
      const lane = one.lane;
      if (lane.collapsed) collapsedLanes.add(lane.id);
      const overlaps = lane.top < this.bandBottom && lane.top + lane.height > this.bandTop;
      if (overlaps && rc && spacing) {
        const b = lane.lifetimeBounds;
        lane.lifetimeMarks = rc.lifetimeMarks(Math.max(bandLeft, this.origin.x + lane.marginForLane) * u, bandRight * u, u, b.hasStart, b.start * u, b.hasStop, b.stop * u, spacing.mainMarkerSpacing);
      }
      lanes.push({
        lane,
        nodes: one.nodes,
        markerRuns: one.runs.map((run) => ({ x: run.x, y: run.y, width: run.width, height: run.height, color: (run.color as string | null) ?? null, count: run.ids.length })),
      });
    }

    const dependencies: OVVisibleData["dependencies"] = [];
    if (this.displaySettings.showDependencies !== false) {
      // An arrow keeps between its ends' heights but for its hook, which may swing up to three
      // radii past the upper end. Arrows wholly above or below the band are left out: a large
      // timeline has hundreds of them, and each drawn one costs the page an element to lay out.
      const reach = 3 * C.dependencyHookRadius;
      const arrowsTop = this.bandTop - reach;
      const arrowsBottom = this.bandBottom + reach;
      for (const path of this.layout().dependencyPaths ?? []) {
        const left = Math.min(path.start.x, path.end.x);
        const right = Math.max(path.start.x, path.end.x);
        if (right < bandLeft || left > bandRight) continue;
        const top = Math.min(path.start.y, path.end.y);
        const bottom = Math.max(path.start.y, path.end.y);
        if (bottom < arrowsTop || top > arrowsBottom) continue;
        if (collapsedLanes.has(path.predecessor.laneId)) continue;
        dependencies.push({ name: path.name, start: path.start, end: path.end, path: path.path, color: (path.predecessor?.color as string | null) ?? null });
      }
    }

    const header = this.headerLabels(bandLeft, bandRight);
    const nowTs = this.showTodayLine ? (rc?.nowTimestamp() ?? null) : null;
    this.visibleData = {
      bandLeft,
      bandRight,
      lanes,
      dependencies,
      headerLabels: header.main,
      headerSubLabels: header.sub,
      nowX: nowTs === null ? null : nowTs / this.unitScale,
    };
  }

  private headerLabels(bandLeft: number, bandRight: number): { main: { xPosition: number; text: string }[]; sub: { xPosition: number; text: string }[] } {
    const rc = this.rangeConversion;
    if (!rc) return { main: [], sub: [] };
    const spacing = rc.calculateMarkerSpacing(this.unitScale, kMinMarkerSeparation);
    const from = bandLeft * this.unitScale;
    const to = bandRight * this.unitScale;
    const main = rc.labelsBetweenBounds(from, to, this.unitScale, spacing.mainMarkerSpacing, spacing.mainMarkerFormat);
    const sub = rc.labelsBetweenBounds(from, to, this.unitScale, spacing.subMarkerSpacing, spacing.subMarkerFormat);
    const mainX = new Set(main.map((label) => label.xPosition));
    return { main, sub: sub.filter((label) => !mainX.has(label.xPosition)) };
  }

  // Context bar.

  private updateContextBar(): void {
    const vw = this.viewport.width;
    this.contextUnitScale = (this.unitScale * vw) / C.contextLensWidth;
    const viewLeftTS = this.origin.x * this.unitScale;
    let left = (viewLeftTS - this.contextLeftTS) / this.contextUnitScale;
    const lensWidth = (vw * this.unitScale) / this.contextUnitScale;
    const margin = C.contextLensMinMargin;
    if (left < margin) this.contextLeftTS = viewLeftTS - margin * this.contextUnitScale;
    else if (left + lensWidth > vw - margin) this.contextLeftTS = viewLeftTS - (vw - margin - lensWidth) * this.contextUnitScale;
    left = (viewLeftTS - this.contextLeftTS) / this.contextUnitScale;
    this.contextLeftLensPixel = left;
    this.contextRightLensPixel = left + lensWidth;
    const scale = this.contextUnitScale;
    const from = this.contextLeftTS;
    const to = from + vw * scale;
    const band = this.contextBand;
    const list = this.timeline?.events ? this.timeline.events() : null;
    if (this.contextSource && (list !== this.contextSourceList || !this.contextSourceHolds(list))) this.contextSource = null;
    this.contextChanged.clear();
    if (!this.contextSource) {
      this.contextSourceCount++;
      this.contextSource = contextDotSource(list ? list.models : []);
      this.contextSourceList = list;
      band.to = band.from - 1;
    }
    if (scale !== band.unitScale || from < band.from || to > band.to) {
      this.contextBandCount++;
      this.contextBand = { from: from - vw * scale, to: to + vw * scale, unitScale: scale };
      this.contextDots = contextDotsBetween(this.contextSource, this.contextBand.from, this.contextBand.to, scale, 3 * vw);
      this.contextLabelList = this.makeContextLabels(this.contextBand.from, this.contextBand.to);
    }
    this.contextBandOffset = (this.contextBand.from - from) / scale;
  }

  private contextSourceHolds(list: OVEventList | null): boolean {
    if (!this.contextChanged.size || !this.contextSource) return true;
    return contextDotSourceHolds(this.contextSource, this.contextChanged, (event) => list?.get(event.id) === event);
  }

  // The bar's labels between two times, in pixels from the first.
  private makeContextLabels(from: number, to: number): { xPosition: number; text: string }[] {
    const rc = this.rangeConversion;
    if (!rc) return [];
    const spacing = rc.calculateMarkerSpacing(this.contextUnitScale, kMinMarkerSeparation);
    const offset = from / this.contextUnitScale;
    return rc
      .labelsBetweenBounds(from, to, this.contextUnitScale, spacing.mainMarkerSpacing, spacing.mainMarkerFormat)
      .map((label) => ({ xPosition: label.xPosition - offset, text: label.text }));
  }

  // Half a second after the view stops moving, the context bar slides the lens back to its middle.
  // An export jumps there: a picture taken while the lens slides would show it wherever it was.
  private scheduleContextReturn(): void {
    if (this.contextReturnTimer !== null) clearTimeout(this.contextReturnTimer);
    this.contextReturnTimer = setTimeout(() => {
      this.contextReturnTimer = null;
      this.animateContextBarReturn(0, 0, !this.isExport);
    }, 500);
  }

  private contextReturnTimer: ReturnType<typeof setTimeout> | null = null;

  // Slides the context bar so the lens is centred (after a move, or at once).
  animateContextBarReturn(_x = 0, _y = 0, animated = true): void {
    const vw = this.viewport.width;
    const lensWidth = C.contextLensWidth;
    const target = this.origin.x * this.unitScale - ((vw - lensWidth) / 2) * ((this.unitScale * vw) / C.contextLensWidth);
    this.contextReturn?.cancel();
    if (!animated) {
      this.contextLeftTS = target;
      this.setRenderFlag("viewport");
      this.renderIfRequired();
      return;
    }
    this.contextReturn = animateNumber(this.contextLeftTS, target, 1000, (value) => {
      this.contextLeftTS = value;
      this.setRenderFlag("viewport");
      this.renderIfRequired();
    });
  }

  // Unit scale and zoom.

  setUnitScale(value: unknown): number {
    const model = this.layout();
    let v = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
    if (Number.isNaN(v)) return model.unitScale;
    if (v > this.maxUnitScale) v = this.maxUnitScale;
    else if (!(v > 0)) v = Math.max(this.minUnitScale, 100);
    else if (v < this.minUnitScale) v = this.minUnitScale;
    model.unitScale = v;
    this.contextUnitScale = (v * this.viewport.width) / C.contextLensWidth;
    if (this.scrollingBehaviour !== "restrict" && !this.fixedRangeX) this.rangeX = new OVBounds(-kMaximumRangeTS / v, kMaximumRangeTS / v);
    page().mainApp?.unitScaleChanged?.();
    this.setRenderFlag("calculate");
    this.setRenderFlag("zoom");
    return v;
  }

  pageXForClientX(clientX: number): number {
    return this.origin.x + (clientX - this.canvasLeft()) / this.physicalScaleFactor;
  }

  pageYForClientY(clientY: number): number {
    return this.origin.y + (clientY - this.canvasTop()) / this.physicalScaleFactor;
  }

  private canvas(): HTMLElement | null {
    return this.element?.querySelector("#timelineContentUnderHeader") ?? this.element;
  }

  private canvasLeft(): number {
    return this.canvas()?.getBoundingClientRect().left ?? 0;
  }

  private canvasTop(): number {
    return this.canvas()?.getBoundingClientRect().top ?? 0;
  }

  // Keeps the timestamp under the pointer and the pointer's offset from the nearest lane top.
  zoomWithMagnification(factor: number, clientX: number, clientY: number): void {
    const localX = (clientX - this.canvasLeft()) / this.physicalScaleFactor;
    const localY = (clientY - this.canvasTop()) / this.physicalScaleFactor;
    const ts = (this.origin.x + localX) * this.unitScale;
    const pageY = this.origin.y + localY;
    if (this.lastPointerY !== clientY || !this.zoomLaneTop) {
      const lane = this.nearestLaneTo(pageY);
      this.zoomLaneTop = lane ? { laneId: lane.id, offset: pageY - lane.top } : null;
      this.lastPointerY = clientY;
    }
    this.holdRendering();
    this.setUnitScale(this.unitScale / factor);
    this.calculateIfRequired();
    let y = this.origin.y;
    if (this.zoomLaneTop) {
      const lane = (this.layout().displayLanes ?? []).find((one) => one.id === this.zoomLaneTop!.laneId);
      if (lane) y = lane.top + this.zoomLaneTop.offset - localY;
    }
    this.scrollTopLeftToPoint(ts / this.unitScale - localX, y);
    this.animateContextBarReturn(0, 0, false);
    this.releaseRendering();
  }

  private nearestLaneTo(y: number): OVLaneRecord | null {
    let best: OVLaneRecord | null = null;
    for (const lane of this.layout().displayLanes ?? []) {
      if (!best || Math.abs(lane.top - y) < Math.abs(best.top - y)) best = lane;
    }
    return best;
  }

  zoomToScale(value: number): void {
    this.zoomKeepingCentre(value);
  }

  private zoomKeepingCentre(value: number): void {
    const centre = this.centerTimestamp();
    this.holdRendering();
    this.setUnitScale(value);
    this.calculateIfRequired();
    this.scrollTopLeftToPoint(centre / this.unitScale - this.viewport.width / 2, this.origin.y);
    this.releaseRendering();
  }

  zoomToScaleAtPoint(value: number, clientX: number): void {
    const localX = (clientX - this.canvasLeft()) / this.physicalScaleFactor;
    const ts = (this.origin.x + localX) * this.unitScale;
    this.holdRendering();
    this.setUnitScale(value);
    this.calculateIfRequired();
    this.scrollTopLeftToPoint(ts / this.unitScale - localX, this.origin.y);
    this.releaseRendering();
  }

  // Interpolates the scale; the last step lands on the target, so it never overshoots.
  animatedZoomToUnitScale(value: number, milliseconds = 1000, done?: () => void): void {
    this.zoomAnimation?.cancel();
    this.zoomAnimation = animateNumber(this.unitScale, value, milliseconds, (scale) => this.zoomKeepingCentre(scale), done);
  }

  zoomToContextLensBounds(left: number, right: number): void {
    const leftTS = this.contextLeftTS + left * this.contextUnitScale;
    const rightTS = this.contextLeftTS + right * this.contextUnitScale;
    const target = (rightTS - leftTS) / this.viewport.width;
    this.zoomAnimation?.cancel();
    this.zoomAnimation = animateNumber(this.unitScale, target, 500, (scale) => {
      this.holdRendering();
      this.setUnitScale(scale);
      this.calculateIfRequired();
      this.scrollTopLeftToPoint(leftTS / this.unitScale, this.origin.y);
      this.releaseRendering();
    });
  }

  animatedZoomToFit(): void {
    const records = this.allRecords();
    if (records.length === 0) return;
    let first = records[0];
    let last = records[0];
    for (const record of records) {
      if (record.startPixel < first.startPixel) first = record;
      if (record.stopPixel > last.stopPixel) last = record;
    }
    const s = first.startPixel * this.unitScale;
    const e = last.stopPixel * this.unitScale;
    const w = box(last.totalRect).width;
    const vw = this.viewport.width;
    const available = Math.max(1, vw - w - 80);
    const x = ((s + e) / 2 + (w * (e - s)) / available / 2) / this.unitScale - vw / 2;
    const target = Math.max(this.minUnitScale, (e - s) / available);
    this.scrollToPixelXY(x, null, 1000, () => this.animatedZoomToUnitScale(target, 1000));
  }

  centerX(): number {
    return this.origin.x + this.viewport.width / 2;
  }

  centerTimestamp(): number {
    return this.centerX() * this.unitScale;
  }

  // Puts the view at once where its animated scroll or zoom, those it leads on to and a bounce's
  // return would leave it, so that what is read next (Add Event's date at the centre) is where
  // the view stays, not a point it is passing.
  finishMoving(): void {
    if (this.bounceTimer !== null) {
      clearTimeout(this.bounceTimer);
      this.bounceReturn?.();
    }
    // A finished animation may start the next of its chain (a scroll, then a zoom). A zoom's step
    // stops a scroll under way, so the zoom goes first.
    for (let round = 0; round < 8; round++) {
      const running = [this.zoomAnimation, this.scrollAnimation].find((one) => one?.running);
      if (!running) return;
      running.finish();
    }
  }

  roundedDateForPixel(x: number): unknown {
    const rc = this.rangeConversion;
    if (!rc) return x * this.unitScale;
    return rc.roundedValueForValue(rc.valueFromTimestamp(x * this.unitScale), this.unitScale);
  }

  // Binder items dropped on the canvas (window coordinates): their events start at the date
  // under the pointer, in the lane under it, or in no lane outside every lane.
  dropSyncItem(ids: string, clientX: number, clientY: number): void {
    const x = this.pageXForClientX(Number(clientX));
    const y = this.pageYForClientY(Number(clientY));
    const lane = (this.layout().displayLanes ?? []).find((one) => one.top <= y && y < one.top + one.height) ?? null;
    const rc = this.rangeConversion;
    const value = this.roundedDateForPixel(x);
    const date = rc ? rc.naturalStringFromValue(value as OVRangeValue) : String(value);
    sendToNative("createEventsFromSyncItems", String(ids), date, lane ? String(lane.id) : "");
  }

  // Scrolling.

  updateScrollLimits(): void {
    const lanes = this.layout().displayLanes ?? [];
    if (lanes.length) this.rangeY = new OVBounds(this.layout().verticalRange.min, this.layout().verticalRange.max);
    const half = this.viewport.width / 2;
    this.bounceRange = null;
    const restricted = this.scrollingBehaviour === "restrict" ? this.bounceRangeX : null;
    if (restricted && Number.isFinite(restricted.min)) {
      this.rangeX = new OVBounds(restricted.min - half, restricted.max + 3 * half);
    } else if (!this.fixedRangeX) {
      this.rangeX = new OVBounds(-kMaximumRangeTS / this.unitScale, kMaximumRangeTS / this.unitScale);
    }
  }

  // Where the content starts and ends, less half a viewport: the limits a bounce holds at.
  get bounceRangeX(): OVBounds {
    if (this.bounceRange) return this.bounceRange;
    const half = this.viewport.width / 2;
    // The nodes are read in place: no list of them, no copies.
    let first = Infinity;
    let last = -Infinity;
    let any = false;
    for (const lane of this.layout().displayLanes ?? []) {
      for (const record of lane.nodes ?? []) {
        any = true;
        first = Math.min(first, record.startPixel);
        last = Math.max(last, record.startPixel + record.markerRect.size.width);
      }
    }
    this.bounceRange = any ? new OVBounds(first - half, last - half) : new OVBounds(-Infinity, Infinity);
    return this.bounceRange;
  }

  private allRecords(): OVNodeRecord[] {
    const list: OVNodeRecord[] = [];
    for (const lane of this.layout().displayLanes ?? []) for (const record of lane.nodes ?? []) list.push(record);
    return list;
  }

  // A scroll asked for stops any animated one, whose target would no longer hold.
  scrollTopLeftToPoint(x: number, y: number, _animated = false, unconstrained = false): void {
    this.scrollAnimation?.cancel();
    this.scrollAnimation = null;
    this.moveTo(x, y, unconstrained);
  }

  private moveTo(x: number, y: number, unconstrained = false): void {
    let nx = Number.isFinite(x) ? x : this.origin.x;
    let ny = Number.isFinite(y) ? y : this.origin.y;
    if (!unconstrained) {
      nx = Math.min(Math.max(nx, this.rangeX.min), Math.max(this.rangeX.min, this.rangeX.max - this.viewport.width));
      ny = Math.min(Math.max(ny, this.rangeY.min), Math.max(this.rangeY.min, this.rangeY.max - this.viewport.height));
    }
    const movedX = nx !== this.origin.x;
    this.origin = { x: nx, y: ny };
    if (movedX) this.scheduleContextReturn();
    this.setRenderFlag("position");
    this.renderIfRequired();
    page().mainApp?.scrollPositionChanged?.();
  }

  scrollTopToPoint(y: number): void {
    this.scrollTopLeftToPoint(this.origin.x, y);
  }

  scrollToPixelXY(x: number | null, y: number | null, milliseconds = 1000, done?: () => void): void {
    this.scrollAnimation?.cancel();
    const fromX = this.origin.x;
    const fromY = this.origin.y;
    const toX = x ?? fromX;
    const toY = y ?? fromY;
    this.scrollAnimation = animateNumber(
      0,
      1,
      milliseconds,
      (t) => this.moveTo(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t),
      done,
    );
  }

  scrollPage(direction: number): void {
    this.scrollToPixelXY(null, this.origin.y + direction * (this.viewport.height - 24), 350);
  }

  scrollPageUp(): void {
    this.scrollPage(-1);
  }

  scrollPageDown(): void {
    this.scrollPage(1);
  }

  private findRecord(nodeId: string, laneId?: string): { record: OVNodeRecord; lane: OVLaneRecord } | null {
    for (const lane of this.layout().displayLanes ?? []) {
      if (laneId && lane.id !== laneId) continue;
      for (const record of lane.nodes ?? []) if (record.id === nodeId) return { record, lane };
    }
    return null;
  }

  scrollToNode(nodeId: string, laneId?: string): void {
    const found = this.findRecord(nodeId, laneId);
    if (!found) return;
    const r = box(found.record.totalRect);
    this.scrollToPixelXY(r.x + r.width / 2 - this.viewport.width / 2, found.lane.top + r.y + r.height / 2 - this.viewport.height / 2, 1000);
  }

  scrollToLane(laneId: string): void {
    const lane = (this.layout().displayLanes ?? []).find((one) => one.id === laneId);
    if (lane) this.scrollToPixelXY(null, lane.top, 350);
  }

  scrollToTimestamp(ts: unknown): void {
    const value = Number(ts);
    if (!Number.isFinite(value)) return;
    this.scrollToPixelXY(value / this.unitScale - this.viewport.width / 2, null, 1000);
  }

  private isRecordOnScreen(record: OVNodeRecord, lane: OVLaneRecord, margin: number): boolean {
    const r = box(record.totalRect);
    const top = lane.top + r.y;
    return (
      r.x >= this.origin.x + margin &&
      r.x + Math.min(r.width, this.viewport.width) <= this.origin.x + this.viewport.width - margin &&
      top >= this.origin.y &&
      top + r.height <= this.origin.y + this.viewport.height - margin
    );
  }

  scrollToNodeIfOffScreen(node: OVNodeRef): void {
    const found = this.findRecord(node.nodeId, node.laneId);
    if (!found) return;
    if (found.lane.collapsed) this.toggleLane(found.lane.id);
    if (!this.isRecordOnScreen(found.record, found.lane, 0) || !this.isRecordOnScreen(found.record, found.lane, C.filterBarHeight)) this.scrollToNode(node.nodeId, node.laneId);
  }

  scrollToEventsIfOffScreen(ids: string[]): void {
    const wanted = new Set(ids);
    const found: { record: OVNodeRecord; lane: OVLaneRecord }[] = [];
    for (const lane of this.layout().displayLanes ?? []) for (const record of lane.nodes ?? []) if (wanted.has(record.id)) found.push({ record, lane });
    if (found.length === 0) return;
    if (found.some((one) => !one.lane.collapsed && this.isRecordOnScreen(one.record, one.lane, 0))) return;
    const open = found.find((one) => !one.lane.collapsed);
    if (open) return this.scrollToNode(open.record.id, open.lane.id);
    this.toggleLane(found[0].lane.id);
    this.scrollToNode(found[0].record.id, found[0].lane.id);
  }

  private visibleRecordsByStart(): OVNodeRecord[] {
    return this.allRecords()
      .filter((record) => record.visible !== false)
      .sort((a, b) => a.startPixel - b.startPixel);
  }

  gotoPreviousEvent(): void {
    const records = this.visibleRecordsByStart().filter((record) => record.startPixel < this.origin.x);
    const record = records[records.length - 1];
    if (record) this.scrollToNode(record.id, record.laneId);
  }

  gotoNextEvent(): void {
    const record = this.visibleRecordsByStart().find((one) => one.startPixel > this.origin.x + this.viewport.width);
    if (record) this.scrollToNode(record.id, record.laneId);
  }

  gotoFirstBookmark(): void {
    const first = this.visibleRecordsByStart()[0];
    if (first) this.scrollToNode(first.id, first.laneId);
  }

  gotoLastBookmark(): void {
    const records = this.visibleRecordsByStart();
    const last = records[records.length - 1];
    if (last) this.scrollToNode(last.id, last.laneId);
  }

  bookmarkClick(bookmark: { timestamp: number; scale: number }): void {
    const scrollThere = (done?: () => void) => this.scrollToPixelXY(bookmark.timestamp / this.unitScale - this.viewport.width / 2, null, 1000, done);
    if (bookmark.scale === this.unitScale) scrollThere();
    else if (bookmark.scale >= this.unitScale) this.animatedZoomToUnitScale(bookmark.scale, 1000, () => scrollThere());
    else scrollThere(() => this.animatedZoomToUnitScale(bookmark.scale, 1000));
  }

  resizeWindow(): void {
    const canvas = this.canvas();
    if (!canvas) return;
    const rect = canvas.getBoundingClientRect();
    const width = (rect.width || canvas.clientWidth) / this.physicalScaleFactor;
    const height = (rect.height || canvas.clientHeight) / this.physicalScaleFactor;
    if (width > 0 && height > 0) this.viewport = { width, height };
    this.setRenderFlag("size");
    this.updateScrollLimits();
    this.renderIfRequired();
  }

  // Wheel.

  wheel(event: WheelEvent): void {
    const canvas = this.canvas();
    if (canvas) {
      const rect = canvas.getBoundingClientRect();
      if (rect.width > 0 && event.clientX - rect.left > rect.width) return;
    }
    event.preventDefault();
    const legacy = event as unknown as { wheelDeltaX?: number; wheelDeltaY?: number };
    let dx = typeof legacy.wheelDeltaX === "number" ? legacy.wheelDeltaX : -kWheelLineHeight * (event.deltaMode === 1 ? event.deltaX : event.deltaX / kWheelLineHeight);
    let dy = typeof legacy.wheelDeltaY === "number" ? legacy.wheelDeltaY : -kWheelLineHeight * (event.deltaMode === 1 ? event.deltaY : event.deltaY / kWheelLineHeight);
    if (event.ctrlKey || event.metaKey) {
      // The engine may already have turned a Shift+wheel into a horizontal one.
      const delta = dy !== 0 ? dy : dx;
      this.zoomWithMagnification(delta > 0 ? 1.2 : 0.8, event.clientX, event.clientY);
      return;
    }
    // Some engines turn Shift+wheel into horizontal deltas themselves; swap only when they have not.
    if (event.shiftKey && dy !== 0 && dx === 0) {
      dx = dy;
      dy = 0;
    }
    if (Date.now() < this.pinchUntil) return;
    this.scrollByWheel(dx, dy);
  }

  pinch(factor: number, clientX: number, clientY: number): void {
    this.zoomWithMagnification(Math.min(1.5, Math.max(0.75, factor)), clientX, clientY);
    this.pinchUntil = Date.now() + 100;
  }

  // Touch: the view follows the finger, except just after a pinch step.
  touchPan(dx: number, dy: number): void {
    if (Date.now() < this.pinchUntil) return;
    const f = this.physicalScaleFactor;
    this.scrollTopLeftToPoint(this.origin.x - dx / f, this.origin.y - dy / f);
  }

  // A finger that leaves fast carries the view on by the fling's amplitude, slowing down over a
  // second.
  fling(dx: number, dy: number): void {
    const f = this.physicalScaleFactor;
    const fromX = this.origin.x;
    const fromY = this.origin.y;
    this.scrollAnimation?.cancel();
    this.scrollAnimation = animateNumber(0, 1, kFlingMilliseconds, (t) => this.moveTo(fromX - (t * dx) / f, fromY - (t * dy) / f), undefined, easeOutExponential);
  }

  touchStarted(): void {
    this.scrollAnimation?.cancel();
    this.scrollAnimation = null;
  }

  // A finger on an event drags it as the mouse does; an unselected one only after the hold.
  touchDragKind(target: EventTarget | null): "drag" | "hold" | "pan" {
    const record = this.touchedRecord(target);
    if (!record) return "pan";
    return this.timeline.isEventWithIdSelected(record.id) ? "drag" : "hold";
  }

  touchDragStart(target: EventTarget | null, clientX: number, clientY: number): boolean {
    const record = this.touchedRecord(target);
    if (!record) return false;
    this.eventMouseDown(record, this.fingerAsMouse("mousedown", clientX, clientY));
    return this.drag !== null;
  }

  touchDragMove(clientX: number, clientY: number): void {
    this.mouseMove(this.fingerAsMouse("mousemove", clientX, clientY));
  }

  touchDragEnd(clientX: number, clientY: number): void {
    this.mouseUp(this.fingerAsMouse("mouseup", clientX, clientY));
  }

  // The engine took the finger away: the dragged events go back and nothing is sent.
  touchDragCancel(): void {
    if (!this.endDrag()) return;
    const keys = this.selectedRecords().map((record) => ({ laneId: record.laneId, id: record.id }));
    this.painter.offsetEvents(keys, 0, 0, this.physicalScaleFactor);
  }

  private touchedRecord(target: EventTarget | null): OVNodeRecord | null {
    if (this.viewMode !== OVViewMode.TIMELINE || this.drag || this.laneDrag || this.knobDrag || this.lensDrag) return null;
    return this.painter.recordOfElement(target);
  }

  // The mouse drag's own steps take the finger's place as a left button without keys.
  private fingerAsMouse(type: string, clientX: number, clientY: number): MouseEvent {
    const view = this.element?.ownerDocument.defaultView ?? globalThis;
    return new view.MouseEvent(type, { clientX, clientY, button: 0 });
  }

  scrollByWheel(dx: number, dy: number): void {
    this.scrollAnimation?.cancel();
    this.scrollAnimation = null;
    const now = Date.now();
    const vw = this.viewport.width;
    const b = this.bounceRangeX;
    if (now - this.lastWheelTime > kGesturePauseMilliseconds) {
      const start = this.origin.x;
      const restrict = this.scrollingBehaviour === "restrict";
      const bounce = this.scrollingBehaviour === "bounce";
      this.gesture = {
        canLeft: restrict || (bounce && start - b.min > vw / 8),
        canRight: restrict || (bounce && b.max - start > vw / 8),
        held: false,
        crossedAt: 0,
      };
    }
    this.lastWheelTime = now;
    let x = this.origin.x - dx;
    const beyondLeft = this.gesture.canLeft && Number.isFinite(b.min) && (this.origin.x < b.min || x < b.min);
    const beyondRight = this.gesture.canRight && Number.isFinite(b.max) && (this.origin.x > b.max || x > b.max);
    if (beyondLeft || beyondRight) {
      const edge = beyondLeft ? b.min : b.max;
      if (!this.gesture.crossedAt) this.gesture.crossedAt = now;
      // The return waits for the wheel to stop, held steps included.
      if (this.bounceTimer !== null) clearTimeout(this.bounceTimer);
      this.bounceReturn = () => {
        this.bounceTimer = null;
        this.bounceReturn = null;
        const duration = Math.max(Date.now() - this.gesture.crossedAt, kBounceReturnMinimum);
        this.gesture.crossedAt = 0;
        this.scrollAnimation?.cancel();
        this.scrollAnimation = animateNumber(this.origin.x, edge, duration, (value) => this.moveTo(value, this.origin.y, true));
      };
      this.bounceTimer = setTimeout(this.bounceReturn, kBounceReturnDelay);
      if (this.gesture.held) return;
      const inside = beyondLeft ? this.origin.x >= edge : this.origin.x <= edge;
      // Past the edge the view moves by a quarter of the wheel's delta.
      x = inside ? edge - (edge - x) / kScrollBounceTreacleFactor : this.origin.x - dx / kScrollBounceTreacleFactor;
      const over = beyondLeft ? edge - x : x - edge;
      if (over >= kScrollBounceMaxOver) {
        x = beyondLeft ? edge - kScrollBounceMaxOver : edge + kScrollBounceMaxOver;
        this.gesture.held = true;
      }
      this.moveTo(x, this.origin.y - dy, true);
      return;
    }
    this.scrollTopLeftToPoint(x, this.origin.y - dy);
  }

  // Lanes and nodes.

  private laneCollapsedMap(): Record<string, boolean> {
    return { ...(this.timeline?.get?.("laneIds") ?? {}) };
  }

  toggleLane(laneId: string): void {
    const lane = (this.layout().displayLanes ?? []).find((one) => one.id === laneId);
    const map = this.laneCollapsedMap();
    const collapsed = !(lane ? lane.collapsed : Boolean(map[laneId]));
    if (collapsed && lane && lane.top < this.origin.y) this.scrollTopToPoint(lane.top);
    map[laneId] = collapsed;
    this.timeline?.set?.("laneIds", map);
    this.setLayoutChanged();
    this.renderIfRequired();
    sendToNative("setLaneCollapsedState", laneId, collapsed);
  }

  collapseAllLanes(): void {
    this.setAllLanes(true);
  }

  expandAllLanes(): void {
    this.setAllLanes(false);
  }

  private setAllLanes(collapsed: boolean): void {
    for (const lane of this.layout().displayLanes ?? []) if (lane.collapsed !== collapsed) this.toggleLane(lane.id);
  }

  // The layout's node, shown or not.
  private nodeFor(nodeId: string, laneId: string): OVEventNode | null {
    return this.layout().laneWithId(laneId)?.nodes.findNode(nodeId) ?? null;
  }

  // Sets a node's details; notify only for the user's own change (native code sends the state
  // it keeps with the update).
  setShowMoreEventInfo(nodeId: string, laneId: string, value = true, notify = false): void {
    const node = this.nodeFor(nodeId, laneId);
    if (!node || node.showMore === value) return;
    node.setShowMore(value, notify);
    this.setLayoutChanged();
    this.renderIfRequired();
  }

  toggleMoreEventInfo(nodeId: string, laneId: string): void {
    const node = this.nodeFor(nodeId, laneId);
    if (node) this.setShowMoreEventInfo(nodeId, laneId, !node.showMore, true);
  }

  setShowChildNodes(nodeId: string, laneId: string, value = true, notify = false): void {
    const node = this.nodeFor(nodeId, laneId);
    if (!node || node.showChildNodes === value) return;
    node.setShowChildNodes(value, notify);
    this.setLayoutChanged();
    this.renderIfRequired();
  }

  toggleShowChildNodes(nodeId: string, laneId: string): void {
    const node = this.nodeFor(nodeId, laneId);
    if (node) this.setShowChildNodes(nodeId, laneId, !node.showChildNodes, true);
  }

  // Opens every collapsed ancestor of the node (the user asked to see it, so native code keeps
  // the state), zooms in over a second when the shortest of those ancestors would otherwise be
  // too narrow to show its children, then scrolls the node into view.
  revealChildNode(ref: OVNodeRef): void {
    // The caller may hold rendering, so the layout is brought up to date before looking.
    const scrollIntoView = () => {
      this.calculateIfRequired();
      this.scrollToNodeIfOffScreen(ref);
    };
    const node = this.nodeFor(ref.nodeId, ref.laneId);
    const collapsed: OVEventNode[] = [];
    for (let parent = node?.parentNode ?? null; parent; parent = parent.parentNode) if (!parent.showChildNodes) collapsed.push(parent);
    if (collapsed.length === 0) {
      scrollIntoView();
      return;
    }
    let target = Infinity;
    for (const ancestor of collapsed) {
      const duration = Number(ancestor.event.get("endTS")) - Number(ancestor.event.get("startTS"));
      target = Math.min(target, duration > 0 ? duration / kRevealPixelsPerParent : this.unitScale);
    }
    target = Math.max(this.minUnitScale, target);
    this.holdRendering();
    // From the top down, so that each parent opens inside an open one.
    for (const ancestor of collapsed.reverse()) this.setShowChildNodes(ancestor.id, ancestor.laneId, true, true);
    this.releaseRendering();
    if (target < this.unitScale) this.animatedZoomToUnitScale(target, 1000, scrollIntoView);
    else scrollIntoView();
  }

  private selectedRecords(): OVNodeRecord[] {
    const selected = new Set(this.timeline?.selectedEvents ?? []);
    return this.allRecords().filter((record) => selected.has(record.id));
  }

  showSelectedEventDetails(): void {
    for (const record of this.selectedRecords()) this.setShowMoreEventInfo(record.id, record.laneId, true, true);
  }

  hideSelectedEventDetails(): void {
    for (const record of this.selectedRecords()) this.setShowMoreEventInfo(record.id, record.laneId, false, true);
  }

  hideAllEventDetails(_assumeAllOpen = false): void {
    for (const record of this.allRecords()) if (record.showMore) this.setShowMoreEventInfo(record.id, record.laneId, false, true);
  }

  expandSelectedParentEvents(): void {
    for (const record of this.selectedRecords()) if (record.isParent) this.setShowChildNodes(record.id, record.laneId, true, true);
  }

  collapseSelectedParentEvents(): void {
    for (const record of this.selectedRecords()) if (record.isParent) this.setShowChildNodes(record.id, record.laneId, false, true);
  }

  // Search: typed text matches titles as text, without regard to case.

  findFirst(text: string, order?: ((a: OVEvent, b: OVEvent) => number) | null): void {
    this.searchText = String(text ?? "");
    this.searchOrder = order ?? null;
    this.searchResultId = null;
    if (this.searchText === "") {
      this.timeline?.clearSelection?.();
      this.applySearch({ highlightString: "", scrollPosition: null, selectEventId: OVEmptyGuidString }, false);
      return;
    }
    const rc = this.rangeConversion;
    if (rc) {
      const parsed = rc.valueForPartialString(this.searchText, this.searchText.length, false);
      if (parsed.matchFound && parsed.value !== null) {
        const value = parsed.value as any;
        const ts = typeof value === "number" ? value : value.timestamp;
        if (Number.isFinite(ts)) {
          this.applySearch({ highlightString: "", scrollPosition: ts, selectEventId: OVEmptyGuidString }, false);
          return;
        }
      }
    }
    const events = this.searchList();
    const found = events.find((event) => titleMatches(event, this.searchText)) ?? null;
    this.applyFound(found);
  }

  findNext(): void {
    if (!this.searchText) return;
    const events = this.searchList();
    const at = this.searchResultId ? events.findIndex((event) => String(event.id) === this.searchResultId) : -1;
    const found = events.slice(at + 1).find((event) => titleMatches(event, this.searchText)) ?? null;
    this.applyFound(found);
  }

  findPrevious(): void {
    if (!this.searchText) return;
    const events = this.searchList();
    const at = this.searchResultId ? events.findIndex((event) => String(event.id) === this.searchResultId) : events.length;
    const found =
      events
        .slice(0, Math.max(0, at))
        .reverse()
        .find((event) => titleMatches(event, this.searchText)) ?? null;
    this.applyFound(found);
  }

  private searchList(): OVEvent[] {
    return this.timeline?.flattenedEventList?.(this.searchOrder) ?? [];
  }

  private applyFound(found: OVEvent | null): void {
    if (found) this.searchResultId = String(found.id);
    this.applySearch({ highlightString: this.searchText, scrollPosition: null, selectEventId: found ? String(found.id) : OVEmptyGuidString }, !found);
  }

  private applySearch(result: { highlightString: string; scrollPosition: number | null; selectEventId: string }, isError: boolean): void {
    const app = page().mainApp;
    if (app?.applySearchResult) app.applySearchResult(JSON.stringify(result), true, isError);
    else {
      this.painter.highlightString = result.highlightString;
      if (result.selectEventId !== OVEmptyGuidString) this.timeline?.selectEventsWithIDs?.([result.selectEventId]);
    }
    this.setRenderFlag("data");
    this.renderIfRequired();
  }

  // Display settings.

  setDisplayTemplateSettings(settings: Record<string, any>): void {
    const previous = this.displaySettings;
    this.displaySettings = { ...settings };
    this.showTodayLine = Boolean(settings.showTodayLine);
    // Words other than "bounce" and "restrict" scroll freely.
    if (!this.isExport) this.scrollingBehaviour = String(settings.scrollingBehaviour ?? "");
    this.skin = String(settings.skin ?? "dark");
    if (typeof document !== "undefined") applySkinClass(document.body, this.skin);
    this.layout().setDisplaySettings(settings);
    this.leftColumn = Array.isArray(settings.moreInfoLeftColumn) ? settings.moreInfoLeftColumn : [];
    this.rightColumn = Array.isArray(settings.moreInfoRightColumn) ? settings.moreInfoRightColumn : [];
    const size = Number(settings.size);
    if (Number.isFinite(size) && size > 0 && size / 100 !== this.physicalScaleFactor) {
      this.physicalScaleFactor = size / 100;
      document.documentElement.style.fontSize = 10 * this.physicalScaleFactor + "px";
      this.resizeWindow();
    }
    const titleChanged = ["showEventId", "showEventDate", "showDurationInTitle"].some((key) => previous[key] !== settings[key]);
    if (titleChanged && this.timeline?.flattenedEventList) {
      for (const event of this.timeline.flattenedEventList()) event.displayTitleSettingsChanged();
    }
    // Details are made again only when the columns they show changed.
    const columns = JSON.stringify([this.leftColumn, this.rightColumn]);
    if (columns !== this.columnsShown) {
      this.columnsShown = columns;
      for (const event of this.timeline?.flattenedEventList?.() ?? []) event.displayTemplateChanged();
    }
    this.setLayoutChanged();
    this.setRenderFlag("data");
  }

  // The details block of an event: the two configured columns, each item by its type. Every model
  // value is escaped here; the block is markup only through these fixed tags.
  moreTemplate(event: OVEvent): string {
    if (this.leftColumn.length === 0 && this.rightColumn.length === 0) return "";
    const column = (items: any[], side: string) =>
      `<div class="moreInfoColumn ${side}">` + items.filter((item) => item && item.show !== false).map((item) => this.detailSnippet(event, item)).join("") + "</div>";
    return column(this.leftColumn, "left") + column(this.rightColumn, "right");
  }

  private detailSnippet(event: OVEvent, item: any): string {
    const name = String(item.name ?? "");
    const values = (event.get("values") ?? {}) as Record<string, unknown>;
    const raw = values[name];
    const label = `<div class="moreInfoLabel">${escapeHtml(name)}</div>`;
    const list = (entries: string[]) => (entries.length ? "<ul>" + entries.map((entry) => `<li>${entry}</li>`).join("") + "</ul>" : "<div class=\"moreInfoNone\">None</div>");
    switch (item.type) {
      case "percentage": {
        const percent = Math.max(0, Math.min(100, Number(raw) || 0));
        return `<div class="moreInfoItem">${label}<div class="progressBar"><div class="progressBarFill" style="width: ${percent}%"></div></div></div>`;
      }
      case "multitext":
      case "richtext":
        return `<div class="moreInfoItem">${label}<p>${escapeHtml(raw ?? "")}</p></div>`;
      case "role": {
        const entries = (event.get("relationships") ?? [])
          .filter((relationship: any) => relationship && relationship.role === name)
          .map((relationship: any) => escapeHtml(relationship.entityName ?? "") + (relationship.age ? " is " + escapeHtml(relationship.age) : ""));
        return `<div class="moreInfoItem">${label}${list(entries)}</div>`;
      }
      case "number":
      case "currency":
      case "decimal":
        return `<div class="moreInfoItem">${label}<div class="moreInfoValue">${escapeHtml(raw === undefined || raw === null || raw === "" ? 0 : raw)}</div></div>`;
      case "boolean":
        return `<div class="moreInfoItem">${label}<div class="moreInfoValue">${escapeHtml(raw ? raw : "No")}</div></div>`;
      case "image": {
        const path = event.get("imagePath");
        return path ? `<div class="moreInfoItem">${label}<img class="eventImage" src="${escapeHtml(path)}" alt=""></div>` : "";
      }
      case "tags":
        return `<div class="moreInfoItem"><div class="moreInfoLabel">TAGS</div>${list((event.get("tags") ?? []).map((tag: unknown) => escapeHtml(tag)))}</div>`;
      case "links":
        return `<div class="moreInfoItem"><div class="moreInfoLabel">LINKS</div>${list(
          (event.get("links") ?? []).map((link: any, index: number) => `<a href="#" data-link-kind="links" data-link-index="${index}">${escapeHtml(linkTitle(link))}</a>`),
        )}</div>`;
      case "attachments":
        return `<div class="moreInfoItem"><div class="moreInfoLabel">Attachments</div>${list(
          (event.get("attachments") ?? []).map((link: any, index: number) => `<a href="#" data-link-kind="attachments" data-link-index="${index}">${escapeHtml(linkTitle(link))}</a>`),
        )}</div>`;
      default:
        return `<div class="moreInfoItem">${label}<div class="moreInfoValue">${escapeHtml(raw ?? "")}</div></div>`;
    }
  }

  private openLinks(record: OVNodeRecord, kind: "links" | "attachments" | "image", index: number): void {
    const event = this.timeline?.findEvent?.(record.id);
    if (!event) return;
    let files: { filepath: string }[];
    if (kind === "image") files = [{ filepath: String(event.get("fullImagePath") ?? event.get("imagePath") ?? "") }];
    else files = (event.get(kind) ?? []).map((link: any) => ({ filepath: String(Array.isArray(link) ? link[1] : (link?.path ?? link?.filepath ?? link)) }));
    sendToNative("quicklookExternalLinkGroup", JSON.stringify(files), index);
  }

  // The view mode: 1 timeline, 2 relationship (the frame names them).
  setViewMode(mode: unknown): void {
    const relationship = mode === OVViewMode.RELATIONSHIP || mode === "relationship" || mode === 2;
    this.viewMode = relationship ? OVViewMode.RELATIONSHIP : OVViewMode.TIMELINE;
    this.element?.style.setProperty("display", relationship ? "none" : "");
    this.setLayoutChanged();
  }

  // Filters: turning the filter bar on, and removing one condition by its chip.
  addFilter(): void {
    sendToNative("toolbarItemStateChange", "filter", true);
  }

  removeFilter(item: { uniqueId: unknown }): void {
    sendToNative("removeFilterItemWithId", item.uniqueId);
  }

  manageFilters(): void {
    sendToNative("manageFilters");
  }

  openURL(url: string): void {
    window.open(url, "_blank");
  }

  // Context menu.

  renderJsContextMenuWithItems(items: unknown): void {
    let list: { name: string; disabled?: boolean }[] = [];
    try {
      list = (typeof items === "string" ? JSON.parse(items) : items) as { name: string; disabled?: boolean }[];
    } catch {
      list = [];
    }
    if (!Array.isArray(list)) return;
    this.contextMenu.items = list.map((item, index) => {
      if (item === ("-" as unknown) || item?.name === "-") return menuSeparator("separator" + index);
      const entry = menuItem(String(item.name), String(item.name));
      entry.enabled = !item.disabled;
      return entry;
    });
    this.contextMenu.showAt(this.contextMenuPoint.x, this.contextMenuPoint.y);
  }

  // Pointer.

  private bindPointer(element: HTMLElement): void {
    element.addEventListener("wheel", (event) => this.wheel(event as WheelEvent), { passive: false });
    const canvas = this.canvas() ?? element;
    canvas.addEventListener("mousedown", (event) => this.backgroundMouseDown(event as MouseEvent));
    canvas.addEventListener("dblclick", (event) => this.doubleClick(event as MouseEvent));
    canvas.addEventListener("contextmenu", (event) => {
      event.preventDefault();
      this.contextMenuPoint = { x: (event as MouseEvent).clientX, y: (event as MouseEvent).clientY };
      sendToNative("showDefaultContextMenu", this.timeline?.selectedEvents?.length ?? 0);
    });
    this.bindBars(element);
    new OVTouchGestures(canvas, this, C.touchEventMinimumHoldTimeBeforeMove);
    // The canvas changes size with the window as well as with the panels.
    const view = element.ownerDocument.defaultView;
    if (view && typeof view.ResizeObserver === "function") new view.ResizeObserver(() => this.resizeWindow()).observe(canvas);
    else view?.addEventListener("resize", () => this.resizeWindow());
    const doc = element.ownerDocument;
    doc.addEventListener("mousemove", (event) => this.mouseMove(event as MouseEvent));
    doc.addEventListener("mouseup", (event) => this.mouseUp(event as MouseEvent));
  }

  // The bookmarks bar lies under both views: its buttons and bookmarks move the one shown.
  private shownView(): OVTimelineView | OVRelationshipView {
    return this.viewMode === OVViewMode.RELATIONSHIP && this.relationshipView ? this.relationshipView : this;
  }

  // The bookmarks bar's buttons, the vertical scroll bar and the context bar.
  private bindBars(element: HTMLElement): void {
    const doc = element.ownerDocument;
    const bar = doc.getElementById("bookmarks");
    const button = (name: string, action: () => void) => bar?.querySelector("." + name)?.addEventListener("click", action);
    button("bookmarkFirst", () => this.shownView().gotoFirstBookmark());
    button("bookmarkLast", () => this.shownView().gotoLastBookmark());
    button("bookmarkPrevious", () => this.shownView().gotoPreviousEvent());
    button("bookmarkNext", () => this.shownView().gotoNextEvent());
    button("bookmarkAdd", () => page().mainApp?.showAddBookmarkModal?.());
    if (page().isOrvelWebExport) bar?.querySelector(".bookmarkAdd")?.setAttribute("style", "display: none");

    const navigation = element.querySelector(".laneNavigation") as SVGElement | null;
    navigation?.addEventListener("mousedown", (event) => {
      const mouse = event as MouseEvent;
      event.stopPropagation();
      mouse.preventDefault();
      const top = navigation.getBoundingClientRect().top;
      const y = (mouse.clientY - top) / this.physicalScaleFactor;
      if ((mouse.target as Element | null)?.classList?.contains("scrollknob")) {
        this.knobDrag = { startClientY: mouse.clientY, startOriginY: this.origin.y };
        return;
      }
      this.scrollTrackClick(y);
    });

    const context = element.querySelector(".contextBarSurface") as SVGElement | null;
    context?.addEventListener("mousedown", (event) => {
      const mouse = event as MouseEvent;
      mouse.preventDefault();
      const x = (mouse.clientX - context.getBoundingClientRect().left) / this.physicalScaleFactor;
      const grab = C.contextLensResizeGrabWidth;
      if (x >= this.contextLeftLensPixel - grab && x <= this.contextRightLensPixel + grab) {
        const edge = x <= this.contextLeftLensPixel + grab ? "left" : x >= this.contextRightLensPixel - grab ? "right" : "middle";
        this.lensDrag = { edge, startX: x, left: this.contextLeftLensPixel, right: this.contextRightLensPixel, originX: this.origin.x };
        return;
      }
      this.contextBarClick(x);
    });
  }

  private knobDrag: { startClientY: number; startOriginY: number } | null = null;
  private lensDrag: { edge: "left" | "right" | "middle"; startX: number; left: number; right: number; originX: number } | null = null;

  // A click in the scroll track scrolls to the same share of the lanes' height.
  scrollTrackClick(y: number): void {
    const track = Math.max(1, this.viewport.height - 1 - C.navFooterHeight);
    const target = this.rangeY.min + ((y - 1) / track) * (this.rangeY.max - this.rangeY.min);
    this.scrollToPixelXY(null, target, 350);
  }

  // A click on the context bar centres the lens there.
  contextBarClick(x: number): void {
    const ts = this.contextLeftTS + x * this.contextUnitScale;
    this.scrollToPixelXY(ts / this.unitScale - this.viewport.width / 2, null, 500);
  }

  private barDragMove(event: MouseEvent): boolean {
    if (this.knobDrag) {
      const dy = (event.clientY - this.knobDrag.startClientY) / this.physicalScaleFactor;
      const span = this.rangeY.max - this.rangeY.min;
      this.scrollTopLeftToPoint(this.origin.x, this.knobDrag.startOriginY + (dy * span) / Math.max(1, this.viewport.height));
      return true;
    }
    const lens = this.lensDrag;
    if (!lens) return false;
    const context = this.element?.querySelector(".contextBarSurface");
    const x = (event.clientX - (context?.getBoundingClientRect().left ?? 0)) / this.physicalScaleFactor;
    const dx = x - lens.startX;
    if (lens.edge === "middle") {
      this.scrollTopLeftToPoint(lens.originX + (dx * this.contextUnitScale) / this.unitScale, this.origin.y);
      return true;
    }
    const vw = this.viewport.width;
    const minimum = Math.max(C.contextLensDragMinGap, (this.minUnitScale * vw) / this.contextUnitScale);
    const maximum = Math.min(vw / 2, (this.maxUnitScale * vw) / this.contextUnitScale);
    let left = lens.left;
    let right = lens.right;
    if (lens.edge === "left") left = Math.min(right - minimum, Math.max(right - maximum, lens.left + dx));
    else right = Math.max(left + minimum, Math.min(left + maximum, lens.right + dx));
    this.contextLeftLensPixel = left;
    this.contextRightLensPixel = right;
    this.painter.paint({ ...this.paintState(), contextLeftLensPixel: left, contextRightLensPixel: right });
    return true;
  }

  private barDragEnd(): boolean {
    if (this.knobDrag) {
      this.knobDrag = null;
      return true;
    }
    const lens = this.lensDrag;
    if (!lens) return false;
    this.lensDrag = null;
    if (lens.edge !== "middle") this.zoomToContextLensBounds(this.contextLeftLensPixel, this.contextRightLensPixel);
    return true;
  }

  private eventMouseDown(record: OVNodeRecord, event: MouseEvent): void {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    const timeline = this.timeline;
    const id = record.id;
    const wasSelected = timeline.isEventWithIdSelected(id);
    const ctrl = event.ctrlKey || event.metaKey;
    if (event.shiftKey && event.altKey) timeline.selectEventsWithIDs([id]);
    else if (event.shiftKey) timeline.toggleEventSelectionWithID(id);
    else if (ctrl) {
      if (!wasSelected) timeline.selectEventWithID(id);
    } else if (!wasSelected) timeline.selectEventsWithIDs([id]);
    this.drag = {
      kind: "event",
      startClientX: event.clientX,
      startClientY: event.clientY,
      startPageX: this.pageXForClientX(event.clientX),
      startPageY: this.pageYForClientY(event.clientY),
      counted: false,
      record,
      wasSelected,
      ctrl,
      shift: event.shiftKey,
      alt: event.altKey,
      dx: 0,
      dy: 0,
      endDrag: false,
      draggable: timeline.selectedEventsDraggable(),
    };
  }

  private backgroundMouseDown(event: MouseEvent): void {
    if (event.button !== 0 || this.drag) return;
    const x = this.pageXForClientX(event.clientX);
    const y = this.pageYForClientY(event.clientY);
    const localX = x - this.origin.x;
    const lanes = this.layout().displayLanes ?? [];
    const lane = lanes.find((one) => one.top <= y && y < one.top + one.height) ?? null;
    if (lane && localX < C.laneMarginWidth && y - lane.top < kNearestLaneToggleDistance) {
      this.toggleLane(lane.id);
      return;
    }
    this.drag = {
      kind: "background",
      startClientX: event.clientX,
      startClientY: event.clientY,
      startPageX: x,
      startPageY: y,
      counted: false,
      ctrl: event.ctrlKey || event.metaKey,
      shift: event.shiftKey,
      alt: event.altKey,
      dx: 0,
      dy: 0,
      endDrag: false,
      draggable: false,
    };
  }

  private doubleClick(event: MouseEvent): void {
    if (page().isOrvelWebExport || this.isExport) return;
    const x = this.pageXForClientX(event.clientX);
    const y = this.pageYForClientY(event.clientY);
    if (x - this.origin.x < C.laneMarginWidth) return;
    const lanes = this.layout().displayLanes ?? [];
    const lane = lanes.find((one) => one.top <= y && y < one.top + one.height) ?? null;
    const parent = this.recordAt(x, y, true);
    const app = page().mainApp;
    if (!app?.showAddEventModal) return;
    app.showAddEventModal();
    app.dialogView?.("addEventModal")?.resetForm?.(this.roundedDateForPixel(x), lane?.id ?? OVEmptyGuidString, parent?.isParent ? parent.id : OVEmptyGuidString);
  }

  // The node at a page point (shown children before their parent).
  recordAt(x: number, y: number, withChildArea = false): OVNodeRecord | null {
    const lanes = this.layout().displayLanes ?? [];
    const lane = lanes.find((one) => one.top <= y && y < one.top + one.height);
    if (!lane) return null;
    const ly = y - lane.top;
    let hit: OVNodeRecord | null = null;
    for (const record of lane.nodes ?? []) {
      const r = box(record.totalRect);
      const inside = x >= r.x && x <= r.x + r.width && ly >= r.y && ly <= r.y + r.height;
      const c = box(record.childRect);
      const inChild = withChildArea && record.showChildNodes && x >= r.x + c.x && x <= r.x + c.x + c.width && ly >= r.y + c.y && ly <= r.y + c.y + c.height;
      if (inside || inChild) hit = record;
    }
    return hit;
  }

  private mouseMove(event: MouseEvent): void {
    if (this.barDragMove(event)) return;
    if (this.laneDrag) return this.laneDragMove(event);
    const drag = this.drag;
    if (!drag) return;
    // In page pixels, so that the view scrolling under a still pointer counts too.
    drag.dx = this.pageXForClientX(event.clientX) - drag.startPageX;
    drag.dy = this.pageYForClientY(event.clientY) - drag.startPageY;
    if (!drag.counted && Math.abs(drag.dx) + Math.abs(drag.dy) <= kDragThreshold) return;
    drag.counted = true;
    this.autoScrollNearEdges(event, drag.kind);
    const f = this.physicalScaleFactor;
    if (drag.kind === "background") {
      const x0 = Math.min(drag.startPageX, drag.startPageX + drag.dx) - this.origin.x;
      const y0 = Math.min(drag.startPageY, drag.startPageY + drag.dy) - this.origin.y;
      this.painter.drawSelectionRectangle(x0, y0, Math.abs(drag.dx), Math.abs(drag.dy), f);
      return;
    }
    if (drag.kind !== "event" || !drag.record) return;
    if (event.clientX < this.canvasLeft() && this.handDragToSyncBinder(event)) return;
    const x = this.pageXForClientX(event.clientX);
    const y = this.pageYForClientY(event.clientY);
    const ctrl = event.ctrlKey || event.metaKey;
    if (event.altKey && event.shiftKey) drag.action = "measure";
    else if (event.altKey || drag.endDrag) {
      drag.action = "end";
      drag.endDrag = true;
    } else if (ctrl) drag.action = "child";
    else {
      const lanes = this.layout().displayLanes ?? [];
      const lane = lanes.find((one) => one.top <= y && y < one.top + one.height) ?? null;
      drag.targetLane = lane;
      drag.action = lane && lane.id !== drag.record.laneId ? "lane" : "move";
    }
    this.painter.clearDragDrawings();
    const target = this.recordAt(x, y, true);
    drag.targetRecord = target && target.id !== drag.record.id ? target : null;
    const selected = this.timeline.selectedEvents;
    const multiple = selected.length > 1 ? "<br />(Multiple events are selected)" : "";
    let text = "";
    let error = false;
    switch (drag.action) {
      case "measure":
        text = drag.targetRecord ? this.distanceText(drag.record, drag.targetRecord) : "Hover over event to measure distance between events";
        break;
      case "child": {
        const allowed = drag.targetRecord && this.timeline.selectedEventsCanHaveParent(drag.targetRecord.id);
        if (!allowed) drag.targetRecord = null;
        text = drag.targetRecord ? "Make child of " + quote(drag.targetRecord.displayTitle) : "Drop on event to become child";
        if (drag.targetRecord) {
          const lane = this.laneOf(drag.targetRecord);
          const r = box(drag.targetRecord.totalRect);
          this.painter.drawDropTarget(r.x - this.origin.x, r.y + (lane?.top ?? 0) - this.origin.y, r.width, r.height, f);
        }
        break;
      }
      case "lane":
        text = "Add relationship to " + (drag.targetLane?.entityName ?? "");
        if (drag.targetLane) this.painter.drawHorizontalLine(drag.targetLane.top - this.origin.y, this.viewport.width, f, "dragEventLine");
        break;
      default: {
        if (!drag.draggable) {
          text = "Cannot drag dependent events. Move its predecessor instead.";
          error = true;
          break;
        }
        const resize = drag.action === "end";
        this.painter.offsetEvents(
          this.selectedRecords().map((record) => ({ laneId: record.laneId, id: record.id })),
          drag.dx,
          0,
          f,
        );
        // One event alone snaps to a sibling's start or end within a few pixels.
        drag.snap = selected.length === 1 ? this.snapFor(drag.record, resize, drag.dx) : null;
        if (drag.snap) {
          const lane = this.laneOf(drag.record);
          const top = (lane?.top ?? 0) + box(drag.record.totalRect).y - this.origin.y;
          this.painter.drawVerticalLine(drag.snap.pixel - this.origin.x, top - C.snapDragLineLength / 2, C.snapDragLineLength, f);
          const rc = this.rangeConversion;
          const date = rc ? rc.naturalStringFromValue(rc.valueFromTimestamp(drag.snap.timestamp, drag.snap.precision)) : String(drag.snap.timestamp);
          text = "Snap " + (resize ? "end " : "") + "to " + drag.snap.which + " of " + quote(drag.snap.title) + "<br />New " + (resize ? "end " : "") + "date: " + date;
          break;
        }
        const span = this.spanForPixels(drag.dx);
        const rc = this.rangeConversion;
        const event0 = this.timeline.findEvent(drag.record.id);
        const from = event0 ? Number(event0.get(resize ? "endTS" : "startTS")) : drag.record.startPixel * this.unitScale;
        const moved = rc ? rc.valueByAddingSpanToValue(rc.valueFromTimestamp(from), span as never) : null;
        const date = rc && moved !== null ? rc.naturalStringFromValue(moved) : "";
        const spanText = rc ? rc.stringFromSpanValue(span as never) : String(span);
        text = "Shift event " + (resize ? "end " : "") + "by " + spanText + " to " + date + multiple;
      }
    }
    this.showTooltip(text, error, event.clientX, event.clientY);
  }

  // Lane headers: a click on the arrow toggles the lane; dragging a header (not the lane of events
  // without an entity) moves the lane to where it is dropped.
  private laneDrag: { lane: OVLaneRecord; startY: number; counted: boolean; target: OVLaneRecord | null } | null = null;

  private laneHeaderMouseDown(lane: OVLaneRecord, event: MouseEvent): void {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    if ((event.target as Element | null)?.classList?.contains("laneDivArrow")) {
      this.toggleLane(lane.id);
      return;
    }
    if (lane.id === OVEmptyGuidString) return;
    this.laneDrag = { lane, startY: event.clientY, counted: false, target: null };
  }

  private laneDragMove(event: MouseEvent): void {
    const drag = this.laneDrag!;
    if (!drag.counted && Math.abs(event.clientY - drag.startY) <= kDragThreshold) return;
    drag.counted = true;
    this.autoScrollNearEdges(event, "lane");
    const y = this.pageYForClientY(event.clientY);
    const lanes = this.layout().displayLanes ?? [];
    const target = lanes.find((one) => one.top <= y && y < one.top + one.height) ?? null;
    drag.target = target && target.id !== drag.lane.id ? target : null;
    this.painter.clearDragDrawings();
    if (drag.target) {
      const down = drag.target.top > drag.lane.top;
      this.painter.drawHorizontalLine((down ? drag.target.top + drag.target.height : drag.target.top) - this.origin.y, this.viewport.width, this.physicalScaleFactor, "dragLaneLine");
    }
  }

  private laneDragEnd(_event: MouseEvent): void {
    const drag = this.laneDrag!;
    this.laneDrag = null;
    this.stopAutoScroll();
    this.painter.clearDragDrawings();
    if (drag.counted && drag.target) sendToNative("moveEntityToPositionOfEntity", drag.lane.id, drag.target.id);
  }

  // The sibling edge a dragged start (or end) comes within snapping distance of.
  private snapFor(record: OVNodeRecord, resize: boolean, dx: number): DragState["snap"] {
    const node = record.original as OVEventNode;
    const lane = this.laneOf(record);
    const r = box(record.totalRect);
    const x = (resize ? record.stopPixel : record.startPixel) + dx;
    const rect = new OVRect(r.x + dx, r.y + (lane?.top ?? 0), r.width, r.height);
    const target = this.layout().snapTargetForDrag(node, x, rect);
    if (!target) return null;
    const event = target.node.event;
    const timestamp = Number(event.get(target.edge === "start" ? "startTS" : "endTS"));
    return { timestamp, precision: Number(event.get("precision") ?? 0), which: target.edge, title: target.node.displayTitle, pixel: target.pixel };
  }

  // Near the canvas's edges a drag scrolls the view every 15 ms towards the edges the pointer is
  // near now: a dragged event by 5 pixels within 70 of any edge; a selection rectangle by 10 within
  // 70 of the left or top and 30 of the right or bottom, its first step after 5 ms; a dragged lane
  // by 10, up and down only, within 70 of the top and 30 of the bottom.
  private autoScroll: { timer: ReturnType<typeof setTimeout> | null; event: MouseEvent | null; dx: number; dy: number } = { timer: null, event: null, dx: 0, dy: 0 };

  private autoScrollNearEdges(event: MouseEvent, kind: DragState["kind"]): void {
    const localX = (event.clientX - this.canvasLeft()) / this.physicalScaleFactor;
    const localY = (event.clientY - this.canvasTop()) / this.physicalScaleFactor;
    const rule = kAutoScroll[kind];
    const step = (local: number, size: number, near: number, far: number) => (local < near ? -rule.step : local > size - far ? rule.step : 0);
    const dx = rule.horizontal ? step(localX, this.viewport.width, rule.nearStart, rule.nearEnd) : 0;
    const dy = step(localY, this.viewport.height, rule.nearStart, rule.nearEnd);
    if (dx === 0 && dy === 0) {
      this.stopAutoScroll();
      return;
    }
    const first = this.autoScroll.event === null;
    Object.assign(this.autoScroll, { event, dx, dy });
    if (this.autoScroll.timer !== null) return;
    const tick = () => {
      this.autoScroll.timer = null;
      const pending = this.autoScroll.event;
      if (!(this.drag || this.laneDrag) || !pending) return;
      this.scrollTopLeftToPoint(this.origin.x + this.autoScroll.dx, this.origin.y + this.autoScroll.dy);
      this.mouseMove(pending);
    };
    this.autoScroll.timer = setTimeout(tick, first ? rule.firstDelay : kAutoScrollInterval);
  }

  private stopAutoScroll(): void {
    if (this.autoScroll.timer !== null) clearTimeout(this.autoScroll.timer);
    this.autoScroll = { timer: null, event: null, dx: 0, dy: 0 };
  }

  private laneOf(record: OVNodeRecord): OVLaneRecord | null {
    return (this.layout().displayLanes ?? []).find((lane) => lane.id === record.laneId) ?? null;
  }

  private distanceText(from: OVNodeRecord, to: OVNodeRecord): string {
    const rc = this.rangeConversion;
    const a = this.timeline.findEvent(from.id);
    const b = this.timeline.findEvent(to.id);
    if (!rc || !a || !b) return "";
    const afterEnd = Number(b.get("startTS")) >= Number(a.get("endTS"));
    const fromTs = Number(a.get(afterEnd ? "endTS" : "startTS"));
    const span = rc.spanBetweenValues(rc.valueFromTimestamp(fromTs), rc.valueFromTimestamp(Number(b.get("startTS"))));
    return "Distance from " + (afterEnd ? "end" : "start") + " of event: " + rc.stringFromSpanValue(span);
  }

  spanForPixels(dx: number): unknown {
    const rc = this.rangeConversion;
    const units = Math.trunc(dx * this.unitScale);
    if (!rc) return units;
    return rc.roundedSpanForUnitsAtScale(units, this.unitScale);
  }

  private showTooltip(text: string, error: boolean, clientX: number, clientY: number): void {
    const doc = this.element?.ownerDocument ?? document;
    if (!this.tooltip) {
      this.tooltip = doc.createElement("div");
      this.tooltip.className = "ovtooltip eventDragTooltipStyle";
      doc.body.appendChild(this.tooltip);
    }
    const inner = doc.createElement("div");
    inner.className = error ? "tooltipError" : "tooltipNormal";
    appendTextWithBreaks(inner, text);
    this.tooltip.replaceChildren(inner);
    this.tooltip.style.left = clientX + 16 + "px";
    this.tooltip.style.top = clientY + 16 + "px";
  }

  private hideTooltip(): void {
    this.tooltip?.remove();
    this.tooltip = null;
  }

  private handDragToSyncBinder(event: MouseEvent): boolean {
    if (!handEventsToSyncBinder(this.timeline, event)) return false;
    this.drag = null;
    this.stopAutoScroll();
    this.painter.clearDragDrawings();
    this.hideTooltip();
    return true;
  }

  // The drag in progress, taken with its scrolling, drawings and tooltip.
  private endDrag(): DragState | null {
    const drag = this.drag;
    if (!drag) return null;
    this.drag = null;
    this.stopAutoScroll();
    this.painter.clearDragDrawings();
    this.hideTooltip();
    return drag;
  }

  private mouseUp(event: MouseEvent): void {
    if (this.barDragEnd()) return;
    if (this.laneDrag) return this.laneDragEnd(event);
    const drag = this.endDrag();
    if (!drag) return;
    const timeline = this.timeline;
    if (drag.kind === "background") {
      if (!drag.counted) {
        timeline.clearSelection();
        return;
      }
      const x0 = Math.min(drag.startPageX, drag.startPageX + drag.dx);
      const y0 = Math.min(drag.startPageY, drag.startPageY + drag.dy);
      const x1 = x0 + Math.abs(drag.dx);
      const y1 = y0 + Math.abs(drag.dy);
      const ids: string[] = [];
      for (const lane of this.layout().displayLanes ?? []) {
        for (const record of lane.nodes ?? []) {
          const r = box(record.totalRect);
          if (r.x < x1 && r.x + r.width > x0 && lane.top + r.y < y1 && lane.top + r.y + r.height > y0 && !ids.includes(record.id)) ids.push(record.id);
        }
      }
      timeline.selectEventsWithIDs(ids);
      return;
    }
    if (!drag.record) return;
    const id = drag.record.id;
    if (!drag.counted) {
      // A drag that never counted is a click.
      if (drag.ctrl && drag.wasSelected) timeline.unselectEventWithID(id);
      else if (!drag.shift && !drag.ctrl) timeline.selectEventsWithIDs([id]);
      return;
    }
    this.painter.offsetEvents(
      this.selectedRecords().map((record) => ({ laneId: record.laneId, id: record.id })),
      0,
      0,
      this.physicalScaleFactor,
    );
    const ids = timeline.selectedEvents.join(",");
    switch (drag.action) {
      case "child": {
        const target = drag.targetRecord;
        if (!target) return;
        const app = page().mainApp;
        const move = (answer: boolean) => sendToNative("moveEventsWithIdsToParent", ids, target.id, answer);
        if (app?.showNewParentPromptIfNeeded) app.showNewParentPromptIfNeeded(target.id, move);
        else move(false);
        return;
      }
      case "lane":
        if (drag.targetLane) sendToNative("copyEventsWithIdsToLane", ids, drag.targetLane.id);
        return;
      case "measure":
        return;
      case "move":
      case "end": {
        if (!drag.draggable) return;
        const resize = drag.action === "end";
        if (drag.snap) {
          sendToNative(resize ? "resizeEventWithIdToEndTimestamp" : "moveEventWithIdToTimestamp", drag.record.id, String(drag.snap.timestamp), drag.snap.precision);
          if (!resize) sendToNative("markSuggestions", "drag_event");
          return;
        }
        if (Math.trunc(drag.dx * this.unitScale) === 0) return;
        const span = this.spanForPixels(drag.dx);
        if (span instanceof OVTimeSpan) {
          if (span.isZero()) return;
          const parts = [span.years, span.months, span.weeks, span.days, span.hours, span.minutes, span.seconds].map(String);
          sendToNative(resize ? "resizeEventsWithIdsBySpan" : "moveEventsWithIdsBySpan", ids, ...parts);
        } else {
          if (!Number(span)) return;
          sendToNative(resize ? "resizeEventsWithIdsByValue" : "moveEventsWithIdsByValue", ids, Number(span));
        }
        if (!resize) sendToNative("markSuggestions", "drag_event");
        return;
      }
    }
    void event;
  }
}

function emptyData(): OVVisibleData {
  return { bandLeft: 0, bandRight: 0, lanes: [], dependencies: [], headerLabels: [], headerSubLabels: [], nowX: null };
}

function quote(text: string): string {
  return "\u201C" + text + "\u201D";
}

function linkTitle(link: any): string {
  if (Array.isArray(link)) return String(link[0] ?? link[1] ?? "");
  return String(link?.title ?? link?.name ?? link?.path ?? link ?? "");
}

// Typed search text is text, never a pattern: "(" finds a title holding "(".
export function titleMatches(event: OVEvent, text: string): boolean {
  const title = event.get("title");
  if (title === null || title === undefined) return false;
  return containsSearch(String(title), text);
}

