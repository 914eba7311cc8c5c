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

export class OVEventTextCalculator {
  private queue = new Map<unknown, OVMeasurable>();
  private block: HTMLElement | null = null;
  physicalScaleFactor = 1;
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
    // Writes first, reads after: one layout for the whole batch.
    const rows: HTMLElement[][] = [];
    const fragment = block.ownerDocument.createDocumentFragment();
    for (const event of events) {
      const title = String(event.get("displayTitle") ?? event.get("title") ?? "");
      const date = String(event.get("dateString") ?? "");
      const lines = OVEventTextCalculator.linesFor(title, date).map((text) => {
        const line = block.ownerDocument.createElement("span");
        line.className = "measureLine";
        line.textContent = text;
        fragment.appendChild(line);
        return line;
      });
      rows.push(lines);
    }
    block.replaceChildren(fragment);
    events.forEach((event, index) => {
      const lines = rows[index];
      let width = 0;
      for (const line of lines) width = Math.max(width, line.getBoundingClientRect().width);
      const height = lines[0].getBoundingClientRect().height;
      event.textSize = { width: width / this.physicalScaleFactor + buffer / this.physicalScaleFactor, height: height / this.physicalScaleFactor };
    });
    block.replaceChildren();
    this.onMeasured?.(events);
    return events;
  }
}
