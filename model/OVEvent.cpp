/*
 * Reads, writes and links up the events of a timeline. Loading has two stages: a reader fills one
 * event with recording off and keeps its parent as an id, then ResolveParent sets the parent
 * pointer and JoinEntities enters its relationships with their entities. JSON leaves by two
 * routes, a value tree from ToJson and a direct stream from WriteStyledJson, whose keys must stay
 * in step with those ReadJson takes. ToUIJson builds a separate form for display, with child
 * events if asked. The remaining methods are searches, tag rules that ignore case, and the
 * forwarding of range value changes to the event's listeners.
 */
#include "model/OVEvent.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "foundation/OVDocumentError.h"
#include "foundation/PathExistenceScope.h"
#include "foundation/StyledJson.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "model/OVEntity.h"
#include "model/OVEventDependency.h"
#include "model/OVRelationship.h"
#include "model/OVTimelineLookup.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "template/TemplateReading.h"

namespace {

constexpr int32_t kMinPriority = 1;
constexpr int32_t kMaxPriority = 1000;
constexpr int32_t kDefaultPriority = 500;
const char* const kParentLoopDetail = "Event in a parent loop has been moved to the top level";

// Out-of-range priorities are pulled to the nearest bound and not refused: 0 becomes 1 and 5000
// becomes 1000.
int32_t ClampPriority(int32_t value)
{
    return std::clamp(value, kMinPriority, kMaxPriority);
}

// Appends `tag` in the timeline's spelling unless the list holds it in any case.
void AppendCanonicalTag(std::vector<std::string>& tags, const std::string& tag, const OVTimelineLookup& timeline)
{
    // The timeline's spelling is fetched before comparing, so the first tag fixes the position in
    // the list and a later one differing just in case adds nothing: "Red", "Blue", "RED" gives two
    // tags.
    std::string canonical = timeline.GetCanonicalTag(tag);
    for (const std::string& present : tags) {
        if (EqualsIgnoreCase(present, canonical)) {
            return;
        }
    }
    tags.push_back(std::move(canonical));
}

}  // namespace

// Both watchers are given this event by reference, so they are usable only while the event stays
// at its address.
OVEvent::OVEvent() : watch(*this), selfWatch(*this) {}

// The tag lets std::make_shared call a constructor from outside the class, which SharedFromJson
// needs.
OVEvent::OVEvent(MadeHere) : OVEvent() {}

OVEvent::~OVEvent()
{
    ForgetHeld(this);
}

// Differs from SharedFromJson just in the kind of owner; ReadJson does the reading for both. When
// it fails, the half-filled event is destroyed here and the caller gets null.
std::unique_ptr<OVEvent> OVEvent::FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                           const std::string& documentPath, const std::string& workingFolder,
                                           int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVEvent> made(new OVEvent());
    if (!ReadJson(*made, object, timeline, documentPath, workingFolder, fileVersion, error)) {
        return nullptr;
    }
    return made;
}

std::shared_ptr<OVEvent> OVEvent::SharedFromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                 const std::string& documentPath, const std::string& workingFolder,
                                                 int32_t fileVersion, OVDocumentError& error)
{
    // std::make_shared puts the event and its reference count in one block, where wrapping a
    // unique pointer would need two.
    std::shared_ptr<OVEvent> made = std::make_shared<OVEvent>(MadeHere());
    if (!ReadJson(*made, object, timeline, documentPath, workingFolder, fileVersion, error)) {
        return nullptr;
    }
    return made;
}

