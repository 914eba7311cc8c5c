// Draws what the timeline view collected: lane backgrounds and headers, event boxes with their
// markers and details, dependency arrows, the time header with the "now" marker, the context bar
// with its lens, the vertical scroll bar, and the drag drawings. Events and lane headers are HTML
// blocks over SVG layers. Event elements sit in one container per layer, placed relative to the
// collection band; scrolling moves the containers only, and elements change only when the data
// does. Model text goes in as text; only the details block is markup, cleaned by DOMPurify.
import DOMPurify from "dompurify";
import { OVDisplayConstants as C, skinImagePaths } from "./OVDisplayConstants";
import type { OVContextDots } from "./OVContextDots";
import { appendSearchMarked } from "./OVSearchHighlight";
import { cssColor } from "./OVSwatchColors";
import { box, type OVLaneRecord, type OVMarkerRun, type OVNodeRecord, type OVVisibleData } from "./OVViewData";

const kSvgNs = "http://www.w3.org/2000/svg";
// Where the "now" line starts, from the header's top: below the marker's label.
const kNowLineTop = 60;

// Render levels, lowest to highest.
export enum OVRenderLevel {
  SELECTION = 1,
  POSITION = 2,
  VIEWPORT = 3,
  SIZE = 4,
  ZOOM = 5,
  DATA = 6,
}

export interface OVPaintState {
  level: OVRenderLevel;
  origin: { x: number; y: number };
  viewport: { width: number; height: number };
  physicalScaleFactor: number;
  data: OVVisibleData;
  // Context bar: the dots and labels in pixels from the left edge of the band they were made
  // over, which lies `contextBandOffset` pixels from the bar's left edge.
  contextLeftLensPixel: number;
  contextRightLensPixel: number;
  contextDots: OVContextDots;
  contextLabels: { xPosition: number; text: string }[];
  contextBandOffset: number;
  // Vertical scroll bar.
  rangeY: { min: number; max: number };
  skin: string;
  showLaneNavigation: boolean;
}

function svg<K extends keyof SVGElementTagNameMap>(doc: Document, name: K, className = ""): SVGElementTagNameMap[K] {
  const element = doc.createElementNS(kSvgNs, name);
  if (className) element.setAttribute("class", className);
  return element;
}

function div(doc: Document, className: string): HTMLDivElement {
  const element = doc.createElement("div");
  element.className = className;
  return element;
}

function span(doc: Document, className: string, text = ""): HTMLSpanElement {
  const element = doc.createElement("span");
  element.className = className;
  element.textContent = text;
  return element;
}

// Lines of text separated by the fixed "<br />" of the view's own texts: the parts are text.
export function appendTextWithBreaks(target: HTMLElement, text: string): void {
  const doc = target.ownerDocument;
  text.split("<br />").forEach((part, index) => {
    if (index > 0) target.appendChild(doc.createElement("br"));
    target.appendChild(doc.createTextNode(part));
  });
}

// What an event's block shows as text: its title, its date and, while shown, its details.
export interface OVEventContent {
  displayTitle: string;
  dateString: string;
  showMore: boolean;
  contentHTML: string;
}

// The title, date and details of an event's block. The details' measuring lays out this same
// block, so that a box shown with its details is as large as what it shows.
export function eventContent(doc: Document, shown: OVEventContent, highlight: string, showEventDate: boolean): HTMLDivElement {
  const content = div(doc, "eventContentWrapper");
  const title = div(doc, "eventTitle");
  appendSearchMarked(title, shown.displayTitle ?? "", highlight);
  content.appendChild(title);
  if ((shown.showMore || showEventDate) && shown.dateString) content.appendChild(div(doc, "eventDate")).textContent = shown.dateString;
  if (shown.showMore && shown.contentHTML) {
    const more = div(doc, "expandedWrapper");
    more.innerHTML = cleanMarkup(doc, shown.contentHTML);
    content.appendChild(more);
  }
  return content;
}

function nodeKey(node: OVNodeRecord): string {
  return node.laneId + "/" + node.id;
}

interface EventElement {
  wrapper: HTMLDivElement;
  record: OVNodeRecord;
  signature: string;
}

export class OVTimelineViewPainter {
  transitionDuration = 0;
  highlightString = "";
  isExport = false;
  readonly doc: Document;

  // Layers.
  readonly root: HTMLElement;
  readonly eventLayer: HTMLElement;
  readonly eventContent: HTMLDivElement;
  readonly laneHeaderLayer: HTMLDivElement;
  // Lane colours and lifetime shading, across the canvas in lanes' coordinates, in a drawing that
  // moves up and down by its transform and never sideways. In the events' container they would
  // stretch its reach over the whole band, and the engine repaints what the container reaches at
  // every step: the whole canvas, where the moving events and marks alone cover less of it.
  readonly laneBackgroundGroup: SVGGElement;
  readonly laneSurface: SVGSVGElement;
  readonly backgroundGroup: SVGGElement;
  readonly dependencyGroup: SVGGElement;
  readonly bandSvg: SVGSVGElement;
  private bandScale = 0;
  readonly headerSvg: SVGSVGElement;
  readonly headerGroup: SVGGElement;
  readonly headerLabelLayer: HTMLDivElement;
  private headerLabelSvg: SVGSVGElement;
  readonly contextSurface: SVGSVGElement | null;
  readonly overlay: SVGSVGElement;
  readonly laneNavigation: SVGGElement | null;
  // The "now" line down the canvas: an element of its own over the events, placed at each step,
  // since a line in the header's moving labels made every step repaint the group's whole reach.
  readonly nowLine: HTMLDivElement;
  private nowLineKey = "";

