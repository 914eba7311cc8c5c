#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The result record of file readers, model readers and document open and save. The caller
// creates it, passes it by reference and tests `code` afterwards; an operation that fails sets
// `code` and `message` together and one that succeeds leaves the record as it was.
struct OVDocumentError {
    int32_t code = 0;                  // 0 for success
    std::string message;               // UTF-8
    std::vector<std::string> details;  // warnings that did not make the operation fail
};

// The text of a message box that reports a failed save or open: the record's message as every
// version shows it and, after an empty line, its details one a line (the file and the reason).
inline std::string MessageWithDetails(const OVDocumentError& error)
{
    std::string text = error.message;
    if (!error.details.empty())
        text += "\n";
    for (const std::string& detail : error.details)
        text += "\n" + detail;
    return text;
}

// The kinds of failure a record's `code` names, one table for the whole program (10 and 12 are
// not used). Message boxes show the record's message as it stands; the sync messages carry
// "<br />" for the page, which shows them as HTML.
namespace OVDocumentErrorCode {
constexpr int32_t kSuccess = 0;
// XML text unreadable, or an element some readers require is missing.
constexpr int32_t kXmlNotReadable = 1;
constexpr int32_t kJsonNotValid = 2;
constexpr int32_t kJsonContentNotValid = 3;
constexpr int32_t kXmlContentNotValid = 4;
constexpr int32_t kNotUtf8 = 5;
constexpr int32_t kDelimitedTextMalformed = 6;
// The file could not be opened, read or written.
constexpr int32_t kFileAccess = 7;
constexpr int32_t kCompressFailed = 8;
constexpr int32_t kDecompressFailed = 9;
constexpr int32_t kUnexpectedContent = 11;
constexpr int32_t kNoSyncProject = 13;
constexpr int32_t kSyncProjectMissing = 14;
constexpr int32_t kSyncProjectInUse = 15;
constexpr int32_t kSyncProjectNotRecognised = 16;
constexpr int32_t kSyncProjectUnreadable = 17;
// The outside application cannot be used (not authorised, no capable version).
constexpr int32_t kOutsideApplicationUnusable = 18;
constexpr int32_t kWaitingForOutsideApplication = 19;
constexpr int32_t kNewerVersion = 20;
}  // namespace OVDocumentErrorCode
