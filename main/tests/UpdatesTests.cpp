// The program's update duties at start and exit: the silent start-up check, the launcher's
// arguments, the launcher started from where the program keeps it, and the launcher script itself
// with fake pkexec and apt-get first on PATH.
#include "main/Updates.h"

#include <glib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKHttpManager.h"
#include "app/tests/ShellTestFiles.h"
#include "app/tests/UpdateTestSupport.h"
#include "foundation/OVPreferences.h"
#include "host/FakePrompts.h"

using shell_test::ReadBytes;
using shell_test::TempFolder;
using shell_test::WriteBytes;

namespace {

// Puts itself in the place of the global gPreferences for as long as it lives and gives the former
// pointer back when destroyed. Two of them must therefore end in the reverse order of their
// making, as locals in one scope do. Tests fill `values` directly; it has to exist before the code
// under test reads a preference.
class MemoryPreferences : public OVPreferences {
public:
    MemoryPreferences() : previous(gPreferences) { gPreferences = this; }
    ~MemoryPreferences() override { gPreferences = previous; }
    FLLibrary::FLData Get(const std::string& key) override
    {
        auto found = values.find(key);
        // A key that was not set gives a default FLData. Looking it up with find rather than
        // operator[] keeps a read from adding an entry to `values`.
        return found == values.end() ? FLLibrary::FLData() : found->second;
    }
    void Set(const std::string& key, const FLLibrary::FLData& value) override { values[key] = value; }
    std::map<std::string, FLLibrary::FLData> values;

private:
    OVPreferences* previous;
};

// `text` is the script's body only, since the interpreter line is put before it here. The file
// needs its execute bits because the tests start it by path or through PATH, not by handing it to
// sh.
void WriteScript(const std::string& path, const std::string& text)
{
    WriteBytes(path, "#!/bin/sh\n" + text);
    chmod(path.c_str(), 0755);
}

// Waits for a file that a detached process writes; false after the limit.
bool WaitForFile(const std::string& path, const std::string& ending)
{
    // The steady clock keeps a change of the system time from cutting the wait short or drawing it
    // out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = ReadBytes(path);
        // The size is compared before the subtraction, which would wrap around for a text shorter
        // than `ending`. An empty file never counts as finished, even if `ending` were empty.
        if (!text.empty() && text.size() >= ending.size() &&
            text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Lines of a record file.
std::vector<std::string> Lines(const std::string& text)
{
    // A newline at the end adds no empty line, while one in the middle does: "a\nb\n" gives {"a",
    // "b"} and "a\n\nb" gives {"a", "", "b"}.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Without a further newline `end` is npos; the count is then larger than what is left, and
        // substr stops at the end of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

TEST(UpdatesTest, StartUpChecksSilentlyOnlyWhenThePreferenceIsOn)
{
    update_test::FakeHttpManager http;
    MemoryPreferences preferences;
    OVGTKApplicationController controller;
    auto made = std::make_unique<FakePrompts>();
    // The controller takes ownership of the prompts in the next line, so this reference is the
    // test's only way to see what was shown. It is valid only while the controller keeps them.
    FakePrompts& prompts = *made;
    controller.SetPrompts(std::move(made));

    // The off case comes first, while the manager has done nothing yet: an empty request list and
    // the Idle state then prove that the call did not start a check.
    preferences.values["AutoUpdateCheck"] = false;
    EXPECT_FALSE(StartAutomaticUpdateCheck(controller));
    EXPECT_TRUE(http.requests.empty()) << "nothing is sent";
    EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::Idle);

    preferences.values["AutoUpdateCheck"] = true;
    EXPECT_TRUE(StartAutomaticUpdateCheck(controller));
    // Must stop the test on failure, because the lines below use the last request.
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.Last().url, "https://www.fernwicklabs.invalid/release/OrvelTimeline2_linux_appcast.xml");
    // Silent: a failed check shows nothing.
    http.Complete(http.Last().id, 404, "");
    EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::CheckFailed);
    EXPECT_TRUE(prompts.shown.empty());
}

// The update cases through the program's own start: the silent check the preferences ask for,
// downloading by itself, against the maker's site on loopback with the real request manager. Only
// the package the feed offered, fetched over https from the site's origin, is kept to install.
TEST(UpdatesTest, StartUpCheckKeepsOnlyTheOfferedPackageFromTheMakersHttpsSite)
{
    TempFolder data;
    update_test::FolderPlatform platform(data.Path());
    update_test::Signer signer;
    update_test::UpdateServer server(signer, "<p>Notes</p>");
    server.redirects["/to-http.deb"] = server.PlainUrl("/package.deb");
    OVGTKHttpManager http(TestAuthorityFile());
    // The global is swapped once for all cases and put back after the loop, since `http` is a
    // local that ends with the test.
    OVHttpManager* previous = gHttpManager;
    gHttpManager = &http;
    MemoryPreferences preferences;
    preferences.values["AutoUpdateCheck"] = true;
    preferences.values["AutoUpdateDownload"] = true;
    const std::string feed = "/release/OrvelTimeline2_linux_appcast.xml";
    struct Case {
        const char* name;
        std::string feedUrl;
        std::string downloadUrl;
        const char* feedVersion;
        OVUpdateState expected;
    };
    // The first case is the good one, and each of the others changes one thing in it: the feed's
    // scheme, the package's address or the announced version. The feed over http already fails at
    // the check; the other two pass the check and fail at the download.
    const Case cases[] = {
        {"the offered package", server.Url(feed), "", "2.4.0", OVUpdateState::ReadyToInstall},
        {"a feed over http", server.PlainUrl(feed), "", "2.4.0", OVUpdateState::CheckFailed},
        {"a package redirected to http", server.Url(feed), server.Url("/to-http.deb"), "2.4.0",
         OVUpdateState::DownloadFailed},
        {"an older package announced as 99.0.0", server.Url(feed), "", "99.0.0", OVUpdateState::DownloadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.downloadUrl = c.downloadUrl;
        server.feedVersion = c.feedVersion;
        // A new controller for each case, so that neither the update state nor the shown prompts
        // carry over. The server is shared, which is why its fields are set before the check
        // starts. The key belongs to the signer the server was given, so no case turns on a
        // foreign key.
        OVGTKApplicationController controller(c.feedUrl, signer.PublicKey());
        auto made = std::make_unique<FakePrompts>();
        FakePrompts& prompts = *made;
        controller.SetPrompts(std::move(made));
        ASSERT_TRUE(StartAutomaticUpdateCheck(controller));
        OVGTKUpdateManager& manager = controller.GetUpdateManager();
        ASSERT_TRUE(update_test::RunUntilSettled(manager));
        EXPECT_EQ(manager.GetState(), c.expected);
        if (c.expected == OVUpdateState::ReadyToInstall) {
            EXPECT_EQ(ReadBytes(manager.GetInstallerPath()), server.package);
            // Drops the package that was kept, so that the check for an empty Updates folder below
            // holds for this case as well as for the failed ones.
            manager.CancelDownload();
        }
        EXPECT_TRUE(update_test::Names(data / "Updates").empty()) << "nothing else is kept";
        // A silent check tells of a failed download only.
        EXPECT_EQ(prompts.shown.size(), c.expected == OVUpdateState::DownloadFailed ? 1u : 0u);
    }
    gHttpManager = previous;
}

TEST(UpdatesTest, LauncherArgumentsKeepEveryValueWhole)
{
    struct Case {
        const char* name;
        PendingInstall install;
        std::string programPath;
        std::string programFolder;
        std::vector<std::string> expected;
    };
    // The second flag of PendingInstall decides whether "-relaunch" and the program's path are
    // added: nine arguments without it, eleven with it. Quotes and spaces are expected unchanged,
    // as each value is an argument of its own and no shell takes it apart. For a program in
    // /usr/bin only the launcher's folder differs; "--prefix" still names the program's folder.
    const std::vector<Case> cases = {
        {"install on exit",
         {true, false, "/home/u/.local/share/Fernwick Labs/Orvel Timeline 2/Updates/updateReady.deb"},
         "/opt/orvel/OrvelTimeline2",
         "/opt/orvel",
         {"/opt/orvel/OrvelTimelineInstallLauncher", "-install",
          "/home/u/.local/share/Fernwick Labs/Orvel Timeline 2/Updates/updateReady.deb", "--mode", "unattended",
          "--unattendedmodeui", "minimal", "--prefix", "/opt/orvel"}},
        {"installed program: the launcher among its helpers",
         {true, false, "/home/u/Updates/updateReady.deb"},
         "/usr/bin/OrvelTimeline2",
         "/usr/bin",
         {"/usr/libexec/orvel-timeline2/OrvelTimelineInstallLauncher", "-install", "/home/u/Updates/updateReady.deb",
          "--mode", "unattended", "--unattendedmodeui", "minimal", "--prefix", "/usr/bin"}},
        {"install now, relaunch",
         {true, true, "/data/it's \"here\"/Updates/updateReady.deb"},
         "/opt/my \"orvel\" 'app'/OrvelTimeline2",
         "/opt/my \"orvel\" 'app'",
         {"/opt/my \"orvel\" 'app'/OrvelTimelineInstallLauncher", "-install",
          "/data/it's \"here\"/Updates/updateReady.deb", "--mode", "unattended", "--unattendedmodeui", "minimal",
          "--prefix", "/opt/my \"orvel\" 'app'", "-relaunch", "/opt/my \"orvel\" 'app'/OrvelTimeline2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstallLauncherArguments(c.install, c.programPath, c.programFolder), c.expected);
    }
}

// The launcher is started with those arguments, and only when armed: from the program's folder in
// a build folder, from the helpers' folder of an installed program (whose folder has none).
TEST(UpdatesTest, ArmedInstallerStartsTheLauncherWhereTheProgramKeepsIt)
{
    struct Case {
        const char* name;
        std::string programFolder;  // below the temporary folder
        std::string launcherFolder;
    };
    const Case cases[] = {
        {"build folder", "my \"orvel\" app/main", "my \"orvel\" app/main"},
        {"installed", "pre fix/bin", "pre fix/libexec/orvel-timeline2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string programFolder = folder / c.programFolder;
        const std::string launcherFolder = folder / c.launcherFolder;
        ASSERT_EQ(g_mkdir_with_parents(programFolder.c_str(), 0755), 0);
        // For the build folder both paths are the same; g_mkdir_with_parents also returns 0 for a
        // folder that already exists.
        ASSERT_EQ(g_mkdir_with_parents(launcherFolder.c_str(), 0755), 0);
        const std::string record = folder / "record";
        // Writes each argument on a line of its own once it has them all.
        WriteScript(launcherFolder + "/OrvelTimelineInstallLauncher",
                    "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + ".part'\nmv '" + record +
                        ".part' '" + record + "'\n");
        const PendingInstall install{true, true, folder / "Updates/update Ready's.deb"};
        // The launcher is already in place here, so false can only come from the install not being
        // armed, not from a launcher that was not found.
        EXPECT_FALSE(LaunchPendingInstaller(PendingInstall{}, programFolder + "/OrvelTimeline2", programFolder));
        ASSERT_TRUE(LaunchPendingInstaller(install, programFolder + "/OrvelTimeline2", programFolder));
        // Every line of the record ends with a newline, so this ending alone would also match a
        // half-written list. It is enough because the script fills a ".part" file and moves it to
        // this name when complete.
        ASSERT_TRUE(WaitForFile(record, "\n"));
        const std::vector<std::string> arguments = Lines(ReadBytes(record));
        EXPECT_EQ(arguments, InstallLauncherArguments(install, programFolder + "/OrvelTimeline2", programFolder));
        ASSERT_FALSE(arguments.empty());
        // The comparison above would also pass if both functions agreed on a wrong folder; this
        // one pins the place itself.
        EXPECT_EQ(arguments[0], launcherFolder + "/OrvelTimelineInstallLauncher");
    }
}

// The launcher script with fake pkexec and apt-get first on PATH: apt gets the package, the
// program starts again after apt when asked to, also when the password was refused, and not
// without -relaunch.
TEST(UpdatesTest, LauncherScriptInstallsThenRelaunches)
{
    struct Case {
        const char* name;
        bool relaunch;
        bool refuse;
        int expectedStatus;
        std::vector<std::string> expectedLog;
    };
    const std::string package = "/tmp/Fernwick Labs/it's/updateReady.deb";
    // The fake apt-get puts each argument in brackets, so a package path split at its space would
    // show as two. The fake pkexec joins its arguments with spaces and cannot show that. A refusal
    // leaves out the apt-get line, and its 126 must come back as the launcher's own status, even
    // when the program is started again.
    const std::vector<Case> cases = {
        {"relaunch",
         true,
         false,
         0,
         {"pkexec apt-get install -y " + package, "apt-get [install] [-y] [" + package + "]", "program [started]"}},
        {"refused, relaunch", true, true, 126, {"pkexec apt-get install -y " + package, "program [started]"}},
        {"no relaunch",
         false,
         false,
         0,
         {"pkexec apt-get install -y " + package, "apt-get [install] [-y] [" + package + "]"}},
        {"refused, no relaunch", false, true, 126, {"pkexec apt-get install -y " + package}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // All the fakes append to this one file, so the order of its lines is the order of the
        // calls.
        const std::string log = folder / "log";
        const std::string bin = folder / "bin";
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        // When not refusing, it runs the command it was given, with its arguments kept whole;
        // apt-get is then found on PATH, where the fake one comes first.
        WriteScript(bin + "/pkexec", "echo \"pkexec $*\" >> '" + log + "'\n" +
                                         (c.refuse ? std::string("exit 126\n") : std::string("exec \"$@\"\n")));
        WriteScript(bin + "/apt-get",
                    "line=apt-get; for a in \"$@\"; do line=\"$line [$a]\"; done; echo \"$line\" >> '" + log + "'\n");
        const std::string program = folder / "Orvel Timeline's program";
        WriteScript(program, "echo \"program [started]\" >> '" + log + "'\n");

        std::vector<std::string> arguments = {std::string(ORVEL_SOURCE_DIR) + "/main/OrvelTimelineInstallLauncher",
                                              "-install",
                                              package,
                                              "--mode",
                                              "unattended",
                                              "--unattendedmodeui",
                                              "minimal",
                                              "--prefix",
                                              folder.Path()};
        if (c.relaunch) {
            arguments.push_back("-relaunch");
            arguments.push_back(program);
        }
        // The pointers lead into the strings of `arguments`, so that vector must not change from
        // here until the launcher has run; the relaunch arguments are added before for this
        // reason.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        gchar** environment = g_get_environ();
        const char* path = g_environ_getenv(environment, "PATH");
        // g_environ_setenv takes over the array and returns the one to use from then on. `path`
        // points into the old entry, but the new value is put together before the call replaces
        // it. The test's own PATH stays as it is.
        environment =
            g_environ_setenv(environment, "PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), TRUE);
        gint status = 0;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), environment, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                                 &status, &error));
        g_strfreev(environment);
        // `status` is a wait status, not an exit code. A launcher ended by a signal gives -1,
        // which matches no case.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.expectedStatus);
        if (c.relaunch) {
            // g_spawn_sync waits for the launcher only, and the program it starts may write its
            // line later. That line is the last one expected, so the log is complete once it is
            // there.
            ASSERT_TRUE(WaitForFile(log, "program [started]\n"));
        }
        EXPECT_EQ(Lines(ReadBytes(log)), c.expectedLog);
    }
}
