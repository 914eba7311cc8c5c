/*
 * Checks how eras, months and weekdays are read from and written to JSON and XML, how short names
 * are derived, and that finished parts record their changes. Table rows go through RunCases to
 * ReadJson or ReadXml, which parse the text, call the reader for the row's Kind and flatten the
 * outcome with Describe into one line of text. A missing member gives no part, a message, and code
 * 3 from JSON or 4 from XML. A JSON member of the wrong type throws instead, so those rows have a
 * test of their own.
 */
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "calendar/CalendarNames.h"
#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVWeekday.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

// Reports bad text with EXPECT because gtest's ASSERT macros need a function that returns void.
// The test then carries on with whatever value was parsed.
Json::Value ParsePartsJson(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

// Adds the XML declaration so that a row needs to hold only its root element. The caller must keep
// the returned document while it uses elements from it.
std::unique_ptr<XmlDocument> ParsePartsXml(const std::string& body)
{
    OVDocumentError error;
    auto document = XmlDocument::Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body, error);
    EXPECT_EQ(error.code, 0) << body;
    return document;
}

// What a reader made, in one comparable line: "name|shortName|index|..."; empty on failure.
std::string Describe(const OVEra* era)
{
    // An empty string can only mean failure, because even a part without names would still give
    // its separators and numbers.
    if (!era)
        return "";
    // The last two digits are the backwards flag and then the leap year flag: "BC|BC|0|5|10" runs
    // backwards and has no leap years. The separator cannot be mistaken for part of a cleaned
    // name, since cleaning drops it.
    return era->GetName() + "|" + era->GetShortName() + "|" + std::to_string(era->GetIndex()) + "|" +
           std::to_string(era->GetDuration()) + "|" + (era->GetIsBackwards() ? "1" : "0") +
           (era->GetHasLeapYears() ? "1" : "0");
}

std::string Describe(const OVMonth* month)
{
    if (!month)
        return "";
    // The two lengths come last, normal year before leap year, so a February reads
    // "February|Feb|1|28|29".
    return month->GetName() + "|" + month->GetShortName() + "|" + std::to_string(month->GetIndex()) + "|" +
           std::to_string(month->GetDurationInNormalYear()) + "|" + std::to_string(month->GetDurationInLeapYear());
}

std::string Describe(const OVWeekday* weekday)
{
    if (!weekday)
        return "";
    return weekday->GetName() + "|" + weekday->GetShortName() + "|" + std::to_string(weekday->GetIndex());
}

// Chooses the reader, because the input itself does not decide it: an era is read even from a root
// element called X.
enum class Kind { Era, Month, Weekday };

// Holds its own copies of the text, so it stays usable after the part, the error and the parsed
// document are gone.
struct ReadResult {
    std::string described;
    int32_t code;
    std::string message;
};

// Exceptions from the readers pass straight through, so rows run this way must hold members of
// convertible types.
ReadResult ReadJson(Kind kind, const std::string& text)
{
    OVDocumentError error;
    const Json::Value value = ParsePartsJson(text);
    std::string described;
    switch (kind) {
        case Kind::Era:
            // The part lives until the end of this statement, long enough for Describe to copy
            // what it needs from the bare pointer.
            described = Describe(OVEra::FromJson(value, error).get());
            break;
        case Kind::Month:
            described = Describe(OVMonth::FromJson(value, error).get());
            break;
        case Kind::Weekday:
            described = Describe(OVWeekday::FromJson(value, error).get());
            break;
    }
    return {described, error.code, error.message};
}

ReadResult ReadXml(Kind kind, const std::string& body)
{
    OVDocumentError error;
    // Kept in a local for the whole function because the root below is a reference into this
    // document.
    auto document = ParsePartsXml(body);
    const XmlElement& root = *document->GetRoot();
    std::string described;
    switch (kind) {
        case Kind::Era:
            described = Describe(OVEra::FromXml(root, error).get());
            break;
        case Kind::Month:
            described = Describe(OVMonth::FromXml(root, error).get());
            break;
        case Kind::Weekday:
            described = Describe(OVWeekday::FromXml(root, error).get());
            break;
    }
    return {described, error.code, error.message};
}

// A row that succeeds has a description, code 0 and no message; a row that fails has an empty
// description and the exact code and message.
struct PartsCase {
    Kind kind;
    const char* input;
    const char* described;  // empty when the reader fails
    int32_t code;
    const char* message;
};

