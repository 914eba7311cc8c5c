#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/OVHttpRequest.h"

// The process-wide HTTP request manager, independent of the transport: it
// hands out request ids, keeps the callers' callbacks by id and turns a
// finished request into the right callback. The implementation that carries
// the requests out (libsoup, in app/) derives from it and is installed behind
// gHttpManager at start-up; tests install implementations of their own.
//
// A request id is the text of a new Guid, unique per request. Callbacks run
// later, once, on the UI thread (the GLib main loop), never from inside the
// starting call, and never for a cancelled request.
class OVHttpManager {
public:
    // success is true exactly when the HTTP status was 200; body is passed on
    // in either case.
    using TextCallback = std::function<void(bool success, const std::string& body)>;
    // success is true exactly when the HTTP status was 200.
    using DownloadCallback = std::function<void(bool success)>;
    // Download percentage, 0 to 100.
    using ProgressCallback = std::function<void(int percent)>;
    // Response headers by name; a header sent twice keeps its later value.
    using Headers = std::map<std::string, std::string>;

    virtual ~OVHttpManager();

    // Cancels the running request with this id and remembers the id in
    // cancelledIds, so that its completion reaches no callback; an id that is
    // not running is ignored.
    virtual void Cancel(const std::string& id) = 0;

    // Starts a GET of url and returns its id; callback (may be empty)
    // receives the outcome and the response body. httpsOnly: see OVHttpRequest.
    std::string SendRequest(const std::string& url, TextCallback callback, bool httpsOnly = false);

    // Starts a GET of url whose body is written to filePath (UTF-8, "/"
    // separators) and returns its id. completion and progress may be empty.
    std::string DownloadFile(const std::string& url, const std::string& filePath, DownloadCallback completion,
                             ProgressCallback progress, bool httpsOnly = false);

protected:
    // Carry the request out; the implementation reports its end through
    // DispatchCompletion and its progress through DispatchProgress.
    virtual void StartRequest(const std::string& id, const OVHttpRequest& request) = 0;
    virtual void StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath) = 0;

    // A request has ended: calls its download or text callback (none for a
    // cancelled one) with success exactly when status is 200, then forgets
    // the id everywhere. The MIME type and headers are not passed on.
    void DispatchCompletion(const std::string& id, int status, const std::string& mimeType, const Headers& headers,
                            const std::string& body);
    // Passes a download percentage to the request's progress callback.
    void DispatchProgress(const std::string& id, int percent);

    // Ids cancelled while running, until their completion has been swallowed.
    std::vector<std::string> cancelledIds;
    std::map<std::string, DownloadCallback> downloadCallbacks;
    std::map<std::string, ProgressCallback> progressCallbacks;
    std::map<std::string, TextCallback> textCallbacks;
};

// The one request manager; null until the shell (or a test) installs one.
inline OVHttpManager* gHttpManager = nullptr;
