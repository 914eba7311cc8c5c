#include "foundation/OVGTKDateFormatService.h"

#include <langinfo.h>
#include <locale.h>

DateFormatService* gDateFormatService = nullptr;

namespace {

// The locale's D_FMT, or the C locale's when the locale cannot be loaded.
std::string ReadLocaleDateFormat(const std::string& localeName)
{
    locale_t locale = newlocale(LC_TIME_MASK, localeName.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return {};
    const char* format = nl_langinfo_l(D_FMT, locale);
    std::string text = format != nullptr ? format : "";
    freelocale(locale);
    return text;
}

}  // namespace

OVGTKDateFormatService::OVGTKDateFormatService(std::string localeName) : localeName(std::move(localeName)) {}

std::string OVGTKDateFormatService::GetShortDatePattern()
{
    if (shortDatePattern.empty())
        shortDatePattern = NormaliseLocaleDatePattern(ReadLocaleDateFormat(localeName));
    return shortDatePattern;
}

// The C library keeps no long date format of its own; the locale's order of
// day, month and year is written out with the weekday and the month's name.
std::string OVGTKDateFormatService::GetLongDatePattern()
{
    if (longDatePattern.empty()) {
        const std::string shortPattern = GetShortDatePattern();
        const size_t year = shortPattern.find("%Y");
        const size_t month = shortPattern.find("%m");
        const size_t day = shortPattern.find("%d");
        const bool found = year != std::string::npos && month != std::string::npos && day != std::string::npos;
        if (found && year < month && month < day)
            longDatePattern = "%A, %Y %B %d";
        else if (found && day < month && month < year)
            longDatePattern = "%A, %d %B %Y";
        else
            longDatePattern = "%A, %B %d, %Y";
    }
    return longDatePattern;
}

namespace {

// The position of the conversion letter of the directive starting with the "%" at `at`, past
// glibc's flags and field widths ("%-d", "%_m", "%10Y") and the E/O modifiers ("%Ey"); npos when
// the text ends first.
size_t DirectiveLetter(const std::string& format, size_t at)
{
    size_t j = at + 1;
    while (j < format.size() && (format[j] == '-' || format[j] == '_' || format[j] == '0' || format[j] == '^' ||
                                 format[j] == '#' || (format[j] >= '1' && format[j] <= '9')))
        ++j;
    if (j < format.size() && (format[j] == 'E' || format[j] == 'O'))
        ++j;
    return j < format.size() ? j : std::string::npos;
}

}  // namespace

std::string OVGTKDateFormatService::NormaliseLocaleDatePattern(const std::string& format)
{
    std::string out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const size_t j = DirectiveLetter(format, i);
        if (j == std::string::npos) {
            out.append(format, i, std::string::npos);
            break;
        }
        // Century directly followed by the year of the century ("%OC%Oy" in my_MM, lzh_TW and
        // mnw_MM) is one four-digit year, not a century before a year.
        if (format[j] == 'C' && j + 1 < format.size() && format[j + 1] == '%') {
            const size_t year = DirectiveLetter(format, j + 1);
            if (year != std::string::npos && format[year] == 'y') {
                out += "%Y";
                i = year;
                continue;
            }
        }
        switch (format[j]) {
            case 'y':
                out += "%Y";
                break;
            case 'e':
                out += "%d";
                break;
            case 'D':
                out += "%m/%d/%Y";
                break;
            case 'F':
                out += "%Y-%m-%d";
                break;
            case 'h':
                out += "%b";
                break;
            default:
                out += '%';
                out += format[j];
                break;
        }
        i = j;
    }
    return out;
}
