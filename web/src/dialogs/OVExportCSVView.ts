// "Export to CSV": the delimiter, the date format and the time format; native code then asks
// where to write the file.
import { OVPromptView, sendToNative } from "./OVPromptView";

export class OVExportCSVView extends OVPromptView {
  private delimiter: HTMLSelectElement;
  private dateFormat: HTMLSelectElement;
  private timeFormat: HTMLSelectElement;

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Delimiter</label><select class="form-control delimiterSelect"><option value="comma" selected>Comma</option><option value="tab">Tab</option></select></div>' +
        '<div class="form-group"><label>Date Format</label><select class="form-control dateFormatSelect"><option value="0" selected>27 November 1940</option><option value="1">1940-11-27</option><option value="2">27/11/1940</option><option value="3">11/27/1940</option></select></div>' +
        '<div class="form-group"><label>Time Format</label><select class="form-control timeFormatSelect"><option value="0" selected>5:43PM</option><option value="1">17:43</option></select></div>',
      '<button type="submit" class="btn btn-primary okButton">OK</button>',
    );
    this.setWindowTitle("Export to CSV");
    this.find(".modal-dialog").classList.add("ovEditorDialog", "ovFormDialog");
    this.delimiter = this.find(".delimiterSelect");
    this.dateFormat = this.find(".dateFormatSelect");
    this.timeFormat = this.find(".timeFormatSelect");
  }

  protected mainField(): null {
    return null;
  }

  resetForm(): void {
    this.submitted = false;
  }

  protected submit(): void {
    this.close();
    if (this.submitted) return;
    this.submitted = true;
    // The third argument is the 24-hour flag: true exactly for "17:43".
    sendToNative("exportCsv", this.delimiter.value === "comma", Number(this.dateFormat.value), this.timeFormat.value === "1");
  }
}
