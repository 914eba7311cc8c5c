/*
 * Declares the stored state of a template property and the ways to create, read and change it.
 * Create returns a finished OVProperty, the getters expose the fields and the setters change them,
 * each with a ChangeKind code that tells which field is meant. The recordUndo flag is shared by
 * all setters and separates filling an object from editing it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"
#include "template/OVPropertyType.h"

// Declared only, since OVProperty derives from the class below and its header includes this one;
// including it back would be circular.
class OVProperty;

// Base of a template property: fields, factory and undoable setters (ModelKit rules).
class OVProperty_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // Options of a list property in their order: (option id, a Guid text; option text).
    using OptionList = std::vector<std::pair<std::string, std::string>>;

    // A new field needs its own code here, its own setter and a line in Create.
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kType = 2,
        kCalculationMode = 3,
        kIcon = 4,
        kOptionsList = 5,
        kIsMandatory = 6,
        kCalculateFromChildren = 7,
        kUseForFadingEvents = 8,
        kSortOrder = 9,
    };

    // The first three arguments are all bool, so swapped ones still compile. Create(true, false,
    // false, 3, ...) makes a mandatory property with sort order 3.
    static std::unique_ptr<OVProperty> Create(bool isMandatory, bool calculateFromChildren, bool useForFadingEvents,
                                              int32_t sortOrder, const Guid& id, const std::string& name,
                                              const OVPropertyType& type, const std::string& calculationMode,
                                              const std::string& icon, const OptionList& optionsList);

    // The getters that return references show the live field, so copy the result if the old value
    // is needed after a setter call.
    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    const OVPropertyType& GetType() const { return type; }
    const std::string& GetCalculationMode() const { return calculationMode; }
    const std::string& GetIcon() const { return icon; }
    const OptionList& GetOptionsList() const { return optionsList; }
    bool GetIsMandatory() const { return isMandatory; }
    bool GetCalculateFromChildren() const { return calculateFromChildren; }
    bool GetUseForFadingEvents() const { return useForFadingEvents; }
    int32_t GetSortOrder() const { return sortOrder; }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetType(const OVPropertyType& value);
    void SetCalculationMode(const std::string& value);
    void SetIcon(const std::string& value);
    void SetOptionsList(const OptionList& value);
    void SetIsMandatory(bool value);
    void SetCalculateFromChildren(bool value);
    void SetUseForFadingEvents(bool value);
    void SetSortOrder(int32_t value);

    // False while a factory or reader fills the fields.
    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVProperty_Auto();

    Guid id;
    std::string name;
    // Until SetType runs this has code 7 but empty words, so it does not compare equal to the
    // "text" row of the type table.
    OVPropertyType type;
    std::string calculationMode;
    std::string icon;
    OptionList optionsList;
    bool isMandatory = false;
    bool calculateFromChildren = false;
    bool useForFadingEvents = false;
    int32_t sortOrder = 0;
    // Starts false so that setters called while loading pass false; Create turns it on as its last
    // step.
    bool recordUndo = false;
};
