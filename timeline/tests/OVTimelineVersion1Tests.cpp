/*
 * Tests the import of first-version XML documents into a timeline. Version1Base parses the same
 * fixture afresh for each use, a test edits that tree through NamedChild, Root, FirstEvent and
 * Drop, and Import turns it into a timeline or an error. The results are then compared with tables
 * written in the tests, with a second, separately written colour-matching rule, or with date
 * arithmetic done by Python. Because the fixture is shared, changing its events, labels or
 * entities affects the expectations of many tests at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEntity.h"
#include "model/OVEntityEventDependency.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRole.h"
#include "timeline/OVTimeline.h"

namespace {

// Parsing again on each call gives the caller a tree of its own, so one case's edits cannot reach
// the next. On a parse failure the test is marked failed and null is returned.
std::unique_ptr<XmlDocument> Version1Base()
{
    OVDocumentError error;
    auto document = XmlDocument::Parse(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/version1.orvelxml"), error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

std::unique_ptr<OVTimeline> Import(const XmlDocument& document, OVDocumentError& error)
{
    return OVTimeline::FromVersion1Document(document, "/tmp/old.orvelxml", error);
}

XmlElement* NamedChild(XmlElement* element, const std::string& name)
{
    // Passing null through lets lookups be chained: a missing parent ends as a null child, which
    // Drop then reports as a failed test.
    return element ? element->FindChild(name) : nullptr;
}

XmlElement* Root(XmlDocument& document, const std::string& name)
{
    return document.GetRoot()->FindChild(name);
}

XmlElement* FirstEvent(XmlDocument& document)
{
    return NamedChild(Root(document, "Events"), "Event");
}

void Drop(XmlElement* element)
{
    // Guards the failure cases: if the fixture lacked the element, nothing would be removed and
    // the case would not test what it names.
    ASSERT_TRUE(element);
    element->GetParent()->RemoveChild(element);
}

OVEvent* EventTitled(const OVTimeline& timeline, const std::string& title)
{
    // Returns the first match in the map's order, or null, so it suits only titles that occur once
    // in the fixture.
    for (const auto& [id, event] : timeline.GetEvents()) {
        if (event->GetTitle() == title) {
            return event;
        }
    }
    return nullptr;
}

OVDateRangeProperty* DateProperty(const OVTimeline& timeline)
{
    // Null when the template has no range called "Date" or when that range is not a date range.
    return dynamic_cast<OVDateRangeProperty*>(timeline.GetMetaTemplate()->GetRangePropertyByName("Date"));
}

const OVDate& StartOf(const OVTimeline& timeline, const OVEvent& event)
{
    const OVRangeValue* value = event.GetRangeValue(DateProperty(timeline)->GetId());
    // The qualified call picks the getter of the OVDateRangePosition_Auto base, which yields the
    // OVDate with its timestamp and precision.
    return dynamic_cast<const OVDateRangePosition*>(value->GetPosition())->OVDateRangePosition_Auto::GetValue();
}

// What Python prints for the expression, with "from datetime import datetime as d".
std::string PythonSays(const std::string& expression)
{
    // The expression sits inside single quotes for the shell, so it must not contain one itself.
    // Error output is merged in, so a Python failure shows up in the compared text instead of as
    // an empty answer.
    const std::string command =
        "/usr/bin/python3 -c 'from datetime import datetime as d; print(" + expression + ")' 2>&1";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            said += buffer;
        }
        pclose(pipe);
    }
    // print ends its output with a newline, which would make every comparison with std::to_string
    // fail.
    while (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    return said;
}

TEST(OVTimelineVersion1, EveryFailureStopsTheImport)
{
    struct Case {
        const char* message;
        std::function<void(XmlDocument&)> edit;
    };
    // A start date is seven numbers with single spaces between them, as in "1 2000 1 15 10 30 0".
    // Six or eight numbers, a doubled space or an empty text give the "invalid start date"
    // message. Seven parts of which one is not a number, or is too large, give the message about a
    // component instead.
    auto setStart = [](const char* text) {
        return [text](XmlDocument& d) { NamedChild(FirstEvent(d), "StartDate")->SetText(text); };
    };
    // Each case breaks a fresh copy of the fixture in one way, and the exact message shows which
    // check stopped the import. Too large here means 4294967296, which is 2 to the power 32, for
    // the seconds and twenty nines for the year.
    const Case kCases[] = {
        {"Old timeline format missing Calendar element", [](XmlDocument& d) { Drop(Root(d, "Calendar")); }},
        {"Old timeline format missing labels element", [](XmlDocument& d) { Drop(Root(d, "Labels")); }},
        {"Old timeline format missing entities element", [](XmlDocument& d) { Drop(Root(d, "Entities")); }},
        {"Old timeline format entity does not have a name",
         [](XmlDocument& d) { Root(d, "Entities")->AddChild("Entity")->AddChild("EntityType", "Person"); }},
        {"Old timeline format entity does not have a name",
         [](XmlDocument& d) { Root(d, "Arcs")->AddChild("Arc")->AddChild("Description", "x"); }},
        {"Old timeline format entity does not have a type",
         [](XmlDocument& d) { Root(d, "Entities")->AddChild("Entity")->AddChild("Name", "Zed"); }},
        {"Old timeline format entity has an invalid type",
         [](XmlDocument& d) {
             XmlElement* entity = Root(d, "Entities")->AddChild("Entity");
             entity->AddChild("Name", "Zed");
             // Entity types are matched with their case: "person" is refused although "Person" is
             // a type of the template.
             entity->AddChild("EntityType", "person");
         }},
        {"Old timeline format missing arcs element", [](XmlDocument& d) { Drop(Root(d, "Arcs")); }},
        {"Old timeline format missing events element", [](XmlDocument& d) { Drop(Root(d, "Events")); }},
        {"Old timeline format event does not have a title",
         [](XmlDocument& d) { Drop(NamedChild(FirstEvent(d), "EventTitle")); }},
        {"Old timeline format event does not have a start date",
         [](XmlDocument& d) { Drop(NamedChild(FirstEvent(d), "StartDate")); }},
        {"Old timeline format event has an invalid start date", setStart("1 2000 1 15 10 30")},
        {"Old timeline format event has an invalid start date", setStart("1 2000 1 15 10 30 0 0")},
        {"Old timeline format event has an invalid start date", setStart("1 2000  1 15 10 30 0")},
        {"Old timeline format event has an invalid start date", setStart("")},
        {"Old timeline format event has invalid date component that cannot be read", setStart("1 2000 1 15 1a 30 0")},
        {"Old timeline format event has invalid date component that cannot be read", setStart("1 2000 x 15 10 30 0")},
        {"Old timeline format event has invalid date component that cannot be read",
         setStart("1 2000 1 15 10 30 4294967296")},
        {"Old timeline format event has invalid date component that cannot be read",
         setStart("1 99999999999999999999 1 15 10 30 0")},
        {"Old timeline format event does not have an arc",
         [](XmlDocument& d) { Drop(NamedChild(FirstEvent(d), "Arc")); }},
        {"Old timeline format event has invalid arc",
         [](XmlDocument& d) { NamedChild(FirstEvent(d), "Arc")->SetText("Nowhere"); }},
        {"Old timeline format relationship does not have an entity",
         [](XmlDocument& d) { NamedChild(FirstEvent(d), "Relationships")->AddChild("Relationship"); }},
        {"Old timeline format event relationship has invalid entity",
         [](XmlDocument& d) {
             NamedChild(FirstEvent(d), "Relationships")->AddChild("Relationship")->AddChild("Entity", "Nobody");
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<XmlDocument> document = Version1Base();
        ASSERT_TRUE(document);
        // The edit runs on the parsed tree, so the import sees a well-formed document and the
        // failure comes from its content, not from the XML parser.
        c.edit(*document);
        OVDocumentError error;
        EXPECT_FALSE(Import(*document, error));
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, c.message);
    }

    // The calendar reader's own record stops the import too.
    std::unique_ptr<XmlDocument> document = Version1Base();
    Drop(NamedChild(Root(*document, "Calendar"), "Months"));
    OVDocumentError error;
    EXPECT_FALSE(Import(*document, error));
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.message, "OVCalendar missing months element");
}

TEST(OVTimelineVersion1, ImportsEventsValuesTagsAndState)
{
    std::unique_ptr<XmlDocument> document = Version1Base();
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = Import(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(timeline->GetRecordUndo());
    ASSERT_EQ(timeline->GetEvents().size(), 2u);

    OVEvent* meeting = EventTitled(*timeline, "Meeting");
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->FindValueByPropertyName("Notes")->GetValue().GetValue(), "They meet");
    EXPECT_EQ(meeting->FindValueByPropertyName("Complete")->GetValue().GetInt(), 1);
    // Case variants are one tag, spelled as first met, so the save reopens unchanged.
    EXPECT_EQ(meeting->GetTags(), std::vector<std::string>{"first"});
    EXPECT_EQ(meeting->GetColor()->GetName(), "Plot");
    // A link without both paths is skipped; one without a description is titled by its path.
    ASSERT_EQ(meeting->GetExternalLinks().size(), 2u);
    EXPECT_EQ(meeting->GetExternalLinks()[0]->GetTitle(), "/home/me/notes.txt");
    EXPECT_EQ(meeting->GetExternalLinks()[1]->GetTitle(), "Source");
    // The numbers that identified events in the old file stay resolvable to the new Guids, so old
    // references can still be followed after the import.
    EXPECT_EQ(timeline->GetLegacyImportGuid(1), meeting->GetId());
    EXPECT_EQ(timeline->GetLegacyImportGuid(2), EventTitled(*timeline, "Wedding")->GetId());

    const OVDate& start = StartOf(*timeline, *meeting);
    // Timestamps count seconds from the start of year 1. For 15 January 2000 at 10:30 that is
    // 730133 days of 86400 seconds plus 37800, or 63083529000, which does not fit in 32 bits.
    EXPECT_EQ(std::to_string(start.timestamp), PythonSays("int((d(2000,1,15,10,30)-d(1,1,1)).total_seconds())"));
    EXPECT_EQ(start.precision, OVDatePrecisionSecond);
    const auto* value = dynamic_cast<const OVDateRangeValue*>(meeting->GetRangeValue(DateProperty(*timeline)->GetId()));
    // The arguments run years, months, weeks, days, hours, minutes, seconds, so this is two days.
    EXPECT_EQ(value->GetSpan()->GetValue(), OVTimeSpan(0, 0, 0, 2, 0, 0, 0));

    // A label naming no colour, with no colour named "Red", takes the first colour.
    EXPECT_EQ(EventTitled(*timeline, "Wedding")->GetColor(), timeline->GetMetaTemplate()->GetFirstColor());

    EXPECT_EQ(timeline->GetUIStateValue("InspectorOpen").GetInt(), 1);
    EXPECT_EQ(timeline->GetUIStateValue("DisplayScrollingBehaviour").GetValue(), "bounce");
    // The state stores the Guid of the template's "Arc" type and not its name, so it is compared
    // with the id that the imported template really has.
    EXPECT_EQ(timeline->GetUIStateValue("GroupByTypeGUID").GetValue(),
              timeline->GetMetaTemplate()->GetEntityTypeByName("Arc")->GetId().ToString());
    const FLLibrary::FLData left = timeline->GetUIStateValue("DisplayEventMoreInfoLeftColumn");
    ASSERT_EQ(left.GetArray().size(), 3u);
    EXPECT_EQ(left.GetArray()[1].GetValue(), "Participant");

    // Narratives become sync records by their name.
    ASSERT_EQ(timeline->GetSyncDataByProject().size(), 1u);
    EXPECT_EQ(timeline->GetSyncDataByProject().begin()->first, "Draft");

    // Types no entity uses are gone, except the arcs' and the people's.
    const OVTemplate& metaTemplate = *timeline->GetMetaTemplate();
    EXPECT_TRUE(metaTemplate.GetEntityTypeByName("Place"));
    EXPECT_TRUE(metaTemplate.GetEntityTypeByName("Arc"));
    EXPECT_TRUE(metaTemplate.GetEntityTypeByName("Person"));
    EXPECT_FALSE(metaTemplate.GetEntityTypeByName("Theory"));
    // The count rules out leftovers beyond the ones named: Place stays because London uses it,
    // Theory goes because no entity does.
    EXPECT_EQ(metaTemplate.GetTypes().size(), 3u);
}

TEST(OVTimelineVersion1, DurationsInEachUnit)
{
    struct Case {
        const char* unit;  // null: no "Unit" attribute
        const char* amount;
        OVTimeSpan span;
    };
    // Only the field that matches the unit may be set: three weeks stay three weeks and do not
    // become 21 days. The amount 5000000000 for seconds is beyond 32 bits and must arrive whole.
    const Case kCases[] = {
        {"Year", "3", OVTimeSpan(3, 0, 0, 0, 0, 0, 0)},
        {"Month", "3", OVTimeSpan(0, 3, 0, 0, 0, 0, 0)},
        {"Week", "3", OVTimeSpan(0, 0, 3, 0, 0, 0, 0)},
        {"Day", "3", OVTimeSpan(0, 0, 0, 3, 0, 0, 0)},
        {"Hour", "3", OVTimeSpan(0, 0, 0, 0, 3, 0, 0)},
        {"Minute", "3", OVTimeSpan(0, 0, 0, 0, 0, 3, 0)},
        {"Second", "5000000000", OVTimeSpan(0, 0, 0, 0, 0, 0, 5000000000)},
        // The unit must match exactly; anything else is the empty span.
        {"day", "3", OVTimeSpan()},
        {"Weeks", "3", OVTimeSpan()},
        {nullptr, "3", OVTimeSpan()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.unit ? c.unit : "no unit");
        std::unique_ptr<XmlDocument> document = Version1Base();
        ASSERT_TRUE(document);
        XmlElement* duration = NamedChild(FirstEvent(*document), "Duration");
        ASSERT_TRUE(duration);
        // The fixture's own attributes go first; otherwise the case without a unit would still
        // read the one in the file.
        duration->RemoveAllAttributes();
        if (c.unit) {
            duration->AddAttribute("Unit", c.unit);
        }
        duration->SetText(c.amount);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Import(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        const OVEvent* meeting = EventTitled(*timeline, "Meeting");
        ASSERT_TRUE(meeting);
        const auto* value =
            dynamic_cast<const OVDateRangeValue*>(meeting->GetRangeValue(DateProperty(*timeline)->GetId()));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->GetSpan()->GetValue(), c.span) << "read as " << value->GetSpan()->GetValue().ToString();
    }
}

TEST(OVTimelineVersion1, ArcsAndPeopleBecomeEntitiesWithRolesTiesAndAges)
{
    std::unique_ptr<XmlDocument> document = Version1Base();
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = Import(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    // A multiset, because two entities share the name "Anna Arc" and a plain set would hide the
    // loss of one of them.
    std::multiset<std::string> names;
    for (const auto& [id, entity] : timeline->GetEntities()) {
        names.insert(entity->GetName());
    }
    // Arcs are named apart from the file's entities only, so both arcs named Anna are "Anna Arc".
    EXPECT_EQ(names, (std::multiset<std::string>{"Anna", "Anna Arc", "Anna Arc", "Bob", "London", "Main"}));

    OVEvent* meeting = EventTitled(*timeline, "Meeting");
    OVEvent* wedding = EventTitled(*timeline, "Wedding");
    ASSERT_TRUE(meeting && wedding);
    // The two bracketed answers keep an entity that is not related apart from one that is related
    // without a role, so a failed case says which it was. The allocation of the relationship found
    // is checked on the way.
    auto roleOf = [](const OVEvent* event, const std::string& entityName) -> std::string {
        for (const auto& [id, relationship] : event->GetRelationships()) {
            if (relationship->GetEntity()->GetName() == entityName) {
                EXPECT_FLOAT_EQ(relationship->GetPercentAllocated(), 1.0f);
                return relationship->GetRole() ? relationship->GetRole()->GetName() : "(none)";
            }
        }
        return "(not related)";
    };
    struct Case {
        const OVEvent* event;
        const char* entity;
        const char* role;
    };
    const Case kCases[] = {
        {meeting, "Main", "Arc"},
        {meeting, "Anna", "Observer"},
        {meeting, "London", "Place"},
        {wedding, "Anna Arc", "Arc"},
        {wedding, "Bob", "Participant"},
        // Found through the name the file gave as an attribute.
        {wedding, "Anna", "Participant"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.entity);
        EXPECT_EQ(roleOf(c.event, c.entity), c.role);
    }

    auto entityNamed = [&](const std::string& name) { return timeline->FindEntityByName(name); };
    // Level 4 ties the creation to the event, level 3 the destruction, both with no offset.
    ASSERT_TRUE(entityNamed("Bob")->GetCreateEvent());
    EXPECT_EQ(entityNamed("Bob")->GetCreateEvent()->GetEvent(), wedding);
    ASSERT_TRUE(entityNamed("Anna")->GetDestroyEvent());
    EXPECT_EQ(entityNamed("Anna")->GetDestroyEvent()->GetEvent(), wedding);
    const auto* destroyOffset =
        dynamic_cast<const OVDateRangeSpan*>(entityNamed("Anna")->GetDestroyEvent()->GetOffset());
    // No offset still means an offset object holding an empty span; a null pointer fails here.
    ASSERT_TRUE(destroyOffset);
    EXPECT_EQ(destroyOffset->OVDateRangeSpan_Auto::GetValue(), OVTimeSpan());
    // An age of 30 years ties the creation 30 years before the first event.
    ASSERT_TRUE(entityNamed("Anna")->GetCreateEvent());
    EXPECT_EQ(entityNamed("Anna")->GetCreateEvent()->GetEvent(), meeting);
    const auto* ageOffset = dynamic_cast<const OVDateRangeSpan*>(entityNamed("Anna")->GetCreateEvent()->GetOffset());
    ASSERT_TRUE(ageOffset);
    // Offsets are counted from the event, so a creation before it is negative: an age of 30 at the
    // meeting gives minus 30 years.
    EXPECT_EQ(ageOffset->OVDateRangeSpan_Auto::GetValue(), OVTimeSpan(-30, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(entityNamed("London")->GetCreateEvent());
}

// Hue in degrees 0 to 360, by the textbook formula, apart from the colour class.
double ModelHue(const std::string& hex)
{
    const Color color(hex);
    const double r = color.red, g = color.green, b = color.blue;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    // A grey has equal components and so no hue. NAN makes each comparison in ModelLabels false,
    // which keeps greys from being matched, whether as label or as palette colour.
    if (high == low) {
        return NAN;
    }
    // For "#ff8800" red is highest, and green minus blue over the range is 136/255, about 0.53,
    // which gives 32 degrees. For "#ff00ff" red is tested first and the result is -1, so -60
    // degrees, which the last line turns into 300.
    double hue = high == r   ? std::fmod((g - b) / (high - low), 6.0)
                 : high == g ? (b - r) / (high - low) + 2.0
                             : (r - g) / (high - low) + 4.0;
    hue *= 60.0;
    return hue < 0 ? hue + 360.0 : hue;
}

// The palette colour each label takes, by the rule written out again: the free colour nearest
// in hue, the circle's short way round, the first in palette order on a tie.
std::map<std::string, std::string> ModelLabels(const std::vector<std::pair<std::string, std::string>>& labels)
{
    const std::map<std::string, std::string> palette = GetAppColorPalette();
    // The palette is copied from a std::map, so its order is that of the keys, and this order
    // decides ties.
    std::vector<std::pair<std::string, std::string>> free(palette.begin(), palette.end());
    std::map<std::string, std::string> taken;
    for (const auto& [name, hex] : labels) {
        const double hue = ModelHue(hex);
        // Larger than any distance on the circle, which is 180 at most, so the first free colour
        // with a hue is always taken as a start.
        double best = 1000;
        auto chosen = free.end();
        for (auto it = free.begin(); it != free.end(); ++it) {
            double distance = std::fabs(hue - ModelHue(it->second));
            // Hues of 350 and 10 are 340 apart one way and 20 the other; the shorter way counts.
            distance = std::min(distance, 360.0 - distance);
            // The strict comparison keeps the earlier colour on a tie. It is also false for NAN,
            // so a grey label leaves `chosen` at the end and gets no entry in the result.
            if (distance < best) {
                best = distance;
                chosen = it;
            }
        }
        if (chosen != free.end()) {
            taken[name] = chosen->first;
            // A colour once taken is no longer free, so the result depends on the order of the
            // labels: an earlier label can take the colour that a later one is nearer to.
            free.erase(chosen);
        }
    }
    return taken;
}

// "r g b a" as a first-version file holds it; numbers written apart from the locale.
std::string ColorText(const std::string& hex)
{
    const Color color(hex);
    std::string text;
    for (float component : {color.red, color.green, color.blue, 1.0f}) {
        char buffer[32];
        // to_chars writes the shortest text that reads back as the same float, so the import sees
        // the components without rounding.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, component).ptr;
        text += (text.empty() ? "" : " ") + std::string(buffer, end);
    }
    return text;
}

TEST(OVTimelineVersion1, LabelsBecomeTheTemplatesColours)
{
    using Labels = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Labels labels;
        std::vector<std::string> expectedNames;
    };
    // In the last case each grey needs a name of its own. "Red" is taken, so the first becomes
    // "Red 2". For the next, "Red" and then "Red 2" are taken, and the following number is added
    // to the name already extended, which gives "Red 2 3".
    const Case kCases[] = {
        {"three rename three and remove seventeen",
         {{"Plot", "#ff0000"}, {"Romance", "#0000ff"}, {"Mystery", "#00cc00"}},
         {"Mystery", "Plot", "Romance"}},
        {"seven rename seven and add none",
         {{"A", "#ff0000"},
          {"B", "#ff8800"},
          {"C", "#ffff00"},
          {"D", "#00ff00"},
          {"E", "#00ffff"},
          {"F", "#0000ff"},
          {"G", "#ff00ff"}},
         {"A", "B", "C", "D", "E", "F", "G"}},
        // A grey has no hue, so it never takes a free colour: it gets a new one, named apart.
        {"a taken name counts up",
         {{"Red", "#ff0000"}, {"Red", "#808080"}, {"Red", "#808080"}},
         {"Red", "Red 2", "Red 2 3"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XmlDocument> document = Version1Base();
        XmlElement* labels = Root(*document, "Labels");
        // The fixture's labels are cleared, so the template's colours after the import come from
        // this case's labels alone.
        labels->RemoveAllChildren();
        for (const auto& [name, hex] : c.labels) {
            XmlElement* label = labels->AddChild("Label");
            label->AddChild("Name", name);
            label->AddChild("Color", ColorText(hex));
        }
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Import(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        const OVTemplate& metaTemplate = *timeline->GetMetaTemplate();
        std::vector<std::string> names;
        for (const auto& [id, color] : metaTemplate.GetColors()) {
            names.push_back(color->GetName());
        }
        // Colours are walked by id, which says nothing about their names, so both lists are
        // compared in sorted order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expectedNames);
        // Only labels that took a palette colour are in this map. The label keeps its name while
        // the colour value must be the palette entry that the separate rule chose; greys are
        // covered by the name list above.
        for (const auto& [label, palette] : ModelLabels(c.labels)) {
            SCOPED_TRACE(label);
            ASSERT_TRUE(metaTemplate.GetColorByName(label));
            EXPECT_EQ(metaTemplate.GetColorByName(label)->GetColor(), palette);
        }
    }
}

TEST(OVTimelineVersion1, EmptyLabelsKeepTheTemplatesColoursAndSave)
{
    std::unique_ptr<XmlDocument> document = Version1Base();
    // With no labels nothing is renamed or removed, so the palette stays whole, and events whose
    // label is gone must still end up with a colour.
    Root(*document, "Labels")->RemoveAllChildren();
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = Import(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(timeline->GetMetaTemplate()->GetColors().size(), GetAppColorPalette().size());
    for (const auto& [id, event] : timeline->GetEvents()) {
        EXPECT_TRUE(event->GetColor()) << event->GetTitle();
    }
    OVDocumentError reopenError;
    // The imported timeline is saved and read again, so a value that the import accepts but the
    // current format refuses would show here.
    std::unique_ptr<OVTimeline> reopened = OVTimeline::FromJson(timeline->ToJson(""), "", "", reopenError);
    ASSERT_TRUE(reopened) << reopenError.message;
    EXPECT_EQ(reopenError.code, 0);
    EXPECT_EQ(reopened->GetEvents().size(), 2u);
}

TEST(OVTimelineVersion1, PrecisionFollowsTheFlagsAndTheCap)
{
    struct Case {
        const char* name;
        const char* flag;
        const char* maximum;
        OVDatePrecision expected;
    };
    // The coarser of flag and cap wins. Hiding the time alone gives day precision, but with a cap
    // of 3, which is month, the result is month. A cap of 8 or 12 leaves a fully shown date at
    // seconds.
    const Case kCases[] = {
        {"all shown", nullptr, "8", OVDatePrecisionSecond},
        {"no time", "ShowTime", "8", OVDatePrecisionDay},
        {"no day", "ShowDay", "8", OVDatePrecisionMonth},
        {"no month", "ShowMonth", "8", OVDatePrecisionYear},
        {"capped at month", nullptr, "3", OVDatePrecisionMonth},
        {"cap below the flag", "ShowTime", "3", OVDatePrecisionMonth},
        {"cap above second", nullptr, "12", OVDatePrecisionSecond},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XmlDocument> document = Version1Base();
        NamedChild(Root(*document, "Calendar"), "MaximumPrecision")->SetText(c.maximum);
        if (c.flag) {
            // The flags are switches in the event itself, and "0" hides that part of the date
            // together with the finer ones.
            FirstEvent(*document)->AddChild(c.flag, "0");
        }
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Import(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(StartOf(*timeline, *EventTitled(*timeline, "Meeting")).precision, c.expected);
    }
}

TEST(OVTimelineVersion1, UnitScalesFitTheEvents)
{
    struct Case {
        const char* secondStart;
        const char* minimum;
        const char* defaultScale;
        const char* maximum;
    };
    // The first event starts 1 2000 1 15 10 30 0.
    const Case kCases[] = {
        {"1 2050 1 15 10 30 0", "week", "decade", "century"},
        {"1 2000 1 15 10 30 30", "second", "hour", "day"},
        {"1 2000 1 17 10 30 0", "second", "day", "month"},
        {"1 2000 2 1 10 30 0", "second", "week", "month"},
        {"1 2000 6 1 10 30 0", "second", "month", "year"},
        {"1 2003 1 15 10 30 0", "hour", "year", "century"},
        {"1 2300 1 15 10 30 0", "month", "century", "thousand"},
        {"1 9000 1 15 10 30 0", "decade", "thousand", "million"},
        {"1 5002000 1 15 10 30 0", "century", "million", "billion"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.secondStart);
        std::unique_ptr<XmlDocument> document = Version1Base();
        // Only the second event moves; the first stays at its fixture start, so the distance is
        // set by the case's text alone.
        NamedChild(Root(*document, "Events")->FindChildren("Event")[1], "StartDate")->SetText(c.secondStart);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Import(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        const OVDateRangeProperty* date = DateProperty(*timeline);
        // The qualified calls read the scale names stored in the OVDateRangeProperty_Auto base,
        // while the plain GetUnitScale and GetMinUnitScale below give numbers.
        EXPECT_EQ(date->OVDateRangeProperty_Auto::GetMinUnitScale(), c.minimum);
        EXPECT_EQ(date->OVDateRangeProperty_Auto::GetDefaultUnitScale(), c.defaultScale);
        EXPECT_EQ(date->OVDateRangeProperty_Auto::GetMaxUnitScale(), c.maximum);
        // Events close together once gave a scale of 0, which later divides.
        EXPECT_GT(date->GetUnitScale(), 0.0);
        // Thirty seconds divided by a thousand is 0.03, so short distances need the minimum as a
        // lower bound.
        EXPECT_GE(date->GetUnitScale(), date->GetMinUnitScale());
    }

    // 50 years apart: the seconds between the starts, per thousand, as Python counts them.
    std::unique_ptr<XmlDocument> document = Version1Base();
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = Import(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    // From January 2000 to January 2050 there are 18263 days, or 1577923200 seconds, and a
    // thousandth of that is 1577923 once the fraction is cut. The cast and Python's // agree
    // because the value is positive.
    EXPECT_EQ(std::to_string(static_cast<int64_t>(DateProperty(*timeline)->GetUnitScale())),
              PythonSays("int((d(2050,1,15,10,30)-d(2000,1,15,10,30)).total_seconds()) // 1000"));

    // Without events the template's scales stay.
    std::unique_ptr<XmlDocument> empty = Version1Base();
    Root(*empty, "Events")->RemoveAllChildren();
    std::unique_ptr<OVTimeline> plain = Import(*empty, error);
    ASSERT_TRUE(plain) << error.message;
    // A newly made template supplies the expected scales, so this part still holds when the
    // template's defaults are changed.
    std::unique_ptr<OVTemplate> fresh = OVTemplate::CreateVersion1Template();
    const auto* freshDate = dynamic_cast<OVDateRangeProperty*>(fresh->GetRangePropertyByName("Date"));
    EXPECT_EQ(DateProperty(*plain)->OVDateRangeProperty_Auto::GetMinUnitScale(),
              freshDate->OVDateRangeProperty_Auto::GetMinUnitScale());
    EXPECT_EQ(DateProperty(*plain)->OVDateRangeProperty_Auto::GetDefaultUnitScale(),
              freshDate->OVDateRangeProperty_Auto::GetDefaultUnitScale());
    EXPECT_EQ(DateProperty(*plain)->OVDateRangeProperty_Auto::GetMaxUnitScale(),
              freshDate->OVDateRangeProperty_Auto::GetMaxUnitScale());
}

}  // namespace