// The reader is passed as a function pointer so that JSON and XML rows share one loop, which stops
// before end. The trace adds the input to each failure message, since every row fails on the same
// lines.
void RunCases(const PartsCase* begin, const PartsCase* end, ReadResult (*read)(Kind, const std::string&))
{
    for (const PartsCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->input);
        const ReadResult result = read(c->kind, c->input);
        EXPECT_EQ(result.described, c->described);
        EXPECT_EQ(result.code, c->code);
        EXPECT_EQ(result.message, c->message);
    }
}

}  // namespace

TEST(OVCalendarParts, JsonReaders)
{
    // Names are cleaned before they are judged: " (A.D.) " becomes "AD", and "..." becomes nothing
    // and so counts as missing. A missing name is taken from the short name. A missing short name
    // of a month or weekday is cut from the name, "January" to "Jan", while one given as empty
    // becomes the full "January". A month without a leap length uses its normal one, so 31 gives
    // 31 and 31. Of several missing members, the first in the reader's order is reported.
    const PartsCase kCases[] = {
        // Eras: the name rule, then each required key in order.
        {Kind::Era, R"({"shortName":"BC","index":0,"duration":5,"isBackwards":true,"hasLeapYears":false})",
         "BC|BC|0|5|10", 0, ""},
        {Kind::Era, R"({"name":"AD","index":1,"duration":9007199254740993,"isBackwards":false,"hasLeapYears":true})",
         "AD|AD|1|9007199254740993|01", 0, ""},
        {Kind::Era,
         R"({"name":" (A.D.) ","shortName":"a-d","index":1,"duration":-3,"isBackwards":false,"hasLeapYears":true})",
         "AD|ad|1|-3|01", 0, ""},
        {Kind::Era, R"({"name":"...","index":0,"duration":1,"isBackwards":true,"hasLeapYears":false})", "", 3,
         "era missing name and shortName"},
        {Kind::Era, R"({"name":"E","duration":1,"isBackwards":true,"hasLeapYears":false})", "", 3, "era missing index"},
        {Kind::Era, R"({"name":"E","index":0,"isBackwards":true,"hasLeapYears":false})", "", 3, "era missing duration"},
        {Kind::Era, R"({"name":"E","index":0,"duration":1,"hasLeapYears":false})", "", 3, "era missing isBackwards"},
        {Kind::Era, R"({"name":"E","index":0,"duration":1,"isBackwards":true})", "", 3, "era missing hasLeapYears"},
        // Months: three-byte default short name, explicit (even empty) short name, leap default.
        {Kind::Month, R"({"name":"January","index":0,"normalDuration":31})", "January|Jan|0|31|31", 0, ""},
        {Kind::Month, R"({"name":"January","shortName":"","index":0,"normalDuration":31})", "January|January|0|31|31",
         0, ""},
        {Kind::Month, R"({"name":"Mo","index":2,"normalDuration":28,"leapDuration":29})", "Mo|Mo|2|28|29", 0, ""},
        {Kind::Month, R"({"shortName":"Fe","index":1,"normalDuration":28})", "Fe|Fe|1|28|28", 0, ""},
        {Kind::Month, R"({"name":"Ärz","index":0,"normalDuration":30})", "Ärz|Är|0|30|30", 0, ""},
        {Kind::Month, R"({"name":"ÄÖÜ","index":0,"normalDuration":30})", "ÄÖÜ|Ä|0|30|30", 0, ""},
        {Kind::Month, R"({"name":"","index":0,"normalDuration":30})", "", 3, "Month missing name and shortName"},
        {Kind::Month, R"({"name":"M","normalDuration":30})", "", 3, "Month missing index"},
        {Kind::Month, R"({"name":"M","index":0,"leapDuration":30})", "", 3, "Month missing normal uration"},
        // Weekdays.
        {Kind::Weekday, R"({"name":"Sunday","index":0})", "Sunday|Sun|0", 0, ""},
        {Kind::Weekday, R"({"name":"日曜日","index":0})", "日曜日|日|0", 0, ""},
        {Kind::Weekday, R"({"name":"🌞day","index":0})", "🌞day|🌞|0", 0, ""},
        {Kind::Weekday, R"({"index":0})", "", 3, "Weekday missing name and shortName"},
        {Kind::Weekday, R"({"name":"Sunday"})", "", 3, "Weekday missing index"},
    };
    RunCases(std::begin(kCases), std::end(kCases), ReadJson);
}

