/*
 * Exercises how calendars and dates are read from and written to JSON and XML, using GoogleTest.
 * Most tests start from the standard calendar, change one thing in its written form, read it back
 * and compare the error code, the message and the resulting fields. The helpers turn text into a
 * JSON value or an XML document, load a fixture, and flatten a calendar into one string so that
 * two calendars can be compared at once. Failures arrive through an OVDocumentError passed in by
 * the caller, with code 3 for JSON and 4 for XML, while 0 means the read succeeded.
 */
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include "calendar/OVCalendar.h"
#include "calendar/tests/OVCalendarTestSupport.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

// The outcome of the parse is not reported, so callers pass well-formed text. The text "null" is
// well formed too and gives a null value, which one of the date cases relies on.
Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// Puts the XML declaration in front, so callers write only the root element. A failed parse is
// recorded with EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function
// returning void. The caller must therefore check the pointer before using it.
std::unique_ptr<XmlDocument> ParseXml(const std::string& text)
{
    OVDocumentError error;
    auto document = XmlDocument::Parse("<?xml version=\"1.0\"?>\n" + text, error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

std::string ReadFormsFile(const std::string& path)
{
    // Binary mode keeps line endings exactly as stored, which the byte-for-byte golden comparison
    // needs. A file that can't be opened gives an empty string rather than an error, so callers
    // check for emptiness first.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The default calendar is built and serialized once, on the first call, and the text is then
// reused. Sharing text rather than a Json::Value means each caller parses its own copy, so a
// change made for one case can't leak into the next.
std::string StandardJsonText()
{
    static const std::string text = [] {
        return Json::writeString(Json::StreamWriterBuilder(), OVCalendar::CreateDefault()->ToJson(""));
    }();
    return text;
}

// Everything a calendar holds, in one comparable line.
std::string DescribeCalendar(const OVCalendar& c)
{
    std::ostringstream out;
    // Only what is streamed here takes part in a comparison, so a new calendar field has to be
    // added here before the round-trip tests notice it. The zero date is reduced to its timestamp.
    out << c.GetName() << "|" << c.GetNotes() << "|" << c.GetWeekdayIndexAtZero() << "|" << c.GetHoursInDay() << "|"
        << c.GetZeroDate().timestamp << "|" << c.GetCalendarType() << "|" << c.GetDateFormat() << "|"
        << c.GetTimeFormat() << "|" << c.GetDateFormatIncludeDayName() << "|";
    for (const OVEra* era : c.GetEras()) {
        // The last two flags are printed side by side as 0 or 1, so "10" stands for a backwards
        // era without leap years. List order shows in the output as well, so the same eras in
        // another order compare as different.
        out << era->GetName() << "/" << era->GetShortName() << "/" << era->GetIndex() << "/" << era->GetDuration()
            << "/" << era->GetIsBackwards() << era->GetHasLeapYears() << ",";
    }
    for (const OVMonth* month : c.GetMonths()) {
        out << month->GetName() << "/" << month->GetDurationInNormalYear() << "/" << month->GetDurationInLeapYear()
            << ",";
    }
    for (const OVWeekday* weekday : c.GetWeekdays()) {
        // Weekdays are represented by short name and position alone.
        out << weekday->GetShortName() << ",";
    }
    return out.str();
}

}  // namespace

// Applies one change per case to the standard JSON and checks that the reader either refuses it
// with the exact message or accepts it. Two kinds of refusal are covered: a required key that is
// absent, and a calendar whose keys are all present but whose values can't be used.
TEST(OVCalendarForms, JsonReaderChecksAndDefaults)
{
    struct Case {
        const char* name;
        // Edits the parsed JSON in place before the reader sees it.
        std::function<void(Json::Value&)> change;
        // Zero means the change must be accepted; the message is then empty and a calendar must
        // come back.
        int32_t code;
        const char* message;
    };
    // Absent and zero are different things here. An era without a duration key is refused, while
    // an era whose duration is 0 is accepted. A list that is absent gives "does not have eras",
    // whereas one that is present but empty gives the message that quotes the calendar's name.
    const Case kCases[] = {
        // The first problem ends the read: the weekday index is looked at before any era.
        {"no weekdayIndexAtZero",
         [](Json::Value& j) {
             // Two problems are planted at once, and only the message for the first one may
             // appear.
             j.removeMember("weekdayIndexAtZero");
             j["eras"][0].removeMember("duration");
         },
         3, "Calendar does not have weekdayIndexAtZero set"},
        {"no eras", [](Json::Value& j) { j.removeMember("eras"); }, 3, "Calendar does not have eras"},
        {"no months", [](Json::Value& j) { j.removeMember("months"); }, 3, "Calendar does not have months"},
        {"no weekdays", [](Json::Value& j) { j.removeMember("weekdays"); }, 3, "Calendar does not have weekdays"},
        {"second month without its length", [](Json::Value& j) { j["months"][1].removeMember("normalDuration"); }, 3,
         "Month missing normal uration"},
        {"era without duration", [](Json::Value& j) { j["eras"][1].removeMember("duration"); }, 3,
         "era missing duration"},
        {"weekday without index", [](Json::Value& j) { j["weekdays"][6].removeMember("index"); }, 3,
         "Weekday missing index"},
        // Calendars no conversion could use are refused, naming the calendar.
        {"empty era list", [](Json::Value& j) { j["eras"] = Json::Value(Json::arrayValue); }, 3,
         "Calendar \"BC-AD Calendar\" has no eras"},
        {"empty month list", [](Json::Value& j) { j["months"] = Json::Value(Json::arrayValue); }, 3,
         "Calendar \"BC-AD Calendar\" has no months"},
        {"empty weekday list",
         [](Json::Value& j) {
             j["weekdays"] = Json::Value(Json::arrayValue);
             // Renaming the calendar shows that the quoted name comes from the document being read
             // and is not fixed text.
             j["name"] = "Week-less";
         },
         3, "Calendar \"Week-less\" has no weekdays"},
        {"zero hours", [](Json::Value& j) { j["hoursInDay"] = 0; }, 3,
         "Calendar \"BC-AD Calendar\" has fewer than 1 hour in a day"},
        {"months of no days",
         [](Json::Value& j) {
             // Only the normal lengths are cleared; the leap lengths stay as they were. The check
             // therefore has to total the normal year by itself to arrive at 0 days.
             for (Json::Value& month : j["months"]) {
                 month["normalDuration"] = 0;
             }
         },
         3, "Calendar \"BC-AD Calendar\" has a year of 0 days"},
        // Leap years of no days are refused only where an era has leap years.
        {"leap years of no days",
         [](Json::Value& j) {
             // The eras are left alone here, and the refusal depends on at least one of them
             // having leap years. The next case clears that flag in every era and the same months
             // are accepted.
             for (Json::Value& month : j["months"]) {
                 month["leapDuration"] = 0;
             }
         },
         3, "Calendar \"BC-AD Calendar\" has a leap year of 0 days"},
        {"leap years of no days in eras without leap years",
         [](Json::Value& j) {
             for (Json::Value& month : j["months"]) {
                 month["leapDuration"] = 0;
             }
             // With no era using leap years, the leap total of 0 is never needed, so the calendar
             // passes.
             for (Json::Value& era : j["eras"]) {
                 era["hasLeapYears"] = false;
             }
         },
         0, ""},
        {"negative month", [](Json::Value& j) { j["months"][3]["leapDuration"] = -1; }, 3,
         "Calendar \"BC-AD Calendar\" has a month of negative length"},
        {"an era of no years", [](Json::Value& j) { j["eras"][0]["duration"] = 0; }, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Json::Value json = ParseJson(StandardJsonText());
        c.change(json);
        OVDocumentError error;
        auto calendar = OVCalendar::FromJson(json, error);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        // A calendar is returned exactly when the code is 0, so callers can test either one.
        EXPECT_EQ(calendar != nullptr, c.code == 0);
    }
}

// Checks the values that stand in for absent optional keys, and then how the words for display
// type, date format and time format are matched. The weekday index is out of range here rather
// than removed, since its absence is an error.
TEST(OVCalendarForms, JsonWordsAndMissingOptionalKeys)
{
    Json::Value json = ParseJson(StandardJsonText());
    for (const char* key : {"name", "notes", "hoursInDay", "zeroDateTimestamp", "displayType", "dateFormat",
                            "timeFormat", "dateFormatIncludeDayName"}) {
        json.removeMember(key);
    }
    json["weekdayIndexAtZero"] = 9;
    OVDocumentError error;
    auto calendar = OVCalendar::FromJson(json, error);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(error.code, 0);
    // Of the eight removed keys, only hoursInDay leaves a note in the details. The others fall
    // back silently, and the code stays 0 because a note is not a failure.
    ASSERT_EQ(error.details.size(), 1u);
    EXPECT_EQ(error.details[0], "Calendar did not have hoursInDay set. Assuming 24.");
    EXPECT_EQ(calendar->GetName(), "Unnamed Calendar");
    EXPECT_EQ(calendar->GetNotes(), "");
    EXPECT_EQ(calendar->GetHoursInDay(), 24);
    // Without a stored timestamp the zero date falls in 2012, the same year as the standard
    // calendar's own zero date.
    EXPECT_EQ(calendar->GetZeroDate().year, 2012);
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeAbsolute);
    EXPECT_EQ(calendar->GetDateFormat(), OVDateFormatMedium);
    EXPECT_EQ(calendar->GetTimeFormat(), OVTimeFormat24Hour);
    EXPECT_TRUE(calendar->GetDateFormatIncludeDayName());
    // The index is wrapped by the number of weekdays: 9 - 7 = 2.
    EXPECT_EQ(calendar->GetWeekdayIndexAtZero(), 2);  // brought into the list of seven

    struct Word {
        const char* key;
        const char* text;
        std::function<int32_t(const OVCalendar&)> get;
        int32_t value;
    };
    auto type = [](const OVCalendar& c) { return static_cast<int32_t>(c.GetCalendarType()); };
    auto dateFormat = [](const OVCalendar& c) { return static_cast<int32_t>(c.GetDateFormat()); };
    auto timeFormat = [](const OVCalendar& c) { return static_cast<int32_t>(c.GetTimeFormat()); };
    // Display types must match exactly: "floating day" in lower case and "Zero Hour " with a
    // trailing space both fall back to 0, absolute. Date formats ignore case, so "LONG" gives 2
    // and "Short" gives 0, and the unknown word "tiny" gives 1, medium. For the time format "12"
    // gives 1, while "12h" falls back to 0, the 24-hour form.
    const Word kWords[] = {
        {"displayType", "Floating Week", type, 1}, {"displayType", "Floating Day", type, 2},
        {"displayType", "floating day", type, 0},  {"displayType", "Zero Hour", type, 3},
        {"displayType", "Zero Hour ", type, 0},    {"dateFormat", "LONG", dateFormat, 2},
        {"dateFormat", "Short", dateFormat, 0},    {"dateFormat", "tiny", dateFormat, 1},
        {"timeFormat", "12", timeFormat, 1},       {"timeFormat", "12h", timeFormat, 0},
    };
    for (const Word& w : kWords) {
        SCOPED_TRACE(std::string(w.key) + " " + w.text);
        Json::Value changed = ParseJson(StandardJsonText());
        changed[w.key] = w.text;
        OVDocumentError wordError;
        auto read = OVCalendar::FromJson(changed, wordError);
        // An unknown word never makes the read fail; it only selects the fallback.
        ASSERT_TRUE(read);
        EXPECT_EQ(w.get(*read), w.value);
    }
    Json::Value negative = ParseJson(StandardJsonText());
    negative["weekdayIndexAtZero"] = -1;
    // Wrapping also works below zero: -1 + 7 = 6, the last of the seven days. A plain C++
    // remainder would leave -1.
    EXPECT_EQ(OVCalendar::FromJson(negative, error)->GetWeekdayIndexAtZero(), 6);
}

// First pins the keys and values the writer produces, then checks that a read followed by a write
// keeps members the calendar doesn't know, while the lists it does know are written from its
// current state.
TEST(OVCalendarForms, JsonWriterKeepsUnknownMembersAndRebuildsLists)
{
    const Json::Value standard = ParseJson(StandardJsonText());
    // The writer's form of the standard calendar, key by key.
    EXPECT_EQ(standard["name"].asString(), "BC-AD Calendar");
    EXPECT_EQ(standard["weekdayIndexAtZero"].asInt(), 1);
    EXPECT_EQ(standard["hoursInDay"].asInt(), 24);
    // This is 734502 days of 86400 seconds. The 2011 years before 2012 hold 2011 * 365 = 734015
    // days plus 487 leap days, so the timestamp is midnight on January 1, 2012, counted from the
    // start of year 1.
    EXPECT_EQ(standard["zeroDateTimestamp"].asInt64(), 63460972800LL);
    EXPECT_EQ(standard["displayType"].asString(), "Absolute");
    EXPECT_EQ(standard["dateFormat"].asString(), "medium");
    EXPECT_EQ(standard["timeFormat"].asString(), "24");
    EXPECT_TRUE(standard["dateFormatIncludeDayName"].isBool());
    EXPECT_EQ(standard["eras"].size(), 2u);
    EXPECT_EQ(standard["months"][1]["leapDuration"].asInt(), 29);
    EXPECT_EQ(standard["weekdays"][6]["name"].asString(), "Saturday");
    // Nine single values and three lists. A key added to the writer changes this count.
    EXPECT_EQ(standard.size(), 12u);

    Json::Value json = standard;
    // Unknown members are planted at three places: a plain value and a nested object at the top,
    // and a symbol inside an era.
    json["colour"] = "teal";
    json["layout"]["columns"] = 3;
    json["eras"][1]["symbol"] = "A";
    // The symbol is set before this copy is made, so both eras carry it. Only the name is changed
    // afterwards, to tell the two apart.
    json["eras"].append(json["eras"][1]);  // a third era
    json["eras"][2]["name"] = "Later";
    OVDocumentError error;
    auto calendar = OVCalendar::FromJson(json, error);
    ASSERT_TRUE(calendar);
    // The era is removed from the calendar, not from the JSON. If the writer merely handed back
    // the array it had read, the third era would reappear in the output below.
    calendar->RemoveEra(calendar->GetEras()[2]);
    calendar->SetDateFormat(OVDateFormatLong);
    const Json::Value written = calendar->ToJson("");
    EXPECT_EQ(written["colour"].asString(), "teal");
    EXPECT_EQ(written["layout"]["columns"].asInt(), 3);
    EXPECT_EQ(written["eras"].size(), 2u);  // rebuilt from the list
    EXPECT_EQ(written["eras"][1]["symbol"].asString(), "A");
    EXPECT_EQ(written["dateFormat"].asString(), "long");
    OVDocumentError again;
    auto reread = OVCalendar::FromJson(written, again);
    ASSERT_TRUE(reread);
    // The comparison is with the modified calendar, so both the removed era and the long date
    // format must survive another read.
    EXPECT_EQ(DescribeCalendar(*reread), DescribeCalendar(*calendar));

    // The zero date is written from the cached date, which SetZeroDate sets.
    calendar->SetZeroDate(calendar->DateFromTimestamp(86400));
    // One day after the start of year 1, far from the value that was read, so the old timestamp
    // can't pass for the new one.
    EXPECT_EQ(calendar->ToJson("")["zeroDateTimestamp"].asInt64(), 86400);
}

// Holds the XML form to a stored fixture in both directions: the default calendar must serialize
// to exactly those bytes, and reading the fixture must give an equal calendar that serializes to
// the same bytes again. Any change to element order, spacing or default values shows up here.
TEST(OVCalendarForms, StandardCalendarXmlIsGolden)
{
    const std::string golden = ReadFormsFile(std::string(ORVEL_FIXTURES) + "/standard_calendar.xml");
    // A fixture that is missing or can't be read arrives as an empty string, so the test stops
    // here instead of reporting a confusing text difference.
    ASSERT_FALSE(golden.empty());
    auto standard = OVCalendar::CreateDefault();
    EXPECT_EQ(XmlDocument(standard->ToXml("")).ToString(), golden);

    OVDocumentError error;
    auto document = XmlDocument::ReadFile(std::string(ORVEL_FIXTURES) + "/standard_calendar.xml", error);
    ASSERT_TRUE(document);
    auto read = OVCalendar::FromXml(*document->GetRoot(), error);
    ASSERT_TRUE(read) << error.message;
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(XmlDocument(read->ToXml("")).ToString(), golden);
    EXPECT_EQ(DescribeCalendar(*read), DescribeCalendar(*standard));
    // It converts like the standard calendar.
    EXPECT_EQ(read->DateFromTimestamp(63460972800LL).year, 2012);
    // Era 0 runs backwards from the zero point, so its year 1 is the year just before it. Midnight
    // on December 31 of that year is one day earlier, which is -86400 seconds.
    EXPECT_EQ(read->TimestampFromDate(0, 1, 12, 31, 0, 0, 0), -86400);
}

// The XML counterpart of the JSON checks. Each case edits the element tree that the default
// calendar writes and passes it straight to the reader, without going through text. The second
// half covers absent optional elements and the way flags are read.
TEST(OVCalendarForms, XmlReaderChecksAndDefaults)
{
    struct Case {
        const char* name;
        std::function<void(XmlElement&)> change;
        int32_t code;
        const char* message;
    };
    // Makes a change function that removes one named child of the root. The name is captured as a
    // pointer, which is sound because string literals live as long as the program.
    auto remove = [](const char* child) {
        return [child](XmlElement& root) { root.RemoveChild(root.FindChild(child)); };
    };
    // Unlike in JSON, Name, Notes and HoursInDay are required here. Required means present, not
    // filled in: Notes with empty text is accepted. HoursInDay holding "none" passes the presence
    // check and is then refused because it gives no usable number of hours.
    const Case kCases[] = {
        {"no Name",
         [](XmlElement& root) {
             // With Name and Notes both gone, only Name is reported, which fixes the order of the
             // checks.
             root.RemoveChild(root.FindChild("Name"));
             root.RemoveChild(root.FindChild("Notes"));
         },
         4, "OVCalendar missing Name element"},
        {"no Notes", remove("Notes"), 4, "OVCalendar missing Notes element"},
        {"no WeekdayIndexAtZero", remove("WeekdayIndexAtZero"), 4, "OVCalendar missing WeekdayIndexAtZero element"},
        {"no HoursInDay", remove("HoursInDay"), 4, "OVCalendar missing HoursInDay element"},
        {"no Eras", remove("Eras"), 4, "OVCalendar missing eras element"},
        {"no Months", remove("Months"), 4, "OVCalendar missing months element"},
        {"no Weekdays", remove("Weekdays"), 4, "OVCalendar missing weekdays element"},
        {"era without Duration",
         [](XmlElement& root) {
             // The second era is damaged rather than the first, so the reader must check beyond
             // the first entry. The message names the kind of element but not which one it was.
             XmlElement* era = root.FindChild("Eras")->FindChildren("Era")[1];
             era->RemoveChild(era->FindChild("Duration"));
         },
         4, "OVCalendar contains invalid Era element"},
        {"month without leap length",
         [](XmlElement& root) {
             XmlElement* month = root.FindChild("Months")->FindChildren("Month")[11];
             month->RemoveChild(month->FindChild("DurationInLeapYear"));
         },
         4, "OVCalendar contains invalid Month element"},
        {"weekday without name",
         [](XmlElement& root) {
             XmlElement* weekday = root.FindChild("Weekdays")->FindChildren("Weekday")[0];
             weekday->RemoveChild(weekday->FindChild("Name"));
         },
         4, "OVCalendar contains invalid Weekday element"},
        {"no Era children", [](XmlElement& root) { root.FindChild("Eras")->RemoveAllChildren(); }, 4,
         "Calendar \"BC-AD Calendar\" has no eras"},
        {"no hours", [](XmlElement& root) { root.FindChild("HoursInDay")->SetText("none"); }, 4,
         "Calendar \"BC-AD Calendar\" has fewer than 1 hour in a day"},
        {"only other children",
         [](XmlElement& root) {
             XmlElement* weekdays = root.FindChild("Weekdays");
             for (XmlElement* weekday : weekdays->FindChildren("Weekday")) {
                 // The container still has seven children, but none is called Weekday, so the list
                 // counts as empty rather than invalid.
                 weekday->SetName("Day");
             }
         },
         4, "Calendar \"BC-AD Calendar\" has no weekdays"},
        {"empty Notes", [](XmlElement& root) { root.FindChild("Notes")->SetText(""); }, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto root = OVCalendar::CreateDefault()->ToXml("");
        c.change(*root);
        OVDocumentError error;
        auto calendar = OVCalendar::FromXml(*root, error);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(calendar != nullptr, c.code == 0);
    }

    auto root = OVCalendar::CreateDefault()->ToXml("");
    for (const char* child :
         {"ZeroDateTimestamp", "DisplayType", "DateFormat", "TimeFormat", "DateFormatIncludeDayName"}) {
        // These five elements are optional in XML; with them gone, the defaults checked below must
        // apply.
        root->RemoveChild(root->FindChild(child));
    }
    // Wrapping has to cover more than one week: -8 + 14 = 6.
    root->FindChild("WeekdayIndexAtZero")->SetText("-8");
    root->FindChild("Eras")->AddChild("Note", "not an era");
    OVDocumentError error;
    auto calendar = OVCalendar::FromXml(*root, error);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->GetZeroDate().timestamp, 63460972800LL);
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeAbsolute);
    EXPECT_EQ(calendar->GetDateFormat(), OVDateFormatMedium);
    EXPECT_EQ(calendar->GetTimeFormat(), OVTimeFormat24Hour);
    EXPECT_TRUE(calendar->GetDateFormatIncludeDayName());
    EXPECT_EQ(calendar->GetWeekdayIndexAtZero(), 6);
    // The added Note element is passed over, neither counted as an era nor treated as an error.
    EXPECT_EQ(calendar->GetEraCount(), 2);

    struct Flag {
        const char* text;
        bool value;
    };
    // The flag is read as a number, where anything other than zero is true. So "7" is true, while
    // the word "true" is not a number and gives false.
    for (const Flag& flag : {Flag{"0", false}, Flag{"1", true}, Flag{"7", true}, Flag{"true", false}}) {
        SCOPED_TRACE(flag.text);
        auto changed = OVCalendar::CreateDefault()->ToXml("");
        changed->FindChild("DateFormatIncludeDayName")->SetText(flag.text);
        changed->FindChild("DisplayType")->SetText("Floating Week");
        changed->FindChild("TimeFormat")->SetText("12");
        auto read = OVCalendar::FromXml(*changed, error);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetDateFormatIncludeDayName(), flag.value);
        EXPECT_EQ(read->GetCalendarType(), OVCalendarTypeFloatingWeek);
        EXPECT_EQ(read->GetTimeFormat(), OVTimeFormat12Hour);
        // Writing and reading once more must preserve the values that differ from the defaults,
        // including a flag that was given as "7".
        auto reread = OVCalendar::FromXml(*read->ToXml(""), error);
        EXPECT_EQ(DescribeCalendar(*reread), DescribeCalendar(*read));
    }
}

