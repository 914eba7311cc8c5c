#pragma once

#include <cstdint>
#include <limits>

// 64-bit arithmetic that stops at the limits instead of overflowing. Calendars may hold eras
// of 2^53 years, whose lengths in days or seconds do not fit 64 bits; a saturated length
// stays "longer than anything representable" instead of wrapping into nonsense.
namespace SaturatingMath {

inline int64_t Saturate(bool negative)
{
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

inline int64_t Add(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_add_overflow(a, b, &result)) {
        return Saturate(b < 0);
    }
    return result;
}

inline int64_t Sub(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_sub_overflow(a, b, &result)) {
        return Saturate(b > 0);
    }
    return result;
}

inline int64_t Mul(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_mul_overflow(a, b, &result)) {
        return Saturate((a < 0) != (b < 0));
    }
    return result;
}

// The absolute value; that of INT64_MIN saturates.
inline int64_t Magnitude(int64_t a)
{
    return a < 0 ? Sub(0, a) : a;
}

// Truncating division that never traps: the quotient of a zero divisor is 0, and
// INT64_MIN / -1 saturates.
inline int64_t Div(int64_t a, int64_t b)
{
    if (b == 0) {
        return 0;
    }
    if (b == -1) {
        return a == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -a;
    }
    return a / b;
}

}  // namespace SaturatingMath
