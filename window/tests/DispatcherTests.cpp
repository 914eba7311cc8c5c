/*
 * Exercises PageCallDispatcher by feeding it page messages and comparing the text lines that come
 * out the other side. The fixture decodes a JSON argument list, dispatches it to a recording
 * window, and the window hands out a recording document; both turn each command they receive into
 * a line such as "SetEntityName(E1|Bob)". The tests set flags on these two recorders before a
 * message, clear their call lists between messages and compare the lists afterwards. Log lines are
 * caught as well, because an unknown message name shows up there. Where the exact text reaching
 * the page matters, the recorded script is run in Node and its parsed result is checked.
 */
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OVGTKPlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "host/BridgeArguments.h"
#include "window/PageCallDispatcher.h"
#include "window/tests/PageScriptNode.h"

namespace fs = std::filesystem;

namespace {

// Text goes in without quotes or escapes, so an empty argument shows as nothing between two bars:
// "AddSuccessor(A|O||false|R)" has an empty third argument.
std::string ArgText(const std::string& value)
{
    return value;
}
// A bool needs its own overload, or it would be promoted to int and print as 1 or 0. A string
// literal passed as an argument would also land here, since pointer to bool is a standard
// conversion and beats the one to std::string; pass a std::string instead.
std::string ArgText(bool value)
{
    return value ? "true" : "false";
}
std::string ArgText(int value)
{
    return std::to_string(value);
}
// Kept beside the int overload because a 64-bit value would otherwise convert equally well to
// bool, int or double, and the call would not compile.
std::string ArgText(int64_t value)
{
    return std::to_string(value);
}
std::string ArgText(double value)
{
    char buffer[64];
    // to_chars ignores the locale, so the expected texts keep their point while a test runs under
    // a German locale. It writes no terminating zero, which is why the string is built from the
    // range up to the returned end pointer.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}
// Brackets tell a real list from a comma-separated text: a vector of three prints as "[S1,S2,S3]",
// while a single string with the same ids prints without brackets.
std::string ArgText(const std::vector<std::string>& values)
{
    std::string out = "[";
    // The size is above 1 once something follows the opening bracket, so the first element gets no
    // comma before it.
    for (const std::string& value : values)
        out += (out.size() > 1 ? "," : "") + value;
    return out + "]";
}
// The seven parts print from years down to seconds, separated by spaces. Seconds of -7 after 1 to
// 6 give "span 1 2 3 4 5 6 -7", so two swapped fields would show in the comparison.
std::string ArgText(const OVTimeSpan& span)
{
    return "span " + std::to_string(span.years) + " " + std::to_string(span.months) + " " + std::to_string(span.weeks) +
           " " + std::to_string(span.days) + " " + std::to_string(span.hours) + " " + std::to_string(span.minutes) +
           " " + std::to_string(span.seconds);
}

// "Name(a|b|c)", the form every recorded call takes.
template <class... Args>
std::string CallLine(const std::string& name, const Args&... args)
{
    std::string out = name + "(";
    // The fold below runs its comma steps from left to right, so the arguments are written in call
    // order and the flag is cleared after the first one. With no arguments the fold does nothing,
    // and CallLine("Cut") gives "Cut()".
    bool first = true;
    ((out += (first ? "" : "|") + ArgText(args), first = false), ...);
    return out + ")";
}

// The macro appends to whatever member is named "calls" in the class that uses it, so the document
// and the window recorder share it. The command name comes first, then the arguments in the order
// they should appear in the line.
#define RECORD(...) calls.push_back(CallLine(__VA_ARGS__))

// A document that records every command the page's calls reach, with the arguments as received.
// It offers every command of the table, so the rows that wait for a later command are checked
// here too.
class CallRecorder {
public:
    // Keeps the order of the document's own calls. The window has a separate list, so the order
    // between a document call and a window call cannot be read from the two.
    std::vector<std::string> calls;
    // Handed out by GetSavedFilters. While it is empty, the filter menu call carries the text
    // "W10=" that several rows expect.
    std::vector<std::string> savedFilters;
    // Decides both whether the default context menu shows Paste as enabled and whether a click on
    // Paste reaches Paste().
    bool canPaste = false;
    // Together with the key below it makes forgetSyncProject refuse the project that is open.
    // False by default, so other tests get the confirmation question instead.
    bool syncProjectOpen = false;
    std::string syncProjectKey;

    void SetInspectorOpen(bool v) { RECORD("SetInspectorOpen", v); }
    void SetInspectorWidth(double v) { RECORD("SetInspectorWidth", v); }
    void SetSyncBinderWidth(double v) { RECORD("SetSyncBinderWidth", v); }
    void SetUnitScale(double v) { RECORD("SetUnitScale", v); }
    // The page sends both positions as texts, and they arrive here as whole numbers with the
    // fraction cut toward zero: "-12.9" becomes -12, not -13.
    void SetScrollPosition(int64_t x, int64_t y) { RECORD("SetScrollPosition", x, y); }
    void SelectionChanged(const std::string& ids) { RECORD("SelectionChanged", ids); }
    void SetLaneCollapsedState(const std::string& a, bool b) { RECORD("SetLaneCollapsedState", a, b); }
    void SetEventNodeShowMoreState(const std::string& a, const std::string& b, bool c)
    {
        RECORD("SetEventNodeShowMoreState", a, b, c);
    }
    void SetParentExpandedState(const std::string& a, const std::string& b, bool c)
    {
        RECORD("SetParentExpandedState", a, b, c);
    }
    void SetRelationshipViewFlattenTree(bool v) { RECORD("SetRelationshipViewFlattenTree", v); }
    void SetRelationshipViewShowOffsets(bool v) { RECORD("SetRelationshipViewShowOffsets", v); }
    void SetEntityColumnsState(const std::string& a, const std::string& b) { RECORD("SetEntityColumnsState", a, b); }
    void SortEntitiesOfType(const std::string& a, const std::string& b) { RECORD("SortEntitiesOfType", a, b); }
    void UpdateDisplaySettings(const std::string& a) { RECORD("UpdateDisplaySettings", a); }
    void UpdateTemplate(const std::string& a) { RECORD("UpdateTemplate", a); }
    // Records the call first, so a test sees the target path even when the save is made to fail.
    // The error is overwritten on each call, with code 0 meaning that there is no write error to
    // report.
    bool SaveCustomTemplate(const std::string& a, const std::string& b, OVDocumentError& error)
    {
        RECORD("SaveCustomTemplate", a, b);
        error = saveError;
        // Three outcomes can be set up: code 0 and not refused gives success, a non-zero code
        // gives failure with a message, and code 0 with saveRefused gives failure with nothing to
        // tell the user.
        return saveError.code == 0 && !saveRefused;
    }
    // What the next SaveCustomTemplate reports: a write failure, or a refused text (code 0).
    OVDocumentError saveError;
    // Neither this flag nor saveError is reset by a call; a test that sets one has to put it back
    // before it expects an ordinary save.
    bool saveRefused = false;
    // The null result stands for no event object. The addEvent row still expects the message to
    // count as handled, so the dispatcher must not depend on getting a pointer back.
    void* AddEvent(const std::string& a, const std::string& b, const std::string& c, bool d, const std::string& e,
                   const std::string& f, const std::string& g)
    {
        RECORD("AddEvent", a, b, c, d, e, f, g);
        return nullptr;
    }
    void FindAndReplace(const std::string& a, const std::string& b, bool c, bool d, bool e, bool f, bool g)
    {
        RECORD("FindAndReplace", a, b, c, d, e, f, g);
    }
    void* EmbedSelectedEventsInNewParentEvent(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("EmbedSelectedEventsInNewParentEvent", a, b, c);
        return nullptr;
    }
    // The timestamp comes from a text and is cut toward zero, as "1500.7" gives 1500, while the
    // last argument is already a number in the page's call.
    void MoveEventWithIdToTimestamp(const std::string& a, int64_t b, int c)
    {
        RECORD("MoveEventWithIdToTimestamp", a, b, c);
    }
    void ResizeEventWithIdToEndTimestamp(const std::string& a, int64_t b, int c)
    {
        RECORD("ResizeEventWithIdToEndTimestamp", a, b, c);
    }
    // The page sends the span as seven separate texts after the ids. They are collected into one
    // OVTimeSpan, each cut to a whole number, so "1.9" days becomes 1.
    void MoveEventsWithIdsBySpan(const std::string& a, const OVTimeSpan& b) { RECORD("MoveEventsWithIdsBySpan", a, b); }
    void ResizeEventsWithIdsBySpan(const std::string& a, const OVTimeSpan& b)
    {
        RECORD("ResizeEventsWithIdsBySpan", a, b);
    }
    void MoveSelectedEventsByDuration(const std::string& a) { RECORD("MoveSelectedEventsByDuration", a); }
    void MoveEventsWithIdsByValue(const std::string& a, double b) { RECORD("MoveEventsWithIdsByValue", a, b); }
    void ResizeEventsWithIdsByValue(const std::string& a, double b) { RECORD("ResizeEventsWithIdsByValue", a, b); }
    void MoveEventsWithIdsToLane(const std::string& a, const std::string& b)
    {
        RECORD("MoveEventsWithIdsToLane", a, b);
    }
    void CopyEventsWithIdsToLane(const std::string& a, const std::string& b)
    {
        RECORD("CopyEventsWithIdsToLane", a, b);
    }
    void MoveEventsWithIdsToParent(const std::string& a, const std::string& b, bool c)
    {
        RECORD("MoveEventsWithIdsToParent", a, b, c);
    }
    void SetSelectedEventsTitle(const std::string& a, const std::string& b) { RECORD("SetSelectedEventsTitle", a, b); }
    void SetSelectedEventsColor(const std::string& a, const std::string& b) { RECORD("SetSelectedEventsColor", a, b); }
    void SetSelectedEventsParent(const std::string& a, const std::string& b, bool c)
    {
        RECORD("SetSelectedEventsParent", a, b, c);
    }
    void SelectedEventsValueChanged(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("SelectedEventsValueChanged", a, b, c);
    }
    void SelectedEventsRangePositionChanged(const std::string& a, int64_t b, int32_t c, const std::string& d)
    {
        RECORD("SelectedEventsRangePositionChanged", a, b, c, d);
    }
    void SelectedEventsRangeEndPositionChanged(const std::string& a, int64_t b, int32_t c, const std::string& d)
    {
        RECORD("SelectedEventsRangeEndPositionChanged", a, b, c, d);
    }
    void SelectedEventsRangeSpanChanged(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("SelectedEventsRangeSpanChanged", a, b, c);
    }
    void AddPredecessor(const std::string& a, const std::string& b, const std::string& c, bool d, const std::string& e)
    {
        RECORD("AddPredecessor", a, b, c, d, e);
    }
    void AddSuccessor(const std::string& a, const std::string& b, const std::string& c, bool d, const std::string& e)
    {
        RECORD("AddSuccessor", a, b, c, d, e);
    }
    void EditPredecessor(const std::string& a, const std::string& b, const std::string& c, const std::string& d, bool e,
                         const std::string& f)
    {
        RECORD("EditPredecessor", a, b, c, d, e, f);
    }
    void EditSuccessor(const std::string& a, const std::string& b, const std::string& c, const std::string& d, bool e,
                       const std::string& f)
    {
        RECORD("EditSuccessor", a, b, c, d, e, f);
    }
    void RemovePredecessor(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("RemovePredecessor", a, b, c);
    }
    void RemoveSuccessor(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("RemoveSuccessor", a, b, c);
    }
    void AddRelationship(const std::string& a, const std::string& b, const std::string& c, double d)
    {
        RECORD("AddRelationship", a, b, c, d);
    }
    void AddRelationshipToNewEntity(const std::string& a, const std::string& b, const std::string& c, double d)
    {
        RECORD("AddRelationshipToNewEntity", a, b, c, d);
    }
    void RemoveRelationship(const std::string& a, const std::string& b) { RECORD("RemoveRelationship", a, b); }
    void AddTags(const std::string& a, const std::string& b) { RECORD("AddTags", a, b); }
    void RemoveTag(const std::string& a, const std::string& b) { RECORD("RemoveTag", a, b); }
    // The path argument arrives with forward slashes whatever the page sent: C:\docs\a.txt is
    // recorded as C:/docs/a.txt. EditExternalLink gets the same conversion for its third argument.
    void AddExternalLink(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("AddExternalLink", a, b, c);
    }
    void EditExternalLink(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
    {
        RECORD("EditExternalLink", a, b, c, d);
    }
    void RemoveExternalLink(const std::string& a, const std::string& b) { RECORD("RemoveExternalLink", a, b); }
    void RenameAttachment(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("RenameAttachment", a, b, c);
    }
    void RemoveAttachment(const std::string& a, const std::string& b) { RECORD("RemoveAttachment", a, b); }
    void RemoveImage(const std::string& a) { RECORD("RemoveImage", a); }
    // Two message names lead here, selectedEventsRemoveSyncLinkForProject and
    // removeSyncLinkForProject, with the same arguments in the same order.
    void RemoveSyncLinkForProject(const std::string& a, const std::string& b)
    {
        RECORD("RemoveSyncLinkForProject", a, b);
    }
    // The page sends six values and this command takes eight. The row fills in the third and
    // fourth itself, so ["Ann","Type","Ev","2 years",true,"2000"] arrives as (Ann|Type|false||Ev|2
    // years|true|2000).
    void AddEntity(const std::string& a, const std::string& b, bool c, const std::string& d, const std::string& e,
                   const std::string& f, bool g, const std::string& h)
    {
        RECORD("AddEntity", a, b, c, d, e, f, g, h);
    }
    // The page puts the entity id last, the document wants it first: ["Bob","E1"] becomes
    // (E1|Bob). The notes, colour, create, destroy and position commands of an entity are turned
    // round in the same way.
    void SetEntityName(const std::string& a, const std::string& b) { RECORD("SetEntityName", a, b); }
    void SetEntityNotes(const std::string& a, const std::string& b) { RECORD("SetEntityNotes", a, b); }
    void SetEntityColor(const std::string& a, const std::string& b) { RECORD("SetEntityColor", a, b); }
    void SetEntityCreateEvent(const std::string& a, const std::string& b, const std::string& c, bool d)
    {
        RECORD("SetEntityCreateEvent", a, b, c, d);
    }
    void SetEntityDestroyEvent(const std::string& a, const std::string& b, const std::string& c, bool d)
    {
        RECORD("SetEntityDestroyEvent", a, b, c, d);
    }
    void RemoveEntityCreateEvent(const std::string& a) { RECORD("RemoveEntityCreateEvent", a); }
    void RemoveEntityDestroyEvent(const std::string& a) { RECORD("RemoveEntityDestroyEvent", a); }
    void SetEntityCreatePosition(const std::string& a, const std::string& b)
    {
        RECORD("SetEntityCreatePosition", a, b);
    }
    void SetEntityDestroyPosition(const std::string& a, const std::string& b)
    {
        RECORD("SetEntityDestroyPosition", a, b);
    }
    void RemoveEntity(const std::string& a) { RECORD("RemoveEntity", a); }
    void MoveEntityToPositionOfEntity(const std::string& a, const std::string& b)
    {
        RECORD("MoveEntityToPositionOfEntity", a, b);
    }
    void MoveEntityTypeToPositionOfEntityType(const std::string& a, const std::string& b)
    {
        RECORD("MoveEntityTypeToPositionOfEntityType", a, b);
    }
    // The position arrives as a JSON number and not as a text, and is still cut to a whole number:
    // -1234.9 becomes -1234.
    void AddBookmark(const std::string& a, int64_t b, double c) { RECORD("AddBookmark", a, b, c); }
    void RemoveBookmark(const std::string& a) { RECORD("RemoveBookmark", a); }
    // The page's third value moves to the front: ["tags","x","OR NOT"] arrives as (OR NOT|tags|x).
    void AddFilterItem(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("AddFilterItem", a, b, c);
    }
    void RemoveFilterItemWithId(const std::string& a) { RECORD("RemoveFilterItemWithId", a); }
    void SaveFilterWithName(const std::string& a) { RECORD("SaveFilterWithName", a); }
    void LoadSavedFilter(const std::string& a) { RECORD("LoadSavedFilter", a); }
    void DeleteSavedFilter(const std::string& a) { RECORD("DeleteSavedFilter", a); }
    // Getters that only supply data, like this one, leave no line, so the expected lists hold just
    // the commands. GetSyncItemStatusData and ImportCsvFirstModal do record, because their
    // arguments need checking.
    std::vector<std::string> GetSavedFilters() const { return savedFilters; }
    void EditTagInAllEvents(const std::string& a, const std::string& b) { RECORD("EditTagInAllEvents", a, b); }
    void RemoveTagFromAllEvents(const std::string& a) { RECORD("RemoveTagFromAllEvents", a); }
    // The fixed result must turn up unchanged as the text of the showImportCsvSecondModal call,
    // which shows that the dispatcher passes the document's answer on to the page.
    std::string ImportCsvFirstModal(const std::string& a, bool b, bool c)
    {
        RECORD("ImportCsvFirstModal", a, b, c);
        return "Q1NW";
    }
    void ImportCsvSecondModal(const std::string& a, bool b, bool c) { RECORD("ImportCsvSecondModal", a, b, c); }
    void CreateEventsFromSyncItems(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("CreateEventsFromSyncItems", a, b, c);
    }
    void CreateSyncItemsFromEvents(const std::string& a, const std::string& b, int c)
    {
        RECORD("CreateSyncItemsFromEvents", a, b, c);
    }
    void MoveSyncItemsToParent(const std::string& a, const std::string& b, int c)
    {
        RECORD("MoveSyncItemsToParent", a, b, c);
    }
    void LinkEventAndSyncItem(const std::string& a, const std::string& b) { RECORD("LinkEventAndSyncItem", a, b); }
    void UnlinkSyncItems(const std::string& a) { RECORD("UnlinkSyncItems", a); }
    void RenameSyncItem(const std::string& a, const std::string& b) { RECORD("RenameSyncItem", a, b); }
    void IgnoreSyncItems(const std::string& a) { RECORD("IgnoreSyncItems", a); }
    void IgnoreSyncItemSubtrees(const std::string& a) { RECORD("IgnoreSyncItemSubtrees", a); }
    // Takes a list where the neighbouring commands take the comma-separated text as it is. The
    // dispatcher splits it and drops empty pieces: "S1,S2,,S3" arrives as [S1,S2,S3].
    void UpdateSyncItems(const std::vector<std::string>& a) { RECORD("UpdateSyncItems", a); }
    void TrashSyncItems(const std::string& a) { RECORD("TrashSyncItems", a); }
    void IgnoreSyncEvents(const std::string& a) { RECORD("IgnoreSyncEvents", a); }
    void UnlinkSyncEvents(const std::string& a) { RECORD("UnlinkSyncEvents", a); }
    // The order is the reverse of the page's: ["useTimeline","title","S1"] arrives as
    // (S1|title|useTimeline).
    void ChooseSyncItemResolution(const std::string& a, const std::string& b, const std::string& c)
    {
        RECORD("ChooseSyncItemResolution", a, b, c);
    }
    void ExpandedSyncItemsChanged(const std::string& a, int b) { RECORD("ExpandedSyncItemsChanged", a, b); }
    bool IsSyncProjectOpen() const { return syncProjectOpen; }
    std::string GetSyncProjectKey() { return syncProjectKey; }
    void ForgetSyncProject(const std::string& a) { RECORD("ForgetSyncProject", a); }
    std::string GetSyncProjectsData() { return "UFJPSg=="; }
    std::string GetSyncItemStatusData(const std::string& a)
    {
        RECORD("GetSyncItemStatusData", a);
        return "U1RBVA==";
    }
    void SyncUpdateAll() { RECORD("SyncUpdateAll"); }
    std::string GetSyncSettingsData() { return "U0VU"; }
    void UpdateSyncSettings(const std::string& a) { RECORD("UpdateSyncSettings", a); }
    bool CanPaste() const { return canPaste; }
    void Cut() { RECORD("Cut"); }
    void Copy() { RECORD("Copy"); }
    void Paste() { RECORD("Paste"); }
    void MakeConsecutive() { RECORD("MakeConsecutive"); }
    void MakeDependent() { RECORD("MakeDependent"); }
    void RemoveAllDependencies() { RECORD("RemoveAllDependencies"); }
    void MarkSuggestions(const std::string& a) { RECORD("MarkSuggestions", a); }
    void DeleteSuggestions(const std::string& a) { RECORD("DeleteSuggestions", a); }
    void AddTodo(const std::string& a) { RECORD("AddTodo", a); }
    void EditTodo(const std::string& a, const std::string& b) { RECORD("EditTodo", a, b); }
    // Serves both deleteTodo and deleteTodos; for the second, the ids stay one comma-separated
    // text, as in DeleteTodo(a,b).
    void DeleteTodo(const std::string& a) { RECORD("DeleteTodo", a); }
    void MarkTodo(const std::string& a, bool b) { RECORD("MarkTodo", a, b); }
    void MoveTodo(const std::string& a, int b) { RECORD("MoveTodo", a, b); }
};

// A window that records its actions and the scripts it runs, and answers OK/Cancel questions as
// the test says.
class RecordingWindow {
public:
    CallRecorder* GetDocument() { return document; }

    void ShowDocument() { RECORD("ShowDocument"); }
    void SendDocumentToPage() { RECORD("SendDocumentToPage"); }
    void PageStartedAgain() { RECORD("PageStartedAgain"); }
    void ShowWarningMessage(const std::string& a, const std::string& b) { RECORD("ShowWarningMessage", a, b); }
    // The question is recorded before the answer is given, so a cancelled action still leaves
    // proof that the user was asked.
    bool ShowOkCancelMessage(const std::string& a, const std::string& b)
    {
        RECORD("ShowOkCancelMessage", a, b);
        return answerOk;
    }
    // Plain scripts are recorded under "JS" and calls with a separate data text under "Call", so a
    // test also checks which of the two ways the dispatcher chose.
    void ExecuteJavaScript(const std::string& a) { RECORD("JS", a); }
    void CallPageFunction(const PageCall& a) { RECORD("Call", a.function, a.text); }
    void ChooseTemplate(int a, const std::string& b, bool c) { RECORD("ChooseTemplate", a, b, c); }
    void OpenExample(const std::string& a) { RECORD("OpenExample", a); }
    void OpenDocumentAtPath(const std::string& a) { RECORD("OpenDocumentAtPath", a); }
    void DeleteCustomTemplate(const std::string& a) { RECORD("DeleteCustomTemplate", a); }
    void OpenDocumentDialog() { RECORD("OpenDocumentDialog"); }
    void DispatchCommand(const std::string& a, bool b) { RECORD("DispatchCommand", a, b); }
    void HandleToolbarStateChange(const std::string& a, bool b) { RECORD("HandleToolbarStateChange", a, b); }
    void HandleToolbarTextInput(const std::string& a, const std::string& b) { RECORD("HandleToolbarTextInput", a, b); }
    void BrowseForExternalLink(const std::string& a) { RECORD("BrowseForExternalLink", a); }
    void BrowseForAttachment(const std::string& a) { RECORD("BrowseForAttachment", a); }
    void BrowseForImage(const std::string& a) { RECORD("BrowseForImage", a); }
    // A single file takes this route too: quicklookSingleFile wraps its path in a JSON list with
    // one entry and passes index 0. The path must be escaped for JSON, which the row checks with
    // quotes in the file name.
    void PreviewLinkGroup(const std::string& a, int b) { RECORD("PreviewLinkGroup", a, b); }
    void RevealExternalLink(const std::string& a) { RECORD("RevealExternalLink", a); }
    void OpenExternalLink(const std::string& a) { RECORD("OpenExternalLink", a); }
    void ExportCsvDialog(bool a, int b, bool c) { RECORD("ExportCsvDialog", a, b, c); }
    // The page mixes texts and numbers here ("-10.5", "20", 800, 600, "86400"); all but the last
    // arrive as doubles, and the last stays a text.
    void StartImageExport(double a, double b, double c, double d, const std::string& e)
    {
        RECORD("StartImageExport", a, b, c, d, e);
    }
    void StartPrint(double a, double b, double c, double d, const std::string& e, const std::string& f, double g,
                    bool h, bool i)
    {
        RECORD("StartPrint", a, b, c, d, e, f, g, h, i);
    }
    void CloseSyncBinder() { RECORD("CloseSyncBinder"); }
    void ReloadSyncBinder() { RECORD("ReloadSyncBinder"); }
    void ChangeSyncSelection(const std::string& a, bool b, bool c, const std::string& d)
    {
        RECORD("ChangeSyncSelection", a, b, c, d);
    }
    void ShowSyncContextMenu(const std::string& a, bool b, bool c, const std::string& d, const std::string& e)
    {
        RECORD("ShowSyncContextMenu", a, b, c, d, e);
    }
    void HandleSyncContextMenuItem(const std::string& a) { RECORD("HandleSyncContextMenuItem", a); }

    // Not owned. It is null until the fixture's SetUp points it at the recording document, so a
    // window used without the fixture has no document.
    CallRecorder* document = nullptr;
    std::vector<std::string> calls;
    // Answers each confirmation until a test changes it, which is why the rows in the large table
    // run through to the document.
    bool answerOk = true;
    // One of two conditions for sending the document when the page reports readyForData;
    // pageLoaded is the other.
    bool showRequested = true;
    // Starts as true so that ordinary rows find a ready page. A test of the first readyForData
    // message has to set it to false, or that message counts as a page that started again.
    bool pageReadyForData = true;
    bool pageLoaded = true;
    // While false, changes to the saved filters do not update the page's filter menu.
    bool appBuilt = true;
    // Set by the first JavascriptReady. When it is already true, the next one is taken as a
    // restarted page.
    bool scriptContextReady = false;
    // The page does not send this path with importCsvFirstModal; the dispatcher takes it from the
    // window and passes it as the first argument.
    std::string csvImportPath = "/tmp/in.csv";
};

// Keeps the log lines written while it lives.
class RecordingSystemInfo : public SystemInfo {
public:
    // Replaces the global logger and remembers the one before it. Objects of this type must end in
    // the reverse order of their creation, or the global pointer would be left on one that is
    // gone.
    RecordingSystemInfo() : previous(gSystemInfo) { gSystemInfo = this; }
    ~RecordingSystemInfo() override { gSystemInfo = previous; }
    std::string GetComputerName() override { return "test"; }
    std::string GetPlatformName() override { return "test"; }
    std::string GetAppVersion() override { return "0"; }
    void Log(const std::string& text) override { lines.push_back(text); }

    std::vector<std::string> lines;

private:
    // Only borrowed: it is put back on destruction and not deleted.
    SystemInfo* previous;
};

using Dispatcher = PageCallDispatcher<RecordingWindow>;

// GoogleTest builds a new fixture for each test, so flags and call lists start from their defaults
// and nothing carries over between tests. Within a test, the lists grow until they are cleared.
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { window.document = &document; }

    // Dispatches a call whose arguments are given as the page's bridge sends them (JSON).
    bool Send(const std::string& name, const std::string& argumentsJson)
    {
        // A failed decode is reported together with the JSON text but does not stop the dispatch.
        // The result is the dispatcher's own answer: true when the message was handled, which
        // includes messages that led to no command.
        ListValue arguments;
        EXPECT_TRUE(DecodeBridgeArguments(argumentsJson, arguments)) << argumentsJson;
        return Dispatcher::Dispatch(window, name, arguments);
    }

    // Declared before the window that points to it, so it is destroyed after the window.
    CallRecorder document;
    RecordingWindow window;
    RecordingSystemInfo log;
};

// One message and the lines it should cause on each side. An empty list is a check as well: that
// side must receive nothing.
struct DispatchRow {
    const char* name;
    const char* arguments;  // JSON, after the document id
    std::vector<std::string> document;
    std::vector<std::string> window;
};

}  // namespace

// One call per row of the table, checked against what the document and the window receive:
// argument positions, reorderings, conversions and the fixed values some rows add.
TEST_F(DispatcherTest, EveryRowReachesItsCommandWithItsArguments)
{
    // The values are chosen so that a wrong step shows. Arguments of one call mostly differ, so a
    // swap changes the line; fractions such as "99.9" show the cut to 99; and constants added by
    // the dispatcher stand in the expected line, like "name" in SortEntitiesOfType(T|name),
    // although the page sent only "T".
    const std::vector<DispatchRow> rows = {
        {"setScrollDimensions", "[1,2]", {}, {}},
        {"manageFilters", "[]", {}, {}},
        {"selectedEventsCreateNewEntityForRole", R"(["a"])", {}, {}},
        {"modalOpened", "[]", {}, {}},
        {"lastModalClosed", "[]", {}, {}},
        {"showMessageDialog", R"(["Careful"])", {}, {"ShowWarningMessage(|Careful)"}},
        {"chooseTemplate", R"([0,"Basic",true])", {}, {"ChooseTemplate(0|Basic|true)"}},
        {"chooseFile", R"([2,"ex.orvel"])", {}, {"OpenExample(ex.orvel)"}},
        {"chooseFile", R"([1,"/a/b.orvel"])", {}, {"OpenDocumentAtPath(/a/b.orvel)"}},
        {"deleteCustomTemplate", R"(["Mine"])", {}, {"DeleteCustomTemplate(Mine)"}},
        {"openFile", "[]", {}, {"OpenDocumentDialog()"}},
        {"toolbarItemClick", R"(["undo",true])", {}, {"DispatchCommand(undo|true)"}},
        {"toolbarItemStateChange", R"(["filter",false])", {}, {"HandleToolbarStateChange(filter|false)"}},
        {"toolbarItemTextInput", R"(["search","abc"])", {}, {"HandleToolbarTextInput(search|abc)"}},
        {"closeInspector", "[]", {"SetInspectorOpen(false)"}, {"JS(window.mainApp.hideInspector(1))"}},
        {"setInspectorWidth", "[320.5]", {"SetInspectorWidth(320.5)"}, {}},
        {"setSyncBinderWidth", "[300]", {"SetSyncBinderWidth(300)"}, {}},
        {"setUnitScale", R"(["86400.5"])", {"SetUnitScale(86400.5)"}, {}},
        {"setScrollPosition", R"(["-12.9","40"])", {"SetScrollPosition(-12|40)"}, {}},
        {"selectionChanged", R"(["A,B"])", {"SelectionChanged(A,B)"}, {}},
        {"setLaneCollapsedState", R"(["L",true])", {"SetLaneCollapsedState(L|true)"}, {}},
        {"setEventNodeShowMoreState", R"(["E","L",true])", {"SetEventNodeShowMoreState(E|L|true)"}, {}},
        {"setParentExpandedState", R"(["E","L",false])", {"SetParentExpandedState(E|L|false)"}, {}},
        {"setRelationshipViewFlattenTree", "[true]", {"SetRelationshipViewFlattenTree(true)"}, {}},
        {"setRelationshipViewShowOffsets", "[false]", {"SetRelationshipViewShowOffsets(false)"}, {}},
        {"setEntityColumnsState", R"(["A,B",""])", {"SetEntityColumnsState(A,B|)"}, {}},
        {"sortEntitiesOfType", R"(["T"])", {"SortEntitiesOfType(T|name)"}, {}},
        {"updateDisplaySettings", R"(["{}"])", {"UpdateDisplaySettings({})"}, {}},
        {"updateTemplate", R"(["{\"t\":1}"])", {"UpdateTemplate({\"t\":1})"}, {}},
        {"addEvent", R"(["T","red","P",true,"2020","1 day","{}"])", {"AddEvent(T|red|P|true|2020|1 day|{})"}, {}},
        {"findAndReplace",
         R"(["a","b",true,false,true,false,true])",
         {"FindAndReplace(a|b|true|false|true|false|true)"},
         {}},
        {"embedSelectedEventsInNewParentEvent",
         R"(["T","blue","P"])",
         {"EmbedSelectedEventsInNewParentEvent(T|blue|P)"},
         {}},
        {"moveEventWithIdToTimestamp", R"(["E","1500.7",3])", {"MoveEventWithIdToTimestamp(E|1500|3)"}, {}},
        {"resizeEventWithIdToEndTimestamp", R"(["E","-7.5",2])", {"ResizeEventWithIdToEndTimestamp(E|-7|2)"}, {}},
        {"moveEventsWithIdsBySpan",
         R"(["A,B","1","2","3","4","5","6","-7"])",
         {"MoveEventsWithIdsBySpan(A,B|span 1 2 3 4 5 6 -7)"},
         {}},
        {"resizeEventsWithIdsBySpan",
         R"(["A","0","0","0","1.9","0","0","0"])",
         {"ResizeEventsWithIdsBySpan(A|span 0 0 0 1 0 0 0)"},
         {}},
        {"moveSelectedEventsByDuration", R"(["2 days"])", {"MoveSelectedEventsByDuration(2 days)"}, {}},
        {"moveEventsWithIdsByValue", R"(["A",2.5])", {"MoveEventsWithIdsByValue(A|2.5)"}, {}},
        {"resizeEventsWithIdsByValue", R"(["A",3])", {"ResizeEventsWithIdsByValue(A|3)"}, {}},
        {"moveEventsWithIdsToLane", R"(["A","L"])", {"MoveEventsWithIdsToLane(A|L)"}, {}},
        {"copyEventsWithIdsToLane", R"(["A","L"])", {"CopyEventsWithIdsToLane(A|L)"}, {}},
        {"moveEventsWithIdsToParent", R"(["A","P",true])", {"MoveEventsWithIdsToParent(A|P|true)"}, {}},
        {"setSelectedEventsTitle", R"(["A","New"])", {"SetSelectedEventsTitle(A|New)"}, {}},
        {"setSelectedEventsColor", R"(["A","green"])", {"SetSelectedEventsColor(A|green)"}, {}},
        {"setSelectedEventsParent", R"(["A","P",false])", {"SetSelectedEventsParent(A|P|false)"}, {}},
        {"selectedEventsValueChanged", R"(["A","1","Prop"])", {"SelectedEventsValueChanged(A|1|Prop)"}, {}},
        {"selectedEventsRangePositionChanged",
         R"(["A","99.9",4,"R"])",
         {"SelectedEventsRangePositionChanged(A|99|4|R)"},
         {}},
        {"selectedEventsRangeEndPositionChanged",
         R"(["A","100",4,"R"])",
         {"SelectedEventsRangeEndPositionChanged(A|100|4|R)"},
         {}},
        {"selectedEventsRangeSpanChanged", R"(["A","3 days","R"])", {"SelectedEventsRangeSpanChanged(A|3 days|R)"}, {}},
        {"selectedEventsAddPredecessor", R"(["A","O","1 day",true,"R"])", {"AddPredecessor(A|O|1 day|true|R)"}, {}},
        {"selectedEventsAddSuccessor", R"(["A","O","",false,"R"])", {"AddSuccessor(A|O||false|R)"}, {}},
        {"selectedEventsEditPredecessor",
         R"(["A","Old","New","2 days",true,"R"])",
         {"EditPredecessor(A|Old|New|2 days|true|R)"},
         {}},
        {"selectedEventsEditSuccessor", R"(["A","Old","New","",false,"R"])", {"EditSuccessor(A|Old|New||false|R)"}, {}},
        {"selectedEventsRemovePredecessor", R"(["A","O","R"])", {"RemovePredecessor(A|O|R)"}, {}},
        {"selectedEventsRemoveSuccessor", R"(["A","O","R"])", {"RemoveSuccessor(A|O|R)"}, {}},
        {"selectedEventsAddRelationship", R"(["A","Ent","Role",1])", {"AddRelationship(A|Ent|Role|1)"}, {}},
        {"selectedEventsAddRelationshipToNewEntity",
         R"(["A","Zoe","Role",1])",
         {"AddRelationshipToNewEntity(A|Zoe|Role|1)"},
         {"ShowOkCancelMessage(Add New Entity?|Are you sure you want to add a new entity called 'Zoe'?)"}},
        {"selectedEventsRemoveRelationship", R"(["A","Ent"])", {"RemoveRelationship(A|Ent)"}, {}},
        {"selectedEventsAddTags", R"(["A","x, y"])", {"AddTags(A|x, y)"}, {}},
        {"selectedEventsRemoveTag", R"(["A","x"])", {"RemoveTag(A|x)"}, {}},
        {"selectedEventsAddExternalLink",
         R"(["A","C:\\docs\\a.txt","Doc"])",
         {"AddExternalLink(A|C:/docs/a.txt|Doc)"},
         {}},
        {"selectedEventsEditExternalLink",
         R"(["A","K","\\\\server\\x","D"])",
         {"EditExternalLink(A|K|//server/x|D)"},
         {}},
        {"selectedEventsRemoveExternalLink", R"(["A","K"])", {"RemoveExternalLink(A|K)"}, {}},
        {"selectedEventsRenameAttachment", R"(["A","K","new.pdf"])", {"RenameAttachment(A|K|new.pdf)"}, {}},
        {"selectedEventsRemoveAttachment", R"(["A","K"])", {"RemoveAttachment(A|K)"}, {}},
        {"selectedEventsRemoveImage", R"(["A"])", {"RemoveImage(A)"}, {}},
        {"selectedEventsRemoveSyncLinkForProject", R"(["A","P1"])", {"RemoveSyncLinkForProject(A|P1)"}, {}},
        {"selectedEventsBrowseExternalLink", R"(["A"])", {}, {"BrowseForExternalLink(A)"}},
        {"selectedEventsBrowseForAttachment", R"(["A"])", {}, {"BrowseForAttachment(A)"}},
        {"selectedEventsBrowseForImage", R"(["A"])", {}, {"BrowseForImage(A)"}},
        {"quicklookExternalLinkGroup",
         R"(["[{\"filepath\":\"/a\"}]",1])",
         {},
         {"PreviewLinkGroup([{\"filepath\":\"/a\"}]|1)"}},
        {"quicklookSingleFile",
         R"(["/x/\"q\".png","ignored"])",
         {},
         {"PreviewLinkGroup([{\"filepath\":\"/x/\\\"q\\\".png\"}]|0)"}},
        {"revealExternalLink", R"(["/a"])", {}, {"RevealExternalLink(/a)"}},
        {"openExternalLink", R"(["https://x.test",true])", {}, {"OpenExternalLink(https://x.test)"}},
        {"addEntity",
         R"(["Ann","Type","Ev","2 years",true,"2000"])",
         {"AddEntity(Ann|Type|false||Ev|2 years|true|2000)"},
         {}},
        {"setEntityName", R"(["Bob","E1"])", {"SetEntityName(E1|Bob)"}, {}},
        {"setEntityNotes", R"(["Notes","E1"])", {"SetEntityNotes(E1|Notes)"}, {}},
        {"setEntityColor", R"(["red","E1"])", {"SetEntityColor(E1|red)"}, {}},
        {"setEntityCreateEvent", R"(["Ev","1 day",true,"E1"])", {"SetEntityCreateEvent(E1|Ev|1 day|true)"}, {}},
        {"setEntityDestroyEvent", R"(["Ev","",false,"E1"])", {"SetEntityDestroyEvent(E1|Ev||false)"}, {}},
        {"removeEntityCreateEvent", R"(["E1"])", {"RemoveEntityCreateEvent(E1)"}, {}},
        {"removeEntityDestroyEvent", R"(["E1"])", {"RemoveEntityDestroyEvent(E1)"}, {}},
        {"setEntityCreatePosition", R"(["2001","E1"])", {"SetEntityCreatePosition(E1|2001)"}, {}},
        {"setEntityDestroyPosition", R"(["","E1"])", {"SetEntityDestroyPosition(E1|)"}, {}},
        {"removeEntity",
         R"(["E1"])",
         {"RemoveEntity(E1)"},
         {"ShowOkCancelMessage(Delete Entity?|Are you sure you want to delete this entity?)"}},
        {"moveEntityToPositionOfEntity", R"(["E1","E2"])", {"MoveEntityToPositionOfEntity(E1|E2)"}, {}},
        {"moveEntityTypeToPositionOfEntityType", R"(["T1","T2"])", {"MoveEntityTypeToPositionOfEntityType(T1|T2)"}, {}},
        {"addBookmark", R"(["Mark",-1234.9,86400])", {"AddBookmark(Mark|-1234|86400)"}, {}},
        {"removeBookmark",
         R"(["B1"])",
         {"RemoveBookmark(B1)"},
         {"ShowOkCancelMessage(Delete Bookmark?|Are you sure you want to remove the bookmark?)"}},
        {"addFilterItem", R"(["tags","x","OR NOT"])", {"AddFilterItem(OR NOT|tags|x)"}, {}},
        {"removeFilterItemWithId", R"(["F1"])", {"RemoveFilterItemWithId(F1)"}, {}},
        {"saveFilterWithName",
         R"(["Mine"])",
         {"SaveFilterWithName(Mine)"},
         {"Call(window.mainApp.configureManageFilterMenu|W10=)"}},
        {"loadSavedFilter",
         R"(["Mine"])",
         {"LoadSavedFilter(Mine)"},
         {"Call(window.mainApp.configureManageFilterMenu|W10=)"}},
        {"deleteSavedFilter",
         R"(["Mine"])",
         {"DeleteSavedFilter(Mine)"},
         {"Call(window.mainApp.configureManageFilterMenu|W10=)"}},
        {"editTagInAllEvents", R"(["new","old"])", {"EditTagInAllEvents(new|old)"}, {}},
        {"removeTagFromAllEvents", R"(["old"])", {"RemoveTagFromAllEvents(old)"}, {}},
        {"importCsvFirstModal",
         "[true,false]",
         {"ImportCsvFirstModal(/tmp/in.csv|true|false)"},
         {"Call(window.mainApp.showImportCsvSecondModal|Q1NW)"}},
        {"importCsvSecondModal", R"(["[]",true,false])", {"ImportCsvSecondModal([]|true|false)"}, {}},
        {"exportCsv", "[false,2,true]", {}, {"ExportCsvDialog(false|2|true)"}},
        {"exportImage", R"(["-10.5","20",800,600,"86400"])", {}, {"StartImageExport(-10.5|20|800|600|86400)"}},
        {"printWithSettings",
         R"(["1","2",3,4,"5","dark",90,true,false])",
         {},
         {"StartPrint(1|2|3|4|5|dark|90|true|false)"}},
        {"closeSyncBinder", "[]", {}, {"CloseSyncBinder()"}},
        {"reloadSyncBinder", "[]", {}, {"ReloadSyncBinder()"}},
        {"createEventsFromSyncItems", R"(["S1,S2","2020","L"])", {"CreateEventsFromSyncItems(S1,S2|2020|L)"}, {}},
        {"createSyncItemsFromEvents", R"(["A","S",2])", {"CreateSyncItemsFromEvents(A|S|2)"}, {}},
        {"moveSyncItemsToParent", R"(["S1","S",0])", {"MoveSyncItemsToParent(S1|S|0)"}, {}},
        {"linkEventAndSyncItem", R"(["E","S"])", {"LinkEventAndSyncItem(E|S)"}, {}},
        {"unlinkSyncItems", R"(["S1,S2"])", {"UnlinkSyncItems(S1,S2)"}, {}},
        {"renameSyncItem", R"(["S1","Title"])", {"RenameSyncItem(S1|Title)"}, {}},
        {"ignoreSyncItems", R"(["S1"])", {"IgnoreSyncItems(S1)"}, {}},
        {"ignoreSyncItemSubtrees", R"(["S1"])", {"IgnoreSyncItemSubtrees(S1)"}, {}},
        {"updateSyncItems", R"(["S1,S2,,S3"])", {"UpdateSyncItems([S1,S2,S3])"}, {}},
        {"trashSyncItems", R"(["S1"])", {"TrashSyncItems(S1)"}, {}},
        {"ignoreSyncEvents", R"(["A"])", {"IgnoreSyncEvents(A)"}, {}},
        {"unlinkSyncEvents", R"(["A"])", {"UnlinkSyncEvents(A)"}, {}},
        {"chooseSyncItemResolution",
         R"(["useTimeline","title","S1"])",
         {"ChooseSyncItemResolution(S1|title|useTimeline)"},
         {}},
        {"removeSyncLinkForProject", R"(["A","P1"])", {"RemoveSyncLinkForProject(A|P1)"}, {}},
        {"expandedSyncItemsChanged", R"(["S1,S2",1])", {"ExpandedSyncItemsChanged(S1,S2|1)"}, {}},
        {"showSyncItemStatus",
         R"(["S1"])",
         {"GetSyncItemStatusData(S1)"},
         {"Call(window.mainApp.showSyncItemStatusModal|U1RBVA==)"}},
        {"syncUpdateAll", "[]", {"SyncUpdateAll()"}, {}},
        {"showSyncSettings", "[]", {}, {"Call(window.mainApp.showSyncSettingsModal|U0VU)"}},
        {"updateSyncSettings", R"(["{}"])", {"UpdateSyncSettings({})"}, {}},
        {"changeSyncItemSelection",
         R"(["S1",true,false,"modified"])",
         {},
         {"ChangeSyncSelection(S1|true|false|modified)"}},
        {"showSyncContextMenu",
         R"(["S1",false,true,"new","2020"])",
         {},
         {"ShowSyncContextMenu(S1|false|true|new|2020)"}},
        {"syncContextMenuItemClicked", R"(["Rename"])", {}, {"HandleSyncContextMenuItem(Rename)"}},
        {"markSuggestions", R"(["a,b"])", {"MarkSuggestions(a,b)"}, {}},
        {"deleteSuggestions", R"(["a,b"])", {"DeleteSuggestions(a,b)"}, {}},
        {"addTodo", R"(["Call Ann"])", {"AddTodo(Call Ann)"}, {}},
        {"editTodo", R"(["t1","Call Bob"])", {"EditTodo(t1|Call Bob)"}, {}},
        {"deleteTodo", R"(["t1"])", {"DeleteTodo(t1)"}, {}},
        {"deleteTodos", R"(["a,b"])", {"DeleteTodo(a,b)"}, {}},
        {"markTodo", R"(["t1",true])", {"MarkTodo(t1|true)"}, {}},
        {"moveTodo", R"(["t1",3])", {"MoveTodo(t1|3)"}, {}},
    };
    for (const DispatchRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Both lists are emptied for each row, so a call left from one row cannot satisfy or spoil
        // the next.
        document.calls.clear();
        window.calls.clear();
        // Puts the document id 7 in front: "[1,2]" becomes "[7,1,2]". An empty list needs its own
        // case, because joining it the same way would give "[7,]", which is not valid JSON.
        const std::string arguments =
            std::string(row.arguments) == "[]" ? "[7]" : "[7," + std::string(row.arguments).substr(1);
        EXPECT_TRUE(Send(row.name, arguments));
        EXPECT_EQ(document.calls, row.document);
        EXPECT_EQ(window.calls, row.window);
    }
    // An unknown name writes a log line, so an empty log confirms that the dispatcher knows each
    // name, including the rows that expect no call at all.
    EXPECT_TRUE(log.lines.empty());
}

