// Measures the title block of queued events in one pass: every text goes into the hidden measuring
// block first and only then are the sizes read, so the engine lays the block out once however many
// events changed.
import { asText } from "../../utilities/OVUtilities";
import { OVDisplayConstants } from "./OVDisplayConstants";

export interface OVTextSize {
  width: number;
  height: number;
}

// What the calculator needs of an event: its id, its attributes (the title and date text are
// read from them straight: the model library's get reads any attribute through one shared lookup,
// several times the cost of a read, and a large timeline's pass reads three of every event), and
// where its size goes.
export interface OVMeasurable {
  id: unknown;
  attributes: Record<string, unknown>;
  textSize?: OVTextSize;
  // The calculator whose queue the event waits in: a large timeline queues every event, and a
  // table of them by id cost more than measuring some of them.
  textQueued?: unknown;
}

// Title and date share a line pair only when they are about as long; otherwise the longer one
// alone decides the width (the shorter wraps under it when drawn).
const kSimilarLengthLimit = 5;

const kLinesPerLayout = 4096;

// Printable ASCII words with single spaces between them: text the engine lays out as it is,
// without collapsing spaces or reaching for another font. A hyphen joined to a word lays out
// a little wider than the canvas reads it, so it stands alone.
const kPlainLine = /^(?:[!-,.-~]+|-)(?: (?:[!-,.-~]+|-))*$/;
// Lines of a pass measured both ways before the canvas is trusted with the rest.
const kSampleLines = 64;
// The engine lays text out in 64ths of a pixel, a width rounded up.
const kLayoutUnits = 64;
// Word widths kept from the canvas at most.
const kMostWords = 65536;
// The word table's slots at first (a power of two).
const kFirstSlots = 1024;

export class OVEventTextCalculator {
  private queue: OVMeasurable[] = [];
  private block: HTMLElement | null = null;
  physicalScaleFactor = 1;
  // Lines laid out together. The engine's layout of one block costs more per line the more lines
  // it holds, so a large timeline is measured in blocks of this many, one layout each.
  linesPerLayout = kLinesPerLayout;
  // Called once the queued events have their sizes (the view then lays them out again).
  onMeasured: ((events: OVMeasurable[]) => void) | null = null;
  // The width of a line in a font without laying it out: undefined until first asked for, null
  // without canvas text.
  readLineWidth: ((text: string, font: string) => number) | null | undefined = undefined;

  constructor(private readonly owner: Document | null = typeof document === "undefined" ? null : document) {}

  addEvent(event: OVMeasurable): void {
    if (event.textQueued === this) return;
    event.textQueued = this;
    this.queue.push(event);
  }

