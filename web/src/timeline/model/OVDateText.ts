// Dates as text on the page: pattern tokens, natural texts of one date and of a range.
import type { OVCalendar } from "./OVCalendar";
import { OVCalendarType, OVDate, OVTimeUnit } from "./OVCalendarParts";

function pad2(n: number): string {
  return n < 10 && n >= 0 ? "0" + n : String(n);
}

function pad4(n: number): string {
  const text = String(Math.abs(n));
  return (n < 0 ? "-" : "") + (text.length < 4 ? "0".repeat(4 - text.length) + text : text);
}

// Years from a million on are written in millions or billions with two decimals.
export function largeYearText(year: number, short: boolean): string {
  if (year >= 1000000000) return (year / 1000000000).toFixed(2) + (short ? "b" : " billion");
  if (year >= 1000000) return (year / 1000000).toFixed(2) + (short ? "m" : " million");
  return String(year);
}

function halfDayHour(calendar: OVCalendar, hour: number): number {
  const half = calendar.hoursInDay / 2;
  if (calendar.hoursInDay % 2 !== 0) return hour;
  if (hour === 0 || hour === half) return half;
  return hour % half;
}

function amPm(calendar: OVCalendar, hour: number): string {
  if (calendar.hoursInDay % 2 !== 0) return "";
  return hour >= calendar.hoursInDay / 2 && hour < calendar.hoursInDay ? "pm" : "am";
}

function dayOfYear(calendar: OVCalendar, date: OVDate): number {
  const starts = calendar.isLeapYearInEra(date.year, date.eraIndex) ? calendar.monthStartsLeap : calendar.monthStartsNormal;
  return (starts[date.month - 1] ?? 0) + date.day;
}

// The day before, at the hour hoursInDay: how an end at midnight reads.
function endOfPreviousDay(calendar: OVCalendar, date: OVDate): OVDate {
  const previous = calendar.dateWithTimestamp(date.timestamp - calendar.secondsInDay, date.precision);
  previous.hour = calendar.hoursInDay;
  previous.minute = 0;
  previous.second = 0;
  return previous;
}

function isEndAtMidnight(date: OVDate, isEnd: boolean, start: OVDate | null | undefined): boolean {
  return isEnd && !!start && date.timestamp !== start.timestamp && date.isMidnight();
}

// The tokens in the order they are looked for; a pattern's first occurrence of each is replaced.
const kTokens = [
  "%G", "%g", "%y", "%Y", "%i", "%a", "%A", "%b", "%B", "%T", "%t", "%E", "%d", "%e", "%m",
  "%n", "%H", "%I", "%p", "%M", "%S", "%W", "%w", "%j", "%Z", "%z", "%x", "%v", "%u",
];

// A pattern read once: literal texts, token indexes into kTokens, and kHole where a caller's
// text goes. Whether numbers are padded depends on the pattern alone.
const kHole = -1;
interface CompiledPattern {
  parts: (string | number)[];
  padded: boolean;
}

// Natural texts put a different time into each pattern, so the time goes into a hole instead,
// and the patterns stay few; the bound only guards against callers passing endless patterns.
const kCompiledLimit = 512;
const compiledPatterns = new Map<number, Map<string, CompiledPattern>>();
let compiledCount = 0;

function compilePattern(pattern: string, hole: number): CompiledPattern {
  let byPattern = compiledPatterns.get(hole);
  const cached = byPattern?.get(pattern);
  if (cached) return cached;
  // Each token once, its first occurrence; a replacement is never read again as a token.
  const found: { at: number; token: number }[] = [];
  for (let token = 0; token < kTokens.length; token++) {
    const at = pattern.indexOf(kTokens[token]);
    if (at !== -1 && !found.some((f) => at < f.at + 2 && f.at < at + 2)) found.push({ at, token });
  }
  found.sort((a, b) => a.at - b.at);
  const parts: (string | number)[] = [];
  let from = 0;
  const literalTo = (to: number) => {
    if (hole >= from && hole <= to) {
      if (hole > from) parts.push(pattern.substring(from, hole));
      parts.push(kHole);
      if (to > hole) parts.push(pattern.substring(hole, to));
    } else if (to > from) {
      parts.push(pattern.substring(from, to));
    }
  };
  for (const f of found) {
    literalTo(f.at);
    parts.push(f.token);
    from = f.at + 2;
  }
  literalTo(pattern.length);
  const compiled = { parts, padded: !(pattern.includes("%d %B %Y") || pattern.includes("%d %b %Y")) };
  if (compiledCount >= kCompiledLimit) {
    compiledPatterns.clear();
    compiledCount = 0;
    byPattern = undefined;
  }
  if (!byPattern) {
    byPattern = new Map();
    compiledPatterns.set(hole, byPattern);
  }
  byPattern.set(pattern, compiled);
  compiledCount++;
  return compiled;
}

