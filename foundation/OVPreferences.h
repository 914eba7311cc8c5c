#pragma once

#include <string>

#include "foundation/FLData.h"

// The user's settings, as the foundation reads them. The store that keeps
// them in "preferences.xml" belongs to the application shell and is installed
// behind gPreferences at start-up; tests install fakes of their own.
class OVPreferences {
public:
    virtual ~OVPreferences() = default;

    // Copy of the key's value; the empty value (HasValue false) when the key
    // is absent. The date-format service reads "PreferredDateOrder" (an
    // integer, 0 by default) through it.
    virtual FLLibrary::FLData Get(const std::string& key) = 0;

    // Stores the value under the key, saves the store and tells the key's
    // listeners.
    virtual void Set(const std::string& key, const FLLibrary::FLData& value) = 0;
};

// The one preferences store; null until the shell (or a test) installs one.
inline OVPreferences* gPreferences = nullptr;
