#pragma once

#include "host/WindowShell.h"

typedef struct _GdkEventKey GdkEventKey;

// A hidden GtkWindow with the program's title, holding the browser view, never smaller than
// 600 x 732 (the page's layout needs that much; no upper limit), or than its monitor's work
// area where that is smaller, so the whole window stays reachable. It first opens at 1280 x 800
// or 80 % of the work area, whichever is smaller, centred; a placement set later is kept within
// a work area. Placement keeps position and size on X11; Wayland gives clients no position, so
// there only the size and the maximised state are restored.
class OVGTKWindowShell : public WindowShell {
public:
    explicit OVGTKWindowShell(const std::string& title);
    OVGTKWindowShell(const OVGTKWindowShell&) = delete;
    OVGTKWindowShell& operator=(const OVGTKWindowShell&) = delete;
    ~OVGTKWindowShell() override;

    GtkWidget* GetHandle() const override { return window; }
    GtkContainer* GetContainer() const override;
    void SetTitle(const std::string& title) override;
    void Show() override;
    void BringToFront() override;
    void Beep() override;
    Placement GetPlacement() const override;
    void SetPlacement(const Placement& placement) override;
    void SetCloseHandler(std::function<void()> handler) override { closeHandler = std::move(handler); }
    void SetFocusHandler(std::function<void()> handler) override { focusHandler = std::move(handler); }
    void SetCloseKeyHandler(std::function<void()> handler) override { closeKeyHandler = std::move(handler); }
    void Destroy() override;

    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 732;

private:
    static int Deleted(GtkWidget*, void*, void* self);
    static int FocusedIn(GtkWidget*, void*, void* self);
    static int Configured(GtkWidget*, void*, void* self);
    static int KeyPressed(GtkWidget*, GdkEventKey* event, void* self);
    // The minimum size, clamped to the monitor's work area; sets the hints when it changed.
    void UpdateMinimumSize();

    GtkWidget* window = nullptr;
    std::function<void()> closeHandler;
    std::function<void()> focusHandler;
    std::function<void()> closeKeyHandler;
    bool destroyed = false;
    int minimumWidth = 0;
    int minimumHeight = 0;
};
