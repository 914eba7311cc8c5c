// Reads arbitrary bytes as an XML document, writes what was read and reads that again. Nothing
// may crash, the written text must always read back, and the second tree must equal the first
// up to the documented differences of writer and reader: bytes the reader replaces, and for an
// element that has children, the line break and tabs the writer puts after its text (with the
// reader's folding of carriage returns and dropping of white-space-only texts). The text of an
// element without children reads back exactly. A child detached from a parsed tree must outlive the tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsXmlSpaceOnly(const std::string& text)
{
    return text.find_first_not_of(" \t\n\r") == std::string::npos;
}

// What a value read once becomes after being written and read again.
// Line breaks fold as the reader folds them: a carriage return alone, or paired with a line feed
// in either order, becomes one line feed.
std::string Reread(const std::string& value)
{
    const std::string sanitized = SanitizeUtf8(value);
    std::string result;
    result.reserve(sanitized.size());
    for (size_t i = 0; i < sanitized.size(); ++i) {
        const char c = sanitized[i];
        if (c == '\r' || c == '\n') {
            const char pair = c == '\r' ? '\n' : '\r';
            if (i + 1 < sanitized.size() && sanitized[i + 1] == pair)
                ++i;
            result += '\n';
        } else {
            result += c;
        }
    }
    return result;
}

void CompareTrees(const XmlElement& first, const XmlElement& second)
{
    std::vector<std::pair<const XmlElement*, const XmlElement*>> pending{{&first, &second}};
    std::vector<size_t> depths{0};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        const size_t depth = depths.back();
        pending.pop_back();
        depths.pop_back();
        Check(a->GetName() == b->GetName());
        const auto& attributesA = a->GetAttributes();
        const auto& attributesB = b->GetAttributes();
        Check(attributesA.size() == attributesB.size());
        for (size_t i = 0; i < attributesA.size(); ++i) {
            Check(attributesA[i]->GetName() == attributesB[i]->GetName());
            Check(Reread(attributesA[i]->GetValue()) == attributesB[i]->GetValue());
        }
        // The writer's line break goes through the same carriage-return folding as the text: a
        // text ending in a carriage return joins it into one line feed.
        if (a->GetChildren().empty()) {
            Check(SanitizeUtf8(a->GetText()) == b->GetText());
        } else {
            const std::string written = a->GetText() + "\n" + std::string(depth + 1, '\t');
            std::string expected = Reread(written);
            if (IsXmlSpaceOnly(expected))
                expected.clear();
            Check(expected == b->GetText());
        }
        const auto& childrenA = a->GetChildren();
        const auto& childrenB = b->GetChildren();
        Check(childrenA.size() == childrenB.size());
        for (size_t i = 0; i < childrenA.size(); ++i) {
            pending.emplace_back(childrenA[i].get(), childrenB[i].get());
            depths.push_back(depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    OVDocumentError error;

    // Any bytes as a value: what the writer writes reads back, as the file can hold it.
    {
        auto built = XmlElement::Create("Root");
        built->AddChild("Text", text)->AddAttribute("a", text);
        const std::string markup = XmlDocument(std::move(built)).ToString();
        OVDocumentError builtError;
        std::unique_ptr<XmlDocument> read = XmlDocument::Parse(markup, builtError);
        Check(read != nullptr);
        Check(read->GetRoot()->FindChild("Text")->GetText() == ToXmlText(text));
    }

    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
    if (!document) {
        Check(error.code == 1 || error.code == 5);
        Check(!error.message.empty());
        return 0;
    }
    Check(error.code == 0);

    const XmlElement* root = document->GetRoot();
    // The typed getters must cope with any text.
    (void)root->GetInt64();
    (void)root->GetBool();
    (void)root->GetColor().GetNearestPaletteName();

    const std::string written = document->ToString();
    OVDocumentError again;
    std::unique_ptr<XmlDocument> reread = XmlDocument::Parse(written, again);
    Check(reread != nullptr);
    CompareTrees(*root, *reread->GetRoot());

    // A node taken out of a parsed tree lives on after its document, in its shared storage.
    XmlElement* rereadRoot = reread->GetRoot();
    if (!rereadRoot->GetChildren().empty()) {
        XmlElement* first = rereadRoot->GetChildren().front().get();
        const std::string markup = first->ToString(1);
        std::unique_ptr<XmlElement> detached = rereadRoot->RemoveChild(first);
        reread.reset();
        Check(detached->GetParent() == nullptr);
        Check(detached->ToString(1) == markup);
    }
    return 0;
}
