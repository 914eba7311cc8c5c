/*
 * Stands in for a document in sync tests: it builds a timeline from template XML, attaches an undo
 * manager and then the sync manager, and passes edits on to the timeline with id texts turned into
 * Guids. Groups nest by groupDepth, and when the outermost one ends the sync manager refreshes and
 * runs its tasks. A failed construction leaves timeline and manager null and a text in error, so a
 * test has to look at error before it edits.
 */
#include "sync/tests/FakeSyncDocument.h"

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "sync/OVSyncManager.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"

FakeSyncDocument::FakeSyncDocument(const std::string& templateXml, std::string& error)
{
    OVDocumentError read;
    std::unique_ptr<XmlDocument> xml = XmlDocument::Parse(templateXml, read);
    if (xml)
        timeline = OVTimeline::CreateFromTemplateXml(*xml, read);
    if (!timeline) {
        error = read.message.empty() ? "the template made no timeline" : read.message;
        return;
    }
    undoManager.EnableRecording();
    // Attached after the template has been read, so building the timeline leaves nothing to undo.
    timeline->SetUndoManager(&undoManager);
    manager = std::make_unique<OVSyncManager>(this, timeline.get());
}

FakeSyncDocument::~FakeSyncDocument()
{
    // In the document's order: the project closes while the timeline it reads is still there.
    if (manager)
        manager->CloseProject();
    // The manager was given a plain pointer to the timeline, so CloseProject has to come before
    // this line, and the manager's destructor must not use the timeline.
    timeline.reset();
    manager.reset();
}

OVEvent* FakeSyncDocument::AddEvent(const std::string& title, const std::string& colorName, const std::string& parentId,
                                    bool makeStartAndEndChildren, const std::string& start, const std::string& duration,
                                    const std::string& relationships)
{
    EventGroup group(*this);
    Json::Value parsed;
    // Relationships must be JSON text; if it does not parse, no event is added and the result is
    // null.
    if (!timeline || !ParseJsonText(relationships, parsed))
        return nullptr;
    OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    return timeline->AddEvent(title, colorName, Guid(parentId), makeStartAndEndChildren, start, duration, parsed,
                              metaTemplate ? metaTemplate->GetRangePropertyByName("Date") : nullptr, true);
}

void FakeSyncDocument::SetSelectedEventsTitle(const std::string& ids, const std::string& title)
{
    EventGroup group(*this);
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->SetEventTitle(id, title);
}

void FakeSyncDocument::SetSelectedEventsColor(const std::string& ids, const std::string& colorName)
{
    EventGroup group(*this);
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->SetEventColor(id, colorName);
}

void FakeSyncDocument::SetSelectedEventsTags(const std::string& ids, const std::vector<std::string>& tags)
{
    EventGroup group(*this);
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->SetEventTags(id, tags);
}

void FakeSyncDocument::SetSelectedEventsPropertyValue(const std::string& ids, const std::string& value,
                                                      const std::string& propertyId)
{
    EventGroup group(*this);
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->SetEventValueFromText(id, Guid(propertyId), value);
}

void FakeSyncDocument::SetSelectedEventsRangeStart(const std::string& ids, const std::string& start,
                                                   const std::string& rangePropertyId)
{
    EventGroup group(*this);
    // An id that names no range property of the template leaves the events as they are.
    if (timeline->GetMetaTemplate()->GetRangeProperty(Guid(rangePropertyId)) == nullptr)
        return;
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->SetEventStartFromText(id, Guid(rangePropertyId), start);
}

void FakeSyncDocument::SetSelectedEventsRangeEnd(const std::string& ids, const std::string& end,
                                                 const std::string& rangePropertyId)
{
    EventGroup group(*this);
    if (timeline->GetMetaTemplate()->GetRangeProperty(Guid(rangePropertyId)) == nullptr)
        return;
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->SetEventEndFromText(id, Guid(rangePropertyId), end);
}

void FakeSyncDocument::AddRelationship(const std::string& ids, const std::string& entityId, const std::string& roleId,
                                       double percent)
{
    EventGroup group(*this);
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->AddRelationship(id, Guid(entityId), Guid(roleId), percent);
}

void FakeSyncDocument::RemoveRelationship(const std::string& ids, const std::string& entityId)
{
    EventGroup group(*this);
    for (const Guid& id : ParseGuidList(ids, ","))
        timeline->RemoveRelationship(id, Guid(entityId));
}

void FakeSyncDocument::AddEntity(const std::string& name, const std::string& entityTypeId, bool, const std::string&,
                                 const std::string&, const std::string&, bool, const std::string&)
{
    EventGroup group(*this);
    // The name alone decides: an entity of that name under another type also prevents a new one.
    // The unnamed parameters are ignored.
    if (timeline->FindEntityByName(name) == nullptr)
        timeline->CreateEntity(name, Guid(entityTypeId));
}

void FakeSyncDocument::ShowSyncError(const std::string& message, bool flag)
{
    // The flag is kept as a suffix, so one string shows both: "Lost" with true is stored as "Lost
    // 1".
    errors.push_back(message + (flag ? " 1" : " 0"));
}

void FakeSyncDocument::BeginEventGroup()
{
    // Tests the depth before raising it: with two nested calls the first sees 0 and begins the
    // undo group, the second sees 1 and just raises the depth.
    if (groupDepth++ == 0)
        undoManager.BeginGroup("Group");
}

void FakeSyncDocument::EndEventGroup()
{
    if (--groupDepth != 0)
        return;
    // By now the depth is 0, so a group begun while the manager works below is a new outermost one
    // with its own undo group, and its end comes through here again. This one therefore has to be
    // closed first.
    undoManager.EndGroup();
    if (manager) {
        manager->RefreshIfNeeded();
        manager->RunProjectTasks();
    }
}
