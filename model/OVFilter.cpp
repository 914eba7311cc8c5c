/*
 * Keeps a filter in three forms, text, flat records and compiled tree, and matches events against
 * the tree. Loading goes from the text to the other two; editing a record goes from the records to
 * the text and from there to the tree, so the text is the link between them. Matching either
 * searches one event's descendants afresh or, in a MatchPass, fills a table of results that later
 * questions reuse. JSON and XML carry only the name and the text, and reading them ends in Create.
 */
#include "model/OVFilter.h"

#include <cstdint>
#include <utility>

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "model/FilterText.h"
#include "model/OVEvent.h"
#include "model/OVFilterLogicConditions.h"
#include "template/TemplateReading.h"

namespace {

const char* const kMissingName = "Filter missing name";
const char* const kMissingConditions = "Filter missing conditions";
const char* const kMissingNameElement = "OVFilter missing Name element";
const char* const kMissingConditionsElement = "OVFilter missing Conditions element";

// Pointers are aligned, so their low bits say little: they are mixed before they pick a slot.
size_t Mix(const void* pointer)
{
    // The table uses only the low bits of the result, so the shifts bring high bits down and the
    // multiplication spreads low ones up. Each step can be undone, so different pointers keep
    // different 64-bit values.
    uint64_t x = reinterpret_cast<uintptr_t>(pointer);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<size_t>(x);
}

}  // namespace

OVFilter::OVFilter() : ChangeNotifier(this) {}

OVFilter::~OVFilter() = default;

std::unique_ptr<OVFilter> OVFilter::Create(const std::string& name, const std::string& conditions,
                                           OVTimelineLookup* timeline)
{
    std::unique_ptr<OVFilter> filter(new OVFilter());
    filter->name = name;
    filter->conditions = conditions;
    filter->timeline = timeline;
    filter->records = RecordsFromText(conditions);
    filter->root = Compile(conditions, timeline);
    return filter;
}

std::vector<OVFilterConditionRecord> OVFilter::RecordsFromText(const std::string& text)
{
    const std::vector<std::string> tokens = TokenizeFilterText(text);
    std::vector<OVFilterConditionRecord> made;
    size_t next = 0;
    while (next < tokens.size()) {
        std::string joiner;
        if (!made.empty()) {
            // After the first record the next token is taken as the joiner without a check. "Tag:
            // red", "AND", "NOT", "Title: War" gives the records ("", "", Tag, red) and ("AND",
            // "NOT", Title, War).
            joiner = tokens[next++];
        }
        std::string negation;
        if (next < tokens.size() && tokens[next] == "NOT") {
            negation = "NOT";
            ++next;
        }
        if (next >= tokens.size()) {
            break;  // an operator word at the end has no line to join
        }
        const std::string& line = tokens[next++];
        // Without a colon, find gives npos and substr takes the whole line as the key, leaving the
        // value empty.
        const size_t colon = line.find(':');
        std::string key = TrimCopy(line.substr(0, colon), " ");
        std::string value;
        if (colon != std::string::npos) {
            // Starts at the colon itself, which the left trim then removes along with the blanks
            // after it.
            value = line.substr(colon);
            TrimLeft(value, ": ");
            TrimRight(value, " ");
        }
        made.emplace_back(joiner, negation, key, value, Guid::NewGuid());
    }
    return made;
}

std::string OVFilter::TextFromRecords(const std::vector<OVFilterConditionRecord>& records)
{
    std::string text;
    for (size_t i = 0; i < records.size(); ++i) {
        const OVFilterConditionRecord& record = records[i];
        if (i > 0) {
            text += record.joiner;
        }
        text += ' ';
        text += record.negation;
        text += ' ';
        // Key and value are escaped so that a parenthesis inside them is not read back as a group.
        // The blanks around each part keep the operator words apart from the lines.
        text += EscapeParentheses(record.key);
        text += ": ";
        text += EscapeParentheses(record.value);
        text += ' ';
    }
    return text;
}

std::unique_ptr<OVFilterCondition> OVFilter::Compile(const std::string& text, const OVTimelineLookup* timeline)
{
    const std::vector<std::string> split = TokenizeFilterText(text);
    // The parser consumes its tokens from the front, so it gets a queue of its own.
    FilterTokens tokens(split.begin(), split.end());
    return OVFilterOrCondition::Parse(tokens, timeline);
}

void OVFilter::RebuildText()
{
    conditions = TextFromRecords(records);
}

// Reads the text, so after a change of the records RebuildText has to run first. The owner is used
// for this compilation only; matching goes on with the timeline given to Create.
void OVFilter::Recompile(OVTimelineLookup* owner)
{
    root = Compile(conditions, owner);
}

void OVFilter::AddConditionRecord(const OVFilterConditionRecord& record, OVTimelineLookup* owner)
{
    // The records are changed directly and not read again from the text, which would give every
    // one a new id.
    records.push_back(record);
    RebuildText();
    Recompile(owner);
}

void OVFilter::RemoveConditionRecord(const Guid& id, OVTimelineLookup* owner)
{
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->id == id) {
            records.erase(it);
            // The erase has invalidated the iterator, so the loop must end here. When no record
            // has the id, the text and the tree are still made again from the unchanged records.
            break;
        }
    }
    RebuildText();
    Recompile(owner);
}

std::string OVFilter::FormatConditions(OVTimelineLookup* owner) const
{
    // Written from the tree, not from the stored text, so spacing and superfluous parentheses of
    // the text are not kept. The root is there from Create on, as compiling gives a condition even
    // for an empty text.
    return root->ToString(owner);
}

