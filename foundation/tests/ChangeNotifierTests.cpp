#include "foundation/ChangeNotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes every call it receives into a shared log, e.g. "a:did:3" or "b:destroyed".
class LogListener : public ChangeListener {
public:
    LogListener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void WillChange(void*, int32_t kind) override { log.push_back(name + ":will:" + std::to_string(kind)); }
    void DidChange(void* owner, int32_t kind) override
    {
        lastOwner = owner;
        log.push_back(name + ":did:" + std::to_string(kind));
        if (onDidChange)
            onDidChange();
    }
    void ObjectDestroyed(void* owner) override
    {
        lastOwner = owner;
        log.push_back(name + ":destroyed");
        if (onDestroyed)
            onDestroyed();
    }

    void* lastOwner = nullptr;
    std::function<void()> onDidChange;
    std::function<void()> onDestroyed;

private:
    std::string name;
    std::vector<std::string>& log;
};

// An observed object whose notifier is not its first base, so owner and notifier differ.
struct Padding {
    virtual ~Padding() = default;
    int pad = 0;
};
struct Observed : Padding, ChangeNotifier {
    Observed() : ChangeNotifier(this) {}
};

using Log = std::vector<std::string>;

TEST(ChangeNotifierTest, RegistrationDeliveryAndDestruction)
{
    struct Case {
        const char* name;
        std::function<void(Observed&, LogListener&, LogListener&)> act;
        Log expected;
    };
    const Case cases[] = {
        {"registering twice for a kind calls once",
         [](Observed& o, LogListener& a, LogListener&) {
             o.AddListener(&a, 3);
             o.AddListener(&a, 3);
             o.Notify(3);
         },
         {"a:did:3", "a:destroyed"}},
        {"a kind nobody registered for does nothing",
         [](Observed& o, LogListener& a, LogListener&) {
             o.AddListener(&a, 1);
             o.Notify(2);
         },
         {"a:destroyed"}},
        {"destruction reports once per kind, in ascending order of kind",
         [](Observed& o, LogListener& a, LogListener& b) {
             o.AddListener(&a, 2);
             o.AddListener(&b, 1);
             o.AddListener(&a, -4);
         },
         {"a:destroyed", "b:destroyed", "a:destroyed"}},
        {"removal ends every registration",
         [](Observed& o, LogListener& a, LogListener& b) {
             o.AddListener(&a, 1);
             o.AddListener(&a, 2);
             o.AddListener(&b, 2);
             o.RemoveListener(&a);
             o.RemoveListener(&a);
             o.Notify(1);
             o.Notify(2);
         },
         {"b:did:2", "b:destroyed"}},
        {"a listener added during delivery waits for the next pass",
         [](Observed& o, LogListener& a, LogListener& b) {
             a.onDidChange = [&] { o.AddListener(&b, 5); };
             o.AddListener(&a, 5);
             o.Notify(5);
             a.onDidChange = nullptr;
             o.RemoveListener(&a);
             o.Notify(5);
         },
         {"a:did:5", "b:did:5", "b:destroyed"}},
        {"a listener that removes itself is not called in the next pass",
         [](Observed& o, LogListener& a, LogListener&) {
             a.onDidChange = [&] { o.RemoveListener(&a); };
             o.AddListener(&a, 0);
             o.Notify(0);
             o.Notify(0);
         },
         {"a:did:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        LogListener a("a", log), b("b", log);
        {
            Observed observed;
            c.act(observed, a, b);
        }
        EXPECT_EQ(log, c.expected);
    }
}

TEST(ChangeNotifierTest, OwnerIsTheObservedObjectNotTheNotifier)
{
    Log log;
    LogListener a("a", log);
    auto observed = std::make_unique<Observed>();
    void* owner = observed.get();
    ASSERT_NE(owner, static_cast<void*>(static_cast<ChangeNotifier*>(observed.get())));
    observed->AddListener(&a, 0);
    observed->Notify(0);
    EXPECT_EQ(a.lastOwner, owner);
    a.lastOwner = nullptr;
    observed.reset();
    EXPECT_EQ(a.lastOwner, owner);
}

TEST(ChangeNotifierTest, RemovedButLiveListenerIsStillCalledInThatPass)
{
    // Whichever of the two runs first removes the other; the other is alive and still due its call.
    Log log;
    LogListener a("a", log), b("b", log);
    Observed observed;
    a.onDidChange = [&] { observed.RemoveListener(&b); };
    b.onDidChange = [&] { observed.RemoveListener(&a); };
    observed.AddListener(&a, 1);
    observed.AddListener(&b, 1);
    observed.Notify(1);
    EXPECT_EQ(log.size(), 2u);
    log.clear();
    observed.Notify(1);
    EXPECT_EQ(log.size(), 0u);
}

TEST(ChangeNotifierTest, DestroyedListenersAreNeverCalled)
{
    // Each deletes the other while the pass runs: the survivor of the first call must not call the
    // deleted one (AddressSanitizer reports the call if it happens).
    Log log;
    Observed observed;
    auto a = std::make_unique<LogListener>("a", log);
    auto b = std::make_unique<LogListener>("b", log);
    a->onDidChange = [&] { b.reset(); };
    b->onDidChange = [&] { a.reset(); };
    observed.AddListener(a.get(), 7);
    observed.AddListener(b.get(), 7);
    observed.Notify(7);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(!a != !b);

    // A listener that deletes itself.
    log.clear();
    LogListener* self = a ? a.release() : b.release();
    self->onDidChange = [self] { delete self; };
    observed.Notify(7);
    EXPECT_EQ(log.size(), 1u);
    observed.Notify(7);
    EXPECT_EQ(log.size(), 1u);
}

TEST(ChangeNotifierTest, ListenerDestroyedWhileRegisteredIsForgotten)
{
    Log log;
    Observed observed;
    {
        LogListener gone("gone", log);
        observed.AddListener(&gone, 1);
        observed.AddListener(&gone, 2);
    }
    observed.Notify(1);
    EXPECT_TRUE(log.empty());
}

// A listener of several objects, some of which go first. Whatever order the objects and the
// listener end in, each destroyed object reports once per kind, the listener is never called
// once gone, and an object registered after an earlier one went is forgotten too.
TEST(ChangeNotifierTest, ListenerOfManyObjectsOutlivedInAnyOrder)
{
    constexpr int kObjects = 4;
    for (int goneFirst = 0; goneFirst < (1 << kObjects); ++goneFirst) {
        SCOPED_TRACE(goneFirst);
        Log log;
        std::vector<std::unique_ptr<Observed>> objects;
        auto listener = std::make_unique<LogListener>("a", log);
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<Observed>());
            objects.back()->AddListener(listener.get(), 1);
            objects.back()->AddListener(listener.get(), 2);
        }
        size_t expectedReports = 0;
        for (int i = 0; i < kObjects; ++i) {
            if (goneFirst & (1 << i)) {
                objects[static_cast<size_t>(i)].reset();
                expectedReports += 2;
            }
        }
        // A latecomer takes whatever room the gone ones left.
        objects.push_back(std::make_unique<Observed>());
        objects.back()->AddListener(listener.get(), 7);
        EXPECT_EQ(log, Log(expectedReports, "a:destroyed"));
        for (auto& object : objects) {
            if (object)
                object->Notify(7);
        }
        EXPECT_EQ(log.size(), expectedReports + 1);
        log.clear();
        listener.reset();
        for (auto& object : objects) {
            if (object)
                object->Notify(1);
        }
        objects.clear();
        EXPECT_TRUE(log.empty());
    }
}

