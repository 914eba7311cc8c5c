// The program's own main page under Xvfb: "template.html" and the page bundle come from the
// compiled-in resources, and the entry module announces the page exactly once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/OVWKBrowserView.h"
#include "host/SchemeRouter.h"
#include "host/tests/HostTestSupport.h"

namespace {

// Loads the application page in a live web view and checks that its startup message readyForData
// arrives once, with the single argument 0, and that no script error is reported. PageClient
// records each message as it arrives while the test runs the main loop; the checks then read that
// record.
constexpr int kPageTimeout = 20000;

// names and arguments are filled in step, so one index reads both.
struct PageClient : BrowserViewClient {
    bool created = false;
    int loadsFinished = 0;
    std::vector<std::string> names;
    std::vector<ListValue> arguments;

    void OnCreated(BrowserView&) override { created = true; }
    void OnLoadFinished(BrowserView&, const std::string&) override { ++loadsFinished; }
    void OnLoadFailed(BrowserView&, const std::string&, const std::string&) override {}
    void OnMessage(BrowserView&, const std::string& name, const ListValue& list) override
    {
        names.push_back(name);
        arguments.push_back(list);
    }
    bool DoClose(BrowserView&) override { return false; }
    void OnClosed(BrowserView&) override {}
};

TEST(MainPage, TemplateFromTheResourcesSendsReadyForDataOnce)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display; these tests run under xvfb-run";
    PageClient client;
    {
        // The inner block destroys the view while client, which it was given, still exists.
        OVWKBrowserView view(client);
        view.SetNavigationPolicy([](const std::string& url) { return SchemeRouter::IsAppUrl(url); });
        view.Show();
        view.LoadUrl("orvel-app://app/template.html");
        auto readyCount = [&] {
            size_t count = 0;
            for (const std::string& name : client.names)
                count += name == "readyForData";
            return count;
        };
        ASSERT_TRUE(RunMainLoopUntil([&] { return readyCount() > 0; }, kPageTimeout))
            << "the page never announced itself";
        // Give a second announcement time to arrive, were there one.
        RunMainLoopUntil([] { return false; }, 500);
        // The first wait stops at the first announcement, so the count is taken again after the
        // extra half second; a repeat would make it 2.
        EXPECT_EQ(readyCount(), 1u);
        for (size_t i = 0; i < client.names.size(); ++i) {
            if (client.names[i] == "readyForData") {
                // ASSERT rather than EXPECT, so that GetInt(0) is reached only when the list holds
                // an entry.
                ASSERT_EQ(client.arguments[i].GetSize(), 1u);
                EXPECT_EQ(client.arguments[i].GetInt(0), 0);
            }
        }
        for (const std::string& name : client.names)
            EXPECT_NE(name, "javascriptErrorOccurred") << "the entry module raised an error";
    }
}

}  // namespace
