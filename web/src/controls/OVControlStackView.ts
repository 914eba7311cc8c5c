// Controls one above the other in one scrolling column.
import { OVBaseView } from "./OVBaseView";

export class OVControlStackView extends OVBaseView {
  protected override className(): string {
    return "iosControlStack";
  }

  setControls(controls: OVBaseView[]): void {
    this.clearSubviews();
    this.insertSubviews(controls);
    for (const control of controls) control.on("view:resize", () => this.trigger("view:resize", this));
  }
}
