// Reading typed dates on the page: a tolerant parser that finds the parts of a date in what
// the user typed, where each lies (so pickers can select, step and complete the part under the
// cursor), and what it could not read; and the edits of a typed date.
import type { OVCalendar } from "./OVCalendar";
import { OVCalendarType, OVDate, OVDateOrder, OVTimeUnit } from "./OVCalendarParts";
import { OVRange } from "../../utilities/OVGeometry";
import { regexEscapedString } from "../../utilities/OVUtilities";

// Typed dates are short; a pasted page of text is not read at all.
const kMaxTypedLength = 256;

export type OVDatePart =
  | "era" | "hour" | "minute" | "second" | "amPm" | "midnight" | "month" | "day" | "year" | "weekday" | "negation" | "week" | "floatingDay";

const kParts: OVDatePart[] = ["era", "hour", "minute", "second", "amPm", "midnight", "month", "day", "year", "weekday", "negation", "week", "floatingDay"];

export class OVDateStringMatchResult {
  validDate = false;
  matchFound = false;
  text: string;
  cleanText = "";
  errorRanges: OVRange[] = [];
  date: OVDate | null = null;
  selection: OVRange | null = null;
  updatedCursorPosition: number;
  era = new OVRange(-1, 0);
  hour = new OVRange(-1, 0);
  minute = new OVRange(-1, 0);
  second = new OVRange(-1, 0);
  amPm = new OVRange(-1, 0);
  midnight = new OVRange(-1, 0);
  month = new OVRange(-1, 0);
  day = new OVRange(-1, 0);
  year = new OVRange(-1, 0);
  weekday = new OVRange(-1, 0);
  negation = new OVRange(-1, 0);
  week = new OVRange(-1, 0);
  floatingDay = new OVRange(-1, 0);

  constructor(text: string, cursor: number) {
    this.text = text;
    this.updatedCursorPosition = cursor;
  }

  range(part: OVDatePart): OVRange {
    return this[part];
  }

  // Recognised parts in the order they stand in the text.
  foundParts(): OVDatePart[] {
    return kParts.filter((p) => this[p].location >= 0).sort((a, b) => this[a].location - this[b].location);
  }
}

// Where a group of a match lies; every pattern here carries the "d" flag for the positions.
interface Hit {
  at: number;
  text: string;
}

function group(match: RegExpExecArray, index: number): Hit | null {
  const span = match.indices?.[index];
  if (!span || match[index] === undefined) return null;
  return { at: span[0], text: match[index] };
}

function namesPattern(names: string[]): string {
  return [...new Set(names.filter((n) => n.length > 0))]
    .sort((a, b) => b.length - a.length)
    .map(regexEscapedString)
    .join("|");
}

const kSeparatorBefore = "(?:^|[\\s,\\-/])";
const kSeparatorAfter = "(?=$|[\\s,\\-/])";

// The regular expressions a calendar's names make; built once per calendar.
export class OVDatePatterns {
  monthNames: RegExp;
  monthLongNames: RegExp;
  monthShortNames: RegExp;
  weekdayNames: RegExp;
  weekdayLongNames: RegExp;
  weekdayShortNames: RegExp;
  eraNames: RegExp;
  eraLongNames: RegExp;
  eraShortNames: RegExp;

  constructor(calendar: OVCalendar) {
    const named = (names: string[]) => new RegExp(kSeparatorBefore + "(" + namesPattern(names) + ")" + kSeparatorAfter, "di");
    const trailing = (names: string[]) => new RegExp("(?:^|[\\s\\d])(" + namesPattern(names) + ")\\s*$", "di");
    this.monthNames = named(calendar.months.flatMap((m) => [m.name, m.shortName]));
    this.monthLongNames = named(calendar.months.map((m) => m.name));
    this.monthShortNames = named(calendar.months.map((m) => m.shortName));
    this.weekdayNames = named(calendar.weekdays.flatMap((w) => [w.name, w.shortName]));
    this.weekdayLongNames = named(calendar.weekdays.map((w) => w.name));
    this.weekdayShortNames = named(calendar.weekdays.map((w) => w.shortName));
    this.eraNames = trailing(calendar.eras.flatMap((e) => [e.name, e.shortName]));
    this.eraLongNames = trailing(calendar.eras.map((e) => e.name));
    this.eraShortNames = trailing(calendar.eras.map((e) => e.shortName));
  }
}