// Fills an event that has just been constructed. A missing or null guid, missing range values, an
// unreadable range value or an empty set of them makes it return false; other parts that cannot be
// read are dropped or replaced by a default. After false the event is incomplete, with recording
// still off, and both callers discard it.
bool OVEvent::ReadJson(OVEvent& made, const Json::Value& object, OVTimelineLookup& timeline,
                       const std::string& documentPath, const std::string& workingFolder, int32_t fileVersion,
                       OVDocumentError& error)
{
    made.recordUndo = false;
    // What this reader reads, every save rewrites; keeping it would hold each event of a file
    // twice. Listed in the members' byte order, in which a file's objects hold them.
    enum Member : size_t {
        // The enumerators index the name table below, so a new member has to go in at the same
        // sorted position in both, and in the keys of WriteStyledJson.
        kAttachmentsMember,
        kColorMember,
        kDisplayIdMember,
        kGuidMember,
        kImageMember,
        kLinksMember,
        kLockedMember,
        kParentMember,
        kPriorityMember,
        kRangeValuesMember,
        kRelationshipsMember,
        kTagsMember,
        kTitleMember,
        kValuesMember,
        kMemberCount
    };
    static constexpr std::string_view kMembers[kMemberCount] = {
        "attachments", "color",    "displayId",   "guid",          "image", "links", "locked",
        "parent",      "priority", "rangeValues", "relationships", "tags",  "title", "values"};
    // Each entry points into the source object, or is null when the member is absent, so the
    // object must outlive this call.
    const Json::Value* members[kMemberCount];
    // Members outside the table end up in storedJson, from which the writers carry them over into
    // the next save.
    TemplateReading::SplitMembers(object, kMembers, kMemberCount, members, made.storedJson);
    made.timeline = &timeline;
    OVTemplate* metaTemplate = timeline.GetMetaTemplate();

    // A missing guid and an unusable one fail with different messages. Both are caught before
    // other fields are read, since the id is what the rest of the timeline finds the event by.
    if (!members[kGuidMember]) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Event does not have guid");
        return false;
    }
    const Guid id = TemplateReading::GuidOf(members[kGuidMember]);
    if (id.IsNull()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Event does not have valid guid");
        return false;
    }
    // The fields of an event nobody observes yet, set in place: the setters would copy each
    // text read once more.
    made.id = id;
    made.title = TemplateReading::TextOf(members[kTitleMember], "No title");
    made.displayId = TemplateReading::TextOf(members[kDisplayIdMember]);

    OVNamedColor* color = nullptr;
    if (metaTemplate) {
        if (members[kColorMember]) {
            color = metaTemplate->GetColor(timeline.TemplateGuidOf(members[kColorMember]));
        }
        // An absent colour and one the template does not know end alike, with the template's first
        // colour. FromXml fails in both cases. Without a template the colour stays null.
        if (!color) {
            color = metaTemplate->GetFirstColor();
        }
    }
    made.SetColor(color);
    made.SetLockedInPlace(TemplateReading::BoolOf(members[kLockedMember], false));
    // A file's 2000 is stored as 1000 and its -3 as 1; with no priority given the event gets 500.
    made.SetPriority(members[kPriorityMember] ? ClampPriority(TemplateReading::IntOf(members[kPriorityMember], 500))
                                              : kDefaultPriority);
    // The parent may come later in the file, so just its Guid is kept here and ResolveParent sets
    // the pointer. The -1 says that no integer id has to be looked up.
    made.SetParent(nullptr);
    made.legacyParentId = -1;
    if (members[kParentMember]) {
        made.parentGuid = TemplateReading::GuidOf(members[kParentMember]);
    }

    // Relationships, values and range values go straight into the new event's collections (as
    // empty as a list would be) rather than through a list each: three heap blocks an event
    // fewer, which would be freed among the event's own blocks.
    if (const Json::Value* elements = members[kRelationshipsMember]; elements && elements->isArray()) {
        // Room for the listed count; elements that turn out unreadable simply leave some of it
        // unused.
        made.relationships.Reserve(elements->size());
        for (const Json::Value& element : *elements) {
            // The relationship is told its event here. Its entity does not learn of it until
            // JoinEntities runs.
            if (auto relationship = OVRelationship::SharedFromJson(element, timeline, &made, fileVersion, error)) {
                made.AddRelationship(std::move(relationship));
            }
        }
    }

    if (const Json::Value* elements = members[kValuesMember]; elements && elements->isArray()) {
        made.values.Reserve(elements->size());
        for (const Json::Value& element : *elements) {
            // A value that comes back null is skipped and the event still loads, unlike a range
            // value below.
            if (std::shared_ptr<OVValue> value = OVValue::SharedFromJson(element, timeline, fileVersion, error)) {
                made.AddValue(std::move(value));
            }
        }
    }

    const Json::Value* rangeElements = members[kRangeValuesMember];
    if (!rangeElements) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Event does not have range value");
        return false;
    }
    // Something other than an array adds nothing, so it fails at the check for an empty collection
    // and not at this point.
    if (rangeElements->isArray()) {
        made.rangeValues.Reserve(rangeElements->size());
        for (const Json::Value& element : *rangeElements) {
            std::shared_ptr<OVRangeValue> value =
                OVRangeValue::SharedFromJson(element, metaTemplate, fileVersion, error);
            // One bad range value fails the whole event, even if others were read.
            if (!value) {
                TemplateReading::Fail(error, TemplateReading::kJsonError, "Event has an invalid range value");
                return false;
            }
            made.AddRangeValue(std::move(value));
        }
    }
    // Catches an empty array as well as a member that is not an array: an event read from JSON has
    // at least one range value.
    if (made.rangeValues.items.empty()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Event does not have valid value");
        return false;
    }

    // Moved in: a copy would be a second list and a second block for each long tag. Reserved
    // for every tag listed; a list that repeats tags gives back what it did not use.
    if (const Json::Value* elements = members[kTagsMember]; elements && elements->isArray()) {
        made.tags.reserve(elements->size());
        for (const Json::Value& element : *elements) {
            // Elements that are not strings are passed over without a message.
            if (element.isString()) {
                AppendCanonicalTag(made.tags, element.asString(), timeline);
            }
        }
        if (made.tags.size() != made.tags.capacity()) {
            made.tags.shrink_to_fit();
        }
    }

    // The event's files; an unreadable one is left out and the event still loads.
    std::unique_ptr<OVAttachment> image;
    if (const Json::Value* imageObject = members[kImageMember]; imageObject && imageObject->isObject()) {
        image = OVAttachment::FromJson(*imageObject, timeline, documentPath, workingFolder, fileVersion, error, true);
    }
    std::vector<std::unique_ptr<OVAttachment>> attachments;
    if (const Json::Value* elements = members[kAttachmentsMember]; elements && elements->isArray()) {
        for (const Json::Value& element : *elements) {
            if (auto attachment =
                    OVAttachment::FromJson(element, timeline, documentPath, workingFolder, fileVersion, error, false)) {
                attachments.push_back(std::move(attachment));
            }
        }
    }
    std::vector<std::unique_ptr<OVExternalLink>> links;
    if (const Json::Value* elements = members[kLinksMember]; elements && elements->isArray()) {
        for (const Json::Value& element : *elements) {
            if (auto link =
                    OVExternalLink::FromJson(element, timeline, documentPath, workingFolder, fileVersion, error)) {
                links.push_back(std::move(link));
            }
        }
    }
    // Files are gathered in local lists first and handed over together, with recording still off.
    made.SetExternalLinks(std::move(links));
    made.SetAttachments(std::move(attachments));
    made.SetImage(std::shared_ptr<OVAttachment>(std::move(image)));

    // Has to follow the filling of the collections, because it walks the values and range values
    // held at that moment. Run earlier, it would find none to listen to.
    made.DidLoad();
    made.recordUndo = true;
    return true;
}

