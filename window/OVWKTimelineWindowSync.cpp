// The sync binder's commands: the selection the page reports, the binder's context menu built
// from it, the enabled state of the Sync menu, the Sync menu's commands and opening, reloading
// and closing the outside project.

#include <map>
#include <string>
#include <vector>

#include "app/OVGTKDocument.h"
#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "window/OVWKTimelineWindow.h"
#include "window/PageScripts.h"

namespace {

// Handed to the open dialog along with the file types the document reports.
constexpr const char* kProjectLabel = "Scrivener Project";
constexpr const char* kNewFolderTitle = "New Folder";
constexpr const char* kNewDocumentTitle = "Untitled";

// The ChangedEvent, ChangedItem, ChangedBoth and Unchanged classes act alike.
bool IsChangedStatus(const std::string& status)
{
    return status == "syncStatusChangedEvent" || status == "syncStatusChangedItem" ||
           status == "syncStatusChangedBoth" || status == "syncStatusUnchanged";
}

// Both classes get the same menu and the same disabled commands, since neither can be synced or
// unlinked here.
bool IsNewOrIgnored(const std::string& status)
{
    return status == "syncStatusNewItem" || status == "syncStatusIgnored";
}

// Only the binder's menu treats the two alike; UpdateSyncCommandStates disables a different set
// for each.
bool IsDeletedStatus(const std::string& status)
{
    return status == "syncStatusItemDeleted" || status == "syncStatusEventDeleted";
}

// The codes that ask the user for another project: none remembered, missing or not recognised.
bool NeedsChooser(int32_t code)
{
    // These codes lead to ChooseSyncProject instead of an error text. Another code, such as 15, is
    // shown through its message.
    return code == 13 || code == 14 || code == 16;
}

// The codes of a project that is still waiting for its application.
bool IsLoadingCode(int32_t code)
{
    // Sets the binder's loading flag after a failed open; the error message is still sent with it.
    return code == 18 || code == 19;
}

// Adds the items at the end in the order given, each copied into a string of its own.
void Append(std::vector<std::string>& list, std::initializer_list<const char*> items)
{
    for (const char* item : items)
        list.emplace_back(item);
}

}  // namespace

// Stores the reported selection, then builds the menu from it. The page later sends back only the
// label picked, so HandleSyncContextMenuItem relies on the fields stored here. Protection is
// decided first, then the tab, then the status, and an empty menu is not shown.
void OVWKTimelineWindow::ShowSyncContextMenu(const std::string& ids, bool binderTab, bool eventsTab,
                                             const std::string& status, const std::string& defaultRange)
{
    selectedSyncItemIds = SplitString(ids, ",");
    syncSelectionStatus = status;
    binderTabActive = binderTab;
    eventsTabActive = eventsTab;
    // Kept for CreateEventsFromSelectedSyncItems, because the label that comes back for Create
    // Event carries no range.
    defaultRangeString = defaultRange;

    const size_t count = selectedSyncItemIds.size();
    // Without a document nothing counts as protected, so the menu follows the tab and status
    // alone.
    const bool isProtected = document && document->SyncItemsIncludeProtected(selectedSyncItemIds);
    std::vector<std::string> menu;
    // A protected item in the selection overrides tab and status: no renaming, trashing, linking
    // or event creation is offered for any of the selected items.
    if (isProtected) {
        Append(menu, {"Ignore Entire Subtree", "Unignore Subtree"});
        if (count == 1)
            Append(menu, {"-", "Expand All", "Collapse All", "-", "New Folder", "New Document"});
    } else if (eventsTab) {
        // One deleted item on the events tab gives "Remove Link,Create new document in
        // Inbox,Ignore,-,Reveal in Timeline"; a status not named here leaves only the reveal
        // entry.
        if (status == "syncStatusItemDeleted")
            Append(menu, {"Remove Link", "Create new document in Inbox", "Ignore"});
        else if (status == "syncStatusNewEvent")
            Append(menu, {"Create new document in Inbox", "Ignore"});
        // The separator is added only after other entries, else the menu would start with one.
        if (!menu.empty())
            menu.emplace_back("-");
        menu.emplace_back("Reveal in Timeline");
    } else {
        if (status == "syncStatusConflict")
            Append(menu, {"Keep project values", "Keep timeline values", "-"});
        bool complete = false;
        if (IsNewOrIgnored(status)) {
            // Linking works on one item, so a selection of two or more is not offered it.
            if (count == 1)
                menu.emplace_back("Link to Event...");
            Append(menu, {"Create Event", "Ignore"});
            if (binderTab)
                Append(menu, {"Ignore Entire Subtree", "Unignore Subtree"});
            else
                complete = true;
        } else if (IsChangedStatus(status)) {
            // The label follows the count, and HandleSyncContextMenuItem accepts both forms; a
            // change of wording has to be made there too.
            Append(menu, {count == 1 ? "Reveal Event in Timeline" : "Reveal Events in Timeline", "Sync Selection",
                          "Remove Link"});
        } else if (IsDeletedStatus(status)) {
            menu.emplace_back("Remove Link");
        }
        if (!complete && binderTab) {
            if (!menu.empty())
                menu.emplace_back("-");
            // The tree commands act on one item. A single new item in the binder thus gets "Link
            // to Event...,Create Event,Ignore,Ignore Entire Subtree,Unignore Subtree,-" followed
            // by these seven entries, while two new items get only "Move to Trash" after the
            // separator.
            if (count == 1)
                Append(menu,
                       {"Expand All", "Collapse All", "-", "New Folder", "New Document", "Rename", "Move to Trash"});
            else
                menu.emplace_back("Move to Trash");
        }
    }
    // The selection has changed even when no menu is shown, so the Sync menu is refreshed in
    // either case.
    UpdateSyncCommandStates();
    if (!menu.empty())
        CallRenderSyncContextMenu(JoinStrings(menu, ","));
}

