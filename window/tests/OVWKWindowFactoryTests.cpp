/*
 * Runs the windows on a real GTK display and a real WebKitGTK view, and checks what the user would
 * see: titles, sizes, page text and drawn pixels. Each test installs the window factory in a
 * controller, asks the controller for windows, and then runs the main loop, because browsers,
 * pages and closing all finish there. The helpers turn WebKit's asynchronous calls into blocking
 * ones by looping until a callback sets a flag, and poll the page for text that appears later.
 * Weak pointers show whether a closed window has really been released. Without a display the tests
 * are skipped.
 */
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "app/OVWKAboutWindow.h"
#include "app/OVWKPreferencesWindow.h"
#include "app/OVWKTipsWindow.h"
#include "app/OVWKUpdateWindow.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/SystemInfo.h"
#include "host/OVWKBrowserView.h"
#include "host/tests/HostTestSupport.h"
#include "window/OVWKTimelineWindow.h"
#include "window/OVWKWindowFactory.h"

namespace {

// The bound of a single wait. A wait ends as soon as its condition holds, so a large value costs
// time only when something fails.
constexpr int kTimeout = 20000;

// Gives null for a null view as well as for another kind of view, since dynamic_cast passes null
// through. The result is borrowed from the view.
WebKitWebView* WebViewOf(BrowserView* view)
{
    auto* webKitView = dynamic_cast<OVWKBrowserView*>(view);
    return webKitView ? webKitView->GetWebView() : nullptr;
}

// The script's value as text, "" when it failed.
std::string Evaluate(WebKitWebView* view, const std::string& script)
{
    struct Answer {
        bool done = false;
        std::string text;
    } answer;
    // The callback is a plain C function pointer and so cannot capture; the answer reaches it
    // through the user data argument.
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* answer = static_cast<Answer*>(data);
            // With no GError requested, a script that throws is seen only as a null value, and the
            // text stays empty. A value that does arrive is owned here, as is the string made from
            // it, so both are released.
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value) {
                char* text = jsc_value_to_string(value);
                answer->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            }
            // Set on failure too, so that a script error ends the wait at once and does not use up
            // the timeout.
            answer->done = true;
        },
        &answer);
    RunMainLoopUntil([&] { return answer.done; }, kTimeout);
    return answer.text;
}

// Polls until the script's text equals the expected one. A script that throws because its element
// does not exist yet gives "", which simply counts as not yet, so callers need no separate check
// that the element is there.
bool WaitForText(WebKitWebView* view, const std::string& script, const std::string& expected)
{
    // Asks first and pauses afterwards, so text that is already right returns without delay. With
    // steps of 100 up to 20000 there are at most 201 tries; the time spent in Evaluate is not
    // counted.
    for (int waited = 0; waited <= kTimeout; waited += 100) {
        if (Evaluate(view, script) == expected)
            return true;
        // A condition that is never true makes this a pause during which the main loop, and with
        // it the page, keeps running.
        RunMainLoopUntil([] { return false; }, 100);
    }
    return false;
}

// A picture of the page, also written into $ORVEL_SCREENSHOT_DIR when it is set; the caller
// destroys it.
cairo_surface_t* Screenshot(WebKitWebView* view, const std::string& name)
{
    const char* folder = std::getenv("ORVEL_SCREENSHOT_DIR");
    struct Request {
        bool done = false;
        std::string path;
        cairo_surface_t* surface = nullptr;
    } request{false, folder ? std::string(folder) + "/" + name : std::string()};
    // An empty path means that no file is written. With the folder /tmp/shots and the name
    // about.png, the path is /tmp/shots/about.png. The surface is null when the snapshot fails,
    // and done is set in either case.
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* request = static_cast<Request*>(data);
            request->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (request->surface && !request->path.empty())
                cairo_surface_write_to_png(request->surface, request->path.c_str());
            request->done = true;
        },
        &request);
    RunMainLoopUntil([&] { return request.done; }, kTimeout);
    return request.surface;
}

