/*
 * Exercises text search, stepping to the next or previous hit, and find-and-replace on small
 * timelines built in memory. The fixtures fill their timeline inside one event group, close it and
 * settle the document before a test acts on it. Find results come back as Base64 text holding
 * JSON, which FindState unpacks, while replacements are checked by reading the changed texts from
 * the model. Find calls step from the current selection, so a test selects an event first and then
 * asks for its neighbour.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "document/tests/SharedIds.h"
#include "foundation/Guid.h"
#include "model/OVBookmark.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVValue.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// The find state the page would read: the decoded object, or null for the empty text.
Json::Value FindState(const std::string& text)
{
    // A search without a hit returns the empty text, so it is turned into a null value here
    // instead of being decoded and parsed.
    if (text.empty())
        return Json::Value();
    return CommandTest::JsonOf(DecodeBase64(text));
}

// Parent (10 to 19 March 2019) holds "Early" (10 March) and "match child" (18 March); "match top"
// starts on 12 March. By display id the child comes first (1.2 before 2), by start the top one.
struct Searchable : CommandTest::LoadedDocument {
    Searchable()
    {
        {
            // The group lives only in this inner block, so it is closed before Settle() runs.
            auto group = document.MakeEventGroup();
            // The parent must be added first, because its id is passed on to two of the events
            // below.
            parent = Add("Parent", Guid(), "10 March 2019", "9 days");
            Add("Early", parent->GetId(), "10 March 2019", "1 day");
            child = Add("match child", parent->GetId(), "18 March 2019", "1 day");
            top = Add("match top", Guid(), "12 March 2019", "1 day");
            // The title reads as a date but the event itself starts on 1 May, so scrolling to the
            // date in the title is clearly different from going to this event.
            dated = Add("12 March 2019", Guid(), "1 May 2019", "1 day");
        }
        Settle();
    }
    OVEvent* Add(const std::string& title, const Guid& parentId, const std::string& start, const std::string& span)
    {
        return Timeline().AddEvent(title, "Red", parentId, false, start, span, Json::Value(Json::objectValue),
                                   Timeline().GetMetaTemplate()->GetRangeProperty(SharedIds::kDate), true);
    }
    // Sets the starting point for FindNext and FindPrevious. The flush comes before the next find
    // call, which steps from this selection.
    void Select(const OVEvent* event)
    {
        document.SelectionChanged(event->GetId().ToString());
        document.FlushEventGroup();
    }

    OVEvent* parent = nullptr;
    OVEvent* child = nullptr;
    OVEvent* top = nullptr;
    OVEvent* dated = nullptr;
};

TEST(DocumentFind, SearchScrollsToADateOrSelectsTheFirstTitle)
{
    Searchable s;
    // The expected position is parsed through the same date property the events use, so the test
    // holds no raw number that depends on the calendar.
    const int64_t march12 =
        s.Timeline().GetMetaTemplate()->GetRangeProperty(SharedIds::kDate)->ParsePosition("12 March 2019")->GetValue();
    EXPECT_EQ(s.document.Search(""), "");
    EXPECT_EQ(s.document.Search("no such title"), "");

    // A text that reads wholly as a date scrolls there, though a title holds it too.
    const Json::Value date = FindState(s.document.Search("12 March 2019"));
    EXPECT_EQ(date["scrollPosition"].asInt64(), march12);
    // A date hit selects no event: the id in the state equals the default Guid.
    EXPECT_EQ(Guid(date["selectEventId"].asString()), Guid());
    EXPECT_EQ(date["highlightString"].asString(), "");

    // Part of it is no date: the title is found.
    const Json::Value title = FindState(s.document.Search("12 March 2019 x"));
    // With the "x" added the text is neither wholly a date nor part of a title, so there is no
    // state at all.
    EXPECT_TRUE(title.isNull());
    const Json::Value found = FindState(s.document.Search("MATCH"));
    // A title hit carries -1 as its scroll position. Upper-case "MATCH" finds the lower-case
    // titles, and the highlight repeats the text as typed.
    EXPECT_EQ(found["scrollPosition"].asInt64(), -1);
    EXPECT_EQ(Guid(found["selectEventId"].asString()), s.child->GetId());
    EXPECT_EQ(found["highlightString"].asString(), "MATCH");
}

TEST(DocumentFind, TheOrderFollowsTheViewMode)
{
    struct Case {
        bool relationshipView;
        bool flattenTree;
        bool childFirst;
    };
    // Only the flattened relationship view goes by start, so "match top" (12 March) precedes
    // "match child" (18 March) there.
    const Case cases[] = {
        {false, false, true},
        {false, true, true},
        {true, false, true},
        {true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.relationshipView) + " " + std::to_string(c.flattenTree));
        // A fresh document for each case keeps view modes and selections from carrying over.
        Searchable s;
        s.document.SetRelationshipViewMode(c.relationshipView);
        s.document.SetRelationshipViewFlattenTree(c.flattenTree);
        const Guid first = c.childFirst ? s.child->GetId() : s.top->GetId();
        const Guid second = c.childFirst ? s.top->GetId() : s.child->GetId();
        EXPECT_EQ(Guid(FindState(s.document.Search("match"))["selectEventId"].asString()), first);
        s.Select(s.document.GetTimeline()->GetEvent(first));
        EXPECT_EQ(Guid(FindState(s.document.FindNext("match"))["selectEventId"].asString()), second);
        // With just two hits, stepping back from the first wraps round to the second, so both
        // directions agree.
        EXPECT_EQ(Guid(FindState(s.document.FindPrevious("match"))["selectEventId"].asString()), second);
        s.Select(s.document.GetTimeline()->GetEvent(second));
        EXPECT_EQ(Guid(FindState(s.document.FindNext("match"))["selectEventId"].asString()), first);
        EXPECT_EQ(s.document.FindNext("nothing like it"), "");
    }
}

// "banana Apple" in each kind of text the dialogue offers.
struct Replaceable : CommandTest::LoadedDocument {
    Replaceable()
    {
        {
            auto group = document.MakeEventGroup();
            event = Timeline().AddEvent(kText, "Red", Guid(), false, "1 March 2019", "1 day",
                                        Json::Value(Json::objectValue),
                                        Timeline().GetMetaTemplate()->GetRangeProperty(SharedIds::kDate), true);
            Timeline().SetEventValueFromText(event->GetId(), SharedIds::kSummary, kText);
            Timeline().AddEventTag(event->GetId(), kText);
            entity = Timeline().CreateEntity(kText, SharedIds::kPersonType);
            bookmark = Timeline().CreateBookmark(kText, 0, 1.0);
        }
        Settle();
    }
    // Titles, values, tags, entity names, bookmark names.
    std::vector<std::string> Texts()
    {
        document.FlushEventGroup();
        // A missing value reads as the empty text, so the comparison fails instead of following a
        // null pointer.
        const OVValue* value = event->FindValueByPropertyName("Summary");
        return {event->GetTitle(), value ? value->GetValue().GetValue() : "", event->GetTags().at(0), entity->GetName(),
                bookmark->GetName()};
    }

    static constexpr const char* kText = "banana Apple";
    OVEvent* event = nullptr;
    OVEntity* entity = nullptr;
    OVBookmark* bookmark = nullptr;
};

TEST(DocumentFind, ReplacingTouchesOnlyTheChosenKindsAndKeepsCase)
{
    const std::string replaced = "bxnxnx Apple";
    // The index picks both the flag and the entry of Texts(), so the order of that list must stay
    // the same as the order of the flags in FindAndReplace. "banana" becomes "bxnxnx", while
    // "Apple" stays because its only "A" is a capital.
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        Replaceable r;
        bool flags[5] = {false, false, false, false, false};
        flags[kind] = true;
        r.document.FindAndReplace("a", "x", flags[0], flags[1], flags[2], flags[3], flags[4]);
        std::vector<std::string> expected(5, Replaceable::kText);
        expected[kind] = replaced;
        EXPECT_EQ(r.Texts(), expected);
        // One undo step gives every text back.
        r.document.Undo();
        // The texts are read through the pointers stored by the fixture, so this also relies on
        // undo leaving those objects in place.
        EXPECT_EQ(r.Texts(), std::vector<std::string>(5, Replaceable::kText));
    }
}

TEST(DocumentFind, AnEmptyFindTextChangesNothing)
{
    Replaceable r;
    // Taken before the call and compared afterwards, so the test doesn't depend on whether
    // building the fixture marks the document as modified.
    const bool modified = r.document.IsModified();
    r.document.FindAndReplace("", "x", true, true, true, true, true);
    EXPECT_EQ(r.Texts(), std::vector<std::string>(5, Replaceable::kText));
    // This also holds the fixture to leaving no undo step of its own behind.
    EXPECT_FALSE(r.document.CanUndo());
    EXPECT_EQ(r.document.IsModified(), modified);
}

}  // namespace
