#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "app/OVGTKHttpRequestClient.h"
#include "app/OVHttpRequest.h"
#include "foundation/OVHttpManager.h"

// The process-wide HTTP request manager on libsoup 3. Requests run
// asynchronously on the GLib main loop of the thread that made the manager,
// so every callback arrives there. It keeps the callers' callbacks by request
// id and turns each finished request into the right callback; one
// OVGTKHttpRequestClient carries out each request.
class OVGTKHttpManager : public OVHttpManager {
public:
    using Headers = OVGTKHttpRequestClient::Headers;

    OVGTKHttpManager();
    // Cancels every running request; no caller's callback runs once this has begun.
    ~OVGTKHttpManager() override;

    OVGTKHttpManager(const OVGTKHttpManager&) = delete;
    OVGTKHttpManager& operator=(const OVGTKHttpManager&) = delete;

    std::string SendRequest(const std::string& url, TextCallback callback) override;
    std::string DownloadFile(const std::string& url, const std::string& filePath, DownloadCallback completion,
                             ProgressCallback progress) override;
    void Cancel(const std::string& id) override;

    // Whether the request with this id is still being carried out.
    bool IsRunning(const std::string& id) const;

protected:
    virtual void StartRequest(const std::string& id, const OVHttpRequest& request);
    virtual void StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath);

    // Calls the caller's callback of a finished request (none for a cancelled
    // one) and forgets the id. Success is a status of exactly 200.
    void DispatchCompletion(const std::string& id, int status, const std::string& mimeType, const Headers& headers,
                            const std::string& body);
    void DispatchProgress(const std::string& id, int percent);

private:
    void StartClient(const std::string& id, const OVHttpRequest& request, bool writeToFile,
                     const std::string& filePath);
    void OnRequestComplete(OVGTKHttpRequestClient* client, int status, const std::string& mimeType,
                           const Headers& headers, const std::string& body);
    void OnDownloadProgress(OVGTKHttpRequestClient* client, int percent);
    // The id under which the client runs; empty when it is not running.
    std::string FindClientId(const OVGTKHttpRequestClient* client) const;
    SoupSession* Session();

    std::vector<std::string> cancelledIds;
    std::map<std::string, DownloadCallback> downloadCallbacks;
    std::map<std::string, ProgressCallback> progressCallbacks;
    std::map<std::string, TextCallback> textCallbacks;

    std::map<std::string, std::shared_ptr<OVGTKHttpRequestClient>> clients;
    OVGTKHttpRequestClient::CompletionHandler completionHandler;
    OVGTKHttpRequestClient::ProgressHandler progressHandler;
    // Made at the first request, so that the manager can be created before the toolkit starts.
    SoupSession* session = nullptr;
    bool shuttingDown = false;
};
