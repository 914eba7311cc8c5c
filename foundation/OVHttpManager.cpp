#include "foundation/OVHttpManager.h"

#include <algorithm>
#include <utility>

#include "foundation/Guid.h"

OVHttpManager::~OVHttpManager() = default;

std::string OVHttpManager::SendRequest(const std::string& url, TextCallback callback, bool httpsOnly)
{
    OVHttpRequest request;
    request.url = url;
    request.httpsOnly = httpsOnly;
    const std::string id = Guid::NewGuidString();
    // Stored before the start, so that an implementation that ends a request
    // at once still finds the callback.
    if (callback)
        textCallbacks[id] = std::move(callback);
    StartRequest(id, request);
    return id;
}

std::string OVHttpManager::DownloadFile(const std::string& url, const std::string& filePath,
                                        DownloadCallback completion, ProgressCallback progress, bool httpsOnly)
{
    OVHttpRequest request;
    request.url = url;
    request.httpsOnly = httpsOnly;
    const std::string id = Guid::NewGuidString();
    if (completion)
        downloadCallbacks[id] = std::move(completion);
    if (progress)
        progressCallbacks[id] = std::move(progress);
    StartDownload(id, request, filePath);
    return id;
}

void OVHttpManager::DispatchCompletion(const std::string& id, int status, const std::string&, const Headers&,
                                       const std::string& body)
{
    auto cancelled = std::find(cancelledIds.begin(), cancelledIds.end(), id);
    const bool wasCancelled = cancelled != cancelledIds.end();
    if (wasCancelled)
        cancelledIds.erase(cancelled);

    // Taken out before the call, so that a callback may start or cancel
    // requests (or drop what it captured) without touching these maps' entries.
    DownloadCallback download;
    TextCallback text;
    if (auto found = downloadCallbacks.find(id); found != downloadCallbacks.end()) {
        download = std::move(found->second);
        downloadCallbacks.erase(found);
    }
    if (auto found = textCallbacks.find(id); found != textCallbacks.end()) {
        text = std::move(found->second);
        textCallbacks.erase(found);
    }
    progressCallbacks.erase(id);

    if (wasCancelled)
        return;
    const bool success = status == 200;
    if (download) {
        download(success);
    } else if (text) {
        text(success, body);
    }
}

void OVHttpManager::DispatchProgress(const std::string& id, int percent)
{
    auto found = progressCallbacks.find(id);
    if (found == progressCallbacks.end())
        return;
    // A copy: the callback may cancel its own request, which forgets the entry.
    ProgressCallback callback = found->second;
    callback(percent);
}
