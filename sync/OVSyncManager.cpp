/*
 * Keeps the events of a timeline in step with the items of an outside writing project by three-way
 * comparison. For each linked pair the link holds, per field, the value last agreed on; the
 * present event and item values are set against it, and a status and a resolution go into the
 * item's state. A transfer later reads those resolutions and writes through the document's
 * commands on one side and the project on the other, bringing the link up to date. The field map,
 * built from the settings, says which project field meets which timeline key, so it must be
 * rebuilt before statuses are refreshed, and statuses must be current before a transfer. Since
 * edits can replace events and remove links, longer steps hold ids and look the objects up again.
 */
#include "sync/OVSyncManager.h"

#include <algorithm>
#include <utility>

#include "foundation/FLData.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/UndoManager.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "sync/DiffMatchPatch.h"
#include "sync/OVSyncDocument.h"
#include "sync/OVSyncProject.h"
#include "sync/OVSyncProjectFactories.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"

namespace {

// UI state key of the timeline under which the path of the last chosen project is stored.
const char* const kLastSyncProjectKey = "LastSyncProject";
// Trimmed from the ends of both event texts and stored link values, so that a trailing line break
// alone does not count as a change between them.
const char* const kBlanks = "\r\n\t ";
// These four marks are plain text inside the display values of a field state. Whoever shows those
// values has to look for exactly these spellings, so they change together on both sides or not at
// all.
const char* const kInsertOpen = "[orvel-insert]";
const char* const kInsertClose = "[/orvel-insert]";
const char* const kDeleteOpen = "[orvel-delete]";
const char* const kDeleteClose = "[/orvel-delete]";

// A Guid read from a key; the null Guid for a text that is no Guid's form, so that a word such
// as "title" never matches an object whose id its letters happen to spell.
Guid KeyGuid(const std::string& text)
{
    if (text.size() != Guid::kTextLength) {
        return Guid();
    }
    return Guid(text);
}

// Two timeline keys name the same field: the prefix before "_" without regard to case, the Guid
// after it as a Guid.
bool SameKey(const std::string& a, const std::string& b)
{
    // Covers the plain words such as "title", and also two keys that are spelled alike but hold no
    // readable Guid, for instance "Start_" when there is no default range.
    if (EqualsIgnoreCase(a, b)) {
        return true;
    }
    const size_t aBreak = a.find('_');
    const size_t bBreak = b.find('_');
    // When either key has no "_", both are read whole as a Guid. A key such as "Start_" plus a
    // Guid is then six characters too long, reads as the null Guid and matches nothing.
    if (aBreak == std::string::npos || bBreak == std::string::npos) {
        const Guid aId = KeyGuid(a);
        // The null test matters: two different words both read as the null Guid and would
        // otherwise count as equal.
        return !aId.IsNull() && aId == KeyGuid(b);
    }
    if (!EqualsIgnoreCase(a.substr(0, aBreak), b.substr(0, bBreak))) {
        return false;
    }
    const Guid aId = KeyGuid(a.substr(aBreak + 1));
    return !aId.IsNull() && aId == KeyGuid(b.substr(bBreak + 1));
}

// Null for a missing template and for a key that is no bare Guid, so callers can try any key here,
// including "title" or a range key, and go on to the next kind when nothing comes back.
OVProperty* FindProperty(const OVTemplate* metaTemplate, const std::string& key)
{
    const Guid id = KeyGuid(key);
    if (!metaTemplate || id.IsNull()) {
        return nullptr;
    }
    auto found = metaTemplate->GetProperties().find(id);
    return found == metaTemplate->GetProperties().end() ? nullptr : found->second;
}

// Same contract as FindProperty. A bare Guid does not tell whether it names a property or a role,
// so callers try both lookups.
OVRole* FindRole(const OVTemplate* metaTemplate, const std::string& key)
{
    const Guid id = KeyGuid(key);
    if (!metaTemplate || id.IsNull()) {
        return nullptr;
    }
    return metaTemplate->GetRoleById(id);
}

// A text cut to at most `length` bytes without splitting a UTF-8 character: the page and the
// comparisons take only whole characters.
std::string CutToWholeCharacters(const std::string& text, size_t length)
{
    if (text.size() <= length) {
        return text;
    }
    // The text is longer than `length`, so text[end] exists. Example: "aé" is the bytes 61 C3 A9;
    // cut to 2, text[2] is the continuation byte A9, so the end steps back to 1 and "a" is left.
    size_t end = length;
    // Step back over continuation bytes to the start of the character that the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Shows a change as a whole: the old value as deleted, a line break, then the new value as
// inserted. It serves values where a difference letter by letter would say little, such as dates,
// numbers and colours.
std::string Marked(const std::string& synced, const std::string& now)
{
    return std::string(kDeleteOpen) + synced + kDeleteClose + "\n" + kInsertOpen + now + kInsertClose;
}

// Used for list fields only. There a change on both sides can be merged, whereas text and date
// fields treat two differing changes as a conflict and choose their resolution themselves.
OVSyncResolution ResolutionForStatus(OVSyncStatus status)
{
    switch (status) {
        case OVSyncStatusChangedEvent:
            return OVSyncResolutionKeepEvent;
        case OVSyncStatusChangedItem:
            return OVSyncResolutionKeepItem;
        case OVSyncStatusChangedBoth:
            return OVSyncResolutionMerged;
        default:
            return OVSyncResolutionUnchanged;
    }
}

// Removes the first line equal to `line` without regard to case; false when there is none.
bool RemoveFirstEqual(std::vector<std::string>& lines, const std::string& line)
{
    auto found = std::find_if(lines.begin(), lines.end(),
                              [&line](const std::string& candidate) { return EqualsIgnoreCase(candidate, line); });
    if (found == lines.end()) {
        return false;
    }
    lines.erase(found);
    return true;
}

bool ContainsEqual(const std::vector<std::string>& lines, const std::string& line)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&line](const std::string& candidate) { return EqualsIgnoreCase(candidate, line); });
}

// The lines of `other` matched by those of `synced` (each consuming the first unmatched equal
// line): kept (as written in synced), removed (synced lines not found) and added (lines of
// other left over), written as the popover shows them. True when anything was added or removed.
bool ListChanges(const std::vector<std::string>& synced, std::vector<std::string> other, std::string& text)
{
    std::vector<std::string> kept;
    std::vector<std::string> removed;
    for (const std::string& line : synced) {
        // Each match uses up one line of `other`, which is why that list is taken by value, and
        // duplicates are counted. Example: synced A, B against b, C keeps B, marks A as deleted
        // and C as inserted, and returns true. A difference in order or case alone returns false.
        if (RemoveFirstEqual(other, line)) {
            kept.push_back(line);
        } else {
            removed.push_back(line);
        }
    }
    text.clear();
    for (const std::string& line : kept) {
        text += line + "\n";
    }
    for (const std::string& line : removed) {
        text += std::string(kDeleteOpen) + line + kDeleteClose + "\n";
    }
    for (const std::string& line : other) {
        text += std::string(kInsertOpen) + line + kInsertClose + "\n";
    }
    return !removed.empty() || !other.empty();
}

}  // namespace

// In the initialiser `document` is the parameter, so the undo manager does not depend on the order
// in which the members are declared. Without a document there is no undo manager, and RecordUndo
// then does nothing.
OVSyncManager::OVSyncManager(OVSyncDocument* document, OVTimeline* timeline)
    : document(document), timeline(timeline), undoManager(document ? document->GetUndoManager() : nullptr)
{
}

OVSyncManager::~OVSyncManager()
{
    // A project may still have requests under way that answer into it: it is closed first.
    if (project) {
        project->Close();
    }
}

// ---- Project selection ----

void OVSyncManager::ReplaceProject(std::unique_ptr<OVSyncProject> replacement)
{
    // The old project is closed before it is released; for a Scrivener package that saves it and
    // removes its lock. A null replacement is allowed and leaves the manager without a project.
    if (project) {
        project->Close();
    }
    project = std::move(replacement);
}

