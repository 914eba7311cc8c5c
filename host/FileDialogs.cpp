/*
 * Turns the raw answers of the Run methods, which a subclass supplies, into the paths callers
 * receive. Open, project and folder answers only have their separators changed. ShowSave and
 * ShowExport differ only in title and share Save, which may also add an extension and ask about
 * replacing a file.
 */
#include "host/FileDialogs.h"

#include <sys/stat.h>

std::string FileDialogs::ShowOpen(const FileTypeList& types, const std::string& label)
{
    return ForwardSlashes(RunOpen(types, label).path);
}

std::string FileDialogs::ShowOpenProject(const FileTypeList& types, const std::string& label)
{
    return ForwardSlashes(RunOpenProject(types, label).path);
}

std::string FileDialogs::ShowFolder()
{
    return ForwardSlashes(RunFolder().path);
}

std::string FileDialogs::ShowSave(const FileTypeList& types, const std::string& label)
{
    return Save(types, label, kSaveAsTitle);
}

std::string FileDialogs::ShowExport(const FileTypeList& types, const std::string& label)
{
    return Save(types, label, kExportTitle);
}

std::string FileDialogs::Save(const FileTypeList& types, const std::string& label, const std::string& title)
{
    const Answer answer = RunSave(types, label, title);
    if (answer.path.empty())
        return std::string();
    const std::string chosen = ForwardSlashes(answer.path);
    // The sign is tested before the cast, which would turn -1 into a huge index. Without a valid
    // type the name stays as chosen.
    if (answer.selectedType < 0 || static_cast<size_t>(answer.selectedType) >= types.size())
        return chosen;
    const std::string path = WithTypeExtension(chosen, types[static_cast<size_t>(answer.selectedType)]);
    struct stat info;
    // Asks only when the extension changed the name: "Plan" may become an existing "Plan.csv". A
    // refusal is returned as a cancel.
    if (path != chosen && ::stat(path.c_str(), &info) == 0 && !ConfirmReplace(path))
        return std::string();
    return path;
}

std::vector<std::string> FileDialogs::SplitPatterns(const std::string& pattern)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string::npos)
            end = pattern.size();
        if (end > start)
            parts.push_back(pattern.substr(start, end - start));
        // Steps over the ";". After the last part start is size() + 1, which ends the loop.
        start = end + 1;
    }
    return parts;
}

std::string FileDialogs::WithTypeExtension(const std::string& path, const FileType& type)
{
    const std::vector<std::string> patterns = SplitPatterns(type.pattern);
    if (patterns.empty())
        return path;
    const std::string& first = patterns.front();
    const size_t dot = first.rfind('.');
    // "*.tar.gz" gives "gz"; a pattern without a dot is taken whole.
    const std::string extension = dot == std::string::npos ? first : first.substr(dot + 1);
    if (extension.empty() || extension == "*")
        return path;
    // Only the file name is searched, so the dot in "/a.b/Plan" does not count as an extension.
    // This relies on "/" separators, which Save ensures beforehand.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t nameDot = name.rfind('.');
    if (nameDot != std::string::npos && nameDot + 1 < name.size())
        return path;
    // "Plan." has nothing after its last "."; it becomes "Plan.csv", not "Plan..csv".
    return nameDot == std::string::npos ? path + "." + extension : path + extension;
}

std::string FileDialogs::ForwardSlashes(std::string path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}
