// One event of the page's copy of the document, and the keyed list that holds events (the
// timeline's top-level events and every event's children). Both live here because each needs
// the other at construction.
import { Collection, Model } from "backbone";
import type { OVSize } from "../../utilities/OVGeometry";
import { OVEmptyGuidString, OVFilterResult, OVUuidIntMap } from "../../utilities/OVIds";
import { asText, isEmptyList } from "../../utilities/OVUtilities";

// The fields an event record carries that the page keeps as attributes; valueUpdates,
// childUpdates and childDeletes are applied by the event's own update.
export const kEventRecordFields = [
  "id",
  "title",
  "displayId",
  "startTS",
  "endTS",
  "precision",
  "maxScale",
  "dateString",
  "durationString",
  "color",
  "priority",
  "links",
  "attachments",
  "imagePath",
  "fullImagePath",
  "tags",
  "filterResult",
  "isFaded",
  "dependencies",
  "successors",
  "relationships",
];

export type OVRecord = Record<string, any>;

export function pickFields(record: OVRecord, fields: string[]): OVRecord {
  const picked: OVRecord = {};
  for (const field of fields) if (Object.prototype.hasOwnProperty.call(record, field)) picked[field] = record[field];
  return picked;
}

// What an event's display title and details depend on outside the model: the display settings
// of the last display template and the timeline view's text measurer and details template.
// The main app points these at its views.
export const OVEventDisplay = {
  showEventId: true,
  showDurationInTitle: false,
  isIos: false,
  textMeasurer: null as null | ((event: OVEvent) => void),
  moreTemplate: null as null | ((event: OVEvent) => string),
};

const kTitleInputs = ["title", "displayId", "startTS", "endTS", "durationString"];
const kContentInputs = ["values", "relationships", "dateString", "tags", "links", "imagePath", "fullImagePath", "attachments"];
// What an event redoes when one of its attributes changes, by change notice: the display title,
// the small entity ids (relationships), the details.
const kTitle = 1;
const kEntityIds = 2;
const kContent = 4;
const kReactions = new Map<string, number>();
for (const name of kTitleInputs) kReactions.set("change:" + name, kTitle);
for (const name of kContentInputs) kReactions.set("change:" + name, kContent);
kReactions.set("change:relationships", kEntityIds | kContent);
const kSpace = /\s/;
const kSpaces = /\s+/;
const kMostNames = 1000;

// What one update did to the events, so that the views redo only what it touched.
export class OVEventChanges {
  // Events were added or removed somewhere in the tree (a new parent builds an event anew).
  treeChanged = false;
  // Known events whose records were applied.
  updated = new Set<OVEvent>();
  // One of those records carried relationships.
  relationshipsChanged = false;
}

// No change is recorded yet on an event fromRecord builds, so its previous attributes and its
// changes are one shared empty record; the library's next set replaces both before writing.
const kNothingChanged: OVRecord = Object.freeze({});
// Client ids of their own: only unique within a list, beside ids that are never of this form.
// An event fromRecord builds keeps only the number of its client id until the id is asked for:
// few ever are, and making the text of each took a tenth of a large first update.
let builtCount = 0;

export class OVEvent extends Model {
  declare children: OVEventList;
  // The id's small number, given when first asked for: few of a large timeline's events are ever
  // asked, and numbering each as it was built took a seventh of a first update.
  declare private ownFastId: number | undefined;
  // False while the library's constructor builds the event, when a change is part of building
  // it. An event fromRecord builds is built from the start: the one change made while it is
  // built, its display title's, calls for no reaction.
  declare private built: boolean;
  // The list this event relays its notices to while nothing else listens to it: an event new in
  // an update relays them without the listener table the library makes for it (addNewEvents);
  // the table is made, with the relay first, once anything else listens to the event or lets go
  // of it.
  declare private relayTo: OVEventList | null;
  // What the timeline view keeps of the event, held here so that a large timeline needs no table
  // by id for it: the text size last measured, the measuring queue it waits in, the size its nodes
  // take, and the last of the view's walks (text, lanes, the unallocated lane) that marked it;
  // and, where arrows join the event, the list its nodes are gathered in while lanes rebuild them.
  declare textSize: { width: number; height: number } | undefined;
  declare textQueued: unknown;
  declare nodeTextSize: OVSize | undefined;
  declare viewPass: number;
  declare arrowNodes: unknown[] | undefined;

