// The comma- and tab-separated export and the two-step import: exact bytes against hand-written
// files, every exported file read back by Python's csv module, the column names and the
// mapping, and a round trip through a fresh timeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <json/value.h>

#include "document/tests/CommandTestDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "document/tests/SharedIds.h"
#include "foundation/Color.h"
#include "foundation/DelimitedTextReader.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "foundation/tests/PeakAllocation.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// An axis of commands_template.xml whose id sorts before SharedIds::kDate. The drawn-axis test
// asserts that order, because its point is an axis that comes first without being the one drawn.
const Guid kChapterAxis("1A7E0000-0000-4000-8000-000000000002");
// The property behind the export column headed Size "L", the twelfth one. Its name holds double
// quotes, so the header itself exercises quote doubling.
const Guid kSize("9E5A0000-0000-4000-8000-000000000003");

// A folder of its own per test, removed afterwards.
struct TempFolder {
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and holds the real folder name after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvel-csv-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        // The error_code overload reports a failed removal through its argument instead of
        // throwing a filesystem error, which must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is handed out. Binary mode keeps CR LF and other
        // bytes as given.
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }
    std::string path;
};

// A document on a template fixture with its view on the date axis.
struct CsvDocument {
    explicit CsvDocument(const std::string& templateFile = "csv_template.xml")
    {
        InstallTestPlatform();
        // Failures here are reported with EXPECT, because the ASSERT macros return from the
        // enclosing function and cannot be used in a constructor.
        OVDocumentError error;
        EXPECT_TRUE(document.NewFromTemplate(CommandTest::ReadText(CommandTest::Fixture(templateFile)), error))
            << error.message;
        // The export takes start, duration and end from the axis the view draws, so the axis has
        // to be chosen before a test exports. Without this step the triple would not be tied to
        // the date axis.
        document.GetViewModel()->RefreshScrollPosition(Date());
        document.FlushEventGroup();
    }
    OVTimeline& Timeline() { return *document.GetTimeline(); }
    OVTemplate& Template() { return *Timeline().GetMetaTemplate(); }
    OVRangeProperty* Date() { return Template().GetRangeProperty(SharedIds::kDate); }
    // Start and duration are text in the forms a user would type, such as "27 Nov 1940 17:43:05"
    // and "1 hour". No parent is passed on as an empty id. The flush after the command finishes
    // its event group, so each added event is settled before the next step of a test.
    OVEvent* Add(const std::string& title, const std::string& start, const std::string& duration = "0",
                 const std::string& color = "Red", const OVEvent* parent = nullptr)
    {
        OVEvent* event =
            document.AddEvent(title, color, parent ? parent->GetId().ToString() : "", false, start, duration, "{}");
        // An ASSERT would not compile here, since it needs a function that returns void. A failed
        // add is therefore reported and the null pointer still goes back to the caller.
        EXPECT_NE(event, nullptr) << title;
        document.FlushEventGroup();
        return event;
    }
    std::string Export(uint32_t format = 1, bool use24 = true, bool comma = true)
    {
        const std::string path = folder.File("out.csv");
        EXPECT_TRUE(document.ExportCsv(path, format, use24, comma));
        return CommandTest::ReadText(path);
    }
    // Scans the events in container order and gives the first match, or null when there is none.
    // Ids are random, so with two events of one title the result is not predictable; checks should
    // use titles that occur once. Import checks also use the null result to show that a row made
    // no event.
    OVEvent* ByTitle(const std::string& title)
    {
        for (const auto& [id, event] : Timeline().GetEvents()) {
            if (event->GetTitle() == title) {
                return event;
            }
        }
        return nullptr;
    }
    std::string ValueText(const OVEvent* event, const Guid& property)
    {
        const OVValue* value = event->GetValue(property);
        return value ? Template().GetProperty(property)->DisplayValue(value->GetValue()).ValueRef() : "<none>";
    }
    // Collects the names into a set, so comparisons do not depend on the order in which the
    // relationships are stored.
    std::set<std::string> RelatedNames(const OVEvent* event, const Guid& roleId)
    {
        std::set<std::string> names;
        const OVRole* role = Template().GetRoleById(roleId);
        for (const OVRelationship* relationship : event->GetRelationshipsWithRole(role)) {
            names.insert(relationship->GetEntity()->GetName());
        }
        return names;
    }
    // Keeps the event's own link order, unlike the set helpers, so comparing two results also
    // checks that the order of the links survived.
    std::vector<std::string> Links(const OVEvent* event)
    {
        std::vector<std::string> paths;
        for (const OVExternalLink* link : event->GetExternalLinks()) {
            paths.push_back(link->GetAbsolutePath());
        }
        return paths;
    }

    // Members are built in this order and destroyed in reverse: the preferences exist before the
    // document and outlive it, and the folder with its files goes first.
    TestPreferences preferences;
    RecordingDocument document;
    TempFolder folder;
};

// Runs Python's csv reader over the file and returns its rows as JSON.
Json::Value ReadWithPython(const std::string& path, bool comma)
{
    // Opening with newline='' hands line breaks to the csv reader untranslated, so a line break
    // inside a quoted field reaches the test as it was written. The delimiter comes in as the
    // second argument.
    static const char* const kScript =
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    rows = list(csv.reader(f, delimiter=sys.argv[2]))\n"
        "print(json.dumps(rows))\n";
    // The script gets a folder of its own, which lives until this function returns and so outlasts
    // the Python process.
    TempFolder folder;
    const std::string script = folder.Write("read.py", kScript);
    // The single quotes make the shell pass the paths and the delimiter as one literal argument
    // each; an unquoted tab would be taken as white space between arguments and vanish.
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + path + "' '" + (comma ? std::string(",") : std::string("\t")) + "'";
    std::string output;
    // If the process cannot be started the output stays empty. Callers check the shape of the
    // result before they look at cells.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        // Reads until the pipe is drained, because the output may be longer than one buffer, and
        // closes the pipe only after that.
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        ::pclose(pipe);
    }
    return CommandTest::JsonOf(output);
}

// The header of csv_template.xml with 15 columns: nine that describe the event itself, then the
// properties from Summary to Complete, then the roles Person and Category. A quote inside a name
// is doubled, so Size "L" is written as "Size ""L""".
const std::string kHeader =
    "\"EventID\",\"Title\",\"Start Date\",\"Duration\",\"End Date\",\"Parent\",\"Color\",\"Tags\",\"Links\","
    "\"Summary\",\"Stage\",\"Size \"\"L\"\"\",\"Complete\",\"Person\",\"Category\"\r\n";

