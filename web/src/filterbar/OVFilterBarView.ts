// STAND-IN: records what the frame asks of the filter bar; the filter bar proper replaces it.
import { OVCallRecorder } from "../standin/OVCallRecorder";

export class OVFilterBarView extends OVCallRecorder {
  element: HTMLElement | null;
  inspectorModel: unknown;
  // The outer height of the filter control, which the bar's height follows.
  controlHeight = 31;

  constructor(element: HTMLElement | null, inspectorModel: unknown) {
    super();
    this.element = element;
    this.inspectorModel = inspectorModel;
  }

  controlOuterHeight(): number {
    return this.controlHeight;
  }

  configureManageFilterMenu(text: string): void {
    this.record("configureManageFilterMenu", text);
  }
}
