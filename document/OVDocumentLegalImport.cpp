// The legal case import: a case-management export's rows become events of a timeline made for
// it, and a later export of the same case updates them, matched by the row's "MF_LINK".

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "foundation/DelimitedTextReader.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVPropertyType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

const std::string kFilePrefix = "file://";

// These names and the columns in the next array pair up by index, so both must keep the same order
// and length: index 3 reads "AF_STATUS_K" into the role "Status-type". The template check also
// expects each name to be an entity type's name as well as its role's.
const char* const kRoleNames[] = {"Issue", "Relevance", "Impact Assessment", "Status-type", "Impacted Party"};
const char* const kRoleColumns[] = {"AF_ISSUES_K", "AF_RELEVANCE_K", "AF_IMPACT_ASSESSMENT_K", "AF_STATUS_K",
                                    "AF_IMPACTED_PARTY_K"};

// A property with the right name but another type counts as absent.
bool HasPropertyOfType(const OVTemplate& metaTemplate, const std::string& name, int32_t typeCode)
{
    const OVProperty* property = metaTemplate.GetPropertyByName(name);
    return property != nullptr && property->GetType().code == typeCode;
}

// The completeness times 100 in six decimals, never by the locale; empty for a field that is
// not a finite number, which leaves the property as it was.
std::string PercentText(const std::string& field)
{
    double number = 0;
    const char* end = field.data() + field.size();
    const auto [next, error] = std::from_chars(field.data(), end, number);
    // The number must fill the whole field, so "0.5%" is refused because parsing stops before the
    // percent sign. Finiteness is tested on the product, not the parsed value: 1e307 is a finite
    // double, but a hundred times it overflows.
    if (field.empty() || error != std::errc() || next != end || !std::isfinite(number * 100.0)) {
        return std::string();
    }
    // Fixed notation of the largest double takes 309 digits before the point; with a sign, the
    // point and six decimals that is 317 characters, which fits. A field of "0.25" comes out as
    // "25.000000".
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), number * 100.0, std::chars_format::fixed, 6);
    if (written.ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, written.ptr);
}

}  // namespace

// Answers true only if everything tested here is present: an absolute Gregorian date range as the
// default, three properties of the expected types and the five roles. The import does not call
// this itself; it skips a property or role it cannot find.
bool OVDocument::IsMasterFileTemplate()
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (metaTemplate == nullptr) {
        return false;
    }
    const OVRangeProperty* range = metaTemplate->GetDefaultRangeProperty();
    if (range == nullptr || range->GetType() != "date" || !range->IsGregorian() || !range->IsAbsolute()) {
        return false;
    }
    if (!HasPropertyOfType(*metaTemplate, "Disputed by who", OVPropertyType::kMultiText) ||
        !HasPropertyOfType(*metaTemplate, "%age", OVPropertyType::kPercentage) ||
        !HasPropertyOfType(*metaTemplate, "Event dates are...", OVPropertyType::kList)) {
        return false;
    }
    // The role is looked up inside the entity type of the same name, so a role of that name under
    // another type does not satisfy the check.
    for (const char* name : kRoleNames) {
        const OVEntityType* type = metaTemplate->GetEntityTypeByName(name);
        if (type == nullptr || type->GetRoleByName(name) == nullptr) {
            return false;
        }
    }
    return true;
}

