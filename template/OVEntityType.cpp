/*
 * Reads entity types from JSON and XML, turns older icon and colour names into current ones, and
 * writes types back in both forms. Both readers fill a new object with undo recording off, add a
 * default role when the file yields none, and switch recording on just before they return. A
 * failure that ends a read returns null, and the half-built type goes with its unique_ptr. The
 * JSON reader also keeps the source object, which ToJson later updates in place, so members
 * unknown to this class survive a round trip; XML carries only the known fields.
 */
#include "template/OVEntityType.h"

#include <utility>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "template/TemplateReading.h"

namespace {

// Compares whole names without regard to case: "PLACE" matches "Place", "Places" does not.
bool NameIsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (EqualsIgnoreCase(name, candidate)) {
            return true;
        }
    }
    return false;
}

// "red" -> "iconRed": colour words of older files become icon colour names.
std::string WithIconPrefix(const std::string& color)
{
    // `color` must not be empty, as substr(1) throws std::out_of_range on an empty string; both
    // readers rule that out before calling. Only the first letter is raised, so "darkBlue" gives
    // "iconDarkBlue".
    return "icon" + ToUpperAscii(color.substr(0, 1)) + color.substr(1);
}

// Icon of a JSON type that names none, from its name.
std::string JsonIconForName(const std::string& name)
{
    // Tests the same type names as MapLegacyIcon but answers in different icon names: "Location"
    // gives "globe" here and "map" there.
    if (NameIsOneOf(name, {"Category", "Project", "Lane"})) {
        return "folder";
    }
    if (NameIsOneOf(name, {"Arc", "Story", "Source"})) {
        return "book";
    }
    if (NameIsOneOf(name, {"Location", "Place"})) {
        return "globe";
    }
    return "user";
}

struct LegacyIcon {
    std::string icon;
    std::string color;  // empty: derived from the icon afterwards
};

// Older XML files named their icons after an icon font; these rows map them onto the current
// set, each with the colour it used to be drawn in.
LegacyIcon MapLegacyIcon(const std::string& icon, const std::string& name)
{
    // Without an icon the type's name decides both icon and colour, and an unknown name ends as a
    // red person.
    if (icon.empty()) {
        if (NameIsOneOf(name, {"Category", "Lane"})) {
            return {"bulb", "yellow"};
        }
        if (NameIsOneOf(name, {"Project"})) {
            return {"case", "yellow"};
        }
        if (NameIsOneOf(name, {"Arc", "Source", "Story"})) {
            return {"book", "purple"};
        }
        if (NameIsOneOf(name, {"Location", "Place"})) {
            return {"map", "orange"};
        }
        return {"person", "red"};
    }
    struct Row {
        std::vector<std::string> texts;
        const char* icon;  // null: the text stays
        const char* color;
    };
    // Built once, on the first call. Texts are compared exactly, case included, and the first
    // match wins. The last row holds names that are already current: its null icon keeps the text
    // and its empty colour leaves the choice to ColorForIcon, so "calendar" stays "calendar" and
    // becomes purple.
    static const Row kRows[] = {
        {{"suitcase"}, "case", "yellow"},
        {{"folder", "folder-o", "folder-open", "folder-open-o"}, "folder", "yellow"},
        {{"globe", "map", "map-marker", "map-o", "map-signs", "street-view"}, "map", "orange"},
        {{"location-arrow"}, "cursor", "orange"},
        {{"home"}, "house", "purple"},
        {{"building", "building-o", "hospital-o"}, "organisation", "purple"},
        {{"envelope", "envelope-o"}, "mail", "purple"},
        {{"flag", "flag-o", "flag-checkered"}, "flag", "green"},
        {{"lightbulb", "bolt"}, "bulb", "yellow"},
        {{"paperclip"}, "clip", "green"},
        {{"thumbtack", "pin", "map-pin"}, "pin", "orange"},
        {{"star", "star-o"}, "star", "yellow"},
        {{"cube", "cubes"}, "cube", "green"},
        {{"puzzle-piece"}, "puzzle", "green"},
        {{"graduation-cap", "mortar-board"}, "mortar", "green"},
        {{"balance-scale"}, "scale", "green"},
        {{"gavel"}, "gavel", "green"},
        {{"circle-o", "circle-thin"}, "circle", "green"},
        {{"square"}, "square filled", "green"},
        {{"square-o"}, "square", "green"},
        {{"user", "male", "female", "blind"}, "person", "red"},
        {{"book", "bulb", "calendar", "case", "clip", "cursor", "house", "mail", "person", "organisation"},
         nullptr,
         ""},
    };
    for (const Row& row : kRows) {
        for (const std::string& text : row.texts) {
            if (icon == text) {
                return {row.icon ? row.icon : icon, row.color};
            }
        }
    }
    // Any text outside the table ends here, "circle" among them, which is why XmlIconFor must not
    // write that name as it stands.
    return {"star", "yellow"};
}