// Covers a date's JSON form: a timestamp with an optional precision word. Calendar parts such as
// the year are not stored, so reading needs a calendar to work them out.
TEST(OVCalendarForms, DateJsonForm)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        const char* json;
        int64_t timestamp;
        OVDatePrecision precision;
        int64_t year;
    };
    // Without a precision key, the precision is derived from the timestamp: 0 is the start of a
    // year and gives year, 3600 is a whole hour and gives hour. A word that is present but
    // unknown, such as "Day" or "fortnight", gives second instead. In the last row, 2^63 seconds
    // divided by 31536000 (365 days) is about 292471208677.5, so the moment lies in backwards year
    // 292471208678.
    const Case kCases[] = {
        {R"({"timestamp":0})", 0, OVDatePrecisionYear, 1},
        {R"({"timestamp":3600})", 3600, OVDatePrecisionHour, 1},
        {R"({"precision":"day","timestamp":63460972800})", 63460972800LL, OVDatePrecisionDay, 2012},
        {R"({"precision":"Day","timestamp":63460972800})", 63460972800LL, OVDatePrecisionSecond, 2012},
        {R"({"precision":"week","timestamp":63460972800})", 63460972800LL, OVDatePrecisionWeek, 2012},
        {R"({"precision":"fortnight","timestamp":-1})", -1, OVDatePrecisionSecond, 1},
        {R"({"precision":"year","timestamp":-9223372036854775808})", std::numeric_limits<int64_t>::min(),
         OVDatePrecisionYear, 292471208678LL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        const OVDate date = OVDate::FromJson(ParseJson(c.json), *calendar, error);
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(date.timestamp, c.timestamp);
        EXPECT_EQ(date.precision, c.precision);
        EXPECT_EQ(date.year, c.year);  // parts computed again from the timestamp
    }
    OVDocumentError error;
    const OVDate missing = OVDate::FromJson(ParseJson(R"({"precision":"day"})"), *calendar, error);
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message, "Date without timestamp");
    // A failed read still returns a date, in era 1 and with second precision, so callers must look
    // at the error code to tell it from a real one.
    EXPECT_EQ(missing.eraIndex, 1);
    EXPECT_EQ(missing.precision, OVDatePrecisionSecond);

    // Every precision comes back as written; a week-precise date stays week-precise.
    for (int32_t code = 2; code <= 8; ++code) {
        const OVDate date = calendar->DateFromTimestampWithPrecision(63460972800LL, static_cast<OVDatePrecision>(code));
        const Json::Value json = date.ToJson();
        EXPECT_EQ(OVDate::FromJson(json, *calendar, error).precision, code);
    }
    const Json::Value dayJson = calendar->DateFromTimestampWithPrecision(63460972800LL, OVDatePrecisionDay).ToJson();
    EXPECT_EQ(dayJson.size(), 2u);
    EXPECT_EQ(dayJson["precision"].asString(), "day");
    EXPECT_EQ(dayJson["timestamp"].asInt64(), 63460972800LL);
    EXPECT_EQ(calendar->DateFromTimestampWithPrecision(5, OVDatePrecisionWeek).ToJson()["precision"].asString(),
              "week");
    // Code 1 lies outside the range that round-trips above and is written as "second".
    EXPECT_EQ(calendar->DateFromTimestampWithPrecision(5, static_cast<OVDatePrecision>(1)).ToJson()["precision"],
              "second");
    // The parts are those of the calendar that reads it.
    auto three = calendar_test::MakeThreeEraCalendar();
    // The same timestamp can land in another era under another calendar: one second before zero is
    // in the second of these three eras.
    EXPECT_EQ(OVDate::FromJson(ParseJson(R"({"timestamp":-1})"), *three, error).eraIndex, 1);
    // A timestamp of the wrong type is not reported through the error object. JsonCpp throws when
    // the string can't be converted, and the exception reaches the caller.
    EXPECT_THROW(OVDate::FromJson(ParseJson(R"({"timestamp":"soon"})"), *calendar, error), Json::LogicError);
}

