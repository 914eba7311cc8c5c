#pragma once

#include <functional>

#include "app/OVPreferencesWindow.h"
#include "app/OVWKSmallWindow.h"

// The Preferences window: the program-wide preferences on the page "preferences.html". The
// page shows the stored values once it is ready; each change the user makes is stored at once.
class OVWKPreferencesWindow : public OVWKSmallWindow, public OVPreferencesWindow {
public:
    static constexpr SmallWindowStyle kStyle{"Orvel Timeline Options", 470, 526, false, false, true, true};

    // Asks the user for a folder; empty when cancelled.
    using FolderPicker = std::function<std::string()>;
    // Opens the folder in the user's file manager.
    using FolderOpener = std::function<void(const std::string& path)>;

    OVWKPreferencesWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                          const SmallBrowserViewMaker& makeView, FolderPicker pickFolder, FolderOpener openFolder);

    void Show(bool whenReady) override { ShowWhenReady(whenReady); }
    void Hide() override { HideWindow(); }
    void Close() override { CloseWindow(); }
    int GetBrowserIdentifier() override { return BrowserIdentifier(); }
    GtkWidget* GetWindowHandle() override { return WindowHandle(); }

    // "BackupDirectory" when stored, else the folder "Backup" of the application data.
    static std::string GetBackupDirectory();
    // The stored values as the page's script call (styled JSON in a script string).
    static std::string PreferenceValuesScript();
    void SendPreferenceValues();

    // The program's picker and opener, on GTK and GIO.
    static std::string PickFolderWithDialog();
    static void OpenFolderInFileManager(const std::string& path);

protected:
    void OnAfterCreated() override;
    bool OnPageMessage(const std::string& name, const ListValue& arguments) override;
    void TellControllerClosed() override;

private:
    FolderPicker pickFolder;
    FolderOpener openFolder;
};
