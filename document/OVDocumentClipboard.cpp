// Copy, cut, paste and delete of events, and the removal of entities, bookmarks and an entity's
// creation or destruction tie. The clipboard text is the selected events' page JSON under the
// program's own clipboard format; a paste rebuilds the events from it through the creation and
// editing commands, joining template objects and entities by name.

#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "foundation/Clipboard.h"
#include "foundation/Guid.h"
#include "foundation/JsonText.h"
#include "foundation/OVPreferences.h"
#include "foundation/PlatformServices.h"
#include "foundation/StyledJson.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVEntityType.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

constexpr const char* kClipboardType = "eventArray";
constexpr const char* kClipboardFolder = "Clipboard/";
constexpr const char* kPasteDependenciesKey = "PasteIncludesDependencies";

// Holds the view model for a scope, so that a command touching many events rebuilds it once, and
// releases it on every way out.
class ViewModelHold {
public:
    explicit ViewModelHold(OVDocumentViewModel* viewModel) : viewModel(viewModel)
    {
        if (viewModel)
            viewModel->Hold();
    }
    ~ViewModelHold()
    {
        if (viewModel)
            viewModel->Release();
    }
    ViewModelHold(const ViewModelHold&) = delete;
    ViewModelHold& operator=(const ViewModelHold&) = delete;

private:
    OVDocumentViewModel* viewModel;
};

// A member of an object, or null: the clipboard may hold any JSON, and the JSON library throws
// when a value of another type is indexed by name.
const Json::Value& Member(const Json::Value& object, const char* key)
{
    static const Json::Value kNull;
    if (!object.isObject())
        return kNull;
    const Json::Value* found = object.find(key, key + std::strlen(key));
    return found ? *found : kNull;
}

std::string Text(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

// A value's text as the property's text reader takes it; numbers and flags as the page shows
// them, written without the locale.
std::string ValueText(const Json::Value& value)
{
    if (value.isString())
        return value.asString();
    if (value.isBool())
        return value.asBool() ? "Yes" : "No";
    if (value.isInt64())
        return std::to_string(value.asInt64());
    if (value.isUInt64())
        return std::to_string(value.asUInt64());
    if (value.isDouble()) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble());
        return std::string(buffer, result.ptr);
    }
    return std::string();
}

const Json::Value& Array(const Json::Value& object, const char* key)
{
    static const Json::Value kEmpty(Json::arrayValue);
    const Json::Value& value = Member(object, key);
    return value.isArray() ? value : kEmpty;
}

// The range property the view is drawn on, else the template's default.
OVRangeProperty* CurrentRangeProperty(const OVDocument& document)
{
    if (document.GetViewModel() && document.GetViewModel()->GetRangeProperty())
        return document.GetViewModel()->GetRangeProperty();
    const OVTemplate* metaTemplate = document.GetTimeline() ? document.GetTimeline()->GetMetaTemplate() : nullptr;
    return metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
}

// The event's page JSON with its children's, every value in its shown form: a child's list value
// left as its option id would come back from a paste as a new option named by that id. Built
// without recursion, children in the event's order.
void AppendEventTree(Json::Value& target, const OVEvent& event, const OVRangeProperty* rangeProperty)
{
    // jsoncpp keeps an array's elements in place while later ones are appended.
    std::vector<std::pair<const OVEvent*, Json::Value*>> pending{{&event, &target}};
    while (!pending.empty()) {
        auto [next, slot] = pending.back();
        pending.pop_back();
        next->ToUIJson(*slot, rangeProperty, true, false, true);
        Json::Value& children = (*slot)["children"] = Json::Value(Json::arrayValue);
        std::vector<std::pair<const OVEvent*, Json::Value*>> added;
        for (const auto& [childId, child] : next->GetChildren())
            added.emplace_back(child, &children.append(Json::Value(Json::objectValue)));
        pending.insert(pending.end(), added.rbegin(), added.rend());
    }
}

