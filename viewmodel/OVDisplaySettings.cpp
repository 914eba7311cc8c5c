/*
 * Turns the display settings into a JSON object for the page and takes the page's object back into
 * the fields. Reading is lenient: a member that is missing, null or of an unfit type leaves its
 * field as it was, so a partial object updates only what it names. Column lists differ, since an
 * array that is present replaces the whole list. Hidden columns are not written, so settings that
 * go out and come back hold only the shown ones.
 */
#include "viewmodel/OVDisplaySettings.h"

#include <string>

namespace {

Json::Value ColumnsToJson(const std::vector<OVDisplayColumn>& columns)
{
    Json::Value array(Json::arrayValue);
    for (const OVDisplayColumn& column : columns) {
        if (!column.show) {
            continue;
        }
        Json::Value entry(Json::objectValue);
        entry["id"] = column.id;
        entry["name"] = column.name;
        entry["type"] = column.type;
        entry["show"] = true;
        array.append(entry);
    }
    return array;
}

// The page's values go through the JSON library's conversions; a member that is absent or
// cannot convert (an object where a flag belongs, a size beyond 32 bits) would throw there, so
// it leaves the field alone.
void ReadBool(const Json::Value& object, const char* key, bool& field)
{
    // This lookup returns null for a missing key but raises an error on a value that is neither an
    // object nor null, so callers check the type first.
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    // Null converts to false in the JSON library, so without its own test a null member would
    // clear the flag. Numbers convert too, 0 to false; texts do not.
    if (member != nullptr && !member->isNull() && member->isConvertibleTo(Json::booleanValue)) {
        field = member->asBool();
    }
}

void ReadString(const Json::Value& object, const char* key, std::string& field)
{
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    // Numbers and flags are accepted as text, so 3 is read as "3".
    if (member != nullptr && !member->isNull() && member->isConvertibleTo(Json::stringValue)) {
        field = member->asString();
    }
}

void ReadInt(const Json::Value& object, const char* key, int32_t& field)
{
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    // 2147483647 is taken, while 2147483648 does not fit and leaves the field alone; a fraction
    // such as 12.7 is cut to 12.
    if (member != nullptr && !member->isNull() && member->isConvertibleTo(Json::intValue)) {
        field = member->asInt();
    }
}

void ReadColumns(const Json::Value& object, const char* key, std::vector<OVDisplayColumn>& columns)
{
    const Json::Value* array = object.find(key, key + std::char_traits<char>::length(key));
    if (array == nullptr || !array->isArray()) {
        return;
    }
    // Cleared only once an array is certain, so an empty array empties the list while a missing
    // one keeps it.
    columns.clear();
    for (const Json::Value& entry : *array) {
        if (!entry.isObject()) {
            continue;
        }
        OVDisplayColumn column;
        // An "optionId" wins whenever it is present; "id", the key ColumnsToJson writes, is read
        // only without it.
        if (entry.isMember("optionId")) {
            ReadString(entry, "optionId", column.id);
        } else {
            ReadString(entry, "id", column.id);
        }
        ReadString(entry, "name", column.name);
        ReadBool(entry, "show", column.show);
        ReadString(entry, "type", column.type);
        columns.push_back(std::move(column));
    }
}

}  // namespace

void OVDisplaySettings::ToJson(Json::Value& object) const
{
    // Starting from a new object drops whatever members the caller's value held before.
    object = Json::Value(Json::objectValue);
    object["showEventId"] = showEventId;
    object["showEventDate"] = showEventDate;
    object["showDependencies"] = showDependencies;
    object["showTodayLine"] = showTodayLine;
    object["showDurationInTitle"] = showDurationInTitle;
    object["permanentExpandEvents"] = permanentExpandEvents;
    object["skin"] = skin;
    object["size"] = size;
    object["scrollingBehaviour"] = scrollingBehaviour;
    object["layout"] = layout;
    object["moreInfoLeftColumn"] = ColumnsToJson(moreInfoLeftColumn);
    object["moreInfoRightColumn"] = ColumnsToJson(moreInfoRightColumn);
}

void OVDisplaySettings::FromJson(const Json::Value& object)
{
    // Guards the member lookups below; any other type of value changes nothing.
    if (!object.isObject()) {
        return;
    }
    ReadBool(object, "showEventId", showEventId);
    ReadBool(object, "showEventDate", showEventDate);
    ReadBool(object, "showDependencies", showDependencies);
    ReadBool(object, "showTodayLine", showTodayLine);
    ReadBool(object, "showDurationInTitle", showDurationInTitle);
    ReadBool(object, "permanentExpandEvents", permanentExpandEvents);
    ReadString(object, "skin", skin);
    ReadInt(object, "size", size);
    ReadString(object, "scrollingBehaviour", scrollingBehaviour);
    ReadString(object, "layout", layout);
    ReadColumns(object, "moreInfoLeftColumn", moreInfoLeftColumn);
    ReadColumns(object, "moreInfoRightColumn", moreInfoRightColumn);
}
