// One face for the two kinds of range: a date range measured by the page calendar, or a plain
// number line. Views, dialogs and pickers turn values into texts and back through this.
import { OVCalendar, roundedStep } from "./model/OVCalendar";
import { OVCalendarType, OVDate, OVTimeUnit } from "./model/OVCalendarParts";
import { OVTimeSpan } from "./model/OVTimeSpan";
import { OVRange } from "../utilities/OVGeometry";

// The narrowest gap, in pixels, between two lifetime labels (the views' display constant).
export const lifetimeLabelMinGap = 42;

export type OVRangeValue = OVDate | number;
export type OVSpanValue = OVTimeSpan | number;

export interface OVRangePositionSuggestion {
  matchFound: boolean;
  value: OVRangeValue | OVSpanValue | null;
  string: string;
  selection: OVRange | null;
  cleanString: string;
}

export interface OVMarkerSpacing {
  mainMarkerSpacing: OVSpanValue;
  subMarkerSpacing: OVSpanValue;
  mainMarkerFormat: string;
  subMarkerFormat: string;
  endMarkerFormat?: string;
}

export interface OVLabel {
  xPosition: number;
  text: string;
}

export interface OVLifetimeMark extends OVLabel {
  showDot: boolean;
}

// Number texts.

function twoDecimals(value: number): string {
  return String(parseFloat(value.toFixed(2)));
}

export function stringFromNumber(v: number): string {
  if (Math.abs(v) >= 1000000000) return twoDecimals(v / 1000000000) + " billion";
  if (Math.abs(v) >= 1000000) return twoDecimals(v / 1000000) + " million";
  return String(v);
}

export function shortStringFromNumber(v: number): string {
  if (Math.abs(v) >= 1000000000) return twoDecimals(v / 1000000000) + "b";
  if (Math.abs(v) >= 1000000) return twoDecimals(v / 1000000) + "m";
  return String(v);
}

export function stringFromRoundedNumber(v: number, places: number): string {
  if (Math.abs(v) >= 1000000 || places === 0) return stringFromNumber(v);
  return v.toFixed(places);
}

export function decimalPlaces(x: number): number {
  let places = 0;
  // Twenty places are past any spacing a zoom reaches; the bound keeps 0 from looping.
  for (let value = Math.abs(x); value < 1 && places < 20; value *= 10) places++;
  return x === 0 ? 0 : places;
}

export function roundedNumberForScale(s: number): number {
  return roundedStep(s);
}

export function roundedNumberForValue(v: number, s: number): number {
  const step = roundedNumberForScale(s);
  return (Math.trunc(v / step) || 0) * step;
}

const kUnitWords: [OVTimeUnit, string][] = [
  [OVTimeUnit.YEAR, "year"],
  [OVTimeUnit.MONTH, "month"],
  [OVTimeUnit.WEEK, "week"],
  [OVTimeUnit.DAY, "day"],
  [OVTimeUnit.HOUR, "hour"],
  [OVTimeUnit.MINUTE, "minute"],
  [OVTimeUnit.SECOND, "second"],
];

function unitWord(unit: OVTimeUnit): string {
  return kUnitWords.find(([u]) => u === unit)?.[1] ?? "second";
}

// The step divided by 4 (steps 2, 20, 200, ...) or by 5 (steps 5, 10, 50, 100, ...).
function quarterOrFifth(step: number): number {
  const leading = step / Math.pow(10, Math.floor(Math.log10(step) + 1e-9));
  return Math.abs(leading - 2) < 1e-9 ? step / 4 : step / 5;
}

export class OVRangeConversion {
  type: string;
  calendar: OVCalendar | null;

  constructor(type: string, calendar: OVCalendar | null) {
    this.type = type;
    this.calendar = calendar;
  }

  isDate(): boolean {
    return this.type === "date" && this.calendar !== null;
  }

  private cal(): OVCalendar {
    return this.calendar as OVCalendar;
  }

