/*
 * Looks for a newer release, fetches its package and keeps it only after its signature and version
 * have been checked. CheckForUpdate requests the feed, ParseAppcast stores what it offers, and a
 * newer version leads to a request for the release notes. After those the chain either stops at
 * UpdateAvailable or goes on into StartDownload, whose result OnDownloadFinished verifies and
 * renames. Each step starts the next from an HTTP callback; state, requestId and installerPath
 * carry the position between them, and Changed tells the listener. StartDownload relies on the
 * address and signature that a parsed feed left behind.
 */
#include "app/OVGTKUpdateManager.h"

#include <gnutls/abstract.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <glib.h>

#include <array>
#include <charconv>
#include <fstream>

#include "foundation/DebPackageReader.h"
#include "foundation/DebianVersion.h"
#include "foundation/Guid.h"
#include "foundation/MakerSite.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVHttpManager.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

// Joined from two adjacent string literals at compile time, so ORVEL_MAKER_ORIGIN has to be a
// macro that expands to a literal.
const char* const OVGTKUpdateManager::kAppcastUrl = ORVEL_MAKER_ORIGIN "/release/OrvelTimeline2_linux_appcast.xml";
// Until the maker names its signing key this is one whose private half nobody holds, so no
// download is accepted; like the origin in MakerSite.h it is replaced when the maker releases.
const char* const OVGTKUpdateManager::kPublicKey = "xsW2D+y0RmKYRdBpyibVMOJP4zUKxuacpzaXPf8DYlQ=";

namespace {

// Sizes in raw bytes, after decoding. As padded base64 the key takes 44 characters and the
// signature 88.
constexpr size_t kEd25519KeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;
// The feed, the release notes and the package: the signature covers the package's bytes, not
// what the feed says of it, and the notes reach the user as the maker's words; none may come from
// anyone but the maker's site.
constexpr bool kHttpsOnly = true;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Text of white space alone gives an empty string: begin runs up to end and the second loop does
// not start.
std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Standard base64 with padding, nothing else: GLib's decoder skips characters it does not know,
// which would let a damaged text decode to something.
bool DecodeBase64Strict(const std::string& text, std::string& bytes)
{
    // Base64 comes in groups of four characters, so "Zg=" is refused here while "Zg==" goes on and
    // gives one byte.
    if (text.empty() || text.size() % 4 != 0)
        return false;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            ++padding;
            // Padding may stand in the last two places only: in eight characters, at index 6 or 7.
            if (i < text.size() - 2)
                return false;
            continue;
        }
        // A character after padding, as in "ab=c", is refused.
        if (padding > 0)
            return false;
        if (!g_ascii_isalnum(c) && c != '+' && c != '/')
            return false;
    }
    gsize length = 0;
    guchar* decoded = g_base64_decode(text.c_str(), &length);
    // Copied with its length, since decoded bytes may include zeros; GLib's buffer is then ours to
    // free.
    bytes.assign(reinterpret_cast<const char*>(decoded), length);
    g_free(decoded);
    return true;
}

// SHA-256 of the file, read in 64 KiB blocks so that a large package is not held in memory. The
// digest counts only when the result is true. The caller checks gPlatformServices first.
bool DigestFile(const std::string& path, std::array<unsigned char, 32>& digest)
{
    std::ifstream in = gPlatformServices->OpenInputFile(path);
    if (!in)
        return false;
    gnutls_hash_hd_t hash = nullptr;
    if (gnutls_hash_init(&hash, GNUTLS_DIG_SHA256) < 0)
        return false;
    std::array<char, 65536> buffer;
    bool ok = true;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually falls short and sets the stream's fail state, yet its bytes count:
        // 70000 bytes arrive as 65536 and then 4464.
        const std::streamsize got = in.gcount();
        if (got > 0 && gnutls_hash(hash, buffer.data(), static_cast<size_t>(got)) < 0)
            ok = false;
    }
    // The end of the file also stops the loop; only bad() tells a read error, which would leave a
    // digest of part of the file.
    if (in.bad())
        ok = false;
    // Writes the digest and frees the handle, so it has to run after a failure too.
    gnutls_hash_deinit(hash, digest.data());
    return ok;
}

}  // namespace

