#include "foundation/DelimitedTextReader.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "foundation/tests/PeakAllocation.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

struct TempFolder {
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "delimited-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

struct ParseCase {
    const char* name;
    std::string text;
    const char* delimiter;
    DelimitedRows expected;
};

TEST(DelimitedTextReader, SplitsRowsAndFieldsAsTheStateMachineSays)
{
    const ParseCase kCases[] = {
        {"empty text", "", ",", {}},
        {"blank lines give no row", "\n\r\n\r\n", ",", {}},
        {"plain", "a,b\nc,d\n", ",", {{"a", "b"}, {"c", "d"}}},
        {"CR LF like LF", "a,b\r\nc,d\r\n", ",", {{"a", "b"}, {"c", "d"}}},
        {"CR alone ends a row", "a\rb", ",", {{"a"}, {"b"}}},
        {"doubled quote", "\"x\"\"y\"", ",", {{"x\"y"}}},
        {"quoted line break and delimiter", "\"one\ntwo,three\",z\n", ",", {{"one\ntwo,three", "z"}}},
        {"blanks before a field dropped, inside and after kept", "  a b ,\t c \n", ",", {{"a b ", "c "}}},
        {"blanks before a quote dropped, inside kept", " \" a \",b", ",", {{" a ", "b"}}},
        {"quote inside unquoted field is text", "a\"b,c", ",", {{"a\"b", "c"}}},
        {"trailing delimiter before a line break", "a,b,\nc", ",", {{"a", "b", ""}, {"c"}}},
        {"trailing delimiter at the end of the text", "a,b,", ",", {{"a", "b"}}},
        {"quoted empty field at the end of the text", "a,\"\"", ",", {{"a"}}},
        {"quoted empty field mid-line", "\"\",b\n", ",", {{"", "b"}}},
        {"leading and doubled delimiters", ",,a\n", ",", {{"", "", "a"}}},
        {"tab delimiter: tab a tab", "\ta\t\n", "\t", {{"", "a", ""}}},
        {"tab delimiter: spaces still skipped", "  a\t  b\n", "\t", {{"a", "b"}}},
        {"tab delimiter keeps commas", "a,b\tc\n", "\t", {{"a,b", "c"}}},
        {"byte-order mark stays in the first field",
         "\xEF\xBB\xBF"
         "a,b",
         ",",
         {{"\xEF\xBB\xBF"
           "a",
           "b"}}},
        {"byte-order mark before a quote", "\xEF\xBB\xBF\"a\",b", ",", {{"\xEF\xBB\xBF\"a\"", "b"}}},
        {"zero bytes ignored everywhere", std::string("a\0b,\0\"c\0\"\0\n", 11), ",", {{"ab", "c"}}},
        {"quoted field open at the end keeps its bytes", "a,\"open\nfield", ",", {{"a", "open\nfield"}}},
        {"quoted field open at the end, nothing read", "a,\"", ",", {{"a"}}},
        {"lone quote as the last byte closes the field", "a,\"x\"", ",", {{"a", "x"}}},
        {"doubled quote as the last two bytes", "\"x\"\"", ",", {{"x\""}}},
        {"empty delimiter separates nothing", "a,b\tc\n", "", {{"a,b\tc"}}},
        {"only the first byte of the delimiter counts", "a;b|c", ";|", {{"a", "b|c"}}},
        {"space as delimiter", "a b  c", " ", {{"a", "b", "", "c"}}},
    };
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DelimitedRows rows{{"stale"}};
        OVDocumentError error;
        EXPECT_TRUE(ParseDelimitedText(c.text, c.delimiter, rows, error));
        EXPECT_EQ(rows, c.expected);
        EXPECT_EQ(error.code, 0);
        EXPECT_TRUE(error.message.empty());
    }
}

TEST(DelimitedTextReader, ByteAfterClosingQuoteFailsKeepingFinishedRows)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        DelimitedRows kept;
    };
    const Case kCases[] = {
        {"space before the comma", "a,b\n\"x\"\"y\" ,z\n", "Missing delimiter after field: x\"y", {{"a", "b"}}},
        {"text after the quote", "c,\"q\"r", "Missing delimiter after field: q", {}},
        {"tab when comma separates", "\"t\"\t,u", "Missing delimiter after field: t", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DelimitedRows rows;
        OVDocumentError error;
        EXPECT_FALSE(ParseDelimitedText(c.text, ",", rows, error));
        EXPECT_EQ(error.code, 6);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(rows, c.kept);
    }
}

