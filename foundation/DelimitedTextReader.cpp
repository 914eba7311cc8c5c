#include "foundation/DelimitedTextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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
constexpr const char* kMessageFieldTooLong = "Field is too long to read in row ";
constexpr const char* kMessageTooManyFields = "Too many fields to read in row ";
constexpr const char* kMessageTooManyRows = "Too many rows to read";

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
    // Refused before reading: a mistaken pick (a disk image, a video) never fills memory.
    if (static_cast<uint64_t>(info.st_size) > kDelimitedFileLimit) {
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
            if (used + static_cast<size_t>(n) > kDelimitedFileLimit) {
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

using RowSink = std::function<void(std::vector<std::string>&)>;

class Parser {
public:
    Parser(std::string_view text, char delimiter, const RowSink& onRow, OVDocumentError& error)
        : text(text), delimiter(delimiter), onRow(onRow), error(error)
    {
        for (char c : {'\0', '\r', '\n', delimiter})
            endsUnquoted[static_cast<unsigned char>(c)] = true;
    }

    bool Run()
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
                        if (state == State::AfterDelimiter && !(PushField() && EndRow()))
                            return false;
                        state = State::RowStart;
                        ++i;
                    } else if (c == delimiter) {
                        if (!AddField(std::string_view()))
                            return false;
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
                        if (!Append(run))
                            return false;
                        i += i < n ? 1 : 0;
                        break;
                    }
                    // Most fields are one run: build them straight from the text.
                    if (field.empty() ? !AddField(run) : !(Append(run) && PushField()))
                        return false;
                    const char end = text[i++];
                    if (end == '\r' || end == '\n') {
                        if (!EndRow())
                            return false;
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
                    if (!Append(text.substr(start, i - start)))
                        return false;
                    if (i == n)
                        break;
                    if (text[i] == '\0') {
                        ++i;
                    } else if (i + 1 < n && text[i + 1] == '"') {
                        if (!Append("\""))
                            return false;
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
                        if (!(PushField() && EndRow()))
                            return false;
                        state = State::RowStart;
                        ++i;
                    } else if (c == delimiter) {
                        if (!PushField())
                            return false;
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
        return (field.empty() || PushField()) && EndRow();
    }

private:
    // Each limit is checked before the bytes past it are taken, so a refused file costs no more
    // than the limit.
    bool Refuse(const char* message)
    {
        Fail(error, kCodeOpen, message + std::to_string(rowsDone + 1));
        return false;
    }

    bool Append(std::string_view part)
    {
        if (part.size() > kDelimitedFieldLimit - field.size())
            return Refuse(kMessageFieldTooLong);
        field.append(part);
        return true;
    }

    bool AddField(std::string_view value)
    {
        if (value.size() > kDelimitedFieldLimit)
            return Refuse(kMessageFieldTooLong);
        if (row.size() == kDelimitedColumnLimit)
            return Refuse(kMessageTooManyFields);
        row.emplace_back(value);
        return true;
    }

    // The field is copied at its own length; the buffer keeps its capacity for the next one.
    bool PushField()
    {
        if (!AddField(field))
            return false;
        field.clear();
        return true;
    }

    bool EndRow()
    {
        if (!row.empty()) {
            if (rowsDone == kDelimitedRowLimit) {
                Fail(error, kCodeOpen, kMessageTooManyRows);
                return false;
            }
            ++rowsDone;
            onRow(row);
        }
        row.clear();
        field.clear();
        return true;
    }

    std::string_view text;
    char delimiter;
    const RowSink& onRow;
    OVDocumentError& error;
    std::array<bool, 256> endsUnquoted{};
    std::string field;
    std::vector<std::string> row;
    size_t rowsDone = 0;
};

// The file's bytes, once they are known to be a regular file within the size limit and valid
// UTF-8.
bool ReadCheckedText(const std::string& path, std::string& text, OVDocumentError& error)
{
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
    return true;
}

}  // namespace

bool ReadDelimitedFile(const std::string& path, const std::string& delimiter, DelimitedRows& rows,
                       OVDocumentError& error)
{
    std::string text;
    return ReadCheckedText(path, text, error) && ParseDelimitedText(text, delimiter, rows, error);
}

bool ParseDelimitedText(std::string_view text, const std::string& delimiter, DelimitedRows& rows,
                        OVDocumentError& error)
{
    rows.clear();
    // The stored row is allocated at its exact field count rather than with the working row's
    // spare capacity, which would cost a third more on a large file.
    return ParseDelimitedText(
        text, delimiter,
        [&rows](std::vector<std::string>& row) {
            rows.emplace_back(std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
        },
        error);
}

bool ParseDelimitedText(std::string_view text, const std::string& delimiter, const RowSink& onRow,
                        OVDocumentError& error)
{
    // Zero bytes are skipped before any other test, so a zero delimiter never separates.
    const char d = delimiter.empty() ? '\0' : delimiter[0];
    return Parser(text, d, onRow, error).Run();
}

bool DelimitedTextReader::Read(const std::string& path, const std::string& delimiter, OVDocumentError& error)
{
    this->delimiter = delimiter;
    rowCount = 0;
    firstRow.clear();
    const auto count = [this](std::vector<std::string>& row) {
        if (rowCount++ == 0)
            firstRow = std::move(row);
    };
    if (ReadCheckedText(path, text, error) && ParseDelimitedText(text, delimiter, count, error))
        return true;
    // A refused file keeps nothing of its text.
    std::string().swap(text);
    rowCount = 0;
    firstRow.clear();
    return false;
}

void DelimitedTextReader::ForEachRow(size_t from, const std::function<void(std::vector<std::string>&)>& onRow) const
{
    size_t index = 0;
    // The text passed every check when it was read.
    OVDocumentError unused;
    ParseDelimitedText(
        text, delimiter,
        [&](std::vector<std::string>& row) {
            if (index++ >= from)
                onRow(row);
        },
        unused);
}
