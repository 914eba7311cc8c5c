/*
 * Builds weekdays from arguments, JSON or XML and writes them back to JSON or XML. The three
 * factories fill a new object through its setters while loaded is still false, so filling it
 * records no undo, and set loaded last. From then on a setter first records how to restore the old
 * value, then stores the new one and notifies. The two readers give null and a filled error when a
 * required part is missing.
 */
#include "calendar/OVWeekday.h"

#include "calendar/CalendarNames.h"
#include "calendar/CalendarReading.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"

OVWeekday_Auto::OVWeekday_Auto() : ChangeNotifier(this) {}

// Uses new because the constructor of OVWeekday is private and open to this class only as a
// friend; std::make_unique could not reach it. DidLoad runs after the fields are set and before
// loaded becomes true.
std::unique_ptr<OVWeekday> OVWeekday_Auto::Create(int32_t index, const std::string& name, const std::string& shortName)
{
    std::unique_ptr<OVWeekday> weekday(new OVWeekday());
    weekday->SetName(name);
    weekday->SetShortName(shortName);
    weekday->SetIndex(index);
    weekday->DidLoad();
    weekday->loaded = true;
    return weekday;
}

void OVWeekday_Auto::SetName(const std::string& value)
{
    if (loaded) {
        // The lambda copies the old name before it is overwritten. Undoing goes through SetName
        // again and so records its own inverse: after "Mon" becomes "Lun", the undo sets "Mon" and
        // records "Lun".
        RecordUndo([this, old = name] { SetName(old); }, "Weekday Name");
    }
    name = value;
    Notify(kName);
}

void OVWeekday_Auto::SetShortName(const std::string& value)
{
    if (loaded) {
        RecordUndo([this, old = shortName] { SetShortName(old); }, "Weekday ShortName");
    }
    shortName = value;
    Notify(kShortName);
}

// The value is stored as given, without a range check, and an unchanged value is recorded and
// notified as well.
void OVWeekday_Auto::SetIndex(int32_t value)
{
    if (loaded) {
        RecordUndo([this, old = index] { SetIndex(old); }, "Weekday Index");
    }
    index = value;
    Notify(kIndex);
}

std::unique_ptr<OVWeekday> OVWeekday::FromJson(const Json::Value& object, OVDocumentError& error)
{
    std::unique_ptr<OVWeekday> weekday(new OVWeekday());
    // Keeps the whole source object, so keys this class does not know survive a later ToJson.
    weekday->storedJson = object;

    std::string name;
    std::string shortName;
    if (!CalendarNames::ReadJsonNames(object, true, name, shortName)) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "Weekday missing name and shortName");
        return nullptr;
    }
    weekday->SetName(name);
    weekday->SetShortName(shortName);

    if (!object.isMember("index")) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "Weekday missing index");
        return nullptr;
    }
    // A null index passes the isMember test and reads as 0; a text makes asInt throw
    // Json::LogicError instead of filling error.
    weekday->SetIndex(object["index"].asInt());

    weekday->loaded = true;
    return weekday;
}

std::unique_ptr<OVWeekday> OVWeekday::FromXml(const XmlElement& element, OVDocumentError& error)
{
    std::string name;
    std::string shortName;
    if (!CalendarNames::ReadXmlNames(element, "OVWeekday", CalendarReading::kXmlErrorCode, name, shortName, error)) {
        return nullptr;
    }
    const XmlElement* index = element.FindChild("Index");
    if (!index) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVWeekday missing Index element");
        return nullptr;
    }

    std::unique_ptr<OVWeekday> weekday(new OVWeekday());
    weekday->SetName(name);
    weekday->SetShortName(shortName);
    weekday->SetIndex(index->GetInt());
    weekday->loaded = true;
    return weekday;
}

Json::Value OVWeekday::ToJson(const std::string& /*documentPath*/) const
{
    // Overwrites just these three keys in the stored object. A weekday that was not read from JSON
    // has no other keys from a source.
    storedJson["name"] = name;
    storedJson["shortName"] = shortName;
    storedJson["index"] = index;
    return storedJson;
}

std::unique_ptr<XmlElement> OVWeekday::ToXml(const std::string& /*documentPath*/) const
{
    // Carries the three fields alone; extra keys kept from JSON do not reach the XML.
    std::unique_ptr<XmlElement> element = XmlElement::Create("Weekday");
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("ShortName", shortName));
    element->AddChild(XmlElement::Create("Index", index));
    return element;
}
