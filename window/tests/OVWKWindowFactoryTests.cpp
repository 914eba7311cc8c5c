#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "host/tests/HostTestSupport.h"
#include "window/OVWKTimelineWindow.h"
#include "window/OVWKWindowFactory.h"

namespace {

constexpr int kTimeout = 20000;

}  // namespace

// A real window on WebKitGTK, from creation to the end of its close: the browser arrives from
// the main loop, the page load that waited for it starts, and closing removes the document and
// lets the window go once the view has finished with it.
TEST(WindowFactoryTest, WindowLivesFromCreationToTheEndOfItsClose)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display; these tests run under xvfb-run";
    InstallTestPlatform();
    UseTestPages();
    TestPreferences preferences;
    OVGTKApplicationController controller;
    controller.SetWindowFactory(std::make_unique<OVWKWindowFactory>(controller));

    controller.NewDocument();
    OVGTKDocument* document = controller.GetFirstDocument();
    ASSERT_NE(document, nullptr);
    std::weak_ptr<OVTimelineWindow> window = document->GetWindow()->shared_from_this();
    auto* timelineWindow = static_cast<OVWKTimelineWindow*>(document->GetWindow());
    EXPECT_EQ(timelineWindow->GetBrowser(), nullptr);

    ASSERT_TRUE(RunMainLoopUntil([&] { return timelineWindow->GetBrowser() != nullptr; }, kTimeout));
    GtkWidget* handle = timelineWindow->GetWindowHandle();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(handle)), "Orvel Timeline 2 - Select Template");
    EXPECT_EQ(controller.FindDocumentByWindowHandle(handle), document);
    EXPECT_EQ(controller.FindDocumentByBrowserId(timelineWindow->GetBrowserIdentifier()), document);

    EXPECT_TRUE(timelineWindow->Close());
    ASSERT_TRUE(RunMainLoopUntil([&] { return controller.GetDocumentCount() == 0 && window.expired(); }, kTimeout));
}
