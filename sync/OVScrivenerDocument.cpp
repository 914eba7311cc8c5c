/*
 * Converts single binder elements into items that hold name-to-text properties, and writes whole
 * item trees back into the same elements. ReadFromXml lets the project turn ids into names and
 * keeps a copy of what it read; on save, WriteToXml walks the tree while WriteSynopsis and
 * WriteMetaData compare against that copy, so unchanged values keep their stored form. An item has
 * only a plain pointer to its element, which the XML tree owns, so inserting and removing must
 * change both trees together. The project's vocabularies and field types have to be loaded before
 * an item is read.
 */
#include "sync/OVScrivenerDocument.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <vector>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "sync/OVScrivenerProject.h"

namespace {

struct TypeName {
    const char* attribute;
    const char* type;
};

// The table is searched in both directions. Each attribute and each type occurs once, so a listed
// name survives the way there and back.
constexpr TypeName kTypes[] = {
    {"DraftFolder", "draft"},
    {"ResearchFolder", "research"},
    {"TrashFolder", "trash"},
    {"Folder", "folder"},
    {"Text", "document"},
    {"Image", "image"},
    {"PDF", "pdf"},
    {"Media", "media"},
    {"WebArchive", "archive"},
    {"Other", "other"},
};

// The whole text must be a decimal integer in 32 bits; anything else gives `fallback`.
int32_t ReadStrictInt(const std::string& text, int32_t fallback)
{
    // from_chars skips no white space and takes no plus sign, so " 5", "+5" and "5x" give the
    // fallback, as does a number beyond 32 bits, which sets an error code.
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty() ? value : fallback;
}

// Leading white space and trailing text allowed, as integer texts are read elsewhere; 0 when
// there are no digits.
int32_t ReadLooseInt(const std::string& text)
{
    // For "  +12abc" the search stops at the plus, which from_chars would not accept and is
    // stepped over, and 12 is read. A number too large for 32 bits gives 0.
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return 0;
    if (text[start] == '+')
        ++start;
    int32_t value = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

// Turns the stored form of a custom field into the text that items hold, by field type: 1 is a
// date, 2 a checkbox, 3 a list, and the rest is plain text that passes unchanged. WrittenValue is
// the way back, so a change to one needs a matching change in the other.
std::string ReadValue(OVScrivenerProject& project, const std::string& field, const std::string& raw)
{
    switch (project.FieldType(field)) {
        case 3:
            return project.ListOptionName(field, ReadStrictInt(raw, -1));
        case 2:
            for (const char* yes : {"yes", "on", "1", "true"}) {
                if (EqualsIgnoreCase(raw, yes))
                    return "Yes";
            }
            return "No";
        case 1:
            // Ten characters hold year, month and day; nineteen add a space and the time to the
            // second, so a zone after that is dropped. substr accepts a length past the end, so a
            // shorter text comes back whole.
            return raw.substr(0, project.DateFieldHasTime(field) ? 19 : 10);
        default:
            return raw;
    }
}

// The list case can change the XML document: an option name not yet known is created as a new
// option of the field. An empty list value is stored as -1. A date field without time gains
// midnight, which ReadValue cuts off again.
std::string WrittenValue(OVScrivenerProject& project, const std::string& field, const std::string& value)
{
    switch (project.FieldType(field)) {
        case 3:
            return std::to_string(value.empty() ? -1 : project.ListOptionIdForName(field, value, true));
        case 2:
            for (const char* yes : {"yes", "1", "true"}) {
                if (EqualsIgnoreCase(value, yes))
                    return "Yes";
            }
            return "No";
        case 1:
            return project.DateFieldHasTime(field) ? value : value + " 00:00:00";
        default:
            return value;
    }
}

}  // namespace

std::string OVScrivenerDocument::TypeFromAttribute(const std::string& attribute)
{
    for (const TypeName& entry : kTypes) {
        if (attribute == entry.attribute)
            return entry.type;
    }
    return "document";
}

std::string OVScrivenerDocument::AttributeFromType(const std::string& type)
{
    for (const TypeName& entry : kTypes) {
        if (type == entry.type)
            return entry.attribute;
    }
    return "Text";
}

// Builds this one item without its children: the project walks "Children" itself and attaches them
// with AddChild.
std::unique_ptr<OVScrivenerDocument> OVScrivenerDocument::ReadFromXml(XmlElement* element, OVScrivenerProject& project)
{
    auto item = std::make_unique<OVScrivenerDocument>();
    item->type = "document";
    item->state.status = OVSyncStatusUnknown;
    XmlAttribute* uuid = element->FindAttribute("UUID");
    // The new id goes into the element itself, so the next save stores it and later sessions find
    // the item under the same id.
    if (uuid == nullptr)
        uuid = element->AddAttribute("UUID", Guid::NewGuidString());
    item->id = uuid->GetValue();
    item->state.itemId = item->id;

    // In the old layout an item's files are named by its number, so an item needs one; in the new
    // layout they are found by UUID and the number stays -1.
    if (!project.IsNewLayout()) {
        const XmlAttribute* idAttribute = element->FindAttribute("ID");
        if (idAttribute == nullptr)
            return nullptr;
        item->numericId = ReadLooseInt(idAttribute->GetValue());
    } else {
        item->numericId = -1;
    }
    item->element = element;

    const XmlElement* titleElement = element->FindChild("Title");
    item->title = titleElement != nullptr ? titleElement->GetText() : std::string();
    // WriteToXml turns exactly this text back into an empty title, so the substitute for a missing
    // title does not reach the "Title" element.
    if (item->title.empty())
        item->title = "Untitled";
    if (const XmlAttribute* typeAttribute = element->FindAttribute("Type"))
        item->type = TypeFromAttribute(typeAttribute->GetValue());

    item->properties["Title"] = item->title;
    // A synopsis file that is a link, or too large to be one, reads as none.
    std::string synopsis;
    const std::string synopsisPath = project.SynopsisPath(item->id, item->numericId);
    if (!synopsisPath.empty())
        project.GetPackage().ReadFile(synopsisPath, OVScrivenerProject::kMaxSynopsisBytes, synopsis);
    item->properties["Synopsis"] = synopsis;
    item->synopsisRead = synopsis;

    // The property exists only when the element does, so reading alone gives an item without
    // "Keywords" no empty list on save. The names are joined by line breaks because WriteMetaData
    // splits them by lines.
    if (const XmlElement* keywords = element->FindChild("Keywords")) {
        std::vector<std::string> names;
        for (const XmlElement* keywordId : keywords->FindChildren("KeywordID"))
            names.push_back(project.KeywordName(ReadLooseInt(keywordId->GetText())));
        item->properties["Keywords"] = JoinStrings(names, "\n");
    }

    if (const XmlElement* metaData = element->FindChild("MetaData")) {
        const XmlElement* statusId = metaData->FindChild("StatusID");
        item->properties["Status"] = project.StatusName(statusId ? ReadLooseInt(statusId->GetText()) : -1);
        const XmlElement* labelId = metaData->FindChild("LabelID");
        item->properties["Label"] = project.LabelName(labelId ? ReadLooseInt(labelId->GetText()) : -1);
        if (const XmlElement* custom = metaData->FindChild("CustomMetaData")) {
            for (const XmlElement* entry : custom->FindChildren("MetaDataItem")) {
                const XmlElement* fieldId = entry->FindChild("FieldID");
                // A value that names no field belongs to nothing the program can map.
                if (fieldId == nullptr)
                    continue;
                const XmlElement* value = entry->FindChild("Value");
                const std::string field = fieldId->GetText();
                item->properties[field] = ReadValue(project, field, value ? value->GetText() : std::string());
            }
        }
    }
    // The copy is taken last, after the properties are filled in: one added after it would count
    // as changed and be written at each save.
    item->valuesRead = item->properties;
    return item;
}

// valuesRead and synopsisRead stay empty, so each property counts as changed on save, while an
// empty synopsis creates no file. The element is only pointed to: the caller keeps owning it and
// must place it in the XML tree.
std::unique_ptr<OVScrivenerDocument> OVScrivenerDocument::Create(const std::string& id, int32_t numericId,
                                                                 const std::map<std::string, std::string>& properties,
                                                                 XmlElement* element)
{
    auto item = std::make_unique<OVScrivenerDocument>();
    item->type = "document";
    item->id = id;
    item->numericId = numericId;
    item->properties = properties;
    if (item->properties.count("Title") == 0)
        item->properties["Title"] = "";
    item->title = item->properties["Title"];
    item->element = element;
    item->state.status = OVSyncStatusUnchanged;
    item->state.itemId = id;
    return item;
}

void OVScrivenerDocument::WriteToXml(OVSyncProject& baseProject)
{
    auto& project = static_cast<OVScrivenerProject&>(baseProject);
    // Each item writes its own values after its children's; the pending list keeps the tree's
    // depth off the call stack.
    struct Step {
        OVScrivenerDocument* item;
        bool childrenDone;
    };
    // Each item is taken from the list twice. First it gets its attributes and its "Children"
    // element and goes back under its children; once they are done, it writes title, synopsis and
    // metadata. For a folder A with B and C the values are written in the order B, C, A, which is
    // also the order in which new statuses, labels and keywords receive their ids.
    std::vector<Step> pending = {{this, false}};
    while (!pending.empty()) {
        Step step = pending.back();
        pending.pop_back();
        OVScrivenerDocument* item = step.item;
        XmlElement* itemElement = item->element;
        if (!step.childrenDone) {
            // An element made by CreateItem is bare, so a new item gets its number and UUID here
            // on its first save; attributes already present are kept.
            if (itemElement->FindAttribute("ID") == nullptr)
                itemElement->AddAttribute("ID", std::to_string(item->numericId));
            if (itemElement->FindAttribute("UUID") == nullptr)
                itemElement->AddAttribute("UUID", item->id);
            itemElement->GetOrAddAttribute("Type")->SetValue(AttributeFromType(item->type));
            itemElement->GetOrAddChild("Children");
            pending.push_back({item, true});
            for (auto child = item->children.rbegin(); child != item->children.rend(); ++child)
                pending.push_back({static_cast<OVScrivenerDocument*>(*child), false});
            continue;
        }
        std::map<std::string, std::string> unwritten = item->properties;
        itemElement->GetOrAddChild("Title")->SetText(item->title == "Untitled" ? std::string() : item->title);
        item->WriteSynopsis(project);
        item->WriteMetaData(project, unwritten);
    }
}

void OVScrivenerDocument::WriteSynopsis(OVScrivenerProject& project)
{
    auto found = properties.find("Synopsis");
    if (found == properties.end())
        return;
    const std::string synopsisPath = project.SynopsisPath(id, numericId);
    if (synopsisPath.empty())
        return;
    // An empty synopsis leaves the file alone, unless the user emptied one that was read.
    const PackageFolder& package = project.GetPackage();
    if (found->second.empty() && (synopsisRead.empty() || !package.IsFile(synopsisPath)))
        return;
    // A file that already holds these bytes is left as it is: each write is made durable on its
    // own, and rewriting two thousand unchanged synopses made every save of a large binder slow.
    std::string onDisk;
    if (package.ReadFile(synopsisPath, OVScrivenerProject::kMaxSynopsisBytes, onDisk) && onDisk == found->second) {
        synopsisRead = found->second;
        return;
    }
    // A link in the file's or the folder's place is replaced, never written through.
    package.CreateFolders(project.ItemFolder(id));
    // synopsisRead follows what the file holds. After an emptied synopsis has been written once,
    // the next save returns early; after a failed write the old text stays here, so the next save
    // tries again.
    if (package.WriteFile(synopsisPath, found->second))
        synopsisRead = found->second;
}

void OVScrivenerDocument::WriteMetaData(OVScrivenerProject& project, std::map<std::string, std::string>& unwritten)
{
    XmlElement* metaData = element->GetOrAddChild("MetaData");
    auto unchanged = [&](const std::string& name) {
        auto now = properties.find(name);
        auto read = valuesRead.find(name);
        return now != properties.end() && read != valuesRead.end() && now->second == read->second;
    };
    // What was read and not changed since stays as the file has it. Every such property was
    // read from an element that still exists, so nothing needs adding either.
    std::map<std::string, std::string> changed;
    for (const auto& [name, value] : properties) {
        if (!unchanged(name))
            changed[name] = value;
    }
    for (auto entry = unwritten.begin(); entry != unwritten.end();) {
        if (unchanged(entry->first))
            entry = unwritten.erase(entry);
        else
            ++entry;
    }
    // An empty name is what a missing or unknown id reads as: it keeps the id as it was rather
    // than invent a nameless status or label.
    if (auto status = changed.find("Status"); status != changed.end()) {
        const int32_t statusId = project.StatusIdForName(status->second, !status->second.empty());
        if (statusId >= 0)
            metaData->GetOrAddChild("StatusID")->SetText(std::to_string(statusId));
    }
    if (auto label = changed.find("Label"); label != changed.end()) {
        const int32_t labelId = project.LabelIdForName(label->second, !label->second.empty());
        if (labelId >= 0)
            metaData->GetOrAddChild("LabelID")->SetText(std::to_string(labelId));
    }
    if (auto keywords = changed.find("Keywords"); keywords != changed.end()) {
        XmlElement* list = element->GetOrAddChild("Keywords");
        list->RemoveAllChildren();
        for (const std::string& line : SplitLines(keywords->second))
            list->AddChild("KeywordID", std::to_string(project.KeywordIdForName(line, true)));
    }
    XmlElement* custom = metaData->GetOrAddChild("CustomMetaData");
    // These five are stored elsewhere, in the title element, the synopsis file or the id elements
    // above, so they must not turn up as custom fields.
    for (const char* own : {"Title", "Synopsis", "Status", "Label", "Keywords"})
        unwritten.erase(own);
    for (XmlElement* entry : custom->FindChildren("MetaDataItem")) {
        const XmlElement* fieldId = entry->FindChild("FieldID");
        if (fieldId == nullptr)
            continue;
        // A value without its "Value" child gets one, so the file has the form others expect.
        if (entry->FindChild("Value") == nullptr) {
            // The lookup goes to properties, since an unchanged field has already left unwritten
            // but still needs its "Value" child.
            auto value = properties.find(fieldId->GetText());
            if (value != properties.end())
                entry->AddChild("Value", WrittenValue(project, value->first, value->second));
        }
        auto found = unwritten.find(fieldId->GetText());
        if (found == unwritten.end())
            continue;
        entry->GetOrAddChild("Value")->SetText(WrittenValue(project, found->first, found->second));
        unwritten.erase(found);
    }
    for (const auto& [field, value] : unwritten) {
        XmlElement* entry = custom->AddChild("MetaDataItem");
        entry->AddChild("FieldID", field);
        entry->AddChild("Value", WrittenValue(project, field, value));
    }
}

// Attaches an item whose element is already in its place, as on reading; InsertChild is for an
// item that brings its element along. children holds the order, ownedChildren only the ownership.
void OVScrivenerDocument::AddChild(std::unique_ptr<OVSyncItem> child)
{
    child->SetParent(this);
    children.push_back(child.get());
    ownedChildren.push_back(std::move(child));
}

void OVScrivenerDocument::InsertChild(std::unique_ptr<OVSyncItem> child, std::unique_ptr<XmlElement> childElement,
                                      int32_t index)
{
    child->SetParent(this);
    XmlElement* list = element->GetOrAddChild("Children");
    if (index < 0 || index >= static_cast<int32_t>(children.size())) {
        children.push_back(child.get());
        ownedChildren.push_back(std::move(child));
        list->AddChild(std::move(childElement));
        return;
    }
    // The element goes before the element of the child now at that place.
    XmlElement* before = static_cast<OVScrivenerDocument*>(children[static_cast<size_t>(index)])->element;
    // Item and element positions can differ: an element that ReadFromXml turned down has no item
    // but still sits in the list. With one such element in front, child 0 is element 1.
    int32_t elementIndex = -1;
    const auto& listChildren = list->GetChildren();
    for (size_t i = 0; i < listChildren.size(); ++i) {
        if (listChildren[i].get() == before)
            elementIndex = static_cast<int32_t>(i);
    }
    children.insert(children.begin() + index, child.get());
    ownedChildren.push_back(std::move(child));
    list->InsertChild(std::move(childElement), elementIndex);
}

void OVScrivenerDocument::InsertChild(std::unique_ptr<OVSyncItem> /*child*/, int32_t /*index*/)
{
    std::cout << "OVScrivenerDocument::InsertChild() called without xmlElement. Should never happen." << std::endl;
}

// Hands both item and element over to the caller, who can place them elsewhere or drop them. Both
// are null when the item is not a child of this one. The item keeps its old parent pointer until
// it is placed again.
std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> OVScrivenerDocument::RemoveChild(OVSyncItem* child)
{
    if (child == nullptr || child->GetParent() != this)
        return {};
    auto place = std::find(children.begin(), children.end(), child);
    auto owned = std::find_if(ownedChildren.begin(), ownedChildren.end(),
                              [&](const std::unique_ptr<OVSyncItem>& entry) { return entry.get() == child; });
    if (place == children.end() || owned == ownedChildren.end())
        return {};
    children.erase(place);
    std::unique_ptr<OVSyncItem> taken = std::move(*owned);
    ownedChildren.erase(owned);
    std::unique_ptr<XmlElement> childElement;
    if (XmlElement* list = element->FindChild("Children"))
        childElement = list->RemoveChild(static_cast<OVScrivenerDocument*>(child)->element);
    return {std::move(childElement), std::move(taken)};
}
