#pragma once

// The identifier of every model object and open document. Compare identifiers as Guid
// values, never as texts: parsing ignores case, the text form is upper-case.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Guid {
public:
    // Length of the text form of a 16-byte value (8-4-4-4-12).
    static constexpr size_t kTextLength = 36;

    // The null Guid: 16 zero bytes.
    Guid();
    // Reads pairs of hexadecimal digits (either case) in order, skipping every "-"; any other
    // character counts as a digit of value 0 and a final unpaired digit is dropped. The empty
    // text gives the null Guid. Never fails; malformed text may give more or fewer than 16 bytes.
    explicit Guid(std::string_view text);
    // Copies are a plain copy of the bytes for every well-formed value: the model copies ids
    // into its maps and lists all the time.
    Guid(const Guid& other) : inlineSlots(other.inlineSlots), size(other.size)
    {
        if (other.heap)
            CopyHeap(other);
    }
    // A moved-from value that held its bytes on the heap is left the null Guid.
    Guid(Guid&& other) noexcept : inlineSlots(other.inlineSlots), size(other.size), heap(std::move(other.heap))
    {
        if (heap)
            other.size = kInline;
    }
    Guid& operator=(const Guid& other)
    {
        if (this != &other) {
            inlineSlots = other.inlineSlots;
            size = other.size;
            heap.reset();
            if (other.heap)
                CopyHeap(other);
        }
        return *this;
    }
    Guid& operator=(Guid&& other) noexcept
    {
        if (this != &other) {
            inlineSlots = other.inlineSlots;
            size = other.size;
            heap = std::move(other.heap);
            if (heap)
                other.size = kInline;
        }
        return *this;
    }
    ~Guid() = default;

    // A new random (version-4) identifier.
    static Guid NewGuid();
    static std::string NewGuidString();

    // Upper-case text, two digits per byte, "-" after bytes 4, 6, 8 and 10 (36 characters for
    // a 16-byte value; a value of another length is written the same way, byte by byte).
    std::string ToString() const;
    // Writes the same text into a caller's buffer without allocating and without a terminator.
    // Returns the text's length; nothing is written when it exceeds `capacity`.
    size_t WriteTo(char* buffer, size_t capacity) const;
    // Length of the text form (36 for every 16-byte value).
    size_t TextLength() const;

    bool operator==(const Guid& other) const
    {
        if (size == kInline && other.size == kInline)
            return std::memcmp(inlineSlots.data(), other.inlineSlots.data(), kInline) == 0;
        return EqualsSlow(other);
    }
    bool operator!=(const Guid& other) const { return !(*this == other); }
    // Lexicographic over the unsigned bytes; a prefix sorts first. For 16-byte values this is
    // the order of the text forms. Inline, on two words for the usual 16 bytes: the model's maps
    // compare ids for nearly every change.
    bool operator<(const Guid& other) const
    {
        if (size == kInline && other.size == kInline) {
            const uint64_t high = HighWord(), otherHigh = other.HighWord();
            if (high != otherHigh)
                return high < otherHigh;
            return LowWord() < other.LowWord();
        }
        return LessSlow(other);
    }

    // True when every byte is zero (also for a value without bytes).
    bool IsNull() const;

    size_t Size() const { return size; }
    const uint8_t* Bytes() const { return size <= kInline ? inlineSlots.data() : heap.get(); }

private:
    static constexpr size_t kInline = 16;

    // Bytes 0-7 and 8-15 of an inline value as big-endian numbers, so they compare as the bytes do.
    uint64_t HighWord() const { return Word(0); }
    uint64_t LowWord() const { return Word(8); }
    uint64_t Word(size_t offset) const
    {
        uint64_t word;
        std::memcpy(&word, inlineSlots.data() + offset, sizeof word);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        return word;
    }
    void CopyHeap(const Guid& other);
    bool EqualsSlow(const Guid& other) const;
    bool LessSlow(const Guid& other) const;

    // Every created and well-formed value fits inline; only malformed text longer than 32
    // digits spills to the heap (`size` bytes there, none inline).
    std::array<uint8_t, kInline> inlineSlots{};
    size_t size = kInline;
    std::unique_ptr<uint8_t[]> heap;
};

// Writes the text form to a stream: hexadecimal, upper-case, fill "0", width 2 per byte. The
// stream keeps those settings afterwards.
std::ostream& WriteGuid(std::ostream& stream, const Guid& guid);

// The ToString texts joined with ","; the empty list gives the empty text.
std::string JoinGuidList(const std::vector<Guid>& guids);
// SplitString at the delimiter set (no empty pieces), each piece parsed as a Guid.
std::vector<Guid> ParseGuidList(const std::string& text, const std::string& delimiters);
