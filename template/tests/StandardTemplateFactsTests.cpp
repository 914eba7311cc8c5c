// Every fact the description of the standard templates lists, from a table typed by hand
// (fixtures/standard_template_facts.json, shaped like that description rather than like the
// generator's input), checked against the checked-in files as the program reads them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVTemplate.h"
#include "template/tests/TemplateTestSupport.h"

namespace {

// Both forms are kept because some facts are checked on the XML elements and others on the objects
// made from them.
struct Loaded {
    std::unique_ptr<XmlDocument> document;
    std::unique_ptr<OVTemplate> made;
};

Loaded Load(const std::string& title)
{
    Loaded loaded;
    OVDocumentError error;
    loaded.document = XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/" + title + ".xml", error);
    // When the file can't be read, `made` stays null as well, so a set `made` implies a set
    // `document`.
    if (loaded.document) {
        loaded.made = OVTemplate::FromXml(*loaded.document->GetRoot(), nullptr, 2, error);
    }
    // GoogleTest's ASSERT macros need a function returning void, so this check only records the
    // failure. The caller must test `made` before using it.
    EXPECT_EQ(error.code, 0) << title << ": " << error.message;
    return loaded;
}

const Json::Value& Facts()
{
    // The table is parsed at the first call and then shared by every test case. It must stay
    // const: on a const Json::Value, operator[] gives a null value for a missing key, where the
    // non-const one would insert the key.
    static const Json::Value facts = TemplateTest::ParseJson(TemplateTest::ReadFixture("standard_template_facts.json"));
    return facts;
}

// A null value iterates as empty, so a title with no entry in the table gives an empty list.
std::vector<std::string> TextsOf(const Json::Value& array)
{
    std::vector<std::string> texts;
    for (const Json::Value& text : array) {
        texts.push_back(text.asString());
    }
    return texts;
}

std::vector<std::string> ColumnTexts(const XmlElement& layout, const char* column)
{
    std::vector<std::string> texts;
    const XmlElement* element = layout.FindChild(column);
    // A missing column reads as an empty list, the same as one the facts list with no entries.
    if (!element) {
        return texts;
    }
    const FLLibrary::FLData array = FLLibrary::FLData::FromArrayMarkup(*element);
    for (const FLLibrary::FLData& item : array.ArrayRef()) {
        // A wrong type is recorded without stopping, so the item's value still takes its place in
        // the list and the comparison that follows stays aligned.
        EXPECT_EQ(item.GetType(), "string");
        texts.push_back(item.GetValue());
    }
    return texts;
}

// The parameter is the title, which serves both as the file name without ".xml" and as the key
// into the per-template parts of the facts.
class StandardTemplateFacts : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(StandardTemplateFacts, FileHoldsEveryListedFact)
{
    const std::string title = GetParam();
    const Json::Value& facts = Facts();
    Loaded loaded = Load(title);
    // Stops here if loading failed, because both the template and the document are dereferenced
    // next.
    ASSERT_TRUE(loaded.made);
    const OVTemplate& made = *loaded.made;
    const XmlElement& root = *loaded.document->GetRoot();

    // The name inside a file need not be its title, so it is looked up: the file "Number Line"
    // holds the name "Basic Template".
    EXPECT_EQ(made.GetName(), facts["names"][title].asString());

    // Top-level elements, in order; no skin or font size.
    std::vector<std::string> order = TextsOf(facts["elementOrder"]);
    // The listed order ends with the onboarding element, which a file without tasks leaves out.
    // The last name is then dropped, so a list of eight names would be compared as seven.
    if (facts["onboarding"][title].empty()) {
        order.pop_back();
    }
    std::vector<std::string> children;
    for (const auto& child : root.GetChildren()) {
        children.push_back(child->GetName());
    }
    EXPECT_EQ(children, order);

