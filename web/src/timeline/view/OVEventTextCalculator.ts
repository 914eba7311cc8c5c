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
// a little wider than the canvas reads it, so it stands alone. The canvas's reader refuses any
// other line as it scans it (canvasLineWidth); the sample is drawn from these.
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
  // The width of a line in a font without laying it out, NaN for a line it cannot read that way:
  // undefined until first asked for, null without canvas text.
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
    const lines = { first: "", second: "" };
    splitLines(lines, title, date);
    return lines.second ? [lines.first, lines.second] : [lines.first];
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
    const count = events.length;
    const lines = { first: "", second: "" };
    // Lines of printable ASCII words with single spaces are read from the canvas, whose width
    // of a text, rounded up to the engine's 1/64 pixel, is the width the engine lays it out at.
    // A sample of different ones spread over the pass is laid out first, and only if every
    // sample measures alike both ways (same font, no spacing or features the canvas misses) do
    // the others skip the block. A line read from the canvas costs less than finding it among
    // the pass's other texts, so those are read however often they repeat.
    const canvasWidth = this.lineWidthReader();
    // The texts laid out, each once (a text measures the same wherever it appears: every line
    // has the same style and lies in a block of its own), the sample's first; their sizes by
    // place.
    const texts: string[] = [];
    const widths: number[] = [];
    const heights: number[] = [];
    if (canvasWidth) {
      const sampled = new Set<string>();
      const step = Math.max(1, Math.floor(count / kSampleLines));
      // The first plain line of an event from each step on that is not in the sample yet; no
      // event is looked at twice, so a pass of few plain lines is looked through once.
      let next = 0;
      for (let from = 0; from < count && texts.length < kSampleLines; from += step) {
        for (let index = Math.max(from, next); index < count; index++) {
          next = index + 1;
          eventLines(lines, events[index].attributes);
          const text = sampleLine(lines.first, sampled) ?? (lines.second ? sampleLine(lines.second, sampled) : null);
          if (text !== null) {
            sampled.add(text);
            texts.push(text);
            break;
          }
        }
      }
    }
    const sampleCount = texts.length;
    const font = sampleCount ? this.layOut(block, texts, 0, widths, heights) : "";
    const height = sampleCount ? heights[0] : 0;
    const readable = canvasWidth !== null && font !== "" && texts.every((text, k) => heights[k] === height && canvasWidth(text, font) === widths[k]);
    const placeOf = new Map<string, number>();
    for (let k = 0; k < sampleCount; k++) placeOf.set(texts[k], k);
    const factor = this.physicalScaleFactor;
    const sizes = new OVSharedSizes();
    // One pass over the events: the lines the canvas reads give the event its size at once (a
    // large timeline's pass reads nothing else); an event with another line waits for the
    // block, its texts noted in the order they come.
    const waiting: number[] = [];
    const note = (text: string): void => {
      if (placeOf.has(text)) return;
      placeOf.set(text, texts.length);
      texts.push(text);
    };
    for (let index = 0; index < count; index++) {
      const event = events[index];
      eventLines(lines, event.attributes);
      const first = lines.first;
      const second = lines.second;
      // NaN for a line the canvas does not read.
      const firstWidth = readable ? canvasWidth!(first, font) : Number.NaN;
      const secondWidth = !second ? 0 : readable ? canvasWidth!(second, font) : Number.NaN;
      if (firstWidth === firstWidth && secondWidth === secondWidth) {
        event.textSize = sizes.size(Math.max(Math.max(0, firstWidth), secondWidth) / factor + buffer / factor, height / factor);
        continue;
      }
      waiting.push(index);
      if (firstWidth !== firstWidth) note(first);
      if (secondWidth !== secondWidth) note(second);
    }
    if (texts.length > sampleCount) this.layOut(block, texts, sampleCount, widths, heights);
    for (const index of waiting) {
      const event = events[index];
      eventLines(lines, event.attributes);
      const firstRead = readable ? canvasWidth!(lines.first, font) : Number.NaN;
      const first = firstRead === firstRead ? -1 : (placeOf.get(lines.first) as number);
      let width = Math.max(0, first < 0 ? firstRead : widths[first]);
      if (lines.second) {
        const secondRead = readable ? canvasWidth!(lines.second, font) : Number.NaN;
        width = Math.max(width, secondRead === secondRead ? secondRead : widths[placeOf.get(lines.second) as number]);
      }
      event.textSize = sizes.size(width / factor + buffer / factor, (first < 0 ? height : heights[first]) / factor);
    }
    this.onMeasured?.(events);
    return events;
  }

  // Lays out texts[from...] in the measuring block, a block of lines at a time, and reads their
  // sizes into the same places of widths and heights. Returns the lines' font as the engine
  // resolved it.
  private layOut(block: HTMLElement, texts: string[], from: number, widths: number[], heights: number[]): string {
    const owner = block.ownerDocument;
    const perPass = Math.max(1, this.linesPerLayout);
    // The block's lines are kept from one pass to the next and only their texts change, so an
    // element is made, styled and removed once per line of the block, not once per text.
    const elements: HTMLElement[] = [];
    let font = "";
    for (let at = from; at < texts.length; at += perPass) {
      const count = Math.min(texts.length - at, perPass);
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
      for (let k = 0; k < count; k++) elements[k].textContent = texts[at + k];
      for (let k = 0; k < count; k++) {
        const rect = elements[k].getBoundingClientRect();
        widths[at + k] = rect.width;
        heights[at + k] = rect.height;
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

// The lines measured for an event: the first, and the second or "" for none (a second line is
// the date, which is never empty). Title and date share a line pair only when they are about as
// long; otherwise the longer one alone decides the width (the shorter wraps under it when drawn).
function splitLines(lines: { first: string; second: string }, title: string, date: string): void {
  lines.first = title;
  lines.second = "";
  if (!date) return;
  if (Math.abs(title.length - date.length) < kSimilarLengthLimit) lines.second = date;
  else if (title.length < date.length) lines.first = date;
}

function eventLines(lines: { first: string; second: string }, attributes: Record<string, unknown>): void {
  splitLines(lines, asText(attributes.displayTitle ?? attributes.title ?? ""), asText(attributes.dateString ?? ""));
}

// A plain line not in the sample yet, or null.
function sampleLine(text: string, sampled: Set<string>): string | null {
  return !sampled.has(text) && kPlainLine.test(text) ? text : null;
}

// Events measured alike share their size (sizes are read, never changed): a pass over many events
// makes one size for each distinct one. Most events share one height: its widths' map is kept at
// hand between events.
class OVSharedSizes {
  private byHeight = new Map<number, Map<number, OVTextSize>>();
  private lastHeight = Number.NaN;
  private byWidth: Map<number, OVTextSize> | undefined = undefined;

  size(width: number, height: number): OVTextSize {
    let byWidth = this.byWidth;
    if (height !== this.lastHeight || !byWidth) {
      this.lastHeight = height;
      byWidth = this.byHeight.get(height);
      if (!byWidth) this.byHeight.set(height, (byWidth = new Map()));
      this.byWidth = byWidth;
    }
    let size = byWidth.get(width);
    if (!size) byWidth.set(width, (size = { width, height }));
    return size;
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
// timeline's lines to look it up cost more than the rest of the measuring. NaN for a line that is
// not plain: the engine may lay it out wider than its words.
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
  // The words of the line being read, three numbers each: where it starts, where it ends and its
  // hash.
  let bounds = new Int32Array(48);
  return (text, font) => {
    if (font !== given) {
      context.font = font;
      given = font;
      forget();
      space = Math.fround(context.measureText(" ").width);
    }
    // The words first, the line checked as they are found (the canvas reads plain lines only,
    // kPlainLine's): a line refused has read nothing from the canvas. Checked here, in the scan
    // the words need anyway, rather than by the pattern: a large timeline's pass read every line
    // twice for it.
    const length = text.length;
    let count = 0;
    let from = 0;
    let hash = 0;
    for (let k = 0; k <= length; k++) {
      const code = k < length ? text.charCodeAt(k) : 32;
      if (code === 32) {
        // No word is empty: no space starts or ends a line or follows another.
        if (k === from) return Number.NaN;
        if (3 * count + 3 > bounds.length) {
          const larger = new Int32Array(2 * bounds.length);
          larger.set(bounds);
          bounds = larger;
        }
        bounds[3 * count] = from;
        bounds[3 * count + 1] = k;
        bounds[3 * count + 2] = hash;
        count++;
        from = k + 1;
        hash = 0;
      } else if (code < 33 || code > 126 || (code === 45 && (k !== from || (k + 1 < length && text.charCodeAt(k + 1) !== 32)))) {
        // Not printable ASCII, or a hyphen joined to a word.
        return Number.NaN;
      } else {
        hash = (Math.imul(hash, 31) + code) | 0;
      }
    }
    let sum = 0;
    const last = 3 * (count - 1);
    for (let w = 0; w < last; w += 3) sum = Math.fround(Math.fround(sum + wordWidth(text, bounds[w], bounds[w + 1], bounds[w + 2])) + space);
    sum = Math.fround(sum + wordWidth(text, bounds[last], bounds[last + 1], bounds[last + 2]));
    return Math.ceil(sum * kLayoutUnits) / kLayoutUnits;
  };
}
