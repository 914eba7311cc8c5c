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
#include <set>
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
#include "foundation/HeapSettings.h"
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

// From this many rows on, an import gets heap room for huge pages, this much a row: a little more
// than an import of 100,000 rows of 12 columns and the flush after it grew the heap by, a row
// (13.2 KB), so that it ends inside the room.
constexpr size_t kRoomFromRows = 10000;
// The smallest import that asks for room, 10,000 rows, asks for 140,000,000 bytes; one of 9,999
// rows asks for none.
constexpr size_t kHeapBytesPerRow = 14000;

// The column names the second page lists come to no more than this: a header row of 16,384
// columns with names of 256 characters. The page holds each name several times over, so a header
// row of a few long fields would otherwise cost it gigabytes for one dialog.
constexpr size_t kColumnNamesLimit = size_t{4} << 20;

// Quote-doubling only: for header names, display ids and link paths, whose tabs stay.
std::string DoubleQuotes(const std::string& text)
{
    std::string out = text;
    ReplaceAll(out, "\"", "\"\"");
    return out;
}

// The text must be escaped by the caller. A bare quote inside it would end the field early and
// shift the columns after it.
void AppendQuoted(std::string& line, const std::string& escaped)
{
    line += '"';
    line += escaped;
    line += '"';
}

// Format 1 with a 24-hour clock gives "%Y-%m-%d %H:%M:%S". A format of 4 or more has no date part,
// which leaves the time with its leading space.
std::string DateTimePattern(uint32_t dateFormat, bool use24HourTime)
{
    // The position in this table is the format number, so the bound of 4 below has to follow the
    // table's length.
    static const char* const kDateParts[] = {"%d %B %Y", "%Y-%m-%d", "%d/%m/%Y", "%m/%d/%Y"};
    std::string pattern = dateFormat < 4 ? kDateParts[dateFormat] : "";
    pattern += use24HourTime ? " %H:%M:%S" : " %I:%M:%S%p";
    return pattern;
}

// The texts a column mapping uses for the built-in fields, compared exactly. They must stay in the
// order of FixedMeaning, because ImportCsv uses one index for both. They differ from the export's
// header names: the export writes "Start Date" where the mapping says "Start".
const char* const kFixedMeanings[] = {"Unique ID", "Title", "Start", "Duration", "End",
                                      "Parent",    "Color", "Tags",  "Links"};
enum FixedMeaning { kUniqueId, kTitle, kStart, kDuration, kEnd, kParent, kColor, kTags, kLinks, kFixedCount };

std::string Trimmed(const std::string& text)
{
    // Strips spaces and no other white space; a tab at the edge of a field stays.
    return TrimCopy(text, " ");
}

// The pieces of a multi-valued field at the chosen separators; with none, the whole text.
std::vector<std::string> SplitPieces(const std::string& text, const std::string& separators)
{
    // With neither separator chosen, a field such as "a,b" stays one value.
    if (separators.empty()) {
        return {text};
    }
    return SplitString(text, separators);
}

}  // namespace

// ---- Export ----

