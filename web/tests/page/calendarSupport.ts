// Reading the shared calendar tables that the native tests write.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { OVCalendar } from "../../src/timeline/model/OVCalendar";
import { OVEra, OVMonth, OVWeekday } from "../../src/timeline/model/OVCalendarParts";

export function sourcePath(...parts: string[]): string {
  const root = process.env.ORVEL_SOURCE_DIR;
  if (!root) throw new Error("ORVEL_SOURCE_DIR is not set (the tests run through ctest)");
  return join(root, ...parts);
}

export function readJson(...parts: string[]): any {
  return JSON.parse(readFileSync(sourcePath(...parts), "utf8"));
}

// A page calendar from the page calendar object an update carries.
export function calendarFromObject(object: any): OVCalendar {
  const calendar = new OVCalendar(
    object.eras.map((e: any) => new OVEra(e.index, e.name, e.shortName, e.duration, e.isBackwards, e.hasLeap)),
    object.months.map((m: any) => new OVMonth(m.index, m.name, m.shortName, m.normalDuration, m.leapDuration)),
    object.weekdays.map((w: any) => new OVWeekday(w.index, w.name, w.shortName)),
    object.hoursInDay,
    object.weekdayIndexAtZero,
    object.zeroDateTS,
  );
  calendar.setCalendarType(object.calendarType ?? 0);
  for (const key of ["dateFormat", "timeFormat", "monthFormat", "dayNameFormat", "dateOrder"]) {
    if (object[key] !== undefined) (calendar as any)[key] = object[key];
  }
  return calendar;
}