  get pendingCount(): number {
    return this.queue.length;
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
    if (this.queue.length === 0) return [];
    const events = this.queue;
    this.queue = [];
    for (const event of events) if (event.textQueued === this) event.textQueued = null;
    const block = this.measuringBlock();
    const buffer = OVDisplayConstants.eventTextWrapSafetyBuffer * this.physicalScaleFactor;
    if (!block) {
      for (const event of events) event.textSize = { width: buffer, height: 0 };
      this.onMeasured?.(events);
      return events;
    }
    // Each event's lines, first line first, in one list: the lines of linesFor without a list
    // made for each event.
    const count = events.length;
    const lines: string[] = [];
    const eventStarts = new Int32Array(count + 1);
    for (let index = 0; index < count; index++) {
      const attributes = events[index].attributes;
      const title = asText(attributes.displayTitle ?? attributes.title ?? "");
      const date = asText(attributes.dateString ?? "");
      eventStarts[index] = lines.length;
      if (!date) lines.push(title);
      else if (Math.abs(title.length - date.length) < kSimilarLengthLimit) lines.push(title, date);
      else lines.push(title.length >= date.length ? title : date);
    }
    eventStarts[count] = lines.length;
    const widths = new Float64Array(lines.length);
    const heights = new Float64Array(lines.length);
    // Lines of printable ASCII words with single spaces are read from the canvas, whose width
    // of a text, rounded up to the engine's 1/64 pixel, is the width the engine lays it out at.
    // A sample of different ones spread over the pass is laid out first, and only if every
    // sample measures alike both ways (same font, no spacing or features the canvas misses) do
    // the others skip the block. A line read from the canvas costs less than finding it among
    // the pass's other texts, so those are read however often they repeat.
    const canvasWidth = this.lineWidthReader();
    const sample: number[] = [];
    if (canvasWidth) {
      const sampled = new Set<string>();
      const step = Math.max(1, Math.floor(lines.length / kSampleLines));
      // The first plain line from each step on that is not in the sample yet; no line is looked
      // at twice, so a pass of few plain lines is looked through once.
      let next = 0;
      for (let from = 0; from < lines.length && sample.length < kSampleLines; from += step) {
        for (let k = Math.max(from, next); k < lines.length; k++) {
          next = k + 1;
          const text = lines[k];
          if (!sampled.has(text) && kPlainLine.test(text)) {
            sampled.add(text);
            sample.push(k);
            break;
          }
        }
      }
    }
    const font = sample.length ? this.layOut(block, lines, sample, widths, heights) : "";
    const height = sample.length ? heights[sample[0]] : 0;
    const readable = canvasWidth !== null && font !== "" && sample.every((k) => heights[k] === height && canvasWidth(lines[k], font) === widths[k]);
    // The lines left to lay out, each distinct text once (a text measures the same wherever it
    // appears: every line has the same style and lies in a block of its own); the others with
    // that text take its size after.
    const firstOf = new Map<string, number>();
    for (const k of sample) firstOf.set(lines[k], k);
    const laidOut: number[] = [];
    const copies: number[] = [];
    for (let k = 0; k < lines.length; k++) {
      const text = lines[k];
      if (readable && kPlainLine.test(text)) {
        widths[k] = canvasWidth(text, font);
        heights[k] = height;
        continue;
      }
      const first = firstOf.get(text);
      if (first === undefined) {
        firstOf.set(text, k);
        laidOut.push(k);
      } else if (first !== k) {
        copies.push(k, first);
      }
    }
    if (laidOut.length) this.layOut(block, lines, laidOut, widths, heights);
    for (let c = 0; c < copies.length; c += 2) {
      widths[copies[c]] = widths[copies[c + 1]];
      heights[copies[c]] = heights[copies[c + 1]];
    }
    const factor = this.physicalScaleFactor;
    // Events measured alike share their size (sizes are read, never changed): a pass over many
    // events makes one size for each distinct one.
    const sizes = new Map<number, Map<number, OVTextSize>>();
    // Most events share one height: its widths' map is kept at hand between events.
    let lastHeight = Number.NaN;
    let byWidth: Map<number, OVTextSize> | undefined;
    for (let index = 0; index < count; index++) {
      const end = eventStarts[index + 1];
      let width = 0;
      for (let k = eventStarts[index]; k < end; k++) width = Math.max(width, widths[k]);
      const w = width / factor + buffer / factor;
      const h = heights[eventStarts[index]] / factor;
      if (h !== lastHeight || !byWidth) {
        lastHeight = h;
        byWidth = sizes.get(h);
        if (!byWidth) sizes.set(h, (byWidth = new Map()));
      }
      let size = byWidth.get(w);
      if (!size) byWidth.set(w, (size = { width: w, height: h }));
      events[index].textSize = size;
    }
    this.onMeasured?.(events);
    return events;
  }

  // Lays the listed lines out in the measuring block, a block of lines at a time, and reads their
  // sizes. Returns the lines' font as the engine resolved it ("" when none was laid out).
  private layOut(block: HTMLElement, lineTexts: string[], lines: number[], widths: Float64Array, heights: Float64Array): string {
    const owner = block.ownerDocument;
    const perPass = Math.max(1, this.linesPerLayout);
    // The block's lines are kept from one pass to the next and only their texts change, so an
    // element is made, styled and removed once per line of the block, not once per text.
    const elements: HTMLElement[] = [];
    let font = "";
    for (let from = 0; from < lines.length; from += perPass) {
      const count = Math.min(lines.length - from, perPass);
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
      for (let k = 0; k < count; k++) elements[k].textContent = lineTexts[lines[from + k]];
      for (let k = 0; k < count; k++) {
        const rect = elements[k].getBoundingClientRect();
        widths[lines[from + k]] = rect.width;
        heights[lines[from + k]] = rect.height;
      }
      if (!font) font = owner.defaultView?.getComputedStyle(elements[0]).font ?? "";
    }
    block.replaceChildren();
    return font;
  }

  // The canvas's width of a line in a font; null where the page has no canvas text (the tests'
  // document).
  private lineWidthReader(): ((text: string, font: string) => number) | null {
    if (this.readLineWidth !== undefined) return this.readLineWidth;
    const view = this.owner?.defaultView as (Window & { CanvasRenderingContext2D?: unknown }) | null | undefined;
    const context = view && typeof view.CanvasRenderingContext2D === "function" ? (this.owner as Document).createElement("canvas").getContext("2d") : null;
    return (this.readLineWidth = context ? canvasLineWidth(context) : null);
  }
}

