// The calendar's JSON and XML forms: the readers, the writers and the words of the display
// type, date format and time format.

#include <algorithm>
#include <limits>

#include "calendar/CalendarReading.h"
#include "calendar/OVCalendar.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"

namespace {

// Reads calendars from JSON and XML and writes them back. Both readers gather the settings and the
// era, month and weekday lists first, hand them to Init in one call, and pass the result through
// Checked, which refuses a calendar that the date conversions could not work with. A failure is a
// null result with the reason in OVDocumentError. The JSON side also keeps the object it read in
// storedJson, so that keys it does not know are written out again; the XML side writes just the
// elements it knows.
constexpr int32_t kDefaultHoursInDay = 24;

// Indexed by OVCalendarType, so the order must match the enum. The words are stored in documents:
// a changed word would make existing ones read as Absolute.
const char* const kDisplayTypeWords[] = {"Absolute", "Floating Week", "Floating Day", "Zero Hour"};
// Indexed by OVDateFormat, in the enum's order.
const char* const kDateFormatWords[] = {"short", "medium", "long"};

// Exact comparison; any other text is Absolute.
OVCalendarType DisplayTypeFromWord(const std::string& word)
{
    // Starts at 1 because type 0 is also the answer when nothing matches.
    for (int32_t type = 1; type <= 3; ++type) {
        if (word == kDisplayTypeWords[type]) {
            return static_cast<OVCalendarType>(type);
        }
    }
    return OVCalendarTypeAbsolute;
}

const char* DisplayTypeWord(OVCalendarType type)
{
    // The range check keeps a value outside the enum from indexing past the table; it is written
    // as Absolute.
    return type >= 0 && type <= 3 ? kDisplayTypeWords[type] : kDisplayTypeWords[0];
}

// Without regard to case; any other text is medium.
OVDateFormat DateFormatFromWord(const std::string& word)
{
    if (EqualsIgnoreCase(word, "short")) {
        return OVDateFormatShort;
    }
    if (EqualsIgnoreCase(word, "long")) {
        return OVDateFormatLong;
    }
    return OVDateFormatMedium;
}

const char* DateFormatWord(OVDateFormat format)
{
    // A value outside the enum is written as medium, the same fallback as in reading.
    return format >= 0 && format <= 2 ? kDateFormatWords[format] : kDateFormatWords[OVDateFormatMedium];
}

// Exactly "12"; "12h" is 24-hour.
OVTimeFormat TimeFormatFromWord(const std::string& word)
{
    return word == "12" ? OVTimeFormat12Hour : OVTimeFormat24Hour;
}

const char* TimeFormatWord(OVTimeFormat format)
{
    return format == OVTimeFormat12Hour ? "12" : "24";
}

// Fills in the error and gives back null, so that a reader can fail in a single return statement.
// Notes already collected in error.details are left alone.
std::unique_ptr<OVCalendar> FailCalendar(OVDocumentError& error, int32_t code, const std::string& message)
{
    error.code = code;
    error.message = message;
    return nullptr;
}

}  // namespace

// Gives the first thing that makes the calendar unusable, worded to follow its name in a sentence,
// or null if there is none. It reads counts and year lengths held by the calendar, so it belongs
// after Init.
const char* OVCalendar::UnusableReason() const
{
    if (eraCount < 1) {
        return "has no eras";
    }
    if (monthCount < 1) {
        return "has no months";
    }
    if (weekdayCount < 1) {
        return "has no weekdays";
    }
    if (hoursInDay < 1) {
        return "has fewer than 1 hour in a day";
    }
    for (const OVMonth* month : months) {
        // A month of 0 days is accepted, but a negative one is refused by itself: lengths of 40
        // and -10 would add up to a plausible 30 and pass the year check below.
        if (month->GetDurationInNormalYear() < 0 || month->GetDurationInLeapYear() < 0) {
            return "has a month of negative length";
        }
    }
    if (daysInNormalYear < 1) {
        return "has a year of 0 days";
    }
    // The leap year's length matters just when some era has leap years; without one, a length of 0
    // is no obstacle.
    if (daysInLeapYear < 1 &&
        std::any_of(eras.begin(), eras.end(), [](const OVEra* era) { return era->GetHasLeapYears(); })) {
        return "has a leap year of 0 days";
    }
    if (!convertible) {
        return "has a year too long to convert (2^31 days or more)";
    }
    return nullptr;
}

