#pragma once

#include <functional>
#include <string>

// The process-wide HTTP request manager, as the foundation sees it. The
// foundation only starts and cancels requests; the implementation that
// carries them out (libsoup, in app/) is installed behind gHttpManager at
// start-up, and tests install fakes of their own.
//
// Every request is a GET. A request id is the text of a new Guid, unique per
// request. Callbacks run later, once, on the UI thread (the GLib main loop),
// never from inside the starting call, and never for a cancelled request.
class OVHttpManager {
public:
    // success is true exactly when the HTTP status was 200; body is passed on
    // in either case.
    using TextCallback = std::function<void(bool success, const std::string& body)>;
    // success is true exactly when the HTTP status was 200.
    using DownloadCallback = std::function<void(bool success)>;
    // Download percentage, 0 to 100.
    using ProgressCallback = std::function<void(int percent)>;

    virtual ~OVHttpManager() = default;

    // Starts a GET of url and returns its id; callback (may be empty) receives
    // the outcome and the response body.
    virtual std::string SendRequest(const std::string& url, TextCallback callback) = 0;

    // Starts a GET of url whose body is written to filePath (UTF-8, "/"
    // separators) and returns its id. completion and progress may be empty.
    virtual std::string DownloadFile(const std::string& url, const std::string& filePath,
                                     DownloadCallback completion, ProgressCallback progress) = 0;

    // Cancels the running request with this id and remembers the id so that
    // its completion reaches no callback; an id that is not running is ignored.
    virtual void Cancel(const std::string& id) = 0;
};

// The one request manager; null until the shell (or a test) installs one.
inline OVHttpManager* gHttpManager = nullptr;
