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

// Generated-style base of an era: fields, factory, getters and undoable setters that notify
// listeners with the field's change kind.
class OVEra_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kName = 0,
        kShortName = 1,
        kIndex = 2,
        kDuration = 3,
        kIsBackwards = 4,
        kHasLeapYears = 5,
    };

    static std::unique_ptr<class OVEra> Create(int32_t index, int64_t duration, bool isBackwards, bool hasLeapYears,
                                               const std::string& name, const std::string& shortName);

    const std::string& GetName() const { return name; }
    const std::string& GetShortName() const { return shortName; }
    int32_t GetIndex() const { return index; }
    int64_t GetDuration() const { return duration; }
    bool GetIsBackwards() const { return isBackwards; }
    bool GetHasLeapYears() const { return hasLeapYears; }

    void SetName(const std::string& value);
    void SetShortName(const std::string& value);
    void SetIndex(int32_t value);
    void SetDuration(int64_t value);
    void SetIsBackwards(bool value);
    void SetHasLeapYears(bool value);

    bool IsLoaded() const { return loaded; }

protected:
    OVEra_Auto();

    std::string name;
    std::string shortName;
    int32_t index = 0;
    int64_t duration = 0;
    bool isBackwards = false;
    bool hasLeapYears = false;
    // False while a factory or reader fills the fields: setters record undo actions only once set.
    bool loaded = false;
};

class OVEra : public OVEra_Auto, public JsonSerializable {
public:
    // Null after filling `error` (code 3) when a required key is missing. Values of the wrong
    // JSON type throw Json::LogicError, which the document loader reports.
    static std::unique_ptr<OVEra> FromJson(const Json::Value& object, OVDocumentError& error);
    // Null after filling `error` (code 4) when a child element is missing.
    static std::unique_ptr<OVEra> FromXml(const XmlElement& element, OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    friend class OVEra_Auto;
    OVEra() = default;
};