// Times and numeric dates stand apart from letters as well as digits, as the native reader's
// word boundaries have them: "2027-06-12T08:00" holds neither a time nor a numeric date.
const kTwelveHour = /(^|[^\w:])(\d{1,2})(?::(\d{1,2}))?(?::(\d{1,2}))?\s*(am|pm)(?![a-z])/di;
const kTwentyFourHour = /(^|[^\w:])(\d{1,2}):(\d{2})(?::(\d{2}))?(?!\d)/d;
const kMilitary = /(^|\W)(\d{1,2})(\d{2})\s*(hrs|hr|h)(?![a-z])/d;
const kMidnight = /(midnight)/di;
const kNumericDate = /(^|\W)(\d+)[/.-](\d+)[/.-](\d+)(?!\w)/d;
const kLargeYear = /(^|[^\d.])(\d+(?:\.\d+)?)\s*(billion|million)(?![a-z])/di;
const kBareNumber = /(^|[^\d])(\d+)(?!\d)/d;

interface Working {
  text: string; // the typed text with every recognised part blanked out
  result: OVDateStringMatchResult;
}

// Blanks the text from..to in the working copy, so later readers pass over it and positions hold.
function blank(work: Working, from: number, to: number): void {
  work.text = work.text.substring(0, from) + " ".repeat(to - from) + work.text.substring(to);
}

function mark(work: Working, part: OVDatePart, hit: Hit): void {
  work.result[part] = new OVRange(hit.at, hit.text.length);
  blank(work, hit.at, hit.at + hit.text.length);
}

// A time or a numeric date is read whole: its colons, slashes and the blank before "am" are
// part of it, not words left over.
function blankMatch(work: Working, match: RegExpExecArray, firstGroup: number): void {
  blank(work, group(match, firstGroup)!.at, match.index + match[0].length);
}

function findName(calendar: OVCalendar, pattern: RegExp, text: string): Hit | null {
  const match = pattern.exec(text);
  return match ? group(match, 1) : null;
}

function indexOfName(names: { name: string; shortName: string }[], text: string): number {
  const lower = text.toLowerCase();
  return names.findIndex((n) => n.name.toLowerCase() === lower || n.shortName.toLowerCase() === lower);
}

interface TimeFound {
  hour: number;
  minute: number;
  second: number;
  precision: OVTimeUnit;
}

function parseTime(calendar: OVCalendar, work: Working): TimeFound | null {
  const half = calendar.hoursInDay / 2;
  const valid = (h: number, m: number, s: number) => h <= calendar.hoursInDay && m < 60 && s < 60;
  if (calendar.hoursInDay % 2 === 0) {
    const match = kTwelveHour.exec(work.text);
    if (match) {
      let hour = Number(match[2]);
      const minute = match[3] !== undefined ? Number(match[3]) : 0;
      const second = match[4] !== undefined ? Number(match[4]) : 0;
      const pm = match[5].toLowerCase() === "pm";
      if (hour <= half && valid(hour, minute, second)) {
        if (!pm && hour === half) hour = 0;
        else if (pm && hour < half) hour += half;
        const hits = [2, 3, 4, 5].map((i) => group(match, i));
        hits.forEach((hit, i) => hit && mark(work, (["hour", "minute", "second", "amPm"] as OVDatePart[])[i], hit));
        blankMatch(work, match, 2);
        const precision = match[4] !== undefined ? OVTimeUnit.SECOND : match[3] !== undefined ? OVTimeUnit.MINUTE : OVTimeUnit.HOUR;
        return { hour, minute, second, precision };
      }
    }
  }
  const clock = kTwentyFourHour.exec(work.text);
  if (clock) {
    const hour = Number(clock[2]);
    const minute = Number(clock[3]);
    const second = clock[4] !== undefined ? Number(clock[4]) : 0;
    if (valid(hour, minute, second)) {
      [2, 3, 4].forEach((i, n) => {
        const hit = group(clock, i);
        if (hit) mark(work, (["hour", "minute", "second"] as OVDatePart[])[n], hit);
      });
      blankMatch(work, clock, 2);
      return { hour, minute, second, precision: clock[4] !== undefined ? OVTimeUnit.SECOND : OVTimeUnit.MINUTE };
    }
  }
  const military = kMilitary.exec(work.text);
  if (military) {
    const hour = Number(military[2]);
    const minute = Number(military[3]);
    if (valid(hour, minute, 0)) {
      mark(work, "hour", group(military, 2)!);
      mark(work, "minute", group(military, 3)!);
      blankMatch(work, military, 2);
      return { hour, minute, second: 0, precision: OVTimeUnit.MINUTE };
    }
  }
  const midnight = kMidnight.exec(work.text);
  if (midnight) {
    mark(work, "midnight", group(midnight, 1)!);
    return { hour: calendar.hoursInDay, minute: 0, second: 0, precision: OVTimeUnit.HOUR };
  }
  return null;
}

