#pragma once

// A document on the editing-commands template (an integer axis "Chapter" and a date axis; entity
// types Person (roles Person and Witness), Category, Character, Arc, Employee and Location), its
// view on the chapter axis, with helpers to place integer events, select them and read their
// places.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "document/tests/CommandTestDocument.h"
#include "foundation/Guid.h"
#include "foundation/UndoManager.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace EditingTest {

const Guid kChapter("1A7E0000-0000-4000-8000-000000000002");
const Guid kDate("B327CAD3-1CE1-475E-8F7A-C709D294EF2E");
const Guid kPerson("6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF");
const Guid kPersonRole("CD053561-6E09-4A43-9D2C-A138F5719C9E");
// A second role of Person, after the first in the type's order, with shares.
const Guid kWitnessRole("CD053561-6E09-4A43-9D2C-A138F5719CA0");
const Guid kCategory("CC77EACA-AC19-4C54-806C-1C879724B069");
const Guid kCategoryRole("1B0DEB1A-5DB7-4C01-8B9D-80CC3C95BE66");
const Guid kCharacter("C4A2AC7E-0000-4000-8000-000000000001");
const Guid kCharacterRole("C4A2AC7E-0000-4000-8000-0000000000A1");

// The ids of the suggestions the timeline marks complete.
inline std::set<std::string> CompleteSuggestions(const OVTimeline& timeline)
{
    std::set<std::string> ids;
    for (const SuggestionItem& item : timeline.GetSuggestions()) {
        if (item.complete) {
            ids.insert(item.id);
        }
    }
    return ids;
}

struct EditingDocument {
    EditingDocument()
    {
        InstallTestPlatform();
        OVDocumentError error;
        loaded = document.NewFromTemplate(CommandTest::ReadText(CommandTest::Fixture("commands_template.xml")), error);
        EXPECT_TRUE(loaded) << error.message;
        // The document opens its view on "Date".
        document.GetViewModel()->RefreshScrollPosition(Chapter());
        document.FlushEventGroup();
    }
    // Forgets the setup's undo steps and pushes, so that a test sees only its own command's.
    void Settle()
    {
        document.FlushEventGroup();
        document.GetUndoManager()->RemoveActionsWithContext(0);
        document.calls.clear();
    }
    OVTimeline& Timeline() { return *document.GetTimeline(); }
    OVRangeProperty* Chapter() { return Timeline().GetMetaTemplate()->GetRangeProperty(kChapter); }
    OVRangeProperty* Date() { return Timeline().GetMetaTemplate()->GetRangeProperty(kDate); }
    // An event on the chapter axis from `start`, `length` units long.
    OVEvent* Add(const std::string& title, int64_t start, int64_t length, const Guid& parent = Guid())
    {
        auto group = document.MakeEventGroup();
        return Timeline().AddEvent(title, "Red", parent, false, std::to_string(start), std::to_string(length),
                                   Json::Value(Json::objectValue), Chapter(), true);
    }
    void Select(const std::vector<const OVEvent*>& events)
    {
        std::vector<Guid> ids;
        for (const OVEvent* event : events) {
            ids.push_back(event->GetId());
        }
        document.SelectionChanged(JoinGuidList(ids));
        document.FlushEventGroup();
    }
    static std::string Ids(const std::vector<const OVEvent*>& events)
    {
        std::string text;
        for (const OVEvent* event : events) {
            text += (text.empty() ? "" : ",") + event->GetId().ToString();
        }
        return text;
    }
    static int64_t Start(const OVEvent* event, const Guid& axis = kChapter)
    {
        return event->GetRangeValue(axis)->GetPosition()->GetValue();
    }
    static int64_t End(const OVEvent* event, const Guid& axis = kChapter)
    {
        return event->GetRangeValue(axis)->GetEndPosition()->GetValue();
    }
    // The event's predecessors on the axis, by title.
    static std::set<std::string> Predecessors(const OVEvent* event, const Guid& axis = kChapter)
    {
        std::set<std::string> titles;
        for (const OVEventDependency* dependency : event->GetPredecessorDependencies(axis)) {
            titles.insert(dependency->GetPredecessor()->GetTitle());
        }
        return titles;
    }
    // The number of undo steps the next undos take to empty the stack.
    int UndoSteps()
    {
        int steps = 0;
        while (document.CanUndo() && steps < 100) {
            document.Undo();
            ++steps;
        }
        return steps;
    }

    TestPreferences preferences;
    RecordingDocument document;
    bool loaded = false;
};

}  // namespace EditingTest