OVGTKUpdateManager::OVGTKUpdateManager(std::string appcastUrl, std::string publicKey)
    : appcastUrl(std::move(appcastUrl)), publicKey(std::move(publicKey))
{
}

OVGTKUpdateManager::~OVGTKUpdateManager()
{
    // Dropped first, because CancelDownload ends in Changed and would otherwise call a listener
    // during destruction.
    stateChanged = nullptr;
    // The callbacks of a running request hold this object's address, so the request must be
    // cancelled before the object goes.
    if ((state == OVUpdateState::Checking || state == OVUpdateState::Downloading) && !requestId.empty())
        CancelDownload();
}

void OVGTKUpdateManager::CheckForUpdate(bool downloadWhenFound, StateCallback callback)
{
    // Replaced even when no new check starts, so the latest caller hears the outcome of the one
    // under way.
    stateChanged = std::move(callback);
    // Depends on the declaration order of OVUpdateState: Checking and the states after it refuse a
    // new check.
    if (state >= OVUpdateState::Checking)
        return;
    if (!gHttpManager) {
        Enter(OVUpdateState::CheckFailed);
        return;
    }
    this->downloadWhenFound = downloadWhenFound;
    // Set without Changed, so the listener is not called for the start of a check.
    state = OVUpdateState::Checking;
    requestId = gHttpManager->SendRequest(
        appcastUrl, [this](bool success, const std::string& body) { OnAppcastReceived(success, body); }, kHttpsOnly);
}

void OVGTKUpdateManager::StartDownload()
{
    if (!gHttpManager) {
        Enter(OVUpdateState::DownloadFailed);
        return;
    }
    // A fresh name for each download, in the folder of the final file; the finished package gets
    // its fixed name only after the checks.
    installerPath = gPlatformServices->GetAppDataPath("Updates") + "/" + Guid::NewGuidString() + ".deb";
    state = OVUpdateState::Downloading;
    requestId = gHttpManager->DownloadFile(
        downloadUrl, installerPath, [this](bool success) { OnDownloadFinished(success); },
        [this](int percent) { SetDownloadProgress(percent); }, kHttpsOnly);
    // Reported after requestId is stored, so a listener that cancels at once finds the request.
    Changed();
}

// Serves the feed and release notes requests as well, since requestId holds whichever request was
// sent last.
void OVGTKUpdateManager::CancelDownload()
{
    if (requestId.empty())
        return;
    if (gHttpManager)
        gHttpManager->Cancel(requestId);
    requestId.clear();
    // A check cancelled before the first download has no file to remove.
    if (!installerPath.empty())
        gPlatformServices->Remove(installerPath);
    state = OVUpdateState::Idle;
    Changed();
}

std::string OVGTKUpdateManager::GetInstallerPath() const
{
    // installerPath is set as soon as a download starts, so the state decides whether it names a
    // verified package.
    return state == OVUpdateState::ReadyToInstall ? installerPath : std::string();
}

// Accepts exactly three decimal numbers, so "2.10.3" gives 2, 10, 3 while "2.10" is refused. On
// failure parts stays as it was.
bool OVGTKUpdateManager::ParseVersion(const std::string& text, std::vector<int32_t>& parts)
{
    const std::string version = Trimmed(text);
    const size_t end = version.size();
    std::vector<int32_t> read;
    size_t start = 0;
    while (true) {
        // The last piece runs to the end of the text. With "1.2." that piece starts at the end, is
        // empty and is refused.
        size_t dot = version.find('.', start);
        if (dot == std::string::npos)
            dot = end;
        const char* first = version.data() + start;
        const char* last = version.data() + dot;
        int32_t value = 0;
        // Digits only: no sign, no white space inside, nothing after the number.
        if (first == last || *first == '-' || *first == '+')
            return false;
        // A number beyond 32 bits, such as 2147483648, comes back as an error rather than wrapped.
        const auto [stop, error] = std::from_chars(first, last, value);
        if (error != std::errc() || stop != last)
            return false;
        read.push_back(value);
        if (dot == end)
            break;
        start = dot + 1;
    }
    if (read.size() != 3)
        return false;
    parts = std::move(read);
    return true;
}

