// The relationship view: the lanes' events as rows in date order and the entities as columns by
// type; where an event and an entity are related the crossing shows the role. Users add, change
// and remove relationships at the crossings, switch the tree flat or nested, show or hide the
// offsets between rows, and drag an event to a new date. Rendering control stays with the
// timeline view, which calls render while this view shows.
import { OVPopover } from "../../controls/OVPopover";
import { OVEmptyGuidString } from "../../utilities/OVIds";
import { OVSelectColumnsView, type OVColumnChoiceGroup } from "./OVSelectColumnsView";
import { OVTimeUnit } from "../model/OVCalendarParts";
import type { OVTimeline } from "../model/OVTimeline";
import type { OVRangeConversion, OVRangeValue } from "../OVRangeConversion";
import { OVDisplayConstants as C, setRelationshipViewDateOffsetsShown } from "./OVDisplayConstants";
import { OVIconContextMenu, type OVIconMenuOption } from "./OVIconContextMenu";
import { OVRelationshipViewPainter, type OVRelationshipColumn, type OVRelationshipColumnGroup, type OVRelationshipLane, type OVRelationshipRow } from "./OVRelationshipViewPainter";
import { handEventsToSyncBinder, sendToNative } from "./OVTimelineView";
import type { OVTimelineViewModel } from "./OVTimelineViewModel";
import type { OVRelationshipRow as OVLayoutRow } from "./OVRelationshipLayout";
import { box } from "./OVViewData";

const kBottomBands = 22 + 16;
// The horizontal scroll bar under the rows (the stylesheet ends the rows' layers above it).
const kScrollBarHeight = 24;
// Half a pixel: wheel steps leave the origin between pixels.
const kSlack = 0.5;

// One row as the drop arithmetic sees it.
export interface OVDropRow {
  id: string;
  start: number;
  precision: number;
}

// The value a dragged event takes when dropped at an insertion index of a lane's rows (0 = above
// the first row), or null when the drop is refused (next to the event itself, or no rows).
export function dropValueBetweenRows(rc: OVRangeConversion, rows: OVDropRow[], index: number, draggedId: string): { timestamp: number; precision: number } | null {
  if (rows.length === 0) return null;
  const upper = index > 0 ? rows[index - 1] : null;
  const lower = index < rows.length ? rows[index] : null;
  if (upper?.id === draggedId || lower?.id === draggedId) return null;
  const timestampOf = (value: OVRangeValue | null) => (value === null ? NaN : typeof value === "number" ? value : value.timestamp);
  if (!upper && lower) {
    const value = rc.valueByAddingSpanToValue(rc.valueFromTimestamp(lower.start), rc.spanForPrecision(lower.precision, true));
    return { timestamp: timestampOf(value), precision: lower.precision };
  }
  if (upper && !lower) {
    const value = rc.valueByAddingSpanToValue(rc.valueFromTimestamp(upper.start), rc.spanForPrecision(upper.precision));
    return { timestamp: timestampOf(value), precision: upper.precision };
  }
  const a = upper as OVDropRow;
  const b = lower as OVDropRow;
  if (a.start === b.start) return { timestamp: a.start, precision: Math.max(a.precision, b.precision) };
  const middle = (a.start + b.start) / 2;
  let precision = Math.min(a.precision, b.precision);
  let timestamp = timestampOf(rc.valueAtEvenSpanBeforeTimestamp(middle, rc.spanForPrecision(precision)));
  while (timestamp === a.start && precision < OVTimeUnit.SECOND) {
    precision++;
    timestamp = timestampOf(rc.valueAtEvenSpanBeforeTimestamp(middle, rc.spanForPrecision(precision)));
  }
  return { timestamp, precision };
}

// A row with its top and bottom in the rows' coordinates, and the top of the rows that going to
// it scrolls to.
interface PlacedRow {
  row: OVRelationshipRow;
  lane: OVRelationshipLane;
  top: number;
  bottom: number;
  place: number;
}

