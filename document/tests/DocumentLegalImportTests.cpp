// The legal case import: the template check, and rows that create events once and update them
// on the next import, matched by their "MF_LINK".

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/tests/CommandTestDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "document/tests/SharedIds.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// These ids are looked up in the template loaded from legal_template.xml, so a change to an id
// there has to be repeated here.
const Guid kDisputed("9B000000-0000-4000-8000-000000000001");
const Guid kPercent("9B000000-0000-4000-8000-000000000002");
const Guid kDatesAre("9B000000-0000-4000-8000-000000000003");
const Guid kIssueRole("7E000000-0000-4000-8000-0000000000A1");
const Guid kIssueType("7E000000-0000-4000-8000-000000000001");
const Guid kRelevanceRole("7E000000-0000-4000-8000-0000000000A2");

// Fifteen columns, so a row for this header needs fourteen commas, even when most of its fields
// are empty.
const std::string kLegalHeader =
    "MF_LINK,AF_DESCRIPTION_T,AF_FROM_DATE_D,AF_FROM_TIME_D,AF_TO_DATE_D,AF_TO_TIME_D,AF_COLOUR_T,"
    "AF_DISPUTED_BY_K,AF_COMPLETENESS_OF_ARGUMENT_N,AF_CHRONO_DATES_EXACT_K,AF_ISSUES_K,AF_RELEVANCE_K,"
    "AF_IMPACT_ASSESSMENT_K,AF_STATUS_K,AF_IMPACTED_PARTY_K\r\n";

