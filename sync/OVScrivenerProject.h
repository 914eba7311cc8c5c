#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Color.h"
#include "foundation/PackageFolder.h"
#include "foundation/XmlDocument.h"
#include "sync/OVSyncProject.h"

struct OVDocumentError;
class OVScrivenerDocument;

// A custom metadata field of a Scrivener project.
struct OVScrivenerCustomField {
    std::string id;
    std::string title;
    // 0 text, 1 date, 2 checkbox, 3 list.
    int32_t type = 0;
    bool wraps = false;
    std::map<int32_t, std::string> options;
    bool hasTime = false;
    XmlElement* element = nullptr;
};

// A Scrivener project package: a ".scriv" folder with one ".scrivx" file (the binder and the
// project's vocabularies) and a "Files" folder. The ".scrivx" stays in memory as one XML document
// from open to close; what the program does not touch is written back as it was read. While the
// project is open, "Files/user.lock" tells other applications that it is in use.
class OVScrivenerProject : public OVSyncProject {
public:
    explicit OVScrivenerProject(OVSyncManager* manager);
    ~OVScrivenerProject() override;

    // A project opened at the path; null with the reason in the record, and no lock of its own
    // left behind, when it does not open.
    static std::unique_ptr<OVSyncProject> Create(OVSyncManager* manager, const std::string& path,
                                                 OVDocumentError& error);

    // The bytes of "Files/user.lock"; other applications read them, so they stay as they are.
    static const char* const kLockContent;
    // A synopsis is a few lines of text; a larger file is not the item's synopsis and reads as
    // none.
    static constexpr uint64_t kMaxSynopsisBytes = 10ull * 1024 * 1024;

    bool Open(const std::string& projectPath, OVDocumentError& error) override;
    bool Refresh() override { return true; }
    // Writes the items back, stamps the file, copies the previous file to "Files/binder.autosave"
    // and replaces the ".scrivx" through a temporary file. False when the file was not written.
    bool Save() override;
    // Saves and removes the lock, when this object made the lock.
    void Close() override;
    bool IsIdle() const override { return true; }
    std::unique_ptr<OVSyncSettings> CreateDefaultSettings() override;
    int32_t GetKind() const override { return 0; }
    std::string GetKindName() const override { return "Scrivener"; }
    bool HasPendingRequests() const override { return false; }
    bool RunNextTask() override { return false; }
    int32_t MaxFieldLength(const std::string& fieldId) const override;
    void ItemChanged(OVSyncItem* item) override { static_cast<void>(item); }
    void SetItemTitle(OVSyncItem* item, const std::string& title) override;
    void SetItemProperty(OVSyncItem* item, const std::string& propertyName, const std::string& value) override;
    void RecreateItem(const std::string& id, int32_t numericId, const std::string& parentId, int32_t index,
                      const std::string& title, const std::string& type, const Properties& properties) override;
    void CreateDocument(const Properties& properties, const std::string& parentId, CreatedCallback onCreated) override;
    void CreateDocumentAt(const Properties& properties, const std::string& parentId, int32_t index,
                          CreatedCallback onCreated) override;
    void CreateFolder(const Properties& properties, const std::string& parentId, CreatedCallback onCreated) override;
    void MoveItem(const std::string& id, const std::string& parentId, int32_t index) override;
    void TrashItem(const std::string& id) override;
    void RestoreItem(const std::string& id, const std::string& parentId, int32_t index) override;
    void DeleteItem(const std::string& id) override;
    OVSyncItem* FindItemLocation(const std::string& id, std::string& parentId, int32_t& index) override;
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
    bool IsProtectedItem(const std::string& id) override;
    bool CanLinkItem(const std::string& id) override;
    Color ColorForLabelId(int32_t labelId) override;
    Color ColorForLabelName(const std::string& labelName) override;
    bool IsKnownField(const std::string& fieldId) override;
    int32_t FieldType(const std::string& fieldId) override;
    bool DateFieldHasTime(const std::string& fieldId) const override;
    std::string GetItemFileUrl(OVSyncItem* item) override;
    std::string GetItemLink(OVSyncItem* item) override;
    // Found through "SyncInbox" when that names an item; otherwise a root folder "Inbox" is made
    // before the last root and its id stored there.
    OVSyncItem* GetInbox() override;
    // A new numeric binder ID, one above the largest known.
    virtual int32_t NextBinderId();

