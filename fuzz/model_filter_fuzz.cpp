// Compiles arbitrary text as a filter on a small timeline, evaluates every event, writes the
// tree and rebuilds the records. Nothing may crash, recurse out of the stack or trip a
// sanitizer; match results are 0, 1 or 2; and the written tree, compiled again, must mean what
// it was written from (a saved filter loads back meaning the same).

#include <json/reader.h>
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calendar/OVCalendar.h"
#include "foundation/FLData.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "model/FilterText.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVFilter.h"
#include "model/OVFilterLogicConditions.h"
#include "model/OVRelationship.h"
#include "model/OVTimelineLookup.h"
#include "model/OVValue.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVEntityType.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "model_filter_fuzz: %s\n", what);
        std::abort();
    }
}

bool Describe(const OVFilterCondition& node, const OVTimelineLookup* timeline, int depth, std::string& out);

// The operands of an AND (OR), with those of an AND (OR) directly inside taken in its place: the
// written text does not keep that nesting, and it means the same.
template <class Group>
bool DescribeOperands(const Group& group, const OVTimelineLookup* timeline, int depth, std::string& out)
{
    bool faithful = depth <= 2000;
    for (const auto& child : group.GetChildren()) {
        if (!faithful) {
            break;
        }
        if (const auto* same = dynamic_cast<const Group*>(child.get())) {
            faithful = DescribeOperands(*same, timeline, depth + 1, out);
        } else {
            faithful = Describe(*child, timeline, depth + 1, out);
            out += ",";
        }
    }
    return faithful;
}

// The tree's shape with its lines in full; false when a line would not stand as a line of its own
// in the written text, or the tree is too deep to walk here.
bool Describe(const OVFilterCondition& node, const OVTimelineLookup* timeline, int depth, std::string& out)
{
    if (depth > 2000) {
        return false;
    }
    bool faithful = true;
    if (const auto* group = dynamic_cast<const OVFilterOrCondition*>(&node)) {
        out += "OR(";
        faithful = DescribeOperands(*group, timeline, depth, out);
    } else if (const auto* group = dynamic_cast<const OVFilterAndCondition*>(&node)) {
        out += "AND(";
        faithful = DescribeOperands(*group, timeline, depth, out);
    } else if (const auto* negation = dynamic_cast<const OVFilterNotCondition*>(&node)) {
        out += "NOT(";
        faithful = Describe(negation->GetChild(), timeline, depth + 1, out);
    } else {
        const std::string line = node.ToString(timeline);
        out += line;
        const std::vector<std::string> tokens = TokenizeFilterText(line);
        if (tokens.size() != 1 || tokens[0] != line) {
            return false;
        }
        // A date the range property writes in a form it reads as another date is the range
        // property's round trip, not the filter's.
        const auto reread = OVFilterCondition::ParseLine(line, timeline);
        return reread && reread->ToString(timeline) == line;
    }
    out += ")";
    return faithful;
}

const char* const kTemplate = R"({
  "name": "Fuzz",
  "colors": [{"guid": "C0000000-0000-4000-8000-000000000001", "name": "Red", "swatchColor": "red"}],
  "types": [{"guid": "E0000000-0000-4000-8000-000000000001", "name": "Person",
             "roles": [{"guid": "E1000000-0000-4000-8000-000000000001", "name": "Witness"}]}],
  "properties": [
    {"guid": "B0000000-0000-4000-8000-000000000001", "name": "Notes", "type": "text"},
    {"guid": "B0000000-0000-4000-8000-000000000002", "name": "Status", "type": "list",
     "listOptions": [{"guid": "0A000000-0000-4000-8000-000000000001", "option": "Open"}]},
    {"guid": "B0000000-0000-4000-8000-000000000003", "name": "Complete", "type": "boolean"},
    {"guid": "B0000000-0000-4000-8000-000000000004", "name": "Progress", "type": "percentage"}
  ],
  "rangeProperties": [{"guid": "F0000000-0000-4000-8000-000000000001", "type": "integer", "name": "Chapter"}]
})";

class SmallTimeline : public OVTimelineLookup {
public:
    SmallTimeline()
    {
        Json::Value object;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        Require(reader->parse(kTemplate, kTemplate + std::char_traits<char>::length(kTemplate), &object, &errors),
                "template text");
        OVDocumentError error;
        metaTemplate = OVTemplate::FromJson(object, nullptr, 1, error);
        Require(metaTemplate != nullptr, "template");
        metaTemplate->AddRangeProperty(
            OVDateRangeProperty_Auto::Create(true, 0, Guid("DA7E0000-0000-4000-8000-000000000001"), "Date", "second",
                                             "billion", "year", OVCalendar::CreateDefault().release())
                .release());
        OVEntityType* person = metaTemplate->GetEntityTypeByName("Person");
        anna = OVEntity_Auto::Create(person, 1, Guid("AA000000-0000-4000-8000-000000000001"), "Anna", "", "", "red");
        entityItems[anna->GetId()] = anna.get();
        OVEvent* top = Add("Top (1914)", {"urgent"}, "1 January 1914", "2 years", {{"Notes", "fox"}}, nullptr);
        OVEvent* middle = Add("Middle", {"a", "B"}, "3 March 1915", "0", {{"Complete", "1"}}, top);
        Add("Leaf", {}, "", "", {{"Progress", "-4.5"}, {"Status", "0A000000-0000-4000-8000-000000000001"}}, middle);
        Add("Other AND", {"c"}, "1 January 1800", "3 days", {{"Complete", "yes"}}, nullptr);
        top->AddRelationshipOwned(
            OVRelationship_Auto::Create(top, anna.get(), person->GetRoles().begin()->second, 0).release());
    }
    // Events go first: their relationships point at the entity.
    ~SmallTimeline() override { events.clear(); }

