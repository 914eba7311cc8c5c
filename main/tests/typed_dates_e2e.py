#!/usr/bin/python3
"""Dates typed into the page's date fields end to end, through WebKitWebDriver:
typed_dates_e2e.py <program>

On a "Fiction" timeline, each text of a table (times with and without minutes, 12- and 24-hour,
numeric and ISO dates, the worked examples of typed dates) is typed into Add Event's Start field
and left with Tab; the event Add Event makes starts at the date the typed-date rows of the
calendar's tests give for that text (calendar/tests/fixtures/typed_dates/parse.json, which the
native parser is tested against), turned into the page's timestamp by Python's datetime. The same
texts typed into the inspector's Start field move the selected event there, at the rows' own
precision, and ends typed into its End field land where the rows of the end of a typed period
put them.

Texts the native parser reads as no date (times alone) or reads with words left over (a time
after the era, an ISO date with "T") are typed key by key into Add Event's Start and End and the
inspector's Start and End: while such a text stands the field is marked invalid (and Add Event
is disabled), nothing is sent, and Tab brings back the value the field had before, never the
year a prefix such as "14" reads as.
"""

import datetime
import json
import os
import sys
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "webdriver"))

from program_session import run_in_program  # noqa: E402

PROGRAM = None
ROWS = os.path.join(HERE, "..", "..", "calendar", "tests", "fixtures", "typed_dates")

# Typed as a writer would; each must be a row of parse.json for the calendar's date order.
STARTS = [
    "12 Jun 2027 08:00",
    "12 Jun 2027 14:00",
    "12 Jun 2027 5:30",
    "12 Jun 2027 5:30am",
    "12 Jun 2027 8am",
    "12 Jun 2027 2pm",
    "10:30 pm 5 May 2019",
    "1430 hrs 5 May 2019",
    "Tuesday 5 May 2019 10:30:15",
    "12 March 2019 10:30",
    "12/06/2027 08:00",
    "2027-06-12 08:00",
    "12 March 2019",
]
# Ends typed after the start "March 2019": rows of entry.json's end of a typed period.
ENDS = ["12 March 2019 10:30", "12 March 2019", "2019"]
# Each must be a row of parse.json that yields no date or leaves words over.
REFUSED = [
    "14:00",
    "14:00:30",
    "5:30",
    "5:30am",
    "11:45 PM",
    "2pm",
    "2027-06-12T08:00",
    "15 Mar 44 BC 11:00",
]


def load_rows(name):
    with open(os.path.join(ROWS, name), encoding="utf-8") as text:
        return json.load(text)["rows"]


def timestamp(date):
    """The page's timestamp of a row's date: seconds from 1 January of the year 1."""
    day = datetime.date(date["year"], date.get("month", 1), date.get("day", 1)).toordinal() - 1
    return day * 86400 + date.get("hour", 0) * 3600 + date.get("minute", 0) * 60 + date.get("second", 0)


def expected(rows, text, date_order, op=None):
    """(timestamp, precision) of the one row for the text under the calendar's date order; a row
    that names no order reads the same under every order."""
    candidates = [
        row
        for row in rows
        if row["text"] == text and row.get("op") == op and "page" not in row and set(row.get("calendar", {})) <= {"dateOrder"}
    ]
    ordered = [row for row in candidates if "calendar" in row]
    found = [row for row in ordered if row["calendar"]["dateOrder"] == date_order] if ordered else candidates
    if len(found) != 1:
        raise AssertionError(f"{text!r}: {len(found)} rows for date order {date_order}")
    return timestamp(found[0]["date"]), found[0]["date"]["precision"]


def check_refused(rows, text):
    """The native parser's row for the text must refuse it: no date, or words left over."""
    found = [row for row in rows if row["text"] == text and "page" not in row and not row.get("calendar")]
    if len(found) != 1:
        raise AssertionError(f"{text!r}: {len(found)} rows")
    row = found[0]
    if row.get("success", True) and not row.get("unrecognised"):
        raise AssertionError(f"{text!r}: the native parser reads it whole")


