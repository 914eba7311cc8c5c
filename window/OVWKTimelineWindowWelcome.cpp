// The welcome screen's lists (standard and user templates, examples, recent files), and the
// operations that answer its choices: opening an example, opening a document by its path (also
// the open dialog's and the recent files menu's) and deleting a user template.

#include <iostream>
#include <string>

#include <json/value.h>
#include <json/writer.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "app/OVRecentFileList.h"
#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "host/ResourceStore.h"
#include "window/CustomTemplateFiles.h"
#include "window/OVWKTimelineWindow.h"
#include "window/PageScripts.h"

namespace {

constexpr const char* kTemplatesResource = "Templates.json";
constexpr const char* kExamplesResource = "Examples.json";
constexpr const char* kCustomTemplatesFolder = "CustomTemplates";
// The licensed story is the second row of the examples list.
constexpr Json::ArrayIndex kLicensedExampleRow = 1;
constexpr const char* kLicensedCaption = "Licensed Material";
constexpr const char* kLicensedText =
    "This example story is provided with Orvel Timeline 2 for learning the program and is used under the "
    "program's own licence.";
constexpr const char* kWelcomeOpenFailedCaption = "Error Opening File";
constexpr const char* kNotFoundCaption = "File Not Found";
constexpr const char* kExampleFailedCaption = "Error Opening Example File";

// One line, no indentation; names and paths as they stand (UTF-8 kept), escaped where JSON needs
// it, so a quote or a backslash in a file name keeps the list readable.
std::string CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}

Json::Value ListEntry(const std::string& name, const std::string& url, const char* icon)
{
    Json::Value entry(Json::objectValue);
    entry["name"] = name;
    entry["url"] = url;
    entry["icon"] = icon;
    return entry;
}

std::string SlashedPath(std::string path)
{
    ReplaceAll(path, "\\", "/");
    return path;
}

}  // namespace

void OVWKTimelineWindow::SetWelcomeLists()
{
    std::string templates;
    if (LoadResourceString(kTemplatesResource, templates))
        ExecuteJavaScript("window.welcomeScreen.setStandardTemplates('" + EscapeForScript(templates) + "');");
    CallSetCustomTemplates();
    CallSetExampleFiles();
    CallPageFunction({"window.welcomeScreen.setRecentFiles", Base64Encode(RecentFilesListJson())});
}

void OVWKTimelineWindow::CallSetCustomTemplates()
{
    PlatformServices& platform = *gPlatformServices;
    Json::Value list(Json::arrayValue);
    for (const std::string& file :
         platform.ListDirectory(platform.GetAppDataPath(kCustomTemplatesFolder), {"xml"}, false)) {
        if (platform.IsDirectory(file))
            continue;
        list.append(ListEntry(platform.GetFileStem(file), SlashedPath(file), "fa-star"));
    }
    ExecuteJavaScript(PageScripts::CallSetCustomTemplates(CompactJson(list)));
}

void OVWKTimelineWindow::CallSetExampleFiles()
{
    std::string examples;
    if (LoadResourceString(kExamplesResource, examples))
        ExecuteJavaScript(PageScripts::CallSetExampleFiles(examples));
}

std::string OVWKTimelineWindow::RecentFilesListJson()
{
    recentFilePaths.clear();
    Json::Value list(Json::arrayValue);
    if (gRecentFileList) {
        for (const std::string& path : gRecentFileList->GetPaths()) {
            list.append(ListEntry(gPlatformServices->GetFileStem(path), path, "fa-file-o"));
            recentFilePaths.push_back(path);
        }
    }
    return CompactJson(list);
}

void OVWKTimelineWindow::CallSetRecentFiles()
{
    CallPageFunction(PageScripts::CallSetRecentFiles(Base64Encode(RecentFilesListJson())));
}

