#pragma once

// The program's x-callback-url transport: a request URL goes to the application the desktop has
// registered for its scheme (g_app_info_launch_default_for_uri), and replies come back as
// command-line arguments of the program (the desktop entry declares "x-scheme-handler/orvel"),
// which the program hands to DeliverReplyUrl. When no application takes the URL, the request
// is answered with an error on the next idle turn of the main loop, so the requests behind it
// go on. Reply timers run on the GLib main loop.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/OVGTKTimer.h"
#include "sync/XCallbackUrlManager.h"

class OVGTKXCallbackUrlManager : public XCallbackUrlManager {
public:
    OVGTKXCallbackUrlManager() = default;
    ~OVGTKXCallbackUrlManager() override;

    void OpenUrl(const std::string& url) override;

    // The decoded "x-error" address a request URL carries; empty when it has none.
    static std::string ErrorAddressOf(const std::string& url);

protected:
    void StartReplyTimer(const std::string& requestId, uint32_t delayMs) override;
    void StopReplyTimer(const std::string& requestId) override;

private:
    OVGTKTimer timers;
    std::map<std::string, uint32_t> timerIds;
    uint32_t nextTimerId = 1;
    // Cleared on destruction: an error reply posted to the loop then finds no manager to go to.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
