#pragma once

#include "app/OVWKSmallWindow.h"
#include "host/OVUpdateWindow.h"

// The update window: the offered version, the release notes, the download's progress and the
// four buttons, on the page "update.html". It is passive: the controller fills it, switches its
// presentation and binds the buttons; it comes up only when the controller shows it.
class OVWKUpdateWindow : public OVWKSmallWindow, public OVUpdateWindow {
public:
    static constexpr SmallWindowStyle kStyle{"Check for Updates...", 610, 450, true, false, true};

    OVWKUpdateWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                     const SmallBrowserViewMaker& makeView);

    void Show(bool whenReady) override { ShowWhenReady(whenReady); }
    void Hide() override { HideWindow(); }
    void Close() override;
    int GetBrowserIdentifier() override { return BrowserIdentifier(); }
    GtkWidget* GetWindowHandle() override { return WindowHandle(); }
    void SetReleaseNotes(const std::string& html) override;
    void SetCurrentVersion(const std::string& version) override;
    void SetUpgradeVersion(const std::string& version) override;
    void SetDownloadProgress(int percent) override;
    void SetStatePrompt() override;
    void SetStateDownloading() override;
    void SetStateReady() override;

    const std::string& GetReleaseNotes() const { return releaseNotes; }
    const std::string& GetCurrentVersion() const { return currentVersion; }
    const std::string& GetUpgradeVersion() const { return upgradeVersion; }

protected:
    void OnAfterCreated() override;
    bool OnPageMessage(const std::string& name, const ListValue& arguments) override;
    void TellControllerClosed() override;

private:
    std::string releaseNotes;
    std::string currentVersion;
    std::string upgradeVersion;
};
