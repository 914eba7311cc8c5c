// The rules every _Auto base gets from the kit, over a sample model that has one field of each
// kind and one collection of each kind.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateTestSupport.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlElement.h"
#include "foundation/XmlSerializable.h"
#include "template/ModelKit.h"

namespace {

// Named ahead because the base refers to its own derived class in signatures and collections.
// Create, which constructs a Sample, is therefore defined only after that class is complete.
class Sample;

// A model whose setters and collection steps each pass the kit the field, the new value and, save
// for the bulk setters, an undo label and a change kind. The tests read those labels and kinds
// back through the undo manager and the change log, so both are part of what is checked.
class Sample_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // The values run from 0 without gaps. kKinds comes last and so equals the number of kinds
    // before it, 12; the tests pass it to ChangeLog::Watch, and a new kind has to go in ahead of
    // it to be watched.
    enum ChangeKind : int32_t {
        kId = 0,
        kText = 1,
        kCount = 2,
        kTotal = 3,
        kRatio = 4,
        kFlag = 5,
        kLink = 6,
        kPart = 7,
        kChildren = 8,
        kSteps = 9,
        kTags = 10,
        kFlatChildren = 11,
        kKinds = 12,
    };

    static std::unique_ptr<Sample> Create(int32_t count, const Guid& id, std::vector<std::unique_ptr<Sample>> children,
                                          std::vector<std::unique_ptr<Sample>> steps);

    const Guid& GetId() const { return id; }
    const std::string& GetText() const { return text; }
    int32_t GetCount() const { return count; }
    int64_t GetTotal() const { return total; }
    double GetRatio() const { return ratio; }
    bool GetFlag() const { return flag; }
    Sample* GetLink() const { return link; }
    const std::shared_ptr<Sample>& GetPart() const { return part; }
    bool GetRecordUndo() const { return recordUndo; }

    // Each setter names itself as a template argument, which gives the kit a function to go back
    // through. The first test counts one notification per undo and redo as well as per set, so the
    // way back is as visible to listeners as the way forward.
    void SetId(const Guid& value) { ModelKit::Set<&Sample_Auto::SetId>(this, recordUndo, id, value, "Sample Id", kId); }
    void SetText(const std::string& value)
    {
        ModelKit::Set<&Sample_Auto::SetText>(this, recordUndo, text, value, "Sample Text", kText);
    }
    void SetCount(int32_t value)
    {
        ModelKit::Set<&Sample_Auto::SetCount>(this, recordUndo, count, value, "Sample Count", kCount);
    }
    void SetTotal(int64_t value)
    {
        ModelKit::Set<&Sample_Auto::SetTotal>(this, recordUndo, total, value, "Sample Total", kTotal);
    }
    void SetRatio(double value)
    {
        ModelKit::Set<&Sample_Auto::SetRatio>(this, recordUndo, ratio, value, "Sample Ratio", kRatio);
    }
    void SetFlag(bool value)
    {
        ModelKit::Set<&Sample_Auto::SetFlag>(this, recordUndo, flag, value, "Sample Flag", kFlag);
    }
    // The link is a plain pointer and not owned: its target has to outlive this object and the
    // recorded steps that may put the pointer back.
    void SetLink(Sample* value)
    {
        ModelKit::Set<&Sample_Auto::SetLink>(this, recordUndo, link, value, "Sample Link", kLink);
    }
    // SetPart is overloaded, so its bare address would be ambiguous as a template argument;
    // kSetPart picks this overload by its type.
    void SetPart(std::shared_ptr<Sample> value)
    {
        ModelKit::Set<kSetPart>(this, recordUndo, part, value, "Sample Part", kPart);
    }
    // Takes ownership of the pointer. An object that already has an owner must not come in this
    // way, or it would be deleted twice; callers holding a unique_ptr pass the result of
    // release().
    void SetPart(Sample* value) { SetPart(std::shared_ptr<Sample>(value)); }