// True only when a project is open at the end and its sync data has been bound. On failure the
// reason is in `result` where this method or the factory has put one.
bool OVSyncManager::SetSyncProject(const std::string& path, OVDocumentError& result)
{
    // An empty path drops the sync data but leaves the project object in place, a state that
    // HasProjectWithoutSyncData reports.
    if (path.empty()) {
        syncData = nullptr;
        result.code = 13;
        result.message = "No sync project selected";
        return false;
    }
    // Recorded before anything is opened, so it names the last path asked for, even when opening
    // fails.
    projectPath = path;
    if (EqualsIgnoreCase(path, "Ulysses")) {
        // Kind 1 is the Ulysses library. A project of that kind is kept and opened again; any
        // other is replaced first.
        if (!project || project->GetKind() != 1) {
            std::unique_ptr<OVSyncProject> made;
            // The connector is optional. Without one, `made` stays null, the former project is
            // still closed, and the method returns false further down.
            if (SyncProjectFactories().ulysses) {
                made = SyncProjectFactories().ulysses(this, result);
            }
            ReplaceProject(std::move(made));
        }
        if (project) {
            project->Open(path, result);
        }
        // Remembered even when the library is not open yet, so the choice survives an attempt that
        // has not succeeded. BindSyncData leaves this key alone for Ulysses for that reason.
        if (timeline) {
            timeline->SetUIStateValue(kLastSyncProjectKey, FLLibrary::FLData(path));
        }
        // IsOpen decides, not the result of Open, and sync data is bound only to a project that is
        // really open.
        if (project && project->IsOpen()) {
            BindSyncData(path);
            return true;
        }
        return false;
    }
    // The extension is what follows the last dot, "scriv" for "Novel.scriv". Without a dot it is
    // empty and the path is refused below.
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    if ((extension != "scriv" && extension != "scrivx") || !SyncProjectFactories().scrivener) {
        // Without a Scrivener connector installed the path is as unusable as an unknown kind.
        syncData = nullptr;
        result.code = 16;
        result.message =
            "Orvel Timeline does not recognise the selected project file with extension ." + extension + ".";
        return false;
    }
    ReplaceProject(SyncProjectFactories().scrivener(this, path, result));
    // The factory returned null and has put the reason in `result`. The earlier project was closed
    // by the replacement, so its sync data must not stay bound.
    if (!project) {
        syncData = nullptr;
        return false;
    }
    BindSyncData(path);
    return true;
}

// Needs a project that exists, as its sync id selects the record in the timeline. The order inside
// is fixed: sync data, settings, field map, then statuses, each step reading what the one before
// it set up.
void OVSyncManager::BindSyncData(const std::string& path)
{
    syncData = timeline ? timeline->GetOrCreateSyncData(project->GetSyncId(), true) : nullptr;
    if (!syncData) {
        return;
    }
    syncData->SetLastProjectPath(path);
    // Reads the settings already stored; when there are none the map stays empty until defaults
    // are set below.
    RebuildFieldMappings();
    projectLinked = true;
    // No settings means that this timeline has not been set up for the project. Defaults are put
    // in, the map is built a second time from them, and projectLinked stays false to mark the
    // difference.
    if (!syncData->GetSettings()) {
        projectLinked = false;
        syncData->SetSettings(project->CreateDefaultSettings());
        RebuildFieldMappings();
    }
    // For the Ulysses library SetSyncProject has already stored this value.
    if (project->GetKind() != 1 && timeline) {
        timeline->SetUIStateValue(kLastSyncProjectKey, FLLibrary::FLData(path));
    }
    RefreshAllStatuses();
}

// Undo steps go first. They find their objects by id through the current project, so a step left
// behind could act on whichever project is opened next.
void OVSyncManager::CloseProject()
{
    if (undoManager) {
        undoManager->RemoveActionsWithContext(kUndoContext);
    }
    if (project) {
        project->Close();
        project.reset();
    }
    syncData = nullptr;
}

// True also when there was nothing to write; false only when a Scrivener package could not be
// saved, with the reason in `result`.
bool OVSyncManager::SaveProject(OVDocumentError& result)
{
    // The Ulysses library takes every change as a request when it is made, and its Save reports
    // false by contract: only a Scrivener package has anything to write here.
    if (!IsProjectOpen() || project->GetKind() != 0)
        return true;
    if (project->Save())
        return true;
    result.code = OVDocumentErrorCode::kFileAccess;
    result.message = "Could not open file for writing: " + project->GetPath();
    return false;
}

bool OVSyncManager::IsProjectOpen() const
{
    return project && project->IsOpen();
}

// A project without sync data arises when an empty path is selected while one is held, or when
// there is no timeline to supply the data.
bool OVSyncManager::HasProjectWithoutSyncData() const
{
    return project && !syncData;
}

std::string OVSyncManager::GetProjectSyncId() const
{
    return project ? project->GetSyncId() : std::string();
}

// Runs at most one waiting task per call, so it has to be called repeatedly to work through a
// queue.
void OVSyncManager::RunProjectTasks()
{
    if (project) {
        project->RunNextTask();
    }
}

// The flag is raised when the field map is rebuilt and when an undo step has put a value back.
// Many such steps then cost one refresh instead of one each.
void OVSyncManager::RefreshIfNeeded()
{
    if (project && needsRefresh) {
        RefreshAllStatuses();
    }
}

// Renews the sync data pointer only. The field map and the item statuses stay as they were.
void OVSyncManager::AttachSyncData()
{
    if (project && timeline) {
        syncData = timeline->GetOrCreateSyncData(project->GetSyncId(), true);
    }
}

// Opens the held project again in place and then goes through the same steps as BindSyncData,
// without storing the last project path. The kind is not checked here, so callers must know that
// the held project is the Ulysses library.
void OVSyncManager::ReloadUlyssesProject()
{
    if (!project) {
        return;
    }
    OVDocumentError result;
    if (project->Open("Ulysses", result)) {
        syncData = timeline ? timeline->GetOrCreateSyncData(project->GetSyncId(), true) : nullptr;
        if (!syncData) {
            return;
        }
        syncData->SetLastProjectPath("Ulysses");
        RebuildFieldMappings();
        projectLinked = true;
        if (!syncData->GetSettings()) {
            projectLinked = false;
            syncData->SetSettings(project->CreateDefaultSettings());
            RebuildFieldMappings();
        }
        RefreshAllStatuses();
    } else {
        // For the codes 18 and 19 the flag is true, which the document takes to mean that the
        // project is still waiting for authorisation or data.
        ShowErrorMessage(result.message, result.code == 18 || result.code == 19);
    }
}

void OVSyncManager::UpdateSettings(const Json::Value& settingsJson)
{
    if (!project || !syncData) {
        return;
    }
    // Taken before the change. The undo step feeds it back through this same method, which in turn
    // records the step that leads forward again.
    Json::Value previous = GetSettingsJson();
    RecordUndo("Sync Settings", [previous](OVSyncManager& manager) { manager.UpdateSettings(previous); });
    syncData->SetSettings(project->SettingsFromFieldsJson(settingsJson));
    // Rebuilding the map also raises needsRefresh, so statuses follow at the next RefreshIfNeeded
    // and not within this call.
    RebuildFieldMappings();
}

// Both the project and the links know the item by its id. If only one of them were renamed, the
// link would no longer find its item.
void OVSyncManager::ChangeItemId(const std::string& oldId, const std::string& newId)
{
    if (project) {
        project->ChangeItemId(oldId, newId);
    }
    if (syncData) {
        syncData->RenameItemId(oldId, newId);
    }
}

void OVSyncManager::RecordUndo(const std::string& name, std::function<void(OVSyncManager&)> step)
{
    if (!undoManager || !project) {
        return;
    }
    // The shared context lets CloseProject remove all these steps together. Steps should capture
    // ids and values and never item or link pointers, because those objects may be gone by the
    // time Undo runs.
    undoManager->RecordAction([this, step = std::move(step)]() { step(*this); }, name, kUndoContext);
}

// ---- Field map ----

OVRangeProperty* OVSyncManager::DefaultRange() const
{
    OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    return metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
}

// Builds the key under which the start of the default range is mapped: "Start_" and the range's
// Guid. Without a default range only "Start_" is left, which matches no key that carries a Guid.
// EndKey works the same way.
std::string OVSyncManager::StartKey() const
{
    OVRangeProperty* range = DefaultRange();
    return "Start_" + (range ? range->GetId().ToString() : std::string());
}

std::string OVSyncManager::EndKey() const
{
    OVRangeProperty* range = DefaultRange();
    return "End_" + (range ? range->GetId().ToString() : std::string());
}

void OVSyncManager::RebuildFieldMappings()
{
    // Cleared first, so without sync data or settings the map is empty and the comparisons have no
    // fields to work on.
    fieldMap.clear();
    if (!syncData || !syncData->GetSettings()) {
        return;
    }
    OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    const std::string startKey = StartKey();
    const std::string endKey = EndKey();
    for (const auto& [fieldId, key] : syncData->GetSettings()->GetMappedProperties()) {
        // Settings can outlive the template and the project they were made for. An entry is used
        // only when its key still names something in the timeline and its field is still known to
        // the project.
        bool valid = EqualsIgnoreCase(key, "title") || EqualsIgnoreCase(key, "color") ||
                     EqualsIgnoreCase(key, "tags") || SameKey(key, startKey) || SameKey(key, endKey);
        if (!valid) {
            valid = FindProperty(metaTemplate, key) != nullptr || FindRole(metaTemplate, key) != nullptr;
        }
        // An entry that fails is left out of the map but stays in the settings, so it works again
        // once its property or field is back.
        if (valid && project && project->IsKnownField(fieldId)) {
            fieldMap[fieldId] = key;
        }
    }
    needsRefresh = true;
}

