#pragma once

// An offscreen view for tests: records size, loads, scripts, scrolls, settle requests,
// snapshots and PDF prints; a test raises the events through the client and answers the
// pending snapshot and PDF calls itself.

#include "host/OffscreenView.h"

class FakeOffscreenView : public OffscreenView {
public:
    explicit FakeOffscreenView(OffscreenViewClient& client) : client(client) {}

    int GetIdentifier() const override { return 7; }
    void SetSize(int w, int h) override
    {
        width = w;
        height = h;
        ++sizeCount;
    }
    void LoadUrl(const std::string& url) override { loads.push_back(url); }
    void RunScript(const std::string& script) override { scripts.push_back(script); }
    // Kept apart, and in scripts as the script it stands for.
    void CallFunction(const PageCall& call) override
    {
        calls.push_back(call);
        scripts.push_back(call.Script());
    }
    void ScrollTo(double x, double y) override { scrolls.push_back({x, y}); }
    void RequestSettled() override { ++settleRequests; }
    void Snapshot(SnapshotDone done) override { pendingSnapshot = std::move(done); }
    void SnapshotDocument(int w, int h, SnapshotDone done) override
    {
        documentSnapshots.push_back({w, h});
        pendingSnapshot = std::move(done);
    }
    void PrintToPdf(const std::string& path, double widthUm, double heightUm, PdfDone done) override
    {
        pdfPath = path;
        pdfWidthUm = widthUm;
        pdfHeightUm = heightUm;
        pendingPdf = std::move(done);
    }
    void Close() override { closed = true; }
    void SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files) override { localFiles = std::move(files); }

    OffscreenViewClient& client;
    int width = 0;
    int height = 0;
    int sizeCount = 0;
    std::vector<std::string> loads;
    std::vector<std::string> scripts;
    std::vector<PageCall> calls;
    std::vector<std::pair<double, double>> scrolls;
    int settleRequests = 0;
    SnapshotDone pendingSnapshot;
    // The sizes SnapshotDocument was asked for; Snapshot adds none.
    std::vector<std::pair<int, int>> documentSnapshots;
    std::string pdfPath;
    double pdfWidthUm = 0;
    double pdfHeightUm = 0;
    PdfDone pendingPdf;
    bool closed = false;
    std::shared_ptr<const LocalFileAllowList> localFiles;
};
