#include "foundation/SystemInfo.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The kernel's node name as coreutils reports it.
std::string HostNameFromUname()
{
    std::string name;
    if (FILE* pipe = popen("uname -n", "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            name += buffer;
        pclose(pipe);
    }
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

TEST(SystemInfoTest, NamesThePlatformTheVersionAndTheMachine)
{
    ASSERT_NE(gSystemInfo, nullptr) << "created by the test programs' main";
    EXPECT_EQ(gSystemInfo->GetPlatformName(), "OrvelTimeline2-Linux");
    EXPECT_EQ(gSystemInfo->GetAppVersion(), "2.3.16");
    EXPECT_EQ(gSystemInfo->GetPlatformVersionString(), "OrvelTimeline2-Linux-2.3.16");
    const std::string host = HostNameFromUname();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(gSystemInfo->GetComputerName(), host);
}

// What GetComputerName reports on a machine of the given name: set in a
// child process inside a UTS namespace of its own, so the real machine keeps
// its name. Empty when namespaces are not allowed here.
std::string ComputerNameWhenHostIs(const std::string& host)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        if (unshare(CLONE_NEWUTS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0)
            _exit(77);
        if (sethostname(host.data(), host.size()) != 0)
            _exit(77);
        const std::string name = gSystemInfo->GetComputerName();
        const ssize_t written = write(pipeEnds[1], name.data(), name.size());
        _exit(written == static_cast<ssize_t>(name.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string name;
    char buffer[128];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        name.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return name;
}

TEST(SystemInfoTest, ComputerNameIsTheWholeHostNameAsUtf8)
{
    struct Case {
        std::string host;
        std::string name;
    };
    const Case cases[] = {
        {"a", "a"},
        // Longer than the 15 characters some systems keep of a machine name.
        {"orvel-build-host-17", "orvel-build-host-17"},
        // The longest name the kernel allows.
        {std::string(64, 'h'), std::string(64, 'h')},
        {"h\xC3\xA4user", "h\xC3\xA4user"},
        // Bytes that are not UTF-8 would spoil the files the name is written into.
        {"host\xFF\xC3", "host??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = ComputerNameWhenHostIs(c.host);
        if (name.empty())
            GTEST_SKIP() << "no UTS namespace available to rename the machine";
        EXPECT_EQ(name, c.name);
    }
}

// Every line of the log is one line: a control character from outside (a reply address's
// decoded id, a file name, the page's message) is written as an escape, other bytes as they are.
TEST(SystemInfoTest, LogWritesOneLinePerTextWithControlCharactersEscaped)
{
    struct Case {
        std::string text;
        const char* written;
    };
    const Case cases[] = {
        {"plain text, \xC3\xBC and \\ as they are", "plain text, \xC3\xBC and \\ as they are"},
        {"", ""},
        {"id\n12345: forged line", "id\\n12345: forged line"},
        {"cr\rlf\r\ntab\t", "cr\\rlf\\r\\ntab\\t"},
        {std::string("zero\0inside", 11), "zero\\x00inside"},
        {"\x1B[2Jescape\x7F\x1F", "\\x1B[2Jescape\\x7F\\x1F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        testing::internal::CaptureStdout();
        gSystemInfo->Log(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.written) + "\n");
        testing::internal::CaptureStdout();
        LogTimestamped(c.text);
        const std::string line = testing::internal::GetCapturedStdout();
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_EQ(line.substr(colon + 2), std::string(c.written) + "\n");
    }
}

TEST(SystemInfoTest, TimestampedLinesCountWholeMillisecondsSinceStartUp)
{
    struct Case {
        std::chrono::nanoseconds elapsed;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {0ns, "Ready", "0: Ready"},
        {999us, "Ready", "0: Ready"},
        {1ms, "", "1: "},
        {1234900us, "Ready", "1234: Ready"},
        {std::chrono::hours(24 * 400), "late", "34560000000: late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimestampedLogLine(c.elapsed, c.text), c.expected);
    }
}

TEST(SystemInfoTest, LogTimestampedPrefixesTheTimeSinceStartUp)
{
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ProgramStartTime);
    testing::internal::CaptureStdout();
    LogTimestamped("OVDocument saved");
    const std::string line = testing::internal::GetCapturedStdout();
    const auto after =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ProgramStartTime);

    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    EXPECT_EQ(line.substr(colon), ": OVDocument saved\n");
    const std::string digits = line.substr(0, colon);
    ASSERT_FALSE(digits.empty());
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << "no padding or sign: " << line;
    const long long milliseconds = std::stoll(digits);
    EXPECT_GE(milliseconds, before.count());
    EXPECT_LE(milliseconds, after.count());
}

}  // namespace
