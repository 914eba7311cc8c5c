/*
 * Exercises the document's commands for to-dos, suggestions and filters. Tests start from a
 * Notifications object, which fills a timeline and saves it so that a later modified mark can only
 * come from the command under test. They then run a command and look at the timeline, the modified
 * mark and, for to-dos, the JSON pushed to the page. The filter test also walks back through undo
 * to show that each command is a single step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "model/OVFilter.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Three to-dos and two suggestions, saved: nothing modified, nothing to undo.
struct Notifications : CommandTest::LoadedDocument {
    // Saving comes after the items are added and settled, because adding them is itself a change.
    // The recorded calls are cleared last, so neither filling nor saving leaves pushes behind.
    Notifications()
    {
        Timeline().AddTodo("first");
        Timeline().AddTodo("second");
        Timeline().AddTodo("third");
        Timeline().AddSuggestion("pm_add_event");
        Timeline().AddSuggestion("generic_assign_person");
        Settle();
        OVDocumentError error;
        // A new Guid in the file name gives each instance its own file, so cases do not overwrite
        // one another.
        const std::string path = gPlatformServices->GetCachePath("saved") + "/" + Guid::NewGuidString() + ".orvelzip";
        document.SetPath(path);
        EXPECT_EQ(document.Save(error), 0) << error.message;
        document.calls.clear();
        EXPECT_FALSE(document.IsModified());
    }
    // Looks up by current position, so the same index can name another to-do after a move or
    // delete; at() throws when the index is out of range.
    std::string Id(size_t index) { return Timeline().GetTodos().at(index)->GetId(); }
    // Marks completed items with " (done)", so one list of strings checks text, order and state
    // together. SentTexts uses the same form, which lets both be compared with one expected value.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& todo : Timeline().GetTodos())
            texts.push_back(todo->GetText() + (todo->GetComplete() ? " (done)" : ""));
        return texts;
    }
    // The to-do texts of the last update the page received.
    std::vector<std::string> SentTexts()
    {
        // The push waits for a flush, so this must run before the last SendUpdates is looked up.
        document.FlushEventGroup();
        std::vector<std::string> texts;
        const Json::Value update = CommandTest::JsonOf(CommandTest::LastText(document, "SendUpdates"));
        for (const Json::Value& todo : update["todos"])
            texts.push_back(todo["text"].asString() + (todo["complete"].asBool() ? " (done)" : ""));
        return texts;
    }
};

TEST(DocumentTodos, EachCommandChangesTheListMarksModifiedAndReachesThePage)
{
    struct Case {
        const char* name;
        void (*run)(Notifications&);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"add", [](Notifications& n) { n.document.AddTodo("fourth"); }, {"first", "second", "third", "fourth"}},
        {"edit", [](Notifications& n) { n.document.EditTodo(n.Id(1), "2nd"); }, {"first", "2nd", "third"}},
        {"mark", [](Notifications& n) { n.document.MarkTodo(n.Id(2), true); }, {"first", "second", "third (done)"}},
        {"move", [](Notifications& n) { n.document.MoveTodo(n.Id(0), 2); }, {"second", "third", "first"}},
        {"delete one", [](Notifications& n) { n.document.DeleteTodo(n.Id(1)); }, {"first", "third"}},
        {"delete two", [](Notifications& n) { n.document.DeleteTodo(n.Id(0) + "," + n.Id(2)); }, {"second"}},
        // An id that names nothing still counts as an edit.
        {"unknown id",
         [](Notifications& n) { n.document.DeleteTodo(Guid::NewGuidString()); },
         {"first", "second", "third"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Notifications n;
        c.run(n);
        EXPECT_EQ(n.Texts(), c.expected);
        // Compares the page's copy as well, which would differ if a command changed the timeline
        // without marking it for sending.
        EXPECT_EQ(n.SentTexts(), c.expected);
        EXPECT_TRUE(n.document.IsModified());
    }
}

TEST(DocumentTodos, ANewTodoIsLastAndOpenWithANewId)
{
    Notifications n;
    n.document.AddTodo("fourth");
    const auto& added = *n.Timeline().GetTodos().back();
    EXPECT_EQ(added.GetText(), "fourth");
    EXPECT_FALSE(added.GetComplete());
    EXPECT_FALSE(Guid(added.GetId()).IsNull());
    EXPECT_NE(added.GetId(), n.Id(0));
}

// Unlike to-dos, suggestions count as edited only if something was removed: unknown ids and an
// empty string leave the document unmodified.
TEST(DocumentTodos, DeletingSuggestionsMarksModifiedOnlyWhenOneWent)
{
    struct Case {
        const char* ids;
        bool modified;
        size_t removed;
    };
    const Case cases[] = {
        {"no_such_suggestion", false, 0},
        {"", false, 0},
        {"no_such_suggestion, generic_assign_person", true, 1},
        {"pm_add_event,generic_assign_person", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        Notifications n;
        // The expected count is relative to this, so it holds whatever number of suggestions the
        // timeline starts with.
        const size_t before = n.Timeline().GetSuggestions().size();
        n.document.DeleteSuggestions(c.ids);
        n.document.FlushEventGroup();
        EXPECT_EQ(n.document.IsModified(), c.modified);
        EXPECT_EQ(n.Timeline().GetSuggestions().size(), before - c.removed);
    }
}

TEST(DocumentTodos, FilterCommandsEditTheCurrentAndSavedFiltersUndoably)
{
    Notifications n;
    n.document.AddFilterItem("AND NOT", "title", "draft");
    ASSERT_NE(n.Timeline().GetCurrentFilter(), nullptr);
    // A copy of the conditions, so the id is still available for the removal below.
    const std::vector<OVFilterConditionRecord> items = n.Timeline().GetCurrentFilter()->GetConditionItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].negation, "NOT");
    EXPECT_EQ(items[0].key, "title");
    EXPECT_EQ(items[0].value, "draft");
    n.document.SaveFilterWithName("Not drafts");
    EXPECT_EQ(n.document.GetSavedFilters(), std::vector<std::string>{"Not drafts"});
    n.document.RemoveFilterItemWithId(items[0].id.ToString());
    // No filter and a filter without conditions both count as unfiltered, so either is accepted.
    EXPECT_TRUE(n.Timeline().GetCurrentFilter() == nullptr ||
                n.Timeline().GetCurrentFilter()->GetConditionItems().empty());
    n.document.DeleteSavedFilter("Not drafts");
    EXPECT_TRUE(n.document.GetSavedFilters().empty());
    // Each was one step: four undos give back the filter as it was before the first.
    for (int i = 0; i < 3; ++i)
        n.document.Undo();
    // The commands were add, save, remove and delete. Three undos reverse the last three, which
    // brings the "draft" condition back; the fourth takes away the addition itself.
    EXPECT_EQ(n.Timeline().GetCurrentFilter()->GetConditionItems().size(), 1u);
    n.document.Undo();
    EXPECT_TRUE(n.Timeline().GetCurrentFilter() == nullptr ||
                n.Timeline().GetCurrentFilter()->GetConditionItems().empty());
}

}  // namespace
