// STAND-IN support: the dialog views' stand-ins share this recorder. It keeps what the frame
// hands over (callback, validator, titles) so a test can play the user's part.
import { OVCallRecorder } from "./OVCallRecorder";

export class OVDialogStandIn extends OVCallRecorder {
  element: HTMLElement;
  callback: ((...args: any[]) => void) | null = null;
  validator: ((text: string) => boolean) | null = null;
  windowTitle = "";

  constructor(element: HTMLElement) {
    super();
    this.element = element;
  }

  setCallback(callback: (...args: any[]) => void): void {
    this.callback = callback;
    this.record("setCallback");
  }

  setCompletionCallback(callback: (...args: any[]) => void): void {
    this.callback = callback;
    this.record("setCompletionCallback");
  }

  setValidatorFunction(validator: (text: string) => boolean): void {
    this.validator = validator;
    this.record("setValidatorFunction");
  }

  setWindowTitle(title: string): void {
    this.windowTitle = title;
    this.record("setWindowTitle", title);
  }

  setWindowAboveMessage(text: string): void {
    this.record("setWindowAboveMessage", text);
  }

  setWindowBelowMessage(text: string): void {
    this.record("setWindowBelowMessage", text);
  }

  setRangeConversion(conversion: unknown): void {
    this.record("setRangeConversion", conversion);
  }

  resetForm(...args: unknown[]): void {
    this.record("resetForm", ...args);
  }

  setTypeId(id: string): void {
    this.record("setTypeId", id);
  }

  updateDetailFields(): void {
    this.record("updateDetailFields");
  }

  immediateUpdateExpandedGroupHeight(): void {
    this.record("immediateUpdateExpandedGroupHeight");
  }

  grabInitialTemplate(template: unknown): void {
    this.record("grabInitialTemplate", template);
  }

  setAllowEditCalendar(allow: boolean): void {
    this.record("setAllowEditCalendar", allow);
  }

  grabInitialCalendar(calendar: unknown): void {
    this.record("grabInitialCalendar", calendar);
  }

  setDisplayTemplateSettings(settings: unknown): void {
    this.record("setDisplayTemplateSettings", settings);
  }

  setTags(tags: unknown): void {
    this.record("setTags", tags);
  }

  setScrivenerFields(fields: unknown): void {
    this.record("setScrivenerFields", fields);
  }

  setProjects(projects: unknown): void {
    this.record("setProjects", projects);
  }

  setTimestamp(ts: number, precision: unknown): void {
    this.record("setTimestamp", ts, precision);
  }

  setParentEventTitle(title: string): void {
    this.record("setParentEventTitle", title);
  }

  configureForCategory(category: unknown): void {
    this.record("configureForCategory", category);
  }

  calculateRangeOnShow(): void {
    this.record("calculateRangeOnShow");
  }

  configureAsPage1(): void {
    this.record("configureAsPage1");
  }

  configureAsPage2(first: unknown, second: unknown): void {
    this.record("configureAsPage2", first, second);
  }
}
