// File commands and dialogs: open, save, save as, links, attachments and images chosen from
// disk, separated-text export and import, the case-management import, and opening, previewing
// or revealing linked files with the desktop.

#include <fstream>
#include <iostream>
#include <string>

#include <json/value.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "app/OVRecentFileList.h"
#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "window/OVWKTimelineWindow.h"

namespace {

constexpr const char* kOpenFailedCaption = "Error Opening File: ";
constexpr const char* kSaveFailedCaption = "Error Saving File: ";
constexpr const char* kAttachFailedCaption = "Could not attach file";
constexpr const char* kAttachFailedText = "The file could not be copied or exceeds the maximum attachment size (50MB)";
constexpr const char* kInvalidEncodingCaption = "Invalid Encoding";
constexpr const char* kInvalidEncodingText =
    "The selected file is not encoded as UTF-8. Please convert your file to UTF-8 encoding before importing.";
// The case-management product's export names these two columns on its first line.
constexpr const char* kMasterFileLinkColumn = "MF_LINK";
constexpr const char* kMasterFileDescriptionColumn = "AF_DESCRIPTION_T";
constexpr const char* kMasterFileTemplate = "MasterFile";

const FileTypeList& DocumentTypes()
{
    static const FileTypeList types = {{"Orvel Timeline", "*.orvelzip;*.orvel2;*.orvelxml"}};
    return types;
}

const FileTypeList& SaveTypes()
{
    static const FileTypeList types = {{"Orvel Timeline 2", "*.orvelzip"}};
    return types;
}

const FileTypeList& AnyFileTypes()
{
    static const FileTypeList types = {{"All Files", "*.*"}};
    return types;
}

const FileTypeList& ImageTypes()
{
    static const FileTypeList types = {{"PNG (*.png)", "*.png"}, {"JPEG (*.jpg)", "*.jpg"}, {"BMP (*.bmp)", "*.bmp"}};
    return types;
}

const FileTypeList& ImportTypes()
{
    static const FileTypeList types = {
        {"CSV (*.csv)", "*.csv"}, {"Text (*.txt)", "*.txt"}, {"Tab-delimited Text (*.tsv)", "*.tsv"}};
    return types;
}

const FileTypeList& CommaExportTypes()
{
    static const FileTypeList types = {{"CSV (Comma delimited)", "*.csv"}};
    return types;
}

const FileTypeList& TabExportTypes()
{
    static const FileTypeList types = {{"Text (Tab delimited)", "*.tsv"}, {"Text (Tab delimited)", "*.txt"}};
    return types;
}

// The part after the last "/" or "\", or the whole path.
std::string NameOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The case export's first line names its few dozen columns; a line longer than this is no such
// export, and reading on would hold a file of one endless line whole.
constexpr size_t kFirstLineLimit = 1 << 16;

// Up to the first line feed, and no more than kFirstLineLimit bytes; "" when the file cannot be
// read.
std::string FirstLine(const std::string& path)
{
    std::ifstream file = gPlatformServices->OpenInputFile(path);
    std::string line;
    char c = 0;
    while (line.size() < kFirstLineLimit && file.get(c) && c != '\n')
        line.push_back(c);
    return line;
}

void AddRecentFile(const std::string& path)
{
    if (!gRecentFileList)
        return;
    gRecentFileList->AddPath(path);
    gRecentFileList->Save();
}

}  // namespace

std::string OVWKTimelineWindow::ShowOpenFileDialog(const FileTypeList& types, const std::string& label)
{
    return fileDialogs ? fileDialogs->ShowOpen(types, label) : std::string();
}

std::string OVWKTimelineWindow::ShowSaveFileDialog(const FileTypeList& types, const std::string& label)
{
    return fileDialogs ? fileDialogs->ShowSave(types, label) : std::string();
}

std::string OVWKTimelineWindow::ShowExportFileDialog(const FileTypeList& types, const std::string& label)
{
    return fileDialogs ? fileDialogs->ShowExport(types, label) : std::string();
}

void OVWKTimelineWindow::OpenDocumentDialog()
{
    const std::string path = ShowOpenFileDialog(DocumentTypes(), DocumentTypes().front().label);
    if (path.empty())
        return;
    if (!document || !document->IsLoaded()) {
        OpenDocumentAtPath(path);
        return;
    }
    if (OVGTKDocument* open = controller.FindDocumentByPath(path)) {
        if (open->GetWindow())
            open->GetWindow()->BringToFront();
        return;
    }
    OVDocumentError error;
    if (controller.OpenDocument(path, error)) {
        // The opened file went first; this window's own file goes back in front of it.
        if (document && !document->GetPath().empty())
            AddRecentFile(document->GetPath());
    } else {
        ShowWarningMessage(kOpenFailedCaption, MessageWithDetails(error));
    }
}

bool OVWKTimelineWindow::Save()
{
    if (!document)
        return false;
    if (document->GetPath().empty())
        return SaveAs();
    // The writer builds the new file beside the old one and renames it over it only when it is
    // complete, so a failed save keeps the last good file; a copy staged in the cache would have
    // to cross file systems to get there.
    OVDocumentError error;
    const int32_t result = document->Save(error);
    const bool saved = result == 0 && error.code == OVDocumentErrorCode::kSuccess;
    if (!saved)
        ShowSaveFailure(error);
    UpdateWindowTitle();
    return saved;
}

