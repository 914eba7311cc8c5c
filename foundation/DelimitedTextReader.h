#pragma once

// Comma- and tab-separated text read into rows of fields, for the delimited import and the case
// import. The delimiter is one byte chosen by the caller; quoting follows the usual spreadsheet
// rules (a double quote opens a field, two double quotes inside it stand for one). The text is
// taken as it stands: a byte-order mark stays part of the first field.
//
// Consequences callers see: CR, LF and CR LF all end a row and blank lines give no row; spaces
// and tabs before a field are dropped (unless the tab is the delimiter), those inside or after an
// unquoted field stay; a line ending in a delimiter has a final empty field, except at the very
// end of the text; a quoted field still open at the end of the text keeps what was read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/OVDocumentError.h"

using DelimitedRows = std::vector<std::vector<std::string>>;

// What a delimited file may hold; past any of these it is refused with code 7 before it can fill
// memory. Each lies beyond what a person's table for a timeline reaches: the common spreadsheet
// programs hold at most 32,767 characters in a cell and 18,278 columns, a timeline of 200,000
// events is twice the largest one the program is measured with, and 256 MiB is 20,000 rows with
// a note of 12,000 characters on each.
constexpr uint64_t kDelimitedFileLimit = uint64_t{256} << 20;
constexpr size_t kDelimitedFieldLimit = size_t{1} << 20;
constexpr size_t kDelimitedColumnLimit = 20000;
constexpr size_t kDelimitedRowLimit = 200000;

// Reads the whole file and parses it with ParseDelimitedText. Failures: code 7 "Could not open
// file for reading: <path>", code 7 "File is too large to read: <path>" past kDelimitedFileLimit,
// code 5 "File is not valid UTF-8" (rows untouched), else as ParseDelimitedText.
bool ReadDelimitedFile(const std::string& path, const std::string& delimiter, DelimitedRows& rows,
                       OVDocumentError& error);

// Empties rows and parses the text; the first byte of `delimiter` separates fields (an empty
// delimiter separates nothing). Fails with code 6 "Missing delimiter after field: <field>" when a
// closing quote is followed by anything but the delimiter or a line break, and with code 7 past
// a limit: "Field is too long to read in row <n>", "Too many fields to read in row <n>", "Too
// many rows to read" (rows counted from 1). The rows completed before the failure stay.
bool ParseDelimitedText(std::string_view text, const std::string& delimiter, DelimitedRows& rows,
                        OVDocumentError& error);

// The same parse handing each row to `onRow` as it is completed (the row may be changed or moved
// from), so that no more than one row is held at a time.
bool ParseDelimitedText(std::string_view text, const std::string& delimiter,
                        const std::function<void(std::vector<std::string>&)>& onRow, OVDocumentError& error);

// A delimited file checked whole, whose rows are then handed out one at a time: an import holds
// the file's text and one row, where the rows of a large file held at once took several times the
// file's size.
class DelimitedTextReader {
public:
    // Reads and checks the file as ReadDelimitedFile does, counting its rows and keeping the first.
    bool Read(const std::string& path, const std::string& delimiter, OVDocumentError& error);

    size_t GetRowCount() const { return rowCount; }
    // Empty when the file has no rows.
    const std::vector<std::string>& GetFirstRow() const { return firstRow; }

    // Hands the rows of the file read to `onRow` in order from row `from` (counted from 0); the row
    // may be changed or moved from.
    void ForEachRow(size_t from, const std::function<void(std::vector<std::string>&)>& onRow) const;

private:
    std::string text;
    std::string delimiter;
    size_t rowCount = 0;
    std::vector<std::string> firstRow;
};
