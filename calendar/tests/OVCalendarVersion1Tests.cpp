/*
 * Checks the reader that turns the XML of a version-1 calendar into an OVCalendar. Most cases
 * start from one western fixture, change a piece of its text with WithBlock or Replaced, and pass
 * the result to Load, which parses it and calls FromVersion1Xml. A case then looks either at the
 * calendar's values or, where the input must be refused, at a null result with its code and
 * message. Expected timestamps come from Python's datetime or from constants, so the calendar's
 * own conversions are not used to check themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/OVCalendar.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"

namespace {

constexpr int64_t kTwoTo53 = 9007199254740992LL;
// 734502 days of 86400 seconds, which is 1 January 2012 counted from 1 January AD 1.
constexpr int64_t kDefaultZeroDateTS = 63460972800LL;

// The western calendar of a version-1 timeline, with BC and AD eras, as the old layout stores it.
std::string WesternFixture()
{
    // Opened as binary so that line ends stay as stored. A file that can't be opened gives an
    // empty string, on which WithBlock and Replaced then report a failure.
    std::ifstream in(std::string(ORVEL_FIXTURES) + "/version1/western.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the content of the first <name>...</name> in the text.
std::string WithBlock(std::string text, const std::string& name, const std::string& content)
{
    // The start tag is matched without attributes, so a block such as <Era Index="1"> can't be
    // named here. The content goes in as it is, so markup in it becomes part of the document.
    const size_t open = text.find("<" + name + ">");
    const size_t close = text.find("</" + name + ">");
    // EXPECT and not ASSERT, because an ASSERT macro can't return from a function that has a
    // result; the test below then leaves the text unchanged.
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos) << name;
    if (open == std::string::npos || close == std::string::npos)
        return text;
    // The 2 is for the angle brackets: "<Eras>" is 4 + 2 = 6 characters long, and the content
    // starts right after it.
    const size_t start = open + name.size() + 2;
    return text.replace(start, close - start, content);
}

// Replaces the first occurrence only, so the order of elements in the fixture decides which one is
// hit. Text that isn't found fails the test; otherwise a changed fixture would leave the case
// testing the unmodified calendar.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// An era to be written as XML. The index is given and not taken from the position, so that cases
// can repeat indices, put them out of order or use negative ones; without firstDayOfWeek the
// element is left out altogether.
struct Version1Era {
    int32_t index;
    std::optional<int32_t> firstDayOfWeek;
    int64_t duration = kTwoTo53;
    bool hasLeapYears = true;
};

// Writes the content of an <Eras> block in the order given, for WithBlock to put in place. The
// eras written are all forward ones.
std::string Version1Eras(const std::vector<Version1Era>& eras)
{
    std::string out;
    for (const Version1Era& era : eras) {
        out += "<Era Index=\"" + std::to_string(era.index) + "\"><EraName>E" + std::to_string(era.index) +
               "</EraName><EraShortName>E</EraShortName><EraDuration>" + std::to_string(era.duration) +
               "</EraDuration><EraIsBackwards>0</EraIsBackwards><EraHasLeapYears>" + (era.hasLeapYears ? "1" : "0") +
               "</EraHasLeapYears>";
        if (era.firstDayOfWeek)
            out += "<EraFirstDayOfWeekIndex>" + std::to_string(*era.firstDayOfWeek) + "</EraFirstDayOfWeekIndex>";
        out += "</Era>";
    }
    return out;
}

// Writes the content of a <Months> block from pairs of normal and leap length. Indices follow the
// position from 0, and the names are all "M", as only the lengths matter to these cases.
std::string Version1Months(const std::vector<std::pair<int32_t, int32_t>>& lengths)
{
    std::string out;
    int index = 0;
    for (const auto& [normal, leap] : lengths) {
        out += "<Month Index=\"" + std::to_string(index++) + "\"><MonthName>M</MonthName><MonthShortName>M" +
               "</MonthShortName><MonthDuration>" + std::to_string(normal) + "</MonthDuration><MonthLeapDuration>" +
               std::to_string(leap) + "</MonthLeapDuration></Month>";
    }
    return out;
}

// Parse errors go to an object of their own, so whatever a test finds in error came from the
// calendar reader. The document is destroyed on return, so the calendar has to hold its own copies
// of what it read.
std::unique_ptr<OVCalendar> Load(const std::string& text, OVDocumentError& error)
{
    OVDocumentError parseError;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, parseError);
    EXPECT_NE(document, nullptr) << parseError.message;
    if (!document)
        return nullptr;
    return OVCalendar::FromVersion1Xml(*document->GetRoot(), error);
}

// Seconds from 1 January AD 1 to the given Gregorian date and time, from Python's datetime.
int64_t PythonSecondsSinceYearOne(const std::string& arguments)
{
    // The arguments go straight into the constructor call: "2000, 1, 1" prints 63082281600. Single
    // quotes keep the shell from touching the code, so the arguments must not hold one.
    const std::string command = "/usr/bin/python3 -c 'import datetime as d; print(int((d.datetime(" + arguments +
                                ") - d.datetime(1, 1, 1)).total_seconds()))'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // Stays -1 if nothing could be read, which no date from year 1 onwards can give.
    long long value = -1;
    EXPECT_TRUE(pipe && std::fscanf(pipe.get(), "%lld", &value) == 1) << command;
    return value;
}

TEST(OVCalendarVersion1, ReadsTheWesternCalendar)
{
    OVDocumentError error;
    std::unique_ptr<OVCalendar> calendar = Load(WesternFixture(), error);
    ASSERT_NE(calendar, nullptr) << error.message;
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(error.message.empty());
    EXPECT_TRUE(calendar->IsLoaded());

    EXPECT_EQ(calendar->GetName(), "Western (v1)");
    EXPECT_EQ(calendar->GetNotes(), "A calendar loaded from a version 1 timeline");
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeAbsolute);
    EXPECT_EQ(calendar->GetHoursInDay(), 24);
    EXPECT_EQ(calendar->GetDateFormat(), OVDateFormatMedium);
    EXPECT_EQ(calendar->GetTimeFormat(), OVTimeFormat24Hour);
    EXPECT_TRUE(calendar->GetDateFormatIncludeDayName());

    ASSERT_EQ(calendar->GetEras().size(), 2u);
    const OVEra* bc = calendar->GetEraAt(0);
    const OVEra* ad = calendar->GetEraAt(1);
    EXPECT_EQ(bc->GetName(), "BC");
    EXPECT_EQ(bc->GetShortName(), "BC");  // "B.C." cleaned
    EXPECT_EQ(bc->GetIndex(), 0);
    EXPECT_EQ(bc->GetDuration(), kTwoTo53);  // stored as 2^53 + 1
    EXPECT_TRUE(bc->GetIsBackwards());
    // The two eras differ in both flags, so values swapped between them would be noticed.
    EXPECT_FALSE(bc->GetHasLeapYears());
    EXPECT_EQ(ad->GetShortName(), "AD");
    EXPECT_EQ(ad->GetDuration(), kTwoTo53);
    EXPECT_FALSE(ad->GetIsBackwards());
    EXPECT_TRUE(ad->GetHasLeapYears());
    EXPECT_TRUE(ad->IsLoaded());

    ASSERT_EQ(calendar->GetMonths().size(), 12u);
    EXPECT_TRUE(calendar->UsesGregorianMonths());
    EXPECT_EQ(calendar->GetMonthAt(0)->GetName(), "January");
    EXPECT_EQ(calendar->GetMonthAt(0)->GetShortName(), "Jan");  // "Jan." cleaned
    EXPECT_EQ(calendar->GetMonthAt(1)->GetDurationInNormalYear(), 28);
    EXPECT_EQ(calendar->GetMonthAt(1)->GetDurationInLeapYear(), 29);
    EXPECT_EQ(calendar->GetMonthAt(11)->GetIndex(), 11);

    ASSERT_EQ(calendar->GetWeekdays().size(), 7u);
    EXPECT_EQ(calendar->GetWeekdayAt(0)->GetName(), "Sunday");  // " Sunday " trimmed
    EXPECT_EQ(calendar->GetWeekdayAt(6)->GetShortName(), "Sat");
    EXPECT_EQ(calendar->GetWeekdayIndexAtZero(), 1);  // from AD, the highest index

    const OVDate& zero = calendar->GetZeroDate();
    // 730119 days after 1 January AD 1, times 86400.
    EXPECT_EQ(calendar->GetZeroDateTS(), 63082281600);
    EXPECT_EQ(zero.timestamp, 63082281600);
    EXPECT_EQ(zero.eraIndex, 1);
    EXPECT_EQ(zero.year, 2000);
    EXPECT_EQ(zero.month, 1);
    EXPECT_EQ(zero.day, 1);
    // Month and day are 1 and the time is 0, so the seven stored integers say no more than the
    // year.
    EXPECT_EQ(zero.precision, OVDatePrecisionYear);
    // Follows from the weekday at zero: 730119 days leave 5 over after whole weeks, and 1 + 5 = 6.
    EXPECT_EQ(zero.weekday, 6);  // 1 January 2000 was a Saturday
}

TEST(OVCalendarVersion1, ZeroDateFromSevenIntegersElseTheDefault)
{
    struct Case {
        const char* text;
        const char* pythonDate;  // null: the default zero date stays
        // Compared only where there is a Python date; in the other rows it just fills the field.
        OVDatePrecision precision;
    };
    // The seven integers are era index, year, month, day, hour, minute and second. The precision
    // is the finest part above its lowest value: "1 2012 2 1 0 0 0" stops at the month, while "1 1
    // 1 1 0 5 0" reaches the minute although its hour is 0. Six or eight numbers, a word among
    // them or a year too large for 32 bits leave the default.
    const Case kCases[] = {
        {"1 2000 1 1 0 0 0", "2000, 1, 1", OVDatePrecisionYear},
        {"1 1970 3 15 10 20 30", "1970, 3, 15, 10, 20, 30", OVDatePrecisionSecond},
        {"1 2012 2 1 0 0 0", "2012, 2, 1", OVDatePrecisionMonth},
        {"1 2024 2 29 0 0 0", "2024, 2, 29", OVDatePrecisionDay},
        {"1 1999 12 31 23 0 0", "1999, 12, 31, 23", OVDatePrecisionHour},
        {"1 1 1 1 0 5 0", "1, 1, 1, 0, 5", OVDatePrecisionMinute},
        {"  1\t2000\n1 1 0 0 0 ", "2000, 1, 1", OVDatePrecisionYear},
        {"1 2000 1 1 0 0", nullptr, OVDatePrecisionYear},
        {"1 2000 1 1 0 0 0 0", nullptr, OVDatePrecisionYear},
        {"", nullptr, OVDatePrecisionYear},
        {"AD 2000 1 1 0 0 0", nullptr, OVDatePrecisionYear},
        {"1 2000 January 1 0 0 0", nullptr, OVDatePrecisionYear},
        {"1 99999999999 1 1 0 0 0", nullptr, OVDatePrecisionYear},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        OVDocumentError error;
        std::unique_ptr<OVCalendar> calendar = Load(WithBlock(WesternFixture(), "ZeroDate", c.text), error);
        ASSERT_NE(calendar, nullptr) << error.message;
        if (c.pythonDate == nullptr) {
            EXPECT_EQ(calendar->GetZeroDateTS(), kDefaultZeroDateTS);
            // The timestamp is kept in two places, as a number and inside the zero date, and both
            // must have fallen back together.
            EXPECT_EQ(calendar->GetZeroDate().timestamp, kDefaultZeroDateTS);
            continue;
        }
        const int64_t expected = PythonSecondsSinceYearOne(c.pythonDate);
        EXPECT_EQ(calendar->GetZeroDateTS(), expected);
        EXPECT_EQ(calendar->GetZeroDate().timestamp, expected);
        EXPECT_EQ(calendar->GetZeroDate().precision, c.precision);
    }

    OVDocumentError error;
    // Here the element is gone altogether, where the empty row above only took out its content.
    std::unique_ptr<OVCalendar> calendar =
        Load(Replaced(WesternFixture(), "<ZeroDate>1 2000 1 1 0 0 0</ZeroDate>", ""), error);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetZeroDateTS(), kDefaultZeroDateTS);
}

TEST(OVCalendarVersion1, WeekdayAtZeroComesFromTheEraWithTheHighestIndex)
{
    struct Case {
        const char* name;
        std::vector<Version1Era> eras;
        int32_t expected;
    };
    // The highest index wins wherever it stands, and it wins even without a weekday: the fourth
    // case gives 0, not the 5 of the lower era. Indices below -1 take no part. A value of 9 wraps
    // to 9 - 7 = 2, and the 6 for no match is -1 wrapped in the same way.
    const Case kCases[] = {
        {"indices 0 and 1", {{0, 5}, {1, 1}}, 1},
        {"the same in the opposite order", {{1, 1}, {0, 5}}, 1},
        {"equal indices: the later one", {{1, 3}, {1, 4}}, 4},
        {"highest without the element", {{0, 5}, {1, std::nullopt}}, 0},
        {"index -1 still counts", {{-1, 3}}, 3},
        // Stored as a place in the seven weekdays, as the other readers store it: a save of the
        // imported calendar then reads back unchanged.
        {"no index of at least -1: the last weekday", {{-5, 3}, {-2, 2}}, 6},
        {"beyond the weekdays wraps", {{0, 9}}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OVDocumentError error;
        // Only the eras are exchanged; the fixture's seven weekdays stay, and the expected values
        // wrap by that number.
        std::unique_ptr<OVCalendar> calendar = Load(WithBlock(WesternFixture(), "Eras", Version1Eras(c.eras)), error);
        ASSERT_NE(calendar, nullptr) << error.message;
        EXPECT_EQ(calendar->GetWeekdayIndexAtZero(), c.expected);
    }
}

TEST(OVCalendarVersion1, OptionalElementsAndNumbersThatAreNotNumbers)
{
    std::string text = WesternFixture();
    text = Replaced(text, "<HoursInDay>24</HoursInDay>",
                    "<HoursInDay>20</HoursInDay><CalendarDescription>Notes &amp; more</CalendarDescription>");
    text = WithBlock(text, "CalendarType", "3");
    // Only the first era is stored as backwards, so this changes era 0. A word where a number
    // belongs reads as 0 there, and so does the weekday index in the next change.
    text = Replaced(text, "<EraIsBackwards>1</EraIsBackwards>", "<EraIsBackwards>yes</EraIsBackwards>");
    text = Replaced(text, "<Weekday Index=\"0\">", "<Weekday Index=\"first\">");
    OVDocumentError error;
    std::unique_ptr<OVCalendar> calendar = Load(text, error);
    ASSERT_NE(calendar, nullptr) << error.message;
    // The entity in the XML has become a plain ampersand.
    EXPECT_EQ(calendar->GetNotes(), "Notes & more");
    EXPECT_EQ(calendar->GetHoursInDay(), 20);
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeZeroHour);
    EXPECT_FALSE(calendar->GetEraAt(0)->GetIsBackwards());
    EXPECT_EQ(calendar->GetWeekdayAt(0)->GetIndex(), 0);

    // An empty name or short name takes the other, as the JSON reader stores it.
    calendar = Load(Replaced(Replaced(WesternFixture(), "<MonthShortName>Mar</MonthShortName>",
                                      "<MonthShortName></MonthShortName>"),
                             "<WeekdayName> Friday </WeekdayName>", "<WeekdayName></WeekdayName>"),
                    error);
    ASSERT_NE(calendar, nullptr) << error.message;
    // Both directions are tried: the short name is filled from "March", and the full name from
    // "Fri".
    EXPECT_EQ(calendar->GetMonthAt(2)->GetShortName(), "March");
    EXPECT_EQ(calendar->GetWeekdayAt(5)->GetName(), "Fri");

    // A type outside the list is kept as stored; one that is not a number is Absolute.
    calendar = Load(WithBlock(WesternFixture(), "CalendarType", "7"), error);
    ASSERT_NE(calendar, nullptr);
    // Cast to a number because the list of types has no name for 7.
    EXPECT_EQ(static_cast<int32_t>(calendar->GetCalendarType()), 7);
    calendar = Load(WithBlock(WesternFixture(), "CalendarType", "absolute"), error);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeAbsolute);
    calendar = Load(Replaced(WesternFixture(), "<CalendarType>0</CalendarType>", ""), error);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeAbsolute);
}

TEST(OVCalendarVersion1, MissingPartsFailWithCodeFour)
{
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // Each row spoils one element, and the message names the list it belongs to but not the field.
    // Several texts are chosen to hit the second era, as the first stores other values: its
    // duration is 2^53 + 1, it is backwards and it has no leap years.
    const Case kCases[] = {
        {"<CalendarName>Western (v1)</CalendarName>", "", "OVCalendar missing CalendarName element"},
        {"<HoursInDay>24</HoursInDay>", "", "OVCalendar missing HoursInDay element"},
        {"<Eras>", "<EraList>", "OVCalendar missing eras element"},
        {"<Months>", "<MonthList>", "OVCalendar missing months element"},
        {"<Weekdays>", "<Days>", "OVCalendar missing weekdays element"},
        {"<EraName>AD</EraName>", "", "OVCalendar contains invalid Era element"},
        {"<EraShortName>B.C.</EraShortName>", "", "OVCalendar contains invalid Era element"},
        {"<Era Index=\"1\">", "<Era>", "OVCalendar contains invalid Era element"},
        {"<EraDuration>9007199254740992</EraDuration>", "", "OVCalendar contains invalid Era element"},
        {"<EraIsBackwards>0</EraIsBackwards>", "", "OVCalendar contains invalid Era element"},
        {"<EraHasLeapYears>1</EraHasLeapYears>", "", "OVCalendar contains invalid Era element"},
        {"<MonthName>March</MonthName>", "", "OVCalendar contains invalid Month element"},
        {"<MonthShortName>Mar</MonthShortName>", "", "OVCalendar contains invalid Month element"},
        {"<Month Index=\"3\">", "<Month>", "OVCalendar contains invalid Month element"},
        {"<MonthDuration>28</MonthDuration>", "", "OVCalendar contains invalid Month element"},
        {"<MonthLeapDuration>29</MonthLeapDuration>", "", "OVCalendar contains invalid Month element"},
        {"<WeekdayName> Friday </WeekdayName>", "", "OVCalendar contains invalid Weekday element"},
        {"<WeekdayShortName>Fri</WeekdayShortName>", "", "OVCalendar contains invalid Weekday element"},
        {"<Weekday Index=\"5\">", "<Weekday>", "OVCalendar contains invalid Weekday element"},
        // No name at all would save a calendar that the timeline's own reader refuses.
        {"<MonthName>March</MonthName>", "<MonthName> </MonthName><MonthShortName></MonthShortName>",
         "OVCalendar contains invalid Month element"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.from);
        std::string text = Replaced(WesternFixture(), c.from, c.to);
        // A renamed list element has its end tag renamed too.
        const std::string from = c.from;
        // Without this the tags would not match and the document would fail to parse, so the
        // calendar reader would not be reached. Both expressions drop the leading '<': "<Eras>"
        // gives "</Eras>" and "<EraList>" gives "</EraList>".
        if (from == "<Eras>" || from == "<Months>" || from == "<Weekdays>")
            text = Replaced(text, "</" + from.substr(1), "</" + std::string(c.to + 1));
        OVDocumentError error;
        EXPECT_EQ(Load(text, error), nullptr);
        // The same code stands for all of these failures, so the message is what tells them apart.
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, c.message);
    }
}

// Values with which no dates can be measured are refused rather than handed to the conversions.
TEST(OVCalendarVersion1, ImpossibleValuesAreRefused)
{
    struct Case {
        const char* name;
        // Holds the whole changed document, built when the table is filled.
        std::string text;
        const char* message;  // null: accepted
    };
    const std::string western = WesternFixture();
    // An empty list gets another message than a missing one. The negative lengths are chosen so
    // that their sum looks fine: 31 - 1 = 30 days, and -31 + 60 = 29 in a leap year, so each month
    // has to be checked by itself. A leap year of 0 days matters only if some era has leap years.
    // In the last case each month fits 32 bits, but 4000000000 days together exceed 2^31 =
    // 2147483648, so the sum needs a wider type.
    const Case kCases[] = {
        {"no eras", WithBlock(western, "Eras", ""), "Calendar \"Western (v1)\" has no eras"},
        {"no months", WithBlock(western, "Months", "\n"), "Calendar \"Western (v1)\" has no months"},
        {"no weekdays", WithBlock(western, "Weekdays", ""), "Calendar \"Western (v1)\" has no weekdays"},
        {"zero hours in a day", WithBlock(western, "HoursInDay", "0"),
         "Calendar \"Western (v1)\" has fewer than 1 hour in a day"},
        {"negative hours", WithBlock(western, "HoursInDay", "-24"),
         "Calendar \"Western (v1)\" has fewer than 1 hour in a day"},
        {"hours that are not a number", WithBlock(western, "HoursInDay", "many"),
         "Calendar \"Western (v1)\" has fewer than 1 hour in a day"},
        {"months of no days", WithBlock(western, "Months", Version1Months({{0, 0}, {0, 0}})),
         "Calendar \"Western (v1)\" has a year of 0 days"},
        {"leap years of no days in a leap era", WithBlock(western, "Months", Version1Months({{30, 0}, {30, 0}})),
         "Calendar \"Western (v1)\" has a leap year of 0 days"},
        {"leap years of no days, no leap era",
         WithBlock(WithBlock(western, "Months", Version1Months({{30, 0}, {30, 0}})), "Eras",
                   Version1Eras({{0, 1, 100, false}, {1, 1, kTwoTo53, false}})),
         nullptr},
        {"a month of negative length", WithBlock(western, "Months", Version1Months({{31, 31}, {-1, 29}})),
         "Calendar \"Western (v1)\" has a month of negative length"},
        {"a negative leap length", WithBlock(western, "Months", Version1Months({{31, -31}, {30, 60}})),
         "Calendar \"Western (v1)\" has a month of negative length"},
        {"an era of negative length (it holds no time)",
         WithBlock(western, "Eras", Version1Eras({{0, 1, -100}, {1, 1}})), nullptr},
        {"a year too long", WithBlock(western, "Months", Version1Months({{2000000000, 1}, {2000000000, 1}})),
         "Calendar \"Western (v1)\" has a year too long to convert (2^31 days or more)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OVDocumentError error;
        std::unique_ptr<OVCalendar> calendar = Load(c.text, error);
        if (c.message == nullptr) {
            ASSERT_NE(calendar, nullptr) << error.message;
            // An accepted calendar must also leave the error untouched at code 0.
            EXPECT_EQ(error.code, 0);
            continue;
        }
        EXPECT_EQ(calendar, nullptr);
        // Refused values share code 4 with the missing elements.
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, c.message);
    }
}

}  // namespace
