/*
 * Checks the table that maps resource paths to ids, and the functions that load, save or stream a
 * resource found through it. The first two tests look at the lookup and at the table's own
 * consistency, so a row added, dropped or renumbered has to be matched by the counts here. The
 * ResourceFiles tests compare the bytes delivered with the test pages in the source tree, then go
 * through failures and check that neither the caller's string nor the disk has changed.
 */
#include "host/ResourceStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "host/tests/HostTestSupport.h"

namespace {

TEST(ResourceStore, FindsIdsByPath)
{
    struct Case {
        const char* path;
        int id;
    };
    const Case cases[] = {
        {"template.html?x=1", 110},
        {"??template.html", 110},
        {"Template.html", 0},
        {"Number%20Line.xml", 0},
        {"Number Line.xml", 153},
        {"Examples.json", 160},
        {"", 0},
        {"???", 0},
        {"?", 0},
        {"/template.html", 0},
        {"font-face/Roboto-Italic-webfont.woff", 404},
        {"GettingStarted/Teardown.001.png", 21001},
        {"Syncing/Teardown.049.png", 25049},
        {"Syncing/Teardown.050.png", 0},
        {"Teardown.html?folder=GettingStarted", 20000},
        {"images/Bell_disabled.png", 1909},
        {"skins/borealis/background.jpg", 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FindResourceIdForPath(c.path), c.id);
    }
}

TEST(ResourceStore, TableHasItsRowsInGroupsAndTheSlidesInSequence)
{
    const auto& table = ResourcePathTable();
    // Stops here on a wrong size, before front and back are used on a table that could be empty.
    ASSERT_EQ(table.size(), 306u);
    EXPECT_STREQ(table.front().path, "template.html");
    EXPECT_STREQ(table.back().path, "Syncing/Teardown.049.png");
    // The slides' ids follow from their set and number, as the tips window computes them.
    const std::pair<const char*, int> sets[] = {{"GettingStarted", 21000},
                                                {"NavigatingTips", 22000},
                                                {"RelationshipView", 23000},
                                                {"TimelineSettings", 24000},
                                                {"Syncing", 25000}};
    int slides = 0;
    for (const OVResourcePathEntry& entry : table) {
        for (const auto& [set, base] : sets) {
            char expected[64];
            // For the id 25049 and the base 25000 this is 49, so the path has to be
            // "Syncing/Teardown.049.png".
            const int number = entry.resourceId - base;
            std::snprintf(expected, sizeof expected, "%s/Teardown.%03d.png", set, number);
            // rfind from position 0 tests only for a prefix. The bases lie 1000 apart, so an id
            // can fall into one set at most. A slide whose id lies in another set's range is
            // skipped here and shows up as a total that is too low.
            if (number >= 1 && number < 1000 && std::string(entry.path).rfind(set, 0) == 0) {
                EXPECT_STREQ(entry.path, expected);
                ++slides;
            }
        }
    }
    EXPECT_EQ(slides, 44 + 25 + 25 + 50 + 49);
    // Two rows share a path ("Examples.json") and two share an id (404); no others.
    std::set<std::string> paths;
    std::set<int> ids;
    for (const OVResourcePathEntry& entry : table) {
        paths.insert(entry.path);
        ids.insert(entry.resourceId);
    }
    // Of 306 rows, 305 different paths leave one repeat, and 304 different ids leave two.
    EXPECT_EQ(paths.size(), 305u);
    EXPECT_EQ(ids.size(), 304u);
}

class ResourceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestPages();
        folder =
            std::filesystem::temp_directory_path() / ("orvel-resources-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(ResourceFiles, ReadsAndSavesTheBytesOfAResource)
{
    std::string text;
    ASSERT_TRUE(LoadResourceString("template.html?query", text));
    EXPECT_EQ(text, ReadTextFile(std::string(ORVEL_SOURCE_DIR) + "/web/tests/bridge.html"));

    const std::string target = (folder / "page.html").string();
    ASSERT_TRUE(SaveResourceToFile("template.html", target));
    EXPECT_EQ(ReadTextFile(target), text);

    // Served in place: the stream's bytes are the mapped resource's.
    size_t size = 0;
    // The call fills in size, which then sets the length of the buffer to read into.
    InputStreamPtr stream = CreateStreamForResource("css/orveltimeline.css", &size);
    ASSERT_TRUE(stream);
    std::string body(size, '\0');
    gsize read = 0;
    ASSERT_TRUE(g_input_stream_read_all(stream.get(), body.data(), size, &read, nullptr, nullptr));
    // g_input_stream_read_all also succeeds when the stream ends early, so the count has to be
    // compared separately.
    EXPECT_EQ(read, size);
    EXPECT_EQ(body, ReadTextFile(std::string(ORVEL_SOURCE_DIR) + "/web/tests/bridge.css"));
}

TEST_F(ResourceFiles, MissingResourcesAndFailedSavesReportFalse)
{
    // Filled beforehand to show that a failed load leaves the caller's string alone.
    std::string text = "kept";
    EXPECT_FALSE(LoadResourceString("no/such/file.png", text));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(CreateStreamForResource("images/Nothing.png"));

    const std::string target = (folder / "example.html").string();
    EXPECT_FALSE(SaveResourceToFile("images/Nothing.png", target));
    EXPECT_FALSE(std::filesystem::exists(target));

    // Failures after the resource was found: no folder, or a target the rename cannot replace.
    // Nothing is left behind, and what was there stays.
    EXPECT_FALSE(SaveResourceToFile("template.html", (folder / "missing" / "x.html").string()));
    const std::filesystem::path occupied = folder / "occupied.html";
    // The folder has something in it, so the check below can tell whether its contents outlived
    // the failed save.
    std::filesystem::create_directories(occupied / "inside");
    EXPECT_FALSE(SaveResourceToFile("template.html", occupied.string()));
    EXPECT_TRUE(std::filesystem::is_directory(occupied / "inside"));
    // Only "occupied.html" may be left, and the iterator does not go down into it. A temporary
    // file, or a "missing" folder made on the way, would raise the count.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
