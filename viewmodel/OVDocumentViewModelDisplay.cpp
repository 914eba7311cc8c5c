// Display settings and the small pieces of per-document view state kept in the timeline's
// uiState: collapsed lanes, nodes showing more, entity columns, filtering on or off.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/JsonText.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "template/OVProperty.h"
#include "template/OVPropertyType.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/UIStateKeys.h"

namespace {

// Moves view state between the timeline's uiState, which holds it under string keys, and the
// fields of the view model. Loading fills displaySettings from uiState, with a default for
// whatever is missing or of the wrong kind. Storing goes the other way, taking a JSON text into
// displaySettings and then writing the settings out key by key. Columns are stored as bare names
// and resolved against the template again on each load. The per-lane, per-entity and per-node
// setters instead read a map from uiState, change one entry and write the whole map back.
const char* const kShowEventIdKey = "DisplayShowEventId";
const char* const kShowEventDateKey = "DisplayShowEventDate";
const char* const kDependenciesKey = "DisplayDependencies";
const char* const kTodayLineKey = "DisplayTodayLine";
const char* const kDurationInTitleKey = "DisplayDurationInTitle";
const char* const kPermanentExpandKey = "DisplayPermanentExpand";
const char* const kSkinKey = "DisplaySkin";
const char* const kScrollingBehaviourKey = "DisplayScrollingBehaviour";
const char* const kLayoutKey = "DisplayLayout";
const char* const kSizeKey = "DisplaySize";
const char* const kLeftColumnKey = "DisplayEventMoreInfoLeftColumn";
// Older files kept the left column under this key and had no right column.
const char* const kLegacyLeftColumnKey = "DisplayEventMoreInfoOptions";
const char* const kRightColumnKey = "DisplayEventMoreInfoRightColumn";
const char* const kNodesShowingMoreInfoKey = "NodesShowingMoreInfoPerLaneGuid";
const char* const kFilterIsActiveKey = "FilterIsActive";

const char* const kDefaultSkin = "dark";
// Kept in lower case because the comparison below folds only the stored text, not the word it is
// compared with.
const char* const kFixedColumnWords[] = {"image", "links", "attachments", "tags"};

// A value the display settings can read: stored, and a text rather than a list or a map.
bool HasScalar(const FLLibrary::FLData& value)
{
    return value.HasValue() && value.TypeRef() != "array" && value.TypeRef() != "map";
}

// A missing value and a stored list or map both give the fallback, so a malformed entry behaves
// like an absent one.
bool BoolOr(const OVTimeline& timeline, const char* key, bool fallback)
{
    const FLLibrary::FLData value = timeline.GetUIStateValue(key);
    return HasScalar(value) ? value.GetBool() : fallback;
}

std::string TextOr(const OVTimeline& timeline, const char* key, const std::string& fallback)
{
    const FLLibrary::FLData value = timeline.GetUIStateValue(key);
    return HasScalar(value) ? value.GetValue() : fallback;
}

// Only the text is folded, so the prefix must already be in lower case: "iOS7" matches "ios", but
// a prefix written "iOS" would match nothing. Bytes outside A to Z are compared as they are.
bool StartsWithAsciiIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The length check comes first, so "Tags" equals "tags" while "tags2", which merely starts with
// it, does not.
bool EqualsAsciiIgnoringCase(const std::string& text, const std::string& word)
{
    return text.size() == word.size() && StartsWithAsciiIgnoringCase(text, word);
}

// The stored names resolved against the template, in order; a name that is no property, role
// or fixed word is dropped (it stays in uiState until the settings are next stored).
std::vector<OVDisplayColumn> ResolveColumns(const FLLibrary::FLData& stored, const OVTemplate* metaTemplate)
{
    std::vector<OVDisplayColumn> columns;
    for (const FLLibrary::FLData& element : stored.ArrayRef()) {
        const std::string& text = element.ValueRef();
        // A property takes precedence over a role of the same name, and both over the fixed words.
        // Without a template only the fixed words can resolve.
        const OVProperty* property = metaTemplate ? metaTemplate->GetPropertyByName(text) : nullptr;
        const OVRole* role = metaTemplate ? metaTemplate->GetRoleByName(text) : nullptr;
        if (property) {
            columns.push_back({property->GetId().ToString(), text, true, property->GetType().keyWord});
        } else if (role) {
            columns.push_back({role->GetId().ToString(), text, true, "role"});
        } else {
            for (const char* word : kFixedColumnWords) {
                if (EqualsAsciiIgnoringCase(text, word)) {
                    // A fixed word has no identifier. The column keeps the spelling that was
                    // stored and carries the lower-case word as its type: "Image" becomes an empty
                    // id, the name "Image" and the type "image".
                    columns.push_back({"", text, true, word});
                    break;
                }
            }
        }
    }
    return columns;
}

// Only the names are kept. Identifiers and type words are looked up again by ResolveColumns, so
// the order of the names is what carries the column order through a save.
FLLibrary::FLData ColumnNames(const std::vector<OVDisplayColumn>& columns)
{
    FLLibrary::FLData::Array names;
    for (const OVDisplayColumn& column : columns) {
        names.emplace_back(column.name);
    }
    return FLLibrary::FLData(std::move(names));
}

// Identifiers are compared as Guids, so a key a file stored in lower case is replaced rather
// than kept beside the new one.
void EraseGuidKeys(FLLibrary::FLData::Map& map, const Guid& id)
{
    for (auto it = map.begin(); it != map.end();) {
        if (Guid(it->first) == id) {
            // erase returns the next entry, so the iterator moves on by itself here; the loop
            // advances it only when nothing was erased.
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops the fraction and caps large values, since converting a double beyond the int32_t range is
// undefined: 150.9 gives 150 and 3e9 gives 2147483647. There is no lower bound here, so callers
// pass positive sizes only, as WriteDisplayTemplate does.
int32_t TruncatedSize(double size)
{
    if (size >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(size);
}

}  // namespace

// Needs a timeline, which is dereferenced unchecked. It only reads uiState; substituted defaults
// are not written back.
void OVDocumentViewModel::LoadDisplaySettings()
{
    const OVTimeline& source = *timeline;
    displaySettings.showEventId = BoolOr(source, kShowEventIdKey, true);
    displaySettings.showEventDate = BoolOr(source, kShowEventDateKey, true);
    displaySettings.showDependencies = BoolOr(source, kDependenciesKey, true);
    displaySettings.showTodayLine = BoolOr(source, kTodayLineKey, false);
    displaySettings.showDurationInTitle = BoolOr(source, kDurationInTitleKey, false);
    displaySettings.permanentExpandEvents = BoolOr(source, kPermanentExpandKey, false);
    displaySettings.scrollingBehaviour = TextOr(source, kScrollingBehaviourKey, "bounce");
    displaySettings.layout = TextOr(source, kLayoutKey, "cascade");
    // The mobile skins of older files have no counterpart here; they are shown dark, and the
    // stored value stays for the platform that wrote it.
    std::string skin = TextOr(source, kSkinKey, kDefaultSkin);
    // Covers every stored skin that begins with these letters in any case, so "iOS7" is shown as
    // "dark". Only the local copy changes.
    if (StartsWithAsciiIgnoringCase(skin, "ios")) {
        skin = kDefaultSkin;
    }
    displaySettings.skin = skin;
    const FLLibrary::FLData size = source.GetUIStateValue(kSizeKey);
    displaySettings.size = HasScalar(size) ? size.GetInt() : 100;

    const OVTemplate* metaTemplate = source.GetMetaTemplate();
    FLLibrary::FLData left = source.GetUIStateValue(kLeftColumnKey);
    // The older key is consulted only when the current one has no value, so once settings have
    // been stored under the current key the old list no longer counts.
    if (!left.HasValue()) {
        left = source.GetUIStateValue(kLegacyLeftColumnKey);
    }
    displaySettings.moreInfoLeftColumn = ResolveColumns(left, metaTemplate);
    displaySettings.moreInfoRightColumn = ResolveColumns(source.GetUIStateValue(kRightColumnKey), metaTemplate);
    displayTemplateChanged = true;
}

void OVDocumentViewModel::SetDisplaySettings(const std::string& json)
{
    Json::Value object;
    // Text that does not parse, or parses to something other than an object, leaves the settings,
    // uiState and the changed flag as they were.
    if (!ParseJsonText(json, object) || !object.isObject()) {
        return;
    }
    displaySettings.FromJson(object);
    timeline->SetUIStateValue(kShowEventIdKey, FLLibrary::FLData(displaySettings.showEventId));
    timeline->SetUIStateValue(kShowEventDateKey, FLLibrary::FLData(displaySettings.showEventDate));
    timeline->SetUIStateValue(kDependenciesKey, FLLibrary::FLData(displaySettings.showDependencies));
    timeline->SetUIStateValue(kTodayLineKey, FLLibrary::FLData(displaySettings.showTodayLine));
    timeline->SetUIStateValue(kDurationInTitleKey, FLLibrary::FLData(displaySettings.showDurationInTitle));
    timeline->SetUIStateValue(kPermanentExpandKey, FLLibrary::FLData(displaySettings.permanentExpandEvents));
    timeline->SetUIStateValue(kSkinKey, FLLibrary::FLData(displaySettings.skin));
    timeline->SetUIStateValue(kScrollingBehaviourKey, FLLibrary::FLData(displaySettings.scrollingBehaviour));
    timeline->SetUIStateValue(kLayoutKey, FLLibrary::FLData(displaySettings.layout));
    timeline->SetUIStateValue(kSizeKey, FLLibrary::FLData(displaySettings.size));
    timeline->SetUIStateValue(kLeftColumnKey, ColumnNames(displaySettings.moreInfoLeftColumn));
    timeline->SetUIStateValue(kRightColumnKey, ColumnNames(displaySettings.moreInfoRightColumn));
    displayTemplateChanged = true;
}

std::string OVDocumentViewModel::GetDisplaySettingsJson() const
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    Json::Value object;
    displaySettings.ToJson(object);
    return Json::writeString(builder, object) + "\n";
}

// Overrides are placed in displaySettings just long enough for ToJson to write them, and the
// stored values are then put back; this is why the method is not const. An empty skin or a size of
// zero or less means no override. With a stored size of 100 and an override of 150.9, the JSON
// gets 150 and the setting is 100 again afterwards.
void OVDocumentViewModel::WriteDisplayTemplate(Json::Value& json, const std::string& skinOverride, double sizeOverride)
{
    const std::string storedSkin = displaySettings.skin;
    const int32_t storedSize = displaySettings.size;
    if (!skinOverride.empty()) {
        displaySettings.skin = skinOverride;
    }
    if (sizeOverride > 0) {
        displaySettings.size = TruncatedSize(sizeOverride);
    }
    displaySettings.ToJson(json["displayTemplate"]);
    displaySettings.skin = storedSkin;
    displaySettings.size = storedSize;
}

void OVDocumentViewModel::SetEntityColumns(const Guid& entity, bool visible)
{
    FLLibrary::FLData::Map map = timeline->GetUIStateValue(UIStateKeys::kEntityColumns).GetMap();
    // Other spellings of the identifier go first, so exactly one entry for this entity remains
    // after the assignment.
    EraseGuidKeys(map, entity);
    map[entity.ToString()] = FLLibrary::FLData(visible);
    timeline->SetUIStateValue(UIStateKeys::kEntityColumns, FLLibrary::FLData(std::move(map)));
    // The choice is stored even when the timeline has no such entity; only the refresh of its
    // column visibility depends on finding it.
    if (OVEntity* found = timeline->GetEntity(entity)) {
        RefreshEntityColumnVisibility(found);
    }
}

void OVDocumentViewModel::SetLaneCollapsed(const Guid& lane, bool collapsed)
{
    FLLibrary::FLData::Map map = timeline->GetUIStateValue(UIStateKeys::kCollapsedLanes).GetMap();
    EraseGuidKeys(map, lane);
    // Expanding a lane stores false rather than removing its entry.
    map[lane.ToString()] = FLLibrary::FLData(collapsed);
    timeline->SetUIStateValue(UIStateKeys::kCollapsedLanes, FLLibrary::FLData(std::move(map)));
}

// Gathers the lane's nodes from every spelling of its key, adds or removes the one node, and
// writes the list back under a single key. Showing a node already listed adds no second entry, and
// hiding one that is not listed changes nothing in the list. Hiding the last node leaves an empty
// list under the lane.
void OVDocumentViewModel::SetNodeShowingMoreInfo(const Guid& node, const Guid& lane, bool show)
{
    FLLibrary::FLData::Map map = timeline->GetUIStateValue(kNodesShowingMoreInfoKey).GetMap();
    FLLibrary::FLData::Array nodes;
    // A lane key stored in another case is taken over under the one spelling.
    for (auto it = map.begin(); it != map.end();) {
        if (Guid(it->first) == lane) {
            const FLLibrary::FLData::Array& stored = it->second.ArrayRef();
            // The elements are copied before the erase below, because the reference points into
            // the entry about to be destroyed.
            nodes.insert(nodes.end(), stored.begin(), stored.end());
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    auto same = [&](const FLLibrary::FLData& element) { return Guid(element.ValueRef()) == node; };
    const auto found = std::find_if(nodes.begin(), nodes.end(), same);
    if (show && found == nodes.end()) {
        nodes.emplace_back(node.ToString());
    } else if (!show && found != nodes.end()) {
        nodes.erase(found);
    }
    map[lane.ToString()] = FLLibrary::FLData(std::move(nodes));
    timeline->SetUIStateValue(kNodesShowingMoreInfoKey, FLLibrary::FLData(std::move(map)));
}

void OVDocumentViewModel::SetFilterIsActive(bool active)
{
    timeline->SetUIStateValue(kFilterIsActiveKey, FLLibrary::FLData(active));
    // Both the stored value and the field are set before the filters are refreshed and the events
    // filtered again, so that work runs with the new state in place.
    filterIsActive = active;
    RefreshFilters();
    RefilterAllEvents();
    updatesPending = true;
}
