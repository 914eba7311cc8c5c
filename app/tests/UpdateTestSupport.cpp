/*
 * Gives the update tests a network, a signing key and platform services they control. The fake
 * manager and the folder platform put themselves into global pointers when built and restore the
 * earlier value when destroyed, so nested ones must go in reverse order. Requests are only
 * recorded; their answers come when the test calls Complete. A signature made here goes into the
 * feed text as Base64.
 */
#include "app/tests/UpdateTestSupport.h"

#include <gnutls/abstract.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"

namespace update_test {

FakeHttpManager::FakeHttpManager() : previous(gHttpManager)
{
    gHttpManager = this;
}

FakeHttpManager::~FakeHttpManager()
{
    gHttpManager = previous;
}

void FakeHttpManager::StartRequest(const std::string& id, const OVHttpRequest& request)
{
    requests.push_back({id, request.url, {}, request.httpsOnly});
}

void FakeHttpManager::StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath)
{
    // The stored filePath is what later tells Complete that this request is a download.
    requests.push_back({id, request.url, filePath, request.httpsOnly});
    // The transport opens the file at the start; the folder must exist by then.
    std::ofstream(filePath, std::ios::binary);
}

void FakeHttpManager::Complete(const std::string& id, int status, const std::string& body)
{
    for (const Request& request : requests) {
        if (request.id == id && !request.filePath.empty()) {
            {
                // The inner block closes the stream, so the body has been handed to the file
                // before the completion is dispatched.
                std::ofstream out(request.filePath, std::ios::binary | std::ios::trunc);
                out << body;
            }
            DispatchCompletion(id, status, "application/octet-stream", {}, {});
            // The loop must end here: a handler that starts another request adds to requests,
            // which can invalidate the iteration.
            return;
        }
    }
    DispatchCompletion(id, status, "text/html", {}, body);
}

Signer::Signer()
{
    gnutls_privkey_t made = nullptr;
    EXPECT_GE(gnutls_privkey_init(&made), 0);
    EXPECT_GE(gnutls_privkey_generate(made, GNUTLS_PK_EDDSA_ED25519, 256, 0), 0);
    key = made;
}

Signer::~Signer()
{
    gnutls_privkey_deinit(static_cast<gnutls_privkey_t>(key));
}

std::string Signer::PublicKey() const
{
    gnutls_pubkey_t pub = nullptr;
    gnutls_pubkey_init(&pub);
    gnutls_pubkey_import_privkey(pub, static_cast<gnutls_privkey_t>(key), 0, 0);
    gnutls_ecc_curve_t curve;
    gnutls_datum_t x{};
    // For Ed25519 the x value alone holds the 32-byte key, so no y is asked for. GnuTLS allocates
    // x, which is freed once the Base64 text is made.
    EXPECT_GE(gnutls_pubkey_export_ecc_raw(pub, &curve, &x, nullptr), 0);
    std::string text = Base64Encode(std::string(reinterpret_cast<const char*>(x.data), x.size));
    gnutls_free(x.data);
    gnutls_pubkey_deinit(pub);
    return text;
}

std::string Signer::Sign(const std::string& bytes) const
{
    unsigned char digest[32];
    // The 32-byte digest, not the bytes themselves, is the message Ed25519 signs, so a verifier
    // has to hash the bytes first.
    gnutls_hash_fast(GNUTLS_DIG_SHA256, bytes.data(), bytes.size(), digest);
    gnutls_datum_t data{digest, sizeof digest};
    gnutls_datum_t signature{};
    EXPECT_GE(
        gnutls_privkey_sign_data2(static_cast<gnutls_privkey_t>(key), GNUTLS_SIGN_EDDSA_ED25519, 0, &data, &signature),
        0);
    std::string text = Base64Encode(std::string(reinterpret_cast<const char*>(signature.data), signature.size));
    gnutls_free(signature.data);
    return text;
}

FolderPlatform::FolderPlatform(std::string root) : root(std::move(root)), previous(gPlatformServices)
{
    gPlatformServices = this;
}

FolderPlatform::~FolderPlatform()
{
    gPlatformServices = previous;
}

std::string FolderPlatform::GetAppDataDirectory()
{
    CreateDirectories(root);
    return root;
}

std::string FolderPlatform::GetAppDataPath(const std::string& name)
{
    const std::string folder = root + "/" + name;
    CreateDirectories(folder);
    return folder;
}

std::string Feed(const std::string& version, const std::string& notesUrl, const std::string& downloadUrl,
                 const std::string& signature)
{
    // The values go in without XML escaping, so an address with an ampersand must arrive already
    // escaped.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Appcast>\n  <VersionNumber>" + version +
           "</VersionNumber>\n  <ReleaseNotesUrl>" + notesUrl + "</ReleaseNotesUrl>\n  <DownloadUrl>" + downloadUrl +
           "</DownloadUrl>\n  <DownloadSignature>" + signature + "</DownloadSignature>\n</Appcast>\n";
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that can't be opened gives an empty list rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace update_test
