// The value types of the page calendar: eras, months, weekdays, dates and the units they use.

export enum OVTimeUnit {
  CENTURY = 0,
  DECADE = 1,
  YEAR = 2,
  MONTH = 3,
  WEEK = 4,
  DAY = 5,
  HOUR = 6,
  MINUTE = 7,
  SECOND = 8,
}

export enum OVCalendarType {
  CALENDAR_TYPE_DATE_TIME = 0,
  CALENDAR_TYPE_WEEKDAY_TIME = 1,
  CALENDAR_TYPE_DAY_TIME = 2,
  CALENDAR_TYPE_HOUR_TIME = 3,
}

export enum OVDateOrder {
  DATE_ORDER_YEAR_MONTH_DAY = 1,
  DATE_ORDER_DAY_MONTH_YEAR = 2,
  DATE_ORDER_MONTH_DAY_YEAR = 3,
}

export class OVEra {
  constructor(
    public index: number,
    public name: string,
    public shortName: string,
    public duration: number,
    public isBackwards: boolean,
    public hasLeap: boolean,
  ) {}
}

export class OVMonth {
  constructor(
    public index: number,
    public name: string,
    public shortName: string,
    public normalDuration: number,
    public leapDuration: number,
  ) {}
}

export class OVWeekday {
  constructor(
    public index: number,
    public name: string,
    public shortName: string,
  ) {}
}

export class OVDate {
  timestamp: number = 0;
  eraIndex: number = 0;
  year: number = 1;
  month: number = 1;
  day: number = 1;
  hour: number = 0;
  minute: number = 0;
  second: number = 0;
  weekdayIndex: number = 0;
  precision: OVTimeUnit = OVTimeUnit.SECOND;

  copy(): OVDate {
    return Object.assign(new OVDate(), this);
  }

  isMidnight(): boolean {
    return this.hour === 0 && this.minute === 0 && this.second === 0;
  }

  toString(): string {
    return (
      "[OVDate " + this.timestamp + " era " + this.eraIndex + " " + this.year + "-" + this.month + "-" + this.day + " " +
      this.hour + ":" + this.minute + ":" + this.second + " weekday " + this.weekdayIndex + " precision " + this.precision + "]"
    );
  }
}
