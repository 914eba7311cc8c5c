// The calendar inside a date picker's popover: the year with its era, the months, and the days
// of the chosen month under their weekdays. Each click hands the chosen components back.
import type { OVCalendar } from "../timeline/model/OVCalendar";
import { OVTimeUnit } from "../timeline/model/OVCalendarParts";
import { OVTimeSpan } from "../timeline/model/OVTimeSpan";
import { numberToFourDigitString } from "../utilities/OVUtilities";

export interface OVCalendarComponents {
  era: number;
  year: number;
  month: number;
  day: number;
  precision: OVTimeUnit;
}

const kMonthsPerRow = 6;

export class OVCalendarPicker {
  element: HTMLElement;
  calendar: OVCalendar;
  era = 1;
  year = 1;
  month = 1;
  day = 1;
  precision: OVTimeUnit = OVTimeUnit.YEAR;
  onChange: ((components: OVCalendarComponents) => void) | null = null;

  constructor(calendar: OVCalendar) {
    this.calendar = calendar;
    this.element = document.createElement("div");
    this.element.className = "ovCalendarPicker";
  }

  setComponents(components: Partial<OVCalendarComponents>): void {
    Object.assign(this, components);
    if (this.precision > OVTimeUnit.DAY) this.precision = OVTimeUnit.DAY;
    if (this.precision < OVTimeUnit.YEAR) this.precision = OVTimeUnit.YEAR;
    this.render();
  }

  components(): OVCalendarComponents {
    return { era: this.era, year: this.year, month: this.month, day: this.day, precision: this.precision };
  }

  headerText(): string {
    const era = this.calendar.eras[this.era];
    return numberToFourDigitString(this.year) + (era ? " " + era.shortName : "");
  }

  private daysIn(month: number): number {
    return this.calendar.daysInMonthOfYear(month, this.year, this.era);
  }

  render(): void {
    const calendar = this.calendar;
    this.element.replaceChildren();
    this.element.style.width = Math.max(27.5, 3 * calendar.weekdays.length) + "rem";

    const header = document.createElement("div");
    header.className = "ovCalendarHeader";
    const previous = this.button("ovCalendarPrevious", "\u2039", () => this.stepYear(-1));
    const year = document.createElement("input");
    year.type = "text";
    year.className = "ovCalendarYear";
    year.value = this.headerText();
    year.addEventListener("change", () => this.typedYear(year.value));
    const next = this.button("ovCalendarNext", "\u203a", () => this.stepYear(1));
    header.append(previous, year, next);
    const options = document.createElement("div");
    options.className = "ovCalendarOptions";
    options.append(
      this.button("ovCalendarYearOnly" + (this.precision === OVTimeUnit.YEAR ? " selected" : ""), "Year Only", () => this.choosePrecision(OVTimeUnit.YEAR)),
      this.button("ovCalendarMonthYearOnly" + (this.precision === OVTimeUnit.MONTH ? " selected" : ""), "Month + Year Only", () => this.choosePrecision(OVTimeUnit.MONTH)),
    );
    this.element.append(header, options);

    const months = document.createElement("div");
    months.className = "ovCalendarMonths";
    const rows = Math.ceil(calendar.months.length / kMonthsPerRow);
    const perRow = Math.ceil(calendar.months.length / rows);
    for (let r = 0; r < rows; r++) {
      const row = document.createElement("div");
      row.className = "ovCalendarMonthRow";
      for (const month of calendar.months.slice(r * perRow, (r + 1) * perRow)) {
        const number = month.index + 1;
        const chosen = this.precision >= OVTimeUnit.MONTH && number === this.month;
        row.append(this.button("ovCalendarMonth" + (chosen ? " selected" : ""), month.shortName, () => this.chooseMonth(number)));
      }
      months.append(row);
    }
    this.element.append(months);

    if (this.precision >= OVTimeUnit.MONTH) this.element.append(this.monthTable());
  }

  private monthTable(): HTMLElement {
    const calendar = this.calendar;
    const table = document.createElement("table");
    table.className = "ovCalendarDays";
    const head = table.createTHead().insertRow();
    for (const weekday of calendar.weekdays) {
      const cell = document.createElement("th");
      cell.textContent = weekday.shortName.substring(0, 2);
      head.append(cell);
    }
    const body = table.createTBody();
    const length = this.daysIn(this.month);
    if (length <= 0) return table;
    const first = calendar.dateWithComponents(this.era, this.year, this.month, 1, 0, 0, 0);
    const columns = calendar.weekdays.length;
    let row = body.insertRow();
    for (let i = 0; i < first.weekdayIndex; i++) row.insertCell();
    for (let day = 1; day <= length; day++) {
      if (row.cells.length === columns) row = body.insertRow();
      const cell = row.insertCell();
      cell.textContent = String(day);
      cell.className = "ovCalendarDay" + (this.precision === OVTimeUnit.DAY && day === this.day ? " selected" : "");
      cell.addEventListener("click", () => this.chooseDay(day));
    }
    return table;
  }

  private button(className: string, text: string, click: () => void): HTMLElement {
    const button = document.createElement("button");
    button.type = "button";
    button.className = className;
    button.textContent = text;
    button.addEventListener("click", (event) => {
      event.preventDefault();
      click();
    });
    return button;
  }

  private changed(): void {
    this.render();
    this.onChange?.(this.components());
  }

  // A text the calendar reads as a date sets year and era; else a positive whole number sets
  // the year. The picker then gets the components at day precision.
  typedYear(text: string): void {
    const date = this.calendar.dateWithString(text);
    if (date) {
      this.year = date.year;
      this.era = date.eraIndex;
    } else if (/^\s*\d+\s*$/.test(text) && Number(text) > 0) {
      this.year = Number(text);
    } else {
      this.render();
      return;
    }
    this.precision = OVTimeUnit.DAY;
    this.clampDay();
    this.changed();
  }

  // One year through the calendar's arithmetic, so the year before 1 AD is 1 BC.
  stepYear(delta: number): void {
    const date = this.calendar.dateWithComponents(this.era, this.year, 1, 1, 0, 0, 0);
    const moved = this.calendar.dateByAddingTimespanToDate(date, new OVTimeSpan(delta));
    this.year = moved.year;
    this.era = moved.eraIndex;
    this.clampDay();
    this.changed();
  }

  choosePrecision(precision: OVTimeUnit): void {
    this.precision = precision;
    if (precision <= OVTimeUnit.YEAR) this.month = 1;
    if (precision <= OVTimeUnit.MONTH) this.day = 1;
    this.changed();
  }

  // A month without days in this year cannot be chosen; at day precision the day is lowered
  // until the date exists.
  chooseMonth(month: number): void {
    if (this.daysIn(month) <= 0) return;
    this.month = month;
    if (this.precision < OVTimeUnit.MONTH) this.precision = OVTimeUnit.MONTH;
    this.clampDay();
    this.changed();
  }

  chooseDay(day: number): void {
    this.day = day;
    this.precision = OVTimeUnit.DAY;
    this.changed();
  }

  private clampDay(): void {
    const length = this.daysIn(this.month);
    if (length > 0 && this.day > length) this.day = length;
  }
}
