// A real WebKitWebView under Xvfb: the test page comes from the resource bundle through the
// internal scheme, the bridge script is bound, scripts run in order, and the page cannot leave
// the application origin or read files outside the open documents. Every wait has a deadline.

#include "host/OVWKBrowserView.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "foundation/LocalFileAllowList.h"
#include "foundation/TextUtils.h"
#include "host/SchemeRouter.h"
#include "host/tests/HostTestSupport.h"

namespace {

constexpr int kTimeout = 20000;
// The query is part of what is tested: the navigation test compares the page's location and the
// view's URI with this whole string.
const std::string kPage = "orvel-app://app/template.html?x=1";

struct Message {
    std::string name;
    ListValue arguments;
};

// Records what the view reports, in order of arrival. Messages are never cleared, so a test notes
// messages.size() before it acts and looks only from that index on.
struct Client : BrowserViewClient {
    bool created = false;
    int loadsFinished = 0;
    std::vector<std::string> failures;
    std::vector<Message> messages;
    bool closed = false;
    bool keepOpen = false;
    int closeRequests = 0;

    void OnCreated(BrowserView&) override { created = true; }
    void OnLoadFinished(BrowserView&, const std::string&) override { ++loadsFinished; }
    void OnLoadFailed(BrowserView&, const std::string& url, const std::string&) override { failures.push_back(url); }
    void OnMessage(BrowserView&, const std::string& name, const ListValue& arguments) override
    {
        messages.push_back({name, arguments});
    }
    bool DoClose(BrowserView&) override
    {
        ++closeRequests;
        // True keeps the view open and false lets it close; the closing test uses both.
        return keepOpen;
    }
    void OnClosed(BrowserView&) override
    {
        // The flag is set before afterClose runs, because afterClose may delete the view. Nothing
        // here touches the view afterwards; the client has to outlive it.
        closed = true;
        if (afterClose)
            afterClose();
    }
    std::function<void()> afterClose;

    size_t Count(const std::string& name) const
    {
        size_t count = 0;
        for (const Message& message : messages)
            count += message.name == name;
        return count;
    }
    // Waits for the next message of that name after `from`, and returns its index.
    std::optional<size_t> WaitFor(const std::string& name, size_t from)
    {
        // The search includes the index `from` itself. With five messages recorded, a caller
        // passes 5, the index the next message will get. The result stays empty when the deadline
        // passes.
        std::optional<size_t> found;
        RunMainLoopUntil(
            [&] {
                for (size_t i = from; i < messages.size() && !found; ++i) {
                    if (messages[i].name == name)
                        found = i;
                }
                return found.has_value();
            },
            kTimeout);
        return found;
    }
};

// One view, one client and one loaded page serve all tests of the suite, so a test that changes
// the page or the view's file list has to put it back before it ends.
class BrowserViewWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        displayMissing = !gtk_init_check(nullptr, nullptr);
        // The view and client stay null here; SetUp then skips each test before its body uses
        // them, and deleting null in the teardown does nothing.
        if (displayMissing)
            return;
        UseTestPages();
        client = new Client;
        view = new OVWKBrowserView(*client);
        // Notes each URL it is asked about before deciding, so a test can see that a navigation
        // was attempted as well as refused. True lets the navigation go on.
        view->SetNavigationPolicy([](const std::string& url) {
            requestedNavigations.push_back(url);
            return SchemeRouter::IsAppUrl(url);
        });
        // The snapshot test reads a pixel at x = 250 and copies an area of 300 x 200, so the
        // window has to be at least that large.
        gtk_window_set_default_size(GTK_WINDOW(view->GetNativeWindow()), 400, 300);
        view->SetTitle("Bridge test");
        view->Show();
        view->LoadUrl(kPage);
        // The result is kept instead of checked here, so that SetUp fails each test at once if the
        // page never loaded.
        loaded = RunMainLoopUntil([] { return client->created && client->loadsFinished > 0; }, kTimeout);
    }
    static void TearDownTestSuite()
    {
        // The view was built on a reference to the client, so the view goes first.
        delete view;
        delete client;
        view = nullptr;
        client = nullptr;
    }
    void SetUp() override
    {
        if (displayMissing)
            GTEST_SKIP() << "no display; these tests run under xvfb-run";
        ASSERT_TRUE(loaded) << "the test page did not load";
    }

    // Runs the script in the view (the suite's unless given) and waits for the page's consoleLog
    // answer.
    static std::string Ask(const std::string& script) { return Ask(script, *view, *client); }
    static std::string Ask(const std::string& script, OVWKBrowserView& in, Client& answers)
    {
        // Taken before the script is sent, so that an earlier consoleLog message is not mistaken
        // for the answer. The script has to call consoleLog itself; one that doesn't costs the
        // full timeout and gives "(no answer)".
        const size_t from = answers.messages.size();
        in.RunScript(script);
        const std::optional<size_t> index = answers.WaitFor("consoleLog", from);
        return index ? answers.messages[*index].arguments.GetString(0) : "(no answer)";
    }
    // What the page reads from the URL: "read " and the text, or "failed".
    static std::string Fetch(const std::string& url) { return Fetch(url, *view, *client); }
    static std::string Fetch(const std::string& url, OVWKBrowserView& in, Client& answers)
    {
        // The URL is pasted into a single-quoted literal, so it must not contain an apostrophe or
        // a backslash. "failed" means that fetch or text() rejected; a response with an error
        // status would still be logged as "read".
        return Ask("fetch('" + url +
                       "').then(r => r.text()).then(t => ApplicationInterface.consoleLog('read ' + t), "
                       "e => ApplicationInterface.consoleLog('failed'))",
                   in, answers);
    }

    static inline bool displayMissing = false;
    static inline bool loaded = false;
    static inline Client* client = nullptr;
    static inline OVWKBrowserView* view = nullptr;
    static inline std::vector<std::string> requestedNavigations;
};

