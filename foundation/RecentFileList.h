#pragma once

// An observable, ordered list of file paths with a maximum length, saved as a small XML file:
// a root "RecentFileList" with one "RecentFile" element per path, in list order. What enters the
// list, in which order and when it is trimmed are the owner's decisions (the shell's recent-files
// list derives from this class); the maximum is kept here for the owner to apply.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ChangeNotifier.h"

class RecentFileList : public ChangeNotifier {
public:
    RecentFileList() = default;
    // Listeners hear ObjectDestroyed from the notifier base once the paths are gone.
    ~RecentFileList() override = default;

    // Writes the list to `path` through the XML writer, which replaces the file only once the new
    // one is complete. A failure is not reported: the list simply is not saved. Sends nothing.
    void SaveToFile(const std::string& path) const;

    const std::vector<std::string>& GetPaths() const { return paths; }
    int32_t GetMaximumCount() const { return maximumCount; }

protected:
    std::vector<std::string> paths;  // UTF-8, first entry written first
    int32_t maximumCount = 10;
};
