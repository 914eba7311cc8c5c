/*
 * Compiles the filter language into a tree of conditions, evaluates that tree for an event and
 * writes it back as text. The AND, OR and NOT nodes hand their parsing to one compiler and their
 * evaluation, writing and destruction to shared walkers in the base class, which call the leaves
 * for the actual tests and text. Compiler and walkers keep explicit stacks instead of recursing,
 * so nesting depth is not bound by the call stack. A new kind of logic node has to fit the
 * walkers' view of a node: its logic, its operands and a way to release them.
 */
#include "model/OVFilterCondition.h"

#include <utility>
#include <vector>

#include "foundation/Regex.h"
#include "foundation/TextUtils.h"
#include "model/OVFilterLogicConditions.h"
#include "model/OVFilterValueConditions.h"
#include "model/OVTimelineLookup.h"
#include "template/OVEntityType.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"

namespace {

const Regex& LinePattern()
{
    // Compiled once and shared by every call. The key runs to the first colon and needs at least
    // one character: "Title: a:b" gives "Title" and "a:b", while ":red" does not match at all.
    static const Regex pattern("^([^:]+):\\s*(.*)");
    return pattern;
}

std::unique_ptr<OVFilterCondition> MatchAll()
{
    // Stands in wherever a condition is missing or cannot be made, so that an incomplete filter
    // hides nothing on that account.
    return std::make_unique<OVFilterNoOpCondition>();
}

std::unique_ptr<OVFilterCondition> TitleSearch(const std::string& text)
{
    // The empty id takes the place of a property id and makes the text condition look at the
    // title.
    return std::make_unique<OVFilterTextCondition>(Guid(), text);
}

std::unique_ptr<OVFilterCondition> EntityCondition(const std::string& value, const Guid& roleId, const Guid& typeId,
                                                   const OVTimelineLookup* timeline)
{
    // An empty role or type id means that the line named none; the callers fill in at most one of
    // the two.
    return OVFilterEntityCondition::Create(value, roleId, typeId, timeline);
}

// The compiler of the filter language: precedence OR, then AND, then NOT and parentheses. It
// keeps its pending expressions on a stack of its own, as a pasted text may nest parentheses and
// NOT words tens of thousands deep.
class OVFilterCompiler {
public:
    enum class Start { kOr, kAnd, kTerm, kNot };

