#pragma once

#include "app/OVAboutWindow.h"
#include "app/OVWKSmallWindow.h"

// The About window: the program's version and the credits, on the page "about.html". It comes
// up by itself, in front, as soon as its page is ready.
class OVWKAboutWindow : public OVWKSmallWindow, public OVAboutWindow {
public:
    static constexpr SmallWindowStyle kStyle{"About Orvel Timeline 2", 285, 350, false, false, false, true};

    OVWKAboutWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                    const SmallBrowserViewMaker& makeView);

    void Show(bool whenReady) override { ShowWhenReady(whenReady); }
    void Close() override { CloseWindow(); }
    int GetBrowserIdentifier() override { return BrowserIdentifier(); }
    GtkWidget* GetWindowHandle() override { return WindowHandle(); }
    // Shown once the page is ready; a later call replaces an earlier one.
    void SetCurrentVersion(const std::string& version) override;

    const std::string& GetCurrentVersion() const { return currentVersion; }

protected:
    void OnAfterCreated() override;
    void TellControllerClosed() override;

private:
    std::string currentVersion;
};
