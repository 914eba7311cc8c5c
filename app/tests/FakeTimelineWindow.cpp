/*
 * Stands in for a document's window in tests, with no GTK behind it. Imports, close calls and
 * delayed warnings are recorded, and the other messages go to the scripted prompts, whose answers
 * are returned.
 */
#include "app/tests/FakeTimelineWindow.h"

#include "app/OVGTKApplicationController.h"
#include "host/FakeTimer.h"

FakeTimelineWindow::FakeTimelineWindow(OVGTKApplicationController& controller)
    : OVTimelineWindow(std::make_unique<FakeTimer>()), controller(controller)
{
}

bool FakeTimelineWindow::ImportMasterFile(const std::string& path)
{
    imports.push_back(path);
    return true;
}

GtkWidget* FakeTimelineWindow::GetWindowHandle() const
{
    // The object's own address serves as a distinct, non-null handle. It may be compared but must
    // not reach GTK.
    return reinterpret_cast<GtkWidget*>(const_cast<FakeTimelineWindow*>(this));
}

bool FakeTimelineWindow::Close()
{
    // Counts refused closes too; with keepOpen set the document stays with the controller.
    ++closes;
    if (keepOpen)
        return false;
    // The document owns the window: removing it must not end the window inside its own call.
    const std::shared_ptr<OVTimelineWindow> keep = shared_from_this();
    controller.RemoveDocument(document);
    return true;
}

void FakeTimelineWindow::ShowWarningMessage(const std::string& caption, const std::string& text)
{
    prompts.ShowWarning(caption, text);
}

void FakeTimelineWindow::ShowWarningMessageWhenShown(const std::string& caption, const std::string& text)
{
    whenShown.emplace_back(caption, text);
}

bool FakeTimelineWindow::ShowOkCancelMessage(const std::string& caption, const std::string& text)
{
    return prompts.ShowOkCancel(caption, text);
}

std::string FakeTimelineWindow::ShowYesNoCancelMessage(const std::string& caption, const std::string& text)
{
    return prompts.ShowYesNoCancel(caption, text);
}
