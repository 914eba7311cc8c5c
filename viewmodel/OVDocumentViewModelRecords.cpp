// Copying model data into the update records: a whole event record, the groups of fields one
// change refreshes, and the parts of an entity record.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/LocalFileAllowList.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "model/ModelPlatform.h"
#include "model/OVAttachment.h"
#include "model/OVEntity.h"
#include "model/OVEntityEventDependency.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVExternalLink.h"
#include "model/OVFilter.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// An entity's birth or death: the stored position itself, or, when tied to an event, computed
// into `computed`. Every relationship of every event asks, so the stored one is not copied.
const OVRangePosition* EntityPosition(const OVEntityEventDependency* tie, const OVRangePosition* stored,
                                      std::unique_ptr<OVRangePosition>& computed)
{
    // A tie wins over the stored position. What it computes is owned by `computed`, so the caller
    // must keep that pointer alive for as long as it reads the result. The result is null when the
    // chosen source has no position.
    if (tie) {
        computed = tie->GetPosition();
        return computed.get();
    }
    return stored;
}

std::string ColorText(const OVEvent& event)
{
    // A template without colours leaves events without one; the page draws "" neutral.
    const OVNamedColor* color = event.GetColor();
    return color ? color->GetColor() : std::string();
}

GuidHashSet ChildIds(const OVEvent& event)
{
    // A copy of the ids, not a view of the children: RefreshEventChildren later compares it with
    // what the event holds by then.
    GuidHashSet ids(event.GetChildren().size());
    for (const auto& [id, child] : event.GetChildren()) {
        ids.insert(id);
    }
    return ids;
}

const OVRangeValue* ShownValue(const OVEvent& event, const OVRangeProperty* rangeProperty)
{
    // Null both when no range is shown and when the event holds no value for it, so callers test
    // this one result instead of the range property.
    return rangeProperty ? event.GetRangeValue(rangeProperty->GetId()) : nullptr;
}

void FillDates(OVEventUpdates& record, const OVEvent& event, const OVRangeProperty* rangeProperty)
{
    const OVRangeValue* value = ShownValue(event, rangeProperty);
    const OVRangePosition* start = value ? value->GetPosition() : nullptr;
    const OVRangePosition* end = value ? value->GetEndPosition() : nullptr;
    // Both ends are needed. A value with just one of them is treated like no value at all, so the
    // record does not mix a real end with a zero.
    if (!start || !end) {
        // An event without a value on the shown range has no place there: it is sent at 0 with
        // empty texts rather than with stale values.
        record.startTS = 0;
        record.endTS = 0;
        record.precision = 0;
        record.maxScale = -1;
        record.dateString.clear();
        record.durationString.clear();
        return;
    }
    record.startTS = start->GetValue();
    record.endTS = end->GetValue();
    // The larger of the two precisions stands for the whole value: a start at 3 and an end at 5
    // give 5.
    record.precision = std::max(start->GetPrecision(), end->GetPrecision());
    record.maxScale = value->GetMaxUnitScale();
    record.dateString = rangeProperty->FormatRangeValue(*value);
    const OVRangeSpan* span = value->GetSpan();
    // A missing span and a zero one both give the empty text, so an event that starts and ends at
    // the same point shows no duration.
    record.durationString = !span || span->IsZero() ? std::string() : rangeProperty->FormatSpan(*span);
}

// Entries are added or overwritten, never removed: the page merges them into what it holds.
void FillValues(OVEventUpdates& record, const OVEvent& event)
{
    // Space is reserved only for a map with no entries yet. One filled earlier in the same update
    // keeps its entries, and the loop below overwrites them by name.
    if (record.valueUpdates.empty()) {
        record.valueUpdates.reserve(event.GetValues().size());
    }
    for (const auto& [propertyId, value] : event.GetValues()) {
        // A value whose property cannot be found has no name to be sent under and is left out.
        // Entries are keyed by name, not by id, so of two held values whose properties share a
        // name the one met last stays.
        if (const OVProperty* property = value->GetProperty()) {
            record.valueUpdates[property->GetName()] = property->DisplayText(value->GetValue());
        }
    }
}

