#include "foundation/XmlNode.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORVEL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#else
#define ORVEL_POISON(address, size) ((void)(address), (void)(size))
#endif

#include "foundation/FLData.h"
#include "foundation/TextUtils.h"

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number readers' common start: leading C white space, then an optional "+" or "-".
// Returns where the number itself starts.
const char* SkipSpaceAndSign(const std::string& text, bool& negative)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsCSpace(*p))
        ++p;
    negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    return p;
}

// std::stoll without exceptions and without the locale: leading white space, an optional sign,
// decimal digits, anything after them ignored. Fails on no digits or a value outside [lo, hi].
bool ParseDecimal(const std::string& text, int64_t lo, int64_t hi, int64_t& out)
{
    const char* end = text.data() + text.size();
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    if (p == end || !IsDigit(*p))
        return false;
    uint64_t magnitude = 0;
    const char* digitsEnd = p;
    while (digitsEnd != end && IsDigit(*digitsEnd))
        ++digitsEnd;
    auto [ptr, ec] = std::from_chars(p, digitsEnd, magnitude, 10);
    if (ec != std::errc() || ptr != digitsEnd)
        return false;
    if (negative) {
        const uint64_t limit = static_cast<uint64_t>(-(lo + 1)) + 1;  // |lo| without overflow
        if (magnitude > limit)
            return false;
        out = magnitude == limit ? lo : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(hi))
            return false;
        out = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool IsHexDigit(char c)
{
    return HexDigitValue(c) != kNotHexDigit;
}

// std::stof without exceptions and without the locale (a German locale must still read "0.5"):
// leading white space, an optional sign, then a decimal or "0x" hexadecimal number, "inf" or
// "nan"; trailing text ignored. Fails when nothing reads or the value is out of float range.
bool ParseFloatText(const std::string& text, float& out)
{
    const char* end = text.data() + text.size();
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    if (p == end)
        return false;
    float value = 0.0f;
    std::from_chars_result result{};
    bool hexDigitFollows = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                           (IsHexDigit(p[2]) || (p[2] == '.' && end - p > 3 && IsHexDigit(p[3])));
    if (hexDigitFollows) {
        result = std::from_chars(p + 2, end, value, std::chars_format::hex);
    } else {
        // from_chars reads its own minus sign only; the sign was taken above.
        if (*p == '-' || *p == '+')
            return false;
        result = std::from_chars(p, end, value, std::chars_format::general);
    }
    if (result.ec != std::errc())
        return false;
    out = negative ? -value : value;
    return true;
}

// Every node is preceded by one word: the block it was carved from, or null for a node that has
// a heap allocation of its own.
struct NodeHeader {
    void* block;
};
constexpr std::size_t kHeaderBytes = sizeof(NodeHeader);
static_assert(kHeaderBytes == 8);

constexpr std::size_t RoundUp8(std::size_t n)
{
    return (n + 7) & ~std::size_t{7};
}

// Blocks grow from small (a short dictionary file stays small) to large (a big timeline needs
// few of them).
constexpr std::size_t kFirstBlockBytes = std::size_t{8} << 10;
constexpr std::size_t kLargestBlockBytes = std::size_t{1} << 20;

// A block's count of live nodes starts at this bias while the allocator still fills it, so the
// count cannot reach zero before the allocator has moved on and taken the bias off again.
constexpr std::size_t kLiveBias = std::size_t{1} << 62;

}  // namespace

// The count is atomic because a detached node may be handed to another thread and deleted there.
struct XmlNode::BlockAllocator::Block {
    std::atomic<std::size_t> live{kLiveBias};
};

void* XmlNode::operator new(std::size_t size)
{
    static_assert(alignof(XmlNode) <= kHeaderBytes);
    void* memory = std::malloc(kHeaderBytes + size);
    if (memory == nullptr)
        throw std::bad_alloc();
    NodeHeader* header = static_cast<NodeHeader*>(memory);
    header->block = nullptr;
    return header + 1;
}

void XmlNode::operator delete(void* pointer, std::size_t size) noexcept
{
    if (pointer == nullptr)
        return;
    NodeHeader* header = static_cast<NodeHeader*>(pointer) - 1;
    auto* block = static_cast<BlockAllocator::Block*>(header->block);
    if (block == nullptr) {
        std::free(header);
        return;
    }
    // The storage stays until its whole block goes; to the address sanitizer it is freed now.
    ORVEL_POISON(header, kHeaderBytes + size);
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        std::free(block);
    }
}

