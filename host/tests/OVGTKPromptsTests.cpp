// The message boxes as GtkMessageDialogs under Xvfb, answered from the main loop the dialog runs.

#include "host/OVGTKPrompts.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <deque>
#include <string>

namespace {

// One dialog run's script and record. AnswerNext takes responses from the front and stores what it
// read just before answering, so title, text and hadParent describe the last dialog answered.
struct Answerer {
    std::deque<int> responses;
    int answered = 0;
    std::string title;
    std::string text;
    bool hadParent = false;
};

// The dialog on screen now, or null.
GtkDialog* OpenDialog()
{
    GtkDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_DIALOG(item->data);
    }
    // The caller owns the list but not the windows in it, so only the list is freed.
    g_list_free(toplevels);
    return found;
}

gboolean AnswerNext(gpointer data)
{
    auto* answerer = static_cast<Answerer*>(data);
    GtkDialog* dialog = OpenDialog();
    // The timer starts before the prompt opens, so a tick without a dialog just waits for the next
    // one.
    if (!dialog)
        return G_SOURCE_CONTINUE;
    if (answerer->responses.empty())
        return G_SOURCE_REMOVE;
    answerer->title = gtk_window_get_title(GTK_WINDOW(dialog));
    gchar* text = nullptr;
    g_object_get(dialog, "secondary-text", &text, nullptr);
    // The property may be null, which a std::string cannot be built from; the copy g_object_get
    // returned is freed below.
    answerer->text = text ? text : "";
    g_free(text);
    answerer->hadParent = gtk_window_get_transient_for(GTK_WINDOW(dialog)) != nullptr;
    // The response is taken off and counted first, because gtk_dialog_response runs the dialog's
    // handlers before it returns.
    const int response = answerer->responses.front();
    answerer->responses.pop_front();
    ++answerer->answered;
    gtk_dialog_response(dialog, response);
    return answerer->responses.empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

// Yes and No answer the question; Escape or the window manager's close (a delete event) ask it
// again, since the program's No throws the autosaved documents away.
TEST(GTKPromptsTest, YesNoIsAnsweredOnlyByItsButtons)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        std::deque<int> responses;
        bool yes;
    };
    const Case cases[] = {
        {"Yes", {GTK_RESPONSE_YES}, true},
        {"No", {GTK_RESPONSE_NO}, false},
        {"closed, then No", {GTK_RESPONSE_DELETE_EVENT, GTK_RESPONSE_NO}, false},
        {"closed twice, then Yes", {GTK_RESPONSE_DELETE_EVENT, GTK_RESPONSE_DELETE_EVENT, GTK_RESPONSE_YES}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answerer answerer;
        answerer.responses = c.responses;
        const guint source = g_timeout_add(20, AnswerNext, &answerer);
        OVGTKPrompts prompts;
        EXPECT_EQ(prompts.ShowYesNo("Recover unsaved files?", "Would you like to?"), c.yes);
        // All scripted responses were needed: "closed twice, then Yes" counts three, so the
        // question came back after each close.
        EXPECT_EQ(answerer.answered, static_cast<int>(c.responses.size()));
        EXPECT_EQ(Prompts::OpenCount(), 0);
        EXPECT_EQ(answerer.title, "Recover unsaved files?");
        EXPECT_EQ(answerer.text, "Would you like to?");
        EXPECT_FALSE(answerer.hadParent);
        EXPECT_EQ(OpenDialog(), nullptr);
        // An empty queue means AnswerNext already removed its source, and removing it twice is a
        // GLib error. Otherwise the timer still points at this answerer, which is about to go out
        // of scope.
        if (!answerer.responses.empty())
            g_source_remove(source);
    }
}
