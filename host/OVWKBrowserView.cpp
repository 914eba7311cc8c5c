#include "host/OVWKBrowserView.h"

#include "foundation/SystemInfo.h"
#include "host/BridgeArguments.h"
#include "host/GraphicsDevices.h"
#include "host/OVWKApplication.h"
#include "host/SchemeRouter.h"

namespace {

int gNextIdentifier = 1;
bool gControlledByAutomation = false;

std::string PropertyText(JSCValue* object, const char* name)
{
    JSCValue* property = jsc_value_object_get_property(object, name);
    std::string text;
    if (property && jsc_value_is_string(property)) {
        char* value = jsc_value_to_string(property);
        text = value;
        g_free(value);
    }
    if (property)
        g_object_unref(property);
    return text;
}

}  // namespace

WebKitWebContext* OVWKBrowserView::GetWebContext()
{
    static WebKitWebContext* context = [] {
        WebKitWebContext* created = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(created, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        SchemeRouter::Shared().Register(created);
        return created;
    }();
    return context;
}

void OVWKBrowserView::SetControlledByAutomation(bool value)
{
    gControlledByAutomation = value;
}

OVWKBrowserView::OVWKBrowserView(BrowserViewClient& client, GtkContainer* parent)
    : client(client),
      identifier(gNextIdentifier++),
      policy([](const std::string& url) { return !OVWKApplication::OnBeforeNavigation(url); })
{
    contentManager = webkit_user_content_manager_new();
    OVWKApplication::BindApplicationInterface(contentManager);
    const std::string signal = std::string("script-message-received::") + OVWKApplication::kBridgeChannel;
    g_signal_connect(contentManager, signal.c_str(), G_CALLBACK(MessageReceived), this);

    webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", GetWebContext(), "user-content-manager",
                                           contentManager, "is-controlled-by-automation",
                                           static_cast<gboolean>(gControlledByAutomation), nullptr));
    g_object_ref_sink(webView);
    // Without a device that renders on its own, the engine's compositing runs on Mesa's software
    // renderer and the display server copies every frame once more: painting in the web process
    // costs far less per frame there. With such a device, the engine's own choice stays.
    static const bool rendering = HasRenderingDevice();
    if (!rendering)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(webView),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(webView, "decide-policy", G_CALLBACK(DecidePolicy), this);
    g_signal_connect(webView, "create", G_CALLBACK(CreatePopup), this);
    g_signal_connect(webView, "context-menu", G_CALLBACK(RefuseContextMenu), this);
    g_signal_connect(webView, "load-changed", G_CALLBACK(LoadChanged), this);
    g_signal_connect(webView, "load-failed", G_CALLBACK(LoadFailed), this);
    g_signal_connect(webView, "web-process-terminated", G_CALLBACK(WebProcessTerminated), this);
    g_signal_connect(webView, "close", G_CALLBACK(PageClosed), this);
    g_signal_connect(webView, "destroy", G_CALLBACK(ViewDestroyed), this);
    g_signal_connect(webView, "drag-motion", G_CALLBACK(DragMotion), this);
    g_signal_connect(webView, "drag-drop", G_CALLBACK(DragDrop), this);

    if (parent) {
        gtk_container_add(parent, GTK_WIDGET(webView));
    } else {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_object_ref_sink(window);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webView));
        g_signal_connect(window, "delete-event", G_CALLBACK(WindowDeleted), this);
    }
    createdSource = g_idle_add(AnnounceCreated, this);
}

OVWKBrowserView::~OVWKBrowserView()
{
    if (createdSource)
        g_source_remove(createdSource);
    g_signal_handlers_disconnect_by_data(contentManager, this);
    g_signal_handlers_disconnect_by_data(webView, this);
    if (window) {
        g_signal_handlers_disconnect_by_data(window, this);
        gtk_widget_destroy(window);
        g_object_unref(window);
    } else if (!closed) {
        gtk_widget_destroy(GTK_WIDGET(webView));
    }
    g_object_unref(webView);
    g_object_unref(contentManager);
}

gboolean OVWKBrowserView::AnnounceCreated(gpointer self)
{
    auto* view = static_cast<OVWKBrowserView*>(self);
    view->createdSource = 0;
    view->client.OnCreated(*view);
    return G_SOURCE_REMOVE;
}

GtkWidget* OVWKBrowserView::GetNativeWindow() const
{
    if (window)
        return window;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(webView));
    return gtk_widget_is_toplevel(toplevel) ? toplevel : nullptr;
}

void OVWKBrowserView::LoadUrl(const std::string& url)
{
    webkit_web_view_load_uri(webView, url.c_str());
}