bool OVWKTimelineWindow::SaveAs()
{
    if (!document)
        return false;
    const std::string path = ShowSaveFileDialog(SaveTypes(), SaveTypes().front().label);
    if (path.empty())
        return false;
    document->SetFilePath(path);
    OVDocumentError error;
    const int32_t result = document->Save(error);
    if (result != 0 || error.code != OVDocumentErrorCode::kSuccess) {
        ShowSaveFailure(error);
        UpdateWindowTitle();
        return false;
    }
    AddRecentFile(document->GetPath());
    UpdateWindowTitle();
    return true;
}

void OVWKTimelineWindow::ShowSaveFailure(const OVDocumentError& error)
{
    // The message stays as every version shows it; what the user can act on follows it.
    ShowWarningMessage(kSaveFailedCaption, MessageWithDetails(error));
}

void OVWKTimelineWindow::ImportCsvDialog()
{
    if (!document)
        return;
    const std::string path = ShowOpenFileDialog(ImportTypes(), ImportTypes().front().label);
    if (path.empty())
        return;
    if (!gPlatformServices->IsUtf8File(path)) {
        ShowWarningMessage(kInvalidEncodingCaption, kInvalidEncodingText);
        return;
    }
    const std::string line = FirstLine(path);
    if (line.find(kMasterFileLinkColumn) != std::string::npos &&
        line.find(kMasterFileDescriptionColumn) != std::string::npos && document->IsMasterFileTemplate()) {
        document->ImportMasterFile(path);
        return;
    }
    ExecuteJavaScript("window.mainApp.showImportCsvFirstModal();");
    csvImportPath = path;
}

bool OVWKTimelineWindow::ExportCsvDialog(bool commaDelimited, int32_t dateFormat, bool use24HourTime)
{
    const FileTypeList& types = commaDelimited ? CommaExportTypes() : TabExportTypes();
    const std::string path = ShowExportFileDialog(types, types.front().label);
    if (path.empty())
        return false;
    if (document)
        document->ExportCsv(path, static_cast<uint32_t>(dateFormat), use24HourTime, commaDelimited);
    return true;
}

bool OVWKTimelineWindow::ImportMasterFile(const std::string& path)
{
    // The page runs the import once it shows the welcome screen.
    if (!(showRequested && pageLoaded && pageReadyForData)) {
        pendingMasterFilePath = path;
        return true;
    }
    if (!document)
        return false;
    if (!document->IsLoaded())
        ChooseTemplate(1, kMasterFileTemplate, false);
    if (document && document->IsLoaded() && document->IsMasterFileTemplate()) {
        document->ImportMasterFile(path);
        return true;
    }
    return false;
}

void OVWKTimelineWindow::BrowseForExternalLink(const std::string& ids)
{
    const std::string path = ShowOpenFileDialog(AnyFileTypes(), AnyFileTypes().front().label);
    if (path.empty() || !document)
        return;
    document->AddExternalLink(ids, path, NameOfPath(path));
}

void OVWKTimelineWindow::BrowseForAttachment(const std::string& ids)
{
    const std::string path = ShowOpenFileDialog(AnyFileTypes(), AnyFileTypes().front().label);
    if (path.empty() || !document)
        return;
    if (!document->AddAttachment(ids, path, NameOfPath(path)))
        ShowWarningMessage(kAttachFailedCaption, kAttachFailedText);
}

void OVWKTimelineWindow::BrowseForImage(const std::string& ids)
{
    const std::string path = ShowOpenFileDialog(ImageTypes(), ImageTypes().front().label);
    if (path.empty() || !document)
        return;
    document->SetEventImage(ids, path, NameOfPath(path));
}

bool OVWKTimelineWindow::ConfirmOpen(const std::string& caption, const std::string& text)
{
    return ShowOkCancelMessage(caption, text);
}

void OVWKTimelineWindow::OpenExternalLink(const std::string& link)
{
    // A path goes to the shell as it stands; it makes the file address itself, with the
    // escaping a path with spaces or "#" needs.
    if (desktopShell)
        desktopShell->Open(
            link, [this](const std::string& caption, const std::string& text) { return ConfirmOpen(caption, text); });
}

void OVWKTimelineWindow::PreviewLinkGroup(const std::string& linksJson, int32_t index)
{
    Json::Value links;
    if (!ParseJsonText(linksJson, links) || !links.isArray() || index < 0 ||
        static_cast<Json::ArrayIndex>(index) >= links.size())
        return;
    const Json::Value& entry = links[static_cast<Json::ArrayIndex>(index)];
    if (!entry.isObject() || !entry["filepath"].isString())
        return;
    if (desktopShell)
        desktopShell->Preview(
            entry["filepath"].asString(),
            [this](const std::string& caption, const std::string& text) { return ConfirmOpen(caption, text); });
}

void OVWKTimelineWindow::RevealExternalLink(const std::string& link)
{
    if (desktopShell)
        desktopShell->Reveal(link);
}
