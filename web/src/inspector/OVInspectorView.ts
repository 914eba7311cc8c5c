// STAND-IN: records what the frame asks of the inspector; the inspector proper replaces it.
import { OVCallRecorder } from "../standin/OVCallRecorder";

export class OVInspectorView extends OVCallRecorder {
  element: HTMLElement | null;
  model: unknown;
  isExpress: boolean;
  // The width the user last gave the open inspector; 0 until known.
  widthWhenOpen = 0;

  constructor(element: HTMLElement | null, model: unknown, isExpress = false) {
    super();
    this.element = element;
    this.model = model;
    this.isExpress = isExpress;
  }

  currentWidthWhenOpen(): number {
    return this.widthWhenOpen;
  }

  setWidthWhenOpen(width: number): void {
    this.widthWhenOpen = width;
    this.record("setWidthWhenOpen", width);
  }

  setRangeConversion(conversion: unknown): void {
    this.record("setRangeConversion", conversion);
  }

  resize(): void {
    this.record("resize");
  }
}
