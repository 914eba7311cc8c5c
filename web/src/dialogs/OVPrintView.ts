// "Print Options": the range, the print size, the skin and whether collapsed groups are left out;
// "OK" sends printWithSettings.
import { OVExportRangeView, type OVExportRange } from "./OVExportRangeForm";
import { sendToNative } from "./OVPromptView";

export const kPrintSizes = [50, 60, 70, 80, 90, 100, 110, 120, 130, 150, 175, 200];
export const kPrintSkins: [string, string][] = [
  ["dark", "Dark"],
  ["light", "Light"],
  ["writer", "Writer"],
  ["ocean", "Ocean"],
  ["borealis", "Borealis"],
  ["print", "Print"],
];
// The context bar and the bookmarks bar below the timeline view are not printed.
const kNavFooterHeight = 55;

export class OVPrintView extends OVExportRangeView {
  printSkin = "print";
  printSize = 100;
  omitCollapsedLanes = true;
  private sizeSelect: HTMLSelectElement;
  private skinSelect: HTMLSelectElement;
  private includeBox: HTMLInputElement;

  constructor(element: HTMLElement) {
    super(
      element,
      "Print Options",
      '<div class="form-group"><label>Size</label> <select class="form-control printSize">' +
        kPrintSizes.map((size) => `<option value="${size}">${size}%</option>`).join("") +
        "</select></div>" +
        '<div class="form-group"><label>Skin</label> <select class="form-control printSkin">' +
        kPrintSkins.map(([value, label]) => `<option value="${value}">${label}</option>`).join("") +
        "</select></div>" +
        '<div class="checkbox"><label><input type="checkbox" class="omitCollapsedLanes" checked> Print expanded groups only</label></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.sizeSelect = this.find(".printSize");
    this.skinSelect = this.find(".printSkin");
    this.includeBox = this.find(".omitCollapsedLanes");
    this.sizeSelect.value = String(this.printSize);
    this.skinSelect.value = this.printSkin;
    this.sizeSelect.addEventListener("change", () => (this.printSize = Number(this.sizeSelect.value)));
    this.skinSelect.addEventListener("change", () => (this.printSkin = this.skinSelect.value));
    this.includeBox.addEventListener("change", () => (this.omitCollapsedLanes = this.includeBox.checked));
  }

  protected rangeApplied(range: OVExportRange): void {
    const current = range === "Current";
    this.includeBox.disabled = current;
    this.includeBox.checked = !current;
    this.omitCollapsedLanes = this.includeBox.checked;
  }

  protected submit(): void {
    const source = this.source();
    if (!source || this.submitted) return;
    this.submitted = true;
    const ratio = this.printSize / 100;
    const range = this.selectedRange();
    if (range === "Current") {
      const view = source.timelineView;
      this.exportViewport = { x: view.origin.x, y: view.origin.y, width: view.viewport.width, height: view.viewport.height - kNavFooterHeight };
    }
    sendToNative(
      "printWithSettings",
      String(this.exportViewport.x),
      String(this.exportViewport.y),
      this.exportViewport.width * ratio,
      this.exportViewport.height * ratio,
      String(source.getUnitScale()),
      this.printSkin,
      this.printSize,
      this.includeBox.checked,
      range !== "Current",
    );
    this.close();
  }
}