// The kind decides how values are compared and shown. Fixed words are tested first, then the two
// range keys, then properties, then roles; a key that matches nothing counts as plain text.
OVSyncFieldKind OVSyncManager::GetFieldKind(const std::string& key) const
{
    if (EqualsIgnoreCase(key, "title")) {
        return OVSyncFieldKindTitle;
    }
    if (EqualsIgnoreCase(key, "color")) {
        return OVSyncFieldKindColor;
    }
    if (EqualsIgnoreCase(key, "tags")) {
        return OVSyncFieldKindTags;
    }
    if (SameKey(key, StartKey()) || SameKey(key, EndKey())) {
        OVRangeProperty* range = DefaultRange();
        // Only a range that is both Gregorian and absolute counts as a calendar date; any other
        // range is a date of its own kind.
        return range && range->IsGregorian() && range->IsAbsolute() ? OVSyncFieldKindGregorianDate
                                                                    : OVSyncFieldKindOtherDate;
    }
    OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (OVProperty* property = FindProperty(metaTemplate, key)) {
        // Type codes that are not listed here fall to single-line text.
        switch (property->GetType().code) {
            case 0:
            case 2:
            case 3:
                return OVSyncFieldKindNumber;
            case 4:
                return OVSyncFieldKindYesNo;
            case 5:
            case 6:
                return OVSyncFieldKindMultiLineText;
            case 8:
                return OVSyncFieldKindList;
            default:
                return OVSyncFieldKindText;
        }
    }
    if (OVRole* role = FindRole(metaTemplate, key)) {
        // Decides the comparison too: several entities are compared and merged as a list, a single
        // one is compared as text.
        return role->GetAllowsMultipleForEvent() ? OVSyncFieldKindMultiEntity : OVSyncFieldKindSingleEntity;
    }
    return OVSyncFieldKindText;
}

// ---- Statuses ----

std::string OVSyncManager::RangeEntryTitle(bool hasStart, bool hasEnd) const
{
    // Start and end share one entry in the field states, so they need a common title. With a range
    // called "Date" the results are "Event Date" for both, "Event Start Date" or "Event End Date".
    // At least one argument must be true.
    OVRangeProperty* range = DefaultRange();
    const std::string name = range ? range->GetName() : std::string();
    if (hasStart && hasEnd) {
        return "Event " + name;
    }
    return (hasStart ? "Event Start " : "Event End ") + name;
}

// One conflict outweighs everything else. Otherwise a change of the event in one field and of the
// item in another add up to "changed both". When no field changed, the status is left as it is, so
// callers set it to unchanged beforehand.
OVSyncStatus OVSyncManager::CombineFieldStatuses(OVSyncItemState& state)
{
    bool conflict = false;
    bool eventChanged = false;
    bool itemChanged = false;
    for (const auto& [key, field] : state.fields) {
        conflict = conflict || field.status == OVSyncStatusConflict;
        eventChanged =
            eventChanged || field.status == OVSyncStatusChangedEvent || field.status == OVSyncStatusChangedBoth;
        itemChanged = itemChanged || field.status == OVSyncStatusChangedItem || field.status == OVSyncStatusChangedBoth;
    }
    if (conflict) {
        state.status = OVSyncStatusConflict;
    } else if (itemChanged) {
        state.status = eventChanged ? OVSyncStatusChangedBoth : OVSyncStatusChangedItem;
    } else if (eventChanged) {
        state.status = OVSyncStatusChangedEvent;
    }
    return state.status;
}

// Compares one linked pair field by field and leaves the outcome in the item's state. It can also
// write to the link: where both sides already agree on a new value, the comparison brings the
// synced value up to date.
OVSyncStatus OVSyncManager::UpdateLinkStatus(OVSyncLink* link)
{
    if (!link || !syncData || !syncData->GetSettings() || !project) {
        return OVSyncStatusUnchanged;
    }
    OVSyncItem* item = project->FindItem(link->GetItemId());
    // Without an item there is no state to write to; the return value alone reports the loss.
    if (!item) {
        return OVSyncStatusItemDeleted;
    }
    OVSyncItemState& state = item->GetState();
    state.itemId = link->GetItemId();
    state.status = OVSyncStatusUnchanged;
    OVEvent* event = timeline ? timeline->GetEvent(link->GetEventId()) : nullptr;
    // With the event gone there is nothing to compare, so the fields are filled from the item
    // alone.
    if (!event) {
        state.status = OVSyncStatusEventDeleted;
        BuildItemFieldStates(item);
        state.status = OVSyncStatusEventDeleted;
        return OVSyncStatusEventDeleted;
    }
    state.itemName = item->GetPath();
    state.eventDisplayId = event->GetDisplayId();
    state.eventName = event->GetDisplayId() + ". " + event->GetTitle();

    const std::string startKey = StartKey();
    const std::string endKey = EndKey();
    OVSyncFieldValues startInput;
    OVSyncFieldValues endInput;
    bool hasStart = false;
    bool hasEnd = false;
    std::string endFieldId;
    for (const auto& [fieldId, key] : fieldMap) {
        const std::string title = project->GetFieldTitle(fieldId);
        OVSyncFieldValues input;
        input.kind = GetFieldKind(key);
        input.fieldId = fieldId;
        // Trimmed with the same blanks as the event text, so that the two can be compared
        // directly.
        input.synced = TrimCopy(link->GetSyncValue(fieldId), kBlanks);
        input.item = item->GetProperty(fieldId);
        // The event text is cut to what the project field can hold. With a limit of 100 bytes, an
        // event title of 120 is compared by its first 100 at most; without the cut such a field
        // would differ for ever.
        input.event = GetEventValueText(event, key, project->FieldType(fieldId), project->DateFieldHasTime(fieldId),
                                        project->MaxFieldLength(fieldId));
        // Start and end are held back and compared together after the loop, because they are
        // resolved as one.
        if (SameKey(key, startKey)) {
            startInput = input;
            hasStart = true;
            continue;
        }
        if (SameKey(key, endKey)) {
            endInput = input;
            endFieldId = fieldId;
            hasEnd = true;
            continue;
        }
        OVSyncFieldState result = input.kind == OVSyncFieldKindTags || input.kind == OVSyncFieldKindMultiEntity
                                      ? CompareListValues(input, link)
                                      : CompareTextValues(input, link);
        result.displayName = title;
        state.fields[key] = result;
    }
    if (hasStart || hasEnd) {
        // Field type 1 is a date field; only such an end field gets the special treatment of
        // midnight in CompareDateValues.
        OVSyncFieldState result = CompareDateValues(startInput, endInput, hasStart, hasEnd,
                                                    hasEnd && project->FieldType(endFieldId) == 1, link);
        result.displayName = RangeEntryTitle(hasStart, hasEnd);
        OVRangeProperty* range = DefaultRange();
        // Filed under the Guid of the range, not under a "Start_" or "End_" key. TransferValues
        // looks for the date resolution under that same Guid.
        state.fields[range ? range->GetId().ToString() : std::string()] = result;
    }
    return CombineFieldStatuses(state);
}