  private asDate(value: OVRangeValue): OVDate {
    return typeof value === "number" ? this.cal().dateWithTimestamp(value) : value;
  }

  // Texts and values.

  stringFromValue(value: OVRangeValue, format: string): string {
    if (this.isDate()) return this.cal().stringFromDate(this.asDate(value), format);
    return stringFromNumber(value as number);
  }

  naturalStringFromValue(value: OVRangeValue, fullYear = false): string {
    if (!this.isDate()) return String(value);
    return this.cal().naturalStringFromDate(this.asDate(value), false, false, null, fullYear ? "%G" : "%Y");
  }

  naturalStringFromEndValue(value: OVRangeValue, start: OVRangeValue, fullYear = false): string {
    if (!this.isDate()) return String(value);
    return this.cal().naturalStringFromDate(this.asDate(value), false, true, this.asDate(start), fullYear ? "%G" : "%Y");
  }

  naturalStringFromValueRange(a: OVRangeValue, b: OVRangeValue): string {
    if (!this.isDate()) return a + " - " + b;
    return this.cal().naturalStringFromDateRange(this.asDate(a), this.asDate(b));
  }

  stringFromSpanValue(span: OVSpanValue): string {
    return typeof span === "number" ? String(span) : span.toString();
  }

  shortStringFromSpanValue(span: OVSpanValue): string {
    return typeof span === "number" ? shortStringFromNumber(span) : span.toShortString();
  }

  valueFromTimestamp(ts: number, precision?: OVTimeUnit): OVRangeValue {
    return this.isDate() ? this.cal().dateWithTimestamp(ts, precision) : Math.trunc(ts);
  }

  nowTimestamp(): number | null {
    return this.isDate() ? this.cal().timestampForNow() : null;
  }

  todayTimestamp(): number | null {
    return this.isDate() ? this.cal().timestampForToday() : null;
  }

  valueByAddingSpanToValue(value: OVRangeValue | null, span: OVSpanValue | null): OVRangeValue | null {
    if (this.isDate()) {
      if (value === null || value === undefined || span === null || span === undefined || typeof span === "number") return null;
      return this.cal().dateByAddingTimespanToDate(this.asDate(value), span);
    }
    if (typeof value !== "number" || typeof span !== "number" || Number.isNaN(value) || Number.isNaN(span)) return value;
    return value + span;
  }

  valueAtEvenSpanBeforeTimestamp(ts: number, span: OVSpanValue): OVRangeValue {
    if (this.isDate()) return this.cal().dateAtEvenTimespanBeforeDate(this.cal().dateWithTimestamp(ts), span as OVTimeSpan);
    // The multiple of the span at or before ts, as dates floor; the remainder alone would put
    // every number near zero.
    const step = span as number;
    if (!(step > 0)) return ts;
    return Math.floor(ts / step) * step;
  }

  spanBetweenValues(a: OVRangeValue, b: OVRangeValue): OVSpanValue {
    if (this.isDate()) return this.cal().timespanBetweenDates(this.asDate(a), this.asDate(b));
    return (b as number) - (a as number);
  }

  spanForPrecision(unit: OVTimeUnit, negative = false): OVSpanValue {
    if (this.isDate()) return this.cal().timespanForPrecision(unit, negative ? -1 : 1);
    return negative ? -1 : 1;
  }

  roundedSpanForScale(scale: number): OVSpanValue {
    return this.isDate() ? this.cal().roundedTimespanForScale(scale) : roundedNumberForScale(scale);
  }

  roundedSpanForUnitsAtScale(units: number, scale: number): OVSpanValue {
    return this.isDate() ? this.cal().roundedTimespanForSecondsAtScale(units, scale) : roundedNumberForValue(units, scale);
  }

  roundedValueForValue(value: OVRangeValue, scale: number): OVRangeValue {
    if (this.isDate()) return this.cal().dateAtEvenTimespanBeforeDate(this.asDate(value), this.cal().roundedTimespanForScale(scale));
    return roundedNumberForValue(value as number, scale);
  }

