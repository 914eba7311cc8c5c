#include "foundation/XmlDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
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
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

void Fail(OVDocumentError& error, int code, std::string message)
{
    error.code = code;
    error.message = std::move(message);
}

const char* const kKnownReferences[] = {"quot;", "amp;", "apos;", "lt;", "gt;", "#"};

bool StartsKnownReference(const std::string& text, size_t amp)
{
    for (const char* reference : kKnownReferences)
        if (text.compare(amp + 1, std::strlen(reference), reference) == 0)
            return true;
    return false;
}

// A numeric character reference at `amp` ("&#65;", "&#x41;") that tinyxml2 would decode to a zero
// byte, which ends the value there, or to no character at all (beyond U+10FFFF, where its
// arithmetic also wraps round to zero). `end` receives the position after the ";".
bool IsBadNumericReference(const std::string& text, size_t amp, size_t& end)
{
    if (text.compare(amp, 2, "&#") != 0)
        return false;
    size_t p = amp + 2;
    const bool hex = p < text.size() && text[p] == 'x';
    if (hex)
        ++p;
    const size_t digits = p;
    uint64_t value = 0;
    for (; p < text.size() && text[p] != ';'; ++p) {
        const char c = text[p];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;  // not a reference tinyxml2 decodes
        value = std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<uint64_t>(digit), uint64_t{1} << 32);
    }
    if (p == digits || p >= text.size())
        return false;
    end = p + 1;
    return value == 0 || value > 0x10FFFF;
}

// A quick look for an "&" that starts no known reference, or a numeric reference to no
// character, anywhere in the text; only then does RepairReferences need to run.
bool NeedsReferenceRepair(const std::string& text)
{
    size_t end = 0;
    for (size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1))
        if (!StartsKnownReference(text, amp) || IsBadNumericReference(text, amp, end))
            return true;
    return false;
}

// Numeric references to no character become "?", as a control character does, so that no value
// is cut short at a decoded zero byte.
//
// Also works around tinyxml2 9.0: StrPair::GetStr does not copy an "&" that starts no known
// reference once earlier text of the same value has shrunk (a decoded reference, a CR LF), so
// later bytes of the value are replaced by stale ones ("&#65;&x" reads as "A#x"). Escaping such an
// "&" beforehand gives what the parser means to do with it: keep it as it stands. The scan follows
// the parser's own division of the text, so CDATA sections (never decoded) stay untouched and
// comments, declarations and other markup, which are dropped, are skipped whole. Remove once
// tinyxml2 is 10 or later.
void RepairReferences(std::string& text)
{
    std::string out;
    size_t copied = 0;
    auto check = [&](size_t amp) {
        size_t end = 0;
        if (IsBadNumericReference(text, amp, end)) {
            out.append(text, copied, amp - copied);
            out += '?';
            copied = end;
            return;
        }
        if (StartsKnownReference(text, amp))
            return;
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
                    if (t == quote)
                        quote = 0;
                    else if (t == '&')
                        check(pos);
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '>') {
                    ++pos;
                    break;
                }
            }
        }
    }
    if (copied == 0)
        return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

// The parser decodes character references after the bytes were checked; what they gave gets the
// same repair (a surrogate or a control character becomes "?").
void RepairDecoded(std::string& value)
{
    if (!IsCleanUtf8(value))
        value = SanitizeUtf8(value);
}

// The element's text: its first child node when that is text (CDATA included), else empty.
const char* FirstText(const tinyxml2::XMLElement& element)
{
    const tinyxml2::XMLNode* first = element.FirstChild();
    if (first == nullptr)
        return nullptr;
    const tinyxml2::XMLText* text = first->ToText();
    return text != nullptr ? text->Value() : nullptr;
}

}  // namespace

