/*
 * Carries the window's commands to the web page through two funnels, ExecuteJavaScript for script
 * text and CallPageFunction for a page function with its data; both drop the call when there is no
 * browser view. The slots that test IsGateOpen drop their text while the gate is closed, except
 * LoadNewData, which stores it in pendingUpdate for SendDocumentToPage to hand back. The Call...
 * methods skip the gate, so a caller that needs it, as SendDocumentToPage does when it restores
 * the view state, must test it first. Switching views also records the mode in the document.
 */
#include "app/OVGTKDocument.h"
#include "window/OVWKTimelineWindow.h"
#include "window/PageScripts.h"

// The script calls into the page. Each text comes from PageScripts (a data text goes as the
// argument of a page function, the rest as script text); this side decides when it runs: the slots the document drives
// wait for the page-state gate, everything else runs at once (a call the page cannot take yet fails inside the page and
// changes nothing).

void OVWKTimelineWindow::ExecuteJavaScript(const std::string& script)
{
    // Every caller runs after the page exists; a window whose view is not created yet has no
    // page to run the text in.
    if (browser != nullptr)
        browser->RunScript(script);
}

// Like ExecuteJavaScript, drops the call silently when there is no view, so callers get no sign
// that nothing was sent.
void OVWKTimelineWindow::CallPageFunction(const PageCall& call)
{
    if (browser != nullptr)
        browser->CallFunction(call);
}

// Sends everything again by way of SendDocumentToPage, which picks the welcome screen or the main
// app and does nothing without a document.
void OVWKTimelineWindow::ReloadDocument()
{
    // The check has to come before the send: SendDocumentToPage sets pageContentSent and takes out
    // pendingUpdate, so without a view the state would say sent while each script was dropped.
    if (browser != nullptr)
        SendDocumentToPage();
}

// Sends an update, or keeps it while the gate is closed. SendDocumentToPage empties pendingUpdate
// before it calls this with the kept text, so a gate that is still closed just stores it again. An
// empty text kept here counts as no waiting update, since the sender tests for empty.
void OVWKTimelineWindow::LoadNewData(const std::string& data)
{
    if (!IsGateOpen()) {
        // Only the latest update matters: each one carries the whole change since the last send.
        pendingUpdate = data;
        // Leaves before the undo and redo items are refreshed; that happens when the kept update
        // comes back through here with the gate open.
        return;
    }
    CallPageFunction(PageScripts::LoadNewData(data));
    UpdateUndoRedoItems();
}

// A closed gate drops the template and nothing is stored, unlike in LoadNewData, so it reaches the
// page only if it is sent again later. The other inspector setters below follow the same rule.
void OVWKTimelineWindow::SetInspectorTemplate(const std::string& data)
{
    if (IsGateOpen())
        CallPageFunction(PageScripts::SetInspectorTemplate(data));
}

void OVWKTimelineWindow::SetInspectorEntities(const std::string& data)
{
    if (IsGateOpen())
        CallPageFunction(PageScripts::SetInspectorEntities(data));
}

void OVWKTimelineWindow::SetInspectorTags(const std::string& data)
{
    if (IsGateOpen())
        CallPageFunction(PageScripts::SetInspectorTags(data));
}

void OVWKTimelineWindow::SetInspectorData(const std::string& data)
{
    if (IsGateOpen())
        CallPageFunction(PageScripts::SetInspectorData(data));
}

// The gated way to refresh the binder's data. CallUpdateSyncData is the ungated one, which
// ReloadSyncBinder uses after the user's command.
void OVWKTimelineWindow::UpdateSyncData(const std::string& data)
{
    if (IsGateOpen())
        CallPageFunction(PageScripts::UpdateSyncData(data));
}

// Carries the loading flag along with the message; the ungated CallUpdateSyncErrorMessage sends
// the message alone.
void OVWKTimelineWindow::UpdateSyncErrorMessage(const std::string& message, bool loading)
{
    if (IsGateOpen())
        ExecuteJavaScript(PageScripts::UpdateSyncErrorMessage(message, loading));
}

