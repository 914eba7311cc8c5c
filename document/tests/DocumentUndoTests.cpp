// Undo and redo of commands over many events. Each runs in one event group, so the view model
// rebuilds its events once at most however many events come or go; and the page, replaying every
// update it was sent, shows after each step what a view model built afresh on the timeline shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "document/tests/SharedIds.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/PageCopy.h"

namespace {

constexpr int kRows = 60;

// Rows of an import: every fifth row below the row before it (which gets start and end children
// then), tags, a summary and people, some of them new names.
std::string ImportFile()
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr"};
    std::string text = "ID,Title,Start,Duration,Parent,Tags,Summary,Person\r\n";
    for (int row = 0; row < kRows; ++row) {
        const std::string id = "u" + std::to_string(row);
        text += id + ",Event " + std::to_string(row) + "," + std::to_string(1 + row % 28) + " " +
                kMonths[row / 28 % 4] + " 2000," + std::to_string(1 + row % 3) + " days,";
        text += row % 5 == 4 ? "u" + std::to_string(row - 1) : "";
        text += ",tag" + std::to_string(row % 4) + ",Summary " + std::to_string(row) + ",Person " +
                std::to_string(row % 6) + "|Person " + std::to_string((row + 1) % 6) + "\r\n";
    }
    return text;
}

const char* const kMapping = R"([{"header":"ID","option":"Unique ID"},{"header":"Title","option":"Title"},)"
                             R"({"header":"Start","option":"Start"},{"header":"Duration","option":"Duration"},)"
                             R"({"header":"Parent","option":"Parent"},{"header":"Tags","option":"Tags"},)"
                             R"({"header":"Summary","option":"Summary"},{"header":"Person","option":"Person"}])";

std::string Compact(const Json::Value& value)
{
    return CompactJsonWriter().Write(value);
}

Json::Value Decode(const std::string& base64)
{
    return CommandTest::JsonOf(DecodeBase64(base64));
}

// A document on the import template with its view on the date axis, and the page's copy of it.
struct UndoDocument {
    UndoDocument()
    {
        InstallTestPlatform();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvel-undo-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        OVDocumentError error;
        EXPECT_TRUE(document.NewFromTemplate(CommandTest::ReadText(CommandTest::Fixture("csv_template.xml")), error))
            << error.message;
        document.GetViewModel()->RefreshScrollPosition(
            document.GetTimeline()->GetMetaTemplate()->GetRangeProperty(SharedIds::kDate));
        document.FlushEventGroup();
        Replay();
    }
    ~UndoDocument()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Import()
    {
        const std::string path = folder + "/rows.csv";
        std::ofstream(path, std::ios::binary) << ImportFile();
        ASSERT_FALSE(document.ImportCsvFirstModal(path, true, true).empty());
        document.ImportCsvSecondModal(kMapping, false, true);
    }

    // Every third event in id order, at any depth: parents with and without their children, and
    // children without their parents.
    std::vector<Guid> Some() const
    {
        std::vector<Guid> ids;
        size_t index = 0;
        for (const auto& [id, event] : document.GetTimeline()->GetEvents()) {
            if (index++ % 3 == 0) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    // As the page reports a selection it made: it holds the selection already.
    void Select(const std::vector<Guid>& ids)
    {
        document.SelectionChanged(JoinGuidList(ids));
        document.FlushEventGroup();
        Replay();
        page.lists["selectedEvents"] = Json::Value(Json::arrayValue);
        for (const Guid& id : ids) {
            page.lists["selectedEvents"].append(id.ToString());
        }
    }

    // The updates the window was handed since the last look, applied to the page's copy.
    void Replay()
    {
        for (const RecordingDocument::Call& call : document.TakeCalls()) {
            if (call.name == "SendUpdates") {
                page.Apply(Decode(call.text));
            }
        }
    }

    // What a view model built afresh on the timeline as it is now shows, with the selection and
    // view of the document's own.
    Json::Value Fresh()
    {
        const OVDocumentViewModel& shown = *document.GetViewModel();
        OVDocumentViewModel fresh(document.GetTimeline());
        fresh.RefreshScrollPosition(shown.GetRangeProperty());
        fresh.SetLaneEntityType(shown.GetLaneEntityType(), true);
        fresh.SetTimelineName(document.GetDisplayName());
        fresh.SetSelectedEvents(shown.GetSelectedEventIds());
        fresh.CommitSelection();
        ViewModelTest::PageCopy copy;
        copy.Apply(Decode(fresh.TakeUpdates()));
        return copy.Snapshot();
    }

    uint64_t Rebuilds() const { return document.GetViewModel()->GetEventsRebuildCount(); }

    TestPreferences preferences;
    RecordingDocument document;
    std::string folder;
    ViewModelTest::PageCopy page;
};

struct UndoCase {
    const char* name;
    std::function<void(UndoDocument&)> prepare;
    std::function<void(UndoDocument&)> command;
};

std::vector<UndoCase> Cases()
{
    // The imported events, a dependency between two of them, and every third one selected.
    auto imported = [](UndoDocument& d) {
        d.Import();
        d.document.FlushEventGroup();
        const std::vector<Guid> some = d.Some();
        d.document.AddPredecessor(some[1].ToString(), some[2].ToString(), "1 day", false, SharedIds::kDate.ToString());
        d.document.FlushEventGroup();
        d.Select(some);
    };
    return {
        {"an import of many rows", [](UndoDocument&) {}, [](UndoDocument& d) { d.Import(); }},
        {"deleting the selected events", imported, [](UndoDocument& d) { d.document.DeleteSelectedEvents(); }},
        {"shifting the selected events by a day", imported,
         [](UndoDocument& d) { d.document.MoveSelectedEventsByDuration("1 day"); }},
        {"pasting copies of the selected events", imported,
         [](UndoDocument& d) { d.document.AddEventsFromClipboardJson(d.document.GetSelectedEventsClipboardJson()); }},
    };
}

TEST(DocumentUndo, UndoAndRedoRebuildOnceAndLeaveThePageAsAFreshView)
{
    for (const UndoCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        UndoDocument d;
        c.prepare(d);
        d.Replay();
        ASSERT_EQ(Compact(d.page.Snapshot()), Compact(d.Fresh()));
        const Json::Value before = d.Fresh();

        c.command(d);
        d.document.FlushEventGroup();
        d.Replay();
        const Json::Value after = d.Fresh();
        EXPECT_EQ(Compact(d.page.Snapshot()), Compact(after));
        ASSERT_NE(Compact(before["events"]), Compact(after["events"]));

        for (const bool undo : {true, false, true, false}) {
            SCOPED_TRACE(undo ? "undo" : "redo");
            const uint64_t rebuilds = d.Rebuilds();
            if (undo) {
                d.document.Undo();
            } else {
                d.document.Redo();
            }
            EXPECT_LE(d.Rebuilds() - rebuilds, 1u);
            d.Replay();
            const Json::Value now = d.Fresh();
            EXPECT_EQ(Compact(d.page.Snapshot()), Compact(now));
            // The model itself is back where it was (the selection is not part of the history).
            const Json::Value& expected = undo ? before : after;
            EXPECT_EQ(Compact(now["events"]), Compact(expected["events"]));
            EXPECT_EQ(Compact(now["entities"]), Compact(expected["entities"]));
            for (const Guid& id : d.document.GetViewModel()->GetSelectedEventIds()) {
                EXPECT_NE(d.document.GetTimeline()->GetEvent(id), nullptr) << id.ToString();
            }
        }
    }
}

}  // namespace
