// What the program keeps in its data and cache folders is the user's alone, under the usual umask:
// every kind of file it writes there is made through the program's own code, then every folder
// found there must be 0700 and every file 0600. A document saved where the user chooses keeps the
// umask's permissions.
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKHttpManager.h"
#include "app/OVPreferencesStore.h"
#include "app/OVRecentFileList.h"
#include "app/tests/LoopbackServer.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/Clipboard.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "host/ResourceStore.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "window/CustomTemplateFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);

// Answers every path with the picture.
void ServePicture(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer)
{
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "image/png", SOUP_MEMORY_COPY, kPng.data(), kPng.size());
}

class MemoryClipboard : public Clipboard {
public:
    MemoryClipboard() : previous(gClipboard) { gClipboard = this; }
    ~MemoryClipboard() override { gClipboard = previous; }
    void SetText(std::string value) override { text = std::move(value); }
    std::string GetText() override { return text; }
    bool HasText() override { return !text.empty(); }

private:
    std::string text;
    Clipboard* previous;
};

// Crashes the program's crash reporter over the data folder of this process's environment.
void CrashOnce()
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The sanitizer's own handler would end the process before the report is written.
        const char* inherited = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(inherited ? inherited : "") + ":handle_segv=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        std::freopen("/dev/null", "w", stderr);
        ::execl(ORVEL_CRASH_HELPER, ORVEL_CRASH_HELPER, "segv", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
}

// Every entry below the folder, relative to it, folders ending in "/", with its permission bits.
std::vector<std::pair<std::string, mode_t>> Entries(const fs::path& folder)
{
    std::vector<std::pair<std::string, mode_t>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
        const bool isFolder = S_ISDIR(info.st_mode);
        entries.emplace_back(fs::relative(entry.path(), folder).string() + (isFolder ? "/" : ""), info.st_mode & 07777);
    }
    return entries;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

}  // namespace