// Gives a new pair its first statuses. There is no agreed value yet to compare with, so the
// decision rests on which side holds something: one filled side wins, and two filled sides are
// merged, settled for the item or left as a conflict.
void OVSyncManager::InitialLinkStatus(OVSyncLink* link, bool preferItem)
{
    if (!link || !project || !syncData) {
        return;
    }
    OVSyncItem* item = project->FindItem(link->GetItemId());
    OVEvent* event = timeline ? timeline->GetEvent(link->GetEventId()) : nullptr;
    if (!item || !event) {
        return;
    }
    OVSyncItemState& state = item->GetState();
    state.itemId = link->GetItemId();
    state.status = OVSyncStatusUnchanged;
    state.itemName = item->GetPath();
    state.eventDisplayId = event->GetDisplayId();
    state.eventName = event->GetDisplayId() + ". " + event->GetTitle();

    const std::string startKey = StartKey();
    const std::string endKey = EndKey();
    OVRangeProperty* range = DefaultRange();
    bool hasStart = false;
    bool hasEnd = false;
    std::string itemStart;
    std::string itemEnd;
    std::string eventStart;
    std::string eventEnd;
    for (const auto& [fieldId, key] : fieldMap) {
        const std::string itemValue = item->GetProperty(fieldId);
        const std::string eventValue =
            GetEventValueText(event, key, project->FieldType(fieldId), project->DateFieldHasTime(fieldId),
                              project->MaxFieldLength(fieldId));
        if (SameKey(key, startKey)) {
            hasStart = true;
            itemStart = itemValue;
            eventStart = eventValue;
            continue;
        }
        if (SameKey(key, endKey)) {
            hasEnd = true;
            itemEnd = itemValue;
            eventEnd = eventValue;
            continue;
        }
        const OVSyncFieldKind kind = GetFieldKind(key);
        OVSyncFieldState field;
        field.displayName = project->GetFieldTitle(fieldId);
        field.itemVal = itemValue;
        field.eventVal = eventValue;
        if (!itemValue.empty() && !eventValue.empty()) {
            // Lists can be joined without loss, so they are merged whatever `preferItem` says.
            if (kind == OVSyncFieldKindTags || kind == OVSyncFieldKindMultiEntity) {
                field.status = OVSyncStatusChangedBoth;
                field.resolution = OVSyncResolutionMerged;
            } else if (preferItem) {
                field.status = OVSyncStatusChangedBoth;
                field.resolution = OVSyncResolutionKeepItem;
            } else {
                field.status = OVSyncStatusConflict;
                field.resolution = OVSyncResolutionConflict;
            }
        } else if (!itemValue.empty()) {
            field.status = OVSyncStatusChangedItem;
            field.resolution = OVSyncResolutionKeepItem;
        } else if (!eventValue.empty()) {
            field.status = OVSyncStatusChangedEvent;
            field.resolution = OVSyncResolutionKeepEvent;
        }
        state.fields[key] = field;
    }
    if (hasStart || hasEnd) {
        OVSyncFieldState field;
        field.displayName = RangeEntryTitle(hasStart, hasEnd);
        field.itemVal = hasStart && hasEnd ? itemStart + " - " + itemEnd : (hasStart ? itemStart : itemEnd);
        field.eventVal = hasStart && hasEnd ? eventStart + " - " + eventEnd : (hasStart ? eventStart : eventEnd);
        // An item date counts only when the range can read it. Text that is no date is treated as
        // missing, and the event's dates then go to the item.
        const bool itemHas = (hasStart && !itemStart.empty() && range && range->ParsePosition(itemStart)) ||
                             (hasEnd && !itemEnd.empty() && range && range->ParseEndPosition(itemEnd));
        const bool eventHas = !eventStart.empty() || !eventEnd.empty();
        if (itemHas && eventHas) {
            field.status = preferItem ? OVSyncStatusChangedBoth : OVSyncStatusConflict;
            field.resolution = preferItem ? OVSyncResolutionKeepItem : OVSyncResolutionConflict;
        } else if (itemHas) {
            field.status = OVSyncStatusChangedItem;
            field.resolution = OVSyncResolutionKeepItem;
        } else {
            // Also reached when neither side has a date; keeping the event then carries empty text
            // across.
            field.status = OVSyncStatusChangedEvent;
            field.resolution = OVSyncResolutionKeepEvent;
        }
        state.fields[range ? range->GetId().ToString() : std::string()] = field;
    }
    CombineFieldStatuses(state);
}

OVSyncStatus OVSyncManager::UpdateUnlinkedItemStatus(OVSyncItem* item)
{
    if (!item) {
        return OVSyncStatusUnknown;
    }
    // Protected items and items the user chose to ignore are both shown as ignored and are not
    // offered as new.
    const bool excluded =
        (project && project->IsProtectedItem(item->GetId())) || (syncData && syncData->IsItemIgnored(*item));
    OVSyncItemState& state = item->GetState();
    state.itemId = item->GetId();
    // Loading outranks the ignored state, so an item still being fetched shows as loading even
    // when it is excluded.
    if (!item->IsLoaded()) {
        state.status = OVSyncStatusLoading;
    } else {
        state.status = excluded ? OVSyncStatusIgnored : OVSyncStatusNewItem;
    }
    BuildItemFieldStates(item);
    return state.status;
}

// Fills the field states from the item alone, for an item without a link or one whose event is
// gone. Each mapped entry is replaced, so marks from an earlier comparison do not linger there.
// The overall status is left to the caller.
void OVSyncManager::BuildItemFieldStates(OVSyncItem* item)
{
    if (!item) {
        return;
    }
    OVSyncItemState& state = item->GetState();
    state.itemName = item->GetPath();
    state.eventName.clear();
    state.eventDisplayId.clear();
    const std::string startKey = StartKey();
    const std::string endKey = EndKey();
    std::string startField;
    std::string endField;
    bool hasStart = false;
    bool hasEnd = false;
    for (const auto& [fieldId, key] : fieldMap) {
        if (SameKey(key, startKey)) {
            hasStart = true;
            startField = fieldId;
            continue;
        }
        if (SameKey(key, endKey)) {
            hasEnd = true;
            endField = fieldId;
            continue;
        }
        OVSyncFieldState field;
        field.displayName = project ? project->GetFieldTitle(fieldId) : std::string();
        field.itemVal = item->GetProperty(fieldId);
        state.fields[key] = field;
    }
    if (hasStart || hasEnd) {
        OVSyncFieldState field;
        field.displayName = RangeEntryTitle(hasStart, hasEnd);
        // When only one of the two dates is mapped, the other field id is still empty here, and
        // what is read for it is not used.
        const std::string start = item->GetProperty(startField);
        const std::string end = item->GetProperty(endField);
        field.itemVal = hasStart && hasEnd ? start + " - " + end : (hasStart ? start : end);
        OVRangeProperty* range = DefaultRange();
        state.fields[range ? range->GetId().ToString() : std::string()] = field;
    }
}

void OVSyncManager::RefreshItemStatus(OVSyncItem* item)
{
    if (!item || !project) {
        return;
    }
    // A protected item is shown as unlinked even if a link to it exists.
    if (project->IsProtectedItem(item->GetId()) || !syncData) {
        UpdateUnlinkedItemStatus(item);
        return;
    }
    OVSyncLink* link = syncData->FindLinkByItemId(item->GetId());
    if (!link && item->GetNumericId() > 0) {
        // Links written before the item had a text id name it by its number.
        link = syncData->FindLinkByItemId(std::to_string(item->GetNumericId()));
        if (link) {
            // With the text id stored, the next lookup finds the link directly and the search by
            // number is not needed again.
            link->SetItemId(item->GetId());
        }
    }
    if (!link) {
        UpdateUnlinkedItemStatus(item);
        return;
    }
    // Copied to the link at each refresh, so that the link still holds the last known name and
    // paths after the item has disappeared.
    link->SetLastItemName(item->GetTitle());
    link->SetLastItemFullPath(item->GetPath());
    link->SetLastItemQuicklookPath(project->GetItemFileUrl(item));
    link->SetLastItemOpenPath(project->GetItemLink(item));
    UpdateLinkStatus(link);
}

void OVSyncManager::RefreshSubtreeStatuses(OVSyncItem* item)
{
    // Depth first, each item before its children, without recursion: a project file may nest
    // deeply.
    std::vector<std::pair<OVSyncItem*, int>> pending{{item, 0}};
    while (!pending.empty()) {
        // The pair is copied out before it is removed from the stack; a reference into the vector
        // would be left dangling by pop_back.
        auto [at, depth] = pending.back();
        pending.pop_back();
        RefreshItemStatus(at);
        if (document) {
            document->NotifySyncDataChanged();
        }
        // An item at the depth limit is still refreshed but its children are not visited, so the
        // walk also ends if the tree should loop back on itself.
        if (depth >= OVSyncItem::kMaxDepth) {
            continue;
        }
        const std::vector<OVSyncItem*> children = at->GetChildren();
        // Pushed in reverse because the last one pushed is taken first: children A, B go in as B,
        // A and come out as A, B.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.emplace_back(*child, depth + 1);
        }
    }
}

void OVSyncManager::RefreshItemSubtree(OVSyncItem* item)
{
    if (item) {
        RefreshSubtreeStatuses(item);
    }
}

void OVSyncManager::RefreshAllStatuses()
{
    if (!project) {
        return;
    }
    // Goes through the items by id and not through the tree. Each status depends only on the item
    // and its own link, so the order does not matter.
    for (const auto& [id, item] : project->GetItemsById()) {
        RefreshItemStatus(item);
    }
    // Lowered only after every item was done; without a project the method returns earlier and the
    // flag stays up.
    needsRefresh = false;
    if (document) {
        document->SetSyncBinderNeedsUpdate();
        document->NotifySyncDataChanged();
    }
}

// ---- Comparison ----

