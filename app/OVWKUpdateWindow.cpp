/*
 * Passes what the controller sets on to the update page as script calls, and the page's button
 * messages back to the handlers bound by the controller. Calls made before the page is ready are
 * queued by the base class and run in the order they were made, so the last state set is the one
 * left showing.
 */
#include "app/OVWKUpdateWindow.h"

#include "app/OVGTKApplicationController.h"
#include "foundation/TextUtils.h"
#include "host/SchemeRouter.h"

OVWKUpdateWindow::OVWKUpdateWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                                   const SmallBrowserViewMaker& makeView)
    : OVWKSmallWindow(controller, std::move(timer), makeView, kStyle)
{
}

// While a download runs the window is only hidden, so its page lives on and keeps taking progress
// and state calls. Otherwise it really closes, which ends in TellControllerClosed.
void OVWKUpdateWindow::Close()
{
    if (controller.IsUpdateDownloading())
        HideWindow();
    else
        CloseWindow();
}

void OVWKUpdateWindow::SetReleaseNotes(const std::string& html)
{
    releaseNotes = html;
    // Base64 carries any bytes into the script literal; the page decodes and cleans the HTML.
    RunScript("window.updateScreen.setReleaseNotes('" + Base64Encode(html) + "');");
}

void OVWKUpdateWindow::SetCurrentVersion(const std::string& version)
{
    currentVersion = version;
    RunScript("window.updateScreen.setCurrentVersion('" + EscapeForScript(version) + "');");
}

void OVWKUpdateWindow::SetUpgradeVersion(const std::string& version)
{
    upgradeVersion = version;
    // The version comes from the feed, over the network: it stays text in the script.
    RunScript("window.updateScreen.setUpgradeVersion('" + EscapeForScript(version) + "');");
}

void OVWKUpdateWindow::SetDownloadProgress(int percent)
{
    // A number needs no quotes or escaping in the script.
    RunScript("window.updateScreen.setDownloadProgress(" + std::to_string(percent) + ");");
}

void OVWKUpdateWindow::SetStatePrompt()
{
    RunScript("window.updateScreen.setStatePrompt();");
}

void OVWKUpdateWindow::SetStateDownloading()
{
    RunScript("window.updateScreen.setStateDownloading();");
}

void OVWKUpdateWindow::SetStateReady()
{
    RunScript("window.updateScreen.setStateReady();");
}

void OVWKUpdateWindow::OnAfterCreated()
{
    browser->LoadUrl(std::string(SchemeRouter::kAppOrigin) + "update.html");
}

bool OVWKUpdateWindow::OnPageMessage(const std::string& name, const ListValue&)
{
    // Points at the member rather than calling it, so the four buttons share the one guarded call
    // below.
    const Handler* handler = nullptr;
    if (name == "installNow")
        handler = &installNowHandler;
    else if (name == "installOnExit")
        handler = &installOnExitHandler;
    else if (name == "remindLater")
        handler = &remindLaterHandler;
    else if (name == "cancelUpdate")
        handler = &cancelHandler;
    else
        return false;
    // A copy: the handler may close the window, or the controller replace the handlers.
    if (Handler run = *handler)
        run();
    // A known button counts as handled even when no handler is bound to it.
    return true;
}

void OVWKUpdateWindow::TellControllerClosed()
{
    controller.CloseUpdateWindow();
}
