#pragma once

// Free functions over byte strings (UTF-8 by convention) and, at the edges, UTF-16 text.
// Unless a function says "in place", it takes its text by value or constant reference and
// returns a new text. Positions and lengths are byte counts; "not found" is std::string::npos.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- Case-insensitive comparison and case mapping ----

// Lower-cases byte by byte through the shared locale: the classic locale until the first
// case-insensitive comparison below runs, the user's locale (from the environment) after that.
// Only ASCII bytes change, so UTF-8 text stays UTF-8 whatever the locale's character set.
std::string ToLowerLocale(const std::string& text);
// Upper-cases the ASCII letters a to z only.
std::string ToUpperAscii(const std::string& text);
// The four comparisons lower-case both texts with ToLowerLocale and compare bytes.
bool ContainsIgnoreCase(const std::string& text, const std::string& part);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
size_t FindIgnoreCase(const std::string& text, const std::string& part);
bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix);

// ---- UTF-8 checking and conversion ----

// Every byte outside a well-formed UTF-8 sequence, and every control byte other than tab,
// line feed and carriage return, becomes one "?". The text ends at its first zero byte.
std::string SanitizeUtf8(const std::string& text);
// True when the text (up to its first zero byte) is well-formed UTF-8; bytes 0x01 to 0x7E are
// accepted singly, 0x7F is not.
bool IsValidUtf8(const std::string& text);
// True when SanitizeUtf8 would give the whole text back unchanged: no zero byte, no control byte
// other than tab, line feed and carriage return, no 0x7F, and only well-formed UTF-8 sequences.
bool IsCleanUtf8(const std::string& text);
// The text as an XML file can hold it and the XML reader gives it back: every byte SanitizeUtf8
// replaces becomes "?", and so does a zero byte, where SanitizeUtf8 would end the text.
std::string ToXmlText(const std::string& text);
// UTF-8 to UTF-16 and back; malformed input throws std::range_error("bad conversion").
std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
// Appends the UTF-8 form of a code point (U+10FFFF at most, not a surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

// ---- Splitting, joining and trimming ----

// Cuts at every byte of the delimiter set. With skipEmpty (the default) only the non-empty
// runs between delimiters are returned; without it every piece is kept, so n delimiters give
// n + 1 pieces.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters, bool skipEmpty = true);
// Cuts at the earliest occurrence of any separator (the first listed wins a tie), again and
// again; skipEmpty as for SplitString. Empty separators are ignored.
std::vector<std::string> SplitByStrings(const std::string& text, const std::vector<std::string>& separators,
                                        bool skipEmpty = true);
// Position and length of the earliest separator; (text.size(), 0) when none occurs.
std::pair<size_t, size_t> FindFirstOfStrings(const std::string& text, const std::vector<std::string>& separators);
// The non-empty lines of a text, cut at line feeds and carriage returns.
std::vector<std::string> SplitLines(const std::string& text);
std::string JoinStrings(const std::vector<std::string>& items, const std::string& separator);
void TrimLeft(std::string& text, const std::string& characters);
void TrimRight(std::string& text, const std::string& characters);
std::string TrimCopy(const std::string& text, const std::string& characters);
// Returns the part before the first delimiter byte and removes it from source, which then
// starts with the delimiter; without a delimiter returns everything and empties source.
std::string TakeUntil(std::string& source, const std::string& delimiters);
// Drops prefix.size() bytes from the front of text without comparing them.
void ErasePrefixLength(std::string& text, const std::string& prefix);
bool ContainsAnyOf(const std::string& text, const std::string& characters);
// Replaces every occurrence left to right, without overlaps and without rescanning the
// inserted text; an empty `from` changes nothing.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// ---- Escaping ----

std::string XmlEscape(const std::string& text);
std::string XmlUnescape(const std::string& text);
// For a text placed between apostrophes in a script call into the page: one trailing line
// feed is dropped, then backslash, apostrophe, double quote, line feed and carriage return are
// escaped (and U+2028/U+2029, which older script engines take for line breaks). Every other
// character, "?" included, is kept.
std::string EscapeForScript(const std::string& text);
void EscapeForScriptInPlace(std::string& text);
std::string EscapeParentheses(const std::string& text);
std::string UnescapeParentheses(const std::string& text);
std::string EscapeCsvField(const std::string& text);
std::string NormalizePathSeparators(const std::string& text);