interface RelationshipDrag {
  row: OVRelationshipRow;
  startY: number;
  counted: boolean;
  target: { laneId: string; index: number } | null;
}

export class OVRelationshipView {
  element: HTMLElement | null;
  viewModel: OVTimelineViewModel;
  inspectorModel: any = null;
  painter: OVRelationshipViewPainter;
  roleMenu: OVIconContextMenu;
  isTreeFlattened = false;
  showOffsets = true;
  shown = false;
  // The vertical origin starts above the rows by the entity header's height.
  origin = { x: 0, y: -C.relationshipViewEntityHeaderHeight };
  viewport = { width: 800, height: 600 };
  horizontalRange = { min: 0, max: 0 };
  verticalRange = { min: -C.relationshipViewEntityHeaderHeight, max: 0 };
  lanes: OVRelationshipLane[] = [];
  groups: OVRelationshipColumnGroup[] = [];
  private drag: RelationshipDrag | null = null;
  private tooltip: HTMLDivElement | null = null;

  constructor(element: HTMLElement | null, viewModel: OVTimelineViewModel) {
    this.element = element;
    this.viewModel = viewModel;
    const root = element ?? document.createElement("div");
    this.painter = new OVRelationshipViewPainter(root);
    this.roleMenu = new OVIconContextMenu(root);
    if (element) this.bind(element);
  }

  get timeline(): OVTimeline {
    return this.viewModel.timeline;
  }

  get rangeConversion(): OVRangeConversion | null {
    return this.timeline?.rangeConversion ?? null;
  }

  setInspectorModel(model: unknown): void {
    this.inspectorModel = model;
  }

  configureForDesktop(): void {
    const hidden = (window as any).isOrvelWebExport;
    const cog = this.element?.querySelector(".relationshipSettingsCog") as HTMLElement | null;
    if (cog && hidden) cog.style.display = "none";
    const label = (id: string, text: string) => {
      const button = this.element?.querySelector("#" + id);
      if (button && !button.textContent) button.textContent = text;
    };
    label("relationshipTreeNestingButton", "Tree");
    label("relationshipFlattenNestingButton", "Flatten");
    label("relationshipOffsetButton", "Offsets");
    this.element?.querySelector("#relationshipTreeNestingButton")?.classList.toggle("selected", !this.isTreeFlattened);
    this.element?.querySelector("#relationshipOffsetButton")?.classList.toggle("selected", this.showOffsets);
  }

  private timelineView(): any {
    return (window as any).mainApp?.timelineView ?? null;
  }

  private requestLayout(): void {
    const view = this.timelineView();
    if (!view) {
      this.calculateIfRequired();
      this.render();
      return;
    }
    view.setLayoutChanged();
    view.renderIfRequired();
  }

  toggleView(show: boolean): void {
    this.shown = Boolean(show);
    if (this.element) this.element.style.display = this.shown ? "block" : "none";
    if (!this.shown) this.roleMenu.close();
    else this.resize();
  }

  resize(): void {
    const rect = this.element?.getBoundingClientRect();
    if (rect && rect.width > 0 && rect.height > 0) this.viewport = { width: rect.width, height: rect.height };
  }

  // The flag as native code has it; the buttons send their change.
  setTreeFlattened(flag: boolean): void {
    this.isTreeFlattened = Boolean(flag);
    this.viewModel.relationshipViewFlattenTree = this.isTreeFlattened;
    this.element?.querySelector("#relationshipTreeNestingButton")?.classList.toggle("selected", !this.isTreeFlattened);
    this.element?.querySelector("#relationshipFlattenNestingButton")?.classList.toggle("selected", this.isTreeFlattened);
    this.requestLayout();
  }

  setShowOffsets(flag: boolean): void {
    this.showOffsets = Boolean(flag);
    this.viewModel.relationshipViewShowOffsets = this.showOffsets;
    setRelationshipViewDateOffsetsShown(this.showOffsets);
    this.element?.querySelector("#relationshipOffsetButton")?.classList.toggle("selected", this.showOffsets);
    this.requestLayout();
  }

