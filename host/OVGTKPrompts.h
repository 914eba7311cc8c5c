#pragma once

#include "host/Prompts.h"

typedef struct _GtkWidget GtkWidget;

// The message boxes as modal GtkMessageDialogs with a warning icon (a notice: information), over the window `owner`
// (null: no parent).
class OVGTKPrompts : public Prompts {
public:
    explicit OVGTKPrompts(GtkWidget* owner = nullptr) : owner(owner) {}
    void SetOwner(GtkWidget* value) { owner = value; }

    void ShowWarning(const std::string& caption, const std::string& text) override;
    void ShowInformation(const std::string& caption, const std::string& text) override;
    bool ShowOkCancel(const std::string& caption, const std::string& text) override;
    std::string ShowYesNoCancel(const std::string& caption, const std::string& text) override;
    bool ShowYesNo(const std::string& caption, const std::string& text) override;

private:
    GtkWidget* owner;
};
