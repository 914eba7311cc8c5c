#include "app/tests/LoopbackServer.h"

#include <gtest/gtest.h>

namespace {

// The authority and the server's certificate and key (fixtures/tls/make_certificates.sh).
std::string TlsFixture(const char* name)
{
    return std::string(ORVEL_SOURCE_DIR) + "/app/tests/fixtures/tls/" + name;
}

}  // namespace

SoupServer* ListenOnLoopback(SoupServerCallback handler, gpointer data, int& port, bool https)
{
    GError* error = nullptr;
    GTlsCertificate* certificate = nullptr;
    if (https) {
        certificate = g_tls_certificate_new_from_files(TlsFixture("server.pem").c_str(),
                                                       TlsFixture("server.key").c_str(), &error);
        if (certificate == nullptr) {
            ADD_FAILURE() << "no certificate: " << error->message;
            g_clear_error(&error);
        }
    }
    SoupServer* server = soup_server_new("tls-certificate", certificate, nullptr);
    if (certificate != nullptr)
        g_object_unref(certificate);
    soup_server_add_handler(server, nullptr, handler, data, nullptr);
    const auto options =
        static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY | (https ? SOUP_SERVER_LISTEN_HTTPS : 0));
    if (!soup_server_listen_local(server, 0, options, &error)) {
        ADD_FAILURE() << "cannot listen: " << error->message;
        g_error_free(error);
        return server;
    }
    GSList* uris = soup_server_get_uris(server);
    port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return server;
}

std::string LoopbackUrl(int port, const std::string& path, bool https)
{
    return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
}

std::string TestAuthorityFile()
{
    return TlsFixture("authority.pem");
}
