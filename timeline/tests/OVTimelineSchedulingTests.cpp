#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/UndoManager.h"
#include "model/OVEventDependency.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

const Guid kProgress("B0000000-0000-4000-8000-0000000000F1");

// A timeline on the model floor's test template (integer range "Chapter" is the default, date
// range "When" the other) with a weighted percentage calculated from children.
struct Fixture {
    Fixture()
    {
        std::shared_ptr<OVTemplate> metaTemplate(ModelTest::LoadTemplate());
        metaTemplate->AddProperty(OVProperty_Auto::Create(false, true, false, 9, kProgress, "Progress",
                                                          *OVPropertyType::Find("percentage"), "weightedPercentage", "",
                                                          {})
                                      .release());
        timeline.SetMetaTemplate(metaTemplate);
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    OVRangeProperty* Chapter() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter); }
    OVRangeProperty* When() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kWhen); }
    OVProperty* Progress() const { return timeline.GetMetaTemplate()->GetProperty(kProgress); }
    OVEvent* Add(const std::string& title, int64_t start, int64_t span, const Guid& parent = Guid())
    {
        return timeline.CreateEvent(title, "Red", parent, false, Chapter()->PositionFromValue(start, 0),
                                    Chapter()->SpanFromValue(span), Json::Value(Json::objectValue), Chapter(), false);
    }
    void Depend(OVEvent* predecessor, OVEvent* successor, bool fromStart, const std::string& offset,
                OVRangeProperty* on = nullptr)
    {
        timeline.AddDependency(successor->GetId(), (on ? on : Chapter())->GetId(), predecessor->GetId(), offset,
                               fromStart);
    }
    void Nest(OVEvent* child, OVEvent* parent)
    {
        timeline.MoveEventUnderParent(child->GetId(), parent->GetId(), nullptr);
    }
    static std::pair<int64_t, int64_t> Extent(const OVEvent* event, const OVRangeProperty* on)
    {
        const OVRangeValue* value = event->GetRangeValue(on->GetId());
        if (!value) {
            return {-999, -999};
        }
        return {value->GetPosition()->GetValue(), value->GetEndPosition()->GetValue()};
    }
    std::pair<int64_t, int64_t> Extent(const OVEvent* event) const { return Extent(event, Chapter()); }

    OVTimeline timeline;
    UndoManager undo;
};

struct Counter : ChangeListener {
    void DidChange(void*, int32_t kind) override { ++counts[kind]; }
    void ObjectDestroyed(void*) override {}
    std::map<int32_t, int> counts;
};

// Six events on "Chapter", each also placed on "When" (which no case may touch).
struct Six : Fixture {
    Six()
    {
        const std::pair<int64_t, int64_t> places[] = {{1, 2}, {4, 1}, {20, 4}, {2, 1}, {6, 1}, {30, 2}};
        for (int i = 0; i < 6; ++i) {
            e[i] = Add("E" + std::to_string(i), places[i].first, places[i].second);
            e[i]->AddRangeValue(std::shared_ptr<OVRangeValue>(When()->CreateRangeValueFromValues(86400 * i, 3600)));
        }
    }
    void Move(int i, int64_t start) { e[i]->MoveStartTo(Chapter()->PositionFromValue(start, 0), Chapter(), true); }
    OVEvent* e[6] = {};
};

