/*
 * Checks the value type FLData from its constructors to its outside forms: number reading, JSON
 * and XML markup. Expected results mostly stand in literal tables, and a SCOPED_TRACE names the
 * row that failed. The markup round trips write ToMarkup's output through XmlDocument, parse it
 * and hand the root to the FLData readers, so escaping is judged by the real XML layer. The
 * nesting tests hold the readers and the markup writer to one limit, kMaxDepth.
 */
#include "foundation/FLData.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

using FLLibrary::FLData;

namespace {

// Built before any file's ordinary static initialisation, as another library's table of defaults
// may be: a value must not depend on this library's own statics having started.
const FLData kEarlyValues[] __attribute__((init_priority(101))) = {
    FLData(7),
    FLData(true),
    FLData(2.5),
    FLData("text"),
    FLData(FLData::Array{FLData(1)}),
    FLData(FLData::Map{{"a", FLData(1)}}),
};

// Initialisers with priority 101 run before those without one, so a type name copied from an
// ordinary static string would not be constructed yet when these values are built.
TEST(FLDataStatic, ValuesBuiltBeforeTheLibrarysStaticsKeepTheirTypes)
{
    // The loop is bounded by this list alone: an entry added only here would read past the end of
    // kEarlyValues, one added only there would go unchecked.
    const char* const expected[] = {"number", "number", "number", "string", "array", "map"};
    for (size_t index = 0; index < std::size(expected); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(kEarlyValues[index].GetType(), expected[index]);
    }
}

Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    // JsonCpp refuses nesting deeper than stackLimit, 1000 by default. The nesting test needs 5000
    // levels to get through the parser, so that FLData's own limit is what stops them.
    builder["stackLimit"] = 100000;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// The markup placed as the text of an enclosing element, the way dictionary files carry it,
// written out and parsed back by the XML layer.
std::unique_ptr<XmlDocument> RoundTripThroughFile(const FLData& value)
{
    // ToMarkup has already escaped its output, so the element is marked raw; escaping again would
    // turn the tags into plain text and the readers would find no Array or Map child. The mark
    // must be set before the move, which leaves root empty.
    auto root = XmlElement::Create("value", value.ToMarkup());
    root->SetRaw(true);
    XmlDocument written(std::move(root));
    OVDocumentError error;
    auto read = XmlDocument::Parse(written.ToString(), error);
    EXPECT_EQ(error.code, 0) << error.message << "\n" << written.ToString();
    return read;
}

// Follows the first element downwards in a loop, so a very deep value costs no stack. A map ends
// the walk like a scalar.
int DepthOf(const FLData& value)
{
    int depth = 0;
    const FLData* current = &value;
    while (current->TypeRef() == "array" && !current->ArrayRef().empty()) {
        ++depth;
        current = &current->ArrayRef().front();
    }
    // An empty array ends the loop but is itself a level: [[1]] gives 2 from the loop alone, while
    // [[]] gives 1 from the loop plus 1 here.
    return current->TypeRef() == "array" ? depth + 1 : depth;
}

}  // namespace

TEST(FLDataTest, ConstructorsStoreTextTypeAndSetFlag)
{
    struct Case {
        const char* label;
        FLData value;
        const char* text;
        const char* type;
        bool set;
    };
    // Doubles are written with six decimals, so 0.1234567 rounds to 0.123457 and 1e-7 shrinks to
    // 0.000000. The smallest int64 is spelled as a subtraction because 9223372036854775808 does
    // not fit a signed literal that could then be negated.
    const Case cases[] = {
        {"default", FLData(), "", "", false},
        {"std::string", FLData(std::string("a b")), "a b", "string", true},
        {"char*", FLData("x"), "x", "string", true},
        {"null char*", FLData(static_cast<const char*>(nullptr)), "", "string", true},
        {"int", FLData(-42), "-42", "number", true},
        {"unsigned", FLData(4294967295u), "4294967295", "number", true},
        {"int64", FLData(int64_t{-9223372036854775807LL - 1}), "-9223372036854775808", "number", true},
        {"long long", FLData(1234567890123LL), "1234567890123", "number", true},
        {"double 2.5", FLData(2.5), "2.500000", "number", true},
        {"double 3", FLData(3.0), "3.000000", "number", true},
        {"double rounds", FLData(0.1234567), "0.123457", "number", true},
        {"double tiny", FLData(1e-7), "0.000000", "number", true},
        {"double negative", FLData(-1234.5), "-1234.500000", "number", true},
        {"double large", FLData(1e20), "100000000000000000000.000000", "number", true},
        {"bool true", FLData(true), "1", "number", true},
        {"bool false", FLData(false), "0", "number", true},
        {"array", FLData(FLData::Array{FLData("a")}), "", "array", true},
        {"map", FLData(FLData::Map{{"k", FLData(1)}}), "", "map", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.GetValue(), c.text);
        EXPECT_EQ(c.value.GetType(), c.type);
        // Text alone cannot tell an unset value from an empty one: the default and the null char*
        // both read as an empty text, and of these two only the second is set.
        EXPECT_EQ(c.value.HasValue(), c.set);
    }
}