  // The entities by type for "Select Columns": the inspector's list when it has one, else the
  // page model's entities grouped by their type.
  columnChoices(): OVColumnChoiceGroup[] {
    const byType = this.inspectorModel?.get?.("entitiesByType");
    if (Array.isArray(byType) && byType.length) {
      return byType.map((group: any) => ({
        name: String(group.name ?? group.typeName ?? ""),
        entities: (group.entities ?? []).map((entity: any) => ({ id: String(entity.id), name: String(entity.name ?? ""), visibleAsColumn: Boolean(entity.visibleAsColumn) })),
      }));
    }
    const groups = new Map<string, OVColumnChoiceGroup>();
    for (const entity of this.timeline?.entities?.()?.models ?? []) {
      const type = String(entity.get("type") ?? "");
      if (!groups.has(type)) groups.set(type, { name: type, entities: [] });
      groups.get(type)!.entities.push({ id: String(entity.id), name: String(entity.get("name") ?? ""), visibleAsColumn: entity.get("visibleAsColumn") !== false });
    }
    return [...groups.values()];
  }

  selectColumns: OVSelectColumnsView | null = null;
  private columnsPopover: OVPopover | null = null;

  showSelectColumns(target: HTMLElement): void {
    if ((window as any).isOrvelWebExport) return;
    this.selectColumns ??= new OVSelectColumnsView((show, hide) => sendToNative("setEntityColumnsState", show.join(","), hide.join(",")));
    this.selectColumns.setGroups(this.columnChoices());
    if (!this.columnsPopover) {
      this.columnsPopover = new OVPopover({ placement: "bottom" });
      this.columnsPopover.setView(this.selectColumns);
    }
    this.columnsPopover.showAtElement(target);
  }

  // Toolbar of the view.
  chooseFlattened(flag: boolean): void {
    this.setTreeFlattened(flag);
    sendToNative("setRelationshipViewFlattenTree", flag);
  }

  toggleOffsets(): void {
    this.setShowOffsets(!this.showOffsets);
    sendToNative("setRelationshipViewShowOffsets", this.showOffsets);
  }

  calculateIfRequired(): void {
    this.viewModel.calculateRelationshipNodes();
    this.collect();
  }

  // Rows and columns from the layout.
  collect(): void {
    const model = this.viewModel;
    this.groups = model.displayColumnGroups.map((group) => ({
      name: group.name,
      xPixel: group.xPixel,
      columns: group.columns.map((column) => ({ ...column, color: (column.color as string | null) ?? null, icon: (column.icon as string | null) ?? null })),
    }));
    const selected = new Set(this.timeline?.selectedEvents ?? []);
    this.lanes = model.relationshipLanes.map((lane) => ({
      id: lane.id,
      entityName: lane.entityName,
      top: lane.top,
      height: lane.height,
      collapsed: lane.collapsed,
      rows: lane.rows.map((row) => this.rowFrom(row, selected)),
    }));
    this.horizontalRange = { min: model.relationshipHorizontalRange.min, max: model.relationshipHorizontalRange.max };
    this.verticalRange = { min: model.relationshipVerticalRange.min, max: model.relationshipVerticalRange.max };
  }

  private rowFrom(row: OVLayoutRow, selected: Set<string>): OVRelationshipRow {
    const node = row.original;
    return {
      id: node.id,
      laneId: row.laneId,
      displayTitle: node.displayTitle,
      dateString: (node.event.get("dateString") as string | null) ?? null,
      rect: box(row.relationshipTotalRect),
      lineY: row.lineY,
      lineX: row.lineX,
      lineWidth: row.lineWidth,
      offsetText: row.offsetText,
      offsetY: row.offsetPoint?.y,
      isOdd: row.isOdd,
      isParent: node.isParent,
      showChildNodes: node.showChildNodes,
      selected: selected.has(node.id),
      color: (node.color as string | null) ?? null,
      intersections: row.intersections.map((one) => ({
        id: one.id,
        nodeId: one.nodeId,
        entityId: one.entityId,
        xPixel: one.xPixel,
        yPixel: one.yPixel,
        role: one.role === null || one.role === undefined ? "" : String(one.role),
        age: one.age ? String(one.age) : "",
        shortAge: one.shortAge ? String(one.shortAge) : "",
        color: (one.color as string | null) ?? null,
      })),
    };
  }

