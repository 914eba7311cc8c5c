import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { OVDependencyPath, dependencyPathCommands } from "../../src/timeline/view/OVDependencyPath";
import { OVDisplayConstants as K, setRelationshipViewDateOffsetsShown } from "../../src/timeline/view/OVDisplayConstants";
import { OVEventIndex, recordKeyOrder } from "../../src/timeline/view/OVEntityLane";
import { OVEventNode as OVEventNodeClass, OVEventNodeList, eventNodeOrder, exportMarkerPieces, type OVEventNode } from "../../src/timeline/view/OVEventNode";
import { OVNodeBox, OVPoint, OVRect, OVSize } from "../../src/utilities/OVGeometry";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVTimelineViewModel } from "../../src/timeline/view/OVTimelineViewModel";
import { buildViewModel, tops } from "./timelineLayoutSupport";
import { collectVisibleData, type OVCollectionCache } from "../../src/timeline/view/OVVisibleData";
import { layoutLanes } from "../../src/timeline/view/OVTimelineLayout";
import type { Fixture, FixtureEvent } from "./timelineLayoutSupport";
import { kSnapshotCases, layoutSnapshot, snapshotViewModel } from "./layoutSnapshot";
import { readJson } from "./calendarSupport";
import { bridgeArguments } from "./bridgeArguments";

const person = [{ id: "P1", name: "Ann" }];

describe("lane heights", () => {
  test("content plus 20, at least 72; a collapsed lane is 24 whatever it holds", () => {
    const { viewModel } = buildViewModel({
      layout: "cascade",
      lanes: [
        { id: "P1", name: "Ends at 30" },
        { id: "P2", name: "Empty" },
        { id: "P3", name: "Collapsed", collapsed: true },
        { id: "P4", name: "Tall" },
      ],
      events: [
        // A text block 2 high beside a short marker: the lane's content ends at 28 + 2.
        { id: "a", start: 0, end: 20, lane: "P1", text: [60, 2] },
        { id: "b", start: 0, end: 20, lane: "P3" },
        { id: "c", start: 0, end: 20, lane: "P3" },
        { id: "d", start: 0, end: 20, lane: "P4", text: [60, 100] },
      ],
    });
    viewModel.calculateNodes();
    const heights = viewModel.displayLanes.map((lane) => [lane.entityName, lane.top, lane.height]);
    assert.deepEqual(heights, [
      ["Ends at 30", 0, 72],
      ["Empty", 72, 72],
      ["Collapsed", 144, 24],
      ["Tall", 168, 28 + 100 + 20],
    ]);
    assert.deepEqual(viewModel.verticalRange.max, 168 + 148);
    assert.equal(viewModel.lastLaneBottom, 316);
    assert.deepEqual(
      viewModel.navigationLanes.map((lane) => lane.top),
      [0, 72, 144, 168],
    );
    // The collapsed lane keeps its nodes, all on its first row.
    const collapsed = viewModel.displayLanes[2];
    assert.deepEqual(
      collapsed.nodes.map((n) => [n.id, n.totalRect.origin.y, n.isLaneCollapsed]),
      [
        ["b", 0, true],
        ["c", 0, true],
      ],
    );
    assert.deepEqual(
      viewModel.displayLanes.map((lane) => lane.empty),
      [false, true, false, false],
    );
  });
});

describe("lanes", () => {
  test("follow the lane ids, appear when their entity comes later and move with its sort order", () => {
    const { viewModel, timeline } = buildViewModel({ lanes: [{ id: "P1", name: "Ann", sortOrder: 5 }], events: [] });
    timeline.update({ lanes: { P1: false, P2: true } });
    assert.deepEqual(viewModel.lanes.lanes.map((lane) => lane.id), ["P1"], "no entity P2 yet");
    timeline.update({ entityUpdates: [{ id: "P2", name: "Bo", type: "Person", sortOrder: 1 }] });
    assert.deepEqual(viewModel.lanes.lanes.map((lane) => [lane.id, lane.collapsed]), [["P2", true], ["P1", false]]);
    timeline.update({ entityUpdates: [{ id: "P2", name: "Bo", type: "Person", sortOrder: 9 }] });
    assert.deepEqual(viewModel.lanes.lanes.map((lane) => lane.id), ["P1", "P2"]);
    timeline.update({ lanes: { P2: false } });
    assert.deepEqual(viewModel.lanes.lanes.map((lane) => [lane.id, lane.collapsed]), [["P2", false]]);
  });
});

// A lane as a plain walk of the tree gives it: a node for each event that is related or holds a
// related event below it, top-level events at the top, in start order; each with its role
// ("Inherited" when only holding one) and its children the same way.
interface TreeEvent {
  id: string;
  start: number;
  children?: TreeEvent[];
}
type LaneShape = LaneNodeShape[];
type LaneNodeShape = [string, string, LaneShape];

function expectedLane(tree: TreeEvent[], roleOf: (id: string) => string | undefined): LaneShape {
  const holds = (event: TreeEvent): boolean => roleOf(event.id) !== undefined || (event.children ?? []).some(holds);
  const shape = (events: TreeEvent[]): LaneShape =>
    events
      .filter(holds)
      .sort((x, y) => x.start - y.start)
      .map((event) => [event.id, roleOf(event.id) ?? "Inherited", shape(event.children ?? [])]);
  return shape(tree);
}

function laneShape(nodes: OVEventNode[]): LaneShape {
  return nodes.map((node) => {
    node.childNodes.sort();
    return [node.id, node.role, laneShape(node.childNodes.nodes)];
  });
}

describe("nodes", () => {
  test("follow a move under a parent that changes no relationship", () => {
    const { viewModel, timeline } = buildViewModel({
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 10, end: 20, lane: "P1" },
      ],
    });
    viewModel.calculateNodes();
    const a = viewModel.lanes.get("P1")!.nodes.get("a")!;
    const b = timeline.findEvent("b")!;
    timeline.update({ eventUpdates: [{ id: "a", childUpdates: [{ ...b.attributes }] }], eventDeletes: ["b"] });
    viewModel.calculateNodes();
    const lane = viewModel.lanes.get("P1")!;
    assert.deepEqual(lane.nodes.nodes.map((node) => node.id), ["a"]);
    assert.equal(lane.nodes.get("a"), a, "a keeps its node");
    assert.deepEqual(a.childNodes.nodes.map((node) => node.id), ["b"]);
    // A title edit leaves every node as it was.
    const before = viewModel.allNodes();
    timeline.update({ eventUpdates: [{ id: "a", title: "Renamed" }] });
    viewModel.calculateNodes();
    assert.deepEqual(viewModel.allNodes(), before);
  });

  test("after events are added, removed and added again in one update, each lane holds the nodes a walk of the tree gives", () => {
    const { viewModel, timeline } = buildViewModel({
      unallocated: true,
      lanes: person,
      events: [
        { id: "e", start: 5, end: 6 },
        { id: "a", start: 10, end: 11, lane: "P1" },
        {
          id: "b",
          start: 20,
          end: 21,
          children: [
            { id: "b1", start: 21, end: 22, lane: "P1" },
            { id: "b2", start: 22, end: 23 },
          ],
        },
        { id: "c", start: 30, end: 31, lane: "P1", children: [{ id: "c1", start: 31, end: 32 }] },
      ],
    });
    const check = (tree: TreeEvent[], related: string[], step: string) => {
      viewModel.calculateNodes();
      const unallocatedRole = (id: string) => (related.includes(id) ? undefined : "Unallocated");
      assert.deepEqual(laneShape(viewModel.lanes.get("P1")!.nodes.nodes), expectedLane(tree, (id) => (related.includes(id) ? "Person" : undefined)), step + ": P1");
      assert.deepEqual(laneShape(viewModel.lanes.get(OVEmptyGuidString)!.nodes.nodes), expectedLane(tree, unallocatedRole), step + ": unallocated");
      // Every node stands for the event the timeline holds under its id now.
      for (const node of viewModel.allNodes()) assert.equal(node.event, timeline.findEvent(node.id), step + ": " + node.id);
    };
    const b1: TreeEvent = { id: "b1", start: 21 };
    check(
      [{ id: "e", start: 5 }, { id: "a", start: 10 }, { id: "b", start: 20, children: [b1, { id: "b2", start: 22 }] }, { id: "c", start: 30, children: [{ id: "c1", start: 31 }] }],
      ["a", "b1", "c"],
      "first",
    );
    const kept = viewModel.lanes.get("P1")!.nodes.get("b");

    // "a" leaves the top level for "c" in the same update that adds "d" and drops "b2".
    const a = timeline.findEvent("a")!;
    timeline.update({
      eventUpdates: [
        { id: "c", childUpdates: [{ ...a.attributes }] },
        { id: "d", title: "d", displayId: "9", startTS: 15, endTS: 16, relationships: [] },
        { id: "b", childDeletes: ["b2"] },
      ],
      eventDeletes: ["a"],
    });
    check(
      [{ id: "e", start: 5 }, { id: "d", start: 15 }, { id: "b", start: 20, children: [b1] }, { id: "c", start: 30, children: [{ id: "a", start: 10 }, { id: "c1", start: 31 }] }],
      ["a", "b1", "c"],
      "moved",
    );
    assert.equal(viewModel.lanes.get("P1")!.nodes.get("b"), kept, "b keeps its node");

    // "b2" comes back at the top level, now with the person, and "c" goes with its children.
    timeline.update({
      eventUpdates: [{ id: "b2", title: "b2", displayId: "10", startTS: 22, endTS: 23, relationships: [{ entityId: "P1", role: "Person" }] }],
      entityUpdates: [{ id: "P1", relUpdates: { b2: "Person" }, relDeletes: ["a", "c"] }],
      eventDeletes: ["c"],
    });
    const after: TreeEvent[] = [{ id: "e", start: 5 }, { id: "d", start: 15 }, { id: "b", start: 20, children: [b1] }, { id: "b2", start: 22 }];
    check(after, ["b1", "b2"], "back");
    assert.equal(viewModel.lanes.get("P1")!.nodes.get("b"), kept, "b keeps its node");

    // "b1" loses the person, so "b" leaves the lane; "e" is removed and made again before the
    // next layout; then "b1" has the person again and brings "b" back.
    timeline.update({ eventUpdates: [{ id: "b", childUpdates: [{ id: "b1", relationships: [] }] }], entityUpdates: [{ id: "P1", relDeletes: ["b1"] }], eventDeletes: ["e"] });
    timeline.update({ eventUpdates: [{ id: "e", title: "e", displayId: "11", startTS: 5, endTS: 6, relationships: [] }] });
    check(after, ["b2"], "away");
    timeline.update({ eventUpdates: [{ id: "b", childUpdates: [{ id: "b1", relationships: [{ entityId: "P1", role: "Person" }] }] }], entityUpdates: [{ id: "P1", relUpdates: { b1: "Person" } }] });
    check(after, ["b1", "b2"], "returned");
  });

  // Without lane entities the one lane holds every event. Equal starts and display ids leave the
  // order the nodes were made in: top-level events as the event index meets them (from the last
  // in the list), children in their list's order.
  test("a timeline without lane entities shows every event in its one lane, ties in the order the tree is walked", () => {
    const tie = (id: string, start: number, children?: FixtureEvent[]): FixtureEvent => ({ id, start, end: start + 1, displayId: "7", children });
    const { viewModel } = buildViewModel({
      unallocated: true,
      lanes: [],
      laneTypeName: "None",
      events: [tie("a", 5), tie("b", 5, [tie("b1", 3), tie("b2", 3, [tie("b21", 0), tie("b22", 0)]), tie("b3", 1)]), tie("c", 1), tie("d", 5, [tie("d1", 9)])],
    });
    viewModel.calculateNodes();
    const lane = viewModel.lanes.get(OVEmptyGuidString)!;
    assert.equal(viewModel.lanes.length, 1);
    const role = "Unallocated";
    assert.deepEqual(laneShape(lane.nodes.nodes), [
      ["c", role, []],
      ["d", role, [["d1", role, []]]],
      [
        "b",
        role,
        [
          ["b3", role, []],
          ["b1", role, []],
          [
            "b2",
            role,
            [
              ["b21", role, []],
              ["b22", role, []],
            ],
          ],
        ],
      ],
      ["a", role, []],
    ]);
  });

  // The lane takes the events as a record keyed by their ids lists them, index-like ids ("2",
  // "10") first by value: between ties that decides the order, at the top level and below it
  // (an index-like child brings its top-level event forward).
  test("a timeline without lane entities orders tied events by their ids as record keys", () => {
    const tie = (id: string, children?: FixtureEvent[]): FixtureEvent => ({ id, start: 5, end: 6, displayId: "7", children });
    // Each case's top-level events, and the lane's order (children in brackets): the tree is met
    // from the last event, each followed by those below it.
    const cases: { name: string; events: FixtureEvent[]; order: string[] }[] = [
      { name: "none index-like", events: [tie("b", [tie("b1")]), tie("a"), tie("c", [tie("c1")])], order: ["c(c1)", "a", "b(b1)"] },
      { name: "index-like at the top level", events: [tie("b"), tie("10"), tie("a"), tie("2")], order: ["2", "10", "a", "b"] },
      { name: "index-like below the top level", events: [tie("x", [tie("3")]), tie("y")], order: ["x(3)", "y"] },
    ];
    const shown = (node: OVEventNode): string => node.id + (node.childNodes.length ? "(" + node.childNodes.nodes.map(shown).join(" ") + ")" : "");
    for (const c of cases) {
      const { viewModel } = buildViewModel({ unallocated: true, lanes: [], laneTypeName: "None", events: c.events });
      viewModel.calculateNodes();
      assert.deepEqual(viewModel.lanes.get(OVEmptyGuidString)!.nodes.nodes.map(shown), c.order, c.name);
    }
  });

  // The walk that hands nodes their sizes and finds the arrows' nodes meets them in this order,
  // which decides between an event's nodes in several lanes.
  test("a walk of a lane meets every node once, each parent before its children in list order", () => {
    const viewModel = snapshotViewModel(kSnapshotCases[0]);
    const inOrder = (nodes: OVEventNode[]): OVEventNode[] => nodes.flatMap((node) => [node, ...inOrder(node.childNodes.nodes)]);
    let deepest = 0;
    for (const lane of viewModel.lanes.lanes) {
      const met: OVEventNode[] = [];
      lane.nodes.forEachNode((node) => met.push(node));
      const expected = inOrder(lane.nodes.nodes);
      assert.equal(met.length, expected.length, lane.id);
      met.forEach((node, k) => assert.equal(node, expected[k], `${lane.id} at ${k}`));
      for (const node of met) {
        let depth = 0;
        for (let parent = node.parentNode; parent; parent = parent.parentNode) depth++;
        deepest = Math.max(deepest, depth);
      }
    }
    assert.ok(deepest >= 2, "the fixture nests children under children");
  });
});