Json::Value ClipboardValue(const OVDocument& document)
{
    Json::Value root(Json::objectValue);
    root["source"] = document.GetDocumentId();
    root["type"] = kClipboardType;
    Json::Value& data = root["data"] = Json::Value(Json::arrayValue);
    const OVTimeline* timeline = document.GetTimeline();
    if (!timeline || !document.GetViewModel())
        return root;
    const OVRangeProperty* rangeProperty = CurrentRangeProperty(document);
    for (const Guid& id : document.GetViewModel()->GetSelectedEventIds()) {
        if (const OVEvent* event = timeline->GetEvent(id))
            AppendEventTree(data.append(Json::Value(Json::objectValue)), *event, rangeProperty);
    }
    return root;
}

// Links one file into the clipboard folder, or copies it where a link cannot be made (another
// file system); empty when neither worked.
std::string StageFile(const std::string& source, const std::string& folder)
{
    const std::string target = folder + OVDocument::StoredFileName(Guid::NewGuid(), source);
    std::error_code error;
    std::filesystem::create_hard_link(source, target, error);
    if (!error)
        return target;
    return gPlatformServices->CopyFile(source, target) ? target : std::string();
}

// The attachment and image files of the copied events move into "Clipboard/" in the cache folder
// and their "filepath" points there: a document's own folder goes when it closes, and a paste
// into another document after that would find nothing to copy. The folder holds only the last
// copy's files.
void StageClipboardFiles(Json::Value& data)
{
    if (!gPlatformServices)
        return;
    const std::string folder = gPlatformServices->GetCachePath(kClipboardFolder);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(entry.path(), error);
    // Events listed with one attachment share its stored file; it is staged once.
    std::map<std::string, std::string> staged;
    auto stage = [&](Json::Value& file) {
        const std::string source = Text(Member(file, "filepath"));
        if (source.empty())
            return;
        auto known = staged.find(source);
        if (known == staged.end())
            known = staged.emplace(source, StageFile(source, folder)).first;
        if (!known->second.empty())
            file["filepath"] = known->second;
    };
    std::vector<Json::Value*> pending;
    for (Json::Value& element : data)
        pending.push_back(&element);
    while (!pending.empty()) {
        Json::Value& event = *pending.back();
        pending.pop_back();
        if (!event.isObject())
            continue;
        if (event.isMember("attachments") && event["attachments"].isArray()) {
            for (Json::Value& attachment : event["attachments"]) {
                if (attachment.isObject())
                    stage(attachment);
            }
        }
        if (event.isMember("image") && event["image"].isObject())
            stage(event["image"]);
        if (event.isMember("children") && event["children"].isArray()) {
            for (Json::Value& child : event["children"])
                pending.push_back(&child);
        }
    }
}

std::string StagedClipboardText(const OVDocument& document)
{
    Json::Value value = ClipboardValue(document);
    StageClipboardFiles(value["data"]);
    return WriteStyledJson(value);
}

// The offset of a pasted dependency in the range property's text form.
std::string OffsetText(const OVRangeProperty& rangeProperty, const Json::Value& offset)
{
    std::vector<RangeSpanPart> parts;
    if (offset.isArray()) {
        for (const Json::Value& part : offset) {
            const Json::Value& precision = Member(part, "precision");
            const Json::Value& amount = Member(part, "value");
            if (precision.isInt() && amount.isInt64())
                parts.push_back(RangeSpanPart{amount.asInt64(), precision.asInt()});
        }
    }
    const std::unique_ptr<OVRangeSpan> span = rangeProperty.SpanFromParts(parts);
    return span ? rangeProperty.FormatSpan(*span) : std::string();
}

