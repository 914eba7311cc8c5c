#pragma once

#include <memory>
#include <string>

#include "foundation/XmlNode.h"

// One attribute of an element: a name and a value.
class XmlAttribute : public XmlNode {
public:
    static std::unique_ptr<XmlAttribute> Create(const std::string& name);
    static std::unique_ptr<XmlAttribute> Create(const std::string& name, const std::string& value);

    ~XmlAttribute() override;

    // name="escaped value"; the depth is ignored.
    std::string ToString(int depth) const override;

private:
    XmlAttribute(std::string name, std::string value);
    XmlAttribute(const char* name, const char* value);
    friend class XmlElement;
    friend class XmlDocument;
};
