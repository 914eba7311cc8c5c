/*
 * Declares a set of timers keyed by ids the caller chooses, where an id's presence in the map is
 * what counts as running.
 */
#pragma once

#include <map>
#include <memory>

#include "host/Timer.h"

// Timers on the GLib main loop; destruction stops them.
class OVGTKTimer : public Timer {
public:
    OVGTKTimer() = default;
    OVGTKTimer(const OVGTKTimer&) = delete;
    OVGTKTimer& operator=(const OVGTKTimer&) = delete;
    ~OVGTKTimer() override;

    void Start(uint32_t id, uint32_t intervalMs, std::function<void()> callback) override;
    void Stop(uint32_t id) override;
    bool IsRunning(uint32_t id) const override { return timers.count(id) != 0; }
    void Post(std::function<void()> task) override;

private:
    struct Running {
        unsigned source = 0;
        std::function<void()> callback;
    };
    // Plain int and void* match gboolean and gpointer, which keeps GLib out of this header.
    static int Fire(void* running);

    std::map<uint32_t, std::unique_ptr<Running>> timers;
};
