import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { bandCovers, collectionBand, collectVisibleData, type OVCollectionCache } from "../../src/timeline/view/OVVisibleData";
import { OVNodeBox, OVRect } from "../../src/utilities/OVGeometry";
import { buildViewModel } from "./timelineLayoutSupport";
import type { FixtureEvent, FixtureLane } from "./timelineLayoutSupport";
import type { OVDisplayLane } from "../../src/timeline/view/OVTimelineLayout";

describe("the collection band", () => {
  test("is the viewport widened by one viewport on every side, and holds it while panning inside", () => {
    const viewport = new OVRect(1000, 200, 1600, 1000);
    const band = collectionBand(viewport);
    assert.deepEqual([band.origin.x, band.origin.y, band.size.width, band.size.height], [-600, -800, 4800, 3000]);
    const cases: [number, number, boolean][] = [
      [1000, 200, true],
      [-600, -800, true],
      [1600, 1200, true],
      [2600, 1200, true],
      [2601, 200, false],
      [-601, 200, false],
      [1000, 1201, false],
    ];
    for (const [x, y, covered] of cases) assert.equal(bandCovers(band, new OVRect(x, y, 1600, 1000)), covered, `${x},${y}`);
    // From a viewport at a fraction of a pixel, the band's sides go out to whole pixels.
    const fractional = collectionBand(new OVRect(1000.4, 200.5, 1600, 1000));
    assert.deepEqual([fractional.origin.x, fractional.origin.y, fractional.size.width, fractional.size.height], [-600, -799.5, 4801, 3000]);
    assert.ok(bandCovers(fractional, new OVRect(1000.4, 200.5, 1600, 1000)));
  });
});

