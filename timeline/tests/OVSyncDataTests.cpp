#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/tests/ModelTestSupport.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVTimeline.h"

namespace {

using ModelTest::ParseJson;

// The parsed markup; GetRoot is the element.
std::unique_ptr<XmlDocument> Element(const std::string& markup)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse("<?xml version=\"1.0\"?>\n" + markup, error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

TEST(OVSyncDataJson, KeepsTheObjectAndNeedsAnId)
{
    OVTimeline timeline;
    const Json::Value object =
        ParseJson(R"({"uniqueId": "/home/me/Novel.scriv", "links": [{"itemId": "7"}], "future": {"a": [1, 2.5]}})");
    OVDocumentError error;
    std::unique_ptr<OVSyncData> read = OVSyncData::FromJson(object, timeline, error);
    ASSERT_TRUE(read);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(read->GetUniqueId(), "/home/me/Novel.scriv");
    EXPECT_EQ(read->ToJson(""), object);

    EXPECT_FALSE(OVSyncData::FromJson(ParseJson(R"({"links": []})"), timeline, error));
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message, "Sync Data missing uniqueId");

    EXPECT_EQ(OVSyncData::Create("ulysses")->ToJson(""), ParseJson(R"({"uniqueId": "ulysses"})"));
}

TEST(OVSyncDataXml, IdFromNameAndTheElementKept)
{
    OVTimeline timeline;
    struct Case {
        const char* markup;
        bool reads;
        const char* id;
    };
    const Case cases[] = {
        {"<Project><Name>/home/me/Novel.scriv</Name><EventItemLinks><Link a=\"1\"><SyncItemId>7</SyncItemId></Link>"
         "</EventItemLinks></Project>",
         true, "/home/me/Novel.scriv"},
        {"<Project><Name></Name><Future/></Project>", true, "ulysses"},
        {"<Project><LastProjectPath>x</LastProjectPath></Project>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        std::unique_ptr<XmlDocument> document = Element(c.markup);
        const XmlElement* element = document->GetRoot();
        OVDocumentError error;
        std::unique_ptr<OVSyncData> read = OVSyncData::FromXml(*element, timeline, error);
        ASSERT_EQ(read != nullptr, c.reads);
        if (!read) {
            EXPECT_EQ(error.code, 1);
            EXPECT_EQ(error.message, "OVSyncData missing Name element");
            continue;
        }
        EXPECT_EQ(read->GetUniqueId(), c.id);
        EXPECT_EQ(read->ToXml()->ToString(0), element->ToString(0));
    }
    EXPECT_EQ(OVSyncData::Create("p")->ToXml()->ToString(0),
              Element("<Project><Name>p</Name></Project>")->GetRoot()->ToString(0));
}

TEST(OVSyncDataXml, TextBesideChildrenDoesNotGrowAtEverySave)
{
    OVTimeline timeline;
    std::string markup = "<Project>stray<Name>p</Name></Project>";
    std::string first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        OVDocumentError error;
        std::unique_ptr<OVSyncData> read = OVSyncData::FromXml(*Element(markup)->GetRoot(), timeline, error);
        ASSERT_TRUE(read);
        markup = read->ToXml()->ToString(0);
        if (round == 0) {
            first = markup;
        }
        EXPECT_EQ(markup, first);
    }
}

TEST(OVSyncDataVersion1, KeepsOnlyTheNarrativeName)
{
    OVTimeline timeline;
    std::unique_ptr<OVSyncData> read = OVSyncData::FromVersion1(
        *Element("<Narrative Name=\"Draft\"><NarrativeElements/></Narrative>")->GetRoot(), timeline);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetUniqueId(), "Draft");
    EXPECT_EQ(read->ToJson(""), ParseJson(R"({"uniqueId": "Draft"})"));
    EXPECT_FALSE(
        OVSyncData::FromVersion1(*Element("<Narrative><NarrativeElements/></Narrative>")->GetRoot(), timeline));
}

}  // namespace
