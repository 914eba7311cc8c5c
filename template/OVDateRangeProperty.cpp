/*
 * Answers the questions of a time axis (positions, spans, texts, tick steps, rounding) for dates,
 * by handing them to the property's calendar. Arguments come in as general range positions and
 * spans; DateOf and TimeSpanOf turn them into dates and seven-part time spans, and MakePosition
 * and MakeSpan wrap the results again. Calendar() supplies a default calendar when the property
 * has none, so the answers need no null test. The readers insist on a calendar and build the
 * property with undo recording off. The clock behind GetNowPosition is shared by all properties of
 * the process.
 */
#include "template/OVDateRangeProperty.h"

#include <cassert>
#include <ctime>

#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/SaturatingMath.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue.h"
#include "template/TemplateReading.h"

namespace {

OVDateRangeProperty::LocalDateTime SystemLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r fills the struct given to it, where localtime would return a static buffer that
    // other threads can overwrite.
    localtime_r(&now, &parts);
    OVDateRangeProperty::LocalDateTime local;
    // The C library counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes
    // year 2024, month 1. Widening before the addition keeps it from overflowing an int.
    local.year = static_cast<int64_t>(parts.tm_year) + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    // A leap second reads as the last ordinary second.
    local.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    return local;
}

// One clock for the whole process, held as a plain pointer without a lock: replace it while no
// other thread is asking for the current time. SetLocalClock keeps it from being null, so
// GetNowPosition calls it untested.
OVDateRangeProperty::LocalClock localClock = &SystemLocalTime;

// The position must be an OVDateRangePosition. Only builds with assertions check this; elsewhere
// another type would be read as if it were a date. The reference points into the position and ends
// with it.
const OVDate& DateOf(const OVRangePosition& position)
{
    assert(dynamic_cast<const OVDateRangePosition*>(&position));
    return static_cast<const OVDateRangePosition&>(position).GetDate();
}

// The same rule as for DateOf: the span must be an OVDateRangeSpan, and only the assertion tests
// it.
const OVTimeSpan& TimeSpanOf(const OVRangeSpan& span)
{
    assert(dynamic_cast<const OVDateRangeSpan*>(&span));
    return static_cast<const OVDateRangeSpan&>(span).GetValue();
}

std::unique_ptr<OVDateRangeSpan> MakeSpan(const OVTimeSpan& span)
{
    return OVDateRangeSpan_Auto::Create(span);
}

// The seven parts of a time span run years, months, weeks, days, hours, minutes, seconds, so the
// count goes last.
OVTimeSpan Seconds(int64_t count)
{
    return OVTimeSpan(0, 0, 0, 0, 0, 0, count);
}

// The lowest int64 has no positive counterpart, so a plain minus sign would overflow on it; the
// saturating subtraction takes that case.
int64_t Magnitude(int64_t amount)
{
    return amount < 0 ? SaturatingMath::Sub(0, amount) : amount;
}

// The first rows of the tick table: below `limit` seconds per label step, these steps (in
// seconds) and patterns.
struct SecondsRow {
    // Exclusive: a label step covering exactly this many seconds belongs to the next row.
    int64_t limit;
    OVTimeSpan major;
    OVTimeSpan minor;
    const char* majorPattern;
    const char* minorPattern;
};

constexpr const char* kSecondsMajor = "%d %b %G %H:%M:%S";
constexpr const char* kMinutesMajor = "%d %b %G %H:%M";
constexpr const char* kSecondsMinor = "%H:%M:%S";
constexpr const char* kMinutesMinor = "%H:%M";

OVTimeSpan Minutes(int64_t count)
{
    return OVTimeSpan(0, 0, 0, 0, 0, count, 0);
}

OVTimeSpan Hours(int64_t count)
{
    return OVTimeSpan(0, 0, 0, 0, count, 0, 0);
}

// The rows must stay in rising order, because UpdateTickFormats takes the first whose limit is
// above the seconds covered. Each limit equals its own major step in seconds, so the chosen step
// is longer than what it has to cover: 4 seconds give 5-second labels, 5 seconds give 10-second
// ones.
const SecondsRow kSecondsRows[] = {
    {5, Seconds(5), Seconds(1), kSecondsMajor, kSecondsMinor},
    {10, Seconds(10), Seconds(2), kSecondsMajor, kSecondsMinor},
    {15, Seconds(15), Seconds(5), kSecondsMajor, kSecondsMinor},
    {20, Seconds(20), Seconds(5), kSecondsMajor, kSecondsMinor},
    {30, Seconds(30), Seconds(10), kSecondsMajor, kSecondsMinor},
    {60, Minutes(1), Seconds(15), kMinutesMajor, kSecondsMinor},
    {120, Minutes(2), Seconds(30), kMinutesMajor, kSecondsMinor},
    {300, Minutes(5), Minutes(1), kMinutesMajor, kMinutesMinor},
    {600, Minutes(10), Minutes(2), kMinutesMajor, kMinutesMinor},
    {900, Minutes(15), Minutes(5), kMinutesMajor, kMinutesMinor},
    {1200, Minutes(20), Minutes(5), kMinutesMajor, kMinutesMinor},
    {1800, Minutes(30), Minutes(10), kMinutesMajor, kMinutesMinor},
};