// The lines of an export (at CRLF, so a line break inside a field stays), header first and the
// rows sorted: rows follow the events' random ids.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines = SplitByStrings(text, {"\r\n"});
    // The header stays in front and only the lines after it are sorted. The size check also covers
    // an empty result, where begin() + 1 would lie past the end.
    if (lines.size() > 1) {
        std::sort(lines.begin() + 1, lines.end());
    }
    return lines;
}

// ---- Export ----

struct ExportCase {
    const char* name;
    // Puts the events of the case into a fresh document before the export.
    std::function<void(CsvDocument&)> fill;
    // True writes commas between the fields, false writes tabs.
    bool comma;
    // The whole file as bytes. Both sides go through SortedLines before they are compared, so the
    // order of the data rows written here does not matter.
    std::string expected;
    // Cells Python's reader must give, by the row's title as read: title, column, text.
    std::vector<std::tuple<std::string, int, std::string>> cells;
};

std::vector<ExportCase> ExportCases()
{
    // Makes a fill function for a single one-day event. The title is captured by value because the
    // returned function is called after this helper is gone.
    const auto one = [](const std::string& title) {
        return [title](CsvDocument& d) { d.Add(title, "1 Jan 2000", "1 day"); };
    };
    // What follows the title for a one-day event. The end is written as 24:00:00 of the last day,
    // not as midnight of the next. Empty parent, tags, links and roles are quoted empty fields,
    // while the four properties without a value leave nothing at all between their commas.
    const std::string dayRow =
        "\"2000-01-01 00:00:00\",\"1 day\",\"2000-01-01 24:00:00\",\"\",\"Red\",\"\",\"\",,,,,\"\",\"\"\r\n";
    return {
        {"empty timeline", [](CsvDocument&) {}, true, kHeader, {}},
        {"title with a double quote",
         one("Say \"hi\""),
         true,
         kHeader + "\"1\",\"Say \"\"hi\"\"\"," + dayRow,
         {{"Say \"hi\"", 2, "2000-01-01 00:00:00"}}},
        {"title with a tab", one("a\tb"), true, kHeader + "\"1\",\"a\\tb\"," + dayRow, {{"a\\tb", 0, "1"}}},
        {"title with a line break",
         one("two\nlines"),
         true,
         kHeader + "\"1\",\"two\nlines\"," + dayRow,
         {{"two\nlines", 4, "2000-01-01 24:00:00"}}},
        {"bar in a link and in a tag",
         [](CsvDocument& d) {
             // Bars join several links or tags in one cell. A bar inside a link is therefore
             // written as %7C, while one inside a tag stays as it is: the tags "x|y" and "z" come
             // out as x|y|z. The tag command splits its text at the comma and trims the pieces.
             OVEvent* event = d.Add("E", "1 Jan 2000", "1 day");
             d.document.AddExternalLink(event->GetId().ToString(), "https://example.org/a|b?q=\"c\"", "a");
             d.document.AddTags(event->GetId().ToString(), "x|y, z");
         },
         true,
         kHeader + "\"1\",\"E\",\"2000-01-01 00:00:00\",\"1 day\",\"2000-01-01 24:00:00\",\"\",\"Red\",\"x|y|z\","
                   "\"https://example.org/a%7Cb?q=\"\"c\"\"\",,,,,\"\",\"\"\r\n",
         {{"E", 7, "x|y|z"}, {"E", 8, "https://example.org/a%7Cb?q=\"c\""}}},
        {"values present and missing, relationships present and missing",
         [](CsvDocument& d) {
             OVEvent* event = d.Add("E", "1 Jan 2000", "1 day", "Blue");
             const std::string id = event->GetId().ToString();
             // The tab in this value is written as the two characters backslash and t, just as in
             // a title, so no raw tab ends up in a field that a tab-separated file would hold too.
             // The quotes are doubled as in other fields.
             d.document.SetSelectedEventsPropertyValue(id, "said \"no\"\tthen", kSize.ToString());
             d.document.SetSelectedEventsPropertyValue(id, "Draft", SharedIds::kStage.ToString());
             d.document.AddRelationshipToNewEntity(id, "Ann \"A\"", SharedIds::kPersonRole.ToString(), 1.0);
         },
         true,
         kHeader + "\"1\",\"E\",\"2000-01-01 00:00:00\",\"1 day\",\"2000-01-01 24:00:00\",\"\",\"Blue\",\"\",\"\",,"
                   "\"Draft\",\"said \"\"no\"\"\\tthen\",,\"Ann \"\"A\"\"\",\"\"\r\n",
         {{"E", 9, ""}, {"E", 11, "said \"no\"\\tthen"}, {"E", 13, "Ann \"A\""}, {"E", 14, ""}}},
        {"a child names its parent's display id",
         [](CsvDocument& d) {
             // P is created with one day, but its expected row shows 0 seconds: once it has a
             // child, the exported span is that of its only child C, which starts at the same
             // moment and has no length. The display ids are 1 and 1.1, and the child's Parent
             // cell holds the 1.
             OVEvent* parent = d.Add("P", "1 Jan 2000", "1 day");
             d.Add("C", "1 Jan 2000", "0", "Red", parent);
         },
         true,
         kHeader +
             "\"1\",\"P\",\"2000-01-01 00:00:00\",\"0 seconds\",\"2000-01-01 00:00:00\",\"\",\"Red\",\"\",\"\",,,,,"
             "\"\",\"\"\r\n"
             "\"1.1\",\"C\",\"2000-01-01 00:00:00\",\"0 seconds\",\"2000-01-01 00:00:00\",\"1\",\"Red\",\"\",\"\","
             ",,,,\"\",\"\"\r\n",
         {{"C", 5, "1"}, {"P", 5, ""}}},
        {"a date before the zero carries the era",
         [](CsvDocument& d) {
             // The era follows the time, after the end as well as the start. Two days from 15
             // March 44 BC take in the 15th and 16th, so the end reads 0044-03-16 24:00:00 BC. The
             // second event shows that dates after the zero carry no era.
             d.Add("Ides", "15 Mar 44 BC", "2 days");
             d.Add("Later", "1 Jan 2000", "1 day");
         },
         true,
         kHeader +
             "\"1\",\"Ides\",\"0044-03-15 00:00:00 BC\",\"2 days\",\"0044-03-16 24:00:00 BC\",\"\",\"Red\",\"\","
             "\"\",,,,,\"\",\"\"\r\n"
             "\"2\",\"Later\"," +
             dayRow,
         {{"Ides", 2, "0044-03-15 00:00:00 BC"}, {"Later", 2, "2000-01-01 00:00:00"}}},
        {"tab delimiter, fields still quoted",
         one("T"),
         false,
         "\"EventID\"\t\"Title\"\t\"Start Date\"\t\"Duration\"\t\"End Date\"\t\"Parent\"\t\"Color\"\t\"Tags\"\t"
         "\"Links\"\t\"Summary\"\t\"Stage\"\t\"Size \"\"L\"\"\"\t\"Complete\"\t\"Person\"\t\"Category\"\r\n"
         "\"1\"\t\"T\"\t\"2000-01-01 00:00:00\"\t\"1 day\"\t\"2000-01-01 "
         "24:00:00\"\t\"\"\t\"Red\"\t\"\"\t\"\"\t\t\t\t\t"
         "\"\"\t\"\"\r\n",
         {{"T", 12, ""}, {"T", 13, ""}}},
    };
}

