/*
 * Hands request URLs to the desktop and turns a failed launch into an error reply built from the
 * request's own error address. The reply timers share one map from request id to timer id, so a
 * request has at most one timer running.
 */
#include "app/OVGTKXCallbackUrlManager.h"

#include <utility>

#include <gio/gio.h>

#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"

OVGTKXCallbackUrlManager::~OVGTKXCallbackUrlManager()
{
    *alive = false;
}

std::string OVGTKXCallbackUrlManager::ErrorAddressOf(const std::string& url)
{
    // The manager writes "x-error" last, after every parameter of the request.
    const std::string marker = "&x-error=";
    const size_t at = url.rfind(marker);
    if (at == std::string::npos)
        return "";
    std::string value = url.substr(at + marker.size());
    const size_t end = value.find('&');
    if (end != std::string::npos)
        value.resize(end);
    return UrlDecode(value);
}

void OVGTKXCallbackUrlManager::OpenUrl(const std::string& url)
{
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
        return;
    LogTimestamped("OVGTKXCallbackUrlManager: cannot open " + WithoutQuery(url) + ": " +
                   (error != nullptr ? error->message : "no application takes it"));
    if (error != nullptr)
        g_error_free(error);
    // Answered later, never from inside the sending call: the sender has not yet recorded the id.
    const std::string errorAddress = ErrorAddressOf(url);
    if (errorAddress.empty())
        return;
    // The closure holds its own reference to the flag, which therefore outlives the manager;
    // `this` is used only while the flag is true.
    timers.Post([this, errorAddress, alive = alive] {
        if (*alive)
            DeliverReplyUrl(errorAddress);
    });
}

void OVGTKXCallbackUrlManager::StartReplyTimer(const std::string& requestId, uint32_t delayMs)
{
    // Without this, a restart would overwrite the map entry and leave the earlier timer running
    // with its id lost.
    StopReplyTimer(requestId);
    const uint32_t timerId = nextTimerId++;
    timerIds[requestId] = timerId;
    timers.Start(timerId, delayMs, [this, requestId] {
        // One shot.
        StopReplyTimer(requestId);
        ReplyTimedOut(requestId);
    });
}

void OVGTKXCallbackUrlManager::StopReplyTimer(const std::string& requestId)
{
    auto found = timerIds.find(requestId);
    // An unknown id is normal here: StartReplyTimer calls this before a request's first timer too.
    if (found == timerIds.end())
        return;
    timers.Stop(found->second);
    timerIds.erase(found);
}
