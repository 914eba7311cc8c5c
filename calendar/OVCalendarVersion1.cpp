// OVCalendar::FromVersion1Xml: calendars of version-1 timelines, which are only ever read. The old
// layout calls the notes a description, keeps the weekday of timestamp 0 with the eras, gives
// the zero date as calendar parts, and has no format settings (fixed values are used).
//
// The old program did not check the values it stored, so a calendar that cannot measure dates
// (no eras, months or weekdays, a year without days, a day without hours, a negative month) is
// refused here, by the same check as the calendar's other readers, rather than handed on to every
// later conversion.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calendar/CalendarNames.h"
#include "calendar/CalendarReading.h"
#include "calendar/OVCalendar.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"

namespace {

constexpr int32_t kCodeMissing = 4;
// Era lengths stop at 2^53 years, the length of the default calendar's eras.
constexpr int64_t kMaxEraDuration = 9007199254740992LL;
constexpr const char* kDefaultNotes = "A calendar loaded from a version 1 timeline";

std::nullptr_t FailMissing(OVDocumentError& error, const std::string& message)
{
    error.code = kCodeMissing;
    error.message = message;
    return nullptr;
}

// The parts of one version-1 element, looked up in a fixed order so that the first one missing
// names the message.
class Version1Parts {
public:
    Version1Parts(const XmlElement& element, const char* owner, OVDocumentError& error)
        : element(element), owner(owner), error(error)
    {
    }

    bool Child(const char* name, const XmlElement*& out)
    {
        out = element.FindChild(name);
        return out != nullptr || Missing(name, " element");
    }
    bool Attribute(const char* name, const XmlAttribute*& out)
    {
        out = element.FindAttribute(name);
        return out != nullptr || Missing(name, " attribute");
    }

private:
    bool Missing(const char* name, const char* kind)
    {
        FailMissing(error, std::string(owner) + " missing " + name + kind);
        return false;
    }

    const XmlElement& element;
    const char* owner;
    OVDocumentError& error;
};

std::unique_ptr<OVEra> EraFromVersion1Xml(const XmlElement& element, OVDocumentError& error)
{
    Version1Parts parts(element, "OVEra", error);
    const XmlElement *name, *shortName, *duration, *isBackwards, *hasLeapYears;
    const XmlAttribute* index;
    if (!parts.Child("EraName", name) || !parts.Child("EraShortName", shortName) || !parts.Attribute("Index", index) ||
        !parts.Child("EraDuration", duration) || !parts.Child("EraIsBackwards", isBackwards) ||
        !parts.Child("EraHasLeapYears", hasLeapYears)) {
        return nullptr;
    }
    const int64_t years = std::min(duration->GetInt64(), kMaxEraDuration);
    std::string names[2] = {CalendarNames::Clean(name->GetText()), CalendarNames::Clean(shortName->GetText())};
    if (!CalendarNames::FillEmptyName(names[0], names[1]))
        return FailMissing(error, "OVEra missing EraName element");
    return OVEra_Auto::Create(index->GetInt(), years, isBackwards->GetInt() != 0, hasLeapYears->GetInt() != 0, names[0],
                              names[1]);
}

std::unique_ptr<OVMonth> MonthFromVersion1Xml(const XmlElement& element, OVDocumentError& error)
{
    Version1Parts parts(element, "OVMonth", error);
    const XmlElement *name, *shortName, *duration, *leapDuration;
    const XmlAttribute* index;
    if (!parts.Child("MonthName", name) || !parts.Child("MonthShortName", shortName) ||
        !parts.Attribute("Index", index) || !parts.Child("MonthDuration", duration) ||
        !parts.Child("MonthLeapDuration", leapDuration)) {
        return nullptr;
    }
    std::string names[2] = {CalendarNames::Clean(name->GetText()), CalendarNames::Clean(shortName->GetText())};
    if (!CalendarNames::FillEmptyName(names[0], names[1]))
        return FailMissing(error, "OVMonth missing MonthName element");
    return OVMonth_Auto::Create(index->GetInt(), duration->GetInt(), leapDuration->GetInt(), names[0], names[1]);
}

std::unique_ptr<OVWeekday> WeekdayFromVersion1Xml(const XmlElement& element, OVDocumentError& error)
{
    Version1Parts parts(element, "OVWeekday", error);
    const XmlElement *name, *shortName;
    const XmlAttribute* index;
    if (!parts.Child("WeekdayName", name) || !parts.Child("WeekdayShortName", shortName) ||
        !parts.Attribute("Index", index)) {
        return nullptr;
    }
    std::string names[2] = {CalendarNames::Clean(name->GetText()), CalendarNames::Clean(shortName->GetText())};
    if (!CalendarNames::FillEmptyName(names[0], names[1]))
        return FailMissing(error, "OVWeekday missing WeekdayName element");
    return OVWeekday_Auto::Create(index->GetInt(), names[0], names[1]);
}

// Reads every child `itemName` of the list element with `read`; a child that fails replaces
// the reader's message with the calendar's.
template <class Part, class Reader>
bool ReadList(const XmlElement& list, const char* itemName, Reader read, std::vector<std::unique_ptr<Part>>& parts,
              OVDocumentError& error)
{
    for (const XmlElement* child : list.FindChildren(itemName)) {
        std::unique_ptr<Part> part = read(*child, error);
        if (!part) {
            FailMissing(error, std::string("OVCalendar contains invalid ") + itemName + " element");
            return false;
        }
        parts.push_back(std::move(part));
    }
    return true;
}

}  // namespace

