#pragma once

// What the update tests share: a request manager that answers when the test says so, a signer
// with a key pair of its own, and platform services whose application data lies in a folder
// of the test's.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "app/tests/LoopbackServer.h"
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

// A loopback server on the main loop: the feed (version 2.4.0), the notes, a 2 MB package signed
// by the signer, and 404 for anything else.
class UpdateServer {
public:
    UpdateServer(const Signer& signer, std::string notes) : notes(std::move(notes)), package(2 * 1024 * 1024, '\0')
    {
        for (size_t i = 0; i < package.size(); ++i)
            package[i] = static_cast<char>((i * 31 + i / 977) & 0xFF);
        signature = signer.Sign(package);
        server = ListenOnLoopback(Handle, this, port);
    }
    ~UpdateServer()
    {
        soup_server_disconnect(server);
        g_object_unref(server);
    }

    std::string Url(const std::string& path) const { return LoopbackUrl(port, path); }

    std::string notes;
    std::string package;
    std::string signature;
    std::string packagePath = "/package.deb";

private:
    static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data)
    {
        auto* self = static_cast<UpdateServer*>(data);
        const std::string route = path;
        std::string body;
        const char* type = "text/html";
        if (route == "/release/OrvelTimeline2_linux_appcast.xml") {
            body = Feed("2.4.0", self->Url("/notes.html"), self->Url(self->packagePath), self->signature);
            type = "application/xml";
        } else if (route == "/notes.html") {
            body = self->notes;
        } else if (route == "/package.deb") {
            body = self->package;
            type = "application/vnd.debian.binary-package";
        } else {
            soup_server_message_set_status(message, 404, nullptr);
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, "missing", 7);
            return;
        }
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
    }

    SoupServer* server = nullptr;
    int port = 0;
};

// Runs the main loop until the condition holds; false after the limit.
template <typename Condition>
bool RunUntil(Condition condition)
{
    return LoopbackTest::RunUntil(condition, std::chrono::seconds(30));
}

}  // namespace update_test
