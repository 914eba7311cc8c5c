/*
 * Checks which targets the shell opens, which it asks about first and which it drops, with a
 * FakeShell that records launches, shown items and log lines. The fixture makes real files with
 * real permission bits, because the decision depends on the file and not only on its name. Open
 * and Preview take a callback for the question, which the fixture's Asking supplies with a fixed
 * answer; Reveal takes none, as it shows an item without running it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/FakeShell.h"

namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place and so needs a writable buffer; the path it returns is
        // copied into folder.
        std::string pattern = (fs::temp_directory_path() / "orvel-shell-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        Write("notes.txt", "plain text\n", 0644);
        Write("a b#1.txt", "plain text\n", 0644);
        // The script counts as a program by its execute bits. The desktop file below has none and
        // counts as a launcher all the same.
        Write("run.sh", "#!/bin/sh\necho run\n", 0755);
        Write("app.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=/bin/true\n", 0644);
        fs::create_directory(folder + "/sub");
    }
    void TearDown() override { fs::remove_all(folder); }

    void Write(const std::string& name, const std::string& text, mode_t mode)
    {
        const std::string path = folder + "/" + name;
        // The stream closes at the end of this statement, so the text is written before the mode
        // is set. Setting the mode explicitly also makes it independent of the process's umask.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
    }

    // Records each question and answers with `answer`.
    Shell::Confirm Asking(bool answer)
    {
        // The callback holds the fixture's pointer and its own copy of the answer, so it can be
        // used only while the fixture lives.
        return [this, answer](const std::string& caption, const std::string& text) {
            questions.push_back(caption + "|" + text);
            return answer;
        };
    }

    std::string folder;
    std::vector<std::string> questions;
};

TEST_F(ShellTest, OpensAddressesAndFilesAndAsksBeforeAProgram)
{
    struct Case {
        const char* name;
        std::string target;
        bool answer;           // to a question, if one is asked
        std::string launched;  // "" when nothing may be launched
        const char* question;  // "" when none may be asked
    };
    const std::string f = folder;
    const std::string ask = "Open File?|";
    // Web and mail addresses go out unchanged, capitals included. Files end up as an escaped file
    // address whichever way they came: "a b#1.txt" becomes "a%20b%231.txt", as a bare # would
    // start a fragment. A relative path has no folder to start from and is dropped.
    const Case cases[] = {
        {"https as it stands", "https://example.test/a?b=1", true, "https://example.test/a?b=1", ""},
        {"ftp", "ftp://files.test/x", true, "ftp://files.test/x", ""},
        {"mailto", "mailto:someone@example.test", true, "mailto:someone@example.test", ""},
        {"scheme in capitals", "HTTPS://example.test", true, "HTTPS://example.test", ""},
        {"a plain file by path", f + "/notes.txt", true, "file://" + f + "/notes.txt", ""},
        {"a path is escaped into its address", f + "/a b#1.txt", true, "file://" + f + "/a%20b%231.txt", ""},
        {"a file address", "file://" + f + "/notes.txt", true, "file://" + f + "/notes.txt", ""},
        {"a file address escaped", "file://" + f + "/a%20b%231.txt", true, "file://" + f + "/a%20b%231.txt", ""},
        {"a file address as documents store it", "file://" + f + "/a b#1.txt", true, "file://" + f + "/a%20b%231.txt",
         ""},
        {"a folder", f + "/sub", true, "file://" + f + "/sub", ""},
        {"an executable script asks, OK opens", f + "/run.sh", true, "file://" + f + "/run.sh",
         "run.sh is a program or launcher. Open it anyway?"},
        {"an executable script, Cancel", f + "/run.sh", false, "", "run.sh is a program or launcher. Open it anyway?"},
        {"a launcher, Cancel", f + "/app.desktop", false, "", "app.desktop is a program or launcher. Open it anyway?"},
        {"a launcher, OK", f + "/app.desktop", true, "file://" + f + "/app.desktop",
         "app.desktop is a program or launcher. Open it anyway?"},
        {"another scheme is dropped", "smb://x", true, "", ""},
        {"a script scheme is dropped", "javascript:alert(1)", true, "", ""},
        {"a missing file", f + "/none.txt", true, "", ""},
        {"a relative path", "notes.txt", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shell for each case starts with empty records; questions belongs to the fixture
        // and has to be cleared by hand.
        FakeShell shell;
        questions.clear();
        const bool opened = shell.Open(c.target, Asking(c.answer));
        EXPECT_EQ(opened, !c.launched.empty());
        if (c.launched.empty()) {
            EXPECT_TRUE(shell.launched.empty());
        } else {
            ASSERT_EQ(shell.launched.size(), 1u);
            EXPECT_EQ(shell.launched[0], c.launched);
        }
        // Cancel and a dropped target both launch nothing but differ in their traces: Cancel
        // leaves a question and no log line, a dropped target leaves a log line and no question.
        if (*c.question) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0], ask + c.question);
        } else {
            EXPECT_TRUE(questions.empty());
        }
        // Whatever is dropped says so in the log.
        EXPECT_EQ(shell.logged.empty(), opened || *c.question);
    }
}

TEST_F(ShellTest, PreviewFollowsTheSameRules)
{
    FakeShell shell;
    EXPECT_FALSE(shell.Preview("smb://x", Asking(true)));
    EXPECT_FALSE(shell.Preview(folder + "/run.sh", Asking(false)));
    EXPECT_TRUE(shell.Preview(folder + "/notes.txt", Asking(true)));
    EXPECT_EQ(shell.launched, (std::vector<std::string>{"file://" + folder + "/notes.txt"}));
    // Of the two calls that returned false only the dropped scheme is logged; the Cancel on run.sh
    // is the user's choice and leaves no line.
    ASSERT_EQ(shell.logged.size(), 1u);
    EXPECT_NE(shell.logged[0].find("smb://x"), std::string::npos);
}

TEST_F(ShellTest, RevealShowsTheItemOrElseOpensItsFolder)
{
    FakeShell shell;
    // A program can be revealed without a question, since nothing is launched.
    EXPECT_TRUE(shell.Reveal(folder + "/run.sh"));
    EXPECT_EQ(shell.shownItems, (std::vector<std::string>{"file://" + folder + "/run.sh"}));
    EXPECT_TRUE(shell.launched.empty());

    // Stands for a file manager that does not respond. The shell then launches the folder that
    // holds the item, never the item itself.
    shell.fileManagerAnswers = false;
    EXPECT_TRUE(shell.Reveal("file://" + folder + "/notes.txt"));
    EXPECT_EQ(shell.launched, (std::vector<std::string>{"file://" + folder}));

    // Both records still hold the earlier calls and would spoil the checks for emptiness below.
    shell.launched.clear();
    shell.shownItems.clear();
    EXPECT_FALSE(shell.Reveal("https://example.test/a"));
    // The fallback is still in force here, yet a missing file does not open its folder either.
    EXPECT_FALSE(shell.Reveal(folder + "/none.txt"));
    EXPECT_TRUE(shell.shownItems.empty());
    EXPECT_TRUE(shell.launched.empty());
}

TEST_F(ShellTest, SchemesAndDriveLetters)
{
    EXPECT_EQ(Shell::SchemeOf("HTTP://a"), "http");
    EXPECT_EQ(Shell::SchemeOf("mailto:a@b"), "mailto");
    // A single letter before the colon is a drive, not a scheme. A scheme also has to begin with a
    // letter, which rules out "/a:b" and "1x:y".
    EXPECT_EQ(Shell::SchemeOf("C:\\x"), "");
    EXPECT_EQ(Shell::SchemeOf("/a:b"), "");
    EXPECT_EQ(Shell::SchemeOf("1x:y"), "");
    EXPECT_TRUE(Shell::IsProgramOrLauncher(folder + "/run.sh"));
    EXPECT_TRUE(Shell::IsProgramOrLauncher(folder + "/app.desktop"));
    EXPECT_FALSE(Shell::IsProgramOrLauncher(folder + "/notes.txt"));
    // On a folder the execute bits mean permission to enter it, so they must not make it a
    // program.
    EXPECT_FALSE(Shell::IsProgramOrLauncher(folder + "/sub"));
}

}  // namespace