// Stricter than the JSON reader: a missing title, an unknown colour or an unreadable link fails
// the event. Child objects are collected in local lists and given to the event near the end, so an
// early return simply drops them. Attachments and the image have no part in the XML form, neither
// here nor in ToXml.
std::unique_ptr<OVEvent> OVEvent::FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                          const std::string& documentPath, const std::string& workingFolder,
                                          int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVEvent> made(new OVEvent());
    made->recordUndo = false;
    made->legacyParentId = -1;
    made->timeline = &timeline;
    OVTemplate* metaTemplate = timeline.GetMetaTemplate();

    const XmlElement* title = element.FindChild("Title");
    if (!title) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEvent missing Title element");
        return nullptr;
    }
    made->SetTitle(title->GetText());

    const XmlElement* colorElement = element.FindChild("Color");
    if (!colorElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEvent missing Color element");
        return nullptr;
    }
    // With no template no colour can be found, so the event fails here.
    OVNamedColor* color = metaTemplate ? metaTemplate->GetColorByName(colorElement->GetText()) : nullptr;
    if (!color) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEvent contains non-existent Color element");
        return nullptr;
    }
    made->SetColor(color);

    Guid id;
    // The Guid wins when both forms are present.
    if (const XmlElement* guid = element.FindChild("GUID")) {
        id = guid->GetGuid();
    } else if (const XmlElement* number = element.FindChild("Id")) {
        // An event known by an integer gets a fresh Guid, and the pair is registered so that
        // references by integer can still be followed. If Id 12 becomes Guid G, a child with
        // Parent 12 finds G in ResolveParent, and an entity's tie to Event 12 finds it in
        // ResolveEvent. Both must therefore run after the events are read.
        id = Guid::NewGuid();
        timeline.MapLegacyObjectId(number->GetInt(), id);
    } else {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEvent missing Guid and Id element");
        return nullptr;
    }
    made->SetId(id);

    const XmlElement* displayId = element.FindChild("DisplayId");
    // The display id is optional; an event without one gets an empty text.
    made->SetDisplayId(displayId ? displayId->GetText() : std::string());
    const XmlElement* locked = element.FindChild("LockedInPlace");
    const XmlElement* priority = element.FindChild("Priority");
    made->SetPriority(priority ? ClampPriority(priority->GetInt()) : kDefaultPriority);

    std::vector<std::unique_ptr<OVRelationship>> relationships;
    if (const XmlElement* relationshipsElement = element.FindChild("Relationships")) {
        for (const XmlElement* child : relationshipsElement->FindChildren("Relationship")) {
            // A relationship that cannot be read is left out, and the event loads without it.
            if (auto relationship = OVRelationship::FromXml(*child, timeline, made.get(), fileVersion, error)) {
                relationships.push_back(std::move(relationship));
            }
        }
    }

    std::vector<std::unique_ptr<OVValue>> values;
    if (const XmlElement* valuesElement = element.FindChild("Values")) {
        for (const XmlElement* child : valuesElement->FindChildren("Value")) {
            // A value of a property the template no longer has comes back null without a
            // code: it is dropped with a line, and the event still loads. Only a value that
            // cannot be read at all fails the event, with a message naming the element.
            OVDocumentError valueError;
            // The error object is new for each value, so its code speaks for this value alone and
            // not for an earlier one.
            std::unique_ptr<OVValue> value = OVValue::FromXml(*child, timeline, fileVersion, valueError);
            if (value) {
                values.push_back(std::move(value));
            } else if (valueError.code != 0) {
                TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEvent contains invalid Value element");
                return nullptr;
            } else {
                // Adds a detail line without setting a code, so the load goes on.
                error.details.push_back("Value for an unknown property has been removed");
            }
        }
    }

    const XmlElement* rangeValuesElement = element.FindChild("RangeValues");
    // The element itself is required, which is why ToXml writes it even when there is nothing to
    // put in it.
    if (!rangeValuesElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEvent missing rangeValues element");
        return nullptr;
    }
    std::vector<std::unique_ptr<OVRangeValue>> rangeValues;
    for (const XmlElement* child : rangeValuesElement->FindChildren("RangeValue")) {
        std::unique_ptr<OVRangeValue> value = OVRangeValue::FromXml(*child, metaTemplate, fileVersion, error);
        if (!value) {
            TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEvent contains invalid RangeValue element");
            return nullptr;
        }
        rangeValues.push_back(std::move(value));
    }

    std::vector<std::string> tags;
    if (const XmlElement* tagsElement = element.FindChild("Tags")) {
        for (const XmlElement* tag : tagsElement->FindChildren("Tag")) {
            // Goes through the same rule as the JSON reader, so repeats that differ in case are
            // merged in both formats.
            AppendCanonicalTag(tags, tag->GetText(), timeline);
        }
    }

    std::vector<std::unique_ptr<OVExternalLink>> links;
    if (const XmlElement* linksElement = element.FindChild("ExternalLinks")) {
        for (const XmlElement* child : linksElement->FindChildren("ExternalLink")) {
            auto link = OVExternalLink::FromXml(*child, timeline, documentPath, workingFolder, fileVersion, error);
            // An unreadable link fails the event here, while ReadJson leaves it out.
            if (!link) {
                TemplateReading::Fail(error, TemplateReading::kXmlError,
                                      "OVEvent contains invalid ExternalLink element");
                return nullptr;
            }
            links.push_back(std::move(link));
        }
    }

    // With neither element the Guid stays null and the integer -1, which ResolveParent takes as a
    // top-level event.
    if (const XmlElement* parentGuid = element.FindChild("ParentGUID")) {
        made->parentGuid = parentGuid->GetGuid();
        made->legacyParentId = -1;
    } else if (const XmlElement* parent = element.FindChild("Parent")) {
        made->legacyParentId = parent->GetInt();
    }
    // A missing element means not locked.
    made->SetLockedInPlace(locked && locked->GetBool());
    made->SetRelationships(std::move(relationships));
    made->SetValues(std::move(values));
    made->SetRangeValues(std::move(rangeValues));
    made->SetTags(tags);
    made->SetExternalLinks(std::move(links));
    // Stays null until ResolveParent has the other events to look in.
    made->SetParent(nullptr);
    // Must come after the collections are set, since it registers on the range values they hold.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

