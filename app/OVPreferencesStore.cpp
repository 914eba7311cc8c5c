#include "app/OVPreferencesStore.h"

namespace {

const std::string kFileName = "/preferences.xml";

struct Default {
    const char* key;
    FLLibrary::FLData value;
};

// Filled in when missing, in this order; the other keys stay absent until a
// window or a connector stores them.
const Default kDefaults[] = {
    {"AutoUpdateCheck", FLLibrary::FLData(true)},
    {"AutoUpdateDownload", FLLibrary::FLData(false)},
    {"DefaultSkin", FLLibrary::FLData("Dark")},
    {"DefaultFontSize", FLLibrary::FLData(100)},
    {"PasteIncludesDependencies", FLLibrary::FLData(true)},
    {"OpenLastUsedFileOnStartup", FLLibrary::FLData(true)},
    {"PreferredDateOrder", FLLibrary::FLData(0)},
};

}  // namespace

OVPreferencesStore::OVPreferencesStore(const std::string& appDataDirectory) : filePath(appDataDirectory + kFileName)
{
    values.LoadFromFile(filePath);
    EnsureDefaults();
}

OVPreferencesStore::~OVPreferencesStore()
{
    // Listeners may still ask for a value while they hear that the store goes;
    // the notifier base would tell them only after the values are gone.
    Shutdown();
}

FLLibrary::FLData OVPreferencesStore::Get(const std::string& key)
{
    return values.Get(key);
}

void OVPreferencesStore::Set(const std::string& key, const FLLibrary::FLData& value)
{
    values.Set(value, key);
    // Saved before anyone hears of it, so a listener that reads the file (or
    // a crash inside one) finds the new value there.
    values.SaveToFile(filePath);
    Notify(key);
}

void OVPreferencesStore::EnsureDefaults()
{
    for (const Default& entry : kDefaults) {
        if (!values.Contains(entry.key)) {
            values.Set(entry.value, entry.key);
        }
    }
    values.SaveToFile(filePath);
}
