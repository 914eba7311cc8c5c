/*
 * Keeps a tree of items in step with the Ulysses library by sending x-callback-url requests and
 * folding the answers into the tree. Opening advances in stages over repeated calls: API version,
 * then access token, then the groups and sheets, whose notes are read sheet by sheet. Queued tasks
 * start only while no request is pending; ReceiveXCallbackResponse runs the answer's handler,
 * settles the pending list and passes reload and change notices to the sync manager. Version,
 * token and authorisation flags are static, so what one project learns serves the next one of the
 * run. A re-read reuses the items already held, which lets values still waiting to be written
 * survive it.
 */
#include "sync/OVUlyssesProject.h"

#include <algorithm>
#include <charconv>

#include "foundation/FLData.h"
#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVPreferences.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "sync/OVSyncManager.h"
#include "sync/OVUlyssesItem.h"

namespace {

using Level = OVUlyssesBackgroundTaskLevel;

// Create reads the token under this key and OnAuthorizeReply stores it there; both must use the
// same key or the user is asked to authorise again in the next run.
const char* const kTokenPreference = "UlyssesAuthorizationToken";
const char* const kAppName = "Orvel Timeline 2";
const char* const kVersionMessage = "Cannot find Ulysses version capable of supporting Orvel Timeline syncing.";
const char* const kAuthorizeMessage = "Please authorize Orvel Timeline to access your Ulysses project.";
const char* const kWaitingMessage = "Waiting for Ulysses to respond with project data.";
const char* const kRefusedMessage = "Orvel Timeline cannot access Ulysses project.";

// A member read as text; missing, or not text, reads as empty.
std::string Member(const Json::Value& value, const char* name)
{
    // Looking up a name in a Json::Value that is a list, text or number is an error in JsonCpp, so
    // such values are turned away before the lookup.
    if (!value.isObject()) {
        return std::string();
    }
    const Json::Value& member = value[name];
    return member.isString() ? member.asString() : std::string();
}

// Only a JSON true counts: a missing member, the text "true" or the number 1 all give false.
bool HasLifetimeIdentifier(const Json::Value& value)
{
    if (!value.isObject()) {
        return false;
    }
    const Json::Value& member = value["hasLifetimeIdentifier"];
    return member.isBool() && member.asBool();
}

// A member that is a list of texts; an entry that is not text reads as empty, so the positions
// of the others (note indexes) stay as Ulysses counts them.
std::vector<std::string> TextList(const Json::Value& value, const char* name)
{
    std::vector<std::string> list;
    if (!value.isObject() || !value[name].isArray()) {
        return list;
    }
    for (const Json::Value& entry : value[name]) {
        list.push_back(entry.isString() ? entry.asString() : std::string());
    }
    return list;
}

// A type other than these two passes through unchanged, the empty text of a missing type included.
std::string KindOf(const std::string& type)
{
    if (type == "group") {
        return "folder";
    }
    if (type == "sheet") {
        return "document";
    }
    return type;
}

// The whole text must be a decimal integer of 32 bits.
bool ReadDecimal(const std::string& text, int32_t& value)
{
    int32_t read = 0;
    // from_chars stops at the first character it cannot use, so the end pointer must be checked
    // too: "2" is taken, while "2.1" stops at the point and is refused, as are " 2" and "+2".
    // 2147483648 is refused as out of range. On refusal `value` keeps what it had.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    value = read;
    return true;
}

// Takes the pool's item of that id out of the pool: the last one when several have it (the
// others are destroyed with the pool).
std::unique_ptr<OVUlyssesItem> TakeFromPool(std::vector<std::unique_ptr<OVSyncItem>>& pool, const std::string& id)
{
    std::unique_ptr<OVUlyssesItem> taken;
    for (auto it = pool.rbegin(); it != pool.rend(); ++it) {
        if (*it && (*it)->GetId() == id) {
            if (auto* item = dynamic_cast<OVUlyssesItem*>(it->get())) {
                // Ownership passes from the base pointer to the derived one without destroying the
                // item. The slot left null is erased after the loop, which would otherwise disturb
                // the iterators in use.
                it->release();
                taken.reset(item);
                break;
            }
        }
    }
    if (taken) {
        pool.erase(std::remove(pool.begin(), pool.end(), nullptr), pool.end());
    }
    return taken;
}

// Ends the sync manager's event group on every way out of an answer's handling.
class EventGroupScope {
public:
    explicit EventGroupScope(OVSyncManager* manager) : manager(manager)
    {
        // Scopes nest: ReceiveXCallbackResponse holds one while a handler opens its own, so each
        // begin needs exactly one matching end.
        if (manager) {
            manager->BeginEventGroup();
        }
    }
    ~EventGroupScope()
    {
        if (manager) {
            manager->EndEventGroup();
        }
    }
    EventGroupScope(const EventGroupScope&) = delete;
    EventGroupScope& operator=(const EventGroupScope&) = delete;

private:
    OVSyncManager* manager;
};

}  // namespace