function weekdayOf(calendar: OVCalendar, d: OVDate) {
  return calendar.weekdays[d.weekdayIndex];
}

function monthOf(calendar: OVCalendar, d: OVDate) {
  return calendar.months[d.month - 1];
}

// One token's text; the cases follow kTokens.
function tokenText(calendar: OVCalendar, d: OVDate, token: number, padded: boolean): string {
  switch (token) {
    case 0:
      return largeYearText(d.year, false);
    case 1:
      return largeYearText(d.year, true);
    case 2:
      return padded ? pad2(d.year % 100) : String(d.year % 100);
    case 3:
      return padded ? pad4(d.year) : String(d.year);
    case 4:
      return weekdayOf(calendar, d) ? weekdayOf(calendar, d).name.substring(0, 1) : "";
    case 5:
      return weekdayOf(calendar, d) ? weekdayOf(calendar, d).shortName : "";
    case 6:
      return weekdayOf(calendar, d) ? weekdayOf(calendar, d).name : "";
    case 7:
      return monthOf(calendar, d) ? monthOf(calendar, d).shortName : "";
    case 8:
      return monthOf(calendar, d) ? monthOf(calendar, d).name : "";
    case 9:
      return calendar.eras[d.eraIndex] ? calendar.eras[d.eraIndex].name : "";
    case 10:
      return calendar.eras[d.eraIndex] ? calendar.eras[d.eraIndex].shortName : "";
    case 11: {
      const era = calendar.eras[d.eraIndex];
      return era && d.eraIndex !== calendar.eras.length - 1 ? era.shortName : "";
    }
    case 12:
      return padded ? pad2(d.day) : String(d.day);
    case 13:
      return String(d.day);
    case 14:
      return padded ? pad2(d.month) : String(d.month);
    case 15:
      return String(d.month);
    case 16:
      return String(d.hour);
    case 17:
      return String(halfDayHour(calendar, d.hour));
    case 18:
      return amPm(calendar, d.hour);
    case 19:
      return pad2(d.minute);
    case 20:
      return pad2(d.second);
    case 21:
      return String(Math.floor(d.day / calendar.weekdays.length + 1));
    case 22:
      return pad2(d.weekdayIndex);
    case 23:
      return String(dayOfYear(calendar, d));
    case 24:
      return String(calendar.getWeeksSinceZeroDate(d));
    case 25:
      return String(calendar.getDaysSinceZeroDate(d));
    case 26: {
      const sinceZero = d.timestamp - calendar.zeroDateTS;
      const wholeHours = Math.trunc(sinceZero / 3600) || 0;
      return sinceZero < 0 && wholeHours === 0 ? "-0" : String(wholeHours);
    }
    case 27:
      return pad2(Math.floor((Math.abs(d.timestamp - calendar.zeroDateTS) % 3600) / 60));
    default:
      return pad2(Math.abs(d.timestamp - calendar.zeroDateTS) % 60);
  }
}

// The pattern's text for the date, with holeText at the index hole of the pattern (-1: none).
function formatPattern(calendar: OVCalendar, d: OVDate, pattern: string, hole = -1, holeText = ""): string {
  return formatCompiled(calendar, d, compilePattern(pattern, hole), holeText);
}

function formatCompiled(calendar: OVCalendar, d: OVDate, compiled: CompiledPattern, holeText: string): string {
  const { parts, padded } = compiled;
  let text = "";
  for (const part of parts) {
    if (typeof part === "string") text += part;
    else if (part === kHole) text += holeText;
    else text += tokenText(calendar, d, part, padded);
  }
  return text;
}

export function stringFromDate(calendar: OVCalendar, date: OVDate, format: string, isEnd = false, start: OVDate | null = null): string {
  let pattern = format;
  let d = date;
  if (isEndAtMidnight(date, isEnd, start) && !pattern.includes("%I")) {
    d = calendar.dateWithTimestamp(date.timestamp - calendar.secondsInDay, date.precision);
    pattern = pattern.replace("%H", String(calendar.hoursInDay));
  }
  return formatPattern(calendar, d, pattern);
}