// The signed message is the file's 32-byte SHA-256 digest, not the file itself, so a release has
// to be signed the same way. Any failure on the way counts as an invalid signature.
bool OVGTKUpdateManager::VerifySignature(const std::string& path, const std::string& signature,
                                         const std::string& publicKey)
{
    std::string signatureBytes;
    std::string keyBytes;
    // A feed written by hand may put the signature on a line of its own.
    if (!DecodeBase64Strict(Trimmed(signature), signatureBytes) || signatureBytes.size() != kEd25519SignatureSize)
        return false;
    if (!DecodeBase64Strict(publicKey, keyBytes) || keyBytes.size() != kEd25519KeySize)
        return false;
    std::array<unsigned char, 32> digest{};
    if (!gPlatformServices || !DigestFile(path, digest))
        return false;
    gnutls_pubkey_t key = nullptr;
    if (gnutls_pubkey_init(&key) < 0)
        return false;
    // An Ed25519 key has a single coordinate string: it goes in as x, and y must be null. The
    // datum only points into keyBytes, which has to outlive the import.
    gnutls_datum_t x{reinterpret_cast<unsigned char*>(keyBytes.data()), static_cast<unsigned int>(keyBytes.size())};
    bool valid = false;
    if (gnutls_pubkey_import_ecc_raw(key, GNUTLS_ECC_CURVE_ED25519, &x, nullptr) >= 0) {
        gnutls_datum_t data{digest.data(), static_cast<unsigned int>(digest.size())};
        gnutls_datum_t sig{reinterpret_cast<unsigned char*>(signatureBytes.data()),
                           static_cast<unsigned int>(signatureBytes.size())};
        valid = gnutls_pubkey_verify_data2(key, GNUTLS_SIGN_EDDSA_ED25519, 0, &data, &sig) >= 0;
    }
    gnutls_pubkey_deinit(key);
    return valid;
}

// Requires the version in the package's control file to equal the offered one and exceed the
// running one. With 2.3.0 running and 2.4.0 offered, a package of 2.2.0 or of 2.5.0 is refused.
bool OVGTKUpdateManager::PackageCarriesVersion(const std::string& path, const std::string& offered,
                                               const std::string& running)
{
    // Logs the reason and returns false, so that a failed check can return its result directly.
    const auto refuse = [](const std::string& why) {
        if (gSystemInfo)
            gSystemInfo->Log("The downloaded update is refused: " + why);
        return false;
    };
    std::string control;
    const DebPackageReader::Result read = DebPackageReader::ReadControlFile(path, control);
    if (read != DebPackageReader::Result::Ok)
        return refuse(DebPackageReader::Describe(read));
    std::string text;
    DebianVersion package;
    DebianVersion announced;
    DebianVersion own;
    if (!DebPackageReader::GetField(control, "Version", text) || !DebianVersion::Parse(text, package) ||
        !DebianVersion::Parse(offered, announced) || !DebianVersion::Parse(running, own))
        return refuse("its version cannot be read");
    // An older package the maker once signed, offered under a newer number, ends here.
    if (DebianVersion::Compare(package, announced) != 0 || DebianVersion::Compare(package, own) <= 0)
        return refuse("it is version " + text + ", offered as " + offered);
    return true;
}

