#pragma once

#include <gtk/gtk.h>

#include "host/FileDialogs.h"

typedef struct _GtkWidget GtkWidget;

// The file dialogs as GtkFileChooserDialogs over the window `owner` (null: no parent), one
// filter per file type, titled for what they do ("Open", "Save As", "Export", "Choose a Folder")
// and kept within the work area of the owner's monitor; no starting folder is set. The save
// dialog confirms replacing an existing file.
class OVGTKFileDialogs : public FileDialogs {
public:
    explicit OVGTKFileDialogs(GtkWidget* owner = nullptr) : owner(owner) {}

    // The folder dialog over `owner` (null: no parent): the chosen folder as the file system names
    // it, or "" when cancelled.
    static std::string ChooseFolder(GtkWidget* owner);

protected:
    Answer RunOpen(const FileTypeList& types, const std::string& label) override;
    Answer RunSave(const FileTypeList& types, const std::string& label, const std::string& title) override;
    // A package folder ends the dialog as soon as the user opens it.
    Answer RunOpenProject(const FileTypeList& types, const std::string& label) override;
    Answer RunFolder() override { return {ChooseFolder(owner), -1}; }
    bool ConfirmReplace(const std::string& path) override;

private:
    static Answer Run(GtkWidget* owner, GtkFileChooserAction action, const FileTypeList& types,
                      const std::string& title);

    GtkWidget* owner;
};
