/*
 * Declares a calendar month in two layers: a base with the fields, getters and undoable, notifying
 * setters, and a final form that adds reading and writing. Neither constructor is public, so
 * outside code gets a month from Create or one of the two readers, and owns it through the
 * returned unique_ptr.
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

// Generated-style base of a month of a calendar.
class OVMonth_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // Tells listeners which field changed. The numbers mean something only together with the
    // sender's type: 4 is the leap-year length here but kIsBackwards for an era.
    enum ChangeKind : int32_t {
        kName = 0,
        kShortName = 1,
        kIndex = 2,
        kDurationInNormalYear = 3,
        kDurationInLeapYear = 4,
    };

    static std::unique_ptr<class OVMonth> Create(int32_t index, int32_t durationInNormalYear,
                                                 int32_t durationInLeapYear, const std::string& name,
                                                 const std::string& shortName);

    const std::string& GetName() const { return name; }
    const std::string& GetShortName() const { return shortName; }
    int32_t GetIndex() const { return index; }
    int32_t GetDurationInNormalYear() const { return durationInNormalYear; }
    int32_t GetDurationInLeapYear() const { return durationInLeapYear; }

    void SetName(const std::string& value);
    void SetShortName(const std::string& value);
    void SetIndex(int32_t value);
    void SetDurationInNormalYear(int32_t value);
    void SetDurationInLeapYear(int32_t value);

    bool IsLoaded() const { return loaded; }

protected:
    OVMonth_Auto();

    std::string name;
    std::string shortName;
    int32_t index = 0;
    int32_t durationInNormalYear = 0;
    int32_t durationInLeapYear = 0;
    // Setters record undo actions only while this is true.
    bool loaded = false;
};

class OVMonth : public OVMonth_Auto, public JsonSerializable {
public:
    // Null with `error` filled when the names, the index or the normal length are missing; the
    // leap-year length is optional.
    static std::unique_ptr<OVMonth> FromJson(const Json::Value& object, OVDocumentError& error);
    static std::unique_ptr<OVMonth> FromXml(const XmlElement& element, OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    // Lets Create, a member of the base, call the private constructor.
    friend class OVMonth_Auto;
    OVMonth() = default;
};
