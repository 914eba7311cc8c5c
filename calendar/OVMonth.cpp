/*
 * Creates, edits, reads and writes the months of a calendar, with one length for normal years and
 * one for leap years. New months are filled through the setters while loaded is false, which keeps
 * the filling out of the undo record; later changes record an undo action, store the value and
 * notify. JSON may leave out the leap-year length, while XML must give both. Months read from JSON
 * keep their source object for ToJson to update.
 */
#include "calendar/OVMonth.h"

#include "calendar/CalendarNames.h"
#include "calendar/CalendarReading.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"

OVMonth_Auto::OVMonth_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVMonth> OVMonth_Auto::Create(int32_t index, int32_t durationInNormalYear, int32_t durationInLeapYear,
                                              const std::string& name, const std::string& shortName)
{
    // Not std::make_unique, which has no access to the private constructor.
    std::unique_ptr<OVMonth> month(new OVMonth());
    month->SetName(name);
    month->SetShortName(shortName);
    month->SetIndex(index);
    month->SetDurationInNormalYear(durationInNormalYear);
    month->SetDurationInLeapYear(durationInLeapYear);
    month->DidLoad();
    // Set last: from here on the setters record undo actions.
    month->loaded = true;
    return month;
}

// The old name is copied into the action before it is overwritten. Undoing calls this setter
// again, which records the replaced name in turn, and the month must still exist at that time.
void OVMonth_Auto::SetName(const std::string& value)
{
    if (loaded) {
        RecordUndo([this, old = name] { SetName(old); }, "Month Name");
    }
    name = value;
    Notify(kName);
}

void OVMonth_Auto::SetShortName(const std::string& value)
{
    if (loaded) {
        RecordUndo([this, old = shortName] { SetShortName(old); }, "Month ShortName");
    }
    shortName = value;
    Notify(kShortName);
}

void OVMonth_Auto::SetIndex(int32_t value)
{
    if (loaded) {
        RecordUndo([this, old = index] { SetIndex(old); }, "Month Index");
    }
    index = value;
    Notify(kIndex);
}

// Leaves the leap-year length alone. Changing 28 to 30 on a month with 29 leap-year days gives 30
// and 29, and undoing it restores only the 28.
void OVMonth_Auto::SetDurationInNormalYear(int32_t value)
{
    if (loaded) {
        RecordUndo([this, old = durationInNormalYear] { SetDurationInNormalYear(old); }, "Month DurationInNormalYear");
    }
    durationInNormalYear = value;
    Notify(kDurationInNormalYear);
}

void OVMonth_Auto::SetDurationInLeapYear(int32_t value)
{
    if (loaded) {
        RecordUndo([this, old = durationInLeapYear] { SetDurationInLeapYear(old); }, "Month DurationInLeapYear");
    }
    durationInLeapYear = value;
    Notify(kDurationInLeapYear);
}

std::unique_ptr<OVMonth> OVMonth::FromJson(const Json::Value& object, OVDocumentError& error)
{
    std::unique_ptr<OVMonth> month(new OVMonth());
    // Copied before any check, so ToJson can later return members that this reader does not use.
    month->storedJson = object;

    std::string name;
    std::string shortName;
    // The flag is true here and false for eras, which have no default abbreviation.
    if (!CalendarNames::ReadJsonNames(object, true, name, shortName)) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "Month missing name and shortName");
        return nullptr;
    }
    month->SetName(name);
    month->SetShortName(shortName);

    // Without this test an absent index would read as null and become 0.
    if (!object.isMember("index")) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "Month missing index");
        return nullptr;
    }
    month->SetIndex(object["index"].asInt());
    if (!object.isMember("normalDuration")) {
        // The message is the one stored files' tools have always seen, typo included.
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "Month missing normal uration");
        return nullptr;
    }
    int32_t normal = object["normalDuration"].asInt();
    month->SetDurationInNormalYear(normal);
    // A month with "normalDuration" 30 and no "leapDuration" gets 30 for both; one with 28 and 29
    // keeps the two apart. A "leapDuration" of null counts as present and reads as 0.
    month->SetDurationInLeapYear(object.isMember("leapDuration") ? object["leapDuration"].asInt() : normal);

    month->loaded = true;
    return month;
}

std::unique_ptr<OVMonth> OVMonth::FromXml(const XmlElement& element, OVDocumentError& error)
{
    std::string name;
    std::string shortName;
    if (!CalendarNames::ReadXmlNames(element, "OVMonth", CalendarReading::kXmlErrorCode, name, shortName, error)) {
        return nullptr;
    }
    const XmlElement* index = element.FindChild("Index");
    if (!index) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVMonth missing Index element");
        return nullptr;
    }
    const XmlElement* normal = element.FindChild("DurationInNormalYear");
    if (!normal) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVMonth missing DurationInNormalYear element");
        return nullptr;
    }
    // Required, with no fall back to the normal length as in FromJson.
    const XmlElement* leap = element.FindChild("DurationInLeapYear");
    if (!leap) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVMonth missing DurationInLeapYear element");
        return nullptr;
    }

    // Made only once every child is known to exist, so the failures above have nothing to discard.
    std::unique_ptr<OVMonth> month(new OVMonth());
    month->SetName(name);
    month->SetShortName(shortName);
    month->SetIndex(index->GetInt());
    month->SetDurationInNormalYear(normal->GetInt());
    month->SetDurationInLeapYear(leap->GetInt());
    month->loaded = true;
    return month;
}

Json::Value OVMonth::ToJson(const std::string& /*documentPath*/) const
{
    // Overwrites only these five keys in the kept object; its other members go out as they were
    // read.
    storedJson["name"] = name;
    storedJson["shortName"] = shortName;
    storedJson["index"] = index;
    storedJson["normalDuration"] = durationInNormalYear;
    // Written even if the source left it out: a month read with only "normalDuration" 30 is saved
    // with 30 under both keys.
    storedJson["leapDuration"] = durationInLeapYear;
    return storedJson;
}

std::unique_ptr<XmlElement> OVMonth::ToXml(const std::string& /*documentPath*/) const
{
    // Both lengths are written even when equal, since FromXml rejects a month without either.
    std::unique_ptr<XmlElement> element = XmlElement::Create("Month");
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("ShortName", shortName));
    element->AddChild(XmlElement::Create("Index", index));
    element->AddChild(XmlElement::Create("DurationInNormalYear", durationInNormalYear));
    element->AddChild(XmlElement::Create("DurationInLeapYear", durationInLeapYear));
    return element;
}
