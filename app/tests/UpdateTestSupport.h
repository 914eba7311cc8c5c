#pragma once

// What the update tests share: a request manager that answers when the test says so, a signer
// with a key pair of its own, platform services whose application data lies in a folder of the
// test's, and an https server that offers a package dpkg-deb built.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "app/OVGTKUpdateManager.h"
#include "app/tests/LoopbackServer.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/OVHttpManager.h"
#include "foundation/tests/DebPackageTestSupport.h"

namespace update_test {

// Installed as gHttpManager while it lives. Requests wait until the test completes them.
class FakeHttpManager : public OVHttpManager {
public:
    struct Request {
        std::string id;
        std::string url;
        std::string filePath;  // empty for a text request
        bool httpsOnly = false;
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

// Loopback servers on the main loop, all answering alike: the update server over https, the same
// over plain http, another https origin (another port), and a port that answers both https and
// plain http. They serve the feed (feedVersion, 2.4.0 unless changed), the notes, a package of
// 2.4.0 with 2 MB of data built by dpkg-deb and signed by the signer, the redirects the test adds
// (path to Location), and 404 for anything else.
class UpdateServer {
public:
    UpdateServer(const Signer& signer, std::string notes) : notes(std::move(notes))
    {
        deb_test::Package made;
        made.version = "2.4.0";
        made.payload.resize(2 * 1024 * 1024);
        for (size_t i = 0; i < made.payload.size(); ++i)
            made.payload[i] = static_cast<char>((i * 31 + i / 977) & 0xFF);
        package = deb_test::Bytes(made);
        signature = signer.Sign(package);
        server = ListenOnLoopback(Handle, this, port, true);
        plainServer = ListenOnLoopback(Handle, this, plainPort);
        otherServer = ListenOnLoopback(Handle, this, otherPort, true);
        sharedPort = std::make_unique<TwoProtocolPort>(Handle, this);
    }
    ~UpdateServer()
    {
        for (SoupServer* each : {server, plainServer, otherServer}) {
            soup_server_disconnect(each);
            g_object_unref(each);
        }
    }

    std::string Url(const std::string& path) const { return LoopbackUrl(port, path, true); }
    std::string PlainUrl(const std::string& path) const { return LoopbackUrl(plainPort, path); }
    std::string OtherOriginUrl(const std::string& path) const { return LoopbackUrl(otherPort, path, true); }
    // On the port that answers both protocols.
    std::string SharedPortUrl(const std::string& path, bool https) const
    {
        return LoopbackUrl(sharedPort->Port(), path, https);
    }

    std::string notes;
    std::string package;
    std::string signature;
    std::string feedVersion = "2.4.0";
    // Where the feed sends the download: packagePath on this server unless downloadUrl is set.
    std::string packagePath = "/package.deb";
    std::string downloadUrl;
    // Where the feed sends for the notes: "/notes.html" on this server unless set.
    std::string notesUrl;
    std::map<std::string, std::string> redirects;

private:
    static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data)
    {
        auto* self = static_cast<UpdateServer*>(data);
        const std::string route = path;
        std::string body;
        const char* type = "text/html";
        if (route == "/release/OrvelTimeline2_linux_appcast.xml") {
            const std::string download = self->downloadUrl.empty() ? self->Url(self->packagePath) : self->downloadUrl;
            const std::string notesAt = self->notesUrl.empty() ? self->Url("/notes.html") : self->notesUrl;
            body = Feed(self->feedVersion, notesAt, download, self->signature);
            type = "application/xml";
        } else if (route == "/notes.html") {
            body = self->notes;
        } else if (route == "/package.deb") {
            body = self->package;
            type = "application/vnd.debian.binary-package";
        } else if (auto redirect = self->redirects.find(route); redirect != self->redirects.end()) {
            soup_server_message_set_redirect(message, 302, redirect->second.c_str());
            return;
        } else {
            soup_server_message_set_status(message, 404, nullptr);
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, "missing", 7);
            return;
        }
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
    }

    SoupServer* server = nullptr;
    SoupServer* plainServer = nullptr;
    SoupServer* otherServer = nullptr;
    std::unique_ptr<TwoProtocolPort> sharedPort;
    int port = 0;
    int plainPort = 0;
    int otherPort = 0;
};

// Runs the main loop until the condition holds; false after the limit.
template <typename Condition>
bool RunUntil(Condition condition)
{
    return LoopbackTest::RunUntil(condition, std::chrono::seconds(30));
}

// Runs the main loop until the manager neither checks nor downloads; false after the limit.
inline bool RunUntilSettled(const OVGTKUpdateManager& manager)
{
    return RunUntil([&] {
        return manager.GetState() != OVUpdateState::Checking && manager.GetState() != OVUpdateState::Downloading;
    });
}

}  // namespace update_test