  override defaults(): OVRecord {
    return {
      title: null,
      displayId: null,
      startTS: null,
      endTS: null,
      precision: null,
      dateString: null,
      durationString: null,
      filterResult: OVFilterResult.MATCH,
      isFaded: false,
      parentId: OVEmptyGuidString,
      nestingLevel: 0,
      values: {},
      links: [],
      attachments: [],
      tags: [],
      relationships: [],
      imagePath: null,
      fullImagePath: null,
      color: null,
      priority: 500,
      dependencies: {},
      successors: [],
      selected: false,
    };
  }

  // Runs before the library's constructor sets the attributes.
  preinitialize(): void {
    this.built = false;
  }

  override initialize(): void {
    this.prepare();
    this.built = true;
  }

  // What every event makes of its attributes once it has them.
  private prepare(): void {
    this.children = emptyEventList();
    this.ownFastId = undefined;
    this.textSize = undefined;
    this.textQueued = null;
    this.nodeTextSize = undefined;
    this.viewPass = 0;
    this.arrowNodes = undefined;
    this.prepareAttributes();
  }

  private prepareAttributes(): void {
    this.fastEntityIds();
    if (!OVEventDisplay.isIos && OVEventDisplay.moreTemplate) {
      // Nothing listens to an event while it is built, so title and details go in without a set
      // of their own (a set would also keep a copy of every attribute as the previous ones).
      this.attributes.displayTitle = this.displayTitleText();
      OVEventDisplay.textMeasurer?.(this);
      detailsLater(this);
    } else {
      this.displayTitleSettingsChanged();
    }
  }

  get fastId(): number {
    return (this.ownFastId ??= OVUuidIntMap.intForUuid(String(this.id)));
  }

  // The event's own reactions run first, before any listener hears of the change, as listeners
  // registered while building it would; reacting here rather than listening spares every event
  // a table of handlers.
  override trigger(name: string, ...args: unknown[]): this {
    if (this.built) {
      let reactions = kReactions.get(name);
      if (reactions === undefined && typeof name === "string") {
        if (kSpace.test(name)) {
          for (const one of name.split(kSpaces)) this.trigger(one, ...args);
          return this;
        }
        // Names are few ("add", "change", "change:selected"...): each is looked at once.
        reactions = 0;
        if (kReactions.size < kMostNames) kReactions.set(name, 0);
      }
      if (reactions) {
        if (reactions & kTitle) this.displayTitleSettingsChanged();
        if (reactions & kEntityIds) this.fastEntityIds();
        if (reactions & kContent) this.contentChanged();
      }
    }
    const list = this.relayTo;
    if (list) {
      if (typeof name !== "string") {
        this.listenersWhole();
        return super.trigger(name, ...args);
      }
      // The list's relay is the only listener: what the library's trigger would call.
      (list as unknown as OVListInternals)._onModelEvent.call(list, name, ...args);
      return this;
    }
    return super.trigger(name, ...args);
  }

  override on(name: string, callback: (...args: any[]) => void, context?: unknown): this {
    this.listenersWhole();
    return super.on(name, callback, context);
  }

  override off(name?: string | null, callback?: ((...args: any[]) => void) | null, context?: unknown): this {
    const list = this.relayTo;
    if (list && name === "all" && callback === (list as unknown as OVListInternals)._onModelEvent && context === list) {
      // The list lets go of the event (the library's removal of it).
      this.relayTo = null;
      return this;
    }
    this.listenersWhole();
    return super.off(name, callback, context);
  }

  private listenersWhole(): void {
    const list = this.relayTo;
    if (!list) return;
    this.relayTo = null;
    // Entered as the library's on enters a listener of nobody's listening (its on, called here
    // from another's listenTo, would count the relay as that listener's).
    (this as unknown as OVListenerTable)._events = { all: [{ callback: (list as unknown as OVListInternals)._onModelEvent, context: list, ctx: list, listening: undefined }] };
  }

