// Comma- and tab-separated files: the export of every event with a header line, and the
// two-step import through a column mapping chosen on the page.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "foundation/AtomicFile.h"
#include "foundation/Color.h"
#include "foundation/DelimitedTextReader.h"
#include "foundation/Guid.h"
#include "foundation/JsonText.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Quote-doubling only: for header names, display ids and link paths, whose tabs stay.
std::string DoubleQuotes(const std::string& text)
{
    std::string out = text;
    ReplaceAll(out, "\"", "\"\"");
    return out;
}

void AppendQuoted(std::string& line, const std::string& escaped)
{
    line += '"';
    line += escaped;
    line += '"';
}

std::string DateTimePattern(uint32_t dateFormat, bool use24HourTime)
{
    static const char* const kDateParts[] = {"%d %B %Y", "%Y-%m-%d", "%d/%m/%Y", "%m/%d/%Y"};
    std::string pattern = dateFormat < 4 ? kDateParts[dateFormat] : "";
    pattern += use24HourTime ? " %H:%M:%S" : " %I:%M:%S%p";
    return pattern;
}

}  // namespace

// ---- Export ----

bool OVDocument::ExportCsv(const std::string& path, uint32_t dateFormat, bool use24HourTime, bool commaDelimited)
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (metaTemplate == nullptr) {
        LogTimestamped("Could not export to: " + path + " (no timeline)");
        return false;
    }
    const char delimiter = commaDelimited ? ',' : '\t';
    const std::string pattern = DateTimePattern(dateFormat, use24HourTime);
    const std::string negativePattern = pattern + " %t";
    // Every line has the one triple of the axis the view is drawn on, so it matches the header.
    const OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (rangeProperty == nullptr) {
        rangeProperty = metaTemplate->GetDefaultRangeProperty();
    }
    std::vector<const OVRole*> roles;
    for (const auto& [typeId, type] : metaTemplate->GetTypes()) {
        for (const auto& [roleId, role] : type->GetRoles()) {
            roles.push_back(role);
        }
    }

    std::string text;
    static const char* const kHeader[] = {"EventID", "Title", "Start Date", "Duration", "End Date",
                                          "Parent",  "Color", "Tags",       "Links"};
    for (size_t i = 0; i < std::size(kHeader); ++i) {
        if (i > 0) {
            text += delimiter;
        }
        AppendQuoted(text, kHeader[i]);
    }
    for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
        text += delimiter;
        AppendQuoted(text, DoubleQuotes(property->GetName()));
    }
    for (const OVRole* role : roles) {
        text += delimiter;
        AppendQuoted(text, DoubleQuotes(role->GetName()));
    }
    text += "\r\n";

    for (const auto& [eventId, event] : timeline->GetEvents()) {
        AppendQuoted(text, DoubleQuotes(event->GetDisplayId()));
        text += delimiter;
        AppendQuoted(text, EscapeCsvField(event->GetTitle()));
        text += delimiter;
        const OVRangeValue* value = rangeProperty ? event->GetRangeValue(rangeProperty->GetId()) : nullptr;
        if (value != nullptr && value->GetPosition() != nullptr && value->GetSpan() != nullptr) {
            const std::string& used = value->GetPosition()->GetValue() < 0 ? negativePattern : pattern;
            AppendQuoted(text, EscapeCsvField(rangeProperty->FormatPositionWithPattern(*value->GetPosition(), used)));
            text += delimiter;
            AppendQuoted(text, EscapeCsvField(rangeProperty->FormatSpan(*value->GetSpan())));
            text += delimiter;
            AppendQuoted(text, EscapeCsvField(rangeProperty->FormatEndWithPattern(*value, used)));
        } else {
            text += "\"\"";
            text += delimiter;
            text += "\"\"";
            text += delimiter;
            text += "\"\"";
        }
        text += delimiter;
        AppendQuoted(text, event->GetParent() ? DoubleQuotes(event->GetParent()->GetDisplayId()) : std::string());
        text += delimiter;
        AppendQuoted(text, event->GetColor() ? EscapeCsvField(event->GetColor()->GetName()) : std::string());
        text += delimiter;
        text += '"';
        bool first = true;
        for (const std::string& tag : event->GetTags()) {
            text += first ? "" : "|";
            text += EscapeCsvField(tag);
            first = false;
        }
        text += '"';
        text += delimiter;
        text += '"';
        first = true;
        for (const OVExternalLink* link : event->GetExternalLinks()) {
            std::string linkPath = link->GetAbsolutePath();
            ReplaceAll(linkPath, "|", "%7C");
            text += first ? "" : "|";
            text += DoubleQuotes(linkPath);
            first = false;
        }
        text += '"';
        for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
            text += delimiter;
            if (const OVValue* propertyValue = event->GetValue(propertyId)) {
                AppendQuoted(text, EscapeCsvField(property->DisplayValue(propertyValue->GetValue()).ValueRef()));
            }
        }
        for (const OVRole* role : roles) {
            text += delimiter;
            text += '"';
            first = true;
            for (const OVRelationship* relationship : event->GetRelationshipsWithRole(role)) {
                if (relationship->GetEntity() == nullptr) {
                    continue;
                }
                text += first ? "" : "|";
                text += EscapeCsvField(relationship->GetEntity()->GetName());
                first = false;
            }
            text += '"';
        }
        text += "\r\n";
    }

    const AtomicWriteResult result = WriteFileAtomically(path, text);
    if (!result) {
        LogTimestamped("Could not export to: " + path + " (" + result.Describe() + ")");
        return false;
    }
    return true;
}
