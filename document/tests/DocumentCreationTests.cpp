/*
 * Checks what a document does from its creation out of a template through its first edits, undo
 * and redo. A RecordingDocument keeps the calls meant for the page in a list, and the tests decode
 * the base64 JSON of its SendUpdates entries or compare the timeline's own JSON before and after a
 * command. Flushing the event group pushes out pending updates, so tests that care about one
 * command flush and clear the list first. Onboarding progress is read from two places that have to
 * agree: the timeline's suggestions and the OnboardingStepsComplete preference.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVEntityType.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// The names are passed to StandardTemplateXml as they stand and double as the trace text, so a
// failure shows which template it came from.
const char* const kStandardTemplates[] = {
    "Basic", "Daily", "Fiction", "Historical", "Legal", "Number Line", "Project Management", "Screenplay", "Weekly"};

// GoogleTest builds a new fixture object for each test, so preference values set by one test do
// not reach the next. Inside a single test they are shared by every document the test makes, which
// the onboarding tests rely on.
class DocumentCreationTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are constructed and before the test body, so the platform
    // is in place before any document is made.
    void SetUp() override { InstallTestPlatform(); }

    // Gives back a document whose first whole update has already been sent and dropped, so
    // whatever is in calls afterwards comes from the test's own commands. The check is an EXPECT
    // because ASSERT macros can only be used in functions that return void.
    std::unique_ptr<RecordingDocument> MakeDocument(const std::string& templateName)
    {
        auto document = std::make_unique<RecordingDocument>();
        OVDocumentError error;
        EXPECT_TRUE(document->NewFromTemplate(StandardTemplateXml(templateName), error)) << error.message;
        // The flush has to come before the clear: the other way round, the whole first update
        // would land in the list and be taken for the result of the test's first command.
        document->FlushEventGroup();
        document->calls.clear();
        return document;
    }

    // Collects into a set, so comparisons do not depend on the order in which the timeline lists
    // its suggestions.
    static std::set<std::string> CompleteSuggestions(const OVTimeline& timeline)
    {
        std::set<std::string> ids;
        for (const SuggestionItem& item : timeline.GetSuggestions()) {
            if (item.complete)
                ids.insert(item.id);
        }
        return ids;
    }

    // Serves as a snapshot: equal text before and after a command is how the tests show that
    // nothing in the serialized timeline changed.
    static std::string TimelineJson(const OVTimeline& timeline) { return timeline.ToJson("").toStyledString(); }

    // The root event record of the update with this id; null when the update has none.
    static const Json::Value* FindEventRecord(const Json::Value& update, const std::string& id)
    {
        // Only the top level is searched, so an event nested under childUpdates is not found. The
        // returned pointer refers into the update, which must outlive it and stay unmodified.
        for (const Json::Value& record : update["eventUpdates"]) {
            if (record["id"].asString() == id)
                return &record;
        }
        return nullptr;
    }

    // The type is dereferenced without a null check, so the name must exist in the timeline's
    // template.
    static std::string TypeId(const OVTimeline& timeline, const std::string& name)
    {
        return timeline.GetMetaTemplate()->GetEntityTypeByName(name)->GetId().ToString();
    }

    TestPreferences preferences;
};

// Creation alone must leave a clean state: no error code, nothing to undo and no modified mark,
// even though the timeline and its view model have just been filled.
TEST_F(DocumentCreationTest, EveryStandardTemplateCreatesAnUnmodifiedDocument)
{
    for (const char* name : kStandardTemplates) {
        SCOPED_TRACE(name);
        RecordingDocument document;
        OVDocumentError error;
        // A failed ASSERT leaves the whole test, not just this round of the loop, so the templates
        // after a failing one are not tried.
        ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml(name), error)) << error.message;
        EXPECT_EQ(error.code, 0);
        ASSERT_NE(document.GetTimeline(), nullptr);
        ASSERT_NE(document.GetViewModel(), nullptr);
        ASSERT_NE(document.GetSyncManager(), nullptr);
        EXPECT_FALSE(document.IsModified());
        EXPECT_FALSE(document.CanUndo());
        // The window's first flush carries the whole document.
        document.FlushEventGroup();
        ASSERT_FALSE(document.calls.empty());
        EXPECT_EQ(document.calls.front().name, "SendUpdates");
    }
}

TEST_F(DocumentCreationTest, FirstUpdateCarriesTheTemplatesFirstViewSettings)
{
    // The preferences must be set before the document is created, since the first update is
    // expected to carry them: the skin goes in as "Light" and arrives as "light", the size stays
    // 120.
    preferences.values["DefaultSkin"] = FLLibrary::FLData("Light");
    preferences.values["DefaultFontSize"] = FLLibrary::FLData(120);
    RecordingDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
    document.FlushEventGroup();
    ASSERT_FALSE(document.calls.empty());
    ASSERT_EQ(document.calls.front().name, "SendUpdates");
    Json::Value update;
    ASSERT_TRUE(ParseJson(DecodeBase64(document.calls.front().text), update));
    const Json::Value& display = update["displayTemplate"];
    EXPECT_EQ(display["skin"].asString(), "light");
    EXPECT_EQ(display["size"].asInt(), 120);
    EXPECT_EQ(display["scrollingBehaviour"].asString(), "bounce");
    // The columns of the template's own layout, in its order; "Lane" names no property or role of
    // this template and is left out.
    std::vector<std::string> left;
    for (const Json::Value& column : display["moreInfoLeftColumn"])
        left.push_back(column["name"].asString());
    // Comparing vectors checks the order of the columns as well as their names.
    EXPECT_EQ(left, (std::vector<std::string>{"Summary", "Person"}));
    // A later flush without display changes does not send them again.
    document.calls.clear();
    // AddEvent sends its update without an explicit flush, so the front of the cleared list is
    // already the delta for this event.
    ASSERT_NE(document.AddEvent("One", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
    ASSERT_TRUE(ParseJson(DecodeBase64(document.calls.front().text), update));
    EXPECT_FALSE(update.isMember("displayTemplate"));
}

// A failed creation must leave an empty document: no timeline, no view model, no preference
// written and nothing to send on a flush. One case fails as XML, the other is readable XML that
// lacks a required part.
TEST_F(DocumentCreationTest, UnusableTemplateFailsWithTheReadersRecord)
{
    struct Case {
        const char* name;
        std::string text;
    };
    std::string withoutRange = StandardTemplateXml("Basic");
    const size_t begin = withoutRange.find("<RangeProperties>");
    const size_t end = withoutRange.find("</RangeProperties>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // find returns where the closing tag starts, so its length is added to remove the tag too.
    // With begin at 100, end at 150 and an 18-character tag, 68 characters go and the text stays
    // well formed.
    withoutRange.erase(begin, end + std::string("</RangeProperties>").size() - begin);
    const Case cases[] = {{"not XML", "<Template><Name>"}, {"no range property", withoutRange}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDocument document;
        OVDocumentError error;
        EXPECT_FALSE(document.NewFromTemplate(c.text, error));
        EXPECT_NE(error.code, 0);
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(document.GetTimeline(), nullptr);
        EXPECT_EQ(document.GetViewModel(), nullptr);
        EXPECT_TRUE(preferences.values.empty());
        // Flushing a document without a timeline has to be harmless and must not produce a call.
        document.FlushEventGroup();
        EXPECT_TRUE(document.calls.empty());
    }
}

// A document whose timeline is replaced (a template, a reader): undo and redo must never run an
// action recorded on the timeline that is gone.
TEST_F(DocumentCreationTest, ReplacingTheTimelineLeavesNothingToUndoIntoTheOldOne)
{
    // The using declaration makes ReplaceTimeline public here, so the test can call it directly
    // with null, a case NewFromTemplate does not offer.
    class ReplacingDocument : public RecordingDocument {
    public:
        using OVDocument::ReplaceTimeline;
    };
    struct Case {
        const char* name;
        bool undoFirst;  // the edit waits on the redo side
        bool fromTemplate;
    };
    const Case cases[] = {
        {"new from template, undo side", false, true},
        {"new from template, redo side", true, true},
        {"replaced by no timeline, undo side", false, false},
        {"replaced by no timeline, redo side", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacingDocument document;
        OVDocumentError error;
        ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error));
        document.FlushEventGroup();
        OVEvent* event = document.AddEvent("E1", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
        ASSERT_NE(event, nullptr);
        // There are now two steps on the history, the add and the retitle. Undoing one moves the
        // retitle to the redo side and leaves the add on the undo side, so CanUndo holds in every
        // case and the redo cases start with both sides filled.
        document.SetSelectedEventsTitle(event->GetId().ToString(), "E2");
        if (c.undoFirst)
            document.Undo();
        ASSERT_TRUE(document.CanUndo());

        if (c.fromTemplate) {
            ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error));
            EXPECT_TRUE(document.GetTimeline()->GetEvents().empty());
        } else {
            document.ReplaceTimeline(nullptr);
        }
        // Both sides must be emptied by the replacement itself, since actions recorded earlier
        // refer to events owned by the old timeline.
        EXPECT_FALSE(document.CanUndo());
        EXPECT_FALSE(document.CanRedo());
        // Under the sanitizers these would read the freed events if any action were left.
        document.Undo();
        document.Redo();
        document.Undo();
        if (c.fromTemplate) {
            // The new timeline records its own history.
            ASSERT_NE(document.AddEvent("New", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
            document.Undo();
            EXPECT_TRUE(document.GetTimeline()->GetEvents().empty());
            document.Redo();
            // One undo followed by one redo brings back exactly the new event, which shows that
            // nothing from the old history was mixed in.
            EXPECT_EQ(document.GetTimeline()->GetEvents().size(), 1u);
        }
    }
}

// A template that does not read changes nothing of a document that already holds a timeline.
TEST_F(DocumentCreationTest, UnusableTemplateLeavesTheTimelineAndItsHistory)
{
    std::string withoutRange = StandardTemplateXml("Basic");
    const size_t begin = withoutRange.find("<RangeProperties>");
    const size_t end = withoutRange.find("</RangeProperties>");
    ASSERT_NE(end, std::string::npos);
    withoutRange.erase(begin, end + std::string("</RangeProperties>").size() - begin);
    const std::pair<const char*, std::string> cases[] = {
        {"empty text", ""}, {"not XML", "<Template><Name>"}, {"no range property", withoutRange}};
    // Each round makes its own document, because the undo at the end of the round uses up the
    // history.
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        auto document = MakeDocument("Basic");
        ASSERT_NE(document->AddEvent("Kept", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
        // The raw pointers are kept to compare identity: a failed read must leave the same objects
        // in place, not equal copies. The pointer checks therefore come before the old pointer is
        // used again.
        OVTimeline* timeline = document->GetTimeline();
        OVDocumentViewModel* viewModel = document->GetViewModel();
        const std::string before = TimelineJson(*timeline);
        document->calls.clear();

        OVDocumentError error;
        EXPECT_FALSE(document->NewFromTemplate(text, error));
        EXPECT_NE(error.code, 0);
        EXPECT_EQ(document->GetTimeline(), timeline);
        EXPECT_EQ(document->GetViewModel(), viewModel);
        EXPECT_EQ(TimelineJson(*timeline), before);
        // A flush would bring out any update the failed creation had left pending, so the empty
        // list afterwards covers delayed calls as well.
        document->FlushEventGroup();
        EXPECT_TRUE(document->calls.empty());
        // The history still belongs to the timeline, and undo still reaches the event.
        ASSERT_TRUE(document->CanUndo());
        document->Undo();
        EXPECT_TRUE(timeline->GetEvents().empty());
    }
}

// A page that starts again holds nothing: the rebuilt view model's next update is the whole
// timeline again, with the view's type and calendar and the selection.
TEST_F(DocumentCreationTest, RebuiltViewModelSendsTheWholeTimelineAgain)
{
    auto document = MakeDocument("Basic");
    OVEvent* parent = document->AddEvent("Parent", "Blue", "", false, "1 Jan 2000", "3 days", "{}");
    ASSERT_NE(parent, nullptr);
    OVEvent* child = document->AddEvent("Child", "Red", parent->GetId().ToString(), false, "2 Jan 2000", "1 day", "{}");
    ASSERT_NE(child, nullptr);
    // Sends the updates for the two adds and drops them, so the front of the list below can only
    // come from the rebuilt view model.
    document->FlushEventGroup();
    document->calls.clear();

    document->RebuildViewModel();
    document->FlushEventGroup();
    ASSERT_FALSE(document->calls.empty());
    ASSERT_EQ(document->calls.front().name, "SendUpdates");
    Json::Value update;
    ASSERT_TRUE(ParseJson(DecodeBase64(document->calls.front().text), update));
    EXPECT_EQ(update["timelineType"].asString(), "date");
    EXPECT_TRUE(update["calendar"].isObject());
    // Every event of the timeline, at its place in the tree, with its title.
    std::map<std::string, std::string> titles;
    // Walks the tree with a stack instead of recursion. The order of visits does not matter
    // because titles is keyed by id. The entries point into update, so update must not change
    // during the walk.
    std::vector<const Json::Value*> pending = {&update["eventUpdates"]};
    while (!pending.empty()) {
        // The reference is bound to the JSON value and not to the vector slot, so it stays valid
        // after pop_back and the later push_back calls.
        const Json::Value& records = *pending.back();
        pending.pop_back();
        for (const Json::Value& record : records) {
            titles[record["id"].asString()] = record["title"].asString();
            if (record.isMember("childUpdates"))
                pending.push_back(&record["childUpdates"]);
        }
    }
    std::map<std::string, std::string> held;
    for (const OVEvent* event : document->GetTimeline()->GetAllEvents(false))
        held[event->GetId().ToString()] = event->GetTitle();
    EXPECT_EQ(titles, held);
    // Guards the comparison above: two empty maps would also be equal, so the count shows that
    // both Parent and Child were really compared.
    EXPECT_EQ(held.size(), 2u);
    // The child was added last and adding selects the new event, so it is the one selection the
    // rebuilt view model has to report.
    ASSERT_EQ(update["selectedEvents"].size(), 1u);
    EXPECT_EQ(update["selectedEvents"][0].asString(), child->GetId().ToString());
}

TEST_F(DocumentCreationTest, OnboardingSuggestionsUntilEveryStepIsDone)
{
    auto document = MakeDocument("Basic");
    const OVTimeline& timeline = *document->GetTimeline();
    std::vector<std::string> ids;
    for (const SuggestionItem& item : timeline.GetSuggestions())
        ids.push_back(item.id);
    // The suggestions must be the template's onboarding tasks in the same order, completed ones
    // included.
    EXPECT_EQ(ids, timeline.GetMetaTemplate()->GetOnboardingTasks());
    // Of the four create ids only the one this template holds is marked, here and in the list.
    EXPECT_EQ(CompleteSuggestions(timeline), (std::set<std::string>{"generic_create_timeline"}));
    EXPECT_EQ(preferences.values["OnboardingStepsComplete"].GetValue(), "generic_create_timeline");
    EXPECT_FALSE(document->IsModified());

    // Once every step of the template is done, a new timeline gets no suggestions at all.
    preferences.values["OnboardingStepsComplete"] =
        FLLibrary::FLData(JoinStrings(timeline.GetMetaTemplate()->GetOnboardingTasks(), ","));
    // Taken after the preference has been filled with all tasks of the template, to show below
    // that creating another document does not rewrite the list.
    const std::string before = preferences.values["OnboardingStepsComplete"].GetValue();
    auto done = MakeDocument("Basic");
    EXPECT_TRUE(done->GetTimeline()->GetSuggestions().empty());
    EXPECT_EQ(preferences.values["OnboardingStepsComplete"].GetValue(), before);
}

TEST_F(DocumentCreationTest, MarkingSuggestionsKeepsTheListAndTheModifiedState)
{
    auto document = MakeDocument("Basic");
    // None of these ids brings a change: the first is already complete and the other two are not
    // added to the stored list. The document therefore stays unmodified.
    document->MarkSuggestions("generic_create_timeline, pm_add_event,unknown");
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(preferences.values["OnboardingStepsComplete"].GetValue(), "generic_create_timeline");

    // The space before the id and the empty piece after the comma must both disappear: the stored
    // list grows by ",generic_add_person" and nothing else.
    document->MarkSuggestions(" generic_add_person ,");
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(preferences.values["OnboardingStepsComplete"].GetValue(), "generic_create_timeline,generic_add_person");
    EXPECT_EQ(CompleteSuggestions(*document->GetTimeline()),
              (std::set<std::string>{"generic_create_timeline", "generic_add_person"}));
    // A suggestion change travels in the next update.
    EXPECT_EQ(document->Names(), (std::vector<std::string>{"SendUpdates", "SendInspectorData"}));
}

TEST_F(DocumentCreationTest, AddEventSelectsOnlyTheNewEventAndMarksTheAddIds)
{
    auto document = MakeDocument("Basic");
    OVEvent* first = document->AddEvent("First", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    ASSERT_NE(first, nullptr);
    OVEvent* second = document->AddEvent("Second", "Blue", "", false, "3 Jan 2000", "2 days", "{}");
    ASSERT_NE(second, nullptr);
    // Adding the second event replaces the selection instead of extending it, so First is no
    // longer selected.
    EXPECT_EQ(document->GetViewModel()->GetSelectedEventIds(), (std::vector<Guid>{second->GetId()}));
    EXPECT_EQ(CompleteSuggestions(*document->GetTimeline()),
              (std::set<std::string>{"generic_create_timeline", "generic_add_event"}));
    EXPECT_EQ(document->GetTimeline()->GetEvents().size(), 2u);
}

TEST_F(DocumentCreationTest, AddEventWithUnreadableInputChangesNothing)
{
    struct Case {
        const char* name;
        const char* start;
        const char* relationships;
    };
    // Each case breaks one argument and keeps the other readable, so the refusal can be traced to
    // that argument. The first relationships text is JSON cut off in the middle.
    const Case cases[] = {
        {"relationships not JSON", "1 Jan 2000", "{\"a\": ["},
        {"start not a date", "the day after never", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = MakeDocument("Basic");
        OVEvent* kept = document->AddEvent("Kept", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
        ASSERT_NE(kept, nullptr);
        // The mark is undone so that a failed add marking it again would show.
        document->GetTimeline()->SetSuggestionComplete("generic_add_event", false);
        // The snapshots are taken after the mark has been reset and before the call list is
        // cleared, so neither the reset nor the first add can be mistaken for an effect of the
        // failed add.
        const std::string before = TimelineJson(*document->GetTimeline());
        const std::string steps = preferences.values["OnboardingStepsComplete"].GetValue();
        document->calls.clear();

        EXPECT_EQ(document->AddEvent("New", "Blue", "", false, c.start, "1 day", c.relationships), nullptr);
        EXPECT_EQ(TimelineJson(*document->GetTimeline()), before);
        // The event added earlier stays selected; a failed add must not clear the selection or
        // move it.
        EXPECT_EQ(document->GetViewModel()->GetSelectedEventIds(), (std::vector<Guid>{kept->GetId()}));
        EXPECT_EQ(preferences.values["OnboardingStepsComplete"].GetValue(), steps);
        EXPECT_TRUE(document->calls.empty());
    }
}

TEST_F(DocumentCreationTest, AddEntityMarksSuggestionsByItsTypeName)
{
    struct Case {
        const char* templateName;
        const char* typeName;
        // Only the ids that adding the entity should newly complete, not those already marked when
        // the document was created. An empty set means that the type marks nothing.
        std::set<std::string> marked;
    };
    // The same type name can mark different ids depending on the template: Character gives
    // fiction_add_character in Fiction and screenplay_add_character in Screenplay.
    const Case cases[] = {
        {"Project Management", "Project", {"pm_create_project"}},
        {"Project Management", "Employee", {"pm_add_employee"}},
        {"Basic", "Person", {"generic_add_person"}},
        {"Basic", "Category", {}},
        {"Fiction", "Character", {"fiction_add_character"}},
        // The second id of the list follows ", ".
        {"Screenplay", "Character", {"screenplay_add_character"}},
        {"Screenplay", "Place", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templateName) + " " + c.typeName);
        auto document = MakeDocument(c.templateName);
        const OVTimeline& timeline = *document->GetTimeline();
        // Starts from what creation itself has marked, so the exact comparison below also catches
        // an id that was marked by mistake.
        std::set<std::string> expected = CompleteSuggestions(timeline);
        expected.insert(c.marked.begin(), c.marked.end());

        document->AddEntity("Ann", TypeId(timeline, c.typeName), false, "", "-1", "", false, "");
        // The new entity is found again by its name, which is unique here because each case has
        // its own document.
        const OVEntity* entity = timeline.FindEntityByName("Ann");
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetEntityType()->GetName(), c.typeName);
        EXPECT_EQ(CompleteSuggestions(timeline), expected);
    }
}

TEST_F(DocumentCreationTest, AddEntityWithATakenNameCreatesNothing)
{
    auto document = MakeDocument("Basic");
    const OVTimeline& timeline = *document->GetTimeline();
    document->AddEntity("Ann", TypeId(timeline, "Person"), false, "", "", "", false, "");
    ASSERT_EQ(timeline.GetEntities().size(), 1u);
    const std::string before = TimelineJson(timeline);
    document->calls.clear();

    // The type differs from the first Ann's and a creation date is given, so the refusal rests on
    // the name alone, across types.
    document->AddEntity("Ann", TypeId(timeline, "Category"), false, "", "", "", false, "1 Jan 2000");
    EXPECT_EQ(timeline.GetEntities().size(), 1u);
    EXPECT_EQ(TimelineJson(timeline), before);
    EXPECT_TRUE(document->calls.empty());
    // This undo must reach the first, successful add. Had the refused add left a step, the undo
    // would have used that one up and Ann would still be there.
    document->Undo();
    EXPECT_TRUE(timeline.GetEntities().empty()) << "the failed add recorded an undo step of its own";
}

TEST_F(DocumentCreationTest, AddEntityAssignsTheSelectionAndTakesACreationDate)
{
    auto document = MakeDocument("Basic");
    const OVTimeline& timeline = *document->GetTimeline();
    OVEvent* event = document->AddEvent("Meeting", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    ASSERT_NE(event, nullptr);
    document->FlushEventGroup();
    const OVEntityType* person = timeline.GetMetaTemplate()->GetEntityTypeByName("Person");
    // Takes the first role in the map without checking for an empty one, so the type must have at
    // least one role.
    const std::string roleId = person->GetRoles().begin()->second->GetId().ToString();

    // The event added above is still selected, so it receives the relationship to Ann in this
    // role.
    document->AddEntity("Ann", person->GetId().ToString(), true, roleId, "", "", false, "3 Feb 1990");
    const OVEntity* ann = timeline.FindEntityByName("Ann");
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(event->GetRelationships().size(), 1u);
    EXPECT_NE(ann->GetCreateRangePosition(), nullptr);
    // The relationship's own marks and the type's mark both land.
    EXPECT_TRUE(CompleteSuggestions(timeline).count("generic_assign_person"));
    EXPECT_TRUE(CompleteSuggestions(timeline).count("generic_add_person"));
}

TEST_F(DocumentCreationTest, CommandsInOneGroupAreOneUndoStep)
{
    auto document = MakeDocument("Basic");
    const OVTimeline& timeline = *document->GetTimeline();
    const std::string before = TimelineJson(timeline);
    {
        // The group lives only inside these braces. Its destruction at the closing brace ends the
        // grouping, so the checks have to come after the scope.
        auto group = document->MakeEventGroup();
        ASSERT_NE(document->AddEvent("One", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
        document->AddEntity("Ann", TypeId(timeline, "Person"), false, "", "", "", false, "");
        document->AddBookmark("Mark", 946684800, 3600);
    }
    EXPECT_EQ(timeline.GetEvents().size(), 1u);
    EXPECT_EQ(timeline.GetEntities().size(), 1u);
    // Three commands lead to one call of each kind, not to a set of calls for each command.
    EXPECT_EQ(document->Names(), (std::vector<std::string>{"SendUpdates", "SendInspectorData", "SendEntityDetails"}));
    // A single undo must take back the whole group. CanUndo is false afterwards, so no command
    // recorded a step of its own.
    document->Undo();
    EXPECT_FALSE(document->CanUndo());
    EXPECT_TRUE(timeline.GetEvents().empty());
    EXPECT_TRUE(timeline.GetEntities().empty());
}

TEST_F(DocumentCreationTest, EmbeddingMovesTheSelectionUnderANewParentAtTheFirstSelectedStart)
{
    auto document = MakeDocument("Basic");
    OVTimeline& timeline = *document->GetTimeline();
    // Embedding with nothing selected returns null and creates no parent. It is tried on a new
    // document and again after the selection has been set to empty explicitly.
    EXPECT_EQ(document->EmbedSelectedEventsInNewParentEvent("Parent", "Blue", ""), nullptr);
    document->SelectionChanged("");
    document->FlushEventGroup();
    EXPECT_EQ(document->EmbedSelectedEventsInNewParentEvent("Parent", "Blue", ""), nullptr);
    EXPECT_TRUE(timeline.GetEvents().empty());

    OVEvent* later = document->AddEvent("Later", "Blue", "", false, "10 Mar 2000", "1 day", "{}");
    OVEvent* earlier = document->AddEvent("Earlier", "Blue", "", false, "2 Mar 2000", "1 day", "{}");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(earlier, nullptr);
    // Adding Earlier had selected it, so the selection is moved back to Later alone. The parent
    // must then start on 10 March and not on 2 March, the earliest start in the timeline.
    document->SelectionChanged(later->GetId().ToString());
    document->FlushEventGroup();
    document->calls.clear();

    OVEvent* parent = document->EmbedSelectedEventsInNewParentEvent("Parent", "Blue", "");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(later->GetParent(), parent);
    EXPECT_EQ(earlier->GetParent(), nullptr);
    // The two starts are compared as text formatted by the view's range property, since the
    // positions are separate objects behind pointers.
    OVRangeProperty* range = document->GetViewModel()->GetRangeProperty();
    EXPECT_EQ(range->FormatPosition(*parent->GetRangeValue(range->GetId())->GetPosition()),
              range->FormatPosition(*later->GetRangeValue(range->GetId())->GetPosition()));
    EXPECT_EQ(document->GetViewModel()->GetSelectedEventIds(), (std::vector<Guid>{parent->GetId()}));
    // One step: undo takes the parent away and puts the event back at the root.
    document->Undo();
    EXPECT_EQ(timeline.GetEvent(later->GetId())->GetParent(), nullptr);
    // Later and Earlier are both at the root again; a parent left behind would make three.
    EXPECT_EQ(timeline.GetEvents().size(), 2u);
}

// The road of the first edits as the page sees it: one whole update, then one delta per command.
TEST_F(DocumentCreationTest, AddRetitleUndoSendsThreeDeltasAndUndoRestoresTheJson)
{
    // Made directly and not with MakeDocument, which would drop the first whole update that this
    // test counts.
    RecordingDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error));
    document.FlushEventGroup();

    OVEvent* event = document.AddEvent("Draft", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    ASSERT_NE(event, nullptr);
    const std::string afterAdd = TimelineJson(*document.GetTimeline());
    document.SetSelectedEventsTitle(event->GetId().ToString(), "Final");
    EXPECT_NE(TimelineJson(*document.GetTimeline()), afterAdd);
    document.Undo();
    EXPECT_EQ(TimelineJson(*document.GetTimeline()), afterAdd);

    std::vector<Json::Value> updates;
    std::string pushed;
    for (const RecordingDocument::Call& call : document.calls) {
        // Other calls, such as inspector data, are recorded in the same list and skipped here.
        if (call.name != "SendUpdates")
            continue;
        // One base64 text per line. The script splits on the line break and drops the empty piece
        // after the last one.
        pushed += call.text + "\n";
        Json::Value update;
        ASSERT_TRUE(ParseJson(DecodeBase64(call.text), update));
        EXPECT_EQ(update["_class"].asString(), "OVTimelineUpdates");
        updates.push_back(update);
    }
    // One whole update from the flush, then one each for the add, the retitle and the undo.
    ASSERT_EQ(updates.size(), 4u);
    const std::string id = event->GetId().ToString();
    const char* const titles[] = {"Draft", "Final", "Draft"};
    // Update 0 was sent before the event existed, so the loop starts at 1 and titles is shifted by
    // one: update 1 has "Draft", update 2 "Final" and update 3 "Draft" again.
    for (size_t i = 1; i < updates.size(); ++i) {
        SCOPED_TRACE(i);
        const Json::Value* record = FindEventRecord(updates[i], id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ((*record)["title"].asString(), titles[i - 1]);
    }
    // The page's own reading of the same texts: base64 to UTF-8, then JSON.parse.
    const char* const script = R"(
  const lines = require('fs').readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean);
  for (const line of lines) {
    const update = JSON.parse(Buffer.from(line, 'base64').toString('utf8'));
    const record = update.eventUpdates.find(e => e.id === process.env.ORVEL_EVENT_ID);
    console.log(update._class + ' ' + (record ? record.title : '-'));
  })";
    ::setenv("ORVEL_EVENT_ID", id.c_str(), 1);
    // The script takes the event id from the environment, so the variable must be set before Node
    // starts. The first line ends in "-" because the whole update holds no record with that id.
    EXPECT_EQ(RunNode(script, pushed),
              "OVTimelineUpdates -\nOVTimelineUpdates Draft\nOVTimelineUpdates Final\nOVTimelineUpdates Draft\n");
}

}  // namespace
