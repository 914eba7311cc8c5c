/*
 * Checks what events do with property values: a parent's value worked out from its children,
 * fading, numbered display ids, and conversion after a property changes type. Table cases each
 * build a fresh Family, which holds a fake timeline, one property of the wanted type and mode, and
 * a parent event to hang children under. Values are compared as stored text, so the number of
 * decimals matters as much as the amount. Children are linked to their parent before they get a
 * value, so that adding the value can reach the parent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UndoManager.h"
#include "model/OVEvent.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"

using FLLibrary::FLData;
using ModelTest::FakeTimeline;

namespace {

const Guid kCalculated("B0000000-0000-4000-8000-0000000000C1");

// A parent with children on "Chapter" in a fake timeline, and one property under test.
struct Family {
    // An empty mode gives a plain property, whose value on a parent is not worked out from the
    // children. The type name is looked up and dereferenced at once, so it must be one that Find
    // knows.
    Family(const std::string& type, const std::string& mode, bool fading = false)
    {
        timeline.metaTemplate->AddProperty(OVProperty_Auto::Create(false, !mode.empty(), fading, 9, kCalculated,
                                                                   "Calculated", *OVPropertyType::Find(type), mode, "",
                                                                   {{"0A000000-0000-4000-8000-0000000000C1", "Red"}})
                                               .release());
        parent = Make(0, 10);
    }
    OVRangeProperty* Chapter() const { return timeline.metaTemplate->GetRangeProperty(ModelTest::kChapter); }
    OVProperty* Property() const { return timeline.metaTemplate->GetProperty(kCalculated); }
    OVEvent* Make(int64_t start, int64_t span, const std::string& title = "")
    {
        std::vector<std::unique_ptr<OVRangeValue>> ranges;
        ranges.push_back(Chapter()->CreateRangeValueFromValues(start, span));
        return timeline.Keep(OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), title, "", {},
                                                  {}, std::move(ranges), {}));
    }
    // A missing value adds no value object at all, which the calculations treat differently from
    // "0". Both directions of the link are set here, since SetParent and AddChild each cover one
    // side.
    OVEvent* Child(std::optional<std::string> value, int64_t start = 0, int64_t span = 1, OVEvent* under = nullptr)
    {
        OVEvent* child = Make(start, span);
        under = under ? under : parent;
        child->SetParent(under);
        under->AddChild(child);
        if (value) {
            child->AddValueOwned(OVValue::Create(Property(), FLData(*value)).release());
        }
        return child;
    }
    std::string Result() const
    {
        const OVValue* value = parent->GetValue(kCalculated);
        return value ? value->GetValue().GetValue() : "<none>";
    }
    FakeTimeline timeline;
    OVEvent* parent = nullptr;
};

TEST(OVEventCalculation, ModesTable)
{
    using Values = std::vector<std::optional<std::string>>;
    struct Case {
        const char* mode;
        const char* type;
        Values values;
        const char* expected;
    };
    // A child without a value counts as zero in an average: (1 + 2 + 0) / 3 = 1. Whole-number
    // averages round halves upwards, so 1.5 gives 2 but -2.5 gives -2. A sum is added up before it
    // is made whole (1.7 + 1.7 = 3.4, then 3) and is held at 2147483647, while "max" cuts 2.7 down
    // to 2. For "all" a missing value is false once another child has one; when no child has a
    // value, the result is empty.
    const Case cases[] = {
        {"avg", "number", {"1", "2", std::nullopt}, "1"},
        {"avg", "number", {"1", "2"}, "2"},
        {"avg", "number", {"-3", "-2"}, "-2"},
        {"avg", "number", {"-3.4"}, "-3"},
        {"avg", "decimal", {"1", "2"}, "1.500000"},
        {"sum", "number", {"1.7", "1.7"}, "3"},
        {"sum", "currency", {"1.7", "1.7"}, "3.400000"},
        {"sum", "currency", {"1234567.89", "0.01"}, "1234567.900000"},
        {"sum", "number", {"3000000000", "3000000000"}, "2147483647"},
        {"max", "number", {"1.5", "2.7", std::nullopt}, "2"},
        {"min", "decimal", {"1.5", "2.7"}, "1.500000"},
        {"max", "number", {std::nullopt, std::nullopt}, ""},
        {"min", "number", {std::nullopt}, ""},
        {"all", "boolean", {"1", std::nullopt}, "0"},
        {"all", "boolean", {"1", "1"}, "1"},
        {"any", "boolean", {"1", std::nullopt}, "1"},
        {"any", "boolean", {"0", std::nullopt}, "0"},
        {"all", "boolean", {std::nullopt, std::nullopt}, ""},
        {"any", "boolean", {std::nullopt}, ""},
        {"default", "number", {"1", "2"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.type + " -> " + c.expected);
        Family family(c.type, c.mode);
        // An earlier value is replaced, also by the empty text.
        family.parent->AddValueOwned(OVValue::Create(family.Property(), FLData("99")).release());
        for (const auto& value : c.values) {
            family.Child(value);
        }
        // The explicit call covers the rows where no child has a value, as nothing is added there
        // that could start a calculation.
        family.parent->RecalculateValue(family.Property());
        EXPECT_EQ(family.Result(), c.expected);
    }
}

// Neither half calls RecalculateValue: adding a value to a child is enough to update the parent.
// The weights are the spans, so the first result is (50 * 1 + 100 * 3) / 4 = 87.5.
TEST(OVEventCalculation, WeightedPercentageWeighsExtents)
{
    Family family("percentage", "weightedPercentage");
    family.Child("50", 0, 1);
    family.Child("100", 1, 3);
    EXPECT_EQ(family.Result(), "87.500000");
    // A zero-length child weighs 1 and a child with children the sum of its leaves (here 4).
    Family nested("percentage", "weightedPercentage");
    nested.Child("0", 5, 0);
    OVEvent* group = nested.Child(std::nullopt, 0, 1);
    nested.Child(std::nullopt, 0, 1, group);
    nested.Child(std::nullopt, 2, 3, group);
    // The group's own span of 1 is ignored in favour of its leaves, 1 + 3 = 4. The result is (0 *
    // 1 + 100 * 4) / 5 = 80; with the group's own span it would be 50.
    group->AddValueOwned(OVValue::Create(nested.Property(), FLData("100")).release());
    EXPECT_EQ(group->GetSpanWeight(nested.Chapter()), 4);
    EXPECT_EQ(nested.Result(), "80.000000");
}

// Two reasons to leave a stored 7 alone: a property without a mode ignores the child's 1, and a
// "sum" over no children does not overwrite the value with 0 or the empty text.
TEST(OVEventCalculation, AParentWithoutChildrenOrAPlainPropertyKeepsItsValue)
{
    Family family("number", "");
    family.parent->AddValueOwned(OVValue::Create(family.Property(), FLData("7")).release());
    family.Child("1");
    family.parent->RecalculateValue(family.Property());
    EXPECT_EQ(family.Result(), "7");
    Family childless("number", "sum");
    childless.parent->AddValueOwned(OVValue::Create(childless.Property(), FLData("7")).release());
    childless.parent->RecalculateValue(childless.Property());
    EXPECT_EQ(childless.Result(), "7");
}

TEST(OVEventCalculation, FadingTable)
{
    struct Case {
        const char* type;
        const char* value;
        bool faded;
    };
    // A boolean fades at "1" and a percentage from 100 upwards, with no rounding, so 99.5 stays
    // unfaded. Text "1" and number "100" do not fade, although the same texts would under the
    // other types.
    const Case cases[] = {
        {"boolean", "1", true},      {"boolean", "0", false},     {"percentage", "99", false},
        {"percentage", "100", true}, {"percentage", "150", true}, {"percentage", "99.5", false},
        {"text", "1", false},        {"number", "100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        Family family(c.type, "", true);
        OVEvent* event = family.Make(0, 1);
        event->AddValueOwned(OVValue::Create(family.Property(), FLData(c.value)).release());
        EXPECT_EQ(event->GetIsFaded(), c.faded);
        // Adding the value has already set the state. Passing null instead of a property clears
        // it, even though the value that caused the fading is still on the event.
        event->UpdateFadedState(nullptr);
        EXPECT_FALSE(event->GetIsFaded());
    }
}

// The children are created out of order on purpose. The two that start at 2 are told apart by
// their ends, 3 before 4, and the one starting at 5 comes last.
TEST(OVEventCalculation, DisplayIdsFollowStartThenEndThenTitle)
{
    Family family("number", "");
    UndoManager undo;
    undo.EnableRecording();
    family.parent->SetDisplayId("7");
    OVEvent* day5 = family.Child(std::nullopt, 5, 1);
    OVEvent* day2late = family.Child(std::nullopt, 2, 2);
    OVEvent* day2early = family.Child(std::nullopt, 2, 1);
    OVEvent* grandchild = family.Child(std::nullopt, 6, 0, day5);
    for (OVEvent* event : {family.parent, day5, day2late, day2early, grandchild}) {
        event->SetUndoManager(&undo);
    }
    // The parent's own id is the prefix, and numbering goes on below the direct children: day5
    // becomes "7.3", so its child becomes "7.3.1".
    family.parent->RenumberChildDisplayIds(ModelTest::kChapter);
    EXPECT_EQ(day5->GetDisplayId(), "7.3");
    EXPECT_EQ(day2late->GetDisplayId(), "7.2");
    EXPECT_EQ(day2early->GetDisplayId(), "7.1");
    EXPECT_EQ(grandchild->GetDisplayId(), "7.3.1");
    // Ids already right record nothing.
    const int32_t changes = undo.GetChangesSinceSave();
    family.parent->SetDisplayIdRecursive("7", ModelTest::kChapter);
    EXPECT_EQ(undo.GetChangesSinceSave(), changes);

    // Equal in start, end and title: Guid order. Without a range value on the property: last.
    OVEvent* first = family.Make(0, 1, "Same");
    OVEvent* second = family.Make(0, 1, "Same");
    OVEvent* placeless = family.Make(0, 1, "A");
    placeless->RemoveRangeValue(placeless->GetRangeValue(ModelTest::kChapter));
    // On a full tie the comparison is false in both directions, so it puts neither event first.
    EXPECT_FALSE(first->CompareByStart(*second, ModelTest::kChapter));
    EXPECT_FALSE(second->CompareByStart(*first, ModelTest::kChapter));
    // The title "A" would sort before "Same", so this result shows that a missing range value
    // outweighs the title.
    EXPECT_TRUE(first->CompareByStart(*placeless, ModelTest::kChapter));
    EXPECT_FALSE(placeless->CompareByStart(*first, ModelTest::kChapter));
}

TEST(OVEventCalculation, ConversionsTable)
{
    struct Case {
        const char* from;
        const char* to;
        const char* value;
        const char* expected;
    };
    // Conversion to number keeps the fraction of 2.5 and only rewrites it with six decimals. A
    // percentage becomes true at 100, not at 99.9, and true turns back into 100 for a percentage
    // but 1 for a currency. Text becomes a list value by matching an item's title and storing that
    // item's id.
    const Case cases[] = {
        {"boolean", "text", "1", "Yes"},
        {"boolean", "text", "0", "No"},
        {"text", "boolean", "ON", "1"},
        {"text", "boolean", "Yes", "1"},
        {"text", "boolean", "y", "0"},
        // Only a whole word counts, whatever its case, however long the text.
        {"text", "boolean", "TRUE", "1"},
        {"text", "boolean", "true ", "0"},
        {"text", "boolean", "Yes, when the river floods", "0"},
        {"text", "boolean", "", "0"},
        {"number", "text", "12", "12"},
        {"decimal", "number", "2.5", "2.500000"},
        {"percentage", "boolean", "100", "1"},
        {"percentage", "boolean", "99.9", "0"},
        {"number", "boolean", "-1", "1"},
        {"boolean", "percentage", "1", "100"},
        {"boolean", "currency", "1", "1"},
        {"list", "boolean", "0A000000-0000-4000-8000-0000000000C1", "0"},
        {"list", "text", "0A000000-0000-4000-8000-0000000000C1", ""},
        {"text", "list", "Red", "0A000000-0000-4000-8000-0000000000C1"},
        {"list", "number", "x", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + ": " + c.value);
        Family family(c.from, "");
        OVEvent* event = family.Make(0, 1);
        event->AddValueOwned(OVValue::Create(family.Property(), FLData(c.value)).release());
        // The old code has to be read before SetType replaces it, because the stored text alone
        // does not say which type it was written for.
        const int32_t oldCode = family.Property()->GetType().code;
        family.Property()->SetType(*OVPropertyType::Find(c.to));
        event->ConvertValueForPropertyType(family.Property(), oldCode);
        EXPECT_EQ(event->GetValue(kCalculated)->GetValue().GetValue(), c.expected);
    }
}

}  // namespace
