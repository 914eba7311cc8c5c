// A new, empty timeline made from a template file.

#include <utility>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVPreferences.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "template/OVNamedColor.h"
#include "template/TemplateReading.h"
#include "timeline/OVTimeline.h"

namespace {

const char* const kNoRangeProperties = "Template does not have any rangeProperties";
const char* const kAddedRedDetail = "Template has no colours; the colour Red has been added";
const char* const kDefaultSkin = "dark";
constexpr int32_t kDefaultSize = 100;
constexpr int32_t kMinSize = 80;
constexpr int32_t kMaxSize = 150;

FLLibrary::FLData Preference(const std::string& key)
{
    return gPreferences ? gPreferences->Get(key) : FLLibrary::FLData();
}

// Skin names are ASCII; the locale's mapping would turn "LIGHT" into a name no skin has under a
// Turkish locale.
std::string ToLowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

std::unique_ptr<OVTimeline> OVTimeline::CreateFromTemplateXml(const XmlDocument& document, OVDocumentError& error)
{
    const XmlElement* root = document.GetRoot();
    if (!root) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "Template file has no root element");
        return nullptr;
    }
    return CreateFromTemplate(*root, error);
}

bool OVTimeline::PrepareTimelineTemplate(OVTemplate& metaTemplate, OVDocumentError& error)
{
    // Every event needs a place on a range; a template file may list none.
    if (!metaTemplate.GetDefaultRangeProperty()) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, kNoRangeProperties);
        return false;
    }
    // Every event of a timeline has a colour, and the JSON template reader refuses a template
    // without one, so the saved timeline would not reopen.
    if (metaTemplate.GetColors().empty()) {
        metaTemplate.AddColor(OVNamedColor_Auto::Create(0, Guid::NewGuid(), "Red", "red").release());
        error.details.push_back(kAddedRedDetail);
    }
    return true;
}

std::unique_ptr<OVTimeline> OVTimeline::CreateFromTemplate(const XmlElement& element, OVDocumentError& error)
{
    auto timeline = std::make_unique<OVTimeline>();
    timeline->recordUndo = false;

    std::unique_ptr<OVTemplate> metaTemplate = OVTemplate::FromXml(element, timeline.get(), 0, error);
    // The reader's record already says why; without a template the fix-ups have nothing to
    // work on.
    if (!metaTemplate) {
        return nullptr;
    }
    if (!PrepareTimelineTemplate(*metaTemplate, error)) {
        return nullptr;
    }
    timeline->SetMetaTemplate(std::shared_ptr<OVTemplate>(std::move(metaTemplate)));

    // Templates written by the template writer have no layout: the column keys then stay unset.
    if (const XmlElement* layout = element.FindChild("DefaultLayout")) {
        timeline->ApplyDefaultLayout(*layout);
    }
    timeline->SetFirstDisplayState();

    timeline->UpdateFadedEvents();
    timeline->RenumberEntitySortOrders();
    timeline->ObserveEntityEvents();
    timeline->recordUndo = true;
    return timeline;
}

void OVTimeline::ApplyDefaultLayout(const XmlElement& layout)
{
    if (const XmlElement* left = layout.FindChild("LeftColumn")) {
        uiState.Set(FLLibrary::FLData::FromArrayMarkup(*left), "DisplayEventMoreInfoLeftColumn");
    }
    if (const XmlElement* right = layout.FindChild("RightColumn")) {
        uiState.Set(FLLibrary::FLData::FromArrayMarkup(*right), "DisplayEventMoreInfoRightColumn");
    }
}

void OVTimeline::SetFirstDisplayState()
{
    std::string skin = ToLowerAscii(Preference("DefaultSkin").GetValue());
    if (skin.empty()) {
        skin = kDefaultSkin;
    }
    int32_t size = Preference("DefaultFontSize").GetInt();
    if (size < kMinSize || size > kMaxSize) {
        size = kDefaultSize;
    }
    uiState.Set(FLLibrary::FLData(skin), "DisplaySkin");
    uiState.Set(FLLibrary::FLData(size), "DisplaySize");
    uiState.Set(FLLibrary::FLData("bounce"), "DisplayScrollingBehaviour");
}