TEST(FLDataTest, CopiesAreDeepAndSetMapKeepsText)
{
    FLData inner(FLData::Map{{"x", FLData("1")}});
    FLData outer(FLData::Array{inner, FLData("s")});
    FLData copy = outer;
    const FLData& same = copy;
    copy = same;  // self-assignment changes nothing
    FLData::Array elements = copy.GetArray();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].GetMap().at("x").GetValue(), "1");
    // A value takes one of its own elements: the element is copied before the value lets go.
    copy = copy.ArrayRef()[0];
    EXPECT_EQ(copy.GetType(), "map");
    EXPECT_EQ(copy.MapRef().at("x").GetValue(), "1");
    EXPECT_TRUE(copy.ArrayRef().empty());
    EXPECT_EQ(outer.ArrayRef().size(), 2u);

    FLData text("keep");
    // SetMap and SetType replace the type but leave the text, so "keep" survives both. This
    // matters to equality, which looks at the text even when the type is map.
    text.SetMap({{"k", FLData(2)}});
    EXPECT_EQ(text.GetType(), "map");
    EXPECT_EQ(text.GetValue(), "keep");
    EXPECT_EQ(text.GetMap().size(), 1u);

    text.SetType("custom");
    EXPECT_EQ(text.GetType(), "custom");
    EXPECT_EQ(text.GetValue(), "keep");
}

