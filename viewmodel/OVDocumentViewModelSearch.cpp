// Finding events by title in the order the page shows them, and the selection the page reports.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "model/OVFilter.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// The match rule of the three searches: the title holds the text, ignoring case, and, while
// filtering is on, the filter shows the event or one of its descendants.
class TitleMatcher {
public:
    TitleMatcher(const std::string& text, const OVFilter* filter) : lowerText(ToLowerLocale(text))
    {
        if (filter) {
            pass.emplace(*filter);
        }
    }

    bool Matches(const OVEvent& event)
    {
        if (ToLowerLocale(event.GetTitle()).find(lowerText) == std::string::npos) {
            return false;
        }
        return !pass || pass->MatchEvent(event) != 0;
    }

private:
    std::string lowerText;
    std::optional<OVFilter::MatchPass> pass;
};

// The index of the event with the id, or the list's length when none has it.
size_t IndexOf(const std::vector<OVEvent*>& events, const Guid& id)
{
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]->GetId() == id) {
            return i;
        }
    }
    return events.size();
}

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
    const std::vector<OVEvent*> events = timeline->GetAllEvents(orderFlag);
    TitleMatcher matcher(text, filterIsActive ? timeline->GetCurrentFilter() : nullptr);
    for (const OVEvent* event : events) {
        if (matcher.Matches(*event)) {
            return FoundState(event, text);
        }
    }
    return FoundState(nullptr, text);
}

OVFindState OVDocumentViewModel::FindNextEvent(const std::string& text, bool orderFlag) const
{
    const Guid anchor = selection.empty() ? Guid() : selection.front();
    const std::vector<OVEvent*> events = timeline->GetAllEvents(orderFlag);
    const size_t n = events.size();
    const size_t anchorIndex = IndexOf(events, anchor);
    const size_t start = anchorIndex < n ? anchorIndex + 1 : 0;
    TitleMatcher matcher(text, filterIsActive ? timeline->GetCurrentFilter() : nullptr);
    for (size_t i = start; i < n; ++i) {
        if (matcher.Matches(*events[i])) {
            return FoundState(events[i], text);
        }
    }
    // Round again from the top, the anchor included, so a lone match that is selected is found.
    for (size_t i = 0; i < n; ++i) {
        if (matcher.Matches(*events[i])) {
            return FoundState(events[i], text);
        }
    }
    return FoundState(nullptr, text);
}

OVFindState OVDocumentViewModel::FindPreviousEvent(const std::string& text, bool orderFlag) const
{
    const Guid anchor = selection.empty() ? Guid() : selection.front();
    const std::vector<OVEvent*> events = timeline->GetAllEvents(orderFlag);
    const size_t n = events.size();
    const size_t anchorIndex = IndexOf(events, anchor);
    // Walking down from `start`, exclusive: the anchor's index, or past the end without one.
    const size_t start = anchorIndex < n ? anchorIndex : n;
    TitleMatcher matcher(text, filterIsActive ? timeline->GetCurrentFilter() : nullptr);
    for (size_t i = start; i > 0; --i) {
        if (matcher.Matches(*events[i - 1])) {
            return FoundState(events[i - 1], text);
        }
    }
    for (size_t i = n; i > 0; --i) {
        if (matcher.Matches(*events[i - 1])) {
            return FoundState(events[i - 1], text);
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
