// Autosave: a private copy of the document every few seconds while it has unsaved changes.
//
// Writing the text and compressing the archive touch no model object, so they run as one job in
// GLib's worker pool and the window does not freeze on a large document; the JSON value is built
// on the UI thread, where the model lives. The job writes only its snapshot's files and reports
// back on the UI thread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <json/value.h>

#include "document/OVDocument.h"
#include "foundation/AtomicFile.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "foundation/ZipHandle.h"
#include "foundation/ZipWriter.h"
#include "timeline/OVTimeline.h"

namespace {

const char* const kAutosaveFolderName = "Autosave";
const char* const kArchiveExtension = ".orvelzip";
const char* const kPathExtension = ".path";
const char* const kStagingName = "/.autosave-timeline.json";
const char16_t* const kTimelineJsonItem = u"timeline.json";

bool SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Hands each piece to an open file; keeps the first failure's errno.
class PlainFileSink : public AtomicFileSink {
public:
    explicit PlainFileSink(int fd) : fd(fd) {}
    bool Write(std::string_view bytes) override
    {
        while (errorNumber == 0 && !bytes.empty()) {
            const ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0 && errno != EINTR)
                errorNumber = errno;
            if (written > 0)
                bytes.remove_prefix(static_cast<size_t>(written));
        }
        return errorNumber == 0;
    }
    int errorNumber = 0;

private:
    int fd;
};

// The staging file is removed as soon as the archive holds its bytes, which are compressed from
// its cached pages once it is written, so it is written in place and not synced: a sync would
// only wait for the disk to take a whole text nobody else reads back. The archive is synced before it replaces the
// copy.
AtomicWriteResult WriteStagingFile(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce)
{
    AtomicWriteResult result;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        result.stage = AtomicWriteResult::Stage::Open;
        result.errorNumber = errno;
        return result;
    }
    PlainFileSink sink(fd);
    const bool produced = produce(sink);
    const int closed = ::close(fd);
    if (!produced || sink.errorNumber != 0 || closed != 0) {
        result.stage = AtomicWriteResult::Stage::Write;
        result.errorNumber = sink.errorNumber != 0 ? sink.errorNumber : (closed != 0 ? errno : 0);
    }
    return result;
}

std::string ZipMessage(uint32_t code)
{
    char text[200] = {};
    FormatZipResult(code, text, sizeof(text));
    return text;
}

}  // namespace

struct OVDocument::AutosaveJob {
    // The snapshot, taken on the UI thread; the worker reads nothing of the document else (the
    // capture's event pointers only name the events for the report).
    Json::Value withoutEvents;
    EventTextCache::Capture capture;
    std::vector<std::string> files;
    std::string documentPath;
    std::string stagingPath;
    std::string archivePath;
    std::string temporaryArchivePath;
    std::string pathFilePath;

    // Shared with the worker.
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool cancelled = false;
    bool finished = false;
    // Written by the worker before it finishes, read on the UI thread after.
    bool ok = false;
    std::string message;
    std::vector<EventText> made;

    // UI thread only: the document waiting for the report, null once it ended the job.
    OVDocument* owner = nullptr;

