// Hands arbitrary bytes to the x-callback-url manager as reply URLs, as any other program may put
// them on the command line: as they are, and after the reply prefix and the id of the request in
// flight. Nothing may crash or trip a sanitizer; a request is answered at most once, and its answer
// opens the request waiting behind it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/SystemInfo.h"
#include "sync/XCallbackUrlManager.h"

namespace {

const char* const kName = "sync_xcallback_fuzz";
constexpr size_t kMaxBytes = 1 << 16;
constexpr const char* kFirst = "0A1B2C3D-0000-4000-8000-00000000000F";
constexpr const char* kSecond = "0A1B2C3D-0000-4000-8000-0000000000F0";

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", kName, what);
        std::abort();
    }
}

class QuietLog : public SystemInfo {
public:
    std::string GetComputerName() override { return "fuzz"; }
    std::string GetPlatformName() override { return "OrvelTimeline2-Linux"; }
    std::string GetAppVersion() override { return "2.3.16"; }
    void Log(const std::string&) override {}
};

class Manager : public XCallbackUrlManager {
public:
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;

protected:
    void StartReplyTimer(const std::string&, uint32_t) override {}
    void StopReplyTimer(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBytes)
        return 0;
    static QuietLog log;
    gSystemInfo = &log;
    const std::string text(reinterpret_cast<const char*>(data), size);

    Manager manager;
    int firstAnswers = 0;
    int secondAnswers = 0;
    manager.RegisterRequest(
        "ulysses://x-callback-url/a", kFirst,
        [&](const std::string&, bool, const XCallbackUrlManager::ReplyParameters&) { ++firstAnswers; });
    manager.RegisterRequest(
        "ulysses://x-callback-url/b", kSecond,
        [&](const std::string&, bool, const XCallbackUrlManager::ReplyParameters&) { ++secondAnswers; });
    manager.DeliverReplyUrl(text);
    manager.DeliverReplyUrl(std::string(XCallbackUrlManager::kReplyPrefix) + text);
    manager.DeliverReplyUrl(std::string(XCallbackUrlManager::kReplyPrefix) + kFirst + text);
    manager.DeliverReplyUrl(std::string(XCallbackUrlManager::kReplyPrefix) + kSecond + text);

    Require(firstAnswers <= 1 && secondAnswers <= 1, "a request was answered twice");
    Require(secondAnswers == 0 || firstAnswers == 1, "the waiting request was answered before the first");
    Require(manager.opened.size() == static_cast<size_t>(1 + firstAnswers), "the waiting request did not open");
    Require(manager.CountInFlight() + manager.CountWaiting() == 2 - firstAnswers - secondAnswers, "a request was lost");
    gSystemInfo = nullptr;
    return 0;
}
