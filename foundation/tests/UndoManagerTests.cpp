#include "foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A model object with one undoable field, written the way the generated setters are: record the
// old value, store, (no notifier needed here).
class Cell : public UndoHook {
public:
    int Get() const { return value; }
    void Set(int value)
    {
        RecordUndo([this, old = this->value] { Set(old); }, "Cell Value");
        this->value = value;
    }
    // The sync engine's form: same restore, context 1.
    void SetSynced(int value)
    {
        GetUndoManager()->RecordAction([this, old = this->value] { SetSynced(old); }, "Sync Value", 1);
        this->value = value;
    }

private:
    int value = 0;
};

struct Counters {
    int save, autosave, backup;
    bool prunedSave, prunedAutosave, prunedBackup;
    bool operator==(const Counters&) const = default;
};

Counters Read(const UndoManager& m)
{
    return {m.GetChangesSinceSave(), m.GetChangesSinceAutosave(), m.GetChangesSinceBackup(),
            m.GetPrunedSinceSave(),  m.GetPrunedSinceAutosave(),  m.GetPrunedSinceBackup()};
}

void PrintTo(const Counters& c, std::ostream* os)
{
    *os << "{" << c.save << "," << c.autosave << "," << c.backup << "," << c.prunedSave << c.prunedAutosave
        << c.prunedBackup << "}";
}

class UndoManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cell.SetUndoManager(&manager);
        manager.EnableRecording();
    }
    void Command(int value)
    {
        manager.BeginGroup("Command");
        cell.Set(value);
        manager.EndGroup();
    }
    std::string Dump(void (UndoManager::*dump)())
    {
        testing::internal::CaptureStdout();
        (manager.*dump)();
        return testing::internal::GetCapturedStdout();
    }

    UndoManager manager;
    Cell cell;
};

TEST(UndoManagerLoadTest, NothingIsRecordedBeforeRecordingIsEnabled)
{
    UndoManager manager;
    Cell cell;
    cell.SetUndoManager(&manager);
    manager.BeginGroup("Load");
    cell.Set(4);
    manager.EndGroup();
    manager.RecordAction([] {}, "Sync", 1);
    manager.Add(UndoAction::Create("Direct", [] {}));
    EXPECT_EQ(cell.Get(), 4);
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_EQ(Read(manager), (Counters{0, 0, 0, false, false, false}));
    // Recording starts cleanly: the group opened while loading left nothing behind.
    manager.EnableRecording();
    manager.BeginGroup("Edit");
    cell.Set(5);
    manager.EndGroup();
    EXPECT_EQ(Read(manager), (Counters{1, 1, 1, false, false, false}));
}

TEST_F(UndoManagerTest, NestedGroupsFormOneItemNamedByTheOutermost)
{
    manager.BeginGroup("Outer");
    cell.Set(1);
    manager.BeginGroup("Inner");
    cell.Set(2);
    manager.EndGroup();
    cell.Set(3);
    manager.EndGroup();
    EXPECT_EQ(Read(manager), (Counters{1, 1, 1, false, false, false}));
    EXPECT_EQ(manager.GetUndoName(), "Outer");
    EXPECT_EQ(manager.GetRedoName(), "");
    EXPECT_EQ(Dump(&UndoManager::DumpUndoStack),
              "\t\tUndo Stack {\n"
              "\t\t\tStack Index 0:\n"
              "\t\t\t\tUndo Group {\n"
              "\t\t\t\t\tSingle Item: Cell Value[context: 0]\n"
              "\t\t\t\t\tSingle Item: Cell Value[context: 0]\n"
              "\t\t\t\t\tSingle Item: Cell Value[context: 0]\n"
              "\t\t\t\t}\n"
              "\t\t}\n"
              "\n"
              "\t\t AND CURRENT GROUP:\n"
              "\t\t\tNULL\n"
              "\n\n");
    manager.Undo();
    EXPECT_EQ(cell.Get(), 0);
    EXPECT_FALSE(manager.CanUndo());
    // The redo item is named after the undone one and holds the three opposite actions.
    EXPECT_EQ(Dump(&UndoManager::DumpRedoStack),
              "\t\tRedo Stack {\n"
              "\t\t\tStack Index 0:\n"
              "\t\t\t\tUndo Group {\n"
              "\t\t\t\t\tSingle Item: Cell Value[context: 0]\n"
              "\t\t\t\t\tSingle Item: Cell Value[context: 0]\n"
              "\t\t\t\t\tSingle Item: Cell Value[context: 0]\n"
              "\t\t\t\t}\n"
              "\t\t}\n");
    EXPECT_EQ(manager.GetUndoName(), "");
    EXPECT_EQ(manager.GetRedoName(), "Outer");
    manager.Redo();
    EXPECT_EQ(cell.Get(), 3);
    EXPECT_EQ(manager.GetUndoName(), "Outer");

    // A later command is named by its own outermost group.
    manager.BeginGroup("Second");
    manager.BeginGroup("Inner");
    cell.Set(4);
    manager.EndGroup();
    manager.EndGroup();
    EXPECT_EQ(manager.GetUndoName(), "Second");
}