bool OVDocument::ExportCsv(const std::string& path, uint32_t dateFormat, bool use24HourTime, bool commaDelimited)
{
    // Builds the whole file in memory and writes it in one step at the end. Each line has nine
    // fixed fields, then one for each property and one for each role, so 2 properties and 3 roles
    // give 14 fields on every line, the header included.
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (metaTemplate == nullptr) {
        LogTimestamped("Could not export to: " + path + " (no timeline)");
        return false;
    }
    const char delimiter = commaDelimited ? ',' : '\t';
    const std::string pattern = DateTimePattern(dateFormat, use24HourTime);
    // Used for positions whose value is below zero. The start decides for the whole row, so the
    // end is written with the same pattern.
    const std::string negativePattern = pattern + " %t";
    // Every line has the one triple of the axis the view is drawn on, so it matches the header.
    const OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (rangeProperty == nullptr) {
        rangeProperty = metaTemplate->GetDefaultRangeProperty();
    }
    // The roles of all types are laid out once, so that the header and the rows walk them in the
    // same order.
    std::vector<const OVRole*> roles;
    for (const auto& [typeId, type] : metaTemplate->GetTypes()) {
        for (const auto& [roleId, role] : type->GetRoles()) {
            roles.push_back(role);
        }
    }

    std::string text;
    // The rows below write their first nine fields in this order; a change here needs the same
    // change there.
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
        // The Parent field below writes display ids in the same form, so a file imported with this
        // column as "Unique ID" finds its parents again.
        AppendQuoted(text, DoubleQuotes(event->GetDisplayId()));
        text += delimiter;
        AppendQuoted(text, EscapeCsvField(event->GetTitle()));
        text += delimiter;
        // Null without an axis, or when the event has no value on it; the three date fields are
        // then written empty.
        const OVRangeValue* value = rangeProperty ? event->GetRangeValue(rangeProperty->GetId()) : nullptr;
        if (value != nullptr && value->GetPosition() != nullptr && value->GetSpan() != nullptr) {
            const std::string& used = value->GetPosition()->GetValue() < 0 ? negativePattern : pattern;
            AppendQuoted(text, EscapeCsvField(rangeProperty->FormatPositionWithPattern(*value->GetPosition(), used)));
            text += delimiter;
            AppendQuoted(text, EscapeCsvField(rangeProperty->FormatSpan(*value->GetSpan())));
            text += delimiter;
            AppendQuoted(text, EscapeCsvField(rangeProperty->FormatEndWithPattern(*value, used)));
        } else {
            // Start, duration and end are still written as three empty fields, because a missing
            // one would move the row's later fields under the wrong headers.
            text += "\"\"";
            text += delimiter;
            text += "\"\"";
            text += delimiter;
            text += "\"\"";
        }
        text += delimiter;
        // A top-level event gets an empty quoted field.
        AppendQuoted(text, event->GetParent() ? DoubleQuotes(event->GetParent()->GetDisplayId()) : std::string());
        text += delimiter;
        AppendQuoted(text, event->GetColor() ? EscapeCsvField(event->GetColor()->GetName()) : std::string());
        text += delimiter;
        text += '"';
        bool first = true;
        // Tags share one quoted field with a bar between them, which an import splits again when
        // splitting at the bar is chosen.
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
            // The bar separates links, so one inside a path is encoded: "a|b" is written as
            // "a%7Cb". ImportCsv turns it back after it has split the field.
            ReplaceAll(linkPath, "|", "%7C");
            text += first ? "" : "|";
            text += DoubleQuotes(linkPath);
            first = false;
        }
        text += '"';
        for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
            text += delimiter;
            // An event without this property still gets its delimiter, which leaves an empty,
            // unquoted field and keeps the columns in step.
            if (const OVValue* propertyValue = event->GetValue(propertyId)) {
                AppendQuoted(text, EscapeCsvField(property->DisplayValue(propertyValue->GetValue()).ValueRef()));
            }
        }
        for (const OVRole* role : roles) {
            text += delimiter;
            text += '"';
            first = true;
            for (const OVRelationship* relationship : event->GetRelationshipsWithRole(role)) {
                // Skipped before the separator is written, so a relationship without an entity
                // leaves no stray bar.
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

    // The file is written once all rows are ready; a failure is logged with its reason and
    // reported to the caller.
    const AtomicWriteResult result = WriteFileAtomically(path, text);
    if (!result) {
        LogTimestamped("Could not export to: " + path + " (" + result.Describe() + ")");
        return false;
    }
    return true;
}

// ---- Import ----

std::string OVDocument::CsvColumnName(size_t position)
{
    std::string letters;
    // Letters as in a spreadsheet, counted from 1 and with no zero digit, hence the subtraction.
    // For 28, 27 % 26 is 1, giving B, and 27 / 26 is 1, giving A in front: "Column AB". 26 gives Z
    // and 27 gives AA.
    while (position > 0) {
        const size_t digit = (position - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        position = (position - 1) / 26;
    }
    return "Column " + letters;
}

// The reverse of CsvColumnName, but counted from 0: "Column AB" is 1 * 26 + 2 = 28, so the result
// is 27. Other text, lower-case letters included, gives -1.
int64_t OVDocument::CsvColumnPosition(const std::string& name)
{
    static const std::string kPrefix = "Column ";
    // Thirteen letters already pass 2^62 columns; no file has more.
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 13 ||
        name.compare(0, kPrefix.size(), kPrefix) != 0) {
        return -1;
    }
    // Thirteen letters Z come to about 2.58e18, which int64_t holds, so the length check above is
    // what keeps this sum from overflowing.
    int64_t number = 0;
    for (size_t i = kPrefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c < 'A' || c > 'Z') {
            return -1;
        }
        number = number * 26 + (c - 'A' + 1);
    }
    return number - 1;
}

