/*
 * Computes the difference between two byte strings as a list of equal, inserted and deleted
 * pieces, and renders it as text with change markers. The engine trims common ends, tries cheap
 * shortcuts, then splits the rest recursively, by lines or by bytes, under one deadline; each
 * level ends with a merge. The semantic pass then gives up short equalities and slides edits to
 * better boundaries. The markup step runs last and moves boundaries out of UTF-8 characters.
 * Throughout, equalities plus deletions spell the old text, and equalities plus insertions spell
 * the new one.
 */
#include "sync/DiffMatchPatch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "foundation/TextUtils.h"

namespace {

using Operation = DiffMatchPatch::Operation;

// A steady clock does not jump when the system time is set, so a deadline taken from it stays
// valid during a diff.
int64_t MonotonicMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Text cannot be deduced from its nested value_type, so callers have to name it:
// CommonPrefix<Text>(a, b).
template <typename Text>
size_t CommonPrefix(std::basic_string_view<typename Text::value_type> a,
                    std::basic_string_view<typename Text::value_type> b)
{
    const size_t limit = std::min(a.size(), b.size());
    size_t n = 0;
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

template <typename Text>
size_t CommonSuffix(std::basic_string_view<typename Text::value_type> a,
                    std::basic_string_view<typename Text::value_type> b)
{
    const size_t limit = std::min(a.size(), b.size());
    size_t n = 0;
    // n stays below both sizes here, so neither index can wrap below zero.
    while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n]) {
        ++n;
    }
    return n;
}

// The longest end of `a` that starts `b`.
size_t CommonOverlap(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty()) {
        return 0;
    }
    // An overlap cannot be longer than the shorter text, so just the tail of `a` and the head of
    // `b` of that length matter.
    if (a.size() > b.size()) {
        a = a.substr(a.size() - b.size());
    } else if (a.size() < b.size()) {
        b = b.substr(0, a.size());
    }
    const size_t length = std::min(a.size(), b.size());
    if (a == b) {
        return length;
    }
    // Grows a candidate only where its last byte pattern occurs: linear in practice.
    size_t best = 0;
    size_t candidate = 1;
    while (candidate <= length) {
        // The last `candidate` bytes of `a`. Any overlap at least this long must contain them
        // somewhere in `b`, so when they are not found, `best` is final.
        const std::string_view pattern = a.substr(length - candidate);
        const size_t found = b.find(pattern);
        if (found == std::string_view::npos) {
            return best;
        }
        // The pattern sits `found` bytes into `b`, so the next possible overlap is that much
        // longer. For "cab" and "abc": "b" is found at 1, candidate becomes 2, "ab" matches the
        // start of `b`, and best is 2; then "cab" is not found and 2 is returned.
        candidate += found;
        if (candidate > length) {
            return best;
        }
        // With found at 0 the pattern itself starts `b`, so no second comparison is needed.
        // Otherwise the longer candidate has bytes not compared yet. If they differ, the loop
        // searches again with that longer pattern.
        if (found == 0 || a.substr(length - candidate) == b.substr(0, candidate)) {
            best = candidate;
            ++candidate;
        }
    }
    return best;
}

// The diff itself, over bytes (std::string) or over line codes (std::u32string), with one
// deadline for the whole call.
template <typename Text>
class Engine {
public:
    using View = std::basic_string_view<typename Text::value_type>;
    using Entry = DiffMatchPatch::BasicDiff<Text>;
    using List = std::vector<Entry>;

    // The owner supplies the clock and the semantic clean-up and is held by reference, so it must
    // outlive the engine.
    Engine(const DiffMatchPatch& owner, std::optional<int64_t> deadline) : owner(owner), deadline(deadline) {}

    // Every recursive step comes back through here, so each partial result is trimmed and merged
    // before its caller joins it to another.
    List Main(const Text& oldText, const Text& newText, bool checkLines) const
    {
        if (oldText == newText) {
            return oldText.empty() ? List{} : List{{Operation::Equal, oldText}};
        }
        const size_t prefix = CommonPrefix<Text>(oldText, newText);
        // The suffix is measured on what the prefix left over, so the two cannot overlap. For "aa"
        // and "aaa" the prefix is 2 and the suffix 0, leaving an insertion of "a"; counting both
        // ends on the full texts would make the middle length wrap below zero.
        const size_t suffix = CommonSuffix<Text>(View(oldText).substr(prefix), View(newText).substr(prefix));
        const Text oldMiddle = oldText.substr(prefix, oldText.size() - prefix - suffix);
        const Text newMiddle = newText.substr(prefix, newText.size() - prefix - suffix);
        List diffs = Compute(oldMiddle, newMiddle, checkLines);
        if (prefix > 0) {
            diffs.insert(diffs.begin(), Entry{Operation::Equal, oldText.substr(0, prefix)});
        }
        if (suffix > 0) {
            diffs.push_back(Entry{Operation::Equal, oldText.substr(oldText.size() - suffix)});
        }
        // The pieces put together here can have equalities or edits of the same kind side by side,
        // above all after a split.
        CleanupMerge(diffs);
        return diffs;
    }

