// What the timeline view draws of the laid-out lanes: the nodes in a band around the viewport.
// The band is the viewport widened by one viewport on every side, so panning within it moves one
// container and draws nothing new; the view collects again only when the viewport leaves it.
// Point-like nodes (under 2 pixels long, or any node of a collapsed lane, which shows markers
// only) whose markers overlap on one row are drawn as one marker run, which keeps a dense
// timeline to a few thousand elements.
import { OVRect } from "../../utilities/OVGeometry";
import { OVDisplayConstants as K } from "./OVDisplayConstants";
import type { OVDisplayLane, OVDisplayNode } from "./OVTimelineLayout";

export interface OVMarkerRun {
  laneId: string;
  // The run's marker in lane coordinates.
  x: number;
  y: number;
  width: number;
  height: number;
  ids: string[];
  color: unknown;
}

export interface OVVisibleLane {
  lane: OVDisplayLane;
  nodes: OVDisplayNode[];
  runs: OVMarkerRun[];
}

export interface OVVisibleData {
  band: OVRect;
  lanes: OVVisibleLane[];
  // Event elements the painter makes: one per node and one per run.
  elementCount: number;
}

// Nodes shorter than this many pixels are points that may join a run.
export const kRunPointWidth = 2;

// Its left and right edges are whole pixels: elements are placed at their x less the band's left
// inside a container moved by the band's left less the origin, and the engine keeps an element's
// left on a grid of 1/64 pixel while a transform stays exact, so a band at a fractional pixel would
// draw the same event at the same origin a fraction of a pixel apart from one collection to the next.
export function collectionBand(viewport: OVRect): OVRect {
  const { width, height } = viewport.size;
  const left = Math.floor(viewport.origin.x - width);
  const right = Math.ceil(viewport.origin.x + 2 * width);
  return new OVRect(left, viewport.origin.y - height, right - left, 3 * height);
}

// Whether the data collected for a band still covers the viewport.
export function bandCovers(band: OVRect, viewport: OVRect): boolean {
  return band.containsRect(viewport);
}

// Whether a node's whole extent in page pixels (its box widened to its child area and heightened
// by it) overlaps the band's edges in lane coordinates, edges included. Every node of a lane in the
// band is asked on each collection, so nothing is made for the question.
function extentOverlaps(node: OVDisplayNode, left: number, top: number, right: number, bottom: number): boolean {
  const box = node.totalRect;
  const x = box.x;
  if (x > right) return false;
  const y = box.y;
  if (y > bottom) return false;
  const child = node.childRect.size;
  return left <= x + Math.max(box.width, child.width) && top <= y + (box.height + child.height);
}

function hexagon(n: number, r: number): string {
  const p = (x: number, y: number) => x + 0.5 + "," + (y + 0.5);
  return [p(0, r), p(r, 0), p(Math.round(n - r), 0), p(Math.round(n), r), p(Math.round(n - r), 2 * r), p(r, 2 * r)].join(" ");
}

// Markers longer than one polygon may be are drawn from 1000 pixels left of the band: cut short
// when they end within it, else 10,000 long from there.
function optimisedLongMarker(node: OVDisplayNode, band: OVRect): OVDisplayNode {
  const width = node.stopPixel - node.startPixel;
  if (width <= K.eventOptimiseMaxPolygonWidth) return node;
  const left = band.left() + K.eventOptimiseFurthestOffscreen;
  if (node.startPixel >= left) return node;
  const shift = left - node.startPixel;
  const end = node.stopPixel;
  const drawn = end <= band.right() ? Math.max(end - left, 2 * K.eventMarkerCornerRadius) : K.eventOptimiseMaxPolygonWidth;
  return node.withMarker([hexagon(drawn, K.eventMarkerCornerRadius)], shift, drawn - Math.min(Math.round(width), K.eventOptimiseMaxPolygonWidth));
}

// What a collection found in one lane, kept for the next: while the lane keeps its records (a
// layout that placed none of its nodes again, nor collapsed or expanded the lane, keeps the list)
// and its top, the band is the same and no point in it was selected or unselected, the lane is not
// looked at again.
interface OVLaneCollection {
  records: OVDisplayNode[];
  top: number;
  band: string;
  // The point-like nodes met, and whether each was selected (a selected one is not in a run).
  points: OVDisplayNode[];
  selected: boolean[];
  nodes: OVDisplayNode[];
  runs: OVMarkerRun[];
}

