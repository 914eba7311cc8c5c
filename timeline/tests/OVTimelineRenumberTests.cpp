/*
 * Checks that renumbering a timeline gives events display ids such as 3 or 3.2 in sibling order,
 * and that a second run sets just the ids that are wrong. One test compares the top level with the
 * events' own start comparison. The other rebuilds the expected ids with a recursive model that
 * reads range values, titles and Guids but no display ids, so the expectation does not depend on
 * the numbering under test. It then spoils some ids, renumbers and compares the events a change
 * listener recorded with the spoiled ones; the record must be cleared before each run it judges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <json/value.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"

namespace {

// Top events are numbered in the order of the events' own start comparison (start, then end,
// then title; ties in the timeline's Guid order), children under their parents.
TEST(OVTimelineRenumber, TopEventsFollowTheStartComparison)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Number Line.xml", error);
    ASSERT_TRUE(document) << error.message;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    OVRangeProperty* range = timeline->GetMetaTemplate()->GetDefaultRangeProperty();
    const Json::Value none(Json::arrayValue);
    // Starts, spans and titles with ties in every key, and titles that tie completely.
    const char* const kTitles[] = {"b", "a", "a", "c", "b", "a"};
    // Titles repeat after 6 rows, starts after 3 and spans after 4, so the pattern repeats after
    // 12. In 36 rows each combination that occurs comes up at least three times, which leaves
    // complete ties for the Guid order to settle.
    for (int k = 0; k < 36; ++k) {
        timeline->CreateEvent(kTitles[k % 6], "", Guid(), false, range->PositionFromValue(k % 3, 0),
                              range->SpanFromValue(k % 4 == 0 ? 2 : 1), none, range, false);
    }
    // The last event by start becomes the parent. Its children get falling starts 10, 9 and 8, so
    // their creation order is the reverse of their start order.
    OVEvent* parent = timeline->GetEventsByStart().back();
    for (int k = 0; k < 3; ++k) {
        timeline->CreateEvent("child", "", parent->GetId(), false, range->PositionFromValue(10 - k, 0),
                              range->SpanFromValue(1), none, range, false);
    }

    // Collected after the children exist, because adding children can change their parent's place
    // and with it the parent's rank among the top events.
    std::vector<OVEvent*> expected;
    for (const auto& [id, event] : timeline->GetEvents()) {
        if (!event->GetParent()) {
            expected.push_back(event);
        }
    }
    const Guid rangeId = range->GetId();
    // The sort has to be stable: events that compare equal keep the order in which GetEvents()
    // lists them, and that order is what decides their numbers.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const OVEvent* a, const OVEvent* b) { return a->CompareByStart(*b, rangeId); });
    timeline->RenumberDisplayIds();
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(expected[n]->GetDisplayId(), std::to_string(n + 1)) << expected[n]->GetTitle();
    }
    const std::string& parentId = parent->GetDisplayId();
    std::vector<std::string> children;
    for (const auto& [id, child] : parent->GetChildren()) {
        children.push_back(child->GetDisplayId());
    }
    // Sorting the ids as text means this checks which ids were handed out, not which child holds
    // which. Text order equals number order here because the last parts have one digit.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{parentId + ".1", parentId + ".2", parentId + ".3"}));
}

// The numbering worked out apart, straight from what each event holds: siblings ordered by
// (placed first, start, end, title, Guid), numbered 1, 2 ... under their parent's id.
std::map<const OVEvent*, std::string> ModelDisplayIds(const OVTimeline& timeline, const Guid& rangeId)
{
    using SortKey = std::tuple<bool, int64_t, int64_t, std::string, Guid>;
    // Turns an event into a tuple that compares field by field. The leading flag is false for
    // placed events, and false sorts before true, so they come ahead of events without a place
    // whatever their start, even a negative one.
    auto keyOf = [&](const OVEvent* event) {
        const OVRangeValue* value = event->GetRangeValue(rangeId);
        if (value && value->GetPosition() && value->GetEndPosition()) {
            return SortKey{false, value->GetPosition()->GetValue(), value->GetEndPosition()->GetValue(),
                           event->GetTitle(), event->GetId()};
        }
        // The two zeros are equal for all unplaced events, so title and then Guid decide among
        // them.
        return SortKey{true, 0, 0, event->GetTitle(), event->GetId()};
    };
    std::map<const OVEvent*, std::string> ids;
    // Held in a std::function so that the lambda can call itself through the captured name. The
    // level is taken by value because it is sorted in place.
    std::function<void(std::vector<const OVEvent*>, const std::string&)> number = [&](std::vector<const OVEvent*> level,
                                                                                      const std::string& prefix) {
        // A plain sort is enough: the Guid ends each key, so two different events never compare
        // equal. Titles compare byte by byte as unsigned values, which puts "Chapter on" before
        // "Chapter one" and a title starting with a non-ASCII letter after "Zebra".
        std::sort(level.begin(), level.end(), [&](const OVEvent* a, const OVEvent* b) { return keyOf(a) < keyOf(b); });
        for (size_t n = 0; n < level.size(); ++n) {
            // The index counts from 0 and ids from 1: the second child of the event numbered 3
            // gets "3.2", while a top event has an empty prefix and gets no dot.
            const std::string id = prefix.empty() ? std::to_string(n + 1) : prefix + "." + std::to_string(n + 1);
            ids[level[n]] = id;
            std::vector<const OVEvent*> children;
            for (const auto& [childId, child] : level[n]->GetChildren()) {
                children.push_back(child);
            }
            // Goes down after the event has its own id, which is the prefix for its children. An
            // event without children passes an empty level, which ends the recursion.
            number(children, id);
        }
    };
    std::vector<const OVEvent*> tops;
    for (const auto& [id, event] : timeline.GetEvents()) {
        if (!event->GetParent()) {
            tops.push_back(event);
        }
    }
    number(tops, "");
    return ids;
}

// Records display id notifications in a list and not a set, so that an event reported twice shows
// up as two entries. The cast of the owner relies on the listener being attached to events alone.
struct DisplayIdChanges : ChangeListener {
    void DidChange(void* owner, int32_t kind) override
    {
        if (kind == OVEvent_Auto::kDisplayId) {
            changed.push_back(static_cast<OVEvent*>(owner));
        }
    }
    void ObjectDestroyed(void*) override {}
    std::vector<OVEvent*> changed;
};

// One event to create: its title, its start (none: the event loses its range value) and span,
// and the row of its parent (-1: a top event).
struct NumberedRow {
    const char* title;
    std::optional<int64_t> start;
    int64_t span;
    // An index into the rows of the same case. It must point to an earlier row, since the parent's
    // event has to exist when the child is created.
    int parent;
};

struct NumberingCase {
    const char* name;
    std::vector<NumberedRow> rows;
};

// Every id, at every level, is checked against the model; then ids are spoiled in ways that
// look almost right, and a second renumbering must set (and notify) exactly the spoiled ones.
TEST(OVTimelineRenumber, EveryLevelMatchesAnOrderWorkedOutApart)
{
    // In the second case the rows end at 7, 7, 4, 12, -6 and 4. The start of -7 comes first, then
    // end 4 with b before c, end 7 with a before b, and end 12, so the rows are numbered 5, 4, 3,
    // 6, 1, 2.
    const std::vector<NumberingCase> cases = {
        {"equal starts, spans and titles",
         {{"same", 5, 1, -1}, {"same", 5, 1, -1}, {"same", 5, 1, -1}, {"same", 5, 1, -1}, {"same", 5, 1, -1}}},
        {"equal starts, ends decide, then titles",
         {{"b", 3, 4, -1}, {"a", 3, 4, -1}, {"c", 3, 1, -1}, {"a", 3, 9, -1}, {"a", -7, 1, -1}, {"b", 3, 1, -1}}},
        {"missing range values come last, ordered by title",
         {{"z", 1, 1, -1},
          {"m", std::nullopt, 0, -1},
          {"a", std::nullopt, 0, -1},
          {"m", std::nullopt, 0, -1},
          {"a", 0, 1, -1},
          {"b", -1, 1, -1}}},
        {"nested levels with ties, gaps and missing values",
         {{"root", 0, 1, -1},
          {"root", 0, 1, -1},
          {"child", 4, 2, 0},
          {"child", 4, 2, 0},
          {"child", 1, 8, 0},
          {"other", 1, 8, 0},
          {"grand", 2, 1, 2},
          {"grand", 2, 1, 2},
          {"grand", std::nullopt, 0, 2},
          {"leaf", 9, 1, 6},
          {"leaf", 9, 1, 6},
          {"lone", 3, 3, 1},
          {"deep", 0, 1, 9},
          {"deep", std::nullopt, 0, 9}}},
        {"titles alike in their first bytes, empty, or beyond ASCII",
         {{"Chapter one", 2, 1, -1},
          {"Chapter", 2, 1, -1},
          {"Chapter\xc3\xa9", 2, 1, -1},
          {"Chapter onf", 2, 1, -1},
          {"Chapter on", 2, 1, -1},
          {"", 2, 1, -1},
          {"\xc3\xa9t\xc3\xa9", 2, 1, -1},
          {"Zebra", 2, 1, -1},
          {"Chapter one", std::nullopt, 0, -1},
          {"Chapter", std::nullopt, 0, -1}}},
        {"more than nine siblings at two levels",
         {{"p", 0, 1, -1},  {"c", 11, 1, 0},  {"c", 10, 1, 0},  {"c", 9, 1, 0},   {"c", 8, 1, 0},
          {"c", 7, 1, 0},   {"c", 6, 1, 0},   {"c", 5, 1, 0},   {"c", 4, 1, 0},   {"c", 3, 1, 0},
          {"c", 2, 1, 0},   {"c", 1, 1, 0},   {"t", 20, 1, -1}, {"t", 21, 1, -1}, {"t", 22, 1, -1},
          {"t", 23, 1, -1}, {"t", 24, 1, -1}, {"t", 25, 1, -1}, {"t", 26, 1, -1}, {"t", 27, 1, -1}}},
    };
    for (const NumberingCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Declared before the timeline and therefore destroyed after it, so the listener outlives
        // the events it is attached to.
        DisplayIdChanges changes;
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document =
            XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Number Line.xml", error);
        ASSERT_TRUE(document) << error.message;
        std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        OVRangeProperty* range = timeline->GetMetaTemplate()->GetDefaultRangeProperty();
        const Guid rangeId = range->GetId();
        const Json::Value none(Json::arrayValue);
        std::vector<OVEvent*> created;
        for (const NumberedRow& row : testCase.rows) {
            const Guid parentId = row.parent < 0 ? Guid() : created[static_cast<size_t>(row.parent)]->GetId();
            // A row without a start is still created at 0, and loses its range value in the next
            // loop.
            created.push_back(timeline->CreateEvent(row.title, "", parentId, false,
                                                    range->PositionFromValue(row.start.value_or(0), 0),
                                                    range->SpanFromValue(row.span), none, range, false));
        }
        for (size_t n = 0; n < created.size(); ++n) {
            if (!testCase.rows[n].start) {
                created[n]->RemoveRangeValue(created[n]->GetRangeValue(rangeId));
                ASSERT_EQ(created[n]->GetRangeValue(rangeId), nullptr);
            }
            created[n]->AddListener(&changes, OVEvent_Auto::kDisplayId);
        }

        timeline->RenumberDisplayIds();
        std::map<const OVEvent*, std::string> expected = ModelDisplayIds(*timeline, rangeId);
        // Fails if the timeline holds events that the case did not create, or if a created event
        // cannot be reached from a top event.
        ASSERT_EQ(expected.size(), created.size());
        std::set<std::string> distinct;
        for (const OVEvent* event : created) {
            EXPECT_EQ(event->GetDisplayId(), expected[event]) << event->GetTitle();
            distinct.insert(event->GetDisplayId());
        }
        EXPECT_EQ(distinct.size(), created.size());

        // Nearly right ids: an extra digit, another separator, another parent, none at all.
        const std::vector<std::function<std::string(const std::string&)>> spoilers = {
            [](const std::string& id) { return id + "0"; },
            [](const std::string& id) {
                std::string spoiled = id;
                std::replace(spoiled.begin(), spoiled.end(), '.', ',');
                // An id without a dot would come through the replacement unchanged, so it gets a
                // leading zero instead: "1.2" becomes "1,2" but "3" becomes "03".
                return spoiled == id ? "0" + id : spoiled;
            },
            [](const std::string& id) { return std::string(1, id[0] == '9' ? '8' : '9') + id.substr(1); },
            [](const std::string&) { return std::string(); },
        };
        std::set<OVEvent*> spoiled;
        // Every second event is spoiled and the rest stay right, so the next run has both kinds to
        // tell apart. The four spoilers take turns: rows 0, 2, 4 and 6 use one each and row 8
        // starts over.
        for (size_t n = 0; n < created.size(); n += 2) {
            const std::string wrong = spoilers[(n / 2) % spoilers.size()](created[n]->GetDisplayId());
            ASSERT_NE(wrong, created[n]->GetDisplayId());
            created[n]->SetDisplayId(wrong);
            spoiled.insert(created[n]);
        }
        // Drops what was recorded during the first numbering and the spoiling, so that the list
        // holds the second renumbering alone.
        changes.changed.clear();
        timeline->RenumberDisplayIds();
        for (const OVEvent* event : created) {
            EXPECT_EQ(event->GetDisplayId(), expected[event]) << event->GetTitle();
        }
        // Compared as sets because the order of notifications does not matter here. The size check
        // after it catches an event that was notified twice, which a set would swallow.
        EXPECT_EQ(std::set<OVEvent*>(changes.changed.begin(), changes.changed.end()), spoiled);
        EXPECT_EQ(changes.changed.size(), spoiled.size());

        // With all ids right again, a further run must not notify at all.
        changes.changed.clear();
        timeline->RenumberDisplayIds();
        EXPECT_TRUE(changes.changed.empty());
    }
}

}  // namespace