void OVWKTimelineWindow::SetSyncBinderIsLoading()
{
    if (IsGateOpen())
        ExecuteJavaScript(PageScripts::SetSyncBinderIsLoading());
}

// Does nothing while the gate is closed; CallEditSyncItemInBinder, behind the binder's Rename
// command, runs without that test.
void OVWKTimelineWindow::EditSyncItemInBinder(const std::string& itemId)
{
    if (IsGateOpen())
        ExecuteJavaScript(PageScripts::EditSyncItemInBinder(itemId));
}

void OVWKTimelineWindow::CallApplySearchResult(const std::string& result, bool noMatch)
{
    ExecuteJavaScript(PageScripts::CallApplySearchResult(result, noMatch));
}

// When the view state is restored this goes out before the inspector is shown or hidden, so the
// width is already set when it opens.
void OVWKTimelineWindow::CallSetInspectorWidthWhenOpen(double width)
{
    ExecuteJavaScript(PageScripts::CallSetInspectorWidthWhenOpen(width));
}

void OVWKTimelineWindow::CallSetToolbarItemState(const std::string& identifier, bool state)
{
    ExecuteJavaScript(PageScripts::CallSetToolbarItemState(identifier, state));
}

// ShowOpenedSyncBinder fills these: the message is empty when the project opened, and loading is
// true only for a failed open whose code means the project is still waiting.
void OVWKTimelineWindow::CallShowSyncBinder(bool animated, double width, const std::string& data,
                                            const std::string& message, bool loading)
{
    ExecuteJavaScript(PageScripts::CallShowSyncBinder(animated, width, data, message, loading));
}

void OVWKTimelineWindow::CallShowPrint()
{
    // Printing is refused while an export runs: the user gets the busy warning and the page is
    // never asked, so no print view opens beside the export.
    if (IsExportRunning()) {
        ShowWarningMessage(kExportBusyCaption, kExportBusyText);
        return;
    }
    ExecuteJavaScript(PageScripts::CallShowPrint());
}

// Changes the page and the document together. SendDocumentToPage reads the stored mode to choose
// the view after a reload, so a switch that skipped the document would be lost then.
void OVWKTimelineWindow::CallSwitchToRelationshipView()
{
    ExecuteJavaScript(PageScripts::CallSwitchToRelationshipView());
    // The page switches even without a document; only the stored mode needs one.
    if (GetDocument() != nullptr)
        GetDocument()->SetRelationshipViewMode(true);
}

// The counterpart of CallSwitchToRelationshipView: it stores false, so the next full send chooses
// the timeline.
void OVWKTimelineWindow::CallSwitchToTimelineView()
{
    ExecuteJavaScript(PageScripts::CallSwitchToTimelineView());
    if (GetDocument() != nullptr)
        GetDocument()->SetRelationshipViewMode(false);
}

void OVWKTimelineWindow::CallCollapseAllLanes()
{
    ExecuteJavaScript(PageScripts::CallCollapseAllLanes());
}

void OVWKTimelineWindow::CallCollapseSelectedParentEvents()
{
    ExecuteJavaScript(PageScripts::CallCollapseSelectedParentEvents());
}

void OVWKTimelineWindow::CallExpandAllLanes()
{
    ExecuteJavaScript(PageScripts::CallExpandAllLanes());
}

void OVWKTimelineWindow::CallExpandSelectedParentEvents()
{
    ExecuteJavaScript(PageScripts::CallExpandSelectedParentEvents());
}

void OVWKTimelineWindow::CallFocusToolbarSearch()
{
    ExecuteJavaScript(PageScripts::CallFocusToolbarSearch());
}

void OVWKTimelineWindow::CallHideAllEventDetails()
{
    ExecuteJavaScript(PageScripts::CallHideAllEventDetails());
}

void OVWKTimelineWindow::CallHideSelectedEventDetails()
{
    ExecuteJavaScript(PageScripts::CallHideSelectedEventDetails());
}

void OVWKTimelineWindow::CallRevealInTimeline()
{
    ExecuteJavaScript(PageScripts::CallRevealInTimeline());
}

void OVWKTimelineWindow::CallSelectAll()
{
    ExecuteJavaScript(PageScripts::CallSelectAll());
}

