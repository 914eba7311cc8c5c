// Lays the main window out in "bounds", creates the views that live in it and sizes the three
// side panels: sync binder on the left, inspector on the right, filter bar above the canvas.
import { focusedControl } from "../controls/OVFieldFocus";
import { OVFilterBarView } from "../filterbar/OVFilterBarView";
import { OVInspectorModel } from "../inspector/OVInspectorModel";
import { OVInspectorView } from "../inspector/OVInspectorView";
import { OVSyncBinderView } from "../inspector/OVSyncBinderView";
import type { OVTimeline } from "../timeline/model/OVTimeline";
import { OVRelationshipView } from "../timeline/view/OVRelationshipView";
import { OVTimelineView } from "../timeline/view/OVTimelineView";
import { OVTimelineViewModel } from "../timeline/view/OVTimelineViewModel";
import { OVAnimation, animateNumber } from "./OVAnimate";
import { mainWindowLayoutHtml } from "./OVMainWindowLayout";

const kPanelMilliseconds = 300;
const kDefaultInspectorWidth = 350;
const kFilterBarPadding = 9;

function byId(id: string): HTMLElement {
  const element = document.getElementById(id);
  if (!element) throw new Error("The main window layout lacks #" + id);
  return element;
}

function pixels(element: HTMLElement, property: "width" | "height"): number {
  return parseFloat(element.style[property]) || 0;
}

function isWebExport(): boolean {
  return Boolean((window as unknown as { isOrvelWebExport?: boolean }).isOrvelWebExport);
}

export class OVCanvasManager_Mac {
  isExpressMode: boolean;
  isInspectorVisible = false;
  filterBarVisible = false;
  isSyncBinderVisible = false;
  syncBinderWidthWhenOpen = 0;
  // The canvas width as last set: engines differ in which calc() spelling they keep.
  canvasWidth = "";

  timelineView: OVTimelineView;
  relationshipView: OVRelationshipView;
  inspectorView: OVInspectorView;
  filterBarView: OVFilterBarView;
  syncBinderView: OVSyncBinderView;

  bounds: HTMLElement;
  inspector: HTMLElement;
  mainTimelineCanvas: HTMLElement;
  syncBinder: HTMLElement;

  private animations: Partial<Record<"filter" | "inspector" | "syncBinder", OVAnimation>> = {};

  constructor(timeline: OVTimeline, inspectorModel: OVInspectorModel, timelineViewModel: OVTimelineViewModel, isExpressMode = false) {
    // The express inspector is never used by this program; the ordinary one serves both.
    this.isExpressMode = isExpressMode;
    this.bounds = byId("bounds");
    this.bounds.innerHTML = mainWindowLayoutHtml();
    this.inspector = byId("inspector");
    this.mainTimelineCanvas = byId("mainTimelineCanvas");
    this.syncBinder = byId("syncBinder");

    this.relationshipView = new OVRelationshipView(byId("relationshipContentDiv"), timelineViewModel);
    this.timelineView = new OVTimelineView(byId("mainTimelineContentDiv"), timelineViewModel);
    this.inspectorView = new OVInspectorView(this.inspector, inspectorModel, false);
    this.filterBarView = new OVFilterBarView(byId("filterBarDiv"), inspectorModel);
    this.syncBinderView = new OVSyncBinderView(this.syncBinder, timeline);

    this.relationshipView.setInspectorModel(inspectorModel);
    this.timelineView.setRelationshipView(this.relationshipView);
    this.relationshipView.configureForDesktop();
    this.timelineView.configureForDesktop();

    this.syncBinder.style.display = "none";
    for (const content of [byId("mainTimelineContentDiv"), byId("relationshipContentDiv")]) this.leaveFieldsOnPress(content);
  }

  // A click on a view leaves the field or control that has the focus, as a click outside it does
  // anywhere else: the views keep their presses on events from moving the focus (a drag must not
  // select text), which left the focus, and the keys, in the inspector: in a field being edited,
  // or in a ticked box that keeps the next Ctrl+Z from the document. The control is left when the
  // press ends, once the view has taken it: the selection it makes reaches native code before a
  // field's text, whose update would otherwise bring back the selection native code knew until
  // then. The text still goes to the events it was typed for.
  private leaveFieldsOnPress(content: HTMLElement): void {
    content.addEventListener(
      "mousedown",
      () => {
        const control = focusedControl();
        if (!control || content.contains(control)) return;
        const released = () => {
          window.removeEventListener("mouseup", released);
          if (document.activeElement === control) control.blur();
        };
        window.addEventListener("mouseup", released);
      },
      true,
    );
  }

