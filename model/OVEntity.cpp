/*
 * Reads, writes and keeps up to date an entity whose creation and destruction are each either a
 * fixed position or a tie to an event. FromJson and FromXml collect the parts, pass them through
 * the setters with undo recording off, and finish with DidLoad. DidLoad starts the type and self
 * watches; ObserveLinkedEvents must follow it to watch the tied events. From then on a change of a
 * tie moves the event watch along, and a change of a tied event's range values is announced as a
 * change of the entity's own position.
 */
#include "model/OVEntity.h"

#include <utility>

#include "foundation/Color.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "model/OVEvent.h"
#include "model/OVRelationship.h"
#include "model/OVTimelineLookup.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVEntityType.h"
#include "template/OVIntegerRangePosition.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVNamedColor.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "template/TemplateReading.h"

namespace {

// A fixed creation or destruction position of the JSON form: on the range property its
// "rangePropertyGuid" names, else on the template's default one. Null when it cannot be read.
std::unique_ptr<OVRangePosition> PositionFromJson(const Json::Value& object, OVTemplate* metaTemplate,
                                                  int32_t fileVersion, OVDocumentError& error)
{
    if (!metaTemplate) {
        return nullptr;
    }
    // A guid that names no property of the template leaves this null, so the position falls back
    // to the default property just as if no guid were given.
    OVRangeProperty* property = nullptr;
    if (TemplateReading::Has(object, "rangePropertyGuid")) {
        property = metaTemplate->GetRangeProperty(Guid(TemplateReading::GetText(object, "rangePropertyGuid")));
    }
    if (!property) {
        property = metaTemplate->GetDefaultRangeProperty();
    }
    if (!property) {
        return nullptr;
    }
    // The type text decides which class the property is cast to. The casts are unchecked, so a new
    // branch must name the class that really reports that text; any other type gives null.
    const std::string type = property->GetType();
    if (type == "date") {
        return OVDateRangePosition::FromJson(object, static_cast<OVDateRangeProperty*>(property), fileVersion, error);
    }
    if (type == "integer") {
        return OVIntegerRangePosition::FromJson(object, static_cast<OVIntegerRangeProperty*>(property), fileVersion,
                                                error);
    }
    return nullptr;
}

// The swatch colour of the named colour at `index` in Guid order.
bool IsTemplateSwatch(const OVTemplate* metaTemplate, const std::string& text)
{
    // The text must match a swatch exactly. Without a template nothing matches, and FromXml then
    // maps the text to the palette.
    if (metaTemplate) {
        for (const auto& [colorId, namedColor] : metaTemplate->GetColors()) {
            if (namedColor->GetColor() == text) {
                return true;
            }
        }
    }
    return false;
}

// Wraps the index round the number of colours, so any index gives one: with 5 colours, index 12
// gives 12 % 5 = 2, the third colour. The empty check also keeps the remainder from dividing by
// zero.
std::string ColorAt(const OVTemplate* metaTemplate, uint32_t index)
{
    if (!metaTemplate || metaTemplate->GetColors().empty()) {
        return OVEntity::kFallbackColor;
    }
    auto position = metaTemplate->GetColors().begin();
    std::advance(position, index % metaTemplate->GetColors().size());
    return position->second->GetColor();
}

// Adds the guid that PositionFromJson looks for, so the position returns to the same range
// property. A position without a property gets no guid and is read back on the template's default
// one.
Json::Value PositionToJson(const OVRangePosition& position, const std::string& documentPath)
{
    Json::Value form = position.ToJson(documentPath);
    if (position.GetRangeProperty()) {
        form["rangePropertyGuid"] = position.GetRangeProperty()->GetId().ToString();
    }
    return form;
}

// The range property makes the copy, so a position without a property cannot be copied and gives
// null, the same as no position at all.
std::unique_ptr<OVRangePosition> CopyOf(const OVRangePosition* position)
{
    if (!position || !position->GetRangeProperty()) {
        return nullptr;
    }
    return position->GetRangeProperty()->CopyPosition(*position);
}

}  // namespace

