// Reads arbitrary text as a typed date in the default calendar, then steps, picks and locates
// its parts with a caret taken from the input. Nothing may crash, throw or trip a sanitizer, and
// every range reported must lie inside the text it belongs to.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "calendar/OVCalendar.h"

namespace {

#define Check(condition) CheckAt((condition), #condition, __LINE__)

void CheckAt(bool condition, const char* text, int line)
{
    if (!condition) {
        std::fprintf(stderr, "calendar_typed_fuzz.cpp:%d: %s\n", line, text);
        std::abort();
    }
}

void CheckInside(const std::string& text, int32_t start, int32_t length)
{
    Check(length >= 0);
    Check(start >= -1);
    if (start >= 0) {
        Check(static_cast<size_t>(start) + static_cast<size_t>(length) <= text.size());
    }
}

const OVCalendar& Calendar()
{
    static const std::unique_ptr<OVCalendar> calendar = OVCalendar::CreateDefault();
    return *calendar;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the caret (possibly outside the text, up to the ends of its
    // range) and the step.
    const int32_t caret = data[0] == 0x7F   ? INT32_MAX
                          : data[0] == 0x80 ? INT32_MIN
                                            : static_cast<int32_t>(static_cast<int8_t>(data[0]));
    const int32_t delta = static_cast<int8_t>(data[1]);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const OVCalendar& calendar = Calendar();

    for (const bool completion : {true, false}) {
        const TypedDateParse parse = calendar.ParseTypedDate(text, caret, completion);
        Check(!parse.success || parse.found);
        Check(parse.success == !parse.displayText.empty());
        for (const TextRange& range : parse.parts)
            CheckInside(parse.text, range.start, range.length);
        size_t offset = 0;
        for (const TextRange& word : parse.unrecognised) {
            offset += static_cast<size_t>(word.start);
            Check(offset + static_cast<size_t>(word.length) <= parse.text.size() || !parse.success);
            offset += static_cast<size_t>(word.length);
        }
    }
    const TypedPartLocation stepped = calendar.StepTypedPart(text, caret, delta);
    CheckInside(stepped.text, stepped.start, stepped.length);
    const TypedPartLocation picked = calendar.ApplyPickedDate(text, caret, 2019, (delta & 15) - 1, delta >> 2);
    Check(picked.length == 0);
    const TypedPartLocation next = calendar.LocateNextTypedPart(text, caret);
    CheckInside(next.text, next.start, next.length);
    const TypedPartLocation before = calendar.LocateTypedPart(text, caret);
    CheckInside(before.text, before.start, before.length);
    bool ok = false;
    calendar.EndOfTypedPeriod(text, ok);
    return 0;
}