// More listeners on one kind than a pass keeps on the stack; removals keep the others' order.
TEST(ChangeNotifierTest, ManyListenersOfOneKind)
{
    Log log;
    Observed observed;
    std::vector<std::unique_ptr<LogListener>> listeners;
    for (int i = 0; i < 12; ++i) {
        listeners.push_back(std::make_unique<LogListener>(std::to_string(i), log));
        observed.AddListener(listeners.back().get(), 4);
        observed.AddListener(listeners.back().get(), 3);
    }
    // One listener deletes two others, one not yet called, during the pass.
    listeners[2]->onDidChange = [&] {
        listeners[9].reset();
        listeners[1].reset();
    };
    observed.RemoveListener(listeners[5].get());
    observed.Notify(4);
    // Listeners of one kind are called in no fixed order: the two deleted ones may or may not
    // have been called before; a call after their deletion shows under AddressSanitizer.
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& entry) { return entry == "1:did:4" || entry == "9:did:4"; }),
              log.end());
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"0:did:4", "10:did:4", "11:did:4", "2:did:4", "3:did:4", "4:did:4", "6:did:4", "7:did:4",
                        "8:did:4"}));
    log.clear();
    listeners[2]->onDidChange = nullptr;
    observed.Notify(3);
    EXPECT_EQ(log.size(), 9u);
}

