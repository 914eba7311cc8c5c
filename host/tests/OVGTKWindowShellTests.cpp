// The document window's GtkWindow under Xvfb: its first size and place, its minimum size, a
// saved place kept on the screen, and the close button, Ctrl+W and the keyboard focus reaching
// the window's handlers.

#include "host/OVGTKWindowShell.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "host/tests/HostTestSupport.h"
#include "host/tests/SmallScreen.h"

namespace {

constexpr int kTimeout = 5000;

// Sends the window a key press as the display server would.
void PressKey(GtkWidget* window, guint keyval, guint state)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    GdkWindow* surface = gtk_widget_get_window(window);
    event->key.window = GDK_WINDOW(g_object_ref(surface));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(surface))));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Where the window settles once shown: x, y, width, height.
std::vector<int> SettledPlace(GtkWidget* window)
{
    std::vector<int> place(4, -1);
    gint64 since = g_get_monotonic_time();
    RunMainLoopUntil(
        [&] {
            std::vector<int> now(4);
            gtk_window_get_position(GTK_WINDOW(window), &now[0], &now[1]);
            gtk_window_get_size(GTK_WINDOW(window), &now[2], &now[3]);
            if (now != place) {
                place = now;
                since = g_get_monotonic_time();
            }
            return gtk_widget_get_mapped(window) && g_get_monotonic_time() - since > 500 * 1000;
        },
        kTimeout);
    return place;
}

// Sends the window an event as the display server would.
void Deliver(GtkWidget* window, GdkEventType type)
{
    GdkEvent* event = gdk_event_new(type);
    GdkWindow* surface = gtk_widget_get_window(window);
    if (type == GDK_FOCUS_CHANGE) {
        event->focus_change.window = GDK_WINDOW(g_object_ref(surface));
        event->focus_change.in = TRUE;
    } else {
        event->any.window = GDK_WINDOW(g_object_ref(surface));
    }
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(surface))));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The size the window settles at after asking for width x height.
std::pair<int, int> SettledSize(OVGTKWindowShell& shell, int width, int height)
{
    GtkWindow* window = GTK_WINDOW(shell.GetHandle());
    std::pair<int, int> before;
    gtk_window_get_size(window, &before.first, &before.second);
    shell.SetPlacement({WindowShell::kNormal, 10, 10, 10 + height, 10 + width});
    std::pair<int, int> size = before;
    // The size changes once the display server has answered, which on a loaded machine can take
    // far longer than a few loop turns, or even than half a second: wait until it has changed and
    // stood still for half a second, or stood unchanged for five (a size the window already had).
    gint64 since = g_get_monotonic_time();
    RunMainLoopUntil(
        [&] {
            std::pair<int, int> now;
            gtk_window_get_size(window, &now.first, &now.second);
            if (now != size) {
                size = now;
                since = g_get_monotonic_time();
            }
            const gint64 still = g_get_monotonic_time() - since;
            return still > (size != before ? 500 : 5000) * 1000;
        },
        4 * kTimeout);
    return size;
}

}  // namespace

TEST(GTKWindowShellTest, NeverSmallerThanTheMinimumAndNoUpperLimit)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    OVGTKWindowShell shell("Window shell test");
    shell.Show();
    ASSERT_TRUE(RunMainLoopUntil([&] { return gtk_widget_get_mapped(shell.GetHandle()); }, kTimeout));

    const std::pair<int, int> small = SettledSize(shell, 200, 100);
    EXPECT_EQ(small.first, 600);
    EXPECT_EQ(small.second, 732);
    const std::pair<int, int> narrow = SettledSize(shell, 300, 900);
    EXPECT_EQ(narrow.first, 600);
    EXPECT_EQ(narrow.second, 900);
    const std::pair<int, int> large = SettledSize(shell, 1000, 800);
    EXPECT_EQ(large.first, 1000);
    EXPECT_EQ(large.second, 800);
}

// A screen lower than the minimum, as a 768-pixel laptop screen less its panel: the window may
// be made as low as the work area, so all of it stays on the screen.
TEST(GTKWindowShellTest, OnAScreenLowerThanTheMinimumTheWindowFitsTheWorkArea)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    SmallScreen screen("1024x700x24");
    ASSERT_TRUE(screen.IsOpen()) << "no second X server";
    OVGTKWindowShell shell("Window shell test");
    shell.Show();
    ASSERT_TRUE(RunMainLoopUntil([&] { return gtk_widget_get_mapped(shell.GetHandle()); }, kTimeout));

    const std::pair<int, int> small = SettledSize(shell, 200, 100);
    EXPECT_EQ(small.first, 600);
    EXPECT_EQ(small.second, 700);
    const std::pair<int, int> wide = SettledSize(shell, 800, 650);
    EXPECT_EQ(wide.first, 800);
    EXPECT_EQ(wide.second, 700);
    shell.Destroy();
}

