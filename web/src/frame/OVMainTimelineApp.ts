// The main app of a document window: owns the page's copy of the document, the views, the
// panels and the dialogs, and offers the entry points native code runs in the page.
import $ from "jquery";
import Mousetrap from "mousetrap";
import { OVAddEntityView } from "../dialogs/OVAddEntityView";
import { OVOpenPanels } from "../controls/OVOpenPanels";
import { editingActsOnFocus } from "../controls/OVFieldFocus";
import { OVAddEventView } from "../dialogs/OVAddEventView";
import type { OVDialogView } from "../dialogs/OVDialogView";
import { OVDisplaySettingsView } from "../dialogs/OVDisplaySettingsView";
import { OVEditCalendarView } from "../dialogs/OVEditCalendarView";
import { OVEditTemplateView } from "../dialogs/OVEditTemplateView";
import { OVEmbedInNewParentView } from "../dialogs/OVEmbedInNewParentView";
import { OVEnterDateView } from "../dialogs/OVEnterDateView";
import { OVEnterDurationView } from "../dialogs/OVEnterDurationView";
import { OVEnterNameView } from "../dialogs/OVEnterNameView";
import { OVExportCSVView } from "../dialogs/OVExportCSVView";
import { OVExportImageView } from "../dialogs/OVExportImageView";
import { OVFindReplaceView } from "../dialogs/OVFindReplaceView";
import { OVImportCsvView } from "../dialogs/OVImportCsvView";
import { OVManageEntitiesView } from "../dialogs/OVManageEntitiesView";
import { OVNewParentView } from "../dialogs/OVNewParentView";
import { OVOnboardingView } from "../dialogs/OVOnboardingView";
import { OVPrintView } from "../dialogs/OVPrintView";
import { OVProjectManagerView } from "../dialogs/OVProjectManagerView";
import { OVSyncSettingsView } from "../dialogs/OVSyncSettingsView";
import { OVTagManagerView } from "../dialogs/OVTagManagerView";
import type { OVFilterBarView } from "../filterbar/OVFilterBarView";
import type { OVInspectorModel } from "../inspector/OVInspectorModel";
import type { OVInspectorView } from "../inspector/OVInspectorView";
import type { OVSyncBinderView } from "../inspector/OVSyncBinderView";
import { OVNotificationManager } from "../notifications/OVNotificationManager";
import { OVTimeUnit } from "../timeline/model/OVCalendarParts";
import { OVEvent, OVEventDisplay } from "../timeline/model/OVEvent";
import type { OVTimeline } from "../timeline/model/OVTimeline";
import { OVDisplayConstants } from "../timeline/view/OVDisplayConstants";
import type { OVRelationshipView } from "../timeline/view/OVRelationshipView";
import type { OVTimelineView } from "../timeline/view/OVTimelineView";
import type { OVNodeRef, OVTimelineViewModel } from "../timeline/view/OVTimelineViewModel";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { decodeBase64Json, versionNumberCompare } from "../utilities/OVUtilities";
import { ensureToolbar, toolbarCommandIdentifiers } from "../toolbar/OVToolbarEntry";
import { animateNumber } from "./OVAnimate";
import type { OVCanvasManager_Mac } from "./OVCanvasManager_Mac";
import { OVModalDialog } from "./OVModalDialog";

type Record_ = Record<string, any>;

// The toolbar as the main app drives it; it exists once its module has created it.
export interface OVToolbarFace {
  setDisabled(identifiers: string[], disabled: boolean): void;
  setSelectionCount(count: number): void;
  setState(identifier: string, state: boolean): void;
  focusTextItem(identifier: string): void;
  markErrorTextItem(identifier: string, error: boolean): void;
  setItemSliderValue(identifier: string, unitScale: number): void;
  adjustItemSliderValue(identifier: string, delta: number): void;
  setSliderPositionRange(minimum: number, maximum: number): void;
  updateOptionsForIdentifier(identifier: string, options: unknown[]): void;
}

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId: number;
  isOrvelWebExport: boolean;
  appToolbar?: OVToolbarFace;
  OVConsoleLog?: (text: string) => void;
}

function page(): PageGlobals {
  return window as unknown as PageGlobals;
}

function send(name: string, ...args: unknown[]): void {
  const bridge = page().ApplicationInterface;
  const call = bridge ? bridge[name] : undefined;
  if (typeof call === "function") call.call(bridge, page().timelineDocumentId, ...args);
}

function log(text: string): void {
  const logger = page().OVConsoleLog;
  if (logger) logger(text);
  else console.log(text);
}

// Native code writes flags as 1 or 0 or as true or false.
function flag(value: unknown): boolean {
  return value === true || value === 1 || value === "1" || value === "true";
}

const kReservedEntityNames = ["Event", "Entity", "Tag", "Color", "Parent", "Link", "Any", "All", "Timeline"];
const kAddEntityNote = "NOTE: Entity names must be unique (e.g. Arcs and Characters cannot share a name).";
const kReportMilliseconds = 100;
const kZoomMilliseconds = 500;

interface OVDialog<V> {
  modal: OVModalDialog;
  view: V;
}

export class OVMainTimelineApp {
  timeline: OVTimeline;
  inspectorModel: OVInspectorModel;
  timelineViewModel: OVTimelineViewModel;
  canvasManager: OVCanvasManager_Mac;
  relationshipView: OVRelationshipView;
  timelineView: OVTimelineView;
  inspectorView: OVInspectorView;
  filterBarView: OVFilterBarView;
  syncBinderView: OVSyncBinderView | null;

