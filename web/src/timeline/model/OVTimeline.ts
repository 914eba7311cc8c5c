// The page's copy of the open document. The first update carries the whole document, every
// later one a delta; views, inspector and dialogs read this copy and listen to its events. It
// also keeps the selection and answers what the views ask while the user drags, nests or links.
import { Model } from "backbone";
import { OVEmptyGuidString } from "../../utilities/OVIds";
import { isEmptyList, versionNumberCompare } from "../../utilities/OVUtilities";
import { OVRangeConversion } from "../OVRangeConversion";
import { OVCalendar } from "./OVCalendar";
import { OVEra, OVMonth, OVWeekday } from "./OVCalendarParts";
import { OVEntity, OVEntityList, kEntityRecordFields } from "./OVEntity";
import { OVEvent, OVEventChanges, OVEventDisplay, OVEventList, OVRecord, mergeRecords, pickFields } from "./OVEvent";

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId?: number;
  OVConsoleLog?: (text: string) => void;
}

function pageGlobals(): PageGlobals {
  return (typeof window === "undefined" ? globalThis : window) as unknown as PageGlobals;
}

function log(text: string): void {
  const page = pageGlobals();
  if (page.OVConsoleLog) page.OVConsoleLog(text);
  else console.log(text);
}

// The page calendar from the calendar object of an update.
export function calendarFromObject(object: OVRecord): OVCalendar {
  const calendar = new OVCalendar(
    (object.eras ?? []).map((e: OVRecord) => new OVEra(e.index, e.name, e.shortName, e.duration, e.isBackwards, e.hasLeap)),
    (object.months ?? []).map((m: OVRecord) => new OVMonth(m.index, m.name, m.shortName, m.normalDuration, m.leapDuration)),
    (object.weekdays ?? []).map((w: OVRecord) => new OVWeekday(w.index, w.name, w.shortName)),
    object.hoursInDay,
    object.weekdayIndexAtZero,
    object.zeroDateTS,
  );
  calendar.setCalendarType(object.calendarType ?? 0);
  const copied = calendar as unknown as OVRecord;
  for (const key of ["dateOrder", "dateFormat", "timeFormat", "monthFormat", "dayNameFormat"]) {
    if (object[key] !== undefined) copied[key] = object[key];
  }
  return calendar;
}

export type OVEventOrder = (a: OVEvent, b: OVEvent) => number;

export function startThenDisplayIdOrder(a: OVEvent, b: OVEvent): number {
  const difference = (a.get("startTS") ?? 0) - (b.get("startTS") ?? 0);
  if (difference !== 0) return difference;
  return versionNumberCompare(String(a.get("displayId") ?? ""), String(b.get("displayId") ?? ""));
}

function textOrder(a: unknown, b: unknown): number {
  const x = String(a ?? "");
  const y = String(b ?? "");
  return x < y ? -1 : x > y ? 1 : 0;
}

// Up to this many ids are looked up one by one; more are found in one walk.
const kFewIds = 8;

export class OVTimeline extends Model {
  declare selectedEvents: string[];
  // The same ids with their events (null for one no longer in the timeline), for the views'
  // question of each drawn event and for clearing without a walk over the timeline.
  declare private selected: Map<string, OVEvent | null>;
  // Set by an update: the events above may have been replaced.
  declare private selectionStale: boolean;
  declare rangeConversion: OVRangeConversion | null;
  // Is this the iOS platform, where every lane arrives expanded.
  declare isIos: boolean;
  // What the last update did to the events, for the views' next layout.
  declare lastChanges: OVEventChanges | null;

  override defaults(): OVRecord {
    return {
      name: "New Timeline",
      events: new OVEventList(),
      entities: new OVEntityList(),
      laneTypeName: null,
      columnTypeName: null,
      laneIds: {},
      threadIds: {},
      bookmarks: [],
      filters: [],
      omittedLanes: [],
      todos: [],
      suggestions: [],
    };
  }

  override initialize(): void {
    this.selectedEvents = [];
    this.selected = new Map();
    this.selectionStale = false;
    this.rangeConversion = null;
    this.isIos = false;
    this.lastChanges = null;
  }

