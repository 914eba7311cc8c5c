#pragma once

// Answers the internal scheme's requests: the application host from the program's resources,
// the local-file host from the disk, but only files the requesting view's allow-list names (see
// foundation/LocalFileAllowList.h). Log lines go to standard output without a time prefix.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/LocalFileAllowList.h"
#include "host/ResourceStore.h"

struct OVWKSchemeResponse {
    InputStreamPtr stream;
    // The body's length in bytes.
    int64_t length = -1;
    std::string mimeType;
    // Local files answer pages of the application origin across origins.
    bool allowAppOrigin = false;
};

class OVWKSchemeHandlerFactory {
public:
    using LogSink = std::function<void(const std::string& line)>;

    // Logs to standard output, unless a test gives its own sink.
    OVWKSchemeHandlerFactory();
    explicit OVWKSchemeHandlerFactory(LogSink log);

    // The answer for one request URL of a view whose pages may read the local files `localFiles`
    // names (none for a view without a document); none when nothing is served (after its log
    // lines).
    std::optional<OVWKSchemeResponse> Create(const std::string& url, const LocalFileAllowList* localFiles) const;

    // The extension of the URL's path: the text after its last ".", the query and fragment cut
    // first; empty when there is none.
    static std::string ExtensionOfUrl(std::string_view url);
    // The MIME type for an extension, by exact comparison; "text" for any other.
    static std::string MimeTypeForExtension(std::string_view extension);

private:
    std::optional<OVWKSchemeResponse> OpenLocalFile(const std::string& url, const std::string& path,
                                                    const LocalFileAllowList* localFiles) const;

    LogSink log;
};
