#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class XmlDocument;

// Where an update stands; the controller reacts to every change.
enum class OVUpdateState : int32_t {
    Idle = 0,             // nothing under way (initial, and after a cancel)
    CheckFailed = 1,      // the feed request did not answer with status 200
    FeedInvalid = 2,      // the feed cannot be read
    DownloadFailed = 3,   // the download failed, or the file failed its check
    UpToDate = 4,         // the feed's version is not newer than the program's
    Checking = 5,         // the feed or the release notes are being fetched
    UpdateAvailable = 6,  // a newer version and its release notes are known
    Downloading = 7,      // the package is being downloaded
    ReadyToInstall = 8,   // the package is in place as "updateReady.deb"
};

// Finds out whether a newer version of the program exists and fetches it: reads the update
// feed, compares its version with the program's, fetches the release notes, downloads the
// package into the application data's "Updates" folder and keeps it, as "updateReady.deb",
// only when the maker's signature over its SHA-256 digest holds and the package's own control
// data names the version the feed offered. The feed, the release notes and the package are
// fetched over https only. Requests go through gHttpManager, files through gPlatformServices; every callback
// arrives on the UI thread.
class OVGTKUpdateManager {
public:
    using StateCallback = std::function<void()>;

    // The program's feed address and the maker's Ed25519 public key (base64 of its 32 bytes).
    static const char* const kAppcastUrl;
    static const char* const kPublicKey;
    static constexpr const char* kReadyFileName = "updateReady.deb";

    OVGTKUpdateManager(std::string appcastUrl, std::string publicKey);
    // Cancels a running check or download (without calling back: the owner is going too).
    ~OVGTKUpdateManager();
    OVGTKUpdateManager(const OVGTKUpdateManager&) = delete;
    OVGTKUpdateManager& operator=(const OVGTKUpdateManager&) = delete;

    // Always replaces the callback; starts a check only when none is under way and no update
    // is known (states below Checking).
    void CheckForUpdate(bool downloadWhenFound, StateCallback callback);
    void StartDownload();
    // Stops the last request, removes its file and goes back to Idle; nothing without one.
    void CancelDownload();

    OVUpdateState GetState() const { return state; }
    std::string GetReleaseNotes() const { return releaseNotes; }
    std::string GetUpgradeVersion() const { return upgradeVersion; }
    // The package's path once it is ready to install, else empty.
    std::string GetInstallerPath() const;
    int GetDownloadProgress() const { return downloadPercent; }

    // The version's three numbers; false unless the text is exactly three decimal numbers
    // within 32 bits separated by ".", white space around the whole allowed.
    static bool ParseVersion(const std::string& text, std::vector<int32_t>& parts);
    // Whether the file's SHA-256 digest carries a valid Ed25519 signature (base64 text) of the
    // key (base64 of its 32 bytes).
    static bool VerifySignature(const std::string& path, const std::string& signature, const std::string& publicKey);
    // Whether the version in the control data of the package at path equals `offered` and is
    // newer than `running`, by Debian's ordering of versions. False for a file that is no
    // readable package, and for a version any of the three texts cannot be read as.
    static bool PackageCarriesVersion(const std::string& path, const std::string& offered, const std::string& running);

private:
    void OnAppcastReceived(bool success, const std::string& body);
    bool ParseAppcast(const XmlDocument& document);
    void OnReleaseNotesReceived(const std::string& body);
    void OnReleaseNotesForDownload(const std::string& body);
    void SetDownloadProgress(int percent);
    void OnDownloadFinished(bool success);
    // Sets the state and runs the callback.
    void Enter(OVUpdateState next);
    void Changed();

    OVUpdateState state = OVUpdateState::Idle;
    int downloadPercent = 0;
    bool downloadWhenFound = false;
    StateCallback stateChanged;
    std::string requestId;
    const std::string appcastUrl;
    const std::string publicKey;
    std::string installerPath;
    std::string releaseNotes;
    std::string upgradeVersion;
    std::vector<int32_t> upgradeVersionParts;
    std::string downloadUrl;
    std::string releaseNotesUrl;
    std::string downloadSignature;
};
