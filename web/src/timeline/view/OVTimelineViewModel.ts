// STAND-IN: records what the frame asks of the timeline view model and answers with fixed,
// settable values. The view model proper replaces it.
import { OVCallRecorder } from "../../standin/OVCallRecorder";
import type { OVTimeline } from "../model/OVTimeline";

export interface OVNodeRef {
  nodeId: string;
  laneId: string;
}

export class OVTimelineViewModel extends OVCallRecorder {
  timeline: OVTimeline;
  inspectorModel: unknown;
  unitScale = 1000;
  contentXAverage = 0;
  earliestEventPixel = 0;
  latestEventPixel = 0;
  // The bottom of the last lane, or null without lanes.
  lastLaneBottom: number | null = null;

  constructor(timeline: OVTimeline, inspectorModel: unknown) {
    super();
    this.timeline = timeline;
    this.inspectorModel = inspectorModel;
  }

  selectAll(assumeAllOpen: boolean): void {
    this.record("selectAll", assumeAllOpen);
  }

  selectAllBefore(assumeAllOpen: boolean, order: unknown): void {
    this.record("selectAllBefore", assumeAllOpen, order);
  }

  selectAllAfter(assumeAllOpen: boolean, order: unknown): void {
    this.record("selectAllAfter", assumeAllOpen, order);
  }

  selectNextEvent(assumeAllOpen: boolean, order: unknown): OVNodeRef | null {
    this.record("selectNextEvent", assumeAllOpen, order);
    return null;
  }

  selectPreviousEvent(assumeAllOpen: boolean, order: unknown): OVNodeRef | null {
    this.record("selectPreviousEvent", assumeAllOpen, order);
    return null;
  }

  // The node showing an event, for scrolling it into view.
  nodeForEventId(id: string): OVNodeRef | null {
    this.record("nodeForEventId", id);
    return null;
  }
}