  events(): OVEventList {
    return this.get("events");
  }

  entities(): OVEntityList {
    return this.get("entities");
  }

  update(u: OVRecord): void {
    this.updateRangeConversion(u);

    for (const record of u.entityUpdates ?? []) {
      const entity = this.entities().addRecord(pickFields(record, kEntityRecordFields));
      entity.update(record);
    }
    // Added and renamed entities take their places by name once all are in.
    if (u.entityUpdates?.length) this.entities().sort();
    // Updates carry empty lists of deletes, and removing nothing tells nobody anything.
    if (u.entityDeletes && !isEmptyList(u.entityDeletes)) this.entities().remove(u.entityDeletes);

    const eventChanges = new OVEventChanges();
    mergeRecords(this.events(), u.eventUpdates, OVEmptyGuidString, eventChanges);
    if (u.eventDeletes && !isEmptyList(u.eventDeletes)) {
      eventChanges.treeChanged = true;
      this.events().remove(u.eventDeletes);
    }
    // Which events lack a lane entity depends on the entities and the lane type too.
    if (u.entityUpdates?.length || u.entityDeletes?.length || u.laneTypeName) eventChanges.relationshipsChanged = true;
    this.lastChanges = eventChanges;
    if (this.selected.size && eventChanges.treeChanged) this.selectionStale = true;

    const changes: OVRecord = {};
    if (u.lanes) {
      const laneIds: Record<string, boolean> = {};
      for (const [id, collapsed] of Object.entries(u.lanes)) laneIds[id] = this.isIos ? false : Boolean(collapsed);
      changes.laneIds = laneIds;
    }
    if (u.laneTypeName) changes.laneTypeName = u.laneTypeName;
    if (Object.keys(changes).length) this.set(changes);
    if ("columnTypeName" in u) this.set("columnTypeName", u.columnTypeName);
    if ("omittedLanes" in u) this.set("omittedLanes", u.omittedLanes);
    if ("name" in u) this.set("name", u.name);
    if ("todos" in u) this.set("todos", u.todos);
    if ("suggestions" in u) this.set("suggestions", u.suggestions);

    this.trigger("updateUnallocatedRequired");
    this.trigger("nodeLayoutRequired");

    if ("bookmarks" in u) this.set("bookmarks", u.bookmarks);
    if ("filters" in u) this.set("filters", u.filters);
  }

  private updateRangeConversion(u: OVRecord): void {
    let changed = false;
    if (!this.rangeConversion) {
      if (!u.timelineType) log("ERROR: First update() in timeline does not have timelineType");
      else if (u.timelineType === "date" && !u.calendar) log("ERROR: First update() in timeline for date type does not have calendar");
      const calendar = u.calendar ? calendarFromObject(u.calendar) : null;
      this.rangeConversion = new OVRangeConversion(u.timelineType, calendar);
      changed = true;
    } else {
      if (u.timelineType) {
        this.rangeConversion.type = u.timelineType;
        changed = true;
      }
      if (u.calendar) {
        this.rangeConversion.calendar = calendarFromObject(u.calendar);
        changed = true;
      }
    }
    if (changed) this.trigger("rangeConversionChanged");
  }

  findEvent(id: string): OVEvent | null {
    return this.events().findChild(id);
  }

  // Selection. The timeline owns it: an event's "selected" flag is written without a change
  // notice of its own, and listeners hear one "selectionChanged" for the whole change. Announcing
  // each flag copied every event's attributes and ran its notices, which for all of 10,000
  // events took the better part of a second.

  clearSelection(silent = false): void {
    for (const event of this.selectedEventObjects().values()) event?.setSelectedFlag(false);
    this.selectedEvents = [];
    this.selected.clear();
    if (!silent) this.selectionChanged();
  }

  selectEventWithID(id: string, silent = false): void {
    const event = this.findEvent(id);
    if (!event) return;
    event.setSelectedFlag(true);
    if (!this.selected.has(id)) this.selectedEvents.push(id);
    this.selected.set(id, event);
    if (!silent) this.selectionChanged();
  }