// Checks what Python's csv module reads from the file: every row as long as the header, and
// the listed cells.
void ExpectPythonReads(const std::string& path, bool comma, size_t columns,
                       const std::vector<std::tuple<std::string, int, std::string>>& cells)
{
    // The ASSERT checks below leave only this function, not the calling test. They stop early when
    // Python gave no usable rows, so that indexing the first row is valid.
    const Json::Value rows = ReadWithPython(path, comma);
    ASSERT_TRUE(rows.isArray());
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0].size(), columns);
    for (const Json::Value& row : rows) {
        // A short row would otherwise go unnoticed where an empty cell is expected, because a JSON
        // index past the end reads as null and null converts to empty text.
        EXPECT_EQ(row.size(), columns) << row.toStyledString();
    }
    // Columns count from 0, so 1 is the title and 2 the start. Titles are compared as Python read
    // them, after unquoting: a title that held a tab is looked up with backslash and t.
    for (const auto& [title, column, expected] : cells) {
        // Without this flag a title missing from the file would simply check none of its cells and
        // pass.
        bool found = false;
        for (const Json::Value& row : rows) {
            if (row.size() > 1 && row[1].asString() == title) {
                found = true;
                EXPECT_EQ(row[column].asString(), expected) << title << " column " << column;
            }
        }
        EXPECT_TRUE(found) << title;
    }
}

TEST(DocumentCsvExport, WritesTheExpectedBytesThatPythonReadsBack)
{
    for (ExportCase& c : ExportCases()) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so display ids start again at 1 and no event of an earlier
        // case is exported.
        CsvDocument d;
        c.fill(d);
        const std::string path = d.folder.File("out.csv");
        ASSERT_TRUE(d.document.ExportCsv(path, 1, true, c.comma));
        const std::string text = CommandTest::ReadText(path);
        // Compares the exact text line by line with the data rows in sorted order. Python's
        // reading below then confirms that the quoting means the same to another reader; neither
        // check replaces the other.
        EXPECT_EQ(SortedLines(text), SortedLines(c.expected));
        // Every line ends with CR LF, the last one too.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        ExpectPythonReads(path, c.comma, 15, c.cells);
    }
}

TEST(DocumentCsvExport, DatePatternFollowsTheFormatAndTheClock)
{
    // The format picks the date part and the flag picks the clock: 17:43:05 becomes 05:43:05PM
    // with use24 off. Format 9 has no date pattern, so its date part is empty and the space before
    // the time remains.
    struct Case {
        uint32_t format;
        bool use24;
        const char* start;
        const char* end;
    };
    const Case kCases[] = {
        {0, true, "27 November 1940 17:43:05", "27 November 1940 18:43:05"},
        {0, false, "27 November 1940 05:43:05PM", "27 November 1940 06:43:05PM"},
        {1, true, "1940-11-27 17:43:05", "1940-11-27 18:43:05"},
        {1, false, "1940-11-27 05:43:05PM", "1940-11-27 06:43:05PM"},
        {2, true, "27/11/1940 17:43:05", "27/11/1940 18:43:05"},
        {2, false, "27/11/1940 05:43:05PM", "27/11/1940 06:43:05PM"},
        {3, true, "11/27/1940 17:43:05", "11/27/1940 18:43:05"},
        {3, false, "11/27/1940 05:43:05PM", "11/27/1940 06:43:05PM"},
        {9, true, " 17:43:05", " 18:43:05"},
        {9, false, " 05:43:05PM", " 06:43:05PM"},
    };
    CsvDocument d;
    // Day 27 cannot be a month, so 27/11/1940 and 11/27/1940 cannot be mistaken for each other.
    // One document serves all cases, since an export only reads it.
    d.Add("Evening", "27 Nov 1940 17:43:05", "1 hour");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.use24 ? " 24-hour" : " 12-hour"));
        const std::string path = d.folder.File("dates.csv");
        ASSERT_TRUE(d.document.ExportCsv(path, c.format, c.use24, true));
        ExpectPythonReads(path, true, 15, {{"Evening", 2, c.start}, {"Evening", 3, "1 hour"}, {"Evening", 4, c.end}});
    }
}

// The drawn axis gives every row its one triple, also when another axis comes first in Guid
// order and an event sits on that one only.
TEST(DocumentCsvExport, EveryRowCarriesTheTripleOfTheDrawnAxis)
{
    CsvDocument d("commands_template.xml");
    // The premise of the test. An export that took the first range value in Guid order would pick
    // the chapter axis for both events, and the checks below would then fail.
    ASSERT_LT(kChapterAxis, SharedIds::kDate);
    d.Add("Dated", "1 Jan 2000", "1 day");
    {
        // The group lives only in this block, so it is closed before the flush that follows. The
        // event is added on the timeline directly, because here the axis has to be named and the
        // helper's command takes none.
        auto group = d.document.MakeEventGroup();
        d.Timeline().AddEvent("Chaptered", "Red", Guid(), false, "3", "2", Json::Value(Json::objectValue),
                              d.Template().GetRangeProperty(kChapterAxis), true);
    }
    d.document.FlushEventGroup();
    // "Dated" also gets a chapter value, so it holds two range values.
    {
        // The second range value gives the export a choice between two axes for the same event;
        // the check after this block makes sure that the choice really exists.
        auto group = d.document.MakeEventGroup();
        d.ByTitle("Dated")->AddRangeValue(
            d.Template().GetRangeProperty(kChapterAxis)->CreateRangeValueFromValues(7, 2));
    }
    ASSERT_EQ(d.ByTitle("Dated")->GetRangeValues().size(), 2u);
    const std::string path = d.folder.File("two.csv");
    ASSERT_TRUE(d.document.ExportCsv(path, 1, true, true));
    const Json::Value rows = ReadWithPython(path, true);
    // The header and the two events: an event with two range values still gives one row.
    ASSERT_EQ(rows.size(), 3u);
    // This template has its own columns, so their number is taken from the file's header. What is
    // checked is that every row is as long as that header.
    ExpectPythonReads(path, true, rows[0].size(),
                      {{"Dated", 2, "2000-01-01 00:00:00"},
                       {"Dated", 3, "1 day"},
                       {"Dated", 4, "2000-01-01 24:00:00"},
                       {"Chaptered", 2, ""},
                       {"Chaptered", 3, ""},
                       {"Chaptered", 4, ""},
                       {"Chaptered", 6, "Red"}});
    // Python reads quoted and unquoted empty fields alike, so the raw text is searched to show
    // that the three cells of the missing triple, like the parent, are written as quoted empty
    // fields.
    EXPECT_NE(CommandTest::ReadText(path).find("\"Chaptered\",\"\",\"\",\"\",\"\",\"Red\""), std::string::npos);
}

