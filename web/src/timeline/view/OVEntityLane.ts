// One lane of the timeline view: an entity of the lane type (or the page's own entity for events
// without one) with the nodes of the events related to it.
import { OVEmptyGuidString } from "../../utilities/OVIds";
import { asText } from "../../utilities/OVUtilities";
import type { OVEntity } from "../model/OVEntity";
import type { OVEvent, OVEventList } from "../model/OVEvent";
import type { OVTimeline } from "../model/OVTimeline";
import { OVEventNode, OVEventNodeList, ownChildNodes } from "./OVEventNode";
import type { OVCascadeTrace, OVDisplayNode, OVLayoutMode } from "./OVTimelineLayout";

// How the lanes find events and their parents: made once per change of the tree, since the
// model's own search walks the whole tree for each id. The top-level events are found in their
// list's own id table, so a large timeline's ids (most of them top-level) are not entered again:
// only the events below the top level go into a table of the index's own.
export class OVEventIndex {
  // Every event the walk met, in its order, with its id: the first met of an id met twice (a
  // damaged file's), whose subtree alone is walked.
  declare readonly events: OVEvent[];
  declare readonly ids: string[];
  // Each child's parent (for an id under two parents, the last met).
  readonly parentOf = new Map<string, OVEvent>();
  // The events met that follow others, in the order met.
  readonly dependents: OVEvent[] = [];
  // Where the top-level events met stand in `events`, in the order met; null where every event
  // met is top-level. A large timeline's top level is not listed a second time.
  declare readonly topAt: Int32Array | null;
  private readonly nested = new Map<string, OVEvent>();
  private readonly top: OVEventList;
  // A top-level event was passed over for an event below with its id, which answers for it.
  private twinned = false;
  // No id was met twice: each id stands for one event and each event for one id.
  readonly unique: boolean;
  // Some id met is index-like ("0", "17"), which a record keyed by the ids lists first: where
  // none is, the ids are their own record order, and a lane of them need not look again.
  readonly indexKeys: boolean;

  constructor(timeline: OVTimeline) {
    const top = timeline.events();
    this.top = top;
    const models = top.models;
    // The lists are made at the length they will have (at least the top level's) and filled by
    // place, then cut to what was met: the page's engine grows a list filled by push through a
    // copy at each doubling, which for a large timeline's four lists cost more fresh memory than
    // the lists themselves.
    const events: OVEvent[] = new Array(models.length);
    const ids: string[] = new Array(models.length);
    const topAt = new Int32Array(models.length);
    let met = 0;
    let metTop = 0;
    const { parentOf, nested, dependents } = this;
    // The events below the current top-level event yet to be met.
    const below: OVEvent[] = [];
    // The ids met below the top level that a top-level event also has (a damaged file's): such a
    // top-level event, met later, is passed over. Usually none, so a top-level event is not looked
    // up among every event met below.
    const passOver = new Set<string>();
    // Whether the set holds any: asked of every top-level event, which the engine answers faster
    // from a local than from the set.
    let anyPassOver = false;
    let metTwice = false;
    let indexKeys = false;
    // The walk takes the top-level events from the last, each followed by the events below it;
    // those at or past `nextTop` are met.
    for (let nextTop = models.length - 1; nextTop >= 0; nextTop--) {
      const event = models[nextTop];
      const id = asText(event.id);
      // A top-level event, unless one below the top level took its id first (and answers for it).
      if (anyPassOver && passOver.has(id)) {
        this.twinned = true;
        metTwice = true;
        continue;
      }
      if (isIndexKey(id)) indexKeys = true;
      topAt[metTop++] = met;
      events[met] = event;
      ids[met++] = id;
      if (hasDependencies(event)) dependents.push(event);
      const children = event.children.models;
      if (children.length === 0) continue;
      for (const child of children) {
        parentOf.set(asText(child.id), event);
        below.push(child);
      }
      while (below.length) {
        const child = below.pop() as OVEvent;
        const childId = asText(child.id);
        if (nested.has(childId)) {
          metTwice = true;
          continue;
        }
        const same = top.ownEventWithId(childId);
        // A top-level event of this id met before it.
        if (same && models.lastIndexOf(same) >= nextTop) {
          metTwice = true;
          continue;
        }
        if (isIndexKey(childId)) indexKeys = true;
        nested.set(childId, child);
        if (same) {
          passOver.add(childId);
          anyPassOver = true;
        }
        events[met] = child;
        ids[met++] = childId;
        if (hasDependencies(child)) dependents.push(child);
        for (const grandchild of child.children.models) {
          parentOf.set(asText(grandchild.id), child);
          below.push(grandchild);
        }
      }
    }
    events.length = met;
    ids.length = met;
    this.events = events;
    this.ids = ids;
    this.topAt = metTop === met ? null : topAt.subarray(0, metTop);
    this.unique = !metTwice;
    this.indexKeys = indexKeys;
  }

