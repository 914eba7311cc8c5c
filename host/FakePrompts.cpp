/*
 * Answers and records message boxes while an OpenGuard is held, as a real dialog would hold one
 * for as long as it is open.
 */
#include "host/FakePrompts.h"

#include <utility>

std::string FakePrompts::Answer(const char* kind, const std::string& caption, const std::string& text,
                                const char* fallback)
{
    OpenGuard open;
    shown.push_back({kind, caption, text});
    // The step is moved out and cleared before it runs, so a dialog it opens does not run it
    // again, and it may queue another step.
    if (whileOpen) {
        auto step = std::move(whileOpen);
        whileOpen = nullptr;
        step();
    }
    // Read after the step, which can therefore still supply this dialog's answer; a dialog opened
    // inside the step takes from the queue first.
    if (answers.empty())
        return fallback;
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakePrompts::ShowWarning(const std::string& caption, const std::string& text)
{
    OpenGuard open;
    shown.push_back({"warning", caption, text});
}

void FakePrompts::ShowInformation(const std::string& caption, const std::string& text)
{
    OpenGuard open;
    shown.push_back({"information", caption, text});
}

bool FakePrompts::ShowOkCancel(const std::string& caption, const std::string& text)
{
    return Answer("okCancel", caption, text, "OK") == "OK";
}

std::string FakePrompts::ShowYesNoCancel(const std::string& caption, const std::string& text)
{
    return Answer("yesNoCancel", caption, text, "CANCEL");
}

bool FakePrompts::ShowYesNo(const std::string& caption, const std::string& text)
{
    return Answer("yesNo", caption, text, "YES") == "YES";
}
