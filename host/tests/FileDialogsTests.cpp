#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/FakeFileDialogs.h"
#include "host/ScriptedFileDialogs.h"

namespace fs = std::filesystem;

namespace {

const FileTypeList kComma = {{"CSV (Comma delimited)", "*.csv"}};
// Both types carry the same label, so only the selected index can tell .tsv from .txt.
const FileTypeList kTab = {{"Text (Tab delimited)", "*.tsv"}, {"Text (Tab delimited)", "*.txt"}};
const FileTypeList kAny = {{"All Files", "*.*"}};

// Gives each test a fresh folder of its own, removed afterwards with all it holds.
class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-dialogs-XXXXXX").string();
        // mkdtemp replaces the X's within `pattern` itself, which is why it needs a writable
        // string.
        folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string folder;
};

TEST_F(FileDialogsTest, SavedNameGetsTheSelectedTypesExtension)
{
    struct Case {
        const char* name;
        FileTypeList types;
        const char* answered;
        int selected;
        const char* expected;
    };
    // `answered` is the path the dialog gives back and `selected` the index of the chosen type, -1
    // for none. An extension counts only in the last path part and only with something after its
    // dot: "/d/v1.2/Plan" gains .csv, and "/d/Plan." becomes "/d/Plan.csv" without a doubled dot.
    const Case cases[] = {
        {"comma export, no extension", kComma, "/d/Plan", 0, "/d/Plan.csv"},
        {"a name with an extension stays", kComma, "/d/a.b", 0, "/d/a.b"},
        {"the tab export's second type", kTab, "/d/Plan", 1, "/d/Plan.txt"},
        {"the tab export's first type", kTab, "/d/Plan", 0, "/d/Plan.tsv"},
        {"a dot in the folder is no extension", kComma, "/d/v1.2/Plan", 0, "/d/v1.2/Plan.csv"},
        {"nothing after the last dot", kComma, "/d/Plan.", 0, "/d/Plan.csv"},
        {"every file: nothing appended", kAny, "/d/Plan", 0, "/d/Plan"},
        {"no type selected: nothing appended", kComma, "/d/Plan", -1, "/d/Plan"},
        {"backslashes become slashes", kComma, "C:\\d\\Plan", 0, "C:/d/Plan.csv"},
        {"cancelled", kComma, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case keeps `shown` at one entry and leaves no reply over for the
        // next case.
        FakeFileDialogs dialogs;
        dialogs.replies.push_back({c.answered, c.selected});
        EXPECT_EQ(dialogs.ShowSave(c.types, c.types.front().label), c.expected);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, "save");
    }
}

TEST_F(FileDialogsTest, OpenedPathsUseForwardSlashesAndCancelGivesNothing)
{
    FakeFileDialogs dialogs;
    dialogs.replies.push_back({"C:\\Users\\me\\a.png", 0});
    EXPECT_EQ(dialogs.ShowOpen(kAny, "All Files"), "C:/Users/me/a.png");
    // The queue is empty by now, which counts as a cancel; the dialog is still recorded as shown.
    EXPECT_EQ(dialogs.ShowOpen(kAny, "All Files"), "");
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].kind, "open");
    EXPECT_EQ(dialogs.shown[1].label, "All Files");
}

TEST_F(FileDialogsTest, PatternsSplitAtSemicolons)
{
    EXPECT_EQ(FileDialogs::SplitPatterns("*.orvelzip;*.orvel2;*.orvelxml"),
              (std::vector<std::string>{"*.orvelzip", "*.orvel2", "*.orvelxml"}));
    EXPECT_EQ(FileDialogs::SplitPatterns("*.png"), (std::vector<std::string>{"*.png"}));
    // Empty pieces from leading, trailing or doubled semicolons are dropped.
    EXPECT_EQ(FileDialogs::SplitPatterns(";*.a;;"), (std::vector<std::string>{"*.a"}));
}