  private laneWrappers = new Map<string, HTMLDivElement>();
  private laneHeaders = new Map<string, HTMLDivElement>();
  private laneBackgrounds = new Map<string, SVGGElement>();
  private laneMarks = new Map<string, SVGGElement>();
  // What the lane drawing was last placed for: its transform, and each lane's rectangles as
  // numbers (top, height, shading start and stop, width) by its group, so a step writes only what
  // moved.
  private laneSurfaceOffset = "";
  private laneSurfaceScale = 0;
  private laneBackgroundsData: OVVisibleData | null = null;
  private laneBackgroundPlaces = new WeakMap<SVGGElement, number[]>();
  private events = new Map<string, EventElement>();
  private runs = new Map<string, SVGSVGElement>();
  private skinShown = "";
  private lastData: OVVisibleData | null = null;
  private knobFade: ReturnType<typeof setTimeout> | null = null;
  // Where the containers were last placed, so a frame that moves nothing writes nothing.
  private placed = "";

  onEventMouseDown: ((record: OVNodeRecord, event: MouseEvent) => void) | null = null;
  onShowMoreClick: ((record: OVNodeRecord) => void) | null = null;
  onParentToggleClick: ((record: OVNodeRecord) => void) | null = null;
  onLaneHeaderMouseDown: ((lane: OVLaneRecord, event: MouseEvent) => void) | null = null;
  onLinkClick: ((record: OVNodeRecord, kind: "links" | "attachments" | "image", index: number) => void) | null = null;

  constructor(root: HTMLElement) {
    this.root = root;
    this.doc = root.ownerDocument;
    const doc = this.doc;
    const find = <T extends Element>(selector: string, make: () => T): T => (root.querySelector(selector) as T | null) ?? make();
    const under = find<HTMLElement>("#timelineContentUnderHeader", () => root.appendChild(div(doc, "")) as HTMLElement);
    this.eventLayer = find<HTMLElement>("#event_layer", () => under.appendChild(div(doc, "")));
    this.eventContent = div(doc, "eventLayerContent");
    this.laneHeaderLayer = div(doc, "laneHeaderLayer");
    this.eventLayer.append(this.eventContent, this.laneHeaderLayer);
    const content = find<SVGSVGElement>("svg.timelineContent", () => under.appendChild(svg(doc, "svg", "timelineContent")));
    // The layers are placed in pixels; the markup's unit box would scale them.
    content.removeAttribute("viewBox");
    this.laneSurface = content;
    this.laneBackgroundGroup = find<SVGGElement>("#lane_bg_layer", () => content.appendChild(svg(doc, "g")));
    this.backgroundGroup = find<SVGGElement>("#bg_layer", () => svg(doc, "g"));
    this.dependencyGroup = find<SVGGElement>("#dependency_layer", () => svg(doc, "g"));
    this.dependencyGroup.setAttribute("class", "dependencyG");
    // Lifetime marks and arrows move with the events, inside their container, under the lanes'
    // blocks: a transform written on an SVG group makes the engine lay out every text in it again,
    // and marks in fifty lanes cost more than the rest of a step.
    this.bandSvg = svg(doc, "svg", "bandLayers");
    this.bandSvg.setAttribute("width", "1");
    this.bandSvg.setAttribute("height", "1");
    this.bandSvg.append(this.backgroundGroup, this.dependencyGroup);
    this.eventContent.prepend(this.bandSvg);
    this.headerSvg = find<SVGSVGElement>("svg.header", () => root.appendChild(svg(doc, "svg", "header")));
    this.headerGroup = svg(doc, "g", "timeHdrG");
    this.headerSvg.appendChild(this.headerGroup);
    // The labels move in a block of their own over the header, by its CSS transform: written on an
    // SVG group, the transform made the engine lay out every label's text again at each step.
    this.headerLabelLayer = div(doc, "timeHdrLabelLayer");
    this.headerLabelSvg = svg(doc, "svg", "timeHdrLabelSvg");
    this.headerLabelSvg.setAttribute("width", "1");
    this.headerLabelSvg.setAttribute("height", "1");
    this.headerLabelLayer.appendChild(this.headerLabelSvg);
    this.headerSvg.after(this.headerLabelLayer);
    this.contextSurface = root.querySelector("svg.contextBarSurface");
    this.overlay = find<SVGSVGElement>("#ui_drawing_svg", () => under.appendChild(svg(doc, "svg")));
    this.laneNavigation = root.querySelector("#laneNavSvg");
    this.nowLine = div(doc, "timeHdrNowLine");
    this.nowLine.style.display = "none";
    under.appendChild(this.nowLine);
  }

  px(value: number, factor: number): string {
    return value * factor + "px";
  }

  // The whole paint of one render.
  paint(state: OVPaintState): void {
    const immediate = state.level >= OVRenderLevel.VIEWPORT;
    this.root.classList.toggle("immediate", immediate);
    const dataChanged = state.level >= OVRenderLevel.DATA || state.data !== this.lastData;
    if (dataChanged) {
      this.joinLanes(state);
      this.joinEvents(state);
      this.joinDependencies(state);
      this.lastData = state.data;
    } else if (state.level === OVRenderLevel.SELECTION) {
      this.refreshSelection(state);
    }
    this.placeContainers(state);
    this.placeLaneBackgrounds(state);
    this.placeLaneHeaders(state);
    this.paintHeader(state, dataChanged);
    this.placeNowLine(state);
    this.paintContextBar(state);
    this.paintScrollBar(state);
  }

  elementCount(): number {
    return this.events.size + this.runs.size;
  }

  eventElement(laneId: string, id: string): HTMLDivElement | null {
    return this.events.get(laneId + "/" + id)?.wrapper ?? null;
  }

  private placeContainers(state: OVPaintState): void {
    const f = state.physicalScaleFactor;
    const x = (state.data.bandLeft - state.origin.x) * f;
    const y = -state.origin.y * f;
    const key = x + "," + y + "," + f;
    if (key === this.placed) return;
    this.placed = key;
    this.eventContent.style.transform = `translate(${x}px, ${y}px)`;
    if (f === this.bandScale) return;
    this.bandScale = f;
    for (const group of [this.backgroundGroup, this.dependencyGroup]) group.setAttribute("transform", `scale(${f})`);
  }

