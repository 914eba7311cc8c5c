#pragma once

// A browser view on WebKitGTK: one WebKitWebView in its own top-level window (or in a
// container the caller gives), with one user content manager per view, so a page's bridge
// calls reach only the view that shows it. All views share the one web context, which keeps
// no data on disk and answers the internal scheme.
//
// The view refuses what a page of the program never needs: context menus, pop-up windows,
// drops from outside the view (files, links, foreign fragments) and navigation away from the
// application origin (the policy can be replaced).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/BrowserView.h"

class OVWKBrowserView : public BrowserView {
public:
    // With a null parent the view makes its own top-level window (hidden until Show).
    explicit OVWKBrowserView(BrowserViewClient& client, GtkContainer* parent = nullptr);
    ~OVWKBrowserView() override;
    OVWKBrowserView(const OVWKBrowserView&) = delete;
    OVWKBrowserView& operator=(const OVWKBrowserView&) = delete;

    // The one web context of the process: ephemeral, with the internal scheme registered.
    static WebKitWebContext* GetWebContext();
    // Test mode: every view made from then on is driven by the WebDriver session of the context.
    static void SetControlledByAutomation(bool value);

    WebKitWebView* GetWebView() const { return webView; }

    int GetIdentifier() const override { return identifier; }
    GtkWidget* GetNativeWindow() const override;
    void LoadUrl(const std::string& url) override;
    void RunScript(const std::string& script) override;
    void CallFunction(const PageCall& call) override;
    void ExecuteEditingCommand(EditingCommand command) override;
    void Focus() override;
    void Show() override;
    void Hide() override;
    void SetTitle(const std::string& title) override;
    void TryClose() override;
    void SetNavigationPolicy(NavigationPolicy policy) override;
    void SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files) override;

private:
    static gboolean AnnounceCreated(gpointer self);
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
    static GtkWidget* CreatePopup(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean RefuseContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static void WebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void PageClosed(WebKitWebView*, gpointer self);
    static gboolean WindowDeleted(GtkWidget*, GdkEvent*, gpointer self);
    static void ViewDestroyed(GtkWidget*, gpointer self);
    static void MessageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static gboolean DragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer);
    static gboolean DragDrop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer);

    BrowserViewClient& client;
    int identifier;
    GtkWidget* window = nullptr;  // our own top-level window, or null when embedded
    WebKitUserContentManager* contentManager = nullptr;
    WebKitWebView* webView = nullptr;
    guint createdSource = 0;
    NavigationPolicy policy;
    bool loadFailed = false;
    bool closed = false;
};
