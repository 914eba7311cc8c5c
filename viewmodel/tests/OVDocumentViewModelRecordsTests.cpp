/*
 * Checks the JSON records that the document view model sends to its page: image addresses,
 * relationship ages, whole and partial event records, dependencies, filter results and deletions.
 * The tests build their own RecordsTest::Harness, then either read harness.first, the opening
 * update, or change the timeline inside harness.Group and read the outcome with harness.Take. Some
 * calls to Take drop the result, so that set-up changes do not show up in the update under test.
 * The helpers at the top check local image addresses with a second decoder run through the shell.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/LocalFileAllowList.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVFilter.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/RecordsSupport.h"

namespace {

// What the page's scheme address is made of (the internal scheme's local-file host).
constexpr const char* kLocalFileBase = "orvel-app://localfiles/";

// Python's urllib.parse.unquote of `text`: a decoder written apart from ours.
std::string PythonUnquote(const std::string& text)
{
    std::string quoted;
    // A single quote cannot be escaped inside a single-quoted shell word, so it closes the word,
    // adds an escaped quote and opens the word again: it's becomes it'\''s. Without this, a path
    // with a quote in it would break the command line.
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    const std::string command =
        "/usr/bin/python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.unquote(sys.argv[1]))' '" +
        quoted + "'";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // fgets stops at a newline or after 1023 characters and keeps the newline, so appending
        // the pieces rebuilds the output exactly, whatever its length.
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            said += buffer;
        }
        // popen succeeds once the shell has started, so a missing interpreter or a Python error
        // shows only in this exit status and in the missing output.
        EXPECT_EQ(pclose(pipe), 0);
    }
    return said;
}

// Owns a fresh directory under /tmp. Keep it as a plain local variable declared before whatever
// uses the directory: the destructor deletes it by path, contents included, no matter who still
// refers to it.
struct TempFolder {
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array,
        // and the same array holds the final name afterwards.
        char pattern[] = "/tmp/orvel_viewmodel_recordsXXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed mkdtemp is only
        // reported here and the test goes on with an empty path.
        EXPECT_FALSE(path.empty());
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// The path a local image address carries, checked to be one opaque, fully encoded piece: the
// host's decoder and Python's both give `path` back.
void ExpectLocalAddress(const std::string& address, const std::string& path)
{
    // rfind with position 0 matches only at the very start of the string. The check is fatal
    // because the substr below relies on the prefix, but an ASSERT leaves just this helper, not
    // the test that called it.
    ASSERT_EQ(address.rfind(kLocalFileBase, 0), 0u) << address;
    const std::string encoded = address.substr(std::string(kLocalFileBase).size());
    // Slashes must be encoded as well, so /data/first.gif has to travel as %2Fdata%2Ffirst.gif.
    EXPECT_EQ(encoded.find_first_of("/#? "), std::string::npos) << encoded;
    EXPECT_EQ(UrlDecode(encoded), path);
    // The second decoder catches an encoder and a UrlDecode that share the same mistake and so
    // would still agree with each other.
    EXPECT_EQ(PythonUnquote(encoded), path);
}

}  // namespace

// Table test for the choice of an event's picture. imagePath is the address for the page, encoded
// when the file is local, while fullImagePath keeps the plain, unencoded location. The test writes
// none of the image files, so the expected values follow from the names alone.
TEST(OVDocumentViewModelRecords, ImagePathsFromTheImageOrTheFirstImageLink)
{
    TempFolder folder;
    // The two address fields select the check made below: a non-empty webAddress must come back
    // unchanged, otherwise a non-empty localPath must come back encoded, and with both empty
    // imagePath must be present but blank.
    struct Case {
        const char* name;
        bool attachment;
        std::vector<std::string> links;
        // Empty: a local address of `localPath`.
        std::string webAddress;
        std::string localPath;
        std::string fullPath;
    };
    const std::string attached = folder.path + "/pic.png";
    const Case cases[] = {
        {"an attachment beats a link", true, {"https://example.org/a.png"}, "", attached, attached},
        {"http kept", false, {"http://example.org/a.png"}, "http://example.org/a.png", "", "http://example.org/a.png"},
        {"https kept, scheme in any case",
         false,
         {"HTTPS://example.org/b.JPG"},
         "HTTPS://example.org/b.JPG",
         "",
         "HTTPS://example.org/b.JPG"},
        {"a file link gets the base and the encoded path",
         false,
         {"file:///home/me/pic one.png"},
         "",
         "/home/me/pic one.png",
         "file:///home/me/pic one.png"},
        {"only the first image link counts",
         false,
         {"https://example.org/notes.txt", "/data/first.gif", "https://example.org/second.png"},
         "",
         "/data/first.gif",
         "file:///data/first.gif"},
        {"no image at all", false, {"https://example.org/notes.txt"}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row keeps the links of earlier rows off event 6; they would come
        // first and decide the picture.
        RecordsTest::Harness harness;
        ASSERT_TRUE(harness.viewModel);
        const Guid id = RecordsTest::EventId(6);
        harness.Group([&] {
            // The links go in before the attachment, so when the attachment wins it cannot be
            // because it was added first.
            for (const std::string& link : c.links) {
                harness.timeline->AddEventLink(id, Guid::NewGuid(), link, "", "Link");
            }
            if (c.attachment) {
                harness.timeline->SetEventImage(id, Guid::NewGuid(), "pic.png", "Picture", folder.path);
            }
        });
        const Json::Value update = harness.Take();
        const Json::Value* record = RecordsTest::FindEvent(update, id);
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->isMember("imagePath"));
        const std::string imagePath = (*record)["imagePath"].asString();
        if (!c.webAddress.empty()) {
            EXPECT_EQ(imagePath, c.webAddress);
        } else if (!c.localPath.empty()) {
            ExpectLocalAddress(imagePath, c.localPath);
        } else {
            EXPECT_EQ(imagePath, "");
        }
        EXPECT_EQ((*record)["fullImagePath"].asString(), c.fullPath);
        // Choosing a link as the picture does not take it out of the list, and links that are not
        // images are listed too.
        EXPECT_EQ((*record)["links"].size(), c.links.size());
    }
}

// Follows one awkward file name the whole way: from a link, to the address in the record, back
// through decoding, and into the allow list that decides whether the file may be served.
TEST(OVDocumentViewModelRecords, ImageNameWithPercentHashAndQuestionMarkReachesTheLocalFileHost)
{
    TempFolder folder;
    // Sent raw, "%41" would be served as "A", and "#" and "?" would end the path.
    const std::string path = folder.path + "/a%41 #?.png";
    // The file has to exist, because realpath below fails for a missing one. The temporary stream
    // is closed at the end of this statement, so the file is complete before anything looks at it.
    std::ofstream(path) << "image";
    // Guards the test itself: decoding must change the name (a%41 turns into aA), or a forgotten
    // encoding step would go unnoticed.
    ASSERT_NE(UrlDecode(path), path);
    std::string imagePath;
    // Declared outside the block so that this shared pointer keeps the list alive after the
    // harness is destroyed, for the last check of the test.
    std::shared_ptr<LocalFileAllowList> localFiles;
    {
        RecordsTest::Harness harness;
        ASSERT_TRUE(harness.viewModel);
        localFiles = harness.localFiles;
        // The path is refused before the link exists, which shows that the later permission comes
        // from publishing the image.
        EXPECT_FALSE(localFiles->Check(path).allowed);
        harness.Group([&] {
            harness.timeline->AddEventLink(RecordsTest::EventId(2), Guid::NewGuid(), "file://" + path, "", "Odd name");
        });
        const Json::Value update = harness.Take();
        const Json::Value* record = RecordsTest::FindEvent(update, RecordsTest::EventId(2));
        ASSERT_TRUE(record);
        imagePath = (*record)["imagePath"].asString();
        ExpectLocalAddress(imagePath, path);
        // What the local-file host does with a request: decode after its base, ask the list.
        const std::string requested = UrlDecode(imagePath.substr(std::string(kLocalFileBase).size()));
        const LocalFileAllowList::Decision decision = localFiles->Check(requested);
        EXPECT_TRUE(decision.allowed) << decision.reason;
        // The list reports the resolved path, which differs from the given one where /tmp is a
        // symbolic link, so the expected value is resolved too. realpath allocates its result with
        // malloc, hence the std::free.
        char* real = realpath(path.c_str(), nullptr);
        ASSERT_TRUE(real);
        EXPECT_EQ(decision.realPath, real);
        std::free(real);
    }
    // The view model withdraws what it published when it goes.
    EXPECT_FALSE(localFiles->Check(path).allowed);
}

// Pins the wording and the calendar arithmetic of the ages against values counted by hand; the
// test of the full state relies on this, since it takes its expected values from the view model.
TEST(OVDocumentViewModelRecords, RelationshipAgesFollowBirthAndDeath)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    struct Case {
        int event;
        int entity;
        const char* age;
        const char* shortAge;
    };
    // Spans counted by hand on the calendar. The long age drops every unit finer than the
    // coarser precision (the entities' days); the short age after death is the full span.
    const Case cases[] = {
        // Birth only, the event after it.
        {1, 1, "30 years, 4 months, 5 days old", "30 years, 4 months"},
        // The event before the birth.
        {2, 1, "5 years, 1 month, 5 days before birth", "-5 years, 1 month"},
        // Death before the event: after death, the short age from birth.
        {1, 2, "5 years, 6 months, 2 weeks, 5 days after death", "40 years, 1 month"},
        {1, 6, "1 day after death", "2 days, 14 hours"},
        // Between birth and death.
        {2, 2, "4 years, 8 months, 1 week, 2 days old", "4 years, 8 months"},
        // No birth.
        {1, 3, "", ""},
    };
    // Worked example for event 1 and entity 1: 63730852200 - 62773056000 = 957796200 seconds, or
    // 11085 days and 14.5 hours, which leads from 1990-03-15 to 2020-07-20 14:30. That is 30
    // years, 4 months and 5 days. The 14 hours and 30 minutes are dropped from the long age
    // because the birth is known only to the day.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << ", entity " << c.entity);
        const Json::Value* record = RecordsTest::FindEvent(harness.first, RecordsTest::EventId(c.event));
        ASSERT_TRUE(record);
        const Json::Value* relationship = nullptr;
        for (const Json::Value& item : (*record)["relationships"]) {
            // Ids are compared as Guid values, so the way the record spells them does not matter.
            if (Guid(item["entityId"].asString()) == RecordsTest::EntityId(c.entity)) {
                relationship = &item;
            }
        }
        ASSERT_TRUE(relationship);
        EXPECT_EQ((*relationship)["age"].asString(), c.age);
        EXPECT_EQ((*relationship)["shortAge"].asString(), c.shortAge);
    }
    // The rest of a relationship record, in ascending entity order.
    const Json::Value& later = (*RecordsTest::FindEvent(harness.first, RecordsTest::EventId(1)))["relationships"];
    // Fatal, because the checks below index up to later[3]. The record itself was used without a
    // null check since the loop above already asserted that event 1 has one.
    ASSERT_EQ(later.size(), 4u);
    std::vector<Guid> order;
    for (const Json::Value& item : later) {
        order.emplace_back(item["entityId"].asString());
    }
    EXPECT_EQ(order, (std::vector<Guid>{RecordsTest::EntityId(1), RecordsTest::EntityId(2), RecordsTest::EntityId(3),
                                        RecordsTest::EntityId(6)}));
    // Index 3 is entity 6, by the order just verified.
    EXPECT_EQ(later[3]["entityName"].asString(), "Brief");
    EXPECT_EQ(later[3]["role"].asString(), "Witness");
    EXPECT_EQ(later[3]["icon"].asString(), "eye");
    EXPECT_EQ(later[3]["color"].asString(), harness.Entity(6)->GetColor());
    EXPECT_DOUBLE_EQ(later[3]["percent"].asDouble(), 0.25);
}

// The full state fills every record at once, and whatever it measures once for many records,
// every age it sends must be the one measured afresh for that relationship alone: events on one
// day shared by many entities, spans met both as long and short texts, before birth, between
// birth and death and after death, at day and minute precision; and again after a birth moved
// between two full states.
TEST(OVDocumentViewModelRecords, FullStateAgesAreThoseMeasuredAfresh)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    OVRangeProperty* date = harness.Date();
    const int64_t day = 86400;
    const int64_t born = 62773056000;  // entity 1's birth, 1990-03-15
    // A start in seconds, with a precision code: 5 stands for days and 7 for minutes.
    struct Case {
        int64_t start;
        int32_t precision;
    };
    const Case cases[] = {
        {born - 400 * day, 5},
        {born - day, 5},
        {born, 5},
        {born + day, 5},
        {born + day, 5},
        {born + 45 * day, 5},
        {born + 400 * day, 5},
        {born + 400 * day + 600, 7},
        {born + 11000 * day, 5},
        {born + 11000 * day, 5},
        {born + 11031 * day, 5},
        {born + 11031 * day + 7260, 7},
        // After entity 2's death (2015-01-01) and around entity 6's two days in 2020.
        {born + 9000 * day, 5},
        {born + 11083 * day, 5},
        {born + 11083 * day + 3600, 7},
    };
    // Holds the new ids in the order of the table, and later steps pick rows by index: 1 is the
    // day before the birth, 5 is 45 days after it, and 7 is 400 days and 600 seconds after it. Add
    // new rows at the end, or those indexes point at other events.
    std::vector<Guid> added;
    for (const Case& c : cases) {
        OVEvent* event =
            harness.timeline->CreateEvent("Aged", "", Guid(), false, date->PositionFromValue(c.start, c.precision),
                                          date->SpanFromValue(day), Json::Value(Json::arrayValue), date, false);
        ASSERT_TRUE(event);
        added.push_back(event->GetId());
        // Fifteen events with four entities each give 60 relationships. The repeated starts in the
        // table matter: they make the same span come up for more than one event, where a shared
        // measurement could go wrong.
        for (int entity : {1, 2, 3, 6}) {
            harness.timeline->AddRelationship(event->GetId(), RecordsTest::EntityId(entity), RecordsTest::kWitness,
                                              1.0);
        }
    }

    // Expected ages come from ComputeRelationshipAge, called for one relationship at a time, so
    // this proves agreement between the full state and a single measurement, not the calendar
    // arithmetic. An ASSERT in here ends only the lambda; the test carries on.
    auto expectFreshAges = [&harness, date](const std::string& base64) {
        const Json::Value update = ViewModelTest::DecodeUpdate(base64);
        size_t checked = 0;
        size_t related = 0;
        std::set<std::string> ages;
        for (const auto& [id, event] : harness.timeline->GetEvents()) {
            SCOPED_TRACE(event->GetTitle() + " " + id.ToString());
            const Json::Value* record = RecordsTest::FindEvent(update, id);
            ASSERT_TRUE(record);
            const OVRangeValue* value = event->GetRangeValue(date->GetId());
            // An event without a value for the date property has no start, and null is then passed
            // on as its position.
            const OVRangePosition* start = value ? value->GetPosition() : nullptr;
            // Counted from the timeline and not from the update, so a relationship missing from a
            // record leaves checked too low instead of being skipped silently.
            related += event->GetRelationships().size();
            for (const Json::Value& item : (*record)["relationships"]) {
                const OVEntity* entity = harness.timeline->GetEntity(Guid(item["entityId"].asString()));
                ASSERT_TRUE(entity);
                OVRelationshipUpdates fresh;
                // The positions are owned here and only lent to the call below, so both pointers
                // must stay in scope until it returns.
                const std::unique_ptr<OVRangePosition> birth = entity->GetCreatePosition();
                const std::unique_ptr<OVRangePosition> death = entity->GetDestroyPosition();
                harness.viewModel->ComputeRelationshipAge(fresh, birth.get(), death.get(), start);
                EXPECT_EQ(item["age"].asString(), fresh.age) << entity->GetName();
                EXPECT_EQ(item["shortAge"].asString(), fresh.shortAge) << entity->GetName();
                // The separator keeps the two texts apart, so different pairs cannot join into the
                // same string.
                ages.insert(fresh.age + "|" + fresh.shortAge);
                ++checked;
            }
        }
        // Every relationship was seen, and the ages are many different ones, not one repeated.
        EXPECT_EQ(checked, related);
        EXPECT_GT(ages.size(), 30u);
    };
    expectFreshAges(harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", ""));
    // Drops the changes made while setting up, before the birth is moved.
    harness.Take();

    // Born 45 days later: the next full state measures from the new birth.
    harness.Group([&] { harness.Entity(1)->SetCreateRangePositionOwned(date->PositionFromValue(born + 45 * day, 5)); });
    harness.Take();
    const std::string moved = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", "");
    expectFreshAges(moved);
    const Json::Value movedUpdate = ViewModelTest::DecodeUpdate(moved);
    // Row 5 starts at born + 45 days, exactly the new birth, so its age must be zero. Entity 1 is
    // at index 0 because relationships are listed in ascending entity order.
    const Json::Value* atNewBirth = RecordsTest::FindEvent(movedUpdate, added[5]);
    ASSERT_TRUE(atNewBirth);
    EXPECT_EQ((*atNewBirth)["relationships"][0]["age"].asString(), "0 seconds old");

    // Birth and death tied to events: measured from where those events stand, not from the
    // positions stored before the ties.
    harness.Group([&] {
        // Row 7 becomes the birth of entity 1, so that event must now show an age of zero,
        // although the stored birth still lies 355 days earlier.
        harness.timeline->SetEntityCreateEvent(RecordsTest::EntityId(1), added[7], "0", true);
        // Row 1 is 1990-03-14, more than a year before row 7, so entity 2 must count as dead at
        // row 7.
        harness.timeline->SetEntityDestroyEvent(RecordsTest::EntityId(2), added[1], "0", false);
    });
    harness.Take();
    // Without both ties in place the ages would still be measured from the stored positions, and
    // the checks below would test nothing new.
    ASSERT_TRUE(harness.Entity(1)->GetCreateEvent() && harness.Entity(2)->GetDestroyEvent());
    const std::string tied = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", "");
    expectFreshAges(tied);
    const Json::Value tiedUpdate = ViewModelTest::DecodeUpdate(tied);
    const Json::Value* atTiedBirth = RecordsTest::FindEvent(tiedUpdate, added[7]);
    ASSERT_TRUE(atTiedBirth);
    // Set when entity 1 is found; otherwise a record without that relationship would pass the loop
    // unchecked.
    bool sawBirth = false;
    for (const Json::Value& item : (*atTiedBirth)["relationships"]) {
        if (item["entityId"].asString() == RecordsTest::EntityId(1).ToString()) {
            EXPECT_EQ(item["age"].asString(), "0 seconds old");
            sawBirth = true;
        } else if (item["entityId"].asString() == RecordsTest::EntityId(2).ToString()) {
            EXPECT_NE(item["age"].asString().find(" after death"), std::string::npos) << item["age"].asString();
        }
    }
    EXPECT_TRUE(sawBirth);
}

TEST(OVDocumentViewModelRecords, AMovedBirthRefreshesTheAgesOfItsEvents)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    OVEntity* born = harness.Entity(1);
    // Born a year later: 1991-03-15.
    const int64_t year = 365 * 86400;
    // 365 days make a whole calendar year here, as no 29 February lies between the two dates.
    // Every age counted from this birth therefore loses exactly one year, and event 1 goes from 30
    // years, 4 months, 5 days to 29.
    harness.Group([&] { born->SetCreateRangePositionOwned(harness.Date()->PositionFromValue(62773056000 + year, 5)); });
    const Json::Value update = harness.Take();
    const Json::Value* entity = RecordsTest::FindEntity(update, RecordsTest::EntityId(1));
    ASSERT_TRUE(entity);
    EXPECT_EQ((*entity)["startTS"].asInt64(), 62773056000 + year);
    EXPECT_TRUE((*entity)["hasStart"].asBool());
    const Json::Value* later = RecordsTest::FindEvent(update, RecordsTest::EventId(1));
    ASSERT_TRUE(later);
    EXPECT_EQ((*later)["relationships"][0]["age"].asString(), "29 years, 4 months, 5 days old");
    // The event itself was not edited, so its record carries the new ages without the other
    // fields, unlike the whole records of the first update.
    EXPECT_FALSE(later->isMember("title"));
}

TEST(OVDocumentViewModelRecords, WholeRecordsOfTheFirstUpdate)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    const Json::Value* later = RecordsTest::FindEvent(harness.first, RecordsTest::EventId(1));
    const Json::Value* early = RecordsTest::FindEvent(harness.first, RecordsTest::EventId(2));
    const Json::Value* valued = RecordsTest::FindEvent(harness.first, RecordsTest::EventId(6));
    ASSERT_TRUE(later && early && valued);
    // Minute precision at the start, an empty span has no duration text.
    EXPECT_EQ((*later)["startTS"].asInt64(), 63730852200);
    EXPECT_EQ((*later)["endTS"].asInt64(), 63730852200);
    EXPECT_EQ((*later)["precision"].asInt(), 7);
    EXPECT_EQ((*later)["durationString"].asString(), "");
    // The end is the start plus the span, here two days or 172800 seconds.
    EXPECT_EQ((*early)["endTS"].asInt64() - (*early)["startTS"].asInt64(), 2 * 86400);
    // A span counted in seconds ends at second precision, the finer of the two.
    EXPECT_EQ((*early)["precision"].asInt(), 8);
    EXPECT_NE((*early)["durationString"].asString(), "");
    EXPECT_NE((*early)["dateString"].asString(), "");
    EXPECT_EQ((*early)["color"].asString(), "red");
    EXPECT_EQ((*early)["filterResult"].asInt(), 2);
    // Values as shown: the list option's text, a yes/no property's word.
    EXPECT_EQ((*valued)["valueUpdates"]["Stage"].asString(), "Draft");
    EXPECT_EQ((*valued)["valueUpdates"]["Complete"].asString(), "Yes");
    // Every key of a whole record, children lists included even when empty.
    for (const char* key :
         {"title",        "displayId",      "startTS",      "endTS",        "precision",    "maxScale",
          "dateString",   "durationString", "color",        "priority",     "filterResult", "isFaded",
          "imagePath",    "fullImagePath",  "valueUpdates", "attachments",  "links",        "tags",
          "dependencies", "successors",     "childUpdates", "childDeletes", "relationships"}) {
        EXPECT_TRUE(valued->isMember(key)) << key;
    }
    // Children sit under their parents only.
    const Json::Value* parent = RecordsTest::FindEvent(harness.first, RecordsTest::EventId(3));
    ASSERT_TRUE(parent);
    ASSERT_EQ((*parent)["childUpdates"].size(), 1u);
    EXPECT_EQ(Guid((*parent)["childUpdates"][0]["id"].asString()), RecordsTest::EventId(4));
    // FindEvent also finds nested records, so it cannot show that a child is absent at the top;
    // the root list has to be scanned directly.
    for (const Json::Value& root : harness.first["eventUpdates"]) {
        EXPECT_NE(Guid(root["id"].asString()), RecordsTest::EventId(4));
        EXPECT_NE(Guid(root["id"].asString()), RecordsTest::EventId(5));
    }

    const Json::Value* born = RecordsTest::FindEntity(harness.first, RecordsTest::EntityId(1));
    const Json::Value* dead = RecordsTest::FindEntity(harness.first, RecordsTest::EntityId(2));
    const Json::Value* unborn = RecordsTest::FindEntity(harness.first, RecordsTest::EntityId(3));
    ASSERT_TRUE(born && dead && unborn);
    EXPECT_EQ((*born)["startTS"].asInt64(), 62773056000);
    EXPECT_TRUE((*born)["hasStart"].asBool());
    EXPECT_FALSE((*born)["hasStop"].asBool());
    // stopTS is sent as 0 even without an end, so a reader needs hasStop to tell a missing end
    // from a real time of 0.
    EXPECT_EQ((*born)["stopTS"].asInt64(), 0);
    EXPECT_TRUE((*dead)["hasStop"].asBool());
    EXPECT_FALSE((*unborn)["hasStart"].asBool());
    EXPECT_EQ((*born)["type"].asString(), "Person");
    EXPECT_EQ((*born)["icon"].asString(), "person");
    EXPECT_TRUE((*born)["visibleAsColumn"].asBool());
    // relUpdates maps the id of an event, as text, to the name of the role the entity has there.
    EXPECT_EQ((*born)["relUpdates"][RecordsTest::EventId(1).ToString()].asString(), "Witness");
    EXPECT_EQ((*born)["relUpdates"].size(), 2u);
}

TEST(OVDocumentViewModelRecords, ARemovedChildLeavesNoRecordUnderItsParent)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    harness.Group([&] {
        // The order matters: the rename first gives event 5 a pending record under its parent,
        // event 4, and detaching it must then take that record out again. Otherwise the page would
        // be told to delete and to update the same child.
        harness.timeline->SetEventTitle(RecordsTest::EventId(5), "Renamed");
        harness.timeline->DetachEventFromParent(RecordsTest::EventId(5));
    });
    const Json::Value update = harness.Take();
    const Json::Value* child = RecordsTest::FindEvent(update, RecordsTest::EventId(4));
    ASSERT_TRUE(child);
    EXPECT_EQ(RecordsTest::Ids((*child)["childDeletes"]), std::vector<Guid>{RecordsTest::EventId(5)});
    EXPECT_EQ((*child)["childUpdates"].size(), 0u);
    // It is a root event now, with its new title.
    const Json::Value* moved = RecordsTest::FindEvent(update, RecordsTest::EventId(5));
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)["title"].asString(), "Renamed");
}

TEST(OVDocumentViewModelRecords, DependenciesRefreshedTwiceListEachSuccessorOnce)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    const Guid date = harness.Date()->GetId();
    harness.Group([&] {
        // The dependent event comes first and its predecessor third. The last argument is the
        // reverse of the flag in the record: false here is sent as true for event 1, and true
        // below is sent as false for event 6.
        harness.timeline->AddDependency(RecordsTest::EventId(1), date, RecordsTest::EventId(2), "", false);
        harness.timeline->AddDependency(RecordsTest::EventId(6), date, RecordsTest::EventId(2), "", true);
    });
    // Refreshing twice before one update shows that the lists are rebuilt each time; appending
    // would name each successor more than once.
    harness.viewModel->RefreshEventDependencies(harness.Event(2));
    harness.viewModel->RefreshEventDependencies(harness.Event(2));
    const Json::Value update = harness.Take();
    const Json::Value* predecessor = RecordsTest::FindEvent(update, RecordsTest::EventId(2));
    const Json::Value* fromEnd = RecordsTest::FindEvent(update, RecordsTest::EventId(1));
    const Json::Value* fromStart = RecordsTest::FindEvent(update, RecordsTest::EventId(6));
    ASSERT_TRUE(predecessor && fromEnd && fromStart);
    std::vector<Guid> successors = RecordsTest::Ids((*predecessor)["successors"]);
    // Sorted because the test does not fix the order of successors, only which ones are listed and
    // how often.
    std::sort(successors.begin(), successors.end());
    EXPECT_EQ(successors, (std::vector<Guid>{RecordsTest::EventId(1), RecordsTest::EventId(6)}));
    EXPECT_EQ((*predecessor)["dependencies"].size(), 0u);
    // Each successor names its predecessor with the dependency's add-to-end flag.
    ASSERT_TRUE((*fromEnd)["dependencies"].isMember(RecordsTest::EventId(2).ToString()));
    ASSERT_TRUE((*fromStart)["dependencies"].isMember(RecordsTest::EventId(2).ToString()));
    EXPECT_TRUE((*fromEnd)["dependencies"][RecordsTest::EventId(2).ToString()].asBool());
    EXPECT_FALSE((*fromStart)["dependencies"][RecordsTest::EventId(2).ToString()].asBool());
    EXPECT_EQ((*fromEnd)["successors"].size(), 0u);
}

// A changed value sends the event's values and its links together, in the event's own record,
// also for an event nested two levels down.
TEST(OVDocumentViewModelRecords, AChangedValueSendsTheEventsLinksInItsOwnRecord)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    const Guid date = harness.Date()->GetId();
    // Event 5 depends on event 1, so event 1 should have a successor but no dependency, and event
    // 5 the reverse.
    harness.Group(
        [&] { harness.timeline->AddDependency(RecordsTest::EventId(5), date, RecordsTest::EventId(1), "", true); });
    // Takes away the update caused by adding the dependency, so the links seen in the loop come
    // from the value change alone.
    harness.Take();
    const OVProperty* complete = harness.timeline->GetMetaTemplate()->GetPropertyByName("Complete");
    ASSERT_TRUE(complete);
    // Event 1 is a root, while event 5 sits below event 4, which sits below event 3.
    for (int n : {1, 5}) {
        SCOPED_TRACE(n);
        harness.Group(
            [&] { harness.timeline->SetEventValueFromText(RecordsTest::EventId(n), complete->GetId(), "Yes"); });
        const Json::Value update = harness.Take();
        const Json::Value* record = RecordsTest::FindEvent(update, RecordsTest::EventId(n));
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["valueUpdates"]["Complete"].asString(), "Yes");
        ASSERT_TRUE(record->isMember("dependencies") && record->isMember("successors"));
        if (n == 5) {
            EXPECT_EQ((*record)["dependencies"].getMemberNames(),
                      std::vector<std::string>{RecordsTest::EventId(1).ToString()});
            EXPECT_EQ((*record)["successors"].size(), 0u);
        } else {
            EXPECT_EQ((*record)["dependencies"].size(), 0u);
            EXPECT_EQ(RecordsTest::Ids((*record)["successors"]), std::vector<Guid>{RecordsTest::EventId(5)});
        }
        // Its parent's record only carries it.
        if (const Json::Value* parent = RecordsTest::FindEvent(update, RecordsTest::EventId(4))) {
            EXPECT_FALSE(parent->isMember("dependencies"));
        }
    }
}

TEST(OVDocumentViewModelRecords, FilterResultsOfAllEventsMatchTheFilterEventByEvent)
{
    // The callback sets up the filter before the first update is built, which is why harness.first
    // already holds filtered results.
    RecordsTest::Harness harness(true, [](OVTimeline& timeline) {
        timeline.SetUIStateValue("FilterIsActive", FLLibrary::FLData(true));
        timeline.SetCurrentFilter(std::shared_ptr<OVFilter>(OVFilter::Create("", "Tag: blue", &timeline)));
    });
    ASSERT_TRUE(harness.viewModel);
    // Shown (2) where the event matches, kept for a matching descendant (1), else hidden (0).
    const int expected[] = {0, 0, 1, 1, 2, 0};
    // Event n is checked against expected[n - 1]. Event 5 is the match, so its parent 4 and its
    // grandparent 3 get 1 to keep the way to it visible.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const Json::Value* record = RecordsTest::FindEvent(harness.first, RecordsTest::EventId(n));
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["filterResult"].asInt(), expected[n - 1]);
    }
    // Nothing in the timeline has changed, yet each event must still get a record with its result.
    harness.viewModel->RefilterAllEvents();
    const Json::Value update = harness.Take();
    const OVFilter* filter = harness.timeline->GetCurrentFilter();
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const Json::Value* record = RecordsTest::FindEvent(update, RecordsTest::EventId(n));
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["filterResult"].asInt(), expected[n - 1]);
        // Asks the filter about one event at a time, so the pass over all events cannot drift from
        // the single-event answer.
        EXPECT_EQ((*record)["filterResult"].asInt(), filter->MatchEvent(*harness.Event(n)));
        EXPECT_FALSE(record->isMember("title"));
    }
}

TEST(OVDocumentViewModelRecords, ARelationshipAddedAndRemovedInOneUpdateStaysRemoved)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    // Gives entity 4 two relationships that the page already knows: event 6 is removed later and
    // event 3 stays.
    harness.Group([&] {
        harness.timeline->AddRelationship(RecordsTest::EventId(6), RecordsTest::EntityId(4), RecordsTest::kSetting,
                                          1.0);
        harness.timeline->AddRelationship(RecordsTest::EventId(3), RecordsTest::EntityId(4), RecordsTest::kSetting,
                                          1.0);
    });
    harness.Take();
    // The page removes "relDeletes" and then puts "relUpdates": an entry left in both would
    // bring the relationship back.
    harness.Group([&] {
        // Event 2 is linked and unlinked within one update. It must still appear in relDeletes and
        // must leave no entry in relUpdates.
        harness.timeline->AddRelationship(RecordsTest::EventId(2), RecordsTest::EntityId(4), RecordsTest::kSetting,
                                          1.0);
        harness.timeline->RemoveRelationship(RecordsTest::EventId(2), RecordsTest::EntityId(4));
        harness.timeline->RemoveRelationship(RecordsTest::EventId(6), RecordsTest::EntityId(4));
    });
    const Json::Value update = harness.Take();
    const Json::Value* rome = RecordsTest::FindEntity(update, RecordsTest::EntityId(4));
    ASSERT_TRUE(rome);
    std::vector<Guid> deleted = RecordsTest::Ids((*rome)["relDeletes"]);
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<Guid>{RecordsTest::EventId(2), RecordsTest::EventId(6)}));
    // Event 3 was not touched by the second group but is listed all the same, so relUpdates here
    // holds the relationships that remain, not just the new ones.
    EXPECT_EQ((*rome)["relUpdates"].getMemberNames(), std::vector<std::string>{RecordsTest::EventId(3).ToString()});
}
