#pragma once

#include <gtk/gtk.h>

#include "host/FileDialogs.h"

typedef struct _GtkWidget GtkWidget;

// The file dialogs as GtkFileChooserNative dialogs over the window `owner` (null: no parent; the
// project chooser a GtkFileChooserDialog),
// one filter per file type; neither a title nor a starting folder is set. The save dialog
// confirms replacing an existing file.
class OVGTKFileDialogs : public FileDialogs {
public:
    explicit OVGTKFileDialogs(GtkWidget* owner = nullptr) : owner(owner) {}

protected:
    Answer RunOpen(const FileTypeList& types, const std::string& label) override;
    Answer RunSave(const FileTypeList& types, const std::string& label) override;
    // A GtkFileChooserDialog: a package folder ends the dialog as soon as the user opens it.
    Answer RunOpenProject(const FileTypeList& types, const std::string& label) override;
    Answer RunFolder() override { return Run(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}); }
    bool ConfirmReplace(const std::string& path) override;

private:
    Answer Run(GtkFileChooserAction action, const FileTypeList& types);

    GtkWidget* owner;
};
