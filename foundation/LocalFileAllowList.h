#pragma once

// The files the local-file host of the embedded browser may serve. Any page script can ask that
// host for a path, so it serves only what open documents refer to: regular files inside a
// document's working folder (attachments and images are unpacked there) and files whose exact
// path the view model published as an image. Documents and the view model fill the list; the
// scheme handler (host/) asks it for every request.
//
// Every check runs on real paths (symbolic links and ".." steps resolved), so neither a link
// inside a working folder nor a path climbing out of one reaches any other file.

#include <map>
#include <string>

class LocalFileAllowList {
public:
    virtual ~LocalFileAllowList() = default;

    // The one list the program's documents fill and its scheme handler reads.
    static LocalFileAllowList& Shared();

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
