#include "main/Program.h"

#include <clocale>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVTimelineWindow.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "host/OVGTKPrompts.h"
#include "host/OVWKApplication.h"
#include "host/OVWKBrowserView.h"
#include "host/ResourceStore.h"
#include "host/SchemeRouter.h"
#include "main/CrashReporter.h"
#include "main/GlobalObjects.h"
#include "main/Updates.h"
#include "sync/XCallbackUrlManager.h"
#include "window/OVWKWindowFactory.h"

namespace {

// The web view inside a document window (the window holds exactly one).
WebKitWebView* FindWebView(GtkWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (WEBKIT_IS_WEB_VIEW(widget))
        return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    WebKitWebView* found = nullptr;
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
        found = FindWebView(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

// Every window's icon (the title bar, the task switcher) is the program's icon from the
// compiled-in resources.
void SetWindowIcon()
{
    const void* data = nullptr;
    size_t size = 0;
    if (!LoadResourceData(FindResourceIdForPath(Program::kWindowIconPath), data, size))
        return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr)
        return;
    const bool written = gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data), size, nullptr);
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader))
            gtk_window_set_default_icon(icon);
    }
    g_object_unref(loader);
}

// An address of the program's own scheme that is no reply (a link on a web page can start the
// program with any such address): neither a file nor a switch, so it is left out, and logged
// without its query, which could carry a secret.
bool IsIgnoredAddress(const char* argument)
{
    if (!XCallbackUrlManager::IsProgramSchemeUrl(argument) || XCallbackUrlManager::IsReplyUrl(argument))
        return false;
    LogTimestamped(std::string("Ignored an orvel: address that is no reply: ") +
                   XCallbackUrlManager::WithoutQuery(argument));
    return true;
}

// A command line taken apart: the replies of the x-callback transport, and the rest as one text
// (the arguments after the program's name joined by single spaces, "--automation" and the
// program's other addresses left out, and each file argument, or "file://" URI, made absolute
// against the folder the invoking process ran in: a second instance may run anywhere).
struct CommandLineParts {
    std::string text;
    std::vector<std::string> replies;
};

CommandLineParts ReadCommandLine(GApplicationCommandLine* commandLine)
{
    int count = 0;
    gchar** arguments = g_application_command_line_get_arguments(commandLine, &count);
    CommandLineParts parts;
    for (int i = 1; i < count; ++i) {
        const char* argument = arguments[i];
        if (std::strcmp(argument, Program::kAutomationSwitch) == 0 ||
            std::strncmp(argument, Program::kDialogScriptSwitch, std::strlen(Program::kDialogScriptSwitch)) == 0)
            continue;
        // A reply is no file to open, whatever else it looks like.
        if (XCallbackUrlManager::IsReplyUrl(argument)) {
            parts.replies.push_back(argument);
            continue;
        }
        if (IsIgnoredAddress(argument))
            continue;
        std::string part = argument;
        if (argument[0] != '-' && argument[0] != '\0') {
            GFile* file = g_application_command_line_create_file_for_arg(commandLine, argument);
            if (gchar* path = g_file_get_path(file)) {
                part = path;
                g_free(path);
            }
            g_object_unref(file);
        }
        if (!parts.text.empty())
            parts.text += ' ';
        parts.text += part;
    }
    g_strfreev(arguments);
    return parts;
}

// What "--help" prints around GLib's usage line and its help switch: the arguments and switches the
// start-up reads, as the manual page "OrvelTimeline2(1)" gives them.
constexpr const char* kHelpParameters = "[FILE | -mf FILE | orvel://x-callback-url/...]";
constexpr const char* kHelpSummary = "Orvel Timeline 2, a timeline editor for projects, histories and stories.";
constexpr const char* kHelpDescription =
    "Arguments:\n"
    "  FILE                  The timeline document to open in a new window (.orvelzip, .orvel2\n"
    "                        or .orvelxml), a path or a file:// URI. The arguments are read as\n"
    "                        one path, joined by single spaces.\n"
    "  -mf FILE              Import FILE, a case-management export in comma-separated text,\n"
    "                        into the open timeline made from the \"MasterFile\" template\n"
    "                        (asking which when there are several), else into a new one.\n"
    "  orvel://x-callback-url/...\n"
    "                        Another application's reply to a request of this program: handed\n"
    "                        whole to the running copy, never opened as a file. With nothing\n"
    "                        but replies and no copy running, the program ends at once with 0.\n"
    "\n"
    "Options:\n"
    "  --automation          For automated tests: WebKitWebDriver may drive the program, and\n"
    "                        each start runs on its own.\n"
    "  --dialog-script=FILE  With --automation: the file and print dialogs answer from FILE.\n"
    "\n"
    "Without a FILE the program opens a window on its welcome screen. While a copy of the\n"
    "program runs, a new start hands its command line to that copy (without arguments, the\n"
    "copy's first window comes forward) and ends with exit status 1.";

