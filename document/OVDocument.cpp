/*
 * Runs an open document from construction to teardown, watches its template for changes and pushes
 * the results to the window. Once a timeline exists, InitAfterLoad builds the view model and the
 * sync manager on it and registers the listeners. Those listeners mostly just set
 * templateNeedsSend or bring the observed sets up to date; FlushPendingUpdates, run when an event
 * group ends, turns the collected marks into sends. The sends of that flush wait for the ready
 * flag, which is set at the end of construction. Teardown goes the other way: listeners leave
 * before the timeline they watch is destroyed.
 */
#include "document/OVDocument.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/LocalFileAllowList.h"
#include "foundation/OVPreferences.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "sync/OVSyncDocument.h"
#include "sync/OVSyncManager.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

const char* const kPreferredDateOrderKey = "PreferredDateOrder";
// The slash ends this text and starts the next one because both are joined to their neighbours
// without a separator.
const char* const kWorkingFoldersName = "OpenDocuments/";
const char* const kTimelineJsonName = "/timeline.json";

// Change codes each observed set is registered for, in registration order.
const std::vector<int32_t> kTemplateKinds = {OVTemplate_Auto::kColors, OVTemplate_Auto::kProperties,
                                             OVTemplate_Auto::kRangeProperties, OVTemplate_Auto::kTypes};
// A change code missing from one of these lists is not registered, so a change of that kind would
// not mark the template for sending through its listener.
const std::vector<int32_t> kPropertyKinds = {1, 2, 9};
const std::vector<int32_t> kDateRangeKinds = {1, 6, 7};
const std::vector<int32_t> kIntegerRangeKinds = {1, 6};
const std::vector<int32_t> kEntityTypeKinds = {1, 5, 4, 6};
const std::vector<int32_t> kRoleKinds = {1, 6, 8, 9};
const std::vector<int32_t> kColorKinds = {1, 2, 3};

// These overloads let UpdateObservedSet obtain the notifier of whichever object type it is
// instantiated with.
ChangeNotifier* NotifierOf(OVProperty* object)
{
    return object;
}
ChangeNotifier* NotifierOf(OVEntityType* object)
{
    return object;
}
ChangeNotifier* NotifierOf(OVRole* object)
{
    return object;
}
ChangeNotifier* NotifierOf(OVNamedColor* object)
{
    return object;
}
// Range properties are held through their interface; the concrete classes carry the notifier.
ChangeNotifier* NotifierOf(OVRangeProperty* object)
{
    // The cast yields null for a range property that is not a notifier; callers test for that and
    // skip the object.
    return dynamic_cast<ChangeNotifier*>(object);
}

void Register(ChangeNotifier* notifier, ChangeListener& listener, const std::vector<int32_t>& kinds)
{
    if (notifier == nullptr)
        return;
    for (int32_t kind : kinds)
        notifier->AddListener(&listener, kind);
}

// Removed = observed minus current, added = current minus observed; the listener leaves the
// removed objects before it joins the added ones.
template <class Object, class Kinds>
void UpdateObservedSet(std::set<Object*>& observed, const std::set<Object*>& current, Kinds listenerAndKinds)
{
    // set_difference needs both ranges sorted alike, which two sets of pointers are. With objects
    // 1 and 2 observed and 2 and 3 current, 1 loses the listener, 3 gains it and 2 keeps its
    // registration untouched, so it is not registered twice.
    std::vector<Object*> removed;
    std::vector<Object*> added;
    std::set_difference(observed.begin(), observed.end(), current.begin(), current.end(), std::back_inserter(removed));
    std::set_difference(current.begin(), current.end(), observed.begin(), observed.end(), std::back_inserter(added));
    for (Object* object : removed) {
        if (ChangeNotifier* notifier = NotifierOf(object))
            listenerAndKinds(object, notifier, false);
    }
    for (Object* object : added) {
        if (ChangeNotifier* notifier = NotifierOf(object))
            listenerAndKinds(object, notifier, true);
    }
    // Objects without a notifier are stored too, so the next pass does not count them as added
    // again.
    observed = current;
}