// A failed write keeps the old file, reports false and names the path in the log.
TEST(DocumentCsvExport, FailedWriteKeepsTheOldFile)
{
    CsvDocument d;
    d.Add("E", "1 Jan 2000");
    const std::string kept = d.folder.Write("kept.csv", "old");
    // A file where the folder should be: the temporary file cannot be made.
    const std::string blocked = d.folder.Write("blocker", "x") + "/out.csv";
    // The log goes to standard output. The capture begins right before the failing export and is
    // ended right after it, so it holds the message of that call.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(d.document.ExportCsv(blocked, 1, true, true));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(blocked), std::string::npos) << log;
    EXPECT_EQ(CommandTest::ReadText(kept), "old");
    // An existing file is replaced when the export succeeds. The nine characters compared are the
    // first header name of seven letters with its two quotes.
    EXPECT_TRUE(d.document.ExportCsv(kept, 1, true, true));
    EXPECT_EQ(CommandTest::ReadText(kept).substr(0, 9), "\"EventID\"");
}

// ---- Import ----

TEST(DocumentCsvImport, ColumnNamesCountInLettersWithoutZero)
{
    // Names take the position counted from 1, while CsvColumnPosition gives the index counted from
    // 0. The letters count without a zero digit: AA is 1 * 26 + 1 = 27, ZZ is 26 * 26 + 26 = 702,
    // and AAA follows at 676 + 26 + 1 = 703.
    struct Case {
        size_t position;
        const char* name;
    };
    const Case kCases[] = {{1, "Column A"},   {26, "Column Z"},  {27, "Column AA"},  {28, "Column AB"},
                           {52, "Column AZ"}, {53, "Column BA"}, {702, "Column ZZ"}, {703, "Column AAA"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OVDocument::CsvColumnName(c.position), c.name);
        // The result is signed because -1 means that the text is not a column name, so the
        // expected position is converted before 1 is taken off.
        EXPECT_EQ(OVDocument::CsvColumnPosition(c.name), static_cast<int64_t>(c.position) - 1);
    }
    // The form is strict: the word, one space, then capital letters and nothing else. The last
    // entry has 20 letters, whose value would exceed a 64-bit integer, and it has to be refused
    // instead of wrapping round to some valid column.
    for (const char* other : {"Column a", "Column ", "Column", "ColumnAA", "column A", "Column A1", "Column  A",
                              "Column AAAAAAAAAAAAAAAAAAAA"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(OVDocument::CsvColumnPosition(other), -1);
    }
}

// The first step's text, decoded: [column names, template view model].
Json::Value FirstStep(CsvDocument& d, const std::string& path, bool comma, bool header)
{
    // The step gives empty text when it refuses a file. That becomes a null value here, so callers
    // test isArray before they use the result.
    const std::string text = d.document.ImportCsvFirstModal(path, comma, header);
    if (text.empty()) {
        return Json::Value();
    }
    // The text is Base64 around one JSON document that ends in a line feed, which is checked
    // before parsing.
    const std::string decoded = DecodeBase64(text);
    EXPECT_EQ(decoded.back(), '\n');
    return CommandTest::JsonOf(decoded);
}

TEST(DocumentCsvImport, FirstStepNamesTheColumns)
{
    struct Case {
        const char* name;
        std::string file;
        bool header;
        std::vector<std::string> names;
    };
    // One row with the numbers 0 to 27, 28 columns in all, enough to pass Z and reach the
    // two-letter names.
    std::string wide;
    for (int i = 0; i < 28; ++i) {
        wide += (i ? "," : "") + std::to_string(i);
    }
    const std::vector<Case> kCases = {
        {"empty third header cell",
         "Title,Start,,Tags\r\nE,1 Jan 2000,x,y\r\n",
         true,
         {"Title", "Start", "Column C", "Tags"}},
        {"no header row", "a,b\r\n", false, {"Column A", "Column B"}},
        {"byte-order mark stays in the first name",
         "\xEF\xBB\xBFTitle,Start\r\n",
         true,
         {"\xEF\xBB\xBFTitle", "Start"}},
        {"an empty file", "", true, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CsvDocument d;
        // A cell without a name gets the name of its position, counted over all columns: the empty
        // third cell becomes Column C, though no other column here is named by letter. An empty
        // file is accepted and gives an empty list of names, with the template object still beside
        // it.
        const Json::Value result = FirstStep(d, d.folder.Write("in.csv", c.file), true, c.header);
        ASSERT_TRUE(result.isArray());
        ASSERT_EQ(result.size(), 2u);
        std::vector<std::string> names;
        for (const Json::Value& name : result[0]) {
            names.push_back(name.asString());
        }
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(result[1].isObject());
    }
    CsvDocument d;
    const Json::Value result = FirstStep(d, d.folder.Write("wide.csv", wide + "\r\n"), true, false);
    ASSERT_EQ(result[0].size(), 28u);
    // Index 26 is the 27th column and so the first one with two letters.
    EXPECT_EQ(result[0][26].asString(), "Column AA");
    EXPECT_EQ(result[0][27].asString(), "Column AB");
}

TEST(DocumentCsvImport, UnreadableFileGivesNoSecondPageAndKeepsTheSettings)
{
    CsvDocument d;
    const std::string good = d.folder.Write("good.csv", "Title,Start\r\nKept,1 Jan 2000\r\n");
    ASSERT_FALSE(d.document.ImportCsvFirstModal(good, true, true).empty());
    // The byte E9 followed by CR is not valid UTF-8, so the file is refused although it exists and
    // can be opened. The next line covers a file that does not exist.
    EXPECT_EQ(d.document.ImportCsvFirstModal(d.folder.Write("latin1.csv", "Title\r\nCaf\xE9\r\n"), true, true), "");
    EXPECT_EQ(d.document.ImportCsvFirstModal(d.folder.File("missing.csv"), true, true), "");
    // The second step still reads the file of the last successful first step.
    d.document.ImportCsv(R"([{"header":"Title","option":"Title"},{"header":"Start","option":"Start"}])", false, true);
    d.document.FlushEventGroup();
    EXPECT_NE(d.ByTitle("Kept"), nullptr);
}

// One import: a file, its flags and a mapping, then checks on the document.
struct ImportCase {
    const char* name;
    std::string file;
    // JSON text as ColumnMap builds it: which column feeds which field of the event.
    std::string mapping;
    // Whether the first row holds column names. If not, it is data, and the mapping has to use the
    // names Column A, Column B and so on.
    bool header;
    // The two split flags apply to cells that hold several values, such as tags and links. With
    // both off, a cell is passed on whole.
    bool splitAtComma;
    bool splitAtBar;
    // Runs after the import has been flushed and before the undo. An ASSERT in it ends only the
    // check, not the test around it.
    std::function<void(CsvDocument&)> check;
};

// Turns pairs of column name and target field into the JSON array the second step reads, in the
// order given. Pairs are used rather than a map, so the order is kept and a name could be listed
// twice.
std::string ColumnMap(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // Starting from an array value makes an empty list come out as an empty array and not as null.
    Json::Value array(Json::arrayValue);
    for (const auto& [header, option] : pairs) {
        Json::Value item;
        item["header"] = header;
        item["option"] = option;
        array.append(item);
    }
    return array.toStyledString();
}

const std::string kTitleStart = ColumnMap({{"Title", "Title"}, {"Start", "Start"}});

std::set<std::string> EventTags(const OVEvent* event)
{
    return std::set<std::string>(event->GetTags().begin(), event->GetTags().end());
}

std::vector<ImportCase> ImportCases()
{
    return {
        {"a name given twice in the header maps both columns; the left one counts",
         "Title,Start,Title\r\nLeft,1 Jan 2000,Right\r\n", kTitleStart, true, false, true,
         [](CsvDocument& d) {
             // The mapping lists Title once, but it matches the first and the third column. The
             // row takes its title from the leftmost of them.
             EXPECT_NE(d.ByTitle("Left"), nullptr);
             EXPECT_EQ(d.ByTitle("Right"), nullptr);
         }},
        {"the later of two rows of one title becomes the parent",
         "Title,Start,Parent,Tags\r\nTwin,1 Jan 2000,,first\r\nTwin,1 Feb 2000,,second\r\nKid,1 Mar 2000,Twin,\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Parent", "Parent"}, {"Tags", "Tags"}}), true, false, true,
         [](CsvDocument& d) {
             // Two events are called Twin, so looking one up by title would be ambiguous. The tag
             // of the kid's parent tells which of the two rows was chosen.
             const OVEvent* kid = d.ByTitle("Kid");
             ASSERT_NE(kid->GetParent(), nullptr);
             EXPECT_EQ(EventTags(kid->GetParent()), std::set<std::string>{"second"});
         }},
        {"a parent named by a later row's unique id",
         "ID,Title,Start,Parent\r\nu1,Child,1 Jan 2000,u2\r\nu2,Parent,1 Jan 1999,\r\n",
         ColumnMap({{"ID", "Unique ID"}, {"Title", "Title"}, {"Start", "Start"}, {"Parent", "Parent"}}), true, false,
         true,
         [](CsvDocument& d) {
             // The child's row comes before its parent's, so parents can only be linked once the
             // events of all rows exist.
             ASSERT_NE(d.ByTitle("Child")->GetParent(), nullptr);
             EXPECT_EQ(d.ByTitle("Child")->GetParent()->GetTitle(), "Parent");
         }},
        {"two rows naming each other make no loop",
         "Title,Start,Parent\r\nA,1 Jan 2000,B\r\nB,1 Jan 2001,A\r\nSelf,1 Jan 2002,Self\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Parent", "Parent"}}), true, false, true,
         [](CsvDocument& d) {
             const OVEvent* a = d.ByTitle("A");
             const OVEvent* b = d.ByTitle("B");
             // Exactly one of the two links may hold: whichever is made first stays, and the one
             // that would close the loop is dropped.
             EXPECT_TRUE((a->GetParent() == b) != (b->GetParent() == a));
             EXPECT_EQ(d.ByTitle("Self")->GetParent(), nullptr);
             for (const OVEvent* event : {a, b}) {
                 // Walks up from each of the two events. The cap of 10 ends the walk if there were
                 // a loop; without one the count is at most 2 here.
                 int depth = 0;
                 for (const OVEvent* up = event; up != nullptr && depth < 10; up = up->GetParent()) {
                     ++depth;
                 }
                 EXPECT_LT(depth, 10);
             }
         }},
        {"tags split at bars, trimmed, empty pieces dropped", "Title,Start,Tags\r\nE,1 Jan 2000,a| b ||c\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Tags", "Tags"}}), true, false, true,
         [](CsvDocument& d) {
             // The cell "a| b ||c" splits into four pieces; the second loses its spaces and the
             // third is empty and dropped, which leaves a, b and c.
             EXPECT_EQ(EventTags(d.ByTitle("E")), (std::set<std::string>{"a", "b", "c"}));
         }},
        {"tags with neither separator go whole to the tag command, which splits at commas",
         "Title,Start,Tags\r\nE,1 Jan 2000,\"a|b , c\"\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Tags", "Tags"}}), true, false, false,
         [](CsvDocument& d) {
             // The cell is quoted in the file because its comma is also the column delimiter. The
             // bar stays inside the first tag, since nothing on this path splits at bars.
             EXPECT_EQ(EventTags(d.ByTitle("E")), (std::set<std::string>{"a|b", "c"}));
         }},
        {"tags split at commas", "Title,Start,Tags\r\nE,1 Jan 2000,\"a|b , c\"\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Tags", "Tags"}}), true, true, false,
         [](CsvDocument& d) {
             EXPECT_EQ(EventTags(d.ByTitle("E")), (std::set<std::string>{"a|b", "c"}));
         }},
        {"%7C in a link becomes a bar", "Title,Start,Links\r\nE,1 Jan 2000,https://example.org/a%7Cb|https://x.org\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Links", "Links"}}), true, false, true,
         [](CsvDocument& d) {
             // The cell has to be split at bars before %7C is turned back into a bar. In the other
             // order the first link would be cut in two and three links would come out.
             EXPECT_EQ(d.Links(d.ByTitle("E")), (std::vector<std::string>{"https://example.org/a|b", "https://x.org"}));
         }},
        {"an unknown colour is made once and reused; a skipped row makes none",
         "Title,Start,Color\r\nA,1 Jan 2000,Teal\r\nB,1 Jan 2001,Teal\r\n,1 Jan 2002,Mauve\r\nC,not a date,Plum\r\n"
         "D,1 Jan 2003,\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Color", "Color"}}), true, false, true,
         [](CsvDocument& d) {
             // Five rows give three events: the row without a title and the one whose start is not
             // a date are skipped. Their colours Mauve and Plum must not appear, so a colour may
             // be made only once its row is known to be usable.
             int teal = 0;
             for (const auto& [id, color] : d.Template().GetColors()) {
                 teal += color->GetName() == "Teal";
                 EXPECT_NE(color->GetName(), "Mauve");
                 EXPECT_NE(color->GetName(), "Plum");
             }
             EXPECT_EQ(teal, 1);
             const OVNamedColor* made = d.Template().GetColorByName("Teal");
             ASSERT_NE(made, nullptr);
             // The injected source gives 32767 for every channel: white.
             EXPECT_EQ(made->GetColor(), Color(1.0f, 1.0f, 1.0f, 1.0f).GetNearestPaletteName());
             // Compares pointers: both events refer to the one new colour object, not to two
             // colours of equal name.
             EXPECT_EQ(d.ByTitle("A")->GetColor(), made);
             EXPECT_EQ(d.ByTitle("B")->GetColor(), made);
             // An empty colour is the template's first.
             EXPECT_EQ(d.ByTitle("D")->GetColor(), d.Template().GetFirstColor());
             EXPECT_EQ(d.Timeline().GetEvents().size(), 3u);
         }},
        {"an end before the start gives a zero span at the start",
         "Title,Start,End\r\nBack,5 Jan 2000,1 Jan 2000\r\nOn,1 Jan 2000,3 Jan 2000\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"End", "End"}}), true, false, true,
         [](CsvDocument& d) {
             // Back ends four days before it starts. The start of 5 January is kept and the end is
             // moved to it, rather than the two being swapped.
             const OVRangeValue* back = d.ByTitle("Back")->GetRangeValue(SharedIds::kDate);
             EXPECT_EQ(back->GetEndPosition()->GetValue(), back->GetPosition()->GetValue());
             EXPECT_EQ(d.Date()->FormatPositionWithPattern(*back->GetPosition(), "%Y-%m-%d"), "2000-01-05");
             // An end given as a plain date takes in that whole day: from 1 January to 3 January
             // makes 3 days, not 2.
             const OVRangeValue* on = d.ByTitle("On")->GetRangeValue(SharedIds::kDate);
             EXPECT_EQ(d.Date()->FormatSpan(*on->GetSpan()), "3 days");
         }},
        {"an empty third header cell maps through its offered name", "Title,Start,\r\nE,1 Jan 2000,u\r\n",
         ColumnMap({{"Title", "Title"}, {"Start", "Start"}, {"Column C", "Tags"}}), true, false, true,
         [](CsvDocument& d) { EXPECT_EQ(EventTags(d.ByTitle("E")), std::set<std::string>{"u"}); }},
        {"28 columns without a header map AA and AB to 26 and 27", ",,,,,,,,,,,,,,,,,,,,,,,,,,Wide,1 Jan 2000\r\n",
         ColumnMap({{"Column AA", "Title"}, {"Column AB", "Start"}}), false, false, true,
         [](CsvDocument& d) { EXPECT_NE(d.ByTitle("Wide"), nullptr); }},
        {"Column a maps nothing", "E,1 Jan 2000\r\n", ColumnMap({{"Column a", "Title"}, {"Column B", "Start"}}), false,
         false, true, [](CsvDocument& d) { EXPECT_TRUE(d.Timeline().GetEvents().empty()); }},
        {"property and role columns; an entity name of another type is refused",
         "Title,Start,Stage,Who,What\r\nE,1 Jan 2000,Final,\"Ann| Bob\",Ann\r\nF,1 Jan 2001,Draft,Bob,Misc\r\n",
         ColumnMap(
             {{"Title", "Title"}, {"Start", "Start"}, {"Stage", "Stage"}, {"Who", "Person"}, {"What", "Category"}}),
         true, false, true,
         [](CsvDocument& d) {
             EXPECT_EQ(d.ValueText(d.ByTitle("E"), SharedIds::kStage), "Final");
             EXPECT_EQ(d.ValueText(d.ByTitle("F"), SharedIds::kStage), "Draft");
             // The cell "Ann| Bob" is split at the bar and trimmed, so Bob is the same name in
             // both rows and one entity serves both events.
             EXPECT_EQ(d.RelatedNames(d.ByTitle("E"), SharedIds::kPersonRole), (std::set<std::string>{"Ann", "Bob"}));
             // Ann exists as a Person by the time the Category column is applied, so the name is
             // refused there and the event gets no category. The rest of the row is still
             // imported.
             EXPECT_EQ(d.RelatedNames(d.ByTitle("E"), SharedIds::kCategoryRole), std::set<std::string>{});
             EXPECT_EQ(d.RelatedNames(d.ByTitle("F"), SharedIds::kPersonRole), std::set<std::string>{"Bob"});
             EXPECT_EQ(d.RelatedNames(d.ByTitle("F"), SharedIds::kCategoryRole), std::set<std::string>{"Misc"});
             // Ann, Bob and Misc: neither the second use of Bob nor the refused Ann adds an
             // entity.
             EXPECT_EQ(d.Timeline().GetEntities().size(), 3u);
         }},
    };
}

