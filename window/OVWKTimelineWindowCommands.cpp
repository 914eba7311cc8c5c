// Menu and toolbar commands, the window title, the undo and redo items, and creating the
// document from a template.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_map>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "app/OVPreferencesWindow.h"
#include "foundation/MakerSite.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "foundation/ProgramFiles.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "host/ResourceStore.h"
#include "window/CustomTemplateFiles.h"
#include "window/OVWKTimelineWindow.h"

namespace {

// UpdateWindowTitle picks among these three. The first stands while there is no document or it has
// not loaded, the second when a loaded document has an empty display name, and the third gets the
// name appended: "Plans" gives "Orvel Timeline 2 - Plans".
constexpr const char* kTitleWelcome = "Orvel Timeline 2 - Select Template";
constexpr const char* kTitleUntitled = "Orvel Timeline 2 - Untitled";
constexpr const char* kTitlePrefix = "Orvel Timeline 2 - ";
// The Help menu's two documents: the maker's support page and the manual the program ships.
constexpr const char* kSupportAddress = ORVEL_MAKER_ORIGIN "/support";
// The bare file name; the "userManual" command has ProgramDocumentPath join it to the executable's
// directory, so it has to match the name under which the manual is shipped.
constexpr const char* kUserManualFileName = "Orvel Timeline 2 User Manual.pdf";

// The whole file, or false with errno set by the failing call.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    // Binary mode keeps the bytes as they are in the file. The content is appended to `text`,
    // which is not cleared first, so the caller passes an empty string.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t count = 0;
    // A short count is not an end by itself; only a count of 0 stops the loop. A file of 150000
    // bytes comes in as 65536, 65536 and 18928 bytes, then 0.
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    // fread returns 0 both at the end of the file and on an error, so the stream's error flag
    // tells the two apart. It has to be read before fclose, after which the stream no longer
    // exists.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

// An identifier passes through four stages and stops at the first that takes it: the five tests
// below the table, the table, DispatchSyncCommand, and at last the log. The table is static and
// shared by all windows, which is why its lambdas capture nothing and get the window as an
// argument. Only the cut, copy, paste and selectAll entries look at `formFieldHasFocus`.
void OVWKTimelineWindow::DispatchCommand(const std::string& identifier, bool formFieldHasFocus)
{
    using Command = void (*)(OVWKTimelineWindow & window, bool formFieldHasFocus);
    // The identifiers matched exactly, case and all, after the five tried first below: "addEvent",
    // the prefixes "addEntity" and "openRecent_", "delete" and the prefix "lane" (prefixes
    // compared without regard to case), so that "laneNone" or an entity type's "addEntity..."
    // never reach the table.
    static const std::unordered_map<std::string, Command> kCommands = {
        {"newDoc", [](OVWKTimelineWindow& w, bool) { w.controller.NewDocument(); }},
        {"openDoc", [](OVWKTimelineWindow& w, bool) { w.OpenDocumentDialog(); }},
        {"closeDoc",
         [](OVWKTimelineWindow& w, bool) {
             // The last window's close leaves a new empty one. Close makes it once the user has
             // agreed to close and before the browser goes, which may be at once: the program
             // would end with its last document in between.
             w.newWindowWhenClosed = w.controller.GetDocumentCount() <= 1;
             // The flag is assigned on each "closeDoc", not just raised. If the user refuses to
             // close the only document and later closes one of two, the count of 2 sets it back to
             // false and no extra empty window appears.
             w.Close();
         }},
        {"saveDoc", [](OVWKTimelineWindow& w, bool) { w.Save(); }},
        {"saveAsDoc", [](OVWKTimelineWindow& w, bool) { w.SaveAs(); }},
        {"attachLocalLinks", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::AttachLocalLinks); }},
        {"attachLocalImages", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::AttachLocalImages); }},
        {"attachRemoteImages", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::AttachRemoteImages); }},
        // The parent item of the import menu.
        {"import", [](OVWKTimelineWindow&, bool) {}},
        {"importCsv", [](OVWKTimelineWindow& w, bool) { w.ImportCsvDialog(); }},
        {"exportImage",
         [](OVWKTimelineWindow& w, bool) {
             // Asked before the page shows its export dialog, so that the user does not fill it in
             // only to be refused.
             if (w.IsExportRunning()) {
                 w.ShowWarningMessage(kExportBusyCaption, kExportBusyText);
                 return;
             }
             w.ExecuteJavaScript("window.mainApp.showExportImage()");
         }},
        {"exportWeb", [](OVWKTimelineWindow& w, bool) { w.StartWebExport(); }},
        {"exportCsv", [](OVWKTimelineWindow& w, bool) { w.ExecuteJavaScript("window.mainApp.showExportCSV()"); }},
        {"print", [](OVWKTimelineWindow& w, bool) { w.CallShowPrint(); }},
        // A check the user asked for reports its outcome; the one at start-up is silent.
        {"checkUpdates", [](OVWKTimelineWindow& w, bool) { w.controller.CheckForUpdates(false); }},
        {"preferences",
         [](OVWKTimelineWindow& w, bool) {
             // The window is created on demand, so Ensure comes first; the pointer is still tested
             // before it is used.
             w.controller.EnsurePreferencesWindow();
             if (OVPreferencesWindow* preferences = w.controller.GetPreferencesWindow())
                 preferences->Show(true);
         }},
        {"about",
         [](OVWKTimelineWindow& w, bool) {
             // The window has to exist before its version text can be filled in.
             w.controller.EnsureAboutWindow();
             w.controller.UpdateAboutWindowVersion();
         }},
        {"showGettingStartedTips",
         [](OVWKTimelineWindow& w, bool) { w.ShowTips("GettingStarted", 44, "Getting Started Tutorial"); }},
        {"showRelationshipViewTips",
         [](OVWKTimelineWindow& w, bool) { w.ShowTips("RelationshipView", 25, "Relationship View Tutorial"); }},
        {"showNavigatingTips",
         [](OVWKTimelineWindow& w, bool) { w.ShowTips("NavigatingTips", 25, "Navigating Tips"); }},
        {"showTimelineSettingsTips",
         [](OVWKTimelineWindow& w, bool) { w.ShowTips("TimelineSettings", 50, "Timeline Settings Tutorial"); }},
        {"showSyncingTips", [](OVWKTimelineWindow& w, bool) { w.ShowTips("Syncing", 49, "Syncing Tutorial"); }},
        {"exit",
         [](OVWKTimelineWindow& w, bool) {
             // The list is saved while the documents are still open, because RequestQuit closes
             // them.
             w.controller.SaveReopenList();
             w.RequestQuit();
         }},
        {"undo",
         [](OVWKTimelineWindow& w, bool) {
             // One undo can change both items: undoing the only step leaves nothing to undo and
             // something to redo. They are therefore refreshed together after the command, here
             // and in "redo".
             w.WithDocument(&OVDocument::Undo);
             w.UpdateUndoRedoItems();
         }},
        {"redo",
         [](OVWKTimelineWindow& w, bool) {
             w.WithDocument(&OVDocument::Redo);
             w.UpdateUndoRedoItems();
         }},
        // The four editing commands act on a text field of the page when one has the keyboard
        // focus, on the timeline's events otherwise.
        {"cut", [](OVWKTimelineWindow& w,
                   bool field) { w.EditFieldOrDocument(field, BrowserView::EditingCommand::Cut, &OVDocument::Cut); }},
        {"copy",
         [](OVWKTimelineWindow& w, bool field) {
             w.EditFieldOrDocument(field, BrowserView::EditingCommand::Copy, &OVDocument::Copy);
         }},
        {"paste",
         [](OVWKTimelineWindow& w, bool field) {
             w.EditFieldOrDocument(field, BrowserView::EditingCommand::Paste, &OVDocument::Paste);
         }},
        {"selectAll",
         [](OVWKTimelineWindow& w, bool field) {
             // Not done through EditFieldOrDocument, because selecting all events is a script call
             // into the page and not a method of the document. Without a browser view the call
             // falls to the second branch even when a field has the focus.
             if (field && w.browser != nullptr)
                 w.browser->ExecuteEditingCommand(BrowserView::EditingCommand::SelectAll);
             else
                 w.CallSelectAll();
         }},
        {"selectPreviousEvent", [](OVWKTimelineWindow& w, bool) { w.CallSelectPreviousEvent(); }},
        {"selectNextEvent", [](OVWKTimelineWindow& w, bool) { w.CallSelectNextEvent(); }},
        {"selectAllBefore", [](OVWKTimelineWindow& w, bool) { w.CallSelectAllBefore(); }},
        {"selectAllAfter", [](OVWKTimelineWindow& w, bool) { w.CallSelectAllAfter(); }},
        {"find", [](OVWKTimelineWindow& w, bool) { w.CallFocusToolbarSearch(); }},
        {"findNext", [](OVWKTimelineWindow& w, bool) { w.FindStep(&OVDocument::FindNext); }},
        {"findPrevious", [](OVWKTimelineWindow& w, bool) { w.FindStep(&OVDocument::FindPrevious); }},
        {"findReplace", [](OVWKTimelineWindow& w, bool) { w.CallShowFindReplaceModal(); }},
        {"makeConsecutive", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::MakeConsecutive); }},
        {"makeDependent", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::MakeDependent); }},
        {"removeAllDependencies",
         [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::RemoveAllDependencies); }},
        {"embedInNewParent", [](OVWKTimelineWindow& w, bool) { w.CallShowEmbedInNewParentModal(); }},
        {"moveEventsByDuration", [](OVWKTimelineWindow& w, bool) { w.CallShowShiftEventsModal(); }},
        {"revealInTimeline", [](OVWKTimelineWindow& w, bool) { w.CallRevealInTimeline(); }},
        {"showDetails", [](OVWKTimelineWindow& w, bool) { w.CallShowSelectedEventDetails(); }},
        {"hideDetails", [](OVWKTimelineWindow& w, bool) { w.CallHideSelectedEventDetails(); }},
        {"hideAllDetails", [](OVWKTimelineWindow& w, bool) { w.CallHideAllEventDetails(); }},
        {"expandParents", [](OVWKTimelineWindow& w, bool) { w.CallExpandSelectedParentEvents(); }},
        {"collapseParents", [](OVWKTimelineWindow& w, bool) { w.CallCollapseSelectedParentEvents(); }},
        {"addBookmark", [](OVWKTimelineWindow& w, bool) { w.CallShowAddBookmarkModal(); }},
        {"sortBookmarksByName", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::SortBookmarksByName); }},
        {"sortBookmarksByDate", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::SortBookmarksByDate); }},
        {"manageEntities", [](OVWKTimelineWindow& w, bool) { w.CallShowManageEntitiesModal(); }},
        {"sortEntities",
         [](OVWKTimelineWindow& w, bool) {
             // No type: the one the lanes are grouped by; no order: by name.
             if (OVGTKDocument* document = w.GetDocument())
                 document->SortEntitiesOfType(std::string(), std::string());
         }},
        {"sortEntitiesByName", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::SortEntitiesByName); }},
        {"sortEntitiesByAge", [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::SortEntitiesByAge); }},
        {"sortEntitiesByFirstAppearance",
         [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::SortEntitiesByFirstAppearance); }},
        {"sortEntitiesByFrequency",
         [](OVWKTimelineWindow& w, bool) { w.WithDocument(&OVDocument::SortEntitiesByFrequency); }},
        {"editTemplate", [](OVWKTimelineWindow& w, bool) { w.CallShowEditTemplateModal(); }},
        {"displaySettings", [](OVWKTimelineWindow& w, bool) { w.CallShowDisplaySettingsModal(); }},
        {"tagManager",
         [](OVWKTimelineWindow& w, bool) {
             // The tags are read from the document at the moment of the command, so the dialog
             // starts from the current list. Without a document no dialog is shown.
             if (OVGTKDocument* document = w.GetDocument())
                 w.CallShowTagManagerModal(document->GetTagsJson());
         }},
        {"expandAllLanes", [](OVWKTimelineWindow& w, bool) { w.CallExpandAllLanes(); }},
        {"collapseAllLanes", [](OVWKTimelineWindow& w, bool) { w.CallCollapseAllLanes(); }},
        {"zoomIn", [](OVWKTimelineWindow& w, bool) { w.CallZoomIn(); }},
        {"zoomOut", [](OVWKTimelineWindow& w, bool) { w.CallZoomOut(); }},
        {"zoomToFit", [](OVWKTimelineWindow& w, bool) { w.CallZoomToFit(); }},
        {"toggleInspector",
         [](OVWKTimelineWindow& w, bool) {
             // The open state is kept in the document, and SetInspectorShown writes the new one
             // back, so repeated commands alternate. Without a document the expression is
             // !(false), and the command shows the inspector each time.
             OVGTKDocument* document = w.GetDocument();
             w.SetInspectorShown(!(document != nullptr && document->GetInspectorOpen()));
         }},
        {"toggleFilter",
         [](OVWKTimelineWindow& w, bool) {
             // Same scheme as the inspector's, with the document's filter flag as the state to
             // reverse.
             OVGTKDocument* document = w.GetDocument();
             w.SetFilterBarShown(!(document != nullptr && document->IsFilterVisible()));
         }},
        // Both open as a link of a document opens: through the desktop, never as a program.
        {"support", [](OVWKTimelineWindow& w, bool) { w.OpenExternalLink(kSupportAddress); }},
        {"userManual",
         [](OVWKTimelineWindow& w, bool) {
             w.OpenExternalLink(ProgramDocumentPath(gPlatformServices->GetExecutableDirectory(), kUserManualFileName));
         }},
        {"timelineView", [](OVWKTimelineWindow& w, bool) { w.CallSwitchToTimelineView(); }},
        {"relationshipView", [](OVWKTimelineWindow& w, bool) { w.CallSwitchToRelationshipView(); }},
        {"notifications", [](OVWKTimelineWindow& w, bool) { w.CallShowNotifications(); }},
    };

    // Compared whole and with case, unlike the prefixes below: "AddEvent" is not taken here.
    if (identifier == "addEvent") {
        ExecuteJavaScript("window.mainApp.showAddEventModal()");
        return;
    }
    if (StartsWithIgnoreCase(identifier, "addEntity")) {
        // "addEntity" has 9 letters and the rest is the entity type's id. For the bare word,
        // substr(9) starts exactly at the end and gives an empty id, which is allowed and does not
        // throw.
        CallShowAddEntityModal(identifier.substr(9));
        return;
    }
    if (StartsWithIgnoreCase(identifier, "openRecent_")) {
        // The page numbers its recent items from 0; anything else (the page never sends it)
        // opens nothing.
        const std::string rest = identifier.substr(11);
        // "openRecent_" has 11 characters, so "openRecent_2" leaves "2" and opens the third path.
        // For an unsigned type from_chars takes digits only: a sign or a leading space is an
        // error, and so is a number too large for size_t. The check on `stop` refuses trailing
        // text such as "2x", and the check on the size refuses index 3 in a list of three.
        size_t index = 0;
        const char* end = rest.data() + rest.size();
        const auto [stop, error] = std::from_chars(rest.data(), end, index);
        if (!rest.empty() && error == std::errc() && stop == end && index < recentFilePaths.size()) {
            // A copy: opening sends the recent list again, which replaces these paths.
            const std::string path = recentFilePaths[index];
            OpenDocumentAtPath(path);
        }
        return;
    }
    if (identifier == "delete") {
        WithDocument(&OVDocument::DeleteSelectedEvents);
        return;
    }
    // The rest after the 4 letters is the type's name, so "lanePerson" groups by "Person". Without
    // a document nothing happens, but the identifier still counts as handled.
    if (StartsWithIgnoreCase(identifier, "lane")) {
        if (document) {
            // "laneNone" names the type "None", which groups by nothing.
            document->GroupLanesByType(identifier.substr(4));
            // The type is read back from the document after grouping instead of being judged by
            // the identifier. "sortEntities" without a type sorts the one the lanes are grouped
            // by, so the item is only useful while there is such a type.
            if (!document->GetGroupByTypeGuid().empty())
                CallEnableToolbarItem("sortEntities");
            else
                CallDisableToolbarItem("sortEntities");
        }
        return;
    }
    const auto command = kCommands.find(identifier);
    if (command != kCommands.end()) {
        command->second(*this, formFieldHasFocus);
        return;
    }
    // Tried after the table, so an identifier listed in both would run the table's command.
    if (DispatchSyncCommand(identifier))
        return;
    std::cout << EscapeLogText("Unhandled Toolbar Item: " + identifier) << std::endl;
}