// The three watches only get a reference to this entity here. Nothing is registered until DidLoad,
// so setters called while a reader fills the entity do not reach them.
OVEntity::OVEntity() : typeWatch(*this), selfWatch(*this), linkedEventWatch(*this) {}

OVEntity::~OVEntity() = default;

// Only the name of the nearest palette colour is returned; the exact colour in the text is not
// kept.
std::string OVEntity::ColorFromText(const std::string& text)
{
    return Color(text).GetNearestPaletteName();
}

std::unique_ptr<OVEntity> OVEntity::FromJson(const Json::Value& object, OVTimelineLookup& timeline, int32_t fileVersion,
                                             OVDocumentError& error)
{
    std::unique_ptr<OVEntity> made(new OVEntity());
    // Off while the setters run, so that filling the entity from a file is not recorded as edits
    // to undo.
    made->recordUndo = false;
    // Only members the writer does not rewrite are kept ("color" of an older file among them).
    made->storedJson = TemplateReading::CopyWithout(
        object, {"guid", "entityType", "name", "notes", "swatchColor", "icon", "sortOrder", "createEvent",
                 "destroyEvent", "createRangePosition", "destroyRangePosition"});
    OVTemplate* metaTemplate = timeline.GetMetaTemplate();

    if (!TemplateReading::Has(object, "guid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Entity does not have guid");
        return nullptr;
    }
    made->SetId(Guid(TemplateReading::GetText(object, "guid")));
    if (!TemplateReading::Has(object, "name")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Entity does not have a name");
        return nullptr;
    }
    made->SetName(TemplateReading::GetText(object, "name"));
    if (TemplateReading::Has(object, "notes")) {
        made->SetNotes(TemplateReading::GetText(object, "notes"));
    }
    if (TemplateReading::Has(object, "sortOrder")) {
        made->SetSortOrder(TemplateReading::GetInt(object, "sortOrder", 0));
    }
    OVEntityType* type = nullptr;
    if (metaTemplate && TemplateReading::Has(object, "entityType")) {
        type = metaTemplate->GetType(Guid(TemplateReading::GetText(object, "entityType")));
    }
    if (!type) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Entity does not have a type");
        return nullptr;
    }

    std::unique_ptr<OVRangePosition> create;
    std::unique_ptr<OVRangePosition> destroy;
    if (TemplateReading::Has(object, "createRangePosition")) {
        create = PositionFromJson(object["createRangePosition"], metaTemplate, fileVersion, error);
    }
    if (TemplateReading::Has(object, "destroyRangePosition")) {
        destroy = PositionFromJson(object["destroyRangePosition"], metaTemplate, fileVersion, error);
    }

    // Ties are read as well as fixed positions, even when the object has both for the same end.
    // SetCreateAndDestroy chooses between them.
    std::unique_ptr<OVEntityEventDependency> createTie;
    std::unique_ptr<OVEntityEventDependency> destroyTie;
    if (TemplateReading::Has(object, "createEvent")) {
        createTie = OVEntityEventDependency::FromJson(object["createEvent"], timeline, fileVersion, error);
    }
    if (TemplateReading::Has(object, "destroyEvent")) {
        destroyTie = OVEntityEventDependency::FromJson(object["destroyEvent"], timeline, fileVersion, error);
    }

    // A swatch is taken as it stands, while the older "color" is mapped to a palette name. With
    // neither, the template's first colour is used, then the fallback. The template cannot be null
    // here, because the type found above came from it.
    std::string color;
    if (TemplateReading::Has(object, "swatchColor")) {
        color = TemplateReading::GetText(object, "swatchColor");
    } else if (TemplateReading::Has(object, "color")) {
        color = ColorFromText(TemplateReading::GetText(object, "color"));
    } else if (const OVNamedColor* first = metaTemplate->GetFirstColor()) {
        color = first->GetColor();
    } else {
        color = kFallbackColor;
    }
    made->SetColor(color);
    // The entity's own icon wins over the type's. The type's later icon changes are picked up
    // through the watch that DidLoad sets.
    made->SetIcon(TemplateReading::Has(object, "icon") ? TemplateReading::GetText(object, "icon") : type->GetIcon());
    made->SetEntityType(type);
    made->SetCreateAndDestroy(std::move(createTie), std::move(create), std::move(destroyTie), std::move(destroy));
    made->recordUndo = true;
    made->DidLoad();
    return made;
}