  // Lanes: a background group and a wrapper per lane, keyed by lane id.
  private joinLanes(state: OVPaintState): void {
    const f = state.physicalScaleFactor;
    const seen = new Set<string>();
    const band = state.data;
    for (const visible of state.data.lanes) {
      const lane = visible.lane;
      seen.add(lane.id);
      let wrapper = this.laneWrappers.get(lane.id);
      if (!wrapper) {
        wrapper = div(this.doc, "laneDivWrapper");
        wrapper.dataset.laneId = lane.id;
        this.eventContent.appendChild(wrapper);
        this.laneWrappers.set(lane.id, wrapper);
      }
      wrapper.classList.toggle("collapsed", lane.collapsed);
      wrapper.classList.toggle("odd", lane.odd);
      wrapper.style.top = this.px(lane.top, f);
      wrapper.style.height = this.px(lane.height, f);
      let empty = wrapper.querySelector(":scope > .laneDivEmptyState") as HTMLDivElement | null;
      const showEmpty = Boolean(lane.empty && !lane.collapsed && lane.emptyText);
      if (showEmpty) {
        if (!empty) {
          empty = div(this.doc, "laneDivEmptyState");
          wrapper.prepend(empty);
        }
        empty.replaceChildren();
        lane.emptyTextLines.forEach((line, index) => {
          if (index > 0) empty!.appendChild(this.doc.createElement("br"));
          empty!.appendChild(this.doc.createTextNode(line));
        });
        empty.style.left = this.px(state.origin.x - band.bandLeft + lane.marginForLane, f);
      } else {
        empty?.remove();
      }

      let header = this.laneHeaders.get(lane.id);
      if (!header) {
        header = div(this.doc, "laneHeaderDiv");
        header.dataset.laneId = lane.id;
        const arrow = span(this.doc, "laneDivArrow");
        const label = span(this.doc, "laneDivLabel");
        header.append(arrow, label);
        header.addEventListener("mousedown", (event) => {
          const current = this.laneRecords.get(header!.dataset.laneId ?? "");
          if (current) this.onLaneHeaderMouseDown?.(current, event);
        });
        this.laneHeaderLayer.appendChild(header);
        this.laneHeaders.set(lane.id, header);
      }
      this.laneRecords.set(lane.id, lane);
      header.classList.toggle("collapsed", lane.collapsed);
      (header.querySelector(".laneDivArrow") as HTMLElement).textContent = lane.collapsed ? "\u25BE" : "\u25B4";
      (header.querySelector(".laneDivLabel") as HTMLElement).textContent = lane.entityName;

      let background = this.laneBackgrounds.get(lane.id);
      let marks = this.laneMarks.get(lane.id);
      if (!background || !marks) {
        background = svg(this.doc, "g", "laneG");
        background.append(svg(this.doc, "rect", "laneBg"), svg(this.doc, "rect", "bgBoundsStart"), svg(this.doc, "rect", "bgBoundsEnd"));
        this.laneBackgroundGroup.appendChild(background);
        this.laneBackgrounds.set(lane.id, background);
        marks = svg(this.doc, "g", "lifetimeMarks");
        this.backgroundGroup.appendChild(marks);
        this.laneMarks.set(lane.id, marks);
      }
      background.classList.toggle("odd", lane.odd);
      background.classList.toggle("collapsed", lane.collapsed);
      // The marks are small texts: they move with the band like the events.
      marks.replaceChildren();
      for (const mark of lane.lifetimeMarks as { xPosition: number; text: string }[]) {
        const text = svg(this.doc, "text", "lifetimeMarkerSpan");
        text.setAttribute("x", String(mark.xPosition - band.bandLeft + C.lifetimeLabelOffsetX));
        text.setAttribute("y", String(lane.top + 16));
        text.textContent = mark.text;
        marks.appendChild(text);
      }
    }
    for (const [id, wrapper] of this.laneWrappers) {
      if (seen.has(id)) continue;
      wrapper.remove();
      this.laneWrappers.delete(id);
      this.laneHeaders.get(id)?.remove();
      this.laneHeaders.delete(id);
      this.laneBackgrounds.get(id)?.remove();
      this.laneBackgrounds.delete(id);
      this.laneMarks.get(id)?.remove();
      this.laneMarks.delete(id);
      this.laneRecords.delete(id);
    }
  }

  private laneRecords = new Map<string, OVLaneRecord>();

  // Each lane's fill and the shading outside its lifetime, across the canvas in lanes' coordinates:
  // a step up or down moves the drawing by its transform, and a step sideways writes only the
  // shading whose lifetime edge is in sight. Between collections only the lanes in sight are
  // placed (fifty lanes with their edges in sight cost a step 0.7 ms of writes); one coming into
  // sight is placed as it does.
  private placeLaneBackgrounds(state: OVPaintState): void {
    const f = state.physicalScaleFactor;
    if (f !== this.laneSurfaceScale) {
      this.laneSurfaceScale = f;
      this.laneBackgroundGroup.setAttribute("transform", `scale(${f})`);
    }
    const offset = `translate(0px, ${-state.origin.y * f}px)`;
    if (offset !== this.laneSurfaceOffset) {
      this.laneSurfaceOffset = offset;
      this.laneSurface.style.transform = offset;
    }
    const everyLane = state.data !== this.laneBackgroundsData;
    this.laneBackgroundsData = state.data;
    const { width, height } = state.viewport;
    const left = state.origin.x;
    const top = state.origin.y;
    const clamp = (value: number) => Math.max(0, Math.min(width, value));
    for (const visible of state.data.lanes) {
      const lane = visible.lane;
      if (!everyLane && (lane.top >= top + height || lane.top + lane.height <= top)) continue;
      const background = this.laneBackgrounds.get(lane.id);
      if (!background) continue;
      const bounds = lane.lifetimeBounds;
      const startX = bounds.hasStart ? clamp(bounds.start - left) : 0;
      const stopX = bounds.hasStop ? clamp(bounds.stop - left) : width;
      const place = this.laneBackgroundPlaces.get(background);
      if (place && place[0] === lane.top && place[1] === lane.height && place[2] === startX && place[3] === stopX && place[4] === width) continue;
      this.laneBackgroundPlaces.set(background, [lane.top, lane.height, startX, stopX, width]);
      const [fill, before, after] = Array.from(background.children) as SVGElement[];
      setRect(fill, 0, lane.top, width, lane.height);
      setRect(before, 0, lane.top, startX, lane.height);
      setRect(after, stopX, lane.top, width - stopX, lane.height);
    }
  }

