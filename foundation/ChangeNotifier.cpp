#include "foundation/ChangeNotifier.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace change_notifier_detail {
namespace {

// One running delivery pass: the listeners it still has to call. Passes nest when a listener
// changes another observed object; they are chained on the thread so that a listener's
// destructor can strike itself out of every pass and a notifier's destructor can stop its own.
struct Pass {
    Pass* outer;
    const NotifierLink* notifier;
    bool notifierGone;
    const void** listeners;
    std::size_t count;
};

thread_local Pass* tInnermostPass = nullptr;

void StrikeListener(const void* listener) noexcept
{
    for (Pass* pass = tInnermostPass; pass; pass = pass->outer) {
        std::replace(pass->listeners, pass->listeners + pass->count, listener, static_cast<const void*>(nullptr));
    }
}

void StopPassesOf(const NotifierLink* notifier) noexcept
{
    for (Pass* pass = tInnermostPass; pass; pass = pass->outer) {
        if (pass->notifier == notifier)
            pass->notifierGone = true;
    }
}

// A copy of one kind's listeners, on the stack for the usual handful of listeners.
template <class Listener>
class Snapshot {
public:
    // Copies the listeners of the registrations [first, last) that `keep` accepts.
    template <class Iterator, class Keep>
    Snapshot(Iterator first, Iterator last, Keep keep)
    {
        const auto most = static_cast<std::size_t>(last - first);
        if (most > kInline) {
            heap = std::make_unique<const void*[]>(most);
            data = heap.get();
        }
        for (; first != last; ++first) {
            if (keep(*first))
                data[count++] = first->listener;
        }
    }

    // Calls `deliver` on each listener still alive, while the notifier lives; false when the
    // notifier was destroyed during the pass.
    template <class Deliver>
    bool Run(const NotifierLink* notifier, Deliver&& deliver)
    {
        Pass pass{tInnermostPass, notifier, false, data, count};
        tInnermostPass = &pass;
        struct Unlink {
            Pass* pass;
            ~Unlink() { tInnermostPass = pass->outer; }
        } unlink{&pass};
        for (std::size_t i = 0; i < count && !pass.notifierGone; ++i) {
            if (const void* listener = data[i]) {
                deliver(static_cast<Listener*>(const_cast<void*>(listener)));
            }
        }
        return !pass.notifierGone;
    }

private:
    static constexpr std::size_t kInline = 8;
    const void* inlineSlots[kInline];
    std::unique_ptr<const void*[]> heap;
    std::size_t count = 0;
    const void** data = inlineSlots;
};

// The registrations of one kind in a list grouped by ascending kind.
template <class Registrations, class KeyArg>
auto KindRange(Registrations& registrations, KeyArg kind)
{
    using Registration = typename Registrations::value_type;
    auto first = std::lower_bound(registrations.begin(), registrations.end(), kind,
                                  [](const Registration& entry, KeyArg key) { return entry.kind < key; });
    auto last = std::upper_bound(first, registrations.end(), kind,
                                 [](KeyArg key, const Registration& entry) { return key < entry.kind; });
    return std::make_pair(first, last);
}

}  // namespace

template <class Key, class KeyArg>
BasicListener<Key, KeyArg>::~BasicListener()
{
    StrikeListener(this);
    // Each notifier drops this listener; none of them touches the notifier list while doing so.
    if (firstNotifier)
        firstNotifier->ForgetListener(this);
    if (otherNotifiers) {
        for (NotifierLink* notifier : *otherNotifiers)
            notifier->ForgetListener(this);
    }
}

template <class Key, class KeyArg>
void BasicListener<Key, KeyArg>::WillChange(void*, KeyArg)
{
}

template <class Key, class KeyArg>
void BasicListener<Key, KeyArg>::Track(NotifierLink* notifier)
{
    if (notifier == firstNotifier || (otherNotifiers && otherNotifiers->count(notifier)))
        return;
    if (!firstNotifier) {
        firstNotifier = notifier;
        return;
    }
    if (!otherNotifiers)
        otherNotifiers = std::make_unique<std::unordered_set<NotifierLink*>>();
    otherNotifiers->insert(notifier);
}

template <class Key, class KeyArg>
void BasicListener<Key, KeyArg>::Untrack(NotifierLink* notifier) noexcept
{
    if (notifier == firstNotifier)
        firstNotifier = nullptr;
    else if (otherNotifiers)
        otherNotifiers->erase(notifier);
}

