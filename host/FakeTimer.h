#pragma once

// Timers for tests: started timers are recorded with their interval and fire only through
// Fire; posted tasks wait, in one queue for the whole process as they would in the main loop
// (a task may end the timer that posted it), until RunPosted.

#include <functional>
#include <map>
#include <vector>

#include "host/Timer.h"

class FakeTimer : public Timer {
public:
    void Start(uint32_t id, uint32_t intervalMs, std::function<void()> callback) override;
    void Stop(uint32_t id) override { timers.erase(id); }
    bool IsRunning(uint32_t id) const override { return timers.count(id) != 0; }
    void Post(std::function<void()> task) override { Posted().push_back(std::move(task)); }

    // Calls the timer's callback once; false when it does not run.
    bool Fire(uint32_t id);
    uint32_t Interval(uint32_t id) const;
    // Runs the posted tasks of every fake timer (and those they post) until none is left.
    static void RunPosted();
    static std::vector<std::function<void()>>& Posted();

    int startCount = 0;

private:
    struct Running {
        uint32_t intervalMs = 0;
        std::function<void()> callback;
    };
    std::map<uint32_t, Running> timers;
};
