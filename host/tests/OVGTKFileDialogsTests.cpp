// The file dialogs as GtkFileChooserDialogs under Xvfb, driven from the main loop the dialog runs:
// a project file is answered as picked, a package folder as soon as the user opens it; every
// chooser is titled for what it does and lies within the screen.

#include "host/OVGTKFileDialogs.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "host/tests/HostTestSupport.h"
#include "host/tests/SmallScreen.h"

namespace fs = std::filesystem;

namespace {

const FileTypeList kProjectTypes = {{"Scrivener Project", "*.scriv;*.scrivx"}};

// The file chooser dialog on screen now, or null.
GtkFileChooser* OpenChooser()
{
    GtkFileChooser* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_FILE_CHOOSER(item->data);
    }
    g_list_free(toplevels);
    return found;
}

// Steps played against the open chooser, one per main-loop turn; a step returns false to be
// tried again on the next turn (the chooser loads folders in the background).
struct Player {
    std::vector<std::function<bool(GtkFileChooser*)>> steps;
    size_t next = 0;
    int turnsAfterSteps = 0;
    std::vector<std::string> filters;
};

gboolean PlayNext(gpointer data)
{
    auto* player = static_cast<Player*>(data);
    GtkFileChooser* chooser = OpenChooser();
    if (!chooser)
        return G_SOURCE_CONTINUE;
    if (player->filters.empty()) {
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        for (GSList* item = filters; item; item = item->next)
            player->filters.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
        g_slist_free(filters);
    }
    if (player->next < player->steps.size()) {
        if (player->steps[player->next](chooser))
            ++player->next;
        return G_SOURCE_CONTINUE;
    }
    // Every step played and the dialog still open: it missed what it should have caught, so it is
    // cancelled rather than left waiting (the test then fails on the empty answer).
    if (++player->turnsAfterSteps > 500)
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    return G_SOURCE_CONTINUE;
}

std::string RunChooser(Player& player)
{
    g_timeout_add(20, PlayNext, &player);
    OVGTKFileDialogs dialogs;
    const std::string path = dialogs.ShowOpenProject(kProjectTypes, "Scrivener Project");
    g_source_remove_by_user_data(&player);
    return path;
}

class GTKFileDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-chooser-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        fs::create_directories(folder + "/Novel.scriv/Files");
        std::ofstream(folder + "/Novel.scriv/Novel.scrivx") << "<ScrivenerProject/>";
        fs::create_directories(folder + "/Loose");
        std::ofstream(folder + "/Loose/Draft.scrivx") << "<ScrivenerProject/>";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string folder;
};

}  // namespace

// Opening the package folder in the dialog chooses it, without a click on Open.
TEST_F(GTKFileDialogsTest, OpeningAPackageFolderChoosesIt)
{
    Player player;
    const std::string package = folder + "/Novel.scriv";
    player.steps.push_back([&](GtkFileChooser* chooser) {
        gtk_file_chooser_set_current_folder(chooser, package.c_str());
        return true;
    });
    EXPECT_EQ(RunChooser(player), package);
    EXPECT_EQ(player.filters, std::vector<std::string>{"Scrivener Project"});
}

// A project file picked in an ordinary folder is answered as it stands; Cancel answers nothing.
TEST_F(GTKFileDialogsTest, APickedProjectFileIsAnsweredAndCancelGivesNothing)
{
    const std::string file = folder + "/Loose/Draft.scrivx";
    Player picked;
    picked.steps.push_back([&](GtkFileChooser* chooser) {
        gtk_file_chooser_set_filename(chooser, file.c_str());
        return true;
    });
    picked.steps.push_back([&](GtkFileChooser* chooser) {
        gchar* selected = gtk_file_chooser_get_filename(chooser);
        const bool ready = selected && file == selected;
        g_free(selected);
        if (ready)
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        return ready;
    });
    EXPECT_EQ(RunChooser(picked), file);

    Player cancelled;
    cancelled.steps.push_back([&](GtkFileChooser* chooser) {
        gtk_file_chooser_set_current_folder(chooser, (folder + "/Loose").c_str());
        return true;
    });
    cancelled.steps.push_back([&](GtkFileChooser* chooser) {
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        return true;
    });
    EXPECT_EQ(RunChooser(cancelled), "");
}

