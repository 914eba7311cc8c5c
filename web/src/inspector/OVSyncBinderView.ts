// STAND-IN: records what the frame asks of the sync binder; the binder proper replaces it.
import { OVCallRecorder } from "../standin/OVCallRecorder";

export class OVSyncBinderView extends OVCallRecorder {
  element: HTMLElement | null;
  timeline: unknown;
  widthWhenOpen = 0;

  constructor(element: HTMLElement | null, timeline: unknown) {
    super();
    this.element = element;
    this.timeline = timeline;
  }

  currentWidthWhenOpen(): number {
    return this.widthWhenOpen;
  }

  setWidthWhenOpen(width: number): void {
    this.widthWhenOpen = width;
    this.record("setWidthWhenOpen", width);
  }

  setSyncData(data: string): void {
    this.record("setSyncData", data);
  }

  setErrorMessage(message: string, isError: boolean): void {
    this.record("setErrorMessage", message, isError);
  }

  setSyncBinderIsLoading(): void {
    this.record("setSyncBinderIsLoading");
  }

  expandItemInBinder(id: string): void {
    this.record("expandItemInBinder", id);
  }

  collapseItemInBinder(id: string): void {
    this.record("collapseItemInBinder", id);
  }

  editItemInBinder(id: string): void {
    this.record("editItemInBinder", id);
  }

  showLinkEventPopoverForItem(id: string): void {
    this.record("showLinkEventPopoverForItem", id);
  }

  showItemStatusPopover(data: unknown): void {
    this.record("showItemStatusPopover", data);
  }

  renderJsContextMenuWithItems(items: unknown): void {
    this.record("renderJsContextMenuWithItems", items);
  }

  resize(): void {
    this.record("resize");
  }
}