// Records a selection made without opening a menu and refreshes the Sync menu. No default range
// comes with it, so defaultRangeString is left as it was.
void OVWKTimelineWindow::ChangeSyncSelection(const std::string& ids, bool binderTab, bool eventsTab,
                                             const std::string& status)
{
    selectedSyncItemIds = SplitString(ids, ",");
    syncSelectionStatus = status;
    binderTabActive = binderTab;
    eventsTabActive = eventsTab;
    UpdateSyncCommandStates();
}

// Runs the command whose label the page sends back. The label is the key, so it must match the
// text in ShowSyncContextMenu exactly, and one that is not known does nothing. Commands that only
// concern the page come first and need no document.
void OVWKTimelineWindow::HandleSyncContextMenuItem(const std::string& item)
{
    const std::string joined = JoinStrings(selectedSyncItemIds, ",");
    const std::string first = selectedSyncItemIds.empty() ? std::string() : selectedSyncItemIds.front();
    // The page offers the single-item commands only for a selection; without one they do nothing.
    if (item == "Expand All") {
        CallExpandSyncItemInBinder(joined);
        return;
    }
    if (item == "Collapse All") {
        CallCollapseSyncItemInBinder(joined);
        return;
    }
    if (item == "Rename") {
        if (!first.empty())
            CallEditSyncItemInBinder(first);
        return;
    }
    if (item == "Link to Event...") {
        if (!first.empty())
            CallShowSyncLinkPopover(first);
        return;
    }
    // Offered on the events tab, where the ids are event ids already and can go to the page as
    // they are.
    if (item == "Reveal in Timeline") {
        CallSelectAndScrollToEvents(joined);
        return;
    }
    // Everything below calls the document, and CreateEventsFromSelectedSyncItems relies on this
    // check because it makes none itself.
    if (!document)
        return;
    if (item == "New Folder") {
        if (!first.empty())
            document->CreateSyncFolder(kNewFolderTitle, first);
    } else if (item == "New Document") {
        if (!first.empty())
            document->CreateSyncDocument(kNewDocumentTitle, first);
    } else if (item == "Move to Trash") {
        document->TrashSyncItems(joined);
    } else if (item == "Create Event") {
        CreateEventsFromSelectedSyncItems();
    } else if (item == "Create new document in Inbox") {
        document->CreateSyncItemsInInbox(joined);
    } else if (item == "Ignore") {
        // The same label serves both tabs: the stored ids name events on the events tab and sync
        // items elsewhere, so the tab decides which call can understand them.
        if (eventsTabActive)
            document->IgnoreSyncEvents(joined);
        else
            document->IgnoreSyncItems(joined);
    } else if (item == "Ignore Entire Subtree") {
        document->IgnoreSyncItemSubtrees(joined);
    } else if (item == "Unignore Subtree") {
        document->UnignoreSyncItemSubtrees(joined);
    } else if (item == "Sync Selection") {
        document->UpdateSyncItems(selectedSyncItemIds);
    } else if (item == "Reveal Event in Timeline" || item == "Reveal Events in Timeline") {
        // The selection holds sync items here, so their linked events have to be looked up before
        // the timeline can show them.
        RevealLinkedEvents();
    } else if (item == "Remove Link") {
        if (eventsTabActive)
            document->UnlinkSyncEvents(joined);
        else
            document->UnlinkSyncItems(joined);
    } else if (item == "Keep project values") {
        document->KeepProjectValues(joined);
    } else if (item == "Keep timeline values") {
        document->KeepTimelineValues(joined);
    }
}

