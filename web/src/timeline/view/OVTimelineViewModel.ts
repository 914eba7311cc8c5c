// What the two views draw, made from the page's copy of the document: lanes of event nodes with
// their pixel geometry at the current unit scale, laid out by the chosen mode, the relationship
// view's rows and columns and the dependency arrows. It also answers the views' hit tests and
// drives selection by position and by order.
import { Model } from "backbone";
import { OVBounds, OVPoint, OVRect, OVSize } from "../../utilities/OVGeometry";
import { OVEmptyGuidString } from "../../utilities/OVIds";
import { OVEntity } from "../model/OVEntity";
import type { OVEvent, OVEventChanges } from "../model/OVEvent";
import type { OVTimeline } from "../model/OVTimeline";
import { OVDependencyPath } from "./OVDependencyPath";
import { OVDisplayConstants as K, setRelationshipViewDateOffsetsShown } from "./OVDisplayConstants";
import { OVEntityLane, OVEntityLaneList, OVEventIndex, OVUnallocatedIds, buildEventIndex, hasDependencies, nextEventPass } from "./OVEntityLane";
import { sharedTextSize } from "./OVEventNode";
import type { OVEventNode, OVNodeGeometrySettings } from "./OVEventNode";
import { layoutLanes, layoutModeFromSetting } from "./OVTimelineLayout";
import type { OVDisplayLane, OVNavigationLane } from "./OVTimelineLayout";
import { layoutRelationshipView } from "./OVRelationshipLayout";
import type { OVColumnGroup, OVRelationshipLane } from "./OVRelationshipLayout";

export interface OVNodeRef {
  nodeId: string;
  laneId: string;
}

export type OVEventOrdering = (a: OVEvent, b: OVEvent) => number;

export interface OVSnapTarget {
  node: OVEventNode;
  edge: "start" | "end";
  pixel: number;
}

// The display settings the layout reads: "layout" picks the mode, "showEventDate" adds the date
// line to every box.
export interface OVViewModelDisplaySettings {
  layout?: unknown;
  showEventDate?: unknown;
}

const kUnallocatedRole = "Unallocated";
// Events whose sizes are looked up in the table of nodes by event, when there is one, rather than
// found in a walk over every node.
const kFewEvents = 256;

export class OVTimelineViewModel extends Model {
  declare timeline: OVTimeline;
  declare inspectorModel: unknown;
  declare lanes: OVEntityLaneList;
  declare threadIds: Record<string, unknown>;
  declare dependencyPaths: OVDependencyPath[];
  declare displayLanes: OVDisplayLane[];
  declare navigationLanes: OVNavigationLane[];
  declare relationshipLanes: OVRelationshipLane[];
  declare displayColumnGroups: OVColumnGroup[];
  declare unallocatedEntity: OVEntity;
  declare relationshipViewFlattenTree: boolean;
  declare relationshipViewShowOffsets: boolean;
  // Results of the last layout: the lanes' vertical range, the bottom of the last lane (null
  // without lanes) and the relationship view's ranges.
  declare verticalRange: OVBounds;
  declare lastLaneBottom: number | null;
  declare relationshipVerticalRange: OVBounds;
  declare relationshipHorizontalRange: OVBounds;
  declare layoutSetting: unknown;
  declare showEventDate: boolean;
  declare isExport: boolean;
  // The filter bar shows: empty lanes then say that nothing matches the filter.
  declare filterBarShown: boolean;
  declare private changeObservers: Array<() => void>;
  declare private selectionObservers: Array<() => void>;
  declare private index: OVEventIndex | null;
  declare private treeCheckPending: boolean;
  declare private unallocatedPending: boolean;
  declare private unallocatedIds: OVUnallocatedIds;
  declare private dependentEvents: OVEvent[];
  // The same events as a set, made when an update's changed events are first checked against
  // them: a first update changes no known event and never asks.
  declare private dependentSet: Set<OVEvent> | null;
  // Known events the updates since the last layout changed: their nodes are placed again.
  declare private updatedEvents: Set<OVEvent>;
  // Lanes rebuilt their nodes, some of which may have no text size yet.
  declare private textCheckPending: boolean;
  // The unit scale and settings the nodes' geometry was last made at.
  declare private geometryKey: string;
  // Every node of each event, made again whenever lanes rebuild their nodes.
  declare private nodesByEvent: Map<string, OVEventNode | OVEventNode[]> | null;
  // The nodes the arrows read (of the events that follow others and of their predecessors), by
  // event, gathered while lanes rebuild their nodes: the arrows of a first layout need a few of
  // them, not a table of every node. Each such event is marked before the nodes are met, so that
  // a node tells from its event whether the arrows want it; an event not marked is looked up in
  // the whole table. The lists serve the arrows as they are, never copied.
  // Where each id is one event, the lists are kept on the events themselves (a table by id of a
  // large timeline's arrow events cost more than the rest of the arrows' lists) and this is the
  // empty list the events start from, made for each rebuild; another view model of the same
  // timeline marks the same events with its own. Otherwise it is a table of the lists by id.
  declare private arrowNodes: OVEventNode[] | Map<string, OVEventNode[]> | null;
  // The events whose lists the last rebuild set, cleared at the next.
  declare private arrowEvents: OVEvent[];
  // The events the dependents' ids named when the last rebuild marked them, so that the arrows
  // made next do not look every id up a second time.
  declare private arrowPredecessors: ArrowPredecessors | null;
  declare private dependentNodeCache: { events: OVEvent[]; byEvent: ArrowNodeTable; nodes: OVEventNode[] } | null;
  // The arrows by the node they follow from, with the nodes and lanes each group reads, so that a
  // layout makes again only the groups whose nodes or lanes moved.
  declare private arrowIndex: ArrowIndex | null;
  // What moved since the arrows were last made: nodes made again and lanes laid out whole (null
  // when anything may have).
  declare private arrowChanges: { nodes: OVEventNode[]; lanes: OVEntityLane[] } | null;

