#include "foundation/DictionaryFile.h"

#include <memory>
#include <utility>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

using FLLibrary::FLData;

namespace {

const std::string kRootName = "Dictionary";
const std::string kItemName = "DictionaryItem";
const std::string kKeyName = "key";
const std::string kValueName = "value";
const std::string kTypeAttribute = "type";

constexpr int32_t kItemsChanged = 0;

enum class ItemRead { Ok, Incomplete, TooDeep };

// Nothing the program writes lacks the key, the value or its type; such an item cannot be given
// a meaning that survives the next save, so readers skip it.
ItemRead ReadItem(const XmlElement& item, std::string& key, FLData& value)
{
    const XmlElement* keyElement = item.FindChild(kKeyName);
    const XmlElement* valueElement = item.FindChild(kValueName);
    const XmlAttribute* type =
        valueElement != nullptr ? valueElement->FindAttribute(kTypeAttribute) : nullptr;
    if (keyElement == nullptr || type == nullptr) {
        return ItemRead::Incomplete;
    }
    key = keyElement->GetText();
    return FLData::FromMarkupChecked(*valueElement, type->GetValue(), value) ? ItemRead::Ok
                                                                              : ItemRead::TooDeep;
}

}  // namespace

DictionaryFile::DictionaryFile() : ChangeNotifier(this) {}

DictionaryFile::DictionaryFile(const XmlElement& element) : ChangeNotifier(this)
{
    ReadFromElement(element);
}

// The items go first (members before bases); the notifier base then tells the listeners that
// the object is destroyed.
DictionaryFile::~DictionaryFile() = default;

void DictionaryFile::Set(const FLData& value, const std::string& key)
{
    items_[key] = value;
    Notify(kItemsChanged);
}

FLData DictionaryFile::Get(const std::string& key) const
{
    auto it = items_.find(key);
    return it != items_.end() ? it->second : FLData();
}

bool DictionaryFile::Contains(const std::string& key) const
{
    return items_.find(key) != items_.end();
}

void DictionaryFile::LoadFromFile(const std::string& path)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(path, error);
    if (error.code != 0 || document == nullptr || document->GetRoot() == nullptr) {
        return;
    }
    // Read everything first, so a file refused half-way leaves the dictionary untouched.
    Items read;
    for (const XmlElement* item : document->GetRoot()->FindChildren(kItemName)) {
        std::string key;
        FLData value;
        switch (ReadItem(*item, key, value)) {
        case ItemRead::Ok: read[std::move(key)] = std::move(value); break;
        case ItemRead::Incomplete: break;
        case ItemRead::TooDeep: return;
        }
    }
    for (auto& [key, value] : read) {
        items_[key] = std::move(value);
    }
}

bool DictionaryFile::SaveToFile(const std::string& path) const
{
    auto root = XmlElement::Create(kRootName);
    WriteToElement(*root);
    XmlDocument document(std::move(root));
    OVDocumentError error;
    document.WriteFile(path, error);
    return error.code == 0;
}

void DictionaryFile::ReadFromElement(const XmlElement& element)
{
    for (const XmlElement* item : element.FindChildren(kItemName)) {
        std::string key;
        FLData value;
        if (ReadItem(*item, key, value) == ItemRead::Ok) {
            items_[std::move(key)] = std::move(value);
        }
    }
}

void DictionaryFile::WriteToElement(XmlElement& element) const
{
    element.RemoveAllChildren();
    element.RemoveAllAttributes();
    std::string markup;
    for (const auto& [key, value] : items_) {
        XmlElement* item = element.AddChild(kItemName);
        item->AddChild(kKeyName, key);
        const std::string& type = value.TypeRef();
        XmlElement* valueElement;
        if (type == "array" || type == "map") {
            markup.clear();
            value.AppendMarkup(markup);
            valueElement = item->AddChild(kValueName, markup);
            valueElement->SetRaw(true);
        } else {
            valueElement = item->AddChild(kValueName, value.ValueRef());
        }
        valueElement->AddAttribute(kTypeAttribute, type);
    }
}

Json::Value DictionaryFile::ToJson() const
{
    Json::Value object(Json::objectValue);
    for (const auto& [key, value] : items_) {
        object[key] = value.ToJson();
    }
    return object;
}

void DictionaryFile::FromJson(const Json::Value& json)
{
    if (!json.isObject()) {
        return;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        FLData value;
        if (FLData::FromJsonChecked(*it, value)) {
            items_[it.name()] = std::move(value);
        }
    }
}
