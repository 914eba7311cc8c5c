/*
 * Drives a timeline through its filter bar, saved filters and find-and-replace, and checks the
 * text, match results, names and tags that come out. Most tests build a LoadedFilterTimeline,
 * which joins a timeline to an undo manager, fill it through Add, and wrap edits in Command so
 * that one Undo takes back one edit. Results are read back from the timeline after each edit,
 * because edits may replace the current filter object. The last test goes through JSON instead: it
 * reads a timeline, writes it, and reads the result again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/UndoManager.h"
#include "model/tests/FilterTestSupport.h"
#include "timeline/OVTimeline.h"

namespace {

// A loaded timeline on the filter test template, recording into `undo`; each command runs in
// one undo group, as the document runs it.
struct LoadedFilterTimeline {
    // Recording is turned on in the timeline and in the manager before the two are joined, so the
    // edits that tests make afterwards can be undone.
    LoadedFilterTimeline()
    {
        timeline.SetMetaTemplate(std::shared_ptr<OVTemplate>(FilterTest::LoadFilterTemplate()));
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    // Adds a one-day event and gives it the tags. The timeline's own tag list takes a tag only
    // when its canonical form is the same spelling: with "Open" already listed, a later "open"
    // goes on the event but not into the list.
    OVEvent* Add(const std::string& title, const std::vector<std::string>& tags = {})
    {
        OVEvent* event =
            timeline.AddEvent(title, "Red", Guid(), false, "1 January 1914", "1 day", Json::Value(Json::objectValue),
                              timeline.GetMetaTemplate()->GetRangeProperty(RangeTest::kDateId), false);
        for (const std::string& tag : tags) {
            event->AddTag(tag);
            if (timeline.GetCanonicalTag(tag) == tag) {
                timeline.AddTag(tag);
            }
        }
        return event;
    }
    // Whatever the callback does lands in one group, so a test can count undo steps by counting
    // calls to this.
    void Command(const std::function<void()>& run)
    {
        undo.BeginGroup("Command");
        run();
        undo.EndGroup();
    }
    // Gives a placeholder when there is no current filter, so a comparison fails with readable
    // text rather than dereferencing null.
    std::string CurrentText() const
    {
        const OVFilter* current = timeline.GetCurrentFilter();
        return current ? current->GetConditions() : "(none)";
    }
    // The current filter's match result for each event, in the order given.
    std::vector<int32_t> Matches(const std::vector<OVEvent*>& events) const
    {
        // Needs a current filter, as the pointer is used unchecked. In the expectations below, 2
        // is the result for an event that meets the conditions and 0 for one that does not.
        std::vector<int32_t> results;
        for (const OVEvent* event : events) {
            results.push_back(timeline.GetCurrentFilter()->MatchEvent(*event));
        }
        return results;
    }

    // The timeline is handed the address of the manager beside it, so a fixture has to stay where
    // it was built; a copy would still point at the first one's manager.
    OVTimeline timeline;
    UndoManager undo;
};

TEST(TimelineFilterBar, FirstItemCreatesTheCurrentFilterAndUndoRemovesIt)
{
    LoadedFilterTimeline loaded;
    loaded.Command([&] { loaded.timeline.AddFilterItem("", "Tag", "urgent"); });
    const OVFilter* current = loaded.timeline.GetCurrentFilter();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetName(), "Current Filter");
    ASSERT_EQ(current->GetConditionItems().size(), 1u);
    // The spaces are part of the format: an item is written as joiner, space, negation, space,
    // condition, space. With joiner and negation both empty, two spaces lead and one trails.
    EXPECT_EQ(loaded.CurrentText(), "  Tag: urgent ");
    loaded.undo.Undo();
    EXPECT_EQ(loaded.timeline.GetCurrentFilter(), nullptr);
}

// Adding and removing items replaces the current filter, so undo brings back the filter before
// the edit rather than undoing the command before it.
TEST(TimelineFilterBar, ItemEditsAreUndoneOneByOne)
{
    LoadedFilterTimeline loaded;
    OVEvent* both = loaded.Add("both", {"a", "b"});
    OVEvent* onlyA = loaded.Add("a", {"a"});
    loaded.Command([&] { loaded.timeline.AddFilterItem("", "Tag", "a"); });
    // Copied by value, since the next command replaces the filter that this item lives in.
    const Guid firstId = loaded.timeline.GetCurrentFilter()->GetConditionItems()[0].id;
    // The one joiner argument is split in two by the timeline: "AND " with its trailing space
    // becomes the joiner, and "NOT" the negation.
    loaded.Command([&] { loaded.timeline.AddFilterItem("AND NOT", "Tag", "b"); });
    // This reference points into the current filter, so it is read only until the next command
    // replaces that filter.
    const auto& items = loaded.timeline.GetCurrentFilter()->GetConditionItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, firstId);
    EXPECT_EQ(items[1].joiner, "AND ");
    EXPECT_EQ(items[1].negation, "NOT");
    EXPECT_EQ(loaded.CurrentText(), "  Tag: a AND  NOT Tag: b ");
    // The first event has a but also b, so the negated item rejects it; the second has a alone and
    // passes.
    EXPECT_EQ(loaded.Matches({both, onlyA}), (std::vector<int32_t>{0, 2}));

    loaded.Command([&] { loaded.timeline.RemoveFilterItem(firstId); });
    // The item that is now first loses its "AND ", since nothing stands before it to join to, but
    // it keeps its negation.
    EXPECT_EQ(loaded.CurrentText(), " NOT Tag: b ");
    // An unknown id changes nothing and must not leave an undo step either: the next Undo has to
    // take back the removal before it, not this empty command.
    loaded.Command([&] { loaded.timeline.RemoveFilterItem(Guid::NewGuid()); });
    EXPECT_EQ(loaded.CurrentText(), " NOT Tag: b ");

    loaded.undo.Undo();
    EXPECT_EQ(loaded.CurrentText(), "  Tag: a AND  NOT Tag: b ");
    loaded.undo.Undo();
    EXPECT_EQ(loaded.CurrentText(), "  Tag: a ");
    // With only "Tag: a" left, the event that also has b matches again.
    EXPECT_EQ(loaded.Matches({both, onlyA}), (std::vector<int32_t>{2, 2}));
    loaded.undo.Redo();
    EXPECT_EQ(loaded.CurrentText(), "  Tag: a AND  NOT Tag: b ");
}

TEST(TimelineSavedFilters, SaveLoadAndDelete)
{
    LoadedFilterTimeline loaded;
    // There is no current filter yet, so this must store nothing. The same holds further down once
    // the only item has been removed; the empty name list covers both.
    loaded.Command([&] { loaded.timeline.SaveFilterWithName("nothing yet"); });
    loaded.Command([&] { loaded.timeline.AddFilterItem("", "Tag", "a"); });
    loaded.Command(
        [&] { loaded.timeline.RemoveFilterItem(loaded.timeline.GetCurrentFilter()->GetConditionItems()[0].id); });
    loaded.Command([&] { loaded.timeline.SaveFilterWithName("emptied"); });
    EXPECT_TRUE(loaded.timeline.GetSavedFilterNames().empty());

    loaded.Command([&] { loaded.timeline.AddFilterItem("", "Tag", "a"); });
    // The names are saved out of order on purpose, "b" before "A", so that the sorted list further
    // down proves something.
    loaded.Command([&] { loaded.timeline.SaveFilterWithName("b"); });
    loaded.Command([&] { loaded.timeline.SaveFilterWithName("A"); });
    EXPECT_EQ(loaded.undo.GetUndoName(), "Command");
    loaded.Command([&] { loaded.timeline.AddFilterItem("OR", "Tag", "c"); });
    // Saving under a name in use replaces that filter: the list still holds two names, and "b" now
    // has the OR condition while "A" keeps the earlier text.
    loaded.Command([&] { loaded.timeline.SaveFilterWithName("b"); });
    EXPECT_EQ(loaded.timeline.GetSavedFilterNames(), (std::vector<std::string>{"A", "b"}));
    // Saved text is the tidy form, without the empty joiner and negation slots that the edited
    // filter shows. After "A" is loaded the current text is tidy too, and the padded form returns
    // with the next added item.
    EXPECT_EQ(loaded.timeline.GetSavedFilter("b")->GetConditions(), "Tag: a OR Tag: c");
    EXPECT_EQ(loaded.timeline.GetSavedFilter("A")->GetConditions(), "Tag: a");

    // The loaded filter is a copy: editing it leaves the saved one alone.
    loaded.Command([&] { loaded.timeline.LoadSavedFilter("A"); });
    EXPECT_EQ(loaded.timeline.GetCurrentFilter()->GetName(), "Current Filter");
    EXPECT_EQ(loaded.CurrentText(), "Tag: a");
    EXPECT_NE(loaded.timeline.GetCurrentFilter(), loaded.timeline.GetSavedFilter("A"));
    loaded.Command([&] { loaded.timeline.AddFilterItem("AND", "Tag", "d"); });
    EXPECT_EQ(loaded.timeline.GetSavedFilter("A")->GetConditions(), "Tag: a");
    // An unknown name leaves the current filter in place rather than clearing it.
    loaded.Command([&] { loaded.timeline.LoadSavedFilter("no such filter"); });
    EXPECT_EQ(loaded.CurrentText(), "  Tag: a AND  Tag: d ");

    loaded.Command([&] { loaded.timeline.DeleteSavedFilter("A"); });
    EXPECT_EQ(loaded.timeline.GetSavedFilterNames(), std::vector<std::string>{"b"});
    loaded.undo.Undo();
    EXPECT_EQ(loaded.timeline.GetSavedFilterNames(), (std::vector<std::string>{"A", "b"}));
}

// A structured filter saved and loaded back matches the same events; an item added to it joins
// the whole text, so the structure its records cannot show is kept.
TEST(TimelineSavedFilters, StructuredFiltersKeepTheirMeaning)
{
    LoadedFilterTimeline loaded;
    std::vector<OVEvent*> events = {loaded.Add("ac", {"a", "c"}), loaded.Add("a", {"a"}), loaded.Add("bc", {"b", "c"}),
                                    loaded.Add("bcd", {"b", "c", "d"})};
    // Set as text, because the parentheses cannot be built by adding items one at a time.
    loaded.timeline.SetCurrentFilter(std::shared_ptr<OVFilter>(
        OVFilter::Create("Current Filter", "(Tag: a OR Tag: b) AND Tag: c", &loaded.timeline)));
    // By event: "ac" has a and c; "a" lacks c and fails; "bc" and "bcd" get in through b and c.
    const std::vector<int32_t> expected = {2, 0, 2, 2};
    EXPECT_EQ(loaded.Matches(events), expected);
    loaded.Command([&] { loaded.timeline.SaveFilterWithName("grouped"); });
    // Cleared first, so that the text and matches checked after loading can come only from the
    // saved filter.
    loaded.Command([&] { loaded.timeline.SetCurrentFilter(nullptr); });
    loaded.Command([&] { loaded.timeline.LoadSavedFilter("grouped"); });
    EXPECT_EQ(loaded.CurrentText(), "(Tag: a OR Tag: b) AND Tag: c");
    EXPECT_EQ(loaded.Matches(events), expected);

    loaded.Command([&] { loaded.timeline.AddFilterItem("AND NOT", "Tag", "d"); });
    // The old text is wrapped in one more pair of parentheses, so the new item applies to its
    // overall result. Of the four events only "bcd" has d, so only its result drops from 2 to 0.
    EXPECT_EQ(loaded.CurrentText(), "((Tag: a OR Tag: b) AND Tag: c) AND NOT Tag: d ");
    EXPECT_EQ(loaded.Matches(events), (std::vector<int32_t>{2, 0, 2, 0}));
}

TEST(TimelineFindAndReplace, TextsAreReplacedOnceLeftToRight)
{
    LoadedFilterTimeline loaded;
    OVEvent* cats = loaded.Add("cat and cat");
    OVEvent* letters = loaded.Add("aabb");
    struct Case {
        const char* find;
        const char* replace;
        OVEvent* event;
        const char* title;
    };
    // Both cases would go wrong if replaced text were searched again. "cats" still contains "cat",
    // so the search would not end; "aabb" becomes "abb", which contains "ab" again and would
    // shrink to "bb".
    const Case cases[] = {{"cat", "cats", cats, "cats and cats"}, {"ab", "b", letters, "abb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        // The flags choose where to look: the first is for titles, the third for tags, the fourth
        // for entity names and the fifth for bookmark names, as the tests below single them out.
        loaded.Command([&] { loaded.timeline.FindAndReplace(c.find, c.replace, true, false, false, false, false); });
        EXPECT_EQ(c.event->GetTitle(), c.title);
    }
    // Titles are left alone when not asked for, and an empty find text changes nothing.
    loaded.Command([&] { loaded.timeline.FindAndReplace("cats", "dogs", false, true, true, true, true); });
    // The flags are all on here, so the empty find text alone must stop the replacement.
    loaded.Command([&] { loaded.timeline.FindAndReplace("", "x", true, true, true, true, true); });
    EXPECT_EQ(cats->GetTitle(), "cats and cats");
}

TEST(TimelineFindAndReplace, ValuesOptionsAndTagsInOneStep)
{
    using namespace FilterTest;
    LoadedFilterTimeline loaded;
    OVEvent* event = loaded.Add("Open door", {"opening", "Open"});
    OVEvent* other = loaded.Add("Shut", {"open"});
    loaded.timeline.SetEventTextValue(event->GetId(), kNotes, "Open the door");
    // Calling release() gives up the smart pointer's ownership, so the event has to take the value
    // over.
    event->AddValueOwned(
        OVValue_Auto::Create(loaded.timeline.GetMetaTemplate()->GetProperty(kPriority), FLLibrary::FLData("10"))
            .release());
    // A list value stores the option's id, not its text, which is why renaming the option can
    // change what is displayed without touching the event.
    event->AddValueOwned(
        OVValue_Auto::Create(loaded.timeline.GetMetaTemplate()->GetProperty(kStatus), FLLibrary::FLData(kOpen))
            .release());
    // This tag goes on no event. It contains "Shut" without being equal to it, so it must not be
    // taken for the renamed tag later.
    loaded.timeline.AddTag("Shutting");
    const std::vector<std::string> tagsBefore = loaded.timeline.GetTags();
    // The second event's "open" is missing here because "Open" was listed first and is the same
    // tag ignoring case.
    ASSERT_EQ(tagsBefore, (std::vector<std::string>{"opening", "Open", "Shutting"}));

    loaded.Command([&] { loaded.timeline.FindAndReplace("Open", "Shut", true, true, true, true, true); });
    EXPECT_EQ(event->GetTitle(), "Shut door");
    EXPECT_EQ(event->GetValue(kNotes)->GetValue().ValueRef(), "Shut the door");
    EXPECT_EQ(event->GetValue(kPriority)->GetValue().ValueRef(), "10");
    // The option is renamed and keeps its id, so the list value follows it.
    EXPECT_EQ(event->GetValue(kStatus)->GetValue().ValueRef(), kOpen);
    EXPECT_EQ(loaded.timeline.GetMetaTemplate()
                  ->GetProperty(kStatus)
                  ->DisplayValue(event->GetValue(kStatus)->GetValue())
                  .ValueRef(),
              "Shut");
    // "opening" holds no "Open" (the match is case-sensitive); "Open" becomes "Shut", appended, as
    // only a tag equal to it ignoring case would stand in for it.
    EXPECT_EQ(loaded.timeline.GetTags(), (std::vector<std::string>{"opening", "Shutting", "Shut"}));
    EXPECT_EQ(event->GetTags(), (std::vector<std::string>{"opening", "Shut"}));
    // This event spelled its tag "open", which a case-sensitive search for "Open" would miss. It
    // changes because it is the same tag as the listed "Open" that was renamed.
    EXPECT_EQ(other->GetTags(), std::vector<std::string>{"Shut"});

    // One step takes back the title, the note, the option name and the tags together.
    loaded.undo.Undo();
    EXPECT_EQ(event->GetTitle(), "Open door");
    EXPECT_EQ(event->GetValue(kNotes)->GetValue().ValueRef(), "Open the door");
    EXPECT_EQ(loaded.timeline.GetMetaTemplate()->GetProperty(kStatus)->GetOptionsList()[0].second, "Open");
    // Undoing a removal appends the tag again, so only the order differs.
    std::vector<std::string> tagsAfter = loaded.timeline.GetTags();
    std::sort(tagsAfter.begin(), tagsAfter.end());
    // Sorted as a copy, because the earlier list is const; both sides are then compared without
    // regard to order.
    std::vector<std::string> sortedBefore = tagsBefore;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    EXPECT_EQ(tagsAfter, sortedBefore);
}

TEST(TimelineFindAndReplace, EntityNamesOnlyWhenAsked)
{
    LoadedFilterTimeline loaded;
    OVEntity* anna = loaded.timeline.CreateEntity("Anna Catt", FilterTest::kPerson);
    OVEntity* cat = loaded.timeline.CreateEntity("Cat", FilterTest::kPerson);
    ASSERT_TRUE(anna && cat);
    // Everything but entity names is switched on, so "Cat" must survive; the next command switches
    // on entity names alone.
    loaded.Command([&] { loaded.timeline.FindAndReplace("Cat", "Dog", true, true, true, false, true); });
    EXPECT_EQ(cat->GetName(), "Cat");
    loaded.Command([&] { loaded.timeline.FindAndReplace("Cat", "Dog", false, false, false, true, false); });
    // Matches inside a word count: "Catt" contains "Cat" and becomes "Dogt".
    EXPECT_EQ(anna->GetName(), "Anna Dogt");
    EXPECT_EQ(cat->GetName(), "Dog");
    loaded.undo.Undo();
    EXPECT_EQ(cat->GetName(), "Cat");
}

// Bookmark names change only when asked, in the same undo step; a removed bookmark comes back
// with undo.
TEST(TimelineFindAndReplace, BookmarkNamesOnlyWhenAskedAndRemovalUndoes)
{
    LoadedFilterTimeline loaded;
    OVBookmark* war = loaded.timeline.CreateBookmark("Cats at war", 100, 2.5);
    OVBookmark* peace = loaded.timeline.CreateBookmark("Peace", 200, 1.0);
    // The mirror of the entity case: four flags on and bookmark names off, then bookmark names
    // alone.
    loaded.Command([&] { loaded.timeline.FindAndReplace("Cat", "Dog", true, true, true, true, false); });
    EXPECT_EQ(war->GetName(), "Cats at war");
    loaded.Command([&] { loaded.timeline.FindAndReplace("Cat", "Dog", false, false, false, false, true); });
    EXPECT_EQ(war->GetName(), "Dogs at war");
    EXPECT_EQ(peace->GetName(), "Peace");
    loaded.undo.Undo();
    EXPECT_EQ(war->GetName(), "Cats at war");

    // The id is copied before the removal, and later checks look the bookmark up by it instead of
    // using the old pointer.
    const Guid peaceId = peace->GetId();
    loaded.timeline.RemoveBookmark(Guid::NewGuid());
    EXPECT_EQ(loaded.timeline.GetBookmarks().size(), 2u);
    loaded.Command([&] { loaded.timeline.RemoveBookmark(peaceId); });
    EXPECT_EQ(loaded.timeline.GetBookmark(peaceId), nullptr);
    EXPECT_EQ(loaded.timeline.GetBookmarks().size(), 1u);
    loaded.undo.Undo();
    // An assertion that stops the test, since the next line dereferences the result.
    ASSERT_NE(loaded.timeline.GetBookmark(peaceId), nullptr);
    EXPECT_EQ(loaded.timeline.GetBookmark(peaceId)->GetName(), "Peace");
}

TEST(TimelineFindAndReplace, RenamedTagsMergeWithTagsOfAnotherCase)
{
    LoadedFilterTimeline loaded;
    // The event carries both spellings, so renaming "cat" to "dog" would give it the same tag
    // twice, apart from case.
    OVEvent* both = loaded.Add("both", {"cat", "Dog"});
    OVEvent* cat = loaded.Add("cat", {"cat"});
    loaded.Command([&] { loaded.timeline.FindAndReplace("cat", "dog", false, false, true, false, false); });
    // The list keeps "Dog" and gets no second entry; the event that had both keeps one tag.
    EXPECT_EQ(loaded.timeline.GetTags(), std::vector<std::string>{"Dog"});
    EXPECT_EQ(both->GetTags(), std::vector<std::string>{"Dog"});
    // An event with nothing to merge takes the replacement as typed, so its "dog" may differ in
    // case from the listed "Dog".
    EXPECT_EQ(cat->GetTags(), std::vector<std::string>{"dog"});
}

// The document keeps the current filter (when there is one) and the saved filters in name
// order; a structured filter saved in the file loads back meaning the same.
TEST(TimelineFilterFiles, CurrentAndSavedFiltersInTheDocument)
{
    // Builds the JSON text of one event; the tags argument must itself be a JSON array, as it is
    // spliced in unquoted.
    auto event = [](const char* guid, const char* tags) {
        return std::string(R"({"guid": ")") + guid + R"(", "title": "e", "tags": )" + tags +
               R"(, "rangeValues": [{"rangeProperty": "F0000000-0000-4000-8000-000000000001", "position": 1, "span": 0}]})";
    };
    // The template fixture is pasted in whole as the value of "template". The saved filters are
    // listed with "z" before "A", and a third has no conditions.
    const std::string text =
        R"({"fileVersion": 2, "template": )" +
        ModelTest::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/model/tests/fixtures/filter_template.json") +
        R"(, "events": [)" + event("E0000000-0000-4000-8000-00000000000A", R"(["a", "c"])") + ", " +
        event("E0000000-0000-4000-8000-00000000000B", R"(["a"])") + ", " +
        event("E0000000-0000-4000-8000-00000000000C", R"(["b", "c"])") + R"(],
        "currentFilter": {"name": "Current Filter", "conditions": "Tag: a", "pinned": true},
        "savedFilters": [{"name": "z", "conditions": "(Tag: a OR Tag: b) AND Tag: c"}, {"name": "A",
                          "conditions": "Tag: b"}, {"name": "broken"}]})";
    OVDocumentError error;
    auto loaded = OVTimeline::FromJson(ModelTest::ParseJson(text), "/tmp/doc.orvelzip", "/tmp/work", error);
    ASSERT_TRUE(loaded);
    // The error is filled in although loading succeeded: the filter without conditions is left out
    // and reported, and the rest of the timeline is kept.
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message, "Filter missing conditions");
    ASSERT_TRUE(loaded->GetCurrentFilter());
    EXPECT_EQ(loaded->GetCurrentFilter()->GetConditions(), "Tag: a");
    EXPECT_EQ(loaded->GetSavedFilterNames(), (std::vector<std::string>{"A", "z"}));

    const Json::Value written = loaded->ToJson("/tmp/doc.orvelzip");
    // The extra "pinned" member must survive being read and written back.
    EXPECT_EQ(written["currentFilter"]["pinned"], Json::Value(true));
    // The broken filter is not written out, so the second load reports no error.
    ASSERT_EQ(written["savedFilters"].size(), 2u);
    EXPECT_EQ(written["savedFilters"][0]["name"], Json::Value("A"));
    EXPECT_EQ(written["savedFilters"][1]["conditions"], Json::Value("(Tag: a OR Tag: b) AND Tag: c"));

    // A fresh error object, so that code 3 from the first load cannot leak into this check.
    OVDocumentError again;
    auto reopened = OVTimeline::FromJson(written, "/tmp/doc.orvelzip", "/tmp/work", again);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(again.code, 0);
    reopened->LoadSavedFilter("z");
    std::vector<int32_t> results;
    for (const auto& [id, each] : reopened->GetEvents()) {
        results.push_back(reopened->GetCurrentFilter()->MatchEvent(*each));
    }
    // Relies on the events coming back in id order, A, B, C: a with c passes, a alone fails, b
    // with c passes.
    EXPECT_EQ(results, (std::vector<int32_t>{2, 0, 2}));

    reopened->SetCurrentFilter(nullptr);
    // Without a current filter the key is absent, not written as null.
    EXPECT_FALSE(reopened->ToJson("/tmp/doc.orvelzip").isMember("currentFilter"));
}

}  // namespace
