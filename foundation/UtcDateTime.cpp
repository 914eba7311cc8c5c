/*
 * Fills a date's six fields from the system clock or from text, and writes them back as text. The
 * clock paths go through `std::tm`, whereas the parsing constructor cuts its text from left to
 * right, so its steps must keep their order. Nothing here checks ranges or converts between zones.
 */
#include "foundation/UtcDateTime.h"

#include <ctime>

#include "foundation/TextUtils.h"

namespace {

UtcDateTime FromTm(const std::tm& parts)
{
    UtcDateTime result;
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 119 and 0 become 2019 and 1.
    result.Set(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return result;
}

// Two digits at least; a negative value also gets the "0" (-5 gives "0-5"), as stored dates
// have always been written.
void AppendPadded(std::string& out, int32_t value)
{
    if (value < 10)
        out += '0';
    out += IntToString(value);
}

}  // namespace

UtcDateTime::UtcDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // If the conversion fails, all six fields keep their initial 0.
    if (::gmtime_r(&now, &parts) != nullptr)
        Set(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

UtcDateTime::UtcDateTime(const std::string& text)
{
    std::string copy = text;
    const std::string yearText = TakeUntil(copy, "-");
    TrimLeft(copy, "-");
    const std::string monthText = TakeUntil(copy, "-");
    TrimLeft(copy, "-");
    const std::string dayText = TakeUntil(copy, " ");
    TrimLeft(copy, " ");
    const std::string hourText = TakeUntil(copy, ":");
    TrimLeft(copy, ":");
    const std::string minuteText = TakeUntil(copy, ":");
    TrimLeft(copy, ":");
    // Stopping at the space leaves the zone unread: "+0200" after it would not shift the hour.
    const std::string secondText = TakeUntil(copy, " ");
    // std::stoi reads integers only, so the locale's decimal point plays no part.
    year = std::stoi(yearText);
    month = std::stoi(monthText);
    day = std::stoi(dayText);
    hour = std::stoi(hourText);
    minute = std::stoi(minuteText);
    second = std::stoi(secondText);
}

UtcDateTime UtcDateTime::NowLocal()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // Falls back to UTC when the local conversion fails, and the caller cannot tell the two apart.
    if (::localtime_r(&now, &parts) == nullptr)
        return UtcDateTime();
    return FromTm(parts);
}

std::string UtcDateTime::NowString()
{
    return UtcDateTime().ToString();
}

void UtcDateTime::Set(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s)
{
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    second = s;
}

std::string UtcDateTime::ToString() const
{
    // The values 2019, 3, 7, 9, 5, 0 give "2019-03-07 09:05:00 +0000", and a NowLocal value gets
    // that same suffix.
    std::string out = IntToString(year);
    out += '-';
    AppendPadded(out, month);
    out += '-';
    AppendPadded(out, day);
    out += ' ';
    AppendPadded(out, hour);
    out += ':';
    AppendPadded(out, minute);
    out += ':';
    AppendPadded(out, second);
    out += " +0000";
    return out;
}
