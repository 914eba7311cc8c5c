#pragma once

#include <memory>

class OVTimelineWindow;

// Makes the window of a new document; the program installs the browser-based factory, tests
// their own.
class OVWindowFactory {
public:
    virtual ~OVWindowFactory() = default;
    virtual std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() = 0;
};