std::unique_ptr<OVEntity> OVEntity::FromXml(const XmlElement& element, OVTimelineLookup& timeline, int32_t fileVersion,
                                            OVDocumentError& error)
{
    std::unique_ptr<OVEntity> made(new OVEntity());
    made->recordUndo = false;
    OVTemplate* metaTemplate = timeline.GetMetaTemplate();

    // "ID" is looked at only when there is no "GUID". Such an entity gets a new Guid on each read,
    // so reading the same file twice gives different ids; the number is kept in legacyId, where
    // GetLegacyId and the colour choice below find it.
    Guid id;
    if (const XmlElement* guid = element.FindChild("GUID")) {
        id = guid->GetGuid();
    } else if (const XmlElement* number = element.FindChild("ID")) {
        made->legacyId = number->GetInt();
        id = Guid::NewGuid();
    } else {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntity missing ID element");
        return nullptr;
    }
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntity missing Name element");
        return nullptr;
    }
    const XmlElement* notes = element.FindChild("Notes");
    const XmlElement* sortOrder = element.FindChild("SortOrder");
    const XmlElement* typeName = element.FindChild("EntityType");
    if (!typeName) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntity missing EntityType element");
        return nullptr;
    }
    // The XML form refers to the type by name, as ToXml writes it, where the JSON form uses its
    // guid.
    OVEntityType* type = metaTemplate ? metaTemplate->GetEntityTypeByName(typeName->GetText()) : nullptr;
    if (!type) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Entity does not have a type");
        return nullptr;
    }

    std::unique_ptr<OVRangePosition> create;
    std::unique_ptr<OVRangePosition> destroy;
    // An element that is absent leaves the position null, which is fine. One that is present but
    // unreadable ends the whole read, where FromJson would go on without the position.
    if (const XmlElement* position = element.FindChild("CreateRangePosition")) {
        create = OVRangePosition::FromXml(*position, metaTemplate, fileVersion, error);
        if (!create) {
            TemplateReading::Fail(error, TemplateReading::kXmlError,
                                  "OVEntity contains invalid CreateRangePosition element");
            return nullptr;
        }
    }
    if (const XmlElement* position = element.FindChild("DestroyRangePosition")) {
        destroy = OVRangePosition::FromXml(*position, metaTemplate, fileVersion, error);
        if (!destroy) {
            TemplateReading::Fail(error, TemplateReading::kXmlError,
                                  "OVEntity contains invalid DestroyRangePosition element");
            return nullptr;
        }
    }

    // The same rule holds for ties: absent is allowed, present but unreadable gives up the entity.
    std::unique_ptr<OVEntityEventDependency> createTie;
    std::unique_ptr<OVEntityEventDependency> destroyTie;
    if (const XmlElement* tie = element.FindChild("CreateEvent")) {
        createTie = OVEntityEventDependency::FromXml(*tie, timeline, fileVersion, error);
        if (!createTie) {
            TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntity contains invalid CreateEvent element");
            return nullptr;
        }
    }
    if (const XmlElement* tie = element.FindChild("DestroyEvent")) {
        destroyTie = OVEntityEventDependency::FromXml(*tie, timeline, fileVersion, error);
        if (!destroyTie) {
            TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntity contains invalid DestroyEvent element");
            return nullptr;
        }
    }

    std::string color;
    if (const XmlElement* colorElement = element.FindChild("Color")) {
        // A swatch colour of the template is what the writer wrote for an entity that took its
        // colour from the template; mapping it again could give another swatch on every reopen.
        const std::string& text = colorElement->GetText();
        color = IsTemplateSwatch(metaTemplate, text) ? text : ColorFromText(text);
    } else {
        // Entities without a colour are spread over the template's colours by their old number.
        // One read with a GUID has number 0 and gets the first colour. The cast to unsigned keeps
        // a negative number from giving a negative index.
        color = ColorAt(metaTemplate, static_cast<uint32_t>(made->legacyId));
    }
    const XmlElement* icon = element.FindChild("Icon");

    // The setters run only now, after the last check that can fail, so a failed read discards an
    // entity that has not been filled.
    made->SetId(id);
    made->SetName(name->GetText());
    made->SetNotes(notes ? notes->GetText() : std::string());
    made->SetColor(color);
    made->SetIcon(icon ? icon->GetText() : type->GetIcon());
    made->SetEntityType(type);
    made->SetSortOrder(sortOrder ? sortOrder->GetInt() : -1);
    made->SetCreateAndDestroy(std::move(createTie), std::move(create), std::move(destroyTie), std::move(destroy));
    made->recordUndo = true;
    made->DidLoad();
    return made;
}

