#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

// The About window as the application controller sees it.
class OVAboutWindow {
public:
    virtual ~OVAboutWindow() = default;
    // Shows the window in front; with `whenReady`, as soon as its page is ready.
    virtual void Show(bool whenReady) = 0;
    // Asks the page to close; the window tells the controller once it has gone.
    virtual void Close() = 0;
    virtual int GetBrowserIdentifier() = 0;
    // Null while there is no browser.
    virtual GtkWidget* GetWindowHandle() = 0;
    virtual void SetCurrentVersion(const std::string& version) = 0;
};