// A right click in the window reaches the page (its "contextmenu" event is counted) but opens no
// menu window.
void ExpectRightClickOpensNoMenu(WebKitWebView* view)
{
    // The listener is registered for the capture phase, so it counts the click before handlers
    // further down the page can stop it. Call this once per page: listeners add up, and after a
    // second call one click would count as 2 and the wait for "1" would fail.
    Evaluate(view,
             "window.rightClicks = 0; document.addEventListener('contextmenu', function () { "
             "window.rightClicks++; }, true); 0");
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view));
    // A click is a press followed by a release, each built as its own event because the event is
    // freed at the end of the round.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops the event's reference to its window, so the event must be given one
        // of its own.
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.button = 3;
        event->button.x = 60;
        event->button.y = 60;
        event->button.time = GDK_CURRENT_TIME;
        // An event made by hand carries no device, so the display's pointer is filled in as it
        // would be for a real click.
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    // Waiting for the count comes first: until the page has handled the click, the absence of a
    // menu would prove nothing.
    EXPECT_TRUE(WaitForText(view, "String(window.rightClicks)", "1")) << "the right click never reached the page";
    GList* toplevels = gtk_window_list_toplevels();
    int menus = 0;
    for (GList* each = toplevels; each; each = each->next) {
        GtkWidget* window = GTK_WIDGET(each->data);
        // GTK shows a menu in a toplevel of the popup type, so visible popups are what is counted;
        // each adds 1, and hidden ones are ignored.
        menus += gtk_widget_get_visible(window) && gtk_window_get_window_type(GTK_WINDOW(window)) == GTK_WINDOW_POPUP;
    }
    // Frees only the list; the windows in it are not owned here.
    g_list_free(toplevels);
    EXPECT_EQ(menus, 0);
}

// The colour of the picture's pixel, as 0xRRGGBB.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y)
{
    // Drawing still pending must reach the memory before it is read directly.
    cairo_surface_flush(surface);
    // Rows are found by the stride, which may be larger than the width times 4. Within a row a
    // pixel takes 4 bytes, so x = 10 starts at byte 40. The surface has to be an image surface
    // with 32-bit pixels.
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * x, 4);
    // The mask drops the top byte: 0xFF102030 becomes 0x102030.
    return pixel & 0xFFFFFF;
}

}  // namespace

// A real window on WebKitGTK, from creation to the end of its close: the browser arrives from
// the main loop, the page load that waited for it starts, and closing removes the document and
// lets the window go once the view has finished with it.
TEST(WindowFactoryTest, WindowLivesFromCreationToTheEndOfItsClose)
{
    // gtk_init_check returns false when there is no display, where gtk_init would end the whole
    // test program.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display; these tests run under xvfb-run";
    InstallTestPlatform();
    UseTestPages();
    TestPreferences preferences;
    OVGTKApplicationController controller;
    // Must come before NewDocument, since the document's window is made during that call.
    controller.SetWindowFactory(std::make_unique<OVWKWindowFactory>(controller));

    controller.NewDocument();
    OVGTKDocument* document = controller.GetFirstDocument();
    ASSERT_NE(document, nullptr);
    // A weak pointer, so that the test itself does not keep the window alive and expired() can
    // report its destruction.
    std::weak_ptr<OVTimelineWindow> window = document->GetWindow()->shared_from_this();
    auto* timelineWindow = static_cast<OVWKTimelineWindow*>(document->GetWindow());
    EXPECT_EQ(timelineWindow->GetBrowser(), nullptr);

    ASSERT_TRUE(RunMainLoopUntil([&] { return timelineWindow->GetBrowser() != nullptr; }, kTimeout));
    GtkWidget* handle = timelineWindow->GetWindowHandle();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(handle)), "Orvel Timeline 2 - Select Template");
    // The native handle and the browser's identifier must both lead back to the same document. The
    // identifier is checked only now that the browser exists.
    EXPECT_EQ(controller.FindDocumentByWindowHandle(handle), document);
    EXPECT_EQ(controller.FindDocumentByBrowserId(timelineWindow->GetBrowserIdentifier()), document);

    EXPECT_TRUE(timelineWindow->Close());
    // Close only starts the process. The condition reads just the controller and the weak pointer,
    // because document and timelineWindow may be destroyed while the loop runs.
    ASSERT_TRUE(RunMainLoopUntil([&] { return controller.GetDocumentCount() == 0 && window.expired(); }, kTimeout));
}