  firstDataLoad = true;
  displaySettings: Record_ | null = null;
  modalStack: OVModalDialog[] = [];
  isWindows = false;
  isMac = false;
  isIos = false;
  isIpad = false;
  isIphone = false;
  isExpressMode: boolean | undefined;
  isRelationshipView = false;
  notificationManager: OVNotificationManager | null = null;

  private dialogs = new Map<string, OVDialog<OVDialogView>>();
  private unitScaleTimer: ReturnType<typeof setTimeout> | null = null;
  private scrollTimer: ReturnType<typeof setTimeout> | null = null;
  private scrollPoint = { x: 0, y: 0 };

  constructor(platform: string, timeline: OVTimeline, inspectorModel: OVInspectorModel, timelineViewModel: OVTimelineViewModel, canvasManager: OVCanvasManager_Mac) {
    this.setPlatform(platform);
    this.timeline = timeline;
    this.inspectorModel = inspectorModel;
    this.timelineViewModel = timelineViewModel;
    this.canvasManager = canvasManager;
    this.relationshipView = canvasManager.relationshipView;
    this.timelineView = canvasManager.timelineView;
    this.inspectorView = canvasManager.inspectorView;
    this.filterBarView = canvasManager.filterBarView;
    this.syncBinderView = canvasManager.syncBinderView;

    // Events measure their titles and fill their details through the timeline view.
    OVEventDisplay.textMeasurer = (event) => this.timelineView.eventTextCalculator.addEvent(event);
    OVEventDisplay.moreTemplate = (event) => this.timelineView.moreTemplate(event);
    OVEventDisplay.isIos = this.isIos;
    timeline.isIos = this.isIos;

    // Menus and toolbar follow the selection, wherever it changes.
    timeline.on("selectionChanged", () => this.enableToolbarItemsForSelection());

    document.body.classList.remove("welcomeScreen", "loaded");
    document.body.classList.add("mainApp");
    this.switchToTimelineView();
    this.bindKeys();
  }

  private setPlatform(platform: string): void {
    const known = ["windows", "mac", "iPad", "iPhone"].includes(platform) ? platform : "mac";
    this.isWindows = known === "windows";
    this.isMac = known === "mac";
    this.isIpad = known === "iPad";
    this.isIphone = known === "iPhone";
    this.isIos = this.isIpad || this.isIphone;
  }

  setForWindows(): void {
    document.body.classList.add("windows");
    document.body.classList.remove("mac", "ios");
    this.isWindows = true;
    this.isMac = this.isIos = this.isIpad = this.isIphone = false;
    OVEventDisplay.isIos = false;
    this.timeline.isIos = false;
  }

  toolbar(): OVToolbarFace | null {
    return page().appToolbar ?? null;
  }

  currentView(): OVTimelineView | OVRelationshipView {
    return this.isRelationshipView ? this.relationshipView : this.timelineView;
  }

  private animationsOn(): boolean {
    return this.timelineView.painter.transitionDuration > 0;
  }

  // Data and state.

  loadNewData(data: string): void {
    const u = decodeBase64Json(data) as Record_;
    const view = this.timelineView;
    view.holdRendering();

    if (u.displayTemplate) {
      const settings = { ...u.displayTemplate };
      if (this.isIos && !String(settings.skin ?? "").includes("ios")) settings.skin = "ios_blue";
      this.displaySettings = settings;
      OVEventDisplay.showEventId = Boolean(settings.showEventId);
      OVEventDisplay.showDurationInTitle = Boolean(settings.showDurationInTitle);
      view.setDisplayTemplateSettings(settings);
      this.inspectorView.resize();
    }

    this.timeline.update(u);

    let start = { x: 0, y: 0 };
    if (this.firstDataLoad) {
      start = { x: this.timelineViewModel.contentXAverage, y: 0 };
      if (typeof u.unitScale === "number") this.timelineViewModel.unitScale = u.unitScale;
      if (typeof u.startPixel === "number") start.x = u.startPixel;
      if (u.positiveOnly) view.setHorizontalRange(-OVDisplayConstants.laneMarginWidth, Number.MAX_VALUE);
    }

    if (u.calendar || u.timelineType) this.inspectorView.setRangeConversion(this.timeline.rangeConversion);

    const expanded: OVNodeRef[] = u.expandedParents ?? [];
    const showMore: OVNodeRef[] = u.showMoreNodes ?? [];
    if (expanded.length || showMore.length) {
      view.calculateIfRequired();
      for (const node of expanded) view.setShowChildNodes(node.nodeId, node.laneId);
      for (const node of showMore) view.setShowMoreEventInfo(node.nodeId, node.laneId);
    }

    view.setDataChanged();
    view.setLayoutChanged();
    view.renderIfRequired();

    if (this.firstDataLoad) {
      view.scrollTopLeftToPoint(start.x, start.y, false);
      view.animateContextBarReturn(0, 0, false);
    }

    if (u.minUnitScale || u.maxUnitScale) this.applyUnitScaleLimits(u.minUnitScale || view.minUnitScale, u.maxUnitScale || view.maxUnitScale);

    if (this.firstDataLoad) {
      view.releaseRendering();
      this.firstDataLoad = false;
      setTimeout(() => document.body.classList.add("loaded"), 0);
    }
    view.releaseRendering();

    if (u.selectedEvents) {
      const ids: string[] = u.selectedEvents;
      this.timeline.selectEventsWithIDs(ids);
      this.currentView().calculateIfRequired();
      if (ids.length) this.currentView().scrollToEventsIfOffScreen(ids);
    }
  }

