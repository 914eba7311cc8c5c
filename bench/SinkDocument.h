#pragma once

// A document whose window takes the pushes and keeps only their size, so the texts are built as
// the real window would have them built; shared by the document benchmarks.

#include <cstddef>
#include <memory>
#include <string>

#include "document/OVDocument.h"
#include "timeline/OVTimeline.h"

namespace bench {

class SinkDocument : public OVDocument {
public:
    using OVDocument::OVDocument;
    void ShowSyncError(const std::string&, bool) override {}
    void SendUpdates(const std::string& updates) override { bytes += updates.size(); }
    void EntitiesDidChange() override { SendEntityDetails(); }
    void SendLaneTypes() override {}
    void SendTags() override { bytes += GetTagsJson().size(); }
    void SendTemplate() override { bytes += GetTemplateViewModelJson().size(); }
    void SendInspectorData() override { bytes += GetInspectorDataJson().size(); }
    void SendEntityDetails() override { bytes += GetEntityDetailsJson().size(); }
    void TemplateDidChange() override {}
    void SendSyncBinderData() override {}
    void SyncProjectDidUpdate() override {}
    void ShowSyncBinderLoading() override {}
    void EditSyncItemInBinder(const std::string&) override {}

    // Takes a generated timeline as a reader would hand it over, then sets the view up.
    bool Adopt(std::unique_ptr<OVTimeline> generated)
    {
        if (!generated)
            return false;
        ReplaceTimeline(std::move(generated));
        EnableUndo();
        FlushEventGroup();
        return true;
    }

    size_t bytes = 0;
};

// A new document from a template's text, its first push made; null when the text is no template.
inline std::unique_ptr<SinkDocument> NewDocument(const std::string& templateText)
{
    auto document = std::make_unique<SinkDocument>();
    OVDocumentError error;
    if (!document->NewFromTemplate(templateText, error))
        return nullptr;
    document->FlushEventGroup();
    return document;
}

}  // namespace bench
