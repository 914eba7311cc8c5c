#include "foundation/DelimitedTextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <iterator>

#include "foundation/HeapSettings.h"
#include "foundation/TextUtils.h"

namespace {

constexpr int32_t kCodeNotUtf8 = 5;
constexpr int32_t kCodeMissingDelimiter = 6;
constexpr int32_t kCodeOpen = 7;
constexpr const char* kMessageOpen = "Could not open file for reading: ";
constexpr const char* kMessageTooLarge = "File is too large to read: ";
constexpr const char* kMessageNotUtf8 = "File is not valid UTF-8";
constexpr const char* kMessageMissingDelimiter = "Missing delimiter after field: ";

void Fail(OVDocumentError& error, int32_t code, std::string message)
{
    error.code = code;
    error.message = std::move(message);
}

// The parser skips zero bytes wherever they stand, so the bytes on both sides of one end up in
// the same field: every stretch between zero bytes must be valid, not only the text before the
// first one (where IsValidUtf8 stops).
bool IsValidUtf8Throughout(const std::string& text)
{
    size_t zero = text.find('\0');
    if (zero == std::string::npos)
        return IsValidUtf8(text);
    size_t start = 0;
    for (;;) {
        if (!IsValidUtf8(text.substr(start, zero - start)))
            return false;
        if (zero == std::string::npos)
            return true;
        start = zero + 1;
        zero = text.find('\0', start);
    }
}

// Sizes `text` to `size` bytes, a large buffer backed by huge pages where the kernel allows.
void ReserveLargeBuffer(std::string& text, size_t size)
{
    text.reserve(size);
    OfferHugePages(text);
    text.resize(size);
}

// Larger than any table a person imports; refusing it up front keeps a mistaken pick (a disk
// image, a video) from exhausting memory.
constexpr size_t kMaximumFileSize = size_t{1} << 30;

enum class ReadResult { Read, NotReadable, TooLarge };

// Reads the whole file into one buffer of its own size, so a large file is held exactly once.
// Only regular files are read: a named pipe or a device would block the window or never end.
ReadResult ReadWholeFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ReadResult::NotReadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::NotReadable;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaximumFileSize) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    text.clear();
    ReserveLargeBuffer(text, static_cast<size_t>(info.st_size));
    size_t used = 0;
    ReadResult result = ReadResult::Read;
    char probe[4096];
    for (;;) {
        // Once the announced size is in, a small probe looks for more (a file that grew), so the
        // full buffer is not reallocated just to find the end of the file.
        const bool full = used == text.size();
        const ssize_t n = full ? ::read(fd, probe, sizeof probe) : ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = ReadResult::NotReadable;
        if (n <= 0)
            break;
        if (full) {
            if (used + static_cast<size_t>(n) > kMaximumFileSize) {
                result = ReadResult::TooLarge;
                break;
            }
            text.append(probe, static_cast<size_t>(n));
        }
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(result == ReadResult::Read ? used : 0);
    return result;
}

enum class State { RowStart, AfterDelimiter, Quoted, AfterClosingQuote, Unquoted };

class Parser {
public:
    Parser(std::string_view text, char delimiter, DelimitedRows& rows) : text(text), delimiter(delimiter), rows(rows)
    {
        for (char c : {'\0', '\r', '\n', delimiter})
            endsUnquoted[static_cast<unsigned char>(c)] = true;
    }

