#include "template/TemplateReading.h"

#include <algorithm>
#include <string_view>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVLoadingTimeline.h"

namespace TemplateReading {

void Fail(OVDocumentError& error, int32_t code, const std::string& message)
{
    error.code = code;
    error.message = message;
}

const Json::Value* Present(const Json::Value& object, const char* key)
{
    if (!object.isObject()) {
        return nullptr;
    }
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    return member && !member->isNull() ? member : nullptr;
}

bool Has(const Json::Value& object, const char* key)
{
    return Present(object, key) != nullptr;
}

std::string GetText(const Json::Value& object, const char* key, const std::string& fallback)
{
    const Json::Value* member = Present(object, key);
    if (!member) {
        return fallback;
    }
    if (member->isString()) {
        return member->asString();
    }
    if (member->isBool() || member->isNumeric()) {
        return member->asString();
    }
    return fallback;
}

Guid GetGuid(const Json::Value& object, const char* key)
{
    const Json::Value* member = Present(object, key);
    if (!member) {
        return Guid(std::string_view());
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    if (member->isString() && member->getString(&begin, &end)) {
        return Guid(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    return Guid(GetText(object, key));
}

bool GetBool(const Json::Value& object, const char* key, bool fallback)
{
    const Json::Value* member = Present(object, key);
    if (!member) {
        return fallback;
    }
    if (member->isBool() || member->isNumeric()) {
        return member->asBool();
    }
    return fallback;
}

int32_t GetInt(const Json::Value& object, const char* key, int32_t fallback)
{
    const Json::Value* member = Present(object, key);
    if (!member) {
        return fallback;
    }
    if (!member->isString() && member->isConvertibleTo(Json::intValue)) {
        return member->asInt();
    }
    return fallback;
}

bool ReadXmlId(const XmlElement& element, OVLoadingTimeline* timeline, Guid& id)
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

Json::Value CopyWithout(const Json::Value& object, std::initializer_list<std::string_view> names)
{
    if (!object.isObject()) {
        return object;
    }
    // Null until a member survives: most objects hold only members their reader takes, and an
    // empty object still costs a heap block per object. The writers start from an empty object.
    // Names are compared in place: a reader calls this for every object of a file, and a copied
    // name is a heap block per member.
    Json::Value copy;
    for (auto it = object.begin(); it != object.end(); ++it) {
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

}  // namespace TemplateReading