// Steps 2 to 9 of a paste for one event object: the event and what hangs off it, without its
// children. Null when the object has no readable start or span.
OVEvent* PasteEvent(OVDocument& document, const Json::Value& object, bool sameDocument, const Guid& givenParent)
{
    OVTimeline& timeline = *document.GetTimeline();
    const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    OVRangeProperty* rangeProperty = CurrentRangeProperty(document);
    if (!metaTemplate || !rangeProperty)
        return nullptr;

    Guid parent = givenParent;
    if (parent.IsNull() && sameDocument)
        parent = Guid(Text(Member(object, "parentId")));

    const Json::Value& rangeValue = Member(Member(object, "rangeValues"), rangeProperty->GetName().c_str());
    const Json::Value& position = Member(rangeValue, "position");
    const Json::Value& spanValue = Member(rangeValue, "span");
    if (position.isNull() || spanValue.isNull())
        return nullptr;
    std::unique_ptr<OVRangePosition> start = rangeProperty->ParsePosition(Text(Member(position, "string")));
    std::unique_ptr<OVRangeSpan> span = rangeProperty->SpanFromJson(spanValue);
    if (!start || !span)
        return nullptr;
    // Neither the parent's span nor its dependencies are touched: a pasted parent gets its own
    // children back, and dropping its predecessors as each arrives would lose the pasted ones.
    OVEvent* event =
        timeline.CreateEvent(Text(Member(object, "title")), Text(Member(object, "color")), parent, false,
                             std::move(start), std::move(span), Json::Value(Json::objectValue), rangeProperty, false);
    if (!event)
        return nullptr;
    const Guid id = event->GetId();
    const std::string idText = id.ToString();

    // Dependencies only within one document, where their other ends exist.
    if (sameDocument && gPreferences && gPreferences->Get(kPasteDependenciesKey).GetBool()) {
        for (const Json::Value& dependency : Array(rangeValue, "predecessors")) {
            const Json::Value& addToEnd = Member(dependency, "addToEnd");
            timeline.AddDependency(id, rangeProperty->GetId(), Guid(Text(Member(dependency, "predecessorId"))),
                                   OffsetText(*rangeProperty, Member(dependency, "offset")),
                                   !(addToEnd.isBool() && addToEnd.asBool()));
        }
        for (const Json::Value& dependency : Array(rangeValue, "successors")) {
            const Json::Value& addToEnd = Member(dependency, "addToEnd");
            timeline.AddSuccessorDependency(id, rangeProperty->GetId(), Guid(Text(Member(dependency, "successorId"))),
                                            OffsetText(*rangeProperty, Member(dependency, "offset")),
                                            !(addToEnd.isBool() && addToEnd.asBool()));
        }
    }

    for (const Json::Value& tag : Array(object, "tags")) {
        const std::string trimmed = TrimCopy(Text(tag), " \t");
        if (!trimmed.empty())
            timeline.AddEventTag(id, trimmed);
    }

    const Json::Value& values = Member(object, "values");
    for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
        const Json::Value& entry = Member(values, property->GetName().c_str());
        if (!entry.isNull())
            document.SetSelectedEventsPropertyValue(idText, ValueText(Member(entry, "value")), propertyId.ToString());
    }

    // Entities are matched by name and never created.
    const Json::Value& perRole = Member(object, "relationshipsPerRole");
    for (const auto& [typeId, entityType] : metaTemplate->GetTypes()) {
        for (const auto& [roleId, role] : entityType->GetRoles()) {
            for (const Json::Value& relationship : Array(perRole, role->GetName().c_str())) {
                const OVEntity* entity = timeline.FindEntityByName(Text(Member(relationship, "entityName")));
                if (!entity || entity->GetEntityType() != entityType)
                    continue;
                const Json::Value& percent = Member(relationship, "percentAllocated");
                document.AddRelationship(idText, entity->GetId().ToString(), roleId.ToString(),
                                         percent.isNumeric() ? percent.asDouble() : 1.0);
            }
        }
    }

    for (const Json::Value& link : Array(object, "externalLinks")) {
        const std::string path = Text(Member(link, "filepath"));
        timeline.AddEventLink(id, Guid::NewGuid(), path, path, Text(Member(link, "description")));
    }
    for (const Json::Value& attachment : Array(object, "attachments"))
        document.AddAttachment(idText, Text(Member(attachment, "filepath")), Text(Member(attachment, "description")));
    const Json::Value& image = Member(object, "image");
    if (image.isObject())
        document.SetEventImage(idText, Text(Member(image, "filepath")), Text(Member(image, "description")));
    return event;
}

}  // namespace

