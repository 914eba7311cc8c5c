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

struct SyncDocument : SyncFixture<SyncDocument> {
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

    bool SelectProject(const std::string& path, OVDocumentError& result)
    {
        return document.SetSyncProject(path, result);
    }
    void ForgetShown() { document.calls.clear(); }

    TestPreferences preferences;
    RecordingDocument document;
};

}  // namespace SyncTest