Json::Value OVEvent::ToJson(const std::string& documentPath) const
{
    // Written into a copy: the stored object keeps only what the reader did not take. The keys
    // are the literals themselves, not copies: a save writes a dozen of them for every event.
    Json::Value out = storedJson.isObject() ? storedJson : Json::Value(Json::objectValue);
    out[Json::StaticString("guid")] = id.ToString();
    out[Json::StaticString("title")] = title;
    // An event without a colour writes no key at all, and ReadJson then picks the template's first
    // colour.
    if (color) {
        out[Json::StaticString("color")] = color->GetId().ToString();
    } else {
        out.removeMember("color");
    }
    out[Json::StaticString("displayId")] = displayId;
    out[Json::StaticString("priority")] = priority;
    out[Json::StaticString("locked")] = lockedInPlace;
    // The id comes from the live parent and not from parentGuid, so an event that the loop check
    // moved to the top level is saved without one.
    if (parent) {
        out[Json::StaticString("parent")] = parent->GetId().ToString();
    } else {
        out.removeMember("parent");
    }
    Json::Value relationshipArray(Json::arrayValue);
    for (const auto& [entityId, relationship] : relationships.items) {
        relationshipArray.append(relationship->ToJson(documentPath));
    }
    out[Json::StaticString("relationships")] = std::move(relationshipArray);
    Json::Value valueArray(Json::arrayValue);
    for (const auto& [propertyId, value] : values.items) {
        valueArray.append(value->ToJson(documentPath));
    }
    out[Json::StaticString("values")] = std::move(valueArray);
    Json::Value rangeArray(Json::arrayValue);
    for (const auto& [rangePropertyId, value] : rangeValues.items) {
        rangeArray.append(value->ToJson(documentPath));
    }
    out[Json::StaticString("rangeValues")] = std::move(rangeArray);
    Json::Value tagArray(Json::arrayValue);
    for (const std::string& tag : tags) {
        tagArray.append(tag);
    }
    out[Json::StaticString("tags")] = std::move(tagArray);
    // One question per distinct linked file for the whole save when the timeline opened a
    // scope, else per event.
    PathExistenceScope existence;
    Json::Value linkArray(Json::arrayValue);
    for (const OVExternalLink* link : externalLinks.items) {
        linkArray.append(link->ToJson(documentPath));
    }
    out[Json::StaticString("links")] = std::move(linkArray);
    Json::Value attachmentArray(Json::arrayValue);
    for (const OVAttachment* attachment : attachments.items) {
        attachmentArray.append(attachment->ToJson(documentPath));
    }
    out[Json::StaticString("attachments")] = std::move(attachmentArray);
    // The image is a single optional object; without one the key is left out, as with color and
    // parent.
    if (image) {
        out[Json::StaticString("image")] = image->ToJson(documentPath);
    } else {
        out.removeMember("image");
    }
    return out;
}

