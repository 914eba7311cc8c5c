#pragma once

#include <cstddef>
#include <unordered_set>

#include "foundation/Guid.h"

// Hash of a Guid for the view model's hash sets: 32-bit FNV-1a over the bytes of the Guid's
// text form. Iteration order of these sets is never part of any output: writers sort first.
struct GuidTextHash {
    size_t operator()(const Guid& guid) const noexcept;
};

using GuidHashSet = std::unordered_set<Guid, GuidTextHash>;
