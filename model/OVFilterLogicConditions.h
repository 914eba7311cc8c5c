#pragma once

#include <memory>
#include <vector>

#include "model/OVFilterCondition.h"

// Matches every event: the empty filter, and what an unusable line or missing term becomes.
class OVFilterNoOpCondition : public OVFilterCondition {
public:
    std::string ToString(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;
};

class OVFilterNotCondition : public OVFilterCondition {
public:
    // A null child stands for a NoOp.
    explicit OVFilterNotCondition(std::unique_ptr<OVFilterCondition> child);
    ~OVFilterNotCondition() override;

    // Takes the leading "NOT" words: 'NOT NOT A' is the negation of the negation of A, while
    // 'NOT A NOT B' keeps only the negation of B.
    static std::unique_ptr<OVFilterCondition> Parse(FilterTokens& tokens, const OVTimelineLookup* timeline);

    // "NOT " and the child's text, an AND or OR child in parentheses.
    std::string ToString(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;
    const OVFilterCondition& GetChild() const { return *child; }

protected:
    Logic GetLogic() const override { return Logic::kNot; }
    std::span<const std::unique_ptr<OVFilterCondition>> GetOperands() const override { return {&child, 1}; }
    void ReleaseOperands(std::vector<std::unique_ptr<OVFilterCondition>>& into) override;

private:
    std::unique_ptr<OVFilterCondition> child;
};

class OVFilterAndCondition : public OVFilterCondition {
public:
    explicit OVFilterAndCondition(std::vector<std::unique_ptr<OVFilterCondition>> children);
    ~OVFilterAndCondition() override;

    // Terms joined by "AND"; one term is returned itself.
    static std::unique_ptr<OVFilterCondition> Parse(FilterTokens& tokens, const OVTimelineLookup* timeline);

    // The children joined by " AND ", an OR child in parentheses.
    std::string ToString(const OVTimelineLookup* timeline) const override;
    // True when every child is, stopping at the first false; no children: true.
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;
    const std::vector<std::unique_ptr<OVFilterCondition>>& GetChildren() const { return children; }

protected:
    Logic GetLogic() const override { return Logic::kAnd; }
    std::span<const std::unique_ptr<OVFilterCondition>> GetOperands() const override { return children; }
    void ReleaseOperands(std::vector<std::unique_ptr<OVFilterCondition>>& into) override;

private:
    std::vector<std::unique_ptr<OVFilterCondition>> children;
};

class OVFilterOrCondition : public OVFilterCondition {
public:
    explicit OVFilterOrCondition(std::vector<std::unique_ptr<OVFilterCondition>> children);
    ~OVFilterOrCondition() override;

    // And-expressions joined by "OR"; one is returned itself. The whole filter text compiles
    // as one; tokens left after it are ignored.
    static std::unique_ptr<OVFilterCondition> Parse(FilterTokens& tokens, const OVTimelineLookup* timeline);

    std::string ToString(const OVTimelineLookup* timeline) const override;
    // True when a child is, stopping at the first true; no children: false.
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;
    const std::vector<std::unique_ptr<OVFilterCondition>>& GetChildren() const { return children; }

protected:
    Logic GetLogic() const override { return Logic::kOr; }
    std::span<const std::unique_ptr<OVFilterCondition>> GetOperands() const override { return children; }
    void ReleaseOperands(std::vector<std::unique_ptr<OVFilterCondition>>& into) override;

private:
    std::vector<std::unique_ptr<OVFilterCondition>> children;
};