    // Normalises the list: a run of several edits becomes at most one deletion followed by one
    // insertion, with their common ends moved into the equalities around them, and neighbouring
    // equalities are joined.
    static void CleanupMerge(List& diffs)
    {
        // One pass that writes a new list: editing the list in place moved its tail at every run.
        List merged;
        merged.reserve(diffs.size() + 1);
        std::vector<Entry*> pending;
        // These count entries, not bytes; they decide whether a run needs rebuilding.
        size_t deletes = 0;
        size_t inserts = 0;
        Text deleted;
        Text inserted;
        // A placeholder equality closes the last run.
        diffs.push_back(Entry{Operation::Equal, Text()});
        // `pending` keeps pointers into `diffs`. They stay valid because the placeholder was added
        // before the loop and the list does not change size during it.
        for (Entry& entry : diffs) {
            if (entry.operation != Operation::Equal) {
                ++(entry.operation == Operation::Insert ? inserts : deletes);
                (entry.operation == Operation::Insert ? inserted : deleted) += entry.text;
                pending.push_back(&entry);
                continue;
            }
            // A lone edit has nothing to be merged with and goes through unchanged in the other
            // branch.
            if (deletes + inserts > 1) {
                if (deletes != 0 && inserts != 0) {
                    // With "abc" deleted and "axc" inserted, "a" joins the equality before and "c"
                    // the one after, leaving "b" deleted and "x" inserted.
                    size_t common = CommonPrefix<Text>(inserted, deleted);
                    if (common != 0) {
                        if (!merged.empty() && merged.back().operation == Operation::Equal) {
                            merged.back().text += inserted.substr(0, common);
                        } else {
                            // Reached by a run that opens the list: every later run follows an
                            // equality, since each turn that closes a run leaves one at the end of
                            // `merged`.
                            merged.push_back(Entry{Operation::Equal, inserted.substr(0, common)});
                        }
                        inserted.erase(0, common);
                        deleted.erase(0, common);
                    }
                    common = CommonSuffix<Text>(inserted, deleted);
                    if (common != 0) {
                        // The equality that closed the run has not been written yet, so the common
                        // end can still be put in front of it.
                        entry.text = inserted.substr(inserted.size() - common) + entry.text;
                        inserted.resize(inserted.size() - common);
                        deleted.resize(deleted.size() - common);
                    }
                }
                // The deletion goes first. The overlap step in CleanupSemantic looks for pairs in
                // just this order.
                if (!deleted.empty()) {
                    merged.push_back(Entry{Operation::Delete, std::move(deleted)});
                }
                if (!inserted.empty()) {
                    merged.push_back(Entry{Operation::Insert, std::move(inserted)});
                }
                // The equality after a merged run stays separate in this pass.
                merged.push_back(std::move(entry));
            } else {
                for (Entry* edit : pending) {
                    merged.push_back(std::move(*edit));
                }
                // Without edits in between, this equality directly follows the last one and
                // extends it.
                if (pending.empty() && !merged.empty() && merged.back().operation == Operation::Equal) {
                    merged.back().text += entry.text;
                } else {
                    merged.push_back(std::move(entry));
                }
            }
            pending.clear();
            inserts = 0;
            deletes = 0;
            // Both strings may have been moved from, which leaves their content unspecified, so
            // they are assigned anew instead of being relied on as empty.
            deleted = Text();
            inserted = Text();
        }
        diffs = std::move(merged);
        // Drops the placeholder if no text was joined to it. The list has at least one entry here,
        // because the placeholder itself was written, so back() is valid even for an empty input.
        if (diffs.back().text.empty()) {
            diffs.pop_back();
        }

        // A single edit between equalities that can slide over one of them removes that equality:
        // A<ins>BA</ins>C becomes <ins>AB</ins>AC.
        bool changes = false;
        size_t pointer = 1;
        // Written as pointer + 1 rather than size() - 1, which would wrap for an empty list.
        while (pointer + 1 < diffs.size()) {
            Entry& before = diffs[pointer - 1];
            Entry& edit = diffs[pointer];
            Entry& after = diffs[pointer + 1];
            if (before.operation == Operation::Equal && after.operation == Operation::Equal) {
                // The edit ends with the whole equality before it. An empty equality passes the
                // test as well and is simply removed.
                if (before.text.size() <= edit.text.size() &&
                    View(edit.text).substr(edit.text.size() - before.text.size()) == View(before.text)) {
                    edit.text = before.text + edit.text.substr(0, edit.text.size() - before.text.size());
                    after.text = before.text + after.text;
                    // The three references are no longer valid after an erase; nothing reads them
                    // before the next turn binds new ones.
                    diffs.erase(diffs.begin() + static_cast<ptrdiff_t>(pointer - 1));
                    changes = true;
                } else if (after.text.size() <= edit.text.size() &&
                           View(edit.text).substr(0, after.text.size()) == View(after.text)) {
                    // The mirror case, where the edit starts with the whole equality after it:
                    // A<ins>CB</ins>C becomes AC<ins>BC</ins>.
                    before.text += after.text;
                    edit.text = edit.text.substr(after.text.size()) + after.text;
                    diffs.erase(diffs.begin() + static_cast<ptrdiff_t>(pointer + 1));
                    changes = true;
                }
            }
            ++pointer;
        }
        // Removing an equality can leave edits from both of its sides next to each other, so the
        // list goes through the merge once more.
        if (changes) {
            CleanupMerge(diffs);
        }
    }

private:
    // Tries the cheapest answers first. It relies on Main having removed the common ends: the
    // texts differ, and they share neither their first nor their last element.
    List Compute(const Text& oldText, const Text& newText, bool checkLines) const
    {
        if (oldText.empty()) {
            return {{Operation::Insert, newText}};
        }
        if (newText.empty()) {
            return {{Operation::Delete, oldText}};
        }
        const bool oldLonger = oldText.size() > newText.size();
        const Text& longText = oldLonger ? oldText : newText;
        const Text& shortText = oldLonger ? newText : oldText;
        // The shorter text lies whole inside the longer one, so two edits of the same kind around
        // it are enough: old "ab" and new "xaby" give an insertion of "x", the equality "ab" and
        // an insertion of "y".
        const size_t at = longText.find(shortText);
        if (at != Text::npos) {
            const Operation operation = oldLonger ? Operation::Delete : Operation::Insert;
            return {{operation, longText.substr(0, at)},
                    {Operation::Equal, shortText},
                    {operation, longText.substr(at + shortText.size())}};
        }
        // A single element that the search above did not find means the texts have nothing in
        // common.
        if (shortText.size() == 1) {
            return {{Operation::Delete, oldText}, {Operation::Insert, newText}};
        }
        if (std::optional<std::array<Text, 5>> half = HalfMatch(oldText, newText)) {
            auto& [oldA, oldB, newA, newB, common] = *half;
            // checkLines is passed on, since each half may still be long enough for line mode.
            List diffs = Main(oldA, newA, checkLines);
            List rest = Main(oldB, newB, checkLines);
            diffs.push_back(Entry{Operation::Equal, common});
            diffs.insert(diffs.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
            return diffs;
        }
        // LineMode takes byte strings, so for line codes this branch has to be discarded at
        // compile time. It also means a diff of line codes cannot enter line mode again.
        if constexpr (std::is_same_v<Text, std::string>) {
            if (checkLines && oldText.size() > 100 && newText.size() > 100) {
                return LineMode(oldText, newText);
            }
        }
        return Bisect(oldText, newText);
    }

    // Both texts around a common part at least half as long as the longer text: old before, old
    // after, new before, new after, the common part. Not optimal, so only tried under a deadline.
    std::optional<std::array<Text, 5>> HalfMatch(const Text& oldText, const Text& newText) const
    {
        if (!deadline) {
            return std::nullopt;
        }
        const bool oldLonger = oldText.size() > newText.size();
        const Text& longText = oldLonger ? oldText : newText;
        const Text& shortText = oldLonger ? newText : oldText;
        // A common part of at least half the longer text cannot fit into a shorter text below that
        // size: with lengths 10 and 4, 8 < 10 ends the search. At least 4 elements are needed for
        // a seed that is not empty.
        if (longText.size() < 4 || shortText.size() * 2 < longText.size()) {
            return std::nullopt;
        }
        // A common stretch covering half of the long text must cover its second or its third
        // quarter, so two seeds do. For 16 elements they start at 4 and 8 and are 4 long.
        std::optional<std::array<Text, 5>> second = HalfMatchAt(longText, shortText, (longText.size() + 3) / 4);
        std::optional<std::array<Text, 5>> third = HalfMatchAt(longText, shortText, (longText.size() + 1) / 2);
        std::optional<std::array<Text, 5>> found;
        if (!second && !third) {
            return std::nullopt;
        }
        if (!third) {
            found = std::move(second);
        } else if (!second) {
            found = std::move(third);
        } else {
            // The longer common part wins; on a tie the third quarter is taken.
            found = (*second)[4].size() > (*third)[4].size() ? std::move(second) : std::move(third);
        }
        if (oldLonger) {
            return found;
        }
        // The long text was the new one, so the pairs are swapped to put the old text first, as
        // Compute unpacks them.
        auto& f = *found;
        return std::array<Text, 5>{f[2], f[3], f[0], f[1], f[4]};
    }

    // The longest common part that holds the quarter of the long text starting at `seedAt`.
    static std::optional<std::array<Text, 5>> HalfMatchAt(const Text& longText, const Text& shortText, size_t seedAt)
    {
        const Text seed = longText.substr(seedAt, longText.size() / 4);
        size_t bestLength = 0;
        size_t bestLongStart = 0;
        size_t bestLongEnd = 0;
        size_t bestShortStart = 0;
        size_t bestShortEnd = 0;
        // Visits each occurrence of the seed in the short text, overlapping ones too, because
        // searching resumes one element further on.
        for (size_t j = shortText.find(seed); j != Text::npos; j = shortText.find(seed, j + 1)) {
            // Grows the match to the right from the start of the seed and to the left from just
            // before it, so the seed itself is counted once, in the prefix.
            const size_t prefix = CommonPrefix<Text>(View(longText).substr(seedAt), View(shortText).substr(j));
            const size_t suffix = CommonSuffix<Text>(View(longText).substr(0, seedAt), View(shortText).substr(0, j));
            if (bestLength < suffix + prefix) {
                bestLength = suffix + prefix;
                bestLongStart = seedAt - suffix;
                bestLongEnd = seedAt + prefix;
                bestShortStart = j - suffix;
                bestShortEnd = j + prefix;
            }
        }
        // Also covers a seed that was never found, where bestLength is still 0.
        if (bestLength * 2 < longText.size()) {
            return std::nullopt;
        }
        return std::array<Text, 5>{longText.substr(0, bestLongStart), longText.substr(bestLongEnd),
                                   shortText.substr(0, bestShortStart), shortText.substr(bestShortEnd),
                                   shortText.substr(bestShortStart, bestLength)};
    }

    // Lines first, then each replaced block byte by byte: fast on long texts, a little less exact.
    List LineMode(const std::string& oldText, const std::string& newText) const
    {
        // The views point into oldText and newText, which outlive both tables.
        std::vector<std::string_view> lines;
        std::unordered_map<std::string_view, char32_t> codes;
        // Both calls share the tables, so a line that occurs in both texts has one code. For
        // "a\nb\n" and "a\nc\n" the codes are 1, 2 and 1, 3.
        const std::u32string oldCodes = LinesToCodes(oldText, lines, codes);
        const std::u32string newCodes = LinesToCodes(newText, lines, codes);
        const Engine<std::u32string> coded(owner, deadline);
        // Each element stands for a whole line here, so an edit can begin and end just at line
        // boundaries. The deadline is the one already running, not a new one.
        const std::vector<DiffMatchPatch::BasicDiff<std::u32string>> lineDiffs = coded.Main(oldCodes, newCodes, false);
        List diffs;
        diffs.reserve(lineDiffs.size());
        for (const auto& lineDiff : lineDiffs) {
            std::string text;
            for (char32_t code : lineDiff.text) {
                // A code is the index of its line, which turns the edit back into bytes.
                text += lines[code];
            }
            diffs.push_back(Entry{lineDiff.operation, std::move(text)});
        }
        // Gives up short equalities between larger edits, such as a lone blank line that happens
        // to match, so the byte diff below gets whole blocks to work on.
        owner.CleanupSemantic(diffs);

        // Each run of deletions and insertions between equalities, diffed again by bytes.
        diffs.push_back(Entry{Operation::Equal, std::string()});
        List out;
        out.reserve(diffs.size());
        std::vector<Entry*> pending;
        size_t deletes = 0;
        size_t inserts = 0;
        std::string deleted;
        std::string inserted;
        for (Entry& entry : diffs) {
            if (entry.operation != Operation::Equal) {
                ++(entry.operation == Operation::Insert ? inserts : deletes);
                (entry.operation == Operation::Insert ? inserted : deleted) += entry.text;
                pending.push_back(&entry);
                continue;
            }
            // A block with just one kind of edit has no counterpart to compare with and is passed
            // on as it is.
            if (deletes >= 1 && inserts >= 1) {
                // False keeps a block with more than 100 bytes on each side from entering line
                // mode again.
                List sub = Main(deleted, inserted, false);
                out.insert(out.end(), std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
            } else {
                for (Entry* edit : pending) {
                    out.push_back(std::move(*edit));
                }
            }
            out.push_back(std::move(entry));
            pending.clear();
            deletes = 0;
            inserts = 0;
            deleted.clear();
            inserted.clear();
        }
        // The placeholder equality is the last entry written. Equalities left side by side are
        // joined by the merge in the calling Main.
        out.pop_back();
        return out;
    }

    // Every distinct line (with its "\n") gets its own code; code 0 stays unused.
    static std::u32string LinesToCodes(const std::string& text, std::vector<std::string_view>& lines,
                                       std::unordered_map<std::string_view, char32_t>& codes)
    {
        // Takes up index 0 on the first call, so the first real line gets code 1.
        if (lines.empty()) {
            lines.emplace_back();
        }
        std::u32string out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // The line break belongs to its line, so a last line "b" without one is a different
            // line from "b\n".
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string_view line(text.data() + start, end - start);
            // emplace leaves an existing line and its code alone. For a new one, lines.size() is
            // the index where it is stored right after, which keeps codes and indexes the same.
            auto [found, added] = codes.emplace(line, static_cast<char32_t>(lines.size()));
            if (added) {
                lines.push_back(line);
            }
            out.push_back(found->second);
            start = end;
        }
        return out;
    }

    // Myers' middle snake, searched from both ends at once.
    List Bisect(const Text& oldText, const Text& newText) const
    {
        // Signed, because diagonals (x minus y) run below zero.
        const int64_t oldLength = static_cast<int64_t>(oldText.size());
        const int64_t newLength = static_cast<int64_t>(newText.size());
        // The two searches share the edits between them, so each needs at most half of the total,
        // rounded up.
        const int64_t maxD = (oldLength + newLength + 1) / 2;
        const int64_t offset = maxD;
        const int64_t length = 2 * maxD;
        // For each diagonal k, slot offset + k holds the furthest position reached in the old
        // text, counted from the end where that search started; -1 means not reached.
        std::vector<int64_t> forward(static_cast<size_t>(length), -1);
        std::vector<int64_t> backward(static_cast<size_t>(length), -1);
        // A starting value for the first round: at d = 0 and k = 0 the search reads slot k + 1 and
        // so begins at position 0. The slot exists because Compute has dealt with texts shorter
        // than 2, which makes maxD at least 2.
        forward[static_cast<size_t>(offset + 1)] = 0;
        backward[static_cast<size_t>(offset + 1)] = 0;
        const int64_t delta = oldLength - newLength;
        // With an odd delta the forward path meets the reverse one, else the reverse the forward.
        const bool front = delta % 2 != 0;
        // These narrow the range of diagonals once a path has run off an edge of the grid.
        int64_t k1Start = 0;
        int64_t k1End = 0;
        int64_t k2Start = 0;
        int64_t k2End = 0;
        const auto at = [](std::vector<int64_t>& v, int64_t i) -> int64_t& { return v[static_cast<size_t>(i)]; };
        for (int64_t d = 0; d < maxD; ++d) {
            // The clock is read once per round, not per diagonal. On a timeout the texts given to
            // this call are returned as one full replacement.
            if (deadline && owner.Now() > *deadline) {
                break;
            }
            // After d edits the diagonal has the same parity as d, hence steps of 2.
            for (int64_t k1 = -d + k1Start; k1 <= d - k1End; k1 += 2) {
                const int64_t k1Offset = offset + k1;
                int64_t x1 = 0;
                // Diagonal k is reached from k + 1 by an insertion, which leaves x as it is, or
                // from k - 1 by a deletion, which advances x by one. The one that gets further is
                // taken; at -d and d just one neighbour is available.
                if (k1 == -d || (k1 != d && at(forward, k1Offset - 1) < at(forward, k1Offset + 1))) {
                    x1 = at(forward, k1Offset + 1);
                } else {
                    x1 = at(forward, k1Offset - 1) + 1;
                }
                int64_t y1 = x1 - k1;
                // Matching elements cost no edit, so the path follows them as far as they go.
                while (x1 < oldLength && y1 < newLength &&
                       oldText[static_cast<size_t>(x1)] == newText[static_cast<size_t>(y1)]) {
                    ++x1;
                    ++y1;
                }
                at(forward, k1Offset) = x1;
                // Past the end of the old text, diagonals further up are of no use; past the end
                // of the new text, those further down.
                if (x1 > oldLength) {
                    k1End += 2;
                } else if (y1 > newLength) {
                    k1Start += 2;
                } else if (front) {
                    // The same diagonal as the reverse search numbers it. Its x and y count from
                    // the ends of the texts, so its k equals delta - k1.
                    const int64_t k2Offset = offset + delta - k1;
                    if (k2Offset >= 0 && k2Offset < length && at(backward, k2Offset) != -1) {
                        // Turns the reverse position into one counted from the start. When the
                        // forward path has reached or passed it, the two have met and the texts
                        // can be split there.
                        const int64_t x2 = oldLength - at(backward, k2Offset);
                        if (x1 >= x2) {
                            return BisectSplit(oldText, newText, x1, y1);
                        }
                    }
                }
            }
            // The same search from the ends of both texts; x2 and y2 count elements already
            // covered from there.
            for (int64_t k2 = -d + k2Start; k2 <= d - k2End; k2 += 2) {
                const int64_t k2Offset = offset + k2;
                int64_t x2 = 0;
                if (k2 == -d || (k2 != d && at(backward, k2Offset - 1) < at(backward, k2Offset + 1))) {
                    x2 = at(backward, k2Offset + 1);
                } else {
                    x2 = at(backward, k2Offset - 1) + 1;
                }
                int64_t y2 = x2 - k2;
                while (x2 < oldLength && y2 < newLength &&
                       oldText[static_cast<size_t>(oldLength - x2 - 1)] ==
                           newText[static_cast<size_t>(newLength - y2 - 1)]) {
                    ++x2;
                    ++y2;
                }
                at(backward, k2Offset) = x2;
                if (x2 > oldLength) {
                    k2End += 2;
                } else if (y2 > newLength) {
                    k2Start += 2;
                } else if (!front) {
                    const int64_t k1Offset = offset + delta - k2;
                    if (k1Offset >= 0 && k1Offset < length && at(forward, k1Offset) != -1) {
                        const int64_t x1 = at(forward, k1Offset);
                        // k1Offset - offset is the diagonal, so this is x1 - k1.
                        const int64_t y1 = offset + x1 - k1Offset;
                        if (x1 >= oldLength - x2) {
                            return BisectSplit(oldText, newText, x1, y1);
                        }
                    }
                }
            }
        }
        // Out of time, or no common byte at all.
        return {{Operation::Delete, oldText}, {Operation::Insert, newText}};
    }

    // Cuts both texts at the meeting point and diffs the halves on their own, under the same
    // deadline. Line mode stays off, but nothing is lost: Bisect is reached with checkLines off or
    // with one text of at most 100 elements, and halves are no longer than that.
    List BisectSplit(const Text& oldText, const Text& newText, int64_t x, int64_t y) const
    {
        const size_t ox = static_cast<size_t>(x);
        const size_t ny = static_cast<size_t>(y);
        List diffs = Main(oldText.substr(0, ox), newText.substr(0, ny), false);
        List rest = Main(oldText.substr(ox), newText.substr(ny), false);
        diffs.insert(diffs.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        return diffs;
    }

    const DiffMatchPatch& owner;
    // Empty means no time limit, and then HalfMatch is skipped as well.
    std::optional<int64_t> deadline;
};

// ---- Semantic clean-up ----

// Bytes from 0x80 up are neither letters, digits nor blanks, whatever the locale.
bool IsAlphanumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool EndsWithBlankLine(std::string_view text)
{
    // Accepts "\n\n" and "\n\r\n"; the latter covers "\r\n\r\n" too.
    const size_t n = text.size();
    return (n >= 2 && text[n - 1] == '\n' && text[n - 2] == '\n') ||
           (n >= 3 && text[n - 1] == '\n' && text[n - 2] == '\r' && text[n - 3] == '\n');
}

bool StartsWithBlankLine(std::string_view text)
{
    size_t i = 0;
    // Needs two line breaks in a row, each with an optional "\r" before it. A "\r" without "\n"
    // does not count.
    for (int line = 0; line < 2; ++line) {
        if (i < text.size() && text[i] == '\r') {
            ++i;
        }
        if (i >= text.size() || text[i] != '\n') {
            return false;
        }
        ++i;
    }
    return true;
}

// How well a boundary between `one` and `two` falls: 6 at an edge of the text, down to 0 inside
// a word.
int BoundaryScore(std::string_view one, std::string_view two)
{
    if (one.empty() || two.empty()) {
        return 6;
    }
    const auto c1 = static_cast<unsigned char>(one.back());
    const auto c2 = static_cast<unsigned char>(two.front());
    // Each flag narrows the one before: not alphanumeric, blank, line break, blank line. The tests
    // below go from the highest score down, so the first that fits decides.
    const bool nonAlphanumeric1 = !IsAlphanumeric(c1);
    const bool nonAlphanumeric2 = !IsAlphanumeric(c2);
    const bool blank1 = nonAlphanumeric1 && IsBlank(c1);
    const bool blank2 = nonAlphanumeric2 && IsBlank(c2);
    const bool lineBreak1 = blank1 && (c1 == '\r' || c1 == '\n');
    const bool lineBreak2 = blank2 && (c2 == '\r' || c2 == '\n');
    const bool blankLine1 = lineBreak1 && EndsWithBlankLine(one);
    const bool blankLine2 = lineBreak2 && StartsWithBlankLine(two);
    if (blankLine1 || blankLine2) {
        return 5;
    }
    if (lineBreak1 || lineBreak2) {
        return 4;
    }
    // Punctuation followed by a blank, as at the end of a sentence: "end." before " Next" scores
    // 3, while "end" before " next" scores 2.
    if (nonAlphanumeric1 && !blank1 && blank2) {
        return 3;
    }
    if (blank1 || blank2) {
        return 2;
    }
    if (nonAlphanumeric1 || nonAlphanumeric2) {
        return 1;
    }
    return 0;
}

// Slides every single edit between two equalities to the boundary that scores best.
void CleanupSemanticLossless(DiffMatchPatch::Diffs& diffs)
{
    size_t pointer = 1;
    while (pointer + 1 < diffs.size()) {
        if (diffs[pointer - 1].operation == Operation::Equal && diffs[pointer + 1].operation == Operation::Equal) {
            // "The c", inserted "at c", "ame." first moves left to "The", " cat", " came." with a
            // score of 2 + 2. One byte to the right gives "The ", "cat ", "came.", also 4, and the
            // tie takes it. Further steps cut words and score 0, so the result is The <ins>cat
            // </ins>came.
            std::string equality1 = diffs[pointer - 1].text;
            std::string edit = diffs[pointer].text;
            std::string equality2 = diffs[pointer + 1].text;

            // As far left as it goes first.
            const size_t common = CommonSuffix<std::string>(equality1, edit);
            if (common > 0) {
                const std::string shared = edit.substr(edit.size() - common);
                equality1.resize(equality1.size() - common);
                edit = shared + edit.substr(0, edit.size() - common);
                equality2 = shared + equality2;
            }

            // Then byte by byte to the right; ties go right, so edits keep trailing blanks.
            std::string bestEquality1 = equality1;
            std::string bestEdit = edit;
            std::string bestEquality2 = equality2;
            int bestScore = BoundaryScore(equality1, edit) + BoundaryScore(edit, equality2);
            // When the edit starts with the same byte that follows it, moving that byte across
            // both boundaries leaves the old and new texts unchanged. The steps are single bytes
            // and may stop inside a UTF-8 character; AlignToCharacters repairs that for the
            // markup.
            while (!edit.empty() && !equality2.empty() && edit.front() == equality2.front()) {
                equality1 += edit.front();
                edit = edit.substr(1) + equality2.front();
                equality2.erase(0, 1);
                const int score = BoundaryScore(equality1, edit) + BoundaryScore(edit, equality2);
                if (score >= bestScore) {
                    bestScore = score;
                    bestEquality1 = equality1;
                    bestEdit = edit;
                    bestEquality2 = equality2;
                }
            }

            // What one equality loses the other gains, so after a move at most one of them is
            // empty. An empty one is erased and pointer steps back once, which cannot take it
            // below zero.
            if (diffs[pointer - 1].text != bestEquality1) {
                if (!bestEquality1.empty()) {
                    diffs[pointer - 1].text = bestEquality1;
                } else {
                    diffs.erase(diffs.begin() + static_cast<ptrdiff_t>(pointer - 1));
                    --pointer;
                }
                diffs[pointer].text = bestEdit;
                if (!bestEquality2.empty()) {
                    diffs[pointer + 1].text = bestEquality2;
                } else {
                    diffs.erase(diffs.begin() + static_cast<ptrdiff_t>(pointer + 1));
                    --pointer;
                }
            }
        }
        ++pointer;
    }
}

// ---- Markup ----

bool IsContinuation(unsigned char c)
{
    // Bytes 0x80 to 0xBF, which continue a UTF-8 sequence.
    return (c & 0xC0) == 0x80;
}

// Bytes a UTF-8 sequence starting with `lead` holds; 1 for anything that starts none.
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    // 0xF8 and above also get here and count as single bytes.
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    return lead >= 0xC0 ? 2 : 1;
}

// Bytes at the end of `text` that start a character the text does not finish.
size_t UnfinishedTail(const std::string& text)
{
    // A sequence has at most 4 bytes, so an unfinished one has at most 3 in place. A text ending
    // in E2 82 gives 2, since E2 announces 3 bytes; ending in E2 82 AC it gives 0.
    for (size_t back = 1; back <= std::min<size_t>(3, text.size()); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if (!IsContinuation(c)) {
            return SequenceLength(c) > back ? back : 0;
        }
    }
    return 0;
}

// Counts the leading bytes that continue a character begun before this text. It stops at 3, the
// most that one character can have.
size_t ContinuationHead(const std::string& text)
{
    size_t n = 0;
    while (n < std::min<size_t>(3, text.size()) && IsContinuation(static_cast<unsigned char>(text[n]))) {
        ++n;
    }
    return n;
}

// Moves every edit boundary that falls inside a character to that character's edges: the bytes of
// an equality that belong to a cut character join the deletion and the insertion beside it. The
// texts the diff stands for stay the same.
DiffMatchPatch::Diffs AlignToCharacters(const DiffMatchPatch::Diffs& diffs)
{
    struct Run {
        std::string equal;
        std::string deleted;
        std::string inserted;
    };
    // Each run is an equality followed by the edits before the next equality.
    std::vector<Run> runs(1);
    for (const auto& diff : diffs) {
        if (diff.operation == Operation::Equal) {
            // An equality after edits opens a new run, while neighbouring equalities join. A diff
            // that starts with an edit leaves the first run with an empty equality.
            if (!runs.back().deleted.empty() || !runs.back().inserted.empty()) {
                runs.emplace_back();
            }
            runs.back().equal += diff.text;
        } else {
            (diff.operation == Operation::Delete ? runs.back().deleted : runs.back().inserted) += diff.text;
        }
    }
    bool moved = false;
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        if (i > 0) {
            // These bytes finish a character begun in the edits before. They go to both the
            // deletion and the insertion, because an equality belongs to both texts. With C3
            // deleted, C2 inserted and A9 equal, the edits become C3 A9 and C2 A9.
            const size_t head = ContinuationHead(run.equal);
            runs[i - 1].deleted += run.equal.substr(0, head);
            runs[i - 1].inserted += run.equal.substr(0, head);
            run.equal.erase(0, head);
            moved = moved || head > 0;
        }
        // Without edits after it, a tail has nowhere to go and stays. Otherwise it moves to both
        // edits: C3 equal, A9 deleted and A8 inserted become C3 A9 deleted and C3 A8 inserted. A
        // run with one kind of edit gains the other kind this way.
        if (!run.deleted.empty() || !run.inserted.empty()) {
            const size_t tail = UnfinishedTail(run.equal);
            const std::string cut = run.equal.substr(run.equal.size() - tail);
            run.deleted.insert(0, cut);
            run.inserted.insert(0, cut);
            run.equal.resize(run.equal.size() - tail);
            moved = moved || tail > 0;
        }
    }
    if (!moved) {
        return diffs;
    }
    DiffMatchPatch::Diffs aligned;
    for (const Run& run : runs) {
        if (!run.equal.empty()) {
            aligned.push_back({Operation::Equal, run.equal});
        }
        // An equality emptied by the moves leaves two edit runs side by side: they become one.
        const bool joins = run.equal.empty() && !aligned.empty() && aligned.back().operation != Operation::Equal;
        if (joins) {
            std::string deleted;
            std::string inserted;
            // Takes the edits back off the end of the list. Going backwards, each text is put in
            // front of those already collected, which keeps the order within each kind.
            while (!aligned.empty() && aligned.back().operation != Operation::Equal) {
                (aligned.back().operation == Operation::Delete ? deleted : inserted).insert(0, aligned.back().text);
                aligned.pop_back();
            }
            if (!deleted.empty() || !run.deleted.empty()) {
                aligned.push_back({Operation::Delete, deleted + run.deleted});
            }
            if (!inserted.empty() || !run.inserted.empty()) {
                aligned.push_back({Operation::Insert, inserted + run.inserted});
            }
            continue;
        }
        if (!run.deleted.empty()) {
            aligned.push_back({Operation::Delete, run.deleted});
        }
        if (!run.inserted.empty()) {
            aligned.push_back({Operation::Insert, run.inserted});
        }
    }
    return aligned;
}