    const std::map<Guid, OVEntity*>& GetEntities() const override { return entityItems; }
    OVEntity* GetEntity(const Guid& id) const override
    {
        auto found = entityItems.find(id);
        return found == entityItems.end() ? nullptr : found->second;
    }

    OVTemplate* GetMetaTemplate() const override { return metaTemplate.get(); }
    OVEvent* GetEvent(const Guid& id) const override
    {
        auto found = events.find(id);
        return found == events.end() ? nullptr : found->second.get();
    }
    std::string GetCanonicalTag(const std::string& text) const override { return text; }
    void MapLegacyObjectId(int32_t, const Guid&) override {}
    Guid GetLegacyObjectGuid(int32_t) const override { return Guid(); }
    void MapLegacyTemplateId(int32_t, const Guid&) override {}
    bool CanAddDependency(const Guid&, const Guid&, const Guid&) const override { return true; }

    std::vector<int32_t> Matches(const OVFilter& filter) const
    {
        std::vector<int32_t> results;
        for (const auto& [id, event] : events) {
            results.push_back(filter.MatchEvent(*event));
        }
        return results;
    }

private:
    OVEvent* Add(const std::string& title, const std::vector<std::string>& tags, const std::string& start,
                 const std::string& span, const std::map<std::string, std::string>& values, OVEvent* parent)
    {
        std::vector<std::unique_ptr<OVValue>> made;
        for (const auto& [name, text] : values) {
            made.push_back(OVValue_Auto::Create(metaTemplate->GetPropertyByName(name), FLLibrary::FLData(text)));
        }
        std::vector<std::unique_ptr<OVRangeValue>> ranges;
        OVRangeProperty* date = metaTemplate->GetRangePropertyByName("Date");
        if (!start.empty()) {
            ranges.push_back(date->CreateRangeValue(date->ParsePosition(start), date->ParseSpanText(span), -1.0));
        }
        auto event =
            OVEvent_Auto::Create(start.empty() ? nullptr : metaTemplate->GetColorByName("Red"), false, parent, false,
                                 500, Guid::NewGuid(), title, "", {}, std::move(made), std::move(ranges), tags);
        OVEvent* plain = event.get();
        events[plain->GetId()] = std::move(event);
        if (parent) {
            parent->AddChild(plain);
        }
        return plain;
    }

    std::unique_ptr<OVTemplate> metaTemplate;
    std::unique_ptr<OVEntity> anna;
    std::map<Guid, OVEntity*> entityItems;
    std::map<Guid, std::unique_ptr<OVEvent>> events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SmallTimeline timeline;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto filter = OVFilter::Create("Fuzz", text, &timeline);
    for (int32_t result : timeline.Matches(*filter)) {
        Require(result >= 0 && result <= 2, "match result");
    }

    // The filter bar's records of any text rebuild a text that compiles, and items come off.
    const std::vector<OVFilterConditionRecord> records = OVFilter::RecordsFromText(text);
    const auto rebuilt = OVFilter::Create("Fuzz", OVFilter::TextFromRecords(records), &timeline);
    timeline.Matches(*rebuilt);
    const auto bar = OVFilter::Create("Fuzz", text, &timeline);
    const std::vector<OVFilterConditionRecord> items = bar->GetConditionItems();
    Require(items.size() == records.size(), "records differ from the text's");
    for (const OVFilterConditionRecord& item : items) {
        bar->RemoveConditionRecord(item.id, &timeline);
    }
    Require(bar->GetConditionItems().empty(), "records left after removing each");

    // Written, a tree reads back node for node (an AND directly in an AND, or an OR in an OR,
    // taken as one), as long as each of its lines stands as a line of its own; written again, the
    // tree read back reads back exactly. A line cannot when the language itself cannot write
    // it: a title search for an operator word (one that stood where a term belongs), or for text
    // behind a line break. Texts from the page and from files are well-formed UTF-8; on broken
    // bytes the patterns stop where the bytes break, so only the checks above hold for them.
    if (!IsValidUtf8(text) || text.find('\0') != std::string::npos) {
        return 0;
    }
    const auto reread = OVFilter::Create("Fuzz", filter->FormatConditions(&timeline), &timeline);
    std::string firstShape;
    const bool firstFaithful = Describe(filter->GetRoot(), &timeline, 0, firstShape);
    std::string shape;
    if (!Describe(reread->GetRoot(), &timeline, 0, shape)) {
        return 0;
    }
    Require(!firstFaithful || firstShape == shape, "a filter reads back from its text as another");
    const auto again = OVFilter::Create("Fuzz", reread->FormatConditions(&timeline), &timeline);
    std::string againShape;
    Describe(again->GetRoot(), &timeline, 0, againShape);
    Require(againShape == shape, "a written filter reads back as another");
    Require(timeline.Matches(*again) == timeline.Matches(*reread), "a written filter matches other events");
    return 0;
}