describe("node toggles", () => {
  test("tell the document, hide details when children open, and close open descendants with their parent", () => {
    const sent: unknown[][] = [];
    const page = globalThis as unknown as { ApplicationInterface?: unknown; timelineDocumentId?: number };
    const before = [page.ApplicationInterface, page.timelineDocumentId];
    page.timelineDocumentId = 7;
    page.ApplicationInterface = {
      setEventNodeShowMoreState: (...args: unknown[]) => sent.push(["setEventNodeShowMoreState", ...bridgeArguments(args)]),
      setParentExpandedState: (...args: unknown[]) => sent.push(["setParentExpandedState", ...bridgeArguments(args)]),
    };
    try {
      const { viewModel } = buildViewModel({
        lanes: person,
        events: [
          { id: "p", start: 0, end: 50, lane: "P1", children: [{ id: "c", start: 0, end: 10, lane: "P1", children: [{ id: "g", start: 0, end: 5, lane: "P1" }] }] },
          { id: "leaf", start: 0, end: 50, lane: "P1" },
        ],
      });
      const p = viewModel.lanes.get("P1")!.nodes.get("p")!;
      const c = p.childNodes.get("c")!;
      const leaf = viewModel.lanes.get("P1")!.nodes.get("leaf")!;
      p.setShowMore(true);
      p.setShowChildNodes(true);
      c.setShowChildNodes(true);
      leaf.setShowChildNodes(true);
      p.setShowChildNodes(false);
      assert.deepEqual(sent, [
        ["setEventNodeShowMoreState", 7, "p", "P1", true],
        ["setParentExpandedState", 7, "p", "P1", true],
        ["setEventNodeShowMoreState", 7, "p", "P1", false],
        ["setParentExpandedState", 7, "c", "P1", true],
        ["setParentExpandedState", 7, "p", "P1", false],
        ["setParentExpandedState", 7, "c", "P1", false],
      ]);
      assert.deepEqual([p.showMore, p.showChildNodes, c.showChildNodes, leaf.showChildNodes], [false, false, false, false]);
    } finally {
      [page.ApplicationInterface, page.timelineDocumentId] = before as [unknown, number | undefined];
    }
  });
});

describe("the event index", () => {
  // A walk over the whole tree entering every event it meets, the first of an id only, every
  // child's parent and the events entered that follow others; and whether it met an id twice.
  function walkedIndex(timeline: OVTimeline) {
    const byId = new Map<string, any>();
    const dependents: any[] = [];
    const parentOf = new Map<string, any>();
    let metTwice = false;
    const pending = [...timeline.events().models];
    while (pending.length) {
      const event = pending.pop()!;
      const id = String(event.id);
      if (byId.has(id)) {
        metTwice = true;
        continue;
      }
      byId.set(id, event);
      if (Object.keys(event.attributes.dependencies ?? {}).length) dependents.push(event);
      for (const child of event.children.models) {
        parentOf.set(String(child.id), event);
        pending.push(child);
      }
    }
    return { byId, parentOf, metTwice, dependents };
  }

  const leaf = (id: string, children: any[] = [], dependencies: Record<string, boolean> = {}) => ({ id, title: id, startTS: 0, endTS: 0, dependencies, childUpdates: children });
  const follows = { "i-b": true };

  test("finds what a walk over every event finds, in damaged trees too", () => {
    const cases: { name: string; records: () => any[] }[] = [
      { name: "a tree", records: () => [leaf("i-a", [leaf("i-a1", [leaf("i-a11", [], follows)]), leaf("i-a2", [], follows)], follows), leaf("i-b"), leaf("i-c", [leaf("i-c1", [], follows)])] },
      // A child with a top-level event's id, met before and after that event; only the twin met
      // first counts as following another.
      { name: "a child before its twin", records: () => [leaf("i-t", [], follows), leaf("i-p", [leaf("i-t", [leaf("i-under")])])] },
      { name: "a child after its twin", records: () => [leaf("i-p", [leaf("i-t", [leaf("i-under")])]), leaf("i-t", [leaf("i-own")], follows)] },
      { name: "one id under two parents", records: () => [leaf("i-p", [leaf("i-x", [leaf("i-y")])]), leaf("i-q", [leaf("i-x")])] },
      {
        // Ids of the client-id form: the next event built takes the client id the first record has
        // as its id, and its entry in the list's table replaces that id's.
        name: "an id that is another event's client id",
        records: () => {
          const probe = new OVTimeline();
          probe.update({ timelineType: "number", eventUpdates: [leaf("i-probe")] });
          const next = Number(probe.events().models[0].cid.slice(1)) + 2;
          return [leaf("e" + next), leaf("i-q"), leaf("i-r")];
        },
      },
    ];
    for (const c of cases) {
      const timeline = new OVTimeline();
      timeline.update({ timelineType: "number", eventUpdates: c.records() });
      const index = new OVEventIndex(timeline);
      const walked = walkedIndex(timeline);
      assert.deepEqual(index.ids, [...walked.byId.keys()], c.name);
      assert.equal(index.size, walked.byId.size, c.name);
      index.events.forEach((event, k) => assert.equal(event, walked.byId.get(index.ids[k]), c.name));
      assert.deepEqual([...index.parentOf], [...walked.parentOf], c.name);
      assert.equal(index.dependents.length, walked.dependents.length, c.name);
      index.dependents.forEach((event, k) => assert.equal(event, walked.dependents[k], c.name));
      // Lanes mark events in place of a set of ids only where each id is one event.
      assert.equal(index.unique, !walked.metTwice, c.name);
      const asked = [...walked.byId.keys(), "absent", ...timeline.events().models.map((event) => event.cid)];
      for (const id of asked) assert.equal(index.get(id), walked.byId.get(id), `${c.name}: ${id}`);
    }
  });

  test("an event removed and built again under its id rebuilds the lanes", () => {
    const { timeline, viewModel } = buildViewModel({ lanes: person, events: [{ id: "r1", start: 0, end: 10, lane: "P1" }, { id: "r2", start: 20, end: 30, lane: "P1" }] });
    viewModel.calculateNodes();
    const before = timeline.findEvent("r1");
    // Two updates before the next layout: the tree it finds has as many events as before.
    timeline.update({ eventDeletes: ["r1"] });
    timeline.update({ eventUpdates: [{ id: "r1", title: "again", startTS: 0, endTS: 10, displayId: "1" }] });
    const after = timeline.findEvent("r1");
    assert.notEqual(after, before);
    viewModel.calculateNodes();
    const node = viewModel.allNodes().find((one) => one.id === "r1")!;
    assert.equal(node.event, after);
  });
});

describe("sorting a lane's nodes", () => {
  // A seeded generator, so that a failure shows again.
  function generator(seed: number): () => number {
    let state = seed;
    return () => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state / 2147483648;
    };
  }

  // By start (none counts as 0), then display id as dotted numbers part by part (a shorter one
  // first when one begins the other), ties in list order: an insertion sort, stable by making.
  function modelOrder(items: { start: unknown; displayId: string }[]): number[] {
    const parts = (text: string) => text.split(".").map(Number);
    const before = (a: { start: unknown; displayId: string }, b: { start: unknown; displayId: string }): boolean => {
      const x = (a.start ?? 0) as number;
      const y = (b.start ?? 0) as number;
      if (x !== y) return x < y;
      const p = parts(a.displayId);
      const q = parts(b.displayId);
      for (let i = 0; i < Math.min(p.length, q.length); i++) if (p[i] !== q[i]) return p[i] < q[i];
      return p.length < q.length;
    };
    const order: number[] = [];
    items.forEach((item, k) => {
      let at = order.length;
      while (at > 0 && before(item, items[order[at - 1]])) at--;
      order.splice(at, 0, k);
    });
    return order;
  }

  const kNearStarts = [-1e300, -1e15, -1e15 + 1, -2.5, -Number.MIN_VALUE, -0, 0, Number.MIN_VALUE, 1e-300, 1, 1 + Number.EPSILON, 2 ** 53 - 1, 2 ** 53, 1e300];

  function sortedIds(items: { start: unknown; displayId: string }[]): number[] {
    const list = new OVEventNodeList();
    const lane = { id: "L" } as any;
    items.forEach((item, k) => list.add(new OVEventNodeClass({ id: String(k), attributes: { startTS: item.start, displayId: item.displayId } } as any, lane, "")));
    list.sort();
    return list.nodes.map((node) => Number(node.id));
  }

  function items(count: number, seed: number, start: (random: () => number, k: number) => unknown, displayId: (random: () => number, k: number) => string) {
    const random = generator(seed);
    return Array.from({ length: count }, (_, k) => ({ start: start(random, k), displayId: displayId(random, k) }));
  }

  const few = (random: () => number) => Math.floor(random() * 12) * 100 - 300;
  const dotted = (random: () => number) => Array.from({ length: 1 + Math.floor(random() * 3) }, () => Math.floor(random() * 11)).join(".");

  test("by start, then display id as dotted numbers, ties in list order, as a model sort orders them", () => {
    const cases: { name: string; items: { start: unknown; displayId: string }[] }[] = [
      { name: "many ties, dotted ids", items: items(400, 1, few, dotted) },
      { name: "one id text throughout", items: items(300, 2, few, () => "") },
      { name: "one dotted id throughout", items: items(300, 3, few, () => "4.1") },
      { name: "distinct starts, empty ids", items: items(300, 4, (random, k) => (k * 7919) % 1000, () => "") },
      { name: "no start, -0 and 0 are one start", items: items(200, 5, (random, k) => [null, undefined, -0, 0, 5, -5][k % 6], dotted) },
      { name: "fractions and large starts", items: items(200, 6, (random) => Math.floor(random() * 8) * 1e12 + 0.5 * Math.floor(random() * 3), dotted) },
      // Starts alike but for their lowest bits or their signs, and starts of every magnitude.
      { name: "starts a bit apart", items: items(300, 13, (random) => kNearStarts[Math.floor(random() * kNearStarts.length)], dotted) },
      { name: "starts of every size and sign", items: items(300, 14, (random) => (random() - 0.5) * 2 ** Math.floor(random() * 400 - 200), () => "") },
      { name: "a short list", items: items(20, 7, few, dotted) },
      { name: "a short list of distinct starts, one of them none", items: items(20, 17, (random, k) => (k === 9 ? undefined : ((k * 37) % 101) - 49), dotted) },
      // Whole starts up to the largest that a list of 300 holds exactly beside each place (2^44 - 2),
      // and one past it, which the list sorts another way.
      { name: "whole starts at the largest packed", items: items(300, 15, (random) => [2 ** 44 - 2, -(2 ** 44 - 2), 2 ** 44 - 3, -(2 ** 44 - 3), 0, -1][Math.floor(random() * 6)], dotted) },
      { name: "a whole start past the largest packed", items: items(300, 16, (random, k) => (k === 151 ? 2 ** 44 : [2 ** 44 - 2, -(2 ** 44 - 2), 0][Math.floor(random() * 3)]), dotted) },
    ];
    for (const c of cases) assert.deepEqual(sortedIds(c.items), modelOrder(c.items), c.name);
  });

  test("starts or ids the order cannot hold consistently sort as the comparison alone sorts them", () => {
    // An empty or lettered part compares equal to any number, so "", "1" and "2" tie round in a
    // circle; a start that is not a finite number compares as no number does.
    const cases: { name: string; items: { start: unknown; displayId: string }[] }[] = [
      { name: "empty ids among dotted ones", items: items(300, 8, few, (random, k) => (k % 3 ? dotted(random) : "")) },
      { name: "lettered parts", items: items(300, 9, few, (random, k) => (k % 4 ? dotted(random) : "2.x")) },
      { name: "a start that is no number", items: items(200, 10, (random, k) => (k === 50 ? NaN : few(random)), dotted) },
      { name: "an endless start", items: items(200, 11, (random, k) => (k === 7 ? Infinity : few(random)), dotted) },
      { name: "a start as text", items: items(200, 12, (random, k) => (k % 5 ? few(random) : String(few(random))), dotted) },
      { name: "a short list with a start that is no number", items: items(20, 18, (random, k) => (k === 5 ? NaN : (k * 37) % 101), dotted) },
    ];
    for (const c of cases) {
      const lane = { id: "L" } as any;
      const nodes = c.items.map((item, k) => new OVEventNodeClass({ id: String(k), attributes: { startTS: item.start, displayId: item.displayId } } as any, lane, ""));
      const expected = [...nodes].sort(eventNodeOrder).map((node) => Number(node.id));
      assert.deepEqual(sortedIds(c.items), expected, c.name);
    }
  });
});

describe("small numbers", () => {
  test("every display record answers with its event's number, one number an event", () => {
    const { viewModel } = buildViewModel({
      lanes: [...person, { id: "P2", name: "Bo" }],
      events: [
        { id: "n1", start: 0, end: 50, lane: "P1", children: [{ id: "n1.1", start: 5, end: 9, lane: "P1" }] },
        { id: "n2", start: 10, end: 60, lane: "P1" },
        { id: "n3", start: 20, end: 70, lane: "P2" },
      ],
    });
    viewModel.calculateNodes();
    const numbers = new Map<string, number>();
    for (const lane of viewModel.displayLanes) {
      for (const record of lane.nodes) {
        assert.equal(record.fastId, record.original.event.fastId, record.id);
        assert.equal(record.original.fastId, record.original.event.fastId, record.id);
        numbers.set(record.id, record.fastId);
      }
    }
    assert.deepEqual([...numbers.keys()].sort(), ["n1", "n2", "n3"]);
    assert.equal(new Set(numbers.values()).size, 3);
  });
});

