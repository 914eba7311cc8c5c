// The Scrivener connector driven through a real document: a generated package opened by the sync
// manager, saved with the document, and the labels it creates from the timeline's colours.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/tests/CommandTestDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVDocumentError.h"
#include "sync/OVScrivenerProject.h"
#include "sync/OVSyncManager.h"
#include "sync/OVSyncProjectFactories.h"
#include "sync/tests/FakeSyncProject.h"
#include "sync/tests/ScrivenerTestSupport.h"
#include "sync/tests/SyncTestProjects.h"

namespace {

// A document on the sync test template whose sync manager opens Scrivener packages with the
// program's own factory.
struct ScrivenerDocument {
    ScrivenerDocument()
    {
        InstallTestPlatform();
        OVDocumentError error;
        EXPECT_TRUE(document.NewFromTemplate(CommandTest::ReadText(SyncTest::SyncTemplatePath()), error))
            << error.message;
        SyncProjectFactories().scrivener = &OVScrivenerProject::Create;
        document.FlushEventGroup();
    }
    ~ScrivenerDocument() { SyncProjectFactories() = OVSyncProjectFactories(); }

    // Generates the package and opens it through the document.
    OVScrivenerProject* Open(const std::string& relative, const std::string& arguments)
    {
        package = folder.Generate(relative, arguments);
        OVDocumentError error;
        EXPECT_TRUE(document.SetSyncProject(package, error)) << error.message;
        document.FlushEventGroup();
        return dynamic_cast<OVScrivenerProject*>(document.GetSyncManager()->GetProject());
    }
    OVSyncItem* ByTitle(const std::string& title)
    {
        for (const auto& [id, item] : document.GetSyncManager()->GetProject()->GetItemsById()) {
            if (item->GetTitle() == title)
                return item;
        }
        ADD_FAILURE() << "no item " << title;
        return nullptr;
    }
    // The item's title in the ".scrivx" on disk, as Python's XML parser reads it.
    std::string SavedTitle(const std::string& scrivx, const std::string& id)
    {
        const std::vector<std::string> lines = DumpLines(scrivx, "item " + id + " ");
        if (lines.size() != 1)
            return "(" + std::to_string(lines.size()) + " items)";
        const size_t open = lines[0].find('[');
        return lines[0].substr(open + 1, lines[0].find("] ") - open - 1);
    }

