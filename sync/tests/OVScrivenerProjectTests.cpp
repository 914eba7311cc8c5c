/*
 * Drives OVScrivenerProject against package folders on disk, from opening and locking through
 * vocabulary and binder edits to what a save leaves behind. A test has ScrivenerTestFolder
 * generate a package, or writes a small ".scrivx" by hand, opens it, changes it through the
 * project, and then judges the saved file by its raw bytes and through DumpLines and DumpScrivx,
 * which read it with a parser separate from the class under test. Open puts "Files/user.lock" in
 * the package, and Close saves and takes the lock away, so a test that opens a package twice has
 * to close the first project before the second open can succeed. The tests share constants and
 * helper functions but no changing state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "sync/OVScrivenerProject.h"
#include "sync/tests/ScrivenerTestSupport.h"

namespace {

// Expected with code 17 when the XML cannot be parsed. Code 17 also covers kNotProject, so the
// text is what tells the two failures apart, and the tests compare it whole, "<br />" included.
const std::string kCorrupt =
    "The selected project appears to be corrupt and could not be opened.<br />If the problem "
    "persists, please open and close the project in Scrivener.";
// Expected with code 17 when the XML parses but has the wrong root element or no binder.
const std::string kNotProject =
    "The selected project does not appear to be a valid Scrivener 2.0 project.<br />If "
    "the problem persists, please open and close the project in Scrivener.";
// Goes with code 16, which also stands for several ".scrivx" files and for a wrong file extension.
// The tests therefore check the message beside the code.
const std::string kNoScrivx =
    "The selected project does not have an internal scrivx file.<br />Please try opening the project with "
    "Scrivener to resolve the issue.";
// Goes with code 15, the answer when a lock file is already in the package.
const std::string kLocked =
    "The selected project is currently open in another application.<br />If the problem "
    "persists, please open and close the project in Scrivener.";

// Parses the text and prints it again, so it passes just when the text is spelled the way Guid
// itself prints it; another letter case or added braces would fail. The length of 36 is 32 digits
// and 4 hyphens, and the null check turns down an all-zero GUID.
bool IsUpperGuidText(const std::string& text)
{
    return text.size() == 36 && Guid(text).ToString() == text && !Guid(text).IsNull();
}

// Every way a chosen path becomes a package, and every way it fails, with the lock it leaves.
TEST(OVScrivenerProjectOpen, ResolvesThePathOrFailsWithItsCodeAndLeavesNoLock)
{
    ScrivenerTestFolder folder;
    struct Case {
        const char* name;
        const char* edge;    // scriv-gen's --edge; "" a plain package; "-" nothing generated
        const char* opened;  // the path given to Open, below the package folder "P.scriv"
        // Doubles as the expected result: 0 means that Open returns true, and any other value is
        // the error code of a refusal.
        int32_t code;
        std::string message;
        const char* scrivx;  // expected file in use, below the package
    };
    // A ".scrivx" need not bear the package's name or lie at its top: a single one is accepted,
    // while two are refused with 16 rather than one being picked. A missing path gives 16 when it
    // names the package folder but 14 when it names the ".scrivx" file itself.
    const Case cases[] = {
        {"own name", "", "", 0, "", "P.scrivx"},
        {"one other", "otherscrivx", "", 0, "", "Other.scrivx"},
        {"one in a sub-folder", "subscrivx", "", 0, "", "Sub/Inner.scrivx"},
        {"the file itself", "", "/P.scrivx", 0, "", "P.scrivx"},
        {"two", "twoscrivx", "", 16,
         "The selected project has multiple scrivx files within.<br />Please try opening the project with Scrivener "
         "to resolve the issue.",
         ""},
        {"none", "noscrivx", "", 16,
         "The selected project does not have an internal scrivx file.<br />Please try opening the project with "
         "Scrivener to resolve the issue.",
         ""},
        {"text file", "", "/notes.txt", 16, "The selected project has an invalid file extension (txt).", ""},
        // A package folder that is gone has no ".scrivx" to list.
        {"missing package", "-", "", 16,
         "The selected project does not have an internal scrivx file.<br />Please try opening the project with "
         "Scrivener to resolve the issue.",
         ""},
        {"missing file", "", "/Gone.scrivx", 14, "The selected project no longer exists at that location.", ""},
        {"wrong root", "wrongroot", "", 17, kNotProject, ""},
        {"no binder", "nobinder", "", 17, kNotProject, ""},
    };
    // Numbers the parent folders, so that each package can be called "P.scriv" and still have a
    // place of its own.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The increment happens here, which is why the next statement uses n - 1: the first case
        // builds the path with 0, leaves n at 1, and generates "0/P.scriv".
        const std::string package = folder.Path() + "/" + std::to_string(n++) + "/P.scriv";
        // The quotes keep an empty edge as an argument of its own. The "-" case generates nothing,
        // so its package path does not exist when Open is called.
        if (std::string(c.edge) != "-")
            folder.Generate(std::to_string(n - 1) + "/P.scriv", std::string("--docs 2 --edge '") + c.edge + "'");
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        const bool opened = project.Open(package + c.opened, error);
        EXPECT_EQ(opened, c.code == 0);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(project.IsOpen(), opened);
        // The lock must be there exactly when the open succeeded. A refused open that left one
        // behind would make the next opener fail with code 15.
        EXPECT_EQ(std::filesystem::exists(package + "/Files/user.lock"), opened);
        if (opened) {
            EXPECT_EQ(project.GetScrivxPath(), package + "/" + c.scrivx);
            // The path is the package folder even when the ".scrivx" file was the one chosen or
            // when it lies in a sub-folder.
            EXPECT_EQ(project.GetPath(), package);
            // The name comes from the package folder without its extension: it is "P" even in the
            // case where the file in use is "Other.scrivx".
            EXPECT_EQ(project.GetName(), "P");
            project.Close();
            EXPECT_FALSE(std::filesystem::exists(package + "/Files/user.lock"));
        }
    }
}

// Create gives back a null pointer on failure and fills in the error, so both refusals are checked
// through the pointer, the code and the message. The first package must end up without a lock, the
// second with the very lock it had.
TEST(OVScrivenerProjectOpen, UnreadableFileIsCorruptAndAnotherLockIsLeftAlone)
{
    ScrivenerTestFolder folder;
    const std::string broken = folder.Generate("Broken.scriv", "--docs 1");
    // The text stops inside an open "Binder" element, so it is not well-formed XML. This is what
    // leads to kCorrupt instead of kNotProject, which needs a file that parses.
    WriteBytes(broken + "/Broken.scrivx", "<?xml version=\"1.0\"?>\n<ScrivenerProject><Binder>");
    OVDocumentError error;
    EXPECT_EQ(OVScrivenerProject::Create(nullptr, broken, error), nullptr);
    EXPECT_EQ(error.code, 17);
    EXPECT_EQ(error.message, kCorrupt);
    EXPECT_FALSE(std::filesystem::exists(broken + "/Files/user.lock"));

    const std::string locked = folder.Generate("Locked.scriv", "--docs 1 --edge lock");
    // Read before the attempt, so that the comparison after it shows a refused open neither
    // rewrites nor removes a lock that belongs to another application.
    const std::string before = ReadBytes(locked + "/Files/user.lock");
    OVDocumentError lockError;
    EXPECT_EQ(OVScrivenerProject::Create(nullptr, locked, lockError), nullptr);
    EXPECT_EQ(lockError.code, 15);
    EXPECT_EQ(lockError.message, kLocked);
    EXPECT_EQ(ReadBytes(locked + "/Files/user.lock"), before);
    // Pins the generated lock's text, so that the equality above cannot hold merely because both
    // reads came back empty.
    EXPECT_EQ(before, "app: Another\n");
}

// Follows one lock through its life: written by Create, respected by a second opener, removed by
// Close, and left in place when the project is destroyed without Close.
TEST(OVScrivenerProjectOpen, LockHoldsItsExactBytesUntilClose)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Generate("Novel.scriv", "--docs 1");
    OVDocumentError error;
    std::unique_ptr<OVSyncProject> project = OVScrivenerProject::Create(nullptr, package, error);
    ASSERT_NE(project, nullptr) << error.message;
    // Compared byte for byte, line ends included, because the lock is a file that other
    // applications may read as well.
    EXPECT_EQ(ReadBytes(package + "/Files/user.lock"), "app: Orvel Timeline 2\nplatform: win\n");
    // A second opener sees the lock.
    OVDocumentError second;
    // The lock works through the file and not through state in the process: even a second object
    // in the same process is refused while the first one is open.
    EXPECT_EQ(OVScrivenerProject::Create(nullptr, package, second), nullptr);
    EXPECT_EQ(second.code, 15);
    EXPECT_TRUE(std::filesystem::exists(package + "/Files/user.lock"));
    project->Close();
    EXPECT_FALSE(std::filesystem::exists(package + "/Files/user.lock"));
    // Destroying without closing neither saves nor unlocks.
    project = OVScrivenerProject::Create(nullptr, package, error);
    // This open can succeed only because the Close above removed the lock.
    ASSERT_NE(project, nullptr);
    // The project goes away without Close, so its lock stays on disk and a further open would be
    // refused. Whoever wants the package free again has to call Close before letting go of the
    // object.
    project.reset();
    EXPECT_TRUE(std::filesystem::exists(package + "/Files/user.lock"));
}

// Opens one generated package for each version and checks two results of that version: the layout
// chosen on opening and the "Version" attribute found after a save.
TEST(OVScrivenerProjectVersions, LayoutFollowsTheVersionAndSaveStampsIt)
{
    ScrivenerTestFolder folder;
    struct Case {
        const char* version;
        bool newLayout;
        const char* saved;
    };
    // The border is 2.0: lower numbers, a missing version and text that is no number all take the
    // old layout and are saved as 1.5. The case 1.99 shows that the number is not rounded up. From
    // 2.0 on, the version is written back as it was, so 3.1 stays 3.1.
    const Case cases[] = {
        {"none", false, "1.5"}, {"1.0", false, "1.5"}, {"1.99", false, "1.5"},
        {"abc", false, "1.5"},  {"2.0", true, "2.0"},  {"3.1", true, "3.1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string package =
            folder.Generate(std::to_string(n++) + "/V.scriv", std::string("--docs 1 --version ") + c.version);
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        ASSERT_TRUE(project.Open(package, error)) << error.message;
        EXPECT_EQ(project.IsNewLayout(), c.newLayout);
        ASSERT_TRUE(project.Save());
        // Dumped while the project is still open, so the line shows what Save wrote and not what
        // the later Close writes.
        const std::vector<std::string> root = DumpLines(package + "/V.scrivx", "root ");
        ASSERT_EQ(root.size(), 1u);
        // The leading space makes the match begin at the attribute's name, so an attribute whose
        // name merely ends in "Version" does not count.
        EXPECT_NE(root[0].find(std::string(" Version=") + c.saved), std::string::npos) << root[0];
        project.Close();
    }
}

// Three packages in turn: one without sync data, one that has the id under its older name, and one
// with complete data. A new id is made just for the first; the other two keep theirs.
TEST(OVScrivenerProjectSyncBlock, CreatedWhenMissingAndOlderNameCopied)
{
    ScrivenerTestFolder folder;
    {
        const std::string package = folder.Generate("None.scriv", "--docs 1 --edge nosync");
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        ASSERT_TRUE(project.Open(package, error));
        EXPECT_TRUE(IsUpperGuidText(project.GetSyncId())) << project.GetSyncId();
        // The in-memory date of a package that was never synced. It is a real date far in the
        // past, so it sorts before the date of any recent sync.
        EXPECT_EQ(project.GetSyncDate().ToString(), "1900-01-01 00:00:00 +0000");
        project.Close();
        // Read after Close, since it is the save within Close that writes the new block.
        const std::vector<std::string> block = DumpLines(package + "/None.scrivx", "sync ");
        ASSERT_EQ(block.size(), 3u);
        EXPECT_EQ(block[0], "sync UniqueSyncId " + project.GetSyncId());
        // Searching backwards from position 0 tests for a prefix. The leading "2" of the year
        // tells the date stamped by the save from the 1900 date that was in memory.
        EXPECT_EQ(block[1].rfind("sync LastSyncDate 2", 0), 0u) << block[1];
        EXPECT_EQ(block[2], "sync OrvelSyncDate ");
    }
    {
        const std::string package = folder.Generate("Name.scriv", "--docs 1 --edge syncname");
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        ASSERT_TRUE(project.Open(package, error));
        // The older id is taken over as it stands, although it is not in the form of a GUID; it is
        // not replaced by a fresh one.
        EXPECT_EQ(project.GetSyncId(), "OLD-SYNC-NAME");
        project.Close();
        const std::vector<std::string> block = DumpLines(package + "/Name.scrivx", "sync UniqueSyncId");
        // Comparing the whole list also shows that the id appears once under its present name, not
        // twice.
        EXPECT_EQ(block, std::vector<std::string>{"sync UniqueSyncId OLD-SYNC-NAME"});
    }
    {
        const std::string package = folder.Generate("Kept.scriv", "--docs 1 --seed 7");
        // Taken before Open, so that the id in memory is compared with the one in the generated
        // file and not with something the project wrote.
        const std::vector<std::string> before = DumpLines(package + "/Kept.scrivx", "sync UniqueSyncId");
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        ASSERT_TRUE(project.Open(package, error));
        // With no such line in the file, at(0) throws and the test fails, instead of reading past
        // the end of the list.
        EXPECT_EQ("sync UniqueSyncId " + project.GetSyncId(), before.at(0));
        EXPECT_EQ(project.GetSyncDate().ToString(), "2020-02-03 04:05:06 +0000");
        project.Close();
    }
}

// The previous file is copied first, then the new one takes its place by rename: a hard link to
// the old file keeps the old bytes, which an in-place rewrite would have truncated.
TEST(OVScrivenerProjectSave, BacksUpThenReplacesTheFileAndStampsIt)
{
    ScrivenerTestFolder folder;
    // An old package without a version is sure to change on its first save, because the save
    // stamps one on it. The comparisons below need the old and the new bytes to differ.
    const std::string package = folder.Generate("Novel.scriv", "--docs 3 --layout old --version none");
    const std::string scrivx = package + "/Novel.scrivx";
    const std::string original = ReadBytes(scrivx);
    // Both names now lead to the same file contents, so the second name shows whether the save
    // changed those contents or put a different file under the first name.
    ASSERT_EQ(::link(scrivx.c_str(), (folder.Path() + "/old-link").c_str()), 0);
    OVScrivenerProject project(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(project.Open(package, error));
    ASSERT_TRUE(project.Save());
    EXPECT_EQ(ReadBytes(package + "/Files/binder.autosave"), original);
    EXPECT_EQ(ReadBytes(folder.Path() + "/old-link"), original);
    const std::string firstSave = ReadBytes(scrivx);
    // Without this difference, the equalities above would hold even if Save had done nothing.
    EXPECT_NE(firstSave, original);
    ASSERT_TRUE(project.Save());
    // The backup goes back one save: after the second save it holds the result of the first, and
    // the original bytes are no longer in it.
    EXPECT_EQ(ReadBytes(package + "/Files/binder.autosave"), firstSave);
    // Looks through the top level of the package, where the ".scrivx" lies. A name with ".tmp"
    // there would be a new file that was written but never moved into place.
    for (const auto& entry : std::filesystem::directory_iterator(package))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    const std::vector<std::string> root = DumpLines(scrivx, "root ");
    ASSERT_EQ(root.size(), 1u);
    // The trailing space closes the value, so a longer string that merely starts with the platform
    // version does not match.
    const std::string creator = "Creator=" + gSystemInfo->GetPlatformVersionString() + " ";
    EXPECT_NE(root[0].find(creator), std::string::npos) << root[0];
    EXPECT_NE(root[0].find("Device=" + gSystemInfo->GetComputerName()), std::string::npos) << root[0];
    const size_t modId = root[0].find("ModID=");
    ASSERT_NE(modId, std::string::npos);
    // Skips the 6 characters of "ModID=" and takes the 36 characters of a GUID in text form, which
    // must be neither null nor in another spelling.
    EXPECT_TRUE(IsUpperGuidText(root[0].substr(modId + 6, 36))) << root[0];
    EXPECT_NE(root[0].find("Modified=2"), std::string::npos) << root[0];
    project.Close();
}

// Root may write anywhere, so the package is handed to another user, who opens it and then
// makes it read-only: the save fails, the file stays byte for byte.
TEST(OVScrivenerProjectSave, ReadOnlyPackageKeepsTheFileAndSaveFails)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Generate("Novel.scriv", "--docs 2");
    const std::string scrivx = package + "/Novel.scrivx";
    const std::string original = ReadBytes(scrivx);
    // The other user has to pass through this folder to reach the package, so it needs search
    // permission for everyone.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    // Handing files to another owner takes root rights, so the test stops here when it runs as an
    // ordinary user. The iterator yields what is below the package but not the package folder
    // itself, which is why that one is handed over separately.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package))
        ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(package.c_str(), 65534, 65534), 0);
    // A process that gives up root cannot take it back, so this happens in a child. The parent
    // keeps its rights and can read the file and restore the modes afterwards. The child reports
    // through its exit code, because a failed expectation recorded there would not reach the
    // parent's results, and it leaves by _exit so that no part of the test runner runs on in it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user id is no longer root, the process may not
        // switch its group any more.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        if (!project.Open(package, error))
            ::_exit(11);
        // The modes change only after Open, because Open writes the lock into "Files". Mode 0555
        // still lets the files be read but no longer lets a name be added, replaced or removed in
        // either folder.
        if (::chmod((package + "/Files").c_str(), 0555) != 0 || ::chmod(package.c_str(), 0555) != 0)
            ::_exit(12);
        ::_exit(project.Save() ? 13 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code of its own, so this is checked before the code is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    // 11: did not open; 13: Save reported success.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(scrivx), original);
    ::chmod(package.c_str(), 0755);
    ::chmod((package + "/Files").c_str(), 0755);
}

// An id that is not a UUID names no file: "../" in it must not reach outside the package.
TEST(OVScrivenerProjectFiles, IdThatIsNoUuidReadsAndWritesNoSynopsis)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Generate("deep/Novel.scriv", "--docs 2 --edge baduuid");
    // This is where the id would lead: from "deep/Novel.scriv/Files/Data", the three steps up in
    // "../../../escaped" pass "Files" and "Novel.scriv" and end in "deep", so the file would be
    // "deep/escaped/synopsis.txt".
    WriteBytes(folder.Path() + "/deep/escaped/synopsis.txt", "outside");
    // Listed after the outside file is written, so that file belongs to the state that must not
    // change.
    const std::vector<std::string> before = ListTree(folder.Path());
    OVScrivenerProject project(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(project.Open(package, error));
    // The odd id still names the item in memory; what it must not do is name a file.
    OVSyncItem* item = project.FindItem("../../../escaped");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetProperty("Synopsis"), "");
    EXPECT_EQ(project.GetItemFileUrl(item), "");
    // Gives the save something to write for this item, so that leaving the disk alone is put to
    // the test on writing as well as on reading.
    item->SetProperty("Synopsis", "written");
    // An item whose synopsis has no file does not make the save fail.
    ASSERT_TRUE(project.Save());
    project.Close();
    // Listed after Close, when the lock is gone again. The backup is then the one path that saving
    // adds, and it is taken out before the lists are compared.
    std::vector<std::string> after = ListTree(folder.Path());
    std::erase(after, package + "/Files/binder.autosave");
    EXPECT_EQ(after, before);
    // The lists hold paths and not contents, so the bytes of the outside file need a check of
    // their own.
    EXPECT_EQ(ReadBytes(folder.Path() + "/deep/escaped/synopsis.txt"), "outside");
}

// The UUID and binder ID of the item so titled, as Python's parser reads the file.
std::pair<std::string, std::string> DumpedItem(const std::string& scrivx, const std::string& title)
{
    // A dumped line has the form "item UUID ID Type [Title] status=...", so the words at 1 and 2
    // are the two ids.
    for (const std::string& line : DumpLines(scrivx, "item ")) {
        // Splitting at spaces also cuts up titles of several words. This does no harm, since both
        // ids come before the title.
        const std::vector<std::string> words = SplitString(line, " ");
        // The brackets make the match cover the whole title: " [Scene 2] " is not found in a line
        // with " [Scene 20] ".
        if (words.size() > 4 && line.find(" [" + title + "] ") != std::string::npos)
            return {words[1], words[2]};
    }
    // An unknown title gives a pair of empty strings, so a caller has to check the id before
    // building a path from it.
    return {};
}

// Every file and folder below the folder by its path below it, with its bytes ("(folder)" for
// a folder).
std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Cuts off the folder and the slash after it: below "/a/P.scriv", the path
    // "/a/P.scriv/Files/x" becomes "Files/x". The folder must therefore be passed without a slash
    // at its end.
    for (const std::string& path : ListTree(folder))
        files[path.substr(folder.size() + 1)] = std::filesystem::is_directory(path) ? "(folder)" : ReadBytes(path);
    return files;
}

// A package someone else made may hold symbolic links to files and folders elsewhere. Each case
// puts one in place of a file or folder of the package, pointing at a copy outside that holds
// "outside text": no outside text reaches an item, and open, an edit of every synopsis, save
// and close leave the outside files byte for byte; a synopsis, backup or item folder that was a
// link is the package's own after the save. A ".scrivx" or "Files" folder that is a link is not
// the package's own: the project does not open.
TEST(OVScrivenerProjectFiles, LinksInThePackageAreNeitherReadNorWrittenThrough)
{
    struct Case {
        const char* name;
        // The linked path below the package in the old and the new layout; "<ID>" and "<UUID>"
        // stand for those of "Scene 2".
        const char* oldPath;
        // The two layouts differ in how far an item folder reaches: in the old one it is the
        // single folder shared by the files of all documents, in the new one it belongs to one
        // item.
        const char* newPath;
        int32_t code;  // of Open; 0 when it opens
        // What of "Scene 2" the link takes away: it reads as without synopsis, without content.
        bool noSynopsis;
        // The item's file address is then empty.
        bool noContent;
        bool replaced;  // a save leaves a file or folder of the package in the link's place
    };
    // The content link is the one that opens and yet stays in place, because a save writes
    // synopses and the backup but not the content files. A linked "Files" folder gives code 15,
    // the code of a failed lock, and a linked ".scrivx" counts as none at all, hence 16.
    const Case cases[] = {
        {"backup", "Files/binder.autosave", "Files/binder.autosave", 0, false, false, true},
        {"project file", "Novel.scrivx", "Novel.scrivx", 16, false, false, false},
        {"synopsis", "Files/Docs/<ID>_synopsis.txt", "Files/Data/<UUID>/synopsis.txt", 0, true, false, true},
        {"content", "Files/Docs/<ID>.rtf", "Files/Data/<UUID>/content.rtf", 0, false, true, false},
        {"item folder", "Files/Docs", "Files/Data/<UUID>", 0, true, true, true},
        {"files folder", "Files", "Files", 15, false, false, false},
    };
    ScrivenerTestFolder folder;
    int n = 0;
    for (const char* layout : {"old", "new"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout) + " " + c.name);
            // Each run has its own numbered folder, with the package and the "outside" folder side
            // by side in it.
            const std::string root = folder.Path() + "/" + std::to_string(n++);
            // Generate takes a path below the test folder, so the folder and its slash are cut off
            // again: "/t/3" becomes "3/Novel.scriv".
            const std::string package = folder.Generate(root.substr(folder.Path().size() + 1) + "/Novel.scriv",
                                                        std::string("--docs 3 --layout ") + layout);
            // The ids are known only once the package exists, so they are read from the file and
            // then put into the path of the case.
            const auto [uuid, binderId] = DumpedItem(package + "/Novel.scrivx", "Scene 2");
            ASSERT_FALSE(uuid.empty());
            std::string linked = std::string(layout) == "old" ? c.oldPath : c.newPath;
            ReplaceAll(linked, "<ID>", binderId);
            ReplaceAll(linked, "<UUID>", uuid);
            const std::string inside = package + "/" + linked;
            const std::string outside = root + "/outside/" + std::filesystem::path(linked).filename().string();
            std::filesystem::create_directories(root + "/outside");
            // No save has happened yet, so there is no backup to copy and the outside file is made
            // from nothing. In the other cases the real file or folder is moved out and a link
            // takes its name.
            if (std::string(c.name) == "backup") {
                WriteBytes(outside, "outside text");
            } else {
                ASSERT_TRUE(std::filesystem::exists(inside)) << inside;
                std::filesystem::copy(inside, outside, std::filesystem::copy_options::recursive);
                // The name has to be free, as symlink fails when something already exists there.
                std::filesystem::remove_all(inside);
                // The copy of the project file must still open, were it followed.
                const std::vector<std::string> copied =
                    std::filesystem::is_directory(outside) ? ListTree(outside) : std::vector<std::string>{outside};
                // Marking each copied file makes a leak visible: whatever is read through the link
                // brings the word "outside" with it.
                for (const std::string& path : copied) {
                    if (std::filesystem::is_regular_file(path) && !path.ends_with(".scrivx"))
                        WriteBytes(path, "outside text");
                }
            }
            ASSERT_EQ(::symlink(outside.c_str(), inside.c_str()), 0);
            // Taken after the marking and before Open, and compared at the end both for projects
            // that opened and for those that were refused.
            const std::map<std::string, std::string> before = FilesBelow(root + "/outside");

            OVScrivenerProject project(nullptr);
            OVDocumentError error;
            // An expectation and not an assertion, because the refused cases go on to the checks
            // of the outside files and the lock.
            EXPECT_EQ(project.Open(package, error), c.code == 0);
            EXPECT_EQ(error.code, c.code);
            if (c.code == 16) {
                EXPECT_EQ(error.message, kNoScrivx);
                // Chosen as the file itself, too.
                OVScrivenerProject chosen(nullptr);
                OVDocumentError chosenError;
                EXPECT_FALSE(chosen.Open(inside, chosenError));
                EXPECT_EQ(chosenError.code, 16);
                EXPECT_EQ(chosenError.message, kNoScrivx);
            }
            if (project.IsOpen()) {
                OVSyncItem* scene = project.FindItem(uuid);
                ASSERT_NE(scene, nullptr);
                // A linked synopsis must read as empty, while in the cases that leave it alone the
                // generated text has to come through. This shows that the links cost no more than
                // they should.
                EXPECT_EQ(scene->GetProperty("Synopsis"), c.noSynopsis ? "" : "Synopsis of Scene 2");
                EXPECT_EQ(project.GetItemFileUrl(scene).empty(), c.noContent) << project.GetItemFileUrl(scene);
                // Edits the synopsis of each item, not just of "Scene 2", so that the save has a
                // reason to write to whatever paths the links cover.
                for (const auto& [id, item] : project.GetItemsById()) {
                    for (const auto& [property, value] : item->GetProperties())
                        EXPECT_EQ(value.find("outside"), std::string::npos) << id << " " << property;
                    project.SetItemProperty(item, "Synopsis", "edited " + item->GetTitle());
                }
                // Save succeeds even where a link stood in the way of a file that it writes.
                EXPECT_TRUE(project.Save());
                project.Close();
            }
            EXPECT_EQ(FilesBelow(root + "/outside"), before);
            // This check follows links, so with "Files" linked it looks into the outside folder
            // and shows that no lock was left there either.
            EXPECT_FALSE(std::filesystem::exists(package + "/Files/user.lock"));
            if (c.replaced) {
                // This looks at the name itself and not at what it points to, so it tells a real
                // file or folder from a link to one.
                EXPECT_FALSE(std::filesystem::is_symlink(inside));
                // The old layout keeps synopses in one folder under the binder ID, the new one in
                // a folder for each UUID.
                const std::string synopsis = std::string(layout) == "old" ? "/Files/Docs/" + binderId + "_synopsis.txt"
                                                                          : "/Files/Data/" + uuid + "/synopsis.txt";
                EXPECT_EQ(ReadBytes(package + synopsis), "edited Scene 2");
            }
        }
    }
}

// A synopsis is a few lines: a file far larger than any is not read, and a save leaves it alone.
TEST(OVScrivenerProjectFiles, OversizedSynopsisReadsAsAbsent)
{
    ScrivenerTestFolder folder;
    // The two sizes lie on either side of the limit: a file of exactly the limit is still read,
    // one byte more counts as no synopsis.
    for (const uint64_t size : {OVScrivenerProject::kMaxSynopsisBytes, OVScrivenerProject::kMaxSynopsisBytes + 1}) {
        SCOPED_TRACE(size);
        const std::string package = folder.Generate(std::to_string(size) + "/Novel.scriv", "--docs 3");
        const std::string uuid = DumpedItem(package + "/Novel.scrivx", "Scene 2").first;
        const std::string path = package + "/Files/Data/" + uuid + "/synopsis.txt";
        const std::string big(size, 'x');
        WriteBytes(path, big);
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        ASSERT_TRUE(project.Open(package, error)) << error.message;
        OVSyncItem* scene = project.FindItem(uuid);
        ASSERT_NE(scene, nullptr);
        // At the limit the full length comes back; one byte above it the length is 0, not a text
        // cut off at the limit.
        EXPECT_EQ(scene->GetProperty("Synopsis").size(), size <= OVScrivenerProject::kMaxSynopsisBytes ? size : 0u);
        // Close saves, so this is the moment when the empty synopsis in memory could overwrite the
        // large file.
        project.Close();
        // Written as a plain comparison so that a failure does not print both of the very long
        // strings.
        EXPECT_TRUE(ReadBytes(path) == big);
    }
}

// The folder name holds a percent sign, a space and a hash, which become "%25", "%20" and "%23".
// Left as they are, the hash would begin a fragment and the percent sign would be taken for the
// start of an escape.
TEST(OVScrivenerProjectFiles, ItemFileAddressIsAnEscapedFileUri)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Generate("50% #1/Novel.scriv", "--docs 2");
    OVScrivenerProject project(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(project.Open(package, error));
    OVSyncItem* scene = nullptr;
    // The id is generated and not known beforehand, so the item is looked up by its title.
    for (const auto& [id, item] : project.GetItemsById()) {
        if (item->GetTitle() == "Scene 1")
            scene = item;
    }
    ASSERT_NE(scene, nullptr);
    const std::string url = project.GetItemFileUrl(scene);
    // The test folder's own path goes in unescaped, so the comparison relies on that path having
    // no character that needs an escape.
    EXPECT_EQ(url,
              "file://" + folder.Path() + "/50%25%20%231/Novel.scriv/Files/Data/" + scene->GetId() + "/content.rtf");
    project.Close();
}

}  // namespace

namespace {

// A save changes what the sync engine set and what a save always adds, nothing else: Python's
// parser compares the saved file with a model of the save applied to the original.
TEST(OVScrivenerProjectRoundTrip, SaveChangesOnlyWhatWasSet)
{
    ScrivenerTestFolder folder;
    for (const char* layout : {"old", "new"}) {
        SCOPED_TRACE(layout);
        const std::string package =
            folder.Generate(std::string(layout) + "/Big.scriv", std::string("--docs 200 --seed 5 --layout ") + layout);
        const std::string scrivx = package + "/Big.scrivx";
        const std::string original = ReadBytes(scrivx);
        // The save puts a new file in place of the project file, so the starting state is kept
        // apart for the comparison.
        WriteBytes(folder.Path() + "/original.scrivx", original);
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        ASSERT_TRUE(project.Open(package, error)) << error.message;
        // Titles serve as keys to reach the generated items. If two items had the same title, the
        // later one would take the entry.
        std::map<std::string, OVSyncItem*> byTitle;
        for (const auto& [id, item] : project.GetItemsById())
            byTitle[item->GetTitle()] = item;
        // Confirms that the last scene was read before single items are picked out.
        ASSERT_EQ(byTitle.count("Scene 200"), 1u);
        // Two scenes far apart and a folder, so that the renaming covers both kinds of item. A
        // missing title makes at() throw.
        OVSyncItem* changed[] = {byTitle.at("Scene 5"), byTitle.at("Scene 117"), byTitle.at("Chapter 2")};
        for (int i = 0; i < 3; ++i)
            project.SetItemTitle(changed[i], "Renamed " + std::to_string(i));
        OVSyncItem* scene = changed[0];
        project.SetItemProperty(scene, "mood", "Tense");
        project.SetItemProperty(scene, "when", "2019-01-02 03:04:05");
        // Keywords are given as one text with a line for each. "anna" finds the existing keyword 2
        // in spite of its letter case, while "Brand New" is unknown and gets the next id, 4.
        project.SetItemProperty(scene, "Keywords", "anna\nBrand New");
        // No label has this name yet, so one is created. The highest id in the file is 9, which
        // makes the new one 10.
        project.SetItemProperty(scene, "Label", "Green");
        ASSERT_TRUE(project.Save());

        EXPECT_EQ(ReadBytes(package + "/Files/binder.autosave"), original);
        std::string skip;
        // The three changed items are left out of the comparison and checked separately below, as
        // are the keywords and label settings, which gained entries. An empty answer means that no
        // other difference was found.
        for (OVSyncItem* item : changed)
            skip += " '" + item->GetId() + "'";
        EXPECT_EQ(DumpScrivx("'" + folder.Path() + "/original.scrivx' --compare '" + scrivx + "' --skip" + skip +
                             " --ignore Keywords LabelSettings"),
                  std::vector<std::string>{});

        const std::string id = scene->GetId();
        // Items of the new layout have no binder ID and show -1 in its place.
        const std::string numeric = std::string(layout) == "new" ? "-1" : std::to_string(scene->GetNumericId());
        // Old-layout fields have no types: their values are text, written as they are.
        const std::string mood = std::string(layout) == "new" ? "1" : "Tense";
        std::vector<std::string> sceneLine;
        // The custom values are cut off here and checked on their own below. In a line without
        // them the search finds nothing and the whole line is kept.
        for (const std::string& line : DumpLines(scrivx, "item " + id))
            sceneLine.push_back(line.substr(0, line.find(" custom=")));
        EXPECT_EQ(sceneLine, std::vector<std::string>{
                                 "item " + id + " " + numeric + " Text [Renamed 0] status=" +
                                 std::to_string(project.StatusIdForName(scene->GetProperty("Status"), false)) +
                                 " label=10 keywords=2,4"});
        const std::vector<std::string> custom = DumpLines(scrivx, "item " + id);
        ASSERT_EQ(custom.size(), 1u);
        EXPECT_NE(custom[0].find("when=2019-01-02 03:04:05;"), std::string::npos) << custom[0];
        // The semicolon before and the space after enclose the whole value, so "1" cannot match
        // the beginning of a longer number.
        EXPECT_NE(custom[0].find(";mood=" + mood + " "), std::string::npos) << custom[0];
        // Label 9 has a colour that cannot be parsed, yet its text is written back unchanged. The
        // new label gets a middle grey.
        EXPECT_EQ(DumpLines(scrivx, "label "),
                  (std::vector<std::string>{"label 1 1.0 0.0 0.0 Red", "label 5 0.0 0.5 1.0 Blue",
                                            "label 9 red green Odd", "label 10 0.500000 0.500000 0.500000 Green"}));
        EXPECT_EQ(DumpLines(scrivx, "keyword 4"), std::vector<std::string>{"keyword 4 Brand New"});

        // A second open reads the same items with the same values.
        std::map<std::string, std::map<std::string, std::string>> saved;
        // Copied before Close, so that these are the values in memory after the save and can be
        // held against what a fresh open reads.
        for (const auto& [itemId, item] : project.GetItemsById())
            saved[itemId] = item->GetProperties();
        // Keyword names come back as the vocabulary spells them.
        saved[scene->GetId()]["Keywords"] = "Anna\nBrand New";
        // Items saved without "MetaData" gained an empty one, which reads as no status and label.
        for (auto& [itemId, values] : saved) {
            // Items that already have a status keep it; the empty pair is added only where none
            // was read.
            if (values.count("Status") == 0)
                values.insert({{"Status", ""}, {"Label", ""}});
        }
        // The second open needs the lock to be gone, so the first project is closed before it.
        project.Close();
        OVScrivenerProject again(nullptr);
        ASSERT_TRUE(again.Open(package, error));
        std::map<std::string, std::map<std::string, std::string>> reread;
        for (const auto& [itemId, item] : again.GetItemsById())
            reread[itemId] = item->GetProperties();
        // The loop below walks the saved ids only, so an extra item in the second reading would
        // show nowhere but in this count.
        EXPECT_EQ(reread.size(), saved.size());
        for (const auto& [itemId, values] : saved) {
            SCOPED_TRACE(itemId);
            // An id missing from the second reading gets an empty entry here, which differs from
            // the saved values and so names the lost item.
            EXPECT_EQ(reread[itemId], values);
        }
        again.Close();
    }
}

}  // namespace

namespace {

// Labels, statuses, keywords and custom fields as generated: labels 1, 5 and 9 (9 with a colour
// that does not parse), statuses 1 and 2, keywords 1 to 3 in a tree, and one field of each kind.
TEST(OVScrivenerProjectVocabulary, IdsColoursAndMatching)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Generate("Novel.scriv", "--docs 1");
    OVScrivenerProject project(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(project.Open(package, error));
    EXPECT_EQ(project.LabelName(5), "Blue");
    EXPECT_EQ(project.KeywordName(3), "Young Anna");
    EXPECT_EQ(project.ColorForLabelId(1), Color(1.0f, 0.0f, 0.0f, 1.0f));
    // A label whose colour cannot be parsed is shown in middle grey, while an unknown id or name
    // gives black, as the checks after this one show.
    EXPECT_EQ(project.ColorForLabelId(9), Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(project.ColorForLabelId(4), Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(project.ColorForLabelName("Blue"), Color(0.0f, 0.5f, 1.0f, 1.0f));
    // The name differs only in its first letter's case, and that is enough to count as unknown.
    EXPECT_EQ(project.ColorForLabelName("blue"), Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The second argument decides what happens to an unknown name: false only looks it up and
    // gives -1, true creates the entry and gives its new id, here 9 + 1.
    EXPECT_EQ(project.LabelIdForName("New", false), -1);
    EXPECT_EQ(project.LabelIdForName("New", true), 10);
    // Keywords match ignoring case, statuses and labels exactly.
    EXPECT_EQ(project.KeywordIdForName("young ANNA", true), 3);
    // "done" does not match the existing "Done", so a third status comes into being, and the next
    // check shows that "Done" still has its own id 2.
    EXPECT_EQ(project.StatusIdForName("done", true), 3);
    EXPECT_EQ(project.StatusIdForName("Done", true), 2);
    EXPECT_EQ(project.KeywordIdForName("Nobody", true), 4);
    project.Close();

    const std::string bare = folder.Generate("Bare.scriv", "--docs 1 --edge bare");
    OVScrivenerProject empty(nullptr);
    ASSERT_TRUE(empty.Open(bare, error));
    // With no vocabulary in the file, each of the three lists starts counting at 1.
    EXPECT_EQ(empty.LabelIdForName("First", true), 1);
    EXPECT_EQ(empty.StatusIdForName("First", true), 1);
    EXPECT_EQ(empty.KeywordIdForName("First", true), 1);
    // Without a title of their own in the file, both fields fall back on their plain names.
    EXPECT_EQ(empty.GetFieldTitle("Label"), "Label");
    EXPECT_EQ(empty.GetFieldTitle("Status"), "Status");
    empty.Close();
    // Read after Close, to show that the lists missing from the original file were added by the
    // save.
    EXPECT_EQ(DumpLines(bare + "/Bare.scrivx", "label "),
              std::vector<std::string>{"label 1 0.500000 0.500000 0.500000 First"});
    EXPECT_EQ(DumpLines(bare + "/Bare.scrivx", "status "), std::vector<std::string>{"status 1 First"});
}

// What a date field needs to be kept, and when it has a time.
TEST(OVScrivenerProjectVocabulary, DateFieldsByTypeAndAbsolute)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Path() + "/Dates.scriv";
    struct Case {
        const char* attributes;
        const char* format;
        bool known;
        bool hasTime;
    };
    // A date field is kept only if "Absolute" says yes, in any letter case, so the fields d2 and
    // d3 are dropped. It has a time with the type "Long+Time", or with a custom format that shows
    // hours; a custom field without a format counts as a date alone.
    const Case cases[] = {
        {"DateType=\"Long+Time\" Absolute=\"Yes\"", "", true, true},
        {"DateType=\"Long+Time\" Absolute=\"yes\"", "", true, true},
        {"DateType=\"Long+Time\" Absolute=\"No\"", "", false, false},
        {"DateType=\"Long+Time\"", "", false, false},
        {"DateType=\"Short\" Absolute=\"Yes\"", "", true, false},
        {"DateType=\"Custom\" Absolute=\"Yes\"", "<DateFormat>yyyy HH:mm</DateFormat>", true, true},
        {"DateType=\"Custom\" Absolute=\"Yes\"", "<DateFormat>yyyy-MM-dd</DateFormat>", true, false},
        {"DateType=\"Custom\" Absolute=\"Yes\"", "", true, false},
    };
    std::string fields;
    for (size_t i = 0; i < std::size(cases); ++i) {
        fields += "<MetaDataField ID=\"d" + std::to_string(i) + "\" Type=\"Date\" " + cases[i].attributes +
                  "><Title>D" + std::to_string(i) + "</Title>" + cases[i].format + "</MetaDataField>";
    }
    // The binder is empty but has to be present, since a project without one is refused with code
    // 17.
    WriteBytes(package + "/Dates.scrivx",
               "<?xml version=\"1.0\"?>\n<ScrivenerProject Version=\"2.0\"><Binder/><CustomMetaDataSettings>" + fields +
                   "<MetaDataField Type=\"Text\"><Title>No id</Title></MetaDataField>"
                   "</CustomMetaDataSettings></ScrivenerProject>\n");
    // The lock is written into this folder when the project opens.
    std::filesystem::create_directories(package + "/Files");
    OVScrivenerProject project(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(project.Open(package, error)) << error.message;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].attributes + std::string(" ") + cases[i].format);
        const std::string id = "d" + std::to_string(i);
        EXPECT_EQ(project.IsKnownField(id), cases[i].known);
        // A dropped field answers 0 and, below, no time, just as an id would that was never in the
        // file.
        EXPECT_EQ(project.FieldType(id), cases[i].known ? 1 : 0);
        EXPECT_EQ(project.DateFieldHasTime(id), cases[i].hasTime);
    }
    // "None", "New Custom Field" and the six kept date fields; the field without "ID" is skipped.
    EXPECT_EQ(project.GetDateFieldChoices("", "").size(), 2u + 6u);
    project.Close();
}

// Creates custom fields directly and through the sync settings, and checks in between which fields
// are offered for each kind of value. The order of steps counts: the fields created first appear
// in the lists expected later.
TEST(OVScrivenerProjectVocabulary, NewCustomFieldsAndTheChoicesOffered)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Generate("Novel.scriv", "--docs 1");
    OVScrivenerProject project(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(project.Open(package, error));
    // The id is the title without its space, behind the prefix "orvel". The same title asked for
    // again gives a second field with a number added to its id, so the two never share one.
    EXPECT_EQ(project.CreateCustomField("New Place", 4), "orvelNewPlace");
    EXPECT_EQ(project.CreateCustomField("New Place", 4), "orvelNewPlace1");
    EXPECT_EQ(project.CreateCustomField("Start", 2), "orvelStart");
    // A field created with the type 2 is a date with a time, and it is known at once, without a
    // save in between.
    EXPECT_TRUE(project.DateFieldHasTime("orvelStart"));
    // The title shown gets "Event" in front, while the id does not.
    EXPECT_EQ(project.GetFieldTitle("orvelNewPlace"), "Event New Place");

    using Choices = OVSyncProject::FieldChoices;
    // Each choice is an id followed by the title shown for it. The two new fields have equal
    // titles and can be told apart by their ids only.
    const std::pair<std::string, std::string> none = {"None", "None"}, add = {"New Custom Field", "New Custom Field"},
                                              place = {"place", "Place"},
                                              newPlace = {"orvelNewPlace", "Event New Place"},
                                              newPlace1 = {"orvelNewPlace1", "Event New Place"},
                                              notes = {"notes", "Notes"};
    // Text fields are offered in the order of the file, with the newly created ones after those
    // that were read.
    const Choices text = {place, newPlace, newPlace1};
    // Strings the parts of an expected list together, because the lists compared below differ in
    // the middle but share their beginning and their text fields.
    auto join = [](std::initializer_list<Choices> parts) {
        Choices all;
        for (const Choices& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    EXPECT_EQ(project.GetTitleFieldChoices("", ""), join({{none, add, {"Title", "Title"}}, text}));
    EXPECT_EQ(project.GetColorFieldChoices("", ""), join({{none, add, {"Label", "Label"}}, text}));
    EXPECT_EQ(project.GetOtherFieldChoices("", ""),
              join({{none, add, {"Title", "Title"}, {"Label", "Label"}, {"Status", "Status"}}, text}));
    EXPECT_EQ(project.GetTextFieldChoices("", ""), join({{none, add}, text}));
    EXPECT_EQ(project.GetNumberFieldChoices("", ""), join({{none, add, {"done", "Done"}}, text}));
    EXPECT_EQ(project.GetYesNoFieldChoices("", ""), join({{none, add, {"mood", "Mood"}}, text}));
    EXPECT_EQ(project.GetDecimalFieldChoices("", ""), (Choices{none, add, {"Synopsis", "Synopsis"}, notes}));
    // Keywords have one fixed home, so there is no offer to create a field here; the same goes for
    // links.
    EXPECT_EQ(project.GetTagsFieldChoices("", ""), (Choices{none, {"Keywords", "Keywords"}}));
    EXPECT_EQ(project.GetLinksFieldChoices("", ""), (Choices{none, {"External Links", "External Links"}}));
    // The date field created above stands among the date fields and thus before the text fields,
    // although it was created after them.
    EXPECT_EQ(project.GetDateFieldChoices("", ""),
              join({{none, add, {"when", "When"}, {"orvelStart", "Event Start"}}, text}));
    EXPECT_EQ(project.GetMultiEntityFieldChoices("", ""), (Choices{none, add, notes}));
    EXPECT_EQ(project.GetSingleEntityFieldChoices("", ""), join({{none, add}, text, {notes, {"mood", "Mood"}}}));

    // The request names each property of an event and the field chosen for it. It starts with
    // "None" throughout, which must give settings without any mapping.
    Json::Value fields;
    fields["autoIgnoreNonText"] = false;
    for (const char* key : {"title", "color", "place"}) {
        Json::Value field;
        field["name"] = key;
        field["displayName"] = key;
        field["type"] = 0;
        field["value"] = "None";
        fields["fields"].append(field);
    }
    std::unique_ptr<OVSyncSettings> settings = project.SettingsFromFieldsJson(fields);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->GetMappedProperties().empty());
    EXPECT_EQ(settings->GetDateFormat(), "%d %b %Y");
    // The choice is given by its title, "Place", and the mapping made from it has the id, "place".
    fields["fields"][0]["value"] = "Place";
    // Asking for a new field creates it from the display name: "Tint" becomes "orvelTint", and the
    // mapping uses that new id at once. The third property stays at "None" and gets no mapping.
    fields["fields"][1]["value"] = "New Custom Field";
    fields["fields"][1]["displayName"] = "Tint";
    settings = project.SettingsFromFieldsJson(fields);
    EXPECT_EQ(settings->GetMappedProperties(), (OVSyncSettings::Mapping{{"place", "title"}, {"orvelTint", "color"}}));
    project.Close();
    // The prefix picks out the created fields alone. "orvelTint" among them shows that a field
    // made through the settings is saved like one created directly.
    const std::vector<std::string> saved = DumpLines(package + "/Novel.scrivx", "field orvel");
    EXPECT_EQ(saved, (std::vector<std::string>{
                         "field orvelNewPlace Text Event New Place ", "field orvelNewPlace1 Text Event New Place ",
                         "field orvelStart Date Event Start ", "field orvelTint Text Event Tint "}));
}

}  // namespace

namespace {

// Open, read and save without changes: the ".scrivx" gains exactly what opening and saving add
// (Python's parser compares it with a model of both applied to the file as it was), the previous
// file is kept in "Files/binder.autosave", every other file stays byte for byte, and a second
// open reads the same. Runs over the packages in the folder ORVEL_SCRIV_PROJECTS (real projects,
// checked apart from CI; each is copied first) or, without it, over generated ones, among them
// one in format 1.0 without "UUID" attributes. A package left locked by another application is
// refused as it must be, and reported rather than failed.
TEST(OVScrivenerProjectRoundTrip, UnchangedSaveOverEveryPackage)
{
    ScrivenerTestFolder folder;
    std::vector<std::string> packages;
    if (const char* given = std::getenv("ORVEL_SCRIV_PROJECTS")) {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(given)) {
            if (entry.path().extension() != ".scriv")
                continue;
            // The number keeps two packages of the same name from landing in one folder.
            const std::string copy = folder.Path() + "/" + std::to_string(n++) + "/" + entry.path().filename().string();
            std::filesystem::create_directories(copy);
            std::filesystem::copy(entry.path(), copy, std::filesystem::copy_options::recursive);
            packages.push_back(copy);
        }
    } else {
        // The seeds differ from package to package but are fixed, so a failure can be repeated.
        packages = {folder.Generate("old/Old.scriv", "--docs 10 --layout old --seed 3"),
                    folder.Generate("none/None.scriv", "--docs 10 --layout old --version none --seed 4"),
                    folder.Generate("win/Win.scriv", "--docs 10 --layout old --version 1.0 --no-uuid --seed 8"),
                    folder.Generate("new/New.scriv", "--docs 10 --layout new --seed 5"),
                    folder.Generate("two/Two.scriv", "--docs 10 --layout new --version 2.0 --seed 6"),
                    folder.Generate("bare/Bare.scriv", "--docs 10 --edge bare --seed 7")};
    }
    // A given folder without any package would otherwise pass without a single check.
    ASSERT_FALSE(packages.empty());
    size_t refused = 0;
    for (const std::string& package : packages) {
        SCOPED_TRACE(package);
        // Taken before Open, so it has no lock of ours in it. A lock found here was there
        // beforehand.
        const std::map<std::string, std::string> before = FilesBelow(package);
        OVScrivenerProject project(nullptr);
        OVDocumentError error;
        // All three conditions together make a refusal acceptable. A package that fails for
        // another reason, or with code 15 but no lock of its own, goes on to the assertion below
        // and fails.
        if (!project.Open(package, error) && error.code == 15 && before.count("Files/user.lock") != 0) {
            std::cout << "refused, locked by another application: " << package << std::endl;
            ++refused;
            continue;
        }
        ASSERT_TRUE(project.IsOpen()) << error.message;
        const std::string scrivx = project.GetScrivxPath();
        const std::string scrivxName = scrivx.substr(package.size() + 1);
        WriteBytes(folder.Path() + "/before.scrivx", before.at(scrivxName));
        // Read before Close, as the values that a second open has to give again.
        std::map<std::string, std::map<std::string, std::string>> read;
        for (const auto& [id, item] : project.GetItemsById())
            read[id] = item->GetProperties();
        project.Close();
        EXPECT_EQ(DumpScrivx("'" + folder.Path() + "/before.scrivx' --compare '" + scrivx + "'"),
                  std::vector<std::string>{});
        // The expected state is the old one with two changes: the saved project file in place of
        // the former and the backup added. Comparing whole maps also catches files that were lost
        // or left over.
        std::map<std::string, std::string> expected = before;
        expected[scrivxName] = ReadBytes(scrivx);
        // The backup goes to "Files" beside the ".scrivx".
        const size_t slash = scrivxName.rfind('/');
        // For "Sub/Inner.scrivx" the part up to the slash is kept, which gives "Sub/Files"; for
        // "P.scrivx" the result is just "Files".
        const std::string files = (slash == std::string::npos ? "" : scrivxName.substr(0, slash + 1)) + "Files";
        // Folders have entries in the map too, so this asks whether the folder was there. Without
        // it, no backup is expected.
        if (before.count(files) != 0)
            expected[files + "/binder.autosave"] = before.at(scrivxName);
        EXPECT_EQ(FilesBelow(package), expected);

        OVScrivenerProject again(nullptr);
        ASSERT_TRUE(again.Open(package, error)) << error.message;
        // Items read without a status gain an empty one, and an empty label, through the save, so
        // the expected values are adjusted before the comparison.
        for (auto& [id, values] : read) {
            if (values.count("Status") == 0)
                values.insert({{"Status", ""}, {"Label", ""}});
        }
        std::map<std::string, std::map<std::string, std::string>> reread;
        for (const auto& [id, item] : again.GetItemsById())
            reread[id] = item->GetProperties();
        EXPECT_EQ(reread.size(), read.size());
        for (const auto& [id, values] : read) {
            SCOPED_TRACE(id);
            EXPECT_EQ(reread[id], values);
        }
        again.Close();
    }
    // If each package was refused, nothing was checked, and the run is reported as skipped rather
    // than passed.
    if (refused == packages.size())
        GTEST_SKIP() << "every package was locked by another application";
}

}  // namespace

namespace {

// A binder of Draft (holding the folder Part with A, B and C), Research and Trash; the IDs count
// from 1, so the largest is 6. "Version" chooses the layout.
struct TreeProject {
    // Declared before the project and therefore destroyed after it.
    ScrivenerTestFolder folder;
    std::string package;
    OVScrivenerProject project{nullptr};

    explicit TreeProject(const std::string& version)
    {
        package = folder.Path() + "/Tree.scriv";
        std::filesystem::create_directories(package + "/Files");
        // The ids deliberately do not follow the order of the items, and C has the low number 2,
        // so a new id can only be right if it is taken from the highest one.
        WriteBytes(package + "/Tree.scrivx",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScrivenerProject Version=\"" + version +
                       "\"><Binder>"
                       "<BinderItem UUID=\"D\" ID=\"1\" Type=\"DraftFolder\"><Title>Draft</Title><Children>"
                       "<BinderItem UUID=\"P\" ID=\"4\" Type=\"Folder\"><Title>Part</Title><Children>"
                       "<BinderItem UUID=\"A\" ID=\"5\" Type=\"Text\"><Title>A</Title></BinderItem>"
                       "<BinderItem UUID=\"B\" ID=\"6\" Type=\"Text\"><Title>B</Title></BinderItem>"
                       "<BinderItem UUID=\"C\" ID=\"2\" Type=\"Text\"><Title>C</Title></BinderItem>"
                       "</Children></BinderItem></Children></BinderItem>"
                       "<BinderItem UUID=\"R\" ID=\"3\" Type=\"ResearchFolder\"><Title>Research</Title></BinderItem>"
                       "<BinderItem UUID=\"T\" ID=\"0\" Type=\"TrashFolder\"><Title>Trash</Title></BinderItem>"
                       "</Binder></ScrivenerProject>\n");
        OVDocumentError error;
        // An expectation, because a fatal assertion cannot be used inside a constructor.
        EXPECT_TRUE(project.Open(package, error)) << error.message;
    }
    // Closing saves once more and takes the lock away. In the inbox test this runs on a project
    // that has already been closed.
    ~TreeProject() { project.Close(); }

    // The binder's shape in the saved file, as Python's XML parser reads it.
    std::string SavedTree()
    {
        // Saves first, so each call both writes the binder and reads it back. Checks that dump the
        // file afterwards depend on this save.
        EXPECT_TRUE(project.Save());
        const std::vector<std::string> lines =
            DumpScrivx(scrivener_test_detail::Quote(package + "/Tree.scrivx") + " --tree");
        // An empty dump gives an empty string, which fails the caller's comparison instead of
        // reaching for a line that is not there.
        return lines.empty() ? std::string() : lines.front();
    }
};

// The version alone picks the layout here: 1.0 gives the old one, 2.0 the new one.
const std::vector<std::string> kLayouts = {"1.0", "2.0"};
// Children stand in parentheses after their parent, in binder order. Operations that must be
// refused are expected to leave exactly this.
const std::string kStartTree = "Draft(Part(A,B,C)),Research,Trash";

// Each way of creating an item, in both layouts: where it lands in memory and in the saved file.
TEST(OVScrivenerProjectTree, CreatedItemsTakeTheirPlaceInTheBinderAndTheFile)
{
    using Create = std::function<void(OVScrivenerProject&, const OVSyncProject::CreatedCallback&)>;
    const OVSyncProject::Properties newTitle = {{"Title", "New"}};
    struct Case {
        std::string name;
        Create create;
        std::string type;
        std::string parentId;
        int32_t index;
        std::string tree;
    };
    // An unknown parent puts the item at the top level, just before Trash, where "#" stands for
    // the parent. An index beyond the end is drawn back to it: 99 among three children becomes 3.
    const std::vector<Case> cases = {
        {"unknown parent", [&](auto& p, const auto& done) { p.CreateDocument(newTitle, "nowhere", done); }, "document",
         "#", 2, "Draft(Part(A,B,C)),Research,New,Trash"},
        {"last child", [&](auto& p, const auto& done) { p.CreateDocument(newTitle, "P", done); }, "document", "P", 3,
         "Draft(Part(A,B,C,New)),Research,Trash"},
        {"index 0", [&](auto& p, const auto& done) { p.CreateDocumentAt(newTitle, "P", 0, done); }, "document", "P", 0,
         "Draft(Part(New,A,B,C)),Research,Trash"},
        {"index 99", [&](auto& p, const auto& done) { p.CreateDocumentAt(newTitle, "P", 99, done); }, "document", "P",
         3, "Draft(Part(A,B,C,New)),Research,Trash"},
        {"folder", [&](auto& p, const auto& done) { p.CreateFolder(newTitle, "D", done); }, "folder", "D", 1,
         "Draft(Part(A,B,C),New),Research,Trash"},
    };
    for (const std::string& version : kLayouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(version + " " + c.name);
            // A new tree for each case, so that no case sees the items of another.
            TreeProject tree(version);
            std::vector<std::string> created;
            c.create(tree.project, [&](const std::string& id) {
                // Called once the item is in place.
                EXPECT_NE(tree.project.FindItem(id), nullptr);
                created.push_back(id);
            });
            // The callback has to run exactly once, and before the create call returns.
            ASSERT_EQ(created.size(), 1u);
            EXPECT_TRUE(IsUpperGuidText(created[0])) << created[0];
            std::string parentId;
            // No item can be at this index, so a right answer below shows that the lookup really
            // wrote the value.
            int32_t index = -5;
            OVSyncItem* item = tree.project.FindItemLocation(created[0], parentId, index);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(parentId, c.parentId);
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(item->GetType(), c.type);
            EXPECT_EQ(item->GetTitle(), "New");
            // The first new ID of the new layout, where every item read has -1, is 0.
            EXPECT_EQ(item->GetNumericId(), version == "1.0" ? 7 : 0);
            EXPECT_EQ(tree.SavedTree(), c.tree);
            // Relies on the save made by SavedTree just before; without it the file would not have
            // the new item yet.
            const std::vector<std::string> lines = DumpLines(tree.package + "/Tree.scrivx", "item " + created[0]);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.type == "folder" ? " Folder [New]" : " Text [New]"), std::string::npos)
                << lines[0];
        }
    }
}

// An item is put back with the ids that it had before, here 40. That number is above the highest
// one in the tree, 6, so the counting has to move on to 41, or later items could be given an id
// already in use.
TEST(OVScrivenerProjectTree, RecreatedItemKeepsItsIdsAndNewIdsCountPastIt)
{
    TreeProject tree("1.0");
    tree.project.RecreateItem("0C0C0C0C-0000-4000-8000-000000000001", 40, "P", 1, "ignored", "folder",
                              {{"Title", "Back"}});
    std::string parentId;
    int32_t index = -5;
    OVSyncItem* item = tree.project.FindItemLocation("0C0C0C0C-0000-4000-8000-000000000001", parentId, index);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(parentId, "P");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(item->GetNumericId(), 40);
    EXPECT_EQ(item->GetType(), "folder");
    EXPECT_EQ(tree.project.NextBinderId(), 41);
    EXPECT_EQ(tree.SavedTree(), "Draft(Part(A,Back,B,C)),Research,Trash");
    // Both ids, the type and the title stand in the searched text, so one hit confirms all of them
    // in the saved file.
    EXPECT_EQ(
        DumpLines(tree.package + "/Tree.scrivx", "item 0C0C0C0C-0000-4000-8000-000000000001 40 Folder [Back]").size(),
        1u);
}

// Moves, trashing, restoring and deleting, in both layouts; a protected folder or an unknown id
// leaves the binder as it was.
TEST(OVScrivenerProjectTree, MovesAndDeletesCarryWholeSubtreesAndSpareTheSpecialFolders)
{
    using Operation = std::function<void(OVScrivenerProject&)>;
    struct Case {
        std::string name;
        Operation operation;
        std::string tree;
        // Ids that must still be found, and ids that must be gone.
        std::vector<std::string> kept;
        std::vector<std::string> gone;
    };
    // Draft, Research and Trash can be neither moved nor deleted. A folder cannot go into itself
    // or into an item below it, which would cut the whole branch off from the binder. Moving to an
    // unknown parent puts the item at the top level at the given index, so A ends up between Draft
    // and Research. Deleting a folder removes its children as well.
    const std::vector<Case> cases = {
        {"trash Draft", [](auto& p) { p.TrashItem("D"); }, kStartTree, {"D", "P", "A"}, {}},
        {"trash document", [](auto& p) { p.TrashItem("B"); }, "Draft(Part(A,C)),Research,Trash(B)", {"B"}, {}},
        {"move folder",
         [](auto& p) { p.MoveItem("P", "R", 0); },
         "Draft,Research(Part(A,B,C)),Trash",
         {"P", "A", "B", "C"},
         {}},
        {"move Research", [](auto& p) { p.MoveItem("R", "D", 0); }, kStartTree, {"R"}, {}},
        {"move unknown", [](auto& p) { p.MoveItem("nothing", "D", 0); }, kStartTree, {}, {}},
        {"move to unknown parent",
         [](auto& p) { p.MoveItem("A", "nowhere", 1); },
         "Draft(Part(B,C)),A,Research,Trash",
         {"A"},
         {}},
        {"move within parent", [](auto& p) { p.MoveItem("C", "P", 0); }, "Draft(Part(C,A,B)),Research,Trash", {}, {}},
        {"move folder into its own item", [](auto& p) { p.MoveItem("P", "A", 0); }, kStartTree, {"P", "A"}, {}},
        {"move folder into itself", [](auto& p) { p.MoveItem("P", "P", 0); }, kStartTree, {"P", "A"}, {}},
        {"restore", [](auto& p) { p.RestoreItem("A", "D", 0); }, "Draft(A,Part(B,C)),Research,Trash", {"A"}, {}},
        {"delete folder", [](auto& p) { p.DeleteItem("P"); }, "Draft,Research,Trash", {"D"}, {"P", "A", "B", "C"}},
        {"delete document", [](auto& p) { p.DeleteItem("B"); }, "Draft(Part(A,C)),Research,Trash", {"A"}, {"B"}},
        {"delete Trash", [](auto& p) { p.DeleteItem("T"); }, kStartTree, {"T"}, {}},
        {"delete unknown", [](auto& p) { p.DeleteItem("nothing"); }, kStartTree, {}, {}},
    };
    for (const std::string& version : kLayouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(version + " " + c.name);
            TreeProject tree(version);
            c.operation(tree.project);
            // The items in memory are checked first and the saved file after them, so that neither
            // can be right while the other is wrong.
            for (const std::string& id : c.kept)
                EXPECT_NE(tree.project.FindItem(id), nullptr) << id;
            for (const std::string& id : c.gone)
                EXPECT_EQ(tree.project.FindItem(id), nullptr) << id;
            EXPECT_EQ(tree.SavedTree(), c.tree);
        }
    }
}

// Asks for the parent and index of top-level items, of a child and of a trashed item, and then for
// an id that does not exist.
TEST(OVScrivenerProjectTree, LocationsOfRootsChildrenAndUnknownIds)
{
    TreeProject tree("2.0");
    // Shifts the neighbours: with B gone, C moves from index 2 to 1, and B is found as the first
    // child of Trash.
    tree.project.TrashItem("B");
    struct Case {
        std::string id;
        std::string parentId;
        int32_t index;
    };
    for (const Case& c : std::vector<Case>{{"D", "#", 0}, {"T", "#", 2}, {"C", "P", 1}, {"B", "T", 0}}) {
        SCOPED_TRACE(c.id);
        std::string parentId;
        int32_t index = -5;
        OVSyncItem* item = tree.project.FindItemLocation(c.id, parentId, index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetId(), c.id);
        EXPECT_EQ(parentId, c.parentId);
        EXPECT_EQ(index, c.index);
    }
    // Filled with values of their own to show that a failed lookup gives null and leaves both
    // outputs as they were.
    std::string parentId = "kept";
    int32_t index = 7;
    EXPECT_EQ(tree.project.FindItemLocation("nothing", parentId, index), nullptr);
    EXPECT_EQ(parentId, "kept");
    EXPECT_EQ(index, 7);
}

// The old layout puts the binder ID into the link, 5 for item A, and the new one the UUID. The
// three special folders are protected and cannot be linked to.
TEST(OVScrivenerProjectTree, ItemLinksNameTheBinderIdOrTheUuid)
{
    for (const auto& [version, expected] :
         std::vector<std::pair<std::string, std::string>>{{"1.0", "?id=5"}, {"2.0", "?id=A"}}) {
        SCOPED_TRACE(version);
        TreeProject tree(version);
        EXPECT_EQ(tree.project.GetItemLink(tree.project.FindItem("A")),
                  "x-scrivener-item://" + tree.package + expected);
        EXPECT_TRUE(tree.project.CanLinkItem("A"));
        for (const char* special : {"D", "R", "T"}) {
            EXPECT_TRUE(tree.project.IsProtectedItem(special)) << special;
            EXPECT_FALSE(tree.project.CanLinkItem(special)) << special;
        }
    }
}

// The inbox comes into being on first use and is recognised later by the id stored with the sync
// data, which keeps a second open from making another.
TEST(OVScrivenerProjectTree, InboxIsCreatedOnceStoredAndFoundAgainOnReopen)
{
    for (const std::string& version : kLayouts) {
        SCOPED_TRACE(version);
        std::string inboxId;
        {
            TreeProject tree(version);
            OVSyncItem* inbox = tree.project.GetInboxItem();
            ASSERT_NE(inbox, nullptr);
            inboxId = inbox->GetId();
            EXPECT_TRUE(IsUpperGuidText(inboxId)) << inboxId;
            EXPECT_EQ(inbox->GetType(), "folder");
            // The second call returns the very same object, not a second folder.
            EXPECT_EQ(tree.project.GetInboxItem(), inbox);
            // The inbox goes to the top level just before Trash, where an item with an unknown
            // parent goes too.
            EXPECT_EQ(tree.SavedTree(), "Draft(Part(A,B,C)),Research,Inbox,Trash");
            const std::vector<std::string> stored = DumpLines(tree.package + "/Tree.scrivx", "sync SyncInbox");
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(stored[0], "sync SyncInbox " + inboxId);
            // The lock has to go before the package can be opened again. The tree object itself
            // stays alive, since it owns the folder with the files.
            tree.project.Close();

            // Opened again, a new project object finds the stored inbox and makes no other.
            OVScrivenerProject again(nullptr);
            OVDocumentError error;
            ASSERT_TRUE(again.Open(tree.package, error));
            OVSyncItem* found = again.GetInboxItem();
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->GetId(), inboxId);
            // Saved once more so that a second inbox, had one been made, would show in the tree
            // read below.
            ASSERT_TRUE(again.Save());
            again.Close();
            EXPECT_EQ(DumpScrivx(scrivener_test_detail::Quote(tree.package + "/Tree.scrivx") + " --tree"),
                      std::vector<std::string>{"Draft(Part(A,B,C)),Research,Inbox,Trash"});
        }
    }
}

}  // namespace

namespace {

// The generator's sizes, both layouts: every "BinderItem" that Python's parser counts becomes one
// item, an unchanged save changes only what every save changes, and a second open reads as many.
TEST(OVScrivenerProjectSizes, EveryItemOfTenToTwoThousandDocumentsIsReadAndKept)
{
    ScrivenerTestFolder folder;
    // The three sizes make 15, 224 and 2204 items, so reading and saving are tried on small and on
    // large binders.
    for (const int docs : {10, 200, 2000}) {
        for (const char* layout : {"old", "new"}) {
            SCOPED_TRACE(std::to_string(docs) + " " + layout);
            const std::string package =
                folder.Generate(std::to_string(docs) + layout + "/Big.scriv",
                                "--docs " + std::to_string(docs) + " --seed 11 --layout " + layout);
            const std::string scrivx = package + "/Big.scrivx";
            WriteBytes(folder.Path() + "/before.scrivx", ReadBytes(scrivx));
            const size_t elements = DumpLines(scrivx, "item ").size();
            // Draft, Research, Trash, an unknown node, a folder for each ten scenes, the scenes.
            EXPECT_EQ(elements, static_cast<size_t>(4 + (docs + 9) / 10 + docs));
            OVScrivenerProject project(nullptr);
            OVDocumentError error;
            ASSERT_TRUE(project.Open(package, error)) << error.message;
            // The items are kept by id, so an equal count also shows that no two of them share
            // one.
            EXPECT_EQ(project.GetItemsById().size(), elements);
            project.Close();
            EXPECT_EQ(DumpScrivx("'" + folder.Path() + "/before.scrivx' --compare '" + scrivx + "'"),
                      std::vector<std::string>{});
            OVScrivenerProject again(nullptr);
            ASSERT_TRUE(again.Open(package, error)) << error.message;
            EXPECT_EQ(again.GetItemsById().size(), elements);
            // Not closed: closing saves, and every save rewrites each synopsis file durably.
        }
    }
}

// Labels 1 and 5: the next new label is 6, whatever lies between.
TEST(OVScrivenerProjectVocabulary, NextLabelFollowsTheHighestId)
{
    ScrivenerTestFolder folder;
    const std::string package = folder.Path() + "/Labels.scriv";
    std::filesystem::create_directories(package + "/Files");
    WriteBytes(package + "/Labels.scrivx",
               "<?xml version=\"1.0\"?>\n<ScrivenerProject Version=\"2.0\"><Binder/><LabelSettings><Labels>"
               "<Label ID=\"5\" Color=\"0 0 1\">Five</Label><Label ID=\"1\" Color=\"1 0 0\">One</Label>"
               "</Labels></LabelSettings></ScrivenerProject>\n");
    OVScrivenerProject project(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(project.Open(package, error)) << error.message;
    // The name exists, so its id comes back and nothing is created, although the second argument
    // would allow it.
    EXPECT_EQ(project.LabelIdForName("One", true), 1);
    // The new id is the highest one plus 1. Counting the labels instead would give 3, and the
    // order in the file, where 5 comes before 1, plays no part.
    EXPECT_EQ(project.LabelIdForName("Six", true), 6);
    EXPECT_EQ(project.LabelIdForName("Seven", true), 7);
    project.Close();
    // The labels that were read keep their order and the exact text of their colours; the new ones
    // follow in the order of their creation.
    EXPECT_EQ(
        DumpLines(package + "/Labels.scrivx", "label "),
        (std::vector<std::string>{"label 5 0 0 1 Five", "label 1 1 0 0 One", "label 6 0.500000 0.500000 0.500000 Six",
                                  "label 7 0.500000 0.500000 0.500000 Seven"}));
}

}  // namespace
