// Seeded timelines for checking that a layout comes out exactly as recorded: lanes of two people
// plus the lane of events without one, parents three levels deep with children related to
// another lane than their parent, open parents, nodes showing details, filtered-out events,
// dependencies and mixed text sizes. A snapshot is every number the painter and the hit tests
// read, as text, lane by lane and record by record.
import { OVSize } from "../../src/utilities/OVGeometry";
import type { OVTimelineViewModel } from "../../src/timeline/view/OVTimelineViewModel";
import { buildViewModel } from "./timelineLayoutSupport";
import type { FixtureEvent } from "./timelineLayoutSupport";

export interface SnapshotCase {
  name: string;
  seed: number;
  count: number;
  layout: string;
  showEventDate: boolean;
  measureFirst?: boolean;
}

export const kSnapshotCases: SnapshotCase[] = [];
for (const layout of ["cascade", "compact", "waterfall"]) {
  kSnapshotCases.push({ name: `${layout}, seed 5`, seed: 5, count: 70, layout, showEventDate: false });
  kSnapshotCases.push({ name: `${layout}, seed 11, dates shown`, seed: 11, count: 70, layout, showEventDate: true });
}

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

function seededEvents(seed: number, count: number): FixtureEvent[] {
  const next = random(seed);
  const all: FixtureEvent[] = [];
  const make = (depth: number): FixtureEvent => {
    const id = "e" + all.length;
    const start = Math.round(next() * 4000);
    const kind = next();
    const span = kind < 0.3 ? 0 : kind < 0.85 ? Math.round(next() * 250) : Math.round(700 + next() * 900);
    const laneDraw = next();
    const event: FixtureEvent = {
      id,
      start,
      end: start + span,
      lane: laneDraw < 0.4 ? "P1" : laneDraw < 0.7 ? "P2" : undefined,
      text: [Math.round(18 + next() * 140), next() < 0.6 ? 15 : 34],
      displayId: String(1 + Math.floor(next() * 40)),
      filterResult: next() < 0.08 ? 0 : 2,
    };
    all.push(event);
    if (depth < 3 && next() < (depth === 0 ? 0.25 : 0.35)) {
      const children = 1 + Math.floor(next() * 3);
      event.children = [];
      for (let k = 0; k < children; k++) event.children.push(make(depth + 1));
    }
    return event;
  };
  const top: FixtureEvent[] = [];
  while (all.length < count) top.push(make(0));
  // Arrows between a few events, at any depth, from the end or the start.
  for (let k = 0; k < all.length / 6; k++) {
    const from = all[Math.floor(next() * all.length)];
    const to = all[Math.floor(next() * all.length)];
    if (from !== to) (to.dependencies ??= {})[from.id] = next() < 0.5;
  }
  return top;
}

export function snapshotViewModel(c: SnapshotCase): OVTimelineViewModel {
  const events = seededEvents(c.seed, c.count);
  const { viewModel } = buildViewModel({
    layout: c.layout,
    showEventDate: c.showEventDate,
    measureFirst: c.measureFirst,
    unallocated: true,
    lanes: [
      { id: "P1", name: "Ann" },
      { id: "P2", name: "Bob" },
    ],
    events,
  });
  viewModel.updateNodesIfRequired();
  const next = random(c.seed * 31 + 1);
  for (const node of viewModel.allNodes()) {
    const draw = next();
    if (node.childNodes.length > 0 && draw < 0.6) node.setShowChildNodes(true, false);
    else if (draw > 0.85) {
      node.setShowMore(true, false);
      node.setBigTextSize(new OVSize(120 + Math.round(next() * 100), 60 + Math.round(next() * 60)));
    }
  }
  viewModel.calculateNodes();
  return viewModel;
}

const n = (value: number) => String(Math.round(value * 1000) / 1000);
const rect = (r: { origin: { x: number; y: number }; size: { width: number; height: number } }) =>
  [r.origin.x, r.origin.y, r.size.width, r.size.height].map(n).join(",");

// One line per lane and per record, in the order the layout made them.
export function layoutSnapshot(viewModel: OVTimelineViewModel): string[] {
  const lines: string[] = [];
  lines.push(`height ${n(viewModel.verticalRange.max)} x ${n(viewModel.contentXMinimum)}..${n(viewModel.contentXMaximum)}`);
  for (const lane of viewModel.displayLanes) {
    lines.push(`lane ${lane.id} top ${n(lane.top)} height ${n(lane.height)} records ${lane.nodes.length}`);
    for (const r of lane.nodes) {
      lines.push(
        [
          r.id,
          r.visible ? "v" : "h",
          r.isParent ? "p" : "-",
          r.showChildNodes ? "o" : "-",
          r.showMore ? "m" : "-",
          n(r.startYPosition),
          n(r.startPixel),
          n(r.stopPixel),
          "t" + rect(r.totalRect),
          "s" + rect(r.original.smallTotalRect),
          "c" + rect(r.childRect),
          "k" + rect(r.markerRect),
          "b" + n(r.bulletPos.x) + "," + n(r.bulletPos.y),
          "x" + n(r.textSize.width) + "," + n(r.textSize.height),
          r.markerPoints.join("|"),
        ].join(" "),
      );
    }
  }
  for (const path of viewModel.dependencyPaths) lines.push(`arrow ${path.predecessor.id}>${path.successor.id} ${path.path}`);
  return lines;
}
