#pragma once

// The script texts the document window runs in its page: one function per entry point of
// `window.mainApp` and `window.welcomeScreen` that native code calls. Each joins a fixed prefix,
// its arguments and a fixed closing; the page relies on these exact texts, the odd endings ("); "
// and "')" against "');") included.
//
// Encodings: Base64 data goes between apostrophes as it is (its alphabet needs no escape); every
// other text goes through EscapeForScript first, so an identifier or a message holding an
// apostrophe, a backslash or a line break still reaches the page as it stands; flags are 1/0 or
// true/false; numbers have six decimals and a point whatever the locale.
//
// The calls that carry one Base64 data text are PageCalls: the window hands the text to the page
// function as a string value, so the engine never parses megabytes of data as script text (a
// large first update spent seconds there). PageCall::Script() is the script such a call stands
// for.

#include <map>
#include <string>
#include <vector>

#include "host/BrowserView.h"

namespace PageScripts {

using ::PageCall;

// Six digits after a point, never a comma: 350 gives "350.000000".
std::string FormatNumber(double value);
// The text escaped for a single-quoted script literal, between apostrophes.
std::string Quoted(const std::string& text);

// The slots the document drives (sent only while the page is ready).
PageCall LoadNewData(const std::string& data);
PageCall SetInspectorTemplate(const std::string& data);
PageCall SetInspectorEntities(const std::string& data);
PageCall SetInspectorTags(const std::string& data);
PageCall SetInspectorData(const std::string& data);
PageCall UpdateSyncData(const std::string& data);
std::string UpdateSyncErrorMessage(const std::string& message, bool loading);
std::string SetSyncBinderIsLoading();
std::string EditSyncItemInBinder(const std::string& itemId);

// The calls the window makes at once.
std::string CallApplySearchResult(const std::string& result, bool flag);
// The states (a JSON object identifier -> true/false) escaped like every other text.
std::string CallBulkSetToolbarItemsEnabledState(const std::string& statesJson);
// Toolbar states as that object: compact, keys in ascending order.
std::string ToolbarStatesJson(const std::map<std::string, bool>& states);
std::string CallCollapseAllLanes();
std::string CallCollapseSelectedParentEvents();
std::string CallCollapseSyncItemInBinder(const std::string& ids);
std::string CallDisableToolbarItem(const std::string& identifier);
std::string CallEditSyncItemInBinder(const std::string& itemId);
std::string CallEnableToolbarItem(const std::string& identifier);
std::string CallExpandAllLanes();
std::string CallExpandSelectedParentEvents();
std::string CallExpandSyncItemInBinder(const std::string& ids);
std::string CallFocusToolbarSearch();
std::string CallHideAllEventDetails();
std::string CallHideSelectedEventDetails();
std::string CallHideFilterBar(bool animated);
std::string CallHideInspector(bool animated);
std::string CallHideSyncBinder(bool animated);
std::string CallRevealInTimeline();
std::string CallSelectAll();
std::string CallSelectAllAfter();
std::string CallSelectAllBefore();
std::string CallSelectAndScrollToEvents(const std::string& ids);
std::string CallSelectNextEvent();
std::string CallSelectPreviousEvent();
// The lists are plain JSON texts; they are escaped here like every other text.
std::string CallSetCustomTemplates(const std::string& list);
std::string CallSetExampleFiles(const std::string& list);
std::string CallSetInspectorWidthWhenOpen(double width);
std::string CallSetRelationshipViewShowOffsets(bool flag);
std::string CallSetRelationshipViewTreeFlattened(bool flag);
PageCall CallSetRecentFiles(const std::string& data);
std::string CallSetToolbarItemState(const std::string& identifier, bool state);
std::string CallShowAddBookmarkModal();
std::string CallShowAddEntityModal(const std::string& typeId);
std::string CallRenderSyncContextMenu(const std::string& items);
std::string CallRenderDefaultContextMenu(const std::string& items);
std::string CallShowDisplaySettingsModal();
std::string CallShowEditTemplateModal();
std::string CallShowEmbedInNewParentModal();
std::string CallShowSelectedEventDetails();
std::string CallShowFilterBar(bool animated);
std::string CallShowFindReplaceModal();
PageCall CallShowImportCsvSecondModal(const std::string& data);
std::string CallShowInspector(bool animated);
std::string CallShowManageEntitiesModal();
std::string CallShowNotifications();
std::string CallShowPrint();
std::string CallShowShiftEventsModal();
std::string CallShowSyncBinder(bool animated, double width, const std::string& data, const std::string& message,
                               bool loading);
PageCall CallShowSyncItemStatusModal(const std::string& data);
std::string CallShowSyncLinkPopover(const std::string& itemId);
PageCall CallShowSyncManagerModal(const std::string& data);
PageCall CallShowSyncSettingsModal(const std::string& data);
PageCall CallShowTagManagerModal(const std::string& data);
std::string CallSwitchToRelationshipView();
std::string CallSwitchToTimelineView();
std::string CallUpdateSyncErrorMessage(const std::string& message);
PageCall CallUpdateSyncData(const std::string& data);
PageCall CallUpdateSyncManagerModal(const std::string& data);
std::string CallZoomIn();
std::string CallZoomOut();
std::string CallZoomToFit();
// The saved filter names as a JSON array, Base64 encoded for the page's filter menu.
PageCall ConfigureManageFilterMenu(const std::vector<std::string>& names);

}  // namespace PageScripts