template <class Object>
std::set<Object*> ValuesOf(const std::map<Guid, Object*>& items)
{
    std::set<Object*> result;
    for (const auto& entry : items)
        result.insert(entry.second);
    return result;
}

}  // namespace

// ---- Listeners ----

void OVDocument::TemplateListener::DidChange(void*, int32_t kind)
{
    switch (kind) {
        // Roles hang on entity types, so a type that comes or goes brings or takes its roles; both
        // sets are compared again.
        case OVTemplate_Auto::kTypes:
            document.ObserveEntityTypes();
            document.ObserveRoles();
            break;
        case OVTemplate_Auto::kColors:
            document.ObserveColors();
            break;
        case OVTemplate_Auto::kProperties:
            document.ObserveProperties();
            break;
        case OVTemplate_Auto::kRangeProperties:
            document.ObserveRangeProperties();
            break;
        default:
            break;
    }
    // The template itself waits for the next flush, while the lane types and the change notice go
    // out at once.
    document.templateNeedsSend = true;
    document.SendLaneTypes();
    document.TemplateDidChange();
}

void OVDocument::TemplateListener::ObjectDestroyed(void*) {}

void OVDocument::PropertyListener::DidChange(void*, int32_t)
{
    document.templateNeedsSend = true;
}

void OVDocument::PropertyListener::ObjectDestroyed(void*) {}

void OVDocument::DateRangePropertyListener::DidChange(void*, int32_t)
{
    // The calendar behind the dates may have changed, so positions and event dates are worked out
    // again. The scroll position is refreshed for the range property now in view, which need not
    // be the one that changed. Integer ranges skip this and just mark the template.
    if (document.viewModel) {
        document.viewModel->RefreshScrollPosition(document.viewModel->GetRangeProperty());
        document.viewModel->RefreshAllEventDates();
    }
    document.templateNeedsSend = true;
}

void OVDocument::DateRangePropertyListener::ObjectDestroyed(void*) {}

void OVDocument::IntegerRangePropertyListener::DidChange(void*, int32_t)
{
    document.templateNeedsSend = true;
}

void OVDocument::IntegerRangePropertyListener::ObjectDestroyed(void*) {}

void OVDocument::EntityTypeListener::DidChange(void*, int32_t kind)
{
    // A changed role list means other role objects to listen to; other changes of the type leave
    // the observed roles as they are.
    if (kind == OVEntityType_Auto::kRoles)
        document.ObserveRoles();
    document.templateNeedsSend = true;
}

void OVDocument::EntityTypeListener::ObjectDestroyed(void*) {}

void OVDocument::RoleListener::DidChange(void*, int32_t)
{
    document.templateNeedsSend = true;
}

void OVDocument::RoleListener::ObjectDestroyed(void*) {}

void OVDocument::ColorListener::DidChange(void*, int32_t)
{
    document.templateNeedsSend = true;
}

void OVDocument::ColorListener::ObjectDestroyed(void*) {}

void OVDocument::PreferenceListener::DidChange(void*, const std::string&)
{
    // The preference is shared by the whole program, so it can change while this document has
    // nothing loaded yet.
    if (!document.timeline || !document.viewModel)
        return;
    // The group stays open until the function returns, so the refreshed dates and the mark set on
    // the last line are handled by the flush that follows.
    auto group = document.MakeEventGroup();
    document.viewModel->RefreshAllEventDates();
    document.SendTemplate();
    document.templateNeedsSend = true;
}

void OVDocument::PreferenceListener::ObjectDestroyed(void*) {}

// ---- Life cycle ----

OVDocument::OVDocument() : workingFolderId(Guid::NewGuid())
{
    BeginConstruction();
    FinishConstruction();
}

OVDocument::OVDocument(const std::string& path, OVDocumentError& error) : workingFolderId(Guid::NewGuid())
{
    BeginConstruction();
    // Opening sits between the two steps because it needs the working folder registered and must
    // finish before ready is set. A flush during the read then stops before its sends, which are
    // pure virtual here and have no derived implementation to reach while this constructor runs.
    Open(path, error);
    FinishConstruction();
}

