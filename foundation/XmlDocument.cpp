#include "foundation/XmlDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <tinyxml2.h>

#include "foundation/AtomicFile.h"
#include "foundation/TextUtils.h"

namespace {

constexpr int kCodeParse = 1;
constexpr int kCodeEncoding = 5;
constexpr int kCodeFile = 7;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr const char* kMessageNoDeclaration = "XML Document does not begin with xml declaration";
constexpr const char* kMessageNotParsed = "XML Document could not be parsed correctly";
constexpr const char* kMessageInvalidUtf8 = "XML Document contains invalid UTF8 characters";
constexpr const char* kMessageOpenRead = "Could not open file for reading: ";
constexpr const char* kMessageOpenWrite = "Could not open file for writing: ";
constexpr const char* kMessageWrite = "Could not write file: ";

// No XML file of the program comes near this; a larger file is refused before it is read
// rather than exhausting memory (the parser needs several times the file's size).
constexpr off_t kMaxFileBytes = off_t{1} << 30;

void Fail(OVDocumentError& error, int code, std::string message) {
    error.code = code;
    error.message = std::move(message);
}

// Works around tinyxml2 9.0: StrPair::GetStr does not copy an "&" that starts no known
// reference once earlier text of the same value has shrunk (a decoded reference, a CR LF), so
// later bytes of the value are replaced by stale ones ("&#65;&x" reads as "A#x"). Escaping such an
// "&" beforehand gives what the parser means to do with it: keep it as it stands. The scan follows
// the parser's own division of the text, so CDATA sections (never decoded) stay untouched and
// comments, declarations and other markup, which are dropped, are skipped whole. Remove once
// tinyxml2 is 10 or later.
void EscapeStrayAmpersands(std::string& text) {
    if (text.find('&') == std::string::npos) return;
    static const char* const kReferences[] = {"quot;", "amp;", "apos;", "lt;", "gt;", "#"};
    std::string out;
    size_t copied = 0;
    auto check = [&](size_t amp) {
        for (const char* reference : kReferences)
            if (text.compare(amp + 1, std::strlen(reference), reference) == 0) return;
        out.append(text, copied, amp + 1 - copied);
        out += "amp;";
        copied = amp + 1;
    };
    auto skipPast = [&](size_t from, const char* terminator) {
        const size_t end = text.find(terminator, from);
        return end == std::string::npos ? text.size() : end + std::strlen(terminator);
    };

    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '&') {
            check(pos);
            ++pos;
        } else if (c != '<') {
            ++pos;
        } else if (text.compare(pos, 4, "<!--") == 0) {
            pos = skipPast(pos + 4, "-->");
        } else if (text.compare(pos, 9, "<![CDATA[") == 0) {
            pos = skipPast(pos + 9, "]]>");
        } else if (text.compare(pos, 2, "<?") == 0) {
            pos = skipPast(pos + 2, "?>");
        } else if (text.compare(pos, 2, "<!") == 0) {
            pos = skipPast(pos + 2, ">");
        } else {
            // A start or end tag: attribute values are decoded like text; a ">" inside quotes
            // does not end the tag.
            char quote = 0;
            for (++pos; pos < text.size(); ++pos) {
                const char t = text[pos];
                if (quote != 0) {
                    if (t == quote) quote = 0;
                    else if (t == '&') check(pos);
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '>') {
                    ++pos;
                    break;
                }
            }
        }
    }
    if (copied == 0) return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

// The element's text: its first child node when that is text (CDATA included), else empty.
const char* FirstText(const tinyxml2::XMLElement& element) {
    const tinyxml2::XMLNode* first = element.FirstChild();
    if (first == nullptr) return nullptr;
    const tinyxml2::XMLText* text = first->ToText();
    return text != nullptr ? text->Value() : nullptr;
}

}  // namespace