TEST(FLDataTest, NumberGettersReadLikeTheCLibrary)
{
    struct Case {
        const char* text;
        int32_t asInt;
        int64_t asInt64;
        double asDouble;
        bool asBool;
    };
    // A text is read up to the first character that cannot belong to the number. Integers out of
    // range give 0, not the nearest limit: 99999999999 is 0 as int32 but intact as int64. GetBool
    // follows the int32 reading, so that text and .5 are false. The integer getters stop at the x
    // of 0x10 and give 0, while the double is 16; -0x1.8p1 is -1.5 times 2. A double overflow such
    // as 1e999 gives 0.
    const Case cases[] = {
        {"42", 42, 42, 42.0, true},
        {" 42abc", 42, 42, 42.0, true},
        {"\t\n+7x", 7, 7, 7.0, true},
        {"-13", -13, -13, -13.0, true},
        {"+-5", 0, 0, 0.0, false},
        {"abc", 0, 0, 0.0, false},
        {"", 0, 0, 0.0, false},
        {"0", 0, 0, 0.0, false},
        {"2", 2, 2, 2.0, true},
        {"true", 0, 0, 0.0, false},
        {"yes", 0, 0, 0.0, false},
        {"99999999999", 0, 99999999999LL, 99999999999.0, false},
        {"99999999999999999999", 0, 0, 99999999999999999999.0, false},
        {"2.75", 2, 2, 2.75, true},
        {"1e3", 1, 1, 1000.0, true},
        {".5", 0, 0, 0.5, false},
        {"0x10", 0, 0, 16.0, false},
        {"-0x1.8p1", 0, 0, -3.0, false},
        {"1e999", 1, 1, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FLData value{std::string(c.text)};
        EXPECT_EQ(value.GetInt(), c.asInt);
        EXPECT_EQ(value.GetInt64(), c.asInt64);
        EXPECT_DOUBLE_EQ(value.GetDouble(), c.asDouble);
        EXPECT_FLOAT_EQ(value.GetFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(value.GetBool(), c.asBool);
    }
    EXPECT_FALSE(FLData().GetBool());
    EXPECT_TRUE(FLData(true).GetBool());
    EXPECT_FALSE(FLData(false).GetBool());
    // The word inf is accepted as infinity, unlike a number that overflows: 1e39 exceeds float's
    // maximum of about 3.4e38 and gives 0.
    EXPECT_TRUE(std::isinf(FLData("inf").GetDouble()));
    EXPECT_EQ(FLData("1e39").GetFloat(), 0.0f);  // beyond float's range
}

// German uses a comma as the decimal separator. Code that followed the locale would write 2,500000
// and would stop reading 0.25 at the point, giving 0.
TEST(FLDataTest, NumbersIgnoreACommaDecimalLocale)
{
    // setlocale returns a pointer to text that a later call may overwrite, so the name is copied
    // before the switch.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    const std::string text = FLData(2.5).GetValue();
    const double read = FLData("0.25").GetDouble();
    const float readFloat = FLData("1.5").GetFloat();
    // The results are taken under the German locale, and the old one is put back before the checks
    // so that later tests do not run under it.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, "2.500000");
    EXPECT_EQ(read, 0.25);
    EXPECT_EQ(readFloat, 1.5f);
}

// Two arrays with different elements both have an empty text and so are equal. The string 1 equals
// the int 1 but not the double, whose text is 1.000000.
TEST(FLDataTest, EqualityComparesValueTextsOnly)
{
    EXPECT_TRUE(FLData("1") == FLData(1));
    EXPECT_TRUE(FLData(FLData::Array{FLData("a")}) == FLData(FLData::Array{FLData("b"), FLData("c")}));
    EXPECT_TRUE(FLData(FLData::Map{}) == FLData(FLData::Array{}));
    EXPECT_FALSE(FLData("1") == FLData(1.0));
    EXPECT_TRUE(FLData("1") != FLData("2"));
}

TEST(FLDataTest, ToJsonChoosesTheKindByTypeName)
{
    struct Case {
        const char* type;
        const char* text;
        const char* json;  // compact JSON of the result
    };
    // The names int, int64, float, double and bool convert the text through the number reading, so
    // abc becomes 0. The other names here give a JSON string, including number, the type the
    // numeric constructors assign, so 5 comes out quoted.
    const Case cases[] = {
        {"int", " 42", "42"},      {"int64", "-9000000000", "-9000000000"},
        {"int", "abc", "0"},       {"double", "2.5", "2.5"},
        {"float", "0.25", "0.25"}, {"double", "abc", "0.0"},
        {"bool", "0", "false"},    {"bool", "3", "true"},
        {"number", "5", "\"5\""},  {"string", "x", "\"x\""},
        {"", "y", "\"y\""},        {"Int", "7", "\"7\""},  // names compare case-sensitively
    };
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        FLData value{std::string(c.text)};
        value.SetType(c.type);
        EXPECT_EQ(Json::writeString(writer, value.ToJson()), c.json);
        EXPECT_EQ(Json::writeString(writer, value.ToJsonScalar()), c.json);
    }

    FLData three(3.0);
    EXPECT_EQ(three.ToJson(), Json::Value("3.000000"));

    FLData map(FLData::Map{{"b", FLData(FLData::Array{FLData(1), FLData("x")})}, {"a", FLData(true)}});
    EXPECT_EQ(Json::writeString(writer, map.ToJson()), R"({"a":"1","b":["1","x"]})");
    // The scalar form does not descend into containers; it gives the map's own text, which is
    // empty.
    EXPECT_EQ(map.ToJsonScalar(), Json::Value(""));
}

TEST(FLDataTest, FromJsonReadsEveryKindOfValue)
{
    struct Case {
        const char* json;
        const char* text;
        const char* type;
    };
    // Whole numbers that fit int64 are written without decimals, so 2.0 becomes 2.
    // 18446744073709551615 does not fit; as a double it rounds to 18446744073709551616, and it is
    // written with six decimals. A null becomes an empty string that still counts as set.
    const Case cases[] = {
        {"5", "5", "number"},
        {"-5", "-5", "number"},
        {"2.0", "2", "number"},
        {"1e18", "1000000000000000000", "number"},
        {"9223372036854775807", "9223372036854775807", "number"},
        {"18446744073709551615", "18446744073709551616.000000", "number"},
        {"0.1234567", "0.123457", "number"},
        {"true", "1", "number"},
        {"false", "0", "number"},
        {"\"text\"", "text", "string"},
        {"null", "", "string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        FLData value = FLData::FromJson(ParseJson(c.json));
        EXPECT_EQ(value.GetValue(), c.text);
        EXPECT_EQ(value.GetType(), c.type);
        EXPECT_TRUE(value.HasValue());
    }

    FLData object = FLData::FromJson(ParseJson(R"({"n":5,"b":true,"list":[1,"a",{"k":null}]})"));
    ASSERT_EQ(object.GetType(), "map");
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // Reading and writing back does not restore the kinds: 5 and true both became type number,
    // which is written as a string, and null became an empty text.
    EXPECT_EQ(Json::writeString(writer, object.ToJson()), R"({"b":"1","list":["1","a",{"k":""}],"n":"5"})");

    EXPECT_EQ(FLData::FromJsonArray(ParseJson("[1,2]")).GetArray().size(), 2u);
    EXPECT_EQ(FLData::FromJsonObject(ParseJson(R"({"a":1})")).GetMap().size(), 1u);
    // The typed entry points given the other kind yield an empty container, never an abort.
    EXPECT_EQ(FLData::FromJsonArray(ParseJson(R"({"a":1})")).GetType(), "array");
    EXPECT_TRUE(FLData::FromJsonArray(ParseJson(R"({"a":1})")).GetArray().empty());
    EXPECT_TRUE(FLData::FromJsonObject(ParseJson("[1]")).GetMap().empty());
}

TEST(FLDataTest, MarkupEscapesTextKeysAndTypeNames)
{
    FLData odd("v");
    odd.SetType("a\"b<c");
    FLData value(FLData::Array{
        FLData("Tom & Jerry"),
        FLData(FLData::Map{{"<k>", FLData(1)}, {"B", FLData("x")}, {"a", FLData(FLData::Array{})}}),
        odd,
        FLData(FLData::Map{}),
    });
    EXPECT_EQ(value.ToMarkup(),
              "<Array>"
              "<ArrayItem type=\"string\">Tom &amp; Jerry</ArrayItem>"
              "<ArrayItem type=\"map\"><Map>"
              "<MapItem><key>&lt;k&gt;</key><value type=\"number\">1</value></MapItem>"
              "<MapItem><key>B</key><value type=\"string\">x</value></MapItem>"
              "<MapItem><key>a</key><value type=\"array\"><Array></Array></value></MapItem>"
              "</Map></ArrayItem>"
              "<ArrayItem type=\"a&quot;b&lt;c\">v</ArrayItem>"
              "<ArrayItem type=\"map\"><Map></Map></ArrayItem>"
              "</Array>");
    EXPECT_EQ(FLData("a<b").ToMarkup(), "a&lt;b");
    EXPECT_EQ(FLData().ToMarkup(), "");

    auto read = RoundTripThroughFile(value);
    ASSERT_NE(read, nullptr);
    FLData back = FLData::FromArrayMarkup(*read->GetRoot());
    // Markup is compared because operator== would see two arrays as equal whatever they hold.
    EXPECT_EQ(back.ToMarkup(), value.ToMarkup());
    FLData::Array elements = back.GetArray();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].GetValue(), "Tom & Jerry");
    EXPECT_EQ(elements[1].GetMap().count("<k>"), 1u);
    EXPECT_EQ(elements[1].GetMap().at("<k>").GetType(), "number");
    EXPECT_EQ(elements[2].GetType(), "a\"b<c");
    EXPECT_EQ(elements[3].GetType(), "map");
}

