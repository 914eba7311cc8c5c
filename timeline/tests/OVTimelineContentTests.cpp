/*
 * Checks how OVTimeline's calls change an event's relationships, tags, fields, image, attachments
 * and links. The tests build fresh Loaded fixtures; the steps within a test share one timeline and
 * undo manager, so their order matters and later expectations rest on earlier calls. Changes go in
 * through the timeline by id or name, and results are read back from the event and entity objects.
 * Relationship results pass through Related, which turns them into plain name maps and checks both
 * ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/OVEntity.h"
#include "model/OVRelationship.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRole.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/EntityTimelineSupport.h"

namespace {

using EntityTest::kLead;
using EntityTest::kSetting;
using EntityTest::kWitness;
using EntityTimelineTest::Loaded;

// Entity name -> role name of an event's relationships, and the entity side agrees.
std::map<std::string, std::string> Related(const OVEvent* event)
{
    // Keyed by entity name so that expectations read as plain text; two entities of one name would
    // fall into one entry, so the tests give theirs different names.
    std::map<std::string, std::string> found;
    for (const auto& [entityId, relationship] : event->GetRelationships()) {
        found[relationship->GetEntity()->GetName()] = relationship->GetRole()->GetName();
        // The entity finds the relationship under the event's id. Comparing pointers shows that
        // both ends hold one object, so a change that updates one side alone fails here even when
        // the names match.
        EXPECT_EQ(relationship->GetEntity()->GetRelationship(event->GetId()), relationship);
    }
    return found;
}

}  // namespace

TEST(OVTimelineRelationships, AddingReplacesWhatTheRoleAllows)
{
    struct Step {
        const char* entity;  // "" for the null entity
        Guid role;
        double percent;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::map<std::string, std::string> expected;
        float adaShare;  // Ada's share at the end, when related
    };
    // The percent of a step counts when the entity already holds that same role: Witness at 1 and
    // then at 0.25 ends at 0.25. A change of role makes the share full again, so Ada's Lead at 0.5
    // ends at 1.
    const Case cases[] = {
        {"a single-entity role changes hands", {{"Ada", kLead, 1}, {"Bo", kLead, 1}}, {{"Bo", "Lead"}}, 0},
        {"a many-entity role collects",
         {{"Ada", kWitness, 1}, {"Bo", kWitness, 1}},
         {{"Ada", "Witness"}, {"Bo", "Witness"}},
         1},
        {"the same role changes only the share",
         {{"Ada", kWitness, 1}, {"Ada", kWitness, 0.25}},
         {{"Ada", "Witness"}},
         0.25f},
        {"another role replaces at a full share",
         {{"Ada", kWitness, 0.25}, {"Ada", kWitness, 0.25}, {"Ada", kLead, 0.5}},
         {{"Ada", "Lead"}},
         1},
        {"a null entity clears a single-entity role",
         {{"Ada", kLead, 1}, {"Bo", kWitness, 1}, {"", kLead, 1}},
         {{"Bo", "Witness"}},
         0},
        {"a null entity leaves a many-entity role", {{"Ada", kWitness, 1}, {"", kWitness, 1}}, {{"Ada", "Witness"}}, 1},
        {"a role of another type is still taken",
         {{"Ada", kWitness, 1}, {"Rome", kSetting, 1}},
         {{"Ada", "Witness"}, {"Rome", "Setting"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded;
        OVEvent* event = loaded.Add("e");
        loaded.Entity("Ada");
        loaded.Entity("Bo");
        loaded.Entity("Rome", EntityTest::kPlace);
        for (const Step& step : c.steps) {
            // The empty name becomes a null Guid. A misspelt name would do the same, so names in
            // the steps must match the three entities made above.
            const OVEntity* entity = *step.entity ? loaded.timeline.FindEntityByName(step.entity) : nullptr;
            loaded.timeline.AddRelationship(event->GetId(), entity ? entity->GetId() : Guid(), step.role, step.percent);
        }
        EXPECT_EQ(Related(event), c.expected);
        const OVEntity* ada = loaded.timeline.FindEntityByName("Ada");
        if (const OVRelationship* held = event->GetRelationship(ada->GetId())) {
            EXPECT_FLOAT_EQ(held->GetPercentAllocated(), c.adaShare);
        } else {
            // The event has dropped Ada, so her own list must be empty too; Related walks from the
            // event and cannot see a leftover on her side.
            EXPECT_TRUE(ada->GetRelationships().empty());
        }
    }
}

TEST(OVTimelineRelationships, LanesAndRoles)
{
    Loaded loaded;
    OVEvent* first = loaded.Add("first");
    OVEvent* second = loaded.Add("second");
    OVEntity* ada = loaded.Entity("Ada");
    OVEntity* bo = loaded.Entity("Bo");
    OVEntity* rome = loaded.Entity("Rome", EntityTest::kPlace);
    // Lane calls take event ids as one comma-separated text. The last piece is no Guid and must be
    // passed over while the two real ids take effect.
    const std::string both = first->GetId().ToString() + "," + second->GetId().ToString() + ",not-an-id";

    // The lane's entity takes the type's first role (Lead, single): Bo replaces Ada there.
    loaded.Relate(first, ada, kLead);
    loaded.Relate(first, rome, kSetting);
    loaded.timeline.CopyEventsToLane(both, bo->GetId());
    EXPECT_EQ(Related(first), (std::map<std::string, std::string>{{"Bo", "Lead"}, {"Rome", "Setting"}}));
    EXPECT_EQ(Related(second), (std::map<std::string, std::string>{{"Bo", "Lead"}}));

    // Copying to a lane the event already has changes nothing, not even the role.
    loaded.timeline.AddRelationship(second->GetId(), bo->GetId(), kWitness, 0.5);
    // Two calls are needed: the first swaps Lead for Witness, which gives a full share, and the
    // second finds the same role and brings the share to 0.5. At a full share the checks below
    // could not tell a kept relationship from a remade one.
    loaded.timeline.AddRelationship(second->GetId(), bo->GetId(), kWitness, 0.5);
    loaded.timeline.CopyEventsToLane(second->GetId().ToString(), bo->GetId());
    EXPECT_EQ(Related(second), (std::map<std::string, std::string>{{"Bo", "Witness"}}));
    EXPECT_FLOAT_EQ(second->GetRelationship(bo->GetId())->GetPercentAllocated(), 0.5f);

    // Moving makes a fresh relationship in the first role at a full share; others stay.
    loaded.timeline.MoveEventsToLane(second->GetId().ToString(), bo->GetId());
    EXPECT_EQ(Related(second), (std::map<std::string, std::string>{{"Bo", "Lead"}}));
    EXPECT_FLOAT_EQ(second->GetRelationship(bo->GetId())->GetPercentAllocated(), 1.0f);

    // Removal goes by the entity's type: Bo is a person and leaves both events, while Rome, a
    // place, stays on the first.
    loaded.timeline.RemoveEventsFromLaneType(both, EntityTest::kPerson);
    EXPECT_EQ(Related(first), (std::map<std::string, std::string>{{"Rome", "Setting"}}));
    EXPECT_TRUE(Related(second).empty());
    EXPECT_TRUE(bo->GetRelationships().empty());

    // Relate without a role makes both Witness, a role that can hold several entities, so removing
    // kWitness below clears the two at once. The second event has nothing left to remove by then.
    loaded.Relate(first, ada);
    loaded.Relate(first, bo);
    loaded.timeline.RemoveRoleFromEvents(both, kWitness);
    EXPECT_EQ(Related(first), (std::map<std::string, std::string>{{"Rome", "Setting"}}));
    loaded.timeline.RemoveRelationship(first->GetId(), rome->GetId());
    EXPECT_TRUE(Related(first).empty());
    EXPECT_TRUE(rome->GetRelationships().empty());
}

TEST(OVTimelineRelationships, NewEventsAndParentSpanChildrenCarryThem)
{
    Loaded loaded;
    OVEntity* ada = loaded.Entity("Ada");
    OVEntity* bo = loaded.Entity("Bo");
    OVEntity* rome = loaded.Entity("Rome", EntityTest::kPlace);
    // Keys are role or entity type ids, values are lists of entity ids. The unknown entity, the
    // unknown key and the value that is no list must not stop the good entries from being added.
    Json::Value relationships(Json::objectValue);
    relationships[kWitness.ToString()].append(ada->GetId().ToString());
    relationships[kWitness.ToString()].append(Guid::NewGuid().ToString());  // no such entity: skipped
    relationships[kWitness.ToString()].append(bo->GetId().ToString());
    relationships[EntityTest::kPlace.ToString()].append(rome->GetId().ToString());  // a type: its first role
    relationships[Guid::NewGuid().ToString()].append(ada->GetId().ToString());      // neither: ignored
    relationships[kLead.ToString()] = "not a list";
    OVEvent* parent =
        loaded.timeline.AddEvent("Trip", "Red", Guid(), false, "10", "5", relationships, loaded.Chapter(), false);
    ASSERT_TRUE(parent);
    EXPECT_EQ(Related(parent),
              (std::map<std::string, std::string>{{"Ada", "Witness"}, {"Bo", "Witness"}, {"Rome", "Setting"}}));
    // Ada already is a Witness, so this changes her share alone. It makes the parent's 0.3 differ
    // from the full share expected of the children made below.
    loaded.timeline.AddRelationship(parent->GetId(), ada->GetId(), kWitness, 0.3);

    OVEvent* child = loaded.timeline.AddEvent("inside", "Red", parent->GetId(), true, "11", "1",
                                              Json::Value(Json::objectValue), loaded.Chapter(), false);
    ASSERT_TRUE(child);
    // The parent starts at 10 with a span of 5 and the new event takes 11 with a span of 1, which
    // leaves room on both sides. Three children result: the event asked for and two that the
    // timeline makes itself.
    ASSERT_EQ(parent->GetChildren().size(), 3u);
    for (const auto& [id, made] : parent->GetChildren()) {
        if (made == child) {
            EXPECT_TRUE(Related(made).empty());
            continue;
        }
        SCOPED_TRACE(made->GetTitle());
        // The two made children take over the parent's entities and roles but not its shares: Ada
        // is at 0.3 on the parent and at 1 here.
        EXPECT_EQ(Related(made), Related(parent));
        EXPECT_FLOAT_EQ(made->GetRelationship(ada->GetId())->GetPercentAllocated(), 1.0f);
    }
}

TEST(OVTimelineTags, ListKeepsOneSpellingAndFollowsUse)
{
    Loaded loaded;
    OVEvent* first = loaded.Add("first");
    OVEvent* second = loaded.Add("second");
    const auto tags = [&] { return loaded.timeline.GetTags(); };
    using List = std::vector<std::string>;

    loaded.timeline.AddEventTag(first->GetId(), "Work");
    loaded.timeline.AddEventTag(second->GetId(), "work");
    EXPECT_EQ(second->GetTags(), List{"Work"});
    EXPECT_EQ(tags(), List{"Work"});
    EXPECT_EQ(loaded.undo.GetUndoName(), "Remove Tag");

    // One of two uses gone: the entry stays. The last: it goes, whatever case was asked for.
    loaded.timeline.RemoveEventTag(first->GetId(), "work");
    EXPECT_TRUE(first->GetTags().empty());
    EXPECT_EQ(tags(), List{"Work"});
    loaded.timeline.RemoveEventTag(second->GetId(), "WORK");
    EXPECT_TRUE(tags().empty());

    loaded.timeline.AddEventTag(first->GetId(), "Clue");
    loaded.timeline.AddEventTag(second->GetId(), "Clue");
    // Both uses go in one call, and the list entry goes with them. The tag is matched without
    // regard to case, as in RemoveEventTag.
    loaded.timeline.RemoveTagFromAllEvents("CLUE");
    EXPECT_TRUE(tags().empty());
    EXPECT_TRUE(first->GetTags().empty() && second->GetTags().empty());

    loaded.timeline.SetEventTags(first->GetId(), {"Home", "Draft"});
    loaded.timeline.SetEventTags(second->GetId(), {"draft"});
    EXPECT_EQ(second->GetTags(), List{"Draft"});
    // Setting replaces the event's whole tag list, so Draft leaves the first event. The second
    // still uses it, so it stays in the timeline's list, and "HOME" comes out in the spelling
    // already known.
    loaded.timeline.SetEventTags(first->GetId(), {"HOME"});
    EXPECT_EQ(first->GetTags(), List{"Home"});
    EXPECT_EQ(tags(), (List{"Home", "Draft"}));
    loaded.timeline.SetEventTags(second->GetId(), {});
    EXPECT_EQ(tags(), List{"Home"});

    // The new name comes first and the old one second. "home" finds "Home", so the old name too is
    // matched without regard to case.
    loaded.timeline.RenameTag("House", "home");
    EXPECT_EQ(first->GetTags(), List{"House"});
    EXPECT_EQ(tags(), List{"House"});
}

TEST(OVTimelineContent, FieldsAndValues)
{
    Loaded loaded;
    OVEvent* event = loaded.Add("e");
    OVNamedColor* red = loaded.Template()->GetColor(ModelTest::kRed);
    loaded.timeline.SetEventTitle(event->GetId(), "renamed");
    EXPECT_EQ(event->GetTitle(), "renamed");
    loaded.timeline.SetEventColor(event->GetId(), "Blue");
    EXPECT_EQ(event->GetColor(), loaded.Template()->GetColor(ModelTest::kBlue));
    // An unknown name leaves the colour (it would otherwise become none).
    loaded.timeline.SetEventColor(event->GetId(), "Chartreuse");
    EXPECT_EQ(event->GetColor(), loaded.Template()->GetColor(ModelTest::kBlue));
    EXPECT_NE(event->GetColor(), red);

    // A list value from text that is no option yet adds the option, undoably with the value.
    OVProperty* stage = loaded.Template()->GetProperty(ModelTest::kStage);
    const size_t options = stage->GetOptionsList().size();
    // Adding the option and setting the value are two changes; the group makes them one step, so
    // the single Undo below must take back both.
    loaded.undo.BeginGroup("Value");
    loaded.timeline.SetEventValueFromText(event->GetId(), ModelTest::kStage, "Final");
    loaded.undo.EndGroup();
    ASSERT_TRUE(event->GetValue(ModelTest::kStage));
    EXPECT_EQ(stage->GetOptionsList().size(), options + 1);
    EXPECT_EQ(event->GetValue(ModelTest::kStage)->GetDisplayValue().GetValue(), "Final");
    EXPECT_NE(event->GetValue(ModelTest::kStage)->GetValue().GetValue(), "Final");  // the option's id
    loaded.undo.Undo();
    EXPECT_EQ(stage->GetOptionsList().size(), options);
    EXPECT_FALSE(event->GetValue(ModelTest::kStage));

    // The text form stores the text as it is.
    loaded.timeline.SetEventTextValue(event->GetId(), ModelTest::kStage, "Final");
    // After the undo there is no option "Final" again, yet the text goes in unchanged and the
    // option count stays the same, unlike with SetEventValueFromText.
    EXPECT_EQ(event->GetValue(ModelTest::kStage)->GetValue().GetValue(), "Final");
    EXPECT_EQ(stage->GetOptionsList().size(), options);
}

TEST(OVTimelineContent, ImagesAttachmentsAndLinks)
{
    Loaded loaded;
    OVEvent* event = loaded.Add("e");
    const Guid eventId = event->GetId();
    // Only a plain file name is kept, as the readers keep it; a name without one changes nothing.
    struct Case {
        const char* given;
        const char* kept;  // "" for nothing added
    };
    const Case cases[] = {
        {"photo.png", "photo.png"},
        {"../../etc/passwd", "passwd"},
        {"/tmp/elsewhere/scan.pdf", "scan.pdf"},
        {"..", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The cases share one event, so attachments pile up to three by the end; counting from
        // before each call lets the last two cases show that nothing was added.
        const size_t before = event->GetAttachments().size();
        loaded.timeline.AddEventAttachment(eventId, Guid::NewGuid(), c.given, "title", "/tmp/work");
        if (*c.kept) {
            ASSERT_EQ(event->GetAttachments().size(), before + 1);
            EXPECT_EQ(event->GetAttachments().back()->GetFilename(), c.kept);
        } else {
            EXPECT_EQ(event->GetAttachments().size(), before);
        }
        loaded.timeline.SetEventImage(eventId, Guid::NewGuid(), c.given, "image", "/tmp/work");
        if (*c.kept) {
            ASSERT_TRUE(event->GetImage());
            EXPECT_EQ(event->GetImage()->GetFilename(), c.kept);
        }
    }
    const Guid attachmentId = event->GetAttachments().front()->GetId();
    loaded.timeline.RenameEventAttachment(eventId, attachmentId, "renamed");
    EXPECT_EQ(event->FindAttachment(attachmentId)->GetTitle(), "renamed");
    EXPECT_EQ(loaded.undo.GetUndoName(), "Attachment Title");
    loaded.timeline.RemoveEventAttachment(eventId, attachmentId);
    EXPECT_FALSE(event->FindAttachment(attachmentId));
    EXPECT_EQ(loaded.undo.GetUndoName(), "Remove Attachment");
    loaded.timeline.RemoveEventImage(eventId);
    EXPECT_FALSE(event->GetImage());

    const Guid linkId = Guid::NewGuid();
    loaded.timeline.AddEventLink(eventId, linkId, "/tmp/doc/files/a.pdf", "files/a.pdf", "A");
    ASSERT_TRUE(event->FindExternalLink(linkId));
    loaded.timeline.RemoveEventLink(eventId, linkId);
    EXPECT_FALSE(event->FindExternalLink(linkId));
    EXPECT_EQ(loaded.undo.GetUndoName(), "Remove ExternalLink");
}
