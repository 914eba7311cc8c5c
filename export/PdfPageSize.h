#pragma once

// The PDF page in micrometres for a document range in screen pixels. 25000 (not 25400)
// micrometres per inch and 400 micrometres more on the height keep page sizes equal to the ones
// earlier versions wrote for the same range.
struct PdfPageSize {
    int widthMicrometres = 0;
    int heightMicrometres = 0;
};

PdfPageSize ComputePdfPageSize(double documentWidth, double documentHeight, double dpiX, double dpiY);
