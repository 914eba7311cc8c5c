// The view model renumbers only what the changes it heard can have moved; after every kind of
// change the display ids must still be those of numbering everything afresh, computed here by a
// small numbering of its own (sort each level by start, end, title bytes and Guid).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/tests/RecordsSupport.h"

namespace {

constexpr int64_t kDay = 86400;
// 2000-01-01 in the fixture's seconds from 0001-01-01 (Python's datetime).
constexpr int64_t kY2000 = 63082281600;

// Every event's display id as numbering all of them afresh gives.
std::map<Guid, std::string> FreshNumbers(const OVTimeline& timeline)
{
    const Guid range = timeline.GetMetaTemplate()->GetDefaultRangeProperty()->GetId();
    // Unplaced (no start or end) last; then start, end, title bytes, Guid.
    using Key = std::tuple<bool, int64_t, int64_t, std::string, Guid>;
    auto keyOf = [&range](const OVEvent* event) {
        const OVRangeValue* value = event->GetRangeValue(range);
        if (value && value->GetPosition() && value->GetEndPosition()) {
            return Key{false, value->GetPosition()->GetValue(), value->GetEndPosition()->GetValue(), event->GetTitle(),
                       event->GetId()};
        }
        return Key{true, 0, 0, event->GetTitle(), event->GetId()};
    };
    std::map<Guid, std::vector<const OVEvent*>> levels;
    for (const auto& [id, event] : timeline.GetEvents()) {
        levels[event->GetParent() ? event->GetParent()->GetId() : Guid()].push_back(event);
    }
    std::map<Guid, std::string> numbers;
    std::function<void(const Guid&, const std::string&)> number = [&](const Guid& parent, const std::string& prefix) {
        std::vector<const OVEvent*>& level = levels[parent];
        std::sort(level.begin(), level.end(),
                  [&keyOf](const OVEvent* a, const OVEvent* b) { return keyOf(a) < keyOf(b); });
        for (size_t n = 0; n < level.size(); ++n) {
            const std::string text = prefix + std::to_string(n + 1);
            numbers[level[n]->GetId()] = text;
            number(level[n]->GetId(), text + ".");
        }
    };
    number(Guid(), "");
    return numbers;
}

std::map<Guid, std::string> CurrentNumbers(const OVTimeline& timeline)
{
    std::map<Guid, std::string> numbers;
    for (const auto& [id, event] : timeline.GetEvents()) {
        numbers[id] = event->GetDisplayId();
    }
    return numbers;
}

OVEvent* AddTimedEvent(RecordsTest::Harness& harness, const std::string& title, const Guid& parent, int64_t start,
                       int64_t length)
{
    OVRangeProperty* date = harness.timeline->GetMetaTemplate()->GetDefaultRangeProperty();
    return harness.timeline->CreateEvent(title, "Blue", parent, false, date->PositionFromValue(start, 5),
                                         date->SpanFromValue(length), Json::Value(Json::objectValue), date, false);
}

}  // namespace