// ceil(a / b) for a >= 0, b > 0.
int64_t CeilDiv(int64_t a, int64_t b)
{
    // Adding the remainder test after dividing avoids the usual a + b - 1, which could overflow
    // for an amount near the int64 limit. 7 / 3 gives 2 + 1 = 3, and 6 / 3 stays 2.
    return a / b + (a % b != 0 ? 1 : 0);
}

}  // namespace

// The change reaches all properties at once. Passing null brings the system clock back.
void OVDateRangeProperty::SetLocalClock(LocalClock clock)
{
    localClock = clock ? clock : &SystemLocalTime;
}

// The computing and formatting methods go through here. The file writers and RefreshDateFormats
// test the member itself instead, so the fallback is neither saved with a property nor rebuilt by
// one.
const OVCalendar& OVDateRangeProperty::Calendar() const
{
    if (calendar) {
        return *calendar;
    }
    // A property made without a calendar (a caller's error; the readers refuse one) still
    // answers, on the default calendar, instead of reaching through null.
    static const std::unique_ptr<OVCalendar> fallback = OVCalendar::CreateDefault();
    return *fallback;
}

// A position holds a non-const pointer back to its property, hence the const_cast. It does not own
// the property, which must outlive the positions made from it.
std::unique_ptr<OVDateRangePosition> OVDateRangeProperty::MakePosition(const OVDate& date) const
{
    return OVDateRangePosition_Auto::Create(const_cast<OVDateRangeProperty*>(this), date);
}

// ---- Readers and writers ----

std::unique_ptr<OVDateRangeProperty> OVDateRangeProperty::FromJson(const Json::Value& object,
                                                                   OVLoadingTimeline* /*timeline*/,
                                                                   int32_t /*fileVersion*/, OVDocumentError& error)
{
    if (!TemplateReading::Has(object, "guid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Date Range Property does not have valid guid");
        return nullptr;
    }
    std::unique_ptr<OVCalendar> readCalendar;
    if (TemplateReading::Has(object, "calendar")) {
        readCalendar = OVCalendar::FromJson(object["calendar"], error);
    }
    // Reached with null both when the key is absent and when the calendar could not be read, so
    // either case refuses the property.
    if (!readCalendar) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Date range property without calendar");
        return nullptr;
    }
    std::unique_ptr<OVDateRangeProperty> made(new OVDateRangeProperty());
    // Recording stays off while the setters run, or loading a property would leave undo steps that
    // take its fields back to their defaults.
    made->recordUndo = false;
    // The whole object is kept, not just the keys read below. ToJson writes over this copy, so
    // keys unknown to this reader survive a load and save.
    made->storedJson = object;
    made->SetId(Guid(TemplateReading::GetText(object, "guid")));
    made->SetName(TemplateReading::GetText(object, "name", "Date"));
    made->SetMinUnitScale(TemplateReading::GetText(object, "minUnitScale", "second"));
    made->SetMaxUnitScale(TemplateReading::GetText(object, "maxUnitScale", "billion"));
    made->SetDefaultUnitScale(TemplateReading::GetText(object, "defaultUnitScale", "year"));
    // Ownership passes to the property here; the local pointer is empty afterwards.
    made->SetCalendar(readCalendar.release());
    made->SetIsMandatory(TemplateReading::GetBool(object, "isMandatory", true));
    made->SetSortOrder(TemplateReading::GetInt(object, "sortOrder", 0));
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVDateRangeProperty> OVDateRangeProperty::FromXml(const XmlElement& element,
                                                                  OVLoadingTimeline* timeline, int32_t /*fileVersion*/,
                                                                  OVDocumentError& error)
{
    Guid id;
    // The required parts are checked before the property is made, so a failed read returns null
    // without leaving a half-filled object. Unlike FromJson, this reader sets no stored JSON, and
    // a later ToJson starts from an empty object.
    if (!TemplateReading::ReadXmlId(element, timeline, id)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangeProperty missing ID element");
        return nullptr;
    }
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangeProperty missing Name element");
        return nullptr;
    }
    // The fallback stands in for an absent element only; an element that is present gives its text
    // as it is. The fallback words below are the ones FromJson uses.
    const auto word = [&element](const char* child, const char* fallback) {
        const XmlElement* found = element.FindChild(child);
        return found ? found->GetText() : std::string(fallback);
    };
    const XmlElement* calendarElement = element.FindChild("Calendar");
    if (!calendarElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangeProperty missing Calendar element");
        return nullptr;
    }
    std::unique_ptr<OVCalendar> readCalendar = OVCalendar::FromXml(*calendarElement, error);
    if (!readCalendar) {
        TemplateReading::Fail(error, TemplateReading::kXmlError,
                              "OVDateRangeProperty contains invalid Calendar element");
        return nullptr;
    }
    // Required here, whereas the JSON reader takes an absent value as true.
    const XmlElement* isMandatory = element.FindChild("IsMandatory");
    if (!isMandatory) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangeProperty missing IsMandatory element");
        return nullptr;
    }
    const XmlElement* sortOrder = element.FindChild("SortOrder");
    std::unique_ptr<OVDateRangeProperty> made(new OVDateRangeProperty());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name->GetText());
    made->SetMinUnitScale(word("MinUnitScale", "second"));
    made->SetMaxUnitScale(word("MaxUnitScale", "billion"));
    made->SetDefaultUnitScale(word("DefaultUnitScale", "year"));
    made->SetCalendar(readCalendar.release());
    made->SetIsMandatory(isMandatory->GetBool());
    // An absent sort order reads as -1 here but as 0 from JSON, so the two readers are not
    // interchangeable on incomplete input.
    made->SetSortOrder(sortOrder ? sortOrder->GetInt() : -1);
    made->recordUndo = true;
    return made;
}

