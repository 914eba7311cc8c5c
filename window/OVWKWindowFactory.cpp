#include "window/OVWKWindowFactory.h"

#include "host/OVGTKPrompts.h"
#include "host/OVGTKTimer.h"
#include "host/OVGTKWindowShell.h"
#include "host/OVWKBrowserView.h"
#include "window/OVWKTimelineWindow.h"

std::shared_ptr<OVTimelineWindow> OVWKWindowFactory::CreateTimelineWindow()
{
    auto shell = std::make_unique<OVGTKWindowShell>(OVWKTimelineWindow::kWindowTitle);
    auto prompts = std::make_unique<OVGTKPrompts>(shell->GetHandle());
    return std::make_shared<OVWKTimelineWindow>(
        controller, std::move(shell), std::move(prompts), std::make_unique<OVGTKTimer>(),
        [](BrowserViewClient& client, WindowShell& windowShell) -> std::unique_ptr<BrowserView> {
            return std::make_unique<OVWKBrowserView>(client, windowShell.GetContainer());
        });
}
