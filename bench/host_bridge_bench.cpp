// The bridge's two directions. Page to native: decoding the argument text of 100,000 typical
// calls (the aim is under 0.2 s). Native to page: 80 MB of base64 (60 MB of JSON, as a large
// document update travels) handed to a real page, as one script carrying the text or as the
// argument of a function call, until the page has decoded it and answered through the bridge;
// that one needs a display (run it under xvfb-run) and is skipped without one.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/TextUtils.h"
#include "host/BridgeArguments.h"
#include "host/OVWKBrowserView.h"

namespace {

// What the main page sends most: scroll and zoom reports, selections, toolbar clicks and the
// JSON text of an edited event.
const std::vector<std::string>& TypicalCalls()
{
    static const std::vector<std::string> calls = {
        R"([3,"1250.5","300"])",
        R"([3,"-4021.25","0","812","1280","720","144.5","0"])",
        R"([3,"8B1E5A2C-4F6D-4E21-9A7B-0C3D5E6F7A81,1C2D3E4F-5A6B-4C7D-8E9F-A0B1C2D3E4F5"])",
        R"([3,"AddEvent",false])",
        R"([3,"{\"guid\":\"8B1E5A2C-4F6D-4E21-9A7B-0C3D5E6F7A81\",\"title\":\"The letter arrives\",)"
        R"(\"color\":\"red200\",\"rangeValues\":[{\"start\":63745056000,\"end\":63745142400,\"precision\":5}],)"
        R"(\"tags\":[\"plot\",\"who?\"],\"notes\":\"Caf\u00e9 scene, second draft\"}"])",
        R"([3,"width",248])",
        R"([3,"8B1E5A2C-4F6D-4E21-9A7B-0C3D5E6F7A81",true])",
        R"([3,2.5,[1,2,3]])",
    };
    return calls;
}

void BM_DecodeTypicalCalls(benchmark::State& state)
{
    constexpr int kCalls = 100000;
    const std::vector<std::string>& calls = TypicalCalls();
    ListValue list;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            bool decoded = DecodeBridgeArguments(calls[i % calls.size()], list);
            benchmark::DoNotOptimize(decoded);
        }
        benchmark::ClobberMemory();
    }
    state.counters["calls"] = kCalls;
}
BENCHMARK(BM_DecodeTypicalCalls)->Unit(benchmark::kMillisecond);

struct Receiver : BrowserViewClient {
    bool ready = false;
    std::string answer;
    void OnMessage(BrowserView&, const std::string& name, const ListValue& arguments) override
    {
        if (name == "JavascriptReady")
            ready = true;
        else if (name == "consoleLog")
            answer = arguments.GetString(0);
    }
};

bool Spin(const std::function<bool()>& done, int seconds)
{
    // Blocks in the main loop, so the page's process has the processor to itself; a tick wakes
    // the loop now and then to check the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool finished = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            finished = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return finished;
}

// 60 MB of event-like JSON, base64-encoded: about 80 MB.
std::string LargeUpdateText(size_t& events)
{
    std::string json = "[";
    events = 0;
    while (json.size() < 60u * 1000 * 1000) {
        if (events)
            json += ',';
        json += R"({"guid":"8B1E5A2C-4F6D-4E21-9A7B-)" + std::to_string(100000000000 + events) +
                R"(","title":"Event number )" + std::to_string(events) +
                R"(","color":"red200","start":63745056000,"end":63745142400,"notes":"Caf\u00e9 and some notes"})";
        ++events;
    }
    json += "]";
    return Base64Encode(json);
}

constexpr const char* kDecodingPage = R"(<!DOCTYPE html><html><body><script>
// Answers the length, and how long atob took on the text as it arrived (the engine's base64
// decoding is several times faster on a text held as one byte a character).
window.receiveOnly = function (data) {
  var start = performance.now();
  var binary = atob(data);
  ApplicationInterface.consoleLog(String(data.length) + ' ' + String(performance.now() - start) + ' ' + binary.length);
};
window.loadNewData = function (data) {
  var bytes;
  if (typeof Uint8Array.fromBase64 === 'function') {
    bytes = Uint8Array.fromBase64(data);
  } else {
    var binary = atob(data);
    bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  }
  var events = JSON.parse(new TextDecoder('utf-8').decode(bytes));
  ApplicationInterface.consoleLog(String(events.length));
};
</script></body></html>)";

// Argument 0: the page only takes the text's length (the way into the page alone), 1: it decodes
// the base64 and parses the JSON too. Argument 1: 0 runs a script carrying the text, 1 calls the
// page function with the text as its argument.
void BM_LargeScriptReachesPageAndDecodes(benchmark::State& state)
{
    const bool decode = state.range(0) != 0;
    const bool asArgument = state.range(1) != 0;
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display: run under xvfb-run");
        for (auto _ : state) {
        }
        return;
    }
    size_t events = 0;
    const PageCall call{decode ? "window.loadNewData" : "window.receiveOnly", LargeUpdateText(events)};
    const std::string script = asArgument ? std::string() : call.Script();
    Receiver receiver;
    OVWKBrowserView view(receiver);
    webkit_web_view_load_html(view.GetWebView(), kDecodingPage, "orvel-app://app/decoding.html");
    if (!Spin([&] { return receiver.ready; }, 30)) {
        state.SkipWithError("the page did not load");
        for (auto _ : state) {
        }
        return;
    }
    Spin([] { return false; }, 1);  // let the page finish its own start
    for (auto _ : state) {
        receiver.answer.clear();
        if (asArgument)
            view.CallFunction(call);
        else
            view.RunScript(script);
        if (!Spin([&] { return !receiver.answer.empty(); }, 120)) {
            state.SkipWithError("no answer from the page");
            break;
        }
    }
    state.counters["text_MB"] = static_cast<double>(call.text.size()) / 1e6;
    state.counters["events"] = static_cast<double>(events);
    std::string answer = receiver.answer;
    if (!decode) {
        // "length ms binary-length": the length checked, atob's time as a counter.
        const size_t space = answer.find(' ');
        if (space != std::string::npos) {
            state.counters["atob_ms"] = std::atof(answer.c_str() + space + 1);
            answer.resize(space);
        }
    }
    const std::string expected = decode ? std::to_string(events) : std::to_string(call.text.size());
    state.SetLabel(answer == expected ? (decode ? "reached and decoded" : "reached") : "page answered " + answer);
}
BENCHMARK(BM_LargeScriptReachesPageAndDecodes)
    ->ArgNames({"decode", "argument"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
