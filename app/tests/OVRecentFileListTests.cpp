/*
 * Runs the recent-file list through adds, removals, loads and saves, comparing it in memory with
 * GetPaths and on disk after Save. The disk side is read by Python's XML parser and the input
 * files are put together from plain strings, so a mistake that the list's own reader and writer
 * share would still show. The table tests give each row a new temporary folder, hence a list with
 * no history. The last test starts this same test program again under a Turkish locale and judges
 * that run by its exit status and output.
 */
#include "app/OVRecentFileList.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/tests/ShellTestFiles.h"

using PathList = std::vector<std::string>;

namespace {

// The saved file as Python's own XML parser reads it: the root's tag, then the entries' texts,
// each checked to be a "RecentFile" element.
PathList SavedByPython(const std::string& file)
{
    // The script prints one JSON array. An element with another tag comes out as "?" plus the tag,
    // so it fails the comparison instead of being passed over, and an empty element, whose text is
    // None in Python, comes out as an empty string.
    const Json::Value read = shell_test::RunPythonJson(
        "import json, sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "print(json.dumps([r.tag] + [c.text or '' if c.tag == 'RecentFile' else '?' + c.tag for c in r]))\n",
        file);
    PathList out;
    for (const Json::Value& item : read) {
        out.push_back(item.asString());
    }
    return out;
}

// Takes a copy, so the table row it is given stays as it was: {"/d/b.orvelzip"} gives
// {"RecentFileList", "/d/b.orvelzip"}. For an empty list the root's tag alone is left, which means
// that saving an empty list must still write a file with a root.
PathList WithRoot(PathList paths)
{
    paths.insert(paths.begin(), "RecentFileList");
    return paths;
}

// Joins strings without XML escaping, so entries must not contain "&" or "<". Tabs and line ends
// are fixed too, which lets a test compare a whole file byte for byte with what it wrote.
std::string FileOf(const PathList& entries, const std::string& root = "RecentFileList")
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n";
    for (const std::string& entry : entries) {
        xml += "\t<RecentFile>" + entry + "</RecentFile>\n";
    }
    return xml + "</" + root + ">\n";
}

// One call on the list held as data, so that a table row can mix adds and removals in a set order.
struct Step {
    bool add;  // false: remove
    std::string path;
};

Step AddStep(const std::string& path)
{
    return {true, path};
}
Step RemoveStep(const std::string& path)
{
    return {false, path};
}

// Counts from 1 so that the number tells the order of adding: of AddNumbered(11),
// "/docs/11.orvelzip" is the newest and must come first, and "/docs/1.orvelzip" is the one that
// drops out.
std::vector<Step> AddNumbered(int count)
{
    std::vector<Step> steps;
    for (int i = 1; i <= count; ++i) {
        steps.push_back(AddStep("/docs/" + std::to_string(i) + ".orvelzip"));
    }
    return steps;
}