  constructor(timeline: OVTimeline, inspectorModel: unknown) {
    super({ unitScale: 1000000, contentXMinimum: 0, contentXMaximum: 0, contentXAverage: 0 });
    this.timeline = timeline;
    this.inspectorModel = inspectorModel;
    this.lanes = new OVEntityLaneList();
    this.threadIds = {};
    this.dependencyPaths = [];
    this.displayLanes = [];
    this.navigationLanes = [];
    this.relationshipLanes = [];
    this.displayColumnGroups = [];
    this.relationshipViewFlattenTree = false;
    this.relationshipViewShowOffsets = true;
    this.verticalRange = new OVBounds(0, 0);
    this.lastLaneBottom = null;
    this.relationshipVerticalRange = new OVBounds(-K.relationshipViewEntityHeaderHeight, 0);
    this.relationshipHorizontalRange = new OVBounds(0, 0);
    this.layoutSetting = "waterfall";
    this.showEventDate = false;
    this.isExport = false;
    this.filterBarShown = false;
    this.changeObservers = [];
    this.selectionObservers = [];
    this.index = null;
    this.treeCheckPending = true;
    this.unallocatedPending = true;
    this.unallocatedIds = new OVUnallocatedIds([], [], null);
    this.dependentEvents = [];
    this.dependentSet = null;
    this.updatedEvents = new Set();
    this.textCheckPending = true;
    this.geometryKey = "";
    this.nodesByEvent = null;
    this.arrowNodes = null;
    this.arrowEvents = [];
    this.arrowPredecessors = null;
    this.dependentNodeCache = null;
    this.arrowIndex = null;
    this.arrowChanges = null;
    this.unallocatedEntity = new OVEntity({ id: OVEmptyGuidString, name: this.unallocatedName(), color: null, sortOrder: 9999999, relationships: {} });

    this.listenTo(timeline, "change:laneIds", () => this.updateLanes());
    this.listenTo(timeline, "change:threadIds", () => (this.threadIds = timeline.get("threadIds") ?? {}));
    this.listenTo(timeline, "change:laneTypeName", () => this.unallocatedEntity.set("name", this.unallocatedName()));
    this.listenTo(timeline, "updateUnallocatedRequired", () => {
      const changes = timeline.lastChanges;
      if (!changes || changes.treeChanged || changes.relationshipsChanged) this.unallocatedPending = true;
    });
    this.listenTo(timeline, "nodeLayoutRequired", () => this.updateArrived(timeline.lastChanges));
    this.listenTo(timeline, "selectionChanged", () => this.selectionObservers.forEach((observer) => observer()));
    this.listenTo(timeline.entities(), "relationshipsChanged", (entity: OVEntity) => {
      const lane = this.lanes.get(String(entity.id));
      if (lane) lane.relationshipUpdatePending = true;
    });
    // A lane whose entity arrives after its id still appears; a new sort order moves its lane.
    this.listenTo(timeline.entities(), "add", () => this.updateLanes());
    this.listenTo(timeline.entities(), "change:sortOrder", () => this.lanes.sort());
    this.threadIds = timeline.get("threadIds") ?? {};
    this.updateLanes();
  }

  get unitScale(): number {
    return this.get("unitScale");
  }

  // Every layout makes the nodes' pixels and rectangles again at the current scale.
  set unitScale(value: number) {
    this.set("unitScale", value);
  }

  get contentXMinimum(): number {
    return this.get("contentXMinimum");
  }

  get contentXMaximum(): number {
    return this.get("contentXMaximum");
  }

  get contentXAverage(): number {
    return this.get("contentXAverage");
  }

  set contentXAverage(value: number) {
    this.set("contentXAverage", value);
  }

  private unallocatedName(): string {
    const type = this.timeline.get("laneTypeName");
    return !type || type === "None" ? "All Events" : "No " + type;
  }

  setDisplaySettings(settings: OVViewModelDisplaySettings): void {
    this.layoutSetting = settings.layout;
    this.showEventDate = Boolean(settings.showEventDate);
  }

  // The relationship view's offsets column is narrow while offsets hide; every user of its
  // width reads the shared table.
  setRelationshipViewShowOffsets(flag: boolean): void {
    this.relationshipViewShowOffsets = flag;
    setRelationshipViewDateOffsetsShown(flag);
  }

  setRelationshipViewFlattenTree(flag: boolean): void {
    this.relationshipViewFlattenTree = flag;
  }

  addChangeObserver(observer: () => void): void {
    this.changeObservers.push(observer);
  }

  addSelectionObserver(observer: () => void): void {
    this.selectionObservers.push(observer);
  }

  // Lanes.

  private updateLanes(): void {
    this.nodesByEvent = null;
    this.arrowNodes = null;
    this.arrowPredecessors = null;
    const laneIds: Record<string, boolean> = this.timeline.get("laneIds") ?? {};
    for (const lane of [...this.lanes.lanes]) if (!(lane.id in laneIds)) this.lanes.remove(lane.id);
    for (const [id, collapsed] of Object.entries(laneIds)) {
      const existing = this.lanes.get(id);
      if (existing) {
        existing.collapsed = Boolean(collapsed);
        continue;
      }
      const entity = id === OVEmptyGuidString ? this.unallocatedEntity : this.timeline.entities().get(id);
      if (!entity) continue;
      this.lanes.add(new OVEntityLane(this.timeline, entity, Boolean(collapsed)));
    }
    this.lanes.sort();
    this.unallocatedPending = true;
  }

  laneWithId(id: string): OVEntityLane | undefined {
    return this.lanes.get(id);
  }

  // The unallocated lane holds every event, children included, with no relationship to an
  // entity of the lane type. Found at the next layout rather than at every update, in one walk
  // that makes nothing new unless the set changed.
  private updateUnallocated(): void {
    if (!this.unallocatedPending) return;
    const lane = this.lanes.get(OVEmptyGuidString);
    if (!lane) return;
    this.unallocatedPending = false;
    const laneType = this.timeline.get("laneTypeName");
    const laneEntities = new Set<string>();
    for (const entity of this.timeline.entities().models) if (entity.attributes.type === laneType) laneEntities.add(String(entity.id));
    // Without entities of the lane type (no lane type: the one lane holds every event) no
    // relationship needs a look.
    const anyLaneEntity = laneEntities.size > 0;
    const related = (event: OVEvent): boolean => {
      if (!anyLaneEntity) return false;
      for (const relationship of event.attributes.relationships ?? []) if (relationship && laneEntities.has(String(relationship.entityId))) return true;
      return false;
    };
    const previous = this.unallocatedIds;
    // The tree's index (current: the tree was checked first) meets the events in the order of a
    // walk over the tree. Where each id is one event, the events found are marked rather than
    // their ids entered in a set, and the last set is compared through the marks.
    const index = this.index;
    if (index && index.unique) {
      // Without lane entities the lane holds the index's every event, in its order: its lists
      // serve as they are.
      let ids: readonly string[] = index.ids;
      let events: readonly OVEvent[] = index.events;
      if (anyLaneEntity) {
        const someIds: string[] = [];
        const someEvents: OVEvent[] = [];
        for (let k = 0; k < index.events.length; k++) {
          const event = index.events[k];
          if (related(event)) continue;
          someIds.push(index.ids[k]);
          someEvents.push(event);
        }
        ids = someIds;
        events = someEvents;
      }
      // The last ids (each once) are the same set when as many and each an event marked now;
      // they keep their order and take their events in this index.
      let same = previous.size === ids.length;
      const pass = same ? nextEventPass() : 0;
      if (same) for (let k = 0; k < events.length; k++) events[k].viewPass = pass;
      const previousEvents: OVEvent[] = [];
      for (let k = 0; same && k < previous.ids.length; k++) {
        const event = index.get(previous.ids[k]);
        same = event !== undefined && event.viewPass === pass;
        if (event) previousEvents.push(event);
      }
      if (same) {
        previous.events = previousEvents;
        previous.index = index;
      } else {
        this.unallocatedIds = new OVUnallocatedIds(ids, events, index);
      }
    } else {
      // A damaged tree's id may stand for several events: the lane holds it if any is unrelated.
      const unallocated = new Set<string>();
      const pending: OVEvent[] = [...this.timeline.events().models];
      while (pending.length) {
        const event = pending.pop() as OVEvent;
        if (!related(event)) unallocated.add(String(event.id));
        for (const child of event.children.models) pending.push(child);
      }
      if (unallocated.size !== previous.size || ![...unallocated].every((id) => previous.has(id))) this.unallocatedIds = new OVUnallocatedIds([...unallocated], null, null, unallocated);
    }
    // A lane made again (the lane ids changed) takes the set it lacks.
    if (lane.unallocated?.ids === this.unallocatedIds) return;
    lane.unallocated = { ids: this.unallocatedIds, role: kUnallocatedRole };
    lane.relationshipUpdatePending = true;
  }


