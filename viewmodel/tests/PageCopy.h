#pragma once

// A small model of the page's copy of the document, written apart from the view model: the
// independent reader the delta tests replay updates into.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

namespace ViewModelTest {

// Records merge field by field, a list's deletions come after its updates, and an event is alive
// while its chain of parents reaches the root list.
struct PageCopy {
    struct Event {
        Json::Value fields{Json::objectValue};
        Json::Value values{Json::objectValue};
        std::string parent;
        bool deleted = false;
    };
    struct Entity {
        Json::Value fields{Json::objectValue};
        Json::Value related{Json::objectValue};
    };
    std::map<std::string, Event> events;
    std::map<std::string, Entity> entities;
    Json::Value lists{Json::objectValue};

    void Merge(const Json::Value& record, const std::string& parent)
    {
        std::vector<std::pair<const Json::Value*, std::string>> pending{{&record, parent}};
        while (!pending.empty()) {
            const auto [current, parentId] = pending.back();
            pending.pop_back();
            const std::string id = (*current)["id"].asString();
            Event& event = events[id];
            for (const std::string& key : current->getMemberNames()) {
                if (key == "valueUpdates") {
                    for (const std::string& name : (*current)[key].getMemberNames()) {
                        event.values[name] = (*current)[key][name];
                    }
                } else if (key != "childUpdates" && key != "childDeletes" && key != "_class") {
                    event.fields[key] = (*current)[key];
                }
            }
            event.parent = parentId;
            event.deleted = false;
            for (const Json::Value& child : (*current)["childUpdates"]) {
                Merge(child, id);
            }
            for (const Json::Value& gone : (*current)["childDeletes"]) {
                auto found = events.find(gone.asString());
                if (found != events.end() && found->second.parent == id) {
                    found->second.deleted = true;
                }
            }
        }
    }

    void Apply(const Json::Value& update)
    {
        for (const Json::Value& record : update["eventUpdates"]) {
            Merge(record, "");
        }
        for (const Json::Value& gone : update["eventDeletes"]) {
            auto found = events.find(gone.asString());
            if (found != events.end() && found->second.parent.empty()) {
                found->second.deleted = true;
            }
        }
        for (const Json::Value& record : update["entityUpdates"]) {
            Entity& entity = entities[record["id"].asString()];
            for (const std::string& key : record.getMemberNames()) {
                if (key != "relUpdates" && key != "relDeletes" && key != "_class") {
                    entity.fields[key] = record[key];
                }
            }
            for (const Json::Value& gone : record["relDeletes"]) {
                entity.related.removeMember(gone.asString());
            }
            for (const std::string& eventId : record["relUpdates"].getMemberNames()) {
                entity.related[eventId] = record["relUpdates"][eventId];
            }
        }
        for (const Json::Value& gone : update["entityDeletes"]) {
            entities.erase(gone.asString());
        }
        for (const char* key :
             {"selectedEvents", "lanes", "laneTypeName", "name", "bookmarks", "filters", "todos", "suggestions"}) {
            if (update.isMember(key)) {
                lists[key] = update[key];
            }
        }
    }

    // What the copy shows: the live events with their parents, the entities and the lists.
    Json::Value Snapshot() const
    {
        Json::Value shown(Json::objectValue);
        for (const auto& [id, event] : events) {
            bool alive = true;
            std::string at = id;
            for (size_t steps = 0; alive && steps <= events.size(); ++steps) {
                const Event& link = events.at(at);
                if (link.deleted) {
                    alive = false;
                } else if (link.parent.empty()) {
                    break;
                } else if (!events.count(link.parent)) {
                    alive = false;
                } else {
                    at = link.parent;
                }
            }
            if (alive) {
                shown["events"][id]["fields"] = event.fields;
                // The page shows an empty text as it shows a value never set (the page's details
                // test holds each kind of item to that), so an empty text shows no value.
                Json::Value values(Json::objectValue);
                for (const std::string& name : event.values.getMemberNames()) {
                    if (event.values[name].asString() != "") {
                        values[name] = event.values[name];
                    }
                }
                shown["events"][id]["values"] = values;
                shown["events"][id]["parent"] = event.parent;
            }
        }
        for (const auto& [id, entity] : entities) {
            shown["entities"][id]["fields"] = entity.fields;
            shown["entities"][id]["related"] = entity.related;
        }
        shown["lists"] = lists;
        return shown;
    }
};

}  // namespace ViewModelTest
