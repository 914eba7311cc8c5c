/*
 * Pins the texts that status and resolution values turn into, and the JSON objects built from them
 * for an item and its fields. Numbers are turned into names by plain functions that have a
 * fallback for values outside their range, and the ToJson methods give the same names. Resolution
 * names are also read back, and there a text that is not recognised becomes "unchanged". The
 * item's object carries both the status key and its display text, so a reader needs no table of
 * its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/tests/ModelTestSupport.h"
#include "timeline/OVSyncItem.h"
#include "timeline/OVSyncStatus.h"

namespace {

TEST(OVSyncStatusTables, EveryStatusHasItsKeyTextAndClass)
{
    // `status` is a plain number so that the rows can hold 42 and -1, which no status has; both
    // give the same three texts as 11.
    struct Case {
        int32_t status;
        const char* key;
        const char* text;
        const char* cssClass;
    };
    // The display text does not identify a status: 1 and 2 both say "Unlinked", and 3, 4 and 5 all
    // say "Modified". The key and the class differ for each of the statuses 0 to 11. The class
    // cannot be built from the key, since "new" goes with "syncStatusNewItem".
    const Case cases[] = {
        {0, "loading", "Loading", "syncStatusLoading"},
        {1, "new", "Unlinked", "syncStatusNewItem"},
        {2, "newEvent", "Unlinked", "syncStatusNewEvent"},
        {3, "changedEvent", "Modified", "syncStatusChangedEvent"},
        {4, "changedItem", "Modified", "syncStatusChangedItem"},
        {5, "changedBoth", "Modified", "syncStatusChangedBoth"},
        {6, "conflict", "Conflicts detected", "syncStatusConflict"},
        {7, "unchanged", "Up to date", "syncStatusUnchanged"},
        {8, "ignored", "Ignored", "syncStatusIgnored"},
        {9, "itemDeleted", "Document deleted", "syncStatusItemDeleted"},
        {10, "eventDeleted", "Event deleted", "syncStatusEventDeleted"},
        {11, "unknown", "Unknown", "syncStatusUnknown"},
        {42, "unknown", "Unknown", "syncStatusUnknown"},
        {-1, "unknown", "Unknown", "syncStatusUnknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(StatusKey(c.status), c.key);
        EXPECT_EQ(StatusText(c.status), c.text);
        EXPECT_EQ(StatusCssClass(c.status), c.cssClass);
    }
}

TEST(OVSyncStatusTables, ResolutionNamesBothWays)
{
    struct Case {
        int32_t resolution;
        const char* name;
    };
    // The names run from 0 to 4. The numbers 5 and -3 lie just past the end and below the start,
    // and both fall back to the name of 0.
    const Case cases[] = {{0, "unchanged"}, {1, "merged"},    {2, "keepItem"},  {3, "keepEvent"},
                          {4, "conflict"},  {5, "unchanged"}, {-3, "unchanged"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        EXPECT_EQ(ResolutionName(c.resolution), c.name);
    }
    struct Read {
        const char* text;
        OVSyncResolution resolution;
    };
    // Case is ignored, but the whole text must match: "keep" is too short and "keepItem " has a
    // blank too many, so both read as unchanged. A caller cannot tell such a text from one that
    // really says "unchanged".
    const Read reads[] = {
        {"keepItem", OVSyncResolutionKeepItem}, {"KEEPITEM", OVSyncResolutionKeepItem},
        {"Merged", OVSyncResolutionMerged},     {"keepevent", OVSyncResolutionKeepEvent},
        {"Conflict", OVSyncResolutionConflict}, {"keep", OVSyncResolutionUnchanged},
        {"", OVSyncResolutionUnchanged},        {"keepItem ", OVSyncResolutionUnchanged},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ParseResolution(r.text), r.resolution);
    }
}

// The object the item status popover reads, for an unlinked item with two mapped fields as the
// status computation leaves it, and for a linked one whose title the user chose to keep.
TEST(OVSyncItemStatusJson, UnlinkedAndResolvedItems)
{
    OVSyncItemState unlinked;
    unlinked.status = OVSyncStatusNewItem;
    unlinked.itemId = "12";
    unlinked.itemName = "Draft > Meeting";
    // The values go in by position: name, status, resolution, item value, event value, single
    // line. The item and event values are both texts side by side, so swapping them would compile
    // and show up only in the comparison below.
    unlinked.fields["title"] =
        OVSyncFieldState{"Title", OVSyncStatusUnchanged, OVSyncResolutionUnchanged, "Meeting", "", true};
    unlinked.fields["B0000000-0000-4000-8000-000000000001"] =
        OVSyncFieldState{"Synopsis", OVSyncStatusUnchanged, OVSyncResolutionUnchanged, "They meet.", "", true};
    // "displayStatus" is not set above; it is derived from the status, so OVSyncStatusNewItem
    // gives both "new" and "Unlinked". The fields keep their own status, unchanged, although the
    // item is new.
    EXPECT_EQ(unlinked.ToJson(), ModelTest::ParseJson(R"({
        "itemId": "12", "itemName": "Draft > Meeting", "eventName": "", "eventDisplayId": "",
        "status": "new", "displayStatus": "Unlinked",
        "fields": {
            "title": {"displayName": "Title", "status": "unchanged", "resolution": "unchanged",
                      "itemVal": "Meeting", "eventVal": "", "singleLine": true},
            "B0000000-0000-4000-8000-000000000001": {"displayName": "Synopsis", "status": "unchanged",
                      "resolution": "unchanged", "itemVal": "They meet.", "eventVal": "", "singleLine": true}
        }})"));

    OVSyncFieldState kept;
    kept.displayName = "Title";
    kept.status = OVSyncStatusChangedBoth;
    kept.resolution = OVSyncResolutionKeepItem;
    // The insert marks are part of the value and must reach the JSON as they are, without being
    // stripped or escaped.
    kept.itemVal = "[orvel-insert]New[/orvel-insert]";
    kept.eventVal = "Old";
    kept.singleLine = false;
    EXPECT_EQ(kept.ToJson(),
              ModelTest::ParseJson(R"({"displayName": "Title", "status": "changedBoth", "resolution": "keepItem",
        "itemVal": "[orvel-insert]New[/orvel-insert]", "eventVal": "Old", "singleLine": false})"));

    OVSyncItemState odd;
    // The cast makes a status outside the table, to show that ToJson falls back to "unknown" as
    // the functions do.
    odd.status = static_cast<OVSyncStatus>(42);
    EXPECT_EQ(odd.ToJson()["status"], "unknown");
    EXPECT_EQ(odd.ToJson()["displayStatus"], "Unknown");
    // An item without fields writes an empty object and not null, so a reader can go through the
    // fields without a check.
    EXPECT_EQ(odd.ToJson()["fields"], Json::Value(Json::objectValue));
    // A fresh block is of unknown status; a fresh field unchanged and on one line.
    EXPECT_EQ(OVSyncItemState().status, OVSyncStatusUnknown);
    EXPECT_EQ(OVSyncFieldState().ToJson(), ModelTest::ParseJson(R"({"displayName": "", "status": "unchanged",
        "resolution": "unchanged", "itemVal": "", "eventVal": "", "singleLine": true})"));
}

}  // namespace
