/*
 * Shared plumbing for the host tests: it lays the test pages over the program's resources, turns
 * the main loop under a deadline, and converts the fixture notation to a ListValue and a ListValue
 * to readable text. TypedList and DescribeList both recurse into nested lists.
 */
#include "host/tests/HostTestSupport.h"

#include <gio/gio.h>
#include <glib.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/ResourceStore.h"

extern "C" {
GResource* orvel_test_web_get_resource(void);
void orvel_test_web_register_resource(void);
}

// The web engine and the toolkit keep caches for the life of the process; those are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak sanitizer calls this hook by name if it is linked in. Each line drops leaks whose
    // stack has a matching function, file or module name.
    return "leak:libwebkit2gtk-4.1\n"
           "leak:libjavascriptcoregtk-4.1\n"
           "leak:libfontconfig\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgtk-3\nleak:libgdk-3\n"
           "leak:libgio-2.0\nleak:libsoup-3.0\nleak:libcairo\nleak:libpango\nleak:libharfbuzz\n"
           "leak:libEGL\nleak:libepoxy\nleak:libX11\n";
}

void UseTestPages()
{
    // The static's initializer runs once per process, so repeated calls don't stack the overlay
    // again.
    static const bool added = [] {
        orvel_test_web_register_resource();
        AddResourceOverlay(orvel_test_web_get_resource());
        return true;
    }();
    (void)added;
}

bool RunMainLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    // Milliseconds to microseconds, widened before multiplying: 5000 becomes 5,000,000. The
    // monotonic clock is unaffected by changes to the system time.
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMilliseconds) * 1000;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (g_get_monotonic_time() >= deadline)
            return false;
        // Never blocks: a loop with nothing to do sleeps a millisecond and looks again.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}

ListValue TypedList(const Json::Value& notation)
{
    ListValue list;
    // Sized up front, so list index i matches notation index i throughout.
    list.SetSize(notation.size());
    for (Json::ArrayIndex i = 0; i < notation.size(); ++i) {
        const Json::Value& entry = notation[i];
        const std::string type = entry[0].asString();
        // For ["null"] there is no second element; jsoncpp's const access then yields a null value
        // instead of failing.
        const Json::Value& value = entry[1];
        if (type == "int") {
            list.SetInt(i, value.asInt());
        } else if (type == "double") {
            // JSON has no literal for these numbers, so they are spelled as words. A word other
            // than "NaN" or "Infinity" is taken as negative infinity.
            if (value.isString()) {
                const std::string word = value.asString();
                list.SetDouble(i, word == "NaN"        ? std::numeric_limits<double>::quiet_NaN()
                                  : word == "Infinity" ? std::numeric_limits<double>::infinity()
                                                       : -std::numeric_limits<double>::infinity());
            } else {
                list.SetDouble(i, value.asDouble());
            }
        } else if (type == "string") {
            list.SetString(i, value.asString());
        } else if (type == "bool") {
            list.SetBool(i, value.asBool());
        } else if (type == "list") {
            list.SetList(i, TypedList(value));
        } else {
            // An unrecognized type name lands here too, so a misspelt one in the fixture becomes a
            // Null.
            list.SetNull(i);
        }
    }
    return list;
}

std::string DescribeList(const ListValue& list)
{
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < list.GetSize(); ++i) {
        if (i)
            out << ", ";
        switch (list.GetType(i)) {
            case ListValue::Type::Int:
                out << "int " << list.GetInt(i);
                break;
            case ListValue::Type::Double:
                // Streams print six significant digits by default, so unequal doubles can look the
                // same in a message.
                out << "double " << list.GetDouble(i);
                break;
            case ListValue::Type::String:
                out << "string \"" << list.GetString(i) << "\"";
                break;
            case ListValue::Type::Bool:
                out << "bool " << (list.GetBool(i) ? "true" : "false");
                break;
            case ListValue::Type::List:
                out << "list " << DescribeList(list.GetList(i));
                break;
            default:
                out << "null";
                break;
        }
    }
    out << "]";
    return out.str();
}

// A file that can't be opened gives an empty string, with no error of its own.
std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
