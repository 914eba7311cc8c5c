// Starts of the built program side by side. Under one session bus of their own the second ends
// with code 1 and the first one's window comes to the front; without a bus both run, and the
// second leaves the first one's working folders alone. The windows' stacking order and titles
// are read from the X server (no window manager runs under the test display, so raising is all
// it takes).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "document/tests/DocumentTestSupport.h"
// After GoogleTest: Xlib defines macros (None, Bool) that collide with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// How the temporary cache folder of an instance that cannot use the shared one begins.
constexpr const char* kOwnCache = "OrvelTimeline2-cache-";

// Calls `done` every 50 ms until it holds or the time is up.
template <class Check>
bool WaitFor(std::chrono::seconds limit, Check done)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done())
            return true;
        g_usleep(50000);
    }
    return done();
}

// In the child before it runs: it dies with this test, so a test killed halfway (by a time limit)
// leaves no program or bus behind to hold the test runner's output open.
void DieWithParent(gpointer)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// A process this test started; killed and reaped if still running at the end. Its output goes
// nowhere, or into the file `logPath`: never into a pipe, which the web engine's helper processes
// inherit and could hold open after the program.
class Process {
public:
    // Runs in `workingFolder` when one is given, else in the test's own.
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& workingFolder = "", const std::string& logPath = "")
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        GError* error = nullptr;
        const int log = logPath.empty() ? -1 : open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const auto flags =
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL |
                                     (log < 0 ? G_SPAWN_STDOUT_TO_DEV_NULL : 0));
        const bool started =
            g_spawn_async_with_fds(workingFolder.empty() ? nullptr : workingFolder.c_str(), argv.data(), envp.data(),
                                   flags, DieWithParent, nullptr, &pid, -1, log, -1, &error);
        if (log >= 0)
            close(log);
        if (!started) {
            ADD_FAILURE() << "cannot start " << arguments[0] << ": " << error->message;
            g_error_free(error);
            pid = 0;
        }
    }
    ~Process()
    {
        if (pid != 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t GetPid() const { return pid; }
    // Whether it has ended; reaps it then.
    bool HasExited()
    {
        if (pid == 0 || exited)
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exited;
    }
    int GetExitCode() const { return exitCode; }

private:
    GPid pid = 0;
    bool exited = false;
    int exitCode = -1;
};

// Windows of other tests on the same display come and go between listing them and asking about
// them; Xlib's default handler would end the test on the first such BadWindow. The failed call
// returns a failure instead, and that window is passed over.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The viewable top-level windows, bottom to top, with the process each belongs to (0: unknown).
std::vector<std::pair<Window, pid_t>> StackedWindows(Display* display)
{
    std::vector<std::pair<Window, pid_t>> stacked;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return stacked;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        pid_t owner = 0;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &remaining, &data) == Success &&
            data != nullptr) {
            if (format == 32 && items == 1)
                owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        stacked.emplace_back(children[i], owner);
    }
    if (children)
        XFree(children);
    return stacked;
}

// Where the process's window (or, with pid 0, the window `window`) lies in the stacking order,
// counted from the bottom; -1 when it is not shown. Windows of other tests on the same display
// may lie anywhere, so only the order of two known windows is compared.
int StackIndex(Display* display, pid_t pid, Window window)
{
    const std::vector<std::pair<Window, pid_t>> stacked = StackedWindows(display);
    for (size_t i = 0; i < stacked.size(); ++i) {
        if (pid != 0 ? stacked[i].second == pid : stacked[i].first == window)
            return static_cast<int>(i);
    }
    return -1;
}

int CountWindowsOf(Display* display, pid_t pid)
{
    int count = 0;
    for (const auto& [window, owner] : StackedWindows(display))
        count += owner == pid ? 1 : 0;
    return count;
}

