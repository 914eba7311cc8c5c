#include "foundation/XmlElement.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"

namespace {

// XML 1.0 cannot hold a zero byte or most control bytes, and a file holding one no longer
// parses; the reader would make "?" of them (and of damaged UTF-8) anyway, so they are written
// as "?". Returns the value itself when it needs nothing, the usual case, which costs no copy.
const std::string& Writable(const std::string& value, std::string& scratch)
{
    if (IsCleanUtf8(value))
        return value;
    scratch = ToXmlText(value);
    return scratch;
}

// Appends a writable value: verbatim when raw or when there is nothing to escape (the common
// case, which then costs no copy).
void AppendWritable(std::string& out, const std::string& value, bool raw)
{
    if (raw || value.find_first_of("&<>\"") == std::string::npos)
        out += value;
    else
        out += XmlEscape(value);
}

void AppendEscaped(std::string& out, const std::string& value, bool raw)
{
    std::string scratch;
    AppendWritable(out, Writable(value, scratch), raw);
}

// Appends an element's text. The reader drops a text of white space only and reads CR as LF
// (the XML rules for line ends), so such texts are written as character references; every other
// text keeps its bytes, so files without them do not change.
void AppendText(std::string& out, const std::string& original, bool raw)
{
    std::string scratch;
    const std::string& value = Writable(original, scratch);
    if (raw) {
        out += value;
        return;
    }
    const bool spaceOnly = !value.empty() && value.find_first_not_of(" \t\n\r") == std::string::npos;
    if (spaceOnly) {
        for (char c : value) {
            out += "&#";
            out += std::to_string(static_cast<int>(c));
            out += ';';
        }
        return;
    }
    if (value.find('\r') == std::string::npos) {
        AppendWritable(out, value, false);
        return;
    }
    std::string escaped = value.find_first_of("&<>\"") == std::string::npos ? value : XmlEscape(value);
    ReplaceAll(escaped, "\r", "&#13;");
    out += escaped;
}

// "%f" without the locale: six digits after a "." even under a comma-decimal locale.
std::string FormatFixed6(double value)
{
    char buffer[400];  // the longest double in fixed notation is 309 digits + sign + 7
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return std::string();
    return std::string(buffer, ptr);
}

std::string FormatInt64(int64_t value)
{
    char buffer[24];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, ptr);
}

}  // namespace

XmlElement::XmlElement(std::string name, std::string text) : XmlNode(std::move(name), std::move(text)) {}

XmlElement::XmlElement(const char* name, const char* text) : XmlNode(name, text) {}

XmlElement::~XmlElement()
{
    // Flatten the subtree into a work list so that each element is destroyed childless; a
    // recursive destruction would overflow the stack on a deep enough tree.
    std::vector<std::unique_ptr<XmlElement>> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        std::unique_ptr<XmlElement> element = std::move(pending.back());
        pending.pop_back();
        for (auto& child : element->children)
            pending.push_back(std::move(child));
        element->children.clear();
    }
    attributes.clear();
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name)
{
    return std::unique_ptr<XmlElement>(new XmlElement(name, std::string()));
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, const std::string& text)
{
    return std::unique_ptr<XmlElement>(new XmlElement(name, text));
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, const char* text)
{
    return Create(name, std::string(text ? text : ""));
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, const Guid& value)
{
    return Create(name, value.ToString());
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, const FLLibrary::FLData& value)
{
    return Create(name, value.GetValue());
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, int32_t value)
{
    return Create(name, FormatInt64(value));
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, int64_t value)
{
    return Create(name, FormatInt64(value));
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, float value)
{
    return Create(name, FormatFixed6(static_cast<double>(value)));
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, double value)
{
    return Create(name, FormatFixed6(value));
}

std::unique_ptr<XmlElement> XmlElement::Create(const std::string& name, bool value)
{
    return Create(name, std::string(value ? "1" : "0"));
}

std::string XmlElement::ToString(int depth) const
{
    std::string out;
    AppendMarkup(out, depth);
    return out;
}

