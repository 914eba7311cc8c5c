#pragma once

// What the update tests share: a request manager that answers when the test says so, a signer
// with a key pair of its own, and platform services whose application data lies in a folder
// of the test's.

#include <string>
#include <vector>

#include "foundation/OVGTKPlatformServices.h"
#include "foundation/OVHttpManager.h"

namespace update_test {

// Installed as gHttpManager while it lives. Requests wait until the test completes them.
class FakeHttpManager : public OVHttpManager {
public:
    struct Request {
        std::string id;
        std::string url;
        std::string filePath;  // empty for a text request
    };

    FakeHttpManager();
    ~FakeHttpManager() override;

    void Cancel(const std::string& id) override { cancelled.push_back(id); }

    // Ends the request: a download first writes `body` into its file (as the transport would,
    // whatever the status).
    void Complete(const std::string& id, int status, const std::string& body);
    void Progress(const std::string& id, int percent) { DispatchProgress(id, percent); }
    const Request& Last() const { return requests.back(); }

    std::vector<Request> requests;
    std::vector<std::string> cancelled;

protected:
    void StartRequest(const std::string& id, const OVHttpRequest& request) override;
    void StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath) override;

private:
    OVHttpManager* previous;
};

// An Ed25519 key pair made for the test; signs the SHA-256 digest of bytes as the maker does.
class Signer {
public:
    Signer();
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    // Base64 of the public key's 32 bytes.
    std::string PublicKey() const;
    // Base64 of the signature over the bytes' SHA-256 digest.
    std::string Sign(const std::string& bytes) const;

private:
    void* key = nullptr;
};

// Platform services whose application-data folder is `root` (made on demand); installed as
// gPlatformServices while they live.
class FolderPlatform : public OVGTKPlatformServices {
public:
    explicit FolderPlatform(std::string root);
    ~FolderPlatform() override;
    std::string GetAppDataDirectory() override;
    std::string GetAppDataPath(const std::string& name) override;

private:
    std::string root;
    PlatformServices* previous;
};

// A feed with the given version and addresses, as the maker's site serves it.
std::string Feed(const std::string& version, const std::string& notesUrl, const std::string& downloadUrl,
                 const std::string& signature);

// The entries of a folder, by name, sorted.
std::vector<std::string> Names(const std::string& folder);

}  // namespace update_test