TEST(ChangeNotifierTest, ListenerDeletedDuringObjectDestroyedIsNotCalledAgain)
{
    Log log;
    auto observed = std::make_unique<Observed>();
    auto a = std::make_unique<LogListener>("a", log);
    a->onDestroyed = [&] { a.reset(); };
    observed->AddListener(a.get(), 1);
    observed->AddListener(a.get(), 2);
    observed.reset();
    EXPECT_EQ(log, Log{"a:destroyed"});
}

TEST(ChangeNotifierTest, NotifierDeletedByItsListenerEndsThePass)
{
    Log log;
    auto observed = std::make_unique<Observed>();
    LogListener a("a", log), b("b", log);
    a.onDidChange = [&] { observed.reset(); };
    b.onDidChange = [&] { observed.reset(); };
    observed->AddListener(&a, 4);
    observed->AddListener(&b, 4);
    observed->Notify(4);
    // The first listener called deletes the object; both hear of the destruction, and the pass
    // ends there instead of handing the other one a dead owner.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].substr(1), ":did:4");
    EXPECT_EQ(log[1].substr(1), ":destroyed");
    EXPECT_EQ(log[2].substr(1), ":destroyed");
}

TEST(ChangeNotifierTest, NestedNotificationsOfOtherObjects)
{
    // A listener that changes a second object while the first pass runs; the inner pass deletes
    // a listener that the outer pass has yet to call.
    Log log;
    Observed first, second;
    auto late = std::make_unique<LogListener>("late", log);
    LogListener relay("relay", log), killer("killer", log);
    relay.onDidChange = [&] { second.Notify(0); };
    killer.onDidChange = [&] { late.reset(); };
    first.AddListener(&relay, 0);
    second.AddListener(&killer, 0);
    if (late)
        first.AddListener(late.get(), 0);
    first.Notify(0);
    // "late" may have run before "relay"; it must never run after being deleted.
    int lateCalls = 0;
    for (const auto& line : log)
        lateCalls += line == "late:did:0";
    EXPECT_LE(lateCalls, 1);
    EXPECT_FALSE(late);
}

class LogStringListener : public StringChangeListener {
public:
    explicit LogStringListener(Log& log) : log(log) {}
    void DidChange(void*, const std::string& key) override { log.push_back("did:" + key); }
    void ObjectDestroyed(void*) override { log.push_back("destroyed"); }

private:
    Log& log;
};

TEST(StringChangeNotifierTest, KeysWorkLikeKinds)
{
    Log log;
    LogStringListener listener(log);
    {
        StringChangeNotifier preferences;
        preferences.AddListener(&listener, "PreferredDateOrder");
        preferences.AddListener(&listener, "PreferredDateOrder");
        preferences.AddListener(&listener, "DefaultSkin");
        preferences.Notify("PreferredDateOrder");
        preferences.Notify("Unknown");
        preferences.Notify(std::string("DefaultSkin"));
    }
    EXPECT_EQ(log, (Log{"did:PreferredDateOrder", "did:DefaultSkin", "destroyed", "destroyed"}));
}