TEST(DocumentCsvImport, RowsBecomeEventsThroughTheMapping)
{
    for (const ImportCase& c : ImportCases()) {
        SCOPED_TRACE(c.name);
        CsvDocument d;
        // A fixed source makes the colour of a newly created named colour predictable. It has to
        // be set before the second step, which creates the colours.
        d.document.SetImportRandomSource([] { return 32767; });
        ASSERT_FALSE(d.document.ImportCsvFirstModal(d.folder.Write("in.csv", c.file), true, c.header).empty());
        // The capture starts after the first step, so the printed text belongs to the second step
        // and its flush alone.
        testing::internal::CaptureStdout();
        d.document.ImportCsvSecondModal(c.mapping, c.splitAtComma, c.splitAtBar);
        d.document.FlushEventGroup();
        const std::string printed = testing::internal::GetCapturedStdout();
        c.check(d);
        // Only a name of another type prints, with the role's type.
        EXPECT_EQ(printed.find("Could not add entity/relationship Ann for type Category") != std::string::npos,
                  std::string(c.name).find("another type") != std::string::npos)
            << printed;
        // The created events are the selection; one undo step takes them all away.
        std::set<Guid> selected(d.document.GetViewModel()->GetSelectedEventIds().begin(),
                                d.document.GetViewModel()->GetSelectedEventIds().end());
        // The events that come from rows. Start and end children that a parent may be given are
        // told apart by the beginning of their titles, as rfind with position 0 tests for a
        // prefix, so no imported title in these cases may begin that way.
        std::set<Guid> roots;
        for (const auto& [id, event] : d.Timeline().GetEvents()) {
            if (event->GetTitle().rfind("Start of ", 0) != 0 && event->GetTitle().rfind("End of ", 0) != 0) {
                roots.insert(id);
            }
        }
        EXPECT_EQ(selected, roots);
        // The undo is tried only where the import made events. It has to remove the new colour in
        // the same step as the events; in cases without Teal the last check holds anyway.
        if (!roots.empty()) {
            d.document.Undo();
            EXPECT_TRUE(d.Timeline().GetEvents().empty());
            EXPECT_EQ(d.Template().GetColorByName("Teal"), nullptr);
        }
    }
}