void OVDocument::BeginConstruction()
{
    // GetWorkingDirectory uses the platform services without a test, so the test is made here.
    // Without them allowedFolder stays empty, which the destructor takes to mean there is no
    // folder to remove.
    if (gPlatformServices != nullptr) {
        // The page may load the document's attachments and images from here while it lives.
        allowedFolder = GetWorkingDirectory();
        localFiles->AddFolder(allowedFolder);
    }
}

void OVDocument::FinishConstruction()
{
    ready = true;
    // Registering last keeps a preference change from reaching a document that is still being
    // built.
    if (gPreferences != nullptr)
        gPreferences->AddListener(&preferenceListener, kPreferredDateOrderKey);
}

OVDocument::~OVDocument()
{
    // The job reads the working folder's files and writes the autosave pair: it ends before
    // either goes.
    EndAutosaveJob();
    // The listeners are members of this document and the observed objects belong to the timeline's
    // template, so they are separated while both still exist.
    StopObservingTemplate();
    if (syncManager)
        syncManager->CloseProject();
    // The view model holds a plain pointer to the timeline and observes it, so it must go first.
    viewModel.reset();
    timeline.reset();
    syncManager.reset();
    // A window closing after its document still holds the list: it serves nothing more.
    localFiles->Clear();
    if (gPreferences != nullptr)
        gPreferences->RemoveListener(&preferenceListener);
    if (gPlatformServices != nullptr) {
        if (!pendingDownloadIds.empty())
            gPlatformServices->CancelDownloads(pendingDownloadIds);
        if (!allowedFolder.empty())
            gPlatformServices->RemoveAll(allowedFolder);
    }
    // The function is virtual, but within this destructor a derived override is already out of
    // reach, so this class's own version runs.
    RemoveAutosaveFiles();
}

void OVDocument::StopObservingTemplate()
{
    for (OVProperty* property : observedProperties)
        property->RemoveListener(&propertyListener);
    for (OVRangeProperty* rangeProperty : observedRangeProperties) {
        // Both listeners are removed without asking for the type, so this works whichever of the
        // two was registered.
        if (ChangeNotifier* notifier = NotifierOf(rangeProperty)) {
            notifier->RemoveListener(&dateRangeListener);
            notifier->RemoveListener(&integerRangeListener);
        }
    }
    for (OVEntityType* entityType : observedEntityTypes)
        entityType->RemoveListener(&entityTypeListener);
    for (OVRole* role : observedRoles)
        role->RemoveListener(&roleListener);
    for (OVNamedColor* color : observedColors)
        color->RemoveListener(&colorListener);
    if (observedTemplate != nullptr)
        observedTemplate->RemoveListener(&templateListener);
    // The sets must be emptied along with the registrations: an object left in them would look
    // already observed to the next pass and get no listener. The null template makes the Observe
    // methods return at once.
    observedProperties.clear();
    observedRangeProperties.clear();
    observedEntityTypes.clear();
    observedRoles.clear();
    observedColors.clear();
    observedTemplate = nullptr;
}

void OVDocument::EnableUndo()
{
    InitAfterLoad();
}

void OVDocument::SetPath(const std::string& path)
{
    SetFilePath(path);
}

std::string OVDocument::GetBackupPath()
{
    return GetAutoBackupPath();
}

void OVDocument::EventGroupBegan()
{
    if (viewModel) {
        viewModel->Hold();
        // Remembers that a hold is outstanding, so that the flush releases it exactly when one was
        // taken.
        viewModelHeldForGroup = true;
    }
}

void OVDocument::EventGroupEnded()
{
    FlushPendingUpdates();
}

void OVDocument::MakeViewModel()
{
    // The old one goes first: it stops observing the timeline before the new one starts.
    viewModel.reset();
    viewModel = std::make_unique<OVDocumentViewModel>(timeline.get(), localFiles);
    // The hold was on the old object. The new one takes its own, or the flush would release a view
    // model that was not held.
    if (viewModelHeldForGroup)
        viewModel->Hold();
}