    // The kit gets both directions because the reverse of an add depends on the id. With a new id
    // it is a removal, recorded as "Remove Child"; with a present id it is another add, of the
    // object replaced, recorded as "Change Child". The first label thus names the step undo takes,
    // not the one just made.
    void AddChild(std::shared_ptr<Sample> child)
    {
        ModelKit::AddKeyed<kAddChild, &Sample_Auto::RemoveChild>(this, recordUndo, children, std::move(child),
                                                                 "Remove Child", "Change Child", kChildren);
    }
    void AddChild(Sample* child) { AddChild(std::shared_ptr<Sample>(child)); }
    // The argument serves for its id: another object with the same id removes the stored one.
    // Ownership of the argument stays with the caller, and an absent id changes, records and
    // notifies nothing.
    void RemoveChild(Sample* child)
    {
        ModelKit::RemoveKeyed<kAddChild>(this, recordUndo, children, child, "Remove Child", kChildren);
    }
    // Takes over the items. Where two share an id, the later one stays.
    void SetChildren(std::vector<std::unique_ptr<Sample>> value)
    {
        ModelKit::SetKeyed<kAddChild>(this, children, std::move(value));
    }
    Sample* GetChild(const Guid& childId) const { return children.Find(childId); }
    // The same steps on the one-block collection.
    void AddFlatChild(std::shared_ptr<Sample> child)
    {
        ModelKit::AddKeyed<kAddFlatChild, &Sample_Auto::RemoveFlatChild>(
            this, recordUndo, flatChildren, std::move(child), "Remove Child", "Change Child", kFlatChildren);
    }
    void RemoveFlatChild(Sample* child)
    {
        ModelKit::RemoveKeyed<kAddFlatChild>(this, recordUndo, flatChildren, child, "Remove Child", kFlatChildren);
    }
    void SetFlatChildren(std::vector<std::unique_ptr<Sample>> value)
    {
        ModelKit::SetKeyed<kAddFlatChild>(this, flatChildren, std::move(value));
    }
    Sample* GetFlatChild(const Guid& childId) const { return flatChildren.Find(childId); }
    const ModelKit::FlatKeyedItems<Sample>& GetFlatChildren() const { return flatChildren.items; }
    // A view of plain pointers in Guid order; ownership sits in the collection's separate `owned`
    // part. A pointer taken from here is good only while the collection or an undo action still
    // holds the object.
    const std::map<Guid, Sample*>& GetChildren() const { return children.items; }

    // There is no lookup by id as in AddChild, so one reverse function is enough, and adding the
    // same object twice stores it twice.
    void AddStep(std::shared_ptr<Sample> step)
    {
        ModelKit::AddOrdered<&Sample_Auto::RemoveStep>(this, recordUndo, steps, std::move(step), "Remove Step", kSteps);
    }
    // The way back is AddStep, which appends. The position of a removed step is not kept: undoing
    // the removal of 1 from 1 2 3 gives 2 3 1.
    void RemoveStep(Sample* step)
    {
        ModelKit::RemoveOrdered<kAddStep>(this, recordUndo, steps, step, "Remove Step", kSteps);
    }
    const std::vector<Sample*>& GetSteps() const { return steps.items; }

    void AddTag(const std::string& tag)
    {
        ModelKit::AddText<&Sample_Auto::RemoveTag>(this, recordUndo, tags, tag, "Remove Tag", kTags);
    }
    // Takes out the first text equal to `tag`. As with steps, undo adds the text again at the end,
    // not where it was.
    void RemoveTag(const std::string& tag)
    {
        ModelKit::RemoveText<&Sample_Auto::AddTag>(this, recordUndo, tags, tag, "Remove Tag", kTags);
    }
    const std::vector<std::string>& GetTags() const { return tags; }

    // Each object holds its own manager pointer, and the factory makes children and steps before
    // any manager is known. Without the hand-over, changes to objects already in these collections
    // would not reach the owner's undo history.
    void SetUndoManager(UndoManager* manager) override
    {
        UndoHook::SetUndoManager(manager);
        ModelKit::HandOver(children.items, manager);
        ModelKit::HandOver(steps.items, manager);
    }

    // A bare element is enough, since no test here reads a sample's XML.
    std::unique_ptr<XmlElement> ToXml(const std::string&) const override { return XmlElement::Create("Sample"); }

protected:
    // The notifier is given this object's address, and the tests compare the addresses in the
    // change log with it.
    Sample_Auto() : ChangeNotifier(this) {}

    // Typed constants for the steps handed to the kit as template arguments. SetPart and AddChild
    // have a second overload taking a plain pointer, and the declared type selects the shared_ptr
    // one.
    static constexpr void (Sample_Auto::*kSetPart)(std::shared_ptr<Sample>) = &Sample_Auto::SetPart;
    static constexpr void (Sample_Auto::*kAddChild)(std::shared_ptr<Sample>) = &Sample_Auto::AddChild;
    static constexpr void (Sample_Auto::*kAddFlatChild)(std::shared_ptr<Sample>) = &Sample_Auto::AddFlatChild;
    static constexpr void (Sample_Auto::*kAddStep)(std::shared_ptr<Sample>) = &Sample_Auto::AddStep;