  get size(): number {
    return this.events.length;
  }

  get(id: string): OVEvent | undefined {
    // Without twins an id is either top-level or below, and most are top-level.
    if (!this.twinned) {
      const top = this.top.ownEventWithId(id);
      return top !== undefined ? top : this.nested.get(id);
    }
    const nested = this.nested.get(id);
    return nested !== undefined ? nested : this.top.ownEventWithId(id);
  }
}

// Whether the event follows any other.
export function hasDependencies(event: OVEvent): boolean {
  const dependencies = event.attributes.dependencies;
  if (dependencies) for (const _ in dependencies) return true;
  return false;
}

// Numbers the walks that mark the events they see (event.viewPass, shared by every walk of every
// view model, so that a mark of one walk never passes for another's).
let eventPass = 0;
export function nextEventPass(): number {
  return ++eventPass;
}

export function buildEventIndex(timeline: OVTimeline): OVEventIndex {
  return new OVEventIndex(timeline);
}

// The ids of the events the unallocated lane holds, each once, in the order found. Where each id
// stands for one event, the events of the index they were found in are kept beside them, and a
// lane tells its events apart by marks on them: entering a large timeline's every id in a set
// cost more than finding them. Otherwise a set of the ids answers, made at the first question.
export class OVUnallocatedIds {
  readonly ids: readonly string[];
  // ids[k]'s event in `index`, or null.
  events: readonly OVEvent[] | null;
  index: OVEventIndex | null;
  private set: Set<string> | null;

  constructor(ids: readonly string[], events: readonly OVEvent[] | null, index: OVEventIndex | null, set: Set<string> | null = null) {
    this.ids = ids;
    this.events = events;
    this.index = index;
    this.set = set;
  }

  get size(): number {
    return this.ids.length;
  }

  has(id: string): boolean {
    this.set ??= new Set(this.ids);
    return this.set.has(id);
  }
}

// What a lane shows: the top-level ids, their events and roles, and the ids below the top level
// whose nodes are kept (null: every one).
interface OVLaneTops {
  tops: readonly string[];
  topEvents: readonly OVEvent[];
  // Where the top-level ids and events stand in the lists above, when those hold others too
  // (null: the lists are the top level).
  topAt: Int32Array | null;
  // Each one's role, or null where all take `role` (a list as long as the lane for one word).
  topRoles: readonly string[] | null;
  role: string;
  needed: Set<string> | null;
}

interface OVLaneRoles {
  // The lane holds every event of a unique index, all in one role.
  every: boolean;
  ids: readonly string[];
  // ids[k]'s event, where the ids came with their events (else each is looked up in the index).
  events: readonly OVEvent[] | null;
  roleAt: (k: number) => string;
  roleOf: (id: string) => string | undefined;
}

// The keys of a record made by setting these ids in this order, in the order the record lists
// them: index-like ids ("0", "17") first by value, then the others as set. A list without
// index-like ids is its own order and comes back as it is.
const kIndexKey = /^(?:0|[1-9][0-9]*)$/;
const kIndexLimit = 4294967295;
function isIndexKey(id: string): boolean {
  // Most ids are not index-like: those that run past ten characters (the longest index) or start
  // with a letter need no closer look.
  if (id.length > 10) return false;
  const first = id.charCodeAt(0);
  return first >= 48 && first <= 57 && kIndexKey.test(id) && Number(id) < kIndexLimit;
}

export function recordKeyOrder(ids: Iterable<string>): readonly string[] {
  if (Array.isArray(ids)) {
    let any = false;
    for (let k = 0; k < ids.length && !any; k++) any = isIndexKey(ids[k]);
    if (!any) return ids;
  }
  let indexes: string[] | null = null;
  const others: string[] = [];
  for (const id of ids) {
    if (isIndexKey(id)) (indexes ??= []).push(id);
    else others.push(id);
  }
  if (!indexes) return others;
  indexes.sort((a, b) => Number(a) - Number(b));
  return indexes.concat(others);
}

// Levels a walk up the tree looks through a list for the ids it passed before using a set.
const kShortWalk = 32;

