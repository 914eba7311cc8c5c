/*
 * Runs repeating callbacks and one-off tasks from the GLib main loop. Start hands GLib a raw
 * pointer to a record the map owns, so a record's source is removed before the record is freed.
 * Posted tasks stay outside the map, untouched by Stop or destruction.
 */
#include "host/OVGTKTimer.h"

#include <utility>

#include <glib.h>

OVGTKTimer::~OVGTKTimer()
{
    for (auto& [id, running] : timers)
        g_source_remove(running->source);
}

int OVGTKTimer::Fire(void* running)
{
    // A copy: the callback may stop or restart its own timer.
    auto callback = static_cast<Running*>(running)->callback;
    callback();
    // Repeats until Stop; if the callback has stopped this timer, its source is already gone and
    // the value has no effect.
    return G_SOURCE_CONTINUE;
}

void OVGTKTimer::Start(uint32_t id, uint32_t intervalMs, std::function<void()> callback)
{
    Stop(id);
    auto running = std::make_unique<Running>();
    running->callback = std::move(callback);
    // The record's heap address stays the same when the unique_ptr moves into the map.
    running->source = g_timeout_add(intervalMs, reinterpret_cast<GSourceFunc>(&OVGTKTimer::Fire), running.get());
    timers[id] = std::move(running);
}

void OVGTKTimer::Stop(uint32_t id)
{
    auto found = timers.find(id);
    if (found == timers.end())
        return;
    g_source_remove(found->second->source);
    timers.erase(found);
}

void OVGTKTimer::Post(std::function<void()> task)
{
    auto* held = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            // Moved out first: the task may end the object that posted it.
            auto run = std::move(*static_cast<std::function<void()>*>(data));
            run();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}
