/*
 * Exercises a queue that runs named actions level by level and reports on them through callbacks.
 * RecordedQueue turns names into actions that note themselves, so a test adds tasks, steps with
 * RunNext or drains with RunAll, then compares three logs: names run, levels that ran empty and
 * progress reports. Progress is counted per group: item edits and commits share the updating
 * counters, reloads and the two kinds of sheet reading share the loading ones, and authorisation
 * has neither. A group's counters go back to zero when its last waiting task has run, so the order
 * of adding and stepping decides the expected numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/OVUlyssesTaskQueue.h"

namespace {

using Level = OVUlyssesBackgroundTaskLevel;

// One call of the progress callback, kept whole so that a test can compare a sequence of reports
// with a single ==.
struct Progress {
    Level level;
    bool hundredth;
    int done;
    int total;
    bool operator==(const Progress& other) const
    {
        return level == other.level && hundredth == other.hundredth && done == other.done && total == other.total;
    }
};

// Lets gtest print readable values when a comparison fails. It has to stay in the same namespace
// as Progress, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Progress& p)
{
    return out << "{" << static_cast<int>(p.level) << ", " << p.hundredth << ", " << p.done << ", " << p.total << "}";
}

// A queue whose callbacks and actions write down what happened.
class RecordedQueue {
public:
    RecordedQueue()
    {
        // The callbacks hold `this`, so a RecordedQueue must stay where it was built: those of a
        // copy would still write to the first object's logs.
        queue.SetFinishedCallback([this](Level level) { finished.push_back(static_cast<int>(level)); });
        queue.SetProgressCallback([this](Level level, bool hundredth, int done, int total) {
            progress.push_back({level, hundredth, done, total});
        });
    }
    void Add(Level level, const std::string& name)
    {
        // `name` is captured by value because the action runs after Add has returned, when the
        // caller's string may be gone.
        queue.Enqueue(level, name, [this, name] { ran.push_back(name); });
    }
    void RunAll()
    {
        // HasPending is asked again after each task, so work queued by a running action is drained
        // too.
        while (queue.HasPending())
            queue.RunNext();
    }

    OVUlyssesTaskQueue queue;
    std::vector<std::string> ran;
    std::vector<int> finished;
    std::vector<Progress> progress;
};

TEST(OVUlyssesTaskQueue, ANameWaitsOnceAtALevel)
{
    RecordedQueue q;
    q.Add(Level::ReadSheet, "S1");
    q.Add(Level::ReadSheet, "S1");
    q.Add(Level::ReadExcludedSheet, "S1");
    q.Add(Level::ReadSheet, "s1");  // names compare exactly
    // Four adds leave three tasks: the second "S1" is dropped at ReadSheet, while the "S1" at
    // ReadExcludedSheet waits separately. ReadSheet thus holds two and the loading group three.
    EXPECT_EQ(q.queue.CountPending({Level::ReadSheet}), 2);
    EXPECT_EQ(q.queue.CountLoading(), 3);
    EXPECT_EQ(q.queue.GetLoadingTotal(), 3);
    q.RunAll();
    EXPECT_EQ(q.ran, (std::vector<std::string>{"S1", "s1", "S1"}));
}

TEST(OVUlyssesTaskQueue, ATaskQueueingItsOwnNameWhileRunningIsDropped)
{
    RecordedQueue q;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        q.queue.Enqueue(Level::Commit, "item", again);  // its namesake is still at the front
        // The same name at another level is no duplicate, so this one is accepted.
        q.queue.Enqueue(Level::ItemEdit, "item", [&] { q.ran.push_back("edit"); });
    };
    q.queue.Enqueue(Level::Commit, "item", again);
    q.RunAll();
    EXPECT_EQ(runs, 1);
    // The first report already says 2 in total, so it is made after the action has run and queued
    // the edit.
    EXPECT_EQ(q.ran, std::vector<std::string>{"edit"});
    // The dropped one was not counted: the batch was two tasks.
    EXPECT_EQ(q.progress, (std::vector<Progress>{{Level::Commit, false, 1, 2}, {Level::ItemEdit, false, 2, 2}}));
}

// An action whose request is answered at once leads back to RunNext while it still runs.
TEST(OVUlyssesTaskQueue, RunNextFromInsideAnActionRunsNothing)
{
    RecordedQueue q;
    q.queue.Enqueue(Level::ReadSheet, "first", [&] {
        q.ran.push_back("first");
        q.queue.RunNext();
    });
    q.Add(Level::ReadSheet, "second");
    q.queue.RunNext();
    EXPECT_EQ(q.ran, std::vector<std::string>{"first"});
    // The nested call left no report either; "second" is still waiting for the next outer RunNext.
    EXPECT_EQ(q.progress, (std::vector<Progress>{{Level::ReadSheet, false, 1, 2}}));
    q.queue.RunNext();
    EXPECT_EQ(q.ran, (std::vector<std::string>{"first", "second"}));
}

TEST(OVUlyssesTaskQueue, LowerLevelsFirstAndFirstInFirstOutWithinALevel)
{
    RecordedQueue q;
    q.Add(Level::ReadExcludedSheet, "x1");
    q.Add(Level::ReadSheet, "r1");
    q.Add(Level::ReadSheet, "r2");
    q.Add(Level::Reload, "reload");
    q.Add(Level::ItemEdit, "edit");
    q.Add(Level::Commit, "commit");
    q.Add(Level::Authorize, "auth");
    q.Add(Level::ReadSheet, "r3");
    q.RunAll();
    EXPECT_EQ(q.ran, (std::vector<std::string>{"auth", "edit", "reload", "commit", "r1", "r2", "r3", "x1"}));
    // A level is reported once, when it runs empty: the three ReadSheet tasks give a single 6.
    EXPECT_EQ(q.finished, (std::vector<int>{0, 3, 4, 5, 6, 7}));
}

TEST(OVUlyssesTaskQueue, EveryHundredthTaskOfABatchIsFlagged)
{
    RecordedQueue q;
    for (int i = 1; i <= 205; ++i)
        q.Add(Level::ReadSheet, "sheet" + std::to_string(i));
    q.RunAll();
    ASSERT_EQ(q.progress.size(), 205u);
    for (int done : {1, 50, 99, 100, 101, 110, 199, 200, 201, 205}) {
        SCOPED_TRACE(done);
        const Progress& p = q.progress[done - 1];
        // Report number `done` sits at index done - 1. Of 205 tasks just 100 and 200 carry the
        // flag; 101 and 110 do not.
        EXPECT_EQ(p, (Progress{Level::ReadSheet, done % 100 == 0, done, 205}));
    }
    // The batch is over: a new one counts from 1 again.
    q.Add(Level::ReadSheet, "late");
    q.queue.RunNext();
    EXPECT_EQ(q.progress.back(), (Progress{Level::ReadSheet, false, 1, 1}));
}

TEST(OVUlyssesTaskQueue, AGroupsCountersLastUntilItsLastLevelRanEmpty)
{
    RecordedQueue q;
    q.Add(Level::ReadSheet, "r1");
    q.Add(Level::ReadExcludedSheet, "x1");
    q.Add(Level::ReadExcludedSheet, "x2");
    q.queue.RunNext();
    // Level 6 is finished although its group still has x1 and x2 waiting, so the total stays 3.
    EXPECT_EQ(q.finished, std::vector<int>{6});
    EXPECT_EQ(q.queue.GetLoadingTotal(), 3);
    q.queue.RunNext();
    EXPECT_EQ(q.progress.back(), (Progress{Level::ReadExcludedSheet, false, 2, 3}));
    // Queued mid-batch: the total grows.
    q.Add(Level::Reload, "reload");
    EXPECT_EQ(q.queue.GetLoadingTotal(), 4);
    // The reload was added last but its level 4 comes before the remaining x2 at level 7.
    q.queue.RunNext();
    EXPECT_EQ(q.progress.back(), (Progress{Level::Reload, false, 3, 4}));
    EXPECT_EQ(q.queue.GetLoadingTotal(), 4);
    q.queue.RunNext();
    EXPECT_EQ(q.progress.back(), (Progress{Level::ReadExcludedSheet, false, 4, 4}));
    EXPECT_EQ(q.finished, (std::vector<int>{6, 4, 7}));
    EXPECT_EQ(q.queue.GetLoadingTotal(), 0);

    // The same for the updating group, which the loading group does not disturb.
    q.Add(Level::ItemEdit, "e1");
    q.Add(Level::Commit, "c1");
    q.Add(Level::ReadSheet, "r2");
    EXPECT_EQ(q.queue.CountUpdating(), 2);
    EXPECT_EQ(q.queue.CountLoading(), 1);
    q.queue.RunNext();
    EXPECT_TRUE(q.queue.LastWasUpdating());
    EXPECT_EQ(q.queue.GetUpdatingTotal(), 2);
    EXPECT_EQ(q.queue.GetLoadingTotal(), 1);
    q.queue.RunNext();
    EXPECT_EQ(q.progress.back(), (Progress{Level::Commit, false, 2, 2}));
    // c1 was the last updating task, so that total is cleared even though r2 still waits in the
    // loading group.
    EXPECT_EQ(q.queue.GetUpdatingTotal(), 0);
    q.queue.RunNext();
    EXPECT_FALSE(q.queue.LastWasUpdating());
    EXPECT_EQ(q.progress.back(), (Progress{Level::ReadSheet, false, 1, 1}));
}

TEST(OVUlyssesTaskQueue, PriorityTasksCountNothing)
{
    RecordedQueue q;
    q.Add(Level::Commit, "c1");
    q.Add(Level::Commit, "c2");
    q.queue.RunNext();
    ASSERT_TRUE(q.queue.LastWasUpdating());
    q.Add(Level::Authorize, "Ulysses");
    EXPECT_EQ(q.queue.GetUpdatingTotal(), 2);
    EXPECT_EQ(q.queue.GetLoadingTotal(), 0);
    EXPECT_TRUE(q.queue.HasPending());
    const size_t reported = q.progress.size();
    q.queue.RunNext();
    EXPECT_EQ(q.ran.back(), "Ulysses");
    EXPECT_EQ(q.progress.size(), reported);
    EXPECT_FALSE(q.queue.LastWasUpdating());
    EXPECT_EQ(q.finished, std::vector<int>{0});
    // The authorisation ran in the middle of a batch of commits and left its counters alone, so c2
    // still reports 2 of 2.
    EXPECT_EQ(q.queue.GetUpdatingTotal(), 2);
    q.queue.RunNext();
    EXPECT_EQ(q.progress.back(), (Progress{Level::Commit, false, 2, 2}));
}

TEST(OVUlyssesTaskQueue, AnEmptyQueueRunsNothing)
{
    RecordedQueue q;
    EXPECT_FALSE(q.queue.HasPending());
    q.queue.RunNext();
    EXPECT_TRUE(q.ran.empty());
    EXPECT_TRUE(q.finished.empty());
    EXPECT_TRUE(q.progress.empty());
    EXPECT_FALSE(q.queue.LastWasUpdating());
    // Nor once its tasks have run.
    q.Add(Level::ReadSheet, "r");
    q.queue.RunNext();
    q.queue.RunNext();
    EXPECT_EQ(q.ran.size(), 1u);
    EXPECT_EQ(q.finished.size(), 1u);
}

TEST(OVUlyssesTaskQueue, WithoutAProgressCallbackTasksStillRun)
{
    // A bare queue is used here because RecordedQueue installs a progress callback in its
    // constructor.
    OVUlyssesTaskQueue queue;
    std::vector<int> finished;
    queue.SetFinishedCallback([&](Level level) { finished.push_back(static_cast<int>(level)); });
    int runs = 0;
    queue.Enqueue(Level::ReadSheet, "a", [&] { ++runs; });
    queue.Enqueue(Level::ItemEdit, "b", [&] { ++runs; });
    queue.RunNext();
    queue.RunNext();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(finished, (std::vector<int>{3, 6}));
}

}  // namespace