export class OVEntityLane {
  timeline: OVTimeline;
  entity: OVEntity;
  top = 0;
  height = 0;
  // The entity name's width in the lane label font, measured by the view.
  nameWidth = 0;
  collapsed: boolean;
  nodes = new OVEventNodeList();
  // Set when a node's geometry or place may have changed: the lane's nodes are measured and laid
  // out again at the next layout; otherwise they keep what the last one gave them.
  layoutRequired = true;
  // The last layout of the lane: its display records, its content's bottom, the mode and whether
  // it was collapsed; and the horizontal range of its visible nodes.
  laidOut: { nodes: OVDisplayNode[]; bottom: number; mode: OVLayoutMode; collapsed: boolean } | null = null;
  contentMinimum = Infinity;
  contentMaximum = -Infinity;
  // Every node's geometry must be made again (the nodes were rebuilt), or only these nodes'.
  geometryAllStale = true;
  staleNodes: OVEventNode[] = [];
  // The nodes whose geometry changed since the last layout (null: any may have), and what the
  // last cascade left for the next to start from.
  layoutChanges: OVEventNode[] | null = null;
  cascadeTrace: OVCascadeTrace | null = null;
  relationshipUpdatePending = true;
  // The nodes that were given their details to show (some may have hidden them, opened their
  // children or left the lane since): the few whose blocks the view measures with the details.
  detailNodes: Set<OVEventNode> | null = null;
  // The entity's relationships the nodes were last built from: an update that changes them
  // replaces the object.
  builtFrom: unknown = null;
  // The unallocated lane's events, all in one role, as the view model found them: given as a list
  // in place of the entity's relationships, since a record keyed by nearly every event id cost
  // more to make and hand over than the lane's whole build.
  unallocated: { ids: OVUnallocatedIds; role: string } | null = null;

  constructor(timeline: OVTimeline, entity: OVEntity, collapsed: boolean) {
    this.timeline = timeline;
    this.entity = entity;
    this.collapsed = collapsed;
  }

  get id(): string {
    return String(this.entity.id);
  }

  get sortOrder(): number {
    return Number(this.entity.get("sortOrder") ?? 0);
  }

  get isUnallocated(): boolean {
    return this.id === OVEmptyGuidString;
  }

  get entityName(): string {
    return String(this.entity.get("name") ?? "");
  }

  // Every node of the lane, children included.
  allNodes(): OVEventNode[] {
    const list: OVEventNode[] = [];
    this.nodes.appendAll(list);
    return list;
  }

  // Builds the nodes from the entity's relationships (event id to role name). A related child
  // brings its top-level ancestor into the lane as "Inherited"; nodes already made keep their
  // open and details state. `visit` sees every node the lane then holds, once, as the build meets
  // it (a walk of the lane afterwards met a large lane's nodes a second time).
  updateNodes(index: OVEventIndex, visit: ((node: OVEventNode) => void) | null = null): void {
    this.builtFrom = this.entity.get("relationships");
    const roles = this.roles(index);
    // A lane of every event (the one lane of a timeline without lane entities) takes the index's
    // top-level events as the index met them, in the one role, with everything below them: the
    // walk below would meet each event to find the same.
    const every = roles.every ? this.everyEvent(index, roles.roleAt(0)) : null;
    const { tops, topEvents, topAt, topRoles, role: oneRole, needed } = every ?? this.relatedTops(index, roles);
    const count = topAt ? topAt.length : tops.length;
    // A first build fills an empty list; a later one keeps the nodes of the same events.
    const list = this.nodes;
    const reuse = list.length > 0;
    // A first build makes a node for each top-level event, into a list made at its length (the
    // page's engine grows a list filled by push through a copy at each doubling).
    const made: OVEventNode[] | null = reuse ? null : new Array(count);
    for (let k = 0; k < count; k++) {
      const at = topAt ? topAt[k] : k;
      const id = tops[at];
      const event = topEvents[at];
      const role = topRoles ? topRoles[k] : oneRole;
      let node = reuse ? list.get(id) : undefined;
      if (!node || node.event !== event) {
        if (node) list.remove(id);
        node = new OVEventNode(event, this, role);
        if (made) made[k] = node;
        else list.addNew(node);
        if (visit) visit(node);
        // A new node has no child nodes yet and shows none. In a lane of every event of an index
        // where each id is one event, an event has children when the index met events between it
        // and the next top-level one (none when it met none below the top level), which spares a
        // look at each event's own list.
        if (every ? topAt === null || (k + 1 < count ? topAt[k + 1] : tops.length) - at === 1 : event.children.models.length === 0) continue;
        if (every) this.newChildNodes(node, role, visit);
        else this.updateChildNodes(node, needed, roles, visit);
        continue;
      }
      node.role = role;
      if (visit) visit(node);
      if (event.children.models.length === 0) {
        // An event without children (most of them) keeps no child nodes.
        node.childNodes.clear();
        if (node.showChildNodes) node.showChildNodes = false;
      } else {
        this.updateChildNodes(node, needed, roles, visit);
      }
    }
    if (made) list.addAllNew(made);
    // Each top-level event has one node in the list: when the list is no longer, it holds no other.
    if (list.length !== count) list.retain(new Set(topAt ? Array.from(topAt, (at) => tops[at]) : tops));
    list.setNeedsSort();
    this.relationshipUpdatePending = false;
    this.layoutRequired = true;
    this.geometryAllStale = true;
  }

