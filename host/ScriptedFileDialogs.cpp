/*
 * Every dialog ignores its arguments and takes its result from NextAnswer, which parses the line
 * that TakeLine cuts off the script. The file itself is the queue, so no read position is kept in
 * memory.
 */
#include "host/ScriptedFileDialogs.h"

#include <charconv>
#include <fstream>
#include <sstream>

FileDialogs::Answer ScriptedFileDialogs::RunOpen(const FileTypeList&, const std::string&)
{
    return NextAnswer();
}

FileDialogs::Answer ScriptedFileDialogs::RunSave(const FileTypeList&, const std::string&, const std::string&)
{
    return NextAnswer();
}

FileDialogs::Answer ScriptedFileDialogs::RunOpenProject(const FileTypeList&, const std::string&)
{
    return NextAnswer();
}

bool ScriptedFileDialogs::ConfirmReplace(const std::string&)
{
    return true;
}

std::string ScriptedFileDialogs::TakeLine(const std::string& scriptPath)
{
    std::string text;
    {
        // The inner scope closes the reader before the same file is truncated and rewritten below.
        std::ifstream file(scriptPath, std::ios::binary);
        if (!file)
            return "";
        std::stringstream all;
        all << file.rdbuf();
        text = all.str();
    }
    const size_t end = text.find('\n');
    // Without a newline `end` is npos: the whole text is the line and nothing remains.
    std::string line = text.substr(0, end);
    const std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
    std::ofstream(scriptPath, std::ios::binary | std::ios::trunc) << rest;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

FileDialogs::Answer ScriptedFileDialogs::NextAnswer()
{
    Answer answer;
    const std::string line = TakeLine(scriptPath);
    const size_t tab = line.find('\t');
    answer.path = line.substr(0, tab);
    // "/tmp/a.txt", a tab and "2" answer that path with type 2; if no number can be read after the
    // tab, selectedType keeps its default.
    if (tab != std::string::npos) {
        int index = -1;
        const char* first = line.data() + tab + 1;
        if (std::from_chars(first, line.data() + line.size(), index).ec == std::errc())
            answer.selectedType = index;
    }
    return answer;
}
