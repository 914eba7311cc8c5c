// STAND-IN: the inspector's model as far as the frame fills it (attributes "template",
// "eventData", "entitiesByType" and "tags"); the inspector proper replaces it.
import { Model } from "backbone";
import type { OVTimeline } from "../timeline/model/OVTimeline";

export class OVInspectorModel extends Model {
  declare timeline: OVTimeline;

  constructor(timeline: OVTimeline) {
    super();
    this.timeline = timeline;
  }
}