// A file past the reader's limits gets no second page, as an unreadable one, and a file that
// passed them between the steps imports nothing and empties the selection. Neither step holds
// much more than the file's own bytes: the rows are not kept, and nothing past a limit is read
// into a field.
TEST(DocumentCsvImport, FilesPastTheLimitsAreRefusedAtEitherStep)
{
    // One byte more than a field may hold.
    const std::string over(kDelimitedFieldLimit + 1, 'n');
    // The header counts as a row too, so the permitted number of data rows after it brings the
    // file to one row past the limit.
    std::string rows = "Title,Start\r\n";
    for (size_t i = 0; i < kDelimitedRowLimit; ++i) {
        rows += "E,1 Jan 2000\r\n";
    }
    // The second row starts with two cells and the loop adds one less than the limit, which makes
    // it one column too wide. The header stays narrow, so the width has to be checked on data rows
    // as well.
    std::string wide = "Title,Start\r\nE,1 Jan 2000";
    for (size_t i = 2; i <= kDelimitedColumnLimit; ++i) {
        wide += ",c";
    }
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t size;  // when not 0, the file is this large, and sparse
    };
    const Case kCases[] = {
        {"a note past the field limit", "Title,Start,Notes\r\nE,1 Jan 2000," + over + "\r\n", 0},
        {"a column name past the field limit", "Title,Start," + over + "\r\nE,1 Jan 2000,x\r\n", 0},
        {"a row past the row limit", rows, 0},
        {"a row past the column limit", wide + "\r\n", 0},
        {"a file past the size limit", "Title,Start\r\n", kDelimitedFileLimit + 1},
    };
    const std::string kept = "Title,Start\r\nKept,1 Jan 2000\r\n";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CsvDocument d;
        // Used for both steps, so each is given the same oversized file.
        const auto write = [&](const std::string& name) {
            const std::string path = d.folder.Write(name, c.bytes);
            if (c.size != 0) {
                // Grows the file to the wanted length without writing its contents, which keeps
                // the case cheap to set up.
                std::filesystem::resize_file(path, c.size);
            }
            return path;
        };
        // The allowance is the bytes written by the case plus 2 MiB. For the enlarged file only
        // its few real bytes count, not its length, so the size has to be refused without the
        // contents being loaded.
        const uint64_t bound = std::max<uint64_t>(c.bytes.size(), c.size == 0 ? 0 : 1) + (uint64_t{2} << 20);

        const std::string refused = write("refused.csv");
        {
            // The measurement is confined to this block, and the file was written before it, so
            // the test's own preparation is not counted. Where allocations are not counted, the
            // bound is skipped.
            PeakAllocation peak;
            EXPECT_EQ(d.document.ImportCsvFirstModal(refused, true, true), "");
            if (peak.Counted()) {
                EXPECT_LT(peak.Bytes(), bound);
            }
        }

        // A small good file is imported first, so that one event is selected; otherwise the empty
        // selection at the end would prove nothing.
        const std::string path = d.folder.Write("in.csv", kept);
        ASSERT_FALSE(d.document.ImportCsvFirstModal(path, true, true).empty());
        d.document.ImportCsv(kTitleStart, false, true);
        d.document.FlushEventGroup();
        ASSERT_EQ(d.document.GetViewModel()->GetSelectedEventIds().size(), 1u);
        ASSERT_FALSE(d.document.ImportCsvFirstModal(path, true, true).empty());
        // Overwrites the same path after the first step has accepted it. The second step reads the
        // file again and so has to apply the limits itself.
        write("in.csv");
        {
            PeakAllocation peak;
            d.document.ImportCsvSecondModal(kTitleStart, false, true);
            d.document.FlushEventGroup();
            if (peak.Counted()) {
                EXPECT_LT(peak.Bytes(), bound);
            }
        }
        // The one event is Kept from the earlier import. The refused import adds none but still
        // clears the selection.
        EXPECT_EQ(d.Timeline().GetEvents().size(), 1u);
        EXPECT_TRUE(d.document.GetViewModel()->GetSelectedEventIds().empty());
    }
}

