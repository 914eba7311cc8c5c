#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

// The Tips window as the application controller and the help commands see it.
class OVTipsWindow {
public:
    virtual ~OVTipsWindow() = default;
    // Shows the window in front; with `whenLoaded`, once a tutorial has finished loading.
    virtual void Show(bool whenLoaded) = 0;
    virtual void Hide() = 0;
    // Asks the page to close; the window tells the controller once it has gone.
    virtual void Close() = 0;
    // Shows slide 1 of the tutorial in `folder` (`pages` slides) and titles the window after it.
    virtual void ShowTips(const std::string& folder, int pages, const std::string& title) = 0;
    virtual int GetBrowserIdentifier() = 0;
    // Null while there is no browser.
    virtual GtkWidget* GetWindowHandle() = 0;
};