  // The top-level events the lane shows (of the related events and of their ancestors), in the
  // order first met, with their roles, and the ids below the top level whose nodes the lane keeps.
  private relatedTops(index: OVEventIndex, roles: OVLaneRoles): OVLaneTops {
    // Ids of related events below the top level and of their ancestors: the children kept under
    // each node. Top-level events are looked for only as parents, so a lane of top-level events
    // (the usual case) makes no entry.
    const needed = new Set<string>();
    // The top-level event ids in the order first met, each one's event and role, and the ids met.
    const tops: string[] = [];
    const topEvents: OVEvent[] = [];
    const topRoles: string[] = [];
    // The top-level ids taken. Where every id stands for one event, the events taken are marked
    // instead: a lane of a large timeline's every event filled a set as large as the timeline.
    const pass = index.unique ? nextEventPass() : 0;
    const topAt = pass ? null : new Set<string>();
    const taken = (id: string, event: OVEvent): boolean => {
      if (topAt) {
        if (topAt.has(id)) return true;
        topAt.add(id);
        return false;
      }
      if (event.viewPass === pass) return true;
      event.viewPass = pass;
      return false;
    };
    // The ids one walk has passed, to stop a damaged file's cycle: a short list for the usual
    // few levels, a set once a walk runs deep.
    const walked: string[] = [];
    let deepWalk: Set<string> | null = null;
    const ids = roles.ids;
    const known = roles.events;
    for (let k = 0; k < ids.length; k++) {
      const id = ids[k];
      const event = known ? known[k] : index.get(id);
      if (!event) continue;
      let parent = index.parentOf.get(id);
      if (!parent) {
        // Met before through a child, it already took its own role.
        if (!taken(id, event)) {
          tops.push(id);
          topEvents.push(event);
          topRoles.push(roles.roleAt(k));
        }
        continue;
      }
      // Walk up, marking every ancestor as holding a related event; a cycle stops at the first
      // event seen twice.
      needed.add(id);
      walked.length = 0;
      walked.push(id);
      deepWalk = null;
      let current: OVEvent = event;
      while (parent) {
        const parentId = String(parent.id);
        if (deepWalk) {
          if (deepWalk.has(parentId)) break;
          deepWalk.add(parentId);
        } else {
          if (walked.includes(parentId)) break;
          walked.push(parentId);
          if (walked.length > kShortWalk) deepWalk = new Set(walked);
        }
        needed.add(parentId);
        current = parent;
        parent = index.parentOf.get(parentId);
      }
      const top = String(current.id);
      // An ancestor related itself takes its own role, whenever it is met itself. Asked before it
      // is taken, since taking a top-level event marks it over any mark the roles keep on it.
      const topRole = roles.roleOf(top);
      if (!taken(top, current)) {
        tops.push(top);
        topEvents.push(current);
        topRoles.push(topRole ?? "Inherited");
      }
    }
    return { tops, topEvents, topAt: null, topRoles, role: "", needed };
  }

  private everyEvent(index: OVEventIndex, role: string): OVLaneTops {
    return { tops: index.ids, topEvents: index.events, topAt: index.topAt, topRoles: null, role, needed: null };
  }