// The version-2 name the XML reader turns back into `icon`. Six of the reader's own names mean
// something else when read again ("square filled" would come back as a star), so they are written
// in the older vocabulary; every other name reads back as itself.
std::string XmlIconFor(const std::string& icon)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"circle", "circle-o"},     {"square", "square-o"},       {"square filled", "square"},
        {"puzzle", "puzzle-piece"}, {"mortar", "graduation-cap"}, {"scale", "balance-scale"},
    };
    // Stops at the first match and never chains: "square filled" is written as "square", which the
    // table reads back as "square filled". A second pass would turn it into "square-o", which
    // reads back as "square".
    for (const auto& [name, written] : kNames) {
        if (icon == name) {
            return written;
        }
    }
    return icon;
}

// Used while the colour is still empty: after the table's last row, or when a "Color" element is
// present but has no text. The result lacks the "icon" prefix, which FromXml adds afterwards.
std::string ColorForIcon(const std::string& icon)
{
    if (icon == "bulb" || icon == "case") {
        return "yellow";
    }
    if (icon == "map" || icon == "cursor") {
        return "orange";
    }
    if (icon == "person") {
        return "red";
    }
    return "purple";
}

}  // namespace

// A linear scan, since the roles are keyed by Guid and not by name. Case counts here, so "person"
// does not find "Person". The role stays owned by this type's collection.
OVRole* OVEntityType::GetRoleByName(const std::string& roleName) const
{
    for (const auto& [roleId, role] : roles.items) {
        if (role->GetName() == roleName) {
            return role;
        }
    }
    return nullptr;
}

// Reads `name`, so the name must be set before this is called. Each call makes a new Guid, so a
// file without roles gives its default role a different Id on every load until the type is saved.
std::unique_ptr<OVRole> OVEntityType::MakeDefaultRole()
{
    return OVRole_Auto::Create(this, false, false, false, true, false, 1, Guid::NewGuid(), name, "circle filled");
}