// Writes into the object kept from FromJson, so members this class does not know survive a read
// and a write. The kept object is changed even though the method is const, and it stays filled for
// the next call; the caller gets a copy.
Json::Value OVEntity::ToJson(const std::string& documentPath) const
{
    // An entity that did not come from JSON may have no object yet, so an empty one is started.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["entityType"] = entityType ? entityType->GetId().ToString() : Guid().ToString();
    storedJson["name"] = name;
    storedJson["notes"] = notes;
    storedJson["swatchColor"] = color;
    storedJson["icon"] = icon;
    storedJson["sortOrder"] = sortOrder;
    // The kept object still holds what an earlier call wrote, so an absent part has to be removed.
    // If an entity is written while tied to an event, then untied and written again, the old
    // "createEvent" would otherwise stay and win over a fixed position on the next read.
    if (createEvent) {
        storedJson["createEvent"] = createEvent->ToJson(documentPath);
    } else {
        storedJson.removeMember("createEvent");
    }
    if (destroyEvent) {
        storedJson["destroyEvent"] = destroyEvent->ToJson(documentPath);
    } else {
        storedJson.removeMember("destroyEvent");
    }
    if (createRangePosition) {
        storedJson["createRangePosition"] = PositionToJson(*createRangePosition, documentPath);
    } else {
        storedJson.removeMember("createRangePosition");
    }
    if (destroyRangePosition) {
        storedJson["destroyRangePosition"] = PositionToJson(*destroyRangePosition, documentPath);
    } else {
        storedJson.removeMember("destroyRangePosition");
    }
    return storedJson;
}

// The legacy number is not written: the GUID takes its place, so an entity read back from this
// form has legacy number 0. Members kept only in the stored JSON are not written here either.
std::unique_ptr<XmlElement> OVEntity::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Entity");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("Notes", notes));
    element->AddChild(XmlElement::Create("Icon", icon));
    element->AddChild(XmlElement::Create("Color", color));
    element->AddChild(XmlElement::Create("EntityType", entityType ? entityType->GetName() : std::string()));
    element->AddChild(XmlElement::Create("SortOrder", sortOrder));
    if (createRangePosition) {
        std::unique_ptr<XmlElement> child = createRangePosition->ToXml(documentPath);
        // The creation and destruction positions are written by the same kind of call, so each
        // element is renamed to tell the two apart. FromXml finds them by exactly these names; the
        // ties below are handled the same way.
        child->SetName("CreateRangePosition");
        element->AddChild(std::move(child));
    }
    if (destroyRangePosition) {
        std::unique_ptr<XmlElement> child = destroyRangePosition->ToXml(documentPath);
        child->SetName("DestroyRangePosition");
        element->AddChild(std::move(child));
    }
    if (createEvent) {
        std::unique_ptr<XmlElement> child = createEvent->ToXml(documentPath);
        child->SetName("CreateEvent");
        element->AddChild(std::move(child));
    }
    if (destroyEvent) {
        std::unique_ptr<XmlElement> child = destroyEvent->ToXml(documentPath);
        child->SetName("DestroyEvent");
        element->AddChild(std::move(child));
    }
    return element;
}

