#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "foundation/Guid.h"
#include "foundation/StyledJson.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string LibraryText(const Json::Value& value)
{
    Json::StyledWriter writer;
    return writer.write(value);
}
#pragma GCC diagnostic pop

Json::Value ParseStyled(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// Where two texts first differ (npos when equal): a failure then names a place in a text of
// megabytes instead of printing both.
size_t FirstDifference(const std::string& a, const std::string& b)
{
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return left == a.end() && right == b.end() ? std::string::npos : static_cast<size_t>(left - a.begin());
}

// The library's styled writer is the oracle: every layout rule and scalar form must give its
// bytes.
TEST(StyledJson, WritesWhatTheLibrarysStyledWriterWrites)
{
    Json::Value margin23(Json::arrayValue);
    Json::Value margin24(Json::arrayValue);
    Json::Value margin25(Json::arrayValue);
    for (int i = 0; i < 23; ++i)
        margin23.append(i % 10);
    margin24 = margin23;
    margin24.append(1);
    margin25 = margin24;
    margin25.append(2);
    Json::Value longWords(Json::arrayValue);
    for (int i = 0; i < 6; ++i)
        longWords.append("word number " + std::to_string(i));

    const char* const texts[] = {
        "{}",
        "[]",
        "null",
        "\"top\"",
        "{\"a\":{},\"b\":[],\"c\":[[]],\"d\":[{}],\"e\":[{\"x\":1}],\"f\":[[1,2],[3]]}",
        "{\"n\":[0.1,1e300,-0.0,1.5,3,-7,18446744073709551615,-9223372036854775808,2.2250738585072014e-308]}",
        "{\"s\":[\"quote \\\" back \\\\ slash / tab \\t nl \\n cr \\r ff \\f bs \\b ctl \\u0001\"]}",
        "{\"u\":\"\\u00e9t\\u00e9 \\u65e5\\u672c \\ud83d\\ude00 plain\",\"\\u00e9cl\\u00e9\":true,\"b\":false}",
        "{\"events\":[{\"guid\":\"A\",\"tags\":[\"x\",\"y\"],\"values\":{\"p\":1}},{\"guid\":\"B\",\"tags\":[]}]}",
        "[1,[2,[3,[4,{}]]],{\"k\":[{\"l\":[null,true]}]}]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Json::Value value = ParseStyled(text);
        EXPECT_EQ(WriteStyledJson(value), LibraryText(value));
    }

    Json::Value built;
    built["margin23"] = margin23;
    built["margin24"] = margin24;
    built["margin25"] = margin25;
    built["longWords"] = longWords;
    built["invalid"] = std::string("bad \xC3 end \xFF\xFE x");
    built["zero"] = std::string("before\0after", 12);
    built[std::string("key\0zero", 8)] = 1;
    built["max"] = std::numeric_limits<int64_t>::max();
    built["nested"]["deeper"]["deepest"] = Json::Value(Json::arrayValue);
    built["nested"]["list"].append(built["margin23"]);
    EXPECT_EQ(WriteStyledJson(built), LibraryText(built));
    built.removeMember("zero");
    built.removeMember(std::string("key\0zero", 8));
    EXPECT_EQ(WriteStyledJson(built), LibraryText(built));
}

// The library's text of `element` as the one element of a top-level array member, from its "{"
// to its "}": what WriteStyledJsonArrayElement and StyledJsonWriter must make of it.
std::string LibraryElementText(const Json::Value& element)
{
    Json::Value whole(Json::objectValue);
    whole["events"].append(element);
    const std::string text = LibraryText(whole);
    const std::string head = "{\n   \"events\" : [\n      ";
    const std::string tail = "\n   ]\n}\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_GE(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// An object written from its stored members and its own, merged: every member lands where the
// library's key order puts it, its own replace or drop the stored ones of their names, and the
// others pass through; the object is empty only when nothing is left.
TEST(StyledJsonWriter, ObjectMergesStoredMembersInKeyOrder)
{
    static constexpr std::array<std::string_view, 3> kKeys{"b", "d", "f"};
    struct Case {
        const char* name;
        const char* stored;
        uint32_t written;
        uint32_t dropped;
    };
    const Case cases[] = {
        {"nothing stored", "null", 7, 0},
        {"stored before, between and after", R"({"a": 1, "c": [], "e": {}, "g": [{"x": null}]})", 7, 0},
        {"own ones replace stored ones", R"({"b": "old", "d": {"deep": [1, 2]}, "f": false})", 7, 0},
        {"one not written passes through", R"({"b": 1, "f": [1, 2.5]})", 3, 0},
        {"one dropped is left out", R"({"a": 0, "d": "gone"})", 5, 2},
        {"all dropped leaves nothing", R"({"b": 1, "d": 2})", 0, 3},
        {"none written, one passes", R"({"d": 2})", 0, 1},
        {"none written, nothing stored", "{}", 0, 0},
        {"keys near ours", R"({"": 1, "B": 2, "bb": 3, "c\u00e9": 4, "d\u0001": 5, "\u00e9": 6, "ff": 7})", 7, 0},
    };
    StyledJsonWriter writer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value stored = ParseStyled(c.stored);
        // The value the members stand for, made as a value would be.
        Json::Value object = stored.isObject() ? stored : Json::Value(Json::objectValue);
        const Json::Value own[] = {Json::Value("q\"\\\n\t\x01 \xE2\x80\xA8 \xC3\xA9"),
                                   Json::Value(std::numeric_limits<int64_t>::min()), Json::Value(-0.1)};
        for (size_t index = 0; index < kKeys.size(); ++index) {
            const std::string key(kKeys[index]);
            if ((c.written >> index) & 1U) {
                object[key] = own[index];
            } else if ((c.dropped >> index) & 1U) {
                object.removeMember(key);
            }
        }
        Json::Value element;
        element["k"] = object;
        element["z"] = 1;

        writer.StartElement();
        writer.BeginObject();
        writer.Key("k");
        writer.Object(stored, kKeys, c.written, c.dropped, [&writer](size_t index) {
            switch (index) {
                case 0:
                    writer.String("q\"\\\n\t\x01 \xE2\x80\xA8 \xC3\xA9");
                    break;
                case 1:
                    writer.Integer(std::numeric_limits<int64_t>::min());
                    break;
                default:
                    writer.Real(-0.1);
                    break;
            }
        });
        writer.Key("z");
        writer.Integer(1);
        writer.EndObject();
        std::string_view text;
        EXPECT_TRUE(writer.FinishElement(text));
        EXPECT_EQ(text, LibraryElementText(element));
    }
}

// Strings, scalars and containers written one by one make the library's text: an array of
// strings on one line while it fits the margin and below 25 elements, else one per line;
// escapes, non-ASCII, numbers at their limits; arrays of objects and empty containers nested.
TEST(StyledJsonWriter, WritesTheLibrarysLayoutOfEachValue)
{
    const std::string longest(67, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> strings;
    };
    const Case cases[] = {
        {"none", {}},
        {"one", {"a"}},
        {"24 short", std::vector<std::string>(24, "t")},
        {"25 short", std::vector<std::string>(25, "t")},
        {"one just inside the margin", {longest}},
        {"one reaching the margin", {longest + "x"}},
        {"two reaching the margin", {std::string(32, 'y'), std::string(32, 'z')}},
        {"escapes and non-ASCII",
         {"", "\"q\"", "back\\slash", "\xC3\xA9t\xC3\xA9", "\xE2\x80\xA8", "\xF0\x9F\x98\x80"}},
        {"control characters", {"\x01\x1f\x7f", "tab\there", "cr\rnl\n"}},
    };
    StyledJsonWriter writer;
    const Guid id("0123abcd-4567-89ef-0123-456789abcdef");
    // Longer than any Guid the program makes: its text goes the long way.
    const Guid longId(std::string(100, '7'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value element;
        element["a"] = Json::Value(Json::arrayValue);
        element["b"] = Json::Value(Json::objectValue);
        element["c"].append(ParseStyled(R"({"x": 1})"));
        element["c"].append(ParseStyled(R"({"y": {"z": []}})"));
        element["d"] = id.ToString();
        element["d2"] = longId.ToString();
        element["e"] = Json::Value(std::numeric_limits<int64_t>::max());
        element["f"] = 1e300;
        element["g"] = true;
        element["h"] = ParseStyled(R"({"kept": [1, "two", {"three": 3.25}]})");
        Json::Value& strings = element["tags"] = Json::Value(Json::arrayValue);
        for (const std::string& string : c.strings) {
            strings.append(string);
        }
        element["u"] = 0.5f;

        writer.StartElement();
        writer.BeginObject();
        writer.Key("a");
        writer.EmptyArray();
        writer.Key("b");
        writer.EmptyObject();
        writer.Key("c");
        writer.BeginArray();
        writer.NextElement();
        writer.BeginObject();
        writer.Key("x");
        writer.Integer(1);
        writer.EndObject();
        writer.NextElement();
        writer.BeginObject();
        writer.Key("y");
        writer.BeginObject();
        writer.Key("z");
        writer.EmptyArray();
        writer.EndObject();
        writer.EndObject();
        writer.EndArray();
        writer.Key("d");
        writer.GuidText(id);
        writer.Key("d2");
        writer.GuidText(longId);
        writer.Key("e");
        writer.Integer(std::numeric_limits<int64_t>::max());
        writer.Key("f");
        writer.Real(1e300);
        writer.Key("g");
        writer.Bool(true);
        writer.Key("h");
        writer.Value(element["h"]);
        writer.Key("tags");
        writer.Strings(c.strings);
        writer.Key("u");
        writer.Real(0.5f);
        writer.EndObject();
        std::string_view text;
        EXPECT_TRUE(writer.FinishElement(text));
        EXPECT_EQ(text, LibraryElementText(element));
    }

    // A zero byte, in a text or in a stored key, is left to the library.
    const std::string zero("before\0after", 12);
    writer.StartElement();
    writer.BeginObject();
    writer.Key("t");
    writer.Strings({"a", zero});
    writer.EndObject();
    std::string_view ignored;
    EXPECT_FALSE(writer.FinishElement(ignored));
    Json::Value stored;
    stored[zero] = 1;
    writer.StartElement();
    writer.Object(stored, std::array<std::string_view, 1>{"k"}, 1, 0, [&writer](size_t) { writer.Integer(1); });
    EXPECT_FALSE(writer.FinishElement(ignored));
    // The next element starts clean.
    writer.StartElement();
    writer.BeginObject();
    writer.Key("k");
    writer.String("v");
    writer.EndObject();
    EXPECT_TRUE(writer.FinishElement(ignored));
    EXPECT_EQ(ignored, LibraryElementText(ParseStyled(R"({"k": "v"})")));
}
}  // namespace

// An array member whose elements are made one at a time gives the bytes the library writes for
// the whole value; elements it cannot lay out alone (not a non-empty object, a zero byte) are
// refused, so the caller can write the whole value instead.
TEST(StyledJson, ArrayMadeElementByElementWritesTheWholeValuesText)
{
    auto elements = [](int count) {
        Json::Value list(Json::arrayValue);
        for (int i = 0; i < count; ++i) {
            Json::Value element;
            element["guid"] = "E" + std::to_string(i);
            element["tags"] = ParseStyled(i % 2 ? "[\"a\", \"b\"]" : "[]");
            element["values"] = ParseStyled("[{\"property\": \"P\", \"value\": \"\\u00e9\"}]");
            list.append(element);
        }
        return list;
    };
    struct Case {
        const char* name;
        const char* object;
        int count;
    };
    // 0 and 1 elements, and enough for the text's room to be estimated from the first ones.
    const Case cases[] = {
        {"empty", "{\"events\": [], \"fileVersion\": 2}", 0},
        {"one", "{\"a\": [1, 2], \"events\": [], \"z\": {\"events\": [{\"k\": 1}]}}", 1},
        {"many", "{\"dependencies\": [{\"from\": \"x\"}], \"events\": [], \"tags\": [\"t\"]}", 200},
        {"only", "{\"events\": []}", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value whole = ParseStyled(c.object);
        whole["events"] = elements(c.count);
        const Json::Value& made = whole["events"];
        Json::ArrayIndex next = 0;
        const StyledJsonArrayMember array{"events", static_cast<size_t>(c.count), [&] { return made[next++]; }};
        std::string text = "left over";
        EXPECT_TRUE(WriteStyledJsonWithArray(ParseStyled(c.object), array, text));
        EXPECT_EQ(text, LibraryText(whole));
        EXPECT_EQ(next, static_cast<Json::ArrayIndex>(c.count));
    }

    const Json::Value refused[] = {Json::Value(Json::objectValue), Json::Value(3),
                                   ParseStyled("{\"title\": \"before\\u0000after\"}")};
    for (const Json::Value& element : refused) {
        SCOPED_TRACE(element.toStyledString());
        const StyledJsonArrayMember array{"events", 1, [&] { return element; }};
        std::string text;
        EXPECT_FALSE(WriteStyledJsonWithArray(ParseStyled("{\"events\": []}"), array, text));
    }
}

// Elements written one by one and joined again make the library's text of the whole value:
// nested arrays short and long, escapes, numbers of every kind, empty members.
TEST(StyledJson, ElementTextsJoinIntoTheWholeText)
{
    const char* const elements[] = {
        "{\"guid\": \"A\", \"tags\": [], \"values\": [{\"property\": \"P\", \"value\": \"\\u00e9\\\"\"}]}",
        "{\"guid\": \"B\", \"n\": [1, -2, 3.5, 1e300, 18446744073709551615], \"o\": {}, \"t\": [\"a\", \"b\"]}",
        "{\"long\": [\"aaaaaaaaaaaaaaaaaaaa\", \"bbbbbbbbbbbbbbbbbbbb\", \"cccccccccccccccccccc\", \"dd\"]}",
        "{\"deep\": {\"deeper\": [{\"x\": null, \"y\": true}, [], [[1], {\"z\": false}]]}}",
    };
    Json::Value whole = ParseStyled("{\"a\": [1, 2], \"events\": [], \"z\": {\"events\": [{\"k\": 1}]}}");
    std::vector<std::string> texts;
    for (const char* element : elements) {
        SCOPED_TRACE(element);
        whole["events"].append(ParseStyled(element));
        std::string text = "left over";
        EXPECT_TRUE(WriteStyledJsonArrayElement(ParseStyled(element), text));
        texts.push_back(text);
    }
    size_t next = 0;
    StyledJsonArrayMember array{"events", texts.size(), nullptr, [&] { return std::string_view(texts[next++]); }};
    std::string text;
    EXPECT_TRUE(WriteStyledJsonWithArray(
        ParseStyled("{\"a\": [1, 2], \"events\": [], \"z\": {\"events\": [{\"k\": 1}]}}"), array, text));
    EXPECT_EQ(text, LibraryText(whole));
    EXPECT_EQ(next, texts.size());

    // One string reused for every element, in reverse order: each text replaces the one before,
    // longer or shorter.
    std::string reused;
    for (size_t index = std::size(elements); index-- > 0;) {
        SCOPED_TRACE(elements[index]);
        EXPECT_TRUE(WriteStyledJsonArrayElement(ParseStyled(elements[index]), reused));
        EXPECT_EQ(reused, texts[index]);
    }

    for (const char* refused : {"{}", "3", "[{\"a\": 1}]", "{\"title\": \"before\\u0000after\"}"}) {
        SCOPED_TRACE(refused);
        std::string ignored;
        EXPECT_FALSE(WriteStyledJsonArrayElement(ParseStyled(refused), ignored));
    }
}

// The text given in pieces is the library's text of the whole value, made of several pieces
// none of which holds most of it; a refused piece ends the writing, and a text the layout cannot
// reproduce (a zero byte in an element or in a member after the array) is reported as such.
TEST(StyledJson, TextInPiecesIsTheWholeTextNeverHeldWhole)
{
    // About 3 MB of elements and 1.3 MB of a member before them.
    const int count = 12000;
    Json::Value whole = ParseStyled("{\"events\": [], \"fileVersion\": 2, \"tags\": [\"t\", \"u\"]}");
    Json::Value& entities = whole["entities"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < 6000; ++i)
        entities.append(
            ParseStyled("{\"guid\": \"N" + std::to_string(i) + "\", \"name\": \"Name of an entity here\"}"));
    Json::Value& events = whole["events"];
    for (int i = 0; i < count; ++i) {
        Json::Value element;
        element["guid"] = "E" + std::to_string(i);
        element["tags"] = ParseStyled(i % 3 ? "[\"a\", \"b\"]" : "[]");
        element["title"] = "An event with a title of some length, and \u00e9 " + std::to_string(i * 7);
        element["values"] =
            ParseStyled("[{\"property\": \"P\", \"value\": 1.5}, {\"property\": \"Q\", \"value\": null}]");
        events.append(element);
    }
    const std::string expected = LibraryText(whole);
    Json::Value object = whole;
    object["events"] = Json::Value(Json::arrayValue);

    struct Case {
        const char* name;
        bool texts;        // elements given as their texts rather than as values
        int zeroElement;   // the element whose title gets a zero byte, or -1
        bool zeroAfter;    // a zero byte in "tags", after the array
        int refusedPiece;  // the piece `write` refuses (counted from 1; -1 the last), or 0
        StyledJsonStream expected;
    };
    const Case cases[] = {
        {"values", false, -1, false, 0, StyledJsonStream::Written},
        {"texts", true, -1, false, 0, StyledJsonStream::Written},
        {"second piece refused", false, -1, false, 2, StyledJsonStream::Stopped},
        {"last piece refused", true, -1, false, -1, StyledJsonStream::Stopped},
        {"zero byte in a late element", false, count - 10, false, 0, StyledJsonStream::NotExact},
        {"zero byte in a late text", true, count - 10, false, 0, StyledJsonStream::NotExact},
        {"zero byte after the array", true, -1, true, 0, StyledJsonStream::NotExact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value elements = events;
        Json::Value head = object;
        if (c.zeroElement >= 0)
            elements[c.zeroElement]["title"] = std::string("before\0after", 12);
        if (c.zeroAfter)
            head["tags"][0] = std::string("t\0", 2);
        std::vector<std::string> texts;
        if (c.texts) {
            // The element only the library writes is given as an empty text.
            for (const Json::Value& element : elements) {
                texts.emplace_back();
                const bool zero = static_cast<int>(texts.size()) - 1 == c.zeroElement;
                ASSERT_EQ(WriteStyledJsonArrayElement(element, texts.back()), !zero);
                if (zero)
                    texts.back().clear();
            }
        }
        Json::ArrayIndex next = 0;
        const StyledJsonArrayMember array =
            c.texts ? StyledJsonArrayMember{"events", static_cast<size_t>(count), nullptr,
                                            [&] { return std::string_view(texts[next++]); }}
                    : StyledJsonArrayMember{"events", static_cast<size_t>(count), [&] { return elements[next++]; }};
        int all = 0;
        if (c.refusedPiece < 0) {
            ASSERT_EQ(StreamStyledJsonWithArray(head, array, [&](std::string_view) { return ++all > 0; }),
                      StyledJsonStream::Written);
            next = 0;
        }
        const int refused = c.refusedPiece < 0 ? all : c.refusedPiece;
        std::string joined;
        int pieces = 0;
        size_t largest = 0;
        const StyledJsonStream result = StreamStyledJsonWithArray(head, array, [&](std::string_view piece) {
            ++pieces;
            if (pieces == refused)
                return false;
            largest = std::max(largest, piece.size());
            joined.append(piece);
            return true;
        });
        EXPECT_EQ(result, c.expected);
        if (c.expected == StyledJsonStream::Written) {
            EXPECT_EQ(FirstDifference(joined, expected), std::string::npos);
            EXPECT_GE(pieces, 4);
            EXPECT_LT(largest, expected.size() / 3);
        } else if (c.expected == StyledJsonStream::Stopped) {
            EXPECT_EQ(pieces, refused);
            EXPECT_EQ(FirstDifference(joined, expected.substr(0, joined.size())), std::string::npos);
        }
    }
    EXPECT_EQ(StreamStyledJsonWithArray(Json::Value(3), StyledJsonArrayMember{"events", 0, nullptr},
                                        [](std::string_view) { return true; }),
              StyledJsonStream::NotExact);
}

namespace {

// The writer's text of an element {"r": number}.
std::string WrittenReal(StyledJsonWriter& writer, double number)
{
    writer.StartElement();
    writer.BeginObject();
    writer.Key("r");
    writer.Real(number);
    writer.EndObject();
    std::string_view text;
    EXPECT_TRUE(writer.FinishElement(text));
    return std::string(text);
}

// How many of `count` numbers from `make` the writer writes otherwise than the library's own
// number text (Json::valueToString), the first of them named in `first`.
template <class Make>
int RealMismatches(StyledJsonWriter& writer, int count, Make&& make, std::string& first)
{
    Json::Value sample;
    sample["r"] = 0.25;
    const std::string around = LibraryElementText(sample);
    const size_t at = around.find("0.25");
    const std::string head = around.substr(0, at);
    const std::string tail = around.substr(at + 4);
    int mismatches = 0;
    for (int index = 0; index < count; ++index) {
        const double number = make();
        const std::string expected = head + Json::valueToString(number) + tail;
        const std::string written = WrittenReal(writer, number);
        if (written != expected && mismatches++ == 0)
            first = written + " instead of " + expected;
    }
    return mismatches;
}

}  // namespace

// Real numbers carry the library's digits (17 significant, a ".0" on a number written without a
// point or an exponent, words for what is not finite), under the test's locale and under one
// with a decimal comma: awkward values through the writer and through a whole value against the
// library's writer, then seeded random bit patterns and decimal fractions against its number text.
TEST(StyledJson, RealNumbersAreWrittenWithTheLibrarysDigits)
{
    const double max = std::numeric_limits<double>::max();
    const double awkward[] = {
        0.0, -0.0, 0.1, -0.1, 0.5, 1.0, -1.0, 100.0, -7.0, 0.30000000000000004, 1.0 / 3, 2.0 / 3, 123.456,
        // Whole numbers where the digits end and the exponent starts.
        1e15, 1e16, 99999999999999984.0, 1e17, 1e21, -1e21, 123456789012345678.0, 9007199254740992.0,
        -9007199254740992.0, 9007199254740994.0, 4503599627370495.5, 18446744073709551616.0,
        // Small ones where the exponent starts.
        1e-4, 1e-5, 1e-7, 0.00012345678901234567,
        // The extremes.
        5e-324, -5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::min(), max, -max,
        // Exact halves at the 18th digit: the library rounds them to even, down and up.
        1.00000762939453125, 1.00002288818359375,
        // Neighbours of 1, a float's value, and what is not finite.
        std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), static_cast<double>(0.1f),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"", "de_DE.UTF-8"}) {
        if (*locale != '\0' && std::setlocale(LC_ALL, locale) == nullptr) {
            std::setlocale(LC_ALL, saved.c_str());
            GTEST_SKIP() << locale << " not installed";
        }
        SCOPED_TRACE(std::setlocale(LC_ALL, nullptr));
        StyledJsonWriter writer;
        for (const double number : awkward) {
            SCOPED_TRACE(Json::valueToString(number));
            Json::Value element;
            element["r"] = number;
            EXPECT_EQ(WrittenReal(writer, number), LibraryElementText(element));
            EXPECT_EQ(WriteStyledJson(element), LibraryText(element));
            EXPECT_EQ(WriteStyledJson(Json::Value(number)), LibraryText(Json::Value(number)));
        }

        std::mt19937_64 random(37);
        std::string first;
        const int fromBits = RealMismatches(
            writer, 150000, [&random] { return std::bit_cast<double>(static_cast<uint64_t>(random())); }, first);
        EXPECT_EQ(fromBits, 0) << first;
        // Numbers as people type them: a few decimals, some whole.
        std::uniform_int_distribution<int64_t> digits(-100000000, 100000000);
        std::uniform_int_distribution<int> places(0, 6);
        const int fromDecimals = RealMismatches(
            writer, 50000, [&] { return static_cast<double>(digits(random)) / std::pow(10.0, places(random)); }, first);
        EXPECT_EQ(fromDecimals, 0) << first;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// A string or key is quoted as the library quotes it whatever byte it holds and wherever: each
// byte value at each place of a text long enough to span words of eight bytes.
TEST(StyledJson, EveryByteAtEveryPlaceIsQuotedAsTheLibraryQuotesIt)
{
    StyledJsonWriter writer;
    int mismatches = 0;
    std::string first;
    for (int byte = 1; byte < 256; ++byte) {
        for (size_t place = 0; place < 19; ++place) {
            std::string text(19, 'a');
            text[place] = static_cast<char>(byte);
            for (const bool asKey : {false, true}) {
                Json::Value element;
                element[asKey ? text : std::string("k")] = asKey ? Json::Value(1) : Json::Value(text);
                writer.StartElement();
                writer.BeginObject();
                writer.Key(asKey ? std::string_view(text) : "k");
                if (asKey) {
                    writer.Integer(1);
                } else {
                    writer.String(text);
                }
                writer.EndObject();
                std::string_view written;
                EXPECT_TRUE(writer.FinishElement(written));
                if (written != LibraryElementText(element) && mismatches++ == 0)
                    first = std::string(written) + " for byte " + std::to_string(byte) + " at " + std::to_string(place);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << first;
}
