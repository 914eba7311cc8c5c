/*
 * Follows a filter text through each stage: splitting into tokens, building a tree of conditions,
 * matching events, and writing the tree or its list of records back as text. Most checks are
 * tables that pair a text with its expected outcome, and a few compare against a second source,
 * such as a Node script or the same filter asked in another way. MatchEvent answers 2 when the
 * event itself matches, 1 when only a descendant does, and 0 otherwise. Trees are compiled against
 * a timeline whose template supplies the property, range and entity type names, so changing the
 * template can change what a line means.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/XmlElement.h"
#include "model/FilterText.h"
#include "model/OVFilter.h"
#include "model/OVFilterLogicConditions.h"
#include "model/tests/FilterTestSupport.h"

using FilterTest::EventRow;
using FilterTest::FilterTimeline;
using FilterTest::kPersonWitness;
using FilterTest::kPlaceWitness;

namespace {

using Tokens = std::vector<std::string>;

// The ten events every evaluation row runs over.
struct TenEvents {
    // The expected title lists further down rely on these rows and their order, so a new or moved
    // row means going through those lists again.
    TenEvents()
    {
        using namespace FilterTest;
        // Each row gives title, tags, colour, property texts, start date and duration. Some
        // property texts are unusable on purpose, such as "stars" for a priority or "yes" for a
        // yes/no value, and "Jerry" has no dates at all.
        const std::vector<EventRow> rows = {
            {"Quick brown fox",
             {"urgent"},
             "Red",
             {{kComplete, "1"}, {kPriority, "5.0000004"}},
             "31 December 1913",
             "0"},
            {"Lazy dog", {"Later"}, "Blue", {{kComplete, "0"}, {kPriority, "stars"}}, "1 January 1900", "20 years"},
            {"Tom meets Jerry", {}, "Red", {{kComplete, "2"}, {kProgress, "75"}}, "1 January 1914", "0"},
            {"War (1914)", {"a", "b"}, "Blue", {{kProgress, "5"}, {kStatus, kOpen}}, "1 June 1915", "2 days"},
            {"Tom", {"a", "c"}, "Red", {{kBalance, "-5"}, {kStatus, ""}}, "1 March 1913", "5 days"},
            {"Jerry", {"b", "c"}, "Blue", {{kBalance, "3"}, {kNotes, "The fox ran"}}, "", ""},
            {"and b", {}, "", {{kPriority, "6"}}, "1 January 1920", "1 year"},
            {"Parent", {"c"}, "Red", {{kComplete, "yes"}}, "1 January 1950", "1 day"},
            {"Closing", {}, "Red", {{kStatus, "0A000000-0000-4000-8000-000000000002"}}, "1 January 1914", "3 days"},
            {"Empty", {}, "Blue", {}, "1 January 1960", "2 days"},
        };
        for (const EventRow& row : rows) {
            events.push_back(timeline.Make(row));
        }
        // Anna and Bert witness the fox and Tom; Vienna witnesses Jerry in the Place's role of
        // the same name.
        timeline.Relate(events[0], timeline.AddEntity("Anna", FilterTest::kPerson), kPersonWitness);
        timeline.Relate(events[4], timeline.AddEntity("Bert", FilterTest::kPerson), kPersonWitness);
        timeline.Relate(events[5], timeline.AddEntity("Vienna", FilterTest::kPlace), kPlaceWitness);
    }
    // Titles of the events the filter text matches, in fixture order.
    std::string Matching(const std::string& text)
    {
        // The text is compiled afresh on each call, so the fixture keeps nothing from one row to
        // the next.
        const auto filter = OVFilter::Create("f", text, &timeline);
        std::string titles;
        for (const OVEvent* event : events) {
            // Only 2 counts; a result of 1 would mean that merely a descendant matched.
            if (filter->MatchEvent(*event) == 2) {
                titles += (titles.empty() ? "" : "|") + event->GetTitle();
            }
        }
        return titles;
    }
    FilterTimeline timeline;
    // Plain pointers to what timeline.Make returned, in row order; the fixture does not delete
    // them.
    std::vector<OVEvent*> events;
};

// AND, OR and NOT split the text only in capitals and as whole words: "ANDREW" and "TagAND" stay
// in one piece, while "a-AND-b" splits because a hyphen is no letter. Parentheses are tokens of
// their own, and blanks around a token are dropped.
TEST(FilterText, TokenTable)
{
    struct Case {
        const char* text;
        Tokens expected;
    };
    const Case cases[] = {
        {"Title: Tom AND Jerry", {"Title: Tom", "AND", "Jerry"}},
        {"ANDREW and Tom", {"ANDREW and Tom"}},
        {"", {}},
        {" \t \r\n ", {}},
        {"(Tag: a OR Tag: b) AND Tag: c", {"(", "Tag: a", "OR", "Tag: b", ")", "AND", "Tag: c"}},
        {"NOT NOT x", {"NOT", "NOT", "x"}},
        {"TagAND: x", {"TagAND: x"}},
        {"a-AND-b", {"a-", "AND", "-b"}},
        {"()", {"(", ")"}},
        // The pattern's "." stops at a line break: behind an operator word the rest of the line is
        // taken, and before the first one no word is found across a break.
        {"a AND b\nc AND d", {"a", "AND", "b"}},
        {"x\nAND y", {"x\nAND y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TokenizeFilterText(c.text), c.expected);
    }
}

// A Node script splits the same generated texts with the language's patterns as JavaScript
// RegExps, recursively as the language states it; our iterative splitter must agree.
TEST(FilterText, AgreesWithJavaScriptRegExp)
{
    // The comparison needs an outside program, so a machine without it skips the test instead of
    // failing.
    if (std::system("node --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "node is not installed";
    }
    // The pieces mix operator words with near misses such as ANDREW, XOR and NOTE, and with
    // blanks, line breaks, parentheses and non-ASCII characters, since word limits and line breaks
    // are where two pattern engines could differ.
    const std::vector<std::string> fragments = {
        "AND", "OR",    "NOT", "and",      "ANDREW", "XOR", " ",     " ", "\t",           "\n", "\r",  "(",
        ")",   "Tag: ", "x",   "\xC3\xA9", "-",      ":",   "&#40;", "_", "\xE2\x80\xA8", "1",  "NOTE"};
    // The fixed seed yields the same texts on each run. Taking remainders instead of using a
    // standard distribution matters too, because the standard does not fix the results of
    // distributions.
    std::mt19937 random(23);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // Between 0 and 13 pieces, so empty texts occur as well.
        const int length = static_cast<int>(random() % 14);
        for (int j = 0; j < length; ++j) {
            text += fragments[random() % fragments.size()];
        }
        texts.push_back(text);
    }
    // A writable array, because mkstemp puts the real name in place of the X characters.
    char inputPath[] = "/tmp/orvel_filter_oracleXXXXXX";
    const int handle = mkstemp(inputPath);
    ASSERT_GE(handle, 0);
    Json::Value array(Json::arrayValue);
    for (const std::string& text : texts) {
        array.append(text);
    }
    const std::string json = array.toStyledString();
    FILE* file = fdopen(handle, "wb");
    std::fwrite(json.data(), 1, json.size(), file);
    // Closing flushes the text, which must be on disk before the script is started, and also
    // closes the handle from mkstemp.
    std::fclose(file);

    const std::string command =
        std::string("node ") + ORVEL_SOURCE_DIR + "/model/tests/fixtures/filter_tokens_oracle.js " + inputPath;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        // pclose waits for the script to end, so the input file can be removed afterwards.
        EXPECT_EQ(pclose(pipe), 0);
    }
    std::remove(inputPath);
    const Json::Value expected = ModelTest::ParseJson(output);
    // Equal sizes are required before going on, since the loop uses one index for both lists.
    ASSERT_EQ(expected.size(), texts.size());
    for (Json::ArrayIndex i = 0; i < expected.size(); ++i) {
        Tokens oracle;
        for (const Json::Value& token : expected[i]) {
            oracle.push_back(token.asString());
        }
        // The text is printed as JSON so that line breaks and tabs are visible in a failure
        // message.
        EXPECT_EQ(TokenizeFilterText(texts[i]), oracle) << "text: " << Json::Value(texts[i]).toStyledString();
    }
}

// AND binds tighter than OR, and a chain of the same operator becomes one node with several
// children. In "NOT Tag: x NOT Tag: y" no operator joins the two terms, and the later one replaces
// the earlier. In "()" the closing parenthesis stands where a term belongs, so it turns into a
// title search and is written escaped.
TEST(FilterGrammar, TreeTable)
{
    FilterTimeline timeline;
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"Tag: a OR Tag: b AND Tag: c", "OR(Tag: a, AND(Tag: b, Tag: c))"},
        {"(Tag: a OR Tag: b) AND Tag: c", "AND(OR(Tag: a, Tag: b), Tag: c)"},
        {"Tag: a OR Tag: b OR Tag: c", "OR(Tag: a, Tag: b, Tag: c)"},
        {"NOT NOT Tag: x", "NOT(NOT(Tag: x))"},
        {"NOT Tag: x NOT Tag: y", "NOT(Tag: y)"},
        {"NOT Tag: x AND Tag: y", "AND(NOT(Tag: x), Tag: y)"},
        {"Title: Tom AND Jerry", "AND(Title: Tom, Title: Jerry)"},
        {"a and b", "Title: a and b"},
        {"", "NoOp: NoOp"},
        {"   ", "NoOp: NoOp"},
        // Leftovers after the whole expression are ignored.
        {"(Tag: a) Tag: b", "Tag: a"},
        {"Tag: a ) OR Tag: b", "Tag: a"},
        // Open ends close at the end of the text; an operator word where a term belongs is a line.
        {"(Tag: x", "Tag: x"},
        {"()", "Title: &#41;"},
        {"Tag: x AND", "AND(Tag: x, NoOp: NoOp)"},
        {"NOT", "NOT(NoOp: NoOp)"},
        {"OR", "Title: OR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto filter = OVFilter::Create("f", c.text, &timeline);
        EXPECT_EQ(FilterTest::Describe(filter->GetRoot(), &timeline), c.tree);
    }
}

// Compares each line with the text its node writes, which shows how the line was understood. Keys
// ignore case, but a blank before the colon makes the whole line a title search. Numbers are
// written with six decimals and read only as far as they make sense, so "12,5" becomes 12. The
// operator "<>" is written as "!=", and "=<" is not known and falls back to equality.
TEST(FilterGrammar, KeyTable)
{
    FilterTimeline timeline;
    // Anna is the only entity added here, so "Nobody" has nothing to refer to.
    timeline.AddEntity("Anna", FilterTest::kPerson);
    struct Case {
        const char* line;
        const char* written;  // the node's line, or "null" when the value is unusable
    };
    const Case cases[] = {
        {"TAG: x", "Tag: x"},
        {"tag:   x", "Tag: x"},
        {"Tag :x", "Title: Tag :x"},
        {"Parent: anything", "NoOp: NoOp"},
        {"noop: x", "NoOp: NoOp"},
        {"color: Red", "Color: Red"},
        {"Title: War &#40;1914&#41;", "Title: War &#40;1914&#41;"},
        {"Unknown: text", "Title: Unknown: text"},
        {"no colon", "Title: no colon"},
        {":x", "Title: :x"},
        {"notes: fox", "Notes: fox"},
        {"Complete: maybe", "Complete: No"},
        {"Status: Open", "Status: Open"},
        {"Progress: >= 50", "Progress: >=  50.000000"},
        {"Priority: =<5", "Priority:  5.000000"},
        {"Priority: <>5", "Priority: !=  5.000000"},
        {"Balance: < -4", "Balance: <  -4.000000"},
        {"Priority: 12,5", "Priority:  12.000000"},
        {"Priority: 12.5", "Priority:  12.500000"},
        {"Priority: lots", "null"},
        // A role's name wins over the property of the same name; an entity nobody is called is a
        // NoOp.
        {"Witness: Anna", "Witness: Anna"},
        {"Person: anna", "Person: Anna"},
        {"Entity: NONE", "Entity: None"},
        {"Witness: Nobody", "NoOp: NoOp"},
        {"Chapter: 5", "Chapter:  5"},
        {"Date: the morning after", "NoOp: NoOp"},
        // "Duration" falls to the first range property in Guid order, the date range.
        {"Duration: < 3 days", "Duration: <  3 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto node = OVFilterCondition::ParseLine(c.line, &timeline);
        // ParseLine returns null for a value it cannot use, as with "Priority: lots"; the word
        // "null" stands for that in the table.
        EXPECT_EQ(node ? node->ToString(&timeline) : "null", c.written);
    }
    // Without a timeline only the fixed keys are known.
    EXPECT_EQ(OVFilterCondition::ParseLine("Notes: fox", nullptr)->ToString(nullptr), "Title: Notes: fox");
    // "Tag" is one of the fixed keys and works without a timeline, whereas "Notes" above needs one
    // to be recognised as a property.
    EXPECT_EQ(OVFilterCondition::ParseLine("Tag: x", nullptr)->ToString(nullptr), "Tag: x");
    // With no range property left, "Duration" is a title search for the whole line.
    auto* metaTemplate = timeline.metaTemplate.get();
    // Both range properties have to go. With only the date range removed, "Duration" could still
    // fall to the chapter range.
    metaTemplate->RemoveRangeProperty(metaTemplate->GetRangeProperty(FilterTest::kChapter));
    metaTemplate->RemoveRangeProperty(timeline.Date());
    EXPECT_EQ(OVFilterCondition::ParseLine("Duration: < 3 days", &timeline)->ToString(&timeline),
              "Title: Duration: < 3 days");
}

// A missing or unreadable number counts as 0: "Lazy dog" with priority "stars" matches "Priority:
// 0", and events without a balance match "Balance: > -4". Equality allows a small difference, so
// the stored 5.0000004 matches 5. Operators that are not known, such as "!" and ">>", act as
// equality.
TEST(FilterMatching, EvaluationTable)
{
    TenEvents fixture;
    struct Case {
        const char* text;
        const char* titles;
    };
    // Set means a stored text that reads as a non-zero integer: "yes" on Parent does not.
    const char* const set = "Quick brown fox|Tom meets Jerry";
    // "No" also covers events that have no such value at all, such as "Tom" and "Empty".
    const char* const unset = "Lazy dog|War (1914)|Tom|Jerry|and b|Parent|Closing|Empty";
    // A span counts for a year when it overlaps it. "Lazy dog" runs from 1900 for 20 years and
    // therefore matches before, during and after 1914. "Jerry" has no dates and matches no date or
    // duration row. Tags, notes and titles ignore case but colours do not. "Entity: Nobody" finds
    // no entity, becomes a NoOp and matches all events, while "None" asks for events without a
    // related entity.
    const Case cases[] = {
        {"Complete: Yes", set},
        {"Complete: true", set},
        {"Complete: 1", set},
        {"Complete:", set},
        {"Complete: No", unset},
        {"Priority: 5", "Quick brown fox"},
        {"Priority: 0", "Lazy dog|Tom meets Jerry|War (1914)|Tom|Jerry|Parent|Closing|Empty"},
        {"Priority: !5", "Quick brown fox"},
        {"Priority: =5", "Quick brown fox"},
        {"Priority: >>5", "Quick brown fox"},
        {"Priority: <>5", "Lazy dog|Tom meets Jerry|War (1914)|Tom|Jerry|and b|Parent|Closing|Empty"},
        {"Priority: != 5", "Lazy dog|Tom meets Jerry|War (1914)|Tom|Jerry|and b|Parent|Closing|Empty"},
        {"Priority: > 5.5", "and b"},
        {"Progress: < 10", "Quick brown fox|Lazy dog|War (1914)|Tom|Jerry|and b|Parent|Closing|Empty"},
        {"Balance: < -4", "Tom"},
        {"Balance: > -4", "Quick brown fox|Lazy dog|Tom meets Jerry|War (1914)|Jerry|and b|Parent|Closing|Empty"},
        {"Date: before 1914", "Quick brown fox|Lazy dog|Tom"},
        {"Date: 1914", "Lazy dog|Tom meets Jerry|Closing"},
        {"Date: after 1914", "Lazy dog|War (1914)|and b|Parent|Empty"},
        {"Date: >= 1914", "Lazy dog|Tom meets Jerry|War (1914)|and b|Parent|Closing|Empty"},
        // Lazy dog ends where 1 January 1920 starts and "and b" starts there: a span touching the
        // day at either end is not on it.
        {"Date: 1 January 1920", "and b"},
        {"Date: 31 December 1919", "Lazy dog"},
        {"Date: >= 1 January 1920", "and b|Parent|Empty"},
        {"Duration: < 3 days", "Quick brown fox|Tom meets Jerry|War (1914)|Parent|Empty"},
        {"Duration: 3 days", "Closing"},
        {"Tag: Urgent", "Quick brown fox"},
        {"Tag: LATER", "Lazy dog"},
        {"Color: red", ""},
        {"Color: Red", "Quick brown fox|Tom meets Jerry|Tom|Parent|Closing"},
        {"Status: None", "Quick brown fox|Lazy dog|Tom meets Jerry|Tom|Jerry|and b|Parent|Empty"},
        {"Status: none", ""},
        {"Status: Open", "War (1914)"},
        {"Notes: FOX", "Jerry"},
        {"Title: tom", "Tom meets Jerry|Tom"},
        {"Entity: Nobody", "Quick brown fox|Lazy dog|Tom meets Jerry|War (1914)|Tom|Jerry|and b|Parent|Closing|Empty"},
        {"Entity: Anna", "Quick brown fox"},
        {"witness: ANNA", "Quick brown fox"},
        {"Person: Bert", "Tom"},
        // With an entity, the type asked about is the entity's own: the key only selects the kind.
        {"Person: Vienna", "Jerry"},
        {"Place: Vienna", "Jerry"},
        {"Entity: None", "Lazy dog|Tom meets Jerry|War (1914)|and b|Parent|Closing|Empty"},
        // Both types have a role "Witness": the one of the type with the smaller Guid (Person) is
        // meant, so Jerry's Place witness does not count.
        {"Witness: None", "Lazy dog|Tom meets Jerry|War (1914)|Jerry|and b|Parent|Closing|Empty"},
        {"Place: none", "Quick brown fox|Lazy dog|Tom meets Jerry|War (1914)|Tom|and b|Parent|Closing|Empty"},
        {"Tag: a AND NOT Tag: b", "Tom"},
        {"(Tag: a OR Tag: b) AND Tag: c", "Tom|Jerry"},
        {"Tag: a OR Tag: b AND Tag: c", "War (1914)|Tom|Jerry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing whole lists of titles catches events that match wrongly as well as those that
        // are missed.
        EXPECT_EQ(fixture.Matching(c.text), c.titles);
    }
}

// The tagged leaf lies two levels below "Top", so the 1 has to travel up through "Middle". "Other"
// is a sibling of "Middle" and has no matching descendant, so it stays at 0.
TEST(FilterMatching, DescendantsAndMissingAxes)
{
    FilterTimeline timeline;
    OVEvent* top = timeline.Make({"Top", {}, "Red", {}, "1 January 1900", "1 day"});
    OVEvent* middle = timeline.Make({"Middle", {}, "Red", {}, "1 January 1900", "1 day"}, top);
    OVEvent* leaf = timeline.Make({"Leaf", {"hit"}, "", {}, "", ""}, middle);
    OVEvent* other = timeline.Make({"Other", {}, "Red", {}, "1 January 1900", "1 day"}, top);
    const auto filter = OVFilter::Create("f", "Tag: hit", &timeline);
    EXPECT_EQ(filter->MatchEvent(*top), 1);
    EXPECT_EQ(filter->MatchEvent(*middle), 1);
    EXPECT_EQ(filter->MatchEvent(*leaf), 2);
    EXPECT_EQ(filter->MatchEvent(*other), 0);

    // No range value, no colour: false, never a failure.
    for (const char* text : {"Date: 1900", "Duration: 0", "Color: Red"}) {
        SCOPED_TRACE(text);
        // The leaf has neither dates nor a colour, so even "Duration: 0" must not take the missing
        // range for an empty one.
        EXPECT_EQ(OVFilter::Create("f", text, &timeline)->MatchEvent(*leaf), 0);
    }
    // A range property removed from the template: false, and the field and value write empty.
    const auto date = OVFilter::Create("f", "Date: after 1899 OR Duration: > 0", &timeline);
    // "Top" starts on 1 January 1900, which is after 1899. The filter has to be compiled while the
    // property still exists, because the point is what an existing tree does once it is gone.
    EXPECT_EQ(date->MatchEvent(*top), 2);
    timeline.metaTemplate->RemoveRangeProperty(timeline.Date());
    EXPECT_EQ(date->MatchEvent(*top), 0);
    // The date condition loses both its key and its value. The duration condition keeps its key,
    // since that word is fixed and not a property's name.
    EXPECT_EQ(date->FormatConditions(&timeline), ":  OR Duration: ");

    // An entity type removed from the template: false, and empty texts.
    const auto place = OVFilter::Create("f", "Place: None", &timeline);
    // The leaf has no related place, so "None" matches at first. After the type is removed the
    // answer must turn to 0, although the leaf still has no place.
    EXPECT_EQ(place->MatchEvent(*leaf), 2);
    timeline.metaTemplate->RemoveType(timeline.metaTemplate->GetType(FilterTest::kPlace));
    EXPECT_EQ(place->MatchEvent(*leaf), 0);
    EXPECT_EQ(place->FormatConditions(&timeline), ": ");
}

// One pass remembers results; asked in any order it answers what MatchEvent answers.
TEST(FilterMatching, OnePassAgreesWithMatchEvent)
{
    FilterTimeline timeline;
    std::mt19937 random(11);
    std::vector<OVEvent*> events;
    for (int i = 0; i < 300; ++i) {
        // The empty check comes first because a remainder by zero is undefined. Parents are picked
        // among events already made, so no event can end up as its own ancestor.
        OVEvent* parent = events.empty() || random() % 5 == 0 ? nullptr : events[random() % events.size()];
        // About one event in six carries the tag, which leaves room for all three results.
        const std::vector<std::string> tags =
            random() % 6 == 0 ? std::vector<std::string>{"hit"} : std::vector<std::string>{};
        events.push_back(timeline.Make({"e" + std::to_string(i), tags, "Red", {}, "", ""}, parent));
    }
    const auto filter = OVFilter::Create("f", "Tag: hit", &timeline);
    std::vector<OVEvent*> order = events;
    for (int round = 0; round < 3; ++round) {
        // Parents are asked before and after their children in turn, so a result remembered for
        // one event must also be right when another event's answer builds on it.
        std::shuffle(order.begin(), order.end(), random);
        // Each round starts a new pass; reusing the old one would only read back results
        // remembered from the first order.
        OVFilter::MatchPass pass(*filter);
        std::map<int32_t, int> counts;
        for (const OVEvent* event : order) {
            SCOPED_TRACE(event->GetTitle());
            const int32_t result = pass.MatchEvent(*event);
            EXPECT_EQ(result, filter->MatchEvent(*event));
            // The second question for the same event must give the same answer, now that the pass
            // has seen it.
            EXPECT_EQ(pass.MatchEvent(*event), result);
            ++counts[result];
        }
        // The table means something only when all three results occur.
        EXPECT_EQ(counts.size(), 3u);
    }
}

// Each record is written as joiner, negation and "key: value" with a blank after each part, so
// empty parts leave the two blanks at the start. Parentheses in a value are escaped, otherwise the
// text would split into a group when it is read again.
TEST(FilterRecords, TextFromRecordsAndBack)
{
    FilterTimeline timeline;
    const std::vector<OVFilterConditionRecord> records = {
        {"", "", "Tag", "red", Guid::NewGuid()},
        {"AND", "NOT", "Title", "War (1914)", Guid::NewGuid()},
    };
    EXPECT_EQ(OVFilter::TextFromRecords(records), "  Tag: red AND NOT Title: War &#40;1914&#41; ");

    const auto filter = OVFilter::Create("f", "", &timeline);
    // Adding a record changes the text and the tree together, as the checks below show.
    filter->AddConditionRecord({"", "", "Title", "War (1914)", Guid::NewGuid()}, &timeline);
    EXPECT_EQ(filter->GetConditions(), "  Title: War &#40;1914&#41; ");
    EXPECT_EQ(FilterTest::Describe(filter->GetRoot(), &timeline), "Title: War &#40;1914&#41;");
    OVEvent* war = timeline.Make({"The War (1914) ended", {}, "Red", {}, "", ""});
    OVEvent* peace = timeline.Make({"The War 1914", {}, "Red", {}, "", ""});
    EXPECT_EQ(filter->MatchEvent(*war), 2);
    // The title without parentheses does not match, so the escaped value is turned back into real
    // parentheses before titles are compared.
    EXPECT_EQ(filter->MatchEvent(*peace), 0);
}

// Records are filled by position: an optional NOT, a term, a joiner, and so on. That is why in
// "(Tag: a)" the parenthesis becomes a key and "Tag: a" becomes the next record's joiner. A joiner
// or NOT with no term behind it produces no record.
TEST(FilterRecords, RecordsFromTextTable)
{
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> records;  // joiner, negation, key, value
    };
    const Case cases[] = {
        {"Tag: red AND NOT Title: War &#40;1914&#41; OR Tag::  x  ",
         {{"", "", "Tag", "red"}, {"AND", "NOT", "Title", "War (1914)"}, {"OR", "", "Tag", "x"}}},
        {" Tag :x", {{"", "", "Tag", "x"}}},
        {"plain words", {{"", "", "plain words", ""}}},
        {"Tag: x AND", {{"", "", "Tag", "x"}}},
        {"NOT", {}},
        {"", {}},
        // Parentheses are tokens like any other: the records do not follow the structure.
        {"(Tag: a)", {{"", "", "(", ""}, {"Tag: a", "", ")", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::vector<std::string>> got;
        std::set<Guid> ids;
        for (const OVFilterConditionRecord& record : OVFilter::RecordsFromText(c.text)) {
            got.push_back({record.joiner, record.negation, record.key, record.value});
            ids.insert(record.id);
        }
        EXPECT_EQ(got, c.records);
        // The set drops equal ids, so the sizes agree only if each record has an id of its own.
        EXPECT_EQ(ids.size(), got.size());
    }
}

TEST(FilterRecords, RemovingKeepsIdsAndPromotesTheSecond)
{
    FilterTimeline timeline;
    OVEvent* red = timeline.Make({"r", {"red"}, "Red", {}, "", ""});
    OVEvent* blue = timeline.Make({"b", {"blue"}, "Red", {}, "", ""});
    const auto filter = OVFilter::Create("f", "Tag: red OR Tag: blue", &timeline);
    // This is a copy, so its ids can still be compared after records have been removed from the
    // filter.
    const std::vector<OVFilterConditionRecord> before = filter->GetConditionItems();
    ASSERT_EQ(before.size(), 2u);
    // An id that belongs to no record removes nothing. The text then has the spacing of the record
    // form, with two blanks where the negation is empty.
    filter->RemoveConditionRecord(Guid::NewGuid(), &timeline);
    EXPECT_EQ(filter->GetConditionItems().size(), 2u);
    EXPECT_EQ(filter->GetConditions(), "  Tag: red OR  Tag: blue ");

    filter->RemoveConditionRecord(before[0].id, &timeline);
    ASSERT_EQ(filter->GetConditionItems().size(), 1u);
    EXPECT_EQ(filter->GetConditionItems()[0].id, before[1].id);
    // The remaining record keeps its joiner, but the text leaves it out because nothing stands
    // before the first record.
    EXPECT_EQ(filter->GetConditionItems()[0].joiner, "OR");
    EXPECT_EQ(filter->GetConditions(), "  Tag: blue ");
    EXPECT_EQ(filter->MatchEvent(*red), 0);
    EXPECT_EQ(filter->MatchEvent(*blue), 2);
}

// The tree is written with the parentheses its structure needs: before, saving
// '(Tag: a OR Tag: b) AND Tag: c' stored 'Tag: a OR Tag: b AND Tag: c'.
TEST(FilterWriting, StructureSurvivesFormatting)
{
    TenEvents fixture;
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"(Tag: a OR Tag: b) AND Tag: c", "(Tag: a OR Tag: b) AND Tag: c"},
        {"NOT (Tag: a AND Tag: b)", "NOT (Tag: a AND Tag: b)"},
        {"NOT (Tag: a OR Tag: c) OR Tag: b", "NOT (Tag: a OR Tag: c) OR Tag: b"},
        {"Tag: a AND NOT Tag: b OR Tag: c", "Tag: a AND NOT Tag: b OR Tag: c"},
        {"  Tag: red AND NOT Title: War &#40;1914&#41; ", "Tag: red AND NOT Title: War &#40;1914&#41;"},
        {"Progress: >= 50", "Progress: >=  50.000000"},
        {"Date: 1914", "Date:  1914"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto filter = OVFilter::Create("f", c.text, &fixture.timeline);
        const std::string written = filter->FormatConditions(&fixture.timeline);
        EXPECT_EQ(written, c.written);
        // The same wording alone would not show that the meaning is kept, so the written text must
        // also select the same events.
        EXPECT_EQ(fixture.Matching(written), fixture.Matching(c.text));
    }
}

// Random trees written out and compiled again match the same events as the text they came from.
TEST(FilterWriting, RandomTreesKeepTheirMeaning)
{
    TenEvents fixture;
    const std::vector<std::string> leaves = {"Tag: a",     "Tag: b",          "Tag: c",    "Complete: Yes",
                                             "Date: 1914", "Priority: < 5.5", "Title: Tom"};
    std::mt19937 random(7);
    // A std::function held by name lets the lambda call itself. C++ does not fix which of two
    // calls joined by + runs first, so the texts may differ between compilers; the check holds for
    // whichever text comes out.
    std::function<std::string(int)> make = [&](int depth) -> std::string {
        // Beyond depth 3 only leaves are chosen, which ends the recursion.
        const unsigned pick = depth > 3 ? 0 : random() % 5;
        switch (pick) {
            case 1:
                return "NOT " + make(depth + 1);
            case 2:
                return "(" + make(depth + 1) + " AND " + make(depth + 1) + ")";
            case 3:
                return "(" + make(depth + 1) + " OR " + make(depth + 1) + ")";
            case 4:
                return make(depth + 1) + " AND " + make(depth + 1);
            default:
                return leaves[random() % leaves.size()];
        }
    };
    for (int i = 0; i < 200; ++i) {
        const std::string text = make(0);
        SCOPED_TRACE(text);
        const auto filter = OVFilter::Create("f", text, &fixture.timeline);
        EXPECT_EQ(fixture.Matching(filter->FormatConditions(&fixture.timeline)), fixture.Matching(text));
    }
}

// Compiling, matching, writing and, at the end of the test, destroying these trees must all cope
// with tens of thousands of levels, where one function call per level could use up the stack.
TEST(FilterWriting, DeepTextsNeitherFailNorExhaustTheStack)
{
    FilterTimeline timeline;
    OVEvent* event = timeline.Make({"e", {"x"}, "Red", {}, "", ""});
    std::string nots;
    for (int i = 0; i < 40001; ++i) {
        nots += "NOT ";
    }
    const auto negated = OVFilter::Create("f", nots + "Tag: x", &timeline);
    EXPECT_EQ(negated->MatchEvent(*event), 0);  // an odd count of negations
    // "Tag: x" has 6 characters, so the length shows that no parentheses or extra blanks were put
    // between the negations.
    EXPECT_EQ(negated->FormatConditions(&timeline).size(), nots.size() + 6);

    const auto nested = OVFilter::Create("f", std::string(60000, '(') + "Tag: x" + std::string(60000, ')'), &timeline);
    EXPECT_EQ(nested->MatchEvent(*event), 2);
    // ((Tag: x AND Tag: x) OR Tag: y) AND Tag: x ..., alternating, 20,000 groups deep.
    std::string grouped(20000, '(');
    grouped += "Tag: x";
    for (int i = 0; i < 20000; ++i) {
        // Each turn closes one of the 20,000 groups opened above, so the parentheses balance. The
        // event has tag x and not y: "AND Tag: x" leaves a true result true and "OR Tag: y" cannot
        // make it false, so the whole expression matches.
        grouped += i % 2 ? " OR Tag: y) AND Tag: x" : " AND Tag: x) OR Tag: y";
    }
    const auto deep = OVFilter::Create("f", grouped, &timeline);
    EXPECT_EQ(deep->MatchEvent(*event), 2);
    // The written form must be readable again at the same depth and still match.
    EXPECT_EQ(OVFilter::Create("f", deep->FormatConditions(&timeline), &timeline)->MatchEvent(*event), 2);
}

// JSON and XML report missing parts with different codes, 3 and 4. A JSON array has no named
// members and is refused like an object without a name.
TEST(FilterFiles, JsonAndXmlForms)
{
    FilterTimeline timeline;
    struct Case {
        const char* json;
        int32_t code;
        const char* message;
    };
    const Case failures[] = {
        {R"({"conditions": "Tag: x"})", 3, "Filter missing name"},
        {R"({"name": "n"})", 3, "Filter missing conditions"},
        {R"([1])", 3, "Filter missing name"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        EXPECT_EQ(OVFilter::FromJson(ModelTest::ParseJson(c.json), &timeline, 1, error), nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }

    OVDocumentError error;
    const auto read = OVFilter::FromJson(
        ModelTest::ParseJson(R"({"name": "Mine", "conditions": "Tag: a OR Tag: b", "pinned": [1, 2]})"), &timeline, 1,
        error);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "Mine");
    EXPECT_EQ(read->GetConditionItems().size(), 2u);
    const Json::Value written = read->ToJson("");
    // The filter has no use for "pinned" in this test, but a member it was read with must still be
    // there when it is saved.
    EXPECT_EQ(written["pinned"], ModelTest::ParseJson("[1, 2]"));
    EXPECT_EQ(written["conditions"], Json::Value("Tag: a OR Tag: b"));

    const auto element = read->ToXml("");
    EXPECT_EQ(element->GetName(), "Filter");
    EXPECT_EQ(element->FindChild("Name")->GetText(), "Mine");
    EXPECT_EQ(element->FindChild("Conditions")->GetText(), "Tag: a OR Tag: b");
    // XmlLint takes over the element it is given, so it gets a new one.
    EXPECT_EQ(ModelTest::XmlLint(read->ToXml("")), "");

    auto withoutName = XmlElement::Create("Filter");
    withoutName->AddChild("Conditions", "x");
    OVDocumentError xmlError;
    EXPECT_EQ(OVFilter::FromXml(*withoutName, &timeline, 2, xmlError), nullptr);
    EXPECT_EQ(xmlError.code, 4);
    EXPECT_EQ(xmlError.message, "OVFilter missing Name element");
    auto withoutConditions = XmlElement::Create("Filter");
    withoutConditions->AddChild("Name", "x");
    EXPECT_EQ(OVFilter::FromXml(*withoutConditions, &timeline, 2, xmlError), nullptr);
    // The same error object is used for both reads, so the second failure must replace the first
    // message.
    EXPECT_EQ(xmlError.message, "OVFilter missing Conditions element");
}

}  // namespace