// A change of values: the page merges them into what it holds, so a value taken away (an undone
// first value, a property removed from the template) would stay on the page. Every property the
// event holds no value for goes as the empty text, which the page shows as it shows a value
// never set; then the values held, so of two properties with one name a value wins. A whole
// record leaves this out: a page that makes an event from it holds nothing else.
void FillChangedValues(OVEventUpdates& record, const OVEvent& event, const OVTemplate* metaTemplate)
{
    // Without a template there is no list of properties to blank, and the held values alone are
    // written.
    if (metaTemplate) {
        for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
            if (property && !event.GetValue(propertyId)) {
                // The index operator creates the entry when it is missing, and clear() empties one
                // filled earlier in this update: a value first recorded as "5" and then undone
                // goes out as "", not as "5".
                record.valueUpdates[property->GetName()].clear();
            }
        }
    }
    FillValues(record, event);
}

void FillLinks(OVEventUpdates& record, const OVEvent& event)
{
    // Links are replaced as a whole list, unlike values, so a removed link needs no entry of its
    // own.
    record.links.clear();
    for (const OVExternalLink* link : event.GetExternalLinks()) {
        record.links.emplace_back(link->GetTitle(), link->GetAbsolutePath());
    }
}

void FillAttachments(OVEventUpdates& record, const OVEvent& event)
{
    record.attachments.clear();
    for (const OVAttachment* attachment : event.GetAttachments()) {
        record.attachments.emplace_back(attachment->GetTitle(), attachment->GetFilePath());
    }
}

void FillDependencies(OVEventUpdates& record, const OVEvent& event, const OVRangeProperty* rangeProperty)
{
    // Both collections are emptied first and stay empty when no range is shown. The dirty flag is
    // raised in that case too, so dependencies of a range shown before do not linger on the page.
    record.dependencies.clear();
    record.successors.clear();
    if (rangeProperty) {
        for (const OVEventDependency* dependency : event.PredecessorList(rangeProperty->GetId())) {
            // A dependency whose other end is missing has no id to send and is skipped, here and
            // in the successor loop.
            if (const OVEvent* predecessor = dependency->GetPredecessor()) {
                // Keyed by the predecessor's id: of two dependencies on the same predecessor, the
                // flag of the later one remains.
                record.dependencies[predecessor->GetId()] = dependency->GetAddToEnd();
            }
        }
        for (const OVEventDependency* dependency : event.SuccessorList(rangeProperty->GetId())) {
            if (const OVEvent* successor = dependency->GetSuccessor()) {
                record.successors.push_back(successor->GetId());
            }
        }
    }
    record.dependenciesDirty = true;
}

}  // namespace

OVEntityUpdates& OVDocumentViewModel::GetEntityRecord(const OVEntity& entity)
{
    // The first call in an update creates the record and later calls return the same one, so
    // separate refreshes gather in it. RebuildEntities relies on this: it holds the reference
    // while RefreshEntityStart and RefreshEntityStop look the record up again.
    OVEntityUpdates& record = updates.entityUpdates[entity.GetId()];
    record.id = entity.GetId().ToString();
    return record;
}

std::string OVDocumentViewModel::LocalImageAddress(const std::string& path)
{
    // The local-file host decodes the path once: raw, a "%41" in a name would be served as "A",
    // and "#" or "?" would end the path. The host serves only published paths.
    publishedImagePaths.Publish(path);
    return ModelPlatform().GetLocalFileBaseUrl() + UrlEncode(path);
}

void OVDocumentViewModel::PublishedImagePaths::Publish(const std::string& path)
{
    // The set lets each path reach the list once, however many events show the image: three events
    // with one thumbnail make one AddFile here and one RemoveFile in the destructor. Without a
    // list nothing is remembered either, which is why the destructor can use `list` without a
    // test.
    if (list && paths.insert(path).second) {
        list->AddFile(path);
    }
}

OVDocumentViewModel::PublishedImagePaths::~PublishedImagePaths()
{
    // Withdraws exactly the paths this object added, so the list must outlive it.
    for (const std::string& path : paths) {
        list->RemoveFile(path);
    }
}

