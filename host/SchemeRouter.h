#pragma once

// The one internal URI scheme of the embedded browser and its two hosts. Pages load from the
// application host, local files (attachments and images of open documents) from the local-file
// host followed by the percent-encoded absolute path. The scheme is registered once, on the one
// web context, as secure and CORS-enabled, so pages of the application origin may fetch from
// the local-file host.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/OVGTKPlatformServices.h"
#include "host/OVWKSchemeHandlerFactory.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitWebView WebKitWebView;

class SchemeRouter {
public:
    static constexpr std::string_view kScheme = OVGTKPlatformServices::kLocalFileScheme;
    static constexpr std::string_view kAppHost = "app";
    static constexpr std::string_view kLocalFileHost = OVGTKPlatformServices::kLocalFileHost;
    // The pages' origin, as every internal page URL begins.
    static constexpr std::string_view kAppOrigin = "orvel-app://app/";
    // What OVGTKPlatformServices::GetLocalFileBaseUrl returns.
    static constexpr std::string_view kLocalFileBaseUrl = "orvel-app://localfiles/";
    // The origin a page's requests carry, for the CORS answer of the local-file host.
    static constexpr std::string_view kAppOriginHeader = "orvel-app://app";
    // Sent with every answer of the scheme: a page loads scripts, styles, fonts, images and
    // frames only from the scheme itself (inline script and style, and data: images and fonts,
    // stay allowed) and connects nowhere else, so neither a page nor a document's file shown in
    // a frame can reach the network or another local service.
    static constexpr std::string_view kContentSecurityPolicy =
        "default-src 'none'; script-src orvel-app: 'unsafe-inline' 'unsafe-eval'; "
        "style-src orvel-app: 'unsafe-inline'; font-src orvel-app: data:; img-src orvel-app: data: blob:; "
        "media-src orvel-app:; frame-src orvel-app:; child-src orvel-app:; worker-src orvel-app:; "
        "connect-src orvel-app:; object-src 'none'; base-uri orvel-app:; form-action 'none'";

    // The router of the one web context.
    static SchemeRouter& Shared();

    // Registers the scheme on the context; once per context.
    void Register(WebKitWebContext* context);
    // Set at shutdown: from then on every request is refused.
    void SetShuttingDown(bool value) { shuttingDown = value; }
    bool IsShuttingDown() const { return shuttingDown; }
    OVWKSchemeHandlerFactory& GetFactory() { return factory; }

    // Whether the URL is a page of the application origin (scheme and host in any case).
    static bool IsAppUrl(std::string_view url);

    // The local files the view's pages may read: the list of the document it shows, kept with
    // the view for as long as it lives. A view without one (null) reads no local file.
    static void SetLocalFiles(WebKitWebView* view, std::shared_ptr<const LocalFileAllowList> files);
    static const LocalFileAllowList* GetLocalFiles(WebKitWebView* view);

    // Answers one request: the factory's response, or an error (WebKit keeps a request that is
    // never finished open).
    void Answer(WebKitURISchemeRequest* request);

private:
    OVWKSchemeHandlerFactory factory;
    bool shuttingDown = false;
};
