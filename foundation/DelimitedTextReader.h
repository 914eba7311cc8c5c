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

#include <string>
#include <string_view>
#include <vector>

#include "foundation/OVDocumentError.h"

using DelimitedRows = std::vector<std::vector<std::string>>;

// Reads the whole file and parses it with ParseDelimitedText. Failures: code 7 "Could not open
// file for reading: <path>", code 5 "File is not valid UTF-8" (rows untouched), else as
// ParseDelimitedText.
bool ReadDelimitedFile(const std::string& path, const std::string& delimiter, DelimitedRows& rows,
                       OVDocumentError& error);

// Empties rows and parses the text; the first byte of `delimiter` separates fields (an empty
// delimiter separates nothing). Fails with code 6 "Missing delimiter after field: <field>" when a
// closing quote is followed by anything but the delimiter or a line break; the rows completed
// before that field stay.
bool ParseDelimitedText(std::string_view text, const std::string& delimiter, DelimitedRows& rows,
                        OVDocumentError& error);
