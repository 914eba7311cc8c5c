// The sync fields of the Ulysses library: the title, the keywords and a note per field.

#include "sync/OVUlyssesItem.h"
#include "sync/OVUlyssesProject.h"

namespace {

// Serves both as a choice offered and as the value SettingsFromFieldsJson skips, so the two can't
// drift apart.
const char* const kNone = "None";

// Every field but the title and the tags can live in a note named after the timeline field.
OVSyncProject::FieldChoices ScopedNoteChoices(const std::string& rowDisplayName)
{
    // SettingsFromFieldsJson does not test for "Scoped Note": any value other than "None", "Title"
    // and "Keywords" makes it use the field's display name.
    return {{kNone, kNone}, {rowDisplayName, "Scoped Note"}};
}

// Gives an empty string for a missing member, a member that is not a string, or a value that is
// not an object. The object check comes first because JsonCpp does not allow a lookup by name in,
// say, an array or a number.
std::string TextMember(const Json::Value& value, const char* name)
{
    if (!value.isObject()) {
        return std::string();
    }
    const Json::Value& member = value[name];
    return member.isString() ? member.asString() : std::string();
}

}  // namespace

std::unique_ptr<OVSyncSettings> OVUlyssesProject::CreateDefaultSettings()
{
    return OVSyncSettings::Create({{"Title", "title"}}, "yyyy-mm-dd", true);
}

void OVUlyssesProject::SetItemTitle(OVSyncItem* item, const std::string& title)
{
    if (item) {
        item->SetTitle(title);
    }
}

void OVUlyssesProject::SetItemProperty(OVSyncItem* item, const std::string& propertyName, const std::string& value)
{
    if (item) {
        item->SetProperty(propertyName, value);
    }
}

// Builds the mapping from outside names to timeline field names. A field "status" shown as
// "Status" with the value "Scoped Note" gives "Status" -> "status"; a field "tags" with the value
// "Keywords" gives "Keywords" -> "tags".
std::unique_ptr<OVSyncSettings> OVUlyssesProject::SettingsFromFieldsJson(const Json::Value& fields)
{
    OVSyncSettings::Mapping mapped;
    // Tested before each lookup by name below. Anything but an object leads to settings with an
    // empty mapping and the ignore flag off.
    const bool isObject = fields.isObject();
    if (isObject && fields["fields"].isArray()) {
        for (const Json::Value& field : fields["fields"]) {
            const std::string value = TextMember(field, "value");
            if (value == kNone) {
                continue;
            }
            // These outside names are the property names PushItemChanges tells apart: "Title" and
            // "Keywords" have requests of their own, and any other name becomes the heading of a
            // note.
            const std::string outsideId =
                value == "Keywords" || value == "Title" ? value : TextMember(field, "displayName");
            // If two fields lead to the same outside name, the later one replaces the earlier.
            mapped[outsideId] = TextMember(field, "name");
        }
    }
    // Only a real JSON true switches this on; a missing member or the string "true" counts as
    // false. The default settings have it on.
    const bool autoIgnoreNonText =
        isObject && fields["autoIgnoreNonText"].isBool() && fields["autoIgnoreNonText"].asBool();
    return OVSyncSettings::Create(mapped, "%d %b %Y", autoIgnoreNonText);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetTitleFieldChoices(const std::string& /*rowName*/,
                                                                   const std::string& /*rowDisplayName*/)
{
    // "Title" must stay spelled as in SettingsFromFieldsJson and PushItemChanges, which compare
    // with it exactly.
    return {{kNone, kNone}, {"Title", "Title"}};
}

OVSyncProject::FieldChoices OVUlyssesProject::GetColorFieldChoices(const std::string& /*rowName*/,
                                                                   const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetOtherFieldChoices(const std::string& /*rowName*/,
                                                                   const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetTextFieldChoices(const std::string& /*rowName*/,
                                                                  const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetNumberFieldChoices(const std::string& /*rowName*/,
                                                                    const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetYesNoFieldChoices(const std::string& /*rowName*/,
                                                                   const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetDecimalFieldChoices(const std::string& /*rowName*/,
                                                                     const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetTagsFieldChoices(const std::string& /*rowName*/,
                                                                  const std::string& /*rowDisplayName*/)
{
    // Tags are offered the sheet's keywords and no note, so their changes go through PushKeywords.
    return {{kNone, kNone}, {"Keywords", "Keywords"}};
}

OVSyncProject::FieldChoices OVUlyssesProject::GetLinksFieldChoices(const std::string& /*rowName*/,
                                                                   const std::string& /*rowDisplayName*/)
{
    // With "None" as the single choice, a links field never gets into the mapping.
    return {{kNone, kNone}};
}

OVSyncProject::FieldChoices OVUlyssesProject::GetDateFieldChoices(const std::string& /*rowName*/,
                                                                  const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetMultiEntityFieldChoices(const std::string& /*rowName*/,
                                                                         const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

OVSyncProject::FieldChoices OVUlyssesProject::GetSingleEntityFieldChoices(const std::string& /*rowName*/,
                                                                          const std::string& rowDisplayName)
{
    return ScopedNoteChoices(rowDisplayName);
}

// True for a registered item without a parent, that is, one at the root, which MoveItem and
// DeleteItem then leave alone. An unknown id gives false, so callers still have to check that the
// item exists.
bool OVUlyssesProject::IsProtectedItem(const std::string& id)
{
    auto found = itemsById.find(id);
    return found != itemsById.end() && found->second->GetParent() == nullptr;
}

bool OVUlyssesProject::CanLinkItem(const std::string& id)
{
    auto found = itemsById.find(id);
    // Groups, folders and unknown ids can't be linked; the type has to be exactly "document".
    return found != itemsById.end() && found->second->GetType() == "document";
}

Color OVUlyssesProject::ColorForLabelId(int32_t /*labelId*/)
{
    // No label is looked up: every id gets the default colour, and every name does in the method
    // below.
    return Color();
}

Color OVUlyssesProject::ColorForLabelName(const std::string& /*labelName*/)
{
    return Color();
}
