// Measures the title block of queued events in one pass: every text goes into the hidden measuring
// block first and only then are the sizes read, so the engine lays the block out once however many
// events changed.
import { OVDisplayConstants } from "./OVDisplayConstants";

export interface OVTextSize {
  width: number;
  height: number;
}

// What the calculator needs of an event: its id, title and date text, and where its size goes.
export interface OVMeasurable {
  id: unknown;
  get(name: string): unknown;
  textSize?: OVTextSize;
}

// Title and date share a line pair only when they are about as long; otherwise the longer one
// alone decides the width (the shorter wraps under it when drawn).
const kSimilarLengthLimit = 5;

const kLinesPerLayout = 4096;

export class OVEventTextCalculator {
  private queue = new Map<unknown, OVMeasurable>();
  private block: HTMLElement | null = null;
  physicalScaleFactor = 1;
  // Lines laid out together. The engine's layout of one block costs more per line the more lines
  // it holds, so a large timeline is measured in blocks of this many, one layout each.
  linesPerLayout = kLinesPerLayout;
  // Called once the queued events have their sizes (the view then lays them out again).
  onMeasured: ((events: OVMeasurable[]) => void) | null = null;

  constructor(private readonly owner: Document | null = typeof document === "undefined" ? null : document) {}

  addEvent(event: OVMeasurable): void {
    this.queue.set(event.id, event);
  }

  get pendingCount(): number {
    return this.queue.size;
  }

  // The lines measured for one event, first line first.
  static linesFor(title: string, date: string): string[] {
    if (!date) return [title];
    if (Math.abs(title.length - date.length) < kSimilarLengthLimit) return [title, date];
    return [title.length >= date.length ? title : date];
  }

  private measuringBlock(): HTMLElement | null {
    if (!this.owner) return null;
    if (this.block && this.block.isConnected) return this.block;
    const outer = this.owner.createElement("div");
    outer.className = "desktopMeasureDiv";
    outer.setAttribute("aria-hidden", "true");
    const inner = this.owner.createElement("div");
    inner.className = "timelineMeasure";
    outer.appendChild(inner);
    this.owner.body.appendChild(outer);
    this.block = inner;
    return inner;
  }

  // Measures every queued event; the sizes land on the events as textSize.
  measure(): OVMeasurable[] {
    if (this.queue.size === 0) return [];
    const events = [...this.queue.values()];
    this.queue.clear();
    const block = this.measuringBlock();
    const buffer = OVDisplayConstants.eventTextWrapSafetyBuffer * this.physicalScaleFactor;
    if (!block) {
      for (const event of events) event.textSize = { width: buffer, height: 0 };
      this.onMeasured?.(events);
      return events;
    }
    // Writes first, reads after: one layout for each block of lines. A text measures the same
    // wherever it appears (every line has the same style and lies in a block of its own), so each
    // distinct text is laid out and read once however many events show it, and blocks of lines
    // measure as one block would.
    const lineOf = new Map<string, number>();
    const lineTexts: string[] = [];
    const eventLines: number[] = [];
    const eventStarts: number[] = [];
    for (const event of events) {
      const title = String(event.get("displayTitle") ?? event.get("title") ?? "");
      const date = String(event.get("dateString") ?? "");
      eventStarts.push(eventLines.length);
      for (const text of OVEventTextCalculator.linesFor(title, date)) {
        let line = lineOf.get(text);
        if (line === undefined) {
          line = lineTexts.length;
          lineOf.set(text, line);
          lineTexts.push(text);
        }
        eventLines.push(line);
      }
    }
    eventStarts.push(eventLines.length);
    const owner = block.ownerDocument;
    const widths: number[] = [];
    const heights: number[] = [];
    const perPass = Math.max(1, this.linesPerLayout);
    // The block's lines are kept from one pass to the next and only their texts change, so an
    // element is made, styled and removed once per line of the block, not once per text.
    const elements: HTMLElement[] = [];
    for (let from = 0; from < lineTexts.length; from += perPass) {
      const count = Math.min(lineTexts.length - from, perPass);
      if (elements.length > count) for (const surplus of elements.splice(count)) surplus.remove();
      if (elements.length < count) {
        const fragment = owner.createDocumentFragment();
        while (elements.length < count) {
          const line = owner.createElement("span");
          line.className = "measureLine";
          fragment.appendChild(line);
          elements.push(line);
        }
        block.appendChild(fragment);
      }
      for (let k = 0; k < count; k++) elements[k].textContent = lineTexts[from + k];
      for (const element of elements) {
        const rect = element.getBoundingClientRect();
        widths.push(rect.width);
        heights.push(rect.height);
      }
    }
    const factor = this.physicalScaleFactor;
    events.forEach((event, index) => {
      let width = 0;
      for (let k = eventStarts[index]; k < eventStarts[index + 1]; k++) width = Math.max(width, widths[eventLines[k]]);
      const height = heights[eventLines[eventStarts[index]]];
      event.textSize = { width: width / factor + buffer / factor, height: height / factor };
    });
    block.replaceChildren();
    this.onMeasured?.(events);
    return events;
  }
}