// The second page gets the column names and no more: a header row of long names, each within the
// field limit, that would come to more than the page lists is refused like an unreadable file.
// A spreadsheet of thousands of rows with long notes still gets its second page.
TEST(DocumentCsvImport, FirstStepBoundsWhatThePageGets)
{
    CsvDocument d;
    const std::string name(kDelimitedFieldLimit, 'h');
    std::string header = "Title,Start";
    // Three names of the full field length still fit on the page, together with Title and Start
    // five columns. The fourth one, added below, goes over the total although each name alone is
    // permitted.
    for (int i = 0; i < 3; ++i) {
        header += "," + name;
    }
    const Json::Value listed = FirstStep(d, d.folder.Write("names.csv", header + "\r\nE,1 Jan 2000\r\n"), true, true);
    ASSERT_TRUE(listed.isArray());
    EXPECT_EQ(listed[0].size(), 5u);
    header += "," + name;
    const std::string more = d.folder.Write("more.csv", header + "\r\nE,1 Jan 2000\r\n");
    {
        PeakAllocation peak;
        EXPECT_EQ(d.document.ImportCsvFirstModal(more, true, true), "");
        if (peak.Counted()) {
            // Twice the header's length plus 2 MiB, so the names may be held about two times over
            // before the refusal, but not more.
            EXPECT_LT(peak.Bytes(), 2 * header.size() + (size_t{2} << 20));
        }
    }

    // About 20 MB of notes in 10000 rows. The file passes because the bound applies to the column
    // names, of which there are three, and not to the data.
    std::string notes = "Title,Start,Notes\r\n";
    const std::string note(2000, 'w');
    for (int i = 0; i < 10000; ++i) {
        notes += "Event " + std::to_string(i) + ",1 Jan 2000,\"" + note + "\"\r\n";
    }
    const Json::Value result = FirstStep(d, d.folder.Write("notes.csv", notes), true, true);
    ASSERT_TRUE(result.isArray());
    EXPECT_EQ(result[0].size(), 3u);
}

