// "Print Options": the range, the print size, the skin and whether collapsed groups are left out,
// with a preview of the pages the range is tiled into; "OK" sends printWithSettings.
import { OVExportRangeView, type OVExportRange, type OVExportRangeSource } from "./OVExportRangeForm";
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

// The sheet the preview tiles on: the print dialog's starting page, A4 portrait at 300 dots per
// inch inside GTK's default margins (a quarter inch, 0.56 inch at the bottom). Another sheet
// chosen in the print dialog tiles differently.
export const kPreviewSheet = { name: "A4", printableWidthInches: 7.767717, printableHeightInches: 10.882913, dpi: 300 };

// The tile grid of a print, in printer pixels, by the window's arithmetic: the range is scaled by
// the printer's resolution over the screen's (96 at the page's scale), the page passes through
// screen pixels and back, and both are truncated where the window truncates them.
export interface OVPrintTiling {
  documentWidth: number;
  documentHeight: number;
  pageWidth: number;
  pageHeight: number;
  columns: number;
  rows: number;
}

export function printTiling(width: number, height: number, printSize: number, physicalScaleFactor: number): OVPrintTiling {
  const sheet = kPreviewSheet;
  const screenDpi = Math.trunc(96 * (physicalScaleFactor || 1));
  const scale = Math.fround(sheet.dpi / screenDpi);
  const printableWidth = Math.trunc(sheet.printableWidthInches * sheet.dpi);
  const printableHeight = Math.trunc(sheet.printableHeightInches * sheet.dpi);
  const pageWidth = Math.trunc(Math.trunc((printableWidth * screenDpi) / sheet.dpi) * scale);
  const pageHeight = Math.trunc(Math.trunc((printableHeight * screenDpi) / sheet.dpi) * scale);
  const ratio = printSize / 100;
  const documentWidth = Math.max(0, Math.trunc(width * ratio * scale));
  const documentHeight = Math.max(0, Math.trunc(height * ratio * scale));
  return {
    documentWidth,
    documentHeight,
    pageWidth,
    pageHeight,
    columns: Math.max(1, Math.ceil(documentWidth / pageWidth)),
    rows: Math.max(1, Math.ceil(documentHeight / pageHeight)),
  };
}

// The preview's drawing area in CSS pixels.
const kPreviewWidth = 352;
const kPreviewHeight = 150;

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
        '<div class="checkbox"><label><input type="checkbox" class="omitCollapsedLanes" checked> Print expanded groups only</label></div>' +
        '<div class="form-group printPreview"><label>Preview</label><div class="printPreviewSheets"></div>' +
        '<div class="printPreviewText"></div></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.sizeSelect = this.find(".printSize");
    this.skinSelect = this.find(".printSkin");
    this.includeBox = this.find(".omitCollapsedLanes");
    this.sizeSelect.value = String(this.printSize);
    this.skinSelect.value = this.printSkin;
    this.sizeSelect.addEventListener("change", () => {
      this.printSize = Number(this.sizeSelect.value);
      this.showPreview();
    });
    this.skinSelect.addEventListener("change", () => (this.printSkin = this.skinSelect.value));
    this.includeBox.addEventListener("change", () => (this.omitCollapsedLanes = this.includeBox.checked));
  }

  protected rangeApplied(range: OVExportRange): void {
    const current = range === "Current";
    this.includeBox.disabled = current;
    this.includeBox.checked = !current;
    this.omitCollapsedLanes = this.includeBox.checked;
    this.showPreview();
  }

  // A cleared "Print expanded groups only" stays cleared while the dates are edited.
  protected override datesApplied(): void {
    this.showPreview();
  }

  // The rectangle "OK" sends, before the print size: "Current Window" leaves out the bars below
  // the timeline.
  private printedViewport(source: OVExportRangeSource): { x: number; y: number; width: number; height: number } {
    if (this.selectedRange() !== "Current") return this.exportViewport;
    const view = source.timelineView;
    return { x: view.origin.x, y: view.origin.y, width: view.viewport.width, height: view.viewport.height - kNavFooterHeight };
  }

  // The grid the print will have on the preview's sheet.
  tiling(): OVPrintTiling | null {
    const source = this.source();
    if (!source) return null;
    const viewport = this.printedViewport(source);
    return printTiling(viewport.width, viewport.height, this.printSize, source.timelineView.physicalScaleFactor);
  }

  // Draws the sheets, numbered in printing order (row by row), with the printed range shaded over
  // them: the last column and row print only the part of their sheet the range reaches.
  private showPreview(): void {
    const sheets = this.find(".printPreviewSheets");
    const text = this.find(".printPreviewText");
    const tiling = this.tiling();
    if (!tiling) {
      sheets.replaceChildren();
      text.textContent = "";
      return;
    }
    const gridWidth = tiling.columns * tiling.pageWidth;
    const gridHeight = tiling.rows * tiling.pageHeight;
    const zoom = Math.min(kPreviewWidth / gridWidth, kPreviewHeight / gridHeight);
    const doc = this.element.ownerDocument;
    const box = (className: string, x: number, y: number, width: number, height: number): HTMLElement => {
      const element = doc.createElement("div");
      element.className = className;
      element.style.left = `${Math.round(x * zoom)}px`;
      element.style.top = `${Math.round(y * zoom)}px`;
      element.style.width = `${Math.max(1, Math.round(width * zoom))}px`;
      element.style.height = `${Math.max(1, Math.round(height * zoom))}px`;
      return element;
    };
    const range = box("printPreviewRange", 0, 0, Math.min(tiling.documentWidth, gridWidth), Math.min(tiling.documentHeight, gridHeight));
    const pages: HTMLElement[] = [];
    for (let row = 0; row < tiling.rows; ++row) {
      for (let column = 0; column < tiling.columns; ++column) {
        const page = box("printPreviewPage", column * tiling.pageWidth, row * tiling.pageHeight, tiling.pageWidth, tiling.pageHeight);
        page.textContent = String(row * tiling.columns + column + 1);
        pages.push(page);
      }
    }
    sheets.style.width = `${Math.round(gridWidth * zoom)}px`;
    sheets.style.height = `${Math.round(gridHeight * zoom)}px`;
    sheets.replaceChildren(range, ...pages);
    const count = tiling.columns * tiling.rows;
    text.textContent =
      `${count} ${count === 1 ? "page" : "pages"} on ${kPreviewSheet.name}: ` +
      `${tiling.columns} across, ${tiling.rows} down`;
  }

  protected submit(): void {
    const source = this.source();
    if (!source || this.submitted) return;
    this.submitted = true;
    const ratio = this.printSize / 100;
    const range = this.selectedRange();
    if (range === "Current") this.exportViewport = this.printedViewport(source);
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