    // Colours.
    ASSERT_EQ(made.GetColors().size(), facts["colors"].size());
    for (const Json::Value& row : facts["colors"]) {
        SCOPED_TRACE(row[0].asString());
        const OVNamedColor* color = made.GetColor(Guid(row[3].asString()));
        ASSERT_TRUE(color);
        EXPECT_EQ(color->GetName(), row[0].asString());
        EXPECT_EQ(color->GetColor(), row[1].asString());
        EXPECT_EQ(color->GetSortOrder(), row[2].asInt());
    }

    // Entity types and roles.
    size_t typeCount = 0;
    for (const Json::Value& row : facts["entityTypes"]) {
        // The table covers the types of all the templates. "usedIn" has a member for each title
        // that uses the type, holding its persistent flag and sort order: [1, 3] under "Legal"
        // asks for a persistent type with sort order 3 there.
        if (!row["usedIn"].isMember(title)) {
            continue;
        }
        // Counts the rows that apply to this title, to be compared with the template's own count
        // after the loop. Without that, an extra type in the file would go unnoticed.
        ++typeCount;
        SCOPED_TRACE(row["name"].asString());
        const OVEntityType* type = made.GetType(Guid(row["guid"].asString()));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->GetName(), row["name"].asString());
        EXPECT_EQ(type->GetIcon(), row["icon"].asString());
        EXPECT_EQ(type->GetColor(), row["color"].asString());
        EXPECT_EQ(type->GetPersistent(), row["usedIn"][title][0].asInt() == 1);
        EXPECT_EQ(type->GetSortOrder(), row["usedIn"][title][1].asInt());
        // A fatal check, since the roles are then found by guid and an extra one would not be met
        // in the loop. A role row holds the name, the flag for several per event, the sort order
        // and the guid.
        ASSERT_EQ(type->GetRoles().size(), row["roles"].size());
        for (const Json::Value& roleRow : row["roles"]) {
            SCOPED_TRACE(roleRow[0].asString());
            const OVRole* role = type->GetRole(Guid(roleRow[3].asString()));
            ASSERT_TRUE(role);
            EXPECT_EQ(role->GetName(), roleRow[0].asString());
            EXPECT_EQ(role->GetAllowsMultipleForEvent(), roleRow[1].asInt() == 1);
            EXPECT_EQ(role->GetSortOrder(), roleRow[2].asInt());
            // From here on the values are the same for every role, so they are written out instead
            // of being read from the table.
            EXPECT_EQ(role->GetIcon(), "circle text");
            EXPECT_FALSE(role->GetMandatoryForEvent());
            EXPECT_FALSE(role->GetMandatoryForEntity());
            EXPECT_TRUE(role->GetAllowsMultipleForEntity());
            EXPECT_FALSE(role->GetAllowsPercentAllocated());
            // Compares addresses: the role must point back to the very type object that holds it,
            // not to an equal one.
            EXPECT_EQ(role->GetType(), type);
        }
    }
    EXPECT_EQ(made.GetTypes().size(), typeCount);
    std::vector<std::string> typeOrder;
    // The order of the types is taken from the elements, because GetTypes() gives them by id and
    // says nothing about their place in the file.
    for (const XmlElement* type : root.FindChild("Types")->FindChildren("Type")) {
        typeOrder.push_back(type->FindChild("Name")->GetText());
    }
    EXPECT_EQ(typeOrder, TextsOf(facts["typeOrder"][title]));

    // Properties.
    size_t propertyCount = 0;
    for (const Json::Value& row : facts["properties"]) {
        // A property the table does not list for this title must be absent, not merely skipped.
        // The count after the loop catches those whose guid the table doesn't have at all.
        if (!row["sortOrders"].isMember(title)) {
            EXPECT_EQ(made.GetProperty(Guid(row["guid"].asString())), nullptr) << row["name"].asString();
            continue;
        }
        ++propertyCount;
        SCOPED_TRACE(row["name"].asString());
        const OVProperty* property = made.GetProperty(Guid(row["guid"].asString()));
        ASSERT_TRUE(property);
        EXPECT_EQ(property->GetName(), row["name"].asString());
        // The type is compared by its keyword, the text form the table uses.
        EXPECT_EQ(property->GetType().keyWord, row["type"].asString());
        EXPECT_EQ(property->GetCalculationMode(), row["calculationMode"].asString());
        EXPECT_EQ(property->GetUseForFadingEvents(), row["fading"].asInt() == 1);
        EXPECT_EQ(property->GetSortOrder(), row["sortOrders"][title].asInt());
        EXPECT_EQ(property->GetIcon(), "tag");
        // These values hold for every property of every template, so the table has no columns for
        // them.
        EXPECT_FALSE(property->GetCalculateFromChildren());
        EXPECT_FALSE(property->GetIsMandatory());
        EXPECT_TRUE(property->GetOptionsList().empty());
    }
    EXPECT_EQ(made.GetProperties().size(), propertyCount);

