/*
 * Creates, edits, reads and writes the eras of a calendar. Create and both readers fill a new era
 * through its setters and raise the loaded flag last, so filling it records no undo steps, though
 * the setters still notify. After that, a setter records how to restore the old value, stores the
 * new one and then notifies. An era read from JSON also keeps its source object, which ToJson
 * updates and returns.
 */
#include "calendar/OVEra.h"

#include "calendar/CalendarNames.h"
#include "calendar/CalendarReading.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"

namespace {

// Durations read from XML stop at 2^53 years, the length of the default calendar's eras.
constexpr int64_t kMaxXmlDuration = 9007199254740992LL;

}  // namespace

OVEra_Auto::OVEra_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVEra> OVEra_Auto::Create(int32_t index, int64_t duration, bool isBackwards, bool hasLeapYears,
                                          const std::string& name, const std::string& shortName)
{
    // The constructor is private and open to this class only as a friend, so std::make_unique
    // could not call it.
    std::unique_ptr<OVEra> era(new OVEra());
    era->SetName(name);
    era->SetShortName(shortName);
    era->SetIndex(index);
    era->SetDuration(duration);
    era->SetIsBackwards(isBackwards);
    era->SetHasLeapYears(hasLeapYears);
    // Runs after the fields are filled but before loaded is set, so a setter called from it would
    // record no undo step.
    era->DidLoad();
    era->loaded = true;
    return era;
}

// Undo goes through the setter again, so it records the value it replaces and notifies too. After
// a change from "A" to "B" the recorded action sets "A", and running it records "B". The action
// holds a plain pointer to this era, which must still exist when it runs. Setting an equal value
// is not filtered out: it records and notifies like any other.
void OVEra_Auto::SetName(const std::string& value)
{
    if (loaded) {
        RecordUndo([this, old = name] { SetName(old); }, "Era Name");
    }
    // Stored before the notification, so a listener that calls the getter sees the new value.
    name = value;
    Notify(kName);
}

void OVEra_Auto::SetShortName(const std::string& value)
{
    if (loaded) {
        RecordUndo([this, old = shortName] { SetShortName(old); }, "Era ShortName");
    }
    shortName = value;
    Notify(kShortName);
}

void OVEra_Auto::SetIndex(int32_t value)
{
    if (loaded) {
        RecordUndo([this, old = index] { SetIndex(old); }, "Era Index");
    }
    index = value;
    Notify(kIndex);
}

// Stores the value as given; the limit on durations from XML is applied by FromXml before it calls
// this.
void OVEra_Auto::SetDuration(int64_t value)
{
    if (loaded) {
        RecordUndo([this, old = duration] { SetDuration(old); }, "Era Duration");
    }
    duration = value;
    Notify(kDuration);
}

void OVEra_Auto::SetIsBackwards(bool value)
{
    if (loaded) {
        RecordUndo([this, old = isBackwards] { SetIsBackwards(old); }, "Era IsBackwards");
    }
    isBackwards = value;
    Notify(kIsBackwards);
}

void OVEra_Auto::SetHasLeapYears(bool value)
{
    if (loaded) {
        RecordUndo([this, old = hasLeapYears] { SetHasLeapYears(old); }, "Era HasLeapYears");
    }
    hasLeapYears = value;
    Notify(kHasLeapYears);
}

