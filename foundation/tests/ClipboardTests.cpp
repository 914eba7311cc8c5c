/*
 * Checks the program's clipboard class against the real GTK clipboard, first within one process
 * and then between two. For the second kind the test binary starts itself again with a role in an
 * environment variable; a namespace-scope initialiser sees the role, plays it and exits before a
 * test can run. Parent and peer talk through pipes: the peer prints what it saw or that it is
 * ready, and closing its input tells the writer to stop. Whichever process owns the clipboard has
 * to keep its GLib main context running, because GTK serves other processes' requests from there.
 */
#include "foundation/OVGTKClipboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glib-unix.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kPeerVariable = "ORVEL_CLIPBOARD_PEER";
constexpr const char* kOtherProgramsText = "plain text from another program";

// ---- The other program: this test binary started again in a peer role ----

// Reads the clipboard as a plain-text program and as another instance of
// this program would, and prints what each saw.
void RunReaderPeer()
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gchar* plain = gtk_clipboard_wait_for_text(clipboard);
    OVGTKClipboard own;
    const bool has = own.HasText();
    const std::string text = own.GetText();
    // AnotherProcessSeesOnlyTheProgramsFormat compares these three lines verbatim, so a change of
    // wording or order here must be made there too. A null result means that no plain text was
    // offered and is printed as "(none)".
    printf("plain=%s\nhas=%d\nown=%s\n", plain != nullptr ? plain : "(none)", has ? 1 : 0, text.c_str());
    g_free(plain);
}

gboolean QuitOnInput(gint, GIOCondition, gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Holds plain text on the clipboard until its standard input closes.
void RunWriterPeer()
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), kOtherProgramsText, -1);
    printf("ready\n");
    // Standard output is a pipe here and therefore fully buffered. Without the flush "ready" would
    // stay in this process while the parent blocks in fgets waiting for it.
    fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // G_IO_HUP is the condition that matters: the parent never writes to the pipe, it only closes
    // its end.
    g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), QuitOnInput, loop);
    g_main_loop_run(loop);
}

// Runs before the tests when the binary was started as a peer, and ends the process there.
const bool kPeerDone = [] {
    const char* role = getenv(kPeerVariable);
    if (role == nullptr)
        return false;
    if (!gtk_init_check(nullptr, nullptr))
        _exit(2);
    if (strcmp(role, "reader") == 0)
        RunReaderPeer();
    else if (strcmp(role, "writer") == 0)
        RunWriterPeer();
    // _exit skips the C library's own flushing, so the reader's output would be lost without this
    // call.
    fflush(stdout);
    _exit(0);
}();

struct Peer {
    GPid pid = 0;
    int input = -1;
    FILE* output = nullptr;
};

// Starts this same executable with the role in its environment and pipes on its standard input and
// output. A failed start is recorded as a test failure and leaves output null, which callers can
// test for.
Peer StartPeer(const char* role)
{
    Peer peer;
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    gchar* argv[] = {self, nullptr};
    // g_environ_setenv takes over the array it is given and may return a new one, so only the
    // result is freed.
    gchar** environment = g_environ_setenv(g_get_environ(), kPeerVariable, role, TRUE);
    int output = -1;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the exit status to the child watch in FinishPeer, which
    // could not work if GLib reaped the child itself.
    if (!g_spawn_async_with_pipes(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &peer.pid,
                                  &peer.input, &output, nullptr, &error)) {
        ADD_FAILURE() << "cannot start the peer: " << error->message;
        g_error_free(error);
    } else {
        peer.output = fdopen(output, "r");
    }
    g_strfreev(environment);
    g_free(self);
    return peer;
}