void OVWKTimelineWindow::CallSelectAllAfter()
{
    ExecuteJavaScript(PageScripts::CallSelectAllAfter());
}

void OVWKTimelineWindow::CallSelectAllBefore()
{
    ExecuteJavaScript(PageScripts::CallSelectAllBefore());
}

void OVWKTimelineWindow::CallSelectNextEvent()
{
    ExecuteJavaScript(PageScripts::CallSelectNextEvent());
}

void OVWKTimelineWindow::CallSelectPreviousEvent()
{
    ExecuteJavaScript(PageScripts::CallSelectPreviousEvent());
}

void OVWKTimelineWindow::CallShowAddBookmarkModal()
{
    ExecuteJavaScript(PageScripts::CallShowAddBookmarkModal());
}

void OVWKTimelineWindow::CallShowDisplaySettingsModal()
{
    ExecuteJavaScript(PageScripts::CallShowDisplaySettingsModal());
}

void OVWKTimelineWindow::CallShowEditTemplateModal()
{
    ExecuteJavaScript(PageScripts::CallShowEditTemplateModal());
}

void OVWKTimelineWindow::CallShowEmbedInNewParentModal()
{
    ExecuteJavaScript(PageScripts::CallShowEmbedInNewParentModal());
}

void OVWKTimelineWindow::CallShowSelectedEventDetails()
{
    ExecuteJavaScript(PageScripts::CallShowSelectedEventDetails());
}

void OVWKTimelineWindow::CallShowFindReplaceModal()
{
    ExecuteJavaScript(PageScripts::CallShowFindReplaceModal());
}

void OVWKTimelineWindow::CallShowManageEntitiesModal()
{
    ExecuteJavaScript(PageScripts::CallShowManageEntitiesModal());
}

void OVWKTimelineWindow::CallShowNotifications()
{
    ExecuteJavaScript(PageScripts::CallShowNotifications());
}

void OVWKTimelineWindow::CallShowShiftEventsModal()
{
    ExecuteJavaScript(PageScripts::CallShowShiftEventsModal());
}

void OVWKTimelineWindow::CallZoomIn()
{
    ExecuteJavaScript(PageScripts::CallZoomIn());
}

void OVWKTimelineWindow::CallZoomOut()
{
    ExecuteJavaScript(PageScripts::CallZoomOut());
}

void OVWKTimelineWindow::CallZoomToFit()
{
    ExecuteJavaScript(PageScripts::CallZoomToFit());
}

// The ids come as one comma-joined string, built by HandleSyncContextMenuItem from the whole
// selection, so one call covers several items.
void OVWKTimelineWindow::CallCollapseSyncItemInBinder(const std::string& ids)
{
    ExecuteJavaScript(PageScripts::CallCollapseSyncItemInBinder(ids));
}

// Turns off a single item, as SendDocumentToPage does with sortEntities when the document has no
// group-by type; CallEnableToolbarItem is its opposite.
void OVWKTimelineWindow::CallDisableToolbarItem(const std::string& identifier)
{
    ExecuteJavaScript(PageScripts::CallDisableToolbarItem(identifier));
}

void OVWKTimelineWindow::CallEditSyncItemInBinder(const std::string& itemId)
{
    ExecuteJavaScript(PageScripts::CallEditSyncItemInBinder(itemId));
}

void OVWKTimelineWindow::CallEnableToolbarItem(const std::string& identifier)
{
    ExecuteJavaScript(PageScripts::CallEnableToolbarItem(identifier));
}

void OVWKTimelineWindow::CallExpandSyncItemInBinder(const std::string& ids)
{
    ExecuteJavaScript(PageScripts::CallExpandSyncItemInBinder(ids));
}

// Expects event ids. Sync item ids have to be turned into their linked events first, which
// RevealLinkedEvents does.
void OVWKTimelineWindow::CallSelectAndScrollToEvents(const std::string& ids)
{
    ExecuteJavaScript(PageScripts::CallSelectAndScrollToEvents(ids));
}

void OVWKTimelineWindow::CallShowAddEntityModal(const std::string& entityTypeId)
{
    ExecuteJavaScript(PageScripts::CallShowAddEntityModal(entityTypeId));
}

// Takes labels joined with commas, where "-" stands for a separator, so no label may contain a
// comma. The default context menu below takes JSON instead.
void OVWKTimelineWindow::CallRenderSyncContextMenu(const std::string& items)
{
    ExecuteJavaScript(PageScripts::CallRenderSyncContextMenu(items));
}

void OVWKTimelineWindow::CallRenderDefaultContextMenu(const std::string& itemsJson)
{
    ExecuteJavaScript(PageScripts::CallRenderDefaultContextMenu(itemsJson));
}

// The data goes as a function argument through CallPageFunction, not as script text; the other
// modals that take a data text do the same.
void OVWKTimelineWindow::CallShowImportCsvSecondModal(const std::string& data)
{
    CallPageFunction(PageScripts::CallShowImportCsvSecondModal(data));
}

void OVWKTimelineWindow::CallShowSyncItemStatusModal(const std::string& data)
{
    CallPageFunction(PageScripts::CallShowSyncItemStatusModal(data));
}

void OVWKTimelineWindow::CallShowSyncLinkPopover(const std::string& itemId)
{
    ExecuteJavaScript(PageScripts::CallShowSyncLinkPopover(itemId));
}

void OVWKTimelineWindow::CallShowSyncManagerModal(const std::string& data)
{
    CallPageFunction(PageScripts::CallShowSyncManagerModal(data));
}

void OVWKTimelineWindow::CallShowSyncSettingsModal(const std::string& data)
{
    CallPageFunction(PageScripts::CallShowSyncSettingsModal(data));
}

void OVWKTimelineWindow::CallShowTagManagerModal(const std::string& data)
{
    CallPageFunction(PageScripts::CallShowTagManagerModal(data));
}

void OVWKTimelineWindow::CallUpdateSyncErrorMessage(const std::string& message)
{
    ExecuteJavaScript(PageScripts::CallUpdateSyncErrorMessage(message));
}

void OVWKTimelineWindow::CallUpdateSyncData(const std::string& data)
{
    CallPageFunction(PageScripts::CallUpdateSyncData(data));
}

void OVWKTimelineWindow::CallUpdateSyncManagerModal(const std::string& data)
{
    CallPageFunction(PageScripts::CallUpdateSyncManagerModal(data));
}

// Sets many items in one call from a JSON text, which lets UpdateSyncCommandStates send the state
// of the whole Sync menu at once.
void OVWKTimelineWindow::CallBulkSetToolbarItemsEnabledState(const std::string& statesJson)
{
    ExecuteJavaScript(PageScripts::CallBulkSetToolbarItemsEnabledState(statesJson));
}

// The restore in SendDocumentToPage passes false, so bars return to their saved state without a
// visible slide; CloseSyncBinder passes true for the binder.
void OVWKTimelineWindow::CallHideFilterBar(bool animated)
{
    ExecuteJavaScript(PageScripts::CallHideFilterBar(animated));
}

void OVWKTimelineWindow::CallHideInspector(bool animated)
{
    ExecuteJavaScript(PageScripts::CallHideInspector(animated));
}

void OVWKTimelineWindow::CallHideSyncBinder(bool animated)
{
    ExecuteJavaScript(PageScripts::CallHideSyncBinder(animated));
}

// Restored from the document after the view itself is chosen. Unlike the view switch, this does
// not write the flag back to the document.
void OVWKTimelineWindow::CallSetRelationshipViewShowOffsets(bool flag)
{
    ExecuteJavaScript(PageScripts::CallSetRelationshipViewShowOffsets(flag));
}

void OVWKTimelineWindow::CallSetRelationshipViewTreeFlattened(bool flag)
{
    ExecuteJavaScript(PageScripts::CallSetRelationshipViewTreeFlattened(flag));
}

void OVWKTimelineWindow::CallShowFilterBar(bool animated)
{
    ExecuteJavaScript(PageScripts::CallShowFilterBar(animated));
}

void OVWKTimelineWindow::CallShowInspector(bool animated)
{
    ExecuteJavaScript(PageScripts::CallShowInspector(animated));
}
