/*
 * Runs the shared item and project base classes through an in-memory fake project: id renames,
 * titles and paths, child ownership, the inbox and the base defaults. Each test builds its own
 * objects, so nothing carries over between tests. The raw item pointers the fake hands out belong
 * to the project tree, and stay usable only until their item is dropped or taken out and
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sync/tests/FakeSyncProject.h"
#include "timeline/OVSyncData.h"

namespace {

TEST(OVSyncProjectIds, RenamedIdsStayValidForOneStep)
{
    FakeSyncProject project;
    FakeSyncItem* item = project.AddItem("", "A", "Scene");
    item->provisional = true;
    // The flag set by hand above lets the test see that a rename also ends the provisional state.
    project.ChangeItemId("A", "B");
    EXPECT_EQ(project.FindItem("B"), item);
    EXPECT_EQ(project.FindItem("A"), item);
    EXPECT_EQ(item->GetId(), "B");
    EXPECT_EQ(item->GetState().itemId, "B");
    EXPECT_FALSE(item->provisional);

    // Aliases are followed one step and not chained. After A to B to C, "A" still resolves to "B",
    // which no item carries now, so looking up "A" finds nothing while "B" leads to "C".
    project.ChangeItemId("B", "C");
    EXPECT_EQ(project.FindItem("C"), item);
    EXPECT_EQ(project.FindItem("B"), item);
    EXPECT_EQ(project.FindItem("A"), nullptr);
    EXPECT_EQ(project.ResolveItemId("A"), "B");
    EXPECT_EQ(project.ResolveItemId("Z"), "Z");

    // No item under the old id: the alias is recorded all the same.
    project.ChangeItemId("X", "C");
    EXPECT_EQ(project.ResolveItemId("X"), "C");
    EXPECT_EQ(project.FindItem("X"), item);
}

TEST(OVSyncItemBase, PropertiesTitlesAndPaths)
{
    FakeSyncProject project;
    project.AddItem("", "a", "A", "folder");
    project.AddItem("a", "b", "B", "folder");
    FakeSyncItem* c = project.AddItem("b", "c", "C");
    EXPECT_EQ(c->GetPath(), "A > B > C");
    EXPECT_EQ(project.FindItem("a")->GetPath(), "A");

    // Blanks, tabs and line breaks around a value are gone when it is read back.
    c->SetProperty("Synopsis", " \r\n\tThey meet.\n\t ");
    EXPECT_EQ(c->GetProperty("Synopsis"), "They meet.");
    EXPECT_EQ(c->GetProperty("Missing"), "");
    // Property names are case-sensitive: "title" is an ordinary property, and only "Title"
    // replaces the title given at creation. It also outlives ResetProperties.
    c->SetProperty("title", "T");
    EXPECT_EQ(c->GetTitle(), "C");
    c->SetProperty("Title", "T");
    EXPECT_EQ(c->GetTitle(), "T");
    c->SetTitle("U");
    EXPECT_EQ(c->GetProperty("Title"), "U");
    c->ResetProperties();
    EXPECT_EQ(c->GetProperty("Synopsis"), "");
    EXPECT_EQ(c->GetProperty("Title"), "U");
}

TEST(OVSyncItemBase, ChildrenByIdAndHandedBackWhole)
{
    FakeSyncProject project;
    project.AddItem("", "root", "Root", "folder");
    FakeSyncItem* first = project.AddItem("root", "1", "One");
    FakeSyncItem* second = project.AddItem("root", "2", "Two");
    OVSyncItem* root = project.FindItem("root");
    // A separate object with the id of the second child: the index is found by id, not by address.
    const FakeSyncItem stranger("2", "Another object", "document");
    EXPECT_EQ(root->IndexOfChild(stranger), 1);
    EXPECT_EQ(root->IndexOfChild(FakeSyncItem("9", "", "document")), -1);

    // Ownership moves to the caller in child order, with the objects themselves unmoved, so the
    // earlier raw pointers can still be compared.
    std::vector<std::unique_ptr<OVSyncItem>> taken = root->TakeChildren();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].get(), first);
    EXPECT_EQ(taken[1].get(), second);
    EXPECT_TRUE(root->GetChildren().empty());
}

// A connector that wires two items as each other's parent must not hang the engine: walks up the
// parents stop after a bound.
TEST(OVSyncItemBase, ParentCyclesEndTheWalks)
{
    FakeSyncItem a("a", "A", "document");
    FakeSyncItem b("b", "B", "document");
    a.SetParent(&b);
    b.SetParent(&a);
    const std::string path = a.GetPath();
    // The walk yields kMaxDepth one-letter titles joined by three-character separators: n + 3(n -
    // 1) = 4n - 3. Three steps would give "A > B > A", nine characters.
    EXPECT_EQ(path.size(), static_cast<size_t>(OVSyncItem::kMaxDepth) * 4 - 3);
    EXPECT_EQ(path.substr(path.size() - 5), "B > A");
    std::unique_ptr<OVSyncData> data = OVSyncData::Create("u");
    // An id outside the cycle never matches, so this lookup ends only through the bound.
    data->SetSubtreeIgnored("elsewhere", true);
    EXPECT_FALSE(data->IsItemIgnored(a));
    data->SetSubtreeIgnored("b", true);
    EXPECT_TRUE(data->IsItemIgnored(a));
}

// The inbox used to be kept as a pointer, which a re-read of the project left dangling.
TEST(OVSyncProjectInbox, AskedAgainOnceItsItemIsGone)
{
    FakeSyncProject project;
    OVSyncItem* inbox = project.GetInboxItem();
    ASSERT_TRUE(inbox);
    EXPECT_EQ(project.inboxRequests, 1);
    EXPECT_EQ(project.GetInboxItem(), inbox);
    EXPECT_EQ(project.inboxRequests, 1);

    // From here the old inbox pointer is dangling and must not be read. The request counter shows
    // the new lookup, since a new object could land at the same address.
    project.DropAllItems();
    OVSyncItem* again = project.GetInboxItem();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetTitle(), "Inbox");
    EXPECT_EQ(project.inboxRequests, 2);

    project.DropAllItems();
    project.hasInbox = false;
    EXPECT_EQ(project.GetInboxItem(), nullptr);
}

TEST(OVSyncProjectBase, DefaultsOfTheBase)
{
    FakeSyncProject project;
    EXPECT_FALSE(project.IsOpen());
    EXPECT_TRUE(project.IsIdle());
    EXPECT_FALSE(project.HasPendingRequests());
    EXPECT_FALSE(project.RunNextTask());
    EXPECT_EQ(project.MaxFieldLength("Title"), -1);
    EXPECT_FALSE(project.DateFieldHasTime("Date"));
    Json::Value progress(Json::objectValue);
    progress["show"] = false;
    progress["label"] = "";
    progress["progress"] = 1;
    // JSON values compare by type as well as content, so the progress has to be the integer 1, not
    // 1.0.
    EXPECT_EQ(project.GetProgressJson(), progress);

    EXPECT_FALSE(project.HasFieldTitle("Synopsis"));
    EXPECT_EQ(project.GetFieldTitle("Synopsis"), "");
    project.SetFieldTitle("Synopsis", "Synopsis text");
    EXPECT_EQ(project.GetFieldTitle("Synopsis"), "Synopsis text");
    project.ClearFieldTitles();
    EXPECT_FALSE(project.HasFieldTitle("Synopsis"));

    project.AddItem("", "r1", "One");
    project.AddItem("", "r2", "Two");
    EXPECT_EQ(project.IndexOfRootItem("r2"), 1);
    EXPECT_EQ(project.IndexOfRootItem("zz"), -1);
}

}  // namespace
