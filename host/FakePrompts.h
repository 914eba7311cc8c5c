#pragma once

// Scripted message boxes for tests: every dialog shown is recorded, answers are taken from a
// queue (OK and "CANCEL" when it is empty), and a step queued with WhileOpen runs while the next
// dialog is open, as the nested main loop of a real dialog would run a timer or a page call.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/Prompts.h"

class FakePrompts : public Prompts {
public:
    struct Shown {
        std::string kind;  // "warning", "information", "okCancel", "yesNoCancel", "yesNo"
        std::string caption;
        std::string text;
    };

    void ShowWarning(const std::string& caption, const std::string& text) override;
    void ShowInformation(const std::string& caption, const std::string& text) override;
    bool ShowOkCancel(const std::string& caption, const std::string& text) override;
    std::string ShowYesNoCancel(const std::string& caption, const std::string& text) override;
    bool ShowYesNo(const std::string& caption, const std::string& text) override;

    // Answers in order: "OK"/"CANCEL" for OK/Cancel, "YES"/"NO"/"CANCEL" for Yes/No/Cancel,
    // "YES"/"NO" for Yes/No (Yes when the queue is empty).
    std::deque<std::string> answers;
    std::vector<Shown> shown;
    // Runs once, inside the next dialog.
    std::function<void()> whileOpen;

private:
    std::string Answer(const char* kind, const std::string& caption, const std::string& text, const char* fallback);
};
