/*
 * Checks the JSON that an event produces for the page, against golden files and by a few direct
 * expectations. A helper loads a small tree of events into a fake timeline and resolves their
 * parents; a test then asks the top event for its page object. The full form nests children and
 * can key values by name or by Guid, and the inspector form leaves the children out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <json/writer.h>

#include "foundation/OVDocumentError.h"
#include "model/OVEvent.h"
#include "model/tests/ModelTestSupport.h"

using ModelTest::FakeTimeline;
using ModelTest::ParseJson;

namespace {

const Guid kTop("E0000000-0000-4000-8000-00000000000A");

// Events of tests/fixtures/page_events.json, parents resolved.
void LoadTree(FakeTimeline& timeline)
{
    // Events are kept first and resolved in one pass afterwards, so a child may stand before its
    // parent in the fixture. A failed ASSERT here returns only from this helper, which is why the
    // golden test checks the top event again.
    OVDocumentError error;
    for (const Json::Value& object :
         ParseJson(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/page_events.json"))) {
        auto event = OVEvent::FromJson(object, timeline, "", "", 1, error);
        ASSERT_TRUE(event) << error.message;
        timeline.Keep(std::move(event));
    }
    timeline.ResolveAll(error);
    EXPECT_TRUE(error.details.empty());
}

// Compares with a golden file; ORVEL_WRITE_GOLDEN=1 rewrites it (then read it by eye).
void ExpectGolden(const Json::Value& page, const std::string& name)
{
    const std::string path = std::string(ORVEL_FIXTURES) + "/" + name;
    // Any setting of the variable counts, even "0", since only its presence is tested. The compare
    // below then reads back the file just written.
    if (std::getenv("ORVEL_WRITE_GOLDEN")) {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "  ";
        const std::string text = Json::writeString(builder, page) + "\n";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // Compares parsed values, not text, so spacing and member order in the golden file do not
    // matter.
    EXPECT_EQ(page, ParseJson(ModelTest::ReadFile(path))) << name;
}

TEST(OVEventPage, GoldenFilesByGuidAndByName)
{
    FakeTimeline timeline;
    LoadTree(timeline);
    const OVEvent* top = timeline.GetEvent(kTop);
    ASSERT_TRUE(top);

    Json::Value byGuid(Json::objectValue);
    // The first flag picks the keys: false gives Guids, true gives names.
    top->ToUIJson(byGuid, nullptr, false, true, true);
    ExpectGolden(byGuid, "page_by_guid.json");
    Json::Value byName(Json::objectValue);
    top->ToUIJson(byName, nullptr, true, true, true);
    ExpectGolden(byName, "page_by_name.json");

    // What the golden files must show, checked apart from them.
    EXPECT_EQ(byGuid["parentId"].asString(), "00000000-0000-0000-0000-000000000000");
    // The stored value is "1"; the top event of the by-name form shows it as "Yes".
    EXPECT_EQ(byName["values"]["Done"]["value"], Json::Value("Yes"));
    ASSERT_EQ(byName["children"].size(), 2u);
    EXPECT_EQ(byName["children"][0]["title"].asString(), "First child");
    EXPECT_EQ(byName["children"][0]["parentId"].asString(), kTop.ToString());
    // Children carry stored values, not shown ones.
    EXPECT_EQ(byName["children"][0]["values"]["Done"]["value"], Json::Value("1"));
    EXPECT_EQ(byName["children"][0]["children"][0]["title"].asString(), "Grandchild");
    EXPECT_TRUE(byName["rangeValues"].isMember("Chapter"));
}

TEST(OVEventPage, InspectorFormHasNoChildren)
{
    FakeTimeline timeline;
    LoadTree(timeline);
    Json::Value page(Json::objectValue);
    // With the last two flags off, the same tree yields no children member, and values keep their
    // stored text under Guid keys.
    timeline.GetEvent(kTop)->ToUIJson(page, nullptr, false, false, false);
    EXPECT_FALSE(page.isMember("children"));
    EXPECT_EQ(page["values"][ModelTest::kDone.ToString()]["value"], Json::Value("1"));
    EXPECT_EQ(page["tags"], ParseJson(R"(["act", "who?"])"));
}

}  // namespace
