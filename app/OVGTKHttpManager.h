#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "app/OVGTKHttpRequestClient.h"
#include "foundation/OVHttpManager.h"
#include "foundation/OVHttpRequest.h"

// The process-wide HTTP request manager on libsoup 3. Requests run
// asynchronously on the GLib main loop of the thread that made the manager,
// so every callback arrives there. OVHttpManager keeps the callers' callbacks
// by request id; this class carries the requests out, one
// OVGTKHttpRequestClient per request.
class OVGTKHttpManager : public OVHttpManager {
public:
    // https servers are trusted as the system trusts them.
    OVGTKHttpManager();
    // https servers are trusted only when certified by an authority in this PEM file (tests).
    explicit OVGTKHttpManager(std::string trustedAuthoritiesFile);
    // Cancels every running request; no caller's callback runs once this has begun.
    ~OVGTKHttpManager() override;

    OVGTKHttpManager(const OVGTKHttpManager&) = delete;
    OVGTKHttpManager& operator=(const OVGTKHttpManager&) = delete;

    void Cancel(const std::string& id) override;

    // Whether the request with this id is still being carried out.
    bool IsRunning(const std::string& id) const;

    // The libsoup message for the request: its URL, method, headers and body,
    // nothing else. Null for an address libsoup cannot send to, and for one
    // that is not https when the request asks for https only. The caller owns
    // the message.
    static SoupMessage* BuildRequest(const OVHttpRequest& request);

protected:
    void StartRequest(const std::string& id, const OVHttpRequest& request) override;
    void StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath) override;

private:
    void StartClient(const std::string& id, const OVHttpRequest& request, bool writeToFile,
                     const std::string& filePath);
    void OnRequestComplete(OVGTKHttpRequestClient* client, int status, const std::string& mimeType,
                           const Headers& headers, const std::string& body);
    void OnDownloadProgress(OVGTKHttpRequestClient* client, int percent);
    // The id under which the client runs; empty when it is not running.
    std::string FindClientId(const OVGTKHttpRequestClient* client) const;
    SoupSession* Session();

    std::map<std::string, std::shared_ptr<OVGTKHttpRequestClient>> clients;
    OVGTKHttpRequestClient::CompletionHandler completionHandler;
    OVGTKHttpRequestClient::ProgressHandler progressHandler;
    // Made at the first request, so that the manager can be created before the toolkit starts.
    SoupSession* session = nullptr;
    const std::string trustedAuthoritiesFile;
    bool shuttingDown = false;
};
