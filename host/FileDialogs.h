#pragma once

// The open and save dialogs of a document window. A dialog is given an ordered list of file
// types (label, pattern; a pattern may hold several patterns separated by ";") and the first
// type's label, and answers with a path, or the empty text when it was cancelled. Every path
// answered uses "/" separators; a saved name without an extension gets the one of the type the
// user selected. OVGTKFileDialogs shows GtkFileChooserNative dialogs (the project chooser a
// GtkFileChooserDialog, which can report the folder the user opens), ScriptedFileDialogs
// answers from a file (the program under the WebDriver), FakeFileDialogs from a queue (tests).

#include <string>
#include <vector>

struct FileType {
    std::string label;    // "PNG (*.png)"
    std::string pattern;  // "*.png", or "*.orvelzip;*.orvel2"
};
using FileTypeList = std::vector<FileType>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The chosen existing file, or "" when cancelled.
    std::string ShowOpen(const FileTypeList& types, const std::string& label);
    // The chosen file to write, or "" when cancelled. A name without an extension gets the
    // selected type's; when that names another existing file, the replacement is confirmed
    // again (the dialog only confirmed the name it showed).
    std::string ShowSave(const FileTypeList& types, const std::string& label);
    // The same, titled for an export rather than for saving the document.
    std::string ShowExport(const FileTypeList& types, const std::string& label);
    // The chosen outside project: a project file as picked, or a package folder (a folder named
    // like the types' folder patterns) as soon as the user opens it; "" when cancelled.
    std::string ShowOpenProject(const FileTypeList& types, const std::string& label);
    // The chosen folder, or "" when cancelled.
    std::string ShowFolder();

    // The patterns of one type: "*.tsv;*.txt" gives "*.tsv" and "*.txt"; empty parts dropped.
    static std::vector<std::string> SplitPatterns(const std::string& pattern);
    // `path` with the type's extension (the text after the last "." of its first pattern)
    // appended when its file name has none; unchanged when it has one or the type's is "*".
    static std::string WithTypeExtension(const std::string& path, const FileType& type);
    // Every "\" replaced by "/".
    static std::string ForwardSlashes(std::string path);

    // The dialogs' titles, as a user expects them of each kind.
    static constexpr const char* kOpenTitle = "Open";
    static constexpr const char* kSaveAsTitle = "Save As";
    static constexpr const char* kExportTitle = "Export";
    static constexpr const char* kFolderTitle = "Choose a Folder";

protected:
    struct Answer {
        std::string path;       // "" when cancelled
        int selectedType = -1;  // index in the list, -1 when none was selected
    };
    virtual Answer RunOpen(const FileTypeList& types, const std::string& label) = 0;
    virtual Answer RunSave(const FileTypeList& types, const std::string& label, const std::string& title) = 0;
    virtual Answer RunOpenProject(const FileTypeList& types, const std::string& label) = 0;
    virtual Answer RunFolder() = 0;
    // True to replace the existing file `path`.
    virtual bool ConfirmReplace(const std::string& path) = 0;

private:
    std::string Save(const FileTypeList& types, const std::string& label, const std::string& title);
};