std::unique_ptr<OVEntityType> OVEntityType::FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                     int32_t fileVersion, OVDocumentError& error)
{
    // make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<OVEntityType> made(new OVEntityType());
    made->recordUndo = false;
    made->storedJson = object;

    if (!TemplateReading::Has(object, "guid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Entity type does not have guid");
        return nullptr;
    }
    const Guid id(TemplateReading::GetText(object, "guid"));
    // The member being there is not enough: a text that yields a null Guid fails too, with a
    // message of its own.
    if (id.IsNull()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Entity type does not have valid guid");
        return nullptr;
    }
    made->SetId(id);
    if (!TemplateReading::Has(object, "name")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Entity type does not have name");
        return nullptr;
    }
    // Must come before the icon and the roles, because JsonIconForName and MakeDefaultRole both
    // read the name.
    made->SetName(TemplateReading::GetText(object, "name"));

    std::string icon = TemplateReading::GetText(object, "icon");
    if (icon.empty()) {
        icon = JsonIconForName(made->name);
    }
    made->SetIcon(icon);

    // Any colour is kept here (only the XML reader limits it to the five icon colours).
    std::string color = TemplateReading::GetText(object, "color");
    // An empty colour becomes "iconRed" and "blue" becomes "iconBlue"; "iconBlue" and a single
    // character such as "b" are kept as they are.
    if (color.empty()) {
        color = "iconRed";
    } else if (color.size() >= 2 && !StartsWithIgnoreCase(color, "icon")) {
        color = WithIconPrefix(color);
    }
    made->SetColor(color);

    made->SetPersistent(TemplateReading::GetBool(object, "persistent", true));
    made->SetSortOrder(TemplateReading::GetInt(object, "sortOrder", -1));

    std::vector<std::unique_ptr<OVRole>> readRoles;
    // "roles" holding something other than an array counts as no roles and leads to the default
    // role, not to an error.
    if (TemplateReading::Has(object, "roles") && object["roles"].isArray()) {
        for (const Json::Value& roleObject : object["roles"]) {
            std::unique_ptr<OVRole> role = OVRole::FromJson(roleObject, timeline, made.get(), fileVersion, error);
            // A role that cannot be read is skipped, so `error` may be set although a type is
            // returned; success shows in the pointer.
            if (role) {
                readRoles.push_back(std::move(role));
            }
        }
    }
    if (readRoles.empty()) {
        readRoles.push_back(made->MakeDefaultRole());
    }
    made->SetRoles(std::move(readRoles));
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVEntityType> OVEntityType::FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                    int32_t fileVersion, OVDocumentError& error)
{
    // The file's values are checked in locals first and the setters run at the end. The name is
    // the one exception, as the default role needs it earlier.
    std::unique_ptr<OVEntityType> made(new OVEntityType());
    made->recordUndo = false;

    Guid id;
    if (!TemplateReading::ReadXmlId(element, timeline, id)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntityType missing ID element");
        return nullptr;
    }
    const XmlElement* nameElement = element.FindChild("Name");
    if (!nameElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntityType missing Name element");
        return nullptr;
    }
    const std::string name = nameElement->GetText();

    const XmlElement* iconElement = element.FindChild("Icon");
    // A missing "Icon" counts as an empty text. A type named "Arc" without one gets "book" and
    // "purple", which becomes "iconPurple" below.
    LegacyIcon legacy = MapLegacyIcon(iconElement ? iconElement->GetText() : std::string(), name);
    std::string color = legacy.color;
    // A "Color" element replaces the table's colour even when its text is empty: "flag" is green
    // in the table, but with an empty "Color" it becomes purple through ColorForIcon.
    if (const XmlElement* colorElement = element.FindChild("Color")) {
        color = colorElement->GetText();
    }
    if (color.empty()) {
        color = ColorForIcon(legacy.icon);
    }
    if (!StartsWithIgnoreCase(color, "icon")) {
        color = WithIconPrefix(color);
    }
    // The prefix test above ignores case but this comparison does not, so "iconred" falls back to
    // yellow just as "blue" does by way of "iconBlue".
    if (color != "iconRed" && color != "iconYellow" && color != "iconOrange" && color != "iconGreen" &&
        color != "iconPurple") {
        color = "iconYellow";
    }

    const XmlElement* persistent = element.FindChild("Persistent");

    const XmlElement* rolesElement = element.FindChild("Roles");
    if (!rolesElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntityType missing roles element");
        return nullptr;
    }
    // The roles' default needs the type's name before the setters run.
    made->name = name;
    std::vector<std::unique_ptr<OVRole>> readRoles;
    for (const XmlElement* roleElement : rolesElement->FindChildren("Role")) {
        std::unique_ptr<OVRole> role = OVRole::FromXml(*roleElement, timeline, made.get(), fileVersion, error);
        // Stricter than FromJson: one unreadable role gives up the whole type.
        if (!role) {
            TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEntityType contains invalid Role element");
            return nullptr;
        }
        readRoles.push_back(std::move(role));
    }
    // An empty "Roles" element is allowed and gets the default role; only a missing element is an
    // error.
    if (readRoles.empty()) {
        readRoles.push_back(made->MakeDefaultRole());
    }
    const XmlElement* sortOrder = element.FindChild("SortOrder");

    made->SetId(id);
    made->SetName(name);
    made->SetIcon(legacy.icon);
    made->SetColor(color);
    made->SetPersistent(persistent ? persistent->GetBool() : true);
    made->SetRoles(std::move(readRoles));
    made->SetSortOrder(sortOrder ? sortOrder->GetInt() : -1);
    made->recordUndo = true;
    return made;
}

Json::Value OVEntityType::ToJson(const std::string& documentPath) const
{
    // Without a source object, as for a type read from XML, writing starts from an empty one.
    // Although the method is const, it changes storedJson, and later calls build on that.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["name"] = name;
    storedJson["icon"] = icon;
    storedJson["color"] = color;
    storedJson["persistent"] = persistent;
    storedJson["sortOrder"] = sortOrder;
    // The role list is built anew instead of merged, so removed roles disappear from the output.
    // The order is that of the Guids, not of the source file.
    Json::Value roleArray(Json::arrayValue);
    for (const auto& [roleId, role] : roles.items) {
        roleArray.append(role->ToJson(documentPath));
    }
    storedJson["roles"] = roleArray;
    return storedJson;
}

std::unique_ptr<XmlElement> OVEntityType::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("EntityType");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Name", name));
    // The icon is the one field translated on the way out. The colour keeps its "icon" prefix,
    // which FromXml accepts, but a colour outside its five, which JSON allows, reads back as
    // "iconYellow".
    element->AddChild(XmlElement::Create("Icon", XmlIconFor(icon)));
    element->AddChild(XmlElement::Create("Color", color));
    element->AddChild(XmlElement::Create("Persistent", persistent));
    element->AddChild(XmlElement::Create("SortOrder", sortOrder));
    XmlElement* roleList = element->AddChild("Roles");
    for (const auto& [roleId, role] : roles.items) {
        std::unique_ptr<XmlElement> roleElement = role->ToXml(documentPath);
        // FromXml looks for children named "Role", so the element must carry that name whatever
        // the role called it.
        roleElement->SetName("Role");
        roleList->AddChild(std::move(roleElement));
    }
    return element;
}
