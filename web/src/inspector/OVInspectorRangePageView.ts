// The "Range" tab: start, duration and end of the selected events on the template's first range
// property, the events they are based on (with the form that adds and edits them) and the events
// that follow them. Every committed change is one bridge call ending with the range property id.
import { OVDatePicker } from "../controls/OVDatePicker";
import { OVDropdown } from "../controls/OVDropdown";
import { OVDurationPicker } from "../controls/OVDurationPicker";
import { OVRangeControlManager } from "../controls/OVRangeControlManager";
import { OVSearchDropdown } from "../controls/OVSearchDropdown";
import type { OVRangeConversion } from "../timeline/OVRangeConversion";
import { OVTimeSpan } from "../timeline/model/OVTimeSpan";
import { el, isEmptyGuid, mainApp, memberById, sameId, selectAndRevealEvent, sendToNative } from "./OVInspectorBridge";
import { OVInspectorEventIndex } from "./OVInspectorEventIndex";
import { OVInspectorListView } from "./OVInspectorListView";
import type { OVInspectorModel, OVRecord } from "./OVInspectorModel";
import { OVInspectorPopoverForm } from "./OVInspectorPopoverForm";

// "From:" values: the sent flag is true for "Start".
const kFromEnd = "0";
const kFromStart = "1";

function numberOrNull(value: unknown): number | null {
  if (typeof value === "number" && Number.isFinite(value)) return value;
  if (typeof value === "string" && value.trim() !== "" && Number.isFinite(Number(value))) return Number(value);
  return null;
}

export class OVInspectorRangePageView {
  element: HTMLElement;
  startPicker: OVDatePicker;
  durationPicker: OVDurationPicker;
  endPicker: OVDatePicker;
  manager: OVRangeControlManager;
  predecessorList: OVInspectorListView;
  successorList: OVInspectorListView;
  rangeConversion: OVRangeConversion | null = null;

  // The dependency form.
  form: OVInspectorPopoverForm;
  eventDropdown: OVSearchDropdown;
  offsetPicker: OVDurationPicker;
  fromDropdown: OVDropdown;
  deleteButton: HTMLButtonElement;
  okButton: HTMLButtonElement;
  editingId: string | null = null;
  private formIds = "";

  private index: OVInspectorEventIndex = new OVInspectorEventIndex(null);
  // Events that may not become a predecessor of the selection, once per inspector data.
  blocked = new Set<string>();

  constructor(private model: OVInspectorModel) {
    this.element = el("div", "ovInspectorPage ovInspectorRangePage");
    this.predecessorList = new OVInspectorListView("predecessors", "regular", { edit: (_l, id, button) => this.openForm(id, button), add: (_l, _id, button) => this.openForm(null, button), title: (_l, id) => selectAndRevealEvent(id) }, { addButton: true });
    this.successorList = new OVInspectorListView("successors", "displayOnly", { title: (_l, id) => selectAndRevealEvent(id) });
    this.startPicker = new OVDatePicker();
    this.durationPicker = new OVDurationPicker();
    this.endPicker = new OVDatePicker();
    this.startPicker.setAllowEmpty(false);
    this.endPicker.setAllowEmpty(false);
    this.manager = new OVRangeControlManager(this.startPicker, this.durationPicker, this.endPicker);
    this.startPicker.setResetCallback(() => this.showRange());
    this.endPicker.setResetCallback(() => this.showRange());

    const section = (label: string, control: HTMLElement, className: string) => {
      const row = el("div", "ovInspectorField " + className);
      row.append(el("label", "ovInspectorLabel", label), control);
      return row;
    };
    this.element.append(
      section("Based on", this.predecessorList.element, "ovInspectorPredecessors"),
      section("Start", this.startPicker.element, "ovInspectorStart"),
      section("Duration", this.durationPicker.field, "ovInspectorDuration"),
      section("End", this.endPicker.element, "ovInspectorEnd"),
      section("Followers", this.successorList.element, "ovInspectorSuccessors"),
    );

    this.form = new OVInspectorPopoverForm("ovDependencyForm");
    this.eventDropdown = new OVSearchDropdown();
    this.eventDropdown.setWordByWordSearch(true);
    this.offsetPicker = new OVDurationPicker();
    this.fromDropdown = new OVDropdown(null, [
      { name: "End", value: kFromEnd },
      { name: "Start", value: kFromStart },
    ]);
    this.deleteButton = el("button", "ovInspectorButton ovDependencyDelete", "Delete");
    this.deleteButton.setAttribute("type", "button");
    this.okButton = el("button", "ovInspectorButton ovInspectorOk", "OK");
    this.okButton.setAttribute("type", "button");
    const buttons = el("div", "ovInspectorPopoverButtons");
    buttons.append(this.deleteButton, this.okButton);
    this.form.body.append(section("Event:", this.eventDropdown.element, "ovDependencyEvent"), section("Offset:", this.offsetPicker.field, "ovDependencyOffset"), section("From:", this.fromDropdown.element, "ovDependencyFrom"), buttons);
    this.okButton.addEventListener("click", () => this.submitForm());
    this.deleteButton.addEventListener("click", () => this.deleteDependency());
    this.form.body.addEventListener("submit", () => this.submitForm());
  }

