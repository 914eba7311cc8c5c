// "Export to Image or PDF": the range and its size in device pixels, rounded up to a multiple of
// 4; "OK" sends exportImage.
import { OVExportRangeView, type OVExportRange } from "./OVExportRangeForm";
import { sendToNative } from "./OVPromptView";

// The image and PDF writers' limit in either direction.
export const kMaxExportPixels = 65536;
export const kTooLargeMessage = "Error: Dimensions too large to export (Max width/height: 65536 pixels)";

export function roundedExportSize(pagePixels: number, physicalScaleFactor: number): number {
  return Math.ceil((pagePixels * physicalScaleFactor) / 4) * 4;
}

export class OVExportImageView extends OVExportRangeView {
  validSize = false;
  exportWidth = 0;
  exportHeight = 0;
  private ok: HTMLButtonElement;

  constructor(element: HTMLElement) {
    super(
      element,
      "Export to Image or PDF",
      '<div class="form-group exportSize"><label>Size</label> <span class="exportWidth"></span> x <span class="exportHeight"></span> pixels' +
        ' <span class="exportWarning" style="color: red"></span></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.ok = this.find(".okButton");
  }

  protected rangeApplied(range: OVExportRange): void {
    const source = this.source();
    if (!source) return;
    let size = { width: this.exportViewport.width, height: this.exportViewport.height };
    if (range === "Current") size = source.getViewportSizeAsSizeForExport();
    const scale = source.timelineView.physicalScaleFactor || 1;
    this.exportWidth = roundedExportSize(size.width, scale);
    this.exportHeight = roundedExportSize(size.height, scale);
    this.find(".exportWidth").textContent = String(this.exportWidth);
    this.find(".exportHeight").textContent = String(this.exportHeight);
    this.validSize = this.exportWidth < kMaxExportPixels && this.exportHeight < kMaxExportPixels;
    this.ok.disabled = !this.validSize;
    this.find(".exportWarning").textContent = this.validSize ? "" : kTooLargeMessage;
  }

  protected submit(): void {
    const source = this.source();
    if (!this.validSize || !source || this.submitted) return;
    this.submitted = true;
    sendToNative(
      "exportImage",
      String(this.exportViewport.x),
      String(this.exportViewport.y),
      this.exportWidth,
      this.exportHeight,
      String(source.getUnitScale()),
    );
    this.close();
  }
}