  // Typed input.

  valueForPartialString(text: string, cursor: number, completeMonths: boolean): OVRangePositionSuggestion {
    if (this.isDate()) {
      const r = this.cal().dateWithPartialString(text, cursor, completeMonths);
      return { matchFound: r.validDate, value: r.date, string: r.text, selection: r.selection, cleanString: r.cleanText };
    }
    return this.numberValueForPartialString(text);
  }

  numberValueForPartialString(text: string): OVRangePositionSuggestion {
    const trimmed = String(text).trim();
    const value = trimmed === "" ? 0 : Number(trimmed);
    if (!Number.isFinite(value)) return { matchFound: false, value: null, string: text, selection: null, cleanString: text };
    return { matchFound: true, value: Math.trunc(value), string: text, selection: null, cleanString: String(Math.trunc(value)) };
  }

  spanValueForPartialString(text: string, cursor: number, complete: boolean): OVRangePositionSuggestion {
    if (!this.isDate()) return this.numberValueForPartialString(text);
    if (String(text).trim() === "") return { matchFound: false, value: new OVTimeSpan(), string: "0", selection: null, cleanString: "0 seconds" };
    let typed = String(text);
    let selection: OVRange | null = null;
    const atWordEnd = cursor >= typed.length || !/[a-z]/i.test(typed.charAt(cursor));
    if (complete && atWordEnd) {
      const before = typed.substring(0, cursor);
      const floating = this.cal().calendarType !== OVCalendarType.CALENDAR_TYPE_DATE_TIME;
      const bareNumber = /(\d+)(\s?)$/.exec(before);
      const word = /(\d+)(\s*)([a-z]+)$/i.exec(before);
      if (bareNumber && before.length > 0) {
        const addition = bareNumber[2] === "" ? " seconds" : "seconds";
        typed = before + addition + typed.substring(cursor);
        selection = new OVRange(cursor, addition.length);
      } else if (word) {
        const count = Number(word[1]);
        const prefix = word[3].toLowerCase();
        const starts: [string, string][] = [
          ["year", "y"],
          ["minute", floating ? "m" : "mi"],
          ["month", floating ? "mo" : "m"],
          ["day", "d"],
          ["week", "w"],
          ["hour", "h"],
          ["second", "s"],
        ];
        const match = starts.find(([unit, from]) => prefix.startsWith(from) && unit.startsWith(prefix));
        if (match) {
          const full = match[0] + (count === 1 ? "" : "s");
          const space = word[2] === "" ? " " : "";
          const wordStart = cursor - word[3].length;
          typed = typed.substring(0, wordStart) + space + full + typed.substring(cursor);
          selection = new OVRange(cursor + space.length, full.length - prefix.length);
        }
      }
    }
    const span = OVTimeSpan.fromString(typed);
    return { matchFound: !span.isZero(), value: span, string: typed, selection, cleanString: span.toString() };
  }

  incrementString(text: string, cursor: number, delta: number): OVRangePositionSuggestion {
    if (this.isDate()) {
      const edit = this.cal().incrementDateString(text, cursor, delta);
      return this.suggestionFromEdit(edit.text, edit.selection);
    }
    const number = this.numberValueForPartialString(text);
    if (!number.matchFound) return number;
    const value = (number.value as number) + delta;
    return { matchFound: true, value, string: String(value), selection: new OVRange(0, String(value).length), cleanString: String(value) };
  }

  nextComponentInString(text: string, cursor: number): OVRangePositionSuggestion {
    if (this.isDate()) {
      const edit = this.cal().nextComponentInString(text, cursor);
      return this.suggestionFromEdit(edit.text, edit.selection);
    }
    return this.numberValueForPartialString(text);
  }

  previousComponentInString(text: string, cursor: number): OVRangePositionSuggestion {
    if (this.isDate()) {
      const edit = this.cal().previousComponentInString(text, cursor);
      return this.suggestionFromEdit(edit.text, edit.selection);
    }
    return this.numberValueForPartialString(text);
  }

