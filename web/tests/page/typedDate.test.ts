import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { isDeepStrictEqual } from "node:util";
import { OVDateStringMatchResult } from "../../src/timeline/model/OVDateParse";
import { OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { pageCalendar, rowDate, rowsOf } from "./dateTextSupport";

const report = process.env.ORVEL_REPORT_ROWS !== undefined;

const kPartNames: Record<string, keyof OVDateStringMatchResult> = {
  Day: "day", Month: "month", Year: "year", Era: "era", Hour: "hour", Minute: "minute", Second: "second",
  AmPm: "amPm", Midnight: "midnight", Weekday: "weekday", DayNumber: "floatingDay", WeekNumber: "week", Sign: "negation",
};

// What a row expects, with the page's own expectations laid over the native ones.
function expected(row: any) {
  const want = { ...row, ...(row.page ?? {}) };
  want.success = want.success ?? true;
  want.found = want.found ?? want.success;
  return want;
}

// The leftover words as the rows give them: each offset counted from the end of the word before.
function leftovers(result: OVDateStringMatchResult): number[][] {
  let end = 0;
  return result.errorRanges.map((r) => {
    const entry = [r.location - end, r.length];
    end = r.location + r.length;
    return entry;
  });
}

function observe(row: any, want: any) {
  const calendar = pageCalendar(row.calendar);
  const result = calendar.dateWithPartialString(row.text, row.caret, row.completion ?? true);
  const seen: any = { success: result.validDate, found: result.matchFound };
  if (want.date && want.success) {
    const d = rowDate(calendar, want.date);
    seen.date = result.date ? [result.date.timestamp, result.date.precision] : null;
    want.dateKey = [d.timestamp, d.precision];
    // A row's "timestamp" was worked out apart from either calendar's code.
    if (want.date.timestamp !== undefined) assert.equal(d.timestamp, want.date.timestamp, row.name);
  }
  if (want.parts) {
    seen.parts = {};
    for (const name of Object.keys(want.parts)) {
      const range = result[kPartNames[name]] as any;
      seen.parts[name] = [range.location, range.location < 0 ? 0 : range.length];
    }
  }
  seen.text = result.text;
  if (want.selection) seen.selection = result.selection ? [result.selection.location, result.selection.length] : null;
  if (want.unrecognised) seen.unrecognised = leftovers(result);
  return seen;
}

describe("the shared typed-date rows", () => {
  test("parsing", () => {
    for (const row of rowsOf("typed_dates", "parse.json")) {
      const want = expected(row);
      const seen = observe(row, want);
      const wanted: any = { success: want.success, found: want.found, text: want.correctedText ?? row.text };
      if (want.dateKey) wanted.date = want.dateKey;
      if (want.parts) wanted.parts = want.parts;
      if (want.selection) wanted.selection = want.selection;
      if (want.unrecognised) wanted.unrecognised = want.unrecognised;
      if (report) {
        if (!isDeepStrictEqual(seen, wanted)) console.log(JSON.stringify({ name: row.name, want: wanted, seen }));
      } else {
        assert.deepEqual(seen, wanted, row.name);
      }
    }
  });

  function compare(name: string, seen: any, wanted: any) {
    if (report) {
      if (!isDeepStrictEqual(seen, wanted)) console.log(JSON.stringify({ name, want: wanted, seen }));
    } else {
      assert.deepEqual(seen, wanted, name);
    }
  }

  test("stepping the part under the cursor", () => {
    for (const row of rowsOf("typed_dates", "step.json")) {
      const want = { ...row, ...(row.page ?? {}) };
      const edit = pageCalendar(row.calendar).incrementDateString(row.text, row.caret, row.delta);
      compare(row.name, { text: edit.text, selection: [edit.selection.location, edit.selection.length] }, { text: want.result, selection: want.selection });
    }
  });

  test("writing picked components", () => {
    for (const row of rowsOf("typed_dates", "pick.json")) {
      const want = { ...row, ...(row.page ?? {}) };
      const calendar = pageCalendar(row.calendar);
      // The picker passes the era the text already has.
      const typedEra = calendar.dateWithPartialString(row.text).date?.eraIndex ?? calendar.eras.length - 1;
      const edit = calendar.updateStringWithComponents(row.text, row.caret, typedEra, row.year, row.month, row.day);
      const selection = want.selection ?? [want.result.length, 0];
      compare(row.name, { text: edit.text, selection: [edit.selection.location, edit.selection.length] }, { text: want.result, selection });
    }
  });

  test("ends of typed periods, dates, and the next part", () => {
    for (const row of rowsOf("typed_dates", "entry.json")) {
      const want = { ...row, ...(row.page ?? {}) };
      const calendar = pageCalendar(row.calendar);
      if (row.op === "end" || row.op === "date") {
        const result = calendar.dateWithPartialString(row.text, undefined, false, row.op === "end");
        const ok = want.ok ?? true;
        const seen: any = { ok: result.validDate };
        const wanted: any = { ok };
        if (ok && want.date) {
          seen.date = result.date ? [result.date.timestamp, result.date.precision] : null;
          const d = rowDate(calendar, want.date);
          wanted.date = [d.timestamp, d.precision];
        }
        compare(row.name, seen, wanted);
      } else if (row.op === "next") {
        const edit = calendar.nextComponentInString(row.text, row.caret);
        compare(row.name, { text: edit.text, selection: [edit.selection.location, edit.selection.length] }, { text: want.resultText ?? row.text, selection: want.selection });
      }
    }
  });
});

describe("typed dates on the page", () => {
  const calendar = pageCalendar({}, 2);
  const read = (text: string, cursor?: number, complete = false, isEnd = false) => calendar.dateWithPartialString(text, cursor, complete, isEnd);

  test("reads times, large years and completes month names", () => {
    const three = read("3pm 5 May 2013").date!;
    assert.deepEqual([three.hour, three.minute, three.precision], [15, 0, OVTimeUnit.HOUR]);
    const twelve = read("12am 5 May 2013").date!;
    assert.deepEqual([twelve.hour, twelve.day, twelve.precision], [0, 5, OVTimeUnit.HOUR]);
    const far = read("5 billion");
    assert.equal(far.date!.year, 5000000000);
    assert.equal(far.year.location, 0);
    const typed = read("1 Se", 4, true);
    assert.equal(typed.text, "1 September");
    assert.deepEqual([typed.selection!.location, typed.selection!.length], [4, 7]);
    assert.equal(typed.date!.year, 1, "the number beside a month alone is its year");
    assert.equal(read("x".repeat(300)).matchFound, false, "an overlong text is not read");
  });

  test("moves typed end dates on by one unit, except times", () => {
    const cases: [string, number[]][] = [
      ["2013", [2014, 1, 1, 0]],
      ["May 2013", [2013, 6, 1, 0]],
      ["31 May 2013", [2013, 6, 1, 0]],
      ["31 May 2013 10:30", [2013, 5, 31, 10]],
      ["31 May 2013 midnight", [2013, 6, 1, 0]],
    ];
    for (const [text, want] of cases) {
      const d = read(text, undefined, false, true).date!;
      assert.deepEqual([d.year, d.month, d.day, d.hour], want, text);
    }
    const start = calendar.dateWithComponents(1, 2013, 5, 31, 0, 0, 0);
    const same = calendar.dateWithPartialString("31 May 2013", undefined, false, true, start).date!;
    assert.equal(same.timestamp, start.timestamp, "an end equal to its start stays");
  });

  test("steps every part with wrap-around", () => {
    const cases: [string, number, number, string][] = [
      ["31 December 2013", 5, 1, "31 January 2013"],
      ["1 Dec 2013", 0, -1, "31 Dec 2013"],
      ["5 May 2013 10:59:00", 15, 1, "5 May 2013 10:00:00"],
      ["5 May 2013 11:30pm", 12, 1, "5 May 2013 12:30am"],
      ["5 May 2013 11:30pm", 17, 1, "5 May 2013 11:30am"],
      ["5 May 2013 midnight", 13, 1, "5 May 2013 1:00"],
      ["5 May 2013 midnight", 13, -1, "5 May 2013 23:00"],
    ];
    for (const [text, cursor, delta, want] of cases) assert.equal(calendar.incrementDateString(text, cursor, delta).text, want, `${text} @${cursor} ${delta}`);
  });

  test("moves between parts", () => {
    const text = "12 March 2013 10:30";
    const at = (cursor: number, previous: boolean) => {
      const edit = previous ? calendar.previousComponentInString(text, cursor) : calendar.nextComponentInString(text, cursor);
      return text.substr(edit.selection.location, edit.selection.length) || edit.selection.location;
    };
    assert.deepEqual([at(0, false), at(4, false), at(17, false)], ["March", "2013", 19]);
    assert.deepEqual([at(19, true), at(4, true), at(1, true)], ["10", "12", 0]);
  });
});
