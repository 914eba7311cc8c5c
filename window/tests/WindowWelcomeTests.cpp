// The welcome screen's lists as the page receives them (read back in Node), and the operations
// that answer its choices, on fake prompts with real folders.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OVRecentFileList.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "host/ResourceStore.h"
#include "window/CustomTemplateFiles.h"
#include "window/tests/PageScriptNode.h"
#include "window/tests/WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are on disk. A file that can't be opened reads as empty
// text.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives each test its own recent list, saved in a temporary folder, and an empty templates folder.
// Both are reached through globals, so the tests depend on SetUp running before a window is opened
// and on TearDown putting the old list back.
class WelcomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = gRecentFileList;
        recent = std::make_unique<OVRecentFileList>(folder.Path() + "/RecentFiles.xml", "orvelzip");
        gRecentFileList = recent.get();
        // This folder lies in the application data directory that the platform services give out,
        // not in `folder`, so it is emptied before and after each test; a template left behind
        // would show up in the next test's list.
        templates = gPlatformServices->GetAppDataPath("CustomTemplates");
        fs::remove_all(templates);
        fs::create_directories(templates);
    }
    void TearDown() override
    {
        fs::remove_all(templates);
        // The global has to be put back here, because `recent` is destroyed with the fixture and
        // would leave it dangling.
        gRecentFileList = previous;
    }

    // Opens a window and plays all three readiness events. The lists sent during loading are
    // already in `view->scripts` on return, so a test interested in a later list notes the script
    // count first and passes it as `from`.
    WindowParts& WelcomeWindow()
    {
        WindowParts& parts = controller.NewWindowWithBrowser();
        SendAll(parts);
        return parts;
    }

    // The calls the list scripts since `from` make, as Node runs them: [object, function, args...].
    Json::Value CallsInNode(const FakeBrowserView& view, size_t from = 0)
    {
        std::vector<std::string> scripts;
        for (size_t i = from; i < view.scripts.size(); ++i) {
            // The recent list is matched anywhere in the script, the other lists only at its
            // start; rfind with position 0 is a "starts with" test.
            if (view.scripts[i].find("setRecentFiles") != std::string::npos ||
                view.scripts[i].rfind("window.welcomeScreen.set", 0) == 0)
                scripts.push_back(view.scripts[i]);
        }
        // The result holds one array of calls per script. The loops flatten it in order: [[a, b],
        // [c]] becomes [a, b, c].
        Json::Value runs = RunScriptsInNode(scripts);
        Json::Value calls(Json::arrayValue);
        for (const Json::Value& run : runs) {
            for (const Json::Value& call : run)
                calls.append(call);
        }
        return calls;
    }

    // The first argument of the last call of `function`, null when there is none.
    Json::Value LastArgument(const Json::Value& calls, const std::string& function)
    {
        // A later match overwrites an earlier one, so the last call wins. With no match the value
        // stays null, which JsonCpp's asString() turns into an empty string.
        Json::Value found;
        for (const Json::Value& call : calls) {
            if (call[1].asString() == function)
                found = call[2];
        }
        return found;
    }

    // A real document file: one of the program's examples.
    std::string DocumentFile(const std::string& name)
    {
        const std::string path = folder.Path() + "/" + name;
        // EXPECT rather than ASSERT, since a GoogleTest ASSERT can't be used in a function that
        // returns a value.
        EXPECT_TRUE(SaveResourceToFile("App Development Plan.orvelzip", path));
        return path;
    }

    TestController controller;
    TemporaryFolder folder;
    std::unique_ptr<OVRecentFileList> recent;
    // The global list found by SetUp, kept only to be restored; not owned.
    OVRecentFileList* previous = nullptr;
    std::string templates;
};