// The button reports the state it now has, so the inspector and filter are set to it and not
// reversed, through the same setters as the toggle commands; the document's flags stay in step
// either way. The two view buttons ignore `state`: a report from either one switches to its view.
void OVWKTimelineWindow::HandleToolbarStateChange(const std::string& identifier, bool state)
{
    if (identifier == "inspector")
        SetInspectorShown(state);
    else if (identifier == "filter")
        SetFilterBarShown(state);
    else if (identifier == "timelineView")
        CallSwitchToTimelineView();
    else if (identifier == "relationshipView")
        CallSwitchToRelationshipView();
    else
        std::cout << EscapeLogText("Unhandled Toolbar State Change: " + identifier) << std::endl;
}

void OVWKTimelineWindow::HandleToolbarTextInput(const std::string& identifier, const std::string& text)
{
    if (identifier != "search") {
        std::cout << EscapeLogText("Unhandled Toolbar Text Input: " + identifier) << std::endl;
        return;
    }
    // Kept even when there is no document or no match, since FindStep repeats the search with this
    // text.
    searchText = text;
    const std::string result = document ? document->Search(text) : std::string();
    // An empty result means failure only when something was searched for. "abc" with no hit beeps
    // and sets the flag; clearing the field also gives an empty result here without a document,
    // but is no failed search and stays silent.
    const bool noMatch = result.empty() && !text.empty();
    if (noMatch)
        shell->Beep();
    CallApplySearchResult(result, noMatch);
    // The two items follow the text and not the result, so they are enabled even after a search
    // without a match. With an empty text FindStep would do nothing.
    if (!text.empty()) {
        CallEnableToolbarItem("findNext");
        CallEnableToolbarItem("findPrevious");
    } else {
        CallDisableToolbarItem("findNext");
        CallDisableToolbarItem("findPrevious");
    }
}

