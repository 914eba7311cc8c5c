#pragma once

#include <concepts>
#include <map>
#include <string>
#include <type_traits>

#include <json/value.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/FLData.h"

class XmlElement;
struct OVDocumentError;

// An observable map from text keys to FLData values that persists as a small XML file (root
// "Dictionary"), as an element inside a larger XML document, or as a JSON object. The
// preferences file and a timeline's user-interface state are dictionaries. Listeners registered
// for change kind 0 hear about every Set.
//
// Each item is written as
//   <DictionaryItem><key>KEY</key><value type="TYPE">TEXT or raw FLData markup</value></DictionaryItem>
// in byte-wise key order.
class DictionaryFile : public ChangeNotifier {
public:
    using Items = std::map<std::string, FLLibrary::FLData>;

    DictionaryFile();
    // Reads the items held by `element` (see ReadFromElement).
    explicit DictionaryFile(const XmlElement& element);
    ~DictionaryFile() override;

    // Stores a copy of `value` under `key` (value first, key second), replacing any previous
    // value, and notifies change kind 0, also when the value did not change.
    // Two texts are taken in this order too: Set("Dark", "DefaultSkin").
    void Set(const FLLibrary::FLData& value, const std::string& key);
    // Texts convert to FLData implicitly, so a call with a text key first and an FLData second
    // would otherwise compile and store the key under the value's text; it is refused at compile
    // time.
    template <typename Key, typename Value>
    requires std::same_as<std::remove_cvref_t<Value>, FLLibrary::FLData> &&
        (!std::same_as<std::remove_cvref_t<Key>, FLLibrary::FLData>)void Set(Key&& key, Value&& value) = delete;
    // Copy of the value under `key`; the empty value (HasValue false) when absent.
    FLLibrary::FLData Get(const std::string& key) const;
    bool Contains(const std::string& key) const;

    // Reads the file and merges its items. A missing, unreadable or malformed file, or one larger
    // than 64 MiB, leaves the dictionary as it was; an item whose value nests deeper than
    // FLData::kMaxDepth is left out and the others are read. Nothing is reported.
    void LoadFromFile(const std::string& path);
    // The same, reporting into `error`: the reader's code and message when the file cannot be
    // read; an item left out because it nests too deep is named in the details.
    void LoadFromFile(const std::string& path, OVDocumentError& error);
    // Writes all items as a "Dictionary" file, replacing the old file only once the new one is
    // complete. True when the file was written; false, with the old file kept, also when a value
    // nests deeper than FLData::kMaxDepth (the file could not hold it).
    bool SaveToFile(const std::string& path) const;
    // The same, reporting into `error`: code 7 with a message naming the path, or the key of a
    // value nested too deep to be written (the old file then stays as it was).
    bool SaveToFile(const std::string& path, OVDocumentError& error) const;

    // Merges the "DictionaryItem" children of `element`; later items replace earlier ones, keys
    // not named stay. Items lacking "key", "value" or the "type" attribute, and values nested
    // deeper than FLData::kMaxDepth, are skipped. Sends no notification.
    void ReadFromElement(const XmlElement& element);
    // Replaces the element's children and attributes with one "DictionaryItem" per key. A zero
    // byte in a key, a text or a type name is written as "?", so the file stays readable.
    void WriteToElement(XmlElement& element) const;

    // A JSON object with one member per key (FLData::ToJson of each value).
    Json::Value ToJson() const;
    // Stores every member of a JSON object under its name, replacing existing values; anything
    // but an object is ignored, and so are members nested deeper than FLData::kMaxDepth. Sends
    // no notification.
    void FromJson(const Json::Value& json);

private:
    Items items;
};