TEST(GTKWindowShellTest, CloseButtonAndFocusReachTheHandlersAndTheWindowStays)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    OVGTKWindowShell shell("Window shell test");
    int closes = 0;
    int focuses = 0;
    shell.SetCloseHandler([&] { ++closes; });
    shell.SetFocusHandler([&] { ++focuses; });
    shell.Show();
    ASSERT_TRUE(RunMainLoopUntil([&] { return gtk_widget_get_mapped(shell.GetHandle()); }, kTimeout));
    RunMainLoopUntil([] { return false; }, 100);
    const int focusesBefore = focuses;

    Deliver(shell.GetHandle(), GDK_FOCUS_CHANGE);
    EXPECT_EQ(focuses, focusesBefore + 1);
    Deliver(shell.GetHandle(), GDK_DELETE);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(gtk_widget_get_visible(shell.GetHandle())) << "the handler decides whether the window goes";

    shell.Destroy();
    EXPECT_FALSE(gtk_widget_get_visible(shell.GetHandle()));
}

// Without a saved place the window opens at 1280 x 800, or 80 % of the screen each way where that
// is smaller (but never below the minimum), in the middle of the screen. Placements saved on a
// larger screen, or on a monitor that has gone, are brought within the screen.
TEST(GTKWindowShellTest, FirstPlaceAndSavedPlacesStayOnTheScreen)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    struct Case {
        const char* screen;
        std::vector<int> first;  // x, y, width, height
        WindowShell::Placement saved;
        std::vector<int> restored;
    };
    const Case cases[] = {
        // 80 % of 1366 x 768 is 1092 x 614, less than the minimum height of 732.
        {"1366x768x24",
         {137, 18, 1092, 732},
         {.state = WindowShell::kNormal, .top = 900, .left = -200, .bottom = 2900, .right = 700},
         {0, 0, 900, 768}},
        {"1920x1080x24",
         {320, 140, 1280, 800},
         {.state = WindowShell::kNormal, .top = 1800, .left = 1600, .bottom = 2600, .right = 2500},
         {1020, 280, 900, 800}},
        // Lower than the minimum: the minimum is the screen's height.
        {"1024x600x24",
         {102, 0, 819, 600},
         {.state = WindowShell::kNormal, .top = 30, .left = 40, .bottom = 1030, .right = 740},
         {40, 0, 700, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        SmallScreen screen(c.screen);
        ASSERT_TRUE(screen.IsOpen()) << "no second X server";
        {
            OVGTKWindowShell shell("Window shell test");
            shell.Show();
            EXPECT_EQ(SettledPlace(shell.GetHandle()), c.first);
            shell.Destroy();
        }
        OVGTKWindowShell shell("Window shell test");
        shell.Show();
        SettledPlace(shell.GetHandle());
        shell.SetPlacement(c.saved);
        EXPECT_EQ(SettledPlace(shell.GetHandle()), c.restored);
        shell.Destroy();
    }
}

// Ctrl+W, in any letter case, reaches the close key's handler and nothing else does; the window
// stays for the handler to decide.
TEST(GTKWindowShellTest, CtrlWReachesTheCloseKeyHandler)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    OVGTKWindowShell shell("Window shell test");
    int presses = 0;
    shell.SetCloseKeyHandler([&] { ++presses; });
    shell.Show();
    ASSERT_TRUE(RunMainLoopUntil([&] { return gtk_widget_get_mapped(shell.GetHandle()); }, kTimeout));
    struct Case {
        const char* keys;
        guint keyval;
        guint state;
        int presses;
    };
    const Case cases[] = {
        {"Ctrl+W", GDK_KEY_w, GDK_CONTROL_MASK, 1},
        {"Ctrl+W with Caps Lock", GDK_KEY_W, GDK_CONTROL_MASK | GDK_LOCK_MASK, 1},
        {"W", GDK_KEY_w, 0, 0},
        {"Ctrl+Shift+W", GDK_KEY_W, GDK_CONTROL_MASK | GDK_SHIFT_MASK, 0},
        {"Ctrl+Alt+W", GDK_KEY_w, GDK_CONTROL_MASK | GDK_MOD1_MASK, 0},
        {"Ctrl+Q", GDK_KEY_q, GDK_CONTROL_MASK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        presses = 0;
        PressKey(shell.GetHandle(), c.keyval, c.state);
        EXPECT_EQ(presses, c.presses);
    }
    EXPECT_TRUE(gtk_widget_get_visible(shell.GetHandle()));
    shell.Destroy();
}
