// The context bar's dots: one per top-level event that the filter keeps, from its start to its
// end. The events are read into a list sorted by start, again only when an update added or
// removed events or changed one's dot; a band of the bar is then a slice of that list, so the view
// makes dots again only when the bar's window leaves the band or the scale changes, and moves the
// drawn dots while panning.
import type { OVEvent } from "../model/OVEvent";
import { OVFilterResult } from "../../utilities/OVIds";
import { asText } from "../../utilities/OVUtilities";

// Dots are cut this far outside the band, so a long event never becomes a huge path.
export const kContextDotOverhang = 10;

export interface OVContextDotSource {
  // By start; `reach[i]` is the latest end of the first i + 1, so the events ending before a time
  // are found by halving.
  starts: Float64Array;
  stops: Float64Array;
  reach: Float64Array;
  // The kept events in the same order. Their ids are read only when an update is checked against
  // the source: a large timeline's first bar reads every event, and reading each id there touched
  // one more place in memory per event, cold after the model's update.
  events: OVEvent[];
  // Each dot's colour by its place among the colours, in the order the events first use them:
  // the painter stacks the colours in that order wherever the bar is.
  ranks: Int32Array;
  colours: (string | null)[];
  // Each id's place in the lists, made the first time an update is checked against them.
  placeOf?: Map<string, number>;
}

// A band's dots, each colour's together, the colours in the order the events first use them: dot
// i runs from `starts[i]` to `stops[i]` pixels and has the colour `colours[ranks[i]]`. Numbers in
// a few arrays, not an object per dot: a large timeline's first bar has a dot for almost every
// event, made in a fresh engine where every object is fresh memory.
export interface OVContextDots {
  count: number;
  starts: Float64Array;
  stops: Float64Array;
  ranks: Int32Array;
  colours: readonly (string | null)[];
}

export const kNoContextDots: OVContextDots = { count: 0, starts: new Float64Array(0), stops: new Float64Array(0), ranks: new Int32Array(0), colours: [] };

interface OVDotOfEvent {
  start: number;
  stop: number;
  color: string | null;
}

// Where a top-level event's dot starts, or NaN for an event without one.
function dotStart(event: OVEvent): number {
  if (event.get("filterResult") === OVFilterResult.NO_MATCH) return NaN;
  // A dot without a usable start has no place; the path of its colour would stop at it.
  const start = Number(event.get("startTS"));
  return Number.isFinite(start) ? start : NaN;
}

// Where the dot of an event starting at `start` stops.
function dotStop(event: OVEvent, start: number): number {
  const end = Number(event.get("endTS") ?? start);
  return Number.isFinite(end) ? end : start;
}

function dotColor(event: OVEvent): string | null {
  return (event.get("color") as string) || null;
}

// The dot a top-level event has, or null for none.
function dotOf(event: OVEvent): OVDotOfEvent | null {
  const start = dotStart(event);
  if (Number.isNaN(start)) return null;
  return { start, stop: dotStop(event, start), color: dotColor(event) };
}

