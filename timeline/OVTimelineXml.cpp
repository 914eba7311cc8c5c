// The version-2 XML timeline (".orvel2"): its writer and its reader.

#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/OVDocumentError.h"
#include "foundation/PathExistenceScope.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVBookmark.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVFilter.h"
#include "template/TemplateReading.h"
#include "timeline/OVTimeline.h"

namespace {

// Stamped into FileVersion on each save and also the highest number the reader accepts: a file
// marked 2 or lower is read, one marked 3 is refused. Raising it makes builds that still hold the
// old value turn the new files away.
constexpr int32_t kXmlFileVersion = 2;
constexpr int32_t kNewerVersionCode = 20;
const char* const kNewerVersionMessage =
    "This file was created with a newer version of Orvel Timeline. Please update to the latest version.";
const char* const kMissingTemplate = "OVTimeline missing MetaTemplate element";
const char* const kInvalidTemplate = "OVTimeline contains invalid MetaTemplate element";
const char* const kMissingEntities = "OVTimeline missing entities element";
const char* const kMissingEvents = "OVTimeline missing events element";

// Appends the object's element under `group`, renamed so the class writers' own root names
// never reach the file.
void AppendRenamed(XmlElement& group, std::unique_ptr<XmlElement> element, const char* name)
{
    // A null element adds nothing, so the group ends up one child short rather than holding an
    // empty one.
    if (element) {
        element->SetName(name);
        group.AddChild(std::move(element));
    }
}

}  // namespace

// Groups are written even when their collection is empty, because the reader refuses a file
// without MetaTemplate, Entities or Events, while an empty Entities or Events group just gives an
// empty list. The order of groups here is free: FromXml finds each by name and follows its own
// order.
std::unique_ptr<XmlElement> OVTimeline::ToXml(const std::string& documentPath) const
{
    // Every link asks whether its file exists: once per distinct file for the whole save.
    PathExistenceScope existence;
    std::unique_ptr<XmlElement> root = XmlElement::Create("Timeline");
    root->AddAttribute("FileVersion", std::to_string(kXmlFileVersion));

    if (metaTemplate) {
        AppendRenamed(*root, metaTemplate->ToXml(documentPath), "MetaTemplate");
    } else {
        // Keeps the element present, so the reader gets past its missing-element check and
        // OVTemplate::FromXml decides what to make of an empty one.
        root->AddChild("MetaTemplate");
    }
    XmlElement* eventGroup = root->AddChild("Events");
    for (const auto& [id, event] : events.items) {
        AppendRenamed(*eventGroup, event->ToXml(documentPath), "Event");
    }
    XmlElement* entityGroup = root->AddChild("Entities");
    for (const auto& [id, entity] : entities.items) {
        AppendRenamed(*entityGroup, entity->ToXml(documentPath), "Entity");
    }
    XmlElement* dependencyGroup = root->AddChild("EventDependencies");
    for (const OVEventDependency* dependency : eventDependencies.items) {
        AppendRenamed(*dependencyGroup, dependency->ToXml(documentPath), "EventDependency");
    }
    XmlElement* tagGroup = root->AddChild("Tags");
    for (const std::string& tag : tags) {
        tagGroup->AddChild("Tag", tag);
    }
    XmlElement* bookmarkGroup = root->AddChild("Bookmarks");
    for (const auto& [id, bookmark] : bookmarks.items) {
        AppendRenamed(*bookmarkGroup, bookmark->ToXml(documentPath), "Bookmark");
    }
    // The one optional child of the root. With no element in the file, the reader leaves
    // currentFilter untouched.
    if (currentFilter) {
        AppendRenamed(*root, currentFilter->ToXml(documentPath), "CurrentFilter");
    }
    XmlElement* filterGroup = root->AddChild("SavedFilters");
    // The map key is not written by this loop; on reading, the filters go to SetSavedFilters as a
    // plain list without names beside them.
    for (const auto& [name, filter] : savedFilters.items) {
        AppendRenamed(*filterGroup, filter->ToXml(documentPath), "Filter");
    }
    XmlElement* syncGroup = root->AddChild("SyncData");
    // The key is left out here too, as the reader takes it again from GetUniqueId.
    for (const auto& [key, syncData] : syncDataByProject) {
        AppendRenamed(*syncGroup, syncData->ToXml(), "Project");
    }
    uiState.WriteToElement(*root->AddChild("UIState"));
    return root;
}