TEST(OVEventScheduling, SixEventTable)
{
    using Extents = std::vector<std::pair<int64_t, int64_t>>;
    struct Case {
        const char* name;
        std::function<void(Six&)> setup;
        std::function<void(Six&)> act;
        Extents expected;
    };
    const Extents initial = {{1, 3}, {4, 5}, {20, 24}, {2, 3}, {6, 7}, {30, 32}};
    const Case cases[] = {
        {"the latest of two predecessor ends wins",
         [](Six& s) {
             s.Depend(s.e[0], s.e[2], false, "0");
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         nullptr,
         {{1, 3}, {4, 5}, {5, 9}, {2, 3}, {6, 7}, {30, 32}}},
        {"from the predecessor's start with an offset",
         [](Six& s) { s.Depend(s.e[0], s.e[2], true, "2"); },
         nullptr,
         {{1, 3}, {4, 5}, {3, 7}, {2, 3}, {6, 7}, {30, 32}}},
        {"a parent without predecessors spans its children, which stay",
         [](Six& s) {
             s.Nest(s.e[3], s.e[2]);
             s.Nest(s.e[4], s.e[2]);
         },
         nullptr,
         {{1, 3}, {4, 5}, {2, 7}, {2, 3}, {6, 7}, {30, 32}}},
        {"a parent with a predecessor carries its free children and ends at the latest",
         [](Six& s) {
             s.Nest(s.e[3], s.e[2]);
             s.Nest(s.e[4], s.e[2]);
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         nullptr,
         {{1, 3}, {4, 5}, {5, 10}, {5, 6}, {9, 10}, {30, 32}}},
        {"a parent keeps its span when its latest child end falls before its new start",
         [](Six& s) {
             s.Nest(s.e[3], s.e[2]);
             s.Depend(s.e[0], s.e[3], false, "0");
             s.Depend(s.e[5], s.e[2], false, "0");
         },
         nullptr,
         {{1, 3}, {4, 5}, {32, 33}, {3, 4}, {6, 7}, {30, 32}}},
        {"a child is not moved before its tied parent's start",
         [](Six& s) {
             s.Nest(s.e[3], s.e[2]);
             s.Nest(s.e[4], s.e[2]);
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         [](Six& s) { s.Move(4, 0); },
         {{1, 3}, {4, 5}, {5, 6}, {5, 6}, {5, 6}, {30, 32}}},
        {"an end before the start gives a zero span",
         nullptr,
         [](Six& s) { s.e[0]->SetEndPosition(s.Chapter()->PositionFromValue(0, 0), s.Chapter()); },
         {{1, 1}, {4, 5}, {20, 24}, {2, 3}, {6, 7}, {30, 32}}},
        {"a negative span changes nothing", nullptr,
         [](Six& s) { s.e[0]->SetSpan(s.Chapter()->SpanFromValue(-1), s.Chapter()); }, initial},
        {"a chain follows its moved head",
         [](Six& s) {
             s.Depend(s.e[0], s.e[1], false, "0");
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         [](Six& s) { s.Move(0, 10); },
         {{10, 12}, {12, 13}, {13, 17}, {2, 3}, {6, 7}, {30, 32}}},
        {"a locked successor moves too",
         [](Six& s) {
             s.e[5]->SetLockedInPlace(true);
             s.Depend(s.e[0], s.e[5], true, "29");
         },
         [](Six& s) { s.Move(0, 11); },
         {{11, 13}, {4, 5}, {20, 24}, {2, 3}, {6, 7}, {40, 42}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Six six;
        if (c.setup) {
            c.setup(six);
        }
        if (c.act) {
            c.act(six);
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(six.Extent(six.e[i]), c.expected[static_cast<size_t>(i)]) << "E" << i;
            // Scheduling on "Chapter" never reaches "When"; only a parent spans its children there.
            if (!six.e[i]->GetChildren().empty()) {
                continue;
            }
            EXPECT_EQ(Fixture::Extent(six.e[i], six.When()),
                      std::make_pair(int64_t{86400} * i, int64_t{86400} * i + 3600))
                << "E" << i << " on When";
        }
    }
}

TEST(OVEventScheduling, UnchangedStartSendsNothingAndFirstOfEqualPredecessorsWins)
{
    Six six;
    Counter counter;
    six.e[0]->AddListener(&counter, OVEvent::kRangeValues);
    six.e[0]->MoveStartTo(six.Chapter()->PositionFromValue(1, 0), six.Chapter(), true);
    EXPECT_TRUE(counter.counts.empty());

    // Two predecessors giving the same date at different precisions: the first in the list
    // places the successor, precision and all.
    OVRangeProperty* when = six.When();
    six.e[0]->GetRangeValue(when->GetId())->SetPosition(when->PositionFromValue(86400 * 10, 5));
    six.e[1]->GetRangeValue(when->GetId())->SetPosition(when->PositionFromValue(86400 * 10, 6));
    six.Depend(six.e[0], six.e[2], true, "0", when);
    six.Depend(six.e[1], six.e[2], true, "0", when);
    const OVRangePosition* start = six.e[2]->GetRangeValue(when->GetId())->GetPosition();
    EXPECT_EQ(start->GetValue(), 86400 * 10);
    EXPECT_EQ(start->GetPrecision(), 5);
}

TEST(OVEventScheduling, ChildExtentReachesParentsWeightedPercentage)
{
    Fixture f;
    OVEvent* parent = f.Add("Parent", 0, 1);
    OVEvent* a = f.Add("A", 0, 1, parent->GetId());
    OVEvent* b = f.Add("B", 1, 3, parent->GetId());
    a->AddValueOwned(OVValue::Create(f.Progress(), FLLibrary::FLData("50")).release());
    b->AddValueOwned(OVValue::Create(f.Progress(), FLLibrary::FLData("100")).release());
    EXPECT_EQ(parent->GetValue(kProgress)->GetValue().GetValue(), "87.500000");
    // A grows to the length of B: both weigh 3.
    a->SetSpan(f.Chapter()->SpanFromValue(3), f.Chapter());
    EXPECT_EQ(parent->GetValue(kProgress)->GetValue().GetValue(), "75.000000");
}

}  // namespace
