/*
 * Checks the text of the page scripts in two ways: byte for byte against a golden file, and by
 * running them in Node and reading the arguments that arrive. One fixed table of named scripts
 * feeds both the golden test and the first Node test, and entries are matched to golden lines and
 * recorded calls by position alone. The later tests build their own scripts from texts and keys
 * that need escaping. A recorded call is laid out as object, function, arguments, so argument n is
 * read at index n + 2.
 */
#include <gtest/gtest.h>
#include <json/value.h>

#include <clocale>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/TextUtils.h"
#include "window/PageScripts.h"
#include "window/tests/PageScriptNode.h"

namespace {

const std::string kData = "eyJhIjoxfQ==";  // {"a":1}

// Every script call with fixed arguments, in the order of the golden file.
std::vector<std::pair<std::string, std::string>> AllScripts()
{
    using namespace PageScripts;
    const std::string message = "Not found<br />try again";
    // Position is the key here: entry i is compared with golden line i, so a new call needs its
    // line at the same place in that file. The name is also what selects the argument checks in
    // the Node test.
    return {
        {"LoadNewData", LoadNewData(kData).Script()},
        {"SetInspectorTemplate", SetInspectorTemplate(kData).Script()},
        {"SetInspectorEntities", SetInspectorEntities(kData).Script()},
        {"SetInspectorTags", SetInspectorTags(kData).Script()},
        {"SetInspectorData", SetInspectorData(kData).Script()},
        {"UpdateSyncData", UpdateSyncData(kData).Script()},
        {"UpdateSyncErrorMessage", UpdateSyncErrorMessage(message, true)},
        {"SetSyncBinderIsLoading", SetSyncBinderIsLoading()},
        {"EditSyncItemInBinder", EditSyncItemInBinder("item-7")},
        {"CallApplySearchResult", CallApplySearchResult("", true)},
        {"CallBulkSetToolbarItemsEnabledState",
         CallBulkSetToolbarItemsEnabledState(ToolbarStatesJson({{"undo", true}, {"redo", false}}))},
        {"CallCollapseAllLanes", CallCollapseAllLanes()},
        {"CallCollapseSelectedParentEvents", CallCollapseSelectedParentEvents()},
        {"CallCollapseSyncItemInBinder", CallCollapseSyncItemInBinder("A1,B2")},
        {"CallDisableToolbarItem", CallDisableToolbarItem("undo")},
        {"CallEditSyncItemInBinder", CallEditSyncItemInBinder("item-7")},
        {"CallEnableToolbarItem", CallEnableToolbarItem("undo")},
        {"CallExpandAllLanes", CallExpandAllLanes()},
        {"CallExpandSelectedParentEvents", CallExpandSelectedParentEvents()},
        {"CallExpandSyncItemInBinder", CallExpandSyncItemInBinder("A1,B2")},
        {"CallFocusToolbarSearch", CallFocusToolbarSearch()},
        {"CallHideAllEventDetails", CallHideAllEventDetails()},
        {"CallHideSelectedEventDetails", CallHideSelectedEventDetails()},
        {"CallHideFilterBar", CallHideFilterBar(true)},
        {"CallHideInspector", CallHideInspector(false)},
        {"CallHideSyncBinder", CallHideSyncBinder(true)},
        {"CallRevealInTimeline", CallRevealInTimeline()},
        {"CallSelectAll", CallSelectAll()},
        {"CallSelectAllAfter", CallSelectAllAfter()},
        {"CallSelectAllBefore", CallSelectAllBefore()},
        {"CallSelectAndScrollToEvents", CallSelectAndScrollToEvents("A1,B2")},
        {"CallSelectNextEvent", CallSelectNextEvent()},
        {"CallSelectPreviousEvent", CallSelectPreviousEvent()},
        {"CallSetCustomTemplates", CallSetCustomTemplates("[\"Mine\"]")},
        {"CallSetExampleFiles", CallSetExampleFiles("[{\"name\":\"Ex\"}]")},
        {"CallSetInspectorWidthWhenOpen", CallSetInspectorWidthWhenOpen(350)},
        {"CallSetRelationshipViewShowOffsets", CallSetRelationshipViewShowOffsets(true)},
        {"CallSetRelationshipViewTreeFlattened", CallSetRelationshipViewTreeFlattened(false)},
        {"CallSetRecentFiles", CallSetRecentFiles(kData).Script()},
        {"CallSetToolbarItemState", CallSetToolbarItemState("filter", false)},
        {"CallShowAddBookmarkModal", CallShowAddBookmarkModal()},
        {"CallShowAddEntityModal", CallShowAddEntityModal("")},
        {"CallRenderSyncContextMenu", CallRenderSyncContextMenu("Rename,-,Collapse All")},
        {"CallRenderDefaultContextMenu", CallRenderDefaultContextMenu("[{\"name\":\"Cut\",\"disabled\":true}]")},
        {"CallShowDisplaySettingsModal", CallShowDisplaySettingsModal()},
        {"CallShowEditTemplateModal", CallShowEditTemplateModal()},
        {"CallShowEmbedInNewParentModal", CallShowEmbedInNewParentModal()},
        {"CallShowSelectedEventDetails", CallShowSelectedEventDetails()},
        {"CallShowFilterBar", CallShowFilterBar(true)},
        {"CallShowFindReplaceModal", CallShowFindReplaceModal()},
        {"CallShowImportCsvSecondModal", CallShowImportCsvSecondModal(kData).Script()},
        {"CallShowInspector", CallShowInspector(true)},
        {"CallShowManageEntitiesModal", CallShowManageEntitiesModal()},
        {"CallShowNotifications", CallShowNotifications()},
        {"CallShowPrint", CallShowPrint()},
        {"CallShowShiftEventsModal", CallShowShiftEventsModal()},
        {"CallShowSyncBinder", CallShowSyncBinder(true, 250, kData, "", false)},
        {"CallShowSyncItemStatusModal", CallShowSyncItemStatusModal(kData).Script()},
        {"CallShowSyncLinkPopover", CallShowSyncLinkPopover("item-7")},
        {"CallShowSyncManagerModal", CallShowSyncManagerModal(kData).Script()},
        {"CallShowSyncSettingsModal", CallShowSyncSettingsModal(kData).Script()},
        {"CallShowTagManagerModal", CallShowTagManagerModal(kData).Script()},
        {"CallSwitchToRelationshipView", CallSwitchToRelationshipView()},
        {"CallSwitchToTimelineView", CallSwitchToTimelineView()},
        {"CallUpdateSyncErrorMessage", CallUpdateSyncErrorMessage(message)},
        {"CallUpdateSyncData", CallUpdateSyncData(kData).Script()},
        {"CallUpdateSyncManagerModal", CallUpdateSyncManagerModal(kData).Script()},
        {"CallZoomIn", CallZoomIn()},
        {"CallZoomOut", CallZoomOut()},
        {"CallZoomToFit", CallZoomToFit()},
        {"ConfigureManageFilterMenu", ConfigureManageFilterMenu({"A"}).Script()},
    };
}

// A file that cannot be opened gives an empty vector, not an error. The newline is dropped from
// each line, and one at the end of the file adds no empty entry.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Restores the process locale after a test that changed it.
class LocaleGuard {
public:
    // A null locale only asks for the current one. The text behind the returned pointer may be
    // overwritten by the next setlocale call, so it is copied into a string.
    LocaleGuard() : saved(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }

private:
    std::string saved;
};

}  // namespace

