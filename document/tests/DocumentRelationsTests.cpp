/*
 * Runs dependency, relationship, tag, link and attachment commands against a small document and
 * checks what they leave on the events. A test adds its events, calls Settle so that the setup
 * leaves nothing to undo, runs commands on listed or selected events, and reads the outcome back
 * from the model objects. UndoSteps counts the undo steps by taking them back, so checks placed
 * after it see the state from before the commands. Positions on the chapter axis are small whole
 * numbers, so a dependency can be worked out by hand as the leader's end plus the offset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/OVDocument.h"
#include "document/tests/EditingTestDocument.h"
#include "foundation/Guid.h"
#include "model/OVAttachment.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "template/OVEntityType.h"

namespace {

// A set makes the comparison independent of the order in which an event holds its tags; a tag held
// twice would show up once.
std::set<std::string> TagSet(const OVEvent* event)
{
    return std::set<std::string>(event->GetTags().begin(), event->GetTags().end());
}

// ---- Dependencies ----

// Four events on the chapter axis; P follows E3, so E3 cannot follow P.
struct DependencyDocument : EditingTest::EditingDocument {
    DependencyDocument()
    {
        // P starts at 20 because the dependency below puts it there: E3 runs from 6 to 7, and 7
        // plus the offset 13 is 20. A different start or length for E3 needs a different offset if
        // the link is to leave P in place.
        p = Add("P", 20, 1);
        e1 = Add("E1", 2, 1);
        e2 = Add("E2", 4, 1);
        e3 = Add("E3", 6, 1);
        {
            // The group closes with this block, before Settle, so the link counts as setup and a
            // later CanUndo speaks only for the command under test.
            auto group = document.MakeEventGroup();
            // The follower comes first and the leader after the axis; the last argument, false,
            // counts the offset from the leader's end.
            Timeline().AddDependency(p->GetId(), EditingTest::kChapter, e3->GetId(), "13", false);
        }
        Settle();
    }
    OVEvent* p = nullptr;
    OVEvent* e1 = nullptr;
    OVEvent* e2 = nullptr;
    OVEvent* e3 = nullptr;
};

TEST(DependencyCommands, AddingIsAllOrNothingAndKeepsTheFromStartFlag)
{
    DependencyDocument s;
    const std::string unknown = Guid::NewGuidString();
    // E3 would close a loop: neither E1 nor E2 gets the predecessor.
    s.document.AddPredecessor(s.Ids({s.e1, s.e2, s.e3}), s.p->GetId().ToString(), "1", true,
                              EditingTest::kChapter.ToString());
    EXPECT_TRUE(s.Predecessors(s.e1).empty());
    EXPECT_TRUE(s.Predecessors(s.e2).empty());
    EXPECT_TRUE(s.Predecessors(s.e3).empty());
    // A refused command must not leave an empty undo step behind either.
    EXPECT_FALSE(s.document.CanUndo());

    // Without it, both do; an id that names no event is passed over.
    struct Case {
        // These two are opposites: an offset counted from the predecessor's start is stored with
        // AddToEnd false.
        bool fromStart;
        bool addToEnd;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.fromStart);
        // Each case needs its own document, because the first case ends with its links undone and
        // the second must start without any.
        EditingTest::EditingDocument t;
        OVEvent* p = t.Add("P", 20, 1);
        OVEvent* e1 = t.Add("E1", 2, 1);
        OVEvent* e2 = t.Add("E2", 4, 1);
        OVEvent* s1 = t.Add("S", 30, 1);
        t.Settle();
        // The unknown id stands between two good ones, so a command that stopped at it would leave
        // E2 without a predecessor.
        t.document.AddPredecessor(t.Ids({e1}) + "," + unknown + "," + t.Ids({e2}), p->GetId().ToString(), "1",
                                  c.fromStart, EditingTest::kChapter.ToString());
        for (const OVEvent* event : {e1, e2}) {
            const auto dependencies = event->GetPredecessorDependencies(EditingTest::kChapter);
            // ASSERT rather than EXPECT, because the next lines read element 0.
            ASSERT_EQ(dependencies.size(), 1u);
            EXPECT_EQ(dependencies[0]->GetPredecessor(), p);
            EXPECT_EQ(dependencies[0]->GetAddToEnd(), c.addToEnd);
        }
        // Here the roles are turned round: the listed events lead and the single id follows, so S
        // gets two predecessors from one call.
        t.document.AddSuccessor(t.Ids({e1, e2}), s1->GetId().ToString(), "0", c.fromStart,
                                EditingTest::kChapter.ToString());
        EXPECT_EQ(t.Predecessors(s1), (std::set<std::string>{"E1", "E2"}));
        for (const OVEventDependency* dependency : s1->GetPredecessorDependencies(EditingTest::kChapter)) {
            EXPECT_EQ(dependency->GetAddToEnd(), c.addToEnd);
        }
        // One step for AddPredecessor and one for AddSuccessor, however many events each touched.
        // Counting them undoes them, which is why E1 has no predecessor on the next line.
        EXPECT_EQ(t.UndoSteps(), 2);
        EXPECT_TRUE(t.Predecessors(e1).empty());
    }
}

TEST(DependencyCommands, AddingASuccessorThatWouldLoopAddsNone)
{
    DependencyDocument s;
    // P follows E3, so P cannot lead E3; E1 and E2, listed with it, do not lead E3 either.
    s.document.AddSuccessor(s.Ids({s.e1, s.p, s.e2}), s.e3->GetId().ToString(), "0", false,
                            EditingTest::kChapter.ToString());
    // P is listed between E1 and E2, so a command that added links as it went would be caught here
    // by E1 appearing as a predecessor.
    EXPECT_TRUE(s.Predecessors(s.e3).empty());
    EXPECT_FALSE(s.document.CanUndo());
}

TEST(DependencyCommands, MakeDependentChainsByStartWithoutMovingAnything)
{
    EditingTest::EditingDocument s;
    OVEvent* a = s.Add("A", 1, 2);  // 1 to 3
    OVEvent* b = s.Add("B", 2, 3);  // 2 to 5
    // Selected in reverse, so the order of the chain has to come from the starts, A at 1 and then
    // B at 2.
    s.Select({b, a});
    s.Settle();
    s.document.MakeDependent();
    const auto dependencies = b->GetPredecessorDependencies(EditingTest::kChapter);
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0]->GetPredecessor(), a);
    EXPECT_TRUE(dependencies[0]->GetAddToEnd());
    // A ends at 3 and B starts at 2, so the stored offset is 2 - 3 = -1. The negative offset is
    // what lets the overlap survive.
    EXPECT_EQ(s.Chapter()->FormatSpan(*dependencies[0]->GetOffset()), "-1");
    EXPECT_TRUE(s.Predecessors(a).empty());
    EXPECT_EQ(std::vector<int64_t>({s.Start(a), s.End(a), s.Start(b), s.End(b)}), std::vector<int64_t>({1, 3, 2, 5}));
    EXPECT_EQ(s.UndoSteps(), 1);
    EXPECT_TRUE(s.Predecessors(b).empty());
}

// On a date axis the offset goes through the calendar's duration text and back.
TEST(DependencyCommands, MakeDependentOnDatesKeepsOverlapsAndGapsWhereTheyAre)
{
    EditingTest::EditingDocument s;
    // MakeDependent takes no axis argument, so the view is put on the date axis before it runs.
    s.document.GetViewModel()->RefreshScrollPosition(s.Date());
    std::vector<const OVEvent*> events;
    {
        auto group = s.document.MakeEventGroup();
        for (const auto& [start, length] :
             {std::pair{"12 March 2019", "3 days"}, {"13 March 2019", "2 days"}, {"20 March 2019 10:30", "1 hour"}}) {
            // The start text doubles as the title, which lets the Predecessors checks below name
            // events by their dates.
            events.push_back(s.Timeline().AddEvent(start, "Red", Guid(), false, start, length,
                                                   Json::Value(Json::objectValue), s.Date(), true));
        }
    }
    // Starts and ends are recorded before linking and compared as one list afterwards, so an
    // offset that lost anything on its way through text would show up as a shifted value.
    std::vector<int64_t> before;
    for (const OVEvent* event : events) {
        before.push_back(s.Start(event, EditingTest::kDate));
        before.push_back(s.End(event, EditingTest::kDate));
    }
    s.Select(events);
    s.Settle();
    s.document.MakeDependent();
    // The first event ends on 15 March and the second starts on the 13th, an overlap of two days.
    // The second also ends on the 15th and the third starts on the 20th at 10:30, a gap of 5 days,
    // 10 hours and 30 minutes.
    EXPECT_EQ(s.Predecessors(events[1], EditingTest::kDate), (std::set<std::string>{"12 March 2019"}));
    EXPECT_EQ(s.Predecessors(events[2], EditingTest::kDate), (std::set<std::string>{"13 March 2019"}));
    std::vector<int64_t> after;
    for (const OVEvent* event : events) {
        after.push_back(s.Start(event, EditingTest::kDate));
        after.push_back(s.End(event, EditingTest::kDate));
    }
    EXPECT_EQ(after, before);
}

TEST(DependencyCommands, MakeDependentRefusesParentsAndLoops)
{
    {
        SCOPED_TRACE("a parent in the selection");
        EditingTest::EditingDocument s;
        OVEvent* parent = s.Add("Parent", 1, 2);
        // The child is what turns Parent into a parent. Other, starting at 5, would follow it in
        // the chain, and one unsuitable event in the selection is enough to refuse the whole
        // command.
        s.Add("Child", 1, 2, parent->GetId());
        OVEvent* other = s.Add("Other", 5, 2);
        s.Select({parent, other});
        s.Settle();
        s.document.MakeDependent();
        EXPECT_TRUE(s.Predecessors(other).empty());
        EXPECT_TRUE(s.Predecessors(parent).empty());
        EXPECT_FALSE(s.document.CanUndo());
    }
    {
        // A follows C already: A to B and B to C are each fine alone, but the chain A, B, C
        // would close the loop C, A, B, C.
        SCOPED_TRACE("a loop closed through the chain");
        EditingTest::EditingDocument s;
        OVEvent* a = s.Add("A", 1, 1);
        OVEvent* b = s.Add("B", 3, 1);
        OVEvent* c = s.Add("C", 5, 1);
        {
            auto group = s.document.MakeEventGroup();
            // C ends at 6, and 6 - 5 = 1 is where A already starts, so the link moves nothing. The
            // ASSERT below holds the setup to that, since the chain is ordered by start.
            s.Timeline().AddDependency(a->GetId(), EditingTest::kChapter, c->GetId(), "-5", false);
        }
        ASSERT_EQ(s.Start(a), 1);
        s.Select({a, b, c});
        s.Settle();
        s.document.MakeDependent();
        EXPECT_TRUE(s.Predecessors(b).empty());
        EXPECT_TRUE(s.Predecessors(c).empty());
        EXPECT_EQ(s.Predecessors(a), (std::set<std::string>{"C"}));
        EXPECT_EQ(std::vector<int64_t>({s.Start(a), s.Start(b), s.Start(c)}), std::vector<int64_t>({1, 3, 5}));
    }
}

TEST(DependencyCommands, AnEditWhoseAddIsRefusedKeepsOnlyTheRemovalInOneStep)
{
    EditingTest::EditingDocument s;
    OVEvent* p1 = s.Add("P1", 0, 1);
    OVEvent* e = s.Add("E", 5, 1);
    OVEvent* p2 = s.Add("P2", 10, 1);
    {
        auto group = s.document.MakeEventGroup();
        // P1 ends at 1 and E at 6, so an offset of 4 gives 5 and 10, the starts that E and P2
        // already have.
        s.Timeline().AddDependency(e->GetId(), EditingTest::kChapter, p1->GetId(), "4", false);
        s.Timeline().AddDependency(p2->GetId(), EditingTest::kChapter, e->GetId(), "4", false);
    }
    s.Settle();
    // P2 follows E, so E cannot follow P2.
    s.document.EditPredecessor(s.Ids({e}), p1->GetId().ToString(), p2->GetId().ToString(), "0", false,
                               EditingTest::kChapter.ToString());
    EXPECT_TRUE(s.Predecessors(e).empty());
    // Undoing that single step brings P1 back as E's predecessor, and the accepted edits below
    // start from that state.
    EXPECT_EQ(s.UndoSteps(), 1);
    EXPECT_EQ(s.Predecessors(e), (std::set<std::string>{"P1"}));

    // Accepted, the edit replaces the predecessor.
    OVEvent* p3 = s.Add("P3", 0, 1);
    s.Settle();
    // The listed event is the leader here: P1 stops leading E and leads P2 instead. P2 keeps E as
    // well, because the edit replaces only the named link.
    s.document.EditSuccessor(s.Ids({p1}), e->GetId().ToString(), p2->GetId().ToString(), "0", false,
                             EditingTest::kChapter.ToString());
    EXPECT_TRUE(s.Predecessors(e).empty());
    EXPECT_EQ(s.Predecessors(p2), (std::set<std::string>{"E", "P1"}));
    s.document.EditPredecessor(s.Ids({p2}), p1->GetId().ToString(), p3->GetId().ToString(), "0", false,
                               EditingTest::kChapter.ToString());
    EXPECT_EQ(s.Predecessors(p2), (std::set<std::string>{"E", "P3"}));
}

TEST(DependencyCommands, RemovingAllKeepsStartsAndTheEventsItLeads)
{
    EditingTest::EditingDocument s;
    OVEvent* a = s.Add("A", 0, 2);
    OVEvent* b = s.Add("B", 3, 2);
    OVEvent* c = s.Add("C", 6, 2);
    {
        auto group = s.document.MakeEventGroup();
        // A ends at 2 and B at 5, so an offset of 1 gives the starts 3 and 6 that the events
        // already have.
        s.Timeline().AddDependency(b->GetId(), EditingTest::kChapter, a->GetId(), "1", false);
        s.Timeline().AddDependency(c->GetId(), EditingTest::kChapter, b->GetId(), "1", false);
    }
    s.Select({b});
    s.Settle();
    // Only the links that the selected event follows are removed; the one by which C follows B
    // stays.
    s.document.RemoveAllDependencies();
    EXPECT_TRUE(s.Predecessors(b).empty());
    EXPECT_EQ(s.Predecessors(c), (std::set<std::string>{"B"}));
    EXPECT_EQ(s.Start(b), 3);
    EXPECT_EQ(s.Start(c), 6);
    // Free now: moving A leaves B where it is.
    s.document.MoveEventsWithIdsByValue(s.Ids({a}), 10);
    // Were B still linked, A's new end at 12 plus the offset 1 would have put it at 13.
    EXPECT_EQ(s.Start(b), 3);
    // The removal is one step and the move another. Both are undone by the count, so A leads B
    // again.
    EXPECT_EQ(s.UndoSteps(), 2);
    EXPECT_EQ(s.Predecessors(b), (std::set<std::string>{"A"}));
}

// ---- Relationships ----

TEST(RelationshipCommands, AssigningMarksTheSuggestionsOfTheEntityType)
{
    // All of these are put on the timeline in each case, so marking the suggestion of a wrong
    // entity type is caught as well as marking none.
    const char* const kAll[] = {"pm_assign_task",         "fiction_assign_character", "screenplay_assign_character",
                                "generic_assign_person",  "fiction_divide_arcs",      "screenplay_divide_arcs",
                                "generic_divide_category"};
    struct Case {
        const char* type;
        std::set<std::string> marked;
    };
    const Case cases[] = {
        {"Employee", {"pm_assign_task"}},
        {"Character", {"fiction_assign_character", "screenplay_assign_character"}},
        {"Person", {"generic_assign_person"}},
        {"Arc", {"fiction_divide_arcs", "screenplay_divide_arcs"}},
        {"Category", {"generic_divide_category"}},
        {"Location", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EditingTest::EditingDocument s;
        for (const char* id : kAll) {
            s.Timeline().AddSuggestion(id);
        }
        OVEvent* event = s.Add("E", 1, 1);
        const OVEntityType* type = s.Timeline().GetMetaTemplate()->GetEntityTypeByName(c.type);
        ASSERT_NE(type, nullptr);
        OVEntity* entity = nullptr;
        {
            auto group = s.document.MakeEventGroup();
            entity = s.Timeline().CreateEntity("Someone", type->GetId());
        }
        s.Settle();
        // Suggestions that the setup itself completed are set aside here, so that the result holds
        // only what AddRelationship marked.
        const std::set<std::string> before = EditingTest::CompleteSuggestions(s.Timeline());
        s.document.AddRelationship(s.Ids({event}), entity->GetId().ToString(),
                                   type->GetRoles().begin()->second->GetId().ToString(), 1.0);
        EXPECT_NE(event->GetRelationship(entity->GetId()), nullptr);
        std::set<std::string> marked;
        for (const std::string& id : EditingTest::CompleteSuggestions(s.Timeline())) {
            if (before.count(id) == 0) {
                marked.insert(id);
            }
        }
        EXPECT_EQ(marked, c.marked);
    }
}

TEST(RelationshipCommands, ANewEntityByNameIsMadeInTheRolesTypeOrNotAtAll)
{
    EditingTest::EditingDocument s;
    OVEvent* a = s.Add("A", 1, 1);
    OVEvent* b = s.Add("B", 2, 1);
    OVEntity* home = nullptr;
    {
        auto group = s.document.MakeEventGroup();
        home = s.Timeline().CreateEntity("Home", EditingTest::kCategory);
    }
    s.Settle();
    // Counted with Home already present: Ada should raise the number by one, and the later use of
    // Home should not raise it again.
    const size_t entities = s.Timeline().GetEntities().size();

    // The name belongs to a category: a person of that name is not made.
    s.document.AddRelationshipToNewEntity(s.Ids({a, b}), "Home", EditingTest::kPersonRole.ToString(), 1.0);
    EXPECT_EQ(s.Timeline().GetEntities().size(), entities);
    EXPECT_TRUE(a->GetRelationships().empty());
    EXPECT_FALSE(s.document.CanUndo());

    s.document.AddRelationshipToNewEntity(s.Ids({a, b}), "Ada", EditingTest::kPersonRole.ToString(), 1.0);
    OVEntity* ada = s.Timeline().FindEntityByName("Ada");
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(ada->GetEntityType()->GetId(), EditingTest::kPerson);
    EXPECT_NE(a->GetRelationship(ada->GetId()), nullptr);
    EXPECT_NE(b->GetRelationship(ada->GetId()), nullptr);

    // A name of the role's own type is the entity it names.
    s.document.AddRelationshipToNewEntity(s.Ids({a}), "Home", EditingTest::kCategoryRole.ToString(), 1.0);
    EXPECT_EQ(s.Timeline().GetEntities().size(), entities + 1);
    EXPECT_NE(a->GetRelationship(home->GetId()), nullptr);

    s.document.RemoveRelationship(s.Ids({a, b}), ada->GetId().ToString());
    EXPECT_EQ(a->GetRelationship(ada->GetId()), nullptr);
    EXPECT_EQ(b->GetRelationship(ada->GetId()), nullptr);
    EXPECT_NE(a->GetRelationship(home->GetId()), nullptr);
    // Home is the one relationship A has left, so removing by role empties its list. B is listed
    // although it has nothing in that role.
    s.document.RemoveRoleFromEvents(s.Ids({a, b}), EditingTest::kCategoryRole.ToString());
    EXPECT_TRUE(a->GetRelationships().empty());
}

// ---- Tags ----

TEST(TagCommands, PiecesAreTrimmedAndTakeTheTimelinesSpelling)
{
    EditingTest::EditingDocument s;
    OVEvent* a = s.Add("A", 1, 1);
    OVEvent* b = s.Add("B", 2, 1);
    s.Settle();
    // Split at the commas this gives " a\t", " b ", "\t" and " Clue". Trimming leaves a, b, an
    // empty piece and Clue, and the empty piece must not become a tag.
    s.document.AddTags(s.Ids({a, b}), " a\t, b ,\t, Clue");
    EXPECT_EQ(TagSet(a), (std::set<std::string>{"a", "b", "Clue"}));
    EXPECT_EQ(TagSet(b), (std::set<std::string>{"a", "b", "Clue"}));
    EXPECT_EQ(s.UndoSteps(), 1);
    EXPECT_TRUE(TagSet(a).empty());

    s.document.AddTags(s.Ids({a}), "Clue");
    // A already carries "Clue", so the lower-case text given for B has to end up in that spelling.
    s.document.AddTags(s.Ids({b}), "clue");
    EXPECT_EQ(TagSet(b), (std::set<std::string>{"Clue"}));
    s.document.RemoveTag(s.Ids({a, b}), "Clue");
    EXPECT_TRUE(TagSet(a).empty());
    EXPECT_TRUE(TagSet(b).empty());

    s.document.AddTags(s.Ids({a, b}), "x, y");
    // The new name comes first and the old one second, so x turns into z and y is left alone.
    s.document.EditTagInAllEvents("z", "x");
    EXPECT_EQ(TagSet(a), (std::set<std::string>{"y", "z"}));
    s.document.RemoveTagFromAllEvents("y");
    EXPECT_EQ(TagSet(b), (std::set<std::string>{"z"}));
}

// ---- Links and attachments ----

std::vector<std::string> LinkIds(const OVEvent* event)
{
    // A vector, unlike the set used for tags, keeps order and repeats, so comparing two events
    // also compares the order of their links.
    std::vector<std::string> ids;
    for (const OVExternalLink* link : event->GetExternalLinks()) {
        ids.push_back(link->GetId().ToString());
    }
    return ids;
}

TEST(LinkCommands, AnEditedLinkGetsOneNewIdOnEveryListedEvent)
{
    EditingTest::EditingDocument s;
    OVEvent* a = s.Add("A", 1, 1);
    OVEvent* b = s.Add("B", 2, 1);
    s.Settle();
    s.document.AddExternalLink(s.Ids({a, b}), "/notes/one.txt", "One");
    ASSERT_EQ(LinkIds(a).size(), 1u);
    EXPECT_EQ(LinkIds(a), LinkIds(b));
    const std::string first = LinkIds(a)[0];

    s.document.EditExternalLink(s.Ids({a, b}), first, "/notes/two.txt", "Two");
    ASSERT_EQ(LinkIds(a).size(), 1u);
    EXPECT_EQ(LinkIds(a), LinkIds(b));
    // The edit replaces the link's identity too, so an id read before the edit no longer names the
    // link.
    EXPECT_NE(LinkIds(a)[0], first);
    // Looked for inside the text rather than compared whole, so the path may be stored with
    // something in front of it.
    EXPECT_NE(a->GetExternalLinks()[0]->GetAbsolutePath().find("/notes/two.txt"), std::string::npos);
    EXPECT_EQ(b->GetExternalLinks()[0]->GetTitle(), "Two");
    // Adding is one step and editing another; with both undone the link is gone altogether.
    EXPECT_EQ(s.UndoSteps(), 2);
    EXPECT_TRUE(a->GetExternalLinks().empty());
}

TEST(LinkCommands, AttachingLocalLinksCopiesExistingFilesAndKeepsTheRest)
{
    EditingTest::EditingDocument s;
    // The fresh id in the folder name keeps repeated or parallel runs from sharing files.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("links-" + Guid::NewGuidString());
    std::filesystem::create_directories(folder);
    const std::filesystem::path present = folder / "present.txt";
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before any command reads it.
    std::ofstream(present, std::ios::binary) << "the bytes";
    OVEvent* event = s.Add("E", 1, 1);
    s.Settle();
    s.document.AddExternalLink(s.Ids({event}), "file://" + present.string(), "Present");
    s.document.AddExternalLink(s.Ids({event}), (folder / "missing.txt").string(), "Missing");
    s.document.AddExternalLink(s.Ids({event}), "https://example.invalid/page.txt", "Web");
    // Settled again so that the three added links do not count as undo steps of AttachLocalLinks.
    s.Settle();

    EXPECT_TRUE(s.document.AttachLocalLinks());
    ASSERT_EQ(event->GetAttachments().size(), 1u);
    const OVAttachment* attachment = event->GetAttachments()[0];
    EXPECT_EQ(attachment->GetTitle(), "Present");
    EXPECT_EQ(CommandTest::ReadText(s.document.GetWorkingDirectory() + "/" + attachment->GetFilename()), "the bytes");
    std::set<std::string> titles;
    for (const OVExternalLink* link : event->GetExternalLinks()) {
        titles.insert(link->GetTitle());
    }
    EXPECT_EQ(titles, (std::set<std::string>{"Missing", "Web"}));
    // The same step that made the attachment took the link away, so undoing it gives back all
    // three links and leaves no attachment.
    EXPECT_EQ(s.UndoSteps(), 1);
    EXPECT_EQ(event->GetExternalLinks().size(), 3u);
    EXPECT_TRUE(event->GetAttachments().empty());

    // Renaming and removing the attachment reach every listed event.
    s.document.AttachLocalLinks();
    // The undo above removed the first attachment, so the id has to be read from the one just
    // made.
    const std::string id = event->GetAttachments()[0]->GetId().ToString();
    s.document.RenameAttachment(s.Ids({event}), id, "Renamed");
    EXPECT_EQ(event->GetAttachments()[0]->GetTitle(), "Renamed");
    s.document.RemoveAttachment(s.Ids({event}), id);
    EXPECT_TRUE(event->GetAttachments().empty());
    // The source file is used again here, which works because attaching copied it and left the
    // original in place.
    ASSERT_TRUE(s.document.SetEventImage(s.Ids({event}), present.string(), "Picture"));
    ASSERT_NE(event->GetImage(), nullptr);
    EXPECT_TRUE(s.document.RemoveImage(s.Ids({event})));
    EXPECT_EQ(event->GetImage(), nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
