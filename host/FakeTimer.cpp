/*
 * Runs timer callbacks and posted tasks only on request, with both free to change the timers or
 * the queue.
 */
#include "host/FakeTimer.h"

#include <utility>

void FakeTimer::Start(uint32_t id, uint32_t intervalMs, std::function<void()> callback)
{
    ++startCount;
    // Starting an id that already runs replaces its interval and callback.
    timers[id] = Running{intervalMs, std::move(callback)};
}

bool FakeTimer::Fire(uint32_t id)
{
    auto found = timers.find(id);
    if (found == timers.end())
        return false;
    // A copy, because the callback may stop or restart its own id and destroy the stored one.
    auto callback = found->second.callback;
    callback();
    return true;
}

uint32_t FakeTimer::Interval(uint32_t id) const
{
    auto found = timers.find(id);
    return found == timers.end() ? 0 : found->second.intervalMs;
}

std::vector<std::function<void()>>& FakeTimer::Posted()
{
    static std::vector<std::function<void()>> posted;
    return posted;
}

void FakeTimer::RunPosted()
{
    std::vector<std::function<void()>>& posted = Posted();
    while (!posted.empty()) {
        auto task = std::move(posted.front());
        // Removed before it runs, since the task may post more.
        posted.erase(posted.begin());
        task();
    }
}
