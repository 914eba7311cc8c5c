#include "host/OVGTKFileDialogs.h"

#include <fnmatch.h>

#include <vector>

#include <gtk/gtk.h>

#include "host/Prompts.h"
#include "host/WorkArea.h"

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

// A modal chooser over `owner` with Cancel and the action's own button, titled and kept within the
// screen: the desktop's native chooser cannot be kept there.
GtkWidget* NewChooser(GtkWidget* owner, GtkFileChooserAction action, const char* title)
{
    const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE            ? "_Save"
                         : action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Select"
                                                                           : "_Open";
    GtkWidget* widget = gtk_file_chooser_dialog_new(title, owner ? GTK_WINDOW(owner) : nullptr, action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
    KeepInWorkArea(GTK_WINDOW(widget));
    return widget;
}

// The chosen file as the file system names it; "" when there is none.
std::string ChosenFile(GtkFileChooser* chooser)
{
    std::string chosen;
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
        chosen = path;
        g_free(path);
    }
    return chosen;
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
    return Run(owner, GTK_FILE_CHOOSER_ACTION_OPEN, types, kOpenTitle);
}

FileDialogs::Answer OVGTKFileDialogs::RunSave(const FileTypeList& types, const std::string&, const std::string& title)
{
    return Run(owner, GTK_FILE_CHOOSER_ACTION_SAVE, types, title);
}

std::string OVGTKFileDialogs::ChooseFolder(GtkWidget* owner)
{
    return Run(owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, kFolderTitle).path;
}

FileDialogs::Answer OVGTKFileDialogs::Run(GtkWidget* owner, GtkFileChooserAction action, const FileTypeList& types,
                                          const std::string& title)
{
    // The dialog runs a nested main loop; page calls and timers wait while it is open.
    Prompts::OpenGuard open;
    GtkWidget* widget = NewChooser(owner, action, title.c_str());
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::vector<GtkFileFilter*> filters = AddFilters(chooser, types);
    Answer answer;
    if (gtk_dialog_run(GTK_DIALOG(widget)) == GTK_RESPONSE_ACCEPT) {
        answer.path = ChosenFile(chooser);
        GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
        for (size_t i = 0; i < filters.size(); ++i) {
            if (filters[i] == selected)
                answer.selectedType = static_cast<int>(i);
        }
    }
    gtk_widget_destroy(widget);
    return answer;
}

FileDialogs::Answer OVGTKFileDialogs::RunOpenProject(const FileTypeList& types, const std::string&)
{
    Prompts::OpenGuard open;
    GtkWidget* widget = NewChooser(owner, GTK_FILE_CHOOSER_ACTION_OPEN, kOpenTitle);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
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
        answer.path = ChosenFile(chooser);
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
    gtk_window_set_title(GTK_WINDOW(dialog), "Replace File?");
    KeepInWorkArea(GTK_WINDOW(dialog));
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK;
}
