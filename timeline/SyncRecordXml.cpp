/*
 * Copies XML elements so that sync records can carry children they do not know from reading to
 * writing. `CopyOthers` picks out the unknown children, `AppendCopies` puts them back into an
 * element, and both rely on `CopyElement` for whole subtrees. `EventGuid` reduces an id text to a
 * full id or the null one.
 */
#include "timeline/SyncRecordXml.h"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/Guid.h"
#include "foundation/XmlElement.h"

namespace SyncRecordXml {

namespace {

std::string LeafText(const XmlElement& element)
{
    return element.GetChildren().empty() ? element.GetText() : std::string();
}

}  // namespace

std::unique_ptr<XmlElement> CopyElement(const XmlElement& source)
{
    std::unique_ptr<XmlElement> root = XmlElement::Create(source.GetName(), LeafText(source));
    // Each pair is a source element and its copy, still without attributes and children. The last
    // pair is taken first, but sibling order holds because all children of an element are added in
    // one pass before any of them is filled.
    std::vector<std::pair<const XmlElement*, XmlElement*>> pending{{&source, root.get()}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& attribute : from->GetAttributes()) {
            to->AddAttribute(attribute->GetName(), attribute->GetValue());
        }
        for (const auto& child : from->GetChildren()) {
            XmlElement* made = to->AddChild(XmlElement::Create(child->GetName(), LeafText(*child)));
            pending.emplace_back(child.get(), made);
        }
    }
    return root;
}

std::vector<std::unique_ptr<XmlElement>> CopyOthers(const XmlElement& element,
                                                    std::initializer_list<std::string_view> known)
{
    std::vector<std::unique_ptr<XmlElement>> kept;
    for (const auto& child : element.GetChildren()) {
        const std::string& name = child->GetName();
        // Compared by content: with children a, b, c and `known` holding b, copies of a and c are
        // kept.
        if (std::find(known.begin(), known.end(), std::string_view(name)) == known.end()) {
            kept.push_back(CopyElement(*child));
        }
    }
    return kept;
}

Guid EventGuid(std::string_view text)
{
    Guid id(text);
    return id.Size() == 16 ? id : Guid();
}

void AppendCopies(XmlElement& element, const std::vector<std::unique_ptr<XmlElement>>& kept)
{
    for (const auto& child : kept) {
        // Copied again rather than moved, so `kept` can serve the next save too.
        element.AddChild(CopyElement(*child));
    }
}

}  // namespace SyncRecordXml
