#include "app/OVGTKHttpManager.h"

#include <algorithm>
#include <utility>

#include "foundation/Guid.h"

OVGTKHttpManager::OVGTKHttpManager()
{
    completionHandler = [this](OVGTKHttpRequestClient* client, int status, const std::string& mimeType,
                               const Headers& headers, const std::string& body) {
        OnRequestComplete(client, status, mimeType, headers, body);
    };
    progressHandler = [this](OVGTKHttpRequestClient* client, int percent) { OnDownloadProgress(client, percent); };
}

OVGTKHttpManager::~OVGTKHttpManager()
{
    shuttingDown = true;
    std::vector<std::string> running;
    for (const auto& entry : clients)
        running.push_back(entry.first);
    for (const std::string& id : running)
        Cancel(id);
    // The clients finish on the main loop after this; detached, they report to nobody.
    for (auto& entry : clients)
        entry.second->Detach();
    clients.clear();
    downloadCallbacks.clear();
    progressCallbacks.clear();
    textCallbacks.clear();
    if (session != nullptr)
        g_object_unref(session);
}

SoupSession* OVGTKHttpManager::Session()
{
    if (session == nullptr)
        session = soup_session_new();
    return session;
}

std::string OVGTKHttpManager::SendRequest(const std::string& url, TextCallback callback)
{
    OVHttpRequest request;
    request.url = url;
    const std::string id = Guid::NewGuidString();
    StartRequest(id, request);
    if (callback)
        textCallbacks[id] = std::move(callback);
    return id;
}

std::string OVGTKHttpManager::DownloadFile(const std::string& url, const std::string& filePath,
                                           DownloadCallback completion, ProgressCallback progress)
{
    OVHttpRequest request;
    request.url = url;
    const std::string id = Guid::NewGuidString();
    if (completion)
        downloadCallbacks[id] = std::move(completion);
    if (progress)
        progressCallbacks[id] = std::move(progress);
    StartDownload(id, request, filePath);
    return id;
}

void OVGTKHttpManager::StartRequest(const std::string& id, const OVHttpRequest& request)
{
    StartClient(id, request, false, {});
}

void OVGTKHttpManager::StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath)
{
    StartClient(id, request, true, filePath);
}

void OVGTKHttpManager::StartClient(const std::string& id, const OVHttpRequest& request, bool writeToFile,
                                   const std::string& filePath)
{
    auto client = std::make_shared<OVGTKHttpRequestClient>(completionHandler, progressHandler, writeToFile, filePath);
    clients[id] = client;
    client->Start(Session(), request);
}

void OVGTKHttpManager::Cancel(const std::string& id)
{
    auto found = clients.find(id);
    if (found == clients.end())
        return;
    // Remembered first: the completion libsoup still delivers must reach no callback.
    if (std::find(cancelledIds.begin(), cancelledIds.end(), id) == cancelledIds.end())
        cancelledIds.push_back(id);
    // Held here: libsoup may complete the request, and the manager forget it, inside the call.
    std::shared_ptr<OVGTKHttpRequestClient> client = found->second;
    client->Cancel();
}

bool OVGTKHttpManager::IsRunning(const std::string& id) const
{
    return clients.count(id) != 0;
}

void OVGTKHttpManager::DispatchCompletion(const std::string& id, int status, const std::string&, const Headers&,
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
    if (download)
        download(success);
    else if (text)
        text(success, body);
}

void OVGTKHttpManager::DispatchProgress(const std::string& id, int percent)
{
    auto found = progressCallbacks.find(id);
    if (found == progressCallbacks.end())
        return;
    ProgressCallback callback = found->second;
    callback(percent);
}

std::string OVGTKHttpManager::FindClientId(const OVGTKHttpRequestClient* client) const
{
    for (const auto& [id, entry] : clients) {
        if (entry.get() == client)
            return id;
    }
    return {};
}

void OVGTKHttpManager::OnRequestComplete(OVGTKHttpRequestClient* client, int status, const std::string& mimeType,
                                         const Headers& headers, const std::string& body)
{
    const std::string id = FindClientId(client);
    if (id.empty())
        return;
    // Forgotten before the callback runs, so the callback sees the request as ended.
    clients.erase(id);
    if (!shuttingDown)
        DispatchCompletion(id, status, mimeType, headers, body);
}

void OVGTKHttpManager::OnDownloadProgress(OVGTKHttpRequestClient* client, int percent)
{
    const std::string id = FindClientId(client);
    if (!id.empty())
        DispatchProgress(id, percent);
}
