// The template as the page edits it: the view model sent to the page and the calendar read back
// from it.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

#include "calendar/OVCalendar.h"
#include "calendar/SaturatingMath.h"
#include "document/OVDocument.h"
#include "document/PageJson.h"
#include "document/TemplateViewModel.h"
#include "foundation/FLData.h"
#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "sync/OVSyncManager.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVEntityType.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVPropertyType.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// ---- Reading the page's JSON ----
// A member that is missing reads as 0, false or the empty text; a value of another kind is
// converted where the JSON library converts it and otherwise read as missing, so no page text
// can throw out of a command.

const Json::Value& Member(const Json::Value& object, const char* key)
{
    static const Json::Value null;
    if (!object.isObject())
        return null;
    return object.isMember(key) ? object[key] : null;
}

std::string Text(const Json::Value& value)
{
    if (value.isString())
        return value.asString();
    if (value.isBool() || value.isIntegral())
        return value.asString();
    if (value.isDouble()) {
        char buffer[64];
        const auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble());
        return code == std::errc() ? std::string(buffer, end) : std::string();
    }
    return std::string();
}

bool Flag(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool();
    if (value.isNumeric())
        return value.asDouble() != 0;
    return false;
}

int64_t Int64(const Json::Value& value)
{
    if (value.isInt64())
        return value.asInt64();
    if (value.isUInt64())
        return std::numeric_limits<int64_t>::max();
    if (value.isDouble()) {
        const double number = value.asDouble();
        if (std::isnan(number))
            return 0;
        if (number >= 9.2233720368547758e18)
            return std::numeric_limits<int64_t>::max();
        if (number <= -9.2233720368547758e18)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(number);
    }
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    return 0;
}

int32_t Int(const Json::Value& value)
{
    const int64_t number = Int64(value);
    return static_cast<int32_t>(
        std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The array's elements; anything else has none.
const Json::Value& List(const Json::Value& value)
{
    static const Json::Value empty(Json::arrayValue);
    return value.isArray() ? value : empty;
}

std::string StrippedText(const Json::Value& value)
{
    return StripRegexMetacharacters(Text(value));
}

// Six decimals, never the locale's separator.
std::string FixedSix(double value)
{
    char buffer[400];
    const auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return code == std::errc() ? std::string(buffer, end) : std::string();
}

template <class Item>
void SortBySortOrder(std::vector<Item>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.sortOrder < b.sortOrder; });
}

}  // namespace

// ---- The view model ----

TemplateViewModel OVDocument::BuildTemplateViewModel()
{
    TemplateViewModel record;
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (metaTemplate != nullptr) {
        for (const auto& [id, rangeProperty] : metaTemplate->GetRangeProperties()) {
            RangePropertyViewModel entry;
            entry.id = id.ToString();
            entry.name = rangeProperty->GetName();
            entry.type = rangeProperty->GetType();
            entry.sortOrder = rangeProperty->GetSortOrder();
            if (const auto* dateRange = dynamic_cast<const OVDateRangeProperty*>(rangeProperty)) {
                entry.minUnitScale = dateRange->OVDateRangeProperty_Auto::GetMinUnitScale();
                entry.maxUnitScale = dateRange->OVDateRangeProperty_Auto::GetMaxUnitScale();
                if (const OVCalendar* calendar = dateRange->GetCalendar())
                    entry.calendar = CalendarViewModel::FromCalendar(*calendar);
            } else {
                entry.minUnitScale = FixedSix(rangeProperty->GetMinUnitScale());
                entry.maxUnitScale = FixedSix(rangeProperty->GetMaxUnitScale());
            }
            record.rangeProperties.push_back(std::move(entry));
        }
        for (const auto& [id, property] : metaTemplate->GetProperties()) {
            PropertyViewModel entry;
            entry.id = id.ToString();
            entry.name = property->GetName();
            entry.type = property->GetType().keyWord;
            entry.icon = property->GetIcon();
            entry.sortOrder = property->GetSortOrder();
            entry.calcFromChildren = property->GetCalculateFromChildren();
            entry.calculationMode = property->GetCalculationMode();
            entry.useForFadingEvents = property->GetUseForFadingEvents();
            entry.options = property->GetOptionsList();
            record.properties.push_back(std::move(entry));
        }
        for (const auto& [id, type] : metaTemplate->GetTypes()) {
            EntityTypeViewModel entry;
            entry.id = id.ToString();
            entry.name = type->GetName();
            entry.icon = type->GetIcon();
            entry.color = type->GetColor();
            entry.persistent = type->GetPersistent();
            entry.sortOrder = type->GetSortOrder();
            for (const auto& [roleId, role] : type->GetRoles()) {
                entry.roles.push_back({roleId.ToString(), role->GetName(), role->GetIcon(),
                                       role->GetAllowsMultipleForEvent(), role->GetAllowsPercentAllocated(),
                                       role->GetSortOrder()});
            }
            SortBySortOrder(entry.roles);
            record.types.push_back(std::move(entry));
        }
        for (const auto& [id, color] : metaTemplate->GetColors())
            record.colors.push_back({id.ToString(), color->GetName(), color->GetColor(), color->GetSortOrder()});
    }
    SortBySortOrder(record.rangeProperties);
    SortBySortOrder(record.properties);
    SortBySortOrder(record.types);
    SortBySortOrder(record.colors);
    // The table is keyed by the key word, so it runs in ascending order of the short name.
    for (const auto& [keyWord, type] : OVPropertyType::GetTable())
        record.validPropertyTypes.push_back({keyWord, type.displayName});
    record.validRangeTypes = {{"date", "Date"}, {"hierarchy", "Heirarchical"}, {"numeric", "Numeric"}};
    return record;
}

