#pragma once

typedef struct _GtkWidget GtkWidget;

// The Preferences window as the application controller sees it.
class OVPreferencesWindow {
public:
    virtual ~OVPreferencesWindow() = default;
    // Shows the window in front; with `whenReady`, as soon as its page is ready.
    virtual void Show(bool whenReady) = 0;
    virtual void Hide() = 0;
    // Asks the page to close; the window tells the controller once it has gone.
    virtual void Close() = 0;
    virtual int GetBrowserIdentifier() = 0;
    // Null while there is no browser.
    virtual GtkWidget* GetWindowHandle() = 0;
};
