/*
 * Exercises the HTTP manager against a real libsoup server living in the same process. Client and
 * server share one thread and one main loop, so nothing moves unless a test turns that loop
 * through RunUntil or Drain; a blocking wait in a test would stall both ends. A typical test
 * starts a request, checks that nothing was reported inside the call, runs the loop until the
 * callback sets a local flag, then checks the result and the file on disk. The fixture publishes
 * the manager and the platform services through global pointers and takes them down again in a
 * fixed order.
 */
#include "app/OVGTKHttpManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include "app/tests/LoopbackServer.h"
#include "app/tests/UpdateTestSupport.h"
#include "foundation/Guid.h"
#include "foundation/OVGTKPlatformServices.h"

namespace {

// The two slow constants fix the numbers the progress test expects: 4 pieces of 1024 bytes make
// 4096, so each piece is exactly 25 percent. Changing either one changes the expected list 25, 50,
// 75, 100.
constexpr int kSlowChunk = 1024;
constexpr int kSlowChunks = 4;
constexpr const char* kErrorPage = "<html><body>No such file</body></html>";

// Fills a buffer whose content shifts from block to block, so that lost, repeated or swapped
// blocks show up in a comparison. The i * 7 part alone would repeat every 256 bytes; the i / 251
// part breaks that: byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers
// compare with a non-empty expected content or size.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lets everything already due on the main loop run.
void Drain(std::chrono::milliseconds time = std::chrono::milliseconds(200))
{
    // The condition is never true, so the loop runs for the full time. Tests use this after the
    // awaited event to give an unwanted second callback the chance to arrive.
    LoopbackTest::RunUntil([] { return false; }, time);
}

// A server on 127.0.0.1 at a free port, answering on the same main loop:
//   /file    200, a 300,000-byte body with its length
//   /missing 404 with an error page
//   /slow    200, 4 x 1024 bytes with their length, one piece every 40 ms
//   /chunked 200, chunked, no length
//   /stall   200, declares 1,000,000 bytes, sends 8,192 and then nothing
class FileServer {
public:
    // Passes this as the handler's data, so the object must stay at its address while the server
    // runs. The port is filled in here, and Url depends on it.
    FileServer() { server = ListenOnLoopback(Handle, this, port); }

    ~FileServer()
    {
        // Timers and signal handlers hold raw pointers into sends, so both are detached before the
        // server is disconnected. Otherwise closing the connections could call OnSendOver, or a
        // later loop run could fire a timer, on a SlowSend that is already gone.
        for (const auto& send : sends) {
            if (send->timer != 0)
                g_source_remove(send->timer);
            // Matches handlers by their data pointer, which removes the "finished" and the
            // "disconnected" handler in one call. It has to come before the unref, which may
            // release the message.
            g_signal_handlers_disconnect_by_data(send->message, send.get());
            g_object_unref(send->message);
        }
        soup_server_disconnect(server);
        g_object_unref(server);
    }

    std::string Url(const std::string& path) const { return LoopbackUrl(port, path); }

    const std::string fileBody = Pattern(300000);

private:
    // State of one /slow answer that outlives the request handler. It owns a reference to the
    // message, released in the server's destructor, and timer is 0 whenever no source is pending.
    struct SlowSend {
        SoupServerMessage* message;
        int sent = 0;
        guint timer = 0;
        bool over = false;  // finished, or the client went away
    };

    // Connected to both "finished" and "disconnected", so it may run more than once for the same
    // send. Setting timer back to 0 keeps the second run from removing a source that no longer
    // exists.
    static void OnSendOver(SoupServerMessage*, gpointer data)
    {
        auto* send = static_cast<SlowSend*>(data);
        send->over = true;
        if (send->timer != 0)
            g_source_remove(send->timer);
        send->timer = 0;
    }

