/*
 * Checks a range property whose positions and spans are whole 64-bit numbers: its change notices,
 * its JSON and XML forms, the parsing of typed text, tick spacing, step arithmetic and printed
 * text. The tests are independent and mostly table-driven: a local struct holds input and expected
 * result, and a loop runs the rows with SCOPED_TRACE naming the one that fails. Limits matter
 * throughout, since a result that leaves the 64-bit range has a fixed outcome: arithmetic
 * saturates, while parsing gives 0.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "RangeTestSupport.h"
#include "TemplateTestSupport.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "template/OVIntegerRangePosition.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVIntegerRangeValue.h"

namespace {

using RangeTest::MakeIntegerProperty;
using TemplateTest::kMax;
using TemplateTest::kMin;
using TemplateTest::ParseJson;
using TemplateTest::ParseXml;

// Unwraps a span to its number. The cast is unchecked, so the pointer must be non-null and really
// hold an OVIntegerRangeSpan, as the spans made by an integer property do.
int64_t AmountOf(const std::unique_ptr<OVRangeSpan>& span)
{
    return static_cast<const OVIntegerRangeSpan&>(*span).GetValue();
}

TEST(OVIntegerRangeProperty, EverySetterHasItsNumberAndLabel)
{
    struct Row {
        int32_t kind;
        const char* label;
        std::function<void(OVIntegerRangeProperty&)> edit;
    };
    // The kinds run from 0 to 6 in row order, and their count, 7, is passed to the check below, so
    // a new setter needs both a row and a higher count.
    const Row rows[] = {
        {0, "IntegerRangeProperty Id", [](OVIntegerRangeProperty& p) { p.SetId(Guid::NewGuid()); }},
        {1, "IntegerRangeProperty Name", [](OVIntegerRangeProperty& p) { p.SetName("Episode"); }},
        {2, "IntegerRangeProperty MinUnitScale", [](OVIntegerRangeProperty& p) { p.SetMinUnitScale(0.5); }},
        {3, "IntegerRangeProperty MaxUnitScale", [](OVIntegerRangeProperty& p) { p.SetMaxUnitScale(9); }},
        {4, "IntegerRangeProperty DefaultUnitScale", [](OVIntegerRangeProperty& p) { p.SetDefaultUnitScale(1); }},
        {5, "IntegerRangeProperty IsMandatory", [](OVIntegerRangeProperty& p) { p.SetIsMandatory(false); }},
        {6, "IntegerRangeProperty SortOrder", [](OVIntegerRangeProperty& p) { p.SetSortOrder(4); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto property = MakeIntegerProperty();
        TemplateTest::ExpectOneLabelledChange(*property, 7, row.edit, row.label, row.kind);
    }
}

TEST(OVIntegerRangeProperty, JsonWithOnlyAGuidTakesTheDefaults)
{
    OVDocumentError error;
    auto property = OVIntegerRangeProperty::FromJson(ParseJson(R"({"guid": "1A7E0000-0000-4000-8000-000000000002"})"),
                                                     nullptr, 2, error);
    ASSERT_TRUE(property) << error.message;
    EXPECT_EQ(property->GetName(), "Range");
    EXPECT_EQ(property->GetMinUnitScale(), 0.025);
    EXPECT_EQ(property->GetMaxUnitScale(), 2500000);
    EXPECT_EQ(property->GetDefaultUnitScale(), 2.5);
    EXPECT_TRUE(property->GetIsMandatory());
    // An absent sort order reads as 0 from JSON but as -1 from XML, as the next test expects.
    EXPECT_EQ(property->GetSortOrder(), 0);
    EXPECT_EQ(property->ToJson("")["type"].asString(), "integer");

    OVDocumentError failure;
    // Without a guid the reader returns a null pointer and reports through the error object, with
    // code 3 for JSON; the XML reader uses 4.
    EXPECT_FALSE(OVIntegerRangeProperty::FromJson(ParseJson(R"({"name": "Range"})"), nullptr, 2, failure));
    EXPECT_EQ(failure.code, 3);
    EXPECT_EQ(failure.message, "Integer Range Property does not have valid guid");
}

TEST(OVIntegerRangeProperty, XmlNumbersAreLocaleFreeAndReadAsSinglePrecision)
{
    auto property = MakeIntegerProperty();
    property->SetMinUnitScale(0.025);
    property->SetMaxUnitScale(-1);
    const std::unique_ptr<XmlElement> element = property->ToXml("");
    // Under a comma-decimal locale too (the suite runs once under de_DE.UTF-8).
    EXPECT_EQ(element->FindChild("MinUnitScale")->GetText(), "0.025000");
    EXPECT_EQ(element->FindChild("MaxUnitScale")->GetText(), "-1.000000");
    EXPECT_EQ(element->FindChild("DefaultUnitScale")->GetText(), "2.500000");

    TemplateTest::FakeTimeline timeline;
    OVDocumentError error;
    auto read = OVIntegerRangeProperty::FromXml(*element, &timeline, 2, error);
    ASSERT_TRUE(read) << error.message;
    // The text is read as a float and then widened, giving about 0.0250000004 instead of the
    // double 0.025. An exact comparison with the double must therefore fail, which the next line
    // pins down.
    EXPECT_EQ(read->GetMinUnitScale(), static_cast<double>(0.025f));
    EXPECT_NE(read->GetMinUnitScale(), 0.025);

    auto defaults = OVIntegerRangeProperty::FromXml(
        *ParseXml("<IntegerRangeProperty><GUID>00000000-0000-0000-0000-000000000000</GUID><Name>N</Name>"
                  "<MaxUnitScale>lots</MaxUnitScale><IsMandatory>0</IsMandatory></IntegerRangeProperty>")
             ->GetRoot(),
        &timeline, 2, error);
    ASSERT_TRUE(defaults) << error.message;
    EXPECT_FALSE(defaults->GetId().IsNull());       // a null "GUID" counts as absent
    EXPECT_EQ(defaults->GetMinUnitScale(), 0.025);  // absent: the default itself
    // The element is present but not a number, so it reads as 0 instead of falling back to the
    // default as an absent one does.
    EXPECT_EQ(defaults->GetMaxUnitScale(), 0);
    EXPECT_EQ(defaults->GetDefaultUnitScale(), 2.5);
    EXPECT_EQ(defaults->GetSortOrder(), -1);

    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"<Name>N</Name><IsMandatory>1</IsMandatory>", "OVIntegerRangeProperty missing ID element"},
        {"<ID>4</ID><IsMandatory>1</IsMandatory>", "OVIntegerRangeProperty missing Name element"},
        {"<ID>4</ID><Name>N</Name>", "OVIntegerRangeProperty missing IsMandatory element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        OVDocumentError failure;
        EXPECT_FALSE(OVIntegerRangeProperty::FromXml(
            *ParseXml(std::string("<IntegerRangeProperty>") + c.body + "</IntegerRangeProperty>")->GetRoot(), &timeline,
            2, failure));
        EXPECT_EQ(failure.code, 4);
        EXPECT_EQ(failure.message, c.message);
    }
}

TEST(OVIntegerRangeProperty, GoldenXmlPassesXmllintAndReadsBackToTheSameBytes)
{
    auto property =
        OVIntegerRangeProperty_Auto::Create(false, 3, RangeTest::kIntegerId, "Chapter <1>", 0.025, 2500000, 2.5);
    const std::string written = XmlDocument(property->ToXml("")).ToString();
    EXPECT_EQ(written, TemplateTest::ReadFixture("integer_range_property.xml"));
    EXPECT_EQ(TemplateTest::XmlLint(property->ToXml("")), "");

    auto document = TemplateTest::ParseXmlText(written);
    OVDocumentError error;
    auto read = OVRangeProperty::FromXml(*document->GetRoot(), nullptr, 2, error);
    ASSERT_TRUE(read) << error.message;
    EXPECT_EQ(read->GetType(), "integer");
    // The bytes match although scales are read in single precision: 0.025f is about 0.0250000004,
    // which prints as 0.025000 again, and 2500000 and 2.5 are exact in a float.
    EXPECT_EQ(XmlDocument(read->ToXml("")).ToString(), written);
}

TEST(OVIntegerRangeProperty, ParsingFollowsTheStringToLongLongRules)
{
    struct Case {
        const char* text;
        int64_t expected;
    };
    // Leading white space is skipped, one sign is allowed, and digits are taken up to the first
    // other character; without digits the result is 0. A number beyond the 64-bit range also gives
    // 0 and is not clamped, so the largest value parses while the next one up does not.
    const Case cases[] = {
        {" 42abc", 42},
        {"abc", 0},
        {"", 0},
        {"-7", -7},
        {"+5", 5},
        {" \t\n-12 ", -12},
        {"- 3", 0},
        {"+-3", 0},
        {"1,5", 1},
        {"3.9", 3},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"99999999999999999999999", 0},
        {"\xC2\xA0 7", 0},  // a no-break space is not white space here
    };
    auto property = MakeIntegerProperty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(property->ParsePosition(c.text)->GetValue(), c.expected);
        EXPECT_EQ(property->ParseEndPosition(c.text)->GetValue(), c.expected);
        EXPECT_EQ(AmountOf(property->ParseSpan(c.text)), c.expected);
        EXPECT_EQ(AmountOf(property->ParseSpanText(c.text)), c.expected);
    }
}

TEST(OVIntegerRangeProperty, EntryEdits)
{
    auto property = MakeIntegerProperty();
    const TypedPartLocation stepped = property->StepEntryField("41", 1, 1);
    EXPECT_EQ(stepped.text, "42");
    EXPECT_EQ(stepped.start, 0);
    EXPECT_EQ(stepped.length, 2);
    // 7 - 10 = -3: the space and the word are dropped, and the length of 2 counts the minus sign.
    const TypedPartLocation down = property->StepEntryValue(" 7 pages", 0, -10);
    EXPECT_EQ(down.text, "-3");
    EXPECT_EQ(down.length, 2);
    // Stepping past the largest value stays there instead of wrapping to the negative end.
    EXPECT_EQ(property->StepEntryField("9223372036854775807", 0, 1).text, "9223372036854775807");

    const TypedPartLocation complete = property->CompleteEntry("12", 0, 2020, 1, 1);
    EXPECT_EQ(complete.text, "12");
    EXPECT_EQ(complete.start, 2);
    // The whole number is a single field, so moving on lands at the end and moving back at the
    // start.
    EXPECT_EQ(property->SelectNextEntryField("123", 1).start, 3);
    EXPECT_EQ(property->SelectPreviousEntryField("123", 2).start, 0);

    const ParseCandidate candidate = property->ParsePositionCandidate(" 42x", 3, false);
    EXPECT_TRUE(candidate.flag);
    EXPECT_EQ(candidate.value, 42);
    EXPECT_EQ(candidate.text, " 42x");
    EXPECT_EQ(candidate.displayText, " 42x");
    EXPECT_EQ(candidate.selectionStart, 3);
    EXPECT_EQ(candidate.precision, 1);
    EXPECT_TRUE(candidate.pairs.empty());

    TypedPartLocation edit;
    // Spans differ from positions here: flag is false and selectionStart is -1, and the 1 passed
    // in comes back in edit.start instead.
    const std::vector<ParseCandidate> spans = property->ParseSpanCandidates("15", 1, edit);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_FALSE(spans[0].flag);
    EXPECT_EQ(spans[0].value, 15);
    EXPECT_EQ(spans[0].selectionStart, -1);
    EXPECT_EQ(edit.text, "15");
    EXPECT_EQ(edit.start, 1);
}

TEST(OVIntegerRangeProperty, TickSteps)
{
    struct Case {
        double unitScale;
        int32_t pixelStep;
        int64_t major;
        int64_t minor;
    };
    // The wanted step is unitScale times pixelStep, raised to 1, 2 or 5 times a power of ten: 7
    // becomes 10 and 21 becomes 50. Products below 2, zero and negatives included, give 1. The
    // minor step is a fifth of the major, or a quarter when that starts with 2 (20 gives 5), and
    // at least 1. The last row is capped at 5 times 10 to the 18th, the largest such step an
    // int64_t holds.
    const Case cases[] = {
        {2.5, 200, 500, 100},
        {3, 1, 5, 1},
        {7, 1, 10, 2},
        {15, 1, 20, 5},
        {1.99, 1, 1, 1},
        {-40, 1, 1, 1},
        {0, 200, 1, 1},
        {2, 1, 2, 1},
        {5, 1, 5, 1},
        {20, 1, 20, 5},
        {21, 1, 50, 10},
        {101, 1, 200, 50},
        {1e6, 1, 1000000, 200000},
        {1e30, 1, 5000000000000000000, 1000000000000000000},
    };
    auto property = MakeIntegerProperty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitScale);
        TickFormats out;
        // A leftover pattern shows that the call clears it; integer ticks have no patterns.
        out.majorPattern = "stale";
        property->UpdateTickFormats(c.unitScale, c.pixelStep, out);
        EXPECT_EQ(AmountOf(out.majorStep), c.major);
        EXPECT_EQ(AmountOf(out.minorStep), c.minor);
        EXPECT_EQ(out.majorPattern, "");
        EXPECT_EQ(out.minorPattern, "");
    }
}

TEST(OVIntegerRangeProperty, FloorsAndStepCounts)
{
    struct Case {
        int64_t value;
        int64_t amount;
        int64_t floor;
        int64_t index;
    };
    // Division truncates toward zero, so -7 by 5 gives index -1 and floor -5, not -10. A zero span
    // leaves the value as it is, with index 0. kMin by -1 has a quotient one above kMax, so the
    // index is held at kMax.
    const Case cases[] = {
        {-7, 5, -5, -1},       {7, 5, 5, 1},
        {7, -5, 5, -1},        {-5, 5, -5, -1},
        {7, 0, 7, 0},          {kMin, -1, kMin, kMax},
        {kMin, 1, kMin, kMin}, {kMax, 10, 9223372036854775800, 922337203685477580},
    };
    auto property = MakeIntegerProperty();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " by " + std::to_string(c.amount));
        auto position = property->PositionFromValue(c.value, 5);
        auto span = property->SpanFromAmount(c.amount, 2);
        EXPECT_EQ(property->FloorToSpan(*position, *span)->GetValue(), c.floor);
        EXPECT_EQ(property->StepIndex(*position, *span), c.index);
    }
    // Sums saturate instead of wrapping.
    auto top = property->PositionFromValue(kMax - 1, 0);
    EXPECT_EQ(property->AddSpan(*top, *property->SpanFromValue(5))->GetValue(), kMax);
    // The true distance is about twice kMax and does not fit, so it is held at kMax too.
    EXPECT_EQ(AmountOf(property->SpanBetween(*property->PositionFromValue(kMin, 0), *top)), kMax);
}

TEST(OVIntegerRangeProperty, Texts)
{
    auto property = MakeIntegerProperty();
    auto same = property->CreateRangeValueFromValues(3, 0);
    // The second number is a length, so -2 with 7 ends at 5.
    auto range = property->CreateRangeValueFromValues(-2, 7);
    EXPECT_EQ(property->FormatRangeValue(*same), "3");
    EXPECT_EQ(property->FormatRangeValue(*range), "-2 - 5");
    // A range of length 0 prints one number without a pattern but both ends with one; the pattern
    // text itself does not change the digits.
    EXPECT_EQ(property->FormatRangeValueWithPattern(*same, "%Y"), "3 - 3");
    EXPECT_EQ(property->FormatEnd(*range), "5");
    EXPECT_EQ(property->FormatEndWithPattern(*range, "%d"), "5");
    EXPECT_EQ(property->FormatPositionWithPattern(*property->PositionFromValue(-1234567, 0), "%d"), "-1234567");
    EXPECT_EQ(property->FormatSpan(*property->SpanFromValue(-40)), "-40");
    EXPECT_EQ(property->FormatSpanShortest(*property->SpanFromValue(kMin)), "-9223372036854775808");
    EXPECT_FALSE(property->IsGregorian());
    EXPECT_FALSE(property->IsAbsolute());
    EXPECT_EQ(AmountOf(property->UnitSpan(6)), 1);
}

}  // namespace