OVUlyssesProject::OVUlyssesProject(OVSyncManager* manager) : OVSyncProject(manager)
{
    name = "Ulysses";
    syncId = "ulysses";
    // Both callbacks capture `this`; the queue is a member, so it does not outlive the project
    // they point to.
    taskQueue.SetFinishedCallback([this](Level level) { OnTaskFinished(level); });
    taskQueue.SetProgressCallback(
        [this](Level level, bool hundredth, int done, int total) { OnTaskProgress(level, hundredth, done, total); });
}

OVUlyssesProject::~OVUlyssesProject()
{
    // A reply after the project is gone would reach a destroyed object.
    if (gXCallbackUrlManager) {
        for (const std::string& id : pendingRequestIds) {
            gXCallbackUrlManager->CancelRequest(id);
        }
    }
}

std::unique_ptr<OVUlyssesProject> OVUlyssesProject::Create(OVSyncManager* manager, OVDocumentError& /*result*/)
{
    // The version is asked for again by each new project until an answer of at least 2 has been
    // stored. The handler may hold a plain pointer to the project because the destructor cancels
    // the requests still pending.
    auto project = std::make_unique<OVUlyssesProject>(manager);
    // Sent before the token is read: the first request of a run carries the token as it stands.
    if (apiVersion < 2) {
        apiVersion = -1;
        OVUlyssesProject* self = project.get();
        project->SendRequest("get-version", {}, [self](bool success, const Parameters& parameters) {
            self->OnGetVersionReply(success, parameters);
        });
    }
    // The token is shared, so a later project of the run skips the preferences. A stored token
    // counts as authorised without asking Ulysses; if it no longer works, the failed root items
    // request in OnRootItemsReply withdraws it.
    if (accessToken.empty()) {
        accessToken = gPreferences ? gPreferences->Get(kTokenPreference).GetValue() : std::string();
        if (!accessToken.empty()) {
            authorized = true;
        }
    }
    return project;
}

void OVUlyssesProject::ResetSharedState()
{
    // The token in the preferences is not touched, so the next Create picks it up again.
    apiVersion = -1;
    accessToken.clear();
    authorizationRequested = false;
    authorized = false;
    requestScheme = "ulysses";
}

// ---- Requests ----

void OVUlyssesProject::SendRequest(const std::string& action, XCallbackUrlManager::Parameters parameters, Reply handler)
{
    if (action != "authorize") {
        parameters.emplace_back("access-token", accessToken);
    }
    parameters.emplace_back("silent-mode", "YES");
    // Without a manager the handler is not called and nothing becomes pending, so RunNextTask goes
    // on to the next task instead of waiting.
    if (!gXCallbackUrlManager) {
        LogTimestamped("OVUlyssesProject::SendRequest(): no x-callback-url manager for \"" + action + "\"");
        return;
    }
    // A depth rather than a flag, because a handler answered inside this call may send a further
    // request. Example: the manager answers request "7" before returning; ReceiveXCallbackResponse
    // finds no pending "7", sees a depth of 1 and notes the id, and the erase below then returns
    // 1, so "7" is not added to the pending list.
    ++sendingDepth;
    const std::string id = gXCallbackUrlManager->SendRequest(
        requestScheme, action, parameters,
        [this, action, handler = std::move(handler)](const std::string& requestId, bool success,
                                                     const XCallbackUrlManager::ReplyParameters& replyParameters) {
            ReceiveXCallbackResponse(action, handler, requestId, success, replyParameters);
        });
    --sendingDepth;
    // Answered before it could be counted as pending: counting it now would wait for it forever.
    if (answeredWhileSending.erase(id) == 0) {
        pendingRequestIds.push_back(id);
    }
}