TEST(DelimitedTextReader, FileErrorsLeaveRowsAlone)
{
    TempFolder folder;
    const DelimitedRows before{{"keep"}};

    const std::string missing = (folder.path / "missing é.csv").string();
    DelimitedRows rows = before;
    OVDocumentError error;
    EXPECT_FALSE(ReadDelimitedFile(missing, ",", rows, error));
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(error.message, "Could not open file for reading: " + missing);
    EXPECT_EQ(rows, before);

    error = {};
    EXPECT_FALSE(ReadDelimitedFile(folder.path.string(), ",", rows, error));
    EXPECT_EQ(error.code, 7);

    // Invalid bytes hidden behind a zero byte are still found: the parser skips zero bytes, so
    // they would otherwise reach a field.
    const struct {
        const char* name;
        std::string bytes;
    } kInvalid[] = {
        {"lone continuation byte", "a,\x80\n"},
        {"truncated sequence at the end", "a,\xC3"},
        {"invalid byte after a zero byte", std::string("a\0,\xFF\n", 5)},
        {"sequence split by a zero byte", std::string("\xC3\0\xA9", 3)},
    };
    for (const auto& c : kInvalid) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.path / "bad.csv";
        WriteBytes(path, c.bytes);
        rows = before;
        error = {};
        EXPECT_FALSE(ReadDelimitedFile(path.string(), ",", rows, error));
        EXPECT_EQ(error.code, 5);
        EXPECT_EQ(error.message, "File is not valid UTF-8");
        EXPECT_EQ(rows, before);
    }
}

TEST(DelimitedTextReader, FileEndingInsideQuotesReadsOnlyItsOwnBytes)
{
    // The file is exactly as long as its text, so a reader that looked one byte past a final
    // quote for a second one would read outside the buffer (AddressSanitizer reports it).
    TempFolder folder;
    const fs::path path = folder.path / "open.csv";
    WriteBytes(path, "a,\"b\nc\"");
    DelimitedRows rows;
    OVDocumentError error;
    ASSERT_TRUE(ReadDelimitedFile(path.string(), ",", rows, error));
    EXPECT_EQ(rows, (DelimitedRows{{"a", "b\nc"}}));

    const std::string exact = "x,\"y\"";
    const std::unique_ptr<char[]> heap(new char[exact.size()]);
    std::copy(exact.begin(), exact.end(), heap.get());
    ASSERT_TRUE(ParseDelimitedText(std::string_view(heap.get(), exact.size()), ",", rows, error));
    EXPECT_EQ(rows, (DelimitedRows{{"x", "y"}}));
}