  private applyUnitScaleLimits(minimum: number, maximum: number): void {
    const view = this.timelineView;
    const current = this.timelineViewModel.unitScale;
    const target = current < minimum ? minimum : current > maximum ? maximum : null;
    const setLimits = () => {
      view.minUnitScale = minimum;
      view.maxUnitScale = maximum;
    };
    if (this.animationsOn()) {
      if (target !== null) view.animatedZoomToUnitScale(target, 1000);
      setTimeout(setLimits, 1100);
    } else {
      if (target !== null) view.zoomToScale(target);
      setLimits();
    }
    const toolbar = this.toolbar();
    if (toolbar) {
      toolbar.setSliderPositionRange(minimum, maximum);
      this.unitScaleChanged();
    }
  }

  setInspectorTemplate(data: string): void {
    this.inspectorModel.set("template", decodeBase64Json(data));
    const toolbar = this.toolbar();
    if (!toolbar) return;
    const template = this.inspectorModel.get("template") ?? {};
    const types: Record_[] = template.types ?? [];
    // The template data names an entity type's id "typeId".
    const addOptions = types.map((type) => ({ identifier: "addEntity" + type.typeId, text: "Add " + type.name }));
    toolbar.updateOptionsForIdentifier("addEntity", addOptions);
    toolbar.updateOptionsForIdentifier("addEntityMenu", addOptions);
    const laneOptions = [
      { identifier: "laneNone", text: "None", shortcut: "Ctrl+0" },
      { identifier: "-" },
      ...types.map((type, index) => ({ identifier: "lane" + type.name, text: "Group by " + type.name, shortcut: "Ctrl+" + (index + 1) })),
    ];
    toolbar.updateOptionsForIdentifier("lane", laneOptions);
  }

  setInspectorData(data: string): void {
    this.inspectorModel.set("eventData", decodeBase64Json(data));
  }

  setInspectorEntities(data: string): void {
    this.inspectorModel.set("entitiesByType", decodeBase64Json(data));
  }

  setInspectorTags(data: string): void {
    this.inspectorModel.set("tags", decodeBase64Json(data));
  }

  setRecentFiles(data: string): void {
    const toolbar = this.toolbar();
    if (!toolbar) return;
    const files = decodeBase64Json(data) as Record_[];
    toolbar.updateOptionsForIdentifier(
      "openRecent",
      files.map((file, index) => ({ identifier: "openRecent_" + index, text: String(file.name) })),
    );
  }

  configureManageFilterMenu(data: string): void {
    this.filterBarView.configureManageFilterMenu(decodeBase64Json(data) as string);
  }

  // The window sends (Base64 result, no-match flag); with three arguments the second says the
  // data is plain JSON. A search that found nothing, or an emptied field, sends no data: the old
  // highlight goes. The view showing draws its titles again, as neither the selection nor the
  // layout need change with the marks.
  applySearchResult(data: string, ...flags: unknown[]): void {
    const plainText = flags.length >= 2 && flag(flags[0]);
    const isError = flag(flags.length >= 2 ? flags[1] : flags[0]);
    this.toolbar()?.markErrorTextItem("search", isError);
    const result = data ? ((plainText ? JSON.parse(data) : decodeBase64Json(data)) as Record_) : null;
    const highlight = result ? String(result.highlightString ?? "") : "";
    this.timelineView.holdRendering();
    try {
      this.timelineView.painter.highlightString = highlight;
      this.relationshipView.painter.highlightString = highlight;
      this.timelineView.setRenderFlag("data");
      const id = result?.selectEventId;
      if (id && id !== OVEmptyGuidString) {
        this.timeline.clearSelection();
        this.timeline.selectEventWithID(id);
        this.revealEvent(id);
      } else if (result && result.scrollPosition !== undefined && result.scrollPosition !== null) {
        // A date typed goes where the view shown stands: the relationship view has its own rows.
        // The page's own search sends no position (null) when it found nothing.
        this.currentView().scrollToTimestamp(result.scrollPosition);
      }
    } finally {
      this.timelineView.releaseRendering();
    }
  }

  selectAndScrollToEvents(idsText: string): void {
    const ids = String(idsText ?? "")
      .split(",")
      .filter((id) => id.length > 0);
    this.timelineView.holdRendering();
    this.timeline.selectEventsWithIDs(ids);
    for (const id of ids) this.revealEvent(id);
    this.timelineView.releaseRendering();
    if (ids.length > 1) this.currentView().scrollToEventsIfOffScreen(ids);
  }

  // Opens the event's lane when collapsed and brings the event's node into the layout, and into
  // sight in the view shown.
  private revealEvent(id: string): void {
    const node = this.timelineViewModel.nodeForEventId(id);
    if (!node) return;
    const laneIds = this.timeline.get("laneIds") ?? {};
    if (laneIds[node.laneId]) this.timelineView.toggleLane(node.laneId);
    this.timelineView.revealChildNode(node);
    if (!this.isRelationshipView) return;
    // Rendering may be held: the rows are laid out again first when the reveal changed them.
    this.timelineView.calculateIfRequired();
    this.relationshipView.scrollToNodeIfOffScreen(node);
  }

  // Views and panels.

  switchToTimelineView(): void {
    this.switchView(false);
  }

  switchToRelationshipView(): void {
    this.switchView(true);
  }