  // An update that added or removed events has the tree compared at the next layout, and only a
  // changed tree rebuilds every lane. One that changed known events only keeps the tree: their
  // nodes are placed again and their lanes laid out, the rest stays as it was.
  private updateArrived(changes: OVEventChanges | null): void {
    if (!changes || changes.treeChanged) this.treeCheckPending = true;
    if (changes) for (const event of changes.updated) this.updatedEvents.add(event);
  }

  private checkTree(): void {
    if (!this.treeCheckPending && this.index) return;
    this.treeCheckPending = false;
    const fresh = buildEventIndex(this.timeline);
    const old = this.index;
    this.index = fresh;
    this.dependentEvents = fresh.dependents;
    this.dependentSet = null;
    let same = old !== null && old.size === fresh.size && old.parentOf.size === fresh.parentOf.size;
    if (same && old) {
      // The old index finds its top-level events in the list as it is now: its own lists of
      // events and ids are what it held.
      for (let k = 0; k < old.events.length; k++) {
        const id = old.ids[k];
        if (fresh.get(id) !== old.events[k] || old.parentOf.get(id) !== fresh.parentOf.get(id)) {
          same = false;
          break;
        }
      }
    }
    if (!same) for (const lane of this.lanes.lanes) lane.relationshipUpdatePending = true;
  }

  // Events that follow others, found once a tree rather than at every layout.
  private findDependentEvents(index: OVEventIndex): void {
    const dependents: OVEvent[] = [];
    for (const event of index.events) if (hasDependencies(event)) dependents.push(event);
    this.dependentEvents = dependents;
    this.dependentSet = null;
  }

  // Rebuilds the nodes of lanes whose relationships or events changed.
  updateNodesIfRequired(): void {
    this.checkTree();
    this.updateUnallocated();
    const pending = this.lanes.lanes.filter((lane) => lane.relationshipUpdatePending || lane.builtFrom !== lane.entity.get("relationships"));
    if (pending.length) {
      const index = (this.index ??= buildEventIndex(this.timeline));
      this.nodesByEvent = null;
      this.textCheckPending = true;
      const unmet = index.unique ? this.markArrowEvents(index) : null;
      if (unmet === null) this.arrowPredecessors = null;
      const byId = unmet ? null : arrowNodeLists(index, this.dependentEvents);
      // New nodes took their events' sizes when made; nodes kept from before may lack them.
      const visit = (node: OVEventNode): void => {
        const event = node.event;
        const size = event.nodeTextSize;
        if (size && (node.textSize.width !== size.width || node.textSize.height !== size.height)) node.setTextSize(size);
        if (byId) {
          const listed = byId.get(node.id);
          if (listed === undefined) return;
          if (listed === kNoNodes) byId.set(node.id, [node]);
          else listed.push(node);
          return;
        }
        const listed = event.arrowNodes;
        if (listed === undefined) return;
        if (listed === unmet) event.arrowNodes = [node];
        else if (this.ownsList(listed)) listed.push(node);
      };
      // Lanes in order, so that an event's nodes are listed in the order of their lanes; a lane
      // rebuilt shows its nodes as it makes them.
      const rebuild = new Set(pending);
      for (const lane of this.lanes.lanes) {
        if (rebuild.has(lane)) lane.updateNodes(index, visit);
        else lane.nodes.forEachNode(visit);
      }
      this.arrowNodes = unmet ?? byId;
    }
    this.placeUpdatedEvents();
  }

  // The nodes of events an update changed: a new start or display id moves them in their list,
  // and their lanes are laid out again. A first dependency, or the last one gone, changes the
  // events that arrows start from.
  private placeUpdatedEvents(): void {
    if (!this.updatedEvents.size) return;
    let dependentsChanged = false;
    const dependents = (this.dependentSet ??= new Set(this.dependentEvents));
    for (const event of this.updatedEvents) {
      for (const node of this.nodesForEvent(String(event.id))) {
        node.markGeometryStale();
        if (node.sortKeyChanged) (node.parentNode ? node.parentNode.childNodes : node.lane.nodes).setNeedsSort();
      }
      if (hasDependencies(event) !== dependents.has(event)) dependentsChanged = true;
    }
    this.updatedEvents.clear();
    if (dependentsChanged && this.index) this.findDependentEvents(this.index);
  }

  allNodes(): OVEventNode[] {
    const list: OVEventNode[] = [];
    for (const lane of this.lanes.lanes) lane.nodes.appendAll(list);
    return list;
  }

  nodesForEvent(id: string): OVEventNode[] {
    const found = this.nodesByEventMap().get(id);
    if (found === undefined) return [];
    return Array.isArray(found) ? found : [found];
  }

  // An event's one node (most events have one), or its nodes in several lanes.
  private nodesByEventMap(): Map<string, OVEventNode | OVEventNode[]> {
    if (!this.nodesByEvent) {
      const map = new Map<string, OVEventNode | OVEventNode[]>();
      for (const node of this.allNodes()) addNode(map, node);
      this.nodesByEvent = map;
    }
    return this.nodesByEvent;
  }

