#pragma once

// The program's run: one GtkApplication. Every start builds the global objects and installs the
// crash reporter (reports in "CrashReports" of the data folder). The first instance clears
// the cache folder (unless another instance holds it: without a session bus every start is a
// first instance), makes the one web context with the internal scheme, opens its first windows
// on its first command line and runs until the browser application object quits; a second
// instance hands its command line to the first, which opens what it names (or brings its first
// window forward when it names nothing, and after the first windows when it came before them),
// and exits with 1 once it is handled. Arguments that are reply URLs of the x-callback transport
// ("orvel://x-callback-url/...", as the desktop entry hands them over) go to the x-callback-url
// manager, in the first instance or from a second one, and are never opened as files; a start
// with nothing but replies that finds no running instance ends with 0 and no window. Any other
// address of that scheme is left out with a log line, as though it had not been given. With
// "--automation" (the WebDriver starts the program so) the web context is open to the WebDriver
// session and the application is not unique, so tests may run side by side under one session bus.

#include <memory>
#include <string>
#include <vector>

typedef struct _GApplication GApplication;
typedef struct _GApplicationCommandLine GApplicationCommandLine;
typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitAutomationSession WebKitAutomationSession;
typedef struct _WebKitWebView WebKitWebView;

class CrashReporter;
class OVGTKPrompts;
class OVWKApplication;

class Program {
public:
    static constexpr const char* kApplicationId = "com.fernwicklabs.orveltimeline2";
    static constexpr const char* kAutomationSwitch = "--automation";
    // With "--automation" only: the file and print dialogs answer from the file named after "=".
    static constexpr const char* kDialogScriptSwitch = "--dialog-script=";
    // The program's name: the windows' class, and the desktop entry's StartupWMClass.
    static constexpr const char* kProgramName = "OrvelTimeline2";
    // The window icon, a row of the resource table.
    static constexpr const char* kWindowIconPath = "images/orvelIcon.png";
    static constexpr const char* kCrashApplicationName = "Orvel Timeline 2";
    static constexpr const char* kCrashReportSubject = "Orvel Timeline 2.0 Error Report";
    static constexpr int kCrashReporterFailedExitCode = 1;
    // Exit code of a second instance.
    static constexpr int kSecondInstanceExitCode = 1;
    // Turns of the main context after the global objects are gone, so pending tasks are delivered.
    static constexpr int kShutdownTurns = 10;

    Program(int argc, char** argv);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The whole run; the process's exit code.
    int Run();

private:
    static void Startup(GApplication* application, Program* self);
    static int CommandLine(GApplication* application, GApplicationCommandLine* commandLine, Program* self);
    bool InstallCrashReporter();
    static void AutomationStarted(WebKitWebContext* context, WebKitAutomationSession* session, Program* self);
    static WebKitWebView* CreateWebView(WebKitAutomationSession* session, Program* self);

    // A second instance's text: opened or imported; without one, the first window comes forward.
    static void HandleRemoteCommandLine(const std::string& text);
    void Shutdown();

    // A second start's command line that came before the first windows, with its invocation held.
    struct PendingCommandLine {
        GApplicationCommandLine* invocation;
        std::string text;
    };

    int argc;
    char** argv;
    bool automation = false;
    // This start's arguments are replies of the x-callback transport and nothing else.
    bool onlyReplies = false;
    std::string dialogScript;
    GtkApplication* application = nullptr;
    bool started = false;
    bool firstWindowsOpened = false;
    std::vector<PendingCommandLine> pendingCommandLines;
    std::unique_ptr<CrashReporter> crashReporter;
    std::unique_ptr<OVGTKPrompts> prompts;
    std::unique_ptr<OVWKApplication> browserApplication;
};