// "--help" (and GLib's other help switches) print the usage and end the process with 0, as any
// GLib program's do. Answered before anything starts, so no display, session bus or data folder
// is needed. The program's own arguments are left to the start-up: GLib only looks for help here.
void AnswerHelpSwitches(int argc, char** argv)
{
    GOptionContext* context = g_option_context_new(kHelpParameters);
    g_option_context_set_summary(context, kHelpSummary);
    g_option_context_set_description(context, kHelpDescription);
    g_option_context_set_ignore_unknown_options(context, TRUE);
    // GLib takes out of the list what it read; the program's own list stays whole.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    char** parsed = arguments.data();
    // In the user's language and character set, as GTK later sets them for the windows; the
    // start-up itself goes on in the locale it had.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "");
    // Exits the process when it finds a help switch; anything it refuses is the start-up's to read.
    g_option_context_parse(context, &count, &parsed, nullptr);
    std::setlocale(LC_ALL, locale.c_str());
    g_option_context_free(context);
}

// Replies go to the manager as they arrive, whatever else the command line holds.
void DeliverReplies(const std::vector<std::string>& replies)
{
    for (const std::string& reply : replies) {
        if (gXCallbackUrlManager)
            gXCallbackUrlManager->DeliverReplyUrl(reply);
    }
}

}  // namespace

Program::Program(int argc, char** argv) : argc(argc), argv(argv)
{
    bool others = false;
    bool replies = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kAutomationSwitch) == 0)
            automation = true;
        else if (std::strncmp(argv[i], kDialogScriptSwitch, std::strlen(kDialogScriptSwitch)) == 0)
            dialogScript = argv[i] + std::strlen(kDialogScriptSwitch);
        else if (XCallbackUrlManager::IsReplyUrl(argv[i]))
            replies = true;
        // Left out when the command line is read, as though never given.
        else if (!XCallbackUrlManager::IsProgramSchemeUrl(argv[i]))
            others = true;
    }
    onlyReplies = replies && !others;
    // Only a test run may have its dialogs answered for it.
    if (!automation)
        dialogScript.clear();
}

Program::~Program()
{
    for (const PendingCommandLine& pending : pendingCommandLines)
        g_object_unref(pending.invocation);
    if (application)
        g_object_unref(application);
}

int Program::Run()
{
    // The windows' class (WM_CLASS) is the program's name, which the desktop entry's
    // StartupWMClass names; it has to be set before GTK starts. The usage names it too.
    g_set_prgname(kProgramName);
    AnswerHelpSwitches(argc, argv);
    // The process-wide services exist before anything else runs, as the later ones rely on the
    // earlier ones while they are built.
    CreateGlobalObjects();
    // Before anything else can crash. A reporter that cannot be installed ends the start with 1,
    // showing nothing.
    if (!InstallCrashReporter()) {
        DestroyGlobalObjects();
        return kCrashReporterFailedExitCode;
    }

    // Under the WebDriver every run stands alone: parallel tests under one session bus must not
    // hand their command lines to each other.
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (automation ? G_APPLICATION_NON_UNIQUE : 0));
    application = gtk_application_new(kApplicationId, flags);
    g_signal_connect(application, "startup", G_CALLBACK(Startup), this);
    g_signal_connect(application, "command-line", G_CALLBACK(CommandLine), this);
    const int status = g_application_run(G_APPLICATION(application), argc, argv);
    if (!started) {
        // A second instance (or a run that never started): nothing of the first instance's
        // start-up happened, so there is nothing to shut down but the global objects.
        DestroyGlobalObjects();
        return status;
    }
    Shutdown();
    return 0;
}

bool Program::InstallCrashReporter()
{
    crashReporter = CrashReporter::Create();
    CrashReporter::InstallInfo info;
    info.applicationName = kCrashApplicationName;
    info.applicationVersion = gSystemInfo->GetAppVersion();
    info.subject = kCrashReportSubject;
    info.platformVersion = gSystemInfo->GetPlatformVersionString();
    // Reports are kept on disk and sent nowhere.
    info.reportAddress = "";
    info.dataFolder = gPlatformServices->GetAppDataDirectory();
    std::string lastError;
    if (!crashReporter->Install(info, lastError))
        return false;
    crashReporter->SetCrashCallback(CrashReportCallback, nullptr);
    return true;
}

