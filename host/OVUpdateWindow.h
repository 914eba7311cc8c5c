#pragma once

// The update window as the browser application object sees it.
class OVUpdateWindow {
public:
    virtual ~OVUpdateWindow() = default;
    // Shows the window; with `whenReady`, as soon as its page is ready.
    virtual void Show(bool whenReady) = 0;
};
