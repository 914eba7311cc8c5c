/*
 * Turns a document range in screen pixels into a page size in whole micrometres, rounding each
 * side up.
 */
#include "export/PdfPageSize.h"

#include <cmath>
#include <limits>

namespace {

// Saturates instead of converting an out-of-range double, which is undefined.
int ToIntSaturated(double value)
{
    // Written as a negation so that NaN, too, gives 0.
    if (!(value > 0))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

}  // namespace

PdfPageSize ComputePdfPageSize(double documentWidth, double documentHeight, double dpiX, double dpiY)
{
    PdfPageSize size;
    // Without a resolution both sides stay 0, and the height gets no extra 400.
    if (dpiX <= 0 || dpiY <= 0)
        return size;
    size.widthMicrometres = ToIntSaturated(std::ceil(documentWidth * 25000.0 / dpiX));
    size.heightMicrometres = ToIntSaturated(std::ceil(documentHeight * 25000.0 / dpiY) + 400);
    return size;
}