interface DateFound {
  era: number;
  year: number;
  month: number;
  day: number;
  precision: OVTimeUnit;
}

const kOrders: Record<number, ("day" | "month" | "year")[]> = {
  [OVDateOrder.DATE_ORDER_YEAR_MONTH_DAY]: ["year", "month", "day"],
  [OVDateOrder.DATE_ORDER_DAY_MONTH_YEAR]: ["day", "month", "year"],
  [OVDateOrder.DATE_ORDER_MONTH_DAY_YEAR]: ["month", "day", "year"],
};

function parseMonthNameDate(calendar: OVCalendar, patterns: OVDatePatterns, work: Working, era: number): DateFound | null {
  const month = findName(calendar, patterns.monthNames, work.text);
  if (!month) return null;
  const before = /(\d+)[\s,\-/]*$/d.exec(work.text.substring(0, month.at));
  const afterText = work.text.substring(month.at + month.text.length);
  const afterStart = month.at + month.text.length;
  const two = /^[\s,\-/]*(\d+)[\s,\-/]+(\d+)(?!\d)/d.exec(afterText);
  const one = /^[\s,\-/]*(\d+)(?!\d)/d.exec(afterText);
  const monthIndex = indexOfName(calendar.months, month.text) + 1;
  const at = (m: RegExpExecArray, i: number, base: number): Hit => {
    const g = group(m, i)!;
    return { at: g.at + base, text: g.text };
  };
  let dayHit: Hit | null = null;
  let yearHit: Hit | null = null;
  if (before && one) {
    dayHit = { at: before.index, text: before[1] };
    yearHit = at(one, 1, afterStart);
  } else if (two) {
    dayHit = at(two, 1, afterStart);
    yearHit = at(two, 2, afterStart);
  } else if (before) {
    yearHit = { at: before.index, text: before[1] };
  } else if (one) {
    yearHit = at(one, 1, afterStart);
  } else {
    return null;
  }
  // The separators between the month and its numbers belong to the date ("March 12, 2019").
  const first = Math.min(month.at, yearHit.at, dayHit ? dayHit.at : month.at);
  const lastHit = [month, yearHit, dayHit].filter((h): h is Hit => h !== null).reduce((a, b) => (a.at > b.at ? a : b));
  const end = lastHit.at + lastHit.text.length;
  mark(work, "month", month);
  mark(work, "year", yearHit);
  if (dayHit) mark(work, "day", dayHit);
  work.text = work.text.substring(0, first) + work.text.substring(first, end).replace(/[,\-/]/g, " ") + work.text.substring(end);
  return {
    era,
    year: Number(yearHit.text),
    month: monthIndex,
    day: dayHit ? Number(dayHit.text) : 1,
    precision: dayHit ? OVTimeUnit.DAY : OVTimeUnit.MONTH,
  };
}

function parseNumericDate(calendar: OVCalendar, work: Working, era: number): DateFound | null {
  const match = kNumericDate.exec(work.text);
  if (!match) return null;
  const hits = [group(match, 2)!, group(match, 3)!, group(match, 4)!];
  const tries = [calendar.dateOrder, 1, 2, 3].filter((o, i, all) => kOrders[o] && all.indexOf(o) === i);
  let chosen = kOrders[tries[0]] ?? kOrders[2];
  for (const order of tries) {
    const fields = kOrders[order];
    const value = (name: string) => Number(hits[fields.indexOf(name as "day")].text);
    if (calendar.isValidDateComponents(era, value("year"), value("month"), value("day"), 0, 0, 0)) {
      chosen = fields;
      break;
    }
  }
  chosen.forEach((name, i) => mark(work, name, hits[i]));
  blankMatch(work, match, 2);
  const value = (name: string) => Number(hits[chosen.indexOf(name as "day")].text);
  return { era, year: value("year"), month: value("month"), day: value("day"), precision: OVTimeUnit.DAY };
}