    // What the items need of the package.
    double GetVersion() const { return version; }
    bool IsNewLayout() const { return newLayout; }
    XmlDocument* GetDocument() const { return document.get(); }
    XmlElement* GetRootElement() const { return rootElement; }
    std::string GetScrivxPath() const { return scrivxPath; }
    // The package's files, reached without symbolic links.
    const PackageFolder& GetPackage() const { return package; }
    int32_t GetMaxBinderId() const { return maxBinderId; }
    // The item's synopsis file below the package; "" when the item names no safe file: in the
    // new layout its id must be a UUID (8-4-4-4-12 hexadecimal digits), or the path could leave
    // the package.
    std::string SynopsisPath(const std::string& id, int32_t numericId) const;
    // The folder below the package made before a synopsis is written; "" as for SynopsisPath.
    std::string ItemFolder(const std::string& id) const;
    // Enters an item read from the file in the item map and keeps the largest binder ID.
    void RegisterItem(OVSyncItem* item);

    // Vocabularies: names by id ("" when unknown) and ids by name (-1 when not found and not
    // created); a created entry joins the tables and the XML document at once.
    std::string StatusName(int32_t id) const;
    std::string LabelName(int32_t id) const;
    std::string KeywordName(int32_t id) const;
    std::string ListOptionName(const std::string& fieldId, int32_t optionId) const;
    int32_t StatusIdForName(const std::string& statusName, bool create);
    int32_t LabelIdForName(const std::string& labelName, bool create);
    int32_t KeywordIdForName(const std::string& keywordName, bool create);
    int32_t ListOptionIdForName(const std::string& fieldId, const std::string& optionName, bool create);
    // A new custom field for a timeline field of the sync field kind; its id ("orvel" and the
    // name without spaces, numbered when taken) is returned.
    std::string CreateCustomField(const std::string& fieldName, int32_t kind);

private:
    void CreateItem(const std::string& id, int32_t numericId, const std::string& type, const Properties& properties,
                    const std::string& parentId, int32_t index);
    // The index that puts a new item last among the parent's children, or before the last root.
    int32_t IndexAfterLast(const std::string& parentId) const;
    // Under the parent with that id; at the top level when none has it.
    void PlaceItem(std::unique_ptr<OVSyncItem> item, std::unique_ptr<XmlElement> element, const std::string& parentId,
                   int32_t index);
    // An index below 0 or not below the number of roots appends.
    void InsertRootItem(std::unique_ptr<OVSyncItem> item, std::unique_ptr<XmlElement> element, int32_t index);
    // Nothing for an item that has a parent.
    std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> RemoveRootItem(OVSyncItem* item);
    std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> DetachItem(OVSyncItem* item);
    void ReleaseLock();
    void ReadLabelsStatusKeywords();
    void ReadKeyword(XmlElement* keyword);
    void ReadCustomFieldSettings(XmlElement* settings);
    void ReadChildren(OVSyncItem* item, XmlElement* element);
    OVScrivenerCustomField* FindCustomField(const std::string& fieldId);
    const OVScrivenerCustomField* FindCustomField(const std::string& fieldId) const;

    std::unique_ptr<XmlDocument> document;
    XmlElement* rootElement = nullptr;
    XmlElement* binderElement = nullptr;
    XmlElement* labelsElement = nullptr;
    XmlElement* statusItemsElement = nullptr;
    XmlElement* keywordsElement = nullptr;
    std::string draftFolderId;
    std::string researchFolderId;
    std::string trashFolderId;
    std::string statusTitle = "Status";
    std::string labelTitle = "Label";
    std::vector<OVScrivenerCustomField> textFields;
    std::vector<OVScrivenerCustomField> wrappingTextFields;
    std::vector<OVScrivenerCustomField> dateFields;
    std::vector<OVScrivenerCustomField> checkboxFields;
    std::vector<OVScrivenerCustomField> listFields;
    std::map<int32_t, std::string> statusNames;
    std::map<int32_t, std::string> labelNames;
    std::map<int32_t, std::string> keywordNames;
    std::map<int32_t, Color> labelColors;
    std::map<std::string, int32_t> fieldTypes;
    std::string lockPath;
    std::string scrivxPath;
    // The ".scrivx" below the package.
    std::string scrivxName;
    PackageFolder package;
    const std::vector<std::string> reservedFieldIds;
    int32_t maxBinderId = -1;
    int32_t maxStatusId = 0;
    int32_t maxLabelId = 0;
    int32_t maxKeywordId = 0;
    bool lockCreated = false;
    double version = -1.0;
    bool newLayout = false;
};
