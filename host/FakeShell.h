#pragma once

// A shell for tests: records the addresses it is asked to launch, the items it is asked to
// show (answering with `fileManagerAnswers`) and its log lines.

#include <string>
#include <vector>

#include "host/Shell.h"

class FakeShell : public Shell {
public:
    std::vector<std::string> launched;
    std::vector<std::string> shownItems;
    std::vector<std::string> logged;
    bool fileManagerAnswers = true;

protected:
    bool LaunchUri(const std::string& uri) override
    {
        launched.push_back(uri);
        return true;
    }
    bool ShowItem(const std::string& uri) override
    {
        shownItems.push_back(uri);
        return fileManagerAnswers;
    }
    void Log(const std::string& text) override { logged.push_back(text); }
};
