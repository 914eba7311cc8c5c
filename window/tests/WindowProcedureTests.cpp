#include <memory>

#include <gtest/gtest.h>

#include "document/tests/DocumentTestSupport.h"
#include "host/OVWKApplication.h"
#include "window/tests/WindowTestSupport.h"

// The top-level window's events and the document windows' timers: each finds the window's
// document through the controller, by the window, and does nothing once it has been removed.
class WindowProcedureTest : public ::testing::Test {
protected:
    TestPreferences preferences;
    TestController controller;

    void TearDown() override { FakeTimer::RunPosted(); }

    // A window with its browser created and a modified document.
    WindowParts& ModifiedWindow()
    {
        WindowParts& parts = controller.NewWindowWithBrowser();
        controller.Document(controller.windows.size() - 1)->SetModified();
        return parts;
    }
};

TEST_F(WindowProcedureTest, CloseButtonAsksFirstAndRemovesTheWindowOnceTheBrowserAgreed)
{
    WindowParts& parts = ModifiedWindow();

    parts.prompts->answers.push_back("CANCEL");
    parts.shell->PressClose();
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Unsaved Changes");
    EXPECT_FALSE(parts.shell->destroyed);
    EXPECT_FALSE(parts.view->closed);
    EXPECT_EQ(controller.GetDocumentCount(), 1);
    EXPECT_EQ(parts.window->GetDocument(), controller.Document(0));

    // Keep the window object past its document, as the main loop does until its task runs.
    std::shared_ptr<OVTimelineWindow> window = parts.window->shared_from_this();
    parts.prompts->answers.push_back("NO");
    parts.shell->PressClose();
    EXPECT_TRUE(parts.view->closed);
    EXPECT_EQ(controller.GetDocumentCount(), 0);
    EXPECT_EQ(parts.prompts->shown.size(), 2u);

    // The browser has gone: the button now removes the window without asking again.
    parts.shell->PressClose();
    EXPECT_TRUE(parts.shell->destroyed);
    EXPECT_EQ(parts.prompts->shown.size(), 2u);
}

TEST_F(WindowProcedureTest, CloseButtonOfAWindowWithoutDocumentRemovesIt)
{
    WindowParts& parts = ModifiedWindow();
    std::shared_ptr<OVTimelineWindow> window = parts.window->shared_from_this();
    controller.RemoveDocument(controller.Document(0));

    parts.shell->PressClose();
    EXPECT_TRUE(parts.shell->destroyed);
    EXPECT_TRUE(parts.prompts->shown.empty());
}

TEST_F(WindowProcedureTest, FocusGoesToTheBrowserWhileTheWindowShowsADocument)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    parts.shell->GiveFocus();
    EXPECT_EQ(parts.view->focusCount, 1);

    std::shared_ptr<OVTimelineWindow> window = parts.window->shared_from_this();
    controller.RemoveDocument(controller.Document(0));
    parts.shell->GiveFocus();
    EXPECT_EQ(parts.view->focusCount, 1);
}

TEST_F(WindowProcedureTest, TimersActOnTheDocumentOfTheirOwnWindow)
{
    WindowParts& first = ModifiedWindow();
    WindowParts& second = ModifiedWindow();
    TestDocument* firstDocument = controller.Document(0);
    TestDocument* secondDocument = controller.Document(1);
    ASSERT_TRUE(first.timer->IsRunning(1));
    ASSERT_TRUE(second.timer->IsRunning(1));
    EXPECT_EQ(first.timer->Interval(1), 5000u);

    EXPECT_TRUE(first.timer->Fire(1));
    EXPECT_EQ(firstDocument->autosaveCount, 1);
    EXPECT_EQ(secondDocument->autosaveCount, 0);
    // Nothing changed since, so the next tick writes nothing.
    EXPECT_TRUE(first.timer->Fire(1));
    EXPECT_EQ(firstDocument->autosaveCount, 1);

    first.window->StartExportCleanupTimer();
    second.window->StartExportCleanupTimer();
    EXPECT_EQ(first.timer->Interval(2), 1000u);
    EXPECT_TRUE(first.timer->Fire(2));
    EXPECT_FALSE(first.timer->IsRunning(2));
    EXPECT_TRUE(second.timer->IsRunning(2));
}