void OVDocument::SetImportRandomSource(std::function<int32_t()> source)
{
    // Replaces the generator ImportCsv would otherwise make for new colours. The source has to
    // return 0 to 32767, the range the import divides by.
    importRandomSource = std::move(source);
}

// First step of an import: reads the file, remembers it for ImportCsv and returns the second
// page's data as Base64 text. An empty result means that the file was refused or its column names
// are too long together; the remembered path and choices then stay as they were.
std::string OVDocument::ImportCsvFirstModal(const std::string& path, bool commaDelimited, bool hasHeaderRow)
{
    // The whole file is checked here, so that a file the second step would refuse never gets the
    // second page, but only its first row is kept.
    DelimitedTextReader reader;
    OVDocumentError error;
    if (!reader.Read(path, commaDelimited ? "," : "\t", error)) {
        return std::string();
    }
    const std::vector<std::string>& first = reader.GetFirstRow();
    // A blank header cell falls back to its letters, so a blank third cell is listed as "Column
    // C". ImportCsv repeats this rule to find the column again, and the two must agree.
    const auto name = [&](size_t i) { return hasHeaderRow && !first[i].empty() ? first[i] : CsvColumnName(i + 1); };
    size_t namesBytes = 0;
    // Counted before any JSON is built, and the count stops as soon as the limit is passed.
    for (size_t i = 0; i < first.size() && namesBytes <= kColumnNamesLimit; ++i) {
        namesBytes += name(i).size();
    }
    if (namesBytes > kColumnNamesLimit) {
        return std::string();
    }
    Json::Value names(Json::arrayValue);
    for (size_t i = 0; i < first.size(); ++i) {
        names.append(name(i));
    }
    // Set after all checks have passed. ImportCsv opens the file again by this path and has to
    // read it with the same delimiter and header choice the names came from.
    separatedValuePath = path;
    separatedValueComma = commaDelimited;
    separatedValueHeader = hasHeaderRow;

    // The page gets an array of two elements in this order: the column names, then the template's
    // view model.
    Json::Value result(Json::arrayValue);
    result.append(std::move(names));
    result.append(GetTemplateViewModel());
    return Base64Encode(CompactJsonWriter().Write(result));
}

void OVDocument::ImportCsvSecondModal(const std::string& mappingJson, bool splitAtComma, bool splitAtBar)
{
    ImportCsv(mappingJson, splitAtComma, splitAtBar);
}

OVDocument::EntityNameIndex OVDocument::BuildEntityNameIndex() const
{
    // Lets an import find entities by name without searching the timeline for each field. Where
    // two entities have the same name, the first one met stays.
    EntityNameIndex index;
    if (timeline) {
        for (const auto& [id, entity] : timeline->GetEntities()) {
            index.emplace(entity->GetName(), id);
        }
    }
    return index;
}

