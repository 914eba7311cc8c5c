#include "viewmodel/GuidTextHash.h"

#include <cstdint>
#include <string>

size_t GuidTextHash::operator()(const Guid& guid) const noexcept
{
    constexpr uint32_t kOffsetBasis = 2166136261u;
    constexpr uint32_t kPrime = 16777619u;
    // Written into a local buffer: hashing must not allocate for every lookup.
    char text[Guid::kTextLength + 8];
    size_t length = guid.WriteTo(text, sizeof text);
    uint32_t hash = kOffsetBasis;
    auto mix = [&hash](const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            hash ^= static_cast<unsigned char>(bytes[i]);
            hash *= kPrime;
        }
    };
    if (length <= sizeof text) {
        mix(text, length);
    } else {
        // Only malformed text gives a value this long.
        std::string longText = guid.ToString();
        mix(longText.data(), longText.size());
    }
    return hash;
}
