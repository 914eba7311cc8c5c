#include "timeline/EventTextCache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "foundation/PathExistenceScope.h"
#include "foundation/StyledJson.h"
#include "model/OVEvent.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue.h"
#include "template/OVIntegerRangePosition.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVIntegerRangeValue.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

// The notifier of an object known only by an interface: the date and integer forms are told
// apart by their type, since a cast across the bases walks the whole hierarchy and, made for
// each position and span of a save, cost more than the rest of the lists.
template <class Date, class Integer, class T>
const ChangeNotifier* NotifierOf(const T* object)
{
    static_assert(std::is_convertible_v<const Date*, const ChangeNotifier*> &&
                  std::is_convertible_v<const Integer*, const ChangeNotifier*>);
    const std::type_info& type = typeid(*object);
    if (type == typeid(Date)) {
        return static_cast<const Date*>(object);
    }
    if (type == typeid(Integer)) {
        return static_cast<const Integer*>(object);
    }
    return dynamic_cast<const ChangeNotifier*>(object);
}

template <class T>
void Note(std::vector<const ChangeNotifier*>& out, const T* object)
{
    if (object == nullptr) {
        return;
    }
    if constexpr (std::is_convertible_v<const T*, const ChangeNotifier*>) {
        out.push_back(object);
    } else {
        const ChangeNotifier* notifier = nullptr;
        if constexpr (std::is_same_v<T, OVRangePosition>) {
            notifier = NotifierOf<OVDateRangePosition, OVIntegerRangePosition>(object);
        } else if constexpr (std::is_same_v<T, OVRangeSpan>) {
            notifier = NotifierOf<OVDateRangeSpan, OVIntegerRangeSpan>(object);
        } else if constexpr (std::is_same_v<T, OVRangeValue>) {
            notifier = NotifierOf<OVDateRangeValue, OVIntegerRangeValue>(object);
        } else if constexpr (std::is_same_v<T, OVRangeProperty>) {
            notifier = NotifierOf<OVDateRangeProperty, OVIntegerRangeProperty>(object);
        } else {
            notifier = dynamic_cast<const ChangeNotifier*>(object);
        }
        if (notifier != nullptr) {
            out.push_back(notifier);
        }
    }
}

constexpr size_t kFirstBlock = 16 << 10;
// One huge page.
constexpr size_t kLargestBlock = 2 << 20;
// Room for about a hundred events' lists.
constexpr size_t kNotifierBlock = 2048;

}  // namespace

// Every object whose state OVEvent::ToJson writes (their Ids included): a change of any of them
// notifies itself, and a replaced one notifies the object that holds it, which is listed too.
NotifierList EventTextCache::NotifiersOf(const OVEvent& event)
{
    std::vector<const ChangeNotifier*>& out = notifierScratch;
    out.clear();
    Note(out, &event);
    Note(out, event.GetParent());
    Note(out, event.GetColor());
    for (const auto& [propertyId, value] : event.GetValues()) {
        Note(out, value);
        Note(out, value->GetProperty());
    }
    for (const auto& [rangePropertyId, value] : event.GetRangeValues()) {
        Note(out, value);
        Note(out, value->GetRangeProperty());
        Note(out, value->GetPosition());
        Note(out, value->GetSpan());
    }
    for (const auto& [entityId, relationship] : event.GetRelationships()) {
        Note(out, relationship);
        Note(out, relationship->GetEntity());
        Note(out, relationship->GetRole());
    }
    for (const OVAttachment* attachment : event.GetAttachments()) {
        Note(out, attachment);
    }
    Note(out, event.GetImage());
    return notifierBlocks.Add(out);
}

NotifierList NotifierBlocks::Add(const std::vector<const ChangeNotifier*>& notifiers)
{
    if (capacity - used < notifiers.size() || !block) {
        capacity = std::max(kNotifierBlock, notifiers.size());
        block.reset(new const ChangeNotifier*[capacity]);
        used = 0;
    }
    const ChangeNotifier** start = block.get() + used;
    std::copy(notifiers.begin(), notifiers.end(), start);
    used += notifiers.size();
    return NotifierList(std::shared_ptr<const ChangeNotifier* const>(block, start), notifiers.size());
}