OVSyncFieldState OVSyncManager::CompareListValues(const OVSyncFieldValues& values, OVSyncLink* /*link*/)
{
    // Each side is compared with the synced list on its own. Changes on both sides never make a
    // conflict here, they are marked for merging, and that holds even when both added the same
    // line. The link is left untouched until the transfer.
    OVSyncFieldState result;
    const std::vector<std::string> synced = SplitLines(values.synced);
    const bool eventChanged = ListChanges(synced, SplitLines(values.event), result.eventVal);
    const bool itemChanged = ListChanges(synced, SplitLines(values.item), result.itemVal);
    if (eventChanged) {
        result.status = OVSyncStatusChangedEvent;
    }
    if (itemChanged) {
        result.status = result.status == OVSyncStatusChangedEvent ? OVSyncStatusChangedBoth : OVSyncStatusChangedItem;
    }
    result.resolution = ResolutionForStatus(result.status);
    return result;
}

// Compares the parsed positions, so two spellings of the same moment are equal. Text that cannot
// be read, or a missing range, gives false, and the two flags tell the caller which side failed to
// parse.
bool OVSyncManager::StartDatesEqual(const std::string& a, const std::string& b, bool& aParsed, bool& bParsed) const
{
    OVRangeProperty* range = DefaultRange();
    std::unique_ptr<OVRangePosition> first = range ? range->ParsePosition(a) : nullptr;
    std::unique_ptr<OVRangePosition> second = range ? range->ParsePosition(b) : nullptr;
    aParsed = first != nullptr;
    bParsed = second != nullptr;
    return first && second && first->GetValue() == second->GetValue();
}

// End texts go through ParseEndPosition and not ParsePosition, so the two functions must not be
// exchanged.
bool OVSyncManager::EndDatesEqual(const std::string& a, const std::string& b, bool& aParsed, bool& bParsed) const
{
    OVRangeProperty* range = DefaultRange();
    std::unique_ptr<OVRangePosition> first = range ? range->ParseEndPosition(a) : nullptr;
    std::unique_ptr<OVRangePosition> second = range ? range->ParseEndPosition(b) : nullptr;
    aParsed = first != nullptr;
    bParsed = second != nullptr;
    return first && second && first->GetValue() == second->GetValue();
}

// Judges start and end as one value: a change to either counts as a change of the whole range, and
// one status and one resolution cover both.
OVSyncFieldState OVSyncManager::CompareDateValues(const OVSyncFieldValues& start, const OVSyncFieldValues& end,
                                                  bool hasStart, bool hasEnd, bool endIsDateField, OVSyncLink* link)
{
    OVSyncFieldState result;
    bool ignored = false;
    // These starting values are neutral: a date that is not mapped counts as equal, readable and
    // unchanged.
    bool startEqual = true;
    bool itemStartParsed = true;
    bool eventStartChanged = false;
    bool itemStartChanged = false;
    if (hasStart) {
        startEqual = StartDatesEqual(start.event, start.item, ignored, itemStartParsed);
        eventStartChanged = !StartDatesEqual(start.event, start.synced, ignored, ignored);
        // An empty item date is not taken as an edit made in the project, so clearing the field
        // does not count against the event's date.
        itemStartChanged = !start.item.empty() && !StartDatesEqual(start.item, start.synced, ignored, ignored);
    }
    bool endEqual = true;
    bool itemEndParsed = true;
    bool eventEndChanged = false;
    bool itemEndChanged = false;
    if (hasEnd) {
        endEqual = EndDatesEqual(end.event, end.item, ignored, itemEndParsed);
        eventEndChanged = !EndDatesEqual(end.event, end.synced, ignored, ignored);
        itemEndChanged = !end.item.empty() && !EndDatesEqual(end.item, end.synced, ignored, ignored);
        // A date alone and the same date at midnight are one end written in two ways. With
        // "2024-05-01" in the item and "2024-05-01 00:00:00" in the link, the item counts as
        // unchanged and the event as changed, so this difference alone is not taken for an edit of
        // the item.
        if (endIsDateField && (end.item + " 00:00:00" == end.synced || end.item == end.synced + " 00:00:00")) {
            itemEndChanged = false;
            eventEndChanged = true;
        }
    }
    const bool eventChanged = eventStartChanged || eventEndChanged;
    const bool itemChanged = itemStartChanged || itemEndChanged;
    if (hasStart && hasEnd) {
        result.eventVal = eventChanged ? Marked(start.synced + " - " + end.synced, start.event + " - " + end.event)
                                       : start.event + " - " + end.event;
        result.itemVal = itemChanged ? Marked(start.synced + " - " + end.synced, start.item + " - " + end.item)
                                     : start.item + " - " + end.item;
    } else {
        const OVSyncFieldValues& one = hasStart ? start : end;
        result.eventVal = eventChanged ? Marked(one.synced, one.event) : one.event;
        result.itemVal = itemChanged ? Marked(one.synced, one.item) : one.item;
    }
    if (startEqual && endEqual) {
        // Both sides already agree, so the status stays unchanged and only the link is behind. It
        // takes the event's texts now, or the next comparison would start from an outdated value.
        if (eventChanged && link) {
            if (hasStart) {
                link->SetSyncValue(start.fieldId, start.event);
            }
            if (hasEnd) {
                link->SetSyncValue(end.fieldId, end.event);
            }
        }
    } else if (!itemStartParsed || !itemEndParsed) {
        // An item date that cannot be read cannot be given to the event, so the event wins. This
        // is decided before the conflict test, as there would be nothing to choose between.
        result.status = OVSyncStatusChangedEvent;
        result.resolution = OVSyncResolutionKeepEvent;
    } else if (!eventChanged) {
        if (itemChanged) {
            result.status = OVSyncStatusChangedItem;
            result.resolution = OVSyncResolutionKeepItem;
        }
    } else if (itemChanged) {
        // Both sides moved away from the synced dates and do not agree with each other, so the
        // user has to choose.
        result.status = OVSyncStatusConflict;
        result.resolution = OVSyncResolutionConflict;
    } else {
        result.status = OVSyncStatusChangedEvent;
        result.resolution = OVSyncResolutionKeepEvent;
    }
    return result;
}

// Compares exact texts with the synced value. Only two changes that differ from each other make a
// conflict.
OVSyncFieldState OVSyncManager::CompareTextValues(const OVSyncFieldValues& values, OVSyncLink* link)
{
    OVSyncFieldState result;
    if (values.kind == OVSyncFieldKindMultiLineText) {
        result.singleLine = false;
    }
    // Free text is marked up change by change; other kinds show the old and the new value whole,
    // as half a number or colour name would be hard to read.
    if (values.kind == OVSyncFieldKindTitle || values.kind == OVSyncFieldKindMultiLineText ||
        values.kind == OVSyncFieldKindText) {
        result.eventVal = MarkupTextChanges(values.synced, values.event);
        result.itemVal = MarkupTextChanges(values.synced, values.item);
    } else {
        result.eventVal = values.event == values.synced ? values.event : Marked(values.synced, values.event);
        result.itemVal = values.item == values.synced ? values.item : Marked(values.synced, values.item);
    }
    const bool eventChanged = values.event != values.synced;
    const bool itemChanged = values.item != values.synced;
    if (eventChanged && itemChanged) {
        if (values.event != values.item) {
            result.status = OVSyncStatusConflict;
            result.resolution = OVSyncResolutionConflict;
        } else if (link) {
            // Example: synced "Draft", event and item both "Final". Nothing needs to be carried
            // over, so the link takes "Final" and the status stays unchanged.
            link->SetSyncValue(values.fieldId, values.event);
        }
    } else if (eventChanged) {
        result.status = OVSyncStatusChangedEvent;
        result.resolution = OVSyncResolutionKeepEvent;
    } else if (itemChanged) {
        result.status = OVSyncStatusChangedItem;
        result.resolution = OVSyncResolutionKeepItem;
    }
    return result;
}

