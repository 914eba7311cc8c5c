// The range part the export-image and print dialogs share: "Current Window", "Entire Timeline"
// or "Between Dates", and the rectangle of the page it stands for.
import { OVDatePicker } from "../controls/OVDatePicker";
import type { OVRangeConversion, OVRangeValue } from "../timeline/OVRangeConversion";
import { OVPromptView } from "./OVPromptView";

export type OVExportRange = "Current" | "All" | "Interval";

// A rectangle in page pixels of the current view: origin and size.
export interface OVExportViewport {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface OVShownView {
  origin: { x: number; y: number };
  viewport: { width: number; height: number };
}

// What the dialogs read of the main app.
export interface OVExportRangeSource {
  isRelationshipView: boolean;
  timelineView: OVShownView & { physicalScaleFactor: number };
  relationshipView: OVShownView;
  getEarliestEventPixel(): number;
  getLatestEventPixel(): number;
  getTimelineHeightForExport(): number;
  getViewportSizeAsSizeForExport(): { width: number; height: number };
  getUnitScale(): number;
}

// The relationship view's entity header lies above its rows.
const kRelationshipViewTop = -120;

export const rangeFormHtml =
  '<div class="form-group exportRange"><label>Format</label>' +
  '<div class="radio"><label><input type="radio" name="exportRange" value="Current" checked> Current Window</label></div>' +
  '<div class="radio"><label><input type="radio" name="exportRange" value="All"> Entire Timeline</label></div>' +
  '<div class="radio"><label><input type="radio" name="exportRange" value="Interval"> Between Dates</label></div></div>' +
  '<div class="form-group exportDates"><input type="text" class="form-control startDateField" placeholder="Start">' +
  '<input type="text" class="form-control endDateField" placeholder="End"></div>';

function position(value: OVRangeValue | null): number | null {
  if (value === null || value === undefined) return null;
  return typeof value === "number" ? value : value.timestamp;
}

export function mainAppSource(): OVExportRangeSource | null {
  return ((window as unknown as { mainApp?: OVExportRangeSource | null }).mainApp ?? null) as OVExportRangeSource | null;
}

export abstract class OVExportRangeView extends OVPromptView {
  exportViewport: OVExportViewport = { x: 0, y: 0, width: 0, height: 0 };
  startPicker: OVDatePicker;
  endPicker: OVDatePicker;

  constructor(element: HTMLElement, title: string, body: string, footer: string) {
    super(element, rangeFormHtml + body, footer);
    this.setWindowTitle(title);
    this.find(".modal-dialog").classList.add("ovExportDialog");
    this.startPicker = new OVDatePicker(this.find<HTMLInputElement>(".startDateField"));
    this.endPicker = new OVDatePicker(this.find<HTMLInputElement>(".endDateField"));
    this.endPicker.setAsEndPickerOf(this.startPicker);
    for (const picker of [this.startPicker, this.endPicker]) {
      picker.setAllowEmpty(true);
      picker.setChangeCallback(() => this.datesChanged());
    }
    for (const radio of this.radios()) radio.addEventListener("change", () => this.applyRange());
  }

  protected mainField(): HTMLInputElement | null {
    return null;
  }

  protected source(): OVExportRangeSource | null {
    return mainAppSource();
  }

  setRangeConversion(conversion: unknown): void {
    if (!conversion) return;
    this.startPicker.setRangeConversion(conversion as OVRangeConversion);
    this.endPicker.setRangeConversion(conversion as OVRangeConversion);
  }

  private radios(): HTMLInputElement[] {
    return Array.from(this.element.querySelectorAll<HTMLInputElement>('input[name="exportRange"]'));
  }

  private radio(range: OVExportRange): HTMLInputElement {
    return this.find<HTMLInputElement>(`input[name="exportRange"][value="${range}"]`);
  }

  selectedRange(): OVExportRange {
    return (this.radios().find((r) => r.checked)?.value ?? "Current") as OVExportRange;
  }

  selectRange(range: OVExportRange): void {
    for (const radio of this.radios()) radio.checked = radio.value === range;
    this.applyRange();
  }

  calculateRangeOnShow(): void {
    this.submitted = false;
    const relationship = !!this.source()?.isRelationshipView;
    this.radio("Interval").disabled = relationship;
    this.radio("Current").disabled = relationship;
    if (relationship) for (const radio of this.radios()) radio.checked = radio.value === "All";
    this.applyRange();
  }

  applyRange(): void {
    const source = this.source();
    const range = this.selectedRange();
    this.startPicker.setDisabled(range !== "Interval");
    this.endPicker.setDisabled(range !== "Interval");
    if (source) {
      if (range === "Current") {
        const view = source.isRelationshipView ? source.relationshipView : source.timelineView;
        this.exportViewport = { x: view.origin.x, y: view.origin.y, width: view.viewport.width, height: view.viewport.height };
      } else if (range === "All") {
        const x = source.getEarliestEventPixel();
        this.exportViewport = {
          x,
          y: source.isRelationshipView ? kRelationshipViewTop : 0,
          width: source.getLatestEventPixel() - x,
          height: source.getTimelineHeightForExport(),
        };
      } else {
        this.datesChanged();
      }
    }
    this.rangeApplied(range);
  }

  // An end before the start leaves the previous range as it was.
  private datesChanged(): void {
    const source = this.source();
    if (!source || this.selectedRange() !== "Interval") return;
    const start = position(this.startPicker.getValue());
    const end = position(this.endPicker.getValue());
    if (start === null && end === null) return;
    const from = start ?? end!;
    const to = end ?? start!;
    if (to < from) return;
    const scale = source.getUnitScale();
    const x = from / scale;
    this.exportViewport = { x, y: 0, width: to / scale - x, height: source.getTimelineHeightForExport() };
    this.datesApplied();
  }

  // The range was chosen: the dialog sets up its controls for it.
  protected abstract rangeApplied(range: OVExportRange): void;

  // A date changed under "Between Dates": what follows the rectangle is brought up to date. The
  // controls the user set for this range stay as they are.
  protected datesApplied(): void {
    this.rangeApplied("Interval");
  }
}
