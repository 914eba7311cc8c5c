#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "sync/OVSyncProject.h"
#include "sync/OVUlyssesTaskQueue.h"
#include "sync/XCallbackUrlManager.h"

struct OVDocumentError;
class OVUlyssesItem;

// The document library of the Ulysses application as an outside project. It has no file: all it
// knows arrives as answers to x-callback-url requests, sent one at a time through the program's
// request manager. Loading asks for the API version, an access token (kept in the preferences)
// and the library's groups and sheets; each sheet's notes and keywords are read by a request of
// its own. Edits change the items here at once and queue the requests that carry them to Ulysses.
class OVUlyssesProject : public OVSyncProject {
public:
    // The answers' parameters by name, values as they stand in the reply.
    using Parameters = std::map<std::string, std::string>;
    using Reply = std::function<void(bool success, const Parameters& parameters)>;

    explicit OVUlyssesProject(OVSyncManager* manager);
    ~OVUlyssesProject() override;

    // The factory the sync manager calls; never fails.
    static std::unique_ptr<OVUlyssesProject> Create(OVSyncManager* manager, OVDocumentError& result);

    // The version, token and flags are shared by every project of a run. This gives them the
    // values a run starts with.
    static void ResetSharedState();
    static int32_t GetApiVersion() { return apiVersion; }
    static bool IsAuthorized() { return authorized; }

    // Adds the access token (not to "authorize") and the silent-mode flag and sends the request;
    // the answer comes back through ReceiveXCallbackResponse.
    void SendRequest(const std::string& action, XCallbackUrlManager::Parameters parameters, Reply handler);
    void ReceiveXCallbackResponse(const std::string& action, const Reply& handler, const std::string& requestId,
                                  bool success, const Parameters& parameters);

    bool Open(const std::string& projectPath, OVDocumentError& result) override;
    bool Refresh() override;
    bool Save() override { return false; }
    void Close() override;
    bool IsIdle() const override;
    std::unique_ptr<OVSyncSettings> CreateDefaultSettings() override;
    int32_t GetKind() const override { return 1; }
    std::string GetKindName() const override { return "Ulysses"; }
    bool HasPendingRequests() const override { return !pendingRequestIds.empty(); }
    bool RunNextTask() override;
    Json::Value GetProgressJson() const override;
    int32_t MaxFieldLength(const std::string& fieldId) const override;

    // ---- Edits ----

    void ItemChanged(OVSyncItem* item) override;
    void SetItemTitle(OVSyncItem* item, const std::string& title) override;
    void SetItemProperty(OVSyncItem* item, const std::string& propertyName, const std::string& value) override;
    void RecreateItem(const std::string& id, int32_t numericId, const std::string& parentId, int32_t index,
                      const std::string& title, const std::string& type, const Properties& properties) override;
    void CreateDocument(const Properties& properties, const std::string& parentId, CreatedCallback onCreated) override;
    void CreateDocumentAt(const Properties& properties, const std::string& parentId, int32_t index,
                          CreatedCallback onCreated) override;
    void CreateFolder(const Properties& properties, const std::string& parentId, CreatedCallback onCreated) override;
    void MoveItem(const std::string& id, const std::string& parentId, int32_t index) override;
    void TrashItem(const std::string& id) override { DeleteItem(id); }
    void RestoreItem(const std::string& id, const std::string& parentId, int32_t index) override;
    void DeleteItem(const std::string& id) override;
    OVSyncItem* FindItemLocation(const std::string& id, std::string& parentId, int32_t& index) override;

    // ---- Fields ----

    std::unique_ptr<OVSyncSettings> SettingsFromFieldsJson(const Json::Value& fields) override;
    FieldChoices GetTitleFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetColorFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetOtherFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetTextFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetNumberFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetYesNoFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetDecimalFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetTagsFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetLinksFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetDateFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetMultiEntityFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    FieldChoices GetSingleEntityFieldChoices(const std::string& rowName, const std::string& rowDisplayName) override;
    // Every top-level entry of the library.
    bool IsProtectedItem(const std::string& id) override;
    // Sheets only.
    bool CanLinkItem(const std::string& id) override;
    Color ColorForLabelId(int32_t labelId) override;
    Color ColorForLabelName(const std::string& labelName) override;
    std::string GetFieldTitle(const std::string& fieldId) const override { return fieldId; }
    bool HasFieldTitle(const std::string& /*fieldId*/) const override { return true; }
    bool IsKnownField(const std::string& /*fieldId*/) override { return true; }
    int32_t FieldType(const std::string& /*fieldId*/) override { return 0; }
    bool DateFieldHasTime(const std::string& /*fieldId*/) const override { return false; }
    std::string GetItemFileUrl(OVSyncItem* /*item*/) override { return std::string(); }
    std::string GetItemLink(OVSyncItem* /*item*/) override { return std::string(); }
    // The group titled "Inbox" found while reading the library; null while there is none.
    OVSyncItem* GetInbox() override;

