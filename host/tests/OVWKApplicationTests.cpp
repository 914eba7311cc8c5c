#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/ApplicationController.h"
#include "host/FakePrompts.h"
#include "host/OVUpdateWindow.h"
#include "host/OVWKApplication.h"

namespace {

class FakeUpdateWindow : public OVUpdateWindow {
public:
    void Show(bool whenReady) override { shown.push_back(whenReady); }
    void Hide() override {}
    void Close() override {}
    int GetBrowserIdentifier() override { return 0; }
    GtkWidget* GetWindowHandle() override { return nullptr; }
    void SetReleaseNotes(const std::string&) override {}
    void SetCurrentVersion(const std::string&) override {}
    void SetUpgradeVersion(const std::string&) override {}
    void SetDownloadProgress(int) override {}
    void SetStatePrompt() override {}
    void SetStateDownloading() override {}
    void SetStateReady() override {}
    std::vector<bool> shown;
};

// A controller that opens as many documents as each start-up step is told to, and writes every
// call into one log, so the order of the steps can be read back.
class FakeController : public ApplicationController {
public:
    bool HasAutosavedDocuments() override
    {
        log.push_back("hasAutosaved");
        return autosaved > 0;
    }
    int32_t RecoverAutosavedDocuments() override
    {
        log.push_back("recover");
        Open(autosaved);
        return autosaved;
    }
    void DeleteAutosavedDocuments() override
    {
        log.push_back("delete");
        autosaved = 0;
    }
    void ProcessStartupCommandLine() override
    {
        log.push_back("commandLine");
        Open(commandLineOpens);
    }
    int32_t ReopenDocuments() override
    {
        log.push_back("reopen");
        Open(reopenOpens);
        return reopenOpens;
    }
    void NewDocument() override
    {
        log.push_back("new");
        Open(1);
    }
    int32_t GetDocumentCount() const override { return documents; }
    // Windows close on their own schedule: the documents stay until CloseLastWindows.
    bool CloseAllDocuments(std::vector<std::string>* paths) override
    {
        log.push_back("closeAll");
        if (paths)
            paths->clear();
        return !refuseClose && documents == 0;
    }
    OVUpdateWindow* GetUpdateWindow() override { return updateWindow; }

    void CloseLastWindows()
    {
        documents = 0;
        Notify(kDocumentsChanged);
    }
    void ForgetUpdateWindow()
    {
        updateWindow = nullptr;
        Notify(kUpdateWindowForgotten);
    }

    int autosaved = 0;
    int commandLineOpens = 0;
    int reopenOpens = 0;
    int documents = 0;
    bool refuseClose = false;
    OVUpdateWindow* updateWindow = nullptr;
    std::vector<std::string> log;

private:
    void Open(int count)
    {
        if (count == 0)
            return;
        documents += count;
        Notify(kDocumentsChanged);
    }
};

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

}  // namespace

// The first windows: recovery (when there is something to recover), then the command line, then
// the reopen list and a new window only while nothing is open. Two documents wait in the
// autosave folder in the recovery rows.
TEST(ApplicationStartupTest, FirstWindowsComeFromRecoveryCommandLineReopenListOrANewWindow)
{
    struct Case {
        const char* autosave;  // "", "YES" or "NO"
        int commandLine;
        int reopen;
        const char* log;
        int documents;
    };
    const Case cases[] = {
        {"", 0, 0, "hasAutosaved,commandLine,reopen,new", 1},
        {"", 0, 1, "hasAutosaved,commandLine,reopen", 1},
        {"", 1, 0, "hasAutosaved,commandLine", 1},
        {"", 1, 1, "hasAutosaved,commandLine", 1},
        // The recovered documents are open documents: no reopen list, no new window.
        {"YES", 0, 0, "hasAutosaved,recover,commandLine", 2},
        {"YES", 0, 1, "hasAutosaved,recover,commandLine", 2},
        {"YES", 1, 0, "hasAutosaved,recover,commandLine", 3},
        {"YES", 1, 1, "hasAutosaved,recover,commandLine", 3},
        // No deletes them before the command line runs.
        {"NO", 0, 0, "hasAutosaved,delete,commandLine,reopen,new", 1},
        {"NO", 0, 1, "hasAutosaved,delete,commandLine,reopen", 1},
        {"NO", 1, 0, "hasAutosaved,delete,commandLine", 1},
        {"NO", 1, 1, "hasAutosaved,delete,commandLine", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("autosave '") + c.autosave + "', command line " + std::to_string(c.commandLine) +
                     ", reopen " + std::to_string(c.reopen));
        FakeController controller;
        FakePrompts prompts;
        int quits = 0;
        OVWKApplication application(controller, prompts, [&] { ++quits; });
        controller.autosaved = *c.autosave ? 2 : 0;
        controller.commandLineOpens = c.commandLine;
        controller.reopenOpens = c.reopen;
        if (*c.autosave)
            prompts.answers.push_back(c.autosave);

        application.OnContextInitialized();
        EXPECT_EQ(Join(controller.log), c.log);
        EXPECT_EQ(controller.documents, c.documents);
        EXPECT_EQ(quits, 0);
        if (*c.autosave) {
            ASSERT_EQ(prompts.shown.size(), 1u);
            EXPECT_EQ(prompts.shown[0].kind, "yesNo");
            EXPECT_EQ(prompts.shown[0].caption, "Recover unsaved files?");
            EXPECT_EQ(prompts.shown[0].text,
                      "Would you like Orvel Timeline to recover unsaved changes from the last time it ran?");
            EXPECT_TRUE(prompts.answers.empty());
        } else {
            EXPECT_TRUE(prompts.shown.empty());
        }
    }
}

