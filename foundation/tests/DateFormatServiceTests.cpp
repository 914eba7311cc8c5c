/*
 * Checks how date patterns are obtained and how the order of day, month and year is derived from
 * them. Windows date pictures and C library formats are both brought to a small set of strftime
 * directives, and the order is then read from the short pattern: 1 for year-month-day, 2 for
 * day-month-year, 3 for month-day-year and for whatever fits neither of the first two. A
 * preference, reached through the global gPreferences, can override that order. The locale tests
 * need the named locales installed, and one test runs python3 as an independent reference.
 */
#include "foundation/DateFormatService.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/FLData.h"
#include "foundation/OVGTKDateFormatService.h"
#include "foundation/OVPreferences.h"

namespace {

class FakePreferences : public OVPreferences {
public:
    FLLibrary::FLData Get(const std::string& key) override
    {
        // A missing key gives a default-constructed FLData, which is how an unset preference looks
        // to the service.
        auto found = values.find(key);
        return found == values.end() ? FLLibrary::FLData() : found->second;
    }
    void Set(const std::string& key, const FLLibrary::FLData& value) override { values[key] = value; }

    std::map<std::string, FLLibrary::FLData> values;
};

// A service whose short pattern is given, to see how the order follows it.
class FixedPatternService : public DateFormatService {
public:
    explicit FixedPatternService(std::string pattern) : pattern(std::move(pattern)) {}
    std::string GetShortDatePattern() override { return pattern; }
    std::string GetLongDatePattern() override { return pattern; }

private:
    std::string pattern;
};

// Installs preferences for one test and takes them away again.
class DateFormatServiceTest : public ::testing::Test {
protected:
    // The store starts empty for each test, so the pattern decides the order unless the test adds
    // a value.
    void SetUp() override { gPreferences = &preferences; }
    void TearDown() override { gPreferences = nullptr; }

    FakePreferences preferences;
};

TEST_F(DateFormatServiceTest, ConvertsWindowsPicturesToDirectives)
{
    struct Case {
        const char* picture;
        const char* pattern;
    };
    // Years come out with four digits whatever the picture's length, so "yy" gives %Y. "yyy" gives
    // two of them: "yy" is replaced first, leaving "%Yy", and the remaining y then becomes a %Y of
    // its own.
    const Case cases[] = {
        {"M/d/yyyy", "%m/%d/%Y"},
        {"dd/MM/yyyy", "%d/%m/%Y"},
        {"yyyy-MM-dd", "%Y-%m-%d"},
        {"dd.MM.yy", "%d.%m.%Y"},
        {"dddd, MMMM d, yyyy", "%A, %B %d, %Y"},
        {"d. MMMM yyyy", "%d. %B %Y"},
        {"ddd d MMM yyyyy", "%a %d %b %Y"},
        {"d", "%d"},
        {"y", "%Y"},
        {"yyy", "%Y%Y"},
        {"", ""},
    };
    FixedPatternService service("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(service.ConvertLocaleDatePattern(c.picture), c.pattern);
    }
}

// The conversion table as ordered ECMAScript-style replacements, applied by
// Python's re module, for pictures that stress overlap and anchoring.
TEST_F(DateFormatServiceTest, ConversionMatchesTheRegularExpressionTable)
{
    // The table's single-letter rules skip a letter that follows a percent sign, so directives
    // already written are not converted twice. "ddddd" first becomes "%Ad" and then "%A%d", while
    // "%%d" stays as it is. Quotes have no special meaning: the d in 'de' is converted too.
    const std::vector<std::string> pictures = {
        "d/d/d",
        "dd d dd",
        "ddddd",
        "dddddd d",
        "%d d",
        "d%d",
        "yy.yy.y",
        "yyyyyyy",
        "y y y y",
        "%yy",
        "M MM MMM",
        "MMMMM",
        "dMy",
        "ydMdy",
        "x d\ny",
        "d\nd",
        "gg yyyy",
        "h:mm tt",
        "yyyy'年'M'月'd'日'",
        "d-%-d",
        "%%d",
        "dyyyyd",
        "Dd Yy Mm",
        "'de' MMMM 'de' yyyy g",
    };
    // Each rule runs over the whole text before the next one, longest picture first; with "dd"
    // ahead of "dddd" a weekday name would turn into two day numbers. Records end in the byte 0x1E
    // and not in a newline because some pictures contain newlines, and [:-1] drops the empty piece
    // after the last separator.
    std::string script =
        "import re, sys\n"
        "table = [('dddd','%A'),('ddd','%a'),('dd','%d'),('([^%])d',r'\\1%d'),('^d','%d'),"
        "('MMMM','%B'),('MMM','%b'),('MM','%m'),('M','%m'),('yyyyy','%Y'),('yyyy','%Y'),('yy','%Y'),"
        "('([^%])y',r'\\1%Y'),('^y','%Y')]\n"
        "for line in sys.stdin.read().split('\\x1e')[:-1]:\n"
        "    for p, r in table:\n"
        "        line = re.sub(p, r, line)\n"
        "    sys.stdout.write(line + '\\x1e')\n";
    // mkstemp writes the final name into this array, so it cannot be a pointer to a literal.
    char scriptPath[] = "/tmp/orvel-datepattern-XXXXXX";
    const int fd = mkstemp(scriptPath);
    ASSERT_GE(fd, 0);
    FILE* scriptFile = fdopen(fd, "w");
    fputs(script.c_str(), scriptFile);
    // Closing writes out the buffered script; python3 would otherwise find an empty or partial
    // file.
    fclose(scriptFile);

    char inputPath[] = "/tmp/orvel-datepictures-XXXXXX";
    const int inputFd = mkstemp(inputPath);
    ASSERT_GE(inputFd, 0);
    FILE* input = fdopen(inputFd, "w");
    for (const std::string& picture : pictures)
        fprintf(input, "%s\x1e", picture.c_str());
    fclose(input);

    const std::string command = std::string("/usr/bin/python3 ") + scriptPath + " < " + inputPath;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t read;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        pclose(pipe);
    }
    // Both files go before the first assertion on the output, so a failure there leaves nothing
    // behind in /tmp.
    remove(scriptPath);
    remove(inputPath);