// Gives the event's value as text in the form the project field uses, so that it can be set
// against the item's value directly. Comparisons pass the field's length limit; transfers pass -1,
// and any limit of zero or below means no cut.
std::string OVSyncManager::GetEventValueText(const OVEvent* event, const std::string& key, int32_t fieldType,
                                             bool hasTime, int32_t maxLength) const
{
    if (!event || !timeline) {
        return std::string();
    }
    OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    // A range key such as "Start_" and a Guid gives two parts; the other kinds of key are
    // recognised before the parts are used.
    const std::vector<std::string> parts = SplitString(key, "_", false);
    std::string text;
    if (EqualsIgnoreCase(key, "title")) {
        text = event->GetTitle();
    } else if (EqualsIgnoreCase(key, "color")) {
        text = event->GetColor() ? event->GetColor()->GetName() : std::string();
    } else if (EqualsIgnoreCase(key, "tags")) {
        text = JoinStrings(event->GetTags(), "\n");
    } else if (OVProperty* property = FindProperty(metaTemplate, key)) {
        if (OVValue* value = event->GetValue(property->GetId())) {
            text = value->GetDisplayValue().GetValue();
        } else if (fieldType == 2) {
            // Field type 2 is a checkbox, which has no empty state, so an event without a value
            // reads as "No".
            text = "No";
        }
    } else if (OVRole* role = FindRole(metaTemplate, key)) {
        std::vector<std::string> names;
        for (OVRelationship* relationship : event->GetRelationshipsWithRole(role)) {
            if (relationship->GetEntity()) {
                names.push_back(relationship->GetEntity()->GetName());
            }
        }
        // One name per line, the form that SplitLines takes apart again when lists are compared,
        // merged or written back.
        text = JoinStrings(names, "\n");
    } else if (parts.size() == 2 && metaTemplate) {
        const Guid rangeId = KeyGuid(parts[1]);
        OVRangeProperty* range = rangeId.IsNull() ? nullptr : metaTemplate->GetRangeProperty(rangeId);
        OVRangeValue* value = range ? event->GetRangeValue(range->GetId()) : nullptr;
        if (value) {
            const std::string pattern = hasTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d";
            const bool end = EqualsIgnoreCase(parts[0], "End");
            // A date field needs the fixed form, such as "2024-05-01", with the time added only if
            // the field has one. Any other field gets the range's own way of writing dates, which
            // may not be a calendar date at all.
            if (fieldType == 1) {
                text = end ? range->FormatEndWithPattern(*value, pattern)
                           : range->FormatPositionWithPattern(*value->GetPosition(), pattern);
            } else {
                text = end ? range->FormatEnd(*value) : range->FormatPosition(*value->GetPosition());
            }
        }
    }
    text = TrimCopy(text, kBlanks);
    // Cut after trimming, so that leading blanks do not use up the allowed length.
    if (maxLength > 0) {
        text = CutToWholeCharacters(text, static_cast<size_t>(maxLength));
    }
    return text;
}

std::string OVSyncManager::GetTimelineKeyTitle(const std::string& key) const
{
    if (EqualsIgnoreCase(key, "title")) {
        return "Title";
    }
    if (EqualsIgnoreCase(key, "color")) {
        return "Color";
    }
    if (EqualsIgnoreCase(key, "tags")) {
        return "Tags";
    }
    OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (OVProperty* property = FindProperty(metaTemplate, key)) {
        return property->GetName();
    }
    if (OVRole* role = FindRole(metaTemplate, key)) {
        return role->GetName();
    }
    const std::vector<std::string> parts = SplitString(key, "_", false);
    // The prefix is taken as the key spells it: "Start_" and the Guid of a range called "Date"
    // gives "Start Date". A key that names nothing known gives an empty title.
    if (parts.size() == 2 && metaTemplate) {
        const Guid rangeId = KeyGuid(parts[1]);
        if (OVRangeProperty* range = rangeId.IsNull() ? nullptr : metaTemplate->GetRangeProperty(rangeId)) {
            return parts[0] + " " + range->GetName();
        }
    }
    return std::string();
}

// Takes any id that the project can resolve to an item id. A link that is returned also proves
// that project and sync data exist, and callers rely on that without testing again.
OVSyncLink* OVSyncManager::FindLinkForItem(const std::string& itemId) const
{
    if (!syncData || !project) {
        return nullptr;
    }
    return syncData->FindLinkByItemId(project->ResolveItemId(itemId));
}

// Writes every mapped event value to the item and the link, whatever the field resolutions say,
// including empty values.
void OVSyncManager::KeepTimelineValues(const std::string& itemId)
{
    OVSyncLink* link = FindLinkForItem(itemId);
    if (!link) {
        return;
    }
    OVSyncItem* item = project->FindItem(link->GetItemId());
    OVEvent* event = timeline ? timeline->GetEvent(link->GetEventId()) : nullptr;
    if (!item || !event) {
        return;
    }
    const std::string linkedItemId = link->GetItemId();
    // Loops over a copy of the field map, so a rebuild caused by one of the writes cannot disturb
    // the loop.
    for (const auto& [fieldId, key] : FieldMap(fieldMap)) {
        const std::string text =
            GetEventValueText(event, key, project->FieldType(fieldId), project->DateFieldHasTime(fieldId), -1);
        SetItemValue(item, fieldId, text);
        // The link is looked up again for each field, because writing to the item may have changed
        // the set of links.
        if (OVSyncLink* current = FindLinkForItem(linkedItemId)) {
            SetLinkValue(current, fieldId, text);
        }
    }
    // Told once after the last field, so the project sees the finished item and not each step. The
    // status is computed afterwards from the values now stored.
    project->ItemChanged(item);
    UpdateLinkStatus(FindLinkForItem(linkedItemId));
    MarkBinderChanged();
}

// The counterpart of KeepTimelineValues, with two differences: empty item values are passed over,
// and the event's answer is read back after each write because it may not take a text as given.
void OVSyncManager::KeepProjectValues(const std::string& itemId)
{
    OVSyncLink* link = FindLinkForItem(itemId);
    if (!link) {
        return;
    }
    OVSyncItem* item = project->FindItem(link->GetItemId());
    const Guid eventId = link->GetEventId();
    OVEvent* event = timeline ? timeline->GetEvent(eventId) : nullptr;
    if (!item || !event) {
        return;
    }
    const std::string linkedItemId = link->GetItemId();
    const std::string endKey = EndKey();
    std::string endFieldId;
    bool hasEnd = false;
    for (const auto& [fieldId, key] : FieldMap(fieldMap)) {
        if (SameKey(key, endKey)) {
            hasEnd = true;
            endFieldId = fieldId;
            continue;
        }
        const std::string value = item->GetProperty(fieldId);
        // An empty item field never clears the event's value.
        if (value.empty()) {
            continue;
        }
        const int32_t type = project->FieldType(fieldId);
        const bool hasTime = project->DateFieldHasTime(fieldId);
        // Fetched again for each field, as the previous write may have replaced or removed the
        // event. If the event or the link is gone, the rest is given up.
        event = timeline->GetEvent(eventId);
        const std::string text = GetEventValueText(event, key, type, hasTime, -1);
        OVSyncLink* current = FindLinkForItem(linkedItemId);
        if (!event || !current) {
            return;
        }
        // The event already has this value, so it is not edited and no needless event change is
        // recorded; only a link that is behind is corrected.
        if (value == text) {
            if (current->GetSyncValue(fieldId) != value) {
                SetLinkValue(current, fieldId, value);
            }
            continue;
        }
        SetEventValueFromText(event, key, value);
        // Reads back what the event made of the text. If "7.50" comes back as "7.5", the item and
        // the link take "7.5" as well; otherwise the next comparison would find a change that
        // nobody made.
        const std::string accepted = GetEventValueText(timeline->GetEvent(eventId), key, type, hasTime, -1);
        if (accepted != value) {
            SetItemValue(item, fieldId, accepted);
        }
        if (OVSyncLink* after = FindLinkForItem(linkedItemId)) {
            SetLinkValue(after, fieldId, accepted);
        }
    }
    // The end goes last, so that a new end is never set before the new start.
    if (hasEnd) {
        const std::string value = item->GetProperty(endFieldId);
        // Looked up, and its text read, only after the start has been written, since that edit may
        // have altered the event's end too.
        event = timeline->GetEvent(eventId);
        OVSyncLink* current = FindLinkForItem(linkedItemId);
        if (!value.empty() && event && current) {
            const std::string text = GetEventValueText(event, endKey, project->FieldType(endFieldId),
                                                       project->DateFieldHasTime(endFieldId), -1);
            if (value == text) {
                if (current->GetSyncValue(endFieldId) != value) {
                    SetLinkValue(current, endFieldId, value);
                }
            } else {
                SetEventValueFromText(event, endKey, value);
                if (OVSyncLink* after = FindLinkForItem(linkedItemId)) {
                    SetLinkValue(after, endFieldId, value);
                }
            }
        }
    }
    project->ItemChanged(item);
    UpdateLinkStatus(FindLinkForItem(linkedItemId));
    MarkBinderChanged();
}

