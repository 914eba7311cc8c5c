// The x-callback transport on the desktop's URL handlers, in a desktop of the test's own: a
// temporary XDG data and configuration folder where a small script is the handler of the scheme
// "orveltest" and nothing handles "orvelnobody".
#include "app/OVGTKXCallbackUrlManager.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Polls on the calling thread, so GLib callbacks run inside this function between two checks of
// the condition. The condition is checked once more after the loop, so one that became true in the
// last iteration before the deadline still counts as met. Callers must look at the result, because
// running out of time only returns false.
template <class Condition>
bool RunLoopUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end) {
        // FALSE keeps the iteration from blocking when no source is ready, so the deadline is
        // still checked while the loop is idle. The null context is the default one.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

void WriteUrlFile(const fs::path& path, const std::string& text)
{
    // The temporary stream on the next line closes at the end of its statement, so the text is
    // written out before the caller goes on, for example to mark the script executable.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string ReadUrlFile(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removed when the program ends.
struct TemporaryFolder {
    ~TemporaryFolder()
    {
        // The error code overload does not throw for a file system error, which would end the
        // program if it left a destructor.
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The desktop every test of this program sees: set once, before GIO first reads the handlers.
const fs::path& TestDesktop()
{
    // A function-local static runs the lambda on the first call only, and its destructor removes
    // the folder at program exit.
    static const TemporaryFolder folder{[] {
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "orvel-xcallback-XXXXXX").string();
        const fs::path made = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        // The script writes to a .part file and then renames it. The test waits for received.txt
        // to exist and reads it at once, so it must not appear half written.
        const fs::path peer = made / "peer.sh";
        // The peer writes down the one argument it was started with.
        WriteUrlFile(peer, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (made / "received.txt").string() +
                               ".part\" && mv \"" + (made / "received.txt").string() + ".part\" \"" +
                               (made / "received.txt").string() + "\"\n");
        ::chmod(peer.c_str(), 0755);
        // The %u in Exec is where the launcher puts the URL, which reaches the script as its first
        // argument.
        WriteUrlFile(made / "data/applications/orveltest-peer.desktop",
                     "[Desktop Entry]\nType=Application\nName=Peer\nExec=" + peer.string() +
                         " %u\nMimeType=x-scheme-handler/orveltest;\nNoDisplay=true\n");
        WriteUrlFile(made / "config/mimeapps.list",
                     "[Default Applications]\nx-scheme-handler/orveltest=orveltest-peer.desktop\n");
        // These must be set before GLib looks up its folders, because it keeps the values it first
        // found.
        setenv("XDG_DATA_HOME", (made / "data").c_str(), 1);
        // The nodata and noconfig folders are not created, so handlers installed on the host
        // through the system folders stay out of the tests.
        setenv("XDG_DATA_DIRS", (made / "nodata").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (made / "noconfig").c_str(), 1);
        return made;
    }()};
    return folder.path;
}

struct Reply {
    std::string requestId;
    bool success;
};

class TestManager : public OVGTKXCallbackUrlManager {
public:
    explicit TestManager(uint32_t timeoutMs = kReplyTimeoutMs) { replyTimeoutMs = timeoutMs; }
    // The handler captures this, so it must not be called once the manager is destroyed. Replies
    // are kept in the order they arrive.
    ReplyHandler Recorder()
    {
        return [this](const std::string& id, bool success, const ReplyParameters&) {
            replies.push_back({id, success});
        };
    }
    std::vector<Reply> replies;
};

class OVGTKXCallbackUrlManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first call builds the desktop, before the test body makes a manager.
        ASSERT_FALSE(TestDesktop().empty());
        // Without this, a file from an earlier test would end the wait for received.txt at once.
        fs::remove(TestDesktop() / "received.txt");
    }
};

TEST_F(OVGTKXCallbackUrlManagerTest, WithoutAHandlerEveryRequestIsAnsweredWithAnErrorOnTheLoop)
{
    TestManager manager;
    testing::internal::CaptureStdout();
    const std::string first =
        manager.SendRequest("orvelnobody", "get-version", {{"access-token", "secret"}}, manager.Recorder());
    const std::string logged = testing::internal::GetCapturedStdout();
    // The log says what could not be opened, without the query and its access token.
    EXPECT_NE(logged.find("orvelnobody://x-callback-url/get-version"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("secret"), std::string::npos) << logged;
    const std::string second = manager.SendRequest("orvelnobody", "authorize", {{"appname", "A"}}, manager.Recorder());
    // Not from inside the sending call.
    EXPECT_TRUE(manager.replies.empty());
    EXPECT_TRUE(manager.IsInFlight(first));
    // The assertion stops the test here, so the indexing below stays within the vector.
    ASSERT_TRUE(RunLoopUntil([&] { return manager.replies.size() == 2; }));
    EXPECT_EQ(manager.replies[0].requestId, first);
    EXPECT_FALSE(manager.replies[0].success);
    EXPECT_EQ(manager.replies[1].requestId, second);
    EXPECT_FALSE(manager.replies[1].success);
    EXPECT_EQ(manager.CountInFlight(), 0);
}

TEST_F(OVGTKXCallbackUrlManagerTest, AnErrorReplyPostedForAManagerThatIsGoneIsDropped)
{
    auto manager = std::make_unique<TestManager>();
    // The loop has not run yet, so the error reply is still pending when the manager is destroyed.
    manager->SendRequest("orvelnobody", "get-version", {}, manager->Recorder());
    manager.reset();
    // Would touch freed memory under the sanitizer if it were delivered.
    RunLoopUntil([] { return false; }, std::chrono::milliseconds(200));
}

TEST_F(OVGTKXCallbackUrlManagerTest, TheRegisteredApplicationGetsTheUrlWholeAndSilenceTimesOut)
{
    // 300 ms replaces the default timeout, so the unanswered request ends quickly. If it ends
    // while the script is still starting, the reply is recorded and the second wait returns at
    // once.
    TestManager manager(300);
    const std::string id =
        manager.SendRequest("orveltest", "read-sheet", {{"id", "a/b"}, {"text", "x & y"}}, manager.Recorder());
    const fs::path received = TestDesktop() / "received.txt";
    ASSERT_TRUE(RunLoopUntil([&] { return fs::exists(received); }));
    EXPECT_EQ(ReadUrlFile(received),
              manager.BuildRequestUrl("orveltest", "read-sheet", {{"id", "a/b"}, {"text", "x & y"}}, id));
    // The peer never answers: the timer of the GLib loop does.
    ASSERT_TRUE(RunLoopUntil([&] { return !manager.replies.empty(); }));
    EXPECT_EQ(manager.replies[0].requestId, id);
    EXPECT_FALSE(manager.replies[0].success);
    EXPECT_EQ(manager.CountInFlight(), 0);
}

TEST(OVGTKXCallbackUrlManager, TheErrorAddressOfARequest)
{
    TestManager manager;
    // Both values contain text that looks like an x-error parameter. Only the real one may be
    // found, which depends on the values being escaped when the URL is built.
    const std::string url = manager.BuildRequestUrl("ulysses", "trash", {{"id", "a&x-error=b"}, {"text", "&x-error="}},
                                                    "0A1B2C3D-0000-4000-8000-00000000000F");
    EXPECT_EQ(OVGTKXCallbackUrlManager::ErrorAddressOf(url),
              "orvel://x-callback-url/0A1B2C3D-0000-4000-8000-00000000000F/error");
    EXPECT_EQ(OVGTKXCallbackUrlManager::ErrorAddressOf("ulysses://x-callback-url/trash?id=1"), "");
}

}  // namespace
