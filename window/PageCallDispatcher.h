/*
 * Routes the calls that the page's script makes, each a name with a list of values, to the
 * document or to the window that owns the page. A few announcements are answered directly; the
 * rest are found by name in one static table of small functions, which read their values by
 * position and drop the call when the document or a required number is missing. Answers travel the
 * other way as script calls and page functions, carrying menus, modal data and filter names. The
 * window's page-state flags join the two directions, since they tell whether the page can take
 * data yet.
 */
#pragma once

// The page-call table of the document window: every bridge call of the page, by name, turned
// into a command of the window's document or an action of the window.
//
// Written over the window type so that the one table runs in the program (OVWKTimelineWindow and
// its OVGTKDocument) and in tests (a window and a document that record what they are asked).
//
// The window type offers: GetDocument() (the document, or null), the page-state flags
// pageReadyForData, pageLoaded, showRequested, appBuilt and scriptContextReady, csvImportPath,
// PageStartedAgain, ShowDocument, SendDocumentToPage, ShowWarningMessage(caption, text),
// ShowOkCancelMessage(caption, text) (true on OK), ExecuteJavaScript, CallPageFunction (a page
// function with its data text) and the script calls it sends.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "calendar/OVTimeSpan.h"
#include "foundation/NumberText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "host/ListValue.h"
#include "window/CustomTemplateFiles.h"
#include "window/PageScripts.h"

// Holds no state of its own: the members are static and work on the window passed in, so one table
// serves any number of windows of a type. Because the rows are compiled together with the table, a
// window type that lacks something a row uses fails at compile time rather than when the page
// makes that call.
template <class Window>
class PageCallDispatcher {
public:
    // The single receiver of the page's calls; true when the message was handled.
    static bool Dispatch(Window& window, const std::string& name, const ListValue& arguments)
    {
        // Answered ahead of the argument check below, so this announcement is accepted even with
        // an empty argument list, which the table rows are not.
        if (name == "JavascriptReady") {
            // Announced once per page (the bridge lives in the top frame only): a second one is a
            // page that started again.
            if (window.scriptContextReady)
                window.PageStartedAgain();
            // Set after PageStartedAgain, so the flag ends up true whatever the restart handling
            // does to it. A third announcement is therefore recognised as a restart just like the
            // second.
            window.scriptContextReady = true;
            // Runs for the first announcement and for a repeated one alike, so a page that started
            // again is shown its document again.
            window.ShowDocument();
            return true;
        }
        // Reported as handled and otherwise dropped. Without this line the name would reach the
        // lookup below and be logged as an unknown message.
        if (name == "javascriptErrorOccurred")
            return true;
        // Refuses an empty list only, and without a log line. The number of values a particular
        // row reads is not compared with the size of the list, so a new row has to agree with the
        // page about its positions.
        if (arguments.GetSize() == 0)
            return false;
        // Argument 0 is the page's document id; the view that carried the call already names the
        // window.
        const auto& rows = Rows();
        // The match is exact, including upper and lower case. The name is viewed rather than
        // copied for the lookup, which is fine because it outlives the search.
        const auto row = rows.find(name);
        if (row == rows.end()) {
            Log("Unknown Message: " + name + ". Cannot process message");
            return false;
        }
        // The result true means that a row ran, not that anything changed: a row that finds no
        // document, or cannot read a number, returns quietly and the call still counts as handled.
        row->second(window, arguments);
        return true;
    }

    // Sends the document's saved filter names to the page's filter menu once the page is ready.
    static void ConfigureManageFilterMenu(Window& window)
    {
        // A request that comes too early is dropped, not queued, so the menu stays as it was until
        // this is called again with the page ready.
        if (!IsPageReady(window))
            return;
        auto* document = window.GetDocument();
        if (document == nullptr)
            return;
        // The names are read from the document at each call, so a caller that changes the saved
        // filters must do so first and call this afterwards.
        window.CallPageFunction(PageScripts::ConfigureManageFilterMenu(document->GetSavedFilters()));
    }

    // The page's default context menu for the given number of selected events.
    static void ShowDefaultContextMenu(Window& window, int selectedCount)
    {
        // A window without a document still gets its menu. Paste is then disabled, while the other
        // entries keep following the selection count alone.
        auto* document = window.GetDocument();
        bool canPaste = false;
        if (document != nullptr)
            canPaste = document->CanPaste();
        // With 0 selected, each command but Paste is disabled. With 1, Cut and Copy are enabled
        // while the two commands that link events to each other stay disabled. With 2 or more
        // those are enabled too. Paste follows the document and not the count.
        const bool none = selectedCount == 0;
        const bool fewerThanTwo = selectedCount <= 1;
        const struct {
            const char* name;
            bool disabled;
        } entries[] = {
            {"Cut", none},
            {"Copy", none},
            {"Paste", !canPaste},
            {"-", false},
            {"Show Event Details", none},
            {"Hide Event Details", none},
            {"-", false},
            {"Expand Parent Events", none},
            {"Collapse Parent Events", none},
            {"-", false},
            {"Make Events Consecutive", fewerThanTwo},
            {"Make Events Dependent", fewerThanTwo},
            {"Remove Event Dependencies", none},
            {"Embed in New Parent Event", none},
        };
        // An array keeps the entries in the order of the table above, which is the order the page
        // receives them in; the separators depend on it for their places.
        Json::Value menu(Json::arrayValue);
        for (const auto& entry : entries) {
            Json::Value item(Json::objectValue);
            item["name"] = entry.name;
            // A separator carries its name and no disabled key. With one event selected, Cut
            // becomes {"disabled":false,"name":"Cut"} and a separator becomes {"name":"-"}. The
            // flag given to separators in the table is never sent.
            if (std::string_view(entry.name) != "-")
                item["disabled"] = entry.disabled;
            menu.append(item);
        }
        // Empty indentation writes the whole menu on one line, so the script text built around it
        // gains no line breaks from the JSON.
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        writer["emitUTF8"] = true;
        window.ExecuteJavaScript(PageScripts::CallRenderDefaultContextMenu(Json::writeString(writer, menu)));
    }

