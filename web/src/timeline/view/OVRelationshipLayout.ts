// The relationship view's geometry: entity columns grouped by type, one row per event in each
// lane, and the crossings where an event and a column's entity are related. Rows are placed in
// lane coordinates; each lane carries its top.
import { OVPoint, OVRect, OVSize } from "../../utilities/OVGeometry";
import type { OVEntity } from "../model/OVEntity";
import type { OVRangeConversion } from "../OVRangeConversion";
import { OVDisplayConstants as K } from "./OVDisplayConstants";
import type { OVEntityLane } from "./OVEntityLane";
import { eventNodeOrder } from "./OVEventNode";
import type { OVEventNode } from "./OVEventNode";

export interface OVColumn {
  id: string;
  fastId: number;
  type: string;
  name: string;
  sortOrder: number;
  icon: unknown;
  color: unknown;
  xPixel: number;
  isOdd: boolean;
  isLast: boolean;
}

export interface OVColumnGroup {
  name: string;
  xPixel: number;
  columns: OVColumn[];
}

export interface OVIntersection {
  icon: unknown;
  color: unknown;
  age: unknown;
  shortAge: unknown;
  role: unknown;
  xPixel: number;
  yPixel: number;
  id: string;
  nodeId: string;
  entityId: string;
  fastNodeId: number;
  fastEntityId: number;
}

export interface OVRelationshipRow {
  original: OVEventNode;
  laneId: string;
  indent: number;
  relationshipTotalRect: OVRect;
  textRect: OVRect;
  lineY: number;
  lineX: number;
  lineWidth: number;
  offsetText: string | null;
  offsetPoint: OVPoint | null;
  isOdd: boolean;
  intersections: OVIntersection[];
}

export interface OVRelationshipLane {
  original: OVEntityLane;
  id: string;
  entityName: string;
  top: number;
  height: number;
  collapsed: boolean;
  odd: boolean;
  rows: OVRelationshipRow[];
  intersections: OVIntersection[];
}

export interface OVRelationshipLayoutInput {
  lanes: OVEntityLane[];
  entities: OVEntity[];
  // The template's entity types, in template order.
  typeNames: string[];
  flatten: boolean;
  showOffsets: boolean;
  rangeConversion: OVRangeConversion | null;
}

export interface OVRelationshipLayoutResult {
  columnGroups: OVColumnGroup[];
  lanes: OVRelationshipLane[];
  contentRight: number;
  totalHeight: number;
}

export function layoutColumns(entities: OVEntity[], typeNames: string[]): { groups: OVColumnGroup[]; right: number } {
  const groups: OVColumnGroup[] = [];
  let x = K.relationshipViewDateOffsetWidth + K.relationshipViewEventAreaWidth + K.relationshipViewEntityColumnSpacing;
  for (const typeName of typeNames) {
    const members = entities
      .filter((entity) => entity.get("type") === typeName && entity.get("visibleAsColumn") !== false)
      .sort((a, b) => Number(a.get("sortOrder") ?? 0) - Number(b.get("sortOrder") ?? 0));
    if (!members.length) continue;
    const group: OVColumnGroup = { name: typeName, xPixel: x, columns: [] };
    members.forEach((entity, i) => {
      group.columns.push({
        id: String(entity.id),
        fastId: entity.fastId,
        type: typeName,
        name: String(entity.get("name") ?? ""),
        sortOrder: Number(entity.get("sortOrder") ?? 0),
        icon: entity.get("icon"),
        color: entity.get("color"),
        xPixel: x,
        isOdd: i % 2 === 1,
        isLast: i === members.length - 1,
      });
      x += K.relationshipViewEntityColumnSpacing;
    });
    groups.push(group);
    x += K.relationshipViewEntityGroupSpacing;
  }
  return { groups, right: x };
}

// The column whose band (40 pixels ending at its x) holds x; left of all the first, else the last.
export function relationshipColumnAtX(groups: OVColumnGroup[], x: number, withinGroup?: OVColumnGroup): OVColumn | null {
  const columns = withinGroup ? withinGroup.columns : groups.flatMap((group) => group.columns);
  if (!columns.length) return null;
  for (const column of columns) if (column.xPixel - K.relationshipViewEntityColumnSpacing < x && x <= column.xPixel) return column;
  return x <= columns[0].xPixel ? columns[0] : columns[columns.length - 1];
}

function offsetText(rangeConversion: OVRangeConversion | null, from: number, to: number): string {
  if (!rangeConversion) return "";
  const span = rangeConversion.spanBetweenValues(rangeConversion.valueFromTimestamp(from), rangeConversion.valueFromTimestamp(to));
  return rangeConversion.shortStringFromSpanValue(span);
}