// A document made from the legal template, with a temporary folder of its own for the CSV files.
// The helpers turn model objects into plain texts and sets, so the tests can compare them
// directly.
struct LegalDocument {
    explicit LegalDocument(const std::string& templateText = Template())
    {
        InstallTestPlatform();
        OVDocumentError error;
        // GoogleTest's ASSERT macros can't be used in a constructor, so a failed load is only
        // recorded and construction goes on. That is why the timeline and the date property are
        // checked for null below.
        EXPECT_TRUE(document.NewFromTemplate(templateText, error)) << error.message;
        if (document.GetTimeline() != nullptr) {
            OVRangeProperty* date = document.GetTimeline()->GetMetaTemplate()->GetRangeProperty(SharedIds::kDate);
            if (date != nullptr) {
                document.GetViewModel()->RefreshScrollPosition(date);
            }
        }
        document.FlushEventGroup();
        // mkdtemp replaces the six X characters in the buffer itself, so it needs a writable
        // string. If it fails, folder stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvel-legal-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~LegalDocument()
    {
        // The overload with an error code is used so that a failed removal doesn't throw from the
        // destructor, which would end the whole test run.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static std::string Template() { return CommandTest::ReadText(CommandTest::Fixture("legal_template.xml")); }
    // Imports the rows (after the header) and returns what was printed.
    std::string Import(const std::string& rows, const std::string& header = kLegalHeader)
    {
        const std::string path = folder + "/case.csv";
        // Binary mode keeps the "\r\n" line ends as written. The stream is a temporary, so the
        // file is closed at the end of this statement, before the import opens it. A second import
        // in the same test overwrites the file of the first.
        std::ofstream(path, std::ios::binary) << header << rows;
        testing::internal::CaptureStdout();
        document.ImportMasterFile(path);
        document.FlushEventGroup();
        return testing::internal::GetCapturedStdout();
    }
    OVTimeline& Timeline() { return *document.GetTimeline(); }
    OVTemplate& Meta() { return *Timeline().GetMetaTemplate(); }
    // Titles are not unique, since importing rows without a link twice gives two events per title,
    // so this returns all matches.
    std::vector<const OVEvent*> ByTitle(const std::string& title)
    {
        std::vector<const OVEvent*> found;
        for (const auto& [id, event] : Timeline().GetEvents()) {
            if (event->GetTitle() == title) {
                found.push_back(event);
            }
        }
        return found;
    }
    // Records a failure unless exactly one event has the title, but doesn't stop the test. The
    // result is null when there is none, and the first match when there are several.
    const OVEvent* One(const std::string& title)
    {
        const auto found = ByTitle(title);
        EXPECT_EQ(found.size(), 1u) << title;
        return found.empty() ? nullptr : found.front();
    }
    std::string Value(const OVEvent* event, const Guid& property)
    {
        const OVValue* value = event->GetValue(property);
        return value ? Meta().GetProperty(property)->DisplayValue(value->GetValue()).ValueRef() : "<none>";
    }
    // Collects the names of the entities tied to the event by the given role. A set makes the
    // comparison independent of the order of relationships, but it also hides a duplicate.
    std::set<std::string> Related(const OVEvent* event, const Guid& role)
    {
        std::set<std::string> names;
        for (const OVRelationship* relationship : event->GetRelationshipsWithRole(Meta().GetRoleById(role))) {
            names.insert(relationship->GetEntity()->GetName());
        }
        return names;
    }
    // The pattern stops at minutes, so a difference in seconds would not show in the comparisons.
    std::string Format(const OVRangePosition& position)
    {
        return Meta().GetRangeProperty(SharedIds::kDate)->FormatPositionWithPattern(position, "%Y-%m-%d %H:%M");
    }
    std::string Start(const OVEvent* event) { return Format(*event->GetRangeValue(SharedIds::kDate)->GetPosition()); }
    std::string End(const OVEvent* event) { return Format(*event->GetRangeValue(SharedIds::kDate)->GetEndPosition()); }
    size_t Selected() { return document.GetViewModel()->GetSelectedEventIds().size(); }

    // Members are destroyed in reverse order, so the preferences declared here outlive the
    // document.
    TestPreferences preferences;
    RecordingDocument document;
    std::string folder;
};

// Changes one detail of the legal template at a time and expects the check to refuse the result.
TEST(DocumentLegalImport, TemplateCheckNeedsEveryRequirement)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    // The snippets for roles and types start with the end of the GUID, because the name alone
    // might occur elsewhere. They include the line break and tabs, so they depend on the layout of
    // the fixture file.
    const Case kCases[] = {
        {"calendar not absolute", "<DisplayType>Absolute</DisplayType>", "<DisplayType>Floating Day</DisplayType>"},
        {"a month of another length", "<DurationInNormalYear>28</DurationInNormalYear>",
         "<DurationInNormalYear>30</DurationInNormalYear>"},
        {"disputed property missing", "<Name>Disputed by who</Name>", "<Name>Disputed</Name>"},
        {"disputed property of another type", "<Type>multitext</Type>", "<Type>text</Type>"},
        {"percentage property missing", "<Name>%age</Name>", "<Name>age</Name>"},
        {"percentage property of another type", "<Type>percentage</Type>", "<Type>decimal</Type>"},
        {"list property missing", "<Name>Event dates are...</Name>", "<Name>Event dates</Name>"},
        {"list property of another type", "<Type>list</Type>", "<Type>text</Type>"},
        {"Issue role renamed", "A1</GUID>\n\t\t\t\t\t<Name>Issue</Name>", "A1</GUID>\n\t\t\t\t\t<Name>Issues</Name>"},
        {"Relevance role renamed", "A2</GUID>\n\t\t\t\t\t<Name>Relevance</Name>",
         "A2</GUID>\n\t\t\t\t\t<Name>Relevant</Name>"},
        {"Impact Assessment role renamed", "A3</GUID>\n\t\t\t\t\t<Name>Impact Assessment</Name>",
         "A3</GUID>\n\t\t\t\t\t<Name>Impact</Name>"},
        {"Status-type role renamed", "A4</GUID>\n\t\t\t\t\t<Name>Status-type</Name>",
         "A4</GUID>\n\t\t\t\t\t<Name>Status</Name>"},
        {"Impacted Party type renamed", "05</GUID>\n\t\t\t<Name>Impacted Party</Name>",
         "05</GUID>\n\t\t\t<Name>Party</Name>"},
    };
    LegalDocument whole;
    // The unchanged template has to pass first; otherwise the refusals below would prove nothing
    // about the single change made in each case.
    EXPECT_TRUE(whole.document.IsMasterFileTemplate());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string text = LegalDocument::Template();
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        // The snippet must occur exactly once, or the replacement could change a different element
        // from the one the case names.
        ASSERT_EQ(text.find(c.from, at + 1), std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        // The constructor also expects the changed template to load, so a refusal comes from the
        // check and not from a broken document.
        LegalDocument changed(text);
        EXPECT_FALSE(changed.document.IsMasterFileTemplate());
    }
    // A default axis of integers.
    LegalDocument integers(CommandTest::ReadText(CommandTest::Fixture("commands_template.xml")));
    EXPECT_FALSE(integers.document.IsMasterFileTemplate());
}

// Only the first four rows make events. The fifth has neither link nor title and the sixth has no
// date, so both are skipped. "High" must appear as a relevance in the first row before the second
// row lists it as an issue.
const std::string kRows =
    "case/1,Signed,2020-01-02,10:00,2020-01-03,12:00,Blue,Ann;Bob,0.75,Exact,a ; b,High,,,\r\n"
    "case/2,Met,2020-02-01,,2020-01-01,,Nope,,1,Approximate,High,,,,\r\n"
    "case/3,Bad number,2020-03-01,,,,,,abc,,,,,,\r\n"
    "case/4,No number,2020-03-02,,,,,,,,,,,,\r\n"
    ",,2020-03-03,,,,,,,,,,,,\r\n"
    "case/6,No date,,,,,,,,,,,,,\r\n";

TEST(DocumentLegalImport, RowsCreateEventsOnceAndUpdateThemLater)
{
    LegalDocument d;
    const std::string printed = d.Import(kRows);
    ASSERT_EQ(d.Timeline().GetEvents().size(), 4u);
    // The import leaves the events it created selected.
    EXPECT_EQ(d.Selected(), 4u);

    const OVEvent* signed_ = d.One("Signed");
    EXPECT_EQ(d.Start(signed_), "2020-01-02 10:00");
    EXPECT_EQ(d.End(signed_), "2020-01-03 12:00");
    EXPECT_EQ(signed_->GetColor()->GetName(), "Blue");
    // Semicolons in the field become line breaks in the multitext value.
    EXPECT_EQ(d.Value(signed_, kDisputed), "Ann\nBob");
    // The file gives completeness as a fraction and the property holds a percentage: 0.75 becomes
    // 75.
    EXPECT_EQ(d.Value(signed_, kPercent), "75.000000");
    EXPECT_EQ(d.Value(signed_, kDatesAre), "Exact");
    // "a ; b" is split at the semicolon and the spaces around the names are dropped.
    EXPECT_EQ(d.Related(signed_, kIssueRole), (std::set<std::string>{"a", "b"}));
    for (const std::string name : {"a", "b"}) {
        ASSERT_NE(d.Timeline().FindEntityByName(name), nullptr);
        // The import created these two entities itself, so their type has to follow from the
        // column they came from.
        EXPECT_EQ(d.Timeline().FindEntityByName(name)->GetEntityType()->GetId(), kIssueType);
    }
    ASSERT_EQ(signed_->GetExternalLinks().size(), 1u);
    // The link text is kept as the title of an external link on the event, and a later import
    // finds the event by it.
    EXPECT_EQ(signed_->GetExternalLinks()[0]->GetTitle(), "case/1");

    // An end before the start and an unknown colour.
    const OVEvent* met = d.One("Met");
    // The row ends on 2020-01-01 but starts on 2020-02-01, so the event gets no length and keeps
    // its start.
    EXPECT_EQ(d.End(met), d.Start(met));
    // "Nope" names no colour of the template, so the first colour is used.
    EXPECT_EQ(met->GetColor(), d.Meta().GetFirstColor());
    EXPECT_EQ(d.Value(met, kPercent), "100.000000");
    // "High" is a Relevance entity: no Issue relationship, and a line saying so.
    EXPECT_TRUE(d.Related(met, kIssueRole).empty());
    // The first row made "High" a Relevance entity. The name is then taken by another type when
    // the second row asks for it as an issue, so that row gets a printed message instead of a
    // relationship.
    EXPECT_EQ(d.Related(signed_, kRelevanceRole), std::set<std::string>{"High"});
    EXPECT_NE(printed.find("Could not add entity/relationship High for type Issue\n"), std::string::npos) << printed;
    // "abc" and an empty field both leave the event without a value, rather than with a zero.
    EXPECT_EQ(d.Value(d.One("Bad number"), kPercent), "<none>");
    EXPECT_EQ(d.Value(d.One("No number"), kPercent), "<none>");

    // The same file again: nothing new, nothing changed, the selection empties.
    const std::string before = d.Timeline().ToJson("").toStyledString();
    d.Import(kRows);
    EXPECT_EQ(d.Timeline().GetEvents().size(), 4u);
    // Only newly created events are selected, and this import creates none.
    EXPECT_EQ(d.Selected(), 0u);
    // Comparing the serialised timeline catches a change in any part that is written out, not just
    // in the fields checked above.
    EXPECT_EQ(d.Timeline().ToJson("").toStyledString(), before);

    // A later export: new texts and dates; an emptied issues list drops the Issue entities; a
    // completeness that is no number keeps the value.
    d.Import(
        "case/1,Signed again,2020-01-05,,2020-01-06,,Green,,0.5,Exact,,,,,\r\n"
        "case/2,Met,2020-02-01,,,,,,abc,,,,,,\r\n"
        "case/7,Added,2021-01-01,,,,,,,,,,,,\r\n");
    EXPECT_EQ(d.Timeline().GetEvents().size(), 5u);
    // Two rows update existing events and only "case/7" is new, so one event is selected.
    EXPECT_EQ(d.Selected(), 1u);
    const OVEvent* again = d.One("Signed again");
    // The same object is updated in place: "case/1" identifies it although its title changed.
    EXPECT_EQ(again, signed_);
    // The row has a date but no time, which puts the start at midnight.
    EXPECT_EQ(d.Start(again), "2020-01-05 00:00");
    EXPECT_EQ(again->GetColor()->GetName(), "Green");
    EXPECT_TRUE(d.Related(again, kIssueRole).empty());
    EXPECT_EQ(d.Value(again, kPercent), "50.000000");
    EXPECT_EQ(d.Value(again, kDisputed), "");
    EXPECT_EQ(d.Value(d.One("Met"), kPercent), "100.000000");
    // Updating the event must not attach its link a second time.
    EXPECT_EQ(again->GetExternalLinks().size(), 1u);

    // One import is one undo step.
    d.document.Undo();
    EXPECT_EQ(d.Timeline().GetEvents().size(), 4u);
    // The old title and colour return together with the removal of "case/7", so updates and
    // additions share the one step.
    EXPECT_EQ(d.One("Signed")->GetColor()->GetName(), "Blue");
}

// Rows without a link identify nothing: a second import adds three events again and leaves the
// first three as they were, rather than writing all three rows over one event.
TEST(DocumentLegalImport, RowsWithoutLinkAreAlwaysNew)
{
    LegalDocument d;
    const std::string rows =
        ",First,2020-01-01,,,,,,,,,,,,\r\n"
        ",Second,2020-01-02,,,,,,,,,,,,\r\n"
        ",Third,2020-01-03,,,,,,,,,,,,\r\n";
    d.Import(rows);
    ASSERT_EQ(d.Timeline().GetEvents().size(), 3u);
    // Keeps title and start by id, because after the second import the titles alone no longer tell
    // old events from new ones.
    std::map<Guid, std::string> first;
    for (const auto& [id, event] : d.Timeline().GetEvents()) {
        first[id] = event->GetTitle() + " " + d.Start(event);
    }
    d.Import(rows);
    EXPECT_EQ(d.Timeline().GetEvents().size(), 6u);
    // Unlike a repeated import of linked rows, this one creates three events and so selects three.
    EXPECT_EQ(d.Selected(), 3u);
    for (const std::string title : {"First", "Second", "Third"}) {
        EXPECT_EQ(d.ByTitle(title).size(), 2u) << title;
    }
    for (const auto& [id, was] : first) {
        // Looking up by the remembered id shows that the original event is still there and wasn't
        // overwritten by a row of the second import.
        const OVEvent* event = d.Timeline().GetEvent(id);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetTitle() + " " + d.Start(event), was);
    }
}

