/*
 * Declares a weekday in two layers: the base holds the name, short name and index with setters
 * that record undo and notify, and the derived class adds reading and writing. Objects come from
 * the static factories, which return sole ownership.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/JsonSerializable.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

struct OVDocumentError;
class XmlElement;

// Generated-style base of a weekday of a calendar.
class OVWeekday_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // The value a setter passes to Notify, telling which field changed.
    enum ChangeKind : int32_t {
        kName = 0,
        kShortName = 1,
        kIndex = 2,
    };

    static std::unique_ptr<class OVWeekday> Create(int32_t index, const std::string& name,
                                                   const std::string& shortName);

    const std::string& GetName() const { return name; }
    const std::string& GetShortName() const { return shortName; }
    int32_t GetIndex() const { return index; }

    void SetName(const std::string& value);
    void SetShortName(const std::string& value);
    void SetIndex(int32_t value);

    bool IsLoaded() const { return loaded; }

protected:
    OVWeekday_Auto();

    std::string name;
    std::string shortName;
    int32_t index = 0;
    // False while a factory fills the object; the setters record undo only once it is true.
    bool loaded = false;
};

class OVWeekday : public OVWeekday_Auto, public JsonSerializable {
public:
    static std::unique_ptr<OVWeekday> FromJson(const Json::Value& object, OVDocumentError& error);
    static std::unique_ptr<OVWeekday> FromXml(const XmlElement& element, OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    // Lets Create in the base call the private constructor.
    friend class OVWeekday_Auto;
    OVWeekday() = default;
};
