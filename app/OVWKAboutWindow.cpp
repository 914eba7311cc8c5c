/*
 * Loads the About page as soon as the browser exists and asks for the window to be shown once that
 * page is ready. A version set before then waits in the base class's script queue.
 */
#include "app/OVWKAboutWindow.h"

#include "app/OVGTKApplicationController.h"
#include "foundation/TextUtils.h"
#include "host/SchemeRouter.h"

OVWKAboutWindow::OVWKAboutWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                                 const SmallBrowserViewMaker& makeView)
    : OVWKSmallWindow(controller, std::move(timer), makeView, kStyle)
{
}

void OVWKAboutWindow::SetCurrentVersion(const std::string& version)
{
    currentVersion = version;
    RunScript("window.aboutScreen.setCurrentVersion('" + EscapeForScript(version) + "');");
}

void OVWKAboutWindow::OnAfterCreated()
{
    browser->LoadUrl(std::string(SchemeRouter::kAppOrigin) + "about.html");
    Show(true);
}

void OVWKAboutWindow::TellControllerClosed()
{
    controller.CloseAboutWindow();
}