// The page depends on each text to the byte, the odd closings too; numbers must not follow a
// comma-decimal locale.
TEST(ScriptCallTests, EveryScriptMatchesTheGoldenFileUnderAnyLocale)
{
    const std::vector<std::string> golden = ReadLines(std::string(ORVEL_FIXTURES) + "/page_scripts.golden");
    // Stops here when the golden file is missing or empty, before the size check would report a
    // less telling mismatch.
    ASSERT_FALSE(golden.empty());
    // Declared before the first locale change, so the old locale comes back even when an ASSERT
    // leaves the test early.
    LocaleGuard guard;
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        // A failed setlocale leaves the locale as it was, so going on would only repeat the
        // previous pass. It counts as a failure, since the comma-decimal case would otherwise go
        // untested unnoticed.
        if (std::setlocale(LC_ALL, locale) == nullptr) {
            ADD_FAILURE() << "locale not installed: " << locale;
            continue;
        }
        // Built anew in each pass, after the locale is set, because numbers such as the widths 350
        // and 250 are turned into text while the script is built.
        const auto scripts = AllScripts();
        // Must be fatal: the loop below indexes golden with positions of scripts. Each golden line
        // is the name, one space and the script, so no script in the table may contain a raw
        // newline.
        ASSERT_EQ(scripts.size(), golden.size());
        for (size_t i = 0; i < scripts.size(); ++i)
            EXPECT_EQ(scripts[i].first + " " + scripts[i].second, golden[i]);
    }
}