  // The lane header stays in sight while its lane scrolls up under the top, by at most the lane's
  // height less one header. The headers sit in lane coordinates in a layer moved up and down by
  // its transform, so a step writes only the headers whose lane is under the top.
  private headersKey = "";
  private headersData: OVVisibleData | null = null;
  private headersLayerKey = "";
  private headerTops = new Map<string, string>();

  private placeLaneHeaders(state: OVPaintState): void {
    const f = state.physicalScaleFactor;
    const y = state.origin.y;
    // A step sideways moves no header.
    const key = y + "," + f;
    if (key === this.headersKey && state.data === this.headersData) return;
    this.headersKey = key;
    const layerKey = `translate(0px, ${-y * f}px)`;
    if (layerKey !== this.headersLayerKey) {
      this.headersLayerKey = layerKey;
      this.laneHeaderLayer.style.transform = layerKey;
    }
    if (state.data !== this.headersData) {
      this.headersData = state.data;
      this.headerTops.clear();
    }
    for (const visible of state.data.lanes) {
      const lane = visible.lane;
      const header = this.laneHeaders.get(lane.id);
      if (!header) continue;
      const shift = Math.min(Math.max(0, y - lane.top), Math.max(0, lane.height - C.collapsedLaneHeight));
      const top = this.px(lane.top + shift, f);
      if (this.headerTops.get(lane.id) === top) continue;
      this.headerTops.set(lane.id, top);
      header.style.top = top;
    }
  }

  // What an event's element shows, as one text compared with the last one drawn. Written out
  // piece by piece: a list of the pieces and a copy of each rectangle for every event shown made
  // a large timeline's first paint fill fresh memory with objects read once. The details count
  // only while they show: reading them makes them, and a first paint made them for every event
  // in sight though none showed.
  private signature(record: OVNodeRecord, collapsed: boolean): string {
    const total = record.totalRect;
    const child = record.childRect.size;
    let text =
      total.origin.x +
      "|" +
      total.origin.y +
      "|" +
      total.size.width +
      "|" +
      total.size.height +
      "|" +
      record.translateMarkerX +
      "|" +
      record.widthAdjustToOptimise +
      "|" +
      part(record.displayTitle) +
      "|" +
      part(record.dateString) +
      "|" +
      record.showMore +
      "|" +
      record.showChildNodes +
      "|" +
      (record.showMore ? part(record.contentHTML) : "") +
      "|" +
      record.selected +
      "|" +
      record.isFaded +
      "|" +
      part(record.color) +
      "|" +
      collapsed +
      "|" +
      child.width +
      "|" +
      child.height;
    // The polygons' points are digits, signs, dots, commas and spaces: a line between them keeps
    // lists apart.
    for (const points of record.markerPoints) text += "|" + points;
    return text + "\n" + this.highlightString;
  }

  // The event whose block holds this element (where a finger went down), as its mouse handler
  // would see it.
  recordOfElement(target: EventTarget | null): OVNodeRecord | null {
    const element = (target as Element | null)?.closest?.(".eventDivWrapper") as HTMLElement | null;
    if (!element || element.dataset.laneId === undefined || element.dataset.id === undefined) return null;
    const known = this.events.get(element.dataset.laneId + "/" + element.dataset.id);
    return known && known.wrapper === element ? known.record : null;
  }

  private joinEvents(state: OVPaintState): void {
    const seen = new Set<string>();
    const seenRuns = new Set<string>();
    for (const visible of state.data.lanes) {
      const wrapper = this.laneWrappers.get(visible.lane.id);
      if (!wrapper) continue;
      const collapsed = visible.lane.collapsed;
      for (const record of visible.nodes) {
        const key = nodeKey(record);
        seen.add(key);
        const signature = this.signature(record, collapsed) + "|" + state.data.bandLeft + "|" + state.physicalScaleFactor;
        const known = this.events.get(key);
        if (known && known.signature === signature) {
          known.record = record;
          if (known.wrapper.parentElement !== wrapper) wrapper.appendChild(known.wrapper);
          continue;
        }
        const element = known?.wrapper ?? div(this.doc, "eventDivWrapper");
        if (!known) {
          element.dataset.id = record.id;
          element.dataset.laneId = record.laneId;
          element.addEventListener("mousedown", this.eventMouseDown);
        }
        this.fillEvent(element, record, collapsed, state);
        if (element.parentElement !== wrapper) wrapper.appendChild(element);
        this.events.set(key, { wrapper: element, record, signature });
      }
      visible.markerRuns.forEach((run, index) => {
        const key = visible.lane.id + "#" + index;
        seenRuns.add(key);
        let element = this.runs.get(key);
        if (!element) {
          element = svg(this.doc, "svg", "markerSvg eventMarkerRun");
          element.appendChild(svg(this.doc, "rect"));
          this.runs.set(key, element);
        }
        this.fillRun(element, run, state);
        if (element.parentNode !== wrapper) wrapper.appendChild(element);
      });
    }
    for (const [key, known] of this.events) {
      if (seen.has(key)) continue;
      known.wrapper.remove();
      this.events.delete(key);
    }
    for (const [key, element] of this.runs) {
      if (seenRuns.has(key)) continue;
      element.remove();
      this.runs.delete(key);
    }
  }