// Streams the members ToJson gives without first building a tree for the whole event. A member
// added to one has to be added to the other, or the two forms of a save would differ.
void OVEvent::WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const
{
    // An index in this table is at once the bit in the masks and the case label in the switch, so
    // inserting a key shifts all that follow it. The check below guards the sorting but not the
    // masks or labels.
    static constexpr std::array<std::string_view, 14> kKeys{
        "attachments", "color",    "displayId",   "guid",          "image", "links", "locked",
        "parent",      "priority", "rangeValues", "relationships", "tags",  "title", "values"};
    static_assert(std::ranges::is_sorted(kKeys));
    enum : uint32_t {
        // Bits for the three keys that can be missing: index 1 for color, 4 for image and 7 for
        // parent.
        kColor = 1U << 1,
        kImage = 1U << 4,
        kParent = 1U << 7,
    };
    // A missing color, parent or image is left out even where the stored object names one.
    const uint32_t absent = (color ? 0U : kColor) | (image ? 0U : kImage) | (parent ? 0U : kParent);
    // Fourteen keys give 16383, the low fourteen bits set. For an event that lacks just its
    // parent, absent is 128 and the mask of keys to write is 16255.
    const uint32_t everyKey = (1U << kKeys.size()) - 1;
    // Each array is written as its elements are made; links and attachments, few and written
    // with their own side effects, are written from their values.
    const auto objects = [&writer, &documentPath](const auto& items, auto&& write) {
        // An empty collection has its own call and never opens an array.
        if (items.empty()) {
            writer.EmptyArray();
            return;
        }
        writer.BeginArray();
        for (const auto& item : items) {
            writer.NextElement();
            write(item, writer, documentPath);
        }
        writer.EndArray();
    };
    // The first mask names the keys to write, the second those to leave out. The callback gets a
    // key's index and writes its value.
    writer.Object(storedJson, kKeys, everyKey & ~absent, absent, [&](size_t index) {
        switch (index) {
            case 0:
                objects(attachments.items, [](const OVAttachment* attachment, StyledJsonWriter& out,
                                              const std::string& path) { out.Value(attachment->ToJson(path)); });
                break;
            // Color, image and parent are used without a null check, because a null one has had
            // its bit taken out of the mask above.
            case 1:
                writer.GuidText(color->GetId());
                break;
            case 2:
                writer.String(displayId);
                break;
            case 3:
                writer.GuidText(id);
                break;
            case 4:
                writer.Value(image->ToJson(documentPath));
                break;
            case 5: {
                // One question per distinct linked file for the whole save when the timeline
                // opened a scope, else per event.
                PathExistenceScope existence;
                objects(externalLinks.items, [](const OVExternalLink* link, StyledJsonWriter& out,
                                                const std::string& path) { out.Value(link->ToJson(path)); });
                break;
            }
            case 6:
                writer.Bool(lockedInPlace);
                break;
            case 7:
                writer.GuidText(parent->GetId());
                break;
            case 8:
                writer.Integer(priority);
                break;
            case 9:
                objects(rangeValues.items, [](const auto& item, StyledJsonWriter& out, const std::string& path) {
                    // Range values, relationships and values are held as pairs of id and object,
                    // hence the second member; links and attachments are held as plain pointers.
                    item.second->WriteStyledJson(out, path);
                });
                break;
            case 10:
                objects(relationships.items, [](const auto& item, StyledJsonWriter& out, const std::string& path) {
                    item.second->WriteStyledJson(out, path);
                });
                break;
            case 11:
                writer.Strings(tags);
                break;
            case 12:
                writer.String(title);
                break;
            // Stands for index 13, "values", the last key in the table.
            default:
                objects(values.items, [](const auto& item, StyledJsonWriter& out, const std::string& path) {
                    item.second->WriteStyledJson(out, path);
                });
                break;
        }
    });
}

