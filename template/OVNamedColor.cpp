/*
 * Reads and writes one named colour as JSON and as XML. Both readers refuse input without an
 * identity, a name or a colour, turn an older colour value into a palette swatch name, and fill
 * the object with undo recording off. The JSON reader keeps the whole source object and ToJson
 * writes the known keys over it, so keys this class does not know survive a load and save; ToXml
 * builds its element from the fields alone.
 */
#include "template/OVNamedColor.h"

#include "foundation/Color.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/TemplateReading.h"

std::unique_ptr<OVNamedColor> OVNamedColor::FromJson(const Json::Value& object, OVDocumentError& error)
{
    std::unique_ptr<OVNamedColor> made(new OVNamedColor());
    made->recordUndo = false;
    made->storedJson = object;

    if (!TemplateReading::Has(object, "guid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Color does not have guid");
        return nullptr;
    }
    const Guid id(TemplateReading::GetText(object, "guid"));
    // A "guid" key alone is not enough: text that yields the null Guid is refused too.
    if (id.IsNull()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Color does not have valid guid");
        return nullptr;
    }
    made->SetId(id);

    if (!TemplateReading::Has(object, "name")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Color does not have name");
        return nullptr;
    }
    made->SetName(TemplateReading::GetText(object, "name"));

    // The swatch name is looked for first, so it wins when an object holds both keys.
    if (TemplateReading::Has(object, "swatchColor")) {
        made->SetColor(TemplateReading::GetText(object, "swatchColor"));
    } else if (TemplateReading::Has(object, "color")) {
        // Older files stored the colour value itself; the page draws only palette swatches.
        made->SetColor(Color(TemplateReading::GetText(object, "color")).GetNearestPaletteName());
    } else {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Color does not have color");
        return nullptr;
    }

    // A missing order reads as -1, as in FromXml, and not as the field's initial 0.
    made->SetSortOrder(TemplateReading::GetInt(object, "sortOrder", -1));
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVNamedColor> OVNamedColor::FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                    OVDocumentError& error)
{
    Guid id;
    // `timeline` goes along so that an old integer id can be paired with the Guid the colour gets
    // here.
    if (!TemplateReading::ReadXmlId(element, timeline, id)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVNamedColor missing ID element");
        return nullptr;
    }
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVNamedColor missing Name element");
        return nullptr;
    }
    std::string color;
    if (const XmlElement* swatch = element.FindChild("SwatchColor")) {
        color = swatch->GetText();
    } else if (const XmlElement* value = element.FindChild("Color")) {
        color = value->GetColor().GetNearestPaletteName();
    } else {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVNamedColor missing Color element");
        return nullptr;
    }
    const XmlElement* sortOrder = element.FindChild("SortOrder");

    // Made only after the required elements are found, so the failing paths above have no
    // half-filled object to drop.
    std::unique_ptr<OVNamedColor> made(new OVNamedColor());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name->GetText());
    made->SetColor(color);
    made->SetSortOrder(sortOrder ? sortOrder->GetInt() : -1);
    made->recordUndo = true;
    return made;
}

Json::Value OVNamedColor::ToJson(const std::string& /*documentPath*/) const
{
    // A colour that did not come from JSON has no source object yet, so an empty one is started;
    // later calls reuse it.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["name"] = name;
    // An old "color" key stays in the stored object. A file with only "color" is thus saved with
    // both keys, and the next FromJson takes "swatchColor" because it tests that first.
    storedJson["swatchColor"] = color;
    storedJson["sortOrder"] = sortOrder;
    return storedJson;
}

std::unique_ptr<XmlElement> OVNamedColor::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("NamedColor");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Name", name));
    // The colour goes out as a swatch name even if it was read from an old "Color" element, so
    // reading it back needs no palette search.
    element->AddChild(XmlElement::Create("SwatchColor", color));
    element->AddChild(XmlElement::Create("SortOrder", sortOrder));
    return element;
}
