// STAND-IN: records what the frame asks of the relationship view and keeps only the state the
// frame reads back. The relationship view proper replaces it.
import { OVCallRecorder } from "../../standin/OVCallRecorder";
import type { OVTimelineViewModel } from "./OVTimelineViewModel";

export class OVRelationshipView extends OVCallRecorder {
  element: HTMLElement | null;
  viewModel: OVTimelineViewModel;
  inspectorModel: unknown = null;
  isTreeFlattened = false;
  origin = { x: 0, y: 0 };
  viewport = { width: 800, height: 600 };
  horizontalRange = { min: 0, max: 0 };
  verticalRange = { min: 0, max: 0 };
  // What fakeCenterTsForBookmark answers; not a number when no event is in view.
  bookmarkCenterTimestamp = NaN;
  topTimestampValue = 0;
  painter = { highlightString: "" };
  // The vertical origin of each event's relationship rectangle, by event id.
  nodeTops: Record<string, number> = {};

  constructor(element: HTMLElement | null, viewModel: OVTimelineViewModel) {
    super();
    this.element = element;
    this.viewModel = viewModel;
  }

  setInspectorModel(model: unknown): void {
    this.inspectorModel = model;
    this.record("setInspectorModel");
  }

  configureForDesktop(): void {
    this.record("configureForDesktop");
  }

  toggleView(show: boolean): void {
    this.record("toggleView", show);
  }

  setTreeFlattened(flag: boolean): void {
    this.isTreeFlattened = flag;
    this.record("setTreeFlattened", flag);
  }

  setShowOffsets(flag: boolean): void {
    this.record("setShowOffsets", flag);
  }

  topTimestamp(): number {
    return this.topTimestampValue;
  }

  fakeCenterTsForBookmark(): number {
    return this.bookmarkCenterTimestamp;
  }

  nodeTop(eventId: string): number {
    return this.nodeTops[eventId] ?? 0;
  }

  calculateIfRequired(): void {
    this.record("calculateIfRequired");
  }

  scrollTopLeftToPoint(x: number, y: number): void {
    this.origin = { x, y };
    this.record("scrollTopLeftToPoint", x, y);
  }

  scrollTopToPoint(y: number): void {
    this.origin = { x: this.origin.x, y };
    this.record("scrollTopToPoint", y);
  }

  scrollToEventsIfOffScreen(ids: string[]): void {
    this.record("scrollToEventsIfOffScreen", ids);
  }

  gotoNextEvent(): void {
    this.record("gotoNextEvent");
  }

  gotoPreviousEvent(): void {
    this.record("gotoPreviousEvent");
  }
}