describe("cascade", () => {
  test("overlapping events stack 12 apart; one starting more than 49 right of all before goes back to 28", () => {
    // Each box: marker 53 wide beside text 60, so 53 + 60 + 29 = 142 wide and 15 high, starting 7
    // left of the event. c's box ends at 13 + 142 = 155, and 49 further is 204.
    const cases: { start: number; top: number }[] = [
      { start: 211, top: 109 },
      { start: 212, top: 28 },
    ];
    for (const c of cases) {
      const { viewModel } = buildViewModel({
        layout: "cascade",
        lanes: person,
        events: [
          { id: "a", start: 0, end: 50, lane: "P1" },
          { id: "b", start: 10, end: 60, lane: "P1" },
          { id: "c", start: 20, end: 70, lane: "P1" },
          { id: "d", start: c.start, end: c.start + 50, lane: "P1" },
        ],
      });
      viewModel.calculateNodes();
      assert.deepEqual(tops(viewModel), { a: 28, b: 55, c: 82, d: c.top }, `d at ${c.start}`);
      assert.equal(viewModel.displayLanes[0].height, Math.max(82, c.top) + 15 + 20);
    }
  });

  test("an open parent's children cascade under it inside its child rectangle", () => {
    const { viewModel } = buildViewModel({
      layout: "cascade",
      lanes: person,
      events: [
        {
          id: "p",
          start: 0,
          end: 300,
          lane: "P1",
          children: [
            { id: "c1", start: 0, end: 50, lane: "P1" },
            { id: "c2", start: 10, end: 60, lane: "P1" },
          ],
        },
        { id: "q", start: 20, end: 70, lane: "P1" },
      ],
    });
    const parent = viewModel.lanes.get("P1")!.nodes.get("p")!;
    viewModel.updateNodesIfRequired();
    parent.setShowChildNodes(true, false);
    viewModel.calculateNodes();
    // The parent's text sits under its marker: 10 + 13 + 15 + 5 = 43 high.
    const t = tops(viewModel);
    assert.equal(t.p, 28);
    assert.equal(t.c1, 28 + 43 + 12);
    assert.equal(t.c2, t.c1 + 15 + 12);
    const childRect = parent.childRect;
    assert.equal(childRect.origin.x, -10);
    assert.equal(childRect.origin.y, parent.markerRect.centerY());
    // The parent rectangle grows to the children's bottom: (c2 bottom) − parent top.
    const grown = t.c2 + 15 - 28;
    assert.equal(childRect.size.height, grown - parent.markerRect.size.height / 2 + 10);
    // q comes 12 below the parent's group.
    assert.equal(t.q, 28 + childRect.size.height + 12 + 12);
    // Children's records come before their parent's.
    assert.deepEqual(
      viewModel.displayLanes[0].nodes.map((n) => n.id),
      ["c1", "c2", "p", "q"],
    );
  });

  // A parent's child area (open, or closed with the children's width) goes with its last child,
  // as the node is laid out again as one without children.
  test("a parent that loses its children loses its child area, open or closed", () => {
    for (const open of [true, false]) {
      const { viewModel, timeline } = buildViewModel({
        layout: "cascade",
        lanes: person,
        events: [
          { id: "p", start: 0, end: 300, lane: "P1", children: [{ id: "c1", start: 0, end: 50, lane: "P1" }] },
          { id: "q", start: 20, end: 70, lane: "P1" },
        ],
      });
      viewModel.updateNodesIfRequired();
      const parent = viewModel.lanes.get("P1")!.nodes.get("p")!;
      parent.setShowChildNodes(open, false);
      viewModel.calculateNodes();
      assert.ok(parent.childRect.size.width > 0, `open ${open}: an area before`);
      timeline.update({ eventUpdates: [{ id: "p", childDeletes: ["c1"] }] });
      viewModel.calculateNodes();
      const node = viewModel.lanes.get("P1")!.nodes.get("p")!;
      assert.equal(node, parent, "the node is kept");
      const area = node.childRect;
      assert.deepEqual([area.origin.x, area.origin.y, area.size.width, area.size.height], [-10, 0, 0, 0], `open ${open}`);
      assert.equal(tops(viewModel).q, 28 + node.totalRect.size.height + 12, `open ${open}: q under the parent alone`);
    }
  });

  // A layout after an edit starts at the first changed node with what lay above it: the lowest
  // bottom of the nodes before, as they now are, even where an earlier layout stopped short of
  // the nodes after its own edit.
  test("a lane's height after edits far apart follows the nodes as they now are", () => {
    // Four events far apart, each at the top; a is tall at first.
    const { viewModel } = buildViewModel({
      layout: "cascade",
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1", text: [60, 200] },
        { id: "b", start: 1000, end: 1050, lane: "P1" },
        { id: "c", start: 2000, end: 2050, lane: "P1" },
        { id: "d", start: 3000, end: 3050, lane: "P1" },
      ],
    });
    const sizes = new Map<string, [number, number]>([["a", [60, 200]]]);
    const steps: [string, string, [number, number]][] = [
      ["a shorter", "a", [60, 15]],
      ["d wider", "d", [90, 15]],
      ["c taller", "c", [60, 40]],
    ];
    viewModel.calculateNodes();
    for (const [name, id, size] of steps) {
      sizes.set(id, size);
      viewModel.setEventTextSize(id, new OVSize(...size));
      viewModel.calculateNodes();
      const expected = buildViewModel({
        layout: "cascade",
        lanes: person,
        events: ["a", "b", "c", "d"].map((e, k) => ({ id: e, start: 1000 * k, end: 1000 * k + 50, lane: "P1", text: sizes.get(e) ?? [60, 15] })),
      }).viewModel;
      expected.calculateNodes();
      assert.deepEqual(
        viewModel.displayLanes.map((lane) => [lane.top, lane.height]),
        expected.displayLanes.map((lane) => [lane.top, lane.height]),
        name,
      );
    }
  });

  // The records placed again name the nodes now lying elsewhere than at the last layout, so that
  // only their arrows are made again: a first layout keeps every record's place, the open
  // parents' records as well.
  test("a layout after one node changed names the nodes it moved, and only those", () => {
    // a and b apart at the top, p an open parent past them. b grows: wider it leaves p where it
    // was, though p is placed again; reaching past p's start it sends p and its child below it.
    const cases: { width: number; moved: string[] }[] = [
      { width: 80, moved: [] },
      { width: 400, moved: ["p", "p1"] },
    ];
    for (const c of cases) {
      const { viewModel } = buildViewModel({
        layout: "cascade",
        lanes: person,
        events: [
          { id: "a", start: 0, end: 50, lane: "P1" },
          { id: "b", start: 300, end: 350, lane: "P1" },
          { id: "p", start: 700, end: 800, lane: "P1", children: [{ id: "p1", start: 700, end: 750, lane: "P1" }] },
        ],
      });
      const lane = viewModel.lanes.get("P1")!;
      lane.nodes.get("p")!.setShowChildNodes(true, false);
      viewModel.calculateNodes();
      const before = tops(viewModel);
      const b = lane.nodes.get("b")!;
      b.setTextSize(new OVSize(c.width, 15));
      b.calculateRectangles({ showEventDate: false, isExport: false });
      lane.layoutChanges = [b];
      const result = layoutLanes([lane], "cascade", 1, { timelineHasEvents: true, filtered: false });
      const after = tops(viewModel);
      const moved = Object.keys(after).filter((id) => after[id] !== before[id]);
      assert.deepEqual(moved.sort(), c.moved, `b ${c.width} wide: the nodes that moved`);
      assert.deepEqual(result.movedLanes, [], `b ${c.width} wide`);
      assert.deepEqual(result.movedNodes.map((node) => node.id).sort(), c.moved, `b ${c.width} wide: the nodes named`);
    }
  });
});

describe("compact", () => {
  test("a node takes the first free band, reusing the top and the bands under it", () => {
    const { viewModel } = buildViewModel({
      layout: "compact",
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 10, end: 60, lane: "P1" },
        // a's bands are free from 135 + 49 = 184 on: c's box starts at 193.
        { id: "c", start: 200, end: 250, lane: "P1" },
        // c holds the top bands again; b's bands are free from 194: d's box starts at 198.
        { id: "d", start: 205, end: 255, lane: "P1" },
        // Starts left of both reaches: below them.
        { id: "f", start: 190, end: 240, lane: "P1" },
      ],
    });
    viewModel.calculateNodes();
    assert.deepEqual(tops(viewModel), { a: 28, b: 55, c: 28, d: 55, f: 82 });
  });
});

describe("waterfall", () => {
  test("a marker wider than 750 is a barrier for events starting within its reach", () => {
    const { viewModel } = buildViewModel({
      layout: "waterfall",
      lanes: person,
      events: [
        // 1003 wide with its text under it: 10 + 3 + 15 + 5 = 33 high, reaching 1021 + 49.
        { id: "long", start: 0, end: 1000, lane: "P1" },
        { id: "s", start: 100, end: 150, lane: "P1" },
        // Starts right of the barrier's reach: back to the top.
        { id: "free", start: 1080, end: 1130, lane: "P1" },
      ],
    });
    viewModel.calculateNodes();
    const t = tops(viewModel);
    const long = viewModel.lanes.get("P1")!.nodes.get("long")!;
    assert.ok(long.markerRect.size.width > 750);
    assert.ok(t.s >= 28 + 33 + 12, `s at ${t.s} must be below the long marker`);
    assert.equal(t.free, 28);
  });

  test("a shorter marker is no barrier: a later event restarts at the top beside it", () => {
    const { viewModel } = buildViewModel({
      layout: "waterfall",
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 10, end: 60, lane: "P1" },
        { id: "c", start: 200, end: 250, lane: "P1" },
        { id: "d", start: 205, end: 255, lane: "P1" },
      ],
    });
    viewModel.calculateNodes();
    assert.deepEqual(tops(viewModel), { a: 28, b: 55, c: 28, d: 55 });
  });
});

// Boxes that may not share area in a lane, with the spacing the modes keep between them.
function overlapsIn(viewModel: ReturnType<typeof buildViewModel>["viewModel"]): string[] {
  const found: string[] = [];
  for (const lane of viewModel.displayLanes) {
    const boxes = lane.nodes.map((n) => ({ id: n.id, r: n.totalRect }));
    for (let i = 0; i < boxes.length; i++) {
      for (let j = i + 1; j < boxes.length; j++) {
        const a = boxes[i].r;
        const b = boxes[j].r;
        if (a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom()) found.push(boxes[i].id + "/" + boxes[j].id);
      }
    }
  }
  return found;
}

describe("recorded layouts", () => {
  // Every rectangle, pixel, marker and arrow of seeded timelines as the layout first made them:
  // a change to how nodes are built or kept must leave the picture as it was.
  const recorded = readJson("web", "tests", "page", "fixtures", "layout_snapshots.json");
  for (const c of kSnapshotCases) {
    test(c.name, () => {
      const viewModel = snapshotViewModel(c);
      assert.deepEqual(layoutSnapshot(viewModel), recorded[c.name]);
      // Built again from nothing (as after the tree changed), the same.
      for (const lane of viewModel.lanes.lanes) lane.relationshipUpdatePending = true;
      viewModel.calculateNodes();
      assert.deepEqual(layoutSnapshot(viewModel), recorded[c.name]);
      // Events measured before their nodes were made (a first update) give the nodes their sizes
      // as they are made: the same.
      assert.deepEqual(layoutSnapshot(snapshotViewModel({ ...c, measureFirst: true })), recorded[c.name]);
    });
  }
});

describe("every mode", () => {
  // A fixed pseudo-random lane: spans from points to wider than 750, mixed text sizes, some
  // events showing their details.
  function randomEvents(seed: number, count: number): FixtureEvent[] {
    let state = seed;
    const next = () => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state / 2147483648;
    };
    const events: FixtureEvent[] = [];
    for (let i = 0; i < count; i++) {
      const start = Math.round(next() * 3000);
      const kind = next();
      const span = kind < 0.3 ? 0 : kind < 0.8 ? Math.round(next() * 200) : Math.round(700 + next() * 600);
      events.push({ id: "e" + i, start, end: start + span, lane: "P1", text: [Math.round(20 + next() * 120), next() < 0.5 ? 15 : 34] });
    }
    return events;
  }

  for (const layout of ["cascade", "compact", "waterfall"]) {
    test(`${layout}: no two boxes in a lane share area`, () => {
      for (const seed of [1, 7, 42]) {
        const { viewModel } = buildViewModel({ layout, lanes: person, events: randomEvents(seed, 60) });
        viewModel.updateNodesIfRequired();
        viewModel.allNodes().forEach((node, i) => {
          if (i % 9 === 0) {
            node.setShowMore(true, false);
            node.setBigTextSize(new OVSize(180, 90));
          }
        });
        viewModel.calculateNodes();
        assert.deepEqual(overlapsIn(viewModel), [], `seed ${seed}`);
      }
    });
  }

  // A closed parent below another node: its hidden children and their own children, at every
  // depth, sit at its top with both their boxes.
  test("hidden descendants of a closed parent sit at its top, at every depth", () => {
    for (const layout of ["cascade", "compact", "waterfall"]) {
      const { viewModel } = buildViewModel({
        layout,
        lanes: person,
        events: [
          { id: "a", start: 0, end: 50, lane: "P1" },
          {
            id: "p",
            start: 10,
            end: 60,
            lane: "P1",
            children: [
              { id: "c1", start: 10, end: 20, lane: "P1", children: [{ id: "g1", start: 12, end: 14, lane: "P1", children: [{ id: "h1", start: 12, end: 13, lane: "P1" }] }] },
              { id: "c2", start: 30, end: 40, lane: "P1", children: [{ id: "g2", start: 31, end: 32, lane: "P1" }] },
            ],
          },
        ],
      });
      viewModel.calculateNodes();
      const nodes = viewModel.allNodes();
      const top = nodes.find((node) => node.id === "p")!.totalRect.origin.y;
      assert.ok(top > 28, `${layout}: the parent lies below the first node`);
      const hidden = nodes.filter((node) => node.parentNode !== null);
      assert.deepEqual(hidden.map((node) => node.id).sort(), ["c1", "c2", "g1", "g2", "h1"], layout);
      for (const node of hidden) assert.deepEqual([node.totalRect.origin.y, node.smallTotalRect.origin.y], [top, top], `${layout}: ${node.id}`);
    }
  });
});