// Opening the window is enough to send the lists: the test makes no request of its own and reads
// what the readiness events set off.
TEST_F(WelcomeTest, WelcomeScreenGetsTheFourListsInOrder)
{
    WindowParts& parts = WelcomeWindow();
    const Json::Value calls = CallsInNode(*parts.view);
    std::vector<std::string> lists;
    for (const Json::Value& call : calls) {
        const std::string function = call[1].asString();
        // Checking the object as well as the name leaves out setters that the same scripts call on
        // other objects.
        if (function.rfind("set", 0) == 0 && call[0].asString() == "welcomeScreen")
            lists.push_back(function);
    }
    EXPECT_EQ(lists, (std::vector<std::string>{"setStandardTemplates", "setCustomTemplates", "setExampleFiles",
                                               "setRecentFiles"}));
    // The page parses each as JSON.
    Json::Value standard;
    ASSERT_TRUE(ParseJson(LastArgument(calls, "setStandardTemplates").asString(), standard));
    // The size is asserted, not just expected, so the element access below never runs on a list of
    // the wrong length.
    ASSERT_EQ(standard.size(), 9u);
    EXPECT_EQ(standard[0]["name"].asString(), "Fiction");
    Json::Value examples;
    ASSERT_TRUE(ParseJson(LastArgument(calls, "setExampleFiles").asString(), examples));
    ASSERT_EQ(examples.size(), 3u);
    EXPECT_EQ(examples[1]["url"].asString(), "The Quiet Harbour.orvelzip");
    // No user template and no recent file: two empty lists.
    EXPECT_EQ(LastArgument(calls, "setCustomTemplates").asString(), "[]");
    // The other lists arrive as plain JSON text; this one has to be decoded from Base64 first.
    EXPECT_EQ(DecodeBase64(LastArgument(calls, "setRecentFiles").asString()), "[]");
}

TEST_F(WelcomeTest, UserTemplatesAreListedByNameWithTheirPaths)
{
    // Each temporary stream closes at the end of its statement, so the file is complete on disk
    // before the window reads the folder.
    std::ofstream(templates + "/Plan.xml") << "<x/>";
    std::ofstream(templates + "/It's \"mine\".xml") << "<x/>";
    std::ofstream(templates + "/notes.txt") << "not a template";
    WindowParts& parts = WelcomeWindow();
    // Loading has already sent this list once; starting from here leaves only the call made below.
    const size_t from = parts.view->scripts.size();
    parts.window->CallSetCustomTemplates();
    Json::Value list;
    ASSERT_TRUE(ParseJson(LastArgument(CallsInNode(*parts.view, from), "setCustomTemplates").asString(), list));
    ASSERT_EQ(list.size(), 2u);
    // Keyed by name, so the test doesn't depend on the order in which the templates are listed.
    std::map<std::string, std::string> byName;
    for (const Json::Value& entry : list) {
        byName[entry["name"].asString()] = entry["url"].asString();
        EXPECT_EQ(entry["icon"].asString(), "fa-star");
    }
    EXPECT_EQ(byName["Plan"], templates + "/Plan.xml");
    EXPECT_EQ(byName["It's \"mine\""], templates + "/It's \"mine\".xml");
}

// The recent list goes through Base64 and the JSON writer; a name with quotes or markup still
// reaches the page as it stands.
TEST_F(WelcomeTest, RecentFilesWithQuotesAndBackslashesParseInThePage)
{
    const std::string odd = folder.Path() + "/a\"b'c<br>.orvelzip";
    const std::string plain = folder.Path() + "/Plan.orvelzip";
    // Neither file exists on disk: the list is sent without dropping missing files, which are
    // dealt with only when one is chosen.
    recent->AddPath(odd);
    recent->AddPath(plain);
    WindowParts& parts = WelcomeWindow();
    const size_t from = parts.view->scripts.size();
    parts.window->CallSetRecentFiles();
    const Json::Value calls = CallsInNode(*parts.view, from);
    ASSERT_EQ(calls.size(), 1u);
    const std::string base64 = calls[0][2].asString();
    // Node does the decoding, as a page would, reading the Base64 text from the file named by its
    // first argument. Each entry becomes one "name|url|icon" line.
    const std::string read = RunNode(
        "const fs = require('fs');\n"
        "const list = JSON.parse(Buffer.from(fs.readFileSync(process.argv[2], 'utf8'), 'base64').toString('utf8'));\n"
        "process.stdout.write(list.map((e) => [e.name, e.url, e.icon].join('|')).join('\\n'));\n",
        base64);
    // The path added last comes first. The name loses folder and extension while the url keeps the
    // full path, so "<folder>/Plan.orvelzip" is shown as "Plan".
    EXPECT_EQ(read, "Plan|" + plain + "|fa-file-o\na\"b'c<br>|" + odd + "|fa-file-o");
}

