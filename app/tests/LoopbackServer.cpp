/*
 * Serves HTTP on the loopback interface for tests, in two ways. ListenOnLoopback lets libsoup
 * listen itself, with one protocol on the port. TwoProtocolPort accepts with a GSocketService, and
 * a connection then passes through OnIncoming, OnFirstByte and, for TLS, OnHandshake, before
 * HandOver gives it to a soup server that has no listening socket. A PendingConnection on the heap
 * carries the state along, and the step that ends the path deletes it. The callbacks run on the
 * default main context, so the test must keep iterating it.
 */
#include "app/tests/LoopbackServer.h"

#include <sys/socket.h>

#include <memory>

#include <gtest/gtest.h>

namespace {

// The authority and the server's certificate and key (fixtures/tls/make_certificates.sh).
std::string TlsFixture(const char* name)
{
    return std::string(ORVEL_SOURCE_DIR) + "/app/tests/fixtures/tls/" + name;
}

// The first byte of a TLS connection: a handshake record.
constexpr char kTlsHandshakeRecord = 22;

// A connection waiting for its first byte, then for its handshake. It holds what it needs, so
// that it may end after its port has gone; then it is only closed.
struct PendingConnection {
    std::shared_ptr<bool> portAlive;
    SoupServer* server = nullptr;
    // Null when the port could not read its certificate.
    GTlsCertificate* certificate = nullptr;
    GSocketConnection* connection = nullptr;
    // Null until the first byte has shown a TLS client.
    GIOStream* tls = nullptr;

    // Drops the references this object owns; g_clear_object passes over null, so a connection that
    // never got as far as TLS needs no case of its own.
    ~PendingConnection()
    {
        g_clear_object(&tls);
        g_clear_object(&connection);
        g_clear_object(&certificate);
        g_clear_object(&server);
    }
};

void HandOver(PendingConnection& pending, GIOStream* stream)
{
    // The server object is still held here, but the handler's data may have gone with the port, so
    // no request may reach the handler any more.
    if (!*pending.portAlive)
        return;
    GSocketAddress* local = g_socket_connection_get_local_address(pending.connection, nullptr);
    GSocketAddress* remote = g_socket_connection_get_remote_address(pending.connection, nullptr);
    GError* error = nullptr;
    if (!soup_server_accept_iostream(pending.server, stream, local, remote, &error)) {
        ADD_FAILURE() << "cannot accept a connection: " << error->message;
        g_error_free(error);
    }
    g_clear_object(&local);
    g_clear_object(&remote);
}

void OnHandshake(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes back the ownership that OnFirstByte released, so the connection is freed whether or
    // not the handshake succeeded.
    std::unique_ptr<PendingConnection> pending(static_cast<PendingConnection*>(data));
    // A client that does not trust the test's authority breaks the handshake off: nothing to serve.
    if (g_tls_connection_handshake_finish(G_TLS_CONNECTION(source), result, nullptr))
        HandOver(*pending, pending->tls);
}

// Runs once for a connection. Every path returns G_SOURCE_REMOVE, because the data is deleted or
// passed on by then and a second call would use a dead pointer.
gboolean OnFirstByte(GSocket* socket, GIOCondition, gpointer data)
{
    std::unique_ptr<PendingConnection> pending(static_cast<PendingConnection*>(data));
    char first = 0;
    // Peeking leaves the byte in the socket, so the TLS layer or the HTTP parser still reads the
    // stream from its start. A result of 0 (the client closed) or -1 drops the connection. A plain
    // "GET" begins with 71, not 22.
    if (::recv(g_socket_get_fd(socket), &first, 1, MSG_PEEK) != 1)
        return G_SOURCE_REMOVE;
    if (first != kTlsHandshakeRecord) {
        HandOver(*pending, G_IO_STREAM(pending->connection));
        return G_SOURCE_REMOVE;
    }
    GError* error = nullptr;
    pending->tls = g_tls_server_connection_new(G_IO_STREAM(pending->connection), pending->certificate, &error);
    if (pending->tls == nullptr) {
        ADD_FAILURE() << "no TLS connection: " << error->message;
        g_error_free(error);
        return G_SOURCE_REMOVE;
    }
    // Read before the call below, since release() empties `pending` and the order in which
    // arguments are evaluated is unspecified.
    GTlsConnection* tls = G_TLS_CONNECTION(pending->tls);
    g_tls_connection_handshake_async(tls, G_PRIORITY_DEFAULT, nullptr, OnHandshake, pending.release());
    return G_SOURCE_REMOVE;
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
    // The server's property holds a reference of its own.
    if (certificate != nullptr)
        g_object_unref(certificate);
    // A null path makes the handler answer for every path.
    soup_server_add_handler(server, nullptr, handler, data, nullptr);
    const auto options =
        static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY | (https ? SOUP_SERVER_LISTEN_HTTPS : 0));
    // Port 0 lets the system choose a free port, so tests running side by side do not collide; the
    // number is then read back from the server's address.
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
    // Nothing is put between port and path, so the path must begin with a slash.
    return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
}

std::string TestAuthorityFile()
{
    return TlsFixture("authority.pem");
}

TwoProtocolPort::TwoProtocolPort(SoupServerCallback handler, gpointer data)
    : server(soup_server_new(nullptr, nullptr)), service(g_socket_service_new())
{
    soup_server_add_handler(server, nullptr, handler, data, nullptr);
    GError* error = nullptr;
    certificate =
        g_tls_certificate_new_from_files(TlsFixture("server.pem").c_str(), TlsFixture("server.key").c_str(), &error);
    if (certificate == nullptr) {
        ADD_FAILURE() << "no certificate: " << error->message;
        g_clear_error(&error);
    }
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    if (g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                      nullptr, &bound, &error)) {
        // The request was for port 0, so only the bound address tells the real number.
        port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
    } else {
        ADD_FAILURE() << "cannot listen: " << error->message;
        g_clear_error(&error);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    // Connected before the service starts, so no connection is accepted without a handler.
    g_signal_connect(service, "incoming", G_CALLBACK(OnIncoming), this);
    g_socket_service_start(service);
}

TwoProtocolPort::~TwoProtocolPort()
{
    *alive = false;
    // The flag is cleared first. Connections still waiting hold their own references and find it
    // false when their callback comes.
    g_socket_service_stop(service);
    g_socket_listener_close(G_SOCKET_LISTENER(service));
    g_object_unref(service);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_clear_object(&certificate);
}

gboolean TwoProtocolPort::OnIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data)
{
    auto* self = static_cast<TwoProtocolPort*>(data);
    auto* pending = new PendingConnection;
    pending->portAlive = self->alive;
    pending->server = SOUP_SERVER(g_object_ref(self->server));
    pending->certificate = self->certificate ? G_TLS_CERTIFICATE(g_object_ref(self->certificate)) : nullptr;
    // The service drops its reference after this handler, while the wait for the first byte goes
    // on.
    pending->connection = G_SOCKET_CONNECTION(g_object_ref(connection));
    // Waits on the main loop for the client's first byte; the client may run on this same loop.
    GSource* source = g_socket_create_source(g_socket_connection_get_socket(connection), G_IO_IN, nullptr);
    g_source_set_callback(source, G_SOURCE_FUNC(OnFirstByte), pending, nullptr);
    g_source_attach(source, nullptr);
    // The main context keeps the attached source alive until its callback removes it.
    g_source_unref(source);
    return TRUE;
}