describe("collecting", () => {
  test("only nodes whose extent meets the band, only lanes the band crosses", () => {
    const { viewModel } = buildViewModel({
      layout: "waterfall",
      lanes: [
        { id: "P1", name: "Ann" },
        { id: "P2", name: "Bo" },
      ],
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 5000, end: 5050, lane: "P1" },
        { id: "c", start: 0, end: 50, lane: "P2" },
      ],
    });
    viewModel.calculateNodes();
    // P1 is 0…72, P2 72…144: a band over x −100…2000 and y 0…60 meets only a.
    const data = collectVisibleData(viewModel.displayLanes, new OVRect(-100, 0, 2100, 60));
    assert.deepEqual(
      data.lanes.map((lane) => [lane.lane.id, lane.nodes.map((n) => n.id)]),
      [
        ["P1", ["a"]],
        ["P2", []],
      ],
    );
    assert.equal(data.elementCount, 1);
  });

  test("a node's extent is its box widened to its child area and heightened by it; touching edges meet", () => {
    // Box 100…150 × 10…30 in a lane whose top is 100, child area 200 wide and 30 high: the extent
    // is x 100…300, y 110…160 on the page.
    const node = (visible: boolean) => ({
      id: "n",
      visible,
      startPixel: 100,
      stopPixel: 150,
      totalRect: new OVNodeBox(100, 10, 50, 20),
      childRect: new OVRect(0, 0, 200, 30),
      markerRect: new OVRect(0, 0, 50, 10),
      selected: false,
      showChildNodes: true,
      showMore: false,
    });
    const lane = (visible: boolean) => ({ id: "L", top: 100, height: 200, collapsed: false, nodes: [node(visible)] }) as unknown as OVDisplayLane;
    const cases: [string, [number, number, number, number], boolean][] = [
      ["inside the box", [110, 115, 10, 5], true],
      ["right of the box, over the child area", [200, 115, 10, 5], true],
      ["touching the child area's right edge", [300, 115, 10, 5], true],
      ["right of it", [300.5, 115, 10, 5], false],
      ["touching the left edge", [90, 115, 10, 5], true],
      ["left of it", [90, 115, 9.5, 5], false],
      ["below the box, over the child area", [110, 140, 10, 5], true],
      ["touching the bottom edge", [110, 160, 10, 5], true],
      ["below it", [110, 160.5, 10, 5], false],
      ["touching the top edge", [110, 100, 10, 10], true],
      ["above it", [110, 100, 10, 9.5], false],
    ];
    for (const [name, [x, y, w, h], meets] of cases) {
      const data = collectVisibleData([lane(true)], new OVRect(x, y, w, h));
      assert.deepEqual(data.lanes[0].nodes.map((n) => n.id), meets ? ["n"] : [], name);
      assert.deepEqual(collectVisibleData([lane(false)], new OVRect(x, y, w, h)).lanes[0].nodes, [], name + ", hidden");
    }
  });

  test("overlapping markers of a collapsed lane are one marker run; a selected or lone one keeps its element", () => {
    const points: FixtureEvent[] = [0, 3, 6, 9, 12].map((start, i) => ({ id: "p" + i, start, end: start, lane: "P1" }));
    const { viewModel, timeline } = buildViewModel({
      lanes: [{ id: "P1", name: "Ann", collapsed: true }],
      events: [...points, { id: "lone", start: 500, end: 500, lane: "P1" }, { id: "long", start: 0, end: 40, lane: "P1" }],
    });
    timeline.selectEventWithID("p4", true);
    viewModel.calculateNodes();
    const lane = collectVisibleData(viewModel.displayLanes, new OVRect(-100, -100, 1000, 300)).lanes[0];
    // Markers 13 wide from 7 right of each box; points' boxes start a corner radius further
    // left. The run reaches from p0's marker (−5) to the end of the 43-wide one of "long".
    assert.deepEqual(
      lane.runs.map((run) => [run.ids, run.x, run.width]),
      [[["p0", "p1", "long", "p2", "p3"], -5, 48]],
    );
    assert.deepEqual(lane.nodes.map((n) => n.id).sort(), ["lone", "p4"]);
    assert.equal(collectVisibleData(viewModel.displayLanes, new OVRect(-100, -100, 1000, 300)).elementCount, 3);
  });

  test("a marker longer than one polygon is drawn from 1000 pixels left of the band", () => {
    const { viewModel } = buildViewModel({
      lanes: [{ id: "P1", name: "Ann" }],
      events: [
        { id: "ends-beyond", start: 0, end: 50000, lane: "P1" },
        { id: "ends-inside", start: 0, end: 22000, lane: "P1" },
      ],
    });
    viewModel.calculateNodes();
    const band = new OVRect(20000, 0, 4800, 3000);
    const byId = new Map(collectVisibleData(viewModel.displayLanes, band).lanes[0].nodes.map((n) => [n.id, n]));
    const beyond = byId.get("ends-beyond")!;
    assert.equal(beyond.translateMarkerX, 19000);
    assert.equal(beyond.markerPoints[0].split(" ")[3], "10000.5,5.5");
    const inside = byId.get("ends-inside")!;
    assert.equal(inside.translateMarkerX, 19000);
    assert.equal(inside.markerPoints[0].split(" ")[3], "3000.5,5.5");
    // The layout's own records are left as they were.
    assert.equal(viewModel.displayLanes[0].nodes.find((n) => n.id === "ends-beyond")!.translateMarkerX, 0);
    for (const record of viewModel.displayLanes[0].nodes) assert.equal(record.markerPoints, record.original.markerPoints, record.id);
    // Export draws every marker whole.
    const exported = collectVisibleData(viewModel.displayLanes, band, true).lanes[0].nodes.find((n) => n.id === "ends-beyond")!;
    assert.equal(exported.translateMarkerX, 0);
  });
});

