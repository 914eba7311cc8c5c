/*
 * Answers path-existence questions from a map held by the outermost live scope, found through one
 * global pointer that its constructor sets and its destructor clears.
 */
#include "foundation/PathExistenceScope.h"

#include "foundation/PlatformServices.h"

namespace {

// The program's native logic runs on one thread, so one active scope suffices.
PathExistenceScope* gActiveScope = nullptr;

}  // namespace

PathExistenceScope::PathExistenceScope()
{
    if (gActiveScope == nullptr) {
        gActiveScope = this;
        outermost = true;
    }
}

PathExistenceScope::~PathExistenceScope()
{
    // An inner scope leaves the pointer alone, so the outer scope's answers outlive it.
    if (outermost) {
        gActiveScope = nullptr;
    }
}

bool PathExistenceScope::Exists(PlatformServices& platform, const std::string& path)
{
    if (gActiveScope == nullptr) {
        return platform.Exists(path);
    }
    auto found = gActiveScope->known.find(path);
    if (found != gActiveScope->known.end()) {
        return found->second;
    }
    const bool exists = platform.Exists(path);
    gActiveScope->known.emplace(path, exists);
    return exists;
}