    // Answers one request on the main loop. The /file, /chunked and 404 branches hand over a
    // complete body at once; /slow and /stall return with the body still open, and libsoup then
    // waits for more data.
    static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data)
    {
        auto* self = static_cast<FileServer*>(data);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        const std::string route = path;
        if (route == "/file") {
            soup_server_message_set_status(message, 200, nullptr);
            soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY,
                                             self->fileBody.data(), self->fileBody.size());
        } else if (route == "/chunked") {
            soup_server_message_set_status(message, 200, nullptr);
            // Chunked encoding is what leaves the client without a total. The two appends give the
            // 12 bytes "first,second" that the tests look for.
            soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
            soup_message_body_append(body, SOUP_MEMORY_COPY, "first,", 6);
            soup_message_body_append(body, SOUP_MEMORY_COPY, "second", 6);
            soup_message_body_complete(body);
        } else if (route == "/slow") {
            soup_server_message_set_status(message, 200, nullptr);
            // The body is appended bit by bit, so its length has to be declared up front. The
            // client measures its progress against these 4096 bytes.
            soup_message_headers_set_content_length(headers, kSlowChunk * kSlowChunks);
            // Each SlowSend is allocated separately because its address goes to the signals and
            // the timer. Stored by value, it would move when a further /slow request makes the
            // vector grow.
            self->sends.push_back(std::make_unique<SlowSend>());
            // The extra reference keeps the message alive between timer ticks, after this handler
            // has returned.
            self->sends.back()->message = SOUP_SERVER_MESSAGE(g_object_ref(message));
            g_signal_connect(message, "finished", G_CALLBACK(OnSendOver), self->sends.back().get());
            g_signal_connect(message, "disconnected", G_CALLBACK(OnSendOver), self->sends.back().get());
            SendSlowPiece(self->sends.back().get());
        } else if (route == "/stall") {
            soup_server_message_set_status(message, 200, nullptr);
            // The client receives 8,192 of 1,000,000 bytes, which is 0 percent after truncation.
            // That is enough for one progress report, and the transfer then stays open until
            // somebody cancels it.
            soup_message_headers_set_content_length(headers, 1000000);
            const std::string start = Pattern(8192);
            // The body is never completed, so the server sends this much and waits.
            soup_message_body_append(body, SOUP_MEMORY_COPY, start.data(), start.size());
        } else {
            soup_server_message_set_status(message, 404, nullptr);
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, kErrorPage, strlen(kErrorPage));
        }
    }

    // Appends one piece and schedules the next, so the four pieces leave at about 0, 40, 80 and
    // 120 ms. Called first from Handle and afterwards from OnSlowTimer.
    static void SendSlowPiece(SlowSend* send)
    {
        if (send->over)
            return;
        SoupMessageBody* body = soup_server_message_get_response_body(send->message);
        // Pieces are filled with 'a', 'b', 'c' and 'd' in turn. The string is local, which is why
        // the append copies it.
        const std::string piece(kSlowChunk, static_cast<char>('a' + send->sent));
        soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
        ++send->sent;
        if (send->sent == kSlowChunks) {
            // Marks the end of the body, so libsoup can finish the answer once this piece is
            // written. No further timer is started, and the "finished" signal follows later from
            // the loop.
            soup_message_body_complete(body);
            soup_server_message_unpause(send->message);
            return;
        }
        // The first piece is appended inside the request handler, and libsoup starts writing by
        // itself when that returns. From the second piece on, the message has paused for lack of
        // data and has to be woken.
        if (send->sent > 1)
            soup_server_message_unpause(send->message);
        send->timer = g_timeout_add(40, OnSlowTimer, send);
    }

    static gboolean OnSlowTimer(gpointer data)
    {
        auto* send = static_cast<SlowSend*>(data);
        // The source goes away when this function returns G_SOURCE_REMOVE, so its id is cleared
        // first. SendSlowPiece may then store the id of the next timer; after the last piece the
        // field stays 0 and nobody tries to remove a dead source.
        send->timer = 0;
        SendSlowPiece(send);
        return G_SOURCE_REMOVE;
    }

    SoupServer* server = nullptr;
    int port = 0;
    std::vector<std::unique_ptr<SlowSend>> sends;
};