  private fillRun(element: SVGSVGElement, run: OVMarkerRun, state: OVPaintState): void {
    const f = state.physicalScaleFactor;
    element.style.position = "absolute";
    element.style.left = this.px(run.x - state.data.bandLeft, f);
    element.style.top = this.px(run.y, f);
    const width = Math.max(2, run.width);
    element.setAttribute("width", String(width * f));
    element.setAttribute("height", String(run.height * f));
    const rect = element.firstChild as SVGRectElement;
    rect.setAttribute("width", String(width * f));
    rect.setAttribute("height", String(run.height * f));
    rect.setAttribute("rx", String((run.height / 2) * f));
    const runColour = cssColor(run.color);
    if (runColour) rect.style.fill = runColour;
  }

  // Every event's block shares this handler, which finds the event by the block's key: a closure
  // for each block shown was fresh memory in a large timeline's first paint.
  private readonly eventMouseDown = (event: MouseEvent): void => {
    const data = (event.currentTarget as HTMLElement).dataset;
    const current = this.events.get(data.laneId + "/" + data.id);
    if (current) this.onEventMouseDown?.(current.record, event);
  };

  private refreshSelection(state: OVPaintState): void {
    for (const visible of state.data.lanes) {
      for (const record of visible.nodes) {
        this.events.get(nodeKey(record))?.wrapper.classList.toggle("selected", record.selected);
      }
    }
  }

  // One event box: marker polygon (and parent stacks), child area, title, date, details, toggles.
  fillEvent(element: HTMLDivElement, record: OVNodeRecord, collapsed: boolean, state: OVPaintState): void {
    const doc = this.doc;
    const f = state.physicalScaleFactor;
    const r = record.totalRect;
    // The classes in one write, in the order toggling each after the first would leave them.
    element.className = "eventDivWrapper" + (record.isFaded ? " isFaded" : "") + (record.showMore ? " expanded" : "") + (record.isParent ? " parent" : "") + (record.selected ? " selected" : "");
    element.style.left = this.px(r.origin.x - state.data.bandLeft, f);
    element.style.top = this.px(r.origin.y, f);
    element.style.width = this.px(r.size.width, f);
    element.style.height = this.px(r.size.height, f);
    // Only hiding is set inline: an inline "1" would outrank the style sheet's fading of a faded event.
    element.style.opacity = record.visible ? "" : "0";
    element.replaceChildren();

    if (record.isParent) {
      const child = div(doc, "childRectDiv");
      const c = record.childRect;
      const width = record.showChildNodes ? c.size.width + record.widthAdjustToOptimise + 10 : 10;
      const height = record.showChildNodes ? c.size.height : 0;
      child.style.left = this.px(c.origin.x, f);
      child.style.top = this.px(c.origin.y, f);
      child.style.width = this.px(width, f);
      child.style.height = this.px(height, f);
      element.appendChild(child);
    }

    const marker = svg(doc, "svg", "markerSvg");
    const m = box(record.markerRect);
    const scale = `scale(${f})`;
    marker.setAttribute("width", String((m.width + record.widthAdjustToOptimise + 2) * f));
    marker.setAttribute("height", String((m.height + 2) * f));
    marker.style.left = this.px(m.x + record.translateMarkerX, f);
    marker.style.top = this.px(m.y, f);
    // Each entry is one polygon: long markers in an export come in pieces.
    const pieces: string[] = record.markerPoints;
    const stacks = record.isParent && !collapsed ? ["parentStack2", "parentStack1"] : [];
    stacks.forEach((name, index) => {
      const offset = (stacks.length - index) * C.eventMarkerCornerRadius;
      for (const points of pieces) {
        const polygon = svg(doc, "polygon", name);
        polygon.setAttribute("points", points);
        polygon.setAttribute("transform", `${scale} translate(${offset / 2}, ${offset / 2})`);
        marker.appendChild(polygon);
      }
    });
    const colour = cssColor(record.color);
    for (const points of pieces) {
      const polygon = svg(doc, "polygon", "marker");
      polygon.setAttribute("points", points);
      polygon.setAttribute("transform", scale);
      if (colour) polygon.style.fill = colour;
      marker.appendChild(polygon);
    }
    element.appendChild(marker);

    // A collapsed lane shows markers only.
    if (collapsed) return;

    const content = eventContent(doc, record, this.highlightString, this.showEventDate);
    const beside = !(m.width > C.minEventWidthToDropText || record.showChildNodes);
    content.style.left = this.px(beside ? m.x + m.width + C.eventMarkerMarginRight : m.x, f);
    content.style.top = this.px(beside ? 0 : m.y + m.height + C.eventMarkerMarginBottom, f);
    const more = record.showMore ? content.querySelector<HTMLElement>(".expandedWrapper") : null;
    if (more) this.wireLinks(more, record);
    element.appendChild(content);

    const showMore = span(doc, "showMoreSpan", record.showMore ? "\u2212" : "+");
    showMore.addEventListener("mousedown", stopPropagation);
    showMore.addEventListener("click", (event) => {
      event.stopPropagation();
      this.onShowMoreClick?.(record);
    });
    element.appendChild(showMore);
    if (record.isParent) {
      const bullet = span(doc, "parentBulletSpan", record.showChildNodes ? "\u25BE" : "\u25B8");
      bullet.style.left = this.px(record.bulletPos.x, f);
      bullet.style.top = this.px(record.bulletPos.y, f);
      bullet.addEventListener("mousedown", stopPropagation);
      bullet.addEventListener("click", (event) => {
        event.stopPropagation();
        this.onParentToggleClick?.(record);
      });
      element.appendChild(bullet);
    }
  }

  showEventDate = false;

  private wireLinks(block: HTMLElement, record: OVNodeRecord): void {
    block.querySelectorAll<HTMLElement>("[data-link-index]").forEach((link) => {
      link.addEventListener("click", (event) => {
        if (this.isExport) return;
        event.preventDefault();
        this.onLinkClick?.(record, link.dataset.linkKind === "attachments" ? "attachments" : "links", Number(link.dataset.linkIndex));
      });
    });
    block.querySelectorAll<HTMLElement>("img.eventImage").forEach((image) => {
      image.addEventListener("dblclick", () => {
        if (!this.isExport) this.onLinkClick?.(record, "image", 0);
      });
    });
  }

