/*
 * Decides whether a document's link may be launched or shown, and leaves the launching to the
 * subclass through LaunchUri and ShowItem. Open passes web and mail addresses on directly; other
 * targets must first resolve to an existing path in ExistingPath, and programs also need the
 * user's consent. Reveal resolves paths the same way, but asks the file manager first and falls
 * back to opening the folder.
 */
#include "host/Shell.h"

#include <iostream>

#include <gio/gio.h>

namespace {

// Opened as they stand: the desktop hands them to a browser or a mail program.
bool IsAddressScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

std::string FileUri(const std::string& path)
{
    // Stays empty when GLib cannot convert the path, for example a relative one; callers treat
    // that as a failure.
    std::string uri;
    if (gchar* made = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
        uri = made;
        g_free(made);
    }
    return uri;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string Shell::SchemeOf(const std::string& text)
{
    const size_t colon = text.find(':');
    // A colon at index 0 or 1 gives no scheme, so "C:/x" is not taken for an address.
    if (colon == std::string::npos || colon < 2)
        return std::string();
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // The first character must be a letter, while digits, "+", "-" and "." may follow.
        // "/tmp/a:b" fails at its slash and so counts as a path, whereas "MailTo:x" yields
        // "mailto".
        if (!letter && (i == 0 || !other))
            return std::string();
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

bool Shell::IsProgramOrLauncher(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    // Without the no-follow flag the query looks through symbolic links, so a link to a program is
    // judged by the program.
    GFileInfo* info = g_file_query_info(file,
                                        G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_TYPE
                                                                               "," G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE,
                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(file);
    if (info == nullptr)
        return false;
    bool result = false;
    const char* type = g_file_info_get_content_type(info);
    if (type != nullptr) {
        // A launcher counts even without execute permission. The other branch asks for a regular
        // file because folders carry the execute bit as well.
        if (g_content_type_is_a(type, "application/x-desktop"))
            result = true;
        else if (g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR &&
                 g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE) &&
                 g_content_type_can_be_executable(type))
            result = true;
    }
    g_object_unref(info);
    return result;
}

std::string Shell::ExistingPath(const std::string& target)
{
    std::string path = target;
    if (SchemeOf(target) == "file") {
        if (gchar* named = g_filename_from_uri(target.c_str(), nullptr, nullptr)) {
            path = named;
            g_free(named);
        } else if (target.compare(0, 8, "file:///") == 0) {
            // Documents keep a linked file as "file://" and its path as it stands, which is no
            // valid address when the path holds "#" or "%", but still names the file.
            path = target.substr(7);
        } else {
            Log("Not opened, not a file address: " + target);
            return std::string();
        }
    }
    // A relative path would depend on the program's working directory.
    if (path.empty() || path[0] != '/') {
        Log("Not opened, not an absolute path: " + target);
        return std::string();
    }
    // The test follows symbolic links, so a dangling link counts as missing.
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        Log("Not opened, no such file: " + path);
        return std::string();
    }
    return path;
}

bool Shell::Open(const std::string& target, const Confirm& confirm)
{
    const std::string scheme = SchemeOf(target);
    if (IsAddressScheme(scheme))
        return LaunchUri(target);
    // An empty scheme goes on as a plain path; ExistingPath then refuses text that is not
    // absolute.
    if (!scheme.empty() && scheme != "file") {
        Log("Not opened, address of another kind: " + target);
        return false;
    }
    const std::string path = ExistingPath(target);
    if (path.empty())
        return false;
    if (IsProgramOrLauncher(path)) {
        // An empty `confirm` counts as a refusal, so a caller that cannot ask never starts a
        // program.
        if (!confirm || !confirm("Open File?", BaseName(path) + " is a program or launcher. Open it anyway?"))
            return false;
    }
    const std::string uri = FileUri(path);
    return !uri.empty() && LaunchUri(uri);
}

bool Shell::Reveal(const std::string& target)
{
    const std::string scheme = SchemeOf(target);
    // Unlike Open, this turns away http and mailto too, as they have no place in a folder.
    if (!scheme.empty() && scheme != "file") {
        Log("Not revealed, not a file: " + target);
        return false;
    }
    const std::string path = ExistingPath(target);
    if (path.empty())
        return false;
    const std::string uri = FileUri(path);
    if (uri.empty())
        return false;
    if (ShowItem(uri))
        return true;
    // A folder opens; nothing in it is run.
    const size_t slash = path.find_last_of('/');
    // ExistingPath returns only absolute paths, so a slash is always found. For "/notes.txt" it
    // sits at 0, where substr would give an empty folder instead of "/".
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string folderUri = FileUri(folder);
    return !folderUri.empty() && LaunchUri(folderUri);
}

void Shell::Log(const std::string& text)
{
    // endl flushes, so the line shows at once even when output goes to a pipe.
    std::cout << text << std::endl;
}
