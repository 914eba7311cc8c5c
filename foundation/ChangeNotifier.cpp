#include "foundation/ChangeNotifier.h"

#include <algorithm>
#include <memory>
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

// A copy of one kind's listener set, on the stack for the usual handful of listeners.
template <class Listener>
class Snapshot {
public:
    template <class Set>
    explicit Snapshot(const Set& set) : count(set.size())
    {
        if (count > kInline) {
            heap = std::make_unique<const void*[]>(count);
            data = heap.get();
        }
        std::copy(set.begin(), set.end(), data);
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
    std::size_t count;
    const void** data = inlineSlots;
};

}  // namespace

template <class Key, class KeyArg>
BasicListener<Key, KeyArg>::~BasicListener()
{
    StrikeListener(this);
    // Each notifier drops this listener; none of them touches `notifiers` while doing so.
    for (NotifierLink* notifier : notifiers)
        notifier->ForgetListener(this);
}

template <class Key, class KeyArg>
void BasicListener<Key, KeyArg>::WillChange(void*, KeyArg)
{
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
    // Entries are never erased from the map, so the iterator survives listeners that add or remove
    // registrations from inside ObjectDestroyed.
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->second.empty())
            continue;
        Snapshot<Listener> snapshot(it->second);
        snapshot.Run(this, [this](Listener* listener) {
            // The object's own listener part: with the listener base listed first it is not
            // destroyed yet, but the object around it is, so it cannot be told.
            if (std::find(ownParts.begin(), ownParts.end(), listener) == ownParts.end())
                listener->ObjectDestroyed(owner);
        });
    }
    for (auto& entry : listeners) {
        for (Listener* listener : entry.second)
            listener->notifiers.erase(this);
    }
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::AddListener(Listener* listener, KeyArg kind)
{
    // A registration made while the destruction is announced would outlive the notifier.
    if (!listener || shutDown)
        return;
    listeners[kind].insert(listener);
    listener->notifiers.insert(this);
    // Both complete objects are whole here (or both under construction), so the most-derived
    // addresses tell whether the listener is a part of the object this notifier belongs to.
    if (dynamic_cast<const void*>(listener) == dynamic_cast<const void*>(static_cast<const NotifierLink*>(this)) &&
        std::find(ownParts.begin(), ownParts.end(), listener) == ownParts.end())
        ownParts.push_back(listener);
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::RemoveListener(Listener* listener)
{
    if (!listener)
        return;
    bool wasRegistered = false;
    for (auto& entry : listeners)
        wasRegistered |= entry.second.erase(listener) > 0;
    if (wasRegistered)
        listener->notifiers.erase(this);
    ownParts.erase(std::remove(ownParts.begin(), ownParts.end(), listener), ownParts.end());
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::Notify(KeyArg kind)
{
    auto it = listeners.find(kind);
    if (it == listeners.end() || it->second.empty())
        return;
    Snapshot<Listener> snapshot(it->second);
    // `kind` may refer into a key that dies with this notifier; deliver a copy.
    const Key key(kind);
    snapshot.Run(this, [this, &key](Listener* listener) { listener->DidChange(owner, key); });
}

template <class Key, class KeyArg>
void BasicNotifier<Key, KeyArg>::ForgetListener(const void* listener) noexcept
{
    for (auto& entry : listeners) {
        entry.second.erase(static_cast<Listener*>(const_cast<void*>(listener)));
    }
    ownParts.erase(std::remove(ownParts.begin(), ownParts.end(), listener), ownParts.end());
}

template class BasicListener<int32_t, int32_t>;
template class BasicNotifier<int32_t, int32_t>;
template class BasicListener<std::string, const std::string&>;
template class BasicNotifier<std::string, const std::string&>;

}  // namespace change_notifier_detail