Json::Value OVDocument::GetTemplateViewModel()
{
    Json::Value object(Json::objectValue);
    BuildTemplateViewModel().ToJson(object);
    return object;
}

std::string OVDocument::GetTemplateViewModelJson()
{
    return PageJsonBase64(GetTemplateViewModel());
}

// ---- The calendar from the page ----

std::unique_ptr<OVCalendar> OVDocument::CalendarFromJson(const Json::Value& object)
{
    std::vector<std::unique_ptr<OVEra>> eras;
    const Json::Value& eraList = List(Member(object, "eras"));
    for (Json::ArrayIndex i = 0; i < eraList.size(); ++i) {
        const Json::Value& era = eraList[i];
        eras.push_back(OVEra::Create(static_cast<int32_t>(i), Int64(Member(era, "duration")),
                                     Flag(Member(era, "isBackwards")), Flag(Member(era, "hasLeap")),
                                     StrippedText(Member(era, "name")), StrippedText(Member(era, "shortName"))));
    }
    std::vector<std::unique_ptr<OVMonth>> months;
    const Json::Value& monthList = List(Member(object, "months"));
    for (Json::ArrayIndex i = 0; i < monthList.size(); ++i) {
        const Json::Value& month = monthList[i];
        months.push_back(OVMonth::Create(static_cast<int32_t>(i), Int(Member(month, "normalDuration")),
                                         Int(Member(month, "leapDuration")), StrippedText(Member(month, "name")),
                                         StrippedText(Member(month, "shortName"))));
    }
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    const Json::Value& weekdayList = List(Member(object, "weekdays"));
    for (Json::ArrayIndex i = 0; i < weekdayList.size(); ++i) {
        const Json::Value& weekday = weekdayList[i];
        weekdays.push_back(OVWeekday::Create(static_cast<int32_t>(i), StrippedText(Member(weekday, "name")),
                                             StrippedText(Member(weekday, "shortName"))));
    }
    std::unique_ptr<OVCalendar> calendar = OVCalendar_Auto::Create(
        static_cast<OVCalendarType>(Int(Member(object, "calendarType"))), Int64(Member(object, "zeroDateTS")),
        Int(Member(object, "weekdayIndexAtZero")), Int(Member(object, "hoursInDay")),
        static_cast<OVDateFormat>(Int(Member(object, "dateFormatEnum"))),
        static_cast<OVTimeFormat>(Int(Member(object, "timeFormatEnum"))),
        Flag(Member(object, "dateFormatIncludeDayName")), Text(Member(object, "name")), "", eras, months, weekdays);
    // Every date conversion divides by these sizes and indexes these lists.
    if (calendar->UnusableReason() != nullptr)
        return nullptr;
    return calendar;
}