void OVWKTimelineWindow::OpenExample(const std::string& url)
{
    // The url names a resource and a file in the cache: only the listed examples are either.
    Json::Value examples;
    std::string text;
    Json::ArrayIndex row = 0;
    bool listed = false;
    if (LoadResourceString(kExamplesResource, text) && ParseJsonText(text, examples) && examples.isArray()) {
        for (Json::ArrayIndex i = 0; i < examples.size() && !listed; ++i) {
            if (examples[i].isObject() && examples[i]["url"].isString() && examples[i]["url"].asString() == url) {
                row = i;
                listed = true;
            }
        }
    }
    if (!listed) {
        std::cout << EscapeLogText("Refused example: " + url) << std::endl;
        return;
    }
    // An example replaces nothing: once the window holds a timeline, the welcome screen is gone.
    if (!document || document->IsLoaded()) {
        std::cout << "chooseFile ignored: the document already has a timeline" << std::endl;
        return;
    }
    const std::string path = gPlatformServices->GetCachePath("Examples/") + url;
    if (!SaveResourceToFile(url, path)) {
        std::cout << "MAJOR ERROR: COULD NOT LOCATE RESOURCE FOR EXAMPLE TIMELINE" << std::endl;
        return;
    }
    OVDocumentError error;
    if (document->Open(path, error)) {
        // An untitled copy: saving asks for a name instead of writing into the cache.
        document->SetFilePath("");
        document->DocumentLoaded();
        document->FlushEventGroup();
        if (row == kLicensedExampleRow)
            ShowWarningMessage(kLicensedCaption, kLicensedText);
    } else {
        ShowWarningMessage(kExampleFailedCaption, MessageWithDetails(error));
    }
    UpdateWindowTitle();
}

void OVWKTimelineWindow::ShowOpenFailure(const std::string& path, const OVDocumentError& error)
{
    if (gPlatformServices->Exists(path))
        ShowWarningMessage(kWelcomeOpenFailedCaption, MessageWithDetails(error));
    else
        ShowWarningMessage(kNotFoundCaption, "No file at path " + path + "\n Has it been moved, renamed or deleted?");
}

void OVWKTimelineWindow::OpenDocumentAtPath(const std::string& path)
{
    openTemplateSettings = false;
    if (OVGTKDocument* open = controller.FindDocumentByPath(path)) {
        if (open->GetWindow())
            open->GetWindow()->BringToFront();
        if (open != document && (!document || !document->IsLoaded()))
            Close();
        return;
    }
    if (!document)
        return;
    if (document->IsLoaded()) {
        OVDocumentError error;
        if (controller.OpenDocument(path, error)) {
            if (gRecentFileList && !document->GetPath().empty()) {
                gRecentFileList->AddPath(document->GetPath());
                gRecentFileList->Save();
            }
        } else {
            ShowOpenFailure(path, error);
            if (gRecentFileList)
                gRecentFileList->RemovePath(path);
        }
        return;
    }
    OVDocumentError error;
    if (document->Open(path, error)) {
        document->DocumentLoaded();
        document->FlushEventGroup();
        if (gRecentFileList)
            gRecentFileList->AddPath(path);
    } else {
        // The reader may have taken the path before it failed; the window still shows the
        // welcome screen, and must not count as showing that file.
        document->SetFilePath("");
        ShowOpenFailure(path, error);
        if (gRecentFileList)
            gRecentFileList->RemovePath(path);
    }
    if (gRecentFileList)
        gRecentFileList->Save();
    UpdateWindowTitle();
}

void OVWKTimelineWindow::DeleteCustomTemplate(const std::string& name)
{
    const std::string path = CustomTemplateFilePath(name);
    if (path.empty()) {
        std::cout << EscapeLogText("Refused template name: " + name) << std::endl;
        return;
    }
    if (!ShowOkCancelMessage("Delete Template?", "Are you sure you want to delete the template '" + name + "'?"))
        return;
    gPlatformServices->Remove(path);
    CallSetCustomTemplates();
}
