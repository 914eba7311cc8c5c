#pragma once

// The x-callback-url manager for tests: the URLs it is asked to open are recorded instead of
// launched, and its reply timers run on a clock the test moves on (AdvanceClock). A test stands
// a peer where the launcher is by overriding OpenUrl (calling this one keeps the record) and
// answering through DeliverReplyUrl or DeliverReply.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sync/XCallbackUrlManager.h"

class FakeXCallbackUrlManager : public XCallbackUrlManager {
public:
    void OpenUrl(const std::string& url) override { opened.push_back(url); }

    // Moves the clock on and fires, in deadline order, every reply timer that has come due.
    void AdvanceClock(uint64_t milliseconds);
    uint64_t NowMs() const { return nowMs; }
    // When the request's reply timer fires; 0 when none runs for it.
    uint64_t TimerDeadline(const std::string& requestId) const;

    // The request id of a request URL (from its "x-success" address); empty when it has none.
    static std::string RequestIdOf(const std::string& url);

    std::vector<std::string> opened;

protected:
    void StartReplyTimer(const std::string& requestId, uint32_t delayMs) override;
    void StopReplyTimer(const std::string& requestId) override { deadlines.erase(requestId); }

private:
    uint64_t nowMs = 0;
    std::map<std::string, uint64_t> deadlines;
};