function parseYear(calendar: OVCalendar, work: Working, era: number): DateFound | null {
  const large = kLargeYear.exec(work.text);
  if (large) {
    const factor = large[3].toLowerCase() === "billion" ? 1e9 : 1e6;
    const start = group(large, 2)!;
    const word = group(large, 3)!;
    const year = Math.round(Number(large[2]) * factor);
    if (year < 1) return null;
    mark(work, "year", { at: start.at, text: work.text.substring(start.at, word.at + word.text.length) });
    return { era, year, month: calendar.firstMonthOfYear(year, era), day: 1, precision: OVTimeUnit.YEAR };
  }
  const bare = kBareNumber.exec(work.text);
  if (!bare) return null;
  const hit = group(bare, 2)!;
  const year = Number(hit.text);
  // Year 0 and numbers past the exact range of script numbers are no year.
  if (year < 1 || !Number.isSafeInteger(year)) return null;
  mark(work, "year", hit);
  return { era, year, month: calendar.firstMonthOfYear(year, era), day: 1, precision: OVTimeUnit.YEAR };
}

// The word before the cursor, when it begins a month name: completed to the full name.
function completeMonth(calendar: OVCalendar, text: string, cursor: number): { text: string; selection: OVRange } | null {
  const word = /([A-Za-z\u00C0-\uFFFF]+)$/.exec(text.substring(0, cursor));
  if (!word) return null;
  if (cursor < text.length && /[A-Za-z]/.test(text.charAt(cursor))) return null;
  const prefix = word[1].toLowerCase();
  const month = calendar.months.find((m) => m.name.toLowerCase().startsWith(prefix) && m.name.length > prefix.length);
  if (!month) return null;
  const after = text.substring(cursor);
  const completed = text.substring(0, word.index) + month.name + (after.length > 0 && !/^\s/.test(after) ? " " : "") + after;
  return { text: completed, selection: new OVRange(cursor, month.name.length - prefix.length) };
}

function errorRanges(text: string): OVRange[] {
  const ranges: OVRange[] = [];
  const run = /\S+/g;
  for (let m = run.exec(text); m !== null; m = run.exec(text)) ranges.push(new OVRange(m.index, m[0].length));
  return ranges;
}

function finish(calendar: OVCalendar, work: Working, found: DateFound | null, time: TimeFound | null, isEnd: boolean, start: OVDate | null): OVDateStringMatchResult {
  const result = work.result;
  // A time alone is no date: found means a date was recognised, valid or not.
  result.matchFound = found !== null;
  if (!found) {
    result.errorRanges = result.text.trim().length > 0 ? [new OVRange(0, result.text.length)] : [];
    return result;
  }
  let hour = time ? time.hour : 0;
  const minute = time ? time.minute : 0;
  const second = time ? time.second : 0;
  const valid = calendar.isValidDateComponents(found.era, found.year, found.month, found.day, hour, minute, second);
  if (!valid) {
    result.errorRanges = [new OVRange(0, result.text.length)];
    return result;
  }
  const precision = time ? time.precision : found.precision;
  const endOfDay = hour === calendar.hoursInDay;
  if (endOfDay) hour = 0;
  let date = calendar.dateWithComponents(found.era, found.year, found.month, found.day, hour, minute, second, precision);
  if (endOfDay && isEnd) date = calendar.dateByAddingTimespanToDateWithPrecision(date, calendar.timespanForPrecision(OVTimeUnit.DAY), precision);
  else if (isEnd && (!start || date.timestamp !== start.timestamp) && precision <= OVTimeUnit.DAY) {
    date = calendar.dateByAddingTimespanToDateWithPrecision(date, calendar.timespanForPrecision(precision), precision);
  }
  result.validDate = true;
  result.date = date;
  result.cleanText = calendar.naturalStringFromDate(date, true);
  result.errorRanges = errorRanges(work.text);
  return result;
}

