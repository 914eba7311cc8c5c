#include "host/OVGTKFileDialogs.h"

#include <vector>

#include <gtk/gtk.h>

#include "host/Prompts.h"

namespace {

// "*.*" means every file where the types come from; GTK's pattern would want a "." in the name.
std::string GtkPattern(const std::string& pattern)
{
    return pattern == "*.*" ? std::string("*") : pattern;
}

}  // namespace

FileDialogs::Answer OVGTKFileDialogs::RunOpen(const FileTypeList& types, const std::string&)
{
    return Run(GTK_FILE_CHOOSER_ACTION_OPEN, types);
}

FileDialogs::Answer OVGTKFileDialogs::RunSave(const FileTypeList& types, const std::string&)
{
    return Run(GTK_FILE_CHOOSER_ACTION_SAVE, types);
}

FileDialogs::Answer OVGTKFileDialogs::Run(GtkFileChooserAction action, const FileTypeList& types)
{
    const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    // The dialog runs a nested main loop; page calls and timers wait while it is open.
    Prompts::OpenGuard open;
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, owner ? GTK_WINDOW(owner) : nullptr, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (save)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    std::vector<GtkFileFilter*> filters;
    for (const FileType& type : types) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.label.c_str());
        for (const std::string& pattern : SplitPatterns(type.pattern))
            gtk_file_filter_add_pattern(filter, GtkPattern(pattern).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
        filters.push_back(filter);
    }
    Answer answer;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
            answer.path = path;
            g_free(path);
        }
        GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
        for (size_t i = 0; i < filters.size(); ++i) {
            if (filters[i] == selected)
                answer.selectedType = static_cast<int>(i);
        }
    }
    g_object_unref(dialog);
    return answer;
}

bool OVGTKFileDialogs::ConfirmReplace(const std::string& path)
{
    Prompts::OpenGuard open;
    GtkWidget* dialog = gtk_message_dialog_new(owner ? GTK_WINDOW(owner) : nullptr, GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_OK_CANCEL, "%s", "Replace File?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s already exists. Replace it?",
                                             path.c_str());
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK;
}
