/*
 * Tests the preferences store against real files, each test in temporary folders of its own.
 * Building a store reads preferences.xml and fills in missing defaults, Set changes the value,
 * saves and then tells the listeners of that key, and destruction tells the listeners without
 * writing. RecordingListener notes these calls and can run an action in the middle of one, which
 * is how the tests look at the file or change the registrations while a notification is under way.
 * File contents are checked against a stored fixture or through Python's XML parser, so the
 * store's own reader is not the only judge of what it wrote.
 */
#include "app/OVPreferencesStore.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>
#include <sys/resource.h>

#include "app/tests/ShellTestFiles.h"
#include "foundation/DictionaryFile.h"

namespace {

// Every item of a dictionary file as Python's own XML parser reads it: [key, type, text].
Json::Value ItemsByPython(const std::string& path)
{
    // The root tag is element 0, so the items start at index 1 and the array is one longer than
    // the number of items. An element without text gives None in Python, which becomes an empty
    // string here.
    return shell_test::RunPythonJson(
        "import json, sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "print(json.dumps([r.tag] + [[i.find('key').text, i.find('value').get('type'),\n"
        "    i.find('value').text or ''] for i in r]))\n",
        path);
}

std::string Golden()
{
    // Compared byte for byte, so a change in the order, spacing or declaration that the store
    // writes needs a new fixture too.
    return shell_test::ReadBytes(std::string(ORVEL_FIXTURES) + "/preferences/fresh.xml");
}

// Records what it hears; may run an action inside DidChange.
class RecordingListener : public StringChangeListener {
public:
    void DidChange(void* owner, const std::string& key) override
    {
        // Recorded before the action runs, so a listener that removes itself in the action has
        // still noted the call.
        heard.push_back(key);
        lastOwner = owner;
        if (onChange) {
            onChange();
        }
    }
    void ObjectDestroyed(void* owner) override
    {
        ++destroyed;
        lastOwner = owner;
        if (onDestroyed) {
            onDestroyed();
        }
    }

    std::vector<std::string> heard;
    int destroyed = 0;
    // Kept only to compare addresses; it is never dereferenced, so it may outlive the store.
    void* lastOwner = nullptr;
    std::function<void()> onChange;
    std::function<void()> onDestroyed;
};

TEST(OVPreferencesStore, FreshFolderGetsTheSevenDefaultsInKeyOrder)
{
    shell_test::TempFolder folder;
    OVPreferencesStore store(folder.Path());

    const std::string file = folder / "preferences.xml";
    EXPECT_EQ(shell_test::ReadBytes(file), Golden());
    EXPECT_EQ(shell_test::RunCommand("xmllint --noout '" + file + "' 2>&1"), 0);

    // What the readers get from memory, as their Parts read it.
    EXPECT_TRUE(store.Get("AutoUpdateCheck").GetBool());
    EXPECT_FALSE(store.Get("AutoUpdateDownload").GetBool());
    EXPECT_EQ(store.Get("DefaultSkin").GetValue(), "Dark");
    EXPECT_EQ(store.Get("DefaultFontSize").GetInt(), 100);
    EXPECT_TRUE(store.Get("PasteIncludesDependencies").GetBool());
    EXPECT_TRUE(store.Get("OpenLastUsedFileOnStartup").GetBool());
    // The default is 0, which GetInt alone might not tell apart from a missing value, so HasValue
    // is checked as well.
    EXPECT_TRUE(store.Get("PreferredDateOrder").HasValue());
    EXPECT_EQ(store.Get("PreferredDateOrder").GetInt(), 0);
    // Keys without a default stay absent, and reading one as a bool gives false.
    for (const char* key : {"BackupDirectory", "WindowRestoreLeft", "OnboardingStepsComplete"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.Get(key).HasValue());
        EXPECT_FALSE(store.Get(key).GetBool());
    }
}

TEST(OVPreferencesStore, StartUpKeepsStoredValuesAndAddsOnlyWhatIsMissing)
{
    const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The items are out of key order and DefaultFontSize holds a string where the default is a
    // number. The store must sort the file but keep both the value and its type.
    const std::string kUserFile =
        kHeader +
        "<Dictionary>\n"
        "<DictionaryItem><key>DefaultFontSize</key><value type=\"string\">large</value></DictionaryItem>\n"
        "<DictionaryItem><key>AutoUpdateCheck</key><value type=\"number\">0</value></DictionaryItem>\n"
        "<DictionaryItem><key>BackupDirectory</key><value type=\"string\">/home/u/Backups</value></DictionaryItem>\n"
        "<DictionaryItem><key>WindowRestoreLeft</key><value type=\"number\">-12</value></DictionaryItem>\n"
        "</Dictionary>\n";
    // A null expected function means the file must end up equal to the fixture of a fresh folder.
    // onDisk is only tested for null; the text to write is in contents.
    const struct {
        const char* name;
        const char* onDisk;  // null: no file
        std::string contents;
        // A plain function pointer is enough because the lambda captures nothing.
        Json::Value (*expected)();
    } kCases[] = {
        {"no file", nullptr, "", nullptr},
        {"not XML", "damaged", "<Dictionary><DictionaryItem><key>", nullptr},
        {"XML without the declaration", "damaged", "<Dictionary></Dictionary>", nullptr},
        {"empty file", "empty", "", nullptr},
        {"the user's values, one of another type", "user", kUserFile,
         [] {
             Json::Value items(Json::arrayValue);
             items.append("Dictionary");
             // Nine rows: the four items of the user's file and the five defaults it lacks, all
             // sorted by key. AutoUpdateCheck stays 0 although its default is true.
             const char* rows[][3] = {
                 {"AutoUpdateCheck", "number", "0"},
                 {"AutoUpdateDownload", "number", "0"},
                 {"BackupDirectory", "string", "/home/u/Backups"},
                 {"DefaultFontSize", "string", "large"},
                 {"DefaultSkin", "string", "Dark"},
                 {"OpenLastUsedFileOnStartup", "number", "1"},
                 {"PasteIncludesDependencies", "number", "1"},
                 {"PreferredDateOrder", "number", "0"},
                 {"WindowRestoreLeft", "number", "-12"},
             };
             for (const auto& row : rows) {
                 Json::Value item(Json::arrayValue);
                 for (const char* part : row) {
                     item.append(part);
                 }
                 items.append(item);
             }
             return items;
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        shell_test::TempFolder folder;
        const std::string file = folder / "preferences.xml";
        if (c.onDisk != nullptr) {
            shell_test::WriteBytes(file, c.contents);
        }
        OVPreferencesStore store(folder.Path());
        // Missing, damaged and empty files all end here: the result is the same as for a fresh
        // folder, with nothing of the old contents kept.
        if (c.expected == nullptr) {
            EXPECT_EQ(shell_test::ReadBytes(file), Golden());
            continue;
        }
        EXPECT_EQ(ItemsByPython(file), c.expected());
        EXPECT_EQ(store.Get("DefaultFontSize").GetValue(), "large");
        EXPECT_EQ(store.Get("DefaultFontSize").GetType(), "string");
        EXPECT_FALSE(store.Get("AutoUpdateCheck").GetBool());
        EXPECT_EQ(store.Get("WindowRestoreLeft").GetInt(), -12);
    }
}

TEST(OVPreferencesStore, SetSavesTheFileBeforeTheKeysListenersHearOfIt)
{
    shell_test::TempFolder folder;
    OVPreferencesStore store(folder.Path());
    const std::string file = folder / "preferences.xml";

    RecordingListener dateOrder;
    RecordingListener other;
    store.AddListener(&dateOrder, "PreferredDateOrder");
    store.AddListener(&dateOrder, "PreferredDateOrder");  // once is enough
    store.AddListener(&other, "DefaultSkin");
    std::string onDiskWhenTold;
    // Reads the file from inside the notification with a separate dictionary, so it sees what is
    // on disk at that moment and not the store's memory. Notifying before saving would leave the
    // old value 0 here instead of 2.
    dateOrder.onChange = [&] {
        DictionaryFile reread;
        reread.LoadFromFile(file);
        onDiskWhenTold = reread.Get("PreferredDateOrder").GetValue();
    };

    store.Set("PreferredDateOrder", FLLibrary::FLData(2));

    // A single entry also shows that the second registration under the same key had no effect.
    EXPECT_EQ(dateOrder.heard, std::vector<std::string>{"PreferredDateOrder"});
    // The cast to OVPreferences comes first because a void pointer keeps the exact address it was
    // made from, and a base class part may lie at another address than the whole object.
    EXPECT_EQ(dateOrder.lastOwner, static_cast<void*>(static_cast<OVPreferences*>(&store)));
    EXPECT_EQ(onDiskWhenTold, "2");
    EXPECT_TRUE(other.heard.empty());
    EXPECT_EQ(store.Get("PreferredDateOrder").GetInt(), 2);

    // A key nobody listens to is still stored and saved; a later store reads it back.
    store.Set("BackupDirectory", FLLibrary::FLData("/srv/Zürich & <Backups>"));
    const Json::Value items = ItemsByPython(file);
    // The root tag, the seven defaults and BackupDirectory make nine. In key order BackupDirectory
    // follows AutoUpdateCheck and AutoUpdateDownload, which puts it at index 3.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[1][0].asString(), "AutoUpdateCheck");
    EXPECT_EQ(items[3][0].asString(), "BackupDirectory");
    EXPECT_EQ(items[3][1].asString(), "string");
    // The ampersand, the angle brackets and the non-ASCII letter must come back unchanged through
    // a foreign parser, so the store has to escape and encode them properly.
    EXPECT_EQ(items[3][2].asString(), "/srv/Zürich & <Backups>");
    OVPreferencesStore later(folder.Path());
    EXPECT_EQ(later.Get("PreferredDateOrder").GetInt(), 2);
    EXPECT_EQ(later.Get("BackupDirectory").GetValue(), "/srv/Zürich & <Backups>");
}

TEST(OVPreferencesStore, ListenersMayRemoveThemselvesOrOthersWhileBeingTold)
{
    shell_test::TempFolder folder;
    OVPreferencesStore store(folder.Path());
    RecordingListener listeners[4];
    for (RecordingListener& listener : listeners) {
        store.AddListener(&listener, "DefaultSkin");
    }
    // A second key for the first listener, to show further down that RemoveListener drops a
    // listener from all its keys and not just the one being told.
    store.AddListener(&listeners[0], "DefaultFontSize");
    // One leaves while it is told; another is removed by it. The change in progress still
    // reaches everyone who was registered when it began; the next one only those left.
    listeners[0].onChange = [&] {
        store.RemoveListener(&listeners[0]);
        store.RemoveListener(&listeners[3]);
    };

    store.Set("DefaultSkin", FLLibrary::FLData("Light"));
    for (const RecordingListener& listener : listeners) {
        // Listener 3 is included although it was removed during this very change.
        EXPECT_EQ(listener.heard, std::vector<std::string>{"DefaultSkin"});
    }
    store.Set("DefaultSkin", FLLibrary::FLData("Dark"));
    store.Set("DefaultFontSize", FLLibrary::FLData(120));
    // Listener 0 heard only the first change. Listeners 1 and 2 heard both skin changes but not
    // the font size, for which they never registered.
    EXPECT_EQ(listeners[0].heard.size(), 1u);  // removed from every key
    EXPECT_EQ(listeners[1].heard.size(), 2u);
    EXPECT_EQ(listeners[2].heard.size(), 2u);
    EXPECT_EQ(listeners[3].heard.size(), 1u);
    store.RemoveListener(&listeners[3]);  // no longer registered: nothing changes
    store.Set("DefaultSkin", FLLibrary::FLData("Light"));
    EXPECT_EQ(listeners[1].heard.size(), 3u);
    EXPECT_EQ(listeners[3].heard.size(), 1u);
}

TEST(OVPreferencesStore, FailedSaveKeepsTheOldFileAndTheValueInMemory)
{
    shell_test::TempFolder folder;
    OVPreferencesStore store(folder.Path());
    const std::string file = folder / "preferences.xml";
    const std::string before = shell_test::ReadBytes(file);
    RecordingListener listener;
    store.AddListener(&listener, "BackupDirectory");

    // A full disk, stood in for by a file-size limit below the new file's size.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the store can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old soft limit can be
    // set again without privileges.
    rlimit small = previous;
    // The new file needs the old contents plus a value of 4096 characters, so 16 spare bytes let
    // the write begin but not finish.
    small.rlim_cur = before.size() + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store.Set("BackupDirectory", FLLibrary::FLData(std::string(4096, 'b')));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Put back after the limit, so the signal is not deadly while the limit is still low. Both are
    // restored before the checks, because the limit applies to the whole process, including any
    // file the test output goes to.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(shell_test::ReadBytes(file), before);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"preferences.xml"});  // no temporary left behind
    // A failed save does not undo the change: the new value still reads from memory, and the
    // listener is told as after a successful save.
    EXPECT_EQ(store.Get("BackupDirectory").GetValue(), std::string(4096, 'b'));
    EXPECT_EQ(listener.heard, std::vector<std::string>{"BackupDirectory"});
}

TEST(OVPreferencesStore, DestructionTellsEachKeysListenersWhileValuesStillRead)
{
    shell_test::TempFolder folder;
    auto store = std::make_unique<OVPreferencesStore>(folder.Path());
    // Taken while the store is alive, to be compared after it is gone.
    void* const owner = static_cast<OVPreferences*>(store.get());
    RecordingListener twoKeys;
    RecordingListener oneKey;
    store->AddListener(&twoKeys, "PreferredDateOrder");
    store->AddListener(&twoKeys, "DefaultSkin");
    store->AddListener(&oneKey, "DefaultSkin");
    std::string skinWhenTold;

    // The file is not written again at the end: a change made on disk meanwhile stays.
    const std::string file = folder / "preferences.xml";
    shell_test::WriteBytes(file, "edited elsewhere");
    // release() empties the unique_ptr before the destructor runs, so the callback would find null
    // in it and needs this plain pointer.
    OVPreferencesStore* raw = store.get();
    // Runs inside the store's destructor, so the values must still be there while the listeners
    // are being told.
    oneKey.onDestroyed = [&] { skinWhenTold = raw->Get("DefaultSkin").GetValue(); };
    delete store.release();

    // Told once for each key it is registered under, not once for each listener.
    EXPECT_EQ(twoKeys.destroyed, 2);
    EXPECT_EQ(oneKey.destroyed, 1);
    EXPECT_EQ(oneKey.lastOwner, owner);
    EXPECT_EQ(skinWhenTold, "Dark");
    EXPECT_EQ(shell_test::ReadBytes(file), "edited elsewhere");
}

}  // namespace
