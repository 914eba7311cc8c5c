#pragma once

#include <cstdint>

class Guid;

// The timeline being loaded, as the template readers see it. Template objects of older XML
// files carry integer ids instead of Guids; the readers give them new Guids and tell the
// timeline the pairs, so that content read later can resolve the old numbers. `OVTimeline`,
// two floors up, implements it.
class OVLoadingTimeline {
public:
    virtual ~OVLoadingTimeline() = default;

    // Records that the template object numbered `id` in the file now has `guid`.
    virtual void MapLegacyTemplateId(int32_t id, const Guid& guid) = 0;

protected:
    OVLoadingTimeline() = default;
    OVLoadingTimeline(const OVLoadingTimeline&) = default;
    OVLoadingTimeline& operator=(const OVLoadingTimeline&) = default;
};
