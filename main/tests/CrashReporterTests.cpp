// A small program installs the crash reporter and crashes; the report it leaves is read back,
// and the way the process ended is the signal's.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = 0;
    std::string standardError;
    std::vector<fs::path> reports;
};

// Runs the helper with `how` over a data folder in `home`, with `asanOptions` added to the
// sanitizer's options (when built with it).
Outcome Crash(const fs::path& home, const char* how, const std::string& asanOptions)
{
    Outcome outcome;
    const fs::path errors = home / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        // No core files from the deliberate crashes.
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        const char* inherited = getenv("ASAN_OPTIONS");
        std::string options = inherited ? inherited : "";
        if (!asanOptions.empty())
            options += (options.empty() ? "" : ":") + asanOptions;
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        freopen(errors.c_str(), "w", stderr);
        execl(ORVEL_CRASH_HELPER, ORVEL_CRASH_HELPER, how, static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(child, &outcome.status, 0);
    outcome.standardError = ReadAll(errors);
    const fs::path folder = home / "data" / "Fernwick Labs" / "Orvel Timeline 2" / "CrashReports";
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        for (const auto& entry : fs::directory_iterator(folder))
            outcome.reports.push_back(entry.path());
    }
    return outcome;
}

class CrashReporterTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvel-crash-XXXXXX";
        home = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path home;
};

// What every report holds, and the file's name: "crash-<date>T<time>Z-<pid>.txt".
void ExpectReport(const std::string& text, const std::string& signal)
{
    EXPECT_NE(text.find("Application: Orvel Timeline 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Version: 2.3.16\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Subject: Orvel Timeline 2.0 Error Report\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Platform: OrvelTimeline2-Linux-2.3.16\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Signal: " + signal + "\n"), std::string::npos) << text;
    // At least one frame of the helper itself.
    const size_t frames = text.find("Backtrace:\n");
    ASSERT_NE(frames, std::string::npos) << text;
    EXPECT_NE(text.find("orvel_crash_helper", frames), std::string::npos) << text;
}

TEST_F(CrashReporterTest, ACrashLeavesAReportAndEndsByItsSignal)
{
    struct Case {
        const char* how;
        int signal;
        const char* named;
    };
    for (const Case& c : {Case{"segv", SIGSEGV, "SIGSEGV (11)"}, Case{"abort", SIGABRT, "SIGABRT (6)"}}) {
        SCOPED_TRACE(c.how);
        fs::remove_all(home / "data");
        // The sanitizer's own SEGV handler would end the process with an exit code instead.
        const Outcome outcome = Crash(home, c.how, "handle_segv=0");
        ASSERT_TRUE(WIFSIGNALED(outcome.status)) << "status " << outcome.status << "\n" << outcome.standardError;
        EXPECT_EQ(WTERMSIG(outcome.status), c.signal);
        ASSERT_EQ(outcome.reports.size(), 1u) << outcome.standardError;
        const std::string name = outcome.reports[0].filename().string();
        EXPECT_EQ(name.rfind("crash-", 0), 0u) << name;
        EXPECT_NE(name.find("Z-"), std::string::npos) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".txt");
        ExpectReport(ReadAll(outcome.reports[0]), c.named);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's handler was there before: it runs after the report is written.
TEST_F(CrashReporterTest, UnderTheSanitizerItsReportFollows)
{
    const Outcome outcome = Crash(home, "segv", "");
    ASSERT_EQ(outcome.reports.size(), 1u) << outcome.standardError;
    ExpectReport(ReadAll(outcome.reports[0]), "SIGSEGV (11)");
    EXPECT_NE(outcome.standardError.find("AddressSanitizer: SEGV"), std::string::npos) << outcome.standardError;
}
#endif

// A file where the folder should be: the report goes to standard error.
TEST_F(CrashReporterTest, WithoutItsFolderTheReportGoesToStandardError)
{
    const fs::path data = home / "data" / "Fernwick Labs" / "Orvel Timeline 2";
    fs::create_directories(data);
    std::ofstream(data / "CrashReports") << "a file where the folder should be";
    const Outcome outcome = Crash(home, "segv", "handle_segv=0");
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << outcome.standardError;
    EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV);
    EXPECT_TRUE(outcome.reports.empty());
    ExpectReport(outcome.standardError, "SIGSEGV (11)");
}

}  // namespace