  render(): void {
    this.collect();
    // Rows that shrank (lanes collapsed, events filtered out) leave the view no further than their
    // new end; the scroll draws again.
    const x = this.clamped(this.origin.x, this.horizontalRange, this.viewport.width);
    const y = this.clamped(this.origin.y, this.verticalRange, this.viewport.height);
    if (x !== this.origin.x || y !== this.origin.y) {
      this.scrollTopLeftToPoint(x, y);
      return;
    }
    this.painter.highlightString = this.painter.highlightString ?? "";
    this.painter.paint({
      origin: this.origin,
      viewport: this.viewport,
      physicalScaleFactor: 1,
      groups: this.groups,
      lanes: this.lanes,
      showOffsets: this.showOffsets,
      highlightString: this.painter.highlightString,
    });
  }

  // Scrolling.

  private clamped(value: number, range: { min: number; max: number }, size: number): number {
    return Math.min(Math.max(Number(value) || 0, range.min), Math.max(range.min, range.max - size));
  }

  scrollTopLeftToPoint(x: number, y: number): void {
    this.origin = { x: this.clamped(x, this.horizontalRange, this.viewport.width), y: this.clamped(y, this.verticalRange, this.viewport.height) };
    this.render();
    (window as any).mainApp?.scrollPositionChanged?.();
  }

  scrollTopToPoint(y: number): void {
    this.scrollTopLeftToPoint(this.origin.x, y);
  }

  // The rows show between the entity header and the horizontal scroll bar: the top and bottom of
  // that band in the rows' coordinates. Every "go to", page step and "is it in sight?" measures
  // from these, never from the origin, which lies the header's height above the rows.
  private rowsTop(): number {
    return this.origin.y + C.relationshipViewEntityHeaderHeight;
  }

  private rowsBottom(): number {
    return this.origin.y + this.viewport.height - kScrollBarHeight;
  }

  private scrollRowsTo(y: number): void {
    this.scrollTopToPoint(y - C.relationshipViewEntityHeaderHeight);
  }

  // Every open row top down, with where going to it puts the top of the rows: a lane's first row
  // brings its lane's bar along.
  private placedRows(): PlacedRow[] {
    const list: PlacedRow[] = [];
    for (const lane of this.lanes) {
      if (lane.collapsed) continue;
      lane.rows.forEach((row, index) => {
        const top = lane.top + row.rect.y;
        list.push({ row, lane, top, bottom: top + row.rect.height, place: index === 0 ? lane.top : top });
      });
    }
    return list;
  }

  private findPlaced(nodeId: string, laneId?: string): PlacedRow | null {
    const rows = this.placedRows().filter((one) => one.row.id === nodeId);
    return rows.find((one) => one.lane.id === laneId) ?? rows[0] ?? null;
  }

  // Wholly between the header and the scroll bar (a row taller than the band: its top part).
  private isShown(one: PlacedRow): boolean {
    const top = this.rowsTop();
    const bottom = this.rowsBottom();
    return one.top >= top - kSlack && Math.min(one.bottom, one.top + bottom - top) <= bottom + kSlack;
  }

  // The row a reader takes as the first: the first one showing below the lane bar's height under
  // the header.
  private rowUnderTop(): PlacedRow | null {
    const top = this.rowsTop() + C.lifetimeHeight;
    return this.placedRows().find((one) => one.bottom > top) ?? null;
  }

  // The top of each event's first open row, by event id.
  rowTops(): Map<string, number> {
    const tops = new Map<string, number>();
    for (const one of this.placedRows()) if (!tops.has(one.row.id)) tops.set(one.row.id, one.top);
    return tops;
  }

