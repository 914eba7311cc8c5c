import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { OVCalendar } from "../../src/timeline/model/OVCalendar";
import { OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { OVTimeSpan } from "../../src/timeline/model/OVTimeSpan";
import * as R from "../../src/timeline/OVRangeConversion";

const dates = () => new R.OVRangeConversion("date", OVCalendar.DefaultCalendar());
const numbers = () => new R.OVRangeConversion("integer", null);

describe("number texts", () => {
  test("write millions and billions with at most two decimals", () => {
    const cases: [number, string, string][] = [
      [1500000, "1.5 million", "1.5m"],
      [2000000000, "2 billion", "2b"],
      [999999, "999999", "999999"],
      [-2345678, "-2.35 million", "-2.35m"],
      [1000000, "1 million", "1m"],
    ];
    for (const [v, long, short] of cases) {
      assert.equal(R.stringFromNumber(v), long);
      assert.equal(R.shortStringFromNumber(v), short);
    }
    assert.equal(R.stringFromRoundedNumber(2.5, 1), "2.5");
    assert.equal(R.stringFromRoundedNumber(3, 2), "3.00");
    assert.equal(R.stringFromRoundedNumber(3, 0), "3");
    assert.deepEqual([5, 1, 0.2, 0.05, 0.001, 0].map(R.decimalPlaces), [0, 0, 1, 2, 3, 0]);
  });

  test("round to steps of 1, 2 and 5", () => {
    const cases: [number, number][] = [[3, 5], [11, 20], [0.5, 1], [1, 1], [20, 20], [21, 50], [600, 1000]];
    for (const [s, step] of cases) assert.equal(R.roundedNumberForScale(s), step, `scale ${s}`);
    assert.equal(R.roundedNumberForValue(57, 3), 55);
    assert.equal(R.roundedNumberForValue(-57, 3), -55, "toward zero");
  });
});

describe("spans", () => {
  test("read typed spans", () => {
    const cases: [string, string][] = [
      ["2y 3mo", "2 years, 3 months"],
      ["5 min", "5 minutes"],
      ["-3d", "-3 days"],
      ["45", "45 seconds"],
      ["1W 2H", "1 week, 2 hours"],
      ["", "0 seconds"],
    ];
    for (const [text, written] of cases) assert.equal(OVTimeSpan.fromString(text).toString(), written, text);
  });

  test("write spans long and short", () => {
    const zero = new OVTimeSpan();
    assert.equal(zero.toString(), "0 seconds");
    assert.equal(zero.toShortString(), "0s");
    assert.equal(zero.toPrecision(), OVTimeUnit.YEAR);
    const span = new OVTimeSpan(1, 2, 0, 0, 0, 0, 9);
    assert.equal(span.toString(), "1 year, 2 months, 9 seconds");
    assert.equal(span.toShortString(), "1y 2m");
    assert.equal(new OVTimeSpan(0, 0, 0, 0, 3, 30).toShortString(), "3h 30min");
    assert.equal(span.toPrecision(), OVTimeUnit.SECOND);
    assert.deepEqual(OVTimeSpan.fromComponents(span.toComponents()), span);
  });

  test("complete typed unit words", () => {
    const conversion = dates();
    const cases: [string, number, string, number[] | null, string][] = [
      ["3", 1, "3 seconds", [1, 8], "3 seconds"],
      ["3 ", 2, "3 seconds", [2, 7], "3 seconds"],
      ["2 m", 3, "2 months", [3, 5], "2 months"],
      ["2 mi", 4, "2 minutes", [4, 5], "2 minutes"],
      ["1y", 2, "1 year", [3, 3], "1 year"],
      ["1 year 4 w", 10, "1 year 4 weeks", [10, 4], "1 year, 4 weeks"],
    ];
    for (const [text, cursor, string, selection, clean] of cases) {
      const s = conversion.spanValueForPartialString(text, cursor, true);
      assert.equal(s.string, string, text);
      assert.deepEqual(s.selection ? [s.selection.location, s.selection.length] : null, selection, text);
      assert.equal(s.cleanString, clean);
      assert.ok(s.matchFound);
    }
    const empty = conversion.spanValueForPartialString("", 0, true);
    assert.deepEqual([empty.matchFound, empty.string, (empty.value as OVTimeSpan).isZero()], [false, "0", true]);
  });
});

describe("values of either kind", () => {
  test("numbers add, and leave what is not a number alone", () => {
    const conversion = numbers();
    assert.equal(conversion.valueByAddingSpanToValue(5, 3), 8);
    assert.equal(conversion.valueByAddingSpanToValue(5, Number.NaN), 5);
    assert.equal(conversion.spanBetweenValues(3, 10), 7);
    assert.equal(conversion.naturalStringFromValueRange(3, 10), "3 - 10");
    assert.equal(conversion.nowTimestamp(), null);
    const typed = conversion.valueForPartialString("12x", 3, false);
    assert.deepEqual([typed.matchFound, typed.string], [false, "12x"]);
    assert.equal(conversion.incrementString("41", 1, 1).string, "42");
    assert.deepEqual([57, -57, 60].map((ts) => conversion.valueAtEvenSpanBeforeTimestamp(ts, 20)), [40, -60, 60], "the even floor, not the remainder");
  });

  test("dates go through the calendar", () => {
    const conversion = dates();
    const calendar = conversion.calendar!;
    const date = calendar.dateWithComponents(1, 2013, 1, 31, 0, 0, 0);
    const added = conversion.valueByAddingSpanToValue(date, new OVTimeSpan(0, 1));
    assert.equal(calendar.naturalStringFromDate(added as any), "Friday 1 March 2013");
    assert.equal(conversion.valueByAddingSpanToValue(null, new OVTimeSpan(0, 1)), null);
    assert.equal(conversion.naturalStringFromValue(date.timestamp, false), "31 January 2013");
    assert.equal(conversion.stringFromSpanValue(conversion.spanBetweenValues(date, added!)), "1 month");
    const suggestion = conversion.valueForPartialString("3pm 5 May 2013", 3, false);
    assert.equal(suggestion.cleanString, "Sunday 5 May 2013 15:00");
  });
});

describe("the time header", () => {
  test("chooses marker spacing by the smallest gap", () => {
    const conversion = dates();
    const cases: [number, string, string, string][] = [
      // m = unit scale × minimum pixels
      [45, "1 minute", "15 seconds", "%H:%M:%S"],
      [4, "5 seconds", "1 second", "%H:%M:%S"],
      [700, "15 minutes", "5 minutes", "%H:%M"],
      [5000, "2 hours", "1 hour", "%H:%M"],
      [50000, "1 day", "6 hours", "%H:00"],
      [200000, "1 week", "1 day", "%a"],
      [5000000, "2 months", "1 month", "%b"],
      [40000000, "2 years", "1 year", "%g"],
      [400000000, "20 years", "5 years", "%g"],
    ];
    for (const [m, main, sub, subFormat] of cases) {
      const spacing = conversion.calculateMarkerSpacing(m / 100, 100);
      assert.deepEqual([String(spacing.mainMarkerSpacing), String(spacing.subMarkerSpacing), spacing.subMarkerFormat], [main, sub, subFormat], `m ${m}`);
    }
    const numberSpacing = numbers().calculateMarkerSpacing(0.3, 10);
    assert.deepEqual([numberSpacing.mainMarkerSpacing, numberSpacing.subMarkerSpacing, numberSpacing.mainMarkerFormat], [5, 1, ""]);
    assert.equal(numbers().calculateMarkerSpacing(0.1, 10).subMarkerSpacing, 0.2);
  });

  test("labels dates from an even floor and restart at round years in a new era", () => {
    const conversion = dates();
    const calendar = conversion.calendar!;
    const from = calendar.dateWithComponents(1, 2013, 5, 1, 10, 7, 0).timestamp;
    const labels = conversion.labelsBetweenBounds(from, from + 3600, 60, new OVTimeSpan(0, 0, 0, 0, 0, 20), "%H:%M");
    assert.deepEqual(labels.map((l) => l.text), ["10:00", "10:20", "10:40", "11:00"]);
    assert.equal(labels[1].xPosition, Math.trunc(calendar.dateWithComponents(1, 2013, 5, 1, 10, 20, 0).timestamp / 60));
    const bc = calendar.dateWithComponents(0, 25, 1, 1, 0, 0, 0).timestamp;
    const ad = calendar.dateWithComponents(1, 30, 1, 1, 0, 0, 0).timestamp;
    const years = conversion.labelsBetweenBounds(bc, ad, 86400, new OVTimeSpan(10), "%Y %E");
    assert.deepEqual(years.map((l) => l.text), ["0030 BC", "0020 BC", "0010 BC", "0001 ", "0011 ", "0021 "]);
  });

  test("labels numbers at multiples of the spacing", () => {
    const labels = numbers().labelsBetweenBounds(0.05, 0.65, 0.01, 0.2, "");
    assert.deepEqual(labels.map((l) => l.text), ["0.0", "0.2", "0.4", "0.6"]);
    assert.deepEqual(labels.map((l) => l.xPosition), [0, 20, 40, 60]);
  });
});

describe("lifetime marks", () => {
  const conversion = dates();
  const calendar = conversion.calendar!;
  const ts = (y: number, m = 1, d = 1) => calendar.dateWithComponents(1, y, m, d, 0, 0, 0).timestamp;
  const day = 86400;

  test("mark the birth and the ages after it, and the death in view", () => {
    const marks = conversion.lifetimeMarks(ts(1990), ts(2030), day, true, ts(2000), true, ts(2020, 6, 1), new OVTimeSpan(5));
    assert.deepEqual(marks.map((m) => m.text), ["Born", "10 years", "20 years", "Died"]);
    assert.equal(marks[0].xPosition, ts(2000) / day);
    assert.ok(marks.every((m) => m.showDot));
  });

  test("no marks without a start or for an end before the view", () => {
    assert.deepEqual(conversion.lifetimeMarks(ts(1990), ts(2030), day, false, 0, false, 0, new OVTimeSpan(5)), []);
    assert.deepEqual(conversion.lifetimeMarks(ts(1990), ts(2030), day, true, ts(1900), true, ts(1950), new OVTimeSpan(5)), []);
  });

  test("a view inside a long step shows the current age at its edge", () => {
    const marks = conversion.lifetimeMarks(ts(2003), ts(2030), day / 100, true, ts(2000), false, 0, new OVTimeSpan(5));
    assert.deepEqual([marks[0].text, marks[0].showDot, marks[0].xPosition], ["(3 years)", false, Math.trunc(ts(2003) / (day / 100))]);
  });

  test("numbers count from the start", () => {
    const marks = numbers().lifetimeMarks(0, 1000, 1, true, 100, true, 500, 50);
    assert.deepEqual(marks.map((m) => m.text), ["0", "100", "200", "300", "Died"]);
  });
});
