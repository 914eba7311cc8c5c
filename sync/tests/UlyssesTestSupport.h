#pragma once

// A sync manager on a small timeline, with the Ulysses project made by its factory and answered
// by a FakeUlyssesApp installed as the program's x-callback-url manager. The document's part is
// played by SyncDocumentStub: like the document, it lets the manager refresh stale statuses and
// run the project's next task at the end of every outermost event group. Header only; the test
// programs and the benchmark define ORVEL_SOURCE_DIR, where the timeline's template is found.

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVPreferences.h"
#include "foundation/XmlDocument.h"
#include "sync/OVSyncDocument.h"
#include "sync/OVSyncManager.h"
#include "sync/OVSyncProjectFactories.h"
#include "sync/OVUlyssesProject.h"
#include "sync/tests/FakeUlyssesApp.h"
#include "timeline/OVTimeline.h"

class SyncDocumentStub : public OVSyncDocument {
public:
    OVEvent* AddEvent(const std::string&, const std::string&, const std::string&, bool, const std::string&,
                      const std::string&, const std::string&) override
    {
        return nullptr;
    }
    void SetSelectedEventsTitle(const std::string&, const std::string&) override {}
    void SetSelectedEventsColor(const std::string&, const std::string&) override {}
    void SetSelectedEventsTags(const std::string&, const std::vector<std::string>&) override {}
    void SetSelectedEventsPropertyValue(const std::string&, const std::string&, const std::string&) override {}
    void SetSelectedEventsRangeStart(const std::string&, const std::string&, const std::string&) override {}
    void SetSelectedEventsRangeEnd(const std::string&, const std::string&, const std::string&) override {}
    void AddRelationship(const std::string&, const std::string&, const std::string&, double) override {}
    void RemoveRelationship(const std::string&, const std::string&) override {}
    void AddEntity(const std::string&, const std::string&, bool, const std::string&, const std::string&,
                   const std::string&, bool, const std::string&) override
    {
    }
    std::string GetGroupByTypeGuid() override { return ""; }
    void SetSyncBinderNeedsUpdate() override { ++binderUpdates; }
    void SetSyncProjectUpdated() override { ++projectUpdates; }
    void SetSyncItemToEdit(const std::string&) override {}
    // Called by every refresh of all statuses and by little else.
    void NotifySyncDataChanged() override { ++statusRefreshes; }
    void ShowSyncError(const std::string& message, bool flag) override
    {
        errors.push_back(message + (flag ? " [waiting]" : ""));
    }
    void BeginEventGroup() override { ++depth; }
    void EndEventGroup() override
    {
        if (--depth == 0 && manager) {
            manager->RefreshIfNeeded();
            manager->RunProjectTasks();
        }
    }
    UndoManager* GetUndoManager() const override { return nullptr; }

    OVSyncManager* manager = nullptr;
    int depth = 0;
    int binderUpdates = 0;
    int projectUpdates = 0;
    int statusRefreshes = 0;
    std::vector<std::string> errors;
};

class MemoryPreferences : public OVPreferences {
public:
    FLLibrary::FLData Get(const std::string& key) override
    {
        auto found = values.find(key);
        return found == values.end() ? FLLibrary::FLData() : found->second;
    }
    void Set(const std::string& key, const FLLibrary::FLData& value) override { values[key] = value; }

    std::map<std::string, FLLibrary::FLData> values;
};

class UlyssesHarness {
public:
    UlyssesHarness()
        : previousManager(gXCallbackUrlManager),
          previousPreferences(gPreferences),
          previousFactories(SyncProjectFactories())
    {
        OVUlyssesProject::ResetSharedState();
        gXCallbackUrlManager = &app;
        gPreferences = &preferences;
        SyncProjectFactories().ulysses = [](OVSyncManager* owner, OVDocumentError& error) {
            return std::unique_ptr<OVSyncProject>(OVUlyssesProject::Create(owner, error));
        };
        OVDocumentError error;
        std::unique_ptr<XmlDocument> xml =
            XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Number Line.xml", error);
        if (xml)
            timeline = OVTimeline::CreateFromTemplateXml(*xml, error);
        if (!timeline)
            std::cerr << "UlyssesHarness: no timeline: " << error.message << std::endl;
        manager = std::make_unique<OVSyncManager>(&document, timeline.get());
        document.manager = manager.get();
    }
    ~UlyssesHarness()
    {
        manager.reset();
        gXCallbackUrlManager = previousManager;
        gPreferences = previousPreferences;
        SyncProjectFactories() = previousFactories;
        OVUlyssesProject::ResetSharedState();
    }
    UlyssesHarness(const UlyssesHarness&) = delete;
    UlyssesHarness& operator=(const UlyssesHarness&) = delete;

    // Selects the library inside one event group, as a document command does.
    bool Select(OVDocumentError& error)
    {
        document.BeginEventGroup();
        const bool opened = manager->SetSyncProject("Ulysses", error);
        document.EndEventGroup();
        return opened;
    }
    bool Select()
    {
        OVDocumentError error;
        return Select(error);
    }
    OVUlyssesProject* Project() const { return dynamic_cast<OVUlyssesProject*>(manager->GetProject()); }
    // Runs `step` inside one event group, so the project's next task runs at its end.
    template <typename Step>
    void InGroup(Step step)
    {
        document.BeginEventGroup();
        step();
        document.EndEventGroup();
    }

    FakeUlyssesApp app;
    MemoryPreferences preferences;
    std::unique_ptr<OVTimeline> timeline;
    SyncDocumentStub document;
    std::unique_ptr<OVSyncManager> manager;

private:
    XCallbackUrlManager* previousManager;
    OVPreferences* previousPreferences;
    OVSyncProjectFactories previousFactories;
};
