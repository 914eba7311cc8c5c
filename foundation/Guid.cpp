#include "foundation/Guid.h"

#include "foundation/TextUtils.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <mutex>
#include <ostream>

namespace {

// A "-" goes before bytes 4, 6, 8 and 10 (after the 4th, 6th, 8th and 10th byte).
constexpr bool DashBefore(size_t index)
{
    return index == 4 || index == 6 || index == 8 || index == 10;
}

// Each character's digit value in the low four bits (0 for a character that is no hexadecimal
// digit, as the general reading counts it), and a mark for "-", which no pair of the usual text
// may hold.
constexpr uint8_t kDigitBits = 0x0F;
constexpr uint8_t kDashMark = 0x10;
constexpr std::array<uint8_t, 256> MakeGuidCharacters()
{
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) {
        const uint8_t digit = HexDigitValue(static_cast<char>(c));
        table[c] = digit == kNotHexDigit ? uint8_t{0} : digit;
    }
    table[static_cast<unsigned char>('-')] = kDashMark;
    return table;
}
constexpr std::array<uint8_t, 256> kGuidCharacters = MakeGuidCharacters();

uint64_t SplitMix64(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Only reached when the kernel's generator fails (no getrandom, seccomp): identifiers must
// still differ from each other, so mix the clocks, the process and a counter.
void FillFallback(uint8_t* out, size_t count)
{
    static std::mutex mutex;
    static uint64_t state = 0;
    static uint64_t counter = 0;
    std::lock_guard<std::mutex> lock(mutex);
    state ^= uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    state ^= uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) << 1;
    state ^= uint64_t(::getpid()) << 32;
    state += ++counter;
    for (size_t i = 0; i < count; i += 8) {
        const uint64_t value = SplitMix64(state);
        std::memcpy(out + i, &value, std::min<size_t>(8, count - i));
    }
}

void FillRandom(uint8_t* out, size_t count)
{
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::getrandom(out + filled, count - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            FillFallback(out, count);
            return;
        }
    }
}

}  // namespace

Guid::Guid() = default;

Guid::Guid(std::string_view text)
{
    if (text.empty())
        return;
    // The usual 8-4-4-4-12 text in one pass: readers meet it for every id of a file. Text with
    // a "-" anywhere else takes the general reading below.
    if (text.size() == kTextLength && text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-') {
        static constexpr uint8_t kPairStarts[kInline] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
        const auto* chars = reinterpret_cast<const unsigned char*>(text.data());
        std::array<uint8_t, kInline> bytes{};
        // Branch-free and unrolled: one table look-up a character, the marks gathered and
        // tested once at the end.
        uint8_t marks = 0;
#pragma GCC unroll 16
        for (size_t i = 0; i < kInline; ++i) {
            const uint8_t high = kGuidCharacters[chars[kPairStarts[i]]];
            const uint8_t low = kGuidCharacters[chars[kPairStarts[i] + 1]];
            marks |= high | low;
            bytes[i] = static_cast<uint8_t>((high & kDigitBits) << 4 | (low & kDigitBits));
        }
        if ((marks & kDashMark) == 0) {
            inlineSlots = bytes;
            return;
        }
    }
    size_t digits = 0;
    for (char c : text)
        digits += c != '-';
    size = digits / 2;
    uint8_t* out = inlineSlots.data();
    if (size > kInline) {
        heap = std::make_unique<uint8_t[]>(size);
        out = heap.get();
    }
    int high = -1;
    for (char c : text) {
        if (c == '-')
            continue;
        // Any other character counts as a digit of value 0.
        const uint8_t digit = HexDigitValue(c);
        const uint8_t value = digit == kNotHexDigit ? 0 : digit;
        if (high < 0) {
            high = value;
        } else {
            *out++ = static_cast<uint8_t>(high * 16 + value);
            high = -1;
        }
    }
}

Guid Guid::NewGuid()
{
    Guid guid;
    uint8_t* bytes = guid.inlineSlots.data();
    FillRandom(bytes, kInline);
    // Version 4 (random) in the high nibble of byte 6, the RFC 4122 variant in byte 8.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return guid;
}

std::string Guid::NewGuidString()
{
    return NewGuid().ToString();
}

size_t Guid::TextLength() const
{
    size_t dashes = 0;
    for (size_t index : {4, 6, 8, 10})
        dashes += index < size;
    return size * 2 + dashes;
}

namespace {

// Each byte's two upper-case digits.
constexpr std::array<std::array<char, 2>, 256> MakeHexPairs()
{
    std::array<std::array<char, 2>, 256> pairs{};
    for (size_t byte = 0; byte < pairs.size(); ++byte)
        pairs[byte] = {kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 15]};
    return pairs;
}
constexpr std::array<std::array<char, 2>, 256> kHexPairs = MakeHexPairs();

}  // namespace

size_t Guid::WriteTo(char* buffer, size_t capacity) const
{
    // Every Guid a save writes is inline: a pair a byte, the dashes at fixed places.
    if (size == kInline) {
        if (capacity < kTextLength)
            return kTextLength;
        char* out = buffer;
        for (size_t i = 0; i < kInline; ++i) {
            if (DashBefore(i))
                *out++ = '-';
            std::memcpy(out, kHexPairs[inlineSlots[i]].data(), 2);
            out += 2;
        }
        return kTextLength;
    }
    const size_t length = TextLength();
    if (length > capacity)
        return length;
    const uint8_t* bytes = Bytes();
    char* out = buffer;
    for (size_t i = 0; i < size; ++i) {
        if (DashBefore(i))
            *out++ = '-';
        *out++ = kUpperHexDigits[bytes[i] >> 4];
        *out++ = kUpperHexDigits[bytes[i] & 15];
    }
    return length;
}

std::string Guid::ToString() const
{
    std::string text(TextLength(), '\0');
    WriteTo(text.data(), text.size());
    return text;
}

void Guid::CopyHeap(const Guid& other)
{
    heap = std::make_unique<uint8_t[]>(other.size);
    std::memcpy(heap.get(), other.heap.get(), other.size);
}

bool Guid::EqualsSlow(const Guid& other) const
{
    return size == other.size && std::memcmp(Bytes(), other.Bytes(), size) == 0;
}

bool Guid::LessSlow(const Guid& other) const
{
    const size_t common = std::min(size, other.size);
    const int order = common == 0 ? 0 : std::memcmp(Bytes(), other.Bytes(), common);
    if (order != 0)
        return order < 0;
    return size < other.size;
}

bool Guid::IsNull() const
{
    const uint8_t* bytes = Bytes();
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

std::ostream& WriteGuid(std::ostream& stream, const Guid& guid)
{
    stream << std::hex << std::uppercase << std::setfill('0');
    const uint8_t* bytes = guid.Bytes();
    for (size_t i = 0; i < guid.Size(); ++i) {
        if (DashBefore(i))
            stream << '-';
        stream << std::setw(2) << static_cast<unsigned>(bytes[i]);
    }
    return stream;
}

std::string JoinGuidList(const std::vector<Guid>& guids)
{
    size_t total = guids.empty() ? 0 : guids.size() - 1;
    for (const Guid& guid : guids)
        total += guid.TextLength();
    std::string text(total, ',');
    size_t position = 0;
    for (const Guid& guid : guids) {
        // The commas are already in place between the texts.
        position += guid.WriteTo(text.data() + position, text.size() - position) + 1;
    }
    return text;
}

std::vector<Guid> ParseGuidList(const std::string& text, const std::string& delimiters)
{
    std::vector<Guid> guids;
    for (const std::string& piece : SplitString(text, delimiters))
        guids.emplace_back(piece);
    return guids;
}