  // The nodes of the view's lanes that show their details; those that hid them, opened their
  // children or left their lane are forgotten.
  nodesShowingDetails(): OVEventNode[] {
    const shown: OVEventNode[] = [];
    for (const lane of this.lanes.lanes) {
      const nodes = lane.detailNodes;
      if (!nodes) continue;
      for (const node of nodes) {
        if (node.showMore && !node.showChildNodes && laneHolds(lane, node)) shown.push(node);
        else nodes.delete(node);
      }
    }
    return shown;
  }

  // Text sizes come from one measuring pass in the page (or from a test): every node of the
  // event takes the size. The size stays on the event for nodes made later.
  setEventTextSize(eventId: string, measured: { width: number; height: number }): void {
    const event = this.timeline.findEvent(eventId);
    if (event) this.setEventTextSizes([event], [measured]);
  }

  // The sizes of many events at once: sizes[k] for events[k], or without sizes each event's own
  // measured size (those without one are left as they are), so that the measuring pass's list
  // serves as it is rather than copied into two lists as long. Their nodes are found in one walk
  // over every node unless the nodes are already listed by event and the events are few: a first
  // update measures every event, and a table of every node by event cost more than the walk.
  setEventTextSizes(events: OVEvent[], sizes?: ReadonlyArray<{ width: number; height: number }>): void {
    if (events.length === 0) return;
    const pass = nextEventPass();
    let sized = 0;
    for (let k = 0; k < events.length; k++) {
      const event = events[k];
      const size = sizes ? sizes[k] : event.textSize;
      if (!size) continue;
      event.nodeTextSize = sharedTextSize(size.width, size.height);
      event.viewPass = pass;
      sized++;
    }
    if (sized === 0) return;
    const byEvent = this.nodesByEvent;
    if (byEvent && events.length <= kFewEvents) {
      for (const event of events) {
        if (event.viewPass !== pass) continue;
        const found = byEvent.get(String(event.id));
        if (found === undefined) continue;
        for (const node of Array.isArray(found) ? found : [found]) if (node.event === event) node.setTextSize(event.nodeTextSize as OVSize);
      }
      return;
    }
    for (const node of this.allNodes()) {
      const event = node.event;
      if (event.viewPass === pass) node.setTextSize(event.nodeTextSize as OVSize);
    }
  }

  // Only nodes made since the last look can lack a size; until they have one they are asked for
  // again.
  eventsNeedingTextSize(): OVEvent[] {
    if (!this.textCheckPending) return [];
    const pass = nextEventPass();
    const events: OVEvent[] = [];
    for (const node of this.allNodes()) {
      const event = node.event;
      if (event.nodeTextSize !== undefined || event.viewPass === pass) continue;
      event.viewPass = pass;
      events.push(event);
    }
    this.textCheckPending = events.length > 0;
    return events;
  }

  // Layout.

  // Pixels and rectangles of the nodes, and the content's horizontal range over the visible ones.
  // Only nodes something changed since the last layout are made again; a new unit scale or
  // setting makes them all again, as does a lane that rebuilt its nodes.
  private updateGeometry(): void {
    const settings = { showEventDate: this.showEventDate, isExport: this.isExport };
    const unitScale = this.unitScale;
    const key = unitScale + " " + settings.showEventDate + " " + settings.isExport;
    const all = key !== this.geometryKey;
    this.geometryKey = key;
    let minimum = Infinity;
    let maximum = -Infinity;
    for (const lane of this.lanes.lanes) {
      if (all || lane.geometryAllStale) {
        this.arrowChanges?.lanes.push(lane);
        lane.layoutRequired = true;
        lane.geometryAllStale = false;
        lane.staleNodes = [];
        lane.layoutChanges = null;
        this.laneGeometry(lane, unitScale, settings, true);
      } else if (lane.staleNodes.length) {
        let extentChanged = false;
        for (const node of lane.staleNodes) {
          lane.layoutChanges?.push(node);
          this.noteArrowChange(node);
          const { countedInExtent, startPixel, stopPixel } = node;
          node.calculatePixels(unitScale);
          node.calculateRectangles(settings);
          node.geometryStale = false;
          // The visible flag is read from the event, which the update has already changed.
          if (node.visible !== countedInExtent || node.startPixel !== startPixel || node.stopPixel !== stopPixel) extentChanged = true;
        }
        lane.staleNodes = [];
        // Changes gathered over many geometries without a layout between (the relationship view
        // shows) are not worth following one by one.
        if (lane.layoutChanges && lane.layoutChanges.length > lane.nodes.length) lane.layoutChanges = null;
        if (extentChanged) this.laneGeometry(lane, unitScale, settings, false);
      }
      if (lane.contentMinimum < minimum) minimum = lane.contentMinimum;
      if (lane.contentMaximum > maximum) maximum = lane.contentMaximum;
    }
    if (minimum === Infinity) this.set({ contentXMinimum: 0, contentXMaximum: 0 });
    else this.set({ contentXMinimum: minimum, contentXMaximum: maximum, contentXAverage: (minimum + maximum) / 2 });
  }

  // The horizontal range of a lane's visible nodes, their geometry made first when asked.
  private laneGeometry(lane: OVEntityLane, unitScale: number, settings: OVNodeGeometrySettings, calculate: boolean): void {
    // Each top-level node, then the nodes below it depth first, without a stack entry for the
    // top-level nodes (most have nothing below them).
    const pending: OVEventNode[] = [];
    let minimum = Infinity;
    let maximum = -Infinity;
    const tops = lane.nodes.nodes;
    for (let k = 0; k < tops.length; k++) {
      let node: OVEventNode | undefined = tops[k];
      while (node !== undefined) {
        if (calculate) {
          node.calculatePixels(unitScale);
          node.calculateRectangles(settings);
          node.geometryStale = false;
        }
        const visible = node.visible;
        node.countedInExtent = visible;
        if (visible) {
          if (node.startPixel < minimum) minimum = node.startPixel;
          if (node.stopPixel > maximum) maximum = node.stopPixel;
        }
        const children = node.childNodes.nodes;
        for (let i = 0; i < children.length; i++) pending.push(children[i]);
        node = pending.pop();
      }
    }
    lane.contentMinimum = minimum;
    lane.contentMaximum = maximum;
  }

  private emptyTextContext() {
    const filters = this.timeline.get("filters") ?? [];
    return { timelineHasEvents: this.timeline.events().length > 0, filtered: this.filterBarShown && filters.length > 0 };
  }