TEST_F(UndoManagerTest, AnEmptyGroupLeavesHistoryAndCountersAlone)
{
    manager.BeginGroup("Nothing");
    manager.EndGroup();
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_EQ(Read(manager), (Counters{0, 0, 0, false, false, false}));
    // It stays as the idle current group until the next group replaces it.
    EXPECT_NE(Dump(&UndoManager::DumpUndoStack).find("AND CURRENT GROUP:\n\t\t\tUndo Group {\n\t\t\t}\n"),
              std::string::npos);
}

TEST_F(UndoManagerTest, UndoRedoAndTheCounters)
{
    struct Step {
        const char* op;
        int value;
        bool canUndo, canRedo;
        Counters counters;
    };
    const Step steps[] = {
        {"edit 1", 1, true, false, {1, 1, 1, false, false, false}},
        {"edit 2", 2, true, false, {2, 2, 2, false, false, false}},
        {"undo", 1, true, true, {1, 1, 1, false, false, false}},
        {"undo", 0, false, true, {0, 0, 0, false, false, false}},
        {"undo", 0, false, true, {0, 0, 0, false, false, false}},  // empty stack: nothing happens
        {"redo", 1, true, true, {1, 1, 1, false, false, false}},
        {"save", 1, true, true, {0, 1, 1, false, false, false}},
        {"undo", 0, false, true, {-1, 0, 0, false, false, false}},
        {"redo", 1, true, true, {0, 1, 1, false, false, false}},
        {"autosave", 1, true, true, {0, 0, 1, false, false, false}},
        {"edit 7", 7, true, false, {1, 1, 2, false, false, false}},  // a new edit drops the redo side
        {"redo", 7, true, false, {1, 1, 2, false, false, false}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.op);
        const std::string op = s.op;
        if (op.rfind("edit ", 0) == 0)
            Command(std::stoi(op.substr(5)));
        if (op == "undo")
            manager.Undo();
        if (op == "redo")
            manager.Redo();
        if (op == "save")
            manager.ResetSaveCounter();
        if (op == "autosave")
            manager.ResetAutosaveCounter();
        EXPECT_EQ(cell.Get(), s.value);
        EXPECT_EQ(manager.CanUndo(), s.canUndo);
        EXPECT_EQ(manager.CanRedo(), s.canRedo);
        EXPECT_EQ(Read(manager), s.counters);
    }
}