  private rangeId(): string {
    return this.model.firstRangePropertyId();
  }

  private data(): OVRecord {
    return this.model.eventData();
  }

  private ids(): string {
    return this.model.eventIds().join(",");
  }

  private rangeValues(): OVRecord {
    return memberById<OVRecord>(this.data().rangeValues, this.rangeId()) ?? {};
  }

  private isDate(): boolean {
    return !this.rangeConversion || this.rangeConversion.isDate();
  }

  setRangeConversion(conversion: OVRangeConversion | null): void {
    this.rangeConversion = conversion;
    if (!conversion) return;
    this.manager.setRangeConversion(conversion);
    this.offsetPicker.setRangeConversion(conversion);
    this.render();
  }

  // Called once per change of the inspector data, with the index of the timeline made for it.
  setEventIndex(index: OVInspectorEventIndex): void {
    this.index = index;
    this.blocked = index.blockedPredecessors(this.model.eventIds());
  }

  // "Event:" choices: every event not blocked; while editing, the linked one too.
  candidateOptions(editingId: string | null): { value: string; label: string }[] {
    return this.index.ordered.filter((event) => !this.blocked.has(event.id) || event.id === editingId).map((event) => ({ value: event.id, label: event.label }));
  }

  offsetText(offset: unknown): string {
    const components = Array.isArray(offset) ? offset : [];
    if (!this.isDate()) return components.length ? String(components[0]?.value ?? 0) : "0";
    const text = OVTimeSpan.fromComponents(components).toString();
    return text === "" ? "0 seconds" : text;
  }

  render(): void {
    this.startPicker.commit();
    this.durationPicker.commit();
    this.endPicker.commit();
    const values = this.rangeValues();
    const predecessors: OVRecord[] = Array.isArray(values.predecessors) ? values.predecessors : [];
    const successors: OVRecord[] = Array.isArray(values.successors) ? values.successors : [];
    this.predecessorList.setItems(
      predecessors.map((p) => ({ id: String(p.predecessorId), title: String(p.predecessorTitle ?? ""), extra: this.offsetText(p.offset) + " from " + (p.addToEnd ? "end" : "start"), leadingButton: "edit", buttons: [] })),
    );
    this.successorList.setItems(successors.map((s) => ({ id: String(s.successorId), title: String(s.successorTitle ?? ""), extra: this.offsetText(s.offset) + " from " + (s.addToEnd ? "end" : "start") })));
    this.applyEnabled();
    this.installCallbacks();
    this.showRange();
  }

