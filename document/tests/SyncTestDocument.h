#pragma once

// A document on the sync test template whose sync manager opens in-memory projects: the
// Scrivener and Ulysses factories make KindProjects that the test fills.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/UndoManager.h"
#include "model/OVEvent.h"
#include "sync/OVSyncManager.h"
#include "sync/tests/SyncTestProjects.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"

namespace SyncTest {

struct SyncDocument : ProjectFactories {
    // On the sync test template, or on the standard template of that name.
    explicit SyncDocument(const std::string& standardTemplate = "")
    {
        InstallTestPlatform();
        OVDocumentError error;
        const std::string text = standardTemplate.empty() ? CommandTest::ReadText(SyncTemplatePath())
                                                          : StandardTemplateXml(standardTemplate);
        EXPECT_TRUE(document.NewFromTemplate(text, error)) << error.message;
        Settle();
    }

    // Opens the project at the path with these mapped fields stored beforehand (none: the
    // project's defaults), then settles.
    bool Open(const OVSyncSettings::Mapping& mapping, bool autoIgnore = false, const std::string& path = kPath)
    {
        if (!mapping.empty())
            Timeline().GetOrCreateSyncData(path, true)->SetSettings(OVSyncSettings::Create(mapping, "", autoIgnore));
        OVDocumentError error;
        const bool opened = document.SetSyncProject(path, error);
        Settle();
        return opened;
    }
    // Ends the open group's pushes and forgets every undo step and push so far.
    void Settle()
    {
        document.FlushEventGroup();
        document.GetUndoManager()->RemoveAllActions();
        document.calls.clear();
    }
    Guid AddEvent(const std::string& title, const std::string& start = "2001-02-03", const std::string& duration = "0")
    {
        OVEvent* event = document.AddEvent(title, "Red", "", false, start, duration, "{}");
        EXPECT_NE(event, nullptr) << title;
        return event ? event->GetId() : Guid();
    }
    OVEvent* Event(const Guid& id) { return Timeline().GetEvent(id); }
    OVTimeline& Timeline() { return *document.GetTimeline(); }
    OVSyncManager& Manager() { return *document.GetSyncManager(); }
    OVSyncData& Data() { return *Manager().GetSyncData(); }
    OVSyncLink* Link(const std::string& itemId) { return Data().FindLinkByItemId(itemId); }
    OVSyncItem* Item(const std::string& id) { return project->FindItem(id); }
    OVSyncItemState& State(const std::string& id) { return project->FindItem(id)->GetState(); }
    void Undo()
    {
        document.GetUndoManager()->Undo();
        document.FlushEventGroup();
    }
    void Redo()
    {
        document.GetUndoManager()->Redo();
        document.FlushEventGroup();
    }

    TestPreferences preferences;
    RecordingDocument document;
};

}  // namespace SyncTest
