// The inspector: the side panel that shows and edits the selected events. Its top box holds the
// header, title, colour and parent; below it four tabs. It follows the inspector model and turns
// every edit into one bridge call; it keeps nothing but what is being edited at the moment.
import { OVColorDropdown } from "../controls/OVColorDropdown";
import { OVSearchDropdown } from "../controls/OVSearchDropdown";
import type { OVRangeConversion } from "../timeline/OVRangeConversion";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { el, mainApp, sendToNative } from "./OVInspectorBridge";
import { OVInspectorEventIndex } from "./OVInspectorEventIndex";
import { inspectorIcon } from "./OVInspectorIcons";
import { OVInspectorLinkPageView } from "./OVInspectorLinkPageView";
import type { OVInspectorModel, OVRecord } from "./OVInspectorModel";
import { OVInspectorPropertyPageView } from "./OVInspectorPropertyPageView";
import { OVInspectorRangePageView } from "./OVInspectorRangePageView";
import { OVInspectorRolePageView } from "./OVInspectorRolePageView";

export const kMinimumWidth = 200;
export const kMaximumWidth = 400;
// Below this width (at display size 100) the fields stack under their labels.
export const kStackedWidth = 280;
const kMostLinkedIds = 5;

export function clampWidth(width: number): number {
  return Math.min(kMaximumWidth, Math.max(kMinimumWidth, width));
}

export type OVInspectorTab = "range" | "values" | "roles" | "links";

interface PendingTitle {
  text: string;
  ids: string;
  // The title shown before the typing: that of every selected event, or empty.
  before: string;
}

export class OVInspectorView {
  element: HTMLElement | null;
  model: OVInspectorModel;
  isExpress: boolean;
  // The width the user last gave the open inspector; 0 until known.
  widthWhenOpen = 0;
  rangeConversion: OVRangeConversion | null = null;

  root: HTMLElement;
  header: HTMLElement;
  titleInput: HTMLInputElement;
  colorDropdown: OVColorDropdown;
  parentDropdown: OVSearchDropdown;
  tabButtons = new Map<OVInspectorTab, HTMLElement>();
  currentTab: OVInspectorTab = "range";
  rangePage: OVInspectorRangePageView;
  propertyPage: OVInspectorPropertyPageView;
  rolePage: OVInspectorRolePageView;
  linkPage: OVInspectorLinkPageView;
  index: OVInspectorEventIndex = new OVInspectorEventIndex(null);
  // The index is made again only after the page's timeline took an update.
  private indexStale = true;
  pendingTitle: PendingTitle | null = null;
  private pages = new Map<OVInspectorTab, HTMLElement>();
  private grabber: HTMLElement;