// Works out the whole Sync menu from the document and the stored selection. With a project open
// every command starts enabled and each rule only switches some off, so the rules can overlap and
// their order does not matter. Call it after any change to the selection, the tab or the open
// project.
void OVWKTimelineWindow::UpdateSyncCommandStates()
{
    std::map<std::string, bool> states;
    for (const char* identifier :
         {"syncLatest", "syncChoose", "syncClose", "syncAll", "syncSettings", "syncShowStatus", "syncSelection",
          "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncRemoveLink", "syncIgnoreItem",
          "syncIgnoreSubtree", "syncUnignoreSubtree", "syncMoveToTrash", "syncRevealEvents"})
        states[identifier] = true;
    const auto disable = [&states](std::initializer_list<const char*> identifiers) {
        for (const char* identifier : identifiers)
            states[identifier] = false;
    };

    if (!document || !document->IsSyncProjectOpen()) {
        // Without an open project only the two commands that open one stay enabled; the selection
        // is not looked at.
        for (auto& [identifier, enabled] : states)
            enabled = identifier == "syncLatest" || identifier == "syncChoose";
    } else {
        disable({"syncLatest", "syncChoose"});
        if (selectedSyncItemIds.empty())
            disable({"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox",
                     "syncRemoveLink", "syncIgnoreItem", "syncIgnoreSubtree", "syncUnignoreSubtree", "syncMoveToTrash",
                     "syncRevealEvents"});
        // The subtree commands are left out of this list, in step with the menu a protected item
        // gets.
        if (document->SyncItemsIncludeProtected(selectedSyncItemIds))
            disable({"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox",
                     "syncRemoveLink", "syncIgnoreItem", "syncMoveToTrash", "syncRevealEvents"});
        if (selectedSyncItemIds.size() > 1)
            disable({"syncShowStatus", "syncLinkEvent"});
        // Events can be turned into inbox documents and items into events, so each tab switches
        // off the other's creating command.
        if (eventsTabActive)
            disable({"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncIgnoreSubtree",
                     "syncUnignoreSubtree", "syncMoveToTrash"});
        else
            disable({"syncCreateItemInInbox"});
        if (!binderTabActive)
            disable({"syncIgnoreSubtree", "syncUnignoreSubtree"});

        const std::string& status = syncSelectionStatus;
        // At most one branch applies, and a status not named adds no limit. For one unprotected
        // syncStatusNewItem in the binder tab, the open project removes two commands, the tab
        // syncCreateItemInInbox, and this chain syncSelection and syncRemoveLink, leaving 11 of 16
        // enabled.
        if (IsChangedStatus(status))
            disable({"syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncIgnoreItem", "syncIgnoreSubtree",
                     "syncUnignoreSubtree"});
        else if (IsNewOrIgnored(status))
            disable({"syncSelection", "syncCreateItemInInbox", "syncRemoveLink"});
        else if (status == "syncStatusNewEvent")
            disable({"syncRemoveLink"});
        else if (status == "syncStatusEventDeleted")
            disable({"syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncMoveToTrash"});
        else if (status == "syncStatusItemDeleted")
            disable({"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncIgnoreSubtree",
                     "syncUnignoreSubtree", "syncMoveToTrash", "syncRevealEvents"});
        else if (status == "syncStatusConflict")
            disable({"syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncIgnoreItem",
                     "syncIgnoreSubtree", "syncUnignoreSubtree"});
        else if (status == "syncStatusVariable")
            disable({"syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncRemoveLink",
                     "syncIgnoreItem", "syncIgnoreSubtree", "syncUnignoreSubtree", "syncRevealEvents"});
    }
    CallBulkSetToolbarItemsEnabledState(PageScripts::ToolbarStatesJson(states));
}

