/*
 * Checks that bookmarks are read only when complete and come back unchanged from JSON and XML. The
 * two readers fail differently: JSON drops the bookmark with a details line and leaves the code at
 * 0, while XML sets code 4 and a message. They also differ on a missing guid, which JSON refuses
 * and XML replaces with a new one. The last test sends extreme timestamps through both forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <json/writer.h>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVBookmark.h"
#include "model/tests/ModelTestSupport.h"

using ModelTest::FakeTimeline;
using ModelTest::ParseJson;
using ModelTest::ParseXml;

namespace {

// Members are checked in the order name, guid, timestamp, unitScale, and only the first one
// missing is reported: the row lacking both name and guid complains about the name. A timestamp of
// the wrong type, such as "soon", counts as missing.
TEST(OVBookmarkJson, AMissingMemberDropsTheBookmarkWithItsLine)
{
    FakeTimeline timeline;
    const struct {
        const char* json;
        const char* line;  // null when read
    } kCases[] = {
        {R"({"name": "A", "guid": "B0000000-0000-4000-8000-0000000000B1", "timestamp": 5, "unitScale": 0.5})", nullptr},
        {R"({"guid": "B0000000-0000-4000-8000-0000000000B1", "timestamp": 5, "unitScale": 0.5})",
         "Bookmark without name has been deleted"},
        {R"({"timestamp": 5, "unitScale": 0.5})", "Bookmark without name has been deleted"},
        {R"({"name": "A", "timestamp": 5, "unitScale": 0.5})", "Bookmark without guid has been deleted"},
        {R"({"name": "A", "guid": "B0000000-0000-4000-8000-0000000000B1", "unitScale": 0.5})",
         "Bookmark without timestamp has been deleted"},
        {R"({"name": "A", "guid": "B0000000-0000-4000-8000-0000000000B1", "timestamp": "soon", "unitScale": 0.5})",
         "Bookmark without timestamp has been deleted"},
        {R"({"name": "A", "guid": "B0000000-0000-4000-8000-0000000000B1", "timestamp": 5})",
         "Bookmark without unitScale has been deleted"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        auto bookmark = OVBookmark::FromJson(ParseJson(c.json), timeline, 2, error);
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(bool(bookmark), c.line == nullptr);
        // Exactly one line is expected for a dropped bookmark and none for one that was read.
        EXPECT_EQ(error.details, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}

// The last two rows have no GUID either, yet the message names the other element, because a
// missing GUID is no error in XML.
TEST(OVBookmarkXml, MissingElementsAndAFreshGuid)
{
    FakeTimeline timeline;
    const struct {
        const char* inner;
        const char* message;
    } kCases[] = {
        {"<GUID>B0000000-0000-4000-8000-0000000000B1</GUID><Timestamp>1</Timestamp><UnitScale>2</UnitScale>",
         "OVBookmark missing Name element"},
        {"<Name>A</Name><UnitScale>2</UnitScale>", "OVBookmark missing Timestamp element"},
        {"<Name>A</Name><Timestamp>1</Timestamp>", "OVBookmark missing UnitScale element"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.inner);
        OVDocumentError error;
        auto document = ParseXml(std::string("<Bookmark>") + c.inner + "</Bookmark>");
        EXPECT_FALSE(OVBookmark::FromXml(*document->GetRoot(), timeline, 2, error));
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, c.message);
    }
    // Read twice below to show that each read makes its own guid. The scale 0.1 is no exact binary
    // fraction: read as a float and widened it is about 0.1000000015, so comparing it with the
    // double 0.1 would fail.
    auto document = ParseXml("<Bookmark><Name>A</Name><Timestamp>1</Timestamp><UnitScale>0.1</UnitScale></Bookmark>");
    OVDocumentError error;
    auto first = OVBookmark::FromXml(*document->GetRoot(), timeline, 2, error);
    auto second = OVBookmark::FromXml(*document->GetRoot(), timeline, 2, error);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->GetId().IsNull());
    EXPECT_NE(first->GetId(), second->GetId());
    // Read in single precision.
    EXPECT_EQ(first->GetUnitScale(), static_cast<double>(0.1f));
}

// A double holds only 53 bits of whole number, so a detour through one would turn the largest
// value, ending in 807, into one ending in 808. The two limits and a large negative value would
// reveal such a step.
TEST(OVBookmark, TimestampsKeepTheWhole64BitRangeInBothForms)
{
    FakeTimeline timeline;
    const struct {
        int64_t timestamp;
        const char* text;
    } kCases[] = {
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {-31556952000000000, "-31556952000000000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto made = OVBookmark_Auto::Create(c.timestamp, 2.5, Guid::NewGuid(), "far");

        // Searching the text itself shows that the number is written as plain digits, not with an
        // exponent. The spaces around the colon are the default style of the JSON writer, so
        // another writer setting would break this search.
        const std::string jsonText = Json::writeString(Json::StreamWriterBuilder(), made->ToJson(""));
        EXPECT_NE(jsonText.find(std::string("\"timestamp\" : ") + c.text), std::string::npos) << jsonText;
        OVDocumentError error;
        auto fromJson = OVBookmark::FromJson(ParseJson(jsonText), timeline, 2, error);
        ASSERT_TRUE(fromJson);
        EXPECT_EQ(fromJson->GetTimestamp(), c.timestamp);
        EXPECT_EQ(fromJson->GetUnitScale(), 2.5);

        std::unique_ptr<XmlElement> element = made->ToXml("");
        std::vector<std::string> texts;
        for (const auto& child : element->GetChildren()) {
            texts.push_back(child->GetName() + "=" + child->GetText());
        }
        // Fixes the order of the elements and the six decimals of the scale. 2.5 is exact in
        // binary, so no rounding appears in the text.
        EXPECT_EQ(texts, (std::vector<std::string>{"Name=far", "GUID=" + made->GetId().ToString(),
                                                   std::string("Timestamp=") + c.text, "UnitScale=2.500000"}));
        // The element goes straight to the reader without being turned into text first.
        auto fromXml = OVBookmark::FromXml(*element, timeline, 2, error);
        ASSERT_TRUE(fromXml) << error.message;
        EXPECT_EQ(fromXml->GetTimestamp(), c.timestamp);
        // A guid that is present is kept, unlike the missing one in the test above.
        EXPECT_EQ(fromXml->GetId(), made->GetId());
    }
}

}  // namespace
