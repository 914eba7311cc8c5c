/*
 * Runs a document's clipboard, delete and remove commands against a small known event tree and
 * checks what remains in the timeline, the selection, the view model and the undo list. Each test
 * builds a SourceDocument and settles it, so undo steps and pushes seen later come from the
 * command under test. Copied text reaches the test through gClipboard, which MemoryClipboard takes
 * over for its lifetime; a test then pastes from it, or edits the JSON and hands it straight to
 * the document. Commands are followed by FlushEventGroup before their results are read. Rebuild
 * and event counts are compared with values taken just before the command, as both are running
 * totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "document/tests/SharedIds.h"
#include "foundation/Clipboard.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "foundation/StyledJson.h"
#include "foundation/TextUtils.h"
#include "foundation/UndoManager.h"
#include "model/OVAttachment.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Objects of the setter test template.

// The program's clipboard, in memory: the text put last, and whether anything was put.
class MemoryClipboard : public Clipboard {
public:
    // Takes over the global pointer and remembers the old one, so instances must end in the
    // reverse order of their creation. The tests declare it ahead of their documents, which makes
    // it outlive them.
    MemoryClipboard() : previous(gClipboard) { gClipboard = this; }
    ~MemoryClipboard() override { gClipboard = previous; }
    void SetText(std::string value) override
    {
        // The flag is set whatever the text is, so an empty text still counts as something put on
        // the clipboard.
        text = std::move(value);
        held = true;
    }
    std::string GetText() override { return text; }
    bool HasText() override { return held; }

    std::string text;
    bool held = false;

private:
    Clipboard* previous;
};

std::string ReadClipboardBytes(const std::string& path)
{
    // Reads in binary, so NUL and high bytes come back unchanged. A file that cannot be opened
    // reads as empty text, which then fails the comparison with the expected bytes.
    return CommandTest::ReadText(path);
}

void WriteClipboardBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file on
    // return. It creates no folder: with the folder absent nothing is written and nothing is
    // reported here.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A document on the setter template with:
//   Q (1 March 2019, 1 day) -> Parent (10 March, 5 days; tag "clue", summary, stage "Draft",
//   related to Ann and Bob), whose children are "Child one" (stage "Draft") and "Child two".
// Parent is selected; nothing to undo and nothing pushed.
struct SourceDocument : CommandTest::LoadedDocument {
    // The base has already loaded the setter template by the time this body runs. A template
    // passed in replaces that document's content through a second NewFromTemplate; without one the
    // base's document is kept.
    explicit SourceDocument(const std::string& templateXml = "")
    {
        if (!templateXml.empty()) {
            OVDocumentError error;
            EXPECT_TRUE(document.NewFromTemplate(templateXml, error)) << error.message;
            document.FlushEventGroup();
        }
    }

    // Parent is added before its children because they need its id, and Q before the dependency
    // that names it. Tests that call this may rely on an empty undo list and on the four event
    // pointers being set.
    void Fill()
    {
        {
            // The group covers all the additions and ends with this block, before the selection is
            // made and the setup's undo steps are dropped.
            auto group = document.MakeEventGroup();
            q = Add("Q", Guid(), "1 March 2019", "1 day");
            parent = Add("Parent", Guid(), "10 March 2019", "5 days");
            childOne = Add("Child one", parent->GetId(), "11 March 2019", "1 day");
            childTwo = Add("Child two", parent->GetId(), "12 March 2019", "1 day");
            Timeline().AddDependency(parent->GetId(), SharedIds::kDate, q->GetId(), "1 day", false);
            Timeline().AddEventTag(parent->GetId(), "clue");
            document.SetSelectedEventsPropertyValue(Id(parent), "the summary", SharedIds::kSummary.ToString());
            document.SetSelectedEventsPropertyValue(Id(parent), "Draft", SharedIds::kStage.ToString());
            document.SetSelectedEventsPropertyValue(Id(childOne), "Draft", SharedIds::kStage.ToString());
            Relate(parent, "Ann");
            Relate(parent, "Bob");
        }
        // Only Parent is selected, so a copy holds Parent with its two children, three events in
        // all, while its predecessor Q stays outside the copied data.
        Select({parent});
        Settle();
    }

    // Every event made here is green and dated on the template's range property with the shared
    // date id. A default-made Guid as parentId puts the event at the root.
    OVEvent* Add(const std::string& title, const Guid& parentId, const std::string& start, const std::string& span)
    {
        return Timeline().AddEvent(title, "Green", parentId, false, start, span, Json::Value(Json::objectValue),
                                   Timeline().GetMetaTemplate()->GetRangeProperty(SharedIds::kDate), true);
    }
    void Relate(OVEvent* event, const std::string& name)
    {
        // Looks the entity up first, so relating two events to one name shares a single entity
        // instead of making a second with the same name.
        OVEntity* entity = Timeline().FindEntityByName(name);
        if (!entity)
            entity = Timeline().CreateEntity(name, SharedIds::kPersonType);
        Timeline().AddRelationship(event->GetId(), entity->GetId(), SharedIds::kPersonRole, 1.0);
    }
    void Select(const std::vector<OVEvent*>& events)
    {
        // Goes through SelectionChanged with a joined id list and flushes, so that Selected, which
        // reads the view model, sees the new selection. An empty vector clears the selection.
        std::vector<Guid> ids;
        for (const OVEvent* event : events)
            ids.push_back(event->GetId());
        document.SelectionChanged(JoinGuidList(ids));
        document.FlushEventGroup();
    }
    static std::string Id(const OVEvent* event) { return event->GetId().ToString(); }
    std::vector<Guid> Selected() { return document.GetViewModel()->GetSelectedEventIds(); }
    size_t EventCount() { return Timeline().GetEvents().size(); }
    // The one event with the title other than `except`, or null.
    OVEvent* Titled(const std::string& title, const OVEvent* except = nullptr)
    {
        // The loop runs on after a match so that a second event with the title fails the test
        // instead of being picked by chance. After a paste into the same document the original
        // shares its title with the copy, so the original has to be passed as `except`.
        OVEvent* found = nullptr;
        for (const auto& [id, event] : Timeline().GetEvents()) {
            if (event->GetTitle() == title && event != except) {
                EXPECT_EQ(found, nullptr) << "two events titled " << title;
                found = event;
            }
        }
        return found;
    }
    std::string ShownValue(const OVEvent* event, const std::string& property)
    {
        const OVValue* value = event->FindValueByPropertyName(property);
        // The word "(none)" keeps an event that has no value for the property apart from one whose
        // value is an empty text.
        return value ? value->GetDisplayValue().GetValue() : std::string("(none)");
    }
    uint64_t Rebuilds() { return document.GetViewModel()->GetEventsRebuildCount(); }

    // Null until Fill or the test itself sets them. After a command has removed an event, its
    // pointer must not be followed; the tests look events up again by title instead.
    OVEvent* q = nullptr;
    OVEvent* parent = nullptr;
    OVEvent* childOne = nullptr;
    OVEvent* childTwo = nullptr;
};

// The setter template under other object ids, with "Summary" renamed: a document made elsewhere
// whose names partly match.
std::string OtherTemplateXml()
{
    // Each listed id is replaced throughout the text by one fresh Guid, so references inside the
    // template still agree with each other while no longer matching the ids of the source
    // document.
    std::string xml = CommandTest::ReadText(CommandTest::Fixture("setters_template.xml"));
    ReplaceAll(xml, "<Name>Summary</Name>", "<Name>Synopsis</Name>");
    for (const char* id : {"47672450-D415-4E2A-B6B2-769C7F216A90", "5A1E0000-0000-4000-8000-000000000001",
                           "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF", "CD053561-6E09-4A43-9D2C-A138F5719C9E"})
        ReplaceAll(xml, id, Guid::NewGuidString());
    return xml;
}

// Parent's predecessor Q is not part of the copy, so the link can only be made to a Q already in
// the target. That gives one predecessor in the source document when the preference allows it, and
// none in another document.
TEST(DocumentClipboard, PasteRebuildsTheCopiedEventsByTheRulesOfItsTarget)
{
    struct Case {
        const char* name;
        bool otherDocument;
        bool includeDependencies;
        bool lowerCaseSource;
        size_t predecessors;
    };
    const Case cases[] = {
        {"same document, dependencies included", false, true, false, 1},
        {"same document, dependencies left out", false, false, false, 0},
        {"same document named in lower case", false, true, true, 1},
        {"another document", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryClipboard clipboard;
        SourceDocument source;
        source.Fill();
        source.preferences.values["PasteIncludesDependencies"] = FLLibrary::FLData(c.includeDependencies);
        source.document.Copy();
        // The text is parsed so that single members can be altered before pasting, which is why
        // the test calls AddEventsFromClipboardJson and not Paste.
        Json::Value copied = CommandTest::JsonOf(clipboard.text);
        // Only the letter case of the document id changes, and the case still expects one
        // predecessor: the paste has to recognise its own document regardless of case.
        if (c.lowerCaseSource)
            copied["source"] = ToLowerLocale(copied["source"].asString());

        std::unique_ptr<SourceDocument> other;
        SourceDocument* target = &source;
        OVEvent* anchor = nullptr;
        if (c.otherDocument) {
            other = std::make_unique<SourceDocument>(OtherTemplateXml());
            {
                auto group = other->document.MakeEventGroup();
                anchor = other->Add("Anchor", Guid(), "1 May 2019", "1 day");
                // The type is found by name because the other template's type ids may differ. With
                // Ann present and Bob absent, the paste must join the first relationship and drop
                // the second.
                for (const auto& [typeId, type] : other->Timeline().GetMetaTemplate()->GetTypes()) {
                    if (type->GetName() == "Person")
                        other->Timeline().CreateEntity("Ann", typeId);
                }
            }
            // Drops the undo steps of Anchor and Ann, so the single Undo at the end can only take
            // back the paste.
            other->Settle();
            // A parent id that names an event of the target still puts the event at the root.
            copied["data"][0]["parentId"] = anchor->GetId().ToString();
            target = other.get();
        }
        const size_t before = target->EventCount();
        const uint64_t rebuilds = target->Rebuilds();
        target->document.AddEventsFromClipboardJson(WriteStyledJson(copied));
        target->document.FlushEventGroup();

        // Parent and its two children make three new events. The view model may rebuild only once
        // for all of them, so the paste has to hold its changes in one group.
        EXPECT_EQ(target->EventCount(), before + 3);
        EXPECT_EQ(target->Rebuilds(), rebuilds + 1);
        // The other document has no original Parent to leave out, and source.parent belongs to a
        // different timeline.
        OVEvent* pasted = target->Titled("Parent", c.otherDocument ? nullptr : source.parent);
        ASSERT_NE(pasted, nullptr);
        // Just the top pasted event becomes the selection; its children are added but not
        // selected.
        EXPECT_EQ(target->Selected(), std::vector<Guid>{pasted->GetId()});
        EXPECT_EQ(pasted->GetParent(), nullptr);
        ASSERT_EQ(pasted->GetChildren().size(), 2u);
        OVEvent* childOne = target->Titled("Child one", c.otherDocument ? nullptr : source.childOne);
        ASSERT_NE(childOne, nullptr);
        EXPECT_EQ(childOne->GetParent(), pasted);
        EXPECT_EQ(pasted->GetTags(), std::vector<std::string>{"clue"});
        EXPECT_EQ(pasted->GetColor()->GetName(), "Green");
        // Asks for the target's own default range property, since this check also runs on the
        // template with replaced ids.
        EXPECT_EQ(
            pasted->PredecessorList(target->Timeline().GetMetaTemplate()->GetDefaultRangeProperty()->GetId()).size(),
            c.predecessors);
        if (c.predecessors == 1) {
            const OVEventDependency* dependency = pasted->PredecessorList(SharedIds::kDate).front();
            // The link leads to the original Q itself, as no copy of Q was pasted.
            EXPECT_EQ(dependency->GetPredecessor(), source.q);
            EXPECT_TRUE(dependency->GetAddToEnd());
        }
        // Values and relationships join by name; what the target lacks is left out.
        EXPECT_EQ(target->ShownValue(pasted, "Stage"), "Draft");
        EXPECT_EQ(target->ShownValue(childOne, "Stage"), "Draft");
        // The other template calls this property "Synopsis", so the copied "Summary" value finds
        // no property of its name. The next check shows that it does not land under the new name
        // either.
        EXPECT_EQ(target->ShownValue(pasted, "Summary"), c.otherDocument ? "(none)" : "the summary");
        EXPECT_EQ(target->ShownValue(pasted, "Synopsis"), "(none)");
        std::vector<std::string> related;
        for (const auto& [entityId, relationship] : pasted->GetRelationships())
            related.push_back(relationship->GetEntity()->GetName());
        // The relationships are keyed by entity id, and ids differ from run to run, so the names
        // are sorted before they are compared.
        std::sort(related.begin(), related.end());
        const std::vector<std::string> expected =
            c.otherDocument ? std::vector<std::string>{"Ann"} : std::vector<std::string>{"Ann", "Bob"};
        EXPECT_EQ(related, expected);
        EXPECT_EQ(target->Timeline().FindEntityByName("Bob") != nullptr, !c.otherDocument);
        // No list option is made from a pasted value.
        const OVProperty* stage = nullptr;
        for (const auto& [id, property] : target->Timeline().GetMetaTemplate()->GetProperties())
            stage = property->GetName() == "Stage" ? property : stage;
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->GetOptionsList().size(), 1u);

        // One undo step takes the whole paste back.
        target->document.Undo();
        target->document.FlushEventGroup();
        EXPECT_EQ(target->EventCount(), before);
    }
}

TEST(DocumentClipboard, TextsOfAnotherKindPasteNothing)
{
    // Each round opens one object and one array and closes neither, so 600 rounds nest 1,200
    // levels deep. The parser has to turn this down without bringing the program down.
    std::string deep;
    for (int i = 0; i < 600; ++i)
        deep += R"({"type":"eventArray","data":[)";
    // The texts up to the deep one fail as a whole: no JSON, no object, or a "type" that is not
    // exactly the expected word, as with the trailing space. The last two have the right type, but
    // each of their elements is of the wrong kind or lacks a usable date.
    const std::string texts[] = {
        "not JSON",
        "{}",
        "[1, 2]",
        R"({"type": null, "data": []})",
        R"({"type": "eventArray ", "data": []})",
        R"({"type": 5, "data": []})",
        deep,
        R"({"type": "eventArray", "data": [7, "x", null, [], {"rangeValues": []}, {"rangeValues": {"Date": 1}}]})",
        R"({"type": "eventArray", "data": [{"title": 3, "rangeValues": {"Date": {"position": 4, "span": {}}}}]})",
    };
    for (const std::string& text : texts) {
        // The trace is cut to 80 characters because the deep text is 17,400 characters long, 600
        // times 29.
        SCOPED_TRACE(text.substr(0, 80));
        SourceDocument source;
        source.Fill();
        const size_t before = source.EventCount();
        source.document.AddEventsFromClipboardJson(text);
        source.document.FlushEventGroup();
        EXPECT_EQ(source.EventCount(), before);
        // Fill left nothing to undo, so a refused paste that still recorded an empty step would
        // show here.
        EXPECT_FALSE(source.document.CanUndo());
        // Never left held: the next add reaches the view model at once.
        const uint64_t rebuilds = source.Rebuilds();
        {
            auto group = source.document.MakeEventGroup();
            source.Add("Later", Guid(), "2 June 2019", "1 day");
        }
        // There is no flush before this check, so only the closing of the group above can have
        // raised the count.
        EXPECT_GT(source.Rebuilds(), rebuilds);
    }
}

// Parent loses its start while Q stays whole. One event more, not three or four, shows that
// Parent's children are not pasted as orphans and that one bad element does not stop the rest.
TEST(DocumentClipboard, AnElementWithoutAStartIsSkippedWithItsChildren)
{
    SourceDocument source;
    source.Fill();
    source.Select({source.parent, source.q});
    Json::Value copied = CommandTest::JsonOf(source.document.GetSelectedEventsClipboardJson());
    // Two elements for two selected events: the children travel inside Parent's element and get
    // none of their own at the top.
    ASSERT_EQ(copied["data"].size(), 2u);
    copied["data"][0]["rangeValues"]["Date"].removeMember("position");
    const size_t before = source.EventCount();
    source.document.AddEventsFromClipboardJson(WriteStyledJson(copied));
    source.document.FlushEventGroup();
    EXPECT_EQ(source.EventCount(), before + 1);
    const OVEvent* pasted = source.Titled("Q", source.q);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(source.Selected(), std::vector<Guid>{pasted->GetId()});
}

TEST(DocumentClipboard, CutWithNothingSelectedPutsAnEmptyListAndRemovesNothing)
{
    MemoryClipboard clipboard;
    SourceDocument source;
    source.Fill();
    source.Select({});
    const size_t before = source.EventCount();
    source.document.Cut();
    source.document.FlushEventGroup();
    EXPECT_EQ(source.EventCount(), before);
    const Json::Value put = CommandTest::JsonOf(clipboard.text);
    EXPECT_EQ(put["type"].asString(), "eventArray");
    EXPECT_EQ(put["source"].asString(), source.document.GetDocumentId());
    // A missing or null member also has size 0, so the kind is checked as well to tell an empty
    // list from no list.
    EXPECT_TRUE(put["data"].isArray());
    EXPECT_EQ(put["data"].size(), 0u);
    // Pasting it changes nothing but the selection.
    source.Select({source.q});
    source.document.Paste();
    source.document.FlushEventGroup();
    EXPECT_EQ(source.EventCount(), before);
    EXPECT_TRUE(source.Selected().empty());
}

// The text must match the stored file exactly, so everything that changes between runs is pinned:
// the document id is set by hand and the two event ids are swapped for fixed words. The quotes in
// the title bring escaping into the comparison.
TEST(DocumentClipboard, CopyWritesTheStyledTextOfTheGoldenFile)
{
    MemoryClipboard clipboard;
    SourceDocument source;
    {
        auto group = source.document.MakeEventGroup();
        source.parent = source.Add("Parent \"one\"", Guid(), "10 March 2019", "5 days");
        source.childOne = source.Add("Child", source.parent->GetId(), "11 March 2019", "1 day");
        source.Timeline().AddEventTag(source.parent->GetId(), "clue");
        source.document.SetSelectedEventsPropertyValue(SourceDocument::Id(source.childOne), "Draft",
                                                       SharedIds::kStage.ToString());
    }
    source.Select({source.parent});
    source.document.SetDocumentId("0F0E0D0C-0B0A-4900-8800-000000000001");
    source.document.Copy();
    // Works on a copy, because the last check compares the untouched clipboard text with a freshly
    // built one.
    std::string text = clipboard.text;
    ReplaceAll(text, SourceDocument::Id(source.parent), "PARENT-ID");
    ReplaceAll(text, SourceDocument::Id(source.childOne), "CHILD-ID");
    EXPECT_EQ(text, CommandTest::ReadText(CommandTest::Fixture("clipboard_golden.json")));
    EXPECT_EQ(source.document.GetSelectedEventsClipboardJson(), clipboard.text);
}

TEST(DocumentClipboard, CutClosePasteElsewhereKeepsAttachmentAndImageBytes)
{
    // The cache path is needed before the first SourceDocument exists, so the platform is
    // installed here already.
    InstallTestPlatform();
    const std::string folder = gPlatformServices->GetCachePath("clipboard-sources");
    // The length is given because the text holds a NUL, at which the plain constructor would stop
    // after 10 characters. The 18 bytes are 10 letters, the NUL, 5 letters, the 0xFF byte and the
    // literal's own closing NUL.
    const std::string attachmentBytes = std::string("attachment\0bytes\xFF", 18);
    const std::string imageBytes = "\x89PNG not really an image";
    WriteClipboardBytes(folder + "/notes.txt", attachmentBytes);
    WriteClipboardBytes(folder + "/picture.png", imageBytes);

    MemoryClipboard clipboard;
    {
        // The document lives only in this block, so it is closed before the paste. An attachment
        // on a child and an image on the parent check both levels of the copied tree.
        auto source = std::make_unique<SourceDocument>();
        source->Fill();
        ASSERT_TRUE(
            source->document.AddAttachment(SourceDocument::Id(source->childOne), folder + "/notes.txt", "Notes"));
        ASSERT_TRUE(
            source->document.SetEventImage(SourceDocument::Id(source->parent), folder + "/picture.png", "Picture"));
        source->Select({source->parent});
        source->document.Cut();
        source->document.FlushEventGroup();
        EXPECT_EQ(source->Titled("Parent"), nullptr);
    }
    // The originals go too, so only the clipboard's own copies remain.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(clipboard.held);

    SourceDocument target;
    target.document.Paste();
    target.document.FlushEventGroup();
    const OVEvent* parent = target.Titled("Parent");
    const OVEvent* child = target.Titled("Child one");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(parent->GetImage(), nullptr);
    ASSERT_EQ(child->GetAttachments().size(), 1u);
    EXPECT_EQ(ReadClipboardBytes(parent->GetImage()->GetFilePath()), imageBytes);
    EXPECT_EQ(ReadClipboardBytes(child->GetAttachments()[0]->GetFilePath()), attachmentBytes);
    EXPECT_EQ(parent->GetImage()->GetTitle(), "Picture");
    // The pasted files are the target's own, in its working folder.
    EXPECT_EQ(std::filesystem::path(parent->GetImage()->GetFilePath()).parent_path(),
              std::filesystem::path(target.document.GetWorkingDirectory()));
    // The clipboard text keeps its keys and form: only the file paths moved.
    const Json::Value put = CommandTest::JsonOf(clipboard.text);
    // The path in the text must point into the shared "Clipboard" cache folder and not into the
    // closed document's working folder.
    const std::string staged = put["data"][0]["image"]["filepath"].asString();
    EXPECT_EQ(std::filesystem::path(staged).parent_path(),
              std::filesystem::path(gPlatformServices->GetCachePath("Clipboard")));
    // Parsing and writing again gives the same text only if the clipboard text is already in the
    // form WriteStyledJson produces.
    EXPECT_EQ(WriteStyledJson(put), clipboard.text);
}

TEST(DocumentClipboard, DeletingRebuildsTheViewOnceAndUndoesInOneStep)
{
    SourceDocument source;
    source.Fill();
    {
        auto group = source.document.MakeEventGroup();
        for (int i = 0; i < 20; ++i)
            source.Add("Extra child", source.parent->GetId(), "13 March 2019", "1 day");
    }
    // Child one is selected together with its parent, so it is reached twice, on its own and
    // through Parent, and must still be removed and restored once.
    source.Select({source.parent, source.q, source.childOne});
    source.Settle();
    const size_t before = source.EventCount();
    const uint64_t rebuilds = source.Rebuilds();
    source.document.DeleteSelectedEvents();
    source.document.FlushEventGroup();
    // Parent has 2 + 20 = 22 children; with Parent itself and Q that makes 24 events. Child one is
    // already among the 22.
    EXPECT_EQ(source.EventCount(), before - 24);
    EXPECT_EQ(source.Rebuilds(), rebuilds + 1);
    EXPECT_TRUE(source.Selected().empty());
    source.document.Undo();
    source.document.FlushEventGroup();
    EXPECT_EQ(source.EventCount(), before);
    // One Undo brought back all 24 events and left nothing behind, so the deletion was recorded as
    // a single step.
    EXPECT_FALSE(source.document.CanUndo());
}

TEST(DocumentClipboard, RemovalsAreOneStepEachAndRefreshTheEntityLists)
{
    struct Case {
        const char* name;
        // Every case is called with both ids and uses the one it needs, so the loop below needs no
        // branches. The lambdas capture nothing, which lets them convert to these plain function
        // pointers.
        void (*run)(SourceDocument&, const std::string& entityId, const std::string& bookmarkId);
        bool (*present)(SourceDocument&);
        bool sendsEntityDetails;
    };
    const Case cases[] = {
        {"entity", [](SourceDocument& s, const std::string& id, const std::string&) { s.document.RemoveEntity(id); },
         [](SourceDocument& s) { return s.Timeline().FindEntityByName("Ann") != nullptr; }, true},
        {"bookmark",
         [](SourceDocument& s, const std::string&, const std::string& id) { s.document.RemoveBookmark(id); },
         [](SourceDocument& s) { return !s.Timeline().GetBookmarks().empty(); }, false},
        {"creation tie",
         [](SourceDocument& s, const std::string& id, const std::string&) { s.document.RemoveEntityCreateEvent(id); },
         [](SourceDocument& s) { return s.Timeline().FindEntityByName("Ann")->GetCreateEvent() != nullptr; }, true},
        {"destruction tie",
         [](SourceDocument& s, const std::string& id, const std::string&) { s.document.RemoveEntityDestroyEvent(id); },
         [](SourceDocument& s) { return s.Timeline().FindEntityByName("Ann")->GetDestroyEvent() != nullptr; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceDocument source;
        source.Fill();
        // The id is held by value, so it stays usable after the entity case has removed Ann.
        const Guid ann = source.Timeline().FindEntityByName("Ann")->GetId();
        {
            // All cases get the same setup, with both ties and a bookmark, so each removal runs
            // while the other objects are present.
            auto group = source.document.MakeEventGroup();
            source.Timeline().SetEntityCreateEvent(ann, source.q->GetId(), "0", true);
            source.Timeline().SetEntityDestroyEvent(ann, source.parent->GetId(), "1 day", false);
            source.Timeline().CreateBookmark("Mark", 0, 1.0);
        }
        // Also clears the recorded pushes, so the SendEntityDetails count below covers the removal
        // alone.
        source.Settle();
        // Without this check a setup that failed to make the object would pass as a successful
        // removal.
        ASSERT_TRUE(c.present(source));
        c.run(source, ann.ToString(), source.Timeline().GetBookmarks().begin()->first.ToString());
        source.document.FlushEventGroup();
        EXPECT_FALSE(c.present(source));
        // Checked in both directions: removing the entity or one of its ties must push the
        // details, and removing a bookmark must not.
        EXPECT_EQ(CommandTest::CountCalls(source.document, "SendEntityDetails") > 0, c.sendsEntityDetails);
        source.document.Undo();
        source.document.FlushEventGroup();
        EXPECT_TRUE(c.present(source));
        EXPECT_FALSE(source.document.CanUndo());
    }
}

}  // namespace