// Runs a Sync menu command on the stored selection. The result tells whether the identifier
// belongs here, not whether anything was done: a known command with no document or no fitting
// selection still returns true.
bool OVWKTimelineWindow::DispatchSyncCommand(const std::string& identifier)
{
    // Compares the first four characters only; a shorter identifier such as "syn" is unequal too
    // and is left to the caller.
    if (identifier.compare(0, 4, "sync") != 0)
        return false;
    const std::string joined = JoinStrings(selectedSyncItemIds, ",");
    if (identifier == "syncChoose") {
        ChooseSyncProject();
        return true;
    }
    if (identifier == "syncClose") {
        CloseSyncBinder();
        return true;
    }
    if (identifier == "syncManager") {
        ShowSyncManager();
        return true;
    }
    if (identifier == "syncLinkEvent") {
        // The popover links one sync item, so it needs the first selected id and cannot use the
        // ids of the events tab.
        if (!eventsTabActive && !selectedSyncItemIds.empty())
            CallShowSyncLinkPopover(selectedSyncItemIds.front());
        return true;
    }
    if (identifier == "syncRevealEvents") {
        if (eventsTabActive)
            CallSelectAndScrollToEvents(joined);
        else
            RevealLinkedEvents();
        return true;
    }
    // A new document command must be added both here and in the chain below: missing here it
    // returns false, missing there it returns true and does nothing.
    static const std::vector<std::string> kDocumentCommands = {
        "syncLatest",     "syncShowStatus",    "syncSettings",        "syncAll",
        "syncSelection",  "syncMoveToTrash",   "syncCreateEvent",     "syncCreateItemInInbox",
        "syncIgnoreItem", "syncIgnoreSubtree", "syncUnignoreSubtree", "syncRemoveLink"};
    bool known = false;
    for (const std::string& command : kDocumentCommands)
        known = known || command == identifier;
    // Tested before the document, so an unknown identifier returns false whether or not there is
    // one.
    if (!known)
        return false;
    if (!document)
        return true;
    if (identifier == "syncLatest") {
        if (document->IsSyncProjectOpen())
            return true;
        OVDocumentError error;
        const bool opened = document->OpenLastSyncProject(error);
        // With no usable remembered project the user picks one instead of seeing an error.
        // ChooseSyncProject shows the binder and refreshes the states itself, hence the return.
        if (!opened && NeedsChooser(error.code)) {
            ChooseSyncProject();
            return true;
        }
        ShowOpenedSyncBinder(opened, error);
        UpdateSyncCommandStates();
    } else if (identifier == "syncShowStatus") {
        if (!selectedSyncItemIds.empty()) {
            const std::string data = document->GetSyncItemStatusData(selectedSyncItemIds.front());
            // An empty text means there is nothing to show, so no modal opens; syncSettings does
            // the same.
            if (!data.empty())
                CallShowSyncItemStatusModal(data);
        }
    } else if (identifier == "syncSettings") {
        const std::string data = document->GetSyncSettingsData();
        if (!data.empty())
            CallShowSyncSettingsModal(data);
    } else if (identifier == "syncAll") {
        document->SyncUpdateAll();
    } else if (identifier == "syncSelection") {
        document->UpdateSyncItems(selectedSyncItemIds);
    } else if (identifier == "syncMoveToTrash") {
        // The tab is tested again in these branches, because a command that does not fit the tab
        // must not pass event ids off as item ids.
        if (!eventsTabActive)
            document->TrashSyncItems(joined);
    } else if (identifier == "syncCreateEvent") {
        if (!eventsTabActive)
            CreateEventsFromSelectedSyncItems();
    } else if (identifier == "syncCreateItemInInbox") {
        if (eventsTabActive)
            document->CreateSyncItemsInInbox(joined);
    } else if (identifier == "syncIgnoreItem") {
        if (eventsTabActive)
            document->IgnoreSyncEvents(joined);
        else
            document->IgnoreSyncItems(joined);
    } else if (identifier == "syncIgnoreSubtree") {
        if (!eventsTabActive)
            document->IgnoreSyncItemSubtrees(joined);
    } else if (identifier == "syncUnignoreSubtree") {
        if (!eventsTabActive)
            document->UnignoreSyncItemSubtrees(joined);
    } else if (identifier == "syncRemoveLink") {
        if (eventsTabActive)
            document->UnlinkSyncEvents(joined);
        else
            document->UnlinkSyncItems(joined);
    }
    return true;
}