  updateStringWithComponents(text: string, cursor: number, components: { era: number; year: number; month: number; day: number }): OVRangePositionSuggestion {
    if (!this.isDate()) return this.numberValueForPartialString(text);
    const edit = this.cal().updateStringWithComponents(text, cursor, components.era, components.year, components.month, components.day);
    return this.suggestionFromEdit(edit.text, edit.selection);
  }

  private suggestionFromEdit(text: string, selection: OVRange): OVRangePositionSuggestion {
    const r = this.cal().dateWithPartialString(text, selection.location, false);
    return { matchFound: r.validDate, value: r.date, string: text, selection, cleanString: r.cleanText };
  }

  // The time header.

  calculateMarkerSpacing(unitScale: number, minimumPixels: number): OVMarkerSpacing {
    const m = minimumPixels * unitScale;
    if (!this.isDate()) {
      const step = roundedStep(m);
      return { mainMarkerSpacing: step, subMarkerSpacing: step === 1 ? 0.2 : quarterOrFifth(step), mainMarkerFormat: "", subMarkerFormat: "" };
    }
    const calendar = this.cal();
    const twelve = calendar.timeFormat.includes("%I");
    const type = calendar.calendarType;
    const s = (n: number) => new OVTimeSpan(0, 0, 0, 0, 0, 0, n);
    const min = (n: number) => new OVTimeSpan(0, 0, 0, 0, 0, n);
    const hrs = (n: number) => new OVTimeSpan(0, 0, 0, 0, n);
    const result = (main: OVTimeSpan, sub: OVTimeSpan, level: string, extra: Partial<OVMarkerSpacing> = {}): OVMarkerSpacing => ({
      mainMarkerSpacing: main,
      subMarkerSpacing: sub,
      ...this.markerPatterns(level, main, twelve),
      ...extra,
    });
    const seconds: [number, number, number][] = [[5, 5, 1], [10, 10, 2], [15, 15, 5], [20, 20, 5], [30, 30, 10]];
    for (const [below, main, sub] of seconds) if (m < below) return result(s(main), s(sub), "seconds");
    const minutes: [number, number, OVTimeSpan][] = [
      [60, 1, s(15)], [120, 2, s(30)], [300, 5, min(1)], [600, 10, min(2)], [900, 15, min(5)], [1200, 20, min(5)], [1800, 30, min(10)],
    ];
    for (const [below, main, sub] of minutes) if (m < below) return result(min(main), sub, "minutes");

    const hoursInDay = calendar.hoursInDay;
    if (type === OVCalendarType.CALENDAR_TYPE_HOUR_TIME) {
      const step = roundedStep(Math.ceil(m / 3600));
      return result(hrs(step), step === 1 ? min(10) : this.spanOf(OVTimeUnit.HOUR, quarterOrFifth(step)), "hours");
    }
    if (m < calendar.secondsInDay / 2) {
      for (let n = 1; n < hoursInDay / 2; n++) {
        if (hoursInDay % n !== 0 || m >= 3600 * n) continue;
        const sub = n === 1 ? min(15) : n % 2 === 0 ? hrs(n / 2) : n % 3 === 0 ? hrs(n / 3) : hrs(n);
        const extra = type === OVCalendarType.CALENDAR_TYPE_DAY_TIME ? { endMarkerFormat: twelve ? "%I:00%p" : "%H:00" } : {};
        return result(hrs(n), sub, "hours", extra);
      }
    }
    const day = new OVTimeSpan(0, 0, 0, 1);
    const dayParts = [5, 4, 3, 2].find((d) => hoursInDay % d === 0);
    const daySub = hrs(dayParts ? hoursInDay / dayParts : hoursInDay);
    if (type === OVCalendarType.CALENDAR_TYPE_DAY_TIME) {
      const step = roundedStep(Math.ceil(m / calendar.secondsInDay));
      const sub = step === 1 ? hrs(4) : step === 2 ? day : this.spanOf(OVTimeUnit.DAY, quarterOrFifth(step));
      return result(new OVTimeSpan(0, 0, 0, step), sub, "days");
    }
    if (m <= calendar.secondsInDay) return result(day, daySub, "day");
    if (type === OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME) {
      const step = roundedStep(Math.ceil(m / calendar.secondsInWeek));
      return result(new OVTimeSpan(0, 0, step), step === 1 ? day : this.spanOf(OVTimeUnit.WEEK, quarterOrFifth(step)), "weeks");
    }
    if (m < calendar.secondsInWeek) return result(new OVTimeSpan(0, 0, 1), day, "week");
    const monthCount = calendar.months.length;
    if (m < calendar.avgSecondsInYear / 2) {
      const least = Math.ceil(m / calendar.avgSecondsInMonth);
      let t = least;
      while (monthCount % t !== 0 && t < monthCount) t++;
      return result(new OVTimeSpan(0, t), new OVTimeSpan(0, 1), "months");
    }
    const step = roundedStep(Math.ceil(m / calendar.avgSecondsInYear));
    let sub: OVTimeSpan;
    if (step === 1) {
      const parts = [4, 3, 2].find((d) => monthCount % d === 0);
      sub = new OVTimeSpan(0, parts ? monthCount / parts : 1);
    } else if (step === 2) sub = new OVTimeSpan(1);
    else sub = new OVTimeSpan(quarterOrFifth(step));
    return result(new OVTimeSpan(step), sub, "years");
  }