std::unique_ptr<XmlElement> OVEvent::ToXml(const std::string& documentPath) const
{
    const OVNamedColor* written = color;
    // FromXml refuses an event whose colour names nothing in the template, so an event without a
    // colour is written with the template's first one. Without a timeline or a template the text
    // is empty.
    if (!written && timeline && timeline->GetMetaTemplate()) {
        written = timeline->GetMetaTemplate()->GetFirstColor();
    }
    std::unique_ptr<XmlElement> element = XmlElement::Create("Event");
    element->AddChild(XmlElement::Create("Title", title));
    element->AddChild(XmlElement::Create("Color", written ? written->GetName() : std::string()));
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("DisplayId", displayId));
    element->AddChild(XmlElement::Create("Priority", priority));
    element->AddChild(XmlElement::Create("LockedInPlace", lockedInPlace));
    // Left out for a top-level event; FromXml then keeps the null Guid.
    if (parent) {
        element->AddChild(XmlElement::Create("ParentGUID", parent->GetId().ToString()));
    }
    XmlElement* relationshipsElement = element->AddChild("Relationships");
    for (const auto& [entityId, relationship] : relationships.items) {
        std::unique_ptr<XmlElement> child = relationship->ToXml(documentPath);
        // FromXml finds the children by this name, so it is set here whatever the object called
        // its own element. Values and range values are renamed for the same reason.
        child->SetName("Relationship");
        relationshipsElement->AddChild(std::move(child));
    }
    XmlElement* valuesElement = element->AddChild("Values");
    for (const auto& [propertyId, value] : values.items) {
        std::unique_ptr<XmlElement> child = value->ToXml(documentPath);
        child->SetName("Value");
        valuesElement->AddChild(std::move(child));
    }
    XmlElement* rangeValuesElement = element->AddChild("RangeValues");
    for (const auto& [rangePropertyId, value] : rangeValues.items) {
        std::unique_ptr<XmlElement> child = value->ToXml(documentPath);
        child->SetName("RangeValue");
        rangeValuesElement->AddChild(std::move(child));
    }
    XmlElement* tagsElement = element->AddChild("Tags");
    for (const std::string& tag : tags) {
        tagsElement->AddChild(XmlElement::Create("Tag", tag));
    }
    PathExistenceScope existence;
    XmlElement* linksElement = element->AddChild("ExternalLinks");
    for (const OVExternalLink* link : externalLinks.items) {
        linksElement->AddChild(link->ToXml(documentPath));
    }
    return element;
}

// Fills the page of this one event; child events are left to ToUIJson. With byName the inner
// objects are keyed by the names of properties and roles, otherwise by the text of their Guids.
void OVEvent::FillUIJson(Json::Value& target, const OVRangeProperty* rangeProperty, bool byName,
                         bool formatValues) const
{
    target["eventId"] = id.ToString();
    // A top-level event gets the text of the null Guid, so the key is present either way.
    target["parentId"] = parent ? parent->GetId().ToString() : Guid().ToString();
    target["title"] = title;
    target["color"] = color ? color->GetName() : std::string();
    target["priority"] = priority;
    Json::Value tagArray(Json::arrayValue);
    for (const std::string& tag : tags) {
        tagArray.append(tag);
    }
    target["tags"] = tagArray;

    Json::Value rangeObject(Json::objectValue);
    for (const auto& [rangePropertyId, value] : rangeValues.items) {
        const OVRangeProperty* property = value->GetRangeProperty();
        // A range value whose property is null has no name to use and falls back to the Guid even
        // when names are asked for.
        const std::string name = byName && property ? property->GetName() : rangePropertyId.ToString();
        Json::Value page(Json::objectValue);
        value->ToUIJson(page);
        Json::Value predecessorArray(Json::arrayValue);
        // Dependencies are listed per range property, so an event with two range values shows each
        // with its own predecessors and successors.
        for (const OVEventDependency* dependency : PredecessorList(rangePropertyId)) {
            // The new slot is appended first and filled in place, which avoids copying a finished
            // page into the array.
            dependency->ToUIJson(predecessorArray.append(Json::Value(Json::objectValue)));
        }
        page["predecessors"] = predecessorArray;
        Json::Value successorArray(Json::arrayValue);
        for (const OVEventDependency* dependency : SuccessorList(rangePropertyId)) {
            dependency->ToUIJson(successorArray.append(Json::Value(Json::objectValue)));
        }
        page["successors"] = successorArray;
        rangeObject[name] = page;
    }
    target["rangeValues"] = rangeObject;

    Json::Value valueObject(Json::objectValue);
    for (const auto& [propertyId, value] : values.items) {
        const OVProperty* property = value->GetProperty();
        const std::string name = byName && property ? property->GetName() : propertyId.ToString();
        Json::Value page(Json::objectValue);
        value->ToUIJson(page, formatValues);
        valueObject[name] = page;
    }
    target["values"] = valueObject;

    Json::Value linkArray(Json::arrayValue);
    for (const OVExternalLink* link : externalLinks.items) {
        Json::Value page(Json::objectValue);
        link->ToUIJson(page);
        linkArray.append(page);
    }
    target["externalLinks"] = linkArray;
    Json::Value attachmentArray(Json::arrayValue);
    for (const OVAttachment* attachment : attachments.items) {
        Json::Value page(Json::objectValue);
        attachment->ToUIJson(page);
        attachmentArray.append(page);
    }
    target["attachments"] = attachmentArray;
    // Unlike the lists above, which appear even when empty, the image has a key just when there is
    // one.
    if (image) {
        Json::Value page(Json::objectValue);
        image->ToUIJson(page);
        target["image"] = page;
    }
    Json::Value perRole(Json::objectValue);
    for (const auto& [entityId, relationship] : relationships.items) {
        const OVRole* role = relationship->GetRole();
        // The output is grouped by role, so a relationship without one has no group to go into.
        if (!role) {
            continue;
        }
        Json::Value page(Json::objectValue);
        relationship->ToUIJson(page, rangeProperty);
        // The first relationship of a role creates the array and later ones join it. With byName,
        // roles that share a name share one array.
        perRole[byName ? role->GetName() : role->GetId().ToString()].append(page);
    }
    target["relationshipsPerRole"] = perRole;
}

