#include "app/OVGTKHttpManager.h"

#include <algorithm>
#include <utility>

OVGTKHttpManager::OVGTKHttpManager() : OVGTKHttpManager(std::string()) {}

OVGTKHttpManager::OVGTKHttpManager(std::string trustedAuthoritiesFile)
    : trustedAuthoritiesFile(std::move(trustedAuthoritiesFile))
{
    completionHandler = [this](OVGTKHttpRequestClient* client, int status, const std::string& mimeType,
                               const Headers& headers,
                               const std::string& body) { OnRequestComplete(client, status, mimeType, headers, body); };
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
    if (session == nullptr) {
        session = soup_session_new();
        if (!trustedAuthoritiesFile.empty()) {
            GError* error = nullptr;
            GTlsDatabase* database = g_tls_file_database_new(trustedAuthoritiesFile.c_str(), &error);
            if (database != nullptr) {
                soup_session_set_tls_database(session, database);
                g_object_unref(database);
            } else {
                // The system's authorities stay, which do not know a test's server.
                g_warning("cannot read %s: %s", trustedAuthoritiesFile.c_str(), error->message);
                g_error_free(error);
            }
        }
    }
    return session;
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
    SoupMessage* message = BuildRequest(request);
    auto client = std::make_shared<OVGTKHttpRequestClient>(completionHandler, progressHandler, writeToFile, filePath,
                                                           request.httpsOnly);
    clients[id] = client;
    client->Start(Session(), message);
}

SoupMessage* OVGTKHttpManager::BuildRequest(const OVHttpRequest& request)
{
    // libsoup sends only to http and https addresses with a host, and treats
    // any other as a programming error; the program's callers pass what the
    // user or a feed wrote, so such an address is a failed request instead.
    GUri* uri = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (uri == nullptr)
        return nullptr;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool secure = scheme != nullptr && g_ascii_strcasecmp(scheme, "https") == 0;
    const bool sendable = scheme != nullptr &&
                          (secure || (!request.httpsOnly && g_ascii_strcasecmp(scheme, "http") == 0)) &&
                          host != nullptr && *host != '\0';
    SoupMessage* message = sendable ? soup_message_new_from_uri(request.method.c_str(), uri) : nullptr;
    g_uri_unref(uri);
    if (message == nullptr)
        return nullptr;
    // The client follows such a request's redirects itself, each only after checking where it leads.
    if (request.httpsOnly)
        soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    if (!request.headers.empty()) {
        SoupMessageHeaders* headers = soup_message_get_request_headers(message);
        for (const auto& [name, value] : request.headers)
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    if (!request.body.empty()) {
        GBytes* bytes = g_bytes_new(request.body.data(), request.body.size());
        soup_message_set_request_body_from_bytes(message, nullptr, bytes);
        g_bytes_unref(bytes);
    }
    return message;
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