// A weekday name is replaced by the date's real weekday, in the same long or short form, and
// the parts after it move with the text.
function correctWeekday(calendar: OVCalendar, patterns: OVDatePatterns, work: Working, found: DateFound | null): void {
  const hit = findName(calendar, patterns.weekdayNames, work.text);
  if (!hit) return;
  mark(work, "weekday", hit);
  if (!found || found.precision < OVTimeUnit.DAY) return;
  if (!calendar.isValidDateComponents(found.era, found.year, found.month, found.day, 0, 0, 0)) return;
  const date = calendar.dateWithComponents(found.era, found.year, found.month, found.day, 0, 0, 0, OVTimeUnit.DAY);
  const weekday = calendar.weekdays[date.weekdayIndex];
  const short = calendar.weekdays.some((w) => w.shortName.toLowerCase() === hit.text.toLowerCase() && w.name.toLowerCase() !== hit.text.toLowerCase());
  const replacement = short ? weekday.shortName : weekday.name;
  const shift = replacement.length - hit.text.length;
  const result = work.result;
  result.text = result.text.substring(0, hit.at) + replacement + result.text.substring(hit.at + hit.text.length);
  work.text = work.text.substring(0, hit.at) + " ".repeat(replacement.length) + work.text.substring(hit.at + hit.text.length);
  result.weekday = new OVRange(hit.at, replacement.length);
  for (const part of kParts) {
    const range = result[part];
    if (part !== "weekday" && range.location > hit.at) range.location += shift;
  }
  if (result.updatedCursorPosition > hit.at) result.updatedCursorPosition = Math.max(hit.at, result.updatedCursorPosition + shift);
}

function parseDateTime(calendar: OVCalendar, patterns: OVDatePatterns, text: string, cursor: number, completeMonths: boolean, isEnd: boolean, start: OVDate | null): OVDateStringMatchResult {
  const work: Working = { text, result: new OVDateStringMatchResult(text, cursor) };
  let era = calendar.eras.length - 1;
  const eraHit = findName(calendar, patterns.eraNames, work.text);
  if (eraHit) {
    era = indexOfName(calendar.eras, eraHit.text);
    mark(work, "era", eraHit);
  }
  const time = parseTime(calendar, work);
  let found = parseMonthNameDate(calendar, patterns, work, era) ?? parseNumericDate(calendar, work, era);
  if (!found && completeMonths) {
    const completed = completeMonth(calendar, text, cursor);
    if (completed) {
      const again = parseDateTime(calendar, patterns, completed.text, cursor, false, isEnd, start);
      again.selection = completed.selection;
      again.updatedCursorPosition = cursor;
      return again;
    }
  }
  found = found ?? parseYear(calendar, work, era);
  correctWeekday(calendar, patterns, work, found);
  return finish(calendar, work, found, time, isEnd, start);
}

function parseHourTime(calendar: OVCalendar, text: string, cursor: number): OVDateStringMatchResult {
  const work: Working = { text, result: new OVDateStringMatchResult(text, cursor) };
  const match = /^(\s*)([-+])?(\d{1,2})(?::(\d{1,2}))?(?::(\d{1,2}))?/d.exec(text);
  if (!match || match[3] === undefined) return finish(calendar, work, null, null, false, null);
  const sign = group(match, 2);
  if (sign) mark(work, "negation", sign);
  mark(work, "hour", group(match, 3)!);
  if (match[4] !== undefined) mark(work, "minute", group(match, 4)!);
  if (match[5] !== undefined) mark(work, "second", group(match, 5)!);
  const seconds = Number(match[3]) * 3600 + Number(match[4] ?? 0) * 60 + Number(match[5] ?? 0);
  const precision = match[5] !== undefined ? OVTimeUnit.SECOND : match[4] !== undefined ? OVTimeUnit.MINUTE : OVTimeUnit.HOUR;
  const date = calendar.dateWithTimestamp(calendar.zeroDateTS + (match[2] === "-" ? -seconds : seconds));
  date.precision = precision;
  const result = work.result;
  result.matchFound = true;
  result.validDate = true;
  result.date = date;
  result.cleanText = calendar.naturalStringFromDate(date);
  result.errorRanges = errorRanges(work.text);
  return result;
}