// Copies tinyxml2's tree into ours without recursion. tinyxml2 itself refuses documents nested
// deeper than TINYXML2_MAX_ELEMENT_DEPTH, so the depth here is already bounded, but nothing in
// this walk depends on that. On large files allocation is most of the cost, so the nodes come
// from shared blocks and each child and attribute list is allocated once, at its final size.
std::unique_ptr<XmlElement> XmlDocument::ConvertTree(const tinyxml2::XMLElement& sourceRoot)
{
    XmlNode::BlockAllocator allocator;
    auto convertOne = [&allocator](const tinyxml2::XMLElement& source, XmlElement* parent) {
        const char* text = FirstText(source);
        std::unique_ptr<XmlElement> element(new (allocator) XmlElement(source.Name(), text != nullptr ? text : ""));
        element->parent = parent;
        RepairDecoded(element->value);
        const tinyxml2::XMLAttribute* first = source.FirstAttribute();
        if (first != nullptr) {
            size_t attributeCount = 0;
            for (const tinyxml2::XMLAttribute* a = first; a != nullptr; a = a->Next())
                ++attributeCount;
            element->attributes.reserve(attributeCount);
            for (const tinyxml2::XMLAttribute* a = first; a != nullptr; a = a->Next()) {
                element->attributes.emplace_back(new (allocator) XmlAttribute(a->Name(), a->Value()));
                element->attributes.back()->parent = element.get();
                RepairDecoded(element->attributes.back()->value);
            }
        }
        return element;
    };

    // Children are counted before they are converted so that each list is allocated once.
    auto reserveChildren = [](const tinyxml2::XMLElement* firstChild, XmlElement* target) {
        size_t count = 0;
        for (const tinyxml2::XMLElement* child = firstChild; child != nullptr; child = child->NextSiblingElement())
            ++count;
        target->children.reserve(count);
    };

    // Depth first in document order, the order in which tinyxml2 laid out its nodes and text:
    // the walk then reads memory front to back.
    struct Frame {
        const tinyxml2::XMLElement* next;  // the next child to convert
        XmlElement* target;
    };
    std::unique_ptr<XmlElement> root = convertOne(sourceRoot, nullptr);
    std::vector<Frame> stack;
    if (const tinyxml2::XMLElement* first = sourceRoot.FirstChildElement()) {
        reserveChildren(first, root.get());
        stack.push_back({first, root.get()});
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const tinyxml2::XMLElement* source = frame.next;
        if (source == nullptr) {
            stack.pop_back();
            continue;
        }
        frame.next = source->NextSiblingElement();
        XmlElement* target = frame.target;
        target->children.push_back(convertOne(*source, target));
        if (const tinyxml2::XMLElement* first = source->FirstChildElement()) {
            XmlElement* element = target->children.back().get();
            reserveChildren(first, element);
            stack.push_back({first, element});  // invalidates `frame`
        }
    }
    return root;
}

XmlDocument::XmlDocument(std::unique_ptr<XmlElement> root) : root(std::move(root)) {}

XmlDocument::~XmlDocument() = default;

XmlElement* XmlDocument::GetRoot()
{
    return root.get();
}
const XmlElement* XmlDocument::GetRoot() const
{
    return root.get();
}

std::unique_ptr<XmlDocument> XmlDocument::ReadFile(const std::string& path, OVDocumentError& error)
{
    return ReadFile(path, error, kMaxFileBytes);
}

std::unique_ptr<XmlDocument> XmlDocument::ReadFile(const std::string& path, OVDocumentError& error, uint64_t maxBytes)
{
    // Non-blocking, so that a named pipe is refused below instead of waiting for a writer; a
    // regular file ignores the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, kCodeFile, kMessageOpenRead + path);
        return nullptr;
    }
    // Only regular files: a pipe or a device has no end the caller could wait for.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail(error, kCodeFile, kMessageOpenRead + path);
        return nullptr;
    }
    const uint64_t cap = std::min<uint64_t>(maxBytes, kMaxFileBytes);
    if (static_cast<uint64_t>(info.st_size) > cap) {
        ::close(fd);
        Fail(error, kCodeParse, kMessageNotParsed);
        return nullptr;
    }
    // A short read is not an error: whatever arrived is parsed. Reading to the end rather than
    // trusting the size also copes with files that change size; the cap holds while reading.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > cap) {
            ::close(fd);
            Fail(error, kCodeParse, kMessageNotParsed);
            return nullptr;
        }
    }
    ::close(fd);
    return Parse(bytes, error);
}

std::unique_ptr<XmlDocument> XmlDocument::Parse(const std::string& text, OVDocumentError& error)
{
    // Work on the caller's text as long as nothing in it needs changing, which is the usual
    // case; a copy of a large file costs as much as a good part of the parse.
    std::string working;
    const std::string* source = &text;
    if (!IsCleanUtf8(text)) {
        working = SanitizeUtf8(text);
        source = &working;
        if (!IsValidUtf8(working)) {
            Fail(error, kCodeEncoding, kMessageInvalidUtf8);
            return nullptr;
        }
    }
    if (source->compare(0, 5, "<?xml") != 0) {
        Fail(error, kCodeParse, kMessageNoDeclaration);
        return nullptr;
    }
    if (NeedsReferenceRepair(*source)) {
        if (source != &working) {
            working = text;
            source = &working;
        }
        RepairReferences(working);
    }
    tinyxml2::XMLDocument parsed(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError result = parsed.Parse(source->data(), source->size());
    std::string().swap(working);  // the parser keeps its own copy; free ours before the tree grows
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

std::string XmlDocument::ToString() const
{
    std::string out = kDeclaration;
    if (root)
        root->AppendMarkup(out, 0);
    return out;
}

bool XmlDocument::WriteFile(const std::string& path, OVDocumentError& error) const
{
    const AtomicWriteResult result = WriteFileAtomically(path, ToString());
    if (result.Ok())
        return true;
    if (result.stage == AtomicWriteResult::Stage::Open)
        Fail(error, kCodeFile, kMessageOpenWrite + path);
    else
        Fail(error, kCodeFile, kMessageWrite + path + " (" + result.Describe() + ")");
    return false;
}
