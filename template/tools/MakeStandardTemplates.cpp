// Writes the nine standard template files and their index "Templates.json" into the folder
// given as the only argument (the checked-in copies live in web/). Every template is built in
// memory through the model's own factories and written by OVTemplate::ToXml, so the files have
// exactly the form the program reads and writes; "DefaultLayout" and "Onboarding", which the
// template model does not hold, are appended here.
//
//   make_standard_templates <output folder>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/writer.h>

#include "calendar/OVCalendar.h"
#include "foundation/AtomicFile.h"
#include "foundation/FLData.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVPropertyType.h"
#include "template/OVTemplate.h"

namespace {

// Identifiers shared across the files, so timelines made from different templates agree.
const char* const kPersonId = "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF";
const char* const kCategoryId = "CC77EACA-AC19-4C54-806C-1C879724B069";
// One place type for Fiction, Historical and Screenplay, although its persistence and sort order
// differ between them.
const char* const kPlaceId = "3975A244-F199-4179-8361-DCF782167C1D";
const char* const kArcId = "CE37D960-077A-4CE4-BB64-5452417B8DB4";
const char* const kProjectId = "DCDA3414-ECF4-4B19-98F7-94944041675E";
const char* const kSourceId = "1BF14654-D815-4B9D-AE9A-F4E256A1034A";
// The same role goes by different names: "Participant" for a character, "Person" in the basic
// shape and in Historical, "Resource" in Project Management. The legal template's Client and
// Witness have identifiers of their own.
const char* const kParticipantRoleId = "CD053561-6E09-4A43-9D2C-A138F5719C9E";
const char* const kCategoryRoleId = "1B0DEB1A-5DB7-4C01-8B9D-80CC3C95BE66";

// One role of an entity type, turned into an OVRole by MakeType. The pointers here and in the
// structures below own nothing, so they must point at text that outlives the table, as string
// literals do.
struct RoleDefinition {
    const char* name;
    bool multipleEvents;
    int32_t sortOrder;
    const char* id;
};

// One entity type of a template. Its position in the template's list and its sortOrder are
// independent: Fiction lists Place, Character, Arc with sort orders 2, 0, 1.
struct TypeDefinition {
    const char* name;
    // Text form of the Guid; it stays the same where templates share a type under different names.
    const char* id;
    const char* icon;
    const char* color;
    bool persistent;
    int32_t sortOrder;
    std::vector<RoleDefinition> roles;
};

// A template chooses only which properties it has and how they sort; the rest comes from the table
// in MakeProperty, found by this name. Summary, for example, sorts at 2 in Fiction and at 0 in
// Historical.
struct PropertyDefinition {
    const char* name;
    int32_t sortOrder;
};

// Everything that differs between the standard templates. IndexText reads the first four fields
// for the index, and MakeTemplateElement reads the rest for the template's own file.
struct StandardTemplate {
    const char* title;  // the index's "name" and the file name
    const char* icon;
    const char* image;
    const char* description;
    const char* name;                   // the template's own "Name"
    // Names must be unique within one template, because MakeTemplateElement matches the written
    // elements to these entries by name.
    std::vector<TypeDefinition> types;  // in the order the file lists them
    std::vector<PropertyDefinition> properties;
    // Date axis: zoom words and the calendar's display type; no minimum word: the number line.
    const char* minUnitScale;
    // Set or null together with minUnitScale: only the minimum is tested, and all three are then
    // handed to the date range.
    const char* maxUnitScale;
    const char* defaultUnitScale;
    // Reaches the file only through the calendar of a date range, so it has no effect on the
    // number line.
    OVCalendarType displayType;
    // Item names in display order, written as given; nothing here checks them against the types,
    // roles or properties above.
    std::vector<std::string> leftColumn;
    std::vector<std::string> rightColumn;
    // Each entry becomes one Task element; an empty list leaves out the Onboarding element
    // altogether.
    std::vector<std::string> onboarding;
};

// The person type under whatever name a template gives it: "Character" and "Employee" are this
// same type, with the same identifier, icon, color and sort order 0. Only persistence, roles and
// name vary.
TypeDefinition Person(bool persistent, std::vector<RoleDefinition> roles, const char* name = "Person")
{
    return {name, kPersonId, "person", "iconRed", persistent, 0, std::move(roles)};
}

// The single role has multipleEvents off, as do the roles of Arc and Project, while the roles of
// people, places and sources have it on.
TypeDefinition Category(const char* icon, int32_t sortOrder)
{
    return {"Category", kCategoryId, icon, "iconYellow", true, sortOrder, {{"Category", false, 0, kCategoryRoleId}}};
}

TypeDefinition Place(bool persistent, int32_t sortOrder)
{
    return {"Place",
            kPlaceId,
            "map",
            "iconOrange",
            persistent,
            sortOrder,
            {{"Location", true, 0, "AC7F1F36-1417-4010-BBC8-B2CD81AEC94B"}}};
}

// Shared by Fiction, which passes false, and Screenplay, which passes true. Observer is listed
// first but sorts after Participant, 1 against 0.
TypeDefinition Character(bool persistent)
{
    return Person(
        persistent,
        {{"Observer", true, 1, "20CDEE90-ADF2-44DF-8CF7-9482B606A797"}, {"Participant", true, 0, kParticipantRoleId}},
        "Character");
}

// Takes no arguments because Fiction and Screenplay use it unchanged; sort order 1 puts it between
// Character at 0 and Place at 2.
TypeDefinition Arc()
{
    return {"Arc", kArcId, "book", "iconYellow", true, 1, {{"Arc", false, 0, "EF87D9B5-F0B8-49D1-8E06-0241822F6E64"}}};
}

// Used by Historical, Basic, Weekly and Daily. Legal spells out its own list, which is this one
// without "generic_person_age".
const std::vector<std::string> kGenericTasks = {"generic_create_timeline",
                                                "generic_add_person",
                                                "generic_add_event",
                                                "generic_assign_person",
                                                "drag_event",
                                                "generic_person_age",
                                                "generic_group_by_person",
                                                "generic_divide_category"};
const std::vector<std::string> kGenericLeft = {"Summary", "Lane", "Person"};

// The templates of the basic shape: Person and Category, Summary and Complete.
StandardTemplate Basic(const char* title, const char* icon, const char* image, const char* description,
                       const char* name, const char* minUnitScale, const char* maxUnitScale,
                       const char* defaultUnitScale, OVCalendarType displayType, std::vector<std::string> onboarding)
{
    // Person must stay the first type: the legal template replaces types[0] with its own version.
    return {title,
            icon,
            image,
            description,
            name,
            {Person(false, {{"Person", true, 0, kParticipantRoleId}}), Category("star", 1)},
            {{"Summary", 1}, {"Complete", 0}},
            minUnitScale,
            maxUnitScale,
            defaultUnitScale,
            displayType,
            kGenericLeft,
            {"Image"},
            std::move(onboarding)};
}

// The order of the entries is the order of the index. Each title must be unique, since it becomes
// a file name; the template's own name need not be, and "Basic Template" is used by both Basic and
// Number Line.
std::vector<StandardTemplate> StandardTemplates()
{
    std::vector<StandardTemplate> all;
    all.push_back({"Fiction",
                   "fa-book",
                   "fiction",
                   "Create a date-based timeline suitable for fiction authors, including Characters and Story Arcs",
                   "Date-based Fiction Template",
                   {Place(true, 2), Character(false), Arc()},
                   {{"Summary", 2}, {"Complete", 1}, {"Tension", 0}},
                   "day",
                   "century",
                   "year",
                   OVCalendarTypeAbsolute,
                   {"Tension", "Summary", "Location", "Participant"},
                   {"Image"},
                   {"fiction_create_timeline", "fiction_add_character", "fiction_add_event", "fiction_assign_character",
                    "drag_event", "fiction_character_age", "fiction_group_by_character", "fiction_divide_arcs"}});
    all.push_back({"Project Management",
                   "fa-folder-open",
                   "pm",
                   "Create a date-based timeline suitable for project management, including Projects and Resources",
                   "Project Management Template",
                   {Person(true, {{"Resource", true, 0, kParticipantRoleId}}, "Employee"),
                    {"Project",
                     kProjectId,
                     "folder",
                     "iconGreen",
                     true,
                     1,
                     {{"Project", false, 0, "3240AE9C-A291-406E-A4AA-007E1655CA34"}}}},
                   {{"Summary", 1}, {"Progress", 0}},
                   "week",
                   "decade",
                   "year",
                   OVCalendarTypeAbsolute,
                   {"Progress", "Summary", "Resource"},
                   {"Image", "Project"},
                   {"pm_create_timeline", "pm_create_project", "pm_add_employee", "pm_add_event", "pm_assign_task",
                    "pm_view_employee_tasks", "drag_event"}});
    // Legal has the basic shape apart from its person roles, so it is built as a Basic and then
    // changed before being added.
    StandardTemplate legal =
        Basic("Legal", "fa-legal", "legal",
              "Create a date-based timeline suitable for legal practitioners, including Clients and Witnesses",
              "Legal Template", "hour", "decade", "year", OVCalendarTypeAbsolute,
              {"generic_create_timeline", "generic_add_person", "generic_add_event", "generic_assign_person",
               "drag_event", "generic_group_by_person", "generic_divide_category"});
    // Replaces the whole Person type, so the participant role is gone and Client and Witness take
    // its place; type name and identifier stay as they were.
    legal.types[0] = Person(false, {{"Client", true, 0, "66A031C1-E431-4B45-951C-71E55B1B8D64"},
                                    {"Witness", true, 1, "FC12A109-F06A-4517-A6EC-141F49D5C513"}});
    all.push_back(std::move(legal));
    // The types are listed as Source, Place, Category, Person but sort as 3, 1, 2, 0, so list
    // order cannot be derived from the sort order.
    all.push_back({"Historical",
                   "fa-bank",
                   "historical",
                   "Create a date-based timeline across a large time period",
                   "Historical Template",
                   {{"Source",
                     kSourceId,
                     "book",
                     "iconPurple",
                     false,
                     3,
                     {{"Source", true, 0, "33D3CBC1-A4C6-4522-A825-188DE2D65C0C"}}},
                    Place(false, 1),
                    Category("bulb", 2),
                    Person(false, {{"Person", true, 0, kParticipantRoleId}})},
                   {{"Summary", 0}, {"Complete", 1}, {"Reliability", 2}},
                   "year",
                   "thousand",
                   "century",
                   OVCalendarTypeAbsolute,
                   {"Summary", "Place", "Person"},
                   {"Image"},
                   kGenericTasks});
    // The same types, properties and columns as Fiction, but with a persistent Character, scales
    // from second to day, and a calendar that counts from a zero hour.
    all.push_back(
        {"Screenplay",
         "fa-film",
         "screenplay",
         "Create a timeline for screenplay authors to map out \"screen time\" rather than \"story time\"",
         "Hour-based Screenplay Template",
         {Place(true, 2), Character(true), Arc()},
         {{"Summary", 2}, {"Complete", 1}, {"Tension", 0}},
         "second",
         "day",
         "hour",
         OVCalendarTypeZeroHour,
         {"Tension", "Summary", "Location", "Participant"},
         {"Image"},
         {"screenplay_create_timeline", "screenplay_add_character", "screenplay_add_event",
          "screenplay_assign_character", "drag_event", "screenplay_group_by_character", "screenplay_divide_arcs"}});
    all.push_back(Basic("Basic", "fa-clock-o", "basic",
                        "Create a standard timeline with minimal preconfiguration for People and Categories",
                        "Basic Template", "hour", "century", "year", OVCalendarTypeAbsolute, kGenericTasks));
    all.push_back(Basic("Weekly", "fa-calendar", "weekly",
                        "Create a week-based timeline that counts in relative weeks (i.e. Week 2, Week 3)",
                        "Weekly Template", "minute", "year", "week", OVCalendarTypeFloatingWeek, kGenericTasks));
    all.push_back(Basic("Daily", "fa-sun-o", "daily",
                        "Create a day-based timeline that counts in relative days (i.e. Day 2, Day 3)",
                        "Daily Template", "second", "month", "day", OVCalendarTypeFloatingDay, kGenericTasks));
    // The null scales make MakeTemplateElement choose the integer range instead of a date range
    // with a calendar, and the empty task list leaves out Onboarding.
    all.push_back(Basic("Number Line", "fa-line-chart", "number",
                        "Create a numeric timeline that contains numbers along the x-axis instead of dates",
                        "Basic Template", nullptr, nullptr, nullptr, OVCalendarTypeAbsolute, {}));
    return all;
}

// Builds the roles first, because the finished vector is moved into the type. Role order follows
// the definition; the Guids are parsed from their text here.
std::unique_ptr<OVEntityType> MakeType(const TypeDefinition& definition)
{
    std::vector<std::unique_ptr<OVRole>> roles;
    for (const RoleDefinition& role : definition.roles) {
        roles.push_back(OVRole_Auto::Create(nullptr, false, false, role.multipleEvents, true, false, role.sortOrder,
                                            Guid(role.id), role.name, "circle text"));
    }
    return OVEntityType_Auto::Create(definition.persistent, definition.sortOrder, Guid(definition.id), definition.name,
                                     definition.icon, definition.color, std::move(roles));
}

// Called once for each template, so every file carries the same eight colors with the same
// identifiers.
std::vector<std::unique_ptr<OVNamedColor>> MakeColors()
{
    struct ColorRow {
        const char* name;
        const char* swatch;
        const char* id;
    };
    static const ColorRow kColors[] = {
        {"Red", "red", "44E7B42E-433B-48DD-B764-373996492C78"},
        {"Orange", "orange", "CA4B3375-38D6-47EA-8B87-0C3C6033AB14"},
        {"Yellow", "yellow", "285F53C9-8ADC-4F08-8158-E2699D4371B9"},
        {"Green", "apple", "D0DD5059-67ED-4881-A08F-D9A2476D7D8D"},
        {"Blue", "midBlue", "F99A37E7-8963-4EA2-8F34-C5DBB91DF03B"},
        {"Purple", "lightPurple", "5243FC84-26A5-4B32-BE06-FFD87EED326B"},
        {"Pink", "darkPink", "6427DCEF-7DCD-4DB8-8580-FE53739A9373"},
        {"Fuschia", "fuschia", "4F2A28BE-883E-4A2D-B6B1-5749D614992F"},
    };
    std::vector<std::unique_ptr<OVNamedColor>> colors;
    // Sort orders follow the rows and start at 1, unlike the month and weekday indexes below: Red
    // is 1 and the last row is 8. Inserting a row renumbers those after it.
    int32_t sortOrder = 1;
    for (const ColorRow& row : kColors) {
        colors.push_back(OVNamedColor_Auto::Create(sortOrder++, Guid(row.id), row.name, row.swatch));
    }
    return colors;
}

// Combines the template's sort order with the fixed row of that name, so a property has the same
// identifier, type and calculation mode in every file that has it. An unknown name gives null, and
// the caller does not test for it, so a new property needs its row here first.
std::unique_ptr<OVProperty> MakeProperty(const PropertyDefinition& definition)
{
    struct PropertyRow {
        const char* name;
        const char* id;
        const char* type;
        const char* calculationMode;
        bool fading;
    };
    // The type words must be ones OVPropertyType::Find knows, since its result is dereferenced
    // directly.
    static const PropertyRow kProperties[] = {
        {"Summary", "47672450-D415-4E2A-B6B2-769C7F216A90", "multitext", "default", false},
        {"Complete", "B496E829-6C14-4E85-A506-76A442F19708", "boolean", "default", true},
        {"Tension", "D12755B9-15F1-490B-B0E9-61AB82D30D80", "percentage", "weightedPercentage", false},
        {"Progress", "53F1B137-5093-45CD-AB50-57C065FEAF15", "percentage", "default", true},
        {"Reliability", "98FE6C98-7D65-428E-9E75-0091E6D81D75", "percentage", "default", false},
    };
    for (const PropertyRow& row : kProperties) {
        // One side is made a std::string so that the text is compared; two const char* would
        // compare addresses.
        if (std::string(row.name) == definition.name) {
            return OVProperty_Auto::Create(false, false, row.fading, definition.sortOrder, Guid(row.id), row.name,
                                           *OVPropertyType::Find(row.type), row.calculationMode, "tag", {});
        }
    }
    return nullptr;
}

// Builds the same twelve-month calendar for every dated template; only the display type differs.
// Each call makes new objects, because each range property gets a calendar of its own.
std::unique_ptr<OVCalendar> MakeCalendar(OVCalendarType displayType)
{
    constexpr int64_t kEraYears = 9007199254740992LL;  // 2^53
    std::vector<std::unique_ptr<OVEra>> eras;
    eras.push_back(OVEra_Auto::Create(0, kEraYears, true, false, "BC", "BC"));
    eras.push_back(OVEra_Auto::Create(1, kEraYears, false, true, "AD", "AD"));
    struct MonthRow {
        const char* name;
        int32_t normal;
        int32_t leap;
    };
    static const MonthRow kMonths[] = {{"January", 31, 31}, {"February", 28, 29}, {"March", 31, 31},
                                       {"April", 30, 30},   {"May", 31, 31},      {"June", 30, 30},
                                       {"July", 31, 31},    {"August", 31, 31},   {"September", 30, 30},
                                       {"October", 31, 31}, {"November", 30, 30}, {"December", 31, 31}};
    // Indexes start at 0, so January is 0 and December 11. The short name is the first three
    // letters: "September" gives "Sep", and "May" stays whole. Only February has a different
    // length in leap years.
    std::vector<std::unique_ptr<OVMonth>> months;
    int32_t index = 0;
    for (const MonthRow& row : kMonths) {
        const std::string name = row.name;
        months.push_back(OVMonth_Auto::Create(index++, row.normal, row.leap, name, name.substr(0, 3)));
    }
    static const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    // The counter is shared with the months and stands at 12 here; the reset makes Sunday 0 and
    // Saturday 6.
    index = 0;
    for (const char* weekday : kWeekdays) {
        const std::string name = weekday;
        weekdays.push_back(OVWeekday_Auto::Create(index++, name, name.substr(0, 3)));
    }
    // The vectors hold unique_ptrs and cannot be copied, so Create can only take them by
    // reference; they are not used again after this call.
    return OVCalendar_Auto::Create(displayType, 63460972800LL, 1, 24, OVDateFormatMedium, OVTimeFormat24Hour, true,
                                   "BC-AD Calendar", "", eras, months, weekdays);
}

// Makes an element called `name` around one array of the items, so {"Image", "Project"} becomes a
// column whose single child holds two texts in that order.
std::unique_ptr<XmlElement> Column(const char* name, const std::vector<std::string>& items)
{
    FLLibrary::FLData::Array texts;
    for (const std::string& item : items) {
        texts.emplace_back(item);
    }
    // The dictionary markup of the value layer, parsed back into elements so that the document
    // writer lays it out like the rest of the file.
    std::string markup = FLLibrary::FLData(std::move(texts)).ToMarkup();
    OVDocumentError error;
    std::unique_ptr<XmlElement> array = XmlDocument::ParseFragment(markup, error);
    std::unique_ptr<XmlElement> column = XmlElement::Create(name);
    // A fragment that does not parse gives null, and the column is then written without children
    // rather than failing the run.
    if (array) {
        column->AddChild(std::move(array));
    }
    return column;
}

// Works in two stages: the definition is turned into a real OVTemplate and written by ToXml, then
// the resulting elements are adjusted and extended with the parts the model does not hold. The
// adjustments must come after ToXml, because they work on its output.
std::unique_ptr<XmlElement> MakeTemplateElement(const StandardTemplate& standard)
{
    std::vector<std::unique_ptr<OVEntityType>> types;
    for (const TypeDefinition& type : standard.types) {
        types.push_back(MakeType(type));
    }
    std::vector<std::unique_ptr<OVProperty>> properties;
    for (const PropertyDefinition& property : standard.properties) {
        properties.push_back(MakeProperty(property));
    }
    std::vector<std::unique_ptr<OVRangeProperty>> rangeProperties;
    // A minimum scale selects a date range with a calendar; without one the template gets the
    // numeric range, which has none. Either way there is exactly one range property.
    if (standard.minUnitScale) {
        // release() gives up ownership, so nothing in this function deletes the calendar once it
        // has been passed on.
        rangeProperties.push_back(OVDateRangeProperty_Auto::Create(
            false, 0, Guid("B327CAD3-1CE1-475E-8F7A-C709D294EF2E"), "Date", standard.minUnitScale,
            standard.maxUnitScale, standard.defaultUnitScale, MakeCalendar(standard.displayType).release()));
    } else {
        rangeProperties.push_back(OVIntegerRangeProperty_Auto::Create(
            false, 0, Guid("077E10B2-0EF4-4DA5-8F8E-CD4908E55DB5"), "Range", 0.025, 2500000.0, 0.1));
    }
    std::unique_ptr<OVTemplate> made = OVTemplate_Auto::Create(standard.name, "", std::move(types), MakeColors(),
                                                               std::move(properties), std::move(rangeProperties));
    std::unique_ptr<XmlElement> element = made->ToXml("");

    // The writer lists entity types in Guid order; the files list them in the order above.
    XmlElement* typeList = element->FindChild("Types");
    // Each element is taken out of the list and held here until SetChildren puts them back. For
    // Fiction the result is Place, Character, Arc, whatever order their Guids gave.
    std::vector<std::unique_ptr<XmlElement>> ordered;
    for (const TypeDefinition& type : standard.types) {
        for (XmlElement* child : typeList->FindChildren("Type")) {
            const XmlElement* name = child->FindChild("Name");
            if (name && name->GetText() == type.name) {
                ordered.push_back(typeList->RemoveChild(child));
                // Leaves the inner loop as soon as a child is removed, so the search never goes on
                // past a list that has just changed; the next type starts with a fresh
                // FindChildren.
                break;
            }
        }
    }
    typeList->SetChildren(std::move(ordered));

    // The standard files have always carried this odd value; it reads as true.
    for (XmlElement* range : element->FindChild("RangeProperties")->FindChildren("RangeProperty")) {
        // Only a date range has a calendar to adjust; the number line's range is passed over.
        if (XmlElement* calendar = range->FindChild("Calendar")) {
            calendar->FindChild("DateFormatIncludeDayName")->SetText("24");
        }
    }

    // Added after everything ToXml wrote, so DefaultLayout and then Onboarding come last in the
    // file. The returned pointer is only borrowed; the element owns its children.
    XmlElement* layout = element->AddChild("DefaultLayout");
    layout->AddChild(Column("LeftColumn", standard.leftColumn));
    layout->AddChild(Column("RightColumn", standard.rightColumn));
    if (!standard.onboarding.empty()) {
        XmlElement* onboarding = element->AddChild("Onboarding");
        for (const std::string& task : standard.onboarding) {
            onboarding->AddChild("Task", task);
        }
    }
    return element;
}

// Put together by hand to fix the key order, the tabs and the line breaks. The values go through
// valueToQuotedString, which escapes the quotation marks in the Screenplay description.
std::string IndexText(const std::vector<StandardTemplate>& all)
{
    std::string text = "[\n";
    for (size_t i = 0; i < all.size(); ++i) {
        const StandardTemplate& standard = all[i];
        text += "\t{\n";
        text += "\t\t\"name\": " + Json::valueToQuotedString(standard.title) + ",\n";
        text += "\t\t\"icon\": " + Json::valueToQuotedString(standard.icon) + ",\n";
        text += "\t\t\"image\": " + Json::valueToQuotedString(standard.image) + ",\n";
        text += "\t\t\"description\": " + Json::valueToQuotedString(standard.description) + "\n";
        // JSON allows no comma after the last entry: of nine entries, those at 0 to 7 end with
        // "}," and the one at 8 with "}".
        text += i + 1 < all.size() ? "\t},\n" : "\t}\n";
    }
    text += "]\n";
    return text;
}

}  // namespace

// Returns 0 on success, 1 when a file cannot be written and 2 for wrong usage. It stops at the
// first failure, and files already written stay in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const std::vector<StandardTemplate> all = StandardTemplates();
    for (const StandardTemplate& standard : all) {
        const XmlDocument document(MakeTemplateElement(standard));
        OVDocumentError error;
        // The title is used unchanged, spaces included, so "Number Line" is written to "Number
        // Line.xml".
        const std::string path = (folder / (std::string(standard.title) + ".xml")).string();
        if (!document.WriteFile(path, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message.c_str());
            return 1;
        }
    }
    // Written last, so a run that fails on a template leaves an existing index as it was.
    const std::string indexPath = (folder / "Templates.json").string();
    if (!WriteFileAtomically(indexPath, IndexText(all))) {
        std::fprintf(stderr, "%s: could not be written\n", indexPath.c_str());
        return 1;
    }
    return 0;
}
