#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "timeline/OVSyncItem.h"

class OVScrivenerProject;
class XmlElement;

// One entry of a Scrivener binder: a document, a folder or a special root folder. It stays bound
// to its "BinderItem" element in the project's XML document: made from it on open, written back
// into it on every save.
class OVScrivenerDocument : public OVSyncItem {
public:
    // The item of a "BinderItem" element; null for an old-layout element without "ID", which
    // is skipped with its subtree. An element without "UUID" gains one at once.
    static std::unique_ptr<OVScrivenerDocument> ReadFromXml(XmlElement* element, OVScrivenerProject& project);
    // A new "document" item with status unchanged; the title is the "Title" property.
    static std::unique_ptr<OVScrivenerDocument> Create(const std::string& id, int32_t numericId,
                                                       const std::map<std::string, std::string>& properties,
                                                       XmlElement* element);

    // The item type of a binder "Type" attribute and back; both compare exactly.
    static std::string TypeFromAttribute(const std::string& attribute);
    static std::string AttributeFromType(const std::string& type);

    XmlElement* GetElement() const { return element; }

    void WriteToXml(OVSyncProject& project) override;
    bool IsLoaded() const override { return true; }
    void AddChild(std::unique_ptr<OVSyncItem> child) override;
    void InsertChild(std::unique_ptr<OVSyncItem> child, std::unique_ptr<XmlElement> childElement,
                     int32_t index) override;
    void InsertChild(std::unique_ptr<OVSyncItem> child, int32_t index) override;
    std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> RemoveChild(OVSyncItem* child) override;

private:
    void WriteSynopsis(OVScrivenerProject& project);
    void WriteMetaData(OVScrivenerProject& project, std::map<std::string, std::string>& unwritten);

    XmlElement* element = nullptr;
    // The synopsis as read: one read non-empty and emptied since empties its file on save.
    std::string synopsisRead;
    // The values as read from the element: a value still the same is left as the file has it,
    // so a save does not rewrite what nobody changed ("On" stays "On", a zone stays).
    std::map<std::string, std::string> valuesRead;
};
