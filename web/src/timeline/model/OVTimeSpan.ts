import { OVTimeUnit } from "./OVCalendarParts";

export interface OVSpanComponent {
  precision: OVTimeUnit;
  value: number;
}

const kUnits: { key: keyof OVSpanCounts; unit: OVTimeUnit; word: string; short: string }[] = [
  { key: "years", unit: OVTimeUnit.YEAR, word: "year", short: "y" },
  { key: "months", unit: OVTimeUnit.MONTH, word: "month", short: "m" },
  { key: "weeks", unit: OVTimeUnit.WEEK, word: "week", short: "w" },
  { key: "days", unit: OVTimeUnit.DAY, word: "day", short: "d" },
  { key: "hours", unit: OVTimeUnit.HOUR, word: "hour", short: "h" },
  { key: "minutes", unit: OVTimeUnit.MINUTE, word: "minute", short: "min" },
  { key: "seconds", unit: OVTimeUnit.SECOND, word: "second", short: "s" },
];

export interface OVSpanCounts {
  years: number;
  months: number;
  weeks: number;
  days: number;
  hours: number;
  minutes: number;
  seconds: number;
}

// A span of calendar units; each count is a whole number.
export class OVTimeSpan implements OVSpanCounts {
  years: number;
  months: number;
  weeks: number;
  days: number;
  hours: number;
  minutes: number;
  seconds: number;

  constructor(years = 0, months = 0, weeks = 0, days = 0, hours = 0, minutes = 0, seconds = 0) {
    this.years = Math.round(years);
    this.months = Math.round(months);
    this.weeks = Math.round(weeks);
    this.days = Math.round(days);
    this.hours = Math.round(hours);
    this.minutes = Math.round(minutes);
    this.seconds = Math.round(seconds);
  }

  static forUnit(unit: OVTimeUnit, count: number): OVTimeSpan {
    const span = new OVTimeSpan();
    const entry = kUnits.find((u) => u.unit === unit);
    if (entry) span[entry.key] = Math.round(count);
    return span;
  }

  copy(): OVTimeSpan {
    return new OVTimeSpan(this.years, this.months, this.weeks, this.days, this.hours, this.minutes, this.seconds);
  }

  countOf(unit: OVTimeUnit): number {
    const entry = kUnits.find((u) => u.unit === unit);
    return entry ? this[entry.key] : 0;
  }

  isZero(): boolean {
    return kUnits.every((u) => this[u.key] === 0);
  }

  // The finest unit with a count; YEAR for the empty span.
  toPrecision(): OVTimeUnit {
    for (let i = kUnits.length - 1; i >= 1; i--) if (this[kUnits[i].key] !== 0) return kUnits[i].unit;
    return OVTimeUnit.YEAR;
  }

  // The coarsest unit with a count, or null for the empty span.
  coarsestUnit(): OVTimeUnit | null {
    for (const u of kUnits) if (this[u.key] !== 0) return u.unit;
    return null;
  }

  toComponents(): OVSpanComponent[] {
    return kUnits.filter((u) => this[u.key] !== 0).map((u) => ({ precision: u.unit, value: this[u.key] }));
  }

  static fromComponents(components: OVSpanComponent[]): OVTimeSpan {
    const span = new OVTimeSpan();
    for (const c of components) {
      const entry = kUnits.find((u) => u.unit === c.precision);
      if (entry) span[entry.key] = Math.round(c.value);
    }
    return span;
  }

  toString(): string {
    const parts = kUnits
      .filter((u) => this[u.key] !== 0)
      .map((u) => this[u.key] + " " + u.word + (this[u.key] === 1 ? "" : "s"));
    return parts.length === 0 ? "0 seconds" : parts.join(", ");
  }

  toShortString(): string {
    const first = kUnits.findIndex((u) => this[u.key] !== 0);
    if (first === -1) return "0s";
    let text = this[kUnits[first].key] + kUnits[first].short;
    const next = kUnits[first + 1];
    if (next && this[next.key] !== 0) text += " " + this[next.key] + next.short;
    return text;
  }

  // "2y 3mo", "5 min", "-3d", "45": each number takes the unit letter after it; a bare number
  // is seconds; a leading "-" makes every part negative.
  static fromString(text: string): OVTimeSpan {
    const span = new OVTimeSpan();
    const lower = String(text).toLowerCase();
    const negative = /^\s*-/.test(lower);
    const sign = negative ? -1 : 1;
    const pattern = /(\d+(?:\.\d+)?)\s*(y|mi|m|w|d|h|s)?/g;
    let matchedUnit = false;
    let bare: number | null = null;
    for (let match = pattern.exec(lower); match !== null; match = pattern.exec(lower)) {
      const value = Number(match[1]);
      switch (match[2]) {
        case "y": span.years += sign * value; break;
        case "mi": span.minutes += sign * value; break;
        case "m": span.months += sign * value; break;
        case "w": span.weeks += sign * value; break;
        case "d": span.days += sign * value; break;
        case "h": span.hours += sign * value; break;
        case "s": span.seconds += sign * value; break;
        default:
          if (bare === null) bare = value;
          continue;
      }
      matchedUnit = true;
    }
    if (!matchedUnit && bare !== null) span.seconds = sign * bare;
    return new OVTimeSpan(span.years, span.months, span.weeks, span.days, span.hours, span.minutes, span.seconds);
  }
}