  // The row in the middle of the band.
  scrollToNode(nodeId: string, laneId?: string): void {
    const found = this.findPlaced(nodeId, laneId);
    if (found) this.scrollRowsTo((found.top + found.bottom) / 2 - (this.rowsBottom() - this.rowsTop()) / 2);
  }

  scrollToLane(laneId: string): void {
    const lane = this.lanes.find((one) => one.id === laneId);
    if (lane) this.scrollRowsTo(lane.top);
  }

  scrollToNodeIfOffScreen(node: { nodeId: string; laneId?: string }): void {
    const found = this.findPlaced(node.nodeId, node.laneId);
    if (found && !this.isShown(found)) this.scrollToNode(found.row.id, found.lane.id);
  }

  scrollToEventsIfOffScreen(ids: string[]): void {
    const wanted = new Set(ids);
    const rows = this.placedRows().filter((one) => wanted.has(one.row.id));
    if (rows.length > 0 && !rows.some((one) => this.isShown(one))) this.scrollToNode(rows[0].row.id, rows[0].lane.id);
  }

  private startOf(id: string): number {
    return Number(this.timeline?.findEvent?.(id)?.get("startTS") ?? NaN);
  }

  // The row before the first row starting at or after the date (the last row when none) goes
  // to the top of the rows.
  scrollToTimestamp(ts: unknown): void {
    const value = Number(ts);
    if (ts === null || ts === undefined || !Number.isFinite(value)) return;
    const rows = this.placedRows();
    const index = rows.findIndex((one) => this.startOf(one.row.id) >= value);
    const target = index < 0 ? rows.at(-1) : rows[Math.max(0, index - 1)];
    if (target) this.scrollRowsTo(target.place);
  }

  // The start of the event under the top of the rows, else of the first lane's first event,
  // else today (0 without a today).
  topTimestamp(): number {
    const row = this.rowUnderTop()?.row ?? this.lanes[0]?.rows[0] ?? null;
    if (row) {
      const start = this.startOf(row.id);
      if (Number.isFinite(start)) return start;
    }
    return this.rangeConversion?.todayTimestamp() ?? 0;
  }

  // What a bookmark made here records: the start of the event under the top of the rows, the
  // date the timeline view centres for it; not a number without rows.
  fakeCenterTsForBookmark(): number {
    const under = this.rowUnderTop() ?? this.placedRows()[0];
    return under ? this.startOf(under.row.id) : NaN;
  }

  // The next page: the first row past the bottom goes to the top, so that the rows go on where
  // the last whole row ended; with none left, the end.
  gotoNextEvent(): void {
    const top = this.rowsTop();
    const bottom = this.rowsBottom();
    const next = this.placedRows().find((one) => one.bottom > bottom + kSlack && one.place > top + kSlack);
    if (next) this.scrollRowsTo(next.place);
    else this.scrollTopToPoint(this.verticalRange.max);
  }

  // The page before: it ends with the last row above the top, whole, and starts with the
  // earliest row that leaves room for it; with none above, the start.
  gotoPreviousEvent(): void {
    const top = this.rowsTop();
    const above = this.placedRows().filter((one) => one.place < top - kSlack);
    const last = above.at(-1);
    if (!last) {
      this.scrollTopToPoint(this.verticalRange.min);
      return;
    }
    const height = this.rowsBottom() - top;
    const first = above.find((one) => last.bottom - one.place <= height + kSlack) ?? last;
    this.scrollRowsTo(first.place);
  }

  gotoFirstBookmark(): void {
    const first = this.placedRows()[0];
    if (first) this.scrollRowsTo(first.place);
  }

  gotoLastBookmark(): void {
    const last = this.placedRows().at(-1);
    if (last) this.scrollRowsTo(last.place);
  }

  // A bookmark made here holds the start of the row read first: that row comes back. Any other
  // date (the centre of the timeline view) goes as a date typed does.
  bookmarkClick(bookmark: { timestamp: number }): void {
    const at = this.placedRows().find((one) => this.startOf(one.row.id) === Number(bookmark.timestamp));
    if (at) this.scrollRowsTo(at.place);
    else this.scrollToTimestamp(bookmark.timestamp);
  }