// The path is put in the list but no file is made for it, so choosing it takes the failure branch:
// one prompt, the entry removed from memory and from the saved list, and the window left without a
// loaded document.
TEST_F(WelcomeTest, MissingRecentFileSaysSoAndLeavesTheList)
{
    const std::string gone = folder.Path() + "/Gone.orvelzip";
    recent->AddPath(gone);
    WindowParts& parts = WelcomeWindow();
    parts.view->InjectMessageText("chooseFile", "[1,3,\"" + gone + "\"]");
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "File Not Found");
    EXPECT_EQ(parts.prompts->shown[0].text, "No file at path " + gone + "\n Has it been moved, renamed or deleted?");
    EXPECT_TRUE(recent->GetPaths().empty());
    // And the list was saved without it.
    EXPECT_EQ(ReadAll(folder.Path() + "/RecentFiles.xml").find("Gone"), std::string::npos);
    EXPECT_FALSE(parts.window->GetDocument()->IsLoaded());
}

// Choosing a file that another window already holds must not load it twice. The window that has it
// comes to the front and the welcome window, no longer needed, closes along with its document.
TEST_F(WelcomeTest, PathOpenElsewhereRaisesThatWindowAndTheWelcomeOneCloses)
{
    const std::string path = DocumentFile("Plan.orvelzip");
    OVDocumentError error;
    ASSERT_TRUE(controller.OpenDocument(path, error)) << error.message;
    // This reference outlives the opening of the next window, because appending to a deque leaves
    // references to its elements valid.
    WindowParts& open = controller.windows.back();
    // OpenDocument doesn't go through NewWindowWithBrowser, so the browser's creation has to be
    // reported by hand.
    open.view->InjectCreated();
    const size_t openIndex = controller.windows.size() - 1;
    WindowParts& welcome = WelcomeWindow();
    const size_t welcomeIndex = controller.windows.size() - 1;

    welcome.view->InjectMessageText("chooseFile", "[1,3,\"" + path + "\"]");
    EXPECT_EQ(open.shell->frontCount, 1);
    // Comparing the whole vector also proves that the window holding the file was not asked to
    // close: with indexes 0 and 1, it must be exactly {1}.
    EXPECT_EQ(controller.windowCloses, (std::vector<size_t>{welcomeIndex}));
    EXPECT_TRUE(welcome.view->closed);
    EXPECT_NE(openIndex, welcomeIndex);
    // Two documents existed before the choice; only the opened file's is left.
    EXPECT_EQ(controller.GetDocumentCount(), 1);
    EXPECT_NE(controller.FindDocumentByPath(path), nullptr);
    // The closed window lets go of itself on the main loop.
    FakeTimer::RunPosted();
}

// With no other window holding the file, the welcome window itself takes the document: its title
// changes, the path joins the recent list and nothing is asked.
TEST_F(WelcomeTest, RecentFileOpensIntoTheWelcomeWindow)
{
    const std::string path = DocumentFile("Plan.orvelzip");
    WindowParts& parts = WelcomeWindow();
    parts.view->InjectMessageText("chooseFile", "[1,3,\"" + path + "\"]");
    EXPECT_TRUE(parts.window->GetDocument()->IsLoaded());
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Plan");
    EXPECT_EQ(recent->GetPaths(), (std::vector<std::string>{path}));
    EXPECT_TRUE(parts.prompts->shown.empty());
}

