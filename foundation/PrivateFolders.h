#pragma once

// The folders the program keeps for itself: its data folder and its cache folder. Whatever the
// umask, what it makes in them is for the user alone (folders 0700, files 0600): they hold the
// user's documents' copies, preferences and crash reports. Files the user saves where they
// choose get the usual permissions.

#include <sys/types.h>

#include <string>

// Marks a folder (an absolute path, as the program builds the paths below it) as private.
void AddPrivateFolder(const std::string& folder);
// True when the path is a private folder or lies below one, step by step as written.
bool IsInPrivateFolder(const std::string& path);

// The permission bits to create a file or folder at `path` with: 0600 or 0700 in a private
// folder, else 0666 or 0777, which the umask then narrows.
mode_t NewFileMode(const std::string& path);
mode_t NewFolderMode(const std::string& path);
// The permission bits a file or folder at `path` keeps of `mode` (those of the file it replaces
// or is copied from): in a private folder the owner's alone, elsewhere all of them.
mode_t KeptMode(const std::string& path, mode_t mode);