function parseFloating(calendar: OVCalendar, patterns: OVDatePatterns, text: string, cursor: number, isEnd: boolean, start: OVDate | null): OVDateStringMatchResult {
  const work: Working = { text, result: new OVDateStringMatchResult(text, cursor) };
  const time = parseTime(calendar, work);
  const result = work.result;
  let ts: number;
  let precision: OVTimeUnit;
  if (calendar.calendarType === OVCalendarType.CALENDAR_TYPE_DAY_TIME) {
    const match = /(?:^|[^a-z])(day|d)\s*(-?\d+)(?!\d)/di.exec(work.text);
    if (!match || Math.abs(Number(match[2])) > 2 ** 31) return finish(calendar, work, null, null, false, null);
    mark(work, "floatingDay", group(match, 2)!);
    blankMatch(work, match, 1);
    ts = calendar.zeroDateTS + Number(match[2]) * calendar.secondsInDay;
    precision = OVTimeUnit.DAY;
  } else {
    const match = /(?:^|[^a-z])(week|wk|w)\s*(-?\d+)(?!\d)/di.exec(work.text);
    if (!match || Math.abs(Number(match[2])) > 2 ** 31) return finish(calendar, work, null, null, false, null);
    mark(work, "week", group(match, 2)!);
    blankMatch(work, match, 1);
    ts = calendar.zeroDateTS + Number(match[2]) * calendar.secondsInWeek;
    precision = OVTimeUnit.WEEK;
    const weekday = findName(calendar, patterns.weekdayNames, work.text);
    if (weekday) {
      mark(work, "weekday", weekday);
      const n = calendar.weekdays.length;
      const index = indexOfName(calendar.weekdays, weekday.text);
      ts += ((index - calendar.zeroDate.weekdayIndex + n) % n) * calendar.secondsInDay;
      precision = OVTimeUnit.DAY;
    }
  }
  if (time) {
    ts += time.hour * 3600 + time.minute * 60 + time.second;
    precision = time.precision;
  }
  if (isEnd && precision <= OVTimeUnit.DAY && (!start || start.timestamp !== ts)) {
    ts += precision === OVTimeUnit.WEEK ? calendar.secondsInWeek : calendar.secondsInDay;
  }
  const date = calendar.dateWithTimestamp(ts);
  date.precision = precision;
  result.matchFound = true;
  result.validDate = true;
  result.date = date;
  result.cleanText = calendar.naturalStringFromDate(date);
  result.errorRanges = errorRanges(work.text);
  return result;
}

export function dateWithPartialString(calendar: OVCalendar, text: string, cursor?: number, completeMonths = false, isEnd = false, start: OVDate | null = null): OVDateStringMatchResult {
  const typed = String(text ?? "");
  const at = cursor ?? typed.length;
  if (typed.length > kMaxTypedLength) {
    const result = new OVDateStringMatchResult(typed, at);
    result.errorRanges = [new OVRange(0, typed.length)];
    return result;
  }
  // Spaces of any kind (no-break spaces pasted from web pages, line breaks) separate words.
  const plain = typed.replace(/\s/g, " ");
  const patterns = calendar.datePatterns();
  let result: OVDateStringMatchResult;
  switch (calendar.calendarType) {
    case OVCalendarType.CALENDAR_TYPE_HOUR_TIME:
      result = parseHourTime(calendar, plain, at);
      break;
    case OVCalendarType.CALENDAR_TYPE_DAY_TIME:
    case OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME:
      result = parseFloating(calendar, patterns, plain, at, isEnd, start);
      break;
    default:
      result = parseDateTime(calendar, patterns, plain, at, completeMonths, isEnd, start);
  }
  if (result.text === plain && plain !== typed) result.text = typed;
  return result;
}

// Editing typed dates.

export interface OVTypedEdit {
  text: string;
  selection: OVRange;
}

function replaceRange(text: string, range: OVRange, replacement: string): string {
  return text.substring(0, range.location) + replacement + text.substring(range.location + range.length);
}

function sameCase(model: string, text: string): string {
  return model === model.toUpperCase() ? text.toUpperCase() : text;
}

function wrap(value: number, low: number, high: number): number {
  const span = high - low + 1;
  return ((((value - low) % span) + span) % span) + low;
}

// The parts the cursor may step to: an absolute calendar's weekday is corrected, not typed.
function steppableParts(calendar: OVCalendar, result: OVDateStringMatchResult): OVDatePart[] {
  const parts = result.foundParts();
  return calendar.calendarType === OVCalendarType.CALENDAR_TYPE_DATE_TIME ? parts.filter((p) => p !== "weekday") : parts;
}