// Texts the XML reader would change if they stood in the file as they are: white space alone is
// dropped, a carriage return becomes a line feed, a zero byte ends the file.
TEST(FLDataTest, MarkupKeepsTextsTheReaderWouldChange)
{
    struct Case {
        const char* label;
        std::string text;
        std::string markup;  // of the text as a scalar
        std::string read;    // what comes back out of a file
    };
    // A text of white space alone has its characters written as numeric references, while spaces
    // beside other characters stay as they are. A zero byte becomes a question mark and does not
    // come back; its row passes the length 3 because a plain char pointer would end at the zero.
    const Case cases[] = {
        {"one space", " ", "&#32;", " "},
        {"white space only", " \t\n", "&#32;&#9;&#10;", " \t\n"},
        {"spaces around text", "  a  ", "  a  ", "  a  "},
        {"carriage return", "a\r\nb\r", "a&#13;\nb&#13;", "a\r\nb\r"},
        {"lone carriage return", "\r", "&#13;", "\r"},
        {"zero byte", std::string("a\0b", 3), "a?b", "a?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FLData(c.text).ToMarkup(), c.markup);
        FLData typed("v");
        typed.SetType(c.text);
        // The same text serves as an element's text, as a map key and as a type name, so the three
        // places where ToMarkup writes text must treat it alike.
        const FLData value(FLData::Array{FLData(c.text), FLData(FLData::Map{{c.text, typed}})});
        auto read = RoundTripThroughFile(value);
        ASSERT_NE(read, nullptr);
        const FLData::Array back = FLData::FromArrayMarkup(*read->GetRoot()).GetArray();
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].GetValue(), c.read);
        ASSERT_EQ(back[1].GetMap().size(), 1u);
        EXPECT_EQ(back[1].GetMap().begin()->first, c.read);
        EXPECT_EQ(back[1].GetMap().begin()->second.GetType(), c.read);
    }
}