    // The range property.
    ASSERT_EQ(made.GetRangeProperties().size(), 1u);
    const OVRangeProperty* range = made.GetDefaultRangeProperty();
    const XmlElement* rangeElement = root.FindChild("RangeProperties")->FindChild("RangeProperty");
    ASSERT_TRUE(rangeElement);
    EXPECT_EQ(range->GetSortOrder(), 0);
    // Being listed under "dateScales" decides which kind of axis is expected. Any other title
    // takes the integer branch, which accepts only the one template named there, so a title
    // forgotten in the table fails instead of passing unchecked.
    if (facts["dateScales"].isMember(title)) {
        const Json::Value& scales = facts["dateScales"][title];
        // The cast gives null for any other kind of range property, so it also checks the kind.
        const auto* date = dynamic_cast<const OVDateRangeProperty*>(range);
        ASSERT_TRUE(date);
        EXPECT_EQ(date->GetId(), Guid(facts["dateRange"]["guid"].asString()));
        EXPECT_EQ(date->GetName(), facts["dateRange"]["name"].asString());
        EXPECT_FALSE(date->GetIsMandatory());
        // The qualified names call the base class's getters directly, whatever the derived class
        // declares under the same names, so that the unit words can be compared as text. The
        // scales row holds the minimum, maximum and default unit, then the display type.
        EXPECT_EQ(date->OVDateRangeProperty_Auto::GetMinUnitScale(), scales[0].asString());
        EXPECT_EQ(date->OVDateRangeProperty_Auto::GetMaxUnitScale(), scales[1].asString());
        EXPECT_EQ(date->OVDateRangeProperty_Auto::GetDefaultUnitScale(), scales[2].asString());

        // Calendar texts as the file has them (the day-name flag's "24" reads back as true).
        const Json::Value& calendarFacts = facts["calendar"];
        const XmlElement* calendarElement = rangeElement->FindChild("Calendar");
        ASSERT_TRUE(calendarElement);
        EXPECT_EQ(calendarElement->FindChild("DisplayType")->GetText(), scales[3].asString());
        for (const char* key : {"Name", "Notes", "WeekdayIndexAtZero", "HoursInDay", "ZeroDateTimestamp", "DateFormat",
                                "TimeFormat", "DateFormatIncludeDayName"}) {
            // Fatal, because the next line dereferences the same child.
            ASSERT_TRUE(calendarElement->FindChild(key)) << key;
            EXPECT_EQ(calendarElement->FindChild(key)->GetText(), calendarFacts[key].asString()) << key;
        }
        const OVCalendar* calendar = date->GetCalendar();
        ASSERT_TRUE(calendar);
        EXPECT_TRUE(calendar->GetDateFormatIncludeDayName());
        EXPECT_EQ(calendar->GetName(), "BC-AD Calendar");
        // The sizes are made equal before the loop so that one index is valid in both lists. The
        // same holds for months and weekdays below.
        ASSERT_EQ(calendar->GetEras().size(), calendarFacts["eras"].size());
        for (Json::ArrayIndex i = 0; i < calendarFacts["eras"].size(); ++i) {
            const Json::Value& row = calendarFacts["eras"][i];
            const OVEra* era = calendar->GetEraAt(i);
            EXPECT_EQ(era->GetName(), row[0].asString());
            EXPECT_EQ(era->GetShortName(), row[1].asString());
            // An era's index comes from the table, unlike those of months and weekdays, which must
            // equal their position counted from 0.
            EXPECT_EQ(era->GetIndex(), row[2].asInt());
            // Durations are read as 64-bit numbers, so a long era is not cut to the range of an
            // int.
            EXPECT_EQ(era->GetDuration(), row[3].asInt64());
            EXPECT_EQ(era->GetIsBackwards(), row[4].asInt() == 1);
            EXPECT_EQ(era->GetHasLeapYears(), row[5].asInt() == 1);
        }
        ASSERT_EQ(calendar->GetMonths().size(), calendarFacts["months"].size());
        for (Json::ArrayIndex i = 0; i < calendarFacts["months"].size(); ++i) {
            const Json::Value& row = calendarFacts["months"][i];
            const OVMonth* month = calendar->GetMonthAt(i);
            EXPECT_EQ(month->GetName(), row[0].asString());
            EXPECT_EQ(month->GetShortName(), row[1].asString());
            EXPECT_EQ(month->GetIndex(), static_cast<int32_t>(i));
            // The last two columns are the lengths in a normal and in a leap year: a row ending in
            // 28, 29 asks for 28 and 29 days.
            EXPECT_EQ(month->GetDurationInNormalYear(), row[2].asInt());
            EXPECT_EQ(month->GetDurationInLeapYear(), row[3].asInt());
        }
        ASSERT_EQ(calendar->GetWeekdays().size(), calendarFacts["weekdays"].size());
        for (Json::ArrayIndex i = 0; i < calendarFacts["weekdays"].size(); ++i) {
            const OVWeekday* weekday = calendar->GetWeekdayAt(i);
            EXPECT_EQ(weekday->GetName(), calendarFacts["weekdays"][i][0].asString());
            EXPECT_EQ(weekday->GetShortName(), calendarFacts["weekdays"][i][1].asString());
            EXPECT_EQ(weekday->GetIndex(), static_cast<int32_t>(i));
        }
    } else {
        const Json::Value& integer = facts["integerRange"];
        // The table describes a single integer template, so this ties the branch to that title.
        EXPECT_EQ(integer["template"].asString(), title);
        EXPECT_EQ(range->GetType(), "integer");
        EXPECT_EQ(range->GetId(), Guid(integer["guid"].asString()));
        EXPECT_EQ(range->GetName(), integer["name"].asString());
        const char* const keys[] = {"MinUnitScale", "MaxUnitScale", "DefaultUnitScale"};
        for (int i = 0; i < 3; ++i) {
            // The scales are compared as the file's text, so a change in how the digits are
            // written fails even where the number stays the same.
            EXPECT_EQ(rangeElement->FindChild(keys[i])->GetText(), integer["texts"][i].asString()) << keys[i];
        }
        EXPECT_EQ(rangeElement->FindChild("IsMandatory")->GetText(), "0");
    }

    // Layout columns, read from the file (the template reader skips them), and onboarding.
    const XmlElement* layout = root.FindChild("DefaultLayout");
    ASSERT_TRUE(layout);
    // A title's layout entry is a pair, the left column first and the right one second. Order
    // within a column counts.
    EXPECT_EQ(ColumnTexts(*layout, "LeftColumn"), TextsOf(facts["layouts"][title][0]));
    EXPECT_EQ(ColumnTexts(*layout, "RightColumn"), TextsOf(facts["layouts"][title][1]));
    EXPECT_EQ(made.GetOnboardingTasks(), TextsOf(facts["onboarding"][title]));
}

INSTANTIATE_TEST_SUITE_P(Standard, StandardTemplateFacts,
                         testing::Values("Fiction", "Project Management", "Legal", "Historical", "Screenplay", "Basic",
                                         "Weekly", "Daily", "Number Line"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // GoogleTest allows no spaces in a test name, so "Project Management"
                             // runs as "ProjectManagement". Only the shown name changes;
                             // GetParam() still gives the title with its space, as the file name
                             // and the table keys need it.
                             std::erase(name, ' ');
                             return name;
                         });
