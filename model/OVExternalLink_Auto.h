#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVExternalLink;

// Base of a link from an event to a file, folder or web page (ModelKit rules).
class OVExternalLink_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kId = 0,
        kAbsolutePath = 1,
        kRelativePath = 2,
        kTitle = 3,
        kCaption = 4,
    };

    static std::unique_ptr<OVExternalLink> Create(const Guid& id, const std::string& absolutePath,
                                                  const std::string& relativePath, const std::string& title,
                                                  const std::string& caption);

    const Guid& GetId() const { return id; }
    const std::string& GetAbsolutePath() const { return absolutePath; }
    const std::string& GetRelativePath() const { return relativePath; }
    const std::string& GetTitle() const { return title; }
    const std::string& GetCaption() const { return caption; }

    void SetId(const Guid& value);
    void SetAbsolutePath(const std::string& value);
    void SetRelativePath(const std::string& value);
    void SetTitle(const std::string& value);
    void SetCaption(const std::string& value);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVExternalLink_Auto();

    Guid id;
    // The writers bring the two paths into agreement with the document's folder on every save
    // (a const operation), silently: mutable.
    mutable std::string absolutePath;
    mutable std::string relativePath;
    std::string title;
    std::string caption;
    bool recordUndo = false;
};