TEST(OVCalendarParts, XmlReaders)
{
    // XML is read more loosely than JSON. Elements may come in any order, an empty Name stays
    // empty, and an index of "x" reads as 0. Flags go by number, so 2 is true but the word "true"
    // is false. A duration of 9007199254740993 comes back one lower, as it would from a double,
    // whereas JSON keeps it exact. Only an absent element fails, and the first one absent is
    // named: a weekday with just a ShortName reports Name, not Index.
    const PartsCase kCases[] = {
        {Kind::Era,
         "<Era><Name>A.D.</Name><ShortName>AD</ShortName><Index>1</Index><Duration>9007199254740993</Duration>"
         "<IsBackwards>0</IsBackwards><HasLeapYears>2</HasLeapYears></Era>",
         "AD|AD|1|9007199254740992|01", 0, ""},
        {Kind::Era,
         "<X><ShortName>AD</ShortName><Name></Name><Index>x</Index><Duration>-4</Duration>"
         "<IsBackwards>1</IsBackwards><HasLeapYears>true</HasLeapYears></X>",
         "|AD|0|-4|10", 0, ""},
        {Kind::Era, "<Era><ShortName>A</ShortName></Era>", "", 4, "OVEra missing Name element"},
        {Kind::Era, "<Era><Name>A</Name></Era>", "", 4, "OVEra missing ShortName element"},
        {Kind::Era, "<Era><Name>A</Name><ShortName>A</ShortName></Era>", "", 4, "OVEra missing Index element"},
        {Kind::Era, "<Era><Name>A</Name><ShortName>A</ShortName><Index>0</Index></Era>", "", 4,
         "OVEra missing Duration element"},
        {Kind::Era, "<Era><Name>A</Name><ShortName>A</ShortName><Index>0</Index><Duration>1</Duration></Era>", "", 4,
         "OVEra missing IsBackwards element"},
        {Kind::Era,
         "<Era><Name>A</Name><ShortName>A</ShortName><Index>0</Index><Duration>1</Duration>"
         "<IsBackwards>1</IsBackwards></Era>",
         "", 4, "OVEra missing HasLeapYears element"},
        {Kind::Month,
         "<Month><Name>February</Name><ShortName>Feb</ShortName><Index>1</Index>"
         "<DurationInNormalYear>28</DurationInNormalYear><DurationInLeapYear>29</DurationInLeapYear></Month>",
         "February|Feb|1|28|29", 0, ""},
        {Kind::Month, "<Month><ShortName>F</ShortName></Month>", "", 4, "OVMonth missing Name element"},
        {Kind::Month, "<Month><Name>F</Name></Month>", "", 4, "OVMonth missing ShortName element"},
        {Kind::Month, "<Month><Name>F</Name><ShortName>F</ShortName></Month>", "", 4, "OVMonth missing Index element"},
        {Kind::Month, "<Month><Name>F</Name><ShortName>F</ShortName><Index>1</Index></Month>", "", 4,
         "OVMonth missing DurationInNormalYear element"},
        {Kind::Month,
         "<Month><Name>F</Name><ShortName>F</ShortName><Index>1</Index>"
         "<DurationInNormalYear>28</DurationInNormalYear></Month>",
         "", 4, "OVMonth missing DurationInLeapYear element"},
        {Kind::Weekday, "<Weekday><Name></Name><ShortName>Mo</ShortName><Index>1</Index></Weekday>", "|Mo|1", 0, ""},
        {Kind::Weekday, "<Weekday><ShortName>Mo</ShortName></Weekday>", "", 4, "OVWeekday missing Name element"},
        {Kind::Weekday, "<Weekday><Name>Monday</Name><Index>1</Index></Weekday>", "", 4,
         "OVWeekday missing ShortName element"},
        {Kind::Weekday, "<Weekday><Name>Monday</Name><ShortName>Mo</ShortName></Weekday>", "", 4,
         "OVWeekday missing Index element"},
    };
    RunCases(std::begin(kCases), std::end(kCases), ReadXml);
}