  // A node made again may also have been shown or hidden with its descendants.
  private noteArrowChange(node: OVEventNode): void {
    const changes = this.arrowChanges;
    if (!changes) return;
    // Changes gathered over many geometries without arrows between (the relationship view shows)
    // are not worth following one by one.
    if (changes.nodes.length > 10000) {
      this.arrowChanges = null;
      return;
    }
    const pending = [node];
    while (pending.length) {
      const current = pending.pop() as OVEventNode;
      changes.nodes.push(current);
      for (const child of current.childNodes.nodes) pending.push(child);
    }
  }

  // Lays out the timeline view's lanes, then the arrows; observers hear of it once.
  calculateNodes(): void {
    this.updateNodesIfRequired();
    this.updateGeometry();
    const result = layoutLanes(this.lanes.lanes, layoutModeFromSetting(this.layoutSetting), this.unitScale, this.emptyTextContext());
    this.displayLanes = result.displayLanes;
    this.navigationLanes = result.navigationLanes;
    this.verticalRange = new OVBounds(0, result.totalHeight);
    this.lastLaneBottom = this.lanes.length ? result.totalHeight : null;
    const changes = this.arrowChanges;
    if (changes) {
      for (const lane of result.movedLanes) changes.lanes.push(lane);
      for (const node of result.movedNodes) changes.nodes.push(node);
    }
    this.calculateDependencyPaths();
    this.changeObservers.forEach((observer) => observer());
    this.trigger("nodeLayoutChanged");
  }

  // Lays out the relationship view's columns and rows.
  calculateRelationshipNodes(): void {
    this.updateNodesIfRequired();
    this.updateGeometry();
    const template = (this.inspectorModel as { get?: (name: string) => unknown } | null)?.get?.("template") as { types?: Array<{ name?: unknown }> } | undefined;
    const result = layoutRelationshipView({
      lanes: this.lanes.lanes,
      entities: this.timeline.entities().models,
      typeNames: template?.types?.length ? template.types.map((type) => String(type.name ?? "")) : [...new Set(this.timeline.entities().models.map((entity) => String(entity.get("type") ?? "")))],
      flatten: this.relationshipViewFlattenTree,
      showOffsets: this.relationshipViewShowOffsets,
      rangeConversion: this.timeline.rangeConversion,
    });
    this.displayColumnGroups = result.columnGroups;
    this.relationshipLanes = result.lanes;
    this.relationshipHorizontalRange = new OVBounds(0, result.contentRight + 20);
    this.relationshipVerticalRange = new OVBounds(-K.relationshipViewEntityHeaderHeight, result.totalHeight + 16 + 22);
    this.changeObservers.forEach((observer) => observer());
    this.trigger("nodeLayoutChanged");
  }

  // Nodes that show on the canvas: visible, in an expanded lane, and with every ancestor open.
  private shownNodes(): OVEventNode[] {
    const list: OVEventNode[] = [];
    for (const lane of this.lanes.lanes) {
      if (lane.collapsed) continue;
      const pending = [...lane.nodes.nodes].reverse();
      while (pending.length) {
        const node = pending.pop() as OVEventNode;
        if (!node.visible) continue;
        list.push(node);
        if (node.showChildNodes) for (let i = node.childNodes.nodes.length - 1; i >= 0; i--) pending.push(node.childNodes.nodes[i]);
      }
    }
    return list;
  }

  // A node the canvas draws: visible, in an expanded lane, under open and visible ancestors.
  private isShown(node: OVEventNode): boolean {
    if (node.lane.collapsed || !node.visible) return false;
    for (let parent = node.parentNode; parent; parent = parent.parentNode) if (!parent.showChildNodes || !parent.visible) return false;
    return true;
  }

  // One arrow per dependency, from the predecessor's shown node nearest the successor's lane. After
  // a layout only the arrows of nodes or lanes that moved are made again, the rest kept; an arrow
  // made again in the same place is kept too. A new set of following nodes, lanes or
  // predecessors makes them all again.
  calculateDependencyPaths(): void {
    const changes = this.arrowChanges;
    this.arrowChanges = { nodes: [], lanes: [] };
    const dependents = this.dependentNodes();
    const index = this.arrowIndex;
    if (changes && index && index.dependents === dependents && sameLanes(index.lanes, this.lanes.lanes) && this.updateArrows(index, changes)) return;
    this.makeArrows(dependents);
  }

  private makeArrows(dependents: OVEventNode[]): void {
    const previous = this.dependencyPaths;
    const count = dependents.length;
    const byEvent = this.arrowNodeMap();
    const index: ArrowIndex = { dependents, lanes: [...this.lanes.lanes], byEvent, dependencies: new Array(count), candidates: [], fromEnd: [], sourceEnds: new Int32Array(count), ends: new Int32Array(count), byNode: null, byLane: null };
    // A node keeps the sources the last arrows found for it while its dependencies and the lists
    // stay. The nodes that follow others keep their order from list to list, so the last list is
    // walked beside this one, past a node no longer in it.
    const last = this.arrowIndex !== null && this.arrowIndex.byEvent === byEvent ? this.arrowIndex : null;
    let next = 0;
    // The predecessors found by the rebuild these lists are of, for nodes listed from the same
    // events (in their order, an event's nodes together) while their dependencies stay.
    const marked = this.arrowPredecessors;
    const named = marked !== null && marked.unmet === byEvent && this.dependentNodeCache?.nodes === dependents && this.dependentNodeCache.events === marked.events ? marked : null;
    let place = 0;
    const paths: OVDependencyPath[] = [];
    for (let k = 0; k < count; k++) {
      const node = dependents[k];
      const dependencies = node.event.attributes.dependencies;
      let found = false;
      if (last) {
        const at = last.dependents[next] === node ? next : last.dependents[next + 1] === node ? next + 1 : -1;
        if (at >= 0) {
          next = at + 1;
          if (last.dependencies[at] === dependencies) {
            for (let i = firstSource(last, at); i < last.sourceEnds[at]; i++) {
              index.candidates.push(last.candidates[i]);
              index.fromEnd.push(last.fromEnd[i]);
            }
            found = true;
          }
        }
      }
      if (!found && named !== null) {
        while (place < named.events.length && named.events[place] !== node.event) place++;
        if (place < named.events.length && named.dependencies[place] === dependencies) {
          this.addSources(index, dependencies, named.predecessors, named.starts[place]);
          found = true;
        }
      }
      if (!found) this.addSources(index, dependencies, null, 0);
      index.dependencies[k] = dependencies;
      index.sourceEnds[k] = index.candidates.length;
      this.groupArrows(node, index, k, previous, paths.length, previous.length, paths);
      index.ends[k] = paths.length;
    }
    this.arrowIndex = index;
    this.dependencyPaths = paths;
  }

