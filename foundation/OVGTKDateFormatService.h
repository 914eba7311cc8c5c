#pragma once

#include <string>

#include "foundation/DateFormatService.h"

// The date-format service on Linux: the C library's date format of the user's
// LC_TIME locale, which is already in "%" form.
class OVGTKDateFormatService : public DateFormatService {
public:
    // localeName names the LC_TIME locale to read ("de_DE.UTF-8"); empty means
    // the user's, from LC_ALL, LC_TIME and LANG. A locale that cannot be
    // loaded reads as the C locale.
    explicit OVGTKDateFormatService(std::string localeName = {});

    std::string GetShortDatePattern() override;
    std::string GetLongDatePattern() override;

    // Brings a C-library date format to the directives the calendar and the
    // page write dates with: flags and E/O modifiers dropped, two-digit and
    // era years as "%Y", "%e" as "%d", "%D" and "%F" spelled out.
    static std::string NormaliseLocaleDatePattern(const std::string& format);

private:
    std::string localeName;
    std::string shortDatePattern;
    std::string longDatePattern;
};