int32_t OVFilter::MatchEvent(const OVEvent& event) const
{
    if (root->Evaluate(event, timeline)) {
        return 2;
    }
    // The first matching descendant settles it; the evaluation has no side effects. The view asks
    // for every event, so the list of events still to look at is kept between calls.
    thread_local std::vector<const OVEvent*> pending;
    // A call that returned early at a match leaves entries behind, and their events may be gone by
    // now.
    pending.clear();
    for (const auto& [childId, child] : event.GetChildren()) {
        pending.push_back(child);
    }
    while (!pending.empty()) {
        const OVEvent* next = pending.back();
        pending.pop_back();
        if (root->Evaluate(*next, timeline)) {
            return 1;
        }
        for (const auto& [childId, child] : next->GetChildren()) {
            pending.push_back(child);
        }
    }
    return 0;
}

int8_t OVFilter::MatchPass::Find(const OVEvent* event) const
{
    if (slots.empty()) {
        return -1;
    }
    // The table size is a power of two (1024, then doubled), so the mask does the work of a
    // modulo. The probe ends because at least half of the slots stay empty, and an empty slot
    // proves absence because entries are never removed.
    const size_t mask = slots.size() - 1;
    for (size_t i = Mix(event) & mask;; i = (i + 1) & mask) {
        if (slots[i].event == event) {
            return slots[i].result;
        }
        if (!slots[i].event) {
            return -1;
        }
    }
}

void OVFilter::MatchPass::Store(const OVEvent* event, int8_t result)
{
    // Grows before more than half would be used: with 1024 slots the 512th event still fits (512 *
    // 2 = 1024), the next one doubles the table to 2048. An empty table starts here too. The
    // entries are stored anew because their slots depend on the mask; these inner calls find room
    // and do not grow again.
    if ((used + 1) * 2 > slots.size()) {
        std::vector<Slot> old = std::move(slots);
        slots.assign(old.empty() ? 1024 : old.size() * 2, Slot());
        used = 0;
        for (const Slot& slot : old) {
            if (slot.event) {
                Store(slot.event, slot.result);
            }
        }
    }
    const size_t mask = slots.size() - 1;
    size_t i = Mix(event) & mask;
    while (slots[i].event && slots[i].event != event) {
        i = (i + 1) & mask;
    }
    if (!slots[i].event) {
        ++used;
    }
    slots[i] = {event, result};
}

int32_t OVFilter::MatchPass::MatchEvent(const OVEvent& event)
{
    if (const int8_t known = Find(&event); known >= 0) {
        return known;
    }
    // Children before their parent, on an explicit stack; a subtree met before is not entered.
    struct Frame {
        const OVEvent* event;
        bool childrenDone;
    };
    std::vector<Frame> stack{{&event, false}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const OVEvent* current = frame.event;
        if (!frame.childrenDone) {
            // Set before any child is pushed, since push_back may move the frames and leave the
            // reference dangling. That is also why the event was copied out of the frame.
            frame.childrenDone = true;
            // An event that matches by itself is settled as 2 and its children are left alone;
            // they are evaluated only if somebody asks for them.
            if (filter.root->Evaluate(*current, filter.timeline)) {
                Store(current, 2);
                stack.pop_back();
                continue;
            }
            for (const auto& [childId, child] : current->GetChildren()) {
                if (Find(child) < 0) {
                    stack.push_back({child, false});
                }
            }
            continue;
        }
        int8_t result = 0;
        // Second visit: the children now have results. For a parent that fails with a child that
        // matches, the child was stored as 2, so the parent becomes 1; a child with 1 passes the 1
        // further up.
        for (const auto& [childId, child] : current->GetChildren()) {
            if (Find(child) > 0) {
                result = 1;
                break;
            }
        }
        Store(current, result);
        stack.pop_back();
    }
    // The event's own frame was the first on the stack, so its result was stored before the loop
    // ended.
    return Find(&event);
}

Json::Value OVFilter::ToJson(const std::string& /*documentPath*/) const
{
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    // Written into the stored object so that members read from the file but not known here go out
    // again.
    storedJson["name"] = name;
    storedJson["conditions"] = conditions;
    return storedJson;
}

std::unique_ptr<OVFilter> OVFilter::FromJson(const Json::Value& object, OVTimelineLookup* timeline,
                                             int32_t /*fileVersion*/, OVDocumentError& error)
{
    if (!TemplateReading::Has(object, "name")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, kMissingName);
        return nullptr;
    }
    if (!TemplateReading::Has(object, "conditions")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, kMissingConditions);
        return nullptr;
    }
    std::unique_ptr<OVFilter> filter =
        Create(TemplateReading::GetText(object, "name"), TemplateReading::GetText(object, "conditions"), timeline);
    // Create starts without a stored object, so it is attached afterwards for ToJson to build on.
    filter->storedJson = object;
    return filter;
}

std::unique_ptr<XmlElement> OVFilter::ToXml(const std::string& /*documentPath*/) const
{
    // Only these two values go into the XML form; extra JSON members have no place in it.
    std::unique_ptr<XmlElement> element = XmlElement::Create("Filter");
    element->AddChild("Name", name);
    element->AddChild("Conditions", conditions);
    return element;
}

std::unique_ptr<OVFilter> OVFilter::FromXml(const XmlElement& element, OVTimelineLookup* timeline,
                                            int32_t /*fileVersion*/, OVDocumentError& error)
{
    // Only the presence of the element is required; an empty one passes with its empty text.
    const XmlElement* nameElement = element.FindChild("Name");
    if (!nameElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kMissingNameElement);
        return nullptr;
    }
    const XmlElement* conditionsElement = element.FindChild("Conditions");
    if (!conditionsElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kMissingConditionsElement);
        return nullptr;
    }
    return Create(nameElement->GetText(), conditionsElement->GetText(), timeline);
}