// Reads the header into a column map, indexes the existing events by link, then turns each row
// into either a new event or an update of the matched one. Both paths then share the code that
// sets properties and roles, working through the event's id text.
void OVDocument::ImportMasterFile(const std::string& path)
{
    auto group = MakeEventGroup();
    if (!timeline || !viewModel || timeline->GetMetaTemplate() == nullptr) {
        return;
    }
    // Paired with the release near the end. Nothing between them returns from the method: the
    // returns inside the row callback only abandon that row.
    viewModel->Hold();
    std::vector<Guid> created;
    // One row at a time, as the delimited import reads.
    DelimitedTextReader reader;
    OVDocumentError error;
    OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    // The view's range property wins over the template's default. Parsing and the later setters
    // must use the same one, which is why its id is taken after this choice.
    OVRangeProperty* rangeProperty = viewModel->GetRangeProperty();
    if (rangeProperty == nullptr) {
        rangeProperty = metaTemplate->GetDefaultRangeProperty();
    }
    if (rangeProperty != nullptr && reader.Read(path, ",", error) && reader.GetRowCount() > 0) {
        std::unordered_map<std::string, size_t> columns;
        const std::vector<std::string>& first = reader.GetFirstRow();
        for (size_t i = 0; i < first.size(); ++i) {
            // Header names are matched exactly as written, and when a name occurs twice the first
            // column is kept.
            columns.emplace(first[i], i);
        }
        const std::string firstColor = metaTemplate->GetFirstColor() ? metaTemplate->GetFirstColor()->GetName() : "";
        const std::string rangeId = rangeProperty->GetId().ToString();

        // Link path to the first event holding it in Guid order, kept current as events are
        // added. An empty path identifies nothing: rows without a link are always new events.
        // Saving stores a path without a scheme as a "file://" address, so that form matches
        // the path as the export wrote it too.
        std::unordered_map<std::string, Guid> eventsByLink;
        for (const auto& [id, event] : timeline->GetEvents()) {
            for (const OVExternalLink* link : event->GetExternalLinks()) {
                const std::string& stored = link->GetAbsolutePath();
                if (!stored.empty()) {
                    eventsByLink.emplace(stored, id);
                }
                if (stored.size() > kFilePrefix.size() && stored.compare(0, kFilePrefix.size(), kFilePrefix) == 0) {
                    eventsByLink.emplace(stored.substr(kFilePrefix.size()), id);
                }
            }
        }
        // Built once before the rows and handed to every role of every row.
        EntityNameIndex entityIndex = BuildEntityNameIndex();

        reader.ForEachRow(1, [&](const std::vector<std::string>& row) {
            // A column the export lacks, or a row too short to reach it, reads as empty text, so
            // callers need no separate check for either.
            auto field = [&](const char* name) {
                const auto column = columns.find(name);
                return column != columns.end() && column->second < row.size() ? TrimCopy(row[column->second], " ")
                                                                              : std::string();
            };
            const std::string title = field("AF_DESCRIPTION_T");
            const std::string startText = field("AF_FROM_DATE_D") + " " + field("AF_FROM_TIME_D");
            std::unique_ptr<OVRangePosition> start = rangeProperty->ParsePosition(startText);
            // A row needs both a title and a readable start. Without them it is dropped before
            // anything changes, even if its link matches an event.
            if (title.empty() || !start) {
                return;
            }
            const std::string link = field("MF_LINK");
            const auto match = link.empty() ? eventsByLink.end() : eventsByLink.find(link);
            Guid eventId = match != eventsByLink.end() ? match->second : Guid();
            // The index is not rebuilt during the import, so an id whose event the timeline no
            // longer has is treated as no match and the row creates a new event.
            if (!eventId.IsNull() && timeline->GetEvent(eventId) == nullptr) {
                eventId = Guid();
            }

            const std::string endText = field("AF_TO_DATE_D") + " " + field("AF_TO_TIME_D");
            std::unique_ptr<OVRangeSpan> span;
            // An end equal to the start is accepted and measured like any other; a missing,
            // unreadable or earlier end leaves the span null.
            if (std::unique_ptr<OVRangePosition> end = rangeProperty->ParseEndPosition(endText);
                end && end->GetValue() >= start->GetValue()) {
                span = rangeProperty->SpanBetween(*start, *end);
            }
            // Recorded before the fallback fills the span, because the update path below still has
            // to know that the row gave no usable end.
            const bool zeroSpan = span == nullptr;
            if (zeroSpan) {
                span = rangeProperty->ParseSpan("0");
            }
            std::string colorName = field("AF_COLOUR_T");
            // An unknown or blank colour becomes the template's first one, for updated events too.
            if (colorName.empty() || metaTemplate->GetColorByName(colorName) == nullptr) {
                colorName = firstColor;
            }

            const bool isNew = eventId.IsNull();
            if (isNew) {
                // The start and span are moved into the call and must not be read afterwards; the
                // update path works from the texts instead.
                OVEvent* event =
                    timeline->CreateEvent(title, colorName, Guid(), false, std::move(start), std::move(span),
                                          Json::Value(Json::objectValue), rangeProperty, false);
                if (event == nullptr) {
                    return;
                }
                eventId = event->GetId();
                // Only new events are collected, so updated ones are not part of the final
                // selection.
                created.push_back(eventId);
            }
            const std::string id = eventId.ToString();
            if (!isNew) {
                SetSelectedEventsTitle(id, title);
                SetSelectedEventsRangeStart(id, startText, rangeId);
                // The start text read as an end would name the end of its day: a zero span keeps
                // the event as a new one gets it.
                if (zeroSpan) {
                    SelectedEventsRangeSpanChanged(id, "0", rangeId);
                } else {
                    SetSelectedEventsRangeEnd(id, endText, rangeId);
                }
                SetSelectedEventsColor(id, colorName);
            }

            if (const OVProperty* property = metaTemplate->GetPropertyByName("Disputed by who")) {
                std::string disputed = field("AF_DISPUTED_BY_K");
                // The export separates names with semicolons, while the multi-text value is set
                // with one per line: "A;B" becomes "A" and "B" on two lines.
                ReplaceAll(disputed, ";", "\n");
                SetSelectedEventsPropertyValue(id, disputed, property->GetId().ToString());
            }
            if (const OVProperty* property = metaTemplate->GetPropertyByName("%age")) {
                const std::string percent = PercentText(field("AF_COMPLETENESS_OF_ARGUMENT_N"));
                // A blank or unreadable completeness keeps the earlier value, whereas the other
                // two properties are set even from a blank field.
                if (!percent.empty()) {
                    SetSelectedEventsPropertyValue(id, percent, property->GetId().ToString());
                }
            }
            if (const OVProperty* property = metaTemplate->GetPropertyByName("Event dates are...")) {
                SetSelectedEventsPropertyValue(id, field("AF_CHRONO_DATES_EXACT_K"), property->GetId().ToString());
            }
            for (size_t i = 0; i < std::size(kRoleNames); ++i) {
                const OVRole* role = metaTemplate->GetRoleByName(kRoleNames[i]);
                if (role == nullptr) {
                    continue;
                }
                // The row's entities replace those of the earlier import.
                RelateImportedEntities(id, *role, SplitString(field(kRoleColumns[i]), ";"), entityIndex, true);
            }
            // A matched event was found through this link, so only a new one needs it added.
            // Entering it in the index lets a later row of the same file with the same link update
            // this event rather than create a second.
            if (isNew) {
                AddExternalLink(id, link, link);
                if (!link.empty()) {
                    auto [entry, added] = eventsByLink.emplace(link, eventId);
                    if (!added && eventId < entry->second) {
                        entry->second = eventId;
                    }
                }
            }
        });
    }
    // Reached as well when the file could not be read or had no rows; the selection is then set to
    // an empty list.
    viewModel->Release();
    viewModel->SetSelectedEvents(created);
}
