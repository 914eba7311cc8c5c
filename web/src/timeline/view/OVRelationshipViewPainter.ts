// Draws the relationship view: one row per event in each lane, the entity columns grouped by
// type with their names, the crossings showing role and age, the offsets between rows and the
// lane headers. Model text goes in as text.
import { OVDisplayConstants as C } from "./OVDisplayConstants";
import { appendSearchMarked } from "./OVSearchHighlight";
import { cssColor } from "./OVSwatchColors";
import { appendTextWithBreaks } from "./OVTimelineViewPainter";

export interface OVRelationshipColumn {
  id: string;
  name: string;
  type?: string;
  xPixel: number;
  isOdd?: boolean;
  isLast?: boolean;
  color?: string | null;
  icon?: string | null;
}

export interface OVRelationshipColumnGroup {
  name: string;
  xPixel: number;
  columns: OVRelationshipColumn[];
}

export interface OVRelationshipIntersection {
  id: string;
  nodeId: string;
  entityId: string;
  xPixel: number;
  yPixel: number;
  role?: string;
  age?: string;
  shortAge?: string;
  color?: string | null;
  icon?: string | null;
}

export interface OVRelationshipRow {
  id: string;
  laneId: string;
  displayTitle: string;
  dateString?: string | null;
  rect: { x: number; y: number; width: number; height: number };
  lineY: number;
  lineX?: number;
  lineWidth?: number;
  offsetText?: string | null;
  offsetY?: number;
  isOdd?: boolean;
  isParent?: boolean;
  showChildNodes?: boolean;
  selected?: boolean;
  color?: string | null;
  intersections: OVRelationshipIntersection[];
}

export interface OVRelationshipLane {
  id: string;
  entityName: string;
  top: number;
  height: number;
  collapsed: boolean;
  rows: OVRelationshipRow[];
}

export interface OVRelationshipPaintState {
  origin: { x: number; y: number };
  viewport: { width: number; height: number };
  physicalScaleFactor: number;
  groups: OVRelationshipColumnGroup[];
  lanes: OVRelationshipLane[];
  showOffsets: boolean;
  highlightString: string;
}

export const kRelationshipEmptyLaneText = "You have no events in this group. Click to Add Event.";