TEST(PrivateFilesTest, EverythingTheProgramKeepsIsTheUsersAlone)
{
    const mode_t previousMask = ::umask(022);
    InstallTestPlatform();
    PlatformServices& platform = *gPlatformServices;
    const std::string user = fs::path(g_get_user_data_dir()).parent_path() / "documents";
    fs::create_directories(user);
    const std::string source = user + "/Notes.txt";
    std::ofstream(source) << "notes";

    // The shell's own files: the cache's lock, the preferences, the recent files and the list of
    // documents to reopen.
    OVGTKApplicationController controller;
    controller.ClearCacheFolder();
    {
        OVPreferencesStore preferences(platform.GetAppDataDirectory());
        OVPreferences* previous = gPreferences;
        gPreferences = &preferences;
        preferences.Set("DefaultFontSize", FLLibrary::FLData(120));
        OVRecentFileList recent(platform.GetAppDataDirectory() + "/RecentFiles.xml", "orvelzip");
        recent.AddPath(user + "/Plan.orvelzip");
        recent.Save();
        controller.SaveReopenList();

        // An example opened as the welcome screen opens it, with a file attached, an image set, a
        // remote image downloaded into it and events copied; saved where the user chose, saved
        // as a template, copied aside every few seconds and backed up.
        const std::string example = platform.GetCachePath("Examples/") + "App Development Plan.orvelzip";
        ASSERT_TRUE(SaveResourceToFile("App Development Plan.orvelzip", example));
        int port = 0;
        SoupServer* server = ListenOnLoopback(ServePicture, nullptr, port);
        ASSERT_NE(server, nullptr);
        OVGTKHttpManager http;
        gHttpManager = &http;
        MemoryClipboard clipboard;
        {
            RecordingDocument document;
            OVDocumentError error;
            ASSERT_TRUE(document.Open(example, error)) << error.message;
            OVEvent* event = document.AddEvent("Kept", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
            ASSERT_NE(event, nullptr);
            const std::string id = event->GetId().ToString();
            ASSERT_TRUE(document.AddAttachment(id, source, "Notes"));
            std::ofstream(user + "/Photo.png", std::ios::binary) << kPng;
            ASSERT_TRUE(document.SetEventImage(id, user + "/Photo.png", "Photo"));
            OVEvent* remote = document.AddEvent("Remote", "Blue", "", false, "2 Jan 2000", "1 day", "{}");
            ASSERT_NE(remote, nullptr);
            const std::string url = LoopbackUrl(port, "/picture.png");
            document.GetTimeline()->AddEventLink(remote->GetId(), Guid::NewGuid(), url, url, "Picture");
            document.AttachRemoteImages();
            ASSERT_TRUE(LoopbackTest::RunUntil([&] { return remote->GetImage() != nullptr; }));
            // A download left where it arrived, as the update's installer is.
            bool arrived = false;
            platform.DownloadFiles({{url, platform.GetCachePath("Downloads/") + "kept.png"},
                                    {url, platform.GetAppDataPath("Updates") + "/installer.deb"}},
                                   [&arrived] { arrived = true; });
            ASSERT_TRUE(LoopbackTest::RunUntil([&] { return arrived; }));
            document.FlushEventGroup();
            document.GetViewModel()->SetSelectedEvents({event->GetId()});
            document.Copy();
            ASSERT_TRUE(clipboard.HasText());

            ASSERT_EQ(document.SaveToPath(user + "/Plan.orvelzip", error), 0) << error.message;
            ASSERT_TRUE(document.SaveCustomTemplate(DecodeBase64(document.GetTemplateViewModelJson()),
                                                    CustomTemplateFilePath("Mine"), error))
                << error.message;
            ASSERT_NE(document.AddEvent("Later", "Blue", "", false, "3 Jan 2000", "1 day", "{}"), nullptr);
            ASSERT_EQ(document.AutosaveIfNeeded(error), 0) << error.message;
            while (document.IsAutosaveRunning())
                g_main_context_iteration(nullptr, TRUE);
            ASSERT_FALSE(document.NeedsAutosave());
            ASSERT_EQ(document.AutomaticBackup(error), 0) << error.message;

            CrashOnce();

            const std::vector<std::pair<const char*, fs::path>> roots = {
                {"data", fs::path(g_get_user_data_dir()) / "Fernwick Labs"},
                {"cache", fs::path(g_get_user_cache_dir()) / "Fernwick Labs"},
            };
            // Each kind the program writes, so that the check below cannot pass on an empty folder.
            const std::vector<std::string> kinds = {
                "data:Orvel Timeline 2/preferences.xml",
                "data:Orvel Timeline 2/RecentFiles.xml",
                "data:Orvel Timeline 2/ReopenDocuments.xml",
                "data:Orvel Timeline 2/Autosave/*.orvelzip",
                "data:Orvel Timeline 2/Autosave/*.path",
                "data:Orvel Timeline 2/Backup/*_AutoBackup*.orvelzip",
                "data:Orvel Timeline 2/CrashReports/crash-*.txt",
                "data:Orvel Timeline 2/CustomTemplates/Mine.xml",
                "data:Orvel Timeline 2/Updates/installer.deb",
                "cache:Orvel Timeline 2/Cache/Instance.lock",
                "cache:Orvel Timeline 2/Cache/Examples/App Development Plan.orvelzip",
                "cache:Orvel Timeline 2/Cache/OpenDocuments/*/timeline.json",
                "cache:Orvel Timeline 2/Cache/OpenDocuments/*/*.txt",
                "cache:Orvel Timeline 2/Cache/OpenDocuments/*/*.png",
                "cache:Orvel Timeline 2/Cache/Downloads/kept.png",
                "cache:Orvel Timeline 2/Cache/Clipboard/*",
            };
            std::vector<std::string> found;
            for (const auto& [name, root] : roots) {
                SCOPED_TRACE(root.string());
                EXPECT_EQ(ModeOf(root), 0700);
                for (const auto& [path, mode] : Entries(root)) {
                    SCOPED_TRACE(path);
                    EXPECT_EQ(mode, path.back() == '/' ? 0700 : 0600);
                    found.push_back(std::string(name) + ":" + path);
                }
            }
            for (const std::string& kind : kinds) {
                bool present = false;
                for (const std::string& path : found)
                    present = present || ::fnmatch(kind.c_str(), path.c_str(), FNM_PATHNAME) == 0;
                EXPECT_TRUE(present) << kind;
            }
            // Where the user chose, the umask decides.
            EXPECT_EQ(ModeOf(user + "/Plan.orvelzip"), 0644);
        }
        gHttpManager = nullptr;
        soup_server_disconnect(server);
        g_object_unref(server);
        gPreferences = previous;
    }
    ::umask(previousMask);
}