  // An event made from its first record: the record's fields and values go in as it is built, so
  // nothing is set twice and no change is announced before anyone can listen. The attributes
  // are what the library would make of the record's fields over the defaults, in the same order.
  static fromRecord(record: OVRecord, parentId: unknown, list: OVEventList): OVEvent {
    const attributes = attributesFromRecord(record, parentId);
    const event = new OVEventShell(attributes, list) as OVEvent;
    event.prepareAttributes();
    // The details above were made at the level the event had before its values arrived.
    if (record.valueUpdates) attributes.nestingLevel = countDots(attributes.displayId);
    // Most events have no children: the call is made only for those that do.
    if (record.childUpdates?.length) mergeRecords(event.children, record.childUpdates, event.id);
    // Records carry an empty list of deletes; removing nothing from a new event is skipped.
    const deletes = record.childDeletes;
    if (deletes && !isEmptyList(deletes)) event.children.remove(deletes);
    return event;
  }

  // Applies the parts of an event record that reach beyond the attributes.
  update(record: OVRecord, changes?: OVEventChanges): void {
    if (record.valueUpdates) {
      const values = { ...(this.get("values") ?? {}), ...record.valueUpdates };
      this.set("values", values);
      this.set("nestingLevel", countDots(this.get("displayId")));
    }
    mergeRecords(this.children, record.childUpdates, this.id, changes);
    if (record.childDeletes) {
      if (changes && !isEmptyList(record.childDeletes)) changes.treeChanged = true;
      this.children.remove(record.childDeletes);
    }
  }

  // The timeline keeps the selection and announces it once for all its events; nobody listens to
  // one event's flag, so it goes in without a change notice (or a copy of the attributes).
  setSelectedFlag(value: boolean): void {
    this.attributes.selected = value;
  }

  appendAllDescendants(list: OVEvent[]): void {
    for (const child of this.children.models) {
      list.push(child);
      child.appendAllDescendants(list);
    }
  }

  // True when one of the children is a key of the map.
  hasChildInIdMap(ids: Record<string, unknown>): boolean {
    return this.children.models.some((child) => Object.prototype.hasOwnProperty.call(ids, String(child.id)));
  }

  matchString(pattern: string): boolean {
    const title = this.get("title");
    if (title == null) return false;
    try {
      return new RegExp(pattern, "i").test(String(title));
    } catch {
      return false;
    }
  }

  displayColor(): unknown {
    return this.get("color");
  }

  displayTemplateChanged(): void {
    this.contentChanged();
  }

  displayTitleSettingsChanged(): void {
    this.set("displayTitle", this.displayTitleText());
    OVEventDisplay.textMeasurer?.(this);
  }

  // The number, dot and title are joined in one expression: joined step by step, every event of
  // a first update also kept a joined text of its number and dot.
  private displayTitleText(): string {
    const attributes = this.attributes;
    const text = attributes.title ?? "";
    let title = OVEventDisplay.showEventId && attributes.displayId != null ? attributes.displayId + ". " + text : "" + text;
    const duration = attributes.durationString;
    if (OVEventDisplay.showDurationInTitle && duration) title += " [" + duration + "]";
    return title;
  }

  private contentChanged(): void {
    if (OVEventDisplay.isIos) return;
    // Details never asked for are not made only to be replaced.
    if (OVPendingDetails.of(this.attributes)) keepDetails(this.attributes, undefined);
    if (OVEventDisplay.moreTemplate) this.set("contentHTML", OVEventDisplay.moreTemplate(this));
    for (const child of this.children?.models ?? []) child.contentChanged();
  }

  // Counted loops and plain reads: a first update runs this once an event, mostly before the
  // engine has compiled it, where an iterator or a call per step costs several times the step.
  private fastEntityIds(): void {
    const relationships = this.attributes.relationships;
    if (!relationships) return;
    for (let k = 0; k < relationships.length; k++) {
      const relationship = relationships[k];
      if (relationship && relationship.entityId != null) relationship.fastEntityId = OVUuidIntMap.intForUuid(String(relationship.entityId));
    }
  }
}

