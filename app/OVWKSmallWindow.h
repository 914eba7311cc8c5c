#pragma once

// The shape the About, Tips and Preferences windows share: one browser view in a top-level
// window of its own, a page of the program's resources, script calls queued until the page has
// announced itself ("JavascriptReady" and `readyForData`, in either order), a show that can
// wait for that, and the controller told when the window has gone.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/BrowserView.h"
#include "host/Timer.h"

class OVGTKApplicationController;
typedef struct _GdkEventKey GdkEventKey;

// Makes the window's view; the program's factory makes a WebKit view in its own window.
using SmallBrowserViewMaker = std::function<std::unique_ptr<BrowserView>(BrowserViewClient& client)>;

// What tells the small windows apart on screen. Sizes are for 96 dots per inch.
struct SmallWindowStyle {
    const char* title;
    int width;
    int height;
    bool resizable;
    bool visible;               // shown at once, else only when asked
    bool minimizable;           // false: a dialog's frame, with no minimise or maximise button
    bool escapeCloses = false;  // Escape closes the window, as it closes a dialog
};

struct SmallWindowSize {
    int width;
    int height;
    bool operator==(const SmallWindowSize&) const = default;
};

// Base size times the scale, fractions dropped. The scale is `resolution` / 96, or 1 when the
// toolkit already multiplies by an integer factor (`gdkScale` above 1).
SmallWindowSize ScaleSmallWindowSize(int width, int height, double resolution, int gdkScale);

class OVWKSmallWindow : public BrowserViewClient, public std::enable_shared_from_this<OVWKSmallWindow> {
public:
    OVWKSmallWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                    const SmallBrowserViewMaker& makeView, const SmallWindowStyle& style);
    ~OVWKSmallWindow() override;
    OVWKSmallWindow(const OVWKSmallWindow&) = delete;
    OVWKSmallWindow& operator=(const OVWKSmallWindow&) = delete;

    // Null until the view has reported that it exists, and again once it has closed.
    BrowserView* GetBrowser() const { return browser; }
    bool IsPageReady() const { return contextReady && dataReady; }

    void OnCreated(BrowserView& view) override;
    void OnMessage(BrowserView& view, const std::string& name, const ListValue& arguments) override;
    bool DoClose(BrowserView&) override { return false; }
    void OnClosed(BrowserView& view) override;

protected:
    // The browser exists (and is kept in `browser`); load the page.
    virtual void OnAfterCreated() = 0;
    // A message other than the two of the handshake; true when the window handled it.
    virtual bool OnPageMessage(const std::string&, const ListValue&) { return false; }
    // The window has gone: the controller forgets it.
    virtual void TellControllerClosed() = 0;

    // Shows at once, or (with `whenReady` before the page is ready) once it is.
    void ShowWhenReady(bool whenReady);
    void ShowNow();
    void HideWindow();
    void CloseWindow();
    int BrowserIdentifier() const;
    GtkWidget* WindowHandle() const;
    // Runs the text in the page once it is ready; until then it waits, in order.
    void RunScript(const std::string& script);
    void FlushPendingScripts();
    void OnScriptContextReady();

    OVGTKApplicationController& controller;
    BrowserView* browser = nullptr;

private:
    static int KeyPressed(GtkWidget* window, GdkEventKey* event, void* self);

    std::unique_ptr<Timer> timer;
    std::unique_ptr<BrowserView> view;
    std::vector<std::string> pendingScripts;
    bool showWhenReady = false;
    bool contextReady = false;
    bool dataReady = false;
    bool closing = false;
    bool closed = false;
    // Keeps this object alive from the view's last call until the main loop has left it.
    std::shared_ptr<OVWKSmallWindow> closingReference;
};
