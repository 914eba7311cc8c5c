// Menu and toolbar commands, the window title, the undo and redo items, and creating the
// document from a template.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/OVGTKDocument.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "host/ResourceStore.h"
#include "window/CustomTemplateFiles.h"
#include "window/OVWKTimelineWindow.h"

namespace {

constexpr const char* kTitleWelcome = "Orvel Timeline 2 - Select Template";
constexpr const char* kTitleUntitled = "Orvel Timeline 2 - Untitled";
constexpr const char* kTitlePrefix = "Orvel Timeline 2 - ";

// The whole file, or false with errno set by the failing call.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

void OVWKTimelineWindow::DispatchCommand(const std::string& identifier, bool)
{
    // The commands of the other menus come with their own work; until then they are logged
    // like identifiers that match nothing.
    if (identifier == "undo") {
        if (document)
            document->Undo();
        UpdateUndoRedoItems();
        return;
    }
    if (identifier == "redo") {
        if (document)
            document->Redo();
        UpdateUndoRedoItems();
        return;
    }
    if (document && StartsWithIgnoreCase(identifier, "lane")) {
        // "laneNone" names the type "None", which groups by nothing.
        document->GroupLanesByType(identifier.substr(4));
        if (!document->GetGroupByTypeGuid().empty())
            CallEnableToolbarItem("sortEntities");
        else
            CallDisableToolbarItem("sortEntities");
        return;
    }
    if (document) {
        if (identifier == "attachLocalLinks") {
            document->AttachLocalLinks();
            return;
        }
        if (identifier == "makeConsecutive") {
            document->MakeConsecutive();
            return;
        }
        if (identifier == "makeDependent") {
            document->MakeDependent();
            return;
        }
        if (identifier == "removeAllDependencies") {
            document->RemoveAllDependencies();
            return;
        }
    }
    std::cout << "Unhandled Toolbar Item: " << identifier << std::endl;
}

void OVWKTimelineWindow::UpdateWindowTitle()
{
    std::string title = kTitleWelcome;
    if (document && document->IsLoaded()) {
        const std::string name = document->GetDisplayName();
        title = name.empty() ? std::string(kTitleUntitled) : kTitlePrefix + name;
    }
    shell->SetTitle(title);
}

void OVWKTimelineWindow::UpdateUndoRedoItems()
{
    if (!document)
        return;
    if (document->CanUndo())
        CallEnableToolbarItem("undo");
    else
        CallDisableToolbarItem("undo");
    if (document->CanRedo())
        CallEnableToolbarItem("redo");
    else
        CallDisableToolbarItem("redo");
}

void OVWKTimelineWindow::ChooseTemplate(int32_t mode, const std::string& name, bool customise)
{
    // The welcome screen asks once; a second call (a page that asks again, a stale welcome
    // screen) would replace the user's timeline without a word.
    if (document && document->GetTimeline()) {
        std::cout << "chooseTemplate ignored: the document already has a timeline" << std::endl;
        return;
    }
    std::string templateText;
    if (mode == 0) {
        if (!LoadResourceString(name + ".xml", templateText)) {
            std::cout << "MAJOR ERROR: COULD NOT LOCATE RESOURCE FOR TEMPLATE" << std::endl;
            return;
        }
    } else if (mode == 1) {
        const std::string path = CustomTemplateFilePath(name);
        errno = 0;
        if (path.empty()) {
            std::cout << "Error: " << std::strerror(ENOENT) << std::endl;
            return;
        }
        if (!ReadWholeFile(path, templateText)) {
            std::cout << "Error: " << std::strerror(errno) << std::endl;
            return;
        }
    }
    if (!document)
        return;
    openTemplateSettings = customise;
    OVDocumentError error;
    if (document->NewFromTemplate(templateText, error)) {
        document->DocumentLoaded();
        document->FlushEventGroup();
    } else {
        std::cout << "MAJOR ERROR: COULD NOT OPEN TEMPLATE FILE" << std::endl;
    }
    UpdateWindowTitle();
}
