#pragma once

#include "app/OVTipsWindow.h"
#include "app/OVWKSmallWindow.h"

// The Tips window: one tutorial's slides in the viewer page "Teardown.html". The page calls
// nothing of the bridge, so a finished load (not the ready handshake) lets a waiting show
// through; a tutorial asked for before the browser exists loads once it does.
class OVWKTipsWindow : public OVWKSmallWindow, public OVTipsWindow {
public:
    static constexpr SmallWindowStyle kStyle{"Orvel Timeline Tips", 800, 650, true, true, true, true};

    OVWKTipsWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                   const SmallBrowserViewMaker& makeView);

    void Show(bool whenLoaded) override;
    void Hide() override { HideWindow(); }
    void Close() override { CloseWindow(); }
    void ShowTips(const std::string& folder, int pages, const std::string& title) override;
    int GetBrowserIdentifier() override { return BrowserIdentifier(); }
    GtkWidget* GetWindowHandle() override { return WindowHandle(); }

    // The viewer's address for a tutorial.
    static std::string TipsUrl(const std::string& folder, int pages);

    void OnLoadFinished(BrowserView& view, const std::string& url) override;

protected:
    void OnAfterCreated() override;
    bool OnPageMessage(const std::string&, const ListValue&) override { return true; }
    void TellControllerClosed() override;

private:
    void LoadTips(const std::string& folder, int pages, const std::string& title);

    struct PendingTips {
        bool waiting = false;
        std::string folder;
        int pages = 0;
        std::string title;
    };
    PendingTips pendingTips;
    bool showWhenLoaded = false;
    bool loaded = false;
};