    bool Run(OVDocumentError& error)
    {
        const size_t n = text.size();
        size_t i = 0;
        State state = State::RowStart;
        while (i < n) {
            const char c = text[i];
            switch (state) {
                case State::RowStart:
                case State::AfterDelimiter:
                    // In the order line break, delimiter, blank, quote: a TAB delimiter separates
                    // even though blanks before a field are skipped.
                    if (c == '\0') {
                        ++i;
                    } else if (c == '\r' || c == '\n') {
                        if (state == State::AfterDelimiter) {
                            PushField();
                            EndRow();
                        }
                        state = State::RowStart;
                        ++i;
                    } else if (c == delimiter) {
                        row.emplace_back();
                        state = State::AfterDelimiter;
                        ++i;
                    } else if (c == ' ' || c == '\t') {
                        ++i;
                    } else if (c == '"') {
                        state = State::Quoted;
                        ++i;
                    } else {
                        // The byte is the field's first; the unquoted scan takes it.
                        state = State::Unquoted;
                    }
                    break;
                case State::Unquoted: {
                    const size_t start = i;
                    while (i < n && !endsUnquoted[static_cast<unsigned char>(text[i])])
                        ++i;
                    const std::string_view run = text.substr(start, i - start);
                    if (i == n || text[i] == '\0') {
                        field.append(run);
                        i += i < n ? 1 : 0;
                        break;
                    }
                    // Most fields are one run: build them straight from the text.
                    if (field.empty()) {
                        row.emplace_back(run);
                    } else {
                        field.append(run);
                        PushField();
                    }
                    const char end = text[i++];
                    if (end == '\r' || end == '\n') {
                        EndRow();
                        state = State::RowStart;
                    } else {
                        state = State::AfterDelimiter;
                    }
                    break;
                }
                case State::Quoted: {
                    const size_t start = i;
                    while (i < n && text[i] != '"' && text[i] != '\0')
                        ++i;
                    field.append(text.substr(start, i - start));
                    if (i == n)
                        break;
                    if (text[i] == '\0') {
                        ++i;
                    } else if (i + 1 < n && text[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                    } else {
                        state = State::AfterClosingQuote;
                        ++i;
                    }
                    break;
                }
                case State::AfterClosingQuote:
                    if (c == '\0') {
                        ++i;
                    } else if (c == '\r' || c == '\n') {
                        PushField();
                        EndRow();
                        state = State::RowStart;
                        ++i;
                    } else if (c == delimiter) {
                        PushField();
                        state = State::AfterDelimiter;
                        ++i;
                    } else {
                        Fail(error, kCodeMissingDelimiter, kMessageMissingDelimiter + field);
                        return false;
                    }
                    break;
            }
        }
        // A field still open at the end (a quoted one included) keeps what was read; an empty
        // one, after a delimiter or in quotes, is not added.
        if (!field.empty())
            PushField();
        EndRow();
        return true;
    }

private:
    // The field is copied at its own length; the buffer keeps its capacity for the next one.
    void PushField()
    {
        row.emplace_back(field);
        field.clear();
    }

    // The stored row is allocated at its exact field count rather than with the working row's
    // spare capacity, which would cost a third more on a large file.
    void EndRow()
    {
        if (!row.empty())
            rows.emplace_back(std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
        row.clear();
        field.clear();
    }

    std::string_view text;
    char delimiter;
    DelimitedRows& rows;
    std::array<bool, 256> endsUnquoted{};
    std::string field;
    std::vector<std::string> row;
};

}  // namespace

bool ReadDelimitedFile(const std::string& path, const std::string& delimiter, DelimitedRows& rows,
                       OVDocumentError& error)
{
    std::string text;
    switch (ReadWholeFile(path, text)) {
        case ReadResult::Read:
            break;
        case ReadResult::NotReadable:
            Fail(error, kCodeOpen, kMessageOpen + path);
            return false;
        case ReadResult::TooLarge:
            Fail(error, kCodeOpen, kMessageTooLarge + path);
            return false;
    }
    if (!IsValidUtf8Throughout(text)) {
        Fail(error, kCodeNotUtf8, kMessageNotUtf8);
        return false;
    }
    return ParseDelimitedText(text, delimiter, rows, error);
}

bool ParseDelimitedText(std::string_view text, const std::string& delimiter, DelimitedRows& rows,
                        OVDocumentError& error)
{
    rows.clear();
    // Zero bytes are skipped before any other test, so a zero delimiter never separates.
    const char d = delimiter.empty() ? '\0' : delimiter[0];
    Parser parser(text, d, rows);
    return parser.Run(error);
}
