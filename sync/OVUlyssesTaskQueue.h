#pragma once

// The Ulysses project's waiting work: named tasks by priority level, run one at a time by the
// project whenever no answer is outstanding (each task usually sends one request). A name
// already waiting at a level is not queued again. Two groups of levels are counted for the
// progress bar, one batch at a time: the counts return to 0 when the group's last task has run.
// UI thread only; an action may queue new tasks while it runs.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Lower values run first.
enum class OVUlyssesBackgroundTaskLevel : int32_t {
    Authorize = 0,          // "authorize"; priority group
    ReservedPriority = 1,   // no task uses it; priority group
    ReservedLoading = 2,    // no task uses it; loading group
    ItemEdit = 3,           // creating, moving, trashing, restoring items; updating group
    Reload = 4,             // "get-root-items"; loading group
    Commit = 5,             // writing an item's changed fields back; updating group
    ReadSheet = 6,          // reading a sheet that is not linked; loading group
    ReadExcludedSheet = 7,  // reading a protected or ignored sheet; loading group
};

struct OVUlyssesTask {
    std::string name;
    std::function<void()> action;
};

class OVUlyssesTaskQueue {
public:
    using Level = OVUlyssesBackgroundTaskLevel;
    using FinishedCallback = std::function<void(Level level)>;
    using ProgressCallback = std::function<void(Level level, bool hundredth, int done, int total)>;

    // The groups, in this order. The priority group is not counted.
    static constexpr Level kPriorityLevels[] = {Level::Authorize, Level::ReservedPriority};
    static constexpr Level kUpdatingLevels[] = {Level::ItemEdit, Level::Commit};
    static constexpr Level kLoadingLevels[] = {Level::Reload, Level::ReservedLoading, Level::ReadSheet,
                                               Level::ReadExcludedSheet};

    // Queues the task unless a task of that name already waits at that level (the new action
    // is then dropped and nothing is counted).
    void Enqueue(Level level, const std::string& name, std::function<void()> action);
    // Runs and removes the first task of the lowest level that has one; nothing when empty or
    // when called from inside a running task's action. Counts it, reports progress, and tells
    // the finished callback when its level ran empty.
    void RunNext();

    int CountPending(std::initializer_list<Level> levels) const;
    int CountPending(const std::vector<Level>& levels) const;
    int CountUpdating() const;
    int CountLoading() const;
    // Any task waiting in the priority, updating or loading group.
    bool HasPending() const;

    int GetUpdatingTotal() const { return totalUpdating; }
    int GetLoadingTotal() const { return totalLoading; }
    bool LastWasUpdating() const { return lastWasUpdating; }

    void SetFinishedCallback(FinishedCallback callback) { finishedCallback = std::move(callback); }
    void SetProgressCallback(ProgressCallback callback) { progressCallback = std::move(callback); }

    static bool IsUpdatingLevel(Level level);
    static bool IsLoadingLevel(Level level);

private:
    std::map<Level, std::vector<OVUlyssesTask>> tasksByLevel;
    int32_t totalUpdating = 0;
    int32_t totalLoading = 0;
    int32_t doneUpdating = 0;
    int32_t doneLoading = 0;
    bool lastWasUpdating = false;
    // A task's action is running.
    bool running = false;
    FinishedCallback finishedCallback;
    ProgressCallback progressCallback;
    int32_t progressEvery = 1;
    int32_t hundredthEvery = 100;
};
