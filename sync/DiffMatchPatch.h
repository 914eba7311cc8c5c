#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What changed between two texts, for marking the changed passages of a synchronised text: the
// difference part of the published diff-match-patch method (Myers' O(ND) bisection with its
// speed-ups: common affixes, half match, line mode, a time limit, and the merge and semantic
// clean-ups). Texts are UTF-8 and compared byte by byte.
class DiffMatchPatch {
public:
    enum class Operation { Delete = 0, Insert = 1, Equal = 2 };

    template <typename Text>
    struct BasicDiff {
        Operation operation;
        Text text;
        bool operator==(const BasicDiff& other) const = default;
    };
    // Concatenating the Equal and Delete texts gives the old text, the Equal and Insert texts the
    // new one.
    using Diff = BasicDiff<std::string>;
    using Diffs = std::vector<Diff>;

    // Milliseconds of a clock that never goes back.
    using Clock = std::function<int64_t()>;

    // Seconds one diff may take before the bisection gives up and reports a whole replacement.
    static constexpr float kDiffTimeout = 1.0f;

    // The deadline is read from `clock` (tests set their own); by default the monotonic clock.
    explicit DiffMatchPatch(Clock clock = Clock());

    // The one instance the program uses.
    static const DiffMatchPatch& Shared();

    // Line mode, allowed by `checkLines`, diffs long texts line by line first.
    Diffs DiffMain(const std::string& oldText, const std::string& newText, bool checkLines) const;
    // Turns small equalities between edits into edits and moves edits to word and line
    // boundaries, so the result reads as a person would describe the change.
    void CleanupSemantic(Diffs& diffs) const;
    // Merges neighbours of one kind and moves shared affixes of edits into equalities.
    void CleanupMerge(Diffs& diffs) const;

    int64_t Now() const { return clock(); }

private:
    Clock clock;
};

// The new text with every inserted and deleted passage marked, each line of a passage in its own
// pair of markers: "[orvel-insert]" ... "[/orvel-insert]", "[orvel-delete]" ... "[/orvel-delete]".
// Line breaks inside a passage are kept between the pairs but not marked. Passages start and end
// on whole UTF-8 characters, so a marker never splits one.
std::string MarkupTextChanges(const std::string& oldText, const std::string& newText);
std::string MarkupTextChanges(const std::string& oldText, const std::string& newText, const DiffMatchPatch& differ);