// The dialog confirmed replacing the name it showed; the appended one may name another file.
TEST_F(FileDialogsTest, AppendedNameOfAnExistingFileIsConfirmedAgain)
{
    const std::string existing = folder + "/Plan.csv";
    std::ofstream(existing) << "old";
    FakeFileDialogs dialogs;
    dialogs.replies.push_back({folder + "/Plan", 0});
    dialogs.replaceAnswers.push_back(false);
    // "/Plan" becomes "/Plan.csv", which exists, so the question is asked; answering no makes the
    // whole save a cancel.
    EXPECT_EQ(dialogs.ShowSave(kComma, "CSV (Comma delimited)"), "");
    ASSERT_EQ(dialogs.replaceQuestions.size(), 1u);
    EXPECT_EQ(dialogs.replaceQuestions[0], existing);

    dialogs.replies.push_back({folder + "/Plan", 0});
    dialogs.replaceAnswers.push_back(true);
    EXPECT_EQ(dialogs.ShowSave(kComma, "CSV (Comma delimited)"), existing);

    // A name chosen whole was confirmed by the dialog itself.
    dialogs.replies.push_back({existing, 0});
    EXPECT_EQ(dialogs.ShowSave(kComma, "CSV (Comma delimited)"), existing);
    // Still two questions after three saves: the last name needed nothing appended, so it was not
    // asked about.
    EXPECT_EQ(dialogs.replaceQuestions.size(), 2u);
}

TEST_F(FileDialogsTest, ScriptAnswersLineByLineAndMissingScriptCancels)
{
    const std::string script = folder + "/dialogs.txt";
    // A line holds a path, optionally followed by a tab and the index of the selected type. The
    // empty second line is an answer too, a cancel, and not a line to skip.
    std::ofstream(script) << folder << "/Plan\t0\n\n" << folder << "/open.orvelzip\n";
    ScriptedFileDialogs dialogs(script);
    EXPECT_EQ(dialogs.ShowSave(kComma, "CSV (Comma delimited)"), folder + "/Plan.csv");
    EXPECT_EQ(dialogs.ShowOpen(kAny, "All Files"), "");
    EXPECT_EQ(dialogs.ShowOpen(kAny, "All Files"), folder + "/open.orvelzip");
    // Running out of lines cancels as well, and must not stop the reader from seeing lines added
    // later.
    EXPECT_EQ(dialogs.ShowOpen(kAny, "All Files"), "");
    // Answers appended while the program runs are taken in turn.
    std::ofstream(script, std::ios::app) << folder << "/later.png\n";
    EXPECT_EQ(dialogs.ShowOpen(kAny, "All Files"), folder + "/later.png");

    ScriptedFileDialogs missing(folder + "/none.txt");
    EXPECT_EQ(missing.ShowOpen(kAny, "All Files"), "");
}

// The project chooser answers from the same queue or script as the other dialogs, a package folder
// or a project file alike, and is recorded as its own kind.
TEST_F(FileDialogsTest, TheProjectChooserAnswersFromTheQueueOrTheScript)
{
    const FileTypeList project = {{"Scrivener Project", "*.scriv;*.scrivx"}};
    FakeFileDialogs fake;
    // With -1 no type is selected, yet the path is still answered; only its separators change.
    fake.replies.push_back({"C:\\Books\\Novel.scriv", -1});
    EXPECT_EQ(fake.ShowOpenProject(project, "Scrivener Project"), "C:/Books/Novel.scriv");
    EXPECT_EQ(fake.ShowOpenProject(project, "Scrivener Project"), "");
    ASSERT_EQ(fake.shown.size(), 2u);
    EXPECT_EQ(fake.shown[0].kind, "project");
    EXPECT_EQ(fake.shown[0].label, "Scrivener Project");

    const std::string script = folder + "/dialogs.txt";
    // Saving and opening elsewhere share this line format; here the final empty line stands for
    // the third call's cancel.
    std::ofstream(script) << folder << "/Novel.scriv\n" << folder << "/Loose/Draft.scrivx\n\n";
    ScriptedFileDialogs dialogs(script);
    EXPECT_EQ(dialogs.ShowOpenProject(project, "Scrivener Project"), folder + "/Novel.scriv");
    EXPECT_EQ(dialogs.ShowOpenProject(project, "Scrivener Project"), folder + "/Loose/Draft.scrivx");
    EXPECT_EQ(dialogs.ShowOpenProject(project, "Scrivener Project"), "");
}

}  // namespace