    Guid id;
    std::string text;
    int32_t count = 0;
    int64_t total = 0;
    double ratio = 0;
    bool flag = false;
    Sample* link = nullptr;
    // Shared, because a part that has been replaced must live on in the undo history: the first
    // test undoes the setting of a new part and gets it back by redo with no other owner.
    std::shared_ptr<Sample> part;
    ModelKit::KeyedCollection<Sample> children;
    ModelKit::FlatKeyedCollection<Sample> flatChildren;
    ModelKit::OrderedCollection<Sample> steps;
    std::vector<std::string> tags;
    // Off until Create has filled the object, so that its first values are not undoable steps.
    bool recordUndo = false;
};

// The concrete class. The private constructor makes Create the way to obtain one, and the base
// needs to be a friend because Create is its member. The counter lets a test check that the
// factory calls DidLoad exactly once.
class Sample : public Sample_Auto {
public:
    int didLoadCalls = 0;
    void DidLoad() override { ++didLoadCalls; }

private:
    friend class Sample_Auto;
    Sample() = default;
};

// Fills the object through its ordinary setters, with recording off, so the factory and later
// edits share one path. Recording goes on only after DidLoad, which keeps whatever DidLoad changes
// out of the history too.
std::unique_ptr<Sample> Sample_Auto::Create(int32_t count, const Guid& id,
                                            std::vector<std::unique_ptr<Sample>> children,
                                            std::vector<std::unique_ptr<Sample>> steps)
{
    // std::make_unique could not reach the private constructor; the friend's own `new` can.
    std::unique_ptr<Sample> made(new Sample());
    made->recordUndo = false;
    made->SetId(id);
    made->SetCount(count);
    made->SetChildren(std::move(children));
    // Steps go in one by one, so they keep the order of the vector, duplicates included.
    for (auto& step : steps) {
        made->AddStep(std::shared_ptr<Sample>(std::move(step)));
    }
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

// Pads the number to eight digits, so 5 gives 00000005-0000-0000-0000-000000000000. The padding
// makes Guid order equal number order for the small non-negative numbers used here, which the
// order checks below depend on. The text takes 36 characters and a terminator, within the 40 of
// the buffer.
Guid SampleId(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08d-0000-0000-0000-000000000000", n);
    return Guid(text);
}

// The count equals the number in the id, so a test can recognise a leaf by its count alone.
std::unique_ptr<Sample> Leaf(int n)
{
    return Sample::Create(n, SampleId(n), {}, {});
}

std::vector<std::unique_ptr<Sample>> Leaves(std::initializer_list<int> numbers)
{
    std::vector<std::unique_ptr<Sample>> made;
    for (int n : numbers) {
        made.push_back(Leaf(n));
    }
    return made;
}

// A recording manager and a sample attached to it, with every kind watched.
struct Attached {
    // Recording is enabled and the manager attached before the log starts to watch, so the log
    // begins empty and the first change a test makes is its first entry.
    Attached() : sample(Sample::Create(0, SampleId(1), {}, {}))
    {
        manager.EnableRecording();
        sample->SetUndoManager(&manager);
        log.Watch(*sample, Sample::kKinds);
    }

    // Members are destroyed in reverse order: the log, the sample, then the manager. The sample's
    // pointer to the manager thus stays valid through the sample's own destruction.
    UndoManager manager;
    std::unique_ptr<Sample> sample;
    TemplateTest::ChangeLog log;
};

// Puts a space after every count, the last one too: counts 1, 2 and 3 give "1 2 3 ", and an empty
// list gives an empty text.
std::string Counts(const std::vector<Sample*>& items)
{
    std::string text;
    for (const Sample* item : items) {
        text += std::to_string(item->GetCount()) + " ";
    }
    return text;
}

// Runs the same script over each kind of field: set A, set A again, set B, then undo three times
// and redo three times. The fields differ in type, so each case brings its own setters and a
// function that turns the field into text.
TEST(ModelKit, EveryFieldKindRecordsNotifiesAndRestores)
{
    // Two values per kind; `show` makes the field comparable.
    auto other = std::shared_ptr<Sample>(Leaf(7));
    auto another = std::shared_ptr<Sample>(Leaf(8));
    struct Case {
        const char* label;
        int32_t kind;
        std::function<void(Sample&)> setA;
        std::function<void(Sample&)> setB;
        std::function<std::string(const Sample&)> show;
    };
    // Plain pointers for the link cases. `other` and `another` are declared outside the loop and
    // so outlive every sample that links to them.
    Sample* linkA = other.get();
    Sample* linkB = another.get();
    // The number cases use values such as INT32_MAX and INT64_MIN, which would show a field or an
    // action narrower than the setter. The flag's B value equals its initial one, which is fine: B
    // only has to differ from A.
    const Case cases[] = {
        {"Sample Text", Sample::kText, [](Sample& s) { s.SetText("alpha"); }, [](Sample& s) { s.SetText("beta"); },
         [](const Sample& s) { return s.GetText(); }},
        {"Sample Id", Sample::kId, [](Sample& s) { s.SetId(SampleId(2)); }, [](Sample& s) { s.SetId(SampleId(3)); },
         [](const Sample& s) { return s.GetId().ToString(); }},
        {"Sample Count", Sample::kCount, [](Sample& s) { s.SetCount(-5); }, [](Sample& s) { s.SetCount(INT32_MAX); },
         [](const Sample& s) { return std::to_string(s.GetCount()); }},
        {"Sample Total", Sample::kTotal, [](Sample& s) { s.SetTotal(INT64_MIN); },
         [](Sample& s) { s.SetTotal(1LL << 40); }, [](const Sample& s) { return std::to_string(s.GetTotal()); }},
        {"Sample Ratio", Sample::kRatio, [](Sample& s) { s.SetRatio(0.1); }, [](Sample& s) { s.SetRatio(-2.5); },
         [](const Sample& s) { return std::to_string(s.GetRatio()); }},
        {"Sample Flag", Sample::kFlag, [](Sample& s) { s.SetFlag(true); }, [](Sample& s) { s.SetFlag(false); },
         [](const Sample& s) { return std::string(s.GetFlag() ? "true" : "false"); }},
        {"Sample Link", Sample::kLink, [linkA](Sample& s) { s.SetLink(linkA); },
         [linkB](Sample& s) { s.SetLink(linkB); },
         [](const Sample& s) { return s.GetLink() ? std::to_string(s.GetLink()->GetCount()) : "null"; }},
        {"Sample Part", Sample::kPart, [other](Sample& s) { s.SetPart(other); },
         [](Sample& s) { s.SetPart(Leaf(9).release()); },
         [](const Sample& s) { return s.GetPart() ? std::to_string(s.GetPart()->GetCount()) : "null"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new manager, sample and log for each case, so labels and notifications can be compared
        // with exact lists.
        Attached a;
        const std::string initial = c.show(*a.sample);

        c.setA(*a.sample);
        const std::string valueA = c.show(*a.sample);
        EXPECT_EQ(TemplateTest::UndoLabels(a.manager), std::vector<std::string>{c.label});
        EXPECT_EQ(a.log.Kinds(), std::vector<int32_t>{c.kind});
        // If A equalled the initial value, the undo checks below would pass without anything being
        // restored.
        ASSERT_NE(valueA, initial);

        // The same value again is still one step and one notification.
        c.setA(*a.sample);
        EXPECT_EQ(TemplateTest::UndoLabels(a.manager), (std::vector<std::string>{c.label, c.label}));
        EXPECT_EQ(a.log.Kinds(), (std::vector<int32_t>{c.kind, c.kind}));

        c.setB(*a.sample);
        const std::string valueB = c.show(*a.sample);
        ASSERT_NE(valueB, valueA);

        a.manager.Undo();
        EXPECT_EQ(c.show(*a.sample), valueA);
        // The first undo took back B. These two take back the repeated A and then the first A, so
        // the initial value returns only after the third.
        a.manager.Undo();
        a.manager.Undo();
        EXPECT_EQ(c.show(*a.sample), initial);
        EXPECT_FALSE(a.manager.CanUndo());
        a.manager.Redo();
        EXPECT_EQ(c.show(*a.sample), valueA);
        a.manager.Redo();
        a.manager.Redo();
        EXPECT_EQ(c.show(*a.sample), valueB);
        // Three sets, three undos and three redos, one notification each.
        EXPECT_EQ(a.log.changes.size(), 9u);
        for (const auto& change : a.log.changes) {
            EXPECT_EQ(change.first, a.sample.get());
            EXPECT_EQ(change.second, c.kind);
        }
    }
}

// Undo and redo are checked both through the lookup and through the plain map, since the two have
// to stay in step.
TEST(ModelKit, KeyedAddOfANewIdRecordsItsRemoval)
{
    Attached a;
    auto child = std::shared_ptr<Sample>(Leaf(5));
    a.sample->AddChild(child);
    EXPECT_EQ(TemplateTest::UndoLabels(a.manager), std::vector<std::string>{"Remove Child"});
    EXPECT_EQ(a.log.Kinds(), std::vector<int32_t>{Sample::kChildren});
    // The new child records into the owner's manager.
    EXPECT_EQ(child->GetUndoManager(), &a.manager);

    a.manager.Undo();
    EXPECT_EQ(a.sample->GetChild(SampleId(5)), nullptr);
    EXPECT_TRUE(a.sample->GetChildren().empty());
    a.manager.Redo();
    EXPECT_EQ(a.sample->GetChild(SampleId(5)), child.get());
    EXPECT_EQ(a.sample->GetChildren().at(SampleId(5)), child.get());
}

TEST(ModelKit, KeyedAddOfAPresentIdRecordsTheChangeAndUndoPutsTheOldObjectBack)
{
    UndoManager manager;
    manager.EnableRecording();
    // The children come in through the factory, before the manager is attached, so the replacement
    // below is the first and only recorded step.
    auto sample = Sample::Create(0, SampleId(1), Leaves({5, 6}), {});
    sample->SetUndoManager(&manager);
    Sample* old = sample->GetChild(SampleId(5));

    auto replacement = std::shared_ptr<Sample>(Sample::Create(50, SampleId(5), {}, {}));
    sample->AddChild(replacement);
    EXPECT_EQ(TemplateTest::UndoLabels(manager), std::vector<std::string>{"Change Child"});
    EXPECT_EQ(sample->GetChild(SampleId(5)), replacement.get());
    EXPECT_EQ(sample->GetChildren().size(), 2u);

    manager.Undo();
    // The very object that was replaced, kept alive by the action.
    EXPECT_EQ(sample->GetChild(SampleId(5)), old);
    EXPECT_EQ(sample->GetChildren().at(SampleId(5)), old);
    EXPECT_EQ(old->GetCount(), 5);
}

TEST(ModelKit, RemovingAnAbsentItemRecordsAndNotifiesNothing)
{
    Attached a;
    a.sample->SetChildren(Leaves({5}));
    a.log.changes.clear();
    // Counted after the bulk set, so the test holds whatever that call left in the history.
    const size_t undoBefore = TemplateTest::UndoLabels(a.manager).size();

    // Stays in its unique_ptr throughout: the remove calls do not take ownership of what they are
    // given.
    auto stranger = Leaf(6);
    a.sample->RemoveChild(stranger.get());
    a.sample->RemoveStep(stranger.get());
    a.sample->RemoveTag("absent");
    EXPECT_TRUE(a.log.changes.empty());
    EXPECT_EQ(TemplateTest::UndoLabels(a.manager).size(), undoBefore);
    // A lookup of an absent id neither finds nor inserts.
    EXPECT_EQ(a.sample->GetChild(SampleId(6)), nullptr);
    EXPECT_EQ(a.sample->GetChildren().size(), 1u);
}

TEST(ModelKit, KeyedRemoveGoesByIdAndUndoRestores)
{
    Attached a;
    a.sample->SetChildren(Leaves({5, 6}));
    a.log.changes.clear();
    // Kept to show that undo brings back this object and not the twin used to name it.
    Sample* stored = a.sample->GetChild(SampleId(5));
    // Another object with the same id removes the stored one.
    auto twin = Sample::Create(99, SampleId(5), {}, {});
    a.sample->RemoveChild(twin.get());
    EXPECT_EQ(a.sample->GetChild(SampleId(5)), nullptr);
    EXPECT_EQ(a.log.Kinds(), std::vector<int32_t>{Sample::kChildren});
    EXPECT_EQ(TemplateTest::UndoLabels(a.manager).back(), "Remove Child");
    a.manager.Undo();
    EXPECT_EQ(a.sample->GetChild(SampleId(5)), stored);
}

// Three items with two ids: of counts 1 and 2 under id 5, the one with 2 stays, and id 4 comes
// first although it was added last.
TEST(ModelKit, BulkSetterKeepsTheLaterOfTwoItemsWithOneId)
{
    auto sample = Sample::Create(0, SampleId(1), {}, {});
    std::vector<std::unique_ptr<Sample>> items;
    items.push_back(Sample::Create(1, SampleId(5), {}, {}));
    items.push_back(Sample::Create(2, SampleId(5), {}, {}));
    items.push_back(Sample::Create(3, SampleId(4), {}, {}));
    sample->SetChildren(std::move(items));
    ASSERT_EQ(sample->GetChildren().size(), 2u);
    EXPECT_EQ(sample->GetChild(SampleId(5))->GetCount(), 2);
    // Guid order, not insertion order.
    EXPECT_EQ(sample->GetChildren().begin()->first, SampleId(4));
}

// The one-block collection, run through the kit's keyed steps, reads as a std::map kept beside
// it by the test: adds in and out of key order, replacements, removals by a twin and of absent
// ids, a bulk set with a repeated id; then every recorded step undone and redone, each undo
// giving back the very objects of the state before.
TEST(ModelKit, AFlatKeyedCollectionReadsAsAMapOfTheSameSteps)
{
    struct Step {
        char op;  // 'a' adds a new child per number, 'r' removes each number by a twin, 's' sets
        std::vector<int> numbers;
    };
    struct Script {
        const char* name;
        std::vector<Step> steps;
    };
    // Each script aims at a different place of insertion or removal in a sorted block. In
    // "replaced", six adds touch only the ids 2, 4 and 7, so six steps are recorded while the
    // collection never exceeds three entries.
    const Script scripts[] = {
        {"in key order", {{'a', {1, 2, 3}}}},
        {"reversed", {{'a', {9, 5, 3, 1}}}},
        {"between and at both ends", {{'a', {5, 2, 8, 1, 9, 6, 3}}}},
        {"replaced", {{'a', {4, 2, 4, 2, 7, 4}}}},
        {"removed first, middle, last and absent", {{'a', {1, 2, 3, 4, 5}}, {'r', {1, 3, 5, 6}}}},
        {"emptied and refilled", {{'a', {3, 1}}, {'r', {1, 3}}, {'a', {2}}}},
        {"bulk set with a repeated id, then more", {{'s', {7, 3, 7, 1}}, {'a', {2, 9, 0}}, {'r', {7, 0}}}},
    };
    using Model = std::map<Guid, Sample*>;
    // Compares size, order and the very pointers, then each kind of lookup. The failed assertion
    // on size leaves only this lambda, not the test.
    const auto expectReadsAs = [](const Sample& sample, const Model& model) {
        const auto& flat = sample.GetFlatChildren();
        ASSERT_EQ(flat.size(), model.size());
        EXPECT_EQ(flat.empty(), model.empty());
        EXPECT_TRUE(std::equal(flat.begin(), flat.end(), model.begin(), model.end(), [](const auto& a, const auto& b) {
            return a.first == b.first && a.second == b.second;
        }));
        if (!model.empty()) {
            EXPECT_EQ(std::prev(flat.end())->first, model.rbegin()->first);
        }
        // The scripts use ids from 0 to 9, so 10 is absent in each of them and the lookups for a
        // missing id are always exercised.
        for (int number = 0; number <= 10; ++number) {
            const auto found = model.find(SampleId(number));
            Sample* expected = found == model.end() ? nullptr : found->second;
            EXPECT_EQ(sample.GetFlatChild(SampleId(number)), expected) << number;
            EXPECT_EQ(flat.count(SampleId(number)), expected ? 1u : 0u) << number;
            EXPECT_EQ(flat.find(SampleId(number)) == flat.end(), !expected) << number;
            if (expected) {
                EXPECT_EQ(flat.find(SampleId(number))->second, expected);
                EXPECT_EQ(flat.at(SampleId(number)), expected);
            } else {
                EXPECT_THROW(flat.at(SampleId(number)), std::out_of_range);
            }
        }
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        Attached a;
        Model model;
        // The model after each recorded step; undo walks back through them.
        std::vector<Model> states;
        // Holds the added objects while the script runs, so that no address is reused and two
        // different objects cannot pass for one.
        std::vector<std::shared_ptr<Sample>> made;
        int count = 0;
        for (const Step& step : script.steps) {
            if (step.op == 's') {
                std::vector<std::unique_ptr<Sample>> items;
                model.clear();
                for (int number : step.numbers) {
                    items.push_back(Sample::Create(++count, SampleId(number), {}, {}));
                    // The address is taken while the vector still owns the item; moving the
                    // unique_ptr on does not move the object. A repeated id overwrites its entry,
                    // which gives the later-one-stays rule to the model as well.
                    model[SampleId(number)] = items.back().get();
                }
                a.sample->SetFlatChildren(std::move(items));
                // Not recorded: undo stops here.
                a.manager.RemoveAllActions();
                states.assign(1, model);
                expectReadsAs(*a.sample, model);
                continue;
            }
            // The state before the first recorded step, so that states[n] is the state after n
            // steps.
            if (states.empty()) {
                states.push_back(model);
            }
            for (int number : step.numbers) {
                if (step.op == 'a') {
                    made.push_back(Sample::Create(++count, SampleId(number), {}, {}));
                    a.sample->AddFlatChild(made.back());
                    model[SampleId(number)] = made.back().get();
                } else {
                    auto twin = Sample::Create(-1, SampleId(number), {}, {});
                    // The model is asked first whether the id is there, because removing an absent
                    // one records no step. A state pushed for it would put `states` out of step
                    // with the history: in the removal script five adds and three real removals
                    // make eight steps and nine states.
                    const bool present = model.erase(SampleId(number)) > 0;
                    a.sample->RemoveFlatChild(twin.get());
                    if (!present) {
                        continue;
                    }
                }
                states.push_back(model);
                expectReadsAs(*a.sample, model);
            }
        }
        // From here on only the collection and the recorded actions keep the objects alive, so
        // undo and redo have to work without help from the test.
        made.clear();
        // Every script has left at least one state, so the unsigned subtraction cannot wrap. The
        // last pass, with back at 1, compares with states[0].
        for (size_t back = states.size() - 1; back > 0; --back) {
            ASSERT_TRUE(a.manager.CanUndo());
            a.manager.Undo();
            expectReadsAs(*a.sample, states[back - 1]);
        }
        EXPECT_FALSE(a.manager.CanUndo());
        for (size_t forward = 1; forward < states.size(); ++forward) {
            a.manager.Redo();
            expectReadsAs(*a.sample, states[forward]);
        }
    }
}

// The action knows the item but not its place, so undo appends it. Redo still removes the right
// one from its new position.
TEST(ModelKit, UndoingTheRemovalOfTheFirstOrderedItemAppendsIt)
{
    UndoManager manager;
    manager.EnableRecording();
    auto sample = Sample::Create(0, SampleId(1), {}, Leaves({1, 2, 3}));
    sample->SetUndoManager(&manager);
    ASSERT_EQ(Counts(sample->GetSteps()), "1 2 3 ");

    sample->RemoveStep(sample->GetSteps().front());
    EXPECT_EQ(Counts(sample->GetSteps()), "2 3 ");
    EXPECT_EQ(TemplateTest::UndoLabels(manager), std::vector<std::string>{"Remove Step"});
    manager.Undo();
    EXPECT_EQ(Counts(sample->GetSteps()), "2 3 1 ");
    manager.Redo();
    EXPECT_EQ(Counts(sample->GetSteps()), "2 3 ");
}

TEST(ModelKit, OrderedAddRecordsItsRemoval)
{
    Attached a;
    auto step = std::shared_ptr<Sample>(Leaf(4));
    a.sample->AddStep(step);
    a.sample->AddStep(step);  // no duplicate test
    EXPECT_EQ(Counts(a.sample->GetSteps()), "4 4 ");
    EXPECT_EQ(TemplateTest::UndoLabels(a.manager), (std::vector<std::string>{"Remove Step", "Remove Step"}));
    // One object stored twice needs two undos; each takes out one entry.
    a.manager.Undo();
    a.manager.Undo();
    EXPECT_TRUE(a.sample->GetSteps().empty());
}

// Three adds and one removal make the four labels. The tags go from who?, b, who? to b, who?, and
// undo then appends the removed text.
TEST(ModelKit, TextCollectionRemovesTheFirstEqualText)
{
    Attached a;
    a.sample->AddTag("who?");
    a.sample->AddTag("b");
    a.sample->AddTag("who?");
    a.sample->RemoveTag("who?");
    EXPECT_EQ(a.sample->GetTags(), (std::vector<std::string>{"b", "who?"}));
    EXPECT_EQ(TemplateTest::UndoLabels(a.manager).size(), 4u);
    EXPECT_EQ(TemplateTest::UndoLabels(a.manager).back(), "Remove Tag");
    a.manager.Undo();
    EXPECT_EQ(a.sample->GetTags(), (std::vector<std::string>{"b", "who?", "who?"}));
}

// The leaves are passed to the factory and the manager comes afterwards, so an empty history here
// shows that attaching a manager records nothing by itself.
TEST(ModelKit, FactoryObjectRecordsNothingWhileFilledAndThenRecords)
{
    UndoManager manager;
    manager.EnableRecording();
    auto sample = Sample::Create(3, SampleId(1), Leaves({5}), Leaves({6}));
    EXPECT_TRUE(sample->GetRecordUndo());
    EXPECT_EQ(sample->didLoadCalls, 1);
    sample->SetUndoManager(&manager);
    EXPECT_FALSE(manager.CanUndo());
    // The manager reached the children of both collections.
    EXPECT_EQ(sample->GetChild(SampleId(5))->GetUndoManager(), &manager);
    EXPECT_EQ(sample->GetSteps().front()->GetUndoManager(), &manager);
    sample->SetCount(4);
    EXPECT_TRUE(manager.CanUndo());
}

// Changes made before a manager is attached are not caught up on later: the history is still empty
// once it has been.
TEST(ModelKit, WithoutAManagerNothingIsRecordedButListenersHear)
{
    auto sample = Sample::Create(0, SampleId(1), {}, {});
    TemplateTest::ChangeLog log;
    log.Watch(*sample, Sample::kKinds);
    sample->SetText("x");
    sample->AddChild(Leaf(5).release());
    EXPECT_EQ(log.Kinds(), (std::vector<int32_t>{Sample::kText, Sample::kChildren}));
    UndoManager manager;
    manager.EnableRecording();
    sample->SetUndoManager(&manager);
    EXPECT_FALSE(manager.CanUndo());
}

// A class's members are destroyed before its bases, so the collection releases the child while the
// owner's notifier still exists. That gives the order child, then owner.
TEST(ModelKit, DestructionTellsListenersAfterTheChildrenAreGone)
{
    TemplateTest::ChangeLog log;
    auto sample = Sample::Create(0, SampleId(1), Leaves({5}), {});
    Sample* child = sample->GetChild(SampleId(5));
    log.Watch(*child, 1);
    log.Watch(*sample, 1);
    // Saved because reset() leaves the pointer null. Both addresses are only compared afterwards,
    // not followed.
    void* owner = sample.get();
    sample.reset();
    EXPECT_EQ(log.destroyed, (std::vector<void*>{child, owner}));
}

// An item that notes, when destroyed, its number and whether its collection's plain map was
// already empty (a plain pointer left there would dangle).
struct Noted {
    Noted(const ModelKit::KeyedCollection<Noted>* home, std::vector<int>& log, int number)
        : home(home), log(log), number(number)
    {
    }
    // A number logged as it is means the map was empty; otherwise -1 - number is logged. The extra
    // 1 keeps item 0 apart, which would give -1, and item 3 would give -4.
    ~Noted() { log.push_back(!home || home->items.empty() ? number : -1 - number); }
    Guid GetId() const { return SampleId(number); }
    // Null once the collection is gone.
    const ModelKit::KeyedCollection<Noted>* home;
    // A reference, so the log has to be declared before, and outlive, every item that writes to
    // it.
    std::vector<int>& log;
    int number;
};

TEST(ModelKit, AKeyedCollectionReleasesEachItemOnceAfterItsPlainMap)
{
    // Sizes on both sides of the collections whose release order is sorted without a heap block.
    for (int size : {0, 1, 15, 16, 17, 40}) {
        SCOPED_TRACE(size);
        std::vector<int> log;
        std::shared_ptr<Noted> kept;
        {
            ModelKit::KeyedCollection<Noted> collection;
            for (int number = 0; number < size; ++number) {
                auto item = std::make_shared<Noted>(&collection, log, number);
                // The test fills both parts of the collection itself, without the kit's add steps.
                // The plain pointer has to be entered first, as the move below empties `item`.
                collection.items[item->GetId()] = item.get();
                // Picks the middle item, number 20 of 40 and number 0 of 1. With size 0 the loop
                // does not run and `kept` stays empty.
                if (number == size / 2) {
                    // An undo action holding a removed item keeps it past the collection.
                    kept = item;
                }
                collection.owned[item->GetId()] = std::move(item);
            }
        }
        std::vector<int> expected;
        // The collection's destruction should log every number but the kept one, whose last owner
        // is still `kept`.
        for (int number = 0; number < size; ++number) {
            if (!kept || number != kept->number) {
                expected.push_back(number);
            }
        }
        // Sorting leaves the order of release out of the comparison. A second release would show
        // as a repeated number, and a release before the map was cleared as a negative one.
        std::sort(log.begin(), log.end());
        EXPECT_EQ(log, expected);
        if (kept) {
            const int number = kept->number;
            // The collection has been destroyed, and the item's destructor would otherwise read
            // its map.
            kept->home = nullptr;
            log.clear();
            kept.reset();
            EXPECT_EQ(log, std::vector<int>{number});
        }
    }
}

}  // namespace