  // Makes again the groups that read a moved node or lane; false when a group's predecessors
  // changed, so that the index no longer holds.
  private updateArrows(index: ArrowIndex, changes: { nodes: OVEventNode[]; lanes: OVEntityLane[] }): boolean {
    const { byNode, byLane } = arrowLookups(index);
    const dirty = new Set<number>();
    for (const lane of changes.lanes) for (const group of byLane.get(lane) ?? []) dirty.add(group);
    for (const node of changes.nodes) for (const group of byNode.get(node) ?? []) dirty.add(group);
    const previous = this.dependencyPaths;
    const { dependents, ends } = index;
    // The groups whose arrows are no longer those they had.
    const changed = new Map<number, OVDependencyPath[]>();
    let byEvent: ArrowNodeTable | null = null;
    for (const group of dirty) {
      const node = dependents[group];
      byEvent ??= this.arrowNodeMap();
      if (node.event.attributes.dependencies !== index.dependencies[group] || byEvent !== index.byEvent) return false;
      const from = group > 0 ? ends[group - 1] : 0;
      const to = ends[group];
      const paths: OVDependencyPath[] = [];
      this.groupArrows(node, index, group, previous, from, to, paths);
      if (paths.length !== to - from || paths.some((path, i) => path !== previous[from + i])) changed.set(group, paths);
    }
    if (changed.size) {
      const all: OVDependencyPath[] = [];
      let from = 0;
      for (let group = 0; group < dependents.length; group++) {
        const to = ends[group];
        const paths = changed.get(group);
        if (paths) for (const path of paths) all.push(path);
        else for (let k = from; k < to; k++) all.push(previous[k]);
        ends[group] = all.length;
        from = to;
      }
      this.dependencyPaths = all;
    }
    return true;
  }

  // Adds the arrows of a group, into one node, to `out`, keeping those of previous[from, to)
  // that lie as before, in order.
  private groupArrows(node: OVEventNode, index: ArrowIndex, group: number, previous: OVDependencyPath[], from: number, to: number, out: OVDependencyPath[]): void {
    if (!this.isShown(node)) return;
    const start = out.length;
    const { candidates, fromEnd, sourceEnds } = index;
    for (let source = firstSource(index, group); source < sourceEnds[group]; source++) {
      let best: OVEventNode | null = null;
      for (const candidate of candidates[source]) {
        if (!this.isShown(candidate)) continue;
        if (!best || Math.abs(candidate.lane.top - node.lane.top) < Math.abs(best.lane.top - node.lane.top)) best = candidate;
      }
      if (!best) continue;
      const at = from + out.length - start;
      const last = at < to ? previous[at] : undefined;
      if (last && last.isSame(best, node, fromEnd[source], best.lane.top, node.lane.top)) out.push(last);
      else out.push(new OVDependencyPath(best, node, fromEnd[source], best.lane.top, node.lane.top));
    }
  }

  // What arrows find nodes in (the sources and the nodes that follow others they found hold
  // while it stays).
  private arrowNodeMap(): ArrowNodeTable {
    return this.arrowNodes ?? this.nodesByEventMap();
  }

  private arrowNodesFor(id: string, event: OVEvent | undefined): OVEventNode[] {
    const lists = this.arrowNodes;
    if (lists instanceof Map) {
      const listed = lists.get(id);
      if (listed !== undefined) return listed;
    } else if (lists !== null) return this.eventArrowNodes(id, event ?? this.index?.get(id));
    return this.nodesForEvent(id);
  }

  // Where each id is one event: the nodes of the event of this id, if any.
  private eventArrowNodes(id: string, event: OVEvent | undefined): OVEventNode[] {
    // Every node is of an event the index holds: an id it lacks (a dependency on an event no
    // longer there) has none.
    if (event === undefined) return kNoNodes;
    const listed = event.arrowNodes;
    if (listed !== undefined && (listed === this.arrowNodes || this.ownsList(listed))) return listed as OVEventNode[];
    return this.nodesForEvent(id);
  }

  // Marks the events arrows join, each with the one empty list this rebuild starts them from,
  // after clearing the marks of the last; the predecessors found are kept for the arrows.
  private markArrowEvents(index: OVEventIndex): OVEventNode[] {
    const unmet: OVEventNode[] = Object.freeze([]) as unknown as OVEventNode[];
    const marked = this.arrowEvents;
    for (let k = 0; k < marked.length; k++) marked[k].arrowNodes = undefined;
    marked.length = 0;
    const events = this.dependentEvents;
    const count = events.length;
    const found: ArrowPredecessors = { unmet, events, dependencies: new Array(count), starts: new Int32Array(count), predecessors: [] };
    const predecessors = found.predecessors;
    for (let k = 0; k < count; k++) {
      const event = events[k];
      event.arrowNodes = unmet;
      marked.push(event);
      const dependencies = event.attributes.dependencies;
      found.dependencies[k] = dependencies;
      found.starts[k] = predecessors.length;
      for (const otherId in dependencies) {
        const other = index.get(otherId);
        predecessors.push(other);
        if (other === undefined || other.arrowNodes === unmet) continue;
        other.arrowNodes = unmet;
        marked.push(other);
      }
    }
    this.arrowPredecessors = found;
    return unmet;
  }

  // Whether a list of nodes on an event is one of this view model's (its first node is in one
  // of the lanes), rather than another's of the same timeline.
  private ownsList(listed: unknown[]): boolean {
    return listed.length > 0 && this.lanes.lanes.includes((listed[0] as OVEventNode).lane);
  }

  // The nodes of the events that follow others, found again only when those events or the
  // nodes change; likewise each one's predecessors' nodes, until its dependencies change.
  private dependentNodes(): OVEventNode[] {
    const byEvent = this.arrowNodeMap();
    const cache = this.dependentNodeCache;
    if (cache && cache.events === this.dependentEvents && cache.byEvent === byEvent) return cache.nodes;
    const nodes: OVEventNode[] = [];
    for (const event of this.dependentEvents) for (const node of this.arrowNodesFor(String(event.id), event)) nodes.push(node);
    this.dependentNodeCache = { events: this.dependentEvents, byEvent, nodes };
    return nodes;
  }

  // Adds one source to the index per dependency; with `predecessors`, the events its ids named
  // in the same order from `from` on, each found while marking.
  private addSources(index: ArrowIndex, dependencies: Record<string, unknown> | undefined, predecessors: ReadonlyArray<OVEvent | undefined> | null, from: number): void {
    let k = from;
    for (const otherId in dependencies) {
      index.candidates.push(predecessors !== null ? this.eventArrowNodes(otherId, predecessors[k++]) : this.arrowNodesFor(otherId, undefined));
      index.fromEnd.push(Boolean(dependencies[otherId]));
    }
  }

  // Hit tests.