  // Pointer.

  private bind(element: HTMLElement): void {
    element.addEventListener("wheel", (event) => this.wheel(event as WheelEvent), { passive: false });
    element.addEventListener("mousedown", (event) => this.mouseDown(event as MouseEvent));
    element.ownerDocument.addEventListener("mousemove", (event) => this.mouseMove(event as MouseEvent));
    element.ownerDocument.addEventListener("mouseup", (event) => this.mouseUp(event as MouseEvent));
    element.querySelector("#relationshipTreeNestingButton")?.addEventListener("click", () => this.chooseFlattened(false));
    element.querySelector("#relationshipFlattenNestingButton")?.addEventListener("click", () => this.chooseFlattened(true));
    element.querySelector("#relationshipOffsetButton")?.addEventListener("click", () => this.toggleOffsets());
    element.querySelector(".relationshipSettingsCog")?.addEventListener("click", (event) => this.showSelectColumns(event.currentTarget as HTMLElement));
  }

  private local(event: { clientX: number; clientY: number }): { x: number; y: number } {
    const rect = this.element?.getBoundingClientRect();
    return { x: event.clientX - (rect?.left ?? 0), y: event.clientY - (rect?.top ?? 0) };
  }

  wheel(event: WheelEvent): void {
    if (this.roleMenu.isOpen()) return;
    const rect = this.element?.getBoundingClientRect();
    if (rect && rect.width > 0 && event.clientX - rect.left > rect.width) return;
    event.preventDefault();
    this.scrollTopLeftToPoint(this.origin.x + event.deltaX, this.origin.y + event.deltaY);
  }

  // A point in the rows' coordinates (y from the top of the first lane).
  // The rows' layers start below the entity header, and the vertical origin starts at minus its
  // height, so a point's row coordinate is its view coordinate plus the origin.
  contentPoint(local: { x: number; y: number }): { x: number; y: number } {
    return { x: local.x + this.origin.x, y: local.y + this.origin.y };
  }

  rowAt(y: number): { row: OVRelationshipRow; lane: OVRelationshipLane } | null {
    return this.placedRows().find((one) => y >= one.top && y < one.bottom) ?? null;
  }

  columnAt(x: number): OVRelationshipColumn | null {
    const columns = this.groups.flatMap((group) => group.columns);
    return columns.find((column) => column.xPixel - C.relationshipViewEntityColumnSpacing < x && x <= column.xPixel) ?? null;
  }

  mouseDown(event: MouseEvent): void {
    if (event.button !== 0) return;
    const target = event.target as HTMLElement | null;
    const header = target?.closest?.(".laneHeaderDiv") as HTMLElement | null;
    if (header?.dataset.laneId) {
      this.timelineView()?.toggleLane(header.dataset.laneId);
      return;
    }
    const columnName = target?.closest?.(".relationshipEntityName") as HTMLElement | null;
    const groupName = target?.closest?.(".relationshipColumnGroupName") as HTMLElement | null;
    if (columnName?.dataset.entityId || groupName?.dataset.group !== undefined) {
      event.preventDefault();
      this.headerDrag = columnName?.dataset.entityId
        ? { kind: "column", id: columnName.dataset.entityId, startX: event.clientX }
        : { kind: "group", id: groupName!.dataset.group ?? "", startX: event.clientX };
      return;
    }
    if (target?.closest?.(".laneDivEmptyState") && !(window as any).isOrvelWebExport) {
      (window as any).mainApp?.showAddEventModal?.();
      return;
    }
    const local = this.local(event);
    // Right below the header lies a row as often as a lane's bar (which takes its own clicks): the
    // first row a step or a date goes to is there, and its top line is a row's like any other.
    if (local.y <= C.relationshipViewEntityHeaderHeight || local.y >= this.viewport.height - kBottomBands) {
      if ((event.target as HTMLElement | null)?.closest?.("button")) return;
      this.roleMenu.close();
      this.timeline?.clearSelection?.();
      return;
    }
    const point = this.contentPoint(local);
    const hit = this.rowAt(point.y);
    if (!hit) {
      this.roleMenu.close();
      this.timeline?.clearSelection?.();
      return;
    }
    const column = point.x > hit.row.rect.x + hit.row.rect.width ? this.columnAt(point.x) : null;
    if (column) {
      this.openRoleMenu(hit.row, column, local);
      return;
    }
    this.timeline?.selectEventsWithIDs?.([hit.row.id]);
    this.drag = { row: hit.row, startY: event.clientY, counted: false, target: null };
  }

