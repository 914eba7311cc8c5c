/*
 * Declares a project and its items that live only in memory, so that sync code can run without a
 * real outside project. A test fills the public maps and adds items, runs the code, then reads
 * `calls` and the counters. Items are owned by their parent or by the inherited root list, while
 * the inherited id map holds raw pointers, so the private helpers exist to change both together.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sync/OVSyncProject.h"

// An outside item held in memory.
class FakeSyncItem : public OVSyncItem {
public:
    // Without a numeric id the item gets 0, as do the items made by the project's own
    // CreateDocument and CreateFolder.
    FakeSyncItem(const std::string& itemId, const std::string& itemTitle, const std::string& itemType,
                 int32_t itemNumericId = 0);

    void WriteToXml(OVSyncProject& project) override;
    bool IsLoaded() const override { return loaded; }
    void AddChild(std::unique_ptr<OVSyncItem> child) override;
    void InsertChild(std::unique_ptr<OVSyncItem> child, std::unique_ptr<XmlElement> element, int32_t index) override;
    void InsertChild(std::unique_ptr<OVSyncItem> child, int32_t index) override;
    std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> RemoveChild(OVSyncItem* child) override;
    // Only stores the flag for a test to read; neither the tree nor the id map depends on it.
    void SetProvisional(bool value) override { provisional = value; }

    // A test sets this to false to show the sync code an item whose IsLoaded answer is no.
    bool loaded = true;
    bool provisional = false;
    // How often WriteToXml was called on this item.
    int writes = 0;
};

// An outside project held in memory for the sync engine's tests: a tree of FakeSyncItems, field
// choices, types and titles set by the test, and a record of every call a connector would carry
// out ("MoveItem 7 3 0").
class FakeSyncProject : public OVSyncProject {
public:
    explicit FakeSyncProject(OVSyncManager* manager = nullptr);

    // Adds an item under the parent (a root for ""), registered by id; returns it.
    FakeSyncItem* AddItem(const std::string& parentId, const std::string& id, const std::string& title,
                          const std::string& type = "document", int32_t numericId = 0);
    // Drops every item, as a connector does before it reads the project again.
    void DropAllItems();

    // Open, Refresh and Save only record the call and report success, except that Open refuses an
    // empty path. Items must therefore come from the test, before or after opening.
    bool Open(const std::string& projectPath, OVDocumentError& error) override;
    bool Refresh() override;
    bool Save() override;
    void Close() override;
    std::unique_ptr<OVSyncSettings> CreateDefaultSettings() override;
    int32_t GetKind() const override { return 0; }
    std::string GetKindName() const override { return "Scrivener"; }
    void SetItemTitle(OVSyncItem* item, const std::string& title) override;
    void SetItemProperty(OVSyncItem* item, const std::string& propertyName, const std::string& value) override;
    void RecreateItem(const std::string& id, int32_t numericId, const std::string& parentId, int32_t index,
                      const std::string& title, const std::string& type, const Properties& properties) override;
    // The same as CreateDocumentAt with index -1, which appends. The callback runs before the call
    // returns, so a caller must be ready for it at once; an empty callback is allowed.
    void CreateDocument(const Properties& properties, const std::string& parentId, CreatedCallback onCreated) override;
    void CreateDocumentAt(const Properties& properties, const std::string& parentId, int32_t index,
                          CreatedCallback onCreated) override;
    void CreateFolder(const Properties& properties, const std::string& parentId, CreatedCallback onCreated) override;
    void MoveItem(const std::string& id, const std::string& parentId, int32_t index) override;
    // TrashItem keeps the item for RestoreItem, while DeleteItem destroys it.
    void TrashItem(const std::string& id) override;
    void RestoreItem(const std::string& id, const std::string& parentId, int32_t index) override;
    void DeleteItem(const std::string& id) override;
    OVSyncItem* FindItemLocation(const std::string& id, std::string& parentId, int32_t& index) override;
    std::unique_ptr<OVSyncSettings> SettingsFromFieldsJson(const Json::Value& fields) override;
    // The choice getters ignore their arguments and look up one fixed field kind each, so the test
    // decides the answer by filling that entry. For a kind that was not set, operator[] adds a
    // default FieldChoices and returns it.
    FieldChoices GetTitleFieldChoices(const std::string&, const std::string&) override { return choices[0]; }
    FieldChoices GetColorFieldChoices(const std::string&, const std::string&) override { return choices[1]; }
    FieldChoices GetOtherFieldChoices(const std::string&, const std::string&) override { return choices[7]; }
    FieldChoices GetTextFieldChoices(const std::string&, const std::string&) override { return choices[4]; }
    FieldChoices GetNumberFieldChoices(const std::string&, const std::string&) override { return choices[5]; }
    FieldChoices GetYesNoFieldChoices(const std::string&, const std::string&) override { return choices[11]; }
    FieldChoices GetDecimalFieldChoices(const std::string&, const std::string&) override { return choices[6]; }
    FieldChoices GetTagsFieldChoices(const std::string&, const std::string&) override { return choices[10]; }
    FieldChoices GetLinksFieldChoices(const std::string&, const std::string&) override { return choices[12]; }
    FieldChoices GetDateFieldChoices(const std::string&, const std::string&) override { return choices[2]; }
    FieldChoices GetMultiEntityFieldChoices(const std::string&, const std::string&) override { return choices[8]; }
    FieldChoices GetSingleEntityFieldChoices(const std::string&, const std::string&) override { return choices[9]; }
    // Compares the id exactly as given, so a test must list the same text the sync code will ask
    // with.
    bool IsProtectedItem(const std::string& id) override { return protectedIds.count(id) > 0; }
    // An item can be linked only if it is in the tree now, so a trashed one cannot, even when it
    // is not protected.
    bool CanLinkItem(const std::string& id) override { return FindItem(id) && !IsProtectedItem(id); }
    Color ColorForLabelId(int32_t labelId) override;
    Color ColorForLabelName(const std::string& labelName) override;
    // A field is known once it has an entry in fieldTypes, even one of type 0; FieldType also
    // gives 0 for unknown fields, so only this call tells the two apart. An entry in maxLengths
    // alone does not make a field known.
    bool IsKnownField(const std::string& fieldId) override { return fieldTypes.count(fieldId) > 0; }
    int32_t FieldType(const std::string& fieldId) override;
    int32_t MaxFieldLength(const std::string& fieldId) const override;
    std::string GetItemFileUrl(OVSyncItem* item) override;
    std::string GetItemLink(OVSyncItem* item) override;
    OVSyncItem* GetInbox() override;

    // Set by the test.
    std::map<int32_t, FieldChoices> choices;  // by field kind; 12 for links
    // The type per field id.
    std::map<std::string, int32_t> fieldTypes;
    // Keyed by label name, or by a label's numeric id written as text; a label not listed gives a
    // default Color.
    std::map<std::string, Color> labelColors;
    std::set<std::string> protectedIds;
    // The longest value per field id; fields not listed have no limit.
    std::map<std::string, int32_t> maxLengths;
    // When false, GetInbox returns null and creates nothing.
    bool hasInbox = true;
    // What was asked, one line per call.
    std::vector<std::string> calls;
    // Counts the GetInbox calls, which leave no line in `calls`.
    int inboxRequests = 0;

private:
    OVSyncItem* Parent(const std::string& parentId) const;
    // Takes ownership, and falls back to the root list if the parent is not found.
    void Insert(std::unique_ptr<OVSyncItem> item, const std::string& parentId, int32_t index);
    // Returns the owner; dropping it destroys the item with its subtree.
    std::unique_ptr<OVSyncItem> Detach(OVSyncItem* item);
    void Register(OVSyncItem* item);
    void Unregister(OVSyncItem* item);
    // Shared by new documents and folders, so a document and then a folder get 1000 and 1001. It
    // is not checked against ids the test chose, which should stay clear of this range.
    int nextId = 1000;
    // Trashed items by id, kept so that RestoreItem can put them back.
    std::map<std::string, std::unique_ptr<OVSyncItem>> trash;
};