// Waits for the peer to end while this process keeps answering clipboard
// requests, then returns everything it printed.
std::string FinishPeer(Peer& peer)
{
    // Has to come before the wait, since the writer runs until its input closes.
    if (peer.input >= 0)
        close(peer.input);
    bool exited = false;
    g_child_watch_add(
        peer.pid,
        [](GPid pid, gint, gpointer done) {
            g_spawn_close_pid(pid);
            *static_cast<bool*>(done) = true;
        },
        &exited);
    const gint64 deadline = g_get_monotonic_time() + 30 * G_TIME_SPAN_SECOND;
    // Each iteration also answers the peer's selection requests. A plain waitpid would leave the
    // reader asking this process for text that never comes.
    while (!exited && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(exited) << "the peer did not end";
    // Read only after the wait, which works because the peers' few short lines fit in the pipe's
    // buffer and do not block them.
    std::string text;
    if (peer.output != nullptr) {
        char buffer[512];
        size_t read;
        while ((read = fread(buffer, 1, sizeof buffer, peer.output)) > 0)
            text.append(buffer, read);
        fclose(peer.output);
    }
    return text;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        gClipboard = &clipboard;
    }

    void TearDown() override
    {
        gClipboard = nullptr;
        // TearDown runs even when SetUp skipped the test, and then there may be no display to take
        // a clipboard from.
        if (gdk_display_get_default() != nullptr)
            gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    }

    static bool PlainTextAvailable()
    {
        return gtk_clipboard_wait_is_text_available(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    }

    OVGTKClipboard clipboard;
};

TEST_F(ClipboardTest, TextComesBackUnderTheProgramsOwnFormat)
{
    struct Case {
        std::string put;
        std::string read;
    };
    // The third text is 12 bytes long with a NUL after the first six, and reading it back stops
    // there, giving "before".
    const Case cases[] = {
        {"{\"events\":[]}", "{\"events\":[]}"},
        {"Zeitleiste \xE2\x80\x94 Ereignisse\nzweite Zeile", "Zeitleiste \xE2\x80\x94 Ereignisse\nzweite Zeile"},
        {std::string("before\0after", 12), "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        gClipboard->SetText(c.put);
        EXPECT_TRUE(gClipboard->HasText());
        EXPECT_EQ(gClipboard->GetText(), c.read);
        EXPECT_FALSE(PlainTextAvailable()) << "plain-text readers must not see it";
    }
}

TEST_F(ClipboardTest, EmptyTextIsStillTheProgramsOwn)
{
    gClipboard->SetText("");
    // HasText is what tells an empty text of the program's own from no such text at all, as
    // GetText returns "" in both cases.
    EXPECT_TRUE(gClipboard->HasText());
    EXPECT_EQ(gClipboard->GetText(), "");
}

TEST_F(ClipboardTest, PlainTextIsNotOffered)
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "plain", -1);
    // Proves that the text really is on the clipboard; otherwise the two checks below would also
    // pass on an empty one.
    ASSERT_TRUE(PlainTextAvailable());
    EXPECT_FALSE(gClipboard->HasText());
    EXPECT_EQ(gClipboard->GetText(), "");
}

TEST_F(ClipboardTest, AnotherProcessSeesOnlyTheProgramsFormat)
{
    gClipboard->SetText("copied by the first instance");
    Peer reader = StartPeer("reader");
    const std::string seen = FinishPeer(reader);
    EXPECT_EQ(seen, "plain=(none)\nhas=1\nown=copied by the first instance\n");
}

TEST_F(ClipboardTest, PlainTextOfAnotherProcessIsNotOffered)
{
    Peer writer = StartPeer("writer");
    ASSERT_NE(writer.output, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, writer.output), nullptr);
    // The writer prints this only after it has taken the clipboard, so the reads below cannot run
    // too early.
    ASSERT_STREQ(line, "ready\n");

    gchar* plain = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    EXPECT_STREQ(plain, kOtherProgramsText) << "the other program's text is on the clipboard";
    g_free(plain);
    EXPECT_FALSE(gClipboard->HasText());
    EXPECT_EQ(gClipboard->GetText(), "");
    FinishPeer(writer);
}

}  // namespace