export function layoutRelationshipView(input: OVRelationshipLayoutInput): OVRelationshipLayoutResult {
  const { groups, right } = layoutColumns(input.entities, input.typeNames);
  const columnsById = new Map<string, OVColumn>();
  for (const group of groups) for (const column of group.columns) columnsById.set(column.id, column);
  const offsetWidth = K.relationshipViewDateOffsetWidth;
  const indentStep = K.relationshipViewParentIndent;

  const lanes: OVRelationshipLane[] = [];
  let t = 0;
  input.lanes.forEach((lane, laneIndex) => {
    const rows: OVRelationshipRow[] = [];
    const laneIntersections: OVIntersection[] = [];
    let y = Math.max(0, K.lifetimeHeight);

    const addRow = (node: OVEventNode, indent: number, previous: OVRelationshipRow | null, isLastChildOfNested: boolean): OVRelationshipRow => {
      const textSize: OVSize = node.textSize;
      const x = offsetWidth + indent;
      const height = textSize.height + 2 * K.relationshipViewEventVerticalPadding;
      const rect = new OVRect(x, y, K.relationshipViewEventAreaWidth - indent, height);
      node.relationshipTotalRect = rect;
      const lineY = y + K.relationshipViewDateOffsetLineOffsetFromNodeTop;
      let lineWidth = input.flatten
        ? K.relationshipViewDateEventLeftLineWidthFlattenedTree
        : node.childNodes.length > 0
          ? K.relationshipViewDateEventLeftLineWidthParent
          : K.relationshipViewDateEventLeftLineWidthNoChildren;
      let lineX = x + K.relationshipViewDateEventLeftLineXOffset - K.relationshipViewDateEventLeftLineWidth;
      if (isLastChildOfNested) {
        lineWidth += K.relationshipViewDateEventLeftLineWidthLastChildAddition;
        lineX -= K.relationshipViewDateEventLeftLineWidthLastChildAddition;
      }
      const row: OVRelationshipRow = {
        original: node,
        laneId: lane.id,
        indent,
        relationshipTotalRect: rect,
        textRect: new OVRect(K.relationshipViewEventTextXOffset, K.relationshipViewEventVerticalPadding, textSize.width, textSize.height),
        lineY,
        lineX,
        lineWidth,
        offsetText: null,
        offsetPoint: null,
        isOdd: rows.length % 2 === 1,
        intersections: [],
      };
      if (input.showOffsets && previous) {
        row.offsetText = offsetText(input.rangeConversion, previous.original.event.get("startTS") ?? 0, node.event.get("startTS") ?? 0);
        row.offsetPoint = new OVPoint(x - offsetWidth, (previous.lineY + lineY) / 2);
      }
      for (const relationship of node.event.get("relationships") ?? []) {
        const column = relationship ? columnsById.get(String(relationship.entityId)) : undefined;
        if (!column) continue;
        const crossing: OVIntersection = {
          icon: relationship.icon,
          color: relationship.color,
          age: relationship.age,
          shortAge: relationship.shortAge,
          role: relationship.role,
          xPixel: column.xPixel,
          yPixel: lineY,
          id: node.id + "-" + column.id,
          nodeId: node.id,
          entityId: column.id,
          fastNodeId: node.fastId,
          fastEntityId: column.fastId,
        };
        row.intersections.push(crossing);
        laneIntersections.push(crossing);
      }
      rows.push(row);
      y += height;
      return row;
    };

    if (!lane.collapsed) {
      lane.nodes.sort();
      if (input.flatten) {
        const all = lane.allNodes().filter((node) => node.visible);
        all.sort(eventNodeOrder);
        let previous: OVRelationshipRow | null = null;
        for (const node of all) previous = addRow(node, 0, previous, false);
      } else {
        // Depth first with an explicit stack: each entry is one group of siblings.
        interface Frame {
          nodes: OVEventNode[];
          at: number;
          indent: number;
          previous: OVRelationshipRow | null;
          parentIsLastOfItsGroup: boolean;
          nested: boolean;
        }
        const visibleOf = (nodes: OVEventNode[]) => nodes.filter((node) => node.visible);
        const stack: Frame[] = [{ nodes: visibleOf(lane.nodes.nodes), at: 0, indent: 0, previous: null, parentIsLastOfItsGroup: true, nested: false }];
        while (stack.length) {
          const frame = stack[stack.length - 1];
          if (frame.at >= frame.nodes.length) {
            stack.pop();
            continue;
          }
          const node = frame.nodes[frame.at++];
          const isLast = frame.at === frame.nodes.length;
          frame.previous = addRow(node, frame.indent, frame.previous, frame.nested && isLast && !frame.parentIsLastOfItsGroup);
          if (node.showChildNodes && node.childNodes.length > 0) {
            node.childNodes.sort();
            stack.push({ nodes: visibleOf(node.childNodes.nodes), at: 0, indent: frame.indent + indentStep, previous: null, parentIsLastOfItsGroup: isLast, nested: true });
          }
        }
      }
    }

    let height = Math.max(y, K.minimumExpandedLaneHeight);
    if (lane.collapsed) height = K.collapsedLaneHeight;
    lanes.push({
      original: lane,
      id: lane.id,
      entityName: lane.entityName,
      top: t,
      height,
      collapsed: lane.collapsed,
      odd: laneIndex % 2 === 1,
      rows,
      intersections: laneIntersections,
    });
    t += height;
  });
  return { columnGroups: groups, lanes, contentRight: right, totalHeight: t };
}