    bool Cancelled()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return cancelled;
    }

    void Run()
    {
        ok = Write();
        // Whatever did not become the autosave pair goes.
        ::unlink(stagingPath.c_str());
        if (!ok)
            ::unlink(temporaryArchivePath.c_str());
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        finishedSignal.notify_all();
    }

    bool Write()
    {
        if (Cancelled())
            return Fail("cancelled");
        ZipHandle* handle = nullptr;
        try {
            handle = CreateZipArchive(Utf8ToWide(temporaryArchivePath));
        } catch (const std::range_error&) {
            return Fail("Could not create " + temporaryArchivePath);
        }
        if (handle == nullptr)
            return Fail("Could not create " + temporaryArchivePath + ": " + ZipMessage(GetZipWriterLastResult()));
        bool written = WriteStagedText(handle) && AddFiles(handle);
        const uint32_t code = CloseZipWriter(handle);
        if (written && code != 0)
            written = Fail("Could not write " + temporaryArchivePath + ": " + ZipMessage(code));
        if (written && Cancelled())
            written = Fail("cancelled");
        if (!written)
            return false;
        if (!SyncFile(temporaryArchivePath) || ::rename(temporaryArchivePath.c_str(), archivePath.c_str()) != 0)
            return Fail("Could not replace " + archivePath);
        const AtomicWriteResult pathWritten = WriteFileAtomically(pathFilePath, documentPath);
        if (!pathWritten)
            return Fail("Could not write " + pathFilePath + ": " + pathWritten.Describe());
        return true;
    }

    // The staging file, compressed into the archive as "timeline.json" while it is written.
    bool WriteStagedText(ZipHandle* handle)
    {
        AtomicWriteResult staged;
        uint32_t code = kZipOk;
        WriteTimelineText(stagingPath, withoutEvents, capture, made,
                          [this, handle, &staged, &code](const std::string& path,
                                                         const std::function<bool(AtomicFileSink&)>& produce) {
                              // A write abandoned and made again starts the item afresh.
                              AbandonZipArchiveItem(handle);
                              code = BeginZipArchiveItem(handle, kTimelineJsonItem);
                              staged = WriteStagingFile(path, [this, handle, &produce, &code](AtomicFileSink& sink) {
                                  StagingSink staging(sink, *this, code == kZipOk ? handle : nullptr);
                                  const bool produced = produce(staging);
                                  if (code == kZipOk)
                                      code = staging.zipCode;
                                  return produced;
                              });
                              if (staged && code == kZipOk) {
                                  code = EndZipArchiveItem(handle, Utf8ToWide(path));
                              } else {
                                  AbandonZipArchiveItem(handle);
                              }
                              return staged.Ok();
                          });
        withoutEvents = Json::Value();
        if (Cancelled())
            return Fail("cancelled");
        // A failed archive write ends the staging file's too.
        if (code != kZipOk)
            return Fail("Could not add timeline.json: " + ZipMessage(code));
        if (!staged)
            return Fail("Could not write " + stagingPath + ": " + staged.Describe());
        return true;
    }

    bool AddFiles(ZipHandle* handle)
    {
        for (const std::string& file : files) {
            if (Cancelled())
                return Fail("cancelled");
            // A named pipe would block the job and a link could bring in a file from elsewhere.
            if (!IsRegularFile(file))
                continue;
            uint32_t code;
            try {
                code = AddToZipArchive(handle, Utf8ToWide(GetFileName(file)), Utf8ToWide(file));
            } catch (const std::range_error&) {
                code = kZipBadArguments;
            }
            if (code != 0)
                return Fail("Could not add " + file + ": " + ZipMessage(code));
        }
        return true;
    }

    bool Fail(const std::string& text)
    {
        message = text;
        return false;
    }

    // Ends the staging file's write at its next piece once the job is cancelled, and hands each
    // piece to the archive's open item too (while `handle` is not null and no write to it failed).
    class StagingSink : public AtomicFileSink {
    public:
        StagingSink(AtomicFileSink& file, AutosaveJob& job, ZipHandle* handle) : file(file), job(job), handle(handle) {}
        bool Write(std::string_view bytes) override
        {
            if (job.Cancelled())
                return false;
            if (handle != nullptr && zipCode == kZipOk)
                zipCode = WriteZipArchiveItem(handle, bytes);
            return zipCode == kZipOk && file.Write(bytes);
        }
        uint32_t zipCode = kZipOk;

    private:
        AtomicFileSink& file;
        AutosaveJob& job;
        ZipHandle* handle;
    };
};

int32_t OVDocument::AutosaveIfNeeded(OVDocumentError& error)
{
    if (IsAutosaveRunning() || !NeedsAutosave())
        return 1;
    return FLDocument::Autosave(error);
}

