#include "host/OVGTKWindowShell.h"

#include <gtk/gtk.h>

#include <algorithm>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "host/WorkArea.h"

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
    g_signal_connect(window, "key-press-event", G_CALLBACK(&OVGTKWindowShell::KeyPressed), this);
    UpdateMinimumSize();
    // Without a saved placement the window opens here; the minimum alone would leave a window too
    // narrow for the toolbar on any screen.
    const ScreenRect area = MonitorWorkArea(MonitorOf(GTK_WINDOW(window)));
    if (area.width > 0 && area.height > 0) {
        const ScreenRect first = FirstWindowRect(area, minimumWidth, minimumHeight);
        gtk_window_set_default_size(GTK_WINDOW(window), first.width, first.height);
        if (!IsWayland(window))
            gtk_window_move(GTK_WINDOW(window), first.x, first.y);
    }
}

void OVGTKWindowShell::UpdateMinimumSize()
{
    // On a screen whose work area is smaller than the minimum (a 768-pixel laptop screen with a
    // panel) the window would reach under the panel or off the screen, out of the user's reach.
    int width = kMinimumWidth;
    int height = kMinimumHeight;
    const ScreenRect area = MonitorWorkArea(MonitorOf(GTK_WINDOW(window)));
    if (area.width > 0 && area.height > 0) {
        width = std::min(width, area.width);
        height = std::min(height, area.height);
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

int OVGTKWindowShell::KeyPressed(GtkWidget*, GdkEventKey* event, void* self)
{
    // Ctrl+W as every other window of the desktop takes it; the page never sees it. Taken before
    // the page, so it works in a text field too, as the page's own close shortcut does.
    const auto modifiers = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    auto* shell = static_cast<OVGTKWindowShell*>(self);
    if (modifiers != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_w || !shell->closeKeyHandler)
        return FALSE;
    shell->closeKeyHandler();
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
    ScreenRect rect = {placement.left, placement.top, placement.right - placement.left,
                       placement.bottom - placement.top};
    // A place saved on a monitor that has gone, or a larger screen, would leave the window out of
    // reach: it goes onto the monitor nearest its middle, within that monitor's work area.
    GdkDisplay* display = gtk_widget_get_display(window);
    const ScreenRect area =
        MonitorWorkArea(gdk_display_get_monitor_at_point(display, rect.x + rect.width / 2, rect.y + rect.height / 2));
    if (rect.width > 0 && rect.height > 0 && area.width > 0 && area.height > 0)
        rect = FitInArea(rect, area);
    if (rect.width > 0 && rect.height > 0)
        gtk_window_resize(GTK_WINDOW(window), rect.width, rect.height);
    if (!IsWayland(window))
        gtk_window_move(GTK_WINDOW(window), rect.x, rect.y);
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
