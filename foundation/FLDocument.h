#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"

// The base of one open document: owns its undo manager, path and identifier, brackets every
// editing command in an event group, and offers saving, autosaving, undo and redo. Subclasses
// write the files and hear about changes of the modified state.
class FLDocument : public std::enable_shared_from_this<FLDocument> {
public:
    // Scope of an event group: begins the group on construction and ends it on destruction, on
    // every exit path. The end never throws out of the destructor; a failure of the document's
    // end-of-group work is written to the standard output stream and the program goes on.
    class EventGroup {
    public:
        explicit EventGroup(FLDocument& owner);
        ~EventGroup();
        EventGroup(const EventGroup&) = delete;
        EventGroup& operator=(const EventGroup&) = delete;

    private:
        FLDocument* document;
    };

    FLDocument();
    FLDocument(const FLDocument&) = delete;
    FLDocument& operator=(const FLDocument&) = delete;
    virtual ~FLDocument();

    // Switches undo recording on once loading has finished.
    virtual void EnableUndo();
    // Whether the document may close.
    virtual bool RequestClose();
    virtual void SetPath(const std::string& path);
    // The path for the next automatic backup.
    virtual std::string GetBackupPath() = 0;
    // The modified state turned true (false) at the end of an outermost event group.
    virtual void DidBecomeModified();
    virtual void DidBecomeUnmodified();
    // Beginning of an outermost event group, once its undo group is open: a subclass that
    // mirrors the model can put off its collection work until EventGroupEnded, so a command or
    // an undo of many changes does it once. Empty in the base.
    virtual void EventGroupBegan();
    // End of the outermost event group: closes the undo group and reports a change of the
    // modified state. Overrides call the base.
    virtual void EventGroupEnded();
    // The writers; each returns 0 on success and fills `error` otherwise.
    virtual int32_t SaveToPathImpl(const std::string& path, OVDocumentError& error) = 0;
    virtual int32_t SaveImpl(OVDocumentError& error) = 0;
    virtual int32_t AutosaveImpl(OVDocumentError& error) = 0;
    virtual int32_t AutomaticBackup(OVDocumentError& error) = 0;

    void BeginEventGroup();
    void EndEventGroup();
    // `auto group = document.MakeEventGroup();` keeps a group open until the scope ends; a result
    // left unnamed would end the group at once, before the command has changed anything.
    [[nodiscard]] EventGroup MakeEventGroup() { return EventGroup(*this); }

    bool IsModified() const;
    bool NeedsAutosave() const;
    // For changes that record no undo action: marks the document modified and its autosave stale.
    void SetModified();

    // 2 when the document has no path; otherwise the writer's code, and on 0 the document counts
    // as saved.
    int32_t Save(OVDocumentError& error);
    int32_t SaveToPath(const std::string& path, OVDocumentError& error);
    // The writer's code; on 0 the autosave copy counts as current.
    int32_t Autosave(OVDocumentError& error);

    bool CanUndo() const { return undoManager->CanUndo(); }
    bool CanRedo() const { return undoManager->CanRedo(); }
    // Undo (redo) the last command inside an event group; nothing when there is none.
    void Undo();
    void Redo();

    std::string GetPath() const { return path; }
    // The file name of the path without its extension.
    std::string GetDisplayName() const;
    std::string GetDocumentId() const { return documentId; }
    void SetDocumentId(const std::string& value) { documentId = value; }
    UndoManager* GetUndoManager() const { return undoManager.get(); }

protected:
    // For an autosave written in the background that failed after the counters were reset: the
    // next tick tries again. Unlike SetModified, a saved document stays unmodified.
    void SetNeedsAutosave() { needsAutosave = true; }

private:
    static constexpr int32_t kNoPathCode = 2;
    static int32_t NoPath(OVDocumentError& error);

    std::unique_ptr<UndoManager> undoManager;
    std::string path;
    std::string documentId;
    bool modifiedAtGroupBegin = false;
    bool modified = false;
    bool needsAutosave = false;
    int32_t eventGroupCount = 0;
    bool undoGroupClosed = false;  // the base end-of-group work ran for the group now ending
};
