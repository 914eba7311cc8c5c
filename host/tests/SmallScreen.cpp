#include "host/tests/SmallScreen.h"

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

SmallScreen::SmallScreen(const std::string& size)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    // Made before the fork: the child only calls what is safe between fork and exec.
    const std::string fd = std::to_string(ready[1]);
    server = fork();
    if (server == 0) {
        // Dies with the test; writes its display number into the pipe once it accepts clients.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        // Without GLX: opening a display that has it loads the GL driver, and closing the display
        // unloads it again, leaving blocks the driver never freed in code the leak checker can no
        // longer name or suppress. Nothing shown on these screens needs GL.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp", "-extension",
               "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (number.empty())
        return;
    display = gdk_display_open((":" + number).c_str());
    if (display) {
        GdkDisplayManager* manager = gdk_display_manager_get();
        previous = gdk_display_manager_get_default_display(manager);
        gdk_display_manager_set_default_display(manager, display);
    }
}

SmallScreen::~SmallScreen()
{
    if (display) {
        // What the toolkit queued for this display (a tooltip query after a dialog went) runs
        // while it is open: run after the close, it would reach a connection that is gone.
        for (int turn = 0; turn < 1000 && g_main_context_pending(nullptr); ++turn)
            g_main_context_iteration(nullptr, FALSE);
        gdk_display_manager_set_default_display(gdk_display_manager_get(), previous);
        gdk_display_close(display);
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}