// The titles of the process's shown windows (UTF-8, as GTK sets them).
std::vector<std::string> WindowTitlesOf(Display* display, pid_t pid)
{
    std::vector<std::string> titles;
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const auto& [window, owner] : StackedWindows(display)) {
        if (owner != pid)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, nameAtom, 0, 1024, False, utf8, &type, &format, &items, &remaining,
                               &data) == Success &&
            data != nullptr) {
            titles.emplace_back(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
    }
    return titles;
}

// Asks the process's first shown window to close, as the window's close button does.
void CloseWindowOf(Display* display, pid_t pid)
{
    for (const auto& [window, owner] : StackedWindows(display)) {
        if (owner != pid)
            continue;
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
        return;
    }
}

// The names of a folder's entries that begin with `prefix`; none when it does not exist.
std::vector<std::string> EntriesOf(const fs::path& folder, const std::string& prefix = "")
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

constexpr const char* kFileTitle = "Orvel Timeline 2 - Relative Plan";
constexpr const char* kUriFileTitle = "Orvel Timeline 2 - Uri Plan";
constexpr const char* kWelcomeTitle = "Orvel Timeline 2 - Select Template";

// A timeline file (the "Basic" template) at `path`, as the program saves one.
void WriteTimelineFile(const fs::path& path)
{
    InstallTestPlatform();
    RecordingDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
    document.SetFilePath(path.string());
    ASSERT_EQ(document.Save(error), 0) << error.message;
}

class SecondInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        XSetErrorHandler(IgnoreXErrors);
        char pattern[] = "/tmp/orvel-instances-XXXXXX";
        folder = mkdtemp(pattern);

        const std::string socket = (folder / "bus").string();
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            if (text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 && text.rfind("XDG_", 0) != 0)
                environment.push_back(text);
        }
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket);
        environment.push_back("XDG_DATA_HOME=" + (folder / "data").string());
        environment.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
        environment.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
        environment.push_back("XDG_RUNTIME_DIR=" + folder.string());
        environment.push_back("NO_AT_BRIDGE=1");
        // No accessibility bus (as the test command sets): its launcher is shared with every test.
        environment.push_back("AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/orvel-no-accessibility-bus");
        environment.push_back("WEBKIT_A11Y_BUS_ADDRESS=");
        environment.push_back("GDK_BACKEND=x11");

        // A bus of its own, so no other run of the program (or another test) is the first instance.
        bus = std::make_unique<Process>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket},
            environment);
        ASSERT_TRUE(WaitFor(std::chrono::seconds(20), [&] { return fs::exists(socket); })) << "no session bus";
    }
    void TearDown() override
    {
        bus.reset();
        if (display)
            XCloseDisplay(display);
        if (!folder.empty())
            fs::remove_all(folder);
    }

    // The test's environment, with `extra` ("NAME=value") put in place of the same names.
    std::vector<std::string> Environment(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> all;
        for (const std::string& variable : environment) {
            bool replaced = false;
            for (const std::string& change : extra)
                replaced =
                    replaced || variable.substr(0, variable.find('=') + 1) == change.substr(0, change.find('=') + 1);
            if (!replaced)
                all.push_back(variable);
        }
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }

    // The process's windows are those titled `expected`, in any order.
    void ExpectWindowsOf(pid_t pid, std::vector<std::string> expected)
    {
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> titles;
        EXPECT_TRUE(WaitFor(std::chrono::seconds(60),
                            [&] {
                                titles = WindowTitlesOf(display, pid);
                                std::sort(titles.begin(), titles.end());
                                return titles == expected;
                            }))
            << "the windows are " << testing::PrintToString(titles);
    }

    Display* display = nullptr;
    fs::path folder;
    std::unique_ptr<Process> bus;
    std::vector<std::string> environment;
};