// An event as fromRecord builds it, without the model library's constructor: that copies the
// attributes twice, records each as a change nobody can hear and makes four objects that are
// garbage at once (a third of building an event in a large first update). The fields it and
// prepare leave are set here, in their order, in one constructor of the event's own prototype,
// which the engine sizes to hold them all (set one by one on a bare object of the prototype,
// they were regrown as they came). The library's state of a set (changes, previous attributes,
// whether one runs) is the prototype's until a set writes its own: few events are ever set, and
// without those four fields and the built flag an event takes the engine's next smaller size of
// object (twelve fields, 112 bytes where seventeen took 160; a twelfth of the page model's memory).
interface OVEventShell {
  new (attributes: OVRecord, list: OVEventList): OVEvent;
}
const OVEventShell = function (this: OVRecord, attributes: OVRecord, list: OVEventList): void {
  this.builtNumber = ++builtCount;
  this.attributes = attributes;
  this.collection = list;
  this.relayTo = null;
  if ("id" in attributes) this.id = attributes.id;
  this.children = new OVEmptyEventList();
  this.ownFastId = undefined;
  this.textSize = undefined;
  this.textQueued = null;
  this.nodeTextSize = undefined;
  this.viewPass = 0;
  this.arrowNodes = undefined;
} as unknown as OVEventShell;
OVEventShell.prototype = OVEvent.prototype;
// What the library's constructor leaves of a set, and built, for the events above.
Object.assign(OVEvent.prototype, { _changing: false, _previousAttributes: kNothingChanged, changed: kNothingChanged, _pending: false, built: true });

// The client id of an event fromRecord built, made from its number when first read. The model
// library's constructor writes an event's client id; written, it is the event's own, as it would
// be without this.
function ownClientId(event: object, cid: unknown): void {
  Object.defineProperty(event, "cid", { value: cid, writable: true, enumerable: true, configurable: true });
}
Object.defineProperty(OVEvent.prototype, "cid", {
  get(this: { builtNumber: number }): string {
    const cid = "e" + this.builtNumber;
    ownClientId(this, cid);
    return cid;
  },
  set(this: object, cid: unknown): void {
    ownClientId(this, cid);
  },
  configurable: true,
});

// The attributes the library makes of a first record's known fields over the defaults, in the
// defaults' order and then the other known fields': a field the record carries (other than
// undefined) goes straight in, so no default is made only to be replaced. Making the defaults
// whole (seven lists and maps among them) cost as much as copying the fields over them.
// A record is parsed JSON, so a field it lacks reads as undefined; each field is read once and
// without a call, as this runs for every event of a first update, mostly before it is compiled.
const hasOwn = Object.prototype.hasOwnProperty;
const kDefaultFields = new Set(Object.keys(OVEvent.prototype.defaults()));
const kOtherRecordFields = kEventRecordFields.filter((field) => !kDefaultFields.has(field));
// Those are the id and the largest scale, then read by name: in the engine's first tiers a field
// read by a name held in a list, and asking the record whether it has it, cost a lookup each. The
// record is asked only about a field it leaves undefined.
const kOtherFieldsAreIdAndMaxScale = kOtherRecordFields.length === 2 && kOtherRecordFields[0] === "id" && kOtherRecordFields[1] === "maxScale";

