/*
 * Turns a package version text into an epoch, an upstream part and a revision, and orders two such
 * versions. Parse narrows a view of the text step by step and stores the three parts once all
 * checks have passed. Compare takes the parts in that order and stops at the first that differs,
 * handing both texts to ComparePart, which weighs single characters through Order.
 */
#include "foundation/DebianVersion.h"

#include <charconv>
#include <cstring>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Letters and digits pass regardless of `allowed`. An empty text passes too, which lets Parse
// accept a version without a revision.
bool AllOf(std::string_view text, const char* allowed)
{
    for (const char c : text) {
        if (!IsDigit(c) && !IsLetter(c) && std::strchr(allowed, c) == nullptr)
            return false;
    }
    return true;
}

// The weight of a character in a run of non-digits; the end of the text weighs 0.
int Order(char c)
{
    if (IsDigit(c) || c == '\0')
        return 0;
    if (IsLetter(c))
        return static_cast<unsigned char>(c);
    if (c == '~')
        return -1;
    // The offset lifts punctuation above the letters: '+' weighs 43 + 256 = 299, 'z' 122.
    return static_cast<unsigned char>(c) + 256;
}

int ComparePart(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    const auto at = [](std::string_view text, size_t index) { return index < text.size() ? text[index] : '\0'; };
    while (i < a.size() || j < b.size()) {
        // A side at a digit or its end weighs 0 while the other finishes its run, so "1.0~rc1"
        // sorts below "1.0" (-1 against 0) and "1.0a" above it.
        while ((i < a.size() && !IsDigit(a[i])) || (j < b.size() && !IsDigit(b[j]))) {
            const int ac = Order(at(a, i));
            const int bc = Order(at(b, j));
            if (ac != bc)
                return ac - bc;
            ++i;
            ++j;
        }
        while (i < a.size() && a[i] == '0')
            ++i;
        while (j < b.size() && b[j] == '0')
            ++j;
        // Without leading zeros the longer run of digits is the greater number; between runs
        // of one length the first differing digit decides.
        int firstDifference = 0;
        while (i < a.size() && IsDigit(a[i]) && j < b.size() && IsDigit(b[j])) {
            if (firstDifference == 0)
                firstDifference = a[i] - b[j];
            ++i;
            ++j;
        }
        // Length overrides the digits seen so far: for "10" against "9" the first difference is
        // -8, yet the leftover "0" makes 10 the greater.
        if (i < a.size() && IsDigit(a[i]))
            return 1;
        if (j < b.size() && IsDigit(b[j]))
            return -1;
        if (firstDifference != 0)
            return firstDifference;
    }
    return 0;
}

}  // namespace

bool DebianVersion::Parse(std::string_view text, DebianVersion& version)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    for (const char c : text) {
        if (IsSpace(c))
            return false;
    }
    int32_t epoch = 0;
    // The first colon ends the epoch, so "1:2:3" has epoch 1 and upstream "2:3".
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view digits = text.substr(0, colon);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), epoch);
        // The end check rejects "1a:", where the conversion stops early without an error.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || epoch < 0)
            return false;
        text.remove_prefix(colon + 1);
    }
    std::string_view upstream = text;
    std::string_view revision;
    // The last hyphen separates: "1.2-3-4" gives upstream "1.2-3" and revision "4".
    const size_t hyphen = text.rfind('-');
    if (hyphen != std::string_view::npos) {
        upstream = text.substr(0, hyphen);
        revision = text.substr(hyphen + 1);
        if (revision.empty())
            return false;
    }
    if (upstream.empty() || !IsDigit(upstream.front()) || !AllOf(upstream, ".-+~:") || !AllOf(revision, ".+~"))
        return false;
    version.epoch = epoch;
    version.upstream = std::string(upstream);
    version.revision = std::string(revision);
    return true;
}

int DebianVersion::Compare(const DebianVersion& a, const DebianVersion& b)
{
    if (a.epoch != b.epoch)
        return a.epoch < b.epoch ? -1 : 1;
    if (const int upstream = ComparePart(a.upstream, b.upstream); upstream != 0)
        return upstream;
    // A missing revision equals "0", since leading zeros are skipped.
    return ComparePart(a.revision, b.revision);
}
