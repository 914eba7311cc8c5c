#pragma once

// The browser application object: opens the first windows once the web context exists, quits
// the main loop when no document and no update window is left, guards navigation, and binds the
// script bridge (`ApplicationInterface`, generated from the bridge table) into every page.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/ChangeNotifier.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
class ApplicationController;
class Prompts;

class OVWKApplication : private ChangeListener {
public:
    // Registers with the controller for kinds 0 and 1. `quitMainLoop` ends the program's main
    // loop; `prompts` shows the recovery question.
    OVWKApplication(ApplicationController& controller, Prompts& prompts, std::function<void()> quitMainLoop);
    ~OVWKApplication() override;
    OVWKApplication(const OVWKApplication&) = delete;
    OVWKApplication& operator=(const OVWKApplication&) = delete;

    // The web context exists: recovery question, command line, reopen list, else a new window.
    void OnContextInitialized();
    // The program's exit command: closes every document, then quits when nothing is left.
    void RequestQuit();
    // Quits when no document is left and there is no update window (which is shown instead).
    void QuitIfIdle();
    // Whether a navigation is cancelled: everything outside the internal page origin is (the
    // scheme and the application host in any letter case pass; the local-file host does not).
    static bool OnBeforeNavigation(std::string_view url);

    // The script message channel the bridge posts to: window.webkit.messageHandlers.<channel>.
    static constexpr const char* kBridgeChannel = "orvelBridge";

    // The user script, run at document start in every frame: defines window.ApplicationInterface
    // with one function per bridge name and sends "JavascriptReady". Each function posts
    // {name, args} (args the JSON text of the converted arguments) and returns undefined.
    static const std::string& ApplicationInterfaceScript();

    // Binds the bridge for every script context the manager's views create: adds the user
    // script and registers the message channel. Messages arrive as the manager's
    // "script-message-received::orvelBridge" signal.
    static void BindApplicationInterface(WebKitUserContentManager* manager);

private:
    // The controller's notifications (kind 0: documents changed, kind 1: update window forgotten):
    // with no document left every document is asked to close and the program may quit; after
    // kind 1 too.
    void DidChange(void* owner, int32_t kind) override;
    void ObjectDestroyed(void* owner) override;

    // Null once unregistered, or after the controller was destroyed.
    ApplicationController* controller;
    Prompts& prompts;
    std::function<void()> quitMainLoop;
};

// The program's application object, for the document windows' exit command; set by the first
// object constructed and cleared by its destruction.
inline OVWKApplication* gApplication = nullptr;
