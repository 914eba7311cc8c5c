#!/usr/bin/python3
"""A second, independent account of how a calendar lays out time, used to check the C++
conversions.

It knows only what eras, years, months and days mean: the last era starts at day 0 and runs
forward, every earlier era ends where the next begins, a year is its months' days laid end to
end, and a backwards era numbers its years from its end. Years are found by counting days (a
binary search over the days of years 1..y), months by walking their lengths; all arithmetic is
exact integers. It shares no step with the C++ (no 400/100/4-year decomposition, no day-number
formula), so the two can only agree by both being right.

Usage: calendar_model.py <folder>
  Checks itself against Python's datetime, then, for every <name>.json calendar in the folder
  (the calendar's JSON form), writes <name>.txt: one line per sampled instant,
    timestamp era year month day hour minute second weekday precision componentPrecision
  where precision is that of a date built from the timestamp and componentPrecision that of a
  date built from the parts. Exits 1 when the self-check fails.
"""

import datetime
import json
import os
import random
import sys


class Calendar:
    def __init__(self, data):
        self.eras = [(int(e["duration"]), bool(e["isBackwards"]), bool(e["hasLeapYears"])) for e in data["eras"]]
        self.months = [(int(m["normalDuration"]), int(m["leapDuration"])) for m in data["months"]]
        self.secondsPerDay = int(data["hoursInDay"]) * 3600
        self.weekdayCount = len(data["weekdays"])
        self.weekdayAtZero = int(data["weekdayIndexAtZero"])
        self.normal = sum(m[0] for m in self.months)
        self.leap = sum(m[1] for m in self.months)
        # First day (day 0 is the first day of the last era) of each era, and one past its last.
        count = len(self.eras)
        self.start = [0] * count
        self.end = [0] * count
        self.end[count - 1] = self.DaysOfYears(count - 1, self.eras[count - 1][0])
        for i in range(count - 2, -1, -1):
            self.end[i] = self.start[i + 1]
            self.start[i] = self.end[i] - self.DaysOfYears(i, self.eras[i][0])

    def IsLeap(self, era, year):
        if not self.eras[era][2]:
            return False
        return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)

    def YearLength(self, era, year):
        return self.leap if self.IsLeap(era, year) else self.normal

    def DaysOfYears(self, era, years):
        """Days in years 1..years of an era (its own numbering)."""
        if years <= 0:
            return 0
        leapYears = years // 4 - years // 100 + years // 400 if self.eras[era][2] else 0
        return (years - leapYears) * self.normal + leapYears * self.leap

    def YearHolding(self, era, k):
        """The year y of the era whose days, counted in its own numbering, hold day k (from 0)."""
        low, high = 1, 1
        while self.DaysOfYears(era, high) <= k:
            high *= 2
        while low < high:
            middle = (low + high) // 2
            if self.DaysOfYears(era, middle) > k:
                high = middle
            else:
                low = middle + 1
        return low

    def MonthLengths(self, era, year):
        leap = self.IsLeap(era, year)
        return [m[1] if leap else m[0] for m in self.months]

    def FirstMonth(self, era, year):
        for number, length in enumerate(self.MonthLengths(era, year), 1):
            if length > 0:
                return number
        return 1

    def EraOfDay(self, day):
        last = len(self.eras) - 1
        if day >= 0:
            return last
        for i in range(last - 1, 0, -1):
            if self.start[i] <= day < self.end[i]:
                return i
        return 0

    def Parts(self, timestamp):
        t = self.secondsPerDay
        day, seconds = divmod(timestamp, t)
        era = self.EraOfDay(day)
        duration, backwards, _ = self.eras[era]
        if backwards:
            back = self.end[era] - 1 - day  # 0 is the era's last day
            year = self.YearHolding(era, back)
            backInYear = back - self.DaysOfYears(era, year - 1)
            dayOfYear = self.YearLength(era, year) - 1 - backInYear
        else:
            k = day - self.start[era]
            year = self.YearHolding(era, k)
            dayOfYear = k - self.DaysOfYears(era, year - 1)
        month = 1
        for length in self.MonthLengths(era, year):
            if dayOfYear < length:
                break
            dayOfYear -= length
            month += 1
        hour, rest = divmod(seconds, 3600)
        minute, second = divmod(rest, 60)
        weekday = (self.weekdayAtZero + day) % self.weekdayCount
        return era, year, month, dayOfYear + 1, hour, minute, second, weekday

    @staticmethod
    def Precision(month, day, hour, minute, second, firstMonth):
        if second:
            return 8
        if minute:
            return 7
        if hour:
            return 6
        if day != 1:
            return 5
        if month != firstMonth:
            return 3
        return 2

    def YearStartDay(self, era, year):
        """Day number of the first day of a year."""
        if self.eras[era][1]:
            return self.end[era] - self.DaysOfYears(era, year)
        return self.start[era] + self.DaysOfYears(era, year - 1)