// Writes this event and, with withChildren, its whole subtree, each event in the "children" array
// of its parent. The walk keeps no record of visited events, so it ends only if the children form
// no loop; ResolveParent turns away a parent that would close one.
void OVEvent::ToUIJson(Json::Value& target, const OVRangeProperty* rangeProperty, bool byName, bool withChildren,
                       bool formatValues) const
{
    // Opened before the first page and kept for the whole subtree, so the events share its answers
    // on linked files.
    PathExistenceScope existence;
    FillUIJson(target, rangeProperty, byName, formatValues);
    if (!withChildren) {
        return;
    }
    // Explicit stack: each entry's slot is a node of its parent's "children" array, which
    // jsoncpp keeps in place while later siblings are appended.
    std::vector<std::pair<const OVEvent*, Json::Value*>> pending{{this, &target}};
    // The top event was filled before the loop, so its first pass adds nothing but the children.
    bool first = true;
    while (!pending.empty()) {
        // Copied out of the vector, because pop_back destroys the entry.
        auto [event, slot] = pending.back();
        pending.pop_back();
        if (!first) {
            // Values of child events are left unformatted, whatever the caller asked for the top
            // one.
            event->FillUIJson(*slot, rangeProperty, byName, false);
        }
        first = false;
        // A leaf gets an empty array, so the key is there for each event the walk reaches.
        Json::Value& childArray = (*slot)["children"] = Json::Value(Json::arrayValue);
        std::vector<std::pair<const OVEvent*, Json::Value*>> added;
        for (const auto& [childId, child] : event->children) {
            added.emplace_back(child, &childArray.append(Json::Value(Json::objectValue)));
        }
        // Pushed in reverse, since the last entry is taken first: children A, B, C go in as C, B,
        // A and are filled as A, B, C.
        pending.insert(pending.end(), added.rbegin(), added.rend());
    }
}

// Turns the parent id kept by the readers into a pointer and enters this event in the parent's
// children. It needs the events to be known to the lookup. An id that names no event leaves this
// one at the top level without a message; one that would close a loop does the same but adds a
// detail line.
void OVEvent::ResolveParent(OVTimelineLookup& lookup, OVDocumentError& error)
{
    // An integer id counts when it is above 0. The Guid found is kept, so a later call skips the
    // lookup.
    if (parentGuid.IsNull() && legacyParentId > 0) {
        parentGuid = lookup.GetLegacyObjectGuid(legacyParentId);
    }
    if (parentGuid.IsNull()) {
        SetParent(nullptr);
        return;
    }
    OVEvent* candidate = lookup.GetEvent(parentGuid);
    // The check sees the links made so far, so the order of calls decides which link gives way. If
    // A names B and B names A, and A is resolved first, A goes under B; then B has A as a child,
    // finds its candidate among its descendants and stays at the top.
    if (candidate && WouldCloseLoop(*candidate)) {
        error.details.push_back(kParentLoopDetail);
        candidate = nullptr;
    }
    // Both directions are set: the pointer here and the parent's child entry below. WouldCloseLoop
    // follows both, so one without the other would mislead it.
    SetParent(candidate);
    if (candidate) {
        candidate->AddChild(this);
    }
}

bool OVEvent::WouldCloseLoop(const OVEvent& candidate) const
{
    // The candidate closes a loop when this event is among its ancestors, or equally when it is
    // among this event's descendants. Both walks run in step and the first to finish answers:
    // a file listing a deep chain top-down makes the upward walk long, bottom-up the downward.
    // Without children, only the event itself can close one: nearly every event a file names a
    // parent for is a leaf, and the walks' sets would cost two heap blocks each.
    if (children.empty()) {
        return &candidate == this;
    }
    // Guards the upward walk alone: meeting an event twice means a loop that does not contain this
    // one.
    std::unordered_set<const OVEvent*> visited;
    const OVEvent* up = &candidate;
    std::vector<const OVEvent*> down;
    for (const auto& [childId, child] : children) {
        down.push_back(child);
    }
    // One step up and one step down per pass, so the cost follows the shorter walk. A top-level
    // candidate is settled by the second pass, when the upward walk has run out, however many
    // descendants this event has.
    for (;;) {
        if (up == this) {
            return true;
        }
        // Either the top was reached or the walk came round again; this event is not above the
        // candidate in either case.
        if (!up || !visited.insert(up).second) {
            return false;
        }
        up = up->parent;
        // The descendants are used up and the candidate was not among them.
        if (down.empty()) {
            return false;
        }
        const OVEvent* next = down.back();
        down.pop_back();
        if (next == &candidate) {
            return true;
        }
        // The order in which descendants are taken does not matter, so a plain stack is enough.
        for (const auto& [childId, child] : next->children) {
            down.push_back(child);
        }
    }
}

void OVEvent::AddTag(const std::string& text)
{
    // A tag present in another case is kept as it is: adding "RED" to a list with "Red" changes
    // nothing and records nothing.
    if (!HasTag(text)) {
        OVEvent_Auto::AddTag(text);
    }
}

