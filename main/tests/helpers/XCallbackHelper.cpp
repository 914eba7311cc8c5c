// The program as it starts, plus one request: once it runs as the first instance it sends
// "get-version" to the application registered for "ulysses" through the x-callback-url manager,
// and writes every reply the request's handler gets as one line to the file that
// ORVEL_TEST_REPLY_LOG names: the request id, "success" or "error", then the reply's pairs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gio/gio.h>
#include <glib.h>

#include "main/GlobalObjects.h"
#include "main/Program.h"
#include "sync/XCallbackUrlManager.h"

namespace {

void WriteReply(const std::string& id, bool success, const XCallbackUrlManager::ReplyParameters& parameters)
{
    const char* path = std::getenv("ORVEL_TEST_REPLY_LOG");
    if (path == nullptr)
        return;
    std::string line = id + (success ? " success" : " error");
    for (const auto& [name, value] : parameters)
        line += " " + name + "=" + value;
    line += "\n";
    if (FILE* file = std::fopen(path, "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

// Waits until the application is registered: a second instance sends nothing.
gboolean SendOnceRegistered(gpointer)
{
    GApplication* application = g_application_get_default();
    if (application == nullptr || !g_application_get_is_registered(application))
        return G_SOURCE_CONTINUE;
    if (!g_application_get_is_remote(application))
        gXCallbackUrlManager->SendRequest("ulysses", "get-version", {{"access-token", ""}, {"silent-mode", "YES"}},
                                          WriteReply);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    CreateGlobalObjects();
    g_timeout_add(100, SendOnceRegistered, nullptr);
    Program program(argc, argv);
    return program.Run();
}