function partAt(result: OVDateStringMatchResult, cursor: number): OVDatePart | null {
  return result.foundParts().find((p) => result[p].location <= cursor && cursor <= result[p].location + result[p].length) ?? null;
}

function nameForm(names: { name: string; shortName: string }[], typed: string, index: number): string {
  const isShort = names.some((n) => n.shortName.toLowerCase() === typed.toLowerCase() && n.name.toLowerCase() !== typed.toLowerCase());
  return isShort ? names[index].shortName : names[index].name;
}

export function incrementDateString(calendar: OVCalendar, text: string, cursor: number, delta: number): OVTypedEdit {
  const result = dateWithPartialString(calendar, text, cursor, false);
  const typed = result.text;
  const part = partAt(result, cursor);
  if (!part) return { text: typed, selection: new OVRange(cursor, 0) };
  const range = result[part];
  // A part that cannot move further stays selected as it is.
  const unchanged = { text: typed, selection: new OVRange(range.location, range.length) };
  const current = typed.substr(range.location, range.length);
  const twelveHour = result.amPm.location >= 0;
  const half = calendar.hoursInDay / 2;
  let replacement: string | null = null;
  const selectPart: OVDatePart = part;
  switch (part) {
    case "era": {
      const index = indexOfName(calendar.eras, current) + delta;
      if (index >= 0 && index < calendar.eras.length) replacement = nameForm(calendar.eras, current, index);
      break;
    }
    case "year": {
      const year = (result.date ? result.date.year : Number(current)) + delta;
      if (year >= 1 && Number.isSafeInteger(year)) replacement = String(year);
      break;
    }
    case "month": {
      const count = calendar.months.length;
      if (/^\d+$/.test(current)) replacement = String(wrap(Number(current) + delta, 1, count));
      else replacement = nameForm(calendar.months, current, wrap(indexOfName(calendar.months, current) + delta, 0, count - 1));
      break;
    }
    case "day":
      replacement = String(wrap(Number(current) + delta, 1, calendar.maximumDaysInAnyMonth));
      break;
    case "weekday": {
      if (calendar.calendarType === OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME) {
        const index = indexOfName(calendar.weekdays, current) + delta;
        if (index >= 0 && index < calendar.weekdays.length) replacement = nameForm(calendar.weekdays, current, index);
        break;
      }
      // An absolute weekday steps its day; the weekday then follows the date.
      if (result.day.location < 0) break;
      const day = wrap(Number(typed.substr(result.day.location, result.day.length)) + delta, 1, calendar.maximumDaysInAnyMonth);
      const again = dateWithPartialString(calendar, replaceRange(typed, result.day, String(day)), cursor, false);
      return { text: again.text, selection: new OVRange(again.day.location, again.day.length) };
    }
    case "hour": {
      let hour = Number(current);
      if (twelveHour) {
        const pm = typed.substr(result.amPm.location, result.amPm.length).toLowerCase() === "pm";
        const hour24 = (hour % half) + (pm ? half : 0);
        const next = wrap(hour24 + delta, 0, calendar.hoursInDay - 1);
        const shown = next % half === 0 ? half : next % half;
        const amPmText = sameCase(typed.substr(result.amPm.location, result.amPm.length), next >= half ? "pm" : "am");
        let edited = replaceRange(typed, result.amPm, amPmText);
        edited = replaceRange(edited, range, String(shown));
        return corrected(calendar, edited, "hour", new OVRange(range.location, String(shown).length));
      }
      if (calendar.calendarType === OVCalendarType.CALENDAR_TYPE_HOUR_TIME) {
        hour += delta;
        if (hour >= 0) replacement = String(hour);
        break;
      }
      const floating = calendar.calendarType !== OVCalendarType.CALENDAR_TYPE_DATE_TIME;
      replacement = String(floating ? Math.min(Math.max(hour + delta, 0), calendar.hoursInDay) : wrap(hour + delta, 0, calendar.hoursInDay - 1));
      break;
    }
    case "minute":
    case "second": {
      const value = wrap(Number(current) + delta, 0, 59);
      replacement = value < 10 ? "0" + value : String(value);
      break;
    }
    case "amPm":
      replacement = sameCase(current, current.toLowerCase() === "am" ? "pm" : "am");
      break;
    case "midnight":
      if (calendar.timeFormat.includes("%I")) replacement = delta > 0 ? "1:00am" : "11:00pm";
      else replacement = delta > 0 ? "1:00" : (calendar.hoursInDay - 1) + ":00";
      break;
    case "negation":
      replacement = current === "-" ? "+" : "-";
      break;
    case "week":
    case "floatingDay":
      replacement = String(Number(current) + delta);
      break;
  }
  if (replacement === null) return unchanged;
  return corrected(calendar, replaceRange(typed, range, replacement), selectPart, new OVRange(range.location, replacement.length));
}

