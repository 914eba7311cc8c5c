#pragma once

// An element of the XML tree: a name, a text, ordered attributes and ordered child elements,
// which it owns. Pointers handed out by lookups and add operations stay valid until the node
// is removed or its owner destroyed. Names compare byte for byte.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XmlAttribute.h"
#include "foundation/XmlNode.h"

class Guid;

class XmlElement : public XmlNode {
public:
    // New elements with no parent, children or attributes.
    static std::unique_ptr<XmlElement> Create(const std::string& name);
    static std::unique_ptr<XmlElement> Create(const std::string& name, const std::string& text);
    // Without this a string literal would pick the bool form.
    static std::unique_ptr<XmlElement> Create(const std::string& name, const char* text);
    // Upper-case 8-4-4-4-12 text.
    static std::unique_ptr<XmlElement> Create(const std::string& name, const Guid& value);
    // The value text (FLData::GetValue), not its markup.
    static std::unique_ptr<XmlElement> Create(const std::string& name, const FLLibrary::FLData& value);
    static std::unique_ptr<XmlElement> Create(const std::string& name, int32_t value);
    static std::unique_ptr<XmlElement> Create(const std::string& name, int64_t value);
    // "%f": six digits after the point, no exponent, always a "." whatever the locale.
    static std::unique_ptr<XmlElement> Create(const std::string& name, float value);
    static std::unique_ptr<XmlElement> Create(const std::string& name, double value);
    // "1" or "0".
    static std::unique_ptr<XmlElement> Create(const std::string& name, bool value);

    // Destroys the subtree without recursion, so a tree of any depth can be dropped.
    ~XmlElement() override;

    // Markup at `depth` tabs of indentation, ending with a line feed; never self-closing.
    std::string ToString(int depth) const override;
    // Appends the same markup to `out`.
    void AppendMarkup(std::string& out, int depth) const;

    std::string GetText() const;
    void SetText(const std::string& text);

    // Children. Each add returns the appended child.
    XmlElement* AddChild(std::unique_ptr<XmlElement> child);
    XmlElement* AddChild(const std::string& name);
    XmlElement* AddChild(const std::string& name, const std::string& text);
    // Inserts before the child at `index`; an index below 0 or at or past the end appends.
    XmlElement* InsertChild(std::unique_ptr<XmlElement> child, int index);
    // Detaches the child and hands it back; a pointer that is not a child gives null.
    std::unique_ptr<XmlElement> RemoveChild(XmlElement* child);
    void RemoveAllChildren();
    void SetChildren(std::vector<std::unique_ptr<XmlElement>> children);

    // Attributes. Adding always appends, even when the name is taken.
    XmlAttribute* AddAttribute(const std::string& name);
    XmlAttribute* AddAttribute(const std::string& name, const std::string& value);
    void RemoveAllAttributes();

    // Lookups by exact name.
    XmlElement* FindChild(const std::string& name);
    const XmlElement* FindChild(const std::string& name) const;
    std::vector<XmlElement*> FindChildren(const std::string& name);
    std::vector<const XmlElement*> FindChildren(const std::string& name) const;
    XmlElement* GetOrAddChild(const std::string& name);
    XmlAttribute* FindAttribute(const std::string& name);
    const XmlAttribute* FindAttribute(const std::string& name) const;
    XmlAttribute* GetOrAddAttribute(const std::string& name);

    // Every child and attribute in order, for walkers that do not go by name.
    const std::vector<std::unique_ptr<XmlElement>>& GetChildren() const { return children; }
    const std::vector<std::unique_ptr<XmlAttribute>>& GetAttributes() const { return attributes; }

    // True when GetInt is not 0 ("1" and "2" are true; "true", "yes" and "" are false).
    bool GetBool() const;
    // The text parsed as a Guid.
    Guid GetGuid() const;

private:
    XmlElement(std::string name, std::string text);
    XmlElement(const char* name, const char* text);

    std::vector<std::unique_ptr<XmlElement>> children;
    std::vector<std::unique_ptr<XmlAttribute>> attributes;

    friend class XmlDocument;
};