std::unique_ptr<XmlElement> OVDateRangeProperty::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("DateRangeProperty");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("Type", "date"));
    element->AddChild(XmlElement::Create("MinUnitScale", minUnitScale));
    element->AddChild(XmlElement::Create("MaxUnitScale", maxUnitScale));
    element->AddChild(XmlElement::Create("DefaultUnitScale", defaultUnitScale));
    // The calendar names its own element, so it is renamed to what FromXml looks for. A property
    // without a calendar is written without the element, and FromXml will refuse that output.
    if (calendar) {
        std::unique_ptr<XmlElement> calendarElement = calendar->ToXml(documentPath);
        calendarElement->SetName("Calendar");
        element->AddChild(std::move(calendarElement));
    }
    element->AddChild(XmlElement::Create("IsMandatory", isMandatory));
    element->AddChild(XmlElement::Create("SortOrder", sortOrder));
    return element;
}

// Writes the current fields over the object kept from loading and returns a copy of it. Although
// const, the method changes the stored object, so two threads must not call it on one property at
// the same time. With no calendar set, a "calendar" key already stored stays as it was.
Json::Value OVDateRangeProperty::ToJson(const std::string& documentPath) const
{
    // True for a property that did not come from JSON; the keys below need an object to go into.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["name"] = name;
    storedJson["type"] = "date";
    storedJson["minUnitScale"] = minUnitScale;
    storedJson["maxUnitScale"] = maxUnitScale;
    storedJson["defaultUnitScale"] = defaultUnitScale;
    if (calendar) {
        storedJson["calendar"] = calendar->ToJson(documentPath);
    }
    storedJson["isMandatory"] = isMandatory;
    storedJson["sortOrder"] = sortOrder;
    return storedJson;
}

// ---- The calendar's answers ----

bool OVDateRangeProperty::IsGregorian() const
{
    return Calendar().UsesGregorianMonths();
}

bool OVDateRangeProperty::IsAbsolute() const
{
    return Calendar().GetCalendarType() == OVCalendarTypeAbsolute;
}

double OVDateRangeProperty::GetDefaultUnitScale() const
{
    // The scale is stored as a word such as "year". Its number comes from the calendar on each
    // call, so it follows a change of calendar without being updated.
    return Calendar().UnitScaleFactor(defaultUnitScale);
}

double OVDateRangeProperty::GetMinUnitScale() const
{
    return Calendar().UnitScaleFactor(minUnitScale);
}

double OVDateRangeProperty::GetMaxUnitScale() const
{
    return Calendar().UnitScaleFactor(maxUnitScale);
}

void OVDateRangeProperty::RefreshDateFormats()
{
    if (calendar) {
        calendar->RebuildDatePatterns();
    }
}