TEST(IncrementalRenumbering, DisplayIdsMatchAFreshNumberingAfterEveryKindOfChange)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    OVTimeline& timeline = *harness.timeline;
    OVRangeProperty* date = timeline.GetMetaTemplate()->GetDefaultRangeProperty();
    ASSERT_TRUE(date);
    // Two tops on the same dates, told apart by their titles only, a top with children that
    // share their dates too, and a top on a day of its own.
    Guid twinA;
    Guid twinB;
    Guid parent;
    Guid single;
    std::vector<Guid> children;
    std::vector<Guid> chapters;
    harness.Group([&] {
        twinA = AddTimedEvent(harness, "Twin B", Guid(), kY2000, kDay)->GetId();
        twinB = AddTimedEvent(harness, "Twin A", Guid(), kY2000, kDay)->GetId();
        parent = AddTimedEvent(harness, "Holder", Guid(), kY2000 + 5 * kDay, kDay)->GetId();
        for (const char* title : {"c", "a", "b"}) {
            children.push_back(AddTimedEvent(harness, title, parent, kY2000 + 6 * kDay, kDay)->GetId());
        }
        single = AddTimedEvent(harness, "Single", Guid(), kY2000 + 20 * kDay, kDay)->GetId();
        // Tops on one day whose titles share their first eight bytes.
        for (const char* title : {"Chapter one c", "Chapter one a", "Chapter one e"}) {
            chapters.push_back(AddTimedEvent(harness, title, Guid(), kY2000 + 40 * kDay, kDay)->GetId());
        }
        harness.viewModel->RenumberEvents();
    });
    harness.Take();
    ASSERT_EQ(CurrentNumbers(timeline), FreshNumbers(timeline));

    const std::string ids = twinA.ToString();
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a title that swaps two tops on the same dates", [&] { timeline.SetEventTitle(twinA, "Twin 0"); }},
        {"a title that keeps the order", [&] { timeline.SetEventTitle(single, "Single again"); }},
        {"a top moved past another, then retitled",
         [&] {
             timeline.MoveEventsByValue(ids, 30.0 * kDay, date);
             timeline.SetEventTitle(twinA, "Twin Z");
         }},
        {"a child retitled ahead of its siblings", [&] { timeline.SetEventTitle(children[0], "0 first"); }},
        {"a child moved within its parent",
         [&] { timeline.MoveEventsByValue(children[1].ToString(), 2.0 * kDay, date); }},
        {"an event added into a parent", [&] { AddTimedEvent(harness, "Newcomer", parent, kY2000 + 5 * kDay, 0); }},
        {"a top moved under a parent", [&] { timeline.SetEventParent({single}, parent, false); }},
        {"undo of the move under a parent", [&] { harness.undo.Undo(); }},
        {"a child moved out to the top", [&] { timeline.SetEventParent({children[2]}, Guid(), false); }},
        {"undo of the move out", [&] { harness.undo.Undo(); }},
        {"a top removed", [&] { timeline.RemoveEvent(twinB); }},
        {"undo of the removal", [&] { harness.undo.Undo(); }},
        {"a top added before every other", [&] { AddTimedEvent(harness, "Earliest", Guid(), kDay, kDay); }},
        {"a parent with its children removed", [&] { timeline.RemoveEvent(parent); }},
        {"undo of the removal of a parent", [&] { harness.undo.Undo(); }},
        {"undo of the earliest top", [&] { harness.undo.Undo(); }},
        {"ten tops added in one edit, among the others and tying with them",
         [&] {
             for (int k = 0; k < 10; ++k) {
                 AddTimedEvent(harness, k % 2 ? "Twin A" : "Batch", Guid(), kY2000 + (k - 3) * kDay, kDay);
             }
         }},
        {"a paste while held: tops, one with a child",
         [&] {
             harness.viewModel->Hold();
             const Guid pasted = AddTimedEvent(harness, "Pasted", Guid(), kY2000 + 2 * kDay, kDay)->GetId();
             AddTimedEvent(harness, "Pasted child", pasted, kY2000 + 2 * kDay, kDay);
             AddTimedEvent(harness, "Twin A", Guid(), kY2000, kDay);
             harness.viewModel->Release();
         }},
        {"a title changed past its eighth byte, from first to last of tops sharing day and head",
         [&] { timeline.SetEventTitle(chapters[1], "Chapter one f"); }},
        {"a title changed past its eighth byte, from last to first",
         [&] { timeline.SetEventTitle(chapters[1], "Chapter one 0"); }},
        {"a top moved back across every other",
         [&] { timeline.MoveEventsByValue(chapters[2].ToString(), -400.0 * kDay, date); }},
        {"a top moved forward across every other",
         [&] { timeline.MoveEventsByValue(chapters[2].ToString(), 800.0 * kDay, date); }},
        {"two tops retitled in one edit, each past the other",
         [&] {
             timeline.SetEventTitle(chapters[0], "Chapter one z");
             timeline.SetEventTitle(chapters[1], "Chapter one b");
         }},
        {"a removal and an add in one edit",
         [&] {
             timeline.RemoveEvent(single);
             AddTimedEvent(harness, "Twin A", Guid(), kY2000, kDay);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::map<Guid, std::string> before = CurrentNumbers(timeline);
        // As the document runs them: an edit renumbers inside its undo group, so undoing it
        // puts the old ids back with it; an undo is its own group and renumbers after it.
        if (std::string(step.name).rfind("undo", 0) == 0) {
            step.change();
        } else {
            harness.Group([&] {
                step.change();
                if (harness.viewModel->NeedsRenumber()) {
                    harness.viewModel->RenumberEvents();
                }
            });
        }
        const Json::Value update = harness.Take();
        const std::map<Guid, std::string> expected = FreshNumbers(timeline);
        EXPECT_EQ(CurrentNumbers(timeline), expected);
        // The update carries every id that moved, with its new text.
        for (const auto& [id, text] : expected) {
            auto old = before.find(id);
            const Json::Value* record = RecordsTest::FindEvent(update, id);
            const bool sent = record && record->isMember("displayId");
            if (old != before.end() && old->second != text) {
                EXPECT_TRUE(sent) << id.ToString() << " " << old->second << " -> " << text;
            }
            if (sent) {
                EXPECT_EQ((*record)["displayId"].asString(), text);
            }
        }
    }
}