TEST_F(BrowserViewWindow, PageFromTheBundleAnnouncesItselfAndRendersStyleFontAndSvg)
{
    // The first message the suite's client ever received, whichever tests ran before: the page has
    // to announce itself before it sends anything else.
    EXPECT_EQ(client->messages.front().name, "JavascriptReady");
    EXPECT_EQ(client->messages.front().arguments.GetSize(), 0u);
    EXPECT_TRUE(client->failures.empty());
    EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(view->GetNativeWindow()))), "Bridge test");

    Json::Value report;
    std::istringstream answer(Ask("reportRendering()"));
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, answer, &report, &errors)) << answer.str();
    EXPECT_EQ(report["background"].asString(), "rgb(10, 120, 200)");
    EXPECT_EQ(report["font"].asString(), "loaded");
    EXPECT_EQ(report["svgWidth"].asDouble(), 100.0);

    // What reached the screen: the style sheet's background and the inline SVG's fill.
    cairo_surface_t* surface = nullptr;
    // The snapshot is delivered later from the main loop, through the pointer to `surface`, which
    // stays null until then. A failed snapshot also leaves it null, and the wait below runs out.
    webkit_web_view_get_snapshot(
        view->GetWebView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer target) {
            *static_cast<cairo_surface_t**>(target) =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        },
        &surface);
    ASSERT_TRUE(RunMainLoopUntil([&] { return surface != nullptr; }, kTimeout));
    // Painting onto an image surface of a known format lets the pixels be read directly, whatever
    // kind of surface WebKit returned.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo needs a flush before the surface's memory is read directly.
    cairo_surface_flush(image);
    const auto pixel = [&](int x, int y) {
        // Rows are found by the stride, which may be larger than the width times four.
        const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        // An RGB24 pixel is a 32-bit number in the machine's byte order with red in bits 16 to 23:
        // 0x00FA141E gives {250, 20, 30}.
        const uint32_t value = reinterpret_cast<const uint32_t*>(row)[x];
        return std::array<int, 3>{static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                                  static_cast<int>(value & 0xff)};
    };
    // The SVG is 100 wide, so x = 50 falls on its fill and x = 250 to the right of it, on the page
    // background reported above.
    EXPECT_EQ(pixel(50, 50), (std::array<int, 3>{250, 20, 30}));
    EXPECT_EQ(pixel(250, 50), (std::array<int, 3>{10, 120, 200}));
    cairo_surface_destroy(image);
    cairo_surface_destroy(surface);
}