// Picks label and minor tick steps for the current zoom. The scale is in seconds per pixel and the
// pixel step is the distance between labels, so their product is the time one label step must
// cover. The tests run from the finest steps to the coarsest and the first fit returns, so their
// order matters. A scale of 10 with 100 pixels covers 1000 seconds and takes the 1200 row: labels
// each 20 minutes, ticks each 5.
void OVDateRangeProperty::UpdateTickFormats(double scale, int32_t pixelStep, TickFormats& out) const
{
    const OVCalendar& cal = Calendar();
    // Far zoomed out, the product can exceed int64, and a plain cast of such a double is
    // undefined.
    const int64_t covered = SaturatingTrunc(scale * static_cast<double>(pixelStep));
    const auto fill = [&out](const OVTimeSpan& major, const OVTimeSpan& minor, const char* majorPattern,
                             const char* minorPattern) {
        out.majorStep = MakeSpan(major);
        out.minorStep = MakeSpan(minor);
        out.majorPattern = majorPattern;
        out.minorPattern = minorPattern;
    };
    for (const SecondsRow& row : kSecondsRows) {
        if (covered < row.limit) {
            fill(row.major, row.minor, row.majorPattern, row.minorPattern);
            return;
        }
    }
    // Day, week, month and year lengths come from the calendar, so nothing below may assume 24
    // hours or 12 months.
    const int64_t hoursInDay = cal.GetHoursInDay();
    const int64_t day = cal.GetSecondsPerDay();
    const int64_t week = cal.GetSecondsPerWeek();
    const int64_t averageMonth = cal.GetAverageSecondsPerMonth();
    const int64_t averageYear = cal.GetAverageSecondsPerYear();
    if (covered < day / 2) {
        // The smallest divisor i of hoursInDay below its half with covered < i hours. Divisors
        // are found in pairs up to the square root: a day of a billion hours stays quick.
        int64_t hours = 0;
        for (int64_t low = 1; low * low <= hoursInDay; ++low) {
            if (hoursInDay % low != 0) {
                continue;
            }
            // Each divisor found brings its partner: for 24 hours, 1 brings 24, 2 brings 12, 3
            // brings 8 and 4 brings 6. The pairs do not come in order of size, so the smallest
            // fitting one is tracked. With 10,000 seconds covered, 3 hours (10,800) wins.
            for (const int64_t i : {low, hoursInDay / low}) {
                if (i < hoursInDay / 2 && covered < i * 3600 && (hours == 0 || i < hours)) {
                    hours = i;
                }
            }
        }
        // No divisor may fit even below half a day: in a 24-hour day the largest candidate is 8
        // hours, so 30,000 seconds find none and fall through to whole-day labels.
        if (hours != 0) {
            OVTimeSpan minor;
            // Ticks must divide the label step evenly: 8 hours get ticks each 4, 3 hours each 1. A
            // step such as 5 hours, divisible by neither 2 nor 3, gets ticks only at its labels.
            if (hours == 1) {
                minor = Minutes(15);
            } else if (hours % 2 == 0) {
                minor = Hours(hours / 2);
            } else if (hours % 3 == 0) {
                minor = Hours(hours / 3);
            } else {
                minor = Hours(hours);
            }
            fill(Hours(hours), minor, "%d %b %G %H:00", kMinutesMinor);
            return;
        }
    }
    if (covered <= day) {
        // The day is cut into the most equal parts from five down to two: 24 hours do not divide
        // by 5, so four parts of 6 hours are used. If none divides, the tick step stays a whole
        // day.
        int64_t minorHours = hoursInDay;
        for (const int64_t parts : {5, 4, 3, 2}) {
            if (hoursInDay % parts == 0) {
                minorHours = hoursInDay / parts;
                break;
            }
        }
        fill(OVTimeSpan(0, 0, 0, 1, 0, 0, 0), Hours(minorHours), "%d %b %G %E", "%H:00");
        return;
    }
    if (covered < week) {
        fill(OVTimeSpan(0, 0, 1, 0, 0, 0, 0), OVTimeSpan(0, 0, 0, 1, 0, 0, 0), "%d %b %G %E", "%a");
        return;
    }
    // Kept at 1 or more so that the month steps below are never zero months long.
    const int64_t monthCount = cal.GetMonthCount() > 0 ? cal.GetMonthCount() : 1;
    if (covered < averageYear / 2) {
        const int64_t needed = averageMonth > 0 ? CeilDiv(covered, averageMonth) : 1;
        // Only divisors of the year's month count are taken, so labels fall on the same months
        // each year. With 12 months and 5 needed, the step is 6, since 5 does not divide 12. If
        // more are needed than the year has, the step stays one whole year.
        int64_t months = monthCount;
        for (int64_t i = 1; i <= monthCount; ++i) {
            if (monthCount % i == 0 && i >= needed) {
                months = i;
                break;
            }
        }
        fill(OVTimeSpan(0, months, 0, 0, 0, 0, 0), OVTimeSpan(0, 1, 0, 0, 0, 0, 0), "%b %G %E", "%b");
        return;
    }
    // 1, 2, 5, 10, 20, 50, ... years: the first at least the years one label step covers.
    const int64_t needed = averageYear > 0 ? CeilDiv(covered, averageYear) : 1;
    // The step is always factor times power, with the factor cycling through 1, 2 and 5 and the
    // power growing tenfold after each 5. For 30 needed years it runs 1, 2, 5, 10, 20 and stops at
    // 50.
    int64_t years = 1;
    int64_t power = 1;
    int64_t factor = 1;
    // The bound on the power ends the search at 10^18 years, before a further tenfold step would
    // overflow int64.
    while (years < needed && power <= 100000000000000000) {
        if (factor == 1) {
            factor = 2;
        } else if (factor == 2) {
            factor = 5;
        } else {
            factor = 1;
            power *= 10;
        }
        years = factor * power;
    }
    OVTimeSpan minor;
    if (years == 1) {
        // A one-year step has its ticks in months: 12 months split into four parts of 3. With 13
        // months no split works, and the tick step stays the whole year.
        int64_t minorMonths = monthCount;
        for (const int64_t parts : {4, 3, 2}) {
            if (monthCount % parts == 0) {
                minorMonths = monthCount / parts;
                break;
            }
        }
        minor = OVTimeSpan(0, minorMonths, 0, 0, 0, 0, 0);
    } else if (years == 2) {
        // Two years need their own case, because the quarter taken below would be 2 / 4 = 0.
        minor = OVTimeSpan(1, 0, 0, 0, 0, 0, 0);
    } else if (factor == 2) {
        // Steps led by a 2 split into quarters and the rest into fifths, which keeps ticks on
        // whole years: 20 gives 5, 50 gives 10 and 5 gives 1.
        minor = OVTimeSpan(years / 4, 0, 0, 0, 0, 0, 0);
    } else {
        minor = OVTimeSpan(years / 5, 0, 0, 0, 0, 0, 0);
    }
    fill(OVTimeSpan(years, 0, 0, 0, 0, 0, 0), minor, "%G %E", years == 1 ? "%b" : "%G");
}

