/*
 * Keeps reply deadlines on a clock that moves only when a test asks, and reads request ids back
 * out of request URLs. StartReplyTimer fills the table; AdvanceClock empties it in time order
 * through ReplyTimedOut.
 */
#include "sync/tests/FakeXCallbackUrlManager.h"

#include "foundation/TextUtils.h"

void FakeXCallbackUrlManager::StartReplyTimer(const std::string& requestId, uint32_t delayMs)
{
    deadlines[requestId] = nowMs + delayMs;
}

uint64_t FakeXCallbackUrlManager::TimerDeadline(const std::string& requestId) const
{
    auto found = deadlines.find(requestId);
    return found == deadlines.end() ? 0 : found->second;
}

void FakeXCallbackUrlManager::AdvanceClock(uint64_t milliseconds)
{
    const uint64_t target = nowMs + milliseconds;
    for (;;) {
        // The earliest timer due by the target; firing one may start or stop others.
        auto due = deadlines.end();
        for (auto it = deadlines.begin(); it != deadlines.end(); ++it) {
            if (it->second <= target && (due == deadlines.end() || it->second < due->second))
                due = it;
        }
        if (due == deadlines.end())
            break;
        // The callback sees the clock at its own deadline: moving from 0 to 250 with a timer at
        // 100, a 100 ms timer started there is due at 200 and still fires in this call.
        nowMs = due->second;
        const std::string requestId = due->first;
        // Erased first, so a timer the callback starts under the same id survives.
        deadlines.erase(due);
        ReplyTimedOut(requestId);
    }
    nowMs = target;
}

std::string FakeXCallbackUrlManager::RequestIdOf(const std::string& url)
{
    const std::string marker = "x-success=";
    const size_t at = url.find(marker);
    if (at == std::string::npos)
        return "";
    size_t end = url.find('&', at);
    const std::string address = UrlDecode(
        url.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size()));
    const std::string prefix = kReplyPrefix;
    const std::string suffix = "/success";
    // The length test keeps the subtraction below from wrapping.
    if (address.compare(0, prefix.size(), prefix) != 0 || address.size() < prefix.size() + suffix.size())
        return "";
    return address.substr(prefix.size(), address.size() - prefix.size() - suffix.size());
}
