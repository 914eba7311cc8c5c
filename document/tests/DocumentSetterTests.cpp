/*
 * Checks the document's setter commands by comparing whole saved documents before a command, after
 * it, after undo and after redo. A table of cases pairs a command with a check of its result, and
 * one test runs each case on real ids mixed with unknown ones, then, where the command takes ids,
 * on ids that name nothing. The other tests cover rejected input, option creation, entity dates,
 * display settings, view state and the find state text. They share a fixture that holds two events
 * and a person and starts with nothing to undo, and they build it afresh for each case so that
 * undo history never carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "document/tests/SharedIds.h"
#include "foundation/Guid.h"
#include "foundation/UndoManager.h"
#include "model/OVEntity.h"
#include "model/OVEntityEventDependency.h"
#include "model/OVEvent.h"
#include "model/OVValue.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Objects of the setter test template.
const Guid kComplete("B496E829-6C14-4E85-A506-76A442F19708");  // yes/no
// List values are stored as the id of an option, not its text; this is the id that "Draft" must
// turn into.
const std::string kDraftOption = "5A1E0000-0000-4000-8000-0000000000D1";

// Date positions count seconds, so a span of two days is 2 * 86400 = 172800.
constexpr int64_t kSecondsPerDay = 86400;

// The settings stored by the fixture. They differ from kLightDisplay in the event id, today line,
// skin and size members, so a switch between the two is visible in the saved document.
const char* const kDefaultDisplay =
    R"({"showEventId":true,"showEventDate":true,"showDependencies":true,"showTodayLine":false,)"
    R"("showDurationInTitle":false,"permanentExpandEvents":false,"skin":"dark","size":100,)"
    R"("scrollingBehaviour":"bounce","layout":"cascade","moreInfoLeftColumn":[],"moreInfoRightColumn":[]})";
const char* const kLightDisplay =
    R"({"showEventId":false,"showEventDate":true,"showDependencies":true,"showTodayLine":true,)"
    R"("showDurationInTitle":false,"permanentExpandEvents":false,"skin":"light","size":120,)"
    R"("scrollingBehaviour":"bounce","layout":"cascade","moreInfoLeftColumn":[],"moreInfoRightColumn":[]})";

// Where two texts first differ, with a little context, so a failure does not print two whole
// documents.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    // Stops at the first unequal byte or at the end of the shorter text. Since at never exceeds
    // either length, neither substr call below can start out of range.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    // For a difference at 300 this starts at 220 and shows bytes 220 to 419 of each text; for one
    // at 50 it starts at 0, as 50 - 80 would wrap round in an unsigned type.
    const size_t from = at > 80 ? at - 80 : 0;
    return "first difference at " + std::to_string(at) + ":\n  " + a.substr(from, 200) + "\n  " + b.substr(from, 200);
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation gives one line without layout. Json::Value keeps object members sorted
    // by name, so equal content gives equal text and snapshots can be compared as strings.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Two events on 12 March 2019 (two days each) and one person, all of it settled: nothing to undo
// and nothing pushed yet.
struct Edits : CommandTest::LoadedDocument {
    Edits()
    {
        {
            // The group ends with this block, before the settings are stored and everything is
            // settled.
            auto group = document.MakeEventGroup();
            a = Timeline().AddEvent("A", "Red", Guid(), false, "12 March 2019", "2 days",
                                    Json::Value(Json::objectValue), Date(), true);
            b = Timeline().AddEvent("B", "Red", Guid(), false, "12 March 2019", "2 days",
                                    Json::Value(Json::objectValue), Date(), true);
            ada = Timeline().CreateEntity("Ada", SharedIds::kPersonType);
        }
        // Stored once, so that an undo has stored settings to go back to rather than none.
        document.UpdateDisplaySettings(kDefaultDisplay);
        Settle();
    }
    OVRangeProperty* Date() { return Timeline().GetMetaTemplate()->GetRangeProperty(SharedIds::kDate); }
    // For texts known to read only: the parsed position is used without a check.
    int64_t DayValue(const std::string& text) { return Date()->ParsePosition(text)->GetValue(); }
    // The event must have a range on the date axis, since the result is dereferenced unchecked.
    const OVRangeValue& Range(const OVEvent* event) { return *event->GetRangeValue(SharedIds::kDate); }
    // What the command may change and undo must give back; the onboarding marks are no undo
    // steps of their own.
    std::string Snapshot()
    {
        // Taking a snapshot is therefore not a pure read: it closes the open event group. The
        // tests take one between a command and the CanUndo or Undo that follows.
        document.FlushEventGroup();
        Json::Value saved = Timeline().ToJson("");
        // Marked suggestions stay marked after an undo, so leaving them in would make the undone
        // document differ from the one before the command.
        saved.removeMember("suggestions");
        return Compact(saved);
    }
    std::string Ids() const
    {
        // Gives A, an id that names nothing, an empty piece and then B. B comes last so that a
        // command giving up at an unusable piece fails the check on B.
        return a->GetId().ToString() + "," + Guid::NewGuidString() + ",," + b->GetId().ToString();
    }

    OVEvent* a = nullptr;
    OVEvent* b = nullptr;
    OVEntity* ada = nullptr;
};

// One command: the events it is given (unknown ids among them) and the entity.
struct Target {
    // A comma-separated list, as the commands take it.
    std::string events;
    std::string entity;
    // The id of A by itself, for commands that need one event as a parent or as an anchor for an
    // entity date.
    std::string eventA;
};

struct SetterCase {
    const char* name;
    // Receives the document and ids but not the fixture, so that the same command can be run once
    // with real ids and once with ids that name nothing.
    std::function<void(RecordingDocument&, const Target&)> run;
    std::function<void(Edits&)> check;
    // An entity command, which refreshes the page's entity lists whatever its id named.
    bool entity = false;
    // Whether the command names events or an entity at all.
    bool takesIds = true;
};

const std::vector<SetterCase>& SetterCases()
{
    // Built on the first call and shared afterwards. The lambdas capture nothing, so they stay
    // valid from one fixture to the next.
    static const std::vector<SetterCase> cases = {
        {"title", [](RecordingDocument& d, const Target& t) { d.SetSelectedEventsTitle(t.events, "Renamed"); },
         [](Edits& s) {
             EXPECT_EQ(s.a->GetTitle(), "Renamed");
             EXPECT_EQ(s.b->GetTitle(), "Renamed");
         }},
        {"colour", [](RecordingDocument& d, const Target& t) { d.SetSelectedEventsColor(t.events, "Blue"); },
         [](Edits& s) {
             EXPECT_EQ(s.a->GetColor()->GetName(), "Blue");
             EXPECT_EQ(s.b->GetColor()->GetName(), "Blue");
         }},
        {"parent, keeping the parent's extent",
         [](RecordingDocument& d, const Target& t) {
             // The first listed id is the parent itself, which cannot become its own child.
             d.SetSelectedEventsParent(t.events, t.eventA, true);
         },
         [](Edits& s) {
             EXPECT_EQ(s.b->GetParent(), s.a);
             EXPECT_EQ(s.a->GetParent(), nullptr);
             // Start and end children keep A where it was.
             EXPECT_EQ(s.a->GetChildren().size(), 3u);
             EXPECT_EQ(s.Range(s.a).GetPosition()->GetValue(), s.DayValue("12 March 2019"));
         }},
        {"value as the inspector sends it",
         [](RecordingDocument& d, const Target& t) {
             // This command stores the text as it is given, whereas SetSelectedEventsPropertyValue
             // in the next case turns the same "Yes" into "1".
             d.SelectedEventsValueChanged(t.events, "Yes", kComplete.ToString());
         },
         [](Edits& s) {
             EXPECT_EQ(s.a->GetValue(kComplete)->GetValue().ValueRef(), "Yes");
             EXPECT_EQ(s.b->GetValue(kComplete)->GetValue().ValueRef(), "Yes");
         }},
        {"yes/no value converted",
         [](RecordingDocument& d, const Target& t) {
             d.SetSelectedEventsPropertyValue(t.events, "Yes", kComplete.ToString());
         },
         [](Edits& s) {
             EXPECT_EQ(s.a->GetValue(kComplete)->GetValue().ValueRef(), "1");
             EXPECT_EQ(s.b->GetValue(kComplete)->GetValue().ValueRef(), "1");
         }},
        {"list value converted to its option",
         [](RecordingDocument& d, const Target& t) {
             // The text is matched against the options of the list property, and the id of the
             // matching option is what gets stored.
             d.SetSelectedEventsPropertyValue(t.events, "Draft", SharedIds::kStage.ToString());
         },
         [](Edits& s) {
             EXPECT_EQ(s.a->GetValue(SharedIds::kStage)->GetValue().ValueRef(), kDraftOption);
             EXPECT_EQ(s.b->GetValue(SharedIds::kStage)->GetValue().ValueRef(), kDraftOption);
         }},
        {"start from a timestamp",
         [](RecordingDocument& d, const Target& t) {
             OVDocument& doc = d;
             // The fixture and its DayValue are out of reach here, so the position is parsed with
             // the date property of the document's own template.
             const int64_t value = doc.GetTimeline()
                                       ->GetMetaTemplate()
                                       ->GetRangeProperty(SharedIds::kDate)
                                       ->ParsePosition("20 April 2019")
                                       ->GetValue();
             d.SelectedEventsRangePositionChanged(t.events, value, 5, SharedIds::kDate.ToString());
         },
         [](Edits& s) {
             for (const OVEvent* event : {s.a, s.b}) {
                 // Setting the start moves the event rather than stretching it: the two-day span
                 // is kept, so the end lands on 22 April.
                 EXPECT_EQ(s.Range(event).GetPosition()->GetValue(), s.DayValue("20 April 2019"));
                 EXPECT_EQ(s.Range(event).GetPosition()->GetPrecision(), 5);
                 EXPECT_EQ(s.Range(event).GetEndPosition()->GetValue() - s.Range(event).GetPosition()->GetValue(),
                           2 * kSecondsPerDay);
             }
         }},
        {"end from a timestamp",
         [](RecordingDocument& d, const Target& t) {
             OVDocument& doc = d;
             const int64_t value = doc.GetTimeline()
                                       ->GetMetaTemplate()
                                       ->GetRangeProperty(SharedIds::kDate)
                                       ->ParsePosition("20 March 2019")
                                       ->GetValue();
             // A timestamp is taken exactly, so the end is the very start of 20 March. The same
             // day given as text below ends a day later.
             d.SelectedEventsRangeEndPositionChanged(t.events, value, 5, SharedIds::kDate.ToString());
         },
         [](Edits& s) {
             for (const OVEvent* event : {s.a, s.b}) {
                 // Changing the end leaves the start alone, so the span grows from two days to
                 // eight.
                 EXPECT_EQ(s.Range(event).GetPosition()->GetValue(), s.DayValue("12 March 2019"));
                 EXPECT_EQ(s.Range(event).GetEndPosition()->GetValue(), s.DayValue("20 March 2019"));
             }
         }},
        {"span from text",
         [](RecordingDocument& d, const Target& t) {
             d.SelectedEventsRangeSpanChanged(t.events, "5 days", SharedIds::kDate.ToString());
         },
         [](Edits& s) {
             for (const OVEvent* event : {s.a, s.b}) {
                 EXPECT_EQ(s.Range(event).GetPosition()->GetValue(), s.DayValue("12 March 2019"));
                 // The start is held and the end follows from the span: 12 March plus five days is
                 // 17 March.
                 EXPECT_EQ(s.Range(event).GetEndPosition()->GetValue(), s.DayValue("17 March 2019"));
             }
         }},
        {"start from text",
         [](RecordingDocument& d, const Target& t) {
             d.SetSelectedEventsRangeStart(t.events, "1 April 2019", SharedIds::kDate.ToString());
         },
         [](Edits& s) {
             for (const OVEvent* event : {s.a, s.b}) {
                 EXPECT_EQ(s.Range(event).GetPosition()->GetValue(), s.DayValue("1 April 2019"));
                 // As with a timestamp, the span of two days is kept, so 1 April gives an end of 3
                 // April.
                 EXPECT_EQ(s.Range(event).GetEndPosition()->GetValue(), s.DayValue("3 April 2019"));
             }
         }},
        {"end from text, to the end of the named day",
         [](RecordingDocument& d, const Target& t) {
             d.SetSelectedEventsRangeEnd(t.events, "20 March 2019", SharedIds::kDate.ToString());
         },
         [](Edits& s) {
             for (const OVEvent* event : {s.a, s.b}) {
                 EXPECT_EQ(s.Range(event).GetPosition()->GetValue(), s.DayValue("12 March 2019"));
                 // The whole named day is included, so "20 March 2019" is stored as the moment at
                 // which 21 March begins.
                 EXPECT_EQ(s.Range(event).GetEndPosition()->GetValue(), s.DayValue("21 March 2019"));
             }
         }},
        {"entity name", [](RecordingDocument& d, const Target& t) { d.SetEntityName(t.entity, "Ada Lovelace"); },
         [](Edits& s) { EXPECT_EQ(s.ada->GetName(), "Ada Lovelace"); }, true},
        {"entity notes", [](RecordingDocument& d, const Target& t) { d.SetEntityNotes(t.entity, "Counted\nall"); },
         [](Edits& s) { EXPECT_EQ(s.ada->GetNotes(), "Counted\nall"); }, true},
        {"entity colour", [](RecordingDocument& d, const Target& t) { d.SetEntityColor(t.entity, "purple"); },
         [](Edits& s) { EXPECT_EQ(s.ada->GetColor(), "purple"); }, true},
        {"entity creation date",
         [](RecordingDocument& d, const Target& t) { d.SetEntityCreatePosition(t.entity, "10 December 1815"); },
         [](Edits& s) {
             // A failing ASSERT leaves only this lambda; the calling test still goes on to its
             // undo and redo checks.
             ASSERT_TRUE(s.ada->GetCreateRangePosition());
             EXPECT_EQ(s.ada->GetCreateRangePosition()->GetValue(), s.DayValue("10 December 1815"));
         },
         true},
        {"entity end date",
         [](RecordingDocument& d, const Target& t) { d.SetEntityDestroyPosition(t.entity, "27 November 1852"); },
         [](Edits& s) {
             ASSERT_TRUE(s.ada->GetDestroyRangePosition());
             EXPECT_EQ(s.ada->GetDestroyRangePosition()->GetValue(), s.DayValue("27 November 1852"));
         },
         true},
        {"entity creation event",
         [](RecordingDocument& d, const Target& t) { d.SetEntityCreateEvent(t.entity, t.eventA, "2 days", false); },
         [](Edits& s) {
             ASSERT_TRUE(s.ada->GetCreateEvent());
             EXPECT_EQ(s.ada->GetCreateEvent()->GetEvent(), s.a);
             // The last argument of the command was false, which counts the offset from the
             // event's end.
             EXPECT_TRUE(s.ada->GetCreateEvent()->GetAddToEnd());
             // Two days after A's end, which is two days after its start.
             EXPECT_EQ(s.ada->GetCreatePosition()->GetValue(), s.DayValue("16 March 2019"));
         },
         true},
        {"entity end event",
         [](RecordingDocument& d, const Target& t) { d.SetEntityDestroyEvent(t.entity, t.eventA, "1 day", true); },
         [](Edits& s) {
             ASSERT_TRUE(s.ada->GetDestroyEvent());
             // With true the offset counts from A's start: 12 March plus one day is 13 March,
             // where counting from its end would give 15 March.
             EXPECT_FALSE(s.ada->GetDestroyEvent()->GetAddToEnd());
             EXPECT_EQ(s.ada->GetDestroyPosition()->GetValue(), s.DayValue("13 March 2019"));
         },
         true},
        {"display settings", [](RecordingDocument& d, const Target&) { d.UpdateDisplaySettings(kLightDisplay); },
         [](Edits& s) { EXPECT_EQ(s.Timeline().GetUIStateValue("DisplaySkin").ValueRef(), "light"); }, false, false},
    };
    return cases;
}

}  // namespace

// Every setter on two events (or one entity) whose list also names nothing: one undo step that
// gives back the document as it was, and a redo that gives back the change. The same command
// on ids that name nothing changes nothing and records nothing.
TEST(DocumentSetters, EachSetterIsOneUndoStepAndSkipsUnknownIds)
{
    for (const SetterCase& c : SetterCases()) {
        SCOPED_TRACE(c.name);
        {
            Edits s;
            ASSERT_TRUE(s.loaded);
            const std::string before = s.Snapshot();
            c.run(s.document, {s.Ids(), s.ada->GetId().ToString(), s.a->GetId().ToString()});
            c.check(s);
            const std::string after = s.Snapshot();
            // Without this, a command that did nothing would pass the undo and redo comparisons
            // below.
            EXPECT_NE(after, before);
            ASSERT_TRUE(s.document.CanUndo());
            s.document.Undo();
            const std::string undone = s.Snapshot();
            // Compared with EXPECT_TRUE because EXPECT_EQ would print both documents in full on a
            // failure.
            EXPECT_TRUE(undone == before) << FirstDifference(undone, before);
            // A single Undo was made above, so anything still undoable means that the command
            // recorded more than one step.
            EXPECT_FALSE(s.document.CanUndo()) << "more than one undo step";
            s.document.Redo();
            const std::string redone = s.Snapshot();
            EXPECT_TRUE(redone == after) << FirstDifference(redone, after);
            if (c.entity) {
                // A lower bound only, because the calls are counted over the command, its undo and
                // its redo together.
                EXPECT_GE(CommandTest::CountCalls(s.document, "SendEntityDetails"), 1);
            }
        }
        // The display settings command is given no ids, so running it again here would make a real
        // change.
        if (c.takesIds) {
            Edits s;
            const std::string before = s.Snapshot();
            // Three kinds of useless entry: a well-formed id that names nothing, a text that is
            // not an id, and the empty piece after the last comma.
            const std::string nothing = Guid::NewGuidString() + ",not an id,";
            // A real event where one is the command's target: only the ids listed name nothing.
            c.run(s.document, {nothing, Guid::NewGuidString(), s.a->GetId().ToString()});
            const std::string unchanged = s.Snapshot();
            EXPECT_TRUE(unchanged == before) << FirstDifference(unchanged, before);
            EXPECT_FALSE(s.document.CanUndo());
            // The page's entity lists are refreshed even so.
            EXPECT_EQ(CommandTest::CountCalls(s.document, "SendEntityDetails"), c.entity ? 1 : 0);
        }
    }
}

// Texts that do not read, a range property or colour the template lacks: nothing changes and
// nothing is recorded, however many events are listed.
TEST(DocumentSetters, TextsThatDoNotReadChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(RecordingDocument&, const std::string&)> run;
    };
    // Some of the lambdas below hold this by reference, so it has to outlive the table.
    const std::string date = SharedIds::kDate.ToString();
    // The cases fail for different reasons. The colour "blue", for instance, differs from the
    // template's "Blue" only in its first letter, so colour names must match exactly, and the
    // first display settings text lacks its closing brace.
    const Case cases[] = {
        {"start", [&](RecordingDocument& d,
                      const std::string& ids) { d.SetSelectedEventsRangeStart(ids, "no date here", date); }},
        {"end", [&](RecordingDocument& d, const std::string& ids) { d.SetSelectedEventsRangeEnd(ids, "soon", date); }},
        {"span",
         [&](RecordingDocument& d, const std::string& ids) { d.SelectedEventsRangeSpanChanged(ids, "a while", date); }},
        {"start on another range property",
         [](RecordingDocument& d, const std::string& ids) {
             d.SetSelectedEventsRangeStart(ids, "1 April 2019", Guid::NewGuidString());
         }},
        {"timestamp on no range property",
         [](RecordingDocument& d, const std::string& ids) { d.SelectedEventsRangePositionChanged(ids, 0, 5, ""); }},
        {"value of no property",
         [](RecordingDocument& d, const std::string& ids) {
             d.SetSelectedEventsPropertyValue(ids, "Draft", Guid::NewGuidString());
         }},
        {"colour the template lacks",
         [](RecordingDocument& d, const std::string& ids) { d.SetSelectedEventsColor(ids, "blue"); }},
        {"parent that is no event",
         [](RecordingDocument& d, const std::string& ids) {
             // The new id names no event, so both listed events must keep having no parent.
             d.SetSelectedEventsParent(ids, Guid::NewGuidString(), true);
         }},
        {"display settings",
         [](RecordingDocument& d, const std::string&) { d.UpdateDisplaySettings("{\"skin\": \"light\""); }},
        {"display settings nested 100,000 deep",
         [](RecordingDocument& d, const std::string&) {
             // The brackets balance, so it is the depth that must be refused here. A reader that
             // recursed without a limit could run out of stack on such a text.
             d.UpdateDisplaySettings("{\"skin\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edits s;
        const std::string before = s.Snapshot();
        // The list holds two real events, so a command that applied its change before finding the
        // bad text would alter the snapshot.
        c.run(s.document, s.Ids());
        const std::string unchanged = s.Snapshot();
        EXPECT_TRUE(unchanged == before) << FirstDifference(unchanged, before);
        EXPECT_FALSE(s.document.CanUndo());
    }
}

// An end before the start leaves the start and gives a zero span, on text and on a timestamp.
TEST(DocumentSetters, EndBeforeStartGivesZeroSpan)
{
    Edits s;
    // Read to the end of the named day this is 2 March, still before the start on 12 March.
    s.document.SetSelectedEventsRangeEnd(s.a->GetId().ToString(), "1 March 2019", SharedIds::kDate.ToString());
    // B takes the same path by timestamp, so the loop below can expect one result for both events.
    s.document.SelectedEventsRangeEndPositionChanged(s.b->GetId().ToString(), s.DayValue("1 January 2000"), 5,
                                                     SharedIds::kDate.ToString());
    for (const OVEvent* event : {s.a, s.b}) {
        EXPECT_EQ(s.Range(event).GetPosition()->GetValue(), s.DayValue("12 March 2019"));
        // The end is pulled up to the start; the start is not moved back to meet the requested
        // end.
        EXPECT_EQ(s.Range(event).GetEndPosition()->GetValue(), s.DayValue("12 March 2019"));
        EXPECT_TRUE(s.Range(event).GetSpan()->IsZero());
    }
}

// A list value that is not yet an option becomes one (undoably) and the page gets the new
// template once, at the end of the command, after the events' update.
TEST(DocumentSetters, UnknownListValueBecomesAnOptionSentAtTheEnd)
{
    Edits s;
    OVProperty* stage = s.Timeline().GetMetaTemplate()->GetProperty(SharedIds::kStage);
    // "Final" is not among the options, whose only entry so far is the one for "Draft".
    s.document.SetSelectedEventsPropertyValue(s.Ids(), "Final", SharedIds::kStage.ToString());
    // Two events got the value but just one option was added, so the second event must reuse what
    // the first one created.
    ASSERT_EQ(stage->GetOptionsList().size(), 2u);
    EXPECT_EQ(stage->GetOptionsList()[1].second, "Final");
    // The id of a new option is made at run time, so it is read back from the list instead of
    // being compared with a constant.
    const std::string finalId = stage->GetOptionsList()[1].first;
    EXPECT_EQ(s.a->GetValue(SharedIds::kStage)->GetValue().ValueRef(), finalId);
    EXPECT_EQ(s.b->GetValue(SharedIds::kStage)->GetValue().ValueRef(), finalId);
    const std::vector<std::string> calls = s.document.Names();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SendTemplate"), 1);
    // A missing SendUpdates is caught as well: find would return the end of the list, which is not
    // before SendTemplate, and the comparison would fail.
    const auto update = std::find(calls.begin(), calls.end(), "SendUpdates");
    const auto sent = std::find(calls.begin(), calls.end(), "SendTemplate");
    EXPECT_LT(update, sent);

    // Undo takes the option away with the values: one step.
    s.document.Undo();
    EXPECT_EQ(stage->GetOptionsList().size(), 1u);
    // The event had no stage before the command, so undo must remove the value object and not just
    // empty it.
    EXPECT_FALSE(s.a->GetValue(SharedIds::kStage));
}

// An empty creation or end date removes the date, and so does one that does not read; setting
// the creation date marks the age suggestion of the template's family.
TEST(DocumentSetters, EntityDatesClearOnEmptyOrUnreadableText)
{
    struct Case {
        const char* text;
        bool kept;
    };
    const Case cases[] = {{"1 May 1980", true}, {"", false}, {"no date here", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Edits s;
        // The suggestion has to be on the timeline before the date is set, or there would be
        // nothing to mark.
        s.Timeline().AddSuggestion("generic_person_age");
        const std::string id = s.ada->GetId().ToString();
        // Both dates are set first, so that the empty and unreadable texts have something to
        // remove.
        s.document.SetEntityCreatePosition(id, "10 December 1815");
        s.document.SetEntityDestroyPosition(id, "27 November 1852");
        EXPECT_TRUE(s.Timeline().IsSuggestionComplete("generic_person_age"));
        // With "1 May 1980" the creation date lies after the 1852 end date until the next line
        // runs, and both dates are still kept.
        s.document.SetEntityCreatePosition(id, c.text);
        s.document.SetEntityDestroyPosition(id, c.text);
        EXPECT_EQ(s.ada->GetCreateRangePosition() != nullptr, c.kept);
        EXPECT_EQ(s.ada->GetDestroyRangePosition() != nullptr, c.kept);
        // The lists the page got last already show the change.
        const Json::Value details = CommandTest::JsonOf(CommandTest::LastText(s.document, "SendEntityDetails"));
        // Ada is the only person in the fixture, so she is entry 0 of the list; her creation text
        // must be empty exactly when the date was removed.
        EXPECT_EQ(details["Person"][0]["createPosition"].asString().empty(), !c.kept);
    }
}

// Undo of new display settings gives back the earlier ones, redo the new ones; the view model
// and the stored state agree each time.
TEST(DocumentSetters, DisplaySettingsUndoAndRedo)
{
    Edits s;
    OVDocumentViewModel* viewModel = s.document.GetViewModel();
    // Taken from the view model rather than from kDefaultDisplay, so the comparison does not
    // depend on how the settings are written out as text.
    const std::string before = viewModel->GetDisplaySettingsJson();
    s.document.UpdateDisplaySettings(kLightDisplay);
    const std::string after = viewModel->GetDisplaySettingsJson();
    EXPECT_EQ(CommandTest::JsonOf(after)["skin"].asString(), "light");
    EXPECT_EQ(s.Timeline().GetUIStateValue("DisplaySkin").ValueRef(), "light");
    s.document.Undo();
    EXPECT_EQ(viewModel->GetDisplaySettingsJson(), before);
    // The view model and the stored state are read separately, since an undo that restored just
    // one of them would leave the two apart.
    EXPECT_EQ(s.Timeline().GetUIStateValue("DisplaySkin").ValueRef(), "dark");
    s.document.Redo();
    EXPECT_EQ(viewModel->GetDisplaySettingsJson(), after);
    // A second round trip shows that the first undo and redo left both sets of settings intact.
    s.document.Undo();
    s.document.Redo();
    EXPECT_EQ(viewModel->GetDisplaySettingsJson(), after);
    EXPECT_EQ(s.Timeline().GetUIStateValue("DisplaySize").GetInt(), 120);
}

// Entity columns and the filter switch are view state: stored with the document, no undo step,
// not a modification.
TEST(DocumentSetters, ColumnsAndFilterAreViewState)
{
    Edits s;
    OVEntity* bo = nullptr;
    {
        auto group = s.document.MakeEventGroup();
        bo = s.Timeline().CreateEntity("Bo", SharedIds::kPersonType);
    }
    // Settled so that creating Bo is not mistaken for a change made by the view commands.
    s.Settle();
    // Kept as a baseline, because view state must leave the count of changes since the last save
    // as it is.
    const int32_t changes = s.document.GetUndoManager()->GetChangesSinceSave();
    const std::string ada = s.ada->GetId().ToString();
    const std::string boId = bo->GetId().ToString();
    // Ids in the first list are stored as true and ids in the second as false. The empty piece
    // between the commas must not become an entry, which the size check below would reveal.
    s.document.SetEntityColumnsState(ada + ",," + boId, "");
    // Names only Bo, so Ada's entry from the call before has to survive: the state is merged, not
    // replaced.
    s.document.SetEntityColumnsState("", boId);
    // Held in a local because columns refers to the map inside it and must not outlive it.
    const FLLibrary::FLData stored = s.Timeline().GetUIStateValue("EntityColumns");
    const FLLibrary::FLData::Map& columns = stored.MapRef();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_TRUE(columns.at(ada).GetBool());
    EXPECT_FALSE(columns.at(boId).GetBool());

    EXPECT_FALSE(s.document.IsFilterVisible());
    s.document.ToggleFilter(true);
    // The switch is checked in two places, the document's answer and the value stored with the
    // timeline.
    EXPECT_TRUE(s.document.IsFilterVisible());
    EXPECT_TRUE(s.Timeline().GetUIStateValue("FilterIsActive").GetBool());
    s.document.ToggleFilter(false);
    EXPECT_FALSE(s.document.IsFilterVisible());

    EXPECT_FALSE(s.document.CanUndo());
    EXPECT_EQ(s.document.GetUndoManager()->GetChangesSinceSave(), changes);
}

// The find state as the window hands it to the page: nothing for "not found"; otherwise the
// three members in byte order, the scroll position as a whole 64-bit number.
TEST(DocumentSetters, FindStateText)
{
    Edits s;
    OVFindState missing;
    missing.found = false;
    // The other members are filled in to show that found alone decides; with it false they must
    // not appear.
    missing.scrollPosition = 12;
    missing.highlightString = "Launch";
    EXPECT_EQ(s.document.GetFindStateJson(missing), "");

    OVFindState event;
    event.found = true;
    // A negative position must come through as a plain number.
    event.scrollPosition = -1;
    event.selectEventId = s.a->GetId();
    event.highlightString = "A \"quoted\" \xC3\xB6";
    // The page is handed Base64, so the text is decoded first. The expected JSON has no spaces and
    // ends in a newline, which is part of the comparison.
    EXPECT_EQ(DecodeBase64(s.document.GetFindStateJson(event)),
              "{\"highlightString\":\"A \\\"quoted\\\" \xC3\xB6\",\"scrollPosition\":-1,\"selectEventId\":\"" +
                  s.a->GetId().ToString() + "\"}\n");

    // No event and no highlight are set here. Both members are still written, as the text of a
    // default Guid and an empty string.
    OVFindState date;
    date.found = true;
    date.scrollPosition = 9007199254740993;  // 2^53 + 1: a double would lose the last digit
    EXPECT_EQ(DecodeBase64(s.document.GetFindStateJson(date)),
              "{\"highlightString\":\"\",\"scrollPosition\":9007199254740993,\"selectEventId\":\"" + Guid().ToString() +
                  "\"}\n");
    // Building the text only reads the document, so it must not record an undo step.
    EXPECT_FALSE(s.document.CanUndo());
}
