// The bridge both ways: the generated page script run in Node against the fixture table (what
// the page posts), and the native decoder against the same table (what a window receives).

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/BridgeArguments.h"
#include "host/BridgeTable.h"
#include "host/FakeBrowserView.h"
#include "host/OVWKApplication.h"
#include "host/tests/HostTestSupport.h"

namespace {

// The fixture folder comes from a macro that must expand to a string; the paths below add their
// own leading slash.
const std::string kFixtures = ORVEL_FIXTURES;

// An unreadable table comes back as empty text, so it surfaces here as a parse failure. The lower
// bound on the count keeps the decoder test from passing by looping over an empty or nearly empty
// table.
Json::Value ReadFixtureCalls()
{
    Json::Value calls;
    std::istringstream in(ReadTextFile(kFixtures + "/bridge_calls.json"));
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &calls, &errors)) << errors;
    EXPECT_GT(calls.size(), 10u);
    return calls;
}

// Runs the command through the shell and collects its standard output; error output arrives only
// if the command redirects it. `exitCode` is -1 when the pipe can't be opened, otherwise the wait
// status from pclose: 0 for a normal exit with code 0, but 256 rather than 1 for exit code 1 on
// Linux.
std::string RunAndCapture(const std::string& command, int& exitCode)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        exitCode = -1;
        return output;
    }
    char buffer[4096];
    size_t read = 0;
    // Reads to the end before pclose, so a child with much to say neither blocks on a full pipe
    // nor loses its reader.
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    exitCode = pclose(pipe);
    return output;
}

TEST(BridgeScript, NodeRunsTheGeneratedScriptAndPostsTheFixtureTexts)
{
    // The process id in the name keeps test processes running at the same time out of one
    // another's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvel-bridge-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string script = (folder / "bridge.js").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Node opens it.
    std::ofstream(script, std::ios::binary) << OVWKApplication::ApplicationInterfaceScript();

    int exitCode = 0;
    const std::string output =
        RunAndCapture("node '" + kFixtures + "/run_bridge_script.js' '" + script + "' '" + kFixtures +
                          "/bridge_calls.json' '" + kFixtures + "/bridge_names.txt' 2>&1",
                      exitCode);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(exitCode, 0) << output;
    // The closing line must be there as well: a script that ended early with code 0 would
    // otherwise pass.
    EXPECT_NE(output.find("calls checked"), std::string::npos) << output;
}

