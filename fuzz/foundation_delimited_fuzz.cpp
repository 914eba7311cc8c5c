// Parses arbitrary bytes as delimited text (the first byte picks the delimiter) and compares the
// result with a plain byte-at-a-time model of the reader's state table and its limits. The reader
// scans runs of bytes and builds fields straight from the text; the model does neither, so a
// disagreement in rows, result or message is a fault of one of them. The rows handed out one at
// a time must be the rows collected. Nothing may read past the input either.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DelimitedTextReader.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

enum class State { RowStart, AfterDelimiter, Quoted, AfterClosingQuote, Unquoted };

// The table as written: one byte per step, checks in the table's order. A limit is met the moment
// one more field, byte of a field or row would pass it.
bool Model(const std::string& text, char d, DelimitedRows& rows, std::string& message)
{
    rows.clear();
    std::string f;
    std::vector<std::string> r;
    auto refuse = [&](const char* what) {
        message = what + std::to_string(rows.size() + 1);
        return false;
    };
    auto add = [&](const std::string& value) {
        if (r.size() == kDelimitedColumnLimit)
            return refuse("Too many fields to read in row ");
        r.push_back(value);
        return true;
    };
    auto push = [&] {
        if (!add(f))
            return false;
        f.clear();
        return true;
    };
    auto take = [&](char c) {
        if (f.size() == kDelimitedFieldLimit)
            return refuse("Field is too long to read in row ");
        f += c;
        return true;
    };
    auto endRow = [&] {
        if (!r.empty()) {
            if (rows.size() == kDelimitedRowLimit) {
                message = "Too many rows to read";
                return false;
            }
            rows.push_back(r);
        }
        r.clear();
        f.clear();
        return true;
    };
    State s = State::RowStart;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0')
            continue;
        const bool lineBreak = c == '\r' || c == '\n';
        switch (s) {
            case State::RowStart:
            case State::AfterDelimiter:
                if (lineBreak) {
                    if (s == State::AfterDelimiter && !(push() && endRow()))
                        return false;
                    s = State::RowStart;
                } else if (c == d) {
                    if (!add(std::string()))
                        return false;
                    s = State::AfterDelimiter;
                } else if (c == ' ' || c == '\t') {
                } else if (c == '"') {
                    s = State::Quoted;
                } else {
                    if (!take(c))
                        return false;
                    s = State::Unquoted;
                }
                break;
            case State::Quoted:
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    if (!take('"'))
                        return false;
                    ++i;
                } else if (c == '"') {
                    s = State::AfterClosingQuote;
                } else if (!take(c)) {
                    return false;
                }
                break;
            case State::AfterClosingQuote:
                if (lineBreak) {
                    if (!(push() && endRow()))
                        return false;
                    s = State::RowStart;
                } else if (c == d) {
                    if (!push())
                        return false;
                    s = State::AfterDelimiter;
                } else {
                    message = "Missing delimiter after field: " + f;
                    return false;
                }
                break;
            case State::Unquoted:
                if (lineBreak) {
                    if (!(push() && endRow()))
                        return false;
                    s = State::RowStart;
                } else if (c == d) {
                    if (!push())
                        return false;
                    s = State::AfterDelimiter;
                } else if (!take(c)) {
                    return false;
                }
                break;
        }
    }
    return (f.empty() || push()) && endRow();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string delimiter(1, static_cast<char>(data[0]));
    // An exact-size copy, so that reading one byte too far is caught by AddressSanitizer.
    const size_t length = size - 1;
    std::unique_ptr<char[]> bytes(new char[length == 0 ? 1 : length]);
    std::memcpy(bytes.get(), data + 1, length);
    const std::string_view text(bytes.get(), length);

    DelimitedRows rows{{"stale"}};
    OVDocumentError error;
    const bool ok = ParseDelimitedText(text, delimiter, rows, error);

    DelimitedRows expected;
    std::string message;
    const bool expectedOk = Model(std::string(text), delimiter[0], expected, message);
    Check(ok == expectedOk);
    Check(rows == expected);
    if (ok) {
        Check(error.code == 0 && error.message.empty());
    } else {
        const bool syntax = message.rfind("Missing delimiter", 0) == 0;
        Check(error.code == (syntax ? 6 : 7) && error.message == message);
    }

    DelimitedRows handed;
    OVDocumentError handedError;
    const bool handedOk = ParseDelimitedText(
        text, delimiter, [&handed](std::vector<std::string>& row) { handed.push_back(std::move(row)); }, handedError);
    Check(handedOk == ok && handed == rows);
    Check(handedError.code == error.code && handedError.message == error.message);
    return 0;
}
