#include "viewmodel/OVModelObservers.h"

#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"

// Every model notifier hands out its `_Auto` base as the owner; the casts go back down from it.

void OVEventObserver::DidChange(void* owner, int32_t kind)
{
    DidChange(static_cast<OVEvent*>(static_cast<OVEvent_Auto*>(owner)), kind);
}

void OVEntityObserver::DidChange(void* owner, int32_t kind)
{
    DidChange(static_cast<OVEntity*>(static_cast<OVEntity_Auto*>(owner)), kind);
}

void OVTimelineObserver::DidChange(void* owner, int32_t kind)
{
    DidChange(static_cast<OVTimeline*>(static_cast<OVTimeline_Auto*>(owner)), kind);
}