// The last document window closes while the update window is open: the update window is shown
// and the program keeps running; forgetting the update window then quits, once, and later
// notifications change nothing.
TEST(ApplicationQuitTest, UpdateWindowKeepsTheProgramUntilItIsForgotten)
{
    FakeController controller;
    FakePrompts prompts;
    FakeUpdateWindow updateWindow;
    int quits = 0;
    OVWKApplication application(controller, prompts, [&] { ++quits; });
    controller.documents = 1;
    controller.updateWindow = &updateWindow;

    controller.CloseLastWindows();
    EXPECT_EQ(updateWindow.shown, std::vector<bool>{true});
    EXPECT_EQ(quits, 0);

    controller.ForgetUpdateWindow();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(updateWindow.shown.size(), 1u);

    const size_t calls = controller.log.size();
    controller.CloseLastWindows();
    controller.ForgetUpdateWindow();
    application.QuitIfIdle();
    application.RequestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(controller.log.size(), calls) << "the application still listens after quitting";
}

TEST(ApplicationQuitTest, LastDocumentClosingQuitsAndAnOpenDocumentKeepsTheProgram)
{
    FakeController controller;
    FakePrompts prompts;
    int quits = 0;
    OVWKApplication application(controller, prompts, [&] { ++quits; });
    controller.documents = 2;

    // Another window appearing, or a forgotten update window while documents are open.
    controller.Notify(ApplicationController::kDocumentsChanged);
    controller.ForgetUpdateWindow();
    application.QuitIfIdle();
    EXPECT_EQ(quits, 0);

    controller.CloseLastWindows();
    EXPECT_EQ(quits, 1);
}

// The exit command asks every document to close; a refusal (a cancelled save prompt) keeps the
// program and every document; windows that close later end it through the notification.
TEST(ApplicationQuitTest, ExitWhoseSavePromptIsCancelledKeepsEverything)
{
    FakeController controller;
    FakePrompts prompts;
    int quits = 0;
    OVWKApplication application(controller, prompts, [&] { ++quits; });
    controller.documents = 2;
    controller.refuseClose = true;

    application.RequestQuit();
    EXPECT_EQ(Join(controller.log), "closeAll");
    EXPECT_EQ(controller.documents, 2);
    EXPECT_EQ(quits, 0);

    controller.refuseClose = false;
    application.RequestQuit();
    EXPECT_EQ(quits, 0) << "quit before the windows have closed";
    controller.CloseLastWindows();
    EXPECT_EQ(quits, 1);
}

TEST(ApplicationLifeTest, ControllerDestroyedFirstLeavesTheApplicationHarmless)
{
    FakePrompts prompts;
    int quits = 0;
    auto controller = std::make_unique<FakeController>();
    OVWKApplication application(*controller, prompts, [&] { ++quits; });
    EXPECT_EQ(gApplication, &application);
    controller.reset();
    application.OnContextInitialized();
    application.RequestQuit();
    application.QuitIfIdle();
    EXPECT_EQ(quits, 0);
}

TEST(ApplicationLifeTest, DestructionUnregistersAndClearsTheGlobalPointer)
{
    FakeController controller;
    FakePrompts prompts;
    int quits = 0;
    {
        OVWKApplication application(controller, prompts, [&] { ++quits; });
        EXPECT_EQ(gApplication, &application);
    }
    EXPECT_EQ(gApplication, nullptr);
    controller.CloseLastWindows();
    controller.ForgetUpdateWindow();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(controller.log.empty());
}

// Only pages of the internal application host load, whatever the letter case of scheme and
// host; the local-file host, other schemes and look-alike hosts are refused.
TEST(NavigationGuardTest, OnlyTheApplicationOriginPasses)
{
    struct Case {
        const char* url;
        bool cancelled;
    };
    const Case cases[] = {
        {"orvel-app://app/template.html", false},
        {"ORVEL-APP://APP/template.html", false},
        {"Orvel-App://aPp/js/orveltimeline_bundle.js", false},
        {"orvel-app://app/", false},
        {"orvel-app://localfiles/home/user/picture.png", true},
        {"ORVEL-APP://LOCALFILES/%2Fhome%2Fuser%2Fpicture.png", true},
        {"orvel-app://app", true},
        {"orvel-app://application/template.html", true},
        {"orvel-app://app.example/template.html", true},
        {"orvel-app:/app/template.html", true},
        {"https://orvel-app://app/", true},
        {"https://example.com/", true},
        {"http://app/template.html", true},
        {"file:///home/user/timeline.html", true},
        {"about:blank", true},
        {"", true},
        {" orvel-app://app/template.html", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(OVWKApplication::OnBeforeNavigation(c.url), c.cancelled);
    }
}