void OVUlyssesProject::ReceiveXCallbackResponse(const std::string& /*action*/, const Reply& handler,
                                                const std::string& requestId, bool success,
                                                const Parameters& parameters)
{
    // This group ends when the function returns, after the id has left the pending list. Ending a
    // group asks for the next task, and RunNextTask refuses while anything is pending.
    EventGroupScope group(manager);
    if (handler) {
        handler(success, parameters);
    }
    // Searched only after the handler has run: the handler may send requests that grow the list,
    // which would invalidate an iterator taken earlier. It also means a follow-up request is
    // already pending when the emptiness check below is made.
    auto pending = std::find(pendingRequestIds.begin(), pendingRequestIds.end(), requestId);
    if (pending != pendingRequestIds.end()) {
        pendingRequestIds.erase(pending);
    } else if (sendingDepth > 0) {
        answeredWhileSending.insert(requestId);
    } else {
        LogTimestamped("OVUlyssesProject::ReceiveXCallbackResponse(): Error - received unrecognised callback (" +
                       requestId + ")");
    }
    // The reload waits until the last pending answer is in; until then the flag stays set for a
    // later call. It is cleared before the manager is called, so an answer handled during the
    // reload does not start the same reload again. The change notice below does not wait.
    if (pendingRequestIds.empty() && reloadNeeded) {
        reloadNeeded = false;
        if (manager) {
            manager->ReloadUlyssesProject();
        }
    }
    if (dataChanged) {
        dataChanged = false;
        if (manager) {
            manager->MarkProjectDataChanged();
        }
    }
}

// ---- Opening ----

bool OVUlyssesProject::Open(const std::string& /*projectPath*/, OVDocumentError& result)
{
    if (manager) {
        manager->AttachSyncData();
    }
    // Each call gets as far as the answers received so far allow: code 18 until version and
    // authorisation are there, 19 until the library has been read. The manager's later reloads are
    // what carry the opening on.
    if (apiVersion < 2) {
        result.code = 18;
        result.message = kVersionMessage;
        return false;
    }
    if (!authorizationRequested && !authorized) {
        taskQueue.Enqueue(Level::Authorize, name, [this]() { RequestAuthorize(); });
    }
    if (!authorized) {
        result.code = 18;
        result.message = kAuthorizeMessage;
        return false;
    }
    // RequestRootItems sets the flag when the task runs, and it stays set after a successful
    // reading, so further opens do not read the library again. A failed reading clears it; Refresh
    // ignores it.
    if (!rootItemsRequested) {
        taskQueue.Enqueue(Level::Reload, name, [this]() { RequestRootItems(); });
    }
    if (open) {
        return true;
    }
    result.code = 19;
    result.message = kWaitingMessage;
    return false;
}

bool OVUlyssesProject::Refresh()
{
    // True means the reading is queued, not that it has been done.
    taskQueue.Enqueue(Level::Reload, name, [this]() { RequestRootItems(); });
    return true;
}

void OVUlyssesProject::Close()
{
    if (!gXCallbackUrlManager) {
        return;
    }
    for (const std::string& id : pendingRequestIds) {
        gXCallbackUrlManager->CancelRequest(id);
    }
}

bool OVUlyssesProject::IsIdle() const
{
    // Loading does not count as busy. The project is idle when no updating task waits and the
    // pending request, if there is one, does not come from an updating task.
    if (taskQueue.CountUpdating() > 0) {
        return false;
    }
    return pendingRequestIds.empty() || !taskQueue.LastWasUpdating();
}

bool OVUlyssesProject::RunNextTask()
{
    // A task whose request is answered before it returns ends an event group, which asks for the
    // next task while this one still runs: the loop below runs it instead.
    if (runningTask || !pendingRequestIds.empty() || !taskQueue.HasPending()) {
        return false;
    }
    runningTask = true;
    // A task that sent nothing (its item is gone) would otherwise leave the rest waiting for an
    // answer that never comes.
    do {
        // Example: of three queued tasks the first sends nothing and the second sends a request
        // that stays unanswered; the loop runs both and stops, leaving the third until that answer
        // arrives.
        taskQueue.RunNext();
    } while (pendingRequestIds.empty() && taskQueue.HasPending());
    runningTask = false;
    return true;
}

