#pragma once

// Helpers of the view model's tests: decoding updates, reading timelines, and Node as an
// independent reader of the JSON text.

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/FLData.h"
#include "foundation/UndoManager.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace ViewModelTest {

// Standard base64 back to bytes; fails the running test on a character outside the alphabet.
std::string Base64Decode(const std::string& text);
// Parses with jsoncpp; fails the running test when the text does not parse.
Json::Value ParseJson(const std::string& text);
// An update as the page gets it: base64 of compact JSON text.
Json::Value DecodeUpdate(const std::string& base64);
// The timeline JSON file at `path`, read with recording on; fails the running test when it does
// not load.
std::unique_ptr<OVTimeline> LoadTimeline(const std::string& path);

// What Node's JSON.parse made of one text.
struct NodeReading {
    bool parsed = false;
    bool oneFinalLineFeed = false;
    bool keysSorted = false;
    // The parsed value written again by Node, keys in the order the text had them.
    std::string text;
};
bool NodeAvailable();
// Each text goes through Node's JSON.parse (viewmodel/tests/json_oracle.js).
std::vector<NodeReading> ReadWithNode(const std::vector<std::string>& texts, const std::string& sourceDir);

// A timeline file opened as the document opens one: recording undo, a fresh view model set up
// as after a load (view range on the "Date" range property or else the first one, lanes by the
// stored type, the name), and flushes as the document's end of an edit runs them.
struct Harness {
    Harness(const std::string& path, const std::string& name) : Harness(LoadTimeline(path), name) {}
    Harness(std::unique_ptr<OVTimeline> loaded, const std::string& name) : timeline(std::move(loaded))
    {
        if (!timeline) {
            return;
        }
        timeline->SetRecordUndo(true);
        undo.EnableRecording();
        timeline->SetUndoManager(&undo);
        Open(name);
    }

    // A fresh view model on the timeline as it is now.
    void Open(const std::string& name)
    {
        viewModel.reset();
        viewModel = std::make_unique<OVDocumentViewModel>(timeline.get());
        OVTemplate* metaTemplate = timeline->GetMetaTemplate();
        OVRangeProperty* rangeProperty = metaTemplate->GetRangePropertyByName("Date");
        if (!rangeProperty && !metaTemplate->GetRangeProperties().empty()) {
            rangeProperty = metaTemplate->GetRangeProperties().begin()->second;
        }
        if (rangeProperty) {
            viewModel->RefreshScrollPosition(rangeProperty);
        }
        const FLLibrary::FLData laneType = timeline->GetUIStateValue("GroupByTypeGUID");
        viewModel->SetLaneEntityType(metaTemplate->GetType(Guid(laneType.GetValue())), true);
        viewModel->SetTimelineName(name);
    }

    // The document's end of an edit: renumbering, the selection, then the update when one is
    // pending (empty text otherwise).
    std::string Flush()
    {
        if (viewModel->NeedsRenumber()) {
            viewModel->RenumberEvents();
        }
        viewModel->CommitSelection();
        return viewModel->HasPendingUpdates() ? viewModel->TakeUpdates() : std::string();
    }
    Json::Value FlushDecoded()
    {
        const std::string update = Flush();
        return update.empty() ? Json::Value() : DecodeUpdate(update);
    }

    // Runs `edit` as one undo group, then flushes.
    template <class Change>
    Json::Value Edit(Change change)
    {
        undo.BeginGroup("Edit");
        change();
        undo.EndGroup();
        return FlushDecoded();
    }

    OVEvent* Event(const std::string& id) const { return timeline->GetEvent(Guid(id)); }

    // Declared in this order so the view model goes first and the timeline last.
    std::unique_ptr<OVTimeline> timeline;
    UndoManager undo;
    std::unique_ptr<OVDocumentViewModel> viewModel;
};

}  // namespace ViewModelTest