export type OVCollectionCache = Map<string, OVLaneCollection>;

function stillHolds(kept: OVLaneCollection, lane: OVDisplayLane, bandKey: string): boolean {
  if (kept.records !== lane.nodes || kept.top !== lane.top || kept.band !== bandKey) return false;
  for (let i = 0; i < kept.points.length; i++) if (kept.points[i].selected !== kept.selected[i]) return false;
  return true;
}

// With a cache, lanes whose collection still holds are taken from it, and the cache keeps only
// the lanes of this collection.
export function collectVisibleData(lanes: OVDisplayLane[], band: OVRect, isExport = false, cache: OVCollectionCache | null = null): OVVisibleData {
  const result: OVVisibleData = { band, lanes: [], elementCount: 0 };
  const bandKey = [band.origin.x, band.origin.y, band.size.width, band.size.height, isExport].join(",");
  const seen = cache ? new Set<string>() : null;
  for (const lane of lanes) {
    if (lane.top >= band.bottom() || lane.top + lane.height <= band.top()) {
      result.lanes.push({ lane, nodes: [], runs: [] });
      continue;
    }
    seen?.add(lane.id);
    const kept = cache?.get(lane.id);
    if (kept && stillHolds(kept, lane, bandKey)) {
      result.lanes.push({ lane, nodes: kept.nodes, runs: kept.runs });
      result.elementCount += kept.nodes.length + kept.runs.length;
      continue;
    }
    const inBand: OVDisplayNode[] = [];
    const points: OVDisplayNode[] = [];
    const pointNodes: OVDisplayNode[] = [];
    const selected: boolean[] = [];
    const [left, top, right, bottom] = [band.left(), band.top() - lane.top, band.right(), band.bottom() - lane.top];
    for (const node of lane.nodes) {
      if (!node.visible || !extentOverlaps(node, left, top, right, bottom)) continue;
      const drawn = isExport ? node : optimisedLongMarker(node, band);
      // A collapsed lane shows markers only, so any of its markers may join a run. A selected or
      // open node keeps its own element, so it can be seen and handled.
      const pointLike = lane.collapsed || node.stopPixel - node.startPixel < kRunPointWidth;
      const isSelected = pointLike && node.selected;
      if (pointLike) {
        pointNodes.push(node);
        selected.push(isSelected);
      }
      if (pointLike && !isSelected && !node.showChildNodes && !node.showMore) points.push(drawn);
      else inBand.push(drawn);
    }
    const runs = markerRuns(lane.id, points, inBand);
    result.lanes.push({ lane, nodes: inBand, runs });
    result.elementCount += inBand.length + runs.length;
    cache?.set(lane.id, { records: lane.nodes, top: lane.top, band: bandKey, points: pointNodes, selected, nodes: inBand, runs });
  }
  if (cache && seen) for (const id of [...cache.keys()]) if (!seen.has(id)) cache.delete(id);
  return result;
}

// Joins points whose markers overlap on one row; a point that overlaps no other stays a node.
function markerRuns(laneId: string, points: OVDisplayNode[], nodes: OVDisplayNode[]): OVMarkerRun[] {
  const marker = (node: OVDisplayNode) => ({
    x: node.totalRect.origin.x + node.markerRect.origin.x,
    y: node.totalRect.origin.y + node.markerRect.origin.y,
    width: node.markerRect.size.width,
    height: node.markerRect.size.height,
  });
  const sorted = points.map((node) => ({ node, m: marker(node) })).sort((a, b) => a.m.y - b.m.y || a.m.x - b.m.x);
  const runs: OVMarkerRun[] = [];
  let i = 0;
  while (i < sorted.length) {
    const first = sorted[i];
    let right = first.m.x + first.m.width;
    let j = i + 1;
    while (j < sorted.length && sorted[j].m.y === first.m.y && sorted[j].m.x <= right) {
      right = Math.max(right, sorted[j].m.x + sorted[j].m.width);
      j++;
    }
    if (j - i === 1) {
      nodes.push(first.node);
    } else {
      runs.push({
        laneId,
        x: first.m.x,
        y: first.m.y,
        width: right - first.m.x,
        height: first.m.height,
        ids: sorted.slice(i, j).map((entry) => entry.node.id),
        color: first.node.color,
      });
    }
    i = j;
  }
  return runs;
}
