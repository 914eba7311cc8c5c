// The filter-bar, saved-filter and find-and-replace operations of OVTimeline.

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "foundation/FLData.h"
#include "foundation/TextUtils.h"
#include "model/OVFilter.h"
#include "model/OVValue.h"
#include "template/OVProperty.h"
#include "timeline/OVTimeline.h"

namespace {

const char* const kCurrentFilterName = "Current Filter";

// The text with every occurrence replaced; false when there was none.
bool Replaced(const std::string& text, const std::string& find, const std::string& replace, std::string& out)
{
    if (text.find(find) == std::string::npos) {
        return false;
    }
    out = text;
    ReplaceAll(out, find, replace);
    return true;
}

bool IsTextType(int32_t code)
{
    return code == OVPropertyType::kText || code == OVPropertyType::kMultiText || code == OVPropertyType::kRichText;
}

}  // namespace

void OVTimeline::AddFilterItem(const std::string& joiner, const std::string& key, const std::string& value)
{
    std::string plainJoiner = joiner;
    std::string negation;
    if (ContainsIgnoreCase(joiner, "NOT")) {
        negation = "NOT";
        ReplaceAll(plainJoiner, "NOT", "");
    }
    const OVFilterConditionRecord record(plainJoiner, negation, key, value, Guid::NewGuid());
    const OVFilter* current = GetCurrentFilter();
    std::shared_ptr<OVFilter> next;
    if (current && current->GetConditions().find_first_of("()") != std::string::npos) {
        // A text with structure (a saved filter loaded back): its records cannot show the
        // structure, so the item is joined to the whole text instead of rebuilding it from them.
        std::string word = TrimCopy(plainJoiner, " ");
        if (word.empty()) {
            word = "AND";
        }
        const std::string item = OVFilter::TextFromRecords({record});
        next = OVFilter::Create(kCurrentFilterName, "(" + current->GetConditions() + ") " + word + item, this);
    } else {
        // A new filter rather than an edit of the current one, so that undo puts the old one back.
        next = OVFilter::Create(kCurrentFilterName, std::string(), this);
        if (current) {
            for (const OVFilterConditionRecord& kept : current->GetConditionItems()) {
                next->AddConditionRecord(kept, this);
            }
        }
        next->AddConditionRecord(record, this);
    }
    SetCurrentFilter(next);
}

void OVTimeline::RemoveFilterItem(const Guid& itemId)
{
    const OVFilter* current = GetCurrentFilter();
    if (!current) {
        return;
    }
    const auto& items = current->GetConditionItems();
    bool found = false;
    for (const OVFilterConditionRecord& item : items) {
        found = found || item.id == itemId;
    }
    if (!found) {
        return;
    }
    auto next = std::shared_ptr<OVFilter>(OVFilter::Create(kCurrentFilterName, std::string(), this));
    for (const OVFilterConditionRecord& item : items) {
        next->AddConditionRecord(item, this);
    }
    next->RemoveConditionRecord(itemId, this);
    SetCurrentFilter(next);
}

void OVTimeline::SaveFilterWithName(const std::string& name)
{
    const OVFilter* current = GetCurrentFilter();
    // A filter whose items were all removed has an empty text, which compiles to the NoOp that
    // matches everything; it is as empty as no filter and is not saved.
    if (!current || TrimCopy(current->GetConditions(), " \t\r\n").empty()) {
        return;
    }
    const std::string text = current->FormatConditions(this);
    if (text.empty()) {
        return;
    }
    SetSavedFilter(std::shared_ptr<OVFilter>(OVFilter::Create(name, text, this)));
}

void OVTimeline::LoadSavedFilter(const std::string& name)
{
    const OVFilter* saved = GetSavedFilter(name);
    if (!saved) {
        return;
    }
    SetCurrentFilter(
        std::shared_ptr<OVFilter>(OVFilter::Create(kCurrentFilterName, saved->FormatConditions(this), this)));
}

void OVTimeline::DeleteSavedFilter(const std::string& name)
{
    RemoveSavedFilterEntry(name);
}

std::vector<std::string> OVTimeline::GetSavedFilterNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, filter] : GetSavedFilters()) {
        names.push_back(name);
    }
    return names;
}