std::unique_ptr<OVEra> OVEra::FromJson(const Json::Value& object, OVDocumentError& error)
{
    std::unique_ptr<OVEra> era(new OVEra());
    // Keeps the whole object, so members this class does not know are still there when ToJson
    // writes the era.
    era->storedJson = object;

    // Eras have no default abbreviation: a missing short name is the full name.
    std::string name;
    std::string shortName;
    if (!CalendarNames::ReadJsonNames(object, false, name, shortName)) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "era missing name and shortName");
        return nullptr;
    }
    era->SetName(name);
    era->SetShortName(shortName);

    // Tested before reading because a const lookup of an absent key gives null, and asInt turns
    // null into 0: a missing index would pass as era 0. The checks below guard in the same way
    // against a duration of 0 or a flag of false.
    if (!object.isMember("index")) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "era missing index");
        return nullptr;
    }
    era->SetIndex(object["index"].asInt());
    if (!object.isMember("duration")) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "era missing duration");
        return nullptr;
    }
    era->SetDuration(object["duration"].asInt64());
    if (!object.isMember("isBackwards")) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "era missing isBackwards");
        return nullptr;
    }
    era->SetIsBackwards(object["isBackwards"].asBool());
    if (!object.isMember("hasLeapYears")) {
        CalendarReading::Fail(error, CalendarReading::kJsonErrorCode, "era missing hasLeapYears");
        return nullptr;
    }
    era->SetHasLeapYears(object["hasLeapYears"].asBool());

    era->loaded = true;
    return era;
}

std::unique_ptr<OVEra> OVEra::FromXml(const XmlElement& element, OVDocumentError& error)
{
    // All the children are looked up before an era is made, so a missing one returns with nothing
    // built. The first one missing, in the order of the checks, is the one reported.
    std::string name;
    std::string shortName;
    // Gets the error record and the type name to report with, so there is no Fail call here.
    if (!CalendarNames::ReadXmlNames(element, "OVEra", CalendarReading::kXmlErrorCode, name, shortName, error)) {
        return nullptr;
    }
    const XmlElement* index = element.FindChild("Index");
    if (!index) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVEra missing Index element");
        return nullptr;
    }
    const XmlElement* duration = element.FindChild("Duration");
    if (!duration) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVEra missing Duration element");
        return nullptr;
    }
    const XmlElement* isBackwards = element.FindChild("IsBackwards");
    if (!isBackwards) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVEra missing IsBackwards element");
        return nullptr;
    }
    const XmlElement* hasLeapYears = element.FindChild("HasLeapYears");
    if (!hasLeapYears) {
        CalendarReading::Fail(error, CalendarReading::kXmlErrorCode, "OVEra missing HasLeapYears element");
        return nullptr;
    }

    std::unique_ptr<OVEra> era(new OVEra());
    era->SetName(name);
    era->SetShortName(shortName);
    era->SetIndex(index->GetInt());
    int64_t years = duration->GetInt64();
    // 9007199254740993 is cut to 9007199254740992; smaller values pass unchanged.
    era->SetDuration(years > kMaxXmlDuration ? kMaxXmlDuration : years);
    era->SetIsBackwards(isBackwards->GetBool());
    era->SetHasLeapYears(hasLeapYears->GetBool());
    era->loaded = true;
    return era;
}

Json::Value OVEra::ToJson(const std::string& /*documentPath*/) const
{
    // Writes the current fields over the kept object, and so changes storedJson even though the
    // method is const. The caller gets a copy.
    storedJson["name"] = name;
    storedJson["shortName"] = shortName;
    storedJson["index"] = index;
    // The cast selects the 64-bit constructor whichever built-in type int64_t is, so long
    // durations keep their full value.
    storedJson["duration"] = Json::Value(static_cast<Json::Int64>(duration));
    storedJson["isBackwards"] = isBackwards;
    storedJson["hasLeapYears"] = hasLeapYears;
    return storedJson;
}

std::unique_ptr<XmlElement> OVEra::ToXml(const std::string& /*documentPath*/) const
{
    // Writes every child that FromXml requires.
    std::unique_ptr<XmlElement> element = XmlElement::Create("Era");
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("ShortName", shortName));
    element->AddChild(XmlElement::Create("Index", index));
    element->AddChild(XmlElement::Create("Duration", duration));
    element->AddChild(XmlElement::Create("IsBackwards", isBackwards));
    element->AddChild(XmlElement::Create("HasLeapYears", hasLeapYears));
    return element;
}
