#include "foundation/DictionaryFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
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
constexpr int32_t kCodeFile = 7;

const std::string kMessageTooDeepToWrite = "Value nested too deeply to be written: ";
const std::string kMessageTooDeepToRead = "Value nested too deeply to be read: ";

// A dictionary file is a few megabytes at most (ten thousand keys take about one); anything far
// larger is not one of ours and is not read into memory.
constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;

// A zero byte would end the file for the XML reader, losing every item after it on the next
// load; it is written as "?", which is what the reader makes of the other control characters.
const std::string& WritableText(const std::string& text, std::string& scratch)
{
    if (text.find('\0') == std::string::npos) {
        return text;
    }
    scratch = text;
    std::replace(scratch.begin(), scratch.end(), '\0', '?');
    return scratch;
}

// Texts of white space only and CRs survive through the XML layer's text writer.
XmlElement* AddTextChild(XmlElement& parent, const std::string& name, const std::string& text, std::string& scratch)
{
    return parent.AddChild(name, WritableText(text, scratch));
}

enum class ItemRead { Ok, Incomplete, TooDeep };

// Nothing the program writes lacks the key, the value or its type; such an item cannot be given
// a meaning that survives the next save, so readers skip it.
ItemRead ReadItem(const XmlElement& item, std::string& key, FLData& value)
{
    const XmlElement* keyElement = item.FindChild(kKeyName);
    const XmlElement* valueElement = item.FindChild(kValueName);
    const XmlAttribute* type = valueElement != nullptr ? valueElement->FindAttribute(kTypeAttribute) : nullptr;
    if (keyElement == nullptr || type == nullptr) {
        return ItemRead::Incomplete;
    }
    key = keyElement->GetText();
    return FLData::FromMarkupChecked(*valueElement, type->GetValue(), value) ? ItemRead::Ok : ItemRead::TooDeep;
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
    items[key] = value;
    Notify(kItemsChanged);
}

FLData DictionaryFile::Get(const std::string& key) const
{
    auto it = items.find(key);
    return it != items.end() ? it->second : FLData();
}

bool DictionaryFile::Contains(const std::string& key) const
{
    return items.find(key) != items.end();
}

void DictionaryFile::LoadFromFile(const std::string& path)
{
    OVDocumentError error;
    LoadFromFile(path, error);
}

void DictionaryFile::LoadFromFile(const std::string& path, OVDocumentError& error)
{
    OVDocumentError readError;
    std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(path, readError, kMaxFileBytes);
    if (readError.code != 0 || document == nullptr || document->GetRoot() == nullptr) {
        error.code = readError.code;
        error.message = readError.message;
        return;
    }
    // Read everything first and merge at the end. An item nested too deep is left out, not the
    // file: for the preferences that would reset every one of them, and the next save would
    // write the defaults over the user's.
    Items read;
    for (const XmlElement* item : document->GetRoot()->FindChildren(kItemName)) {
        std::string key;
        FLData value;
        switch (ReadItem(*item, key, value)) {
            case ItemRead::Ok:
                read[std::move(key)] = std::move(value);
                break;
            case ItemRead::Incomplete:
                break;
            case ItemRead::TooDeep:
                error.details.push_back(kMessageTooDeepToRead + key);
                break;
        }
    }
    // The file's items win; the nodes of keys it does not name move over without copies.
    read.merge(items);
    items.swap(read);
}

bool DictionaryFile::SaveToFile(const std::string& path) const
{
    OVDocumentError error;
    return SaveToFile(path, error);
}

bool DictionaryFile::SaveToFile(const std::string& path, OVDocumentError& error) const
{
    // The writer would leave out what lies too deep and report success; the reload would then
    // lack it. Such a value fails the save before the last good file is touched.
    for (const auto& [key, value] : items) {
        if (!value.FitsMarkup()) {
            error.code = kCodeFile;
            error.message = kMessageTooDeepToWrite + key;
            return false;
        }
    }
    auto root = XmlElement::Create(kRootName);
    WriteToElement(*root);
    XmlDocument document(std::move(root));
    return document.WriteFile(path, error);
}

void DictionaryFile::ReadFromElement(const XmlElement& element)
{
    for (const XmlElement* item : element.FindChildren(kItemName)) {
        std::string key;
        FLData value;
        if (ReadItem(*item, key, value) == ItemRead::Ok) {
            items[std::move(key)] = std::move(value);
        }
    }
}

void DictionaryFile::WriteToElement(XmlElement& element) const
{
    element.RemoveAllChildren();
    element.RemoveAllAttributes();
    std::string markup;
    std::string scratch;
    for (const auto& [key, value] : items) {
        XmlElement* item = element.AddChild(kItemName);
        AddTextChild(*item, kKeyName, key, scratch);
        const std::string& type = value.TypeRef();
        XmlElement* valueElement;
        if (type == "array" || type == "map") {
            markup.clear();
            value.AppendMarkup(markup);
            valueElement = item->AddChild(kValueName, markup);
            valueElement->SetRaw(true);
        } else {
            valueElement = AddTextChild(*item, kValueName, value.ValueRef(), scratch);
        }
        valueElement->AddAttribute(kTypeAttribute, WritableText(type, scratch));
    }
}

Json::Value DictionaryFile::ToJson() const
{
    Json::Value object(Json::objectValue);
    for (const auto& [key, value] : items) {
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
            items[it.name()] = std::move(value);
        }
    }
}