    // Alternates between reading a term and handing the finished value to the top of the stack.
    // For 'Tag: a OR Tag: b AND Tag: c' the stack starts as OR, AND. The AND gets a, sees no "AND"
    // and closes to plain a; the OR takes it, consumes "OR" and opens a new AND, which collects b
    // and c and closes to a node. The OR then holds a and (b AND c), closes, and the empty stack
    // ends the work.
    static std::unique_ptr<OVFilterCondition> Compile(FilterTokens& tokens, const OVTimelineLookup* timeline,
                                                      Start start)
    {
        std::vector<Pending> stack;
        std::unique_ptr<OVFilterCondition> value;
        bool needTerm = true;
        switch (start) {
            case Start::kOr:
                // The OR lies below and the AND on top, so an AND is complete before the OR sees
                // it; this order is what makes AND bind tighter.
                stack.push_back({Kind::kOr, {}, nullptr});
                stack.push_back({Kind::kAnd, {}, nullptr});
                break;
            case Start::kAnd:
                stack.push_back({Kind::kAnd, {}, nullptr});
                break;
            case Start::kTerm:
                // With nothing on the stack, the first complete term is returned at once and the
                // tokens after it stay for the caller.
                break;
            case Start::kNot:
                stack.push_back({Kind::kNot, {}, nullptr});
                if (Next(tokens, "NOT")) {
                    tokens.pop_front();
                } else {
                    // Called where no "NOT" stands: the result is a NOT over match-all, which
                    // matches nothing, and no token is consumed.
                    needTerm = false;
                    value = NotOf(nullptr);
                    stack.pop_back();
                }
                break;
        }
        for (;;) {
            if (needTerm) {
                if (tokens.empty()) {
                    // An empty text matches everything. An operator at the end gets match-all as
                    // its operand, so 'Tag: a AND' means the same as 'Tag: a', while 'Tag: a OR'
                    // lets every event through.
                    value = MatchAll();
                } else if (tokens.front() == "(") {
                    tokens.pop_front();
                    // The group gets an OR and an AND of its own, so its operators do not mix with
                    // those outside. The entry below them waits for the closing token.
                    stack.push_back({Kind::kParen, {}, nullptr});
                    stack.push_back({Kind::kOr, {}, nullptr});
                    stack.push_back({Kind::kAnd, {}, nullptr});
                    continue;
                } else if (tokens.front() == "NOT") {
                    tokens.pop_front();
                    stack.push_back({Kind::kNot, {}, nullptr});
                    continue;
                } else {
                    // Any other token is a line, also a stray ")", "AND" or "OR".
                    const std::string line = std::move(tokens.front());
                    tokens.pop_front();
                    value = OVFilterCondition::ParseLine(line, timeline);
                    // Some factories may return null, for instance for a value they cannot use.
                    // The walkers follow operands without a null check, so none may enter the
                    // tree.
                    if (!value) {
                        value = MatchAll();
                    }
                }
                needTerm = false;
            }
            // Hand the finished value to the expression waiting for it.
            if (stack.empty()) {
                return value;
            }
            Pending& top = stack.back();
            switch (top.kind) {
                case Kind::kAnd:
                    top.operands.push_back(std::move(value));
                    if (Next(tokens, "AND")) {
                        tokens.pop_front();
                        needTerm = true;
                    } else {
                        // The operands live in the stack entry, so they are moved out before the
                        // entry is popped.
                        value = Close<OVFilterAndCondition>(top.operands);
                        stack.pop_back();
                    }
                    break;
                case Kind::kOr:
                    top.operands.push_back(std::move(value));
                    if (Next(tokens, "OR")) {
                        tokens.pop_front();
                        // Each operand of an OR is a whole AND chain. The push may move the stack,
                        // so the reference to the top entry must not be used after it.
                        stack.push_back({Kind::kAnd, {}, nullptr});
                        needTerm = true;
                    } else {
                        value = Close<OVFilterOrCondition>(top.operands);
                        stack.pop_back();
                    }
                    break;
                case Kind::kParen:
                    // Drops what stands where the ")" belongs; a group open at the end of the text
                    // closes there.
                    if (!tokens.empty()) {
                        tokens.pop_front();
                    }
                    // The value passes through unchanged: a group shapes the tree but makes no
                    // node of its own.
                    stack.pop_back();
                    break;
                case Kind::kNot:
                    top.child = std::move(value);
                    // A "NOT" straight after the operand starts the operand over, and the new one
                    // replaces the old: 'NOT Tag: a NOT Tag: b' keeps only b, negated. In 'NOT NOT
                    // Tag: a' the second word is met as a term instead and gets its own entry, so
                    // a is negated twice.
                    if (Next(tokens, "NOT")) {
                        tokens.pop_front();
                        needTerm = true;
                    } else {
                        value = NotOf(std::move(top.child));
                        stack.pop_back();
                    }
                    break;
            }
        }
    }

private:
    enum class Kind { kOr, kAnd, kParen, kNot };
    // An expression still waiting for a part. AND and OR collect operands, NOT uses the child, and
    // a parenthesis needs neither.
    struct Pending {
        Kind kind;
        std::vector<std::unique_ptr<OVFilterCondition>> operands;
        std::unique_ptr<OVFilterCondition> child;
    };

    // The comparison is exact, so operators count only in capitals.
    static bool Next(const FilterTokens& tokens, const char* word) { return !tokens.empty() && tokens.front() == word; }

    static std::unique_ptr<OVFilterCondition> NotOf(std::unique_ptr<OVFilterCondition> child)
    {
        return std::make_unique<OVFilterNotCondition>(std::move(child));
    }