export function contextDotSource(events: readonly OVEvent[]): OVContextDotSource {
  // The kept events' values in the events' order, without an object for each: a large timeline's
  // first update reads every top-level event here, and this runs once, in a fresh engine, before
  // its code is compiled. So each event's attributes are read straight (the model library's get
  // read them through one shared lookup, several times the cost there) and the dot's rules of
  // dotStart, dotStop and dotColor are written out in the loop.
  const count = events.length;
  const keptStarts = new Float64Array(count);
  const keptStops = new Float64Array(count);
  const keptRanks = new Int32Array(count);
  // Each kept event's place among the events, made at the first event left out: until then the
  // kept are the first events, and most timelines keep all of them.
  let keptPlaces: Int32Array | null = null;
  const rankOf = new Map<string, number>();
  const colours: (string | null)[] = [];
  // Events of one colour often come together: the last colour's rank is kept at hand.
  let lastColour: string | null | undefined = undefined;
  let lastRank = -1;
  let n = 0;
  for (let k = 0; k < count; k++) {
    const event = events[k];
    const attributes = event.attributes;
    // An event the filter leaves out has no start here.
    const startValue = attributes.filterResult === OVFilterResult.NO_MATCH ? NaN : attributes.startTS;
    const start = typeof startValue === "number" ? startValue : Number(startValue);
    // Finite: NaN and the infinities give NaN here.
    if (start - start !== 0) {
      if (!keptPlaces) {
        keptPlaces = new Int32Array(count);
        for (let i = 0; i < n; i++) keptPlaces[i] = i;
      }
      continue;
    }
    const color = (attributes.color as string) || null;
    let rank = lastRank;
    if (color !== lastColour) {
      const key = color ?? "";
      const known = rankOf.get(key);
      if (known === undefined) {
        rank = colours.length;
        rankOf.set(key, rank);
        colours.push(color);
      } else rank = known;
      lastColour = color;
      lastRank = rank;
    }
    const endValue = attributes.endTS ?? start;
    const end = typeof endValue === "number" ? endValue : Number(endValue);
    keptStarts[n] = start;
    keptStops[n] = end - end === 0 ? end : start;
    keptRanks[n] = rank;
    if (keptPlaces) keptPlaces[n] = k;
    n++;
  }
  // By start, events starting together in the events' order: the starts sorted as numbers by the
  // engine, then each event put after those before it with the same start (a comparing sort of
  // the events cost more than reading them). The sorted starts are the source's starts: each
  // event's start goes back in the place found for it, which holds its value (the sign of a zero
  // aside, and no comparison below tells those apart).
  const sorted = keptStarts.slice(0, n).sort();
  const taken = new Int32Array(n);
  // Where each start's run of equal starts begins in `sorted` is found by halving only the part
  // of it in the start's bucket, the buckets splitting the starts' span evenly: spread starts
  // take a step or two each, not a halving of the whole list. A bucket grows with its start, so
  // equal starts share one and smaller starts lie in the buckets before it.
  const lowest = n ? sorted[0] : 0;
  const perUnit = n / ((n ? sorted[n - 1] : 0) - lowest);
  // Starts all equal, or spread past the largest number: one bucket.
  const buckets = perUnit > 0 && Number.isFinite(perUnit) ? n : 1;
  const lastBucket = buckets - 1;
  // A start's bucket is min(lastBucket, floor((start - lowest) * perUnit)), 0 with one bucket;
  // written out in both loops below, which run once for each kept event.
  const bucketStarts = new Int32Array(buckets + 1);
  let bucket = 0;
  for (let i = 0; i < n; i++) {
    const own = lastBucket === 0 ? 0 : Math.min(lastBucket, Math.floor((sorted[i] - lowest) * perUnit));
    while (bucket <= own) bucketStarts[bucket++] = i;
  }
  while (bucket <= buckets) bucketStarts[bucket++] = n;
  const starts = sorted;
  const stops = new Float64Array(n);
  const placed = new Array<OVEvent>(n);
  const ranks = new Int32Array(n);
  for (let k = 0; k < n; k++) {
    const start = keptStarts[k];
    const own = lastBucket === 0 ? 0 : Math.min(lastBucket, Math.floor((start - lowest) * perUnit));
    let low = bucketStarts[own];
    let high = bucketStarts[own + 1];
    while (low < high) {
      const middle = (low + high) >> 1;
      if (sorted[middle] < start) low = middle + 1;
      else high = middle;
    }
    const place = low + taken[low]++;
    starts[place] = start;
    stops[place] = keptStops[k];
    placed[place] = events[keptPlaces ? keptPlaces[k] : k];
    ranks[place] = keptRanks[k];
  }
  // Into the kept starts, read no more: a large timeline's first update makes these lists in
  // fresh memory, a page of it costing more than the loop that fills it.
  const reachOf = n === count ? keptStarts : keptStarts.subarray(0, n);
  let reach = -Infinity;
  for (let i = 0; i < n; i++) {
    reach = Math.max(reach, stops[i]);
    reachOf[i] = reach;
  }
  const source: OVContextDotSource = { starts, stops, reach: reachOf, events: placed, ranks, colours };
  return source;
}

// True when the source still gives these known events the dots they have: a change of title,
// details or values moves no dot, and reading every event again for it took a large timeline's
// title edit past a frame. `isTopLevel` tells an event of the timeline's own list from a child.
export function contextDotSourceHolds(source: OVContextDotSource, changed: Iterable<OVEvent>, isTopLevel: (event: OVEvent) => boolean): boolean {
  let placeOf = source.placeOf;
  if (!placeOf) {
    placeOf = new Map();
    source.events.forEach((event, i) => placeOf!.set(asText(event.id), i));
    source.placeOf = placeOf;
  }
  for (const event of changed) {
    const place = placeOf.get(String(event.id));
    const dot = isTopLevel(event) ? dotOf(event) : null;
    if (place === undefined || !dot) {
      if (place !== undefined || dot) return false;
      continue;
    }
    if (source.starts[place] !== dot.start || source.stops[place] !== dot.stop || source.colours[source.ranks[place]] !== dot.color) return false;
  }
  return true;
}

// The dots of the events that reach into [from, to], in pixels from `from` at `unitScale` per
// pixel, cut to the band's `width` and the overhang; grouped by colour in the colours' order.
export function contextDotsBetween(source: OVContextDotSource, from: number, to: number, unitScale: number, width: number): OVContextDots {
  const { starts, stops, reach, ranks } = source;
  const colourCount = source.colours.length;
  let low = 0;
  let high = starts.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (reach[middle] < from) low = middle + 1;
    else high = middle;
  }
  // The dots past the band's end start after it.
  let end = low;
  high = starts.length;
  while (end < high) {
    const middle = (end + high) >> 1;
    if (starts[middle] <= to) end = middle + 1;
    else high = middle;
  }
  // Each colour's dots counted first, so that each dot goes straight to its place.
  const places = new Int32Array(colourCount + 1);
  for (let i = low; i < end; i++) if (stops[i] >= from) places[ranks[i] + 1]++;
  for (let rank = 0; rank < colourCount; rank++) places[rank + 1] += places[rank];
  const count = places[colourCount];
  const dotStarts = new Float64Array(count);
  const dotStops = new Float64Array(count);
  const dotRanks = new Int32Array(count);
  const least = -kContextDotOverhang;
  const most = width + kContextDotOverhang;
  for (let i = low; i < end; i++) {
    if (stops[i] < from) continue;
    const rank = ranks[i];
    const place = places[rank]++;
    dotStarts[place] = Math.min(most, Math.max(least, (starts[i] - from) / unitScale));
    dotStops[place] = Math.min(most, Math.max(least, (stops[i] - from) / unitScale));
    dotRanks[place] = rank;
  }
  return { count, starts: dotStarts, stops: dotStops, ranks: dotRanks, colours: source.colours };
}
