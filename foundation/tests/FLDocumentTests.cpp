/*
 * Drives an FLDocument and one undoable, observable item through sequences of commands and
 * compares the visible state after each step. The item's setters record their own inverse, store
 * and notify, and the document's event groups bundle those records into undo steps. ScenarioRunner
 * performs a step given as text and renders the state as one line, which must equal the line
 * listed in kScenarios. Steps of a scenario share one runner, so a line depends on the steps
 * before it. Further tests cover identity, paths and the group callbacks.
 */
#include "foundation/FLDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ChangeNotifier.h"

namespace {

// One observable, undoable field, written like a generated setter: record, store, notify.
class Item : public ChangeNotifier, public UndoHook {
public:
    Item() : ChangeNotifier(this) {}
    int GetValue() const { return value; }
    void SetValue(int value)
    {
        // The capture copies the old value at this moment, so recording must come before the
        // store. Undoing calls the setter again, which records the value being replaced, and that
        // record is what a redo runs. The lambda keeps a plain pointer to the item, so the item
        // must still exist when the history is run.
        RecordUndo([this, old = this->value] { SetValue(old); }, "Item Value");
        this->value = value;
        Notify(0);
    }
    void SetValueSynced(int value)
    {
        // Records straight with the undo manager, so one must have been set beforehand. The last
        // argument, 1, is the context by which the prune step later removes these actions and
        // leaves those of SetValue.
        GetUndoManager()->RecordAction([this, old = this->value] { SetValueSynced(old); }, "Sync Value", 1);
        this->value = value;
        Notify(0);
    }

private:
    int value = 0;
};

class CountingListener : public ChangeListener {
public:
    void DidChange(void*, int32_t) override { ++changes; }
    void ObjectDestroyed(void*) override {}
    int changes = 0;
};

// The writers touch no file: they note where they would have written and return writerCode, so a
// scenario can make a save fail at will.
class TestDocument : public FLDocument {
public:
    std::string GetBackupPath() override { return "/backups/Plan 1.timeline"; }
    void DidBecomeModified() override { callbacks += "M"; }
    void DidBecomeUnmodified() override { callbacks += "U"; }
    void EventGroupEnded() override
    {
        // The flag is cleared before the throw, so one group end fails and the next works. The
        // base's work is skipped for the failing group, and the scenario expects no M callback for
        // it.
        if (failGroupEnd) {
            failGroupEnd = false;
            throw std::runtime_error("page gone");
        }
        FLDocument::EventGroupEnded();
    }
    int32_t SaveToPathImpl(const std::string& path, OVDocumentError& error) override
    {
        writtenTo = path;
        return Result(error);
    }
    int32_t SaveImpl(OVDocumentError& error) override
    {
        writtenTo = GetPath();
        return Result(error);
    }
    int32_t AutosaveImpl(OVDocumentError& error) override
    {
        writtenTo = "autosave";
        return Result(error);
    }
    int32_t AutomaticBackup(OVDocumentError& error) override { return Result(error); }

    std::string callbacks;
    std::string writtenTo;
    int32_t writerCode = 0;
    bool failGroupEnd = false;

private:
    // The error record is filled for a nonzero code only, and then carries the same code as the
    // return value.
    int32_t Result(OVDocumentError& error)
    {
        if (writerCode != 0) {
            error.code = writerCode;
            error.message = "Disk full";
        }
        return writerCode;
    }
};

// A document with one observed item, driven by the steps of a scenario.
class ScenarioRunner {
public:
    ScenarioRunner()
    {
        item.AddListener(&listener, 0);
        item.SetUndoManager(doc.GetUndoManager());
        doc.EnableUndo();
    }

