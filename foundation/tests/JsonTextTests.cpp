/*
 * Checks JSON reading along two paths: parsing a whole text into a Json::Value, and locating the
 * elements of a named array in the raw text so that they can be parsed one by one. The first half
 * covers refused texts, depth limits and reader options. The second half takes a parse of the
 * whole text as the reference, comparing first the value rebuilt from the pieces and then the byte
 * offsets of each element. The positions a scan reports are indexes into the scanned text, and
 * they are looked at only after the scan has accepted it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/JsonText.h"

namespace {

// Puts the number 1 inside depth levels, so Nested("[", 2, "]") gives "[[1]]" and depth 0 gives a
// bare "1". The innermost value makes the text one level deeper than its brackets.
std::string Nested(const std::string& open, int depth, const std::string& close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += "1";
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// Deep input used to throw out of the JSON library (or, past its own limit, exhaust the stack);
// it is now a failed parse like any other text that is not JSON.
TEST(JsonText, DeepOrBrokenTextIsAFailedParseNotAnException)
{
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // The two limit cases sit one bracket below and one above the default limit; a text with
    // exactly that many brackets is not tried.
    const Case cases[] = {
        {"arrays at the limit", Nested("[", JsonTextReader::kDefaultDepthLimit - 1, "]"), true},
        {"arrays past the limit", Nested("[", JsonTextReader::kDefaultDepthLimit + 1, "]"), false},
        {"arrays 100,000 deep, unclosed", std::string(100000, '['), false},
        {"objects 100,000 deep", Nested("{\"a\":", 100000, "}"), false},
        {"truncated", "{\"a\": ", false},
        {"empty", "", false},
        {"plain", "{\"a\": [1, 2.5, \"x\"]}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as 7 rather than null, so the isNull check below proves that a failed parse
        // clears the caller's value instead of leaving it untouched.
        Json::Value value(7);
        std::string errors;
        EXPECT_EQ(ParseJsonText(c.text, value, &errors), c.parses);
        if (!c.parses) {
            EXPECT_FALSE(errors.empty());
            EXPECT_TRUE(value.isNull());
        }
    }
    // Walks down through all 100 arrays to the number, to show that nesting within the limit is
    // kept and not just accepted. The array check comes before each index, since indexing a number
    // is an error in the library.
    Json::Value value;
    ASSERT_TRUE(ParseJsonText(Nested("[", 100, "]"), value));
    const Json::Value* inner = &value;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(inner->isArray());
        inner = &(*inner)[0];
    }
    EXPECT_EQ(inner->asInt(), 1);
}

TEST(JsonText, OptionsReachTheReader)
{
    // The comment follows the 1 on its line, so the library attaches it to element 0. The newline
    // ends the comment; without it the closing bracket would be part of the comment.
    const std::string commented = "[1 // one\n]";
    Json::Value value;
    ASSERT_TRUE(ParseJsonText(commented, value));
    EXPECT_TRUE(value[0].hasComment(Json::commentAfterOnSameLine));
    JsonTextReader::Options noComments;
    noComments.collectComments = false;
    JsonTextReader plain(noComments);
    // Parses into the value that still holds the comment from the parse above, so this also shows
    // that nothing of the old content survives.
    ASSERT_TRUE(plain.Parse(commented, value));
    EXPECT_FALSE(value[0].hasComment(Json::commentAfterOnSameLine));

    // By default, text after the first complete value is ignored; failIfExtra turns the same input
    // into a failure.
    EXPECT_TRUE(ParseJsonText("[1] x", value));
    JsonTextReader::Options strict;
    strict.failIfExtra = true;
    EXPECT_FALSE(JsonTextReader(strict).Parse("[1] x", value));

    JsonTextReader::Options shallow;
    // With a limit of 3, two arrays around a number pass and four are refused.
    shallow.depthLimit = 3;
    JsonTextReader reader(shallow);
    EXPECT_TRUE(reader.Parse("[[1]]", value));
    EXPECT_FALSE(reader.Parse("[[[[1]]]]", value));
    EXPECT_TRUE(reader.Parse("[[1]]", value)) << "a reader is used again after a refusal";
}

// Parsing the text with the array emptied and each element on its own must give the whole text's
// verdict and value, with the library's parse of the whole text as the judge; texts the scanner
// cannot be sure of are left to the whole parse.
TEST(JsonText, ArrayElementsReadAsTheWholeTextDoes)
{
    struct Case {
        const char* name;
        std::string text;
        bool split;
    };
    using namespace std::string_literals;
    // The split flag tells whether the scanner accepts the text, not whether it is valid JSON:
    // "tru" inside an element is accepted and left for the parser to refuse, while a valid text
    // with a comment is declined. Texts with a zero byte need the s suffix, or the string would
    // end at that byte. The case near the limit has three outer brackets plus the limit minus 4,
    // the same bracket depth that parses in the first test, yet the scanner declines it.
    const Case cases[] = {
        {"plain", R"({"a": 1, "events": [{"x": 1}, {"y": [2, {"z": "}"}]}], "b": []})", true},
        {"empty array", "{\"events\": [ \n ]}", true},
        {"every space the reader skips", "\t{ \"events\" :\r\n[ {}\t,\r\n{ } ] }\n", true},
        {"escapes and brackets in strings", R"({"events": [{"t": "a\"]}{\\"}, {"k\"": "\\"}]})", true},
        {"slashes in strings", R"({"events": [{"url": "http://x/y"}], "c": "/*"})", true},
        {"the name as a value", R"({"a": "events", "events": [{}]})", true},
        {"text after the object", R"({"events": [{}]} [1] // x)", true},
        {"an element that does not parse", R"({"events": [{"x": 1}, {"y": tru}, {}]})", true},
        {"an element with a comma before its end", R"({"events": [{"x": 1,}]})", true},
        {"the rest does not parse", R"({"a": nul, "events": [{}]})", true},
        {"the rest does not parse after", R"({"events": [{}], "a": [1 2]})", true},
        {"a value where a name was", R"({"a": "events": [{}]})", true},
        {"a zero byte in an element", "{\"events\": [{\"a\": 1\0}]}"s, true},
        {"a zero byte in a string", "{\"events\": [{\"a\": \"\0\"}]}"s, true},
        {"nested 100 deep", "{\"events\": [{\"a\": " + Nested("[", 100, "]") + "}]}", true},
        {"a comment in an element", R"({"events": [{"x": 1 /* c */}]})", false},
        {"a comment between elements", "{\"events\": [{} // c\n, {}]}", false},
        {"a comment in the rest", "{\"a\": 1, // c\n \"events\": [{}]}", false},
        {"a quote the reader takes for a comment", "{\"events\": [{}'/ c\n]}", false},
        {"an escaped name", R"({"ev\u0065nts": [{"x": 1}], "events": []})", false},
        {"another escaped top-level name", R"({"a\"b": 1, "events": [{}]})", false},
        {"the name twice", R"({"events": [{}], "events": [{"a": 1}]})", false},
        {"null", R"({"events": null})", false},
        {"elements not objects", R"({"events": [1, 2]})", false},
        {"an array element", R"({"events": [{}, []]})", false},
        {"a trailing comma", R"({"events": [{}, ]})", false},
        {"a leading comma", R"({"events": [, {}]})", false},
        {"two commas", R"({"events": [{},, {}]})", false},
        {"no comma", R"({"events": [{} {}]})", false},
        {"absent", R"({"a": [{}]})", false},
        {"not at the top level", R"({"x": {"events": [{}]}})", false},
        {"not an object", R"([{"events": [{}]}])", false},
        {"unclosed element", R"({"events": [{"a": 1})", false},
        {"unclosed string", R"({"events": [{"a": "1}]})", false},
        {"a wrong closing bracket", R"({"events": [{"a": [1}]}])", false},
        {"a byte-order mark", "\xEF\xBB\xBF{\"events\": [{}]}", false},
        {"nested near the limit",
         "{\"events\": [{\"a\": " + Nested("[", JsonTextReader::kDefaultDepthLimit - 4, "]") + "}]}", false},
        {"nested past the limit",
         "{\"events\": [{\"a\": " + Nested("[", JsonTextReader::kDefaultDepthLimit, "]") + "}]}", false},
    };
    JsonTextReader::Options withoutComments;
    withoutComments.collectComments = false;
    for (const JsonTextReader::Options& options : {JsonTextReader::Options(), withoutComments}) {
        JsonTextReader reader(options);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            JsonArrayElements found;
            ASSERT_EQ(FindJsonArrayElements(c.text, "events", options.depthLimit, found), c.split);
            if (!c.split)
                continue;
            ASSERT_EQ(c.text[found.open], '[');
            ASSERT_EQ(c.text[found.close], ']');
            Json::Value whole;
            const bool wholeParses = reader.Parse(c.text, whole);
            Json::Value rest;
            // Joins the text up to and including '[' to the text from ']' on, which leaves the
            // array empty. For {"events": [{}], "a": [1 2]} this gives {"events": [], "a": [1 2]},
            // which still fails just as the whole does.
            bool piecesParse = reader.Parse(c.text.substr(0, found.open + 1) + c.text.substr(found.close), rest);
            Json::Value events(Json::arrayValue);
            for (const auto& [begin, end] : found.elements) {
                ASSERT_EQ(c.text[begin], '{');
                ASSERT_EQ(c.text[end - 1], '}');
                Json::Value element;
                // Parse stands left of && so that each element is read even after an earlier one
                // has failed. The end index is one past the closing brace.
                piecesParse = reader.Parse(c.text.substr(begin, end - begin), element) && piecesParse;
                events.append(element);
            }
            ASSERT_EQ(piecesParse, wholeParses);
            // Values are compared only when the whole text parses; after a failure only the
            // verdicts have to agree.
            if (wholeParses) {
                EXPECT_EQ(rest["events"], Json::Value(Json::arrayValue));
                rest["events"] = events;
                EXPECT_EQ(rest, whole);
            }
        }
    }
}

