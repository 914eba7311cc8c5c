import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { contextDotSource, contextDotsBetween, type OVContextDots } from "../../src/timeline/view/OVContextDots";
import type { OVEvent } from "../../src/timeline/model/OVEvent";

interface Item {
  id: string;
  startTS: number;
  endTS?: number;
  color: string;
  filterResult?: number;
}

// Events as the model library makes them: the values in `attributes`, which `get` reads.
function events(items: Item[]): OVEvent[] {
  return items.map((item) => ({ id: item.id, attributes: item, get: (key: string) => (item as unknown as Record<string, unknown>)[key] }) as unknown as OVEvent);
}

// A band's dots one by one, in the band's order.
function dotList(dots: OVContextDots): { start: number; stop: number; color: string | null }[] {
  return Array.from({ length: dots.count }, (_, i) => ({ start: dots.starts[i], stop: dots.stops[i], color: dots.colours[dots.ranks[i]] }));
}

// Every event looked at in turn, as a bar drawn from scratch does: those the filter keeps and that
// reach into [from, to], cut to 10 pixels outside the band.
function oneByOne(items: Item[], from: number, to: number, scale: number, width: number): Map<string, string[]> {
  const byColour = new Map<string, string[]>();
  for (const item of items) {
    if (item.filterResult === 0) continue;
    const stop = item.endTS ?? item.startTS;
    if (stop < from || item.startTS > to) continue;
    const px = (ts: number) => Math.min(width + 10, Math.max(-10, (ts - from) / scale));
    const key = item.color;
    byColour.set(key, [...(byColour.get(key) ?? []), `${px(item.startTS)}:${px(stop)}`]);
  }
  return byColour;
}

function sliced(items: Item[], from: number, to: number, scale: number, width: number): Map<string, string[]> {
  const byColour = new Map<string, string[]>();
  for (const dot of dotList(contextDotsBetween(contextDotSource(events(items)), from, to, scale, width))) {
    const key = dot.color ?? "";
    byColour.set(key, [...(byColour.get(key) ?? []), `${dot.start}:${dot.stop}`]);
  }
  return byColour;
}

function sameDots(got: Map<string, string[]>, want: Map<string, string[]>, name: string): void {
  assert.deepEqual([...got.keys()].sort(), [...want.keys()].sort(), name + ": colours");
  for (const [colour, dots] of want) assert.deepEqual([...(got.get(colour) ?? [])].sort(), [...dots].sort(), name + ": " + colour);
}

