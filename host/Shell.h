#pragma once

// Opening, previewing and revealing what a document links to, with the desktop's own
// applications. Links come from documents other people may have written, so only web and mail
// addresses (http, https, ftp, mailto) and files or folders that exist are opened; a file the
// system could run (a program, a script, a launcher) is opened only after the user agreed, and
// any other address is logged and dropped. OVGTKShell launches through GIO and the file
// manager's D-Bus interface; FakeShell records what would be launched.

#include <functional>
#include <string>

class Shell {
public:
    // Asks the user (caption, text); true to go on.
    using Confirm = std::function<bool(const std::string& caption, const std::string& text)>;

    virtual ~Shell() = default;

    // `target` is an address with a scheme or an absolute path ("file:" addresses name paths).
    // True when something was launched.
    bool Open(const std::string& target, const Confirm& confirm);
    // The same as Open: the desktop has no quick preview of its own.
    bool Preview(const std::string& target, const Confirm& confirm) { return Open(target, confirm); }
    // Shows an existing file or folder selected in the file manager, or else opens the folder
    // that holds it. Web addresses are not revealed.
    bool Reveal(const std::string& target);

    // A file the system could run: a launcher ("application/x-desktop"), or a regular file that
    // may be executed and whose content type can be executable (programs, scripts).
    static bool IsProgramOrLauncher(const std::string& path);
    // The lower-cased scheme of an address ("https"), or "" when the text has none (a path; a
    // single letter before ":" is a drive letter).
    static std::string SchemeOf(const std::string& text);

protected:
    virtual bool LaunchUri(const std::string& uri) = 0;
    // Asks the file manager to show the item selected; false when no file manager answered.
    virtual bool ShowItem(const std::string& uri) = 0;
    virtual void Log(const std::string& text);

private:
    // The local path `target` names ("" when it names none that exists), logging why not.
    std::string ExistingPath(const std::string& target);
};