// Every script is valid script text and reaches the page object it names with the arguments the
// native side meant, as the engine reads them.
TEST(ScriptCallTests, EveryScriptRunsInNodeAndCallsItsEntryPoint)
{
    std::vector<std::string> scripts;
    for (const auto& [name, script] : AllScripts())
        scripts.push_back(script);
    // All scripts share one Node run, so a single one that throws makes the result null and fails
    // the array check rather than its own entry.
    const Json::Value calls = RunScriptsInNode(scripts);
    ASSERT_TRUE(calls.isArray());
    ASSERT_EQ(calls.size(), scripts.size());
    for (Json::ArrayIndex i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(scripts[i]);
        // The enable call tests window.mainApp first and so calls it; every other script calls
        // exactly one entry point.
        ASSERT_EQ(calls[i].size(), 1u);
    }
    // Takes the first recorded call of a script. The loop above has already made sure that each
    // script has exactly one.
    const auto callOf = [&](size_t index) { return calls[static_cast<Json::ArrayIndex>(index)][0]; };
    // A second call of AllScripts gives the same order as the first, so index i still points at
    // the call recorded for that script.
    const auto scriptsByName = AllScripts();
    for (size_t i = 0; i < scriptsByName.size(); ++i) {
        const std::string& name = scriptsByName[i].first;
        const Json::Value call = callOf(i);
        SCOPED_TRACE(name);
        if (name == "CallShowSyncBinder") {
            // asInt gives 1 for a JavaScript true as well as for the number 1, so this checks the
            // meaning of the flag and leaves its spelling to the golden test.
            EXPECT_EQ(call[2].asInt(), 1);
            EXPECT_EQ(call[3].asDouble(), 250.0);
            EXPECT_EQ(call[4].asString(), kData);
            EXPECT_EQ(call[5].asString(), "");
            EXPECT_FALSE(call[6].asBool());
        } else if (name == "CallBulkSetToolbarItemsEnabledState") {
            // The table gives undo before redo; the text the page receives has its keys sorted, so
            // redo comes first.
            EXPECT_EQ(call[2].asString(), R"({"redo":false,"undo":true})");
        } else if (name == "CallSetCustomTemplates") {
            // The recorder notes which object was called, which shows that this script goes to the
            // welcome screen and not to mainApp.
            EXPECT_EQ(call[0].asString(), "welcomeScreen");
            EXPECT_EQ(call[2].asString(), R"(["Mine"])");
        } else if (name == "UpdateSyncErrorMessage") {
            EXPECT_EQ(call[2].asString(), "Not found<br />try again");
            EXPECT_TRUE(call[3].asBool());
        }
    }
}