// The weekday follows the stepped date; the stepped part stays selected where it now stands.
function corrected(calendar: OVCalendar, edited: string, part: OVDatePart, selection: OVRange): OVTypedEdit {
  const again = dateWithPartialString(calendar, edited, selection.location, false);
  if (again.text === edited || again[part].location < 0) return { text: edited, selection };
  return { text: again.text, selection: new OVRange(again[part].location, again[part].length) };
}

export function updateStringWithComponents(calendar: OVCalendar, text: string, cursor: number, era: number, year: number, month: number, day: number): OVTypedEdit {
  if (calendar.calendarType !== OVCalendarType.CALENDAR_TYPE_DATE_TIME) return { text, selection: new OVRange(cursor, 0) };
  const result = dateWithPartialString(calendar, text, cursor, false);
  const lastEra = calendar.eras.length - 1;
  const typed = result.text;
  const typedMonth = result.month.location >= 0 ? typed.substr(result.month.location, result.month.length) : "";
  const eraText = (short: boolean) => (era !== lastEra || result.era.location >= 0 ? " " + (short ? calendar.eras[era].shortName : calendar.eras[era].name) : "");
  const done = (edited: string) => ({ text: edited, selection: new OVRange(edited.length, 0) });
  if (month === -1) return done(String(year) + eraText(true));
  const monthName = (index: number) => (typedMonth && !/^\d+$/.test(typedMonth) ? nameForm(calendar.months, typedMonth, index) : calendar.months[index].name);
  if (day === -1) return done(monthName(month - 1) + " " + year + eraText(true));
  const complete = result.validDate && result.year.location >= 0 && result.month.location >= 0 && result.day.location >= 0;
  if (!complete) {
    const date = calendar.dateWithComponents(era, year, month, day, 0, 0, 0, OVTimeUnit.DAY);
    return done(calendar.naturalStringFromDate(date, false));
  }
  // Rewrite each part in place, from the last to the first so positions hold.
  const edits: [OVRange, string][] = [
    [result.year, String(year)],
    [result.month, /^\d+$/.test(typedMonth) ? String(month) : monthName(month - 1)],
    [result.day, String(day)],
  ];
  if (result.era.location >= 0) edits.push([result.era, nameForm(calendar.eras, typed.substr(result.era.location, result.era.length), era)]);
  let edited = typed;
  for (const [range, value] of edits.sort((a, b) => b[0].location - a[0].location)) edited = replaceRange(edited, range, value);
  // The weekday follows the new date.
  const corrected = dateWithPartialString(calendar, edited, edited.length, false);
  return done(corrected.text);
}

export function nextComponentInString(calendar: OVCalendar, text: string, cursor: number): OVTypedEdit {
  const result = dateWithPartialString(calendar, text, cursor, false);
  const next = steppableParts(calendar, result).find((p) => result[p].location > cursor);
  const selection = next ? new OVRange(result[next].location, result[next].length) : new OVRange(result.text.length, 0);
  return { text: result.text, selection };
}

export function previousComponentInString(calendar: OVCalendar, text: string, cursor: number): OVTypedEdit {
  const result = dateWithPartialString(calendar, text, cursor, false);
  const parts = steppableParts(calendar, result);
  const inside = parts.find((p) => result[p].location < cursor && cursor <= result[p].location + result[p].length);
  const limit = inside ? result[inside].location : cursor;
  const before = parts.filter((p) => result[p].location < limit).pop();
  const selection = before ? new OVRange(result[before].location, result[before].length) : new OVRange(0, 0);
  return { text: result.text, selection };
}
