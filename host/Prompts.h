#pragma once

// The message boxes of a document window: a warning or a notice with a caption and a text, an OK/Cancel
// question and a Yes/No/Cancel question; and the program's Yes/No question. OVGTKPrompts shows them as
// GtkMessageDialogs; FakePrompts answers from a script for tests.
//
// A dialog runs a nested main loop, so timers and page calls can arrive while it is open. The
// count of open dialogs tells those paths to stay out (an autosave or a page command inside a
// "save before closing?" question would act on a document the user is deciding about).

#include <string>

class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void ShowWarning(const std::string& caption, const std::string& text) = 0;
    // The same with an information icon.
    virtual void ShowInformation(const std::string& caption, const std::string& text) = 0;
    // True for OK.
    virtual bool ShowOkCancel(const std::string& caption, const std::string& text) = 0;
    // "YES", "NO" or "CANCEL" (closing the dialog any other way).
    virtual std::string ShowYesNoCancel(const std::string& caption, const std::string& text) = 0;
    // True for Yes. Only Yes or No answers it: a question whose No throws data away must not
    // be answered by closing the dialog.
    virtual bool ShowYesNo(const std::string& caption, const std::string& text) = 0;

    // Dialogs open now, in any window of the process.
    static int OpenCount() { return openCount; }

    // Held for as long as a dialog is open (the file dialogs hold one too).
    class OpenGuard {
    public:
        OpenGuard() { ++openCount; }
        ~OpenGuard() { --openCount; }
        OpenGuard(const OpenGuard&) = delete;
        OpenGuard& operator=(const OpenGuard&) = delete;
    };

private:
    static inline int openCount = 0;
};
