// One event of the page's copy of the document, and the keyed list that holds events (the
// timeline's top-level events and every event's children). Both live here because each needs
// the other at construction.
import { Collection, Model } from "backbone";
import { OVEmptyGuidString, OVFilterResult, OVUuidIntMap } from "../../utilities/OVIds";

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

export class OVEvent extends Model {
  declare children: OVEventList;
  declare fastId: number;
  // Set once the event is built; until then a change is part of building it.
  declare private built: boolean;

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

  override initialize(): void {
    this.children = new OVEventList();
    this.fastId = OVUuidIntMap.intForUuid(String(this.id));
    this.fastEntityIds();
    if (!OVEventDisplay.isIos && OVEventDisplay.moreTemplate) {
      // Nothing listens to an event while it is built, and the content's set just below leaves
      // the same record of changes either way; so the title goes in without a set of its own.
      this.attributes.displayTitle = this.displayTitleText();
      OVEventDisplay.textMeasurer?.(this);
    } else {
      this.displayTitleSettingsChanged();
    }
    this.contentChanged();
    this.built = true;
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
    return super.trigger(name, ...args);
  }

  // Applies the parts of an event record that reach beyond the attributes.
  update(record: OVRecord): void {
    if (record.valueUpdates) {
      const values = { ...(this.get("values") ?? {}), ...record.valueUpdates };
      this.set("values", values);
      this.set("nestingLevel", countDots(this.get("displayId")));
    }
    for (const child of record.childUpdates ?? []) {
      const fields = pickFields(child, kEventRecordFields);
      fields.parentId = this.id;
      const event = this.children.add(fields, { merge: true });
      event.update(child);
    }
    if (record.childDeletes) this.children.remove(record.childDeletes);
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

  private displayTitleText(): string {
    let title = "";
    if (OVEventDisplay.showEventId && this.get("displayId") != null) title += this.get("displayId") + ". ";
    title += this.get("title") ?? "";
    const duration = this.get("durationString");
    if (OVEventDisplay.showDurationInTitle && duration) title += " [" + duration + "]";
    return title;
  }

  private contentChanged(): void {
    if (OVEventDisplay.isIos) return;
    if (OVEventDisplay.moreTemplate) this.set("contentHTML", OVEventDisplay.moreTemplate(this));
    for (const child of this.children?.models ?? []) child.contentChanged();
  }

  private fastEntityIds(): void {
    for (const relationship of this.get("relationships") ?? []) {
      if (relationship && relationship.entityId != null) relationship.fastEntityId = OVUuidIntMap.intForUuid(String(relationship.entityId));
    }
  }
}

function countDots(text: unknown): number {
  return typeof text === "string" ? text.split(".").length - 1 : 0;
}

export class OVEventList extends Collection<OVEvent> {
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