// ---- Hexadecimal digits ----

// Upper-case hexadecimal digits by value.
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
// Returned by HexDigitValue for a character that is not a hexadecimal digit.
inline constexpr uint8_t kNotHexDigit = 255;

namespace TextUtilsDetail {
// A table rather than comparisons: ids mix digits and letters at random, and the branches of a
// comparison chain mispredict on every other character.
constexpr std::array<uint8_t, 256> MakeHexDigitTable()
{
    std::array<uint8_t, 256> table{};
    table.fill(kNotHexDigit);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<uint8_t>(c - 'a' + 10);
    return table;
}
inline constexpr std::array<uint8_t, 256> kHexDigitTable = MakeHexDigitTable();
}  // namespace TextUtilsDetail

// The value of a hexadecimal digit (either case), or kNotHexDigit.
constexpr uint8_t HexDigitValue(char c)
{
    return TextUtilsDetail::kHexDigitTable[static_cast<unsigned char>(c)];
}

// ---- Percent-encoding and base64 ----

// Copies ASCII letters and digits; every other byte becomes %XY (upper-case hexadecimal).
std::string UrlEncode(const std::string& text);
// %XY with two hexadecimal digits (either case) becomes one byte; everything else is copied.
std::string UrlDecode(const std::string& text);
// Standard base64 (RFC 4648, "=" padding, no line breaks) in a newly allocated zero-terminated
// buffer; `length` receives the text's length (without the terminator). When the buffer cannot
// be allocated it prints two error lines to standard output and returns null (length 0).
std::unique_ptr<char[]> Base64EncodeBytes(const void* bytes, size_t count, size_t& length);
// Base64 of the text's bytes; the empty text when the output cannot be allocated.
std::string Base64Encode(const std::string& text);
// Appends the base64 of count bytes to out, so a caller can build a script call around the
// data, or reuse one buffer across calls, without another copy. When the output cannot be
// allocated it prints the same two lines, leaves out unchanged and returns false. The bytes
// must not lie inside out.
bool Base64EncodeAppend(std::string& out, const void* bytes, size_t count);

// ---- Path parts ("/" and "\" are both separators) ----

// Text after the last "." anywhere in the path; empty when there is none.
std::string GetFileExtension(const std::string& path);
// Text after the last separator; the path itself when it has none.
std::string GetFileName(const std::string& path);
// File name up to its last "."; a path without separator is returned unchanged.
std::string GetFileStem(const std::string& path);
// Text before the last separator; the path itself when it has none.
std::string GetDirectory(const std::string& path);
// Whether a name from a document or a page stays one step of a path wherever it is put: not
// empty, not beginning with "." (no "." or ".." step, no hidden file), and without "/", "\",
// ":" or control characters (below 0x20, and 0x7F).
bool IsPlainName(const std::string& name);

// ---- URL schemes and regular expressions ----

// The text starts with one or more word characters followed by "://".
bool HasUrlScheme(const std::string& text);
// The lower-cased word before the first "://" that follows a word character, or empty.
std::string GetUrlScheme(const std::string& text);
// Removes every "<word characters>://".
std::string StripUrlScheme(const std::string& text);
// Removes every character of "-[]{}()*+?.,\^$|#" so a name can be placed in a pattern literally.
std::string StripRegexMetacharacters(const std::string& text);
// Compiles the ECMAScript-style pattern and reports whether it matches anywhere in the text;
// a pattern that does not compile matches nothing.
bool RegexSearch(const std::string& text, const std::string& pattern);

// ---- Numbers and ordering ----

std::string IntToString(int32_t value);
// "%02d" for values of 0 and above, "%03d" below 0 (-5 gives "-05").
std::string FormatTwoDigits(int32_t value);
std::string FormatTwoDigitsInt64(int64_t value);
// SplitString, then each piece read as a decimal integer (leading white space and a sign
// allowed, trailing text ignored). Throws std::invalid_argument for a piece without digits and
// std::out_of_range for a value outside 32 bits.
std::vector<int32_t> ParseIntList(const std::string& text, const std::string& delimiters);
// Orders dotted numbers part by part ("1.2" before "1.10", "1" before "1.1"); a part without
// digits counts as 0. Negative, zero or positive.
int CompareOutlineNumbers(const std::string& a, const std::string& b);