TEST(DocumentLegalImport, FieldsBecomeValuesAndRelationships)
{
    LegalDocument d;
    // No "AF_TO_DATE_D" column: every event has no length.
    d.Import("L1,Short,2020-01-02,09:30,x;y;,1,Exact, a ; b ;;\r\n",
             "MF_LINK,AF_DESCRIPTION_T,AF_FROM_DATE_D,AF_FROM_TIME_D,AF_DISPUTED_BY_K,"
             "AF_COMPLETENESS_OF_ARGUMENT_N,AF_CHRONO_DATES_EXACT_K,AF_ISSUES_K\r\n");
    // The header has eight columns, and the disputed names stand where the default header has the
    // end date. The fields still arrive in the right place, so columns are found by name and not
    // by position.
    const OVEvent* event = d.One("Short");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(d.Start(event), "2020-01-02 09:30");
    EXPECT_EQ(d.End(event), d.Start(event));
    // The semicolon at the end counts too: "x;y;" gives a line break after "y" as well.
    EXPECT_EQ(d.Value(event, kDisputed), "x\ny\n");
    EXPECT_EQ(d.Value(event, kPercent), "100.000000");
    // Here empty parts are dropped, unlike in the text above: " a ; b ;;" gives just two entities.
    EXPECT_EQ(d.Related(event, kIssueRole), (std::set<std::string>{"a", "b"}));
    // The list gained the option it lacked.
    ASSERT_EQ(d.Meta().GetProperty(kDatesAre)->GetOptionsList().size(), 1u);
    // An option is a pair, and its displayed text is the second half.
    EXPECT_EQ(d.Meta().GetProperty(kDatesAre)->GetOptionsList()[0].second, "Exact");
}

TEST(DocumentLegalImport, UnreadableFileCreatesNothingAndClearsTheSelection)
{
    LegalDocument d;
    d.Import(",Kept,2020-01-01,,,,,,,,,,,,\r\n");
    // One event has to be selected beforehand, or the empty selection at the end would show
    // nothing.
    ASSERT_EQ(d.Selected(), 1u);
    testing::internal::CaptureStdout();
    // Calls the document directly, because the Import helper would write a file first. The output
    // is captured only to keep it out of the test log, and its text is not checked.
    d.document.ImportMasterFile(d.folder + "/missing.csv");
    d.document.FlushEventGroup();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.Timeline().GetEvents().size(), 1u);
    EXPECT_EQ(d.Selected(), 0u);
}

}  // namespace
