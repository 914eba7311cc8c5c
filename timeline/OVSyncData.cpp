#include "timeline/OVSyncData.h"

#include <utility>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"

namespace {

constexpr int32_t kJsonError = 3;
constexpr int32_t kXmlError = 1;
const char* const kDefaultProjectId = "ulysses";

// Deep copy without recursion: a stored element may nest as deep as its file allowed.
// Text beside child elements is only layout (the writer indents the children after it, so it
// would grow at every save): only elements without children keep their text.
std::string LeafText(const XmlElement& element)
{
    return element.GetChildren().empty() ? element.GetText() : std::string();
}

std::unique_ptr<XmlElement> CopyElement(const XmlElement& source)
{
    std::unique_ptr<XmlElement> root = XmlElement::Create(source.GetName(), LeafText(source));
    std::vector<std::pair<const XmlElement*, XmlElement*>> pending{{&source, root.get()}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& attribute : from->GetAttributes()) {
            to->AddAttribute(attribute->GetName(), attribute->GetValue());
        }
        for (const auto& child : from->GetChildren()) {
            XmlElement* made = to->AddChild(XmlElement::Create(child->GetName(), LeafText(*child)));
            pending.emplace_back(child.get(), made);
        }
    }
    return root;
}

}  // namespace

OVSyncData::~OVSyncData() = default;

std::unique_ptr<OVSyncData> OVSyncData::Create(const std::string& uniqueId)
{
    std::unique_ptr<OVSyncData> made(new OVSyncData());
    made->uniqueId = uniqueId;
    return made;
}

std::unique_ptr<OVSyncData> OVSyncData::FromJson(const Json::Value& value, OVTimeline& /*timeline*/,
                                                 OVDocumentError& error)
{
    if (!value.isObject() || !value.isMember("uniqueId")) {
        error.code = kJsonError;
        error.message = "Sync Data missing uniqueId";
        return nullptr;
    }
    std::unique_ptr<OVSyncData> made(new OVSyncData());
    made->uniqueId = value["uniqueId"].asString();
    made->storedJson = value;
    return made;
}

Json::Value OVSyncData::ToJson(const std::string& /*documentPath*/) const
{
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["uniqueId"] = uniqueId;
    return storedJson;
}

std::unique_ptr<OVSyncData> OVSyncData::FromXml(const XmlElement& element, OVTimeline& /*timeline*/,
                                                OVDocumentError& error)
{
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        error.code = kXmlError;
        error.message = "OVSyncData missing Name element";
        return nullptr;
    }
    std::unique_ptr<OVSyncData> made(new OVSyncData());
    made->uniqueId = name->GetText().empty() ? std::string(kDefaultProjectId) : name->GetText();
    made->storedXml = CopyElement(element);
    return made;
}

std::unique_ptr<XmlElement> OVSyncData::ToXml() const
{
    if (storedXml) {
        std::unique_ptr<XmlElement> copy = CopyElement(*storedXml);
        copy->SetName("Project");
        return copy;
    }
    std::unique_ptr<XmlElement> element = XmlElement::Create("Project");
    element->AddChild("Name", uniqueId);
    return element;
}

std::unique_ptr<OVSyncData> OVSyncData::FromVersion1(const XmlElement& narrative, OVTimeline& /*timeline*/)
{
    const XmlAttribute* name = narrative.FindAttribute("Name");
    if (!name) {
        return nullptr;
    }
    return Create(name->GetValue());
}