// The members of a stored date, each of any type a damaged file may give it. Where the
// standard calendar's date lies within Python's datetime, its parts are datetime's (year 1
// January 1 plus the timestamp in seconds); every date also equals what its calendar gives for
// the timestamp and precision, the conversion being checked against its own model elsewhere.
TEST(OVCalendarForms, DateJsonMembersOfEveryType)
{
    // Three ways a read can end: a date, an error with code 3 for an absent timestamp, or an
    // exception from the JSON library.
    enum Outcome { kRead, kMissing, kThrows };
    // These values index the calendars array below, so both must keep the same order.
    enum Which { kStandard, kThreeEras, kThirteenMonths };
    struct Parts {
        int64_t year;
        int32_t month, day, hour, minute, second;
    };
    struct Case {
        Which calendar;
        std::string json;
        Outcome outcome;
        int64_t timestamp;
        OVDatePrecision precision;
        // Left empty where no independent parts are given, as before year 1 or for the other
        // calendars; the date is then compared only with the calendar's own conversion.
        std::optional<Parts> datetime;
    };
    // JsonCpp's conversions decide the odd rows. A fraction is cut off, so 63460972800.9 becomes
    // 63460972800; true becomes 1 and null becomes 0. A null timestamp counts as present, while
    // "Timestamp" with a capital does not match the key. 1e300 and 18446744073709551615 exceed a
    // signed 64-bit integer and throw, as do an object as timestamp, an array as precision and an
    // array as the whole document. A null document behaves like an empty object.
    const Case kCases[] = {
        {kStandard, R"({"precision":"second","timestamp":63466117625})", kRead, 63466117625LL, OVDatePrecisionSecond,
         Parts{2012, 2, 29, 13, 7, 5}},
        {kStandard, R"({"timestamp":63844847998})", kRead, 63844847998LL, OVDatePrecisionSecond,
         Parts{2024, 2, 29, 23, 59, 58}},
        {kStandard, R"({"timestamp":62121413860,"precision":"minute"})", kRead, 62121413860LL, OVDatePrecisionMinute,
         Parts{1969, 7, 20, 20, 17, 40}},
        {kStandard, R"({"precision":"month","timestamp":63460972800.9})", kRead, 63460972800LL, OVDatePrecisionMonth,
         Parts{2012, 1, 1, 0, 0, 0}},
        {kStandard, R"({"precision":"year","timestamp":315537897599})", kRead, 315537897599LL, OVDatePrecisionYear,
         Parts{9999, 12, 31, 23, 59, 59}},
        // Words are whole and case-sensitive; a NUL inside the word is part of it.
        {kStandard, R"({"precision":"days","timestamp":0})", kRead, 0, OVDatePrecisionSecond, Parts{1, 1, 1, 0, 0, 0}},
        {kStandard, R"({"precision":"da","timestamp":0})", kRead, 0, OVDatePrecisionSecond, Parts{1, 1, 1, 0, 0, 0}},
        {kStandard, R"({"precision":"day\u0000x","timestamp":0})", kRead, 0, OVDatePrecisionSecond,
         Parts{1, 1, 1, 0, 0, 0}},
        // A precision of another type reads as the library's text of it: never a word, and
        // present, so not the automatic precision (which would be the hour here).
        {kStandard, R"({"precision":5,"timestamp":3600})", kRead, 3600, OVDatePrecisionSecond, Parts{1, 1, 1, 1, 0, 0}},
        {kStandard, R"({"precision":null,"timestamp":3600})", kRead, 3600, OVDatePrecisionSecond,
         Parts{1, 1, 1, 1, 0, 0}},
        {kStandard, R"({"precision":true,"timestamp":86399})", kRead, 86399, OVDatePrecisionSecond,
         Parts{1, 1, 1, 23, 59, 59}},
        {kStandard, R"({"precision":"year","timestamp":true})", kRead, 1, OVDatePrecisionYear, Parts{1, 1, 1, 0, 0, 1}},
        {kStandard, R"({"timestamp":null})", kRead, 0, OVDatePrecisionYear, Parts{1, 1, 1, 0, 0, 0}},
        // Before year 1: the era before, counted backwards.
        {kStandard, R"({"precision":"day","timestamp":-86400})", kRead, -86400, OVDatePrecisionDay, std::nullopt},
        {kStandard, R"({"timestamp":-9223372036854775808})", kRead, std::numeric_limits<int64_t>::min(),
         OVDatePrecisionSecond, std::nullopt},
        {kThreeEras, R"({"precision":"hour","timestamp":-1})", kRead, -1, OVDatePrecisionHour, std::nullopt},
        {kThreeEras, R"({"timestamp":9223372036854775807})", kRead, std::numeric_limits<int64_t>::max(),
         OVDatePrecisionSecond, std::nullopt},
        {kThirteenMonths, R"({"precision":"week","timestamp":31536000})", kRead, 31536000, OVDatePrecisionWeek,
         std::nullopt},
        {kStandard, R"({"precision":"day"})", kMissing, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, R"({"Timestamp":5})", kMissing, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, "{}", kMissing, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, "null", kMissing, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, R"({"timestamp":"soon"})", kThrows, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, R"({"timestamp":1e300})", kThrows, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, R"({"timestamp":18446744073709551615})", kThrows, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, R"({"timestamp":{}})", kThrows, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, R"({"precision":[],"timestamp":0})", kThrows, 0, OVDatePrecisionSecond, std::nullopt},
        {kStandard, R"([{"timestamp":0}])", kThrows, 0, OVDatePrecisionSecond, std::nullopt},
    };
    const std::unique_ptr<OVCalendar> calendars[] = {OVCalendar::CreateDefault(), calendar_test::MakeThreeEraCalendar(),
                                                     calendar_test::MakeThirteenMonthCalendar()};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        // The calendars are built once and shared by all cases, so they are only handed out as
        // const.
        const OVCalendar& calendar = *calendars[c.calendar];
        const Json::Value json = ParseJson(c.json);
        OVDocumentError error;
        if (c.outcome == kThrows) {
            EXPECT_THROW(OVDate::FromJson(json, calendar, error), Json::LogicError);
            continue;
        }
        const OVDate date = OVDate::FromJson(json, calendar, error);
        if (c.outcome == kMissing) {
            EXPECT_EQ(error.code, 3);
            EXPECT_EQ(error.message, "Date without timestamp");
            EXPECT_EQ(date.timestamp, 0);
            continue;
        }
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(date.timestamp, c.timestamp);
        EXPECT_EQ(date.precision, c.precision);
        // The expected date is made directly from the timestamp and precision, so reading JSON
        // must give the same parts as calling the calendar.
        const OVDate made = calendar.DateFromTimestampWithPrecision(c.timestamp, c.precision);
        EXPECT_EQ(
            std::tie(date.eraIndex, date.year, date.month, date.day, date.hour, date.minute, date.second, date.weekday),
            std::tie(made.eraIndex, made.year, made.month, made.day, made.hour, made.minute, made.second,
                     made.weekday));
        if (c.datetime) {
            const Parts& parts = *c.datetime;
            // This second comparison doesn't depend on the calendar code. For example, 63466117625
            // is 734561 days and 47225 seconds: 59 days after January 1, 2012 is February 29, and
            // 47225 seconds is 13:07:05.
            EXPECT_EQ(std::tie(date.year, date.month, date.day, date.hour, date.minute, date.second),
                      std::tie(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second));
        }
    }
}