// An example loads as a document without a path, hence the "Untitled" title and the unchanged
// recent list.
TEST_F(WelcomeTest, ExamplesOpenUntitledAndTheLicensedOneSaysSo)
{
    struct Case {
        const char* url;
        bool licensed;
    };
    const Case cases[] = {
        {"World Inventions.orvel2", false},
        {"The Quiet Harbour.orvelzip", true},
        {"App Development Plan.orvelzip", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Each round opens a new window with its own fake prompts, so the counts below start from
        // zero for every example.
        WindowParts& parts = WelcomeWindow();
        parts.view->InjectMessageText("chooseFile", std::string("[1,2,\"") + c.url + "\"]");
        ASSERT_TRUE(parts.window->GetDocument()->IsLoaded());
        EXPECT_TRUE(parts.window->GetDocument()->GetPath().empty());
        EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Untitled");
        if (c.licensed) {
            ASSERT_EQ(parts.prompts->shown.size(), 1u);
            EXPECT_EQ(parts.prompts->shown[0].caption, "Licensed Material");
            EXPECT_EQ(parts.prompts->shown[0].text,
                      "This example story is provided with Orvel Timeline 2 for learning the program and is used "
                      "under the program's own licence.");
        } else {
            EXPECT_TRUE(parts.prompts->shown.empty());
        }
        // No example is offered to the recent list as a file of the user's.
        EXPECT_TRUE(recent->GetPaths().empty());
    }
}

// An example that cannot be unpacked (here: past an expansion limit of one block) says so as any
// package does: the message every version shows, then the file and the reason.
TEST_F(WelcomeTest, AnExampleThatDoesNotOpenNamesTheFileAndTheReason)
{
    // The expansion limit is set on the concrete class, not through the global's own type, so the
    // cast has to succeed before the test can go on.
    auto* platform = dynamic_cast<OVGTKPlatformServices*>(gPlatformServices);
    ASSERT_NE(platform, nullptr);
    WindowParts& parts = WelcomeWindow();
    // Lowered only once the window is open, so that just the example's unpacking meets it. 4096
    // bytes is the "4 KiB" in the expected message.
    platform->SetExpansionLimit(4096);
    parts.view->InjectMessageText("chooseFile", "[1,2,\"App Development Plan.orvelzip\"]");
    // Restored before the first check: the platform object is shared with other tests, and a
    // failing ASSERT would return with the low limit still set.
    platform->SetExpansionLimit(OVGTKPlatformServices::kExpansionLimit);
    EXPECT_FALSE(parts.window->GetDocument()->IsLoaded());
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Error Opening Example File");
    EXPECT_EQ(parts.prompts->shown[0].text,
              "Could not decompress file to temporary directory\n\n" + gPlatformServices->GetCachePath("Examples/") +
                  "App Development Plan.orvelzip\nThe archive unpacks to more than 4 KiB");
}

TEST_F(WelcomeTest, NamesThatLeaveTheirFolderAreRefused)
{
    // A file beside the templates folder that a "../" name would reach.
    const std::string outside = gPlatformServices->GetAppDataDirectory() + "/preferences.xml";
    std::ofstream(outside) << "<keep/>";
    // A usable template, so only the name can keep it from being read.
    std::ofstream(templates + "/a\x7f.xml") << StandardTemplateXml("Basic");
    WindowParts& parts = WelcomeWindow();
    // One name per kind of refusal: a step to the parent, a control character, a leading dot,
    // either slash, a colon and the empty name.
    const char* names[] = {"../preferences", "a\x7f", ".hidden", "a/b", "a\\b", "C:x", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        parts.window->DeleteCustomTemplate(name);
        EXPECT_FALSE(IsPlainName(name));
    }
    // A name that is accepted leads to the delete question, so no prompt means the refusal came
    // before it.
    EXPECT_TRUE(parts.prompts->shown.empty());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(templates + "/a\x7f.xml"));
    // The same rule holds for choosing one: nothing is read.
    parts.window->ChooseTemplate(1, "a\x7f", false);
    EXPECT_FALSE(parts.window->GetDocument()->IsLoaded());

    // Only the listed examples are written to the cache and opened.
    parts.window->OpenExample("../preferences");
    // This name has no path step in it; it is refused because it isn't one of the listed examples.
    parts.window->OpenExample("Fiction.xml");
    EXPECT_FALSE(parts.window->GetDocument()->IsLoaded());
    EXPECT_TRUE(parts.prompts->shown.empty());
    // It lies outside both the templates folder and the temporary one, so no other cleanup would
    // remove it.
    fs::remove(outside);
}