void OVDocument::DropViewModel()
{
    viewModel.reset();
    // Nothing is left to release; a view model made later in this group starts without a hold.
    viewModelHeldForGroup = false;
}

// ---- After loading ----

void OVDocument::InitAfterLoad()
{
    // The qualified name calls the base class's version; a plain call would come back here through
    // the override and recurse without end.
    FLDocument::EnableUndo();
    if (!timeline)
        return;
    timeline->SetUndoManager(GetUndoManager());

    MakeViewModel();
    // On a second initialisation the old manager closes its project before it is destroyed, and
    // the new one is bound to the current timeline.
    if (syncManager)
        syncManager->CloseProject();
    syncManager.reset();
    syncManager = std::make_unique<OVSyncManager>(SyncDocument(), timeline.get());

    OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    viewModel->ShowOpeningView();

    // A second initialisation (a template may have been replaced) starts from no listeners.
    StopObservingTemplate();
    // Must be set before the Observe calls below, which do nothing while it is null. The sets are
    // empty at this point, so those calls register on the template's present objects from scratch.
    observedTemplate = metaTemplate;
    for (int32_t kind : kTemplateKinds)
        observedTemplate->AddListener(&templateListener, kind);

    viewModel->SetTimelineName(GetDisplayName());

    ObserveProperties();
    ObserveRangeProperties();
    ObserveEntityTypes();
    ObserveRoles();
    ObserveColors();
}

void OVDocument::ObserveProperties()
{
    if (observedTemplate == nullptr)
        return;
    UpdateObservedSet(observedProperties, ValuesOf(observedTemplate->GetProperties()),
                      [this](OVProperty*, ChangeNotifier* notifier, bool add) {
                          if (add)
                              Register(notifier, propertyListener, kPropertyKinds);
                          else
                              notifier->RemoveListener(&propertyListener);
                      });
}

void OVDocument::ObserveRangeProperties()
{
    if (observedTemplate == nullptr)
        return;
    UpdateObservedSet(observedRangeProperties, ValuesOf(observedTemplate->GetRangeProperties()),
                      [this](OVRangeProperty* rangeProperty, ChangeNotifier* notifier, bool add) {
                          // The type picks the listener when an object is added and, read again,
                          // when it is removed, so it must stay the same while the object is
                          // observed.
                          const bool isDate = rangeProperty->GetType() == "date";
                          // The cast gives both branches the common base type; the two listener
                          // classes are otherwise unrelated and the conditional would not compile.
                          ChangeListener& listener =
                              isDate ? static_cast<ChangeListener&>(dateRangeListener) : integerRangeListener;
                          if (add)
                              Register(notifier, listener, isDate ? kDateRangeKinds : kIntegerRangeKinds);
                          else
                              notifier->RemoveListener(&listener);
                      });
}

void OVDocument::ObserveEntityTypes()
{
    if (observedTemplate == nullptr)
        return;
    UpdateObservedSet(observedEntityTypes, ValuesOf(observedTemplate->GetTypes()),
                      [this](OVEntityType*, ChangeNotifier* notifier, bool add) {
                          if (add)
                              Register(notifier, entityTypeListener, kEntityTypeKinds);
                          else
                              notifier->RemoveListener(&entityTypeListener);
                      });
}

void OVDocument::ObserveRoles()
{
    if (observedTemplate == nullptr)
        return;
    // The roles are gathered type by type, and the set keeps a role once even if several types
    // list it.
    std::set<OVRole*> current;
    for (const auto& type : observedTemplate->GetTypes()) {
        for (const auto& role : type.second->GetRoles())
            current.insert(role.second);
    }
    UpdateObservedSet(observedRoles, current, [this](OVRole*, ChangeNotifier* notifier, bool add) {
        if (add)
            Register(notifier, roleListener, kRoleKinds);
        else
            notifier->RemoveListener(&roleListener);
    });
}

void OVDocument::ObserveColors()
{
    if (observedTemplate == nullptr)
        return;
    UpdateObservedSet(observedColors, ValuesOf(observedTemplate->GetColors()),
                      [this](OVNamedColor*, ChangeNotifier* notifier, bool add) {
                          if (add)
                              Register(notifier, colorListener, kColorKinds);
                          else
                              notifier->RemoveListener(&colorListener);
                      });
}