// Covers the two XML forms of a date that the reader accepts, and the single form that the writer
// produces.
TEST(OVCalendarForms, DateXmlForm)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        const char* xml;
        int64_t timestamp;
        OVDatePrecision precision;
        int32_t code;
        const char* message;
    };
    // In one form the element's text is the timestamp and an attribute holds the precision word;
    // in the other, both are child elements and the precision is a numeric code, 6 being hour. The
    // root's name doesn't matter, as Start reads like Date. An unknown word gives second and text
    // that isn't a number gives 0, both without an error. In the child form both elements are
    // required, and if one is absent the other's value is dropped too.
    const Case kCases[] = {
        {R"(<Date Precision="minute">120</Date>)", 120, OVDatePrecisionMinute, 0, ""},
        {R"(<Start Precision="week">604800</Start>)", 604800, OVDatePrecisionWeek, 0, ""},
        {R"(<Date Precision="Minute">abc</Date>)", 0, OVDatePrecisionSecond, 0, ""},
        {"<Date><Timestamp>3600</Timestamp><Precision>6</Precision></Date>", 3600, OVDatePrecisionHour, 0, ""},
        {"<Date><Timestamp>3600</Timestamp></Date>", 0, OVDatePrecisionSecond, 4, "OVDate missing Precision element"},
        {"<Date><Precision>6</Precision></Date>", 0, OVDatePrecisionSecond, 4, "OVDate missing Timestamp element"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.xml);
        auto document = ParseXml(c.xml);
        ASSERT_TRUE(document);
        OVDocumentError error;
        const OVDate date = OVDate::FromXml(*document->GetRoot(), *calendar, error);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(date.timestamp, c.timestamp);
        EXPECT_EQ(date.precision, c.precision);
    }
    const OVDate week = calendar->DateFromTimestampWithPrecision(63460972800LL, OVDatePrecisionWeek);
    EXPECT_EQ(week.ToXml()->ToString(0), "<Date Precision=\"week\">63460972800</Date>\n");
    OVDocumentError error;
    const OVDate back = OVDate::FromXml(*week.ToXml(), *calendar, error);
    EXPECT_EQ(back.precision, OVDatePrecisionWeek);
    EXPECT_EQ(back.year, 2012);
    // The weekday follows from the calendar's index at zero: 734502 days leave 6 after division by
    // 7, and 1 + 6 = 7 wraps to 0, the first day of the list.
    EXPECT_EQ(back.weekday, 0);
}
