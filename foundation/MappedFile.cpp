#include "foundation/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

MappedFile::~MappedFile()
{
    Unmap();
}

bool MappedFile::Map(const std::string& path)
{
    Unmap();
    // Not blocking, so that opening a named pipe returns at once; the type is checked on what
    // was opened, not on the name, which could be replaced in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uintmax_t>(info.st_size) > std::numeric_limits<size_t>::max()) {
        ::close(fd);
        return false;
    }
    if (info.st_size == 0) {
        ::close(fd);
        return true;
    }
    const size_t length = static_cast<size_t>(info.st_size);
    // The pages are mapped in one pass rather than one fault at a time as the text is read.
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (address == MAP_FAILED)
        return false;
    data = static_cast<const char*>(address);
    size = length;
    mapped = true;
    return true;
}

void MappedFile::Unmap()
{
    if (mapped)
        ::munmap(const_cast<char*>(data), size);
    data = nullptr;
    size = 0;
    mapped = false;
}
