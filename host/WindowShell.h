#pragma once

// The top-level window of a document window: title, showing, bringing to the front, the
// warning beep, its placement, the close button, the close key and the keyboard focus arriving. The browser
// view sits inside it. OVGTKWindowShell is a GtkWindow; FakeWindowShell records what is asked
// of it for tests.

#include <cstdint>
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkContainer GtkContainer;

class WindowShell {
public:
    // Where the window stands when shown normally, and whether it is maximised. The numbers
    // are kept under the preference keys "WindowRestore..." in this form.
    struct Placement {
        uint32_t state = kNormal;
        int32_t top = 0;
        int32_t left = 0;
        int32_t bottom = 0;
        int32_t right = 0;
    };
    static constexpr uint32_t kNormal = 1;
    static constexpr uint32_t kMaximised = 3;

    virtual ~WindowShell() = default;

    // The window as other code tells windows apart (never null, also for a fake).
    virtual GtkWidget* GetHandle() const = 0;
    // Where the browser view goes; null when the shell has no widgets (the fake).
    virtual GtkContainer* GetContainer() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Show() = 0;
    virtual void BringToFront() = 0;
    // The desktop's short warning sound (a search that found nothing).
    virtual void Beep() = 0;
    virtual Placement GetPlacement() const = 0;
    virtual void SetPlacement(const Placement& placement) = 0;
    // The close button: the handler decides (a document may ask to save first), the window stays.
    virtual void SetCloseHandler(std::function<void()> handler) = 0;
    // The window received the keyboard focus.
    virtual void SetFocusHandler(std::function<void()> handler) = 0;
    // Ctrl+W was pressed in the window.
    virtual void SetCloseKeyHandler(std::function<void()> handler) = 0;
    // Removes the window from the screen for good.
    virtual void Destroy() = 0;
};