  // Arrows by name with what each element was last set to: a paint remakes the layer only when
  // the arrows or their order changed, and writes only the arrows that did.
  private arrows = new Map<string, { element: SVGPathElement; d: string; colour: string | null; width: string }>();
  private arrowOrder: string[] = [];

  private joinDependencies(state: OVPaintState): void {
    const f = state.physicalScaleFactor;
    const width = String(1.5 / f);
    const order: string[] = [];
    const elements: SVGPathElement[] = [];
    const kept = new Map<string, { element: SVGPathElement; d: string; colour: string | null; width: string }>();
    for (const path of state.data.dependencies) {
      const d = `M${path.start.x - state.data.bandLeft},${path.start.y}` + path.path;
      const colour = cssColor(path.color) ?? null;
      // A name met twice gets its own element.
      const known = kept.has(path.name) ? undefined : this.arrows.get(path.name);
      const entry = known ?? { element: svg(this.doc, "path", "dependencyPath"), d: "", colour: null, width: "" };
      if (entry.d !== d) entry.element.setAttribute("d", d);
      if (entry.colour !== colour) {
        if (colour) entry.element.style.stroke = colour;
        else entry.element.style.removeProperty("stroke");
      }
      if (entry.width !== width) entry.element.setAttribute("stroke-width", width);
      entry.d = d;
      entry.colour = colour;
      entry.width = width;
      if (!kept.has(path.name)) kept.set(path.name, entry);
      order.push(path.name);
      elements.push(entry.element);
    }
    const sameOrder = order.length === this.arrowOrder.length && order.every((name, i) => name === this.arrowOrder[i]) && kept.size === order.length;
    if (!sameOrder) this.dependencyGroup.replaceChildren(...elements);
    this.arrows = kept;
    this.arrowOrder = order;
  }

  // The header's labels are made relative to the collection band when the data changes; between
  // collections the label group only moves.
  private headerStatic: SVGGElement | null = null;
  private headerLabels: SVGGElement | null = null;
  private headerKey = "";
  // The labels' last offset: a transform written again, even unchanged, makes the engine repaint
  // the header, and with the lane scroll bar a step up or down then repaints the canvas whole.
  private headerLabelsOffset = "";

  private paintHeader(state: OVPaintState, dataChanged: boolean): void {
    const doc = this.doc;
    const f = state.physicalScaleFactor;
    const group = this.headerGroup;
    const width = state.viewport.width;
    if (!this.headerStatic || !this.headerLabels || !this.headerStatic.isConnected || !this.headerLabels.isConnected) {
      group.replaceChildren();
      this.headerStatic = svg(doc, "g");
      this.headerStatic.append(svg(doc, "rect", "timeHdr"), svg(doc, "line", "timeHdrBottomLine"));
      this.headerLabels = svg(doc, "g");
      group.append(this.headerStatic);
      this.headerLabelSvg.replaceChildren(this.headerLabels);
      this.headerLabelsOffset = "";
      dataChanged = true;
    }
    const sizeKey = width + "," + f;
    if (sizeKey !== this.headerKey) {
      this.headerKey = sizeKey;
      const [background, line] = Array.from(this.headerStatic.children) as SVGElement[];
      setRect(background, 0, 0, width * f, C.timeHeaderHeight * f);
      line.setAttribute("x1", "0");
      line.setAttribute("x2", String(width * f));
      line.setAttribute("y1", String(C.timeHeaderHeight * f - 0.5));
      line.setAttribute("y2", String(C.timeHeaderHeight * f - 0.5));
    }
    const labels = this.headerLabels;
    const bandLeft = state.data.bandLeft;
    if (dataChanged) {
      labels.replaceChildren();
      for (const label of state.data.headerLabels) {
        const x = label.xPosition - bandLeft;
        const tick = svg(doc, "line", "timeHdrLine");
        const tx = (Math.round(x) + 0.5) * f;
        tick.setAttribute("x1", String(tx));
        tick.setAttribute("x2", String(tx));
        tick.setAttribute("y1", "0");
        tick.setAttribute("y2", String(C.mainTickLineHeight * f));
        const text = svg(doc, "text", "timeHdrLabel");
        text.setAttribute("x", String((x + 5) * f));
        text.setAttribute("y", String(C.mainTickTextOffsetY * f));
        text.textContent = label.text;
        labels.append(tick, text);
      }
      for (const label of state.data.headerSubLabels) {
        const x = label.xPosition - bandLeft;
        const text = svg(doc, "text", "timeHdrSubLabel");
        text.setAttribute("x", String(x * f));
        text.setAttribute("y", String(C.subTickTextOffsetY * f));
        text.setAttribute("text-anchor", "middle");
        text.textContent = label.text;
        const dot = svg(doc, "circle", "timeHdrSubDot");
        dot.setAttribute("cx", String(x * f));
        dot.setAttribute("cy", String(C.subTickCircleOffsetY * f));
        dot.setAttribute("r", String(C.subTickCircleRadius * f));
        labels.append(text, dot);
      }
      if (state.data.nowX !== null) {
        const now = svg(doc, "g", "timeHdrNowG");
        now.setAttribute("transform", `translate(${(state.data.nowX - bandLeft) * f}, 0) scale(${f})`);
        const rect = svg(doc, "rect", "timeHdrNowRect");
        setRect(rect, -21, 42, 41.5, 18);
        rect.setAttribute("rx", "2");
        const text = svg(doc, "text", "timeHdrNowLabel");
        text.setAttribute("x", "0");
        text.setAttribute("y", "51");
        text.setAttribute("text-anchor", "middle");
        text.textContent = "NOW";
        now.append(rect, text);
        labels.appendChild(now);
      }
    }
    const offset = `translate(${(bandLeft - state.origin.x) * f}px, 0px)`;
    if (offset !== this.headerLabelsOffset) {
      this.headerLabelsOffset = offset;
      this.headerLabelLayer.style.transform = offset;
    }
  }