TEST_F(BrowserViewWindow, BridgeCallArrivesAsATypedList)
{
    const size_t from = client->messages.size();
    view->RunScript(
        "ApplicationInterface.addEvent(1, 't', [2.5, true, [4294967296]], undefined, NaN, "
        "'{\"title\":\"Caf\\u00e9\"}') === undefined && ApplicationInterface.readyForData()");
    const std::optional<size_t> index = client->WaitFor("addEvent", from);
    ASSERT_TRUE(index);
    // A whole number that fits 32 bits is expected as an int, and other numbers as doubles: 1 is
    // an int, while 2.5 and 4294967296, which is 2 to the power 32, are doubles. An undefined
    // argument in the middle keeps its place as null.
    ListValue expected;
    expected.SetInt(0, 1);
    expected.SetString(1, "t");
    ListValue inner;
    inner.SetDouble(0, 2.5);
    inner.SetBool(1, true);
    ListValue innermost;
    innermost.SetDouble(0, 4294967296.0);
    inner.SetList(2, innermost);
    expected.SetList(2, inner);
    expected.SetNull(3);
    // NaN is not equal to itself as a plain double, so the comparison below needs ListValue's ==
    // to take two NaN entries as equal.
    expected.SetDouble(4, std::nan(""));
    expected.SetString(5, "{\"title\":\"Caf\xC3\xA9\"}");
    const ListValue& arguments = client->messages[*index].arguments;
    EXPECT_TRUE(arguments == expected) << DescribeList(arguments);
    // The call returned undefined, so the next one ran.
    EXPECT_TRUE(client->WaitFor("readyForData", *index));
}

TEST_F(BrowserViewWindow, ScriptsArriveInTheOrderTheyWereRun)
{
    const size_t from = client->messages.size();
    constexpr int kScripts = 1000;
    // All scripts are handed over without the main loop turning in between, so many are waiting at
    // once and any reordering can show.
    for (int i = 0; i < kScripts; ++i)
        view->RunScript("ApplicationInterface.setInspectorWidth(" + std::to_string(i) + ")");
    // Count covers the whole history, which is right only while no other test in the suite sends
    // setInspectorWidth.
    ASSERT_TRUE(RunMainLoopUntil([&] { return client->Count("setInspectorWidth") >= static_cast<size_t>(kScripts); },
                                 kTimeout));
    int expected = 0;
    for (size_t i = from; i < client->messages.size(); ++i) {
        if (client->messages[i].name == "setInspectorWidth") {
            // The numbers have to come as 0, 1, 2 and so on; a lost, repeated or swapped script
            // breaks the run at that point.
            EXPECT_EQ(client->messages[i].arguments.GetInt(0), expected);
            ++expected;
        }
    }
    EXPECT_EQ(expected, kScripts);
}