TEST_F(WindowProcedureTest, TimerOfARemovedDocumentDoesNothing)
{
    WindowParts& parts = ModifiedWindow();
    WindowParts& other = ModifiedWindow();
    TestDocument* otherDocument = controller.Document(1);
    parts.window->StartExportCleanupTimer();
    std::shared_ptr<OVTimelineWindow> window = parts.window->shared_from_this();
    controller.RemoveDocument(controller.Document(0));
    ASSERT_EQ(window->GetDocument(), nullptr);

    EXPECT_TRUE(parts.timer->Fire(1));
    EXPECT_TRUE(parts.timer->Fire(2));
    EXPECT_TRUE(parts.timer->IsRunning(2)) << "the clean-up ran for a window without document";
    EXPECT_EQ(otherDocument->autosaveCount, 0);
    EXPECT_TRUE(other.timer->IsRunning(1));

    // Called for a window the controller has never seen.
    OVTimelineWindow::AutosaveTimerProc(nullptr);
    OVTimelineWindow::ExportCleanupTimerProc(nullptr);
    EXPECT_EQ(otherDocument->autosaveCount, 0);
}

// The program ends with its last document, and the controller goes while that window's close
// has yet to finish on the main loop: the window goes with the controller, so no event of its
// top-level window reaches the freed controller, and its close's own task finds nothing left.
TEST(WindowClosingAtShutdownTest, AWindowStillClosingGoesWithTheController)
{
    struct Case {
        const char* name;
        void (*close)(WindowParts&);
    };
    const Case cases[] = {
        {"close button", [](WindowParts& parts) { parts.shell->PressClose(); }},
        {"exit command", [](WindowParts& parts) { parts.window->RequestQuit(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestPreferences preferences;
        auto controller = std::make_unique<TestController>();
        WindowParts& parts = controller->NewWindowWithBrowser();
        const std::weak_ptr<OVTimelineWindow> window = parts.window->weak_from_this();
        FakeWindowShell* shell = parts.shell;

        test.close(parts);
        ASSERT_TRUE(parts.view->closed);
        ASSERT_EQ(controller->GetDocumentCount(), 0);
        ASSERT_FALSE(window.expired()) << "the close finishes on the main loop";

        controller.reset();
        if (const std::shared_ptr<OVTimelineWindow> alive = window.lock()) {
            // What the main loop would deliver to a window left behind.
            shell->GiveFocus();
            shell->PressClose();
        }
        EXPECT_TRUE(window.expired());
        FakeTimer::RunPosted();
    }
}

// The application object over the real controller and windows: the first window, and the exit
// command through a window.
class ApplicationWindowsTest : public WindowProcedureTest {
protected:
    FakePrompts applicationPrompts;
    int quits = 0;
    OVWKApplication application{controller, applicationPrompts, [this] { ++quits; }};
};

TEST_F(ApplicationWindowsTest, StartOpensOneUntitledWindow)
{
    application.OnContextInitialized();
    EXPECT_TRUE(applicationPrompts.shown.empty());
    ASSERT_EQ(controller.GetDocumentCount(), 1);
    EXPECT_FALSE(controller.GetFirstDocument()->IsLoaded());
    EXPECT_EQ(quits, 0);
}

TEST_F(ApplicationWindowsTest, ExitWhoseSavePromptIsCancelledKeepsTheWindowAndTheProgram)
{
    WindowParts& modified = ModifiedWindow();

    modified.prompts->answers.push_back("CANCEL");
    modified.window->RequestQuit();
    EXPECT_EQ(modified.prompts->shown.size(), 1u);
    EXPECT_FALSE(modified.view->closed);
    EXPECT_EQ(controller.GetDocumentCount(), 1);
    EXPECT_EQ(quits, 0);

    // Answered No, the window closes, and its going ends the program.
    modified.prompts->answers.push_back("NO");
    modified.window->RequestQuit();
    EXPECT_TRUE(modified.view->closed);
    EXPECT_EQ(controller.GetDocumentCount(), 0);
    EXPECT_EQ(quits, 1);
}