// Either sign is enough. The export browser stays for about a second after its export has ended,
// so a new one is refused until it is gone.
bool OVWKTimelineWindow::IsExportRunning() const
{
    return exportBrowser != nullptr || exportActive;
}

// Owner and Result are deduced from the member pointer, so one helper serves commands of differing
// return types, and the result is dropped. Without a document the command is silently skipped. The
// template is defined in this source file, so only code here can use it.
template <class Owner, class Result>
void OVWKTimelineWindow::WithDocument(Result (Owner::*command)())
{
    // A local pointer, as in FindStep.
    if (Owner* target = document)
        (target->*command)();
}

void OVWKTimelineWindow::EditFieldOrDocument(bool formFieldHasFocus, BrowserView::EditingCommand fieldCommand,
                                             void (OVDocument::*documentCommand)())
{
    // The focus alone decides. With a field focused but no browser view, nothing is done at all;
    // falling through to the document would let a cut meant for text remove the selected events.
    if (formFieldHasFocus) {
        if (browser != nullptr)
            browser->ExecuteEditingCommand(fieldCommand);
        return;
    }
    WithDocument(documentCommand);
}

void OVWKTimelineWindow::FindStep(std::string (OVDocument::*step)(const std::string& text))
{
    // Through a local pointer: GCC 12's null check of a member read inside "->*" reports a
    // false "null pointer" under UBSan.
    OVDocument* target = document;
    // The search text comes from the toolbar field through HandleToolbarTextInput; until something
    // is typed there, or after it is cleared, the step does nothing.
    if (searchText.empty() || target == nullptr)
        return;
    // The flag is false whatever the step returns, so stepping never reports a failed search and
    // does not beep.
    CallApplySearchResult((target->*step)(searchText), false);
}

