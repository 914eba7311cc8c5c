#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/JsonSerializable.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"
#include "model/OVFilterCondition.h"
#include "model/OVFilterConditionRecord.h"

struct OVDocumentError;
class OVEvent;
class OVTimelineLookup;
class XmlElement;

// A named filter: its text in the filter language, the same conditions as the filter bar's
// records, and the compiled tree that decides for each event whether it is shown (2), shown
// for a matching descendant (1) or hidden (0). The filter records no undo actions and sends no
// notifications itself: its owner replaces whole filters.
class OVFilter : public XmlSerializable, public JsonSerializable, public ChangeNotifier, public UndoHook {
public:
    ~OVFilter() override;

    // Stores name and text, rebuilds the records from the text (each with a new id) and
    // compiles the tree. The timeline is kept (not owned) for evaluating and writing the tree.
    static std::unique_ptr<OVFilter> Create(const std::string& name, const std::string& conditions,
                                            OVTimelineLookup* timeline);

    std::string GetName() const { return name; }
    const std::string& GetConditions() const { return conditions; }
    const std::vector<OVFilterConditionRecord>& GetConditionItems() const { return records; }
    const OVFilterCondition& GetRoot() const { return *root; }
    OVTimelineLookup* GetTimeline() const { return timeline; }

    // Appends, rebuilds the text from the records and recompiles; ids stay.
    void AddConditionRecord(const OVFilterConditionRecord& record, OVTimelineLookup* owner);
    // Removes the first record with the id, rebuilds the text and recompiles.
    void RemoveConditionRecord(const Guid& id, OVTimelineLookup* owner);
    // The text of the tree, with parentheses where the structure needs them, so that a filter
    // created from it means the same.
    std::string FormatConditions(OVTimelineLookup* owner) const;

    // 2 the event matches, 1 only a descendant does, 0 neither. The subtree is walked without
    // recursion.
    int32_t MatchEvent(const OVEvent& event) const;

    // The match results of many events in one pass (the view asks for every event it sends):
    // each event's own condition is evaluated at most once and each subtree walked once, where
    // asking MatchEvent for every event walks every subtree again for each ancestor. Valid while
    // the filter, the events and their hierarchy stay as they are; make a new pass after a change.
    class MatchPass {
    public:
        explicit MatchPass(const OVFilter& filter) : filter(filter) {}
        // The same result as OVFilter::MatchEvent.
        int32_t MatchEvent(const OVEvent& event);

    private:
        // The remembered result of an event, -1 when none; an open-addressing table, as a node
        // per event took a third of a pass.
        int8_t Find(const OVEvent* event) const;
        void Store(const OVEvent* event, int8_t result);

        struct Slot {
            const OVEvent* event = nullptr;
            int8_t result = 0;
        };
        std::vector<Slot> slots;
        size_t used = 0;
        const OVFilter& filter;
    };

    // "name" and "conditions" are set in the stored object; other members survive.
    Json::Value ToJson(const std::string& documentPath) const override;
    // Null with code 3 "Filter missing name" or "Filter missing conditions".
    static std::unique_ptr<OVFilter> FromJson(const Json::Value& object, OVTimelineLookup* timeline,
                                              int32_t fileVersion, OVDocumentError& error);
    // Element "Filter" with "Name" and "Conditions".
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // Null with code 4 "OVFilter missing Name element" or "OVFilter missing Conditions element".
    static std::unique_ptr<OVFilter> FromXml(const XmlElement& element, OVTimelineLookup* timeline, int32_t fileVersion,
                                             OVDocumentError& error);

    // The records of a text: a joiner (after the first), an optional "NOT" and a line each.
    // Parenthesis tokens are taken like any other token; an operator at the end makes no record.
    static std::vector<OVFilterConditionRecord> RecordsFromText(const std::string& text);
    // The text of records: '  Tag: red AND NOT Title: War &#40;1914&#41; '. The first record's
    // joiner is not written, so removing the first record promotes the second.
    static std::string TextFromRecords(const std::vector<OVFilterConditionRecord>& records);
    // The tree of a text; leftover tokens after the whole expression are ignored.
    static std::unique_ptr<OVFilterCondition> Compile(const std::string& text, const OVTimelineLookup* timeline);

private:
    OVFilter();

    void RebuildText();
    void Recompile(OVTimelineLookup* owner);

    std::string name;
    std::unique_ptr<OVFilterCondition> root;
    std::vector<OVFilterConditionRecord> records;
    std::string conditions;
    OVTimelineLookup* timeline = nullptr;
};