    template <class Node>
    static std::unique_ptr<OVFilterCondition> Close(std::vector<std::unique_ptr<OVFilterCondition>>& operands)
    {
        // A single operand goes up as it is, so 'Tag: a' compiles to the bare tag condition and an
        // AND or OR node made here has at least two operands. The list is never empty, as each
        // caller has just added to it.
        if (operands.size() == 1) {
            return std::move(operands.front());
        }
        return std::make_unique<Node>(std::move(operands));
    }
};

}  // namespace

// ---- the base ----

OVFilterCondition::~OVFilterCondition() = default;

std::string OVFilterCondition::GetFieldName(const OVTimelineLookup* /*timeline*/) const
{
    return std::string();
}

std::string OVFilterCondition::GetValueText(const OVTimelineLookup* /*timeline*/) const
{
    return std::string();
}

std::string OVFilterCondition::ToString(const OVTimelineLookup* timeline) const
{
    // The counterpart of ParseLine, which splits at the first colon and undoes the escaping.
    // Leaves supply the two parts by overriding the getters above.
    return EscapeParentheses(GetFieldName(timeline)) + ": " + EscapeParentheses(GetValueText(timeline));
}

const OVTemplate* OVFilterCondition::TemplateOf(const OVTimelineLookup* timeline)
{
    return timeline ? timeline->GetMetaTemplate() : nullptr;
}

std::unique_ptr<OVFilterCondition> OVFilterCondition::ParseTerm(FilterTokens& tokens, const OVTimelineLookup* timeline)
{
    return OVFilterCompiler::Compile(tokens, timeline, OVFilterCompiler::Start::kTerm);
}

// Turns one line into a leaf. The fixed keys are tried first, then roles and types, properties and
// range properties of the template, so a template name equal to a fixed key is not reached. Names
// are compared without regard to case, and the first hit wins.
std::unique_ptr<OVFilterCondition> OVFilterCondition::ParseLine(const std::string& line,
                                                                const OVTimelineLookup* timeline)
{
    Regex::Match match;
    if (!LinePattern().Search(line, match)) {
        return TitleSearch(line);
    }
    // The key keeps its spaces: 'Tag :x' has the key 'Tag '.
    const std::string key = UnescapeParentheses(std::string(Regex::GroupText(line, match, 1)));
    const std::string value = UnescapeParentheses(std::string(Regex::GroupText(line, match, 2)));
    if (EqualsIgnoreCase(key, "Tag")) {
        return std::make_unique<OVFilterTagCondition>(value);
    }
    if (EqualsIgnoreCase(key, "Title")) {
        return TitleSearch(value);
    }
    if (EqualsIgnoreCase(key, "Color")) {
        return std::make_unique<OVFilterColorCondition>(value);
    }
    if (EqualsIgnoreCase(key, "Entity")) {
        return EntityCondition(value, Guid(), Guid(), timeline);
    }
    // "NoOp" is what the match-all condition writes for itself, so its text comes back as the same
    // condition.
    if (EqualsIgnoreCase(key, "Parent") || EqualsIgnoreCase(key, "NoOp")) {
        return MatchAll();
    }
    const OVTemplate* metaTemplate = TemplateOf(timeline);
    // Without a template no other key can be resolved, so the whole line, key included, is
    // searched for in the title.
    if (!metaTemplate) {
        return TitleSearch(line);
    }
    for (const auto& [typeId, type] : metaTemplate->GetTypes()) {
        // The roles of a type are tried before its own name, and both before the next type. A role
        // of an earlier type therefore wins over a later type of the same name.
        for (const auto& [roleId, role] : type->GetRoles()) {
            if (EqualsIgnoreCase(key, role->GetName())) {
                return EntityCondition(value, roleId, Guid(), timeline);
            }
        }
        if (EqualsIgnoreCase(key, type->GetName())) {
            return EntityCondition(value, Guid(), typeId, timeline);
        }
    }
    for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
        if (EqualsIgnoreCase(key, property->GetName())) {
            return CreateForProperty(value, *property, timeline);
        }
    }
    for (const auto& [rangePropertyId, rangeProperty] : metaTemplate->GetRangeProperties()) {
        if (EqualsIgnoreCase(key, rangeProperty->GetName())) {
            std::unique_ptr<OVFilterCondition> date = OVFilterDateCondition::Create(value, rangePropertyId, timeline);
            // A value that gives no date condition lets every event through instead of hiding them
            // all.
            return date ? std::move(date) : MatchAll();
        }
        // Tested inside the loop because a duration needs a range property to measure. It is bound
        // to the first one, unless that one is itself named "Duration" and was taken as a date
        // above. A template without range properties leaves the key unknown.
        if (EqualsIgnoreCase(key, "Duration")) {
            std::unique_ptr<OVFilterCondition> duration =
                OVFilterDurationCondition::Create(value, rangePropertyId, timeline);
            return duration ? std::move(duration) : MatchAll();
        }
    }
    // An unknown key is probably no key at all: a title such as "Part 2: Rome" is searched for as
    // a whole.
    return TitleSearch(line);
}

