#pragma once

// The program-wide client of x-callback-url applications (the Ulysses connector's only way to
// talk to Ulysses). A request is a URL of the other application's scheme naming an action, its
// parameters and two reply addresses under "orvel://x-callback-url/<request id>/"; the other
// application answers by opening one of them. The manager gives every request a new id, keeps
// its reply handler by id, lets at most one request be outstanding and queues the rest in
// sending order.
//
// The transport is the subclass's: OpenUrl hands a request to the application registered for
// its scheme, and the program passes every reply URL it receives to DeliverReplyUrl. A request
// that stays unanswered for kReplyTimeoutMs gets an error reply, so one lost answer does not hold
// every later request back; the subclass provides the timer (StartReplyTimer / StopReplyTimer).
// UI thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class XCallbackUrlManager {
public:
    // Request parameters in URL order; a name may appear twice.
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    // A reply's query pairs, values as they stand in the reply URL (not decoded).
    using ReplyParameters = std::map<std::string, std::string>;
    using ReplyHandler =
        std::function<void(const std::string& requestId, bool success, const ReplyParameters& parameters)>;

    static constexpr const char* kReplyPrefix = "orvel://x-callback-url/";
    static constexpr int kMaxInFlight = 1;
    // How long a request may stay in flight before it is answered with an error.
    static constexpr uint32_t kReplyTimeoutMs = 60000;

    XCallbackUrlManager() = default;
    XCallbackUrlManager(const XCallbackUrlManager&) = delete;
    XCallbackUrlManager& operator=(const XCallbackUrlManager&) = delete;
    virtual ~XCallbackUrlManager() = default;

    // Builds the request URL (BuildRequestUrl) under a new id, registers it and returns the id.
    std::string SendRequest(const std::string& scheme, const std::string& action, const Parameters& parameters,
                            ReplyHandler handler);
    // Opens the URL at once while fewer than kMaxInFlight requests are outstanding (an entry
    // with the same id is replaced), otherwise queues it behind the others.
    void RegisterRequest(const std::string& url, const std::string& requestId, ReplyHandler handler);
    // Forgets the request, in flight or waiting; no reply for it reaches its handler afterwards.
    // An unknown id changes nothing. Opens nothing.
    void CancelRequest(const std::string& requestId);

    // scheme "://x-callback-url/" action, the parameters ("id", "sheet" and "group" values as
    // they are, every other value percent-encoded), then "x-success" and "x-error" with the fully
    // encoded reply addresses of requestId.
    std::string BuildRequestUrl(const std::string& scheme, const std::string& action, const Parameters& parameters,
                                const std::string& requestId) const;

    // Whether the text is a reply address of this program: it begins with kReplyPrefix, the
    // scheme compared without regard to case.
    static bool IsReplyUrl(const std::string& text);
    // Whether the text is an address of this program's scheme: it begins with "orvel:", the
    // scheme in any case. Such an argument that is no reply is no file either.
    static bool IsProgramSchemeUrl(const std::string& text);
    // Routes a reply URL "orvel://x-callback-url/<id>/success|error[?query]" to the handler of a
    // request in flight, once, then opens the next waiting request. A reply that names no
    // request in flight (cancelled, timed out, answered, or never sent) is logged and dropped.
    void DeliverReplyUrl(const std::string& url);
    // The same for a reply already taken apart.
    void DeliverReply(const std::string& requestId, bool success, const ReplyParameters& parameters);

    // The URL up to its query, for the log: queries carry the access token.
    static std::string WithoutQuery(const std::string& url);

    // Hands a request URL to the application registered for its scheme and returns at once.
    virtual void OpenUrl(const std::string& url) = 0;

    int CountInFlight() const { return static_cast<int>(inFlight.size()); }
    int CountWaiting() const { return static_cast<int>(waiting.size()); }
    bool IsInFlight(const std::string& requestId) const { return inFlight.count(requestId) != 0; }

protected:
    // Arms a one-shot timer that calls ReplyTimedOut(requestId) after delayMs on the UI thread's
    // loop, and disarms it; stopping a timer that does not run does nothing.
    virtual void StartReplyTimer(const std::string& requestId, uint32_t delayMs) = 0;
    virtual void StopReplyTimer(const std::string& requestId) = 0;
    // The request has waited kReplyTimeoutMs: it is answered with an error (no parameters).
    void ReplyTimedOut(const std::string& requestId);

    // kReplyTimeoutMs; a transport's own tests shorten it to see its timer fire.
    uint32_t replyTimeoutMs = kReplyTimeoutMs;

private:
    struct WaitingRequest {
        ReplyHandler handler;
        std::string requestId;
        std::string url;
    };

    // inFlight key of a reply's id: the id as sent, or the same Guid written in another case.
    std::map<std::string, ReplyHandler>::iterator FindInFlight(const std::string& requestId);
    void Open(const std::string& url, const std::string& requestId, ReplyHandler handler);
    // Opens waiting requests, oldest first, while there is room.
    void OpenWaiting();

    std::deque<WaitingRequest> waiting;
    std::map<std::string, ReplyHandler> inFlight;
    // Requests in flight whose handler is running.
    std::set<std::string> answering;
};

// The one manager; null until the program (or a test) installs one. Never deleted while the
// program runs.
inline XCallbackUrlManager* gXCallbackUrlManager = nullptr;
