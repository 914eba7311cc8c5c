// An arrow from a predecessor's node to its successor's. The path is relative drawing commands
// that begin at `start` and end at `end`, so the painter draws "M start" followed by the path.
import { OVPoint } from "../../utilities/OVGeometry";
import { OVDisplayConstants as K } from "./OVDisplayConstants";
import type { OVEventNode } from "./OVEventNode";

// Its name and commands are made when first read: the view reads them only for the arrows in its
// band, and a large timeline's every arrow spelt out cost a quarter of a first layout.
export class OVDependencyPath {
  // Declared, not class fields: made plain stores, as a layout makes one for every arrow.
  declare start: OVPoint;
  declare end: OVPoint;
  declare predecessor: OVEventNode;
  declare successor: OVEventNode;
  private declare ownName: string | null;
  private declare ownPath: string | null;

  constructor(predecessor: OVEventNode, successor: OVEventNode, fromEnd: boolean, predecessorLaneTop: number, successorLaneTop: number) {
    this.predecessor = predecessor;
    this.successor = successor;
    this.start = new OVPoint(arrowStartX(predecessor, fromEnd), arrowY(predecessor, predecessorLaneTop));
    this.end = new OVPoint(arrowEndX(successor), arrowY(successor, successorLaneTop));
    this.ownName = null;
    this.ownPath = null;
  }

  // The ends' lanes and ids.
  get name(): string {
    return (this.ownName ??= this.predecessor.laneId + " " + this.predecessor.id + " " + this.successor.laneId + " " + this.successor.id);
  }

  get path(): string {
    return (this.ownPath ??= dependencyPathCommands(this.start, this.end));
  }

  // Whether this arrow is the one these nodes would make now, so that a layout which moved
  // neither end keeps it rather than making its texts again.
  isSame(predecessor: OVEventNode, successor: OVEventNode, fromEnd: boolean, predecessorLaneTop: number, successorLaneTop: number): boolean {
    return (
      this.predecessor === predecessor &&
      this.successor === successor &&
      this.start.x === arrowStartX(predecessor, fromEnd) &&
      this.start.y === arrowY(predecessor, predecessorLaneTop) &&
      this.end.x === arrowEndX(successor) &&
      this.end.y === arrowY(successor, successorLaneTop)
    );
  }
}

const half = (v: number) => Math.round(v) + 0.5;
const arrowStartX = (node: OVEventNode, fromEnd: boolean) => half(fromEnd ? node.stopPixel : node.startPixel);
const arrowEndX = (node: OVEventNode) => half(node.startPixel);
const arrowY = (node: OVEventNode, laneTop: number) => half(node.totalRect.origin.y + laneTop + 12);

// The arrow's commands from start to end with hook radius h: a straight line between points at
// one height; otherwise down from the upper point and round a quarter arc into the lower
// point's row. Ends closer than h side by side first swing away by one radius (an S-curve), so
// the arrow still arrives along the row. From a lower start the same curve is traced backwards.
export function dependencyPathCommands(start: OVPoint, end: OVPoint, h: number = K.dependencyHookRadius): string {
  const dx = end.x - start.x;
  const dy = end.y - start.y;
  if (dy === 0) return "h " + dx;
  const downward = dy > 0;
  const upper = downward ? start : end;
  const lower = downward ? end : start;
  // The side the lower point lies on (right when straight below).
  const s = lower.x >= upper.x ? 1 : -1;
  const turn = s > 0 ? 0 : 1;
  const fall = lower.y - upper.y;
  if (Math.abs(dx) < h) {
    const forward = `v ${fall - 3 * h} c 0 ${h} ${-s * h} ${h} ${-s * h} ${2 * h} a ${h} ${h} 0 0 ${turn} ${s * h} ${h} h ${lower.x - upper.x}`;
    const backward = `h ${upper.x - lower.x} a ${h} ${h} 0 0 ${1 - turn} ${-s * h} ${-h} c 0 ${-h} ${s * h} ${-h} ${s * h} ${-2 * h} v ${-(fall - 3 * h)}`;
    return downward ? forward : backward;
  }
  const forward = `v ${fall - h} a ${h} ${h} 0 0 ${turn} ${s * h} ${h} h ${lower.x - upper.x - s * h}`;
  const backward = `h ${upper.x - lower.x + s * h} a ${h} ${h} 0 0 ${1 - turn} ${-s * h} ${-h} v ${-(fall - h)}`;
  return downward ? forward : backward;
}
