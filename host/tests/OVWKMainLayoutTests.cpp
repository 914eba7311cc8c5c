// The main window's layout in the real engine under Xvfb: "template.html" and the bundle from
// the compiled-in resources, driven by the document sequence native code runs and a canned first
// update, then measured in the page. With ORVEL_LAYOUT_PNG set to a path the test also writes
// a picture of the window there (scripts/layout-snapshot.sh).

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TextUtils.h"
#include "host/OVWKBrowserView.h"
#include "host/SchemeRouter.h"
#include "host/tests/HostTestSupport.h"

namespace {

// Drives the application page in a live web view and checks where its panels end up. The test
// shows a window, waits until the page reports readyForData, runs one script that builds the
// application with data and opens three panels, then measures repeatedly until the layout settles
// and compares the numbers. Answers from the page arrive as messages, so LayoutClient records them
// and the measuring script posts its JSON as a consoleLog message. Waiting goes through
// RunMainLoopUntil, because messages arrive while the GTK main loop runs.
constexpr int kLayoutTimeout = 20000;
constexpr int kWidth = 1000;
constexpr int kHeight = 600;

// The two vectors grow together, so names[i] and arguments[i] describe the same message; code that
// adds to one must add to the other.
struct LayoutClient : BrowserViewClient {
    std::vector<std::string> names;
    std::vector<ListValue> arguments;

    void OnMessage(BrowserView&, const std::string& name, const ListValue& list) override
    {
        names.push_back(name);
        arguments.push_back(list);
    }
    bool DoClose(BrowserView&) override { return false; }

    int Count(const std::string& name) const
    {
        int count = 0;
        for (const std::string& each : names)
            count += each == name;
        return count;
    }
};

const char* kFirstUpdate =
    R"({"timelineType":"number","name":"Layout","displayTemplate":{"showEventId":true,"skin":"dark"},)"
    R"("eventUpdates":[{"id":"a","title":"First","startTS":10,"endTS":20,"displayId":"1"},)"
    R"({"id":"b","title":"Second","startTS":30,"endTS":40,"displayId":"2"}],"selectedEvents":["a"]})";

// Where each panel lies, as the page measures it, sent back through the bridge.
const char* kMeasure = R"((function () {
  function box(id) { var r = document.getElementById(id).getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }
  ApplicationInterface.consoleLog(window.timelineDocumentId, JSON.stringify({
    bounds: box("bounds"), canvas: box("mainTimelineCanvas"), inspector: box("inspector"), binder: box("syncBinder"),
    filter: box("filterBarDiv"), content: box("mainTimelineContentDiv"), bookmarks: box("bookmarks"),
    classes: document.body.className, canvasWidth: document.getElementById("mainTimelineCanvas").style.width }));
})();)";

// Makes the asynchronous snapshot blocking: the main loop runs until the callback sets done or the
// timeout passes. A failed snapshot writes no picture but still sets done, so it neither holds up
// the wait nor fails the test.
void WriteSnapshot(OVWKBrowserView& view, const std::string& path)
{
    bool done = false;
    struct Request {
        bool* done;
        std::string path;
    } request{&done, path};
    webkit_web_view_get_snapshot(
        view.GetWebView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* request = static_cast<Request*>(data);
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (surface) {
                cairo_surface_write_to_png(surface, request->path.c_str());
                cairo_surface_destroy(surface);
            }
            if (error)
                g_error_free(error);
            *request->done = true;
        },
        &request);
    RunMainLoopUntil([&] { return done; }, kLayoutTimeout);
}