// ---- Factories ----

std::unique_ptr<OVRangeValue> OVDateRangeProperty::CreateRangeValue(std::unique_ptr<OVRangePosition> start,
                                                                    std::unique_ptr<OVRangeSpan> span,
                                                                    double maxZoom) const
{
    // Both parts must be the date kinds. The pointers are released and wrapped again under their
    // own types below, since a unique_ptr to a base does not convert to one of a derived class;
    // ownership moves on to the new value.
    assert(dynamic_cast<OVDateRangePosition*>(start.get()) && dynamic_cast<OVDateRangeSpan*>(span.get()));
    return OVDateRangeValue_Auto::Create(
        const_cast<OVDateRangeProperty*>(this), maxZoom,
        std::unique_ptr<OVDateRangePosition>(static_cast<OVDateRangePosition*>(start.release())),
        std::unique_ptr<OVDateRangeSpan>(static_cast<OVDateRangeSpan*>(span.release())));
}

std::unique_ptr<OVRangeValue> OVDateRangeProperty::CreateRangeValueFromEnd(std::unique_ptr<OVRangePosition> start,
                                                                           std::unique_ptr<OVRangePosition> end,
                                                                           double maxZoom) const
{
    // An end before the start is pulled up to the start instead of giving a negative span: start
    // 500 with end 300 becomes 500 to 500. Both pointers must be non-null.
    if (start->GetValue() > end->GetValue()) {
        end = CopyPosition(*start);
    }
    // Measured before the start is moved into the new value, as the start is gone from here
    // afterwards.
    std::unique_ptr<OVRangeSpan> span = SpanBetween(*start, *end);
    return CreateRangeValue(std::move(start), std::move(span), maxZoom);
}

// The value is a timestamp in the calendar's seconds, and the precision is one of the
// OVDatePrecision numbers, passed as a plain integer through the general interface.
std::unique_ptr<OVRangePosition> OVDateRangeProperty::PositionFromValue(int64_t value, int32_t precision) const
{
    return MakePosition(Calendar().DateFromTimestampWithPrecision(value, static_cast<OVDatePrecision>(precision)));
}

std::unique_ptr<OVRangeSpan> OVDateRangeProperty::SpanFromValue(int64_t value) const
{
    return MakeSpan(Seconds(value));
}

std::unique_ptr<OVRangeValue> OVDateRangeProperty::CreateRangeValueFromValues(int64_t start, int64_t span) const
{
    return CreateRangeValue(MakePosition(Calendar().DateFromTimestamp(start)), MakeSpan(Seconds(span)), -1);
}

std::unique_ptr<OVRangePosition> OVDateRangeProperty::PositionAtPixel(int64_t pixel) const
{
    return MakePosition(Calendar().DateFromTimestamp(ValueAtPixel(pixel)));
}

std::unique_ptr<OVRangeValue> OVDateRangeProperty::CreateRangeValueAtPixel(int64_t pixel) const
{
    // The new value starts under the pixel with an empty span, so it is a single point in time.
    return CreateRangeValue(PositionAtPixel(pixel), MakeSpan(OVTimeSpan()), -1);
}

// Reads the wall clock's year, month and day as numbers of this calendar, without converting
// between calendars. Numbers that this calendar lacks are replaced so that a date can still be
// made.
std::unique_ptr<OVRangePosition> OVDateRangeProperty::GetNowPosition() const
{
    const OVCalendar& cal = Calendar();
    const LocalDateTime local = localClock();
    // The current time is placed in the last era; with no eras the index is 0.
    const int32_t era = cal.GetEraCount() > 0 ? cal.GetEraCount() - 1 : 0;
    // A calendar with 10 months cannot hold month 12, so the date moves to month 1 instead.
    const int32_t month = local.month >= 1 && local.month <= cal.GetMonthCount() ? local.month : 1;
    int32_t day = local.day;
    // The list of months is tested on its own before indexing; without an entry the day is kept
    // unchecked.
    if (month >= 1 && month <= static_cast<int32_t>(cal.GetMonths().size())) {
        const OVMonth* entry = cal.GetMonthAt(static_cast<size_t>(month - 1));
        const int32_t length =
            cal.IsLeapYear(local.year, era) ? entry->GetDurationInLeapYear() : entry->GetDurationInNormalYear();
        // A day past the month's end goes to the first day, not the last: the 31st in a month of
        // 30 days becomes the 1st of that same month.
        if (day > length) {
            day = 1;
        }
    }
    return MakePosition(
        cal.DateFromComponentsAuto(era, local.year, month, day, local.hour, local.minute, local.second));
}

// ---- Texts ----

std::string OVDateRangeProperty::FormatPositionWithPattern(const OVRangePosition& position,
                                                           const std::string& pattern) const
{
    return Calendar().FormatWithPattern(DateOf(position), pattern);
}

std::string OVDateRangeProperty::FormatPosition(const OVRangePosition& position) const
{
    return Calendar().FormatDate(DateOf(position));
}

