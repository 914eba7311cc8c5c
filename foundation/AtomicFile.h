#pragma once

// Replacing a file so that the last good copy is never lost: the bytes go to a new temporary
// file in the target's own folder (so the final rename stays on one file system), are flushed
// and synced, and only then is the temporary file renamed over the target. On any failure the
// temporary file is removed and the target is left exactly as it was.

#include <functional>
#include <string>
#include <string_view>

struct AtomicWriteResult {
    enum class Stage {
        None,    // written
        Open,    // the temporary file could not be created (missing folder, no permission)
        Write,   // writing, syncing or closing the temporary file failed (disk full, I/O error)
        Rename,  // the temporary file could not replace the target
    };
    Stage stage = Stage::None;
    int errorNumber = 0;  // errno of the failing call

    bool Ok() const { return stage == Stage::None; }
    explicit operator bool() const { return Ok(); }
    // A short English description of the failure ("No such file or directory"), empty when Ok.
    std::string Describe() const;
};

// Replaces the file at `path` with `bytes`. A target that is a symbolic link keeps the link:
// the file it points to is replaced. New files get the usual permissions (0666 less the umask),
// an existing file keeps its own; in the program's private folders (PrivateFolders.h) only the
// owner's. A target its owner made read-only is not replaced (Open).
AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same for writers that produce their output piece by piece: `produce` is called once with
// a sink; it returns false (or a sink write fails) to abandon the file.
class AtomicFileSink {
public:
    virtual ~AtomicFileSink() = default;
    // Appends bytes; false once a write has failed.
    virtual bool Write(std::string_view bytes) = 0;
};
AtomicWriteResult WriteFileAtomicallyWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce);

// The same for the entry `name` of the folder open as `folderFd` (O_PATH will do), for a folder
// someone else made, such as a project package: a symbolic link in the entry's place is replaced
// by the new file, never followed. A name with a "/" is refused (Open).
AtomicWriteResult WriteFileAtomicallyAt(int folderFd, const std::string& name, std::string_view bytes);

// The same for a file that no crash needs to keep, such as the program's own copies in a
// document's working folder, which start-up removes: the old file stays whole until the new one
// is complete, but nothing waits for the disk. The new file is neither synced nor renamed over
// the old one (which is removed just before the rename), so the file system writes it out in its
// own time.
AtomicWriteResult WriteScratchFileWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce);