// One first instance serves three second starts in turn, as each start is over before the next
// (a sanitized start of the program with its page is the costly part of these tests):
// - a plain second start ends with code 1 and brings the first window forward;
// - a second start in another folder names a file by a relative path: the first instance opens
//   that file (the path made absolute against the second start's folder);
// - the desktop starts the program with URIs: a file as a "file://" URI opens in the first
//   instance; a reply address of the x-callback transport beside it goes to the x-callback
//   manager (which has no such request, and drops it) and never opens as a file.
TEST_F(SecondInstanceTest, SecondStartsEndWithOneAndHandTheirFilesToTheFirst)
{
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    WriteTimelineFile(elsewhere / "Relative Plan.orvelzip");
    WriteTimelineFile(elsewhere / "Uri Plan.orvelzip");

    Process first({ORVEL_PROGRAM}, Environment({}));
    ASSERT_TRUE(WaitFor(std::chrono::seconds(90), [&] { return CountWindowsOf(display, first.GetPid()) == 1; }))
        << "the first instance shows no window";

    // Another window over it, so coming forward is something to see.
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1280, 1024, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_GT(StackIndex(display, 0, cover), StackIndex(display, first.GetPid(), 0));
    {
        Process second({ORVEL_PROGRAM}, Environment({}));
        ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return second.HasExited(); })) << "the second start stays";
        EXPECT_EQ(second.GetExitCode(), 1);
    }
    EXPECT_TRUE(WaitFor(std::chrono::seconds(10), [&] {
        return StackIndex(display, first.GetPid(), 0) > StackIndex(display, 0, cover);
    })) << "the first window stays behind";
    EXPECT_FALSE(first.HasExited());
    EXPECT_EQ(CountWindowsOf(display, first.GetPid()), 1) << "the second start opened a window";
    XDestroyWindow(display, cover);
    XSync(display, False);

    {
        Process second({ORVEL_PROGRAM, "Relative Plan.orvelzip"}, Environment({}), elsewhere.string());
        ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return second.HasExited(); }))
            << "the start with a relative path stays";
        EXPECT_EQ(second.GetExitCode(), 1);
    }
    ExpectWindowsOf(first.GetPid(), {kFileTitle, kWelcomeTitle});

    const std::string uri = "file://" + (elsewhere / "Uri%20Plan.orvelzip").string();
    {
        Process second({ORVEL_PROGRAM, uri, "orvel://x-callback-url/0A1B2C3D-0000-4000-8000-00000000000F/success?a=b"},
                       Environment({}));
        ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return second.HasExited(); }))
            << "the start with URIs stays";
        EXPECT_EQ(second.GetExitCode(), 1);
    }
    ExpectWindowsOf(first.GetPid(), {kFileTitle, kUriFileTitle, kWelcomeTitle});
}