std::string OVDateRangeProperty::FormatEndWithPattern(const OVRangeValue& value, const std::string& pattern) const
{
    // The end is written in relation to the start, so both are needed. A value lacking either
    // gives an empty text, as in the other range texts below.
    if (!value.GetPosition() || !value.GetEndPosition()) {
        return std::string();
    }
    return Calendar().FormatEndWithPattern(DateOf(*value.GetEndPosition()), pattern, true,
                                           DateOf(*value.GetPosition()));
}

std::string OVDateRangeProperty::FormatEnd(const OVRangeValue& value) const
{
    if (!value.GetPosition() || !value.GetEndPosition()) {
        return std::string();
    }
    return Calendar().FormatLabel(DateOf(*value.GetEndPosition()), DateOf(*value.GetPosition()));
}

std::string OVDateRangeProperty::FormatSpan(const OVRangeSpan& span) const
{
    // The parts of the span are passed on as they are; the calendar is needed because it writes
    // the text.
    return Calendar().FormatSpan(TimeSpanOf(span));
}

std::string OVDateRangeProperty::FormatSpanShort(const OVRangeSpan& span) const
{
    return Calendar().FormatSpanUpTo(TimeSpanOf(span), 2);
}

std::string OVDateRangeProperty::FormatSpanShortest(const OVRangeSpan& span) const
{
    return Calendar().FormatSpanBrief(TimeSpanOf(span), 1);
}

std::string OVDateRangeProperty::FormatRangeValueWithPattern(const OVRangeValue& value,
                                                             const std::string& pattern) const
{
    if (!value.GetPosition() || !value.GetEndPosition()) {
        return std::string();
    }
    return Calendar().FormatRangeWithPattern(DateOf(*value.GetPosition()), DateOf(*value.GetEndPosition()), pattern);
}

std::string OVDateRangeProperty::FormatRangeValue(const OVRangeValue& value) const
{
    if (!value.GetPosition() || !value.GetEndPosition()) {
        return std::string();
    }
    return Calendar().FormatDateRange(DateOf(*value.GetPosition()), DateOf(*value.GetEndPosition()));
}

// ---- Typed text ----

std::unique_ptr<OVRangePosition> OVDateRangeProperty::ParsePosition(const std::string& text) const
{
    bool ok = false;
    const OVDate date = Calendar().DateFromText(text, ok);
    // Two separate tests: the text must be readable, and the date read must exist on this
    // calendar. Failing either gives null, so callers must test the result.
    if (!ok || !Calendar().IsValidDate(date)) {
        return nullptr;
    }
    return MakePosition(date);
}

// A typed end stands for the close of the period it names, where ParsePosition takes the same text
// as a date by itself. The calendar works out that close; null means the text could not be read.
std::unique_ptr<OVRangePosition> OVDateRangeProperty::ParseEndPosition(const std::string& text) const
{
    bool ok = false;
    const OVDate end = Calendar().EndOfTypedPeriod(text, ok);
    if (!ok) {
        return nullptr;
    }
    return MakePosition(end);
}

// Does not fail with null like ParsePosition: the candidate comes back in any case and its flag
// tells whether the text was understood. Test the flag before using the value.
ParseCandidate OVDateRangeProperty::ParsePositionCandidate(const std::string& text, int32_t cursor, bool option) const
{
    const TypedDateParse parse = Calendar().ParseTypedDate(text, cursor, option);
    ParseCandidate candidate;
    candidate.flag = parse.success;
    candidate.value = parse.date.timestamp;
    candidate.text = parse.text;
    candidate.selectionStart = parse.selectionStart;
    candidate.selectionLength = parse.selectionLength;
    candidate.displayText = parse.displayText;
    for (const TextRange& range : parse.unrecognised) {
        // Each pair is a start and a length, marking a stretch of the text that was not
        // recognised.
        candidate.pairs.emplace_back(range.start, range.length);
    }
    candidate.precision = parse.date.precision;
    return candidate;
}

std::vector<ParseCandidate> OVDateRangeProperty::ParseSpanCandidates(const std::string& text, int32_t cursor,
                                                                     TypedPartLocation& edit) const
{
    // Empty text returns no candidates and leaves the edit argument untouched, so the caller must
    // not rely on it being set then.
    if (text.empty()) {
        return {};
    }
    edit = TypedPartLocation{text, cursor, 0};
    // One candidate, shaped as the integer range's: its text is the duration written canonically.
    ParseCandidate candidate;
    // Parsing and writing back brings different spellings of one duration to a single form.
    candidate.text = OVTimeSpan::Parse(text).ToString();
    candidate.selectionStart = -1;
    candidate.precision = 1;
    return {candidate};
}

TypedPartLocation OVDateRangeProperty::CompleteEntry(const std::string& text, int32_t cursor, int32_t year,
                                                     int32_t month, int32_t day) const
{
    return Calendar().ApplyPickedDate(text, cursor, year, month, day);
}

TypedPartLocation OVDateRangeProperty::StepEntryField(const std::string& text, int32_t cursor, int32_t amount) const
{
    return Calendar().StepTypedPart(text, cursor, amount);
}

// The amount is ignored and the text and cursor come back unchanged; for dates, stepping happens
// per field through StepEntryField.
TypedPartLocation OVDateRangeProperty::StepEntryValue(const std::string& text, int32_t cursor, int32_t /*amount*/) const
{
    return TypedPartLocation{text, cursor, 0};
}