template <class Key, class KeyArg>
BasicNotifier<Key, KeyArg>::~BasicNotifier()
{
    Shutdown();
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::Shutdown() noexcept
{
    if (shutDown)
        return;
    shutDown = true;
    StopPassesOf(this);
    if (registrations.empty())
        return;
    // No registration is accepted any more, but listeners may remove theirs from inside
    // ObjectDestroyed; each kind is therefore looked up afresh, in ascending order.
    Key kind = registrations.front().kind;
    for (;;) {
        auto [first, last] = KindRange(registrations, static_cast<KeyArg>(kind));
        // The object's own listener part: with the listener base listed first it is not
        // destroyed yet, but the object around it is, so it cannot be told.
        Snapshot<Listener> snapshot(first, last, [](const Registration& entry) { return !entry.ownPart; });
        snapshot.Run(this, [this](Listener* listener) { listener->ObjectDestroyed(owner); });
        auto next = std::upper_bound(registrations.begin(), registrations.end(), kind,
                                     [](KeyArg key, const Registration& entry) { return key < entry.kind; });
        if (next == registrations.end())
            break;
        kind = next->kind;
    }
    for (const Registration& entry : registrations)
        entry.listener->Untrack(this);
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::AddListener(Listener* listener, KeyArg kind)
{
    // A registration made while the destruction is announced would outlive the notifier.
    if (!listener || shutDown)
        return;
    // Room in one block for the usual pairs of kinds: an object's own pair and its owner's (a
    // loaded event's range value has both).
    if (registrations.empty())
        registrations.reserve(4);
    // Objects register their kinds in ascending order: a kind above every registered one has no
    // registration yet and goes at the end without a search.
    auto last = registrations.end();
    if (!registrations.empty() && !(registrations.back().kind < kind)) {
        auto range = KindRange(registrations, kind);
        if (std::any_of(range.first, range.second,
                        [listener](const Registration& entry) { return entry.listener == listener; }))
            return;
        last = range.second;
    }
    // Both complete objects are whole here (or both under construction), so the most-derived
    // addresses tell whether the listener is a part of the object this notifier belongs to.
    const bool ownPart =
        dynamic_cast<const void*>(listener) == dynamic_cast<const void*>(static_cast<const NotifierLink*>(this));
    listener->Track(this);
    registrations.insert(last, Registration{listener, Key(kind), ownPart});
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::RemoveListener(Listener* listener)
{
    if (!listener)
        return;
    auto removed = std::remove_if(registrations.begin(), registrations.end(),
                                  [listener](const Registration& entry) { return entry.listener == listener; });
    if (removed == registrations.end())
        return;
    registrations.erase(removed, registrations.end());
    listener->Untrack(this);
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::Notify(KeyArg kind)
{
    auto [first, last] = KindRange(registrations, kind);
    if (first == last)
        return;
    Snapshot<Listener> snapshot(first, last, [](const Registration&) { return true; });
    // `kind` may refer into a key that dies with this notifier; deliver a copy.
    const Key key(kind);
    snapshot.Run(this, [this, &key](Listener* listener) { listener->DidChange(owner, key); });
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::ForgetListener(const void* listener) noexcept
{
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [listener](const Registration& entry) { return entry.listener == listener; }),
                        registrations.end());
}

template class BasicListener<int32_t, int32_t>;
template class BasicNotifier<int32_t, int32_t>;
template class BasicListener<std::string, const std::string&>;
template class BasicNotifier<std::string, const std::string&>;

}  // namespace change_notifier_detail

namespace {

// Per thread, like the delivery passes: the autosave job's thread never notifies, and a watch
// added on the UI thread hears only it.
thread_local std::vector<ChangeWatch*> tWatches;

}  // namespace

std::atomic<size_t> ChangeNotifier::watchCount{0};

void ChangeNotifier::Deliver(int32_t kind)
{
    for (ChangeWatch* watch : tWatches)
        watch->NotifierChanged(this);
    BasicNotifier::Notify(kind);
}

void ChangeNotifier::AddWatch(ChangeWatch* watch)
{
    if (std::find(tWatches.begin(), tWatches.end(), watch) == tWatches.end()) {
        tWatches.push_back(watch);
        watchCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void ChangeNotifier::RemoveWatch(ChangeWatch* watch)
{
    const auto removed = std::remove(tWatches.begin(), tWatches.end(), watch);
    // Only a watch that was there lowers the count: a second removal must not hide another.
    watchCount.fetch_sub(static_cast<size_t>(tWatches.end() - removed), std::memory_order_relaxed);
    tWatches.erase(removed, tWatches.end());
}