// An address of the program's scheme that is no reply (a link on a web page can start the program
// with one) is neither a file to open nor a failure to show: the first start shows only its
// welcome window, and a second start is not held by a message box in the first.
TEST_F(SecondInstanceTest, AddressesOfOurSchemeThatAreNoRepliesAreLeftOut)
{
    const fs::path log = folder / "first.log";
    Process first({ORVEL_PROGRAM, "ORVEL:stray"}, Environment({}), "", log.string());
    ASSERT_TRUE(WaitFor(std::chrono::seconds(90), [&] { return CountWindowsOf(display, first.GetPid()) >= 1; }))
        << "the first instance shows no window";
    {
        Process second({ORVEL_PROGRAM, "orvel://open?file=/etc/passwd"}, Environment({}));
        ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return second.HasExited(); }))
            << "the second start waits for the first one";
        EXPECT_EQ(second.GetExitCode(), 1);
    }
    EXPECT_EQ(WindowTitlesOf(display, first.GetPid()), std::vector<std::string>{kWelcomeTitle});
    // Each named in the log of the instance that left it out, without the query, which could
    // carry a secret.
    std::ifstream lines(log);
    std::string text((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Ignored an orvel: address that is no reply: ORVEL:stray\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Ignored an orvel: address that is no reply: orvel://open\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("passwd"), std::string::npos) << text;
}

// Without a session bus each start is a first instance. The second must not clear the cache
// folder the first one's open document works in, and works in a folder of its own, which goes
// when it ends.
TEST_F(SecondInstanceTest, WithoutABusTheSecondStartLeavesTheFirstOnesWorkingFolderAlone)
{
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    const std::vector<std::string> noBus = Environment(
        {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-bus").string(), "TMPDIR=" + temporary.string()});
    const fs::path openDocuments = folder / "cache" / "Fernwick Labs" / "Orvel Timeline 2" / "Cache" / "OpenDocuments";

    Process first({ORVEL_PROGRAM}, noBus);
    ASSERT_TRUE(WaitFor(std::chrono::seconds(90), [&] { return CountWindowsOf(display, first.GetPid()) == 1; }))
        << "the first instance shows no window";
    // The untitled document's working folder, with a file in it as an attachment would be.
    const std::vector<std::string> working = EntriesOf(openDocuments);
    ASSERT_EQ(working.size(), 1u) << "the first document has no working folder of its own";
    const fs::path attachment = openDocuments / working[0] / "attachment.txt";
    std::ofstream(attachment) << "kept";

    Process second({ORVEL_PROGRAM}, noBus);
    ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return CountWindowsOf(display, second.GetPid()) == 1; }))
        << "without a bus the second start is an instance of its own";
    EXPECT_TRUE(fs::exists(attachment)) << "the second start cleared the first one's working folder";
    EXPECT_EQ(EntriesOf(openDocuments), working) << "the second start's document works in the shared cache";
    EXPECT_EQ(EntriesOf(temporary, kOwnCache).size(), 1u) << "the second start has no cache folder of its own";

    CloseWindowOf(display, second.GetPid());
    ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return second.HasExited(); })) << "the second one stays";
    EXPECT_EQ(second.GetExitCode(), 0);
    EXPECT_EQ(EntriesOf(temporary, kOwnCache), std::vector<std::string>{}) << "its own cache folder outlives it";
    EXPECT_FALSE(first.HasExited());
    std::ifstream kept(attachment);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
}

// A data folder that cannot be made is named in a message box before any window.
TEST_F(SecondInstanceTest, AnUncreatableDataFolderIsShownInAMessageBox)
{
    std::ofstream(folder / "data") << "a file where the folder should be";
    Process program({ORVEL_PROGRAM}, Environment({}));
    EXPECT_TRUE(WaitFor(std::chrono::seconds(60), [&] {
        const std::vector<std::string> titles = WindowTitlesOf(display, program.GetPid());
        return std::find(titles.begin(), titles.end(), "Data Folder Unavailable") != titles.end();
    })) << "no message box";
}

// A second start whose text arrives while the first one still shows a message box of its start-up
// is held until the first windows are open, then handled: the untitled window comes first and the
// file opens after it (handled at once, it would have been the only window).
TEST_F(SecondInstanceTest, AFileHandedOverDuringStartUpOpensAfterTheFirstWindows)
{
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    WriteTimelineFile(elsewhere / "Relative Plan.orvelzip");
    // The data folder cannot be made, so the start-up stops at its message box.
    std::ofstream(folder / "data") << "a file where the folder should be";

    Process first({ORVEL_PROGRAM}, Environment({}));
    ASSERT_TRUE(WaitFor(std::chrono::seconds(90), [&] {
        const std::vector<std::string> titles = WindowTitlesOf(display, first.GetPid());
        return std::find(titles.begin(), titles.end(), "Data Folder Unavailable") != titles.end();
    })) << "no message box";
    Process second({ORVEL_PROGRAM, "Relative Plan.orvelzip"}, Environment({}), elsewhere.string());
    // The hand-over reaches the first instance while its message box is open; its end is the
    // first instance's to decide, so closing the box comes only once the second has called.
    g_usleep(5000000);
    CloseWindowOf(display, first.GetPid());

    ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] { return second.HasExited(); })) << "the second start stays";
    EXPECT_EQ(second.GetExitCode(), 1);
    ExpectWindowsOf(first.GetPid(), {kFileTitle, kWelcomeTitle});
}

}  // namespace