export function timeStringFromDate(calendar: OVCalendar, date: OVDate, precision?: OVTimeUnit): string {
  const unit = precision ?? date.precision;
  if (calendar.timeFormat.includes("%I")) {
    if (date.hour === calendar.hoursInDay) return "midnight";
    let text = String(halfDayHour(calendar, date.hour));
    if (unit >= OVTimeUnit.MINUTE) text += ":" + pad2(date.minute);
    if (unit >= OVTimeUnit.SECOND) text += ":" + pad2(date.second);
    return text + amPm(calendar, date.hour);
  }
  if (calendar.timeFormat === "%H%M") return pad2(date.hour) + pad2(date.minute) + "h";
  if (unit <= OVTimeUnit.HOUR) return date.hour + ":00";
  if (unit === OVTimeUnit.MINUTE) return date.hour + ":" + pad2(date.minute);
  return date.hour + ":" + pad2(date.minute) + ":" + pad2(date.second);
}

function floatingTexts(calendar: OVCalendar, date: OVDate) {
  return {
    days: calendar.getDaysSinceZeroDate(date),
    weeks: calendar.getWeeksSinceZeroDate(date),
    weekday: calendar.weekdays[date.weekdayIndex]?.name ?? "",
  };
}

function hourTimeText(calendar: OVCalendar, date: OVDate): string {
  const since = date.timestamp - calendar.zeroDateTS;
  const absolute = Math.abs(since);
  const hours = Math.floor(absolute / 3600);
  const minutes = date.precision >= OVTimeUnit.MINUTE ? Math.floor((absolute % 3600) / 60) : 0;
  const seconds = date.precision >= OVTimeUnit.SECOND ? absolute % 60 : 0;
  return (since < 0 ? "-" : "") + [hours, minutes, seconds].map(pad2).join(":");
}

export function naturalStringFromDate(
  calendar: OVCalendar,
  date: OVDate,
  withDayName = true,
  isEnd = false,
  start: OVDate | null = null,
  yearFormat = "%G",
): string {
  switch (calendar.calendarType) {
    case OVCalendarType.CALENDAR_TYPE_HOUR_TIME:
      return hourTimeText(calendar, date);
    case OVCalendarType.CALENDAR_TYPE_DAY_TIME: {
      const { days } = floatingTexts(calendar, date);
      if (date.precision <= OVTimeUnit.DAY) return "Day " + days;
      return timeStringFromDate(calendar, date) + " Day " + days;
    }
    case OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME: {
      const { weeks, weekday } = floatingTexts(calendar, date);
      if (date.precision <= OVTimeUnit.WEEK) return "Week " + weeks;
      if (date.precision === OVTimeUnit.DAY) return weekday + " Week " + weeks;
      return timeStringFromDate(calendar, date) + " " + weekday + " Week " + weeks;
    }
    default:
      break;
  }
  let shown = date;
  // The pattern's shape and the formats it is made of; the time, which has no tokens, goes into
  // a hole after the date's pattern and its space.
  let shape: number;
  let format: string;
  let dayName = "";
  let time = "";
  if (date.precision <= OVTimeUnit.YEAR) {
    shape = 0;
    format = yearFormat || "%G";
  } else if (date.precision <= OVTimeUnit.MONTH) {
    shape = 1;
    format = calendar.monthFormat;
  } else {
    shape = 2;
    format = calendar.dateFormat;
    if (withDayName) dayName = calendar.dayNameFormat;
    if (date.precision > OVTimeUnit.DAY) {
      if (isEndAtMidnight(date, isEnd, start)) shown = endOfPreviousDay(calendar, date);
      shape = 3;
      time = timeStringFromDate(calendar, shown);
    }
  }
  const era = shown.eraIndex !== calendar.eras.length - 1;
  const slot = naturalSlots[shape * 4 + (withDayName ? 2 : 0) + (era ? 1 : 0)];
  if (slot.compiled === null || slot.format !== format || slot.dayName !== dayName) {
    let pattern = shape >= 2 ? (withDayName ? dayName + " " : "") + format : format;
    let hole = -1;
    if (shape === 3) {
      pattern += " ";
      hole = pattern.length;
    }
    if (era) pattern += " %t";
    slot.format = format;
    slot.dayName = dayName;
    slot.compiled = compilePattern(pattern, hole);
  }
  return formatCompiled(calendar, shown, slot.compiled, time);
}

// The last natural pattern of each shape (year, month, day, time; with the day's name or not;
// with the era's or not), with the formats it was made of, so that most natural texts neither
// join their pattern nor look it up.
const naturalSlots = Array.from({ length: 16 }, () => ({ format: "", dayName: "", compiled: null as CompiledPattern | null }));