TEST_F(UndoManagerTest, AnEditAfterUndoingPastTheSavePointCannotCountAsSaved)
{
    // Saved with value 2; undo to 1 and edit to 3: as many edits as undos, so the count is back at
    // 0, but the saved state (2) is gone from the history for good.
    Command(1);
    Command(2);
    manager.ResetSaveCounter();
    manager.ResetAutosaveCounter();
    manager.Undo();
    Command(3);
    EXPECT_FALSE(manager.CanRedo());
    EXPECT_EQ(Read(manager), (Counters{0, 0, 2, true, true, false}));
    // Undoing the new edit does not bring the saved state back either.
    manager.Undo();
    EXPECT_EQ(cell.Get(), 1);
    EXPECT_EQ(Read(manager), (Counters{-1, -1, 1, true, true, false}));
    // The next save and autosave clear it.
    manager.ResetSaveCounter();
    manager.ResetAutosaveCounter();
    EXPECT_EQ(Read(manager), (Counters{0, 0, 1, false, false, false}));
    // Undo and redo across the save point, without a new edit, keep the counters' verdict.
    manager.Redo();
    manager.Undo();
    EXPECT_EQ(Read(manager), (Counters{0, 0, 1, false, false, false}));
}

TEST_F(UndoManagerTest, RemovingSyncActions)
{
    struct Case {
        const char* name;
        bool undoBeforeRemoval;
        Counters after;
        bool canUndo, canRedo;
        int syncedAtEnd;
    };
    const Case cases[] = {
        {"from a group on the undo stack", false, {2, 2, 2, true, true, true}, true, false, 9},
        // Undone already (b back to 0); the redo step no longer sets it.
        {"from the redo stack only", true, {1, 1, 1, false, false, false}, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager m;
        Cell a, b;
        a.SetUndoManager(&m);
        b.SetUndoManager(&m);
        m.EnableRecording();
        m.BeginGroup("Plain");
        a.Set(1);
        m.EndGroup();
        m.BeginGroup("Sync");
        a.Set(2);
        b.SetSynced(9);
        m.EndGroup();
        if (c.undoBeforeRemoval)
            m.Undo();
        m.RemoveActionsWithContext(1);
        EXPECT_EQ(Read(m), c.after);
        EXPECT_EQ(m.CanUndo(), c.canUndo);
        EXPECT_EQ(m.CanRedo(), c.canRedo);
        // What is left still undoes, without the removed sync step.
        while (m.CanRedo())
            m.Redo();
        m.Undo();
        EXPECT_EQ(a.Get(), 1);
        EXPECT_EQ(b.Get(), c.syncedAtEnd);
    }
}

TEST_F(UndoManagerTest, AStandaloneSyncActionIsRemovedWhole)
{
    manager.RecordAction([] {}, "Sync Link", 1);
    ASSERT_TRUE(manager.CanUndo());
    manager.RemoveActionsWithContext(1);
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_EQ(Read(manager), (Counters{1, 1, 1, true, true, true}));
}

TEST_F(UndoManagerTest, RemovingAllActionsEmptiesBothStacksAndTheOpenGroup)
{
    // A model object whose undo action outlives it would restore freed memory: once removed,
    // nothing of the history may run, the open group included.
    struct Case {
        const char* name;
        int undos;  // before the removal
        Counters after;
    };
    const Case cases[] = {
        {"undo side", 0, {2, 2, 2, true, true, true}},
        {"both sides", 1, {1, 1, 1, true, true, true}},
        // Nothing undoable is lost: the state is still the saved one.
        {"redo side only", 2, {0, 0, 0, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager m;
        auto doomed = std::make_unique<Cell>();
        doomed->SetUndoManager(&m);
        m.EnableRecording();
        for (int value : {1, 2}) {
            m.BeginGroup("Command");
            doomed->Set(value);
            m.EndGroup();
        }
        for (int i = 0; i < c.undos; ++i)
            m.Undo();
        m.BeginGroup("Replace");
        doomed->Set(7);
        m.RemoveAllActions();
        doomed.reset();
        EXPECT_FALSE(m.CanUndo());
        EXPECT_FALSE(m.CanRedo());
        // The caller's group ends as it began; it files nothing, and recording goes on.
        m.EndGroup();
        EXPECT_FALSE(m.CanUndo());
        EXPECT_EQ(Read(m), c.after);
        m.Undo();
        m.Redo();
        Cell next;
        next.SetUndoManager(&m);
        m.BeginGroup("Edit");
        next.Set(3);
        m.EndGroup();
        EXPECT_EQ(m.GetUndoName(), "Edit");
        m.Undo();
        EXPECT_EQ(next.Get(), 0);
        EXPECT_FALSE(m.CanUndo());
    }
}

TEST(UndoGroupTest, ChildrenOfEitherFormKeepTheirOrder)
{
    // Actions recorded straight into a group and items added to it are one sequence.
    std::vector<std::string> order;
    auto log = [&order](const char* name) { return [&order, name] { order.push_back(name); }; };
    UndoGroup group("Mixed");
    group.AddChild(UndoAction::Create("first", log("first"), 1));
    group.AddAction("second", log("second"), 0);
    auto inner = std::make_unique<UndoGroup>("Inner");
    inner->AddAction("third", log("third"), 1);
    inner->AddAction("fourth", log("fourth"), 0);
    group.AddChild(std::move(inner));
    group.AddAction("fifth", log("fifth"), 1);
    EXPECT_EQ(group.Count(), 5);

    testing::internal::CaptureStdout();
    group.Dump(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\tUndo Group {\n"
              "\t\tSingle Item: first[context: 1]\n"
              "\t\tSingle Item: second[context: 0]\n"
              "\t\tUndo Group {\n"
              "\t\t\tSingle Item: third[context: 1]\n"
              "\t\t\tSingle Item: fourth[context: 0]\n"
              "\t\t}\n"
              "\t\tSingle Item: fifth[context: 1]\n"
              "\t}\n");

    int removed = 0;
    EXPECT_FALSE(group.RemoveContext(1, removed));
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(group.Count(), 2);
    group.Execute();
    EXPECT_EQ(order, (std::vector<std::string>{"fourth", "second"}));
    EXPECT_EQ(group.Count(), 0);
    EXPECT_TRUE(group.RemoveContext(0, removed));
}

TEST_F(UndoManagerTest, AnItemThatRecordsNothingLeavesNoCounterpart)
{
    manager.Add(UndoAction::Create("Silent", [] {}));
    EXPECT_EQ(Read(manager).save, 1);
    manager.Undo();
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_FALSE(manager.CanRedo());
    EXPECT_EQ(Read(manager).save, 1);
}

TEST_F(UndoManagerTest, RestoreFunctionsMayPruneTheHistoryWhileTheyRun)
{
    // A listener reacting to an undone change removes the sync actions: the executing item is
    // already off the stack, so nothing frees it under its own feet.
    Command(1);
    manager.BeginGroup("Sync");
    manager.RecordAction([] {}, "Sync Link", 1);
    cell.Set(2);
    manager.RecordAction([this] { manager.RemoveActionsWithContext(1); }, "Prune", 0);
    manager.EndGroup();
    manager.Undo();
    EXPECT_EQ(cell.Get(), 1);
    manager.Undo();
    EXPECT_EQ(cell.Get(), 0);
}

TEST(UndoManagerFailureTest, AnItemThatFailsHalfwayFilesWhatItRestoredAsTheOppositeItem)
{
    // A field whose restore step can be made to fail.
    class Flaky : public UndoHook {
    public:
        void Set(int value)
        {
            RecordUndo(
                [this, old = this->value] {
                    if (fail)
                        throw std::runtime_error("restore failed");
                    Set(old);
                },
                "Flaky Value");
            this->value = value;
        }
        bool fail = false;

    private:
        int value = 0;
    };
    struct Case {
        const char* name;
        bool failUndo;
        int valueAfterFailure;
        bool canUndo, canRedo;
        int changes;
        int valueAfterRetry;  // the opposite step of the one that failed
    };
    const Case cases[] = {
        {"undo", true, 1, false, true, 0, 2},
        {"redo", false, 1, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager m;
        Cell cell;
        Flaky flaky;
        cell.SetUndoManager(&m);
        flaky.SetUndoManager(&m);
        m.EnableRecording();
        m.BeginGroup("Command");
        cell.Set(1);
        flaky.Set(5);
        cell.Set(2);
        m.EndGroup();
        if (!c.failUndo)
            m.Undo();
        flaky.fail = true;
        // Each direction runs the cell's later step first, then fails in the middle.
        EXPECT_THROW(c.failUndo ? m.Undo() : m.Redo(), std::runtime_error);
        flaky.fail = false;
        // The caller's event group ends afterwards; it must not file anything as a new edit.
        m.EndGroup();
        EXPECT_EQ(cell.Get(), c.valueAfterFailure);
        EXPECT_EQ(m.CanUndo(), c.canUndo);
        EXPECT_EQ(m.CanRedo(), c.canRedo);
        EXPECT_EQ(m.GetChangesSinceSave(), c.changes);
        c.failUndo ? m.Redo() : m.Undo();
        EXPECT_EQ(cell.Get(), c.valueAfterRetry);
    }
}

TEST(UndoManagerLifetimeTest, WhatDyingItemsRecordIsDropped)
{
    // Undo items hold the last references to objects that record a change when they die
    // (AddressSanitizer reports the stacks being written while they are taken apart). Each record
    // holds a probe: a manager that drops it has let go of the probe by the time the call returns.
    struct RecordsWhenDestroyed {
        RecordsWhenDestroyed(UndoManager* m, int* d, int* k) : manager(m), deaths(d), kept(k) {}
        ~RecordsWhenDestroyed()
        {
            auto probe = std::make_shared<int>(0);
            manager->RecordAction([probe] {}, "Late", 0);
            manager->Add(UndoAction::Create("Late Item", [probe] {}));
            ++*deaths;
            *kept += static_cast<int>(probe.use_count()) - 1;
        }
        UndoManager* manager;
        int* deaths;
        int* kept;
    };
    int deaths = 0;
    int kept = 0;
    auto manager = std::make_unique<UndoManager>();
    manager->EnableRecording();
    for (int i = 0; i < 5; ++i) {
        auto object = std::make_shared<RecordsWhenDestroyed>(manager.get(), &deaths, &kept);
        manager->Add(UndoAction::Create("Keep", [object] {}));
    }
    manager->BeginGroup("Open");
    auto object = std::make_shared<RecordsWhenDestroyed>(manager.get(), &deaths, &kept);
    manager->RecordAction([object] {}, "Open Keep", 0);
    object.reset();
    EXPECT_EQ(deaths, 0);
    manager.reset();
    EXPECT_EQ(deaths, 6);
    EXPECT_EQ(kept, 0);
}

TEST(UndoFunctionTest, HoldsSmallAndLargeMoveOnlyCallables)
{
    int calls = 0;
    auto counter = std::make_shared<int>(0);
    {
        // Inline: a pointer and a string; on the heap: a callable larger than the buffer.
        UndoFunction small([&calls, text = std::string(40, 'x')] { calls += static_cast<int>(text.size()); });
        struct Big {
            std::shared_ptr<int> keep;
            char pad[UndoFunction::kInlineSize];
            int* calls;
            void operator()() const { ++*calls; }
        };
        UndoFunction big(Big{counter, {}, &calls});
        UndoFunction owner([p = std::make_unique<int>(2), &calls] { calls += *p; });
        UndoFunction moved(std::move(big));
        EXPECT_FALSE(big);
        big();  // empty: nothing
        small();
        moved();
        owner();
        small = std::move(owner);
        small();
        EXPECT_EQ(calls, 40 + 1 + 2 + 2);
        EXPECT_EQ(counter.use_count(), 2);
    }
    EXPECT_EQ(counter.use_count(), 1);
}

}  // namespace
