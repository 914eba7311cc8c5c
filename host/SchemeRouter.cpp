/*
 * Connects WebKit's requests for the internal scheme to the response factory. Register gives
 * WebKit a callback carrying this router, and each request then reaches Answer, which fetches the
 * allow-list attached to the requesting view, asks the factory and finishes the request with a
 * response or an error. The lists hang on the views themselves, so SetLocalFiles has to run before
 * a page asks for a local file.
 */
#include "host/SchemeRouter.h"

#include <webkit2/webkit2.h>

#include <string>

// The URLs are written out for reading; they must stay the scheme and hosts they are made of,
// and the base URL the platform services hand to documents.
constexpr bool IsSchemeHostUrl(std::string_view url, std::string_view host)
{
    return url.size() == SchemeRouter::kScheme.size() + 3 + host.size() + 1 &&
           url.substr(0, SchemeRouter::kScheme.size()) == SchemeRouter::kScheme &&
           url.substr(SchemeRouter::kScheme.size(), 3) == "://" &&
           url.substr(SchemeRouter::kScheme.size() + 3, host.size()) == host && url.back() == '/';
}
static_assert(IsSchemeHostUrl(SchemeRouter::kAppOrigin, SchemeRouter::kAppHost));
static_assert(IsSchemeHostUrl(SchemeRouter::kLocalFileBaseUrl, SchemeRouter::kLocalFileHost));
static_assert(SchemeRouter::kAppOriginHeader ==
              SchemeRouter::kAppOrigin.substr(0, SchemeRouter::kAppOrigin.size() - 1));

namespace {

constexpr const char* kLocalFilesKey = "orvel-local-files";

void AnswerRequest(WebKitURISchemeRequest* request, gpointer router)
{
    static_cast<SchemeRouter*>(router)->Answer(request);
}

void ForgetLocalFiles(gpointer files)
{
    // Frees the heap-held pointer, giving up one reference; the list itself goes with its last
    // owner.
    delete static_cast<std::shared_ptr<const LocalFileAllowList>*>(files);
}

}  // namespace

SchemeRouter& SchemeRouter::Shared()
{
    static SchemeRouter router;
    return router;
}

void SchemeRouter::Register(WebKitWebContext* context)
{
    const std::string scheme(kScheme);
    // WebKit keeps the bare router pointer, so the router must outlive the context's requests.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), AnswerRequest, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

bool SchemeRouter::IsAppUrl(std::string_view url)
{
    if (url.size() < kAppOrigin.size())
        return false;
    for (size_t i = 0; i < kAppOrigin.size(); ++i) {
        if (g_ascii_tolower(url[i]) != kAppOrigin[i])
            return false;
    }
    return true;
}

void SchemeRouter::SetLocalFiles(WebKitWebView* view, std::shared_ptr<const LocalFileAllowList> files)
{
    // Dropped with the view, or when replaced.
    if (!files) {
        // Clearing the key also runs ForgetLocalFiles on the earlier value.
        g_object_set_data(G_OBJECT(view), kLocalFilesKey, nullptr);
        return;
    }
    // Object data holds one plain pointer, so the shared_ptr is boxed on the heap.
    g_object_set_data_full(G_OBJECT(view), kLocalFilesKey,
                           new std::shared_ptr<const LocalFileAllowList>(std::move(files)), ForgetLocalFiles);
}

// The result is borrowed: replacing the view's list or destroying the view may free it.
const LocalFileAllowList* SchemeRouter::GetLocalFiles(WebKitWebView* view)
{
    if (view == nullptr)
        return nullptr;
    const auto* files = static_cast<const std::shared_ptr<const LocalFileAllowList>*>(
        g_object_get_data(G_OBJECT(view), kLocalFilesKey));
    return files != nullptr ? files->get() : nullptr;
}

void SchemeRouter::Answer(WebKitURISchemeRequest* request)
{
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<OVWKSchemeResponse> response;
    // Each view reads only the files of the document it shows.
    if (!shuttingDown && uri)
        response = factory.Create(uri, GetLocalFiles(webkit_uri_scheme_request_get_web_view(request)));
    // Shutdown, a missing URI and a factory refusal all end here, indistinguishable to the page.
    if (!response) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Failed to Load");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The answer takes its own reference to the stream; the one in `response` is dropped on
    // return.
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(response->stream.get(), response->length);
    webkit_uri_scheme_response_set_content_type(answer, response->mimeType.c_str());
    webkit_uri_scheme_response_set_status(answer, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(kContentSecurityPolicy).c_str());
    if (response->allowAppOrigin)
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOriginHeader).c_str());
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
}
