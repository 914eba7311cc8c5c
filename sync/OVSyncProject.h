#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/Color.h"
#include "foundation/UtcDateTime.h"
#include "timeline/OVSyncItem.h"
#include "timeline/OVSyncSettings.h"

struct OVDocumentError;
class OVSyncManager;
class XmlElement;

// One open outside writing project, as the sync engine sees every kind of it. Each connector
// derives its project from this base. The project owns its items; the engine looks them up by id
// at each use, and an id that the outside application replaced stays valid as an alias.
class OVSyncProject {
public:
    // Outside field id and shown name, in the order the settings dialog offers them.
    using FieldChoices = std::vector<std::pair<std::string, std::string>>;
    using Properties = std::map<std::string, std::string>;
    // Called with the new item's id once the outside application has given it.
    using CreatedCallback = std::function<void(const std::string& id)>;

    explicit OVSyncProject(OVSyncManager* manager);
    OVSyncProject(const OVSyncProject&) = delete;
    OVSyncProject& operator=(const OVSyncProject&) = delete;
    virtual ~OVSyncProject();

    bool IsOpen() const { return open; }
    std::string GetName() const { return name; }
    std::string GetPath() const { return path; }
    std::string GetSyncId() const { return syncId; }
    OVSyncManager* GetManager() const { return manager; }
    const UtcDateTime& GetSyncDate() const { return syncDate; }

    // The item of the id, or of the id it was renamed to (one step only); null when none.
    OVSyncItem* FindItem(const std::string& id) const;
    std::string ResolveItemId(const std::string& id) const;
    // The outside application replaced an item's provisional id. The alias is recorded also when
    // no item has the old id.
    void ChangeItemId(const std::string& oldId, const std::string& newId);
    void SetFieldTitle(const std::string& fieldId, const std::string& title);
    void ClearFieldTitles();
    // Position among the roots of the root with that id; -1 when none.
    int32_t IndexOfRootItem(const std::string& id) const;
    std::map<std::string, OVSyncItem*> GetItemsById() const { return itemsById; }
    std::vector<OVSyncItem*> GetRootItems() const { return roots; }
    // The inbox container, asked of the connector when it is not known or no longer exists.
    OVSyncItem* GetInboxItem();

    virtual bool Open(const std::string& projectPath, OVDocumentError& error) = 0;
    virtual bool Refresh() = 0;
    virtual bool Save() = 0;
    virtual void Close() = 0;
    virtual bool IsIdle() const { return true; }
    virtual std::unique_ptr<OVSyncSettings> CreateDefaultSettings() = 0;
    // 0 Scrivener, 1 Ulysses.
    virtual int32_t GetKind() const = 0;
    virtual std::string GetKindName() const = 0;
    virtual bool HasPendingRequests() const { return false; }
    // One step of queued background work.
    virtual bool RunNextTask() { return false; }
    virtual Json::Value GetProgressJson() const;
    // The longest value the outside field holds; not above 0 for no limit.
    virtual int32_t MaxFieldLength(const std::string& fieldId) const;
    virtual void ItemChanged(OVSyncItem* item) { static_cast<void>(item); }
    virtual void SetItemTitle(OVSyncItem* item, const std::string& title) = 0;
    virtual void SetItemProperty(OVSyncItem* item, const std::string& propertyName, const std::string& value) = 0;
    // Undo of a deletion: the item again with its old id and values.
    virtual void RecreateItem(const std::string& id, int32_t numericId, const std::string& parentId, int32_t index,
                              const std::string& title, const std::string& type, const Properties& properties) = 0;
    virtual void CreateDocument(const Properties& properties, const std::string& parentId,
                                CreatedCallback onCreated) = 0;
    virtual void CreateDocumentAt(const Properties& properties, const std::string& parentId, int32_t index,
                                  CreatedCallback onCreated) = 0;
    virtual void CreateFolder(const Properties& properties, const std::string& parentId, CreatedCallback onCreated) = 0;
    virtual void MoveItem(const std::string& id, const std::string& parentId, int32_t index) = 0;
    virtual void TrashItem(const std::string& id) = 0;
    virtual void RestoreItem(const std::string& id, const std::string& parentId, int32_t index) = 0;
    virtual void DeleteItem(const std::string& id) = 0;
    // The item with its parent's id and its place among its siblings; null when none.
    virtual OVSyncItem* FindItemLocation(const std::string& id, std::string& parentId, int32_t& index) = 0;
    // The settings the settings dialog's answer stands for.
    virtual std::unique_ptr<OVSyncSettings> SettingsFromFieldsJson(const Json::Value& fields) = 0;
    // Each asked with the settings row's timeline key and shown name, which a project may offer
    // as a choice of its own.
    virtual FieldChoices GetTitleFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetColorFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetOtherFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetTextFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetNumberFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetYesNoFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetDecimalFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetTagsFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetLinksFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetDateFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetMultiEntityFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    virtual FieldChoices GetSingleEntityFieldChoices(const std::string& rowName, const std::string& rowDisplayName) = 0;
    // May not be linked, moved, trashed or deleted.
    virtual bool IsProtectedItem(const std::string& id) = 0;
    virtual bool CanLinkItem(const std::string& id) = 0;
    virtual Color ColorForLabelId(int32_t labelId) = 0;
    virtual Color ColorForLabelName(const std::string& labelName) = 0;
    virtual std::string GetFieldTitle(const std::string& fieldId) const;
    virtual bool HasFieldTitle(const std::string& fieldId) const;
    virtual bool IsKnownField(const std::string& fieldId) = 0;
    // 0 text, 1 date, 2 yes/no, 3 list; 0 for unknown ids.
    virtual int32_t FieldType(const std::string& fieldId) = 0;
    virtual bool DateFieldHasTime(const std::string& fieldId) const;
    // The item's content as a file address, and the address that opens it in the outside
    // application; "" when there is none.
    virtual std::string GetItemFileUrl(OVSyncItem* item) = 0;
    virtual std::string GetItemLink(OVSyncItem* item) = 0;
    // Created when missing; null when the project has no inbox.
    virtual OVSyncItem* GetInbox() = 0;

protected:
    bool open = false;
    OVSyncManager* manager;
    std::vector<std::unique_ptr<OVSyncItem>> ownedRoots;
    std::vector<OVSyncItem*> roots;
    std::map<std::string, OVSyncItem*> itemsById;
    std::map<std::string, std::string> fieldTitles;
    std::map<std::string, std::string> idAliases;
    std::string name;
    std::string path;
    std::string syncId;
    UtcDateTime syncDate;

private:
    // The inbox by id: a re-read replaces the item objects, so a kept pointer would dangle.
    std::string inboxId;
};
