/*
 * Fills the preferences page from the stored values and writes each change the page reports
 * straight back. PreferenceValuesScript gathers the values into one script call, which goes out
 * when the browser is created and again after a new backup folder is picked. In the other
 * direction OnPageMessage turns a message name into a store, a folder action or an update check.
 * The picker and opener are passed in, and either may be empty.
 */
#include "app/OVWKPreferencesWindow.h"

#include <gtk/gtk.h>

#include <json/json.h>

#include "app/OVGTKApplicationController.h"
#include "foundation/OVPreferences.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "host/OVGTKFileDialogs.h"
#include "host/SchemeRouter.h"

namespace {

// Gives a default FLData when no preference store is installed, so the callers need no null check
// of their own.
FLLibrary::FLData StoredPreference(const char* key)
{
    return gPreferences ? gPreferences->Get(key) : FLLibrary::FLData();
}

void Store(const char* key, const FLLibrary::FLData& value)
{
    if (gPreferences)
        gPreferences->Set(key, value);
}

}  // namespace

OVWKPreferencesWindow::OVWKPreferencesWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                                             const SmallBrowserViewMaker& makeView, FolderPicker pickFolder,
                                             FolderOpener openFolder)
    : OVWKSmallWindow(controller, std::move(timer), makeView, kStyle),
      pickFolder(std::move(pickFolder)),
      openFolder(std::move(openFolder))
{
}

std::string OVWKPreferencesWindow::GetBackupDirectory()
{
    const FLLibrary::FLData stored = StoredPreference("BackupDirectory");
    if (stored.HasValue())
        return stored.ValueRef();
    // The default folder is worked out on each call and not stored, so it follows the platform's
    // path until the user picks a folder.
    return gPlatformServices ? gPlatformServices->GetAppDataPath("Backup") : std::string();
}

std::string OVWKPreferencesWindow::PreferenceValuesScript()
{
    Json::Value values(Json::objectValue);
    values["AutoUpdateCheck"] = StoredPreference("AutoUpdateCheck").GetBool();
    values["AutoUpdateDownload"] = StoredPreference("AutoUpdateDownload").GetBool();
    values["DefaultSkin"] = StoredPreference("DefaultSkin").ValueRef();
    values["DefaultFontSize"] = StoredPreference("DefaultFontSize").GetInt();
    // The page's names are not all the stored ones: this one and BackupLocation differ from their
    // keys, so a rename must look at both sides.
    values["isOpenLastUsedFile"] = StoredPreference("OpenLastUsedFileOnStartup").GetBool();
    values["PreferredDateOrder"] = StoredPreference("PreferredDateOrder").GetInt();
    values["pasteIncludesDependencies"] = StoredPreference("PasteIncludesDependencies").GetBool();
    values["BackupLocation"] = GetBackupDirectory();
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    std::string text = Json::writeString(builder, values) + "\n";
    // Escaping has to come after the JSON is written, because the whole text, line breaks
    // included, sits inside a single-quoted script literal.
    EscapeForScriptInPlace(text);
    return "window.preferenceScreen.setPreferenceValues('" + text + "');";
}

void OVWKPreferencesWindow::SendPreferenceValues()
{
    RunScript(PreferenceValuesScript());
}

void OVWKPreferencesWindow::OnAfterCreated()
{
    browser->LoadUrl(std::string(SchemeRouter::kAppOrigin) + "preferences.html");
    // OnCreated has just cleared the ready flags, so this call is queued with the values as they
    // are now and runs after both ready messages.
    SendPreferenceValues();
}

bool OVWKPreferencesWindow::OnPageMessage(const std::string& name, const ListValue& arguments)
{
    if (name == "openBackupFolder") {
        if (openFolder)
            openFolder(GetBackupDirectory());
    } else if (name == "changeBackupFolder") {
        // A cancelled dialog, or no picker at all, gives an empty path: the message still counts
        // as handled and the stored folder stays.
        const std::string path = pickFolder ? pickFolder() : std::string();
        if (path.empty())
            return true;
        Store("BackupDirectory", path);
        SendPreferenceValues();
    } else if (name == "setAutoUpdateCheck") {
        const bool on = arguments.GetBool(0);
        // Switching the check off also switches the download off. Switching it on again does not
        // restore that: with both on, a false then a true leaves the check on and the download
        // off.
        Store("AutoUpdateCheck", on);
        if (!on)
            Store("AutoUpdateDownload", false);
    } else if (name == "setAutoUpdateDownload") {
        Store("AutoUpdateDownload", arguments.GetBool(0));
    } else if (name == "setDefaultSkin") {
        Store("DefaultSkin", arguments.GetString(0));
    } else if (name == "setDefaultFontSize") {
        Store("DefaultFontSize", arguments.GetInt(0));
    } else if (name == "setPreferredDateOrder") {
        Store("PreferredDateOrder", arguments.GetInt(0));
    } else if (name == "isOpenLastUsedFile") {
        Store("OpenLastUsedFileOnStartup", arguments.GetBool(0));
    } else if (name == "pasteIncludesDependencies") {
        Store("PasteIncludesDependencies", arguments.GetBool(0));
    } else if (name == "checkUpdatesNow") {
        controller.CheckForUpdates(false);
    } else {
        return false;
    }
    return true;
}

void OVWKPreferencesWindow::TellControllerClosed()
{
    controller.ClosePreferencesWindow();
}

std::string OVWKPreferencesWindow::PickFolderWithDialog()
{
    // Without an owner window; the name as the file system has it: a "\" in it is part of the name.
    return OVGTKFileDialogs::ChooseFolder(nullptr);
}

void OVWKPreferencesWindow::OpenFolderInFileManager(const std::string& path)
{
    // GLib returns null for a path that is not absolute, so the empty string from
    // GetBackupDirectory without platform services ends here quietly.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return;
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
        LogTimestamped(std::string("Could not open the backup folder: ") + (error ? error->message : ""));
        g_clear_error(&error);
    }
    // The URI belongs to this function and is freed whether or not the launch worked.
    g_free(uri);
}