void OVWKBrowserView::RunScript(const std::string& script)
{
    // No callback: the page's answer, if any, comes back through the bridge. WebKit hands the
    // scripts to the page process in the order of these calls.
    webkit_web_view_evaluate_javascript(webView, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void OVWKBrowserView::CallFunction(const PageCall& call)
{
    // A string argument must be UTF-8; Base64 always is. Anything else goes as the script it
    // stands for, as all calls went once.
    if (!g_utf8_validate_len(call.text.data(), call.text.size(), nullptr)) {
        RunScript(call.Script());
        return;
    }
    // The text travels as the argument "text" of a small function body, so the engine parses
    // only the body; as script text a large update was a string literal of a hundred megabytes
    // and more to parse. The engine sends both kinds of request down the same channel, so the
    // call keeps its place among the scripts.
    const std::string body = call.function + "(text);";
    char* copy = g_strndup(call.text.data(), call.text.size());
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    // Checked above, so the variant takes the copy as it is (with its terminating zero).
    g_variant_builder_add(
        &builder, "{sv}", "text",
        g_variant_new_from_data(G_VARIANT_TYPE_STRING, copy, call.text.size() + 1, TRUE, g_free, copy));
    GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
    webkit_web_view_call_async_javascript_function(webView, body.data(), static_cast<gssize>(body.size()), arguments,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(arguments);
}

void OVWKBrowserView::ExecuteEditingCommand(EditingCommand command)
{
    const char* name = WEBKIT_EDITING_COMMAND_SELECT_ALL;
    switch (command) {
        case EditingCommand::Cut:
            name = WEBKIT_EDITING_COMMAND_CUT;
            break;
        case EditingCommand::Copy:
            name = WEBKIT_EDITING_COMMAND_COPY;
            break;
        case EditingCommand::Paste:
            name = WEBKIT_EDITING_COMMAND_PASTE;
            break;
        case EditingCommand::SelectAll:
            break;
    }
    webkit_web_view_execute_editing_command(webView, name);
}

void OVWKBrowserView::Focus()
{
    gtk_widget_grab_focus(GTK_WIDGET(webView));
}

void OVWKBrowserView::Show()
{
    gtk_widget_show_all(window ? window : GTK_WIDGET(webView));
}

void OVWKBrowserView::Hide()
{
    gtk_widget_hide(window ? window : GTK_WIDGET(webView));
}

void OVWKBrowserView::SetTitle(const std::string& title)
{
    if (GtkWidget* toplevel = GetNativeWindow())
        gtk_window_set_title(GTK_WINDOW(toplevel), title.c_str());
}

void OVWKBrowserView::TryClose()
{
    webkit_web_view_try_close(webView);
}

void OVWKBrowserView::SetNavigationPolicy(NavigationPolicy value)
{
    policy = std::move(value);
}

void OVWKBrowserView::SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files)
{
    SchemeRouter::SetLocalFiles(webView, std::move(files));
}

gboolean OVWKBrowserView::DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self)
{
    auto* view = static_cast<OVWKBrowserView*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && view->policy && view->policy(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* OVWKBrowserView::CreatePopup(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr;
}

gboolean OVWKBrowserView::RefuseContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                            gpointer)
{
    return TRUE;
}

void OVWKBrowserView::LoadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer self)
{
    auto* view = static_cast<OVWKBrowserView*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        view->loadFailed = false;
    } else if (event == WEBKIT_LOAD_FINISHED && !view->loadFailed) {
        const char* uri = webkit_web_view_get_uri(webView);
        view->client.OnLoadFinished(*view, uri ? uri : "");
    }
}

gboolean OVWKBrowserView::LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
{
    auto* view = static_cast<OVWKBrowserView*>(self);
    view->loadFailed = true;
    view->client.OnLoadFailed(*view, uri ? uri : "", error ? error->message : "");
    // No error page: it would be a page outside the application origin.
    return TRUE;
}

void OVWKBrowserView::WebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self)
{
    // An end asked for through the API is no surprise to whoever asked.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto* view = static_cast<OVWKBrowserView*>(self);
    LogTimestamped("Web process ended unexpectedly");
    view->client.OnWebProcessTerminated(*view);
}

void OVWKBrowserView::PageClosed(WebKitWebView*, gpointer self)
{
    auto* view = static_cast<OVWKBrowserView*>(self);
    if (view->client.DoClose(*view))
        return;
    if (view->window)
        gtk_widget_hide(view->window);
    gtk_widget_destroy(GTK_WIDGET(view->webView));
}

gboolean OVWKBrowserView::WindowDeleted(GtkWidget*, GdkEvent*, gpointer self)
{
    // The close button asks the page first, as TryClose does; the window goes with the view.
    static_cast<OVWKBrowserView*>(self)->TryClose();
    return TRUE;
}

void OVWKBrowserView::ViewDestroyed(GtkWidget*, gpointer self)
{
    auto* view = static_cast<OVWKBrowserView*>(self);
    if (view->closed)
        return;
    view->closed = true;
    view->client.OnClosed(*view);
}

void OVWKBrowserView::MessageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    auto* view = static_cast<OVWKBrowserView*>(self);
    JSCValue* value = result ? webkit_javascript_result_get_js_value(result) : nullptr;
    if (!value || !jsc_value_is_object(value))
        return;
    const std::string name = PropertyText(value, "name");
    const std::string text = PropertyText(value, "args");
    ListValue arguments;
    if (name.empty() || !DecodeBridgeArguments(text, arguments)) {
        LogTimestamped("Bridge message not understood: " + name);
        return;
    }
    view->client.OnMessage(*view, name, arguments);
}

gboolean OVWKBrowserView::DragMotion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    // Drags inside the page (its own drag and drop) go on; anything from outside is refused.
    if (gtk_drag_get_source_widget(context) == widget)
        return FALSE;
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
}

gboolean OVWKBrowserView::DragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    if (gtk_drag_get_source_widget(context) == widget)
        return FALSE;
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
}