describe("context dots", () => {
  test("a band's slice holds the dots that looking at every event finds", () => {
    // Times in units; the band is [100, 200] at one unit a pixel, 100 pixels wide.
    const cases: { name: string; items: Item[] }[] = [
      { name: "ends exactly at the band's start, starts exactly at its end", items: [{ id: "a", startTS: 50, endTS: 100, color: "red" }, { id: "b", startTS: 200, endTS: 400, color: "red" }] },
      { name: "an instant without an end", items: [{ id: "a", startTS: 150, color: "blue" }, { id: "b", startTS: 99, color: "blue" }] },
      { name: "a long event early, short ones after it", items: [{ id: "long", startTS: -1e6, endTS: 1e6, color: "red" }, { id: "s1", startTS: 10, endTS: 20, color: "blue" }, { id: "s2", startTS: 120, endTS: 121, color: "blue" }, { id: "s3", startTS: 300, endTS: 301, color: "blue" }] },
      { name: "an end before the start", items: [{ id: "a", startTS: 150, endTS: 90, color: "red" }, { id: "b", startTS: 90, endTS: 80, color: "red" }] },
      { name: "filtered out", items: [{ id: "a", startTS: 150, endTS: 160, color: "red", filterResult: 0 }, { id: "b", startTS: 150, endTS: 160, color: "red", filterResult: 1 }] },
      { name: "no events", items: [] },
    ];
    for (const c of cases) sameDots(sliced(c.items, 100, 200, 1, 100), oneByOne(c.items, 100, 200, 1, 100), c.name);
  });

  test("the source lists the kept events by start, those starting together in the events' order", () => {
    // Ties (including 0 and -0, which start together), a start out of order, one filtered out.
    const items: Item[] = [
      { id: "a", startTS: 5, endTS: 9, color: "red" },
      { id: "b", startTS: 0, endTS: 2, color: "blue" },
      { id: "c", startTS: 5, endTS: 6, color: "blue" },
      { id: "d", startTS: -0, color: "red" },
      { id: "e", startTS: -3, endTS: 1, color: "" },
      { id: "f", startTS: 5, endTS: 7, color: "red", filterResult: 0 },
      { id: "g", startTS: 5, endTS: 5, color: "red" },
      { id: "h", startTS: 0, endTS: 30, color: "blue" },
    ];
    // The model: a stable sort of the kept events by start.
    const kept = items.filter((item) => item.filterResult !== 0).map((item, index) => ({ item, index }));
    kept.sort((x, y) => x.item.startTS - y.item.startTS || x.index - y.index);
    const source = contextDotSource(events(items));
    let reach = -Infinity;
    const want = kept.map(({ item }) => {
      const stop = item.endTS ?? item.startTS;
      reach = Math.max(reach, stop);
      return [item.id, item.startTS, stop, reach, item.color || null];
    });
    const got = source.events.map((event, i) => [event.id, source.starts[i], source.stops[i], source.reach[i], source.colours[source.ranks[i]]]);
    assert.deepEqual(got, want);
    assert.deepEqual([...source.ranks], kept.map(({ item }) => ["red", "blue", ""].indexOf(item.color)));
  });

  test("the source's order by start holds however the starts spread", () => {
    const at = (starts: number[]): Item[] => starts.map((startTS, k) => ({ id: "e" + k, startTS, endTS: startTS + (k % 3), color: ["red", "blue"][k % 2] }));
    const cases: { name: string; items: Item[] }[] = [
      { name: "one event", items: at([7]) },
      { name: "all starting together", items: at([3, 3, 3, 3, 3]) },
      { name: "the largest numbers either side: a span past the largest", items: at([1e308, -1e308, 0, -1e308, 5, 1e308]) },
      { name: "a crowd in one place and a few far off", items: at([1e9, 1, 2, 1, 3, 2, 1, -1e9, 2, 1e9, 0.5, 1]) },
      { name: "starts a tiny step apart", items: at([1e-300, 3e-300, 2e-300, 1e-300, 0, -0]) },
      { name: "spread evenly, given backwards", items: at(Array.from({ length: 50 }, (_, k) => 1000 - 20 * k)) },
    ];
    for (const c of cases) {
      const kept = c.items.map((item, index) => ({ item, index }));
      kept.sort((x, y) => x.item.startTS - y.item.startTS || x.index - y.index);
      const source = contextDotSource(events(c.items));
      assert.deepEqual(source.events.map((event) => event.id), kept.map(({ item }) => item.id), c.name);
      assert.deepEqual([...source.stops], kept.map(({ item }) => item.endTS), c.name);
    }
  });

  test("an event without a usable start has no dot, and the other dots of its colour stay", () => {
    const items: Item[] = [
      { id: "a", startTS: 120, endTS: 130, color: "red" },
      { id: "b", startTS: Number.NaN, endTS: 150, color: "red" },
      { id: "c", startTS: 160, endTS: Number.NaN, color: "red" },
      // Infinite starts have no place either; an infinite or missing end stops at the start, and
      // values given as text count as their numbers.
      { id: "d", startTS: Number.POSITIVE_INFINITY, endTS: 150, color: "red" },
      { id: "e", startTS: Number.NEGATIVE_INFINITY, endTS: 150, color: "red" },
      { id: "f", startTS: 170, endTS: Number.POSITIVE_INFINITY, color: "red" },
      { id: "g", startTS: "175" as unknown as number, endTS: "180" as unknown as number, color: "red" },
      { id: "h", startTS: "x" as unknown as number, endTS: 190, color: "red" },
      { id: "i", startTS: 185, endTS: null as unknown as number, color: "red" },
    ];
    const source = contextDotSource(events(items));
    assert.deepEqual(source.events.map((event) => event.id), ["a", "c", "f", "g", "i"]);
    const dots = dotList(contextDotsBetween(source, 100, 200, 1, 100));
    assert.deepEqual(
      dots.map((dot) => [dot.start, dot.stop]),
      [
        [20, 30],
        [60, 60],
        [70, 70],
        [75, 80],
        [85, 85],
      ],
    );
  });

  test("random events and bands agree with looking at every event, and colours keep the events' first use", () => {
    let state = 48;
    const next = () => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state / 2147483648;
    };
    const colours = ["red", "blue", "green", ""];
    for (let round = 0; round < 30; round++) {
      const items: Item[] = [];
      for (let i = 0; i < 200; i++) {
        const start = Math.floor(next() * 10000);
        const length = next() < 0.05 ? Math.floor(next() * 8000) : Math.floor(next() * 50);
        items.push({ id: "e" + i, startTS: start, endTS: next() < 0.1 ? undefined : start + length, color: colours[Math.floor(next() * 4)], filterResult: next() < 0.1 ? 0 : 2 });
      }
      const from = Math.floor(next() * 12000) - 1000;
      const to = from + 1 + Math.floor(next() * 3000);
      const scale = 0.5 + next() * 20;
      const width = (to - from) / scale;
      const name = `round ${round}: [${from}, ${to}]`;
      sameDots(sliced(items, from, to, scale, width), oneByOne(items, from, to, scale, width), name);
      // The dots come grouped by colour, the colours in the order the events first use them.
      const used = [...new Set(items.filter((item) => item.filterResult !== 0).map((item) => item.color))];
      const sequence = dotList(contextDotsBetween(contextDotSource(events(items)), from, to, scale, width)).map((dot) => dot.color ?? "");
      const order = [...new Set(sequence)];
      assert.equal(sequence.filter((colour, i) => i === 0 || colour !== sequence[i - 1]).length, order.length, name + ": each colour in one run");
      assert.deepEqual(
        order,
        used.filter((colour) => order.includes(colour)),
        name,
      );
    }
  });
});
