#include "calendar/CalendarNames.h"

#include "foundation/TextUtils.h"

namespace CalendarNames {

std::string Clean(const std::string& text)
{
    return TrimCopy(StripRegexMetacharacters(text), " ");
}

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string DefaultShortName(const std::string& name)
{
    if (name.size() <= 3) {
        return name;
    }
    size_t cut = 3;
    while (cut > 0 && IsContinuationByte(name[cut])) {
        --cut;
    }
    if (cut == 0) {
        // A first character longer than three bytes stays whole; a run of stray continuation
        // bytes stops at the four bytes of the longest character.
        cut = 1;
        while (cut < name.size() && cut < 4 && IsContinuationByte(name[cut])) {
            ++cut;
        }
    }
    return name.substr(0, cut);
}

}  // namespace CalendarNames
