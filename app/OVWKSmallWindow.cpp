#include "app/OVWKSmallWindow.h"

#include <gtk/gtk.h>

#include <cmath>

namespace {

constexpr double kBaseResolution = 96.0;

}  // namespace

SmallWindowSize ScaleSmallWindowSize(int width, int height, double resolution, int gdkScale)
{
    // With an integer scale factor GDK already multiplies every size, and the resolution it
    // reports already includes that factor: scaling again would double the window.
    double scale = resolution > 0 ? resolution / kBaseResolution : 1.0;
    if (gdkScale > 1)
        scale = 1.0;
    return {static_cast<int>(std::trunc(width * scale)), static_cast<int>(std::trunc(height * scale))};
}

OVWKSmallWindow::OVWKSmallWindow(OVGTKApplicationController& controller, std::unique_ptr<Timer> timer,
                                 const SmallBrowserViewMaker& makeView, const SmallWindowStyle& style)
    : controller(controller), timer(std::move(timer)), view(makeView(*this))
{
    GtkWidget* window = view->GetNativeWindow();
    if (!window)
        return;
    GdkScreen* screen = gtk_widget_get_screen(window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_screen_get_display(screen));
    const int gdkScale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    const SmallWindowSize size =
        ScaleSmallWindowSize(style.width, style.height, gdk_screen_get_resolution(screen), gdkScale);
    gtk_window_set_title(GTK_WINDOW(window), style.title);
    gtk_window_set_resizable(GTK_WINDOW(window), style.resizable ? TRUE : FALSE);
    if (!style.minimizable)
        gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    if (style.resizable)
        gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
    else
        gtk_widget_set_size_request(window, size.width, size.height);
    if (style.escapeCloses)
        g_signal_connect(window, "key-press-event", G_CALLBACK(&OVWKSmallWindow::KeyPressed), this);
    if (style.visible)
        view->Show();
}

OVWKSmallWindow::~OVWKSmallWindow()
{
    if (GtkWidget* window = view ? view->GetNativeWindow() : nullptr)
        g_signal_handlers_disconnect_by_data(window, this);
}

int OVWKSmallWindow::KeyPressed(GtkWidget*, GdkEventKey* event, void* self)
{
    // Taken before the page, which has no use for Escape; a list the page opened is a menu of its
    // own and takes its Escape first.
    if (event->keyval != GDK_KEY_Escape || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
        return FALSE;
    static_cast<OVWKSmallWindow*>(self)->CloseWindow();
    return TRUE;
}

void OVWKSmallWindow::OnCreated(BrowserView& created)
{
    browser = &created;
    contextReady = false;
    dataReady = false;
    OnAfterCreated();
}

void OVWKSmallWindow::OnMessage(BrowserView&, const std::string& name, const ListValue& arguments)
{
    if (name == "JavascriptReady") {
        OnScriptContextReady();
    } else if (name == "readyForData") {
        dataReady = true;
        FlushPendingScripts();
    } else {
        OnPageMessage(name, arguments);
    }
}

void OVWKSmallWindow::OnClosed(BrowserView&)
{
    closed = true;
    browser = nullptr;
    // The controller drops its reference here; ours lasts until the view, still inside this
    // call, has returned.
    closingReference = shared_from_this();
    TellControllerClosed();
    timer->Post([this] { auto last = std::move(closingReference); });
}

void OVWKSmallWindow::ShowWhenReady(bool whenReady)
{
    if (whenReady && !IsPageReady()) {
        showWhenReady = true;
        return;
    }
    ShowNow();
}

void OVWKSmallWindow::ShowNow()
{
    // A window on its way out stays hidden (the program shows the update window when the last
    // document has gone, which may be while that window closes).
    if (closing || closed)
        return;
    view->Show();
    if (GtkWidget* window = view->GetNativeWindow())
        gtk_window_present(GTK_WINDOW(window));
    view->Focus();
}

void OVWKSmallWindow::HideWindow()
{
    if (!closed)
        view->Hide();
}

void OVWKSmallWindow::CloseWindow()
{
    // The controller calls this again from the window's own report that it has gone.
    if (closing || closed)
        return;
    closing = true;
    view->TryClose();
}

int OVWKSmallWindow::BrowserIdentifier() const
{
    return view->GetIdentifier();
}

GtkWidget* OVWKSmallWindow::WindowHandle() const
{
    return browser ? view->GetNativeWindow() : nullptr;
}

void OVWKSmallWindow::RunScript(const std::string& script)
{
    if (IsPageReady() && browser)
        browser->RunScript(script);
    else
        pendingScripts.push_back(script);
}

void OVWKSmallWindow::FlushPendingScripts()
{
    if (!IsPageReady())
        return;
    std::vector<std::string> scripts = std::move(pendingScripts);
    pendingScripts.clear();
    for (const std::string& script : scripts)
        RunScript(script);
    if (showWhenReady)
        ShowWhenReady(true);
}

void OVWKSmallWindow::OnScriptContextReady()
{
    contextReady = true;
    FlushPendingScripts();
}
