#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A regular file's bytes, mapped read-only for as long as the object lives. A large file read
// into a string is first zero-filled and then copied from the page cache, which took a fifth of
// opening a large timeline; mapped, its pages are the cache's own.
//
// Only for files the program owns while they are mapped (a document's working folder): a file
// cut short by another process while mapped would fault on reading.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Maps `path`. False when it cannot be opened, is not a regular file (a pipe is never
    // opened for reading, so it cannot block) or cannot be mapped; an empty file maps as empty
    // text. Whatever was mapped before is let go first.
    bool Map(const std::string& path);
    // Lets the mapping go; the text is then empty.
    void Unmap();

    std::string_view Text() const { return {data, size}; }

private:
    const char* data = nullptr;
    size_t size = 0;
    bool mapped = false;
};