namespace {

// The conversions divide by these sizes and index these lists: a calendar without them would
// crash the first time a date is shown, so it is refused here, where the file can be named.
std::unique_ptr<OVCalendar> Checked(std::unique_ptr<OVCalendar> calendar, int32_t code, OVDocumentError& error)
{
    // The last step of both readers, after Init. The message joins the name and the reason, as in:
    // Calendar "Harvest" has no months.
    if (const char* lacking = calendar->UnusableReason()) {
        return FailCalendar(error, code, "Calendar \"" + calendar->GetName() + "\" " + lacking);
    }
    return calendar;
}

}  // namespace

std::unique_ptr<OVCalendar> OVCalendar::FromJson(const Json::Value& object, OVDocumentError& error)
{
    auto calendar = std::make_unique<OVCalendar>();
    // Keeps the whole object, including keys not read here, as the base that ToJson later updates.
    calendar->storedJson = object;

    const std::string name = object.isMember("name") ? object["name"].asString() : "Unnamed Calendar";
    const std::string notes = object.isMember("notes") ? object["notes"].asString() : std::string();
    if (!object.isMember("weekdayIndexAtZero")) {
        return FailCalendar(error, CalendarReading::kJsonErrorCode, "Calendar does not have weekdayIndexAtZero set");
    }
    const int32_t weekdayIndexAtZero = object["weekdayIndexAtZero"].asInt();
    int32_t hoursInDay = kDefaultHoursInDay;
    if (object.isMember("hoursInDay")) {
        hoursInDay = object["hoursInDay"].asInt();
    } else {
        // A note, not a failure: reading goes on with 24 hours. The XML reader refuses a calendar
        // without this setting.
        error.details.push_back("Calendar did not have hoursInDay set. Assuming 24.");
    }

    // Each list fails at its first unreadable entry with that part's own message.
    std::vector<std::unique_ptr<OVEra>> eras;
    // Just a missing key is caught here. An empty list passes through the loop and is refused by
    // Checked at the end.
    if (!object.isMember("eras")) {
        return FailCalendar(error, CalendarReading::kJsonErrorCode, "Calendar does not have eras");
    }
    for (const Json::Value& entry : object["eras"]) {
        std::unique_ptr<OVEra> era = OVEra::FromJson(entry, error);
        if (!era) {
            // Sets the calendar reader's code but leaves the message that the era reader wrote.
            error.code = CalendarReading::kJsonErrorCode;
            return nullptr;
        }
        eras.push_back(std::move(era));
    }
    std::vector<std::unique_ptr<OVMonth>> months;
    if (!object.isMember("months")) {
        return FailCalendar(error, CalendarReading::kJsonErrorCode, "Calendar does not have months");
    }
    for (const Json::Value& entry : object["months"]) {
        std::unique_ptr<OVMonth> month = OVMonth::FromJson(entry, error);
        if (!month) {
            error.code = CalendarReading::kJsonErrorCode;
            return nullptr;
        }
        months.push_back(std::move(month));
    }
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    if (!object.isMember("weekdays")) {
        return FailCalendar(error, CalendarReading::kJsonErrorCode, "Calendar does not have weekdays");
    }
    for (const Json::Value& entry : object["weekdays"]) {
        std::unique_ptr<OVWeekday> weekday = OVWeekday::FromJson(entry, error);
        if (!weekday) {
            error.code = CalendarReading::kJsonErrorCode;
            return nullptr;
        }
        weekdays.push_back(std::move(weekday));
    }

    // The remaining settings are optional and fall back to an absolute calendar, the default zero
    // date, medium dates, a 24-hour clock and day names shown.
    const OVCalendarType type =
        object.isMember("displayType") ? DisplayTypeFromWord(object["displayType"].asString()) : OVCalendarTypeAbsolute;
    const int64_t zeroDateTS = object.isMember("zeroDateTimestamp") ? object["zeroDateTimestamp"].asInt64()
                                                                    : CalendarReading::kDefaultZeroDateTS;
    const OVDateFormat dateFormat =
        object.isMember("dateFormat") ? DateFormatFromWord(object["dateFormat"].asString()) : OVDateFormatMedium;
    const OVTimeFormat timeFormat =
        object.isMember("timeFormat") ? TimeFormatFromWord(object["timeFormat"].asString()) : OVTimeFormat24Hour;
    const bool includeDayName =
        object.isMember("dateFormatIncludeDayName") ? object["dateFormatIncludeDayName"].asBool() : true;

    // The weekday index is folded into the list that was just read, so it can be used as an index
    // even if the document holds a negative or too large number.
    calendar->Init(type, zeroDateTS, OVCalendar::WeekdayInRange(weekdayIndexAtZero, weekdays.size()), hoursInDay,
                   dateFormat, timeFormat, includeDayName, name, notes, eras, months, weekdays);
    return Checked(std::move(calendar), CalendarReading::kJsonErrorCode, error);
}