  // The express inspector is never used on this platform: the flag is kept for the frame only.
  constructor(element: HTMLElement | null, model: OVInspectorModel, isExpress = false) {
    this.element = element;
    this.model = model;
    this.isExpress = isExpress;

    this.root = el("div", "ovInspector");
    this.grabber = el("div", "ovInspectorGrabber");
    const top = el("div", "ovInspectorTop");
    const headerRow = el("div", "ovInspectorHeaderRow");
    const close = el("button", "ovInspectorClose");
    close.setAttribute("type", "button");
    close.title = "Close";
    close.append(inspectorIcon("ovInspectorArrow"));
    close.addEventListener("click", () => sendToNative("closeInspector"));
    this.header = el("div", "ovInspectorHeader");
    headerRow.append(close, this.header);

    this.titleInput = el("input", "ovInspectorInput ovInspectorTitle");
    this.titleInput.type = "text";
    this.titleInput.addEventListener("input", () => this.titleTyped());
    this.titleInput.addEventListener("blur", () => this.titleLeft());
    this.titleInput.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        this.titleInput.blur();
      }
    });
    this.colorDropdown = new OVColorDropdown();
    this.colorDropdown.setPlaceholder("No Color");
    this.colorDropdown.on("change", (name: string) => sendToNative("setSelectedEventsColor", this.ids(), name));
    this.parentDropdown = new OVSearchDropdown();
    this.parentDropdown.setWordByWordSearch(true);
    this.parentDropdown.setPlaceholder("No Parent");
    this.parentDropdown.on("change", (parentId: string) => this.parentChosen(parentId));

    const field = (label: string, control: HTMLElement, className: string) => {
      const row = el("div", "ovInspectorField " + className);
      row.append(el("label", "ovInspectorLabel", label), control);
      return row;
    };
    top.append(headerRow, field("Title", this.titleInput, "ovInspectorTitleRow"), field("Color", this.colorDropdown.element, "ovInspectorColorRow"), field("Parent", this.parentDropdown.element, "ovInspectorParentRow"));

    const tabs = el("div", "ovInspectorTabs");
    const pageHolder = el("div", "ovInspectorPages");
    this.rangePage = new OVInspectorRangePageView(model);
    this.propertyPage = new OVInspectorPropertyPageView(model);
    this.rolePage = new OVInspectorRolePageView(model);
    this.linkPage = new OVInspectorLinkPageView(model);
    const tabTable: [OVInspectorTab, string, string, HTMLElement][] = [
      ["range", "Range", "ovInspectorFlag", this.rangePage.element],
      ["values", "Values", "ovInspectorTags", this.propertyPage.element],
      ["roles", "Roles", "ovInspectorUsers", this.rolePage.element],
      ["links", "Links", "ovInspectorLink", this.linkPage.element],
    ];
    for (const [tab, label, icon, page] of tabTable) {
      const button = el("button", "ovInspectorTab");
      button.setAttribute("type", "button");
      button.dataset.tab = tab;
      button.append(inspectorIcon(icon), el("span", "ovInspectorTabLabel", label));
      button.addEventListener("click", () => this.showTab(tab));
      tabs.append(button);
      this.tabButtons.set(tab, button);
      this.pages.set(tab, page);
      pageHolder.append(page);
    }
    this.root.append(this.grabber, top, tabs, pageHolder);
    this.element?.replaceChildren(this.root);
    this.bindResizing();

    model.on("change:template", () => this.templateChanged());
    model.on("change:eventData", () => this.eventDataChanged());
    model.on("change:entitiesByType", () => this.rolePage.refresh());
    model.timeline?.on?.("nodeLayoutRequired", () => (this.indexStale = true));
    this.templateChanged();
    this.showTab("range");
  }

  private data(): OVRecord {
    return this.model.eventData();
  }

  private ids(): string {
    return this.model.eventIds().join(",");
  }

  // Model changes.

  templateChanged(): void {
    this.colorDropdown.setColors(this.model.template().colors ?? []);
    this.propertyPage.rebuild();
    this.rolePage.rebuild();
    this.render();
  }

  eventDataChanged(): void {
    // What was typed belongs to the events selected when it was typed.
    this.sendPendingTitle();
    this.propertyPage.commitPending();
    if (this.indexStale) {
      this.index = new OVInspectorEventIndex(this.model.timeline);
      this.indexStale = false;
    }
    this.rangePage.setEventIndex(this.index);
    this.parentDropdown.setOptions([{ value: OVEmptyGuidString, label: "(No Parent)" }, ...this.index.parentCandidates(this.model.eventIds())]);
    this.render();
  }

  render(): void {
    const data = this.data();
    const enabled = data.enabled === true;
    this.renderHeader();
    if (!this.pendingTitle) this.titleInput.value = String(data.title ?? "");
    this.titleInput.classList.remove("invalid");
    this.titleInput.disabled = !enabled;
    this.colorDropdown.setValue(data.color ? String(data.color) : null);
    this.colorDropdown.setDisabled(!enabled);
    this.parentDropdown.setValue(String(data.parentId ?? OVEmptyGuidString));
    this.parentDropdown.setDisabled(!enabled);
    this.rangePage.render();
    this.propertyPage.refresh();
    this.rolePage.refresh();
    this.linkPage.refresh();
  }

  renderHeader(): void {
    const ids = this.model.eventIds();
    const shown: unknown[] = Array.isArray(this.data().displayEventIds) ? this.data().displayEventIds : [];
    if (ids.length === 0) {
      this.header.replaceChildren(el("span", "ovInspectorHeaderText", "Events: None selected"));
      return;
    }
    const text = el("span", "ovInspectorHeaderText", ids.length === 1 ? "Event:" : "Events:");
    if (ids.length > kMostLinkedIds) {
      text.textContent += " (Multiple)";
      this.header.replaceChildren(text);
      return;
    }
    const parts: Node[] = [text, document.createTextNode(" ")];
    ids.forEach((id, i) => {
      if (i > 0) parts.push(document.createTextNode(", "));
      const link = el("a", "ovInspectorEventLink", shown[i] ?? "");
      link.setAttribute("href", "#");
      link.dataset.eventId = id;
      link.addEventListener("click", (event) => {
        event.preventDefault();
        mainApp()?.currentView?.()?.scrollToEventsIfOffScreen?.([id]);
      });
      parts.push(link);
    });
    this.header.replaceChildren(...parts);
  }

  // Title.

  private titleTyped(): void {
    this.pendingTitle = { text: this.titleInput.value, ids: this.ids(), before: this.pendingTitle?.before ?? String(this.data().title ?? "") };
    this.titleInput.classList.toggle("invalid", this.titleInput.value === "");
  }

  private titleLeft(): void {
    if (!this.sendPendingTitle()) this.titleInput.value = String(this.data().title ?? "");
    this.titleInput.classList.remove("invalid");
  }

  // Sends a recorded non-empty title; true when one went. A title typed back to the one shown
  // changes nothing and is not sent: it would be recorded as a change all the same.
  sendPendingTitle(): boolean {
    const pending = this.pendingTitle;
    this.pendingTitle = null;
    if (!pending || pending.text === "" || pending.text === pending.before) return false;
    sendToNative("setSelectedEventsTitle", pending.ids, pending.text);
    return true;
  }

  // Parent: a childless parent asks whether to keep the event's span in new child events.
  private parentChosen(parentId: string): void {
    const ids = this.ids();
    const answer = (createStartAndEnd: boolean) => sendToNative("setSelectedEventsParent", ids, parentId, createStartAndEnd);
    const app = mainApp();
    if (app?.showNewParentPromptIfNeeded) app.showNewParentPromptIfNeeded(parentId, (yes: boolean) => answer(yes === true));
    else answer(false);
  }

  // Tabs.

  showTab(tab: OVInspectorTab): void {
    this.currentTab = tab;
    for (const [name, page] of this.pages) page.style.display = name === tab ? "" : "none";
    for (const [name, button] of this.tabButtons) button.classList.toggle("active", name === tab);
    this.resizeLastBox();
  }

  // Frame calls.

  currentWidthWhenOpen(): number {
    return this.widthWhenOpen;
  }

  setWidthWhenOpen(width: number): void {
    this.widthWhenOpen = Number.isFinite(width) && width > 0 ? clampWidth(width) : 0;
  }

  setRangeConversion(conversion: OVRangeConversion | null): void {
    this.rangeConversion = conversion;
    this.rangePage.setRangeConversion(conversion);
  }

  // The display size percentage of the display settings; 100 until they arrive.
  private displaySize(): number {
    const size = Number(mainApp()?.displaySettings?.size);
    return Number.isFinite(size) && size > 0 ? size : 100;
  }

  private panelWidth(): number {
    return parseFloat(this.element?.style.width ?? "") || this.element?.offsetWidth || 0;
  }

  isStacked(): boolean {
    return this.panelWidth() < (kStackedWidth * this.displaySize()) / 100;
  }

  resize(): void {
    this.root.classList.toggle("stacked", this.isStacked());
    this.resizeLastBox();
  }

  private resizeLastBox(): void {
    if (this.currentTab !== "values" || !this.element) return;
    this.propertyPage.resizeLastBox(this.element.getBoundingClientRect().bottom);
  }

  // Resizing: the grabber on the panel's left edge; dragging left widens it.
  private bindResizing(): void {
    this.grabber.addEventListener("mousedown", (down: MouseEvent) => {
      down.preventDefault();
      const startX = down.clientX;
      const startWidth = this.panelWidth() || this.widthWhenOpen || 350;
      const move = (event: MouseEvent) => this.dragTo(startWidth + (startX - event.clientX));
      const up = () => {
        document.removeEventListener("mousemove", move);
        document.removeEventListener("mouseup", up);
      };
      document.addEventListener("mousemove", move);
      document.addEventListener("mouseup", up);
    });
  }

  dragTo(width: number): void {
    const clamped = clampWidth(Math.round(width));
    this.widthWhenOpen = clamped;
    sendToNative("setInspectorWidth", clamped);
    const app = mainApp();
    if (app?.resizeInspector) app.resizeInspector(clamped);
    else if (this.element) this.element.style.width = clamped + "px";
  }
}