// Gives each test its own server, manager and temporary folder. The server is declared first and
// so destroyed last, which keeps it alive while TearDown lets aborted transfers run out.
class OVGTKHttpManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char folderTemplate[] = "/tmp/orvel-http-XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        folder = folderTemplate;
        // Downloads open their files through the platform services, as in the program.
        gPlatformServices = &platform;
        gHttpManager = manager.get();
    }

    void TearDown() override
    {
        // The order matters. The global is cleared before its manager dies, and the manager goes
        // before the loop runs again, because after an early ASSERT the callbacks would refer to
        // locals of a test that has returned. The platform services stay set during the drain,
        // while aborted transfers may still be dealing with their files.
        gHttpManager = nullptr;
        manager.reset();
        Drain(std::chrono::milliseconds(50));
        gPlatformServices = nullptr;
        // rmdir removes only an empty folder, so a test that leaves a file under a new name has to
        // add it here or the folder stays behind in /tmp.
        for (const char* name : {"a.bin", "b.bin", "file.bin", "stall.bin", "missing.bin", "chunked.bin"})
            remove((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }

    // Records that a callback ran on the thread that runs the main loop.
    void NoteThread()
    {
        if (std::this_thread::get_id() != mainThread)
            ++callbacksOffThread;
    }

    FileServer server;
    OVGTKPlatformServices platform;
    std::unique_ptr<OVGTKHttpManager> manager = std::make_unique<OVGTKHttpManager>();
    std::string folder;
    const std::thread::id mainThread = std::this_thread::get_id();
    int callbacksOffThread = 0;
};

// Percentages are cut off, not rounded: 2047 of 2048 is 99.95 and gives 99, so 100 means
// everything arrived. A zero or negative total gives -1. INT64_MAX / 2 times 100 does not fit in
// 64 bits, so that row fails for a plain multiplication; the expected 49 is just under one half,
// cut off.
TEST(OVGTKHttpRequestClientTest, PercentIsTruncatedAndUnknownWithoutTotal)
{
    struct Case {
        int64_t current;
        int64_t total;
        int expected;
    };
    const Case cases[] = {
        {512, 2048, 25},
        {2047, 2048, 99},
        {2048, 2048, 100},
        {0, 2048, 0},
        {0, 0, -1},
        {10, -1, -1},
        {INT64_MAX / 2, INT64_MAX, 49},
        {3000, 2048, 100},  // a decoded body counted against its compressed length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " of " + std::to_string(c.total));
        EXPECT_EQ(OVGTKHttpRequestClient::Percent(c.current, c.total), c.expected);
    }
}

TEST_F(OVGTKHttpManagerTest, DownloadOf200WritesTheFileAndSucceedsOnTheMainLoop)
{
    const std::string path = folder + "/file.bin";
    int completions = 0;
    bool success = false;
    const std::string id = manager->DownloadFile(
        server.Url("/file"), path,
        [&](bool ok) {
            NoteThread();
            ++completions;
            success = ok;
        },
        [&](int) { NoteThread(); });
    // Parsing the id and printing it again must give the same text, which holds only for an id
    // already in Guid's own form.
    EXPECT_EQ(Guid(id).ToString(), id) << "a request id is a Guid's text";
    EXPECT_EQ(completions, 0) << "completion runs later, never inside the call";
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return completions > 0; }));
    // The wait above ends at the first completion. Running on for 50 ms lets a duplicate one be
    // counted before the check for exactly 1.
    Drain(std::chrono::milliseconds(50));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(success);
    EXPECT_EQ(ReadWholeFile(path), server.fileBody);
    EXPECT_FALSE(manager->IsRunning(id));
    EXPECT_EQ(callbacksOffThread, 0);
}