// Relates the event to the named entities in this role, creating those that do not exist yet. New
// entities also go into the index, so a later row finds them. The timeline must be there, and the
// index must describe it. With replace, the role ends up with exactly these entities; without it,
// they are added.
void OVDocument::RelateImportedEntities(const std::string& eventId, const OVRole& role,
                                        const std::vector<std::string>& names, EntityNameIndex& index, bool replace)
{
    OVEntityType* type = role.GetType();
    const std::string typeName = type ? type->GetName() : std::string();
    std::vector<Guid> related;
    for (const std::string& piece : names) {
        const std::string name = Trimmed(piece);
        if (name.empty()) {
            continue;
        }
        auto found = index.find(name);
        if (found == index.end() && type != nullptr) {
            // Made without a creation event or date and without touching the selection; the
            // relationship is added further down.
            AddEntity(name, type->GetId().ToString(), false, "", "", "", false, "");
            if (const OVEntity* made = timeline->FindEntityByName(name)) {
                found = index.emplace(name, made->GetId()).first;
            }
        }
        const OVEntity* entity = found != index.end() ? timeline->GetEntity(found->second) : nullptr;
        // An existing entity of another type is not used for this role: the name is reported, and
        // the rest of the list goes on.
        if (entity != nullptr && type != nullptr && entity->GetEntityType() == type) {
            related.push_back(entity->GetId());
        } else {
            std::cout << "Could not add entity/relationship " << name << " for type " << typeName << std::endl;
        }
    }
    const std::string roleId = role.GetId().ToString();
    if (replace) {
        // An update that leaves the role's entities as they are changes nothing: removing and
        // adding them again would only notify every event of each entity.
        const OVEvent* event = timeline->GetEvent(Guid(eventId));
        // Compared as sets, so the order of the names and repeated names make no difference.
        const std::set<Guid> wanted(related.begin(), related.end());
        std::set<Guid> present;
        bool allFull = true;
        if (event != nullptr) {
            for (const OVRelationship* relationship : event->GetRelationshipsWithRole(&role)) {
                if (relationship->GetEntity() != nullptr) {
                    present.insert(relationship->GetEntity()->GetId());
                    // The relationships below are added with a share of 1.0, so an entity now at
                    // 0.5 counts as a difference even when the names match.
                    allFull = allFull && relationship->GetPercentAllocated() == 1.0f;
                }
            }
        }
        if (allFull && present == wanted) {
            return;
        }
        // The old relationships go before the new ones are added. With no usable names left, this
        // simply empties the role.
        RemoveRoleFromEvents(eventId, roleId);
    }
    for (const Guid& entityId : related) {
        AddRelationship(eventId, entityId.ToString(), roleId, 1.0);
    }
}