// Stores the user's choice for one field and moves no values; that happens when the item is next
// updated.
void OVSyncManager::ChooseResolution(const std::string& itemId, const std::string& fieldKey,
                                     const std::string& resolutionName)
{
    const OVSyncResolution resolution = ParseResolution(resolutionName);
    if (!project) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    OVSyncItem* item = project->FindItem(id);
    if (!item || !FindLinkForItem(id)) {
        return;
    }
    OVSyncItemState& state = item->GetState();
    // The exact key is tried first, then SameKey, so that a key differing only in case or in the
    // spelling of its Guid still finds its entry.
    auto entry = state.fields.find(fieldKey);
    if (entry == state.fields.end()) {
        entry = std::find_if(state.fields.begin(), state.fields.end(),
                             [&fieldKey](const auto& candidate) { return SameKey(candidate.first, fieldKey); });
    }
    const OVSyncResolution previous =
        entry == state.fields.end() ? OVSyncResolutionUnchanged : entry->second.resolution;
    const std::string key = entry == state.fields.end() ? fieldKey : entry->first;
    // The earlier resolution is kept by name, because Undo comes back through this same method. A
    // field that had no entry goes back to unchanged.
    RecordUndo("Choose Sync Option", [id, key, previous](OVSyncManager& manager) {
        manager.ChooseResolution(id, key, ResolutionName(previous));
    });
    // Creates the entry when the field had none.
    OVSyncFieldState& field = state.fields[key];
    field.resolution = resolution;
    // Marks the field as changed whichever side was chosen; the resolution, not this status, says
    // which value the transfer takes.
    field.status = OVSyncStatusChangedBoth;
    // The item stays in conflict until its last conflicting field has been decided. With two
    // conflicts, the first choice leaves it in conflict, and UpdateLinks still moves nothing for
    // it.
    const bool conflict = std::any_of(state.fields.begin(), state.fields.end(), [](const auto& candidate) {
        return candidate.second.resolution == OVSyncResolutionConflict;
    });
    state.status = conflict ? OVSyncStatusConflict : OVSyncStatusChangedBoth;
    MarkBinderChanged();
}

Color OVSyncManager::GetNamedColorValue(const std::string& colorName) const
{
    OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    OVNamedColor* named = metaTemplate ? metaTemplate->GetColorByName(colorName) : nullptr;
    if (!named) {
        // An opaque mid grey when the template has no such colour, or when there is no template.
        return Color(0.5f, 0.5f, 0.5f, 1.0f);
    }
    return Color(named->GetColor());
}

// ---- Value transfer ----

std::string OVSyncManager::MergeLists(const std::string& synced, const std::string& item, const std::string& event)
{
    // Starts from the synced list, adds what either side added and removes what either side
    // removed. Example: synced a, b; item a, b, c; event b, d. The event adds d and drops a, the
    // item adds c, and the result is b, d, c.
    const std::vector<std::string> s = SplitLines(synced);
    const std::vector<std::string> i = SplitLines(item);
    const std::vector<std::string> e = SplitLines(event);
    // Works on a copy and removes one equal line for each line given, so what is left are the
    // lines the other list does not account for.
    auto without = [](std::vector<std::string> from, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            RemoveFirstEqual(from, line);
        }
        return from;
    };
    const std::vector<std::string> eventAdded = without(e, s);
    const std::vector<std::string> itemAdded = without(i, s);
    const std::vector<std::string> eventRemoved = without(s, e);
    const std::vector<std::string> itemRemoved = without(s, i);
    std::vector<std::string> result = s;
    for (const std::string& line : eventAdded) {
        // A line added on both sides enters once. Lines from the event come before those from the
        // item.
        if (!ContainsEqual(result, line)) {
            result.push_back(line);
        }
    }
    for (const std::string& line : itemAdded) {
        if (!ContainsEqual(result, line)) {
            result.push_back(line);
        }
    }
    for (const std::string& line : eventRemoved) {
        RemoveFirstEqual(result, line);
    }
    // A line that stood once and was dropped by both sides is already gone here; RemoveFirstEqual
    // then finds nothing and changes nothing.
    for (const std::string& line : itemRemoved) {
        RemoveFirstEqual(result, line);
    }
    return JoinStrings(result, "\n");
}

// Carries out the resolutions stored in the item's state. Fields in conflict or unchanged are left
// alone, apart from dates that cannot be read. After a field has moved, the link holds the value
// both sides were given, which makes the next comparison come out unchanged.
void OVSyncManager::TransferValues(OVEvent* event, OVSyncItem* item, OVSyncLink* link)
{
    if (!event || !item || !link || !project || !timeline) {
        return;
    }
    // Event setters may rebuild what they touch: the pair is looked up again by id at each step.
    const Guid eventId = event->GetId();
    const std::string itemId = link->GetItemId();
    auto currentEvent = [this, &eventId]() { return timeline->GetEvent(eventId); };
    auto currentLink = [this, &itemId]() { return FindLinkForItem(itemId); };
    // What is known of one date field, gathered in the loop and acted on after it.
    struct DateField {
        bool mapped = false;
        std::string fieldId;
        std::string key;
        std::string itemValue;
        std::string eventValue;
    };
    DateField start;
    DateField end;
    const std::string startKey = StartKey();
    const std::string endKey = EndKey();
    for (const auto& [fieldId, key] : FieldMap(fieldMap)) {
        OVEvent* now = currentEvent();
        // If a write has removed the event or the link, the transfer stops here with the remaining
        // fields untouched.
        if (!now || !currentLink()) {
            return;
        }
        const int32_t type = project->FieldType(fieldId);
        const bool hasTime = project->DateFieldHasTime(fieldId);
        const std::string itemValue = item->GetProperty(fieldId);
        const std::string eventValue = GetEventValueText(now, key, type, hasTime, -1);
        const std::string syncedValue = currentLink()->GetSyncValue(fieldId);
        if (SameKey(key, startKey)) {
            start = {true, fieldId, key, itemValue, eventValue};
            continue;
        }
        if (SameKey(key, endKey)) {
            end = {true, fieldId, key, itemValue, eventValue};
            continue;
        }
        const auto& fields = item->GetState().fields;
        auto entry = fields.find(key);
        const OVSyncResolution resolution =
            entry == fields.end() ? OVSyncResolutionUnchanged : entry->second.resolution;
        const OVSyncFieldKind kind = GetFieldKind(key);
        // Merging applies to list kinds only. The same merged text goes to the event, the link and
        // the item, so all three start level again.
        if (resolution == OVSyncResolutionMerged &&
            (kind == OVSyncFieldKindTags || kind == OVSyncFieldKindMultiEntity)) {
            const std::string merged = MergeLists(syncedValue, itemValue, eventValue);
            SetEventValueFromText(now, key, merged);
            if (OVSyncLink* current = currentLink()) {
                SetLinkValue(current, fieldId, merged);
            }
            SetItemValue(item, fieldId, merged);
        } else if (resolution == OVSyncResolutionKeepEvent) {
            SetItemValue(item, fieldId, eventValue);
            if (OVSyncLink* current = currentLink()) {
                SetLinkValue(current, fieldId, eventValue);
            }
        } else if (resolution == OVSyncResolutionKeepItem) {
            SetEventValueFromText(now, key, itemValue);
            // As in KeepProjectValues, the event may store the text differently, so the accepted
            // form is what the item and the link receive.
            const std::string accepted = GetEventValueText(currentEvent(), key, type, hasTime, -1);
            if (accepted != itemValue) {
                SetItemValue(item, fieldId, accepted);
            }
            if (OVSyncLink* current = currentLink()) {
                SetLinkValue(current, fieldId, accepted);
            }
        }
    }
    if (start.mapped || end.mapped) {
        OVRangeProperty* range = DefaultRange();
        const auto& fields = item->GetState().fields;
        // One entry under the Guid of the range covers both dates, the same one that
        // UpdateLinkStatus and InitialLinkStatus write.
        auto entry = fields.find(range ? range->GetId().ToString() : std::string());
        const OVSyncResolution resolution =
            entry == fields.end() ? OVSyncResolutionUnchanged : entry->second.resolution;
        bool itemDatesOk = true;
        bool parsed = false;
        bool ignored = false;
        if (start.mapped) {
            // The text is compared with itself only for the parse flag; the result of the
            // comparison is not used.
            StartDatesEqual(start.itemValue, start.itemValue, parsed, ignored);
            itemDatesOk = itemDatesOk && parsed;
        }
        if (end.mapped) {
            EndDatesEqual(end.itemValue, end.itemValue, parsed, ignored);
            itemDatesOk = itemDatesOk && parsed;
        }
        // Start before end, so that a new end is never set against the old start.
        for (DateField* field : {&start, &end}) {
            if (!field->mapped) {
                continue;
            }
            // If one mapped item date cannot be read, both dates come from the event, whatever was
            // chosen. Example: start "2024-05-01" and end "soon" means that the item's start is
            // replaced as well.
            if (!itemDatesOk || resolution == OVSyncResolutionKeepEvent) {
                SetItemValue(item, field->fieldId, field->eventValue);
                if (OVSyncLink* current = currentLink()) {
                    SetLinkValue(current, field->fieldId, field->eventValue);
                }
            } else if (resolution == OVSyncResolutionKeepItem) {
                if (OVEvent* now = currentEvent()) {
                    SetEventValueFromText(now, field->key, field->itemValue);
                }
                if (OVSyncLink* current = currentLink()) {
                    SetLinkValue(current, field->fieldId, field->itemValue);
                }
            }
        }
    }
    project->ItemChanged(item);
}

// Changes the event only through the document's commands, which take ids as text. The kind of key
// is found in the same manner as in GetEventValueText, so each text read there can be written back
// here.
void OVSyncManager::SetEventValueFromText(OVEvent* event, const std::string& key, const std::string& text)
{
    if (!event || !document || !timeline) {
        return;
    }
    OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    const std::string ids = event->GetId().ToString();
    const std::vector<std::string> parts = SplitString(key, "_", false);
    if (EqualsIgnoreCase(key, "title")) {
        document->SetSelectedEventsTitle(ids, text);
    } else if (EqualsIgnoreCase(key, "color")) {
        // A label of the project may have no colour of that name in the timeline. One is added
        // first, using the palette colour nearest to the label's own, so that the name can then be
        // assigned.
        if (metaTemplate && !metaTemplate->GetColorByName(text) && project) {
            const Color rgba = project->ColorForLabelName(text);
            timeline->AddNamedColor(text, rgba.GetNearestPaletteName());
        }
        document->SetSelectedEventsColor(ids, text);
    } else if (EqualsIgnoreCase(key, "tags")) {
        document->SetSelectedEventsTags(ids, SplitLines(text));
    } else if (OVRole* role = FindRole(metaTemplate, key)) {
        const Guid eventId = event->GetId();
        const Guid roleId = role->GetId();
        const std::vector<std::string> names = SplitLines(text);
        // Names and ids are copied before anything is removed, because RemoveRelationship changes
        // the event's relationships while the loops below still need them.
        std::vector<std::pair<std::string, Guid>> related;
        for (OVRelationship* relationship : event->GetRelationshipsWithRole(role)) {
            if (relationship->GetEntity()) {
                related.emplace_back(relationship->GetEntity()->GetName(), relationship->GetEntity()->GetId());
            }
        }
        for (const auto& [name, entityId] : related) {
            // An entity that the text no longer names loses its relationships with the event.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                document->RemoveRelationship(ids, entityId.ToString());
            }
        }
        for (const std::string& name : names) {
            const bool present = std::any_of(related.begin(), related.end(),
                                             [&name](const auto& candidate) { return candidate.first == name; });
            if (present) {
                continue;
            }
            // The role may have gone with an edit made on the way: look it up again.
            OVRole* currentRole = metaTemplate->GetRoleById(roleId);
            if (!currentRole || !currentRole->GetType()) {
                return;
            }
            // Searched by name before one is made, so an entity that exists is reused and not
            // doubled.
            OVEntity* entity = timeline->FindEntityByName(name);
            if (!entity) {
                document->AddEntity(name, currentRole->GetType()->GetId().ToString(), false, std::string(),
                                    std::string(), std::string(), true, std::string());
                // AddEntity returns nothing, so the new entity is fetched by name; it may still be
                // missing, which the next test allows for.
                entity = timeline->FindEntityByName(name);
            }
            // If the name belongs to an entity of another type than the role asks for, it is not
            // related and no second entity of that name is made.
            if (entity && entity->GetEntityType() == currentRole->GetType() && timeline->GetEvent(eventId)) {
                document->AddRelationship(ids, entity->GetId().ToString(), roleId.ToString(), 1.0);
            }
        }
    } else if (OVProperty* property = FindProperty(metaTemplate, key)) {
        document->SetSelectedEventsPropertyValue(ids, text, property->GetId().ToString());
    } else if (parts.size() >= 2 && metaTemplate) {
        const Guid rangeId = KeyGuid(parts[1]);
        if (OVRangeProperty* range = rangeId.IsNull() ? nullptr : metaTemplate->GetRangeProperty(rangeId)) {
            if (EqualsIgnoreCase(parts[0], "End")) {
                document->SetSelectedEventsRangeEnd(ids, text, range->GetId().ToString());
            } else {
                document->SetSelectedEventsRangeStart(ids, text, range->GetId().ToString());
            }
        }
    }
}

// Every write to an item made by the manager goes through here so that it can be undone. The undo
// step calls this method again and so records its own opposite.
void OVSyncManager::SetItemValue(OVSyncItem* item, const std::string& fieldId, const std::string& value)
{
    if (!item || !project) {
        return;
    }
    const std::string id = item->GetId();
    const std::string previous = item->GetProperty(fieldId);
    RecordUndo("Sync Value: " + fieldId, [id, fieldId, previous](OVSyncManager& manager) {
        if (OVSyncItem* found = manager.project ? manager.project->FindItem(id) : nullptr) {
            manager.SetItemValue(found, fieldId, previous);
        }
        // Statuses are not computed for each undone value; the flag leaves that to the next
        // RefreshIfNeeded.
        manager.needsRefresh = true;
    });
    project->SetItemProperty(item, fieldId, value);
}

// The undoable way to change a synced value. Comparisons that only bring a link up to date call
// SetSyncValue directly, so looking at statuses adds nothing to the undo list.
void OVSyncManager::SetLinkValue(OVSyncLink* link, const std::string& fieldId, const std::string& value)
{
    if (!link || !project) {
        return;
    }
    const std::string id = link->GetItemId();
    const std::string previous = link->GetSyncValue(fieldId);
    // A field never synced before has no value, which Undo restores rather than an empty one.
    const bool stored = link->GetSyncValues().count(fieldId) > 0;
    RecordUndo("Link Value: " + fieldId, [id, fieldId, previous, stored](OVSyncManager& manager) {
        if (OVSyncLink* found = manager.FindLinkForItem(id)) {
            // The value is set back first, which records the opposite step, and only then is the
            // entry removed if there was none before. `found` is the link just looked up, so both
            // act on the same one.
            manager.SetLinkValue(found, fieldId, previous);
            if (!stored) {
                found->RemoveSyncValue(fieldId);
            }
        }
        manager.needsRefresh = true;
    });
    link->SetSyncValue(fieldId, value);
}

void OVSyncManager::UpdateAll()
{
    if (syncData) {
        UpdateLinks(syncData->GetLinks());
    }
}

// Ids without a link are skipped, so a selection may mix linked and unlinked items.
void OVSyncManager::UpdateItems(const std::vector<std::string>& itemIds)
{
    if (!syncData || !project) {
        return;
    }
    std::vector<OVSyncLink*> links;
    for (const std::string& id : itemIds) {
        if (OVSyncLink* link = FindLinkForItem(id)) {
            links.push_back(link);
        }
    }
    UpdateLinks(links);
}

// Acts on the statuses as they stand in the item states and does not compare first, so they must
// be up to date when it is called. What a pair needs follows from its status: transfer, unlink or
// a fresh comparison.
void OVSyncManager::UpdateLinks(const std::vector<OVSyncLink*>& links)
{
    if (!syncData || !project) {
        return;
    }
    // Each step may remove links: the pairs are kept by id and their links looked up again.
    std::vector<std::pair<std::string, Guid>> pairs;
    for (OVSyncLink* link : links) {
        pairs.emplace_back(link->GetItemId(), link->GetEventId());
    }
    for (const auto& [itemId, eventId] : pairs) {
        OVSyncLink* link = syncData ? syncData->FindLinkByItemId(itemId) : nullptr;
        // The item may have been unlinked or joined to another event by an earlier step; the
        // stored pair then no longer applies.
        if (!link || link->GetEventId() != eventId) {
            continue;
        }
        OVSyncItem* item = project->FindItem(itemId);
        OVEvent* event = timeline ? timeline->GetEvent(eventId) : nullptr;
        if (!item || !event) {
            // Through Unlink, so that Undo brings the link back with the event or item.
            Unlink(link);
            continue;
        }
        const OVSyncStatus status = item->GetState().status;
        // Only these three statuses move values. An item in conflict is held back as a whole,
        // including those of its fields that have no conflict themselves.
        if (status == OVSyncStatusChangedEvent || status == OVSyncStatusChangedItem ||
            status == OVSyncStatusChangedBoth) {
            TransferValues(event, item, link);
            MarkBinderChanged();
            // Compares again after the transfer, using a link looked up anew, so the item shows
            // its new state at once.
            UpdateLinkStatus(syncData->FindLinkByItemId(itemId));
        } else if (status == OVSyncStatusEventDeleted) {
            // The unlink computes the item's status; the link is gone afterwards.
            UnlinkItem(itemId);
            MarkBinderChanged();
        } else {
            // Unchanged and conflicting pairs land here: no values are carried over, but the
            // comparison may find that either side has moved since.
            UpdateLinkStatus(link);
        }
    }
    // Marked at the end too, so the binder is brought up to date even when no pair needed a
    // transfer.
    MarkBinderChanged();
}