  private switchView(relationship: boolean): void {
    const view = this.timelineView;
    view.holdRendering();
    view.setViewMode(relationship ? "relationship" : "timeline");
    this.relationshipView.toggleView(relationship);
    this.isRelationshipView = relationship;
    if (!this.firstDataLoad) {
      if (!relationship) view.resizeWindow();
      this.currentView().calculateIfRequired();
      this.currentView().scrollToEventsIfOffScreen(this.timeline.selectedEvents);
    }
    view.releaseRendering();
    this.canvasManager.setIsRelationshipView(relationship);
    const toolbar = this.toolbar();
    if (toolbar) {
      toolbar.setState("timelineView", !relationship);
      toolbar.setState("relationshipView", relationship);
      toolbar.setDisabled(["zoom", "zoomIn", "zoomOut"], relationship);
    }
    if (!this.firstDataLoad) this.sendAllDimensionsToAppInterface();
  }

  setRelationshipViewTreeFlattened(value: unknown): void {
    this.relationshipView.setTreeFlattened(flag(value));
  }

  setRelationshipViewShowOffsets(value: unknown): void {
    this.relationshipView.setShowOffsets(flag(value));
  }

  zoomIn(): void {
    this.toolbar()?.adjustItemSliderValue("zoom", 10);
  }

  zoomOut(): void {
    this.toolbar()?.adjustItemSliderValue("zoom", -10);
  }

  zoomToFit(): void {
    this.timelineView.animatedZoomToFit();
  }

  expandAllLanes(): void {
    this.timelineView.expandAllLanes();
  }

  collapseAllLanes(): void {
    this.timelineView.collapseAllLanes();
  }

  showSelectedEventDetails(): void {
    this.timelineView.showSelectedEventDetails();
  }

  hideSelectedEventDetails(): void {
    this.timelineView.hideSelectedEventDetails();
  }

  expandSelectedParentEvents(): void {
    this.timelineView.expandSelectedParentEvents();
  }

  collapseSelectedParentEvents(): void {
    this.timelineView.collapseSelectedParentEvents();
  }

  hideAllEventDetails(): void {
    this.timelineView.hideAllEventDetails(this.assumeAllEventsOpen());
  }

  selectAll(): void {
    this.timelineViewModel.selectAll(this.assumeAllEventsOpen());
  }

  selectAllBefore(): void {
    this.timelineViewModel.selectAllBefore(this.assumeAllEventsOpen(), this.nodeOrdering());
  }

  selectAllAfter(): void {
    this.timelineViewModel.selectAllAfter(this.assumeAllEventsOpen(), this.nodeOrdering());
  }

  selectNextEvent(): void {
    const node = this.timelineViewModel.selectNextEvent(this.assumeAllEventsOpen(), this.nodeOrdering());
    if (node) this.currentView().scrollToNodeIfOffScreen(node);
  }

  selectPreviousEvent(): void {
    const node = this.timelineViewModel.selectPreviousEvent(this.assumeAllEventsOpen(), this.nodeOrdering());
    if (node) this.currentView().scrollToNodeIfOffScreen(node);
  }

  revealInTimeline(): void {
    if (this.timeline.selectedEvents.length > 0) this.currentView().scrollToEventsIfOffScreen(this.timeline.selectedEvents);
  }

  showFilterBar(animated: unknown): void {
    this.canvasManager.showFilterBar(flag(animated));
    this.toolbar()?.setState("filter", true);
  }

  hideFilterBar(animated: unknown): void {
    this.canvasManager.hideFilterBar(flag(animated));
    this.toolbar()?.setState("filter", false);
  }

  showInspector(animated: unknown): void {
    this.canvasManager.showInspector(flag(animated));
    this.toolbar()?.setState("inspector", true);
  }

  hideInspector(animated: unknown): void {
    this.canvasManager.hideInspector(flag(animated));
    this.toolbar()?.setState("inspector", false);
  }

  setInspectorWidthWhenOpen(width: number): void {
    this.inspectorView.setWidthWhenOpen(Number(width));
  }

  showSyncBinder(animated: unknown, width: number, data: string, errorMessage: string, isError: unknown): void {
    const binder = this.syncBinderView;
    if (!binder) return;
    binder.setSyncData(binderData(data));
    if (errorMessage) binder.setErrorMessage(errorMessage, flag(isError));
    this.canvasManager.showSyncBinder(flag(animated), Number(width));
  }

  hideSyncBinder(animated: unknown): void {
    if (!this.syncBinderView) return;
    this.canvasManager.hideSyncBinder(flag(animated));
  }

  updateSyncData(data: string): void {
    const binder = this.syncBinderView;
    if (!binder) return;
    const decoded = binderData(data);
    // An answer without data leaves the panel as it is, its message included.
    if (decoded === "") return;
    binder.setErrorMessage("", false);
    binder.setSyncData(decoded);
  }

  updateSyncErrorMessage(message: string, isError: unknown): void {
    this.syncBinderView?.setErrorMessage(message, flag(isError));
  }

  setSyncBinderIsLoading(): void {
    this.syncBinderView?.setSyncBinderIsLoading();
  }

  expandSyncItemInBinder(id: string): void {
    this.syncBinderView?.expandItemInBinder(id);
  }

  collapseSyncItemInBinder(id: string): void {
    this.syncBinderView?.collapseItemInBinder(id);
  }

  editSyncItemInBinder(id: string): void {
    this.syncBinderView?.editItemInBinder(id);
  }

  showSyncLinkPopover(id: string): void {
    this.syncBinderView?.showLinkEventPopoverForItem(id);
  }