void OVDocumentViewModel::FillImage(OVEventUpdates& record, const OVEvent& event)
{
    record.imagePath.clear();
    record.fullImagePath.clear();
    // The event's own image wins over its links. The small picture is addressed through the
    // local-file host, while the full path goes as the plain file path.
    if (const OVAttachment* image = event.GetImage()) {
        record.imagePath = LocalImageAddress(image->GetThumbnailPath());
        record.fullImagePath = image->GetFilePath();
    } else {
        for (const OVExternalLink* link : event.GetExternalLinks()) {
            const std::string& address = link->GetAbsolutePath();
            // The first link that names an image file supplies the picture, and links after it are
            // not looked at. The order of the links therefore decides which picture is shown.
            if (!OVAttachment::IsImageFileName(address)) {
                continue;
            }
            const std::string scheme = GetUrlScheme(address);
            // A web address goes to the page as it stands. Anything else is taken as a local file:
            // the scheme is removed before the path is published and encoded, because the host is
            // given paths, not addresses.
            record.imagePath =
                scheme == "http" || scheme == "https" ? address : LocalImageAddress(StripUrlScheme(address));
            // The full path keeps the link's address as stored, with its scheme, even when the
            // picture itself is served by the local-file host.
            record.fullImagePath = address;
            break;
        }
    }
    // Raised even when no image was found: the two cleared paths are how the page learns that a
    // picture is gone.
    record.imageDirty = true;
}

void OVDocumentViewModel::FillRelationships(OVEventUpdates& record, const OVEvent& event)
{
    // The list is rebuilt whole, so it must start empty: the same record may be filled several
    // times in one update.
    record.relationships.clear();
    record.relationships.reserve(event.GetRelationships().size());
    const OVRangeValue* value = ShownValue(event, rangeProperty);
    // The event's start on the shown range. When it is null, ComputeRelationshipAge leaves both
    // age texts empty, but the relationship is still sent.
    const OVRangePosition* start = value ? value->GetPosition() : nullptr;
    for (const auto& [entityId, relationship] : event.GetRelationships()) {
        const OVEntity* entity = relationship->GetEntity();
        const OVRole* role = relationship->GetRole();
        if (!entity || !role) {
            continue;
        }
        OVRelationshipUpdates item;
        item.entityId = entity->GetId();
        item.entityName = entity->GetName();
        item.role = role->GetName();
        item.icon = role->GetIcon();
        item.color = entity->GetColor();
        item.percent = relationship->GetPercentAllocated();
        // These hold positions computed from a tie. `birth` and `death` may point into them, so
        // they must live until ComputeRelationshipAge has returned.
        std::unique_ptr<OVRangePosition> computedBirth;
        std::unique_ptr<OVRangePosition> computedDeath;
        const OVRangePosition* birth =
            EntityPosition(entity->GetCreateEvent(), entity->GetCreateRangePosition(), computedBirth);
        const OVRangePosition* death =
            EntityPosition(entity->GetDestroyEvent(), entity->GetDestroyRangePosition(), computedDeath);
        ComputeRelationshipAge(item, birth, death, start);
        record.relationships.push_back(std::move(item));
    }
    record.relationshipsDirty = true;
}

void OVDocumentViewModel::ComputeRelationshipAge(OVRelationshipUpdates& record, const OVRangePosition* birth,
                                                 const OVRangePosition* death, const OVRangePosition* start)
{
    // Cleared before the early return, so an age that can no longer be computed is not left over
    // from an earlier fill.
    record.age.clear();
    record.shortAge.clear();
    if (!birth || !start || !rangeProperty) {
        return;
    }
    const int64_t startValue = start->GetValue();
    // A span that cannot be made gives an empty text, not a failure. The fixed words around it are
    // still added.
    auto longText = [this](const std::unique_ptr<OVRangeSpan>& span) {
        return span ? rangeProperty->FormatSpan(*span) : std::string();
    };
    auto shortText = [this](const std::unique_ptr<OVRangeSpan>& span) {
        return span ? rangeProperty->FormatSpanShort(*span) : std::string();
    };
    // Death is tested first, since a start after death is normally after birth as well. With birth
    // at 100 and death at 200, a start at 250 gives a long text for the 50 since death but a short
    // text for the 150 since birth. A start at exactly 200 is not after death and falls to the
    // next case.
    if (death && startValue > death->GetValue()) {
        record.age = longText(rangeProperty->SpanBetweenAtPrecision(*death, *start)) + " after death";
        // Measured from birth, unlike the long text above, and with SpanBetween instead of the
        // variant at precision that the other texts use.
        record.shortAge = shortText(rangeProperty->SpanBetween(*birth, *start));
    } else if (startValue >= birth->GetValue()) {
        // The start may equal the birth, which gives an age of zero. With birth at 100, a start at
        // 150 gives the span of 50 in both texts.
        const std::unique_ptr<OVRangeSpan> span = rangeProperty->SpanBetweenAtPrecision(*birth, *start);
        record.age = longText(span) + " old";
        record.shortAge = shortText(span);
    } else {
        // The arguments are swapped so that the span runs forward from the earlier position: a
        // start at 50 and a birth at 100 give 50. The words, or the minus sign in the short text,
        // carry the direction.
        const std::unique_ptr<OVRangeSpan> span = rangeProperty->SpanBetweenAtPrecision(*start, *birth);
        record.age = longText(span) + " before birth";
        record.shortAge = "-" + shortText(span);
    }
}

