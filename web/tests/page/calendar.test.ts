import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { OVCalendar } from "../../src/timeline/model/OVCalendar";
import { OVCalendarType, OVDate, OVTimeUnit } from "../../src/timeline/model/OVCalendarParts";
import { OVTimeSpan } from "../../src/timeline/model/OVTimeSpan";
import { calendarFromObject, readJson } from "./calendarSupport";

const U = OVTimeUnit;

function parts(date: OVDate) {
  return {
    ts: date.timestamp, era: date.eraIndex, year: date.year, month: date.month, day: date.day,
    hour: date.hour, minute: date.minute, second: date.second, weekday: date.weekdayIndex, precision: date.precision,
  };
}

function ymd(calendar: OVCalendar, era: number, year: number, month: number, day: number, hour = 0, minute = 0, second = 0) {
  return calendar.dateWithComponents(era, year, month, day, hour, minute, second);
}

describe("the native calendar's table", () => {
  const table = readJson("calendar", "tests", "fixtures", "shared_calendar", "arithmetic.json");
  assert.equal(table.calendars.length, 3);
  for (const entry of table.calendars) {
    const calendar = calendarFromObject(entry.calendar);
    test(`${entry.name}: timestamps to parts and back`, () => {
      for (const row of entry.timestamps) {
        assert.deepEqual(parts(calendar.dateWithTimestamp(row.ts)), row, `timestamp ${row.ts}`);
        const built = calendar.dateWithComponents(row.era, row.year, row.month, row.day, row.hour, row.minute, row.second);
        assert.equal(built.timestamp, row.ts, `parts of ${row.ts}`);
      }
    });
    test(`${entry.name}: span additions`, () => {
      for (const row of entry.additions) {
        const start = calendar.dateWithTimestamp(row.start.ts);
        const span = new OVTimeSpan(...(row.span as [number, number, number, number, number, number, number]));
        assert.deepEqual(parts(calendar.dateByAddingTimespanToDate(start, span)), row.result, `${row.start.ts} + [${row.span}]`);
      }
    });
  }
});

