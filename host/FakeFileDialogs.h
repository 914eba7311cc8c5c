#pragma once

// Scripted file dialogs for tests: every dialog shown is recorded with its types and label;
// answers come from a queue (cancelled when it is empty), replacements are confirmed from
// another (yes when it is empty).

#include <deque>
#include <string>
#include <vector>

#include "host/FileDialogs.h"

class FakeFileDialogs : public FileDialogs {
public:
    struct Shown {
        std::string kind;  // "open", "save", "project", "folder"
        FileTypeList types;
        std::string label;
        std::string title;  // given to a save dialog, "" for the others
    };
    struct Reply {
        std::string path;  // as the dialog would return it; "" cancels
        int selectedType = -1;
    };

    std::deque<Reply> replies;
    std::deque<bool> replaceAnswers;
    std::vector<Shown> shown;
    std::vector<std::string> replaceQuestions;

protected:
    Answer RunOpen(const FileTypeList& types, const std::string& label) override;
    Answer RunSave(const FileTypeList& types, const std::string& label, const std::string& title) override;
    Answer RunOpenProject(const FileTypeList& types, const std::string& label) override;
    Answer RunFolder() override { return Next("folder", {}, ""); }
    bool ConfirmReplace(const std::string& path) override;

private:
    Answer Next(const char* kind, const FileTypeList& types, const std::string& label, const std::string& title = "");
};
