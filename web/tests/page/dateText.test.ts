import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { OVCalendar } from "../../src/timeline/model/OVCalendar";
import { OVCalendarType, OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { expectedText, pageCalendar, rowDate, rowsOf } from "./dateTextSupport";

const U = OVTimeUnit;
const report = process.env.ORVEL_REPORT_ROWS !== undefined;

function check(actual: string, row: any) {
  if (report && actual !== expectedText(row)) console.log(JSON.stringify({ name: row.name, native: row.text, page: actual }));
  else assert.equal(actual, expectedText(row), row.name);
}

describe("the shared date-text rows", () => {
  test("pattern texts", () => {
    for (const row of rowsOf("date_texts", "format_pattern.json").filter((r) => !r.op)) {
      const calendar = pageCalendar(row.calendar);
      check(calendar.stringFromDate(rowDate(calendar, row.date), row.pattern), row);
    }
  });
  test("natural texts of one date", () => {
    for (const row of rowsOf("date_texts", "format_date.json").filter((r) => !r.op)) {
      const calendar = pageCalendar(row.calendar);
      check(calendar.naturalStringFromDate(rowDate(calendar, row.date), true), row);
    }
  });
  test("time texts", () => {
    for (const row of rowsOf("date_texts", "format_date.json").filter((r) => r.op === "timeOfDay")) {
      const calendar = pageCalendar(row.calendar);
      if (row.timePattern) calendar.timeFormat = row.timePattern;
      check(calendar.timeStringFromDate(rowDate(calendar, row.date)), row);
    }
  });
  test("natural texts of ranges", () => {
    for (const row of rowsOf("date_texts", "format_range.json")) {
      const calendar = pageCalendar(row.calendar);
      check(calendar.naturalStringFromDateRange(rowDate(calendar, row.start), rowDate(calendar, row.end)), row);
    }
  });
});

describe("page date texts", () => {
  const calendar = OVCalendar.DefaultCalendar();
  const day = (y: number, m: number, d: number, h = 0, mi = 0) => calendar.dateWithComponents(1, y, m, d, h, mi, 0);

  test("pads numbers unless the pattern spells the month out", () => {
    const date = day(2013, 5, 5);
    assert.equal(calendar.stringFromDate(date, "%d %B %Y"), "5 May 2013");
    assert.equal(calendar.stringFromDate(date, "%d/%m/%Y"), "05/05/2013");
    assert.equal(calendar.stringFromDate(day(45, 3, 1), "%Y|%y|%e|%n"), "0045|45|1|3");
    assert.equal(calendar.stringFromDate(date, "%A %a %i %B %b %T %t [%E] %j %w %W"), "Sunday Sun S May May AD AD [] 125 00 1");
    assert.equal(calendar.stringFromDate(day(2013, 5, 5, 13, 7), "%H:%M:%S %I%p"), "13:07:00 1pm");
    assert.equal(calendar.stringFromDate(date, "%Y %Y"), "2013 %Y", "each token once");
  });

  test("writes years of billions and millions", () => {
    const far = calendar.dateWithComponents(0, 5000000000, 1, 1, 0, 0, 0, U.YEAR);
    assert.equal(calendar.naturalStringFromDate(far), "5.00 billion BC");
    assert.equal(calendar.stringFromDate(calendar.dateWithComponents(1, 1250000, 1, 1, 0, 0, 0, U.YEAR), "%g"), "1.25m");
  });

  test("shows an end at midnight as the last hour of the day before", () => {
    const start = day(2013, 5, 1, 9);
    const end = day(2013, 5, 2);
    end.precision = U.HOUR;
    assert.equal(calendar.stringFromDate(end, "%d %b %Y %H:%M", true, start), "1 May 2013 24:00");
    assert.equal(calendar.stringFromDate(end, "%d %b %Y %H:%M", false, start), "2 May 2013 0:00");
    assert.equal(calendar.naturalStringFromDate(end, true, true, start), "Wednesday 1 May 2013 24:00");
  });

  // Patterns are read once and kept; the time of a natural text is not part of the kept pattern.
  // Each date must still get its own time, a kept pattern must not leak into a caller's pattern
  // of the same text or another calendar's formats, and the texts must survive the kept patterns
  // being dropped.
  test("writes every date and range its own way however often a pattern is used", () => {
    const at = (era: number, y: number, m: number, dd: number, h: number, mi: number) => calendar.dateWithComponents(era, y, m, dd, h, mi, 0, U.MINUTE);
    const bc = at(0, 44, 3, 15, 11, 0);
    const shortDays = OVCalendar.DefaultCalendar();
    shortDays.dayNameFormat = "%a";
    const shortMonths = OVCalendar.DefaultCalendar();
    shortMonths.dateFormat = "%d %b %Y";
    const cases: [() => string, string][] = [
      [() => calendar.stringFromDate(bc, "%A %d %B %Y  %t"), "Tuesday 15 March 44  BC"],
      [() => calendar.naturalStringFromDate(at(1, 2013, 5, 5, 13, 7)), "Sunday 5 May 2013 13:07"],
      [() => calendar.naturalStringFromDate(at(1, 2013, 5, 5, 9, 41)), "Sunday 5 May 2013 9:41"],
      [() => calendar.naturalStringFromDate(bc), "Tuesday 15 March 44 11:00 BC"],
      [() => shortDays.naturalStringFromDate(bc), "Tue 15 March 44 11:00 BC"],
      [() => shortMonths.naturalStringFromDate(bc), "Tuesday 15 Mar 44 11:00 BC"],
      [() => calendar.naturalStringFromDate(bc), "Tuesday 15 March 44 11:00 BC"],
      [() => calendar.naturalStringFromDate(bc, false), "15 March 44 11:00 BC"],
      [() => calendar.stringFromDate(bc, "%d %d %B"), "15 %d March"],
      [() => calendar.naturalStringFromDateRange(at(1, 2013, 5, 5, 9, 41), at(1, 2013, 5, 5, 13, 7)), "Sunday 5 May 2013 9:41 - 13:07"],
      [() => shortDays.naturalStringFromDateRange(at(1, 2013, 5, 5, 9, 41), at(1, 2013, 6, 2, 13, 7)), "9:41 Sun 5 May - 13:07 Sun 2 June 2013"],
      [() => shortMonths.naturalStringFromDateRange(at(1, 2013, 5, 5, 9, 41), at(1, 2013, 6, 2, 13, 7)), "9:41 Sunday 5 May - 13:07 Sunday 2 Jun 2013"],
      [() => calendar.naturalStringFromDateRange(at(1, 2013, 5, 5, 9, 41), at(1, 2013, 6, 2, 13, 7)), "9:41 Sunday 5 May - 13:07 Sunday 2 June 2013"],
    ];
    for (const round of ["first", "again", "after many other patterns"]) {
      if (round === "after many other patterns") for (let i = 0; i < 2000; i++) calendar.stringFromDate(bc, "%Y " + i);
      for (const [text, expected] of cases) assert.equal(text(), expected, round);
    }
  });

  test("writes ranges by their shared parts", () => {
    const long = OVCalendar.DefaultCalendar();
    long.dateFormat = "%d %B %Y";
    long.monthFormat = "%B %Y";
    const d = (y: number, m: number, dd: number, p: OVTimeUnit) => long.dateWithComponents(1, y, m, dd, 0, 0, 0, p);
    const cases: [number[], number[], OVTimeUnit, string][] = [
      [[2013, 5, 1], [2013, 5, 3], U.DAY, "Wednesday 1 - Thursday 2 May 2013"],
      [[2013, 5, 1], [2013, 6, 4], U.DAY, "Wednesday 1 May - Monday 3 June 2013"],
      [[2013, 5, 1], [2013, 5, 2], U.DAY, "Wednesday 1 May 2013"],
      [[2013, 2, 1], [2013, 5, 1], U.MONTH, "February - April 2013"],
      [[2010, 1, 1], [2014, 1, 1], U.YEAR, "2010 - 2013"],
    ];
    for (const [a, b, p, text] of cases) assert.equal(long.naturalStringFromDateRange(d(a[0], a[1], a[2], p), d(b[0], b[1], b[2], p)), text);
    const hourTime = OVCalendar.DefaultCalendar();
    hourTime.setCalendarType(OVCalendarType.CALENDAR_TYPE_HOUR_TIME);
    const before = hourTime.dateWithTimestamp(hourTime.zeroDateTS - 30 * 60, U.MINUTE);
    assert.equal(hourTime.naturalStringFromDate(before), "-00:30:00");
  });
});