  // The line starts 60 below the header's top, as the marker's label ends, and is one pixel wide
  // centred on the time.
  private placeNowLine(state: OVPaintState): void {
    const nowX = state.data.nowX;
    const f = state.physicalScaleFactor;
    const key = nowX === null ? "" : [nowX - state.origin.x, f].join(",");
    if (key === this.nowLineKey) return;
    this.nowLineKey = key;
    const line = this.nowLine;
    if (nowX === null) {
      line.style.display = "none";
      return;
    }
    line.style.display = "";
    line.style.top = (kNowLineTop - C.timeHeaderHeight) * f + "px";
    line.style.width = f + "px";
    line.style.transform = `translateX(${(nowX - state.origin.x - 0.5) * f}px)`;
  }

  // The context bar: dots and labels are made again only when the view makes them again; between
  // times their layer and the lens move.
  private contextDotsShown: unknown = null;
  private contextLabelsShown: unknown = null;
  private contextScaleShown = 0;
  private contextBarKey = "";
  private contextLayerKey = "";
  private contextLensKey = "";

  private paintContextBar(state: OVPaintState): void {
    const surface = this.contextSurface;
    if (!surface) return;
    const doc = this.doc;
    const f = state.physicalScaleFactor;
    const bar = surface.querySelector("#contextBar") as SVGGElement | null;
    const layer = surface.querySelector("#contextLayer") as SVGGElement | null;
    const lens = surface.querySelector("#contextLens") as SVGGElement | null;
    if (!bar || !layer || !lens) return;
    const barKey = state.viewport.width + "," + f;
    if (!bar.firstChild || barKey !== this.contextBarKey) {
      this.contextBarKey = barKey;
      bar.setAttribute("class", "contextBarG");
      if (!bar.firstChild) bar.appendChild(svg(doc, "rect", "contextBar"));
      setRect(bar.firstChild as SVGElement, 0, 0, state.viewport.width * f, C.contextHeight * f);
    }
    if (state.contextDots !== this.contextDotsShown || state.contextLabels !== this.contextLabelsShown || f !== this.contextScaleShown) {
      this.contextDotsShown = state.contextDots;
      this.contextLabelsShown = state.contextLabels;
      this.contextScaleShown = f;
      // Dots: one path per colour keeps the element count flat however many events there are. A
      // large timeline has a dot for each of its events here, many of them on the same few
      // pixels, so a dot overlapping the one before it in its colour joins it into one rectangle
      // covering both (the same region, filled once), and what every dot shares is written once.
      const dots = state.contextDots;
      const { starts, stops, ranks } = dots;
      // Each colour's rectangles by its rank, and the ranks in the order the dots first use them.
      const byRank: string[][] = [];
      const used: number[] = [];
      const across = `,${C.contextDotOffsetY * f}h`;
      const down = `v${C.contextBarEventRectHeight * f - C.contextDotOffsetY * 2 * f}h`;
      let listRank = -1;
      let list: string[] = [];
      // The rectangle being joined: its left, right and width (the dot's own width while it
      // holds one dot, so that a lone dot is written as it always was).
      let left = 0;
      let right = 0;
      let width = 0;
      let open = false;
      for (let i = 0; i < dots.count; i++) {
        const rank = ranks[i];
        if (rank !== listRank) {
          if (open) list.push(dotRectangle(left, width, across, down));
          open = false;
          listRank = rank;
          const known = byRank[rank];
          if (known) list = known;
          else {
            byRank[rank] = list = [];
            used.push(rank);
          }
        }
        const x = starts[i] * f;
        const w = Math.max(2, stops[i] - starts[i]) * f;
        const end = x + w;
        if (open && w > 0 && x <= right && end >= left) {
          if (x < left) left = x;
          if (end > right) right = end;
          width = right - left;
          continue;
        }
        if (open) list.push(dotRectangle(left, width, across, down));
        left = x;
        right = end;
        width = w;
        open = true;
      }
      if (open) list.push(dotRectangle(left, width, across, down));
      layer.replaceChildren();
      for (const rank of used) {
        const path = svg(doc, "path", "contextBarDot");
        path.setAttribute("d", byRank[rank].join(""));
        const fill = cssColor(dots.colours[rank]);
        if (fill) path.style.fill = fill;
        layer.appendChild(path);
      }
      for (const label of state.contextLabels) {
        const text = svg(doc, "text", "contextBarLabel");
        text.setAttribute("x", String((label.xPosition + C.contextBarLabelOffsetX) * f));
        text.setAttribute("y", String(C.contextBarLabelOffsetY * f));
        text.textContent = label.text;
        const tick = svg(doc, "line", "contextBarLine");
        tick.setAttribute("x1", String(label.xPosition * f));
        tick.setAttribute("x2", String(label.xPosition * f));
        tick.setAttribute("y1", String(C.contextBarEventRectHeight * f));
        tick.setAttribute("y2", String(C.contextHeight * f));
        layer.append(tick, text);
      }
    }
    const layerKey = String(state.contextBandOffset * f);
    if (layerKey !== this.contextLayerKey) {
      this.contextLayerKey = layerKey;
      layer.setAttribute("transform", `translate(${layerKey}, 0)`);
    }
    // The lens: arrow, stretched middle, arrow, from the skin's folder.
    if (this.skinShown !== state.skin || lens.childNodes.length !== 3) {
      const paths = skinImagePaths(state.skin);
      lens.replaceChildren();
      for (const href of [paths.leftArrow, paths.middle, paths.rightArrow]) {
        const image = svg(doc, "image", "contextLensImage");
        image.setAttribute("href", href);
        image.setAttribute("preserveAspectRatio", "none");
        lens.appendChild(image);
      }
      this.skinShown = state.skin;
      this.contextLensKey = "";
    }
    const lensKey = [state.contextLeftLensPixel, state.contextRightLensPixel, f, state.skin].join(",");
    if (lensKey === this.contextLensKey) return;
    this.contextLensKey = lensKey;
    const [left, middle, right] = Array.from(lens.childNodes) as SVGImageElement[];
    const arrow = C.contextLensImageArrowWidth;
    const l = state.contextLeftLensPixel;
    const r = Math.max(l + 2 * arrow, state.contextRightLensPixel);
    setImage(left, l - arrow, arrow, f);
    setImage(middle, l, r - l, f);
    setImage(right, r, arrow, f);
  }