// The small windows on screen: About shows the version and comes up by itself, Tips shows the
// first slide of the tutorial, Preferences shows the stored values once shown; none opens a
// context menu. With ORVEL_SCREENSHOT_DIR set, each leaves a picture there.
TEST(WindowFactoryTest, SmallWindowsShowTheirPages)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display; these tests run under xvfb-run";
    InstallTestPlatform();
    UseTestPages();
    TestPreferences preferences;
    // Stored before any window exists, so the Preferences page has to pick them up itself. The
    // folder contains an apostrophe and a backslash, characters that would break a script's string
    // literal if they were passed on unescaped.
    preferences.values["DefaultSkin"] = FLLibrary::FLData("Ocean");
    preferences.values["DefaultFontSize"] = FLLibrary::FLData(130);
    preferences.values["BackupDirectory"] = FLLibrary::FLData("/home/u/it's \\ here");
    OVGTKApplicationController controller;
    controller.SetWindowFactory(std::make_unique<OVWKWindowFactory>(controller));

    controller.EnsureAboutWindow();
    controller.UpdateAboutWindowVersion();
    auto* about = static_cast<OVWKAboutWindow*>(controller.GetAboutWindow());
    // The view is fetched only after the page is ready, so the scripts below run against the
    // loaded page.
    ASSERT_TRUE(RunMainLoopUntil([&] { return about->IsPageReady(); }, kTimeout));
    WebKitWebView* aboutView = WebViewOf(about->GetBrowser());
    ASSERT_TRUE(WaitForText(aboutView, "document.getElementById('currentVersion').textContent", "2.3.16"));
    GtkWidget* aboutWindow = about->GetWindowHandle();
    EXPECT_TRUE(gtk_widget_get_visible(aboutWindow));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(aboutWindow)), "About Orvel Timeline 2");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(aboutWindow)));
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(aboutWindow)), GDK_WINDOW_TYPE_HINT_DIALOG);
    // The size in pixels is compared only at 96 dots per inch; at other resolutions it is left
    // unchecked.
    if (gdk_screen_get_resolution(gdk_screen_get_default()) == 96.0) {
        int width = 0;
        int height = 0;
        gtk_window_get_size(GTK_WINDOW(aboutWindow), &width, &height);
        EXPECT_EQ(width, 285);
        EXPECT_EQ(height, 350);
    }
    ExpectRightClickOpensNoMenu(aboutView);
    // The picture is wanted only for the file it may leave, so the surface is destroyed at once.
    cairo_surface_destroy(Screenshot(aboutView, "about.png"));

    controller.EnsureTipsWindow();
    controller.GetTipsWindow()->Show(true);
    // Sent before the browser has been waited for, so the request has to survive until the page
    // can show it. The 44 given here is the page count expected below as "1 / 44".
    controller.GetTipsWindow()->ShowTips("GettingStarted", 44, "Getting Started Tutorial");
    auto* tips = static_cast<OVWKTipsWindow*>(controller.GetTipsWindow());
    // The handle can still be null at this point, so it is tested before its visibility is asked
    // for.
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return tips->GetWindowHandle() && gtk_widget_get_visible(tips->GetWindowHandle()); }, kTimeout));
    WebKitWebView* tipsView = WebViewOf(tips->GetBrowser());
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(tips->GetWindowHandle())),
                 "Orvel Timeline - Getting Started Tutorial");
    EXPECT_TRUE(WaitForText(tipsView,
                            "document.getElementById('pageNum').value + ' / ' + "
                            "document.getElementById('pageCount').textContent",
                            "1 / 44"));
    ExpectRightClickOpensNoMenu(tipsView);
    // The program's own first slide, a PNG from the resources, and its dark caption bar drawn
    // below the navigation bar (the page itself has nothing dark there).
    EXPECT_TRUE(WaitForText(tipsView,
                            "(window.slideProbe || (window.slideProbe = Object.assign(new Image(), "
                            "{src: 'GettingStarted/Teardown.001.png'}))).naturalWidth + ''",
                            "1024"));
    // The width of the probe image proves only that the slide can be loaded; whether it is drawn
    // has to be read from the picture. A new picture is taken each round, and with
    // ORVEL_SCREENSHOT_DIR set the file is overwritten, so the last one stays.
    bool slideShown = false;
    for (int waited = 0; waited <= kTimeout && !slideShown; waited += 200) {
        cairo_surface_t* picture = Screenshot(tipsView, "tips.png");
        // A failed snapshot gives null, which the pixel reads below could not take.
        ASSERT_NE(picture, nullptr);
        const int x = cairo_image_surface_get_width(picture) / 2;
        // Walks down the middle column, starting at 45 to stay clear of the navigation bar, and
        // stops at the first match.
        for (int y = 45; y < cairo_image_surface_get_height(picture) && !slideShown; ++y) {
            const uint32_t pixel = PixelAt(picture, x, y);
            // Accepts a dark colour with a blue tint. 0x202838 passes with red 32, green 40 and
            // blue 56, while pure black and dark greys fail because their blue is not greater than
            // their red.
            slideShown = ((pixel >> 16) & 0xff) < 80 && ((pixel >> 8) & 0xff) < 90 && (pixel & 0xff) < 110 &&
                         (pixel & 0xff) > ((pixel >> 16) & 0xff);
        }
        cairo_surface_destroy(picture);
        if (!slideShown)
            RunMainLoopUntil([] { return false; }, 200);
    }
    EXPECT_TRUE(slideShown) << "the slide is not shown";

    controller.EnsurePreferencesWindow();
    controller.GetPreferencesWindow()->Show(true);
    auto* preferencesWindow = static_cast<OVWKPreferencesWindow*>(controller.GetPreferencesWindow());
    ASSERT_TRUE(RunMainLoopUntil([&] { return preferencesWindow->IsPageReady(); }, kTimeout));
    WebKitWebView* preferencesView = WebViewOf(preferencesWindow->GetBrowser());
    // Joining the three values lets one wait cover them together, so it succeeds only when they
    // are all right at the same moment.
    ASSERT_TRUE(WaitForText(preferencesView,
                            "[defaultSkin.value, defaultFontSize.value, backupLocation.value].join('|')",
                            "Ocean|130|/home/u/it's \\ here"));
    EXPECT_TRUE(gtk_widget_get_visible(preferencesWindow->GetWindowHandle()));
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(preferencesWindow->GetWindowHandle())));
    EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(tips->GetWindowHandle())));
    ExpectRightClickOpensNoMenu(preferencesView);
    cairo_surface_destroy(Screenshot(preferencesView, "preferences.png"));

    // Taken before the close, after which about must not be used. Only the About window's release
    // is awaited here.
    std::weak_ptr<OVWKSmallWindow> gone = about->shared_from_this();
    controller.CloseAboutWindow();
    controller.CloseTipsWindow();
    controller.ClosePreferencesWindow();
    EXPECT_TRUE(RunMainLoopUntil([&] { return gone.expired(); }, kTimeout));
}

