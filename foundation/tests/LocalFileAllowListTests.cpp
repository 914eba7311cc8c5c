/*
 * Checks that LocalFileAllowList judges the file a path leads to and not the spelling of the path.
 * Each test starts with an empty list and its own folder holding one image and one attachment,
 * admits paths through AddFile or AddFolder, and reads the verdict, the resolved path or the
 * reason for a refusal from Check.
 */
#include "foundation/LocalFileAllowList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

class AllowList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        root =
            std::filesystem::temp_directory_path() / ("orvel-allow-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "doc");
        std::ofstream(root / "image.png") << "png";
        std::ofstream(root / "doc" / "attachment.pdf") << "pdf";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    LocalFileAllowList list;
};

TEST_F(AllowList, PublishedImagesCountTheirPublishers)
{
    const std::string image = (root / "image.png").string();
    EXPECT_FALSE(list.Check(image).allowed);
    list.AddFile(image);
    list.AddFile(image);
    // Two additions less one removal leave a count of one, so the image stays allowed until the
    // second removal.
    list.RemoveFile(image);
    EXPECT_TRUE(list.Check(image).allowed);
    // The same file reached another way is the same file.
    EXPECT_TRUE(list.Check((root / "doc" / ".." / "image.png").string()).allowed);
    list.RemoveFile(image);
    EXPECT_FALSE(list.Check(image).allowed);
    list.RemoveFile(image);  // one removal too many changes nothing
    // Had the surplus removal taken the count to -1, this addition would only bring it back to 0
    // and the next check would fail.
    list.AddFile(image);
    EXPECT_TRUE(list.Check(image).allowed);
    list.Clear();
    EXPECT_FALSE(list.Check(image).allowed);
}

TEST_F(AllowList, AFolderCoversOnlyWhatIsInsideIt)
{
    list.AddFolder((root / "doc").string());
    const LocalFileAllowList::Decision inside = list.Check((root / "doc" / "attachment.pdf").string());
    EXPECT_TRUE(inside.allowed);
    EXPECT_EQ(inside.realPath, std::filesystem::canonical(root / "doc" / "attachment.pdf").string());
    // A name that merely begins like the folder is not inside it; nor is the folder itself.
    std::filesystem::create_directories(root / "docs");
    std::ofstream(root / "docs" / "x.txt") << "x";
    EXPECT_FALSE(list.Check((root / "docs" / "x.txt").string()).allowed);
    EXPECT_EQ(list.Check((root / "doc").string()).reason, "not a regular file");
    EXPECT_EQ(list.Check("doc/attachment.pdf").reason, "not an absolute path");
    EXPECT_EQ(list.Check("").reason, "not an absolute path");
}

}  // namespace
