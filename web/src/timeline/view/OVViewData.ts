// What the timeline view collects for its painter: the laid-out lanes and nodes near the viewport,
// with the header, context bar and scroll bar figures. Positions are page pixels; the painter
// places event elements relative to the collection band's left edge, so that panning inside the
// band moves one container and no element.

export interface OVRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

import type { OVRect as OVGeometryRect } from "../../utilities/OVGeometry";
import type { OVDisplayLane, OVDisplayNode } from "./OVTimelineLayout";

// The layout's records, as the view collects and the painter draws them.
export type OVNodeRecord = OVDisplayNode;
export type OVLaneRecord = OVDisplayLane;

// A rectangle of the layout as plain figures.
export function box(r: OVGeometryRect): OVRect {
  return { x: r.origin.x, y: r.origin.y, width: r.size.width, height: r.size.height };
}

// Thin nodes that overlap in a lane, drawn as one bar.
export interface OVMarkerRun {
  // The run's marker in lane coordinates.
  x: number;
  y: number;
  width: number;
  height: number;
  color: string | null;
  count: number;
}

export interface OVVisibleLane {
  lane: OVLaneRecord;
  nodes: OVNodeRecord[];
  markerRuns: OVMarkerRun[];
}

export interface OVDependencyRecord {
  name: string;
  start: { x: number; y: number };
  end: { x: number; y: number };
  path: string;
  color?: string | null;
}

export interface OVHeaderLabel {
  xPosition: number;
  text: string;
}

export interface OVVisibleData {
  bandLeft: number;
  bandRight: number;
  lanes: OVVisibleLane[];
  dependencies: OVDependencyRecord[];
  headerLabels: OVHeaderLabel[];
  headerSubLabels: OVHeaderLabel[];
  nowX: number | null;
}