  private scrollKey = "";

  private paintScrollBar(state: OVPaintState): void {
    const nav = this.laneNavigation;
    if (!nav) return;
    const f = state.physicalScaleFactor;
    const doc = this.doc;
    let track = nav.querySelector(".scrollTrack") as SVGRectElement | null;
    let knob = nav.querySelector(".scrollknob") as SVGRectElement | null;
    if (!track || !knob) {
      track = svg(doc, "rect", "scrollTrack");
      knob = svg(doc, "rect", "scrollknob");
      knob.setAttribute("rx", String(C.scrollKnobThickness / 2));
      nav.append(track, knob);
    }
    const height = state.viewport.height;
    const key = [height, state.origin.y, state.rangeY.min, state.rangeY.max, f, C.scrollTrackThickness].join(",");
    if (key === this.scrollKey) return;
    this.scrollKey = key;
    const thickness = C.scrollTrackThickness;
    setRect(track, 24 - thickness, C.scrollTrackTopMargin, thickness, Math.max(0, height - C.scrollTrackTopMargin));
    const span = Math.max(1, state.rangeY.max - state.rangeY.min);
    const visible = Math.min(1, height / span);
    const knobHeight = Math.max(10, (height - 2) * visible);
    const position = Math.min(1, Math.max(0, (state.origin.y - state.rangeY.min) / Math.max(1, span - height)));
    setRect(knob, 24 - thickness + C.scrollKnobXPosition, 1 + (height - 2 - knobHeight) * position, C.scrollKnobThickness, knobHeight);
    // Written only when it changes: see headerLabelsOffset.
    setChanged(nav, "transform", `scale(${f})`);
    knob.style.transition = "";
    knob.style.opacity = String(C.scrollKnobOpacity);
    if (this.knobFade !== null) clearTimeout(this.knobFade);
    this.knobFade = setTimeout(() => {
      this.knobFade = null;
      knob!.style.transition = "opacity 500ms";
      knob!.style.opacity = String(C.scrollKnobFadeOpacity);
    }, 1000);
  }

  // Drag drawings, in the overlay.
  clearDragDrawings(): void {
    this.overlay.replaceChildren();
  }

  drawSelectionRectangle(x: number, y: number, width: number, height: number, f: number): void {
    this.clearDragDrawings();
    const rect = svg(this.doc, "rect", "dragBox");
    setRect(rect, x * f, y * f, width * f, height * f);
    this.overlay.appendChild(rect);
  }

  drawDropTarget(x: number, y: number, width: number, height: number, f: number): void {
    const rect = svg(this.doc, "rect", "dragEventTargetDrop");
    setRect(rect, x * f, y * f, width * f, height * f);
    rect.setAttribute("rx", String(4 * f));
    this.overlay.appendChild(rect);
  }

  drawHorizontalLine(y: number, width: number, f: number, className: "dragEventLine" | "dragLaneLine"): void {
    const line = svg(this.doc, "line", className);
    line.setAttribute("x1", "0");
    line.setAttribute("x2", String(width * f));
    line.setAttribute("y1", String(y * f));
    line.setAttribute("y2", String(y * f));
    this.overlay.appendChild(line);
  }

  drawVerticalLine(x: number, y: number, length: number, f: number): void {
    const line = svg(this.doc, "line", "dragEventLine");
    line.setAttribute("x1", String(x * f));
    line.setAttribute("x2", String(x * f));
    line.setAttribute("y1", String(y * f));
    line.setAttribute("y2", String((y + length) * f));
    this.overlay.appendChild(line);
  }

  // Moves the dragged events' elements with the pointer until the drop's update repaints them.
  offsetEvents(keys: { laneId: string; id: string }[], dx: number, dy: number, f: number): void {
    for (const key of keys) {
      const element = this.eventElement(key.laneId, key.id);
      if (element) element.style.transform = dx || dy ? `translate(${dx * f}px, ${dy * f}px)` : "";
    }
  }
}

// A toggle's press stays its own, not the start of a drag of its event: one handler for them all.
function stopPropagation(event: Event): void {
  event.stopPropagation();
}

// A piece of an event's signature as a list's join writes it: nothing for none.
function part(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

// A context dot's rectangle from `left`, `width` wide, in a path; the variables of the dots' loop
// stay out of a closure, which would keep them in a scope object read on every dot.
function dotRectangle(left: number, width: number, across: string, down: string): string {
  const text = String(width);
  return `M${left}${across}${text}${down}${width > 0 ? "-" + text : String(-width)}z`;
}

// Only the values that change are written: the engine repaints an SVG element for any write.
function setRect(element: SVGElement, x: number, y: number, width: number, height: number): void {
  setChanged(element, "x", String(x));
  setChanged(element, "y", String(y));
  setChanged(element, "width", String(Math.max(0, width)));
  setChanged(element, "height", String(Math.max(0, height)));
}

function setChanged(element: Element, name: string, value: string): void {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

function setImage(image: SVGImageElement, x: number, width: number, f: number): void {
  image.setAttribute("x", String(x * f));
  image.setAttribute("y", "0");
  image.setAttribute("width", String(Math.max(0, width) * f));
  image.setAttribute("height", String(C.contextLensImageHeight * f));
}

// Details markup comes from the details template, whose model values are already escaped; it
// still passes DOMPurify, so nothing that runs can reach the page.
export function cleanMarkup(doc: Document, html: string): string {
  const view = doc.defaultView;
  if (!view) return "";
  return DOMPurify(view).sanitize(html);
}