// A model object that observes itself, with its two bases in either order. Its name is long
// enough to live on the heap, so reading it after destruction shows under AddressSanitizer.
template <bool kListenerFirst>
struct SelfObservingBases;
template <>
struct SelfObservingBases<true> : ChangeListener, ChangeNotifier {
    SelfObservingBases() : ChangeNotifier(this) {}
};
template <>
struct SelfObservingBases<false> : ChangeNotifier, ChangeListener {
    SelfObservingBases() : ChangeNotifier(this) {}
};

template <bool kListenerFirst>
class SelfObserving : public SelfObservingBases<kListenerFirst> {
public:
    explicit SelfObserving(Log& log) : log(log) { this->AddListener(this, 0); }
    void DidChange(void*, int32_t kind) override { log.push_back(name + ":did:" + std::to_string(kind)); }
    void ObjectDestroyed(void*) override { log.push_back(name + ":destroyed"); }

private:
    std::string name = "a self-observing object with a long name";
    Log& log;
};

template <bool kListenerFirst>
Log SelfObservingLifetime()
{
    Log log;
    auto object = std::make_unique<SelfObserving<kListenerFirst>>(log);
    LogListener other("other", log);
    object->AddListener(&other, 0);
    object->Notify(0);
    std::sort(log.begin(), log.end());  // listeners of one kind are called in no fixed order
    object.reset();
    return log;
}

// The order of the bases must not matter: the object hears its own changes, never its own
// destruction (it is already gone), and everyone else hears both.
TEST(ChangeNotifierTest, SelfObservingObjectsWorkWithTheirBasesInEitherOrder)
{
    const Log expected = {"a self-observing object with a long name:did:0", "other:did:0", "other:destroyed"};
    EXPECT_EQ(SelfObservingLifetime<false>(), expected);
    EXPECT_EQ(SelfObservingLifetime<true>(), expected);
}

// A listener that removes itself when told of the destruction, as listeners naturally do; the
// others still hear of it.
TEST(ChangeNotifierTest, ListenersMayRemoveThemselvesInObjectDestroyed)
{
    Log log;
    auto observed = std::make_unique<Observed>();
    Observed* notifier = observed.get();
    LogListener a("a", log), b("b", log);
    a.onDestroyed = [&] { notifier->RemoveListener(&a); };
    b.onDestroyed = [&] { notifier->RemoveListener(&b); };
    observed->AddListener(&a, 1);
    observed->AddListener(&a, 2);
    observed->AddListener(&b, 2);
    observed.reset();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"a:destroyed", "b:destroyed"}));
}

}  // namespace

namespace {

// Records the notifier of every notification it hears, and tells the listener's log that it
// came first.
class RecordingWatch : public ChangeWatch {
public:
    explicit RecordingWatch(Log& log) : log(log) {}
    void NotifierChanged(const ChangeNotifier* notifier) override
    {
        heard.push_back(notifier);
        log.push_back("watch");
    }
    std::vector<const ChangeNotifier*> heard;

private:
    Log& log;
};

}  // namespace

// A watch hears every notifier of its thread, with or without listeners, before the listeners;
// after its removal, and on another thread, it hears nothing.
TEST(ChangeNotifierTest, AWatchHearsEveryNotificationOfItsThread)
{
    Log log;
    Observed listened;
    Observed alone;
    LogListener listener("a", log);
    listened.AddListener(&listener, 1);
    RecordingWatch watch(log);
    RecordingWatch second(log);

    listened.Notify(1);
    EXPECT_TRUE(watch.heard.empty());

    ChangeNotifier::AddWatch(&watch);
    ChangeNotifier::AddWatch(&watch);
    listened.Notify(1);
    alone.Notify(7);
    std::thread([&alone] { alone.Notify(2); }).join();
    ChangeNotifier::AddWatch(&second);
    ChangeNotifier::RemoveWatch(&watch);
    listened.Notify(2);
    ChangeNotifier::RemoveWatch(&second);
    alone.Notify(3);

    const std::vector<const ChangeNotifier*> expected = {&listened, &alone};
    EXPECT_EQ(watch.heard, expected);
    EXPECT_EQ(second.heard, std::vector<const ChangeNotifier*>{&listened});
    EXPECT_EQ(log, (Log{"a:did:1", "watch", "a:did:1", "watch", "watch"}));
}