describe("the default calendar", () => {
  const calendar = OVCalendar.DefaultCalendar();

  test("holds the fixed dates", () => {
    const zero = calendar.dateWithTimestamp(0);
    assert.deepEqual([zero.eraIndex, zero.year, zero.month, zero.day, calendar.weekdays[zero.weekdayIndex].name], [1, 1, 1, 1, "Monday"]);
    const before = calendar.dateWithTimestamp(-1);
    assert.deepEqual([before.eraIndex, before.year, before.month, before.day, before.hour, before.minute, before.second], [0, 1, 12, 31, 23, 59, 59]);
    const zeroDate = calendar.dateWithTimestamp(63460972800);
    assert.deepEqual([zeroDate.eraIndex, zeroDate.year, zeroDate.month, zeroDate.day], [1, 2012, 1, 1]);
    assert.equal(calendar.zeroDate.timestamp, 63460972800);
    assert.ok(!calendar.isLeapYearInEra(1, 0), "1 BC: no leap years before the common era");
    assert.ok(calendar.isLeapYearInEra(4, 1));
    assert.ok(!calendar.isLeapYearInEra(1900, 1));
    assert.ok(calendar.isLeapYearInEra(2000, 1));
  });

  test("agrees with the system's proleptic calendar over the common era", () => {
    // Date.UTC counts days independently of this code; year 1 AD is its day -719162.
    const epochDays = 719162;
    for (const [y, m, d] of [[1, 1, 1], [1582, 10, 15], [1900, 2, 28], [1900, 3, 1], [2000, 2, 29], [2012, 1, 1], [2400, 12, 31], [9999, 12, 31]]) {
      const utc = new Date(0);
      utc.setUTCFullYear(y, m - 1, d);
      utc.setUTCHours(0, 0, 0, 0);
      const days = Math.round(utc.getTime() / 86400000) + epochDays;
      const date = ymd(calendar, 1, y, m, d);
      assert.equal(date.timestamp, days * 86400, `${y}-${m}-${d}`);
      assert.equal(date.weekdayIndex, utc.getUTCDay(), `weekday of ${y}-${m}-${d}`);
    }
  });

  test("adds months by the calendar, moving past a missing day", () => {
    const cases: [number[], OVTimeSpan, number[]][] = [
      [[1, 2013, 1, 31], new OVTimeSpan(0, 1), [1, 2013, 3, 1]],
      [[1, 2012, 2, 29], new OVTimeSpan(0, 12), [1, 2013, 3, 1]],
      [[1, 2012, 2, 29], new OVTimeSpan(4), [1, 2016, 2, 29]],
      [[1, 1, 3, 15], new OVTimeSpan(0, -3), [0, 1, 12, 15]],
      [[0, 1, 12, 31], new OVTimeSpan(0, 0, 0, 1), [1, 1, 1, 1]],
      [[0, 2, 6, 1], new OVTimeSpan(2), [1, 1, 6, 1]],
    ];
    for (const [from, span, to] of cases) {
      const result = calendar.dateByAddingTimespanToDate(ymd(calendar, from[0], from[1], from[2], from[3]), span);
      assert.deepEqual([result.eraIndex, result.year, result.month, result.day], to, `${from} + ${span}`);
    }
    const withTime = calendar.dateByAddingTimespanToDate(ymd(calendar, 1, 2013, 5, 1), new OVTimeSpan(0, 0, 0, 0, 3));
    assert.equal(withTime.precision, U.HOUR, "a finer span makes the result finer");
  });

  test("finds the coarsest exact precision, and resets finer parts when given one", () => {
    assert.equal(ymd(calendar, 1, 2013, 1, 1).precision, U.YEAR);
    assert.equal(ymd(calendar, 1, 2013, 5, 1).precision, U.MONTH);
    assert.equal(ymd(calendar, 1, 2013, 5, 2).precision, U.DAY);
    assert.equal(ymd(calendar, 1, 2013, 5, 2, 0, 0, 7).precision, U.SECOND);
    const ts = ymd(calendar, 1, 2013, 5, 2, 13, 45, 7).timestamp; // a Thursday
    assert.deepEqual(parts(calendar.dateWithTimestamp(ts, U.MONTH)), parts(ymd(calendar, 1, 2013, 5, 1)) && { ...parts(ymd(calendar, 1, 2013, 5, 1)), precision: U.MONTH });
    const week = calendar.dateWithTimestamp(ts, U.WEEK);
    assert.deepEqual([week.month, week.day, week.hour, week.weekdayIndex, week.precision], [4, 28, 0, 0, U.WEEK], "back to Sunday");
    assert.equal(calendar.dateWithTimestamp(Number.NaN).timestamp, Number.NaN);
  });

  test("measures between dates", () => {
    const a = ymd(calendar, 1, 2013, 1, 31);
    const cases: [OVDate, number, number, number][] = [
      // b, months, years, days
      [ymd(calendar, 1, 2013, 2, 28), 0, 0, 28],
      [ymd(calendar, 1, 2013, 3, 31), 2, 0, 59],
      [ymd(calendar, 1, 2014, 1, 31), 12, 1, 365],
      [ymd(calendar, 1, 2012, 12, 31), -1, 0, -31],
      // Across the eras: 1 BC and 2012 years of the common era (days from Python's datetime).
      [ymd(calendar, 0, 1, 1, 31), -2013 * 12, -2013, -735233],
    ];
    for (const [b, months, years, days] of cases) {
      assert.equal(calendar.monthsBetweenDates(a, b), months, `months to ${b}`);
      assert.equal(calendar.yearsBetweenDates(a, b), years, `years to ${b}`);
      assert.equal(calendar.daysBetweenDates(a, b), days, `days to ${b}`);
    }
    const spans: [OVDate, OVDate, string][] = [
      [ymd(calendar, 1, 2013, 1, 1), ymd(calendar, 1, 2015, 1, 1), "2 years"],
      [ymd(calendar, 1, 2013, 1, 31), ymd(calendar, 1, 2013, 3, 31), "2 months"],
      [ymd(calendar, 1, 2013, 5, 1), ymd(calendar, 1, 2013, 5, 10, 4, 0, 30), "1 week, 2 days, 4 hours, 30 seconds"],
    ];
    for (const [from, to, text] of spans) assert.equal(calendar.timespanBetweenDates(from, to).toString(), text);
  });

  test("floors dates to even spans", () => {
    const date = ymd(calendar, 1, 2013, 8, 17, 13, 47, 38); // a Saturday
    const cases: [OVTimeSpan, number[], OVTimeUnit][] = [
      [new OVTimeSpan(0, 0, 0, 0, 0, 0, 15), [1, 2013, 8, 17, 13, 47, 30], U.SECOND],
      [new OVTimeSpan(0, 0, 0, 0, 0, 10), [1, 2013, 8, 17, 13, 40, 0], U.MINUTE],
      [new OVTimeSpan(0, 0, 0, 0, 6), [1, 2013, 8, 17, 12, 0, 0], U.HOUR],
      [new OVTimeSpan(0, 0, 0, 5), [1, 2013, 8, 16, 0, 0, 0], U.DAY],
      [new OVTimeSpan(0, 0, 1), [1, 2013, 8, 11, 0, 0, 0], U.WEEK],
      [new OVTimeSpan(0, 3), [1, 2013, 7, 1, 0, 0, 0], U.MONTH],
      [new OVTimeSpan(10), [1, 2011, 1, 1, 0, 0, 0], U.YEAR],
    ];
    for (const [span, want, precision] of cases) {
      const floored = calendar.dateAtEvenTimespanBeforeDate(date, span);
      assert.deepEqual([floored.eraIndex, floored.year, floored.month, floored.day, floored.hour, floored.minute, floored.second], want, String(span));
      assert.equal(floored.precision, precision);
      assert.equal(floored.timestamp, ymd(calendar, want[0], want[1], want[2], want[3], want[4], want[5], want[6]).timestamp);
    }
    const bc = calendar.dateAtEvenTimespanBeforeDate(ymd(calendar, 0, 23, 6, 1), new OVTimeSpan(10));
    assert.deepEqual([bc.eraIndex, bc.year, bc.month, bc.day], [0, 30, 1, 1], "backward years round toward the past");
    const stepped = calendar.dateBeforeDateAtTimespanFromStart(ymd(calendar, 1, 2013, 8, 17), new OVTimeSpan(0, 5), ymd(calendar, 1, 2012, 1, 15));
    assert.deepEqual([stepped.year, stepped.month, stepped.day], [2013, 4, 15], "whole 5-month steps from the start");
  });

  test("rounds spans for zoom scales", () => {
    const day = 86400;
    const cases: [number, string][] = [
      [0.05, "1 second"], [0.4, "1 second"], [1.5, "2 seconds"], [2.9, "5 seconds"],
      [12, "1 minute"], [100, "2 minutes"], [170, "5 minutes"],
      [300, "1 hour"], [3000, "1 hour"], [4000, "2 hours"],
      [0.2 * day, "1 day"], [1 * day, "1 week"], [10 * day, "1 month"], [60 * day, "1 year"],
      [400 * day, "2 years"], [3000 * day, "10 years"],
    ];
    for (const [s, text] of cases) assert.equal(calendar.roundedTimespanForScale(s).toString(), text, `scale ${s}`);
    assert.equal(calendar.roundedTimespanForSecondsAtScale(100 * 60, 100).toString(), "100 minutes");
    assert.equal(calendar.roundedTimespanForSecondsAtScale(7 * 60, 100).toString(), "8 minutes");
  });

  test("checks dates and components", () => {
    assert.ok(calendar.isValidDateComponents(1, 2012, 2, 29, 24, 0, 0), "the end hour counts for components");
    assert.ok(!calendar.isValidDateComponents(1, 2012, 2, 29, 24, 1, 0));
    assert.ok(!calendar.isValidDate(Object.assign(new OVDate(), { eraIndex: 1, year: 2013, month: 2, day: 29 })));
    assert.ok(!calendar.isValidDate(Object.assign(new OVDate(), { eraIndex: 1, year: 2013, month: 13, day: 1 })));
    assert.ok(!calendar.isValidDate(Object.assign(new OVDate(), { eraIndex: 2, year: 1, month: 1, day: 1 })));
    assert.ok(!calendar.isValidDate(Object.assign(new OVDate(), { eraIndex: 1, year: 1, month: 1, day: 1, hour: 24 })));
  });
});