  // A span of a fractional count goes down a unit so it stays whole (half a week is 84 hours).
  private spanOf(unit: OVTimeUnit, count: number): OVTimeSpan {
    if (Number.isInteger(count)) return this.cal().timespanForPrecision(unit, count);
    if (unit === OVTimeUnit.WEEK) return this.spanOf(OVTimeUnit.DAY, count * this.cal().weekdays.length);
    if (unit === OVTimeUnit.DAY) return this.spanOf(OVTimeUnit.HOUR, count * this.cal().hoursInDay);
    if (unit === OVTimeUnit.HOUR) return this.spanOf(OVTimeUnit.MINUTE, count * 60);
    return this.cal().timespanForPrecision(unit, Math.round(count));
  }

  private markerPatterns(level: string, main: OVTimeSpan, twelve: boolean): { mainMarkerFormat: string; subMarkerFormat: string } {
    const type = this.cal().calendarType;
    const time = (p: string) => (twelve ? p.replace("%H:%M:%S", "%I:%M:%S%p").replace("%H:%M", "%I:%M%p").replace("%H:00", "%I:00%p") : p);
    const shortMinutes = level === "minutes" && main.minutes <= 2;
    const subTime = level === "seconds" || shortMinutes ? time("%H:%M:%S") : level === "day" || level === "days" ? time("%H:00") : time("%H:%M");
    if (type === OVCalendarType.CALENDAR_TYPE_HOUR_TIME) {
      const mainFormat = level === "seconds" ? "%x:%v:%u" : level === "minutes" ? "%x:%v" : "%x:00";
      return { mainMarkerFormat: mainFormat, subMarkerFormat: level === "seconds" || shortMinutes ? "%x:%v:%u" : "%x:%v" };
    }
    const clock = level === "seconds" ? "%H:%M:%S" : level === "minutes" ? "%H:%M" : "%H:00";
    if (type === OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME) {
      if (level === "weeks") return { mainMarkerFormat: "Week %Z", subMarkerFormat: main.weeks === 1 ? "%a" : "Week %Z" };
      if (level === "day") return { mainMarkerFormat: "%a Week %Z", subMarkerFormat: time("%H:00") };
      return { mainMarkerFormat: "%a Week %Z " + time(clock), subMarkerFormat: subTime };
    }
    if (type === OVCalendarType.CALENDAR_TYPE_DAY_TIME) {
      if (level === "days") return { mainMarkerFormat: "Day %z", subMarkerFormat: main.days === 1 ? time("%H:00") : "Day %z" };
      return { mainMarkerFormat: "Day %z " + time(clock), subMarkerFormat: subTime };
    }
    switch (level) {
      case "seconds":
        return { mainMarkerFormat: twelve ? "%a %d %b %G %I:%M:%S%p" : "%a %d %b %G %H:%M:%S", subMarkerFormat: subTime };
      case "minutes":
        return { mainMarkerFormat: twelve ? "%a %d %b %G %I:%M%p" : "%a %d %b %G %H:%M", subMarkerFormat: subTime };
      case "hours":
        return { mainMarkerFormat: twelve ? "%a %d %b %G %I:%M%p" : "%a %d %b %G %H:00", subMarkerFormat: subTime };
      case "day":
        return { mainMarkerFormat: "%a %d %b %G %E", subMarkerFormat: time("%H:00") };
      case "week":
        return { mainMarkerFormat: "%a %d %b %G %E", subMarkerFormat: "%a" };
      case "months":
        return { mainMarkerFormat: "%b %G %E", subMarkerFormat: "%b" };
      default:
        return { mainMarkerFormat: "%G %E", subMarkerFormat: main.years === 1 ? "%b" : "%g" };
    }
  }

