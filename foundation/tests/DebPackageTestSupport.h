#pragma once

// Debian packages made by dpkg-deb, the packaging tool itself, for the tests of what reads them:
// the package reader's and the update's. dpkg-deb also answers what a package's control file
// holds, as an outside oracle.

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace deb_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvel-deb-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
        else
            ADD_FAILURE() << "cannot make a temporary folder";
    }
    ~Folder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& Path() const { return path; }

private:
    std::string path;
};

inline void Write(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the command; its standard output, or a test failure naming the command and its errors.
inline std::string Run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    std::string text;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                      &error)) {
        ADD_FAILURE() << command[0] << ": " << error->message;
        g_error_free(error);
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
        ADD_FAILURE() << command[0] << " failed: " << (err ? err : "");
    } else {
        text = out ? out : "";
    }
    g_free(out);
    g_free(err);
    return text;
}

struct Package {
    std::string version = "2.3.17";
    // dpkg-deb's -Z: gzip, xz, zstd or none; the control data is compressed alike.
    std::string compression = "gzip";
    // A file of the package's data, to give it a size.
    std::string payload = "payload\n";
    // Lines added to the control file.
    std::string extraFields;
    // Skips dpkg-deb's checks of the control file (for versions it would refuse).
    bool unchecked = false;
};

// The package built into folder/name; its path.
inline std::string Build(const Folder& folder, const std::string& name, const Package& package)
{
    const std::string root = folder.Path() + "/" + name + ".root";
    Write(root + "/DEBIAN/control", "Package: orvel-timeline2\nVersion: " + package.version +
                                        "\nArchitecture: all\nMaintainer: Fernwick Labs <maker@example.invalid>\n" +
                                        package.extraFields + "Description: Timeline editor\n");
    Write(root + "/usr/share/orvel-timeline2/payload", package.payload);
    const std::string path = folder.Path() + "/" + name;
    std::vector<std::string> command = {"dpkg-deb", "-Z" + package.compression, "--root-owner-group"};
    if (package.unchecked)
        command.push_back("--nocheck");
    command.insert(command.end(), {"--build", root, path});
    Run(command);
    return path;
}

// The package's bytes.
inline std::string Bytes(const Package& package)
{
    Folder folder;
    return Read(Build(folder, "package.deb", package));
}

// The package's members taken apart with binutils' ar and packed again by it in the given order
// (GNU ar ends each name with "/", and pads a member of odd size with a line feed), where a member
// "_extra" holding `extra` may be added: the path of the new archive, folder/name.
inline std::string Repack(const Folder& folder, const std::string& package, const std::vector<std::string>& members,
                          const std::string& name, const std::string& extra = "skipped\n")
{
    const std::string parts = folder.Path() + "/" + name + ".parts";
    Write(parts + "/_extra", extra);
    Run({"sh", "-c", "cd \"$1\" && ar x \"$2\"", "sh", parts, package});
    const std::string path = folder.Path() + "/" + name;
    std::vector<std::string> command = {"sh", "-c", "cd \"$1\" && shift && ar rcD \"$@\"", "sh", parts, path};
    command.insert(command.end(), members.begin(), members.end());
    Run(command);
    return path;
}

// The package (one of dpkg-deb's with its control data in gzip) with `control` appended to its
// control data as a second "./control" entry, by the shell's tar: the path of the new archive,
// folder/name.
inline std::string WithSecondControlFile(const Folder& folder, const std::string& package, const std::string& control,
                                         const std::string& name)
{
    const std::string parts = folder.Path() + "/" + name + ".parts";
    Write(parts + "/second/control", control);
    const std::string path = folder.Path() + "/" + name;
    Run({"sh", "-c",
         "cd \"$1\" && ar x \"$2\" && gzip -d control.tar.gz && tar -rf control.tar -C second ./control && "
         "gzip -n control.tar && ar rcD \"$3\" debian-binary control.tar.gz data.tar.*",
         "sh", parts, package, path});
    return path;
}

// The control file as dpkg-deb reads it from the package.
inline std::string DpkgControl(const std::string& path)
{
    return Run({"dpkg-deb", "--info", path, "control"});
}

// A field of the package's control file as dpkg-deb gives it (no line break after it).
inline std::string DpkgField(const std::string& path, const std::string& field)
{
    std::string value = Run({"dpkg-deb", "--field", path, field});
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

}  // namespace deb_test
