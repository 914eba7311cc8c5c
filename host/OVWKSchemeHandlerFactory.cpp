/*
 * Turns a request URL of the internal scheme into a response: a stream, its length and a MIME
 * type. The URL's prefix selects the source, either a built-in resource or a file on disk that the
 * view's allow list must approve. Both paths meet again in Create, which adds the type taken from
 * the URL's extension, or logs the failure and returns nothing.
 */
#include "host/OVWKSchemeHandlerFactory.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "foundation/TextUtils.h"
#include "host/SchemeRouter.h"

namespace {

// Folds only A to Z, independent of the locale, so a scheme or host in capitals still matches.
// Callers cut the prefix off the original URL, which leaves the case of the path as it was.
bool StartsWithAsciiIgnoreCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        char b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

void WriteToStandardOutput(const std::string& line)
{
    // std::endl flushes, so each line is out at once even when output goes to a pipe.
    std::cout << line << std::endl;
}

}  // namespace

OVWKSchemeHandlerFactory::OVWKSchemeHandlerFactory() : OVWKSchemeHandlerFactory(WriteToStandardOutput) {}

OVWKSchemeHandlerFactory::OVWKSchemeHandlerFactory(LogSink log) : log(std::move(log)) {}

std::string OVWKSchemeHandlerFactory::ExtensionOfUrl(std::string_view url)
{
    // WebKit shows a page served as "text" as text, so "Teardown.html?folder=..." must still
    // be "html": the query and the fragment are no part of the name.
    url = url.substr(0, url.find_first_of("?#"));
    // The last dot of the whole URL counts. Without one in the file name, a dot further left gives
    // something like "b/c", which matches no known type and so ends as "text".
    const size_t dot = url.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(url.substr(dot + 1));
}

// The comparison is exact and case-sensitive: "png" gives image/png, while "PNG" falls through to
// "text".
std::string OVWKSchemeHandlerFactory::MimeTypeForExtension(std::string_view extension)
{
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"html", "text/html"}, {"js", "text/javascript"}, {"css", "text/css"},  {"png", "image/png"},
        {"jpg", "image/jpg"},  {"bmp", "image/bmp"},      {"gif", "image/gif"}, {"svg", "image/svg+xml"},
        {"woff", "font/woff"}, {"woff2", "font/woff2"},   {"ttf", "font/ttf"},  {"json", "application/json"},
    };
    for (const auto& [name, type] : kTypes) {
        if (extension == name)
            return std::string(type);
    }
    return "text";
}

std::optional<OVWKSchemeResponse> OVWKSchemeHandlerFactory::Create(const std::string& url,
                                                                   const LocalFileAllowList* localFiles) const
{
    const std::string mimeType = MimeTypeForExtension(ExtensionOfUrl(url));
    std::optional<OVWKSchemeResponse> response;
    if (StartsWithAsciiIgnoreCase(url, SchemeRouter::kLocalFileBaseUrl)) {
        // The path is decoded before the allow list sees it, so the check runs on the name as the
        // file system knows it.
        const std::string path = UrlDecode(url.substr(SchemeRouter::kLocalFileBaseUrl.size()));
        response = OpenLocalFile(url, path, localFiles);
    } else if (StartsWithAsciiIgnoreCase(url, SchemeRouter::kAppOrigin)) {
        size_t size = 0;
        if (InputStreamPtr stream = CreateStreamForResource(url.substr(SchemeRouter::kAppOrigin.size()), &size)) {
            response.emplace();
            response->stream = std::move(stream);
            response->length = static_cast<int64_t>(size);
        }
    } else {
        log("Received unknown request protocol:" + url);
    }
    // A refused file leaves two log lines: the reason from OpenLocalFile, then this one. A file
    // that cannot be opened leaves only this one.
    if (!response) {
        log("Failed to Load: " + url);
        return std::nullopt;
    }
    response->mimeType = mimeType;
    return response;
}

std::optional<OVWKSchemeResponse> OVWKSchemeHandlerFactory::OpenLocalFile(const std::string& url,
                                                                          const std::string& path,
                                                                          const LocalFileAllowList* localFiles) const
{
    // A null list means the view has no document, and then no local file is served.
    if (localFiles == nullptr) {
        log("Refused local file (no document in this view): " + url);
        return std::nullopt;
    }
    // From here on only the resolved path from the decision is used; opening the requested path
    // could reach another file than the one checked.
    const LocalFileAllowList::Decision decision = localFiles->Check(path);
    if (!decision.allowed) {
        log("Refused local file (" + decision.reason + "): " + url);
        return std::nullopt;
    }
    // The resolved path holds no link that could be swapped now; O_NONBLOCK keeps a FIFO that
    // replaced the file meanwhile from blocking the UI thread, and fstat refuses it.
    const int fd = open(decision.realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // The test is on the open descriptor, not the path, so it describes the very file that will be
    // read. Until the stream takes the descriptor over, each early return has to close it.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    OVWKSchemeResponse response;
    // TRUE hands the descriptor to the stream, which closes it when it is itself closed or
    // released.
    response.stream.reset(g_unix_input_stream_new(fd, TRUE));
    response.length = info.st_size;
    // Set only for local files; built-in resources keep the default of the response type.
    response.allowAppOrigin = true;
    return response;
}
