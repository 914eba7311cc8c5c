#pragma once

#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/FLData.h"

// The user's settings, as every floor reads them. The store that keeps them in
// "preferences.xml" belongs to the application shell and is installed behind
// gPreferences at start-up; tests install fakes of their own.
//
// Listeners register per key (AddListener, RemoveListener of the notifier
// base) and hear DidChange(store, key) after each Set of that key, so a
// document can follow "PreferredDateOrder" from its own floor. The owner they
// are handed is the OVPreferences object; when the store goes they hear
// ObjectDestroyed(store) once per key they are registered for.
class OVPreferences : public StringChangeNotifier {
public:
    OVPreferences() noexcept : StringChangeNotifier(this) {}
    ~OVPreferences() override = default;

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
