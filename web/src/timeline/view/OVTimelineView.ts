// STAND-IN: records what the frame asks of the timeline view and keeps only the state the frame
// reads back (hold count, unit scale, origin, limits). The timeline view proper replaces it.
import { OVCallRecorder } from "../../standin/OVCallRecorder";
import type { OVEvent } from "../model/OVEvent";
import type { OVNodeRef, OVTimelineViewModel } from "./OVTimelineViewModel";
import type { OVRelationshipView } from "./OVRelationshipView";

export class OVTimelineView extends OVCallRecorder {
  element: HTMLElement | null;
  viewModel: OVTimelineViewModel;
  relationshipView: OVRelationshipView | null = null;
  // The real view starts held until its first data arrives.
  holdCount = 1;
  minUnitScale = 0;
  maxUnitScale = Number.MAX_VALUE;
  origin = { x: 0, y: 0 };
  viewport = { width: 800, height: 600 };
  verticalRange = { min: 0, max: 0 };
  horizontalRange = { min: -Number.MAX_VALUE, max: Number.MAX_VALUE };
  physicalScaleFactor = 1;
  isExport = false;
  painter = { transitionDuration: 300, highlightString: "", isExport: false };
  eventTextCalculator: { addEvent: (event: OVEvent) => void };

  constructor(element: HTMLElement | null, viewModel: OVTimelineViewModel) {
    super();
    this.element = element;
    this.viewModel = viewModel;
    this.eventTextCalculator = { addEvent: (event) => this.record("eventTextCalculator.addEvent", event.id) };
  }

  holdRendering(): void {
    this.holdCount++;
    this.record("holdRendering");
  }

  releaseRendering(): void {
    this.holdCount--;
    this.record("releaseRendering");
  }

  setViewMode(mode: string): void {
    this.record("setViewMode", mode);
  }

  setRelationshipView(view: OVRelationshipView): void {
    this.relationshipView = view;
    this.record("setRelationshipView");
  }

  configureForDesktop(): void {
    this.record("configureForDesktop");
  }

  setDisplayTemplateSettings(settings: unknown): void {
    this.record("setDisplayTemplateSettings", settings);
  }

  moreTemplate(event: OVEvent): string {
    return "";
  }

  calculateIfRequired(): void {
    this.record("calculateIfRequired");
  }

  setShowChildNodes(nodeId: string, laneId: string): void {
    this.record("setShowChildNodes", nodeId, laneId);
  }

  setShowMoreEventInfo(nodeId: string, laneId: string): void {
    this.record("setShowMoreEventInfo", nodeId, laneId);
  }

  setDataChanged(): void {
    this.record("setDataChanged");
  }

  setLayoutChanged(): void {
    this.record("setLayoutChanged");
  }

  renderIfRequired(): void {
    this.record("renderIfRequired");
  }

  resizeWindow(): void {
    this.record("resizeWindow");
  }

  setHorizontalRange(min: number, max: number): void {
    this.horizontalRange = { min, max };
    this.record("setHorizontalRange", min, max);
  }

  setExportMode(): void {
    this.isExport = true;
    this.painter.isExport = true;
    this.record("setExportMode");
  }

  scrollTopLeftToPoint(x: number, y: number, animated = false): void {
    this.origin = { x, y };
    this.record("scrollTopLeftToPoint", x, y, animated);
  }

  scrollTopToPoint(y: number): void {
    this.origin = { x: this.origin.x, y };
    this.record("scrollTopToPoint", y);
  }

  scrollPage(direction: number): void {
    this.record("scrollPage", direction);
  }

  scrollToEventsIfOffScreen(ids: string[]): void {
    this.record("scrollToEventsIfOffScreen", ids);
  }

  scrollToNodeIfOffScreen(node: OVNodeRef): void {
    this.record("scrollToNodeIfOffScreen", node);
  }

  scrollToTimestamp(ts: number): void {
    this.record("scrollToTimestamp", ts);
  }

  animateContextBarReturn(x: number, y: number, animated: boolean): void {
    this.record("animateContextBarReturn", x, y, animated);
  }

  zoomToScale(unitScale: number): void {
    this.viewModel.unitScale = unitScale;
    this.record("zoomToScale", unitScale);
  }

  animatedZoomToUnitScale(unitScale: number, milliseconds: number): void {
    this.viewModel.unitScale = unitScale;
    this.record("animatedZoomToUnitScale", unitScale, milliseconds);
  }

  animatedZoomToFit(): void {
    this.record("animatedZoomToFit");
  }

  centerX(): number {
    return this.origin.x + this.viewport.width / 2;
  }

  centerTimestamp(): number {
    return this.centerX() * this.viewModel.unitScale;
  }

  findFirst(text: string, order: unknown): void {
    this.record("findFirst", text, order);
  }

  findNext(): void {
    this.record("findNext");
  }

  // The web copy opens the maker's pages through the view.
  openURL(url: string): void {
    this.record("openURL", url);
  }

  findPrevious(): void {
    this.record("findPrevious");
  }

  expandAllLanes(): void {
    this.record("expandAllLanes");
  }

  collapseAllLanes(): void {
    this.record("collapseAllLanes");
  }

  toggleLane(laneId: string): void {
    this.record("toggleLane", laneId);
  }

  revealChildNode(node: OVNodeRef): void {
    this.record("revealChildNode", node);
  }

  showSelectedEventDetails(): void {
    this.record("showSelectedEventDetails");
  }

  hideSelectedEventDetails(): void {
    this.record("hideSelectedEventDetails");
  }

  hideAllEventDetails(assumeAllOpen: boolean): void {
    this.record("hideAllEventDetails", assumeAllOpen);
  }

  expandSelectedParentEvents(): void {
    this.record("expandSelectedParentEvents");
  }

  collapseSelectedParentEvents(): void {
    this.record("collapseSelectedParentEvents");
  }

  renderJsContextMenuWithItems(items: unknown): void {
    this.record("renderJsContextMenuWithItems", items);
  }
}
