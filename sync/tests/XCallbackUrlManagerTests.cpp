/*
 * Tests how XCallbackUrlManager builds request URLs, recognises and parses replies, and keeps its
 * requests in a queue with a timeout. FakeXCallbackUrlManager stands in for the outside world: it
 * records the URLs that would be opened, runs timers on a clock the test advances, and is fed
 * replies through DeliverReplyUrl. A typical test sends requests, checks what was opened and what
 * still waits, delivers a reply address made from a returned id, then checks what the handler
 * received. At most one request is in flight, so a second URL appears only once the first request
 * has been answered or has timed out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "foundation/Guid.h"
#include "foundation/SystemInfo.h"
#include "sync/tests/FakeXCallbackUrlManager.h"

namespace {

using Parameters = XCallbackUrlManager::Parameters;
using ReplyParameters = XCallbackUrlManager::ReplyParameters;

// Fixed so that whole request URLs can be compared as text. Its hyphens show up as %2D in
// kReplies, since the reply addresses are themselves encoded as parameter values.
constexpr const char* kId = "0A1B2C3D-0000-4000-8000-00000000000F";
// The reply addresses of kId, every byte but letters and digits percent-encoded.
constexpr const char* kReplies =
    "x-success=orvel%3A%2F%2Fx%2Dcallback%2Durl%2F0A1B2C3D%2D0000%2D4000%2D8000%2D00000000000F%2Fsuccess"
    "&x-error=orvel%3A%2F%2Fx%2Dcallback%2Durl%2F0A1B2C3D%2D0000%2D4000%2D8000%2D00000000000F%2Ferror";

// Keeps the log lines written while it lives.
class RecordingSystemInfo : public SystemInfo {
public:
    // Takes over the global gSystemInfo for the lifetime of the object and puts the former one
    // back at the end. Nested instances must therefore end in reverse order of creation. The tests
    // declare it before their manager, so it is destroyed after the manager and can still take
    // lines logged until then.
    RecordingSystemInfo() : previous(gSystemInfo) { gSystemInfo = this; }
    ~RecordingSystemInfo() override { gSystemInfo = previous; }
    std::string GetComputerName() override { return "test"; }
    std::string GetPlatformName() override { return "OrvelTimeline2-Linux"; }
    std::string GetAppVersion() override { return "2.3.16"; }
    void Log(const std::string& text) override { lines.push_back(text); }

    // Looks for the part anywhere inside a line, so tests depend on the id being named and not on
    // the wording around it.
    bool Mentions(const std::string& part) const
    {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<std::string> lines;

private:
    // Not owned; it may be null if no system info was installed before, and is then restored as
    // null.
    SystemInfo* previous;
};

// Every reply a handler received.
struct Reply {
    std::string requestId;
    bool success;
    ReplyParameters parameters;
};

// Collects what handlers are called with, in order of arrival. Entry i of `received` and entry i
// of `tags` belong to the same call, unless a test adds to `tags` itself, as
// HandlersMaySendAndCancel does.
class Replies {
public:
    // The handler captures this object by pointer, so the object must stay in place and alive
    // until the last reply it may get. The tag is copied, because the handler runs long after the
    // caller's string may be gone.
    XCallbackUrlManager::ReplyHandler Handler(const std::string& tag)
    {
        return [this, tag](const std::string& id, bool success, const ReplyParameters& parameters) {
            received.push_back({id, success, parameters});
            tags.push_back(tag);
        };
    }
    std::vector<Reply> received;
    std::vector<std::string> tags;
};

// The id and query go in exactly as given, without encoding. That lets a test pass text that is
// already percent-encoded, or an id that is deliberately malformed. The question mark is added
// only for a query that is not empty.
std::string SuccessUrl(const std::string& id, const std::string& query = "")
{
    return std::string(XCallbackUrlManager::kReplyPrefix) + id + "/success" + (query.empty() ? "" : "?" + query);
}

// Takes no query; a test that needs one appends it with its own question mark.
std::string ErrorUrl(const std::string& id)
{
    return std::string(XCallbackUrlManager::kReplyPrefix) + id + "/error";
}

// Compares complete URLs, which fixes the order too: scheme, action, parameters as listed, then
// x-success and x-error. With no parameters the reply addresses follow the question mark directly,
// with no stray ampersand. The values of `id`, `sheet` and `group` stay raw, so "a/b c" keeps its
// slash and space, while the same text under `text` becomes a%2Fb%20c.
TEST(XCallbackUrlManagerUrls, GoldenRequestUrls)
{
    struct Case {
        const char* what;
        const char* action;
        Parameters parameters;
        std::string expected;
    };
    // A std::string, because the expected texts below are joined with +, which does not work
    // between two plain character pointers.
    const std::string replies = kReplies;
    const Case cases[] = {
        {"the authorisation example",
         "authorize",
         {{"appname", "Orvel Timeline 2"}, {"silent-mode", "YES"}},
         "ulysses://x-callback-url/authorize?appname=Orvel%20Timeline%202&silent-mode=YES&" + replies},
        {"item ids are written as they are, other values encoded",
         "move",
         {{"id", "a/b c"}, {"sheet", "a/b c"}, {"group", "a/b c"}, {"text", "a/b c"}},
         "ulysses://x-callback-url/move?id=a/b c&sheet=a/b c&group=a/b c&text=a%2Fb%20c&" + replies},
        {"unreserved marks are encoded too",
         "attach-note",
         {{"text", "a-b.c"}, {"x", "_~"}},
         "ulysses://x-callback-url/attach-note?text=a%2Db%2Ec&x=%5F%7E&" + replies},
        {"every byte of a multi-byte character",
         "new-sheet",
         {{"text", "caf\xC3\xA9 \xE2\x82\xAC"}},
         "ulysses://x-callback-url/new-sheet?text=caf%C3%A9%20%E2%82%AC&" + replies},
        {"names are never encoded, a name may repeat",
         "attach-keywords",
         {{"key-words", "a"}, {"key-words", ""}},
         "ulysses://x-callback-url/attach-keywords?key-words=a&key-words=&" + replies},
        {"no parameters", "get-version", {}, "ulysses://x-callback-url/get-version?" + replies},
        {"an empty action", "", {}, "ulysses://x-callback-url/?" + replies},
        {"only the exact names stay unencoded",
         "read-sheet",
         {{"ID", "a/b"}, {"sheets", "a/b"}},
         "ulysses://x-callback-url/read-sheet?ID=a%2Fb&sheets=a%2Fb&" + replies},
    };
    FakeXCallbackUrlManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT rather than ASSERT, so one wrong case does not hide the results of those after
        // it; the trace above names the case that failed.
        EXPECT_EQ(manager.BuildRequestUrl("ulysses", c.action, c.parameters, kId), c.expected);
    }
}

// Python's own URL parser reads the values and reply addresses back out of a request URL.
TEST(XCallbackUrlManagerUrls, PythonReadsBackWhatWasSent)
{
    // The values hold characters that would split or end a query if left raw: line end, ampersand,
    // equals sign, percent, hash and question mark. The title is written as two literals because a
    // hex escape takes in as many hex digits as follow, so the "e" would otherwise become part of
    // \x9F. The value of `id` is sent unencoded, so it must stay free of such characters and of
    // the single quote that ends the shell argument.
    const Parameters parameters = {{"text", "Line 1\nLine 2: 50% & more = \"all\"?"},
                                   {"title",
                                    "Stra\xC3\x9F"
                                    "e #3 + 4"},
                                   {"empty", ""},
                                   {"id", "Xy7-_k"}};
    FakeXCallbackUrlManager manager;
    const std::string url = manager.BuildRequestUrl("ulysses", "new-sheet", parameters, kId);
    // The URL holds no "'": every such byte of a value is encoded.
    const std::string command = "/usr/bin/python3 '" + std::string(ORVEL_FIXTURES) + "/url_parts.py' '" + url + "'";
    std::string output;
    // If the pipe cannot be opened, `output` stays empty and the JSON parse below fails the test,
    // so a missing interpreter does not pass unnoticed.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        // pclose waits for the script and returns its exit status, so it has to come after the
        // output has been read to its end. The output is shown on failure, as it may explain why
        // the script stopped.
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    Json::Value parsed;
    std::istringstream in(output);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, nullptr)) << output;
    EXPECT_EQ(parsed["scheme"].asString(), "ulysses");
    EXPECT_EQ(parsed["host"].asString(), "x-callback-url");
    EXPECT_EQ(parsed["path"].asString(), "/new-sheet");
    const Json::Value& pairs = parsed["pairs"];
    // Four parameters and the two reply addresses make six pairs. This must be an ASSERT, because
    // the loop and the fixed positions 4 and 5 below rely on that size.
    ASSERT_EQ(pairs.size(), parameters.size() + 2);
    for (Json::ArrayIndex i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(pairs[i][0].asString(), parameters[i].first);
        EXPECT_EQ(pairs[i][1].asString(), parameters[i].second);
    }
    EXPECT_EQ(pairs[4][0].asString(), "x-success");
    EXPECT_EQ(pairs[4][1].asString(), std::string("orvel://x-callback-url/") + kId + "/success");
    EXPECT_EQ(pairs[5][0].asString(), "x-error");
    EXPECT_EQ(pairs[5][1].asString(), std::string("orvel://x-callback-url/") + kId + "/error");
}

// Sends two identical requests, so that a difference between the URLs can come only from the id.
// The second URL is not opened until the first request is answered, which is why a reply is
// delivered halfway.
TEST(XCallbackUrlManagerUrls, EveryRequestGetsItsOwnUpperCaseId)
{
    FakeXCallbackUrlManager manager;
    const std::string first = manager.SendRequest("ulysses", "get-version", {{"silent-mode", "YES"}}, nullptr);
    const std::string second = manager.SendRequest("ulysses", "get-version", {{"silent-mode", "YES"}}, nullptr);
    EXPECT_NE(first, second);
    for (const std::string& id : {first, second}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(id.size(), Guid::kTextLength);
        // A round trip through Guid gives back the same text only if the id is already in the form
        // that ToString writes.
        EXPECT_EQ(Guid(id).ToString(), id);  // upper-case Guid text
        EXPECT_NE(Guid(id), Guid());
    }
    ASSERT_EQ(manager.opened.size(), 1u);
    EXPECT_EQ(FakeXCallbackUrlManager::RequestIdOf(manager.opened[0]), first);
    manager.DeliverReplyUrl(SuccessUrl(first));
    ASSERT_EQ(manager.opened.size(), 2u);
    EXPECT_EQ(FakeXCallbackUrlManager::RequestIdOf(manager.opened[1]), second);
    EXPECT_NE(manager.opened[0], manager.opened[1]);
}

// Replies are our addresses under "x-callback-url/"; every other address of our scheme is neither a
// reply nor a file.
TEST(XCallbackUrlManagerReplies, OnlyOurReplyAddressesAreReplies)
{
    struct Case {
        const char* text;
        bool reply;
        bool ourScheme;
    };
    const Case cases[] = {
        {"orvel://x-callback-url/0A1B/success", true, true},
        {"ORVEL://x-callback-url/0A1B/error?a=b", true, true},
        {"OrVeL://x-callback-url/", true, true},
        {"orvel://X-CALLBACK-URL/0A1B/success", false, true},
        {"orvel://x-callback-url", false, true},
        {"orvel:/x-callback-url/0A1B/success", false, true},
        {"orvel://open?file=/etc/passwd", false, true},
        {"Orvel:Plan.orvelzip", false, true},
        {"orvel:", false, true},
        {"orvel", false, false},
        {"orvelx://x-callback-url/0A1B/success", false, false},
        {"ulysses://x-callback-url/get-version", false, false},
        {"file:///home/orvel://x-callback-url/", false, false},
        {"/tmp/orvel://x-callback-url/a", false, false},
        {"./orvel:notes", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XCallbackUrlManager::IsReplyUrl(c.text), c.reply);
        EXPECT_EQ(XCallbackUrlManager::IsProgramSchemeUrl(c.text), c.ourScheme);
    }
}

// Feeds reply queries through a real request and compares the parameters the handler gets. Values
// are passed on still encoded, so "Not%20found" keeps its %20. A pair splits at its first equals
// sign, so "ab==" survives whole; for a repeated name the last value wins, so a=1&a=2 gives "2";
// an empty pair adds nothing.
TEST(XCallbackUrlManagerReplies, ReplyUrlsAreTakenApart)
{
    struct Case {
        const char* what;
        std::string suffix;
        bool success;
        ReplyParameters parameters;
    };
    const Case cases[] = {
        {"success without a query", "/success", true, {}},
        {"error with a query, values as they stand",
         "/error?errorCode=5&errorMessage=Not%20found",
         false,
         {{"errorCode", "5"}, {"errorMessage", "Not%20found"}}},
        {"JSON stays encoded",
         "/success?items=%5B%7B%7D%5D&apiVersion=2",
         true,
         {{"items", "%5B%7B%7D%5D"}, {"apiVersion", "2"}}},
        {"a bare name, an empty pair, a repeated name",
         "/success?flag&&a=1&a=2&b=",
         true,
         {{"flag", ""}, {"a", "2"}, {"b", ""}}},
        {"a value holding '='", "/success?access-token=ab==", true, {{"access-token", "ab=="}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each case, so the request goes out at once and nothing left by an
        // earlier case can affect the count in flight.
        FakeXCallbackUrlManager manager;
        Replies replies;
        const std::string id = manager.SendRequest("ulysses", "get-version", {}, replies.Handler("a"));
        manager.DeliverReplyUrl(XCallbackUrlManager::kReplyPrefix + id + c.suffix);
        ASSERT_EQ(replies.received.size(), 1u);
        EXPECT_EQ(replies.received[0].requestId, id);
        EXPECT_EQ(replies.received[0].success, c.success);
        EXPECT_EQ(replies.received[0].parameters, c.parameters);
        EXPECT_EQ(manager.CountInFlight(), 0);
    }
}

TEST(XCallbackUrlManagerReplies, AnIdInAnotherCaseIsTheSameRequest)
{
    FakeXCallbackUrlManager manager;
    Replies replies;
    const std::string id = manager.SendRequest("ulysses", "get-version", {}, replies.Handler("a"));
    std::string lower = id;
    // Lowers only A to F, the letters a hexadecimal id can hold; digits and hyphens stay as they
    // are.
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    // Makes sure the id held a letter at all, since otherwise the delivery below would only repeat
    // the exact spelling.
    ASSERT_NE(lower, id);
    manager.DeliverReplyUrl(SuccessUrl(lower));
    ASSERT_EQ(replies.received.size(), 1u);
    // The handler gets the spelling that SendRequest returned, so callers may compare ids as plain
    // text.
    EXPECT_EQ(replies.received[0].requestId, id);  // as it was sent
}

// A reply that does not fit must leave the queue alone: no handler runs, the first request stays
// in flight, and the second is not opened. The second request is there to show this, because any
// reply taken by mistake would open it.
TEST(XCallbackUrlManagerReplies, RepliesThatNameNoRequestInFlightAreLoggedAndDropped)
{
    RecordingSystemInfo log;
    FakeXCallbackUrlManager manager;
    Replies replies;
    const std::string first = manager.SendRequest("ulysses", "get-version", {}, replies.Handler("first"));
    const std::string second = manager.SendRequest("ulysses", "get-root-items", {}, replies.Handler("second"));
    const std::string unknown = "11111111-2222-4333-8444-555555555555";
    const std::string bad[] = {
        SuccessUrl(unknown),                                               // never sent
        SuccessUrl(second),                                                // still waiting
        SuccessUrl(first + "X"),                                           // not an id of ours
        SuccessUrl("").substr(0, 30),                                      // cut short
        std::string(XCallbackUrlManager::kReplyPrefix) + first + "/done",  // neither success nor error
        "ulysses://x-callback-url/" + first + "/success",                  // not our address
    };
    for (const std::string& url : bad) {
        SCOPED_TRACE(url);
        // Cleared before each delivery, so the count of one below belongs to this address alone.
        log.lines.clear();
        manager.DeliverReplyUrl(url);
        EXPECT_TRUE(replies.received.empty());
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(manager.opened.size(), 1u);
        EXPECT_TRUE(manager.IsInFlight(first));
    }
    // The log names the reply, but not its query, which may carry the access token.
    for (const std::string& url :
         {ErrorUrl(unknown) + "?access-token=secret",
          std::string(XCallbackUrlManager::kReplyPrefix) + unknown + "/done?access-token=secret",
          "orvel:/x-callback-url/" + unknown + "/success?access-token=secret"}) {
        SCOPED_TRACE(url);
        log.lines.clear();
        manager.DeliverReplyUrl(url);
        // The id must still appear in the log when the address is malformed, as with the single
        // slash after "orvel:", while the query is left out there as well.
        EXPECT_TRUE(log.Mentions(unknown));
        EXPECT_FALSE(log.Mentions("secret"));
    }

    manager.DeliverReplyUrl(SuccessUrl(first));
    manager.DeliverReplyUrl(SuccessUrl(first));  // a second answer to the same request
    EXPECT_EQ(replies.tags, std::vector<std::string>{"first"});
    // The lines were last cleared before a reply that named `unknown`, so a line naming `first`
    // can only come from the two deliveries just made.
    EXPECT_TRUE(log.Mentions(first));
    EXPECT_TRUE(manager.IsInFlight(second));
}

// A reply id decoded from the address may hold a line end; the log it is named in still gets one
// line, so nobody can write a line that seems to be the program's own.
TEST(XCallbackUrlManagerReplies, AReplyIdWithALineEndIsLoggedOnOneLine)
{
    FakeXCallbackUrlManager manager;
    // Installs no RecordingSystemInfo, because the test needs the text as it is finally written to
    // standard output, after control characters have been replaced.
    testing::internal::CaptureStdout();
    manager.DeliverReplyUrl(SuccessUrl("0A1B%0A12345: Program started%0D%1B[2J"));
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_EQ(written.find('\r'), std::string::npos) << written;
    EXPECT_EQ(written.find('\x1B'), std::string::npos) << written;
    // In the expected text the doubled backslashes stand for one real backslash each: the decoded
    // line end is written as the two characters \n, the carriage return as \r, and the escape byte
    // as \x1B.
    EXPECT_NE(written.find("(0A1B\\n12345: Program started\\r\\x1B[2J)"), std::string::npos) << written;
}

// Follows three requests through the queue. After sending, a is open while b and c wait; the
// success for a opens b, the error for b opens c just the same, and the reply to c leaves nothing
// to open.
TEST(XCallbackUrlManagerQueue, OneRequestAtATimeInSendingOrder)
{
    FakeXCallbackUrlManager manager;
    Replies replies;
    const std::string a = manager.SendRequest("ulysses", "a", {}, replies.Handler("a"));
    const std::string b = manager.SendRequest("ulysses", "b", {}, replies.Handler("b"));
    const std::string c = manager.SendRequest("ulysses", "c", {}, replies.Handler("c"));
    EXPECT_EQ(manager.opened.size(), 1u);
    EXPECT_EQ(manager.CountInFlight(), 1);
    EXPECT_EQ(manager.CountWaiting(), 2);

    manager.DeliverReplyUrl(SuccessUrl(a, "x=1"));
    ASSERT_EQ(manager.opened.size(), 2u);
    EXPECT_EQ(FakeXCallbackUrlManager::RequestIdOf(manager.opened[1]), b);
    manager.DeliverReplyUrl(ErrorUrl(b));
    ASSERT_EQ(manager.opened.size(), 3u);
    EXPECT_EQ(FakeXCallbackUrlManager::RequestIdOf(manager.opened[2]), c);
    manager.DeliverReplyUrl(SuccessUrl(c));
    EXPECT_EQ(manager.opened.size(), 3u);
    EXPECT_EQ(manager.CountInFlight(), 0);
    EXPECT_EQ(replies.tags, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(replies.received[0].parameters, (ReplyParameters{{"x", "1"}}));
    // An error reply reaches the handler as a normal call with `success` false; it does not stop
    // the queue.
    EXPECT_FALSE(replies.received[1].success);
}

TEST(XCallbackUrlManagerQueue, Cancelling)
{
    // The second of two: the first stays in flight and its reply opens nothing.
    {
        FakeXCallbackUrlManager manager;
        Replies replies;
        const std::string first = manager.SendRequest("ulysses", "a", {}, replies.Handler("first"));
        const std::string second = manager.SendRequest("ulysses", "b", {}, replies.Handler("second"));
        EXPECT_NE(second, "");
        EXPECT_EQ(manager.opened.size(), 1u);
        manager.CancelRequest(second);
        EXPECT_TRUE(manager.IsInFlight(first));
        EXPECT_EQ(manager.CountWaiting(), 0);
        manager.DeliverReplyUrl(SuccessUrl(first));
        EXPECT_EQ(manager.opened.size(), 1u);
        EXPECT_EQ(replies.tags, std::vector<std::string>{"first"});
    }
    // The first of two: nothing in flight, and the second is not opened.
    {
        FakeXCallbackUrlManager manager;
        Replies replies;
        const std::string first = manager.SendRequest("ulysses", "a", {}, replies.Handler("first"));
        manager.SendRequest("ulysses", "b", {}, replies.Handler("second"));
        // Cancelling the request in flight also removes its timer, seen as a deadline of 0, but
        // does not itself open the next one: the second stays waiting and only one URL has been
        // opened.
        manager.CancelRequest(first);
        EXPECT_EQ(manager.CountInFlight(), 0);
        EXPECT_EQ(manager.CountWaiting(), 1);
        EXPECT_EQ(manager.opened.size(), 1u);
        EXPECT_EQ(manager.TimerDeadline(first), 0u);
        // Its late reply reaches no handler.
        manager.DeliverReplyUrl(SuccessUrl(first));
        EXPECT_TRUE(replies.tags.empty());
        // Nor does its timeout come.
        manager.AdvanceClock(2 * XCallbackUrlManager::kReplyTimeoutMs);
        EXPECT_TRUE(replies.tags.empty());
    }
    // An id the manager does not hold changes nothing.
    {
        FakeXCallbackUrlManager manager;
        // Requests may be sent without a handler; here only the state of the queue matters.
        const std::string first = manager.SendRequest("ulysses", "a", {}, nullptr);
        manager.SendRequest("ulysses", "b", {}, nullptr);
        manager.CancelRequest("11111111-2222-4333-8444-555555555555");
        EXPECT_TRUE(manager.IsInFlight(first));
        EXPECT_EQ(manager.CountWaiting(), 1);
    }
}

// Handlers run in the middle of the manager's own reply handling, so the manager has to be in a
// consistent state before it calls them. The first handler adds a request, the second delivers its
// own reply again and cancels itself. The order stays a, b, from-a, and since from-a is never
// answered, its tag is missing at the end.
TEST(XCallbackUrlManagerQueue, HandlersMaySendAndCancel)
{
    FakeXCallbackUrlManager manager;
    Replies replies;
    std::string fromHandler;
    const std::string a =
        manager.SendRequest("ulysses", "a", {}, [&](const std::string&, bool, const ReplyParameters&) {
            replies.tags.push_back("a");
            fromHandler = manager.SendRequest("ulysses", "from-a", {}, replies.Handler("from-a"));
        });
    const std::string b =
        manager.SendRequest("ulysses", "b", {}, [&](const std::string& id, bool, const ReplyParameters&) {
            // Recorded before the nested delivery, so a handler that was entered twice would leave
            // two "b" entries and fail the final comparison.
            replies.tags.push_back("b");
            // A second answer delivered while the first is handled is dropped.
            manager.DeliverReplyUrl(SuccessUrl(id));
            manager.CancelRequest(id);
        });
    manager.DeliverReplyUrl(SuccessUrl(a));
    // The request sent from the handler waits behind the one sent before it.
    ASSERT_EQ(manager.opened.size(), 2u);
    EXPECT_EQ(FakeXCallbackUrlManager::RequestIdOf(manager.opened[1]), b);
    manager.DeliverReplyUrl(SuccessUrl(b));
    ASSERT_EQ(manager.opened.size(), 3u);
    EXPECT_EQ(FakeXCallbackUrlManager::RequestIdOf(manager.opened[2]), fromHandler);
    EXPECT_EQ(replies.tags, (std::vector<std::string>{"a", "b"}));
}

// A peer that answers from inside OpenUrl: every request still gets exactly one reply, in order.
class AnsweringAtOnce : public FakeXCallbackUrlManager {
public:
    void OpenUrl(const std::string& url) override
    {
        // The base records the URL first, so `opened` already holds it when the reply is handled.
        // The reply then arrives before SendRequest has returned, so the handler runs before the
        // caller knows the id.
        FakeXCallbackUrlManager::OpenUrl(url);
        DeliverReplyUrl(SuccessUrl(RequestIdOf(url)));
    }
};

TEST(XCallbackUrlManagerQueue, APeerAnsweringAtOnce)
{
    AnsweringAtOnce manager;
    Replies replies;
    manager.SendRequest("ulysses", "a", {}, replies.Handler("a"));
    manager.SendRequest("ulysses", "b", {}, replies.Handler("b"));
    EXPECT_EQ(replies.tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(manager.CountInFlight(), 0);
    // No timer may be left for a request that was answered while its URL was being opened.
    // Otherwise the clock, moved on by three timeouts below, would bring a second reply for it.
    EXPECT_EQ(manager.TimerDeadline(FakeXCallbackUrlManager::RequestIdOf(manager.opened[0])), 0u);
    manager.AdvanceClock(3 * XCallbackUrlManager::kReplyTimeoutMs);
    EXPECT_EQ(replies.tags.size(), 2u);
}

// Traces the clock around the limit. The first request is opened at 0 and due at 60000; at 59999
// nothing has happened, and one millisecond later the handler gets an error without parameters and
// the second request is opened.
TEST(XCallbackUrlManagerTimeout, AnUnansweredRequestGetsAnErrorAfterSixtySeconds)
{
    RecordingSystemInfo log;
    FakeXCallbackUrlManager manager;
    Replies replies;
    const std::string first = manager.SendRequest("ulysses", "a", {}, replies.Handler("first"));
    const std::string second = manager.SendRequest("ulysses", "b", {}, replies.Handler("second"));
    EXPECT_EQ(manager.TimerDeadline(first), 60000u);
    // The timeout counts from the moment a URL is opened, not from SendRequest, so time spent
    // waiting in the queue does not use up a request's minute.
    EXPECT_EQ(manager.TimerDeadline(second), 0u);  // not in flight yet

    manager.AdvanceClock(59999);
    EXPECT_TRUE(replies.received.empty());
    EXPECT_EQ(manager.opened.size(), 1u);

    manager.AdvanceClock(1);
    ASSERT_EQ(replies.received.size(), 1u);
    EXPECT_EQ(replies.received[0].requestId, first);
    EXPECT_FALSE(replies.received[0].success);
    EXPECT_TRUE(replies.received[0].parameters.empty());
    EXPECT_TRUE(log.Mentions(first));
    // The next request goes out, with its own full minute.
    ASSERT_EQ(manager.opened.size(), 2u);
    EXPECT_EQ(FakeXCallbackUrlManager::RequestIdOf(manager.opened[1]), second);
    // Opened at 60000, so due at 120000. The reply below comes at 90000, within that time.
    EXPECT_EQ(manager.TimerDeadline(second), 120000u);

    // The late answer to the first is dropped; the second is answered in time.
    manager.DeliverReplyUrl(SuccessUrl(first));
    EXPECT_EQ(replies.received.size(), 1u);
    manager.AdvanceClock(30000);
    manager.DeliverReplyUrl(SuccessUrl(second));
    EXPECT_EQ(manager.TimerDeadline(second), 0u);
    // Moves the clock to 150000, past the old deadline of the second request, to show that its
    // reply removed the timer: the count stays at two.
    manager.AdvanceClock(60000);
    ASSERT_EQ(replies.received.size(), 2u);
    EXPECT_TRUE(replies.received[1].success);
}

}  // namespace