  // Filter bar.

  isFilterBarVisible(): boolean {
    return this.filterBarVisible;
  }

  showFilterBar(animated: boolean): void {
    this.filterBarVisible = true;
    this.adjustFilterBar(animated);
  }

  hideFilterBar(animated: boolean): void {
    this.filterBarVisible = false;
    this.adjustFilterBar(animated);
  }

  // The control inside the bar has its height only once shown, hence the pause.
  adjustFilterBar(animated: boolean): void {
    if (this.filterBarVisible) byId("filterBarDiv").style.display = "";
    setTimeout(() => this.resizeFilterBar(animated), 100);
  }

  resizeFilterBar(animated: boolean): void {
    const bar = byId("filterBarDiv");
    const target = this.filterBarVisible ? this.filterBarView.controlOuterHeight() + kFilterBarPadding : 0;
    const apply = (height: number) => {
      this.timelineView.holdRendering();
      bar.style.height = height + "px";
      bar.style.display = height === 0 ? "none" : "";
      bar.classList.toggle("visibleFilter", this.filterBarVisible && height === target);
      byId("mainTimelineContentDiv").style.top = height + "px";
      byId("relationshipContentDiv").style.top = height + "px";
      this.timelineView.resizeWindow();
      this.timelineView.releaseRendering();
    };
    this.animations.filter?.cancel();
    if (animated) this.animations.filter = animateNumber(pixels(bar, "height"), target, kPanelMilliseconds, apply);
    else apply(target);
  }

  // Inspector.

  showInspector(animated: boolean): void {
    this.isInspectorVisible = true;
    this.adjustInspector(animated);
  }

  hideInspector(animated: boolean): void {
    this.isInspectorVisible = false;
    this.adjustInspector(animated);
  }

  adjustInspector(animated: boolean): void {
    const widthWhenOpen = this.inspectorView.currentWidthWhenOpen() || kDefaultInspectorWidth;
    const target = this.isInspectorVisible ? widthWhenOpen : 0;
    this.animations.inspector?.cancel();
    if (animated) this.animations.inspector = animateNumber(pixels(this.inspector, "width"), target, kPanelMilliseconds, (w) => this.resizeInspector(w));
    else this.resizeInspector(target);
  }

  resizeInspector(width: number): void {
    this.timelineView.holdRendering();
    this.inspector.style.width = width + "px";
    this.setCanvasWidth(pixels(this.syncBinder, "width") + width);
    this.timelineView.resizeWindow();
    this.inspector.style.display = width === 0 ? "none" : "";
    this.inspectorView.resize();
    this.timelineView.releaseRendering();
  }

  // Sync binder.

  showSyncBinder(animated: boolean, width: number): void {
    this.isSyncBinderVisible = true;
    this.syncBinderWidthWhenOpen = width;
    this.adjustSyncBinder(animated);
  }

  hideSyncBinder(animated: boolean): void {
    this.isSyncBinderVisible = false;
    this.adjustSyncBinder(animated);
  }

  adjustSyncBinder(animated: boolean): void {
    const target = this.isSyncBinderVisible ? this.syncBinderWidthWhenOpen : 0;
    this.animations.syncBinder?.cancel();
    if (animated) this.animations.syncBinder = animateNumber(pixels(this.syncBinder, "width"), target, kPanelMilliseconds, (w) => this.resizeSyncBinder(w));
    else this.resizeSyncBinder(target);
  }

  resizeSyncBinder(width: number): void {
    this.timelineView.holdRendering();
    this.syncBinder.style.width = width + "px";
    // The inspector's style sheet keeps it right of the binder in a window too narrow for both.
    this.bounds.style.setProperty("--syncBinderWidth", width + "px");
    this.setCanvasWidth(width + pixels(this.inspector, "width"));
    this.mainTimelineCanvas.style.left = width + "px";
    this.timelineView.resizeWindow();
    this.syncBinder.style.display = width === 0 ? "none" : "";
    this.syncBinderView.resize();
    this.timelineView.releaseRendering();
  }

  private setCanvasWidth(panels: number): void {
    this.canvasWidth = (isWebExport() ? "calc(100% - " : "-webkit-calc(100% - ") + panels + "px)";
    this.mainTimelineCanvas.style.width = this.canvasWidth;
  }

  // Kept for the main app's calls; this layout has nothing to change for them.
  setIsRelationshipView(_flag: boolean): void {}

  setUndoRedoState(_undo: boolean, _redo: boolean): void {}
}