// Although const, it updates storedJson and returns a copy of it. Known keys are overwritten with
// the current values; unknown ones from the document stay.
Json::Value OVCalendar::ToJson(const std::string& documentPath) const
{
    // A calendar that did not come from a JSON object has nothing to update, so it starts with an
    // empty one.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["name"] = name;
    storedJson["notes"] = notes;
    storedJson["weekdayIndexAtZero"] = weekdayIndexAtZero;
    storedJson["hoursInDay"] = hoursInDay;
    // The cached zero date, which SetZeroDate and the recompute keep equal to zeroDateTS.
    storedJson["zeroDateTimestamp"] = Json::Value(static_cast<Json::Int64>(zeroDate.timestamp));
    storedJson["displayType"] = DisplayTypeWord(calendarType);
    // The lists are built anew and replace the stored ones, so entries removed since reading do
    // not come back.
    Json::Value eraList(Json::arrayValue);
    for (const OVEra* era : eras) {
        eraList.append(era->ToJson(documentPath));
    }
    storedJson["eras"] = eraList;
    Json::Value monthList(Json::arrayValue);
    for (const OVMonth* month : months) {
        monthList.append(month->ToJson(documentPath));
    }
    storedJson["months"] = monthList;
    Json::Value weekdayList(Json::arrayValue);
    for (const OVWeekday* weekday : weekdays) {
        weekdayList.append(weekday->ToJson(documentPath));
    }
    storedJson["weekdays"] = weekdayList;
    storedJson["dateFormat"] = DateFormatWord(dateFormat);
    storedJson["timeFormat"] = TimeFormatWord(timeFormat);
    storedJson["dateFormatIncludeDayName"] = dateFormatIncludeDayName;
    return storedJson;
}

// Name, notes, weekday index, hours and the three lists are required; the other settings are
// optional. The calendar is created after all required parts were read, so a failure leaves
// nothing half built.
std::unique_ptr<OVCalendar> OVCalendar::FromXml(const XmlElement& element, OVDocumentError& error)
{
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar missing Name element");
    }
    const XmlElement* notes = element.FindChild("Notes");
    if (!notes) {
        return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar missing Notes element");
    }
    const XmlElement* weekdayIndexAtZero = element.FindChild("WeekdayIndexAtZero");
    if (!weekdayIndexAtZero) {
        return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar missing WeekdayIndexAtZero element");
    }
    const XmlElement* hoursInDay = element.FindChild("HoursInDay");
    if (!hoursInDay) {
        return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar missing HoursInDay element");
    }

    // A part's own message is replaced by one that names the list.
    const XmlElement* eraList = element.FindChild("Eras");
    if (!eraList) {
        return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar missing eras element");
    }
    std::vector<std::unique_ptr<OVEra>> eras;
    // Goes through the children named Era and passes over others. As in JSON, an empty list is
    // left for Checked to refuse.
    for (const XmlElement* child : eraList->FindChildren("Era")) {
        std::unique_ptr<OVEra> era = OVEra::FromXml(*child, error);
        if (!era) {
            return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar contains invalid Era element");
        }
        eras.push_back(std::move(era));
    }
    const XmlElement* monthList = element.FindChild("Months");
    if (!monthList) {
        return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar missing months element");
    }
    std::vector<std::unique_ptr<OVMonth>> months;
    for (const XmlElement* child : monthList->FindChildren("Month")) {
        std::unique_ptr<OVMonth> month = OVMonth::FromXml(*child, error);
        if (!month) {
            return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar contains invalid Month element");
        }
        months.push_back(std::move(month));
    }
    const XmlElement* weekdayList = element.FindChild("Weekdays");
    if (!weekdayList) {
        return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar missing weekdays element");
    }
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    for (const XmlElement* child : weekdayList->FindChildren("Weekday")) {
        std::unique_ptr<OVWeekday> weekday = OVWeekday::FromXml(*child, error);
        if (!weekday) {
            return FailCalendar(error, CalendarReading::kXmlErrorCode, "OVCalendar contains invalid Weekday element");
        }
        weekdays.push_back(std::move(weekday));
    }

    // A null pointer here means that the element is absent, and the Init call below puts in the
    // same default as the JSON reader.
    const XmlElement* displayType = element.FindChild("DisplayType");
    const XmlElement* zeroDateTS = element.FindChild("ZeroDateTimestamp");
    const XmlElement* dateFormat = element.FindChild("DateFormat");
    const XmlElement* timeFormat = element.FindChild("TimeFormat");
    const XmlElement* includeDayName = element.FindChild("DateFormatIncludeDayName");

    auto calendar = std::make_unique<OVCalendar>();
    calendar->Init(displayType ? DisplayTypeFromWord(displayType->GetText()) : OVCalendarTypeAbsolute,
                   zeroDateTS ? zeroDateTS->GetInt64() : CalendarReading::kDefaultZeroDateTS,
                   OVCalendar::WeekdayInRange(weekdayIndexAtZero->GetInt(), weekdays.size()), hoursInDay->GetInt(),
                   dateFormat ? DateFormatFromWord(dateFormat->GetText()) : OVDateFormatMedium,
                   timeFormat ? TimeFormatFromWord(timeFormat->GetText()) : OVTimeFormat24Hour,
                   includeDayName ? includeDayName->GetBool() : true, name->GetText(), notes->GetText(), eras, months,
                   weekdays);
    return Checked(std::move(calendar), CalendarReading::kXmlErrorCode, error);
}

