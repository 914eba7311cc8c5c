#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"

class OVEvent;
class StyledJsonWriter;
class OVTimeline;

// One event's text, held in a block it shares with the texts made after it (see EventTextBlocks).
// Copies share the block; null when no text was made.
class EventText {
public:
    EventText() = default;
    explicit operator bool() const { return static_cast<bool>(start); }
    std::string_view View() const { return std::string_view(start.get(), size); }

private:
    friend class EventTextBlocks;
    EventText(std::shared_ptr<const char> start, size_t size) : start(std::move(start)), size(size) {}

    std::shared_ptr<const char> start;
    size_t size = 0;
};

// Copies texts into blocks that hold many of them, so that making the texts of a whole timeline
// asks the heap for a few large blocks rather than one per event: between the small blocks each
// event's value gives back, every request too large for the heap's caches made it sort and merge
// all the small ones first, which took longer than making the texts. Blocks start small, so a
// write after one edit holds little, and double up to two megabytes; a block is freed with the last
// text in it. One thread at a time.
class EventTextBlocks {
public:
    EventText Add(std::string_view text);

private:
    std::shared_ptr<char[]> block;
    size_t used = 0;
    size_t capacity = 0;
    size_t nextCapacity = 0;
};

// The objects one event's text was written from, held in a block shared with the lists made after
// it (see NotifierBlocks). Copies share the block; empty when none was made.
class NotifierList {
public:
    NotifierList() = default;
    const ChangeNotifier* const* begin() const { return start.get(); }
    const ChangeNotifier* const* end() const { return start.get() + size; }

private:
    friend class NotifierBlocks;
    NotifierList(std::shared_ptr<const ChangeNotifier* const> start, size_t size) : start(std::move(start)), size(size)
    {
    }

    std::shared_ptr<const ChangeNotifier* const> start;
    size_t size = 0;
};

// Copies notifier lists into blocks that hold many of them: a whole timeline's lists are made at
// once and kept, and one heap request per event cost more than walking the event. A block is
// freed with the last list in it. One thread at a time.
class NotifierBlocks {
public:
    NotifierList Add(const std::vector<const ChangeNotifier*>& notifiers);

private:
    std::shared_ptr<const ChangeNotifier*[]> block;
    size_t used = 0;
    size_t capacity = 0;
};

// The text each event takes in the "events" array of "timeline.json" (as
// WriteStyledJsonArrayElement writes it), kept between writes of one timeline, so that a write
// after a small edit makes only the changed events' values again. A kept text is dropped as soon
// as any object it was written from notifies a change (the event, its parent and colour, its
// values, range values with their positions and spans, relationships with their entities and
// roles, attachments, image, and the template objects they name): every edit, undo and redo
// notifies, so none is missed. Events with links are never kept, since a link's text depends on
// which files exist at the time of writing. UI thread only.
class EventTextCache : private ChangeWatch {
public:
    EventTextCache() = default;
    EventTextCache(const EventTextCache&) = delete;
    EventTextCache& operator=(const EventTextCache&) = delete;
    ~EventTextCache() override;

    // One event's place in the array, in writing order: its kept text, or else its value (null
    // when taken with Missing::Nothing: its text is then made from `event`).
    struct Piece {
        EventText text;
        Json::Value value;
        Guid id;
        const OVEvent* event = nullptr;
        // The value may be made into a kept text (the event has no links).
        bool keepable = false;
        // What the value was written from, for a keepable one.
        NotifierList notifiers;
    };
    struct Capture {
        std::vector<Piece> pieces;
        // Names the capture to Keep and Release.
        uint64_t number = 0;
    };

    // What Take makes for an event with neither a kept text nor a value made ahead.
    enum class Missing {
        // Its value, which waits for its text (a job that writes them elsewhere, whose texts are
        // then kept).
        Value,
        // Nothing: its text is made from the event as the file is written and let go at once (a
        // save on the calling thread). Keeping them would hold every text of a first save, and
        // its file's compression a copy of them, at once; a later save gains little from them.
        Nothing,
    };
    // Every event of `timeline` written for `documentPath`. Each capture must end in Keep or
    // Release.
    Capture Take(const OVTimeline& timeline, const std::string& documentPath, Missing missing = Missing::Value);
    // Keeps the texts made from the capture's values (one per piece, null where none was made)
    // for the events still in `timeline` that did not change since the capture; ends it. What is
    // kept is moved out of `capture` and `texts`.
    void Keep(const OVTimeline& timeline, Capture& capture, std::vector<EventText>& texts);
    // Ends a capture whose texts are not kept.
    void Release(uint64_t number);
    // Makes ahead the texts the next Take would need made, in Guid order from where the last
    // call stopped, while `more` says so (asked after each one made): for the events with
    // neither a kept text nor a value made ahead, or whose own changed since. They are kept as
    // any text is; one only the library writes waits as its value, which the next Take uses if
    // its objects have not notified a change since. Events with links are left to Take, which
    // looks their files up as it writes. True once a walk has reached the timeline's end; the
    // next call starts a new walk.
    bool Prepare(const OVTimeline& timeline, const std::string& documentPath, const std::function<bool()>& more);
    // Forgets every kept text.
    void Clear();

    // Events with a kept text or a value made ahead.
    size_t KeptCount() const { return entries.size(); }

private:
    struct Entry {
        const OVEvent* event = nullptr;
        EventText text;
        // Without a text: the value made ahead by Prepare.
        Json::Value value;
        NotifierList notifiers;
        // The capture whose state the text shows.
        uint64_t madeAt = 0;
    };

    void NotifierChanged(const ChangeNotifier* notifier) override;
    bool ChangedSince(const NotifierList& notifiers, uint64_t number) const;
    // Every object whose state the event's text is written from, in `notifierBlocks`.
    NotifierList NotifiersOf(const OVEvent& event);
    void Watch(bool on);
    // Texts and values for another document path are no use: links and images are written
    // relative to the document.
    void UsePath(const std::string& documentPath, uint64_t number);
    // The event's text, written straight from it into the blocks; null when only its value can
    // be written exactly.
    EventText WriteText(const OVEvent& event, StyledJsonWriter& writer);

    std::map<Guid, Entry> entries;
    // The last capture number at each object's latest change.
    std::unordered_map<const ChangeNotifier*, uint64_t> changes;
    // Captures not yet kept or released.
    std::multiset<uint64_t> pending;
    uint64_t lastCapture = 0;
    // Captures up to this one were taken before a Clear or for another path.
    uint64_t staleUpTo = 0;
    std::string path;
    bool watching = false;
    // Where the walk of Prepare goes on; none at the start of a walk.
    std::optional<Guid> prepareFrom;
    // Where Take and Prepare put the texts they make, and the lists of what each was made from.
    EventTextBlocks blocks;
    NotifierBlocks notifierBlocks;
    // The list being made, its room kept between events.
    std::vector<const ChangeNotifier*> notifierScratch;
};
