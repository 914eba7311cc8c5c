// Opening and saving document files: packages (a zip archive of "timeline.json" and the
// document's files), version-2 XML files and the older XML files, and the numbered automatic
// backups.

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "foundation/JsonText.h"
#include "foundation/MappedFile.h"
#include "foundation/OVPreferences.h"
#include "foundation/PathExistenceScope.h"
#include "foundation/PlatformServices.h"
#include "foundation/StyledJson.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "sync/OVSyncManager.h"
#include "timeline/EventElementWriter.h"
#include "timeline/OVTimeline.h"

namespace {

constexpr int32_t kPackageType = 0;
constexpr int32_t kVersion2Type = 1;
constexpr int32_t kOlderXmlType = 2;

constexpr int32_t kJsonNotValidCode = 2;
const char* const kJsonNotValid = "Json file not valid";
constexpr int32_t kCouldNotReadCode = 7;
const char* const kCouldNotRead = "Could not read contents of file";
constexpr int32_t kCouldNotCompressCode = 8;
const char* const kCouldNotCompress = "Could not compress temporary directory";
constexpr int32_t kCouldNotDecompressCode = 9;
const char* const kCouldNotDecompress = "Could not decompress file to temporary directory";
constexpr int32_t kCouldNotInterpretCode = 11;
const char* const kCouldNotInterpret = "Could not interpret Json file correctly";

constexpr int32_t kWriteFailed = 2;

const char* const kTimelineJsonFileName = "timeline.json";
const char* const kBackupDirectoryKey = "BackupDirectory";
const char* const kBackupFolderName = "Backup";
const char* const kBackupInfix = "_AutoBackup";
constexpr size_t kMaximumBackups = 10;

void SetError(OVDocumentError& error, int32_t code, const char* message)
{
    error.code = code;
    error.message = message;
}

// A file that could not be written or read: the message every version shows, and in the details
// the file and the reason, which tell the user what to change (another folder, a full disk).
void SetFileError(OVDocumentError& error, int32_t code, const char* message, const std::string& path,
                  const std::string& reason)
{
    SetError(error, code, message);
    error.details.push_back(path);
    error.details.push_back(reason.empty() ? "Unknown error" : reason);
}

// A write that failed, with the system's reason for `number` (an errno; 0 when none was given).
void SetWriteError(OVDocumentError& error, const std::string& path, int number)
{
    SetFileError(error, kCouldNotCompressCode, kCouldNotCompress, path, number != 0 ? std::strerror(number) : "");
}

// Text nested deeper than any timeline, or refused, is not JSON; comments are not kept, as the
// writer would put them back into the save.
bool ParseTimelineText(std::string_view text, Json::Value& out)
{
    JsonTextReader::Options options;
    options.collectComments = false;
    JsonTextReader reader(options);
    return reader.Parse(text, out);
}

// The number of a backup's name: exactly prefix, decimal digits, extension. Compared literally,
// so a name holding characters a pattern would read specially finds its own backups and no
// other name's. Saturates at the 64-bit limit.
bool BackupNumber(const std::string& name, const std::string& prefix, const std::string& extension, int64_t& number)
{
    if (name.size() <= prefix.size() + extension.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const size_t end = name.size() - extension.size();
    number = 0;
    for (size_t index = prefix.size(); index < end; ++index) {
        const char c = name[index];
        if (c < '0' || c > '9')
            return false;
        const int64_t digit = c - '0';
        if (number > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            number = std::numeric_limits<int64_t>::max();
        } else {
            number = number * 10 + digit;
        }
    }
    return true;
}

}  // namespace

int32_t GetDocumentTypeFromPath(const std::string& path)
{
    const std::string extension = GetFileExtension(path);
    if (EqualsIgnoreCase(extension, "orvel2"))
        return kVersion2Type;
    if (EqualsIgnoreCase(extension, "orvelxml"))
        return kOlderXmlType;
    return kPackageType;
}

// The styled writer's layout (three spaces, short arrays on one line, a final line feed) is the
// one "timeline.json" has always had.
bool OVDocument::WriteTimelineText(const std::string& path, const Json::Value& withoutEvents,
                                   EventTextCache::Capture& capture, std::vector<EventText>& made,
                                   const FileWriter& writeFile, EventElementWriter* fromEvents)
{
    std::vector<EventTextCache::Piece>& pieces = capture.pieces;
    made.assign(pieces.size(), EventText());
    bool exact = true;
    EventTextBlocks blocks;
    std::string text;
    for (size_t index = 0; index < pieces.size() && exact; ++index) {
        EventTextCache::Piece& piece = pieces[index];
        if (piece.text || piece.value.isNull())
            continue;
        exact = WriteStyledJsonArrayElement(piece.value, text);
        if (exact) {
            made[index] = blocks.Add(text);
            piece.value = Json::Value();
        }
    }
    // A piece with neither a text nor a value is written from its event.
    auto fromEvent = [fromEvents, &pieces](size_t index) {
        return fromEvents != nullptr && pieces[index].event != nullptr && !pieces[index].text &&
               pieces[index].value.isNull();
    };
    if (exact) {
        bool notExact = false;
        const bool written = writeFile(path, [&](AtomicFileSink& sink) {
            size_t next = 0;
            const StyledJsonArrayMember array{
                "events", pieces.size(), nullptr, [&pieces, &made, &next, &fromEvent, fromEvents] {
                    const size_t index = next++;
                    if (pieces[index].text)
                        return pieces[index].text.View();
                    return fromEvent(index) ? fromEvents->Write(*pieces[index].event) : made[index].View();
                }};
            const StyledJsonStream result = StreamStyledJsonWithArray(
                withoutEvents, array, [&sink](std::string_view text) { return sink.Write(text); });
            notExact = result == StyledJsonStream::NotExact;
            return result == StyledJsonStream::Written;
        });
        if (!notExact)
            return written;
    }
    // A text with a zero byte, which only the library writes as it always has: the whole value,
    // with the texts read back (they hold no such byte).
    Json::Value whole = withoutEvents;
    Json::Value& events = whole["events"] = Json::Value(Json::arrayValue);
    for (size_t index = 0; index < pieces.size(); ++index) {
        const EventText& kept = pieces[index].text ? pieces[index].text : made[index];
        Json::Value value;
        if (fromEvent(index))
            value = fromEvents->Value(*pieces[index].event);
        else if (!kept || !ParseTimelineText(kept.View(), value))
            value = pieces[index].value;
        events.append(std::move(value));
    }
    const std::string wholeText = WriteStyledJson(whole);
    return writeFile(path, [&wholeText](AtomicFileSink& sink) { return sink.Write(wholeText); });
}

bool OVDocument::WriteTimelineJson(const std::string& path, const PlatformServices::LastFileWriter& writeFile)
{
    // The texts kept from an autosave are used; the others are made as the file is written.
    EventTextCache::Capture capture = eventTexts.Take(*timeline, GetPath(), EventTextCache::Missing::Nothing);
    // Links look their files up as they are written: once per distinct file for the whole write.
    PathExistenceScope existence;
    const Json::Value withoutEvents = timeline->ToJsonWithoutEvents(GetPath());
    EventElementWriter fromEvents(GetPath());
    std::vector<EventText> made;
    const bool written = WriteTimelineText(
        path, withoutEvents, capture, made,
        [&writeFile](const std::string&, const std::function<bool(AtomicFileSink&)>& produce) {
            return writeFile(produce);
        },
        &fromEvents);
    const int number = errno;
    eventTexts.Release(capture.number);
    errno = number;
    return written;
}

std::vector<std::string> OVDocument::PackageFiles() const
{
    // Every item of the archive has its own name; the document's "timeline.json" is the one the
    // package is read from, so a file of that name is never added twice.
    std::vector<std::string> files;
    std::set<std::string> names = {kTimelineJsonFileName};
    for (const std::string& file : timeline->CollectDocumentFiles()) {
        if (names.insert(GetFileName(file)).second)
            files.push_back(file);
    }
    return files;
}

// ---- Opening ----

bool OVDocument::Open(const std::string& path, OVDocumentError& error)
{
    const int32_t type = GetDocumentTypeFromPath(path);
    bool ok = false;
    bool unpacked = true;
    if (type == kVersion2Type || type == kOlderXmlType) {
        ok = type == kOlderXmlType ? OpenXmlFile(path, error) : OpenVersion2File(path, error);
        openedFromOldFormat = true;
    } else {
        std::string reason;
        unpacked = gPlatformServices->UnzipToDirectory(path, GetWorkingDirectory(), &reason);
        if (!unpacked) {
            // The same message for a missing file, a file that is no archive and a full disk;
            // the details tell them apart.
            error.details.clear();
            SetFileError(error, kCouldNotDecompressCode, kCouldNotDecompress, path, reason);
        } else {
            ok = ReadTimelineJson(GetTimelineJsonPath(), path, error);
            SetFilePath(path);
        }
        openedFromOldFormat = false;
    }
    if (!ok || error.code != 0) {
        // What the readers noted of items they read is moot for a file that did not open; the
        // box shows the details of why it did not.
        if (unpacked)
            error.details.clear();
        ReplaceTimeline(nullptr);
        return false;
    }
    // Display ids are derived, and a file may hold stale ones (written by a tool, or by an older
    // numbering). Numbered here, before undo records anything, the view's first numbering finds
    // them right: opening a document must not make it modified.
    timeline->RenumberDisplayIds();
    EnableUndo();
    return true;
}

bool OVDocument::ReadTimelineJson(const std::string& jsonPath, const std::string& documentPath, OVDocumentError& error)
{
    // The working folder's copy, just unpacked and the program's own, is read in place; any
    // other file through the platform.
    MappedFile mapped;
    std::string read;
    std::string_view text;
    if (jsonPath == GetTimelineJsonPath() && mapped.Map(jsonPath)) {
        text = mapped.Text();
    } else {
        bool readOk = false;
        read = gPlatformServices->ReadFile(jsonPath, readOk);
        if (!readOk) {
            SetError(error, kCouldNotReadCode, kCouldNotRead);
            ReplaceTimeline(nullptr);
            return false;
        }
        text = read;
    }
    // The text's parsed value is never held whole: each event is parsed as it is read.
    bool isJson = true;
    std::unique_ptr<OVTimeline> loaded;
    try {
        loaded = OVTimeline::FromJsonText(text, documentPath, GetWorkingDirectory(), error, isJson);
    } catch (const Json::Exception&) {
        // A member of the wrong JSON type.
        SetError(error, kCouldNotInterpretCode, kCouldNotInterpret);
        ReplaceTimeline(nullptr);
        return false;
    }
    mapped.Unmap();
    std::string().swap(read);
    if (!isJson) {
        SetError(error, kJsonNotValidCode, kJsonNotValid);
        ReplaceTimeline(nullptr);
        return false;
    }
    ReplaceTimeline(std::move(loaded));
    SetFilePath(documentPath);
    if (error.code != 0 || !timeline) {
        ReplaceTimeline(nullptr);
        return false;
    }
    return true;
}

bool OVDocument::OpenVersion2File(const std::string& path, OVDocumentError& error)
{
    std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(path, error);
    if (document && document->GetRoot() != nullptr && error.code == 0) {
        ReplaceTimeline(OVTimeline::FromXml(*document->GetRoot(), path, GetWorkingDirectory(), error));
        SetFilePath(path);
        if (error.code == 0 && timeline)
            return true;
    }
    ReplaceTimeline(nullptr);
    return false;
}

bool OVDocument::OpenXmlFile(const std::string& path, OVDocumentError& error)
{
    std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(path, error);
    if (!document || document->GetRoot() == nullptr || error.code != 0) {
        ReplaceTimeline(nullptr);
        return false;
    }
    ReplaceTimeline(OVTimeline::FromVersion1Xml(*document->GetRoot(), path, error));
    document.reset();
    if (error.code != 0) {
        // A version-2 file kept under the older extension.
        OVDocumentError second;
        if (OpenVersion2File(path, second)) {
            error.code = second.code;
            error.message.clear();
            // The first reader's notes are about a format the file is not in.
            error.details = second.details;
        }
    }
    if (error.code != 0 || !timeline) {
        ReplaceTimeline(nullptr);
        return false;
    }
    SetFilePath(path);
    return true;
}

// ---- Saving ----

int32_t OVDocument::WriteToPath(const std::string& path, OVDocumentError& error)
{
    if (!timeline) {
        SetError(error, kCouldNotCompressCode, kCouldNotCompress);
        return kWriteFailed;
    }
    const int32_t type = GetDocumentTypeFromPath(path);
    if (type == kVersion2Type || type == kOlderXmlType) {
        timeline->ToXmlDocument(GetPath())->WriteFile(path, error);
    } else {
        const std::string jsonPath = GetTimelineJsonPath();
        // "timeline.json" is written, then compressed, after the document's files.
        bool jsonWritten = false;
        int number = 0;
        const bool zipped = gPlatformServices->ZipFilesWritingLast(
            PackageFiles(), path, jsonPath, [&](const PlatformServices::LastFileWriter& writeFile) {
                errno = 0;
                jsonWritten = WriteTimelineJson(jsonPath, writeFile);
                number = errno;
                return jsonWritten;
            });
        if (!jsonWritten) {
            // The archive would otherwise carry the previous "timeline.json" and the save would
            // report success for content it never wrote.
            SetWriteError(error, jsonPath, number);
            return kWriteFailed;
        }
        if (!zipped) {
            // The message is the one every version shows; the file and the system's reason tell
            // the user what to change (another folder, a full disk).
            SetWriteError(error, path, errno);
            return kWriteFailed;
        }
    }
    return error.code != 0 ? kWriteFailed : 0;
}

int32_t OVDocument::SaveToPathImpl(const std::string& path, OVDocumentError& error)
{
    const int32_t written = WriteToPath(path, error);
    // Every save of the document (Save, Save As, the upgrade of an older file) passes here and
    // takes the open project's changes with it, so a crash loses no more than the document's own.
    // A project that could not be written fails the save, so the document stays modified; a
    // timeline that was not written leaves the project as it was, matching the file on disk.
    if (written != 0 || !syncManager)
        return written;
    return syncManager->SaveProject(error) ? 0 : kWriteFailed;
}

int32_t OVDocument::SaveImpl(OVDocumentError& error)
{
    // Through the path save, so a document type that changes how a path is written saves alike.
    return SaveToPathImpl(GetPath(), error);
}

// ---- Automatic backups ----

int32_t OVDocument::AutomaticBackup(OVDocumentError& error)
{
    UndoManager* undo = GetUndoManager();
    if (undo->GetChangesSinceBackup() == 0 && !undo->GetPrunedSinceBackup())
        return 1;
    const std::string path = GetAutoBackupPath();
    std::string accessPath = path;
    gPlatformServices->BeginPathAccess(path, accessPath);
    const int32_t result = WriteToPath(accessPath, error);
    gPlatformServices->EndPathAccess(path);
    return result;
}

std::string OVDocument::GetAutoBackupPath()
{
    std::string folder;
    if (gPreferences != nullptr) {
        const FLLibrary::FLData stored = gPreferences->Get(kBackupDirectoryKey);
        if (stored.HasValue())
            folder = stored.GetValue();
    }
    if (folder.empty())
        folder = gPlatformServices->GetAppDataPath(kBackupFolderName);
    const std::string extension = "." + GetFileExtension(GetPath());
    const std::string prefix = GetDisplayName() + kBackupInfix;

    // Only the folder itself: a backup is removed from where it is found, and a file in a
    // sub-folder is the user's.
    size_t count = 0;
    int64_t highest = 0;
    int64_t lowest = std::numeric_limits<int64_t>::max();
    std::string lowestName;
    for (const std::string& entry : gPlatformServices->ListDirectory(folder, {}, false)) {
        const std::string name = GetFileName(entry);
        int64_t number = 0;
        if (gPlatformServices->IsDirectory(entry) || !BackupNumber(name, prefix, extension, number))
            continue;
        ++count;
        if (number > highest)
            highest = number;
        if (number < lowest || lowestName.empty()) {
            lowest = number;
            lowestName = name;
        }
    }
    if (count >= kMaximumBackups)
        gPlatformServices->Remove(folder + "/" + lowestName);
    const int64_t next = highest == std::numeric_limits<int64_t>::max() ? highest : highest + 1;
    return folder + "/" + prefix + std::to_string(next) + extension;
}
