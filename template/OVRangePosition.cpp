/*
 * Reads a position from XML in two stages. The range property is first found by the name in the
 * element, then its type picks the date or integer reader, which gets the same element and the
 * property already cast to its concrete class.
 */
#include "template/OVRangePosition.h"

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangePosition.h"
#include "template/OVIntegerRangePosition.h"
#include "template/OVRangePropertyLookup.h"
#include "template/TemplateReading.h"

std::unique_ptr<OVRangePosition> OVRangePosition::FromXml(const XmlElement& element,
                                                          const OVRangePropertyLookup* rangeProperties,
                                                          int32_t fileVersion, OVDocumentError& error)
{
    const XmlElement* name = element.FindChild("RangeProperty");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVRangePosition missing RangeProperty element");
        return nullptr;
    }
    // A null lookup ends in the same error as an unknown name. When several range properties share
    // the name, the first in Guid order is used.
    OVRangeProperty* property = rangeProperties ? rangeProperties->GetRangePropertyByName(name->GetText()) : nullptr;
    if (!property) {
        TemplateReading::Fail(error, TemplateReading::kXmlError,
                              "OVRangePosition contains invalid RangeProperty element");
        return nullptr;
    }
    const std::string type = property->GetType();
    if (type == "date") {
        // The cast is not checked at run time. It relies on GetType returning "date" only for an
        // OVDateRangeProperty, and likewise "integer" below.
        return OVDateRangePosition::FromXml(element, static_cast<OVDateRangeProperty*>(property), fileVersion, error);
    }
    if (type == "integer") {
        return OVIntegerRangePosition::FromXml(element, static_cast<OVIntegerRangeProperty*>(property), fileVersion,
                                               error);
    }
    TemplateReading::Fail(error, TemplateReading::kXmlError,
                          "OVRangePosition contains invalid RangeProperty element (not date or integer)");
    return nullptr;
}
