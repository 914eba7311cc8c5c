#pragma once

#include "host/WindowShell.h"

// A hidden GtkWindow with the program's title, holding the browser view. Placement keeps
// position and size on X11; Wayland gives clients no position, so there only the size and the
// maximised state are restored.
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
    Placement GetPlacement() const override;
    void SetPlacement(const Placement& placement) override;
    void SetCloseHandler(std::function<void()> handler) override { closeHandler = std::move(handler); }
    void Destroy() override;

private:
    static int Deleted(GtkWidget*, void*, void* self);

    GtkWidget* window = nullptr;
    std::function<void()> closeHandler;
    bool destroyed = false;
};
