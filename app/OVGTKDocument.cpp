#include "app/OVGTKDocument.h"

#include <memory>
#include <utility>

#include "app/OVTimelineWindow.h"

OVGTKDocument::OVGTKDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window)
    : window(std::move(window)), loaded(false), documentId(id)
{
    AttachToWindow();
}

OVGTKDocument::OVGTKDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window, const std::string& path,
                             OVDocumentError& error)
    : OVDocument(path, error)
{
    // A document that could not be read gets no window; the caller discards it.
    if (error.code != 0)
        return;
    documentId = id;
    loaded = true;
    this->window = std::move(window);
    AttachToWindow();
}

OVGTKDocument::~OVGTKDocument()
{
    // The window may outlive its document while its close finishes.
    if (window && window->GetDocument() == this)
        window->SetDocument(nullptr);
}

bool OVGTKDocument::RequestClose()
{
    if (!window) {
        RemoveAutosaveFiles();
        return true;
    }
    // The autosave pair is the recovery copy of unsaved edits. A window that really closes
    // destroys its document, whose destruction removes the pair; a cancelled close or a failed
    // save keeps both. Nothing here may touch the document after Close.
    std::shared_ptr<OVTimelineWindow> keep = window;
    keep->Close();
    return true;
}

void OVGTKDocument::DidBecomeModified()
{
    if (window)
        window->DocumentBecameModified();
}

void OVGTKDocument::DidBecomeUnmodified()
{
    if (window)
        window->DocumentBecameUnmodified();
}

void OVGTKDocument::ShowSyncError(const std::string& message, bool flag)
{
    window->UpdateSyncErrorMessage(message, flag);
}

void OVGTKDocument::SendUpdates(const std::string& updates)
{
    window->LoadNewData(updates);
}

void OVGTKDocument::EntitiesDidChange()
{
    SendEntityDetails();
}

void OVGTKDocument::SendLaneTypes()
{
    window->SetLaneTypes(GetLaneTypes());
}

void OVGTKDocument::SendTags()
{
    window->SetInspectorTags(GetTagsJson());
}

void OVGTKDocument::SendTemplate()
{
    window->SetInspectorTemplate(GetTemplateViewModelJson());
}

void OVGTKDocument::SendInspectorData()
{
    window->SetInspectorData(GetInspectorDataJson());
}

void OVGTKDocument::SendEntityDetails()
{
    window->SetInspectorEntities(GetEntityDetailsJson());
}

void OVGTKDocument::TemplateDidChange() {}

void OVGTKDocument::SendSyncBinderData()
{
    window->UpdateSyncData(GetSyncBinderData());
}

void OVGTKDocument::SyncProjectDidUpdate() {}

void OVGTKDocument::ShowSyncBinderLoading()
{
    window->SetSyncBinderIsLoading();
}

void OVGTKDocument::EditSyncItemInBinder(const std::string& itemId)
{
    window->EditSyncItemInBinder(itemId);
}

void OVGTKDocument::AttachToWindow()
{
    window->SetDocument(this);
    window->LoadAppPage();
    if (loaded) {
        window->ReloadDocument();
        SendTemplate();
        SendEntityDetails();
        SendLaneTypes();
    }
}

void OVGTKDocument::DocumentLoaded()
{
    loaded = true;
    window->ReloadDocument();
    SendTemplate();
    SendEntityDetails();
    SendLaneTypes();
}

void OVGTKDocument::SendInspectorLists()
{
    SendTemplate();
    SendEntityDetails();
    SendInspectorData();
    SendTags();
}
