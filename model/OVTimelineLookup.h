#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/Guid.h"
#include "template/OVLoadingTimeline.h"
#include "template/TemplateReading.h"

class Guid;
class OVEntity;
class OVEvent;
class OVTemplate;

// The timeline as the content readers see it: its template, its events and tags, and the
// integer ids of older files. `OVTimeline`, one floor up, implements it, so that the model does
// not include the timeline that owns it.
class OVTimelineLookup : public OVLoadingTimeline {
public:
    virtual OVTemplate* GetMetaTemplate() const = 0;
    // Null when no event has the id.
    virtual OVEvent* GetEvent(const Guid& id) const = 0;
    // The timeline's tag equal to `text` ignoring case, else `text` itself.
    virtual std::string GetCanonicalTag(const std::string& text) const = 0;
    // The Guid a member naming a template object (a property, a color) holds, read as
    // `TemplateReading::GuidOf` reads it. A timeline being read parses each distinct text once.
    virtual Guid TemplateGuidOf(const Json::Value* member) { return TemplateReading::GuidOf(member); }
    // Entities, for the readers of relationships (null when none; a lookup without entities
    // answers null).
    virtual OVEntity* GetEntity(const Guid& /*id*/) const { return nullptr; }
    // Every entity in Guid order (a lookup without entities has none).
    virtual const std::map<Guid, OVEntity*>& GetEntities() const
    {
        static const std::map<Guid, OVEntity*> kNone;
        return kNone;
    }
    // The first entity in Guid order whose name equals `name` byte for byte.
    virtual OVEntity* FindEntityByName(const std::string& /*name*/) const { return nullptr; }
    // Records that the event numbered `id` in an older file now has `guid`.
    virtual void MapLegacyObjectId(int32_t id, const Guid& guid) = 0;
    // The Guid recorded for an event number; the null Guid when unknown.
    virtual Guid GetLegacyObjectGuid(int32_t id) const = 0;
    // False when a dependency of the successor on the predecessor would close a loop.
    virtual bool CanAddDependency(const Guid& predecessorId, const Guid& successorId,
                                  const Guid& rangePropertyId) const = 0;

protected:
    OVTimelineLookup() = default;
    OVTimelineLookup(const OVTimelineLookup&) = default;
    OVTimelineLookup& operator=(const OVTimelineLookup&) = default;
};