// ---- End of an edit ----

void OVDocument::FlushEventGroup()
{
    auto group = MakeEventGroup();
}

void OVDocument::FlushPendingUpdates()
{
    // The group's collection changes reach the view model now, in one rebuild, before the
    // renumbering that follows them.
    if (std::exchange(viewModelHeldForGroup, false) && viewModel)
        viewModel->Release();
    if (viewModel && ready && viewModel->NeedsRenumber())
        viewModel->RenumberEvents();
    // The base class ends the group after the renumbering and even when there is no view model or
    // the document is not ready; just the pushes below depend on those.
    FLDocument::EventGroupEnded();
    if (!viewModel || !ready)
        return;

    // These answers are taken before the sync refresh and the sends, which may change them. The
    // pending state is read ahead of CommitSelection, so updates that a selection change alone
    // adds do not ask the sync manager for a refresh.
    const bool pending = viewModel->HasPendingUpdates();
    const bool selection = viewModel->CommitSelection();
    const bool entities = viewModel->EntitiesChanged();
    const bool tags = viewModel->TagsChanged();
    // Cleared right after reading, so an entity change made during the rest of this flush counts
    // for the next one.
    viewModel->ClearEntitiesChanged();

    if (pending && syncManager && syncManager->IsProjectOpen())
        syncManager->SetNeedsRefresh();
    // The refresh runs before the updates are taken, so what it changes in the timeline can travel
    // in the same send. That is why pending updates are asked for again below instead of relying
    // on the earlier answer.
    if (syncManager)
        syncManager->RefreshIfNeeded();
    if (viewModel->HasPendingUpdates()) {
        std::string sent = viewModel->TakeUpdates();
        SendUpdates(sent);
        // The send runs the window side's code, after which the view model may be gone, so it is
        // tested again before the text buffer is handed back.
        if (viewModel)
            viewModel->ReturnUpdatesBuffer(std::move(sent));
    }
    if (selection)
        SendInspectorData();
    // Many marks become one send: ten property edits within one group send the template once.
    if (templateNeedsSend) {
        SendTemplate();
        templateNeedsSend = false;
    }
    if (entities)
        EntitiesDidChange();
    if (tags)
        SendTags();
    // Without an open project the two flags below stay set and wait for a flush that finds one
    // open.
    const bool projectOpen = syncManager && syncManager->IsProjectOpen();
    if (projectOpen) {
        if (syncProjectUpdated) {
            SyncProjectDidUpdate();
            syncProjectUpdated = false;
        }
        if (syncBinderNeedsSend) {
            SendSyncBinderData();
            syncBinderNeedsSend = false;
        }
    }
    // An item to edit belongs to the project open now; without one it is dropped.
    if (!syncItemToEdit.empty() && projectOpen)
        EditSyncItemInBinder(syncItemToEdit);
    syncItemToEdit.clear();
    // Runs last, after the sends, and whether or not a project is open.
    if (syncManager)
        syncManager->RunProjectTasks();
}

// ---- Paths ----

void OVDocument::SetFilePath(const std::string& path)
{
    // Qualified because SetPath is overridden to call this function; an unqualified call would
    // loop between the two.
    FLDocument::SetPath(path);
    // Read after the path is set, so a display name derived from the path is the new one.
    if (viewModel)
        viewModel->SetTimelineName(GetDisplayName());
}

std::string OVDocument::GetWorkingDirectory() const
{
    // The id is drawn once per document object, so two open documents, even of the same file, get
    // different folders. The platform services must be present.
    return gPlatformServices->GetCachePath(kWorkingFoldersName + workingFolderId.ToString());
}

std::string OVDocument::GetTimelineJsonPath() const
{
    return GetWorkingDirectory() + kTimelineJsonName;
}

bool OVDocument::IsSyncProjectOpen() const
{
    // Also false before the first initialisation, when there is no sync manager.
    return syncManager && syncManager->IsProjectOpen();
}