TEST(FLDataTest, MapMarkupReadsBackAndLaterDuplicateKeyWins)
{
    FLData map(FLData::Map{{"x", FLData(FLData::Map{{"y", FLData("z")}})}});
    auto read = RoundTripThroughFile(map);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FLData::FromMapMarkup(*read->GetRoot()).ToMarkup(), map.ToMarkup());

    OVDocumentError error;
    auto doc = XmlDocument::Parse(
        "<?xml version=\"1.0\"?><value><Map>"
        "<MapItem><key>k</key><value type=\"string\">first</value></MapItem>"
        "<MapItem><key>k</key><value type=\"string\">second</value></MapItem>"
        "</Map></value>",
        error);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(FLData::FromMapMarkup(*doc->GetRoot()).GetMap().at("k").GetValue(), "second");
}

// Markup the program never writes: every missing piece is read as empty or its item skipped,
// so what is read is what the next save writes.
TEST(FLDataTest, MalformedMarkupSkipsIncompleteItems)
{
    struct Case {
        const char* label;
        const char* inner;  // children of the enclosing element
        bool asMap;
        const char* expected;  // ToMarkup of what is read
    };
    // An item lacking its type, key or value disappears, but its siblings are kept. A key element
    // that is present but empty counts as a key. An item typed as array without an Array child
    // becomes an empty array, and its stray text is dropped.
    const Case cases[] = {
        {"no Array child", "<Other/>", false, "<Array></Array>"},
        {"no Map child", "<Array/>", true, "<Map></Map>"},
        {"ArrayItem without type", "<Array><ArrayItem>x</ArrayItem><ArrayItem type=\"string\">y</ArrayItem></Array>",
         false, "<Array><ArrayItem type=\"string\">y</ArrayItem></Array>"},
        {"other children ignored",
         "<Array><Junk type=\"string\">j</Junk><ArrayItem type=\"number\">1</ArrayItem></Array>", false,
         "<Array><ArrayItem type=\"number\">1</ArrayItem></Array>"},
        {"nested array without Array", "<Array><ArrayItem type=\"array\">text</ArrayItem></Array>", false,
         "<Array><ArrayItem type=\"array\"><Array></Array></ArrayItem></Array>"},
        {"MapItem without key", "<Map><MapItem><value type=\"string\">v</value></MapItem></Map>", true, "<Map></Map>"},
        {"MapItem without value", "<Map><MapItem><key>k</key></MapItem></Map>", true, "<Map></Map>"},
        {"value without type", "<Map><MapItem><key>k</key><value>v</value></MapItem></Map>", true, "<Map></Map>"},
        {"empty key kept", "<Map><MapItem><key/><value type=\"string\">v</value></MapItem></Map>", true,
         "<Map><MapItem><key></key><value type=\"string\">v</value></MapItem></Map>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OVDocumentError error;
        auto doc = XmlDocument::Parse(std::string("<?xml version=\"1.0\"?><value>") + c.inner + "</value>", error);
        ASSERT_NE(doc, nullptr) << error.message;
        FLData read = c.asMap ? FLData::FromMapMarkup(*doc->GetRoot()) : FLData::FromArrayMarkup(*doc->GetRoot());
        EXPECT_EQ(read.ToMarkup(), c.expected);
        EXPECT_TRUE(read.HasValue());
    }
}

// Hostile input must not be able to exhaust the stack: the readers stop at kMaxDepth.
TEST(FLDataTest, DeepNestingIsCutOffAtTheLimit)
{
    auto nestedJson = [](int depth) {
        return ParseJson(std::string(static_cast<size_t>(depth), '[') + "1" +
                         std::string(static_cast<size_t>(depth), ']'));
    };
    FLData out;
    // The limit is inclusive: kMaxDepth arrays pass, and one more makes the checked reader return
    // false.
    EXPECT_TRUE(FLData::FromJsonChecked(nestedJson(FLData::kMaxDepth), out));
    EXPECT_EQ(DepthOf(out), FLData::kMaxDepth);
    EXPECT_FALSE(FLData::FromJsonChecked(nestedJson(FLData::kMaxDepth + 1), out));

    FLData cut = FLData::FromJson(nestedJson(5000));
    EXPECT_EQ(DepthOf(cut), FLData::kMaxDepth + 1);  // the last level is present but empty

    // A tree built in memory, far deeper than any parser would deliver.
    auto root = XmlElement::Create("value");
    XmlElement* at = root.get();
    // Each pass adds one array level made of two elements, an Array and an ArrayItem typed as
    // array, so the tree ends up 40000 elements deep below the root.
    for (int i = 0; i < 20000; ++i) {
        at = at->AddChild("Array");
        at = at->AddChild("ArrayItem");
        at->AddAttribute("type", "array");
    }
    FLData fromMarkup = FLData::FromArrayMarkup(*root);
    EXPECT_EQ(DepthOf(fromMarkup), FLData::kMaxDepth + 1);
    EXPECT_FALSE(FLData::FromMarkupChecked(*root, "array", out));
}

// Whatever is held in memory, the markup written stays within what the XML reader opens and the
// markup readers accept: containers below the limit are left out, their siblings stay.
TEST(FLDataTest, MarkupOfDeepValuesStopsAtTheLimit)
{
    FLData deep("leaf");
    for (int i = 0; i < FLData::kMaxDepth + 30; ++i) {
        // Layers alternate: an even pass wraps the value in an array beside the scalar s, an odd
        // pass in a map. Both kinds of container therefore have to count towards the one limit.
        deep = (i % 2 == 0) ? FLData(FLData::Array{deep, FLData("s")}) : FLData(FLData::Map{{"k", deep}});
    }
    auto read = RoundTripThroughFile(FLData(FLData::Array{deep}));
    ASSERT_NE(read, nullptr);
    FLData back;
    ASSERT_TRUE(FLData::FromMarkupChecked(*read->GetRoot(), "array", back));

    int depth = 0;
    const FLData* at = &back;
    const FLData* innermost = at;
    while (at != nullptr) {
        ++depth;
        innermost = at;
        const FLData* next = nullptr;
        // DepthOf cannot follow maps, so this loop walks both kinds. A first element of type
        // string is the sibling s moved to the front, which means the nested container was left
        // out and this array is the innermost.
        if (at->TypeRef() == "array" && !at->ArrayRef().empty() && at->ArrayRef().front().TypeRef() != "string") {
            next = &at->ArrayRef().front();
        } else if (at->TypeRef() == "map" && !at->MapRef().empty()) {
            next = &at->MapRef().begin()->second;
        }
        at = next;
    }
    // Exactly kMaxDepth containers are written, the outer array included. If the innermost is a
    // map, its only entry went with the container it held; if an array, s remains.
    EXPECT_EQ(depth, FLData::kMaxDepth);
    EXPECT_TRUE(innermost->TypeRef() == "map" ? innermost->MapRef().empty()
                                              : innermost->ArrayRef().size() == 1u);  // the scalar sibling stays
}
