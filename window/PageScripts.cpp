#include "window/PageScripts.h"

#include <charconv>

#include "foundation/TextUtils.h"

namespace PageScripts {

namespace {

const char* Flag10(bool value)
{
    return value ? "1" : "0";
}

const char* FlagWord(bool value)
{
    return value ? "true" : "false";
}

// A JSON string literal: the quote, the backslash and the control characters escaped, every other
// byte (UTF-8 included) kept, which JSON.parse reads back to the same text.
void AppendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kUpperHexDigits[byte >> 4];
            out += kUpperHexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string FormatNumber(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string Quoted(const std::string& text)
{
    return "'" + EscapeForScript(text) + "'";
}

std::string LoadNewData(const std::string& data)
{
    return "window.mainApp.loadNewData('" + data + "');";
}

std::string SetInspectorTemplate(const std::string& data)
{
    return "window.mainApp.setInspectorTemplate('" + data + "');";
}

std::string SetInspectorEntities(const std::string& data)
{
    return "window.mainApp.setInspectorEntities('" + data + "');";
}

std::string SetInspectorTags(const std::string& data)
{
    return "window.mainApp.setInspectorTags('" + data + "');";
}

std::string SetInspectorData(const std::string& data)
{
    return "window.mainApp.setInspectorData('" + data + "');";
}

std::string UpdateSyncData(const std::string& data)
{
    return "window.mainApp.updateSyncData('" + data + "');";
}

std::string UpdateSyncErrorMessage(const std::string& message, bool loading)
{
    return "window.mainApp.updateSyncErrorMessage(" + Quoted(message) + "," + FlagWord(loading) + ");";
}

std::string SetSyncBinderIsLoading()
{
    return "window.mainApp.setSyncBinderIsLoading();";
}

std::string EditSyncItemInBinder(const std::string& itemId)
{
    return "window.mainApp.editSyncItemInBinder(" + Quoted(itemId) + ");";
}

std::string CallApplySearchResult(const std::string& result, bool flag)
{
    return "window.mainApp.applySearchResult('" + result + "', " + FlagWord(flag) + "); ";
}

std::string CallBulkSetToolbarItemsEnabledState(const std::string& statesJson)
{
    return "window.mainApp.bulkSetToolbarItemsEnabledState(" + Quoted(statesJson) + ");";
}

std::string ToolbarStatesJson(const std::map<std::string, bool>& states)
{
    std::string json = "{";
    for (const auto& [identifier, enabled] : states) {
        if (json.size() > 1)
            json += ',';
        AppendJsonString(json, identifier);
        json += ':';
        json += FlagWord(enabled);
    }
    json += '}';
    return json;
}

std::string CallCollapseAllLanes()
{
    return "window.mainApp.collapseAllLanes()";
}

std::string CallCollapseSelectedParentEvents()
{
    return "window.mainApp.collapseSelectedParentEvents()";
}

std::string CallCollapseSyncItemInBinder(const std::string& ids)
{
    return "window.mainApp.collapseSyncItemInBinder(" + Quoted(ids) + ")";
}

std::string CallDisableToolbarItem(const std::string& identifier)
{
    return "window.mainApp.disableToolbarItem(" + Quoted(identifier) + ");";
}

std::string CallEditSyncItemInBinder(const std::string& itemId)
{
    return "window.mainApp.editSyncItemInBinder(" + Quoted(itemId) + ")";
}

std::string CallEnableToolbarItem(const std::string& identifier)
{
    const std::string quoted = Quoted(identifier);
    return "window.mainApp ? window.mainApp.enableToolbarItem(" + quoted +
           ") : window.welcomeScreen.enableToolbarItem(" + quoted + ");";
}

std::string CallExpandAllLanes()
{
    return "window.mainApp.expandAllLanes()";
}

std::string CallExpandSelectedParentEvents()
{
    return "window.mainApp.expandSelectedParentEvents()";
}

std::string CallExpandSyncItemInBinder(const std::string& ids)
{
    return "window.mainApp.expandSyncItemInBinder(" + Quoted(ids) + ")";
}

std::string CallFocusToolbarSearch()
{
    return "window.mainApp.focusToolbarSearch()";
}

std::string CallHideAllEventDetails()
{
    return "window.mainApp.hideAllEventDetails()";
}

std::string CallHideSelectedEventDetails()
{
    return "window.mainApp.hideSelectedEventDetails()";
}

std::string CallHideFilterBar(bool animated)
{
    return std::string("window.mainApp.hideFilterBar(") + Flag10(animated) + ")";
}

std::string CallHideInspector(bool animated)
{
    return std::string("window.mainApp.hideInspector(") + Flag10(animated) + ")";
}

std::string CallHideSyncBinder(bool animated)
{
    return std::string("window.mainApp.hideSyncBinder(") + Flag10(animated) + ")";
}

std::string CallRevealInTimeline()
{
    return "window.mainApp.revealInTimeline()";
}

std::string CallSelectAll()
{
    return "window.mainApp.selectAll()";
}

std::string CallSelectAllAfter()
{
    return "window.mainApp.selectAllAfter()";
}

std::string CallSelectAllBefore()
{
    return "window.mainApp.selectAllBefore()";
}

std::string CallSelectAndScrollToEvents(const std::string& ids)
{
    return "window.mainApp.selectAndScrollToEvents(" + Quoted(ids) + ");";
}

std::string CallSelectNextEvent()
{
    return "window.mainApp.selectNextEvent()";
}

std::string CallSelectPreviousEvent()
{
    return "window.mainApp.selectPreviousEvent()";
}

std::string CallSetCustomTemplates(const std::string& list)
{
    return "window.welcomeScreen.setCustomTemplates(" + Quoted(list) + ");";
}

std::string CallSetExampleFiles(const std::string& list)
{
    return "window.welcomeScreen.setExampleFiles(" + Quoted(list) + ");";
}

std::string CallSetInspectorWidthWhenOpen(double width)
{
    return "window.mainApp.setInspectorWidthWhenOpen(" + FormatNumber(width) + ")";
}

std::string CallSetRelationshipViewShowOffsets(bool flag)
{
    return std::string("window.mainApp.setRelationshipViewShowOffsets(") + Flag10(flag) + ")";
}

std::string CallSetRelationshipViewTreeFlattened(bool flag)
{
    return std::string("window.mainApp.setRelationshipViewTreeFlattened(") + Flag10(flag) + ")";
}

std::string CallSetRecentFiles(const std::string& data)
{
    return "(window.mainApp ? window.mainApp : window.welcomeScreen).setRecentFiles('" + data + "');";
}

std::string CallSetToolbarItemState(const std::string& identifier, bool state)
{
    return "window.mainApp.setToolbarItemState(" + Quoted(identifier) + "," + FlagWord(state) + ");";
}

std::string CallShowAddBookmarkModal()
{
    return "window.mainApp.showAddBookmarkModal()";
}

std::string CallShowAddEntityModal(const std::string& typeId)
{
    return "window.mainApp.showAddEntityModal(" + Quoted(typeId) + ")";
}

std::string CallRenderSyncContextMenu(const std::string& items)
{
    return "window.mainApp.renderSyncContextMenu(" + Quoted(items) + ")";
}

std::string CallRenderDefaultContextMenu(const std::string& items)
{
    return "window.mainApp.renderDefaultContextMenu(" + Quoted(items) + ")";
}

std::string CallShowDisplaySettingsModal()
{
    return "window.mainApp.showDisplaySettingsModal()";
}

std::string CallShowEditTemplateModal()
{
    return "window.mainApp.showEditTemplateModal()";
}

std::string CallShowEmbedInNewParentModal()
{
    return "window.mainApp.showEmbedInNewParentModal()";
}

std::string CallShowSelectedEventDetails()
{
    return "window.mainApp.showSelectedEventDetails()";
}

std::string CallShowFilterBar(bool animated)
{
    return std::string("window.mainApp.showFilterBar(") + Flag10(animated) + ")";
}

std::string CallShowFindReplaceModal()
{
    return "window.mainApp.showFindReplaceModal()";
}

std::string CallShowImportCsvSecondModal(const std::string& data)
{
    return "window.mainApp.showImportCsvSecondModal('" + data + "'); ";
}

std::string CallShowInspector(bool animated)
{
    return std::string("window.mainApp.showInspector(") + Flag10(animated) + ")";
}

std::string CallShowManageEntitiesModal()
{
    return "window.mainApp.showManageEntitiesModal()";
}

std::string CallShowNotifications()
{
    return "window.mainApp.showNotifications()";
}

std::string CallShowPrint()
{
    return "window.mainApp.showPrint()";
}

std::string CallShowShiftEventsModal()
{
    return "window.mainApp.showShiftEventsModal()";
}

std::string CallShowSyncBinder(bool animated, double width, const std::string& data, const std::string& message,
                               bool loading)
{
    return std::string("window.mainApp.showSyncBinder(") + Flag10(animated) + "," + FormatNumber(width) + ",'" + data +
           "'," + Quoted(message) + "," + FlagWord(loading) + ")";
}

std::string CallShowSyncItemStatusModal(const std::string& data)
{
    return "window.mainApp.showSyncItemStatusModal('" + data + "')";
}

std::string CallShowSyncLinkPopover(const std::string& itemId)
{
    return "window.mainApp.showSyncLinkPopover(" + Quoted(itemId) + ")";
}

std::string CallShowSyncManagerModal(const std::string& data)
{
    return "window.mainApp.showSyncManagerModal('" + data + "')";
}

std::string CallShowSyncSettingsModal(const std::string& data)
{
    return "window.mainApp.showSyncSettingsModal('" + data + "')";
}

std::string CallShowTagManagerModal(const std::string& data)
{
    return "window.mainApp.showTagManagerModal('" + data + "')";
}

std::string CallSwitchToRelationshipView()
{
    return "window.mainApp.switchToRelationshipView()";
}

std::string CallSwitchToTimelineView()
{
    return "window.mainApp.switchToTimelineView()";
}

std::string CallUpdateSyncErrorMessage(const std::string& message)
{
    return "window.mainApp.updateSyncErrorMessage(" + Quoted(message) + ")";
}

std::string CallUpdateSyncData(const std::string& data)
{
    return "window.mainApp.updateSyncData('" + data + "')";
}

std::string CallUpdateSyncManagerModal(const std::string& data)
{
    return "window.mainApp.updateSyncManagerModal('" + data + "')";
}

std::string CallZoomIn()
{
    return "window.mainApp.zoomIn();";
}

std::string CallZoomOut()
{
    return "window.mainApp.zoomOut();";
}

std::string CallZoomToFit()
{
    return "window.mainApp.zoomToFit();";
}

std::string ConfigureManageFilterMenu(const std::vector<std::string>& names)
{
    std::string json = "[";
    for (const std::string& name : names) {
        if (json.size() > 1)
            json += ',';
        AppendJsonString(json, name);
    }
    json += ']';
    return "window.mainApp.configureManageFilterMenu('" + Base64Encode(json) + "');";
}

}  // namespace PageScripts