describe("boxes of a node", () => {
  test("a node's scale follows its event's largest scale through updates, 1 where it has none or a larger one", () => {
    const { timeline, viewModel } = buildViewModel({ layout: "waterfall", lanes: person, unitScale: 10, events: [{ id: "a", start: 0, end: 20, lane: "P1" }] });
    // The drawn fraction of a marker: the largest scale over the unit scale where that is within
    // it, none (hidden) for a node filtered out, whole otherwise.
    const steps: [string, Record<string, unknown>, number][] = [
      ["none", {}, 1],
      ["4 of 10", { maxScale: 4 }, 0.4],
      ["20 of 10", { maxScale: 20 }, 1],
      ["5 of 10", { maxScale: 5 }, 0.5],
      ["none again", { maxScale: -1 }, 1],
      ["filtered out", { filterResult: 0 }, 0],
      ["shown again", { filterResult: 2 }, 1],
    ];
    for (const [name, update, scale] of steps) {
      timeline.update({ eventUpdates: [{ id: "a", ...update }] });
      viewModel.calculateNodes();
      assert.equal(viewModel.allNodes()[0].scale, scale, name);
    }
  });

  test("a node's box answers every rectangle question as a rectangle of its numbers does, its origin and size written through", () => {
    const numbers = (r: OVRect) => [r.origin.x, r.origin.y, r.size.width, r.size.height];
    const other = new OVRect(40, 20, 30, 40);
    const cases: [string, (r: OVRect) => unknown][] = [
      ["edges", (r) => [r.left(), r.right(), r.top(), r.bottom(), r.centerX(), r.centerY()]],
      ["overlaps", (r) => [r.overlaps(other), r.overlaps(new OVRect(70, 0, 5, 5))]],
      ["contains", (r) => [r.contains(new OVPoint(12, 25)), r.contains(new OVPoint(60, 25)), r.containsRect(new OVRect(11, 21, 5, 5))]],
      ["union", (r) => numbers(r.union(other, 2))],
      ["copy", (r) => [r.deepCopy() instanceof OVRect, r.deepCopy() !== r, ...numbers(r.deepCopy())]],
      ["scale", (r) => numbers(r.scale(2))],
      ["text", (r) => r.toString()],
      [
        "written through origin and size",
        (r) => {
          r.origin.y += 5;
          r.size.width = 7;
          return [...numbers(r), r.bottom(), r.right()];
        },
      ],
    ];
    for (const [name, ask] of cases) {
      const box = new OVNodeBox(10, 20, 50, 30);
      assert.ok(box instanceof OVRect, name);
      assert.deepEqual(ask(box), ask(new OVRect(10, 20, 50, 30)), name);
    }
  });

  test("text beside a short marker, under a long one", () => {
    const cases: { span: number; box: [number, number, number, number] }[] = [
      // 20 wide: marker 23 + text 60 + 29 beside it, as high as the text.
      { span: 20, box: [-7, 28, 23 + 60 + 29, 15] },
      // 150 wide: text under the marker, 153 + 25 wide, marker 13 + text 15 + 5 high.
      { span: 150, box: [-7, 28, 153 + 25, 13 + 15 + 5] },
      // Narrower than the marker's corners: the box starts a corner radius further left.
      { span: 4, box: [-12, 28, 13 + 60 + 29, 15] },
    ];
    for (const c of cases) {
      const { viewModel } = buildViewModel({ layout: "waterfall", lanes: person, events: [{ id: "a", start: 0, end: c.span, lane: "P1" }] });
      viewModel.calculateNodes();
      const r = viewModel.allNodes()[0].totalRect;
      assert.deepEqual([r.origin.x, r.origin.y, r.size.width, r.size.height], c.box, `span ${c.span}`);
    }
  });

  test("the date line adds 19 to the text; pixels follow the unit scale", () => {
    const { viewModel } = buildViewModel({ lanes: person, showEventDate: true, unitScale: 10, events: [{ id: "a", start: 1000, end: 1200, lane: "P1" }] });
    viewModel.calculateNodes();
    const node = viewModel.allNodes()[0];
    assert.deepEqual([node.startPixel, node.stopPixel], [100, 120]);
    assert.equal(node.totalRect.size.height, 15 + 19);
    viewModel.unitScale = 20;
    viewModel.calculateNodes();
    assert.deepEqual([node.startPixel, node.stopPixel], [50, 60]);
  });

  test("display ids with equal starts order as dotted numbers", () => {
    const ids = ["2.10", "2.9", "2", "10", "2.1", "1.10.1", "1.9"];
    const { viewModel } = buildViewModel({
      lanes: person,
      events: ids.map((displayId, i) => ({ id: "e" + i, displayId, start: 5, end: 5, lane: "P1" })),
    });
    viewModel.calculateNodes();
    const lane = viewModel.lanes.get("P1")!;
    const order = lane.nodes.nodes.map((node) => node.event.get("displayId"));
    assert.deepEqual(order, ["1.9", "1.10.1", "2", "2.1", "2.9", "2.10", "10"]);
  });

  // After each update the lane's nodes (and a parent's children) must follow the display ids
  // as they are now, not as they were at an earlier sort.
  test("nodes with equal starts sort again by their new display ids", () => {
    const { timeline, viewModel } = buildViewModel({
      lanes: person,
      events: [
        { id: "a", displayId: "1", start: 5, end: 5, lane: "P1" },
        { id: "b", displayId: "2", start: 5, end: 5, lane: "P1" },
        { id: "c", displayId: "3", start: 5, end: 5, lane: "P1" },
        { id: "d", displayId: "4", start: 9, end: 9, lane: "P1" },
        {
          id: "p",
          displayId: "5",
          start: 9,
          end: 9,
          lane: "P1",
          children: [
            { id: "x", displayId: "5.1", start: 12, end: 12, lane: "P1" },
            { id: "y", displayId: "5.2", start: 12, end: 12, lane: "P1" },
          ],
        },
      ],
    });
    const cases: [string, Record<string, unknown>[], string[], string[]][] = [
      ["as built", [], ["a", "b", "c", "d", "p"], ["x", "y"]],
      ["top ids turned round", [{ id: "a", displayId: "3" }, { id: "c", displayId: "1" }, { id: "d", displayId: "5.9" }, { id: "p", displayId: "5.10" }], ["c", "b", "a", "d", "p"], ["x", "y"]],
      ["a child renumbered", [{ id: "p", childUpdates: [{ id: "x", displayId: "5.10" }, { id: "y", displayId: "5.9" }] }], ["c", "b", "a", "d", "p"], ["y", "x"]],
      ["back again", [{ id: "a", displayId: "1" }, { id: "c", displayId: "3" }, { id: "d", displayId: "6" }, { id: "p", childUpdates: [{ id: "x", displayId: "2.1" }] }], ["a", "b", "c", "p", "d"], ["x", "y"]],
    ];
    for (const [name, updates, top, children] of cases) {
      if (updates.length) timeline.update({ eventUpdates: updates });
      viewModel.calculateNodes();
      const lane = viewModel.lanes.get("P1")!;
      assert.deepEqual(lane.nodes.nodes.map((node) => node.id), top, name);
      const parent = lane.nodes.nodes.find((node) => node.id === "p")!;
      assert.deepEqual(parent.childNodes.nodes.map((node) => node.id), children, name);
    }
  });
});

// A node's boxes worked out from its pixels, state and text sizes, apart from the node's own code:
// the marker (wider and taller with children), the bullet of a parent, and the two boxes, text
// under a wide marker or an open parent's, else beside it.
interface BoxState {
  start: number;
  stop: number;
  parent: boolean;
  open: boolean;
  more: boolean;
  dated: boolean;
  text: [number, number];
  big: [number, number];
}

function modelBoxes(n: BoxState) {
  const r = K.eventMarkerCornerRadius;
  const span = n.stop - n.start;
  const width = Math.max(Math.round(span), 2 * r);
  const mx = K.eventMarkerOffsetFromBoundsLeft;
  const my = K.eventMarkerOffsetFromBoundsTop;
  const bullet = n.parent ? [Math.max(mx + width / 2 - 4.5, mx + width - K.eventParentExpandSpanOffsetFromRight), my + r - 5] : [0, 0];
  const marker = [mx, my, width + (n.parent ? 13 : 3), 2 * r + (n.parent ? 13 : 3)];
  const x = n.start - mx - (span < 2 * r ? r : 0);
  const more = n.more && !n.open;
  const plain: [number, number] = n.text;
  const dated: [number, number] = [n.text[0], n.text[1] + 19];
  const box = (text: [number, number]) =>
    marker[2] > K.minEventWidthToDropText || n.open
      ? [x, Math.max(marker[2] + 25, text[0]) + K.eventBoxUnderneathWidthAdjust, marker[3] + text[1] + K.eventBoxUnderneathHeightAdjust]
      : [x, marker[2] + text[0] + K.eventBoxSideBySideWidthAdjust, text[1] + K.eventBoxSideBySideHeightAdjust];
  const total = box(n.open ? plain : more ? n.big : n.dated ? dated : plain);
  const small = box(n.open ? plain : n.dated ? dated : plain);
  return { marker, bullet, total, small };
}

describe("boxes through a node's states", () => {
  test("marker, bullet and both boxes equal the model's after every step, the two boxes at one top", () => {
    // A short parent, a long event, a short one whose text is as wide as the long one's but two
    // lines high, and one as wide as the parent without children.
    const { timeline, viewModel } = buildViewModel({
      layout: "compact",
      lanes: person,
      events: [
        { id: "a", start: 0, end: 20, lane: "P1", children: [{ id: "a1", start: 2, end: 40, lane: "P1" }, { id: "a2", start: 30, end: 30, lane: "P1" }], text: [70, 15] },
        { id: "b", start: 10, end: 300, lane: "P1", text: [120, 15] },
        { id: "c", start: 15, end: 15, lane: "P1", text: [120, 30] },
        { id: "d", start: 50, end: 70, lane: "P1" },
      ],
    });
    const state: Record<string, BoxState> = {
      a: { start: 0, stop: 20, parent: true, open: false, more: false, dated: false, text: [70, 15], big: [0, 0] },
      a1: { start: 2, stop: 40, parent: false, open: false, more: false, dated: false, text: [60, 15], big: [0, 0] },
      a2: { start: 30, stop: 30, parent: false, open: false, more: false, dated: false, text: [60, 15], big: [0, 0] },
      b: { start: 10, stop: 300, parent: false, open: false, more: false, dated: false, text: [120, 15], big: [0, 0] },
      c: { start: 15, stop: 15, parent: false, open: false, more: false, dated: false, text: [120, 30], big: [0, 0] },
      d: { start: 50, stop: 70, parent: false, open: false, more: false, dated: false, text: [60, 15], big: [0, 0] },
    };
    const node = (id: string) => viewModel.allNodes().find((candidate) => candidate.id === id) as OVEventNode;
    const dated = (flag: boolean) => {
      viewModel.setDisplaySettings({ layout: "compact", showEventDate: flag });
      for (const id in state) state[id].dated = flag;
    };
    const steps: [string, () => void][] = [
      ["first layout", () => {}],
      ["b shows its details", () => {
        node("b").setBigTextSize(new OVSize(220, 80));
        node("b").setShowMore(true, false);
        Object.assign(state.b, { more: true, big: [220, 80] });
      }],
      ["c shows details as tall as its text", () => {
        node("c").setBigTextSize(new OVSize(120, 30));
        node("c").setShowMore(true, false);
        Object.assign(state.c, { more: true, big: [120, 30] });
      }],
      ["the date line", () => dated(true)],
      ["b hides its details", () => {
        node("b").setShowMore(false, false);
        state.b.more = false;
      }],
      ["a opens its children", () => {
        node("a").setShowChildNodes(true, false);
        state.a.open = true;
      }],
      ["no date line", () => dated(false)],
      ["a loses its children", () => {
        timeline.update({ eventUpdates: [{ id: "a", childDeletes: ["a1", "a2"] }] });
        Object.assign(state.a, { parent: false, open: false });
        delete state.a1;
        delete state.a2;
      }],
      ["a gains a child again", () => {
        timeline.update({
          eventUpdates: [{ id: "a", childUpdates: [{ id: "a3", title: "Three", displayId: "9", startTS: 5, endTS: 9, filterResult: 2, relationships: [{ entityId: "P1" }] }] }],
          entityUpdates: [{ id: "P1", relUpdates: { a3: "Person" } }],
        });
        viewModel.updateNodesIfRequired();
        viewModel.setEventTextSize("a3", new OVSize(60, 15));
        Object.assign(state.a, { parent: true });
        state.a3 = { start: 5, stop: 9, parent: false, open: false, more: false, dated: false, text: [60, 15], big: [0, 0] };
      }],
    ];
    const rect = (r: OVRect) => [r.origin.x, r.origin.y, r.size.width, r.size.height];
    for (const [name, step] of steps) {
      step();
      viewModel.calculateNodes();
      const nodes = viewModel.allNodes();
      assert.deepEqual(nodes.map((n) => n.id).sort(), Object.keys(state).sort(), name);
      for (const n of nodes) {
        const want = modelBoxes(state[n.id]);
        const total = rect(n.totalRect);
        const small = rect(n.smallTotalRect);
        assert.deepEqual(
          { marker: rect(n.markerRect), bullet: [n.bulletPos.x, n.bulletPos.y], total: [total[0], total[2], total[3]], small: [small[0], small[2], small[3]] },
          want,
          `${name}: ${n.id}`,
        );
        assert.equal(small[1], total[1], `${name}: ${n.id}'s boxes at one top`);
      }
    }
  });
});

