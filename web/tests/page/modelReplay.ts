// Replaying the native side's updates into the page's model copy. A replay case holds the first
// update of a fresh view model ("before"), the delta after one edit ("delta") and the first update
// of a fresh view model on the edited timeline ("after"); the copy that took the delta must hold
// what a copy built from "after" holds.
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVEvent, OVEventList } from "../../src/timeline/model/OVEvent";

export interface ReplayCase {
  name: string;
  fixture: string;
  edit: string;
  before: Record<string, any>;
  delta: Record<string, any>;
  after: Record<string, any>;
}

// What the main app does with the model for one update: merge it, then take the committed
// selection (the rest of an update drives the views).
export function applyUpdate(timeline: OVTimeline, u: Record<string, any>): void {
  timeline.update(structuredClone(u));
  if (u.selectedEvents) timeline.selectEventsWithIDs(u.selectedEvents);
}

export function modelFrom(...updates: Record<string, any>[]): OVTimeline {
  const timeline = new OVTimeline();
  for (const u of updates) applyUpdate(timeline, u);
  return timeline;
}

// Plain data for JSON comparison: undefined members dropped, as the native text never has them.
function plain(value: unknown): any {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// Lists keyed by id carry no order the page relies on (views sort them), so they become maps.
function eventsSnapshot(list: OVEventList): Record<string, any> {
  const out: Record<string, any> = {};
  for (const event of [...list.models].sort((a, b) => (String(a.id) < String(b.id) ? -1 : 1))) out[String(event.id)] = eventSnapshot(event);
  return out;
}

// An empty text among the values is shown as a value never set (the timeline view's details test
// holds every kind of item to that), so it counts as no value.
function eventSnapshot(event: OVEvent): Record<string, any> {
  const attributes = plain(event.attributes);
  attributes.values = Object.fromEntries(Object.entries(attributes.values ?? {}).filter(([, text]) => text !== ""));
  return { ...attributes, children: eventsSnapshot(event.children) };
}

// Everything the model copy keeps that an update can reach.
export function modelSnapshot(timeline: OVTimeline): Record<string, any> {
  const entities: Record<string, any> = {};
  for (const entity of timeline.entities().models) entities[String(entity.id)] = plain(entity.attributes);
  const calendar = timeline.rangeConversion?.calendar as Record<string, any> | null | undefined;
  const calendarKeys = ["eras", "months", "weekdays", "hoursInDay", "weekdayIndexAtZero", "zeroDateTS", "calendarType", "dateOrder", "dateFormat", "timeFormat", "monthFormat", "dayNameFormat"];
  return {
    name: timeline.get("name"),
    laneTypeName: timeline.get("laneTypeName"),
    columnTypeName: timeline.get("columnTypeName"),
    laneIds: plain(timeline.get("laneIds")),
    bookmarks: plain(timeline.get("bookmarks")),
    filters: plain(timeline.get("filters")),
    omittedLanes: plain(timeline.get("omittedLanes")),
    todos: plain(timeline.get("todos")),
    suggestions: plain(timeline.get("suggestions")),
    timelineType: timeline.rangeConversion?.type ?? null,
    calendar: calendar ? Object.fromEntries(calendarKeys.map((key) => [key, plain(calendar[key])])) : null,
    // The entity list is kept in name order; entities of one name may stand in any order.
    entityNames: timeline.entities().map((entity) => entity.get("name")),
    entities,
    events: eventsSnapshot(timeline.events()),
    selectedEvents: [...timeline.selectedEvents],
  };
}

// Every path at which two snapshots differ, with both values, so one failure names them all.
export function differences(replayed: any, expected: any, path = ""): string[] {
  const isObject = (v: unknown): boolean => typeof v === "object" && v !== null;
  if (!isObject(replayed) || !isObject(expected) || Array.isArray(replayed) !== Array.isArray(expected)) {
    return Object.is(replayed, expected) ? [] : [`${path || "."}: replayed ${JSON.stringify(replayed)}, expected ${JSON.stringify(expected)}`];
  }
  const keys = new Set([...Object.keys(replayed), ...Object.keys(expected)]);
  return [...keys].sort().flatMap((key) => differences(replayed[key], expected[key], path + "." + key));
}

export function replayDifferences(c: ReplayCase): string[] {
  return differences(modelSnapshot(modelFrom(c.before, c.delta)), modelSnapshot(modelFrom(c.after)));
}