TEST(DocumentCsvImport, MissingStartOrBadMappingCreatesNothing)
{
    CsvDocument d;
    OVEvent* old = d.Add("Old", "1 Jan 1990");
    // One selected event is needed to tell the two failures below apart: the first leaves the
    // selection alone, the second clears it.
    d.document.SelectionChanged(old->GetId().ToString());
    d.document.FlushEventGroup();
    ASSERT_EQ(d.document.GetViewModel()->GetSelectedEventIds().size(), 1u);
    ASSERT_FALSE(d.document.ImportCsvFirstModal(d.folder.Write("in.csv", "Title,Start\r\nE,1 Jan 2000\r\n"), true, true)
                     .empty());

    // A mapping that is not JSON: nothing changes, the selection stays.
    d.document.ImportCsv("[{\"header\":", false, true);
    d.document.FlushEventGroup();
    EXPECT_EQ(d.Timeline().GetEvents().size(), 1u);
    EXPECT_EQ(d.document.GetViewModel()->GetSelectedEventIds().size(), 1u);

    // Title without Start: nothing is made and the selection empties.
    d.document.ImportCsv(ColumnMap({{"Title", "Title"}}), false, true);
    d.document.FlushEventGroup();
    EXPECT_EQ(d.Timeline().GetEvents().size(), 1u);
    EXPECT_TRUE(d.document.GetViewModel()->GetSelectedEventIds().empty());
}

// ---- Round trip ----

// An export read back into a fresh timeline of the same template, with the header as the
// mapping, gives the same events; the comparison goes by title.
TEST(DocumentCsvRoundTrip, ExportedEventsComeBackEqual)
{
    // Runs on both templates, so the trip is also made where the template has a second axis.
    for (const char* templateFile : {"csv_template.xml", "commands_template.xml"}) {
        SCOPED_TRACE(templateFile);
        CsvDocument original(templateFile);
        // The values are picked for what a delimited file can spoil: quotes in a title, a time of
        // day, a line break in a property, a bar in a link, a space in a tag, two links and two
        // people in one cell, and a date before the zero.
        OVEvent* parent = original.Add("Parent \"P\"", "2 Jan 2000 10:30:00", "3 days", "Blue");
        original.Add("Child", "3 Jan 2000", "1 hour", "Green", parent);
        OVEvent* old = original.Add("Ides", "15 Mar 44 BC", "2 days");
        const std::string id = parent->GetId().ToString();
        original.document.AddTags(id, "one, two words");
        original.document.AddExternalLink(id, "https://example.org/a|b", "a");
        original.document.AddExternalLink(id, "https://example.org/c", "c");
        original.document.SetSelectedEventsPropertyValue(id, "two\nlines", SharedIds::kSummary.ToString());
        original.document.SetSelectedEventsPropertyValue(id, "Draft", SharedIds::kStage.ToString());
        original.document.SetSelectedEventsPropertyValue(id, "Yes", "B496E829-6C14-4E85-A506-76A442F19708");
        original.document.SetSelectedEventsPropertyValue(old->GetId().ToString(), "x \"y\"", kSize.ToString());
        original.document.AddRelationshipToNewEntity(id, "Ann", SharedIds::kPersonRole.ToString(), 1.0);
        original.document.AddRelationshipToNewEntity(id, "Bob", SharedIds::kPersonRole.ToString(), 1.0);
        original.document.AddRelationshipToNewEntity(old->GetId().ToString(), "Misc",
                                                     SharedIds::kCategoryRole.ToString(), 1.0);
        original.document.FlushEventGroup();
        // The file lies in the folder of the first document, which lives until the end of this
        // loop pass and so is still there when the copy reads it.
        const std::string path = original.folder.File("trip.csv");
        ASSERT_TRUE(original.document.ExportCsv(path, 1, true, true));

        CsvDocument copy(templateFile);
        const Json::Value first = FirstStep(copy, path, true, true);
        ASSERT_TRUE(first.isArray());
        std::vector<std::pair<std::string, std::string>> pairs;
        // Three columns have other names in the export than among the import's fields; the rest
        // map to themselves. With EventID as the unique id, the display id in a Parent cell finds
        // the parent's row.
        const std::map<std::string, std::string> kFixed = {
            {"EventID", "Unique ID"}, {"Start Date", "Start"}, {"End Date", "End"}};
        for (const Json::Value& name : first[0]) {
            const auto fixed = kFixed.find(name.asString());
            pairs.emplace_back(name.asString(), fixed != kFixed.end() ? fixed->second : name.asString());
        }
        // The cells are split at bars and not at commas, since bars are what the export puts
        // between several tags, links or names.
        copy.document.ImportCsv(ColumnMap(pairs), false, true);
        copy.document.FlushEventGroup();

        for (const auto& [eventId, event] : original.Timeline().GetEvents()) {
            SCOPED_TRACE(event->GetTitle());
            // The import makes events with new ids, so the title is what pairs an event with its
            // original. Each title here is used once.
            const OVEvent* back = copy.ByTitle(event->GetTitle());
            ASSERT_NE(back, nullptr);
            const OVRangeValue* a = event->GetRangeValue(SharedIds::kDate);
            const OVRangeValue* b = back->GetRangeValue(SharedIds::kDate);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->GetPosition()->GetValue(), a->GetPosition()->GetValue());
            EXPECT_EQ(b->GetEndPosition()->GetValue(), a->GetEndPosition()->GetValue());
            EXPECT_EQ(back->GetParent() ? back->GetParent()->GetTitle() : "",
                      event->GetParent() ? event->GetParent()->GetTitle() : "");
            // Colours are compared by name, because the two documents hold separate objects.
            // Parents are compared by title for the same reason.
            EXPECT_EQ(back->GetColor()->GetName(), event->GetColor()->GetName());
            EXPECT_EQ(EventTags(back), EventTags(event));
            EXPECT_EQ(copy.Links(back), original.Links(event));
            for (const auto& [propertyId, property] : original.Template().GetProperties()) {
                EXPECT_EQ(copy.ValueText(back, propertyId), original.ValueText(event, propertyId))
                    << property->GetName();
            }
            for (const Guid& role : {SharedIds::kPersonRole, SharedIds::kCategoryRole}) {
                EXPECT_EQ(copy.RelatedNames(back, role), original.RelatedNames(event, role));
            }
        }
        // Nothing else comes on top but the start and end children a new parent may get to keep
        // its span.
        for (const auto& [eventId, event] : copy.Timeline().GetEvents()) {
            if (original.ByTitle(event->GetTitle()) == nullptr) {
                EXPECT_TRUE(event->GetTitle() == "Start of Parent \"P\"" || event->GetTitle() == "End of Parent \"P\"")
                    << event->GetTitle();
                ASSERT_NE(event->GetParent(), nullptr);
                EXPECT_EQ(event->GetParent()->GetTitle(), "Parent \"P\"");
            }
        }
    }
}

}  // namespace