test("a calendar of 10-hour days and 5 weekdays derives its lengths", () => {
  const table = readJson("calendar", "tests", "fixtures", "shared_calendar", "arithmetic.json");
  const calendar = calendarFromObject(table.calendars[1].calendar);
  assert.equal(calendar.secondsInDay, 36000);
  assert.equal(calendar.secondsInWeek, 180000);
  assert.equal(calendar.daysInNormalYear, 363);
  assert.equal(calendar.daysInLeapYear, 364);
  assert.equal(calendar.maximumDaysInAnyMonth, 37);
  assert.ok(!calendar.isStandard());
  assert.equal(calendar.timestampForNow(), null, "no clock for a calendar of its own");
});

test("floating calendars floor by weeks and days from the zero date", () => {
  const calendar = OVCalendar.DefaultCalendar();
  calendar.setCalendarType(OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME);
  calendar.setZeroDate(ymd(calendar, 1, 2015, 3, 4)); // a Wednesday
  const later = ymd(calendar, 1, 2015, 3, 20, 5); // 16 days 5 hours on
  const weeks = calendar.dateAtEvenTimespanBeforeDate(later, new OVTimeSpan(0, 0, 2));
  // Two whole weeks after the zero date, at the start of that week.
  assert.deepEqual([weeks.month, weeks.day, weeks.weekdayIndex, weeks.precision], [3, 15, 0, U.WEEK]);
  const earlier = ymd(calendar, 1, 2015, 3, 1); // 3 days before
  const back = calendar.dateAtEvenTimespanBeforeDate(earlier, new OVTimeSpan(0, 0, 0, 2));
  assert.deepEqual([back.month, back.day, back.precision], [2, 28, U.DAY], "toward the past before the zero date");
  assert.equal(calendar.getWeeksSinceZeroDate(earlier), -1);
  assert.equal(calendar.timestampForNow(), calendar.zeroDateTS);
});
