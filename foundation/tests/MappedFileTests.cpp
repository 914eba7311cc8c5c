/*
 * Checks which paths MappedFile accepts and how long the mapped text stays readable. The fixture
 * gives each test a private folder and a Write helper whose returned path goes straight to Map.
 * One test runs a table of path kinds, each through a new MappedFile; the other takes a single
 * object through a chain of Map and Unmap calls in which each step starts from the state the last
 * one left.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/MappedFile.h"

namespace fs = std::filesystem;

namespace {

class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mapped-file-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern names the folder only after this
        // call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes have left its
        // buffer before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string folder;
};

// Bytes over several pages, none page-aligned in length, with zero bytes and bytes above 0x7F.
std::string PageCrossingBytes()
{
    std::string bytes;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages this makes 3 * 4096 + 17 = 12305 bytes, ending 17 bytes into a fourth
    // page. Index 0 gives byte 0 and index 1 gives 7919 % 256 = 239.
    for (size_t index = 0; index < 3 * page + 17; ++index)
        bytes.push_back(static_cast<char>((index * 7919) % 256));
    return bytes;
}

TEST_F(MappedFileTest, RegularFilesMapAsTheirBytesAndNothingElseMaps)
{
    struct Case {
        const char* name;
        std::string path;
        bool maps;
        std::string text;
    };
    const std::string large = PageCrossingBytes();
    ASSERT_EQ(::mkfifo((folder + "/pipe.json").c_str(), 0600), 0);
    fs::create_directory(folder + "/folder.json");
    // The link may be made before its target exists; the first row of the table writes small.json
    // before anything is mapped.
    fs::create_symlink(folder + "/small.json", folder + "/link.json");
    const Case cases[] = {
        {"small", Write("small.json", "{\"a\": [1, 2]}\n"), true, "{\"a\": [1, 2]}\n"},
        {"several pages", Write("large.json", large), true, large},
        {"zero bytes only", Write("zeros.json", std::string(5, '\0')), true, std::string(5, '\0')},
        {"empty", Write("empty.json", ""), true, ""},
        {"a link to a file", folder + "/link.json", true, "{\"a\": [1, 2]}\n"},
        {"missing", folder + "/missing.json", false, ""},
        {"a folder", folder + "/folder.json", false, ""},
        // Opened for reading without a writer, a pipe would block here for good.
        {"a named pipe", folder + "/pipe.json", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MappedFile file;
        EXPECT_EQ(file.Map(c.path), c.maps);
        // An empty file and a refused path both give empty text, so only the result of Map tells
        // them apart.
        EXPECT_EQ(file.Text(), c.text);
    }
}

TEST_F(MappedFileTest, AMappingLastsUntilTheNextMapOrUnmap)
{
    const std::string first = Write("first.json", "[1]");
    const std::string second = Write("second.json", "[2, 3]");
    MappedFile file;
    ASSERT_TRUE(file.Map(first));
    // The file's name goes; the mapping keeps its bytes.
    fs::remove(first);
    EXPECT_EQ(file.Text(), "[1]");
    ASSERT_TRUE(file.Map(second));
    EXPECT_EQ(file.Text(), "[2, 3]");
    // A failed Map also drops the mapping held before it: the text becomes empty and does not stay
    // "[2, 3]".
    EXPECT_FALSE(file.Map(folder + "/missing.json"));
    EXPECT_EQ(file.Text(), "");
    // Mapped again so that Unmap has something to release; after the failed Map the text was
    // already empty.
    ASSERT_TRUE(file.Map(second));
    file.Unmap();
    EXPECT_EQ(file.Text(), "");
}

}  // namespace
