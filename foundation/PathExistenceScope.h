#pragma once

#include <string>
#include <unordered_map>

class PlatformServices;

// Asks the platform services whether a path exists at most once per distinct path while a
// scope lives. A save or a page build walks every link of a document, and many links name the
// same few files; on a slow network mount each question blocks the window. Scopes nest: the
// outermost one keeps the answers. Without a scope every question goes to the platform.
//
// Only for walks that create no files meanwhile: an answer is never asked again.
class PathExistenceScope {
public:
    PathExistenceScope();
    ~PathExistenceScope();
    PathExistenceScope(const PathExistenceScope&) = delete;
    PathExistenceScope& operator=(const PathExistenceScope&) = delete;

    // platform.Exists, remembered by the active scope.
    static bool Exists(PlatformServices& platform, const std::string& path);

private:
    std::unordered_map<std::string, bool> known;
    bool outermost = false;
};