TypedPartLocation OVDateRangeProperty::SelectNextEntryField(const std::string& text, int32_t cursor) const
{
    return Calendar().LocateNextTypedPart(text, cursor);
}

TypedPartLocation OVDateRangeProperty::SelectPreviousEntryField(const std::string& text, int32_t cursor) const
{
    return Calendar().LocateTypedPart(text, cursor);
}

// Has no failure result, unlike ParsePosition: whatever the parser makes of the text is wrapped as
// a span.
std::unique_ptr<OVRangeSpan> OVDateRangeProperty::ParseSpan(const std::string& text) const
{
    return MakeSpan(OVTimeSpan::Parse(text));
}

std::unique_ptr<OVRangeSpan> OVDateRangeProperty::ParseSpanText(const std::string& text) const
{
    return ParseSpan(text);
}

std::unique_ptr<OVRangeSpan> OVDateRangeProperty::SpanFromJson(const Json::Value& value) const
{
    return OVDateRangeSpan::FromUIJson(value);
}

// ---- Arithmetic ----

std::unique_ptr<OVRangePosition> OVDateRangeProperty::AddSpan(const OVRangePosition& position,
                                                              const OVRangeSpan& span) const
{
    return MakePosition(DateAfterSpan(position, span));
}

// Gives the bare date, for callers that need no position object; AddSpan wraps this same result.
OVDate OVDateRangeProperty::DateAfterSpan(const OVRangePosition& position, const OVRangeSpan& span) const
{
    return Calendar().AddSpan(DateOf(position), TimeSpanOf(span));
}

// The copy belongs to this property, even when the source position lies on another.
std::unique_ptr<OVRangePosition> OVDateRangeProperty::CopyPosition(const OVRangePosition& position) const
{
    return MakePosition(DateOf(position));
}

// Moves a date back to the start of the step it lies in, with the step's unit as its precision.
// Only a step made of one unit can be floored, and weeks only singly; for other steps the date
// comes back unchanged. At 10:47:20 a 15-minute step gives 47 - 47 % 15 = 45, so 10:45.
std::unique_ptr<OVRangePosition> OVDateRangeProperty::FloorToSpan(const OVRangePosition& position,
                                                                  const OVRangeSpan& span) const
{
    const OVCalendar& cal = Calendar();
    const OVDate& date = DateOf(position);
    const OVTimeSpan& step = TimeSpanOf(span);
    const int units = (step.years != 0) + (step.months != 0) + (step.weeks != 0) + (step.days != 0) +
                      (step.hours != 0) + (step.minutes != 0) + (step.seconds != 0);
    // The step's size; a negative amount floors to a step of the same size.
    const int64_t weeks = Magnitude(step.weeks);
    // Besides mixed steps this turns away the empty one, so a divisor below cannot be zero: each
    // branch runs only for the one part that is set.
    if (units != 1 || weeks > 1) {
        return MakePosition(date);
    }
    if (weeks == 1) {
        // Going back by the weekday number reaches the day numbered 0: weekday 3 goes back three
        // days. The time of day is taken off in the same step.
        return MakePosition(cal.AddSpanWithPrecision(
            date, OVTimeSpan(0, 0, 0, -date.weekday, -date.hour, -date.minute, -date.second), OVDatePrecisionWeek));
    }
    const int32_t era = date.eraIndex;
    if (step.seconds != 0) {
        // Flooring cannot leave the range from 0 to the original second, so narrowing back to 32
        // bits loses nothing. The minutes and hours below work the same way.
        const int64_t second = date.second - date.second % Magnitude(step.seconds);
        return MakePosition(cal.DateFromComponents(era, date.year, date.month, date.day, date.hour, date.minute,
                                                   static_cast<int32_t>(second), OVDatePrecisionSecond));
    }
    if (step.minutes != 0) {
        const int64_t minute = date.minute - date.minute % Magnitude(step.minutes);
        return MakePosition(cal.DateFromComponents(era, date.year, date.month, date.day, date.hour,
                                                   static_cast<int32_t>(minute), 0, OVDatePrecisionMinute));
    }
    if (step.hours != 0) {
        const int64_t hour = date.hour - date.hour % Magnitude(step.hours);
        return MakePosition(cal.DateFromComponents(era, date.year, date.month, date.day, static_cast<int32_t>(hour), 0,
                                                   0, OVDatePrecisionHour));
    }
    if (step.days != 0) {
        // Days count from 1, so the remainder is taken on day - 1 and steps begin at the 1st: with
        // a step of 5, day 17 gives 17 - 16 % 5 = 16. Months do the same: month 8 with a step of 3
        // gives 7.
        const int64_t day = date.day - (static_cast<int64_t>(date.day) - 1) % Magnitude(step.days);
        return MakePosition(
            cal.DateFromComponents(era, date.year, date.month, static_cast<int32_t>(day), 0, 0, 0, OVDatePrecisionDay));
    }
    if (step.months != 0) {
        const int64_t month = date.month - (static_cast<int64_t>(date.month) - 1) % Magnitude(step.months);
        return MakePosition(
            cal.DateFromComponents(era, date.year, static_cast<int32_t>(month), 1, 0, 0, 0, OVDatePrecisionMonth));
    }
    const int64_t years = Magnitude(step.years);
    // The era index is checked against the list first; an index outside it is treated as a forward
    // era.
    const bool backwards = era >= 0 && era < static_cast<int32_t>(cal.GetEras().size()) &&
                           cal.GetEraAt(static_cast<size_t>(era))->GetIsBackwards();
    int64_t year;
    if (backwards) {
        // Larger numbers are earlier: the step's start is the next multiple up.
        year = SaturatingMath::Mul(SaturatingMath::Div(SaturatingMath::Add(date.year, years - 1), years), years);
    } else {
        // Year blocks begin at year 1, as days and months do: 2024 with a step of 10 gives 2024 -
        // 2023 % 10 = 2021. In a backwards era, year 44 goes to 50 instead.
        year = date.year - (date.year - 1) % years;
    }
    // The first month is asked of the calendar for this era and year instead of being assumed to
    // be 1.
    return MakePosition(
        cal.DateFromComponents(era, year, cal.FirstMonthOfYear(era, year), 1, 0, 0, 0, OVDatePrecisionYear));
}