TEST(OVCalendarParts, WritersMatchTheStoredForms)
{
    auto february = OVMonth_Auto::Create(1, 28, 29, "February", "Feb");
    // Compared as values, so the order of keys in the expected text does not matter.
    EXPECT_EQ(
        february->ToJson(""),
        ParsePartsJson(R"({"index":1,"leapDuration":29,"name":"February","normalDuration":28,"shortName":"Feb"})"));
    // Compared character by character, so element order, tabs and the closing newline are all part
    // of the stored form.
    EXPECT_EQ(february->ToXml("")->ToString(0),
              "<Month>\n\t<Name>February</Name>\n\t<ShortName>Feb</ShortName>\n\t<Index>1</Index>\n"
              "\t<DurationInNormalYear>28</DurationInNormalYear>\n\t<DurationInLeapYear>29</DurationInLeapYear>\n"
              "</Month>\n");

    // The factory takes index, duration, the backwards flag, the leap year flag, name and short
    // name, in that order.
    auto era = OVEra_Auto::Create(0, 9007199254740992LL, true, false, "BC", "BC");
    const Json::Value json = era->ToJson("");
    EXPECT_EQ(json["duration"].asInt64(), 9007199254740992LL);
    // The flag is a true boolean in JSON, while the XML below writes the same flag as 1 or 0.
    EXPECT_TRUE(json["isBackwards"].isBool());
    EXPECT_EQ(era->ToXml("")->ToString(0),
              "<Era>\n\t<Name>BC</Name>\n\t<ShortName>BC</ShortName>\n\t<Index>0</Index>\n"
              "\t<Duration>9007199254740992</Duration>\n\t<IsBackwards>1</IsBackwards>\n"
              "\t<HasLeapYears>0</HasLeapYears>\n</Era>\n");

    auto weekday = OVWeekday_Auto::Create(6, "Saturday", "Sat");
    EXPECT_EQ(weekday->ToJson(""), ParsePartsJson(R"({"index":6,"name":"Saturday","shortName":"Sat"})"));
    EXPECT_EQ(weekday->ToXml("")->GetName(), "Weekday");
}

// A member the reader does not know, here "colour", must survive reading and writing, so that
// saving a document does not drop data it carried. This is checked for JSON; the XML trips compare
// only the fields that Describe prints.
TEST(OVCalendarParts, FormsRoundTripAndKeepUnknownMembers)
{
    OVDocumentError error;
    auto era = OVEra::FromJson(
        ParsePartsJson(
            R"({"name":"AD","index":1,"duration":10,"isBackwards":false,"hasLeapYears":true,"colour":"red"})"),
        error);
    ASSERT_TRUE(era);
    Json::Value written = era->ToJson("");
    EXPECT_EQ(written["colour"].asString(), "red");
    // Reading the written form again shows that the extra member does not disturb the known ones.
    auto again = OVEra::FromJson(written, error);
    EXPECT_EQ(Describe(again.get()), Describe(era.get()));

    auto xml = era->ToXml("");
    auto fromXml = OVEra::FromXml(*xml, error);
    EXPECT_EQ(Describe(fromXml.get()), Describe(era.get()));

    auto month = OVMonth_Auto::Create(3, 30, 31, "Quartidi", "Qua");
    auto monthBack = OVMonth::FromXml(*month->ToXml(""), error);
    EXPECT_EQ(Describe(monthBack.get()), Describe(month.get()));
    auto weekday = OVWeekday_Auto::Create(2, "Tuesday", "Tue");
    auto weekdayBack = OVWeekday::FromJson(weekday->ToJson(""), error);
    EXPECT_EQ(Describe(weekdayBack.get()), Describe(weekday.get()));
    // One error object is shared by all the reads above and checked once here.
    EXPECT_EQ(error.code, 0);
}