EventText EventTextBlocks::Add(std::string_view text)
{
    if (capacity - used < text.size() || !block) {
        nextCapacity = std::clamp(nextCapacity * 2, kFirstBlock, kLargestBlock);
        capacity = std::max(nextCapacity, text.size());
        block.reset();
        if (capacity >= kLargestBlock) {
            // Whole huge pages, offered as such: the blocks of a whole timeline's texts are
            // fresh memory, and its first touch costs far less in 2 MB pages than in 4 KB ones.
            capacity = (capacity + kLargestBlock - 1) / kLargestBlock * kLargestBlock;
            if (void* memory = std::aligned_alloc(kLargestBlock, capacity)) {
                ::madvise(memory, capacity, MADV_HUGEPAGE);
                block = std::shared_ptr<char[]>(static_cast<char*>(memory), [](char* bytes) { std::free(bytes); });
            }
        }
        // Not value-initialized: every byte handed out is written first.
        if (!block)
            block.reset(new char[capacity]);
        used = 0;
    }
    char* start = block.get() + used;
    std::copy(text.begin(), text.end(), start);
    used += text.size();
    return EventText(std::shared_ptr<const char>(block, start), text.size());
}

EventTextCache::~EventTextCache()
{
    Watch(false);
}

void EventTextCache::Watch(bool on)
{
    if (on == watching) {
        return;
    }
    watching = on;
    if (on) {
        ChangeNotifier::AddWatch(this);
    } else {
        ChangeNotifier::RemoveWatch(this);
    }
}

void EventTextCache::NotifierChanged(const ChangeNotifier* notifier)
{
    changes[notifier] = lastCapture;
}

bool EventTextCache::ChangedSince(const NotifierList& notifiers, uint64_t number) const
{
    if (changes.empty()) {
        return false;
    }
    for (const ChangeNotifier* notifier : notifiers) {
        auto found = changes.find(notifier);
        if (found != changes.end() && found->second >= number) {
            return true;
        }
    }
    return false;
}

EventTextCache::Capture EventTextCache::Take(const OVTimeline& timeline, const std::string& documentPath,
                                             Missing missing)
{
    Capture capture;
    capture.number = ++lastCapture;
    UsePath(documentPath, capture.number);
    pending.insert(capture.number);
    Watch(true);

    // Links look their files up as they are written: once per distinct file for the whole capture.
    PathExistenceScope existence;
    const std::map<Guid, OVEvent*>& events = timeline.GetEvents();
    capture.pieces.reserve(events.size());
    // Both in Guid order: one walk, and what is kept for a removed event goes on the way.
    auto entry = entries.begin();
    for (const auto& [id, event] : events) {
        while (entry != entries.end() && entry->first < id) {
            entry = entries.erase(entry);
        }
        Piece& piece = capture.pieces.emplace_back();
        piece.id = id;
        piece.event = event;
        bool madeAhead = false;
        if (entry != entries.end() && entry->first == id) {
            Entry& kept = entry->second;
            if (kept.event == event && !ChangedSince(kept.notifiers, kept.madeAt)) {
                if (kept.text) {
                    piece.text = kept.text;
                    kept.madeAt = capture.number;
                    ++entry;
                    continue;
                }
                piece.value = std::move(kept.value);
                piece.notifiers = std::move(kept.notifiers);
                madeAhead = true;
            }
            entry = entries.erase(entry);
        }
        piece.keepable = event->GetExternalLinks().empty();
        if (madeAhead || missing == Missing::Nothing) {
            continue;
        }
        piece.value = event->ToJson(path);
        if (piece.keepable) {
            piece.notifiers = NotifiersOf(*event);
        }
    }
    entries.erase(entry, entries.end());
    // The walk of Prepare starts again: every value made ahead was used or dropped.
    prepareFrom.reset();

    // Every kept text now shows this capture's state; older changes matter only to captures
    // still waiting for their texts.
    const uint64_t oldest = *pending.begin();
    for (auto change = changes.begin(); change != changes.end();) {
        change = change->second < oldest ? changes.erase(change) : std::next(change);
    }
    return capture;
}

