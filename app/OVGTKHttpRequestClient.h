#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <libsoup/soup.h>

// Carries out one request on a libsoup session, asynchronously on the GLib
// main loop: collects the body (or writes it to a file), reports download
// progress and, once, the completion. It keeps itself alive while libsoup
// still owes it a callback, so it may outlive the manager that started it;
// Detach() makes sure nothing is reported after that.
class OVGTKHttpRequestClient : public std::enable_shared_from_this<OVGTKHttpRequestClient> {
public:
    using Headers = std::map<std::string, std::string>;
    using CompletionHandler =
        std::function<void(OVGTKHttpRequestClient* client, int status, const std::string& mimeType,
                           const Headers& headers, const std::string& body)>;
    using ProgressHandler = std::function<void(OVGTKHttpRequestClient* client, int percent)>;

    // With writeToFile the body goes to a new file beside filePath, opened at
    // once, which replaces filePath only when the whole body has arrived with
    // status 200; otherwise it is removed, and a file already at filePath
    // stays as it was. With httpsOnly the message comes without libsoup's own
    // redirects, and the client follows only those to https addresses of the
    // same origin; any other ends the request with status 0.
    OVGTKHttpRequestClient(CompletionHandler completionHandler, ProgressHandler progressHandler, bool writeToFile,
                           const std::string& filePath, bool httpsOnly = false);
    ~OVGTKHttpRequestClient();

    OVGTKHttpRequestClient(const OVGTKHttpRequestClient&) = delete;
    OVGTKHttpRequestClient& operator=(const OVGTKHttpRequestClient&) = delete;

    // Sends the message (taking it over) on the session. The completion
    // always arrives later on the main loop, never from inside this call; a
    // null message (an address libsoup cannot send to), and a request that
    // gets no response (refused connection, broken transfer), complete with
    // status 0.
    void Start(SoupSession* session, SoupMessage* message);
    // Aborts the transfer; the completion still arrives, with status 0.
    void Cancel();
    // Drops both handlers: nothing more is reported.
    void Detach();

    // current * 100 / total, truncated, at most 100; -1 when the total is
    // unknown (0 or less).
    static int Percent(int64_t current, int64_t total);

private:
    static void OnSent(GObject* source, GAsyncResult* result, gpointer data);
    static void OnRead(GObject* source, GAsyncResult* result, gpointer data);
    static gboolean OnStartFailed(gpointer data);

    void ReadNext();
    // For an https-only request answered with a redirect: true when the next
    // message has been sent, false when the request is to end without a response.
    bool FollowRedirect();
    void OnDownloadData(const char* data, size_t size);
    void OnDownloadProgress(int64_t current, int64_t total);
    // Reports the response (status 0 when there was none or it broke off) and
    // lets go of every libsoup object.
    void OnRequestComplete(bool transferFailed);

    std::string body;
    ProgressHandler progressHandler;
    CompletionHandler completionHandler;
    bool writeToFile;
    bool httpsOnly;
    int redirects = 0;
    std::ofstream file;
    std::string filePath;
    std::string partPath;  // where the body is written until it is complete

    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    GCancellable* cancellable = nullptr;
    GInputStream* stream = nullptr;
    int64_t received = 0;
    int64_t total = -1;
    // Held while libsoup owes a callback.
    std::shared_ptr<OVGTKHttpRequestClient> pending;
};
