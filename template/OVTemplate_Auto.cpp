/*
 * Edits a template's name, notes and four item collections, leaving the actual change to the
 * ModelKit helpers. Each single edit passes the field, a change kind, the recordUndo flag and, as
 * template arguments, the methods an undo step can call to reverse it. Because those are the
 * public methods themselves, an undo runs through the same path as an ordinary edit. The factory
 * fills a new template through the same setters while the flag is false, and turns it on as its
 * last step.
 */
#include "template/OVTemplate_Auto.h"

#include "template/OVTemplate.h"

namespace {

// The shared-pointer forms, named for the undo steps that call them.
constexpr void (OVTemplate_Auto::*kAddType)(std::shared_ptr<OVEntityType>) = &OVTemplate_Auto::AddType;
// AddColor has two overloads, so its bare name would not settle which one is meant; the declared
// type of the constant picks one. The Remove methods have a single form and are passed directly.
constexpr void (OVTemplate_Auto::*kAddColor)(std::shared_ptr<OVNamedColor>) = &OVTemplate_Auto::AddColor;
constexpr void (OVTemplate_Auto::*kAddProperty)(std::shared_ptr<OVProperty>) = &OVTemplate_Auto::AddProperty;
constexpr void (OVTemplate_Auto::*kAddRangeProperty)(std::shared_ptr<OVRangeProperty>) =
    &OVTemplate_Auto::AddRangeProperty;

}  // namespace

// The base gets this address before the collections below it are constructed, so its constructor
// may keep the pointer but must not use the template through it.
OVTemplate_Auto::OVTemplate_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVTemplate> OVTemplate_Auto::Create(const std::string& name, const std::string& notes,
                                                    std::vector<std::unique_ptr<OVEntityType>> types,
                                                    std::vector<std::unique_ptr<OVNamedColor>> colors,
                                                    std::vector<std::unique_ptr<OVProperty>> properties,
                                                    std::vector<std::unique_ptr<OVRangeProperty>> rangeProperties)
{
    // Plain new, because the constructor is private and only this class is a friend;
    // std::make_unique could not reach it.
    std::unique_ptr<OVTemplate> made(new OVTemplate());
    made->recordUndo = false;
    made->SetName(name);
    made->SetNotes(notes);
    made->SetTypes(std::move(types));
    made->SetColors(std::move(colors));
    made->SetProperties(std::move(properties));
    made->SetRangeProperties(std::move(rangeProperties));
    // Runs once all six fields are filled and while recordUndo is still false, so keep it between
    // the setters and the line that turns recording on.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVTemplate_Auto::SetName(const std::string& value)
{
    // The setter names itself as the way back: undoing a rename is another SetName call with the
    // earlier text.
    ModelKit::Set<&OVTemplate_Auto::SetName>(this, recordUndo, name, value, "Template Name", kName);
}

void OVTemplate_Auto::SetNotes(const std::string& value)
{
    ModelKit::Set<&OVTemplate_Auto::SetNotes>(this, recordUndo, notes, value, "Template Notes", kNotes);
}

// Both directions are handed over, since adding may replace: RemoveType can take back a new item,
// kAddType can restore the one that held the same Id.
void OVTemplate_Auto::AddType(std::shared_ptr<OVEntityType> type)
{
    ModelKit::AddKeyed<kAddType, &OVTemplate_Auto::RemoveType>(this, recordUndo, types, std::move(type), "Remove Type",
                                                               "Change Type", kTypes);
}

// Starts a new owner count, so the pointer must come from new and have no other owner. Passing one
// obtained from GetType would end in a double delete.
void OVTemplate_Auto::AddType(OVEntityType* type)
{
    AddType(std::shared_ptr<OVEntityType>(type));
}

void OVTemplate_Auto::AddColor(std::shared_ptr<OVNamedColor> color)
{
    ModelKit::AddKeyed<kAddColor, &OVTemplate_Auto::RemoveColor>(this, recordUndo, colors, std::move(color),
                                                                 "Remove Color", "Change Color", kColors);
}

void OVTemplate_Auto::AddColor(OVNamedColor* color)
{
    AddColor(std::shared_ptr<OVNamedColor>(color));
}

void OVTemplate_Auto::AddProperty(std::shared_ptr<OVProperty> property)
{
    ModelKit::AddKeyed<kAddProperty, &OVTemplate_Auto::RemoveProperty>(
        this, recordUndo, properties, std::move(property), "Remove Property", "Change Property", kProperties);
}

void OVTemplate_Auto::AddProperty(OVProperty* property)
{
    AddProperty(std::shared_ptr<OVProperty>(property));
}

void OVTemplate_Auto::AddRangeProperty(std::shared_ptr<OVRangeProperty> rangeProperty)
{
    ModelKit::AddKeyed<kAddRangeProperty, &OVTemplate_Auto::RemoveRangeProperty>(
        this, recordUndo, rangeProperties, std::move(rangeProperty), "Remove RangeProperty", "Change RangeProperty",
        kRangeProperties);
}

void OVTemplate_Auto::AddRangeProperty(OVRangeProperty* rangeProperty)
{
    AddRangeProperty(std::shared_ptr<OVRangeProperty>(rangeProperty));
}

// Only the add is needed as the way back. It is the shared-pointer form, so an undo step can hand
// over an owner instead of a bare pointer.
void OVTemplate_Auto::RemoveType(OVEntityType* type)
{
    ModelKit::RemoveKeyed<kAddType>(this, recordUndo, types, type, "Remove Type", kTypes);
}

void OVTemplate_Auto::RemoveColor(OVNamedColor* color)
{
    ModelKit::RemoveKeyed<kAddColor>(this, recordUndo, colors, color, "Remove Color", kColors);
}

void OVTemplate_Auto::RemoveProperty(OVProperty* property)
{
    ModelKit::RemoveKeyed<kAddProperty>(this, recordUndo, properties, property, "Remove Property", kProperties);
}

void OVTemplate_Auto::RemoveRangeProperty(OVRangeProperty* rangeProperty)
{
    ModelKit::RemoveKeyed<kAddRangeProperty>(this, recordUndo, rangeProperties, rangeProperty, "Remove RangeProperty",
                                             kRangeProperties);
}

// Takes no recordUndo argument, unlike the single edits above. The vector is moved in, so the
// caller gives up its items.
void OVTemplate_Auto::SetTypes(std::vector<std::unique_ptr<OVEntityType>> value)
{
    ModelKit::SetKeyed<kAddType>(this, types, std::move(value));
}

void OVTemplate_Auto::SetColors(std::vector<std::unique_ptr<OVNamedColor>> value)
{
    ModelKit::SetKeyed<kAddColor>(this, colors, std::move(value));
}

void OVTemplate_Auto::SetProperties(std::vector<std::unique_ptr<OVProperty>> value)
{
    ModelKit::SetKeyed<kAddProperty>(this, properties, std::move(value));
}

void OVTemplate_Auto::SetRangeProperties(std::vector<std::unique_ptr<OVRangeProperty>> value)
{
    ModelKit::SetKeyed<kAddRangeProperty>(this, rangeProperties, std::move(value));
}

void OVTemplate_Auto::SetUndoManager(UndoManager* manager)
{
    // The qualified call reaches the base version; unqualified, this override would call itself
    // without end.
    UndoHook::SetUndoManager(manager);
    ModelKit::HandOver(types.items, manager);
    ModelKit::HandOver(colors.items, manager);
    ModelKit::HandOver(properties.items, manager);
    ModelKit::HandOver(rangeProperties.items, manager);
}