  laneAtY(y: number): OVEntityLane | null {
    const lanes = this.lanes.lanes;
    for (const lane of lanes) if (lane.top <= y && y < lane.top + lane.height) return lane;
    return lanes.length ? lanes[lanes.length - 1] : null;
  }

  laneWithNearestTop(y: number): OVEntityLane | null {
    let best: OVEntityLane | null = null;
    for (const lane of this.lanes.lanes) if (!best || Math.abs(lane.top - y) < Math.abs(best.top - y)) best = lane;
    return best;
  }

  // The node under a point (page pixels); an open node's children are searched before the node.
  // With includeChildArea a point in an open parent's child area also hits the parent.
  nodeAtPoint(point: OVPoint, includeChildArea = false): OVEventNode | null {
    const lane = this.laneAtY(point.y);
    if (!lane) return null;
    const local = new OVPoint(point.x, point.y - lane.top);
    const search = (nodes: OVEventNode[]): OVEventNode | null => {
      for (const node of nodes) {
        if (!node.visible) continue;
        if (node.showChildNodes && !lane.collapsed) {
          const child = search(node.childNodes.nodes);
          if (child) return child;
        }
        if (node.totalRect.contains(local)) return node;
        if (includeChildArea && node.showChildNodes) {
          const area = new OVRect(node.totalRect.origin.x + node.childRect.origin.x, node.totalRect.origin.y + node.childRect.origin.y, node.childRect.size.width, node.childRect.size.height);
          if (area.contains(local)) return node;
        }
      }
      return null;
    };
    return search(lane.nodes.nodes);
  }

  // The start or end of a sibling within snapping distance of a dragged start at x.
  snapTargetForDrag(dragged: OVEventNode, x: number, draggedRect: OVRect): OVSnapTarget | null {
    let siblings: OVEventNode[];
    if (dragged.parentNode) siblings = dragged.parentNode.childNodes.nodes;
    else {
      siblings = [];
      for (const lane of this.lanes.lanes) {
        if (lane.collapsed) continue;
        const band = new OVRect(-Number.MAX_VALUE / 4, lane.top, Number.MAX_VALUE / 2, lane.height);
        if (band.overlaps(draggedRect)) siblings.push(...lane.nodes.nodes);
      }
    }
    let best: OVSnapTarget | null = null;
    let bestDistance = Infinity;
    for (const node of siblings) {
      if (!node.visible) continue;
      const startDistance = node.id === dragged.id ? 1000 : Math.abs(node.startPixel - x);
      const stopDistance = node.id === dragged.id ? 1000 : Math.abs(node.stopPixel - x);
      const edge = startDistance <= stopDistance ? "start" : "end";
      const distance = Math.min(startDistance, stopDistance);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = { node, edge, pixel: edge === "start" ? node.startPixel : node.stopPixel };
      }
    }
    return best && bestDistance < K.snapDragMinDist ? best : null;
  }

  get earliestEventPixel(): number {
    let least = Infinity;
    for (const node of this.allNodes()) if (node.visible) least = Math.min(least, node.totalRect.left());
    return least === Infinity ? 0 : least;
  }

  get latestEventPixel(): number {
    let most = -Infinity;
    for (const node of this.shownNodesIncludingCollapsedLanes()) most = Math.max(most, node.totalRect.right());
    return most === -Infinity ? 0 : most;
  }

  private shownNodesIncludingCollapsedLanes(): OVEventNode[] {
    const list: OVEventNode[] = [];
    for (const lane of this.lanes.lanes) {
      const pending = [...lane.nodes.nodes];
      while (pending.length) {
        const node = pending.pop() as OVEventNode;
        if (!node.visible) continue;
        list.push(node);
        if (node.showChildNodes) pending.push(...node.childNodes.nodes);
      }
    }
    return list;
  }

  // The visible node starting last before a timestamp, or first after it.
  previousVisibleNode(timestamp: number): OVEventNode | null {
    let best: OVEventNode | null = null;
    for (const node of this.shownNodes()) {
      const start = node.event.get("startTS") ?? 0;
      if (start < timestamp && (!best || start > (best.event.get("startTS") ?? 0))) best = node;
    }
    return best;
  }

  nextVisibleNode(timestamp: number): OVEventNode | null {
    let best: OVEventNode | null = null;
    for (const node of this.shownNodes()) {
      const start = node.event.get("startTS") ?? 0;
      if (start > timestamp && (!best || start < (best.event.get("startTS") ?? 0))) best = node;
    }
    return best;
  }

  nodeForEventId(id: string): OVNodeRef | null {
    const nodes = this.nodesForEvent(id);
    if (!nodes.length) return null;
    const node = nodes.find((candidate) => !candidate.lane.collapsed) ?? nodes[0];
    return { nodeId: node.id, laneId: node.laneId };
  }

  // Selection.

  // Selects every shown node whose box, moved to its lane, overlaps the rectangle.
  selectNodesInRect(rect: OVRect, extend = false): void {
    const ids: string[] = extend ? [...this.timeline.selectedEvents] : [];
    for (const node of this.shownNodes()) {
      const box = node.totalRect.deepCopy();
      box.origin.y += node.lane.top;
      if (box.overlaps(rect) && !ids.includes(node.id)) ids.push(node.id);
    }
    this.timeline.selectEventsWithIDs(ids);
  }

  // The events of the open nodes in order, each once; with assumeAllOpen every descendant counts.
  private openEvents(assumeAllOpen: boolean, order: OVEventOrdering): OVEvent[] {
    const seen = new Set<string>();
    const events: OVEvent[] = [];
    for (const lane of this.lanes.lanes) {
      if (lane.collapsed) continue;
      const pending = [...lane.nodes.nodes];
      while (pending.length) {
        const node = pending.pop() as OVEventNode;
        if (!node.visible) continue;
        if (!seen.has(node.id)) {
          seen.add(node.id);
          events.push(node.event);
        }
        if (assumeAllOpen || node.showChildNodes) pending.push(...node.childNodes.nodes);
      }
    }
    return events.sort(order);
  }

  private selectedIndexes(events: OVEvent[]): number[] {
    const selected = new Set(this.timeline.selectedEvents);
    const indexes: number[] = [];
    events.forEach((event, i) => {
      if (selected.has(String(event.id))) indexes.push(i);
    });
    return indexes;
  }

  selectAll(assumeAllOpen: boolean): void {
    this.timeline.selectEventsWithIDs(this.openEvents(assumeAllOpen, (a, b) => 0).map((event) => String(event.id)));
  }

  // The selection and every open event after its last one.
  selectAllAfter(assumeAllOpen: boolean, order: OVEventOrdering): void {
    const events = this.openEvents(assumeAllOpen, order);
    const indexes = this.selectedIndexes(events);
    const from = indexes.length ? indexes[indexes.length - 1] + 1 : 0;
    const ids = [...this.timeline.selectedEvents, ...events.slice(from).map((event) => String(event.id))];
    this.timeline.selectEventsWithIDs(ids);
  }

  // The selection and every open event before its first one.
  selectAllBefore(assumeAllOpen: boolean, order: OVEventOrdering): void {
    const events = this.openEvents(assumeAllOpen, order);
    const indexes = this.selectedIndexes(events);
    const to = indexes.length ? indexes[0] : events.length;
    const ids = [...events.slice(0, to).map((event) => String(event.id)), ...this.timeline.selectedEvents];
    this.timeline.selectEventsWithIDs(ids);
  }

  selectNextEvent(assumeAllOpen: boolean, order: OVEventOrdering): OVNodeRef | null {
    const events = this.openEvents(assumeAllOpen, order);
    const indexes = this.selectedIndexes(events);
    const next = indexes.length ? indexes[indexes.length - 1] + 1 : 0;
    return this.selectOnly(events[Math.min(next, events.length - 1)]);
  }

  selectPreviousEvent(assumeAllOpen: boolean, order: OVEventOrdering): OVNodeRef | null {
    const events = this.openEvents(assumeAllOpen, order);
    const indexes = this.selectedIndexes(events);
    const previous = indexes.length ? indexes[0] - 1 : events.length - 1;
    return this.selectOnly(events[Math.max(previous, 0)]);
  }

  private selectOnly(event: OVEvent | undefined): OVNodeRef | null {
    if (!event) return null;
    this.timeline.selectEventsWithIDs([String(event.id)]);
    return this.nodeForEventId(String(event.id));
  }
}