// Copies tinyxml2's tree into ours without recursion. tinyxml2 itself refuses documents nested
// deeper than TINYXML2_MAX_ELEMENT_DEPTH, so the depth here is already bounded, but nothing in
// this walk depends on that. Children and attributes are counted first so that each list is
// allocated once: on large files the allocations are most of the cost.
std::unique_ptr<XmlElement> XmlDocument::ConvertTree(const tinyxml2::XMLElement& sourceRoot) {
    auto convertOne = [](const tinyxml2::XMLElement& source, XmlElement* parent) {
        const char* text = FirstText(source);
        std::unique_ptr<XmlElement> element(new XmlElement(source.Name(), text ? text : ""));
        element->parent_ = parent;
        size_t attributeCount = 0;
        for (const tinyxml2::XMLAttribute* a = source.FirstAttribute(); a != nullptr; a = a->Next())
            ++attributeCount;
        if (attributeCount > 0) {
            element->attributes_.reserve(attributeCount);
            for (const tinyxml2::XMLAttribute* a = source.FirstAttribute(); a != nullptr; a = a->Next()) {
                element->attributes_.emplace_back(new XmlAttribute(a->Name(), a->Value()));
                element->attributes_.back()->parent_ = element.get();
            }
        }
        return element;
    };

    std::unique_ptr<XmlElement> root = convertOne(sourceRoot, nullptr);
    std::vector<std::pair<const tinyxml2::XMLElement*, XmlElement*>> pending;
    pending.emplace_back(&sourceRoot, root.get());
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        size_t childCount = 0;
        for (const tinyxml2::XMLElement* child = source->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            ++childCount;
        if (childCount == 0) continue;
        target->children_.reserve(childCount);
        for (const tinyxml2::XMLElement* child = source->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            target->children_.push_back(convertOne(*child, target));
            pending.emplace_back(child, target->children_.back().get());
        }
    }
    return root;
}

XmlDocument::XmlDocument(std::unique_ptr<XmlElement> root) : root_(std::move(root)) {}

XmlDocument::~XmlDocument() = default;

XmlElement* XmlDocument::GetRoot() { return root_.get(); }
const XmlElement* XmlDocument::GetRoot() const { return root_.get(); }

std::unique_ptr<XmlDocument> XmlDocument::ReadFile(const std::string& path, OVDocumentError& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, kCodeFile, kMessageOpenRead + path);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        Fail(error, kCodeFile, kMessageOpenRead + path);
        return nullptr;
    }
    if (S_ISREG(info.st_mode) && info.st_size > kMaxFileBytes) {
        ::close(fd);
        Fail(error, kCodeParse, kMessageNotParsed);
        return nullptr;
    }
    // A short read is not an error: whatever arrived is parsed. Reading to the end rather than
    // trusting the size also copes with files that change size or report none.
    std::string bytes;
    if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (static_cast<off_t>(bytes.size()) > kMaxFileBytes) {
            ::close(fd);
            Fail(error, kCodeParse, kMessageNotParsed);
            return nullptr;
        }
    }
    ::close(fd);
    return Parse(bytes, error);
}

std::unique_ptr<XmlDocument> XmlDocument::Parse(const std::string& text, OVDocumentError& error) {
    std::string copy = SanitizeUtf8(text);
    if (!IsValidUtf8(copy)) {
        Fail(error, kCodeEncoding, kMessageInvalidUtf8);
        return nullptr;
    }
    if (copy.compare(0, 5, "<?xml") != 0) {
        Fail(error, kCodeParse, kMessageNoDeclaration);
        return nullptr;
    }
    EscapeStrayAmpersands(copy);
    tinyxml2::XMLDocument parsed(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError result = parsed.Parse(copy.data(), copy.size());
    std::string().swap(copy);  // the parser keeps its own copy; free ours before the tree grows
    if (result != tinyxml2::XML_SUCCESS) {
        Fail(error, kCodeParse, kMessageNotParsed);
        return nullptr;
    }
    const tinyxml2::XMLElement* root = parsed.RootElement();
    if (root == nullptr) {
        Fail(error, kCodeParse, kMessageNotParsed);
        return nullptr;
    }
    return std::make_unique<XmlDocument>(ConvertTree(*root));
}

std::string XmlDocument::ToString() const {
    std::string out = kDeclaration;
    if (root_) root_->AppendMarkup(out, 0);
    return out;
}

bool XmlDocument::WriteFile(const std::string& path, OVDocumentError& error) const {
    const AtomicWriteResult result = WriteFileAtomically(path, ToString());
    if (result.Ok()) return true;
    if (result.stage == AtomicWriteResult::Stage::Open)
        Fail(error, kCodeFile, kMessageOpenWrite + path);
    else
        Fail(error, kCodeFile, kMessageWrite + path + " (" + result.Describe() + ")");
    return false;
}