void OVDocument::Copy()
{
    if (gClipboard)
        gClipboard->SetText(StagedClipboardText(*this));
}

void OVDocument::Cut()
{
    auto group = MakeEventGroup();
    if (gClipboard)
        gClipboard->SetText(StagedClipboardText(*this));
    DeleteSelectedEvents();
}

void OVDocument::Paste()
{
    auto group = MakeEventGroup();
    if (!gClipboard || !gClipboard->HasText())
        return;
    const std::string text = gClipboard->GetText();
    if (!text.empty())
        AddEventsFromClipboardJson(text);
}

bool OVDocument::CanPaste()
{
    return gClipboard && gClipboard->HasText();
}

std::string OVDocument::GetSelectedEventsClipboardJson()
{
    return WriteStyledJson(ClipboardValue(*this));
}

void OVDocument::AddEventsFromClipboardJson(const std::string& text)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    Json::Value parsed;
    if (!ParseJsonText(text, parsed))
        return;
    const Json::Value& type = Member(parsed, "type");
    if (!type.isString() || type.asString() != kClipboardType)
        return;
    // Ids compare as Guids: a source written in lower case still names this document.
    const Guid source(Text(Member(parsed, "source")));
    const bool sameDocument = !source.IsNull() && source == Guid(GetDocumentId());
    std::vector<Guid> pasted;
    {
        ViewModelHold hold(viewModel.get());
        for (const Json::Value& element : Array(parsed, "data")) {
            if (OVEvent* event = AddEventFromJson(element, sameDocument, Guid()))
                pasted.push_back(event->GetId());
        }
    }
    if (viewModel)
        viewModel->SetSelectedEvents(pasted);
}

OVEvent* OVDocument::AddEventFromJson(const Json::Value& object, bool sameDocument, const Guid& parentId)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return nullptr;
    // Depth first, children in order after their parent, on an explicit stack: the clipboard can
    // nest events as deep as the JSON reader allows.
    struct Pending {
        const Json::Value* object;
        Guid parent;
    };
    std::vector<Pending> pending{{&object, parentId}};
    OVEvent* first = nullptr;
    bool top = true;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        OVEvent* event = PasteEvent(*this, *next.object, sameDocument, next.parent);
        if (top)
            first = event;
        top = false;
        if (!event)
            continue;
        const Json::Value& children = Array(*next.object, "children");
        for (Json::ArrayIndex i = children.size(); i > 0; --i)
            pending.push_back({&children[i - 1], event->GetId()});
    }
    return first;
}

void OVDocument::DeleteSelectedEvents()
{
    auto group = MakeEventGroup();
    if (!timeline || !viewModel)
        return;
    const std::vector<Guid> ids = viewModel->GetSelectedEventIds();
    viewModel->SetSelectedEvents({});
    // Each removal changes the event collection; held, the view model rebuilds once at the end.
    ViewModelHold hold(viewModel.get());
    for (const Guid& id : ids)
        timeline->RemoveEvent(id);
}

void OVDocument::RemoveEntity(const std::string& entityId)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->RemoveEntity(Guid(entityId));
    SendEntityDetails();
}

void OVDocument::RemoveBookmark(const std::string& bookmarkId)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->RemoveBookmark(Guid(bookmarkId));
}

void OVDocument::RemoveEntityCreateEvent(const std::string& entityId)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->ClearEntityCreateEvent(Guid(entityId));
    SendEntityDetails();
}

void OVDocument::RemoveEntityDestroyEvent(const std::string& entityId)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->ClearEntityDestroyEvent(Guid(entityId));
    SendEntityDetails();
}
