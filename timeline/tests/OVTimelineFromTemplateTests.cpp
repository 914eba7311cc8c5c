/*
 * Creates timelines from template XML and checks the interface state, columns, colours and errors
 * they start with. StandardTemplate reads a template from the source tree, a test may then edit
 * the parsed document in memory, and OVTimeline::CreateFromTemplateXml turns it into a timeline or
 * fills in the error. Preferences and locale are process-wide, so FakePreferences and LocaleScope
 * swap them in and put the old ones back when they go out of scope. Some tests also write the
 * timeline to JSON and read it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/OVPreferences.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "template/OVNamedColor.h"
#include "timeline/OVTimeline.h"

namespace {

// These are the file names under "web" without their extension, so a name has to match its file
// exactly, spaces included.
const char* const kStandardTemplates[] = {
    "Basic", "Daily", "Fiction", "Historical", "Legal", "Number Line", "Project Management", "Screenplay", "Weekly"};

// Preferences the test sets; installed for the test's lifetime.
class FakePreferences : public OVPreferences {
public:
    // Puts itself in the global pointer and remembers what was there. Nested instances must
    // therefore be destroyed in reverse order, as local variables are.
    FakePreferences() : previous(gPreferences) { gPreferences = this; }
    ~FakePreferences() override { gPreferences = previous; }
    FLLibrary::FLData Get(const std::string& key) override
    {
        // Looked up with find, so reading a missing key does not create it, and a missing key
        // gives a default FLData rather than an empty string.
        auto found = values.find(key);
        return found == values.end() ? FLLibrary::FLData() : found->second;
    }
    void Set(const std::string& key, const FLLibrary::FLData& value) override { values[key] = value; }

    std::map<std::string, FLLibrary::FLData> values;
    // Only put back, not owned; null is a valid value here.
    OVPreferences* previous;
};

// Switches the whole locale for the test's lifetime, or reports that it cannot.
class LocaleScope {
public:
    // With a null name, setlocale only reports the current locale. The result is copied into a
    // string at once, because the next setlocale call may overwrite the buffer it points to.
    explicit LocaleScope(const char* name) : saved(std::setlocale(LC_ALL, nullptr))
    {
        ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Also correct when the switch failed, since a failed setlocale leaves the locale as it was.
    ~LocaleScope() { std::setlocale(LC_ALL, saved.c_str()); }
    bool ok = false;

private:
    std::string saved;
};

// Uses EXPECT because ASSERT needs a function returning void. A failed read therefore returns
// null, and callers assert on the result before using it.
std::unique_ptr<XmlDocument> StandardTemplate(const std::string& name)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/" + name + ".xml", error);
    EXPECT_TRUE(document) << name << ": " << error.message;
    return document;
}

std::vector<std::string> UIStateTexts(const FLLibrary::FLData& array)
{
    std::vector<std::string> texts;
    for (const FLLibrary::FLData& item : array.ArrayRef()) {
        texts.push_back(item.GetValue());
    }
    return texts;
}

TEST(OVTimelineFromTemplate, SkinFromThePreferenceInAsciiLowerCase)
{
    struct Case {
        const char* name;
        std::optional<std::string> preference;
        const char* locale;
        const char* expected;
    };
    // An empty and an absent preference both fall back to "dark". The last case guards the
    // lowering itself: under Turkish rules the lower case of "I" is not "i", so a locale-aware
    // conversion need not give "light".
    const Case cases[] = {
        {"Dark", "Dark", nullptr, "dark"},
        {"empty", "", nullptr, "dark"},
        {"absent", std::nullopt, nullptr, "dark"},
        {"LIGHT under a Turkish locale", "LIGHT", "tr_TR.UTF-8", "light"},
    };
    std::unique_ptr<XmlDocument> document = StandardTemplate("Basic");
    ASSERT_TRUE(document);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePreferences preferences;
        // For an absent preference the key is not set at all, which differs from setting it to an
        // empty string.
        if (c.preference) {
            preferences.values["DefaultSkin"] = FLLibrary::FLData(*c.preference);
        }
        // Optional, so the locale is switched only for a case that names one. It is restored at
        // the end of each pass, also when the pass is cut short by continue.
        std::optional<LocaleScope> locale;
        if (c.locale) {
            locale.emplace(c.locale);
            // A missing locale counts as a failure rather than a silent pass, but the remaining
            // cases still run.
            if (!locale->ok) {
                ADD_FAILURE() << c.locale << " is not installed";
                continue;
            }
        }
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(timeline->GetUIStateValue("DisplaySkin").GetValue(), c.expected);
    }
}

TEST(OVTimelineFromTemplate, SizeWithinItsBounds)
{
    struct Case {
        std::optional<std::string> preference;
        int32_t expected;
    };
    // Both ends, 80 and 150, are accepted. A value outside them is not clamped to the nearer end
    // but replaced by 100, so "151" gives 100, as do text that is no number and an absent
    // preference.
    const Case cases[] = {{"150", 150}, {"151", 100}, {"80", 80}, {"79", 100}, {"abc", 100}, {std::nullopt, 100}};
    std::unique_ptr<XmlDocument> document = StandardTemplate("Basic");
    ASSERT_TRUE(document);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference.value_or("absent"));
        FakePreferences preferences;
        if (c.preference) {
            preferences.values["DefaultFontSize"] = FLLibrary::FLData(*c.preference);
        }
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(timeline->GetUIStateValue("DisplaySize").GetInt(), c.expected);
        EXPECT_EQ(timeline->GetUIStateValue("DisplayScrollingBehaviour").GetValue(), "bounce");
        // Saved as the number's text, as every number of the interface state.
        const Json::Value state = timeline->ToJson("")["uiState"];
        // The state holds a number, but its JSON form is a string: 150 is written as "150".
        EXPECT_EQ(state["DisplaySize"], std::to_string(c.expected));
    }
}

TEST(OVTimelineFromTemplate, ColumnsFromTheDefaultLayout)
{
    std::unique_ptr<XmlDocument> fiction = StandardTemplate("Fiction");
    ASSERT_TRUE(fiction);
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*fiction, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(UIStateTexts(timeline->GetUIStateValue("DisplayEventMoreInfoLeftColumn")),
              (std::vector<std::string>{"Tension", "Summary", "Location", "Participant"}));
    EXPECT_EQ(UIStateTexts(timeline->GetUIStateValue("DisplayEventMoreInfoRightColumn")),
              std::vector<std::string>{"Image"});

    // Without a right column only the left key is set; without a layout neither.
    XmlElement* layout = fiction->GetRoot()->FindChild("DefaultLayout");
    ASSERT_TRUE(layout);
    // The parsed document is edited in place and used again, so each later timeline is made from
    // what the earlier removals left.
    layout->RemoveChild(layout->FindChild("RightColumn"));
    timeline = OVTimeline::CreateFromTemplateXml(*fiction, error);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(UIStateTexts(timeline->GetUIStateValue("DisplayEventMoreInfoLeftColumn")).size(), 4u);
    // The key is left unset, which HasValue can tell from an empty column list.
    EXPECT_FALSE(timeline->GetUIStateValue("DisplayEventMoreInfoRightColumn").HasValue());

    fiction->GetRoot()->RemoveChild(layout);
    timeline = OVTimeline::CreateFromTemplateXml(*fiction, error);
    ASSERT_TRUE(timeline);
    EXPECT_FALSE(timeline->GetUIStateValue("DisplayEventMoreInfoLeftColumn").HasValue());
    EXPECT_FALSE(timeline->GetUIStateValue("DisplayEventMoreInfoRightColumn").HasValue());
    // JsonCpp returns member names in sorted order, so the list can be compared directly. Skin,
    // size and scrolling behaviour are set whatever the layout says.
    EXPECT_EQ(timeline->ToJson("")["uiState"].getMemberNames(),
              (std::vector<std::string>{"DisplayScrollingBehaviour", "DisplaySize", "DisplaySkin"}));
    EXPECT_EQ(error.code, 0);
}

TEST(OVTimelineFromTemplate, UnusableTemplatesGiveNoTimeline)
{
    struct Case {
        const char* name;
        // Null removes nothing.
        const char* removed;  // a child of the template element, or of "RangeProperties"
        bool emptyRanges;
        int32_t code;
        const char* message;
    };
    // Both failures share code 4, so the message is what tells them apart.
    const Case cases[] = {
        {"rejected by the template reader", "Name", false, 4, "OVTemplate missing Name element"},
        {"no range property", nullptr, true, 4, "Template does not have any rangeProperties"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XmlDocument> document = StandardTemplate("Fiction");
        ASSERT_TRUE(document);
        XmlElement* root = document->GetRoot();
        if (c.removed) {
            root->RemoveChild(root->FindChild(c.removed));
        }
        if (c.emptyRanges) {
            // The element itself stays and only its children go, so this case gets past the
            // template reader and fails on the empty list.
            root->FindChild("RangeProperties")->RemoveAllChildren();
        }
        OVDocumentError error;
        EXPECT_FALSE(OVTimeline::CreateFromTemplateXml(*document, error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(OVTimelineFromTemplate, ATemplateWithoutColoursGetsRed)
{
    std::unique_ptr<XmlDocument> document = StandardTemplate("Basic");
    ASSERT_TRUE(document);
    document->GetRoot()->FindChild("Colors")->RemoveAllChildren();
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    // Adding the colour is reported in the details only; the code stays 0, so callers do not take
    // it for a failure.
    EXPECT_EQ(error.code, 0);
    ASSERT_EQ(error.details.size(), 1u);
    EXPECT_EQ(error.details[0], "Template has no colours; the colour Red has been added");
    ASSERT_EQ(timeline->GetMetaTemplate()->GetColors().size(), 1u);
    const OVNamedColor* red = timeline->GetMetaTemplate()->GetColors().begin()->second;
    EXPECT_EQ(red->GetName(), "Red");
    EXPECT_EQ(red->GetColor(), "red");

    // It now saves into a file that reopens (the JSON template reader needs a colour), and new
    // events take that colour.
    OVEvent* event = timeline->AddEvent("First", "", Guid(), false, "1 January 2000", "1 day",
                                        Json::Value(Json::objectValue), nullptr, false);
    ASSERT_TRUE(event);
    // The event was added with an empty colour name. The pointers are compared, so it must refer
    // to the template's own colour object and not to an equal copy.
    EXPECT_EQ(event->GetColor(), red);
    OVDocumentError reopened;
    EXPECT_TRUE(OVTimeline::FromJson(timeline->ToJson(""), "", "", reopened)) << reopened.message;
}

TEST(OVTimelineFromTemplate, EveryStandardTemplateMakesATimelineThatRoundTrips)
{
    for (const char* name : kStandardTemplates) {
        SCOPED_TRACE(name);
        std::unique_ptr<XmlDocument> document = StandardTemplate(name);
        ASSERT_TRUE(document);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(error.code, 0);
        // Recording is already on in a timeline made this way, without a call to SetRecordUndo.
        EXPECT_TRUE(timeline->GetRecordUndo());
        EXPECT_TRUE(timeline->GetEvents().empty());
        EXPECT_TRUE(timeline->GetUIStateValue("DisplayEventMoreInfoLeftColumn").HasValue());
        const Json::Value saved = timeline->ToJson("");
        std::unique_ptr<OVTimeline> reopened = OVTimeline::FromJson(saved, "", "", error);
        ASSERT_TRUE(reopened) << error.message;
        EXPECT_EQ(error.code, 0);
        // Compares the complete JSON, so anything lost or changed by one save and load shows up
        // here.
        EXPECT_EQ(reopened->ToJson(""), saved);
        // Checks against the XML that no range property was dropped on the way; comparing the two
        // JSON forms alone would miss one lost before the first save.
        EXPECT_EQ(saved["template"]["rangeProperties"].size(),
                  document->GetRoot()->FindChild("RangeProperties")->GetChildren().size());
    }
}

}  // namespace