// Texts that would end the literal early, start a new line, or (before ES2019) break it: each
// text-carrying call hands the page the text as it stands, "?" kept.
TEST(ScriptCallTests, AwkwardTextsReachThePageUnchanged)
{
    // Holds an apostrophe, a backslash, double quotes, a line feed and a carriage return. The
    // bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029 in UTF-8, which JavaScript counts as line
    // terminators.
    const std::string awkward = "Bob's \\ \"plan\"\nline two\r\xE2\x80\xA8 sep\xE2\x80\xA9 what?";
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> build;
        int argument;  // index of the text among the call's arguments
    };
    // Functions that take only the text are listed directly; a lambda fixes the other arguments
    // where there are more. In CallShowSyncBinder the text is the fourth argument, hence index 3.
    const std::vector<Case> cases = {
        {"UpdateSyncErrorMessage", [](const std::string& t) { return PageScripts::UpdateSyncErrorMessage(t, false); },
         0},
        {"CallUpdateSyncErrorMessage", PageScripts::CallUpdateSyncErrorMessage, 0},
        {"CallShowSyncBinder",
         [](const std::string& t) { return PageScripts::CallShowSyncBinder(false, 300, kData, t, true); }, 3},
        {"EditSyncItemInBinder", PageScripts::EditSyncItemInBinder, 0},
        {"CallEditSyncItemInBinder", PageScripts::CallEditSyncItemInBinder, 0},
        {"CallShowSyncLinkPopover", PageScripts::CallShowSyncLinkPopover, 0},
        {"CallShowAddEntityModal", PageScripts::CallShowAddEntityModal, 0},
        {"CallDisableToolbarItem", PageScripts::CallDisableToolbarItem, 0},
        {"CallEnableToolbarItem", PageScripts::CallEnableToolbarItem, 0},
        {"CallSetToolbarItemState", [](const std::string& t) { return PageScripts::CallSetToolbarItemState(t, true); },
         0},
        {"CallSelectAndScrollToEvents", PageScripts::CallSelectAndScrollToEvents, 0},
        {"CallCollapseSyncItemInBinder", PageScripts::CallCollapseSyncItemInBinder, 0},
        {"CallExpandSyncItemInBinder", PageScripts::CallExpandSyncItemInBinder, 0},
        {"CallRenderSyncContextMenu", PageScripts::CallRenderSyncContextMenu, 0},
        {"CallRenderDefaultContextMenu", PageScripts::CallRenderDefaultContextMenu, 0},
        {"CallSetCustomTemplates", PageScripts::CallSetCustomTemplates, 0},
        {"CallSetExampleFiles", PageScripts::CallSetExampleFiles, 0},
    };
    std::vector<std::string> scripts;
    for (const Case& c : cases)
        scripts.push_back(c.build(awkward));
    const Json::Value calls = RunScriptsInNode(scripts);
    ASSERT_TRUE(calls.isArray());
    ASSERT_EQ(calls.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Json::Value& call = calls[static_cast<Json::ArrayIndex>(i)];
        // Fatal, because the next line reads the first call. A text that closed its literal early
        // could also show up here as a different number of calls.
        ASSERT_EQ(call.size(), 1u);
        // The first two places hold the object and the function name: argument 0 is read at index
        // 2, and argument 3 of CallShowSyncBinder at index 5.
        EXPECT_EQ(call[0][cases[i].argument + 2].asString(), awkward);
    }
}

// The bulk toolbar state is JSON the page parses, whatever the identifiers hold.
TEST(ScriptCallTests, ToolbarStatesAreCompactJsonInKeyOrder)
{
    // The keys hold a double quote, a backslash and nothing at all. They pass through two layers
    // of escaping, first as JSON and then as a script literal, and both must be undone for the
    // page to see them as given.
    const std::string script = PageScripts::CallBulkSetToolbarItemsEnabledState(
        PageScripts::ToolbarStatesJson({{"b\"q", true}, {"a\\b", false}, {"", true}}));
    // Cuts the literal out of the script, from the first apostrophe to the last with both
    // included, and has Node parse it in a second call. In f('xy') these are at 2 and 5, so 5 - 2
    // + 1 = 4 characters are taken. The added call follows on the same line, so the script must
    // end with its own semicolon.
    const Json::Value calls =
        RunScriptsInNode({script + " window.mainApp.parsed(JSON.parse(" +
                          script.substr(script.find('\''), script.rfind('\'') - script.find('\'') + 1) + "));"});
    ASSERT_TRUE(calls.isArray());
    // One call comes from the script itself and one from the added parsed(), a name the recorder
    // accepts like any other.
    ASSERT_EQ(calls[0].size(), 2u);
    EXPECT_EQ(calls[0][0][2].asString(), R"({"":true,"a\\b":false,"b\"q":true})");
    const Json::Value parsed = calls[0][1][2];
    // A key absent from a const Json::Value reads as null, and asBool makes that false. The text
    // comparison above is therefore what shows that the false entry is really present.
    EXPECT_TRUE(parsed[""].asBool());
    EXPECT_FALSE(parsed["a\\b"].asBool());
    EXPECT_TRUE(parsed["b\"q"].asBool());
}