describe("collecting again", () => {
  test("a lane whose layout stayed is taken from the last collection over the same band; others are looked at again", () => {
    const { viewModel, timeline } = buildViewModel({
      layout: "waterfall",
      lanes: [
        { id: "P1", name: "Ann" },
        { id: "P2", name: "Bo" },
      ],
      events: [
        { id: "a", start: 0, end: 50, lane: "P1" },
        { id: "b", start: 400, end: 450, lane: "P1" },
        { id: "c", start: 0, end: 50, lane: "P2" },
        { id: "d", start: 900, end: 950, lane: "P2" },
      ],
    });
    viewModel.calculateNodes();
    const ids = (data: ReturnType<typeof collectVisibleData>) => data.lanes.map((lane) => [lane.lane.id, lane.nodes.map((n) => n.id).sort()]);
    const cache: OVCollectionCache = new Map();
    const wide = new OVRect(-100, 0, 2000, 200);
    const first = collectVisibleData(viewModel.displayLanes, wide, false, cache);
    // An edit in P1 only: P2's nodes are the list collected before, P1's a new one.
    timeline.update({ eventUpdates: [{ id: "b", startTS: 1500, endTS: 1550 }] });
    viewModel.calculateNodes();
    const second = collectVisibleData(viewModel.displayLanes, wide, false, cache);
    assert.equal(second.lanes[1].nodes, first.lanes[1].nodes);
    assert.notEqual(second.lanes[0].nodes, first.lanes[0].nodes);
    assert.deepEqual(ids(second), ids(collectVisibleData(viewModel.displayLanes, wide)));
    // Another band with the same cache finds what a collection without one finds.
    const cases: [string, OVRect][] = [
      ["left part", new OVRect(-100, 0, 300, 200)],
      ["right part", new OVRect(800, 0, 1000, 200)],
      ["P2 alone", new OVRect(-100, 80, 2000, 50)],
      ["everything again", wide],
    ];
    for (const [name, band] of cases) assert.deepEqual(ids(collectVisibleData(viewModel.displayLanes, band, false, cache)), ids(collectVisibleData(viewModel.displayLanes, band)), name);
  });
});

describe("20,000 events over 50 lanes", () => {
  test("any viewport of 1600 × 1000 draws fewer than 4,000 event elements", () => {
    let state = 20000;
    const next = () => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state / 2147483648;
    };
    const day = 86400;
    const lanes: FixtureLane[] = [];
    for (let l = 0; l < 50; l++) lanes.push({ id: "L" + l, name: "Lane " + l, collapsed: l % 5 === 4 });
    const events: FixtureEvent[] = [];
    for (let i = 0; i < 20000; i++) {
      const start = Math.floor(next() * 3650) * day;
      events.push({ id: "e" + i, start, end: start + Math.floor(next() * 30) * day, lane: "L" + (i % 50), text: [80 + Math.floor(next() * 80), 15] });
    }
    // From a decade across the viewport to a day.
    const { viewModel } = buildViewModel({ layout: "waterfall", lanes, events });
    for (const unitScale of [(3650 * day) / 1600, (365 * day) / 1600, day / 1600]) {
      viewModel.unitScale = unitScale;
      viewModel.calculateNodes();
      const total = viewModel.verticalRange.max;
      let most = 0;
      for (const x of [0, 0.25, 0.5, 0.75, 1].map((f) => (f * 3650 * day) / unitScale)) {
        for (const y of [0, total / 3, (2 * total) / 3, Math.max(0, total - 1000)]) {
          most = Math.max(most, collectVisibleData(viewModel.displayLanes, collectionBand(new OVRect(x - 800, y, 1600, 1000))).elementCount);
        }
      }
      if (process.env.ORVEL_REPORT_ROWS) console.log(`${most} elements at unit scale ${unitScale}`);
      assert.ok(most < 4000, `${most} elements at unit scale ${unitScale}`);
    }
    // Every lane collapsed at a decade: the lanes fit the viewport and their points overlap.
    for (const lane of viewModel.lanes.lanes) lane.collapsed = true;
    viewModel.unitScale = (3650 * day) / 1600;
    viewModel.calculateNodes();
    const all = collectVisibleData(viewModel.displayLanes, collectionBand(new OVRect(800, 0, 1600, 1000))).elementCount;
    if (process.env.ORVEL_REPORT_ROWS) console.log(`${all} elements with every lane collapsed`);
    assert.ok(all < 4000, `${all} elements with every lane collapsed`);
  });
});
