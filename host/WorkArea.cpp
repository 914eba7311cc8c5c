#include "host/WorkArea.h"

#include <algorithm>

#include <gtk/gtk.h>

namespace {

constexpr int kFirstWidth = 1280;
constexpr int kFirstHeight = 800;
// Of the work area, in each direction, in percent.
constexpr int kFirstShare = 80;

// Brings the window within its monitor's work area, resizing and moving it as little as it takes.
// `width` and `height` are its size, where GTK may not know it yet (0: ask GTK).
void FitInWorkArea(GtkWindow* window, int width = 0, int height = 0)
{
    const ScreenRect area = MonitorWorkArea(MonitorOf(window));
    if (area.width <= 0 || area.height <= 0)
        return;
    // GTK may grow a window after it is shown (a chooser to the size it last had): the window
    // manager's limit keeps every later size within the area too.
    GdkGeometry limit = {};
    limit.max_width = area.width;
    limit.max_height = area.height;
    gtk_window_set_geometry_hints(window, nullptr, &limit, GDK_HINT_MAX_SIZE);
    ScreenRect placed;
    gtk_window_get_position(window, &placed.x, &placed.y);
    gtk_window_get_size(window, &placed.width, &placed.height);
    if (width > 0 && height > 0) {
        placed.width = width;
        placed.height = height;
    }
    const ScreenRect fitted = FitInArea(placed, area);
    if (fitted.width != placed.width || fitted.height != placed.height)
        gtk_window_resize(window, fitted.width, fitted.height);
    if (fitted.x != placed.x || fitted.y != placed.y)
        gtk_window_move(window, fitted.x, fitted.y);
}

void OnMapped(GtkWidget* widget, gpointer)
{
    FitInWorkArea(GTK_WINDOW(widget));
}

// A window grown after it was shown keeps its corner, so its far edge may leave the area. Only a
// new size is fitted: a window the user moves stays where it is put.
gboolean OnConfigured(GtkWidget* widget, GdkEventConfigure* event, gpointer)
{
    const gpointer size = GINT_TO_POINTER((event->width << 16) | (event->height & 0xffff));
    if (!gtk_widget_get_mapped(widget) || g_object_get_data(G_OBJECT(widget), "orvel-fitted-size") == size)
        return FALSE;
    g_object_set_data(G_OBJECT(widget), "orvel-fitted-size", size);
    // The event's size: GTK takes it in only after this handler.
    FitInWorkArea(GTK_WINDOW(widget), event->width, event->height);
    return FALSE;
}

}  // namespace

ScreenRect FirstWindowRect(const ScreenRect& area, int minimumWidth, int minimumHeight)
{
    ScreenRect rect;
    rect.width = std::max(std::min(kFirstWidth, area.width * kFirstShare / 100), minimumWidth);
    rect.height = std::max(std::min(kFirstHeight, area.height * kFirstShare / 100), minimumHeight);
    rect.x = area.x + (area.width - rect.width) / 2;
    rect.y = area.y + (area.height - rect.height) / 2;
    return rect;
}

ScreenRect FitInArea(const ScreenRect& rect, const ScreenRect& area)
{
    ScreenRect fitted = rect;
    fitted.width = std::min(rect.width, area.width);
    fitted.height = std::min(rect.height, area.height);
    fitted.x = std::clamp(rect.x, area.x, area.x + area.width - fitted.width);
    fitted.y = std::clamp(rect.y, area.y, area.y + area.height - fitted.height);
    return fitted;
}

GdkMonitor* MonitorOf(GtkWindow* window)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GtkWindow* parent = gtk_window_get_transient_for(window);
    if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(parent ? parent : window)))
        return gdk_display_get_monitor_at_window(display, surface);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

ScreenRect MonitorWorkArea(GdkMonitor* monitor)
{
    ScreenRect area;
    if (!monitor)
        return area;
    GdkRectangle rectangle = {};
    gdk_monitor_get_workarea(monitor, &rectangle);
    area.x = rectangle.x;
    area.y = rectangle.y;
    area.width = rectangle.width;
    area.height = rectangle.height;
    return area;
}

void KeepInWorkArea(GtkWindow* window)
{
    // After the window's own handler: by then GTK has settled the size and place it would use.
    g_signal_connect_after(window, "map", G_CALLBACK(OnMapped), nullptr);
    g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigured), nullptr);
}