    // Runs one step and describes the document afterwards:
    // v value, m modified, a needs autosave, c changes since save, u/r can undo/redo,
    // n notifications, cb modified (M) and unmodified (U) callbacks, rc the writer's code with the
    // error message and what was written, log lines written to the standard output stream.
    std::string Run(const std::string& step)
    {
        const std::string op = step.substr(0, step.find(' '));
        const std::string arg = step.find(' ') == std::string::npos ? "" : step.substr(step.find(' ') + 1);
        // These are reset so that n, cb and the written path describe this step alone; the item's
        // value, the flags and the undo history carry over.
        listener.changes = 0;
        doc.callbacks.clear();
        doc.writtenTo.clear();
        OVDocumentError error;
        std::string rc;
        testing::internal::CaptureStdout();
        if (op == "set") {  // one command
            // The group lasts as long as this named object. Without a name the temporary would end
            // the group before SetValue ran.
            auto group = doc.MakeEventGroup();
            item.SetValue(std::stoi(arg));
        } else if (op == "cmd3") {  // a command that runs another command inside it
            // With 10 the values run 10, 11, 12. The inner group's end must not close the step, so
            // a single undo goes back over three changes.
            FLDocument::EventGroup outer(doc);
            item.SetValue(std::stoi(arg));
            {
                FLDocument::EventGroup inner(doc);
                item.SetValue(std::stoi(arg) + 1);
            }
            item.SetValue(std::stoi(arg) + 2);
        } else if (op == "sync") {
            FLDocument::EventGroup group(doc);
            item.SetValueSynced(std::stoi(arg));
        } else if (op == "throwing") {  // a command that fails after its first change
            try {
                // Leaving the block by the exception destroys the group before the handler runs.
                // The change made so far is not rolled back; it stays as one undoable step.
                FLDocument::EventGroup group(doc);
                item.SetValue(std::stoi(arg));
                throw std::runtime_error("bad input");
            } catch (const std::runtime_error&) {
            }
        } else if (op == "failend") {
            doc.failGroupEnd = true;
        } else if (op == "setmod") {
            doc.SetModified();
        } else if (op == "setmodcmd") {
            FLDocument::EventGroup group(doc);
            doc.SetModified();
        } else if (op == "undo") {
            doc.Undo();
        } else if (op == "redo") {
            doc.Redo();
        } else if (op == "prune") {
            doc.GetUndoManager()->RemoveActionsWithContext(1);
        } else if (op == "end") {
            doc.EndEventGroup();
        } else if (op == "path") {
            doc.SetPath(arg);
        } else if (op == "fail") {
            doc.writerCode = std::stoi(arg);
        } else {
            // The -1 stands for no match. It survives the three tests below only if the step is
            // misspelt, and then the test fails instead of passing silently.
            int32_t code = -1;
            if (op == "save")
                code = doc.Save(error);
            if (op == "saveto")
                code = doc.SaveToPath(arg, error);
            if (op == "autosave")
                code = doc.Autosave(error);
            if (code == -1)
                ADD_FAILURE() << "unknown step " << step;
            // The record's code is shown only where it differs from the result: callers test either.
            rc = " rc=" + std::to_string(code) + (error.code == code ? "" : " record=" + std::to_string(error.code)) +
                 (error.message.empty() ? "" : "/" + error.message) +
                 (doc.writtenTo.empty() ? "" : "@" + doc.writtenTo);
        }
        std::string out = testing::internal::GetCapturedStdout();
        std::string log;
        // Joins the captured lines with a bar, so two lines a and b become log=a|b. If the last
        // line lacks a line feed, end is npos: substr then takes the rest, and at is set to the
        // size to end the loop.
        for (std::size_t at = 0; at < out.size();) {
            std::size_t end = out.find('\n', at);
            log += (log.empty() ? " log=" : "|") + out.substr(at, end - at);
            at = end == std::string::npos ? out.size() : end + 1;
        }
        UndoManager* undo = doc.GetUndoManager();
        return "v=" + std::to_string(item.GetValue()) + " m=" + std::to_string(doc.IsModified()) +
               " a=" + std::to_string(doc.NeedsAutosave()) + " c=" + std::to_string(undo->GetChangesSinceSave()) +
               " u=" + std::to_string(doc.CanUndo()) + " r=" + std::to_string(doc.CanRedo()) +
               " n=" + std::to_string(listener.changes) + " cb=" + doc.callbacks + rc + log;
    }

