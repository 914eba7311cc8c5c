#pragma once

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

class OVEvent;
class OVProperty;
class OVTemplate;
class OVTimelineLookup;

// The token list the compiler consumes from the front.
using FilterTokens = std::deque<std::string>;

// A node of a compiled filter: one question about an event, or NOT, AND and OR over others.
// Nodes keep template objects by Guid and look them up through the timeline at each use, so a
// node outlives edits of the template. The timeline may be null (then no template object is
// found). Trees from a pasted text can be thousands of levels deep, so evaluating, writing and
// destroying the logic nodes walk the tree without recursion.
class OVFilterCondition {
public:
    virtual ~OVFilterCondition();

    virtual std::string GetFieldName(const OVTimelineLookup* timeline) const;
    virtual std::string GetValueText(const OVTimelineLookup* timeline) const;
    // The condition line: escaped field name, ": ", escaped value text.
    virtual std::string ToString(const OVTimelineLookup* timeline) const;
    virtual bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const = 0;

    // A term: "(" with its or-expression, a NOT, or one condition line; a NoOp when no tokens
    // are left or the line yields nothing.
    static std::unique_ptr<OVFilterCondition> ParseTerm(FilterTokens& tokens, const OVTimelineLookup* timeline);
    // One condition line; null when its value cannot be read (a number without digits, a date
    // that does not parse).
    static std::unique_ptr<OVFilterCondition> ParseLine(const std::string& line, const OVTimelineLookup* timeline);
    static std::unique_ptr<OVFilterCondition> CreateForProperty(const std::string& value, const OVProperty& property,
                                                                const OVTimelineLookup* timeline);

protected:
    OVFilterCondition() = default;
    OVFilterCondition(const OVFilterCondition&) = delete;
    OVFilterCondition& operator=(const OVFilterCondition&) = delete;

    static const OVTemplate* TemplateOf(const OVTimelineLookup* timeline);

    // What the walkers need to know of the logic nodes; leaves keep the defaults.
    enum class Logic { kLeaf, kNot, kAnd, kOr };
    virtual Logic GetLogic() const { return Logic::kLeaf; }
    virtual std::span<const std::unique_ptr<OVFilterCondition>> GetOperands() const { return {}; }
    // Moves the operands out, so that a tree is destroyed one node at a time.
    virtual void ReleaseOperands(std::vector<std::unique_ptr<OVFilterCondition>>& /*into*/) {}

    // The walkers behind the logic nodes' operations.
    static bool EvaluateTree(const OVFilterCondition& root, const OVEvent& event, const OVTimelineLookup* timeline);
    static std::string WriteTree(const OVFilterCondition& root, const OVTimelineLookup* timeline);
    static void DestroyOperands(OVFilterCondition& node);
};