    // ---- Requests and their answers ----

    void RequestAuthorize();
    void OnAuthorizeReply(bool success, const Parameters& parameters);
    void OnGetVersionReply(bool success, const Parameters& parameters);
    void RequestRootItems();
    void OnRootItemsReply(bool success, const Parameters& parameters);
    void RequestReadSheet(const std::string& itemId, bool setProperties, std::function<void()> continuation);
    void OnReadSheetReply(const std::string& resolvedId, bool setProperties, const std::function<void()>& continuation,
                          bool success, const Parameters& parameters);
    // Sets the properties from the sheet unless a commit of the item still waits (see
    // CommitWaiting).
    void ReadSheetTask(const std::string& itemId);
    void ReadRootItems(const Json::Value& items);
    void ReadContainer(const Json::Value& container, OVUlyssesItem* containerItem);
    void OnTaskFinished(OVUlyssesBackgroundTaskLevel level);
    void OnTaskProgress(OVUlyssesBackgroundTaskLevel level, bool hundredth, int32_t done, int32_t total);

    void RequestNewGroup(const std::string& provisionalId);
    void RequestNewSheet(const std::string& provisionalId);
    void OnNewItemReply(const std::string& provisionalId, bool success, const Parameters& parameters);
    void RequestMove(const std::string& id, const std::string& oldParentId, int32_t oldIndex);
    void RequestTrash(const std::string& id);
    void OnStructureReply(bool success, const Parameters& parameters);
    void PushTitle(OVUlyssesItem* item);
    void OnTitleReply(const std::string& id, const std::string& title, bool success, const Parameters& parameters);
    void PushKeywords(OVUlyssesItem* item);
    void OnKeywordsReply(const std::string& id, const std::vector<std::string>& list, bool success,
                         const Parameters& parameters);
    void PushNoteField(OVUlyssesItem* item, const std::string& name);
    void OnNoteReply(const std::string& id, const std::string& name, const std::string& value, bool success,
                     const Parameters& parameters);
    void ReadSheetThenPush(const std::string& id);
    void PushItemChanges(const std::string& id);
    void InsertChildInto(std::unique_ptr<OVSyncItem> item, const std::string& parentId, int32_t index);

    OVUlyssesItem* FindUlyssesItem(const std::string& id) const;
    const std::vector<std::string>& GetPendingRequestIds() const { return pendingRequestIds; }
    OVUlyssesTaskQueue& GetTaskQueue() { return taskQueue; }

private:
    void CreateItem(const std::string& kind, const Properties& properties, const std::string& parentId, int32_t index,
                    const CreatedCallback& onCreated);
    // The item's changes wait in the queue to be written. A re-read of the library runs before
    // them (the reload level comes first) and must leave their values alone, or the commit would
    // write Ulysses's old values back.
    bool CommitWaiting(const std::string& id) const { return waitingCommits.count(id) != 0; }
    // The inbox rule: the first group titled "Inbox" while the project knows no live inbox.
    void NoteInbox(OVUlyssesItem* item);

    // Shared by every project of the run.
    static inline int32_t apiVersion = -1;
    static inline std::string accessToken;
    static inline bool authorizationRequested = false;
    static inline bool authorized = false;
    static inline std::string requestScheme = "ulysses";

    std::vector<std::string> pendingRequestIds;
    // SendRequest calls under way, and the requests answered inside one of them (a transport
    // may answer before the manager has returned the request's id).
    int sendingDepth = 0;
    std::set<std::string> answeredWhileSending;
    // A queued task runs (RunNextTask).
    bool runningTask = false;
    std::map<std::string, std::unique_ptr<OVUlyssesItem>> trashedItems;
    // Items whose commit task is queued and has not run yet.
    std::set<std::string> waitingCommits;
    OVUlyssesTaskQueue taskQueue;
    bool reloadNeeded = false;
    bool dataChanged = false;
    bool rootItemsRequested = false;
    int32_t titleMaxLength = 256;
    // By id: a re-read may destroy the group, and the next "Inbox" then takes its place.
    std::string inboxId;
    // The first "Inbox" of the reading under way.
    std::string inboxCandidate;
};