function attributesFromRecord(r: OVRecord, parentId: unknown): OVRecord {
  const { title, displayId, startTS, endTS, precision, dateString, durationString, filterResult, isFaded, valueUpdates } = r;
  const { links, attachments, tags, relationships, imagePath, fullImagePath, color, priority, dependencies, successors } = r;
  const attributes: OVRecord = {
    title: title !== undefined ? title : null,
    displayId: displayId !== undefined ? displayId : null,
    startTS: startTS !== undefined ? startTS : null,
    endTS: endTS !== undefined ? endTS : null,
    precision: precision !== undefined ? precision : null,
    dateString: dateString !== undefined ? dateString : null,
    durationString: durationString !== undefined ? durationString : null,
    filterResult: filterResult !== undefined ? filterResult : OVFilterResult.MATCH,
    isFaded: isFaded !== undefined ? isFaded : false,
    parentId: parentId !== undefined ? parentId : OVEmptyGuidString,
    nestingLevel: 0,
    // The update's own values object, which nothing else keeps once the update is applied.
    values: valueUpdates ? valueUpdates : {},
    links: links !== undefined ? links : [],
    attachments: attachments !== undefined ? attachments : [],
    tags: tags !== undefined ? tags : [],
    relationships: relationships !== undefined ? relationships : [],
    imagePath: imagePath !== undefined ? imagePath : null,
    fullImagePath: fullImagePath !== undefined ? fullImagePath : null,
    color: color !== undefined ? color : null,
    priority: priority !== undefined ? priority : 500,
    dependencies: dependencies !== undefined ? dependencies : {},
    successors: successors !== undefined ? successors : [],
    selected: false,
  };
  // A known field the defaults lack goes in even when undefined, as the library sets it.
  if (kOtherFieldsAreIdAndMaxScale) {
    const { id, maxScale } = r;
    if (id !== undefined || hasOwn.call(r, "id")) attributes.id = id;
    if (maxScale !== undefined || hasOwn.call(r, "maxScale")) attributes.maxScale = maxScale;
    return attributes;
  }
  for (let k = 0; k < kOtherRecordFields.length; k++) {
    const field = kOtherRecordFields[k];
    if (hasOwn.call(r, field)) attributes[field] = r[field];
  }
  return attributes;
}

// An event's details ("contentHTML") are made when first read: the views draw a few of the
// events, and for a large timeline making the details of all of them took a fifth of the first
// update and kept a text per event. Until then the attribute is an accessor in its place, so
// every reader (get, the attributes themselves, a copy of them) finds the same value.
// Which event an attributes record waits to make the details of. The event is a private field
// the record is given, which no reader of its properties sees (not a key, never copied or written
// out); a table keyed by the records cost more than the accessor, and weighed on every
// collection of garbage while the records lived.
// The record is handed back without the base making an object of its own: a base class makes one
// per call before its constructor runs, and stamping every event of a first update made and
// dropped one each; a derived class's constructor makes none until it calls its base.
class OVStamped extends Object {
  constructor(target: object) {
    // The subclass's fields go onto the record itself, which keeps its own prototype.
    if (target !== null) return target as OVStamped;
    // Never reached with a record; the type checker asks a derived class for a call of its base.
    super();
  }
}

class OVPendingDetails extends OVStamped {
  #event: OVEvent | null;

  private constructor(attributes: OVRecord, event: OVEvent) {
    super(attributes);
    this.#event = event;
  }

