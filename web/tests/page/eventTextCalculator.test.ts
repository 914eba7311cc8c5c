import { dom } from "./pageDom";
import { describe, test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { OVEventTextCalculator, canvasLineWidth } from "../../src/timeline/view/OVEventTextCalculator";
import type { OVMeasurable } from "../../src/timeline/view/OVEventTextCalculator";
import { OVDisplayConstants } from "../../src/timeline/view/OVDisplayConstants";

const doc = dom.window.document;
const elementProto = (dom.window as any).HTMLElement.prototype;
const original = elementProto.getBoundingClientRect;

// jsdom lays nothing out: each measured line reports a size made from its own text, 7 pixels a
// character and 3 more for each "W"; a line holding "tall" is 22 high, any other 17. Reads are
// counted by text, and the line must sit in the measuring block when read.
let reads: string[] = [];
// The number of lines in the measuring block at each read.
let blockSizes: number[] = [];
function installLayout(): void {
  reads = [];
  blockSizes = [];
  elementProto.getBoundingClientRect = function (this: HTMLElement) {
    const text = this.textContent ?? "";
    assert.ok(this.isConnected && this.closest(".timelineMeasure"), "read in the measuring block");
    reads.push(text);
    blockSizes.push((this.closest(".timelineMeasure") as HTMLElement).childElementCount);
    const width = 7 * text.length + 3 * (text.match(/W/g)?.length ?? 0);
    return { x: 0, y: 0, left: 0, top: 0, width, height: text.includes("tall") ? 22 : 17, right: width, bottom: 17 };
  };
}

afterEach(() => {
  elementProto.getBoundingClientRect = original;
});

function event(id: string, title: string, date = "", displayTitle?: string): OVMeasurable & { textSize?: { width: number; height: number } } {
  return { id, attributes: displayTitle === undefined ? { title, dateString: date } : { title, displayTitle, dateString: date } };
}

const kBuffer = OVDisplayConstants.eventTextWrapSafetyBuffer;
const widthOf = (text: string) => 7 * text.length + 3 * (text.match(/W/g)?.length ?? 0);

describe("event text sizes", () => {
  const cases: Array<{ name: string; title: string; date: string; shown?: string; width: number; height: number }> = [
    { name: "a title alone", title: "Coronation", date: "", width: widthOf("Coronation"), height: 17 },
    { name: "the title as shown, its number and all, not the bare title", title: "Dig", shown: "3. WWW Dig", date: "", width: widthOf("3. WWW Dig"), height: 17 },
    { name: "title and date of about one length: the wider line", title: "WWWW WWW", date: "1 Jan 1900", width: Math.max(widthOf("WWWW WWW"), widthOf("1 Jan 1900")), height: 17 },
    { name: "title and date of about one length: the first line's height", title: "tall title", date: "2 Feb 1901", width: widthOf("tall title"), height: 22 },
    { name: "a much longer title alone decides", title: "The long siege of the northern city", date: "1 Jan 1900", width: widthOf("The long siege of the northern city"), height: 17 },
    { name: "a much longer date alone decides, with its height", title: "Fall", date: "tall 12:00 Mon 1 Jan 1900 - 18:00 Tue 2 Jan 1900", width: widthOf("tall 12:00 Mon 1 Jan 1900 - 18:00 Tue 2 Jan 1900"), height: 22 },
  ];
  for (const c of cases) {
    test(c.name, () => {
      installLayout();
      const calculator = new OVEventTextCalculator(doc);
      const e = event("e", c.title, c.date, c.shown);
      calculator.addEvent(e);
      assert.deepEqual(calculator.measure(), [e]);
      assert.deepEqual(e.textSize, { width: c.width + kBuffer, height: c.height });
    });
  }

  test("a text many events show is laid out and read once; each event gets its own lines' size", () => {
    installLayout();
    const calculator = new OVEventTextCalculator(doc);
    const events = [
      event("a", "Battle", "1 Jan 1900"),
      event("b", "Battle", "2 Jan 1900"),
      event("c", "Treaty", "1 Jan 1900"),
      event("d", "Battle"),
      event("e", "WWWWWW", "1 Jan 1900"),
    ];
    for (const e of events) calculator.addEvent(e);
    // Queued twice, measured once.
    calculator.addEvent(events[0]);
    assert.equal(calculator.measure().length, 5);
    assert.deepEqual([...reads].sort(), ["1 Jan 1900", "2 Jan 1900", "Battle", "Treaty", "WWWWWW"]);
    const expected = [
      Math.max(widthOf("Battle"), widthOf("1 Jan 1900")),
      Math.max(widthOf("Battle"), widthOf("2 Jan 1900")),
      Math.max(widthOf("Treaty"), widthOf("1 Jan 1900")),
      widthOf("Battle"),
      Math.max(widthOf("WWWWWW"), widthOf("1 Jan 1900")),
    ];
    assert.deepEqual(
      events.map((e) => e.textSize?.width),
      expected.map((w) => w + kBuffer),
    );
    // The measuring block is left empty, and the queue too.
    assert.equal(doc.querySelector(".timelineMeasure")?.childElementCount, 0);
    assert.deepEqual(calculator.measure(), []);
  });

  test("an event is queued once until measured, then again for its next text; another calculator queues it too", () => {
    installLayout();
    const first = new OVEventTextCalculator(doc);
    const second = new OVEventTextCalculator(doc);
    const e = event("e", "Battle");
    first.addEvent(e);
    first.addEvent(e);
    assert.equal(first.pendingCount, 1);
    assert.deepEqual(first.measure(), [e]);
    // The title changed after it was measured: the next pass measures the new one.
    e.attributes = { title: "Battle of WWW" };
    first.addEvent(e);
    assert.deepEqual(first.measure(), [e]);
    assert.deepEqual(e.textSize, { width: widthOf("Battle of WWW") + kBuffer, height: 17 });
    first.addEvent(e);
    second.addEvent(e);
    assert.deepEqual([first.pendingCount, second.pendingCount], [1, 1]);
  });

  test("sizes are in layout pixels at a physical scale factor of 2", () => {
    installLayout();
    const calculator = new OVEventTextCalculator(doc);
    calculator.physicalScaleFactor = 2;
    const e = event("e", "tall Coronation");
    calculator.addEvent(e);
    calculator.measure();
    // The buffer is in layout pixels: scaled up with the factor, then back down with the width.
    assert.deepEqual(e.textSize, { width: widthOf("tall Coronation") / 2 + kBuffer, height: 11 });
  });

  // Blocks of 1, of 3 with the last one short, of 3 with the last one full, and one block for all.
  for (const perLayout of [1, 3, 4, 100]) {
    test(`lines are laid out ${perLayout} at a time, each read once with its own size`, () => {
      installLayout();
      const calculator = new OVEventTextCalculator(doc);
      calculator.linesPerLayout = perLayout;
      const titles = ["Siege", "WW Treaty", "Flood", "Siege", "tall Comet", "Coronation of the king", "W"];
      const events = titles.map((title, k) => event("e" + k, title, k % 2 ? "1 Jan 190" + k : ""));
      for (const e of events) calculator.addEvent(e);
      calculator.measure();
      const lines = new Set(events.flatMap((e, k) => OVEventTextCalculator.linesFor(titles[k], k % 2 ? "1 Jan 190" + k : "")));
      assert.equal(lines.size, 8);
      assert.deepEqual([...reads].sort(), [...lines].sort());
      assert.ok(Math.max(...blockSizes) <= perLayout, `at most ${perLayout} lines in the block at a read: ${blockSizes}`);
      assert.equal(Math.max(...blockSizes), Math.min(perLayout, lines.size));
      events.forEach((e, k) => {
        const own = OVEventTextCalculator.linesFor(titles[k], k % 2 ? "1 Jan 190" + k : "");
        const height = own[0].includes("tall") ? 22 : 17;
        assert.deepEqual(e.textSize, { width: Math.max(...own.map(widthOf)) + kBuffer, height }, e.id as string);
      });
      assert.equal(doc.querySelector(".timelineMeasure")?.childElementCount, 0);
    });
  }
});

describe("lines read without a layout", () => {
  // The lines' font, as the page's style sheet gives it; the reader only runs with a font.
  const style = doc.createElement("style");
  style.textContent = ".timelineMeasure .measureLine { font: 13px/17px sans-serif; }";
  doc.head.appendChild(style);

  // A reader like the canvas: the laid-out width of a plain text (printable ASCII words, single
  // spaces between them, a hyphen only as a word of its own) and NaN for any other, except for the
  // texts given, which it reads a 64th wider (a font feature the canvas misses).
  const plain = /^(?:[!-,.-~]+|-)(?: (?:[!-,.-~]+|-))*$/;
  function reader(off: string[] = []): { read: (text: string, font: string) => number; texts: string[]; fonts: Set<string> } {
    const texts: string[] = [];
    const fonts = new Set<string>();
    return {
      texts,
      fonts,
      read: (text: string, font: string) => {
        texts.push(text);
        fonts.add(font);
        return plain.test(text) ? widthOf(text) + (off.includes(text) ? 1 / 64 : 0) : Number.NaN;
      },
    };
  }

  const many = Array.from({ length: 300 }, (_, k) => `${k + 1}. Event ${k + 1}`);
  const odd = [" leading space", "trailing space ", "two  spaces", "Café", "tab\there", "well-known", ""];
  const cases: Array<{ name: string; titles: string[]; off?: string[]; laidOut: (titles: string[]) => number; readerUsed: boolean }> = [
    // 64 sample lines are laid out; the other plain lines are read.
    { name: "plain lines: a sample is laid out, the rest read", titles: many, laidOut: () => 64, readerUsed: true },
    { name: "fewer plain lines than a sample: all laid out", titles: many.slice(0, 40), laidOut: () => 40, readerUsed: true },
    { name: "spaces to collapse, other letters, tabs, joined hyphens and empty lines are always laid out", titles: [...many, ...odd], laidOut: () => 64 + odd.length, readerUsed: true },
    // One sample line the reader gets wrong: nothing is taken from the reader.
    { name: "a sample the reader disagrees with: every line laid out", titles: many, off: [many[0]], laidOut: (titles) => titles.length, readerUsed: false },
    // A plain line of another height in the sample ("tall" is 22 high here).
    { name: "a sample of another height: every line laid out", titles: ["tall story", ...many], laidOut: (titles) => titles.length, readerUsed: false },
    // Texts shown by many events: each laid out once, the events showing it all sized by it.
    { name: "repeated plain and other lines: each text laid out once", titles: [...many, ...odd, ...odd, ...many.slice(0, 50), ...odd], laidOut: () => 64 + odd.length, readerUsed: true },
    // The sample holds different texts: one text shown by almost every event does not fill it,
    // so the last line, which the reader gets wrong, is sampled too.
    { name: "one text almost everywhere: the sample still reaches the others", titles: [...Array<string>(299).fill("Event 1"), "Event 2"], off: ["Event 2"], laidOut: () => 2, readerUsed: false },
  ];
  for (const c of cases) {
    test(c.name, () => {
      installLayout();
      const calculator = new OVEventTextCalculator(doc);
      const r = reader(c.off);
      calculator.readLineWidth = r.read;
      const events = c.titles.map((title, k) => event("e" + k, title));
      for (const e of events) calculator.addEvent(e);
      calculator.measure();
      // Every event has its own line's size, whichever way it was found.
      events.forEach((e, k) => assert.deepEqual(e.textSize, { width: widthOf(c.titles[k]) + kBuffer, height: c.titles[k] === "" ? 17 : c.titles[k].includes("tall") ? 22 : 17 }, c.titles[k]));
      assert.equal(new Set(reads).size, reads.length, "each line laid out once");
      assert.equal(reads.length, c.laidOut(c.titles));
      if (c.readerUsed) {
        // A line the reader refused is laid out.
        for (const text of r.texts) if (!plain.test(text)) assert.ok(reads.includes(text), JSON.stringify(text));
        assert.deepEqual([...r.fonts].map((font) => font.includes("13px")), [true]);
      }
      assert.equal(doc.querySelector(".timelineMeasure")?.childElementCount, 0);
    });
  }

  // An event whose title and date share a line pair, one read and one laid out: the wider line
  // decides its width and the first line its height, whichever way each was found.
  const pairs: Array<{ name: string; title: string; date: string; height: number }> = [
    { name: "a title laid out above a date read", title: "tall Café", date: "1 Jan 1900", height: 22 },
    { name: "a title read above a wider, taller date laid out", title: "Siege 1900", date: "tall Café W", height: 17 },
    { name: "a wider date laid out below a title read", title: "Siege", date: "Café WWW", height: 17 },
  ];
  for (const c of pairs) {
    test(c.name, () => {
      installLayout();
      const calculator = new OVEventTextCalculator(doc);
      const r = reader();
      calculator.readLineWidth = r.read;
      const events = [...many.map((title, k) => event("e" + k, title)), event("pair", c.title, c.date)];
      for (const e of events) calculator.addEvent(e);
      calculator.measure();
      assert.deepEqual(events[events.length - 1].textSize, { width: Math.max(widthOf(c.title), widthOf(c.date)) + kBuffer, height: c.height });
      const plain = [c.title, c.date].find((text) => !text.includes("Café"));
      assert.ok(r.texts.includes(plain!), "the plain line is read");
      assert.ok(reads.includes([c.title, c.date].find((text) => text.includes("Café"))!), "the other is laid out");
    });
  }

  test("without a reader every line is laid out", () => {
    installLayout();
    const calculator = new OVEventTextCalculator(doc);
    calculator.readLineWidth = null;
    for (const [k, title] of many.entries()) calculator.addEvent(event("e" + k, title));
    calculator.measure();
    assert.equal(reads.length, many.length);
  });
});

describe("line widths from a canvas", () => {
  // A canvas whose text widths add up character by character, in 1024ths of a pixel (exact in
  // single precision), twice as wide in a font of 26px; each text it measures is counted.
  function context() {
    const measured: string[] = [];
    const ctx = {
      font: "10px sans-serif",
      measured,
      measureText(text: string) {
        measured.push(text);
        let width = 0;
        for (const ch of text) width += (ch === " " ? 3723 : 5600 + 3 * ch.charCodeAt(0)) / 1024;
        return { width: ctx.font.includes("26px") ? 2 * width : width };
      },
    };
    return ctx;
  }
  // The whole line's width from the same table, rounded up to a 64th.
  const whole = (text: string, scale = 1) => Math.ceil(64 * scale * [...text].reduce((w, ch) => w + (ch === " " ? 3723 : 5600 + 3 * ch.charCodeAt(0)) / 1024, 0)) / 64;

  // "Aa" and "BB" share a hash of their characters: each must still get its own width.
  const lines = ["a", "Ab", "12. Event 12", "Event 12 - Event 3", "x y z", "0:00:00 Mon 1 Jan - 24:00:00 Wed 17 Jan 1", "Aa BB", "BB Aa Aa"];
  test("a line is as wide as its words and spaces together, rounded up to a 64th", () => {
    const read = canvasLineWidth(context());
    assert.deepEqual(
      lines.map((line) => read(line, "13px / 17px sans-serif")),
      lines.map((line) => whole(line)),
    );
  });

  test("only plain lines are read: any other is refused before a word of it is read", () => {
    // Every line of up to five characters from a small alphabet, against the pattern of a plain
    // line: printable ASCII words, single spaces between them, a hyphen only as a word of its own.
    const plain = /^(?:[!-,.-~]+|-)(?: (?:[!-,.-~]+|-))*$/;
    const alphabet = ["a", "B", "-", " ", "\t", "\u00e9", "~", "\u007f"];
    let texts = [""];
    const all: string[] = [""];
    for (let size = 1; size <= 5; size++) {
      texts = texts.flatMap((text) => alphabet.map((ch) => text + ch));
      all.push(...texts);
    }
    const ctx = context();
    const read = canvasLineWidth(ctx);
    // The font set first: setting it reads the space.
    read("a", "13px sans-serif");
    const wrong = all.filter((text) => {
      const before = ctx.measured.length;
      const width = read(text, "13px sans-serif");
      if (plain.test(text)) return width !== whole(text);
      return !Number.isNaN(width) || ctx.measured.length !== before;
    });
    assert.deepEqual(wrong, []);
    assert.equal(all.filter((text) => plain.test(text)).length, 813);
  });

  test("each word is read from the canvas once however many lines hold it", () => {
    const ctx = context();
    const read = canvasLineWidth(ctx);
    for (const line of ["Event 1", "Event 2", "Event 1", "2 Event"]) read(line, "13px sans-serif");
    assert.deepEqual([...ctx.measured].sort(), [" ", "1", "2", "Event"]);
  });

  test("thousands of different words are each read once, whenever they come again", () => {
    const ctx = context();
    const read = canvasLineWidth(ctx);
    // Far more words than the table's first slots, each met again after many others came.
    const texts = Array.from({ length: 5000 }, (_, k) => `v${k} ${k % 89}y`);
    for (const pass of [1, 2]) {
      const wrong = texts.filter((text) => read(text, "13px sans-serif") !== whole(text));
      assert.deepEqual(wrong, [], `pass ${pass}`);
    }
    assert.equal(ctx.measured.length, new Set(texts.flatMap((text) => text.split(" "))).size + 1);
  });

  test("more words than are kept: every line keeps its own width, and a word forgotten is read again", () => {
    const ctx = context();
    const read = canvasLineWidth(ctx);
    // Twice the words kept, each line two words, read over twice; the words' hashes fill the
    // table's slots unevenly (many share their last characters).
    const texts = Array.from({ length: 70000 }, (_, k) => `w${k} ${k % 97}x`);
    for (const pass of [1, 2]) {
      const wrong = texts.filter((text) => read(text, "13px sans-serif") !== whole(text));
      assert.deepEqual(wrong, [], `pass ${pass}`);
    }
    // Read again after being forgotten: more than once each, fewer than once per line.
    const first = ctx.measured.filter((word) => word === "w0").length;
    assert.equal(first, 2);
    assert.ok(ctx.measured.length < 2 * 2 * texts.length, `${ctx.measured.length} words read`);
  });

  test("another font is set on the canvas and its words read again", () => {
    const ctx = context();
    const read = canvasLineWidth(ctx);
    assert.equal(read("Event 12", "13px sans-serif"), whole("Event 12"));
    assert.equal(read("Event 12", "26px sans-serif"), whole("Event 12", 2));
    assert.equal(ctx.font, "26px sans-serif");
    assert.equal(read("Event 12", "13px sans-serif"), whole("Event 12"));
  });
});