describe("markers", () => {
  test("an export marker of 25,000 pixels is cut into pieces none wider than 9,990", () => {
    const pieces = exportMarkerPieces(25000);
    const spans = pieces.map((piece) => {
      const xs = piece.split(" ").map((point) => Number(point.split(",")[0]));
      return [Math.min(...xs), Math.max(...xs)];
    });
    for (const [left, right] of spans) assert.ok(right - left <= 9990, `${left}…${right}`);
    // The pieces meet end to end and cover the whole marker.
    assert.equal(spans[0][0], 0.5);
    for (let i = 1; i < spans.length; i++) assert.equal(spans[i][0], spans[i - 1][1]);
    assert.equal(spans[spans.length - 1][1], 25000.5);
    // Pointed ends outside, square joins inside.
    assert.ok(pieces[0].startsWith("0.5,5.5 "));
    assert.ok(pieces[pieces.length - 1].includes("25000.5,5.5"));
    assert.equal(pieces.length, 3);
  });

  test("outside export a long marker is one polygon of 10,000; in export it is the pieces", () => {
    const fixture: Fixture = { lanes: person, events: [{ id: "a", start: 0, end: 25000, lane: "P1" }] };
    const { viewModel } = buildViewModel(fixture);
    viewModel.calculateNodes();
    assert.deepEqual(viewModel.allNodes()[0].markerPoints, ["0.5,5.5 5.5,0.5 9995.5,0.5 10000.5,5.5 9995.5,10.5 5.5,10.5"]);
    viewModel.isExport = true;
    viewModel.calculateNodes();
    assert.deepEqual(viewModel.allNodes()[0].markerPoints, exportMarkerPieces(25000));
  });
});

describe("snapping", () => {
  test("a dragged start snaps to the nearest sibling start or end within 5 pixels", () => {
    const { viewModel } = buildViewModel({
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 100, end: 200, lane: "P1" },
        { id: "c", start: 300, end: 304, lane: "P1" },
      ],
    });
    viewModel.calculateNodes();
    const b = viewModel.lanes.get("P1")!.nodes.get("b")!;
    const over = new OVRect(0, 10, 100, 20);
    const cases: [number, string | null][] = [
      [53, "a end 50"],
      [46, "a end 50"],
      [55, null],
      [-4, "a start 0"],
      // Equally near c's start and end: its start.
      [302, "c start 300"],
      // The dragged event's own start is no target.
      [101, null],
    ];
    for (const [x, expected] of cases) {
      const snap = viewModel.snapTargetForDrag(b, x, over);
      assert.equal(snap ? `${snap.node.id} ${snap.edge} ${snap.pixel}` : null, expected, `x ${x}`);
    }
    // A rectangle over no expanded lane finds nothing.
    assert.equal(viewModel.snapTargetForDrag(b, 53, new OVRect(0, 500, 10, 10)), null);
  });
});

// Follows relative path commands and gives where they end: an independent reading of the
// strings the arrows are drawn with.
function endOfPath(start: OVPoint, path: string): [number, number] {
  const tokens = path.split(" ");
  let x = start.x;
  let y = start.y;
  for (let i = 0; i < tokens.length; ) {
    const command = tokens[i++];
    const take = (n: number) => tokens.slice(i, (i += n)).map(Number);
    if (command === "h") x += take(1)[0];
    else if (command === "v") y += take(1)[0];
    else if (command === "c") {
      const v = take(6);
      x += v[4];
      y += v[5];
    } else if (command === "a") {
      const v = take(7);
      x += v[5];
      y += v[6];
    } else throw new Error("unknown command " + command);
  }
  return [x, y];
}

describe("dependency arrows", () => {
  test("the three shapes, drawn from the start point", () => {
    const cases: { name: string; start: [number, number]; end: [number, number]; path: string }[] = [
      { name: "same height", start: [10.5, 40.5], end: [200.5, 40.5], path: "h 190" },
      { name: "down and across", start: [10.5, 40.5], end: [100.5, 90.5], path: "v 40 a 10 10 0 0 0 10 10 h 80" },
      { name: "down to the left", start: [100.5, 40.5], end: [10.5, 90.5], path: "v 40 a 10 10 0 0 1 -10 10 h -80" },
      { name: "up and across", start: [100.5, 90.5], end: [10.5, 40.5], path: "h -80 a 10 10 0 0 1 -10 -10 v -40" },
      { name: "nearly straight down", start: [10.5, 40.5], end: [15.5, 90.5], path: "v 20 c 0 10 -10 10 -10 20 a 10 10 0 0 0 10 10 h 5" },
      { name: "nearly straight up", start: [15.5, 90.5], end: [10.5, 40.5], path: "h -5 a 10 10 0 0 1 -10 -10 c 0 -10 10 -10 10 -20 v -20" },
    ];
    for (const c of cases) {
      const start = new OVPoint(...c.start);
      const end = new OVPoint(...c.end);
      const path = dependencyPathCommands(start, end);
      assert.equal(path, c.path, c.name);
      assert.deepEqual(endOfPath(start, path), c.end, c.name);
    }
  });

  test("an arrow runs from the predecessor's end to the successor's start, 12 below their tops", () => {
    const { viewModel } = buildViewModel({
      layout: "cascade",
      lanes: [
        { id: "P1", name: "Ann" },
        { id: "P2", name: "Bo" },
      ],
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 200, end: 250, lane: "P2", dependencies: { a: true } },
        { id: "c", start: 300, end: 350, lane: "P2", dependencies: { a: false } },
      ],
    });
    viewModel.calculateNodes();
    const paths = viewModel.dependencyPaths.map((p: OVDependencyPath) => [p.name, p.start.x, p.start.y, p.end.x, p.end.y]).sort();
    assert.deepEqual(paths, [
      ["P1 a P2 b", 50.5, 28 + 12 + 0.5, 200.5, 72 + 28 + 12 + 0.5],
      // c stacks under b.
      ["P1 a P2 c", 0.5, 40.5, 300.5, 72 + 55 + 12 + 0.5],
    ]);
  });

  test("a dependency an update adds gets its arrow at the next layout, and loses it when removed", () => {
    const { viewModel, timeline } = buildViewModel({
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 200, end: 250, lane: "P1" },
      ],
    });
    viewModel.calculateNodes();
    assert.equal(viewModel.dependencyPaths.length, 0);
    timeline.update({ eventUpdates: [{ id: "b", dependencies: { a: true } }] });
    viewModel.calculateNodes();
    assert.deepEqual(
      viewModel.dependencyPaths.map((p) => p.name),
      ["P1 a P1 b"],
    );
    timeline.update({ eventUpdates: [{ id: "b", dependencies: {} }] });
    viewModel.calculateNodes();
    assert.deepEqual(viewModel.dependencyPaths, []);
  });

  test("a dependency the timeline starts with, removed and then given again, loses its arrow and gets it back", () => {
    const { viewModel, timeline } = buildViewModel({
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 200, end: 250, lane: "P1", dependencies: { a: true } },
      ],
    });
    const steps: Array<[string, Record<string, boolean>, string[]]> = [
      ["removed", {}, []],
      ["given again", { a: false }, ["P1 a P1 b"]],
      ["removed once more", {}, []],
    ];
    viewModel.calculateNodes();
    assert.deepEqual(
      viewModel.dependencyPaths.map((p) => p.name),
      ["P1 a P1 b"],
    );
    for (const [name, dependencies, arrows] of steps) {
      timeline.update({ eventUpdates: [{ id: "b", dependencies }] });
      viewModel.calculateNodes();
      assert.deepEqual(
        viewModel.dependencyPaths.map((p) => p.name),
        arrows,
        name,
      );
    }
  });

  // Each arrow as its name and whether both its ends are nodes the view model holds now.
  const ownArrows = (viewModel: OVTimelineViewModel) =>
    viewModel.dependencyPaths.map((path) => [path.name, viewModel.nodesForEvent(path.predecessor.id).includes(path.predecessor) && viewModel.nodesForEvent(path.successor.id).includes(path.successor)]);
  const threeLanes = [
    { id: "P1", name: "Ann" },
    { id: "P2", name: "Bo" },
    { id: "P3", name: "Cy" },
  ];

  test("a predecessor that stops being one and moves lane starts its arrow from its new node when it is one again", () => {
    // Once a moves, its old node in P2 lies nearer b's lane than its new one in P3.
    const { timeline, viewModel } = buildViewModel({
      lanes: threeLanes,
      events: [
        { id: "b", start: 200, end: 250, lane: "P1", dependencies: { a: true } },
        { id: "a", start: 0, end: 50, lane: "P2" },
      ],
    });
    const steps: [string, Record<string, unknown>, unknown[]][] = [
      ["b follows nothing", { eventUpdates: [{ id: "b", dependencies: {} }] }, []],
      ["a moves to P3", { eventUpdates: [{ id: "a", relationships: [{ entityId: "P3" }] }], entityUpdates: [{ id: "P2", relDeletes: ["a"] }, { id: "P3", relUpdates: { a: "Person" } }] }, []],
      ["b follows a again", { eventUpdates: [{ id: "b", dependencies: { a: true } }] }, [["P3 a P1 b", true]]],
    ];
    viewModel.calculateNodes();
    assert.deepEqual(ownArrows(viewModel), [["P2 a P1 b", true]]);
    for (const [name, update, arrows] of steps) {
      timeline.update(update);
      viewModel.calculateNodes();
      assert.deepEqual(ownArrows(viewModel), arrows, name);
    }
  });

  test("two view models of one timeline each draw arrows between their own nodes", () => {
    const { timeline, viewModel } = buildViewModel({
      lanes: threeLanes,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 200, end: 250, lane: "P2", dependencies: { a: true } },
        { id: "c", start: 300, end: 350, lane: "P3", dependencies: { b: true } },
      ],
    });
    viewModel.calculateNodes();
    const other = new OVTimelineViewModel(timeline, null);
    other.setDisplaySettings({ layout: "waterfall" });
    other.unitScale = 2;
    other.calculateNodes();
    // Each asks for its predecessors' nodes again once the dependencies change, after the other
    // gathered its own.
    const steps: [string, Record<string, boolean>][] = [
      ["b follows a's start", { a: false }],
      ["b follows a's end", { a: true }],
    ];
    for (const [name, dependencies] of steps) {
      timeline.update({ eventUpdates: [{ id: "b", dependencies }] });
      for (const [which, model] of [["first", viewModel], ["second", other]] as const) {
        model.calculateNodes();
        assert.deepEqual(ownArrows(model).sort(), [["P1 a P2 b", true], ["P2 b P3 c", true]], `${name}, ${which}`);
      }
    }
  });

  test("arrows kept from layout to layout as others come and go equal those of a layout made anew", () => {
    // Three unrelated pairs: hiding a predecessor takes one arrow out from among the others.
    const { timeline, viewModel } = buildViewModel({
      layout: "cascade",
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 100, end: 150, lane: "P1", dependencies: { a: true } },
        { id: "c", start: 200, end: 250, lane: "P1" },
        { id: "d", start: 300, end: 350, lane: "P1", dependencies: { c: true } },
        { id: "e", start: 400, end: 450, lane: "P1" },
        { id: "f", start: 500, end: 550, lane: "P1", dependencies: { e: false } },
      ],
    });
    const moved = (id: string, start: number) => ({ eventUpdates: [{ id, startTS: start, endTS: start + 40 }] });
    const steps: [string, Record<string, unknown>][] = [
      ["c hidden", { eventUpdates: [{ id: "c", filterResult: 0 }] }],
      ["b moves", moved("b", 120)],
      ["f moves", moved("f", 520)],
      ["d moves", moved("d", 330)],
      ["c shown again", { eventUpdates: [{ id: "c", filterResult: 2 }] }],
      ["a hidden", { eventUpdates: [{ id: "a", filterResult: 0 }] }],
      ["f moves back", moved("f", 500)],
      ["b moves back", moved("b", 100)],
    ];
    const arrows = (model: OVTimelineViewModel) => model.dependencyPaths.map((path) => [path.name, path.start.x, path.start.y, path.end.x, path.end.y, path.path]);
    viewModel.calculateNodes();
    for (const [name, update] of steps) {
      timeline.update(update);
      viewModel.calculateNodes();
      const anew = new OVTimelineViewModel(timeline, null);
      anew.setDisplaySettings({ layout: "cascade" });
      anew.unitScale = 1;
      for (const node of viewModel.allNodes()) anew.setEventTextSize(node.id, node.textSize);
      anew.calculateNodes();
      assert.deepEqual(arrows(viewModel), arrows(anew), name);
    }
  });

  test("each dependency of an event with several, of one in two lanes or of one without a node, starts from its own predecessor", () => {
    // d's middle id names no event and f has no node; e shows in two lanes. A layout then follows
    // d's new dependencies with no lane rebuilt.
    const { timeline, viewModel } = buildViewModel({
      lanes: threeLanes,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 100, end: 150, lane: "P2" },
        { id: "c", start: 200, end: 250, lane: "P3" },
        { id: "d", start: 300, end: 350, lane: "P1", dependencies: { a: true, gone: true, b: false } },
        { id: "f", start: 350, end: 360, dependencies: { b: true } },
        { id: "e", start: 400, end: 450, lane: "P2", dependencies: { c: true } },
      ],
    });
    timeline.update({ entityUpdates: [{ id: "P3", relUpdates: { e: "Person" } }] });
    // Each arrow's name and the x it starts from: a predecessor's end, or its start where the
    // dependency says false.
    const arrows = () => viewModel.dependencyPaths.map((path) => `${path.name} ${path.start.x}`).sort();
    const steps: [string, Record<string, unknown> | null, string[]][] = [
      ["first layout", null, ["P1 a P1 d 50.5", "P2 b P1 d 100.5", "P3 c P2 e 250.5", "P3 c P3 e 250.5"]],
      ["d follows others", { eventUpdates: [{ id: "d", dependencies: { c: false, a: true } }] }, ["P1 a P1 d 50.5", "P3 c P1 d 200.5", "P3 c P2 e 250.5", "P3 c P3 e 250.5"]],
      ["e follows b's start", { eventUpdates: [{ id: "e", dependencies: { b: false } }] }, ["P1 a P1 d 50.5", "P2 b P2 e 100.5", "P2 b P3 e 100.5", "P3 c P1 d 200.5"]],
    ];
    for (const [name, update, expected] of steps) {
      if (update) timeline.update(update);
      viewModel.calculateNodes();
      assert.deepEqual(arrows(), expected, name);
    }
  });

  test("no arrow to or from a collapsed lane or a hidden child", () => {
    const { viewModel } = buildViewModel({
      lanes: [
        { id: "P1", name: "Ann" },
        { id: "P2", name: "Bo", collapsed: true },
      ],
      events: [
        { id: "a", start: 0, end: 50, lane: "P1", children: [{ id: "a1", start: 0, end: 10 }] },
        { id: "b", start: 200, end: 250, lane: "P2", dependencies: { a: true } },
        { id: "c", start: 300, end: 350, lane: "P1", dependencies: { a1: true } },
      ],
    });
    viewModel.calculateNodes();
    assert.deepEqual(viewModel.dependencyPaths, []);
  });
});