// Notifiers nobody listens to skip their delivery while no watch is set anywhere: a watch must
// still be heard after another watch was removed twice, or one never added was removed.
TEST(ChangeNotifierTest, AWatchIsHeardByUnlistenedNotifiersWhateverElseWasRemoved)
{
    Log log;
    Observed alone;
    RecordingWatch kept(log);
    RecordingWatch dropped(log);
    RecordingWatch stranger(log);

    ChangeNotifier::AddWatch(&kept);
    ChangeNotifier::RemoveWatch(&stranger);
    alone.Notify(4);
    ChangeNotifier::AddWatch(&dropped);
    ChangeNotifier::RemoveWatch(&dropped);
    ChangeNotifier::RemoveWatch(&dropped);
    alone.Notify(5);
    ChangeNotifier::RemoveWatch(&kept);
    alone.Notify(6);

    EXPECT_EQ(kept.heard, (std::vector<const ChangeNotifier*>{&alone, &alone}));
    EXPECT_TRUE(dropped.heard.empty());
    EXPECT_TRUE(stranger.heard.empty());
}

// Registrations kept in and beyond the notifier's own room: a long run of adds, removals,
// listener deaths and notices, each pass's calls checked against a plain list of (kind,
// listener) kept in the order the contract gives (ascending kind, then registration order).
TEST(ChangeNotifierTest, DeliveryOrderMatchesAPlainListThroughGrowthAndShrinking)
{
    constexpr int kListeners = 6;
    constexpr int kKinds = 4;
    Log log;
    std::vector<std::unique_ptr<LogListener>> listeners(kListeners);
    auto make = [&](int who) { listeners[who] = std::make_unique<LogListener>(std::to_string(who), log); };
    for (int who = 0; who < kListeners; ++who)
        make(who);
    std::vector<std::pair<int, int>> model;  // (kind, listener)
    auto expectedOf = [&](int kind) {
        Log expected;
        for (const auto& [k, who] : model) {
            if (k == kind)
                expected.push_back(std::to_string(who) + ":did:" + std::to_string(kind));
        }
        return expected;
    };
    auto forget = [&](int who) {
        model.erase(
            std::remove_if(model.begin(), model.end(), [who](const auto& entry) { return entry.second == who; }),
            model.end());
    };
    auto observed = std::make_unique<Observed>();
    std::minstd_rand random(7);
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const int who = static_cast<int>(random() % kListeners);
        const int kind = static_cast<int>(random() % kKinds) - 1;
        switch (random() % 8) {
            case 0:
            case 1:
            case 2: {
                observed->AddListener(listeners[who].get(), kind);
                const bool known = std::any_of(model.begin(), model.end(), [&](const auto& entry) {
                    return entry.first == kind && entry.second == who;
                });
                if (!known) {
                    auto at = std::upper_bound(model.begin(), model.end(), kind,
                                               [](int key, const auto& entry) { return key < entry.first; });
                    model.insert(at, {kind, who});
                }
                break;
            }
            case 3:
                observed->RemoveListener(listeners[who].get());
                forget(who);
                break;
            case 4:
                make(who);  // the old listener dies registered
                forget(who);
                break;
            default:
                log.clear();
                observed->Notify(kind);
                EXPECT_EQ(log, expectedOf(kind));
                break;
        }
        if (step % 150 == 149) {
            // The destruction notices, once per registered kind in ascending order.
            log.clear();
            Log expected;
            for (const auto& entry : model)
                expected.push_back(std::to_string(entry.second) + ":destroyed");
            observed.reset();
            EXPECT_EQ(log, expected);
            model.clear();
            observed = std::make_unique<Observed>();
        }
    }
}