std::unique_ptr<OVRangeSpan> OVDateRangeProperty::SpanBetween(const OVRangePosition& a, const OVRangePosition& b) const
{
    return MakeSpan(Calendar().SpanBetween(DateOf(a), DateOf(b)));
}

// Leaves out the parts finer than the less exact of the two positions, as they would claim more
// than is known. Between a day and a minute position, hours, minutes and seconds become 0. The
// parts are dropped, not rounded into larger ones.
std::unique_ptr<OVRangeSpan> OVDateRangeProperty::SpanBetweenAtPrecision(const OVRangePosition& a,
                                                                         const OVRangePosition& b) const
{
    OVTimeSpan span = Calendar().SpanBetween(DateOf(a), DateOf(b));
    const int32_t coarser = std::min(a.GetPrecision(), b.GetPrecision());
    // Precision numbers rise from year to second, so this walks from the finest part upwards. It
    // stops before the year, which is therefore always kept.
    for (int32_t precision = OVDatePrecisionSecond; precision > coarser && precision > OVDatePrecisionYear;
         --precision) {
        *OVDateRangeSpan::PartOf(span, precision) = 0;
    }
    return MakeSpan(span);
}

std::unique_ptr<OVRangeSpan> OVDateRangeProperty::UnitSpan(int32_t precision) const
{
    return SpanFromAmount(1, precision);
}

std::unique_ptr<OVRangeSpan> OVDateRangeProperty::SpanFromAmount(int64_t amount, int32_t precision) const
{
    OVTimeSpan span;
    // A precision without a matching part gives null, and the result is then an empty span, not an
    // error.
    if (int64_t* part = OVDateRangeSpan::PartOf(span, precision)) {
        *part = amount;
    }
    return MakeSpan(span);
}

std::unique_ptr<OVRangeSpan> OVDateRangeProperty::SpanFromParts(const std::vector<RangeSpanPart>& parts) const
{
    OVTimeSpan span;
    for (const RangeSpanPart& entry : parts) {
        // Parts may come in any order. Two entries of the same precision do not add up: 2 days
        // followed by 3 days gives 3 days, as the later one overwrites. Unknown precisions are
        // skipped.
        if (int64_t* part = OVDateRangeSpan::PartOf(span, entry.precision)) {
            *part = entry.amount;
        }
    }
    return MakeSpan(span);
}

// Counts the steps from the position to timestamp 0, so the number falls as positions move later:
// with a one-hour step, timestamp -7200 gives 2 and 7200 gives -2. Only one part of the step is
// used, the first non-zero one in the order tested below; in a step of 1 day and 6 hours, the
// hours decide.
int64_t OVDateRangeProperty::StepIndex(const OVRangePosition& position, const OVRangeSpan& span) const
{
    const OVCalendar& cal = Calendar();
    const OVDate& date = DateOf(position);
    const OVTimeSpan& step = TimeSpanOf(span);
    using SaturatingMath::Div;
    const int64_t toZero = SaturatingMath::Sub(0, date.timestamp);
    if (step.seconds != 0) {
        return Div(toZero, step.seconds);
    }
    if (step.minutes != 0) {
        return Div(Div(toZero, 60), step.minutes);
    }
    if (step.hours != 0) {
        return Div(Div(toZero, 3600), step.hours);
    }
    if (step.days != 0) {
        return Div(Div(toZero, cal.GetSecondsPerDay()), step.days);
    }
    if (step.weeks != 0) {
        return Div(Div(toZero, cal.GetSecondsPerWeek()), step.weeks);
    }
    // An empty step has no index; returning 0 keeps it away from the divisions below.
    if (step.months == 0 && step.years == 0) {
        return 0;
    }
    // Months differ in length, so the calendar counts them between the two dates instead of
    // dividing seconds. Years are then taken from that same count.
    const int64_t months = cal.MonthsBetween(date, cal.DateFromTimestamp(0));
    if (step.months != 0) {
        return Div(months, step.months);
    }
    return Div(Div(months, cal.GetMonthCount()), step.years);
}
