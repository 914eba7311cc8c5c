#include "foundation/RecentFileList.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "foundation/XmlDocument.h"

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "recent-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The list as the owner fills it; the shell's list does the same through the protected fields.
class FilledList : public RecentFileList {
public:
    explicit FilledList(std::vector<std::string> value) { paths = std::move(value); }
};

// What Python's own XML parser finds in a saved file: the root's tag and its children's tags and
// texts, as JSON.
Json::Value ReadWithPython(const fs::path& file)
{
    const std::string command =
        "/usr/bin/python3 -c 'import json, sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "print(json.dumps({\"root\": r.tag, \"attributes\": len(r.attrib), "
        "\"children\": [[c.tag, c.text or \"\", len(c.attrib)] for c in r]}))' '" +
        file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[4096];
    size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, n);
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(output.data(), output.data() + output.size(), &value, &errors)) << output;
    return value;
}

TEST(RecentFileList, SavesItsPathsInOrderAsRecentFileElements)
{
    TempFolder folder;
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> saved;  // as the file holds them, when not the paths themselves
    } kCases[] = {
        {"new list", {}, {}},
        {"three paths", {"/home/u/one.orvelzip", "/home/u/two.orvelzip", "/home/u/three.orvelzip"}, {}},
        {"markup characters and non-ASCII",
         {"/home/u/Tom & Jerry <draft> \"final\".orvelzip", "/srv/Zürich/日程 's.orvelzip"},
         {}},
        // XML cannot hold them: written as they were, they made the whole list unreadable.
        {"control characters",
         {std::string("/home/u/zero\0byte.orvelzip", 26), "/home/u/bell\a.orvelzip", "/home/u/plain.orvelzip"},
         {"/home/u/zero?byte.orvelzip", "/home/u/bell?.orvelzip", "/home/u/plain.orvelzip"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path / "RecentFiles.xml";
        FilledList list(c.paths);
        list.SaveToFile(file.string());

        const std::vector<std::string>& saved = c.saved.empty() ? c.paths : c.saved;
        const Json::Value python = ReadWithPython(file);
        EXPECT_EQ(python["root"].asString(), "RecentFileList");
        EXPECT_EQ(python["attributes"].asInt(), 0);
        ASSERT_EQ(python["children"].size(), c.paths.size());
        for (Json::ArrayIndex i = 0; i < python["children"].size(); ++i) {
            EXPECT_EQ(python["children"][i][0].asString(), "RecentFile");
            EXPECT_EQ(python["children"][i][1].asString(), saved[i]);
            EXPECT_EQ(python["children"][i][2].asInt(), 0);
        }

        OVDocumentError error;
        std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(file.string(), error);
        ASSERT_NE(document, nullptr) << error.message;
        std::vector<std::string> read;
        for (const XmlElement* child : document->GetRoot()->FindChildren("RecentFile"))
            read.push_back(child->GetText());
        EXPECT_EQ(read, saved);
    }
}

TEST(RecentFileList, UnwritableTargetIsNotReportedAndNotDamaged)
{
    TempFolder folder;
    FilledList list({"/a.orvelzip"});
    // A missing folder: nothing is written and nothing thrown.
    const fs::path missing = folder.path / "absent" / "RecentFiles.xml";
    list.SaveToFile(missing.string());
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // A target that is a folder stays a folder with its contents.
    const fs::path occupied = folder.path / "occupied";
    fs::create_directories(occupied / "inside");
    list.SaveToFile(occupied.string());
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
}

class RecordingListener : public ChangeListener {
public:
    void DidChange(void*, int32_t) override { ++changes; }
    void ObjectDestroyed(void* owner) override { destroyed.push_back(owner); }
    int changes = 0;
    std::vector<void*> destroyed;
};

TEST(RecentFileList, SavingIsSilentAndDestructionIsAnnounced)
{
    TempFolder folder;
    RecordingListener listener;
    auto list = std::make_unique<FilledList>(std::vector<std::string>{"/a.orvelzip"});
    EXPECT_EQ(list->GetMaximumCount(), 10);
    list->AddListener(&listener, 0);
    list->AddListener(&listener, 3);
    list->SaveToFile((folder.path / "RecentFiles.xml").string());
    EXPECT_EQ(listener.changes, 0);

    void* const owner = static_cast<RecentFileList*>(list.get());
    list.reset();
    // Once per kind the listener registered for, with the list itself as owner.
    EXPECT_EQ(listener.destroyed, (std::vector<void*>{owner, owner}));
}

}  // namespace
