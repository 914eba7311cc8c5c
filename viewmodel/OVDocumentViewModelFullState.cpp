// The whole state as one update, for pages that never saw the deltas: the hidden page of
// printing and image export, and the data script of the web export.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/HeapSettings.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "model/ModelPlatform.h"
#include "template/OVRangeProperty.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// From this many events on, a full update gets heap room for huge pages, this much an event: the
// records and text of a full update of 100,000 events, opened and already sent once, then grew
// the heap no further than the room.
constexpr size_t kRoomFromEvents = 10000;
constexpr size_t kHeapBytesPerEvent = 4000;

// The code points of UTF-8 text; an invalid byte stands for itself, which no writer escapes
// differently from the text around it.
std::vector<uint32_t> CodePoints(const std::string& text)
{
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        uint32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 2;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid) {
            points.push_back(lead);
            ++i;
            continue;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

void AppendUnicodeEscape(std::string& out, uint32_t unit, const char* digits)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(unit >> shift) & 0xF];
    }
}

// The text as a JSON writer that escapes every non-ASCII character writes it inside a string
// (UTF-16 units, surrogate pairs above the basic plane), with the given hexadecimal digits.
std::string AsciiJsonForm(const std::string& text, const char* digits)
{
    std::string quoted;
    CompactJsonWriter::AppendString(quoted, text);
    std::string out;
    for (uint32_t point : CodePoints(quoted.substr(1, quoted.size() - 2))) {
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x10000) {
            AppendUnicodeEscape(out, point, digits);
        } else {
            const uint32_t value = point - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (value >> 10), digits);
            AppendUnicodeEscape(out, 0xDC00 + (value & 0x3FF), digits);
        }
    }
    return out;
}

bool IsUnreserved(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Replaces the percent-encoded folder and its separator, as image addresses carry them, by
// "<to>/". The file name after it (up to the end of the JSON string) has its encoded unreserved
// characters written plainly, which means the same address: "<to>/<stored name>" then reads as
// the file the export copies. Other encoded characters stay encoded.
void ReplaceEncodedFolder(std::string& text, const std::string& from, const std::string& to)
{
    const std::string encoded = UrlEncode(from + "/");
    size_t position = text.find(encoded);
    if (position == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    size_t last = 0;
    while (position != std::string::npos) {
        out.append(text, last, position - last);
        out += to;
        out += '/';
        size_t i = position + encoded.size();
        while (i < text.size() && text[i] != '"') {
            if (text[i] == '%' && i + 2 < text.size()) {
                const uint8_t high = HexDigitValue(text[i + 1]);
                const uint8_t low = HexDigitValue(text[i + 2]);
                const char decoded = static_cast<char>(high * 16 + low);
                if (high != kNotHexDigit && low != kNotHexDigit && IsUnreserved(decoded)) {
                    out += decoded;
                    i += 3;
                    continue;
                }
            }
            out += text[i++];
        }
        last = i;
        position = text.find(encoded, last);
    }
    out.append(text, last, std::string::npos);
    text.swap(out);
}

// Replaces the folder by `to` in every form an update holds a path in: percent-encoded inside
// image addresses, as the writer writes it into a JSON string, and with non-ASCII characters
// escaped as other JSON writers write them. A page that keeps any of these would point at the
// user's disk.
void ReplaceFolderForms(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) {
        return;
    }
    ReplaceEncodedFolder(text, from, to);
    ReplaceAll(text, UrlEncode(from), to);
    std::string quoted;
    CompactJsonWriter::AppendString(quoted, from);
    ReplaceAll(text, quoted.substr(1, quoted.size() - 2), to);
    ReplaceAll(text, AsciiJsonForm(from, "0123456789abcdef"), to);
    ReplaceAll(text, AsciiJsonForm(from, "0123456789ABCDEF"), to);
}

}  // namespace

