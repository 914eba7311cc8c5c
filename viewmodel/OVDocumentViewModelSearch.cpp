// Finding events by title in the order the page shows them, and the selection the page reports.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "model/OVFilter.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// A part of a display id as the outline comparison reads it: like atoi (leading white space, a
// sign, digits; none gives 0), held within 32 bits.
int32_t OutlinePart(std::string_view part)
{
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || (part[i] >= '\t' && part[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
        negative = part[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        magnitude = std::min<int64_t>(magnitude * 10 + (part[i] - '0'), int64_t(1) << 40);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Appends the parts of a display id (split at ".", empty pieces skipped) to `parts`.
void AppendOutlineParts(const std::string& displayId, std::vector<int32_t>& parts)
{
    size_t start = 0;
    for (size_t i = 0; i <= displayId.size(); ++i) {
        if (i == displayId.size() || displayId[i] == '.') {
            if (i > start) {
                parts.push_back(OutlinePart(std::string_view(displayId).substr(start, i - start)));
            }
            start = i + 1;
        }
    }
}

// The events in the order the page shows them, as the timeline's GetAllEvents gives it: by
// display id compared as outline numbers part by part, or by start on the default range
// property (events without one last) and then by display id; each with whether its title holds
// the searched text, ignoring case.
//
// One walk over the events reads everything a search needs, and each display id is read once
// into one shared list of parts: comparing the texts in the sort, and going back to the
// events for titles later, made a step on 100,000 events several times slower.
struct PageOrder {
    struct Entry {
        OVEvent* event;
        size_t first;
        size_t count;
        bool hasStart;
        int64_t start;
        bool titleMatches;
    };

    PageOrder(const OVTimeline& timeline, bool byDisplayId, const std::string& text)
    {
        const std::string lowerText = ToLowerLocale(text);
        const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
        const OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
        const Guid rangePropertyId = rangeProperty ? rangeProperty->GetId() : Guid();
        entries.reserve(timeline.GetEvents().size());
        parts.reserve(timeline.GetEvents().size() * 2);
        for (const auto& [id, event] : timeline.GetEvents()) {
            Entry entry{event, parts.size(), 0, false, 0, false};
            AppendOutlineParts(event->GetDisplayId(), parts);
            entry.count = parts.size() - entry.first;
            if (!byDisplayId) {
                const OVRangeValue* value = event->GetRangeValue(rangePropertyId);
                if (value && value->GetPosition()) {
                    entry.hasStart = true;
                    entry.start = value->GetPosition()->GetValue();
                }
            }
            entry.titleMatches = ToLowerLocale(event->GetTitle()).find(lowerText) != std::string::npos;
            entries.push_back(entry);
        }
        std::stable_sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
            if (a.hasStart != b.hasStart) {
                return a.hasStart;
            }
            if (a.start != b.start) {
                return a.start < b.start;
            }
            return std::lexicographical_compare(parts.begin() + a.first, parts.begin() + a.first + a.count,
                                                parts.begin() + b.first, parts.begin() + b.first + b.count);
        });
    }

    // The position of the event, or the number of events when it is not one of them.
    size_t IndexOf(const OVEvent* event) const
    {
        for (size_t i = 0; event && i < entries.size(); ++i) {
            if (entries[i].event == event) {
                return i;
            }
        }
        return entries.size();
    }

    std::vector<Entry> entries;
    std::vector<int32_t> parts;
};

// The match rule of the three searches: the title holds the text and, while filtering is on,
// the filter shows the event or one of its descendants. The filter is asked only about title
// matches.
class Matcher {
public:
    explicit Matcher(const OVFilter* filter)
    {
        if (filter) {
            pass.emplace(*filter);
        }
    }
    bool Matches(const PageOrder::Entry& entry)
    {
        return entry.titleMatches && (!pass || pass->MatchEvent(*entry.event) != 0);
    }

private:
    std::optional<OVFilter::MatchPass> pass;
};

// Never a scroll position: the page scrolls to the event it selects.
OVFindState FoundState(const OVEvent* event, const std::string& text)
{
    OVFindState state;
    if (event) {
        state.found = true;
        state.selectEventId = event->GetId();
        state.highlightString = text;
    }
    return state;
}

}  // namespace

OVFindState OVDocumentViewModel::SearchEvents(const std::string& text, bool orderFlag) const
{
    const PageOrder order(*timeline, orderFlag, text);
    Matcher matcher(filterIsActive ? timeline->GetCurrentFilter() : nullptr);
    for (const PageOrder::Entry& entry : order.entries) {
        if (matcher.Matches(entry)) {
            return FoundState(entry.event, text);
        }
    }
    return FoundState(nullptr, text);
}

OVFindState OVDocumentViewModel::FindNextEvent(const std::string& text, bool orderFlag) const
{
    const OVEvent* anchor = selection.empty() ? nullptr : timeline->GetEvent(selection.front());
    const PageOrder order(*timeline, orderFlag, text);
    const std::vector<PageOrder::Entry>& events = order.entries;
    const size_t n = events.size();
    const size_t anchorIndex = order.IndexOf(anchor);
    const size_t start = anchorIndex < n ? anchorIndex + 1 : 0;
    Matcher matcher(filterIsActive ? timeline->GetCurrentFilter() : nullptr);
    for (size_t i = start; i < n; ++i) {
        if (matcher.Matches(events[i])) {
            return FoundState(events[i].event, text);
        }
    }
    // Round again from the top, the anchor included, so a lone match that is selected is found.
    for (size_t i = 0; i < n; ++i) {
        if (matcher.Matches(events[i])) {
            return FoundState(events[i].event, text);
        }
    }
    return FoundState(nullptr, text);
}

OVFindState OVDocumentViewModel::FindPreviousEvent(const std::string& text, bool orderFlag) const
{
    const OVEvent* anchor = selection.empty() ? nullptr : timeline->GetEvent(selection.front());
    const PageOrder order(*timeline, orderFlag, text);
    const std::vector<PageOrder::Entry>& events = order.entries;
    const size_t n = events.size();
    const size_t anchorIndex = order.IndexOf(anchor);
    // Walking down from `start`, exclusive: the anchor's index, or past the end without one.
    const size_t start = anchorIndex < n ? anchorIndex : n;
    Matcher matcher(filterIsActive ? timeline->GetCurrentFilter() : nullptr);
    for (size_t i = start; i > 0; --i) {
        if (matcher.Matches(events[i - 1])) {
            return FoundState(events[i - 1].event, text);
        }
    }
    for (size_t i = n; i > 0; --i) {
        if (matcher.Matches(events[i - 1])) {
            return FoundState(events[i - 1].event, text);
        }
    }
    return FoundState(nullptr, text);
}

void OVDocumentViewModel::SetSelectedEvents(const std::vector<Guid>& ids)
{
    if (!selectionChanged) {
        // The same events in another order are no change: the page reports its selection in
        // the order it was made.
        if (ids.size() == selection.size()) {
            const std::set<Guid> reported(ids.begin(), ids.end());
            const std::set<Guid> committed(selection.begin(), selection.end());
            if (reported == committed) {
                return;
            }
        }
    }
    pendingSelection = ids;
    selectionChanged = true;
}