void OVWKTimelineWindow::SetInspectorShown(bool shown)
{
    if (shown)
        CallShowInspector(true);
    else
        CallHideInspector(true);
    // The document remembers the state, which "toggleInspector" reads next time. The page is told
    // even when there is no document to remember it.
    if (document)
        document->SetInspectorOpen(shown);
}

void OVWKTimelineWindow::SetFilterBarShown(bool shown)
{
    if (shown)
        CallShowFilterBar(true);
    else
        CallHideFilterBar(true);
    // Given the wanted state as an argument, so a repeated report of the same state passes the
    // same value again.
    if (document)
        document->ToggleFilter(shown);
}

void OVWKTimelineWindow::UpdateWindowTitle()
{
    std::string title = kTitleWelcome;
    if (document && document->IsLoaded()) {
        const std::string name = document->GetDisplayName();
        title = name.empty() ? std::string(kTitleUntitled) : kTitlePrefix + name;
    }
    shell->SetTitle(title);
}

// Sets each item on or off explicitly, so it can be called at any time, whatever the page showed
// before. Without a document the items are left as they are.
void OVWKTimelineWindow::UpdateUndoRedoItems()
{
    if (!document)
        return;
    if (document->CanUndo())
        CallEnableToolbarItem("undo");
    else
        CallDisableToolbarItem("undo");
    if (document->CanRedo())
        CallEnableToolbarItem("redo");
    else
        CallDisableToolbarItem("redo");
}