void* XmlNode::operator new(std::size_t size, BlockAllocator& allocator)
{
    return allocator.Allocate(size);
}

void XmlNode::operator delete(void* pointer, BlockAllocator& /*allocator*/) noexcept
{
    XmlNode::operator delete(pointer, 0);
}

XmlNode::BlockAllocator::~BlockAllocator()
{
    Seal();
}

void* XmlNode::BlockAllocator::Allocate(std::size_t size)
{
    const std::size_t bytes = RoundUp8(kHeaderBytes + size);
    if (static_cast<std::size_t>(end - next) < bytes) {
        Seal();
        nextBlockBytes = nextBlockBytes == 0 ? kFirstBlockBytes : std::min(nextBlockBytes * 2, kLargestBlockBytes);
        const std::size_t blockHeader = RoundUp8(sizeof(Block));
        const std::size_t total = std::max(nextBlockBytes, blockHeader + bytes);
        char* memory = static_cast<char*>(std::malloc(total));
        if (memory == nullptr)
            throw std::bad_alloc();
        block = new (memory) Block();
        next = memory + blockHeader;
        end = memory + total;
        allocated = 0;
    }
    NodeHeader* header = reinterpret_cast<NodeHeader*>(next);
    header->block = block;
    next += bytes;
    ++allocated;
    return header + 1;
}

void XmlNode::BlockAllocator::Seal()
{
    if (block == nullptr)
        return;
    const std::size_t release = kLiveBias - allocated;
    if (block->live.fetch_sub(release, std::memory_order_acq_rel) == release) {
        block->~Block();
        std::free(block);
    }
    block = nullptr;
    next = end = nullptr;
    allocated = 0;
}

XmlNode::XmlNode(std::string name, std::string value) : name(std::move(name)), value(std::move(value)) {}

XmlNode::XmlNode(const char* name, const char* value) : name(name), value(value) {}

XmlNode::~XmlNode() = default;

std::string XmlNode::GetName() const
{
    return name;
}
void XmlNode::SetName(const std::string& name)
{
    this->name = name;
}
std::string XmlNode::GetValue() const
{
    return value;
}
void XmlNode::SetValue(const std::string& value)
{
    this->value = value;
}
void XmlNode::SetRaw(bool raw)
{
    this->raw = raw;
}
XmlElement* XmlNode::GetParent() const
{
    return parent;
}
void XmlNode::SetParent(XmlElement* parent)
{
    this->parent = parent;
}

std::string XmlNode::GetEscapedValue() const
{
    // What XML cannot hold becomes "?", as the element writer does it.
    const std::string writable = IsCleanUtf8(value) ? value : ToXmlText(value);
    if (raw || writable.find_first_of("&<>\"") == std::string::npos)
        return writable;
    return XmlEscape(writable);
}

FLLibrary::FLData XmlNode::GetData() const
{
    return FLLibrary::FLData(value);
}

int32_t XmlNode::GetInt() const
{
    int64_t number = 0;
    if (!ParseDecimal(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), number))
        return 0;
    return static_cast<int32_t>(number);
}

int64_t XmlNode::GetInt64() const
{
    int64_t number = 0;
    if (!ParseDecimal(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), number))
        return 0;
    return number;
}

float XmlNode::GetFloat() const
{
    float number = 0.0f;
    return ParseFloatText(value, number) ? number : 0.0f;
}

Color XmlNode::GetColor() const
{
    const std::vector<std::string> pieces = SplitString(value, " ");
    if (pieces.size() != 4)
        return Color();
    float parts[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!ParseFloatText(pieces[i], parts[i]))
            return Color();
    }
    return Color(parts[0], parts[1], parts[2], parts[3]);
}

// One character filled in rather than a literal copied: GCC 12 warns falsely (-Wrestrict, its
// bug 105329) on copying a literal into a std::string at -O3.
void XmlNode::SetBool(bool value)
{
    this->value.assign(1, value ? '1' : '0');
}

void XmlNode::SetInt(int32_t value)
{
    SetInt64(value);
}

void XmlNode::SetInt64(int64_t value)
{
    char buffer[24];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    this->value.assign(buffer, ptr);
}