// A function call keeps its place among the scripts around it; its text arrives whole and as it
// stands (apostrophes, backslashes and line breaks would end or break a script's literal); a call
// the page cannot take yet fails inside the page, and what follows still runs.
TEST_F(BrowserViewWindow, FunctionCallsKeepTheirPlaceAmongScriptsAndCarryTheirText)
{
    // 12 MB of the Base64 alphabet, with its sum as the page computes it.
    std::string large;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Seven shares no factor with 64, so every 64 steps use each letter once, and i / 64 moves the
    // start by one each round: i = 0 gives A, i = 1 gives H, i = 64 gives B. A lost or moved block
    // therefore shows in the sum.
    for (size_t i = 0; large.size() < (12u << 20); ++i)
        large += alphabet[(i * 7 + i / 64) % 64];
    large += "==";
    int64_t sum = 0;
    // The sum depends on the order as well as the letters: "AB" gives 65 * 31 + 66 = 2081. Values
    // stay below about 3.2e10, which the page's doubles hold exactly, so both sides compute the
    // same number.
    for (const char c : large)
        sum = (sum * 31 + static_cast<unsigned char>(c)) % 1000000007;
    const std::string awkward = "Bob's \\ \"plan\"\nline two\r\xE2\x80\xA8 sep ';alert(1);' \xE2\x98\x83";

    const size_t from = client->messages.size();
    // Each step adds an entry to window.seen, so the final array shows both what ran and in which
    // order.
    view->RunScript(
        "window.seen = []; window.take = { sum: function (t) {"
        " let s = 0; for (let i = 0; i < t.length; i++) s = (s * 31 + t.charCodeAt(i)) % 1000000007;"
        " window.seen.push('sum ' + t.length + ' ' + s); },"
        " echo: function (t) { window.seen.push(t); } };");
    // window.notYet does not exist in the page, so this call leaves no entry; the four entries
    // expected below come from the steps after it.
    view->CallFunction({"window.notYet.loadNewData", "e30="});
    view->RunScript("window.seen.push('script 1')");
    view->CallFunction({"window.take.sum", large});
    view->RunScript("window.seen.push('script 2')");
    view->CallFunction({"window.take.echo", awkward});
    // Run last, so its answer also shows that the steps before it have finished; no separate wait
    // is needed for them.
    view->RunScript("ApplicationInterface.consoleLog(JSON.stringify(window.seen))");
    const std::optional<size_t> index = client->WaitFor("consoleLog", from);
    ASSERT_TRUE(index);
    Json::Value seen;
    std::istringstream answer(client->messages[*index].arguments.GetString(0));
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), answer, &seen, nullptr)) << answer.str();
    ASSERT_EQ(seen.size(), 4u) << answer.str();
    EXPECT_EQ(seen[0].asString(), "script 1");
    EXPECT_EQ(seen[1].asString(), "sum " + std::to_string(large.size()) + " " + std::to_string(sum));
    EXPECT_EQ(seen[2].asString(), "script 2");
    EXPECT_EQ(seen[3].asString(), awkward);
}

// The editing commands act on the page's focused text field as its own context menu would:
// a cut takes the selected text out of the field, and a paste puts it back at the caret.
TEST_F(BrowserViewWindow, EditingCommandsEditTheFocusedField)
{
    const std::string field = "document.getElementById('editingField')";
    // Characters 0 to 8 are "harbour " with its space, so the cut leaves "wall". With the caret
    // then at 4, behind the last letter, the paste gives "wallharbour ".
    EXPECT_EQ(Ask("(function() { const f = document.createElement('input'); f.id = 'editingField';"
                  " document.body.appendChild(f); f.value = 'harbour wall'; f.focus();"
                  " f.setSelectionRange(0, 8); ApplicationInterface.consoleLog(document.activeElement.id); })()"),
              "editingField");
    auto valueBecomes = [&](const std::string& expected) {
        // The command travels to the page's process on its own; ask until the field shows it.
        std::string value;
        RunMainLoopUntil(
            [&] {
                value = Ask("ApplicationInterface.consoleLog(" + field + ".value)");
                return value == expected;
            },
            kTimeout);
        // After a timeout this is the last value seen, so the failed expectation prints what the
        // field really held.
        return value;
    };
    view->ExecuteEditingCommand(BrowserView::EditingCommand::Cut);
    EXPECT_EQ(valueBecomes("wall"), "wall");
    // Waiting for the answer makes sure the caret has moved before the paste is sent.
    Ask("(function() { const f = " + field +
        "; f.setSelectionRange(4, 4); ApplicationInterface.consoleLog('at end'); })()");
    view->ExecuteEditingCommand(BrowserView::EditingCommand::Paste);
    EXPECT_EQ(valueBecomes("wallharbour "), "wallharbour ");
    // Sent without a wait between them: the cut empties the field only if the selection is carried
    // out first.
    view->ExecuteEditingCommand(BrowserView::EditingCommand::SelectAll);
    view->ExecuteEditingCommand(BrowserView::EditingCommand::Cut);
    EXPECT_EQ(valueBecomes(""), "");
    // The page is shared, so the field is taken out again for the tests that follow.
    Ask(field + ".remove(); ApplicationInterface.consoleLog('removed')");
}

