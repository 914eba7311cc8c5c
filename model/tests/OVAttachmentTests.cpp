/*
 * Checks how an attachment gets its name, title and path from JSON, how it is written back, and
 * when a thumbnail is asked for or shown. Tests read one attachment through ReadAttachment, or a
 * whole event built by EventWithFiles, and then compare the getters, the error record and the
 * calls that RecordingPlatform has noted. Files a test needs are written to the temporary folder
 * before the read, because reading decides on thumbnails from what is on disk. An unusable name
 * drops only its own attachment, while the event around it still loads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "model/OVAttachment.h"
#include "model/OVEvent.h"
#include "model/tests/FileTestSupport.h"
#include "model/tests/ModelTestSupport.h"

using FileTest::RecordingPlatform;
using FileTest::TempFolder;
using FileTest::WriteText;
using ModelTest::FakeTimeline;
using ModelTest::ParseJson;

namespace {

// Places the document path inside the same folder that is passed as the attachments folder, so
// expected paths are the folder plus the file name. The caller owns the result, which is null when
// the attachment is refused; the reason is then in `error`.
std::unique_ptr<OVAttachment> ReadAttachment(FakeTimeline& timeline, const std::string& json, const std::string& folder,
                                             OVDocumentError& error, bool image = false)
{
    return OVAttachment::FromJson(ParseJson(json), timeline, folder + "/story.orvelzip", folder, 2, error, image);
}

// Pastes `members` as raw JSON before the closing brace, so it must be one or more complete
// members with no comma at either end. The guid is fixed, so two events built here have the same
// id.
Json::Value EventWithFiles(const std::string& members)
{
    return ParseJson(R"({"guid": "E0000000-0000-4000-8000-000000000001",
        "rangeValues": [{"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 5, "span": 2}], )" +
                     members + "}");
}

// Python's urllib.parse.unquote of `text`.
std::string PythonUnquote(const std::string& text)
{
    // The text stands between single quotes in the shell command, which lets "%", "#" and spaces
    // through unchanged. A single quote inside it would end the argument early.
    const std::string command =
        "/usr/bin/python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.unquote(sys.argv[1]))' '" + text +
        "'";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[1024];
        // One call gives at most 1023 characters, so longer output is put together over several
        // rounds.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            said += buffer;
        }
        // The exit status shows a missing or failing interpreter as a failure of its own, not only
        // as a wrong string in the caller.
        EXPECT_EQ(pclose(pipe), 0);
    }
    return said;
}

// A "filename" wins over the last part of "absolutePath", and a missing title becomes the name.
// There are two kinds of refusal: with neither key the read sets code 3 and a message, while an
// unusable name leaves the code at 0 and adds a details line.
TEST(OVAttachmentJson, NamesTitlesAndFailures)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    struct Case {
        const char* json;
        const char* filename;  // null when refused
        const char* title;
        int32_t code;
        const char* detail;  // the details line of a refusal without a code
    };
    // Both slash kinds separate folders, and only what follows the last one counts. "../../x"
    // becomes "x", "docs/.." leaves ".." and is refused, and "C:\pictures\" leaves an empty name,
    // refused in the same way.
    const Case kCases[] = {
        {R"({"absolutePath": "C:\\pictures\\map.png"})", "map.png", "map.png", 0, nullptr},
        {R"({"absolutePath": "/home/a/scan.pdf", "title": "Scan"})", "scan.pdf", "Scan", 0, nullptr},
        {R"({"filename": "a.txt", "absolutePath": "/x/b.txt"})", "a.txt", "a.txt", 0, nullptr},
        {R"({"filename": "../../x"})", "x", "x", 0, nullptr},
        {R"({"filename": "..\\..\\windows\\y.ini"})", "y.ini", "y.ini", 0, nullptr},
        {R"({"title": "t", "caption": "c"})", nullptr, nullptr, 3, nullptr},
        {R"({"filename": ""})", nullptr, nullptr, 0, OVAttachment::kInvalidNameDetail},
        {R"({"filename": "."})", nullptr, nullptr, 0, OVAttachment::kInvalidNameDetail},
        {R"({"filename": ".."})", nullptr, nullptr, 0, OVAttachment::kInvalidNameDetail},
        {R"({"filename": "docs/.."})", nullptr, nullptr, 0, OVAttachment::kInvalidNameDetail},
        {R"({"absolutePath": "C:\\pictures\\"})", nullptr, nullptr, 0, OVAttachment::kInvalidNameDetail},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        // A new record for each row, so a details line from one refusal cannot show up in the next
        // comparison.
        OVDocumentError error;
        auto attachment = ReadAttachment(timeline, c.json, folder.Path(), error);
        EXPECT_EQ(error.code, c.code);
        if (!c.filename) {
            EXPECT_FALSE(attachment);
            if (c.code == 3) {
                EXPECT_EQ(error.message, "Imported file missing path");
            }
            EXPECT_EQ(error.details, c.detail ? std::vector<std::string>{c.detail} : std::vector<std::string>{});
            continue;
        }
        // A null attachment here ends the whole test, later rows included, since the getters below
        // would dereference it.
        ASSERT_TRUE(attachment);
        EXPECT_TRUE(error.details.empty());
        EXPECT_EQ(attachment->GetFilename(), c.filename);
        EXPECT_EQ(attachment->GetTitle(), c.title);
        // The path is built from the shortened name, so "../../x" ends up directly in the folder.
        EXPECT_EQ(attachment->GetFilePath(), folder / c.filename);
        EXPECT_TRUE(attachment->IsInWorkingFolder(attachment->GetFilePath()));
    }
}

// The whole JSON value is compared, so a lost or additional member fails. The unknown member "x"
// and the original "absolutePath" come back untouched, and the derived name, title and an empty
// caption are added.
TEST(OVAttachmentJson, WriterKeepsTheImportedPathAndWritesTheName)
{
    FakeTimeline timeline;
    OVDocumentError error;
    auto attachment = ReadAttachment(
        timeline,
        R"({"guid": "A7000000-0000-4000-8000-000000000001", "absolutePath": "C:\\pictures\\map.png", "x": 1})",
        "/tmp/w", error);
    ASSERT_TRUE(attachment);
    const Json::Value written = attachment->ToJson("/tmp/w/story.orvelzip");
    EXPECT_EQ(written, ParseJson(R"({"guid": "A7000000-0000-4000-8000-000000000001",
        "absolutePath": "C:\\pictures\\map.png", "x": 1, "filename": "map.png", "title": "map.png", "caption": ""})"));

    // The XML form has a fixed child order and leaves out "absolutePath" and "x". The empty
    // caption is still written as an element.
    std::unique_ptr<XmlElement> element = attachment->ToXml("");
    std::vector<std::string> texts;
    for (const auto& child : element->GetChildren()) {
        texts.push_back(child->GetName() + "=" + child->GetText());
    }
    EXPECT_EQ(element->GetName(), "Attachment");
    EXPECT_EQ(texts, (std::vector<std::string>{"GUID=A7000000-0000-4000-8000-000000000001", "Filename=map.png",
                                               "Title=map.png", "Caption="}));
}

// What counts is the text after the last dot, in either letter case: "photo.jpg.txt" is a text
// file, and "png" without a dot has no extension. "tiff" is accepted but "tif" is not.
TEST(OVAttachment, IsImageByExtension)
{
    const struct {
        const char* name;
        bool image;
    } kCases[] = {
        {"Photo.JPG", true},    {"a.jpeg", true}, {"b.Png", true},           {"c.tiff", true},
        {"d.svg", true},        {"e.gif", true},  {"f.bmp", true},           {"g.tif", false},
        {"noextension", false}, {"png", false},   {"archive.tar.gz", false}, {"photo.jpg.txt", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OVAttachment_Auto::Create(Guid::NewGuid(), c.name, c.name, "")->IsImage(), c.image);
    }
}

TEST(OVAttachmentThumbnail, AskedForOnlyForAnEventImageWithoutOne)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    // map.png has no "thumb_" file beside it and old.png has one; that difference drives the
    // expectations below.
    WriteText(folder / "map.png", "png");
    WriteText(folder / "old.png", "png");
    WriteText(folder / "thumb_old.png", "small");
    WriteText(folder / "notes.txt", "text");
    OVDocumentError error;
    auto event = OVEvent::FromJson(EventWithFiles(R"("image": {"filename": "map.png"},
        "attachments": [{"filename": "map.png"}, {"filename": "old.png"}, {"filename": "notes.txt"}])"),
                                   timeline, folder / "story.orvelzip", folder.Path(), 2, error);
    ASSERT_TRUE(event) << error.message;
    // The event's image gives the single request. The attachment map.png lacks a thumbnail too,
    // yet adds none, because attachments in the list are not scaled.
    ASSERT_EQ(platform.scaled.size(), 1u);
    EXPECT_EQ(platform.scaled[0].source, folder / "map.png");
    EXPECT_EQ(platform.scaled[0].target, folder / "thumb_map.png");
    EXPECT_EQ(platform.scaled[0].width, 663);
    EXPECT_EQ(platform.scaled[0].height, 519);

    // An image whose thumbnail exists is not asked for again.
    platform.scaled.clear();
    auto second = OVEvent::FromJson(EventWithFiles(R"("image": {"filename": "old.png"})"), timeline,
                                    folder / "story.orvelzip", folder.Path(), 2, error);
    ASSERT_TRUE(second);
    // The list was emptied before the second read, so a request found here could only come from
    // old.png.
    EXPECT_TRUE(platform.scaled.empty());
    EXPECT_EQ(second->GetImage()->GetThumbnailPath(), folder / "thumb_old.png");

    const std::vector<OVAttachment*>& attachments = event->GetAttachments();
    ASSERT_EQ(attachments.size(), 3u);
    // Without a thumbnail on disk the path falls back to the file itself. That holds for map.png
    // even after its request, and for notes.txt, which is no image.
    EXPECT_EQ(event->GetImage()->GetThumbnailPath(), folder / "map.png");
    EXPECT_EQ(attachments[0]->GetThumbnailPath(), folder / "map.png");
    EXPECT_EQ(attachments[1]->GetThumbnailPath(), folder / "thumb_old.png");
    EXPECT_EQ(attachments[2]->GetThumbnailPath(), folder / "notes.txt");
}

// The page address is the platform's base address followed by the percent-encoded path. The first
// name holds a space, a "#" and a literal "%20": if "%" were left unencoded, decoding would turn
// that "%20" into a space and the comparison would fail.
TEST(OVAttachmentPage, ThumbnailAddressWithAndWithoutTheThumbnail)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder folder;
    WriteText(folder / "with thumb #1%20.png", "png");
    WriteText(folder / "thumb_with thumb #1%20.png", "small");
    WriteText(folder / "bare.png", "png");
    const std::string base = platform.GetLocalFileBaseUrl();
    const struct {
        const char* name;
        std::string shown;
    } kCases[] = {
        {"with thumb #1%20.png", folder / "thumb_with thumb #1%20.png"},
        {"bare.png", folder / "bare.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        OVDocumentError error;
        Json::Value object(Json::objectValue);
        object["filename"] = c.name;
        object["caption"] = "cap";
        auto attachment = OVAttachment::FromJson(object, timeline, "", folder.Path(), 2, error, true);
        ASSERT_TRUE(attachment);
        Json::Value page(Json::objectValue);
        attachment->ToUIJson(page);
        const std::string address = page["thumbnailPath"].asString();
        // The prefix has to match at position 0, because the decoding below cuts off exactly that
        // many characters.
        ASSERT_EQ(address.rfind(base, 0), 0u) << address;
        // A bare "#" would start a fragment and cut the path short, and a bare space is not valid
        // in an address.
        EXPECT_EQ(address.find_first_of("# "), std::string::npos) << address;
        EXPECT_EQ(PythonUnquote(address.substr(base.size())), c.shown);
        // The other members carry plain text, not encoded. The description is the title, which
        // here falls back to the file name.
        EXPECT_EQ(page["filepath"].asString(), folder / c.name);
        EXPECT_EQ(page["filename"].asString(), c.name);
        EXPECT_EQ(page["description"].asString(), c.name);
        EXPECT_EQ(page["caption"].asString(), "cap");
        EXPECT_EQ(page["linkId"].asString(), attachment->GetId().ToString());
    }
}

TEST(OVAttachmentTraversal, NamesFromTheDocumentStayInTheWorkingFolder)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    TempFolder root;
    // Two levels below the root, so "../../x.png" taken literally from this folder would be
    // exactly the sentinel file written next.
    const std::string working = root / "doc/work";
    WriteText(root / "x.png", "sentinel");
    WriteText(working + "/keep.txt", "keep");
    OVDocumentError error;
    auto event = OVEvent::FromJson(EventWithFiles(R"("image": {"filename": "../../x.png"},
            "attachments": [{"filename": "../../x.png"}, {"filename": ".."}, {"filename": "keep.txt"}])"),
                                   timeline, working + "/story.orvelzip", working, 2, error);
    ASSERT_TRUE(event) << error.message;
    EXPECT_EQ(error.code, 0);
    // Of three attachments only ".." is refused, with one details line and code 0. The two
    // climbing names are shortened to "x.png" and kept.
    EXPECT_EQ(error.details, std::vector<std::string>{OVAttachment::kInvalidNameDetail});
    ASSERT_EQ(event->GetAttachments().size(), 2u);
    EXPECT_EQ(event->GetImage()->GetFilePath(), working + "/x.png");
    EXPECT_EQ(event->GetAttachments()[0]->GetFilePath(), working + "/x.png");
    EXPECT_EQ(event->GetAttachments()[1]->GetFilePath(), working + "/keep.txt");
    // The shortened name is also what gets saved, so the climbing path does not return on the next
    // read.
    EXPECT_EQ(event->ToJson("")["image"]["filename"].asString(), "x.png");
    for (const auto& request : platform.scaled) {
        EXPECT_EQ(request.source.find(root / "x.png"), std::string::npos);
        EXPECT_EQ(request.target, working + "/thumb_x.png");
    }
    // Even asking whether a file exists must stay inside the folder. The slash at the end of the
    // prefix keeps a sibling such as "work2" from matching.
    for (const auto& [path, count] : platform.existsCalls) {
        EXPECT_EQ(path.rfind(working + "/", 0), 0u) << path;
    }
    EXPECT_EQ(ModelTest::ReadFile(root / "x.png"), "sentinel");

    // A name set later that climbs out gives no path at all.
    OVAttachment* attachment = event->GetAttachments()[1];
    // The setter takes the name without refusing it, so the path has to be checked when it is
    // built.
    attachment->SetFilename("..");
    attachment->SetAttachmentsFolder(working);
    EXPECT_EQ(attachment->GetFilePath(), "");
    EXPECT_FALSE(attachment->IsInWorkingFolder(root / "x.png"));
    // This path begins with the working folder as text but leads out of it once ".." is resolved,
    // so comparing prefixes alone would wrongly accept it.
    EXPECT_FALSE(attachment->IsInWorkingFolder(working + "/../../x.png"));
    EXPECT_TRUE(attachment->IsInWorkingFolder(working + "/keep.txt"));
}

}  // namespace