std::unique_ptr<OVFilterCondition> OVFilterCondition::CreateForProperty(const std::string& value,
                                                                        const OVProperty& property,
                                                                        const OVTimelineLookup* /*timeline*/)
{
    switch (property.GetType().code) {
        case OVPropertyType::kBoolean:
            return std::make_unique<OVFilterBooleanCondition>(value, property.GetId());
        case OVPropertyType::kMultiText:
        case OVPropertyType::kRichText:
        case OVPropertyType::kText:
            return std::make_unique<OVFilterTextCondition>(property.GetId(), value);
        case OVPropertyType::kList:
            return std::make_unique<OVFilterListCondition>(property.GetId(), value);
        case OVPropertyType::kNumber:
        case OVPropertyType::kDecimal:
        case OVPropertyType::kPercentage:
        case OVPropertyType::kCurrency:
            return OVFilterNumberCondition::Create(value, property.GetId());
        default:
            // Property types without a condition of their own do not restrict the filter.
            return MatchAll();
    }
}

// ---- walkers ----

bool OVFilterCondition::EvaluateTree(const OVFilterCondition& root, const OVEvent& event,
                                     const OVTimelineLookup* timeline)
{
    // A logic node whose operands are being evaluated; next is the index of the operand now in
    // work. The span looks into the node itself, so the tree must not change during the walk.
    struct Frame {
        Logic logic = Logic::kLeaf;
        std::span<const std::unique_ptr<OVFilterCondition>> operands;
        size_t next = 0;
    };
    // The view asks for every event, often through every descendant: usual trees fit the frames
    // kept here, and only deeper ones take the heap.
    constexpr size_t kInline = 32;
    Frame near[kInline];
    std::vector<Frame> far;
    size_t depth = 0;
    // Depths 1 to 32 lie in the array and deeper ones in the vector: depth 33 is far[0]. All three
    // helpers must agree on this border.
    auto top = [&]() -> Frame& { return depth <= kInline ? near[depth - 1] : far[depth - 1 - kInline]; };
    auto push = [&](const Frame& frame) {
        if (depth < kInline) {
            near[depth] = frame;
        } else {
            far.push_back(frame);
        }
        ++depth;
    };
    auto pop = [&] {
        if (depth > kInline) {
            far.pop_back();
        }
        --depth;
    };
    const OVFilterCondition* node = &root;
    for (;;) {
        bool result = false;
        const Logic logic = node->GetLogic();
        const auto operands = node->GetOperands();
        if (logic == Logic::kLeaf) {
            // Only leaves are asked directly. Evaluate of a logic node would start another walk
            // and bring the recursion back.
            result = node->Evaluate(event, timeline);
        } else if (operands.empty()) {
            // A logic node without operands takes the neutral value: true for AND, false for OR,
            // and false for NOT as well.
            result = logic == Logic::kAnd;
        } else {
            push({logic, operands, 0});
            node = operands.front().get();
            continue;
        }
        // Hand the result up until a frame needs another operand.
        node = nullptr;
        while (depth > 0 && !node) {
            Frame& frame = top();
            if (frame.logic == Logic::kNot) {
                result = !result;
                pop();
                continue;
            }
            // A false operand settles an AND and a true one an OR, and the rest are skipped. If
            // none settles it, the last result is already that of the node. With a true, b false
            // and c true, 'a AND (b OR c)' goes on from a to b, then to c, whose true closes the
            // OR and then the AND.
            const bool decided = frame.logic == Logic::kAnd ? !result : result;
            if (decided || ++frame.next == frame.operands.size()) {
                pop();
                continue;
            }
            node = frame.operands[frame.next].get();
        }
        if (!node) {
            return result;
        }
    }
}

