/*
 * Builds x-callback-url requests, sends them and matches the URLs that come back to their
 * handlers. A request goes from SendRequest through RegisterRequest to Open, or into waiting while
 * the one slot is taken; a reply goes from DeliverReplyUrl to DeliverReply, which runs the
 * handler, frees the slot and has OpenWaiting fill it. ReplyTimedOut ends in DeliverReply too, so
 * a request without an answer frees its slot in the same way. These calls share inFlight, waiting
 * and answering without a lock, and they may nest, since a handler can send or cancel requests.
 */
#include "sync/XCallbackUrlManager.h"

#include <cstring>
#include <utility>

#include "foundation/Guid.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"

namespace {

// Has to stay the leading part of kReplyPrefix: IsReplyUrl skips this many bytes in both texts and
// compares what follows.
constexpr const char* kReplyScheme = "orvel";
constexpr const char* kSuccessSuffix = "/success";
constexpr const char* kErrorSuffix = "/error";

// The three parameters whose values Ulysses expects as written (item identifiers).
bool IsUnencodedParameter(const std::string& name)
{
    return name == "id" || name == "sheet" || name == "group";
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte by byte, ASCII letters folded: the user's locale must not change how a scheme compares.
bool StartsWithAsciiIgnoreCase(const std::string& text, const char* prefix, size_t length)
{
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (AsciiLower(text[i]) != AsciiLower(prefix[i]))
            return false;
    }
    return true;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

XCallbackUrlManager::ReplyParameters SplitQuery(const std::string& query)
{
    XCallbackUrlManager::ReplyParameters pairs;
    size_t start = 0;
    // Runs while start is at most the size; the last pair sets start to size + 1, which ends the
    // loop. "a=1&&b=2=3&c" gives a "1", b "2=3" and c "", the empty piece being skipped.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            // A name sent twice keeps its later value.
            if (equals == std::string::npos)
                pairs[pair] = "";
            else
                pairs[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace

std::string XCallbackUrlManager::BuildRequestUrl(const std::string& scheme, const std::string& action,
                                                 const Parameters& parameters, const std::string& requestId) const
{
    std::string url = scheme + "://x-callback-url/" + action;
    bool first = true;
    for (const auto& [name, value] : parameters) {
        url += first ? '?' : '&';
        first = false;
        url += name;
        url += '=';
        url += IsUnencodedParameter(name) ? value : UrlEncode(value);
    }
    url += first ? '?' : '&';
    url += "x-success=";
    url += UrlEncode(kReplyPrefix + requestId + kSuccessSuffix);
    url += "&x-error=";
    url += UrlEncode(kReplyPrefix + requestId + kErrorSuffix);
    return url;
}

std::string XCallbackUrlManager::SendRequest(const std::string& scheme, const std::string& action,
                                             const Parameters& parameters, ReplyHandler handler)
{
    // The handler can run before this returns, when the transport answers from inside OpenUrl, so
    // it should take the id from its argument and not from what the caller stores.
    const std::string requestId = Guid::NewGuidString();
    RegisterRequest(BuildRequestUrl(scheme, action, parameters, requestId), requestId, std::move(handler));
    return requestId;
}

void XCallbackUrlManager::RegisterRequest(const std::string& url, const std::string& requestId, ReplyHandler handler)
{
    if (CountInFlight() < kMaxInFlight) {
        Open(url, requestId, std::move(handler));
        return;
    }
    waiting.push_back({std::move(handler), requestId, url});
}

void XCallbackUrlManager::Open(const std::string& url, const std::string& requestId, ReplyHandler handler)
{
    inFlight[requestId] = std::move(handler);
    // Armed before the URL goes out: a transport may answer from inside OpenUrl.
    StartReplyTimer(requestId, replyTimeoutMs);
    OpenUrl(url);
}

void XCallbackUrlManager::CancelRequest(const std::string& requestId)
{
    if (inFlight.erase(requestId) != 0)
        StopReplyTimer(requestId);
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->requestId == requestId)
            it = waiting.erase(it);
        else
            ++it;
    }
}

std::map<std::string, XCallbackUrlManager::ReplyHandler>::iterator XCallbackUrlManager::FindInFlight(
    const std::string& requestId)
{
    // RegisterRequest takes ids of any text, so the exact match comes first and the Guid
    // comparison is limited to texts of Guid length on both sides.
    auto found = inFlight.find(requestId);
    if (found != inFlight.end() || requestId.size() != Guid::kTextLength)
        return found;
    // Ids are Guid texts: a peer that changed their case still answers the same request.
    const Guid asGuid(requestId);
    for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
        if (it->first.size() == Guid::kTextLength && Guid(it->first) == asGuid)
            return it;
    }
    return inFlight.end();
}

std::string XCallbackUrlManager::WithoutQuery(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

bool XCallbackUrlManager::IsReplyUrl(const std::string& text)
{
    const size_t schemeLength = std::strlen(kReplyScheme);
    return StartsWithAsciiIgnoreCase(text, kReplyScheme, schemeLength) &&
           text.compare(schemeLength, std::strlen(kReplyPrefix) - schemeLength, kReplyPrefix + schemeLength) == 0;
}

bool XCallbackUrlManager::IsProgramSchemeUrl(const std::string& text)
{
    const size_t schemeLength = std::strlen(kReplyScheme);
    return StartsWithAsciiIgnoreCase(text, kReplyScheme, schemeLength) && text.size() > schemeLength &&
           text[schemeLength] == ':';
}

void XCallbackUrlManager::DeliverReplyUrl(const std::string& url)
{
    if (!IsReplyUrl(url)) {
        LogTimestamped("XCallbackUrlManager: dropped a reply that is not addressed to this program (" +
                       WithoutQuery(url) + ")");
        return;
    }
    std::string path = url.substr(std::strlen(kReplyPrefix));
    std::string query;
    const size_t question = path.find('?');
    if (question != std::string::npos) {
        query = path.substr(question + 1);
        path.resize(question);
    }
    bool success = false;
    if (EndsWith(path, kSuccessSuffix)) {
        success = true;
        path.resize(path.size() - std::strlen(kSuccessSuffix));
    } else if (EndsWith(path, kErrorSuffix)) {
        path.resize(path.size() - std::strlen(kErrorSuffix));
    } else {
        LogTimestamped("XCallbackUrlManager: dropped a reply that is neither success nor error (" + WithoutQuery(url) +
                       ")");
        return;
    }
    // Decoded after the suffix is cut off, so an encoded slash inside the id is not taken for part
    // of the suffix.
    DeliverReply(UrlDecode(path), success, SplitQuery(query));
}

void XCallbackUrlManager::DeliverReply(const std::string& requestId, bool success, const ReplyParameters& parameters)
{
    auto found = FindInFlight(requestId);
    // A request whose handler runs has had its reply: a second one is dropped.
    if (found == inFlight.end() || answering.count(found->first) != 0) {
        LogTimestamped("XCallbackUrlManager: dropped a reply to a request that is not in flight (" + requestId + ")");
        return;
    }
    // A copy, because a handler that cancels its own request erases the entry found points to. It
    // also has the id as it was sent, which the timer was armed with, whatever case the reply
    // used.
    const std::string key = found->first;
    StopReplyTimer(key);
    ReplyHandler handler = std::move(found->second);
    // The id stays in flight while the handler runs, so a request it sends waits behind the older
    // waiting ones rather than overtaking them.
    answering.insert(key);
    if (handler)
        handler(key, success, parameters);
    answering.erase(key);
    // Has to precede OpenWaiting, which opens nothing while this request still counts as in
    // flight.
    inFlight.erase(key);
    OpenWaiting();
}

void XCallbackUrlManager::OpenWaiting()
{
    while (CountInFlight() < kMaxInFlight && !waiting.empty()) {
        // Taken off the queue before Open, because a reply from inside OpenUrl comes back to this
        // method through DeliverReply and must find the next request at the front.
        WaitingRequest next = std::move(waiting.front());
        waiting.pop_front();
        Open(next.url, next.requestId, std::move(next.handler));
    }
}

void XCallbackUrlManager::ReplyTimedOut(const std::string& requestId)
{
    // A timeout that arrives after the reply or a cancellation changes nothing.
    if (!IsInFlight(requestId))
        return;
    LogTimestamped("XCallbackUrlManager: no reply to request " + requestId + " within " +
                   std::to_string(replyTimeoutMs) + " ms; answering it with an error");
    DeliverReply(requestId, false, {});
}
