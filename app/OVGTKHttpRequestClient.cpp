#include "app/OVGTKHttpRequestClient.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"

namespace {

// Large enough that a fast local transfer is read in few turns of the loop.
constexpr gsize kReadSize = 64 * 1024;
// For the https-only requests, which go to the maker's site: a move or two there at most.
constexpr int kMaxRedirects = 5;

// The redirects libsoup would follow for a GET.
bool IsFollowedRedirect(guint status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int EffectivePort(GUri* uri)
{
    const int port = g_uri_get_port(uri);
    return port > 0 ? port : 443;
}

// Both https, with the same host and port.
bool IsSameHttpsOrigin(GUri* from, GUri* to)
{
    const char* fromHost = g_uri_get_host(from);
    const char* toHost = g_uri_get_host(to);
    return g_strcmp0(g_uri_get_scheme(from), "https") == 0 && g_strcmp0(g_uri_get_scheme(to), "https") == 0 &&
           fromHost != nullptr && toHost != nullptr && g_ascii_strcasecmp(fromHost, toHost) == 0 &&
           EffectivePort(from) == EffectivePort(to);
}

std::ofstream OpenTarget(const std::string& path)
{
    if (gPlatformServices != nullptr)
        return gPlatformServices->OpenOutputFile(path);
    return std::ofstream(path, std::ios::binary | std::ios::trunc);
}

// A new name in the target's folder (so that the final rename stays on one
// file system), hidden, and distinct for every request.
std::string PartPathBeside(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Part of the name only, so that a long name still leaves room within the name limit.
    return folder + "." + name.substr(0, 64) + "." + Guid::NewGuidString() + ".part";
}

void CollectHeader(const char* name, const char* value, gpointer data)
{
    // A header sent twice keeps its later value.
    (*static_cast<OVGTKHttpRequestClient::Headers*>(data))[name] = value;
}

}  // namespace

OVGTKHttpRequestClient::OVGTKHttpRequestClient(CompletionHandler completionHandler, ProgressHandler progressHandler,
                                               bool writeToFile, const std::string& filePath, bool httpsOnly)
    : progressHandler(std::move(progressHandler)),
      completionHandler(std::move(completionHandler)),
      writeToFile(writeToFile),
      httpsOnly(httpsOnly),
      filePath(filePath)
{
    if (writeToFile) {
        partPath = PartPathBeside(filePath);
        file = OpenTarget(partPath);
    }
}

OVGTKHttpRequestClient::~OVGTKHttpRequestClient()
{
    if (stream != nullptr)
        g_object_unref(stream);
    if (cancellable != nullptr)
        g_object_unref(cancellable);
    if (message != nullptr)
        g_object_unref(message);
    if (session != nullptr)
        g_object_unref(session);
}

void OVGTKHttpRequestClient::Start(SoupSession* soupSession, SoupMessage* soupMessage)
{
    pending = shared_from_this();
    session = SOUP_SESSION(g_object_ref(soupSession));
    cancellable = g_cancellable_new();
    message = soupMessage;
    if (message == nullptr) {
        // Not an address libsoup can send to; fail as a refused connection would.
        g_idle_add(OnStartFailed, this);
        return;
    }
    soup_session_send_async(session, message, G_PRIORITY_DEFAULT, cancellable, OnSent, this);
}

void OVGTKHttpRequestClient::Cancel()
{
    if (cancellable == nullptr)
        return;
    GCancellable* held = G_CANCELLABLE(g_object_ref(cancellable));
    g_cancellable_cancel(held);
    g_object_unref(held);
}

void OVGTKHttpRequestClient::Detach()
{
    completionHandler = nullptr;
    progressHandler = nullptr;
}

int OVGTKHttpRequestClient::Percent(int64_t current, int64_t total)
{
    if (total <= 0)
        return -1;
    // 128-bit so that a huge byte count cannot overflow the product.
    const __int128 percent = static_cast<__int128>(current) * 100 / total;
    // A compressed body is counted decoded against its encoded length, and a
    // server may send more than it declared; neither is more than done.
    return static_cast<int>(std::clamp<__int128>(percent, 0, 100));
}

gboolean OVGTKHttpRequestClient::OnStartFailed(gpointer data)
{
    static_cast<OVGTKHttpRequestClient*>(data)->OnRequestComplete(true);
    return G_SOURCE_REMOVE;
}

void OVGTKHttpRequestClient::OnSent(GObject*, GAsyncResult* result, gpointer data)
{
    auto* self = static_cast<OVGTKHttpRequestClient*>(data);
    GError* error = nullptr;
    self->stream = soup_session_send_finish(self->session, result, &error);
    if (self->stream == nullptr) {
        g_clear_error(&error);
        self->OnRequestComplete(true);
        return;
    }
    if (self->httpsOnly && IsFollowedRedirect(soup_message_get_status(self->message))) {
        if (!self->FollowRedirect())
            self->OnRequestComplete(true);
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(self->message);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
        self->total = soup_message_headers_get_content_length(headers);
    self->ReadNext();
}

bool OVGTKHttpRequestClient::FollowRedirect()
{
    g_input_stream_close(stream, nullptr, nullptr);
    g_clear_object(&stream);
    if (++redirects > kMaxRedirects)
        return false;
    const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
    if (location == nullptr)
        return false;
    GUri* from = soup_message_get_uri(message);
    GUri* to = g_uri_parse_relative(from, location, static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (to == nullptr)
        return false;
    // A redirect to plain http, or to another server, could hand the caller what nobody it
    // trusts has sent.
    if (!IsSameHttpsOrigin(from, to)) {
        g_uri_unref(to);
        return false;
    }
    SoupMessage* next = soup_message_new_from_uri(soup_message_get_method(message), to);
    g_uri_unref(to);
    soup_message_headers_foreach(
        soup_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer headers) {
            soup_message_headers_replace(static_cast<SoupMessageHeaders*>(headers), name, value);
        },
        soup_message_get_request_headers(next));
    soup_message_set_flags(next, soup_message_get_flags(message));
    g_object_unref(message);
    message = next;
    soup_session_send_async(session, message, G_PRIORITY_DEFAULT, cancellable, OnSent, this);
    return true;
}

void OVGTKHttpRequestClient::ReadNext()
{
    g_input_stream_read_bytes_async(stream, kReadSize, G_PRIORITY_DEFAULT, cancellable, OnRead, this);
}

void OVGTKHttpRequestClient::OnRead(GObject*, GAsyncResult* result, gpointer data)
{
    auto* self = static_cast<OVGTKHttpRequestClient*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(self->stream, result, &error);
    if (bytes == nullptr) {
        g_clear_error(&error);
        self->OnRequestComplete(true);
        return;
    }
    gsize size = 0;
    const char* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size == 0) {
        g_bytes_unref(bytes);
        self->OnRequestComplete(false);
        return;
    }
    self->OnDownloadData(chunk, size);
    g_bytes_unref(bytes);
    self->received += static_cast<int64_t>(size);
    self->OnDownloadProgress(self->received, self->total);
    self->ReadNext();
}

void OVGTKHttpRequestClient::OnDownloadData(const char* data, size_t size)
{
    if (!writeToFile)
        body.append(data, size);
    else
        file.write(data, static_cast<std::streamsize>(size));
}

void OVGTKHttpRequestClient::OnDownloadProgress(int64_t current, int64_t totalSize)
{
    // Without a declared length there is no percentage to give.
    const int percent = Percent(current, totalSize);
    if (percent >= 0 && progressHandler)
        progressHandler(this, percent);
}

void OVGTKHttpRequestClient::OnRequestComplete(bool transferFailed)
{
    // Keeps this object alive to the end of the function even when the
    // handler makes the manager forget it.
    std::shared_ptr<OVGTKHttpRequestClient> keep = std::move(pending);

    int status = 0;
    std::string mimeType;
    Headers headers;
    if (!transferFailed && message != nullptr) {
        status = static_cast<int>(soup_message_get_status(message));
        SoupMessageHeaders* responseHeaders = soup_message_get_response_headers(message);
        if (const char* type = soup_message_headers_get_content_type(responseHeaders, nullptr))
            mimeType = type;
        soup_message_headers_foreach(responseHeaders, CollectHeader, &headers);
    }
    if (stream != nullptr) {
        // After a complete body this only finishes the message; after a
        // cancel or an error the message is already aborted.
        g_input_stream_close(stream, nullptr, nullptr);
        g_clear_object(&stream);
    }
    if (writeToFile) {
        file.close();
        // A file that could not be opened or written in full is no download,
        // whatever the server answered.
        if (file.fail())
            status = 0;
        // Only a complete body takes the target's place; an error page or a
        // broken-off transfer never replaces what was there.
        if (status == 200 && std::rename(partPath.c_str(), filePath.c_str()) != 0)
            status = 0;
        if (status != 200)
            std::remove(partPath.c_str());
    }
    if (completionHandler) {
        CompletionHandler handler = std::move(completionHandler);
        progressHandler = nullptr;
        handler(this, status, mimeType, headers, body);
    }
}