// What arrows find nodes in: the arrows' own lists (on the events, named by the empty list of
// their rebuild, or by id), or every node by event.
type ArrowNodeTable = OVEventNode[] | Map<string, OVEventNode[]> | Map<string, OVEventNode | OVEventNode[]>;

// The events each event that follows others named when marked: those of events[k], whose
// dependencies were dependencies[k], stand in predecessors from starts[k] on, in the order the
// dependencies list them (undefined for an id of no event); unmet is the rebuild's empty list.
interface ArrowPredecessors {
  unmet: OVEventNode[];
  events: OVEvent[];
  dependencies: unknown[];
  starts: Int32Array;
  predecessors: Array<OVEvent | undefined>;
}

// Shared by every event without nodes in the arrows' lists (frozen: a list is made for the first
// node).
const kNoNodes: OVEventNode[] = Object.freeze([]) as unknown as OVEventNode[];

// The arrows in groups, one for each node that follows others: group k holds the arrows into
// dependents[k], which stand in the view model's list of arrows from ends[k - 1] (0 for the
// first) to ends[k]. Its sources, one for each of the event's dependencies[k], stand from
// sourceEnds[k - 1] (0 for the first) to sourceEnds[k] in `candidates`, the nodes an arrow may
// leave from (found in `byEvent`), and `fromEnd`, whether it leaves from their end. A first
// layout makes no object for a group or a source, nor keeps anything on its node.
// The groups by the nodes and lanes they read are made at the first layout that asks which
// groups moved: a first layout asks nothing.
interface ArrowIndex {
  dependents: OVEventNode[];
  lanes: OVEntityLane[];
  byEvent: ArrowNodeTable;
  dependencies: unknown[];
  candidates: OVEventNode[][];
  fromEnd: boolean[];
  sourceEnds: Int32Array;
  ends: Int32Array;
  byNode: Map<OVEventNode, number[]> | null;
  byLane: Map<OVEntityLane, number[]> | null;
}

// Where a group's sources start in the index's flat lists: where the group before ended.
function firstSource(index: ArrowIndex, group: number): number {
  return group > 0 ? index.sourceEnds[group - 1] : 0;
}

function arrowLookups(index: ArrowIndex): { byNode: Map<OVEventNode, number[]>; byLane: Map<OVEntityLane, number[]> } {
  if (!index.byNode || !index.byLane) {
    const byNode = new Map<OVEventNode, number[]>();
    const byLane = new Map<OVEntityLane, number[]>();
    for (let group = 0; group < index.dependents.length; group++) {
      indexGroup(byNode, byLane, group, index.dependents[group]);
      for (let source = firstSource(index, group); source < index.sourceEnds[group]; source++) for (const candidate of index.candidates[source]) indexGroup(byNode, byLane, group, candidate);
    }
    index.byNode = byNode;
    index.byLane = byLane;
  }
  return { byNode: index.byNode, byLane: index.byLane };
}

// A group reads a node's place and whether it shows, and its lane's top and collapsed state.
function indexGroup(byNode: Map<OVEventNode, number[]>, byLane: Map<OVEntityLane, number[]>, group: number, node: OVEventNode): void {
  const ofNode = byNode.get(node);
  if (!ofNode) byNode.set(node, [group]);
  else if (ofNode[ofNode.length - 1] !== group) ofNode.push(group);
  const ofLane = byLane.get(node.lane);
  if (!ofLane) byLane.set(node.lane, [group]);
  else if (ofLane[ofLane.length - 1] !== group) ofLane.push(group);
}

function sameLanes(a: OVEntityLane[], b: OVEntityLane[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Whether the node is still in the lane: each node up its tree is still its parent's child, and
// the top one the lane's.
function laneHolds(lane: OVEntityLane, node: OVEventNode): boolean {
  let child = node;
  for (let parent = node.parentNode; parent !== null; child = parent, parent = parent.parentNode) if (parent.childNodes.get(child.id) !== child) return false;
  return child.lane === lane && lane.nodes.get(child.id) === child;
}

function addNode(map: Map<string, OVEventNode | OVEventNode[]>, node: OVEventNode): void {
  const found = map.get(node.id);
  if (found === undefined) map.set(node.id, node);
  else if (Array.isArray(found)) found.push(node);
  else map.set(node.id, [found, node]);
}

// The events arrows join (those that follow others and their predecessors) by id, where an id
// may stand for several events (a damaged file's), each with the one empty list until its first
// node is met.
function arrowNodeLists(index: OVEventIndex, dependents: OVEvent[]): Map<string, OVEventNode[]> {
  const lists = new Map<string, OVEventNode[]>();
  for (const event of dependents) {
    const id = String(event.id);
    lists.set(id, kNoNodes);
    const dependencies = index.get(id)?.attributes.dependencies;
    if (dependencies) for (const otherId in dependencies) lists.set(otherId, kNoNodes);
  }
  return lists;
}

