#pragma once

#include <cstdint>

#include "foundation/ChangeNotifier.h"

class OVEntity;
class OVEvent;
class OVTimeline;

// The three listener interfaces of the view model, one per observed class. Each is a
// ChangeListener of its own, so one object can hear events, entities and the timeline and tell
// them apart: the notifier's untyped call becomes the typed DidChange of its class.
// WillChange is never sent; ObjectDestroyed stays the implementer's (it gets the notifier's
// owner address of an object already half destroyed, which must never be dereferenced).

class OVEventObserver : public ChangeListener {
public:
    virtual void DidChange(OVEvent* event, int32_t kind) = 0;
    void DidChange(void* owner, int32_t kind) final;
};

class OVEntityObserver : public ChangeListener {
public:
    virtual void DidChange(OVEntity* entity, int32_t kind) = 0;
    void DidChange(void* owner, int32_t kind) final;
};

class OVTimelineObserver : public ChangeListener {
public:
    virtual void DidChange(OVTimeline* timeline, int32_t kind) = 0;
    void DidChange(void* owner, int32_t kind) final;
};
