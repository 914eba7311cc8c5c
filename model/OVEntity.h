#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVEntity_Auto.h"

struct OVDocumentError;
class OVRangeProperty;
class OVTimelineLookup;
class XmlElement;

// A person, place, arc or other thing of one of the template's entity types that takes roles in
// events: its JSON and version-2 XML forms, its effective creation and destruction, its first
// appearance, and the listeners that keep its icon in step with its type.
class OVEntity : public OVEntity_Auto, public JsonSerializable {
public:
    // The colour an entity gets when the template has no named colour to give.
    static constexpr const char* kFallbackColor = "mono";

    ~OVEntity() override;

    // Null with code 3 when "guid", "name" or a known "entityType" is missing. Positions and
    // ties that cannot be read are left out; the entity is still read.
    static std::unique_ptr<OVEntity> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                              int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 for a missing element or an unreadable position, code 3 for an entity
    // type name that names no type.
    static std::unique_ptr<OVEntity> FromXml(const XmlElement& element, OVTimelineLookup& timeline, int32_t fileVersion,
                                             OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

    // Ties creation (destruction) to an event through `dependency` (null: no tie), then clears
    // the fixed position: two undoable steps.
    void TieCreateToEvent(std::unique_ptr<OVEntityEventDependency> dependency);
    void TieDestroyToEvent(std::unique_ptr<OVEntityEventDependency> dependency);
    // Starts watching the events creation and destruction are tied to, once ties are resolved.
    void ObserveLinkedEvents();

    // The effective creation and destruction positions (the tie's point, else the fixed
    // position), as copies the caller owns; null when there is none.
    std::unique_ptr<OVRangePosition> GetCreatePosition() const;
    std::unique_ptr<OVRangePosition> GetDestroyPosition() const;
    // The earliest start among the related events on `rangeProperty` (the first in event Guid
    // order on a tie); null without relationships. Events without a range value there are
    // passed over. The position belongs to the event's range value.
    const OVRangePosition* GetFirstAppearance(const OVRangeProperty* rangeProperty) const;

    // Starts watching the entity type's icon and its own ties.
    void DidLoad() override;
    // The legacy number an older XML file gave the entity (0 otherwise).
    int32_t GetLegacyId() const { return legacyId; }

private:
    friend class OVEntity_Auto;
    OVEntity();

    // Hears the entity type's icon change and takes the new icon.
    class TypeWatch : public ChangeListener {
    public:
        explicit TypeWatch(OVEntity& owner) : owner(owner) {}
        void DidChange(void* changed, int32_t kind) override;
        void ObjectDestroyed(void* destroyed) override;
        OVEntity& owner;
    };

    // Hears its own ties change and moves the linked-event watch along.
    class SelfWatch : public ChangeListener {
    public:
        explicit SelfWatch(OVEntity& owner) : owner(owner) {}
        void DidChange(void* changed, int32_t kind) override;
        void ObjectDestroyed(void* /*destroyed*/) override {}
        OVEntity& owner;
    };
    // Hears the tied events' range values move and re-announces the effective positions.
    class LinkedEventWatch : public ChangeListener {
    public:
        explicit LinkedEventWatch(OVEntity& owner) : owner(owner) {}
        void DidChange(void* changed, int32_t kind) override;
        void ObjectDestroyed(void* destroyed) override;
        OVEntity& owner;
    };

    static std::string ColorFromText(const std::string& text);
    // The readers' last step: a tie wins over a fixed position.
    void SetCreateAndDestroy(std::unique_ptr<OVEntityEventDependency> createTie,
                             std::unique_ptr<OVRangePosition> create,
                             std::unique_ptr<OVEntityEventDependency> destroyTie,
                             std::unique_ptr<OVRangePosition> destroy);
    // Points the linked-event watch for one tie at `event` (null: none).
    void Watch(OVEvent*& observed, OVEvent* event);

    int32_t legacyId = 0;
    OVEntityType* observedType = nullptr;
    OVEvent* observedCreateEvent = nullptr;
    OVEvent* observedDestroyEvent = nullptr;
    TypeWatch typeWatch;
    SelfWatch selfWatch;
    LinkedEventWatch linkedEventWatch;
};
