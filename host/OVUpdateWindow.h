#pragma once

#include <functional>
#include <string>
#include <utility>

typedef struct _GtkWidget GtkWidget;

// The update window as the application controller and the browser application object see it:
// the offered and the current version, the release notes, the download's progress, one of three
// presentations (prompt, downloading, ready) and four buttons whose handlers the controller binds.
class OVUpdateWindow {
public:
    using Handler = std::function<void()>;

    virtual ~OVUpdateWindow() = default;
    // Shows the window; with `whenReady`, as soon as its page is ready.
    virtual void Show(bool whenReady) = 0;
    virtual void Hide() = 0;
    // Closes the window, or only hides it while the controller says a download runs; the window
    // tells the controller once it has gone.
    virtual void Close() = 0;
    virtual int GetBrowserIdentifier() = 0;
    // Null while there is no browser.
    virtual GtkWidget* GetWindowHandle() = 0;
    // HTML of the release notes.
    virtual void SetReleaseNotes(const std::string& html) = 0;
    virtual void SetCurrentVersion(const std::string& version) = 0;
    virtual void SetUpgradeVersion(const std::string& version) = 0;
    virtual void SetDownloadProgress(int percent) = 0;
    virtual void SetStatePrompt() = 0;
    virtual void SetStateDownloading() = 0;
    virtual void SetStateReady() = 0;

    // The buttons' handlers; a button whose handler is not set does nothing.
    void SetInstallNowHandler(Handler handler) { installNowHandler = std::move(handler); }
    void SetInstallOnExitHandler(Handler handler) { installOnExitHandler = std::move(handler); }
    void SetRemindLaterHandler(Handler handler) { remindLaterHandler = std::move(handler); }
    void SetCancelHandler(Handler handler) { cancelHandler = std::move(handler); }

protected:
    Handler installNowHandler;
    Handler installOnExitHandler;
    Handler remindLaterHandler;
    Handler cancelHandler;
};
