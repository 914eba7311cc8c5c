#include "sync/OVUlyssesTaskQueue.h"

#include <algorithm>
#include <iterator>

namespace {

template <size_t Count>
bool Contains(const OVUlyssesBackgroundTaskLevel (&levels)[Count], OVUlyssesBackgroundTaskLevel level)
{
    return std::find(std::begin(levels), std::end(levels), level) != std::end(levels);
}

}  // namespace

bool OVUlyssesTaskQueue::IsUpdatingLevel(Level level)
{
    return Contains(kUpdatingLevels, level);
}

bool OVUlyssesTaskQueue::IsLoadingLevel(Level level)
{
    return Contains(kLoadingLevels, level);
}

void OVUlyssesTaskQueue::Enqueue(Level level, const std::string& name, std::function<void()> action)
{
    std::vector<OVUlyssesTask>& list = tasksByLevel[level];
    // The running task is still at the front of its list, so it too keeps its name from being
    // queued again at its level.
    for (const OVUlyssesTask& task : list) {
        if (task.name == name)
            return;
    }
    list.push_back({name, std::move(action)});
    if (IsUpdatingLevel(level))
        ++totalUpdating;
    else if (IsLoadingLevel(level))
        ++totalLoading;
}

void OVUlyssesTaskQueue::RunNext()
{
    // The running task is still at the front of its list: a call from inside its action would run
    // it a second time (a transport that answers at once leads straight back here).
    if (running)
        return;
    auto found =
        std::find_if(tasksByLevel.begin(), tasksByLevel.end(), [](const auto& entry) { return !entry.second.empty(); });
    if (found == tasksByLevel.end())
        return;
    const Level level = found->first;
    {
        // A copy: the action may queue tasks at its own level, which can move the list's storage.
        std::function<void()> action = found->second.front().action;
        running = true;
        if (action)
            action();
        running = false;
    }
    // Map entries stay where they are while others are added, so `found` still names the level.
    std::vector<OVUlyssesTask>& list = found->second;
    list.erase(list.begin());

    const bool updating = IsUpdatingLevel(level);
    if (updating || IsLoadingLevel(level)) {
        int32_t& done = updating ? doneUpdating : doneLoading;
        const int32_t total = updating ? totalUpdating : totalLoading;
        ++done;
        if (done % progressEvery == 0 && progressCallback)
            progressCallback(level, done % hundredthEvery == 0, done, total);
    }
    lastWasUpdating = updating;
    if (!list.empty())
        return;
    if (finishedCallback)
        finishedCallback(level);
    if (updating && CountUpdating() == 0)
        doneUpdating = totalUpdating = 0;
    else if (IsLoadingLevel(level) && CountLoading() == 0)
        doneLoading = totalLoading = 0;
}

int OVUlyssesTaskQueue::CountPending(std::initializer_list<Level> levels) const
{
    return CountPending(std::vector<Level>(levels));
}

int OVUlyssesTaskQueue::CountPending(const std::vector<Level>& levels) const
{
    int count = 0;
    for (Level level : levels) {
        auto found = tasksByLevel.find(level);
        if (found != tasksByLevel.end())
            count += static_cast<int>(found->second.size());
    }
    return count;
}

int OVUlyssesTaskQueue::CountUpdating() const
{
    return CountPending(std::vector<Level>(std::begin(kUpdatingLevels), std::end(kUpdatingLevels)));
}

int OVUlyssesTaskQueue::CountLoading() const
{
    return CountPending(std::vector<Level>(std::begin(kLoadingLevels), std::end(kLoadingLevels)));
}

bool OVUlyssesTaskQueue::HasPending() const
{
    return CountPending(std::vector<Level>(std::begin(kPriorityLevels), std::end(kPriorityLevels))) > 0 ||
           CountUpdating() > 0 || CountLoading() > 0;
}
