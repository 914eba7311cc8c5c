/*
 * Creates attributes and writes them as markup, with name and value kept in the XmlNode base.
 */
#include "foundation/XmlAttribute.h"

XmlAttribute::XmlAttribute(std::string name, std::string value) : XmlNode(std::move(name), std::move(value)) {}

XmlAttribute::XmlAttribute(const char* name, const char* value) : XmlNode(name, value) {}

XmlAttribute::~XmlAttribute() = default;

std::unique_ptr<XmlAttribute> XmlAttribute::Create(const std::string& name)
{
    // Plain `new`, because std::make_unique cannot reach the private constructor.
    return std::unique_ptr<XmlAttribute>(new XmlAttribute(name, std::string()));
}

std::unique_ptr<XmlAttribute> XmlAttribute::Create(const std::string& name, const std::string& value)
{
    return std::unique_ptr<XmlAttribute>(new XmlAttribute(name, value));
}

std::string XmlAttribute::ToString(int /*depth*/) const
{
    std::string out;
    // The 3 covers the equals sign and two quotes; a value lengthened by escaping may still
    // reallocate.
    out.reserve(name.size() + value.size() + 3);
    out += name;
    out += "=\"";
    out += GetEscapedValue();
    out += '"';
    return out;
}