// The scanner looks at the text a window of bytes at a time: a string's escapes, brackets and the
// bytes that refuse the split fall at every place around two windows' edges, and the elements it
// finds must be where the library's own parse of the whole text puts them.
TEST(JsonText, ArrayElementsFoundWhereverTheirBytesFall)
{
    struct Piece {
        const char* name;
        std::string value;
        bool split;
    };
    // An even run of backslashes leaves the next quote to end the string, while an odd run escapes
    // it: after three, the brace that follows is still inside the string.
    const Piece pieces[] = {
        {"an escaped quote", R"("a\"]}")", true},
        {"two backslashes before the quote", R"("a\\")", true},
        {"three backslashes before a quote", R"("\\\"}")", true},
        {"brackets and slashes in a string", R"("{[/']}")", true},
        {"nested brackets", R"([{"k": [1, {}]}, []])", true},
        {"a comment", "/* c */ 1", false},
        {"a quote taken for a comment", "'x'", false},
        {"a wrong closing bracket", "[1}", false},
    };
    JsonTextReader reader;
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.name);
        for (size_t pad = 0; pad < 140; ++pad) {
            SCOPED_TRACE(pad);
            // Growing pad pushes the piece along the text, while the remainders vary the white
            // space around it. At pad 7 there are seven x's, two spaces before "b" and one newline
            // before the final 1, so the piece starts nine bytes later than at pad 0.
            const std::string text = R"({"events": [{"a": ")" + std::string(pad, 'x') + R"(",)" +
                                     std::string(pad % 5, ' ') + R"("b": )" + piece.value + R"(}, {"c": [)" +
                                     std::string(pad % 3, '\n') + "1]}]}";
            JsonArrayElements found;
            ASSERT_EQ(FindJsonArrayElements(text, "events", JsonTextReader::kDefaultDepthLimit, found), piece.split);
            if (!piece.split)
                continue;
            Json::Value whole;
            ASSERT_TRUE(reader.Parse(text, whole));
            const Json::Value& events = whole["events"];
            // Has to hold before the loop, which indexes the found elements by the parsed array's
            // size.
            ASSERT_EQ(found.elements.size(), events.size());
            for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
                EXPECT_EQ(found.elements[i].first, static_cast<size_t>(events[i].getOffsetStart()));
                EXPECT_EQ(found.elements[i].second, static_cast<size_t>(events[i].getOffsetLimit()));
            }
            // The text ends in "]}", so the array's closing bracket is the last byte but one.
            EXPECT_EQ(found.close, text.size() - 2);
        }
    }
}

}  // namespace
