#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// Change notification of observable objects.
//
// An object that wants to hear about changes of another registers a `ChangeListener` with the
// `ChangeNotifier` of the observed object, for each change kind it cares about; the observed
// object calls `Notify` with a kind after it changed, and its notifier tells every listener
// `ObjectDestroyed` when it goes away. `StringChangeNotifier` is the twin keyed by text (the
// preferences store keys it by preference name).
//
// Beyond that contract, the notifier never calls into a destroyed listener: a listener's
// destructor unregisters it from every notifier it is registered with and removes it from any
// delivery pass that is running, so a listener may delete itself or another listener from
// inside `DidChange` or `ObjectDestroyed`. A notifier destroyed by one of its own listeners in
// the middle of `Notify` ends that pass.

namespace change_notifier_detail {

// What a listener's destructor needs of a notifier: forget the listener at once.
class NotifierLink {
public:
    virtual ~NotifierLink() = default;
    virtual void ForgetListener(const void* listener) noexcept = 0;
};

template <class Key, class KeyArg>
class BasicNotifier;

template <class Key, class KeyArg>
class BasicListener {
public:
    BasicListener() = default;
    // A copy observes nothing: registrations belong to the listener object that made them.
    BasicListener(const BasicListener&) noexcept {}
    BasicListener& operator=(const BasicListener&) noexcept { return *this; }
    virtual ~BasicListener();

    // Never sent; kept so implementations line up with the listener interface they implement.
    virtual void WillChange(void* owner, KeyArg kind);
    // The observed object `owner` changed in `kind`.
    virtual void DidChange(void* owner, KeyArg kind) = 0;
    // `owner` is being destroyed; the listener must forget it. Sent once per registered kind.
    // The notifier is still whole: the listener may call its RemoveListener. An object that
    // listens to itself is not told of its own destruction (it is already gone).
    virtual void ObjectDestroyed(void* owner) = 0;

private:
    friend class BasicNotifier<Key, KeyArg>;
    void Track(NotifierLink* notifier);
    void Untrack(NotifierLink* notifier) noexcept;

    // Every notifier this listener is registered with. Most listeners hear one object, so the
    // first takes no heap; a listener of many objects keeps the others in a set.
    NotifierLink* firstNotifier = nullptr;
    std::unique_ptr<std::unordered_set<NotifierLink*>> otherNotifiers;
};

template <class Key, class KeyArg>
class BasicNotifier : public NotifierLink {
public:
    using Listener = BasicListener<Key, KeyArg>;

    // `owner` is the observed object handed to listeners; by default the notifier itself, which is
    // the observed object when the notifier is its first base.
    BasicNotifier() noexcept : owner(this) {}
    explicit BasicNotifier(void* owner) noexcept : owner(owner) {}
    BasicNotifier(const BasicNotifier&) = delete;
    BasicNotifier& operator=(const BasicNotifier&) = delete;
    // Sends `ObjectDestroyed` to every listener, once per kind it is registered for, in ascending
    // order of kind, then releases the registrations.
    ~BasicNotifier() override;

    // Registers `listener` for `kind`; a second registration for the same kind changes nothing.
    void AddListener(Listener* listener, KeyArg kind);
    // Ends every registration of `listener`; an unregistered listener changes nothing.
    void RemoveListener(Listener* listener);
    // Calls `DidChange`(owner, kind) on the listeners registered for `kind` when the call begins
    // (a listener added meanwhile waits for the next pass; one removed meanwhile is still called
    // unless it has been destroyed).
    void Notify(KeyArg kind);

protected:
    bool HasRegistrations() const noexcept { return !registrations.empty(); }
    // Sends `ObjectDestroyed` and releases the registrations, once. The notifier classes below
    // call it from their own destructors, so that a listener may still call them meanwhile.
    void Shutdown() noexcept;

private:
    void ForgetListener(const void* listener) noexcept override;

    // The pointer first: with a number for its kind, a registration then takes 16 bytes.
    struct Registration {
        Listener* listener;
        Key kind;
        // The listener is a part of the same object as this notifier.
        bool ownPart;
    };

    void* owner;
    bool shutDown = false;
    // Grouped by kind in ascending order, each kind's listeners in the order they registered.
    // A flat list: most observed objects have no listener at all and the rest a handful, so a
    // tree of sets per object cost far more than the searches it saved.
    std::vector<Registration> registrations;
};

extern template class BasicListener<int32_t, int32_t>;
extern template class BasicNotifier<int32_t, int32_t>;
extern template class BasicListener<std::string, const std::string&>;
extern template class BasicNotifier<std::string, const std::string&>;

}  // namespace change_notifier_detail

// Listener of a `ChangeNotifier`: `WillChange`(owner, kind), `DidChange`(owner, kind),
// `ObjectDestroyed`(owner). The kind is the observed class's own field number.
class ChangeListener : public change_notifier_detail::BasicListener<int32_t, int32_t> {};

class ChangeNotifier;

// Hears every `ChangeNotifier::Notify` made on the thread that added it, whoever listens to the
// object: a cache of what many objects write can then tell which of them changed without a
// listener on each. Told before the object's own listeners; it must not change the model nor add or remove a watch.
class ChangeWatch {
public:
    virtual ~ChangeWatch() = default;
    virtual void NotifierChanged(const ChangeNotifier* notifier) = 0;
};

// Notifier embedded in every observable object; kinds are signed 32-bit field numbers.
class ChangeNotifier : public change_notifier_detail::BasicNotifier<int32_t, int32_t> {
public:
    ChangeNotifier() noexcept = default;
    explicit ChangeNotifier(void* owner) noexcept : BasicNotifier(owner) {}
    ~ChangeNotifier() override { Shutdown(); }
    void AddListener(ChangeListener* listener, int32_t kind) { BasicNotifier::AddListener(listener, kind); }
    void RemoveListener(ChangeListener* listener) { BasicNotifier::RemoveListener(listener); }
    void Notify(int32_t kind)
    {
        // A timeline being read changes every new object many times before anyone listens or
        // watches: those notices then cost no call.
        if (HasRegistrations() || watchCount.load(std::memory_order_relaxed) != 0)
            Deliver(kind);
    }

    // Adds or removes a watch of this thread's notifications; a watch must be removed before it
    // is destroyed.
    static void AddWatch(ChangeWatch* watch);
    static void RemoveWatch(ChangeWatch* watch);

private:
    void Deliver(int32_t kind);

    // Watches added on any thread and not removed yet. Only a zero is acted on, so a notifier on
    // a thread without a watch merely takes the longer way while another thread has one.
    static std::atomic<size_t> watchCount;
};

// Listener of a `StringChangeNotifier`: `DidChange` receives the key text.
class StringChangeListener : public change_notifier_detail::BasicListener<std::string, const std::string&> {};

// The notifier keyed by text; keys are walked in ascending text order on destruction.
class StringChangeNotifier : public change_notifier_detail::BasicNotifier<std::string, const std::string&> {
public:
    StringChangeNotifier() noexcept = default;
    explicit StringChangeNotifier(void* owner) noexcept : BasicNotifier(owner) {}
    ~StringChangeNotifier() override { Shutdown(); }
    void AddListener(StringChangeListener* listener, const std::string& key)
    {
        BasicNotifier::AddListener(listener, key);
    }
    void RemoveListener(StringChangeListener* listener) { BasicNotifier::RemoveListener(listener); }
    using BasicNotifier::Notify;
};