void OVGTKUpdateManager::OnAppcastReceived(bool success, const std::string& body)
{
    if (!success) {
        Enter(OVUpdateState::CheckFailed);
        return;
    }
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(body, error);
    if (!document || !ParseAppcast(*document)) {
        Enter(OVUpdateState::FeedInvalid);
        return;
    }
    // Stays empty when the running version cannot be read; an empty list compares below three
    // numbers, so the offer then counts as newer.
    std::vector<int32_t> own;
    if (gSystemInfo)
        ParseVersion(gSystemInfo->GetAppVersion(), own);
    // Lexicographic over the three numbers: only a greater one is newer.
    if (upgradeVersionParts <= own) {
        Enter(OVUpdateState::UpToDate);
        return;
    }
    if (!gHttpManager) {
        Enter(OVUpdateState::CheckFailed);
    } else if (downloadWhenFound) {
        // The state remains Checking, and the new id lets CancelDownload reach this request. The
        // success flag is ignored: a failed fetch of the notes does not stop the update.
        requestId = gHttpManager->SendRequest(
            releaseNotesUrl, [this](bool, const std::string& notes) { OnReleaseNotesForDownload(notes); }, kHttpsOnly);
    } else {
        requestId = gHttpManager->SendRequest(
            releaseNotesUrl, [this](bool, const std::string& notes) { OnReleaseNotesReceived(notes); }, kHttpsOnly);
    }
}

bool OVGTKUpdateManager::ParseAppcast(const XmlDocument& document)
{
    const XmlElement* root = document.GetRoot();
    if (!root)
        return false;
    const XmlElement* version = root->FindChild("VersionNumber");
    const XmlElement* notes = root->FindChild("ReleaseNotesUrl");
    const XmlElement* download = root->FindChild("DownloadUrl");
    const XmlElement* signature = root->FindChild("DownloadSignature");
    // Checked before a member is written, so a feed lacking an element leaves the earlier offer
    // untouched.
    if (!version || !notes || !download || !signature)
        return false;
    // The text is kept for the comparison with the package, the parts for the comparison with the
    // running version.
    upgradeVersion = version->GetText();
    // A piece that is not a decimal number within 32 bits makes the feed unreadable, as a
    // wrong count of pieces does.
    if (!ParseVersion(upgradeVersion, upgradeVersionParts))
        return false;
    downloadUrl = download->GetText();
    releaseNotesUrl = notes->GetText();
    downloadSignature = signature->GetText();
    return true;
}

void OVGTKUpdateManager::OnReleaseNotesReceived(const std::string& body)
{
    releaseNotes = body;
    state = OVUpdateState::UpdateAvailable;
    Changed();
}

// Goes from Checking straight to Downloading, without passing through UpdateAvailable.
void OVGTKUpdateManager::OnReleaseNotesForDownload(const std::string& body)
{
    releaseNotes = body;
    StartDownload();
}

void OVGTKUpdateManager::SetDownloadProgress(int percent)
{
    // Progress arrives per block read, and many blocks of a large package fall on the same
    // percentage; only a change is reported.
    const bool differs = percent != downloadPercent;
    downloadPercent = percent;
    if (differs)
        Changed();
}

void OVGTKUpdateManager::OnDownloadFinished(bool success)
{
    // The package is run with administrator rights: one whose signature does not hold, or that
    // is not the version offered, is never kept.
    const std::string running = gSystemInfo ? gSystemInfo->GetAppVersion() : std::string();
    // The order matters: a failed download is not hashed, and the package is not parsed until its
    // signature holds.
    if (!success || !VerifySignature(installerPath, downloadSignature, publicKey) ||
        !PackageCarriesVersion(installerPath, upgradeVersion, running)) {
        gPlatformServices->Remove(installerPath);
        Enter(OVUpdateState::DownloadFailed);
        return;
    }
    const std::string target = gPlatformServices->GetAppDataPath("Updates") + "/" + kReadyFileName;
    // The fixed name leaves one ready package in the folder; an earlier one makes way before the
    // rename.
    gPlatformServices->Remove(target);
    if (!gPlatformServices->Rename(installerPath, target)) {
        gPlatformServices->Remove(installerPath);
        Enter(OVUpdateState::DownloadFailed);
        return;
    }
    // Updated before Changed, so a listener asking for the installer gets the final path.
    installerPath = target;
    state = OVUpdateState::ReadyToInstall;
    Changed();
}

void OVGTKUpdateManager::Enter(OVUpdateState next)
{
    state = next;
    Changed();
}

// The callers here make this their last step, so the listener may start a check or cancel from
// inside the callback.
void OVGTKUpdateManager::Changed()
{
    // A copy: the callback may replace itself (a check started from inside a message box).
    StateCallback callback = stateChanged;
    if (callback)
        callback();
}
