#include "host/OVGTKWindowShell.h"

#include <gtk/gtk.h>

#include <algorithm>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace {

bool IsWayland(GtkWidget* widget)
{
#ifdef GDK_WINDOWING_WAYLAND
    return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget));
#else
    (void)widget;
    return false;
#endif
}

}  // namespace

OVGTKWindowShell::OVGTKWindowShell(const std::string& title)
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    g_signal_connect(window, "delete-event", G_CALLBACK(&OVGTKWindowShell::Deleted), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(&OVGTKWindowShell::FocusedIn), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(&OVGTKWindowShell::Configured), this);
    UpdateMinimumSize();
}

GdkMonitor* OVGTKWindowShell::Monitor() const
{
    GdkDisplay* display = gtk_widget_get_display(window);
    if (GdkWindow* surface = gtk_widget_get_window(window))
        return gdk_display_get_monitor_at_window(display, surface);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

void OVGTKWindowShell::UpdateMinimumSize()
{
    // On a screen whose work area is smaller than the minimum (a 768-pixel laptop screen with a
    // panel) the window would reach under the panel or off the screen, out of the user's reach.
    int width = kMinimumWidth;
    int height = kMinimumHeight;
    if (GdkMonitor* monitor = Monitor()) {
        GdkRectangle area = {};
        gdk_monitor_get_workarea(monitor, &area);
        if (area.width > 0 && area.height > 0) {
            width = std::min(width, area.width);
            height = std::min(height, area.height);
        }
    }
    if (width == minimumWidth && height == minimumHeight)
        return;
    minimumWidth = width;
    minimumHeight = height;
    GdkGeometry geometry = {};
    geometry.min_width = width;
    geometry.min_height = height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

int OVGTKWindowShell::Configured(GtkWidget*, void*, void* self)
{
    // The window may have moved to another monitor.
    static_cast<OVGTKWindowShell*>(self)->UpdateMinimumSize();
    return FALSE;
}

OVGTKWindowShell::~OVGTKWindowShell()
{
    g_signal_handlers_disconnect_by_data(window, this);
    if (!destroyed)
        gtk_widget_destroy(window);
    g_object_unref(window);
}

int OVGTKWindowShell::Deleted(GtkWidget*, void*, void* self)
{
    auto* shell = static_cast<OVGTKWindowShell*>(self);
    if (shell->closeHandler)
        shell->closeHandler();
    return TRUE;
}

int OVGTKWindowShell::FocusedIn(GtkWidget*, void*, void* self)
{
    auto* shell = static_cast<OVGTKWindowShell*>(self);
    if (shell->focusHandler)
        shell->focusHandler();
    // The window's own focus handling goes on.
    return FALSE;
}

GtkContainer* OVGTKWindowShell::GetContainer() const
{
    return GTK_CONTAINER(window);
}

void OVGTKWindowShell::SetTitle(const std::string& title)
{
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
}

void OVGTKWindowShell::Show()
{
    gtk_widget_show_all(window);
}

void OVGTKWindowShell::BringToFront()
{
    gtk_window_present(GTK_WINDOW(window));
}

void OVGTKWindowShell::Beep()
{
    // Follows the desktop's "gtk-error-bell" setting, as every other GTK program's bell does.
    gtk_widget_error_bell(window);
}

WindowShell::Placement OVGTKWindowShell::GetPlacement() const
{
    Placement placement;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    placement.state = gtk_window_is_maximized(GTK_WINDOW(window)) ? kMaximised : kNormal;
    placement.left = x;
    placement.top = y;
    placement.right = x + width;
    placement.bottom = y + height;
    return placement;
}

void OVGTKWindowShell::SetPlacement(const Placement& placement)
{
    const int width = placement.right - placement.left;
    const int height = placement.bottom - placement.top;
    if (width > 0 && height > 0)
        gtk_window_resize(GTK_WINDOW(window), width, height);
    if (!IsWayland(window))
        gtk_window_move(GTK_WINDOW(window), placement.left, placement.top);
    if (placement.state == kMaximised)
        gtk_window_maximize(GTK_WINDOW(window));
    else
        gtk_window_unmaximize(GTK_WINDOW(window));
}

void OVGTKWindowShell::Destroy()
{
    if (destroyed)
        return;
    destroyed = true;
    gtk_widget_destroy(window);
}