TEST_F(OVGTKHttpManagerTest, ProgressFollowsTheDeclaredLength)
{
    const std::string path = folder + "/file.bin";
    std::vector<int> percents;
    bool done = false;
    manager->DownloadFile(
        server.Url("/slow"), path,
        [&](bool ok) {
            NoteThread();
            done = true;
            EXPECT_TRUE(ok);
        },
        [&](int percent) {
            NoteThread();
            EXPECT_FALSE(done) << "progress after completion";
            percents.push_back(percent);
        });
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return done; }));
    // Each piece arrives on its own, 40 ms after the one before.
    EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(ReadWholeFile(path).size(), static_cast<size_t>(kSlowChunk * kSlowChunks));
    EXPECT_EQ(callbacksOffThread, 0);
}

// Without a declared length there is no total to divide by, so the progress callback must stay
// silent instead of passing on -1.
TEST_F(OVGTKHttpManagerTest, ChunkedDownloadWithoutLengthReportsNoPercentage)
{
    const std::string path = folder + "/chunked.bin";
    int progressCalls = 0;
    bool done = false, success = false;
    manager->DownloadFile(
        server.Url("/chunked"), path,
        [&](bool ok) {
            done = true;
            success = ok;
        },
        [&](int) { ++progressCalls; });
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return done; }));
    EXPECT_TRUE(success);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(ReadWholeFile(path), "first,second");
}

TEST_F(OVGTKHttpManagerTest, AnswersOtherThan200AreFailures)
{
    // The results start out as true, so the false expected below can come only from the callbacks.
    // Both requests are running at once, and the wait covers both.
    bool downloadDone = false, downloadOk = true;
    manager->DownloadFile(
        server.Url("/missing"), folder + "/missing.bin",
        [&](bool ok) {
            NoteThread();
            downloadDone = true;
            downloadOk = ok;
        },
        nullptr);

    bool textDone = false, textOk = true;
    std::string textBody;
    manager->SendRequest(server.Url("/missing"), [&](bool ok, const std::string& body) {
        NoteThread();
        textDone = true;
        textOk = ok;
        textBody = body;
    });
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return downloadDone && textDone; }));
    EXPECT_FALSE(downloadOk);
    EXPECT_FALSE(textOk);
    EXPECT_EQ(textBody, kErrorPage) << "the error page is passed on";
    EXPECT_EQ(callbacksOffThread, 0);
}