void EventTextCache::Keep(const OVTimeline& timeline, Capture& capture, std::vector<EventText>& texts)
{
    if (capture.number > staleUpTo && texts.size() == capture.pieces.size()) {
        const std::map<Guid, OVEvent*>& events = timeline.GetEvents();
        // The pieces are in Guid order: each entry goes in just after the one before, so its
        // place is found without a search.
        auto next = entries.begin();
        for (size_t index = 0; index < texts.size(); ++index) {
            Piece& piece = capture.pieces[index];
            if (!texts[index] || !piece.keepable) {
                continue;
            }
            auto found = events.find(piece.id);
            if (found == events.end() || found->second != piece.event ||
                ChangedSince(piece.notifiers, capture.number)) {
                continue;
            }
            while (next != entries.end() && next->first < piece.id) {
                ++next;
            }
            auto placed = next != entries.end() && next->first == piece.id ? next : entries.try_emplace(next, piece.id);
            next = std::next(placed);
            Entry& kept = placed->second;
            if (kept.text && kept.madeAt > capture.number) {
                continue;
            }
            kept.event = piece.event;
            kept.text = std::move(texts[index]);
            kept.value = Json::Value();
            kept.notifiers = std::move(piece.notifiers);
            kept.madeAt = capture.number;
        }
    }
    Release(capture.number);
}

bool EventTextCache::Prepare(const OVTimeline& timeline, const std::string& documentPath,
                             const std::function<bool()>& more)
{
    // A number of its own, so that a change made after this call is seen as one since it.
    const uint64_t number = ++lastCapture;
    UsePath(documentPath, number);
    Watch(true);
    const std::map<Guid, OVEvent*>& events = timeline.GetEvents();
    auto next = prepareFrom ? events.lower_bound(*prepareFrom) : events.begin();
    std::string scratch;
    StyledJsonWriter writer;
    for (; next != events.end(); ++next) {
        const auto& [id, event] = *next;
        auto entry = entries.find(id);
        if (entry != entries.end() && entry->second.event == event &&
            !ChangedSince(entry->second.notifiers, entry->second.madeAt)) {
            continue;
        }
        if (!event->GetExternalLinks().empty()) {
            if (entry != entries.end()) {
                entries.erase(entry);
            }
            continue;
        }
        Entry& made = entry != entries.end() ? entry->second : entries[id];
        made.event = event;
        made.value = Json::Value();
        // Made into its text at once, as a save does, so that the job only writes the file; a
        // text only the library writes waits as a value.
        made.text = WriteText(*event, writer);
        if (!made.text) {
            made.value = event->ToJson(path);
        }
        if (!made.text && WriteStyledJsonArrayElement(made.value, scratch)) {
            made.text = blocks.Add(scratch);
            made.value = Json::Value();
        }
        made.notifiers = NotifiersOf(*event);
        made.madeAt = number;
        if (!more()) {
            ++next;
            break;
        }
    }
    if (next == events.end()) {
        prepareFrom.reset();
        return true;
    }
    prepareFrom = next->first;
    return false;
}

EventText EventTextCache::WriteText(const OVEvent& event, StyledJsonWriter& writer)
{
    writer.StartElement();
    event.WriteStyledJson(writer, path);
    std::string_view text;
    if (!writer.FinishElement(text)) {
        return EventText();
    }
    return blocks.Add(text);
}

void EventTextCache::UsePath(const std::string& documentPath, uint64_t number)
{
    if (documentPath == path) {
        return;
    }
    entries.clear();
    prepareFrom.reset();
    // Captures taken before this one were for the other path.
    staleUpTo = number - 1;
    path = documentPath;
}

void EventTextCache::Release(uint64_t number)
{
    auto found = pending.find(number);
    if (found != pending.end()) {
        pending.erase(found);
    }
}

void EventTextCache::Clear()
{
    entries.clear();
    prepareFrom.reset();
    changes.clear();
    staleUpTo = lastCapture;
    if (pending.empty()) {
        Watch(false);
    }
}