// Each changed tag of the list, in list order: events carrying it (in any case) lose it and get
// the new text (which they keep only once), the list loses it and gets the new text unless it
// holds that in any case. An event can meet a later tag that an earlier renaming gave it, so each
// event runs through the renamings in order; events without any of the old tags are skipped
// after one look at their own tags.
void OVTimeline::ReplaceInTags(const std::string& find, const std::string& replace)
{
    struct Renaming {
        std::string from;
        std::string fromLower;
        std::string to;
    };
    std::vector<Renaming> renamings;
    std::unordered_set<std::string> oldLower;
    for (const std::string& tag : GetTags()) {
        std::string renamed;
        if (Replaced(tag, find, replace, renamed)) {
            renamings.push_back({tag, ToLowerLocale(tag), renamed});
            oldLower.insert(renamings.back().fromLower);
        }
    }
    if (renamings.empty()) {
        return;
    }
    for (const auto& [eventId, event] : GetEvents()) {
        std::vector<std::string> lowered;
        bool touched = false;
        for (const std::string& tag : event->GetTags()) {
            lowered.push_back(ToLowerLocale(tag));
            touched = touched || oldLower.count(lowered.back()) > 0;
        }
        if (!touched) {
            continue;
        }
        for (const Renaming& renaming : renamings) {
            if (std::find(lowered.begin(), lowered.end(), renaming.fromLower) == lowered.end()) {
                continue;
            }
            event->RemoveTag(renaming.from);
            event->AddTag(renaming.to);
            lowered.clear();
            for (const std::string& tag : event->GetTags()) {
                lowered.push_back(ToLowerLocale(tag));
            }
        }
    }
    for (const Renaming& renaming : renamings) {
        RemoveTagEntry(renaming.from);
        bool present = false;
        for (const std::string& kept : GetTags()) {
            present = present || EqualsIgnoreCase(kept, renaming.to);
        }
        if (!present) {
            AddTag(renaming.to);
        }
    }
}

void OVTimeline::FindAndReplace(const std::string& find, const std::string& replace, bool eventTitles,
                                bool eventProperties, bool tagsToo, bool entityNames, bool bookmarkNames)
{
    if (find.empty()) {
        return;
    }
    std::string changed;
    if (eventTitles || eventProperties) {
        for (const auto& [eventId, event] : GetEvents()) {
            if (eventTitles && Replaced(event->GetTitle(), find, replace, changed)) {
                event->SetTitle(changed);
            }
            if (!eventProperties) {
                continue;
            }
            // Collected first: storing a value replaces the one being read.
            std::vector<std::pair<Guid, std::string>> texts;
            for (const auto& [propertyId, value] : event->GetValues()) {
                const OVProperty* property = value->GetProperty();
                if (property && IsTextType(property->GetType().code) &&
                    Replaced(value->GetValue().ValueRef(), find, replace, changed)) {
                    texts.emplace_back(propertyId, changed);
                }
            }
            for (const auto& [propertyId, text] : texts) {
                SetEventTextValue(eventId, propertyId, text);
            }
        }
    }
    if (eventProperties && metaTemplate) {
        // Option ids stay, so list values follow the new texts.
        for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
            OVProperty_Auto::OptionList options = property->GetOptionsList();
            bool any = false;
            for (auto& [optionId, optionText] : options) {
                if (Replaced(optionText, find, replace, changed)) {
                    optionText = changed;
                    any = true;
                }
            }
            if (any) {
                property->SetOptionsList(options);
            }
        }
    }
    if (tagsToo) {
        ReplaceInTags(find, replace);
    }
    if (entityNames) {
        // Two entities may end with one name, as a rename can give them.
        for (const auto& [entityId, entity] : GetEntities()) {
            if (Replaced(entity->GetName(), find, replace, changed)) {
                entity->SetName(changed);
            }
        }
    }
    if (bookmarkNames) {
        for (const auto& [bookmarkId, bookmark] : GetBookmarks()) {
            if (Replaced(bookmark->GetName(), find, replace, changed)) {
                bookmark->SetName(changed);
            }
        }
    }
}

void OVTimeline::RemoveBookmark(const Guid& bookmarkId)
{
    RemoveBookmarkEntry(bookmarkId);
}