// Asks for a project file and opens it, but only while none is open; another one can be chosen
// once the current one is closed.
void OVWKTimelineWindow::ChooseSyncProject()
{
    if (!document || document->IsSyncProjectOpen())
        return;
    FileTypeList types;
    for (const auto& [label, pattern] : document->GetSyncProjectFileFilters())
        types.push_back({label, pattern});
    // Without dialogs the path stays empty, which is handled just like a cancelled dialog.
    const std::string path = fileDialogs ? fileDialogs->ShowOpenProject(types, kProjectLabel) : std::string();
    if (!path.empty()) {
        OVDocumentError error;
        const bool opened = document->SetSyncProject(path, error);
        ShowOpenedSyncBinder(opened, error);
        // A project that opened but is not linked yet gets its settings shown over the binder.
        if (opened && !document->IsSyncProjectLinked())
            CallShowSyncSettingsModal(document->GetSyncSettingsData());
    }
    // Runs after a cancel or a failure as well, so the menu matches whatever state the project is
    // in.
    UpdateSyncCommandStates();
}

// Shows the binder after an attempt to open, successful or not. The document must exist; both
// callers check that. A failure with code 18 sends its message with loading true, another code
// sends it with loading false, and success sends an empty message.
void OVWKTimelineWindow::ShowOpenedSyncBinder(bool opened, const OVDocumentError& error)
{
    CallShowSyncBinder(true, document->GetSyncBinderWidth(), document->GetSyncBinderData(),
                       opened ? std::string() : error.message, !opened && IsLoadingCode(error.code));
}

// Opens the remembered project again and updates the binder's content in place, without the show
// call. There are three ways out: new data on success, the chooser for a missing or unknown
// project, or the error message alone.
void OVWKTimelineWindow::ReloadSyncBinder()
{
    if (!document)
        return;
    OVDocumentError error;
    if (document->OpenLastSyncProject(error)) {
        CallUpdateSyncData(document->GetSyncBinderData());
        if (!document->IsSyncProjectLinked())
            CallShowSyncSettingsModal(document->GetSyncSettingsData());
        UpdateSyncCommandStates();
        return;
    }
    // The chooser refreshes the command states on its own path, so this one returns without doing
    // so.
    if (NeedsChooser(error.code)) {
        ChooseSyncProject();
        return;
    }
    CallUpdateSyncErrorMessage(error.message);
    UpdateSyncCommandStates();
}

// Hides the panel even without a document. The states come last because they read whether a
// project is open, which the close may have changed.
void OVWKTimelineWindow::CloseSyncBinder()
{
    if (document)
        document->CloseSyncBinder();
    CallHideSyncBinder(true);
    UpdateSyncCommandStates();
}

void OVWKTimelineWindow::ShowSyncManager()
{
    if (document)
        CallShowSyncManagerModal(document->GetSyncProjectsData());
}

// Needs a document, which both callers check beforehand. Each item gets the default range that
// came with the last context menu; an empty selection makes no calls.
void OVWKTimelineWindow::CreateEventsFromSelectedSyncItems()
{
    // One call per item, so each item's events are made in the page's order.
    for (const std::string& id : selectedSyncItemIds)
        document->CreateEventsFromSyncItems(id, defaultRangeString, std::string());
}

// Translates the selected sync items into the ids of their linked events, since the page's
// timeline is addressed by event.
void OVWKTimelineWindow::RevealLinkedEvents()
{
    if (document)
        CallSelectAndScrollToEvents(JoinGuidList(document->GetLinkedEventIds(selectedSyncItemIds)));
}
