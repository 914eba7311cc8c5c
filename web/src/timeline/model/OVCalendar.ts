import { OVCalendarType, OVDate, OVDateOrder, OVEra, OVMonth, OVTimeUnit, OVWeekday } from "./OVCalendarParts";
import * as DateParse from "./OVDateParse";
import * as DateText from "./OVDateText";
import { OVTimeSpan } from "./OVTimeSpan";

const kStandardNormal = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const kStandardLeap = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const kLongEra = 2 ** 53 - 1;

function floorDiv(a: number, b: number): number {
  return Math.floor(a / b);
}

// Truncating division without the negative zero, which would print as "0" but compare unequal
// in deep comparisons and tables.
function truncDiv(a: number, b: number): number {
  return Math.trunc(a / b) || 0;
}

function leapYearsUpTo(years: number): number {
  return floorDiv(years, 4) - floorDiv(years, 100) + floorDiv(years, 400);
}

// 1, 2, 5, 10, 20, 50, ...: the first at least value.
export function roundedStep(value: number): number {
  for (let power = 1; ; power *= 10) {
    for (const factor of [1, 2, 5]) if (factor * power >= value) return factor * power;
  }
}

// The page's copy of the document's calendar: the same conversion between whole-second
// timestamps and dates as the native calendar, so views and pickers need not ask native code.
// Timestamps are script numbers, exact up to 2^53 seconds.
export class OVCalendar {
  eras: OVEra[];
  months: OVMonth[];
  weekdays: OVWeekday[];
  hoursInDay: number;
  weekdayIndexAtZero: number;
  zeroDateTS: number;
  zeroDate!: OVDate;
  calendarType: OVCalendarType = OVCalendarType.CALENDAR_TYPE_DATE_TIME;
  dayNameFormat = "%A";
  dateFormat = "%d %B %Y";
  timeFormat = "%H:%M:%S";
  monthFormat = "%B %Y";
  dateOrder: OVDateOrder = OVDateOrder.DATE_ORDER_DAY_MONTH_YEAR;

  maximumDaysInAnyMonth: number;
  daysInNormalYear: number;
  daysInLeapYear: number;
  monthStartsNormal: number[];
  monthStartsLeap: number[];
  daysIn400Years: number;
  daysIn100Years: number;
  daysIn4Years: number;
  secondsInDay: number;
  secondsInWeek: number;
  avgDaysInYear: number;
  avgDaysInMonth: number;
  avgSecondsInYear: number;
  avgSecondsInMonth: number;
  daysInEra: number[];
  secondsInEra: number[];
  isStandardMonths: boolean;

  constructor(eras: OVEra[], months: OVMonth[], weekdays: OVWeekday[], hoursInDay: number, weekdayIndexAtZero: number, zeroDateTS?: number | null) {
    this.eras = eras;
    this.months = months;
    this.weekdays = weekdays;
    this.hoursInDay = hoursInDay;
    this.weekdayIndexAtZero = weekdayIndexAtZero;
    this.zeroDateTS = typeof zeroDateTS === "number" ? zeroDateTS : 0;

    this.maximumDaysInAnyMonth = Math.max(0, ...months.map((m) => Math.max(m.normalDuration, m.leapDuration)));
    this.monthStartsNormal = [];
    this.monthStartsLeap = [];
    let normal = 0;
    let leap = 0;
    for (const m of months) {
      this.monthStartsNormal.push(normal);
      this.monthStartsLeap.push(leap);
      normal += m.normalDuration;
      leap += m.leapDuration;
    }
    this.daysInNormalYear = normal;
    this.daysInLeapYear = leap;
    this.daysIn400Years = 303 * normal + 97 * leap;
    this.daysIn100Years = 76 * normal + 24 * leap;
    this.daysIn4Years = 3 * normal + leap;
    this.secondsInDay = 3600 * hoursInDay;
    this.secondsInWeek = this.secondsInDay * weekdays.length;
    this.avgDaysInYear = Math.trunc(this.daysIn400Years / 400);
    this.avgDaysInMonth = months.length > 0 ? Math.trunc(this.avgDaysInYear / months.length) : 0;
    this.avgSecondsInYear = this.avgDaysInYear * this.secondsInDay;
    this.avgSecondsInMonth = this.avgDaysInMonth * this.secondsInDay;
    this.daysInEra = eras.map((era) => {
      let days = era.duration * normal;
      if (era.hasLeap) days += leapYearsUpTo(era.duration) * (leap - normal);
      return days;
    });
    this.secondsInEra = this.daysInEra.map((days) => days * this.secondsInDay);
    this.isStandardMonths =
      months.length === 12 && months.every((m, i) => m.normalDuration === kStandardNormal[i] && m.leapDuration === kStandardLeap[i]);
    this.zeroDate = this.dateWithTimestamp(this.zeroDateTS);
  }

