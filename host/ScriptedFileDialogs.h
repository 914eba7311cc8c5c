#pragma once

#include <string>

#include "host/FileDialogs.h"

// File dialogs that answer from a text file, for the program under the WebDriver ("--automation"
// with "--dialog-script=<file>"), where no one can click in a dialog. Each dialog takes the
// file's first line and removes it, so a test may append answers while the program runs: the
// path to answer, optionally followed by a tab and the index of the selected type; an empty line
// or a missing file cancels. Replacing a file is always confirmed.
class ScriptedFileDialogs : public FileDialogs {
public:
    explicit ScriptedFileDialogs(std::string scriptPath) : scriptPath(std::move(scriptPath)) {}

    // Takes the script's first line (without its line end) and removes it; "" when the script is
    // missing or empty. The print dialog answers from the same script.
    static std::string TakeLine(const std::string& scriptPath);

protected:
    Answer RunOpen(const FileTypeList& types, const std::string& label) override;
    Answer RunSave(const FileTypeList& types, const std::string& label, const std::string& title) override;
    Answer RunOpenProject(const FileTypeList& types, const std::string& label) override;
    Answer RunFolder() override { return NextAnswer(); }
    bool ConfirmReplace(const std::string& path) override;

private:
    Answer NextAnswer();

    std::string scriptPath;
};
