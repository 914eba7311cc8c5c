#pragma once

// A folder that someone else made and the program reads and writes inside, such as a project
// package. Nothing below the folder is reached through a symbolic link: a link in the package
// (to a file or folder elsewhere) could otherwise bring an outside file's text in, or make a
// write land outside. A link where a file or folder is looked for reads as nothing there, and a
// write puts the program's own file or folder in the link's place; what it pointed to is never
// touched. The folder itself is taken as its path resolves when the object is made (the user
// chose it), and held open until the object goes.
//
// Entries are named by their path below the folder, "/"-separated ("Files/Data/x.txt"); a path
// with an empty, "." or ".." step names nothing.

#include <cstdint>
#include <string>
#include <string_view>

class PackageFolder {
public:
    enum class EntryKind {
        None,    // nothing there, or the path names nothing
        Linked,  // a symbolic link stands there or on the way to it
        Folder,
        File,   // a regular file
        Other,  // a pipe, a device or a socket
    };

    explicit PackageFolder(std::string path = std::string());
    ~PackageFolder();
    PackageFolder(PackageFolder&& other) noexcept;
    PackageFolder& operator=(PackageFolder&& other) noexcept;
    PackageFolder(const PackageFolder&) = delete;
    PackageFolder& operator=(const PackageFolder&) = delete;

    const std::string& GetPath() const { return path; }
    EntryKind Find(const std::string& relative) const;
    bool IsFile(const std::string& relative) const { return Find(relative) == EntryKind::File; }
    // The whole regular file; false, with `bytes` empty, for anything else and for a file larger
    // than maxBytes.
    bool ReadFile(const std::string& relative, uint64_t maxBytes, std::string& bytes) const;
    // Replaces the file as WriteFileAtomically does, without following a link in its place. The
    // folders on the way must exist.
    bool WriteFile(const std::string& relative, std::string_view bytes) const;
    // Creates the file with these bytes only where nothing, not even a dangling link, has its
    // name; a file that could not be written whole is removed again.
    bool CreateNewFile(const std::string& relative, std::string_view bytes) const;
    // Creates the missing folders of the path, putting a folder in place of a link on the way.
    // True when the path is a folder of the package afterwards.
    bool CreateFolders(const std::string& relative) const;
    // Removes a file or a link (never what it points to). True when something was removed.
    bool Remove(const std::string& relative) const;

private:
    // `relative` opened with `flags` (O_NOFOLLOW added): -1 when it is not below the folder or a
    // link stands on the way (errno ELOOP) or at its end (ELOOP, unless O_PATH opens the link).
    int OpenBelow(const std::string& relative, int flags) const;
    // The folder holding the path's last step, opened (O_PATH) as OpenBelow opens it, and that
    // step in `name`.
    int OpenParent(const std::string& relative, std::string& name) const;

    std::string path;
    // O_PATH; -1 when the folder did not open.
    int folderFd = -1;
};
