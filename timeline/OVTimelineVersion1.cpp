// The import of first-version timeline files onto the fixed version-1 template: labels become
// the template's colours, people and arcs its entities, and the unit scales fit the events.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calendar/OVCalendar.h"
#include "calendar/OVTimeSpan.h"
#include "foundation/Color.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEntity.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRole.h"
#include "template/TemplateReading.h"
#include "timeline/OVTimeline.h"

namespace {

constexpr int32_t kImportError = 4;
// Imported events all get this priority; no priority is read from the file.
constexpr int32_t kNewEventPriority = 500;
// Used when the Calendar element has no MaximumPrecision. It then passes through the same lower
// and upper limits as a value read from the file.
constexpr int32_t kDefaultMaximumPrecision = 8;

const char* const kMissingCalendar = "Old timeline format missing Calendar element";
const char* const kMissingLabels = "Old timeline format missing labels element";
const char* const kMissingEntities = "Old timeline format missing entities element";
const char* const kEntityWithoutName = "Old timeline format entity does not have a name";
const char* const kEntityWithoutType = "Old timeline format entity does not have a type";
const char* const kEntityInvalidType = "Old timeline format entity has an invalid type";
const char* const kMissingArcs = "Old timeline format missing arcs element";
const char* const kMissingEvents = "Old timeline format missing events element";
const char* const kEventWithoutTitle = "Old timeline format event does not have a title";
const char* const kEventWithoutStart = "Old timeline format event does not have a start date";
const char* const kEventInvalidStart = "Old timeline format event has an invalid start date";
const char* const kEventUnreadableStart = "Old timeline format event has invalid date component that cannot be read";
const char* const kEventWithoutArc = "Old timeline format event does not have an arc";
const char* const kEventInvalidArc = "Old timeline format event has invalid arc";
const char* const kRelationshipWithoutEntity = "Old timeline format relationship does not have an entity";
const char* const kRelationshipInvalidEntity = "Old timeline format event relationship has invalid entity";

// The inspector columns every imported timeline starts with, in the markup of template files.
const char* const kDefaultLayout =
    "<DefaultLayout><LeftColumn><Array><ArrayItem type=\"string\">Notes</ArrayItem>"
    "<ArrayItem type=\"string\">Participant</ArrayItem><ArrayItem type=\"string\">Arc</ArrayItem></Array>"
    "</LeftColumn><RightColumn><Array><ArrayItem type=\"string\">Image</ArrayItem></Array></RightColumn>"
    "</DefaultLayout>";

// A failure of the import: code 4 and the message; the caller drops what it built.
std::nullptr_t Fail(OVDocumentError& error, const char* message)
{
    TemplateReading::Fail(error, kImportError, message);
    // The nullptr converts to the caller's smart pointer, so a failure can be recorded and
    // returned in one statement.
    return nullptr;
}

// The text of the named child, else of the attribute; false when there is neither.
bool ChildOrAttribute(const XmlElement& element, const char* name, std::string& text)
{
    // A child wins as soon as it exists, even with no text in it; the attribute is looked at only
    // when there is no such child.
    if (const XmlElement* child = element.FindChild(name)) {
        text = child->GetText();
        return true;
    }
    if (const XmlAttribute* attribute = element.FindAttribute(name)) {
        text = attribute->GetValue();
        return true;
    }
    return false;
}

// Accepts both spellings, with "Color" before "Colour". Null means neither is there, and each
// caller has its own stand-by: grey for labels, "mono" for entities.
const XmlElement* ColorChild(const XmlElement& element)
{
    const XmlElement* color = element.FindChild("Color");
    return color ? color : element.FindChild("Colour");
}

// A flag that is true unless the child says otherwise (integer text, non-zero true).
bool FlagOrTrue(const XmlElement& element, const char* name)
{
    const XmlElement* child = element.FindChild(name);
    return !child || child->GetBool();
}

// Hues lie in a window of 360 degrees; the distance goes the short way round. NaN for a grey,
// which is then never nearer than anything.
float HueDistance(float a, float b)
{
    // Hues 350 and 10 differ by 340, which is more than half the circle, so the distance is 20. A
    // NaN fails the comparison and is returned as it is.
    float distance = std::fabs(a - b);
    return distance > 180.0f ? 360.0f - distance : distance;
}

// The template's colours by sort order: "the template's order" must not hang on random Guids,
// or the same file would import with different colours each time.
std::vector<OVNamedColor*> ColorsInOrder(const OVTemplate& metaTemplate)
{
    // The pointers are borrowed: the template goes on owning the colours, so one that is removed
    // from it must not be used through this list again.
    std::vector<OVNamedColor*> colors;
    for (const auto& [id, color] : metaTemplate.GetColors()) {
        colors.push_back(color);
    }
    std::stable_sort(colors.begin(), colors.end(), [](const OVNamedColor* a, const OVNamedColor* b) {
        return a->GetSortOrder() < b->GetSortOrder();
    });
    return colors;
}

// Labels become the template's colours: each takes the free colour nearest in hue under its own
// name, or a new colour when none is free. Colours no label took are removed, unless no label
// took any: a file with no usable labels keeps the template's colours, so events still have one.
void ImportLabels(OVTemplate& metaTemplate, const XmlElement& labels)
{
    // Holds the template's colours that no label has taken yet. A colour that is taken leaves this
    // list but stays in the template under its new name.
    std::vector<OVNamedColor*> free = ColorsInOrder(metaTemplate);
    bool anyTaken = false;
    for (const XmlElement* label : labels.FindChildren("Label")) {
        std::string name;
        ChildOrAttribute(*label, "Name", name);
        const XmlElement* colorElement = ColorChild(*label);
        // A label without a colour counts as middle grey. When the hue is NaN, no distance
        // compares as smaller, so the label takes no free colour and goes on to the making of a
        // new one.
        const Color color = colorElement ? colorElement->GetColor() : Color(0.5f, 0.5f, 0.5f, 1.0f);
        const float hue = color.GetHue();

        // Starts above the largest distance two hues can have, 180, so the first real distance is
        // accepted. The strict comparison lets the earlier colour in sort order win a tie, and
        // found equal to free.size() means that nothing was chosen.
        float best = 1000.0f;
        size_t found = free.size();
        for (size_t i = 0; i < free.size(); ++i) {
            const float distance = HueDistance(hue, Color(free[i]->GetColor()).GetHue());
            if (distance < best) {
                best = distance;
                found = i;
            }
        }
        if (found < free.size()) {
            free[found]->SetName(name);
            // Erasing keeps the others in order, so ties for later labels are still settled by
            // sort order.
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(found));
            anyTaken = true;
            continue;
        }
        std::string newName = name;
        // Each round adds its number to the name tried before: if "Work" is in use the next try is
        // "Work 2", and if that is in use too, "Work 2 3".
        for (int32_t number = 2; metaTemplate.GetColorByName(newName); ++number) {
            newName += " " + std::to_string(number);
        }
        // The number of colours before the addition, so each further new colour gets a higher sort
        // order than the new one before it. The template takes over the released colour.
        const auto sortOrder = static_cast<int32_t>(metaTemplate.GetColors().size());
        metaTemplate.AddColor(
            OVNamedColor_Auto::Create(sortOrder, Guid::NewGuid(), newName, color.GetNearestPaletteName()).release());
    }
    if (anyTaken) {
        for (OVNamedColor* color : free) {
            metaTemplate.RemoveColor(color);
        }
    }
}

