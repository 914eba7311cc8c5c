#pragma once

// The records, rebuild and lane tests' timeline (tests/fixtures/records_timeline.json) with a view
// model drawn on its date range, and lookups in a decoded update.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/UndoManager.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/ViewModelTestSupport.h"

namespace RecordsTest {

// Events E0000000-...-00000000000n and entities EE000000-...-00000000000n of the fixture:
// 1 "Later" (2020-07-20 14:30, minute precision, zero span; related to entities 1, 2, 3, 6),
// 2 "Early" (1985-02-10, two days; related to 1 and 2), 3 "Parent" > 4 "Child" (tag "red") >
// 5 "Grandchild" (tag "blue"), 6 "Valued" (Stage "Draft", Complete yes). Entities: Person 1 "Born"
// (born 1990-03-15), 2 "Dead" (1980-06-01 to 2015-01-01), 3 "Unborn", 6 "Brief" (2020-07-18 to
// 2020-07-19); Place 4 "Rome", 5 "Paris". Timestamps are seconds from 0001-01-01 (Python's
// datetime computed them).
inline Guid EventId(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "E0000000-0000-4000-8000-%012d", n);
    return Guid(text);
}

inline Guid EntityId(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "EE000000-0000-4000-8000-%012d", n);
    return Guid(text);
}

inline const Guid kPerson("E7000000-0000-4000-8000-000000000001");
inline const Guid kPlace("E7000000-0000-4000-8000-000000000002");
inline const Guid kWitness("F0000000-0000-4000-8000-000000000001");
inline const Guid kSetting("F0000000-0000-4000-8000-000000000002");

// The fixture loaded, with undo recording as a document has it (or without, when removed
// objects die at once), and a view model whose first update has been taken.
struct Harness {
    explicit Harness(
        bool recordUndo = true, const std::function<void(OVTimeline&)>& beforeViewModel = [](OVTimeline&) {})
    {
        timeline = ViewModelTest::LoadTimeline(std::string(ORVEL_FIXTURES) + "/records_timeline.json");
        if (!timeline) {
            return;
        }
        if (recordUndo) {
            timeline->SetRecordUndo(true);
            undo.EnableRecording();
            timeline->SetUndoManager(&undo);
        }
        beforeViewModel(*timeline);
        viewModel = std::make_unique<OVDocumentViewModel>(timeline.get(), localFiles);
        viewModel->RefreshScrollPosition(Date());
        first = Take();
    }

    OVRangeProperty* Date() const { return timeline->GetMetaTemplate()->GetRangePropertyByName("Date"); }
    OVEvent* Event(int n) const { return timeline->GetEvent(EventId(n)); }
    OVEntity* Entity(int n) const { return timeline->GetEntity(EntityId(n)); }
    // The document's end of an edit: renumbering and the selection, then the update.
    Json::Value Take()
    {
        if (viewModel->NeedsRenumber()) {
            viewModel->RenumberEvents();
        }
        viewModel->CommitSelection();
        return ViewModelTest::DecodeUpdate(viewModel->TakeUpdates());
    }
    // Runs `edit` as one undo group, as a document command does.
    template <class Edit>
    void Group(Edit edit)
    {
        undo.BeginGroup("Edit");
        edit();
        undo.EndGroup();
    }

    // The document's list of local files the page may read.
    std::shared_ptr<LocalFileAllowList> localFiles = std::make_shared<LocalFileAllowList>();
    std::unique_ptr<OVTimeline> timeline;
    UndoManager undo;
    std::unique_ptr<OVDocumentViewModel> viewModel;
    Json::Value first;
};

// The record of an event anywhere in an update's record tree; null when there is none.
inline const Json::Value* FindEvent(const Json::Value& update, const Guid& id)
{
    std::vector<const Json::Value*> lists{&update["eventUpdates"]};
    while (!lists.empty()) {
        const Json::Value* list = lists.back();
        lists.pop_back();
        for (const Json::Value& record : *list) {
            if (Guid(record["id"].asString()) == id) {
                return &record;
            }
            if (record.isMember("childUpdates")) {
                lists.push_back(&record["childUpdates"]);
            }
        }
    }
    return nullptr;
}

inline const Json::Value* FindEntity(const Json::Value& update, const Guid& id)
{
    for (const Json::Value& record : update["entityUpdates"]) {
        if (Guid(record["id"].asString()) == id) {
            return &record;
        }
    }
    return nullptr;
}

// The Guid texts of a JSON array, as Guids, in their order.
inline std::vector<Guid> Ids(const Json::Value& array)
{
    std::vector<Guid> ids;
    for (const Json::Value& text : array) {
        ids.emplace_back(text.asString());
    }
    return ids;
}

}  // namespace RecordsTest
