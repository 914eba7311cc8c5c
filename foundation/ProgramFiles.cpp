#include "foundation/ProgramFiles.h"

#include <optional>
#include <string_view>

namespace {

// The install's folders below its prefix, as the build installs them.
constexpr std::string_view kInstalledProgramFolder = ORVEL_INSTALL_BINDIR;
constexpr const char* kInstalledDocumentFolder = ORVEL_INSTALL_DOCDIR;
constexpr const char* kInstalledHelperFolder = ORVEL_INSTALL_LIBEXECDIR;

// The install prefix when the program's folder is the prefix's program folder ("/usr" for
// "/usr/bin", "" for "/bin"); nothing for any other folder. A build folder never is one: the
// build puts the program in "main".
std::optional<std::string_view> InstallPrefix(std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.size() <= kInstalledProgramFolder.size() || !folder.ends_with(kInstalledProgramFolder))
        return std::nullopt;
    folder.remove_suffix(kInstalledProgramFolder.size());
    if (folder.back() != '/')
        return std::nullopt;
    folder.remove_suffix(1);
    return folder;
}

std::string ProgramFilePath(const std::string& programFolder, const char* installedFolder, const std::string& name)
{
    const std::optional<std::string_view> prefix = InstallPrefix(programFolder);
    if (!prefix)
        return programFolder + "/" + name;
    return std::string(*prefix) + "/" + installedFolder + "/" + name;
}

}  // namespace

std::string ProgramDocumentPath(const std::string& programFolder, const std::string& name)
{
    return ProgramFilePath(programFolder, kInstalledDocumentFolder, name);
}

std::string ProgramHelperPath(const std::string& programFolder, const std::string& name)
{
    return ProgramFilePath(programFolder, kInstalledHelperFolder, name);
}