void OVDocumentViewModel::FillEventRecord(OVEvent* event)
{
    // Asks the filter for this one event. Callers that fill many events at once use
    // FillEventRecordWith with a shared MatchPass instead. Without an active filter the result is
    // 2, as it is in RebuildEvents and RefilterAllEvents.
    FillEventRecordWith(*event, filterIsActive && currentFilter ? currentFilter->MatchEvent(*event) : 2);
}

void OVDocumentViewModel::FillEventRecordWith(OVEvent& event, int32_t filterResult)
{
    // Writes into the update's existing record if there is one, so everything a partial refresh
    // set earlier is overwritten with the current state.
    OVEventUpdates& record = GetEventRecord(&event);
    record.id = event.GetId();
    record.title = event.GetTitle();
    record.displayId = event.GetDisplayId();
    FillDates(record, event, rangeProperty);
    record.color = ColorText(event);
    record.priority = event.GetPriority();
    record.filterResult = filterResult;
    record.isFaded = event.GetIsFaded();
    FillValues(record, event);
    FillLinks(record, event);
    FillAttachments(record, event);
    FillImage(record, event);
    record.tags = event.GetTags();
    FillDependencies(record, event, rangeProperty);
    FillRelationships(record, event);
    // The children as they are now become the baseline for the next RefreshEventChildren. Without
    // this, a child that leaves later would not be recognised as one the page had been told about.
    childrenByEvent[event.GetId()] = ChildIds(event);
    // Marks every field, whether it differs or not: a whole record must be able to create the
    // event on a page that does not have it.
    record.MarkAllDirty();
}

void OVDocumentViewModel::FillEventSubtree(OVEvent* event)
{
    // An explicit stack: a file can nest events deeper than the call stack reaches. Children are
    // filled in ascending Guid order, each followed by its own subtree.
    std::vector<std::pair<const OVEvent*, OVEventChildren::const_iterator>> stack;
    // The event itself is not filled, just its descendants; a caller that needs its record as well
    // fills it separately.
    stack.emplace_back(event, event->GetChildren().begin());
    // Every event already met. It keeps one from being filled twice and ends the walk should the
    // children lead back to an ancestor.
    std::unordered_set<const OVEvent*> entered{event};
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (next == parent->GetChildren().end()) {
            stack.pop_back();
            continue;
        }
        // The iterator moves on before anything is pushed. The emplace_back below may move the
        // stack's storage, after which `parent` and `next` must not be used. For an event with
        // children B and D, where B has a child C, the order is B, C, D.
        OVEvent* child = (next++)->second;
        if (!child || !entered.insert(child).second) {
            continue;
        }
        FillEventRecord(child);
        stack.emplace_back(child, child->GetChildren().begin());
    }
}

void OVDocumentViewModel::RefreshEventDates(OVEvent* event)
{
    // Relationship ages are computed from the same start position, but they are refreshed by
    // RefreshEventRelationships, not here.
    OVEventUpdates& record = GetEventRecord(event);
    FillDates(record, *event, rangeProperty);
    record.startTSDirty = true;
    record.endTSDirty = true;
    record.maxScaleDirty = true;
    record.dateStringDirty = true;
    record.durationStringDirty = true;
    needsRenumber = true;
}

OVEventUpdates& OVDocumentViewModel::RefreshEventValues(OVEvent* event)
{
    OVEventUpdates& record = GetEventRecord(event);
    FillChangedValues(record, *event, timeline->GetMetaTemplate());
    // The map is empty when the template has no properties and the event no values; then there is
    // nothing to merge. A flag raised earlier in the update is left as it is.
    if (!record.valueUpdates.empty()) {
        record.valueUpdatesDirty = true;
    }
    // Handed back so the caller can go on with the same record without a second lookup.
    return record;
}

void OVDocumentViewModel::RefreshEventLinks(OVEvent* event)
{
    OVEventUpdates& record = GetEventRecord(event);
    FillLinks(record, *event);
    record.linksDirty = true;
    // An event without an image of its own takes its picture from its links, so a changed link can
    // change the picture too.
    FillImage(record, *event);
}

void OVDocumentViewModel::RefreshEventAttachments(OVEvent* event)
{
    OVEventUpdates& record = GetEventRecord(event);
    FillAttachments(record, *event);
    record.attachmentsDirty = true;
}

void OVDocumentViewModel::RefreshEventImage(OVEvent* event)
{
    FillImage(GetEventRecord(event), *event);
}

void OVDocumentViewModel::RefreshEventRelationships(OVEvent* event)
{
    // Without a shown range the call does nothing: no record is created and a list filled earlier
    // stays. FillEventRecordWith has no such test and sends the relationships with empty ages.
    if (!rangeProperty) {
        return;
    }
    FillRelationships(GetEventRecord(event), *event);
}

void OVDocumentViewModel::RefreshEventChildren(OVEvent* event)
{
    OVEventUpdates& record = GetEventRecord(event);
    // What the page was last told. An event not reported before gets an empty set here, so no
    // deletions follow from it.
    GuidHashSet& reported = childrenByEvent[event->GetId()];
    for (const Guid& id : reported) {
        if (!event->GetChild(id)) {
            record.childDeletes.insert(id);
            // A record still waiting for the child under this parent is dropped, as the child no
            // longer belongs here.
            record.childUpdates.erase(id);
        }
    }
    for (const auto& [id, child] : event->GetChildren()) {
        // Gone and back within one update: the page applies "childDeletes" after the records.
        record.childDeletes.erase(id);
    }
    // Replaced after the comparison above, which needs the old set. If {A, B} was reported and the
    // event now holds {B, C}, A goes into "childDeletes" and {B, C} is the next baseline. The
    // record of C itself is not filled here.
    reported = ChildIds(*event);
    record.childrenDirty = true;
    needsRenumber = true;
}

void OVDocumentViewModel::RefreshEventDependencies(OVEvent* event)
{
    RefreshEventDependencies(event, GetEventRecord(event));
}

void OVDocumentViewModel::RefreshEventDependencies(OVEvent* event, OVEventUpdates& record)
{
    // For callers that already hold the event's record, such as one returned by
    // RefreshEventValues.
    FillDependencies(record, *event, rangeProperty);
    needsRenumber = true;
}

void OVDocumentViewModel::RefilterAllEvents()
{
    // One pass answers every event: asking the filter per event would walk each subtree again
    // for every ancestor.
    std::unique_ptr<OVFilter::MatchPass> pass;
    if (filterIsActive && currentFilter) {
        pass = std::make_unique<OVFilter::MatchPass>(*currentFilter);
    }
    for (const auto& [id, event] : observedEvents) {
        // A destroyed event stays in observedEvents until RebuildEvents takes it out, and its
        // pointer must not be followed before then. The other loops over observed objects skip
        // such entries for the same reason.
        if (IsGone(event)) {
            continue;
        }
        OVEventUpdates& record = GetEventRecord(event);
        record.filterResult = pass ? pass->MatchEvent(*event) : 2;
        // Raised for every event, even when its result is the same as before; no earlier result is
        // compared.
        record.filterResultDirty = true;
    }
}

void OVDocumentViewModel::RefreshAllEventColors()
{
    // Carried from one record lookup to the next through the whole loop, so it has to be declared
    // outside it.
    RecordCursor cursor;
    for (const auto& [id, event] : observedEvents) {
        if (IsGone(event)) {
            continue;
        }
        OVEventUpdates& record = GetEventRecord(event, &cursor);
        record.color = ColorText(*event);
        record.colorDirty = true;
    }
}

void OVDocumentViewModel::RefreshEventColor(OVEvent* event)
{
    OVEventUpdates& record = GetEventRecord(event);
    record.color = ColorText(*event);
    record.colorDirty = true;
}

void OVDocumentViewModel::RefreshAllEventRelationships()
{
    for (const auto& [id, event] : observedEvents) {
        if (IsGone(event)) {
            continue;
        }
        // Rebuilds the whole list of each event, not just the ages. When no range is shown, each
        // call returns at once.
        RefreshEventRelationships(event);
    }
}