// Second step of an import: matches the mapping to columns, makes an event from each usable row,
// then sets the parents, and finally selects what was created. It relies on the path and choices
// that ImportCsvFirstModal stored.
void OVDocument::ImportCsv(const std::string& mappingJson, bool splitAtComma, bool splitAtBar)
{
    auto group = MakeEventGroup();
    if (!timeline || !viewModel || timeline->GetMetaTemplate() == nullptr) {
        return;
    }
    Json::Value mapping;
    if (!ParseJsonText(mappingJson, mapping) || !mapping.isArray()) {
        return;
    }
    // Meaning to column name, in the mapping's order; a meaning keeps its first column.
    std::vector<std::pair<std::string, std::string>> meanings;
    for (const Json::Value& item : mapping) {
        // Entries without both texts are passed over, and the rest of the mapping still applies.
        if (!item.isObject() || !item["header"].isString() || !item["option"].isString()) {
            continue;
        }
        const std::string option = item["option"].asString();
        bool known = false;
        for (const auto& meaning : meanings) {
            known = known || meaning.first == option;
        }
        if (!known) {
            meanings.emplace_back(option, item["header"].asString());
        }
    }

    // Held over all rows, so the view model is not rebuilt for each event. The matching Release is
    // near the end, so a return added in between must release it first.
    viewModel->Hold();
    std::vector<Guid> created;
    // The rows are handed out one at a time: the document is built from the file's text and a
    // row, not from every row of it at once.
    DelimitedTextReader reader;
    OVDocumentError error;
    OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    // With no stored path, or a file that no longer reads, no event is made, but the hold is still
    // released below.
    if (!separatedValuePath.empty() && reader.Read(separatedValuePath, separatedValueComma ? "," : "\t", error) &&
        reader.GetRowCount() > 0) {
        if (reader.GetRowCount() >= kRoomFromRows) {
            OfferHeapRoom(reader.GetRowCount() * kHeapBytesPerRow);
        }
        // Which meaning each column position has.
        std::map<size_t, std::string> columnMeanings;
        const std::vector<std::string>& first = reader.GetFirstRow();
        for (size_t p = 0; p < first.size(); ++p) {
            for (const auto& [option, header] : meanings) {
                // Undoes the naming of the first step: a column with a header cell is matched by
                // that text, a blank or headerless one by its letters.
                const bool matches = separatedValueHeader && !first[p].empty()
                                         ? header == first[p]
                                         : CsvColumnPosition(header) == static_cast<int64_t>(p);
                if (matches) {
                    columnMeanings.emplace(p, option);
                    // A column gets the first meaning that matches it. Two columns with the same
                    // header text both get that meaning.
                    break;
                }
            }
        }
        int64_t fixed[kFixedCount];
        // -1 stands for a field that no column was chosen for; the row reader below turns it into
        // empty text.
        std::fill(std::begin(fixed), std::end(fixed), -1);
        std::map<size_t, std::string> propertyColumns;
        std::map<size_t, std::string> roleColumns;
        for (const auto& [p, option] : columnMeanings) {
            bool isFixed = false;
            for (int i = 0; i < kFixedCount; ++i) {
                if (option == kFixedMeanings[i]) {
                    isFixed = true;
                    // Columns come in ascending order, so the leftmost one wins when several have
                    // the same built-in meaning.
                    if (fixed[i] < 0) {
                        fixed[i] = static_cast<int64_t>(p);
                    }
                }
            }
            // A built-in meaning takes precedence over a property or role of the same name.
            if (isFixed) {
                continue;
            }
            if (metaTemplate->GetPropertyByName(option) != nullptr) {
                propertyColumns.emplace(p, option);
            }
            // Not an alternative to the test above: a name that is both a property and a role
            // fills both.
            if (metaTemplate->GetRoleByName(option) != nullptr) {
                roleColumns.emplace(p, option);
            }
        }

        OVRangeProperty* rangeProperty = viewModel->GetRangeProperty();
        if (rangeProperty == nullptr) {
            rangeProperty = metaTemplate->GetDefaultRangeProperty();
        }
        // An event needs a title and a start, so without a column for each of them no row is
        // imported.
        if (fixed[kTitle] >= 0 && fixed[kStart] >= 0 && rangeProperty != nullptr) {
            std::function<int32_t()> random = importRandomSource;
            if (!random) {
                // The engine is shared, so copies of the function continue one sequence of numbers
                // instead of repeating it.
                auto engine = std::make_shared<std::mt19937>(
                    static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
                random = [engine] { return std::uniform_int_distribution<int32_t>(0, 32767)(*engine); };
            }
            // Both choices give ",|", and neither gives an empty text, for which SplitPieces keeps
            // the field whole.
            std::string separators = splitAtComma ? "," : "";
            separators += splitAtBar ? "|" : "";
            // Titles and unique ids share one table, so a Parent field may hold either.
            std::unordered_map<std::string, Guid> names;
            // Kept until all rows are read, because a row may name a parent that comes later in
            // the file.
            std::map<Guid, std::string> pendingParents;
            EntityNameIndex entityIndex = BuildEntityNameIndex();

            // Starts at row 1 to pass over a header. A return inside the function ends that row
            // alone, and the import goes on with the next.
            reader.ForEachRow(separatedValueHeader ? 1 : 0, [&](const std::vector<std::string>& row) {
                auto field = [&row](int64_t position) {
                    // A row may be shorter than the first one; the fields it lacks read as empty.
                    return position >= 0 && static_cast<size_t>(position) < row.size()
                               ? Trimmed(row[static_cast<size_t>(position)])
                               : std::string();
                };
                const std::string title = field(fixed[kTitle]);
                const std::string startText = field(fixed[kStart]);
                if (title.empty() || startText.empty()) {
                    return;
                }
                std::unique_ptr<OVRangePosition> start = rangeProperty->ParsePosition(startText);
                if (!start) {
                    return;
                }
                // The colour is made only for a row that becomes an event.
                std::string colorName = field(fixed[kColor]);
                if (colorName.empty() && metaTemplate->GetFirstColor() != nullptr) {
                    colorName = metaTemplate->GetFirstColor()->GetName();
                }
                if (!colorName.empty() && metaTemplate->GetColorByName(colorName) == nullptr) {
                    // Each part falls between 0 and 1: 0 gives 0.0 and 32767 gives 1.0. Three
                    // separate statements keep the draws in the order red, green, blue, so a given
                    // source yields the same colours each time.
                    const float red = static_cast<float>(random() / 32767.0);
                    const float green = static_cast<float>(random() / 32767.0);
                    const float blue = static_cast<float>(random() / 32767.0);
                    timeline->AddNamedColor(colorName, Color(red, green, blue, 1.0f).GetNearestPaletteName());
                }

                std::unique_ptr<OVRangeSpan> span;
                // A chosen Duration column decides alone, even where its field is blank; the End
                // column counts when no Duration column was chosen.
                if (fixed[kDuration] >= 0) {
                    span = rangeProperty->ParseSpan(field(fixed[kDuration]));
                } else if (fixed[kEnd] >= 0 && !field(fixed[kEnd]).empty()) {
                    std::unique_ptr<OVRangePosition> end = rangeProperty->ParseEndPosition(field(fixed[kEnd]));
                    // An end before the start gives no span, and the event then gets the zero span
                    // below.
                    if (end && end->GetValue() >= start->GetValue()) {
                        span = rangeProperty->SpanBetween(*start, *end);
                    }
                }
                if (!span) {
                    span = rangeProperty->ParseSpan("0");
                }
                // The position and span are handed over here and must not be used afterwards. The
                // event starts without a parent; that comes after the last row.
                OVEvent* event =
                    timeline->CreateEvent(title, colorName, Guid(), false, std::move(start), std::move(span),
                                          Json::Value(Json::objectValue), rangeProperty, false);
                if (event == nullptr) {
                    return;
                }
                const Guid id = event->GetId();
                const std::string idText = id.ToString();
                created.push_back(id);
                // A later row replaces an earlier one with the same text. If rows with ids 1 and 2
                // are both titled "Draft", the parent "Draft" means the second, while "1" still
                // finds the first.
                names[title] = id;
                const std::string uniqueId = field(fixed[kUniqueId]);
                if (!uniqueId.empty()) {
                    names[uniqueId] = id;
                }
                const std::string parent = field(fixed[kParent]);
                if (!parent.empty()) {
                    pendingParents[id] = parent;
                }

                const std::string tags = field(fixed[kTags]);
                if (!tags.empty()) {
                    for (const std::string& piece : SplitPieces(tags, separators)) {
                        AddTags(idText, Trimmed(piece));
                    }
                }
                for (const auto& [p, propertyName] : propertyColumns) {
                    const OVProperty* property = metaTemplate->GetPropertyByName(propertyName);
                    const std::string text = field(static_cast<int64_t>(p));
                    if (property != nullptr && !text.empty()) {
                        // Given the new event's id, so the value goes to this event and not to
                        // what is selected on the page.
                        SetSelectedEventsPropertyValue(idText, text, property->GetId().ToString());
                    }
                }
                for (const auto& [p, roleName] : roleColumns) {
                    const OVRole* role = metaTemplate->GetRoleByName(roleName);
                    const std::string text = field(static_cast<int64_t>(p));
                    if (role != nullptr && !text.empty()) {
                        // Nothing is replaced, so two columns with the same role add up on one
                        // event.
                        RelateImportedEntities(idText, *role, SplitPieces(text, separators), entityIndex, false);
                    }
                }
                const std::string links = field(fixed[kLinks]);
                if (!links.empty()) {
                    for (const std::string& piece : SplitPieces(links, separators)) {
                        std::string linkPath = Trimmed(piece);
                        // Done after the split, so a bar that belongs to the path does not cut it
                        // in two.
                        ReplaceAll(linkPath, "%7C", "|");
                        AddExternalLink(idText, linkPath, linkPath);
                    }
                }
            });

            // The timeline refuses a parent that is the event or lies below it, so rows that
            // name each other make no loop.
            for (const auto& [child, parentText] : pendingParents) {
                const auto parent = names.find(parentText);
                // A parent text that matches no title or id is ignored, and the event stays at the
                // top level.
                if (parent != names.end()) {
                    MoveEventsWithIdsToParent(child.ToString(), parent->second.ToString(), true);
                }
            }
        }
    }
    // Released before the selection is set, so the view model can take in the new events first.
    viewModel->Release();
    // Selects the new events in row order; an import that made none clears the selection.
    viewModel->SetSelectedEvents(created);
}