function div(doc: Document, className: string, text?: string): HTMLDivElement {
  const element = doc.createElement("div");
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

export class OVRelationshipViewPainter {
  highlightString = "";
  readonly doc: Document;
  readonly header: HTMLElement;
  readonly background: HTMLElement;
  readonly intersections: HTMLElement;
  readonly offsets: HTMLElement;
  readonly events: HTMLElement;
  readonly lanes: HTMLElement;

  constructor(readonly root: HTMLElement) {
    this.doc = root.ownerDocument;
    const layer = (id: string) => {
      let element = root.querySelector("#" + id) as HTMLElement | null;
      if (!element) {
        element = div(this.doc, "");
        element.id = id;
        root.appendChild(element);
      }
      return element;
    };
    this.header = layer("relationship_entity_header");
    this.background = layer("relationship_bg_layer");
    this.intersections = layer("relationship_intersection_layer");
    this.offsets = layer("relationship_offset_layer");
    this.events = layer("relationship_event_layer");
    this.lanes = layer("relationship_lane_layer");
  }

  paint(state: OVRelationshipPaintState): void {
    const f = state.physicalScaleFactor;
    const px = (value: number) => value * f + "px";
    const doc = this.doc;
    const dx = -state.origin.x;
    const dy = -state.origin.y - C.relationshipViewEntityHeaderHeight;

    // Column headers: group names, entity names and lines.
    this.header.replaceChildren();
    const headerContent = div(doc, "relationshipHeaderContent");
    headerContent.style.transform = `translateX(${px(dx)})`;
    for (const group of state.groups) {
      const name = div(doc, "relationshipColumnGroupName", group.name);
      name.dataset.group = group.name;
      name.style.left = px(group.xPixel - C.relationshipViewEntityColumnSpacing);
      headerContent.appendChild(name);
      for (const column of group.columns) {
        const label = div(doc, "relationshipEntityName", column.name);
        label.classList.toggle("odd", Boolean(column.isOdd));
        label.classList.toggle("last", Boolean(column.isLast));
        label.dataset.entityId = column.id;
        label.style.left = px(column.xPixel - C.relationshipViewEntityColumnSpacing / 2);
        const line = div(doc, "relationshipEntityNameLine");
        line.style.left = px(column.xPixel - C.relationshipViewEntityColumnSpacing / 2);
        headerContent.append(label, line);
      }
    }
    this.header.appendChild(headerContent);

    // Column lines over the rows.
    this.background.replaceChildren();
    const backgroundContent = div(doc, "relationshipBackgroundContent");
    backgroundContent.style.transform = `translate(${px(dx)}, ${px(dy)})`;
    for (const group of state.groups) {
      for (const column of group.columns) {
        const line = div(doc, "relationshipEntityLine");
        line.classList.toggle("odd", Boolean(column.isOdd));
        line.classList.toggle("last", Boolean(column.isLast));
        line.style.left = px(column.xPixel - C.relationshipViewEntityColumnSpacing / 2);
        backgroundContent.appendChild(line);
      }
    }
    this.background.appendChild(backgroundContent);

    const eventContent = div(doc, "relationshipEventContent");
    const crossingContent = div(doc, "relationshipIntersectionContent");
    const offsetContent = div(doc, "relationshipOffsetContent");
    const laneContent = div(doc, "relationshipLaneContent");
    for (const content of [eventContent, crossingContent, offsetContent, laneContent]) content.style.transform = `translate(${px(dx)}, ${px(dy)})`;

    for (const lane of state.lanes) {
      const header = div(doc, "laneHeaderDiv");
      header.dataset.laneId = lane.id;
      header.classList.toggle("collapsed", lane.collapsed);
      header.style.top = px(lane.top);
      const arrow = doc.createElement("span");
      arrow.className = "laneDivArrow";
      arrow.textContent = lane.collapsed ? "\u25BE" : "\u25B4";
      const label = doc.createElement("span");
      label.className = "laneDivLabel";
      label.textContent = lane.entityName;
      header.append(arrow, label);
      laneContent.appendChild(header);
      if (lane.rows.length === 0 && !lane.collapsed) {
        const empty = div(doc, "laneDivEmptyState");
        appendTextWithBreaks(empty, kRelationshipEmptyLaneText);
        empty.style.top = px(lane.top + C.collapsedLaneHeight);
        empty.dataset.laneId = lane.id;
        laneContent.appendChild(empty);
      }
      if (lane.collapsed) continue;
      for (const row of lane.rows) {
        const r = row.rect;
        const box = div(doc, "relationshipEventDiv");
        box.classList.toggle("odd", Boolean(row.isOdd));
        box.classList.toggle("selected", Boolean(row.selected));
        box.dataset.id = row.id;
        box.dataset.laneId = row.laneId;
        box.style.left = px(r.x);
        box.style.top = px(lane.top + r.y);
        box.style.width = px(r.width);
        box.style.height = px(r.height);
        const dot = div(doc, "relationshipEventDot");
        const colour = cssColor(row.color);
        if (colour) dot.style.borderColor = colour;
        const left = div(doc, "relationshipEventLeftLineDiv");
        left.style.width = px(row.lineWidth ?? 0);
        const title = div(doc, "eventTitle");
        appendSearchMarked(title, row.displayTitle, state.highlightString);
        box.append(left, dot, title);
        if (row.dateString) box.appendChild(div(doc, "eventDate", row.dateString));
        if (row.isParent) box.appendChild(div(doc, "relationshipEventParentToggle", row.showChildNodes ? "\u25BE" : "\u25B8"));
        eventContent.appendChild(box);

        const connector = div(doc, "relationshipEventLineDiv");
        connector.style.left = px(r.x + r.width);
        connector.style.top = px(lane.top + row.lineY);
        const lastColumn = state.groups.at(-1)?.columns.at(-1);
        connector.style.width = px(Math.max(0, (lastColumn?.xPixel ?? r.x + r.width) - (r.x + r.width)));
        crossingContent.appendChild(connector);

        if (state.showOffsets && row.offsetText) {
          const offset = div(doc, "relationshipEventOffsetLabel", row.offsetText);
          offset.style.left = px(C.relationshipViewDateOffsetLeft);
          offset.style.top = px(lane.top + (row.offsetY ?? row.lineY));
          offsetContent.appendChild(offset);
        }
        for (const crossing of row.intersections) {
          const mark = div(doc, "relationshipEventIntersectionDiv");
          mark.dataset.id = crossing.id;
          mark.style.left = px(crossing.xPixel - C.relationshipViewEntityColumnSpacing);
          mark.style.top = px(lane.top + crossing.yPixel);
          const crossingColour = cssColor(crossing.color);
          if (crossingColour) mark.style.background = crossingColour;
          mark.appendChild(div(doc, "relationshipEventIntersectionRole", (crossing.role ?? "").charAt(0)));
          if (crossing.shortAge || crossing.age) mark.appendChild(div(doc, "relationshipEventIntersectionAgeDiv", crossing.shortAge ?? crossing.age ?? ""));
          crossingContent.appendChild(mark);
        }
      }
    }
    this.events.replaceChildren(eventContent);
    this.intersections.replaceChildren(crossingContent);
    this.offsets.replaceChildren(offsetContent);
    this.lanes.replaceChildren(laneContent);
  }
}