// On a 1366 x 768 screen, over a document window of 1092 x 732 in its middle, each chooser is titled
// for what it does and lies wholly on the screen (GTK made the save chooser 822 pixels high, its
// Name field and buttons below the screen's edge).
TEST_F(GTKFileDialogsTest, EachChooserIsTitledAndLiesWithinTheScreen)
{
    SmallScreen screen("1366x768x24");
    ASSERT_TRUE(screen.IsOpen()) << "no second X server";
    GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(parent), 1092, 732);
    gtk_window_move(GTK_WINDOW(parent), 137, 18);
    gtk_widget_show(parent);
    ASSERT_TRUE(RunMainLoopUntil([&] { return gtk_widget_get_mapped(parent); }, 5000));
    OVGTKFileDialogs dialogs(parent);
    const FileTypeList types = {{"Orvel Timeline 2", "*.orvelzip"}};

    struct Case {
        const char* title;
        std::function<std::string()> show;
        // Grown past the screen once shown, as GTK grows a chooser to the size it last had, which
        // it may do after the chooser is on the screen.
        bool grownAfterShown;
    };
    const Case cases[] = {
        {"Open", [&] { return dialogs.ShowOpen(types, types.front().label); }, false},
        {"Save As", [&] { return dialogs.ShowSave(types, types.front().label); }, false},
        {"Export", [&] { return dialogs.ShowExport(types, types.front().label); }, false},
        {"Choose a Folder", [&] { return dialogs.ShowFolder(); }, false},
        {"Open", [&] { return dialogs.ShowOpenProject(kProjectTypes, "Scrivener Project"); }, false},
        {"Save As", [&] { return dialogs.ShowSave(types, types.front().label); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.grownAfterShown ? ", grown after shown" : ""));
        std::string title;
        GdkRectangle frame = {};
        Player player;
        // Once mapped and still for a quarter of a second: GTK places and sizes it after mapping.
        gint64 since = 0;
        GdkRectangle last = {};
        const auto settled = [&](GtkFileChooser* chooser) {
            GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(chooser));
            if (!gtk_widget_get_mapped(GTK_WIDGET(chooser)) || !surface)
                return false;
            GdkRectangle now = {};
            gdk_window_get_frame_extents(surface, &now);
            if (since == 0 || now.x != last.x || now.y != last.y || now.width != last.width ||
                now.height != last.height) {
                last = now;
                since = g_get_monotonic_time();
                return false;
            }
            return g_get_monotonic_time() - since >= 250 * 1000;
        };
        if (c.grownAfterShown) {
            player.steps.push_back(settled);
            player.steps.push_back([&](GtkFileChooser* chooser) {
                gtk_window_resize(GTK_WINDOW(chooser), 1600, 1000);
                since = 0;
                return true;
            });
        }
        player.steps.push_back([&](GtkFileChooser* chooser) {
            if (!settled(chooser))
                return false;
            // Without a title of its own, the window manager shows the program's name.
            const char* own = gtk_window_get_title(GTK_WINDOW(chooser));
            title = own ? own : "";
            frame = last;
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            return true;
        });
        g_timeout_add(20, PlayNext, &player);
        EXPECT_EQ(c.show(), "");
        g_source_remove_by_user_data(&player);
        EXPECT_EQ(title, c.title);
        EXPECT_GE(frame.x, 0);
        EXPECT_GE(frame.y, 0);
        EXPECT_GT(frame.height, 0);
        EXPECT_LE(frame.x + frame.width, 1366);
        EXPECT_LE(frame.y + frame.height, 768) << "the chooser is " << frame.height << " high at " << frame.y;
    }
    gtk_widget_destroy(parent);
}
