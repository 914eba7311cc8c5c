/*
 * Builds the program's GTK and WebKit windows and hands each its platform parts at creation. A
 * document window gets a window shell, message prompts, file dialogs, a timer, a function that
 * makes its browser view inside the shell, and a desktop shell; the small windows get a timer and
 * a shared view maker. The dialog script path, when set before a document window is made, replaces
 * that window's desktop file and print dialogs with scripted answers.
 */
#include "window/OVWKWindowFactory.h"

#include "app/OVWKAboutWindow.h"
#include "app/OVWKPreferencesWindow.h"
#include "app/OVWKTipsWindow.h"
#include "app/OVWKUpdateWindow.h"

#include "export/OVGTKPrintBackend.h"
#include "host/OVGTKFileDialogs.h"
#include "host/OVGTKPrompts.h"
#include "host/OVGTKShell.h"
#include "host/OVGTKTimer.h"
#include "host/OVGTKWindowShell.h"
#include "host/OVWKBrowserView.h"
#include "host/ScriptedFileDialogs.h"
#include "window/OVWKTimelineWindow.h"

std::shared_ptr<OVTimelineWindow> OVWKWindowFactory::CreateTimelineWindow()
{
    auto shell = std::make_unique<OVGTKWindowShell>(OVWKTimelineWindow::kWindowTitle);
    // The prompts, and the desktop dialogs below, take the shell's handle here, while this local
    // pointer still owns the shell; it is handed to the window further down and is empty after
    // that.
    auto prompts = std::make_unique<OVGTKPrompts>(shell->GetHandle());
    std::unique_ptr<FileDialogs> dialogs;
    if (dialogScript.empty())
        dialogs = std::make_unique<OVGTKFileDialogs>(shell->GetHandle());
    else
        dialogs = std::make_unique<ScriptedFileDialogs>(dialogScript);
    auto window = std::make_shared<OVWKTimelineWindow>(
        controller, std::move(shell), std::move(prompts), std::make_unique<OVGTKTimer>(),
        [](BrowserViewClient& client, WindowShell& windowShell) -> std::unique_ptr<BrowserView> {
            return std::make_unique<OVWKBrowserView>(client, windowShell.GetContainer());
        });
    window->SetFileDialogs(std::move(dialogs));
    // The print dialog answers from the same script: its line names a GTK print settings file,
    // which prints through GTK with those settings (a PDF file for the print-to-file printer).
    if (!dialogScript.empty())
        window->SetExportServices(nullptr, nullptr, [script = dialogScript]() -> std::unique_ptr<PrintBackend> {
            // Runs when a print backend is asked for, not when the window is made. The lambda
            // holds its own copy of the script path, so a later SetDialogScript affects new
            // windows only.
            return OVGTKPrintBackend::FromSettingsFile(ScriptedFileDialogs::TakeLine(script));
        });
    window->SetDesktopShell(std::make_unique<OVGTKShell>());
    return window;
}

namespace {

// Passes no container, unlike the document window's view maker.
std::unique_ptr<BrowserView> MakeSmallWindowView(BrowserViewClient& client)
{
    return std::make_unique<OVWKBrowserView>(client);
}

}  // namespace

std::shared_ptr<OVAboutWindow> OVWKWindowFactory::CreateAboutWindow()
{
    return std::make_shared<OVWKAboutWindow>(controller, std::make_unique<OVGTKTimer>(), MakeSmallWindowView);
}

std::shared_ptr<OVPreferencesWindow> OVWKWindowFactory::CreatePreferencesWindow()
{
    return std::make_shared<OVWKPreferencesWindow>(controller, std::make_unique<OVGTKTimer>(), MakeSmallWindowView,
                                                   OVWKPreferencesWindow::PickFolderWithDialog,
                                                   OVWKPreferencesWindow::OpenFolderInFileManager);
}

std::shared_ptr<OVTipsWindow> OVWKWindowFactory::CreateTipsWindow()
{
    return std::make_shared<OVWKTipsWindow>(controller, std::make_unique<OVGTKTimer>(), MakeSmallWindowView);
}

std::shared_ptr<OVUpdateWindow> OVWKWindowFactory::CreateUpdateWindow()
{
    return std::make_shared<OVWKUpdateWindow>(controller, std::make_unique<OVGTKTimer>(), MakeSmallWindowView);
}
