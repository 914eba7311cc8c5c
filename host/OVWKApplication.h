#pragma once

// The browser application object. This floor holds its bridge binding: the script that puts
// `ApplicationInterface` on every page of the program, generated from the bridge table. The
// object's start-up and shutdown duties come with the application shell.

#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

class OVWKApplication {
public:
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
};