TEST(OVRecentFileList, AddsAndRemovesNewestFirst)
{
    // Expected lists run from the newest to the oldest. In the extension row, a dot in a folder
    // name ("/d.folder/NoExtension") is no extension, and of "Plan.orvelzip.bak" just the last
    // part counts, so both are ignored.
    const struct {
        const char* name;
        std::vector<Step> steps;
        PathList expected;
    } kCases[] = {
        {"backslashes then slashes are one entry, written with slashes",
         {AddStep("C:\\Users\\ann\\Plan.orvelzip"), AddStep("/home/ann/Other.orvelzip"),
          AddStep("C:/Users/ann/Plan.orvelzip")},
         {"C:/Users/ann/Plan.orvelzip", "/home/ann/Other.orvelzip"}},
        {"the document extension in any case; older formats and no extension ignored",
         {AddStep("/d/Upper.ORVELZIP"), AddStep("/d/Mixed.OrvelZip"), AddStep("/d/Old.orvel2"),
          AddStep("/d/Older.orvelxml"), AddStep("/d/NoExtension"), AddStep("/d.folder/NoExtension"),
          AddStep("/d/Plan.orvelzip.bak")},
         {"/d/Mixed.OrvelZip", "/d/Upper.ORVELZIP"}},
        {"paths differing in case are separate entries",
         {AddStep("/d/plan.orvelzip"), AddStep("/d/Plan.orvelzip"), AddStep("/D/plan.orvelzip")},
         {"/D/plan.orvelzip", "/d/Plan.orvelzip", "/d/plan.orvelzip"}},
        {"adding a listed path moves it to the front",
         {AddStep("/d/a.orvelzip"), AddStep("/d/b.orvelzip"), AddStep("/d/c.orvelzip"), AddStep("/d/a.orvelzip")},
         {"/d/a.orvelzip", "/d/c.orvelzip", "/d/b.orvelzip"}},
        {"the eleventh pushes the oldest out",
         AddNumbered(11),
         {"/docs/11.orvelzip", "/docs/10.orvelzip", "/docs/9.orvelzip", "/docs/8.orvelzip", "/docs/7.orvelzip",
          "/docs/6.orvelzip", "/docs/5.orvelzip", "/docs/4.orvelzip", "/docs/3.orvelzip", "/docs/2.orvelzip"}},
        {"removing: backslashes match, a path not listed changes nothing",
         {AddStep("/d/a.orvelzip"), AddStep("/d/b.orvelzip"), RemoveStep("\\d\\a.orvelzip"),
          RemoveStep("/d/B.orvelzip"), RemoveStep("/d/none.orvelzip"), RemoveStep("")},
         {"/d/b.orvelzip"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        shell_test::TempFolder folder;
        const std::string file = folder / "RecentFiles.xml";
        // No file exists here yet, so the list starts empty. The extension is given without its
        // dot.
        OVRecentFileList list(file, "orvelzip");
        for (const Step& step : c.steps) {
            if (step.add) {
                list.AddPath(step.path);
            } else {
                list.RemovePath(step.path);
            }
        }
        EXPECT_EQ(list.GetPaths(), c.expected);
        EXPECT_FALSE(std::filesystem::exists(file));  // nothing is saved until asked
        list.Save();
        // The saved order must equal the order in memory, since loading takes the entries as they
        // stand in the file.
        EXPECT_EQ(SavedByPython(file), WithRoot(c.expected));
    }
}

TEST(OVRecentFileList, LoadsTheFirstTenEntriesAsWritten)
{
    // Loading is looser than adding: repeats and another extension stay, and just the backslashes
    // change. The limit counts repeats as well, so the tenth entry is "/d/8.orvelzip" and the last
    // two are cut.
    const PathList kTwelve = {"/d/1.orvelzip", "/d/2.orvelzip", "/d/1.orvelzip",  "C:\\Old\\3.orvelzip",
                              "/d/Old.orvel2", "/d/5.orvelzip", "/d/5.orvelzip",  "/d/6.orvelzip",
                              "/d/7.orvelzip", "/d/8.orvelzip", "/d/11.orvelzip", "/d/12.orvelzip"};
    const PathList kFirstTen = {"/d/1.orvelzip", "/d/2.orvelzip", "/d/1.orvelzip", "C:/Old/3.orvelzip",
                                "/d/Old.orvel2", "/d/5.orvelzip", "/d/5.orvelzip", "/d/6.orvelzip",
                                "/d/7.orvelzip", "/d/8.orvelzip"};
    PathList tenLessFirst = kFirstTen;
    // "/d/1.orvelzip" stands at positions 0 and 2 of the ten. Removing it once must leave the
    // second one, which then stands at position 1.
    tenLessFirst.erase(tenLessFirst.begin());
    // A root of another name is read like the usual one, yet Save writes "RecentFileList". The
    // damaged file breaks off inside its first entry and must give an empty list, not the
    // half-read path.
    const struct {
        const char* name;
        std::string contents;  // empty: no file
        PathList expected;
        PathList afterRemovingFirst;  // after RemovePath of "/d/1.orvelzip"
    } kCases[] = {
        {"twelve entries with repeats, another extension and backslashes", FileOf(kTwelve), kFirstTen, tenLessFirst},
        {"a root of another name",
         FileOf({"/d/a.orvelzip", "/d/b.orvelzip"}, "Files"),
         {"/d/a.orvelzip", "/d/b.orvelzip"},
         {"/d/a.orvelzip", "/d/b.orvelzip"}},
        {"no file", "", {}, {}},
        {"damaged file", "<?xml version=\"1.0\"?>\n<RecentFileList><RecentFile>/d/a.orvelzip", {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        shell_test::TempFolder folder;
        const std::string file = folder / "RecentFiles.xml";
        if (!c.contents.empty()) {
            shell_test::WriteBytes(file, c.contents);
        }
        OVRecentFileList list(file, "orvelzip");
        EXPECT_EQ(list.GetPaths(), c.expected);

        // Of a repeated path only the first entry goes.
        list.RemovePath("/d/1.orvelzip");
        EXPECT_EQ(list.GetPaths(), c.afterRemovingFirst);
        list.Save();
        EXPECT_EQ(SavedByPython(file), WithRoot(c.afterRemovingFirst));
    }
}

TEST(OVRecentFileList, AnUnreadableFileKeepsTheListButBecomesTheSaveTarget)
{
    shell_test::TempFolder folder;
    shell_test::WriteBytes(folder / "first.xml", FileOf({"/d/a.orvelzip", "/d/b.orvelzip"}));
    OVRecentFileList list(folder / "first.xml", "");
    list.AddPath("/d/notes.txt");  // an empty extension admits every path
    EXPECT_EQ(list.GetPaths(), (PathList{"/d/notes.txt", "/d/a.orvelzip", "/d/b.orvelzip"}));

    list.Load(folder / "missing.xml");
    EXPECT_EQ(list.GetPaths(), (PathList{"/d/notes.txt", "/d/a.orvelzip", "/d/b.orvelzip"}));
    list.Save();
    EXPECT_EQ(SavedByPython(folder / "missing.xml"), WithRoot({"/d/notes.txt", "/d/a.orvelzip", "/d/b.orvelzip"}));
    // The bytes are unchanged, so the added "/d/notes.txt" went to the new target alone.
    EXPECT_EQ(shell_test::ReadBytes(folder / "first.xml"), FileOf({"/d/a.orvelzip", "/d/b.orvelzip"}));

    // A copy: walking it while removing is safe.
    for (const std::string& path : list.GetPaths()) {
        list.RemovePath(path);
    }
    EXPECT_TRUE(list.GetPaths().empty());
}

}  // namespace

// The extension test must not follow the user's case rules: in a Turkish locale "I" does not
// lower-case to "i", and ".ORVELZIP" would be turned away. The table runs again in a process of
// its own, whose text helpers take that locale from the start.
TEST(OVRecentFileList, TheExtensionMatchesWhateverTheUsersLocale)
{
    // The link is resolved here because /proc/self means the process that reads it: inside the
    // command it would no longer lead to this test program.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::string output;
    // The locale is set in front of the command, so it holds for the child process and leaves the
    // other tests in this one alone. Error output is joined in, so that a failure message shows
    // all of it.
    const int status = shell_test::RunCommand(
        "LC_ALL=tr_TR.UTF-8 '" + self.string() + "' --gtest_filter=OVRecentFileList.AddsAndRemovesNewestFirst 2>&1",
        &output);
    EXPECT_EQ(status, 0) << output;
    // A filter that matches no test can also end with status 0, so the output must say that one
    // test ran.
    EXPECT_NE(output.find("1 test"), std::string::npos) << output;
}
