/*
 * Checks how a timeline is read from and written to its XML file. The tests start from a freshly
 * parsed copy of one golden document; the reader tests edit its element tree in memory and hand it
 * to OVTimeline::FromXmlDocument. They then look at the timeline, or at the code, message and
 * details left in OVDocumentError, where code 0 can still come with details about repairs. The
 * writer tests turn a loaded timeline back into XML, and two of them also run xmllint, which must
 * be installed. Expected values such as ids, counts and tags are tied to the golden file's
 * content, so a change there has to be matched here.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVRelationship.h"
#include "model/tests/ModelTestSupport.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/TimelineTestSupport.h"

namespace {

// The first Event in the golden file has this id. Tests that edit the first Event element
// afterwards look the result up by it, so the order of events in the fixture matters.
const Guid kParentEvent("E0000000-0000-4000-8000-000000000001");
const Guid kChild("E0000000-0000-4000-8000-000000000002");

// Parses again on every call, so that edits made by one test or case can't reach the next. A
// failed parse is recorded with a non-fatal EXPECT, because ASSERT can't be used in a function
// that returns a value; the null pointer still reaches the caller.
std::unique_ptr<XmlDocument> Golden()
{
    OVDocumentError error;
    auto document = XmlDocument::Parse(ModelTest::ReadFile(TimelineTest::Fixture("golden.orvel2")), error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

// The caller owns the error object, because a load that succeeds may still have left lines in its
// details.
std::unique_ptr<OVTimeline> ReadDocument(const XmlDocument& document, OVDocumentError& error)
{
    return OVTimeline::FromXmlDocument(document, "/tmp/t.orvel2", "", error);
}

// The first child of that name under the root, or under the root's child `group`.
XmlElement* GroupElement(XmlDocument& document, const std::string& group, const std::string& name = "")
{
    // Gives null when the group or the named child is absent. With an empty name the group itself
    // is the result.
    XmlElement* element = document.GetRoot()->FindChild(group);
    return name.empty() || !element ? element : element->FindChild(name);
}

void RemoveGroup(XmlDocument& document, const std::string& group, const std::string& name = "")
{
    XmlElement* element = GroupElement(document, group, name);
    // ASSERT leaves only this helper; the calling test carries on with the failure recorded.
    ASSERT_TRUE(element) << group << "/" << name;
    // Removal goes through the parent, so the same line serves a group directly under the root and
    // a child nested inside one.
    element->GetParent()->RemoveChild(element);
}

// What xmllint's XPath evaluation gives for the file; an independent reading of the written
// markup.
std::string XPath(const std::string& path, const std::string& expression)
{
    // Both arguments stand in single quotes for the shell, so an expression must not contain one
    // itself; string literals inside XPath use double quotes. Standard error is merged in, so that
    // a missing tool or a parse error shows up as the actual value in the failed comparison.
    const std::string command = "xmllint --xpath '" + expression + "' '" + path + "' 2>&1";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        // A line longer than 511 characters arrives in several pieces, which are simply joined.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            said += buffer;
        }
        pclose(pipe);
    }
    // xmllint ends its output with a newline, which the expected strings don't carry.
    while (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    return said;
}

TEST(OVTimelineXmlReader, TopLevelFailuresAndVersions)
{
    // One edit of the golden document and the exact error it must give. Code 0 with an empty
    // message means that the file must open.
    struct Case {
        const char* name;
        std::function<void(XmlDocument&)> edit;
        int32_t code;
        const char* message;
    };
    // Versions 0 and 1 open, 3 is refused with code 20, and the structural failures share code 4,
    // so only the message tells those apart. Removing an element and emptying it are different
    // cases: without "Colors" the template is rejected, whereas an empty "Colors" is repaired, as
    // a later test shows.
    const Case kCases[] = {
        {"no FileVersion reads as 0", [](XmlDocument& d) { d.GetRoot()->RemoveAllAttributes(); }, 0, ""},
        {"FileVersion not a number reads as 0",
         [](XmlDocument& d) { d.GetRoot()->FindAttribute("FileVersion")->SetValue("two"); }, 0, ""},
        {"FileVersion 1 is older, not refused",
         [](XmlDocument& d) { d.GetRoot()->FindAttribute("FileVersion")->SetValue("1"); }, 0, ""},
        {"FileVersion 3", [](XmlDocument& d) { d.GetRoot()->FindAttribute("FileVersion")->SetValue("3"); }, 20,
         "This file was created with a newer version of Orvel Timeline. Please update to the latest version."},
        {"no MetaTemplate", [](XmlDocument& d) { RemoveGroup(d, "MetaTemplate"); }, 4,
         "OVTimeline missing MetaTemplate element"},
        {"template rejected", [](XmlDocument& d) { RemoveGroup(d, "MetaTemplate", "Colors"); }, 4,
         "OVTimeline contains invalid MetaTemplate element"},
        {"template without range property",
         [](XmlDocument& d) { GroupElement(d, "MetaTemplate", "RangeProperties")->RemoveAllChildren(); }, 4,
         "Template does not have any rangeProperties"},
        {"no Entities", [](XmlDocument& d) { RemoveGroup(d, "Entities"); }, 4, "OVTimeline missing entities element"},
        {"a rejected bookmark fails the file",
         [](XmlDocument& d) { GroupElement(d, "Bookmarks")->AddChild("Bookmark")->AddChild("Timestamp", "1"); }, 4,
         "OVBookmark missing Name element"},
        {"no Events though Entities is there", [](XmlDocument& d) { RemoveGroup(d, "Events"); }, 4,
         "OVTimeline missing events element"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XmlDocument> document = Golden();
        ASSERT_TRUE(document);
        c.edit(*document);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        // Ties the two results together: a timeline is returned exactly when the code is 0.
        EXPECT_EQ(timeline != nullptr, c.code == 0);
    }
}

TEST(OVTimelineXmlReader, EventFailuresNameTheElement)
{
    // An edit of the first event and the message it must give. One bad event is enough to fail the
    // whole file, with code 4 in both cases.
    struct Case {
        const char* name;
        std::function<void(XmlElement&)> edit;
        const char* message;
    };
    const Case kCases[] = {
        {"no title", [](XmlElement& e) { e.RemoveChild(e.FindChild("Title")); }, "OVEvent missing Title element"},
        // Its reader once failed with an empty message, leaving "Error Opening File: " alone.
        {"a value that cannot be read",
         [](XmlElement& e) {
             // This value has content but no "Property" child. Naming a property that the template
             // lacks is treated more mildly: that value is dropped and the file opens.
             XmlElement* value = e.GetOrAddChild("Values")->AddChild("Value");
             value->AddChild("Value", "x");
         },
         "OVEvent contains invalid Value element"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XmlDocument> document = Golden();
        ASSERT_TRUE(document);
        c.edit(*GroupElement(*document, "Events", "Event"));
        OVDocumentError error;
        EXPECT_FALSE(ReadDocument(*document, error));
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(OVTimelineXmlReader, WhatOpensWithALine)
{
    // An empty "Events" loads a timeline without events.
    {
        std::unique_ptr<XmlDocument> document = Golden();
        GroupElement(*document, "Events")->RemoveAllChildren();
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_TRUE(timeline->GetEvents().empty());
        // The golden file still lists the tag "Clue" here, but the timeline's tags come from its
        // events, and there are none.
        EXPECT_TRUE(timeline->GetTags().empty());
    }
    // A template without colours gets "Red" with a line; events then need a colour it has.
    {
        std::unique_ptr<XmlDocument> document = Golden();
        GroupElement(*document, "Events")->RemoveAllChildren();
        GroupElement(*document, "EventDependencies")->RemoveAllChildren();
        GroupElement(*document, "MetaTemplate", "Colors")->RemoveAllChildren();
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(error.code, 0);
        ASSERT_EQ(timeline->GetMetaTemplate()->GetColors().size(), 1u);
        EXPECT_TRUE(timeline->GetMetaTemplate()->GetColorByName("Red"));
        // Code 0 together with a line in the details marks a repair, not a failure. The whole
        // vector is compared, so any additional notice from this load would fail the test.
        EXPECT_EQ(error.details, std::vector<std::string>{"Template has no colours; the colour Red has been added"});
    }
    // A value of a property the template does not have is dropped; the file opens.
    {
        std::unique_ptr<XmlDocument> document = Golden();
        XmlElement* value = GroupElement(*document, "Events", "Event")->GetOrAddChild("Values")->AddChild("Value");
        value->AddChild("Value", "x");
        value->AddChild("Property", "No such property");
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(error.details, std::vector<std::string>{"Value for an unknown property has been removed"});
        EXPECT_TRUE(timeline->GetEvent(kParentEvent)->GetValues().empty());
    }
    // Of two events with one Id the first stays.
    {
        std::unique_ptr<XmlDocument> document = Golden();
        XmlElement* events = GroupElement(*document, "Events");
        // Writing the element out and parsing it again gives an independent copy with the same Id.
        std::string markup = events->GetChildren()[0]->ToString(0);
        OVDocumentError parseError;
        std::unique_ptr<XmlElement> copy = XmlDocument::ParseFragment(markup, parseError);
        ASSERT_TRUE(copy) << parseError.message;
        // The changed title is what shows which of the two events was kept.
        copy->FindChild("Title")->SetText("Second");
        events->AddChild(std::move(copy));
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        // The children are counted after the copy went in: three golden events and the copy make
        // four, and three must remain.
        EXPECT_EQ(timeline->GetEvents().size(), events->GetChildren().size() - 1);
        EXPECT_EQ(timeline->GetEvent(kParentEvent)->GetTitle(), "Parent");
        EXPECT_EQ(error.details, std::vector<std::string>{"Event with a duplicate guid has been deleted"});
    }
}

TEST(OVTimelineXmlReader, ARejectedDependencyIsLeftOut)
{
    std::unique_ptr<XmlDocument> document = Golden();
    // The added dependency has an offset but names no events. Unlike a rejected bookmark, it
    // doesn't fail the file; the count stays at the golden file's one.
    GroupElement(*document, "EventDependencies")->AddChild("EventDependency")->AddChild("Offset", "1");
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(timeline->GetEventDependencies().size(), 1u);
}

TEST(OVTimelineXmlReader, TagCaseVariantsGiveOneTag)
{
    std::unique_ptr<XmlDocument> document = Golden();
    XmlElement* tags = GroupElement(*document, "Tags");
    tags->RemoveAllChildren();
    // The spelling listed first wins: "HOME" in the list and on the event both fold into "Home".
    tags->AddChild("Tag", "Home");
    tags->AddChild("Tag", "HOME");
    XmlElement* eventTags = GroupElement(*document, "Events", "Event")->GetOrAddChild("Tags");
    eventTags->RemoveAllChildren();
    eventTags->AddChild("Tag", "HOME");
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(timeline->GetEvent(kParentEvent)->GetTags(), std::vector<std::string>{"Home"});
    // The list is rebuilt from the events afterwards: the child's "Clue" joins.
    EXPECT_EQ(timeline->GetTags(), (std::vector<std::string>{"Home", "Clue"}));
}

// A missing current filter stays missing through load and save instead of being written as an
// empty element, while "SavedFilters" is still written.
TEST(OVTimelineXmlWriter, NoCurrentFilterNoElement)
{
    std::unique_ptr<XmlDocument> document = Golden();
    RemoveGroup(*document, "CurrentFilter");
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_FALSE(timeline->GetCurrentFilter());
    std::unique_ptr<XmlElement> written = timeline->ToXml("");
    EXPECT_FALSE(written->FindChild("CurrentFilter"));
    EXPECT_TRUE(written->FindChild("SavedFilters"));
}

TEST(OVTimelineXmlWriter, GoldenFileIsValidStableAndKeepsParents)
{
    const std::string path = TimelineTest::Fixture("golden.orvel2");
    EXPECT_EQ(XPath(path, "count(/Timeline)"), "1") << "xmllint must read the file";
    std::unique_ptr<XmlDocument> document = Golden();
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = ReadDocument(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(error.code, 0);
    ASSERT_TRUE(timeline->GetEvent(kChild));
    // Compares pointers: the parent must be the very event object the timeline holds, resolved
    // from the stored id.
    EXPECT_EQ(timeline->GetEvent(kChild)->GetParent(), timeline->GetEvent(kParentEvent));
    const OVSyncData* syncData = timeline->GetOrCreateSyncData("/home/me/Novel.scriv", false);
    ASSERT_TRUE(syncData);
    // Finding the link with its stored title shows that the sync data was read from the file and
    // not newly made.
    ASSERT_TRUE(syncData->FindLinkByEventId(kParentEvent));
    EXPECT_EQ(syncData->FindLinkByEventId(kParentEvent)->GetSyncValue("Title"), "Parent");
    // Saving must reproduce the file byte for byte, so a change in element order or indentation
    // fails here until the golden file follows. It also makes the queries below, which read the
    // file on disk, hold for the writer's output.
    EXPECT_EQ(timeline->ToXmlDocument(path)->ToString(), ModelTest::ReadFile(path));

    // The file itself, read by xmllint rather than by our reader.
    struct Query {
        // Expected results are text, counts included, because xmllint's printed output is
        // compared.
        const char* expression;
        const char* expected;
    };
    // XPath positions start at 1, and string() takes the first matching node, so the "Tag" query
    // checks only the first tag.
    const Query kQueries[] = {
        {"string(/Timeline/@FileVersion)", "2"},
        {"name(/Timeline/*[1])", "MetaTemplate"},
        {"name(/Timeline/*[2])", "Events"},
        {"count(/Timeline/Events/Event)", "3"},
        {"count(/Timeline/EventDependencies/EventDependency)", "1"},
        {"string(/Timeline/Events/Event[Title=\"Child\"]/ParentGUID)", "E0000000-0000-4000-8000-000000000001"},
        {"count(/Timeline/CurrentFilter)", "1"},
        {"string(/Timeline/Tags/Tag)", "Clue"},
        {"count(/Timeline/*)", "10"},
        {"string(/Timeline/SyncData/Project/EventItemLinks/Link/SyncValues/Property[@Name=\"Title\"])", "Parent"},
    };
    for (const Query& q : kQueries) {
        SCOPED_TRACE(q.expression);
        EXPECT_EQ(XPath(path, q.expression), q.expected);
    }
}

// A title, an entity name or a tag holding a control character used to save as a file that no
// XML reader opens again, the whole timeline with it. Such characters are saved as "?"; tab,
// line feed and carriage return stay.
TEST(OVTimelineXmlWriter, ControlCharactersSaveAsAFileThatReopens)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array, and the path
    // can be built only after the call.
    char folder[] = "/tmp/orvel_controlXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/control.orvel2";
    const Guid kAnna("D0000000-0000-4000-8000-000000000001");
    // Covers the 32 values from 0 to 31. XML 1.0 allows just 9, 10 and 13 among them, so the other
    // 29 must come back as "?".
    for (int byte = 0; byte < 0x20; ++byte) {
        SCOPED_TRACE(byte);
        const char c = static_cast<char>(byte);
        const bool kept = c == '\t' || c == '\n' || c == '\r';
        // Building a one-character string keeps a zero byte as real content: byte 0 gives "Ti",
        // the zero and "tle", six characters in all. A plain C string would end at the zero.
        const auto typed = [c](const char* front, const char* back) { return front + std::string(1, c) + back; };
        // What must be read back: byte 7 turns the title into "Ti?tle", while byte 9 leaves the
        // tab where it was.
        const auto saved = [&](const char* front, const char* back) {
            return kept ? typed(front, back) : front + std::string("?") + back;
        };
        std::unique_ptr<XmlDocument> golden = Golden();
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = ReadDocument(*golden, error);
        ASSERT_TRUE(timeline) << error.message;
        timeline->GetEvent(kChild)->SetTitle(typed("Ti", "tle"));
        timeline->GetEntity(kAnna)->SetName(typed("An", "na"));
        timeline->GetEvent(kParentEvent)->AddTag(typed("Cl", "ue"));
        timeline->AddTag(typed("Cl", "ue"));
        ASSERT_TRUE(timeline->ToXmlDocument(path)->WriteFile(path, error)) << error.message;

        // An independent parser has to accept the file before our own reader is tried, so leniency
        // in that reader can't hide bad markup.
        const std::string lint = "xmllint --noout '" + path + "' 2>&1";
        EXPECT_EQ(std::system(lint.c_str()), 0) << lint;
        std::unique_ptr<XmlDocument> written = XmlDocument::ReadFile(path, error);
        ASSERT_TRUE(written) << error.message;
        std::unique_ptr<OVTimeline> reopened = ReadDocument(*written, error);
        ASSERT_TRUE(reopened) << error.message;
        EXPECT_EQ(error.code, 0) << error.message;
        EXPECT_EQ(reopened->GetEvent(kChild)->GetTitle(), saved("Ti", "tle"));
        EXPECT_EQ(reopened->GetEntity(kAnna)->GetName(), saved("An", "na"));
        const auto& relationships = reopened->GetEvent(kChild)->GetRelationships();
        ASSERT_EQ(relationships.size(), 1u);
        // The relationship must still lead to the renamed entity, as the same object the reopened
        // timeline holds.
        EXPECT_EQ(relationships.begin()->second->GetEntity(), reopened->GetEntity(kAnna));
        EXPECT_EQ(reopened->GetEvent(kParentEvent)->GetTags(), std::vector<std::string>{saved("Cl", "ue")});
        // The order follows the events: the parent's tag first, then the child's "Clue". For byte
        // 1 that is "Cl?ue", "Clue".
        EXPECT_EQ(reopened->GetTags(), (std::vector<std::string>{saved("Cl", "ue"), "Clue"}));
    }
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace
