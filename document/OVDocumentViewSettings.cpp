// How the document was last looked at: inspector, views, scroll position and zoom, sorting,
// lane and node states, and the selection. Settings live in the timeline's interface state,
// which records no undo action and does not mark the document modified.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "document/OVDocument.h"
#include "foundation/FLData.h"
#include "template/OVEntityType.h"
#include "template/OVRangeProperty.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// These texts are the keys under which values are stored, and each getter shares its key with the
// matching setter. Changing a text cuts the state off from values stored under the old one, so a
// getter would find nothing there and fall back to its default.
const char* const kInspectorOpen = "InspectorOpen";
const char* const kInspectorWidth = "InspectorWidth";
const char* const kRelationshipViewMode = "RelationshipViewMode";
const char* const kRelationshipViewFlattenTree = "RelationshipViewFlattenTree";
const char* const kRelationshipViewShowOffsets = "RelationshipViewShowOffsets";
const char* const kSyncBinderWidth = "SyncBinderWidth";
const char* const kScrollPosition = "ScrollPosition";
const char* const kScrollPositionY = "ScrollPositionY";
const char* const kUnitScale = "UnitScale";
const char* const kBookmarkSortByName = "BookmarkSortByName";
// The inspector and the sync binder share this default, so a change here moves both.
constexpr double kDefaultPanelWidth = 350;

// The stored value, or the default, which is then stored so the state holds it from now on.
FLLibrary::FLData ReadOrStoreDefault(OVTimeline* timeline, const char* key, const FLLibrary::FLData& fallback)
{
    // Without a timeline there is nowhere to store anything, so the caller just gets the default
    // and the next call starts afresh.
    if (timeline == nullptr)
        return fallback;
    FLLibrary::FLData value = timeline->GetUIStateValue(key);
    if (value.HasValue())
        return value;
    // This makes a first read also a write. With no width stored, GetInspectorWidth stores 350 and
    // returns it; if the constant later became 400, that state would still answer 350.
    timeline->SetUIStateValue(key, fallback);
    return fallback;
}

}  // namespace

// ---- Getters ----

bool OVDocument::GetInspectorOpen()
{
    return ReadOrStoreDefault(timeline.get(), kInspectorOpen, FLLibrary::FLData(true)).GetBool();
}

double OVDocument::GetInspectorWidth()
{
    return ReadOrStoreDefault(timeline.get(), kInspectorWidth, FLLibrary::FLData(kDefaultPanelWidth)).GetDouble();
}

bool OVDocument::GetRelationshipViewMode()
{
    return ReadOrStoreDefault(timeline.get(), kRelationshipViewMode, FLLibrary::FLData(false)).GetBool();
}

bool OVDocument::GetRelationshipViewFlattenTree()
{
    return ReadOrStoreDefault(timeline.get(), kRelationshipViewFlattenTree, FLLibrary::FLData(false)).GetBool();
}

bool OVDocument::GetRelationshipViewShowOffsets()
{
    // Offsets start out shown, while the other two relationship view flags start out false.
    return ReadOrStoreDefault(timeline.get(), kRelationshipViewShowOffsets, FLLibrary::FLData(true)).GetBool();
}

double OVDocument::GetSyncBinderWidth()
{
    return ReadOrStoreDefault(timeline.get(), kSyncBinderWidth, FLLibrary::FLData(kDefaultPanelWidth)).GetDouble();
}

// ---- Stored settings ----

void OVDocument::SetInspectorOpen(bool open)
{
    // The group is a named local so that it lives until the method returns and spans the work
    // below. It is made before the timeline check, so a call that changes nothing makes one too.
    auto group = MakeEventGroup();
    if (timeline)
        timeline->SetUIStateValue(kInspectorOpen, FLLibrary::FLData(open));
}

void OVDocument::SetInspectorWidth(double width)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->SetUIStateValue(kInspectorWidth, FLLibrary::FLData(width));
}

void OVDocument::SetRelationshipViewMode(bool relationshipView)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->SetUIStateValue(kRelationshipViewMode, FLLibrary::FLData(relationshipView));
}

void OVDocument::SetRelationshipViewFlattenTree(bool flatten)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->SetUIStateValue(kRelationshipViewFlattenTree, FLLibrary::FLData(flatten));
}

void OVDocument::SetRelationshipViewShowOffsets(bool showOffsets)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->SetUIStateValue(kRelationshipViewShowOffsets, FLLibrary::FLData(showOffsets));
}

void OVDocument::SetSyncBinderWidth(double width)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->SetUIStateValue(kSyncBinderWidth, FLLibrary::FLData(width));
}

