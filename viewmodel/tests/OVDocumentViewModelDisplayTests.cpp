/*
 * Checks how display settings pass between the UI state stored in a timeline, the view model and
 * the JSON updates for the page. Stored values are put into the timeline before a view model is
 * made on it. RefreshScrollPosition followed by TakeUpdates fetches the first full update; tests
 * of a later change discard that one first, so that HasPendingUpdates speaks of the change alone.
 * A second view model on the same timeline plays the reopened document, since the timeline is all
 * that the two share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "model/OVEntity.h"
#include "template/OVEntityType.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/ViewSettingsSupport.h"

namespace {

// display_plain.json: no uiState at all; a text property "Notes" (B...01) and a role "Lead"
// (F...01) of the entity type "Person".
const char* const kNotesId = "B0000000-0000-4000-8000-000000000001";
const char* const kLeadId = "F0000000-0000-4000-8000-000000000001";
const Guid kDisplayEvent("E0000000-0000-4000-8000-000000000001");

// A new timeline for each call, so what one case stores can't reach the next.
std::unique_ptr<OVTimeline> Plain()
{
    return ViewSettingsSupport::LoadFixture("display_plain.json");
}

// The first update of a new view model, as the document sends it after loading.
Json::Value FirstDisplayUpdate(OVTimeline& timeline)
{
    // The view model lives for this call and the timeline outlives it, so the update shows what
    // can be worked out from the stored state. Calling this again after a change therefore acts
    // like opening the document again.
    OVDocumentViewModel viewModel(&timeline);
    // Comes before TakeUpdates, as in the other tests that read an update; the range property is
    // the template's default one.
    viewModel.RefreshScrollPosition(timeline.GetMetaTemplate()->GetDefaultRangeProperty());
    return ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
}

// Builds a list of texts in the given order, the form in which column names are stored. It also
// serves as a value of the wrong shape where a flag is expected.
FLLibrary::FLData NameList(const std::vector<std::string>& names)
{
    FLLibrary::FLData::Array array;
    for (const std::string& name : names) {
        array.emplace_back(name);
    }
    return FLLibrary::FLData(std::move(array));
}

// Reads a stored list back as plain texts, in order, for comparison with what was put in.
std::vector<std::string> StoredNames(const OVTimeline& timeline, const std::string& key)
{
    std::vector<std::string> names;
    // Held in a local so that it lives through the loop; before C++23 a temporary used inside the
    // range expression would be destroyed before the first step.
    const FLLibrary::FLData stored = timeline.GetUIStateValue(key);
    for (const FLLibrary::FLData& element : stored.ArrayRef()) {
        names.push_back(element.GetValue());
    }
    return names;
}

TEST(OVDocumentViewModelDisplay, DocumentWithoutDisplayKeysGetsTheDefaults)
{
    std::unique_ptr<OVTimeline> timeline = Plain();
    ASSERT_TRUE(timeline);
    const Json::Value update = FirstDisplayUpdate(*timeline);
    ASSERT_TRUE(update.isMember("displayTemplate"));
    // Compares the whole object, so a setting that is added or left out fails here as well as a
    // changed default. jsoncpp compares types too: the size has to be a number and the columns
    // have to be empty arrays, not null.
    EXPECT_EQ(update["displayTemplate"],
              ViewModelTest::ParseJson(R"({"showEventId": true, "showEventDate": true, "showDependencies": true,
                            "showTodayLine": false, "showDurationInTitle": false, "permanentExpandEvents": false,
                            "skin": "dark", "size": 100, "scrollingBehaviour": "bounce", "layout": "cascade",
                            "moreInfoLeftColumn": [], "moreInfoRightColumn": []})"));
}

// Stored values win over the defaults, each read in its own type; a value of the wrong shape
// (a list where a flag belongs) counts as absent.
TEST(OVDocumentViewModelDisplay, StoredSettingsAreRead)
{
    std::unique_ptr<OVTimeline> timeline = Plain();
    ASSERT_TRUE(timeline);
    // False is not the default for this flag, so reading it back shows that the stored value was
    // used.
    timeline->SetUIStateValue("DisplayShowEventId", FLLibrary::FLData(false));
    // A list where a flag belongs; the expectation below is the default, true.
    timeline->SetUIStateValue("DisplayShowEventDate", NameList({"1"}));
    // Flags may also be stored as text, and "1" counts as true.
    timeline->SetUIStateValue("DisplayTodayLine", FLLibrary::FLData("1"));
    timeline->SetUIStateValue("DisplayPermanentExpand", FLLibrary::FLData(true));
    timeline->SetUIStateValue("DisplayLayout", FLLibrary::FLData("stack"));
    timeline->SetUIStateValue("DisplayScrollingBehaviour", FLLibrary::FLData("none"));
    // A number stored as text is sent as the integer 120.
    timeline->SetUIStateValue("DisplaySize", FLLibrary::FLData("120"));
    // Copied out of the update, which is a temporary and gone after this line.
    const Json::Value settings = FirstDisplayUpdate(*timeline)["displayTemplate"];
    EXPECT_EQ(settings["showEventId"], false);
    EXPECT_EQ(settings["showEventDate"], true);
    EXPECT_EQ(settings["showTodayLine"], true);
    EXPECT_EQ(settings["permanentExpandEvents"], true);
    EXPECT_EQ(settings["layout"], "stack");
    EXPECT_EQ(settings["scrollingBehaviour"], "none");
    EXPECT_EQ(settings["size"], 120);
}

// Skins of the mobile versions ("ios" in any case at the start) are shown dark; the stored
// text stays as it was.
TEST(OVDocumentViewModelDisplay, MobileSkinsAreShownDark)
{
    struct Case {
        const char* stored;
        const char* sent;
    };
    // The first three begin with "ios" in some mix of cases and are sent as "dark". "dark-ios" has
    // it at the end and is sent as stored, so the test is on the start of the name and not on its
    // presence.
    const Case kCases[] = {
        {"ios_light", "dark"}, {"IOS_LIGHT", "dark"}, {"iOS", "dark"},
        {"light", "light"},    {"print", "print"},    {"dark-ios", "dark-ios"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        std::unique_ptr<OVTimeline> timeline = Plain();
        ASSERT_TRUE(timeline);
        timeline->SetUIStateValue("DisplaySkin", FLLibrary::FLData(c.stored));
        OVDocumentViewModel viewModel(timeline.get());
        EXPECT_EQ(viewModel.GetDisplaySkin(), c.sent);
        // Asking for the skin must not write the replacement back, or a document opened here would
        // lose the skin chosen on a mobile device.
        EXPECT_EQ(timeline->GetUIStateValue("DisplaySkin").GetValue(), c.stored);
    }
}

// Stored column names become columns of a property, a role or a fixed word; others are dropped.
TEST(OVDocumentViewModelDisplay, ColumnsResolveAgainstTheTemplate)
{
    // Expected columns as the page gets them. Properties and roles carry their id from the
    // template; the fixed words below have an empty one.
    const Json::Value notes = ViewModelTest::ParseJson(std::string(R"({"id": ")") + kNotesId +
                                                       R"(", "name": "Notes", "type": "text", "show": true})");
    const Json::Value lead = ViewModelTest::ParseJson(std::string(R"({"id": ")") + kLeadId +
                                                      R"(", "name": "Lead", "type": "role", "show": true})");
    const Json::Value tags = ViewModelTest::ParseJson(R"({"id": "", "name": "Tags", "type": "tags", "show": true})");
    // The name keeps the capitals in which it was stored, while the type is the lower-case word.
    const Json::Value image = ViewModelTest::ParseJson(R"({"id": "", "name": "IMAGE", "type": "image", "show": true})");
    struct Case {
        const char* what;
        // Keys with their lists of names, in the order they are stored. Pairs let one row fill
        // both the old and the new key of the left column.
        std::vector<std::pair<std::string, std::vector<std::string>>> stored;
        std::vector<Json::Value> left;
        std::vector<Json::Value> right;
    };
    // The second row shows two ways of matching: the fixed word is recognised in capitals, but
    // "notes" does not find the property "Notes" and is dropped, so names from the template have
    // to match in case.
    const Case kCases[] = {
        {"property, fixed word, unknown name",
         {{"DisplayEventMoreInfoLeftColumn", {"Notes", "Tags", "Unknown"}}},
         {notes, tags},
         {}},
        {"role and a fixed word in capitals on the right",
         {{"DisplayEventMoreInfoRightColumn", {"Lead", "IMAGE", "notes"}}},
         {},
         {lead, image}},
        {"older files: the left column under its old key",
         {{"DisplayEventMoreInfoOptions", {"Tags", "Notes"}}},
         {tags, notes},
         {}},
        {"the new key wins over the old one",
         {{"DisplayEventMoreInfoOptions", {"Tags"}}, {"DisplayEventMoreInfoLeftColumn", {"Lead"}}},
         {lead},
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<OVTimeline> timeline = Plain();
        ASSERT_TRUE(timeline);
        for (const auto& [key, names] : c.stored) {
            timeline->SetUIStateValue(key, NameList(names));
        }
        const Json::Value settings = FirstDisplayUpdate(*timeline)["displayTemplate"];
        // Started as an array, because a default Json::Value is null and would not equal the empty
        // array that is sent when there are no columns.
        Json::Value left(Json::arrayValue);
        for (const Json::Value& column : c.left) {
            left.append(column);
        }
        Json::Value right(Json::arrayValue);
        for (const Json::Value& column : c.right) {
            right.append(column);
        }
        EXPECT_EQ(settings["moreInfoLeftColumn"], left);
        EXPECT_EQ(settings["moreInfoRightColumn"], right);
        // Reading never rewrites what is stored.
        for (const auto& [key, names] : c.stored) {
            // Names that resolve to nothing stay stored as well, so a column comes back if the
            // template gains a matching property later.
            EXPECT_EQ(StoredNames(*timeline, key), names);
        }
    }
}

// The page's dialog sends every setting; all are stored, hidden columns by name too, but the
// page is only told of the shown ones.
TEST(OVDocumentViewModelDisplay, SettingsFromThePageAreStoredAndSent)
{
    std::unique_ptr<OVTimeline> timeline = Plain();
    ASSERT_TRUE(timeline);
    OVDocumentViewModel viewModel(timeline.get());
    viewModel.RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
    // Discards the first update, so that what is pending after SetDisplaySettings comes from that
    // call.
    viewModel.TakeUpdates();
    EXPECT_FALSE(viewModel.HasPendingUpdates());

    // The page names a column's id "optionId", while updates sent to it use "id". "Notes" is given
    // as hidden to tell what is stored from what is sent.
    viewModel.SetDisplaySettings(std::string(R"({"showEventId": false, "showEventDate": true,
        "showDependencies": false, "showTodayLine": true, "showDurationInTitle": true,
        "permanentExpandEvents": true, "skin": "light", "size": 125, "scrollingBehaviour": "none",
        "layout": "stack",
        "moreInfoLeftColumn": [{"optionId": ")") +
                                 kNotesId + R"(", "name": "Notes", "show": false, "type": "text"},
                               {"optionId": "", "name": "Tags", "show": true, "type": "tags"}],
        "moreInfoRightColumn": [{"optionId": ")" +
                                 kLeadId + R"(", "name": "Lead", "show": true, "type": "role"}]})");
    ASSERT_TRUE(viewModel.HasPendingUpdates());

    struct Stored {
        const char* key;
        const char* text;
    };
    // GetValue gives the stored value as text: flags as "0" or "1", the size as its digits. The
    // values differ from the defaults except "DisplayShowEventDate".
    const Stored kStored[] = {
        {"DisplayShowEventId", "0"}, {"DisplayShowEventDate", "1"},         {"DisplayDependencies", "0"},
        {"DisplayTodayLine", "1"},   {"DisplayDurationInTitle", "1"},       {"DisplayPermanentExpand", "1"},
        {"DisplaySkin", "light"},    {"DisplayScrollingBehaviour", "none"}, {"DisplayLayout", "stack"},
        {"DisplaySize", "125"},
    };
    for (const Stored& s : kStored) {
        EXPECT_EQ(timeline->GetUIStateValue(s.key).GetValue(), s.text) << s.key;
    }
    // Names alone are stored, in the order of the dialog; the ids and the hidden state of "Notes"
    // are not part of the list.
    EXPECT_EQ(StoredNames(*timeline, "DisplayEventMoreInfoLeftColumn"), (std::vector<std::string>{"Notes", "Tags"}));
    EXPECT_EQ(StoredNames(*timeline, "DisplayEventMoreInfoRightColumn"), (std::vector<std::string>{"Lead"}));

    // The running view model still knows that "Notes" is hidden, so its update holds one left
    // column where two names are stored.
    const Json::Value settings = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates())["displayTemplate"];
    EXPECT_EQ(settings["moreInfoLeftColumn"],
              ViewModelTest::ParseJson(R"([{"id": "", "name": "Tags", "type": "tags", "show": true}])"));
    EXPECT_EQ(settings["moreInfoRightColumn"][0]["id"], kLeadId);
    EXPECT_EQ(settings["size"], 125);
    EXPECT_EQ(settings["skin"], "light");

    // A reopened document reads back what was stored (the hidden column is shown again: only
    // names are kept).
    const Json::Value reopened = FirstDisplayUpdate(*timeline)["displayTemplate"];
    EXPECT_EQ(reopened["skin"], "light");
    // Both names resolve against the template again, and with no hidden state stored both are
    // shown.
    EXPECT_EQ(reopened["moreInfoLeftColumn"].size(), 2u);
}

// Text that is no settings object changes nothing and sends nothing.
TEST(OVDocumentViewModelDisplay, UnreadableSettingsStoreNothing)
{
    // The brackets are balanced, so nothing is wrong with this text but its depth of 100000
    // levels. A reader that recurses without a limit could run out of stack on it, so it has to be
    // refused like the broken texts.
    const std::string deep = "{\"skin\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // In turn: an object without its closing brace, empty text, a list, a plain string, and the
    // deeply nested object. The list and the string are valid JSON but not objects.
    for (const std::string& text :
         {std::string("{\"skin\": \"light\""), std::string(), std::string("[1, 2]"), std::string("\"light\""), deep}) {
        // Cut to 20 characters, because the nested text is over 200000 long and would flood the
        // output of a failure.
        SCOPED_TRACE(text.substr(0, 20));
        std::unique_ptr<OVTimeline> timeline = Plain();
        ASSERT_TRUE(timeline);
        OVDocumentViewModel viewModel(timeline.get());
        viewModel.RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
        viewModel.TakeUpdates();
        viewModel.SetDisplaySettings(text);
        EXPECT_FALSE(viewModel.HasPendingUpdates());
        // The key must stay absent, not merely hold the default, so that the document is left as
        // it was.
        EXPECT_FALSE(timeline->GetUIStateValue("DisplaySkin").HasValue());
        EXPECT_EQ(viewModel.GetDisplaySkin(), "dark");
    }
    // Members of the wrong type keep their fields; the rest is taken.
    std::unique_ptr<OVTimeline> timeline = Plain();
    ASSERT_TRUE(timeline);
    OVDocumentViewModel viewModel(timeline.get());
    // One object with three cases: a number too large for the size, an object where a flag
    // belongs, and a good layout. The first two keep 100 and true, and the third is still taken,
    // so one bad member does not reject the whole text.
    viewModel.SetDisplaySettings(R"({"size": 1e300, "showEventId": {"a": 1}, "layout": "stack"})");
    Json::Value json;
    // An empty skin and a size of 0 mean no override, so this writes the view model's own
    // settings.
    viewModel.WriteDisplayTemplate(json, "", 0);
    EXPECT_EQ(json["displayTemplate"]["size"], 100);
    EXPECT_EQ(json["displayTemplate"]["showEventId"], true);
    EXPECT_EQ(json["displayTemplate"]["layout"], "stack");
}

// The undo text of the settings: indented by three spaces, one final line feed, and read back
// by SetDisplaySettings to the same settings, column ids included.
TEST(OVDocumentViewModelDisplay, SettingsTextReadsBackToTheSameSettings)
{
    std::unique_ptr<OVTimeline> timeline = Plain();
    ASSERT_TRUE(timeline);
    timeline->SetUIStateValue("DisplayEventMoreInfoLeftColumn", NameList({"Notes", "Tags"}));
    timeline->SetUIStateValue("DisplaySkin", FLLibrary::FLData("light"));
    OVDocumentViewModel viewModel(timeline.get());
    const std::string text = viewModel.GetDisplaySettingsJson();
    // rfind with position 0 can match at the start of the text and nowhere else, so this asks
    // whether the text begins with the brace and a three-space indent.
    EXPECT_EQ(text.rfind("{\n   \"", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
    Json::Value before;
    // Taken before the changes below, for comparison after the text has been read back.
    viewModel.WriteDisplayTemplate(before, "", 0);

    // Changes the skin and empties the left column first; otherwise reading the text back would
    // have nothing to restore and the test would pass even if it did nothing.
    viewModel.SetDisplaySettings(R"({"skin": "print", "moreInfoLeftColumn": []})");
    viewModel.SetDisplaySettings(text);
    Json::Value after;
    viewModel.WriteDisplayTemplate(after, "", 0);
    EXPECT_EQ(after, before);
    // The id is checked by itself because the settings text has to carry it under a name that
    // SetDisplaySettings reads.
    EXPECT_EQ(after["displayTemplate"]["moreInfoLeftColumn"][0]["id"], kNotesId);
}

// Export and print draw with their own skin and size for one write; the stored ones come back.
TEST(OVDocumentViewModelDisplay, OverridesLastOneWrite)
{
    struct Case {
        const char* skin;
        double size;
        const char* skinWritten;
        int sizeWritten;
    };
    // A positive size is cut down to a whole number, so 99.9 gives 99. Zero, a negative size and
    // NaN mean no override and give the stored 110, just as an empty skin gives the stored
    // "light". A size beyond the range of int32_t is held at its maximum, since converting such a
    // double directly is undefined in C++.
    const Case kCases[] = {
        {"print", 150.0, "print", 150},
        {"print", 99.9, "print", 99},
        {"", 150.0, "light", 150},
        {"print", 0.0, "print", 110},
        {"print", -5.0, "print", 110},
        {"print", std::nan(""), "print", 110},
        {"print", 1e300, "print", std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.skin << " " << c.size);
        std::unique_ptr<OVTimeline> timeline = Plain();
        ASSERT_TRUE(timeline);
        // Skin and size both differ from the defaults "dark" and 100, so falling back to the
        // stored value can be told from falling back to the default.
        timeline->SetUIStateValue("DisplaySkin", FLLibrary::FLData("light"));
        timeline->SetUIStateValue("DisplaySize", FLLibrary::FLData(110));
        OVDocumentViewModel viewModel(timeline.get());
        viewModel.RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
        Json::Value json;
        viewModel.WriteDisplayTemplate(json, c.skin, c.size);
        EXPECT_EQ(json["displayTemplate"]["skin"], c.skinWritten);
        EXPECT_EQ(json["displayTemplate"]["size"], c.sizeWritten);

        // Taken after the write with overrides. The first update has not been fetched yet in this
        // test, so it is still pending and shows whether an override was left behind in the view
        // model.
        const Json::Value settings = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates())["displayTemplate"];
        EXPECT_EQ(settings["skin"], "light");
        EXPECT_EQ(settings["size"], 110);
        EXPECT_EQ(viewModel.GetDisplaySkin(), "light");
    }
}

// Lane and node states the page reports are stored per lane, once each; ids are compared as
// Guids, so a key stored in lower case by another writer is replaced, not doubled.
TEST(OVDocumentViewModelDisplay, LaneAndNodeStatesAreStoredOncePerLane)
{
    std::unique_ptr<OVTimeline> timeline = Plain();
    ASSERT_TRUE(timeline);
    const Guid lane("AB000000-0000-4000-8000-000000000001");
    const Guid other("AB000000-0000-4000-8000-000000000002");
    const Guid node("CD000000-0000-4000-8000-000000000001");
    const Guid second("CD000000-0000-4000-8000-000000000002");
    FLLibrary::FLData::Map collapsed;
    // The same lane as `lane`, spelled in lower case and with the opposite of the state set last
    // below.
    collapsed["ab000000-0000-4000-8000-000000000001"] = FLLibrary::FLData(false);
    timeline->SetUIStateValue("CollapsedLanes", FLLibrary::FLData(collapsed));
    OVDocumentViewModel viewModel(timeline.get());
    viewModel.RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
    viewModel.TakeUpdates();

    // Set three times for one lane, and the last call counts. The other lane gets an entry too,
    // although it is reported as not collapsed.
    viewModel.SetLaneCollapsed(lane, true);
    viewModel.SetLaneCollapsed(lane, false);
    viewModel.SetLaneCollapsed(lane, true);
    viewModel.SetLaneCollapsed(other, false);
    const FLLibrary::FLData::Map lanes = timeline->GetUIStateValue("CollapsedLanes").GetMap();
    // Two lanes give two entries. A third would mean that the lower-case key was kept beside the
    // new one.
    ASSERT_EQ(lanes.size(), 2u);
    // Looked up by the form ToString gives, so this also checks how the new key is spelled; at()
    // throws if it is missing.
    EXPECT_TRUE(lanes.at(lane.ToString()).GetBool());
    EXPECT_FALSE(lanes.at(other.ToString()).GetBool());

    // The lane's list goes from the first node to both nodes; the repeated call adds nothing, and
    // the call with `second` in lower case takes that one out again, which leaves the first node
    // once.
    viewModel.SetNodeShowingMoreInfo(node, lane, true);
    viewModel.SetNodeShowingMoreInfo(second, lane, true);
    viewModel.SetNodeShowingMoreInfo(node, lane, true);
    viewModel.SetNodeShowingMoreInfo(Guid("cd000000-0000-4000-8000-000000000002"), lane, false);
    // Removing a node from a lane with no list yet still makes an entry for the lane, with an
    // empty list.
    viewModel.SetNodeShowingMoreInfo(node, other, false);
    const FLLibrary::FLData::Map nodes = timeline->GetUIStateValue("NodesShowingMoreInfoPerLaneGuid").GetMap();
    ASSERT_EQ(nodes.size(), 2u);
    std::vector<std::string> inLane;
    for (const FLLibrary::FLData& element : nodes.at(lane.ToString()).ArrayRef()) {
        inLane.push_back(element.GetValue());
    }
    EXPECT_EQ(inLane, std::vector<std::string>{node.ToString()});
    EXPECT_TRUE(nodes.at(other.ToString()).ArrayRef().empty());

    // The page already shows what it reported: nothing is sent back.
    EXPECT_FALSE(viewModel.HasPendingUpdates());
}

// Entity columns: stored per entity, and the entity's record tells the page at the next flush.
TEST(OVDocumentViewModelDisplay, EntityColumnsAreStoredAndSent)
{
    // Uses a standard template because the test needs the entity type "Character" to create an
    // entity of.
    std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::FromStandardTemplate("Fiction");
    ASSERT_TRUE(timeline);
    const OVEntityType* type = timeline->GetMetaTemplate()->GetEntityTypeByName("Character");
    ASSERT_TRUE(type);
    OVEntity* entity = timeline->CreateEntity("Ada", type->GetId());
    ASSERT_TRUE(entity);
    OVDocumentViewModel viewModel(timeline.get());
    viewModel.RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
    viewModel.TakeUpdates();
    // Nothing is stored for the new entity yet, and without an entry its column counts as visible.
    EXPECT_TRUE(viewModel.IsEntityColumnVisible(entity->GetId()));

    viewModel.SetEntityColumns(entity->GetId(), false);
    // An id that no entity has. Its state is stored as well, which makes two entries, but there is
    // no entity to send a record for, so the update below has a single one.
    const Guid absent("EE000000-0000-4000-8000-0000000000FF");
    viewModel.SetEntityColumns(absent, false);
    const FLLibrary::FLData::Map columns = timeline->GetUIStateValue("EntityColumns").GetMap();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_FALSE(columns.at(entity->GetId().ToString()).GetBool());
    // Unlike lane and node states, a changed column has to reach the page through an update of the
    // entity.
    ASSERT_TRUE(viewModel.HasPendingUpdates());
    const Json::Value update = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
    ASSERT_EQ(update["entityUpdates"].size(), 1u);
    EXPECT_EQ(update["entityUpdates"][0]["id"], entity->GetId().ToString());
    EXPECT_EQ(update["entityUpdates"][0]["visibleAsColumn"], false);
}

// Switching filtering on is stored with the document and refilters every event.
TEST(OVDocumentViewModelDisplay, FilteringOnIsStoredAndRefiltersEvents)
{
    std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::LoadFixture("search_events.json");
    ASSERT_TRUE(timeline);
    OVDocumentViewModel viewModel(timeline.get());
    viewModel.RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
    // Discards the first update, so the event records read below come from switching the filter
    // on.
    viewModel.TakeUpdates();

    viewModel.SetFilterIsActive(true);
    EXPECT_TRUE(timeline->GetUIStateValue("FilterIsActive").GetBool());
    ASSERT_TRUE(viewModel.HasPendingUpdates());
    const Json::Value update = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
    EXPECT_EQ(update["filters"].size(), 1u);
    // Filter results by event id, gathered from all levels. In the expected map 0 marks a hidden
    // event, 1 one that is shown because of a child, and 2 one that matches itself.
    std::map<std::string, int> results;
    // Records of children are nested in "childUpdates", so the tree is walked with a list of
    // records still to visit. The visiting order does not matter, because the results go into a
    // map.
    std::vector<Json::Value> records(update["eventUpdates"].begin(), update["eventUpdates"].end());
    while (!records.empty()) {
        // A copy, because pop_back destroys the element in the list and the loop below appends to
        // that list while reading the children.
        const Json::Value record = records.back();
        records.pop_back();
        if (record.isMember("filterResult")) {
            results[record["id"].asString()] = record["filterResult"].asInt();
        }
        // The record is const, so a missing "childUpdates" gives a null value, and looping over
        // that does nothing.
        for (const Json::Value& child : record["childUpdates"]) {
            records.push_back(child);
        }
    }
    // 1 through its child 1.10, 1.2 hidden, 1.10 and 2 tagged.
    EXPECT_EQ(results, (std::map<std::string, int>{{"E0000000-0000-4000-8000-000000000001", 1},
                                                   {"E0000000-0000-4000-8000-000000000002", 0},
                                                   {"E0000000-0000-4000-8000-000000000003", 2},
                                                   {"E0000000-0000-4000-8000-000000000004", 2}}));

    // A reopened document starts filtered.
    OVDocumentViewModel reopened(timeline.get());
    // SetFilterIsActive is not called on this view model; the filter state comes from what the
    // first one stored in the timeline.
    reopened.RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
    EXPECT_EQ(reopened.SearchEvents("needle", true).selectEventId, Guid("E0000000-0000-4000-8000-000000000004"));
}

}  // namespace
