#pragma once

// The in-memory projects the sync tests open, wherever the manager lives (a document, or the
// stand-in of FakeSyncDocument.h): the ids of the sync test template, a project of either kind
// that can refuse to open, and the factories that make them for the manager. Header only; the
// test programs define ORVEL_SOURCE_DIR, under which the template is found.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "model/OVEvent.h"
#include "sync/OVSyncManager.h"
#include "sync/OVSyncProjectFactories.h"
#include "sync/tests/FakeSyncProject.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"

namespace SyncTest {

// Ids of the sync test template.
inline const std::string kDateId = "B327CAD3-1CE1-475E-8F7A-C709D294EF2E";
inline const std::string kChapterId = "C0000000-0000-4000-8000-000000000001";
inline const std::string kSummaryId = "47672450-D415-4E2A-B6B2-769C7F216A90";
inline const std::string kCompleteId = "B496E829-6C14-4E85-A506-76A442F19708";
inline const std::string kStageId = "5A1E0000-0000-4000-8000-000000000001";
inline const std::string kCountId = "C0C0C0C0-0000-4000-8000-000000000007";
inline const std::string kPersonRoleId = "CD053561-6E09-4A43-9D2C-A138F5719C9E";
inline const std::string kCategoryRoleId = "1B0DEB1A-5DB7-4C01-8B9D-80CC3C95BE66";
inline const std::string kPersonTypeId = "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF";
inline const std::string kCategoryTypeId = "CC77EACA-AC19-4C54-806C-1C879724B069";
inline const std::string kStartKey = "Start_" + kDateId;
inline const std::string kEndKey = "End_" + kDateId;
inline const std::string kPath = "/projects/Novel.scriv";

// The sync test template's file.
inline std::string SyncTemplatePath()
{
    return std::string(ORVEL_SOURCE_DIR) + "/sync/tests/fixtures/sync_template.xml";
}

// A fake project of either kind that can refuse to open and reports its closing and its end.
class KindProject : public FakeSyncProject {
public:
    KindProject(OVSyncManager* manager, int32_t kind, std::vector<std::string>* log)
        : FakeSyncProject(manager), kind(kind), log(log)
    {
    }
    ~KindProject() override
    {
        if (log)
            log->push_back(GetKindName() + " destroyed");
    }
    bool Open(const std::string& projectPath, OVDocumentError& error) override
    {
        if (refuseOpen) {
            calls.push_back("Open " + projectPath);
            error.code = 18;
            error.message = "Waiting for authorisation";
            return false;
        }
        return FakeSyncProject::Open(projectPath, error);
    }
    void Close() override
    {
        FakeSyncProject::Close();
        if (log)
            log->push_back(GetKindName() + " closed");
    }
    int32_t GetKind() const override { return kind; }
    std::string GetKindName() const override { return kind == 1 ? "Ulysses" : "Scrivener"; }

    bool refuseOpen = false;

private:
    int32_t kind;
    std::vector<std::string>* log;
};

// The outside fields every test project knows, with their types (0 text, 1 date, 2 yes/no, 3 list).
inline void AddStandardFields(FakeSyncProject& project)
{
    const std::vector<std::pair<std::string, int32_t>> fields = {
        {"Title", 0}, {"Label", 0}, {"Keywords", 3}, {"Start", 1}, {"End", 1},
        {"Notes", 0}, {"Count", 0}, {"Cast", 3},     {"Done", 2},  {"Genre", 0},
    };
    for (const auto& [id, type] : fields) {
        project.fieldTypes[id] = type;
        project.SetFieldTitle(id, id + " field");
    }
}

// While it lives, the manager's Scrivener and Ulysses factories make KindProjects with the
// standard fields, filled by `fill`; the one made last is `project`. A base of the test's
// fixture, so that the log outlives the document, which closes its project as it goes.
struct ProjectFactories {
    ProjectFactories()
    {
        SyncProjectFactories().scrivener = [this](OVSyncManager* manager, const std::string& path,
                                                  OVDocumentError& result) -> std::unique_ptr<OVSyncProject> {
            ++scrivenerMade;
            if (refuseScrivener) {
                result.code = 14;
                result.message = "Cannot open";
                return nullptr;
            }
            auto made = std::make_unique<KindProject>(manager, 0, &log);
            AddStandardFields(*made);
            made->Open(path, result);
            if (fill)
                fill(*made);
            project = made.get();
            return made;
        };
        SyncProjectFactories().ulysses = [this](OVSyncManager* manager,
                                                OVDocumentError&) -> std::unique_ptr<OVSyncProject> {
            ++ulyssesMade;
            auto made = std::make_unique<KindProject>(manager, 1, &log);
            AddStandardFields(*made);
            made->refuseOpen = refuseUlysses;
            if (fill)
                fill(*made);
            project = made.get();
            return made;
        };
    }
    ~ProjectFactories() { SyncProjectFactories() = OVSyncProjectFactories(); }
    ProjectFactories(const ProjectFactories&) = delete;
    ProjectFactories& operator=(const ProjectFactories&) = delete;

    std::vector<std::string> log;
    std::function<void(FakeSyncProject&)> fill;
    KindProject* project = nullptr;
    bool refuseScrivener = false;
    bool refuseUlysses = false;
    int scrivenerMade = 0;
    int ulyssesMade = 0;
};

// What the sync tests ask of the document whose manager opens these projects, on either floor:
// `Derived` holds `document` (with GetTimeline, GetSyncManager, GetUndoManager, FlushEventGroup
// and the document's AddEvent), selects a project with SelectProject and forgets what was shown
// with ForgetShown.
template <typename Derived>
struct SyncFixture : ProjectFactories {
    // Opens the project at the path with these mapped fields stored beforehand (none: the
    // project's defaults), then settles.
    bool Open(const OVSyncSettings::Mapping& mapping, bool autoIgnore = false, const std::string& path = kPath)
    {
        if (!mapping.empty())
            Timeline().GetOrCreateSyncData(path, true)->SetSettings(OVSyncSettings::Create(mapping, "", autoIgnore));
        OVDocumentError result;
        const bool opened = Self().SelectProject(path, result);
        Settle();
        return opened;
    }
    // Ends the open group and forgets every undo step and everything shown so far.
    void Settle()
    {
        Document().FlushEventGroup();
        Document().GetUndoManager()->RemoveAllActions();
        Self().ForgetShown();
    }
    Guid AddEvent(const std::string& title, const std::string& start = "2001-02-03", const std::string& duration = "0")
    {
        OVEvent* event = Document().AddEvent(title, "Red", "", false, start, duration, "{}");
        EXPECT_NE(event, nullptr) << title;
        return event ? event->GetId() : Guid();
    }
    OVEvent* Event(const Guid& id) { return Timeline().GetEvent(id); }
    OVTimeline& Timeline() { return *Document().GetTimeline(); }
    OVSyncManager& Manager() { return *Document().GetSyncManager(); }
    OVSyncData& Data() { return *Manager().GetSyncData(); }
    OVSyncLink* Link(const std::string& itemId) { return Data().FindLinkByItemId(itemId); }
    OVSyncItem* Item(const std::string& id) { return project->FindItem(id); }
    OVSyncItemState& State(const std::string& id) { return project->FindItem(id)->GetState(); }
    void Undo()
    {
        Document().GetUndoManager()->Undo();
        Document().FlushEventGroup();
    }
    void Redo()
    {
        Document().GetUndoManager()->Redo();
        Document().FlushEventGroup();
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    auto& Document() { return Self().document; }
};

}  // namespace SyncTest