// The update window on screen in its three presentations, as the controller fills it: it comes up
// only when shown, keeps a sizing frame, and the page follows each state call. With
// ORVEL_SCREENSHOT_DIR set, each presentation leaves a picture there.
TEST(WindowFactoryTest, UpdateWindowShowsItsThreePresentations)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display; these tests run under xvfb-run";
    InstallTestPlatform();
    TestPreferences preferences;
    OVGTKApplicationController controller;
    controller.SetWindowFactory(std::make_unique<OVWKWindowFactory>(controller));

    controller.ShowUpdateWindow();
    auto* update = static_cast<OVWKUpdateWindow*>(controller.GetUpdateWindow());
    ASSERT_NE(update, nullptr);
    // These calls are made before the page is known to be ready, and the checks further down
    // expect their values on it, so nothing set early may be lost.
    update->SetStatePrompt();
    update->SetReleaseNotes(
        "<h3>Orvel Timeline 2.3.17</h3><ul><li>Timelines open faster.</li><li>Grüße: dates in every "
        "language</li><li>Fixes for printing.</li></ul><p><a href=\"https://example.invalid/\">Read more</a></p>");
    update->SetCurrentVersion("2.3.16");
    update->SetUpgradeVersion("2.3.17");
    ASSERT_TRUE(RunMainLoopUntil([&] { return update->IsPageReady(); }, kTimeout));
    // ShowUpdateWindow creates the window but leaves it hidden, even with its page ready;
    // Show(true) is what brings it up.
    EXPECT_FALSE(gtk_widget_get_visible(update->GetWindowHandle())) << "created hidden";
    update->Show(true);
    GtkWidget* window = update->GetWindowHandle();
    EXPECT_TRUE(gtk_widget_get_visible(window));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Check for Updates...");
    EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(window)));
    WebKitWebView* view = WebViewOf(update->GetBrowser());
    ASSERT_TRUE(WaitForText(view, "document.getElementById('updateVersion').textContent", "2.3.17"));
    // The second item holds letters outside ASCII, so this also checks that the notes reach the
    // page with their encoding intact.
    EXPECT_TRUE(WaitForText(view, "document.querySelector('#releaseNotes li:nth-child(2)').textContent",
                            "Grüße: dates in every language"));
    EXPECT_TRUE(WaitForText(view, "document.getElementById('progressBar').textContent", "Downloading: 0%"));
    ExpectRightClickOpensNoMenu(view);
    // A link of the notes goes nowhere: the page keeps the click, and the window's guard refuses
    // the address even when it is followed.
    Evaluate(view,
             "window.clicked = document.querySelector('#releaseNotes a').dispatchEvent(new MouseEvent('click', "
             "{bubbles: true, cancelable: true})); 0");
    // dispatchEvent returns false when a handler has called preventDefault, so "false" means that
    // the page cancelled the click.
    EXPECT_EQ(Evaluate(view, "String(window.clicked)"), "false") << "the click was not cancelled";
    // Assigning the address skips the click handler, which leaves only the window's guard to stop
    // the navigation.
    Evaluate(view, "location.assign(document.querySelector('#releaseNotes a').href); 0");
    // A refused navigation gives no signal to wait for, so a fixed pause gives it time to happen
    // before the address and the page's content are checked.
    RunMainLoopUntil([] { return false; }, 500);
    EXPECT_EQ(std::string(webkit_web_view_get_uri(view)), "orvel-app://app/update.html");
    EXPECT_EQ(Evaluate(view, "document.getElementById('updateVersion').textContent"), "2.3.17");
    cairo_surface_destroy(Screenshot(view, "update-prompt.png"));

    update->SetStateDownloading();
    update->SetDownloadProgress(37);
    // The progress given as 37 sets the width of the bar; the install button must be disabled
    // during the download.
    EXPECT_TRUE(WaitForText(view, "document.getElementById('progressBar').style.width", "37%"));
    EXPECT_TRUE(WaitForText(view, "String(document.getElementById('installNowBtn').disabled)", "true"));
    cairo_surface_destroy(Screenshot(view, "update-downloading.png"));

    // No further progress is reported, so the ready state by itself has to take the bar from 37%
    // to 100%.
    update->SetStateReady();
    EXPECT_TRUE(WaitForText(view, "document.getElementById('progressBar').textContent", "Downloading: 100%"));
    EXPECT_TRUE(WaitForText(view, "document.getElementById('installNowBtn').textContent", "Update and relaunch"));
    cairo_surface_destroy(Screenshot(view, "update-ready.png"));

    // Taken while update is still valid; after the close only this weak pointer may be used.
    std::weak_ptr<OVWKSmallWindow> gone = update->shared_from_this();
    controller.CloseUpdateWindow();
    // The controller forgets the window at once, while the object itself lives on until the main
    // loop has finished with its view, hence the two separate checks.
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
    EXPECT_TRUE(RunMainLoopUntil([&] { return gone.expired(); }, kTimeout));
}