  unselectEventWithID(id: string, silent = false): void {
    this.findEvent(id)?.setSelectedFlag(false);
    if (this.selected.delete(id)) this.selectedEvents = this.selectedEvents.filter((selected) => selected !== id);
    if (!silent) this.selectionChanged();
  }

  toggleEventSelectionWithID(id: string, silent = false): void {
    if (this.isEventWithIdSelected(id)) this.unselectEventWithID(id, silent);
    else this.selectEventWithID(id, silent);
  }

  selectEventsWithIDs(ids: string[], silent = false): void {
    this.clearSelection(true);
    const unique = [...new Set(ids)];
    const events = this.eventsWithIds(unique);
    for (const id of unique) {
      const event = events.get(id);
      if (!event) continue;
      event.setSelectedFlag(true);
      this.selected.set(id, event);
      this.selectedEvents.push(id);
    }
    if (!silent) this.selectionChanged();
  }

  // The selected events by id. An update may have replaced an event (a new parent builds it
  // anew) or removed it, so after one they are found again.
  private selectedEventObjects(): Map<string, OVEvent | null> {
    if (this.selectionStale) {
      this.selectionStale = false;
      const events = this.eventsWithIds(this.selectedEvents);
      this.selected.clear();
      // An id whose event is gone stays selected, as it always has.
      for (const id of this.selectedEvents) this.selected.set(id, events.get(id) ?? null);
    }
    return this.selected;
  }

  // The events with these ids, found in one walk over the timeline when there are many: each
  // lookup by id walks the whole tree, which for thousands of ids took seconds.
  private eventsWithIds(ids: string[]): Map<string, OVEvent> {
    const found = new Map<string, OVEvent>();
    if (ids.length <= kFewIds) {
      for (const id of ids) {
        const event = this.findEvent(id);
        if (event) found.set(id, event);
      }
      return found;
    }
    const wanted = new Set(ids);
    const all: OVEvent[] = [];
    this.appendAllEvents(all);
    for (const event of all) {
      const id = String(event.id);
      if (wanted.has(id) && !found.has(id)) found.set(id, event);
    }
    return found;
  }

  isEventWithIdSelected(id: string): boolean {
    return this.selected.has(id);
  }

  // Sorts the selection and announces it, once.
  selectionChanged(): void {
    const events = this.selectedEventObjects();
    const keyed = this.selectedEvents.map((id) => ({ id, attributes: events.get(id)?.attributes ?? {} }));
    keyed.sort((a, b) => {
      const x = a.attributes;
      const y = b.attributes;
      return (x.startTS ?? 0) - (y.startTS ?? 0) || (x.endTS ?? 0) - (y.endTS ?? 0) || textOrder(x.title, y.title);
    });
    this.selectedEvents = keyed.map((one) => one.id);
    this.trigger("selectionChanged");
    const page = pageGlobals();
    const send = page.ApplicationInterface?.selectionChanged;
    if (typeof send === "function") send.call(page.ApplicationInterface, page.timelineDocumentId ?? 0, this.selectedEvents.join(","));
  }

  // Queries.

  appendAllEvents(list: OVEvent[]): void {
    for (const event of this.events().models) {
      list.push(event);
      event.appendAllDescendants(list);
    }
  }

  flattenedEventList(order?: OVEventOrder | null): OVEvent[] {
    const list: OVEvent[] = [];
    this.appendAllEvents(list);
    return list.sort(order ?? startThenDisplayIdOrder);
  }

  firstEventAfterTimestamp(ts: number): OVEvent | null {
    return this.flattenedEventList().find((event) => event.get("startTS") > ts) ?? null;
  }

  selectedEventsDraggable(): boolean {
    return this.selectedEvents.every((id) => this.isEventDraggable(id));
  }

  isEventDraggable(id: string): boolean {
    const event = this.findEvent(id);
    if (!event) return true;
    if (Object.keys(event.get("dependencies") ?? {}).length > 0) return false;
    const children = event.children.models;
    if (children.length > 0 && !children.some((child) => this.isEventDraggable(String(child.id)))) return false;
    return true;
  }