std::string OVFilterCondition::WriteTree(const OVFilterCondition& root, const OVTimelineLookup* timeline)
{
    // An OR inside an AND, and an AND or OR under a NOT, are written in parentheses: without them
    // '(Tag: a OR Tag: b) AND Tag: c' came back as 'Tag: a OR Tag: b AND Tag: c', which means
    // something else.
    auto needsParentheses = [](Logic parent, Logic child) {
        // An AND inside an OR needs none, as AND binds tighter anyway. An AND directly inside an
        // AND loses its grouping, which changes the shape of the tree but not its meaning.
        return (parent == Logic::kAnd && child == Logic::kOr) ||
               (parent == Logic::kNot && (child == Logic::kAnd || child == Logic::kOr));
    };
    struct Frame {
        Logic logic;
        std::span<const std::unique_ptr<OVFilterCondition>> operands;
        size_t next;
        // Remembers the opening parenthesis until the last operand is written, when the closing
        // one is due.
        bool wrapped;
    };
    std::string out;
    std::vector<Frame> stack;
    const OVFilterCondition* node = &root;
    bool wrapped = false;
    for (;;) {
        if (wrapped) {
            out += '(';
        }
        const Logic logic = node->GetLogic();
        const auto operands = node->GetOperands();
        if (logic != Logic::kLeaf && !operands.empty()) {
            if (logic == Logic::kNot) {
                out += "NOT ";
            }
            // For (a OR b) AND c the AND is pushed unwrapped and the OR wrapped. The OR's frame
            // writes its ")" after b, and only then does the AND's frame add " AND " and c.
            stack.push_back({logic, operands, 0, wrapped});
            node = operands.front().get();
            wrapped = needsParentheses(logic, node->GetLogic());
            continue;
        }
        if (logic == Logic::kLeaf) {
            out += node->ToString(timeline);
        }
        if (wrapped) {
            out += ')';
        }
        node = nullptr;
        while (!stack.empty() && !node) {
            Frame& frame = stack.back();
            // A NOT has a single operand, so its frame always ends here and the choice between "
            // AND " and " OR " concerns only those two.
            if (++frame.next < frame.operands.size()) {
                out += frame.logic == Logic::kAnd ? " AND " : " OR ";
                node = frame.operands[frame.next].get();
                wrapped = needsParentheses(frame.logic, node->GetLogic());
                break;
            }
            if (frame.wrapped) {
                out += ')';
            }
            stack.pop_back();
        }
        if (!node) {
            return out;
        }
    }
}

// Takes a subtree apart in a loop. Left to the nested unique_ptr members, each destructor would
// call the next, and thousands of nested NOT words could exhaust the call stack. Here every node
// has lost its operands before it is freed, so its own destructor finds nothing more to descend
// into.
void OVFilterCondition::DestroyOperands(OVFilterCondition& node)
{
    std::vector<std::unique_ptr<OVFilterCondition>> pending;
    node.ReleaseOperands(pending);
    while (!pending.empty()) {
        std::unique_ptr<OVFilterCondition> next = std::move(pending.back());
        pending.pop_back();
        if (next) {
            next->ReleaseOperands(pending);
        }
    }
}

// ---- logic nodes ----

std::string OVFilterNoOpCondition::ToString(const OVTimelineLookup* /*timeline*/) const
{
    // Must stay a line that ParseLine turns back into match-all.
    return "NoOp: NoOp";
}

