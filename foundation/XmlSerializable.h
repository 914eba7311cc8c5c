#pragma once

#include <memory>
#include <string>

class XmlElement;

// Primary interface of the model objects: the XML writer and the hook a factory or reader
// calls once every field is set.
class XmlSerializable {
public:
    virtual ~XmlSerializable() = default;

    // A new element that the caller owns. The document path is passed down unchanged, as for
    // JsonSerializable::ToJson.
    virtual std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const = 0;
    virtual void DidLoad() {}

protected:
    XmlSerializable() = default;
    XmlSerializable(const XmlSerializable&) = default;
    XmlSerializable& operator=(const XmlSerializable&) = default;
};
