#pragma once

// Repeating timers of one window, by a small id of the window's choosing (as a window's own
// timers are numbered), on the UI thread's main loop. OVGTKTimer puts them on g_timeout_add;
// FakeTimer records them and fires them when a test says so.

#include <cstdint>
#include <functional>

class Timer {
public:
    virtual ~Timer() = default;

    // Starts (or restarts) timer `id`, calling `callback` every `intervalMs` until stopped.
    virtual void Start(uint32_t id, uint32_t intervalMs, std::function<void()> callback) = 0;
    // Nothing when the timer does not run.
    virtual void Stop(uint32_t id) = 0;
    virtual bool IsRunning(uint32_t id) const = 0;
    // Runs `task` once from the main loop, after the current event has been handled; the task
    // outlives this object if need be.
    virtual void Post(std::function<void()> task) = 0;
};