  // The roles of the entity's type, from the inspector's template.
  private rolesFor(entityId: string, column: OVRelationshipColumn): OVIconMenuOption[] {
    const template = this.inspectorModel?.get?.("template") ?? {};
    const entity = this.timeline?.entities?.()?.get?.(entityId);
    const typeId = entity?.get?.("typeId") ?? column.type;
    const type = (template.types ?? []).find((one: any) => one.typeId === typeId || one.name === typeId || one.name === column.type);
    return (type?.roles ?? []).map((role: any) => ({
      value: String(role.roleId ?? role.id ?? ""),
      icon: role.icon ?? undefined,
      initial: String(role.name ?? "").charAt(0),
      label: String(role.name ?? ""),
    }));
  }

  openRoleMenu(row: OVRelationshipRow, column: OVRelationshipColumn, at: { x: number; y: number }): void {
    const options: OVIconMenuOption[] = [{ value: OVEmptyGuidString, initial: "", label: "None" }, ...this.rolesFor(column.id, column)];
    this.roleMenu.open(options, at.x, at.y, (value) => this.roleChosen(row.id, column.id, value));
  }

  roleChosen(eventId: string, entityId: string, roleId: string): void {
    if (roleId === OVEmptyGuidString) sendToNative("selectedEventsRemoveRelationship", eventId, entityId);
    else sendToNative("selectedEventsAddRelationship", eventId, entityId, roleId, 1);
  }

  // The insertion index in the lane under a content y (between rows by their middles).
  insertionAt(y: number): { lane: OVRelationshipLane; index: number } | null {
    const lane = this.lanes.find((one) => y >= one.top && y < one.top + one.height) ?? null;
    if (!lane || lane.collapsed) return null;
    let index = 0;
    for (const row of lane.rows) {
      if (y > lane.top + row.rect.y + row.rect.height / 2) index++;
    }
    return { lane, index };
  }

  // Binder items dropped on the rows (window coordinates): their events take the date a dragged
  // event would take there and the lane under the pointer; without rows to go by, the page's
  // default date.
  dropSyncItem(ids: string, clientX: number, clientY: number): void {
    const rc = this.rangeConversion;
    const point = this.contentPoint(this.local({ clientX: Number(clientX), clientY: Number(clientY) }));
    const lane = this.lanes.find((one) => point.y >= one.top && point.y < one.top + one.height) ?? null;
    const at = this.insertionAt(point.y);
    const value = at && rc ? dropValueBetweenRows(rc, this.dropRows(at.lane), at.index, "") : null;
    let date: string;
    if (value && rc && Number.isFinite(value.timestamp)) date = rc.naturalStringFromValue(rc.valueFromTimestamp(value.timestamp, value.precision));
    else date = (window as any).mainApp?.defaultRangeString?.() ?? "";
    sendToNative("createEventsFromSyncItems", String(ids), date, lane ? String(lane.id) : "");
  }

  private dropRows(lane: OVRelationshipLane): OVDropRow[] {
    return lane.rows.map((row) => {
      const event = this.timeline?.findEvent?.(row.id);
      return { id: row.id, start: Number(event?.get("startTS") ?? 0), precision: Number(event?.get("precision") ?? OVTimeUnit.DAY) };
    });
  }

  // Column and group headers: dropped elsewhere in the header, a column moves within its group
  // to the column now there, a group to the group now there.
  private headerDrag: { kind: "column" | "group"; id: string; startX: number } | null = null;