void OVEvent::RemoveTag(const std::string& text)
{
    for (const std::string& tag : tags) {
        if (EqualsIgnoreCase(tag, text)) {
            // Passes the stored spelling, which may differ from the text given. It is a copy,
            // because the reference points into the list about to change, and the return follows
            // at once because the loop cannot go on over that list.
            OVEvent_Auto::RemoveTag(std::string(tag));
            return;
        }
    }
}

bool OVEvent::HasTag(const std::string& text) const
{
    return std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) { return EqualsIgnoreCase(tag, text); });
}

// The event counts as its own ancestor, so its own id gives true. The visited set stops the climb
// if the parents ever form a ring.
bool OVEvent::IsOrDescendsFrom(const Guid& ancestorId) const
{
    std::unordered_set<const OVEvent*> visited;
    for (const OVEvent* step = this; step && visited.insert(step).second; step = step->parent) {
        if (step->id == ancestorId) {
            return true;
        }
    }
    return false;
}

OVValue* OVEvent::FindValueByPropertyName(const std::string& name) const
{
    // Compares names exactly, case included, and returns the first match in the collection's
    // order; values without a property are passed over.
    for (const auto& [propertyId, value] : values.items) {
        if (value->GetProperty() && value->GetProperty()->GetName() == name) {
            return value;
        }
    }
    return nullptr;
}

OVRangeValue* OVEvent::FindRangeValueByRangePropertyName(const std::string& name) const
{
    for (const auto& [rangePropertyId, value] : rangeValues.items) {
        // A range value can lack its property, so that is tested before the name is asked for.
        if (value->GetRangeProperty() && value->GetRangeProperty()->GetName() == name) {
            return value;
        }
    }
    return nullptr;
}

// A plain search from the front; null means that this event has no attachment with that id.
OVAttachment* OVEvent::FindAttachment(const Guid& attachmentId) const
{
    for (OVAttachment* attachment : attachments.items) {
        if (attachment->GetId() == attachmentId) {
            return attachment;
        }
    }
    return nullptr;
}

OVExternalLink* OVEvent::FindExternalLink(const Guid& linkId) const
{
    for (OVExternalLink* link : externalLinks.items) {
        if (link->GetId() == linkId) {
            return link;
        }
    }
    return nullptr;
}

std::vector<OVRelationship*> OVEvent::GetRelationshipsWithRole(const OVRole* role) const
{
    std::vector<OVRelationship*> found;
    for (const auto& [entityId, relationship] : relationships.items) {
        // Roles are compared as objects, not by name or id. A null argument finds the
        // relationships that have no role.
        if (relationship->GetRole() == role) {
            found.push_back(relationship);
        }
    }
    return found;
}

std::vector<OVRelationship*> OVEvent::GetRelationshipsWithEntityType(const OVEntityType* entityType) const
{
    std::vector<OVRelationship*> found;
    for (const auto& [entityId, relationship] : relationships.items) {
        // Relationships whose entity is not set are left out, even when a null type is asked for.
        if (relationship->GetEntity() && relationship->GetEntity()->GetEntityType() == entityType) {
            found.push_back(relationship);
        }
    }
    return found;
}

// Enters each relationship in its entity's map, where it is keyed by this event's Id. It is
// separate from reading, which fills just the event's side. A second call finds the keys present
// and puts the same pointers back.
void OVEvent::JoinEntities()
{
    for (const auto& [entityId, relationship] : relationships.items) {
        if (relationship->GetEntity()) {
            relationship->GetEntity()->AddRelationship(relationship);
        }
    }
}

// Sets up what depends on loaded content: the event listens to its own children and values,
// follows its range values, and works out its faded state. It covers the range values held now;
// one added later is not registered by this method.
void OVEvent::DidLoad()
{
    // Change kinds of the range value's notifier, not of the event, whose own kinds are used in
    // the two calls below.
    constexpr int32_t kPosition = 2;
    constexpr int32_t kSpan = 3;
    AddListener(&selfWatch, kChildren);
    AddListener(&selfWatch, kValues);
    for (const auto& [rangePropertyId, value] : rangeValues.items) {
        const OVRangeProperty* property = value->GetRangeProperty();
        if (!property) {
            continue;
        }
        const std::string type = property->GetType();
        // Range values of other types are not followed.
        if (type != "date" && type != "integer") {
            continue;
        }
        value->Notifier().AddListener(&watch, kPosition);
        value->Notifier().AddListener(&watch, kSpan);
    }
    for (const auto& [propertyId, value] : values.items) {
        // The values were set before the listener above was added, so the faded state is worked
        // out once here.
        if (value->GetProperty() && value->GetProperty()->GetUseForFadingEvents()) {
            UpdateFadedState(value->GetProperty());
        }
    }
}

// Passes a position or span change inside a range value on as kRangeValues, so those who listen to
// the event need not register with each of its range values.
void OVEvent::RangeValueWatch::DidChange(void* /*changed*/, int32_t /*kind*/)
{
    owner.Notify(kRangeValues);
}

void OVEvent::RangeValueWatch::ObjectDestroyed(void* /*destroyed*/)
{
    // Nothing to forget: the value's notifier ends the registration itself.
}