  labelsBetweenBounds(from: number, to: number, unitScale: number, spacing: OVSpanValue, format: string, _flag?: boolean): OVLabel[] {
    const labels: OVLabel[] = [];
    // A header never holds more labels than this; the bound stops a span that cannot move on.
    const kMaxLabels = 10000;
    if (!this.isDate()) {
      const step = spacing as number;
      if (!(step > 0)) return labels;
      const places = decimalPlaces(step);
      const first = (Math.trunc(from / step) || 0) * step;
      for (let i = 0; i < kMaxLabels; i++) {
        const value = Number((first + i * step).toFixed(places));
        if (value > to) break;
        labels.push({ xPosition: Math.trunc(value / unitScale) || 0, text: stringFromRoundedNumber(value, places) });
      }
      return labels;
    }
    const calendar = this.cal();
    const span = spacing as OVTimeSpan;
    if (span.isZero()) return labels;
    let date = calendar.dateAtEvenTimespanBeforeDate(calendar.dateWithTimestamp(from), span);
    for (let i = 0; i < kMaxLabels && date.timestamp <= to; i++) {
      labels.push({ xPosition: Math.trunc(date.timestamp / unitScale) || 0, text: calendar.stringFromDate(date, format) });
      let next = calendar.dateByAddingTimespanToDate(date, span);
      if (calendar.calendarType === OVCalendarType.CALENDAR_TYPE_DATE_TIME && next.eraIndex !== date.eraIndex) {
        // Labels restart at round years in the new era.
        const floored = calendar.dateAtEvenTimespanBeforeDate(next, span);
        if (floored.timestamp !== next.timestamp && floored.timestamp > date.timestamp) next = floored;
      }
      if (next.timestamp <= date.timestamp) break;
      date = next;
    }
    return labels;
  }

  lifetimeMarks(s0: number, s1: number, u: number, hasStart: boolean, start: number, hasEnd: boolean, end: number, spacing: OVSpanValue): OVLifetimeMark[] {
    const marks: OVLifetimeMark[] = [];
    if (!hasStart) return marks;
    const first = Math.max(start, s0);
    if (hasEnd && end < first) return marks;
    const last = hasEnd ? Math.min(s1, end) : s1;
    const px = (value: number) => Math.trunc(value / u) || 0;
    const left = px(s0);
    if (!this.isDate()) {
      const step = 2 * (spacing as number);
      if (step > 0) {
        const places = decimalPlaces(spacing as number);
        let value = start + Math.max(0, Math.ceil((s0 - start) / step)) * step;
        for (let i = 0; i < 10000 && value <= last; i++, value += step) {
          const next = Math.min(value + step, hasEnd ? end : Number.POSITIVE_INFINITY);
          if (px(value) >= left && px(next) - px(value) >= lifetimeLabelMinGap) {
            marks.push({ xPosition: px(value), text: stringFromRoundedNumber(Number((value - start).toFixed(places)), places), showDot: true });
          }
        }
      }
    } else {
      this.dateLifetimeMarks(marks, s0, u, start, hasEnd, end, last, spacing as OVTimeSpan);
    }
    if (hasEnd && end >= s0 && end <= s1) marks.push({ xPosition: px(end), text: "Died", showDot: true });
    return marks;
  }