// Writes the optional settings too, so a calendar read back does not depend on the defaults. The
// reader looks elements up by name, so their order does not matter to it.
std::unique_ptr<XmlElement> OVCalendar::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Calendar");
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("Notes", notes));
    element->AddChild(XmlElement::Create("WeekdayIndexAtZero", weekdayIndexAtZero));
    element->AddChild(XmlElement::Create("HoursInDay", hoursInDay));
    element->AddChild(XmlElement::Create("ZeroDateTimestamp", zeroDate.timestamp));
    element->AddChild(XmlElement::Create("DisplayType", DisplayTypeWord(calendarType)));
    // The list element is attached first and then filled through the returned pointer; the
    // calendar element keeps ownership of it.
    XmlElement* eraList = element->AddChild("Eras");
    for (const OVEra* era : eras) {
        eraList->AddChild(era->ToXml(documentPath));
    }
    XmlElement* monthList = element->AddChild("Months");
    for (const OVMonth* month : months) {
        monthList->AddChild(month->ToXml(documentPath));
    }
    XmlElement* weekdayList = element->AddChild("Weekdays");
    for (const OVWeekday* weekday : weekdays) {
        weekdayList->AddChild(weekday->ToXml(documentPath));
    }
    element->AddChild(XmlElement::Create("DateFormat", DateFormatWord(dateFormat)));
    element->AddChild(XmlElement::Create("TimeFormat", TimeFormatWord(timeFormat)));
    element->AddChild(XmlElement::Create("DateFormatIncludeDayName", dateFormatIncludeDayName));
    return element;
}

// Wraps an index around the week, in both directions.
int32_t OVCalendar::WeekdayInRange(int32_t index, size_t weekdayCount)
{
    // A remainder by 0 is undefined, so the index is returned unchanged. The readers refuse a
    // calendar without weekdays afterwards.
    if (weekdayCount == 0) {
        return index;
    }
    // Made signed before the division: with an unsigned count, a negative index would be converted
    // to a huge positive number and land on the wrong day.
    const int64_t count = static_cast<int64_t>(weekdayCount);
    int64_t inRange = static_cast<int64_t>(index) % count;
    // The remainder takes the sign of the index in C++. With 7 weekdays, 9 gives 2, -7 gives 0,
    // and -1 gives -1, which becomes 6, the last weekday.
    if (inRange < 0) {
        inRange += count;
    }
    return static_cast<int32_t>(inRange);
}
