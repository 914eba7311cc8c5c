// XmlDocument::ParseFragment: the small markup scanner of the version-1 timeline import. It
// reads one element (attributes in double quotes, text, nested elements; no declaration,
// comments or CDATA) straight into the element tree without tinyxml2, and names the first
// problem it meets.
//
// The markup is consumed from the front. The scanner works on a view and shortens the caller's
// text once at the end, so a long fragment costs one pass rather than one copy per token; open
// elements are kept on a stack of their own rather than the call stack, so deep nesting cannot
// exhaust it.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"

namespace {

constexpr int32_t kCodeFragment = 1;
constexpr std::string_view kWhiteSpace = " \t\r\n";
constexpr std::string_view kNameEnd = " \t\r\n/";
constexpr std::string_view kAttributeNameEnd = " \t\r\n=";
constexpr std::string_view kEqualsRun = " \t\r\n=";
constexpr std::string_view kSlashRun = " \t\r\n/";

// Removes every leading character that belongs to `characters`.
void Skip(std::string_view& text, std::string_view characters)
{
    const size_t keep = text.find_first_not_of(characters);
    text.remove_prefix(keep == std::string_view::npos ? text.size() : keep);
}

// The text before the first character of `characters` (all of it when none occurs), removed
// from the front; the stop character stays.
std::string_view Take(std::string_view& text, std::string_view characters)
{
    const size_t stop = std::min(text.find_first_of(characters), text.size());
    const std::string_view taken = text.substr(0, stop);
    text.remove_prefix(stop);
    return taken;
}

void RemoveOne(std::string_view& text)
{
    if (!text.empty())
        text.remove_prefix(1);
}

bool StartsWith(std::string_view text, char c)
{
    return !text.empty() && text.front() == c;
}

// Reads a start tag with its attributes. Null with `message` set when the tag is malformed.
std::unique_ptr<XmlElement> ReadStartTag(std::string_view& in, bool& selfClosing, std::string& message)
{
    selfClosing = false;
    Skip(in, kWhiteSpace);
    if (!StartsWith(in, '<')) {
        message = "XML Element does not begin with '<'";
        return nullptr;
    }
    RemoveOne(in);
    std::string_view tag = Take(in, ">");
    RemoveOne(in);

    const std::string name(Take(tag, kNameEnd));
    std::unique_ptr<XmlElement> element = XmlElement::Create(name);
    Skip(tag, kWhiteSpace);
    if (StartsWith(tag, '/')) {
        Skip(tag, kSlashRun);
        selfClosing = true;
    }
    while (!tag.empty()) {
        const std::string attributeName(Take(tag, kAttributeNameEnd));
        Skip(tag, kWhiteSpace);
        if (!StartsWith(tag, '=')) {
            message = name + " element missing '=' after " + attributeName + " attribute";
            return nullptr;
        }
        Skip(tag, kEqualsRun);
        if (!StartsWith(tag, '"')) {
            message = name + " element missing '\"' after attribute " + attributeName + "=";
            return nullptr;
        }
        RemoveOne(tag);
        const std::string raw(Take(tag, "\""));
        RemoveOne(tag);
        Skip(tag, kWhiteSpace);
        if (StartsWith(tag, '/')) {
            Skip(tag, kSlashRun);
            selfClosing = true;
        }
        element->AddAttribute(attributeName, XmlUnescape(raw));
    }
    return element;
}

struct OpenElement {
    std::unique_ptr<XmlElement> element;
    std::string name;
    std::string text;  // the element's own text so far, joined across its children
};

}  // namespace

std::unique_ptr<XmlElement> XmlDocument::ParseFragment(std::string& markup, OVDocumentError& error)
{
    std::string_view in(markup);
    std::vector<OpenElement> open;
    std::unique_ptr<XmlElement> result;
    std::string message;

    while (!result && message.empty()) {
        bool selfClosing = false;
        std::unique_ptr<XmlElement> element = ReadStartTag(in, selfClosing, message);
        if (!element)
            break;
        if (selfClosing) {
            if (open.empty()) {
                result = std::move(element);
                break;
            }
            open.back().element->AddChild(std::move(element));
        } else {
            std::string name = element->GetName();
            open.push_back({std::move(element), std::move(name), {}});
        }

        // The innermost open element's content, up to a child's start tag or the end tag of the
        // outermost element.
        while (!open.empty()) {
            OpenElement& top = open.back();
            Skip(in, kWhiteSpace);
            top.text.append(Take(in, "<"));
            if (in.empty()) {
                message = top.name + " element unexpected end of string reached.";
                break;
            }
            if (in.substr(0, 2) != "</")
                break;  // a child element
            in.remove_prefix(2);
            const std::string_view closing = Take(in, ">");
            if (closing != top.name) {
                message = top.name + " element has mismatched closing tag (" + std::string(closing) + ").";
                break;
            }
            RemoveOne(in);
            top.element->SetText(XmlUnescape(top.text));
            std::unique_ptr<XmlElement> done = std::move(top.element);
            open.pop_back();
            if (open.empty()) {
                result = std::move(done);
                break;
            }
            open.back().element->AddChild(std::move(done));
        }
    }

    // Consumed input is not restored, on failure either.
    markup.erase(0, markup.size() - in.size());
    if (!result) {
        error.code = kCodeFragment;
        error.message = message;
    }
    return result;
}
