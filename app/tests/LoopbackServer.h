#pragma once

// A libsoup server for the shell's network tests: 127.0.0.1 at a free port, IPv4 only, answering
// through the handler on the test's main loop; plain http, or https with a certificate for
// 127.0.0.1 from the tests' own authority (fixtures/tls).

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <libsoup/soup.h>

// The listening server, or null after a test failure that says why; `port` is its port.
SoupServer* ListenOnLoopback(SoupServerCallback handler, gpointer data, int& port, bool https = false);

// "http://127.0.0.1:<port>" (or "https://") followed by the path.
std::string LoopbackUrl(int port, const std::string& path, bool https = false);

// The PEM file of the authority that certified the https server, for a request manager to trust
// in place of the system's authorities.
std::string TestAuthorityFile();

// One loopback port that answers https and plain http alike through the handler, as a site whose
// https port also speaks plain http: a redirect from https to http on the same host and port
// then reaches a server. Each connection is told apart by its first byte (a TLS handshake's
// record type, 22) and handed to a server that does not listen itself.
class TwoProtocolPort {
public:
    TwoProtocolPort(SoupServerCallback handler, gpointer data);
    ~TwoProtocolPort();
    TwoProtocolPort(const TwoProtocolPort&) = delete;
    TwoProtocolPort& operator=(const TwoProtocolPort&) = delete;

    int Port() const { return port; }

private:
    static gboolean OnIncoming(GSocketService* service, GSocketConnection* connection, GObject* source, gpointer data);

    SoupServer* server = nullptr;
    GSocketService* service = nullptr;
    GTlsCertificate* certificate = nullptr;
    int port = 0;
    // Shared with the connections still waiting, which outlive the port when it goes first.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

namespace LoopbackTest {

// Runs the main loop until the condition holds; false after the time limit.
template <typename Condition>
bool RunUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace LoopbackTest