TEST_F(BrowserViewWindow, NavigationToAnotherOriginIsRefused)
{
    // The record is shared by the suite and may hold earlier navigations, which would end the wait
    // below too soon.
    requestedNavigations.clear();
    const int loadsBefore = client->loadsFinished;
    // The .invalid domain is reserved and never resolves, so no outside server is reached even if
    // the navigation were let through.
    view->RunScript("location.href = 'https://example.invalid/elsewhere.html'");
    ASSERT_TRUE(RunMainLoopUntil([] { return !requestedNavigations.empty(); }, kTimeout));
    EXPECT_EQ(requestedNavigations.front(), "https://example.invalid/elsewhere.html");
    // Still the same page: it answers, and nothing new was loaded.
    EXPECT_EQ(Ask("ApplicationInterface.consoleLog(location.href)"), kPage);
    EXPECT_EQ(client->loadsFinished, loadsBefore);
    // The address is checked on both sides: the page's own location above, and the view's URI
    // here.
    EXPECT_EQ(std::string(webkit_web_view_get_uri(view->GetWebView())), kPage);
    // Nor may the page open a window of its own.
    EXPECT_EQ(Ask("ApplicationInterface.consoleLog(String(window.open('orvel-app://app/template.html')))"), "null");
}

TEST_F(BrowserViewWindow, FetchReadsOnlyListedLocalFiles)
{
    // The process id keeps test runs at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvel-fetch-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "doc");
    // Only the folder "doc" is put on the list; secret.txt and unlisted.png lie one level above
    // it. The spaces in the names test paths that need escaping in a URL.
    std::ofstream(folder / "doc" / "note one.txt") << "listed";
    std::ofstream(folder / "secret.txt") << "unlisted";
    for (const std::filesystem::path& png : {folder / "doc" / "picture one.png", folder / "unlisted.png"}) {
        // The size of 3 x 2 comes back as the image's natural size, which shows that the picture
        // was decoded and not just requested.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
        ASSERT_EQ(cairo_surface_write_to_png(image, png.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(image);
    }
    auto localFiles = std::make_shared<LocalFileAllowList>();
    localFiles->AddFolder((folder / "doc").string());
    // The test and the view share this list, so the RemoveFolder call further down is expected to
    // take effect without setting it again.
    view->SetLocalFiles(localFiles);

    // As the view model writes them: the base URL, then the absolute path as it is.
    const auto asWritten = [](const std::filesystem::path& path) {
        return std::string(SchemeRouter::kLocalFileBaseUrl) + path.string();
    };
    const auto encoded = [](const std::filesystem::path& path) {
        return std::string(SchemeRouter::kLocalFileBaseUrl) + UrlEncode(path.string());
    };
    const auto image = [](const std::string& url) {
        // `var` allows the script to run again in the same page, where a second `const` or `let`
        // of that name would be an error. The handlers are set before src so that no event is
        // missed.
        return Ask(
            "var image = new Image(); image.onload = () => ApplicationInterface.consoleLog("
            "'image ' + image.naturalWidth + 'x' + image.naturalHeight); image.onerror = () => "
            "ApplicationInterface.consoleLog('no image'); image.src = '" +
            url + "';");
    };
    EXPECT_EQ(Fetch(asWritten(folder / "doc" / "note one.txt")), "read listed");
    EXPECT_EQ(Fetch(encoded(folder / "doc" / "note one.txt")), "read listed");
    EXPECT_EQ(image(asWritten(folder / "doc" / "picture one.png")), "image 3x2");
    EXPECT_EQ(Fetch(asWritten(folder / "secret.txt")), "failed");
    // Joining paths with / does not resolve "..", so this text begins with the listed folder yet
    // names the file beside it. Comparing only the start of the path would let it through.
    EXPECT_EQ(Fetch(encoded(folder / "doc" / ".." / "secret.txt")), "failed");
    EXPECT_EQ(image(asWritten(folder / "unlisted.png")), "no image");

    // The file is still on disk; only its folder has left the list, so the failure below comes
    // from the list.
    localFiles->RemoveFolder((folder / "doc").string());
    EXPECT_EQ(Fetch(asWritten(folder / "doc" / "note one.txt")), "failed");
    // The next test expects this view to start without any files.
    view->SetLocalFiles(nullptr);
    std::filesystem::remove_all(folder);
}

// Two views showing two documents: each page reads its own document's files and none of the
// other's, and a view without a document reads none.
TEST_F(BrowserViewWindow, EachViewReadsOnlyTheFilesOfItsOwnDocument)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvel-two-documents-" + std::to_string(getpid()));
    std::map<std::string, std::string> urls;
    std::map<std::string, std::shared_ptr<LocalFileAllowList>> lists;
    for (const char* document : {"first", "second"}) {
        std::filesystem::create_directories(folder / document);
        // Each file holds its own folder's name, so the text read back tells which document it
        // came from.
        std::ofstream(folder / document / "attachment.txt") << document;
        urls[document] = std::string(SchemeRouter::kLocalFileBaseUrl) + (folder / document / "attachment.txt").string();
        lists[document] = std::make_shared<LocalFileAllowList>();
        lists[document]->AddFolder((folder / document).string());
    }
    // Declared before the view, so that it is destroyed after the view that refers to it.
    Client otherClient;
    OVWKBrowserView other(otherClient);
    other.LoadUrl(kPage);
    ASSERT_TRUE(otherClient.WaitFor("JavascriptReady", 0));
    ASSERT_TRUE(RunMainLoopUntil([&] { return otherClient.loadsFinished > 0; }, kTimeout));

    EXPECT_EQ(Fetch(urls["first"]), "failed") << "no document in this view yet";
    view->SetLocalFiles(lists["first"]);
    other.SetLocalFiles(lists["second"]);
    EXPECT_EQ(Fetch(urls["first"]), "read first");
    // This file exists and is listed for the other view, so the failure shows that lists are not
    // shared between views.
    EXPECT_EQ(Fetch(urls["second"]), "failed");
    EXPECT_EQ(Fetch(urls["second"], other, otherClient), "read second");
    EXPECT_EQ(Fetch(urls["first"], other, otherClient), "failed");

    view->SetLocalFiles(nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(BrowserViewWindow, EachViewReceivesOnlyItsOwnPagesMessagesAndCloses)
{
    Client otherClient;
    auto other = std::make_unique<OVWKBrowserView>(otherClient);
    EXPECT_NE(other->GetIdentifier(), view->GetIdentifier());
    other->LoadUrl(kPage);
    ASSERT_TRUE(otherClient.WaitFor("JavascriptReady", 0));
    ASSERT_TRUE(RunMainLoopUntil([&] { return otherClient.loadsFinished > 0; }, kTimeout));
    // The suite's client has consoleLog messages from earlier tests, so the count is compared with
    // this one and not with zero.
    const size_t mainBefore = client->Count("consoleLog");
    other->RunScript("ApplicationInterface.consoleLog('from the other view')");
    ASSERT_TRUE(otherClient.WaitFor("consoleLog", 0));
    EXPECT_EQ(client->Count("consoleLog"), mainBefore);

    // The client may keep the view open; the next request closes it.
    otherClient.keepOpen = true;
    other->TryClose();
    ASSERT_TRUE(RunMainLoopUntil([&] { return otherClient.closeRequests == 1; }, kTimeout));
    EXPECT_FALSE(otherClient.closed);
    // Owners delete a closed view from inside the event, as windows do.
    otherClient.keepOpen = false;
    // Deletes the view while it is still inside its OnClosed call, so the view must not use its
    // own members once that call returns.
    otherClient.afterClose = [&] { other.reset(); };
    other->TryClose();
    EXPECT_TRUE(RunMainLoopUntil([&] { return otherClient.closed; }, kTimeout));
    EXPECT_FALSE(other);
    // One request was refused and one accepted; the client was asked both times.
    EXPECT_EQ(otherClient.closeRequests, 2);
}

TEST_F(BrowserViewWindow, ShuttingDownRefusesEveryRequest)
{
    Client otherClient;
    OVWKBrowserView other(otherClient);
    // The flag belongs to the router shared by all views, so it is set only around this one load.
    SchemeRouter::Shared().SetShuttingDown(true);
    other.LoadUrl(kPage);
    const bool failed = RunMainLoopUntil([&] { return !otherClient.failures.empty(); }, kTimeout);
    // Cleared before the assertion, because a failing ASSERT leaves the test at once and later
    // loads would then still be refused.
    SchemeRouter::Shared().SetShuttingDown(false);
    ASSERT_TRUE(failed);
    EXPECT_EQ(otherClient.failures.front(), kPage);
    // No page script announced itself, so the refused request did not run the page.
    EXPECT_EQ(otherClient.Count("JavascriptReady"), 0u);
}

}  // namespace
