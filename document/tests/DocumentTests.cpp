/*
 * Checks how a document collects edits into groups and what it pushes to its window when the
 * outermost group ends. A typical test builds a "Basic" document, clears the recorded calls, edits
 * the timeline or template inside a group, then compares the recorded names with an exact list.
 * Other tests cover the choices made when a document is initialised, its reaction to a preference,
 * and the lifetime of its working folder. The order of steps matters: calls left over from setup
 * would be counted as results of the edit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/LocalFileAllowList.h"
#include "foundation/PlatformServices.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVEntityType.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVNamedColor.h"
#include "template/OVRangeProperty.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// The fixture installs the platform before each test body, though only the first call in the
// program does any work. Documents are locals of the test bodies, so they are gone before the
// fixture and its preferences are destroyed.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override { InstallTestPlatform(); }

    // A "Basic" document as the window shows it: created, then flushed once, with the calls of
    // that first flush forgotten.
    std::unique_ptr<RecordingDocument> MakeBasicDocument()
    {
        auto document = std::make_unique<RecordingDocument>();
        OVDocumentError error;
        EXPECT_TRUE(document->NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        // Flushes what creating the document left pending; otherwise the first group in a test
        // would push that along with its own edit.
        document->FlushEventGroup();
        document->calls.clear();
        return document;
    }

    // Clears the recorded calls after adding, so a test sees only what its later edits push.
    OVEvent* AddEvent(RecordingDocument& document, const std::string& title)
    {
        OVEvent* event = document.AddEvent(title, "Blue", "", false, "1 Jan 2000", "1 day", "{}");
        EXPECT_NE(event, nullptr);
        document.calls.clear();
        return event;
    }

    // Built with the fixture, before SetUp, so gPreferences already points here when a document is
    // made.
    TestPreferences preferences;
};

// What one edit pushes, in the order the window must see it.
TEST_F(DocumentTest, FlushPushesWhatChangedInTheFixedOrder)
{
    // Each case pairs an edit with the complete list of pushes it may cause, so an extra or
    // repeated push fails as surely as a missing one.
    struct Case {
        const char* name;
        std::function<void(RecordingDocument&, OVEvent&)> edit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"title edit",
         [](RecordingDocument& d, OVEvent& e) { d.GetTimeline()->SetEventTitle(e.GetId(), "Other"); },
         {"SendUpdates", "SendInspectorData"}},
        {"selection only", [](RecordingDocument& d, OVEvent&) { d.SelectionChanged(""); }, {"SendInspectorData"}},
        {"template edit",
         [](RecordingDocument& d, OVEvent&) {
             d.GetTimeline()->GetMetaTemplate()->GetColorByName("Blue")->SetName("Sky");
         },
         {"SendTemplate"}},
        {"entity rename",
         [](RecordingDocument& d, OVEvent&) {
             d.GetTimeline()->SetEntityName(d.GetTimeline()->FindEntityByName("Ann")->GetId(), "Anna");
         },
         {"SendUpdates", "SendInspectorData", "SendEntityDetails"}},
        {"tag add",
         [](RecordingDocument& d, OVEvent& e) { d.GetTimeline()->AddEventTag(e.GetId(), "later"); },
         {"SendUpdates", "SendInspectorData", "SendTags"}},
        {"all of them in one command",
         [](RecordingDocument& d, OVEvent& e) {
             // The four edits run in the reverse of the order in which their pushes are expected.
             // The resulting list therefore cannot come from the order of editing.
             // SendInspectorData also appears once, although several of these edits cause it on
             // their own.
             d.GetTimeline()->AddEventTag(e.GetId(), "later");
             d.GetTimeline()->SetEntityName(d.GetTimeline()->FindEntityByName("Ann")->GetId(), "Anna");
             d.GetTimeline()->GetMetaTemplate()->GetColorByName("Blue")->SetName("Sky");
             d.GetTimeline()->SetEventTitle(e.GetId(), "Other");
         },
         {"SendUpdates", "SendInspectorData", "SendTemplate", "SendEntityDetails", "SendTags"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case keeps one case's renamed colour or entity from affecting
        // the next.
        auto document = MakeBasicDocument();
        OVEvent* event = AddEvent(*document, "First");
        // Adds the entity that the rename cases look up by name. This happens before the clear
        // below, so its own pushes are not counted.
        document->AddEntity(
            "Ann", document->GetTimeline()->GetMetaTemplate()->GetEntityTypeByName("Person")->GetId().ToString(), false,
            "", "", "", false, "");
        document->calls.clear();
        {
            // The group lives until the closing brace, and its destruction triggers the flush.
            // Names must therefore be compared outside this block, while the check inside it shows
            // that pushes wait.
            auto group = document->MakeEventGroup();
            c.edit(*document, *event);
            EXPECT_TRUE(document->calls.empty()) << "pushed before the group ended";
        }
        EXPECT_EQ(document->Names(), c.expected);
    }
}

// Ending an inner group must not flush, since the outer command is still at work. Both title
// changes then share one SendUpdates.
TEST_F(DocumentTest, NestedGroupsFlushOnceAtTheOutermostEnd)
{
    auto document = MakeBasicDocument();
    OVEvent* event = AddEvent(*document, "First");
    {
        auto outer = document->MakeEventGroup();
        {
            auto inner = document->MakeEventGroup();
            document->GetTimeline()->SetEventTitle(event->GetId(), "Second");
        }
        // Checked after the inner group has ended but while the outer one is open, which is the
        // moment a premature flush would show.
        EXPECT_TRUE(document->calls.empty());
        document->GetTimeline()->SetEventTitle(event->GetId(), "Third");
    }
    EXPECT_EQ(document->Names(), (std::vector<std::string>{"SendUpdates", "SendInspectorData"}));
    // Nothing changed since: an empty flush pushes nothing.
    document->calls.clear();
    // Shows that the earlier flush consumed its marks; if any had stayed set, this one would
    // repeat a push.
    document->FlushEventGroup();
    EXPECT_TRUE(document->calls.empty());
}

// Follows one entity type through being added, edited and removed. The document must start
// listening to the type and its roles on addition and stop on removal, or later edits would be
// missed or would push for objects no longer in the template.
TEST_F(DocumentTest, EntityTypeAddedOrRemovedMovesTheListenersAndSendsTheTemplateOnce)
{
    auto document = MakeBasicDocument();
    OVTemplate* metaTemplate = document->GetTimeline()->GetMetaTemplate();
    std::vector<std::unique_ptr<OVRole>> roles;
    roles.push_back(OVRole::Create(nullptr, false, false, true, true, false, 1, Guid::NewGuid(), "Member", "icon"));
    // Shared ownership lets the test keep editing the type after the template has dropped it.
    std::shared_ptr<OVEntityType> added(
        OVEntityType::Create(false, 9, Guid::NewGuid(), "Team", "iconBlue", "Blue", std::move(roles)));
    // A plain pointer into the type's role collection, usable as long as added holds the type.
    OVRole* role = added->GetRoles().begin()->second;

    {
        auto group = document->MakeEventGroup();
        metaTemplate->AddType(added);
    }
    EXPECT_EQ(document->Names(), (std::vector<std::string>{"SendLaneTypes", "TemplateDidChange", "SendTemplate"}));

    // The new type and its role are heard from now on.
    for (const std::function<void()>& edit :
         std::vector<std::function<void()>>{[&] { added->SetName("Squad"); }, [&] { role->SetName("Player"); }}) {
        document->calls.clear();
        {
            auto group = document->MakeEventGroup();
            edit();
        }
        EXPECT_EQ(document->Names(), (std::vector<std::string>{"SendTemplate"}));
    }

    {
        auto group = document->MakeEventGroup();
        metaTemplate->RemoveType(added.get());
    }
    // Once removed (the undo action keeps it alive), its edits reach no one.
    document->calls.clear();
    {
        // Both edits share a group, because the expected outcome is the same for each: no push at
        // all.
        auto group = document->MakeEventGroup();
        added->SetName("Gone");
        role->SetName("Gone");
    }
    EXPECT_TRUE(document->calls.empty());
}

// Each kind of template object is heard, and one edit sends the template once.
TEST_F(DocumentTest, EveryObservedTemplateObjectSendsTheTemplateOnce)
{
    struct Case {
        const char* name;
        std::function<void(OVTemplate&)> edit;
    };
    // Each edit touches a different kind of object, so a kind whose listener was never attached
    // fails under its own name in the trace.
    const Case cases[] = {
        {"property", [](OVTemplate& t) { t.GetPropertyByName("Summary")->SetName("Abstract"); }},
        {"role", [](OVTemplate& t) { t.GetEntityTypeByName("Person")->GetRoles().begin()->second->SetName("Who"); }},
        {"entity type", [](OVTemplate& t) { t.GetEntityTypeByName("Person")->SetSortOrder(4); }},
        {"colour", [](OVTemplate& t) { t.GetColorByName("Blue")->SetSortOrder(40); }},
        {"date range property", [](OVTemplate& t) { t.GetRangePropertyByName("Date")->SetSortOrder(3); }},
        {"template itself", [](OVTemplate& t) { t.RemoveColor(t.GetColorByName("Pink")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = MakeBasicDocument();
        {
            auto group = document->MakeEventGroup();
            c.edit(*document->GetTimeline()->GetMetaTemplate());
        }
        const std::vector<std::string> names = document->Names();
        // Counts one name instead of comparing whole lists, because some template edits may push
        // other things too. What must hold is that the template goes once and goes last.
        EXPECT_EQ(std::count(names.begin(), names.end(), "SendTemplate"), 1);
        // Stops here if nothing was pushed, since calling back() on an empty vector is undefined.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "SendTemplate");
    }
}

// Covers three states of the same listener: a document without a timeline stays silent, one with
// content sends, and a destroyed one is no longer called.
TEST_F(DocumentTest, DateOrderPreferenceResendsTheTemplateOnlyWithContent)
{
    RecordingDocument empty;
    preferences.Set("PreferredDateOrder", FLLibrary::FLData(1));
    EXPECT_TRUE(empty.calls.empty());

    auto document = MakeBasicDocument();
    AddEvent(*document, "Dated");
    preferences.Set("PreferredDateOrder", FLLibrary::FLData(2));
    // Sent at once; the flush of the listener's own group then sends the re-formatted dates and
    // the template again.
    EXPECT_EQ(document->Names(),
              (std::vector<std::string>{"SendTemplate", "SendUpdates", "SendInspectorData", "SendTemplate"}));
    // A destroyed document no longer listens.
    document.reset();
    preferences.Set("PreferredDateOrder", FLLibrary::FLData(0));
}

// Requests about a sync item, the binder and the project are set on a document that has been given
// no project. None of them may reach the window.
TEST_F(DocumentTest, SyncItemWithoutProjectIsDroppedNotKept)
{
    auto document = MakeBasicDocument();
    document->SetSyncItemToEdit("ITEM-1");
    document->SetSyncBinderNeedsUpdate();
    document->SetSyncProjectUpdated();
    document->FlushEventGroup();
    // A second flush would reveal an item that the first had held back for later instead of
    // dropping.
    document->FlushEventGroup();
    EXPECT_TRUE(document->calls.empty());
}

// The folder and the permission to serve from it must end with the document, even though the allow
// list is shared and can outlive it.
TEST_F(DocumentTest, WorkingFolderLivesAndIsServedOnlyWhileTheDocumentLives)
{
    std::string folder;
    std::string file;
    std::shared_ptr<const LocalFileAllowList> localFiles;
    {
        RecordingDocument document;  // untitled: no timeline at all
        folder = document.GetWorkingDirectory();
        EXPECT_TRUE(gPlatformServices->IsDirectory(folder));
        EXPECT_EQ(document.GetTimelineJsonPath(), folder + "/timeline.json");
        file = folder + "/image.png";
        ASSERT_TRUE(gPlatformServices->WriteFile(file, "png"));
        // A window closing after its document may still hold the list.
        localFiles = document.GetLocalFiles();
        EXPECT_TRUE(localFiles->Check(file).allowed);
        document.FlushEventGroup();
        EXPECT_TRUE(document.calls.empty());
    }
    EXPECT_FALSE(gPlatformServices->Exists(folder));
    // Even a file put there again is served no more.
    ASSERT_TRUE(gPlatformServices->CreateDirectories(folder));
    ASSERT_TRUE(gPlatformServices->WriteFile(file, "png"));
    EXPECT_FALSE(localFiles->Check(file).allowed);
    // The document that owned this folder is gone, so the test removes what it recreated.
    gPlatformServices->RemoveAll(folder);
}

// Two documents open at once: each one's list serves its own working folder, not the other's.
TEST_F(DocumentTest, EachDocumentServesOnlyItsOwnWorkingFolder)
{
    RecordingDocument first;
    RecordingDocument second;
    ASSERT_NE(first.GetWorkingDirectory(), second.GetWorkingDirectory());
    const std::string firstFile = first.GetWorkingDirectory() + "/attachment.txt";
    const std::string secondFile = second.GetWorkingDirectory() + "/attachment.txt";
    ASSERT_TRUE(gPlatformServices->WriteFile(firstFile, "first"));
    ASSERT_TRUE(gPlatformServices->WriteFile(secondFile, "second"));
    // The two positive checks show that each list does serve its own files; without them, a list
    // that refused everything would also pass the next two.
    EXPECT_TRUE(first.GetLocalFiles()->Check(firstFile).allowed);
    EXPECT_TRUE(second.GetLocalFiles()->Check(secondFile).allowed);
    EXPECT_FALSE(first.GetLocalFiles()->Check(secondFile).allowed);
    EXPECT_FALSE(second.GetLocalFiles()->Check(firstFile).allowed);
}

TEST_F(DocumentTest, InitAfterLoadChoosesTheRangePropertyAndItsZoom)
{
    struct Case {
        const char* name;
        bool renameDate;
        const char* unitScale;  // stored "UnitScale", or null
        const char* expectedRangeProperty;
        bool expectStoredScale;
    };
    const Case cases[] = {
        {"Date wins over the first in order", false, nullptr, "Date", false},
        {"first in order without Date", true, nullptr, "Count", false},
        {"stored scale taken", false, "1234.5", "Date", true},
        {"zero ignored", false, "0", "Date", false},
        {"negative ignored", false, "-3", "Date", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = MakeBasicDocument();
        OVTimeline* timeline = document->GetTimeline();
        OVTemplate* metaTemplate = timeline->GetMetaTemplate();
        // Sorts before every other id, so it is the first of the id-ordered collection.
        metaTemplate->AddRangeProperty(
            OVIntegerRangeProperty::Create(false, 2, Guid("00000000-0000-0000-0000-000000000001"), "Count", 1, 100, 7)
                .release());
        OVRangeProperty* date = metaTemplate->GetRangePropertyByName("Date");
        // Renaming leaves no property called "Date", which forces the fallback to the first in id
        // order, "Count".
        if (c.renameDate)
            date->SetName("When");
        if (c.unitScale != nullptr)
            timeline->SetUIStateValue("UnitScale", FLLibrary::FLData(std::stod(c.unitScale)));
        OVRangeProperty* expected = metaTemplate->GetRangePropertyByName(c.expectedRangeProperty);
        // Never zoomed: the template's default zoom (a year over 400 pixels for "Date", 7 for
        // "Count") is the one it opens at.
        const double defaultZoom = c.renameDate ? 7.0 : expected->GetDefaultUnitScale();
        // A year of 365 days over 400 pixels is 78840 seconds per pixel and one of 366 days is
        // 79056. The default must lie strictly between them.
        if (!c.renameDate) {
            EXPECT_GT(defaultZoom, 365 * 86400 / 400.0);
            EXPECT_LT(defaultZoom, 366 * 86400 / 400.0);
        }

        // The renamed property and stored scale must be in place before this call, because the
        // view model's choice is read straight after it.
        document->EnableUndo();
        OVRangeProperty* chosen = document->GetViewModel()->GetRangeProperty();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetName(), c.expectedRangeProperty);
        EXPECT_DOUBLE_EQ(chosen->GetUnitScale(), c.expectStoredScale ? std::stod(c.unitScale) : defaultZoom);
    }
}

// The first update of a new timeline puts the page at the default zoom with the present at the
// left edge, both at one scale, so the page neither divides by zero nor opens far from the
// events it is given.
TEST_F(DocumentTest, ANewTimelineOpensAtItsDefaultZoomAtThePresent)
{
    RecordingDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
    // Scale and left edge are read from the same update, since a pixel position means nothing
    // without the scale it was computed at.
    const OVTimelineUpdates& update = document.GetViewModel()->GetUpdates();
    const double unitScale = update.unitScale;
    EXPECT_GT(unitScale, 365 * 86400 / 400.0);
    EXPECT_LT(unitScale, 366 * 86400 / 400.0);
    const double now = static_cast<double>(std::time(nullptr));
    // The page's timestamps count seconds from 1 January of year 1: 62135596800 before 1970.
    const double leftEdge = static_cast<double>(update.startPixel) * unitScale - 62135596800.0;
    // Allows one day plus the width of one pixel, about 165,000 seconds in all. For a present of
    // 1,700,000,000 and 78,900 seconds per pixel, startPixel is near 63,835,596,800 / 78,900, or
    // about 809,070, so one pixel alone shifts the edge by most of a day.
    EXPECT_NEAR(leftEdge, now, 86400 + unitScale);
}

// A lane type can be stored under two keys. The number works through the timeline's table of
// legacy ids, while the Guid names the type directly.
TEST_F(DocumentTest, InitAfterLoadFindsTheLaneTypeByGuidOrLegacyNumber)
{
    auto document = MakeBasicDocument();
    OVTimeline* timeline = document->GetTimeline();
    OVEntityType* person = timeline->GetMetaTemplate()->GetEntityTypeByName("Person");
    OVEntityType* category = timeline->GetMetaTemplate()->GetEntityTypeByName("Category");
    EXPECT_EQ(document->GetViewModel()->GetLaneEntityType(), nullptr);

    // Ties the number 7 to the Person type, so that the stored 7 below can be resolved.
    timeline->MapLegacyTemplateId(7, person->GetId());
    timeline->SetUIStateValue("GroupByTypeID", FLLibrary::FLData(7));
    document->EnableUndo();
    EXPECT_EQ(document->GetViewModel()->GetLaneEntityType(), person);

    // The Guid, when present, wins over the older number.
    timeline->SetUIStateValue("GroupByTypeGUID", FLLibrary::FLData(category->GetId().ToString()));
    document->EnableUndo();
    EXPECT_EQ(document->GetViewModel()->GetLaneEntityType(), category);
}

}  // namespace