function withoutSharedMarker(first: string, second: string): string {
  for (const marker of ["am", "pm"]) if (first.endsWith(marker) && second.endsWith(marker)) return first.slice(0, -2);
  return first;
}

// The last unit a range covers: whole units show their last one, a time ending at midnight
// shows the hour hoursInDay of the day before.
function lastIncluded(calendar: OVCalendar, end: OVDate, start: OVDate, precision: OVTimeUnit): OVDate {
  if (precision <= OVTimeUnit.DAY) {
    const back = calendar.timespanForPrecision(precision, -1);
    return calendar.dateByAddingTimespanToDateWithPrecision(end, back, precision);
  }
  if (end.isMidnight() && end.timestamp !== start.timestamp) return endOfPreviousDay(calendar, end);
  return atPrecision(end, precision);
}

// The date shown at a precision; the texts only read it, so a date that has it already serves.
function atPrecision(date: OVDate, precision: OVTimeUnit): OVDate {
  if (date.precision === precision) return date;
  const shown = date.copy();
  shown.precision = precision;
  return shown;
}

// The era's name after a space, as ranges outside the last era end.
function eraOf(calendar: OVCalendar, date: OVDate): string {
  return " " + (calendar.eras[date.eraIndex]?.name ?? "");
}

// Each end's era, when the ends lie in different eras.
function eraAcross(calendar: OVCalendar, sameEra: boolean, date: OVDate): string {
  return sameEra ? "" : eraOf(calendar, date);
}