TEST(DelimitedTextReader, ReadsOnlyRegularFilesOfAReasonableSize)
{
    // A named pipe with no writer would block the window forever, a device never ends, and a
    // file past the cap would exhaust memory: each is refused at once with the file-level code.
    TempFolder folder;
    const fs::path pipe = folder.path / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path huge = folder.path / "huge.csv";
    {
        std::ofstream out(huge, std::ios::binary);
    }
    fs::resize_file(huge, kDelimitedFileLimit + 1);  // sparse: nothing is written
    struct Case {
        std::string path;
        std::string message;
    };
    const Case kCases[] = {
        {pipe.string(), "Could not open file for reading: " + pipe.string()},
        {"/dev/zero", "Could not open file for reading: /dev/zero"},
        {folder.path.string(), "Could not open file for reading: " + folder.path.string()},
        {huge.string(), "File is too large to read: " + huge.string()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        DelimitedRows rows{{"kept"}};
        OVDocumentError error;
        EXPECT_FALSE(ReadDelimitedFile(c.path, ",", rows, error));
        EXPECT_EQ(error.code, 7);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(rows, (DelimitedRows{{"kept"}}));
    }
}

std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Past a limit the parse stops at once with the file-level code, keeping the rows completed
// before; at the limit everything is taken. Both forms of the parse agree.
TEST(DelimitedTextReader, RefusesWhatPassesALimitAndTakesWhatMeetsIt)
{
    const std::string full(kDelimitedFieldLimit, 'f');
    const std::string over(kDelimitedFieldLimit + 1, 'f');
    std::string columns = "c";
    for (size_t i = 1; i < kDelimitedColumnLimit; ++i)
        columns += ",c";
    struct Case {
        const char* name;
        std::string text;
        const char* message;  // "" when the text is taken
        size_t rows;          // completed rows: all of them, or those before the failure
    };
    const Case kCases[] = {
        {"unquoted field at the limit", "a," + full + "\n", "", 1},
        {"unquoted field past it", "a\nb," + over + "\n", "Field is too long to read in row 2", 1},
        {"field past it at the end of the text", "a\n" + over, "Field is too long to read in row 2", 1},
        {"quoted field reaching it with a doubled quote", "\"" + full.substr(1) + "\"\"\"", "", 1},
        {"quoted field passing it with a doubled quote", "\"" + full + "\"\"\"", "Field is too long to read in row 1",
         0},
        {"quoted field open at the end past it", "x\n\"" + over, "Field is too long to read in row 2", 1},
        {"fields at the limit", columns + "\n", "", 1},
        {"one field more", "a\n" + columns + ",c\n", "Too many fields to read in row 2", 1},
        {"an empty field more at the line's end", columns + ",\n", "Too many fields to read in row 1", 0},
        {"empty fields count", Repeated(",", kDelimitedColumnLimit) + "\n", "Too many fields to read in row 1", 0},
        {"rows at the limit, blank lines between", Repeated("r\n\n", kDelimitedRowLimit), "", kDelimitedRowLimit},
        {"one row more", Repeated("r\n", kDelimitedRowLimit + 1), "Too many rows to read", kDelimitedRowLimit},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool taken = *c.message == '\0';
        DelimitedRows rows;
        OVDocumentError error;
        EXPECT_EQ(ParseDelimitedText(c.text, ",", rows, error), taken);
        EXPECT_EQ(error.code, taken ? 0 : 7);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(rows.size(), c.rows);

        size_t handed = 0;
        size_t largest = 0;
        OVDocumentError handedError;
        EXPECT_EQ(ParseDelimitedText(
                      c.text, ",",
                      [&](std::vector<std::string>& row) {
                          ++handed;
                          for (const std::string& field : row)
                              largest = std::max(largest, field.size());
                      },
                      handedError),
                  taken);
        EXPECT_EQ(handedError.message, error.message);
        EXPECT_EQ(handed, c.rows);
        EXPECT_LE(largest, kDelimitedFieldLimit);
    }
}

// A field made of many parts (runs between doubled quotes or zero bytes), each far below the
// limit, is refused once the parts joined so far pass it, not after the whole field is built: the
// parse of 8 MiB of parts never holds the whole field. The peak is counted through the
// sanitizer's allocation hooks (PeakAllocation), from after the text was made.
TEST(DelimitedTextReader, AFieldOfManyPartsIsRefusedAsItsJoinedPartsPassTheLimit)
{
    const std::string part(4095, 'p');
    constexpr size_t kParts = 2048;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case kCases[] = {
        {"quoted, between doubled quotes", "a\n\"" + Repeated(part + "\"\"", kParts) + "\"\n"},
        {"quoted, between zero bytes", "a\n\"" + Repeated(part + std::string(1, '\0'), kParts) + "\"\n"},
        {"unquoted, between zero bytes", "a\n" + Repeated(part + std::string(1, '\0'), kParts) + "\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.text.size(), 8 * kDelimitedFieldLimit);
        size_t handed = 0;
        OVDocumentError error;
        bool parsed = true;
        size_t peakBytes = 0;
        bool counted = false;
        {
            PeakAllocation peak;
            parsed = ParseDelimitedText(
                c.text, ",", [&handed](std::vector<std::string>&) { ++handed; }, error);
            peakBytes = peak.Bytes();
            counted = peak.Counted();
        }
        EXPECT_FALSE(parsed);
        EXPECT_EQ(error.code, 7);
        EXPECT_EQ(error.message, "Field is too long to read in row 2");
        EXPECT_EQ(handed, 1u);
        // The field's buffer doubles past the limit at most once, and holds its last size while it
        // grows: about three times the limit at most (a megabyte left for what else allocates),
        // where the whole field took 12 to 24 MiB.
        if (counted) {
            EXPECT_LT(peakBytes, 4 * kDelimitedFieldLimit);
        }
    }
}

// The reader checks the whole file before it hands out a row: a fault in the last line leaves
// it with nothing, as the whole-file read does.
TEST(DelimitedTextReader, ReaderHandsOutRowsOnlyOfAFileThatPassesEveryCheck)
{
    TempFolder folder;
    const fs::path path = folder.path / "in.csv";
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    const std::string rows = "Title,Start\nOne,2000\n";
    const Case kCases[] = {
        {"missing delimiter in the last line", rows + "\"Two\"x,2001\n", 6},
        {"invalid byte in the last line", rows + "Tw\xFF,2001\n", 5},
        {"field past the limit in the last line", rows + std::string(kDelimitedFieldLimit + 1, 'f'), 7},
        {"one row past the limit", Repeated("r\n", kDelimitedRowLimit + 1), 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DelimitedTextReader reader;
        WriteBytes(path, rows);
        OVDocumentError error;
        ASSERT_TRUE(reader.Read(path.string(), ",", error));
        WriteBytes(path, c.bytes);
        EXPECT_FALSE(reader.Read(path.string(), ",", error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(reader.GetRowCount(), 0u);
        EXPECT_TRUE(reader.GetFirstRow().empty());
        size_t handed = 0;
        reader.ForEachRow(0, [&handed](std::vector<std::string>&) { ++handed; });
        EXPECT_EQ(handed, 0u);
    }

    // Holding a file of many short rows and handing them all out costs about the file's size, where
    // the rows held at once take many times that.
    const std::string many = Repeated("Event,2000-01-02,a|b\n", 100000);
    WriteBytes(path, many);
    PeakAllocation peak;
    DelimitedTextReader reader;
    OVDocumentError error;
    ASSERT_TRUE(reader.Read(path.string(), ",", error));
    size_t handed = 0;
    reader.ForEachRow(1, [&handed](std::vector<std::string>& row) { handed += row.size() == 3 ? 1 : 0; });
    EXPECT_EQ(handed, 99999u);
    if (peak.Counted()) {
        EXPECT_LT(peak.Bytes(), many.size() + (size_t{1} << 20));
    }
}

DelimitedRows ReadExpectedRows(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    DelimitedRows rows;
    for (const Json::Value& row : root) {
        rows.emplace_back();
        for (const Json::Value& field : row)
            rows.back().push_back(field.asString());
    }
    return rows;
}

// Files written by Python's csv module, and the rows Python's reader gives for them.
TEST(DelimitedTextReader, ReadsWhatPythonsCsvModuleWrites)
{
    TempFolder folder;
    const std::string command = "/usr/bin/python3 '" + std::string(ORVEL_FIXTURES) + "/delimited/make_delimited.py' '" +
                                folder.path.string() + "' 10000";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const struct {
        const char* file;
        const char* delimiter;
    } kFiles[] = {{"rows.csv", ","}, {"rows.tsv", "\t"}};
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.file);
        const DelimitedRows expected = ReadExpectedRows(folder.path / (std::string(f.file) + ".json"));
        ASSERT_EQ(expected.size(), 10000u);
        DelimitedRows rows;
        OVDocumentError error;
        ASSERT_TRUE(ReadDelimitedFile((folder.path / f.file).string(), f.delimiter, rows, error)) << error.message;
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i], expected[i]) << "row " << i;
        }

        // Handed out one at a time, from the second row on, the same rows.
        DelimitedTextReader reader;
        ASSERT_TRUE(reader.Read((folder.path / f.file).string(), f.delimiter, error)) << error.message;
        EXPECT_EQ(reader.GetRowCount(), expected.size());
        EXPECT_EQ(reader.GetFirstRow(), expected.front());
        size_t next = 1;
        reader.ForEachRow(1, [&](std::vector<std::string>& row) {
            ASSERT_LT(next, expected.size());
            EXPECT_EQ(row, expected[next]) << "row " << next;
            ++next;
        });
        EXPECT_EQ(next, expected.size());
    }
}

}  // namespace