    // Before the document, which closes its project into the package as it goes.
    ScrivenerTestFolder folder;
    std::string package;
    TestPreferences preferences;
    RecordingDocument document;
};

// Save, Save As (a new path, then Save) and a save to a named path all write the open project,
// which keeps its lock; the previous ".scrivx" goes to the backup each time.
TEST(SyncScrivenerSave, EverySaveOfTheDocumentWritesTheOpenProject)
{
    ScrivenerDocument test;
    OVScrivenerProject* project = test.Open("Novel.scriv", "--docs 3");
    ASSERT_NE(project, nullptr);
    const std::string scrivx = project->GetScrivxPath();
    OVSyncItem* scene = test.ByTitle("Scene 2");
    ASSERT_NE(scene, nullptr);
    struct Case {
        const char* name;
        std::function<int32_t(OVDocument&, const std::string&, OVDocumentError&)> save;
    };
    const Case cases[] = {
        {"first save",
         [](OVDocument& document, const std::string& path, OVDocumentError& error) {
             document.SetFilePath(path);
             return document.Save(error);
         }},
        {"save again",
         [](OVDocument& document, const std::string&, OVDocumentError& error) { return document.Save(error); }},
        {"save as", [](OVDocument& document, const std::string& path,
                       OVDocumentError& error) { return document.SaveToPath(path, error); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = "Renamed " + std::to_string(n);
        const std::string target = test.folder.Path() + "/Story" + std::to_string(n++) + ".orvelzip";
        const std::string before = ReadBytes(scrivx);
        project->SetItemTitle(scene, title);
        test.document.SetModified();
        OVDocumentError error;
        ASSERT_EQ(c.save(test.document, target, error), 0) << error.message;
        EXPECT_EQ(error.code, 0);
        EXPECT_FALSE(test.document.IsModified());
        EXPECT_EQ(test.SavedTitle(scrivx, scene->GetId()), title);
        EXPECT_EQ(ReadBytes(test.package + "/Files/binder.autosave"), before);
        EXPECT_TRUE(std::filesystem::exists(test.package + "/Files/user.lock"));
    }
}

// A ".scrivx" that cannot be replaced (a folder stands in its place) fails the document's save
// with the project's path, and the document stays modified; once the file can be written again,
// the next save writes it and counts.
TEST(SyncScrivenerSave, AProjectThatCannotBeWrittenFailsTheSaveAndKeepsTheDocumentModified)
{
    ScrivenerDocument test;
    OVScrivenerProject* project = test.Open("Novel.scriv", "--docs 3 --layout old");
    ASSERT_NE(project, nullptr);
    const std::string scrivx = project->GetScrivxPath();
    const std::string original = ReadBytes(scrivx);
    const std::string target = test.folder.Path() + "/Story.orvelzip";
    test.document.SetFilePath(target);
    OVSyncItem* scene = test.ByTitle("Scene 1");
    ASSERT_NE(scene, nullptr);
    project->SetItemTitle(scene, "Renamed");
    test.document.SetModified();

    std::filesystem::remove(scrivx);
    WriteBytes(scrivx + "/occupied", "a folder where the file was");
    OVDocumentError error;
    EXPECT_NE(test.document.Save(error), 0);
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(error.message, "Could not open file for writing: " + test.package);
    EXPECT_TRUE(test.document.IsModified());
    EXPECT_TRUE(std::filesystem::exists(target));

    std::filesystem::remove_all(scrivx);
    WriteBytes(scrivx, original);
    OVDocumentError again;
    ASSERT_EQ(test.document.Save(again), 0) << again.message;
    EXPECT_FALSE(test.document.IsModified());
    EXPECT_EQ(test.SavedTitle(scrivx, scene->GetId()), "Renamed");
}

// A library whose changes travel as requests answers Save with false by contract; the document
// still saves.
class RequestLibrary : public FakeSyncProject {
public:
    using FakeSyncProject::FakeSyncProject;
    int32_t GetKind() const override { return 1; }
    std::string GetKindName() const override { return "Ulysses"; }
    bool Save() override
    {
        calls.push_back("Save");
        return false;
    }
};

TEST(SyncScrivenerSave, ALibraryWithNothingToWriteDoesNotFailTheSave)
{
    ScrivenerDocument test;
    SyncProjectFactories().ulysses = [](OVSyncManager* manager, OVDocumentError&) -> std::unique_ptr<OVSyncProject> {
        return std::make_unique<RequestLibrary>(manager);
    };
    OVDocumentError error;
    ASSERT_TRUE(test.document.SetSyncProject("Ulysses", error)) << error.message;
    ASSERT_TRUE(test.document.GetSyncManager()->IsProjectOpen());
    test.document.SetFilePath(test.folder.Path() + "/Story.orvelzip");
    test.document.SetModified();
    OVDocumentError saved;
    EXPECT_EQ(test.document.Save(saved), 0) << saved.message;
    EXPECT_EQ(saved.code, 0);
    EXPECT_FALSE(test.document.IsModified());
}

// Restores the process locale when the test ends, however it ends.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : previous(std::setlocale(LC_ALL, nullptr))
    {
        active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, previous.c_str()); }
    bool active = false;

private:
    std::string previous;
};

// A new label named like a colour of the timeline's template takes that colour, any other name
// grey; under a comma-decimal locale the file still gets points. The expected text is Python's
// formatting of the template colour's swatch, "red" (#d0011b).
TEST(SyncScrivenerLabels, ANewLabelTakesTheTemplateColourWrittenWithPointsInAnyLocale)
{
    LocaleScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.active) << "the de_DE.UTF-8 locale is not installed";
    ScrivenerDocument test;
    OVScrivenerProject* project = test.Open("Bare.scriv", "--docs 1 --edge bare");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->LabelIdForName("Red", true), 1);
    EXPECT_EQ(project->LabelIdForName("Umber", true), 2);
    EXPECT_EQ(project->ColorForLabelId(1), test.document.GetSyncManager()->GetNamedColorValue("Red"));
    EXPECT_NE(project->ColorForLabelId(1), Color(0.5f, 0.5f, 0.5f, 1.0f));
    test.document.SetFilePath(test.folder.Path() + "/Story.orvelzip");
    OVDocumentError error;
    ASSERT_EQ(test.document.Save(error), 0) << error.message;

    std::string red = scrivener_test_detail::RunCommand(
        "/usr/bin/python3 -c 'print(\"label 1 %f %f %f Red\" % (0xd0 / 255, 0x01 / 255, 0x1b / 255), end=\"\")'");
    EXPECT_EQ(red, "label 1 0.815686 0.003922 0.105882 Red");
    EXPECT_EQ(DumpLines(project->GetScrivxPath(), "label "),
              (std::vector<std::string>{red, "label 2 0.500000 0.500000 0.500000 Umber"}));
}

}  // namespace