// The two directions have separate keys and are stored independently. When the horizontal value is
// skipped, the earlier one stays in place while the vertical one is still replaced.
void OVDocument::SetScrollPosition(int64_t horizontal, int64_t vertical)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    // The window hands over the smallest value when the page's text was not a number.
    if (horizontal != std::numeric_limits<int64_t>::min())
        timeline->SetUIStateValue(kScrollPosition, FLLibrary::FLData(static_cast<long long>(horizontal)));
    // The cast names one exact integer type for FLData, because int64_t is long on some platforms
    // and long long on others.
    timeline->SetUIStateValue(kScrollPositionY, FLLibrary::FLData(static_cast<long long>(vertical)));
}

void OVDocument::SetUnitScale(double scale)
{
    auto group = MakeEventGroup();
    // The test is written as a negation so that NaN is refused along with zero and negative
    // scales: every comparison with NaN is false, so "scale <= 0" would let it through. A refused
    // scale leaves both the stored value and the range property untouched.
    if (!timeline || !(scale > 0))
        return;
    timeline->SetUIStateValue(kUnitScale, FLLibrary::FLData(scale));
    // The stored scale alone does not reach a range property already in use, so it is handed over
    // here as well. With no view model or no range property, storing is all that happens.
    if (viewModel && viewModel->GetRangeProperty() != nullptr)
        viewModel->GetRangeProperty()->SetUnitScale(scale);
}

// ---- Sorting ----

void OVDocument::SortBookmarksByDate()
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    // Both bookmark sorts write this one flag, false for date and true for name, so choosing one
    // replaces the other. It is stored before the refresh so that the new choice is already in
    // place when the bookmarks are rebuilt.
    timeline->SetUIStateValue(kBookmarkSortByName, FLLibrary::FLData(false));
    if (viewModel)
        viewModel->RefreshBookmarks();
}

void OVDocument::SortBookmarksByName()
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->SetUIStateValue(kBookmarkSortByName, FLLibrary::FLData(true));
    if (viewModel)
        viewModel->RefreshBookmarks();
}

void OVDocument::SortEntitiesByAge()
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    // The four sorts over all entities differ only in this key. Sorting comes before
    // SendEntityDetails, so the details go out after the new order is set.
    timeline->SortAllEntities("age");
    SendEntityDetails();
}

void OVDocument::SortEntitiesByFirstAppearance()
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->SortAllEntities("firstAppearance");
    SendEntityDetails();
}

void OVDocument::SortEntitiesByFrequency()
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->SortAllEntities("frequency");
    SendEntityDetails();
}

void OVDocument::SortEntitiesByName()
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->SortAllEntities("name");
    SendEntityDetails();
}

void OVDocument::SortEntitiesOfType(const std::string& entityTypeId, const std::string& key)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    Guid typeId(entityTypeId);
    // A null id stands for "the type the lanes show". A non-null id is used as it is, and the view
    // model is then not consulted.
    if (typeId.IsNull()) {
        // The menu sorts the lane type's entities; without lanes by type there is nothing to sort.
        OVEntityType* laneType = viewModel ? viewModel->GetLaneEntityType() : nullptr;
        if (laneType == nullptr)
            return;
        typeId = laneType->GetId();
    }
    // The key goes to the timeline as the caller gave it, unlike the fixed keys of the sorts
    // above.
    timeline->SortEntitiesOfType(typeId, key);
    SendEntityDetails();
}

// ---- Lanes, nodes and selection ----

void OVDocument::SetLaneCollapsedState(const std::string& laneId, bool collapsed)
{
    // Lane and node states go straight to the view model rather than through the timeline's keys
    // above, so without a view model the call has no effect.
    auto group = MakeEventGroup();
    if (viewModel)
        viewModel->SetLaneCollapsed(Guid(laneId), collapsed);
}

void OVDocument::SetEventNodeShowMoreState(const std::string& eventId, const std::string& laneId, bool showing)
{
    // A node is addressed by event and lane together, so the event's id alone is not enough to
    // find it. The same pair is used for the expanded state below.
    auto group = MakeEventGroup();
    if (viewModel)
        viewModel->SetNodeShowingMoreInfo(Guid(eventId), Guid(laneId), showing);
}

void OVDocument::SetParentExpandedState(const std::string& eventId, const std::string& laneId, bool expanded)
{
    auto group = MakeEventGroup();
    if (viewModel)
        viewModel->SetParentNodeExpanded(Guid(eventId), Guid(laneId), expanded);
}

void OVDocument::SelectionChanged(const std::string& ids)
{
    // The comma-separated ids are parsed into one list and passed on in a single call, not event
    // by event.
    auto group = MakeEventGroup();
    if (viewModel)
        viewModel->SetSelectedEvents(ParseGuidList(ids, ","));
}

void OVDocument::LoadSavedFilter(const std::string& name)
{
    // Only the timeline is called here; this method does not touch the view model itself.
    auto group = MakeEventGroup();
    if (timeline)
        timeline->LoadSavedFilter(name);
}

void OVDocument::SetSelectedEventsTags(const std::string& ids, const std::vector<std::string>& tags)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    // Every event listed receives the same complete set of tags. An id list that parses to nothing
    // leaves all events alone.
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->SetEventTags(id, tags);
}