TEST_F(OVGTKHttpManagerTest, RequestsWithoutAResponseFail)
{
    struct Case {
        const char* what;
        std::string url;
    };
    // A port that was free a moment ago: nothing answers there.
    GSocketListener* listener = g_socket_listener_new();
    // Binding to port 0 lets the system choose a free port, which is read back from bound. Once
    // the listener is closed, a connection to that port is refused.
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* wanted = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    ASSERT_TRUE(g_socket_listener_add_address(listener, wanted, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
                                              &bound, nullptr));
    const int closedPort = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_socket_listener_close(listener);
    g_object_unref(bound);
    g_object_unref(wanted);
    g_object_unref(loopback);
    g_object_unref(listener);

    const Case cases[] = {
        {"not an address", "not a url at all"},
        {"not a web address", "file:///etc/hostname"},
        {"no host", "http:///file"},
        {"another scheme", "ftp://127.0.0.1/file"},
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        bool ok = true;
        manager->SendRequest(c.url, [&](bool success, const std::string&) {
            NoteThread();
            ++calls;
            ok = success;
        });
        // Even an address that cannot be parsed has to be reported from the loop. Callers can
        // therefore store the returned id before any callback runs.
        EXPECT_EQ(calls, 0) << "never from inside the starting call";
        ASSERT_TRUE(LoopbackTest::RunUntil([&] { return calls > 0; }));
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(callbacksOffThread, 0);
}

// A request for https only goes to https addresses and follows only the redirects that stay
// within its origin; anything else fails as a request without a response. Other requests still
// follow redirects wherever they lead (a document's images come from anywhere).
TEST_F(OVGTKHttpManagerTest, HttpsOnlyRequestsStayOnHttpsWithinTheirOrigin)
{
    update_test::Signer signer;
    update_test::UpdateServer update(signer, "notes");
    // Only the scheme is rewritten: the first five characters "https" become "HTTPS". Schemes
    // ignore case, so the redirect still counts as staying within the origin.
    std::string capitals = update.Url("/notes.html");
    capitals.replace(0, 5, "HTTPS");
    // Maps a path to the address it redirects to. "/twice" needs two hops, through "/same" to the
    // notes, and "/loop" leads back to itself, so it ends only if the manager gives up.
    update.redirects = {
        {"/same", "/notes.html"},
        {"/twice", "/same"},
        {"/capitals", capitals},
        {"/to-http", update.PlainUrl("/notes.html")},
        {"/elsewhere", update.OtherOriginUrl("/notes.html")},
        {"/loop", "/loop"},
        {"/to-http-same-port", update.SharedPortUrl("/notes.html", false)},
    };
    // Replaces the fixture's manager by one that accepts the test server's authority. The old one
    // is destroyed by this assignment, so the global has to be pointed at the new one straight
    // away.
    manager = std::make_unique<OVGTKHttpManager>(TestAuthorityFile());
    gHttpManager = manager.get();
    struct Case {
        const char* name;
        std::string url;
        bool httpsOnly;
        bool expected;
    };
    const Case cases[] = {
        {"https", update.Url("/notes.html"), true, true},
        {"redirected within the origin", update.Url("/same"), true, true},
        {"redirected twice within the origin", update.Url("/twice"), true, true},
        {"redirected to the origin written in capitals", update.Url("/capitals"), true, true},
        {"http", update.PlainUrl("/notes.html"), true, false},
        {"redirected to http", update.Url("/to-http"), true, false},
        {"redirected to another origin", update.Url("/elsewhere"), true, false},
        {"redirected in a loop", update.Url("/loop"), true, false},
        // Only the scheme differs: the port answers plain http too, as the last case shows.
        {"redirected to http on the same host and port", update.SharedPortUrl("/to-http-same-port", true), true, false},
        {"any request, http", update.PlainUrl("/notes.html"), false, true},
        {"any request, redirected to http", update.Url("/to-http"), false, true},
        {"any request, redirected to another origin", update.Url("/elsewhere"), false, true},
        {"any request, redirected to http on the same host and port", update.SharedPortUrl("/to-http-same-port", true),
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        bool ok = false;
        std::string body;
        manager->SendRequest(
            c.url,
            [&](bool success, const std::string& text) {
                done = true;
                ok = success;
                body = text;
            },
            c.httpsOnly);
        // The loop's TLS requests to a server on this same loop took over 20 s under the
        // sanitizers on a busy machine. The answer is what is checked, not how soon it comes.
        ASSERT_TRUE(LoopbackTest::RunUntil([&] { return done; }, std::chrono::seconds(90)));
        EXPECT_EQ(ok, c.expected);
        // A refused request delivers an empty body, unlike a 404, whose error page is passed on
        // together with the failure.
        EXPECT_EQ(body, c.expected ? "notes" : "");
    }

    // A download that is refused leaves no file.
    bool done = false;
    bool ok = true;
    manager->DownloadFile(
        update.Url("/to-http"), folder + "/a.bin",
        [&](bool success) {
            done = true;
            ok = success;
        },
        {}, true);
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(std::ifstream(folder + "/a.bin").good());

    // Certificates are checked: the system's authorities do not know the test's server.
    OVGTKHttpManager systemTrust;
    done = false;
    ok = true;
    // The same address succeeded in the first case above, so the only difference here is which
    // authorities the manager accepts.
    systemTrust.SendRequest(update.Url("/notes.html"), [&](bool success, const std::string&) {
        done = true;
        ok = success;
    });
    // A request that trusts the system's authorities took more than the usual 20 s under the
    // sanitizers on a busy machine; only its answer is checked here, not how soon it comes.
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return done; }, std::chrono::seconds(90)));
    EXPECT_FALSE(ok);
}

