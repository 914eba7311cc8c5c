// Small timelines for the layout tests: events in lanes of one entity type, text sizes injected
// as the page's measuring pass would give them.
import { OVEvent } from "../../src/timeline/model/OVEvent";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVTimelineViewModel } from "../../src/timeline/view/OVTimelineViewModel";
import { OVSize } from "../../src/utilities/OVGeometry";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";

export interface FixtureEvent {
  id: string;
  start: number;
  end: number;
  displayId?: string;
  // The lane entity the event is related to; none leaves it unallocated.
  lane?: string;
  children?: FixtureEvent[];
  dependencies?: Record<string, boolean>;
  filterResult?: number;
  // Text block size; 60 × 15 unless given.
  text?: [number, number];
}

export interface FixtureLane {
  id: string;
  name: string;
  collapsed?: boolean;
  sortOrder?: number;
  type?: string;
}

export interface Fixture {
  events: FixtureEvent[];
  lanes: FixtureLane[];
  layout?: string;
  laneTypeName?: string;
  unallocated?: boolean;
  unitScale?: number;
  showEventDate?: boolean;
  filters?: unknown[];
  template?: { types: { name: string }[] };
  // The sizes are given before the view model makes the nodes (as in the page's first update)
  // rather than after.
  measureFirst?: boolean;
}

function record(event: FixtureEvent, index: { n: number }): Record<string, unknown> {
  index.n += 1;
  return {
    id: event.id,
    title: "Event " + event.id,
    displayId: event.displayId ?? String(index.n),
    startTS: event.start,
    endTS: event.end,
    filterResult: event.filterResult ?? 2,
    dependencies: event.dependencies ?? {},
    relationships: event.lane ? [{ entityId: event.lane, role: "Person", icon: "user", color: "red200", age: "", shortAge: "" }] : [],
    childUpdates: (event.children ?? []).map((child) => record(child, index)),
  };
}

function walk(events: FixtureEvent[], visit: (event: FixtureEvent) => void): void {
  // An index, not shift(): fixtures of tens of thousands of events would be walked in square time.
  const pending = [...events];
  for (let k = 0; k < pending.length; k++) {
    visit(pending[k]);
    for (const child of pending[k].children ?? []) pending.push(child);
  }
}

export function buildViewModel(fixture: Fixture): { timeline: OVTimeline; viewModel: OVTimelineViewModel } {
  const timeline = new OVTimeline();
  const laneType = fixture.laneTypeName ?? "Person";
  const lanes: Record<string, boolean> = {};
  for (const lane of fixture.lanes) lanes[lane.id] = Boolean(lane.collapsed);
  if (fixture.unallocated) lanes[OVEmptyGuidString] = false;
  const related: Record<string, Record<string, string>> = {};
  walk(fixture.events, (event) => {
    if (event.lane) (related[event.lane] ??= {})[event.id] = "Person";
  });
  const index = { n: 0 };
  timeline.update({
    timelineType: "number",
    laneTypeName: laneType,
    lanes,
    filters: fixture.filters ?? [],
    entityUpdates: fixture.lanes.map((lane, i) => ({
      id: lane.id,
      name: lane.name,
      type: lane.type ?? laneType,
      sortOrder: lane.sortOrder ?? i,
      relUpdates: related[lane.id] ?? {},
    })),
    eventUpdates: fixture.events.map((event) => record(event, index)),
  });
  const inspector = { get: (name: string) => (name === "template" ? fixture.template : undefined) };
  const viewModel = new OVTimelineViewModel(timeline, inspector);
  viewModel.setDisplaySettings({ layout: fixture.layout ?? "waterfall", showEventDate: fixture.showEventDate ?? false });
  viewModel.unitScale = fixture.unitScale ?? 1;
  // One pass for every event, as the page's measuring pass sizes a first update: one call an event
  // walks every node each time.
  const measure = () => {
    const events: OVEvent[] = [];
    const sizes: OVSize[] = [];
    walk(fixture.events, (event) => {
      const found = timeline.findEvent(event.id);
      if (!found) return;
      events.push(found);
      sizes.push(new OVSize(...(event.text ?? [60, 15])));
    });
    viewModel.setEventTextSizes(events, sizes);
  };
  if (fixture.measureFirst) measure();
  viewModel.updateNodesIfRequired();
  if (!fixture.measureFirst) measure();
  return { timeline, viewModel };
}

// The laid-out top of each event's first node, by id.
export function tops(viewModel: OVTimelineViewModel): Record<string, number> {
  const result: Record<string, number> = {};
  for (const node of viewModel.allNodes()) if (!(node.id in result)) result[node.id] = node.totalRect.origin.y;
  return result;
}
