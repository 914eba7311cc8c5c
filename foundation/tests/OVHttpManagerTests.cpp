/*
 * Checks how OVHttpManager pairs requests with their callbacks, without any network. SendRequest
 * and DownloadFile end in the StartRequest and StartDownload overrides of RecordingManager, which
 * only note the id. The test then passes that id to Progress, Cancel or End, and the base class's
 * dispatch calls find the callbacks. These write to local variables, from which the tests read
 * what ran, in which order and with what values.
 */
#include "foundation/OVHttpManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/Guid.h"

namespace {

// A transport that only records what it was asked; the test ends each request.
class RecordingManager : public OVHttpManager {
public:
    void Cancel(const std::string& id) override
    {
        // Only an id that is still running is marked as cancelled. A repeated or unknown id would
        // otherwise leave a mark that ForgotEverything reports.
        if (running.erase(id) != 0)
            cancelledIds.push_back(id);
    }
    void End(const std::string& id, int status, const std::string& body = {})
    {
        // The id leaves the running set before the callbacks run, so a Cancel made from inside a
        // completion would find nothing to mark.
        running.erase(id);
        DispatchCompletion(id, status, "text/plain", {{"Content-Length", "0"}}, body);
    }
    void Progress(const std::string& id, int percent) { DispatchProgress(id, percent); }
    bool ForgotEverything() const
    {
        return cancelledIds.empty() && downloadCallbacks.empty() && progressCallbacks.empty() && textCallbacks.empty();
    }

    std::set<std::string> running;
    std::vector<std::string> downloads;  // file paths, in order

protected:
    void StartRequest(const std::string& id, const OVHttpRequest& request) override
    {
        // These checks run for each text request: a bare URL must arrive as a GET with no headers
        // and no body.
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.headers.empty());
        EXPECT_TRUE(request.body.empty());
        running.insert(id);
    }
    void StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath) override
    {
        EXPECT_EQ(request.method, "GET");
        running.insert(id);
        downloads.push_back(filePath);
    }
};

TEST(OVHttpManager, OnlyStatus200IsSuccessAndEveryCallerGetsItsOwnAnswer)
{
    struct Case {
        int status;
        bool success;
    };
    // 201 and 204 are successes in HTTP, yet they count as failures here, as does 0, which is no
    // HTTP status at all.
    const Case cases[] = {{200, true},  {0, false},   {201, false}, {204, false},
                          {304, false}, {404, false}, {500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RecordingManager manager;
        std::vector<std::string> calls;
        const std::string text = manager.SendRequest("http://127.0.0.1/feed", [&](bool ok, const std::string& body) {
            calls.push_back(std::string("text ") + (ok ? "ok " : "failed ") + body);
        });
        const std::string download = manager.DownloadFile(
            "http://127.0.0.1/a.png", "/tmp/a.png",
            [&](bool ok) { calls.push_back(ok ? "download ok" : "download failed"); },
            [&](int percent) { calls.push_back("progress " + std::to_string(percent)); });
        // The round trip gives back the same text only if the id already has the exact form that
        // ToString writes.
        EXPECT_EQ(Guid(text).ToString(), text) << "a request id is a Guid's text";
        EXPECT_NE(text, download);
        EXPECT_EQ(manager.downloads, std::vector<std::string>{"/tmp/a.png"});
        EXPECT_TRUE(calls.empty()) << "nothing runs inside the starting calls";

        manager.Progress(download, 25);
        manager.Progress(text, 50);  // a text request has no progress callback
        // The download ends first although it was started second, so callbacks have to be found by
        // id and not by the order of starting.
        manager.End(download, c.status);
        manager.End(text, c.status, "<html>answer</html>");
        const std::string outcome = c.success ? "ok " : "failed ";
        // The text callback receives the body on failure too, while the download callback learns
        // only the outcome. The progress of 50 sent for the text request leaves no entry.
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"progress 25", std::string("download ") + (c.success ? "ok" : "failed"),
                                            "text " + outcome + "<html>answer</html>"}));
        EXPECT_TRUE(manager.ForgotEverything());

        // A second completion, or one for an id never issued, reaches nobody.
        manager.End(download, 200);
        manager.End("never-issued", 200);
        manager.Progress(download, 75);
        EXPECT_EQ(calls.size(), 3u);
    }
}

TEST(OVHttpManager, CancelledRequestsReachNoCallbackAndAreForgotten)
{
    RecordingManager manager;
    int completions = 0;
    std::vector<int> percents;
    const std::string id = manager.DownloadFile(
        "http://127.0.0.1/big", "/tmp/big", [&](bool) { ++completions; },
        [&](int percent) { percents.push_back(percent); });
    manager.Progress(id, 10);
    manager.Cancel(id);
    manager.Cancel(id);  // no longer running: ignored
    manager.Cancel("never-issued");
    // This completion also clears the mark that Cancel left in cancelledIds; before it,
    // ForgotEverything would be false.
    manager.End(id, 200);  // the transport still reports the aborted request
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(percents, std::vector<int>{10});
    EXPECT_TRUE(manager.ForgotEverything());

    // Requests without callbacks keep nothing, and a later request works as usual.
    const std::string silent = manager.DownloadFile("http://127.0.0.1/x", "/tmp/x", nullptr, nullptr);
    manager.SendRequest("http://127.0.0.1/y", nullptr);
    // Both requests are still running here, so a null callback must not be stored even as an empty
    // entry.
    EXPECT_TRUE(manager.ForgotEverything());
    // Calling an empty std::function throws, so this completion has to pass over the missing
    // callback.
    manager.End(silent, 200);
    bool later = false;
    // The URL and path are those of the cancelled download, which shows that a cancellation
    // belongs to the id and not to the address.
    const std::string next = manager.DownloadFile(
        "http://127.0.0.1/big", "/tmp/big", [&](bool ok) { later = ok; }, nullptr);
    EXPECT_NE(next, id);
    manager.End(next, 200);
    EXPECT_TRUE(later);
    EXPECT_EQ(completions, 0);
}

}  // namespace
