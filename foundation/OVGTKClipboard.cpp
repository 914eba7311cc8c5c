#include "foundation/OVGTKClipboard.h"

#include <cstring>

#include <gtk/gtk.h>

namespace {

// Interned once per process; later clipboards reuse the atom.
GdkAtom ProgramFormat()
{
    static const GdkAtom atom = gdk_atom_intern_static_string(OVGTKClipboard::kFormatName);
    return atom;
}

// The CLIPBOARD selection, or null when there is no display to hold it.
GtkClipboard* OpenClipboard()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return nullptr;
    return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

void ProvideText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data)
{
    const std::string* text = static_cast<const std::string*>(data);
    gtk_selection_data_set(selection, ProgramFormat(), 8, reinterpret_cast<const guchar*>(text->data()),
                           static_cast<gint>(text->size()));
}

void ReleaseText(GtkClipboard*, gpointer data)
{
    delete static_cast<std::string*>(data);
}

}  // namespace

OVGTKClipboard::OVGTKClipboard() : format(ProgramFormat()) {}

void OVGTKClipboard::SetText(std::string text)
{
    GtkClipboard* clipboard = OpenClipboard();
    if (clipboard == nullptr)
        return;
    // Readers of the Windows format stopped at the first zero byte; keep that.
    text.resize(strnlen(text.c_str(), text.size()));
    GtkTargetEntry target = {const_cast<gchar*>(kFormatName), 0, 0};
    auto* stored = new std::string(std::move(text));
    // Ownership of the copy passes to the clipboard, which releases it when
    // anyone (us or another program) replaces the contents.
    if (!gtk_clipboard_set_with_data(clipboard, &target, 1, ProvideText, ReleaseText, stored))
        delete stored;
}

std::string OVGTKClipboard::GetText()
{
    GtkClipboard* clipboard = OpenClipboard();
    if (clipboard == nullptr || !HasText())
        return {};
    GtkSelectionData* selection = gtk_clipboard_wait_for_contents(clipboard, format);
    if (selection == nullptr)
        return {};
    std::string text;
    const gint length = gtk_selection_data_get_length(selection);
    const guchar* data = gtk_selection_data_get_data(selection);
    if (length > 0 && data != nullptr) {
        const char* bytes = reinterpret_cast<const char*>(data);
        text.assign(bytes, strnlen(bytes, static_cast<size_t>(length)));
    }
    gtk_selection_data_free(selection);
    return text;
}

bool OVGTKClipboard::HasText()
{
    GtkClipboard* clipboard = OpenClipboard();
    return clipboard != nullptr && gtk_clipboard_wait_is_target_available(clipboard, format);
}