export function naturalStringFromDateRange(calendar: OVCalendar, a: OVDate, b: OVDate): string {
  if (a.timestamp === b.timestamp) return naturalStringFromDate(calendar, a);
  const precision = Math.min(a.precision, b.precision) as OVTimeUnit;
  const first = atPrecision(a, precision);
  const last = lastIncluded(calendar, b, a, precision);
  if (last.timestamp === first.timestamp && last.hour === first.hour) return naturalStringFromDate(calendar, first);
  const sameDay = first.eraIndex === last.eraIndex && first.year === last.year && first.month === last.month && first.day === last.day;
  const type = calendar.calendarType;

  if (type === OVCalendarType.CALENDAR_TYPE_HOUR_TIME) {
    return naturalStringFromDate(calendar, first) + " - " + naturalStringFromDate(calendar, last);
  }
  if (type === OVCalendarType.CALENDAR_TYPE_DAY_TIME) {
    const dayA = calendar.getDaysSinceZeroDate(first);
    const dayB = calendar.getDaysSinceZeroDate(precision > OVTimeUnit.DAY && last.hour === calendar.hoursInDay ? first : last);
    if (precision <= OVTimeUnit.DAY) return dayA === dayB ? "Day " + dayA : "Day " + dayA + " - " + dayB;
    const timeA = timeStringFromDate(calendar, first);
    const timeB = timeStringFromDate(calendar, last);
    if (dayA === dayB) return withoutSharedMarker(timeA, timeB) + " - " + timeB + " Day " + dayA;
    return timeA + " Day " + dayA + " - " + timeB + " Day " + dayB;
  }
  if (type === OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME) {
    const weekA = calendar.getWeeksSinceZeroDate(first);
    const weekB = calendar.getWeeksSinceZeroDate(last);
    const nameA = calendar.weekdays[first.weekdayIndex]?.name ?? "";
    const nameB = calendar.weekdays[last.weekdayIndex]?.name ?? "";
    if (precision <= OVTimeUnit.WEEK) return weekA === weekB ? "Week " + weekA : "Week " + weekA + " - " + weekB;
    if (precision === OVTimeUnit.DAY) {
      if (weekA !== weekB) return nameA + " Week " + weekA + " - " + nameB + " Week " + weekB;
      return (nameA === nameB ? nameA : nameA + " - " + nameB) + " Week " + weekA;
    }
    const timeA = timeStringFromDate(calendar, first);
    const timeB = timeStringFromDate(calendar, last);
    if (sameDay) return withoutSharedMarker(timeA, timeB) + " - " + timeB + " " + nameA + " Week " + weekA;
    return timeA + " " + nameA + " Week " + weekA + " - " + timeB + " " + nameB + " Week " + weekB;
  }

  const lastEra = calendar.eras.length - 1;
  const sameEra = first.eraIndex === last.eraIndex;
  // Outside the last era the era's name follows once, or each end's across eras.
  const eraOnce = sameEra && first.eraIndex !== lastEra ? eraOf(calendar, first) : "";
  const sameYear = sameEra && first.year === last.year;
  const sameMonth = sameYear && first.month === last.month;
  const dayName = calendar.dayNameFormat;

  if (precision <= OVTimeUnit.YEAR) {
    return stringFromDate(calendar, first, "%G") + eraAcross(calendar, sameEra, first) + " - " + stringFromDate(calendar, last, "%G") + eraAcross(calendar, sameEra, last) + eraOnce;
  }
  if (precision === OVTimeUnit.MONTH) {
    const monthToken = calendar.monthFormat === "%b %Y" ? "%b" : "%B";
    if (sameYear) return stringFromDate(calendar, first, monthToken) + " - " + stringFromDate(calendar, last, monthToken + " %G") + eraOnce;
    return stringFromDate(calendar, first, monthToken + " %G") + eraAcross(calendar, sameEra, first) + " - " + stringFromDate(calendar, last, monthToken + " %G") + eraAcross(calendar, sameEra, last) + eraOnce;
  }
  const namedMonths = calendar.dateFormat === "%d %B %Y" || calendar.dateFormat === "%d %b %Y";
  const monthToken = calendar.dateFormat === "%d %B %Y" ? "%B" : "%b";
  if (precision <= OVTimeUnit.DAY) {
    if (!namedMonths) {
      const named = calendar.dateFormat === "%Y-%m-%d" ? "" : dayName + " ";
      return stringFromDate(calendar, first, named + calendar.dateFormat) + eraAcross(calendar, sameEra, first) + " - " + stringFromDate(calendar, last, named + calendar.dateFormat) + eraAcross(calendar, sameEra, last) + eraOnce;
    }
    if (sameMonth) return stringFromDate(calendar, first, dayName + " %e") + " - " + stringFromDate(calendar, last, dayName + " %e " + monthToken + " %G") + eraOnce;
    if (sameYear) return stringFromDate(calendar, first, dayName + " %e " + monthToken) + " - " + stringFromDate(calendar, last, dayName + " %e " + monthToken + " %G") + eraOnce;
    return naturalStringFromDate(calendar, first) + " - " + naturalStringFromDate(calendar, last);
  }
  // Times.
  const timeA = timeStringFromDate(calendar, first);
  const timeB = timeStringFromDate(calendar, last);
  const patterns = rangeTimePatterns(calendar, namedMonths, monthToken);
  if (sameDay) {
    return formatCompiled(calendar, first, patterns.sameDay, "") + " " + withoutSharedMarker(timeA, timeB) + " - " + timeB + eraOnce;
  }
  if (sameYear && namedMonths) {
    return timeA + " " + formatCompiled(calendar, first, patterns.dayMonth, "") + " - " + timeB + " " + formatCompiled(calendar, last, patterns.dayMonthYear, "") + eraOnce;
  }
  return timeA + " " + formatCompiled(calendar, first, patterns.full, "") + eraAcross(calendar, sameEra, first) + " - " + timeB + " " + formatCompiled(calendar, last, patterns.full, "") + eraAcross(calendar, sameEra, last) + eraOnce;
}

// The patterns of ranges with times, read for the last date and day-name formats seen, since
// nearly every range of a document is written with the same ones.
interface RangeTimePatterns {
  dateFormat: string;
  dayName: string;
  sameDay: CompiledPattern;
  dayMonth: CompiledPattern;
  dayMonthYear: CompiledPattern;
  full: CompiledPattern;
}
let lastRangeTimePatterns: RangeTimePatterns | null = null;

function rangeTimePatterns(calendar: OVCalendar, namedMonths: boolean, monthToken: string): RangeTimePatterns {
  const dayName = calendar.dayNameFormat;
  const kept = lastRangeTimePatterns;
  if (kept && kept.dateFormat === calendar.dateFormat && kept.dayName === dayName) return kept;
  const datePattern = namedMonths ? "%e " + monthToken + " %G" : calendar.dateFormat;
  const dayMonth = namedMonths ? "%e " + monthToken : calendar.dateFormat;
  const full = namedMonths ? dayMonth + " %G" : dayMonth;
  lastRangeTimePatterns = {
    dateFormat: calendar.dateFormat,
    dayName,
    sameDay: compilePattern(dayName + " " + datePattern, -1),
    dayMonth: compilePattern(dayName + " " + dayMonth, -1),
    dayMonthYear: compilePattern(dayName + " " + dayMonth + " %G", -1),
    full: compilePattern(dayName + " " + full, -1),
  };
  return lastRangeTimePatterns;
}