// What the page names is logged on one line whatever it holds: a line end in it would start a
// line that seems to be the program's own.
TEST_F(WelcomeTest, WhatThePageNamesIsLoggedOnOneLine)
{
    WindowParts& parts = WelcomeWindow();
    struct Case {
        const char* name;
        std::function<void(OVWKTimelineWindow&)> call;
        const char* line;
    };
    // Each case calls a different entry point with a control character in the name. The expected
    // text holds the escaped form, a backslash and a letter or two hex digits in capitals, so the
    // byte 1b comes out as the four characters \x1B.
    const Case cases[] = {
        {"template name", [](OVWKTimelineWindow& w) { w.DeleteCustomTemplate("../a\nMAJOR ERROR"); },
         "Refused template name: ../a\\nMAJOR ERROR\n"},
        {"example", [](OVWKTimelineWindow& w) { w.OpenExample("a\r\nb"); }, "Refused example: a\\r\\nb\n"},
        {"toolbar item", [](OVWKTimelineWindow& w) { w.DispatchCommand("x\ny", false); },
         "Unhandled Toolbar Item: x\\ny\n"},
        {"toolbar state", [](OVWKTimelineWindow& w) { w.HandleToolbarStateChange("x\ty", true); },
         "Unhandled Toolbar State Change: x\\ty\n"},
        {"toolbar text", [](OVWKTimelineWindow& w) { w.HandleToolbarTextInput("x\x1by", ""); },
         "Unhandled Toolbar Text Input: x\\x1By\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts after the window has loaded, so its own output isn't mixed in. The
        // whole output is compared, which means a second line would fail the case too.
        testing::internal::CaptureStdout();
        c.call(*parts.window);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
    EXPECT_TRUE(parts.prompts->shown.empty());
}

TEST_F(WelcomeTest, DeletingATemplateAsksAndSendsTheListAgain)
{
    std::ofstream(templates + "/Plan.xml") << "<x/>";
    WindowParts& parts = WelcomeWindow();
    // The answer is queued before the message is sent, because the handler asks and acts within
    // the InjectMessageText call.
    parts.prompts->answers.push_back("CANCEL");
    parts.view->InjectMessageText("deleteCustomTemplate", "[1,\"Plan\"]");
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Delete Template?");
    EXPECT_EQ(parts.prompts->shown[0].text, "Are you sure you want to delete the template 'Plan'?");
    EXPECT_TRUE(fs::exists(templates + "/Plan.xml"));

    // Taken after the cancelled attempt, so the list checked below can only come from the
    // confirmed deletion.
    const size_t from = parts.view->scripts.size();
    parts.prompts->answers.push_back("OK");
    parts.view->InjectMessageText("deleteCustomTemplate", "[1,\"Plan\"]");
    EXPECT_FALSE(fs::exists(templates + "/Plan.xml"));
    // The one template is gone, so the list sent again is empty.
    EXPECT_EQ(LastArgument(CallsInNode(*parts.view, from), "setCustomTemplates").asString(), "[]");
}

}  // namespace