void XmlElement::AppendMarkup(std::string& out, int depth) const
{
    // An explicit stack, not recursion: a tree built in memory may be arbitrarily deep.
    struct Frame {
        const XmlElement* element;
        size_t nextChild;
        size_t depth;
    };
    auto open = [&out](const XmlElement& e, size_t d) {
        out.append(d, '\t');
        out += '<';
        out += e.name;
        for (const auto& attribute : e.attributes) {
            out += ' ';
            out += attribute->name;
            out += "=\"";
            AppendEscaped(out, attribute->value, attribute->raw);
            out += '"';
        }
        out += '>';
        // Text beside child elements (never written by the program's own writers) keeps the
        // plain form: the indentation after it would join a protected text.
        if (e.children.empty())
            AppendText(out, e.value, e.raw);
        else
            AppendEscaped(out, e.value, e.raw);
        if (!e.children.empty())
            out += '\n';
    };
    auto close = [&out](const XmlElement& e, size_t d) {
        if (!e.children.empty())
            out.append(d, '\t');
        out += "</";
        out += e.name;
        out += ">\n";
    };

    const size_t rootDepth = depth > 0 ? static_cast<size_t>(depth) : 0;
    std::vector<Frame> stack;

    // Size the output once: on large trees growing the string step by step copies and faults
    // in the whole text several times. Escaping may still add a little.
    size_t size = 0;
    stack.push_back({this, 0, rootDepth});
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const XmlElement& e = *frame.element;
        size += 2 * e.name.size() + 6 + e.value.size() + frame.depth;
        if (!e.children.empty())
            size += frame.depth + 1;
        for (const auto& attribute : e.attributes)
            size += attribute->name.size() + attribute->value.size() + 4;
        for (const auto& child : e.children)
            stack.push_back({child.get(), 0, frame.depth + 1});
    }
    out.reserve(out.size() + size);

    open(*this, rootDepth);
    stack.push_back({this, 0, rootDepth});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.nextChild < top.element->children.size()) {
            const XmlElement& child = *top.element->children[top.nextChild++];
            const size_t childDepth = top.depth + 1;
            open(child, childDepth);
            stack.push_back({&child, 0, childDepth});
        } else {
            close(*top.element, top.depth);
            stack.pop_back();
        }
    }
}

std::string XmlElement::GetText() const
{
    return value;
}
void XmlElement::SetText(const std::string& text)
{
    value = text;
}

XmlElement* XmlElement::AddChild(std::unique_ptr<XmlElement> child)
{
    if (!child)
        return nullptr;
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

XmlElement* XmlElement::AddChild(const std::string& name)
{
    return AddChild(Create(name));
}

XmlElement* XmlElement::AddChild(const std::string& name, const std::string& text)
{
    return AddChild(Create(name, text));
}

XmlElement* XmlElement::InsertChild(std::unique_ptr<XmlElement> child, int index)
{
    if (!child)
        return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= children.size())
        return AddChild(std::move(child));
    child->parent = this;
    auto it = children.insert(children.begin() + index, std::move(child));
    return it->get();
}

std::unique_ptr<XmlElement> XmlElement::RemoveChild(XmlElement* child)
{
    auto it = std::find_if(children.begin(), children.end(),
                           [child](const std::unique_ptr<XmlElement>& c) { return c.get() == child; });
    if (it == children.end())
        return nullptr;
    std::unique_ptr<XmlElement> detached = std::move(*it);
    children.erase(it);
    detached->parent = nullptr;
    return detached;
}

void XmlElement::RemoveAllChildren()
{
    // Through a temporary element so that the non-recursive destruction applies.
    XmlElement holder{std::string(), std::string()};
    holder.children = std::move(children);
    children.clear();
}

void XmlElement::SetChildren(std::vector<std::unique_ptr<XmlElement>> children)
{
    RemoveAllChildren();
    this->children.reserve(children.size());
    for (auto& child : children)
        AddChild(std::move(child));
}

XmlAttribute* XmlElement::AddAttribute(const std::string& name)
{
    return AddAttribute(name, std::string());
}

XmlAttribute* XmlElement::AddAttribute(const std::string& name, const std::string& value)
{
    attributes.push_back(XmlAttribute::Create(name, value));
    attributes.back()->parent = this;
    return attributes.back().get();
}

void XmlElement::RemoveAllAttributes()
{
    attributes.clear();
}

XmlElement* XmlElement::FindChild(const std::string& name)
{
    for (const auto& child : children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

const XmlElement* XmlElement::FindChild(const std::string& name) const
{
    return const_cast<XmlElement*>(this)->FindChild(name);
}

std::vector<XmlElement*> XmlElement::FindChildren(const std::string& name)
{
    std::vector<XmlElement*> found;
    for (const auto& child : children)
        if (child->name == name)
            found.push_back(child.get());
    return found;
}

std::vector<const XmlElement*> XmlElement::FindChildren(const std::string& name) const
{
    std::vector<const XmlElement*> found;
    for (const auto& child : children)
        if (child->name == name)
            found.push_back(child.get());
    return found;
}

XmlElement* XmlElement::GetOrAddChild(const std::string& name)
{
    if (XmlElement* child = FindChild(name))
        return child;
    return AddChild(name);
}

XmlAttribute* XmlElement::FindAttribute(const std::string& name)
{
    for (const auto& attribute : attributes)
        if (attribute->name == name)
            return attribute.get();
    return nullptr;
}

const XmlAttribute* XmlElement::FindAttribute(const std::string& name) const
{
    return const_cast<XmlElement*>(this)->FindAttribute(name);
}

XmlAttribute* XmlElement::GetOrAddAttribute(const std::string& name)
{
    if (XmlAttribute* attribute = FindAttribute(name))
        return attribute;
    return AddAttribute(name);
}

bool XmlElement::GetBool() const
{
    return GetInt() != 0;
}

Guid XmlElement::GetGuid() const
{
    return Guid(value);
}