// An id set by someone else (an undo puts back every id a renumbering set) is checked against
// the event's place: a few such tops are each looked up, many are checked in one walk along the
// order, and a child's siblings are numbered again.
TEST(IncrementalRenumbering, IdsSetBySomeoneElseArePutRight)
{
    struct Case {
        const char* name;
        size_t wrongTops;
        bool wrongChild;
    };
    const Case cases[] = {
        {"one top of many", 1, false},
        {"every added top", 40, false},
        {"a child", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordsTest::Harness harness;
        ASSERT_TRUE(harness.viewModel);
        OVTimeline& timeline = *harness.timeline;
        std::vector<Guid> tops;
        Guid child;
        harness.Group([&] {
            for (int n = 0; n < 40; ++n) {
                tops.push_back(
                    AddTimedEvent(harness, "Top " + std::to_string(n), Guid(), kY2000 + n * kDay, kDay)->GetId());
            }
            child = AddTimedEvent(harness, "Kid", tops[3], kY2000 + 3 * kDay, kDay)->GetId();
            AddTimedEvent(harness, "Kid too", tops[3], kY2000 + 4 * kDay, kDay);
            harness.viewModel->RenumberEvents();
        });
        harness.Take();
        ASSERT_EQ(CurrentNumbers(timeline), FreshNumbers(timeline));

        harness.Group([&] {
            // Every seventh of them, so the wrong ones lie all along the order.
            for (size_t n = 0; n < c.wrongTops; ++n) {
                timeline.GetEvent(tops[n * 7 % tops.size()])->SetDisplayId("0");
            }
            if (c.wrongChild) {
                timeline.GetEvent(child)->SetDisplayId("0");
            }
            harness.viewModel->RenumberEvents();
        });
        const Json::Value update = harness.Take();
        const std::map<Guid, std::string> expected = FreshNumbers(timeline);
        EXPECT_EQ(CurrentNumbers(timeline), expected);
        // The update carries the id as put right, not the one set.
        const Guid changed = c.wrongChild ? child : tops[0];
        const Json::Value* record = RecordsTest::FindEvent(update, changed);
        ASSERT_TRUE(record && record->isMember("displayId"));
        EXPECT_EQ((*record)["displayId"].asString(), expected.at(changed));
    }
}
