/*
 * Holds the factory and setters of a named colour. The setters pass the field, the new value, the
 * undo flag, a label and a change kind to one shared routine, so they differ only in those
 * arguments. Create fills the fields through the same setters and then calls DidLoad, all with
 * recording off.
 */
#include "template/OVNamedColor_Auto.h"

#include "template/ModelKit.h"
#include "template/OVNamedColor.h"

OVNamedColor_Auto::OVNamedColor_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVNamedColor> OVNamedColor_Auto::Create(int32_t sortOrder, const Guid& id, const std::string& name,
                                                        const std::string& color)
{
    std::unique_ptr<OVNamedColor> made(new OVNamedColor());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetColor(color);
    made->SetSortOrder(sortOrder);
    made->DidLoad();
    // Turned on last, so that neither the filling nor DidLoad counts as a user's change.
    made->recordUndo = true;
    return made;
}

void OVNamedColor_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVNamedColor_Auto::SetId>(this, recordUndo, id, value, "NamedColor Id", kId);
}

void OVNamedColor_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVNamedColor_Auto::SetName>(this, recordUndo, name, value, "NamedColor Name", kName);
}

void OVNamedColor_Auto::SetColor(const std::string& value)
{
    ModelKit::Set<&OVNamedColor_Auto::SetColor>(this, recordUndo, color, value, "NamedColor Color", kColor);
}

void OVNamedColor_Auto::SetSortOrder(int32_t value)
{
    ModelKit::Set<&OVNamedColor_Auto::SetSortOrder>(this, recordUndo, sortOrder, value, "NamedColor SortOrder",
                                                    kSortOrder);
}
