/*
 * Checks how an OVExternalLink is read from JSON or XML against a document path and written back
 * as JSON, XML or page JSON. The stored absolute and relative paths depend on each other: reading
 * may correct the absolute path from the relative one, and writing rebuilds the relative path from
 * the folder being saved to. Tests that need a link to be found first create its file in a
 * TempFolder, then read the link, then compare getters and written forms. RecordingPlatform
 * collects the file existence questions asked on the way, so that tests can also check how many
 * there were.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "model/tests/FileTestSupport.h"
#include "model/tests/ModelTestSupport.h"

using FileTest::PythonRelativePath;
using FileTest::RecordingPlatform;
using FileTest::TempFolder;
using FileTest::WriteText;
using ModelTest::FakeTimeline;
using ModelTest::ParseJson;

namespace {

// Leaves success or failure to the caller, so the tests of refused input use this form and inspect
// the error themselves.
std::unique_ptr<OVExternalLink> ReadLink(FakeTimeline& timeline, const std::string& json,
                                         const std::string& documentPath, OVDocumentError& error)
{
    return OVExternalLink::FromJson(ParseJson(json), timeline, documentPath, "", 2, error);
}

// For links that must be readable. The checks are EXPECT because gtest's ASSERT macros need a
// function returning void; a failed read is reported with the reader's message.
std::unique_ptr<OVExternalLink> ReadLink(FakeTimeline& timeline, const std::string& json,
                                         const std::string& documentPath)
{
    OVDocumentError error;
    auto link = ReadLink(timeline, json, documentPath, error);
    EXPECT_TRUE(link) << error.message;
    EXPECT_EQ(error.code, 0);
    return link;
}

// Builds the JSON through Json::Value so that quotes and other special characters in a path are
// escaped. The optional extra members arrive as raw JSON text, for example "title": "Notes".
std::string LinkJson(const std::string& absolute, const std::string& relative, const std::string& more = "")
{
    Json::Value object(Json::objectValue);
    object["absolutePath"] = absolute;
    object["relativePath"] = relative;
    std::string text = object.toStyledString();
    if (!more.empty()) {
        // The styled text ends with a line break after its brace, so the last brace is searched
        // for. The two paths are already in the object, which makes the leading comma valid.
        text.insert(text.rfind('}'), ", " + more);
    }
    return text;
}

// Changes the working folder for one test and goes back afterwards.
class WorkingFolder {
public:
    // The old folder is stored by the initializer, before the body changes it. The working folder
    // belongs to the whole process, so other tests would see a change that was not undone.
    explicit WorkingFolder(const std::string& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous); }

private:
    std::filesystem::path previous;
};

// The relative path is resolved from the folder that holds the document: doc/story.orvelzip and
// notes/a.txt lead to doc/notes/a.txt.
TEST(OVExternalLinkPaths, ReadingMovesTheAbsolutePathToWhereTheRelativePathLeads)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    WriteText(folder / "doc/notes/a.txt", "a");
    const std::string document = folder / "doc/story.orvelzip";

    // Found beside the document: the absolute path follows, with the relative path's query.
    auto moved = ReadLink(timeline, LinkJson("file:///old/place/a.txt", "notes/a.txt?page=2"), document);
    EXPECT_EQ(moved->GetAbsolutePath(), "file://" + (folder / "doc/notes/a.txt") + "?page=2");
    EXPECT_EQ(moved->GetRelativePath(), "notes/a.txt?page=2");

    // Found nowhere: both stay, the absolute path only gains its scheme.
    auto kept = ReadLink(timeline, LinkJson("C:/docs/notes/b.txt", "notes/b.txt"), document);
    EXPECT_EQ(kept->GetAbsolutePath(), "file://C:/docs/notes/b.txt");
    EXPECT_EQ(kept->GetRelativePath(), "notes/b.txt");
    // Without a stored title the last part of the path serves as the title.
    EXPECT_EQ(kept->GetTitle(), "b.txt");
}

// From files the result is "report one.pdf", from files/drafts it is "../report one.pdf", and from
// other/deep/er it is "../../../files/report one.pdf", each followed by the query.
TEST(OVExternalLinkPaths, WritingElsewhereMakesTheRelativePathFromTheNewFolder)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    const std::string target = folder / "files/report one.pdf";
    WriteText(target, "pdf");
    // "files2" begins with the same letters as "files" but is a different folder, so comparing
    // paths as plain text would go wrong there. The test itself creates only the target's folder;
    // the relative path has to come out right for the others as well.
    const char* const kDocumentFolders[] = {"files", "files/drafts", "files2", "other", "other/deep/er", "Ü n/ß", ""};
    for (const char* documentFolder : kDocumentFolders) {
        SCOPED_TRACE(documentFolder);
        // The empty entry stands for the temporary folder itself, one level above the target.
        const std::string base = *documentFolder ? folder / documentFolder : folder.Path();
        auto link =
            ReadLink(timeline, LinkJson("file://" + target + "?page=2", "stale/x.pdf"), folder / "x/old.orvelzip");
        // The stored "stale/x.pdf" leads to no file beside the old document, so the absolute path
        // decides what is written.
        const Json::Value written = link->ToJson(base + "/story.orvelzip");
        // The query is no part of the path and is added after the relative path has been worked
        // out.
        EXPECT_EQ(written["relativePath"].asString(), PythonRelativePath(target, base) + "?page=2");
        EXPECT_EQ(written["absolutePath"].asString(), "file://" + target + "?page=2");
    }
}

// Here the path is "docs/" and "a.txt" is only the query. Losing the slash would give
// "../docs?a.txt", and the link would no longer come back unchanged.
TEST(OVExternalLinkPaths, AFoldersClosingSlashBeforeAQueryIsKept)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    WriteText(folder / "docs/a.txt", "a");
    WriteText(folder / "x/b.txt", "b");
    const std::string absolute = "file://" + (folder / "docs") + "/?a.txt";
    // Written from beside the folder, then read back there: the same link both times.
    auto link = ReadLink(timeline, LinkJson(absolute, "stale"), folder / "x/story.orvelzip");
    const Json::Value written = link->ToJson(folder / "x/story.orvelzip");
    EXPECT_EQ(written["relativePath"].asString(), "../docs/?a.txt");
    auto reread = ReadLink(timeline, written.toStyledString(), folder / "x/story.orvelzip");
    // The reread path equals the first one letter for letter, so the ".." from the relative path
    // must be gone from it.
    EXPECT_EQ(reread->GetAbsolutePath(), absolute);
}

// A web address keeps its stored relative path, while for other schemes the address itself takes
// its place. The scheme is compared without regard to case, as the HTTP row shows.
TEST(OVExternalLinkPaths, AddressesOtherThanFilesKeepTheirForm)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    struct Case {
        const char* absolute;
        const char* relative;
        const char* relativeAfter;  // after reading and after writing
        bool web;
    };
    const Case kCases[] = {
        {"https://example.org/a?b=1", "a.txt", "a.txt", true},
        {"HTTP://example.org/", "", "", true},
        {"ftp://files.example.org/a.txt", "a.txt", "ftp://files.example.org/a.txt", false},
        {"x-app://open/item", "item", "x-app://open/item", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.absolute);
        auto link = ReadLink(timeline, LinkJson(c.absolute, c.relative), folder / "story.orvelzip");
        EXPECT_EQ(link->GetAbsolutePath(), c.absolute);
        EXPECT_EQ(link->GetRelativePath(), c.relativeAfter);
        // Saving to another folder would change a file link's relative path; these must stay as
        // they were after reading.
        const Json::Value written = link->ToJson(folder / "elsewhere/story.orvelzip");
        EXPECT_EQ(written["absolutePath"].asString(), c.absolute);
        EXPECT_EQ(written["relativePath"].asString(), c.relativeAfter);
        Json::Value page(Json::objectValue);
        link->ToUIJson(page);
        EXPECT_EQ(page["isWebLink"].asBool(), c.web);
        // Only web addresses count as intact here. Other schemes are shown as broken, although no
        // existence question was asked about them.
        EXPECT_EQ(page["isBrokenLink"].asBool(), !c.web);
        EXPECT_EQ(page["filepath"].asString(), c.absolute);
    }
    EXPECT_TRUE(platform.existsCalls.empty()) << "web and other addresses never reach the disk";
}

// A title that merely repeats the stored file path gives way to the file name: "/gone/b.txt"
// becomes "b.txt". The same path with a scheme in front differs from the stored text and stays,
// and so does a web address used as its own title.
TEST(OVExternalLinkJson, TitlesAndPageForm)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    WriteText(folder / "notes/a.txt", "a");
    const std::string present = "file://" + (folder / "notes/a.txt");
    struct Case {
        std::string json;
        std::string title;
        bool broken;
    };
    const Case kCases[] = {
        {LinkJson(present, "notes/a.txt"), "a.txt", false},
        {LinkJson("/gone/b.txt", "gone/b.txt", R"("title": "/gone/b.txt")"), "b.txt", true},
        {LinkJson("/gone/b.txt", "gone/b.txt", R"("title": "file:///gone/b.txt")"), "file:///gone/b.txt", true},
        {LinkJson("https://example.org/", "", R"("title": "https://example.org/")"), "https://example.org/", false},
        {LinkJson(present, "notes/a.txt", R"("title": "Notes")"), "Notes", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        auto link = ReadLink(timeline, c.json, folder / "story.orvelzip");
        EXPECT_EQ(link->GetTitle(), c.title);
        Json::Value page(Json::objectValue);
        link->ToUIJson(page);
        EXPECT_EQ(page["description"].asString(), c.title);
        EXPECT_EQ(page["isBrokenLink"].asBool(), c.broken);
        EXPECT_EQ(page["linkId"].asString(), link->GetId().ToString());
        // The JSON carries no id, so reading has to supply one; the page must show that same id.
        EXPECT_FALSE(link->GetId().IsNull());
    }
}

// When both paths are missing, the relative one is reported. The JSON and XML readers differ in
// error code, 3 against 1, and in wording, so each has its own table.
TEST(OVExternalLinkReaders, MissingPathsAreRefused)
{
    FakeTimeline timeline;
    struct Case {
        const char* json;
        const char* message;
    };
    const Case kCases[] = {
        {R"({"title": "x"})", "External link missing relative path"},
        {R"({"absolutePath": "/a"})", "External link missing relative path"},
        {R"({"relativePath": "a"})", "External link missing absolute path"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        EXPECT_FALSE(ReadLink(timeline, c.json, "/tmp/story.orvelzip", error));
        EXPECT_EQ(error.code, 3);
        EXPECT_EQ(error.message, c.message);
    }
    const struct {
        const char* markup;
        const char* message;
    } kXmlCases[] = {
        {"<ExternalLink><AbsolutePath>/a</AbsolutePath></ExternalLink>", "OVExternalLink missing RelativePath element"},
        {"<ExternalLink><RelativePath>a</RelativePath></ExternalLink>", "OVExternalLink missing AbsolutePath element"},
    };
    for (const auto& c : kXmlCases) {
        SCOPED_TRACE(c.markup);
        // A new error for each row keeps one row's code and message from satisfying the next.
        OVDocumentError error;
        auto document = XmlDocument::Parse(std::string("<?xml version=\"1.0\"?>") + c.markup, error);
        ASSERT_TRUE(document);
        EXPECT_FALSE(OVExternalLink::FromXml(*document->GetRoot(), timeline, "/tmp/s.orvel2", "", 2, error));
        EXPECT_EQ(error.code, 1);
        EXPECT_EQ(error.message, c.message);
    }
}

// Id and title survive the trip through XML, the title as Description, but the caption is lost.
// The relative path is empty here and still gets its element, because a missing one would be
// refused on reading.
TEST(OVExternalLinkXml, FormHasNoCaption)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    auto link = ReadLink(timeline, LinkJson("https://example.org/", "", R"("title": "Site", "caption": "seen")"),
                         "/tmp/story.orvelzip");
    std::unique_ptr<XmlElement> element = link->ToXml("/tmp/story.orvel2");
    std::vector<std::string> names;
    for (const auto& child : element->GetChildren()) {
        names.push_back(child->GetName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"GUID", "AbsolutePath", "RelativePath", "Description"}));
    EXPECT_EQ(element->FindChild("Description")->GetText(), "Site");
    EXPECT_EQ(element->FindChild("GUID")->GetText(), link->GetId().ToString());

    OVDocumentError error;
    auto back = OVExternalLink::FromXml(*element, timeline, "/tmp/story.orvel2", "", 2, error);
    ASSERT_TRUE(back) << error.message;
    EXPECT_EQ(back->GetCaption(), "");
    EXPECT_EQ(back->GetTitle(), "Site");
    EXPECT_EQ(back->GetId(), link->GetId());
    // XmlLint takes over the element, so this check has to come after the others that use it.
    EXPECT_EQ(ModelTest::XmlLint(std::move(element)), "");
}

// The first link's file lies beside the document and is found through the relative path. The
// second has no file there, so it keeps its Windows path with forward slashes and is shown as
// broken.
TEST(OVExternalLinkWindows, StoredWindowsLinksResolveBesideTheDocumentAndSaveWithSlashes)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    WriteText(folder / "notes/a.txt", "a");
    // A file that only the program's own working folder holds under the stored Windows path:
    // it is not the link's file and must not be taken for it.
    WriteText(folder / "cwd/C:/docs/gone/b.txt", "not this one");
    // On POSIX systems "C:/docs/gone/b.txt" is an ordinary relative path, so from this folder a
    // plain existence check would succeed. Declared after the temporary folder, this object is
    // destroyed first and leaves that folder before it goes.
    WorkingFolder working(folder / "cwd");
    const std::string document = folder / "story.orvelzip";

    const Json::Value links = ParseJson(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/windows_links.json"));
    OVDocumentError error;
    auto found = OVExternalLink::FromJson(links[0], timeline, document, folder.Path(), 2, error);
    auto gone = OVExternalLink::FromJson(links[1], timeline, document, folder.Path(), 2, error);
    // Both links are dereferenced below, so the test stops here if either could not be read.
    ASSERT_TRUE(found && gone) << error.message;

    EXPECT_EQ(found->GetAbsolutePath(), "file://" + (folder / "notes/a.txt"));
    EXPECT_EQ(found->GetTitle(), "Meeting notes");
    const Json::Value foundWritten = found->ToJson(document);
    EXPECT_EQ(foundWritten["relativePath"].asString(), "notes/a.txt");
    EXPECT_EQ(foundWritten["absolutePath"].asString(), "file://" + (folder / "notes/a.txt"));
    EXPECT_EQ(foundWritten["caption"].asString(), "from the office");

    EXPECT_EQ(gone->GetTitle(), "b.txt");
    const Json::Value goneWritten = gone->ToJson(document);
    EXPECT_EQ(goneWritten["absolutePath"].asString(), "file://C:/docs/gone/b.txt");
    EXPECT_EQ(goneWritten["relativePath"].asString(), "gone/b.txt");
    Json::Value page(Json::objectValue);
    gone->ToUIJson(page);
    EXPECT_TRUE(page["isBrokenLink"].asBool());
    EXPECT_EQ(page["filename"].asString(), "b.txt");
}

// With 500 links to 50 files, asking once per link would give 500 questions instead of 50.
TEST(OVExternalLinkExistence, ASaveOrPageBuildAsksOncePerDistinctFile)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    Json::Value links(Json::arrayValue);
    for (int i = 0; i < 500; ++i) {
        // Links 7, 57, 107 and so on share files/f7.txt, so each file is named by ten links.
        const std::string name = "files/f" + std::to_string(i % 50) + ".txt";
        WriteText(folder / name, "x");
        links.append(ParseJson(LinkJson("file://" + (folder / name), name)));
    }
    Json::Value object = ParseJson(
        R"({"guid": "E0000000-0000-4000-8000-000000000001",
            "rangeValues": [{"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 5, "span": 2}]})");
    object["links"] = links;
    OVDocumentError error;
    auto event = OVEvent::FromJson(object, timeline, folder / "story.orvelzip", folder.Path(), 2, error);
    ASSERT_TRUE(event) << error.message;
    ASSERT_EQ(event->GetExternalLinks().size(), 500u);

    // Reading may have asked questions of its own; clearing leaves only those of the save.
    platform.existsCalls.clear();
    const Json::Value written = event->ToJson(folder / "moved/story.orvelzip");
    EXPECT_EQ(written["links"].size(), 500u);
    EXPECT_EQ(written["links"][7]["relativePath"].asString(), "../files/f7.txt");
    EXPECT_EQ(platform.existsCalls.size(), 50u);
    EXPECT_EQ(platform.TotalExistsCalls(), 50);

    platform.existsCalls.clear();
    std::unique_ptr<XmlElement> element = event->ToXml(folder / "story.orvel2");
    // The count is 50 again and not 0, so answers are shared within one save but not carried over
    // from the one before.
    EXPECT_EQ(platform.TotalExistsCalls(), 50);

    platform.existsCalls.clear();
    Json::Value page(Json::objectValue);
    event->ToUIJson(page, nullptr, false, false, false);
    EXPECT_EQ(page["externalLinks"].size(), 500u);
    EXPECT_EQ(platform.TotalExistsCalls(), 50);
}

}  // namespace