  renderSyncContextMenu(items: unknown): void {
    this.syncBinderView?.renderJsContextMenuWithItems(items);
  }

  renderDefaultContextMenu(items: unknown): void {
    this.timelineView.renderJsContextMenuWithItems(items);
  }

  // Dialogs.

  // The dialog on an element, created with its view on first use.
  private dialog<V extends OVDialogView>(id: string, View: new (element: HTMLElement) => V, created?: (view: V) => void): OVDialog<V> {
    let dialog = this.dialogs.get(id) as OVDialog<V> | undefined;
    if (!dialog) {
      const element = document.getElementById(id);
      if (!element) throw new Error("The main window layout lacks #" + id);
      dialog = { modal: new OVModalDialog(element), view: new View(element) };
      this.dialogs.set(id, dialog);
      created?.(dialog.view);
    }
    return dialog;
  }

  dialogView<V extends OVDialogView = OVDialogView>(id: string): V | null {
    return (this.dialogs.get(id)?.view as V | undefined) ?? null;
  }

  modalFor(id: string): OVModalDialog | null {
    return this.dialogs.get(id)?.modal ?? null;
  }

  private open<V extends OVDialogView>(id: string, View: new (element: HTMLElement) => V, prepare: (view: V) => void, over = false, created?: (view: V) => void): V {
    const dialog = this.dialog(id, View, created);
    if (this.waitsForAnswer(dialog.modal, over)) return dialog.view;
    prepare(dialog.view);
    this.showModal(dialog.modal, over);
    return dialog.view;
  }

  showAddEventModal(): void {
    this.open("addEventModal", OVAddEventView, (view) => {
      view.setRangeConversion(this.timeline.rangeConversion);
      view.resetForm(this.defaultPosition(), OVEmptyGuidString, OVEmptyGuidString);
    });
  }

  showAddEntityModal(typeId: string): void {
    this.open("addEntityModal", OVAddEntityView, (view) => {
      view.setTypeId(typeId);
      view.setRangeConversion(this.timeline.rangeConversion);
      view.setValidatorFunction((name) => this.isValidNewEntityName(name));
      view.setWindowTitle("Add Entity");
      view.setWindowBelowMessage(kAddEntityNote);
      view.resetForm();
    });
  }

  showFindReplaceModal(): void {
    this.open("findReplaceModal", OVFindReplaceView, (view) => view.resetForm());
  }

  showEmbedInNewParentModal(): void {
    this.open("embedInNewParentModal", OVEmbedInNewParentView, (view) => view.resetForm(OVEmptyGuidString));
  }

  showManageEntitiesModal(): void {
    const view = this.open("manageEntitiesModal", OVManageEntitiesView, (view) => {
      view.setRangeConversion(this.timeline.rangeConversion);
      view.updateDetailFields();
    });
    setTimeout(() => view.immediateUpdateExpandedGroupHeight(), 250);
  }

  showEditTemplateModal(): void {
    this.open("editTemplateModal", OVEditTemplateView, (view) => {
      view.grabInitialTemplate(this.inspectorModel.get("template"));
      view.setAllowEditCalendar(this.timeline.events().length === 0 && this.timeline.entities().length === 0);
    });
  }

  showDisplaySettingsModal(): void {
    this.open("displaySettingsModal", OVDisplaySettingsView, (view) => view.setDisplayTemplateSettings(this.displaySettings));
  }

  showTagManagerModal(data: string): void {
    this.open("tagManagerModal", OVTagManagerView, (view) => view.setTags(decodeBase64Json(data)));
  }

  showSyncSettingsModal(data: string): void {
    this.open("syncSettingsModal", OVSyncSettingsView, (view) => view.setScrivenerFields(decodeBase64Json(data)));
  }

  showSyncManagerModal(data: string): void {
    this.open("syncManagerModal", OVProjectManagerView, (view) => view.setProjects(decodeBase64Json(data)));
  }

  updateSyncManagerModal(data: string): void {
    this.dialogView<OVProjectManagerView>("syncManagerModal")?.setProjects(decodeBase64Json(data));
  }

  showSyncItemStatusModal(data: string): void {
    this.syncBinderView?.showItemStatusPopover(decodeBase64Json(data));
  }

  showAddBookmarkModal(): void {
    this.open("enterNameModal", OVEnterNameView, (view) => {
      view.setWindowTitle("Add Bookmark");
      view.setWindowAboveMessage("");
      view.setWindowBelowMessage("");
      view.setCallback((name: string) => this.addBookmark(name));
      view.resetForm();
    });
  }

  showShiftEventsModal(): void {
    this.open(
      "enterDurationModal",
      OVEnterDurationView,
      (view) => {
        view.setWindowTitle("Shift Events By...");
        view.setRangeConversion(this.timeline.rangeConversion);
        view.setCallback((duration: unknown) => send("moveSelectedEventsByDuration", duration));
        view.resetForm();
      },
      true,
    );
  }

  showExportCSV(): void {
    this.open("exportCsvModal", OVExportCSVView, (view) => view.resetForm());
  }

  showExportImage(): void {
    this.open("exportImageModal", OVExportImageView, (view) => view.calculateRangeOnShow(), false, (view) => view.setRangeConversion(this.timeline.rangeConversion));
  }

  showPrint(): void {
    this.open("printModal", OVPrintView, (view) => view.calculateRangeOnShow(), false, (view) => view.setRangeConversion(this.timeline.rangeConversion));
  }

