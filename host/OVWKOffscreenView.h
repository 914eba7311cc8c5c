#pragma once

// An offscreen view on WebKitGTK: a browser view inside a GtkOffscreenWindow, so the page lays
// out and paints at the size given without anything on screen.

#include <memory>

#include <gtk/gtk.h>

#include "host/OVWKBrowserView.h"
#include "host/OffscreenView.h"

class OVWKOffscreenView : public OffscreenView, public BrowserViewClient {
public:
    explicit OVWKOffscreenView(OffscreenViewClient& client);
    ~OVWKOffscreenView() override;
    OVWKOffscreenView(const OVWKOffscreenView&) = delete;
    OVWKOffscreenView& operator=(const OVWKOffscreenView&) = delete;

    int GetIdentifier() const override { return browser->GetIdentifier(); }
    void SetSize(int width, int height) override;
    void LoadUrl(const std::string& url) override { browser->LoadUrl(url); }
    void RunScript(const std::string& script) override { browser->RunScript(script); }
    void CallFunction(const PageCall& call) override { browser->CallFunction(call); }
    void ScrollTo(double x, double y) override;
    void RequestSettled() override;
    void Snapshot(SnapshotDone done) override;
    void SnapshotDocument(int width, int height, SnapshotDone done) override;
    void PrintToPdf(const std::string& path, double widthUm, double heightUm, PdfDone done) override;
    void Close() override;
    void SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files) override
    {
        browser->SetLocalFiles(std::move(files));
    }

    // A frame over cairo's image pixels (premultiplied, native-endian ARGB), read in place: the
    // frame keeps a reference to the surface and never writes to it. Limits above 0 keep only
    // that much of the top-left.
    static Frame FrameFromSurface(cairo_surface_t* surface, int maxWidth = 0, int maxHeight = 0);

    // The inner browser view's events, passed on.
    void OnCreated(BrowserView&) override { client.OnCreated(*this); }
    void OnLoadFinished(BrowserView&, const std::string&) override { client.OnLoadFinished(*this); }
    void OnLoadFailed(BrowserView&, const std::string& url, const std::string& error) override
    {
        client.OnLoadFailed(*this, url, error);
    }
    void OnMessage(BrowserView&, const std::string& name, const ListValue& arguments) override
    {
        client.OnMessage(*this, name, arguments);
    }

private:
    static void SettledDone(GObject* source, GAsyncResult* result, gpointer self);
    static void SnapshotReady(GObject* source, GAsyncResult* result, gpointer self);
    static void PrintFinished(WebKitPrintOperation* operation, gpointer self);
    static void PrintFailed(WebKitPrintOperation* operation, GError* error, gpointer self);

    OffscreenViewClient& client;
    GtkWidget* window = nullptr;
    std::unique_ptr<OVWKBrowserView> browser;
    GCancellable* cancellable = nullptr;
    void StartSnapshot(WebKitSnapshotRegion region, int maxWidth, int maxHeight, SnapshotDone done);

    SnapshotDone snapshotDone;
    int snapshotMaxWidth = 0;
    int snapshotMaxHeight = 0;
    PdfDone pdfDone;
    WebKitPrintOperation* printOperation = nullptr;
    bool pdfFailed = false;
};