int32_t OVDocument::AutosaveImpl(OVDocumentError&)
{
    // One job per document; a document without content has nothing to save.
    if (IsAutosaveRunning() || !timeline)
        return 1;
    // Making every event's value at once (the first autosave after opening a large timeline)
    // would freeze the window: they are made in slices first, and the job starts after them.
    if (!autosavePrepared && eventTexts.KeptCount() + autosaveValuesAtOnce < timeline->GetEvents().size()) {
        autosavePreparation = g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) {
                return static_cast<OVDocument*>(data)->PrepareAutosaveSlice() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            this, nullptr);
        return 1;
    }
    autosavePrepared = false;
    const std::string folder = gPlatformServices->GetAppDataPath(kAutosaveFolderName);
    const std::string id = GetDocumentId();

    auto job = std::make_shared<AutosaveJob>();
    // Only the events that changed since the last write are made into values here; the rest
    // are the texts kept from it.
    job->capture = eventTexts.Take(*timeline, GetPath());
    job->withoutEvents = timeline->ToJsonWithoutEvents(GetPath());
    job->files = PackageFiles();
    job->documentPath = GetPath();
    job->stagingPath = GetWorkingDirectory() + kStagingName;
    job->archivePath = folder + "/" + id + kArchiveExtension;
    job->temporaryArchivePath = folder + "/." + id + "." + Guid::NewGuidString() + ".tmp";
    job->pathFilePath = folder + "/" + id + kPathExtension;
    job->owner = this;
    autosaveJob = job;

    // The report comes back through the main context of this (the UI) thread.
    auto reported = [](GObject*, GAsyncResult* result, gpointer data) {
        auto* held = static_cast<std::shared_ptr<AutosaveJob>*>(data);
        std::shared_ptr<AutosaveJob> ended = std::move(*held);
        delete held;
        (void)result;
        if (ended->owner != nullptr)
            ended->owner->AutosaveJobEnded(*ended);
    };
    GTask* task = g_task_new(nullptr, nullptr, reported, new std::shared_ptr<AutosaveJob>(job));
    g_task_set_task_data(task, new std::shared_ptr<AutosaveJob>(job),
                         [](gpointer data) { delete static_cast<std::shared_ptr<AutosaveJob>*>(data); });
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
        (*static_cast<std::shared_ptr<AutosaveJob>*>(data))->Run();
        g_task_return_boolean(running, TRUE);
    });
    g_object_unref(task);
    return 0;
}

bool OVDocument::PrepareAutosaveSlice()
{
    if (!autosavePrepared) {
        const auto end = std::chrono::steady_clock::now() + autosaveSliceTime;
        if (timeline &&
            !eventTexts.Prepare(*timeline, GetPath(), [end] { return std::chrono::steady_clock::now() < end; }))
            return true;
        // The job starts at the next idle moment, not on top of this slice.
        autosavePrepared = true;
        return true;
    }
    autosavePreparation = 0;
    // A save meanwhile may have left nothing to write.
    if (timeline && NeedsAutosave()) {
        OVDocumentError error;
        // Started as the timer's tick would have; a failure to start is retried at the next
        // tick.
        FLDocument::Autosave(error);
    }
    autosavePrepared = false;
    return false;
}

void OVDocument::StopAutosavePreparation()
{
    autosavePrepared = false;
    if (autosavePreparation == 0)
        return;
    g_source_remove(autosavePreparation);
    autosavePreparation = 0;
}

void OVDocument::AutosaveJobEnded(AutosaveJob& job)
{
    autosaveJob.reset();
    // The texts hold whether or not the files could be written.
    if (timeline)
        eventTexts.Keep(*timeline, job.capture, job.made);
    else
        eventTexts.Release(job.capture.number);
    if (job.ok)
        return;
    LogTimestamped("Autosave failed: " + job.message);
    // The counters were reset when the job started; the next tick tries again.
    SetNeedsAutosave();
}

void OVDocument::EndAutosaveJob()
{
    StopAutosavePreparation();
    if (!autosaveJob)
        return;
    std::shared_ptr<AutosaveJob> job = std::move(autosaveJob);
    job->owner = nullptr;
    std::unique_lock<std::mutex> lock(job->mutex);
    job->cancelled = true;
    job->finishedSignal.wait(lock, [&job] { return job->finished; });
    eventTexts.Release(job->capture.number);
    // An unsaved change stays unsaved: the next autosave writes it.
    if (!job->ok)
        SetNeedsAutosave();
}

void OVDocument::RemoveAutosaveFiles()
{
    EndAutosaveJob();
    if (gPlatformServices == nullptr)
        return;
    const std::string folder = gPlatformServices->GetAppDataPath(kAutosaveFolderName);
    const std::string id = GetDocumentId();
    gPlatformServices->Remove(folder + "/" + id + kArchiveExtension);
    gPlatformServices->Remove(folder + "/" + id + kPathExtension);
}
