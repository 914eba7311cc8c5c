/*
 * Reads bookmarks from JSON or XML and writes them in both forms. The two readers treat gaps
 * differently: FromJson drops a bookmark with a line in the details, even for a missing guid,
 * while FromXml reports an error through TemplateReading::Fail and makes up a guid. Both keep undo
 * recording off until the fields are set. ReadTimestamp serves the JSON side, where a number may
 * be fractional or too large.
 */
#include "model/OVBookmark.h"

#include <limits>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/TemplateReading.h"

namespace {

// The member as a 64-bit number; false when it is not a number. Numbers beyond the 64-bit
// range saturate.
bool ReadTimestamp(const Json::Value& value, int64_t& out)
{
    // jsoncpp also accepts a double with a whole value here, so 5.0 is read as 5.
    if (value.isInt64()) {
        out = value.asInt64();
        return true;
    }
    // Reached only above the signed range, as smaller values passed the first test:
    // 9223372036854775808 becomes 9223372036854775807.
    if (value.isUInt64()) {
        out = std::numeric_limits<int64_t>::max();
        return true;
    }
    if (value.isDouble()) {
        const double number = value.asDouble();
        // Only NaN differs from itself. It has no integer value, and casting it would be
        // undefined.
        if (number != number) {
            return false;
        }
        // As a double this limit rounds up to 2^63, one more than an int64_t holds, so equality
        // must saturate too. The cast below is then left with values that fit.
        if (number >= 9223372036854775807.0) {
            out = std::numeric_limits<int64_t>::max();
        } else if (number <= -9223372036854775808.0) {
            out = std::numeric_limits<int64_t>::min();
        } else {
            // Drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12.
            out = static_cast<int64_t>(number);
        }
        return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<OVBookmark> OVBookmark::FromJson(const Json::Value& object, OVTimelineLookup& /*timeline*/,
                                                 int32_t /*fileVersion*/, OVDocumentError& error)
{
    std::unique_ptr<OVBookmark> made(new OVBookmark());
    made->recordUndo = false;
    // Kept whole so that ToJson can write back members this reader does not know.
    made->storedJson = object;
    // The first member that is missing (or not of its kind) drops the bookmark.
    if (!TemplateReading::Has(object, "name") || !object["name"].isString()) {
        error.details.push_back("Bookmark without name has been deleted");
        return nullptr;
    }
    made->SetName(object["name"].asString());
    if (!TemplateReading::Has(object, "guid")) {
        error.details.push_back("Bookmark without guid has been deleted");
        return nullptr;
    }
    made->SetId(Guid(TemplateReading::GetText(object, "guid")));
    int64_t timestamp = 0;
    // Presence is tested before the value is read. A number such as 1e30 is clamped and kept,
    // while the text "12" drops the bookmark.
    if (!TemplateReading::Has(object, "timestamp") || !ReadTimestamp(object["timestamp"], timestamp)) {
        error.details.push_back("Bookmark without timestamp has been deleted");
        return nullptr;
    }
    made->SetTimestamp(timestamp);
    // Whole and fractional numbers both pass, so 2 is read as 2.0.
    if (!TemplateReading::Has(object, "unitScale") || !object["unitScale"].isNumeric()) {
        error.details.push_back("Bookmark without unitScale has been deleted");
        return nullptr;
    }
    made->SetUnitScale(object["unitScale"].asDouble());
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVBookmark> OVBookmark::FromXml(const XmlElement& element, OVTimelineLookup& /*timeline*/,
                                                int32_t /*fileVersion*/, OVDocumentError& error)
{
    std::unique_ptr<OVBookmark> made(new OVBookmark());
    made->recordUndo = false;
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVBookmark missing Name element");
        return nullptr;
    }
    const XmlElement* guid = element.FindChild("GUID");
    // Unlike the other three elements, a missing guid is no error here.
    const Guid id = guid ? guid->GetGuid() : Guid::NewGuid();
    const XmlElement* timestamp = element.FindChild("Timestamp");
    if (!timestamp) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVBookmark missing Timestamp element");
        return nullptr;
    }
    const XmlElement* unitScale = element.FindChild("UnitScale");
    if (!unitScale) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVBookmark missing UnitScale element");
        return nullptr;
    }
    // The fields are set only after every required element has been found.
    made->SetName(name->GetText());
    made->SetId(id);
    made->SetTimestamp(timestamp->GetInt64());
    // Single precision, as the files this form comes from were read.
    made->SetUnitScale(unitScale->GetFloat());
    made->recordUndo = true;
    return made;
}

Json::Value OVBookmark::ToJson(const std::string& /*documentPath*/) const
{
    // A bookmark that came from XML has no JSON object to build on, so one is started here.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["name"] = name;
    storedJson["guid"] = id.ToString();
    // The cast names jsoncpp's own 64-bit type, so the choice of constructor does not hang on how
    // the platform defines int64_t.
    storedJson["timestamp"] = Json::Int64(timestamp);
    storedJson["unitScale"] = unitScale;
    return storedJson;
}

std::unique_ptr<XmlElement> OVBookmark::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Bookmark");
    // These element names are the ones FromXml looks up, so they must change together.
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Timestamp", timestamp));
    element->AddChild(XmlElement::Create("UnitScale", unitScale));
    return element;
}
