#pragma once

// Where the program's windows go on the screen: the document window's first place, a saved place
// kept on a monitor, and every dialog kept within the work area of its parent's monitor (a file
// chooser taller than a 768-pixel screen hides its Name field and its buttons).

typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkWindow GtkWindow;

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The document window's first place when none was saved: 1280 x 800, or 80 % of the work area in
// each direction where that is smaller, but never below the minimum (which the caller has already
// kept within the area); centred on the area.
ScreenRect FirstWindowRect(const ScreenRect& area, int minimumWidth, int minimumHeight);

// `rect` made no larger than `area` and moved as little as it takes to lie within it.
ScreenRect FitInArea(const ScreenRect& rect, const ScreenRect& area);

// The monitor a window is shown on: its parent's when it is transient for one, else the one
// under its own place; before it has a place, the primary (or the first) monitor.
GdkMonitor* MonitorOf(GtkWindow* window);

// The monitor's work area (the whole monitor where the desktop names none); empty without one.
ScreenRect MonitorWorkArea(GdkMonitor* monitor);

// Each time the window is mapped, shrinks and moves it into the work area of the monitor of the
// window it is transient for (without one, of the monitor it would appear on).
void KeepInWorkArea(GtkWindow* window);