    // Members are destroyed in reverse order. The document goes first, and with it the undo
    // records that point to the item; the listener goes last, after the item that was given its
    // address.
    CountingListener listener;
    Item item;
    TestDocument doc;
};

struct Step {
    const char* op;
    const char* state;
};
struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// The count c is relative to the last save and can fall below 0, so it does not decide m by
// itself. Save after set 1 and set 2, then undo: c is -1. A new edit, set 3, brings c back to 0,
// yet m stays 1, because the saved value 2 can no longer be reached by undo or redo. A save clears
// m and leaves a at 1; the autosave that follows clears a.
const Scenario kScenarios[] = {
    {"a new document",
     {{"autosave", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb= rc=0@autosave"},
      {"save", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb= rc=2/Document has no path"},
      {"saveto /tmp/Plan.tmp", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb= rc=2/Document has no path"},
      {"undo", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb="}}},

    {"nested groups give one undo item per outermost command; undo and redo restore and notify",
     {{"cmd3 10", "v=12 m=1 a=1 c=1 u=1 r=0 n=3 cb=M"},
      {"set 20", "v=20 m=1 a=1 c=2 u=1 r=0 n=1 cb="},
      {"undo", "v=12 m=1 a=1 c=1 u=1 r=1 n=1 cb="},
      {"undo", "v=0 m=0 a=0 c=0 u=0 r=1 n=3 cb=U"},
      {"redo", "v=12 m=1 a=1 c=1 u=1 r=1 n=3 cb=M"},
      {"redo", "v=20 m=1 a=1 c=2 u=1 r=0 n=1 cb="},
      {"redo", "v=20 m=1 a=1 c=2 u=1 r=0 n=0 cb="}}},

    {"save, save to a path and autosave: results, counters and flags",
     {{"path /docs/Plan.timeline", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb="},
      {"set 1", "v=1 m=1 a=1 c=1 u=1 r=0 n=1 cb=M"},
      {"fail 7", "v=1 m=1 a=1 c=1 u=1 r=0 n=0 cb="},
      {"save", "v=1 m=1 a=1 c=1 u=1 r=0 n=0 cb= rc=7/Disk full@/docs/Plan.timeline"},
      {"autosave", "v=1 m=1 a=1 c=1 u=1 r=0 n=0 cb= rc=7/Disk full@autosave"},
      {"fail 0", "v=1 m=1 a=1 c=1 u=1 r=0 n=0 cb="},
      {"save", "v=1 m=0 a=1 c=0 u=1 r=0 n=0 cb= rc=0@/docs/Plan.timeline"},
      {"set 2", "v=2 m=1 a=1 c=1 u=1 r=0 n=1 cb=M"},
      {"saveto /docs/.Plan.tmp", "v=2 m=0 a=1 c=0 u=1 r=0 n=0 cb= rc=0@/docs/.Plan.tmp"},
      {"autosave", "v=2 m=0 a=0 c=0 u=1 r=0 n=0 cb= rc=0@autosave"},
      {"setmod", "v=2 m=1 a=1 c=0 u=1 r=0 n=0 cb="},
      {"save", "v=2 m=0 a=1 c=0 u=1 r=0 n=0 cb= rc=0@/docs/Plan.timeline"},
      {"setmodcmd", "v=2 m=1 a=1 c=0 u=1 r=0 n=0 cb=M"}}},

    {"undo and redo across the save point",
     {{"path /docs/Plan.timeline", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb="},
      {"set 1", "v=1 m=1 a=1 c=1 u=1 r=0 n=1 cb=M"},
      {"save", "v=1 m=0 a=1 c=0 u=1 r=0 n=0 cb= rc=0@/docs/Plan.timeline"},
      {"undo", "v=0 m=1 a=0 c=-1 u=0 r=1 n=1 cb=M"},
      {"redo", "v=1 m=0 a=1 c=0 u=1 r=0 n=1 cb=U"}}},

    {"save, undo, then a new edit: modified, and the autosave copy stale",
     {{"path /docs/Plan.timeline", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb="},
      {"set 1", "v=1 m=1 a=1 c=1 u=1 r=0 n=1 cb=M"},
      {"set 2", "v=2 m=1 a=1 c=2 u=1 r=0 n=1 cb="},
      {"save", "v=2 m=0 a=1 c=0 u=1 r=0 n=0 cb= rc=0@/docs/Plan.timeline"},
      {"autosave", "v=2 m=0 a=0 c=0 u=1 r=0 n=0 cb= rc=0@autosave"},
      {"undo", "v=1 m=1 a=1 c=-1 u=1 r=1 n=1 cb=M"},
      {"set 3", "v=3 m=1 a=1 c=0 u=1 r=0 n=1 cb="},
      {"undo", "v=1 m=1 a=1 c=-1 u=1 r=1 n=1 cb="},
      {"save", "v=1 m=0 a=1 c=0 u=1 r=1 n=0 cb= rc=0@/docs/Plan.timeline"},
      {"autosave", "v=1 m=0 a=0 c=0 u=1 r=1 n=0 cb= rc=0@autosave"}}},

    {"removing sync actions from the history keeps the document modified until saved",
     {{"path /docs/Plan.timeline", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb="},
      {"set 1", "v=1 m=1 a=1 c=1 u=1 r=0 n=1 cb=M"},
      {"sync 2", "v=2 m=1 a=1 c=2 u=1 r=0 n=1 cb="},
      {"save", "v=2 m=0 a=1 c=0 u=1 r=0 n=0 cb= rc=0@/docs/Plan.timeline"},
      {"autosave", "v=2 m=0 a=0 c=0 u=1 r=0 n=0 cb= rc=0@autosave"},
      {"prune", "v=2 m=1 a=1 c=0 u=1 r=0 n=0 cb="},
      {"undo", "v=0 m=1 a=1 c=-1 u=0 r=1 n=1 cb="},
      {"save", "v=0 m=0 a=1 c=0 u=0 r=1 n=0 cb= rc=0@/docs/Plan.timeline"}}},

    {"an unbalanced end of group is reported and work goes on",
     {{"end", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb= log=FLDocument::EventGroup Count Error. Value < 0 after End"},
      // The count is -1, so this command opens no outermost group: its change is kept and
      // counted, and no end-of-group report follows.
      {"set 1",
       "v=1 m=1 a=1 c=1 u=1 r=0 n=1 cb= log=FLDocument::EventGroup Count Error. Value <= 0 after Begin"
       "|FLDocument::EventGroup Count Error. Value < 0 after End"}}},

    {"a failing end of group is logged, and the next command is its own undo step",
     {{"failend", "v=0 m=0 a=0 c=0 u=0 r=0 n=0 cb="},
      {"set 5", "v=5 m=1 a=1 c=1 u=1 r=0 n=1 cb= log=FLDocument::EventGroup End Error: page gone"},
      {"set 6", "v=6 m=1 a=1 c=2 u=1 r=0 n=1 cb="},
      {"undo", "v=5 m=1 a=1 c=1 u=1 r=1 n=1 cb="}}},

    {"a command that throws still ends its group",
     {{"throwing 4", "v=4 m=1 a=1 c=1 u=1 r=0 n=1 cb=M"}, {"undo", "v=0 m=0 a=0 c=0 u=0 r=1 n=1 cb=U"}}},
};

TEST(FLDocumentScenarioTest, Scenarios)
{
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        // A fresh runner gives each scenario an empty history and value 0, so scenarios can be
        // reordered freely.
        ScenarioRunner fixture;
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i) + ": " + scenario.steps[i].op);
            EXPECT_EQ(fixture.Run(scenario.steps[i].op), scenario.steps[i].state);
        }
    }
}

TEST(FLDocumentTest, IdentityPathAndDisplayName)
{
    // shared_from_this, used at the end, needs an object already owned by a shared_ptr; a document
    // on the stack like second would not do.
    auto first = std::make_shared<TestDocument>();
    TestDocument second;
    EXPECT_EQ(first->GetDocumentId().size(), 36u);
    EXPECT_NE(first->GetDocumentId(), second.GetDocumentId());
    second.SetDocumentId("restored-id");
    EXPECT_EQ(second.GetDocumentId(), "restored-id");
    EXPECT_EQ(first->GetPath(), "");
    EXPECT_EQ(first->GetDisplayName(), "");
    first->SetPath("/home/ann/Case Files/My.Plan.timeline");
    EXPECT_EQ(first->GetPath(), "/home/ann/Case Files/My.Plan.timeline");
    // The directory and the last extension are removed, but not an earlier dot: My.Plan.timeline
    // gives My.Plan.
    EXPECT_EQ(first->GetDisplayName(), "My.Plan");
    EXPECT_TRUE(first->RequestClose());
    // Documents live in shared ownership and can hand out more of it.
    std::shared_ptr<FLDocument> again = first->shared_from_this();
    EXPECT_EQ(again.get(), first.get());
}

// A subclass hears the beginning of each outermost group once, before the group's first change,
// and its end after the last: an undo or a redo is one group, however many actions it runs.
TEST(FLDocumentTest, EachOutermostGroupBeginsOnceBeforeItsChanges)
{
    // The document writes brackets and the listener writes c into the same string, so the text
    // shows the order of group callbacks and changes.
    class GroupDocument : public TestDocument {
    public:
        void EventGroupBegan() override { log += "["; }
        void EventGroupEnded() override
        {
            TestDocument::EventGroupEnded();
            log += "]";
        }
        std::string log;
    };
    class LoggingListener : public ChangeListener {
    public:
        explicit LoggingListener(std::string& log) : log(log) {}
        void DidChange(void*, int32_t) override { log += "c"; }
        void ObjectDestroyed(void*) override {}
        std::string& log;
    };
    GroupDocument doc;
    Item item;
    // The listener keeps a reference to doc.log, so doc is declared first and outlives it.
    LoggingListener listener(doc.log);
    item.AddListener(&listener, 0);
    item.SetUndoManager(doc.GetUndoManager());
    doc.EnableUndo();

    {
        FLDocument::EventGroup outer(doc);
        item.SetValue(1);
        {
            FLDocument::EventGroup inner(doc);
            item.SetValue(2);
        }
        item.SetValue(3);
    }
    EXPECT_EQ(doc.log, "[ccc]");
    doc.log.clear();
    doc.Undo();
    // Undo runs three recorded actions, giving three notifications inside one pair of brackets.
    EXPECT_EQ(doc.log, "[ccc]");
    doc.log.clear();
    doc.Redo();
    EXPECT_EQ(doc.log, "[ccc]");
    // Nothing to redo: no group at all.
    doc.log.clear();
    doc.Redo();
    EXPECT_EQ(doc.log, "");
    // A group that changes nothing still begins and ends.
    {
        FLDocument::EventGroup empty(doc);
    }
    EXPECT_EQ(doc.log, "[]");
    // Below an unmatched end the count never reaches an outermost begin.
    doc.log.clear();
    // The unmatched end prints an error line; capturing keeps it out of the test output, and the
    // text is thrown away because the scenarios already check it.
    testing::internal::CaptureStdout();
    doc.EndEventGroup();
    {
        FLDocument::EventGroup group(doc);
        item.SetValue(4);
    }
    testing::internal::GetCapturedStdout();
    // The count stood at -1, so beginning the group brings it to 0 and ending it back to -1.
    // Neither callback runs, but the item still notifies.
    EXPECT_EQ(doc.log, "c");
}

}  // namespace