// "StartDate": seven integers separated by single spaces. Every space splits, so two in a row
// make an empty piece.
struct StartDate {
    int32_t era = 0;
    // The year has 64 bits and the other parts have 32. A number too large for its field is not
    // cut down; ReadPiece refuses it and the whole date counts as unreadable.
    int64_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

template <typename T>
bool ReadPiece(std::string_view piece, T& out)
{
    // The whole piece must be one number. from_chars skips no blanks and takes no plus sign, so
    // "+5" and " 5" fail, and "5x" fails because reading stops before the end.
    const char* end = piece.data() + piece.size();
    auto [stop, code] = std::from_chars(piece.data(), end, out);
    return code == std::errc() && stop == end && !piece.empty();
}

// Null message on success.
const char* ReadStartDate(const std::string& text, StartDate& date)
{
    // The pieces are views into the text and are not copied, so they are good only while the text
    // lives, here for the length of the call.
    std::vector<std::string_view> pieces;
    std::string_view rest(text);
    while (true) {
        const size_t space = rest.find(' ');
        pieces.push_back(rest.substr(0, space));
        // An eighth piece already settles that the count is wrong, so a long text is not split to
        // its end.
        if (space == std::string_view::npos || pieces.size() > 7) {
            break;
        }
        rest.remove_prefix(space + 1);
    }
    if (pieces.size() != 7) {
        return kEventInvalidStart;
    }
    // Reading stops at the first bad piece and leaves the later fields at 0, so the date may be
    // used only when the returned message is null.
    const bool read = ReadPiece(pieces[0], date.era) && ReadPiece(pieces[1], date.year) &&
                      ReadPiece(pieces[2], date.month) && ReadPiece(pieces[3], date.day) &&
                      ReadPiece(pieces[4], date.hour) && ReadPiece(pieces[5], date.minute) &&
                      ReadPiece(pieces[6], date.second);
    // A wrong count and an unreadable piece have different messages. "1  3 4 5 6 7" has seven
    // pieces, the second of them empty, so it is unreadable; "1 3 4 5 6 7" has six and is an
    // invalid start date.
    return read ? nullptr : kEventUnreadableStart;
}

// "Duration" in one unit; anything else is the empty span.
OVTimeSpan ReadDuration(const XmlElement* duration)
{
    OVTimeSpan span;
    if (!duration) {
        return span;
    }
    // The attribute is "Unit" here, and its values are singular and must match in case. ReadAge
    // reads "Units", with plural words in any case, so the two cannot share one table as they
    // stand.
    const XmlAttribute* unitAttribute = duration->FindAttribute("Unit");
    const std::string unit = unitAttribute ? unitAttribute->GetValue() : std::string();
    const int64_t amount = duration->GetInt64();
    if (unit == "Year") {
        span.years = amount;
    } else if (unit == "Month") {
        span.months = amount;
    } else if (unit == "Week") {
        span.weeks = amount;
    } else if (unit == "Day") {
        span.days = amount;
    } else if (unit == "Hour") {
        span.hours = amount;
    } else if (unit == "Minute") {
        span.minutes = amount;
    } else if (unit == "Second") {
        span.seconds = amount;
    }
    return span;
}

// "AgeAtFirstEvent": minus that many units; false for an unknown unit or a negative amount.
bool ReadAge(const XmlElement& age, OVTimeSpan& span)
{
    const int64_t amount = age.GetInt64();
    const XmlAttribute* unitAttribute = age.FindAttribute("Units");
    // Refusing negative amounts also keeps the negation below within range, as the lowest 64-bit
    // number has no positive counterpart. An age of 0 is accepted.
    if (amount < 0 || !unitAttribute) {
        return false;
    }
    const std::string unit = unitAttribute->GetValue();
    // This table and kUnits run side by side: the index of the word found picks the field to set,
    // so a unit must be added at the same place in both.
    int64_t OVTimeSpan::*const kFields[] = {&OVTimeSpan::years,  &OVTimeSpan::months, &OVTimeSpan::weeks,
                                            &OVTimeSpan::days,   &OVTimeSpan::hours,  &OVTimeSpan::minutes,
                                            &OVTimeSpan::seconds};
    const char* const kUnits[] = {"years", "months", "weeks", "days", "hours", "minutes", "seconds"};
    for (size_t i = 0; i < std::size(kUnits); ++i) {
        if (EqualsIgnoreCase(unit, kUnits[i])) {
            // The span is written only once the unit is known, so a failed call leaves the
            // caller's span as it was. 30 with "Years" gives years = -30, a step back in time from
            // the first event.
            span = OVTimeSpan();
            span.*kFields[i] = -amount;
            return true;
        }
    }
    return false;
}

// Minimum, default and maximum unit-scale words for the span between the first and the last
// start.
struct UnitScales {
    const char* minimum;
    const char* defaultScale;
    const char* maximum;
};

UnitScales UnitScalesFor(const OVTimeSpan& span)
{
    // The tests run from the longest span to the shortest and the first that fits decides, so
    // their order matters. A span of 150 years fails the first two and gets "month", "century" and
    // "thousand".
    if (span.years >= 1000000) {
        return {"century", "million", "billion"};
    }
    if (span.years >= 1000) {
        return {"decade", "thousand", "million"};
    }
    if (span.years >= 100) {
        return {"month", "century", "thousand"};
    }
    if (span.years >= 10) {
        return {"week", "decade", "century"};
    }
    if (span.years >= 1) {
        return {"hour", "year", "century"};
    }
    if (span.months >= 1) {
        return {"second", "month", "year"};
    }
    // A calendar shown without weeks gives the span in days.
    if (span.weeks >= 1 || span.days >= 7) {
        return {"second", "week", "month"};
    }
    if (span.days >= 1) {
        return {"second", "day", "month"};
    }
    // Everything under a day ends here, including a span of zero, as when the timeline has a
    // single event.
    return {"second", "hour", "day"};
}

}  // namespace