INT64_MIN = -(1 << 63)
INT64_MAX = (1 << 63) - 1


def SelfCheck():
    """The model of the standard calendar against the proleptic Gregorian calendar of datetime."""
    standard = Calendar({
        "eras": [{"duration": 1 << 53, "isBackwards": True, "hasLeapYears": False},
                 {"duration": 1 << 53, "isBackwards": False, "hasLeapYears": True}],
        "months": [{"normalDuration": n, "leapDuration": l} for n, l in
                   [(31, 31), (28, 29), (31, 31), (30, 30), (31, 31), (30, 30), (31, 31), (31, 31), (30, 30),
                    (31, 31), (30, 30), (31, 31)]],
        "hoursInDay": 24, "weekdayIndexAtZero": 1, "weekdays": [{}] * 7})
    rng = random.Random(11)
    last = datetime.date.max.toordinal() - 1
    days = list(range(0, 1000)) + list(range(last - 1000, last + 1)) + [rng.randrange(last + 1) for _ in range(20000)]
    for day in days:
        date = datetime.date.fromordinal(day + 1)
        seconds = rng.randrange(86400)
        parts = standard.Parts(day * 86400 + seconds)
        expected = (1, date.year, date.month, date.day, seconds // 3600, seconds // 60 % 60, seconds % 60,
                    date.isoweekday() % 7)
        if parts != expected:
            return "day %d: model %s, datetime %s" % (day, parts, expected)
        if standard.YearStartDay(1, date.year) != datetime.date(date.year, 1, 1).toordinal() - 1:
            return "start of year %d" % date.year
    # BC years have 365 days and 1 BC ends the day before AD 1 begins; 1 January 1 BC is a Sunday.
    if standard.Parts(-1) != (0, 1, 12, 31, 23, 59, 59, 0) or standard.Parts(-365 * 86400) != (0, 1, 1, 1, 0, 0, 0, 0):
        return "1 BC"
    return None


def Samples(calendar, rng):
    t = calendar.secondsPerDay
    first = max(INT64_MIN, calendar.start[0] * t)
    lastEra = len(calendar.eras) - 1
    last = min(INT64_MAX, calendar.end[lastEra] * t - 1)
    # The calendar's (or the 64-bit range's) first and last instants and the days they lie in.
    instants = {first, first + 1, first + t, last, last - 1, last - t}
    for _ in range(1500):
        instants.add(rng.randint(first, last))
    for _ in range(1500):
        instants.add(max(first, min(last, rng.randint(-2000 * 400 * t, 2000 * 400 * t))))
    # Every era's first and last instants, and the days around the end of years 100, 200, 300
    # and 400 of the first and a later 400-year cycle, counted in the era's own numbering.
    for era, (duration, backwards, _) in enumerate(calendar.eras):
        if calendar.start[era] == calendar.end[era]:
            continue
        for edge in (calendar.start[era] * t, calendar.end[era] * t - 1):
            for delta in (-1, 0, 1):
                if first <= edge + delta <= last:
                    instants.add(edge + delta)
        for cycle in (0, 1, 1000):
            for century in (100, 200, 300, 400):
                year = cycle * 400 + century
                if year + 1 > duration:
                    continue
                # The day after year `year` in the era's numbering.
                boundary = calendar.DaysOfYears(era, year)
                for offset in range(-12, 4):
                    k = boundary + offset
                    day = calendar.end[era] - 1 - k if backwards else calendar.start[era] + k
                    for seconds in (0, 1, t // 2, t - 1):
                        instant = day * t + seconds
                        if first <= instant <= last:
                            instants.add(instant)
    return sorted(instants)


def main():
    problem = SelfCheck()
    if problem:
        print("model disagrees with datetime: " + problem, file=sys.stderr)
        return 1
    folder = sys.argv[1]
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as source:
            calendar = Calendar(json.load(source))
        rng = random.Random(name)
        lines = []
        for instant in Samples(calendar, rng):
            era, year, month, day, hour, minute, second, weekday = calendar.Parts(instant)
            precision = Calendar.Precision(month, day, hour, minute, second, 1)
            componentPrecision = Calendar.Precision(month, day, hour, minute, second, calendar.FirstMonth(era, year))
            lines.append("%d %d %d %d %d %d %d %d %d %d %d" % (instant, era, year, month, day, hour, minute, second,
                                                              weekday, precision, componentPrecision))
        with open(os.path.join(folder, name[:-5] + ".txt"), "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
