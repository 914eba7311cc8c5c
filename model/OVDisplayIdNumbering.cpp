#include "model/OVDisplayIdNumbering.h"

#include <algorithm>
#include <charconv>

#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeValue.h"

namespace {

// Events lie scattered in memory, so reading 100,000 of them one after the other waits on memory
// for most of the time; asking for the ones a few steps ahead early lets those waits overlap.
constexpr size_t kEventsAhead = 12;
constexpr size_t kValuesAhead = 6;

void PrefetchEvent(const OVEvent* event)
{
    __builtin_prefetch(&event->GetTitle());
    __builtin_prefetch(&event->GetRangeValues());
}

void PrefetchValue(const OVRangeValue* value)
{
    if (value) {
        __builtin_prefetch(value->GetPosition());
        __builtin_prefetch(value->GetEndPosition());
    }
}

}  // namespace

OVDisplayIdNumbering::OVDisplayIdNumbering(const Guid& rangePropertyId) : rangePropertyId(rangePropertyId) {}

uint64_t OVDisplayIdNumbering::TitleHead(const std::string& title)
{
    uint64_t head = 0;
    for (size_t n = 0; n < 8; ++n) {
        head = head << 8 | (n < title.size() ? static_cast<unsigned char>(title[n]) : 0U);
    }
    return head;
}

void OVDisplayIdNumbering::NumberTops(const std::map<Guid, OVEvent*>& events)
{
    // Each event is asked for as the walk through the map reaches it and read a few steps later.
    std::vector<OVEvent*> all;
    all.reserve(events.size());
    std::vector<std::pair<OVEvent*, const OVRangeValue*>> tops;
    tops.reserve(events.size());
    auto visit = [&](OVEvent* event) {
        if (!event->GetParent()) {
            tops.emplace_back(event, event->GetRangeValue(rangePropertyId));
            __builtin_prefetch(tops.back().second);
        }
    };
    for (const auto& [id, event] : events) {
        PrefetchEvent(event);
        all.push_back(event);
        if (all.size() > kEventsAhead) {
            visit(all[all.size() - 1 - kEventsAhead]);
        }
    }
    for (size_t k = all.size() > kEventsAhead ? all.size() - kEventsAhead : 0; k < all.size(); ++k) {
        visit(all[k]);
    }
    Clear();
    for (size_t k = 0; k < tops.size(); ++k) {
        if (k + kValuesAhead < tops.size()) {
            PrefetchValue(tops[k + kValuesAhead].second);
        }
        AddKey(tops[k].first, tops[k].second);
    }
    PushSorted(nullptr);
    Walk();
}

void OVDisplayIdNumbering::NumberBelow(OVEvent& parent)
{
    PushChildren(parent);
    Walk();
}

void OVDisplayIdNumbering::Clear()
{
    keys.clear();
    events.clear();
    titles.clear();
}

void OVDisplayIdNumbering::AddKey(OVEvent* event, const OVRangeValue* value)
{
    Key key{0, 0, TitleHead(event->GetTitle()), static_cast<uint32_t>(keys.size()), false};
    // Placed only with both ends, as CompareByStart reads it.
    if (value && value->GetPosition() && value->GetEndPosition()) {
        key.placed = true;
        key.start = value->GetPosition()->GetValue();
        key.end = value->GetEndPosition()->GetValue();
    }
    keys.push_back(key);
    events.push_back(event);
    titles.push_back(&event->GetTitle());
}

void OVDisplayIdNumbering::PushSorted(const OVEvent* parent)
{
    // The given order breaks the remaining ties, so an unstable sort gives the stable order.
    std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
        const int order = CompareSiblings(a, *titles[a.order], b, *titles[b.order]);
        if (order != 0) {
            return order < 0;
        }
        return a.order < b.order;
    });
    for (size_t n = keys.size(); n > 0; --n) {
        pending.push_back({events[keys[n - 1].order], parent, n});
    }
}

void OVDisplayIdNumbering::PushChildren(const OVEvent& parent)
{
    const OVEventChildren& children = parent.GetChildren();
    if (children.empty()) {
        return;
    }
    Clear();
    ordered.clear();
    for (const auto& [childId, child] : children) {
        PrefetchEvent(child);
        ordered.push_back(child);
    }
    // Each pass asks for what the next one reads, so a parent's many children wait together.
    values.clear();
    for (OVEvent* child : ordered) {
        values.push_back(child->GetRangeValue(rangePropertyId));
        __builtin_prefetch(values.back());
    }
    for (const OVRangeValue* value : values) {
        PrefetchValue(value);
    }
    for (size_t k = 0; k < ordered.size(); ++k) {
        AddKey(ordered[k], values[k]);
    }
    PushSorted(&parent);
}

void OVDisplayIdNumbering::Walk()
{
    static const std::string kNoPrefix;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (pending.size() > kEventsAhead) {
            PrefetchEvent(pending[pending.size() - kEventsAhead].event);
        }
        // The parent was numbered before its children were pushed, so its id is final.
        const std::string& prefix = next.parent ? next.parent->GetDisplayId() : kNoPrefix;
        const size_t separator = next.parent ? 1 : 0;
        char digits[24];
        const size_t digitCount =
            static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, next.number).ptr - digits);
        const std::string& current = next.event->GetDisplayId();
        const bool same = current.size() == prefix.size() + separator + digitCount &&
                          current.compare(0, prefix.size(), prefix) == 0 &&
                          (separator == 0 || current[prefix.size()] == '.') &&
                          current.compare(prefix.size() + separator, digitCount, digits, digitCount) == 0;
        if (!same) {
            text.assign(prefix);
            if (separator != 0) {
                text.push_back('.');
            }
            text.append(digits, digitCount);
            next.event->SetDisplayId(text);
        }
        PushChildren(*next.event);
    }
}