// Order counts as well as content, since names are compared index by index. Adding a name means
// changing the table, the list file and the count below together.
TEST(BridgeScript, TableHoldsExactlyTheListedNames)
{
    std::istringstream listed(ReadTextFile(kFixtures + "/bridge_names.txt"));
    std::vector<std::string> names;
    for (std::string line; std::getline(listed, line);)
        names.push_back(line);
    // Both sizes are asserted before the loop, so that indexing either side by `i` stays in range.
    ASSERT_EQ(names.size(), 156u);
    ASSERT_EQ(kBridgeFunctionNames.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(kBridgeFunctionNames[i], names[i]) << "at " << i;
}

TEST(BridgeDecoder, FixtureTextsDecodeToTheirTypedLists)
{
    const Json::Value calls = ReadFixtureCalls();
    for (const Json::Value& call : calls) {
        SCOPED_TRACE(call["call"].asString());
        ListValue decoded;
        // A refused text ends the test here, while a wrong value further down is reported and the
        // remaining calls still run.
        ASSERT_TRUE(DecodeBridgeArguments(call["text"].asString(), decoded));
        const ListValue expected = TypedList(call["list"]);
        EXPECT_TRUE(decoded == expected) << DescribeList(decoded) << " != " << DescribeList(expected);
    }
}

// The value decides, not the spelling: 1e2 is 100 and 1.5e1 is 15, so both are Int, while
// 2147483648 is one past the largest 32-bit int and becomes a Double instead of wrapping.
TEST(BridgeDecoder, NumbersAreIntsOnlyWhenIntegralAndWithin32Bits)
{
    struct Case {
        const char* text;
        ListValue::Type type;
    };
    const Case cases[] = {
        {"[0]", ListValue::Type::Int},
        {"[-2147483648]", ListValue::Type::Int},
        {"[2147483647]", ListValue::Type::Int},
        {"[2147483648]", ListValue::Type::Double},
        {"[-2147483649]", ListValue::Type::Double},
        {"[1e2]", ListValue::Type::Int},
        {"[1.5e1]", ListValue::Type::Int},
        {"[0.1]", ListValue::Type::Double},
        {"[1e300]", ListValue::Type::Double},
        {"[18446744073709551615]", ListValue::Type::Double},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ListValue list;
        ASSERT_TRUE(DecodeBridgeArguments(c.text, list));
        EXPECT_EQ(list.GetType(0), c.type);
    }
}

TEST(BridgeDecoder, RefusesTextThatIsNoArrayOrNestsTooDeeply)
{
    ListValue list;
    // Starts with one entry, so the size of 0 checked after a refusal shows that the decoder
    // emptied the list.
    list.SetInt(0, 1);
    for (const char* text : {"", "{}", "3", "[1,", "not json", "[1] [2]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DecodeBridgeArguments(text, list));
        EXPECT_EQ(list.GetSize(), 0u);
    }
    // Within the limit the whole depth arrives; past it the text is refused, not recursed into.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    ASSERT_TRUE(DecodeBridgeArguments(nested(200), list));
    const ListValue* inner = &list;
    // Counts the outermost list as 1. The innermost list is empty, so its index 0 is not a List
    // and the walk ends: nested(3) is "[[[]]]" and would give 3.
    int depth = 1;
    while (inner->GetType(0) == ListValue::Type::List) {
        inner = &inner->GetList(0);
        ++depth;
    }
    EXPECT_EQ(depth, 200);
    EXPECT_FALSE(DecodeBridgeArguments(nested(100000), list));
}

TEST(BridgeDecoder, UnknownTagsAndObjectsAreHoles)
{
    ListValue list;
    // An object that is no known number tag leaves a Null in its place instead of failing the
    // whole text, so later arguments keep their indexes. The tag must stand alone: an extra key
    // beside "NaN" makes it a hole too.
    ASSERT_TRUE(
        DecodeBridgeArguments(R"([{"number":"Nope"},{"a":1},[{"number":"NaN","x":1}],{"number":"-Infinity"}])", list));
    ASSERT_EQ(list.GetSize(), 4u);
    EXPECT_EQ(list.GetType(0), ListValue::Type::Null);
    EXPECT_EQ(list.GetType(1), ListValue::Type::Null);
    EXPECT_EQ(list.GetList(2).GetType(0), ListValue::Type::Null);
    EXPECT_EQ(list.GetDouble(3), -INFINITY);
}

// Copies the name and arguments of a message, so the test can look at them after the delivering
// call has returned.
struct RecordingClient : BrowserViewClient {
    std::vector<std::pair<std::string, ListValue>> messages;
    void OnMessage(BrowserView&, const std::string& name, const ListValue& arguments) override
    {
        messages.emplace_back(name, arguments);
    }
};

TEST(FakeBrowserView, RecordsScriptsAndDeliversDecodedMessages)
{
    RecordingClient client;
    FakeBrowserView view(client);
    view.RunScript("first()");
    view.RunScript("second()");
    EXPECT_EQ(view.scripts, (std::vector<std::string>{"first()", "second()"}));
    EXPECT_TRUE(view.InjectMessageText("addEvent", R"([1,"t",2.5])"));
    // Malformed text is reported by the return value and does not reach the client, hence the
    // single message below.
    EXPECT_FALSE(view.InjectMessageText("addEvent", "[1,"));
    ASSERT_EQ(client.messages.size(), 1u);
    EXPECT_EQ(client.messages[0].first, "addEvent");
    EXPECT_EQ(client.messages[0].second.GetString(1), "t");
    // Scheme and host match regardless of case, but the scheme alone is not enough: the same
    // scheme with the localfiles host is refused.
    EXPECT_TRUE(view.WouldNavigate("ORVEL-APP://APP/template.html"));
    EXPECT_FALSE(view.WouldNavigate("https://example.org/"));
    EXPECT_FALSE(view.WouldNavigate("orvel-app://localfiles/%2Ftmp%2Fx.html"));
}

}  // namespace
