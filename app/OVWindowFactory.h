#pragma once

#include <memory>

class OVAboutWindow;
class OVPreferencesWindow;
class OVTimelineWindow;
class OVTipsWindow;
class OVUpdateWindow;

// Makes the windows of the program: a new document's window and the small windows; the program
// installs the browser-based factory, tests their own.
class OVWindowFactory {
public:
    virtual ~OVWindowFactory() = default;
    virtual std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() = 0;
    virtual std::shared_ptr<OVAboutWindow> CreateAboutWindow() = 0;
    virtual std::shared_ptr<OVPreferencesWindow> CreatePreferencesWindow() = 0;
    virtual std::shared_ptr<OVTipsWindow> CreateTipsWindow() = 0;
    virtual std::shared_ptr<OVUpdateWindow> CreateUpdateWindow() = 0;
};