// The server answers 200, but the target's folder does not exist. Success therefore has to depend
// on writing the file as well as on the status.
TEST_F(OVGTKHttpManagerTest, DownloadThatCannotBeWrittenFailsEvenOn200)
{
    bool done = false, success = true;
    manager->DownloadFile(
        server.Url("/file"), folder + "/no-such-folder/file.bin",
        [&](bool ok) {
            done = true;
            success = ok;
        },
        nullptr);
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return done; }));
    EXPECT_FALSE(success);
}

// The names in the test folder, other than those given.
std::vector<std::string> OtherFiles(const std::string& folder, const std::vector<std::string>& known)
{
    std::vector<std::string> names;
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    // A folder that cannot be opened ends the loop at once and gives an empty list. The names
    // belong to the GDir and are copied into strings before it is closed.
    while (const char* name = dir == nullptr ? nullptr : g_dir_read_name(dir)) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    if (dir != nullptr)
        g_dir_close(dir);
    return names;
}

// An existing target must survive a failed or cancelled download unchanged and be replaced by a
// successful one. Each case starts from the same old content.
TEST_F(OVGTKHttpManagerTest, OnlyACompleteDownloadReplacesTheTarget)
{
    const std::string path = folder + "/file.bin";
    struct Case {
        const char* route;
        bool cancel;  // cancelled at the first progress report
        bool success;
    };
    const Case cases[] = {
        {"/missing", false, false},
        {"/stall", true, false},
        {"/file", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        {
            // The temporary stream is closed at the end of this statement, so the old content is
            // on disk before the download starts.
            std::ofstream(path, std::ios::binary) << "previous download";
        }
        bool done = false, success = false;
        // Declared apart from the call because the progress callback captures it by reference. By
        // the time that callback runs from the loop, the assignment has been made.
        std::string id;
        id = manager->DownloadFile(
            server.Url(c.route), path,
            [&](bool ok) {
                done = true;
                success = ok;
            },
            [&](int) {
                if (c.cancel)
                    manager->Cancel(id);
            });
        // A cancelled download does not report completion, so waiting for done alone would time
        // out in the "/stall" case; the end of the running state is the other way out.
        ASSERT_TRUE(LoopbackTest::RunUntil([&] { return done || !manager->IsRunning(id); }));
        Drain(std::chrono::milliseconds(50));
        EXPECT_EQ(done, !c.cancel);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(ReadWholeFile(path), c.success ? server.fileBody : std::string("previous download"));
        EXPECT_EQ(OtherFiles(folder, {"file.bin"}), std::vector<std::string>{}) << "no partial file is left";
    }
}

// Cancels from inside the request's own progress callback, so the manager must cope with losing a
// request while it is calling it.
TEST_F(OVGTKHttpManagerTest, CancelledDownloadReachesNoCallbackAndLaterRequestsWork)
{
    int completions = 0;
    int progressCalls = 0;
    std::string id;
    id = manager->DownloadFile(
        server.Url("/stall"), folder + "/stall.bin", [&](bool) { ++completions; },
        [&](int percent) {
            ++progressCalls;
            EXPECT_LT(percent, 100);
            manager->Cancel(id);
        });
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return progressCalls > 0; }));
    // Cancelling need not end the transfer on the spot, so the loop is run until the id is no
    // longer listed as running. The server would keep this connection open for good, which means
    // the end has to come from the client.
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return !manager->IsRunning(id); }))
        << "the cancelled transfer never ended";
    Drain();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(progressCalls, 1);

    // Cancelling again, or cancelling ids that are not running, changes nothing.
    manager->Cancel(id);
    manager->Cancel("00000000-0000-0000-0000-000000000000");
    manager->Cancel("");

    bool laterOk = false, laterDone = false;
    const std::string laterId = manager->DownloadFile(
        server.Url("/file"), folder + "/file.bin",
        [&](bool ok) {
            laterDone = true;
            laterOk = ok;
        },
        nullptr);
    EXPECT_NE(laterId, id);
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return laterDone; }));
    EXPECT_TRUE(laterOk);
    manager->Cancel(laterId);
    Drain(std::chrono::milliseconds(50));
    EXPECT_EQ(completions, 0);
}

