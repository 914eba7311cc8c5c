#pragma once

#include <string>
#include <vector>

#include "foundation/RecentFileList.h"

// The application's list of recently opened or saved documents, newest first,
// at most the base's maximum (10), kept in "RecentFiles.xml" in the
// application-data folder. Paths are stored with "/" separators. Nothing is
// saved until a caller calls Save.
class OVRecentFileList : public RecentFileList {
public:
    // `extension` (without the dot) is the only one AddPath admits, ignoring
    // case; an empty one admits every path. Loads `filePath` at once.
    OVRecentFileList(const std::string& filePath, const std::string& extension);
    ~OVRecentFileList() override = default;

    // Replaces the paths with the file's "RecentFile" texts, in order, as they
    // stand (repeats and other extensions included) when the file reads; keeps
    // them otherwise. Either way trims to the maximum and makes `filePath` the
    // file that Save writes.
    void Load(const std::string& filePath);
    // Moves the path to the front (adding it when new); a path of another
    // extension is ignored. Entries equal byte for byte are one entry.
    void AddPath(const std::string& path);
    // Removes the first entry equal to the path, whatever its extension.
    void RemovePath(const std::string& path);
    // A copy, so a caller may add or remove paths while it walks the result.
    std::vector<std::string> GetPaths() const { return paths; }
    // Writes the list to its file; a failure is not reported.
    void Save() const { SaveToFile(filePath); }
    void TrimToMaximum();

private:
    std::string extension;
    std::string filePath;
};

// The process's one list; created by the application controller.
inline OVRecentFileList* gRecentFileList = nullptr;