bool OVFilterNoOpCondition::Evaluate(const OVEvent& /*event*/, const OVTimelineLookup* /*timeline*/) const
{
    return true;
}

OVFilterNotCondition::OVFilterNotCondition(std::unique_ptr<OVFilterCondition> child)
    : child(child ? std::move(child) : std::make_unique<OVFilterNoOpCondition>())
{
}

OVFilterNotCondition::~OVFilterNotCondition()
{
    // Has to be called in each logic node's own destructor. In the base destructor the operands
    // would already be destroyed, and the virtual ReleaseOperands would no longer reach this
    // class.
    DestroyOperands(*this);
}

std::unique_ptr<OVFilterCondition> OVFilterNotCondition::Parse(FilterTokens& tokens, const OVTimelineLookup* timeline)
{
    return OVFilterCompiler::Compile(tokens, timeline, OVFilterCompiler::Start::kNot);
}

std::string OVFilterNotCondition::ToString(const OVTimelineLookup* timeline) const
{
    return WriteTree(*this, timeline);
}

bool OVFilterNotCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    return EvaluateTree(*this, event, timeline);
}

void OVFilterNotCondition::ReleaseOperands(std::vector<std::unique_ptr<OVFilterCondition>>& into)
{
    // Moving the child out leaves null, so a second release adds nothing.
    if (child) {
        into.push_back(std::move(child));
    }
}

// Takes the operands as they come. None may be null, because the walkers use them unchecked.
OVFilterAndCondition::OVFilterAndCondition(std::vector<std::unique_ptr<OVFilterCondition>> children)
    : children(std::move(children))
{
}

OVFilterAndCondition::~OVFilterAndCondition()
{
    DestroyOperands(*this);
}

std::unique_ptr<OVFilterCondition> OVFilterAndCondition::Parse(FilterTokens& tokens, const OVTimelineLookup* timeline)
{
    // Stops in front of the first token that is not "AND" after an operand, so an "OR" stays in
    // the queue for the caller.
    return OVFilterCompiler::Compile(tokens, timeline, OVFilterCompiler::Start::kAnd);
}

std::string OVFilterAndCondition::ToString(const OVTimelineLookup* timeline) const
{
    return WriteTree(*this, timeline);
}

bool OVFilterAndCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    // Enters the walker with this node as its root. An AND deeper in the tree is handled there
    // through its operands, not through this method.
    return EvaluateTree(*this, event, timeline);
}

void OVFilterAndCondition::ReleaseOperands(std::vector<std::unique_ptr<OVFilterCondition>>& into)
{
    for (auto& operand : children) {
        into.push_back(std::move(operand));
    }
    // The moved-from entries are null pointers; clearing them keeps the list free of nulls and
    // makes a later release, such as the one in the destructor, do nothing.
    children.clear();
}

OVFilterOrCondition::OVFilterOrCondition(std::vector<std::unique_ptr<OVFilterCondition>> children)
    : children(std::move(children))
{
}

OVFilterOrCondition::~OVFilterOrCondition()
{
    DestroyOperands(*this);
}

std::unique_ptr<OVFilterCondition> OVFilterOrCondition::Parse(FilterTokens& tokens, const OVTimelineLookup* timeline)
{
    // The entry point for a whole filter text, as OR is the outermost level. Despite the class it
    // is called on, the result may be any condition: a single line comes back as its leaf.
    return OVFilterCompiler::Compile(tokens, timeline, OVFilterCompiler::Start::kOr);
}

std::string OVFilterOrCondition::ToString(const OVTimelineLookup* timeline) const
{
    // As the root, this node gets no parentheses around it; they appear only where a parent
    // operator requires them.
    return WriteTree(*this, timeline);
}

bool OVFilterOrCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    return EvaluateTree(*this, event, timeline);
}

void OVFilterOrCondition::ReleaseOperands(std::vector<std::unique_ptr<OVFilterCondition>>& into)
{
    for (auto& operand : children) {
        into.push_back(std::move(operand));
    }
    children.clear();
}