    // The entry the user chose in the default context menu; an unknown text does nothing.
    static void DefaultContextMenuItemClicked(Window& window, const std::string& item)
    {
        // May be null. It is tested only after the five commands that merely send a script to the
        // page, so those work without a document and the ones that change or read document data do
        // not.
        auto* document = window.GetDocument();
        // The chosen text is the only key, so these strings must match the entry names in
        // ShowDefaultContextMenu letter for letter. A name changed in one place alone would fall
        // through the chain and do nothing.
        if (item == "Show Event Details")
            window.ExecuteJavaScript(PageScripts::CallShowSelectedEventDetails());
        else if (item == "Hide Event Details")
            window.ExecuteJavaScript(PageScripts::CallHideSelectedEventDetails());
        else if (item == "Expand Parent Events")
            window.ExecuteJavaScript(PageScripts::CallExpandSelectedParentEvents());
        else if (item == "Collapse Parent Events")
            window.ExecuteJavaScript(PageScripts::CallCollapseSelectedParentEvents());
        else if (item == "Embed in New Parent Event")
            window.ExecuteJavaScript(PageScripts::CallShowEmbedInNewParentModal());
        else if (document == nullptr)
            return;
        else if (item == "Cut") {
            // From this branch on the document is known to exist, because the null test above has
            // already returned. A new command that uses the document belongs below that test.
            document->Cut();
        } else if (item == "Copy") {
            document->Copy();
        } else if (item == "Paste") {
            // Asked again at the click, since the answer that enabled the entry was taken when the
            // menu was built and may have changed in the meantime.
            if (document->CanPaste())
                document->Paste();
        } else if (item == "Make Events Consecutive") {
            document->MakeConsecutive();
        } else if (item == "Make Events Dependent") {
            document->MakeDependent();
        } else if (item == "Remove Event Dependencies") {
            document->RemoveAllDependencies();
        }
    }

private:
    using Handler = void (*)(Window&, const ListValue&);

    // One line of the program's log, as the other window messages are written.
    static void Log(const std::string& text) { gSystemInfo->Log(text); }

    // Each flag records a separate step and all four must hold. The readyForData row sends the
    // document without looking at appBuilt, so this test is the stricter of the two.
    static bool IsPageReady(const Window& window)
    {
        return window.showRequested && window.pageReadyForData && window.pageLoaded && window.appBuilt;
    }

    // The document of the window, or null; every document row needs one.
    static auto* Doc(Window& window) { return window.GetDocument(); }

    // Works on its own copy and turns backslashes into forward slashes: C:\docs\plan.txt becomes
    // C:/docs/plan.txt. A link without backslashes, such as a web address, comes back unchanged.
    static std::string LinkPath(std::string path)
    {
        ReplaceAll(path, "\\", "/");
        return path;
    }