    std::vector<std::string> expected;
    std::istringstream parts(output);
    for (std::string part; std::getline(parts, part, '\x1e');)
        expected.push_back(part);
    // Stops the test if python3 is absent or fails, since the loop below indexes expected by the
    // pictures' count.
    ASSERT_EQ(expected.size(), pictures.size()) << "python3 gave: " << output;

    FixedPatternService service("");
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(pictures[i]);
        EXPECT_EQ(service.ConvertLocaleDatePattern(pictures[i]), expected[i]);
    }
}

TEST_F(DateFormatServiceTest, OrderFollowsTheShortPattern)
{
    struct Case {
        const char* pattern;
        int order;
    };
    // Only the numeric %m counts as a month, so "%A, %d %B %Y" falls to 3 although its day comes
    // first. "%Y.%d.%m" matches no known order and is 3 as well. A repeated directive does no
    // harm: "%Y/%m/%d %d" is still 1.
    const Case cases[] = {
        {"%Y-%m-%d", 1}, {"%d/%m/%Y", 2}, {"%m/%d/%Y", 3}, {"%d.%m.%Y", 2},     {"%Y.%d.%m", 3},
        {"%m %Y", 3},    {"%B %Y", 3},    {"", 3},         {"%A, %d %B %Y", 3}, {"%Y/%m/%d %d", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        FixedPatternService service(c.pattern);
        EXPECT_EQ(service.GetPreferredDateOrder(), c.order);
    }
}

TEST_F(DateFormatServiceTest, LocalesGiveTheirOrder)
{
    struct Case {
        const char* locale;
        const char* pattern;
        int order;
    };
    // An unknown locale behaves like the C locale, with %m/%d/%Y. The last two patterns start with
    // the year but write the month as a name, %B or %b, so their order is 3 and not 1. Literal
    // UTF-8 text between directives is kept.
    const Case cases[] = {
        {"en_US.UTF-8", "%m/%d/%Y", 3},    {"de_DE.UTF-8", "%d.%m.%Y", 2},
        {"sv_SE.UTF-8", "%Y-%m-%d", 1},    {"en_GB.UTF-8", "%d/%m/%Y", 2},
        {"no_SUCH.UTF-8", "%m/%d/%Y", 3},  {"lzh_TW.UTF-8", "%Y\xE5\xB9\xB4%B%d\xE6\x97\xA5", 3},
        {"my_MM.UTF-8", "%Y %b %d %A", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        OVGTKDateFormatService service(c.locale);
        EXPECT_EQ(service.GetShortDatePattern(), c.pattern);
        EXPECT_EQ(service.GetPreferredDateOrder(), c.order);
    }
}

TEST_F(DateFormatServiceTest, UserLocaleComesFromTheEnvironment)
{
    const char* saved = getenv("LC_ALL");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string restore = saved != nullptr ? saved : "";
    setenv("LC_ALL", "sv_SE.UTF-8", 1);
    OVGTKDateFormatService service;
    const std::string pattern = service.GetShortDatePattern();
    if (saved != nullptr)
        setenv("LC_ALL", restore.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(pattern, "%Y-%m-%d");
    // Asked after LC_ALL is back to its old value, so the service has to keep to the locale it
    // used before and not read the environment again.
    EXPECT_EQ(service.GetPreferredDateOrder(), 1);
    ASSERT_NE(gDateFormatService, nullptr) << "created by the test programs' main";
}

// Sets the three locale variables for one case and puts them back after.
class LocaleEnvironment {
public:
    LocaleEnvironment()
    {
        for (Saved& saved : variables) {
            const char* value = getenv(saved.name);
            // An unset variable and an empty one are kept apart so that the destructor can restore
            // either exactly. The value is copied because later setenv calls may invalidate
            // getenv's pointer.
            saved.set = value != nullptr;
            saved.value = saved.set ? value : "";
        }
    }
    ~LocaleEnvironment()
    {
        for (const Saved& saved : variables) {
            if (saved.set)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }
    // nullptr unsets the variable.
    static void Set(const char* name, const char* value)
    {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    struct Saved {
        const char* name;
        bool set = false;
        std::string value;
    };
    Saved variables[3] = {{"LC_ALL", false, {}}, {"LC_TIME", false, {}}, {"LANG", false, {}}};
};

// The user's date format follows LC_TIME the way the C library reads it:
// LC_ALL over LC_TIME over LANG, an empty variable counting as unset, and a
// locale that cannot be loaded giving the C locale rather than the next variable.
TEST_F(DateFormatServiceTest, UserLocaleFollowsTheLibrarysPrecedence)
{
    struct Case {
        const char* what;
        const char* all;
        const char* time;
        const char* lang;
        const char* pattern;
        int order;
    };
    // The locales in a row differ in their order, so the result shows which variable won: with all
    // three set, 3 can only come from en_US in LC_ALL, as sv_SE would give 1 and de_DE 2. In the
    // last row a fall through to LANG would give 1.
    const Case cases[] = {
        {"LANG alone", nullptr, nullptr, "de_DE.UTF-8", "%d.%m.%Y", 2},
        {"LC_TIME over LANG", nullptr, "sv_SE.UTF-8", "de_DE.UTF-8", "%Y-%m-%d", 1},
        {"LC_ALL over LC_TIME", "en_US.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8", "%m/%d/%Y", 3},
        {"empty LC_ALL is unset", "", "de_DE.UTF-8", "sv_SE.UTF-8", "%d.%m.%Y", 2},
        {"empty LC_TIME is unset", nullptr, "", "sv_SE.UTF-8", "%Y-%m-%d", 1},
        {"LC_TIME without LANG", nullptr, "de_DE.UTF-8", nullptr, "%d.%m.%Y", 2},
        {"nothing set", nullptr, nullptr, nullptr, "%m/%d/%Y", 3},
        {"unknown LC_TIME", nullptr, "xx_NOWHERE.UTF-8", "sv_SE.UTF-8", "%m/%d/%Y", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case and before the service, so it is destroyed after it and the
        // user's variables return before the next case starts.
        LocaleEnvironment environment;
        LocaleEnvironment::Set("LC_ALL", c.all);
        LocaleEnvironment::Set("LC_TIME", c.time);
        LocaleEnvironment::Set("LANG", c.lang);
        OVGTKDateFormatService service;
        EXPECT_EQ(service.GetShortDatePattern(), c.pattern);
        EXPECT_EQ(service.GetPreferredDateOrder(), c.order);
    }
}

TEST_F(DateFormatServiceTest, PreferenceOverridesTheLocale)
{
    struct Case {
        const char* what;
        bool set;
        FLLibrary::FLData value;
        int order;
    };
    // The locale used here has order 1, so a 1 means that the preference was passed over, as
    // happens for zero and for text that is no number. Other numbers are returned without a range
    // check, 7 and -1 included, so callers cannot count on 1 to 3.
    const Case cases[] = {
        {"absent", false, {}, 1},
        {"day first", true, FLLibrary::FLData(2), 2},
        {"month first", true, FLLibrary::FLData(3), 3},
        {"zero", true, FLLibrary::FLData(0), 1},
        {"not a number", true, FLLibrary::FLData("soon"), 1},
        {"out of range", true, FLLibrary::FLData(7), 7},
        {"negative", true, FLLibrary::FLData(-1), -1},
    };
    OVGTKDateFormatService service("sv_SE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's value; for "absent" the key then stays missing and is not
        // stored as an empty value.
        preferences.values.clear();
        if (c.set)
            preferences.values[kPreferredDateOrderKey] = c.value;
        EXPECT_EQ(service.GetPreferredDateOrder(), c.order);
    }
    // Without a preferences store the locale decides.
    gPreferences = nullptr;
    // The store still holds -1 from the last case, so a 1 here shows that it is not consulted.
    EXPECT_EQ(service.GetPreferredDateOrder(), 1);
}

TEST_F(DateFormatServiceTest, LibraryFormatsAreBroughtToTheCalendarsDirectives)
{
    struct Case {
        const char* format;
        const char* pattern;
    };
    // Flags and the E and O modifiers are dropped, %e becomes %d, the two-digit %y widens to %Y,
    // and %D and %F are expanded. Letters right after a directive are plain text: "%bren" is %b
    // followed by "ren". "%%" is taken as a pair, so the d after it is no directive, and a lone
    // percent sign at the end stays. %C and %y merge only when adjacent and in that order, so
    // "%C-%y" keeps its %C.
    const Case cases[] = {
        {"%m/%d/%y", "%m/%d/%Y"},
        {"%-d/%-m/%y", "%d/%m/%Y"},
        {"%d/%m/%Ey", "%d/%m/%Y"},
        {"%A %e %B %Y", "%A %d %B %Y"},
        {"%D", "%m/%d/%Y"},
        {"%F", "%Y-%m-%d"},
        {"%a, %Y.eko %bren %da", "%a, %Y.eko %bren %da"},
        {"%_m|%0d|%^b", "%m|%d|%b"},
        {"100%", "100%"},
        {"%%d", "%%d"},
        // Century and year of the century are one four-digit year.
        {"%C%y", "%Y"},
        {"%OC%Oy %b %Od %A", "%Y %b %d %A"},
        {"%EC%Ey/%m/%d", "%Y/%m/%d"},
        {"%d.%m.%C%Oy", "%d.%m.%Y"},
        {"%C-%y", "%C-%Y"},
        {"%C", "%C"},
        {"%y%C", "%Y%C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(OVGTKDateFormatService::NormaliseLocaleDatePattern(c.format), c.pattern);
    }
}

TEST_F(DateFormatServiceTest, LongPatternKeepsTheLocalesOrder)
{
    struct Case {
        const char* locale;
        const char* pattern;
    };
    // The weekday comes first and the month is a name, while day, month and year run as in the
    // locale's short pattern: sv_SE has %Y-%m-%d there and %Y %B %d here.
    const Case cases[] = {
        {"en_US.UTF-8", "%A, %B %d, %Y"},
        {"de_DE.UTF-8", "%A, %d %B %Y"},
        {"sv_SE.UTF-8", "%A, %Y %B %d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        OVGTKDateFormatService service(c.locale);
        EXPECT_EQ(service.GetLongDatePattern(), c.pattern);
    }
}

}  // namespace