std::string OVDocumentViewModel::BuildFullUpdate(const std::string& skinOverride, double sizeOverride,
                                                 bool omitCollapsedLanes, bool replacePaths,
                                                 const std::string& fromText, const std::string& toText)
{
    if (timeline != nullptr && timeline->GetEvents().size() >= kRoomFromEvents) {
        OfferHeapRoom(timeline->GetEvents().size() * kHeapBytesPerEvent);
    }
    // What left the timeline since the last look is settled first, so its deletion still
    // reaches the document's own page after the maps are emptied.
    RebuildEvents();
    RebuildEntities();
    // Every event and entity is filled whole below. The events stay observed as they are (the
    // rebuild above made them the timeline's) and are refilled where they stand; the entities,
    // a few, count as new, their listeners staying (a second registration is ignored). The
    // renumbering starts afresh as well, since every event is noted as added again.
    refillEveryEvent = true;
    observedEntities.clear();
    renumbering.Invalidate();

    RefreshScrollPosition(rangeProperty);
    SetLaneEntityType(laneEntityType, true);
    RebuildEvents();
    eventRecordsJustFilled = holdCount < 1;
    RebuildEntities();
    eventRecordsJustFilled = false;
    updates.showMoreNodes = GetShowMoreNodes();
    updates.expandedParents = GetExpandedParents();
    if (rangeProperty) {
        updates.minUnitScale = rangeProperty->GetMinUnitScale();
        updates.minUnitScaleSet = true;
        updates.maxUnitScale = rangeProperty->GetMaxUnitScale();
        updates.maxUnitScaleSet = true;
    }
    updates.selectedEvents = selection;

    // The view model's own keys; a member here takes the place of the record's member of the
    // same name.
    Json::Value extras(Json::objectValue);
    WriteDisplayTemplate(extras, skinOverride, sizeOverride);
    WriteNotificationLists(extras);
    if (omitCollapsedLanes) {
        std::vector<std::pair<std::string, bool>> lanes;
        for (const auto& [id, collapsed] : updates.lanes) {
            lanes.emplace_back(id.ToString(), collapsed);
        }
        // In the order the lanes' keys stand in the written object.
        std::sort(lanes.begin(), lanes.end());
        Json::Value kept(Json::objectValue);
        Json::Value omitted(Json::arrayValue);
        for (const auto& [id, collapsed] : lanes) {
            if (collapsed) {
                omitted.append(id);
            } else {
                kept[id] = false;
            }
        }
        extras["lanes"] = kept;
        extras["omittedLanes"] = omitted;
    }

    // The record stays as filled: the next update of the document's own page resends it whole,
    // with the stored display settings.
    updatesPending = true;
    displayTemplateChanged = true;
    std::string text;
    if (replacePaths) {
        updates.AppendJson(text, extras);
        ReplaceFolderForms(text, fromText, toText);
        ReplaceAll(text, ModelPlatform().GetLocalFileBaseUrl(), std::string());
        return Base64Encode(text);
    }
    return EncodeUpdates(updates, extras, false);
}

std::string OVDocumentViewModel::BuildWebExportScript(const std::string& templateBase64, bool relationshipView,
                                                      bool flattenTree, bool showOffsets,
                                                      const std::string& workingDirectory)
{
    const std::string update = BuildFullUpdate(std::string(), 0.0, false, true, workingDirectory, "attachments");
    std::string text;
    text.reserve(update.size() + templateBase64.size() + 512);
    text += "function loadTimelineData() { mainApp.timelineView.holdRendering(); mainApp.loadNewData('";
    text += update;
    text += "');";
    if (relationshipView) {
        text += "window.mainApp.setInspectorTemplate('" + templateBase64 + "');";
        text += "window.mainApp.switchToRelationshipView();";
        text += std::string("window.mainApp.setRelationshipViewTreeFlattened(") + (flattenTree ? "1" : "0") + ");";
        text += std::string("window.mainApp.setRelationshipViewShowOffsets(") + (showOffsets ? "1" : "0") + ");";
    }
    text +=
        "mainApp.timelineView.releaseRendering();}; window.buildApp(); window.configureWebExport(); "
        "loadTimelineData();";
    return text;
}