  showImportCsvFirstModal(): void {
    this.open("importCsvModal", OVImportCsvView, (view) => view.configureAsPage1());
  }

  showImportCsvSecondModal(data: string): void {
    if (!data) return;
    const view = this.dialogView<OVImportCsvView>("importCsvModal");
    if (!view) {
      log("attempting to show Csv Second page when first page was never shown");
      return;
    }
    const pair = decodeBase64Json(data) as unknown[];
    view.configureAsPage2(pair[0], pair[1]);
  }

  showOnboardingModal(category: string): void {
    this.open("onboardingModal", OVOnboardingView, (view) => view.configureForCategory(category));
  }

  showNotifications(): void {
    this.notificationManager ??= new OVNotificationManager(this.timeline);
    this.notificationManager.show();
  }

  showSaveFilterModal(): void {
    this.open("enterNameModal", OVEnterNameView, (view) => {
      view.setWindowTitle("Save Filter As...");
      view.setWindowAboveMessage("");
      view.setWindowBelowMessage("");
      view.setCallback((name: string) => send("saveFilterWithName", name));
      view.resetForm();
    });
  }

  showSaveCustomTemplateModal(callback: (name: string) => void): void {
    this.open(
      "enterNameModal",
      OVEnterNameView,
      (view) => {
        view.setWindowTitle("Save As Custom Template");
        view.setWindowAboveMessage("");
        view.setWindowBelowMessage("Note: Your current event display layout will be saved with the template.");
        view.setCallback(callback);
        view.resetForm();
      },
      true,
    );
  }

  showZeroDateModal(callback: (...args: unknown[]) => void, validator: (text: string) => boolean, rangeConversion: unknown, timestamp: number, precision: unknown, above: string, below: string): void {
    this.open(
      "enterDateModal",
      OVEnterDateView,
      (view) => {
        view.setWindowTitle("Change Calendar Type");
        view.setWindowAboveMessage(above);
        view.setWindowBelowMessage(below);
        view.setCallback(callback);
        view.setValidatorFunction(validator);
        view.setRangeConversion(rangeConversion);
        view.setTimestamp(timestamp, precision);
        view.resetForm();
      },
      true,
    );
  }

  showEditCalendarModal(model: unknown, callback: (...args: unknown[]) => void): void {
    this.open(
      "editCalendarModal",
      OVEditCalendarView,
      (view) => {
        view.grabInitialCalendar(model);
        view.setCompletionCallback(callback);
      },
      true,
    );
  }

  showNewParentPromptIfNeeded(eventId: string, callback: (answer: boolean) => void): void {
    const event = this.timeline.findEvent(eventId);
    if (!event || event.children.length > 0) {
      callback(false);
      return;
    }
    this.open(
      "newParentModal",
      OVNewParentView,
      (view) => {
        view.setCallback(callback);
        view.setParentEventTitle(String(event.get("title") ?? ""));
      },
      true,
    );
  }

  // The modal stack: dialogs open one over another only where asked; native code hears when the
  // first opens and when the last closes.
  showModal(modal: OVModalDialog, over = false): void {
    if (page().isOrvelWebExport || this.waitsForAnswer(modal, over)) return;
    const top = this.modalStack[this.modalStack.length - 1];
    if (!over && top && top !== modal) top.hide();
    if (!this.modalStack.includes(modal)) this.modalStack.push(modal);
    if (!modal.isShown) $(modal.element).one("hidden.bs.modal", () => this.modalClosed(modal));
    modal.show();
    send("modalOpened");
  }

  // A dialog that would take the place of a question that must be answered is not shown: the
  // question stays in front until it is answered, as a message box would.
  private waitsForAnswer(modal: OVModalDialog, over: boolean): boolean {
    const top = this.modalStack[this.modalStack.length - 1];
    return !over && !!top && top !== modal && top.isShown && top.mustBeAnswered;
  }

  modalClosed(modal: OVModalDialog): void {
    this.modalStack = this.modalStack.filter((open) => open !== modal);
    // A panel still open (a popover over the page) announces the last close itself.
    if (this.modalStack.length === 0 && OVOpenPanels.count === 0) send("lastModalClosed");
  }

  removeExistingModal(): void {
    this.modalStack[this.modalStack.length - 1]?.hide();
  }

  signalPopoverOpened(): void {
    send("modalOpened");
  }

  signalPopoverClosed(): void {
    send("lastModalClosed");
  }

  // A new entity's name must be unique among entities and none of the words filters use.
  isValidNewEntityName(name: string): boolean {
    if (!name) return false;
    if (kReservedEntityNames.includes(name)) return false;
    return !this.timeline.entities().models.some((entity) => entity.get("name") === name);
  }

  private addBookmark(name: string): void {
    const unitScale = this.getUnitScale();
    if (!this.isRelationshipView) {
      send("addBookmark", name, this.timelineView.centerX() * unitScale, unitScale);
      return;
    }
    const centre = this.relationshipView.fakeCenterTsForBookmark();
    if (typeof centre !== "number" || Number.isNaN(centre)) return;
    send("addBookmark", name, centre, unitScale);
  }

  // Export and rendering.

  holdRendering(): void {
    this.timelineView.holdRendering();
  }

  releaseRendering(): void {
    this.timelineView.releaseRendering();
  }

  setForExport(): void {
    const view = this.timelineView;
    view.painter.transitionDuration = 0;
    view.setExportMode();
    document.body.classList.add("export");
    // Its bookmark buttons mean nothing on paper or in a picture.
    document.getElementById("bookmarks")?.style.setProperty("display", "none");
    this.canvasManager.hideFilterBar(false);
    this.canvasManager.hideInspector(false);
    this.canvasManager.hideSyncBinder(false);
  }

