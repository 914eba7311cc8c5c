#include "host/FakeTimer.h"

#include <utility>

void FakeTimer::Start(uint32_t id, uint32_t intervalMs, std::function<void()> callback)
{
    ++startCount;
    timers[id] = Running{intervalMs, std::move(callback)};
}

bool FakeTimer::Fire(uint32_t id)
{
    auto found = timers.find(id);
    if (found == timers.end())
        return false;
    auto callback = found->second.callback;
    callback();
    return true;
}

uint32_t FakeTimer::Interval(uint32_t id) const
{
    auto found = timers.find(id);
    return found == timers.end() ? 0 : found->second.intervalMs;
}

void FakeTimer::RunPosted()
{
    while (!posted.empty()) {
        auto task = std::move(posted.front());
        posted.erase(posted.begin());
        task();
    }
}
