// Parses arbitrary bytes as delimited text (the first byte picks the delimiter) and compares the
// result with a plain byte-at-a-time model of the reader's state table. The reader scans runs of
// bytes and builds fields straight from the text; the model does neither, so a disagreement in
// rows, result or message is a fault of one of them. Nothing may read past the input either.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DelimitedTextReader.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

enum class State { RowStart, AfterDelimiter, Quoted, AfterClosingQuote, Unquoted };

// The table as written: one byte per step, checks in the table's order.
bool Model(const std::string& text, char d, DelimitedRows& rows, std::string& message)
{
    rows.clear();
    std::string f;
    std::vector<std::string> r;
    auto push = [&] {
        r.push_back(f);
        f.clear();
    };
    auto endRow = [&] {
        if (!r.empty())
            rows.push_back(r);
        r.clear();
        f.clear();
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
                    if (s == State::AfterDelimiter) {
                        push();
                        endRow();
                    }
                    s = State::RowStart;
                } else if (c == d) {
                    r.emplace_back();
                    s = State::AfterDelimiter;
                } else if (c == ' ' || c == '\t') {
                } else if (c == '"') {
                    s = State::Quoted;
                } else {
                    f += c;
                    s = State::Unquoted;
                }
                break;
            case State::Quoted:
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    f += '"';
                    ++i;
                } else if (c == '"') {
                    s = State::AfterClosingQuote;
                } else {
                    f += c;
                }
                break;
            case State::AfterClosingQuote:
                if (lineBreak) {
                    push();
                    endRow();
                    s = State::RowStart;
                } else if (c == d) {
                    push();
                    s = State::AfterDelimiter;
                } else {
                    message = "Missing delimiter after field: " + f;
                    return false;
                }
                break;
            case State::Unquoted:
                if (lineBreak) {
                    push();
                    endRow();
                    s = State::RowStart;
                } else if (c == d) {
                    push();
                    s = State::AfterDelimiter;
                } else {
                    f += c;
                }
                break;
        }
    }
    if (!f.empty())
        push();
    endRow();
    return true;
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
        Check(error.code == 6 && error.message == message);
    }
    return 0;
}