// The page's life messages, the calls without a document id and the names the window leaves to
// others.
TEST_F(DispatcherTest, LifeMessagesEmptyListsAndUnknownNames)
{
    // These two messages are accepted without a document id. Only the first leads to a window
    // action; the error message is handled and has no recorded effect.
    EXPECT_TRUE(Send("JavascriptReady", "[]"));
    EXPECT_TRUE(Send("javascriptErrorOccurred", "[]"));
    EXPECT_EQ(window.calls, std::vector<std::string>{"ShowDocument()"});

    // Without the document id nothing is read or logged, whatever the name.
    EXPECT_FALSE(Send("manageFilters", "[]"));
    // This name is in the table, yet without the id it is refused just like one the dispatcher
    // leaves to others, and without a log line.
    EXPECT_FALSE(Send("setEntityName", "[]"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(document.calls.empty());

    // The last name differs from a known one only in its first letter, which shows that names are
    // compared with case.
    for (const char* name : {"onboardingSequenceComplete", "exportSetupComplete", "installNow", "SetEntityName"}) {
        SCOPED_TRACE(name);
        log.lines.clear();
        EXPECT_FALSE(Send(name, R"([7,"x"])"));
        // ASSERT and not EXPECT, because the next line reads element 0 and must not run on an
        // empty list.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Unknown Message: " + std::string(name) + ". Cannot process message");
    }
    EXPECT_TRUE(document.calls.empty());

    log.lines.clear();
    EXPECT_TRUE(Send("consoleLog", R"([7,"hello"])"));
    // Slider changes count as handled but only leave a log line. It names the item and not the
    // value, so the 5 does not appear.
    EXPECT_TRUE(Send("toolbarItemSliderChange", R"([7,"zoom",5])"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "Javascript Log: hello");
    EXPECT_EQ(log.lines[1], "Unhandled Toolbar Slider Change: zoom");
}

// "readyForData" marks the page ready and sends the document only once the page has loaded and
// the document was asked for.
TEST_F(DispatcherTest, ReadyForDataSendsTheDocumentOnlyWhenLoadedAndRequested)
{
    // The first two fields are set on the window; the third tells whether one SendDocumentToPage
    // is expected.
    struct Case {
        bool loaded;
        bool requested;
        bool sends;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        window.calls.clear();
        // Dispatching readyForData sets this flag, so it has to be cleared for each case.
        // Otherwise the second round would look like a restarted page and record an extra
        // PageStartedAgain.
        window.pageReadyForData = false;
        window.pageLoaded = c.loaded;
        window.showRequested = c.requested;
        EXPECT_TRUE(Send("readyForData", "[7]"));
        // The page is marked ready even when nothing is sent, so the two effects are checked
        // apart.
        EXPECT_TRUE(window.pageReadyForData);
        EXPECT_EQ(window.calls.size(), c.sends ? 1u : 0u);
    }
}

// Each page announces its script context and its bundle once; a second announcement of either is
// a page that started again, before the announcement is handled as usual.
TEST_F(DispatcherTest, AnnouncingAgainIsAPageThatStartedAgain)
{
    // Only this flag needs clearing for a first announcement, since scriptContextReady already
    // starts as false.
    window.pageReadyForData = false;
    struct Step {
        const char* name;
        const char* arguments;
        std::vector<std::string> calls;
    };
    // The steps build on each other. The first two are first announcements, so no restart is
    // reported; the last two find their flag already set and report the restart before the usual
    // action. The recording window does not clear the flags on a restart, so the fourth step still
    // finds scriptContextReady set by the first.
    const Step steps[] = {
        {"JavascriptReady", "[]", {"ShowDocument()"}},
        {"readyForData", "[7]", {"SendDocumentToPage()"}},
        {"readyForData", "[7]", {"PageStartedAgain()", "SendDocumentToPage()"}},
        {"JavascriptReady", "[]", {"PageStartedAgain()", "ShowDocument()"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Only the recorded lines are cleared. Resetting the window's flags here would turn each
        // step into a first announcement.
        window.calls.clear();
        EXPECT_TRUE(Send(step.name, step.arguments));
        EXPECT_EQ(window.calls, step.calls);
        EXPECT_TRUE(window.scriptContextReady);
    }
}

// A confirmation answered Cancel leaves the document as it was.
TEST_F(DispatcherTest, CancelledConfirmationsChangeNothing)
{
    window.answerOk = false;
    // These arguments already hold the document id 7, unlike those in the large table, and go to
    // Send unchanged. The two expected lists stay empty and are not read.
    const DispatchRow rows[] = {
        {"removeEntity", R"([7,"E1"])", {}, {}},
        {"removeBookmark", R"([7,"B1"])", {}, {}},
        {"selectedEventsAddRelationshipToNewEntity", R"([7,"A","Zoe","Role",1])", {}, {}},
        {"forgetSyncProject", R"([7,"/p/Book.scriv"])", {}, {}},
    };
    for (const DispatchRow& row : rows) {
        SCOPED_TRACE(row.name);
        window.calls.clear();
        // A cancelled question still counts as a handled message.
        EXPECT_TRUE(Send(row.name, row.arguments));
        EXPECT_TRUE(document.calls.empty());
        // The question must be the only window call. For forgetSyncProject this also means that
        // the sync manager is not refreshed after Cancel.
        ASSERT_EQ(window.calls.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(window.calls[0].rfind("ShowOkCancelMessage(", 0), 0u);
    }
}

// Covers both ways through forgetSyncProject: a warning without a question for the open project,
// and a question followed by the deletion and a refresh of the manager for another one.
TEST_F(DispatcherTest, ForgetSyncProjectRefusesTheOpenProjectAndOtherwiseAsks)
{
    document.syncProjectOpen = true;
    document.syncProjectKey = "/p/Book.scriv";
    // The path differs from the open project's key only in upper and lower case and must still
    // count as the same project.
    EXPECT_TRUE(Send("forgetSyncProject", R"([7,"/P/BOOK.scriv"])"));
    EXPECT_EQ(window.calls, std::vector<std::string>{"ShowWarningMessage(Sync Project Open|You must close the sync "
                                                     "project before erasing sync information)"});
    EXPECT_TRUE(document.calls.empty());

    window.calls.clear();
    // The project is still open here; the request goes through because the path names another one.
    EXPECT_TRUE(Send("forgetSyncProject", R"([7,"/p/Other.scriv"])"));
    EXPECT_EQ(document.calls, std::vector<std::string>{"ForgetSyncProject(/p/Other.scriv)"});
    // The page gets the new project data after the question was answered, carried by the fixed
    // text that GetSyncProjectsData returns.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"ShowOkCancelMessage(Erase Sync Data?|Warning: Project syncing information "
                                        "cannot be recovered once deleted.\nAre you sure you want to forget about "
                                        "this project)",
                                        "Call(window.mainApp.updateSyncManagerModal|UFJPSg==)"}));
}

// Number texts are read by the prefix rule and never by the locale; a text without a finite
// number gives the scroll position the smallest 64-bit value (the document then keeps its own)
// and makes every other row do nothing.
TEST_F(DispatcherTest, NumberTextsWithoutAUsableNumber)
{
    struct Case {
        const char* text;
        const char* scroll;     // what SetScrollPosition receives as x
        const char* timestamp;  // what the move receives, or null for no call
    };
    // "1e400" is too large for a double, and "1e19" and "9223372036854775808" are too large for 64
    // bits, whose maximum ends in 807. Leading blanks are skipped and reading stops at the first
    // character that does not fit: "\t-3.99e2x" gives -399 and "2,5" gives 2. The last case is a
    // real number that equals the fallback, so unlike the others with that scroll value it must
    // still move the event.
    const Case cases[] = {
        {"inf", "-9223372036854775808", nullptr},
        {"Infinity", "-9223372036854775808", nullptr},
        {"nan", "-9223372036854775808", nullptr},
        {"NaN", "-9223372036854775808", nullptr},
        {"1e400", "-9223372036854775808", nullptr},
        {"1e19", "-9223372036854775808", nullptr},
        {"9223372036854775808", "-9223372036854775808", nullptr},
        {"", "-9223372036854775808", nullptr},
        {"abc", "-9223372036854775808", nullptr},
        {" 12abc", "12", "12"},
        {"\t-3.99e2x", "-399", "-399"},
        {"2,5", "2", "2"},
        {"+7", "7", "7"},
        {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
    };
    // Puts the process locale back when the test ends, also when an ASSERT leaves it early, so
    // later tests do not run under the German one.
    struct LocaleGuard {
        // Copied into a string because the text setlocale returns may be overwritten by the next
        // call to it.
        std::string saved = std::setlocale(LC_ALL, nullptr);
        ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
    } guard;
    // The German locale uses a comma as its decimal sign, so a reader that followed the locale
    // would take "2,5" as 2.5. The locale has to be installed on the machine; otherwise the ASSERT
    // below ends the test.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " [" + c.text + "]");
            Json::Value text(c.text);
            // The writer adds the quotes and escapes characters such as the tab. It also ends its
            // output with a line break, which the next line cuts off.
            const std::string quoted = Json::FastWriter().write(text);
            const std::string value = quoted.substr(0, quoted.size() - 1);
            document.calls.clear();
            EXPECT_TRUE(Send("setScrollPosition", "[7," + value + ",\"5\"]"));
            EXPECT_EQ(document.calls, std::vector<std::string>{"SetScrollPosition(" + std::string(c.scroll) + "|5)"});

            document.calls.clear();
            EXPECT_TRUE(Send("moveEventWithIdToTimestamp", "[7,\"E\"," + value + ",1]"));
            // Three rows share the expectation, so the rule is checked for a plain timestamp, for
            // a range position and for one part of a span. In the span, one unusable part among
            // seven is enough to drop the whole call.
            EXPECT_TRUE(Send("selectedEventsRangePositionChanged", "[7,\"E\"," + value + ",1,\"R\"]"));
            EXPECT_TRUE(Send("moveEventsWithIdsBySpan", "[7,\"E\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"," + value + "]"));
            if (c.timestamp == nullptr) {
                EXPECT_TRUE(document.calls.empty());
            } else {
                const std::string t = c.timestamp;
                EXPECT_EQ(document.calls,
                          (std::vector<std::string>{"MoveEventWithIdToTimestamp(E|" + t + "|1)",
                                                    "SelectedEventsRangePositionChanged(E|" + t + "|1|R)",
                                                    "MoveEventsWithIdsBySpan(E|span 0 0 0 0 0 0 " + t + ")"}));
            }
        }
        // The unit scale keeps its fraction; "2,5" is 2 here too.
        document.calls.clear();
        EXPECT_TRUE(Send("setUnitScale", R"([7,"2,5"])"));
        EXPECT_TRUE(Send("setUnitScale", R"([7,"0.25"])"));
        EXPECT_TRUE(Send("setUnitScale", R"([7,"nan"])"));
        EXPECT_TRUE(Send("exportImage", R"([7,"inf","0",1,1,"1"])"));
        // The first two texts give a call each, with the fraction of 0.25 kept. "nan" leaves the
        // scale alone, so no third call is listed.
        EXPECT_EQ(document.calls, (std::vector<std::string>{"SetUnitScale(2)", "SetUnitScale(0.25)"}));
    }
    // A bookmark's double timestamp outside 64 bits adds nothing.
    document.calls.clear();
    // Here the timestamp is a JSON number, finite but far beyond 64 bits. Converting such a double
    // to an integer is undefined in C++, so the range has to be checked before the conversion.
    EXPECT_TRUE(Send("addBookmark", R"([7,"M",1e300,1])"));
    EXPECT_TRUE(document.calls.empty());
}

// The filter menu gets the saved names as JSON; names holding quotes and backslashes must come
// back from the page's JSON.parse as they were saved.
TEST_F(DispatcherTest, SavedFilterNamesSurviveThePagesJsonParse)
{
    // Picked for what breaks easily on the way: quotes, a backslash at the very end, a tab,
    // letters outside ASCII, and the bytes E2 80 A8, which are the line separator U+2028 in UTF-8.
    document.savedFilters = {"Plain", "Say \"hi\"", "C:\\temp\\", "tab\there", "Zoë ☃ \xE2\x80\xA8", "what?"};
    EXPECT_TRUE(Send("loadSavedFilter", R"([7,"Plain"])"));
    ASSERT_EQ(window.calls.size(), 1u);
    const std::string& call = window.calls[0];
    const std::string prefix = "Call(window.mainApp.configureManageFilterMenu|";
    ASSERT_EQ(call.rfind(prefix, 0), 0u) << call;
    // Takes what lies between the prefix and the closing bracket that CallLine adds; the 1 is that
    // bracket.
    const std::string base64 = call.substr(prefix.size(), call.size() - prefix.size() - 1);
    // Node decodes the Base64 text and parses the JSON, so the comparison uses a real JavaScript
    // parser and not the library that may have written the text.
    const Json::Value calls = RunScriptsInNode(
        {"window.mainApp.names(JSON.parse(Buffer.from('" + base64 + "', 'base64').toString('utf8')));"});
    ASSERT_TRUE(calls.isArray());
    // The first index selects the script, the second the first call it made, and entry 2 of that
    // record holds the argument the page function received.
    const Json::Value names = calls[0][0][2];
    // Stops the test on a different count, since the loop uses the same index for both lists.
    ASSERT_EQ(names.size(), document.savedFilters.size());
    for (Json::ArrayIndex i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i].asString(), document.savedFilters[i]);

    // Not before the page is ready.
    window.calls.clear();
    window.appBuilt = false;
    // The message is still handled while the page is not built; only the menu update is left out.
    EXPECT_TRUE(Send("loadSavedFilter", R"([7,"Plain"])"));
    EXPECT_TRUE(window.calls.empty());
    window.appBuilt = true;
    document.savedFilters.clear();
    // With no names left, the page is sent an empty list and not skipped, so the deleted name
    // disappears from its menu.
    EXPECT_TRUE(Send("deleteSavedFilter", R"([7,"Plain"])"));
    EXPECT_EQ(window.calls.back(), "Call(window.mainApp.configureManageFilterMenu|W10=)");
}

// The default context menu as the page parses it: entries, separators and which are disabled.
TEST_F(DispatcherTest, DefaultContextMenuEnablesByCountAndPaste)
{
    struct Case {
        int count;
        bool canPaste;
        // "1" for a disabled entry, "0" for an enabled one, "-" for a separator.
        const char* states;
    };
    // Each string has one character per entry of the names list below. With a count of 1 the two
    // entries at positions 10 and 11, consecutive and dependent, stay disabled, and a count of 2
    // enables them. Paste, at position 2, is enabled only in the case where canPaste is true. With
    // a count of 0, each entry is disabled.
    const Case cases[] = {
        {0, false, "111-11-11-1111"},
        {1, true, "000-00-00-1100"},
        {2, false, "001-00-00-0000"},
    };
    // The order is part of the check, as it must match both the menu and the state strings
    // position by position.
    const char* const names[] = {"Cut",
                                 "Copy",
                                 "Paste",
                                 "-",
                                 "Show Event Details",
                                 "Hide Event Details",
                                 "-",
                                 "Expand Parent Events",
                                 "Collapse Parent Events",
                                 "-",
                                 "Make Events Consecutive",
                                 "Make Events Dependent",
                                 "Remove Event Dependencies",
                                 "Embed in New Parent Event"};
    // The scripts are collected first and run in Node together, so result i belongs to case i.
    std::vector<std::string> scripts;
    for (const Case& c : cases) {
        window.calls.clear();
        document.canPaste = c.canPaste;
        EXPECT_TRUE(Send("showDefaultContextMenu", "[7," + std::to_string(c.count) + "]"));
        ASSERT_EQ(window.calls.size(), 1u);
        const std::string& call = window.calls[0];
        ASSERT_EQ(call.rfind("JS(window.mainApp.renderDefaultContextMenu('", 0), 0u);
        // Strips the recorder's wrapping to get the script back: 3 characters for "JS(" in front
        // and 1 for the closing bracket, 4 in all.
        scripts.push_back(call.substr(3, call.size() - 4));
    }
    const Json::Value calls = RunScriptsInNode(scripts);
    ASSERT_TRUE(calls.isArray());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].count);
        Json::Value menu;
        // The page function receives the menu as a JSON text, so what comes back from Node is a
        // string that needs parsing a second time.
        std::istringstream stream(calls[static_cast<Json::ArrayIndex>(i)][0][2].asString());
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &menu, nullptr));
        // The loop indexes the names and the state strings by menu position, so a menu of another
        // length must end the test here.
        ASSERT_EQ(menu.size(), 14u);
        for (Json::ArrayIndex e = 0; e < menu.size(); ++e) {
            EXPECT_EQ(menu[e]["name"].asString(), names[e]);
            const char state = cases[i].states[e];
            // A separator holds its name and nothing else, so it must not carry a "disabled"
            // member.
            if (state == '-')
                EXPECT_EQ(menu[e].size(), 1u);
            else
                EXPECT_EQ(menu[e]["disabled"].asBool(), state == '1');
        }
    }
}

