#pragma once

#include <cstdint>

#include "foundation/OVDocumentError.h"

// What the calendar's readers share: the error codes of the JSON and XML readers, and the zero
// date a calendar takes when its source names none.
namespace CalendarReading {

inline constexpr int32_t kJsonErrorCode = 3;
inline constexpr int32_t kXmlErrorCode = 4;
inline constexpr int64_t kDefaultZeroDateTS = 63460972800LL;  // 1 January AD 2012 in the standard calendar

inline void Fail(OVDocumentError& error, int32_t code, const char* message)
{
    error.code = code;
    error.message = message;
}

}  // namespace CalendarReading
