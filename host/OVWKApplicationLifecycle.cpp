// The browser application object's duties in the program's life: the first windows, the quit
// decision and the navigation guard. The script bridge it binds is in OVWKApplication.cpp.

#include <utility>
#include <vector>

#include "host/ApplicationController.h"
#include "host/OVUpdateWindow.h"
#include "host/OVWKApplication.h"
#include "host/Prompts.h"
#include "host/SchemeRouter.h"

OVWKApplication::OVWKApplication(ApplicationController& controller, Prompts& prompts,
                                 std::function<void()> quitMainLoop)
    : controller(&controller), prompts(prompts), quitMainLoop(std::move(quitMainLoop))
{
    controller.AddListener(this, ApplicationController::kDocumentsChanged);
    controller.AddListener(this, ApplicationController::kUpdateWindowForgotten);
    if (!gApplication)
        gApplication = this;
}

OVWKApplication::~OVWKApplication()
{
    if (controller)
        controller->RemoveListener(this);
    if (gApplication == this)
        gApplication = nullptr;
}

void OVWKApplication::OnContextInitialized()
{
    if (!controller)
        return;
    if (controller->HasAutosavedDocuments()) {
        const bool recover =
            prompts.ShowYesNo("Recover unsaved files?",
                              "Would you like Orvel Timeline to recover unsaved changes from the last time it ran?");
        if (recover)
            controller->RecoverAutosavedDocuments();
        else
            controller->DeleteAutosavedDocuments();
    }
    controller->ProcessStartupCommandLine();
    if (controller->GetDocumentCount() == 0)
        controller->ReopenDocuments();
    if (controller->GetDocumentCount() == 0)
        controller->NewDocument();
}

void OVWKApplication::RequestQuit()
{
    // Windows close on their own schedule, so this normally reports false and the quit comes
    // from the notification that the last document has gone.
    if (controller && controller->CloseAllDocuments(nullptr))
        QuitIfIdle();
}

void OVWKApplication::QuitIfIdle()
{
    // Without a controller the loop has been quit already (or the controller is gone at
    // shutdown); quitting once is enough.
    if (!controller || controller->GetDocumentCount() > 0)
        return;
    if (OVUpdateWindow* updateWindow = controller->GetUpdateWindow()) {
        updateWindow->Show(true);
        return;
    }
    controller->RemoveListener(this);
    controller = nullptr;
    if (quitMainLoop)
        quitMainLoop();
}

bool OVWKApplication::OnBeforeNavigation(std::string_view url)
{
    return !SchemeRouter::IsAppUrl(url);
}

void OVWKApplication::DidChange(void*, int32_t kind)
{
    if (!controller)
        return;
    if (controller->GetDocumentCount() == 0) {
        std::vector<std::string> paths;
        if (controller->CloseAllDocuments(&paths))
            QuitIfIdle();
    }
    if (kind == ApplicationController::kUpdateWindowForgotten)
        QuitIfIdle();
}

void OVWKApplication::ObjectDestroyed(void*)
{
    controller = nullptr;
}
