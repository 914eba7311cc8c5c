/*
 * Checks the template files under web/ as a set: that the generator reproduces them, that xmllint,
 * Node and the program's own reader accept them, and that the index and the resource list name
 * them. Output made along the way goes to a temporary folder that is removed when the test ends.
 * The generator, xmllint and node are started through the shell, so they must be available where
 * the tests run.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVTemplate.h"
#include "template/tests/TemplateTestSupport.h"

namespace {

// A new template has to be added here and, in index order, to the names expected from Node below.
const std::vector<std::string> kFiles = {
    "Fiction.xml", "Project Management.xml", "Legal.xml", "Historical.xml", "Screenplay.xml", "Basic.xml", "Weekly.xml",
    "Daily.xml",   "Number Line.xml"};

std::filesystem::path WebFolder()
{
    return std::filesystem::path(ORVEL_SOURCE_DIR) / "web";
}

// Owns a fresh folder for the length of a test. `path` stays empty when the folder could not be
// made, so a test must check it before use.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "standard-templates-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's, so it needs a writable buffer, and
        // `pattern` holds the real path only after it succeeds.
        if (mkdtemp(pattern.data())) {
            path = pattern;
        }
    }
    ~TemporaryFolder()
    {
        if (!path.empty()) {
            std::filesystem::remove_all(path);
        }
    }
    std::filesystem::path path;
};

// The quotes keep a path with spaces, such as "Project Management.xml", as one shell argument. The
// path itself must hold no single quote.
std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// `error` is passed to both steps, so after a null result it tells of whichever one failed.
std::unique_ptr<OVTemplate> ReadStandard(const std::string& file, OVDocumentError& error)
{
    std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile((WebFolder() / file).string(), error);
    if (!document) {
        return nullptr;
    }
    return OVTemplate::FromXml(*document->GetRoot(), nullptr, 2, error);
}

}  // namespace

TEST(StandardTemplateFiles, GeneratorWritesTheCheckedInFilesByteForByte)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string command = std::string("'") + ORVEL_TEMPLATE_GENERATOR + "' " + Quoted(folder.path);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<std::string> expected = kFiles;
    expected.push_back("Templates.json");
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        (void)entry;
        ++written;
    }
    // With ten files expected, the nine templates and the index, this count shows that the
    // generator wrote nothing besides those compared below.
    EXPECT_EQ(written, expected.size());
    for (const std::string& file : expected) {
        SCOPED_TRACE(file);
        const std::string generated = TemplateTest::ReadWholeFile((folder.path / file).string());
        // Two empty texts would compare equal, so an empty file is ruled out separately.
        EXPECT_FALSE(generated.empty());
        // EXPECT_TRUE on the comparison, because EXPECT_EQ would print both whole files on a
        // mismatch.
        EXPECT_TRUE(generated == TemplateTest::ReadWholeFile((WebFolder() / file).string()))
            << "web/" << file << " differs from the generator's output; run make_standard_templates web";
    }
}

TEST(StandardTemplateFiles, EveryFileReadsWithEverySortOrderSetAndPassesXmllint)
{
    for (const std::string& file : kFiles) {
        SCOPED_TRACE(file);
        const std::string command = "xmllint --noout " + Quoted(WebFolder() / file);
        EXPECT_EQ(std::system(command.c_str()), 0);

        OVDocumentError error;
        std::unique_ptr<OVTemplate> made = ReadStandard(file, error);
        ASSERT_TRUE(made) << error.message;
        EXPECT_EQ(error.code, 0) << error.message;
        for (const auto& [id, type] : made->GetTypes()) {
            // -1 stands for a sort order that was not set.
            EXPECT_NE(type->GetSortOrder(), -1) << type->GetName();
            for (const auto& [roleId, role] : type->GetRoles()) {
                EXPECT_NE(role->GetSortOrder(), -1) << role->GetName();
            }
        }
        for (const auto& [id, color] : made->GetColors()) {
            EXPECT_NE(color->GetSortOrder(), -1) << color->GetName();
        }
        for (const auto& [id, property] : made->GetProperties()) {
            EXPECT_NE(property->GetSortOrder(), -1) << property->GetName();
        }
        ASSERT_EQ(made->GetRangeProperties().size(), 1u);
        EXPECT_EQ(made->GetDefaultRangeProperty()->GetSortOrder(), 0);
        ASSERT_TRUE(made->GetFirstColor());
        EXPECT_EQ(made->GetFirstColor()->GetName(), "Red");
    }
}

TEST(StandardTemplateFiles, NumberLineIsABasicTemplateOnAnIntegerAxis)
{
    OVDocumentError error;
    std::unique_ptr<OVTemplate> made = ReadStandard("Number Line.xml", error);
    ASSERT_TRUE(made) << error.message;
    // The name is that of the basic template, not the file's title.
    EXPECT_EQ(made->GetName(), "Basic Template");
    EXPECT_TRUE(made->GetOnboardingTasks().empty());
    ASSERT_EQ(made->GetRangeProperties().size(), 1u);
    auto* range = dynamic_cast<OVIntegerRangeProperty*>(made->GetDefaultRangeProperty());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->GetType(), "integer");
    EXPECT_EQ(range->GetName(), "Range");
    EXPECT_EQ(range->GetId(), Guid("077E10B2-0EF4-4DA5-8F8E-CD4908E55DB5"));
    // The file's "%f" texts are read as single-precision numbers.
    EXPECT_EQ(range->GetMinUnitScale(), static_cast<double>(0.025f));
    EXPECT_EQ(range->GetMaxUnitScale(), static_cast<double>(2500000.0f));
    // 0.1f widened to double is about 0.1000000015, so a comparison with plain 0.1 would fail.
    // 2500000 fits a float exactly.
    EXPECT_EQ(range->GetDefaultUnitScale(), static_cast<double>(0.1f));
    EXPECT_FALSE(range->GetIsMandatory());
}

TEST(StandardTemplateFiles, IndexParsesInNodeAndNamesEachFile)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::filesystem::path out = folder.path / "names.txt";
    // Node's parser, not the program's: one name per line in the index's order, and a
    // complaint for any entry whose file is missing.
    const std::string script =
        "const fs=require('fs');const path=require('path');const dir=process.argv[1];"
        "const list=JSON.parse(fs.readFileSync(path.join(dir,'Templates.json'),'utf8'));"
        "for(const e of list){if(!fs.existsSync(path.join(dir,e.name+'.xml')))throw new Error('no file '+e.name);"
        "for(const k of ['icon','image','description'])if(typeof e[k]!=='string')throw new Error(k);"
        "console.log(e.name);}";
    // The script stands in double quotes for the shell, so it may use only single quotes inside.
    // With -e there is no script path, which makes the folder process.argv[1]. Error output goes
    // into the same file, so that a failure below can show Node's complaint.
    const std::string command = "node -e \"" + script + "\" " + Quoted(WebFolder()) + " > " + Quoted(out) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << TemplateTest::ReadWholeFile(out.string());
    // The comparison covers the order and the final newline, so a name added, lost or moved in the
    // index fails.
    EXPECT_EQ(TemplateTest::ReadWholeFile(out.string()),
              "Fiction\nProject Management\nLegal\nHistorical\nScreenplay\nBasic\nWeekly\nDaily\nNumber Line\n");
}

TEST(StandardTemplateFiles, EveryFileHasAResourceRow)
{
    std::istringstream rows(TemplateTest::ReadWholeFile((WebFolder() / "resources.list").string()));
    std::set<std::string> paths;
    for (std::string line; std::getline(rows, line);) {
        // Only the first space separates, so a path may contain spaces itself: "x Number Line.xml"
        // gives "Number Line.xml". Comment lines and lines without a space are skipped.
        const size_t space = line.find(' ');
        if (!line.empty() && line[0] != '#' && space != std::string::npos) {
            paths.insert(line.substr(space + 1));
        }
    }
    std::vector<std::string> files = kFiles;
    files.push_back("Templates.json");
    for (const std::string& file : files) {
        EXPECT_TRUE(paths.count(file)) << file;
    }
}
