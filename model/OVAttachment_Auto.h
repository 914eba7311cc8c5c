/*
 * Holds an attachment's four stored fields and the setters through which they change, while the
 * derived class adds the paths and the reading and writing.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVAttachment;

// Base of a file kept inside the document's working folder: an event's attachment or image
// (ModelKit rules).
class OVAttachment_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // Each setter hands its own kind to ModelKit::Set, so a new field needs a number of its own.
    enum ChangeKind : int32_t {
        kId = 0,
        kFilename = 1,
        kTitle = 2,
        kCaption = 3,
    };

    static std::unique_ptr<OVAttachment> Create(const Guid& id, const std::string& filename, const std::string& title,
                                                const std::string& caption);

    // These getters return references into the object: they show later changes and must not
    // outlive it.
    const Guid& GetId() const { return id; }
    const std::string& GetFilename() const { return filename; }
    const std::string& GetTitle() const { return title; }
    const std::string& GetCaption() const { return caption; }

    void SetId(const Guid& value);
    void SetFilename(const std::string& value);
    void SetTitle(const std::string& value);
    void SetCaption(const std::string& value);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVAttachment_Auto();

    Guid id;
    std::string filename;
    std::string title;
    std::string caption;
    // Starts false and is turned on by Create and FromJson as their last step.
    bool recordUndo = false;
};