TEST_F(OVGTKHttpManagerTest, ConcurrentRequestsEachGetTheirOwnCompletion)
{
    std::vector<std::string> calls;
    const std::string a = manager->DownloadFile(
        server.Url("/slow"), folder + "/a.bin", [&](bool ok) { calls.push_back(std::string("a") + (ok ? "+" : "-")); },
        nullptr);
    const std::string b = manager->DownloadFile(
        server.Url("/missing"), folder + "/b.bin",
        [&](bool ok) { calls.push_back(std::string("b") + (ok ? "+" : "-")); }, nullptr);
    std::string textBody;
    const std::string c = manager->SendRequest(server.Url("/chunked"), [&](bool ok, const std::string& body) {
        calls.push_back(std::string("c") + (ok ? "+" : "-"));
        textBody = body;
    });
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return calls.size() == 3; }));
    Drain(std::chrono::milliseconds(50));
    // The three requests finish in no fixed order: the slow one needs at least 120 ms and the
    // others do not. Sorting makes the comparison independent of that, and a duplicate completion
    // would still show as an extra entry.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"a+", "b-", "c+"}));
    EXPECT_EQ(textBody, "first,second");
    EXPECT_EQ(ReadWholeFile(folder + "/a.bin").size(), static_cast<size_t>(kSlowChunk * kSlowChunks));
}

// The platform object is not handed the manager here; SetUp only publishes it in gHttpManager. The
// batch has one callback without a result, which must run once even though the second file fails,
// so the outcome of each file is read from the disk.
TEST_F(OVGTKHttpManagerTest, PlatformServicesDownloadThroughTheManager)
{
    int completions = 0;
    const std::vector<std::string> ids = gPlatformServices->DownloadFiles(
        {{server.Url("/file"), folder + "/a.bin"}, {server.Url("/missing"), folder + "/b.bin"}}, [&] {
            NoteThread();
            ++completions;
        });
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return completions > 0; }));
    Drain(std::chrono::milliseconds(50));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ReadWholeFile(folder + "/a.bin"), server.fileBody);
    EXPECT_NE(access((folder + "/b.bin").c_str(), F_OK), 0) << "a failed download leaves no file";
    EXPECT_EQ(callbacksOffThread, 0);
}

// Covers a download and a text request that are both unfinished when the manager goes. The wait
// for started makes sure that data has begun to arrive before the reset.
TEST_F(OVGTKHttpManagerTest, DestroyingTheManagerSilencesRunningRequests)
{
    int calls = 0;
    bool started = false;
    manager->DownloadFile(
        server.Url("/stall"), folder + "/stall.bin", [&](bool) { ++calls; }, [&](int) { started = true; });
    manager->SendRequest(server.Url("/slow"), [&](bool, const std::string&) { ++calls; });
    ASSERT_TRUE(LoopbackTest::RunUntil([&] { return started; }));
    manager.reset();
    // The aborted transfers finish on the loop with nobody to tell.
    Drain(std::chrono::milliseconds(400));
    EXPECT_EQ(calls, 0);
}

}  // namespace