  private applyEnabled(): void {
    const data = this.data();
    const enabled = data.enabled === true;
    this.startPicker.setDisabled(!(enabled && data.allowEditStart === true));
    const duration = enabled && data.allowEditDuration === true;
    this.durationPicker.setDisabled(!duration);
    this.endPicker.setDisabled(!duration);
    this.predecessorList.setDisabled(!(enabled && data.allowAddPredecessor === true));
    this.successorList.setDisabled(!(enabled && data.allowAddPredecessor === true));
  }

  // The callbacks carry the ids selected now: a picker reports with the ones current when its
  // text was typed.
  private installCallbacks(): void {
    const ids = this.ids();
    const range = this.rangeId();
    this.startPicker.setChangeCallback((value, precision) => sendToNative("selectedEventsRangePositionChanged", ids, String(value), precision, range));
    this.endPicker.setChangeCallback((value, precision) => sendToNative("selectedEventsRangeEndPositionChanged", ids, String(value), precision, range));
    this.durationPicker.setChangeCallback((text) => sendToNative("selectedEventsRangeSpanChanged", ids, text, range));
  }

  // Start and end from the data at their precisions, the duration from the span, then the end
  // from start + duration.
  showRange(): void {
    if (!this.rangeConversion) return;
    const values = this.rangeValues();
    const start = numberOrNull(values.position?.value);
    const end = numberOrNull(values.endPosition?.value);
    this.startPicker.setTimestamp(start, numberOrNull(values.position?.precision) ?? undefined);
    this.endPicker.setTimestamp(end, numberOrNull(values.endPosition?.precision) ?? undefined);
    this.durationPicker.setDurationComponents(Array.isArray(values.span) ? values.span : []);
    // A disabled picker keeps its text on an empty span; with nothing selected that text would
    // belong to the last selection.
    if (this.model.eventIds().length === 0) this.durationPicker.setText("");
    if (start !== null && Array.isArray(values.span) && values.span.length) this.manager.startOrDurationChanged();
  }

  // The dependency form.

  physicalScaleFactor(): number {
    return Number(mainApp()?.timelineView?.physicalScaleFactor) || 1;
  }

  openForm(editingId: string | null, anchor: HTMLElement): void {
    this.editingId = editingId;
    this.formIds = this.ids();
    const dependency = editingId ? ((this.rangeValues().predecessors ?? []) as OVRecord[]).find((p) => sameId(p.predecessorId, editingId)) : null;
    this.form.setTitle((editingId ? "Edit " : "Add ") + "Predecessor");
    this.eventDropdown.setOptions(this.candidateOptions(editingId));
    this.eventDropdown.setValue(editingId);
    if (dependency) {
      this.offsetPicker.setDurationComponents(Array.isArray(dependency.offset) ? dependency.offset : []);
      this.fromDropdown.setValue(dependency.addToEnd ? kFromEnd : kFromStart);
    } else {
      this.offsetPicker.setValue(this.isDate() ? new OVTimeSpan() : 0);
      this.offsetPicker.field.value = this.isDate() ? "0 seconds" : "0";
      this.fromDropdown.setValue(kFromEnd);
    }
    this.deleteButton.style.display = editingId ? "" : "none";
    this.form.showAt(anchor, this.physicalScaleFactor());
  }

  private submitForm(): void {
    if (!this.form.isShown) return;
    const chosen = this.eventDropdown.getValue();
    const offset = this.offsetPicker.field.value;
    const fromStart = this.fromDropdown.getValue() === kFromStart;
    const editing = this.editingId;
    this.form.hide();
    if (!chosen || isEmptyGuid(chosen)) return;
    if (editing) sendToNative("selectedEventsEditPredecessor", this.formIds, editing, chosen, offset, fromStart, this.rangeId());
    else sendToNative("selectedEventsAddPredecessor", this.formIds, chosen, offset, fromStart, this.rangeId());
  }

  private deleteDependency(): void {
    const editing = this.editingId;
    this.form.hide();
    if (editing) sendToNative("selectedEventsRemovePredecessor", this.formIds, editing, this.rangeId());
  }
}