Json::Value OVUlyssesProject::GetProgressJson() const
{
    Json::Value progress(Json::objectValue);
    auto show = [&](const char* verb, int pending, int total) {
        // With 3 of 8 updating tasks pending, done is 5, the label reads "Ulysses: updating 5 of 8
        // items" and the progress is 0.625. A total of 0 gives 1.0 instead of a division by zero.
        const int done = total - pending;
        progress["show"] = true;
        progress["disableClose"] = !IsIdle();
        progress["label"] =
            std::string("Ulysses: ") + verb + " " + std::to_string(done) + " of " + std::to_string(total) + " items";
        progress["progress"] = total == 0 ? 1.0 : static_cast<double>(done) / total;
    };
    const int updatingPending = taskQueue.CountUpdating();
    const int loadingPending = taskQueue.CountLoading();
    // Updating hides loading: loading progress is shown only once no updating task is left.
    if (updatingPending >= 1) {
        show("updating", updatingPending, taskQueue.GetUpdatingTotal());
    } else if (loadingPending >= 1) {
        show("loading", loadingPending, taskQueue.GetLoadingTotal());
    } else {
        progress["show"] = false;
        progress["disableClose"] = false;
        progress["label"] = "";
        progress["progress"] = 1;
    }
    return progress;
}

int32_t OVUlyssesProject::MaxFieldLength(const std::string& fieldId) const
{
    // Only the title has a length of its own here; other fields answer -1.
    return fieldId == "Title" ? titleMaxLength : -1;
}

// ---- Authorisation and version ----

void OVUlyssesProject::RequestAuthorize()
{
    // Set first: an answer that comes before SendRequest returns may clear it again.
    authorizationRequested = true;
    SendRequest("authorize", {{"appname", kAppName}},
                [this](bool success, const Parameters& parameters) { OnAuthorizeReply(success, parameters); });
}

void OVUlyssesProject::OnAuthorizeReply(bool success, const Parameters& parameters)
{
    EventGroupScope group(manager);
    if (!success) {
        // Cleared so that the next Open queues a new authorisation request; while it is set, Open
        // does not ask again.
        authorizationRequested = false;
        if (manager) {
            manager->ShowErrorMessage(kRefusedMessage, false);
        }
        return;
    }
    auto token = parameters.find("access-token");
    if (token == parameters.end()) {
        return;
    }
    // Being shared, the new token goes out with the next request of every project in the run; the
    // preference keeps it for later runs.
    accessToken = token->second;
    authorized = true;
    if (gPreferences) {
        gPreferences->Set(kTokenPreference, FLLibrary::FLData(accessToken));
    }
}

void OVUlyssesProject::OnGetVersionReply(bool success, const Parameters& parameters)
{
    EventGroupScope group(manager);
    auto version = parameters.find("apiVersion");
    if (!success || version == parameters.end()) {
        return;
    }
    // A value that is not a decimal integer leaves the version as it was.
    int32_t read = 0;
    if (ReadDecimal(version->second, read)) {
        apiVersion = read;
    } else {
        LogTimestamped("OVUlyssesProject: Ulysses reported an API version that is not a number (" + version->second +
                       ")");
    }
    // The version request is sent straight from Create and not as a queue task, so no task
    // callback asks for a reload on its behalf. Without this call Open would not be tried again
    // with the version now known.
    if (manager) {
        manager->ReloadUlyssesProject();
    }
}

// ---- Loading the library ----

void OVUlyssesProject::RequestRootItems()
{
    // Set before sending, since an answer that arrives inside SendRequest may be a failure that
    // clears it.
    rootItemsRequested = true;
    SendRequest("get-root-items", {},
                [this](bool success, const Parameters& parameters) { OnRootItemsReply(success, parameters); });
}

void OVUlyssesProject::OnRootItemsReply(bool success, const Parameters& parameters)
{
    EventGroupScope group(manager);
    if (!success) {
        // A failure is taken as a token that no longer works: the state goes back to before
        // authorisation and a new authorisation is queued. With this flag cleared, the Open that
        // follows it queues the reading again. The items already read stay.
        rootItemsRequested = false;
        open = false;
        authorized = false;
        authorizationRequested = false;
        accessToken.clear();
        taskQueue.Enqueue(Level::Authorize, name, [this]() { RequestAuthorize(); });
        return;
    }
    auto items = parameters.find("items");
    if (items == parameters.end()) {
        return;
    }
    Json::Value parsed;
    // A value that is not a list of entries leaves the items as they were.
    if (ParseJsonText(UrlDecode(items->second), parsed) && parsed.isArray()) {
        ReadRootItems(parsed);
    }
    open = true;
}

void OVUlyssesProject::NoteInbox(OVUlyssesItem* item)
{
    // Two ids are kept: the inbox in use, which a reading does not replace while it exists, and
    // the first one met in this reading. If "A" is in use and the reading finds only "B", "B"
    // becomes the candidate and ReadRootItems switches to it once "A" cannot be found.
    if (item->GetTitle() != "Inbox") {
        return;
    }
    if (inboxId.empty()) {
        inboxId = item->GetId();
    }
    if (inboxCandidate.empty()) {
        inboxCandidate = item->GetId();
    }
}

