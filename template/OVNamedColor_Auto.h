#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVNamedColor;

// Base of a named colour: fields, factory and undoable setters (ModelKit rules).
class OVNamedColor_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kColor = 2,
        kSortOrder = 3,
    };

    static std::unique_ptr<OVNamedColor> Create(int32_t sortOrder, const Guid& id, const std::string& name,
                                                const std::string& color);

    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    // A swatch name of the palette ("midBlue"); any text is kept.
    const std::string& GetColor() const { return color; }
    int32_t GetSortOrder() const { return sortOrder; }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetColor(const std::string& value);
    void SetSortOrder(int32_t value);

    // False while a factory or reader fills the fields.
    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVNamedColor_Auto();

    Guid id;
    std::string name;
    std::string color;
    int32_t sortOrder = 0;
    bool recordUndo = false;
};