  dateAfterDraggingEvent(id: string, span: unknown): unknown {
    return this.valueAfterDragging(id, "startTS", span);
  }

  endDateAfterDraggingEvent(id: string, span: unknown): unknown {
    return this.valueAfterDragging(id, "endTS", span);
  }

  private valueAfterDragging(id: string, field: string, span: unknown): unknown {
    const event = this.findEvent(id);
    if (!event || !this.rangeConversion) return null;
    const value = this.rangeConversion.valueFromTimestamp(event.get(field));
    return this.rangeConversion.valueByAddingSpanToValue(value, span as never);
  }

  isEventAncestor(id: string, ancestorId: string): boolean {
    const seen = new Set<string>();
    let current = this.findEvent(id)?.get("parentId");
    while (current && current !== OVEmptyGuidString && !seen.has(current)) {
      if (current === ancestorId) return true;
      seen.add(current);
      current = this.findEvent(current)?.get("parentId");
    }
    return false;
  }

  isDependentOnEvent(id: string, otherId: string): boolean {
    return this.reaches(id, otherId, (event) => Object.keys(event.get("dependencies") ?? {}), false);
  }

  isSuccessorOfEvent(id: string, otherId: string): boolean {
    return this.reaches(id, otherId, (event) => event.get("successors") ?? [], false);
  }

  isDependentOnEventChild(id: string, otherId: string): boolean {
    return this.reaches(id, otherId, (event) => Object.keys(event.get("dependencies") ?? {}), true);
  }

  isSuccessorOfEventChild(id: string, otherId: string): boolean {
    return this.reaches(id, otherId, (event) => event.get("successors") ?? [], true);
  }

  // Whether following the links from id meets other (or, with orChild, an event below other).
  // Links may form cycles in a damaged document, so each event is visited once.
  private reaches(id: string, otherId: string, links: (event: OVEvent) => string[], orChild: boolean): boolean {
    const seen = new Set<string>([id]);
    const pending = [id];
    while (pending.length) {
      const event = this.findEvent(pending.pop() as string);
      if (!event) continue;
      for (const next of links(event)) {
        if (next === otherId || (orChild && this.isEventAncestor(next, otherId))) return true;
        if (!seen.has(next)) {
          seen.add(next);
          pending.push(next);
        }
      }
    }
    return false;
  }

  canBeMadeChild(id: string, parentId: string): boolean {
    if (this.isDependentOnEventChild(id, parentId)) return false;
    if (this.isDependentOnEventChild(parentId, id)) return false;
    if (this.isSuccessorOfEvent(id, parentId)) return false;
    if (this.isSuccessorOfEventChild(parentId, id)) return false;
    if (this.isEventAncestor(parentId, id)) return false;
    if (this.findEvent(id)?.get("parentId") === parentId) return false;
    return true;
  }

  canBeMadeChildren(ids: string[], parentId: string): boolean {
    return ids.every((id) => this.canBeMadeChild(id, parentId));
  }

  selectedEventsCanHaveParent(parentId: string): boolean {
    return this.canBeMadeChildren(this.selectedEvents, parentId);
  }

  private ancestorsOf(id: string): string[] {
    const ancestors: string[] = [];
    let current = this.findEvent(id)?.get("parentId");
    while (current && current !== OVEmptyGuidString && !ancestors.includes(current)) {
      ancestors.push(current);
      current = this.findEvent(current)?.get("parentId");
    }
    return ancestors;
  }

  ancestorIdsForEvents(ids: string[]): string[] {
    return ids.flatMap((id) => this.ancestorsOf(id));
  }

  illegalPredecessorsForEvents(ids: string[]): string[] {
    const result: string[] = [];
    const add = (id: string): boolean => {
      if (result.includes(id)) return false;
      result.push(id);
      return true;
    };
    const pending: string[] = [];
    const take = (id: string) => {
      for (const one of [id, ...this.ancestorsOf(id)]) if (add(one)) pending.push(one);
    };
    ids.forEach(take);
    while (pending.length) {
      const event = this.findEvent(pending.shift() as string);
      for (const successor of event?.get("successors") ?? []) take(successor);
    }
    return result;
  }
}

export { OVEventDisplay };
