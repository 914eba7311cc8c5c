#pragma once

// A top-level window for tests: records title, showing, placement and destruction; a test
// presses the close button with PressClose, Ctrl+W with PressCloseKey and gives the window the
// focus with GiveFocus.

#include <optional>

#include "host/WindowShell.h"

class FakeWindowShell : public WindowShell {
public:
    // An address that stands for the window; only compared, never used as a widget.
    GtkWidget* GetHandle() const override { return reinterpret_cast<GtkWidget*>(const_cast<FakeWindowShell*>(this)); }
    GtkContainer* GetContainer() const override { return nullptr; }
    void SetTitle(const std::string& value) override { title = value; }
    void Show() override
    {
        visible = true;
        ++showCount;
    }
    void BringToFront() override { ++frontCount; }
    void Beep() override { ++beepCount; }
    Placement GetPlacement() const override { return placement; }
    void SetPlacement(const Placement& value) override
    {
        placement = value;
        appliedPlacement = value;
    }
    void SetCloseHandler(std::function<void()> handler) override { closeHandler = std::move(handler); }
    void SetFocusHandler(std::function<void()> handler) override { focusHandler = std::move(handler); }
    void SetCloseKeyHandler(std::function<void()> handler) override { closeKeyHandler = std::move(handler); }
    void Destroy() override
    {
        destroyed = true;
        visible = false;
    }

    void PressClose()
    {
        if (closeHandler)
            closeHandler();
    }
    void GiveFocus()
    {
        if (focusHandler)
            focusHandler();
    }
    void PressCloseKey()
    {
        if (closeKeyHandler)
            closeKeyHandler();
    }

    std::string title;
    bool visible = false;
    int showCount = 0;
    int frontCount = 0;
    int beepCount = 0;
    bool destroyed = false;
    Placement placement;
    std::optional<Placement> appliedPlacement;

private:
    std::function<void()> closeHandler;
    std::function<void()> focusHandler;
    std::function<void()> closeKeyHandler;
};