    // The seven span parts as int64, or none when one of them holds no usable number.
    static std::optional<OVTimeSpan> ReadSpan(const ListValue& a)
    {
        // The parts lie at arguments 2 to 8: i = 0 reads argument 2 and i = 6 reads argument 8.
        // Argument 1 is left to the caller, which passes it on as the event ids.
        int64_t parts[7];
        for (size_t i = 0; i < 7; ++i) {
            const auto part = ReadNumberTextAsInt64(a.GetString(2 + i));
            // One unreadable part gives up the whole span. Replacing it by zero would move or
            // resize events by a span the page never asked for.
            if (!part)
                return std::nullopt;
            parts[i] = *part;
        }
        // The parts go in by position and share one type, so the page, the loop above and this
        // constructor must keep the same order; the compiler would not notice a swap.
        return OVTimeSpan(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
    }

    // Defined below the class, still as a member, so the rows can use the private helpers above.
    static const std::unordered_map<std::string_view, Handler>& Rows();
};

// The table is built on the first call and kept for the rest of the run, once for each window
// type. The rows capture nothing, which is what lets them convert to the plain function pointers
// of Handler. The keys are views of string literals and so stay valid as long as the table does; a
// key built from a temporary string would not. A name must appear once, as the map keeps a single
// row for a key.
template <class Window>
const std::unordered_map<std::string_view, typename PageCallDispatcher<Window>::Handler>&
PageCallDispatcher<Window>::Rows()
{
    // Each row reads its arguments from index 1 (after the document id).
    static const std::unordered_map<std::string_view, Handler> rows = {
        // Accepted and ignored.
        {"setScrollDimensions", [](Window&, const ListValue&) {}},
        {"manageFilters", [](Window&, const ListValue&) {}},
        {"selectedEventsCreateNewEntityForRole", [](Window&, const ListValue&) {}},
        {"modalOpened", [](Window&, const ListValue&) {}},
        {"lastModalClosed", [](Window&, const ListValue&) {}},

        // Page life, welcome screen and toolbar.
        {"readyForData",
         [](Window& w, const ListValue&) {
             // The page's bundle announces itself once; again means it started again.
             if (w.pageReadyForData)
                 w.PageStartedAgain();
             // Set after the restart handling, so that the flag is true for the test below even if
             // PageStartedAgain cleared it.
             w.pageReadyForData = true;
             // Ready for data is not enough: the page must also have loaded and the window must
             // have been asked to show. If either is still false, this row leaves only its flag
             // behind and sends nothing.
             if (w.pageLoaded && w.showRequested)
                 w.SendDocumentToPage();
         }},
        {"consoleLog", [](Window&, const ListValue& a) { Log("Javascript Log: " + a.GetString(1)); }},
        {"showMessageDialog", [](Window& w, const ListValue& a) { w.ShowWarningMessage("", a.GetString(1)); }},
        {"chooseTemplate",
         [](Window& w, const ListValue& a) {
             // Goes to the window rather than to the document, and no document is looked up here:
             // whatever ChooseTemplate needs of one it must check itself. The same holds for the
             // other rows that call the window directly.
             w.ChooseTemplate(a.GetInt(1), a.GetString(2), a.GetBool(3));
         }},
        {"chooseFile",
         [](Window& w, const ListValue& a) {
             // Argument 1 tells the kind of choice: 2 means that argument 2 names an example. Any
             // other number, 0 or 3 for instance, has argument 2 taken as the path of a document.
             if (a.GetInt(1) == 2) {
                 w.OpenExample(a.GetString(2));
             } else {
                 w.OpenDocumentAtPath(a.GetString(2));
             }
         }},
        {"deleteCustomTemplate",
         [](Window& w, const ListValue& a) { w.DeleteCustomTemplate(a.GetString(1)); }},
        {"openFile", [](Window& w, const ListValue&) { w.OpenDocumentDialog(); }},
        {"toolbarItemClick",
         [](Window& w, const ListValue& a) { w.DispatchCommand(a.GetString(1), a.GetBool(2)); }},
        {"toolbarItemStateChange",
         [](Window& w, const ListValue& a) { w.HandleToolbarStateChange(a.GetString(1), a.GetBool(2)); }},
        {"toolbarItemTextInput",
         [](Window& w, const ListValue& a) { w.HandleToolbarTextInput(a.GetString(1), a.GetString(2)); }},
        {"toolbarItemSliderChange",
         [](Window&, const ListValue& a) { Log("Unhandled Toolbar Slider Change: " + a.GetString(1)); }},

        // Panels and view state.
        {"closeInspector",
         [](Window& w, const ListValue&) {
             // The page is told to hide the panel whether or not there is a document; only
             // remembering the closed state needs one.
             w.ExecuteJavaScript(PageScripts::CallHideInspector(true));
             if (auto* d = Doc(w))
                 d->SetInspectorOpen(false);
         }},
        {"setInspectorWidth",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetInspectorWidth(a.GetDouble(1));
         }},
        {"setSyncBinderWidth",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetSyncBinderWidth(a.GetDouble(1));
         }},
        {"setUnitScale",
         [](Window& w, const ListValue& a) {
             // The scale arrives as text. When it cannot be read as a number the call is dropped
             // and the document keeps the scale it has.
             const auto scale = ReadNumberText(a.GetString(1));
             if (auto* d = Doc(w); d != nullptr && scale)
                 d->SetUnitScale(*scale);
         }},
        {"setScrollPosition",
         [](Window& w, const ListValue& a) {
             // The document keeps its stored position for the smallest value.
             constexpr int64_t kNoNumber = std::numeric_limits<int64_t>::min();
             // The two positions fall back separately. With "1200" and an empty or unreadable
             // second text, the document gets 1200 and the smallest int64, so one bad half does
             // not lose the other.
             if (auto* d = Doc(w))
                 d->SetScrollPosition(ReadNumberTextAsInt64(a.GetString(1)).value_or(kNoNumber),
                                      ReadNumberTextAsInt64(a.GetString(2)).value_or(kNoNumber));
         }},
        {"selectionChanged",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SelectionChanged(a.GetString(1));
         }},
        {"setLaneCollapsedState",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetLaneCollapsedState(a.GetString(1), a.GetBool(2));
         }},
        {"setEventNodeShowMoreState",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetEventNodeShowMoreState(a.GetString(1), a.GetString(2), a.GetBool(3));
         }},
        {"setParentExpandedState",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetParentExpandedState(a.GetString(1), a.GetString(2), a.GetBool(3));
         }},
        {"setRelationshipViewFlattenTree",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetRelationshipViewFlattenTree(a.GetBool(1));
         }},
        {"setRelationshipViewShowOffsets",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetRelationshipViewShowOffsets(a.GetBool(1));
         }},
        {"setEntityColumnsState",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetEntityColumnsState(a.GetString(1), a.GetString(2));
         }},
        {"sortEntitiesOfType",
         [](Window& w, const ListValue& a) {
             // The page names only the entity type; the sort field is fixed here, so sorting by
             // another field would need a further argument from the page.
             if (auto* d = Doc(w))
                 d->SortEntitiesOfType(a.GetString(1), "name");
         }},
        {"updateDisplaySettings",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->UpdateDisplaySettings(a.GetString(1));
         }},
        {"updateTemplate",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->UpdateTemplate(a.GetString(1));
         }},
        {"saveCustomTemplate",
         [](Window& w, const ListValue& a) {
             // Argument 2 is the template's name and argument 1 its text. The name is turned into
             // a path first, and an empty path means the name was refused, so nothing is written
             // for it, document or not.
             const std::string path = CustomTemplateFilePath(a.GetString(2));
             if (path.empty()) {
                 Log("Refused template name: " + a.GetString(2));
                 return;
             }
             auto* d = Doc(w);
             if (d == nullptr)
                 return;
             // Filled by the save when it fails. The order of the test below matters: the code is
             // looked at only after the save has returned false.
             OVDocumentError error;
             // Code 0 is a text that is not JSON: nothing to tell the user.
             if (!d->SaveCustomTemplate(a.GetString(1), path, error) && error.code != 0)
                 w.ShowWarningMessage("Error Saving File: ", error.message);
         }},

        // Events.
        {"addEvent",
         [](Window& w, const ListValue& a) {
             // Argument 4 is a flag in the middle of six texts. Values are matched by position
             // alone, so a value added on the page side shifts those after it.
             if (auto* d = Doc(w))
                 d->AddEvent(a.GetString(1), a.GetString(2), a.GetString(3), a.GetBool(4), a.GetString(5),
                             a.GetString(6), a.GetString(7));
         }},
        {"findAndReplace",
         [](Window& w, const ListValue& a) {
             // Two texts followed by five flags. The flags share one type, so exchanging two of
             // them would compile and silently change what is searched or replaced.
             if (auto* d = Doc(w))
                 d->FindAndReplace(a.GetString(1), a.GetString(2), a.GetBool(3), a.GetBool(4), a.GetBool(5),
                                   a.GetBool(6), a.GetBool(7));
         }},
        {"embedSelectedEventsInNewParentEvent",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->EmbedSelectedEventsInNewParentEvent(a.GetString(1), a.GetString(2), a.GetString(3));
         }},
        {"moveEventWithIdToTimestamp",
         [](Window& w, const ListValue& a) {
             // Reads the timestamp before touching the document. If argument 2 is no usable number
             // the event stays where it is; there is no fallback value as there is for the scroll
             // position.
             const auto timestamp = ReadNumberTextAsInt64(a.GetString(2));
             if (auto* d = Doc(w); d != nullptr && timestamp)
                 d->MoveEventWithIdToTimestamp(a.GetString(1), *timestamp, a.GetInt(3));
         }},
        {"resizeEventWithIdToEndTimestamp",
         [](Window& w, const ListValue& a) {
             // Follows the rule of the move above: an end that cannot be read leaves the event as
             // it is.
             const auto timestamp = ReadNumberTextAsInt64(a.GetString(2));
             if (auto* d = Doc(w); d != nullptr && timestamp)
                 d->ResizeEventWithIdToEndTimestamp(a.GetString(1), *timestamp, a.GetInt(3));
         }},
        {"moveEventsWithIdsBySpan",
         [](Window& w, const ListValue& a) {
             // Argument 1 holds the ids and the seven parts follow it, so the page sends nine
             // values in all, counting the document id at index 0.
             const auto span = ReadSpan(a);
             if (auto* d = Doc(w); d != nullptr && span)
                 d->MoveEventsWithIdsBySpan(a.GetString(1), *span);
         }},
        {"resizeEventsWithIdsBySpan",
         [](Window& w, const ListValue& a) {
             const auto span = ReadSpan(a);
             if (auto* d = Doc(w); d != nullptr && span)
                 d->ResizeEventsWithIdsBySpan(a.GetString(1), *span);
         }},
        {"moveSelectedEventsByDuration",
         [](Window& w, const ListValue& a) {
             // The duration goes on as text, unlike the span and timestamp rows, so reading it and
             // dealing with a bad value is up to the document.
             if (auto* d = Doc(w))
                 d->MoveSelectedEventsByDuration(a.GetString(1));
         }},
        {"moveEventsWithIdsByValue",
         [](Window& w, const ListValue& a) {
             // Takes a plain number where the span rows take seven parts. It is read with
             // GetDouble, so there is no unreadable case to drop here.
             if (auto* d = Doc(w))
                 d->MoveEventsWithIdsByValue(a.GetString(1), a.GetDouble(2));
         }},
        {"resizeEventsWithIdsByValue",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->ResizeEventsWithIdsByValue(a.GetString(1), a.GetDouble(2));
         }},
        {"moveEventsWithIdsToLane",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MoveEventsWithIdsToLane(a.GetString(1), a.GetString(2));
         }},
        {"copyEventsWithIdsToLane",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->CopyEventsWithIdsToLane(a.GetString(1), a.GetString(2));
         }},
        {"moveEventsWithIdsToParent",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MoveEventsWithIdsToParent(a.GetString(1), a.GetString(2), a.GetBool(3));
         }},
        {"setSelectedEventsTitle",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetSelectedEventsTitle(a.GetString(1), a.GetString(2));
         }},
        {"setSelectedEventsColor",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetSelectedEventsColor(a.GetString(1), a.GetString(2));
         }},
        {"setSelectedEventsParent",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetSelectedEventsParent(a.GetString(1), a.GetString(2), a.GetBool(3));
         }},
        {"selectedEventsValueChanged",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SelectedEventsValueChanged(a.GetString(1), a.GetString(2), a.GetString(3));
         }},
        {"selectedEventsRangePositionChanged",
         [](Window& w, const ListValue& a) {
             // The timestamp in argument 2 decides whether the call goes through. Arguments 3 and
             // 4 are passed on without a check of their own.
             const auto timestamp = ReadNumberTextAsInt64(a.GetString(2));
             if (auto* d = Doc(w); d != nullptr && timestamp)
                 d->SelectedEventsRangePositionChanged(a.GetString(1), *timestamp, a.GetInt(3), a.GetString(4));
         }},
        {"selectedEventsRangeEndPositionChanged",
         [](Window& w, const ListValue& a) {
             // The end has its own command, but the arguments and the drop rule are those of the
             // row above, so a change to one call's layout on the page usually concerns both.
             const auto timestamp = ReadNumberTextAsInt64(a.GetString(2));
             if (auto* d = Doc(w); d != nullptr && timestamp)
                 d->SelectedEventsRangeEndPositionChanged(a.GetString(1), *timestamp, a.GetInt(3), a.GetString(4));
         }},
        {"selectedEventsRangeSpanChanged",
         [](Window& w, const ListValue& a) {
             // The span stays text here and does not go through ReadSpan, so an unreadable one
             // still reaches the document.
             if (auto* d = Doc(w))
                 d->SelectedEventsRangeSpanChanged(a.GetString(1), a.GetString(2), a.GetString(3));
         }},
        // Argument 4 is the from-start flag of the dependency commands, passed as it stands.
        {"selectedEventsAddPredecessor",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->AddPredecessor(a.GetString(1), a.GetString(2), a.GetString(3), a.GetBool(4), a.GetString(5));
         }},
        {"selectedEventsAddSuccessor",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->AddSuccessor(a.GetString(1), a.GetString(2), a.GetString(3), a.GetBool(4), a.GetString(5));
         }},
        {"selectedEventsEditPredecessor",
         [](Window& w, const ListValue& a) {
             // Editing carries one text more than adding, so the flag moves from argument 4 to
             // argument 5 and the last text from 5 to 6. The successor row below has the same
             // layout.
             if (auto* d = Doc(w))
                 d->EditPredecessor(a.GetString(1), a.GetString(2), a.GetString(3), a.GetString(4),
                                    a.GetBool(5), a.GetString(6));
         }},
        {"selectedEventsEditSuccessor",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->EditSuccessor(a.GetString(1), a.GetString(2), a.GetString(3), a.GetString(4),
                                  a.GetBool(5), a.GetString(6));
         }},
        {"selectedEventsRemovePredecessor",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemovePredecessor(a.GetString(1), a.GetString(2), a.GetString(3));
         }},
        {"selectedEventsRemoveSuccessor",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveSuccessor(a.GetString(1), a.GetString(2), a.GetString(3));
         }},
        {"selectedEventsAddRelationship",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->AddRelationship(a.GetString(1), a.GetString(2), a.GetString(3), a.GetDouble(4));
         }},
        {"selectedEventsAddRelationshipToNewEntity",
         [](Window& w, const ListValue& a) {
             // The document is looked up before the question, so the user is not asked about
             // something that could not be done.
             auto* d = Doc(w);
             if (d == nullptr)
                 return;
             // Cancel drops the whole call: neither the entity nor the relationship is added. The
             // name shown is argument 2, the same text that is passed to the command.
             if (w.ShowOkCancelMessage("Add New Entity?",
                                       "Are you sure you want to add a new entity called '" + a.GetString(2) + "'?"))
                 d->AddRelationshipToNewEntity(a.GetString(1), a.GetString(2), a.GetString(3), a.GetDouble(4));
         }},
        {"selectedEventsRemoveRelationship",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveRelationship(a.GetString(1), a.GetString(2));
         }},
        {"selectedEventsAddTags",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->AddTags(a.GetString(1), a.GetString(2));
         }},
        {"selectedEventsRemoveTag",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveTag(a.GetString(1), a.GetString(2));
         }},
        {"selectedEventsAddExternalLink",
         [](Window& w, const ListValue& a) {
             // Only the link itself gets forward slashes; the texts around it go through as the
             // page sent them.
             if (auto* d = Doc(w))
                 d->AddExternalLink(a.GetString(1), LinkPath(a.GetString(2)), a.GetString(3));
         }},
        {"selectedEventsEditExternalLink",
         [](Window& w, const ListValue& a) {
             // The link to rewrite sits in argument 3 here, one place later than when adding,
             // because argument 2 is an extra text that is passed on untouched.
             if (auto* d = Doc(w))
                 d->EditExternalLink(a.GetString(1), a.GetString(2), LinkPath(a.GetString(3)), a.GetString(4));
         }},
        {"selectedEventsRemoveExternalLink",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveExternalLink(a.GetString(1), a.GetString(2));
         }},
        {"selectedEventsRenameAttachment",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RenameAttachment(a.GetString(1), a.GetString(2), a.GetString(3));
         }},
        {"selectedEventsRemoveAttachment",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveAttachment(a.GetString(1), a.GetString(2));
         }},
        {"selectedEventsRemoveImage",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveImage(a.GetString(1));
         }},
        {"selectedEventsRemoveSyncLinkForProject",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveSyncLinkForProject(a.GetString(1), a.GetString(2));
         }},
        {"selectedEventsBrowseExternalLink",
         [](Window& w, const ListValue& a) { w.BrowseForExternalLink(a.GetString(1)); }},
        {"selectedEventsBrowseForAttachment",
         [](Window& w, const ListValue& a) { w.BrowseForAttachment(a.GetString(1)); }},
        {"selectedEventsBrowseForImage",
         [](Window& w, const ListValue& a) { w.BrowseForImage(a.GetString(1)); }},
        {"quicklookExternalLinkGroup",
         [](Window& w, const ListValue& a) { w.PreviewLinkGroup(a.GetString(1), a.GetInt(2)); }},
        {"quicklookSingleFile",
         [](Window& w, const ListValue& a) {
             // A one-entry group as the page writes groups.
             Json::Value group(Json::arrayValue);
             // Assigning through index 0 grows the empty array by one and turns the new null value
             // into an object. The path /tmp/a.png becomes [{"filepath":"/tmp/a.png"}].
             group[0]["filepath"] = a.GetString(1);
             Json::StreamWriterBuilder writer;
             writer["indentation"] = "";
             writer["emitUTF8"] = true;
             const std::string text = Json::writeString(writer, group);
             // The group has a single entry, so the index of the file to show is 0. This way one
             // preview path serves both single files and groups.
             w.PreviewLinkGroup(text, 0);
         }},
        {"revealExternalLink",
         [](Window& w, const ListValue& a) { w.RevealExternalLink(a.GetString(1)); }},
        {"openExternalLink", [](Window& w, const ListValue& a) { w.OpenExternalLink(a.GetString(1)); }},

        // Entities.
        {"addEntity",
         [](Window& w, const ListValue& a) {
             // The page supplies six values and the command takes eight: the third is always 0 and
             // the fourth always empty for entities added this way. From there on the command's
             // positions run two ahead of the page's.
             if (auto* d = Doc(w))
                 d->AddEntity(a.GetString(1), a.GetString(2), 0, std::string(), a.GetString(3), a.GetString(4),
                              a.GetBool(5), a.GetString(6));
         }},
        {"setEntityName",
         [](Window& w, const ListValue& a) {
             // The order is turned round: the page's argument 2 is passed first and argument 1
             // second. The notes, colour and create and destroy position rows do the same. Both
             // values are texts, so the compiler would accept them the wrong way round.
             if (auto* d = Doc(w))
                 d->SetEntityName(a.GetString(2), a.GetString(1));
         }},
        {"setEntityNotes",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetEntityNotes(a.GetString(2), a.GetString(1));
         }},
        {"setEntityColor",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetEntityColor(a.GetString(2), a.GetString(1));
         }},
        {"setEntityCreateEvent",
         [](Window& w, const ListValue& a) {
             // The page's last argument goes first, followed by arguments 1 to 3 in their own
             // order. The destroy row below must keep the same arrangement.
             if (auto* d = Doc(w))
                 d->SetEntityCreateEvent(a.GetString(4), a.GetString(1), a.GetString(2), a.GetBool(3));
         }},
        {"setEntityDestroyEvent",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetEntityDestroyEvent(a.GetString(4), a.GetString(1), a.GetString(2), a.GetBool(3));
         }},
        {"removeEntityCreateEvent",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveEntityCreateEvent(a.GetString(1));
         }},
        {"removeEntityDestroyEvent",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveEntityDestroyEvent(a.GetString(1));
         }},
        {"setEntityCreatePosition",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetEntityCreatePosition(a.GetString(2), a.GetString(1));
         }},
        {"setEntityDestroyPosition",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->SetEntityDestroyPosition(a.GetString(2), a.GetString(1));
         }},
        {"removeEntity",
         [](Window& w, const ListValue& a) {
             auto* d = Doc(w);
             if (d == nullptr)
                 return;
             // The question names no entity, and the id in argument 1 is used only after OK;
             // Cancel leaves the document untouched.
             if (w.ShowOkCancelMessage("Delete Entity?", "Are you sure you want to delete this entity?"))
                 d->RemoveEntity(a.GetString(1));
         }},
        {"moveEntityToPositionOfEntity",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MoveEntityToPositionOfEntity(a.GetString(1), a.GetString(2));
         }},
        {"moveEntityTypeToPositionOfEntityType",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MoveEntityTypeToPositionOfEntityType(a.GetString(1), a.GetString(2));
         }},

        // Bookmarks, filters and tags.
        {"addBookmark",
         [](Window& w, const ListValue& a) {
             // The position arrives as a number with a possible fraction, while the command takes
             // a whole int64. When the conversion gives no value, no bookmark is added. Argument 3
             // keeps its fraction.
             const auto timestamp = TruncateToInt64(a.GetDouble(2));
             if (auto* d = Doc(w); d != nullptr && timestamp)
                 d->AddBookmark(a.GetString(1), *timestamp, a.GetDouble(3));
         }},
        {"removeBookmark",
         [](Window& w, const ListValue& a) {
             auto* d = Doc(w);
             if (d == nullptr)
                 return;
             if (w.ShowOkCancelMessage("Delete Bookmark?", "Are you sure you want to remove the bookmark?"))
                 d->RemoveBookmark(a.GetString(1));
         }},
        {"addFilterItem",
         [](Window& w, const ListValue& a) {
             // The page's argument 3 is passed first, then arguments 1 and 2. With three texts in
             // a row, a mistake here would show only at run time.
             if (auto* d = Doc(w))
                 d->AddFilterItem(a.GetString(3), a.GetString(1), a.GetString(2));
         }},
        {"removeFilterItemWithId",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveFilterItemWithId(a.GetString(1));
         }},
        {"saveFilterWithName",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w)) {
                 // Saved first and listed second, so that the menu sent to the page already
                 // contains the new name. The refresh does nothing while the page is not ready,
                 // but the filter is saved all the same.
                 d->SaveFilterWithName(a.GetString(1));
                 ConfigureManageFilterMenu(w);
             }
         }},
        {"loadSavedFilter",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w)) {
                 // Loading also sends the filter names again, so the menu and the document agree
                 // after each of the three filter operations.
                 d->LoadSavedFilter(a.GetString(1));
                 ConfigureManageFilterMenu(w);
             }
         }},
        {"deleteSavedFilter",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w)) {
                 // Deleted before the menu is rebuilt; the other way round, the page would go on
                 // offering a filter that is gone.
                 d->DeleteSavedFilter(a.GetString(1));
                 ConfigureManageFilterMenu(w);
             }
         }},
        {"editTagInAllEvents",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->EditTagInAllEvents(a.GetString(1), a.GetString(2));
         }},
        {"removeTagFromAllEvents",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveTagFromAllEvents(a.GetString(1));
         }},

        // Import, export and printing.
        {"importCsvFirstModal",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w)) {
                 // The path comes from the window, not from the page, which sends only two flags.
                 // The window must therefore have set csvImportPath before the page's first step
                 // is confirmed.
                 const std::string data = d->ImportCsvFirstModal(w.csvImportPath, a.GetBool(1), a.GetBool(2));
                 // The first step's result becomes the content of the second modal, and the page
                 // answers that modal with importCsvSecondModal, so the two rows form one
                 // exchange.
                 w.CallPageFunction(PageScripts::CallShowImportCsvSecondModal(data));
             }
         }},
        {"importCsvSecondModal",
         [](Window& w, const ListValue& a) {
             // The path is not passed again: this step works from argument 1 and two flags, on the
             // document that carried out the first step.
             if (auto* d = Doc(w))
                 d->ImportCsvSecondModal(a.GetString(1), a.GetBool(2), a.GetBool(3));
         }},
        // The flag of argument 3 is the 24-hour flag of the CSV export.
        {"exportCsv",
         [](Window& w, const ListValue& a) {
             w.ExportCsvDialog(a.GetBool(1), a.GetInt(2), a.GetBool(3));
         }},
        {"exportImage",
         [](Window& w, const ListValue& a) {
             // The left and top values come as text and both must be readable; if either is not,
             // the export does not start and no message is shown. The two values after them are
             // plain numbers.
             const auto left = ReadNumberText(a.GetString(1));
             const auto top = ReadNumberText(a.GetString(2));
             if (left && top)
                 w.StartImageExport(*left, *top, a.GetDouble(3), a.GetDouble(4), a.GetString(5));
         }},
        {"printWithSettings",
         [](Window& w, const ListValue& a) {
             // The same test as for the image export, with five further settings behind it.
             // Nothing is printed if one of the two texts holds no number.
             const auto left = ReadNumberText(a.GetString(1));
             const auto top = ReadNumberText(a.GetString(2));
             if (left && top)
                 w.StartPrint(*left, *top, a.GetDouble(3), a.GetDouble(4), a.GetString(5), a.GetString(6),
                              a.GetDouble(7), a.GetBool(8), a.GetBool(9));
         }},

        // Sync.
        {"closeSyncBinder", [](Window& w, const ListValue&) { w.CloseSyncBinder(); }},
        {"reloadSyncBinder", [](Window& w, const ListValue&) { w.ReloadSyncBinder(); }},
        {"createEventsFromSyncItems",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->CreateEventsFromSyncItems(a.GetString(1), a.GetString(2), a.GetString(3));
         }},
        {"createSyncItemsFromEvents",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->CreateSyncItemsFromEvents(a.GetString(1), a.GetString(2), a.GetInt(3));
         }},
        {"moveSyncItemsToParent",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MoveSyncItemsToParent(a.GetString(1), a.GetString(2), a.GetInt(3));
         }},
        {"linkEventAndSyncItem",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->LinkEventAndSyncItem(a.GetString(1), a.GetString(2));
         }},
        {"unlinkSyncItems",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->UnlinkSyncItems(a.GetString(1));
         }},
        {"renameSyncItem",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RenameSyncItem(a.GetString(1), a.GetString(2));
         }},
        {"ignoreSyncItems",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->IgnoreSyncItems(a.GetString(1));
         }},
        {"ignoreSyncItemSubtrees",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->IgnoreSyncItemSubtrees(a.GetString(1));
         }},
        {"updateSyncItems",
         [](Window& w, const ListValue& a) {
             // The ids arrive joined by commas and are split here: "a1,b2" gives the two entries
             // a1 and b2. The neighbouring rows, such as the one for the trash, pass their text on
             // whole, so the split belongs to this command alone.
             if (auto* d = Doc(w))
                 d->UpdateSyncItems(SplitString(a.GetString(1), ","));
         }},
        {"trashSyncItems",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->TrashSyncItems(a.GetString(1));
         }},
        {"ignoreSyncEvents",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->IgnoreSyncEvents(a.GetString(1));
         }},
        {"unlinkSyncEvents",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->UnlinkSyncEvents(a.GetString(1));
         }},
        {"chooseSyncItemResolution",
         [](Window& w, const ListValue& a) {
             // The three texts are passed in exactly the reverse of the page's order: argument 3,
             // then 2, then 1.
             if (auto* d = Doc(w))
                 d->ChooseSyncItemResolution(a.GetString(3), a.GetString(2), a.GetString(1));
         }},
        {"removeSyncLinkForProject",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->RemoveSyncLinkForProject(a.GetString(1), a.GetString(2));
         }},
        {"expandedSyncItemsChanged",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->ExpandedSyncItemsChanged(a.GetString(1), a.GetInt(2));
         }},
        {"forgetSyncProject",
         [](Window& w, const ListValue& a) {
             // Checked before anything is asked, since the open-project test, the removal and the
             // refreshed list all need the document.
             auto* d = Doc(w);
             if (d == nullptr)
                 return;
             // The open project is named by its key, the text the page lists projects under.
             const std::string key = a.GetString(1);
             // The comparison ignores case, so a key that differs from the open project's only in
             // capitals is still taken as the open one. Without this refusal the data of a project
             // in use could be erased.
             if (d->IsSyncProjectOpen() && EqualsIgnoreCase(d->GetSyncProjectKey(), key)) {
                 w.ShowWarningMessage("Sync Project Open",
                                      "You must close the sync project before erasing sync information");
                 return;
             }
             // Reached only for a project that is not open, so the user is never asked to confirm
             // an erasure that would then be refused.
             if (!w.ShowOkCancelMessage("Erase Sync Data?",
                                        "Warning: Project syncing information cannot be recovered once "
                                        "deleted.\nAre you sure you want to forget about this project"))
                 return;
             // The data is erased first and the project list read afterwards, so the modal is
             // redrawn without the forgotten project.
             d->ForgetSyncProject(key);
             w.CallPageFunction(PageScripts::CallUpdateSyncManagerModal(d->GetSyncProjectsData()));
         }},
        {"showSyncItemStatus",
         [](Window& w, const ListValue& a) {
             // A question and its answer in one step: the document looks up the item named by
             // argument 1 and the result goes straight back to the page for its modal. Without a
             // document the page gets no reply.
             if (auto* d = Doc(w))
                 w.CallPageFunction(
                     PageScripts::CallShowSyncItemStatusModal(d->GetSyncItemStatusData(a.GetString(1))));
         }},
        {"syncUpdateAll",
         [](Window& w, const ListValue&) {
             if (auto* d = Doc(w))
                 d->SyncUpdateAll();
         }},
        {"showSyncSettings",
         [](Window& w, const ListValue&) {
             // Fetches the settings at the moment the modal is wanted, so it opens with the
             // document's current values. The page returns the edited ones through
             // updateSyncSettings.
             if (auto* d = Doc(w))
                 w.CallPageFunction(PageScripts::CallShowSyncSettingsModal(d->GetSyncSettingsData()));
         }},
        {"updateSyncSettings",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->UpdateSyncSettings(a.GetString(1));
         }},
        {"changeSyncItemSelection",
         [](Window& w, const ListValue& a) {
             // Selection and context menu calls for sync items are handled by the window, so they
             // are passed on here without asking whether a document exists.
             w.ChangeSyncSelection(a.GetString(1), a.GetBool(2), a.GetBool(3), a.GetString(4));
         }},
        {"showSyncContextMenu",
         [](Window& w, const ListValue& a) {
             w.ShowSyncContextMenu(a.GetString(1), a.GetBool(2), a.GetBool(3), a.GetString(4), a.GetString(5));
         }},
        {"syncContextMenuItemClicked",
         [](Window& w, const ListValue& a) { w.HandleSyncContextMenuItem(a.GetString(1)); }},

        // Default context menu, to-dos and suggestions.
        {"showDefaultContextMenu", [](Window& w, const ListValue& a) { ShowDefaultContextMenu(w, a.GetInt(1)); }},
        {"defaultContextMenuItemClicked",
         [](Window& w, const ListValue& a) { DefaultContextMenuItemClicked(w, a.GetString(1)); }},
        {"markSuggestions",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MarkSuggestions(a.GetString(1));
         }},
        {"deleteSuggestions",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->DeleteSuggestions(a.GetString(1));
         }},
        {"addTodo",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->AddTodo(a.GetString(1));
         }},
        {"editTodo",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->EditTodo(a.GetString(1), a.GetString(2));
         }},
        {"deleteTodo",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->DeleteTodo(a.GetString(1));
         }},
        // The delete command takes the comma-joined ids whole.
        {"deleteTodos",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->DeleteTodo(a.GetString(1));
         }},
        {"markTodo",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MarkTodo(a.GetString(1), a.GetBool(2));
         }},
        {"moveTodo",
         [](Window& w, const ListValue& a) {
             if (auto* d = Doc(w))
                 d->MoveTodo(a.GetString(1), a.GetInt(2));
         }},
    };
    // Returned by reference to the static table, so a dispatch neither copies nor rebuilds it, and
    // the reference stays valid between calls.
    return rows;
}
