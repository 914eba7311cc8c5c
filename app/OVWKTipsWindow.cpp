/*
 * Loads a tutorial into the viewer page, passing its folder and page count in the address. With a
 * browser present ShowTips loads at once; otherwise it parks the request for OnAfterCreated, and a
 * newer request replaces the parked one. Showing is tracked separately, through the two load
 * flags.
 */
#include "app/OVWKTipsWindow.h"

#include "app/OVGTKApplicationController.h"
#include "host/SchemeRouter.h"

OVWKTipsWindow::OVWKTipsWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                               const SmallBrowserViewMaker& makeView)
    : OVWKSmallWindow(controller, std::move(timer), makeView, kStyle)
{
}

std::string OVWKTipsWindow::TipsUrl(const std::string& folder, int pages)
{
    // For folder "intro" and 5 pages the address ends in "Teardown.html?folder=intro&pages=5".
    return std::string(SchemeRouter::kAppOrigin) + "Teardown.html?folder=" + folder + "&pages=" + std::to_string(pages);
}

void OVWKTipsWindow::Show(bool whenLoaded)
{
    if (whenLoaded && !loaded) {
        showWhenLoaded = true;
        return;
    }
    ShowNow();
}

void OVWKTipsWindow::ShowTips(const std::string& folder, int pages, const std::string& title)
{
    if (browser) {
        LoadTips(folder, pages, title);
        return;
    }
    pendingTips = {true, folder, pages, title};
}

void OVWKTipsWindow::LoadTips(const std::string& folder, int pages, const std::string& title)
{
    if (browser) {
        browser->LoadUrl(TipsUrl(folder, pages));
        browser->SetTitle("Orvel Timeline - " + title);
    }
    pendingTips = PendingTips();
}

void OVWKTipsWindow::OnAfterCreated()
{
    if (pendingTips.waiting)
        LoadTips(pendingTips.folder, pendingTips.pages, pendingTips.title);
}

void OVWKTipsWindow::OnLoadFinished(BrowserView&, const std::string&)
{
    // Stays set after the first finished load, so a later Show(true) no longer waits.
    loaded = true;
    if (showWhenLoaded) {
        showWhenLoaded = false;
        ShowNow();
    }
}

void OVWKTipsWindow::TellControllerClosed()
{
    controller.CloseTipsWindow();
}
