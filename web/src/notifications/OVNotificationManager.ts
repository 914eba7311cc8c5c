// STAND-IN: records what the frame asks of the notification list; the list proper replaces it.
import { OVCallRecorder } from "../standin/OVCallRecorder";

export class OVNotificationManager extends OVCallRecorder {
  timeline: unknown;

  constructor(timeline: unknown) {
    super();
    this.timeline = timeline;
  }

  show(): void {
    this.record("show");
  }
}
