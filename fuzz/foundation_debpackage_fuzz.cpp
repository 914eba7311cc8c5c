// Feeds arbitrary bytes to the Debian package reader as a downloaded package, then reads the
// version field and orders it: nothing may crash, read beyond the bytes or allocate without
// bound, and a control file that is read stays within its limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "foundation/DebPackageReader.h"
#include "foundation/DebianVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string control;
    const DebPackageReader::Result result = DebPackageReader::ReadControlFile(in, control);
    if (result != DebPackageReader::Result::Ok)
        return 0;
    if (control.size() > DebPackageReader::kMaxControlFileSize)
        abort();
    std::string text;
    DebianVersion version;
    DebianVersion offered;
    if (DebPackageReader::GetField(control, "Version", text) && DebianVersion::Parse(text, version) &&
        DebianVersion::Parse("2.3.17", offered)) {
        const int forward = DebianVersion::Compare(version, offered);
        const int backward = DebianVersion::Compare(offered, version);
        // The order is antisymmetric.
        if ((forward > 0) != (backward < 0) || (forward == 0) != (backward == 0))
            abort();
    }
    return 0;
}