void OVEntity::SetCreateAndDestroy(std::unique_ptr<OVEntityEventDependency> createTie,
                                   std::unique_ptr<OVRangePosition> create,
                                   std::unique_ptr<OVEntityEventDependency> destroyTie,
                                   std::unique_ptr<OVRangePosition> destroy)
{
    // When a tie is given, the fixed position passed beside it is dropped with its pointer. With
    // neither, the position is set to null. Creation and destruction are decided separately, so
    // one can be tied and the other fixed.
    if (createTie) {
        TieCreateToEvent(std::move(createTie));
    } else {
        SetCreateRangePositionOwned(std::move(create));
    }
    if (destroyTie) {
        TieDestroyToEvent(std::move(destroyTie));
    } else {
        SetDestroyRangePositionOwned(std::move(destroy));
    }
}

// The tie is set before the fixed position is cleared, so GetCreatePosition already answers from
// the tie when the second step runs. The fixed position is cleared even when the dependency is
// null, so passing null leaves the entity with neither.
void OVEntity::TieCreateToEvent(std::unique_ptr<OVEntityEventDependency> dependency)
{
    SetCreateEventOwned(std::move(dependency));
    SetCreateRangePosition(nullptr);
}

void OVEntity::TieDestroyToEvent(std::unique_ptr<OVEntityEventDependency> dependency)
{
    SetDestroyEventOwned(std::move(dependency));
    SetDestroyRangePosition(nullptr);
}

// A tie decides alone: if it gives no position, the result is null and the fixed position is not
// tried.
std::unique_ptr<OVRangePosition> OVEntity::GetCreatePosition() const
{
    if (createEvent) {
        return createEvent->GetPosition();
    }
    return CopyOf(createRangePosition.get());
}

std::unique_ptr<OVRangePosition> OVEntity::GetDestroyPosition() const
{
    if (destroyEvent) {
        return destroyEvent->GetPosition();
    }
    return CopyOf(destroyRangePosition.get());
}

const OVRangePosition* OVEntity::GetFirstAppearance(const OVRangeProperty* rangeProperty) const
{
    if (!rangeProperty) {
        return nullptr;
    }
    const Guid rangeId = rangeProperty->GetId();
    const OVRangePosition* earliest = nullptr;
    for (const auto& [eventId, relationship] : relationships) {
        const OVEvent* event = relationship->GetEvent();
        // Each link may be missing: a relationship without an event, an event without a value on
        // this range, or a value without a start. All of them end in a null start, which the test
        // below skips.
        const OVRangeValue* value = event ? event->GetRangeValue(rangeId) : nullptr;
        const OVRangePosition* start = value ? value->GetPosition() : nullptr;
        // Strictly less, so an equal start does not replace the one found first. With starts 30,
        // 10 and 10, the second event's position replaces the first, and the third leaves it in
        // place.
        if (start && (!earliest || start->GetValue() < earliest->GetValue())) {
            earliest = start;
        }
    }
    return earliest;
}

// Can be called again on the same entity: each watch is removed before it is added, so
// registrations do not pile up. It also drops the watches on tied events, so ObserveLinkedEvents
// has to be called after it, not before.
void OVEntity::DidLoad()
{
    Watch(observedCreateEvent, nullptr);
    Watch(observedDestroyEvent, nullptr);
    RemoveListener(&selfWatch);
    AddListener(&selfWatch, kCreateEvent);
    AddListener(&selfWatch, kDestroyEvent);
    // The old type is left through observedType, not entityType, because the entity may have been
    // given another type since the watch was set.
    if (observedType) {
        observedType->RemoveListener(&typeWatch);
    }
    observedType = entityType;
    if (observedType) {
        observedType->AddListener(&typeWatch, OVEntityType_Auto::kIcon);
    }
}

