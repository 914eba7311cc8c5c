// Page calendars and dates from the rows of the shared date-text and typed-date tables
// (calendar/tests/fixtures/date_texts/README.md describes them).
import { OVCalendar } from "../../src/timeline/model/OVCalendar";
import { OVDate, OVEra, OVMonth, OVWeekday } from "../../src/timeline/model/OVCalendarParts";
import { readJson } from "./calendarSupport";

const kShortPatterns: Record<number, string> = { 1: "%Y-%m-%d", 2: "%d/%m/%Y", 3: "%m/%d/%Y" };

export function rowsOf(folder: string, file: string): any[] {
  return readJson("calendar", "tests", "fixtures", folder, file).rows;
}

// The page calendar a document with those settings sends: the same patterns the native
// calendar builds (date_patterns.json), day names always "%A".
export function pageCalendar(settings: any = {}, defaultOrder = 2): OVCalendar {
  const base = OVCalendar.DefaultCalendar();
  let calendar = base;
  if (settings.monthLengths || settings.weekdayCount || settings.hoursInDay) {
    const months = settings.monthLengths
      ? settings.monthLengths.map(([n, l]: number[], i: number) => new OVMonth(i, "M" + (i + 1), "M" + (i + 1), n, l))
      : base.months;
    const weekdays = settings.weekdayCount
      ? Array.from({ length: settings.weekdayCount }, (_, i) => new OVWeekday(i, "W" + i, "W" + i))
      : base.weekdays;
    calendar = new OVCalendar(
      base.eras.map((e) => new OVEra(e.index, e.name, e.shortName, e.duration, e.isBackwards, e.hasLeap)),
      months, weekdays, settings.hoursInDay ?? 24, base.weekdayIndexAtZero, base.zeroDateTS);
  }
  const order = settings.dateOrder ?? defaultOrder;
  const format = settings.dateFormat ?? 1;
  calendar.dateOrder = order;
  calendar.dateFormat = format === 0 ? kShortPatterns[order] ?? "%d/%m/%Y" : format === 2 ? "%d %B %Y" : "%d %b %Y";
  calendar.monthFormat = format === 2 ? "%B %Y" : "%b %Y";
  calendar.timeFormat = settings.timeFormat === 1 ? "%I:%M:%S%p" : "%H:%M:%S";
  calendar.setCalendarType(settings.calendarType ?? 0);
  return calendar;
}

export function rowDate(calendar: OVCalendar, spec: any): OVDate {
  let date: OVDate;
  if (spec.sinceZero) {
    const s = spec.sinceZero;
    const seconds = (s.days ?? 0) * calendar.secondsInDay + (s.hours ?? 0) * 3600 + (s.minutes ?? 0) * 60 + (s.seconds ?? 0);
    date = calendar.dateWithTimestamp(calendar.zeroDateTS + seconds);
  } else {
    date = calendar.dateWithComponents(spec.era ?? calendar.eras.length - 1, spec.year ?? 1, spec.month ?? 1, spec.day ?? 1,
      spec.hour ?? 0, spec.minute ?? 0, spec.second ?? 0);
  }
  // The rows keep every part they give whatever the precision, as the native dates do.
  if (spec.precision !== undefined) date.precision = spec.precision;
  if (spec.hourField !== undefined) date.hour = spec.hourField;
  return date;
}

// The text the page must give: the native text, or the page's own where its rules differ
// (such rows carry "page": {"text", "why"}).
export function expectedText(row: any): string {
  return row.page?.text ?? row.text;
}
