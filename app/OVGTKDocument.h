#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/OVDocument.h"

class OVTimelineWindow;

// A document bound to its window and to the id under which the application controller keeps
// it: every push of the document becomes a call of the window.
class OVGTKDocument : public OVDocument {
public:
    // A new, empty document (the window shows the welcome screen until content arrives).
    OVGTKDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window);
    // A document read from a file, shown in the window when it could be read; otherwise it has
    // no window and the record says why.
    OVGTKDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window, const std::string& path,
                  OVDocumentError& error);
    ~OVGTKDocument() override;

    // Removes the autosave pair, then asks the window to close (which may ask to save); true
    // whatever the window answered, since the window closes on its own schedule.
    bool RequestClose() override;
    void DidBecomeModified() override;
    void DidBecomeUnmodified() override;

    void ShowSyncError(const std::string& message, bool flag) override;
    void SendUpdates(const std::string& updates) override;
    void EntitiesDidChange() override;
    void SendLaneTypes() override;
    void SendTags() override;
    void SendTemplate() override;
    void SendInspectorData() override;
    void SendEntityDetails() override;
    void TemplateDidChange() override;
    void SendSyncBinderData() override;
    void SyncProjectDidUpdate() override;
    void ShowSyncBinderLoading() override;
    void EditSyncItemInBinder(const std::string& itemId) override;

    // Gives the window this document and loads its page; a document with content is sent too.
    void AttachToWindow();
    // Content was created in the empty window (from a template or an example).
    void DocumentLoaded();
    // Template, entity details, inspector data, then tags.
    void SendInspectorLists();

    OVTimelineWindow* GetWindow() const { return window.get(); }
    bool IsLoaded() const { return loaded; }
    // The controller's id (the base's GetDocumentId is the autosave name).
    int32_t GetDocumentId() const { return documentId; }

private:
    std::shared_ptr<OVTimelineWindow> window;
    bool loaded = false;
    int32_t documentId = 0;
};