TEST(MainLayout, DocumentSequenceLaysOutPanelsAroundTheCanvas)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display; these tests run under xvfb-run";
    LayoutClient client;
    OVWKBrowserView view(client);
    view.SetNavigationPolicy([](const std::string& url) { return SchemeRouter::IsAppUrl(url); });
    // Set before Show, since GTK applies a default size when the window is first shown.
    gtk_window_set_default_size(GTK_WINDOW(view.GetNativeWindow()), kWidth, kHeight);
    view.Show();
    view.LoadUrl("orvel-app://app/template.html");
    ASSERT_TRUE(RunMainLoopUntil([&] { return client.Count("readyForData") > 0; }, kLayoutTimeout))
        << "the page never announced itself";

    std::ostringstream sequence;
    // The statements run in order in a single script: the application is built before data is
    // loaded, and the panels open last. Base64 output has no quote or backslash, so each payload
    // can sit inside a quoted JavaScript string as it is. The 200 given to the binder is the width
    // the checks below expect.
    sequence << "window.setTimelineDocumentId(1);"
             << "window.welcomeScreen=null; window.buildApp();"
             << "window.mainApp.setForWindows();"
             << "window.createToolbar();"
             << "window.mainApp.loadNewData('" << Base64Encode(kFirstUpdate) << "');"
             << "window.mainApp.showSyncBinder(0, 200, '" << Base64Encode("\"\"") << "', '', 0);"
             << "window.mainApp.showInspector(0);"
             << "window.mainApp.showFilterBar(0);";
    view.RunScript(sequence.str());
    // The filter bar takes its height 100 ms after it is shown and "loaded" comes a turn later:
    // measure until both are there (a loaded machine can take seconds), then check everything.
    Json::Value layout;
    std::string text;
    // Spaces around the list make the search match a whole class name: " windows loaded " contains
    // " loaded ", while a list holding just "preloaded" would not match.
    const auto settled = [&] {
        const std::string classes = " " + layout["classes"].asString() + " ";
        return classes.find(" loaded ") != std::string::npos && layout["filter"][3].asDouble() == 40;
    };
    // The counter adds up the 100 ms pauses alone, not the time spent waiting for replies, giving
    // at most 201 rounds. Running out of rounds fails nothing here; the last measurement goes on
    // to the checks below, which then report what is off.
    for (int waited = 0; waited <= kLayoutTimeout; waited += 100) {
        RunMainLoopUntil([] { return false; }, 100);
        // Taken before the script runs, so that messages from earlier rounds are not mistaken for
        // this round's reply.
        const size_t before = client.names.size();
        view.RunScript(kMeasure);
        ASSERT_TRUE(RunMainLoopUntil(
            [&] {
                for (size_t i = before; i < client.names.size(); ++i)
                    if (client.names[i] == "consoleLog")
                        return true;
                return false;
            },
            kLayoutTimeout));
        for (size_t i = before; i < client.names.size(); ++i)
            if (client.names[i] == "consoleLog")
                text = client.arguments[i].GetString(1);
        std::istringstream stream(text);
        std::string errors;
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &layout, &errors)) << text;
        if (settled())
            break;
    }

    for (const std::string& name : client.names)
        EXPECT_NE(name, "javascriptErrorOccurred") << "the page raised an error";
    const std::string classes = layout["classes"].asString();
    for (const char* expected : {"mainApp", "windows", "loaded"})
        EXPECT_NE((" " + classes + " ").find(std::string(" ") + expected + " "), std::string::npos)
            << expected << " in " << classes;

    // [left, top, width, height]
    const Json::Value& bounds = layout["bounds"];
    // Worked example: with bounds starting at 0 and 1000 wide, the binder covers 0 to 200, the
    // canvas 200 to 650 and the inspector 650 to 1000; the 550 below is the binder's 200 plus the
    // inspector's 350.
    const double width = bounds[2].asDouble();
    EXPECT_GT(width, 500) << text;
    EXPECT_EQ(layout["binder"][0].asDouble(), bounds[0].asDouble());
    EXPECT_EQ(layout["binder"][2].asDouble(), 200);
    EXPECT_EQ(layout["inspector"][2].asDouble(), 350);
    EXPECT_EQ(layout["inspector"][0].asDouble() + 350, bounds[0].asDouble() + width)
        << "the inspector closes the right edge";
    // The engine keeps the prefixed calc() spelling the desktop page writes.
    EXPECT_EQ(layout["canvas"][0].asDouble(), bounds[0].asDouble() + 200);
    EXPECT_EQ(layout["canvas"][2].asDouble(), width - 550) << layout["canvasWidth"].asString();
    // The filter control is 31 pixels high; the bar adds 9 and the contents move below it.
    EXPECT_EQ(layout["filter"][3].asDouble(), 40);
    EXPECT_EQ(layout["content"][1].asDouble(), layout["canvas"][1].asDouble() + 40);
    EXPECT_EQ(layout["bookmarks"][3].asDouble(), 22);
    EXPECT_EQ(layout["bookmarks"][1].asDouble() + 22, bounds[1].asDouble() + bounds[3].asDouble())
        << "the bookmark bar sits at the bottom";

    // Failed EXPECT checks do not stop the test, so the picture is written even for a wrong
    // layout; a failed ASSERT returns before this point.
    if (const char* png = std::getenv("ORVEL_LAYOUT_PNG"))
        WriteSnapshot(view, png);
}

}  // namespace
