#pragma once

// One embedded browser showing one page of the program, as windows use it: load a URL, run
// script text in the page or call a page function with one text (in the order submitted, no
// result), receive the page's bridge calls as a name and a typed argument list, and the view's
// events. OVWKBrowserView puts it on
// WebKitGTK; FakeBrowserView records scripts and injects messages for tests without a display.

#include <functional>
#include <memory>
#include <string>

#include "foundation/LocalFileAllowList.h"
#include "host/ListValue.h"

typedef struct _GtkWidget GtkWidget;

class BrowserView;

// A page function called with one text, typically megabytes of Base64 data: the text reaches the
// function as a string value and is never parsed as script.
struct PageCall {
    // An expression naming the function, such as "window.mainApp.loadNewData".
    std::string function;
    std::string text;
    // What follows the text's closing apostrophe in the script form: ");" mostly; some calls of
    // the page end without the semicolon or with a space.
    const char* closing = ");";

    // The script the call stands for: function('text') and the closing.
    std::string Script() const;
};

// The events of a view. Every view reports "created" once, from the main loop after it was
// constructed (the engine creates its page asynchronously, so callers never see it during
// construction).
class BrowserViewClient {
public:
    virtual ~BrowserViewClient() = default;
    virtual void OnCreated(BrowserView& view);
    virtual void OnLoadFinished(BrowserView& view, const std::string& url);
    virtual void OnLoadFailed(BrowserView& view, const std::string& url, const std::string& error);
    // A bridge call, or "JavascriptReady" once per new script context.
    virtual void OnMessage(BrowserView& view, const std::string& name, const ListValue& arguments);
    // The page agreed to close (TryClose, or the window's close button); true keeps it open.
    virtual bool DoClose(BrowserView& view);
    // The view's window is gone; the view may be deleted now.
    virtual void OnClosed(BrowserView& view);
    // The process that ran the page ended without being asked to (a crash, the memory limit, a
    // kill); the view shows nothing until a page is loaded again.
    virtual void OnWebProcessTerminated(BrowserView& view);
};

class BrowserView {
public:
    // True lets a navigation of the main frame or a sub-frame proceed.
    using NavigationPolicy = std::function<bool(const std::string& url)>;

    // The engine's own editing commands, as a text field of the page takes them from its
    // context menu.
    enum class EditingCommand { Cut, Copy, Paste, SelectAll };

    virtual ~BrowserView() = default;

    // Unique among the views of the process, from 1.
    virtual int GetIdentifier() const = 0;
    // The top-level window that holds the view (null for views without one).
    virtual GtkWidget* GetNativeWindow() const = 0;
    virtual void LoadUrl(const std::string& url) = 0;
    // Runs the text in the page's main frame; scripts run in the order they were submitted.
    virtual void RunScript(const std::string& script) = 0;
    // Calls the function with the text as its one argument, after every script and call submitted
    // before it. A call the page cannot take (no such function yet) fails inside the page, as
    // the same script would.
    virtual void CallFunction(const PageCall& call) = 0;
    // Runs the command on whatever holds the keyboard focus in the page (a text field, say).
    virtual void ExecuteEditingCommand(EditingCommand command) = 0;
    virtual void Focus() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Asks the page to close (its unload handlers run); DoClose follows, then OnClosed.
    virtual void TryClose() = 0;
    // Replaces the default policy, which lets only pages of the application origin load.
    virtual void SetNavigationPolicy(NavigationPolicy policy) = 0;
    // The local files the view's pages may read: those of the document it shows. Without a
    // list (the default) they read none.
    virtual void SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files) = 0;
};
