// The inspector's model: four attributes, each replaced whole by a page call from native code
// ("template", "eventData", "entitiesByType", "tags"), and the page's copy of the timeline,
// which the parent list and the predecessor form read.
import { Model } from "backbone";
import { OVCalendar } from "../timeline/model/OVCalendar";
import type { OVTimeline } from "../timeline/model/OVTimeline";
import { OVEmptyGuidString } from "../utilities/OVIds";

export type OVRecord = Record<string, any>;

export function defaultInspectorTemplate(): OVRecord {
  return {
    types: [],
    rangeProperties: [{ rangePropertyId: 6, id: 6, name: "Date", type: "date", calendar: OVCalendar.DefaultCalendar() }],
    properties: [],
    colors: [],
    validPropertyTypes: [],
    validRangeTypes: [],
  };
}

export function defaultEventData(): OVRecord {
  return { enabled: false, parentId: OVEmptyGuidString, eventIds: [] };
}

export class OVInspectorModel extends Model {
  declare timeline: OVTimeline;

  constructor(timeline: OVTimeline) {
    super({ template: defaultInspectorTemplate(), eventData: defaultEventData(), entitiesByType: {}, tags: [] });
    this.timeline = timeline;
  }

  template(): OVRecord {
    return this.get("template") ?? defaultInspectorTemplate();
  }

  eventData(): OVRecord {
    return this.get("eventData") ?? defaultEventData();
  }

  isEnabled(): boolean {
    return this.eventData().enabled === true;
  }

  eventIds(): string[] {
    const ids = this.eventData().eventIds;
    return Array.isArray(ids) ? ids.map(String) : [];
  }

  // The range the inspector edits: the template's first range property by sort order.
  firstRangeProperty(): OVRecord | null {
    const list: OVRecord[] = this.template().rangeProperties ?? [];
    if (!list.length) return null;
    return list.reduce((best, one) => ((one.sortOrder ?? 0) < (best.sortOrder ?? 0) ? one : best), list[0]);
  }

  firstRangePropertyId(): string {
    const range = this.firstRangeProperty();
    return range ? String(range.rangePropertyId ?? range.id ?? "") : "";
  }
}