  headerDrop(kind: "column" | "group", id: string, x: number): void {
    if (kind === "column") {
      const group = this.groups.find((one) => one.columns.some((column) => column.id === id));
      if (!group) return;
      const inGroup = group.columns.find((column) => column.xPixel - C.relationshipViewEntityColumnSpacing < x && x <= column.xPixel);
      const target = inGroup ?? (x <= group.columns[0].xPixel ? group.columns[0] : group.columns[group.columns.length - 1]);
      if (target.id !== id) sendToNative("moveEntityToPositionOfEntity", id, target.id);
      return;
    }
    let target = this.groups[0];
    for (const group of this.groups) if (group.xPixel - C.relationshipViewEntityColumnSpacing <= x) target = group;
    if (target && target.name !== id) sendToNative("moveEntityTypeToPositionOfEntityType", id, target.name);
  }

  private mouseMove(event: MouseEvent): void {
    if (this.headerDrag) return;
    const drag = this.drag;
    if (!drag) return;
    if (event.clientX < (this.element?.getBoundingClientRect().left ?? 0) && handEventsToSyncBinder(this.timeline, event)) {
      this.drag = null;
      this.hideTooltip();
      return;
    }
    if (!drag.counted && Math.abs(event.clientY - drag.startY) <= 5) return;
    drag.counted = true;
    const rc = this.rangeConversion;
    const selected = this.timeline?.selectedEvents ?? [];
    let text: string;
    let error = true;
    if (selected.length > 1) text = "You can only drag one event at a time in Relationship View";
    else if (!this.timeline.isEventDraggable(drag.row.id)) text = "Cannot drag dependent events. Move its predecessor instead.";
    else {
      const at = this.insertionAt(this.contentPoint(this.local(event)).y);
      drag.target = at ? { laneId: at.lane.id, index: at.index } : null;
      const value = at && rc ? dropValueBetweenRows(rc, this.dropRows(at.lane), at.index, drag.row.id) : null;
      if (!value || !rc) {
        drag.target = null;
        this.hideTooltip();
        return;
      }
      error = false;
      text = "Move event to " + rc.naturalStringFromValue(rc.valueFromTimestamp(value.timestamp, value.precision));
    }
    this.showTooltip(text, error, event.clientX, event.clientY);
  }

  private mouseUp(event: MouseEvent): void {
    const header = this.headerDrag;
    this.headerDrag = null;
    if (header) {
      if (Math.abs(event.clientX - header.startX) > 5) this.headerDrop(header.kind, header.id, this.contentPoint(this.local(event)).x);
      return;
    }
    const drag = this.drag;
    this.drag = null;
    this.hideTooltip();
    if (!drag || !drag.counted || !drag.target) return;
    const rc = this.rangeConversion;
    const lane = this.lanes.find((one) => one.id === drag.target!.laneId);
    if (!rc || !lane || (this.timeline?.selectedEvents ?? []).length > 1) return;
    const value = dropValueBetweenRows(rc, this.dropRows(lane), drag.target.index, drag.row.id);
    if (!value || !Number.isFinite(value.timestamp)) return;
    sendToNative("moveEventWithIdToTimestamp", drag.row.id, String(Math.round(value.timestamp)), value.precision);
  }

  private showTooltip(text: string, error: boolean, x: number, y: number): void {
    const doc = this.element?.ownerDocument ?? document;
    if (!this.tooltip) {
      this.tooltip = doc.createElement("div");
      this.tooltip.className = "ovtooltip eventDragTooltipStyle";
      doc.body.appendChild(this.tooltip);
    }
    const inner = doc.createElement("div");
    inner.className = error ? "tooltipError" : "tooltipNormal";
    inner.textContent = text;
    this.tooltip.replaceChildren(inner);
    this.tooltip.style.left = x + 16 + "px";
    this.tooltip.style.top = y + 16 + "px";
  }

  private hideTooltip(): void {
    this.tooltip?.remove();
    this.tooltip = null;
  }
}
