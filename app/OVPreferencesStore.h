#pragma once

#include <string>

#include "foundation/DictionaryFile.h"
#include "foundation/FLData.h"
#include "foundation/OVPreferences.h"

// The program's preferences store: the values live in a dictionary file,
// "preferences.xml" in the application-data folder, written whole on every Set
// and once at construction, after the missing defaults have been added. The
// listener registry is the abstract OVPreferences' own.
class OVPreferencesStore : public OVPreferences {
public:
    // Reads `appDataDirectory` + "/preferences.xml" (a missing or damaged file
    // gives an empty store), adds the missing defaults and saves the file.
    // The program passes PlatformServices::GetAppDataDirectory.
    explicit OVPreferencesStore(const std::string& appDataDirectory);
    // Tells the listeners first, while the values can still be read; the file
    // is not written again.
    ~OVPreferencesStore() override;
    OVPreferencesStore(const OVPreferencesStore&) = delete;
    OVPreferencesStore& operator=(const OVPreferencesStore&) = delete;

    FLLibrary::FLData Get(const std::string& key) override;
    // Stores, saves the whole file, then tells the key's listeners. A failed
    // save is not reported: the value stays in memory for the rest of the run
    // and the last good file stays on disk.
    void Set(const std::string& key, const FLLibrary::FLData& value) override;

    // Adds every missing key of the defaults table (no listener is told; a
    // present key keeps its value whatever its type), then saves the file.
    void EnsureDefaults();

private:
    DictionaryFile values;
    std::string filePath;
};
