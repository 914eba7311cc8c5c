/*
 * Drives a recording document built from the "Basic" template through its view settings and checks
 * three places against each other: what the getters return, what the timeline holds as UI state
 * values, and which calls were recorded for the page. The fixture hands every test a new document
 * whose opening calls are already cleared, so what is recorded later comes from the test itself.
 * The settings tests end by checking that no edit came of it. The last two tests, on entity
 * sorting and selection, instead expect a call to go out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "model/OVEntity.h"
#include "template/OVEntityType.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

class DocumentViewSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTestPlatform();
        document = std::make_unique<RecordingDocument>();
        OVDocumentError error;
        ASSERT_TRUE(document->NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        // Flushing before the clear lets the pushes still pending from the opening be recorded and
        // then dropped. The other way round they could turn up among a test's own calls.
        document->FlushEventGroup();
        document->calls.clear();
        timeline = document->GetTimeline();
    }

    // Stored view settings are no edit: no undo step, nothing to save, nothing for the page.
    void ExpectNoEdit()
    {
        EXPECT_FALSE(document->IsModified());
        EXPECT_FALSE(document->NeedsAutosave());
        EXPECT_FALSE(document->CanUndo());
        // Looks at everything recorded since the last clear, so a test whose setters may push
        // something has to clear the calls first.
        EXPECT_TRUE(document->calls.empty());
    }

    TestPreferences preferences;
    std::unique_ptr<RecordingDocument> document;
    OVTimeline* timeline = nullptr;
};

TEST_F(DocumentViewSettingsTest, DefaultsAreStoredOnFirstRead)
{
    const char* const keys[] = {"InspectorOpen",
                                "InspectorWidth",
                                "RelationshipViewMode",
                                "RelationshipViewFlattenTree",
                                "RelationshipViewShowOffsets",
                                "SyncBinderWidth"};
    // Has to run before the getters below, because reading a setting is what stores its default.
    for (const char* key : keys)
        EXPECT_FALSE(timeline->GetUIStateValue(key).HasValue()) << key;

    EXPECT_TRUE(document->GetInspectorOpen());
    EXPECT_EQ(document->GetInspectorWidth(), 350);
    EXPECT_FALSE(document->GetRelationshipViewMode());
    EXPECT_FALSE(document->GetRelationshipViewFlattenTree());
    EXPECT_TRUE(document->GetRelationshipViewShowOffsets());
    EXPECT_EQ(document->GetSyncBinderWidth(), 350);

    // Runs parallel to keys, index by index. The flags read back as numbers, 1 for true and 0 for
    // false.
    const double stored[] = {1, 350, 0, 0, 1, 350};
    for (size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i]);
        ASSERT_TRUE(timeline->GetUIStateValue(keys[i]).HasValue());
        EXPECT_EQ(timeline->GetUIStateValue(keys[i]).GetDouble(), stored[i]);
    }
    // A second read finds the stored value, not a fresh default.
    timeline->SetUIStateValue("InspectorWidth", FLLibrary::FLData(500.0));
    EXPECT_EQ(document->GetInspectorWidth(), 500);
    ExpectNoEdit();
}

TEST_F(DocumentViewSettingsTest, SettersStoreWhatTheGettersReadWithoutAnEdit)
{
    // Each value differs from the default the getter gives on first read (true, 350, false, false,
    // true, 350), so a setter that stored nothing would show. The 412.5 would also reveal a width
    // cut to a whole number.
    document->SetInspectorOpen(false);
    document->SetInspectorWidth(412.5);
    document->SetRelationshipViewMode(true);
    document->SetRelationshipViewFlattenTree(true);
    document->SetRelationshipViewShowOffsets(false);
    document->SetSyncBinderWidth(280);
    EXPECT_FALSE(document->GetInspectorOpen());
    EXPECT_EQ(document->GetInspectorWidth(), 412.5);
    EXPECT_TRUE(document->GetRelationshipViewMode());
    EXPECT_TRUE(document->GetRelationshipViewFlattenTree());
    EXPECT_FALSE(document->GetRelationshipViewShowOffsets());
    EXPECT_EQ(document->GetSyncBinderWidth(), 280);

    document->SortBookmarksByName();
    EXPECT_TRUE(timeline->GetUIStateValue("BookmarkSortByName").GetBool());
    document->SortBookmarksByDate();
    EXPECT_FALSE(timeline->GetUIStateValue("BookmarkSortByName").GetBool());
    document->calls.clear();  // a bookmark list refresh may travel to the page
    ExpectNoEdit();
}

TEST_F(DocumentViewSettingsTest, UnitScaleAboveZeroOnly)
{
    OVRangeProperty* range = document->GetViewModel()->GetRangeProperty();
    const double before = range->GetUnitScale();
    // NaN compares false with everything, so a guard written as "reject if scale <= 0" would let
    // it through. The rejected values come before the accepted one because the check for a missing
    // stored value holds just until the first store.
    for (double scale : {0.0, -250.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        document->SetUnitScale(scale);
        EXPECT_FALSE(timeline->GetUIStateValue("UnitScale").HasValue());
        EXPECT_EQ(range->GetUnitScale(), before);
    }
    document->SetUnitScale(86400.5);
    EXPECT_EQ(timeline->GetUIStateValue("UnitScale").GetDouble(), 86400.5);
    EXPECT_EQ(range->GetUnitScale(), 86400.5);
    document->calls.clear();
    ExpectNoEdit();
}

TEST_F(DocumentViewSettingsTest, ScrollPositionWithoutAHorizontalNumberStoresOnlyTheVertical)
{
    constexpr int64_t kNoNumber = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t horizontal;
        int64_t vertical;
        const char* storedX;  // null: not stored
        const char* storedY;
    };
    // The cases share one document and build on each other: the third passes no horizontal number
    // and so still finds the -9007199254740993 stored by the second. That number is -(2^53 + 1),
    // which a double cannot hold, so a detour through floating point would change its last digit.
    // The largest int64_t tests the same at the end of the range.
    const Case cases[] = {
        {kNoNumber, 40, nullptr, "40"},
        {-9007199254740993, 12, "-9007199254740993", "12"},
        {kNoNumber, -7, "-9007199254740993", "-7"},
        {std::numeric_limits<int64_t>::max(), 0, "9223372036854775807", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedY);
        document->SetScrollPosition(c.horizontal, c.vertical);
        const FLLibrary::FLData x = timeline->GetUIStateValue("ScrollPosition");
        if (c.storedX == nullptr) {
            // Holds for the first case, while no horizontal position has been stored yet.
            EXPECT_FALSE(x.HasValue());
        } else {
            EXPECT_EQ(x.GetValue(), c.storedX);
        }
        EXPECT_EQ(timeline->GetUIStateValue("ScrollPositionY").GetValue(), c.storedY);
    }
    ExpectNoEdit();
}

TEST_F(DocumentViewSettingsTest, SortingEntitiesOfTheLaneTypeNeedsALaneType)
{
    const std::string person = timeline->GetMetaTemplate()->GetEntityTypeByName("Person")->GetId().ToString();
    document->AddEntity("Zoe", person, false, "", "", "", false, "");
    // Adam is added after Zoe, so creation order and name order disagree and a sort by name has a
    // visible effect.
    document->AddEntity("Adam", person, false, "", "", "", false, "");
    document->calls.clear();
    const auto sortOrderOf = [&](const char* name) { return timeline->FindEntityByName(name)->GetSortOrder(); };
    ASSERT_LT(sortOrderOf("Zoe"), sortOrderOf("Adam"));

    // The menu's form (no type, no key) with no lane type: nothing sorted, nothing sent.
    document->SortEntitiesOfType("", "");
    EXPECT_LT(sortOrderOf("Zoe"), sortOrderOf("Adam"));
    EXPECT_TRUE(document->calls.empty());

    document->SortEntitiesOfType(person, "name");
    EXPECT_LT(sortOrderOf("Adam"), sortOrderOf("Zoe"));
    ASSERT_FALSE(document->calls.empty());
    // The calls were still empty after the sort without a type, so this first one comes from the
    // sort by name.
    EXPECT_EQ(document->calls.front().name, "SendEntityDetails");
}

TEST_F(DocumentViewSettingsTest, SelectionFromThePageReachesTheInspectorAtTheFlush)
{
    const auto* first = document->AddEvent("One", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    const auto* second = document->AddEvent("Two", "Blue", "", false, "2 Jan 2000", "1 day", "{}");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    document->calls.clear();

    // The text has a leading, a doubled and a trailing comma, whose empty pieces must not become
    // ids. The second event is named first, so the comparison below also shows that the given
    // order is kept, not the order of creation.
    document->SelectionChanged("," + second->GetId().ToString() + ",," + first->GetId().ToString() + ",");
    // The inspector data is the sole call: the selection is not sent back to the page it came
    // from.
    EXPECT_EQ(document->Names(), (std::vector<std::string>{"SendInspectorData"}));
    const std::vector<Guid>& selected = document->GetViewModel()->GetSelectedEventIds();
    EXPECT_EQ(selected, (std::vector<Guid>{second->GetId(), first->GetId()}));
}

}  // namespace