describe("empty lanes", () => {
  const hostile = "<img src=x onerror=alert(1)>";
  const cases: { name: string; fixture: Fixture; laneId: string; lines: string[] }[] = [
    {
      name: "no events at all",
      fixture: { lanes: person, events: [] },
      laneId: "P1",
      lines: ["You have no events in your timeline. Use the button in the toolbar to add your first event."],
    },
    {
      name: "the unallocated lane without a lane type",
      fixture: { laneTypeName: "None", unallocated: true, lanes: [], events: [{ id: "a", start: 0, end: 1, filterResult: 0 }], filters: [{}] },
      laneId: OVEmptyGuidString,
      lines: ["You have no events matching the current filter."],
    },
    {
      name: "the unallocated lane of a type",
      fixture: { unallocated: true, lanes: person, events: [{ id: "a", start: 0, end: 1, lane: "P1" }] },
      laneId: OVEmptyGuidString,
      lines: ["There are no unallocated events. All events are allocated to at least one Person."],
    },
    {
      name: "an entity lane, its name kept as text",
      fixture: { lanes: [{ id: "P1", name: hostile }, { id: "P2", name: "Bo" }], events: [{ id: "a", start: 0, end: 1, lane: "P2" }] },
      laneId: "P1",
      lines: ["You have no events allocated to " + hostile + ".", "Add an event with the button in the toolbar, or assign existing events to this entity."],
    },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const { viewModel } = buildViewModel(c.fixture);
      viewModel.filterBarShown = true;
      viewModel.calculateNodes();
      const lane = viewModel.displayLanes.find((l) => l.id === c.laneId)!;
      assert.equal(lane.empty, true);
      assert.deepEqual(lane.emptyTextLines, c.lines);
      assert.equal(lane.emptyText, c.lines.join("<br />"));
    });
  }

  test("the unallocated lane is named after the lane type and holds events without its entity", () => {
    const { viewModel } = buildViewModel({
      unallocated: true,
      lanes: person,
      events: [
        { id: "a", start: 0, end: 1, lane: "P1" },
        { id: "b", start: 0, end: 1 },
        { id: "c", start: 0, end: 1, lane: "P1", children: [{ id: "c1", start: 0, end: 1 }] },
      ],
    });
    viewModel.calculateNodes();
    const lane = viewModel.lanes.get(OVEmptyGuidString)!;
    assert.equal(lane.entityName, "No Person");
    assert.equal(lane.sortOrder, 9999999);
    // c1 has no person: its parent comes into the lane as "Inherited", holding it.
    assert.deepEqual(
      lane.nodes.nodes.map((n) => [n.id, n.role, n.childNodes.nodes.map((child) => child.id)]),
      [
        ["b", "Unallocated", []],
        ["c", "Inherited", ["c1"]],
      ],
    );
  });
});

describe("the unallocated lane after updates", () => {
  test("takes an event that loses its person and gives it back when it gains one", () => {
    const { viewModel, timeline } = buildViewModel({ unallocated: true, lanes: person, events: [{ id: "a", start: 0, end: 1, lane: "P1" }] });
    const ids = () => viewModel.lanes.lanes.map((lane) => [lane.id, lane.nodes.nodes.map((n) => n.id)]);
    viewModel.calculateNodes();
    assert.deepEqual(ids(), [["P1", ["a"]], [OVEmptyGuidString, []]]);
    timeline.update({ eventUpdates: [{ id: "a", relationships: [] }], entityUpdates: [{ id: "P1", relDeletes: ["a"] }] });
    viewModel.calculateNodes();
    assert.deepEqual(ids(), [["P1", []], [OVEmptyGuidString, ["a"]]]);
    timeline.update({ eventUpdates: [{ id: "a", relationships: [{ entityId: "P1" }] }], entityUpdates: [{ id: "P1", relUpdates: { a: "Person" } }] });
    viewModel.calculateNodes();
    assert.deepEqual(ids(), [["P1", ["a"]], [OVEmptyGuidString, []]]);
  });

  test("is made again with its events when the lanes drop it and bring it back", () => {
    const { viewModel, timeline } = buildViewModel({
      unallocated: true,
      lanes: person,
      events: [
        { id: "a", start: 0, end: 1, lane: "P1" },
        { id: "b", start: 2, end: 3 },
      ],
    });
    const ids = () => viewModel.lanes.lanes.map((lane) => [lane.id, lane.nodes.nodes.map((n) => [n.id, n.role])]);
    viewModel.calculateNodes();
    timeline.update({ lanes: { P1: false } });
    viewModel.calculateNodes();
    assert.deepEqual(ids(), [["P1", [["a", "Person"]]]]);
    timeline.update({ lanes: { P1: false, [OVEmptyGuidString]: false } });
    viewModel.calculateNodes();
    assert.deepEqual(ids(), [
      ["P1", [["a", "Person"]]],
      [OVEmptyGuidString, [["b", "Unallocated"]]],
    ]);
  });

  // The lane's ids as a walk of the tree finds them: each id once, at the first event of it with no
  // relationship to a person; a set equal to the last one keeps the last one's order.
  function walkedUnallocated(timeline: OVTimeline): string[] {
    const ids: string[] = [];
    const pending = [...timeline.events().models];
    while (pending.length) {
      const event = pending.pop()!;
      const related = (event.attributes.relationships ?? []).some((relationship: any) => relationship?.entityId === "P1");
      if (!related && !ids.includes(String(event.id))) ids.push(String(event.id));
      pending.push(...event.children.models);
    }
    return ids;
  }
  const treeOf = (events: any[]): TreeEvent[] => events.map((event) => ({ id: String(event.id), start: event.attributes.startTS, children: treeOf(event.children.models) }));
  const child = (id: string, start: number, lane?: string) => ({ id, title: id, displayId: id, startTS: start, endTS: start + 1, relationships: lane ? [{ entityId: lane }] : [] });

  // The same steps with a person lane, and with no entity of the lane type, where the lane holds
  // every event the walk meets.
  for (const withPerson of [true, false]) {
    const inLane = (lane: string) => (withPerson ? lane : undefined);
    test(`holds the events a walk of the tree finds unrelated, through updates that swap, move and repeat them${withPerson ? "" : ", every event without lane entities"}`, () => {
      // Children with index-like ids come first in the lane's order, before their parents: "q" is
      // taken as "7"'s parent before its own turn, and must still take its own role.
      const { viewModel, timeline } = buildViewModel({
        unallocated: true,
        lanes: withPerson ? person : [],
        events: [
          { id: "p", start: 0, end: 1, lane: inLane("P1"), children: [{ id: "5", start: 1, end: 2 }, { id: "b", start: 2, end: 3, lane: inLane("P1") }] },
          { id: "q", start: 10, end: 11, children: [{ id: "7", start: 11, end: 12, children: [{ id: "8", start: 12, end: 13, lane: inLane("P1") }] }] },
          { id: "r", start: 20, end: 21, lane: inLane("P1") },
          { id: "s", start: 30, end: 31 },
        ],
      });
      const lane = () => viewModel.lanes.get(OVEmptyGuidString)!;
      const related = withPerson ? [{ entityId: "P1" }] : [];
      let expected: string[] = [];
      const steps: { name: string; update: Record<string, unknown> | null; unique: boolean }[] = [
        { name: "first", update: null, unique: true },
        // "r" loses its person as "s" gains one: as many events, another set.
        { name: "swapped", update: { eventUpdates: [{ id: "r", relationships: [] }, { id: "s", relationships: related }] }, unique: true },
        // "r" moves under "q": the same set, met in another order.
        { name: "moved", update: { eventUpdates: [{ id: "q", childUpdates: [child("r", 14)] }], eventDeletes: ["r"] }, unique: true },
        // "5" under "p" loses its place to "b", which loses its person: the same number again.
        { name: "child swapped", update: { eventUpdates: [{ id: "p", childUpdates: [child("5", 1, inLane("P1")), child("b", 2)] }] }, unique: true },
        // A damaged file: "s" also under "p", without a person, which brings the id in.
        { name: "repeated id", update: { eventUpdates: [{ id: "p", childUpdates: [child("s", 3)] }] }, unique: false },
        { name: "repaired", update: { eventUpdates: [{ id: "p", childDeletes: ["s"] }] }, unique: true },
        { name: "added", update: { eventUpdates: [child("t", 40), { id: "q", childUpdates: [child("u", 15)] }] }, unique: true },
      ];
      for (const step of steps) {
        if (step.update) timeline.update(step.update);
        viewModel.calculateNodes();
        const walked = walkedUnallocated(timeline);
        const sameSet = walked.length === expected.length && walked.every((id) => expected.includes(id));
        if (!sameSet) expected = walked;
        assert.equal(new OVEventIndex(timeline).unique, step.unique, step.name);
        assert.deepEqual([...lane().unallocated!.ids.ids], expected, step.name);
        const roleOf = (id: string) => (expected.includes(id) ? "Unallocated" : undefined);
        if (step.unique) assert.deepEqual(laneShape(lane().nodes.nodes), expectedLane(treeOf(timeline.events().models), roleOf), step.name);
      }
    });
  }

  // The lane meets its events in the order a record of their ids lists its keys, which decides
  // between nodes that tie on start and display id.
  test("meets its events in a record's key order", () => {
    const cases = [["b", "10", "a", "2"], ["4294967295", "4294967294", "x", "0"], ["01", "1", "-1", "1.5", "00", "7"], ["c", "a", "b"], ["12345678901", "9", "0000000001"], ["3fa85f64-5717", "1e5", "x"], []];
    for (const ids of cases) {
      const record: Record<string, true> = {};
      for (const id of ids) record[id] = true;
      // A list comes back as it is when nothing moves; any other iterable as a new list.
      for (const given of [new Set(ids), [...ids]]) assert.deepEqual(recordKeyOrder(given), Object.keys(record), ids.join(" "));
    }
  });
});

describe("relationship view", () => {
  const template = { types: [{ name: "Person" }, { name: "Place" }] };
  const fixture: Fixture = {
    template,
    lanes: [
      { id: "P1", name: "Ann", sortOrder: 2 },
      { id: "P2", name: "Bo", sortOrder: 1 },
      { id: "L1", name: "Rome", type: "Place", sortOrder: 1 },
    ],
    events: [
      { id: "a", start: 0, end: 10, lane: "P1", children: [{ id: "a1", start: 2, end: 3, lane: "P1" }] },
      { id: "b", start: 20, end: 30, lane: "P1" },
    ],
  };

  test("columns start at 685 and move 70 to the left while offsets hide", () => {
    const { viewModel } = buildViewModel(fixture);
    const columns = () => viewModel.displayColumnGroups.map((group) => [group.name, group.columns.map((column) => [column.name, column.xPixel])]);
    try {
      viewModel.calculateRelationshipNodes();
      assert.deepEqual(columns(), [
        ["Person", [["Bo", 685], ["Ann", 725]]],
        ["Place", [["Rome", 925]]],
      ]);
      assert.equal(viewModel.relationshipHorizontalRange.max, 925 + 40 + 160 + 20);
      viewModel.setRelationshipViewShowOffsets(false);
      viewModel.calculateRelationshipNodes();
      assert.deepEqual(columns(), [
        ["Person", [["Bo", 615], ["Ann", 655]]],
        ["Place", [["Rome", 855]]],
      ]);
      const rows = viewModel.relationshipLanes.find((lane) => lane.id === "P1")!.rows;
      assert.equal(rows[0].relationshipTotalRect.origin.x, 10);
    } finally {
      setRelationshipViewDateOffsetsShown(true);
    }
  });

  test("rows stack under the lane header with offsets, crossings and open children indented", () => {
    const { viewModel } = buildViewModel(fixture);
    viewModel.updateNodesIfRequired();
    viewModel.lanes.get("P1")!.nodes.get("a")!.setShowChildNodes(true, false);
    viewModel.calculateRelationshipNodes();
    const lane = viewModel.relationshipLanes.find((l) => l.id === "P1")!;
    const rows = lane.rows.map((row) => [
      row.original.id,
      row.relationshipTotalRect.origin.x,
      row.relationshipTotalRect.origin.y,
      row.relationshipTotalRect.size.width,
      row.lineY,
      row.offsetText,
      row.isOdd,
    ]);
    assert.deepEqual(rows, [
      ["a", 80, 24, 565, 43, null, false],
      ["a1", 95, 59, 550, 78, null, true],
      ["b", 80, 94, 565, 113, "20", false],
    ]);
    assert.deepEqual(lane.rows[2].offsetPoint, new OVPoint(0, (43 + 113) / 2));
    assert.deepEqual(
      lane.intersections.map((x) => [x.id, x.xPixel, x.yPixel]),
      [
        ["a-P1", 725, 43],
        ["a1-P1", 725, 78],
        ["b-P1", 725, 113],
      ],
    );
    assert.equal(lane.height, 129);
  });
});