// The separator closes the marker before the line break and opens it again after it, so a change
// over several lines gets a pair of markers on each. The std::string is needed because two
// character pointers cannot be added.
void AppendMarked(std::string& out, const std::string& text, const char* open, const char* close)
{
    out += open;
    out += JoinStrings(SplitLines(text), std::string(close) + "\n" + open);
    out += close;
}

}  // namespace

// An empty clock is replaced by the monotonic one. A clock passed in has to count milliseconds,
// the unit in which DiffMain sets the deadline.
DiffMatchPatch::DiffMatchPatch(Clock clock) : clock(clock ? std::move(clock) : Clock(MonotonicMilliseconds)) {}

const DiffMatchPatch& DiffMatchPatch::Shared()
{
    // Built on the first call, and the language guarantees a single initialisation even when
    // threads race for it.
    static const DiffMatchPatch shared;
    return shared;
}

DiffMatchPatch::Diffs DiffMatchPatch::DiffMain(const std::string& oldText, const std::string& newText,
                                               bool checkLines) const
{
    std::optional<int64_t> deadline;
    if (kDiffTimeout > 0) {
        // The timeout is in seconds: 0.5 would become 500 ms. At zero or below no deadline is set
        // and the diff runs to its end.
        deadline = Now() + static_cast<int64_t>(std::llround(static_cast<double>(kDiffTimeout) * 1000.0));
    }
    return Engine<std::string>(*this, deadline).Main(oldText, newText, checkLines);
}