std::unique_ptr<OVTimeline> OVTimeline::FromVersion1Document(const XmlDocument& document,
                                                             const std::string& documentPath, OVDocumentError& error)
{
    const XmlElement* root = document.GetRoot();
    // A document without a root element has no place for a calendar either, so it gets the same
    // message.
    if (!root) {
        return Fail(error, kMissingCalendar);
    }
    return FromVersion1Xml(*root, documentPath, error);
}

std::unique_ptr<OVTimeline> OVTimeline::FromVersion1Xml(const XmlElement& element, const std::string& documentPath,
                                                        OVDocumentError& error)
{
    // The timeline is held by this local pointer until the final return, so a failure at any point
    // destroys it together with everything added so far.
    auto timeline = std::make_unique<OVTimeline>();
    // Undo recording stays off while the content is added, so the building steps do not become
    // undo steps. It is turned on again just before the finished timeline is returned.
    timeline->recordUndo = false;
    timeline->SetMetaTemplate(std::shared_ptr<OVTemplate>(OVTemplate::CreateVersion1Template()));
    OVTemplate& metaTemplate = *timeline->metaTemplate;
    // Starts, spans and unit scales below all go through this property, so the version-1 template
    // has to contain a date range property named "Date".
    auto* dateProperty = dynamic_cast<OVDateRangeProperty*>(metaTemplate.GetRangePropertyByName("Date"));

    // Calendar.
    const XmlElement* calendarElement = element.FindChild("Calendar");
    if (!calendarElement) {
        return Fail(error, kMissingCalendar);
    }
    std::unique_ptr<OVCalendar> calendar = OVCalendar::FromVersion1Xml(*calendarElement, error);
    // An error set by the calendar's own reader is kept because it says more. The general message
    // is used only when there is no calendar and no error code either.
    if (!calendar || error.code != 0) {
        if (error.code == 0) {
            TemplateReading::Fail(error, kImportError, kMissingCalendar);
        }
        return nullptr;
    }
    dateProperty->SetCalendar(calendar.release());
    int32_t maximumPrecision = kDefaultMaximumPrecision;
    if (const XmlElement* maximum = calendarElement->FindChild("MaximumPrecision")) {
        maximumPrecision = maximum->GetInt();
    }
    // Read back from the property, because the local pointer gave up the calendar when it was set
    // there.
    const OVCalendar& dateCalendar = *dateProperty->GetCalendar();

    // First interface state.
    std::string layoutMarkup = kDefaultLayout;
    // The layout has an error object of its own, so markup that cannot be parsed skips the layout
    // without failing the import.
    OVDocumentError layoutError;
    if (std::unique_ptr<XmlElement> layout = XmlDocument::ParseFragment(layoutMarkup, layoutError)) {
        timeline->ApplyDefaultLayout(*layout);
    }
    timeline->SetFirstDisplayState();
    timeline->uiState.Set(FLLibrary::FLData(1), "InspectorOpen");
    if (OVEntityType* arcType = metaTemplate.GetEntityTypeByName("Arc")) {
        timeline->uiState.Set(FLLibrary::FLData(arcType->GetId().ToString()), "GroupByTypeGUID");
    }

    // Labels.
    const XmlElement* labels = element.FindChild("Labels");
    if (!labels) {
        return Fail(error, kMissingLabels);
    }
    // This must come before the arcs and the events: arcs take their colours from what is left in
    // the template, and events find theirs by the names that the labels give here.
    ImportLabels(metaTemplate, *labels);

    // Entities.
    const XmlElement* entityGroup = element.FindChild("Entities");
    if (!entityGroup) {
        return Fail(error, kMissingEntities);
    }
    // Entities and arcs both wait in this form until all names are settled, and are then turned
    // into OVEntity objects in one go.
    struct ImportedEntity {
        Guid id;
        std::string name;
        OVEntityType* type = nullptr;
        std::string notes;
        std::string color;
        bool hasAge = false;
        OVTimeSpan age;
    };
    std::vector<ImportedEntity> imported;
    // For an entity with both a Name child and a Name attribute, this leads from the attribute's
    // text to the child's, which is the name used. Relationships may refer to the entity by
    // either.
    std::unordered_map<std::string, std::string> attributeNames;
    std::unordered_map<std::string, bool> entityNamesOfFile;
    std::map<Guid, OVEntityType*> typesInUse;
    if (OVEntityType* arcType = metaTemplate.GetEntityTypeByName("Arc")) {
        typesInUse[arcType->GetId()] = arcType;
    }
    for (const XmlElement* entityElement : entityGroup->FindChildren("Entity")) {
        ImportedEntity entity;
        const XmlElement* nameChild = entityElement->FindChild("Name");
        const XmlAttribute* nameAttribute = entityElement->FindAttribute("Name");
        if (nameChild) {
            entity.name = nameChild->GetText();
            if (nameAttribute) {
                // emplace does not overwrite, so when two entities share an attribute name, the
                // first one keeps it.
                attributeNames.emplace(nameAttribute->GetValue(), entity.name);
            }
        } else if (nameAttribute) {
            entity.name = nameAttribute->GetValue();
        } else {
            return Fail(error, kEntityWithoutName);
        }
        const XmlElement* typeElement = entityElement->FindChild("EntityType");
        if (!typeElement) {
            return Fail(error, kEntityWithoutType);
        }
        entity.type = metaTemplate.GetEntityTypeByName(typeElement->GetText());
        if (!entity.type) {
            // Types are never added by the import: an entity whose type the template does not have
            // ends it.
            return Fail(error, kEntityInvalidType);
        }
        typesInUse[entity.type->GetId()] = entity.type;
        const XmlElement* notes = entityElement->FindChild("Notes");
        entity.notes = notes ? notes->GetText() : std::string();
        const XmlElement* color = ColorChild(*entityElement);
        // The colour is kept as the name of the nearest palette colour, so the exact shade in the
        // file is not carried over.
        entity.color = color ? color->GetColor().GetNearestPaletteName() : std::string("mono");
        entity.id = Guid::NewGuid();
        if (const XmlElement* age = entityElement->FindChild("AgeAtFirstEvent")) {
            // An age that ReadAge cannot use is not an error: the flag stays false and the entity
            // is imported without a creation event from its age.
            entity.hasAge = ReadAge(*age, entity.age);
        }
        entityNamesOfFile[entity.name] = true;
        imported.push_back(std::move(entity));
    }

    // Types no entity uses go, but the arcs' and the people's stay for the user's next ones.
    std::vector<OVEntityType*> unusedTypes;
    // The types are collected first and removed afterwards, because removing them inside this loop
    // would change the map being walked. The type pointers kept in imported stay good, as types in
    // use are not collected.
    for (const auto& [id, type] : metaTemplate.GetTypes()) {
        if (!typesInUse.count(id) && type->GetName() != "Arc" && type->GetName() != "Person") {
            unusedTypes.push_back(type);
        }
    }
    for (OVEntityType* type : unusedTypes) {
        metaTemplate.RemoveType(type);
    }

    // Arcs: entities of type "Arc", coloured in turn by the template's colours.
    const XmlElement* arcGroup = element.FindChild("Arcs");
    if (!arcGroup) {
        return Fail(error, kMissingArcs);
    }
    OVEntityType* arcType = metaTemplate.GetEntityTypeByName("Arc");
    std::vector<std::string> arcColors;
    // Read after the labels were imported, so the list holds the colours that remained then, in
    // sort order.
    for (const OVNamedColor* color : ColorsInOrder(metaTemplate)) {
        arcColors.push_back(color->GetColor());
    }
    std::unordered_map<std::string, std::string> arcNames;
    size_t arcIndex = 0;
    for (const XmlElement* arcElement : arcGroup->FindChildren("Arc")) {
        std::string fileName;
        if (!ChildOrAttribute(*arcElement, "Name", fileName)) {
            return Fail(error, kEntityWithoutName);
        }
        std::string name = fileName;
        // Arcs are compared only with the file's entities, so two arcs may end with one name.
        if (entityNamesOfFile.count(name)) {
            // If the file has an entity named "Quest", an arc "Quest" becomes "Quest Arc", and if
            // an entity has that name too, "Quest Arc 2". The number is added to the file's name
            // afresh each time, so numbers do not pile up.
            name = fileName + " Arc";
            for (int32_t number = 2; entityNamesOfFile.count(name); ++number) {
                name = fileName + " Arc " + std::to_string(number);
            }
        }
        // Events name their arc as the file does, so the way from that name to the final one has
        // to be kept.
        arcNames[fileName] = name;
        ImportedEntity arc;
        arc.id = Guid::NewGuid();
        arc.name = name;
        arc.type = arcType;
        const XmlElement* description = arcElement->FindChild("Description");
        arc.notes = description ? description->GetText() : std::string();
        // Without colours to cycle through, arcs take the entities' neutral colour.
        arc.color = arcColors.empty() ? std::string("mono") : arcColors[arcIndex % arcColors.size()];
        // The index goes on past the number of colours and the remainder brings it round: with
        // three colours, the fourth arc has index 3 and takes the first colour again.
        ++arcIndex;
        imported.push_back(std::move(arc));
    }

    // Entities by name, as a name search in Guid order would find them: the lowest Id wins.
    std::unordered_map<std::string, Guid> entityByName;
    for (const ImportedEntity& entity : imported) {
        // For a name already present, emplace changes nothing and returns the earlier entry, whose
        // id is then replaced only by a lower one.
        auto [at, inserted] = entityByName.emplace(entity.name, entity.id);
        if (!inserted && entity.id < at->second) {
            at->second = entity.id;
        }
    }

    std::vector<std::unique_ptr<OVEntity>> made;
    made.reserve(imported.size());
    for (const ImportedEntity& entity : imported) {
        made.push_back(OVEntity_Auto::Create(entity.type, 1, entity.id, entity.name, entity.notes,
                                             entity.type ? entity.type->GetIcon() : std::string(), entity.color));
    }
    // The entities have to be in the timeline before the events are read, because relate and the
    // creation and destruction calls find them there by id.
    timeline->SetEntities(std::move(made));

    // A relationship of the event to the entity in the role, on both sides.
    auto relate = [&timeline](OVEvent* event, const Guid& entityId, OVRole* role) {
        // An id with no entity in the timeline makes no relationship and gives null. The role is
        // passed on unchecked and may be null when the type has no role of the wanted name.
        OVEntity* entity = timeline->GetEntity(entityId);
        if (entity) {
            timeline->LinkRelationship(OVRelationship_Auto::Create(event, entity, role, 1.0f).release());
        }
        return entity;
    };

    // Events.
    const XmlElement* eventGroup = element.FindChild("Events");
    if (!eventGroup) {
        return Fail(error, kMissingEvents);
    }
    // Either of these may be null if the template lacks the property; the events then leave out
    // that value and are imported all the same.
    OVProperty* notesProperty = metaTemplate.GetPropertyByName("Notes");
    OVProperty* completeProperty = metaTemplate.GetPropertyByName("Complete");
    // A cap below year precision names no precision the calendar knows; it caps at year.
    maximumPrecision = std::max(maximumPrecision, static_cast<int32_t>(OVDatePrecisionYear));
    // The upper limit for events that show all their parts. The lower limit was applied first, so
    // the result lies between year and second whatever number the file gives.
    const int32_t precisionCap = std::min(maximumPrecision, static_cast<int32_t>(OVDatePrecisionSecond));
    // Declared outside the loop so that all events share it; a fresh map for each event could let
    // two events spell one tag differently.
    std::unordered_map<std::string, std::string> tagSpellings;
    for (const XmlElement* eventElement : eventGroup->FindChildren("Event")) {
        // The file numbers its events with integers, while the timeline knows them by Guid. Where
        // the file gives a number, the pair is recorded so that the old number can still be traced
        // to the event.
        const Guid id = Guid::NewGuid();
        if (const XmlAttribute* number = eventElement->FindAttribute("ID")) {
            timeline->MapLegacyImportId(number->GetInt(), id);
        }
        const XmlElement* title = eventElement->FindChild("EventTitle");
        if (!title) {
            return Fail(error, kEventWithoutTitle);
        }
        std::vector<std::unique_ptr<OVValue>> values;
        if (const XmlElement* description = eventElement->FindChild("Description"); description && notesProperty) {
            values.push_back(OVValue_Auto::Create(notesProperty, FLLibrary::FLData(description->GetText())));
        }
        if (const XmlElement* completed = eventElement->FindChild("Completed"); completed && completeProperty) {
            values.push_back(OVValue_Auto::Create(completeProperty, FLLibrary::FLData(completed->GetBool())));
        }

        const XmlElement* startElement = eventElement->FindChild("StartDate");
        if (!startElement) {
            return Fail(error, kEventWithoutStart);
        }
        StartDate start;
        // A null message means that the date was read. One bad start date ends the whole import,
        // not just this event.
        if (const char* message = ReadStartDate(startElement->GetText(), start)) {
            return Fail(error, message);
        }
        // Starts at the finest precision allowed, and each hidden part replaces the result of the
        // test before it, so the coarsest hidden part wins: with the time and the month hidden,
        // the precision is year even if the day is shown. Each choice is still held to the
        // calendar's maximum.
        int32_t precision = precisionCap;
        if (!FlagOrTrue(*eventElement, "ShowTime")) {
            precision = std::min(maximumPrecision, static_cast<int32_t>(OVDatePrecisionDay));
        }
        if (!FlagOrTrue(*eventElement, "ShowDay")) {
            precision = std::min(maximumPrecision, static_cast<int32_t>(OVDatePrecisionMonth));
        }
        if (!FlagOrTrue(*eventElement, "ShowMonth")) {
            precision = std::min(maximumPrecision, static_cast<int32_t>(OVDatePrecisionYear));
        }
        const OVDate date =
            dateCalendar.DateFromComponents(start.era, start.year, start.month, start.day, start.hour, start.minute,
                                            start.second, static_cast<OVDatePrecision>(precision));
        std::vector<std::unique_ptr<OVRangeValue>> rangeValues;
        // An event is given as a start and a span; no end position is passed. A missing duration,
        // or one in an unknown unit, gives the empty span.
        rangeValues.push_back(OVDateRangeValue_Auto::Create(
            dateProperty, -1.0, OVDateRangePosition_Auto::Create(dateProperty, date),
            OVDateRangeSpan_Auto::Create(ReadDuration(eventElement->FindChild("Duration")))));

        // An event without a label, or with one that names no colour, takes "Red", else the
        // first colour; with none at all it has no colour (the writers allow that).
        OVNamedColor* color = nullptr;
        if (const XmlElement* label = eventElement->FindChild("Label")) {
            color = metaTemplate.GetColorByName(label->GetText());
        }
        if (!color) {
            color = metaTemplate.GetColorByName("Red");
        }
        if (!color) {
            color = metaTemplate.GetFirstColor();
        }

        // Links need both paths; the stored ones are brought up to date for this file.
        std::vector<std::unique_ptr<OVExternalLink>> links;
        if (const XmlElement* linkGroup = eventElement->FindChild("ExternalLinks")) {
            for (const XmlElement* linkElement : linkGroup->FindChildren("ExternalLink")) {
                const XmlElement* absolute = linkElement->FindChild("AbsolutePath");
                const XmlElement* relative = linkElement->FindChild("RelativePath");
                // A link without either path is dropped and the import goes on. A missing
                // description is replaced by the absolute path.
                if (!absolute || !relative) {
                    continue;
                }
                const XmlElement* description = linkElement->FindChild("Description");
                std::unique_ptr<OVExternalLink> link = OVExternalLink_Auto::Create(
                    Guid::NewGuid(), absolute->GetText(), relative->GetText(),
                    description ? description->GetText() : absolute->GetText(), std::string());
                link->UpdatePaths(documentPath, false);
                links.push_back(std::move(link));
            }
        }

        // Tags compare ignoring case everywhere else: an event holding "first" and "First", or
        // two events spelling one tag apart, would change on the next opening of the save. Each
        // tag takes the spelling met first in the file.
        std::vector<std::string> tags;
        if (const XmlElement* tagGroup = eventElement->FindChild("Tags")) {
            for (const XmlElement* tag : tagGroup->FindChildren("Tag")) {
                const std::string text = tag->GetText();
                // The key is the lower-case text and the value the spelling met first; for a known
                // key emplace returns the old entry. "First" followed by "first" gives "First"
                // both times, and the search below then adds it to the event once.
                const std::string& spelling = tagSpellings.emplace(ToLowerLocale(text), text).first->second;
                if (std::find(tags.begin(), tags.end(), spelling) == tags.end()) {
                    tags.push_back(spelling);
                }
            }
        }

        std::unique_ptr<OVEvent> event =
            OVEvent_Auto::Create(color, false, nullptr, false, kNewEventPriority, id, title->GetText(), std::string(),
                                 {}, std::move(values), std::move(rangeValues), tags);
        // The event gets its timeline before it is added to it. SetEvent then takes the event over
        // and leaves the local pointer empty, which is why it is fetched again by id for the links
        // below.
        event->SetTimeline(timeline.get());
        event->SetExternalLinks(std::move(links));
        timeline->SetEvent(std::shared_ptr<OVEvent>(std::move(event)));
        OVEvent* added = timeline->GetEvent(id);

        const XmlElement* arc = eventElement->FindChild("Arc");
        // The event is already in the timeline at this point, but a failure drops the timeline as
        // a whole, so no event without an arc gets out.
        if (!arc) {
            return Fail(error, kEventWithoutArc);
        }
        // A name that belongs to an arc is first turned into its final form, such as "Quest" into
        // "Quest Arc". Any other name is looked up unchanged among all the entities, and only a
        // name found nowhere is an error.
        auto arcName = arcNames.find(arc->GetText());
        const std::string arcEntityName = arcName == arcNames.end() ? arc->GetText() : arcName->second;
        auto arcEntity = entityByName.find(arcEntityName);
        if (arcEntity == entityByName.end()) {
            return Fail(error, kEventInvalidArc);
        }
        relate(added, arcEntity->second, arcType ? arcType->GetRoleByName("Arc") : nullptr);
        if (const XmlElement* relationships = eventElement->FindChild("Relationships")) {
            for (const XmlElement* relationship : relationships->FindChildren("Relationship")) {
                const XmlElement* entityElement = relationship->FindChild("Entity");
                if (!entityElement) {
                    return Fail(error, kRelationshipWithoutEntity);
                }
                std::string entityName = entityElement->GetText();
                if (!entityByName.count(entityName)) {
                    // The name is first taken as the entity's final name, and only when that fails
                    // as the Name attribute of an entity that also had a Name child.
                    auto byAttribute = attributeNames.find(entityName);
                    if (byAttribute == attributeNames.end() || !entityByName.count(byAttribute->second)) {
                        return Fail(error, kRelationshipInvalidEntity);
                    }
                    entityName = byAttribute->second;
                }
                // The checks above guarantee that the name is there, so the brackets find an entry
                // and do not add an empty one.
                const Guid entityId = entityByName[entityName];
                const XmlElement* levelElement = relationship->FindChild("ParticipationLevel");
                // A missing level counts as 2, which gives the "Participant" role and ties neither
                // creation nor destruction to the event.
                const int32_t level = levelElement ? levelElement->GetInt() : 2;
                OVEntity* entity = timeline->GetEntity(entityId);
                OVEntityType* type = entity ? entity->GetEntityType() : nullptr;
                OVRole* role = nullptr;
                // A type with a single role uses it whatever the level is. Otherwise level 1 takes
                // "Observer" and all other levels "Participant".
                if (type && type->GetRoles().size() == 1) {
                    role = type->GetRoles().begin()->second;
                } else if (type) {
                    role = type->GetRoleByName(level == 1 ? "Observer" : "Participant");
                }
                relate(added, entityId, role);
                // Levels 4 and 3 do more than choose a role: 4 ties the entity's creation to this
                // event and 3 its destruction, both with an offset of "0". The relationship is
                // made in either case.
                if (level == 4) {
                    timeline->SetEntityCreateEvent(entityId, id, "0", true);
                } else if (level == 3) {
                    timeline->SetEntityDestroyEvent(entityId, id, "0", true);
                }
            }
        }
    }

    // An age ties the entity's creation that long before its first event.
    for (const ImportedEntity& entity : imported) {
        // Ages wait until all events are in, since any event in the file may turn out to be the
        // entity's first. For an entity that also had level 4 somewhere, this call comes after
        // that one.
        if (!entity.hasAge) {
            continue;
        }
        OVEntity* made = timeline->GetEntity(entity.id);
        // An entity that takes part in no event has no first event to count back from, so its age
        // is left unused.
        if (OVEvent* first = made ? timeline->GetFirstEventOfEntity(made, dateProperty) : nullptr) {
            // SetEntityCreateEvent takes its offset as text, so the negative span is first written
            // out in the date property's own format.
            const std::string offset = dateProperty->FormatSpan(*OVDateRangeSpan_Auto::Create(entity.age));
            timeline->SetEntityCreateEvent(entity.id, first->GetId(), offset, true);
        }
    }

    // These three steps work on the timeline as a whole and so come after the last event,
    // relationship and creation date has been set.
    timeline->UpdateFadedEvents();
    timeline->RenumberEntitySortOrders(&error);
    timeline->CollectTags();

    // Unit scales that fit the events: from the first start to the last.
    if (!timeline->events.items.empty()) {
        const OVDate* first = nullptr;
        const OVDate* last = nullptr;
        for (const auto& [eventId, event] : timeline->events.items) {
            const OVRangeValue* value = event->GetRangeValue(dateProperty->GetId());
            const auto* position = value ? dynamic_cast<const OVDateRangePosition*>(value->GetPosition()) : nullptr;
            if (!position) {
                continue;
            }
            // The qualified call gives the OVDate itself, where GetValue through the base class
            // gives a plain number. It has to be a reference, because first and last keep its
            // address after this pass of the loop.
            const OVDate& start = position->OVDateRangePosition_Auto::GetValue();
            // The null test lets the first dated event set both ends; a timeline with one such
            // event then has a span of zero.
            if (!first || start.timestamp < first->timestamp) {
                first = &start;
            }
            if (!last || start.timestamp > last->timestamp) {
                last = &start;
            }
        }
        if (first && last) {
            const UnitScales scales = UnitScalesFor(dateCalendar.SpanBetween(*first, *last));
            // The scales are set before the unit scale is worked out, because the comparison with
            // the minimum and the fallback to the default below read them back from the property.
            dateProperty->SetMinUnitScale(scales.minimum);
            dateProperty->SetDefaultUnitScale(scales.defaultScale);
            dateProperty->SetMaxUnitScale(scales.maximum);
            // Seconds per thousand pixels; events closer than the finest scale allows would give
            // a scale of 0 that later divides, so those start at the default scale.
            double unitScale = static_cast<double>(dateCalendar.SecondsBetween(*first, *last) / 1000);
            // The seconds are divided as whole numbers, so two starts 999 seconds apart give 0 and
            // fall back to the default scale.
            if (unitScale < dateProperty->GetMinUnitScale()) {
                unitScale = dateProperty->OVDateRangeProperty::GetDefaultUnitScale();
            }
            dateProperty->SetUnitScale(unitScale);
        }
    }

    // Narratives are optional, unlike the calendar, labels, entities, arcs and events. They are
    // read last because their reader is given the timeline with its events already in it.
    if (const XmlElement* narratives = element.FindChild("Narratives")) {
        for (const XmlElement* narrative : narratives->FindChildren("Narrative")) {
            if (std::unique_ptr<OVSyncData> syncData = OVSyncData::FromVersion1(*narrative, *timeline)) {
                // Entries are stored under their own unique id, so a later narrative with the same
                // id replaces the earlier one. A narrative that gives no sync data is skipped
                // without an error.
                const std::string key = syncData->GetUniqueId();
                timeline->syncDataByProject[key] = std::move(syncData);
            }
        }
    }

    // Only an import that got through every check arrives here, and changes made to the timeline
    // from now on are recorded for undo.
    timeline->recordUndo = true;
    return timeline;
}