describe("hit tests and selection", () => {
  const twoLanes = [
    { id: "P1", name: "Ann" },
    { id: "P2", name: "Bo" },
  ];

  test("the node under a point: an open parent's children before the parent, its child area on request", () => {
    const { viewModel } = buildViewModel({
      layout: "cascade",
      lanes: twoLanes,
      events: [
        { id: "p", start: 0, end: 300, lane: "P1", children: [{ id: "c1", start: 200, end: 210, lane: "P1" }] },
        { id: "b", start: 0, end: 50, lane: "P2" },
      ],
    });
    viewModel.lanes.get("P1")!.nodes.get("p")!.setShowChildNodes(true, false);
    viewModel.calculateNodes();
    const p = viewModel.lanes.get("P1")!.nodes.get("p")!;
    const c1 = p.childNodes.get("c1")!;
    const b = viewModel.lanes.get("P2")!.nodes.get("b")!;
    const laneTop = viewModel.lanes.get("P2")!.top;
    const cases: { name: string; x: number; y: number; area?: boolean; hit: string | null }[] = [
      { name: "on the parent", x: 10, y: p.totalRect.origin.y + 5, hit: "p" },
      { name: "on the child", x: 205, y: c1.totalRect.origin.y + 5, hit: "c1" },
      { name: "in the child area, off the child", x: 10, y: c1.totalRect.origin.y + 5, hit: null },
      { name: "the same point asking for child areas", x: 10, y: c1.totalRect.origin.y + 5, area: true, hit: "p" },
      { name: "in the second lane", x: 10, y: laneTop + b.totalRect.origin.y + 5, hit: "b" },
      { name: "below every lane counts as the last lane", x: 10, y: 100000, hit: null },
    ];
    for (const c of cases) {
      assert.equal(viewModel.nodeAtPoint(new OVPoint(c.x, c.y), c.area)?.id ?? null, c.hit, c.name);
    }
    assert.equal(viewModel.laneAtY(100000)?.id, "P2");
    assert.equal(viewModel.laneWithNearestTop(laneTop - 3)?.id, "P2");
  });

  test("the content's ends, and the visible nodes before and after a time", () => {
    const { viewModel } = buildViewModel({
      lanes: twoLanes,
      events: [
        { id: "a", start: 100, end: 104, lane: "P1" },
        { id: "b", start: 300, end: 310, lane: "P2", filterResult: 0 },
        { id: "c", start: 200, end: 400, lane: "P1", children: [{ id: "c1", start: 210, end: 900, lane: "P1" }] },
      ],
    });
    viewModel.calculateNodes();
    // a's box starts 7 + 5 left of it (shorter than the marker's corners); c's box ends at
    // 193 + 213 + 25 (text under its marker, 200 + 13 wide as a parent's).
    assert.equal(viewModel.earliestEventPixel, 100 - 12);
    assert.equal(viewModel.latestEventPixel, 193 + 213 + 25);
    viewModel.lanes.get("P1")!.nodes.get("c")!.setShowChildNodes(true, false);
    viewModel.calculateNodes();
    assert.equal(viewModel.latestEventPixel, 203 + 693 + 25, "an open parent's child counts");
    const cases: [number, string | null, string | null][] = [
      [150, "a", "c"],
      [100, null, "c"],
      // b is filtered out; c1 shows inside its open parent.
      [250, "c1", null],
      [205, "c", "c1"],
    ];
    for (const [ts, previous, next] of cases) {
      assert.equal(viewModel.previousVisibleNode(ts)?.id ?? null, previous, `before ${ts}`);
      assert.equal(viewModel.nextVisibleNode(ts)?.id ?? null, next, `after ${ts}`);
    }
  });

  test("selection by rectangle and by order takes each open event once", async () => {
    const { startThenDisplayIdOrder } = await import("../../src/timeline/model/OVTimeline");
    const { viewModel, timeline } = buildViewModel({
      lanes: twoLanes,
      events: [
        { id: "a", start: 0, end: 10, lane: "P1" },
        { id: "b", start: 100, end: 110, lane: "P2" },
        { id: "c", start: 200, end: 210, lane: "P1", children: [{ id: "c1", start: 205, end: 206, lane: "P1" }] },
      ],
    });
    viewModel.calculateNodes();
    const selected = () => [...timeline.selectedEvents].sort();
    viewModel.selectNodesInRect(new OVRect(-20, 0, 60, 72));
    assert.deepEqual(selected(), ["a"]);
    viewModel.selectNodesInRect(new OVRect(-20, 0, 400, 400));
    assert.deepEqual(selected(), ["a", "b", "c"], "the hidden child is not selected");

    timeline.selectEventsWithIDs(["b"]);
    assert.deepEqual(viewModel.selectNextEvent(false, startThenDisplayIdOrder), { nodeId: "c", laneId: "P1" });
    assert.deepEqual(viewModel.selectPreviousEvent(false, startThenDisplayIdOrder), { nodeId: "b", laneId: "P2" });
    viewModel.selectAllAfter(false, startThenDisplayIdOrder);
    assert.deepEqual(selected(), ["b", "c"]);
    timeline.selectEventsWithIDs(["b"]);
    viewModel.selectAllBefore(false, startThenDisplayIdOrder);
    assert.deepEqual(selected(), ["a", "b"]);
    viewModel.selectAll(true);
    assert.deepEqual(selected(), ["a", "b", "c", "c1"], "every descendant when all count as open");
    assert.deepEqual(viewModel.nodeForEventId("c1"), { nodeId: "c1", laneId: "P1" });
  });
});

describe("layout after an update", () => {
  // Two person lanes and the lane of events without one; a parent with children, a dependency
  // and text beside and under markers.
  const fixture = (layout: string): Fixture => ({
    layout,
    unallocated: true,
    lanes: [
      { id: "P1", name: "Ann" },
      { id: "P2", name: "Bo" },
    ],
    events: [
      { id: "a", start: 0, end: 300, lane: "P1" },
      { id: "b", start: 20, end: 20, lane: "P1", text: [90, 15] },
      { id: "c", start: 40, end: 900, lane: "P1", dependencies: { a: true } },
      { id: "d", start: 60, end: 80, lane: "P1" },
      { id: "p", start: 10, end: 400, lane: "P2", children: [{ id: "p1", start: 10, end: 50 }, { id: "p2", start: 30, end: 30 }, { id: "p3", start: 200, end: 260 }] },
      { id: "q", start: 100, end: 100, lane: "P2", dependencies: { p2: false } },
      { id: "u", start: 5, end: 15 },
      { id: "v", start: 8, end: 8 },
      { id: "w", start: 700, end: 700 },
    ],
  });

  // Everything the painters and hit tests read of a layout.
  function laidOut(viewModel: OVTimelineViewModel) {
    const rect = (r: OVRect) => [r.origin.x, r.origin.y, r.size.width, r.size.height];
    return {
      lanes: viewModel.displayLanes.map((lane) => ({
        id: lane.id,
        top: lane.top,
        height: lane.height,
        empty: lane.empty,
        records: lane.nodes.map((record) => [record.id, record.startYPosition, record.startPixel, record.stopPixel, record.isParent, record.color, record.showChildNodes, rect(record.totalRect), rect(record.childRect)]),
      })),
      // A hidden node keeps whatever top it had; nothing reads it.
      nodes: viewModel.allNodes().filter((node) => node.visible).map((node) => [node.laneId, node.id, node.parentNode?.id ?? "", rect(node.totalRect), rect(node.smallTotalRect), rect(node.markerRect), node.markerPoints.join(" ")]),
      paths: viewModel.dependencyPaths.map((path) => [path.name, path.start.x, path.start.y, path.path]),
      range: [viewModel.verticalRange.min, viewModel.verticalRange.max, viewModel.contentXMinimum, viewModel.contentXMaximum],
    };
  }

  // A view model made anew over the timeline as it now is, with the same text sizes and open
  // parents: the full layout.
  function fresh(timeline: OVTimeline, layout: string, sizes: Map<string, [number, number]>, open: string[]): OVTimelineViewModel {
    const viewModel = new OVTimelineViewModel(timeline, { get: () => undefined });
    viewModel.setDisplaySettings({ layout, showEventDate: false });
    viewModel.unitScale = 1;
    viewModel.updateNodesIfRequired();
    for (const [id, size] of sizes) viewModel.setEventTextSize(id, new OVSize(...size));
    for (const node of viewModel.allNodes()) if (open.includes(node.id)) node.setShowChildNodes(true, false);
    return viewModel;
  }

  const moveTo = (id: string, from: string, to: string) => ({
    eventUpdates: [{ id, relationships: [{ entityId: to }] }],
    entityUpdates: [
      { id: from, relDeletes: [id] },
      { id: to, relUpdates: { [id]: "Person" } },
    ],
  });

  // Each update with the text sizes the page would measure after it.
  const cases: [string, Record<string, unknown>, [string, [number, number]][]][] = [
    ["a title", { eventUpdates: [{ id: "b", title: "A much longer title than before" }] }, [["b", [230, 15]]]],
    ["a title reaching over a later event", { eventUpdates: [{ id: "v", title: "Long enough to reach past w" }] }, [["v", [800, 15]]]],
    ["a child's title", { eventUpdates: [{ id: "p", childUpdates: [{ id: "p2", title: "Longer" }] }] }, [["p2", [150, 34]]]],
    ["a start", { eventUpdates: [{ id: "d", startTS: 1, endTS: 30 }] }, []],
    ["a child's start", { eventUpdates: [{ id: "p", childUpdates: [{ id: "p3", startTS: 12, endTS: 14 }] }] }, []],
    ["a display id", { eventUpdates: [{ id: "v", displayId: "0" }, { id: "u", startTS: 8, endTS: 8 }] }, []],
    ["a dependency", { eventUpdates: [{ id: "d", dependencies: { b: true } }] }, []],
    ["a lane change", moveTo("d", "P1", "P2"), []],
    ["an event added", { eventUpdates: [{ id: "n", title: "New", displayId: "9", startTS: 35, endTS: 35, filterResult: 2, relationships: [{ entityId: "P1" }] }], entityUpdates: [{ id: "P1", relUpdates: { n: "Person" } }] }, [["n", [70, 15]]]],
    ["an event deleted", { eventDeletes: ["a"], entityUpdates: [{ id: "P1", relDeletes: ["a"] }] }, []],
    ["a child deleted", { eventUpdates: [{ id: "p", childDeletes: ["p1"] }] }, []],
    ["filtered out", { eventUpdates: [{ id: "b", filterResult: 0 }] }, []],
    // Titles measured again without an update, as when the display settings show the ids.
    ["a new text size alone", {}, [["d", [200, 34]]]],
  ];

  test("a run of edits to a crowded lane, each laid out on the last, equals a layout made anew after each", () => {
    // Sixty events in one lane, a fifth of them parents of two, edited one at a time by a fixed
    // pseudo-random choice of new titles, starts, details shown and children opened.
    let state = 26;
    const next = () => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state / 2147483648;
    };
    const events: FixtureEvent[] = [];
    for (let i = 0; i < 60; i++) {
      const start = Math.round(next() * 2000);
      const span = next() < 0.4 ? 0 : Math.round(next() * 400);
      const children = i % 5 === 0 ? [0, 1].map((k) => ({ id: `e${i}c${k}`, start: start + 10 * k, end: start + 10 * k + 30 })) : [];
      events.push({ id: "e" + i, start, end: start + span, lane: "P1", children, text: [Math.round(30 + next() * 100), 15] });
    }
    for (const layout of ["cascade", "compact", "waterfall"]) {
      const { timeline, viewModel } = buildViewModel({ layout, lanes: person, events });
      const sizes = new Map<string, [number, number]>();
      for (const node of viewModel.allNodes()) sizes.set(node.id, [node.textSize.width, node.textSize.height]);
      const open: string[] = [];
      const shown: string[] = [];
      viewModel.calculateNodes();
      for (let step = 0; step < 40; step++) {
        const pick = events[Math.floor(next() * events.length)];
        const kind = Math.floor(next() * 4);
        let what: string;
        if (kind === 0) {
          const size: [number, number] = [Math.round(30 + next() * 200), next() < 0.8 ? 15 : 34];
          timeline.update({ eventUpdates: [{ id: pick.id, title: "Edit " + step }] });
          sizes.set(pick.id, size);
          viewModel.setEventTextSize(pick.id, new OVSize(...size));
          what = "title of " + pick.id;
        } else if (kind === 1) {
          const start = Math.round(next() * 2000);
          timeline.update({ eventUpdates: [{ id: pick.id, startTS: start, endTS: start + Math.round(next() * 300) }] });
          what = "start of " + pick.id;
        } else if (kind === 2 && !open.includes(pick.id)) {
          const node = viewModel.nodesForEvent(pick.id)[0];
          node.setShowMore(!node.showMore, false);
          node.setBigTextSize(new OVSize(150, 60));
          if (node.showMore) shown.push(pick.id);
          else shown.splice(shown.indexOf(pick.id), 1);
          what = "details of " + pick.id;
        } else {
          const parent = events.find((e) => e.children?.length && !open.includes(e.id) && !shown.includes(e.id));
          if (!parent) continue;
          viewModel.nodesForEvent(parent.id)[0].setShowChildNodes(true, false);
          open.push(parent.id);
          what = "children of " + parent.id;
        }
        viewModel.calculateNodes();
        const expected = fresh(timeline, layout, sizes, open);
        for (const node of expected.allNodes()) {
          if (shown.includes(node.id)) {
            node.setShowMore(true, false);
            node.setBigTextSize(new OVSize(150, 60));
          }
        }
        expected.calculateNodes();
        assert.deepEqual(laidOut(viewModel), laidOut(expected), `${layout}, step ${step}: ${what}`);
      }
    }
  });

  test("arrows into and out of an edited event, and the drawn nodes, equal those of a layout made anew after each step", () => {
    // Arrows into and out of b, one from a closable child, and an unrelated one (c to e); x and y
    // are points whose markers run together in a collapsed lane until one is selected.
    const events: FixtureEvent[] = [
      { id: "a", start: 0, end: 50, lane: "P1", dependencies: { p1: true } },
      { id: "b", start: 200, end: 250, lane: "P2", dependencies: { a: true } },
      { id: "p", start: 300, end: 400, lane: "P2", children: [{ id: "p1", start: 300, end: 320 }, { id: "p2", start: 330, end: 330 }] },
      { id: "c", start: 500, end: 550, lane: "P3", dependencies: { b: false } },
      { id: "e", start: 600, end: 650, lane: "P3", dependencies: { c: true } },
      { id: "x", start: 700, end: 700, dependencies: { b: true } },
      { id: "y", start: 700, end: 700 },
    ];
    const lanes = [
      { id: "P1", name: "Ann" },
      { id: "P2", name: "Bo" },
      { id: "P3", name: "Cy" },
    ];
    // A band over everything and one across the lanes, which lanes enter and leave as others
    // collapse.
    const bands = [new OVRect(-2000, -2000, 8000, 8000), new OVRect(-2000, 60, 8000, 140)];
    const rect = (r: OVRect) => [r.origin.x, r.origin.y, r.size.width, r.size.height];
    const drawn = (viewModel: OVTimelineViewModel, caches: OVCollectionCache[] | null) =>
      bands.map((band, i) => collectVisibleData(viewModel.displayLanes, band, false, caches ? caches[i] : null).lanes.map((lane) => [
        lane.lane.id,
        lane.lane.top,
        lane.nodes.map((node) => [node.id, node.selected, rect(node.totalRect), node.markerPoints.join(" ")]),
        lane.runs.map((run) => [run.x, run.y, run.width, run.ids.join(",")]),
      ]));
    for (const layout of ["cascade", "compact", "waterfall"]) {
      const { timeline, viewModel } = buildViewModel({ layout, lanes, unallocated: true, events });
      const sizes = new Map<string, [number, number]>();
      for (const node of viewModel.allNodes()) sizes.set(node.id, [node.textSize.width, node.textSize.height]);
      let open = ["p"];
      // p also shows in the lane of events without a person, which holds its children.
      const openP = (flag: boolean) => {
        open = flag ? ["p"] : [];
        for (const node of viewModel.nodesForEvent("p")) node.setShowChildNodes(flag, false);
      };
      openP(true);
      const title = (id: string, width: number) => () => {
        timeline.update({ eventUpdates: [{ id, title: "Longer title of " + id }] });
        sizes.set(id, [width, 15]);
        viewModel.setEventTextSize(id, new OVSize(width, 15));
      };
      const update = (u: Record<string, unknown>) => () => timeline.update(u);
      const laneIds = (collapsed: string[]) => Object.fromEntries([...lanes.map((lane) => lane.id), OVEmptyGuidString].map((id) => [id, collapsed.includes(id)]));
      const steps: [string, () => void][] = [
        ["b's title, arrows in and out", title("b", 320)],
        ["b's start", update({ eventUpdates: [{ id: "b", startTS: 220, endTS: 260 }] })],
        ["a filtered out", update({ eventUpdates: [{ id: "a", filterResult: 0 }] })],
        ["a shown again", update({ eventUpdates: [{ id: "a", filterResult: 2 }] })],
        ["p closed", () => openP(false)],
        ["p opened", () => openP(true)],
        ["b follows e instead of a", update({ eventUpdates: [{ id: "b", dependencies: { e: false } }] })],
        ["e moves", update({ eventUpdates: [{ id: "e", startTS: 900, endTS: 950 }] })],
        ["p moves", update({ eventUpdates: [{ id: "p", startTS: 120, endTS: 180 }] })],
        ["lane P1 collapsed", update({ lanes: laneIds(["P1"]) })],
        ["c's title", title("c", 200)],
        ["the lane of events without a person collapsed", update({ lanes: laneIds(["P1", OVEmptyGuidString]) })],
        ["x selected without a notice", () => timeline.selectEventWithID("x", true)],
        ["lanes expanded", update({ lanes: laneIds([]) })],
      ];
      const caches: OVCollectionCache[] = bands.map(() => new Map());
      viewModel.calculateNodes();
      drawn(viewModel, caches);
      for (const [name, step] of steps) {
        step();
        viewModel.calculateNodes();
        const expected = fresh(timeline, layout, sizes, open);
        expected.calculateNodes();
        assert.deepEqual(laidOut(viewModel), laidOut(expected), `${layout}: ${name}`);
        assert.deepEqual(drawn(viewModel, caches), drawn(expected, null), `${layout}: ${name}, drawn`);
      }
      // The edits reached the arrows: b's now comes from e's start, and a's from p1 (a child
      // without a person, in the lane of such events).
      const u = OVEmptyGuidString;
      assert.deepEqual(
        viewModel.dependencyPaths.map((path) => path.name).sort(),
        [`${u} p1 P1 a`, `P2 b ${u} x`, "P2 b P3 c", "P3 c P3 e", "P3 e P2 b"].sort(),
        layout,
      );
    }
  });
  test("a record kept from layout to layout follows its lane collapsing and its open parent moving", () => {
    // Cascade places p under a until a is filtered out; p's children lie under p while it is open.
    const { timeline, viewModel } = buildViewModel({
      layout: "cascade",
      lanes: person,
      events: [
        { id: "a", start: 0, end: 50, lane: "P1", text: [60, 34] },
        { id: "p", start: 10, end: 60, lane: "P1", children: [{ id: "c1", start: 10, end: 20, lane: "P1" }, { id: "c2", start: 30, end: 40, lane: "P1" }] },
      ],
    });
    viewModel.nodesForEvent("p")[0].setShowChildNodes(true, false);
    // What a record says, against its lane and node: laid out collapsed as the lane is, and each
    // child under the top of its open parent, a top-level record under none.
    const check = (step: string, expectedCollapsed: boolean) => {
      viewModel.calculateNodes();
      const lane = viewModel.displayLanes[0];
      assert.equal(lane.collapsed, expectedCollapsed, step);
      const seen = lane.nodes.map((record) => [record.id, record.isLaneCollapsed, record.startYPosition]);
      const meant = lane.nodes.map((record) => [record.id, expectedCollapsed, record.original.parentNode ? record.original.parentNode.totalRect.origin.y : 0]);
      assert.deepEqual(seen, meant, step);
      return lane.nodes.map((record) => record.id);
    };
    assert.deepEqual(check("open", false).sort(), ["a", "c1", "c2", "p"]);
    const under = viewModel.nodesForEvent("p")[0].totalRect.origin.y;
    timeline.update({ lanes: { P1: true } });
    check("collapsed", true);
    timeline.update({ lanes: { P1: false } });
    check("expanded again", false);
    timeline.update({ eventUpdates: [{ id: "a", filterResult: 0 }] });
    assert.deepEqual(check("a filtered out", false).sort(), ["c1", "c2", "p"]);
    assert.ok(viewModel.nodesForEvent("p")[0].totalRect.origin.y < under, "p moved up");
  });

  for (const layout of ["cascade", "compact", "waterfall"]) {
    test(`${layout}: each update laid out on the last layout equals a layout made anew`, () => {
      for (const [name, update, measured] of cases) {
        const { timeline, viewModel } = buildViewModel(fixture(layout));
        const sizes = new Map<string, [number, number]>();
        for (const node of viewModel.allNodes()) sizes.set(node.id, [node.textSize.width, node.textSize.height]);
        const open = ["p"];
        for (const node of viewModel.allNodes()) if (open.includes(node.id)) node.setShowChildNodes(true, false);
        viewModel.calculateNodes();
        timeline.update(update);
        for (const [id, size] of measured) {
          sizes.set(id, size);
          viewModel.setEventTextSize(id, new OVSize(...size));
        }
        viewModel.calculateNodes();
        const expected = fresh(timeline, layout, sizes, open);
        expected.calculateNodes();
        assert.deepEqual(laidOut(viewModel), laidOut(expected), `${layout}: ${name}`);
      }
    });
  }
});