void DiffMatchPatch::CleanupMerge(Diffs& diffs) const
{
    Engine<std::string>::CleanupMerge(diffs);
}

// Gives up equalities that are too short to be worth keeping, then slides the edits and splits
// overlapping ones. Deleted "abc", equal "x", inserted "de": 1 is no more than the 3 bytes edited
// before and the 2 after, so "x" becomes an edit and the merge gives deleted "abcx", inserted
// "xde".
void DiffMatchPatch::CleanupSemantic(Diffs& diffs) const
{
    bool changes = false;
    // Indexes of the equalities still under consideration.
    std::vector<size_t> equalities;
    // A copy, because inserting into the list below invalidates references to its entries. No
    // value means there is no equality to judge.
    std::optional<std::string> lastEquality;
    // Signed, since a restart from the beginning sets it to -1 before the increment.
    int64_t pointer = 0;
    size_t insertions1 = 0;
    size_t deletions1 = 0;
    size_t insertions2 = 0;
    size_t deletions2 = 0;
    while (pointer < static_cast<int64_t>(diffs.size())) {
        Diff& diff = diffs[static_cast<size_t>(pointer)];
        if (diff.operation == Operation::Equal) {
            equalities.push_back(static_cast<size_t>(pointer));
            // The edits counted so far now lie before this equality; those after it are counted
            // from zero.
            insertions1 = insertions2;
            deletions1 = deletions2;
            insertions2 = 0;
            deletions2 = 0;
            lastEquality = diff.text;
        } else {
            (diff.operation == Operation::Insert ? insertions2 : deletions2) += diff.text.size();
            // An equality no longer than the edits on both sides of it reads better as an edit.
            if (lastEquality && !lastEquality->empty() && lastEquality->size() <= std::max(insertions1, deletions1) &&
                lastEquality->size() <= std::max(insertions2, deletions2)) {
                const size_t at = equalities.back();
                // The equality becomes a deletion and an insertion of the same text, so both texts
                // stay as they were. `diff` must not be used after this insert.
                diffs.insert(diffs.begin() + static_cast<ptrdiff_t>(at), Diff{Operation::Delete, *lastEquality});
                diffs[at + 1].operation = Operation::Insert;
                equalities.pop_back();
                // The equality before this one is dropped as well, as the edits after it have just
                // grown and it has to be judged again. The walk resumes behind the equality now on
                // top, or at the start, and meets it once more.
                if (!equalities.empty()) {
                    equalities.pop_back();
                }
                pointer = equalities.empty() ? -1 : static_cast<int64_t>(equalities.back());
                insertions1 = 0;
                deletions1 = 0;
                insertions2 = 0;
                deletions2 = 0;
                lastEquality.reset();
                changes = true;
            }
        }
        ++pointer;
    }
    if (changes) {
        // Joins each new deletion and insertion with the edits around them; the steps below need
        // this form.
        CleanupMerge(diffs);
    }
    CleanupSemanticLossless(diffs);

    // A deletion and an insertion that overlap by half of either become two edits around the
    // overlap: <del>abcxxx</del><ins>xxxdef</ins> gives <del>abc</del>xxx<ins>def</ins>.
    size_t at = 1;
    while (at < diffs.size()) {
        if (diffs[at - 1].operation == Operation::Delete && diffs[at].operation == Operation::Insert) {
            const std::string deletion = diffs[at - 1].text;
            const std::string insertion = diffs[at].text;
            // The overlap can lie either way round: the end of the deletion may start the
            // insertion, or the end of the insertion may start the deletion.
            const size_t overlap1 = CommonOverlap(deletion, insertion);
            const size_t overlap2 = CommonOverlap(insertion, deletion);
            if (overlap1 >= overlap2) {
                if (overlap1 * 2 >= deletion.size() || overlap1 * 2 >= insertion.size()) {
                    diffs.insert(diffs.begin() + static_cast<ptrdiff_t>(at),
                                 Diff{Operation::Equal, insertion.substr(0, overlap1)});
                    // The new equality took the place of the insertion, which now sits at at + 1.
                    diffs[at - 1].text = deletion.substr(0, deletion.size() - overlap1);
                    diffs[at + 1].text = insertion.substr(overlap1);
                    ++at;
                }
            } else if (overlap2 * 2 >= deletion.size() || overlap2 * 2 >= insertion.size()) {
                diffs.insert(diffs.begin() + static_cast<ptrdiff_t>(at),
                             Diff{Operation::Equal, deletion.substr(0, overlap2)});
                // Here the insertion has to come first: <del>xxxabc</del><ins>defxxx</ins> gives
                // <ins>def</ins>xxx<del>abc</del>.
                diffs[at - 1] = Diff{Operation::Insert, insertion.substr(0, insertion.size() - overlap2)};
                diffs[at + 1] = Diff{Operation::Delete, deletion.substr(overlap2)};
                ++at;
            }
            // Together with the step below this passes the whole pair, and after a split the extra
            // step above passes the equality too, so the next pair examined starts behind these
            // edits.
            ++at;
        }
        ++at;
    }
}

std::string MarkupTextChanges(const std::string& oldText, const std::string& newText)
{
    return MarkupTextChanges(oldText, newText, DiffMatchPatch::Shared());
}

std::string MarkupTextChanges(const std::string& oldText, const std::string& newText, const DiffMatchPatch& differ)
{
    DiffMatchPatch::Diffs diffs = differ.DiffMain(oldText, newText, true);
    // Has to run before AlignToCharacters, because it moves edit boundaries byte by byte and may
    // place them inside a character.
    differ.CleanupSemantic(diffs);
    std::string out;
    for (const auto& diff : AlignToCharacters(diffs)) {
        switch (diff.operation) {
            case DiffMatchPatch::Operation::Equal:
                out += diff.text;
                break;
            case DiffMatchPatch::Operation::Insert:
                AppendMarked(out, diff.text, "[orvel-insert]", "[/orvel-insert]");
                break;
            case DiffMatchPatch::Operation::Delete:
                AppendMarked(out, diff.text, "[orvel-delete]", "[/orvel-delete]");
                break;
        }
    }
    return out;
}
