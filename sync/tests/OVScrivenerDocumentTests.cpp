/*
 * Checks how binder items are read from a Scrivener project and written back, using small packages
 * built on disk. Project and Custom compose the .scrivx text, OpenedProject writes and opens it,
 * and a test then reads or changes items, saves, and compares the files with what it expects.
 * Changes reach the disk only through Save, so the checks on files come after it. The version
 * given to the root element picks the layout: without one, items go by their numeric ID and
 * synopses are numbered files; with "3.1" each synopsis lies in a folder named by the item's UUID.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "sync/OVScrivenerDocument.h"
#include "sync/OVScrivenerProject.h"
#include "sync/tests/ScrivenerTestSupport.h"

namespace {

// Vocabularies and one field of each kind, then the binder written by the test.
std::string Project(const std::string& version, const std::string& binder)
{
    // The version goes in right behind the element name, so it must be empty or begin with a
    // space, and the binder is not escaped. The tests rely on the ids below: a new status becomes
    // 3, a new mood option 2, and a new keyword 4, because keyword 3 exists although 2 is free.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScrivenerProject" + version + ">\n<Binder>\n" + binder +
           "</Binder>\n"
           "<LabelSettings><Labels><Label ID=\"1\" Color=\"1 0 0\">Red</Label></Labels></LabelSettings>\n"
           "<StatusSettings><StatusItems><Status ID=\"1\">To Do</Status><Status ID=\"2\">Done</Status>"
           "</StatusItems></StatusSettings>\n"
           "<Keywords><Keyword ID=\"1\"><Title>People</Title><Children><Keyword ID=\"3\"><Title>Anna</Title>"
           "</Keyword></Children></Keyword></Keywords>\n"
           "<CustomMetaDataSettings>"
           "<MetaDataField ID=\"done\" Type=\"Checkbox\"><Title>Done</Title></MetaDataField>"
           "<MetaDataField ID=\"when\" Type=\"Date\" DateType=\"Long+Time\" Absolute=\"Yes\"><Title>When</Title>"
           "</MetaDataField>"
           "<MetaDataField ID=\"day\" Type=\"Date\" DateType=\"Long\" Absolute=\"Yes\"><Title>Day</Title>"
           "</MetaDataField>"
           "<MetaDataField ID=\"mood\" Type=\"List\"><Title>Mood</Title><ListOptions><Option ID=\"0\">Calm</Option>"
           "<Option ID=\"1\">Tense</Option></ListOptions></MetaDataField>"
           "</CustomMetaDataSettings>\n"
           "</ScrivenerProject>\n";
}

std::string Custom(const std::vector<std::pair<std::string, std::string>>& values)
{
    // Pairs keep the order given, which the write tests need to tell existing values from appended
    // ones. An empty list still gives an empty "CustomMetaData" element.
    std::string text = "<CustomMetaData>";
    for (const auto& [field, value] : values)
        text += "<MetaDataItem><FieldID>" + field + "</FieldID><Value>" + value + "</Value></MetaDataItem>";
    return text + "</CustomMetaData>";
}

// A package on disk with its open project. The folder is declared first and so destroyed last; the
// destructor closes the project while its files are still there.
struct OpenedProject {
    ScrivenerTestFolder folder;
    std::string package;
    OVScrivenerProject project{nullptr};

    explicit OpenedProject(const std::string& scrivx,
                           const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        package = folder.Path() + "/Novel.scriv";
        WriteBytes(package + "/Novel.scrivx", scrivx);
        // The "Files" folder is made even when the test supplies no files for it.
        std::filesystem::create_directories(package + "/Files");
        for (const auto& [relative, bytes] : files)
            WriteBytes(package + "/" + relative, bytes);
        OVDocumentError error;
        // A failed open is recorded but does not end the test, since a constructor cannot use the
        // ASSERT macros; tests therefore check the items they look up before using them.
        EXPECT_TRUE(project.Open(package, error)) << error.message;
    }
    ~OpenedProject() { project.Close(); }

    // Finds items whose id the test cannot know beforehand, such as those given one on reading. A
    // miss is recorded as a failure here, yet the caller must still stop on the null pointer.
    OVSyncItem* ByTitle(const std::string& title)
    {
        for (const auto& [id, item] : project.GetItemsById()) {
            if (item->GetTitle() == title)
                return item;
        }
        ADD_FAILURE() << "no item " << title;
        return nullptr;
    }
    // Reads the saved file and not the objects in memory, so a change shows here only after Save.
    // Parents come before their children, in binder order.
    std::vector<std::string> Items() { return DumpLines(package + "/Novel.scrivx", "item "); }
};

TEST(OVScrivenerDocumentType, AttributeTableBothWaysExactly)
{
    struct Case {
        const char* attribute;
        const char* type;
        const char* written;
    };
    // The first ten rows come back as they went in. The last three do not: an unknown or empty
    // attribute becomes "document", and that is written as "Text", so "Mystery" is lost on a save.
    const Case cases[] = {
        {"DraftFolder", "draft", "DraftFolder"},
        {"ResearchFolder", "research", "ResearchFolder"},
        {"TrashFolder", "trash", "TrashFolder"},
        {"Folder", "folder", "Folder"},
        {"Text", "document", "Text"},
        {"Image", "image", "Image"},
        {"PDF", "pdf", "PDF"},
        {"Media", "media", "Media"},
        {"WebArchive", "archive", "WebArchive"},
        {"Other", "other", "Other"},
        {"text", "document", "Text"},
        {"Mystery", "document", "Text"},
        {"", "document", "Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        const std::string type = OVScrivenerDocument::TypeFromAttribute(c.attribute);
        // The type obtained here is the input of the second step, so each row tests the round trip
        // and not two separate tables.
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(OVScrivenerDocument::AttributeFromType(type), c.written);
    }
    // A type that stands in no row also falls back to "Text".
    EXPECT_EQ(OVScrivenerDocument::AttributeFromType("item"), "Text");
}

TEST(OVScrivenerDocumentRead, ValuesByFieldKindAndVocabulary)
{
    // "free" and "short" are not declared in the project's settings, so their values must pass
    // through unchanged; the other four are converted by the kind of their field.
    const std::string custom = Custom({{"done", "On"},
                                       {"when", "2018-05-01 13:45:00 +0000"},
                                       {"day", "2018-05-01 13:45:00 +0000"},
                                       {"mood", "1"},
                                       {"free", "as it is"},
                                       {"short", "2018"}});
    // The first item has neither UUID nor title, its label 7 is not in the vocabulary, and its
    // middle keyword 99 is unknown as well. The later items cover list and checkbox values at the
    // edges and an item with no metadata at all.
    const std::string binder =
        "<BinderItem Type=\"Text\"><Title></Title><MetaData><StatusID>2</StatusID><LabelID>7</LabelID>" + custom +
        "</MetaData><Keywords><KeywordID>3</KeywordID><KeywordID>99</KeywordID><KeywordID>1</KeywordID></Keywords>"
        "</BinderItem>\n"
        "<BinderItem UUID=\"ab\" Type=\"Mystery\"><Title>Empty list</Title><MetaData>" +
        Custom({{"mood", ""}, {"done", "TRUE"}, {"day", "2018"}}) +
        "</MetaData></BinderItem>\n"
        "<BinderItem UUID=\"cd\"><Title>Bad list</Title><MetaData>" +
        Custom({{"mood", "abc"}, {"done", "no"}}) +
        "</MetaData></BinderItem>\n"
        "<BinderItem UUID=\"ef\" Type=\"Folder\"><Title>Bare</Title></BinderItem>\n";
    OpenedProject opened(Project(" Version=\"2.0\"", binder));
    OVSyncItem* untitled = opened.ByTitle("Untitled");
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(untitled->GetType(), "document");
    // The id must survive a trip through Guid unchanged, which shows it is in the form Guid itself
    // writes, and it must not be the null one.
    EXPECT_TRUE(Guid(untitled->GetId()).ToString() == untitled->GetId() && !Guid(untitled->GetId()).IsNull())
        << untitled->GetId();
    // -1 stands for an item that has no "ID" attribute.
    EXPECT_EQ(untitled->GetNumericId(), -1);
    // Keywords 3, 99 and 1 give "Anna", nothing and "People", joined by line breaks: the unknown
    // one leaves an empty line and the file's order is kept. "when" loses only its zone, while
    // "day", a date without time, is cut to "2018-05-01".
    const std::map<std::string, std::string> expected = {{"Title", "Untitled"},
                                                         {"Synopsis", ""},
                                                         {"Status", "Done"},
                                                         {"Label", ""},
                                                         {"Keywords", "Anna\n\nPeople"},
                                                         {"done", "Yes"},
                                                         {"when", "2018-05-01 13:45:00"},
                                                         {"day", "2018-05-01"},
                                                         {"mood", "Tense"},
                                                         {"free", "as it is"},
                                                         {"short", "2018"}};
    EXPECT_EQ(untitled->GetProperties(), expected);

    OVSyncItem* emptyList = opened.project.FindItem("ab");
    ASSERT_NE(emptyList, nullptr);
    EXPECT_EQ(emptyList->GetType(), "document");
    EXPECT_EQ(emptyList->GetProperties().at("mood"), "");
    EXPECT_EQ(emptyList->GetProperties().at("done"), "Yes");
    // Too short to hold a full date, the value is kept as it stands.
    EXPECT_EQ(emptyList->GetProperties().at("day"), "2018");
    // "Keywords" is a property only when the item has that element; its absence is not the same as
    // an empty value.
    EXPECT_EQ(emptyList->GetProperties().count("Keywords"), 0u);
    OVSyncItem* badList = opened.project.FindItem("cd");
    ASSERT_NE(badList, nullptr);
    // Text that is no number must not be taken for 0, which would select "Calm".
    EXPECT_EQ(badList->GetProperties().at("mood"), "");
    EXPECT_EQ(badList->GetProperties().at("done"), "No");
    OVSyncItem* bare = opened.project.FindItem("ef");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetType(), "folder");
    // Title and synopsis are there even for a bare item, but "Status" and "Label" come only with a
    // "MetaData" element.
    EXPECT_EQ(bare->GetProperties(), (std::map<std::string, std::string>{{"Title", "Bare"}, {"Synopsis", ""}}));

    // The UUID added on reading is the one the file keeps.
    opened.project.Save();
    const std::vector<std::string> items = opened.Items();
    ASSERT_EQ(items.size(), 4u);
    // Finding the text at position 0 makes this a test of the line's beginning. The empty brackets
    // show that the title "Untitled", supplied on reading, goes back to the file as an empty one.
    EXPECT_EQ(items[0].rfind("item " + untitled->GetId() + " -1 Text []", 0), 0u) << items[0];
}

TEST(OVScrivenerDocumentWrite, WrittenFormsByFieldKindAndVocabulary)
{
    // Item A already holds "done", "mood" and "day", in that order, so the test can tell a value
    // replaced in its place from one appended. Item B is left untouched to show what a save alone
    // does to it.
    const std::string binder =
        "<BinderItem UUID=\"A\" Type=\"Text\"><Title>Old</Title><MetaData><StatusID>1</StatusID>" +
        Custom({{"done", "Yes"}, {"mood", "0"}, {"day", "2000-01-01 00:00:00"}}) +
        "</MetaData><Keywords><KeywordID>1</KeywordID></Keywords></BinderItem>\n"
        "<BinderItem UUID=\"B\" Type=\"Mystery\"><Title>Keep</Title><MetaData><LabelID>1</LabelID>" +
        Custom({}) + "</MetaData></BinderItem>\n";
    OpenedProject opened(Project(" Version=\"2.0\"", binder));
    OVSyncItem* a = opened.project.FindItem("A");
    ASSERT_NE(a, nullptr);
    // Setting this title is the same as having none: it is saved empty and read back as
    // "Untitled".
    opened.project.SetItemTitle(a, "Untitled");
    // A checkbox is written by another rule than it is read: "on" set here is saved as "No", while
    // a stored "On" reads as "Yes".
    a->SetProperty("done", "on");
    // No option has this name, so saving adds one with the id after the highest, 2, and the item
    // stores that number.
    a->SetProperty("mood", "Brave");
    a->SetProperty("day", "2018-05-01");
    a->SetProperty("when", "2018-05-01 13:45:00");
    // Empty lines are skipped when keywords are written, so this gives two ids and not four.
    a->SetProperty("Keywords", "ANNA\n\nNew One\n");
    a->SetProperty("Status", "Doing");
    // Set in reverse name order, so that the expected "alpha" before "zeta" cannot come from the
    // order of these calls.
    a->SetProperty("zeta", "z");
    a->SetProperty("alpha", "a");
    ASSERT_TRUE(opened.project.Save());

    const std::vector<std::string> items = opened.Items();
    ASSERT_EQ(items.size(), 2u);
    // Status 3 is new, keyword "ANNA" is Anna (3) ignoring case and "New One" is new (4); new
    // custom values follow the existing ones in name order.
    EXPECT_EQ(items[0],
              "item A -1 Text [] status=3 label= keywords=3,4 custom=done=No;mood=2;day=2018-05-01 00:00:00;"
              "alpha=a;when=2018-05-01 13:45:00;zeta=z children=yes");
    // An unknown Type is written as "Text"; the label stays, no status is made up for the item.
    EXPECT_EQ(items[1], "item B -1 Text [Keep] status= label=1 keywords= custom= children=yes");
    const std::vector<std::string> statuses = DumpLines(opened.package + "/Novel.scrivx", "status ");
    EXPECT_EQ(statuses, (std::vector<std::string>{"status 1 To Do", "status 2 Done", "status 3 Doing"}));
    const std::vector<std::string> keywords = DumpLines(opened.package + "/Novel.scrivx", "keyword ");
    // The list is flat: Anna, nested under People, follows her parent. "ANNA" adds nothing and
    // does not change the stored spelling.
    EXPECT_EQ(keywords, (std::vector<std::string>{"keyword 1 People", "keyword 3 Anna", "keyword 4 New One"}));
    const std::vector<std::string> mood = DumpLines(opened.package + "/Novel.scrivx", "field mood");
    EXPECT_EQ(mood, (std::vector<std::string>{"field mood List Mood 0:Calm,1:Tense,2:Brave"}));

    // A second open reads what was written.
    opened.project.Close();
    // A new project object, so the values below can come only from the file. The first one is
    // closed again by the destructor of opened, which means Close has to bear a second call.
    OVScrivenerProject again(nullptr);
    OVDocumentError error;
    ASSERT_TRUE(again.Open(opened.package, error));
    OVSyncItem* reread = again.FindItem("A");
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetTitle(), "Untitled");
    EXPECT_EQ(reread->GetProperties().at("mood"), "Brave");
    // The spelling comes from the vocabulary, not from the "ANNA" that was set, and the empty line
    // is gone because only ids were stored.
    EXPECT_EQ(reread->GetProperties().at("Keywords"), "Anna\nNew One");
    EXPECT_EQ(reread->GetProperties().at("Status"), "Doing");
    // The midnight time added on writing is dropped again on reading, so the user sees the value
    // as set.
    EXPECT_EQ(reread->GetProperties().at("day"), "2018-05-01");
    again.Close();
}

TEST(OVScrivenerDocumentOldLayout, ItemsWithoutIdSkippedAndSynopsesFoundInEitherFolder)
{
    // In this layout an item without "ID" is left out with everything below it: X takes Y along
    // although Y has the ID 30, and R is missing from the roots. An "ID" that is no number counts
    // as present and reads as 0.
    const std::string binder =
        "<BinderItem ID=\"4\" UUID=\"D\" Type=\"DraftFolder\"><Title>Draft</Title><Children>"
        "<BinderItem ID=\"12\" UUID=\"T\"><Title>Twelve</Title></BinderItem>"
        "<BinderItem UUID=\"X\" Type=\"Folder\"><Title>No id</Title><Children>"
        "<BinderItem ID=\"30\" UUID=\"Y\"><Title>Under no id</Title></BinderItem>"
        "</Children></BinderItem>"
        "<BinderItem ID=\"13\" UUID=\"U\"><Title>Thirteen</Title></BinderItem>"
        "<BinderItem ID=\"x\"><Title>Zero</Title></BinderItem>"
        "</Children></BinderItem>\n"
        "<BinderItem UUID=\"R\" Type=\"ResearchFolder\"><Title>Research</Title></BinderItem>\n";
    // Item 12 has a file in both places, and the one in "Files/Docs" must win; item 13 has only
    // the one directly in "Files".
    OpenedProject opened(Project("", binder), {{"Files/Docs/12_synopsis.txt", "in docs"},
                                               {"Files/12_synopsis.txt", "not this"},
                                               {"Files/13_synopsis.txt", "in files"}});
    EXPECT_FALSE(opened.project.IsNewLayout());
    const std::map<std::string, OVSyncItem*> items = opened.project.GetItemsById();
    EXPECT_EQ(items.count("X"), 0u);
    EXPECT_EQ(items.count("Y"), 0u);
    EXPECT_EQ(items.count("R"), 0u);
    // The four are D, T, U and the item titled "Zero".
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items.at("T")->GetProperty("Synopsis"), "in docs");
    EXPECT_EQ(items.at("U")->GetProperty("Synopsis"), "in files");
    EXPECT_EQ(items.at("T")->GetNumericId(), 12);
    // Only items that were read count, so the 30 under the skipped folder does not raise the
    // maximum.
    EXPECT_EQ(opened.project.GetMaxBinderId(), 13);
    // The link carries the numeric ID here and not the UUID.
    EXPECT_EQ(opened.project.GetItemLink(items.at("T")), "x-scrivener-item://" + opened.package + "?id=12");
    const OVSyncItem* zero = opened.ByTitle("Zero");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->GetNumericId(), 0);
    ASSERT_EQ(opened.project.GetRootItems().size(), 1u);
    // Twelve, Thirteen and Zero; the skipped folder leaves no gap between them.
    EXPECT_EQ(opened.project.GetRootItems()[0]->GetChildren().size(), 3u);

    // Saving rewrites a synopsis where it was read.
    items.at("U")->SetProperty("Synopsis", "changed");
    ASSERT_TRUE(opened.project.Save());
    EXPECT_EQ(ReadBytes(opened.package + "/Files/13_synopsis.txt"), "changed");
    EXPECT_FALSE(std::filesystem::exists(opened.package + "/Files/Docs/13_synopsis.txt"));
}

// A synopsis the user emptied is emptied in its file too; one that was never there makes no file.
TEST(OVScrivenerDocumentSynopsis, EmptiedSynopsisEmptiesItsFile)
{
    const std::string a = "0A1B2C3D-0000-4000-8000-00000000000A";
    const std::string b = "0A1B2C3D-0000-4000-8000-00000000000B";
    const std::string binder = "<BinderItem UUID=\"" + a + "\"><Title>A</Title></BinderItem>\n<BinderItem UUID=\"" + b +
                               "\"><Title>B</Title></BinderItem>\n";
    // Only the first item has a synopsis file, so the same save shows both cases.
    OpenedProject opened(Project(" Version=\"3.1\"", binder), {{"Files/Data/" + a + "/synopsis.txt", "They meet."}});
    OVSyncItem* itemA = opened.project.FindItem(a);
    ASSERT_NE(itemA, nullptr);
    EXPECT_EQ(itemA->GetProperty("Synopsis"), "They meet.");
    itemA->SetProperty("Synopsis", "");
    ASSERT_TRUE(opened.project.Save());
    EXPECT_EQ(ReadBytes(opened.package + "/Files/Data/" + a + "/synopsis.txt"), "");
    // Not even the folder is made for an item whose synopsis is empty and has no file.
    EXPECT_FALSE(std::filesystem::exists(opened.package + "/Files/Data/" + b));

    OVSyncItem* itemB = opened.project.FindItem(b);
    ASSERT_NE(itemB, nullptr);
    itemB->SetProperty("Synopsis", "New text\n");
    ASSERT_TRUE(opened.project.Save());
    // With a text to hold, folder and file are made, and the closing line break is kept.
    EXPECT_EQ(ReadBytes(opened.package + "/Files/Data/" + b + "/synopsis.txt"), "New text\n");
}

}  // namespace

namespace {

// Children and their elements move together, in the same places.
TEST(OVScrivenerDocumentChildren, InsertAndRemoveKeepItemsAndElementsInStep)
{
    const std::string binder =
        "<BinderItem UUID=\"F\" Type=\"Folder\"><Title>F</Title><Children>"
        "<BinderItem UUID=\"c0\"><Title>c0</Title></BinderItem>"
        "<BinderItem UUID=\"c1\"><Title>c1</Title></BinderItem>"
        "<BinderItem UUID=\"c2\"><Title>c2</Title></BinderItem>"
        "</Children></BinderItem>\n";
    OpenedProject opened(Project(" Version=\"2.0\"", binder));
    auto* folder = static_cast<OVScrivenerDocument*>(opened.project.FindItem("F"));
    ASSERT_NE(folder, nullptr);
    // Compares the items with the elements under "Children" and returns the order, each id
    // followed by a space. It uses EXPECT because ASSERT cannot stand in a function that returns a
    // value.
    auto order = [&] {
        std::string items;
        for (OVSyncItem* child : folder->GetChildren())
            items += child->GetId() + " ";
        std::string elements;
        for (const auto& element : folder->GetElement()->FindChild("Children")->GetChildren())
            elements += element->FindAttribute("UUID")->GetValue() + " ";
        EXPECT_EQ(items, elements);
        return items;
    };
    struct Case {
        const char* id;
        int32_t index;
        const char* expected;
    };
    // The rows build on each other: every index applies to the list the row before left. An index
    // past the end and a negative one both append, while 2 in the last row puts "n2" after "n0 c0"
    // and before "c1".
    const Case cases[] = {
        {"n3", 3, "c0 c1 c2 n3 "},
        {"n0", 0, "n0 c0 c1 c2 n3 "},
        {"n99", 99, "n0 c0 c1 c2 n3 n99 "},
        {"nm", -1, "n0 c0 c1 c2 n3 n99 nm "},
        {"n2", 2, "n0 c0 n2 c1 c2 n3 n99 nm "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<XmlElement> element = XmlElement::Create("BinderItem");
        element->AddAttribute("UUID", c.id);
        // The folder takes ownership of the element while the item is given a plain pointer to it.
        // The pointer is taken first because the move may empty the owner before the other
        // argument is worked out.
        XmlElement* raw = element.get();
        folder->InsertChild(OVScrivenerDocument::Create(c.id, 7, {}, raw), std::move(element), c.index);
        EXPECT_EQ(order(), c.expected);
    }
    OVSyncItem* c1 = nullptr;
    for (OVSyncItem* child : folder->GetChildren()) {
        if (child->GetId() == "c1")
            c1 = child;
    }
    ASSERT_NE(c1, nullptr);
    // Ownership of both halves passes to the caller. Because item keeps the object alive, c1 may
    // still be used for the second call below.
    auto [element, item] = folder->RemoveChild(c1);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(item.get(), c1);
    EXPECT_EQ(element->FindAttribute("UUID")->GetValue(), "c1");
    EXPECT_EQ(order(), "n0 c0 n2 c2 n3 n99 nm ");
    // No longer a child, c1 yields two null pointers, and the folder is left as it was.
    auto [noElement, noItem] = folder->RemoveChild(c1);
    EXPECT_EQ(noElement, nullptr);
    EXPECT_EQ(noItem, nullptr);

    // A created item writes its element in the fixed order of a new element.
    auto created = OVScrivenerDocument::Create("n", 7, {{"Status", "Done"}}, nullptr);
    // The title is empty and not "Untitled", since only a status was passed. This item never joins
    // the project, so it is not among those saved below.
    EXPECT_EQ(created->GetTitle(), "");
    EXPECT_EQ(created->GetState().status, OVSyncStatusUnchanged);
    EXPECT_EQ(created->GetState().itemId, "n");
    ASSERT_TRUE(opened.project.Save());
    const std::vector<std::string> items = opened.Items();
    // The folder itself and its seven children.
    ASSERT_EQ(items.size(), 8u);
    // The 7 passed to Create is written as the item's ID. The inserted items had no properties, so
    // the other places are empty.
    EXPECT_EQ(items[1], "item n0 7 Text [] status= label= keywords= custom= children=yes");
}

}  // namespace

namespace {

// A custom value without "Value" reads as empty and gains one on save; one without "FieldID"
// belongs to no field and is left as it is.
TEST(OVScrivenerDocumentWrite, IncompleteCustomValues)
{
    const std::string binder =
        "<BinderItem UUID=\"A\"><Title>A</Title><MetaData><CustomMetaData>"
        "<MetaDataItem><FieldID>free</FieldID></MetaDataItem>"
        "<MetaDataItem><Value>orphan</Value></MetaDataItem>"
        "<MetaDataItem><FieldID>mood</FieldID></MetaDataItem>"
        "</CustomMetaData></MetaData></BinderItem>\n";
    OpenedProject opened(Project(" Version=\"2.0\"", binder));
    OVSyncItem* item = opened.project.FindItem("A");
    ASSERT_NE(item, nullptr);
    // The value without "FieldID" gives no property. "Status" and "Label" appear, empty, because
    // the item has a "MetaData" element.
    EXPECT_EQ(item->GetProperties(),
              (std::map<std::string, std::string>{
                  {"Title", "A"}, {"Synopsis", ""}, {"Status", ""}, {"Label", ""}, {"free", ""}, {"mood", ""}}));
    ASSERT_TRUE(opened.project.Save());
    // An empty list value is written as -1, the mark for no option, while an empty plain value
    // stays empty. The orphan keeps its text and its place between the other two.
    EXPECT_EQ(opened.Items(),
              std::vector<std::string>{"item A -1 Text [A] status= label= keywords= custom=free=;=orphan;mood=-1 "
                                       "children=yes"});
    // Every one of the three now has its "Value" element.
    const std::string saved = ReadBytes(opened.package + "/Novel.scrivx");
    size_t values = 0;
    // The search goes on one character past each match so as not to find the same one again.
    for (size_t at = saved.find("<Value>"); at != std::string::npos; at = saved.find("<Value>", at + 1))
        ++values;
    EXPECT_EQ(values, 3u);
}

}  // namespace

namespace {

// After a save every synopsis file holds its item's value; a file that already holds it is not
// written again (its inode stays), one changed here or outside is.
TEST(OVScrivenerDocumentSynopsis, SaveWritesOnlyFilesThatDifferFromTheValue)
{
    const std::string same = "0A1B2C3D-0000-4000-8000-000000000001";
    const std::string edited = "0A1B2C3D-0000-4000-8000-000000000002";
    const std::string outside = "0A1B2C3D-0000-4000-8000-000000000003";
    std::string binder;
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& id : {same, edited, outside}) {
        binder += "<BinderItem UUID=\"" + id + "\"><Title>" + id + "</Title></BinderItem>\n";
        // The three files start out equal, so any difference later comes from what the test does
        // to them.
        files.push_back({"Files/Data/" + id + "/synopsis.txt", "Read at open."});
    }
    OpenedProject opened(Project(" Version=\"3.1\"", binder), files);
    // A file replaced by a new one gets another inode number, and this tells it from one left
    // alone. A rewrite in place would keep the number.
    auto inode = [&](const std::string& id) {
        struct stat info {};
        ::stat((opened.package + "/Files/Data/" + id + "/synopsis.txt").c_str(), &info);
        return info.st_ino;
    };
    const auto sameInode = inode(same);
    opened.project.FindItem(edited)->SetProperty("Synopsis", "Edited here.");
    // The item's own value does not change here. The save can notice the difference only by
    // comparing with what is in the file at that time.
    WriteBytes(opened.package + "/Files/Data/" + outside + "/synopsis.txt", "Changed outside.");
    ASSERT_TRUE(opened.project.Save());
    EXPECT_EQ(inode(same), sameInode);
    EXPECT_EQ(ReadBytes(opened.package + "/Files/Data/" + same + "/synopsis.txt"), "Read at open.");
    EXPECT_EQ(ReadBytes(opened.package + "/Files/Data/" + edited + "/synopsis.txt"), "Edited here.");
    // The value held in memory wins over the change made on disk.
    EXPECT_EQ(ReadBytes(opened.package + "/Files/Data/" + outside + "/synopsis.txt"), "Read at open.");
}

}  // namespace

namespace {

// A list field stored without "ListOptions" gains the container with the first new option.
TEST(OVScrivenerDocumentWrite, ListFieldWithoutOptionsGainsThemWithTheFirstValue)
{
    // Written out here because Project always gives its list field options. Item A has no
    // "MetaData" either, so the save must also make the place for its value.
    OpenedProject opened(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScrivenerProject Version=\"2.0\"><Binder>"
        "<BinderItem UUID=\"A\" Type=\"Text\"><Title>A</Title></BinderItem></Binder><CustomMetaDataSettings>"
        "<MetaDataField ID=\"tone\" Type=\"List\"><Title>Tone</Title></MetaDataField>"
        "</CustomMetaDataSettings></ScrivenerProject>\n");
    OVSyncItem* item = opened.project.FindItem("A");
    ASSERT_NE(item, nullptr);
    // 3 is the number FieldType gives for a field of Type "List".
    EXPECT_EQ(opened.project.FieldType("tone"), 3);
    item->SetProperty("tone", "Brave");
    ASSERT_TRUE(opened.project.Save());
    // With no option to count from, the first id is 1, where "mood" with its options 0 and 1 goes
    // on at 2.
    EXPECT_EQ(DumpLines(opened.package + "/Novel.scrivx", "field "),
              std::vector<std::string>{"field tone List Tone 1:Brave"});
    EXPECT_EQ(opened.Items(),
              std::vector<std::string>{"item A -1 Text [A] status= label= keywords= custom=tone=1 children=yes"});
}

}  // namespace