// What the line widths need of a canvas's context.
export interface OVTextContext {
  font: string;
  measureText(text: string): { width: number };
}

// A line's width in a font as the engine lays it out, rounded up to its layout unit: the engine
// adds up a line's words and spaces in single precision, each measured on its own, and so does
// this, reading a word from the canvas once however many lines hold it. Words are found by a hash
// of their characters taken while scanning for spaces: cutting every word out of a large
// timeline's lines to look it up cost more than the rest of the measuring.
export function canvasLineWidth(context: OVTextContext): (text: string, font: string) => number {
  // The context gives its font back in its own words, so the last font given is kept apart.
  let given = "";
  // The words read, found by their hash in a table of at least twice as many slots, each slot
  // holding a word's number + 1 (0 for none) and its hash: a probe of the table costs less than a
  // lookup in a map of hashes, and a large timeline's pass looks up some ten words a line. The
  // table starts small and doubles as words come: memory the engine has not used yet costs more
  // to touch the first time than the probes, and a pass meets a few hundred distinct words where
  // a table for the most words would be touched all over.
  const words: string[] = [];
  const widthOf: number[] = [];
  let slotWord = new Int32Array(kFirstSlots);
  let slotHash = new Int32Array(kFirstSlots);
  let mask = kFirstSlots - 1;
  // The shift that takes a hash's high bits to a slot.
  let shift = Math.clz32(mask);
  // A hash's first slot, from its high bits, well mixed whichever characters made it.
  const home = (hash: number): number => Math.imul(hash, 0x9e3779b1) >>> shift;
  let space = Number.NaN;
  const forget = (): void => {
    words.length = 0;
    widthOf.length = 0;
    if (slotWord.length === kFirstSlots) slotWord.fill(0);
    else {
      slotWord = new Int32Array(kFirstSlots);
      slotHash = new Int32Array(kFirstSlots);
      mask = kFirstSlots - 1;
      shift = Math.clz32(mask);
    }
  };
  // Twice the slots, each word put back where its hash leads in the larger table.
  const grow = (): void => {
    const oldWord = slotWord;
    const oldHash = slotHash;
    slotWord = new Int32Array(2 * oldWord.length);
    slotHash = new Int32Array(2 * oldWord.length);
    mask = slotWord.length - 1;
    shift = Math.clz32(mask);
    for (let old = 0; old < oldWord.length; old++) {
      const entry = oldWord[old];
      if (entry === 0) continue;
      const hash = oldHash[old];
      let slot = home(hash);
      while (slotWord[slot] !== 0) slot = (slot + 1) & mask;
      slotWord[slot] = entry;
      slotHash[slot] = hash;
    }
  };
  const wordWidth = (text: string, from: number, to: number, hash: number): number => {
    let slot = home(hash);
    for (let entry = slotWord[slot]; entry !== 0; entry = slotWord[slot]) {
      if (slotHash[slot] === hash) {
        const word = words[entry - 1];
        // Compared a character at a time: the engine's optimized code reads characters inline
        // where a library call a word cost more than the rest of a line's reading.
        if (word.length === to - from) {
          let k = 0;
          while (k < word.length && word.charCodeAt(k) === text.charCodeAt(from + k)) k++;
          if (k === word.length) return widthOf[entry - 1];
        }
      }
      slot = (slot + 1) & mask;
    }
    if (words.length >= kMostWords) {
      forget();
      slot = home(hash);
    } else if (2 * (words.length + 1) > slotWord.length) {
      grow();
      slot = home(hash);
      while (slotWord[slot] !== 0) slot = (slot + 1) & mask;
    }
    const word = text.substring(from, to);
    const width = Math.fround(context.measureText(word).width);
    widthOf.push(width);
    words.push(word);
    slotWord[slot] = words.length;
    slotHash[slot] = hash;
    return width;
  };
  return (text, font) => {
    if (font !== given) {
      context.font = font;
      given = font;
      forget();
      space = Math.fround(context.measureText(" ").width);
    }
    let sum = 0;
    let from = 0;
    let hash = 0;
    for (let k = 0; k < text.length; k++) {
      const code = text.charCodeAt(k);
      if (code === 32) {
        sum = Math.fround(Math.fround(sum + wordWidth(text, from, k, hash)) + space);
        from = k + 1;
        hash = 0;
      } else {
        hash = (Math.imul(hash, 31) + code) | 0;
      }
    }
    sum = Math.fround(sum + wordWidth(text, from, text.length, hash));
    return Math.ceil(sum * kLayoutUnits) / kLayoutUnits;
  };
}
