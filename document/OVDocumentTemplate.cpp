// The template as the page edits it: the view model sent to the page, the calendar read back
// from it, the edited template applied to the timeline as one undoable step, and an edited
// template saved as a custom template file.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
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
    // Returned by reference, so it has to outlive the call. Because a non-object reads as this
    // null, calls can be nested: asking a missing "calendar" for its "eras" gives null again
    // instead of an exception.
    static const Json::Value null;
    if (!object.isObject())
        return null;
    // The result points into the object that was passed in, so callers must keep the parsed root
    // alive for as long as they use it.
    return object.isMember(key) ? object[key] : null;
}

std::string Text(const Json::Value& value)
{
    // The kinds are tested before any conversion because the JSON library throws when an array or
    // object is asked for its text. A bool becomes "true" or "false" and an integer its decimal
    // digits.
    if (value.isString())
        return value.asString();
    if (value.isBool() || value.isIntegral())
        return value.asString();
    if (value.isDouble()) {
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, such as 0.1 rather than 0.1000000000000000055, and ignores the locale. 64
        // characters are ample for that form.
        char buffer[64];
        const auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble());
        return code == std::errc() ? std::string(buffer, end) : std::string();
    }
    // Null, arrays and objects end here.
    return std::string();
}

bool Flag(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool();
    // Any number other than zero counts as true. Texts are not interpreted, so the string "true"
    // falls through and reads as false.
    if (value.isNumeric())
        return value.asDouble() != 0;
    return false;
}

int64_t Int64(const Json::Value& value)
{
    // This also accepts unsigned numbers and whole-valued doubles that fit. What is left for the
    // tests below is out of range, has a fraction or is not a number.
    if (value.isInt64())
        return value.asInt64();
    // Only values above the signed maximum get this far, so they saturate: 9223372036854775808
    // reads as 9223372036854775807.
    if (value.isUInt64())
        return std::numeric_limits<int64_t>::max();
    if (value.isDouble()) {
        const double number = value.asDouble();
        // NaN compares false with both bounds below and would reach the cast, whose result is then
        // undefined. It has to be caught first.
        if (std::isnan(number))
            return 0;
        // As a double this constant is exactly 2^63, one more than the largest int64_t, hence >=
        // rather than >. Casting a double outside the range is undefined behaviour, so both ends
        // are clamped before the cast.
        if (number >= 9.2233720368547758e18)
            return std::numeric_limits<int64_t>::max();
        if (number <= -9.2233720368547758e18)
            return std::numeric_limits<int64_t>::min();
        // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(number);
    }
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    return 0;
}

