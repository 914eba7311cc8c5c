#pragma once

// Timers for tests: started timers are recorded with their interval and fire only through
// Fire; posted tasks wait in `posted` until RunPosted.

#include <functional>
#include <map>
#include <vector>

#include "host/Timer.h"

class FakeTimer : public Timer {
public:
    void Start(uint32_t id, uint32_t intervalMs, std::function<void()> callback) override;
    void Stop(uint32_t id) override { timers.erase(id); }
    bool IsRunning(uint32_t id) const override { return timers.count(id) != 0; }
    void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }

    // Calls the timer's callback once; false when it does not run.
    bool Fire(uint32_t id);
    uint32_t Interval(uint32_t id) const;
    // Runs the posted tasks (and those they post) until none is left.
    void RunPosted();

    int startCount = 0;
    std::vector<std::function<void()>> posted;

private:
    struct Running {
        uint32_t intervalMs = 0;
        std::function<void()> callback;
    };
    std::map<uint32_t, Running> timers;
};
