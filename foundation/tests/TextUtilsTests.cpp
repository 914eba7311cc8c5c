/*
 * Checks the text helpers for case folding, UTF-8, splitting, escaping, encodings, paths, URLs and
 * numbers, largely through tables of inputs and expected results walked in a loop. Where an
 * independent tool can produce the answer, its output is the yardstick: iconv for UTF-16, node for
 * script literals, base64 for Base64Encode. Those tests write their input into a TempDir, run the
 * tool through RunShell and compare what it printed. Random inputs come from generators with fixed
 * seeds, so a failing case returns on the next run. The locale check changes LC_ALL for the whole
 * process and has to restore it, because a later test reads the environment.
 */
#include "foundation/TextUtils.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// ---- Helpers for the outside oracles (coreutils, iconv, node) ----

class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/orvel-textutils-XXXXXX";
        const char* made = ::mkdtemp(templ);
        // On failure path stays empty. Tests assert that Path() is not empty before they call
        // File(), which would otherwise name files directly under the root directory.
        if (made != nullptr)
            path = made;
    }
    // Also runs when a failed ASSERT returns early from a test body, since the tests hold the
    // directory as a local variable.
    ~TempDir()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// Replaces any file already at that path, which lets a loop reuse one file name. The stream is
// closed on return, so the bytes are on hand for a command started right afterwards.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; returns its exit status and standard output.
int RunShell(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[65536];
    size_t got = 0;
    // Appending by byte count keeps zero bytes. UTF-16 output needs this, because every ASCII
    // character in it carries one.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    // This is the status as pclose gives it, not the bare exit code: on Linux a command that exits
    // with 1 yields 256. Callers compare it only with zero.
    return ::pclose(pipe);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes are read as unsigned char because a plain char may be negative, and c >> 4 would
    // then index before the digit table. The byte 0xC3 gives "c3", the same lower-case form node
    // prints.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string RandomBytes(std::mt19937& rng, size_t length)
{
    // The distribution draws int and casts, since the standard does not allow character types as
    // its result type. Zero bytes occur too, so the result has to be handled by its length.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(length, '\0');
    for (char& c : out)
        c = static_cast<char>(byte(rng));
    return out;
}

// ---- Case ----

TEST(TextCase, ComparisonsIgnoreAsciiCaseOnly)
{
    struct Case {
        const char* text;
        const char* part;
        bool equals, contains, startsWith;
        size_t find;
    };
    // An empty part is found at offset 0 and counts as a prefix, but equals only an empty text.
    // "WORLD" is found in "Hello World" at 6, so it is contained without being a prefix. Where
    // nothing is found, find is npos and the three flags are false.
    const Case kCases[] = {
        {"Hello World", "hello world", true, true, true, 0},
        {"Hello World", "WORLD", false, true, false, 6},
        {"Hello", "", false, true, true, 0},
        {"", "", true, true, true, 0},
        {"abc", "abcd", false, false, false, std::string::npos},
        {"Who?", "WHO?", true, true, true, 0},
        // Multi-byte characters are compared as bytes, never case-folded.
        {"\xC3\x84rger", "\xC3\xA4rger", false, false, false, std::string::npos},
        {"\xC3\x84rger", "\xC3\x84RGER", true, true, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.part);
        EXPECT_EQ(EqualsIgnoreCase(c.text, c.part), c.equals);
        EXPECT_EQ(ContainsIgnoreCase(c.text, c.part), c.contains);
        EXPECT_EQ(StartsWithIgnoreCase(c.text, c.part), c.startsWith);
        EXPECT_EQ(FindIgnoreCase(c.text, c.part), c.find);
    }
}

// Under a locale whose character set is not UTF-8 (de_DE is ISO-8859-1) the locale's byte table
// would lower the lead byte of "\xC3\x84" to 0xE3; texts are UTF-8 whatever the character set.
// The locale is read once per process, so the check runs in a fresh one started under it.
TEST(TextCase, MappingKeepsUtf8UnderALocaleOfAnotherCharacterSet)
{
    // This only probes whether the locale is installed and does not switch the process to it.
    // Without the probe the child could run under another locale and pass without having tested
    // anything.
    locale_t latin1 = newlocale(LC_ALL_MASK, "de_DE", static_cast<locale_t>(0));
    if (latin1 == static_cast<locale_t>(0))
        GTEST_SKIP() << "the locale de_DE (ISO-8859-1) is not installed";
    freelocale(latin1);
    const char* previous = std::getenv("LC_ALL");
    // The value is copied because the setenv call below may invalidate the string getenv returned.
    // After that, previous serves only to tell an unset variable from a set one.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("LC_ALL", "de_DE", 1);
    // The threadsafe style starts the test binary anew, so the child goes through start-up with
    // the changed LC_ALL. A plain fork would inherit a process that has already read its locale.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can hand back only its exit status, so the four results are folded into it: 0 when
    // all hold, 1 otherwise. The expected offset 2 counts bytes, since "Gr" takes two and the
    // multi-byte letter starts right after it.
    EXPECT_EXIT(
        {
            const bool ignored = EqualsIgnoreCase("\xC3\x84RGER", "\xC3\x84rger");
            const bool mapped = ToLowerLocale("MiXeD \xC3\x84\xC3\x96 I") == "mixed \xC3\x84\xC3\x96 i";
            const bool found = FindIgnoreCase("Gr\xC3\xBC\xC3\x9F GOTT", "\xC3\xBC\xC3\x9F g") == 2;
            const bool distinct = !EqualsIgnoreCase("\xC3\xA4", "\xC3\x84");  // only ASCII letters fold
            std::exit(ignored && mapped && found && distinct ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // An unset variable is removed again instead of being left as an empty one. If de_DE stayed
    // behind, TheEnvironmentsLocaleIsInEffect would build its reference locale from the wrong
    // name.
    if (previous != nullptr)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

// Every test program starts under the locale the environment names, as the program does, so the
// run under a comma-decimal locale really runs under it.
TEST(TestLocale, TheEnvironmentsLocaleIsInEffect)
{
    // The empty name builds a second locale from the environment variables, independent of the
    // process's global one. The checks below compare the two, so they fail if start-up did not
    // adopt an environment locale with a different decimal point or character set.
    locale_t fromEnvironment = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    ASSERT_NE(fromEnvironment, static_cast<locale_t>(0));
    EXPECT_STREQ(std::localeconv()->decimal_point, nl_langinfo_l(RADIXCHAR, fromEnvironment));
    EXPECT_STREQ(nl_langinfo(CODESET), nl_langinfo_l(CODESET, fromEnvironment));
    // Released only after the comparisons, because the strings from nl_langinfo_l belong to this
    // locale object.
    freelocale(fromEnvironment);
    const char* lcAll = std::getenv("LC_ALL");
    // rfind with position 0 is a prefix test, so de_DE.UTF-8 counts as well. The comma is a fixed
    // expectation beside the checks above, which take both sides from the system.
    if (lcAll != nullptr && std::string(lcAll).rfind("de_DE", 0) == 0) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
}

TEST(TextCase, MappingFunctions)
{
    // The two bytes of the accented letter come back unchanged in both directions: C3 84 is not
    // lowered to C3 A4, nor is C3 A4 raised to C3 84.
    EXPECT_EQ(ToLowerLocale("MiXeD 123 \xC3\x84"), "mixed 123 \xC3\x84");
    EXPECT_EQ(ToUpperAscii("mixed 123 \xC3\xA4 z"), "MIXED 123 \xC3\xA4 Z");
}

// ---- UTF-8 ----

TEST(Utf8, SanitizeReplacesEachRejectedByte)
{
    struct Case {
        std::string in, out;
    };
    // Each rejected byte becomes one question mark, so up to the first zero byte the text keeps
    // its length. In E2 82 41, the lead byte wants two continuation bytes and finds only one, so
    // E2 and 82 are each replaced and the A survives. That literal is written in two parts because
    // "\x82A" would be read as a single hex escape. Tab, line feed and carriage return pass, other
    // control characters such as 0x01 do not.
    const Case kCases[] = {
        {"\x41\x7F\x42", "A?B"},
        {"\xC0\x80", "??"},
        {"\xED\xA0\x80", "???"},           // encoded surrogate
        {"\xF4\x90\x80\x80", "????"},      // above U+10FFFF
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},  // euro sign
        {"\t\n\r", "\t\n\r"},
        {"\x01", "?"},
        {"\xE2\x82"
         "A",
         "??A"},        // truncated, then examined afresh
        {"\xC2", "?"},  // truncated at the end of the text
        {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},
        {"\xF5\x80", "??"},
        {std::string("ab\0cd", 5), "ab"},  // the text ends at its first zero byte
        {"who?", "who?"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Hex(c.in));
        EXPECT_EQ(Hex(SanitizeUtf8(c.in)), Hex(c.out));
    }
}

TEST(Utf8, Validity)
{
    struct Case {
        std::string text;
        bool valid;
    };
    // The rule differs from SanitizeUtf8 for control characters: 0x01 is valid here although
    // sanitizing replaces it, while 0x7F is refused by both. A text that passes this check can
    // therefore still be changed by sanitizing. E0 9F 80 would decode to U+07C0, which fits in two
    // bytes, hence the overlong form is refused.
    const Case kCases[] = {
        {"\x01", true},
        {"\x7F", false},
        {"\xC2\xA9", true},
        {"\xC2", false},
        {"\xF0\x9F\x98\x80", true},
        {"\xE0\x9F\x80", false},  // overlong three-byte form
        {"\xED\x9F\xBF", true},   // U+D7FF, just below the surrogates
        {"\xEF\xBF\xBF", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\x80", false},
        {std::string("ok\0\xFF", 4), true},  // nothing after a zero byte is examined
        {"", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Hex(c.text));
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

// Mixed scripts, every encoded length, and a character outside the basic plane.
const char kMixedSample[] =
    "Plain ASCII, Latin-1 \xC3\xA9\xC3\xB1\xC3\x9F, Greek \xCE\xB1\xCE\xB2\xCE\xB3, Cyrillic "
    "\xD0\x96\xD1\x83\xD0\xBA, Hebrew \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D, CJK \xE6\x97\xA5\xE6\x9C\xAC"
    "\xE8\xAA\x9E, emoji \xF0\x9F\x98\x80\xF0\x9F\x8E\x89, math \xF0\x9D\x90\x80, U+2028 "
    "\xE2\x80\xA8 U+FFFD \xEF\xBF\xBD end?\n";

TEST(Utf8, WideConversionAgreesWithIconv)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string sample = kMixedSample;
    WriteBytes(dir.File("sample.txt"), sample);
    std::string utf16;
    // The byte order is named explicitly because plain UTF-16 would let iconv put a byte order
    // mark in front, and the comparison would then be off by one unit.
    ASSERT_EQ(RunShell("iconv -f UTF-8 -t UTF-16LE '" + dir.File("sample.txt") + "'", utf16), 0);

    const std::u16string wide = Utf8ToWide(sample);
    std::string wideBytes;
    // Units are laid out low byte first to match UTF-16LE. The emoji U+1F600 becomes the units
    // D83D DE00 and so the bytes 3D D8 00 DE.
    for (char16_t unit : wide) {
        wideBytes.push_back(static_cast<char>(unit & 0xFF));
        wideBytes.push_back(static_cast<char>(unit >> 8));
    }
    EXPECT_EQ(Hex(wideBytes), Hex(utf16));

    std::u16string fromIconv;
    // Without the unsigned casts a byte of 0x80 or more would be sign-extended: E9 05 would give
    // FFE9 instead of 05E9.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2)
        fromIconv.push_back(static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                                  (static_cast<unsigned char>(utf16[i + 1]) << 8)));
    // The way back starts from iconv's units and not from Utf8ToWide's result, so matching
    // mistakes in the two functions cannot cancel out.
    EXPECT_EQ(WideToUtf8(fromIconv), sample);
}

TEST(Utf8, MalformedInputIsNotConverted)
{
    // Each of these is refused by iconv as well; the conversion throws instead of guessing.
    const std::string kInvalid[] = {
        "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ok\xE2\x82", "\x80", "a\xFFz",
    };
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    for (const std::string& text : kInvalid) {
        SCOPED_TRACE(Hex(text));
        WriteBytes(dir.File("bad.txt"), text);
        std::string ignored;
        EXPECT_NE(RunShell("iconv -f UTF-8 -t UTF-16LE '" + dir.File("bad.txt") + "' 2>/dev/null", ignored), 0);
        // The valid start of "ok\xE2\x82" does not rescue it: one bad sequence anywhere makes the
        // whole call throw.
        EXPECT_THROW(Utf8ToWide(text), std::range_error);
    }
    // The three ways a surrogate can lack its partner: a high one at the end of the text, a low
    // one with no high one before it, and a high one followed by an ordinary character.
    const std::u16string kBadWide[] = {
        std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDC00)) + u"x",
        u"x" + std::u16string(1, char16_t(0xD83D)) + u"y",
    };
    for (const std::u16string& wide : kBadWide)
        EXPECT_THROW(WideToUtf8(wide), std::range_error);
    // A zero byte and 0x7F are ordinary characters for the conversion.
    EXPECT_EQ(Utf8ToWide(std::string("a\0\x7F", 3)), std::u16string(u"a\0\x7F", 3));
}

// ---- Splitting, joining, trimming ----

TEST(TextSplit, SplitString)
{
    struct Case {
        const char* text;
        const char* delimiters;
        Strings skipping, keeping;
    };
    // Each character of delimiters separates on its own, and empty pieces are skipped unless the
    // third argument is false. ",a,,b," has four commas and so five pieces, of which three are
    // empty and two remain when skipping. An empty text is one empty piece when keeping and none
    // when skipping.
    const Case kCases[] = {
        {",a,,b,", ",", {"a", "b"}, {"", "a", "", "b", ""}},
        {"", ",", {}, {""}},
        {"abc", "", {"abc"}, {"abc"}},
        {"1.2;3", ".;", {"1", "2", "3"}, {"1", "2", "3"}},
        {",,,", ",", {}, {"", "", "", ""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitString(c.text, c.delimiters), c.skipping);
        EXPECT_EQ(SplitString(c.text, c.delimiters, false), c.keeping);
    }
}

TEST(TextSplit, SplitByStringsAndLines)
{
    struct Case {
        const char* text;
        Strings separators;
        Strings pieces;
    };
    // Here each separator is a whole string. With "-" listed first, "a--b-c" is cut at both
    // hyphens and the empty piece between them is dropped; with "--" first there is no such piece.
    // The results agree only because empty pieces are skipped by default.
    const Case kCases[] = {
        {"a--b-c", {"-", "--"}, {"a", "b", "c"}},  // the earliest, first listed wins
        {"a--b-c", {"--", "-"}, {"a", "b", "c"}},
        {"x<>y<>", {"<>"}, {"x", "y"}},
        {"one, two\nthree", {"\n", ","}, {"one", " two", "three"}},
        {"abc", {}, {"abc"}},
        {"abc", {""}, {"abc"}},  // an empty separator never matches
        {"", {","}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitByStrings(c.text, c.separators), c.pieces);
    }
    EXPECT_EQ(SplitByStrings("a,,b", {","}, false), (Strings{"a", "", "b"}));

    // The pair holds the position and the length of the match, so at position 1 the listing order
    // decides between length 1 and 2. When nothing matches, the position is the text's length and
    // the match length is 0.
    EXPECT_EQ(FindFirstOfStrings("a--b", {"-", "--"}), (std::pair<size_t, size_t>{1, 1}));
    EXPECT_EQ(FindFirstOfStrings("a--b", {"--", "-"}), (std::pair<size_t, size_t>{1, 2}));
    EXPECT_EQ(FindFirstOfStrings("abc", {"x"}), (std::pair<size_t, size_t>{3, 0}));

    EXPECT_EQ(SplitLines("a\r\n\r\nb"), (Strings{"a", "b"}));
    // "?" is ordinary text: a tag "who?" stays one line.
    EXPECT_EQ(SplitLines("who?\nWhat if? yes\r"), (Strings{"who?", "What if? yes"}));
}

TEST(TextSplit, SplitByStringsStaysLinearOnLongText)
{
    // One separator occurs everywhere, the other never: a rescan per piece would be quadratic.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "ab\n";
    // The last line feed leaves an empty piece that is dropped, so the count is exactly the number
    // of repeats. No time limit is asserted; searching for the absent "\r\n" from every piece to
    // the end would show as a very long run.
    EXPECT_EQ(SplitByStrings(text, {"\r\n", "\n"}).size(), 200000u);
}

TEST(TextSplit, JoinTrimTakeErase)
{
    EXPECT_EQ(JoinStrings({"x", "y", "z"}, ", "), "x, y, z");
    EXPECT_EQ(JoinStrings({}, ", "), "");
    EXPECT_EQ(JoinStrings({"only"}, ", "), "only");

    struct TrimCase {
        const char* text;
        const char* set;
        const char *left, *right, *both;
    };
    // The set is a list of characters, so " \t" trims blanks and tabs in any mixture, and an empty
    // set trims nothing. Inner blanks stay. TrimLeft and TrimRight change their argument, whereas
    // TrimCopy returns a new text.
    const TrimCase kTrims[] = {
        {"  a b  ", " ", "a b  ", "  a b", "a b"},
        {" \t ", " \t", "", "", ""},
        {"xyx", "", "xyx", "xyx", "xyx"},
        {"", " ", "", "", ""},
    };
    for (const TrimCase& c : kTrims) {
        SCOPED_TRACE(c.text);
        std::string left = c.text, right = c.text;
        TrimLeft(left, c.set);
        TrimRight(right, c.set);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(TrimCopy(c.text, c.set), c.both);
    }

    std::string source = "key=value";
    // The stop character stays at the front of source, so a caller has to remove it before taking
    // the next part. When no stop character is found, the whole text is taken and source ends up
    // empty.
    EXPECT_EQ(TakeUntil(source, "=:"), "key");
    EXPECT_EQ(source, "=value");
    EXPECT_EQ(TakeUntil(source, ";"), "=value");
    EXPECT_EQ(source, "");

    std::string text = "file:///x";
    ErasePrefixLength(text, "http://");  // counts bytes, does not compare them
    EXPECT_EQ(text, "/x");
    ErasePrefixLength(text, "longer than the text");
    EXPECT_EQ(text, "");

    EXPECT_TRUE(ContainsAnyOf("a/b", "\\/"));
    EXPECT_FALSE(ContainsAnyOf("ab", "\\/"));
    EXPECT_FALSE(ContainsAnyOf("ab", ""));
}

TEST(TextSplit, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    // The scan runs from the left: in "aaa" the first two letters become "b" and the third is left
    // over, giving "ba". If inserted text were scanned again, replacing "b" with "bb" would never
    // end. An empty search text changes nothing.
    const Case kCases[] = {
        {"aaa", "aa", "b", "ba"},    // no overlaps
        {"abc", "b", "bb", "abbc"},  // inserted text is not scanned again
        {"abc", "", "x", "abc"},    {"a.b.c", ".", "", "abc"}, {"", "a", "b", ""}, {"xyz", "q", "r", "xyz"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.result);
    }
}

// ---- Escaping ----

TEST(TextEscape, Table)
{
    struct Case {
        std::string (*function)(const std::string&);
        const char* in;
        const char* out;
    };
    const Case kCases[] = {
        {XmlEscape, "a<b & \"c\" 'd'>", "a&lt;b &amp; &quot;c&quot; 'd'&gt;"},
        {XmlUnescape, "&amp;lt;", "&lt;"},
        {XmlUnescape, "&lt;&gt;&quot;&amp;&apos;&", "<>\"&&apos;&"},
        {XmlUnescape, "&&lt;", "&<"},
        {EscapeForScript, "it's\n", "it\\'s"},
        {EscapeForScript, "a\nb\n\n", "a\\nb\\n"},
        {EscapeForScript, "C:\\x \"q\"\r", "C:\\\\x \\\"q\\\"\\r"},
        {EscapeForScript, "who? what if?", "who? what if?"},
        {EscapeForScript, "line\xE2\x80\xA8par\xE2\x80\xA9", "line\\u2028par\\u2029"},
        {EscapeForScript, "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {EscapeForScript, "0123456789abcdefghijklmnopqrstuvwxyz\n", "0123456789abcdefghijklmnopqrstuvwxyz"},
        {EscapeForScript, "0123456789abcd\xE2\x80\xA8\"rest of a long line",
         "0123456789abcd\\u2028\\\"rest of a long line"},
        {EscapeForScript, "0123456789abcdef\xE2\x80", "0123456789abcdef\xE2\x80"},
        {EscapeParentheses, "f(x)", "f&#40;x&#41;"},
        {UnescapeParentheses, "f&#40;x&#41;", "f(x)"},
        {EscapeCsvField, "say \"hi\"\tnow", "say \"\"hi\"\"\\tnow"},
        {NormalizePathSeparators, "C:\\a\\b/c", "C:/a/b/c"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.function(c.in), c.out);
    }
    std::string inPlace = "it's\n";
    EscapeForScriptInPlace(inPlace);
    EXPECT_EQ(inPlace, "it\\'s");
}

// Random valid UTF-8 text built from the pieces that break string literals.
std::string RandomScriptText(std::mt19937& rng)
{
    static const char* const kPieces[] = {
        "a",
        "Z",
        " ",
        "'",
        "\"",
        "\\",
        "\n",
        "\r",
        "\r\n",
        "?",
        "??",
        "\t",
        "\x01",
        "\x7F",
        "\xE2\x80\xA8",
        "\xE2\x80\xA9",
        "\xC3\xA9",
        "\xE6\x97\xA5",
        "\xF0\x9F\x98\x80",
        "\\n",
        "\\u0041",
        "\\x41",
        "\\0",
        "0",
        "${x}",
        "`",
        "</script>",
        "//",
        "/*",
        "\xE2\x82\xAC",
        "\xEF\xBB\xBF",
    };
    // Up to a few hundred bytes, so escapes and separators fall across 16-byte block edges.
    std::uniform_int_distribution<size_t> count(0, 60);
    // Both ends of the distribution are included, so the upper bound is the last index and not the
    // count.
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
    std::string text;
    for (size_t n = count(rng); n > 0; --n)
        text += kPieces[pick(rng)];
    return text;
}

TEST(TextEscape, ScriptLiteralGivesBackTheTextInNode)
{
    std::mt19937 rng(20240611);
    std::vector<std::string> texts = {"", "\n", "it's\n", "\n\n", "who?", "What if?\r\n"};
    // A separator straddling the edge of a 16-byte block, and one cut short at the end.
    for (size_t before = 12; before <= 17; ++before) {
        // With 14 or 15 letters in front, the three-byte separator crosses offset 16; with 12, 13,
        // 16 or 17 it lies wholly on one side.
        texts.push_back(std::string(before, 'a') + "\xE2\x80\xA8" + std::string(20, 'b') + "'");
        // The quotes double in length when escaped, which shifts output against input. The euro
        // sign right after the separator starts with the same byte, and the closing run of
        // backslashes would swallow the literal's end quote if one were left single.
        texts.push_back(std::string(before, '"') + "\xE2\x80\xA9\xE2\x82\xAC" + std::string(before, '\\'));
    }
    while (texts.size() < 400)
        texts.push_back(RandomScriptText(rng));
    // Long texts, whose escaped form is written and appended in several pieces.
    for (int i = 0; i < 3; ++i) {
        std::string text;
        // The filler grows from 0 to 40 to 80 plain characters between the random parts, so long
        // runs without anything to escape are covered too.
        while (text.size() < 50000)
            text += RandomScriptText(rng) + std::string(size_t(i) * 40, 'x');
        texts.push_back(text);
    }

    // One script with every literal; node prints the UTF-8 bytes of each value in hex.
    std::string script = "'use strict';\nconst values = [\n";
    // EscapeForScript yields only the inside of a literal; the surrounding quotes have to be added
    // by its caller.
    for (const std::string& text : texts)
        script += "  '" + EscapeForScript(text) + "',\n";
    script += "];\nfor (const v of values) console.log(Buffer.from(v, 'utf8').toString('hex'));\n";

    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    WriteBytes(dir.File("literals.js"), script);
    std::string output;
    // Without node the shell reports a non-zero status, so the test fails here and is not skipped.
    ASSERT_EQ(RunShell("node '" + dir.File("literals.js") + "'", output), 0) << script;

    // Empty lines are kept because an empty value prints one; dropping it would shift later lines
    // against texts. The last line feed adds one extra empty piece, hence the check for at least
    // as many lines.
    const Strings lines = SplitString(output, "\n", false);
    ASSERT_GE(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string expected = texts[i];
        if (!expected.empty() && expected.back() == '\n')
            expected.pop_back();  // one final line feed is dropped by design
        EXPECT_EQ(lines[i], Hex(expected)) << "case " << i << ": " << EscapeForScript(texts[i]);
    }
}

// ---- Percent-encoding and base64 ----

TEST(TextEncode, UrlEncoding)
{
    struct Case {
        const char* in;
        const char* encoded;
    };
    // Even "-", "_", "." and "~" are encoded, with upper-case hex digits. Multi-byte characters
    // are encoded byte by byte.
    const Case kCases[] = {
        {"a b-c", "a%20b%2Dc"}, {"_.~", "%5F%2E%7E"}, {"\xC3\xA9", "%C3%A9"}, {"AZaz09", "AZaz09"}, {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(UrlEncode(c.in), c.encoded);
        EXPECT_EQ(UrlDecode(c.encoded), c.in);
    }
    struct DecodeCase {
        const char* in;
        const char* out;
    };
    // A percent sign without two hex digits after it stays as it is, and the scan goes on with the
    // next character. In "%%41" the first sign is followed by "%4", so it is kept, and "%41" then
    // gives A. A plus sign is not turned into a blank.
    const DecodeCase kDecodes[] = {
        {"%41%4", "A%4"}, {"%zz", "%zz"}, {"%", "%"}, {"%4a%4A", "JJ"}, {"a+b", "a+b"}, {"%%41", "%A"},
    };
    for (const DecodeCase& c : kDecodes) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(UrlDecode(c.in), c.out);
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(UrlDecode(UrlEncode(all)), all);
}

TEST(TextEncode, Base64AgreesWithCoreutils)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Three bytes fill four characters; a remainder of two bytes ends in one "=", a remainder of
    // one byte in two.
    const Case kKnown[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
    for (const Case& c : kKnown)
        EXPECT_EQ(Base64Encode(c.in), c.out);

    std::mt19937 rng(7);
    std::vector<std::string> inputs;
    // Lengths 0 to 47 pass through every remainder of 3 and of 12 several times, so each kind of
    // padding and each leftover of a 12-byte step occurs.
    for (size_t length = 0; length < 48; ++length)
        inputs.push_back(RandomBytes(rng, length));
    // Around the encoder's 3 KB chunk and 12-byte steps, and a long run.
    for (size_t length : {3071u, 3072u, 3073u, 3074u, 4095u, 4096u, 4097u, 100000u})
        inputs.push_back(RandomBytes(rng, length));

    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    for (size_t i = 0; i < inputs.size(); ++i)
        WriteBytes(dir.File("in" + std::to_string(i)), inputs[i]);
    // One base64 run per input, each output on its own line.
    std::string output;
    // -w0 turns off line wrapping and with it the final line feed, so echo ends each result. The
    // file numbers follow the index in inputs, which ties line i to input i.
    ASSERT_EQ(RunShell("cd '" + dir.Path() + "' && for i in $(seq 0 " + std::to_string(inputs.size() - 1) +
                           "); do base64 -w0 in$i; echo; done",
                       output),
              0);
    // The first input is empty and prints a blank line, which has to be kept for the indices to
    // match.
    const Strings lines = SplitString(output, "\n", false);
    ASSERT_GE(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("length " + std::to_string(inputs[i].size()));
        EXPECT_EQ(Base64Encode(inputs[i]), lines[i]);
        size_t length = 0;
        const std::unique_ptr<char[]> bytes = Base64EncodeBytes(inputs[i].data(), inputs[i].size(), length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(length, lines[i].size());
        // The buffer is terminated by a zero byte that length does not count. An empty input also
        // returns a buffer, holding just that byte.
        EXPECT_EQ(bytes[length], '\0');
        EXPECT_EQ(std::string(bytes.get(), length), lines[i]);
        // Appending keeps what the buffer held, also when its memory is reused.
        std::string script = "f('";
        ASSERT_TRUE(Base64EncodeAppend(script, inputs[i].data(), inputs[i].size()));
        script += "');";
        EXPECT_EQ(script, "f('" + lines[i] + "');");
        script.clear();
        ASSERT_TRUE(Base64EncodeAppend(script, inputs[i].data(), inputs[i].size()));
        EXPECT_EQ(script, lines[i]);
    }
}

TEST(TextEncode, Base64ReportsAnOutputTooLargeToAllocate)
{
    // The output length of SIZE_MAX bytes does not fit in memory: reported, not wrapped around.
    testing::internal::CaptureStdout();
    // A value other than zero shows that the call itself resets length when it fails.
    size_t length = 123;
    // The literal holds a single byte, so the call has to fail before it reads any data. Four
    // output characters for every three bytes exceed what size_t can hold here.
    const std::unique_ptr<char[]> bytes = Base64EncodeBytes("", SIZE_MAX, length);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(printed, "ERROR: base64 could not allocate enough memory.\nI must stop because I could not get enough\n");

    testing::internal::CaptureStdout();
    std::string kept = "prefix";
    // For half of SIZE_MAX the encoded length is about two thirds of SIZE_MAX: it fits the type,
    // but cannot be allocated. The message is the same as above, and the text already in the
    // buffer has to survive.
    EXPECT_FALSE(Base64EncodeAppend(kept, "", SIZE_MAX / 2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
    EXPECT_EQ(kept, "prefix");
}

// ---- Paths ----

TEST(TextPath, Parts)
{
    struct Case {
        const char* path;
        const char *extension, *name, *stem, *directory;
    };
    // The extension is whatever follows the last dot, even across a separator, so "a.b/c" gives
    // "b/c". The directory and the stem depend on a separator: without one both are the whole
    // path, and "notes.txt" keeps its ending as a stem. Either kind of slash counts, and the last
    // one decides.
    const Case kCases[] = {
        {"C:/docs/My.Timeline.zip", "zip", "My.Timeline.zip", "My.Timeline", "C:/docs"},
        {"notes.txt", "txt", "notes.txt", "notes.txt", "notes.txt"},
        {"a.b/c", "b/c", "c", "c", "a.b"},
        {"README", "", "README", "README", "README"},
        {"C:\\dir\\file.orvel", "orvel", "file.orvel", "file", "C:\\dir"},
        {"/mixed\\sep/x.y", "y", "x.y", "x", "/mixed\\sep"},
        {"dir/", "", "", "", "dir"},
        {"/.hidden", "hidden", ".hidden", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetFileStem(c.path), c.stem);
        EXPECT_EQ(GetDirectory(c.path), c.directory);
    }
}

// A name from a document or a page stays one step wherever it is joined to a folder. The page
// keeps the same rule and reads the same table.
TEST(TextPath, PlainNames)
{
    std::ifstream in(std::string(ORVEL_FIXTURES) + "/plain_names.json", std::ios::binary);
    Json::Value table;
    Json::CharReaderBuilder builder;
    std::string errors;
    // A fixture that cannot be opened fails to parse, so a wrong folder stops the test here.
    ASSERT_TRUE(Json::parseFromStream(builder, in, &table, &errors)) << errors;
    // A missing "names" entry has size 0, and the loop below would then pass without checking a
    // single name.
    ASSERT_GT(table["names"].size(), 10u);
    for (const Json::Value& row : table["names"]) {
        const std::string name = row["name"].asString();
        SCOPED_TRACE(name);
        EXPECT_EQ(IsPlainName(name), row["plain"].asBool());
    }
}

// ---- URL schemes and patterns ----

TEST(TextUrl, Schemes)
{
    struct Case {
        const char* text;
        bool has;
        const char* scheme;
        const char* stripped;
    };
    const Case kCases[] = {
        {"FTP://x", true, "ftp", "x"},
        {"file:///c:/a", true, "file", "/c:/a"},
        {"c:/a", false, "", "c:/a"},
        {"see http://a and HTTPS://b", false, "http", "see a and b"},
        {"://x", false, "", "://x"},
        {"a b://c", false, "b", "a c"},
        {"x:://y", false, "", "x:://y"},
        {"a://b://c", true, "a", "c"},
        {"my_app2://open", true, "my_app2", "open"},
        {"", false, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HasUrlScheme(c.text), c.has);
        EXPECT_EQ(GetUrlScheme(c.text), c.scheme);
        EXPECT_EQ(StripUrlScheme(c.text), c.stripped);
        // The hand-written matcher gives what the pattern itself gives.
        EXPECT_EQ(RegexSearch(c.text, "^\\w+:\\/\\/"), c.has);
    }
}

TEST(TextUrl, RegexHelpers)
{
    // The characters are removed, not escaped, and "-", "," and "#" go with them while blanks
    // stay. The result can therefore differ from the text it came from.
    EXPECT_EQ(StripRegexMetacharacters("a-[b]{c}(d)*+?.,\\^$|#e f"), "abcde f");
    EXPECT_EQ(StripRegexMetacharacters("Anno Domini (A.D.)"), "Anno Domini AD");

    struct Case {
        const char* text;
        const char* pattern;
        bool found;
    };
    // "^.t.$" matches five bytes because each accented letter counts as one character. Matching is
    // case-sensitive. The text with the invalid byte is written in two parts because "\xFFb" would
    // be read as one hex escape.
    const Case kCases[] = {
        {"Era 12", "\\d+$", true},
        {"Era 12\n", "\\d+$", false},  // "$" is the very end, as in ECMAScript
        {"abc", "B", false},
        {"abc", "[", false},                   // a pattern that does not compile matches nothing
        {"\xC3\xA9t\xC3\xA9", "^.t.$", true},  // characters, not bytes
        {"a\xFF"
         "b",
         "b", true},  // invalid UTF-8 in the text is no error
        {"A", "\\u0041", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(RegexSearch(c.text, c.pattern), c.found);
    }
}

// ---- Numbers ----

TEST(TextNumbers, Formatting)
{
    struct Case {
        int64_t value;
        const char* two;
    };
    // The width counts digits without the sign, so -3 becomes "-03", and longer numbers are not
    // cut. The values fit 32 bits, which lets one table serve both functions.
    const Case kCases[] = {
        {7, "07"}, {12, "12"}, {-3, "-03"}, {123, "123"}, {0, "00"}, {-12, "-12"}, {-123, "-123"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatTwoDigits(static_cast<int32_t>(c.value)), c.two);
        EXPECT_EQ(FormatTwoDigitsInt64(c.value), c.two);
    }
    // INT64_MIN has no positive counterpart in 64 bits, so a formatter that simply negated it
    // would overflow.
    EXPECT_EQ(FormatTwoDigitsInt64(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToString(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToString(1234567), "1234567");  // no grouping in any locale
}

TEST(TextNumbers, ParseIntList)
{
    EXPECT_EQ(ParseIntList("2.3.16", "."), (std::vector<int32_t>{2, 3, 16}));
    // Each part may begin with blanks and one sign, and whatever follows its digits is ignored, so
    // "-6x" gives -6.
    EXPECT_EQ(ParseIntList(" 4. +5.-6x", "."), (std::vector<int32_t>{4, 5, -6}));
    EXPECT_EQ(ParseIntList("", "."), (std::vector<int32_t>{}));
    EXPECT_EQ(ParseIntList("2147483647.-2147483648", "."), (std::vector<int32_t>{INT32_MAX, INT32_MIN}));

    const char* const kInvalid[] = {"1.beta", "1.+-2", "1. ", "-"};
    // A part needs at least one digit after its blanks and single sign. One bad part fails the
    // whole call, even after good ones such as the 1 in "1.beta".
    for (const char* text : kInvalid)
        EXPECT_THROW(ParseIntList(text, "."), std::invalid_argument) << text;
    // The first two are one step beyond the 32-bit range at either end. The last exceeds 64 bits
    // as well and still has to be reported as out of range, not as invalid.
    const char* const kOutOfRange[] = {"2147483648", "1.-2147483649", "99999999999999999999999"};
    for (const char* text : kOutOfRange)
        EXPECT_THROW(ParseIntList(text, "."), std::out_of_range) << text;
}

TEST(TextNumbers, CompareOutlineNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts are compared as numbers, so 10 comes after 2 where a plain text comparison would put
    // it first. When one number runs out of parts it sorts first: "2" comes before "2.0", so a
    // missing part is not a zero. A part without digits counts as 0, as "3.a" shows. For the last
    // row a 32-bit subtraction would wrap around to 1 and reverse the order.
    const Case kCases[] = {
        {"1.10", "1.2", 1},
        {"1.2", "1.10", -1},
        {"2", "2.0", -1},
        {"3.a", "3.0", 0},
        {"1", "1.1", -1},
        {"4.5.6", "4.5.6", 0},
        {"", "", 0},
        {"10", "9", 1},
        // Out-of-range parts neither overflow nor reverse the order.
        {"99999999999", "-99999999999", 1},
        {"-2147483648", "2147483647", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int result = CompareOutlineNumbers(c.a, c.b);
        // Only the sign of the result is checked, so it is reduced to -1, 0 or 1 first.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

}  // namespace