  private dateLifetimeMarks(marks: OVLifetimeMark[], s0: number, u: number, start: number, hasEnd: boolean, end: number, last: number, spacing: OVTimeSpan): void {
    const calendar = this.cal();
    const px = (value: number) => Math.trunc(value / u) || 0;
    const left = px(s0);
    const born = calendar.dateWithTimestamp(start);
    const viewStart = calendar.dateWithTimestamp(Math.max(start, s0));
    let unit = spacing.coarsestUnit();
    let count = unit === null ? 0 : 2 * Math.abs(spacing.countOf(unit));
    if (unit === null) {
      const units = [OVTimeUnit.YEAR, OVTimeUnit.MONTH, OVTimeUnit.WEEK, OVTimeUnit.DAY, OVTimeUnit.HOUR, OVTimeUnit.MINUTE, OVTimeUnit.SECOND];
      unit = units.find((candidate) => this.unitsBetween(candidate, born, viewStart) >= 2) ?? OVTimeUnit.SECOND;
      count = 1;
    }
    const stepSpan = (n: number) => calendar.timespanForPrecision(unit as OVTimeUnit, n);
    const elapsed = this.unitsBetween(unit, born, viewStart);
    let n = Math.floor(elapsed / count) * count;
    let mark = calendar.dateByAddingTimespanToDate(born, stepSpan(n));
    const stepWidth = px(calendar.dateByAddingTimespanToDate(mark, stepSpan(count)).timestamp) - px(mark.timestamp);
    const nextAfterView = calendar.dateByAddingTimespanToDate(born, stepSpan(n + count));
    if (start < s0 && stepWidth > 4 * lifetimeLabelMinGap && px(nextAfterView.timestamp) - left > 2 * lifetimeLabelMinGap) {
      marks.push({ xPosition: left, text: "(" + this.ageText(elapsed, unit) + ")", showDot: false });
    }
    for (let i = 0; i < 10000 && mark.timestamp <= last; i++) {
      const next = calendar.dateByAddingTimespanToDate(born, stepSpan(n + count));
      const nextEdge = hasEnd ? Math.min(next.timestamp, end) : next.timestamp;
      if (px(mark.timestamp) >= left && px(nextEdge) - px(mark.timestamp) >= lifetimeLabelMinGap) {
        marks.push({ xPosition: px(mark.timestamp), text: n === 0 ? "Born" : this.ageText(n, unit), showDot: true });
      }
      if (next.timestamp <= mark.timestamp) break;
      n += count;
      mark = next;
    }
  }

  private ageText(count: number, unit: OVTimeUnit): string {
    return stringFromNumber(count) + " " + unitWord(unit) + (count === 1 ? "" : "s");
  }

  private unitsBetween(unit: OVTimeUnit, a: OVDate, b: OVDate): number {
    const calendar = this.cal();
    switch (unit) {
      case OVTimeUnit.YEAR:
        return calendar.yearsBetweenDates(a, b);
      case OVTimeUnit.MONTH:
        return calendar.monthsBetweenDates(a, b);
      case OVTimeUnit.WEEK:
        return calendar.weeksBetweenDates(a, b);
      case OVTimeUnit.DAY:
        return calendar.daysBetweenDates(a, b);
      case OVTimeUnit.HOUR:
        return calendar.hoursBetweenDates(a, b);
      case OVTimeUnit.MINUTE:
        return calendar.minutesBetweenDates(a, b);
      default:
        return calendar.secondsBetweenDates(a, b);
    }
  }
}
