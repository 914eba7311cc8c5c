#pragma once

// A page rendered without a window on screen, for image, PDF and print output: size, load, run
// script, scroll, and a "settled" event once the page has painted the last change (two
// animation frames later), a snapshot of what it shows and a PDF print of it. OVWKOffscreenView
// puts it on WebKitGTK; FakeOffscreenView records the calls for tests without a display.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/BrowserView.h"
#include "host/ListValue.h"

class OffscreenView;

// Events of an offscreen view, from the main loop. "created" comes once, after construction.
class OffscreenViewClient {
public:
    virtual ~OffscreenViewClient() = default;
    virtual void OnCreated(OffscreenView&) {}
    virtual void OnLoadFinished(OffscreenView&) {}
    virtual void OnLoadFailed(OffscreenView&, const std::string& /*url*/, const std::string& /*error*/) {}
    // A bridge call, or "JavascriptReady" once per new script context.
    virtual void OnMessage(OffscreenView&, const std::string& /*name*/, const ListValue& /*arguments*/) {}
    // Answers RequestSettled: the page has painted twice since, at this scroll offset.
    virtual void OnSettled(OffscreenView&, double /*scrollX*/, double /*scrollY*/) {}
};

class OffscreenView {
public:
    // A captured picture, rows top-down. Its pixels are either in bgra (blue, green, red, alpha,
    // not premultiplied, rows packed) or, for a snapshot, still in the snapshot's own buffer as
    // premultiplied native-endian ARGB: a full-size picture is read where it lies, never copied.
    struct Frame {
        std::vector<uint8_t> bgra;
        int width = 0;
        int height = 0;
        // The snapshot's pixels (read-only; kept alive by this pointer), rows stride bytes apart;
        // opaque when the fourth byte is unused and every pixel is fully opaque.
        std::shared_ptr<const uint8_t> premultiplied;
        size_t stride = 0;
        bool opaque = false;

        // True when width x height pixels can be read: the packed buffer holds exactly that many,
        // or the snapshot's rows are wide enough.
        bool HasPixels() const;
        // Row y (0 <= y < height) as blue, green, red, alpha, not premultiplied: a packed row as
        // it lies, a snapshot's row converted into scratch (width * 4 bytes).
        const uint8_t* Row(int y, uint8_t* scratch) const;
    };
    using SnapshotDone = std::function<void(bool succeeded, Frame frame)>;
    using PdfDone = std::function<void(bool succeeded)>;

    virtual ~OffscreenView() = default;

    virtual int GetIdentifier() const = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void LoadUrl(const std::string& url) = 0;
    // Runs the text in the page's main frame, in the order submitted.
    virtual void RunScript(const std::string& script) = 0;
    // Calls a page function with one text, in order with the scripts (see BrowserView).
    virtual void CallFunction(const PageCall& call) = 0;
    virtual void ScrollTo(double x, double y) = 0;
    // OnSettled follows once the page has painted what it was told so far.
    virtual void RequestSettled() = 0;
    // Copies what the view shows at its size.
    virtual void Snapshot(SnapshotDone done) = 0;
    // Copies the page's whole document from its top-left corner, at most width x height pixels:
    // what a view of that size would show, painted without the view being that large.
    virtual void SnapshotDocument(int width, int height, SnapshotDone done) = 0;
    // Prints the page to a PDF file with one paper size (micrometres), no margins, backgrounds kept.
    virtual void PrintToPdf(const std::string& path, double widthUm, double heightUm, PdfDone done) = 0;
    // Ends the page; no event follows.
    virtual void Close() = 0;
    // The local files the page may read: those of the document it renders (see BrowserView).
    virtual void SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files) = 0;
};
