/*
 * Reads an entity's tie to an event from JSON or XML, writes it back and works out the position it
 * stands for. Both readers leave the event pointer unset and keep just the id they found, because
 * the event itself may not exist yet. ResolveEvent later turns that id into a pointer, and
 * GetPosition gives null until it has. The writers take the id from the live event first and from
 * the kept Guid otherwise, so an unresolved tie that was read by Guid keeps its reference.
 */
#include "model/OVEntityEventDependency.h"

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "model/OVEvent.h"
#include "model/OVTimelineLookup.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "template/TemplateReading.h"

std::unique_ptr<OVEntityEventDependency> OVEntityEventDependency::FromJson(const Json::Value& object,
                                                                           OVTimelineLookup& timeline,
                                                                           int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVEntityEventDependency> made(new OVEntityEventDependency());
    // The setters hand this flag to ModelKit::Set, so it stays off until the whole tie has been
    // read.
    made->recordUndo = false;
    const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    made->rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    // The whole object is kept, so keys this reader does not know are still there when ToJson
    // overwrites its own three.
    made->storedJson = object;
    if (!TemplateReading::Has(object, "eventGuid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "EntityEventDependency does not have eventGuid");
        return nullptr;
    }
    made->pendingEventGuid = Guid(TemplateReading::GetText(object, "eventGuid"));
    made->SetAddToEnd(TemplateReading::GetBool(object, "addToEnd", false));
    std::unique_ptr<OVRangeSpan> offset;
    // Anything but "date", a missing range property included, is read as an integer span.
    const bool isDate = made->rangeProperty && made->rangeProperty->GetType() == "date";
    if (TemplateReading::Has(object, "offset")) {
        // The span's error goes no further than this block: an unreadable offset counts as a
        // missing one and gets the default below, where FromXml would fail.
        OVDocumentError spanError;
        if (isDate) {
            offset = OVDateRangeSpan::FromJson(object["offset"], metaTemplate, fileVersion, spanError);
        } else {
            offset = OVIntegerRangeSpan::FromJson(object["offset"], metaTemplate, fileVersion, spanError);
        }
    }
    if (!offset) {
        offset = isDate ? std::unique_ptr<OVRangeSpan>(OVDateRangeSpan_Auto::Create(OVTimeSpan()))
                        : std::unique_ptr<OVRangeSpan>(OVIntegerRangeSpan_Auto::Create(0));
    }
    made->SetOffsetOwned(std::move(offset));
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVEntityEventDependency> OVEntityEventDependency::FromXml(const XmlElement& element,
                                                                          OVTimelineLookup& timeline,
                                                                          int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVEntityEventDependency> made(new OVEntityEventDependency());
    made->recordUndo = false;
    const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    made->rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    const XmlElement* addToEnd = element.FindChild("AddToEnd");
    if (!addToEnd) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntityEventDependency missing AddToEnd element");
        return nullptr;
    }
    const XmlElement* offsetElement = element.FindChild("Offset");
    if (!offsetElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntityEventDependency missing Offset element");
        return nullptr;
    }
    std::unique_ptr<OVRangeSpan> offset;
    OVDocumentError spanError;
    // Without a range property the type is empty and matches neither branch, so the offset stays
    // null and reading fails.
    const std::string type = made->rangeProperty ? made->rangeProperty->GetType() : std::string();
    if (type == "date") {
        offset = OVDateRangeSpan::FromXml(*offsetElement, metaTemplate, fileVersion, spanError);
    } else if (type == "integer") {
        offset = OVIntegerRangeSpan::FromXml(*offsetElement, metaTemplate, fileVersion, spanError);
    }
    if (!offset) {
        TemplateReading::Fail(error, TemplateReading::kXmlError,
                              "OVEntityEventDependency contains invalid Offset element");
        return nullptr;
    }
    // The Guid wins when both elements are present; -1 marks that there is no integer id to look
    // up.
    if (const XmlElement* guid = element.FindChild("EventGUID")) {
        made->pendingEventGuid = guid->GetGuid();
        made->legacyEventId = -1;
    } else if (const XmlElement* number = element.FindChild("Event")) {
        // The null Guid is what makes ResolveEvent turn to the integer id.
        made->pendingEventGuid = Guid();
        made->legacyEventId = number->GetInt();
    } else {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntityEventDependency missing Event element");
        return nullptr;
    }
    made->SetOffsetOwned(std::move(offset));
    made->SetAddToEnd(addToEnd->GetBool());
    made->recordUndo = true;
    return made;
}

Json::Value OVEntityEventDependency::ToJson(const std::string& documentPath) const
{
    // A tie made by FromXml or Create has no stored object yet.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    // SetEvent can point the tie at another event without touching pendingEventGuid, so the live
    // event has to come first.
    storedJson["eventGuid"] = (event ? event->GetId() : pendingEventGuid).ToString();
    if (offset) {
        storedJson["offset"] = offset->ToJson(documentPath);
    }
    storedJson["addToEnd"] = addToEnd;
    return storedJson;
}

std::unique_ptr<XmlElement> OVEntityEventDependency::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("EntityEventDependency");
    if (offset) {
        std::unique_ptr<XmlElement> child = offset->ToXml(documentPath);
        // FromXml looks the span up by this name, whatever name the span gives its own element.
        child->SetName("Offset");
        element->AddChild(std::move(child));
    }
    element->AddChild(XmlElement::Create("EventGUID", event ? event->GetId() : pendingEventGuid));
    element->AddChild(XmlElement::Create("AddToEnd", addToEnd));
    return element;
}

void OVEntityEventDependency::ResolveEvent(OVTimelineLookup& timeline)
{
    // An id of -1 or 0 means none. With a null Guid and id 7, the lookup asks for the Guid
    // registered for object 7; keeping the answer lets the writers name the event by Guid from
    // then on.
    if (pendingEventGuid.IsNull() && legacyEventId > 0) {
        pendingEventGuid = timeline.GetLegacyObjectGuid(legacyEventId);
    }
    if (pendingEventGuid.IsNull()) {
        return;
    }
    SetEvent(timeline.GetEvent(pendingEventGuid));
}

std::unique_ptr<OVRangePosition> OVEntityEventDependency::GetPosition() const
{
    if (!event || !rangeProperty || !offset) {
        return nullptr;
    }
    const OVRangeValue* value = event->GetRangeValue(rangeProperty->GetId());
    if (!value) {
        return nullptr;
    }
    // For an event from 10 to 20 and an offset of 5, the base is 10, or 20 with addToEnd, and
    // AddSpan then applies the 5. Nothing is cached, so a moved event shows in the next call.
    const OVRangePosition* base = addToEnd ? value->GetEndPosition() : value->GetPosition();
    if (!base) {
        return nullptr;
    }
    return rangeProperty->AddSpan(*base, *offset);
}