// Checks where each entry of the default menu leads: the editing entries go to the document, while
// those that change the view or open a dialog run a script in the page. Items are matched by their
// exact label.
TEST_F(DispatcherTest, DefaultContextMenuEntriesReachTheirActions)
{
    struct Case {
        const char* item;
        std::vector<std::string> document;
        std::vector<std::string> window;
    };
    // The last two items are no commands: "cut" fails on its lower case c and "-" is the
    // separator. Both still count as handled and do nothing, as does Paste while canPaste is
    // false.
    const Case cases[] = {
        {"Cut", {"Cut()"}, {}},
        {"Copy", {"Copy()"}, {}},
        {"Paste", {}, {}},  // the clipboard holds nothing
        {"Show Event Details", {}, {"JS(window.mainApp.showSelectedEventDetails())"}},
        {"Hide Event Details", {}, {"JS(window.mainApp.hideSelectedEventDetails())"}},
        {"Expand Parent Events", {}, {"JS(window.mainApp.expandSelectedParentEvents())"}},
        {"Collapse Parent Events", {}, {"JS(window.mainApp.collapseSelectedParentEvents())"}},
        {"Make Events Consecutive", {"MakeConsecutive()"}, {}},
        {"Make Events Dependent", {"MakeDependent()"}, {}},
        {"Remove Event Dependencies", {"RemoveAllDependencies()"}, {}},
        {"Embed in New Parent Event", {}, {"JS(window.mainApp.showEmbedInNewParentModal())"}},
        {"cut", {}, {}},
        {"-", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        document.calls.clear();
        window.calls.clear();
        Json::Value item(c.item);
        // The line break the writer adds may stay this time, because JSON allows white space
        // before the closing bracket.
        EXPECT_TRUE(Send("defaultContextMenuItemClicked", "[7," + Json::FastWriter().write(item) + "]"));
        EXPECT_EQ(document.calls, c.document);
        EXPECT_EQ(window.calls, c.window);
    }
    document.calls.clear();
    document.canPaste = true;
    EXPECT_TRUE(Send("defaultContextMenuItemClicked", R"([7,"Paste"])"));
    EXPECT_EQ(document.calls, std::vector<std::string>{"Paste()"});
}

// A user template is written into the templates folder only: names that would leave it or hide
// the file are refused.
TEST_F(DispatcherTest, CustomTemplateNamesStayInTheTemplatesFolder)
{
    // Static because the global pointer set below keeps pointing at this object after the test has
    // ended; a local one would leave it dangling. The check below keeps a repeated run in the same
    // process from building a second one.
    static std::unique_ptr<OVGTKPlatformServices> platform;
    if (!platform) {
        std::string pattern = (fs::temp_directory_path() / "orvel-window-XXXXXX").string();
        // mkdtemp writes the folder's real name over the six X characters, so it needs the
        // string's own writable buffer, and the pattern then holds the path. XDG_DATA_HOME is set
        // to it before the services object exists, which keeps the test out of the user's own data
        // folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
        platform = std::make_unique<OVGTKPlatformServices>();
        gPlatformServices = platform.get();
    }
    const std::string folder = gPlatformServices->GetAppDataPath("CustomTemplates");
    EXPECT_TRUE(Send("saveCustomTemplate", R"([7,"{}","My Plan v2"])"));
    // The page sends the content first and the name second; the dispatcher turns the name into a
    // full path with ".xml" at the end. Spaces inside a name are allowed.
    EXPECT_EQ(document.calls, std::vector<std::string>{"SaveCustomTemplate({}|" + folder + "/My Plan v2.xml)"});
    EXPECT_EQ(folder.find('\\'), std::string::npos);

    // A write that failed is told with the writer's message; a text that was not JSON is not.
    window.calls.clear();
    // Any code other than 0 makes the recorder report a failed write. The message text must reach
    // the user unchanged, after the fixed title.
    document.saveError = {7, "Could not write file: " + folder + "/Locked.xml", {}};
    EXPECT_TRUE(Send("saveCustomTemplate", R"([7,"{}","Locked"])"));
    EXPECT_EQ(window.calls, std::vector<std::string>{"ShowWarningMessage(Error Saving File: |Could not write file: " +
                                                     folder + "/Locked.xml)"});
    window.calls.clear();
    document.saveError = {};
    // The save now returns false with code 0, so the dispatcher has to look at the code and not
    // only at the result to decide whether to warn.
    document.saveRefused = true;
    EXPECT_TRUE(Send("saveCustomTemplate", R"([7,"not json","Plain"])"));
    EXPECT_TRUE(window.calls.empty());
    document.saveRefused = false;

    // Covers a step to the parent folder, both kinds of slash, a colon as in a drive letter, a
    // leading dot, the empty name and two control characters.
    for (const char* name : {"../evil", "a/b", "a\\b", "C:x", ".hidden", "", "line\nbreak", "nul\x01"}) {
        SCOPED_TRACE(name);
        document.calls.clear();
        Json::Value text(name);
        // The writer escapes the control characters, so the argument list stays valid JSON and the
        // dispatcher gets them as real characters after decoding. A refused name still counts as a
        // handled message.
        EXPECT_TRUE(Send("saveCustomTemplate", "[7,\"{}\"," + Json::FastWriter().write(text) + "]"));
        // The refusal happens before the document is asked to save, so no path is ever built from
        // such a name and handed on.
        EXPECT_TRUE(document.calls.empty());
    }
}
