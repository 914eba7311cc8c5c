#include "host/OVGTKFileDialogs.h"

#include <fnmatch.h>

#include <vector>

#include <gtk/gtk.h>

#include "host/Prompts.h"

namespace {

// "*.*" means every file where the types come from; GTK's pattern would want a "." in the name.
std::string GtkPattern(const std::string& pattern)
{
    return pattern == "*.*" ? std::string("*") : pattern;
}

// Adds one filter per type; returns them in the types' order.
std::vector<GtkFileFilter*> AddFilters(GtkFileChooser* chooser, const FileTypeList& types)
{
    std::vector<GtkFileFilter*> filters;
    for (const FileType& type : types) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.label.c_str());
        for (const std::string& pattern : FileDialogs::SplitPatterns(type.pattern))
            gtk_file_filter_add_pattern(filter, GtkPattern(pattern).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
        filters.push_back(filter);
    }
    return filters;
}

// The project chooser ends with this response when the user opened a package folder; the dialog
// would hold back an accept while no file is selected.
constexpr int kPackageOpened = 1;

// The project chooser's state while it runs.
struct ProjectChooser {
    GtkDialog* dialog = nullptr;
    const FileTypeList* types = nullptr;
    std::string package;
};

// A folder whose name matches one of the types' patterns is a package the user opened.
bool IsPackageFolder(const std::string& folder, const FileTypeList& types)
{
    const size_t slash = folder.find_last_of('/');
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    for (const FileType& type : types) {
        for (const std::string& pattern : FileDialogs::SplitPatterns(type.pattern)) {
            if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
                return true;
        }
    }
    return false;
}

void OnProjectFolderChanged(GtkFileChooser* chooser, gpointer data)
{
    auto* state = static_cast<ProjectChooser*>(data);
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    if (folder == nullptr)
        return;
    const std::string path = folder;

    g_free(folder);
    if (state->package.empty() && IsPackageFolder(path, *state->types)) {
        state->package = path;
        gtk_dialog_response(state->dialog, kPackageOpened);
    }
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
    const std::vector<GtkFileFilter*> filters = AddFilters(chooser, types);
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

FileDialogs::Answer OVGTKFileDialogs::RunOpenProject(const FileTypeList& types, const std::string&)
{
    Prompts::OpenGuard open;
    GtkWidget* widget =
        gtk_file_chooser_dialog_new(nullptr, owner ? GTK_WINDOW(owner) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    AddFilters(chooser, types);
    ProjectChooser state;
    state.dialog = GTK_DIALOG(widget);
    state.types = &types;
    // A package is a folder: opening it in the dialog chooses it.
    g_signal_connect(chooser, "current-folder-changed", G_CALLBACK(OnProjectFolderChanged), &state);
    Answer answer;
    const int response = gtk_dialog_run(GTK_DIALOG(widget));
    if (response == kPackageOpened) {
        answer.path = state.package;
    } else if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
            answer.path = path;
            g_free(path);
        }
    }
    g_signal_handlers_disconnect_by_data(chooser, &state);
    gtk_widget_destroy(widget);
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