void OVUlyssesProject::ReadRootItems(const Json::Value& items)
{
    // The old items move to a pool and are taken back by id, which keeps their notes, change marks
    // and change tokens. What is still in the pool at the end is destroyed with its children. The
    // two plain-pointer collections, roots and itemsById, are therefore emptied and rebuilt.
    std::vector<std::unique_ptr<OVSyncItem>> pool = std::move(ownedRoots);
    ownedRoots.clear();
    roots.clear();
    itemsById.clear();
    inboxCandidate.clear();
    for (const Json::Value& entry : items) {
        const std::string identifier = Member(entry, "identifier");
        const std::string title = Member(entry, "title");
        std::string kind = KindOf(Member(entry, "type"));
        // These two titles override the kind taken from the type, for top-level entries only.
        if (title == "iCloud") {
            kind = "icloud";
        } else if (title == "On My Mac") {
            kind = "onmymac";
        }
        // An entry without the flag is left out together with all it contains; an item held for it
        // earlier stays in the pool and is destroyed.
        if (!HasLifetimeIdentifier(entry)) {
            continue;
        }
        std::unique_ptr<OVUlyssesItem> item = TakeFromPool(pool, identifier);
        if (item) {
            // A title still waiting to be written is kept, while the kind is renewed either way.
            if (!CommitWaiting(identifier)) {
                item->SetTitle(title);
            }
            item->SetType(kind);
        } else {
            item = OVUlyssesItem::Create(identifier, kind, {{"Title", title}}, true, false);
        }
        OVUlyssesItem* raw = item.get();
        itemsById[identifier] = raw;
        roots.push_back(raw);
        ownedRoots.push_back(std::move(item));
        NoteInbox(raw);
        ReadContainer(entry, raw);
    }
    // The inbox stays while it exists; when the library no longer has it, the first "Inbox" of
    // this reading takes its place.
    if (!FindItem(inboxId)) {
        inboxId = inboxCandidate;
    }
}

void OVUlyssesProject::ReadContainer(const Json::Value& container, OVUlyssesItem* containerItem)
{
    // Only this container's former children are candidates for reuse, so an item that was under
    // another parent is built anew here. Children are added back in the answer's order, sheets
    // before containers.
    std::vector<std::unique_ptr<OVSyncItem>> pool = containerItem->TakeChildren();
    // The flag tested is the container's, not the entry's: when it is missing, none of the entries
    // below are taken and the former children go with the pool.
    const bool lifetime = HasLifetimeIdentifier(container);
    if (container.isObject() && container["sheets"].isArray()) {
        for (const Json::Value& sheet : container["sheets"]) {
            const std::string identifier = Member(sheet, "identifier");
            const std::string title = Member(sheet, "title");
            const std::string kind = KindOf(Member(sheet, "type"));
            const std::string changeToken = Member(sheet, "changeToken");
            const std::string titleType = Member(sheet, "titleType");
            if (!lifetime) {
                continue;
            }
            bool needsReading = true;
            std::unique_ptr<OVUlyssesItem> item = TakeFromPool(pool, identifier);
            if (item) {
                if (!CommitWaiting(identifier)) {
                    item->SetTitle(title);
                }
                item->SetType(kind);
                // An equal change token means the notes and keywords held are current, so no
                // request is made. With "t1" stored and "t2" reported, the sheet is marked not
                // loaded and read again. The new token is not stored here but in OnReadSheetReply,
                // so a failed read is tried again at the next reading.
                needsReading = item->GetChangeToken() != changeToken;
                if (needsReading) {
                    item->SetLoaded(false);
                }
            } else {
                // Created as not loaded, unlike groups, because the notes and keywords come only
                // with the read-sheet answer.
                item = OVUlyssesItem::Create(identifier, kind, {{"Title", title}}, false, false);
            }
            item->SetTitleType(titleType);
            // Registered before any request below is sent: the answer may come at once, and
            // OnReadSheetReply finds the item through this map.
            itemsById[identifier] = item.get();
            containerItem->AddChild(std::move(item));
            if (!needsReading) {
                continue;
            }
            // Linked sheets bypass the queue, so several reads can be pending together, and
            // RunNextTask holds back until all are answered. Other sheets are queued, excluded
            // ones at a level of their own.
            if (manager && manager->IsItemLinked(identifier)) {
                RequestReadSheet(identifier, !CommitWaiting(identifier), nullptr);
            } else {
                const bool excluded = manager && manager->IsItemExcluded(identifier);
                // The task captures the id and not the item, since another reading may destroy the
                // item before the task runs.
                taskQueue.Enqueue(excluded ? Level::ReadExcludedSheet : Level::ReadSheet, identifier,
                                  [this, identifier]() { ReadSheetTask(identifier); });
            }
        }
    }
    if (container.isObject() && container["containers"].isArray()) {
        for (const Json::Value& entry : container["containers"]) {
            const std::string identifier = Member(entry, "identifier");
            const std::string title = Member(entry, "title");
            const std::string kind = KindOf(Member(entry, "type"));
            if (!lifetime) {
                continue;
            }
            std::unique_ptr<OVUlyssesItem> item = TakeFromPool(pool, identifier);
            if (item) {
                if (!CommitWaiting(identifier)) {
                    item->SetTitle(title);
                }
                item->SetType(kind);
            } else {
                item = OVUlyssesItem::Create(identifier, kind, {{"Title", title}}, true, false);
            }
            OVUlyssesItem* raw = item.get();
            itemsById[identifier] = raw;
            containerItem->AddChild(std::move(item));
            NoteInbox(raw);
            // Called after the item has its new parent; the call then takes and rebuilds the
            // item's own children in the same way, down to the deepest group.
            ReadContainer(entry, raw);
        }
    }
}