void OVDocumentViewModel::RefreshAllEventValues()
{
    for (const auto& [id, event] : observedEvents) {
        if (IsGone(event)) {
            continue;
        }
        RefreshEventValues(event);
    }
}

void OVDocumentViewModel::RefreshEntityStart(OVEntity* entity)
{
    OVEntityUpdates& record = GetEntityRecord(*entity);
    const std::unique_ptr<OVRangePosition> position = entity->GetCreatePosition();
    record.hasStart = position != nullptr;
    // 0 can also be a real position, so `hasStart` tells the two apart: a missing start is sent as
    // 0 with `hasStart` false.
    record.startTS = position ? position->GetValue() : 0;
    record.startTSDirty = true;
    record.hasStartDirty = true;
    // The age texts in the events' records were computed from the old birth, so the related events
    // follow the entity. RefreshEntityStop does the same for death.
    RefreshRelatedEventAges(*entity);
}

void OVDocumentViewModel::RefreshEntityStop(OVEntity* entity)
{
    OVEntityUpdates& record = GetEntityRecord(*entity);
    const std::unique_ptr<OVRangePosition> position = entity->GetDestroyPosition();
    record.hasStop = position != nullptr;
    record.stopTS = position ? position->GetValue() : 0;
    record.stopTSDirty = true;
    record.hasStopDirty = true;
    RefreshRelatedEventAges(*entity);
}

void OVDocumentViewModel::RefreshRelatedEventAges(const OVEntity& entity)
{
    // Records that were just filled whole already carry ages computed from the current positions;
    // filling them again would repeat the work for every entity.
    if (eventRecordsJustFilled) {
        return;
    }
    for (const auto& [eventId, relationship] : entity.GetRelationships()) {
        OVEvent* event = relationship->GetEvent();
        // RebuildEvents puts events into this set while it collects the ones it fills, so their
        // ages are current as well. A relationship without an event is passed over.
        if (event != nullptr && !eventsFilledInRelease.count(event)) {
            RefreshEventRelationships(event);
        }
    }
}

void OVDocumentViewModel::RefreshEntityType(OVEntity* entity)
{
    OVEntityUpdates& record = GetEntityRecord(*entity);
    const OVEntityType* type = entity->GetEntityType();
    record.type = type ? type->GetName() : std::string();
    record.typeDirty = true;
}

void OVDocumentViewModel::RefreshEntityRelationships(OVEntity* entity)
{
    OVEntityUpdates& record = GetEntityRecord(*entity);
    GuidHashSet& reported = relatedEventsByEntity[entity->GetId()];
    GuidHashSet current;
    for (const auto& [eventId, relationship] : entity->GetRelationships()) {
        const OVRole* role = relationship->GetRole();
        // A relationship without a role or an event counts as absent. If it was reported before,
        // the second loop therefore deletes it on the page.
        if (!role || !relationship->GetEvent()) {
            continue;
        }
        // Written for every current relationship, not just for new ones, because the role of a
        // known one may have changed.
        record.relUpdates[eventId] = role->GetName();
        // Removed and back within one update: the earlier deletion no longer holds.
        record.relDeletes.erase(eventId);
        current.insert(eventId);
    }
    for (const Guid& id : reported) {
        if (!current.count(id)) {
            // The page puts "relUpdates" after removing "relDeletes": an entry left from earlier
            // in this update would bring the relationship back.
            record.relDeletes.insert(id);
            record.relUpdates.erase(id);
        }
    }
    // Moved in last, since the loop above still needs the old set. With {E1, E2} reported and {E2,
    // E3} now held, E2 and E3 are written, E1 is deleted, and {E2, E3} is kept for the next
    // comparison.
    reported = std::move(current);
    record.relationshipsDirty = true;
}

bool OVDocumentViewModel::RefreshEntityColumnVisibility(OVEntity* entity)
{
    OVEntityUpdates& record = GetEntityRecord(*entity);
    // Read from the timeline's uiState each time. An entity with no stored flag counts as visible.
    record.visibleAsColumn = IsEntityColumnVisible(entity->GetId());
    record.visibleAsColumnDirty = true;
    updatesPending = true;
    // Returns the new state, so the caller can act on it without reading the uiState again.
    return record.visibleAsColumn;
}

void OVDocumentViewModel::RefreshAllEntityTypes()
{
    for (const auto& [id, entity] : observedEntities) {
        if (IsGone(entity)) {
            continue;
        }
        RefreshEntityType(entity);
    }
}
