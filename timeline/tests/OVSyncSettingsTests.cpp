/*
 * Checks how sync settings, a date format, a flag and a map from outside field names to timeline
 * properties, are read, written and searched. A property is named by a fixed word such as "title",
 * by a Guid, or by a Guid with Start_ or End_ in front for one end of a range. The XML reader also
 * takes first-version numbers, which it turns into such keys with the ids mapped on the timeline
 * beforehand. FindSyncName goes the other way through the map, from a property key to the outside
 * name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/tests/ModelTestSupport.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/TimelineTestSupport.h"

namespace {

TEST(OVSyncSettingsJson, MissingMembersTakeTheirDefaultsAndUnknownOnesSurvive)
{
    std::unique_ptr<OVSyncSettings> sparse =
        OVSyncSettings::FromJson(ModelTest::ParseJson(R"({"mappedProperties": {"Title": "title"}})"));
    EXPECT_EQ(sparse->GetDateFormat(), "");
    EXPECT_FALSE(sparse->GetAutoIgnoreNonText());
    // The missing members are written out with their default values, so a sparse object grows to
    // the full set of known keys after one read and write.
    EXPECT_EQ(sparse->ToJson(),
              ModelTest::ParseJson(
                  R"({"mappedProperties": {"Title": "title"}, "dateFormat": "", "autoIgnoreNonText": false})"));

    // The unknown member mixes an array, an object and a null, so it must be kept as a JSON value.
    // Objects compare by key, so the order of the members here does not matter.
    const Json::Value full = ModelTest::ParseJson(R"({"dateFormat": "%d %b %Y", "autoIgnoreNonText": true,
        "mappedProperties": {"Label": "color", "Title": "title"}, "future": [1, {"a": null}]})");
    std::unique_ptr<OVSyncSettings> read = OVSyncSettings::FromJson(full);
    EXPECT_EQ(read->GetDateFormat(), "%d %b %Y");
    EXPECT_TRUE(read->GetAutoIgnoreNonText());
    EXPECT_EQ(read->GetMappedProperties(), (OVSyncSettings::Mapping{{"Label", "color"}, {"Title", "title"}}));
    EXPECT_EQ(read->ToJson(), full);
    // Twice the same: the cached object does not collect what was written before.
    EXPECT_EQ(read->ToJson(), full);
}

TEST(OVSyncSettingsXml, WritesInTheFileOrder)
{
    // Title is given first but Label is written first: the mapping sorts by outside name, so the
    // output does not depend on the order in which fields were mapped. The flag is written as 1.
    std::unique_ptr<OVSyncSettings> settings =
        OVSyncSettings::Create({{"Title", "title"}, {"Label", "color"}}, "yyyy-mm-dd", true);
    EXPECT_EQ(settings->ToXml()->ToString(0),
              "<Settings>\n"
              "\t<DateFormat>yyyy-mm-dd</DateFormat>\n"
              "\t<AutoIgnoreNonText>1</AutoIgnoreNonText>\n"
              "\t<MappedProperties>\n"
              "\t\t<Property>\n"
              "\t\t\t<SyncName>Label</SyncName>\n"
              "\t\t\t<OrvelGuid>color</OrvelGuid>\n"
              "\t\t</Property>\n"
              "\t\t<Property>\n"
              "\t\t\t<SyncName>Title</SyncName>\n"
              "\t\t\t<OrvelGuid>title</OrvelGuid>\n"
              "\t\t</Property>\n"
              "\t</MappedProperties>\n"
              "</Settings>\n");
}

// First-version references name objects of the first-version template by number; the timeline
// knows which Guid each number became. Numbers it does not know stay as they were written.
TEST(OVSyncSettingsXml, FirstVersionReferencesBecomeKeys)
{
    OVTimeline timeline;
    const Guid range("B327CAD3-1CE1-475E-8F7A-C709D294EF2E");
    const Guid arc("EF87D9B5-F0B8-49D1-8E06-0241822F6E64");
    // Mapped before the read, because FromXml replaces the numbers while it reads.
    timeline.MapLegacyTemplateId(3, range);
    timeline.MapLegacyTemplateId(5, arc);
    // "Start_3" becomes Start_ with the Guid of 3. "end_3" is matched without regard to case and
    // comes out as End_. A bare 5 becomes the plain Guid. 9 was not mapped and "x" is no number,
    // so both texts stay. Where OrvelGuid and OrvelName are both present, OrvelGuid wins. A
    // property that lacks either its outside name or its target is left out, which turns eight
    // entries into six.
    std::unique_ptr<XmlDocument> document = TimelineTest::Element(
        "<Settings><DateFormat>%Y</DateFormat><AutoIgnoreNonText>2</AutoIgnoreNonText><MappedProperties>"
        "<Property><SyncName>Label</SyncName><OrvelName>Start_3</OrvelName></Property>"
        "<Property><SyncName>Due</SyncName><OrvelName>end_3</OrvelName></Property>"
        "<Property><SyncName>Arc</SyncName><OrvelName>5</OrvelName></Property>"
        "<Property><SyncName>Other</SyncName><OrvelName>Start_9</OrvelName></Property>"
        "<Property><SyncName>Word</SyncName><OrvelName>Start_x</OrvelName></Property>"
        "<Property><SyncName>Both</SyncName><OrvelGuid>title</OrvelGuid><OrvelName>5</OrvelName></Property>"
        "<Property><SyncName>Neither</SyncName></Property>"
        "<Property><OrvelGuid>color</OrvelGuid></Property>"
        "</MappedProperties></Settings>");
    std::unique_ptr<OVSyncSettings> read = OVSyncSettings::FromXml(*document->GetRoot(), timeline);
    EXPECT_EQ(read->GetDateFormat(), "%Y");
    // The text was 2, so the reader takes more than the 1 that the writer gives for true.
    EXPECT_TRUE(read->GetAutoIgnoreNonText());
    EXPECT_EQ(read->GetMappedProperties(), (OVSyncSettings::Mapping{
                                               {"Arc", "EF87D9B5-F0B8-49D1-8E06-0241822F6E64"},
                                               {"Both", "title"},
                                               {"Due", "End_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"},
                                               {"Label", "Start_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"},
                                               {"Other", "Start_9"},
                                               {"Word", "Start_x"},
                                           }));

    // An element without children still gives settings, with the defaults in place, and not null.
    std::unique_ptr<OVSyncSettings> empty =
        OVSyncSettings::FromXml(*TimelineTest::Element("<Settings/>")->GetRoot(), timeline);
    EXPECT_EQ(empty->GetDateFormat(), "");
    EXPECT_FALSE(empty->GetAutoIgnoreNonText());
    EXPECT_TRUE(empty->GetMappedProperties().empty());
}

TEST(OVSyncSettingsLookup, FindSyncNameTakesTheSmallestIdAndReadsGuidsAsGuids)
{
    std::unique_ptr<OVSyncSettings> scrivener =
        OVSyncSettings::Create({{"Title", "title"}, {"Label", "color"}}, "", false);
    EXPECT_EQ(scrivener->FindSyncName("color"), "Label");
    // Fixed words must match in case, and a key that is not mapped gives an empty text.
    EXPECT_EQ(scrivener->FindSyncName("Color"), "");
    EXPECT_EQ(scrivener->FindSyncName("tags"), "");

    // Two outside names may map to one property. The search takes the first in sorted order, "a",
    // although "b" was listed first.
    std::unique_ptr<OVSyncSettings> twice = OVSyncSettings::Create({{"b", "title"}, {"a", "title"}}, "", false);
    EXPECT_EQ(twice->FindSyncName("title"), "a");

    // Stored by another program with lower-case letters.
    std::unique_ptr<OVSyncSettings> lower = OVSyncSettings::Create(
        {{"Date", "Start_b327cad3-1ce1-475e-8f7a-c709d294ef2e"}, {"Arc", "ef87d9b5-f0b8-49d1-8e06-0241822f6e64"}}, "",
        false);
    // Guids are compared by value, so the lower-case stored key matches. The word in front still
    // counts: a field mapped to the start of the range is not found for its end.
    EXPECT_EQ(lower->FindSyncName("Start_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"), "Date");
    EXPECT_EQ(lower->FindSyncName("End_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"), "");
    EXPECT_EQ(lower->FindSyncName("EF87D9B5-F0B8-49D1-8E06-0241822F6E64"), "Arc");
    // The Guid is mapped, but without a word in front, so asking for its start finds nothing.
    EXPECT_EQ(lower->FindSyncName("Start_EF87D9B5-F0B8-49D1-8E06-0241822F6E64"), "");
}

TEST(OVSyncSettingsDefaults, FirstVersionFieldsMapOntoTheFixedTemplate)
{
    std::unique_ptr<OVSyncSettings> defaults = OVSyncSettings::CreateVersion1Defaults("%d/%m/%Y");
    EXPECT_EQ(defaults->GetDateFormat(), "%d/%m/%Y");
    EXPECT_FALSE(defaults->GetAutoIgnoreNonText());
    // Only the date format comes from the caller; these seven pairs are fixed. The start and end
    // dates share one range Guid and differ in the word in front, so a change of that Guid must be
    // made in both.
    EXPECT_EQ(defaults->GetMappedProperties(), (OVSyncSettings::Mapping{
                                                   {"orveldate", "Start_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"},
                                                   {"orvelenddate", "End_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"},
                                                   {"orvellabel", "color"},
                                                   {"orvelarc", "EF87D9B5-F0B8-49D1-8E06-0241822F6E64"},
                                                   {"orvelrelationships", "CD053561-6E09-4A43-9D2C-A138F5719C9E"},
                                                   {"orvelnotes", "47672450-D415-4E2A-B6B2-769C7F216A90"},
                                                   {"orvelevent", "title"},
                                               }));
}

}  // namespace