EVENT = """
const event = window.mainApp.timeline.flattenedEventList().find((e) => e.get('title') === arguments[0]);
return event ? [event.get('startTS'), event.get('endTS'), event.get('precision')] : null;
"""


class TypedDates(unittest.TestCase):
    def test_typed_starts_and_ends_reach_the_event(self):
        run_in_program(self, PROGRAM, self.steps)

    def css(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)

    def type_into(self, field, text):
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)
        field.send_keys(Keys.TAB)

    def steps(self, session):
        session.driver.set_window_size(1366, 768)
        session.wait_for_welcome()
        session.choose_template("Fiction")
        order = session.run("return window.mainApp.timeline.rangeConversion.calendar.dateOrder;")
        parse_rows = load_rows("parse.json")
        entry_rows = load_rows("entry.json")
        failures = []

        # Add Event: one event per text.
        for number, text in enumerate(STARTS, 1):
            want = expected(parse_rows, text, order)
            title = f"Row {number}"
            self.css(session, '#toolbarDiv [data-id="addEvent"]').click()
            session.wait_for(
                "document.activeElement === document.querySelector('#addEventModal .titleField')",
                "Add Event's title taking the focus",
            )
            self.css(session, "#addEventModal .titleField").send_keys(title)
            self.type_into(self.css(session, "#addEventModal .startField"), text)
            shown = self.css(session, "#addEventModal .startField").get_attribute("value")
            session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
            self.css(session, "#addEventModal .addEventButton").click()
            session.wait_for("document.getElementById('addEventModal').style.display === 'none'", "Add Event closed")
            seen = session.wait_for(f"(() => {{ {EVENT} }})()".replace("arguments[0]", json.dumps(title)), f"{title} made")
            if (seen[0], seen[2]) != want:
                failures.append(f"Add Event {text!r} (field {shown!r}): start {seen[0]} precision {seen[2]}, want {want}")

        # The inspector: the last event made is selected; its Start takes every text again.
        if session.run("return !window.mainApp.canvasManager.isInspectorVisible;"):
            self.css(session, '#toolbarDiv [data-id="inspector"]').click()
        title = f"Row {len(STARTS)}"
        session.wait_for(
            f"document.querySelector('#inspector .ovInspectorTitle').value === {json.dumps(title)}",
            "the inspector showing the last event",
        )
        event = f"(() => {{ {EVENT} }})()".replace("arguments[0]", json.dumps(title))
        session.count_calls(["selectedEventsRangePositionChanged", "selectedEventsRangeEndPositionChanged"])
        # Ends follow the start "March 2019"; each must be sent and reach the event.
        edits = [("Start", "selectedEventsRangePositionChanged", text, expected(parse_rows, text, order)) for text in STARTS + ["March 2019"]]
        edits += [("End", "selectedEventsRangeEndPositionChanged", text, expected(entry_rows, text, order, op="end")) for text in ENDS]
        for field, call, text, want in edits:
            calls = f"window.e2eCalls.{call}.length"
            sent = session.run(f"return {calls};")
            self.type_into(self.css(session, f"#inspector .ovInspector{field} input"), text)
            try:
                session.wait_for(f"{calls} > {sent}", f"{text!r} sent", limit=20)
                if field == "Start":
                    check = f"(({{0: start, 2: precision}}) => start === {want[0]} && precision === {want[1]})({event})"
                else:
                    check = f"{event}[1] === {want[0]}"
                session.wait_for(check, f"the event taking {text!r}", limit=20)
            except AssertionError as error:
                seen = session.run(f"return {event};")
                shown = self.css(session, f"#inspector .ovInspector{field} input").get_attribute("value")
                failures.append(f"inspector {field} {text!r} (field {shown!r}): event {seen}, want {want}: {error}")

        self.assertEqual(failures, [], "\n".join(failures))

    def test_refused_texts_stand_invalid_and_the_value_comes_back(self):
        run_in_program(self, PROGRAM, self.refused_steps)

    def type_refused(self, session, field, text, button=None):
        """Types the text key by key into the field; what stands before Tab and what the field
        shows after it: (text, invalid[, Add Event disabled]), shown."""
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)
        state = "[arguments[0].value, arguments[0].classList.contains('invalid')]"
        if button is not None:
            state = "[arguments[0].value, arguments[0].classList.contains('invalid'), arguments[1].disabled]"
        standing = session.run(f"return {state};", field, button)
        field.send_keys(Keys.TAB)
        return tuple(standing), field.get_attribute("value")

    def refused_steps(self, session):
        session.driver.set_window_size(1366, 768)
        session.wait_for_welcome()
        session.choose_template("Fiction")
        rows = load_rows("parse.json")
        for text in REFUSED:
            check_refused(rows, text)
        failures = []

        # Add Event: each text in Start, then in End; then the event is made where it opened.
        self.css(session, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for(
            "document.activeElement === document.querySelector('#addEventModal .titleField')",
            "Add Event's title taking the focus",
        )
        self.css(session, "#addEventModal .titleField").send_keys("Refused")
        button = self.css(session, "#addEventModal .addEventButton")
        picker = "window.mainApp.dialogView('addEventModal').{}Picker.getValue().timestamp"
        opened = {name: session.run(f"return {picker.format(name)};") for name in ("start", "end")}
        for name in ("start", "end"):
            field = self.css(session, f"#addEventModal .{name}Field")
            before = field.get_attribute("value")
            for text in REFUSED:
                standing, shown = self.type_refused(session, field, text, button)
                if standing != (text, True, True):
                    failures.append(f"Add Event {name} {text!r}: (text, invalid, disabled) {standing}")
                if shown != before:
                    failures.append(f"Add Event {name} {text!r}: after Tab {shown!r}, want {before!r}")
        session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
        button.click()
        session.wait_for("document.getElementById('addEventModal').style.display === 'none'", "Add Event closed")
        event = f"(() => {{ {EVENT} }})()".replace("arguments[0]", json.dumps("Refused"))
        made = session.wait_for(event, "Refused made")
        if made[:2] != [opened["start"], opened["end"]]:
            failures.append(f"Add Event made {made[:2]}, want the opening value {opened}")

        # The inspector's Start and End: nothing is sent and the event's value comes back.
        if session.run("return !window.mainApp.canvasManager.isInspectorVisible;"):
            self.css(session, '#toolbarDiv [data-id="inspector"]').click()
        session.wait_for("document.querySelector('#inspector .ovInspectorTitle').value === 'Refused'", "the inspector showing Refused")
        calls = ["selectedEventsRangePositionChanged", "selectedEventsRangeEndPositionChanged"]
        session.count_calls(calls)
        for name in ("Start", "End"):
            field = self.css(session, f"#inspector .ovInspector{name} input")
            before = field.get_attribute("value")
            for text in REFUSED:
                standing, shown = self.type_refused(session, field, text)
                if standing != (text, True):
                    failures.append(f"inspector {name} {text!r}: (text, invalid) {standing}")
                if shown != before:
                    failures.append(f"inspector {name} {text!r}: after Tab {shown!r}, want {before!r}")
        sent = session.run("return [" + ", ".join(f"window.e2eCalls.{call}.length" for call in calls) + "];")
        if sent != [0, 0]:
            failures.append(f"the inspector sent {sent} changes")
        if session.run(f"return {event};")[:2] != made[:2]:
            failures.append("the inspector moved the event")

        self.assertEqual(failures, [], "\n".join(failures))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(TypedDates))
    sys.exit(0 if result.wasSuccessful() else 1)