int32_t Int(const Json::Value& value)
{
    // Goes through Int64 so that every kind is converted by one set of rules, then saturates
    // instead of wrapping: 3000000000 reads as 2147483647.
    const int64_t number = Int64(value);
    return static_cast<int32_t>(
        std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The array's elements; anything else has none.
const Json::Value& List(const Json::Value& value)
{
    // Shared and never changed. It lets callers loop over the result or ask it for its size
    // without first checking whether the page sent an array.
    static const Json::Value empty(Json::arrayValue);
    return value.isArray() ? value : empty;
}

std::string StrippedText(const Json::Value& value)
{
    // Used for the names and short names of eras, months and weekdays. The calendar's own name is
    // read with Text and keeps all its characters.
    return StripRegexMetacharacters(Text(value));
}

// Six decimals, never the locale's separator.
std::string FixedSix(double value)
{
    // The largest double has 309 digits before the point. With a sign, the point and six decimals
    // that makes 317 characters, so the conversion cannot run out of room.
    char buffer[400];
    const auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return code == std::errc() ? std::string(buffer, end) : std::string();
}

template <class Item>
void SortBySortOrder(std::vector<Item>& items)
{
    // The lists are filled from maps keyed by id. A stable sort leaves items with equal sort
    // orders in that id order, so the same template comes out the same way each time, which the
    // before and after comparison in UpdateTemplate relies on.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.sortOrder < b.sortOrder; });
}

}  // namespace

// ---- The view model ----

TemplateViewModel OVDocument::BuildTemplateViewModel()
{
    TemplateViewModel record;
    // Without a timeline or template the four lists stay empty, but the valid property and range
    // types at the end are still filled in.
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (metaTemplate != nullptr) {
        for (const auto& [id, rangeProperty] : metaTemplate->GetRangeProperties()) {
            RangePropertyViewModel entry;
            entry.id = id.ToString();
            entry.name = rangeProperty->GetName();
            entry.type = rangeProperty->GetType();
            entry.sortOrder = rangeProperty->GetSortOrder();
            // The two kinds of range express their zoom limits differently: a date range as unit
            // words, the others as numbers. The qualified calls pick the getters of the _Auto
            // base, which return the words as text.
            if (const auto* dateRange = dynamic_cast<const OVDateRangeProperty*>(rangeProperty)) {
                entry.minUnitScale = dateRange->OVDateRangeProperty_Auto::GetMinUnitScale();
                entry.maxUnitScale = dateRange->OVDateRangeProperty_Auto::GetMaxUnitScale();
                if (const OVCalendar* calendar = dateRange->GetCalendar())
                    entry.calendar = CalendarViewModel::FromCalendar(*calendar);
            } else {
                // Written as text such as "0.025000", which LeadingDouble turns back into a number
                // when the page returns the template.
                entry.minUnitScale = FixedSix(rangeProperty->GetMinUnitScale());
                entry.maxUnitScale = FixedSix(rangeProperty->GetMaxUnitScale());
            }
            record.rangeProperties.push_back(std::move(entry));
        }
        for (const auto& [id, property] : metaTemplate->GetProperties()) {
            PropertyViewModel entry;
            entry.id = id.ToString();
            entry.name = property->GetName();
            // The key word is what OVPropertyType::Find is given when the template comes back, so
            // it must be sent unaltered.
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
            // Roles are sorted inside their type before the entry is moved into the record, since
            // the entry is no longer usable afterwards.
            SortBySortOrder(entry.roles);
            record.types.push_back(std::move(entry));
        }
        for (const auto& [id, color] : metaTemplate->GetColors())
            record.colors.push_back({id.ToString(), color->GetName(), color->GetColor(), color->GetSortOrder()});
    }
    // Order matters beyond display: when the page sends the lists back, each item's position
    // becomes its new sort order.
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
    // UpdateTemplate calls this twice and compares the results, so whatever ToJson writes here
    // also decides which refreshes run.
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
    // The position in the page's array is passed as the index of the era, and likewise for months
    // and weekdays below. Any index member in the element itself is not read. A missing list gives
    // no elements, and the check at the end judges the result.
    for (Json::ArrayIndex i = 0; i < eraList.size(); ++i) {
        const Json::Value& era = eraList[i];
        // An era's duration is read with 64 bits, while the month lengths below are read with 32
        // and saturate at that size.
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
    // The type and the two formats arrive as numbers and are cast to their enums. The calendar is
    // built first and judged as a whole afterwards, because the check needs the finished object.
    std::unique_ptr<OVCalendar> calendar = OVCalendar_Auto::Create(
        static_cast<OVCalendarType>(Int(Member(object, "calendarType"))), Int64(Member(object, "zeroDateTS")),
        Int(Member(object, "weekdayIndexAtZero")), Int(Member(object, "hoursInDay")),
        static_cast<OVDateFormat>(Int(Member(object, "dateFormatEnum"))),
        static_cast<OVTimeFormat>(Int(Member(object, "timeFormatEnum"))),
        Flag(Member(object, "dateFormatIncludeDayName")), Text(Member(object, "name")), "", eras, months, weekdays);
    // Every date conversion divides by these sizes and indexes these lists.
    if (calendar->UnusableReason() != nullptr)
        return nullptr;
    // Callers must expect null. NewRangeProperty then makes no range at all, while UpdateTemplate
    // leaves the existing calendar in place.
    return calendar;
}

// ---- Applying the edited template ----

namespace {

// Limits of a new integer range property when the page sends no number, and the least zoom.
constexpr double kDefaultIntegerMin = 0.025;
// Also used when only this limit is missing. With a minimum of 5000000 and no maximum, the limits
// are swapped afterwards and become 2500000 and 5000000.
constexpr double kDefaultIntegerMax = 2500000;
constexpr double kLeastIntegerScale = 0.025;

// The state value under which the timeline keeps the lane grouping. It is reset when the grouped
// entity type is removed.
const char* const kGroupByTypeKey = "GroupByTypeGUID";

// Whether the object is still one of the collection's, found by address: a removed object may
// be gone already and must not be asked for its id.
template <class Item>
bool Holds(const std::map<Guid, Item*>& items, const Item* object)
{
    // Only the pointers are compared and nothing is read through `object`, so the answer holds
    // even when the object has already been destroyed.
    return std::any_of(items.begin(), items.end(), [object](const auto& entry) { return entry.second == object; });
}

// The view model's property list without the types.
Json::Value WithoutTypes(Json::Value properties)
{
    // The list is taken by value, so the caller's before and after records keep their types while
    // this copy loses them.
    for (Json::Value& property : properties)
        property.removeMember("type");
    return properties;
}

bool StartsWithTemp(const std::string& text)
{
    // Marks the ids the page makes up for new list options. The test ignores case and needs all
    // four letters: "Temp12" passes, "tem" does not.
    static const char kTemp[] = "temp";
    if (text.size() < 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        // Lower-cased by hand for the ASCII letters only, so the current locale cannot change the
        // outcome.
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kTemp[i])
            return false;
    }
    return true;
}

// The value's text read as a double: leading white space skipped, the longest numeric prefix
// taken, the rest ignored. False without a numeric prefix or beyond a double's range.
bool LeadingDouble(const Json::Value& value, double& out)
{
    // Real numbers skip the text conversion. A bool is excluded and ends up as "true" or "false"
    // below, which has no numeric prefix and is refused.
    if (value.isNumeric() && !value.isBool()) {
        out = value.asDouble();
        return true;
    }
    const std::string text = Text(value);
    size_t start = 0;
    // Skips the space and the five control characters from tab to carriage return.
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // std::from_chars accepts a minus sign but no plus, so one leading plus is stepped over. It is
    // left in place before a minus, because "+-5" would otherwise read as -5, and also when
    // nothing follows it. Both cases then fail to parse.
    if (first != last && *first == '+' && first + 1 != last && *(first + 1) != '-')
        ++first;
    double number = 0;
    // The general format takes plain and exponent notation, "250" as well as "2.5e2". Parsing
    // stops at the first character that does not fit, so " 12.5px" gives 12.5.
    const auto [end, code] = std::from_chars(first, last, number, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the last test turns away. `out` is written
    // only on success, so callers keep their own value or set a default.
    if (code != std::errc() || end == first || !std::isfinite(number))
        return false;
    out = number;
    return true;
}

// Limits of a new integer range property: the page's numbers or numeric texts, else the
// defaults; in order and at least the least zoom.
void NewIntegerLimits(const Json::Value& element, double& minimum, double& maximum)
{
    // The view model sends the limits as six-decimal texts: a saved or re-added range keeps
    // them instead of falling back to the defaults.
    if (!LeadingDouble(Member(element, "minUnitScale"), minimum))
        minimum = kDefaultIntegerMin;
    // Each limit falls back on its own, so one unreadable text does not discard the other.
    if (!LeadingDouble(Member(element, "maxUnitScale"), maximum))
        maximum = kDefaultIntegerMax;
    // Swapped before the floor is applied. Limits of 500 and 0.001 become 0.001 and 500, then
    // 0.025 and 500. If both lie below the floor, both end at 0.025.
    if (minimum > maximum)
        std::swap(minimum, maximum);
    minimum = std::max(minimum, kLeastIntegerScale);
    maximum = std::max(maximum, kLeastIntegerScale);
}

// The two zoom words of a date range, the finer first by the calendar's scale factors.
void OrderedUnitWords(const Json::Value& element, const OVCalendar& calendar, std::string& minimum,
                      std::string& maximum)
{
    minimum = Text(Member(element, "minUnitScale"));
    maximum = Text(Member(element, "maxUnitScale"));
    // Words with equal factors stay as the page sent them. Because the factors come from the
    // calendar, the calendar has to be settled before this is called.
    if (calendar.UnitScaleFactor(minimum) > calendar.UnitScaleFactor(maximum))
        std::swap(minimum, maximum);
}

std::unique_ptr<OVRole> NewRole(OVEntityType* type, const Json::Value& element, int32_t sortOrder)
{
    // The role always gets a new id, whatever "roleId" the page sent. It is given its type's
    // address here, but the caller still has to add it to the type.
    return OVRole_Auto::Create(type, false, false, Flag(Member(element, "multiplePerEvent")), true,
                               Flag(Member(element, "percentAllocated")), sortOrder, Guid::NewGuid(),
                               Text(Member(element, "name")), Text(Member(element, "icon")));
}

std::unique_ptr<OVEntityType> NewEntityType(const Json::Value& element, int32_t sortOrder)
{
    // Created with no roles, because each role needs the address of its type. That address stays
    // the same when the unique_ptr is moved to the caller, so the roles' pointers remain valid.
    std::unique_ptr<OVEntityType> type = OVEntityType_Auto::Create(
        Flag(Member(element, "persistent")), sortOrder, Guid::NewGuid(), Text(Member(element, "name")),
        Text(Member(element, "icon")), Text(Member(element, "color")), {});
    const Json::Value& roles = List(Member(element, "roles"));
    std::vector<std::unique_ptr<OVRole>> made;
    for (Json::ArrayIndex j = 0; j < roles.size(); ++j)
        made.push_back(NewRole(type.get(), roles[j], static_cast<int32_t>(j)));
    // The roles change hands in one go, with their positions in the page's array as sort orders.
    type->SetRoles(std::move(made));
    return type;
}

std::unique_ptr<OVProperty> NewProperty(const Json::Value& element, const OVPropertyType& type,
                                        const OVProperty::OptionList& options, int32_t sortOrder)
{
    // Type and options are passed in because the callers treat them differently: UpdateTemplate
    // keeps existing option ids, while SaveCustomTemplate replaces them.
    return OVProperty_Auto::Create(false, Flag(Member(element, "calcFromChildren")),
                                   Flag(Member(element, "useForFadingEvents")), sortOrder, Guid::NewGuid(),
                                   Text(Member(element, "name")), type, Text(Member(element, "calculationMode")),
                                   Text(Member(element, "icon")), options);
}

// A new range property of the element's kind ("date", or "numeric" and with `integerWord`
// also "integer"); null for another word or a date range whose calendar is refused.
std::unique_ptr<OVRangeProperty> NewRangeProperty(const Json::Value& element, int32_t sortOrder, bool integerWord)
{
    const std::string type = Text(Member(element, "type"));
    const std::string name = Text(Member(element, "name"));
    if (type == "date") {
        // The calendar is made before the unit words are read, as their order depends on its scale
        // factors.
        std::unique_ptr<OVCalendar> calendar = OVDocument::CalendarFromJson(Member(element, "calendar"));
        if (!calendar)
            return nullptr;
        std::string minimum;
        std::string maximum;
        OrderedUnitWords(element, *calendar, minimum, maximum);
        // release gives up ownership in this call, so the local pointer must not be used after it.
        return OVDateRangeProperty_Auto::Create(false, sortOrder, Guid::NewGuid(), name, minimum, maximum, maximum,
                                                calendar.release());
    }
    // UpdateTemplate passes false for `integerWord` and SaveCustomTemplate passes true, so
    // "integer" makes a range only when a custom template is saved.
    if (type == "numeric" || (integerWord && type == "integer")) {
        double minimum = 0;
        double maximum = 0;
        NewIntegerLimits(element, minimum, maximum);
        return OVIntegerRangeProperty_Auto::Create(false, sortOrder, Guid::NewGuid(), name, minimum, maximum, maximum);
    }
    return nullptr;
}

// The template's properties that fade events, in its own order.
std::vector<const OVProperty*> FadingProperties(const OVTemplate& metaTemplate)
{
    // UpdateTemplate compares two of these lists, taken before and after the edit. They are equal
    // only if the same property objects fade events in the same order.
    std::vector<const OVProperty*> fading;
    for (const auto& [id, property] : metaTemplate.GetProperties()) {
        if (property->GetUseForFadingEvents())
            fading.push_back(property);
    }
    return fading;
}

std::string CalendarText(const OVCalendar& calendar)
{
    // Goes through the same view model as the page's calendar, so two calendars count as equal
    // exactly when this record shows no difference between them.
    Json::Value object(Json::objectValue);
    CalendarViewModel::FromCalendar(calendar).ToJson(object);
    return CompactJsonWriter().Write(object);
}

}  // namespace

void OVDocument::UpdateTemplate(const std::string& json)
{
    // Has to be the first local and stay in scope to the end: the group closes when the function
    // returns, by whichever path, and the changes below must happen inside it.
    auto group = MakeEventGroup();
    OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (metaTemplate == nullptr)
        return;
    Json::Value root;
    // Nothing has been changed up to here, so a text that cannot be read leaves the timeline as it
    // was.
    if (!ParseJsonText(json, root) || !root.isObject())
        return;
    // Every saved timeline must reopen with a colour: a template without colours is refused
    // whole rather than applied in part.
    if (List(Member(root, "colors")).empty())
        return;

    // Read once, before any edit. It decides below whether a date range takes a whole new calendar
    // or only some settings of it, and whether the scroll position is refreshed.
    const bool empty = timeline->GetEvents().empty();
    // What the page shows of each part before the edit: a part that comes out the same needs no
    // refresh of the events (an unchanged template on 100,000 events would otherwise rebuild
    // and send every event's record).
    const Json::Value before = GetTemplateViewModel();
    // These flags record changes that need refreshes of their own at the end, for event
    // relationships and for event dates.
    bool roleIconChanged = false;
    bool datesChanged = false;

    // Colours. A colour the timeline keeps because it was the last one is removed again once the
    // new ones exist.
    const Json::Value& colors = List(Member(root, "colors"));
    std::vector<OVNamedColor*> removedColors;
    {
        std::vector<Guid> listed;
        for (const Json::Value& element : colors)
            listed.emplace_back(Text(Member(element, "colorId")));
        // Collected first and removed in a second loop, since removing an entry from the map while
        // walking it would invalidate the iterator. The other parts below do the same.
        for (const auto& [id, color] : metaTemplate->GetColors()) {
            if (std::find(listed.begin(), listed.end(), id) == listed.end())
                removedColors.push_back(color);
        }
        for (OVNamedColor* color : removedColors)
            timeline->RemoveNamedColor(color);
    }
    // Any colour added, removed or set again changes what the page shows of the colours.
    bool colorsChanged = !removedColors.empty();
    for (Json::ArrayIndex i = 0; i < colors.size(); ++i) {
        const Json::Value& element = colors[i];
        // The position in the page's list is the sort order, so dragging an item on the page
        // changes this number for every item it passes.
        const auto sortOrder = static_cast<int32_t>(i);
        const std::string name = Text(Member(element, "name"));
        const std::string word = Text(Member(element, "color"));
        // An id the template does not know means a new colour. It gets a fresh id and the page's
        // one is dropped; the page learns the real id when the template is sent again at the end.
        OVNamedColor* color = metaTemplate->GetColor(Guid(Text(Member(element, "colorId"))));
        if (color == nullptr) {
            metaTemplate->AddColor(
                std::shared_ptr<OVNamedColor>(OVNamedColor_Auto::Create(sortOrder, Guid::NewGuid(), name, word)));
            colorsChanged = true;
            continue;
        }
        // The setters run only for values that differ, and here each difference also sets the flag
        // that makes the events refresh their colours.
        if (color->GetColor() != word) {
            color->SetColor(word);
            colorsChanged = true;
        }
        if (color->GetName() != name) {
            color->SetName(name);
            colorsChanged = true;
        }
        if (color->GetSortOrder() != sortOrder) {
            color->SetSortOrder(sortOrder);
            colorsChanged = true;
        }
    }
    // Suppose the timeline has only colour A and the page sends only a new colour B. A stays in
    // the first pass because it is the last one, B is then added, and this pass can remove A. The
    // pointers of colours already removed may dangle, so Holds must be asked before any use.
    for (OVNamedColor* color : removedColors) {
        if (Holds(metaTemplate->GetColors(), color))
            timeline->RemoveNamedColor(color);
    }
    // Colours go first: a walk over every event below can then give each its final colour while
    // the event and its record are at hand, instead of a walk of their own at the end.
    bool colorsRefreshed = false;

    // Properties.
    const Json::Value& properties = List(Member(root, "properties"));
    // Taken before properties are removed. Some of these pointers may be dead by the time of the
    // comparison below, which is fine because it looks at the addresses and never through them.
    const std::vector<const OVProperty*> fadingBefore = FadingProperties(*metaTemplate);
    bool fadingReread = false;
    {
        std::vector<Guid> listed;
        for (const Json::Value& element : properties)
            listed.emplace_back(Text(Member(element, "propertyId")));
        std::vector<OVProperty*> removed;
        for (const auto& [id, property] : metaTemplate->GetProperties()) {
            if (std::find(listed.begin(), listed.end(), id) == listed.end())
                removed.push_back(property);
        }
        // Removal goes through the timeline instead of the template, as it does for the other
        // parts.
        for (OVProperty* property : removed)
            timeline->RemoveProperty(property);
    }
    // A later fading property overwrites an earlier one, so with two of them the last in the
    // page's order is passed on. It stays null when none fades events.
    OVProperty* fading = nullptr;
    for (Json::ArrayIndex i = 0; i < properties.size(); ++i) {
        const Json::Value& element = properties[i];
        const auto sortOrder = static_cast<int32_t>(i);
        const OVPropertyType* type = OVPropertyType::Find(Text(Member(element, "type")));
        // An unknown type word skips the element. An existing property with that id was still
        // listed above, so it is neither removed nor changed. The position is used up: if the
        // second of three is skipped, the others get 0 and 2.
        if (type == nullptr)
            continue;
        OVProperty::OptionList options;
        // For other types the list stays empty, so turning a list property into another type also
        // clears its options below.
        if (type->code == OVPropertyType::kList) {
            for (const Json::Value& option : List(Member(element, "options"))) {
                std::string uuid = Text(Member(option, "uuid"));
                // Only the page's temporary ids are replaced. An option that already existed keeps
                // its id even when it was renamed.
                if (StartsWithTemp(uuid))
                    uuid = Guid::NewGuidString();
                options.emplace_back(std::move(uuid), Text(Member(option, "name")));
            }
        }
        OVProperty* property = metaTemplate->GetProperty(Guid(Text(Member(element, "propertyId"))));
        if (property == nullptr) {
            std::unique_ptr<OVProperty> made = NewProperty(element, *type, options, sortOrder);
            // Noted before the pointer is moved away. The property is then looked up again, so the
            // code below works with the object the template actually holds.
            const Guid id = made->GetId();
            metaTemplate->AddProperty(std::shared_ptr<OVProperty>(std::move(made)));
            property = metaTemplate->GetProperty(id);
        } else {
            // Must be read before SetType overwrites it: the conversion of the events' values
            // needs the old type as well as the new one.
            const int32_t oldTypeCode = property->GetType().code;
            if (oldTypeCode != type->code)
                property->SetType(*type);
            const std::string name = Text(Member(element, "name"));
            if (property->GetName() != name)
                property->SetName(name);
            const std::string icon = Text(Member(element, "icon"));
            if (property->GetIcon() != icon)
                property->SetIcon(icon);
            if (property->GetSortOrder() != sortOrder)
                property->SetSortOrder(sortOrder);
            // Set by any of the three settings below that affect calculated values or fading. It
            // triggers a single recalculation after the loop's other changes instead of one for
            // each setting.
            bool calculationChanged = false;
            const bool calcFromChildren = Flag(Member(element, "calcFromChildren"));
            if (property->GetCalculateFromChildren() != calcFromChildren) {
                property->SetCalculateFromChildren(calcFromChildren);
                calculationChanged = true;
            }
            const std::string calculationMode = Text(Member(element, "calculationMode"));
            if (property->GetCalculationMode() != calculationMode) {
                property->SetCalculationMode(calculationMode);
                calculationChanged = true;
            }
            const bool useForFading = Flag(Member(element, "useForFadingEvents"));
            if (property->GetUseForFadingEvents() != useForFading) {
                property->SetUseForFadingEvents(useForFading);
                calculationChanged = true;
            }
            // An equal list is not set again, so an unchanged template records nothing.
            if (property->GetOptionsList() != options)
                property->SetOptionsList(options);
            // The values are converted only after the new type and options are in place. The
            // combined walk is used for the first type change alone; once the colours are
            // refreshed, further type changes take the other branch.
            if (oldTypeCode != type->code && viewModel && colorsChanged && !colorsRefreshed) {
                // The same walk as the timeline's conversion, each event recoloured as it goes.
                for (const auto& [id, event] : timeline->GetEvents()) {
                    event->ConvertValueForPropertyType(property, oldTypeCode);
                    viewModel->RefreshEventColor(event);
                }
                // Stops the final refresh from walking all events for their colours a second time.
                colorsRefreshed = true;
            } else if (oldTypeCode != type->code) {
                timeline->ConvertPropertyValues(property, oldTypeCode);
            }
            // Follows the conversion, so that parents are calculated from values already in the
            // new type.
            if (calculationChanged)
                timeline->RecalculateParentValues(property);
            // The fading list compares property objects and cannot see that the same property now
            // has another type or calculation. This flag reports that case.
            if (property->GetUseForFadingEvents() && (oldTypeCode != type->code || calculationChanged))
                fadingReread = true;
        }
        if (property != nullptr && property->GetUseForFadingEvents())
            fading = property;
    }
    // Fading follows one property. While it is the same one as before, with its type and
    // calculation as they were, each event whose values changed has already faded or unfaded
    // itself, and no other event's state can have moved. A second fading property decides by
    // the list's order, which only the whole refresh follows.
    const std::vector<const OVProperty*> fadingAfter = FadingProperties(*metaTemplate);
    // Renaming the one fading property triggers nothing here. Moving the fading from property A to
    // B changes the list and refreshes every event, as does removing A, which passes null.
    if (fadingReread || fadingAfter.size() > 1 || fadingAfter != fadingBefore)
        timeline->RefreshFadedStates(fading);

    // Range properties.
    const Json::Value& rangeProperties = List(Member(root, "rangeProperties"));
    bool rangeAdded = false;
    {
        std::vector<Guid> listed;
        for (const Json::Value& element : rangeProperties)
            listed.emplace_back(Text(Member(element, "rangePropertyId")));
        std::vector<OVRangeProperty*> removed;
        for (const auto& [id, rangeProperty] : metaTemplate->GetRangeProperties()) {
            if (std::find(listed.begin(), listed.end(), id) == listed.end())
                removed.push_back(rangeProperty);
        }
        // The view may be showing one of these ranges. It is moved to another only after the loop
        // below, when added ranges are available too.
        for (OVRangeProperty* rangeProperty : removed)
            timeline->RemoveRangeProperty(rangeProperty);
    }
    for (Json::ArrayIndex i = 0; i < rangeProperties.size(); ++i) {
        const Json::Value& element = rangeProperties[i];
        const auto sortOrder = static_cast<int32_t>(i);
        OVRangeProperty* rangeProperty = metaTemplate->GetRangeProperty(Guid(Text(Member(element, "rangePropertyId"))));
        if (rangeProperty == nullptr) {
            // A refused calendar or an unknown word gives null, and the element is dropped without
            // stopping the rest of the edit.
            if (std::unique_ptr<OVRangeProperty> made = NewRangeProperty(element, sortOrder, false)) {
                metaTemplate->AddRangeProperty(std::shared_ptr<OVRangeProperty>(std::move(made)));
                rangeAdded = true;
            }
            continue;
        }
        const std::string name = Text(Member(element, "name"));
        if (rangeProperty->GetName() != name)
            rangeProperty->SetName(name);
        if (rangeProperty->GetSortOrder() != sortOrder)
            rangeProperty->SetSortOrder(sortOrder);
        if (auto* dateRange = dynamic_cast<OVDateRangeProperty*>(rangeProperty)) {
            OVCalendar* oldCalendar = dateRange->GetCalendar();
            // Only parsed at this point. What becomes of it depends on whether the timeline has
            // events.
            std::unique_ptr<OVCalendar> newCalendar = CalendarFromJson(Member(element, "calendar"));
            // A refused calendar leaves the old one as it is; the words are ordered by it.
            const OVCalendar* ordering = newCalendar ? newCalendar.get() : oldCalendar;
            if (newCalendar && oldCalendar) {
                // Worked out before the old calendar is touched, since both its type and its zero
                // date may change below. Only a switch to the absolute type from another type
                // moves positions: zero dates of 200 before and 1000 after give a shift of 800.
                // The subtraction saturates instead of overflowing.
                int64_t shift = 0;
                if (oldCalendar->GetCalendarType() != OVCalendarTypeAbsolute &&
                    newCalendar->GetCalendarType() == OVCalendarTypeAbsolute) {
                    shift = SaturatingMath::Sub(newCalendar->GetZeroDateTS(), oldCalendar->GetZeroDateTS());
                }
                if (empty) {
                    // An equal calendar is not set again, so an unchanged template records nothing.
                    if (CalendarText(*oldCalendar) != CalendarText(*newCalendar)) {
                        // Ownership passes to the range, which leaves newCalendar empty. Nothing
                        // below may read it after this.
                        dateRange->SetCalendar(std::shared_ptr<OVCalendar>(std::move(newCalendar)));
                        datesChanged = true;
                    }
                } else {
                    // With events present the calendar object stays and takes over only its zero
                    // date, type, date format and time format. Eras, months, weekdays and the
                    // hours in a day remain as they were, so existing positions keep their
                    // meaning.
                    if (oldCalendar->GetZeroDateTS() != newCalendar->GetZeroDateTS()) {
                        // The new zero timestamp is turned into a date by the old calendar while
                        // it still has its old type, so this step has to come before the type is
                        // set.
                        oldCalendar->SetZeroDate(oldCalendar->DateFromTimestamp(newCalendar->GetZeroDateTS()));
                        datesChanged = true;
                    }
                    if (oldCalendar->GetCalendarType() != newCalendar->GetCalendarType()) {
                        oldCalendar->SetCalendarType(newCalendar->GetCalendarType());
                        datesChanged = true;
                    }
                    if (oldCalendar->GetDateFormat() != newCalendar->GetDateFormat()) {
                        oldCalendar->SetDateFormat(newCalendar->GetDateFormat());
                        datesChanged = true;
                    }
                    if (oldCalendar->GetTimeFormat() != newCalendar->GetTimeFormat()) {
                        oldCalendar->SetTimeFormat(newCalendar->GetTimeFormat());
                        datesChanged = true;
                    }
                }
                // Read again because the calendar may have been replaced just above, in which case
                // the earlier pointer need not be the range's current one.
                ordering = dateRange->GetCalendar();
                // The positions move only after the calendar has its new settings. A zero shift
                // spares the conversion.
                if (shift != 0)
                    timeline->ConvertRangePositions(dateRange, shift);
            }
            // Null only when the page's calendar was refused and the range has none of its own.
            // There is then nothing to order the words by, and the limits stay as they are.
            if (ordering != nullptr) {
                std::string minimum;
                std::string maximum;
                OrderedUnitWords(element, *ordering, minimum, maximum);
                // The qualified getter returns the stored word, which can be compared with the
                // page's text.
                if (dateRange->OVDateRangeProperty_Auto::GetMinUnitScale() != minimum)
                    dateRange->SetMinUnitScale(minimum);
                if (dateRange->OVDateRangeProperty_Auto::GetMaxUnitScale() != maximum)
                    dateRange->SetMaxUnitScale(maximum);
            }
        } else if (auto* integerRange = dynamic_cast<OVIntegerRangeProperty*>(rangeProperty)) {
            double minimum = 0;
            double maximum = 0;
            // Both limits must be readable, or neither is changed. The name and sort order set
            // above are kept either way.
            if (!LeadingDouble(Member(element, "minUnitScale"), minimum) ||
                !LeadingDouble(Member(element, "maxUnitScale"), maximum)) {
                continue;
            }
            // Reversed limits are put in order before they are compared, so a reversed pair with
            // the same two values sets nothing.
            if (minimum > maximum)
                std::swap(minimum, maximum);
            if (integerRange->GetMinUnitScale() != minimum)
                integerRange->SetMinUnitScale(minimum);
            if (integerRange->GetMaxUnitScale() != maximum)
                integerRange->SetMaxUnitScale(maximum);
        }
    }
    if (viewModel) {
        // The view's axis may have been removed: the view goes on with one the template still has.
        OVRangeProperty* shown = viewModel->GetRangeProperty();
        if (shown != nullptr && !Holds(metaTemplate->GetRangeProperties(), shown)) {
            // The range named "Date" is preferred, then the first one in id order. With no range
            // left the view is given null.
            shown = metaTemplate->GetRangePropertyByName("Date");
            if (shown == nullptr && !metaTemplate->GetRangeProperties().empty())
                shown = metaTemplate->GetRangeProperties().begin()->second;
            viewModel->RefreshScrollPosition(shown);
        } else if (empty) {
            // An empty timeline may have just been given a new calendar object, so the position is
            // refreshed even though the axis is the same.
            viewModel->RefreshScrollPosition(shown);
        }
    }

    // Entity types.
    const Json::Value& types = List(Member(root, "types"));
    {
        std::vector<Guid> listed;
        for (const Json::Value& element : types)
            listed.emplace_back(Text(Member(element, "typeId")));
        std::vector<OVEntityType*> removed;
        for (const auto& [id, type] : metaTemplate->GetTypes()) {
            if (std::find(listed.begin(), listed.end(), id) == listed.end())
                removed.push_back(type);
        }
        for (OVEntityType* type : removed) {
            // The view's grouping is cleared while the type still exists, so that the view is not
            // left pointing at a removed type. The stored choice is reset along with it.
            if (viewModel && viewModel->GetLaneEntityType() == type) {
                viewModel->SetLaneEntityType(nullptr, true);
                timeline->SetUIStateValue(kGroupByTypeKey, FLLibrary::FLData(std::string()));
            }
            timeline->RemoveEntityType(type);
        }
    }
    for (Json::ArrayIndex i = 0; i < types.size(); ++i) {
        const Json::Value& element = types[i];
        const auto sortOrder = static_cast<int32_t>(i);
        OVEntityType* type = metaTemplate->GetType(Guid(Text(Member(element, "typeId"))));
        if (type == nullptr) {
            // A new type arrives complete with its roles, so the role handling below is skipped
            // for it.
            metaTemplate->AddType(std::shared_ptr<OVEntityType>(NewEntityType(element, sortOrder)));
            continue;
        }
        const std::string name = Text(Member(element, "name"));
        if (type->GetName() != name)
            type->SetName(name);
        const std::string icon = Text(Member(element, "icon"));
        if (type->GetIcon() != icon)
            type->SetIcon(icon);
        const std::string color = Text(Member(element, "color"));
        if (type->GetColor() != color)
            type->SetColor(color);
        const bool persistent = Flag(Member(element, "persistent"));
        if (type->GetPersistent() != persistent)
            type->SetPersistent(persistent);
        if (type->GetSortOrder() != sortOrder)
            type->SetSortOrder(sortOrder);

        const Json::Value& roles = List(Member(element, "roles"));
        // Holds one id for each role element in the same order, because the loop below looks roles
        // up with listed[j]. Leaving out or reordering entries here would pair elements with the
        // wrong roles.
        std::vector<Guid> listed;
        for (const Json::Value& role : roles)
            listed.emplace_back(Text(Member(role, "roleId")));
        std::vector<OVRole*> removed;
        for (const auto& [id, role] : type->GetRoles()) {
            if (std::find(listed.begin(), listed.end(), id) == listed.end())
                removed.push_back(role);
        }
        // Runs before new roles are added, so the ids compared are those the type had before the
        // edit.
        for (OVRole* role : removed)
            timeline->RemoveRole(type, role);
        for (Json::ArrayIndex j = 0; j < roles.size(); ++j) {
            const Json::Value& roleElement = roles[j];
            const auto roleOrder = static_cast<int32_t>(j);
            OVRole* role = type->GetRole(listed[j]);
            if (role == nullptr) {
                type->AddRole(std::shared_ptr<OVRole>(NewRole(type, roleElement, roleOrder)));
                continue;
            }
            const std::string roleName = Text(Member(roleElement, "name"));
            if (role->GetName() != roleName)
                role->SetName(roleName);
            const std::string roleIcon = Text(Member(roleElement, "icon"));
            if (role->GetIcon() != roleIcon) {
                role->SetIcon(roleIcon);
                // Tracked separately because a changed role icon needs the events' relationships
                // refreshed, which no other role change here asks for.
                roleIconChanged = true;
            }
            const bool multiple = Flag(Member(roleElement, "multiplePerEvent"));
            if (role->GetAllowsMultipleForEvent() != multiple)
                role->SetAllowsMultipleForEvent(multiple);
            const bool percent = Flag(Member(roleElement, "percentAllocated"));
            if (role->GetAllowsPercentAllocated() != percent)
                role->SetAllowsPercentAllocated(percent);
            if (role->GetSortOrder() != roleOrder)
                role->SetSortOrder(roleOrder);
        }
    }

    if (viewModel) {
        // Built only now that every part has been applied. Comparing it with `before` catches
        // changes however they came about, including those made by the removals.
        const Json::Value after = GetTemplateViewModel();
        // The keys must match the names the view model writes, as a name it does not contain would
        // compare null with null and never report a change.
        const auto changed = [&before, &after](const char* key) { return before[key] != after[key]; };
        // Already done if a type change walked the events above.
        if (colorsChanged && !colorsRefreshed)
            viewModel->RefreshAllEventColors();
        if (roleIconChanged)
            viewModel->RefreshAllEventRelationships();
        if (changed("types"))
            viewModel->RefreshAllEntityTypes();
        // A new type alone reached every event that has a value through its conversion.
        if (WithoutTypes(before["properties"]) != WithoutTypes(after["properties"])) {
            // Reached when anything but a type differs, such as a name, an icon, the order or an
            // option. The display settings are reloaded after the values.
            viewModel->RefreshAllEventValues();
            viewModel->LoadDisplaySettings();
        }
        // Flags are needed here because the comparison alone cannot tell a renamed range, which
        // leaves dates alone, from a changed calendar.
        if (rangeAdded || datesChanged) {
            viewModel->RefreshCalendar();
            viewModel->RefreshAllEventDates();
        }
        if (changed("rangeProperties"))
            viewModel->RefreshUnitScales();
        // The refreshed records go out with the flush at the end of the group.
        if (before != after || roleIconChanged || rangeAdded || datesChanged)
            viewModel->SetNeedsUpdate();
    }

    // These are sent even when nothing changed or there is no view model, so the page receives the
    // real ids in place of those it made up.
    SendTemplate();
    SendInspectorData();
    SendEntityDetails();
    SendLaneTypes();
    // Sent just now: the end of the group need not send the template again.
    templateNeedsSend = false;
    // Comes last, so that the mappings are built from the finished set of properties, ranges and
    // types.
    if (syncManager)
        syncManager->RebuildFieldMappings();
}

// ---- Saving a custom template ----

namespace {

// The two state values of the timeline that SaveCustomTemplate copies into the saved file as its
// default layout.
const char* const kLeftColumnKey = "DisplayEventMoreInfoLeftColumn";
const char* const kRightColumnKey = "DisplayEventMoreInfoRightColumn";

// A user-interface state value as a "DefaultLayout" column: its dictionary markup parsed into
// elements, so the file's writer lays it out like the rest; a value never set gives an empty
// element.
std::unique_ptr<XmlElement> LayoutColumn(const char* name, const FLLibrary::FLData& value)
{
    std::unique_ptr<XmlElement> column = XmlElement::Create(name);
    // A value that cannot be written as markup is treated like one never set.
    if (!value.HasValue() || !value.FitsMarkup())
        return column;
    std::string markup = value.ToMarkup();
    // Kept local on purpose: a value that fails to parse leaves the column empty and does not make
    // the whole save fail.
    OVDocumentError error;
    if (std::unique_ptr<XmlElement> parsed = XmlDocument::ParseFragment(markup, error))
        column->AddChild(std::move(parsed));
    return column;
}

}  // namespace

bool OVDocument::SaveCustomTemplate(const std::string& json, const std::string& path, OVDocumentError& error)
{
    auto group = MakeEventGroup();
    Json::Value root;
    // Left before any folder or file is created.
    if (!ParseJsonText(json, root) || !root.isObject())
        return false;

    // Everything from here on is built as separate objects with new ids, and the open timeline is
    // not edited. The saved template therefore shares no ids with the one on the page.
    std::vector<std::unique_ptr<OVProperty>> properties;
    const Json::Value& propertyList = List(Member(root, "properties"));
    for (Json::ArrayIndex i = 0; i < propertyList.size(); ++i) {
        const Json::Value& element = propertyList[i];
        const OVPropertyType* type = OVPropertyType::Find(Text(Member(element, "type")));
        if (type == nullptr)
            continue;
        OVProperty::OptionList options;
        // Every option gets a new id, temporary or not, and options are read for all types, unlike
        // in UpdateTemplate.
        for (const Json::Value& option : List(Member(element, "options")))
            options.emplace_back(Guid::NewGuidString(), Text(Member(option, "name")));
        properties.push_back(NewProperty(element, *type, options, static_cast<int32_t>(i)));
    }
    std::vector<std::unique_ptr<OVRangeProperty>> rangeProperties;
    const Json::Value& rangeList = List(Member(root, "rangeProperties"));
    for (Json::ArrayIndex i = 0; i < rangeList.size(); ++i) {
        // A range that cannot be made is left out and the others keep their positions as sort
        // orders, which may leave gaps.
        if (std::unique_ptr<OVRangeProperty> made = NewRangeProperty(rangeList[i], static_cast<int32_t>(i), true))
            rangeProperties.push_back(std::move(made));
    }
    std::vector<std::unique_ptr<OVEntityType>> types;
    const Json::Value& typeList = List(Member(root, "types"));
    for (Json::ArrayIndex i = 0; i < typeList.size(); ++i)
        types.push_back(NewEntityType(typeList[i], static_cast<int32_t>(i)));
    std::vector<std::unique_ptr<OVNamedColor>> colors;
    const Json::Value& colorList = List(Member(root, "colors"));
    for (Json::ArrayIndex i = 0; i < colorList.size(); ++i) {
        const Json::Value& element = colorList[i];
        colors.push_back(OVNamedColor_Auto::Create(static_cast<int32_t>(i), Guid::NewGuid(),
                                                   Text(Member(element, "name")), Text(Member(element, "color"))));
    }

    // The template is named after the chosen file, not after anything in the page's JSON.
    const std::string name = gPlatformServices->GetFileStem(path);
    // The four lists are moved into the template and are empty from here on.
    std::unique_ptr<OVTemplate> made = OVTemplate_Auto::Create(name, "", std::move(types), std::move(colors),
                                                               std::move(properties), std::move(rangeProperties));
    std::unique_ptr<XmlElement> element = made->ToXml("");
    // Points into `element`, which keeps ownership. It may be used only until the element is moved
    // into the document at the end.
    XmlElement* layout = element->AddChild("DefaultLayout");
    // Without a timeline an unset value stands in, so both columns are still written, only empty.
    const FLLibrary::FLData left = timeline ? timeline->GetUIStateValue(kLeftColumnKey) : FLLibrary::FLData();
    const FLLibrary::FLData right = timeline ? timeline->GetUIStateValue(kRightColumnKey) : FLLibrary::FLData();
    layout->AddChild(LayoutColumn("LeftColumn", left));
    layout->AddChild(LayoutColumn("RightColumn", right));

    // The folder is made here as well: the first custom template of a user creates it.
    gPlatformServices->CreateDirectories(gPlatformServices->GetDirectory(path));
    // The return value and `error` both come from the write itself.
    return XmlDocument(std::move(element)).WriteFile(path, error);
}