  static wait(attributes: OVRecord, event: OVEvent): void {
    if (#event in attributes) (attributes as unknown as OVPendingDetails).#event = event;
    else new OVPendingDetails(attributes, event);
  }

  static of(attributes: OVRecord): OVEvent | null {
    return #event in attributes ? (attributes as unknown as OVPendingDetails).#event : null;
  }

  static done(attributes: OVRecord): void {
    if (#event in attributes) (attributes as unknown as OVPendingDetails).#event = null;
  }
}

function keepDetails(attributes: OVRecord, value: unknown): void {
  OVPendingDetails.done(attributes);
  Object.defineProperty(attributes, "contentHTML", { value, writable: true, enumerable: true, configurable: true });
}

function readPendingDetails(this: OVRecord): unknown {
  const event = OVPendingDetails.of(this);
  const template = OVEventDisplay.moreTemplate;
  const value = event && template && !OVEventDisplay.isIos ? template(event) : undefined;
  keepDetails(this, value);
  return value;
}

function writePendingDetails(this: OVRecord, value: unknown): void {
  keepDetails(this, value);
}

// One descriptor for every event's accessor (defining reads it and keeps nothing of it).
const kPendingDetails: PropertyDescriptor = { get: readPendingDetails, set: writePendingDetails, enumerable: true, configurable: true };

function detailsLater(event: OVEvent): void {
  OVPendingDetails.wait(event.attributes, event);
  Object.defineProperty(event.attributes, "contentHTML", kPendingDetails);
}

// Counted in place: splitting made a list of parts for every event of a first update.
function countDots(text: unknown): number {
  if (typeof text !== "string") return 0;
  let count = 0;
  for (let at = text.indexOf("."); at !== -1; at = text.indexOf(".", at + 1)) count++;
  return count;
}

// Merges event records into a list in their order: a known event takes its record at once; new
// events are built whole and join the list together at the end, in record order (where one by
// one they would have been appended), with one "add" each and one "update" for them all. What
// it did goes into changes when given.
export function mergeRecords(list: OVEventList, records: OVRecord[] | undefined, parentId: unknown, changes?: OVEventChanges): void {
  if (!records?.length) return;
  // Sized for every record at once and cut to the events built: grown by push, a large first
  // update's array was copied at each step and left the copies behind as fresh memory. A list
  // without events takes it as its own (addNewEvents), so an eighth more is kept for the events
  // later updates add there: sized exactly, the first of them copied it whole.
  const fresh: OVEvent[] = new Array(records.length + (records.length >> 3));
  let freshCount = 0;
  // New events join at the end, so a list empty at the start holds none of the records' events
  // (a first update would look each one up in vain). Its id table takes them as they are built,
  // and finds a second record for one of them; a list with events keeps them apart until added.
  const known = list.length > 0;
  const entered = known ? null : idTable(list);
  let freshById: Map<string, OVEvent> | null = null;
  try {
    for (let k = 0; k < records.length; k++) {
      const record = records[k];
      const id = record.id;
      const key = id == null ? null : asText(id);
      const pending = key === null ? undefined : entered ? entered.get(key) : freshById?.get(key);
      if (pending) {
        // A second record for an event new in this update.
        const fields = pickFields(record, kEventRecordFields);
        fields.parentId = parentId;
        pending.set(fields);
        pending.update(record);
      } else if (known && key !== null && list.get(record.id)) {
        const fields = pickFields(record, kEventRecordFields);
        fields.parentId = parentId;
        const event = list.add(fields, { merge: true });
        if (changes) {
          changes.updated.add(event);
          if ("relationships" in record) changes.relationshipsChanged = true;
        }
        event.update(record, changes);
      } else {
        const event = OVEvent.fromRecord(record, parentId, list);
        fresh[freshCount++] = event;
        if (key !== null) {
          if (entered) entered.set(key, event);
          else (freshById ??= new Map()).set(key, event);
        }
      }
    }
  } catch (error) {
    // The list keeps no trace of events that never joined it.
    if (entered) entered.clear();
    throw error;
  }
  fresh.length = freshCount;
  if (freshCount) {
    if (changes) changes.treeChanged = true;
    addNewEvents(list, fresh, entered !== null);
  }
}

interface OVListInternals {
  _onModelEvent: (...args: unknown[]) => void;
  modelId(attributes: OVRecord, idAttribute?: string): unknown;
}

// The model library's table of a record's listeners: by notice name, each listener's callback,
// the context it was given and the one it is called with, and the listening it belongs to.
interface OVListenerTable {
  _events?: Record<string, { callback: unknown; context: unknown; ctx: unknown; listening: unknown }[]>;
}

// An event's relay to its list, read and written here without a call per event.
interface OVRelaying {
  relayTo: OVEventList | null | undefined;
}

// What the library's add does with events none of which is in the list yet (mergeRecords has
// looked each up): the same references, order and notices, without its search of the list for
// each event and its table of the events seen, which took a third of a large first update.
function addNewEvents(list: OVEventList, fresh: OVEvent[], idsEntered: boolean): void {
  if (list.comparator) {
    list.add(fresh);
    return;
  }
  const internals = list as unknown as OVListInternals;
  const options: OVRecord = { merge: false, add: true, remove: false };
  const byId = idTable(list);
  // A list without events takes the array of the new ones as its own: copied over one by one, a
  // large first update's second array grew through a copy at each doubling.
  const adopted = list.models.length === 0;
  if (adopted) list.models = fresh;
  const models = list.models;
  for (let k = 0; k < fresh.length; k++) {
    const event = fresh[k];
    if (!event.collection) event.collection = list;
    // The id the library's modelId finds in the attributes: fromRecord's events carry it as their
    // id, which the library's set keeps equal to it.
    const id = event.id;
    if (id == null) byId.set(event.cid, event);
    else if (!idsEntered) byId.set(asText(id), event);
    // The list's relay of the event's notices, as the library's on would enter it for a record
    // nobody listens to yet, without the name parsing and options record it makes per call.
    const table = event as unknown as OVListenerTable & OVRelaying;
    if (table._events) event.on("all", internals._onModelEvent, list);
    else table.relayTo = list;
    // One by one: spreading a hundred thousand arguments overflows the stack.
    if (!adopted) models.push(event);
  }
  list.length = models.length;
  // An event whose one listener is the relay to a list nobody listens to has nobody to tell.
  const heard = (list as unknown as OVListenerTable)._events !== undefined;
  for (let k = 0; k < fresh.length; k++) {
    const event = fresh[k];
    if (heard || !(event as unknown as OVRelaying).relayTo) event.trigger("add", event, list, options);
  }
  // What was added stays apart from the list, which later updates change; nobody hears a list
  // without listeners, so its own array is handed to nobody.
  const added = adopted && (list as unknown as OVListenerTable)._events !== undefined ? fresh.slice() : fresh;
  options.changes = { added, removed: [], merged: [] };
  list.trigger("update", list, options);
}

// An empty list as the library's constructor leaves one given nothing: every event gets one
// for its children, and the constructor's options record and argument copies per event showed
// in a large first update. A constructor of the list's own prototype makes it in one step (made
// by Object.create and given its fields one by one, the lists took a tenth of the page model's
// part of a first update). Its events' array is the one all lists share until they take events:
// most events never have children, and an array of their own, even an empty one, was a twelfth
// of the page model's memory in a large first update. It has no id table until it takes events
// (idTable): with two fields rather than three the engine makes it a third smaller.
interface OVEmptyEventList {
  new (): OVEventList;
}
// Frozen, so that nothing fills it in place for every list at once: a list takes an array of its
// own when it first takes events (set, addNewEvents, _reset).
const kNoEvents = Object.freeze([]) as unknown as OVEvent[];
const OVEmptyEventList = function (this: OVRecord): void {
  this.length = 0;
  this.models = kNoEvents;
} as unknown as OVEmptyEventList;

function emptyEventList(): OVEventList {
  return new OVEmptyEventList();
}

// A list's events by id, and by client id those without an id. The model library keeps both of
// every event as the keys of a plain record; entering a hundred thousand ids there turned each
// into a property name of a record grown key by key (a sixth of a large first update), where a
// map only hashes it, and the client ids doubled the entries for the rare lookup by one (a
// twelfth of the update). A list that never held an event has none, nor a field for one.
type OVIdTable = Map<string, OVEvent>;

// Client ids are a letter and a count: "c" from the library's constructor, "e" from fromRecord.
// Only a key of that form can name an event by its client id; no other key is looked for that way.
const kClientIdForm = /^[ce][0-9]+$/;

function idTable(list: OVEventList): OVIdTable {
  const internals = list as unknown as { _byId?: OVIdTable | null };
  return (internals._byId ??= new Map());
}

// A key goes only with its own event: an id may read as another event's client id.
function forgetKey(byId: OVIdTable, key: string, model: OVEvent): void {
  if (byId.get(key) === model) byId.delete(key);
}

// The parts of the model library's list that use its table of ids, here on a map.
interface OVListMethods {
  modelId(attributes: unknown, idAttribute?: string): unknown;
  _onModelEvent(name: string, model?: OVEvent, collection?: unknown, options?: OVRecord): void;
  _removeReference(model: OVEvent, options?: OVRecord): void;
}

function modelId(list: OVEventList, model: OVEvent): unknown {
  return (list as unknown as OVListMethods).modelId(model.attributes, (model as unknown as { idAttribute?: string }).idAttribute);
}

export class OVEventList extends Collection<OVEvent> {
  declare private _byId?: OVIdTable | null;

  // The library adds and merges through set, which writes into the list's array in place.
  override set(models: (OVEvent | OVRecord)[], options?: OVRecord): OVEvent[] {
    if (this.models === kNoEvents) this.models = [];
    return super.set(models, options);
  }

  // By id, by client id, or as the event itself (or its attributes), as the library finds one.
  override get(wanted: any): OVEvent | undefined {
    if (wanted == null) return undefined;
    const byId = this._byId;
    if (!byId) return undefined;
    const attributes = wanted instanceof Model ? wanted.attributes : wanted;
    const key = asText(wanted);
    const found = byId.get(key) || byId.get(asText((this as unknown as OVListMethods).modelId(attributes, wanted.idAttribute)));
    if (found) return found;
    // An event with an id is in the table by its id alone: its client id is found in the list.
    const clientId = typeof wanted === "object" ? wanted.cid : key;
    if (typeof clientId !== "string" || !kClientIdForm.test(clientId)) return undefined;
    return byId.get(clientId) || this.models.find((event) => event.cid === clientId);
  }

  // The library's own steps on its id table, on the map.
  _reset(): void {
    this.length = 0;
    this.models = [];
    if (this._byId) this._byId = null;
  }

  _removeModels(models: unknown[], options: OVRecord): OVEvent[] {
    const removed: OVEvent[] = [];
    for (const one of models) {
      const model = this.get(one);
      if (!model) continue;
      const index = this.models.indexOf(model);
      this.models.splice(index, 1);
      this.length--;
      // Forgotten before the notice, so that a listener removing it again finds nothing.
      this.forget(model);
      if (!options.silent) {
        options.index = index;
        model.trigger("remove", model, this, options);
      }
      removed.push(model);
      (this as unknown as OVListMethods)._removeReference(model, options);
    }
    if (models.length > 0 && !options.silent) delete options.index;
    return removed;
  }

  _addReference(model: OVEvent): void {
    const byId = idTable(this);
    const id = modelId(this, model);
    byId.set(id != null ? asText(id) : model.cid, model);
    model.on("all", (this as unknown as OVListMethods)._onModelEvent, this);
  }

  _removeReference(model: OVEvent): void {
    this.forget(model);
    if (this === model.collection) delete (model as { collection?: unknown }).collection;
    model.off("all", (this as unknown as OVListMethods)._onModelEvent, this);
  }

  _onModelEvent(name: string, model?: OVEvent): void {
    if (model && name === "changeId") {
      // An event's new id replaces its old one in the table before the notice goes on.
      const previous = (this as unknown as OVListMethods).modelId((model as unknown as { previousAttributes(): OVRecord }).previousAttributes(), (model as unknown as { idAttribute?: string }).idAttribute);
      const id = modelId(this, model);
      const byId = idTable(this);
      if (previous != null) byId.delete(asText(previous));
      else forgetKey(byId, model.cid, model);
      byId.set(id != null ? asText(id) : model.cid, model);
      this.trigger.apply(this, arguments as unknown as Parameters<OVEventList["trigger"]>);
      return;
    }
    (Collection.prototype as unknown as OVListMethods)._onModelEvent.apply(this, arguments as unknown as Parameters<OVListMethods["_onModelEvent"]>);
  }

  private forget(model: OVEvent): void {
    const byId = this._byId;
    if (!byId) return;
    const id = modelId(this, model);
    forgetKey(byId, id != null ? asText(id) : model.cid, model);
  }

  // The list's own event of this id, from its table alone: one lookup where the library's get
  // makes three for an id the list lacks. The table also holds the client ids of events without
  // an id; an event found by one is not the event of that id.
  ownEventWithId(id: string): OVEvent | undefined {
    const found = this._byId?.get(id);
    if (found === undefined || String(found.id) === id) return found;
    return this.models.find((event) => String(event.id) === id);
  }

  // Finds an event at any depth: the list's own events first, then each one's children in
  // order, depth first.
  findChild(id: string): OVEvent | null {
    const own = this.get(id);
    if (own) return own;
    for (const event of this.models) {
      const found = event.children.findChild(id);
      if (found) return found;
    }
    return null;
  }
}
OVEventList.prototype.model = OVEvent;
OVEmptyEventList.prototype = OVEventList.prototype;