void Program::Startup(GApplication* application, Program* self)
{
    self->started = true;
    // GTK has set the whole locale from the environment; numbers in files and script text must
    // not follow it.
    std::setlocale(LC_NUMERIC, "C");
    SetWindowIcon();
    // Working folders that an earlier run left behind go before anything can use the cache.
    gApplicationController->ClearCacheFolder();

    WebKitWebContext* context = OVWKBrowserView::GetWebContext();  // registers the internal scheme
    if (self->automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        OVWKBrowserView::SetControlledByAutomation(true);
        g_signal_connect(context, "automation-started", G_CALLBACK(AutomationStarted), self);
    }
    auto factory = std::make_unique<OVWKWindowFactory>(*gApplicationController);
    factory->SetDialogScript(self->dialogScript);
    gApplicationController->SetWindowFactory(std::move(factory));

    // The windows are no GtkApplication windows: the application stays until it is told to quit,
    // which the browser application object does when no document and no update window is left.
    g_application_hold(application);
    self->prompts = std::make_unique<OVGTKPrompts>();
    // Before any window: the user learns why nothing they set will be kept. A start that only
    // brings replies ends at once and shows nothing.
    if (!self->onlyReplies)
        ReportMissingDataFolder(*self->prompts);
    self->browserApplication = std::make_unique<OVWKApplication>(*gApplicationController, *self->prompts,
                                                                 [application] { g_application_quit(application); });
    // The update messages have no owner window.
    gApplicationController->SetPrompts(std::make_unique<OVGTKPrompts>());
    if (!self->onlyReplies)
        StartAutomaticUpdateCheck(*gApplicationController);
}

int Program::CommandLine(GApplication* application, GApplicationCommandLine* commandLine, Program* self)
{
    const CommandLineParts parts = ReadCommandLine(commandLine);
    const std::string& text = parts.text;
    DeliverReplies(parts.replies);
    const bool nothingButReplies = !parts.replies.empty() && text.empty();
    if (g_application_command_line_get_is_remote(commandLine)) {
        // Another start while this one runs: ends with the second instance's code once its text
        // has been handled here.
        g_application_command_line_set_exit_status(commandLine, kSecondInstanceExitCode);
        // Another application answering a request: no window comes forward for that.
        if (nothingButReplies)
            return kSecondInstanceExitCode;
        if (!self->firstWindowsOpened) {
            // A dialog of the start-up (a missing data folder, the recovery question) runs the
            // loop before the first windows exist: the text waits for them, and the other process
            // waits for the text, as it holds the invocation until it is let go.
            self->pendingCommandLines.push_back({G_APPLICATION_COMMAND_LINE(g_object_ref(commandLine)), text});
            return kSecondInstanceExitCode;
        }
        HandleRemoteCommandLine(text);
        return kSecondInstanceExitCode;
    }
    // A reply that found no running program has no request left to answer: the start ends
    // without a window.
    if (self->onlyReplies) {
        g_application_quit(application);
        return 0;
    }
    // The first instance's own command line, once: the web context exists, so the first windows
    // open, then whatever other starts handed over meanwhile.
    if (!text.empty())
        gApplicationController->SetStartupCommandLine(text);
    self->browserApplication->OnContextInitialized();
    self->firstWindowsOpened = true;
    std::vector<PendingCommandLine> pending = std::move(self->pendingCommandLines);
    self->pendingCommandLines.clear();
    for (const PendingCommandLine& waiting : pending) {
        HandleRemoteCommandLine(waiting.text);
        g_object_unref(waiting.invocation);
    }
    return 0;
}

void Program::HandleRemoteCommandLine(const std::string& text)
{
    if (!gApplicationController)
        return;
    if (!text.empty()) {
        gApplicationController->HandleCommandLine(text);
        return;
    }
    // Without arguments the first window comes forward.
    if (OVGTKDocument* first = gApplicationController->GetFirstDocument()) {
        if (first->GetWindow())
            first->GetWindow()->BringToFront();
    }
}

void Program::AutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, Program* self)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    // The WebDriver matches a session's "browserName" and "browserVersion" against these.
    webkit_application_info_set_name(info, "OrvelTimeline2");
    webkit_application_info_set_version(info, PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR, PROJECT_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(CreateWebView), self);
}

WebKitWebView* Program::CreateWebView(WebKitAutomationSession*, Program*)
{
    // The session drives the first document's window, which start-up has already opened.
    OVGTKDocument* first = gApplicationController ? gApplicationController->GetFirstDocument() : nullptr;
    if (first == nullptr || first->GetWindow() == nullptr)
        return nullptr;
    return FindWebView(first->GetWindow()->GetWindowHandle());
}

void Program::Shutdown()
{
    // An installer armed by the update window starts as the program ends; the program does not
    // wait for it.
    LaunchPendingInstaller(gPendingInstall, gPlatformServices->GetExecutablePath(),
                           gPlatformServices->GetExecutableDirectory());
    DestroyGlobalObjects();
    // From here on the internal scheme answers nothing.
    SchemeRouter::Shared().SetShuttingDown(true);
    for (int turn = 0; turn < kShutdownTurns; ++turn)
        g_main_context_iteration(nullptr, FALSE);
    // What the process-wide reference held goes with the process.
    browserApplication.reset();
    prompts.reset();
}
