// The toolbar's search, the find steps and the page's find and replace. The search reads a text
// that is wholly a date as a place to scroll to; anything else looks for events by title in the
// order the page shows them.

#include <algorithm>
#include <cstdint>
#include <string>

#include "document/OVDocument.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/OVFindState.h"

namespace {

// The page lists events by start only in the relationship view with its tree flattened; the view
// model walks them in that order then, by display id otherwise.
bool OrderByDisplayId(OVDocument& document)
{
    return !(document.GetRelationshipViewMode() && document.GetRelationshipViewFlattenTree());
}

}  // namespace

std::string OVDocument::Search(const std::string& text)
{
    auto group = MakeEventGroup();
    if (text.empty() || !timeline || !viewModel)
        return std::string();
    const OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    if (const OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr) {
        const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
        const ParseCandidate parsed = rangeProperty->ParsePositionCandidate(text, length, false);
        // Read whole as a date (no piece left unrecognised): scroll there and select nothing.
        if (parsed.flag && parsed.pairs.empty()) {
            OVFindState state;
            state.found = true;
            state.scrollPosition = parsed.value;
            return GetFindStateJson(state);
        }
    }
    return GetFindStateJson(viewModel->SearchEvents(text, OrderByDisplayId(*this)));
}

std::string OVDocument::FindNext(const std::string& text)
{
    auto group = MakeEventGroup();
    if (!viewModel)
        return std::string();
    return GetFindStateJson(viewModel->FindNextEvent(text, OrderByDisplayId(*this)));
}

std::string OVDocument::FindPrevious(const std::string& text)
{
    auto group = MakeEventGroup();
    if (!viewModel)
        return std::string();
    return GetFindStateJson(viewModel->FindPreviousEvent(text, OrderByDisplayId(*this)));
}

void OVDocument::FindAndReplace(const std::string& find, const std::string& replace, bool eventTitles,
                                bool eventProperties, bool tags, bool entityNames, bool bookmarks)
{
    auto group = MakeEventGroup();
    // An empty find text would match between every two characters; it replaces nothing.
    if (find.empty() || !timeline)
        return;
    timeline->FindAndReplace(find, replace, eventTitles, eventProperties, tags, entityNames, bookmarks);
    if (bookmarks && viewModel)
        viewModel->RefreshBookmarks();
}