std::unique_ptr<OVCalendar> OVCalendar::FromVersion1Xml(const XmlElement& element, OVDocumentError& error)
{
    const XmlElement* nameElement = element.FindChild("CalendarName");
    if (nameElement == nullptr)
        return FailMissing(error, "OVCalendar missing CalendarName element");
    const std::string name = nameElement->GetText();
    const XmlElement* description = element.FindChild("CalendarDescription");
    const std::string notes = description != nullptr ? description->GetText() : kDefaultNotes;

    const XmlElement* hoursElement = element.FindChild("HoursInDay");
    if (hoursElement == nullptr)
        return FailMissing(error, "OVCalendar missing HoursInDay element");
    const int32_t hoursInDay = hoursElement->GetInt();

    const XmlElement* erasElement = element.FindChild("Eras");
    if (erasElement == nullptr)
        return FailMissing(error, "OVCalendar missing eras element");
    std::vector<std::unique_ptr<OVEra>> eras;
    if (!ReadList(*erasElement, "Era", EraFromVersion1Xml, eras, error))
        return nullptr;
    // The weekday of timestamp 0 comes from the era with the highest index, the last among
    // equals; -1 when no era has an index of at least -1.
    int32_t weekdayIndexAtZero = -1;
    int32_t highestIndex = -1;
    const std::vector<const XmlElement*> eraElements = erasElement->FindChildren("Era");
    for (size_t i = 0; i < eras.size(); ++i) {
        if (eras[i]->GetIndex() >= highestIndex) {
            highestIndex = eras[i]->GetIndex();
            const XmlElement* firstDay = eraElements[i]->FindChild("EraFirstDayOfWeekIndex");
            weekdayIndexAtZero = firstDay != nullptr ? firstDay->GetInt() : 0;
        }
    }

    const XmlElement* monthsElement = element.FindChild("Months");
    if (monthsElement == nullptr)
        return FailMissing(error, "OVCalendar missing months element");
    std::vector<std::unique_ptr<OVMonth>> months;
    if (!ReadList(*monthsElement, "Month", MonthFromVersion1Xml, months, error))
        return nullptr;

    const XmlElement* weekdaysElement = element.FindChild("Weekdays");
    if (weekdaysElement == nullptr)
        return FailMissing(error, "OVCalendar missing weekdays element");
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    if (!ReadList(*weekdaysElement, "Weekday", WeekdayFromVersion1Xml, weekdays, error))
        return nullptr;

    const XmlElement* typeElement = element.FindChild("CalendarType");
    const auto calendarType = static_cast<OVCalendarType>(typeElement != nullptr ? typeElement->GetInt() : 0);

    auto calendar = std::make_unique<OVCalendar>();
    calendar->Init(calendarType, CalendarReading::kDefaultZeroDateTS,
                   OVCalendar::WeekdayInRange(weekdayIndexAtZero, weekdays.size()), hoursInDay, OVDateFormatMedium,
                   OVTimeFormat24Hour, true, name, notes, eras, months, weekdays);
    // The same refusal as the calendar's other readers: these values would crash the first date shown.
    if (const char* lacking = calendar->UnusableReason())
        return FailMissing(error, "Calendar \"" + name + "\" " + lacking);

    // Anything but seven integers (a wrong count, a piece that is not a number, a number beyond
    // 32 bits) keeps the default zero date.
    if (const XmlElement* zeroDateElement = element.FindChild("ZeroDate")) {
        std::vector<int32_t> parts;
        try {
            parts = ParseIntList(zeroDateElement->GetText(), " \t\r\n");
        } catch (const std::invalid_argument&) {
            parts.clear();
        } catch (const std::out_of_range&) {
            parts.clear();
        }
        if (parts.size() == 7) {
            calendar->SetZeroDate(calendar->DateFromComponentsAuto(parts[0], static_cast<int64_t>(parts[1]), parts[2],
                                                                   parts[3], parts[4], parts[5], parts[6]));
        }
    }
    calendar->loaded = true;
    return calendar;
}