  // The related event ids in the order the nodes are made (which orders nodes that tie in their
  // list), each one's role by its place in that order, and any id's role (undefined for an
  // unrelated event).
  private roles(index: OVEventIndex): OVLaneRoles {
    const fixed = this.unallocated;
    if (fixed) {
      const unallocated = fixed.ids;
      const role = fixed.role;
      // The index's own ids, found none index-like as it met them, keep their order.
      const ids = unallocated.ids === index.ids && !index.indexKeys ? unallocated.ids : recordKeyOrder(unallocated.ids);
      if (!index.unique) return { every: false, ids, events: null, roleAt: () => role, roleOf: (id) => (unallocated.has(id) ? role : undefined) };
      // Each id is one event: the lane's events are marked. Only events below the top level keep
      // the mark through the build (a top-level event taken is marked again), and only they and
      // top-level events not yet taken are asked about.
      const events = unallocated.index === index ? unallocated.events : null;
      // The index's own list of events: the lane holds every event, and any event found is a
      // member, unmarked.
      if (events === index.events) return { every: ids === unallocated.ids, ids, events: ids === unallocated.ids ? events : null, roleAt: () => role, roleOf: (id) => (index.get(id) !== undefined ? role : undefined) };
      const member = nextEventPass();
      if (events) {
        for (let k = 0; k < events.length; k++) events[k].viewPass = member;
      } else {
        for (const id of unallocated.ids) {
          const event = index.get(id);
          if (event) event.viewPass = member;
        }
      }
      // Ids kept in their order keep their events beside them: a lane of a large timeline's every
      // event looked each one up again.
      return { every: false, ids, events: ids === unallocated.ids ? events : null, roleAt: () => role, roleOf: (id) => (index.get(id)?.viewPass === member ? role : undefined) };
    }
    const relationships: Record<string, unknown> = this.entity.get("relationships") ?? {};
    const ids = Object.keys(relationships);
    return {
      every: false,
      ids,
      events: null,
      roleAt: (k) => String(relationships[ids[k]]),
      roleOf: (id) => (Object.prototype.hasOwnProperty.call(relationships, id) ? String(relationships[id]) : undefined),
    };
  }

  // The nodes below a node made in this build, in a lane of every event of an index where each
  // id is one event: every event below is held, met once, in the one role, so nothing is looked
  // up or left out (as updateChildNodes would find).
  private newChildNodes(root: OVEventNode, role: string, visit: ((node: OVEventNode) => void) | null): void {
    const pending: OVEventNode[] = [root];
    while (pending.length) {
      const node = pending.pop() as OVEventNode;
      const children = node.event.children.models;
      if (children.length === 0) continue;
      const list = ownChildNodes(node);
      for (let k = 0; k < children.length; k++) {
        const childNode = new OVEventNode(children[k], this, role, node);
        list.addNew(childNode);
        if (visit) visit(childNode);
        pending.push(childNode);
      }
      list.setNeedsSort();
    }
  }

  private updateChildNodes(root: OVEventNode, needed: Set<string> | null, roles: OVLaneRoles, visit: ((node: OVEventNode) => void) | null): void {
    const pending: OVEventNode[] = [root];
    const seen = new Set<string>([root.id]);
    while (pending.length) {
      const node = pending.pop() as OVEventNode;
      if (node.event.children.models.length === 0) {
        node.childNodes.clear();
        if (node.showChildNodes) node.showChildNodes = false;
        continue;
      }
      const keep = new Set<string>();
      for (const child of node.event.children.models) {
        const id = String(child.id);
        if ((needed !== null && !needed.has(id)) || seen.has(id)) continue;
        seen.add(id);
        keep.add(id);
        let childNode = node.childNodes.get(id);
        if (!childNode || childNode.event !== child) {
          const list = ownChildNodes(node);
          if (childNode) list.remove(id);
          childNode = new OVEventNode(child, this, "", node);
          list.add(childNode);
        }
        childNode.role = roles.roleOf(id) ?? "Inherited";
        if (visit) visit(childNode);
        pending.push(childNode);
      }
      node.childNodes.retain(keep);
      if (node.childNodes.length) node.childNodes.setNeedsSort();
      if (node.childNodes.length === 0 && node.showChildNodes) node.showChildNodes = false;
    }
  }
}

// The lanes in their entities' sort order.
export class OVEntityLaneList {
  lanes: OVEntityLane[] = [];

  get length(): number {
    return this.lanes.length;
  }

  get(id: string): OVEntityLane | undefined {
    return this.lanes.find((lane) => lane.id === id);
  }

  add(lane: OVEntityLane): void {
    this.lanes.push(lane);
    this.sort();
  }

  remove(id: string): void {
    this.lanes = this.lanes.filter((lane) => lane.id !== id);
  }

  sort(): void {
    this.lanes.sort((a, b) => a.sortOrder - b.sortOrder);
  }
}
