/*
 * Routes each dialog through Next, which records the request before it looks for a reply, so a
 * cancelled dialog is recorded as well.
 */
#include "host/FakeFileDialogs.h"

FileDialogs::Answer FakeFileDialogs::RunOpen(const FileTypeList& types, const std::string& label)
{
    return Next("open", types, label);
}

FileDialogs::Answer FakeFileDialogs::RunSave(const FileTypeList& types, const std::string& label,
                                             const std::string& title)
{
    return Next("save", types, label, title);
}

FileDialogs::Answer FakeFileDialogs::RunOpenProject(const FileTypeList& types, const std::string& label)
{
    return Next("project", types, label);
}

bool FakeFileDialogs::ConfirmReplace(const std::string& path)
{
    replaceQuestions.push_back(path);
    if (replaceAnswers.empty())
        return true;
    const bool answer = replaceAnswers.front();
    replaceAnswers.pop_front();
    return answer;
}

FileDialogs::Answer FakeFileDialogs::Next(const char* kind, const FileTypeList& types, const std::string& label,
                                          const std::string& title)
{
    shown.push_back({kind, types, label, title});
    Answer answer;
    // The untouched Answer has an empty path and type -1; FileDialogs::Save takes the empty path
    // as a cancel and never looks at the type.
    if (replies.empty())
        return answer;
    // Both fields are copied out first, since pop_front destroys the reply.
    answer.path = replies.front().path;
    answer.selectedType = replies.front().selectedType;
    replies.pop_front();
    return answer;
}