  // Every position is divided by the unit scale, so only a finite number above 0 is taken.
  setUnitScale(value: unknown): void {
    const target = Number(value);
    if (!Number.isFinite(target) || target <= 0) return;
    const view = this.timelineView;
    view.holdRendering();
    if (!this.animationsOn()) {
      view.zoomToScale(target);
      this.unitScaleChanged();
    } else {
      animateNumber(this.timelineViewModel.unitScale, target, kZoomMilliseconds, (scale) => {
        view.zoomToScale(scale);
        this.unitScaleChanged();
      });
    }
    view.releaseRendering();
  }

  setScrollPosition(x: unknown, y: unknown): void {
    this.currentView().scrollTopLeftToPoint(Number(x), Number(y));
    this.scrollPositionChanged();
  }

  setDocumentSize(width: unknown, height: unknown): void {
    for (const element of [document.body, document.getElementById("bounds")]) {
      if (!element) continue;
      element.style.width = Number(width) + "px";
      element.style.height = Number(height) + "px";
    }
    this.timelineView.resizeWindow();
  }

  reportExportSetupCompletion(): void {
    send("exportSetupComplete", this.timelineHeight() * this.timelineView.physicalScaleFactor);
  }

  // Reports: native code stores the unit scale and scroll position with the document, so each
  // is sent once the changes pause for 100 ms.

  unitScaleChanged(): void {
    this.toolbar()?.setItemSliderValue("zoom", this.getUnitScale());
    if (this.unitScaleTimer !== null) clearTimeout(this.unitScaleTimer);
    this.unitScaleTimer = setTimeout(() => {
      this.unitScaleTimer = null;
      send("setUnitScale", String(this.getUnitScale()));
      this.sendAllDimensionsToAppInterface();
    }, kReportMilliseconds);
  }

  scrollPositionChanged(): void {
    const origin = this.currentView().origin;
    this.scrollPoint = { x: origin.x, y: origin.y };
    if (this.scrollTimer !== null) clearTimeout(this.scrollTimer);
    this.scrollTimer = setTimeout(() => {
      this.scrollTimer = null;
      send("setScrollPosition", String(this.scrollPoint.x), String(this.scrollPoint.y));
      this.sendAllDimensionsToAppInterface();
    }, kReportMilliseconds);
  }

  // Only the iOS platform wants the dimensions; on Windows nothing is sent.
  sendAllDimensionsToAppInterface(): void {
    if (!this.isIos) return;
    const view = this.currentView();
    const viewport = view.viewport;
    send(
      "setScrollDimensions",
      String(this.getEarliestEventPixel()),
      String(this.getLatestEventPixel()),
      String(this.timelineHeight()),
      String(viewport.width),
      String(viewport.height),
      String(view.origin.x),
      String(view.origin.y),
    );
  }

  // Toolbar.

  // The toolbar is made once per page; a welcome screen before may have made it already.
  createToolbar(): void {
    const toolbar = ensureToolbar(false);
    document.getElementById("bounds")?.classList.add("underToolbar");
    toolbar.setDisabled(toolbarCommandIdentifiers(toolbar.toolbarCommands), false);
    toolbar.setDisabled(toolbarCommandIdentifiers(toolbar.toolbarCommands[0]?.options ?? []), false);
    toolbar.setDisabled(toolbar.menuCommands.flatMap((menu) => toolbarCommandIdentifiers(menu.options ?? [])), false);
    toolbar.setDisabled(["findPrevious", "findNext", "syncClose"], true);
    this.enableToolbarItemsForSelection();
  }

  createWebToolbar(): void {
    ensureToolbar(true);
    document.getElementById("bounds")?.classList.add("webUnderToolbar");
    this.enableToolbarItemsForSelection();
    if (page().isOrvelWebExport && navigator.appVersion.includes("Mac")) {
      document.body.classList.remove("windows");
      document.body.classList.add("mac");
    }
  }

  // The web copy has no program behind it, so the buttons that would ask it for an edit go. The
  // views are built before the page learns it is the web copy, so their own checks come too late.
  disableNonWebElements(): void {
    for (const selector of ["#bookmarks .bookmarkAdd", ".relationshipSettingsCog"])
      document.querySelectorAll<HTMLElement>(selector).forEach((element) => (element.style.display = "none"));
  }

  enableToolbarItem(identifier: string): void {
    const toolbar = this.toolbar();
    if (!toolbar) return log("enableToolbarItem FAILED because toolbar does not exist yet");
    toolbar.setDisabled([identifier], false);
  }

  disableToolbarItem(identifier: string): void {
    const toolbar = this.toolbar();
    if (!toolbar) return log("disableToolbarItem FAILED because toolbar does not exist yet");
    toolbar.setDisabled([identifier], true);
  }

  setToolbarItemState(identifier: string, state: unknown): void {
    const toolbar = this.toolbar();
    if (!toolbar) return log("setToolbarItemState FAILED because toolbar does not exist yet");
    toolbar.setState(identifier, flag(state));
  }

  bulkSetToolbarItemsEnabledState(states: string | Record<string, boolean>): void {
    const toolbar = this.toolbar();
    if (!toolbar) return log("setToolbarItemState FAILED because toolbar does not exist yet");
    const map = typeof states === "string" ? (JSON.parse(states) as Record<string, boolean>) : states;
    for (const [identifier, enabled] of Object.entries(map)) toolbar.setDisabled([identifier], !enabled);
  }