// Each reader converts every member it reads with the JSON library's checked conversions: a
// value of the wrong type in any member, the last one included, throws for the document loader,
// while a number of another kind that converts exactly is read.
TEST(OVCalendarParts, WrongJsonTypesThrowForTheLoader)
{
    // Hides the wider PartsCase inside this test, since a row here needs only the text and whether
    // it throws.
    struct PartsCase {
        const char* json;
        bool throws;
    };
    // 1.0 and 10.0 convert exactly to whole numbers, and 0 and 1 to flags, so the second row reads
    // the same as the first. The string "1", a list and an object do not convert. The last row
    // puts the wrong type in the final member, to show that checking does not stop early.
    const PartsCase kEras[] = {
        {R"({"name":"AD","index":1,"duration":10,"isBackwards":false,"hasLeapYears":true})", false},
        {R"({"name":"AD","index":1.0,"duration":10.0,"isBackwards":0,"hasLeapYears":1})", false},
        {R"({"name":"AD","index":"1","duration":10,"isBackwards":false,"hasLeapYears":true})", true},
        {R"({"name":"AD","index":1,"duration":[10],"isBackwards":false,"hasLeapYears":true})", true},
        {R"({"name":"AD","index":1,"duration":10,"isBackwards":false,"hasLeapYears":{}})", true},
    };
    for (const PartsCase& c : kEras) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        if (c.throws) {
            EXPECT_THROW(OVEra::FromJson(ParsePartsJson(c.json), error), Json::LogicError);
        } else {
            // Both accepted rows describe the same era, so one expected line serves them.
            EXPECT_EQ(Describe(OVEra::FromJson(ParsePartsJson(c.json), error).get()), "AD|AD|1|10|01");
        }
    }
    // The optional leap length is checked as strictly as the required members. 1e10 is a number
    // but lies beyond the largest 32-bit integer, 2147483647, so it throws too.
    const PartsCase kMonths[] = {
        {R"({"name":"May","index":4,"normalDuration":31,"leapDuration":31})", false},
        {R"({"name":"May","index":4,"normalDuration":31,"leapDuration":"31"})", true},
        {R"({"name":"May","index":4,"normalDuration":1e10,"leapDuration":31})", true},
    };
    for (const PartsCase& c : kMonths) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        if (c.throws) {
            EXPECT_THROW(OVMonth::FromJson(ParsePartsJson(c.json), error), Json::LogicError);
        } else {
            EXPECT_EQ(Describe(OVMonth::FromJson(ParsePartsJson(c.json), error).get()), "May|May|4|31|31");
        }
    }
    OVDocumentError error;
    EXPECT_THROW(OVWeekday::FromJson(ParsePartsJson(R"({"name":"Sunday","index":"zero"})"), error), Json::LogicError);
    EXPECT_EQ(Describe(OVWeekday::FromJson(ParsePartsJson(R"({"name":"Sunday","index":0})"), error).get()),
              "Sunday|Sun|0");
}

// A part is already loaded when its factory returns, so each later setter call adds one undo item
// to the attached manager.
TEST(OVCalendarParts, SettersRecordOnlyOnceLoaded)
{
    UndoManager manager;
    manager.EnableRecording();
    auto weekday = OVWeekday_Auto::Create(0, "Sunday", "Sun");
    weekday->SetUndoManager(&manager);
    EXPECT_FALSE(manager.CanUndo());  // the factory recorded nothing
    weekday->SetShortName("Su");
    weekday->SetName("Dominica");
    EXPECT_EQ(manager.GetChangesSinceSave(), 2);
    // Items come back last first: this restores the full name, and the second Undo restores the
    // short name set before it.
    manager.Undo();
    EXPECT_EQ(weekday->GetName(), "Sunday");
    manager.Undo();
    EXPECT_EQ(weekday->GetShortName(), "Sun");
}

// A default short name holds at most three bytes, cut back to a whole character, except that the
// first character is kept even when it is longer.
TEST(OVCalendarParts, DefaultShortNamesNeverCutACharacter)
{
    struct PartsCase {
        const char* name;
        const char* shortName;
    };
    // "Über" gives "Üb" because Ü takes two bytes and b one. In "abÜ" the third byte would split
    // Ü, so "ab" remains. The sun sign alone takes four bytes and is kept whole. The damaged row
    // keeps four of its seven bytes.
    const PartsCase kCases[] = {
        {"", ""},
        {"Ma", "Ma"},
        {"March", "Mar"},
        {"Über", "Üb"},
        {"aÜb", "aÜ"},
        {"abÜ", "ab"},
        {"日本", "日"},
        {"🌞x", "🌞"},
        {"abc", "abc"},
        // Stray continuation bytes (damaged text) stop at the length of the longest character.
        {"\xC3\x80\x80\x80\x80\x80\x80", "\xC3\x80\x80\x80"},
    };
    for (const PartsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarNames::DefaultShortName(c.name), c.shortName);
    }
    // Brackets, bars and outer spaces go, while the space between the words stays.
    EXPECT_EQ(CalendarNames::Clean(" [x|y] (z) "), "xy z");
}