std::unique_ptr<XmlDocument> OVTimeline::ToXmlDocument(const std::string& documentPath) const
{
    return std::make_unique<XmlDocument>(ToXml(documentPath));
}

std::unique_ptr<OVTimeline> OVTimeline::FromXmlDocument(const XmlDocument& document, const std::string& documentPath,
                                                        const std::string& workingFolder, OVDocumentError& error)
{
    const XmlElement* root = document.GetRoot();
    // A document without a root is reported with the same code and message as a root without a
    // template.
    if (!root) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kMissingTemplate);
        return nullptr;
    }
    return FromXml(*root, documentPath, workingFolder, error);
}

// Reads in order of need: template, entities, tags, events, then what refers to events. Each class
// reader gets the timeline as built so far, so moving a block changes what is there for the
// readers after it. A null return means failure, and the half-built timeline is destroyed with its
// pointer. Test the result, not error, since a dependency or filter that cannot be read is skipped
// after its reader was handed the same error object.
std::unique_ptr<OVTimeline> OVTimeline::FromXml(const XmlElement& element, const std::string& documentPath,
                                                const std::string& workingFolder, OVDocumentError& error)
{
    // Opening never moves an event: the joins of parents, dependencies and values below do not
    // react, as the file holds the places and calculated values its last edit left.
    OVEvent::ReactionSuspension suspension;
    auto timeline = std::make_unique<OVTimeline>();
    // Undo recording stays off until the last step below. The early returns need not restore it,
    // as they discard the timeline.
    timeline->recordUndo = false;

    // A file without the attribute counts as version 0, passes the check, and hands 0 to the class
    // readers.
    int32_t fileVersion = 0;
    if (const XmlAttribute* version = element.FindAttribute("FileVersion")) {
        fileVersion = version->GetInt();
        // Checked before any group is looked up, so a newer file with a different layout is
        // reported as newer and not as lacking an element.
        if (fileVersion > kXmlFileVersion) {
            TemplateReading::Fail(error, kNewerVersionCode, kNewerVersionMessage);
            return nullptr;
        }
    }

    const XmlElement* templateElement = element.FindChild("MetaTemplate");
    if (!templateElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kMissingTemplate);
        return nullptr;
    }
    std::unique_ptr<OVTemplate> metaTemplate =
        OVTemplate::FromXml(*templateElement, timeline.get(), fileVersion, error);
    if (!metaTemplate) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kInvalidTemplate);
        return nullptr;
    }
    // The fix-ups and every later edit need a range property and a colour, as for a new
    // timeline made from a template.
    if (!PrepareTimelineTemplate(*metaTemplate, error)) {
        return nullptr;
    }
    // Must come before entities and events are read, since their readers are given this timeline.
    timeline->SetMetaTemplate(std::shared_ptr<OVTemplate>(std::move(metaTemplate)));

    const XmlElement* entityGroup = element.FindChild("Entities");
    if (!entityGroup) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kMissingEntities);
        return nullptr;
    }
    std::vector<std::unique_ptr<OVEntity>> readEntities;
    for (const XmlElement* child : entityGroup->FindChildren("Entity")) {
        std::unique_ptr<OVEntity> entity = OVEntity::FromXml(*child, *timeline, fileVersion, error);
        if (!entity) {
            // Passes on the message already in error under the general XML code. One unreadable
            // entity fails the whole load.
            TemplateReading::Fail(error, TemplateReading::kXmlError, error.message);
            return nullptr;
        }
        readEntities.push_back(std::move(entity));
    }
    timeline->SetEntities(std::move(readEntities));

    std::vector<std::string> tagList;
    if (const XmlElement* tagGroup = element.FindChild("Tags")) {
        for (const XmlElement* tag : tagGroup->FindChildren("Tag")) {
            const std::string text = tag->GetText();
            // By a case-folded index rather than a walk over every tag kept so far.
            if (timeline->loadingTagIndex.emplace(ToLowerLocale(text), text).second) {
                tagList.push_back(text);
            }
        }
    }
    timeline->SetTags(tagList);

    const XmlElement* eventGroup = element.FindChild("Events");
    if (!eventGroup) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kMissingEvents);
        return nullptr;
    }
    std::vector<std::unique_ptr<OVEvent>> readEvents;
    for (const XmlElement* child : eventGroup->FindChildren("Event")) {
        // The only reader here that receives documentPath and workingFolder.
        std::unique_ptr<OVEvent> event =
            OVEvent::FromXml(*child, *timeline, documentPath, workingFolder, fileVersion, error);
        if (!event) {
            TemplateReading::Fail(error, TemplateReading::kXmlError, error.message);
            return nullptr;
        }
        readEvents.push_back(std::move(event));
    }
    // Both maps are kept until the last event is read, then emptied. Swapping with a temporary
    // also releases their buckets, which clear() need not do.
    std::unordered_map<std::string, std::string>().swap(timeline->loadingTagIndex);
    std::unordered_map<std::string, std::string>().swap(timeline->loadingTagSpellings);
    // Duplicates go while the events are still a plain list, before the timeline takes them over.
    DropDuplicateEvents(readEvents, error);
    timeline->SetEvents(std::move(readEvents));
    // Runs once the timeline holds all the events, so a child listed before its parent in the file
    // can still be joined to it.
    timeline->ResolveParents(error);

    // A dependency registers with its events as it is read; a rejected one is left out.
    std::vector<std::unique_ptr<OVEventDependency>> readDependencies;
    if (const XmlElement* dependencyGroup = element.FindChild("EventDependencies")) {
        for (const XmlElement* child : dependencyGroup->FindChildren("EventDependency")) {
            if (std::unique_ptr<OVEventDependency> dependency =
                    OVEventDependency::FromXml(*child, *timeline, fileVersion, error)) {
                readDependencies.push_back(std::move(dependency));
            }
        }
    }
    timeline->SetEventDependencies(std::move(readDependencies));

    std::vector<std::unique_ptr<OVBookmark>> readBookmarks;
    // The group may be missing, but an unreadable bookmark inside it fails the load, unlike a
    // dependency or a filter.
    if (const XmlElement* bookmarkGroup = element.FindChild("Bookmarks")) {
        for (const XmlElement* child : bookmarkGroup->FindChildren("Bookmark")) {
            std::unique_ptr<OVBookmark> bookmark = OVBookmark::FromXml(*child, *timeline, fileVersion, error);
            if (!bookmark) {
                TemplateReading::Fail(error, TemplateReading::kXmlError, error.message);
                return nullptr;
            }
            readBookmarks.push_back(std::move(bookmark));
        }
    }
    timeline->SetBookmarks(std::move(readBookmarks));

    if (const XmlElement* uiStateElement = element.FindChild("UIState")) {
        timeline->uiState.ReadFromElement(*uiStateElement);
    }

    if (const XmlElement* filterElement = element.FindChild("CurrentFilter")) {
        // A null result becomes an empty shared pointer, so the load continues with no current
        // filter.
        timeline->currentFilter =
            std::shared_ptr<OVFilter>(OVFilter::FromXml(*filterElement, timeline.get(), fileVersion, error));
    }
    std::vector<std::unique_ptr<OVFilter>> readFilters;
    if (const XmlElement* filterGroup = element.FindChild("SavedFilters")) {
        for (const XmlElement* child : filterGroup->FindChildren("Filter")) {
            if (std::unique_ptr<OVFilter> filter = OVFilter::FromXml(*child, timeline.get(), fileVersion, error)) {
                readFilters.push_back(std::move(filter));
            }
        }
    }
    timeline->SetSavedFilters(std::move(readFilters));

    if (const XmlElement* syncGroup = element.FindChild("SyncData")) {
        for (const XmlElement* child : syncGroup->FindChildren("Project")) {
            if (std::unique_ptr<OVSyncData> syncData = OVSyncData::FromXml(*child, *timeline, error)) {
                // Copied out before the move on the next line empties syncData. If two projects
                // share an id, the later one in the file replaces the earlier.
                const std::string key = syncData->GetUniqueId();
                timeline->syncDataByProject[key] = std::move(syncData);
            }
        }
    }

    // These closing passes need the entities, events and dependencies in place, and they run while
    // reactions are suspended and undo recording is off.
    timeline->UpdateFadedEvents();
    timeline->RenumberEntitySortOrders(&error);
    timeline->CollectTags();
    timeline->ObserveEntityEvents();
    // Comes last so that nothing done during loading runs with undo recording on.
    timeline->recordUndo = true;
    return timeline;
}
