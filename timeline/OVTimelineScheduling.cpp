// The timeline's operations on event positions, moves and dependencies.

#include "model/OVEventDependency.h"
#include "timeline/OVTimeline.h"

bool OVTimeline::CanAddDependency(const Guid& predecessorId, const Guid& successorId, const Guid& rangePropertyId) const
{
    if (predecessorId == successorId) {
        return false;
    }
    const OVEvent* successor = GetEvent(successorId);
    const OVEvent* predecessor = GetEvent(predecessorId);
    if (!successor || !predecessor) {
        return false;
    }
    return OVEventDependency::CanLink(*predecessor, *successor, rangePropertyId);
}