void OVUlyssesProject::RequestReadSheet(const std::string& itemId, bool setProperties,
                                        std::function<void()> continuation)
{
    // Resolved once, so the answer is applied to the same id that was sent.
    const std::string resolved = ResolveItemId(itemId);
    SendRequest("read-sheet", {{"id", resolved}},
                [this, resolved, setProperties, continuation = std::move(continuation)](bool success,
                                                                                        const Parameters& parameters) {
                    OnReadSheetReply(resolved, setProperties, continuation, success, parameters);
                });
}

void OVUlyssesProject::ReadSheetTask(const std::string& itemId)
{
    // The waiting commit is checked when the task runs, not when it was queued, so an edit made in
    // between is respected.
    RequestReadSheet(itemId, !CommitWaiting(ResolveItemId(itemId)), nullptr);
}

void OVUlyssesProject::OnReadSheetReply(const std::string& resolvedId, bool setProperties,
                                        const std::function<void()>& continuation, bool success,
                                        const Parameters& parameters)
{
    EventGroupScope group(manager);
    auto sheetValue = parameters.find("sheet");
    Json::Value sheet;
    if (success && sheetValue != parameters.end() && ParseJsonText(UrlDecode(sheetValue->second), sheet)) {
        // Looked up again because a re-read may have replaced or removed the item since the
        // request was sent; the answer is then dropped.
        auto found = itemsById.find(resolvedId);
        auto* item = found == itemsById.end() ? nullptr : dynamic_cast<OVUlyssesItem*>(found->second);
        if (item) {
            // Notes, note index and keywords are renewed even when setProperties is false; only
            // the property values, which may hold edits not yet written, are left alone.
            item->ReadNotesAndKeywords(TextList(sheet, "notes"), TextList(sheet, "keywords"), setProperties);
            if (sheet.isObject() && sheet.isMember("changeToken")) {
                item->SetChangeToken(Member(sheet, "changeToken"));
            }
            item->SetLoaded(true);
        }
    }
    // Runs after a failed read too, so a continuation cannot assume that the sheet has been
    // loaded.
    if (continuation) {
        continuation();
    }
}

void OVUlyssesProject::OnTaskFinished(OVUlyssesBackgroundTaskLevel /*level*/)
{
    // Only flags are set here; ReceiveXCallbackResponse acts on them once an answer's handler is
    // done, which merges the notices of several tasks into one.
    reloadNeeded = true;
    dataChanged = true;
}

void OVUlyssesProject::OnTaskProgress(OVUlyssesBackgroundTaskLevel /*level*/, bool hundredth, int32_t /*done*/,
                                      int32_t /*total*/)
{
    dataChanged = true;
    if (hundredth) {
        reloadNeeded = true;
    }
}

OVUlyssesItem* OVUlyssesProject::FindUlyssesItem(const std::string& id) const
{
    // Null for an unknown id as well as for an item of another class.
    return dynamic_cast<OVUlyssesItem*>(FindItem(id));
}

OVSyncItem* OVUlyssesProject::GetInbox()
{
    return inboxId.empty() ? nullptr : FindItem(inboxId);
}
