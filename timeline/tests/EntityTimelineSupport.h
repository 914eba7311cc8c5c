/*
 * Gives a test a timeline that is ready to edit, with short calls for adding events, entities and
 * relationships and with its undo manager already recording. Snapshot and Orders turn the
 * timeline's state into plain maps, so a test can take one before an edit, one after it and one
 * after an undo, and compare them whole. Group brackets an edit on the same undo manager the
 * timeline records into, so the edit counts as one group.
 */
#pragma once

// A loaded timeline on the entity test template, for the timeline's entity and content tests.

#include <map>
#include <memory>
#include <string>

#include "foundation/UndoManager.h"
#include "model/tests/EntityTestSupport.h"
#include "template/OVRangeProperty.h"
#include "timeline/OVTimeline.h"

namespace EntityTimelineTest {

// A loaded timeline on the entity test template, recording into `undo`.
struct Loaded {
    Loaded()
    {
        // The template goes in before the timeline knows `undo`, so setting it up cannot leave a
        // step there.
        timeline.SetMetaTemplate(std::shared_ptr<OVTemplate>(EntityTest::LoadTemplate()));
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    OVTemplate* Template() const { return timeline.GetMetaTemplate(); }
    OVRangeProperty* Chapter() const { return Template()->GetRangeProperty(ModelTest::kChapter); }
    OVEvent* Add(const std::string& title, const std::string& start = "10", const Guid& parent = Guid())
    {
        return timeline.AddEvent(title, "Red", parent, false, start, "5", Json::Value(Json::objectValue), Chapter(),
                                 false);
    }
    OVEntity* Entity(const std::string& name, const Guid& type = EntityTest::kPerson)
    {
        return timeline.CreateEntity(name, type);
    }
    void Relate(OVEvent* event, OVEntity* entity, const Guid& role = EntityTest::kWitness)
    {
        timeline.AddRelationship(event->GetId(), entity->GetId(), role, 1.0);
    }
    // What a save would carry of events and entities.
    std::map<std::string, Json::Value> Snapshot() const
    {
        std::map<std::string, Json::Value> forms;
        for (const auto& [id, event] : timeline.GetEvents()) {
            Json::Value form = event->ToJson("");
            for (const auto& [childId, child] : event->GetChildren()) {
                // Child ids are appended apart from the event's own form, so giving an event
                // another parent changes the snapshot.
                form["childIds"].append(childId.ToString());
            }
            // The "event " and "entity " prefixes keep the two kinds apart in one map.
            forms["event " + id.ToString()] = form;
        }
        for (const auto& [id, entity] : timeline.GetEntities()) {
            Json::Value form = entity->ToJson("");
            for (const auto& [eventId, relationship] : entity->GetRelationships()) {
                form["relatedEvents"].append(eventId.ToString());
            }
            forms["entity " + id.ToString()] = form;
        }
        return forms;
    }
    // Runs `edit` as one undo group.
    template <class Edit>
    void Group(Edit edit)
    {
        undo.BeginGroup("Edit");
        edit();
        undo.EndGroup();
    }
    std::map<Guid, int32_t> Orders(const Guid& type) const
    {
        std::map<Guid, int32_t> orders;
        for (const auto& [id, entity] : timeline.GetEntitiesOfType(Template()->GetType(type))) {
            orders[id] = entity->GetSortOrder();
        }
        return orders;
    }

    OVTimeline timeline;
    UndoManager undo;
};

}  // namespace EntityTimelineTest
