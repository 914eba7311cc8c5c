// One entity of the page's copy of the document, and the list that keeps entities by name.
import { Collection, Model } from "backbone";
import { OVUuidIntMap } from "../../utilities/OVIds";
import { OVRecord } from "./OVEvent";

export const kEntityRecordFields = ["id", "name", "sortOrder", "color", "icon", "visibleAsColumn", "type", "startTS", "stopTS", "hasStart", "hasStop"];

function isEmptyRecord(record: OVRecord): boolean {
  for (const key in record) if (Object.prototype.hasOwnProperty.call(record, key)) return false;
  return true;
}

function isPlainRecord(value: unknown): value is OVRecord {
  return typeof value === "object" && value !== null && Object.getPrototypeOf(value) === Object.prototype;
}

export class OVEntity extends Model {
  declare fastId: number;

  override defaults(): OVRecord {
    return {
      name: null,
      color: null,
      type: null,
      sortOrder: 0,
      startTS: 0,
      stopTS: 0,
      hasStart: false,
      hasStop: false,
      visibleAsColumn: true,
      relationships: {},
    };
  }

  override initialize(): void {
    this.fastId = OVUuidIntMap.intForUuid(String(this.id));
  }

  update(record: OVRecord): void {
    if (!record.relUpdates && !record.relDeletes) return;
    const current = this.get("relationships") ?? {};
    let relationships: OVRecord;
    if (isEmptyRecord(current) && isPlainRecord(record.relUpdates)) {
      // With none yet, deletes remove nothing: the relationships are the update's own map, which
      // nothing else keeps once the update is applied (copying a large timeline's key by key took
      // a tenth of its model).
      relationships = record.relUpdates;
      // The library finds a map with keys unequal to an empty one by counting its keys. Counted
      // here by its values, which are the same in number: listing the keys made a text for each
      // (twice the time and memory of the values, already there), and walking a large map key by
      // key to find its first was no faster.
      if (!(this as unknown as OVModelChanging)._changing && Object.values(relationships).length > 0) {
        this.setFirstRelationships(relationships);
        this.trigger("relationshipsChanged", this);
        return;
      }
    } else {
      relationships = { ...current };
      for (const key of record.relDeletes ?? []) delete relationships[key];
      Object.assign(relationships, record.relUpdates ?? {});
    }
    this.set("relationships", relationships);
    this.trigger("relationshipsChanged", this);
  }

  // The library's set of the first relationships of an entity that has none, outside any other
  // set: the same changes, previous attributes and notices, without its two comparisons of the
  // new map with the empty one, each of which listed every key of the map (a tenth of a large
  // timeline's first update).
  private setFirstRelationships(relationships: OVRecord): void {
    const state = this as unknown as OVModelChanging;
    state._changing = true;
    state._previousAttributes = { ...this.attributes };
    state.changed = { relationships };
    this.attributes.relationships = relationships;
    const options: OVRecord = {};
    state._pending = options;
    this.trigger("change:relationships", this, relationships, options);
    // Sets made while the notice ran announce their "change" in this loop, as the library's do.
    while (state._pending) {
      const pending = state._pending;
      state._pending = false;
      this.trigger("change", this, pending);
    }
    state._pending = false;
    state._changing = false;
  }
}

// What the model library's set keeps while it runs and between its runs.
interface OVModelChanging {
  _changing: boolean;
  _previousAttributes: OVRecord;
  changed: OVRecord;
  _pending: OVRecord | false;
}

// An entity new in an update, as the library's constructor leaves one made from a record's fields,
// without that constructor: its copies of the defaults and its two comparisons of every field with
// nothing, each announced to nobody, took half of adding an entity in a first update. Client ids
// are a letter of their own and a count, so they never meet the library's.
let builtEntities = 0;
interface OVEntityShell {
  new (attributes: OVRecord, list: OVEntityList): OVEntity;
}
const OVEntityShell = function (this: OVRecord, attributes: OVRecord, list: OVEntityList): void {
  this.cid = "n" + ++builtEntities;
  this.attributes = attributes;
  this.collection = list;
  this._changing = false;
  this._previousAttributes = {};
  this.changed = {};
  if ("id" in attributes) this.id = attributes.id;
  this._pending = false;
  this.fastId = OVUuidIntMap.intForUuid(String(this.id));
} as unknown as OVEntityShell;
OVEntityShell.prototype = OVEntity.prototype;

// The attributes the library makes of the fields: the defaults in their order, each replaced by
// the field unless that is undefined, then the other fields in their order.
function entityAttributes(fields: OVRecord): OVRecord {
  const defaults = OVEntity.prototype.defaults();
  const attributes: OVRecord = {};
  for (const key in defaults) attributes[key] = fields[key] !== undefined ? fields[key] : defaults[key];
  for (const key in fields) if (!(key in defaults)) attributes[key] = fields[key];
  return attributes;
}

export class OVEntityList extends Collection<OVEntity> {
  override comparator = (a: OVEntity, b: OVEntity): number => {
    const x = String(a.get("name") ?? "");
    const y = String(b.get("name") ?? "");
    return x < y ? -1 : x > y ? 1 : 0;
  };

  // Adds an entity record's fields as add(fields, { merge: true }) does, with the same add and
  // change notices: a known entity takes them; a new one is built here and joins as the library's
  // would. The list is left unsorted: the caller sorts it once after a batch, since sorting at each
  // add made a first update of a few thousand entities take seconds.
  addRecord(fields: OVRecord): OVEntity {
    if (this.get(fields)) return this.add(fields, { merge: true, sort: false });
    return this.addNew(new OVEntityShell(entityAttributes(fields), this));
  }

  // What the library's add does with one entity the list lacks, unsorted: the same reference,
  // place and notices, with the options it makes, in their order. Its general path (option
  // copies, a second search of the list, lists of what to add, merge and remove) ran for every
  // entity of a first update, mostly before the engine had compiled it.
  private addNew(entity: OVEntity): OVEntity {
    const options: OVRecord = { add: true, remove: false, merge: true, sort: false };
    (this as unknown as OVListReferences)._addReference(entity, options);
    this.models.push(entity);
    this.length = this.models.length;
    entity.trigger("add", entity, this, options);
    options.changes = { added: [entity], removed: [], merged: [] };
    this.trigger("update", this, options);
    return entity;
  }
}

// The library's step that enters a model in its list's table and relays its notices.
interface OVListReferences {
  _addReference(model: OVEntity, options: OVRecord): void;
}
OVEntityList.prototype.model = OVEntity;
