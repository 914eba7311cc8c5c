/*
 * Checks how the notes and keywords of a sheet turn into item properties, which properties count
 * as changed, and how items keep their children. ParseFieldNote splits a single note at a colon;
 * ReadNotesAndKeywords applies that rule to a whole list, recording where each field sits and, if
 * its last argument is true, storing the values too. SetProperty and SetTitle add change marks,
 * and ClearChangeIfValue takes one away when the value agrees. The child tests cover ownership,
 * order and lookup by id.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Regex.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "sync/OVUlyssesItem.h"

namespace {

using Strings = std::vector<std::string>;

// Makes a loaded, non-provisional document. Create marks every property given with a value, so a
// sheet with a title starts with "Title" marked, while one without starts with no marks; tests
// that compare the whole set of marks use the latter.
std::unique_ptr<OVUlyssesItem> Sheet(const std::string& id, const std::string& title = "")
{
    std::map<std::string, std::string> properties;
    if (!title.empty())
        properties["Title"] = title;
    return OVUlyssesItem::Create(id, "document", properties, true, false);
}

}  // namespace

// The hand-written scan against the pattern it stands for, run by the regular-expression engine:
// every note over a small alphabet up to six characters, and the notes that matter by name.
TEST(OVUlyssesItemFieldNote, ScanAgreesWithThePatternOnEveryShortNote)
{
    // The name needs at least one character, so a leading colon belongs to it: ":lead: x" gives
    // the name ":lead" and the value "x". A line break before the colon rules the match out.
    const Regex pattern("^([^\\r\\n]+?):");
    ASSERT_TRUE(pattern.IsValid());
    // The fatal assertion inside returns from this lambda only, so after a mismatch the loops go
    // on to the next note.
    auto check = [&](const std::string& note) {
        Regex::Match match;
        OVUlyssesItem::FieldNote field;
        const bool scanned = OVUlyssesItem::ParseFieldNote(note, field);
        const bool matched = pattern.Search(note, match);
        ASSERT_EQ(scanned, matched) << "note [" << note << "]";
        if (!matched)
            return;
        const std::string name(Regex::GroupText(note, match, 1));
        // The value starts after the whole match, colon included, and runs to the end of the note
        // across any line breaks.
        const std::string rest = note.substr(match[0].start + match[0].length);
        // A name may be blank after trimming and the note still counts as a match: "  : blank
        // name" gives an empty name.
        EXPECT_EQ(field.name, TrimCopy(name, "\t\r\n ")) << "note [" << note << "]";
        EXPECT_EQ(field.value, TrimCopy(rest, "\t\r\n ")) << "note [" << note << "]";
    };
    const std::string alphabet = "a :\n\r\t";
    std::vector<std::string> layer{""};
    // At each pass the layer holds every note of exactly that length, starting with the empty one.
    // Six characters up to length six make 1 + 6 + 36 + ... + 46656 = 55987 notes. The last layer
    // is checked but not extended.
    for (int length = 0; length <= 6; ++length) {
        std::vector<std::string> next;
        for (const std::string& note : layer) {
            check(note);
            if (length < 6) {
                for (char c : alphabet)
                    next.push_back(note + c);
            }
        }
        layer = std::move(next);
    }
    for (const char* note : {"Location: Paris", "Location:\nfirst line\nsecond line", "Location:Paris", "A: b: c",
                             "no colon here\nLater: line", ":lead: x", "  : blank name", "Title: New"}) {
        check(note);
    }
}

// The notes of one sheet as fields: which note holds which field, and what the properties become.
TEST(OVUlyssesItemFieldNote, NotesBecomeFieldsByTheirFirstColon)
{
    struct Case {
        const char* name;
        Strings notes;
        std::map<std::string, int32_t> index;       // field to note position
        std::map<std::string, std::string> values;  // property values afterwards (Title aside)
    };
    // Positions count all notes, not just those holding a field: with a plain note between the two
    // "Place" notes, the winner sits at 2.
    const Case cases[] = {
        {"one line", {"Location: Paris"}, {{"Location", 0}}, {{"Location", "Paris"}}},
        {"value on two lines",
         {"Location:\nfirst line\nsecond line"},
         {{"Location", 0}},
         {{"Location", "first line\nsecond line"}}},
        {"no space", {"Location:Paris"}, {{"Location", 0}}, {{"Location", "Paris"}}},
        {"name ends at the first colon", {"A: b: c"}, {{"A", 0}}, {{"A", "b: c"}}},
        {"no colon on the first line", {"plain words\nLater: line"}, {}, {}},
        {"the later of two wins", {"Place: one", "just a note", "Place: two"}, {{"Place", 2}}, {{"Place", "two"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = Sheet("S1", "Chapter");
        item->ReadNotesAndKeywords(c.notes, {}, true);
        EXPECT_EQ(item->GetNotes(), c.notes);
        for (const auto& [field, position] : c.index)
            EXPECT_EQ(item->GetNoteIndex(field), position) << field;
        // This is a copy, so erasing the title below leaves the item alone. The remaining map is
        // compared whole, and a field that should not be there fails the test too.
        std::map<std::string, std::string> values = item->GetProperties();
        EXPECT_EQ(values["Title"], "Chapter");
        values.erase("Title");
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(item->GetNoteIndex("Missing"), -1);
        for (const auto& [field, value] : c.values)
            EXPECT_EQ(item->GetChangedProperties().count(field), 0u) << "read fields are not changes: " << field;
    }
}

TEST(OVUlyssesItemFieldNote, ATitleNoteRenamesTheItem)
{
    auto item = Sheet("S1", "Old");
    // The title read from the note replaces the one given at creation.
    item->ReadNotesAndKeywords({"Title: New"}, {}, true);
    EXPECT_EQ(item->GetTitle(), "New");
    EXPECT_EQ(item->GetProperty("Title"), "New");
}

// Keywords become the "Keywords" property, marked as changed after the reset; none leave it out.
TEST(OVUlyssesItemFieldNote, KeywordsAreOneLinePerKeywordAndMarked)
{
    auto item = Sheet("S1");
    item->ReadNotesAndKeywords({}, {"a", "b"}, true);
    EXPECT_EQ(item->GetProperties().at("Keywords"), "a\nb");
    EXPECT_EQ(item->GetKeywords(), (Strings{"a", "b"}));
    EXPECT_EQ(item->GetChangedProperties(), (std::set<std::string>{"Keywords"}));

    auto bare = Sheet("S2");
    bare->ReadNotesAndKeywords({"Place: x"}, {}, true);
    // The map is asked directly because GetProperty answers an empty string for a missing property
    // as well as for an empty one.
    EXPECT_EQ(bare->GetProperties().count("Keywords"), 0u);
    EXPECT_TRUE(bare->GetChangedProperties().empty());
}

// The read before a commit renews the note positions and the keywords only.
TEST(OVUlyssesItemFieldNote, ReadingWithoutSettingKeepsValuesAndMarks)
{
    auto item = Sheet("S1");
    item->ReadNotesAndKeywords({"Place: Rome"}, {"a"}, true);
    item->SetProperty("Place", "Paris");
    // The note still says Rome, but the local edit to Paris has to survive until it is written.
    // Positions do move: "Place" goes from 0 to 1, and "Mood" gets position 2 without getting a
    // value.
    item->ReadNotesAndKeywords({"other", "Place: Rome", "Mood: dark"}, {"b"}, false);
    EXPECT_EQ(item->GetProperty("Place"), "Paris");
    EXPECT_EQ(item->GetProperty("Keywords"), "a");
    EXPECT_EQ(item->GetProperty("Mood"), "");
    EXPECT_EQ(item->GetNoteIndex("Place"), 1);
    EXPECT_EQ(item->GetNoteIndex("Mood"), 2);
    EXPECT_EQ(item->GetKeywords(), Strings{"b"});
    // The "Keywords" mark dates from the first read and the "Place" mark from SetProperty; the
    // second read neither adds nor clears any.
    EXPECT_EQ(item->GetChangedProperties(), (std::set<std::string>{"Keywords", "Place"}));
}

// The stored value is compared read back trimmed, both when marking and when clearing a mark.
TEST(OVUlyssesItemChanges, MarksCompareTheTrimmedStoredValue)
{
    auto item = Sheet("S1");
    // The qualified call goes past the override in OVUlyssesItem, which stores a value without
    // marking it.
    item->OVSyncItem::SetProperty("Place", "x");
    // Only the stored side is trimmed: "x" differs from " x ", so the new value is stored with its
    // blanks and marked.
    item->SetProperty("Place", " x ");
    EXPECT_EQ(item->GetChangedProperties(), std::set<std::string>{"Place"});
    EXPECT_EQ(item->GetProperties().at("Place"), " x ");
    item->ClearChangeIfValue("Place", " x ");
    EXPECT_EQ(item->GetChangedProperties(), std::set<std::string>{"Place"}) << "the stored value reads back as x";
    item->ClearChangeIfValue("Place", "x");
    EXPECT_TRUE(item->GetChangedProperties().empty());

    auto other = Sheet("S2");
    other->OVSyncItem::SetProperty("Place", " x ");
    // The other way round, the stored " x " reads back as "x" and equals the new value, so there
    // is neither a mark nor a write.
    other->SetProperty("Place", "x");
    EXPECT_TRUE(other->GetChangedProperties().empty());
    EXPECT_EQ(other->GetProperties().at("Place"), " x ") << "a value equal but for blanks stays as stored";

    other->SetTitle("Named");
    EXPECT_EQ(other->GetTitle(), "Named");
    EXPECT_EQ(other->GetChangedProperties(), std::set<std::string>{"Title"});
}

// Made with properties, every one given with a value is marked; the status follows loading.
TEST(OVUlyssesItemChanges, CreateMarksGivenValuesAndSetsTheStatus)
{
    // The last two arguments are the loaded and provisional flags. "Place" is given empty and
    // therefore gets no mark.
    auto item =
        OVUlyssesItem::Create("G1", "folder", {{"Title", "Part"}, {"Place", ""}, {"Mood", "dark"}}, false, true);
    EXPECT_EQ(item->GetId(), "G1");
    EXPECT_EQ(item->GetType(), "folder");
    EXPECT_EQ(item->GetTitle(), "Part");
    EXPECT_EQ(item->GetChangedProperties(), (std::set<std::string>{"Mood", "Title"}));
    EXPECT_TRUE(item->IsProvisional());
    EXPECT_FALSE(item->IsLoaded());
    EXPECT_EQ(item->GetState().status, OVSyncStatusLoading);
    EXPECT_EQ(item->GetState().itemId, "G1");

    auto loaded = OVUlyssesItem::Create("S1", "document", {}, true, false);
    EXPECT_EQ(loaded->GetState().status, OVSyncStatusUnchanged);
    EXPECT_TRUE(loaded->GetChangedProperties().empty());
    // Changing the flag later updates the status in the item's state as well.
    loaded->SetLoaded(false);
    EXPECT_EQ(loaded->GetState().status, OVSyncStatusLoading);
    loaded->SetProvisional(true);
    EXPECT_TRUE(loaded->IsProvisional());
}

TEST(OVUlyssesItemTree, InsertRemoveAndIndexAmongKind)
{
    auto group = OVUlyssesItem::Create("G", "folder", {}, true, false);
    group->AddChild(Sheet("A"));
    group->AddChild(Sheet("B"));
    // A position past the end is taken as the end: with two children, 5 puts Z after B.
    group->InsertChild(Sheet("Z"), 5);
    group->InsertChild(Sheet("F"), 0);
    std::vector<std::string> ids;
    for (OVSyncItem* child : group->GetChildren()) {
        ids.push_back(child->GetId());
        EXPECT_EQ(child->GetParent(), group.get());
    }
    EXPECT_EQ(ids, (Strings{"F", "A", "B", "Z"}));

    // The owned list follows the shown one: what comes out is the object at that place.
    OVSyncItem* first = group->GetChildren()[0];
    // Ownership passes to the caller, which keeps the removed object alive for the comparison
    // below.
    auto [element, owned] = group->RemoveChild(first);
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(owned.get(), first);
    auto stranger = Sheet("X");
    // Removing an item that is not a child returns no object and leaves the three remaining
    // children in place.
    EXPECT_EQ(group->RemoveChild(stranger.get()).second, nullptr);
    EXPECT_EQ(group->GetChildren().size(), 3u);

    auto mixed = OVUlyssesItem::Create("M", "folder", {}, true, false);
    mixed->AddChild(Sheet("S1"));
    mixed->AddChild(OVUlyssesItem::Create("G1", "folder", {}, true, false));
    mixed->AddChild(Sheet("S2"));
    auto sameId = Sheet("S2");
    // Children of the other type are skipped in the count: S2 is third in the list but has index 1
    // among documents, and G1 has index 0 among folders. The match is by id, so a different object
    // named S2 finds it.
    EXPECT_EQ(mixed->IndexAmongKind(*sameId), 1);
    EXPECT_EQ(mixed->IndexAmongKind(*mixed->GetChildren()[1]), 0);
    EXPECT_EQ(mixed->IndexAmongKind(*stranger), -1);
}