  focusToolbarSearch(): void {
    this.toolbar()?.focusTextItem("search");
  }

  enableToolbarItemsForSelection(): void {
    this.toolbar()?.setSelectionCount(this.timeline.selectedEvents.length);
  }

  // Operations other page modules use.

  adjustFilterBar(animated: boolean): void {
    this.canvasManager.adjustFilterBar(animated);
  }

  resizeInspector(width: number): void {
    this.canvasManager.resizeInspector(width);
  }

  resizeSyncBinder(width: number): void {
    this.canvasManager.resizeSyncBinder(width);
  }

  getUnitScale(): number {
    return this.timelineViewModel.unitScale;
  }

  pixelForTimestamp(ts: number): number {
    return ts / this.getUnitScale();
  }

  getEarliestEventPixel(): number {
    if (this.isRelationshipView) return this.relationshipView.horizontalRange.min;
    return this.timelineViewModel.earliestEventPixel - 20;
  }

  getLatestEventPixel(): number {
    if (this.isRelationshipView) return this.relationshipView.horizontalRange.max;
    return this.timelineViewModel.latestEventPixel + 20;
  }

  timelineHeight(): number {
    const header = this.isRelationshipView ? OVDisplayConstants.relationshipViewEntityHeaderHeight : OVDisplayConstants.timeHeaderHeight;
    return (this.timelineViewModel.lastLaneBottom ?? 0) + header;
  }

  private exportExtraHeight(): number {
    return OVDisplayConstants.timeHeaderHeight + OVDisplayConstants.contextHeight + OVDisplayConstants.bookmarksBarHeight;
  }

  getTimelineHeightForExport(): number {
    return this.timelineHeight() + this.exportExtraHeight();
  }

  getViewportSizeAsSizeForExport(): { width: number; height: number } {
    const viewport = this.currentView().viewport;
    if (this.isRelationshipView) return { width: viewport.width, height: viewport.height };
    return { width: viewport.width, height: viewport.height + this.exportExtraHeight() };
  }

  // A timeline view still moving (to an added event, a date gone to, a bookmark) is put where it
  // stops first: the date then stays the one at the centre while the dialog that takes it is open.
  // The centre comes back through pixels a hair off: a date gone to would floor to the second
  // before it, so it is rounded to the nearest second.
  defaultTimestamp(): number {
    if (this.isRelationshipView) return this.relationshipView.topTimestamp();
    this.timelineView.finishMoving();
    return Math.round(this.timelineView.centerTimestamp());
  }

  // Where a new event goes: the default position, as a date at second precision on a date
  // timeline.
  defaultPosition(): unknown {
    const ts = this.defaultTimestamp();
    const conversion = this.timeline.rangeConversion;
    if (conversion && conversion.isDate()) return conversion.valueFromTimestamp(ts, OVTimeUnit.SECOND);
    return ts;
  }

  defaultRangeString(): string {
    const conversion = this.timeline.rangeConversion;
    const ts = this.defaultTimestamp();
    if (!conversion) return String(ts);
    return conversion.naturalStringFromValue(conversion.valueFromTimestamp(ts));
  }

  findFirst(text: string): void {
    const flattened = this.isRelationshipView && this.relationshipView.isTreeFlattened;
    this.timelineView.findFirst(text, flattened ? null : displayIdOrder);
  }

  assumeAllEventsOpen(): boolean {
    return this.isRelationshipView && this.relationshipView.isTreeFlattened;
  }

  // How "before", "after", "next" and "previous" order events: down the flattened relationship
  // view as drawn, otherwise by display id.
  nodeOrdering(): (a: OVEvent, b: OVEvent) => number {
    if (this.assumeAllEventsOpen()) {
      // The rows are placed once: a sort compares each event many times.
      const tops = this.relationshipView.rowTops();
      const top = (event: OVEvent) => tops.get(String(event.id)) ?? 0;
      return (a, b) => top(a) - top(b);
    }
    return displayIdOrder;
  }

  formInputHasFocus(): boolean {
    return editingActsOnFocus();
  }

  // Keys: each handler returns false so the browser does nothing more.

  // Public: the toolbar binds these again after it has reset every key binding.
  bindKeys(): void {
    Mousetrap.bind("home", () => this.homeKey());
    Mousetrap.bind("end", () => this.endKey());
    Mousetrap.bind("pageup", () => this.pageUpKey());
    Mousetrap.bind("pagedown", () => this.pageDownKey());
  }

  homeKey(): boolean {
    const view = this.currentView();
    view.scrollTopToPoint(view.verticalRange.min);
    return false;
  }

  endKey(): boolean {
    const view = this.currentView();
    view.scrollTopToPoint(view.verticalRange.max);
    return false;
  }

  pageUpKey(): boolean {
    if (this.isRelationshipView) this.relationshipView.gotoPreviousEvent();
    else this.timelineView.scrollPage(-1);
    return false;
  }

  pageDownKey(): boolean {
    if (this.isRelationshipView) this.relationshipView.gotoNextEvent();
    else this.timelineView.scrollPage(1);
    return false;
  }
}

// Native code sends an empty text when it has no binder to show (a project that failed to open).
function binderData(data: string): unknown {
  return data ? decodeBase64Json(data) : "";
}

function displayIdOrder(a: OVEvent, b: OVEvent): number {
  return versionNumberCompare(String(a.get("displayId") ?? ""), String(b.get("displayId") ?? ""));
}
