/*
 * Shows modal message boxes and turns GTK's response codes into the answers callers use. Each
 * method blocks in gtk_dialog_run, which spins a nested main loop, so timers and other events
 * still run while a box is open, and the dialog is destroyed before the method returns. The plain
 * boxes share RunDialog; the two questions that need their own buttons or a repeated run build
 * their dialogs themselves.
 */
#include "host/OVGTKPrompts.h"

#include <gtk/gtk.h>

#include "host/WorkArea.h"

namespace {

// Runs one dialog to its answer; the caption is the dialog's title and its bold first line.
int RunDialog(GtkWidget* owner, GtkButtonsType buttons, const std::string& caption, const std::string& text,
              GtkMessageType icon = GTK_MESSAGE_WARNING)
{
    // The caption goes in as an argument of "%s", so a percent sign in it, as in "50% done", is
    // shown and not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(owner ? GTK_WINDOW(owner) : nullptr, GTK_DIALOG_MODAL, icon, buttons,
                                               "%s", caption.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    KeepInWorkArea(GTK_WINDOW(dialog));
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response;
}

}  // namespace

void OVGTKPrompts::ShowWarning(const std::string& caption, const std::string& text)
{
    OpenGuard open;
    RunDialog(owner, GTK_BUTTONS_OK, caption, text);
}

void OVGTKPrompts::ShowInformation(const std::string& caption, const std::string& text)
{
    OpenGuard open;
    RunDialog(owner, GTK_BUTTONS_OK, caption, text, GTK_MESSAGE_INFO);
}

// True for the OK button alone: Cancel, Escape and closing the box give other responses and so
// false.
bool OVGTKPrompts::ShowOkCancel(const std::string& caption, const std::string& text)
{
    OpenGuard open;
    return RunDialog(owner, GTK_BUTTONS_OK_CANCEL, caption, text) == GTK_RESPONSE_OK;
}

std::string OVGTKPrompts::ShowYesNoCancel(const std::string& caption, const std::string& text)
{
    OpenGuard open;
    GtkWidget* dialog = gtk_message_dialog_new(owner ? GTK_WINDOW(owner) : nullptr, GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", caption.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    // The list must end with a null pointer; the underscores mark the Alt-key letters.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO, "_Cancel",
                           GTK_RESPONSE_CANCEL, nullptr);
    KeepInWorkArea(GTK_WINDOW(dialog));
    if (owner)
        gtk_window_present(GTK_WINDOW(dialog));
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response == GTK_RESPONSE_YES)
        return "YES";
    if (response == GTK_RESPONSE_NO)
        return "NO";
    // Escape and closing the window arrive as GTK_RESPONSE_DELETE_EVENT and count as a cancel.
    return "CANCEL";
}

bool OVGTKPrompts::ShowYesNo(const std::string& caption, const std::string& text)
{
    OpenGuard open;
    GtkWidget* dialog = gtk_message_dialog_new(owner ? GTK_WINDOW(owner) : nullptr, GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_YES_NO, "%s", caption.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
    KeepInWorkArea(GTK_WINDOW(dialog));
    // Escape or the window manager's close still end a run; the question is asked again. Any
    // other end keeps the data, as Yes does.
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // gtk_dialog_run leaves the dialog alive after a delete event, so the same one can run again.
    while (response == GTK_RESPONSE_DELETE_EVENT)
        response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response != GTK_RESPONSE_NO;
}
