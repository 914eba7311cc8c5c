/*
 * Builds the JavaScript text with which the native side calls functions on the page's
 * window.mainApp and window.welcomeScreen objects. Nothing is run here: one group of methods
 * returns a finished script string, the other a PageCall that keeps the function expression and
 * its data apart, to be joined later. In the string group, text arguments mostly pass through
 * Quoted, widths through FormatNumber and booleans through one of two flag helpers. No state is
 * kept between calls, so order matters only in the page, where the addressed object must exist by
 * the time a script runs.
 */
#include "window/PageScripts.h"

#include <charconv>

#include "foundation/TextUtils.h"

namespace {

// Gives the page a number, not a boolean: a strict comparison such as 1 === true fails in
// JavaScript, so swapping this helper with FlagWord changes what the page function receives.
const char* Flag10(bool value)
{
    return value ? "1" : "0";
}

// The two words are valid both as JavaScript literals and as JSON values, which lets
// ToolbarStatesJson use this helper as well as the script builders.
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
        // Plain char may be signed, and then UTF-8 bytes from 0x80 up would be negative and pass
        // the test for control characters below. The cast keeps them in 128 to 255, so they are
        // copied unchanged.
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

// Writes fixed notation with six decimals, so 320.5 becomes 320.500000. std::to_chars ignores the
// locale, so the decimal separator is a point; a comma would split the number into two script
// arguments.
std::string PageScripts::FormatNumber(double value)
{
    // Fixed notation writes out every integer digit. The largest double needs 309 of them, plus a
    // sign, the point and six decimals, 317 characters in all, so 400 leaves room and the result
    // needs no error check.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // std::to_chars adds no terminating null, so the end pointer it returns has to set the
    // string's length.
    return std::string(buffer, result.ptr);
}

// Adds the surrounding single quotes as well as the escaping. Callers pass raw text: escaping it
// beforehand would apply the escapes twice.
std::string PageScripts::Quoted(const std::string& text)
{
    return "'" + EscapeForScript(text) + "'";
}

// The data goes into the PageCall unescaped and unquoted. With no third value given, the end of
// the call is left to PageCall's own default, unlike the later methods that pass their closing
// text explicitly.
PageScripts::PageCall PageScripts::LoadNewData(const std::string& data)
{
    return {"window.mainApp.loadNewData", data};
}

PageScripts::PageCall PageScripts::SetInspectorTemplate(const std::string& data)
{
    return {"window.mainApp.setInspectorTemplate", data};
}

PageScripts::PageCall PageScripts::SetInspectorEntities(const std::string& data)
{
    return {"window.mainApp.setInspectorEntities", data};
}

PageScripts::PageCall PageScripts::SetInspectorTags(const std::string& data)
{
    return {"window.mainApp.setInspectorTags", data};
}

PageScripts::PageCall PageScripts::SetInspectorData(const std::string& data)
{
    return {"window.mainApp.setInspectorData", data};
}

PageScripts::PageCall PageScripts::UpdateSyncData(const std::string& data)
{
    return {"window.mainApp.updateSyncData", data};
}

std::string PageScripts::UpdateSyncErrorMessage(const std::string& message, bool loading)
{
    return "window.mainApp.updateSyncErrorMessage(" + Quoted(message) + "," + FlagWord(loading) + ");";
}

std::string PageScripts::SetSyncBinderIsLoading()
{
    return "window.mainApp.setSyncBinderIsLoading();";
}

std::string PageScripts::EditSyncItemInBinder(const std::string& itemId)
{
    return "window.mainApp.editSyncItemInBinder(" + Quoted(itemId) + ");";
}

std::string PageScripts::CallApplySearchResult(const std::string& result, bool flag)
{
    return "window.mainApp.applySearchResult('" + result + "', " + FlagWord(flag) + "); ";
}

// The JSON travels as one quoted string, not as an object literal, so the page function receives
// text. Quoted's escaping comes on top of the escaping already inside the JSON.
std::string PageScripts::CallBulkSetToolbarItemsEnabledState(const std::string& statesJson)
{
    return "window.mainApp.bulkSetToolbarItemsEnabledState(" + Quoted(statesJson) + ");";
}

// Entries come out in the map's key order, whatever the order of insertion. With paste false and
// copy true the result is {"copy":true,"paste":false}; an empty map gives {}.
std::string PageScripts::ToolbarStatesJson(const std::map<std::string, bool>& states)
{
    std::string json = "{";
    for (const auto& [identifier, enabled] : states) {
        // A length above 1 means an entry already follows the opening brace, so the first entry
        // gets no comma before it.
        if (json.size() > 1)
            json += ',';
        AppendJsonString(json, identifier);
        json += ':';
        json += FlagWord(enabled);
    }
    json += '}';
    return json;
}

// The text ends without a semicolon, as in many of the methods below. Code that joins several of
// these into one script must put separators between them.
std::string PageScripts::CallCollapseAllLanes()
{
    return "window.mainApp.collapseAllLanes()";
}

std::string PageScripts::CallCollapseSelectedParentEvents()
{
    return "window.mainApp.collapseSelectedParentEvents()";
}

std::string PageScripts::CallCollapseSyncItemInBinder(const std::string& ids)
{
    return "window.mainApp.collapseSyncItemInBinder(" + Quoted(ids) + ")";
}

std::string PageScripts::CallDisableToolbarItem(const std::string& identifier)
{
    return "window.mainApp.disableToolbarItem(" + Quoted(identifier) + ");";
}

std::string PageScripts::CallEditSyncItemInBinder(const std::string& itemId)
{
    return "window.mainApp.editSyncItemInBinder(" + Quoted(itemId) + ")";
}

// The choice between the two objects is made in the page when the script runs, so one text serves
// both screens. The disabling counterpart addresses window.mainApp alone.
std::string PageScripts::CallEnableToolbarItem(const std::string& identifier)
{
    const std::string quoted = Quoted(identifier);
    return "window.mainApp ? window.mainApp.enableToolbarItem(" + quoted +
           ") : window.welcomeScreen.enableToolbarItem(" + quoted + ");";
}

std::string PageScripts::CallExpandAllLanes()
{
    return "window.mainApp.expandAllLanes()";
}

std::string PageScripts::CallExpandSelectedParentEvents()
{
    return "window.mainApp.expandSelectedParentEvents()";
}

std::string PageScripts::CallExpandSyncItemInBinder(const std::string& ids)
{
    return "window.mainApp.expandSyncItemInBinder(" + Quoted(ids) + ")";
}

std::string PageScripts::CallFocusToolbarSearch()
{
    return "window.mainApp.focusToolbarSearch()";
}

std::string PageScripts::CallHideAllEventDetails()
{
    return "window.mainApp.hideAllEventDetails()";
}

std::string PageScripts::CallHideSelectedEventDetails()
{
    return "window.mainApp.hideSelectedEventDetails()";
}

// The explicit std::string is needed because both the literal and Flag10's result are character
// pointers, which + cannot join.
std::string PageScripts::CallHideFilterBar(bool animated)
{
    return std::string("window.mainApp.hideFilterBar(") + Flag10(animated) + ")";
}

std::string PageScripts::CallHideInspector(bool animated)
{
    return std::string("window.mainApp.hideInspector(") + Flag10(animated) + ")";
}

std::string PageScripts::CallHideSyncBinder(bool animated)
{
    return std::string("window.mainApp.hideSyncBinder(") + Flag10(animated) + ")";
}

std::string PageScripts::CallRevealInTimeline()
{
    return "window.mainApp.revealInTimeline()";
}

std::string PageScripts::CallSelectAll()
{
    return "window.mainApp.selectAll()";
}

std::string PageScripts::CallSelectAllAfter()
{
    return "window.mainApp.selectAllAfter()";
}

std::string PageScripts::CallSelectAllBefore()
{
    return "window.mainApp.selectAllBefore()";
}

std::string PageScripts::CallSelectAndScrollToEvents(const std::string& ids)
{
    return "window.mainApp.selectAndScrollToEvents(" + Quoted(ids) + ");";
}

std::string PageScripts::CallSelectNextEvent()
{
    return "window.mainApp.selectNextEvent()";
}

std::string PageScripts::CallSelectPreviousEvent()
{
    return "window.mainApp.selectPreviousEvent()";
}

std::string PageScripts::CallSetCustomTemplates(const std::string& list)
{
    return "window.welcomeScreen.setCustomTemplates(" + Quoted(list) + ");";
}

std::string PageScripts::CallSetExampleFiles(const std::string& list)
{
    return "window.welcomeScreen.setExampleFiles(" + Quoted(list) + ");";
}

std::string PageScripts::CallSetInspectorWidthWhenOpen(double width)
{
    return "window.mainApp.setInspectorWidthWhenOpen(" + FormatNumber(width) + ")";
}

std::string PageScripts::CallSetRelationshipViewShowOffsets(bool flag)
{
    return std::string("window.mainApp.setRelationshipViewShowOffsets(") + Flag10(flag) + ")";
}

std::string PageScripts::CallSetRelationshipViewTreeFlattened(bool flag)
{
    return std::string("window.mainApp.setRelationshipViewTreeFlattened(") + Flag10(flag) + ")";
}

// The parentheses make the page pick the object first and then call the method on it, so the whole
// choice fits in the function part of the PageCall and "this" is the chosen object.
PageScripts::PageCall PageScripts::CallSetRecentFiles(const std::string& data)
{
    return {"(window.mainApp ? window.mainApp : window.welcomeScreen).setRecentFiles", data};
}

std::string PageScripts::CallSetToolbarItemState(const std::string& identifier, bool state)
{
    return "window.mainApp.setToolbarItemState(" + Quoted(identifier) + "," + FlagWord(state) + ");";
}

std::string PageScripts::CallShowAddBookmarkModal()
{
    return "window.mainApp.showAddBookmarkModal()";
}

std::string PageScripts::CallShowAddEntityModal(const std::string& typeId)
{
    return "window.mainApp.showAddEntityModal(" + Quoted(typeId) + ")";
}

std::string PageScripts::CallRenderSyncContextMenu(const std::string& items)
{
    return "window.mainApp.renderSyncContextMenu(" + Quoted(items) + ")";
}

std::string PageScripts::CallRenderDefaultContextMenu(const std::string& items)
{
    return "window.mainApp.renderDefaultContextMenu(" + Quoted(items) + ")";
}

std::string PageScripts::CallShowDisplaySettingsModal()
{
    return "window.mainApp.showDisplaySettingsModal()";
}

std::string PageScripts::CallShowEditTemplateModal()
{
    return "window.mainApp.showEditTemplateModal()";
}

std::string PageScripts::CallShowEmbedInNewParentModal()
{
    return "window.mainApp.showEmbedInNewParentModal()";
}

std::string PageScripts::CallShowSelectedEventDetails()
{
    return "window.mainApp.showSelectedEventDetails()";
}

std::string PageScripts::CallShowFilterBar(bool animated)
{
    return std::string("window.mainApp.showFilterBar(") + Flag10(animated) + ")";
}

std::string PageScripts::CallShowFindReplaceModal()
{
    return "window.mainApp.showFindReplaceModal()";
}

PageScripts::PageCall PageScripts::CallShowImportCsvSecondModal(const std::string& data)
{
    return {"window.mainApp.showImportCsvSecondModal", data, "); "};
}

std::string PageScripts::CallShowInspector(bool animated)
{
    return std::string("window.mainApp.showInspector(") + Flag10(animated) + ")";
}

std::string PageScripts::CallShowManageEntitiesModal()
{
    return "window.mainApp.showManageEntitiesModal()";
}

std::string PageScripts::CallShowNotifications()
{
    return "window.mainApp.showNotifications()";
}

std::string PageScripts::CallShowPrint()
{
    return "window.mainApp.showPrint()";
}

std::string PageScripts::CallShowShiftEventsModal()
{
    return "window.mainApp.showShiftEventsModal()";
}

// Arguments reach the page in the order of the parameters: flag as 1 or 0, width with six
// decimals, data, message, and loading as a word. Only message is escaped here; data is placed
// between the quotes unchanged, so it must already suit a single-quoted literal.
std::string PageScripts::CallShowSyncBinder(bool animated, double width, const std::string& data,
                                            const std::string& message, bool loading)
{
    return std::string("window.mainApp.showSyncBinder(") + Flag10(animated) + "," + FormatNumber(width) + ",'" + data +
           "'," + Quoted(message) + "," + FlagWord(loading) + ")";
}

PageScripts::PageCall PageScripts::CallShowSyncItemStatusModal(const std::string& data)
{
    return {"window.mainApp.showSyncItemStatusModal", data, ")"};
}

std::string PageScripts::CallShowSyncLinkPopover(const std::string& itemId)
{
    return "window.mainApp.showSyncLinkPopover(" + Quoted(itemId) + ")";
}

PageScripts::PageCall PageScripts::CallShowSyncManagerModal(const std::string& data)
{
    return {"window.mainApp.showSyncManagerModal", data, ")"};
}

PageScripts::PageCall PageScripts::CallShowSyncSettingsModal(const std::string& data)
{
    return {"window.mainApp.showSyncSettingsModal", data, ")"};
}

PageScripts::PageCall PageScripts::CallShowTagManagerModal(const std::string& data)
{
    return {"window.mainApp.showTagManagerModal", data, ")"};
}

std::string PageScripts::CallSwitchToRelationshipView()
{
    return "window.mainApp.switchToRelationshipView()";
}

std::string PageScripts::CallSwitchToTimelineView()
{
    return "window.mainApp.switchToTimelineView()";
}

// Passes the message alone, so the page function sees its second parameter as undefined, whereas
// UpdateSyncErrorMessage also sends the loading flag.
std::string PageScripts::CallUpdateSyncErrorMessage(const std::string& message)
{
    return "window.mainApp.updateSyncErrorMessage(" + Quoted(message) + ")";
}

// Targets the same page function as UpdateSyncData but sets the closing text itself, a bare
// parenthesis without a semicolon.
PageScripts::PageCall PageScripts::CallUpdateSyncData(const std::string& data)
{
    return {"window.mainApp.updateSyncData", data, ")"};
}

PageScripts::PageCall PageScripts::CallUpdateSyncManagerModal(const std::string& data)
{
    return {"window.mainApp.updateSyncManagerModal", data, ")"};
}

std::string PageScripts::CallZoomIn()
{
    return "window.mainApp.zoomIn();";
}

std::string PageScripts::CallZoomOut()
{
    return "window.mainApp.zoomOut();";
}

std::string PageScripts::CallZoomToFit()
{
    return "window.mainApp.zoomToFit();";
}

// Unlike the other PageCall builders, which take their data ready-made, this one builds and
// encodes it. Names keep their order and duplicates stay; an empty list is sent as the encoded
// form of [].
PageScripts::PageCall PageScripts::ConfigureManageFilterMenu(const std::vector<std::string>& names)
{
    std::string json = "[";
    for (const std::string& name : names) {
        // As in ToolbarStatesJson, only the opening bracket is present before the first name, so
        // the comma starts with the second.
        if (json.size() > 1)
            json += ',';
        AppendJsonString(json, name);
    }
    json += ']';
    return {"window.mainApp.configureManageFilterMenu", Base64Encode(json)};
}