// Long lanes keep what a cascade left for the next layout in arrays of their own, some taken
// over from the sort before: a lane laid out again without a sort must not share another's.
test("long cascade lanes laid out again after a zoom keep their own traces", () => {
  const count = 70;
  const events: FixtureEvent[] = [];
  // P1's events stand far apart, each at the top; P2's, far to the right, overlap one another.
  for (let k = 0; k < count; k++) events.push({ id: "a" + k, start: k * 1000, end: k * 1000 + 50, lane: "P1" });
  for (let k = 0; k < count; k++) events.push({ id: "b" + k, start: 200000 + k * 2, end: 200000 + k * 2 + 50, lane: "P2" });
  const { viewModel } = buildViewModel({ layout: "cascade", lanes: [{ id: "P1", name: "Ann" }, { id: "P2", name: "Bob" }], events });
  viewModel.calculateNodes();
  viewModel.unitScale = 2;
  viewModel.calculateNodes();
  viewModel.setEventTextSize("a10", new OVSize(70, 15));
  viewModel.calculateNodes();
  const t = tops(viewModel);
  assert.deepEqual(Array.from({ length: count }, (_, k) => t["a" + k]), Array(count).fill(28));
});

describe("text sizes", () => {
  const fixture: Fixture = { lanes: [{ id: "P1", name: "Ann" }, { id: "P2", name: "Bob" }], unallocated: true, events: [] };

  // "a" has a node in both lanes, "b" a child "b1", "c" belongs to no lane.
  function setUp(): { timeline: OVTimeline; viewModel: OVTimelineViewModel } {
    const { timeline, viewModel } = buildViewModel(fixture);
    const index = { n: 0 };
    const record = (id: string, start: number, entities: string[], childUpdates: unknown[] = []) => ({
      id, title: "Event " + id, displayId: String(++index.n), startTS: start, endTS: start + 2, filterResult: 2,
      relationships: entities.map((entityId) => ({ entityId })), childUpdates,
    });
    timeline.update({
      eventUpdates: [record("a", 0, ["P1", "P2"]), record("b", 5, ["P1"], [record("b1", 6, ["P1"])]), record("c", 12, []), record("d", 30, ["P2"])],
      entityUpdates: [
        { id: "P1", relUpdates: { a: "Person", b: "Person", b1: "Person" } },
        { id: "P2", relUpdates: { a: "Person", d: "Person" } },
      ],
    });
    viewModel.updateNodesIfRequired();
    for (const node of viewModel.allNodes()) if (node.id === "b") node.setShowChildNodes(true, false);
    return { timeline, viewModel };
  }

  // What each node should hold, from the sizes given so far by event (none: the size it was made with).
  const sizesOf = (viewModel: OVTimelineViewModel) => viewModel.allNodes().map((node) => [node.lane.id, node.id, node.textSize.width, node.textSize.height]);
  const expected = (viewModel: OVTimelineViewModel, given: Map<string, [number, number]>, unsized: [number, number]) =>
    viewModel.allNodes().map((node) => [node.lane.id, node.id, ...(given.get(node.id) ?? unsized)]);

  const ways: [string, (viewModel: OVTimelineViewModel, timeline: OVTimeline, sizes: [string, [number, number]][]) => void][] = [
    ["one at a time", (viewModel, _timeline, sizes) => {
      for (const [id, size] of sizes) viewModel.setEventTextSize(id, new OVSize(...size));
    }],
    ["all at once, in one walk over the nodes", (viewModel, timeline, sizes) => {
      viewModel.setEventTextSizes(sizes.map(([id]) => timeline.findEvent(id)!), sizes.map(([, size]) => new OVSize(...size)));
    }],
    ["all at once, by the nodes listed by event", (viewModel, timeline, sizes) => {
      viewModel.nodesForEvent("a");
      viewModel.setEventTextSizes(sizes.map(([id]) => timeline.findEvent(id)!), sizes.map(([, size]) => new OVSize(...size)));
    }],
  ];

  for (const [way, apply] of ways) {
    test(`given ${way}, reach every node of their events and no other; the rest are asked for once each`, () => {
      const { timeline, viewModel } = setUp();
      const unsized = [viewModel.allNodes()[0].textSize.width, viewModel.allNodes()[0].textSize.height] as [number, number];
      const ids = viewModel.allNodes().map((node) => node.id);
      assert.ok(ids.filter((id) => id === "a").length === 2 && ids.includes("b1") && ids.includes("c"), "the fixture has an event in two lanes, a child and an unallocated event");
      // Every event with a node, once, in the order their first nodes come.
      const firstSeen = ids.filter((id, k) => ids.indexOf(id) === k);
      assert.deepEqual(viewModel.eventsNeedingTextSize().map((event) => event.id), firstSeen);

      const given = new Map<string, [number, number]>([["a", [80, 15]], ["b1", [90, 34]]]);
      apply(viewModel, timeline, [...given]);
      assert.deepEqual(sizesOf(viewModel), expected(viewModel, given, unsized));
      // A second size for "a" replaces the first on both its nodes.
      given.set("a", [120, 15]);
      apply(viewModel, timeline, [["a", [120, 15]]]);
      assert.deepEqual(sizesOf(viewModel), expected(viewModel, given, unsized));

      // Lanes rebuilt: the new nodes take their events' sizes, and only events never given one are asked for.
      timeline.update({ eventUpdates: [{ id: "d", relationships: [{ entityId: "P1" }] }], entityUpdates: [{ id: "P2", relDeletes: ["d"] }, { id: "P1", relUpdates: { d: "Person" } }] });
      viewModel.updateNodesIfRequired();
      assert.deepEqual(sizesOf(viewModel), expected(viewModel, given, unsized));
      assert.deepEqual(viewModel.eventsNeedingTextSize().map((event) => event.id).sort(), ["b", "c", "d"]);
      apply(viewModel, timeline, [["b", [50, 15]], ["c", [50, 15]], ["d", [50, 15]]]);
      assert.deepEqual(viewModel.eventsNeedingTextSize(), []);
    });
  }
});