// The readers set the ties before DidLoad registers the self watch, so those first ties go unheard
// and their events are picked up here. A tie without an event leaves its side unwatched.
void OVEntity::ObserveLinkedEvents()
{
    Watch(observedCreateEvent, createEvent ? createEvent->GetEvent() : nullptr);
    Watch(observedDestroyEvent, destroyEvent ? destroyEvent->GetEvent() : nullptr);
}

// The first parameter refers to one of the two observed fields, so assigning it also changes what
// the loop below sees.
void OVEntity::Watch(OVEvent*& observed, OVEvent* event)
{
    if (observed == event) {
        return;
    }
    if (observed) {
        // Ends every registration on that event, the other tie's too when it shares the event.
        observed->RemoveListener(&linkedEventWatch);
    }
    observed = event;
    // Both events are registered, not just the new one, because the removal above may have ended
    // the other tie's registration. If both ties watch event E and creation moves to F, removing
    // the listener from E silences destruction too, until this loop adds E again.
    for (OVEvent* watched : {observedCreateEvent, observedDestroyEvent}) {
        if (watched) {
            watched->AddListener(&linkedEventWatch, OVEvent_Auto::kRangeValues);
        }
    }
}

// Runs after a tie is replaced or cleared and reads the event from the tie as it is now. The old
// event is still in the observed field, which is how Watch knows where to remove the listener.
void OVEntity::SelfWatch::DidChange(void* /*changed*/, int32_t kind)
{
    if (kind == kCreateEvent) {
        owner.Watch(owner.observedCreateEvent, owner.createEvent ? owner.createEvent->GetEvent() : nullptr);
    } else if (kind == kDestroyEvent) {
        owner.Watch(owner.observedDestroyEvent, owner.destroyEvent ? owner.destroyEvent->GetEvent() : nullptr);
    }
}

void OVEntity::LinkedEventWatch::DidChange(void* changed, int32_t kind)
{
    if (kind != OVEvent_Auto::kRangeValues) {
        return;
    }
    // The changed object arrives as a bare address, compared here as that of the OVEvent_Auto
    // part. The event is converted to that base before it becomes a void pointer, since a base
    // part can lie at another address than the whole object.
    auto ownerOf = [](OVEvent* event) -> void* {
        return event ? static_cast<void*>(static_cast<OVEvent_Auto*>(event)) : nullptr;
    };
    const OVEvent* tiedCreate = owner.createEvent ? owner.createEvent->GetEvent() : nullptr;
    const OVEvent* tiedDestroy = owner.destroyEvent ? owner.destroyEvent->GetEvent() : nullptr;
    // The two tests are independent, because both ties may lead to the same event; one move of
    // that event then announces both positions.
    if (tiedCreate && changed == ownerOf(const_cast<OVEvent*>(tiedCreate))) {
        owner.Notify(kCreateRangePosition);
    }
    if (tiedDestroy && changed == ownerOf(const_cast<OVEvent*>(tiedDestroy))) {
        owner.Notify(kDestroyRangePosition);
    }
}

void OVEntity::LinkedEventWatch::ObjectDestroyed(void* destroyed)
{
    // Both fields are checked, since they may hold the same event. Clearing them keeps a later
    // Watch or DidLoad from calling RemoveListener on an event that no longer exists.
    for (OVEvent** observed : {&owner.observedCreateEvent, &owner.observedDestroyEvent}) {
        if (*observed && destroyed == static_cast<void*>(static_cast<OVEvent_Auto*>(*observed))) {
            *observed = nullptr;
        }
    }
}

// The new icon replaces whatever icon the entity has, including one read from its file.
void OVEntity::TypeWatch::DidChange(void* /*changed*/, int32_t kind)
{
    if (kind == OVEntityType_Auto::kIcon && owner.observedType) {
        owner.SetIcon(owner.observedType->GetIcon());
    }
}

// Forgets the type, so that the next DidLoad does not try to remove its listener from a destroyed
// object.
void OVEntity::TypeWatch::ObjectDestroyed(void* /*destroyed*/)
{
    owner.observedType = nullptr;
}