void OVWKTimelineWindow::ChooseTemplate(int32_t mode, const std::string& name, bool customise)
{
    // The welcome screen asks once; a second call (a page that asks again, a stale welcome
    // screen) would replace the user's timeline without a word.
    if (document && document->GetTimeline()) {
        std::cout << "chooseTemplate ignored: the document already has a timeline" << std::endl;
        return;
    }
    std::string templateText;
    if (mode == 0) {
        // `name` comes without its extension: "Project" looks for the resource "Project.xml". A
        // missing resource ends the call before the document is touched.
        if (!LoadResourceString(name + ".xml", templateText)) {
            std::cout << "MAJOR ERROR: COULD NOT LOCATE RESOURCE FOR TEMPLATE" << std::endl;
            return;
        }
    } else if (mode == 1) {
        const std::string path = CustomTemplateFilePath(name);
        // Cleared so that the message below cannot show an error left over from an earlier call.
        errno = 0;
        // An empty path means no file was tried and errno says nothing, so the text for "no such
        // file" is printed in its place.
        if (path.empty()) {
            std::cout << "Error: " << std::strerror(ENOENT) << std::endl;
            return;
        }
        if (!ReadWholeFile(path, templateText)) {
            std::cout << "Error: " << std::strerror(errno) << std::endl;
            return;
        }
    }
    if (!document)
        return;
    // Set before the document is filled, so that it already holds when the new timeline is shown.
    // It is assigned on each call, which also clears a wish left from an earlier one.
    openTemplateSettings = customise;
    OVDocumentError error;
    if (document->NewFromTemplate(templateText, error)) {
        // Runs only after the template was read successfully, and before the event group is
        // flushed.
        document->DocumentLoaded();
        document->FlushEventGroup();
    } else {
        std::cout << "MAJOR ERROR: COULD NOT OPEN TEMPLATE FILE" << std::endl;
    }
    // Done after a failure too: the title is worked out again from the document's state, so it
    // stays the welcome title if nothing was loaded.
    UpdateWindowTitle();
}
