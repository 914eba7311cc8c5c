/*
 * Turns the names read from JSON or XML into cleaned full and short names. Both readers pass their
 * text through the same cleaning, but only the JSON path abbreviates and fills an empty name from
 * its partner.
 */
#include "calendar/CalendarNames.h"

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string CalendarNames::Clean(const std::string& text)
{
    // Stripping comes first because it can expose new blanks at the ends: "(May )" becomes "May ",
    // then "May".
    return TrimCopy(StripRegexMetacharacters(text), " ");
}

std::string CalendarNames::DefaultShortName(const std::string& name)
{
    if (name.size() <= 3) {
        return name;
    }
    size_t cut = 3;
    // name[cut] is the first byte left out, so a continuation byte there means the cut splits a
    // character. "Août" has û in bytes 2 and 3, so cut drops from 3 to 2, giving "Ao".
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

bool CalendarNames::FillEmptyName(std::string& name, std::string& shortName)
{
    if (name.empty()) {
        name = shortName;
    } else if (shortName.empty()) {
        shortName = name;
    }
    return !name.empty();
}

bool CalendarNames::ReadJsonNames(const Json::Value& object, bool abbreviate, std::string& name, std::string& shortName)
{
    // Cleared so that a caller's old values cannot pass for names when both keys are absent.
    name.clear();
    shortName.clear();
    if (object.isMember("name")) {
        name = Clean(object["name"].asString());
        if (abbreviate) {
            shortName = DefaultShortName(name);
        }
    }
    if (object.isMember("shortName")) {
        shortName = Clean(object["shortName"].asString());
    }
    return FillEmptyName(name, shortName);
}

bool CalendarNames::ReadXmlNames(const XmlElement& element, const char* owner, int32_t errorCode, std::string& name,
                                 std::string& shortName, OVDocumentError& error)
{
    const XmlElement* nameElement = element.FindChild("Name");
    const XmlElement* shortNameElement = element.FindChild("ShortName");
    if (!nameElement || !shortNameElement) {
        error.code = errorCode;
        error.message = std::string(owner) + (nameElement ? " missing ShortName element" : " missing Name element");
        return false;
    }
    // Empty texts still succeed here and are not filled from each other.
    name = Clean(nameElement->GetText());
    shortName = Clean(shortNameElement->GetText());
    return true;
}
