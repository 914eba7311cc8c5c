#include "template/TemplateReading.h"

#include <algorithm>
#include <string_view>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVLoadingTimeline.h"

void TemplateReading::Fail(OVDocumentError& error, int32_t code, const std::string& message)
{
    error.code = code;
    error.message = message;
}

const Json::Value* TemplateReading::Present(const Json::Value& object, const char* key)
{
    if (!object.isObject()) {
        return nullptr;
    }
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    return member && !member->isNull() ? member : nullptr;
}

bool TemplateReading::Has(const Json::Value& object, const char* key)
{
    return Present(object, key) != nullptr;
}

std::string TemplateReading::TextOf(const Json::Value* member, const std::string& fallback)
{
    if (!member) {
        return fallback;
    }
    // A text member's bytes in one call to the library, where the type tests and asString
    // would make four: readers take the texts of every event and value of a file.
    const char* begin = nullptr;
    const char* end = nullptr;
    if (member->getString(&begin, &end)) {
        return std::string(begin, end);
    }
    if (member->isString() || member->isBool() || member->isNumeric()) {
        return member->asString();
    }
    return fallback;
}

std::string TemplateReading::GetText(const Json::Value& object, const char* key, const std::string& fallback)
{
    return TextOf(Present(object, key), fallback);
}

Guid TemplateReading::GuidOf(const Json::Value* member)
{
    if (!member) {
        return Guid(std::string_view());
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    if (member->isString() && member->getString(&begin, &end)) {
        return Guid(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    return Guid(TextOf(member));
}

Guid TemplateReading::GetGuid(const Json::Value& object, const char* key)
{
    return GuidOf(Present(object, key));
}

bool TemplateReading::BoolOf(const Json::Value* member, bool fallback)
{
    if (!member) {
        return fallback;
    }
    if (member->isBool() || member->isNumeric()) {
        return member->asBool();
    }
    return fallback;
}

bool TemplateReading::GetBool(const Json::Value& object, const char* key, bool fallback)
{
    return BoolOf(Present(object, key), fallback);
}

int32_t TemplateReading::IntOf(const Json::Value* member, int32_t fallback)
{
    if (!member) {
        return fallback;
    }
    if (!member->isString() && member->isConvertibleTo(Json::intValue)) {
        return member->asInt();
    }
    return fallback;
}

int32_t TemplateReading::GetInt(const Json::Value& object, const char* key, int32_t fallback)
{
    return IntOf(Present(object, key), fallback);
}

bool TemplateReading::ReadXmlId(const XmlElement& element, OVLoadingTimeline* timeline, Guid& id)
{
    const XmlElement* guid = element.FindChild("GUID");
    if (guid) {
        id = guid->GetGuid();
        if (!id.IsNull()) {
            return true;
        }
    }
    const XmlElement* number = element.FindChild("ID");
    if (!number && !guid) {
        return false;
    }
    id = Guid::NewGuid();
    if (number && timeline) {
        timeline->MapLegacyTemplateId(number->GetInt(), id);
    }
    return true;
}

Json::Value TemplateReading::CopyWithout(const Json::Value& object, std::initializer_list<std::string_view> names)
{
    if (!object.isObject()) {
        return object;
    }
    // Null until a member survives: most objects hold only members their reader takes, and an
    // empty object still costs a heap block per object. The writers start from an empty object.
    // Names are compared in place: a reader calls this for every object of a file, and a copied
    // name is a heap block per member.
    Json::Value copy;
    const auto last = object.end();
    for (auto it = object.begin(); it != last; ++it) {
        const char* nameEnd = nullptr;
        const char* nameBegin = it.memberName(&nameEnd);
        const std::string_view name(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
        const bool dropped = std::find(names.begin(), names.end(), name) != names.end();
        if (!dropped) {
            if (copy.isNull()) {
                copy = Json::Value(Json::objectValue);
            }
            copy[std::string(name)] = *it;
        }
    }
    return copy;
}

void TemplateReading::SplitMembers(const Json::Value& object, const std::string_view* names, size_t count,
                                   const Json::Value** found, Json::Value& rest)
{
    std::fill(found, found + count, nullptr);
    if (!object.isObject()) {
        rest = object;
        return;
    }
    // A reader's new object has a null one already; assigning costs a value made and released.
    if (!rest.isNull()) {
        rest = Json::Value();
    }
    // The search for each member starts after the last name matched, so names listed in the
    // members' order are found at once, and a member of no name costs one look at each. The
    // end is taken once: the library makes it anew on each call.
    size_t next = 0;
    const auto last = object.end();
    for (auto it = object.begin(); it != last; ++it) {
        const char* nameEnd = nullptr;
        const char* nameBegin = it.memberName(&nameEnd);
        const std::string_view name(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
        size_t match = count;
        for (size_t tried = 0; tried < count; ++tried) {
            const size_t index = next + tried < count ? next + tried : next + tried - count;
            if (names[index] == name) {
                match = index;
                break;
            }
        }
        if (match < count) {
            const Json::Value& member = *it;
            found[match] = member.isNull() ? nullptr : &member;
            next = match + 1 == count ? 0 : match + 1;
            continue;
        }
        if (rest.isNull()) {
            rest = Json::Value(Json::objectValue);
        }
        rest[std::string(name)] = *it;
    }
}
