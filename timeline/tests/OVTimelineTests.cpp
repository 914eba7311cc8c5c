/*
 * Exercises a timeline's event and tag collections, its event creation and its undo steps with
 * GoogleTest. Most tests start from a LoadedTimeline, whose constructor sets the template and
 * turns recording on before anything is added. MadeEvent builds bare events for the collection
 * tests, while Add goes through the text-reading AddEvent for tests of event fields and longer
 * scenarios. Expected results come from containers filled by hand beside the timeline or from
 * snapshots taken before and after an edit, and listeners count the notifications.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlElement.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVNamedColor.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/TimelineTestSupport.h"

namespace {

// A loaded timeline on the model floor's test template, recording into `undo`.
struct LoadedTimeline {
    // Recording needs both switches, the timeline's own and the manager's.
    // NothingIsRecordedWhileLoading shows that an enabled manager alone records nothing.
    LoadedTimeline()
    {
        timeline.SetMetaTemplate(std::shared_ptr<OVTemplate>(ModelTest::LoadTemplate()));
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    OVRangeProperty* Chapter() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter); }
    OVRangeProperty* When() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kWhen); }
    // Start and span are texts read on the Chapter property, so the defaults "10" and "5" make an
    // event from 10 to 15. The default Guid stands for no parent. AddEvent returns null when the
    // start cannot be read, and so does this.
    OVEvent* Add(const std::string& title, const Guid& parent = Guid(), const std::string& start = "10",
                 const std::string& span = "5", bool keepParentSpan = false)
    {
        return timeline.AddEvent(title, "Red", parent, keepParentSpan, start, span, Json::Value(Json::objectValue),
                                 Chapter(), false);
    }
    // Every event's JSON form, and its children's ids, by Id: what a save would carry.
    std::map<std::string, Json::Value> Snapshot() const
    {
        std::map<std::string, Json::Value> forms;
        for (const auto& [id, event] : timeline.GetEvents()) {
            Json::Value form = event->ToJson("");
            // Children are added by hand so that a link lost on the parent's side shows as a
            // difference. An event without children gets no childIds member, because the first
            // append creates it.
            for (const auto& [childId, child] : event->GetChildren()) {
                form["childIds"].append(childId.ToString());
            }
            forms[id.ToString()] = form;
        }
        return forms;
    }

    // Members are destroyed in reverse order, so the undo manager drops its recorded steps, and
    // whatever they keep alive, before the timeline goes.
    OVTimeline timeline;
    UndoManager undo;
};

// Counts the change kinds a timeline notifies.
std::unique_ptr<OVEvent> MadeEvent(const LoadedTimeline& loaded, const Guid& id, const std::string& title)
{
    // Builds an event with a single Chapter range, without a parent and without adding it to the
    // timeline. The caller owns it until it is passed to SetEvent or SetEvents.
    std::vector<std::unique_ptr<OVRangeValue>> ranges;
    ranges.push_back(loaded.Chapter()->CreateRangeValueFromValues(1, 0));
    return OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, id, title, "", {}, {}, std::move(ranges), {});
}

// The labels are pinned as the code gives them: adding an event and removing one both read "Remove
// Event", replacing one under the same id reads "Change Event", and adding a tag reads "Remove
// Tag".
TEST(OVTimelineCollections, LabelsKindsAndUndo)
{
    LoadedTimeline loaded;
    TimelineTest::KindCounter counter;
    loaded.timeline.AddListener(&counter, OVTimeline_Auto::kEvents);
    loaded.timeline.AddListener(&counter, OVTimeline_Auto::kTags);
    const Guid id("E0000000-0000-4000-8000-000000000001");

    // Held in a shared pointer so that later checks can compare addresses: undo must bring back
    // this very object, not a copy with the same id.
    auto first = std::shared_ptr<OVEvent>(MadeEvent(loaded, id, "first"));
    loaded.timeline.SetEvent(first);
    EXPECT_EQ(loaded.undo.GetUndoName(), "Remove Event");
    EXPECT_EQ(first->GetUndoManager(), &loaded.undo);
    loaded.timeline.SetEvent(MadeEvent(loaded, id, "second").release());
    EXPECT_EQ(loaded.undo.GetUndoName(), "Change Event");
    EXPECT_EQ(loaded.timeline.GetEvent(id)->GetTitle(), "second");

    loaded.undo.Undo();
    EXPECT_EQ(loaded.timeline.GetEvent(id), first.get());
    EXPECT_EQ(loaded.timeline.GetEvents().at(id), first.get());

    loaded.timeline.RemoveEventEntry(id);
    EXPECT_EQ(loaded.undo.GetUndoName(), "Remove Event");
    EXPECT_EQ(loaded.timeline.GetEvent(id), nullptr);
    EXPECT_TRUE(loaded.timeline.GetEvents().empty());
    loaded.undo.Undo();
    EXPECT_EQ(loaded.timeline.GetEvent(id), first.get());
    EXPECT_EQ(loaded.timeline.GetEvents().size(), 1u);
    loaded.timeline.RemoveEventEntry(Guid("E0000000-0000-4000-8000-0000000000FF"));

    loaded.timeline.AddTag("Act");
    EXPECT_EQ(loaded.undo.GetUndoName(), "Remove Tag");
    // Removal matches the exact spelling: "act" is not the stored "Act", so nothing is removed or
    // notified, and the next undo still reverses the add.
    loaded.timeline.RemoveTagEntry("act");
    EXPECT_EQ(loaded.timeline.GetTags(), std::vector<std::string>{"Act"});
    loaded.undo.Undo();
    EXPECT_TRUE(loaded.timeline.GetTags().empty());

    // Add, change, undo, remove, undo; then tag add and its undo. The missing id notified nothing.
    EXPECT_EQ(counter.counts[OVTimeline_Auto::kEvents], 5);
    EXPECT_EQ(counter.counts[OVTimeline_Auto::kTags], 2);
}

// A seeded mix of adds, replacements under a present Id and removals, each step and each undo
// checked against a std::map of Id to event kept here: the events found, walked and kept alive
// are the ones the map names, whatever order the collection holds its owners in.
TEST(OVTimelineCollections, EventStepsAndTheirUndoReadAsAMapOfTheSameSteps)
{
    LoadedTimeline loaded;
    // Twelve ids over 300 steps collide often, so replacements and removals of present ids both
    // come up many times.
    std::vector<Guid> ids;
    for (int i = 0; i < 12; ++i) {
        ids.push_back(Guid::NewGuid());
    }
    using Model = std::map<Guid, OVEvent*>;
    auto check = [&loaded](const Model& model) {
        // An ASSERT in a lambda leaves only the lambda, so after a failure the test itself goes on
        // with the next step.
        ASSERT_EQ(loaded.timeline.GetEvents(), model);
        for (const auto& [id, event] : model) {
            // Reached through its owner: a dangling or wrong one is caught here.
            ASSERT_EQ(loaded.timeline.GetEvent(id)->GetId(), id);
        }
    };
    Model model;
    std::vector<Model> before;
    // The fixed seed repeats the same choice of index and action on each run, though the ids
    // themselves are new.
    std::mt19937 random(36);
    for (int step = 0; step < 300; ++step) {
        const Guid& id = ids[random() % ids.size()];
        // Copied before the step, because undo must return to it. Removing an absent id records no
        // undo step and so pushes no copy; `before` then holds one model for each step on the undo
        // stack.
        const Model was = model;
        if (random() % 3 == 0) {
            if (model.erase(id) != 0) {
                before.push_back(was);
            }
            loaded.timeline.RemoveEventEntry(id);
        } else {
            std::shared_ptr<OVEvent> event(MadeEvent(loaded, id, "e" + std::to_string(step)));
            model[id] = event.get();
            before.push_back(was);
            loaded.timeline.SetEvent(std::move(event));
        }
        SCOPED_TRACE(step);
        check(model);
    }
    // About two thirds of the steps are sets, near 200, and each pushes a model, so the undo loop
    // has enough to reverse.
    ASSERT_GT(before.size(), 150u);
    while (!before.empty()) {
        loaded.undo.Undo();
        check(before.back());
        before.pop_back();
    }
}

TEST(OVTimelineCollections, NothingIsRecordedWhileLoading)
{
    // SetRecordUndo is not called here, so the timeline's flag keeps its initial value although
    // the attached manager is recording. Setting an event, adding a tag and removing it must then
    // leave nothing to undo.
    OVTimeline timeline;
    UndoManager undo;
    undo.EnableRecording();
    timeline.SetUndoManager(&undo);
    timeline.SetMetaTemplate(std::shared_ptr<OVTemplate>(ModelTest::LoadTemplate()));
    std::vector<std::unique_ptr<OVRangeValue>> ranges;
    ranges.push_back(timeline.GetMetaTemplate()->GetDefaultRangeProperty()->CreateRangeValueFromValues(1, 0));
    timeline.SetEvent(OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "t", "", {}, {},
                                           std::move(ranges), {})
                          .release());
    timeline.AddTag("x");
    timeline.RemoveTagEntry("x");
    EXPECT_FALSE(undo.CanUndo());
}

TEST(OVTimelineCollections, DuplicateIdsKeepTheFirstEvent)
{
    LoadedTimeline loaded;
    const Guid id("E0000000-0000-4000-8000-000000000001");
    std::vector<std::unique_ptr<OVEvent>> events;
    events.push_back(MadeEvent(loaded, id, "first"));
    events.push_back(MadeEvent(loaded, Guid("E0000000-0000-4000-8000-000000000002"), "other"));
    events.push_back(MadeEvent(loaded, id, "second"));

    std::vector<std::unique_ptr<OVEvent>> direct;
    direct.push_back(MadeEvent(loaded, id, "first"));
    direct.push_back(MadeEvent(loaded, id, "second"));
    loaded.timeline.SetEvents(std::move(direct));
    EXPECT_EQ(loaded.timeline.GetEvent(id)->GetTitle(), "first");

    OVDocumentError error;
    OVTimeline::DropDuplicateEvents(events, error);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->GetTitle(), "first");
    EXPECT_EQ(events[1]->GetTitle(), "other");
    EXPECT_EQ(error.details, std::vector<std::string>{"Event with a duplicate guid has been deleted"});
    // A dropped duplicate is reported as a detail line only; the error code stays 0.
    EXPECT_EQ(error.code, 0);
}

TEST(OVTimelineCollections, DuplicatesDroppedInAnyListOrder)
{
    // Each digit an event's id, '-' a missing event. Checked against a list kept by hand: the
    // first of each id, in list order, with a line for every later one.
    const char* const kCases[] = {"", "1", "-", "1234", "12234", "1231", "4321", "43231", "12-34", "-1234", "11"};
    LoadedTimeline loaded;
    auto idOf = [](char digit) { return Guid(std::string("E0000000-0000-4000-8000-00000000000") + digit); };
    for (const std::string list : kCases) {
        SCOPED_TRACE(list);
        // For "1231" the titles are 1#0, 2#1, 3#2 and 1#3. The last repeats id 1, so three events
        // stay and one detail line is expected. For "12-34" the null entry goes without a line, so
        // four stay and no duplicate is reported.
        std::vector<std::unique_ptr<OVEvent>> events;
        std::vector<std::string> expected;
        size_t duplicates = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string title = list.substr(i, 1) + "#" + std::to_string(i);
            events.push_back(list[i] == '-' ? nullptr : MadeEvent(loaded, idOf(list[i]), title));
            if (list[i] == '-') {
                continue;
            }
            const bool seen = std::any_of(expected.begin(), expected.end(),
                                          [&](const std::string& kept) { return kept[0] == list[i]; });
            if (seen) {
                ++duplicates;
            } else {
                expected.push_back(title);
            }
        }
        OVDocumentError error;
        OVTimeline::DropDuplicateEvents(events, error);
        std::vector<std::string> kept;
        for (const auto& event : events) {
            // A null left in the list would show as "(none)", which is never expected, so nulls
            // must be taken out and not merely skipped.
            kept.push_back(event ? event->GetTitle() : "(none)");
        }
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(error.details.size(), duplicates);
    }
}

// The events a loader hands over, then events set one at a time, checked against a map kept
// by hand: the first of each id among those loaded, replaced by each later one set. Lists in
// Guid order, against it and with the last id repeated; ids before, between and after the
// stored ones are not found.
TEST(OVTimelineCollections, LoadedAndSetEventsAgreeWithAMapKeptByHand)
{
    struct Case {
        const char* loaded;
        const char* set;
    };
    // For "1133" then "3311", loading keeps "loaded 1#0" and "loaded 3#2"; the sets then leave
    // "set 3#1" and "set 1#3", the last one given for each id.
    const Case kCases[] = {{"1357", ""},   {"1357", "7"}, {"1357", "8"},    {"7531", "17"}, {"13577", "5"},
                           {"3175", "37"}, {"", "7531"},  {"1133", "3311"}, {"2468", "0"}};
    // One timeline serves all the cases, so SetEvents must replace whatever the previous case
    // left, even when the new list is empty.
    LoadedTimeline loaded;
    auto idOf = [](char digit) { return Guid(std::string("E0000000-0000-4000-8000-00000000000") + digit); };
    for (const Case& test : kCases) {
        SCOPED_TRACE(std::string(test.loaded) + " then " + test.set);
        std::map<char, std::string> expected;
        std::vector<std::unique_ptr<OVEvent>> events;
        const std::string loadedIds = test.loaded;
        for (size_t i = 0; i < loadedIds.size(); ++i) {
            const std::string title = "loaded " + loadedIds.substr(i, 1) + "#" + std::to_string(i);
            events.push_back(MadeEvent(loaded, idOf(loadedIds[i]), title));
            // emplace keeps the first title of a repeated id, while the assignment in the loop
            // below overwrites. These are the two rules under test: the first wins on load, the
            // last wins on set.
            expected.emplace(loadedIds[i], title);
        }
        loaded.timeline.SetEvents(std::move(events));
        const std::string setIds = test.set;
        for (size_t i = 0; i < setIds.size(); ++i) {
            const std::string title = "set " + setIds.substr(i, 1) + "#" + std::to_string(i);
            loaded.timeline.SetEvent(MadeEvent(loaded, idOf(setIds[i]), title).release());
            expected[setIds[i]] = title;
        }
        std::map<char, std::string> stored;
        for (const auto& [id, event] : loaded.timeline.GetEvents()) {
            EXPECT_EQ(id, event->GetId());
            stored[event->GetTitle().substr(event->GetTitle().find(' ') + 1, 1)[0]] = event->GetTitle();
        }
        EXPECT_EQ(stored, expected);
        for (char digit = '0'; digit <= '9'; ++digit) {
            const OVEvent* found = loaded.timeline.GetEvent(idOf(digit));
            const auto kept = expected.find(digit);
            EXPECT_EQ(found ? found->GetTitle() : "(none)", kept == expected.end() ? "(none)" : kept->second) << digit;
        }
    }
}

// A loader's events end with the timeline's undo manager, their parts too, whichever manager
// (or none) each had: none as a file opens, the document's, or another's.
TEST(OVTimelineCollections, LoadedEventsAndTheirPartsTakeTheTimelinesUndoManager)
{
    for (const bool timelineHasOne : {false, true}) {
        for (const bool eventHasOne : {false, true}) {
            SCOPED_TRACE(std::to_string(timelineHasOne) + std::to_string(eventHasOne));
            LoadedTimeline loaded;
            UndoManager other;
            loaded.timeline.SetRecordUndo(false);
            loaded.timeline.SetUndoManager(timelineHasOne ? &loaded.undo : nullptr);
            std::vector<std::unique_ptr<OVEvent>> events;
            for (const char* id : {"E0000000-0000-4000-8000-000000000001", "E0000000-0000-4000-8000-000000000002"}) {
                events.push_back(MadeEvent(loaded, Guid(id), "e"));
                // Each event starts with another manager or with none, so a SetEvents that keeps a
                // manager already present, or fills in only the missing ones, fails here.
                events.back()->SetUndoManager(eventHasOne ? &other : nullptr);
            }
            loaded.timeline.SetEvents(std::move(events));
            UndoManager* const expected = timelineHasOne ? &loaded.undo : nullptr;
            ASSERT_EQ(loaded.timeline.GetEvents().size(), 2u);
            for (const auto& [id, event] : loaded.timeline.GetEvents()) {
                EXPECT_EQ(event->GetUndoManager(), expected);
                for (const auto& [propertyId, range] : event->GetRangeValues()) {
                    // The range's manager is read through UndoHook. A range that is no hook fails
                    // the test instead of being passed over.
                    const auto* hook = dynamic_cast<const UndoHook*>(range);
                    ASSERT_TRUE(hook);
                    EXPECT_EQ(hook->GetUndoManager(), expected);
                }
            }
        }
    }
}

TEST(OVTimelineEvents, NewEventFields)
{
    LoadedTimeline loaded;
    OVEvent* parent = loaded.Add("Parent");
    // An unknown colour name does not fail the call; the event takes a fallback colour. Start 3
    // and span 4 give the end position 7.
    OVEvent* event = loaded.timeline.AddEvent("New", "No such colour", parent->GetId(), false, "3", "4",
                                              Json::Value(Json::objectValue), loaded.Chapter(), true);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetPriority(), 500);
    EXPECT_FALSE(event->GetLockedInPlace());
    EXPECT_FALSE(event->GetIsFaded());
    EXPECT_EQ(event->GetDisplayId(), "");
    // First by Guid (Red), not the readers' lowest sort order (Blue).
    EXPECT_EQ(event->GetColor()->GetName(), "Red");
    ASSERT_EQ(event->GetRangeValues().size(), 1u);
    OVRangeValue* value = event->GetRangeValue(ModelTest::kChapter);
    EXPECT_EQ(value->GetPosition()->GetValue(), 3);
    EXPECT_EQ(value->GetEndPosition()->GetValue(), 7);
    EXPECT_EQ(value->GetMaxUnitScale(), -1.0);
    EXPECT_EQ(event->GetParent(), parent);
    EXPECT_EQ(parent->GetChild(event->GetId()), event);
}

TEST(OVTimelineEvents, AnEventLosingItsColourIsStillWritten)
{
    LoadedTimeline loaded;
    OVEvent* event = loaded.Add("Plain");
    // Each form treats a cleared colour in its own way: JSON leaves the member out, XML writes a
    // substitute, and the UI page gets an empty string.
    event->SetColor(nullptr);
    EXPECT_FALSE(event->ToJson("").isMember("color"));
    // The XML form needs a colour name to reopen: the timeline's first colour stands in.
    EXPECT_EQ(event->ToXml("")->FindChild("Color")->GetText(), "Blue");
    Json::Value page(Json::objectValue);
    event->ToUIJson(page, loaded.Chapter(), false, false, false);
    EXPECT_EQ(page["color"], Json::Value(""));
    EXPECT_TRUE(loaded.timeline.GetUIStateValue("DisplaySkin").GetValue().empty());
}

TEST(OVTimelineEvents, UnparsableStartChangesNothing)
{
    LoadedTimeline loaded;
    TimelineTest::KindCounter counter;
    loaded.timeline.AddListener(&counter, OVTimeline_Auto::kEvents);
    // The unreadable start must be refused before anything changes, which is why the event map,
    // the undo stack and the notification counts are all checked.
    EXPECT_EQ(loaded.timeline.AddEvent("x", "Red", Guid(), false, "the morning after", "1 day",
                                       Json::Value(Json::objectValue), loaded.When(), false),
              nullptr);
    EXPECT_TRUE(loaded.timeline.GetEvents().empty());
    EXPECT_FALSE(loaded.undo.CanUndo());
    EXPECT_TRUE(counter.counts.empty());
}

TEST(OVTimelineEvents, KeepingTheParentSpanAddsStartAndEndChildren)
{
    struct Case {
        const char* span;
        std::vector<std::string> titles;
    };
    // A parent at 10 with span 5 ends at 15, so adding "New" at 11 with the keep flag also adds
    // children at 10 and 15. With span 0 start and end coincide, and only the start child is
    // added.
    const Case kCases[] = {{"5", {"End of P", "New", "Start of P"}}, {"0", {"New", "Start of P"}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.span);
        LoadedTimeline loaded;
        OVEvent* parent = loaded.Add("P", Guid(), "10", c.span);
        loaded.Add("New", parent->GetId(), "11", "1", true);
        std::vector<std::string> titles;
        std::map<std::string, int64_t> starts;
        for (const auto& [id, child] : parent->GetChildren()) {
            titles.push_back(child->GetTitle());
            starts[child->GetTitle()] = child->GetRangeValue(ModelTest::kChapter)->GetPosition()->GetValue();
        }
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, c.titles);
        // operator[] gives 0 for a missing title, so this also fails when the start child is
        // absent. The end child is optional and is therefore looked up with count first.
        EXPECT_EQ(starts["Start of P"], 10);
        if (starts.count("End of P")) {
            EXPECT_EQ(starts["End of P"], 15);
        }
    }
}

TEST(OVTimelineScenario, ThousandAddsUndoneAndRedoneAsOneStep)
{
    LoadedTimeline loaded;
    TimelineTest::KindCounter counter;
    loaded.timeline.AddListener(&counter, OVTimeline_Auto::kEvents);
    // The group turns the adds into one step. After a single Undo nothing is left to undo, which
    // would not hold if an add had landed outside the group.
    loaded.undo.BeginGroup("Add Events");
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(loaded.Add("Event " + std::to_string(i), Guid(), std::to_string(i)));
    }
    loaded.undo.EndGroup();
    const auto added = loaded.Snapshot();
    EXPECT_EQ(added.size(), 1000u);
    EXPECT_EQ(counter.counts[OVTimeline_Auto::kEvents], 1000);

    loaded.undo.Undo();
    EXPECT_TRUE(loaded.timeline.GetEvents().empty());
    EXPECT_FALSE(loaded.undo.CanUndo());
    // Undo and redo notify for each event and not once for the group, so each pass adds 1000:
    // first 1000, then 2000, then 3000.
    EXPECT_EQ(counter.counts[OVTimeline_Auto::kEvents], 2000);

    loaded.undo.Redo();
    EXPECT_EQ(loaded.Snapshot(), added);
    EXPECT_EQ(counter.counts[OVTimeline_Auto::kEvents], 3000);
}

TEST(OVTimelineScenario, RemovingASubtreeIsUndoneWhole)
{
    LoadedTimeline loaded;
    OVEvent* top = loaded.Add("Top");
    OVEvent* middle = loaded.Add("Middle", top->GetId());
    loaded.Add("Leaf 1", middle->GetId());
    loaded.Add("Leaf 2", middle->GetId());
    OVEvent* keep = loaded.Add("Sibling", top->GetId());
    const auto before = loaded.Snapshot();

    loaded.undo.BeginGroup("Delete");
    // RemoveEvent takes the descendants along: Middle and its two leaves go, and two of the five
    // events stay.
    loaded.timeline.RemoveEvent(middle->GetId());
    loaded.undo.EndGroup();
    EXPECT_EQ(loaded.timeline.GetEvents().size(), 2u);
    EXPECT_EQ(top->GetChildren().size(), 1u);
    EXPECT_EQ(top->GetChild(keep->GetId()), keep);

    loaded.undo.Undo();
    EXPECT_EQ(loaded.Snapshot(), before);
    loaded.undo.Redo();
    EXPECT_EQ(loaded.timeline.GetEvents().size(), 2u);
    loaded.undo.Undo();
    EXPECT_EQ(loaded.Snapshot(), before);
}

TEST(OVTimelineScenario, DeepChainIsRemovedAndRestored)
{
    // Code that recursed once per level would nest 100000 calls and could exhaust the stack, so
    // removing, restoring and destroying such a chain must not depend on that depth.
    constexpr int kDepth = 100000;
    LoadedTimeline loaded;
    loaded.undo.BeginGroup("Build");
    // The default Guid makes the first event a root. Each later one hangs under the one before, so
    // after the loop `parent` is the id of the deepest event.
    Guid parent;
    Guid first;
    for (int i = 0; i < kDepth; ++i) {
        OVEvent* event = loaded.Add("E", parent, "1", "0");
        parent = event->GetId();
        if (i == 0) {
            first = parent;
        }
    }
    loaded.undo.EndGroup();

    loaded.undo.BeginGroup("Delete");
    loaded.timeline.RemoveEvent(first);
    loaded.undo.EndGroup();
    EXPECT_TRUE(loaded.timeline.GetEvents().empty());

    loaded.undo.Undo();
    ASSERT_EQ(loaded.timeline.GetEvents().size(), static_cast<size_t>(kDepth));
    int depth = 0;
    // Climbing from the deepest event must count 100000 levels, which shows that the parent links
    // came back. The start is looked up by id, because no event pointers were kept from the build.
    for (const OVEvent* step = loaded.timeline.GetEvent(parent); step; step = step->GetParent()) {
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(loaded.timeline.GetEvent(first)->GetChildren().size(), 1u);
}

}  // namespace
