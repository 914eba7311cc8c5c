/*
 * Hands addresses to the desktop and reports failure as false; a failed launch is also logged, a
 * failed reveal is not.
 */
#include "host/OVGTKShell.h"

#include <gio/gio.h>

bool OVGTKShell::LaunchUri(const std::string& uri)
{
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (!launched) {
        Log(std::string("Could not open ") + uri + ": " + (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
    return launched;
}

bool OVGTKShell::ShowItem(const std::string& uri)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr)
        return false;
    const gchar* items[] = {uri.c_str(), nullptr};
    GError* error = nullptr;
    // Blocks for at most 5000 ms. The "^as" part of the format takes the null-terminated array
    // above; the call consumes the floating parameters, so they need no unref.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // Drops just this reference; the session connection is shared.
    g_object_unref(bus);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}
