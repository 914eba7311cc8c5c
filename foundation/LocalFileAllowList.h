#pragma once

// The files the local-file host of the embedded browser may serve to the pages of one document.
// Any page script can ask that host for a path, so it serves only what the document refers to:
// regular files inside its working folder (attachments and images are unpacked there) and files
// whose exact path its view model published as an image. Each document owns its list; the
// views that show the document (its window, its export) get it, and the scheme handler (host/)
// asks the list of the view that made a request, so one document's page reads nothing of
// another's.
//
// Every check runs on real paths (symbolic links and ".." steps resolved), so neither a link
// inside a working folder nor a path climbing out of one reaches any other file.

#include <map>
#include <string>

class LocalFileAllowList {
public:
    virtual ~LocalFileAllowList() = default;

    // A document's working folder; every regular file below it may be served. Adding the same
    // folder twice needs two removals, so two owners never take each other's entry away.
    void AddFolder(const std::string& folder);
    void RemoveFolder(const std::string& folder);
    // One file published by its exact path (a downloaded or linked image); counted like folders.
    void AddFile(const std::string& path);
    void RemoveFile(const std::string& path);
    void Clear();

    struct Decision {
        bool allowed = false;
        // The resolved path to open when allowed.
        std::string realPath;
        // Why a path was refused, for the log line.
        std::string reason;
    };
    // Whether the absolute path names a regular file that may be served; a path holding a
    // control character (NUL included) never does. Virtual so that tests of the scheme handler
    // can answer what a file swapped after this check would give.
    virtual Decision Check(const std::string& path) const;

private:
    std::map<std::string, int> folders;
    std::map<std::string, int> files;
};