  static DefaultCalendar(): OVCalendar {
    const monthNames = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];
    const weekdayNames = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
    return new OVCalendar(
      [new OVEra(0, "BC", "BC", kLongEra, true, false), new OVEra(1, "AD", "AD", kLongEra, false, true)],
      monthNames.map((name, i) => new OVMonth(i, name, name.substring(0, 3), kStandardNormal[i], kStandardLeap[i])),
      weekdayNames.map((name, i) => new OVWeekday(i, name, name.substring(0, 3))),
      24,
      1,
      63460972800,
    );
  }

  isStandard(): boolean {
    return this.isStandardMonths && this.weekdays.length === 7 && this.hoursInDay === 24 && this.eras.length === 2;
  }

  setCalendarType(type: OVCalendarType): void {
    this.calendarType = type;
  }

  setZeroDate(date: OVDate): void {
    this.zeroDateTS = date.timestamp;
    this.zeroDate = this.dateWithTimestamp(date.timestamp);
  }

  get lastEra(): number {
    return this.eras.length - 1;
  }

  // Leap years and month lengths.

  isLeapYearInEra(year: number, eraIndex: number): boolean {
    const era = this.eras[eraIndex];
    if (!era || !era.hasLeap) return false;
    return year % 400 === 0 || (year % 4 === 0 && year % 100 !== 0);
  }

  daysInMonthOfYear(month: number, year: number, eraIndex: number): number {
    const m = this.months[month - 1];
    if (!m) return 0;
    return this.isLeapYearInEra(year, eraIndex) ? m.leapDuration : m.normalDuration;
  }

  firstMonthOfYear(year: number, eraIndex: number): number {
    const leap = this.isLeapYearInEra(year, eraIndex);
    const index = this.months.findIndex((m) => (leap ? m.leapDuration : m.normalDuration) > 0);
    return index === -1 ? 1 : index + 1;
  }

  private yearLength(year: number, eraIndex: number): number {
    return this.isLeapYearInEra(year, eraIndex) ? this.daysInLeapYear : this.daysInNormalYear;
  }

  // Components to timestamp.

  private yearTerm(year: number, era: OVEra): number {
    let days = (year - 1) * this.daysInNormalYear;
    if (era.hasLeap) days += leapYearsUpTo(year - 1) * (this.daysInLeapYear - this.daysInNormalYear);
    return days;
  }

  private daysSinceEraStart(date: OVDate): number {
    const era = this.eras[date.eraIndex];
    const leap = this.isLeapYearInEra(date.year, date.eraIndex);
    const starts = leap ? this.monthStartsLeap : this.monthStartsNormal;
    if (!era.isBackwards) return this.yearTerm(date.year, era) + starts[date.month - 1] + date.day - 1;
    const yearDays = leap ? this.daysInLeapYear : this.daysInNormalYear;
    const monthLength = this.daysInMonthOfYear(date.month, date.year, date.eraIndex);
    const laterMonths = yearDays - starts[date.month - 1] - monthLength;
    return this.yearTerm(date.year, era) + laterMonths + (monthLength - date.day) + (date.isMidnight() ? 1 : 0);
  }

  calculateTimestampForDate(date: OVDate): number {
    const last = this.lastEra;
    if (date.eraIndex === last) {
      return this.daysSinceEraStart(date) * this.secondsInDay + 3600 * date.hour + 60 * date.minute + date.second;
    }
    const era = this.eras[date.eraIndex];
    let days = 0;
    for (let i = date.eraIndex + 1; i < last; i++) days -= this.daysInEra[i];
    if (era.isBackwards) days -= this.daysSinceEraStart(date);
    else days += this.daysSinceEraStart(date) - this.daysInEra[date.eraIndex];
    let ts = days * this.secondsInDay;
    if (!era.isBackwards) return ts + 3600 * date.hour + 60 * date.minute + date.second;
    if (!date.isMidnight()) {
      let hours = this.hoursInDay - date.hour - (date.minute !== 0 || date.second !== 0 ? 1 : 0);
      let minutes = 60 - date.minute - (date.second !== 0 ? 1 : 0);
      let seconds = 60 - date.second;
      if (hours === this.hoursInDay) hours = 0;
      if (minutes === 60) minutes = 0;
      if (seconds === 60) seconds = 0;
      ts -= 3600 * hours + 60 * minutes + seconds;
    }
    return ts;
  }

  // Timestamp to components.

  private monthAndDay(dayOfYear: number, leap: boolean): [number, number] {
    const starts = leap ? this.monthStartsLeap : this.monthStartsNormal;
    let month = 0;
    for (let i = 0; i < this.months.length; i++) {
      const length = leap ? this.months[i].leapDuration : this.months[i].normalDuration;
      if (length > 0 && starts[i] <= dayOfYear) month = i;
    }
    return [month + 1, dayOfYear - starts[month] + 1];
  }

  // Whole years in days counted from the start of year 1 (forward) or from the end of year 1
  // (backward); returns the year and the days left within it.
  private yearOfDays(days: number, era: OVEra): [number, number] {
    if (!era.hasLeap || this.daysInLeapYear === this.daysInNormalYear) {
      const years = floorDiv(days, this.daysInNormalYear);
      return [years + 1, days - years * this.daysInNormalYear];
    }
    let year = 1;
    let rest = days;
    const blocks400 = floorDiv(rest, this.daysIn400Years);
    year += 400 * blocks400;
    rest -= blocks400 * this.daysIn400Years;
    const blocks100 = Math.min(3, floorDiv(rest, this.daysIn100Years));
    year += 100 * blocks100;
    rest -= blocks100 * this.daysIn100Years;
    const blocks4 = floorDiv(rest, this.daysIn4Years);
    year += 4 * blocks4;
    rest -= blocks4 * this.daysIn4Years;
    const singles = Math.min(3, floorDiv(rest, this.daysInNormalYear));
    year += singles;
    rest -= singles * this.daysInNormalYear;
    return [year, rest];
  }

  // The March-based day count of standard months, a closed form for the common calendar.
  private static marchDays(year: number, month: number, day: number): number {
    const m = (month + 9) % 12;
    const y = year - floorDiv(m, 10);
    return 365 * y + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400) + floorDiv(306 * m + 5, 10) + (day - 1);
  }

  private static marchDate(g: number): [number, number, number] {
    let y = floorDiv(10000 * g + 14780, 3652425);
    let r = g - (365 * y + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400));
    if (r < 0) {
      y -= 1;
      r = g - (365 * y + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400));
    }
    const mi = floorDiv(52 + 100 * r, 3060);
    return [y + floorDiv(mi + 2, 12), ((mi + 2) % 12) + 1, r - floorDiv(306 * mi + 5, 10) + 1];
  }

  calculateComponentsForDate(ts: number): OVDate {
    const date = new OVDate();
    date.timestamp = ts;
    date.eraIndex = this.lastEra;
    if (ts === 0 || this.secondsInDay <= 0 || this.daysInNormalYear <= 0) return date;
    if (ts > 0) {
      const days = floorDiv(ts, this.secondsInDay);
      this.setTimeOfDay(date, ts - days * this.secondsInDay);
      const era = this.eras[date.eraIndex];
      if (era.hasLeap && this.daysInLeapYear !== this.daysInNormalYear && this.isStandardMonths) {
        [date.year, date.month, date.day] = OVCalendar.marchDate(OVCalendar.marchDays(1, 1, 1) + days);
      } else {
        const [year, rest] = this.yearOfDays(days, era);
        date.year = year;
        [date.month, date.day] = this.monthAndDay(rest, this.isLeapYearInEra(year, date.eraIndex));
      }
      return date;
    }
    // Walk back through the earlier eras until the seconds left fit in one.
    let remaining = -ts;
    let eraIndex = this.lastEra - 1;
    while (eraIndex > 0 && remaining > this.secondsInEra[eraIndex]) {
      remaining -= this.secondsInEra[eraIndex];
      eraIndex--;
    }
    if (eraIndex < 0) return date;
    const era = this.eras[eraIndex];
    date.eraIndex = eraIndex;
    if (!era.isBackwards) {
      // Seconds from the era's start.
      const fromStart = this.secondsInEra[eraIndex] - remaining;
      const days = floorDiv(fromStart, this.secondsInDay);
      this.setTimeOfDay(date, fromStart - days * this.secondsInDay);
      const [year, rest] = this.yearOfDays(days, era);
      date.year = year;
      [date.month, date.day] = this.monthAndDay(rest, this.isLeapYearInEra(year, eraIndex));
      return date;
    }
    // A backward era counts from its end: the instant lies in the n-th day before it.
    const dayBack = Math.ceil(remaining / this.secondsInDay);
    this.setTimeOfDay(date, dayBack * this.secondsInDay - remaining);
    const [year, fromYearEnd] = this.yearOfDays(dayBack - 1, era);
    date.year = year;
    const dayOfYear = this.yearLength(year, eraIndex) - 1 - fromYearEnd;
    [date.month, date.day] = this.monthAndDay(dayOfYear, this.isLeapYearInEra(year, eraIndex));
    return date;
  }

  private setTimeOfDay(date: OVDate, seconds: number): void {
    date.hour = floorDiv(seconds, 3600);
    date.minute = floorDiv(seconds % 3600, 60);
    date.second = seconds % 60;
  }

  calculateWeekdayForDate(date: OVDate): number {
    const n = this.weekdays.length;
    if (n === 0) return 0;
    const ts = date.timestamp;
    const k = Math.trunc(ts / this.secondsInDay);
    if (ts >= 0) return (this.weekdayIndexAtZero + k) % n;
    let index = this.weekdayIndexAtZero - Math.abs(k % n) - (ts % this.secondsInDay !== 0 ? 1 : 0);
    if (index < 0) index += n;
    return index;
  }

  // Dates.

  private resetFinerParts(date: OVDate, precision: OVTimeUnit): void {
    if (precision <= OVTimeUnit.YEAR) date.month = this.firstMonthOfYear(date.year, date.eraIndex);
    if (precision <= OVTimeUnit.MONTH) date.day = 1;
    if (precision <= OVTimeUnit.DAY) date.hour = 0;
    if (precision <= OVTimeUnit.HOUR) date.minute = 0;
    if (precision <= OVTimeUnit.MINUTE) date.second = 0;
  }

  private automaticPrecision(date: OVDate): OVTimeUnit {
    if (date.second !== 0) return OVTimeUnit.SECOND;
    if (date.minute !== 0) return OVTimeUnit.MINUTE;
    if (date.hour !== 0) return OVTimeUnit.HOUR;
    if (date.day !== 1) return OVTimeUnit.DAY;
    if (date.month !== this.firstMonthOfYear(date.year, date.eraIndex)) return OVTimeUnit.MONTH;
    return OVTimeUnit.YEAR;
  }

  private finishDate(date: OVDate, precision?: OVTimeUnit | null): OVDate {
    if (precision === undefined || precision === null) {
      date.precision = this.automaticPrecision(date);
      date.weekdayIndex = this.calculateWeekdayForDate(date);
      return date;
    }
    this.resetFinerParts(date, precision);
    date.timestamp = this.calculateTimestampForDate(date);
    date.weekdayIndex = this.calculateWeekdayForDate(date);
    if (precision === OVTimeUnit.WEEK && date.weekdayIndex !== 0) {
      const moved = this.calculateComponentsForDate(date.timestamp - date.weekdayIndex * this.secondsInDay);
      moved.weekdayIndex = 0;
      moved.precision = precision;
      return moved;
    }
    date.precision = precision;
    return date;
  }

  dateWithTimestamp(ts: number, precision?: OVTimeUnit | null): OVDate {
    if (typeof ts !== "number" || !Number.isFinite(ts)) {
      const date = new OVDate();
      date.timestamp = ts;
      return date;
    }
    return this.finishDate(this.calculateComponentsForDate(Math.floor(ts)), precision);
  }

  dateWithComponents(era: number, year: number, month: number, day: number, hour: number, minute: number, second: number, precision?: OVTimeUnit | null): OVDate {
    const date = new OVDate();
    Object.assign(date, { eraIndex: era, year, month, day, hour, minute, second });
    if (precision === undefined || precision === null) {
      date.timestamp = this.calculateTimestampForDate(date);
      return this.finishDate(date, null);
    }
    return this.finishDate(date, precision);
  }

  timestampForNow(): number | null {
    if (this.calendarType !== OVCalendarType.CALENDAR_TYPE_DATE_TIME) return this.zeroDateTS;
    if (!this.isStandard()) return null;
    const now = new Date();
    const date = this.dateWithComponents(this.lastEra, now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getHours(), now.getMinutes(), now.getSeconds(), OVTimeUnit.SECOND);
    return date.timestamp + now.getMilliseconds() / 1000;
  }

  timestampForToday(): number | null {
    if (this.calendarType !== OVCalendarType.CALENDAR_TYPE_DATE_TIME) return this.zeroDateTS;
    if (!this.isStandard()) return null;
    const now = new Date();
    return this.dateWithComponents(this.lastEra, now.getFullYear(), now.getMonth() + 1, now.getDate(), 0, 0, 0, OVTimeUnit.DAY).timestamp;
  }

  dateForNow(): OVDate | null {
    const ts = this.timestampForNow();
    return ts === null ? null : this.dateWithTimestamp(Math.floor(ts), OVTimeUnit.SECOND);
  }

  // Adding spans.

  // Moves the year by count years forward in time, crossing into the neighbouring eras.
  _addYearsToDate(date: OVDate, count: number): void {
    let left = count;
    while (left !== 0) {
      const era = this.eras[date.eraIndex];
      const toEnd = era.isBackwards ? date.year - 1 : era.duration - date.year;
      const toStart = era.isBackwards ? era.duration - date.year : date.year - 1;
      if (left > 0) {
        if (left <= toEnd) {
          date.year += era.isBackwards ? -left : left;
          return;
        }
        if (date.eraIndex === this.lastEra) {
          date.year = era.isBackwards ? 1 : era.duration;
          return;
        }
        left -= toEnd + 1;
        date.eraIndex++;
        const next = this.eras[date.eraIndex];
        date.year = next.isBackwards ? next.duration : 1;
      } else {
        if (-left <= toStart) {
          date.year += era.isBackwards ? -left : left;
          return;
        }
        if (date.eraIndex === 0) {
          date.year = era.isBackwards ? era.duration : 1;
          return;
        }
        left += toStart + 1;
        date.eraIndex--;
        const previous = this.eras[date.eraIndex];
        date.year = previous.isBackwards ? 1 : previous.duration;
      }
    }
  }

  private stepYearForward(date: OVDate): void {
    this._addYearsToDate(date, 1);
    date.month = this.firstMonthOfYear(date.year, date.eraIndex);
  }

  private addSpan(date: OVDate, span: OVTimeSpan, precision: OVTimeUnit): OVDate {
    const count = this.months.length;
    const result = date.copy();
    const years = span.years + Math.trunc(span.months / count);
    const months = span.months % count;
    if (years !== 0 || months !== 0) {
      let monthIndex = result.month - 1 + months;
      let carry = 0;
      if (monthIndex >= count) {
        monthIndex -= count;
        carry = 1;
      } else if (monthIndex < 0) {
        monthIndex += count;
        carry = -1;
      }
      result.month = monthIndex + 1;
      this._addYearsToDate(result, years + carry);
      if (result.day > this.daysInMonthOfYear(result.month, result.year, result.eraIndex)) {
        result.day = 1;
        do {
          if (result.month >= count) this.stepYearForward(result);
          else result.month++;
        } while (this.daysInMonthOfYear(result.month, result.year, result.eraIndex) === 0);
      }
      result.timestamp = this.calculateTimestampForDate(result);
    }
    const seconds = ((span.weeks * this.weekdays.length + span.days) * this.hoursInDay + span.hours) * 3600 + span.minutes * 60 + span.seconds;
    const moved = this.calculateComponentsForDate(result.timestamp + seconds);
    moved.weekdayIndex = this.calculateWeekdayForDate(moved);
    moved.precision = precision;
    return moved;
  }

  dateByAddingTimespanToDate(date: OVDate, span: OVTimeSpan): OVDate {
    return this.addSpan(date, span, Math.max(date.precision, span.toPrecision()));
  }

  dateByAddingTimespanToDateWithPrecision(date: OVDate, span: OVTimeSpan, precision: OVTimeUnit): OVDate {
    return this.addSpan(date, span, precision);
  }

  // Even-span floors.

  private floorCount(count: number, n: number): number {
    return floorDiv(count, n) * n;
  }

  dateAtEvenTimespanBeforeDate(date: OVDate, span: OVTimeSpan): OVDate {
    const floating = this.calendarType !== OVCalendarType.CALENDAR_TYPE_DATE_TIME;
    const unit = span.coarsestUnit();
    if (unit === null) return date.copy();
    const n = Math.abs(span.countOf(unit)) || 1;
    if (floating && unit === OVTimeUnit.WEEK) {
      const weeks = this.floorCount(floorDiv(date.timestamp - this.zeroDateTS, this.secondsInWeek), n);
      return this.dateWithTimestamp(this.zeroDateTS + weeks * this.secondsInWeek, OVTimeUnit.WEEK);
    }
    if (floating && unit === OVTimeUnit.DAY) {
      const days = this.floorCount(floorDiv(date.timestamp - this.zeroDateTS, this.secondsInDay), n);
      return this.dateWithTimestamp(this.zeroDateTS + days * this.secondsInDay, OVTimeUnit.DAY);
    }
    if (this.calendarType === OVCalendarType.CALENDAR_TYPE_HOUR_TIME && unit === OVTimeUnit.HOUR) {
      const hours = this.floorCount(floorDiv(date.timestamp - this.zeroDateTS, 3600), n);
      return this.dateWithTimestamp(this.zeroDateTS + hours * 3600, OVTimeUnit.HOUR);
    }
    const result = date.copy();
    switch (unit) {
      case OVTimeUnit.WEEK:
        return this.dateWithTimestamp(date.timestamp, OVTimeUnit.WEEK);
      case OVTimeUnit.SECOND:
        result.second = this.floorCount(result.second, n);
        break;
      case OVTimeUnit.MINUTE:
        result.minute = this.floorCount(result.minute, n);
        break;
      case OVTimeUnit.HOUR:
        result.hour = this.floorCount(result.hour, n);
        break;
      case OVTimeUnit.DAY:
        result.day = floorDiv(result.day - 1, n) * n + 1;
        break;
      case OVTimeUnit.MONTH:
        result.month = floorDiv(result.month - 1, n) * n + 1;
        break;
      default: {
        const era = this.eras[result.eraIndex];
        result.year = era.isBackwards ? Math.ceil(result.year / n) * n : floorDiv(result.year - 1, n) * n + 1;
        if (era.isBackwards && result.year > era.duration) result.year = era.duration;
        break;
      }
    }
    return this.finishDate(result, unit);
  }

  dateBeforeDateAtTimespanFromStart(date: OVDate, span: OVTimeSpan, start: OVDate): OVDate {
    const unit = span.coarsestUnit();
    if (unit === null) return start.copy();
    const n = Math.abs(span.countOf(unit));
    const between = this.unitsBetweenDates(unit, start, date);
    return this.dateByAddingTimespanToDate(start, OVTimeSpan.forUnit(unit, floorDiv(between, n) * n));
  }

  // Differences.

  private unitsBetweenDates(unit: OVTimeUnit, a: OVDate, b: OVDate): number {
    switch (unit) {
      case OVTimeUnit.YEAR:
        return this.yearsBetweenDates(a, b);
      case OVTimeUnit.MONTH:
        return this.monthsBetweenDates(a, b);
      case OVTimeUnit.WEEK:
        return this.weeksBetweenDates(a, b);
      case OVTimeUnit.DAY:
        return this.daysBetweenDates(a, b);
      case OVTimeUnit.HOUR:
        return this.hoursBetweenDates(a, b);
      case OVTimeUnit.MINUTE:
        return this.minutesBetweenDates(a, b);
      default:
        return this.secondsBetweenDates(a, b);
    }
  }

  secondsBetweenDates(a: OVDate, b: OVDate): number {
    return b.timestamp - a.timestamp;
  }
  minutesBetweenDates(a: OVDate, b: OVDate): number {
    return truncDiv(this.secondsBetweenDates(a, b), 60);
  }
  hoursBetweenDates(a: OVDate, b: OVDate): number {
    return truncDiv(this.secondsBetweenDates(a, b), 3600);
  }
  daysBetweenDates(a: OVDate, b: OVDate): number {
    return truncDiv(this.secondsBetweenDates(a, b), this.secondsInDay);
  }
  weeksBetweenDates(a: OVDate, b: OVDate): number {
    return truncDiv(this.secondsBetweenDates(a, b), this.secondsInWeek);
  }

  // Months from the era's start to the start of the date's month.
  private monthsSinceEraStart(date: OVDate): number {
    const era = this.eras[date.eraIndex];
    const years = era.isBackwards ? era.duration - date.year : date.year - 1;
    return years * this.months.length + date.month - 1;
  }

  private dayAndTimeBefore(b: OVDate, a: OVDate): boolean {
    const key = (d: OVDate) => [d.day, d.hour, d.minute, d.second];
    const kb = key(b);
    const ka = key(a);
    for (let i = 0; i < 4; i++) if (kb[i] !== ka[i]) return kb[i] < ka[i];
    return false;
  }

  monthsBetweenDates(a: OVDate, b: OVDate): number {
    if (b.timestamp < a.timestamp) return -this.monthsBetweenDates(b, a);
    const count = this.months.length;
    if (a.eraIndex === b.eraIndex) {
      return this.monthsSinceEraStart(b) - this.monthsSinceEraStart(a) - (this.dayAndTimeBefore(b, a) ? 1 : 0);
    }
    // Months from the start of a's month to the end of its era, without the era's whole
    // length: 2^53-year eras times twelve are past what a script number holds exactly.
    const eraA = this.eras[a.eraIndex];
    const yearsAfter = eraA.isBackwards ? a.year - 1 : eraA.duration - a.year;
    let months = yearsAfter * count + (count - a.month + 1);
    if (!(a.day === 1 && a.isMidnight())) months -= 1;
    for (let i = a.eraIndex + 1; i < b.eraIndex; i++) months += this.eras[i].duration * count;
    months += this.monthsSinceEraStart(b);
    for (let extra = 0; extra < 2; extra++) {
      const next = this.dateByAddingTimespanToDate(a, new OVTimeSpan(0, months + 1));
      if (next.timestamp > b.timestamp) break;
      months++;
    }
    return months;
  }

  yearsBetweenDates(a: OVDate, b: OVDate): number {
    return truncDiv(this.monthsBetweenDates(a, b), this.months.length);
  }

  timespanBetweenDates(a: OVDate, b: OVDate): OVTimeSpan {
    const lands = (span: OVTimeSpan) => this.dateByAddingTimespanToDate(a, span).timestamp === b.timestamp;
    if (this.calendarType === OVCalendarType.CALENDAR_TYPE_DATE_TIME) {
      const years = new OVTimeSpan(this.yearsBetweenDates(a, b));
      if (lands(years)) return years;
      const months = new OVTimeSpan(0, this.monthsBetweenDates(a, b));
      if (lands(months)) return months;
    }
    const span = new OVTimeSpan();
    const steps: [OVTimeUnit, keyof OVTimeSpan][] = [];
    if (this.calendarType <= OVCalendarType.CALENDAR_TYPE_WEEKDAY_TIME) steps.push([OVTimeUnit.WEEK, "weeks"]);
    if (this.calendarType <= OVCalendarType.CALENDAR_TYPE_DAY_TIME) steps.push([OVTimeUnit.DAY, "days"]);
    steps.push([OVTimeUnit.HOUR, "hours"], [OVTimeUnit.MINUTE, "minutes"], [OVTimeUnit.SECOND, "seconds"]);
    for (const [unit, key] of steps) {
      const reached = this.dateByAddingTimespanToDate(a, span);
      (span[key] as number) = this.unitsBetweenDates(unit, reached, b);
      if (lands(span)) return span;
    }
    return span;
  }

  // Counters from the zero date, rounded down.
  getWeeksSinceZeroDate(date: OVDate): number {
    return floorDiv(date.timestamp - this.zeroDateTS, this.secondsInWeek);
  }
  getDaysSinceZeroDate(date: OVDate): number {
    return floorDiv(date.timestamp - this.zeroDateTS, this.secondsInDay);
  }
  getHoursSinceZeroDate(date: OVDate): number {
    return floorDiv(date.timestamp - this.zeroDateTS, 3600);
  }
  getMinutesSinceZeroDate(date: OVDate): number {
    return floorDiv(date.timestamp - this.zeroDateTS, 60);
  }
  getSecondsSinceZeroDate(date: OVDate): number {
    return date.timestamp - this.zeroDateTS;
  }

  // Validity.

  isValidDate(date: OVDate): boolean {
    return this.isValidComponents(date.eraIndex, date.year, date.month, date.day, date.hour, date.minute, date.second, false);
  }

  isValidDateComponents(era: number, year: number, month: number, day: number, hour: number, minute: number, second: number): boolean {
    return this.isValidComponents(era, year, month, day, hour, minute, second, true);
  }

  private isValidComponents(era: number, year: number, month: number, day: number, hour: number, minute: number, second: number, allowEndHour: boolean): boolean {
    const e = this.eras[era];
    if (!e || !Number.isInteger(year) || year < 1 || year > e.duration) return false;
    if (!Number.isInteger(month) || month < 1 || month > this.months.length) return false;
    if (!Number.isInteger(day) || day < 1 || day > this.daysInMonthOfYear(month, year, era)) return false;
    if (minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    if (hour === this.hoursInDay && allowEndHour) return minute === 0 && second === 0;
    return hour >= 0 && hour < this.hoursInDay;
  }

  // Spans for units and zoom scales.

  timespanForPrecision(unit: OVTimeUnit, count = 1): OVTimeSpan {
    if (unit === OVTimeUnit.CENTURY) return new OVTimeSpan(100 * count);
    if (unit === OVTimeUnit.DECADE) return new OVTimeSpan(10 * count);
    return OVTimeSpan.forUnit(unit, count);
  }

  // s: seconds per pixel. The span between two marks roughly ten pixels apart, rounded to a
  // count that reads well in the unit that fits.
  roundedTimespanForScale(s: number): OVTimeSpan {
    const t = 10 * s;
    const pick = (value: number) => [1, 2, 5, 10, 15].find((step) => value <= step) ?? 30;
    if (t <= 30) return new OVTimeSpan(0, 0, 0, 0, 0, 0, pick(s));
    if (t <= 1800) return new OVTimeSpan(0, 0, 0, 0, 0, pick(s / 60));
    const halfDay = this.hoursInDay / 2;
    if (t <= 3600 * halfDay) {
      let n = 1;
      while (n < halfDay && !(this.hoursInDay % n === 0 && s / 3600 < n)) n++;
      if (this.hoursInDay % n === 0) return new OVTimeSpan(0, 0, 0, 0, n);
    }
    const weekdayCount = this.weekdays.length;
    if (t <= (weekdayCount / 2) * this.secondsInDay) {
      let n = 1;
      while (n < halfDay && !(s / this.secondsInDay < n)) n++;
      return new OVTimeSpan(0, 0, 0, n);
    }
    if (t <= (Math.floor(this.avgDaysInMonth / weekdayCount) / 2) * this.secondsInWeek) {
      let n = 1;
      while (n < halfDay && !(s / this.secondsInWeek < n)) n++;
      return new OVTimeSpan(0, 0, n);
    }
    const monthCount = this.months.length;
    if (t <= (monthCount / 2) * this.avgSecondsInMonth) {
      let n = 1;
      while (n < monthCount / 2 && !(monthCount % n === 0 && s / this.avgSecondsInMonth < n)) n++;
      if (monthCount % n !== 0) n = monthCount;
      return new OVTimeSpan(0, n);
    }
    return new OVTimeSpan(roundedStep(s / this.avgSecondsInYear));
  }

  roundedTimespanForSecondsAtScale(seconds: number, s: number): OVTimeSpan {
    const rounded = this.roundedTimespanForScale(s);
    const unit = rounded.coarsestUnit() ?? OVTimeUnit.SECOND;
    const step = rounded.countOf(unit);
    const unitSeconds: Record<number, number> = {
      [OVTimeUnit.YEAR]: this.avgSecondsInYear,
      [OVTimeUnit.MONTH]: this.avgSecondsInMonth,
      [OVTimeUnit.WEEK]: this.secondsInWeek,
      [OVTimeUnit.DAY]: this.secondsInDay,
      [OVTimeUnit.HOUR]: 3600,
      [OVTimeUnit.MINUTE]: 60,
      [OVTimeUnit.SECOND]: 1,
    };
    const count = Math.round(seconds / unitSeconds[unit] / step) * step;
    return OVTimeSpan.forUnit(unit, count);
  }

  // Texts (OVDateText.ts).

  stringFromDate(date: OVDate, format: string, isEnd = false, start: OVDate | null = null): string {
    return DateText.stringFromDate(this, date, format, isEnd, start);
  }

  timeStringFromDate(date: OVDate, precision?: OVTimeUnit): string {
    return DateText.timeStringFromDate(this, date, precision);
  }

  naturalStringFromDate(date: OVDate, withDayName = true, isEnd = false, start: OVDate | null = null, yearFormat = "%G"): string {
    return DateText.naturalStringFromDate(this, date, withDayName, isEnd, start, yearFormat);
  }

  naturalStringFromDateRange(start: OVDate, end: OVDate): string {
    return DateText.naturalStringFromDateRange(this, start, end);
  }

  // Typed dates (OVDateParse.ts). The name patterns are built on first use; a calendar's names
  // do not change once it is built.
  private patterns: DateParse.OVDatePatterns | null = null;

  datePatterns(): DateParse.OVDatePatterns {
    if (!this.patterns) this.patterns = new DateParse.OVDatePatterns(this);
    return this.patterns;
  }

  dateWithPartialString(text: string, cursor?: number, completeMonths = false, isEnd = false, start: OVDate | null = null): DateParse.OVDateStringMatchResult {
    return DateParse.dateWithPartialString(this, text, cursor, completeMonths, isEnd, start);
  }

  dateWithString(text: string): OVDate | null {
    const result = this.dateWithPartialString(text);
    return result.validDate ? result.date : null;
  }

  incrementDateString(text: string, cursor: number, delta: number): DateParse.OVTypedEdit {
    return DateParse.incrementDateString(this, text, cursor, delta);
  }

  updateStringWithComponents(text: string, cursor: number, era: number, year: number, month: number, day: number): DateParse.OVTypedEdit {
    return DateParse.updateStringWithComponents(this, text, cursor, era, year, month, day);
  }

  nextComponentInString(text: string, cursor: number): DateParse.OVTypedEdit {
    return DateParse.nextComponentInString(this, text, cursor);
  }

  previousComponentInString(text: string, cursor: number): DateParse.OVTypedEdit {
    return DateParse.previousComponentInString(this, text, cursor);
  }
}
